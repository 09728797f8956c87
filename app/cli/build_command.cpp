// tabulink build STEP...: the dialog's commands in the order given, from the
// command line and from recipes.

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "app/cli/arguments.h"
#include "app/cli/column_choice.h"
#include "app/cli/command_line.h"
#include "app/cli/dialog_driver.h"
#include "app/cli/file_problem.h"
#include "app/cli/nearest_name.h"
#include "app/cli/standard_input.h"
#include "app/cli/table_options.h"
#include "app/cli/usage_error.h"
#include "app/exchange_formats.h"
#include "app/row_pass_account.h"
#include "base/file_input_stream.h"
#include "base/nsp_exception.h"
#include "base/stream_budget.h"
#include "base/text.h"
#include "formats/graph_file_names.h"
#include "model/graph_mirror.h"
#include "xml/dynetml_writer.h"
#include "xml/xml_text.h"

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
  // Settings of the whole run, wherever they stand.
  LogFolder,
  NoLog,
  MaxInputBytes,
};

// What follows a --graph step (or -o, for SaveFormat) and changes how it runs.
enum class ModifierKind { Weight, Duplicates, Undirected, PassedOver, SaveFormat };

struct CBuildStep {
  StepKind kind;
  std::string option;  // as given, to name the step in messages
  std::string value;   // the file, or the fields of --graph and --attribute
  bool on = true;      // --create-nodes or --no-create-nodes
  // A --graph step's modifiers, as given.
  std::string weight;  // the column; empty: none
  std::string weightOption;
  CAddGraphOptions graphOptions;
  bool duplicatesGiven = false;  // for --graph and --network
  std::string origin;            // the recipe line it came from; empty: the command line
  // -o's --to; without it the file's name says (GraphML for .graphml).
  std::optional<GraphFileFormat> saveFormat;
};

// Each entry sets either `step` or `modifier`. parseSteps reads `step` without a test once
// `modifier` is empty, so an entry with neither would break it.
struct COption {
  std::string_view name;
  std::string_view alias;
  // Also the wording of the message when the value is missing, as in "missing weight column after
  // --weight".
  std::string_view value;  // what follows it; empty: nothing
  bool isFile = false;     // a file name: a recipe's are relative to its folder
  std::optional<StepKind> step;
  std::optional<ModifierKind> modifier;
};

constexpr COption kOptions[] = {
    {"--network", "", "network file name", true, StepKind::LoadNetwork, {}},
    {"--table", "", "table file name", true, StepKind::LoadTable, {}},
    {"--graph", "", "columns", false, StepKind::AddGraph, {}},
    {"--weight", "", "weight column", false, {}, ModifierKind::Weight},
    {"--duplicates", "", "duplicate policy", false, {}, ModifierKind::Duplicates},
    {"--undirected", "", "", false, {}, ModifierKind::Undirected},
    {"--passed-over", "", "file name for the rows passed over", true, {}, ModifierKind::PassedOver},
    {"--attribute", "", "columns", false, StepKind::AddAttribute, {}},
    {"--create-nodes", "", "", false, StepKind::CreateNodes, {}},
    {"--no-create-nodes", "", "", false, StepKind::CreateNodes, {}},
    {"--clear", "", "", false, StepKind::ClearNetwork, {}},
    {"--save", "-o", "network file name", true, StepKind::SaveNetwork, {}},
    {"--encoding", "", "encoding", false, StepKind::Encoding, {}},
    {"--delimiter", "", "delimiter", false, StepKind::Delimiter, {}},
    {"--to", "", "network format", false, {}, ModifierKind::SaveFormat},
    {"--log-dir", "", "log folder", true, StepKind::LogFolder, {}},
    {"--no-log", "", "", false, StepKind::NoLog, {}},
    {"--max-input-bytes", "", "byte count", false, StepKind::MaxInputBytes, {}},
};

