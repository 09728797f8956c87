#pragma once

#include <cstdint>

// Where a table is cut into pieces for the threads (see table_pieces.h): the
// defaults are the program's; a test gives small ones to cut small tables.
struct CTableCut {
  // Tables of fewer bytes are read by one thread: their pieces would cost
  // more to hand out than they save.
  std::uint64_t minimumBytes = std::uint64_t{4} << 20;
  // About how long a piece is; 0 sizes the pieces to the pool's threads,
  // so that every thread gets several and a piece's setup is nothing to it.
  std::uint64_t pieceBytes = 0;
};
