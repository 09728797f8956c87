/*
 * Draws small networks of known shape through drawNetwork and checks the counts it returns and the
 * bytes it renders. Most tests take their network from chainAndStar, whose two parts are separate
 * components, so the expected numbers follow from its two arguments. The last test hands the SVG
 * to an outside program and is skipped where that is absent.
 */
#include "app/picture/network_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/test_support.h"

using namespace tabulink_testing;

namespace {

// A chain of `length` agents, and beside it a star of `leaves` around a hub.
CNetwork chainAndStar(std::int32_t length, std::int32_t leaves) {
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  // Nodes 0 to length - 1 are the chain, node `length` is the hub, and the leaves follow it; hence
  // the one extra.
  for (std::int32_t i = 0; i < length + leaves + 1; ++i) network.addNode(agents, "n" + std::to_string(i));
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "g"), agents.nodeCount(), agents.nodeCount());
  // A chain of n nodes has n - 1 edges, and no edge reaches the hub.
  for (std::int32_t i = 0; i + 1 < length; ++i) graph.setEdge(i, i + 1, CAttributeEdge<float>(1));
  for (std::int32_t leaf = 1; leaf <= leaves; ++leaf) graph.setEdge(length, length + leaf, CAttributeEdge<float>(5));
  return network;
}

TEST(NetworkPicture, DrawsEveryNodeAndEdgeAsSvgWithALegend) {
  const CNetwork network = chainAndStar(4, 3);
  const CPicture picture = drawNetwork(network, {{&network.graphs[0]}, "neato", PictureFormat::kSvg});
  // 4 + 3 + 1 nodes; 3 chain edges and 3 star edges make the 6 below.
  EXPECT_EQ(picture.nodesDrawn, 8);
  EXPECT_EQ(picture.nodesInAll, 8);
  EXPECT_EQ(picture.edgesDrawn, 6);
  EXPECT_NE(picture.bytes.find("<svg"), std::string::npos);
  EXPECT_NE(picture.bytes.find("agent"), std::string::npos);  // the legend
  EXPECT_NE(picture.bytes.find(">n0<"), std::string::npos);   // a label
}

TEST(NetworkPicture, ATooLargeNetworkIsItsLargestComponentsHighestDegreeNodes) {
  const CNetwork network = chainAndStar(5, 20);
  CPictureRequest request{{&network.graphs[0]}, "neato", PictureFormat::kSvg};
  // The star has 21 of the 26 nodes. The hub's degree is 20 and the leaves tie at 1, so the five
  // lowest-numbered leaves join it, each bringing its one edge.
  request.largestDrawn = 6;
  const CPicture picture = drawNetwork(network, request);
  EXPECT_EQ(picture.nodesDrawn, 6);  // the hub and five leaves, not the chain
  EXPECT_EQ(picture.nodesInAll, 26);
  EXPECT_EQ(picture.edgesDrawn, 5);
  EXPECT_NE(picture.bytes.find("the 6 nodes of highest degree in the largest component, of 26 nodes"),
            std::string::npos);
}

TEST(NetworkPicture, PngAndPdfAreWhatTheirNamesSay) {
  const CNetwork network = chainAndStar(3, 2);
  const CPicture png = drawNetwork(network, {{&network.graphs[0]}, "circo", PictureFormat::kPng});
  // The eight-byte PNG signature; comparing the start is enough to tell the renderer used.
  EXPECT_EQ(png.bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const CPicture pdf = drawNetwork(network, {{&network.graphs[0]}, "fdp", PictureFormat::kPdf});
  EXPECT_EQ(pdf.bytes.substr(0, 5), "%PDF-");
}

TEST(NetworkPicture, RsvgOpensTheSvg) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is absent";
  TempDir dir;
  const CNetwork network = chainAndStar(4, 3);
  writeFile(dir.file("net.svg"), drawNetwork(network, {{&network.graphs[0]}, "sfdp", PictureFormat::kSvg}).bytes);
  // Quoted for the shell, in case the temporary folder's path holds a blank.
  const std::string command = "rsvg-convert '" + dir.file("net.svg") + "' -o '" + dir.file("net.png") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Skips the signature's first byte, which is not text.
  EXPECT_EQ(readFile(dir.file("net.png")).substr(1, 3), "PNG");
}

}  // namespace
