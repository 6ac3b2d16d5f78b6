#include "update/update_window_logic.h"

#include <algorithm>

#include "platform/path_text.h"
#include "text/encoding.h"
#include "text/numbers.h"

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
const Text& Starting() {
  static const Text text = Gbk("正在启动新版本....");
  return text;
}
// Said after the failure when the old program could not be put back in its place: the user
// must know where it is, or the program's file looks lost.
Text OldProgramIsAt(const std::filesystem::path& old, const std::filesystem::path& program) {
  return Gbk("原来的程序未能放回原处，它现在是：") + Utf8ToCp936(platform::Utf8FromPath(old)) +
         Gbk("\r\n请把它改名为：") + Utf8ToCp936(platform::Utf8FromPath(program));
}

Text Kilobytes(double bytes) { return FormatNumber(RoundHalfAway(bytes / 1024, 2)); }

UpdateOffer OfferOf(const ProcessValues& values) {
  return {.address = values.updateDownloadAddress,
          .version = values.updateVersion,
          .currentVersion = values.currentVersion,
          .sha256 = values.updateSha256,
          .overHttps = values.updateOverHttps,
          .signatureFile = values.updateSignature};
}

}  // namespace

UpdateWindowLogic::UpdateWindowLogic(Runtime& runtime, AppState& state, DownloadObject& download,
                                     TaskParam& task, UpdateTrust trust,
                                     std::chrono::milliseconds newProgramPatience)
    : rt_(runtime),
      state_(state),
      download_(download),
      task_(task),
      trust_(std::move(trust)),
      newProgramPatience_(newProgramPatience) {}

std::filesystem::path UpdateWindowLogic::UpdateRunDirectory() const {
  std::lock_guard lock(mutex_);
  return runDirectory_;
}

std::filesystem::path UpdateWindowLogic::DownloadFile() const {
  std::lock_guard lock(mutex_);
  return downloadFile_;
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
  // Nothing the manifest offers could vouch for a download: fetching one would be in vain.
  if (!CanAuthenticate(OfferOf(state_.Get()), trust_.publicKey)) {
    Fail();
    return;
  }
  // A file of its own, so that no file of the user's is overwritten or deleted for its name.
  const std::optional<std::filesystem::path> file =
      rt_.CreateUniqueFile(directory, std::string(kUpdateFileName) + ".");
  if (!file) {
    Fail();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    downloadFile_ = *file;
  }

  task_.kind = kDownloadTaskKind;
  task_.source = state_.Get().updateDownloadAddress;
  task_.stopWait = 1000;
  task_.connections = 1;
  task_.target = *file;
  task_.connectTimeout = 5000;
  task_.sendTimeout = 5000;
  task_.receiveTimeout = 10000;
  task_.receiveBlock = 10240;
  task_.sizeLimit = kUpdateSizeLimit;
  task_.totalTimeout = kUpdateDeadlineMs;
  task_.caCertificates = trust_.testCaPem;
  task_.eventRoutine = [this](DownloadEvent event, std::int32_t value) {
    return OnDownloadEvent(event, value);
  };
  // An address that cannot be downloaded (empty, not http or https) would leave the window
  // waiting at zeros for ever; it is a failed update like any other.
  if (!download_.AddTask(task_)) {
    rt_.DeleteFile(*file);
    Fail();
  }
}

void UpdateWindowLogic::OnWindowClosed() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  download_.Stop();
}

int UpdateWindowLogic::OnDownloadEvent(DownloadEvent event, std::int32_t value) {
  if (event == DownloadEvent::TransferStarted) {
    rt_.SetTimerPeriod(UpdateCtl::ProgressTimer, 10);
    rt_.SetTimerPeriod(UpdateCtl::FiguresTimer, 500);
    rt_.SetTimerPeriod(UpdateCtl::FirstFiguresTimer, 100);
    fileSize_ = static_cast<double>(value);
  } else if (event == DownloadEvent::TaskEnded || event == DownloadEvent::ConnectionAbandoned) {
    rt_.SetTimerPeriod(UpdateCtl::ProgressTimer, 0);
    rt_.SetTimerPeriod(UpdateCtl::FiguresTimer, 0);
    rt_.SetTimerPeriod(UpdateCtl::FirstFiguresTimer, 0);
    if (event == DownloadEvent::TaskEnded) Complete();
  }
  return 0;
}