constexpr auto kOptionNames = [] {
  std::array<std::string_view, std::size(kOptions) + 1> names{};
  std::size_t at = 0;
  for (const COption& option : kOptions) names[at++] = option.name;
  names[at] = "-o";
  return names;
}();

const COption* findOption(std::string_view arg) {
  for (const COption& each : kOptions) {
    // An option without a value has to match as a whole, so --clear=x is unknown while --graph=a,b
    // is found. The alias also matches only as a whole.
    const bool named = each.value.empty() ? arg == each.name : isOptionNamed(arg, each.name);
    if (named || (!each.alias.empty() && arg == each.alias)) return &each;
  }
  return nullptr;
}

// The arguments of a build, recipes read into them: each with where it came
// from, for the messages.
struct CArguments {
  std::vector<std::string> texts;
  std::vector<std::string> origins;  // "" for the command line, else "RECIPE line N"
  std::size_t recipeLines = 0;       // read from every recipe so far, comments aside
};

constexpr std::size_t kDeepestRecipe = 8;
// Recipes that name others several times each multiply: the lines read from
// all of them together are bounded, so that a few hundred bytes cannot ask
// for millions of steps.
constexpr std::size_t kMostRecipeLines = 10000;
constexpr std::size_t kLargestRecipeBytes = std::size_t{1} << 20;

// Declared ahead because addRecipe and addArguments call each other.
void addArguments(CArguments& into, const std::vector<std::string>& args, const std::string& origin,
                  std::vector<std::filesystem::path>& recipes);

// Reads the recipe at `path` into `into`: one option and its value a line,
// "#" starting a comment line, file names relative to the recipe's folder.
void addRecipe(CArguments& into, const std::string& path, std::vector<std::filesystem::path>& recipes) {
  std::error_code ignored;
  const std::filesystem::path identity = std::filesystem::weakly_canonical(path, ignored);
  if (std::find(recipes.begin(), recipes.end(), identity) != recipes.end()) {
    throw CUsageError("the recipe " + path + " names itself");
  }
  if (recipes.size() == kDeepestRecipe) {
    throw CUsageError("the recipe " + path + " is nested deeper than " +
                      intToText(static_cast<std::int64_t>(kDeepestRecipe)) + " recipes");
  }
  if (std::filesystem::is_directory(path, ignored)) throw CUsageError("cannot read the recipe " + path);
  CFileInputStream file(path);
  if (!file.is_open()) throw CUsageError("cannot read the recipe " + path);
  // Read whole first, within a bound: a recipe named by mistake as a device
  // or a pipe that never ends must not take the machine's memory.
  std::string whole;
  std::array<char, 65536> block{};
  while (whole.size() <= kLargestRecipeBytes && file.read(block.data(), block.size()).gcount() > 0) {
    whole.append(block.data(), static_cast<std::size_t>(file.gcount()));
  }
  if (file.bad()) throw CUsageError("cannot read the recipe " + path);  // part of it lost
  if (whole.size() > kLargestRecipeBytes) {
    throw CUsageError("the recipe " + path + " is larger than " +
                      intToText(static_cast<std::int64_t>(kLargestRecipeBytes)) + " bytes");
  }
  std::istringstream in(whole);
  recipes.push_back(identity);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::string line;
  for (std::int64_t number = 1; std::getline(in, line); ++number) {
    const std::string origin = path + " line " + intToText(number);
    // An editor's UTF-8 mark before the first line is no part of it.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    const std::string_view text = trimmedView(line, " \t\r");
    if (text.empty() || text.front() == '#') continue;
    if (++into.recipeLines > kMostRecipeLines) {
      throw CUsageError("the recipe " + path + " passes " + intToText(static_cast<std::int64_t>(kMostRecipeLines)) +
                        " steps in all recipes");
    }
    const std::size_t end = std::min(text.find_first_of(" \t="), text.size());
    const std::string name(text.substr(0, end));
    std::string value(trimmedView(text.substr(std::min(end + 1, text.size())), " \t"));
    const COption* option = findOption(name);
    const bool nested = name.starts_with('@');
    if (!nested && option != nullptr && option->value.empty() && !value.empty()) {
      throw CUsageError(origin + ": " + name + " takes no value");
    }
    // Its value must be on its line: the command line's next word is not it.
    if (!nested && option != nullptr && !option->value.empty() && value.empty()) {
      throw CUsageError(origin + ": " + name + " needs its " + std::string(option->value) + " on its line");
    }
    std::vector<std::string> args{name};
    if (nested) {
      args[0] = "@" + (folder / name.substr(1)).string();
    } else if (!value.empty()) {
      if (option != nullptr && option->isFile && std::filesystem::path(value).is_relative()) {
        value = (folder / value).string();
      }
      args.push_back(value);
    }
    addArguments(into, args, origin, recipes);
  }
  recipes.pop_back();
}

