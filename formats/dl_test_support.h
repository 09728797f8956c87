#pragma once

// Helpers for the DL tests: parse a text through a file, and print a graph's
// edges in one line that a test can compare.

#include <string>
#include <string_view>

#include "base/test_support.h"
#include "base/text.h"
#include "formats/dl_parser.h"
#include "model/graph_test_support.h"

namespace dl_testing {

using tabulink_testing::edgesOf;

// Parses `content` from a file of its own.
inline void parseText(CGraphParserDL& parser, std::string_view content,
                      const CGraphDescriptor& defaults = CGraphDescriptor()) {
  tabulink_testing::TempDir dir;
  const std::string path = dir.file("input.dl");
  tabulink_testing::writeFile(path, content);
  parser.parseFile(path, defaults);
}

inline void parseText(std::string_view content) {
  CGraphParserDL parser;
  parseText(parser, content);
}

// A parser that has read `content`.
class CDlTextParse {
public:
  explicit CDlTextParse(std::string_view content, const CGraphDescriptor& defaults = CGraphDescriptor()) {
    parseText(parser_, content, defaults);
  }
  const DlHeader& header() const { return parser_.header(); }
  const std::vector<CGraph>& graphs() const { return parser_.graphs(); }
  const CGraph& graph(std::size_t k = 0) const { return parser_.graphs().at(k); }
  std::string edges(std::size_t k = 0) const { return edgesOf(graph(k)); }

private:
  CGraphParserDL parser_;
};

}  // namespace dl_testing
