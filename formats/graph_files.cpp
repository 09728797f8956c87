// The graph's single-graph file operations. The formats fill these in; until
// then every one of them refuses.

#include <ostream>

#include "model/graph.h"
#include "model/nsp_exception.h"

template <typename E, typename V>
void CSparseGraphT<E, V>::load(const std::string&, GraphFileType) {
  throw nsp_exception("Invalid file type.");
}

template <typename E, typename V>
void CSparseGraphT<E, V>::save(const std::string&, GraphFileType) const {
  throw nsp_exception("Invalid file type.");
}

template <typename E, typename V>
void CSparseGraphT<E, V>::printRaw(std::ostream&, bool) const {
  throw nsp_exception("Invalid file type.");
}

template <typename E, typename V>
void CSparseGraphT<E, V>::printCsv(std::ostream&, bool) const {
  throw nsp_exception("Invalid file type.");
}

template <typename E, typename V>
void CSparseGraphT<E, V>::writeDL(std::ostream&, bool) const {
  throw nsp_exception("Invalid file type.");
}

template class CSparseGraphT<CAttributeEdge<float>, float>;
