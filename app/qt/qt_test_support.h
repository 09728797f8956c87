#pragma once

// For the window's tests: the one QApplication of a test binary (offscreen,
// as tabulink_test sets it), a scripted IQtPrompts that records the boxes and
// file dialogs the window builds and answers them from a queue, and a
// controller that only names its template.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "app/dialog_toolkit.h"
#include "app/qt/qt_prompts.h"

namespace tabulink_testing {

// The binary's QApplication: made when the tests start (listing them needs
// none) and gone before the process's static objects go, which Qt needs.
class CQtTestEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tabulink";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { application_.reset(); }

private:
  std::unique_ptr<QApplication> application_;
};

inline ::testing::Environment* const kQtTestEnvironment = ::testing::AddGlobalTestEnvironment(new CQtTestEnvironment);

inline QApplication& testApplication() { return *qApp; }

class CScriptedPrompts final : public IQtPrompts {
public:
  struct CBoxSeen {
    std::string text;
    std::string caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    std::string informativeText;
  };
  struct CFileDialogSeen {
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;
    QString defaultSuffix;
    bool confirmsOverwrite = false;
  };

  // The next file dialog chooses `path`; nothing: it is cancelled. A dialog
  // with no answer queued is cancelled.
  void queueFileName(std::optional<std::string> path) { files_.push_back(std::move(path)); }
  // The next question's answer; a question with none queued is cancelled.
  void queueAnswer(QMessageBox::StandardButton answer) { answers_.push_back(answer); }

  const std::vector<CBoxSeen>& boxes() const noexcept { return boxes_; }
  const std::vector<CFileDialogSeen>& fileDialogs() const noexcept { return fileDialogs_; }
  bool allAnswersTaken() const noexcept { return files_.empty() && answers_.empty(); }

  int runMessageBox(QMessageBox& box) override {
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    if (box.escapeButton() != nullptr) escape = box.standardButton(box.escapeButton());
    boxes_.push_back(CBoxSeen{box.text().toStdString(), box.windowTitle().toStdString(), box.icon(),
                              box.standardButtons(), box.standardButton(box.defaultButton()), escape, box.textFormat(),
                              box.informativeText().toStdString()});
    if (box.standardButtons() == QMessageBox::Ok) return QMessageBox::Ok;
    if (answers_.empty()) return escape;
    const QMessageBox::StandardButton answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  QString runFileDialog(QFileDialog& dialog) override {
    fileDialogs_.push_back(CFileDialogSeen{dialog.acceptMode(), dialog.fileMode(), dialog.nameFilters(),
                                           dialog.defaultSuffix(),
                                           !dialog.testOption(QFileDialog::DontConfirmOverwrite)});
    if (files_.empty()) return QString();
    const std::optional<std::string> path = files_.front();
    files_.pop_front();
    return path ? QString::fromStdString(*path) : QString();
  }

private:
  std::deque<std::optional<std::string>> files_;
  std::deque<QMessageBox::StandardButton> answers_;
  std::vector<CBoxSeen> boxes_;
  std::vector<CFileDialogSeen> fileDialogs_;
};

// A controller with a template and no logic: the window's own behaviour.
class CBareController final : public IDialogController {
public:
  explicit CBareController(int templateId) : templateId_(templateId) {}
  int templateId() const override { return templateId_; }
  void onInitDialog(IDialogToolkit& dialog) override { dialog_ = &dialog; }
  void onButton(int id) override { pressed.push_back(id); }
  void onCancel() override { dialog_->endDialog(DialogResult::Cancel); }

  std::vector<int> pressed;

private:
  int templateId_;
  IDialogToolkit* dialog_ = nullptr;
};

}  // namespace tabulink_testing
