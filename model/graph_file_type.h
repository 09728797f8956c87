#pragma once

#include <cstdint>

// Selects a single-graph file format. Callers may pass any number; it is
// compared as unsigned, and only these codes are valid.
enum GraphFileType : std::int32_t {
  GRAPH_FILE_RAW = 0,
  GRAPH_FILE_CSV = 1,
  GRAPH_FILE_DL = 2,
  GRAPH_FILE_UCINET = 5,
};
