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
    if (size > 0) text.reserve(static_cast<std::size_t>(size));
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw nsp_exception("Could not read the file: " + path);
    return text;
  } catch (const std::bad_alloc&) {
    throw nsp_exception("Not enough memory");
  }
}
