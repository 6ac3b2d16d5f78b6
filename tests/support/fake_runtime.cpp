#include "support/fake_runtime.h"

#include <algorithm>

namespace quorvel::test {
namespace {

// Both controls_ and zOrder_ are keyed by this pair, so ids from different forms never collide
// even when their indexes match.
std::pair<int, int> Key(ControlId id) { return {static_cast<int>(id.form), id.index}; }

}  // namespace

FakeRuntime::FakeRuntime() {
  // Controls hidden at start in the real windows.
  for (const MainCtl c : {MainCtl::SettingsBuffer, MainCtl::DailyApi, MainCtl::WeeklyApi,
                          MainCtl::HelpPanel, MainCtl::HelpClose, MainCtl::PublisherSite}) {
    // Indexing creates the entry, so these start hidden while every other control starts visible.
    controls_[Key(c)].visible = false;
  }
}

FakeRuntime::~FakeRuntime() = default;

// Caller must hold mutex_. Using operator[] means an id never seen before gets a default
// ControlState rather than an error.
FakeRuntime::ControlState& FakeRuntime::State(ControlId id) { return controls_[Key(id)]; }

Text FakeRuntime::GetText(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).text;
}

void FakeRuntime::SetText(ControlId id, const Text& text) {
  std::function<void(ControlId, const Text&)> observer;
  {
    std::lock_guard lock(mutex_);
    State(id).text = text;
    State(id).history.push_back(text);
    // The observer is copied under the lock and called after the lock is released. The mutex is
    // not recursive, so an observer that calls back into the fake (for example GetText) would
    // otherwise deadlock.
    observer = textObserver_;
  }
  if (observer) observer(id, text);
}

bool FakeRuntime::IsVisible(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).visible;
}

void FakeRuntime::SetVisible(ControlId id, bool visible) {
  std::lock_guard lock(mutex_);
  State(id).visible = visible;
}

void FakeRuntime::SetEnabled(ControlId id, bool enabled) {
  std::lock_guard lock(mutex_);
  State(id).enabled = enabled;
}

void FakeRuntime::BringToFront(ControlId id) {
  std::lock_guard lock(mutex_);
  // Any earlier entry for this control is removed first, so each control appears at most once and
  // the back of the vector is the topmost one.
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), Key(id)), zOrder_.end());
  zOrder_.push_back(Key(id));
}

int FakeRuntime::Left(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).left;
}

void FakeRuntime::SetLeft(ControlId id, int x) {
  std::lock_guard lock(mutex_);
  State(id).left = x;
}

int FakeRuntime::WindowWidth(Form form) {
  std::lock_guard lock(mutex_);
  // Only the main form's width can be changed; every other form reports a fixed 430.
  return form == Form::Main ? mainWidth_ : 430;
}

void FakeRuntime::SetMainWindowWidth(int width) {
  std::lock_guard lock(mutex_);
  mainWidth_ = width;
}

void FakeRuntime::SetTimerPeriod(ControlId timer, int milliseconds) {
  std::lock_guard lock(mutex_);
  State(timer).timerPeriod = milliseconds;
}

int FakeRuntime::TimerPeriod(ControlId timer) {
  std::lock_guard lock(mutex_);
  return State(timer).timerPeriod;
}

void FakeRuntime::SetProgress(ControlId bar, int position) {
  std::lock_guard lock(mutex_);
  State(bar).progress = position;
}

void FakeRuntime::SetBarColor(ControlId bar, std::uint32_t rgb) {
  std::lock_guard lock(mutex_);
  State(bar).barColor = rgb;
}

int FakeRuntime::ListInsert(ControlId list) {
  std::lock_guard lock(mutex_);
  auto& items = State(list).items;
  // Each new row has three empty cells, matching the column bound of 0 to 2 checked below. On an
  // empty list the first insert returns 0.
  items.emplace_back(3);
  return static_cast<int>(items.size()) - 1;
}

