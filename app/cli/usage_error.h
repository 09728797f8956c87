#pragma once

// A command line that cannot be run as given: an unknown option, column or
// node-set type, a missing file name. The command line answers exit status 2
// with the reason on one line. It never leaves the command-line front end.

#include <stdexcept>
#include <string>

class CUsageError : public std::runtime_error {
public:
  explicit CUsageError(const std::string& reason) : std::runtime_error(reason) {}
};
