/*
 * Prints the broken condition with its place, adds the detail only when there is one, then aborts.
 */
#include "fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

void fuzzFailure(const char* what, const char* file, int line, const std::string& detail) {
  std::fprintf(stderr, "\n*** fuzz invariant broken at %s:%d: %s\n", file, line, what);
  if (!detail.empty()) std::fprintf(stderr, "*** %s\n", detail.c_str());
  std::fflush(stderr);
  std::abort();
}
