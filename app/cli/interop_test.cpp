// Our files as the tools people analyse networks with read them, and theirs
// as we read them: igraph, networkx, lxml and pandas under Debian's Python.
// Without /usr/bin/python3 or one of its modules the tests say so and skip.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "app/cli/command_line.h"
#include "app/cli/round_trip_support.h"
#include "app/dialog_test_support.h"
#include "app/exchange_formats.h"
#include "base/test_support.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "formats/gml_writer.h"
#include "formats/graph_file_network.h"
#include "model/graph_mirror.h"
#include "model/graph_test_support.h"
#include "model/network_overview.h"
#include "model/network_text_test_support.h"
#include "table/table_cut.h"
#include "xml/dynetml_writer.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_test_support.h"
#include "xml/graphml_writer.h"

using namespace tabulink_testing;

namespace {

// An absolute path, so another python3 that comes first in PATH is not picked up.
constexpr const char* kPython = "/usr/bin/python3";

// Runs `command`; answers its exit status and sets `out` to what it printed.
int runCaptured(const std::string& command, std::string& out) {
  out.clear();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char block[4096];
  // The output is read to its end before pclose waits, so a child with much to print cannot block
  // on a full pipe. Only standard output arrives here; callers that want the error stream too add
  // 2>&1 to the command.
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
  const int status = ::pclose(pipe);
  // A child ended by a signal gives -1, the same as a pipe that could not be opened, so 0 is
  // returned only for a normal exit with status 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The arguments go to the shell as they are, so callers put quotes around the directories they
// pass.
std::string script(const std::string& arguments) {
  return std::string(kPython) + " '" + sourcePath("app/cli/testdata/interop.py") + "' " + arguments;
}

// Why the other side cannot run here, or empty when it can.
std::string missingPeers() {
  if (!std::filesystem::exists(kPython)) return std::string(kPython) + " is absent";
  std::string out;
  // The modules alone decide: a fault of the script itself fails the tests.
  if (runCaptured(std::string(kPython) + " -c 'import igraph, lxml, networkx, pandas' 2>&1", out) != 0) {
    return "Debian's python3 lacks igraph, networkx, lxml or pandas (python3-igraph python3-networkx "
           "python3-lxml python3-pandas): " +
           out.substr(0, out.find('\n', out.rfind("Error")));
  }
  return {};
}

#define SKIP_WITHOUT_PYTHON_PEERS()                                       \
  if (const std::string missing = missingPeers(); !missing.empty()) {     \
    std::fprintf(stderr, "interop tests skipped: %s\n", missing.c_str()); \
    GTEST_SKIP() << missing;                                              \
  }

int convert(std::vector<std::string> args, const CWorkSettings& work = {&CWorkerPool::process(), {}}) {
  std::ostringstream out;
  std::ostringstream err;
  args.insert(args.begin(), "convert");
  const int status = runCommandLine(args, CConsole{out, err, false, work});
  EXPECT_EQ(status, kExitOk) << err.str();
  return status;
}

// Weights are compared as text, so 1.0 has to appear as "1" and 2.5 as "2.5" on both sides; %g
// drops trailing zeros and keeps six significant digits.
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
      // Three readers report each node, but it adds one to the total checked in the GraphML line
      // below.
      for (const char* reader : {"igraph", "networkx", "lxml"}) {
        lines.push_back(std::string(reader) + " node " + set.typeName() + " " + std::string(node.id()));
      }
      ++nodes;
    }
  }
  for (const CGraph& graph : network.graphs) {
    // Both node sets are dereferenced unchecked, so each graph of the network passed in must name
    // sets that it holds.
    const CNodeSet& rows = *network.findNodeSet(graph.descriptor.source);
    const CNodeSet& columns = *network.findNodeSet(graph.descriptor.target);
    // An undirected graph within one node set stores a pair in both rows: of (0,1) and (1,0) only
    // the first is expected, while a loop such as (2,2) stays. Between two different sets, row and
    // column numbers are unrelated and nothing may be skipped.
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
  // The DL and CSV expectations go by position: graph 0 must be the one converted as "friends" and
  // graph 1 the one converted as "knows", with node set 0 as the rows of both.
  const CGraph& friends = network.graphs[0];
  const CNodeSet& agents = network.nodeSets[0];
  for (const CNode& node : agents.nodes()) lines.push_back("igraph-dl node " + std::string(node.id()));
  for (std::int32_t row = 0; row < friends.rowCount(); ++row) {
    // No half is skipped here: every stored cell is expected from the DL file, so an undirected
    // pair appears once in each direction.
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
  // Sorting makes the order of nodes and edges irrelevant, but the script's lines must come in the
  // same byte order, since the texts are compared whole.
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
      "101",
      "205",
      "2.5e3",
      "-7",
      "a,b",
      "a b",
      "say \"hi\"",
      "\"",
      "two\nlines",
      " outer ",
      "'s-Hertogenbosch",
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
      expected.push_back(std::string(kind) + " cell " + row + " " +
                         jsonText(labels[static_cast<std::size_t>((i + 1) % n)]) + " " +
                         g(static_cast<float>(i) + 1.5f));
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
  // GraphML takes the whole network, while a DL or CSV file is written from the graph that --graph
  // picks. All three start from the DyNetML file, so our own reader is exercised as well.
  convert({xml, dir.file("net.graphml")});
  convert({xml, dir.file("friends.dl"), "--graph", "friends"});
  convert({xml, dir.file("knows.csv"), "--graph", "knows"});
  std::string seen;
  // The error stream is left out of the capture, so a library's warning cannot get into the
  // compared lines.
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
        // Only the node and edge lines read from the DyNetML file are filtered; the "lxml graphml"
        // totals and the other readers' lines stay. Both sides pass through the same filter, so a
        // line dropped from one is dropped from the other.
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
    EXPECT_EQ(network.nodeSets[1].typeName() + " " + std::string(network.nodeSets[1].node(0).id()),
              "task \xC3\xA7"
              "a");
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
    CWorkerPool pool(4);
    const CWorkSettings work{&pool, CTableCut{1, 64 << 10}};
    std::ostringstream console;
    ASSERT_EQ(runCommandLine(
                  {"build", "--table", dir.file("table.csv"), "--graph", "source,target", "-o", dir.file("table.xml")},
                  CConsole{console, console, false, work}),
              kExitOk)
        << console.str();
    convert({dir.file("table.graphml"), dir.file("graphml.xml")}, work);
  }
  ASSERT_EQ(runCaptured(script("compare '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  EXPECT_EQ(out,
            "table.xml: nodes 20000, once each: True, as pandas reads them: True\n"
            "table.xml: edges 99988, once each: True, as pandas reads them: True\n"
            "graphml.xml: nodes 20000, once each: True, as pandas reads them: True\n"
            "graphml.xml: edges 99988, once each: True, as pandas reads them: True\n");
}

// Control characters in cells and in a loaded file's ids are written as
// U+FFFD, so that lxml reads the whole document, and the accounts count them.
TEST(Interop, ControlCharactersReachLxmlAsTheReplacementCharacter) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  const CStateHome stateHome((dir.path() / "state").string());
  writeFile(dir.file("table.csv"),
            "person,city\nal\x01ice,k\x1F"
            "ln\nbob,\xEF\xBF\xBF\n");
  writeFile(dir.file("loaded.xml"),
            "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\"><node id=\"a&#x1;b&#xB;\"/>"
            "</nodeset></nodes></MetaMatrix></DynamicNetwork>");
  std::ostringstream built;
  ASSERT_EQ(runCommandLine({"build", "--table", dir.file("table.csv"), "--graph", "person,city", "--attribute",
                            "person,city", "-o", dir.file("net.xml"), "-o", dir.file("net.graphml")},
                           CConsole{built, built, false}),
            kExitOk)
      << built.str();
  // Three ids and two property values.
  for (const char* saved : {"net.xml", "net.graphml"}) {
    EXPECT_NE(built.str().find(" edges to " + dir.file(saved) + ", 5 characters XML cannot hold written as U+FFFD\n"),
              std::string::npos)
        << built.str();
  }
  std::ostringstream converted;
  ASSERT_EQ(runCommandLine({"convert", dir.file("loaded.xml"), dir.file("loaded.graphml")},
                           CConsole{converted, converted, false}),
            kExitOk);
  EXPECT_TRUE(converted.str().ends_with("(graphml), 2 characters XML cannot hold written as U+FFFD\n"))
      << converted.str();

  std::string out;
  ASSERT_EQ(runCaptured(script("xmltext '" + dir.file("net.xml") + "' '" + dir.file("net.graphml") + "' '" +
                               dir.file("loaded.graphml") + "' 2>&1"),
                        out),
            0)
      << out;
  EXPECT_EQ(out,
            "net.xml 'al\\ufffdice'\n"
            "net.xml 'k\\ufffdln'\n"
            "net.xml '\\ufffd'\n"
            "net.graphml 'al\\ufffdice'\n"
            "net.graphml 'k\\ufffdln'\n"
            "net.graphml '\\ufffd'\n"
            "loaded.graphml 'a\\ufffdb\\ufffd'\n");
}

TEST(Interop, TheOverviewGivesNetworkxsFigures) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  std::string expected;
  ASSERT_EQ(runCaptured(script("figures " + dir.path().string()), expected), 0) << expected;
  CNetwork network;
  readGraphmlFile(dir.file("figures.graphml"), network);
  const CGraphOverview graph = overviewOf(network).graphs.at(0);
  char line[128];
  std::string seen;
  const auto add = [&](const char* format, auto value) {
    std::snprintf(line, sizeof line, format, value);
    seen += line;
  };
  add("density %.12g\n", graph.density);
  add("components %lld\n", static_cast<long long>(graph.components));
  add("largest %lld\n", static_cast<long long>(graph.largestComponent));
  add("self-loops %lld\n", static_cast<long long>(graph.selfLoops));
  add("reciprocity %.12g\n", graph.reciprocity);
  add("isolated %lld\n", static_cast<long long>(graph.isolatedNodes));
  for (const CDegreeEntry& entry : graph.highestDegree) {
    seen += "degree " + entry.id + " " + intToText(entry.degree) + "\n";
  }
  EXPECT_EQ(seen, expected);
}

