/*
 * Drives the main dialog without a user: a verb sets controls, queues the answers the command will
 * ask for, then triggers it. Success is judged by whether the toolkit's count of failure boxes
 * grew, not by a return value. After a failure, explainFailure adds a line with the path and the
 * system's reason where one can be found. Answers have to be queued first, because the command
 * asks for them while it runs.
 */
#include "app/cli/dialog_driver.h"

#include <stdexcept>

#include "app/cli/file_problem.h"
#include "app/dialog_resources.h"

// Member order matters: dialog_ has to exist before it is opened as window_, and window_ is
// destroyed first.
CDialogDriver::CDialogDriver(CConsoleToolkit& toolkit, const CWorkSettings& work)
    : toolkit_(toolkit), dialog_(work), window_(toolkit.open(dialog_)) {}

CDialogDriver::~CDialogDriver() = default;

bool CDialogDriver::press(int id, const std::string& readPath, const std::string& writePath) {
  const std::size_t before = toolkit_.failuresShown();
  window_->click(id);
  if (toolkit_.failuresShown() == before) return true;
  explainFailure(readPath, writePath);
  return false;
}

bool CDialogDriver::runRowPass(const std::function<void()>& command) {
  const std::size_t before = toolkit_.failuresShown();
  command();
  // The box of a log that could not be written is a notice: the pass is done.
  const std::size_t notices = dialog_.lastRowPass().logNotWritten ? 1 : 0;
  // With an unwritten log, one new box equals one notice and the pass counts as done; a second box
  // makes it a failure.
  if (toolkit_.failuresShown() - before == notices) return true;
  explainFailure(dialog_.table().path, {});
  return false;
}

void CDialogDriver::explainFailure(const std::string& readPath, const std::string& writePath) {
  if (toolkit_.boxes().empty()) return;
  // The newest box is taken as the failure to explain. Caption and text are joined so that a known
  // message is found in either.
  const CHeadlessToolkit::CBox& box = toolkit_.boxes().back();
  const std::string line = fileProblemLine(box.caption + "\n" + box.text, readPath, writePath);
  if (!line.empty()) toolkit_.note(line);
}

bool CDialogDriver::loadNetwork(const std::string& path, DuplicatePolicy duplicates) {
  dialog_.setNetworkDuplicates(duplicates);
  toolkit_.queueOpenFileName(path);
  return press(kIdLoadNetwork, path, {});
}

bool CDialogDriver::loadTable(const std::string& path) {
  toolkit_.queueOpenFileName(path);
  return press(kIdLoadTable, path, {});
}

bool CDialogDriver::addGraph(int sourceColumn, int targetColumn, const std::string& sourceType,
                             const std::string& targetType, const std::string& name, const CAddGraphOptions& options) {
  window_->choose(kIdSourceColumn, sourceColumn);
  window_->choose(kIdTargetColumn, targetColumn);
  // A type missing from the lists is the caller's mistake, so it throws before the command runs
  // instead of showing a box.
  if (!window_->chooseText(kIdSourceNodeSet, sourceType) || !window_->chooseText(kIdTargetNodeSet, targetType)) {
    throw std::logic_error("a node-set type the lists do not offer");
  }
  window_->setControlText(kIdGraphName, name);
  return runRowPass([&] { dialog_.addGraph(options); });
}

bool CDialogDriver::addAttribute(int nodeColumn, int valueColumn, const std::string& nodeSetType,
                                 const std::string& name) {
  window_->choose(kIdNodeColumn, nodeColumn);
  window_->choose(kIdValueColumn, valueColumn);
  if (!window_->chooseText(kIdAttributeNodeSet, nodeSetType)) {
    throw std::logic_error("a node-set type the list does not offer");
  }
  window_->setControlText(kIdAttributeName, name);
  return runRowPass([&] { window_->click(kIdAddAttribute); });
}

void CDialogDriver::setCreateNodes(bool on) {
  // A click toggles the box, so it is sent only when the state differs.
  if (window_->isChecked(kIdCreateNodes) != on) window_->click(kIdCreateNodes);
}

bool CDialogDriver::clearNetwork() {
  toolkit_.queueAnswer(MessageAnswer::Yes);
  return press(kIdClearNetwork);
}

bool CDialogDriver::saveNetwork(const std::string& path, GraphFileFormat format) {
  // No button is pressed here, because the format is passed as an argument; the count is compared
  // as in press().
  const std::size_t before = toolkit_.failuresShown();
  dialog_.saveNetwork(path, format);
  if (toolkit_.failuresShown() == before) return true;
  explainFailure({}, path);
  return false;
}

bool CDialogDriver::createKeys(const std::vector<int>& columns, std::optional<KeyKind> kind,
                               const std::string& outputPath) {
  toolkit_.queueSaveFileName(outputPath);
  // The script captures this call's parameters by reference, so it has to run inside the press()
  // below, while they still exist.
  toolkit_.queueScript([&](CHeadlessDialog& keys) {
    keys.selectEntries(kIdKeyColumns, columns);
    if (kind) keys.click(*kind == KeyKind::Numeric ? kIdKeyNumeric : kIdKeyCatenation);
    keys.click(kIdKeySave);
  });
  return press(kIdCreateKeyField, dialog_.table().path, outputPath);
}
