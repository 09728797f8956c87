#include "model/attribute.h"
#include "model/attribute_measure.h"
#include "model/data.h"
#include "base/test_support.h"

namespace {

std::string names(const CAttributeList& list) {
  std::string out;
  for (const CAttribute& property : list) out += property.name + "=" + property.data.valueText(0) + ";";
  return out;
}

CAttributeMeasure measure(const char* name, const char* targetType, double value = 1.0) {
  return CAttributeMeasure(name, CDescriptorSet{CGraphDescriptor("agent", targetType, "")}, CData(value));
}

}  // namespace

TEST(Data, KindsAndTexts) {
  const CData none;
  EXPECT_EQ(none.type(), CData::kTypeNone);
  EXPECT_EQ(none.valueCount(), 0);
  EXPECT_EQ(none.valueText(0), "");

  const CData real(2.5);
  EXPECT_EQ(real.valueText(0), "2.5");
  EXPECT_EQ(real.valueText(1), "");
  EXPECT_EQ(real.valueText(-1), "");
  std::string text;
  double value = 0;
  EXPECT_FALSE(real.getText(0, text));
  EXPECT_TRUE(real.getReal(0, value));
  EXPECT_EQ(value, 2.5);
  EXPECT_FALSE(real.getReal(1, value));
  EXPECT_TRUE(CData("x").getText(0, text));
  EXPECT_EQ(text, "x");
}

TEST(Data, EqualityGoesByTypeAndSixDigitText) {
  EXPECT_EQ(CData(1.0000001), CData(1.0));
  EXPECT_FALSE(CData(1.0) == CData("1"));
  EXPECT_FALSE(CData(0.0) == CData(-0.0));
  EXPECT_EQ(CData(), CData());
  EXPECT_FALSE(CData("a") == CData("A"));
}

TEST(Properties, SortedByNameBytesWithoutRepetition) {
  CAttributeList list;
  EXPECT_EQ(addProperty(list, "size", CData("3")), 0u);
  EXPECT_EQ(addProperty(list, "size", CData("3")), 0u);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(addProperty(list, "size", CData("4")), 1u);
  EXPECT_EQ(addProperty(list, "size", CData(3.0)), 2u);  // a real never equals a text
  EXPECT_EQ(addProperty(list, "b", CData("1")), 0u);
  EXPECT_EQ(addProperty(list, "a", CData("1")), 0u);
  EXPECT_EQ(addProperty(list, "B", CData("1")), 0u);
  EXPECT_EQ(names(list), "B=1;a=1;b=1;size=3;size=4;size=3;");

  CAttribute categorised("a", CData("1"));
  categorised.category = "other";
  EXPECT_EQ(addProperty(list, categorised), 1u);
  EXPECT_EQ(list[1].category, "");  // the existing one stays as it was
}

// Past a few dozen properties a list finds an equal one through its index:
// the same answers as a look through the name's values, at a size where
// looking through them all took seconds (80,000 values of one name).
TEST(Properties, ManyValuesOfOneNameKeepTheRules) {
  CAttributeList list;
  constexpr std::size_t kValues = 80000;
  addProperty(list, "z", CData("last"));
  for (std::size_t i = 0; i < kValues; ++i) {
    ASSERT_EQ(addProperty(list, "v", CData("v" + std::to_string(i))), i);
  }
  EXPECT_EQ(addProperty(list, "v", CData("v17")), 17u);         // found, not added again
  EXPECT_EQ(addProperty(list, "v", CData(17.0)), kValues);      // a real is not the text
  EXPECT_EQ(addProperty(list, "v", CData(17.0000001)), kValues);  // equal by its six digits
  // Names before and between move the others up; each is still found where it went.
  EXPECT_EQ(addProperty(list, "a", CData("1")), 0u);
  EXPECT_EQ(addProperty(list, "v", CData("v0")), 1u);
  EXPECT_EQ(addProperty(list, "w", CData("1")), kValues + 2);
  EXPECT_EQ(addProperty(list, "z", CData("last")), kValues + 3);
  EXPECT_EQ(list.size(), kValues + 4);
  EXPECT_EQ(list[kValues + 1].data.valueText(0), "17");

  // A copy and a list cleared and filled again answer the same.
  CAttributeList copy = list;
  EXPECT_EQ(addProperty(copy, "v", CData("v79999")), kValues);
  list.clear();
  for (int i = 0; i < 40; ++i) addProperty(list, "n", CData(static_cast<double>(i % 20)));
  EXPECT_EQ(list.size(), 20u);
  EXPECT_EQ(addProperty(list, "n", CData(19.0)), 19u);
}

TEST(Measures, OrderedByNameThenInputs) {
  CMeasureList list;
  EXPECT_EQ(addMeasure(list, measure("m", "task")), 0u);
  EXPECT_EQ(addMeasure(list, measure("m", "agent")), 0u);
  EXPECT_EQ(addMeasure(list, measure("m", "agent")), 0u);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(addMeasure(list, measure("m", "agent", 2.0)), 1u);
  EXPECT_EQ(addMeasure(list, CAttributeMeasure("m", {}, CData(1.0))), 0u);  // a prefix comes first
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].inputs.begin()->target.type, "task");

  // Input sets keep one of descriptors that differ only in letter case or names.
  CDescriptorSet inputs{CGraphDescriptor("agent", "task", "g"),
                        CGraphDescriptor(CNodeSetKey("AGENT", "x"), CNodeSetKey("task"), "g")};
  EXPECT_EQ(inputs.size(), 1u);
}
