#pragma once

// The guard each command runs its work in: a failure comes back as the one
// failure type, whatever raised it, so that the command can show it in its
// message box and the dialog stays open.

#include <functional>
#include <optional>

#include "base/nsp_exception.h"

// Runs `work`; nothing when it succeeds, else its failure. A standard-library
// exception becomes an nsp_exception with a clear message.
std::optional<nsp_exception> runGuarded(const std::function<void()>& work);
