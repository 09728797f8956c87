/*
 * Drives the console toolkit directly with an ostringstream in place of the error stream and
 * compares the exact text written, control characters included. The first test covers message
 * boxes, the second the progress bar, once as a pipe and once as a terminal.
 */
#include "app/cli/console_toolkit.h"

#include <sstream>

#include "base/test_support.h"

TEST(ConsoleToolkit, BoxesGoToTheErrorStreamWithTheirCaption) {
  std::ostringstream err;
  CConsoleToolkit toolkit(err, false);
  toolkit.showMessageBox("Load Error", "Could not open the file", MessageButtons::Ok);
  toolkit.showMessageBox("Could not create the keys.\nError in line 3\n  Created a blank key.\n", "Error Creating Keys",
                         MessageButtons::Ok);
  // The answer is queued before the question is shown, and the line written then ends with it. A
  // question is kept in boxes() but not counted as a failure: three boxes, two failures.
  toolkit.queueAnswer(MessageAnswer::Yes);
  toolkit.showMessageBox("Are you sure?", "Tabulink", MessageButtons::YesNoCancel);
  EXPECT_EQ(err.str(),
            "[Could not open the file] Load Error\n"
            "[Error Creating Keys] Could not create the keys.\nError in line 3\n  Created a blank key.\n"
            "[Tabulink] Are you sure? (Yes)\n");
  EXPECT_EQ(toolkit.failuresShown(), 2u);
  EXPECT_EQ(toolkit.boxes().size(), 3u);
}

TEST(ConsoleToolkit, ProgressBarOnlyOnATerminalAndErasedAtTheEnd) {
  std::ostringstream quiet;
  CConsoleToolkit pipe(quiet, false, std::chrono::milliseconds(0));
  pipe.beginProgress("Add Graph", 1000);
  pipe.reportProgress(500);
  pipe.endProgress();
  EXPECT_EQ(quiet.str(), "");
  EXPECT_EQ(pipe.progress().at(0).reports, std::vector<std::uint64_t>{500});

  std::ostringstream err;
  CConsoleToolkit terminal(err, true, std::chrono::milliseconds(0));
  terminal.beginProgress("Add Graph", 1000);
  terminal.reportProgress(500);
  EXPECT_EQ(err.str(), "\rAdd Graph [###############               ] 50%");
  terminal.showMessageBox("No closing quotation mark in the line: x", "Tabulink", MessageButtons::Ok);
  terminal.endProgress();
  // 9 is the length of "Add Graph", 30 the bar's cells, and 8 the brackets, spaces and a
  // four-character percentage. The 50% line is 46 characters, so 47 blanks cover it.
  const std::string blank = "\r" + std::string(9 + 30 + 8, ' ') + "\r";
  EXPECT_EQ(err.str(), "\rAdd Graph [###############               ] 50%" + blank +
                           "[Tabulink] No closing quotation mark in the line: x\n");
}
