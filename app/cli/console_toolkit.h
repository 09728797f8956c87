#pragma once

// The headless toolkit as the command line shows it: every message box goes
// to the error stream with its caption and text as it appears, and a long
// pass draws a progress bar there when that stream is a terminal.

#include <chrono>
#include <iosfwd>

#include "app/headless_toolkit.h"

class CConsoleToolkit : public CHeadlessToolkit {
public:
  // Passes shorter than this draw no bar: it would only flicker.
  static constexpr std::chrono::milliseconds kQuietStart{300};

  // `err` must outlive the toolkit. The bar is drawn only when `errIsTerminal`,
  // once a pass has run for `quietStart`.
  CConsoleToolkit(std::ostream& err, bool errIsTerminal, std::chrono::milliseconds quietStart = kQuietStart);

  MessageAnswer showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) override;
  void beginProgress(std::string_view title, std::uint64_t totalBytes) override;
  void reportProgress(std::uint64_t bytesDone) override;
  void endProgress() override;

  // Writes "tabulink: " + `line` to the error stream, as a line of its own.
  void note(std::string_view line);

  // Boxes with an OK button shown so far: in this system each reports a failure.
  std::size_t failuresShown() const noexcept { return failuresShown_; }

private:
  void eraseBar();

  std::ostream& err_;
  bool errIsTerminal_;
  std::chrono::milliseconds quietStart_;
  std::size_t failuresShown_ = 0;
  std::string title_;
  std::uint64_t totalBytes_ = 0;
  std::chrono::steady_clock::time_point started_;
  bool barShown_ = false;
};
