#pragma once

#include <string>

// The whole file at `path` as bytes, for the readers of text formats that
// scan a document as one view. Raises "Could not open the file" for a file
// that cannot be opened or is a folder, "Could not read the file: " + `path`
// when the disk fails a read part way, "Not enough memory" for one that does
// not fit.
std::string readTextFile(const std::string& path);
