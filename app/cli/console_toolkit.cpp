/*
 * Writes message boxes, notes and a progress bar to one error stream, so a line of text first
 * erases a bar that is showing. The base toolkit is called first and supplies the answer to a box.
 * A pass runs from beginProgress through reportProgress to endProgress, and barShown_ tells
 * eraseBar whether there is anything to wipe.
 */
#include "app/cli/console_toolkit.h"

#include <ostream>

#include "base/text.h"

namespace {

constexpr int kBarWidth = 30;

std::string_view answerText(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::No: return "No";
    case MessageAnswer::Cancel: return "Cancel";
    case MessageAnswer::Ok: return "OK";
    case MessageAnswer::Save: return "Save";
    case MessageAnswer::Discard: return "Discard";
  }
  return "";
}

}  // namespace

CConsoleToolkit::CConsoleToolkit(std::ostream& err, bool errIsTerminal, std::chrono::milliseconds quietStart)
    : err_(err), errIsTerminal_(errIsTerminal), quietStart_(quietStart) {}

MessageAnswer CConsoleToolkit::showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) {
  const MessageAnswer answer = CHeadlessToolkit::showMessageBox(text, caption, buttons);
  eraseBar();
  // A report ends with a line feed of its own; one is enough.
  if (text.ends_with('\n')) text.remove_suffix(1);
  err_ << '[' << caption << "] " << text;
  if (buttons != MessageButtons::Ok) {
    err_ << " (" << answerText(answer) << ')';
  } else {
    // Callers compare this count before and after a command to learn whether it failed; boxes that
    // ask a question leave it alone.
    ++failuresShown_;
  }
  err_ << '\n' << std::flush;
  return answer;
}

void CConsoleToolkit::note(std::string_view line) {
  eraseBar();
  err_ << "tabulink: " << line << '\n' << std::flush;
}

void CConsoleToolkit::beginProgress(std::string_view title, std::uint64_t totalBytes) {
  CHeadlessToolkit::beginProgress(title, totalBytes);
  title_.assign(title);
  totalBytes_ = totalBytes;
  started_ = std::chrono::steady_clock::now();
  barShown_ = false;
}

void CConsoleToolkit::reportProgress(std::uint64_t bytesDone) {
  CHeadlessToolkit::reportProgress(bytesDone);
  if (!errIsTerminal_ || totalBytes_ == 0) return;
  // The delay holds back only the first drawing; later reports redraw the bar at once.
  if (!barShown_ && std::chrono::steady_clock::now() - started_ < quietStart_) return;
  const std::uint64_t done = std::min(bytesDone, totalBytes_);
  // Clamping to the total keeps the padding below from going negative. Division rounds down: 50 of
  // 200 bytes gives 7 marks and 25%.
  const int filled = static_cast<int>(done * kBarWidth / totalBytes_);
  const int percent = static_cast<int>(done * 100 / totalBytes_);
  err_ << '\r' << title_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << intToText(percent) << '%'
       << std::flush;
  barShown_ = true;
}

void CConsoleToolkit::endProgress() {
  CHeadlessToolkit::endProgress();
  eraseBar();
}

void CConsoleToolkit::eraseBar() {
  if (!barShown_) return;
  // The blanks cover the widest bar: the title, 30 cells, and 8 more for the brackets with their
  // spaces, three digits and the percent sign.
  err_ << '\r' << std::string(title_.size() + kBarWidth + 8, ' ') << '\r' << std::flush;
  barShown_ = false;
}
