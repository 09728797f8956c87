#pragma once

// A picture of a network, laid out and drawn by Graphviz's libraries: one
// colour a node set with a legend, edge widths by weight, node labels while
// the picture holds few enough nodes to read them. A network too large to
// draw is drawn as the highest-degree nodes of its largest weakly connected
// component, and the picture's caption says so.

#include <cstdint>
#include <string>
#include <vector>

#include "model/network.h"

enum class PictureFormat { kSvg, kPng, kPdf };

// At most this many nodes are drawn, and labelled while at most kLabelledNodes.
constexpr std::int64_t kLargestDrawn = 5000;
constexpr std::int64_t kLabelledNodes = 300;

struct CPictureRequest {
  std::vector<const CGraph*> graphs;  // drawn together; their node sets are the picture's nodes
  std::string layout = "sfdp";        // a Graphviz layout engine: sfdp, neato, fdp or circo
  PictureFormat format = PictureFormat::kSvg;
  std::int64_t largestDrawn = kLargestDrawn;
};

struct CPicture {
  std::string bytes;  // the file's content
  std::int64_t nodesDrawn = 0;
  std::int64_t nodesInAll = 0;  // of the graphs' node sets; more than nodesDrawn when cut down
  std::int64_t edgesDrawn = 0;
};

// The layout names `draw --layout` takes, and the format of a file name by
// its extension (.svg, .png, .pdf, any case), or false.
bool isPictureLayout(const std::string& layout);
bool pictureFormatOfName(const std::string& path, PictureFormat& format);

// Lays out and renders the graphs of `request`; raises nsp_exception when
// Graphviz cannot (an unknown layout, a renderer missing on this system).
CPicture drawNetwork(const CNetwork& network, const CPictureRequest& request);
