#pragma once
// A run of the link push: collect the links of one page, then post each to the submission API.
// The list (LinkList) is the hand-over between the two halves; everything runs on one worker.
#include <atomic>
#include <stop_token>

#include "app/app_state.h"
#include "app/runtime.h"

namespace quorvel {

// A reply as it goes into the log: its text up to the first zero byte, and of a reply longer than
// kMaxLoggedReply bytes the first kMaxLoggedReply (whole characters) and a note that it was cut,
// so a huge reply per link neither freezes the window nor fills the memory.
inline constexpr std::size_t kMaxLoggedReply = std::size_t{1} << 20;
Text LogText(const Bytes& reply);

enum class SubmitMode { Daily, Weekly, Webmaster, Unmatched };

class LinkPush {
 public:
  LinkPush(Runtime& runtime, AppState& state);
  // Stops a run under way (its request is cancelled, its sleeps end) and joins its worker, so the
  // push can go at any moment.
  ~LinkPush();
  LinkPush(const LinkPush&) = delete;
  LinkPush& operator=(const LinkPush&) = delete;

  // "提 交": the button and the address labels are disabled until the run ends, so runs never
  // overlap; then the worker starts and the status line tells the user to wait.
  void Start();

  // The worker's whole run: CollectLinks, which ends with SubmitLinks. A stop request ends the
  // run after the step in progress.
  void CollectLinks(const std::stop_token& stop = {});
  void SubmitLinks(const std::stop_token& stop = {});

  bool Running() const { return running_; }
  // The run's thread, for the exit routine: asked to stop, then waited for (bounded).
  Worker& RunWorker() { return worker_; }

 private:
  // Says on the status line why the run collected nothing, then the saved status text.
  void EndWithoutLinks(const Text& reason);
  SubmitMode DecideMode();
  void SetControlsEnabled(bool enabled);

  Runtime& rt_;
  AppState& state_;
  std::atomic<bool> running_{false};
  Worker worker_;  // window thread only; the last member, so it stops before the rest goes
};

}  // namespace quorvel
