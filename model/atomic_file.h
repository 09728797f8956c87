#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// Replaces the file at `path` only once its new content is complete, so that
// a failed save never destroys the earlier file.
//
// `write` gets a binary stream on a new temporary file in the same folder
// (the file name with a suffix). When `write` returns, the final flush and
// the close are checked and the temporary is renamed over `path`; the
// renamed file takes the mode of the file it replaces, else the usual mode
// of a new file.
//
// - When no temporary can be created there (a folder that does not exist, no
//   permission), `write` gets a stream already in a failed state and nothing
//   is created; a writer that checks its stream raises its own message.
// - An nsp_exception from `write` passes unchanged. A failed write, flush,
//   close or rename, and any other exception, raise "Could not write the
//   file: " + path.
// - In every failure the temporary is removed and `path` is left as it was.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);
