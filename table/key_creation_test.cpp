/*
 * Checks key files byte for byte against small tables written to a temporary directory, then the
 * key cleaning alone, then the failures and what they leave on disk.
 */
#include "table/key_creation.h"

#include <filesystem>

#include "base/test_support.h"
#include "base/worker_pool.h"
#include "table/table.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

namespace {

class KeyCreationTest : public ::testing::Test {
protected:
  std::string keysOf(std::string_view table, int columnCount, const std::vector<int>& selection, KeyKind kind) {
    writeFile(table_, table);
    createKeys(output_, CTable(table_), columnCount, selection, kind, CWorkerPool::callerOnly());
    return readFile(output_);
  }

  // Declared first because the two paths below are built from it during initialization.
  TempDir dir_;
  std::string table_ = dir_.file("table.csv");
  std::string output_ = dir_.file("keys.txt");
};

}  // namespace

TEST_F(KeyCreationTest, NumericAndCatenationKeys) {
  // Numbering compares cells exactly, so "Bob" and "bob" get 3 and 4, while catenation lower-cases
  // both to "bob".
  const char* table = "name,n,other\nalice,1,a\nalice,2,b\nalice,1,c\n,,d\nBob,,e\nbob,,f\n";
  EXPECT_EQ(keysOf(table, 3, {0, 1}, KeyKind::Numeric), "Key\r\n1\r\n2\r\n1\r\n\r\n3\r\n4\r\n");
  EXPECT_EQ(keysOf(table, 3, {0, 1}, KeyKind::Catenation),
            "Key\r\nalice_1\r\nalice_2\r\nalice_1\r\n\r\nbob\r\nbob\r\n");
  // With nothing selected every composite is empty, yet each of the six rows keeps its line.
  EXPECT_EQ(keysOf(table, 3, {}, KeyKind::Numeric), "Key\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(KeyCreationTest, CellsAreTakenAsTheyStandByFieldNumber) {
  // The header has an empty field, so it names two columns for three fields.
  EXPECT_EQ(keysOf("a,,c\nx, Y ,z\n", 2, {1}, KeyKind::Numeric), "Key\r\n1\r\n");
  EXPECT_EQ(keysOf("a,,c\nx, Y ,z\n", 2, {1}, KeyKind::Catenation), "Key\r\ny\r\n");
  EXPECT_EQ(keysOf("a,b\n\"6\"\" ruler\",x\n", 2, {0}, KeyKind::Catenation), "Key\r\n6\"_ruler\r\n");
}

TEST(CatenationKey, SeparatorsBecomeOneUnderscore) {
  EXPECT_EQ(catenationKey("John Smith_O'Neil-Ltd"), "john_smith_o_neil_ltd");
  EXPECT_EQ(catenationKey("  --a``b__ "), "a_b");
  // The only underscore is trimmed away, which is how a non-empty cell can yield a blank key.
  EXPECT_EQ(catenationKey("-"), "");
  EXPECT_EQ(catenationKey("Jos\xC3\xA9\nA"), "jos\xC3\xA9_a");  // a cell over two lines
}

TEST_F(KeyCreationTest, FailuresNameTheLineAndKeepTheEarlierFile) {
  writeFile(output_, "earlier");
  writeFile(table_, "a,b\nx,1\n-,\n");
  try {
    createKeys(output_, CTable(table_), 2, {0}, KeyKind::Catenation, CWorkerPool::callerOnly());
    ADD_FAILURE() << "no failure";
  } catch (const nsp_exception& failure) {
    EXPECT_STREQ(failure.what(), "Error in line 2");
    ASSERT_EQ(failure.context().size(), 1u);
    EXPECT_EQ(failure.context().front(), "Created a blank key because there is no column data in the line.");
  }
  EXPECT_EQ(readFile(output_), "earlier");
  // Numbers need no cleaning, so the same "-" is an ordinary value here.
  EXPECT_EQ(keysOf("a,b\nx,1\n-,\n", 2, {0}, KeyKind::Numeric), "Key\r\n1\r\n2\r\n");

  writeFile(table_, "a,b\nx,1\n\"open,1\n");
  EXPECT_NSP(createKeys(output_, CTable(table_), 2, {0}, KeyKind::Numeric, CWorkerPool::callerOnly()),
             "Error in line 2");
  EXPECT_NSP(createKeys(output_, CTable(dir_.file("missing.csv")), 2, {0}, KeyKind::Numeric, CWorkerPool::callerOnly()),
             "Could not open the file");
  EXPECT_NSP(createKeys(table_, CTable(table_), 2, {0}, KeyKind::Numeric, CWorkerPool::callerOnly()),
             "The key file cannot replace the table it is made from.");
  // Only the table and the key file remain: failed runs leave no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}
