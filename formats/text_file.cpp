#include "formats/text_file.h"

#include <fstream>
#include <iterator>
#include <new>

#include "base/nsp_exception.h"
#include "base/text.h"

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  checkStreamState(in);
  try {
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A file of a known size is read in one call; what a stream of no size
    // (or a file still growing) holds beyond it, byte by byte.
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size));
      in.read(text.data(), size);
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw nsp_exception("Could not read the file: " + path);
    return text;
  } catch (const std::bad_alloc&) {
    throw nsp_exception("Not enough memory");
  }
}
