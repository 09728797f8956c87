#pragma once

#include <sstream>
#include <string>

#include "model/network.h"
#include "xml/dynetml_writer.h"

namespace tabulink_testing {

// The network as a DyNetML document written to a stream (line feeds): what
// two networks must share to be the same.
inline std::string dynetmlOf(const CNetwork& network) {
  std::ostringstream out;
  CDynetmlWriter writer;
  writer.open(out);
  writer.write(network);
  writer.close();
  return out.str();
}

}  // namespace tabulink_testing
