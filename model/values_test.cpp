#include "model/attribute.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/test_support.h"
#include "model/attribute_measure.h"
#include "model/data.h"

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
// looking through them all took seconds (80,000 values of one name), and
// names that belong before others take their places when the list is read,
// where moving the rest for each took seconds too.
TEST(Properties, ManyValuesOfOneNameKeepTheRules) {
  CAttributeList list;
  constexpr std::size_t kValues = 80000;
  addProperty(list, "z", CData("last"));
  for (std::size_t i = 0; i < kValues; ++i) addProperty(list, "v", CData("v" + std::to_string(i)));
  ASSERT_EQ(list.size(), kValues + 1);
  addProperty(list, "v", CData("v17"));       // found, not added again
  addProperty(list, "v", CData(17.0));        // a real is not the text
  addProperty(list, "v", CData(17.0000001));  // equal by its six digits
  EXPECT_EQ(list.size(), kValues + 2);
  addProperty(list, "a", CData("1"));
  EXPECT_EQ(list.front().name, "a");  // read: in order from here
  addProperty(list, "v", CData("v0"));
  addProperty(list, "w", CData("1"));
  addProperty(list, "z", CData("last"));
  ASSERT_EQ(list.size(), kValues + 4);
  for (std::size_t i = 0; i < kValues; ++i) ASSERT_EQ(list[i + 1].data.valueText(0), "v" + std::to_string(i));
  EXPECT_EQ(list[kValues + 1].data.valueText(0), "17");
  EXPECT_EQ(list[kValues + 2].name, "w");
  EXPECT_EQ(list[kValues + 3].name, "z");

  // A copy, a moved list and a list cleared and filled again answer the same.
  CAttributeList copy = list;
  addProperty(copy, "v", CData("v79999"));
  EXPECT_EQ(copy.size(), list.size());
  addProperty(copy, "b", CData("1"));
  const CAttributeList moved = std::move(copy);
  EXPECT_EQ(moved[1].name, "b");
  list.clear();
  for (int i = 0; i < 40; ++i) addProperty(list, "n", CData(static_cast<double>(i % 20)));
  EXPECT_EQ(list.size(), 20u);
  addProperty(list, "n", CData(19.0));
  EXPECT_EQ(list.size(), 20u);
}

// Names that come back in many runs out of order read as a stable sort of
// them: each name's values in the order they were given.
TEST(Properties, ManyRunsOutOfOrderReadAsAStableSort) {
  CAttributeList list;
  std::vector<std::pair<std::string, std::string>> given;
  const char* const names[] = {"d", "c", "a", "b", "c"};
  for (int i = 0; i < 301; ++i) {
    const std::string name = names[i % 5];
    addProperty(list, name, CData(std::to_string(i)));
    given.emplace_back(name, std::to_string(i));
  }
  std::stable_sort(given.begin(), given.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ASSERT_EQ(list.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ(list[i].name, given[i].first) << i;
    EXPECT_EQ(list[i].data.valueText(0), given[i].second) << i;
  }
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

// Measures appended as a reader takes them and ordered once read as those
// added one by one: in order, each equal one kept once.
TEST(Measures, OrderedOnceAsAddedOneByOne) {
  const std::vector<CAttributeMeasure> given = {
      measure("m", "task"),      measure("b", "agent"), measure("m", "agent"), measure("m", "task"),
      measure("m", "task", 2.0), measure("a", "agent"), measure("b", "agent"), CAttributeMeasure("m", {}, CData(1.0))};
  CMeasureList added;
  for (const CAttributeMeasure& m : given) addMeasure(added, m);
  CMeasureList ordered(given.begin(), given.end());
  orderMeasures(ordered);
  ASSERT_EQ(ordered.size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ordered[i].name, added[i].name);
    EXPECT_FALSE(measureLess(ordered[i], added[i]) || measureLess(added[i], ordered[i]));
    EXPECT_EQ(ordered[i].value, added[i].value);
  }
  // Many of one name and inputs, all of them different but two.
  CMeasureList many;
  for (int i = 0; i < 5000; ++i) many.emplace_back("m", CDescriptorSet(), CData(static_cast<double>(i)));
  many.emplace_back("m", CDescriptorSet(), CData(17.0));
  orderMeasures(many);
  EXPECT_EQ(many.size(), 5000u);
}
