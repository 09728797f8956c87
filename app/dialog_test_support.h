#pragma once

// The main dialog in a headless window, for the command tests: a temporary
// folder that holds the tables and (through XDG_STATE_HOME) the logs, and
// verbs that act as the user.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_resources.h"
#include "app/headless_toolkit.h"
#include "app/tabulink_dlg.h"
#include "base/test_support.h"

namespace tabulink_testing {

// Points XDG_STATE_HOME at `folder` for the object's life.
class CStateHome {
public:
  explicit CStateHome(const std::string& folder) {
    if (const char* value = std::getenv("XDG_STATE_HOME")) previous_ = value;
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
  }
  ~CStateHome() {
    if (previous_) {
      setenv("XDG_STATE_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
  }
  CStateHome(const CStateHome&) = delete;
  CStateHome& operator=(const CStateHome&) = delete;

private:
  std::optional<std::string> previous_;
};

class DialogTest : public ::testing::Test {
protected:
  DialogTest() : window_(toolkit_.open(dialog_)) {}

  std::string file(std::string_view name) const { return dir_.file(name); }

  // Writes `content` as a table file and loads it through the dialog.
  std::string loadTable(std::string_view content, std::string_view name = "table.csv") {
    const std::string path = file(name);
    writeFile(path, content);
    toolkit_.queueOpenFileName(path);
    window_->click(kIdLoadTable);
    return path;
  }

  // Picks the columns and node-set types and presses Add in the Add Graph group.
  void addGraph(int source, int target, const char* sourceType = "agent", const char* targetType = "agent",
                const char* name = "") {
    window_->choose(kIdSourceColumn, source);
    window_->choose(kIdTargetColumn, target);
    EXPECT_TRUE(window_->chooseText(kIdSourceNodeSet, sourceType));
    EXPECT_TRUE(window_->chooseText(kIdTargetNodeSet, targetType));
    window_->setControlText(kIdGraphName, name);
    window_->click(kIdAddGraph);
  }

  void addAttribute(int node, int value, const char* name, const char* type = "agent") {
    window_->choose(kIdNodeColumn, node);
    window_->choose(kIdValueColumn, value);
    EXPECT_TRUE(window_->chooseText(kIdAttributeNodeSet, type));
    window_->setControlText(kIdAttributeName, name);
    window_->click(kIdAddAttribute);
  }

  void setCreateNodes(bool on) { window_->setChecked(kIdCreateNodes, on); }

  std::string logPath(std::string_view name) const { return (dir_.path() / "state" / "tabulink" / name).string(); }
  std::string graphLog() const { return readFile(logPath("add_graph_logfile.txt")); }
  std::string attributeLog() const { return readFile(logPath("add_attributes_logfile.txt")); }

  // "text|caption" of every box shown so far.
  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const CHeadlessToolkit::CBox& box : toolkit_.boxes()) out.push_back(box.text + "|" + box.caption);
    return out;
  }

  std::vector<std::string> entries(int id) const { return window_->listEntries(id); }

  TempDir dir_;
  CStateHome stateHome_{(dir_.path() / "state").string()};
  CHeadlessToolkit toolkit_{CWorkerPool::process()};
  CTabulinkDlg dialog_{CWorkSettings{&CWorkerPool::process(), {}}};
  std::unique_ptr<CHeadlessDialog> window_;
};

using Texts = std::vector<std::string>;

}  // namespace tabulink_testing
