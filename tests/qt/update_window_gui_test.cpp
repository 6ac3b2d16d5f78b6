// UpdateWindow as the Qt program shows it: its title and fixed client area, and every control of
// the form description at its place, in its frame, of its kind and with its first caption.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <memory>
#include <string>

#include "app/update_form.h"
#include "qt/qt_text.h"
#include "qt/update_window.h"

namespace quorvel {
namespace {

TEST(UpdateWindowGui, ControlsStandAtTheFormsPlaces) {
  const std::unique_ptr<QDialog> dialog = MakeUpdateForm();
  dialog->show();
  EXPECT_EQ(dialog->windowTitle(), u"发现新版本"_qs);
  // 430 × 140 outside, less the fixed dialog frame and its title bar.
  EXPECT_EQ(dialog->size(), QSize(424, 112));
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

  int controls = 0;
  for (const UpdateControlDescription& c : UpdateFormControls()) {
    if (c.kind == ControlKind::Timer) continue;
    SCOPED_TRACE(std::string(c.name));
    auto* widget = dialog->findChild<QWidget*>(ObjectName(c.role));
    ASSERT_NE(widget, nullptr);
    ++controls;
    const ControlPlace p = PlaceInWindow(c);
    EXPECT_EQ(QRect(widget->mapTo(dialog.get(), QPoint(0, 0)), widget->size()),
              QRect(p.x, p.y, p.width, p.height));
    EXPECT_TRUE(widget->isVisible());
    QWidget* frame = c.parent ? dialog->findChild<QWidget*>(ObjectName(*c.parent)) : dialog.get();
    EXPECT_EQ(widget->parentWidget(), frame);
    switch (c.kind) {
      case ControlKind::Frame:
        EXPECT_NE(qobject_cast<QGroupBox*>(widget), nullptr);
        break;
      case ControlKind::ProgressBar: {
        auto* bar = qobject_cast<QProgressBar*>(widget);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        break;
      }
      default: {
        auto* label = qobject_cast<QLabel*>(widget);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), Utf8(c.caption));
        break;
      }
    }
  }
  EXPECT_EQ(controls, 10);
}

}  // namespace
}  // namespace quorvel