void addArguments(CArguments& into, const std::vector<std::string>& args, const std::string& origin,
                  std::vector<std::filesystem::path>& recipes) {
  bool isValue = false;  // the value of the option before it, never a recipe
  for (const std::string& arg : args) {
    // A value may begin with "@": after --table, "@x.csv" is a file name. An "@" alone names no
    // recipe and is later refused as an unknown step.
    if (!isValue && arg.size() > 1 && arg.front() == '@') {
      try {
        addRecipe(into, arg.substr(1), recipes);
      } catch (const CUsageError& usage) {
        if (origin.empty()) throw;
        throw CUsageError(origin + ": " + usage.what());
      }
      continue;
    }
    const COption* option = isValue ? nullptr : findOption(arg);
    // An option written with "=" brings its value along, so the argument after it is an option
    // again. After a value this becomes false, as `option` is then null.
    isValue = option != nullptr && !option->value.empty() && arg.find('=') == std::string::npos;
    into.texts.push_back(arg);
    into.origins.push_back(origin);
  }
}

// Checks what can be checked before the table is read: the field counts and
// the node-set types.
void checkFields(const CBuildStep& step) {
  const bool graph = step.kind == StepKind::AddGraph;
  const std::vector<std::string> fields = splitFields(step.value, graph ? 5 : 4);
  if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
    throw CUsageError(step.option + ": give at least two columns, " +
                      (graph ? "SRC,TGT[,SRC_TYPE[,TGT_TYPE[,NAME]]]" : "NODE,VALUE[,NODESET[,NAME]]"));
  }
  // The result is dropped, since the call is made for the error it raises on an unknown type. A
  // graph has types in fields 2 and 3, an attribute in field 2 alone; the name after them is free
  // text.
  for (std::size_t i = 2; i < fields.size() && i < (graph ? 4u : 3u); ++i) chooseNodeSetType(fields[i], step.option);
}

// Gives the --graph step `graph` the modifier `kind` named `option` with `value`.
void addModifier(CBuildStep& graph, ModifierKind kind, const std::string& option, const std::string& value) {
  CAddGraphOptions& options = graph.graphOptions;
  const bool given = kind == ModifierKind::Weight       ? !graph.weight.empty()
                     : kind == ModifierKind::Duplicates ? graph.duplicatesGiven
                     : kind == ModifierKind::Undirected ? options.undirected
                     : kind == ModifierKind::SaveFormat ? graph.saveFormat.has_value()
                                                        : !options.passedOverPath.empty();
  if (given) throw CUsageError(option + ": given twice for " + graph.option);
  switch (kind) {
    case ModifierKind::Weight:
      graph.weight = value;
      graph.weightOption = option;
      return;
    case ModifierKind::Duplicates: {
      const auto policy = std::find_if(std::begin(kDuplicatePolicyWords), std::end(kDuplicatePolicyWords),
                                       [&](const auto& each) { return equalsNoCase(each.first, value); });
      if (policy == std::end(kDuplicatePolicyWords)) {
        throw CUsageError(option + ": unknown policy; the policies are last, first, count, sum, max");
      }
      options.duplicates = policy->second;
      graph.duplicatesGiven = true;
      return;
    }
    case ModifierKind::Undirected: {
      const std::vector<std::string> fields = splitFields(graph.value, 5);
      if (chooseNodeSetType(fields.size() > 2 ? fields[2] : "", graph.option) !=
          chooseNodeSetType(fields.size() > 3 ? fields[3] : "", graph.option)) {
        throw CUsageError(option + ": " + graph.option +
                          " joins two node-set types; an undirected graph joins the nodes of one");
      }
      options.undirected = true;
      return;
    }
    case ModifierKind::PassedOver: options.passedOverPath = value; return;
    case ModifierKind::SaveFormat: {
      const std::optional<GraphFileFormat> format = parseGraphFileFormat(value);
      if (!format || (*format != GraphFileFormat::kDynetml && *format != GraphFileFormat::kGraphml &&
                      !isExchangeFormat(*format))) {
        throw CUsageError(option + ": a network is saved as dynetml, graphml, pajek, gml, gexf or edges");
      }
      graph.saveFormat = format;
      return;
    }
  }
}

