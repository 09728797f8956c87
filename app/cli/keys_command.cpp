// tabulink keys: Load Table, then Create Key Field with the columns and kind given.

#include <algorithm>
#include <optional>
#include <ostream>

#include "app/cli/arguments.h"
#include "app/cli/column_choice.h"
#include "app/cli/command_line.h"
#include "app/cli/dialog_driver.h"
#include "app/cli/file_problem.h"
#include "app/cli/nearest_name.h"
#include "app/cli/table_options.h"
#include "app/cli/usage_error.h"
#include "base/message_excerpt.h"

namespace {

// What the command line asked for, as parseKeys collects it. An empty table, columns or output
// counts as missing; kind stays unset when neither flag is given and goes on to createKeys that
// way.
struct CKeysRequest {
  std::string table;
  std::string columns;
  std::optional<KeyKind> kind;
  std::string output;
  CTableFormat format;
};

// Searched for the hint on an unknown option and handed out by keysOptions, so an option added to
// parseKeys belongs here too.
constexpr std::string_view kKeysOptions[] = {"--table",    "--columns",   "--numeric", "--catenation",
                                             "--encoding", "--delimiter", "--output",  "-o"};

CKeysRequest parseKeys(const std::vector<std::string>& args) {
  CKeysRequest request;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (isOptionNamed(arg, "--table")) {
      request.table = optionValue(args, at, "--table", "table file name");
    } else if (isOptionNamed(arg, "--columns")) {
      request.columns = optionValue(args, at, "--columns", "columns");
    } else if (arg == "--numeric" || arg == "--catenation") {
      const KeyKind kind = arg == "--numeric" ? KeyKind::Numeric : KeyKind::Catenation;
      // Repeating the same flag is accepted; only the two different kinds together are refused, in
      // either order.
      if (request.kind && *request.kind != kind) throw CUsageError("give --numeric or --catenation, not both");
      request.kind = kind;
    } else if (isOptionNamed(arg, "--encoding")) {
      const std::string name = optionValue(args, at, "--encoding", "encoding");
      request.format.encoding = chooseEncoding(name, "--encoding " + name);
    } else if (isOptionNamed(arg, "--delimiter")) {
      const std::string delimiter = optionValue(args, at, "--delimiter", "delimiter");
      request.format.delimiter = chooseDelimiter(delimiter, "--delimiter " + delimiter);
    } else if (arg == "-o" || isOptionNamed(arg, "--output")) {
      request.output = optionValue(args, at, arg == "-o" ? "-o" : "--output", "key file name");
    } else {
      throw CUsageError("unknown keys option " + arg + didYouMean(arg, kKeysOptions));
    }
  }
  // Checked after the loop, so the options may come in any order. The first one missing is
  // reported: table, then columns, then output.
  if (request.table.empty()) throw CUsageError("keys needs --table FILE");
  // A key of no column is blank on every row: never what was meant.
  if (request.columns.empty()) throw CUsageError("keys needs --columns C1,C2,..., the columns the key is made of");
  if (request.output.empty()) throw CUsageError("keys needs -o FILE, the key file to write");
  // Saving the keys over their own table would destroy it, so this is refused before anything is
  // loaded. Standard input is no file to overwrite and skips the comparison.
  if (request.table != CTable::kStandardInput && namesSameFile(request.output, request.table)) {
    throw CUsageError("-o " + request.output + ": it is the table the keys are made from; give another file");
  }
  return request;
}

// Positions of the named columns, ascending as the dialog's list reports them.
std::vector<int> chooseColumns(const std::string& givenColumns, const std::vector<std::string>& columns,
                               const std::string& tablePath) {
  std::vector<int> chosen;
  for (const std::string& given : splitFields(givenColumns, std::string::npos)) {
    chosen.push_back(chooseColumn(given, columns, "--columns " + givenColumns, tablePath));
  }
  // std::unique drops only adjacent repeats, so the sort must come first: positions 4, 1, 4 become
  // 1, 4, 4 and then 1, 4. The order typed after --columns is lost here.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

}  // namespace

// The span views an array of static lifetime, so callers may keep it.
std::span<const std::string_view> keysOptions() { return kKeysOptions; }

// Bad options leave parseKeys as a CUsageError before the table is touched, while a failed load or
// key creation returns kExitFailed.
int runKeys(const std::vector<std::string>& args, const CConsole& console) {
  const CKeysRequest request = parseKeys(args);
  CConsoleToolkit toolkit(console.err, console.errIsTerminal);
  CDialogDriver driver(toolkit, console.work);
  // Must precede loadTable, which needs the encoding and delimiter to read the file.
  driver.setTableFormat(request.format);
  if (!driver.loadTable(request.table)) return kExitFailed;
  // Resolves the columns now and is read again after createKeys for the summary, so the driver
  // must outlive both uses.
  const std::vector<std::string>& columnNames = driver.dialog().table().columnNames;
  requireColumns(columnNames, "", request.table);
  const std::vector<int> columns = chooseColumns(request.columns, columnNames, request.table);
  if (!driver.createKeys(columns, request.kind, request.output)) return kExitFailed;

  // Written to standard output, the keys keep it to themselves.
  std::ostream& out = namesStandardOutput(request.output) ? console.err : console.out;
  // An unset kind compares unequal to Numeric, so without either flag the summary says catenation.
  const bool numeric = request.kind == KeyKind::Numeric;
  std::vector<std::string> names;
  for (const int column : columns) names.push_back(columnNames[static_cast<std::size_t>(column)]);
  out << "Saved " << (numeric ? "numeric" : "catenation") << " keys of " << messageList(names) << " to "
      << request.output << "\n";
  return kExitOk;
}
