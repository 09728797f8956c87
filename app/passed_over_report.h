#pragma once

// The rows a table command passed over, as a comma-separated file in UTF-8:
// the header "line,reason,cells", then one line per row: its line number in
// the table, the reason, and the row as read, as one field. Lines end in
// CR LF. The file replaces the earlier one only when committed.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/atomic_file.h"

class CPassedOverReport {
public:
  // Raises "Could not write the file: " + `path` when the file cannot be
  // created there (no such folder, no permission), and "A folder cannot be
  // replaced by a file: " + `path` for a folder.
  explicit CPassedOverReport(const std::string& path);
  CPassedOverReport(const CPassedOverReport&) = delete;
  CPassedOverReport& operator=(const CPassedOverReport&) = delete;

  void add(std::int64_t line, std::string_view reason, std::string_view row);
  // Puts the file in place of the earlier one; raises as the constructor
  // does when it could not be written. A report not committed leaves the
  // earlier file as it was.
  void commit();

  const std::string& path() const noexcept { return file_.targetPath(); }

private:
  CAtomicFile file_;
  std::string line_;  // reused for each line
};
