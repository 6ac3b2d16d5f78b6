#include "update/update_window_logic.h"

#include <algorithm>

#include "text/encoding.h"
#include "text/numbers.h"
#include "update/sha256.h"

namespace quorvel {
namespace {

const Text& Headline() {
  static const Text text = Gbk("有最新版本更新....");
  return text;
}
const Text& Caption() {
  static const Text text = Gbk("更新提示：");
  return text;
}
const Text& Succeeded() {
  static const Text text = Gbk("更新成功！");
  return text;
}
const Text& Failed() {
  static const Text text = Gbk("更新失败，请稍后再试！");
  return text;
}

Text Kilobytes(double bytes) { return FormatNumber(RoundHalfAway(bytes / 1024, 2)); }

}  // namespace

UpdateWindowLogic::UpdateWindowLogic(Runtime& runtime, AppState& state, DownloadObject& download,
                                     TaskParam& task)
    : rt_(runtime), state_(state), download_(download), task_(task) {}

std::filesystem::path UpdateWindowLogic::UpdateRunDirectory() const {
  std::lock_guard lock(mutex_);
  return runDirectory_;
}

void UpdateWindowLogic::SetCloseWindow(std::function<void()> close) {
  std::lock_guard lock(mutex_);
  closeWindow_ = std::move(close);
}

void UpdateWindowLogic::OnCreated() {
  rt_.SetText(UpdateCtl::Headline, Headline());
  const std::filesystem::path directory = rt_.RunDirectory();
  {
    std::lock_guard lock(mutex_);
    runDirectory_ = directory;
  }
  const std::filesystem::path target = directory / kUpdateFileName;
  rt_.DeleteFile(target);  // a stale file from an earlier attempt; failure does not matter

  task_.kind = kDownloadTaskKind;
  task_.source = state_.Get().updateDownloadAddress;
  task_.stopWait = 1000;
  task_.connections = 1;
  task_.target = target;
  task_.connectTimeout = 5000;
  task_.sendTimeout = 5000;
  task_.receiveTimeout = 10000;
  task_.receiveBlock = 10240;
  task_.eventRoutine = [this](int type, std::int32_t value) {
    return OnDownloadEvent(type, value);
  };
  // An address that cannot be downloaded (empty, not http or https) would leave the window
  // waiting at zeros for ever; it is a failed update like any other.
  if (!download_.AddTask(task_)) Fail();
}

int UpdateWindowLogic::OnDownloadEvent(int type, std::int32_t value) {
  if (type == kEventTransferStarted) {
    rt_.SetTimerPeriod(UpdateCtl::ProgressTimer, 10);
    rt_.SetTimerPeriod(UpdateCtl::FiguresTimer, 500);
    rt_.SetTimerPeriod(UpdateCtl::FirstFiguresTimer, 100);
    fileSize_ = static_cast<double>(value);
  } else if (type == kEventTaskEnded || type == kEventConnectionAbandoned) {
    rt_.SetTimerPeriod(UpdateCtl::ProgressTimer, 0);
    rt_.SetTimerPeriod(UpdateCtl::FiguresTimer, 0);
    rt_.SetTimerPeriod(UpdateCtl::FirstFiguresTimer, 0);
    if (type == kEventTaskEnded) Complete();
  }
  return 0;
}

void UpdateWindowLogic::OnTimer1() {
  rt_.SetBarColor(UpdateCtl::ProgressBar, kUpdateBarColor);
  const double size = fileSize_;
  int position = 0;
  if (size > 0) {
    // A server that sends more than it announced must not push the bar past its end.
    const double percent =
        RoundHalfAway(static_cast<double>(download_.BytesReceived()) / size * 100);
    position = static_cast<int>(std::clamp(percent, 0.0, 100.0));
  }
  rt_.SetProgress(UpdateCtl::ProgressBar, position);
}

void UpdateWindowLogic::OnTimer2() { ShowFigures(); }

void UpdateWindowLogic::OnTimer3() {
  rt_.SetTimerPeriod(UpdateCtl::FirstFiguresTimer, 0);
  ShowFigures();
}

void UpdateWindowLogic::ShowFigures() {
  rt_.SetText(UpdateCtl::FileSize, Kilobytes(fileSize_) + " KB");
  rt_.SetText(UpdateCtl::Received,
              Kilobytes(static_cast<double>(download_.BytesReceived())) + " KB");
  rt_.SetText(UpdateCtl::Speed, Kilobytes(download_.CurrentSpeed()) + " KB/s");
}

// The new program replaces the running one only when it arrived whole (and matches the
// manifest's checksum when there is one); the rename is atomic, so a failure at any point leaves
// the running program as it was.
void UpdateWindowLogic::Complete() {
  const DownloadResult result = download_.LastResult();
  const std::filesystem::path directory = UpdateRunDirectory();
  const std::filesystem::path target = directory / kUpdateFileName;
  if (result.stopped) {
    // Called off because the program is ending: nobody is left to tell.
    rt_.DeleteFile(target);
    return;
  }
  bool ok = result.Complete();
  const Text checksum = state_.Get().updateSha256;
  if (ok && !checksum.empty()) ok = Sha256Matches(rt_.ReadFile(target), checksum);
  const std::filesystem::path program = directory / rt_.ExecutableName();
  if (ok) ok = rt_.ReplaceFile(target, program);
  if (!ok) {
    rt_.DeleteFile(target);
    Fail();
    return;
  }
  rt_.MessageBox(Succeeded(), MessageIcon::Information, Caption());
  rt_.RunProgram(program);
  rt_.EndProcess(0);
}

void UpdateWindowLogic::Fail() {
  rt_.MessageBox(Failed(), MessageIcon::Warning, Caption());
  // Held while closing, so the form cannot clear the routine and go away in between.
  std::lock_guard lock(mutex_);
  if (closeWindow_) closeWindow_();
}

}  // namespace quorvel
