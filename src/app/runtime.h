#pragma once
// The run-time interface: every handler of the program runs against it, so the Qt program and
// the in-memory run time of the tests drive the same logic. Each operation is one whole operation:
// the Qt run time carries a call from any thread out on the window's thread and returns its result.
// Once shutdown has begun, calls return at once with empty results.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

#include "app/controls.h"
#include "app/worker.h"
#include "platform/files.h"
#include "platform/process.h"
#include "text/text.h"

namespace quorvel {

class Controls {
 public:
  virtual ~Controls() = default;
  // Edit-box text or label caption.
  virtual Text GetText(ControlId id) = 0;
  virtual void SetText(ControlId id, const Text& text) = 0;
  virtual void SetVisible(ControlId id, bool visible) = 0;
  virtual void SetEnabled(ControlId id, bool enabled) = 0;
  virtual void BringToFront(ControlId id) = 0;
  virtual int Left(ControlId id) = 0;
  virtual void SetLeft(ControlId id, int x) = 0;
  virtual int WindowWidth(Form form) = 0;
  // 0 stops the timer.
  virtual void SetTimerPeriod(ControlId timer, int milliseconds) = 0;
  virtual void SetProgress(ControlId bar, int position) = 0;
  virtual void SetBarColor(ControlId bar, std::uint32_t rgb) = 0;  // 0xRRGGBB

  // List view: 0-based item indexes; reading an item that does not exist gives empty text,
  // writing one does nothing.
  virtual int ListInsert(ControlId list) = 0;
  virtual void ListSetText(ControlId list, int item, int column, const Text& text) = 0;
  virtual Text ListGetText(ControlId list, int item, int column) = 0;
  virtual int ListCount(ControlId list) = 0;
  virtual void ListClear(ControlId list) = 0;
  // Index of the first selected item, -1 for none.
  virtual int ListSelection(ControlId list) = 0;

  // Caret to the end, text inserted there without separator, scrolled into view.
  virtual void Append(ControlId edit, const Text& text) = 0;
};

// Declares every operation of Controls in an implementing class. C++ cannot declare a set of
// overrides once for several classes, and each implementation would otherwise repeat the whole
// list, which then has to follow every change of the interface in each copy.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define QUORVEL_CONTROLS_OVERRIDES                                 \
  Text GetText(ControlId id) override;                             \
  void SetText(ControlId id, const Text& text) override;           \
  void SetVisible(ControlId id, bool visible) override;            \
  void SetEnabled(ControlId id, bool enabled) override;            \
  void BringToFront(ControlId id) override;                        \
  int Left(ControlId id) override;                                 \
  void SetLeft(ControlId id, int x) override;                      \
  int WindowWidth(Form form) override;                             \
  void SetTimerPeriod(ControlId timer, int milliseconds) override; \
  void SetProgress(ControlId bar, int position) override;          \
  void SetBarColor(ControlId bar, std::uint32_t rgb) override;     \
  int ListSelection(ControlId list) override;                      \
  void Append(ControlId edit, const Text& text) override

// The list items' calls: the window shells have them once, in ShellRuntime (a ListStore).
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define QUORVEL_LIST_ITEMS_OVERRIDES                                                 \
  int ListInsert(ControlId list) override;                                           \
  void ListSetText(ControlId list, int item, int column, const Text& text) override; \
  Text ListGetText(ControlId list, int item, int column) override;                   \
  int ListCount(ControlId list) override;                                            \
  void ListClear(ControlId list) override

// The icon of a message box. The numbers are the Win32 MB_ICON* style flags of that icon.
enum class MessageIcon : std::uint8_t { None = 0, Error = 16, Warning = 48, Information = 64 };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void MessageBox(const Text& text, MessageIcon icon, const Text& caption) = 0;
  virtual void SetClipboard(const Text& text) = 0;
  // Opens UpdateWindow modally; returns when it has closed.
  virtual void ShowUpdateWindow() = 0;
};

class Threads {
 public:
  virtual ~Threads() = default;
  // Runs the routine on a new thread owned by the returned Worker: the owner keeps it as long as
  // the routine may touch the owner, and stops and joins it when it goes.
  virtual Worker StartThread(std::function<void(std::stop_token)> routine) = 0;
  // Blocks the calling thread; no events are processed. Negative counts as 0. Ends early when the
  // calling worker is asked to stop or the program is ending.
  virtual void Sleep(int milliseconds) = 0;
  // The window thread's events keep being processed until the time has passed.
  virtual void WaitProcessingEvents(int milliseconds) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // The whole file, and whether it is missing or could not be read (never an exception).
  virtual platform::FileRead ReadWholeFile(const std::filesystem::path& path) = 0;
  // Creates or replaces the whole file. The replacement is atomic: a failure leaves the old file.
  virtual bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) = 0;
  virtual bool DeleteFile(const std::filesystem::path& path) = 0;
  // Renames `replacement` over `target` in one step, giving it the permission bits of `target`.
  virtual bool ReplaceFile(const std::filesystem::path& replacement,
                           const std::filesystem::path& target) = 0;
  // Removes what an interrupted atomic write of `path` left beside it.
  virtual void RemoveStaleTemporaries(const std::filesystem::path& path) = 0;
  // Renames `path` to a free name, `path` + `suffix` (then ".1", ".2" …); the new name, or none.
  virtual std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                                         std::string_view suffix) = 0;
  // A new empty file in `directory` with a name of its own that starts with `prefix`; never an
  // existing file. Nothing when it cannot be created.
  virtual std::optional<std::filesystem::path> CreateUniqueFile(
      const std::filesystem::path& directory, std::string_view prefix) = 0;
  // Puts `replacement` in the place of `target` (with the permission bits of `target`) and keeps
  // the old `target` beside it under a name of its own (platform::KeptReplacement: where the old
  // file is kept, or where it was left when it could not be put back).
  virtual platform::KeptReplacement ReplaceKeepingOld(const std::filesystem::path& replacement,
                                                      const std::filesystem::path& target) = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Starts a program directly (no shell) and watches it until it shows that it runs, at most for
  // `patience` (platform::StartProgramWatched).
  virtual platform::ProgramStart RunProgram(const std::filesystem::path& program,
                                            std::chrono::milliseconds patience) = 0;
  // Ends the program: its windows close and it leaves its event loop with `code`, returning from
  // main in the ordinary way. Returns at once; the caller finishes what it is doing.
  virtual void EndProcess(int code) = 0;
  // The executable's folder, without trailing separator.
  virtual std::filesystem::path RunDirectory() = 0;
  virtual std::filesystem::path ExecutableName() = 0;
  // The file version of an executable ("2.0.0.0"); empty when it has none.
  virtual Text FileVersion(const std::filesystem::path& file) = 0;
};

// HTTP is not part of the run time: every client (page client, usage hit, reader, download
// object) is core code in net/ that the logic calls directly, the same on every system.
class Runtime : public Controls, public Dialogs, public Threads, public Files, public Process {};

}  // namespace quorvel
