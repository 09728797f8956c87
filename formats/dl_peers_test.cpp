// DL files written by other programs (../shared/peers/dl), read by our rules.
// Where another reader's result is given beside a file, we compare with it;
// where our rules knowingly read a file otherwise, the test says why.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "formats/dl_parser.h"
#include "formats/dl_test_support.h"

using dl_testing::edgesOf;
using tabulink_testing::peerPath;

namespace {

using Labels = std::vector<std::string>;

// A parser that has read the peer file `relative`; empty path when absent.
struct CPeerParse {
  explicit CPeerParse(std::string_view relative) : path(peerPath(relative)) {
    if (!path.empty()) parser.parseFile(path, CGraphDescriptor());
  }
  const CGraph& graph(std::size_t k = 0) const { return parser.graphs().at(k); }

  std::string path;
  CGraphParserDL parser;
};

// "row column" per stored edge, 0-based, sorted as text.
std::vector<std::string> pairsOf(const CGraph& graph) {
  std::vector<std::string> pairs;
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    for (const auto& entry : graph.row(i)) pairs.push_back(intToText(i) + " " + intToText(entry.column));
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<std::string> sortedLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// One relation of a converted SocNetV baseline: its name, labels and
// "u v w" ties (1-based, the value as our writer would print it).
struct CRelation {
  std::string name;
  std::int64_t edgeCount = 0;
  Labels labels;
  std::vector<std::string> ties;
};

std::vector<CRelation> relationsOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<CRelation> relations;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.empty() || first[0] == '#') continue;
    if (first == "relation") {
      CRelation& relation = relations.emplace_back();
      std::string index, count;
      words >> index >> relation.name >> count;
      relation.edgeCount = static_cast<std::int64_t>(textToReal(count.substr(count.find('=') + 1)));
    } else if (first == "labels") {
      if (line.find('(') != std::string::npos) continue;  // "(none in the file ...)"
      for (std::string label; words >> label;) relations.back().labels.push_back(label);
    } else {
      std::string v, w;
      words >> v >> w;
      relations.back().ties.push_back(first + " " + v + " " + realToText(textToReal(w)));
    }
  }
  return relations;
}

std::vector<std::string> tiesOf(const CGraph& graph) {
  std::vector<std::string> ties;
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    for (const auto& entry : graph.row(i)) {
      ties.push_back(intToText(i + 1) + " " + intToText(entry.column + 1) + " " + realToText(entry.edge().value));
    }
  }
  return ties;
}

std::vector<std::int64_t> edgeCounts(const CGraphParserDL& parser) {
  std::vector<std::int64_t> counts;
  for (const CGraph& graph : parser.graphs()) counts.push_back(graph.edgeCount());
  return counts;
}

}  // namespace

// igraph's expected output lists each file's edges, 0-based, numbered by the
// label position or the order of first appearance, as our label maps do.
TEST(DlPeers, IgraphFilesGiveIgraphsEdges) {
  const char* const names[] = {"fullmatrix1", "fullmatrix2", "fullmatrix3", "fullmatrix4", "edgelist1",
                               "edgelist2",   "edgelist3",   "edgelist4",   "edgelist5",   "edgelist6",
                               "edgelist7",   "nodelist1",   "nodelist2"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const CPeerParse parse(std::string("dl/igraph/") + name + ".dl");
    SKIP_WITHOUT_PEERS(parse.path);
    ASSERT_EQ(parse.parser.graphs().size(), 1u);
    EXPECT_EQ(pairsOf(parse.graph()), sortedLines(parse.path + ".expected"));
  }
}

TEST(DlPeers, IgraphLabelsAndWeights) {
  const CPeerParse embedded("dl/igraph/edgelist2.dl");  // "labels embedded:" with its colon
  SKIP_WITHOUT_PEERS(embedded.path);
  EXPECT_EQ(embedded.parser.header().rowLabels, (Labels{"george", "sally", "jim", "billy", "jane"}));

  const CPeerParse weighted("dl/igraph/edgelist6.dl");
  EXPECT_EQ(edgesOf(weighted.graph()), "(0,1)=1 (0,2)=2 (1,2)=1 (3,0)=1 (4,2)=1e-005");
  EXPECT_EQ(edgesOf(CPeerParse("dl/igraph/edgelist4.dl").graph()), "(0,1)=1 (0,2)=-1 (1,2)=1 (2,0)=-1 (3,2)=1");
  EXPECT_EQ(edgesOf(CPeerParse("dl/igraph/edgelist5.dl").graph()), "(0,1)=0.1 (0,2)=0.5 (1,2)=1 (3,0)=1 (4,2)=1");

  // Labels are taken as written: the column labels of the embedded full
  // matrix keep their letter case, and so do the row labels after them.
  const CPeerParse matrix("dl/igraph/fullmatrix4.dl");
  EXPECT_EQ(matrix.parser.header().columnLabels, (Labels{"larry", "david", "lin", "pat", "russ"}));
  EXPECT_EQ(matrix.parser.header().rowLabels, (Labels{"Larry", "david", "Lin", "Pat", "Russ"}));

  // A two-mode network written as one-mode: 66 labels in order of appearance.
  const CPeerParse stress("dl/igraph/input.dl");
  EXPECT_EQ(stress.graph().edgeCount(), 100);
  ASSERT_EQ(stress.parser.header().rowLabels.size(), 66u);
  EXPECT_EQ(stress.parser.header().rowLabels.front(), "R1");
  EXPECT_EQ(stress.parser.header().rowLabels[1], "C1");
}

