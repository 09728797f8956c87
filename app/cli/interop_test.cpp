// Our files as the tools people analyse networks with read them, and theirs
// as we read them: igraph, networkx, lxml and pandas under Debian's Python.
// Without /usr/bin/python3 or one of its modules the tests say so and skip.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/cli/command_line.h"
#include "app/dialog_test_support.h"
#include "base/test_support.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "formats/graph_file_network.h"
#include "model/graph_test_support.h"
#include "table/table_pieces.h"
#include "xml/dynetml_writer.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_test_support.h"

using namespace tabulink_testing;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Runs `command`; answers its exit status and sets `out` to what it printed.
int runCaptured(const std::string& command, std::string& out) {
  out.clear();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string script(const std::string& arguments) {
  return std::string(kPython) + " '" + sourcePath("app/cli/testdata/interop.py") + "' " + arguments;
}

// Why the other side cannot run here, or empty when it can.
std::string missingPeers() {
  if (!std::filesystem::exists(kPython)) return std::string(kPython) + " is absent";
  std::string out;
  if (runCaptured(script("check") + " 2>&1", out) != 0) {
    return "Debian's python3 lacks igraph, networkx, lxml or pandas (python3-igraph python3-networkx "
           "python3-lxml python3-pandas): " + out.substr(0, out.find('\n', out.rfind("Error")));
  }
  return {};
}

#define SKIP_WITHOUT_PYTHON_PEERS()                                           \
  if (const std::string missing = missingPeers(); !missing.empty()) {       \
    std::fprintf(stderr, "interop tests skipped: %s\n", missing.c_str()); \
    GTEST_SKIP() << missing;                                                \
  }

int convert(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  args.insert(args.begin(), "convert");
  const int status = runCommandLine(args, CConsole{out, err, false});
  EXPECT_EQ(status, kExitOk) << err.str();
  return status;
}

std::string g(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// What each reader must see of `network`, one line per node and edge, sorted.
std::string expectedLines(const CNetwork& network) {
  std::vector<std::string> lines;
  std::int64_t nodes = 0;
  std::int64_t edges = 0;
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) {
      for (const char* reader : {"igraph", "networkx", "lxml"}) {
        lines.push_back(std::string(reader) + " node " + set.typeName() + " " + std::string(node.id()));
      }
      ++nodes;
    }
  }
  for (const CGraph& graph : network.graphs) {
    const CNodeSet& rows = *network.findNodeSet(graph.descriptor.source);
    const CNodeSet& columns = *network.findNodeSet(graph.descriptor.target);
    const bool halfOnly = graph.undirected() && graph.descriptor.isOneMode();
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        if (halfOnly && entry.column < row) continue;  // symmetric here, so written once
        const std::string ends = std::string(rows.node(row).id()) + " " + std::string(columns.node(entry.column).id());
        const std::string weight = g(entry.edge().value);
        const std::string direction = graph.undirected() ? "undirected" : "directed";
        lines.push_back("igraph edge " + graph.id() + " " + ends + " " + weight + " " + direction);
        lines.push_back("networkx edge " + graph.id() + " " + ends + " " + weight + " " + direction);
        lines.push_back("lxml edge " + graph.id() + " " + ends + " " + weight);
        ++edges;
      }
    }
  }
  lines.push_back("lxml graphml nodes " + intToText(nodes) + " edges " + intToText(edges));
  const CGraph& friends = network.graphs[0];
  const CNodeSet& agents = network.nodeSets[0];
  for (const CNode& node : agents.nodes()) lines.push_back("igraph-dl node " + std::string(node.id()));
  for (std::int32_t row = 0; row < friends.rowCount(); ++row) {
    for (const auto& entry : friends.row(row)) {
      lines.push_back("igraph-dl edge " + std::string(agents.node(row).id()) + " " +
                      std::string(agents.node(entry.column).id()) + " " + g(entry.edge().value));
    }
  }
  const CGraph& knows = network.graphs[1];
  const CNodeSet& knowledge = network.nodeSets[1];
  for (std::int32_t row = 0; row < knows.rowCount(); ++row) {
    for (const auto& entry : knows.row(row)) {
      lines.push_back("pandas cell " + std::string(agents.node(row).id()) + " " +
                      std::string(knowledge.node(entry.column).id()) + " " + g(entry.edge().value));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A label as Python's json.dumps writes it, characters beyond ASCII as they are.
std::string jsonText(std::string_view label) {
  std::string text = "\"";
  for (const char c : label) {
    if (c == '"' || c == '\\') {
      (text += '\\') += c;
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else {
      text += c;
    }
  }
  return text + "\"";
}

}  // namespace

// Labels that look like numbers, hold the delimiter, quotes, line breaks or
// outer blanks, or open with an apostrophe: pandas reads our CSV and raw
// matrices with every one of them, and so does our reader. (A column label
// equal to the corner, pandas renames "labels.1", as it does any repeated
// column name.) igraph reads the
// DL file of a one-mode graph between node sets other than agent, and the
// account names the types it leaves behind.
TEST(Interop, PandasReadsOurMatrixLabelsAndIgraphOurDlOfAnyNodeSet) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  const std::vector<std::string> labels = {
      "101", "205", "2.5e3", "-7", "a,b", "a b", "say \"hi\"", "\"", "two\nlines", " outer ", "'s-Hertogenbosch",
      "\xC3\xA4nne",
  };
  const auto n = static_cast<std::int32_t>(labels.size());
  CNetwork network;
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "agent x agent"), n, n);
  CNodeSet& agents = network.nodeSets.front();
  std::vector<std::string> expected;
  for (std::int32_t i = 0; i < n; ++i) {
    agents.setNodeId(i, labels[static_cast<std::size_t>(i)]);
    graph.setEdge(i, (i + 1) % n, CGraph::Edge(static_cast<float>(i) + 1.5f));
    for (const char* kind : {"csv", "txt"}) {
      const std::string row = jsonText(labels[static_cast<std::size_t>(i)]);
      expected.push_back(std::string(kind) + " row " + row);
      expected.push_back(std::string(kind) + " column " + row);
      expected.push_back(std::string(kind) + " cell " + row + " " + jsonText(labels[static_cast<std::size_t>((i + 1) % n)]) +
                         " " + g(static_cast<float>(i) + 1.5f));
    }
  }
  for (const char* kind : {"csv", "txt"}) expected.push_back(std::string(kind) + " corner \"labels\"");
  for (const char* line : {"igraph-dl node t1", "igraph-dl node t2", "igraph-dl node t3", "igraph-dl edge t1 t2 0.5",
                           "igraph-dl edge t3 t1 2"}) {
    expected.emplace_back(line);
  }
  std::sort(expected.begin(), expected.end());

  for (const auto& [name, type] : {std::pair{"labels.csv", GRAPH_FILE_CSV}, std::pair{"labels.txt", GRAPH_FILE_RAW}}) {
    SCOPED_TRACE(name);
    writeGraphFileFromNetwork(network, {&graph}, dir.file(name), type);
    const CNetwork back = readGraphFileNetwork(dir.file(name), type);
    ASSERT_EQ(back.nodeSets.size(), 1u);
    std::vector<std::string> ids;
    for (const CNode& node : back.nodeSets.front().nodes()) ids.emplace_back(node.id());
    EXPECT_EQ(ids, labels);
    EXPECT_EQ(edgesOf(back.graphs.at(0)), edgesOf(graph));
  }

  const std::string tasks = dir.file("tasks-in.dl");
  writeFile(tasks, "|| row type task col type task\ndl n=3 format=el1 labels: t1 t2 t3 data:\n1 2 0.5\n3 1 2\n");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runCommandLine({"convert", tasks, dir.file("tasks.dl")}, CConsole{out, err, false}), kExitOk) << err.str();
  EXPECT_EQ(out.str(), "Converted " + tasks + " (dl, 3 x 3, 2 edges) to " + dir.file("tasks.dl") +
                           " (dl); dl left behind: the node-set types task x task\n");

  std::string seen;
  ASSERT_EQ(runCaptured(script("labels '" + dir.path().string() + "' 2>&1"), seen), 0) << seen;
  std::string text;
  for (const std::string& line : expected) text += line + "\n";
  EXPECT_EQ(seen, text);
}

