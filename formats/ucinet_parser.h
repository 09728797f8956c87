#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "formats/ucinet_format.h"
#include "model/graph.h"
#include "model/graph_descriptor.h"

// Reads a UCINET pair into one graph per level, and writes one graph as a
// pair (layout in ucinet_format.h). The caller may name the header file, the
// data file or the bare base name (stripUcinetExtension). A parser holds no
// state between calls and shares nothing with other parsers, so reads may run
// side by side.
template <typename G>
class CGraphParserUcinet {
public:
  CGraphParserUcinet() = default;
  virtual ~CGraphParserUcinet() = default;

  // Reads base.##h and base.##d (base.##H and base.##D when those are
  // missing). Afterwards `header` holds the header and `graphs` one graph per
  // level: a copy of `defaultDescriptor`, with the level's label as id when
  // there is one. On failure `graphs` is empty. Raises "Could not open the
  // file" for a file that is missing (the header is tried first), and a
  // message naming the file for a header that is malformed or truncated or
  // whose dimensions cannot be held, and for a data file shorter than its
  // header declares. Nothing is sized before both are known to be sound: the
  // cells must be in the data file, and the empty rows a header may declare
  // are bounded (at most 32767 levels and 4,194,304 rows over all levels,
  // some 128 MiB), so that a header of a few bytes cannot claim gigabytes.
  void parseFile(const std::string& fileName, const CGraphDescriptor& defaultDescriptor);

  // Reads a header from `in` into `header`; `fileName` names it in messages.
  void readHeader(std::istream& in, const std::string& fileName);

  // Writes `graph` as base.##h and base.##d. Neither target is replaced until
  // both files are complete; on failure both earlier files stay as they were.
  // Refuses a graph of more than 32767 rows or columns, and one holding a
  // value above 1e37 (read as missing), before writing anything.
  void writeFiles(const std::string& fileName, const G& graph);
  // The same for several graphs of one size, one level each, with labels
  // for the rows, columns and levels where the lists are not empty (one per
  // row, column or level). A header of several levels or level labels has
  // three dimensions; labels beyond ASCII make it label type 3 (UTF-16LE).
  // Refuses a label of more than 1023 bytes so written.
  void writeFiles(const std::string& fileName, const std::vector<const G*>& levels,
                  const std::vector<std::string>& rowLabels, const std::vector<std::string>& columnLabels,
                  const std::vector<std::string>& levelLabels);

  UcinetHeader header;
  std::vector<G> graphs;
  CGraphDescriptor defaultDescriptor;

private:
  void readGraphs(std::istream& data, const std::string& dataName, std::vector<G>& into) const;
};

extern template class CGraphParserUcinet<CGraph>;
