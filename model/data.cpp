/*
 * Reads values by type and index, and compares them by their written text.
 */
#include "model/data.h"

#include "base/text.h"

std::string CData::valueText(int index) const {
  if (index < 0 || index >= valueCount()) return {};
  return type_ == kTypeReal ? realToText(real_) : text_;
}

bool CData::getReal(int index, double& value) const noexcept {
  if (type_ != kTypeReal || index != 0) return false;
  value = real_;
  return true;
}

bool CData::getText(int index, std::string& value) const {
  if (type_ != kTypeText || index != 0) return false;
  value = text_;
  return true;
}

bool operator==(const CData& a, const CData& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case CData::kTypeText: return a.text_ == b.text_;
    // 0.1234561 and 0.1234564 both read 0.123456, so they are equal. The attribute index hashes
    // this same text; equality and hash must change together.
    case CData::kTypeReal: return a.valueText(0) == b.valueText(0);
    default: return true;
  }
}
