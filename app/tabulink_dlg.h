#pragma once

// The main dialog: it owns the network the user builds and the current table,
// and runs every command from its buttons. All of its decisions are here; it
// reaches its window only through IDialogToolkit, so it runs the same in the
// window, in the tests and on the command line.
//
// Each command runs to completion, shows its failures in a message box and
// leaves the dialog open. The table's rows are never held: Add Graph and Add
// Attribute stream the table again each time (a table that reads only once,
// such as a pipe, from the copy Load Table made of it).

#include <cstdint>
#include <string>
#include <string_view>

#include "app/add_graph_options.h"
#include "app/command_log.h"
#include "app/dialog_toolkit.h"
#include "app/row_pass_counts.h"
#include "app/work_settings.h"
#include "formats/graph_file_names.h"
#include "model/network.h"
#include "table/table.h"

class CPassedOverReport;

class CTabulinkDlg : public IDialogController {
public:
  // Its commands share out their work as `work` says.
  explicit CTabulinkDlg(const CWorkSettings& work = {});
  CTabulinkDlg(const CTabulinkDlg&) = delete;
  CTabulinkDlg& operator=(const CTabulinkDlg&) = delete;

  int templateId() const override;
  void onInitDialog(IDialogToolkit& dialog) override;
  void onButton(int id) override;
  // Escape and the close box end the dialog at once, without a question.
  void onCancel() override;

  // The commands, as their buttons run them.
  void onLoadNetwork();
  // Load Network of the file at `path`, as onLoadNetwork does once a file is
  // chosen; false when it failed, and the network is then as it was.
  bool loadNetwork(const std::string& path);
  void onLoadTable();
  // Load Table of the file at `path`, as onLoadTable does once a file is chosen.
  void loadTable(const std::string& path);
  // Add Graph as its button runs it: addGraph with the default options.
  void onAddGraph();
  // Add Graph from the controls, with what the options add; shows its
  // failures as onAddGraph does, and a report that cannot be written, or an
  // undirected graph asked of a directed one, before anything changes.
  void addGraph(const CAddGraphOptions& options);
  void onAddAttribute();
  void onSaveNetwork();
  // Save Network to `path` in `format` (DyNetML, GraphML or one of the
  // exchange formats), whatever its name says; shows its failure as
  // onSaveNetwork does and answers false then.
  bool saveNetwork(const std::string& path, GraphFileFormat format);
  // The format Save Network writes for a file name: GraphML and the exchange
  // formats by their extensions, edge tables for a name ending ".edges.csv",
  // DyNetML for every other name.
  static GraphFileFormat networkFormatOfName(const std::string& path);
  void onClearNetwork();
  void onCreateKeyField();
  // Button "OK": ends the dialog when the user confirms.
  void onOk();

  void refreshNetworkLists();
  // Swaps the dialog's network with `other` and shows it: a step undone or redone.
  void swapNetwork(CNetwork& other);
  void fillColumnPickers();
  void fillNodeSetPickers();

  const CNetwork& network() const noexcept { return network_; }
  const CTable& table() const noexcept { return table_; }
  // How the tables loaded from now on are read (the window always detects).
  void setTableFormat(const CTableFormat& format) noexcept { table_.format = format; }
  const CRowPassCounts& lastRowPass() const noexcept { return lastRowPass_; }
  // Where Add Graph and Add Attribute keep their logs from now on (the
  // window: the user's state folder).
  void setLogPlace(CLogPlace place) { logPlace_ = std::move(place); }
  const CWorkSettings& work() const noexcept { return work_; }
  // How the commands share out their work from now on.
  void setWork(const CWorkSettings& work) noexcept { work_ = work; }
  // How Load Network combines the parallel edges of a GraphML file.
  void setNetworkDuplicates(DuplicatePolicy policy) noexcept { networkDuplicates_ = policy; }
  // What the last Load Network did beyond the network it read, each part
  // starting "; " (parallel edges combined, graphs left out); empty when
  // nothing.
  const std::string& lastLoadAccount() const noexcept { return lastLoadAccount_; }
  // What the last Save Network's format could not hold ("3 node
  // properties, ..."); empty when it held everything.
  const std::string& lastSaveLeftBehind() const noexcept { return lastSaveLeftBehind_; }

private:
  // The text of the box of a failed Load Table or Load Network; the failure
  // stands in its caption.
  static constexpr std::string_view kLoadError = "Load Error";

  // A box with an OK button under the application's name.
  void showInformation(const std::string& text);
  // A box with an OK button whose caption is `caption`.
  void showFailure(std::string_view text, const std::string& caption);
  void addGraphRows(CGraph& graph, int sourceColumn, int targetColumn, const CAddGraphOptions& options,
                    CPassedOverReport* report);
  void addAttributeRows(CNodeSet& set, int nodeColumn, int valueColumn, const std::string& propertyName);
  // Puts a finished pass's log in place; one that cannot be written is shown
  // as a notice, and the pass still counts as done.
  void closeLog(CCommandLog& log);

  CWorkSettings work_;
  IDialogToolkit* dialog_ = nullptr;  // the window, from its initialisation until it ends
  int icon_ = 0;
  CNetwork network_;
  CTable table_;
  CRowPassCounts lastRowPass_;
  CLogPlace logPlace_;
  DuplicatePolicy networkDuplicates_ = DuplicatePolicy::Sum;
  std::string lastLoadAccount_;
  std::string lastSaveLeftBehind_;
};