TEST(DlPeers, SocnetvBaselines) {
  for (const char* name : {"Stokman_Ziegler_Corporate_Interlocks_Netherlands", "Bernard_Killworth_Fraternity"}) {
    SCOPED_TRACE(name);
    const CPeerParse parse(std::string("dl/socnetv/") + name + ".dl");
    SKIP_WITHOUT_PEERS(parse.path);
    const std::vector<CRelation> relations = relationsOf(parse.path + ".expected");
    ASSERT_EQ(parse.parser.graphs().size(), relations.size());
    for (std::size_t k = 0; k < relations.size(); ++k) {
      SCOPED_TRACE(relations[k].name);
      const CGraph& graph = parse.graph(k);
      // SocNetV calls a relation without a name "unnamed"; ours has no id.
      EXPECT_EQ(graph.id(), relations[k].name == "unnamed" ? "" : relations[k].name);
      EXPECT_EQ(graph.edgeCount(), relations[k].edgeCount);
      EXPECT_EQ(tiesOf(graph), relations[k].ties);
      if (!relations[k].labels.empty()) {
        EXPECT_EQ(parse.parser.header().rowLabels, relations[k].labels);
      }
    }
  }
}

// Counts worked out from the files' bytes when they were collected.
TEST(DlPeers, SocnetvDecodedCounts) {
  const std::pair<const char*, std::vector<std::int64_t>> cases[] = {
      {"Zachary_Karate_Club", {156, 156}},
      {"Thurman_Office_Networks_Coalitions", {34, 66}},
      {"Freeman_EIES_networks_32actors", {650, 759, 460}},
      {"Freeman_EIES_network_48actors_Acquaintanceship_at_time_1", {695}},
      {"Freeman_EIES_network_48actors_Messages", {460}},
      {"sampson", {55, 57, 56, 47, 54, 58, 53, 50, 39, 41}},
      {"TinyDL_TwoMode_3x3_labeled", {6}},
      {"TinyDL_TwoMode_3x3_nolabels", {6}},
      {"WeightedTies_Dir_N5_SigmaRegression", {20}},
  };
  for (const auto& [name, counts] : cases) {
    SCOPED_TRACE(name);
    const CPeerParse parse(std::string("dl/socnetv/") + name + ".dl");
    SKIP_WITHOUT_PEERS(parse.path);
    EXPECT_EQ(edgeCounts(parse.parser), counts);
  }
  const CPeerParse zachary("dl/socnetv/Zachary_Karate_Club.dl");
  EXPECT_EQ(zachary.graph(0).id(), "ZACHE");
  EXPECT_EQ(zachary.graph(1).id(), "ZACHC");
  const CPeerParse freeman("dl/socnetv/Freeman_EIES_networks_32actors.dl");  // labels in double quotes
  EXPECT_EQ(freeman.parser.header().rowLabels.front(), "1");
  EXPECT_EQ(freeman.graph(2).id(), "NUMBER_OF_MESSAGES");
  const CPeerParse sampson("dl/socnetv/sampson.dl");  // CR LF line ends
  EXPECT_EQ(sampson.parser.header().rowLabels.front(), "ROMUL_10");
  EXPECT_EQ(sampson.graph(9).id(), "SAMNPR");
  const CPeerParse twoMode("dl/socnetv/TinyDL_TwoMode_3x3_labeled.dl");
  EXPECT_EQ(twoMode.parser.header().rowLabels, (Labels{"person1", "person2", "person3"}));
  EXPECT_EQ(twoMode.parser.header().columnLabels, (Labels{"event1", "event2", "event3"}));
}

