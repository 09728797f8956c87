/*
 * Checks message replacement, the report it leads to, and the message of a thrown failure.
 */
#include "base/nsp_exception.h"

#include <sstream>

#include "base/test_support.h"

TEST(NspException, ReplacedMessagesBecomeAnIndentedReport) {
  nsp_exception failure("A");
  EXPECT_TRUE(failure.context().empty());
  failure.replaceMessage("B");
  failure.replaceMessage("C");
  EXPECT_STREQ(failure.what(), "C");

  // Reporting from a copy shows that the context is copied too; B, replaced last, precedes A.
  const nsp_exception copy = failure;
  std::ostringstream report;
  copy.writeReport(report);
  EXPECT_EQ(report.str(), "C\n  B\n    A\n");
}

TEST(NspException, CheckedByItsExactMessage) {
  EXPECT_NSP(throw nsp_exception("Could not open the file"), "Could not open the file");
}
