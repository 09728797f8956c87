/*
 * Closes the main dialog in two ways and checks that start-up ends alike: false returned, one
 * dialog run, the pointer cleared.
 */
#include "app/tabulink_app.h"

#include "app/dialog_test_support.h"

using namespace tabulink_testing;

TEST(TabulinkApp, StartUpRunsTheMainDialogUntilItEndsAndAnswersFalse) {
  struct Case {
    const char* how;
    std::function<void(CHeadlessToolkit&, CHeadlessDialog&)> close;
  };
  const Case cases[] = {
      {"escape", [](CHeadlessToolkit&, CHeadlessDialog& window) { window.pressEscape(); }},
      {"ok, yes",
       [](CHeadlessToolkit& toolkit, CHeadlessDialog& window) {
         // The click shows the question at once, so the answer has to be queued before it.
         toolkit.queueAnswer(MessageAnswer::Yes);
         window.click(kIdOk);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CHeadlessToolkit toolkit;
    CTabulinkApp app;
    CTabulinkDlg* seen = nullptr;
    toolkit.queueScript([&](CHeadlessDialog& window) {
      // Assigned nowhere but in this script, so a non-null value afterwards shows that the script
      // ran while the pointer was set.
      seen = app.mainWindow();
      EXPECT_EQ(window.dialogTemplate().id, kTemplateMain);
      EXPECT_EQ(window.windowIcon(), kIconApplication);
      c.close(toolkit, window);
      EXPECT_TRUE(window.ended());
    });
    EXPECT_FALSE(app.initInstance(toolkit));
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(toolkit.dialogsRun(), std::vector<int>{kTemplateMain});
  }
}
