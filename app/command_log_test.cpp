#include "app/command_log.h"

#include "base/test_support.h"

using namespace tabulink_testing;

// Lines of any length reach the file whole and in order, whether they fit
// in the log's block, fill several of them, or are longer than one.
TEST(CommandLog, EveryLineReachesTheFileInOrder) {
  TempDir dir;
  const std::string path = dir.file("log.txt");
  std::string expected;
  {
    CCommandLog log(path);
    ASSERT_TRUE(log.isOpen());
    // About 14 MB: several blocks, handed to the log's writer thread one
    // after another, with lines longer than a block between them.
    for (int i = 0; i < 500000; ++i) {
      const std::string n = std::to_string(i);
      log.line("created edge (", n, " , ", n, ")");
      expected += "created edge (" + n + " , " + n + ")\r\n";
      if (i == 7000 || i == 300000) {
        const std::string huge(i == 7000 ? 200000 : 5000000, 'x');
        log.line("long: ", huge);
        expected += "long: " + huge + "\r\n";
      }
    }
    // Pieces of every short length, each copied whole.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    for (std::size_t n = 0; n <= 20; ++n) {
      log.line(alphabet.substr(0, n), "|", alphabet.substr(n, 20 - n));
      expected += alphabet.substr(0, n) + "|" + alphabet.substr(n, 20 - n) + "\r\n";
    }
    log.tableHeading("t.csv");
    expected += "------------------------------------t.csv-----------------------------------\r\n";
  }
  EXPECT_EQ(readFile(path), expected);
}

// Flushed line by line or in blocks, the log that replaces the file is the same.
TEST(CommandLog, EveryLineAndBlocksWriteTheSameLog) {
  TempDir dir;
  for (const LogFlush flush : {LogFlush::EveryLine, LogFlush::Blocks}) {
    const std::string path = dir.file(flush == LogFlush::EveryLine ? "lines.txt" : "blocks.txt");
    writeFile(path, "the earlier log");
    {
      CCommandLog log(path, flush);
      log.line("a", "b");
      log.line("c");
      log.flush();
    }
    EXPECT_EQ(readFile(path), "ab\r\nc\r\n");
  }
}

// Lines joined beforehand, more than a block of them, give the bytes of the
// same lines added one by one, in blocks or flushed per line.
TEST(CommandLog, JoinedLinesWriteWhatSingleLinesWrite) {
  TempDir dir;
  std::string joined;
  for (int i = 0; joined.size() < (std::size_t{3} << 19); ++i)
    joined += "created edge (n" + std::to_string(i) + " , m)\r\n";
  for (const LogFlush flush : {LogFlush::EveryLine, LogFlush::Blocks}) {
    SCOPED_TRACE(flush == LogFlush::EveryLine ? "every line" : "blocks");
    const std::string path = dir.file("joined.txt");
    {
      CCommandLog log(path, flush);
      log.line("first");
      log.lines(joined);
      log.line("last");
      log.close();
    }
    EXPECT_TRUE(readFile(path) == "first\r\n" + joined + "last\r\n");
  }
}
