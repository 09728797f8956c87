#pragma once

// A program run as a new process and timed from its spawn to its exit, as a
// user meets it on the command line: its start, its memory cold and its
// exit included.

#include <optional>
#include <string>
#include <vector>

namespace tabulink_bench {

// Runs `command` (the program's path first; no shell between) with its
// standard input empty and its standard output and error written to
// `outputStem` + ".out" and ".err"; answers the seconds from the spawn to the
// exit, or nothing when it could not be started or did not exit with 0 (its
// standard error is then passed on).
std::optional<double> timedProcessSeconds(const std::vector<std::string>& command, const std::string& outputStem);

}  // namespace tabulink_bench