std::vector<CBuildStep> parseSteps(const CArguments& arguments) {
  const std::vector<std::string>& args = arguments.texts;
  std::vector<CBuildStep> steps;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& origin = arguments.origins[at];
    try {
      const std::string& arg = args[at];
      const COption* option = findOption(arg);
      if (option == nullptr) throw CUsageError("unknown build step " + arg + didYouMean(arg, kOptionNames));
      std::string text = arg;
      std::string value;
      if (!option->value.empty()) {
        value = optionValue(args, at, arg == option->alias ? option->alias : option->name, option->value);
        text = std::string(option->name) + " " + value;
      }
      if (option->modifier) {
        const bool ofSave = *option->modifier == ModifierKind::SaveFormat;
        // A network file's parallel edges are combined too.
        const bool ofNetwork = *option->modifier == ModifierKind::Duplicates && !steps.empty() &&
                               steps.back().kind == StepKind::LoadNetwork;
        if (!ofNetwork &&
            (steps.empty() || steps.back().kind != (ofSave ? StepKind::SaveNetwork : StepKind::AddGraph))) {
          throw CUsageError(text + ": give it after the " + (ofSave ? "-o" : "--graph") + " step it belongs to");
        }
        addModifier(steps.back(), *option->modifier, text, value);
        continue;
      }
      CBuildStep step{*option->step, text, value, option->name != "--no-create-nodes", {}, {}, {}, false, origin, {}};
      if (step.kind == StepKind::AddGraph || step.kind == StepKind::AddAttribute) checkFields(step);
      if (step.kind == StepKind::Encoding) chooseEncoding(step.value, step.option);
      if (step.kind == StepKind::Delimiter) chooseDelimiter(step.value, step.option);
      if (step.kind == StepKind::MaxInputBytes) maxInputBytes(step.value);
      steps.push_back(std::move(step));
    } catch (const CUsageError& usage) {
      if (origin.empty()) throw;
      throw CUsageError(origin + ": " + usage.what());
    }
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

// The account of the last Add Graph or Add Attribute: "N rows read, ...".
std::string rowsAccount(const CBuildStep& step, const CRowPassCounts& counts) {
  return rowPassAccount(step.option,
                        step.kind == StepKind::AddGraph ? RowPassKind::AddGraph : RowPassKind::AddAttribute, counts,
                        step.graphOptions.passedOverPath);
}

// The account of a save: what the file holds.
std::string saveAccount(const CNetwork& network, const std::string& path, bool graphml) {
  std::int64_t nodes = 0;
  for (const CNodeSet& set : network.nodeSets) nodes += set.nodeCount();
  // What the file holds: an undirected pair once.
  std::int64_t edges = 0;
  for (const CGraph& graph : network.graphs) edges += distinctEdgeCount(graph);
  return "Saved " + countText(static_cast<std::int64_t>(network.nodeSets.size()), "node set") + ", " +
         countText(nodes, "node") + ", " + countText(static_cast<std::int64_t>(network.graphs.size()), "graph") +
         " and " + countText(edges, "edge") + " to " + path + xmlReplacementNote(network, graphml);
}

// How the run keeps its logs and where its accounts go.
struct CBuildSettings {
  CLogPlace logs;
  std::optional<std::uint64_t> maxInputBytes;  // none: the default limit
  // An output of the run is standard output: it gets the file's bytes alone.
  bool accountsToErr = false;
};

// The settings the steps give, and the outputs refused before anything is
// written: one that would replace a table of the run.
CBuildSettings settingsOf(const std::vector<CBuildStep>& steps) {
  CBuildSettings settings;
  std::vector<std::string> tables;
  int standardInputs = 0;
  for (const CBuildStep& step : steps) {
    const bool input = step.kind == StepKind::LoadTable || step.kind == StepKind::LoadNetwork;
    if (input && step.value == CTable::kStandardInput && ++standardInputs > 1) {
      throw CUsageError(step.option + ": standard input is read once; give - to one --table or --network");
    }
    if (step.kind == StepKind::LoadTable && step.value != CTable::kStandardInput) tables.push_back(step.value);
  }
  const auto check = [&](const std::string& output, const std::string& option) {
    if (namesStandardOutput(output)) settings.accountsToErr = true;
    for (const std::string& table : tables) {
      if (namesSameFile(output, table)) {
        throw CUsageError(option + ": " + output + " is a table of this run; give another file");
      }
    }
  };
  for (const CBuildStep& step : steps) {
    if (step.kind == StepKind::SaveNetwork) check(step.value, step.option);
    if (!step.graphOptions.passedOverPath.empty())
      check(step.graphOptions.passedOverPath, step.option + " --passed-over");
    if (step.kind == StepKind::LogFolder) {
      if (settings.logs.off) throw CUsageError("give --log-dir or --no-log, not both");
      settings.logs.folder = step.value;
    }
    if (step.kind == StepKind::MaxInputBytes) settings.maxInputBytes = maxInputBytes(step.value);
    if (step.kind == StepKind::NoLog) {
      if (!settings.logs.folder.empty()) throw CUsageError("give --log-dir or --no-log, not both");
      settings.logs.off = true;
    }
  }
  return settings;
}

bool runStep(CDialogDriver& driver, const CBuildStep& step, std::ostream& out, CTableFormat& format) {
  // A step that failed before it read a row says only why.
  const auto reportRows = [&](bool done) {
    const CRowPassCounts& counts = driver.dialog().lastRowPass();
    if (done || counts.rowsRead > 0) out << rowsAccount(step, counts) << "\n";
  };
  const std::vector<std::string>& columns = driver.dialog().table().columnNames;
  const std::string& tablePath = driver.dialog().table().path;
  switch (step.kind) {
    case StepKind::LoadNetwork: {
      const DuplicatePolicy duplicates = step.duplicatesGiven ? step.graphOptions.duplicates : DuplicatePolicy::Sum;
      std::optional<CStandardInputFile> input;
      if (readsOnlyOnce(step.value)) input.emplace(step.value);
      const bool done = driver.loadNetwork(input ? input->path() : step.value, duplicates);
      const std::string& account = driver.dialog().lastLoadAccount();
      if (done && !account.empty()) out << step.option << ": " << account.substr(2) << "\n";
      return done;
    }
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
    case StepKind::LogFolder:
    case StepKind::NoLog:
    case StepKind::MaxInputBytes: return true;
    case StepKind::SaveNetwork: {
      const GraphFileFormat networkFormat = step.saveFormat.value_or(CTabulinkDlg::networkFormatOfName(step.value));
      const bool saved = driver.saveNetwork(step.value, networkFormat);
      if (!saved) return false;
      out << saveAccount(driver.dialog().network(), step.value, networkFormat == GraphFileFormat::kGraphml);
      const std::string& leftBehind = driver.dialog().lastSaveLeftBehind();
      if (!leftBehind.empty()) out << "; " << graphFileFormatWord(networkFormat) << " left behind: " << leftBehind;
      out << "\n";
      return saved;
    }
    case StepKind::AddGraph: {
      const std::vector<std::string> fields = splitFields(step.value, 5);
      const int source = chooseColumn(fields[0], columns, step.option, tablePath);
      const int target = chooseColumn(fields[1], columns, step.option, tablePath);
      CAddGraphOptions options = step.graphOptions;
      if (!step.weight.empty()) options.weightColumn = chooseColumn(step.weight, columns, step.weightOption, tablePath);
      const bool done =
          driver.addGraph(source, target, chooseNodeSetType(fields.size() > 2 ? fields[2] : "", step.option),
                          chooseNodeSetType(fields.size() > 3 ? fields[3] : "", step.option),
                          fields.size() > 4 ? fields[4] : "", options);
      reportRows(done);
      return done;
    }
    case StepKind::AddAttribute: {
      const std::vector<std::string> fields = splitFields(step.value, 4);
      const int node = chooseColumn(fields[0], columns, step.option, tablePath);
      const int value = chooseColumn(fields[1], columns, step.option, tablePath);
      // Without a name the property is named after its column, as a user means it.
      const std::string name =
          fields.size() > 3 && !fields[3].empty() ? fields[3] : columns[static_cast<std::size_t>(value)];
      const bool done =
          driver.addAttribute(node, value, chooseNodeSetType(fields.size() > 2 ? fields[2] : "", step.option), name);
      reportRows(done);
      return done;
    }
  }
  return false;
}

std::vector<CBuildStep> readSteps(const std::vector<std::string>& args) {
  CArguments arguments;
  std::vector<std::filesystem::path> recipes;
  addArguments(arguments, args, "", recipes);
  return parseSteps(arguments);
}

}  // namespace

