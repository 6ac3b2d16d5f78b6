#pragma once
// UpdateWindow's logic: at creation it hands the new executable's download to the download
// object; its timers show size, amount, speed and progress; the download's end puts the new
// program in place and starts it, or reports the failure and lets the program go on.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "app/app_state.h"
#include "app/runtime.h"
#include "net/download.h"

namespace quorvel {

// The downloaded program's file name in the run directory.
inline constexpr std::string_view kUpdateFileName = "Veltrop.exe";
inline constexpr std::uint32_t kUpdateBarColor = 0x3399FF;  // RGB(51, 153, 255)

class UpdateWindowLogic {
 public:
  // `task` is the process-wide task record; it is filled at creation.
  UpdateWindowLogic(Runtime& runtime, AppState& state, DownloadObject& download, TaskParam& task);

  // Window thread.
  void OnCreated();
  void OnTimer1();  // progress bar
  void OnTimer2();  // figures
  void OnTimer3();  // the first figures, once
  // The download object's thread.
  int OnDownloadEvent(int type, std::int32_t value);

  // How the window closes itself after a failed update. Called from the download object's thread
  // and must not block (the Qt form posts the close to its own thread). Empty when no window is
  // open.
  void SetCloseWindow(std::function<void()> close);

  double UpdateFileSize() const { return fileSize_; }
  std::filesystem::path UpdateRunDirectory() const;

 private:
  void ShowFigures();
  void Complete();
  void Fail();

  Runtime& rt_;
  AppState& state_;
  DownloadObject& download_;
  TaskParam& task_;
  std::atomic<double> fileSize_{0.0};
  mutable std::mutex mutex_;
  std::filesystem::path runDirectory_;
  std::function<void()> closeWindow_;
};

}  // namespace quorvel
