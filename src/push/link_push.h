#pragma once
// A run of the link push: collect the links of one page, then post each to the submission API.
// The list (LinkList) is the hand-over between the two halves; everything runs on one worker.
#include <atomic>

#include "app/app_state.h"
#include "app/runtime.h"

namespace quorvel {

enum class SubmitMode { Daily, Weekly, Webmaster, Unmatched };

class LinkPush {
 public:
  LinkPush(Runtime& runtime, AppState& state);

  // "提 交": the button and the address labels are disabled until the run ends, so runs never
  // overlap; then the worker starts and the status line tells the user to wait.
  void Start();

  // The worker's whole run: CollectLinks, which ends with SubmitLinks.
  void CollectLinks();
  void SubmitLinks();

  bool Running() const { return running_; }

 private:
  SubmitMode DecideMode();
  void SetControlsEnabled(bool enabled);

  Runtime& rt_;
  AppState& state_;
  std::atomic<bool> running_{false};
};

}  // namespace quorvel
