#pragma once

// Runs the command line in process for tests, with its standard output and
// standard error captured.

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"

namespace tabulink_testing {

struct CCommandLineRun {
  int status;
  std::string out;
  std::string err;
};

inline CCommandLineRun runCaptured(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = runCommandLine(args, CConsole{out, err, false});
  return {status, out.str(), err.str()};
}

}  // namespace tabulink_testing
