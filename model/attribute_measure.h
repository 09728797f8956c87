#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/data.h"
#include "model/graph_descriptor.h"

using CDescriptorSet = std::set<CGraphDescriptor, CDescriptorLess>;

// A measure: a named value computed from the graphs named as its inputs.
class CAttributeMeasure {
public:
  CAttributeMeasure(std::string named, CDescriptorSet from, CData computed)
      : name(std::move(named)), inputs(std::move(from)), value(std::move(computed)) {}
  virtual ~CAttributeMeasure() = default;
  CAttributeMeasure(const CAttributeMeasure&) = default;
  CAttributeMeasure(CAttributeMeasure&&) noexcept = default;
  CAttributeMeasure& operator=(const CAttributeMeasure&) = default;
  CAttributeMeasure& operator=(CAttributeMeasure&&) noexcept = default;

  std::string name;
  CDescriptorSet inputs;
  CData value;
};

using CMeasureList = std::vector<CAttributeMeasure>;

// Whether a comes before b: by name as properties are ordered, then by the
// input sets element by element (descriptorLess), a prefix first.
bool measureLess(const CAttributeMeasure& a, const CAttributeMeasure& b) noexcept;

// As addProperty, over names and inputs. The order holds when a measure is
// inserted; inputs added to it afterwards do not re-sort the list.
std::size_t addMeasure(CMeasureList& list, CAttributeMeasure measure);

// For a reader that takes many measures at once: it appends them as they
// come (inputs included), then puts the list in order once, as addMeasure
// would keep it had each been added complete, dropping a measure equal in
// name, inputs and value to one before it. Linear in the list, where adding
// each in its place moved all after it.
void orderMeasures(CMeasureList& list);
