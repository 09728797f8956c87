/*
 * Tells the dialog's toolkit how far a pass over a file has come: the constructor begins the
 * progress and sets the step from the file's size, report passes on the bytes done, and the
 * destructor ends it.
 */
#include "app/progress_pass.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/dialog_toolkit.h"

namespace {

constexpr std::uint64_t kSmallestStep = 256 * 1024;
constexpr std::uint64_t kReportsPerPass = 100;

}  // namespace

CProgressPass::CProgressPass(IDialogToolkit& dialog, std::string_view title, const std::string& path)
    : dialog_(dialog) {
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(path, unknown);
  // A size that cannot be read becomes 0, and the pass then reports at the smallest step.
  const std::uint64_t total = unknown ? 0 : static_cast<std::uint64_t>(size);
  // A file of 100 MiB reports about every 1 MiB; below 25 MiB the 256 KiB minimum decides.
  step_ = std::max(kSmallestStep, total / kReportsPerPass);
  nextReport_ = step_;
  dialog_.beginProgress(title, total);
}

CProgressPass::~CProgressPass() { dialog_.endProgress(); }

void CProgressPass::report(std::uint64_t bytesDone) {
  dialog_.reportProgress(bytesDone);
  // Counted from the bytes done, not from the old threshold, so one long jump makes one report and
  // not several.
  nextReport_ = bytesDone + step_;
}