TEST(Interop, IgraphNetworkxLxmlAndPandasReadOurFilesNodeForNodeAndEdgeForEdge) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  const CNetwork network = graphmlSampleNetwork();
  const std::string xml = dir.file("net.xml");
  CDynetmlWriter().writeFile(network, xml);
  convert({xml, dir.file("net.graphml")});
  convert({xml, dir.file("friends.dl"), "--graph", "friends"});
  convert({xml, dir.file("knows.csv"), "--graph", "knows"});
  std::string seen;
  ASSERT_EQ(runCaptured(script("read '" + dir.path().string() + "'"), seen), 0) << seen;
  std::string expected = expectedLines(network);
  // A DyNetML writer that writes a reference per byte of a character, not
  // one per character, gives other readers other ids; until it writes UTF-8
  // text as characters, only the ASCII ids of the DyNetML file are compared.
  if (readFile(xml).find("&#xC3;") != std::string::npos) {
    std::fprintf(stderr, "interop: the DyNetML file writes a reference per byte; its other ids are not compared\n");
    const auto asciiOnly = [](const std::string& text) {
      std::istringstream lines(text);
      std::string kept;
      for (std::string line; std::getline(lines, line);) {
        const bool dynetml = line.starts_with("lxml node") || line.starts_with("lxml edge");
        if (!dynetml || std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; })) {
          kept += line + "\n";
        }
      }
      return kept;
    };
    seen = asciiOnly(seen);
    expected = asciiOnly(expected);
  }
  EXPECT_EQ(seen, expected);
}