std::span<const std::string_view> buildOptions() { return kOptionNames; }

std::vector<CBuildStepText> readBuildSteps(const std::vector<std::string>& args) {
  const std::vector<CBuildStep> steps = readSteps(args);
  settingsOf(steps);
  std::vector<CBuildStepText> texts;
  for (const CBuildStep& step : steps) texts.push_back({step.option, step.value, step.origin});
  return texts;
}

int runBuild(const std::vector<std::string>& args, const CConsole& console) {
  const std::vector<CBuildStep> steps = readSteps(args);
  const CBuildSettings settings = settingsOf(steps);
  setStreamByteLimit(settings.maxInputBytes);
  std::ostream& out = settings.accountsToErr ? console.err : console.out;
  CConsoleToolkit toolkit(console.err, console.errIsTerminal);
  CDialogDriver driver(toolkit, console.work);
  CTableFormat format;
  bool saved = false;
  std::int64_t graphSteps = 0;
  std::int64_t attributeSteps = 0;
  for (const CBuildStep& step : steps) {
    // Each step keeps its own log: the second and later of a kind by number.
    if (step.kind == StepKind::AddGraph || step.kind == StepKind::AddAttribute) {
      const std::int64_t number = step.kind == StepKind::AddGraph ? ++graphSteps : ++attributeSteps;
      CLogPlace place = settings.logs;
      if (number > 1) place.suffix = "_" + intToText(number);
      driver.setLogPlace(std::move(place));
    }
    bool done = false;
    try {
      done = runStep(driver, step, out, format);
    } catch (const CUsageError& usage) {
      if (step.origin.empty()) throw;
      throw CUsageError(step.origin + ": " + usage.what());
    } catch (const nsp_exception& failure) {
      // An input held before the dialog reads it: one too large to hold.
      console.err << "tabulink: " << failure.what() << "\n";
    }
    if (!done) {
      console.err << "tabulink: " << step.option << " failed; the steps after it did not run\n";
      return kExitFailed;
    }
    saved = saved || step.kind == StepKind::SaveNetwork;
  }
  if (!saved) out << "Nothing was saved: add -o FILE to save the network\n";
  return kExitOk;
}
