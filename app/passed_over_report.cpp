#include "app/passed_over_report.h"

#include <filesystem>

#include "base/text.h"
#include "table/table.h"

CPassedOverReport::CPassedOverReport(const std::string& path) : file_(path) {
  std::error_code ignored;
  // A folder of that name takes a temporary file beside it and fails only at
  // the rename: committing now fails the same way, with the same message.
  if (!file_.stream() || std::filesystem::is_directory(path, ignored)) file_.commit();
  file_.stream() << "line,reason,cells\r\n";
}

void CPassedOverReport::add(std::uint64_t line, std::string_view reason, std::string_view row) {
  line_ = intToText(static_cast<std::int64_t>(line));
  line_ += ',';
  CTable::appendField(line_, reason);
  line_ += ',';
  CTable::appendField(line_, row);
  line_ += "\r\n";
  file_.stream().write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void CPassedOverReport::commit() { file_.commit(); }
