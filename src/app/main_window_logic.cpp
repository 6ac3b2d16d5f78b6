#include "app/main_window_logic.h"

#include <array>
#include <cmath>
#include <string_view>

#include "app/main_form.h"
#include "app/ui_texts.h"
#include "job/build_info.h"
#include "job/settings_file.h"
#include "text/numbers.h"

namespace quorvel {
namespace {

// How long "保存成功！" or "保存失败！" stays on the status line.
constexpr int kSaveNoticeMs = 5000;

// The box that shows each setting, in the order the created sequence fills them. The save reads
// them in this order too: reading a box changes nothing, so no other order would show.
struct SettingBox {
  Text Settings::*field;
  MainCtl box;
};
constexpr auto kSettingBoxes = std::to_array<SettingBox>({
    {&Settings::collectUrl, MainCtl::CollectUrl},
    {&Settings::webmasterApi, MainCtl::ApiAddress},
    {&Settings::dailyApi, MainCtl::DailyApi},
    {&Settings::weeklyApi, MainCtl::WeeklyApi},
    {&Settings::mainDomain, MainCtl::MainDomain},
    {&Settings::collectRule, MainCtl::CollectRule},
});
static_assert(NamesEverySettingOnce(kSettingBoxes), "every Settings field needs its box");

// What the status line says at start about a settings file that was not simply read.
const Text* SettingsFileNotice(platform::ReadStatus status, SettingsEncoding encoding) {
  if (status == platform::ReadStatus::Unreadable) return &ui::SettingsUnreadable();
  switch (encoding) {
    case SettingsEncoding::Gbk:
      return nullptr;
    case SettingsEncoding::Utf8:
      return &ui::SettingsReadAsUtf8();
    case SettingsEncoding::Utf8Lossy:
      return &ui::SettingsUtf8Lossy();
    case SettingsEncoding::Unknown:
      return &ui::SettingsNotUnderstood();
  }
  return nullptr;
}

// The suffix under which a save keeps the file that is there now before replacing it, or none:
// one that could not be read or understood, and one whose characters the GBK text cannot hold.
std::string_view KeepAsideSuffix(const platform::FileRead& file) {
  if (file.status == platform::ReadStatus::Unreadable) return ".unreadable";
  if (file.status != platform::ReadStatus::Ok) return {};
  switch (DecodeSettingsFile(file.bytes).encoding) {
    case SettingsEncoding::Gbk:
    case SettingsEncoding::Utf8:
      return {};
    case SettingsEncoding::Utf8Lossy:
      return ".utf8";
    case SettingsEncoding::Unknown:
      return ".unreadable";
  }
  return {};
}

}  // namespace

MainWindowLogic::MainWindowLogic(Runtime& runtime, AppState& state, MainWindowHooks hooks)
    : rt_(runtime), state_(state), hooks_(std::move(hooks)) {}

MainWindowLogic::~MainWindowLogic() = default;

void MainWindowLogic::OnCreated() {
  state_.Update([](ProcessValues& v) { v.currentVersion = ComparedVersion(ProgramVersion()); });
  if (hooks_.usageHit) usageHit_ = rt_.StartThread(hooks_.usageHit);

  rt_.RemoveStaleTemporaries(kSettingsFileName);
  platform::FileRead file = rt_.ReadWholeFile(kSettingsFileName);
  settingsFile_ = std::move(file.bytes);
  const DecodedSettingsFile decoded = DecodeSettingsFile(settingsFile_);
  // The file text passes through the hidden box SettingsBuffer and is parsed as read back from it.
  rt_.SetText(MainCtl::SettingsBuffer, decoded.text);
  const Settings settings = ParseSettingsText(rt_.GetText(MainCtl::SettingsBuffer));
  state_.Update([&](ProcessValues& v) { v.settings = settings; });

  // Every box is set, an empty value too.
  for (const SettingBox& b : kSettingBoxes) rt_.SetText(b.box, settings.*b.field);

  rt_.SetText(MainCtl::StatusLine,
              ui::CurrentVersionPrefix() + rt_.FileVersion(rt_.ExecutableName()));
  const Text saved = rt_.GetText(MainCtl::StatusLine);
  state_.Update([&](ProcessValues& v) { v.savedStatusText = saved; });
  if (const Text* notice = SettingsFileNotice(file.status, decoded.encoding)) {
    rt_.SetText(MainCtl::StatusLine, *notice);
  }

  if (hooks_.updateCheck) hooks_.updateCheck();
}

void MainWindowLogic::OnEvent(MainCtl control) {
  switch (MainFormControl(control).event) {
    case MainEvent::ChooseAddress:
      OnChooseAddress(control);
      break;
    case MainEvent::ShowHelp:
      OnShowHelp();
      break;
    case MainEvent::HideHelp:
      OnHideHelp();
      break;
    case MainEvent::Save:
      OnSave();
      break;
    case MainEvent::Submit:
      OnSubmit();
      break;
    case MainEvent::ListClick:
      OnListClick();
      break;
    case MainEvent::StatusTimer:
      OnStatusTimer();
      break;
    case MainEvent::None:
      break;
  }
}

void MainWindowLogic::OnChooseAddress(MainCtl label) {
  const Settings settings = state_.Get().settings;
  const Text* address = &settings.webmasterApi;
  if (label == MainCtl::ChooseDaily) address = &settings.dailyApi;
  if (label == MainCtl::ChooseWeekly) address = &settings.weeklyApi;
  rt_.SetText(MainCtl::ApiAddress, *address);
  rt_.SetText(MainCtl::PageLog, "");
  rt_.ListClear(MainCtl::LinkList);
}

void MainWindowLogic::OnShowHelp() {
  rt_.SetVisible(MainCtl::HelpPanel, true);
  rt_.BringToFront(MainCtl::HelpPanel);
  rt_.SetVisible(MainCtl::HelpClose, true);
  rt_.BringToFront(MainCtl::HelpClose);
}

void MainWindowLogic::OnHideHelp() {
  rt_.SetVisible(MainCtl::HelpPanel, false);
  rt_.SetVisible(MainCtl::HelpClose, false);
}

void MainWindowLogic::OnSave() {
  Settings s;
  for (const SettingBox& b : kSettingBoxes) s.*b.field = rt_.GetText(b.box);
  state_.Update([&](ProcessValues& v) { v.settings = s; });

  rt_.SetText(MainCtl::SettingsBuffer, SettingsFileText(s));
  const Bytes bytes = rt_.GetText(MainCtl::SettingsBuffer);
  const bool written = WriteSettingsFile(bytes);
  rt_.SetText(MainCtl::StatusLine, written ? ui::SaveSucceeded() : ui::SaveFailed());
  rt_.WaitProcessingEvents(kSaveNoticeMs);
  rt_.SetText(MainCtl::StatusLine, state_.Get().savedStatusText);
}

bool MainWindowLogic::WriteSettingsFile(const Bytes& bytes) {
  const platform::FileRead now = rt_.ReadWholeFile(kSettingsFileName);
  // The same settings as the file already holds: nothing to write, and nothing the user put
  // behind them (after a zero byte) is lost.
  if (now.status == platform::ReadStatus::Ok && now.bytes == settingsFile_ &&
      bytes == TextFromBytes(settingsFile_)) {
    return true;
  }
  // A file whose settings could not all be read is never destroyed: it keeps its bytes under
  // another name. A UTF-8 file that converts whole is simply replaced by its GBK form.
  const std::string_view aside = KeepAsideSuffix(now);
  if (!aside.empty() && !rt_.MoveAside(kSettingsFileName, aside)) return false;
  // The write is atomic (temporary file renamed over the old one), so a failure leaves the old
  // file whole; it is reported instead of claiming success.
  if (!rt_.WriteFile(kSettingsFileName, bytes)) return false;
  settingsFile_ = bytes;
  return true;
}

void MainWindowLogic::OnListClick() {
  const int selected = rt_.ListSelection(MainCtl::LinkList);
  rt_.SetClipboard(selected < 0 ? Text()
                                : rt_.ListGetText(MainCtl::LinkList, selected, kAddressColumn));
}

void MainWindowLogic::OnSubmit() const {
  if (hooks_.startRun) hooks_.startRun();
}

void MainWindowLogic::OnStatusTimer() {
  const int width = rt_.WindowWidth(Form::Main);
  const int x = rt_.Left(MainCtl::StatusLine);
  if (!NumbersEqual(x, 0.4 * width)) {
    rt_.SetLeft(MainCtl::StatusLine, x + 1);
  } else {
    rt_.SetLeft(MainCtl::StatusLine, 0);
  }
}

}  // namespace quorvel
