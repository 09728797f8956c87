// tabulink build STEP...: the dialog's commands in the order given.

#include <ostream>

#include "app/cli/arguments.h"
#include "app/cli/column_choice.h"
#include "app/cli/command_line.h"
#include "app/cli/dialog_driver.h"
#include "app/cli/table_options.h"
#include "app/cli/usage_error.h"
#include "base/text.h"
#include "xml/dynetml_writer.h"

namespace {

enum class StepKind {
  LoadNetwork,
  LoadTable,
  AddGraph,
  AddAttribute,
  CreateNodes,
  ClearNetwork,
  SaveNetwork,
  Encoding,
  Delimiter,
};

struct CBuildStep {
  StepKind kind;
  std::string option;  // as given, to name the step in messages
  std::string value;   // the file, or the fields of --graph and --attribute
  bool on = true;      // --create-nodes or --no-create-nodes
};

// Checks what can be checked before the table is read: the field counts and
// the node-set types.
void checkFields(const CBuildStep& step) {
  const bool graph = step.kind == StepKind::AddGraph;
  const std::vector<std::string> fields = splitFields(step.value, graph ? 5 : 4);
  if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
    throw CUsageError(step.option + ": give at least two columns, " +
                      (graph ? "SRC,TGT[,SRC_TYPE[,TGT_TYPE[,NAME]]]" : "NODE,VALUE[,NODESET[,NAME]]"));
  }
  for (std::size_t i = 2; i < fields.size() && i < (graph ? 4u : 3u); ++i) chooseNodeSetType(fields[i], step.option);
}

std::vector<CBuildStep> parseSteps(const std::vector<std::string>& args) {
  struct COption {
    std::string_view name;
    std::string_view alias;
    StepKind kind;
    std::string_view value;  // what follows it; empty: nothing
  };
  static constexpr COption kOptions[] = {
      {"--network", "", StepKind::LoadNetwork, "network file name"},
      {"--table", "", StepKind::LoadTable, "table file name"},
      {"--graph", "", StepKind::AddGraph, "columns"},
      {"--attribute", "", StepKind::AddAttribute, "columns"},
      {"--create-nodes", "", StepKind::CreateNodes, ""},
      {"--no-create-nodes", "", StepKind::CreateNodes, ""},
      {"--clear", "", StepKind::ClearNetwork, ""},
      {"--save", "-o", StepKind::SaveNetwork, "network file name"},
      {"--encoding", "", StepKind::Encoding, "encoding"},
      {"--delimiter", "", StepKind::Delimiter, "delimiter"},
  };
  std::vector<CBuildStep> steps;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    const COption* option = nullptr;
    for (const COption& each : kOptions) {
      const bool named = each.value.empty() ? arg == each.name : isOptionNamed(arg, each.name);
      if (named || (!each.alias.empty() && arg == each.alias)) option = &each;
    }
    if (option == nullptr) throw CUsageError("unknown build step " + arg);
    CBuildStep step{option->kind, arg, {}, option->name != "--no-create-nodes"};
    if (!option->value.empty()) {
      step.value = optionValue(args, at, arg == option->alias ? option->alias : option->name, option->value);
      step.option = std::string(option->name) + " " + step.value;
    }
    if (step.kind == StepKind::AddGraph || step.kind == StepKind::AddAttribute) checkFields(step);
    if (step.kind == StepKind::Encoding) chooseEncoding(step.value, step.option);
    if (step.kind == StepKind::Delimiter) chooseDelimiter(step.value, step.option);
    steps.push_back(std::move(step));
  }
  if (steps.empty()) throw CUsageError("build needs at least one step");
  // A table's format says how the tables after it are read: one after the
  // last table would silently change nothing.
  for (auto step = steps.rbegin(); step != steps.rend() && step->kind != StepKind::LoadTable; ++step) {
    if (step->kind == StepKind::Encoding || step->kind == StepKind::Delimiter) {
      throw CUsageError(step->option + ": give it before the --table it is for");
    }
  }
  return steps;
}

