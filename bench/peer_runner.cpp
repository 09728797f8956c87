/*
 * Runs other programs through the shell and turns the words they print into named numbers. A
 * peer's command line goes from runPythonPeer to runPeer, which has outputOf run it and then
 * parses the text. A pipe that cannot be opened, a non-zero exit or a missing `seconds` field
 * comes back as an empty optional.
 */
#include "bench/peer_runner.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tabulink_bench {
namespace {

// A variable set to the empty string counts as unset and gives the fallback.
std::string environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The Python that Debian's peer packages install into, not whichever one
// comes first on the PATH.
std::string python() { return environment("TABULINK_PYTHON", "/usr/bin/python3"); }

// Inside single quotes the shell expands nothing. A quote in the argument closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& argument) {
  std::string text = "'";
  for (const char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::optional<std::string> outputOf(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& argument : command) line += quoted(argument) + " ";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, n);
  if (pclose(pipe) != 0) {
    std::fprintf(stderr, "failed: %s\n", line.c_str());
    return std::nullopt;
  }
  return output;
}

}  // namespace

bool peersRequested() {
  const std::string value = environment("TABULINK_BENCH_PEERS", "");
  return !value.empty() && value != "0";
}

bool pythonPeersAvailable() {
  const auto versions = outputOf({python(), TABULINK_PEERS_SCRIPT, "check"});
  if (versions) {
    std::printf("peers: %s", versions->c_str());
  } else {
    std::fprintf(stderr, "the Python peers are missing: make bench-peers installs them\n");
  }
  return versions.has_value();
}

std::string startTagCounter() { return TABULINK_START_TAG_COUNTER; }

std::optional<std::map<std::string, double>> runPeer(const std::vector<std::string>& command) {
  const auto output = outputOf(command);
  if (!output) return std::nullopt;
  std::map<std::string, double> fields;
  std::istringstream words(*output);
  for (std::string word; words >> word;) {
    // `seconds=1.5 tags=20` fills two fields. A word without `=` is skipped, a repeated key keeps
    // its last value, and a value that does not start with a number reads as 0.
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) fields[word.substr(0, equals)] = std::strtod(word.c_str() + equals + 1, nullptr);
  }
  if (fields.count("seconds") == 0) return std::nullopt;
  return fields;
}

std::optional<std::map<std::string, double>> runPythonPeer(const std::string& work,
                                                           const std::vector<std::string>& arguments) {
  std::vector<std::string> command{python(), TABULINK_PEERS_SCRIPT, work};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runPeer(command);
}

}  // namespace tabulink_bench
