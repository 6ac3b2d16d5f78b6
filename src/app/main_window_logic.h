#pragma once
// MainWindowLogic's handlers: the created sequence, the address labels, the help panel, saving the
// settings and copying a link from the list. They run on the window's thread.
#include <functional>
#include <stop_token>

#include "app/app_state.h"
#include "app/runtime.h"

namespace quorvel {

inline constexpr const char* kSettingsFileName = "info.ini";

// The parts of start-up and of a run that other modules provide.
struct MainWindowHooks {
  std::function<void(std::stop_token)> usageHit;  // runs on a thread of its own at start
  std::function<void()> updateCheck;              // runs on the window's thread, blocking, at start
  std::function<void()> startRun;                 // "提 交" clicked
};

class MainWindowLogic {
 public:
  MainWindowLogic(Runtime& runtime, AppState& state, MainWindowHooks hooks);
  // Stops and joins the usage-hit thread.
  ~MainWindowLogic();
  MainWindowLogic(const MainWindowLogic&) = delete;
  MainWindowLogic& operator=(const MainWindowLogic&) = delete;

  void OnCreated();
  // The control's event (a press, a click, a tick): the handler below that the form's description
  // names for it (app/main_form.h); nothing for a control without one. The shells hand every
  // event here.
  void OnEvent(MainCtl control);
  // ChooseWebmaster, ChooseDaily or ChooseWeekly: put the stored address into ApiAddress, empty
  // the log and the list.
  void OnChooseAddress(MainCtl label);
  void OnShowHelp();
  void OnHideHelp();
  void OnSave();
  void OnListClick();
  void OnSubmit() const;
  // StatusTimer: the status line creeps right and jumps back (the timer has period 0 unless
  // started).
  void OnStatusTimer();

  // The usage-hit thread, for the exit routine: asked to stop, then waited for (bounded).
  Worker& UsageHitWorker() { return usageHit_; }

 private:
  bool WriteSettingsFile(const Bytes& bytes);

  Runtime& rt_;
  AppState& state_;
  MainWindowHooks hooks_;
  // The settings file as read at start or last written (window thread only): a save that would
  // write the same settings leaves the file as it is, bytes after a zero included. A file that
  // could not be read or understood is moved aside before a save replaces it.
  Bytes settingsFile_;
  Worker usageHit_;
};

}  // namespace quorvel
