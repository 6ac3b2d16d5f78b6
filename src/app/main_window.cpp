/*
 * MainWindow runs the main form's handlers against the Runtime and AppState. OnCreated fills the
 * boxes from info.ini and records the status line's text; OnSave writes the boxes back and
 * restores that text after a notice. The address labels, the help labels, the list click and the
 * timer each change only a few controls, and OnSubmit hands off to the startRun hook.
 */
#include "app/main_window.h"

#include <cmath>

#include "app/ui_texts.h"
#include "text/numbers.h"

namespace quorvel {

MainWindow::MainWindow(Runtime& runtime, AppState& state, MainWindowHooks hooks)
    : rt_(runtime), state_(state), hooks_(std::move(hooks)) {}

void MainWindow::OnCreated() {
  state_.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
  if (hooks_.usageHit) rt_.StartThread(hooks_.usageHit);

  // The file text passes through the hidden box 编辑框8 and is parsed as read back from it.
  rt_.SetText(MainCtl::编辑框8, TextFromBytes(rt_.ReadFile(kSettingsFileName)));
  // The parsed copy goes into the shared state, where OnChooseAddress later looks up the stored
  // addresses.
  const Settings settings = ParseSettingsText(rt_.GetText(MainCtl::编辑框8));
  state_.Update([&](ProcessValues& v) { v.settings = settings; });

  rt_.SetText(MainCtl::编辑框5, settings.网址);
  rt_.SetText(MainCtl::编辑框6, settings.站长工具);
  rt_.SetText(MainCtl::编辑框9, settings.熊掌天工具);
  rt_.SetText(MainCtl::编辑框10, settings.熊掌周工具);
  rt_.SetText(MainCtl::编辑框7, settings.主域名);
  rt_.SetText(MainCtl::编辑框3, settings.采集);

  const std::array<Text, 11> version = rt_.VersionTexts(rt_.ExecutableName());
  rt_.SetText(MainCtl::标签14, ui::CurrentVersionPrefix() + version[0]);
  // The text is read back from the label rather than kept from the concatenation, so OnSave
  // restores exactly what the label showed.
  const Text saved = rt_.GetText(MainCtl::标签14);
  state_.Update([&](ProcessValues& v) { v.savedStatusText = saved; });

  // The update check runs last, after every box and the status line already show their values.
  if (hooks_.updateCheck) hooks_.updateCheck();
}

void MainWindow::OnChooseAddress(MainCtl label) {
  const Settings settings = state_.Get().settings;
  // The pointer refers to the local copy `settings`, which outlives its use below. Any label other
  // than 标签12 and 标签13 selects 站长工具.
  const Text* address = &settings.站长工具;
  if (label == MainCtl::标签12) address = &settings.熊掌天工具;
  if (label == MainCtl::标签13) address = &settings.熊掌周工具;
  rt_.SetText(MainCtl::编辑框6, *address);
  rt_.SetText(MainCtl::编辑框4, "");
  rt_.ListClear(MainCtl::超级列表框1);
}

void MainWindow::OnShowHelp() {
  rt_.SetVisible(MainCtl::标签2, true);
  rt_.BringToFront(MainCtl::标签2);
  rt_.SetVisible(MainCtl::标签3, true);
  rt_.BringToFront(MainCtl::标签3);
}

void MainWindow::OnHideHelp() {
  rt_.SetVisible(MainCtl::标签2, false);
  rt_.SetVisible(MainCtl::标签3, false);
}

void MainWindow::OnSave() {
  Settings s;
  s.网址 = rt_.GetText(MainCtl::编辑框5);
  s.主域名 = rt_.GetText(MainCtl::编辑框7);
  s.采集 = rt_.GetText(MainCtl::编辑框3);
  s.站长工具 = rt_.GetText(MainCtl::编辑框6);
  s.熊掌天工具 = rt_.GetText(MainCtl::编辑框9);
  s.熊掌周工具 = rt_.GetText(MainCtl::编辑框10);
  state_.Update([&](ProcessValues& v) { v.settings = s; });

  rt_.SetText(MainCtl::编辑框8, SettingsFileText(s));
  const Bytes bytes = rt_.GetText(MainCtl::编辑框8);
  // The write is atomic (temporary file renamed over the old one), so a failure leaves the old
  // file whole; it is reported instead of claiming success.
  const bool written = rt_.WriteFile(kSettingsFileName, bytes);
  rt_.SetText(MainCtl::标签14, written ? ui::SaveSucceeded() : ui::SaveFailed());
  // Events keep being processed during the 5000 ms notice, and then the version text saved by
  // OnCreated comes back.
  rt_.WaitProcessingEvents(5000);
  rt_.SetText(MainCtl::标签14, state_.Get().savedStatusText);
}

void MainWindow::OnListClick() {
  const int selected = rt_.ListSelection(MainCtl::超级列表框1);
  // Column 1 of the selected item goes to the clipboard. With nothing selected (-1), the clipboard
  // gets empty text.
  rt_.SetClipboard(selected < 0 ? Text() : rt_.ListGetText(MainCtl::超级列表框1, selected, 1));
}

void MainWindow::OnSubmit() const {
  if (hooks_.startRun) hooks_.startRun();
}

void MainWindow::OnStatusTimer() {
  const int width = rt_.WindowWidth(Form::Main);
  const int x = rt_.Left(MainCtl::标签14);
  // Each tick moves the label one pixel right until it reaches 0.4 of the window width. For a
  // width of 640 that is 256, where it jumps back to 0.
  if (!NumbersEqual(x, 0.4 * width)) {
    rt_.SetLeft(MainCtl::标签14, x + 1);
  } else {
    rt_.SetLeft(MainCtl::标签14, 0);
  }
}

}  // namespace quorvel