void FakeRuntime::ListSetText(ControlId list, int item, int column, const Text& text) {
  std::lock_guard lock(mutex_);
  auto& items = State(list).items;
  // Out-of-range items or columns are dropped silently and are not recorded in writes.
  if (item < 0 || static_cast<std::size_t>(item) >= items.size() || column < 0 || column > 2)
    return;
  items[static_cast<std::size_t>(item)][static_cast<std::size_t>(column)] = text;
  State(list).writes.push_back({item, column, text});
}

Text FakeRuntime::ListGetText(ControlId list, int item, int column) {
  std::lock_guard lock(mutex_);
  const auto& items = State(list).items;
  if (item < 0 || static_cast<std::size_t>(item) >= items.size() || column < 0 || column > 2) {
    return {};
  }
  return items[static_cast<std::size_t>(item)][static_cast<std::size_t>(column)];
}

int FakeRuntime::ListCount(ControlId list) {
  std::lock_guard lock(mutex_);
  return static_cast<int>(State(list).items.size());
}

void FakeRuntime::ListClear(ControlId list) {
  std::lock_guard lock(mutex_);
  State(list).items.clear();
  // writes is kept, so ListWrites still reports cell writes made before the clear.
  State(list).selection = -1;
}

int FakeRuntime::ListSelection(ControlId list) {
  std::lock_guard lock(mutex_);
  return State(list).selection;
}

void FakeRuntime::Append(ControlId edit, const Text& text) {
  std::lock_guard lock(mutex_);
  // Unlike SetText, this adds nothing to history and does not call the text observer.
  State(edit).text += text;
}

void FakeRuntime::MessageBox(const Text& text, MessageIcon icon, const Text& caption) {
  std::lock_guard lock(mutex_);
  messageBoxes_.push_back({text, icon, caption});
}

void FakeRuntime::SetClipboard(const Text& text) {
  std::lock_guard lock(mutex_);
  clipboard_ = text;
}

void FakeRuntime::ShowUpdateWindow() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    ++updateWindowsShown_;
    handler = showUpdateWindow_;
  }
  if (handler) handler();
}

Worker FakeRuntime::StartThread(std::function<void(std::stop_token)> routine) {
  {
    std::lock_guard lock(mutex_);
    ++threadsStarted_;
  }
  // Only the counter needs the lock. The Worker is built outside it, so the routine may call back
  // into the fake as soon as it starts.
  return Worker(std::move(routine));
}

int FakeRuntime::ThreadsStarted() {
  std::lock_guard lock(mutex_);
  return threadsStarted_;
}

void FakeRuntime::Sleep(int milliseconds) {
  std::lock_guard lock(mutex_);
  // Negative durations are recorded as 0, so Sleep(-5) appears in Sleeps() as 0.
  sleeps_.push_back(std::max(milliseconds, 0));
}

void FakeRuntime::WaitProcessingEvents(int milliseconds) {
  std::lock_guard lock(mutex_);
  waits_.push_back(milliseconds);
}

platform::FileRead FakeRuntime::ReadWholeFile(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  // The unreadable mark is checked before the contents, so a path that also has bytes still reads
  // as Unreadable.
  if (unreadable_.count(path) > 0) return {.status = platform::ReadStatus::Unreadable};
  const auto it = files_.find(path);
  if (it == files_.end()) return {.status = platform::ReadStatus::Missing};
  return {.status = platform::ReadStatus::Ok, .bytes = it->second};
}

bool FakeRuntime::WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::lock_guard lock(mutex_);
  if (writeFails_) return false;
  files_[path] = bytes;
  // A successful write makes a path marked unreadable readable again.
  unreadable_.erase(path);
  return true;
}

void FakeRuntime::RemoveStaleTemporaries(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  staleRemoved_.push_back(path);
}

