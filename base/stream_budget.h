#pragma once

// An input that is not a regular file (a pipe, a device, standard input) is
// held whole in memory, since the readers look at it more than once. What it
// may take is bounded, so that one that never ends (/dev/zero) fails soon
// with a message rather than filling the machine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The most bytes such an input may hold: the one set, else the larger of
// 1 GiB and half the memory the machine has free.
std::uint64_t streamByteLimit();
// Sets the limit of the command that runs (nullopt: the default again).
void setStreamByteLimit(std::optional<std::uint64_t> bytes);

// Whether `path` reads only once: "-" (standard input), a pipe, a device, a
// socket; not a regular file, a folder or a file that does not exist.
bool readsOnlyOnce(const std::string& path);

// Reads `file` to its end in large blocks, each handed to `take`. False when
// a read fails. Raises nsp_exception "NAME is larger than N bytes; save it to
// a file or raise --max-input-bytes" as soon as more than the limit has come.
bool readStreamWithinLimit(int file, std::string_view name,
                           const std::function<void(const char* bytes, std::size_t size)>& take);
