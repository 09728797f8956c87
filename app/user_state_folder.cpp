/*
 * Builds the path from the environment on each call, without caching it or touching the disk.
 */
#include "app/user_state_folder.h"

#include <cstdlib>

namespace {

// An environment variable's value when it names an absolute folder.
std::filesystem::path absoluteFolderIn(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path folder(value);
  // A relative value counts as unset, since it would depend on the current directory: with
  // XDG_STATE_HOME=state, HOME is tried next.
  return folder.is_absolute() ? folder : std::filesystem::path();
}

}  // namespace

std::filesystem::path userStateFolder() {
#ifdef _WIN32
  return std::filesystem::path("c:/");
#else
  if (std::filesystem::path state = absoluteFolderIn("XDG_STATE_HOME"); !state.empty()) return state / "tabulink";
  if (std::filesystem::path home = absoluteFolderIn("HOME"); !home.empty()) {
    return home / ".local" / "state" / "tabulink";
  }
  return {};
#endif
}
