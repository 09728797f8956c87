/*
 * Takes an option's value from its own argument or the next one and reads a byte limit, throwing
 * CUsageError for what does not fit.
 */
#include "app/cli/arguments.h"

#include <charconv>

#include "app/cli/usage_error.h"

bool isOptionNamed(std::string_view arg, std::string_view name) {
  // The character after the name must be "=", or --graphs would pass for --graph.
  return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

std::string optionValue(const std::vector<std::string>& args, std::size_t& at, std::string_view name,
                        std::string_view what) {
  const std::string& arg = args[at];
  const auto missing = [&] { return CUsageError("missing " + std::string(what) + " after " + std::string(name)); };
  // --save= gives nothing, as -o "" does.
  if (arg.size() > name.size() && arg[name.size()] == '=') {
    if (arg.size() == name.size() + 1) throw missing();
    return arg.substr(name.size() + 1);
  }
  if (at + 1 >= args.size() || args[at + 1].empty()) throw missing();
  // Moves the caller's index onto the value, so that its own step then passes it.
  return args[++at];
}

std::uint64_t maxInputBytes(std::string_view text) {
  std::uint64_t bytes = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  // For "10k" the reading stops at the k, short of the end; a number beyond 64 bits sets failure.
  if (failure != std::errc() || end != text.data() + text.size() || bytes == 0) {
    throw CUsageError("--max-input-bytes takes a whole number of bytes, not " + std::string(text));
  }
  return bytes;
}
