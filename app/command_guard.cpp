/*
 * Runs a command's work and returns what it throws as an nsp_exception; a type related to neither
 * nsp_exception nor std::exception passes through.
 */
#include "app/command_guard.h"

#include <new>
#include <string>

std::optional<nsp_exception> runGuarded(const std::function<void()>& work) {
  try {
    work();
    return std::nullopt;
  } catch (const nsp_exception& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it.
    return nsp_exception("There is not enough memory to finish the command.");
  } catch (const std::exception& failure) {
    return nsp_exception(std::string("The command failed: ") + failure.what());
  }
}
