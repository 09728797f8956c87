/*
 * Runs the Add Attribute command through a test dialog on small CSV tables and checks what the
 * user would see: message boxes, node properties, list entries, log text and row counts. Each test
 * loads a table, sets the options, runs the command and then reads the state back. The network
 * outlives a single run, so later steps in a test build on nodes left by earlier ones.
 */
#include "app/dialog_test_support.h"

using namespace tabulink_testing;

namespace {

class AddAttributeTest : public DialogTest {
protected:
  // "id{name=value,...} " for each node of the set.
  std::string propertiesOf(const char* type) const {
    const CNodeSet* set = dialog_.network().findNodeSet(CNodeSetKey(type));
    // Keeps an absent set apart from a set without nodes, which gives an empty string.
    if (set == nullptr) return "no set";
    std::string out;
    for (const CNode& node : set->nodes()) {
      (out += node.id()) += "{";
      for (const CAttribute& property : node.properties()) {
        // A value not stored as text gets a trailing "?", so a change of type fails the comparison
        // even when the text matches.
        out += property.name + "=" + property.data.valueText(0) +
               (property.data.type() == CData::kTypeText ? "" : "?") + ",";
      }
      out += "} ";
    }
    return out;
  }
};

}  // namespace

TEST_F(AddAttributeTest, AMissingNodeSetNeedsCreateNodes) {
  loadTable("person,colour\r\nalice,Red\r\n");
  setCreateNodes(false);
  addAttribute(0, 1, "colour", "resource");
  EXPECT_EQ(boxes(), Texts{"Cannot add attributes because the nodeset does not exist, and the Create Nodes is not "
                           "checked.|Tabulink"});
  EXPECT_TRUE(dialog_.network().nodeSets.empty());
  // The command returns before any row pass starts, so the log is not even created.
  EXPECT_FALSE(std::filesystem::exists(logPath("add_attributes_logfile.txt")));

  toolkit_.clearBoxes();
  setCreateNodes(true);
  addAttribute(0, 1, "colour", "resource");
  EXPECT_TRUE(toolkit_.boxes().empty());
  EXPECT_EQ(propertiesOf("resource"), "alice{colour=red,} ");
  EXPECT_EQ(entries(kIdNodes), Texts{"resource:alice[colour]"});
}

TEST_F(AddAttributeTest, RowsGiveTextPropertiesAndTheLogSaysSo) {
  const std::string path =
      loadTable("person,colour\r\nalice,Red\r\nalice,red\r\nalice,blue\r\nbob,\r\n,green\r\ncarol,red\r\n");
  addAttribute(0, 1, "colour");
  // Alice's second red row adds no second property, though the log and rowsUsed still count it.
  EXPECT_EQ(propertiesOf("agent"), "alice{colour=red,colour=blue,} bob{} carol{colour=red,} ");
  EXPECT_EQ(attributeLog(), "------------------------------------" + path +
                                "-----------------------------------\r\n"
                                "nodeset id: agent\r\n"
                                "Created a new agent node with id = alice\r\n"
                                "for node id = alice, added attribute: name = colour, value =  red\r\n"
                                "for node id = alice, added attribute: name = colour, value =  red\r\n"
                                "for node id = alice, added attribute: name = colour, value =  blue\r\n"
                                "Created a new agent node with id = bob\r\n"
                                "Created a new agent node with id = carol\r\n"
                                "for node id = carol, added attribute: name = colour, value =  red\r\n");
  const CRowPassCounts& counts = dialog_.lastRowPass();
  EXPECT_EQ(counts.rowsRead, 6);
  EXPECT_EQ(counts.rowsUsed, 4);
  // One for bob's empty value, whose node is still created, and one for the row without a node.
  EXPECT_EQ(counts.rowsWithEmptyCell, 2);
  EXPECT_EQ(counts.nodesCreated, 3);
}

TEST_F(AddAttributeTest, CreateNodesOffPassesOverMissingNodesAndOneColumnGivesTheIdItself) {
  loadTable("person\r\nalice\r\n");
  addAttribute(0, 0, "");
  EXPECT_EQ(propertiesOf("agent"), "alice{=alice,} ");
  setCreateNodes(false);
  loadTable("person\r\nbob\r\nalice\r\n", "second.csv");
  addAttribute(0, 0, "self");
  EXPECT_EQ(propertiesOf("agent"), "alice{=alice,self=alice,} ");
  // Only bob counts here, since each run starts its counts afresh.
  EXPECT_EQ(dialog_.lastRowPass().rowsWithMissingNode, 1);
}

// The unclosed quote stops the pass at bob's row, so carol is never reached, while alice's
// property stays and the lists are still refreshed.
TEST_F(AddAttributeTest, AFailureKeepsTheRowsBeforeIt) {
  loadTable("person,colour\r\nalice,red\r\nbob,\"blue\r\ncarol,green\r\n");
  addAttribute(0, 1, "colour");
  EXPECT_EQ(boxes(), Texts{"No closing quotation mark in the line: bob,\"blue|Tabulink"});
  EXPECT_EQ(propertiesOf("agent"), "alice{colour=red,} ");
  EXPECT_EQ(entries(kIdNodes), Texts{"agent:alice[colour]"});

  toolkit_.clearBoxes();
  // The table is opened again for each run, so removing the loaded file makes the next one fail.
  std::filesystem::remove(file("table.csv"));
  addAttribute(0, 1, "colour");
  EXPECT_EQ(boxes(), Texts{"Could not open the file|Tabulink"});
}
