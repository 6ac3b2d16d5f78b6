#pragma once
// The part of a window shell's run time that is no widget, the same in every shell: files and
// programs through the platform layer (PlatformRuntime), workers' sleeps, the exit request, the
// update window's handler and the texts the program gave its edit boxes. QtRuntime and Win32Runtime
// add their controls, dialogs and event loops, and their hand-over to the window's thread
// (Queue()).
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "app/call_queue.h"
#include "app/list_store.h"
#include "app/platform_runtime.h"
#include "app/runtime.h"

namespace quorvel {

class ShellRuntime : public PlatformRuntime<Runtime> {
 public:
  // The hand-over from workers to the window's thread.
  virtual CallQueue& Queue() = 0;

  // Window thread: opens the update window modally.
  void SetUpdateWindowHandler(std::function<void()> showModal);
  // From now on calls from other threads return at once; waiting ones are released, and sleeps
  // end.
  void BeginShutdown();
  // Whether EndProcess has been called, and with which code.
  bool ExitRequested() const;
  int ExitCode() const;

  void ShowUpdateWindow() override;

  Worker StartThread(std::function<void(std::stop_token)> routine) override;
  void Sleep(int milliseconds) override;
  void WaitProcessingEvents(int milliseconds) override;

  void EndProcess(int code) override;

  // List items live in a ListStore, for workers to use without a round trip to the window's
  // thread; the shell's list control only shows them.
  QUORVEL_LIST_ITEMS_OVERRIDES;
  // Window thread, as the form makes a list control (before its first call).
  void RegisterList(ControlId list) { lists_.Add(list); }
  ListStore& Lists() { return lists_; }

 protected:
  // Window thread: the thread's events are processed for `milliseconds`.
  virtual void ProcessEventsFor(int milliseconds) = 0;
  // Window thread, by a turn of its event loop (EndProcess defers it through the call queue):
  // every event loop of the thread ends with `code`, a modal one included.
  virtual void QuitEventLoops(int code) = 0;
  // Any thread: the list control is to learn of items added, or of a clear.
  virtual void ShowListItems(ControlId list, bool cleared) = 0;
  // Any thread: an item the list control shows has a new text in `column`.
  virtual void ShowListCell(ControlId list, int item, int column) = 0;

  // Window thread. An edit box gives back the very bytes the program put into it as long as it
  // still shows what they showed as (`shown`, its UTF-16 text): line breaks and bytes that are no
  // GBK survive a load and an unchanged save. Typing changes the text, and then the box gives
  // what it shows.
  void RememberGiven(ControlId id, const Text& text, std::u16string shown);
  std::optional<Text> Given(ControlId id, std::u16string_view shown) const;
  void ForgetGiven(ControlId id);
  // Window thread: the form's controls are gone; so are their given texts, mirrored lines and
  // list items.
  void ForgetForm(Form form);

 private:
  using Key = std::pair<Form, std::uint8_t>;

  ListStore lists_;
  std::function<void()> showUpdateWindow_;                // window thread only
  std::map<Key, std::pair<Text, std::u16string>> given_;  // window thread only
  // Sleeps of workers wait here; shutdown and a worker's stop request end them.
  mutable std::mutex sleepMutex_;
  std::condition_variable_any sleepEnded_;
  bool sleepsEnded_ = false;    // guarded by sleepMutex_
  int exitCode_ = 0;            // guarded by sleepMutex_
  bool exitRequested_ = false;  // guarded by sleepMutex_
};

}  // namespace quorvel
