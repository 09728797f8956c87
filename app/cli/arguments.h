#pragma once

// The shapes of the command line's options: "--name VALUE" and "--name=VALUE".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether `arg` is the option `name`, alone or as "name=VALUE".
bool isOptionNamed(std::string_view arg, std::string_view name);

// The value of the option `name` at args[at]: the part after "=", or the next
// argument, past which `at` then moves. CUsageError "missing WHAT after NAME"
// when there is none.
std::string optionValue(const std::vector<std::string>& args, std::size_t& at, std::string_view name,
                        std::string_view what);

// The limit `--max-input-bytes` gives in `text`: a whole number of bytes, at
// least 1. CUsageError otherwise.
std::uint64_t maxInputBytes(std::string_view text);
