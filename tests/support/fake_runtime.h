#pragma once
// The in-memory run time: every control, file and dialog lives in plain data, sleeps take no real
// time, and everything the logic did is recorded for the tests to read. Safe to call from any
// thread; threads started through it are real and owned by the caller's Worker.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "app/runtime.h"

namespace quorvel::test {

struct ListWrite {
  int item;
  int column;
  Text text;
  bool operator==(const ListWrite&) const = default;
};

struct MessageBoxCall {
  Text text;
  MessageIcon icon;
  Text caption;
};

class FakeRuntime : public Runtime {
 public:
  FakeRuntime();
  ~FakeRuntime() override;

  // --- Controls
  QUORVEL_CONTROLS_OVERRIDES;
  QUORVEL_LIST_ITEMS_OVERRIDES;

  // --- Dialogs
  void MessageBox(const Text& text, MessageIcon icon, const Text& caption) override;
  void SetClipboard(const Text& text) override;
  void ShowUpdateWindow() override;

  // --- Threads
  Worker StartThread(std::function<void(std::stop_token)> routine) override;
  void Sleep(int milliseconds) override;
  void WaitProcessingEvents(int milliseconds) override;

  // --- Files (in memory; paths compared as given)
  platform::FileRead ReadWholeFile(const std::filesystem::path& path) override;
  bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) override;
  bool DeleteFile(const std::filesystem::path& path) override;
  bool ReplaceFile(const std::filesystem::path& replacement,
                   const std::filesystem::path& target) override;
  void RemoveStaleTemporaries(const std::filesystem::path& path) override;
  std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                                 std::string_view suffix) override;
  // "<directory>/<prefix>1", "…2", … : the first name no file has.
  std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& directory,
                                                        std::string_view prefix) override;
  // Keeps the old file as "<directory>/.<name>.old-1", "…2", … .
  platform::KeptReplacement ReplaceKeepingOld(const std::filesystem::path& replacement,
                                              const std::filesystem::path& target) override;

  // --- Process
  platform::ProgramStart RunProgram(const std::filesystem::path& program,
                                    std::chrono::milliseconds patience) override;
  void EndProcess(int code) override;
  std::filesystem::path RunDirectory() override;
  std::filesystem::path ExecutableName() override;
  Text FileVersion(const std::filesystem::path& file) override;

  // --- Test controls and records
  // What the program's windows do not need to be asked: whether a control shows, a timer's
  // period (0: stopped).
  bool IsVisible(ControlId id);
  int TimerPeriod(ControlId timer);
  void SetFile(const std::filesystem::path& path, const Bytes& bytes);
  std::optional<Bytes> File(const std::filesystem::path& path);
  void SetWriteFails(bool fails);
  // ReplaceFile fails (putting an old program back); with `strandInReplace`, ReplaceKeepingOld
  // moves the old file aside and then cannot put it back either.
  void SetPutBackFails(bool fails, bool strandInReplace = false);
  // The file exists but cannot be read (a folder, no permission) until it is written or moved.
  void SetUnreadable(const std::filesystem::path& path);
  std::vector<std::filesystem::path> StaleTemporariesRemoved();
  // Programs are recorded but none starts.
  void SetRunFails(bool fails);
  // How a program run that starts fares (Running until set).
  void SetProgramOutcome(platform::ProgramStart outcome);
  void SetVersion(const Text& fileVersion);
  void SetMainWindowWidth(int width);  // 640 until set
  void SetListSelection(ControlId list, int item);
  void SetShowUpdateWindowHandler(std::function<void()> handler);
  // Called (without the lock held) whenever a control's text changes: tests use it to act at a
  // given moment of a run.
  void SetTextObserver(std::function<void(ControlId, const Text&)> observer);

  bool IsEnabled(ControlId id);
  bool IsOnTop(ControlId id);
  std::uint32_t BarColor(ControlId id);
  int Progress(ControlId id);
  Text Clipboard();
  std::vector<Text> TextHistory(ControlId id);  // every text set, in order
  std::vector<int> Sleeps();
  std::vector<int> Waits();
  std::vector<MessageBoxCall> MessageBoxes();
  std::vector<std::filesystem::path> ProgramsRun();
  std::vector<std::chrono::milliseconds> ProgramPatiences();  // of each program run, in order
  std::vector<int> EndedWith();
  int UpdateWindowsShown();
  std::vector<std::vector<Text>> ListItems(ControlId list);
  // Every cell write to an existing item, in order (the list itself may be empty by now).
  std::vector<ListWrite> ListWrites(ControlId list);
  int ThreadsStarted();
  bool Exists(const std::filesystem::path& path);

 private:
  struct ControlState {
    Text text;
    bool visible = true;
    bool enabled = true;
    int left = 0;
    int timerPeriod = 0;
    int progress = 0;
    std::uint32_t barColor = 0;
    std::vector<Text> history;
    std::vector<std::vector<Text>> items;  // list views
    std::vector<ListWrite> writes;
    int selection = -1;
  };
  ControlState& State(ControlId id);  // mutex held

  std::mutex mutex_;
  std::map<std::pair<int, int>, ControlState> controls_;
  std::vector<std::pair<int, int>> zOrder_;
  Text clipboard_;
  std::map<std::filesystem::path, Bytes> files_;
  bool writeFails_ = false;
  bool putBackFails_ = false;
  bool strandInReplace_ = false;
  std::set<std::filesystem::path> unreadable_;
  std::vector<std::filesystem::path> staleRemoved_;
  bool runFails_ = false;
  platform::ProgramStart programOutcome_ = platform::ProgramStart::Running;
  Text version_ = "2.0.0.0";
  int mainWidth_ = 640;
  std::vector<int> sleeps_;
  std::vector<int> waits_;
  std::vector<MessageBoxCall> messageBoxes_;
  std::vector<std::filesystem::path> programsRun_;
  std::vector<std::chrono::milliseconds> patiences_;
  std::vector<int> endedWith_;
  int updateWindowsShown_ = 0;
  std::function<void()> showUpdateWindow_;
  std::function<void(ControlId, const Text&)> textObserver_;
  int threadsStarted_ = 0;
};

}  // namespace quorvel::test
