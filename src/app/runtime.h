#pragma once
// The run-time interface: every handler of the program runs against it, so the Qt program and
// the in-memory run time of the tests drive the same logic. Each operation is one whole operation:
// the Qt run time carries a call from any thread out on the window's thread and returns its result.
// Once shutdown has begun, calls return at once with empty results.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "text/text.h"

namespace quorvel {

class Controls {
 public:
  virtual ~Controls() = default;
  // Edit-box text or label caption.
  virtual Text GetText(ControlId id) = 0;
  virtual void SetText(ControlId id, const Text& text) = 0;
  virtual bool IsVisible(ControlId id) = 0;
  virtual void SetVisible(ControlId id, bool visible) = 0;
  virtual void SetEnabled(ControlId id, bool enabled) = 0;
  virtual void BringToFront(ControlId id) = 0;
  virtual int Left(ControlId id) = 0;
  virtual void SetLeft(ControlId id, int x) = 0;
  virtual int WindowWidth(Form form) = 0;
  // 0 stops the timer.
  virtual void SetTimerPeriod(ControlId timer, int milliseconds) = 0;
  virtual int TimerPeriod(ControlId timer) = 0;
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

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  static constexpr int kInformationIcon = 64;
  virtual void MessageBox(const Text& text, int flags, const Text& caption) = 0;
  virtual void SetClipboard(const Text& text) = 0;
  // Opens UpdateWindow modally; returns when it has closed.
  virtual void ShowUpdateWindow() = 0;
};

class Threads {
 public:
  virtual ~Threads() = default;
  // Runs the routine on a new thread that nobody waits for.
  virtual void StartThread(std::function<void()> routine) = 0;
  // Blocks the calling thread; no events are processed. Negative counts as 0.
  virtual void Sleep(int milliseconds) = 0;
  // The window thread's events keep being processed until the time has passed.
  virtual void WaitProcessingEvents(int milliseconds) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // The whole file; empty when missing or unreadable.
  virtual Bytes ReadFile(const std::filesystem::path& path) = 0;
  // Creates or replaces the whole file. The replacement is atomic: a failure leaves the old file.
  virtual bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) = 0;
  virtual bool DeleteFile(const std::filesystem::path& path) = 0;
  // Renames `replacement` over `target` in one step, giving it the permission bits of `target`.
  virtual bool ReplaceFile(const std::filesystem::path& replacement,
                           const std::filesystem::path& target) = 0;
  virtual bool Exists(const std::filesystem::path& path) = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Starts a program directly (no shell) without waiting for it.
  virtual bool RunProgram(const std::filesystem::path& program) = 0;
  // Ends the process at once.
  virtual void EndProcess(int code) = 0;
  // The executable's folder, without trailing separator.
  virtual std::filesystem::path RunDirectory() = 0;
  virtual std::filesystem::path ExecutableName() = 0;
  // Eleven texts, the first being the file version; all empty when there is none.
  virtual std::array<Text, 11> VersionTexts(const std::filesystem::path& file) = 0;
};

class HttpReader {
 public:
  virtual ~HttpReader() = default;
  // GET of the whole resource; empty bytes when it cannot be read.
  virtual Bytes HttpRead(const std::string& url) = 0;
};

class Runtime : public Controls,
                public Dialogs,
                public Threads,
                public Files,
                public Process,
                public HttpReader {};

}  // namespace quorvel
