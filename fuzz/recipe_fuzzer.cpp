// A build's command line and up to three recipes of any bytes, read into
// steps without running them. The reading ends, in steps or in a usage error
// with a message, never in another exception; and each step's value comes
// from where its option stands: the command line's from the command line, a
// recipe line's from that line (a file name there led by the recipe's
// folder), never from the next word of the command line.
//
// Input: the command line, one argument a line, then for each recipe a NUL
// and its text; the recipes are the files r1.txt, r2.txt and r3.txt of the
// scratch folder, and an argument @rN.txt names one. An input that names a
// recipe outside that folder is passed over, so that no run reads the
// machine's files.

#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/usage_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"

namespace {

constexpr std::size_t kRecipes = 3;

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// Whether `text` may name a recipe beyond the scratch folder.
bool namesOutside(std::string_view text) {
  return text.find("@/") != std::string_view::npos || text.find("@.") != std::string_view::npos ||
         text.find("@~") != std::string_view::npos || text.find("/..") != std::string_view::npos;
}

// The lines of the recipe file of `origin` ("PATH line N"), its line N.
std::string originLine(const std::string& origin, const CScratchFolder& scratch) {
  const std::size_t at = origin.rfind(" line ");
  FUZZ_CHECK_MSG(at != std::string::npos, "a step's origin names no line: " + origin);
  const std::string path = origin.substr(0, at);
  const std::string folder = scratch.path("");
  FUZZ_CHECK_MSG(path.starts_with(folder), "a step comes from a file that is no recipe given: " + path);
  const std::vector<std::string> lines = split(scratch.read(path.substr(folder.size())), '\n');
  const std::size_t number = std::stoul(origin.substr(at + 6));
  FUZZ_CHECK_MSG(number >= 1 && number <= lines.size(), "a step's origin is past its recipe's end: " + origin);
  return lines[number - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CFuzzInput input(data, size);
  const std::vector<std::string> parts = split(input.body(), '\0');
  if (parts.size() > kRecipes + 1) return 0;
  for (const std::string& part : parts) {
    if (namesOutside(part)) return 0;
  }
  const CScratchFolder& scratch = CScratchFolder::instance();
  for (std::size_t k = 1; k <= kRecipes; ++k) {
    scratch.write("r" + std::to_string(k) + ".txt", k < parts.size() ? std::string_view(parts[k]) : "");
  }
  std::vector<std::string> args = split(parts[0], '\n');
  for (std::string& arg : args) {
    if (arg.starts_with('@') && arg.find('/') == std::string::npos) arg = "@" + scratch.path(arg.substr(1));
  }

  std::vector<CBuildStepText> steps;
  try {
    steps = readBuildSteps(args);
  } catch (const CUsageError& usage) {
    FUZZ_CHECK_MSG(*usage.what() != '\0', "a usage error without a message");
    return 0;
  } catch (const std::exception& e) {
    fuzzFailure("only a usage error ends the reading of a build", __FILE__, __LINE__, e.what());
  }
  FUZZ_CHECK(!steps.empty());
  for (const CBuildStepText& step : steps) {
    if (step.value.empty()) continue;
    if (step.origin.empty()) {
      bool given = false;
      for (const std::string& arg : args) given = given || arg == step.value || arg.ends_with("=" + step.value);
      FUZZ_CHECK_MSG(given, "a step's value is no argument of the command line: " + step.option);
      continue;
    }
    const std::string line = originLine(step.origin, scratch);
    const std::string folder = scratch.path("");
    const std::string_view value = step.value.starts_with(folder) && line.find(step.value) == std::string::npos
                                       ? std::string_view(step.value).substr(folder.size())
                                       : std::string_view(step.value);
    FUZZ_CHECK_MSG(line.find(value) != std::string::npos,
                   "a step's value is not on its recipe line: " + step.option + " from " + step.origin);
  }
  return 0;
}
