#pragma once

// For the tests of a network file's writer and reader: what the writer puts
// out and what the reader makes of a text, through the format's functions
// (writeGml and readGmlText, writeGexf and readGexfText, ...).

#include <sstream>
#include <string>
#include <string_view>

#include "base/left_behind.h"
#include "model/network.h"

namespace tabulink_testing {

// The text `write(network, out, leftBehind)` puts out; what it left behind
// goes to `leftBehind` where one is given.
template <typename Write>
std::string writtenBy(Write&& write, const CNetwork& network, std::string* leftBehind = nullptr) {
  std::ostringstream out;
  CLeftBehind left;
  write(network, out, left);
  if (leftBehind != nullptr) *leftBehind = left.text();
  return out.str();
}

// The network `read(text, network)` makes of `text`.
template <typename Read>
CNetwork readBy(Read&& read, std::string_view text) {
  CNetwork network;
  read(text, network);
  return network;
}

// Node properties and titles as text, node by node, reals marked.
inline std::string nodeDetailsOf(const CNetwork& network) {
  std::string text;
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) {
      text += std::string(node.id()) + "[" + node.title() + "]";
      for (const CAttribute& property : node.properties()) {
        text += " " + property.name + "=" + property.data.valueText(0) +
                (property.data.type() == CData::kTypeReal ? "r" : "");
      }
      text += ";";
    }
  }
  return text;
}

}  // namespace tabulink_testing
