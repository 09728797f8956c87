#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A fuzz input read as a few leading option bytes and a body. The options
// pick a reader's settings (delimiters, columns, kinds); taking them from the
// front keeps the body a plain file the seed corpus can hold as it stands, led
// by one byte per option.
class CFuzzInput {
public:
  CFuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next option byte, or 0 when the input has run out.
  std::uint8_t takeByte() noexcept {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // What is left after the option bytes taken so far.
  std::string_view body() const noexcept { return rest_; }

private:
  std::string_view rest_;
};
