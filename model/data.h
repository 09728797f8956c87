#pragma once

#include <cstdint>
#include <string>

// A small typed value: none, one real, or one text. Values of properties,
// measures and edges in files are written from valueText().
class CData {
public:
  static constexpr std::int32_t kTypeNone = -1;
  static constexpr std::int32_t kTypeReal = 3;
  static constexpr std::int32_t kTypeText = 4;

  CData() = default;
  explicit CData(double real) : type_(kTypeReal), real_(real) {}
  explicit CData(std::string text) : type_(kTypeText), text_(std::move(text)) {}
  explicit CData(const char* text) : CData(std::string(text)) {}
  virtual ~CData() = default;
  CData(const CData&) = default;
  CData(CData&&) noexcept = default;
  CData& operator=(const CData&) = default;
  CData& operator=(CData&&) noexcept = default;

  std::int32_t type() const noexcept { return type_; }
  int valueCount() const noexcept { return type_ == kTypeNone ? 0 : 1; }

  // The real as six significant digits, the text as it is; empty for none or
  // an index outside the values.
  std::string valueText(int index) const;

  // Found only for an index within the values of the asked-for kind.
  bool getReal(int index, double& value) const noexcept;
  bool getText(int index, std::string& value) const;

  // Same type, same count, and the same value texts: so reals are equal when
  // their six-digit texts are, and a real never equals a text.
  friend bool operator==(const CData& a, const CData& b);

private:
  std::int32_t type_ = kTypeNone;
  double real_ = 0.0;
  std::string text_;
};