TEST(DlPeers, SocnetvFilesOurRulesReadOtherwise) {
  // DIAGONAL ABSENT, yet all 16 cells written. We follow the keyword and read
  // 12 values, the last four zeros left over; SocNetV reads every cell and
  // gets 1->2 (3), 1->4 (10), 2->3 (-2), 3->4 (4).
  const CPeerParse signedFile("dl/socnetv/Signed_Dir_N4_NoCycle.dl");
  SKIP_WITHOUT_PEERS(signedFile.path);
  EXPECT_EQ(edgesOf(signedFile.graph()), "(0,2)=3 (1,0)=10 (2,0)=-2 (3,2)=4");

  // Unquoted labels with blanks: "labels:" takes the first four words as the
  // four labels and the header skips the rest as unknown words. The cells are
  // read as meant.
  const CPeerParse matrix("dl/socnetv/network.dl");
  EXPECT_EQ(matrix.parser.header().rowLabels, (Labels{"On", "the", "normalization", "and"}));
  EXPECT_EQ(edgesOf(matrix.graph()), "(0,2)=0.158114 (1,0)=0.201234 (1,2)=1 (2,0)=1 (3,0)=0.1 (3,1)=1 (3,2)=1");
  const CPeerParse list("dl/socnetv/network-edgelist.dl");  // "FORMAT = edgelist"
  EXPECT_EQ(list.parser.header().format, DlFormat::EDGELIST1);
  EXPECT_EQ(edgesOf(list.graph()), "(0,1)=1 (0,2)=5 (0,3)=2 (1,2)=1 (1,3)=1 (2,3)=1");
}

TEST(DlPeers, TulipFilesImport) {
  const std::pair<const char*, std::vector<std::int64_t>> cases[] = {
      {"dl_el1_test_labels", {8}},
      {"dl_el1_test_labels_embedded", {3}},
      {"dl_el1_test_multiple_labels_embedded", {3, 2}},
      {"dl_el2_test2_labels_embedded", {3}},
      {"dl_el2_test_labels_embedded", {9}},
      {"dl_fm_test", {8}},
      {"dl_fm_test2", {8}},
      {"dl_fm_test2_labels_no_diag", {8}},
      {"dl_fm_test3", {8}},
      {"dl_fm_test_labels", {8}},
      {"dl_fm_test_labels_no_diag", {8}},
      {"dl_fm_test_multi_matrices", {6, 8}},
      {"dl_fm_test_rect", {13}},
      {"dl_fm_test_rect_labels", {13}},
      {"dl_fm_test_rect_labels_embedded", {13}},
      {"dl_lh_test_labels", {12}},
      {"dl_lh_test_labels_no_diag", {8}},
      {"dl_nl1_test2_labels", {8}},
      {"dl_nl1_test_labels", {8}},
      {"dl_nl1_test_labels_embedded", {8}},
      {"dl_nl2_test_row_col_labels_embedded", {7}},
  };
  for (const auto& [name, counts] : cases) {
    SCOPED_TRACE(name);
    const CPeerParse parse(std::string("dl/tulip/") + name + ".txt");
    SKIP_WITHOUT_PEERS(parse.path);
    EXPECT_EQ(edgeCounts(parse.parser), counts);
  }
  // The public guide's lower half example, as a symmetric matrix.
  EXPECT_EQ(edgesOf(CPeerParse("dl/tulip/dl_lh_test_labels.txt").graph()),
            "(0,0)=2 (0,1)=1 (0,2)=1 (1,0)=1 (1,1)=2 (1,2)=1 (1,3)=1 (2,0)=1 (2,1)=1 (2,2)=2 (3,1)=1 (3,3)=2");
  // "3 2 na": a weight that is not a number is 0, stored.
  EXPECT_EQ(edgesOf(CPeerParse("dl/tulip/dl_el1_test_labels.txt").graph()),
            "(0,1)=1 (0,2)=2 (1,0)=1 (1,2)=1 (1,3)=1 (2,0)=1 (2,1)=0 (3,1)=10.3");
  const CPeerParse multi("dl/tulip/dl_fm_test_multi_matrices.txt");
  EXPECT_EQ(multi.graph(0).id(), "Marriage");
  EXPECT_EQ(multi.graph(1).id(), "Business");
  const CPeerParse rect("dl/tulip/dl_fm_test_rect_labels_embedded.txt");
  EXPECT_EQ(rect.parser.header().columnLabels, (Labels{"Dian", "Norm", "Coach", "Sam"}));
  EXPECT_EQ(rect.parser.header().rowLabels, (Labels{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  const CPeerParse twoMode("dl/tulip/dl_nl2_test_row_col_labels_embedded.txt");
  EXPECT_EQ(twoMode.parser.header().columnLabels, (Labels{"sex_roles", "stats", "aging", "intro"}));
}

// Tulip imports this one; our rules refuse it with a message.
TEST(DlPeers, TulipFilesOurRulesRefuse) {
  const std::string labels = peerPath("dl/tulip/dl_nl1_test2_labels_embedded.txt");
  SKIP_WITHOUT_PEERS(labels);
  CGraphParserDL parser;
  // The header labels are "Alfred, Betty, ..." and the data says "chuck":
  // labels compare byte for byte, so "chuck" is a fifth label beyond n = 4.
  EXPECT_NSP(parser.parseFile(labels, CGraphDescriptor()), "Parse error: edge (2,5) of graph  x  is out of range.");
}