void UpdateWindowLogic::OnTimer(UpdateCtl timer) {
  switch (timer) {
    case UpdateCtl::ProgressTimer:
      OnProgressTimer();
      break;
    case UpdateCtl::FiguresTimer:
      OnFiguresTimer();
      break;
    case UpdateCtl::FirstFiguresTimer:
      OnFirstFiguresTimer();
      break;
    default:
      break;
  }
}

void UpdateWindowLogic::OnProgressTimer() {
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

void UpdateWindowLogic::OnFiguresTimer() { ShowFigures(); }

void UpdateWindowLogic::OnFirstFiguresTimer() {
  rt_.SetTimerPeriod(UpdateCtl::FirstFiguresTimer, 0);
  ShowFigures();
}

void UpdateWindowLogic::ShowFigures() {
  rt_.SetText(UpdateCtl::FileSize, Kilobytes(fileSize_) + " KB");
  rt_.SetText(UpdateCtl::Received,
              Kilobytes(static_cast<double>(download_.BytesReceived())) + " KB");
  rt_.SetText(UpdateCtl::Speed, Kilobytes(download_.CurrentSpeed()) + " KB/s");
}

// The new program takes the running one's place only when the download is trustworthy, and only
// once the user has seen "更新成功！": a program killed while the box waits leaves nothing but the
// download, which its next start removes. The old program stays beside the new one until the new
// one says that it runs; when it cannot start, ends or stays silent for the patience, it is
// ended and the old one goes back. This program is that old one and has not ended meanwhile: it
// goes on (to its main window) as the program that is back in place, so nothing else is started.
void UpdateWindowLogic::Complete() {
  const DownloadResult result = download_.LastResult();
  const std::filesystem::path file = DownloadFile();
  {
    std::lock_guard lock(mutex_);
    if (result.stopped || closed_) {
      // Called off by the user or because the program is ending: nothing more to say.
      rt_.DeleteFile(file);
      return;
    }
  }
  const UpdateVerdict verdict = JudgeDownload(OfferOf(state_.Get()), trust_.publicKey, result);
  if (verdict != UpdateVerdict::Accepted) {
    rt_.DeleteFile(file);
    Fail();
    return;
  }
  const std::filesystem::path program = UpdateRunDirectory() / rt_.ExecutableName();
  if (CalledOff(file)) return;
  rt_.MessageBox(Succeeded(), MessageIcon::Information, Caption());
  platform::KeptReplacement replaced;
  {
    // Held across the replacement, so a close either comes first and calls it off, or waits.
    std::lock_guard lock(mutex_);
    if (closed_) {
      rt_.DeleteFile(file);
      return;
    }
    replaced = rt_.ReplaceKeepingOld(file, program);
  }
  if (!replaced.old) {
    rt_.DeleteFile(file);
    Fail(replaced.stranded, program);
    return;
  }
  rt_.SetText(UpdateCtl::Headline, Starting());
  if (rt_.RunProgram(program, newProgramPatience_) != platform::ProgramStart::Running) {
    // The new program runs no more (the watch ended it), so its file can be replaced.
    const bool putBack = rt_.ReplaceFile(*replaced.old, program);
    Fail(putBack ? std::filesystem::path() : *replaced.old, program);
    return;
  }
  rt_.DeleteFile(*replaced.old);
  rt_.EndProcess(0);
}

bool UpdateWindowLogic::CalledOff(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  if (closed_) rt_.DeleteFile(file);
  return closed_;
}

void UpdateWindowLogic::Fail(const std::filesystem::path& oldProgramLeftAt,
                             const std::filesystem::path& program) {
  rt_.MessageBox(Failed(), MessageIcon::Warning, Caption());
  if (!oldProgramLeftAt.empty()) {
    rt_.MessageBox(OldProgramIsAt(oldProgramLeftAt, program), MessageIcon::Warning, Caption());
  }
  // Held while closing, so the form cannot clear the routine and go away in between.
  std::lock_guard lock(mutex_);
  if (closeWindow_) closeWindow_();
}

}  // namespace quorvel
