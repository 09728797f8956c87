#include "formats/text_file.h"

#include <new>
#include <optional>

#include "base/file_input_stream.h"
#include "base/file_system.h"
#include "base/nsp_exception.h"
#include "base/text.h"

std::string readTextFile(const std::string& path) {
  const std::optional<IFileSystem::Status> status = fileSystem().status(path);
  // A folder opens on some systems and then reads as empty, or not at all.
  if (status && status->kind == IFileSystem::Kind::Folder) throw nsp_exception(std::string(kCouldNotOpenText));
  CFileInputStream in(path);
  checkStreamState(in);
  try {
    std::string text;
    // A file of a known size is read in one call; what a stream of no size
    // (or a file still growing) holds beyond it, a block at a time.
    if (status && status->kind == IFileSystem::Kind::Regular && status->size > 0) {
      text.resize(static_cast<std::size_t>(status->size));
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
    char block[4096];
    while (in.read(block, sizeof block), in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw nsp_exception("Could not read the file: " + path);
    return text;
  } catch (const std::bad_alloc&) {
    throw nsp_exception("Not enough memory");
  }
}