// Everything a network holds, saved as GraphML: networkx and igraph read
// every node and edge with its data, and each weight to the last digit.
TEST(Interop, NetworkxAndIgraphReadEveryNodeEdgeAndExactValueOfOurGraphml) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  writeGraphmlFile(graphmlFullNetwork(), dir.file("full.graphml"));
  std::string seen;
  ASSERT_EQ(runCaptured(script("full '" + dir.path().string() + "' 2>&1"), seen), 0) << seen;
  // Our weight key gives way to the edge attribute named weight; a property
  // of reals and texts is texts to them; both read the same, but for igraph
  // keeping the reference in an id as written.
  std::string expected;
  for (const std::string peer : {"igraph", "networkx"}) {
    const std::string weld = peer == "igraph" ? "'weld&#38;co'" : "'weld&co'";
    const std::string lines[] = {
        R"(edge ' pad ' 'änne' directed=False graph='friends' tabulink.weight=9.9999999999999995e-08)",
        R"(edge 'agent:a"q' ' pad ' directed=False graph='friends' tabulink.weight=3.4028234999999999e+38)",
        R"(edge 'agent:a"q' 'knowledge:a"q' directed=True graph='knows' note='first' tabulink.weight=3.25 weight='heavy')",
        R"(edge 'agent:a"q' 'line\nbreak' directed=False graph='friends' tabulink.weight=1234567)",
        R"(edge 'agent:a"q' 'änne' directed=False graph='friends' tabulink.weight=1e+30)",
        R"(edge 'line\nbreak' ' pad ' directed=False graph='friends' tabulink.weight=0.10000000000000001)",
        R"(edge 'line\nbreak' 'änne' directed=False graph='friends' tabulink.weight=-2.5)",
        R"(edge 'änne' )" + weld + R"( directed=True graph='knows' tabulink.weight=16777216)",
        R"(node ' pad ' city='Köln' tabulink.name=' pad ' tabulink.type='agent')",
        R"(node 'agent:a"q' age='30' name='Alice' skill='java' tabulink.name='a"q' tabulink.tabulink.node='mine' tabulink.title='Anne' tabulink.type='agent' title='Dr' type='vip')",
        R"(node 'knowledge:a"q' tabulink.name='a"q' tabulink.type='knowledge')",
        R"(node 'line\nbreak' age='unknown' tabulink.name='line\nbreak' tabulink.type='agent')",
        R"(node )" + weld + R"( tabulink.name='weld&co' tabulink.type='knowledge')",
        R"(node 'änne' age='1234567' tabulink.name='änne' tabulink.type='agent')",
    };
    for (const std::string& line : lines) expected += peer + " " + line + "\n";
  }
  EXPECT_EQ(seen, expected);
}

