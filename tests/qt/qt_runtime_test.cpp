// The Qt run time's edit boxes: the bytes the program gave a box come back while it shows them,
// and only from the form they were given to.
#include "qt/qt_runtime.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QWidget>

#include "qt/qt_text.h"

namespace quorvel {
namespace {

TEST(QtRuntimeTest, AFormRegisteredAnewGivesWhatItsBoxShowsNotTheTextGivenToTheOldOne) {
  const Text given("a\rb");  // a lone CR: the box shows a line break, read back as CR LF
  QtRuntime runtime;
  QWidget oldRoot;
  auto* oldBox = new QPlainTextEdit(&oldRoot);
  oldBox->setObjectName(ObjectName(MainCtl::CollectRule));
  runtime.RegisterForm(Form::Main, &oldRoot);
  runtime.SetText(MainCtl::CollectRule, given);
  ASSERT_NE(FromQString(oldBox->toPlainText()), given);
  EXPECT_EQ(runtime.GetText(MainCtl::CollectRule), given);

  runtime.UnregisterForm(Form::Main);
  QWidget newRoot;
  auto* newBox = new QPlainTextEdit(&newRoot);
  newBox->setObjectName(ObjectName(MainCtl::CollectRule));
  newBox->setPlainText(oldBox->toPlainText());
  runtime.RegisterForm(Form::Main, &newRoot);
  EXPECT_EQ(runtime.GetText(MainCtl::CollectRule), Text("a\r\nb"));
}

}  // namespace
}  // namespace quorvel