std::optional<std::filesystem::path> FakeRuntime::MoveAside(const std::filesystem::path& path,
                                                            std::string_view suffix) {
  std::lock_guard lock(mutex_);
  const bool exists = files_.count(path) > 0 || unreadable_.count(path) > 0;
  if (!exists || writeFails_) return std::nullopt;
  // Tries the bare suffix first, then ".1", ".2" and so on. With path "a", suffix ".bak" and
  // "a.bak" taken, the result is "a.bak.1".
  for (int n = 0;; ++n) {
    std::filesystem::path aside = path;
    aside += std::string(suffix) + (n == 0 ? "" : "." + std::to_string(n));
    if (files_.count(aside) > 0 || unreadable_.count(aside) > 0) continue;
    // The unreadable mark and the bytes both move to the new name, so the file keeps its state
    // under its new name.
    if (unreadable_.erase(path) > 0) unreadable_.insert(aside);
    const auto it = files_.find(path);
    if (it != files_.end()) {
      files_[aside] = it->second;
      files_.erase(path);
    }
    return aside;
  }
}

void FakeRuntime::SetUnreadable(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  unreadable_.insert(path);
}

std::vector<std::filesystem::path> FakeRuntime::StaleTemporariesRemoved() {
  std::lock_guard lock(mutex_);
  return staleRemoved_;
}

bool FakeRuntime::DeleteFile(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  // Only stored bytes are erased; a path that exists only as unreadable returns false and still
  // exists afterwards.
  return files_.erase(path) > 0;
}

bool FakeRuntime::Exists(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  return files_.count(path) > 0 || unreadable_.count(path) > 0;
}

bool FakeRuntime::ReplaceFile(const std::filesystem::path& replacement,
                              const std::filesystem::path& target) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(replacement);
  // The target does not need to exist. The call fails if the replacement is missing or if either
  // failure switch is set.
  if (writeFails_ || putBackFails_ || it == files_.end()) return false;
  files_[target] = it->second;
  files_.erase(replacement);
  return true;
}

std::optional<std::filesystem::path> FakeRuntime::CreateUniqueFile(
    const std::filesystem::path& directory, std::string_view prefix) {
  std::lock_guard lock(mutex_);
  if (writeFails_) return std::nullopt;
  for (int n = 1;; ++n) {
    const std::filesystem::path path = directory / (std::string(prefix) + std::to_string(n));
    // emplace both tests and reserves the name as an empty file. With "tmp1" present, prefix "tmp"
    // yields "tmp2".
    if (files_.emplace(path, Bytes()).second) return path;
  }
}

platform::KeptReplacement FakeRuntime::ReplaceKeepingOld(const std::filesystem::path& replacement,
                                                         const std::filesystem::path& target) {
  std::lock_guard lock(mutex_);
  const auto from = files_.find(replacement);
  const auto old = files_.find(target);
  // Both files must exist, otherwise an empty KeptReplacement is returned and nothing changes.
  if (writeFails_ || from == files_.end() || old == files_.end()) return {};
  for (int n = 1;; ++n) {
    // Target "/d/app" gives "/d/.app.old-1", then ".app.old-2" if that name is taken.
    const std::filesystem::path aside =
        target.parent_path() / ("." + target.filename().string() + ".old-" + std::to_string(n));
    if (files_.count(aside) > 0) continue;
    files_[aside] = old->second;
    // In this mode the old bytes are kept aside, the target is removed and the replacement stays
    // in place, and the aside path is reported as stranded.
    if (strandInReplace_) {
      files_.erase(target);
      return {.stranded = aside};
    }
    files_[target] = from->second;
    files_.erase(replacement);
    return {.old = aside};
  }
}

void FakeRuntime::SetPutBackFails(bool fails, bool strandInReplace) {
  std::lock_guard lock(mutex_);
  putBackFails_ = fails;
  strandInReplace_ = strandInReplace;
}

platform::ProgramStart FakeRuntime::RunProgram(const std::filesystem::path& program,
                                               std::chrono::milliseconds patience) {
  std::lock_guard lock(mutex_);
  programsRun_.push_back(program);
  patiences_.push_back(patience);
  // The run is recorded before the failure check, so ProgramsRun lists attempts that did not
  // start. A path that is only marked unreadable counts as absent.
  if (runFails_ || files_.count(program) == 0) return platform::ProgramStart::NotStarted;
  return programOutcome_;
}