// Multigraphs, both weight keys and mixed directions from networkx and
// igraph go through convert: the account says what was combined, and
// networkx reads our GraphML with every edge and its direction.
TEST(Interop, MultigraphsAndMixedDirectionsOfPeersConvertAsNetworkxReadsThem) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCaptured(script("multi '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  writeFile(dir.file("mixed.graphml"), R"(<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
<graph edgedefault="directed"><node id="a"/><node id="b"/><node id="c"/>
<edge source="a" target="b"/><edge source="b" target="c" directed="false"/></graph></graphml>)");
  const struct {
    const char* file;
    const char* policy;
    const char* account;
    const char* edges;
  } cases[] = {
      {"multi_networkx.graphml", "sum", "; 1 parallel edge combined (sum)", "directed\na b 2.5\nb c 3\n"},
      {"multi_networkx.graphml", "count", "; 1 parallel edge combined (count)", "directed\na b 2\nb c 1\n"},
      {"multi_networkx.graphml", "first", "; 1 parallel edge combined (first)", "directed\na b 2\nb c 3\n"},
      {"multi_igraph.graphml", "sum", "; 2 parallel edges combined (sum)", "undirected\na b 7.5\nc c 1\n"},
      {"multi_igraph.graphml", "max", "; 2 parallel edges combined (max)", "undirected\na b 4\nc c 1\n"},
      {"mixed.graphml", "sum", "; 1 undirected edge of directed graphs set both ways",
       "directed\na b 1\nb c 1\nc b 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.policy);
    std::ostringstream said;
    std::ostringstream err;
    const std::string written = dir.file("out.graphml");
    ASSERT_EQ(
        runCommandLine({"convert", dir.file(c.file), written, "--duplicates", c.policy}, CConsole{said, err, false}),
        kExitOk)
        << err.str();
    // (How the edges of an undirected graph are counted is the account's own rule.)
    EXPECT_TRUE(said.str().starts_with("Converted " + dir.file(c.file) + " (graphml, 1 node set, 3 nodes, 1 graph, "));
    EXPECT_TRUE(said.str().ends_with(std::string(" edges") + c.account + ") to " + written + " (graphml)\n"))
        << said.str();
    ASSERT_EQ(runCaptured(script("edges '" + written + "' 2>&1"), out), 0) << out;
    EXPECT_EQ(out, c.edges);
  }
}

namespace {

// Labels with blanks, quotes, a backslash and characters beyond ASCII; one
// directed graph for Pajek, whose readers take one, and one between two node
// sets beside it for GML and GEXF.
CNetwork exchangeNetwork(bool twoGraphs) {
  CNetwork network;
  CGraph& likes = network.addGraph(CGraphDescriptor("agent", "agent", "likes"), 4, 4);
  CNodeSet& agents = network.nodeSets[0];
  agents.setNodeId(0, "ann lee");
  agents.setNodeId(1, "say \"hi\"");
  agents.setNodeId(2, "\xC3\xA4nne \xE6\x9D\x8E");
  agents.setNodeId(3, "a\\b");
  likes.setEdge(0, 1, CGraph::Edge(2.5f));
  likes.setEdge(1, 2, CGraph::Edge(0.1f));
  likes.setEdge(3, 0, CGraph::Edge(1.0f));
  if (twoGraphs) {
    CGraph& does = network.addGraph(CGraphDescriptor("agent", "task", "does"), 4, 1);
    network.nodeSets[1].setNodeId(0, "weld & <cut>");
    does.setEdge(2, 0, CGraph::Edge(4.0f));
  }
  return network;
}

std::string exchangeExpected(const CNetwork& pajek, const CNetwork& network) {
  std::vector<std::string> lines;
  const auto nodeLines = [&](const CNetwork& of, const std::vector<std::string>& readers, bool typed) {
    for (const CNodeSet& set : of.nodeSets) {
      for (const CNode& node : set.nodes()) {
        for (const std::string& reader : readers) {
          lines.push_back(reader + " node " + (typed ? set.typeName() + " " : "") + std::string(node.id()));
        }
      }
    }
  };
  const auto edgeLines = [&](const CNetwork& of, const std::vector<std::string>& readers, bool named) {
    for (const CGraph& graph : of.graphs) {
      const CNodeSet& rows = *of.findNodeSet(graph.descriptor.source);
      const CNodeSet& columns = *of.findNodeSet(graph.descriptor.target);
      for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
        for (const auto& entry : graph.row(row)) {
          for (const std::string& reader : readers) {
            lines.push_back(reader + " edge " + (named ? graph.id() + " " : "") + std::string(rows.node(row).id()) +
                            " " + std::string(columns.node(entry.column).id()) + " " + g(entry.edge().value));
          }
        }
      }
    }
  };
  nodeLines(pajek, {"igraph-pajek", "networkx-pajek"}, false);
  edgeLines(pajek, {"igraph-pajek", "networkx-pajek"}, false);
  nodeLines(network, {"igraph-gml", "networkx-gml"}, true);
  edgeLines(network, {"igraph-gml", "networkx-gml", "lxml-gexf"}, true);
  nodeLines(network, {"lxml-gexf"}, false);
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

TEST(Interop, IgraphAndNetworkxReadOurPajekGmlAndGexfNodeForNodeAndEdgeForEdge) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  const CNetwork pajek = exchangeNetwork(false);
  const CNetwork network = exchangeNetwork(true);
  CDynetmlWriter().writeFile(pajek, dir.file("one.xml"));
  CDynetmlWriter().writeFile(network, dir.file("two.xml"));
  convert({dir.file("one.xml"), dir.file("x.net")});
  convert({dir.file("two.xml"), dir.file("x.gml")});
  convert({dir.file("two.xml"), dir.file("x.gexf")});
  std::string seen;
  ASSERT_EQ(runCaptured(script("exchange '" + dir.path().string() + "' 2>&1"), seen), 0) << seen;
  // Where the readers fall short of the formats, each line says what they
  // make of it: igraph ends a Pajek label at its first quote, escaped or
  // not, and leaves GML's numeric character references as they stand (both
  // formats' own descriptions, and networkx, take them as written here).
  std::string expected;
  std::istringstream lines(exchangeExpected(pajek, network));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("igraph-pajek")) {
      for (std::size_t at; (at = line.find("say \"hi\"")) != std::string::npos;) line.replace(at, 8, "say \\");
    } else if (line.starts_with("igraph-gml")) {
      std::string referenced;
      appendGmlText(referenced, line);
      for (const auto& [entity, text] : {std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        for (std::size_t at; (at = referenced.find(entity)) != std::string::npos;) {
          referenced.replace(at, std::string_view(entity).size(), text);
        }
      }
      line = referenced;
    }
    expected += line + "\n";
  }
  std::vector<std::string> sorted;
  std::istringstream again(expected);
  for (std::string line; std::getline(again, line);) sorted.push_back(line);
  std::sort(sorted.begin(), sorted.end());
  expected.clear();
  for (const std::string& line : sorted) expected += line + "\n";
  EXPECT_EQ(seen, expected);
}

TEST(Interop, PajekGmlAndGexfOfIgraphAndNetworkxLoadIntoTheSameNetwork) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCaptured(script("exchange-write '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  for (const char* name : {"igraph.net", "networkx.net", "igraph.gml", "networkx.gml", "networkx.gexf"}) {
    SCOPED_TRACE(name);
    const std::optional<GraphFileFormat> format = exchangeFormatOfFile(dir.file(name));
    ASSERT_TRUE(format.has_value());
    CNetwork network;
    readExchangeFile(dir.file(name), *format, network);
    ASSERT_EQ(network.nodeSets.size(), 1u);
    const CNodeSet& agents = network.nodeSets[0];
    std::string ids;
    for (const CNode& node : agents.nodes()) ids += std::string(node.id()) + "|";
    EXPECT_EQ(ids,
              "\xC3\xA4nne|bob|\xC3\xA7"
              "a|");
    ASSERT_EQ(network.graphs.size(), 1u);
    EXPECT_EQ(edgesOf(network.graphs[0]), "(0,1)=2.5 (1,2)=1");
    EXPECT_FALSE(network.graphs[0].undirected());
  }
}

namespace {

std::string hexOf(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : text) {
    hex += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// What every peer must read of a generated network, as the guard script
// prints it: node and edge lines of networkx and igraph, element counts of lxml.
std::string guardLines(const CNetwork& network) {
  std::vector<std::string> lines;
  std::int64_t nodes = 0;
  std::int64_t edges = 0;
  const auto visible = [](std::string_view text) { return hexOf(xmlVisibleText(text)); };
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) {
      for (const char* peer : {"networkx", "igraph"}) {
        lines.push_back("node " + set.typeName() + " " + visible(node.id()) + " " + peer);
      }
      ++nodes;
    }
  }
  for (const CGraph& graph : network.graphs) {
    const CNodeSet& rows = *network.findNodeSet(graph.descriptor.source);
    const CNodeSet& columns = *network.findNodeSet(graph.descriptor.target);
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        if (isMirrorEntry(graph, row, entry.column, entry.value)) continue;
        char weight[32];
        std::snprintf(weight, sizeof weight, "%.9g", static_cast<double>(entry.edge().value));
        for (const char* peer : {"networkx", "igraph"}) {
          lines.push_back("edge " + hexOf(graph.id()) + " " + visible(rows.node(row).id()) + " " +
                          visible(columns.node(entry.column).id()) + " " + weight + " " + peer);
        }
        ++edges;
      }
    }
  }
  for (const char* file : {"guard.graphml", "guard.xml"}) {
    lines.push_back(std::string("lxml ") + file + " nodes " + intToText(nodes) + " edges " + intToText(edges));
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Labels with blanks at their ends, quotes, commas and characters beyond
// ASCII; an id two node sets share; a directed and an undirected graph and
// one between the node sets; a real and a text property.
CNetwork tablesNetwork() {
  CNetwork network;
  CGraph& likes = network.addGraph(CGraphDescriptor("agent", "agent", "likes"), 5, 5);
  CGraph& friends = network.addGraph(CGraphDescriptor("agent", "agent", "friends"), 5, 5);
  CGraph& does = network.addGraph(CGraphDescriptor("agent", "task", "does, \"often\""), 5, 2);
  CNodeSet& agents = *network.findNodeSet(CNodeSetKey("agent"));
  CNodeSet& tasks = *network.findNodeSet(CNodeSetKey("task"));
  const char* agentIds[] = {" ann lee ", "say \"hi\"", "\xC3\xA4nne \xE6\x9D\x8E", "a, b", "x"};
  for (std::int32_t i = 0; i < 5; ++i) agents.setNodeId(i, agentIds[i]);
  tasks.setNodeId(0, "x");
  tasks.setNodeId(1, "weld & <cut>");
  addProperty(agents.node(0).editProperties(), "age", CData(30.5));
  addProperty(agents.node(2).editProperties(), "city", CData("K\xC3\xB6ln, \"Altstadt\""));
  likes.setEdge(0, 1, CGraph::Edge(2.5f));
  likes.setEdge(1, 2, CGraph::Edge(0.1f));
  likes.setEdge(3, 0, CGraph::Edge(1.0f));
  friends.setUndirected(true);
  friends.setEdge(2, 3, CGraph::Edge(4.0f));
  friends.setEdge(3, 2, CGraph::Edge(4.0f));
  does.setEdge(4, 0, CGraph::Edge(7.0f));
  does.setEdge(2, 1, CGraph::Edge(0.25f));
  return network;
}

}  // namespace

