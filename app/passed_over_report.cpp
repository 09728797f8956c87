#include "app/passed_over_report.h"

#include "base/text.h"
#include "table/table.h"

// Replaced quickly, as a log is: it says what one run passed over.
CPassedOverReport::CPassedOverReport(const std::string& path) : file_(path, CAtomicFile::Replacement::Quick) {
  // Committing a file that cannot be written fails at once, with its message.
  if (!file_.stream() || file_.targetIsFolder()) file_.commit();
  file_.stream() << "line,reason,cells\r\n";
}

void CPassedOverReport::add(std::int64_t line, std::string_view reason, std::string_view row) {
  line_ = intToText(line);
  line_ += ',';
  CTable::appendField(line_, reason);
  line_ += ',';
  CTable::appendField(line_, row);
  line_ += "\r\n";
  file_.stream().write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void CPassedOverReport::commit() { file_.commit(); }
