#pragma once

// The main dialog run by the command line: each verb does what the user does
// in the window (fill in the controls, answer the file dialog or question,
// press the button), so the command line and the window run the same
// command code and cannot drift apart.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/console_toolkit.h"
#include "app/tabulink_dlg.h"
#include "table/key_creation.h"

class CDialogDriver {
public:
  // `toolkit` must outlive the driver; the dialog's commands share out their
  // work as `work` says.
  explicit CDialogDriver(CConsoleToolkit& toolkit, const CWorkSettings& work = {});
  ~CDialogDriver();

  // Each runs one command; false when the command showed a failure (a notice
  // that its log could not be written is none).
  // A GraphML file's parallel edges are combined by `duplicates`.
  bool loadNetwork(const std::string& path, DuplicatePolicy duplicates = DuplicatePolicy::Sum);
  bool loadTable(const std::string& path);
  // Columns are positions in the column lists; types are node-set choices.
  // The dialog's Add Graph runs with `options`; with the defaults it does
  // what its button does.
  bool addGraph(int sourceColumn, int targetColumn, const std::string& sourceType, const std::string& targetType,
                const std::string& name, const CAddGraphOptions& options = {});
  bool addAttribute(int nodeColumn, int valueColumn, const std::string& nodeSetType, const std::string& name);
  void setCreateNodes(bool on);
  // How the tables loaded from now on are read.
  void setTableFormat(const CTableFormat& format) noexcept { dialog_.setTableFormat(format); }
  bool clearNetwork();
  // Save Network; as GraphML or DyNetML whatever the name.
  bool saveNetwork(const std::string& path, GraphFileFormat format);
  // Where Add Graph and Add Attribute keep their logs from now on.
  void setLogPlace(CLogPlace place) { dialog_.setLogPlace(std::move(place)); }
  // Without a kind, neither radio button is touched (Catenation).
  bool createKeys(const std::vector<int>& columns, std::optional<KeyKind> kind, const std::string& outputPath);

  const CTabulinkDlg& dialog() const noexcept { return dialog_; }

private:
  // Presses button `id`; false when a failure was shown. A failure to open
  // `readPath` or `writePath` is followed by the path and the system's reason.
  bool press(int id, const std::string& readPath = {}, const std::string& writePath = {});
  // Runs `command`, Add Graph or Add Attribute, as press() presses a button:
  // their log may fail to be written without failing the command.
  bool runRowPass(const std::function<void()>& command);
  void explainFailure(const std::string& readPath, const std::string& writePath);

  CConsoleToolkit& toolkit_;
  CTabulinkDlg dialog_;
  std::unique_ptr<CHeadlessDialog> window_;
};
