/*
 * Implements the part of the run time that every shell shares. List calls change a ListStore first
 * and only then ask the subclass to show the change. Workers' sleeps wait on one condition
 * variable, which BeginShutdown or the worker's own stop token can end. EndProcess records the
 * exit request under the same mutex and defers the subclass's QuitEventLoops through the call
 * queue. A map keyed by form and control index lets an edit box hand back the exact bytes it was
 * given. ForgetForm drops a form's given texts, queue lines and list items together.
 */
#include "app/shell_runtime.h"

#include <algorithm>

namespace quorvel {

void ShellRuntime::SetUpdateWindowHandler(std::function<void()> showModal) {
  showUpdateWindow_ = std::move(showModal);
}

void ShellRuntime::BeginShutdown() {
  // The queue is told first, so a worker released from its sleep below already finds
  // Queue().ShuttingDown() true.
  Queue().BeginShutdown();
  {
    std::lock_guard lock(sleepMutex_);
    sleepsEnded_ = true;
  }
  sleepEnded_.notify_all();
}

bool ShellRuntime::ExitRequested() const {
  std::lock_guard lock(sleepMutex_);
  return exitRequested_;
}

int ShellRuntime::ExitCode() const {
  std::lock_guard lock(sleepMutex_);
  return exitCode_;
}

int ShellRuntime::ListInsert(ControlId list) {
  // During shutdown every list call returns its empty answer (-1, an empty Text or 0) without
  // touching the store.
  if (Queue().ShuttingDown()) return -1;
  const std::optional<int> index = lists_.Insert(list);
  if (!index) return -1;
  ShowListItems(list, false);
  return *index;
}

void ShellRuntime::ListSetText(ControlId list, int item, int column, const Text& text) {
  bool shown = false;
  if (Queue().ShuttingDown() || !lists_.SetText(list, item, column, text, shown) || !shown) {
    return;  // an item not shown yet is drawn as the control learns of it
  }
  ShowListCell(list, item, column);
}

Text ShellRuntime::ListGetText(ControlId list, int item, int column) {
  return Queue().ShuttingDown() ? Text() : lists_.GetText(list, item, column);
}

int ShellRuntime::ListCount(ControlId list) {
  return Queue().ShuttingDown() ? 0 : lists_.Count(list);
}

void ShellRuntime::ListClear(ControlId list) {
  if (Queue().ShuttingDown() || !lists_.Clear(list)) return;
  ShowListItems(list, true);
}

void ShellRuntime::ShowUpdateWindow() {
  Queue().OnWindowThread([&] {
    if (showUpdateWindow_) showUpdateWindow_();
  });
}

Worker ShellRuntime::StartThread(std::function<void(std::stop_token)> routine) {
  return Worker(std::move(routine));
}

void ShellRuntime::Sleep(int milliseconds) {
  const std::stop_token stop = ThisWorkerStopToken();
  std::unique_lock lock(sleepMutex_);
  // A negative duration waits 0 ms. The wait ends at the timeout, once sleepsEnded_ is set, or
  // when the calling worker's stop is requested; off a worker the token never stops.
  sleepEnded_.wait_for(lock, stop, std::chrono::milliseconds(std::max(milliseconds, 0)),
                       [this] { return sleepsEnded_; });
}

void ShellRuntime::WaitProcessingEvents(int milliseconds) {
  if (milliseconds <= 0) return;
  // Off the window thread there are no events to process here, so the call is a plain sleep that
  // shutdown can interrupt.
  if (!Queue().OnWindowThreadNow()) {
    Sleep(milliseconds);
    return;
  }
  ProcessEventsFor(milliseconds);
}

void ShellRuntime::EndProcess(int code) {
  {
    std::lock_guard lock(sleepMutex_);
    // Only the first request counts: a later call keeps the first code and defers no second quit.
    if (exitRequested_) return;
    exitRequested_ = true;
    exitCode_ = code;
  }
  // main sees the request once its event loop has ended, and returns. The caller (a worker, or
  // a handler on the window's thread) finishes what it does first.
  Queue().Defer([this, code] { QuitEventLoops(code); });
}

void ShellRuntime::RememberGiven(ControlId id, const Text& text, std::u16string shown) {
  // The key holds only form and control index, so a later call for the same control replaces the
  // earlier pair.
  given_[{id.form, id.index}] = {text, std::move(shown)};
}

std::optional<Text> ShellRuntime::Given(ControlId id, std::u16string_view shown) const {
  const auto it = given_.find({id.form, id.index});
  // When the box now shows anything other than what it showed when given, nothing is returned.
  if (it == given_.end() || it->second.second != shown) return std::nullopt;
  return it->second.first;
}

void ShellRuntime::ForgetGiven(ControlId id) { given_.erase({id.form, id.index}); }

void ShellRuntime::ForgetForm(Form form) {
  std::erase_if(given_, [form](const auto& entry) { return entry.first.first == form; });
  Queue().ForgetLines(form);
  lists_.Forget(form);
}

}  // namespace quorvel
