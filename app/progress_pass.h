#pragma once

// The progress of one pass over a file, reported through the dialog's toolkit
// by bytes read. Cheap to advance on every row: it reports only when about a
// hundredth of the file (at least 256 KiB) has gone by since the last report.
// Ends the progress when it goes, also when the pass fails.

#include <cstdint>
#include <string>
#include <string_view>

class IDialogToolkit;

class CProgressPass {
public:
  // `dialog` must outlive the pass.
  CProgressPass(IDialogToolkit& dialog, std::string_view title, const std::string& path);
  ~CProgressPass();
  CProgressPass(const CProgressPass&) = delete;
  CProgressPass& operator=(const CProgressPass&) = delete;

  void advance(std::uint64_t bytesDone) {
    if (bytesDone >= nextReport_) report(bytesDone);
  }

private:
  void report(std::uint64_t bytesDone);

  IDialogToolkit& dialog_;
  std::uint64_t step_ = 0;
  std::uint64_t nextReport_ = 0;
};