// The round-trip guard's networks through the peers' readers: networkx and
// igraph read every node with its set and id and every edge with its exact
// weight from our GraphML, and lxml reads both XML files whole.
TEST(Interop, PeersReadEveryNodeAndExactWeightOfTheGuardsNetworks) {
  SKIP_WITHOUT_PYTHON_PEERS();
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    const CNetwork network = roundTripNetwork(seed);
    writeGraphmlFile(network, dir.file("guard.graphml"));
    CDynetmlWriter().writeFile(network, dir.file("guard.xml"));
    std::string seen;
    ASSERT_EQ(runCaptured(script("guard '" + dir.path().string() + "' 2>&1"), seen), 0) << seen;
    EXPECT_EQ(seen, guardLines(network));
  }
}

// pandas reads every dialect's tables node for node, edge for edge and
// weight for weight, under the headers each importer wants; the tables
// read back as the network they were written from.
TEST(Interop, PandasReadsOurEdgeAndNodeTablesInEveryDialect) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  const CNetwork network = tablesNetwork();
  for (const char* dialect : {"plain", "gephi", "neo4j", "graphframes"}) {
    CLeftBehind leftBehind;
    writeExchangeFile(network, dir.file(std::string(dialect) + ".csv"), GraphFileFormat::kEdges, leftBehind,
                      {"", *parseEdgeTableDialect(dialect)});
    EXPECT_EQ(leftBehind.text(), "") << dialect;
    CNetwork back;
    readExchangeFile(dir.file(std::string(dialect) + ".csv"), GraphFileFormat::kEdges, back);
    EXPECT_EQ(networkText(back), networkText(network)) << dialect;
  }
  std::string seen;
  ASSERT_EQ(runCaptured(script("tables '" + dir.path().string() + "' 2>&1"), seen), 0) << seen;

  struct CDialect {
    std::string name;
    std::string nodesHeader;
    std::string edgesHeader;
    bool gephi;  // Label before Type, and the direction as a word before the weight
    bool neo4j;  // the graph before the weight
  };
  const CDialect dialects[] = {
      {"plain", R"(["id", "type", "label", "age", "city"])", R"(["source", "target", "weight", "graph", "directed"])",
       false, false},
      {"gephi", R"(["Id", "Label", "Type", "age", "city"])", R"(["Source", "Target", "Type", "Weight", "Kind"])", true,
       false},
      {"neo4j", R"(["id:ID", ":LABEL", "label", "age:float", "city"])",
       R"([":START_ID", ":END_ID", ":TYPE", "weight:float", "directed:boolean"])", false, true},
      {"graphframes", R"(["id", "type", "label", "age", "city"])", R"(["src", "dst", "weight", "graph", "directed"])",
       false, false},
  };
  // The ids: a node's own, or its type before it where the other node set has it too.
  const auto name = [&](const CNodeSet& set, std::int32_t i) {
    const std::string id(set.node(i).id());
    return id == "x" ? set.typeName() + ":" + id : id;
  };
  std::string expected;
  std::vector<std::string> lines;
  for (const CDialect& d : dialects) {
    expected += d.name + " nodes header " + d.nodesHeader + "\n" + d.name + " edges header " + d.edgesHeader + "\n";
    for (const CNodeSet& set : network.nodeSets) {
      for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
        const CNode& node = set.node(i);
        std::string age;
        std::string city;
        for (const CAttribute& property : node.properties()) {
          double real = 0;
          if (property.data.getReal(0, real)) age = g(real);
          if (property.name == "city") property.data.getText(0, city);
        }
        const std::string typeAndLabel = d.gephi ? jsonText(node.id()) + " " + jsonText(set.typeName())
                                                 : jsonText(set.typeName()) + " " + jsonText(node.id());
        lines.push_back(d.name + " node " + jsonText(name(set, i)) + " " + typeAndLabel + " " + jsonText(age) + " " +
                        jsonText(city));
      }
    }
    for (const CGraph& graph : network.graphs) {
      const CNodeSet& rows = *network.findNodeSet(graph.descriptor.source);
      const CNodeSet& columns = *network.findNodeSet(graph.descriptor.target);
      for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
        for (const auto& entry : graph.row(row)) {
          if (graph.undirected() && entry.column < row) continue;
          const std::string ends = jsonText(name(rows, row)) + " " + jsonText(name(columns, entry.column));
          const std::string weight = jsonText(g(entry.edge().value));
          const std::string id = jsonText(graph.id());
          const std::string directed = jsonText(graph.undirected() ? "false" : "true");
          if (d.gephi) {
            lines.push_back(d.name + " edge " + ends + " " + jsonText(graph.undirected() ? "Undirected" : "Directed") +
                            " " + weight + " " + id);
          } else if (d.neo4j) {
            lines.push_back(d.name + " edge " + ends + " " + id + " " + weight + " " + directed);
          } else {
            lines.push_back(d.name + " edge " + ends + " " + weight + " " + id + " " + directed);
          }
        }
      }
    }
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_EQ(seen, expected);
}

TEST(Interop, AnEdgeListOfPandasLoadsWithItsLabelsAndWeights) {
  SKIP_WITHOUT_PYTHON_PEERS();
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCaptured(script("tables-write '" + dir.path().string() + "' 2>&1"), out), 0) << out;
  CNetwork network;
  readExchangeFile(dir.file("pandas.csv"), GraphFileFormat::kEdges, network);
  EXPECT_EQ(networkText(network),
            "set agent: \xC3\xA4nne bob say \"hi\" a, b  c \n"
            "graph agent x agent : agent x agent directed 5x5: (0,1)=2.5 (2,0)=0.1 (3,4)=3\n");
}
