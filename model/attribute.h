#pragma once

#include <string>
#include <vector>

#include "model/data.h"

// A property: a named, optionally categorised value.
class CAttribute {
public:
  explicit CAttribute(std::string name) : name(std::move(name)) {}
  CAttribute(std::string name, CData data) : name(std::move(name)), data(std::move(data)) {}
  virtual ~CAttribute() = default;
  CAttribute(const CAttribute&) = default;
  CAttribute(CAttribute&&) noexcept = default;
  CAttribute& operator=(const CAttribute&) = default;
  CAttribute& operator=(CAttribute&&) noexcept = default;

  std::string name;
  std::string category;
  CData data;
};

using CAttributeList = std::vector<CAttribute>;

// Keeps `list` sorted by name (bytes, unsigned; the category takes no part)
// and free of exact repetitions: a property whose name and value equal one
// already there is not added, and that one's position is returned; otherwise
// it goes after every property of the same name.
std::size_t addProperty(CAttributeList& list, CAttribute property);
std::size_t addProperty(CAttributeList& list, std::string name, CData data);
