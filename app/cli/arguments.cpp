#include "app/cli/arguments.h"

#include "app/cli/usage_error.h"

bool isOptionNamed(std::string_view arg, std::string_view name) {
  return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

std::string optionValue(const std::vector<std::string>& args, std::size_t& at, std::string_view name,
                        std::string_view what) {
  const std::string& arg = args[at];
  if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
  if (at + 1 >= args.size() || args[at + 1].empty()) {
    throw CUsageError("missing " + std::string(what) + " after " + std::string(name));
  }
  return args[++at];
}
