#pragma once

// The progress dialog of a long pass over a file, fed by the toolkit's
// begin/report/endProgress calls. It appears only once a pass has run for a
// moment, so short passes do not flash a window; while it shows, it is
// modal, so the dialogs beneath take no clicks, and each report lets the
// windows repaint. It has no cancel button: a pass cannot be cancelled.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include <QString>

class QProgressDialog;
class QWidget;

class CQtPassProgress {
public:
  // The dialog shows over `owner`, which must outlive this object.
  explicit CQtPassProgress(QWidget& owner);
  ~CQtPassProgress();
  CQtPassProgress(const CQtPassProgress&) = delete;
  CQtPassProgress& operator=(const CQtPassProgress&) = delete;

  // `totalBytes` 0: the size is unknown and the bar only shows activity.
  void begin(std::string_view title, std::uint64_t totalBytes);
  void report(std::uint64_t bytesDone);
  void end();

  // How long a pass runs before its dialog shows.
  void setShowDelay(std::chrono::milliseconds delay) noexcept { showDelay_ = delay; }
  // The dialog while it shows; null otherwise.
  QProgressDialog* dialog() const noexcept { return dialog_.get(); }

private:
  void show();

  QWidget& owner_;
  std::unique_ptr<QProgressDialog> dialog_;
  QString title_;
  std::uint64_t totalBytes_ = 0;
  bool running_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::milliseconds showDelay_{400};
};
