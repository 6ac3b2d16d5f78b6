// The form descriptions: every control of each form once, the form names unique and found again,
// and lookups by role.
#include "app/main_form.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/update_form.h"

namespace quorvel {
namespace {

// The size is checked with ASSERT so that a list of the wrong length stops before the counting.
// Each role from 0 to ControlCount(Form::Main) - 1 must then be counted exactly once, which
// catches a duplicate and a gap alike, since std::map yields 0 for an unseen role.
TEST(MainForm, DescribesEveryControlOnce) {
  ASSERT_EQ(MainFormControls().size(), static_cast<std::size_t>(ControlCount(Form::Main)));
  std::map<MainCtl, int> seen;
  for (const ControlDescription& c : MainFormControls()) ++seen[c.role];
  for (int i = 0; i < ControlCount(Form::Main); ++i) {
    EXPECT_EQ(seen[static_cast<MainCtl>(i)], 1) << i;
  }
  EXPECT_EQ(MainFormControls().back().kind, ControlKind::Timer);
  EXPECT_EQ(MainFormControl(MainCtl::SubmitButton).caption, "提 交");
  EXPECT_EQ(MainFormControl(MainCtl::PublisherSite).color, kRed);
  // The last description must be the timer. A role past the end, here 200, must throw
  // std::out_of_range rather than hand back some default description.
  EXPECT_THROW((void)MainFormControl(static_cast<MainCtl>(200)), std::out_of_range);
  ASSERT_EQ(LinkListColumns().size(), 3u);
  EXPECT_EQ(LinkListColumns()[kResultColumn].title, "是否成功");
}

// The list is walked in order, so a control with a parent needs that parent already counted once
// when it is reached; that is how every frame is shown to come before what it holds. The final
// loop then proves each role appears exactly once.
TEST(UpdateForm, DescribesEveryControlOnceFramesBeforeWhatTheyHold) {
  ASSERT_EQ(UpdateFormControls().size(), static_cast<std::size_t>(ControlCount(Form::Update)));
  std::map<UpdateCtl, int> seen;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.parent) {
      EXPECT_EQ(seen[*c.parent], 1) << FormName(c.role);
    }
    ++seen[c.role];
  }
  for (int i = 0; i < ControlCount(Form::Update); ++i) {
    EXPECT_EQ(seen[static_cast<UpdateCtl>(i)], 1) << i;
  }
  EXPECT_EQ(UpdateFormControl(UpdateCtl::SpeedCaption).caption, "当前速度");
  EXPECT_THROW((void)UpdateFormControl(static_cast<UpdateCtl>(200)), std::out_of_range);
}

// The expected places are sums of offsets along the frame chain. Speed's x is 8 + 8 + 303 = 319
// and its y is 33 + 39 + 7 = 79, while its width of 56 passes through unchanged.
TEST(UpdateForm, PlacesInTheWindowAddTheFramesPlaces) {
  const ControlPlace speed = PlaceInWindow(UpdateFormControl(UpdateCtl::Speed));
  EXPECT_EQ(speed.x, 8 + 8 + 303);
  EXPECT_EQ(speed.y, 33 + 39 + 7);
  EXPECT_EQ(speed.width, 56);
  const ControlPlace bar = PlaceInWindow(UpdateFormControl(UpdateCtl::ProgressBar));
  EXPECT_EQ(bar.x, 16);
  EXPECT_EQ(bar.y, 48);
  const ControlPlace caption = PlaceInWindow(UpdateFormControl(UpdateCtl::FileSizeCaption));
  EXPECT_EQ(caption.x, 24);
  EXPECT_EQ(caption.y, 80);
}

// For every index of a form, its name must be new to the set and ControlNamed must map it back to
// the same ControlId, so names are unique and the lookup is exact.
TEST(FormNames, AreUniqueInEachFormAndNameTheirControlAgain) {
  const auto check = [](Form form, int count) {
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
      const ControlId id(form, static_cast<std::uint8_t>(i));
      const std::string name(FormName(id));
      EXPECT_TRUE(names.insert(name).second) << name;
      EXPECT_EQ(ControlNamed(form, name), id) << name;
    }
  };
  check(Form::Main, ControlCount(Form::Main));
  check(Form::Update, ControlCount(Form::Update));
  EXPECT_EQ(FormName(MainCtl::StatusLine), "标签14");
  EXPECT_EQ(FormName(UpdateCtl::Headline), "透明标签4");
  // A name is looked up only within the form that is asked: 编辑框1 exists in Main but not in Update,
  // so Update gives nullopt.
  EXPECT_EQ(ControlNamed(Form::Update, "编辑框1"), std::nullopt);
  EXPECT_EQ(ControlNamed(Form::Main, "编辑框1"), ControlId(MainCtl::ExtraHeaders));
}

}  // namespace
}  // namespace quorvel
