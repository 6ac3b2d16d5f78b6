// MainWindow's description: every control of the form once, the timer aside, and lookups by role.
#include "app/main_form.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvel {
namespace {

TEST(MainForm, DescribesEveryControlOnceAndTheTimerNot) {
  std::map<MainCtl, int> seen;
  for (const ControlDescription& c : MainFormControls()) ++seen[c.role];
  for (int i = 0; i < static_cast<int>(MainCtl::StatusTimer); ++i) {
    EXPECT_EQ(seen[static_cast<MainCtl>(i)], 1) << FormName(static_cast<MainCtl>(i));
  }
  EXPECT_EQ(seen.count(MainCtl::StatusTimer), 0u);
  EXPECT_EQ(MainFormControl(MainCtl::SubmitButton).caption, "提 交");
  EXPECT_EQ(MainFormControl(MainCtl::PublisherSite).color, kRed);
  EXPECT_THROW((void)MainFormControl(MainCtl::StatusTimer), std::out_of_range);
  ASSERT_EQ(LinkListColumns().size(), 3u);
  EXPECT_EQ(LinkListColumns()[kResultColumn].title, "是否成功");
}

}  // namespace
}  // namespace quorvel
