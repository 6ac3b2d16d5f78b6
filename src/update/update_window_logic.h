#pragma once
// UpdateWindow's logic: at creation it hands the new executable's download to the download
// object; its timers show size, amount, speed and progress; the download's end, once the user has
// seen that it succeeded, puts the new program in place and starts it when the download is
// trustworthy (update_trust.h), or reports the failure and lets the program go on. Closing the
// window calls the update off until the new program is in place.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "app/app_state.h"
#include "app/runtime.h"
#include "net/download.h"
#include "update/update_trust.h"

namespace quorvel {

// The downloaded program's file name in the run directory. The download goes to a file of its own
// whose name starts with it and a dot; no existing file is touched.
inline constexpr std::string_view kUpdateFileName = "Veltrop.exe";
// Bounds of the download: an executable is far smaller, and far quicker to fetch.
inline constexpr std::int64_t kUpdateSizeLimit = 256LL << 20;
inline constexpr int kUpdateDeadlineMs = 10 * 60 * 1000;
inline constexpr std::uint32_t kUpdateBarColor = 0x3399FF;  // RGB(51, 153, 255)
// How long the update waits for the new program to say that it runs (its window is up): every
// signed build says so, so one that has not by then is ended and the old program put back.
inline constexpr std::chrono::milliseconds kNewProgramPatience{60000};

class UpdateWindowLogic {
 public:
  // `task` is the process-wide task record; it is filled at creation. `trust` says what may
  // authenticate a download; `newProgramPatience` how long the new program has to say it runs.
  UpdateWindowLogic(Runtime& runtime, AppState& state, DownloadObject& download, TaskParam& task,
                    UpdateTrust trust = {},
                    std::chrono::milliseconds newProgramPatience = kNewProgramPatience);

  // Window thread.
  void OnCreated();
  void OnProgressTimer();      // progress bar
  void OnFiguresTimer();       // figures
  void OnFirstFiguresTimer();  // the first figures, once
  // The timer's handling above; nothing for a control that is not a timer.
  void OnTimer(UpdateCtl timer);
  // The window has closed, whoever closed it: a download still running is stopped, its file
  // removed, and nothing is replaced or started afterwards. A program already put in place stays.
  void OnWindowClosed();
  // The download object's thread.
  int OnDownloadEvent(DownloadEvent event, std::int32_t value);

  // How the window closes itself after a failed update. Called from the download object's thread
  // and must not block (the Qt form posts the close to its own thread). Empty when no window is
  // open.
  void SetCloseWindow(std::function<void()> close);

  double UpdateFileSize() const { return fileSize_; }
  std::filesystem::path UpdateRunDirectory() const;
  // The file the download is written to; empty before creation.
  std::filesystem::path DownloadFile() const;

 private:
  void ShowFigures();
  void Complete();
  // Whether the window has closed; the download `file` is then deleted.
  bool CalledOff(const std::filesystem::path& file);
  // Says the update failed and closes the window; when the old program could not be put back
  // in `program`'s place, also says where it is.
  void Fail(const std::filesystem::path& oldProgramLeftAt = {},
            const std::filesystem::path& program = {});

  Runtime& rt_;
  AppState& state_;
  DownloadObject& download_;
  TaskParam& task_;
  const UpdateTrust trust_;
  const std::chrono::milliseconds newProgramPatience_;
  std::atomic<double> fileSize_{0.0};
  mutable std::mutex mutex_;
  std::filesystem::path runDirectory_;
  std::filesystem::path downloadFile_;
  bool closed_ = false;  // guarded by mutex_
  std::function<void()> closeWindow_;
};

}  // namespace quorvel