void FakeRuntime::EndProcess(int code) {
  std::lock_guard lock(mutex_);
  endedWith_.push_back(code);
}

// Fixed values that touch no shared state, so these take no lock.
std::filesystem::path FakeRuntime::RunDirectory() { return "/opt/quorvel"; }
std::filesystem::path FakeRuntime::ExecutableName() { return "quorvel"; }

Text FakeRuntime::FileVersion(const std::filesystem::path& /*file*/) {
  std::lock_guard lock(mutex_);
  return version_;
}

void FakeRuntime::SetFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::lock_guard lock(mutex_);
  // Unlike WriteFile, this ignores writeFails_ and leaves any unreadable mark in place.
  files_[path] = bytes;
}

std::optional<Bytes> FakeRuntime::File(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void FakeRuntime::SetWriteFails(bool fails) {
  std::lock_guard lock(mutex_);
  writeFails_ = fails;
}

void FakeRuntime::SetProgramOutcome(platform::ProgramStart outcome) {
  std::lock_guard lock(mutex_);
  programOutcome_ = outcome;
}

void FakeRuntime::SetRunFails(bool fails) {
  std::lock_guard lock(mutex_);
  runFails_ = fails;
}

void FakeRuntime::SetVersion(const Text& fileVersion) {
  std::lock_guard lock(mutex_);
  version_ = fileVersion;
}

void FakeRuntime::SetListSelection(ControlId list, int item) {
  std::lock_guard lock(mutex_);
  State(list).selection = item;
}

void FakeRuntime::SetShowUpdateWindowHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  showUpdateWindow_ = std::move(handler);
}

void FakeRuntime::SetTextObserver(std::function<void(ControlId, const Text&)> observer) {
  std::lock_guard lock(mutex_);
  textObserver_ = std::move(observer);
}

bool FakeRuntime::IsEnabled(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).enabled;
}

bool FakeRuntime::IsOnTop(ControlId id) {
  std::lock_guard lock(mutex_);
  return !zOrder_.empty() && zOrder_.back() == Key(id);
}

std::uint32_t FakeRuntime::BarColor(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).barColor;
}

int FakeRuntime::Progress(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).progress;
}

Text FakeRuntime::Clipboard() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

// Like the other readers, this returns a copy taken under the lock, so the caller gets a snapshot
// that later calls do not change.
std::vector<Text> FakeRuntime::TextHistory(ControlId id) {
  std::lock_guard lock(mutex_);
  return State(id).history;
}

std::vector<int> FakeRuntime::Sleeps() {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

std::vector<int> FakeRuntime::Waits() {
  std::lock_guard lock(mutex_);
  return waits_;
}

std::vector<MessageBoxCall> FakeRuntime::MessageBoxes() {
  std::lock_guard lock(mutex_);
  return messageBoxes_;
}

std::vector<std::filesystem::path> FakeRuntime::ProgramsRun() {
  std::lock_guard lock(mutex_);
  return programsRun_;
}

std::vector<std::chrono::milliseconds> FakeRuntime::ProgramPatiences() {
  std::lock_guard lock(mutex_);
  return patiences_;
}

std::vector<int> FakeRuntime::EndedWith() {
  std::lock_guard lock(mutex_);
  return endedWith_;
}

int FakeRuntime::UpdateWindowsShown() {
  std::lock_guard lock(mutex_);
  return updateWindowsShown_;
}

std::vector<std::vector<Text>> FakeRuntime::ListItems(ControlId list) {
  std::lock_guard lock(mutex_);
  return State(list).items;
}

std::vector<ListWrite> FakeRuntime::ListWrites(ControlId list) {
  std::lock_guard lock(mutex_);
  return State(list).writes;
}

}  // namespace quorvel::test