// "N rows read, ..." for the last Add Graph or Add Attribute.
void reportRows(std::ostream& out, const CBuildStep& step, const CRowPassCounts& counts) {
  const std::int64_t passedOver = counts.rowsWithEmptyCell + counts.rowsWithMissingNode;
  out << step.option << ": " << intToText(counts.rowsRead) << " rows read, " << intToText(counts.rowsUsed)
      << (step.kind == StepKind::AddGraph ? " edges set, " : " values set, ");
  if (passedOver == 0) {
    out << "none passed over";
  } else {
    out << intToText(passedOver) << " passed over (";
    if (counts.rowsWithEmptyCell > 0) out << intToText(counts.rowsWithEmptyCell) << " with an empty cell";
    if (counts.rowsWithEmptyCell > 0 && counts.rowsWithMissingNode > 0) out << ", ";
    if (counts.rowsWithMissingNode > 0) {
      out << intToText(counts.rowsWithMissingNode) << " naming a node that is missing while create-nodes is off";
    }
    out << ")";
  }
  out << ", " << intToText(counts.nodesCreated) << " nodes created\n";
}

void reportSave(std::ostream& out, const CNetwork& network, const std::string& path) {
  std::int64_t nodes = 0;
  for (const CNodeSet& set : network.nodeSets) nodes += set.nodeCount();
  // What the file holds: an undirected graph's mirror images are not written.
  std::int64_t edges = 0;
  for (const CGraph& graph : network.graphs) edges += CDynetmlWriter::savedEdgeCount(graph);
  out << "Saved " << intToText(static_cast<std::int64_t>(network.nodeSets.size())) << " node sets, "
      << intToText(nodes) << " nodes, " << intToText(static_cast<std::int64_t>(network.graphs.size()))
      << " graphs and " << intToText(edges) << " edges to " << path << "\n";
}

bool runStep(CDialogDriver& driver, const CBuildStep& step, std::ostream& out, CTableFormat& format) {
  const std::vector<std::string>& columns = driver.dialog().table().columnNames;
  const std::string& tablePath = driver.dialog().table().path;
  switch (step.kind) {
    case StepKind::LoadNetwork: return driver.loadNetwork(step.value);
    case StepKind::LoadTable: return driver.loadTable(step.value);
    case StepKind::CreateNodes: driver.setCreateNodes(step.on); return true;
    case StepKind::Encoding:
      format.encoding = chooseEncoding(step.value, step.option);
      driver.setTableFormat(format);
      return true;
    case StepKind::Delimiter:
      format.delimiter = chooseDelimiter(step.value, step.option);
      driver.setTableFormat(format);
      return true;
    case StepKind::ClearNetwork: return driver.clearNetwork();
    case StepKind::SaveNetwork: {
      const bool saved = driver.saveNetwork(step.value);
      if (saved) reportSave(out, driver.dialog().network(), step.value);
      return saved;
    }
    case StepKind::AddGraph: {
      const std::vector<std::string> fields = splitFields(step.value, 5);
      const int source = chooseColumn(fields[0], columns, step.option, tablePath);
      const int target = chooseColumn(fields[1], columns, step.option, tablePath);
      const bool done = driver.addGraph(source, target, chooseNodeSetType(fields.size() > 2 ? fields[2] : "", step.option),
                                        chooseNodeSetType(fields.size() > 3 ? fields[3] : "", step.option),
                                        fields.size() > 4 ? fields[4] : "");
      reportRows(out, step, driver.dialog().lastRowPass());
      return done;
    }
    case StepKind::AddAttribute: {
      const std::vector<std::string> fields = splitFields(step.value, 4);
      const int node = chooseColumn(fields[0], columns, step.option, tablePath);
      const int value = chooseColumn(fields[1], columns, step.option, tablePath);
      const bool done = driver.addAttribute(node, value, chooseNodeSetType(fields.size() > 2 ? fields[2] : "", step.option),
                                            fields.size() > 3 ? fields[3] : "");
      reportRows(out, step, driver.dialog().lastRowPass());
      return done;
    }
  }
  return false;
}

}  // namespace

int runBuild(const std::vector<std::string>& args, const CConsole& console) {
  const std::vector<CBuildStep> steps = parseSteps(args);
  CConsoleToolkit toolkit(console.err, console.errIsTerminal);
  CDialogDriver driver(toolkit);
  bool saved = false;
  CTableFormat format;
  for (const CBuildStep& step : steps) {
    if (!runStep(driver, step, console.out, format)) {
      console.err << "tabulink: " << step.option << " failed; the steps after it did not run\n";
      return kExitFailed;
    }
    saved = saved || step.kind == StepKind::SaveNetwork;
  }
  if (!saved) console.out << "Nothing was saved: add -o FILE to save the network\n";
  return kExitOk;
}