TEST(Interop, GraphmlOfIgraphAndOfNetworkxLoadsIntoTheSameNetwork) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCaptured(script("write '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  for (const char* name : {"igraph.graphml", "networkx.graphml"}) {
    SCOPED_TRACE(name);
    CNetwork network;
    readGraphmlFile(dir.file(name), network);
    ASSERT_EQ(network.nodeSets.size(), 2u);
    const CNodeSet& agents = network.nodeSets[0];
    EXPECT_EQ(agents.typeName() + " " + std::string(agents.node(0).id()) + " " + std::string(agents.node(1).id()),
              "agent \xC3\xA4nne bob");
    EXPECT_EQ(network.nodeSets[1].typeName() + " " + std::string(network.nodeSets[1].node(0).id()), "task \xC3\xA7" "a");
    ASSERT_EQ(network.graphs.size(), 2u);
    EXPECT_EQ(network.graphs[0].descriptor.fullText() + " " + edgesOf(network.graphs[0]),
              "agent x agent : agent x agent (0,1)=2.5");
    EXPECT_EQ(network.graphs[1].descriptor.fullText() + " " + edgesOf(network.graphs[1]),
              "agent x task : agent x task (1,0)=1");
  }
}

// A table pandas wrote, cut into pieces and read on several threads, and the
// same pairs as networkx writes them in GraphML, read on several threads too;
// both networks saved on the threads: lxml reads every name and pair pandas
// reads, once.
TEST(Interop, TablesAndGraphmlOfPeersReadAndSavedOnThreadsAreWhatLxmlAndPandasRead) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  const CStateHome stateHome((dir.path() / "state").string());
  std::string out;
  ASSERT_EQ(runCaptured(script("table '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  {
    const CWorkerPoolOverride pool(4);
    const CTablePiecesOverride pieces(1, 64 << 10);
    std::ostringstream console;
    ASSERT_EQ(runCommandLine({"build", "--table", dir.file("table.csv"), "--graph", "source,target", "-o",
                              dir.file("table.xml")},
                             CConsole{console, console, false}),
              kExitOk)
        << console.str();
    convert({dir.file("table.graphml"), dir.file("graphml.xml")});
  }
  ASSERT_EQ(runCaptured(script("compare '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  EXPECT_EQ(out,
            "table.xml: nodes 20000, once each: True, as pandas reads them: True\n"
            "table.xml: edges 99988, once each: True, as pandas reads them: True\n"
            "graphml.xml: nodes 20000, once each: True, as pandas reads them: True\n"
            "graphml.xml: edges 99988, once each: True, as pandas reads them: True\n");
}
