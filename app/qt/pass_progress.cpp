#include "app/qt/pass_progress.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressDialog>

namespace {

// The bar's range; byte counts do not fit an int.
constexpr int kSteps = 1000;

// A progress dialog that neither Escape nor the window's close ends: the
// pass goes on, and a hidden dialog would let clicks reach the dialog that
// runs it.
class CUnstoppableProgressDialog final : public QProgressDialog {
public:
  explicit CUnstoppableProgressDialog(QWidget* parent)
      : QProgressDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

  void reject() override {}

protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

CQtPassProgress::CQtPassProgress(QWidget& owner) : owner_(owner) {}

CQtPassProgress::~CQtPassProgress() = default;

void CQtPassProgress::begin(std::string_view title, std::uint64_t totalBytes) {
  end();
  title_ = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  totalBytes_ = totalBytes;
  running_ = true;
  started_ = std::chrono::steady_clock::now();
}

void CQtPassProgress::report(std::uint64_t bytesDone) {
  if (!running_) return;
  if (!dialog_ && std::chrono::steady_clock::now() - started_ >= showDelay_) show();
  if (!dialog_) return;
  if (totalBytes_ > 0) {
    const std::uint64_t done = std::min(bytesDone, totalBytes_);
    dialog_->setValue(static_cast<int>(done * kSteps / totalBytes_));
  }
  // Paints the windows; clicks on the dialogs beneath are refused while the
  // modal progress dialog shows.
  QCoreApplication::processEvents();
}

void CQtPassProgress::end() {
  running_ = false;
  dialog_.reset();
}

void CQtPassProgress::show() {
  dialog_ = std::make_unique<CUnstoppableProgressDialog>(&owner_);
  dialog_->setWindowTitle(title_);
  dialog_->setLabelText(title_);
  dialog_->setCancelButton(nullptr);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(0);
  dialog_->setRange(0, totalBytes_ > 0 ? kSteps : 0);
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->show();
}
