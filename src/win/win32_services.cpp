// The run time's dialogs, threads, files and process operations on Win32 (the controls are in
// win32_runtime.cpp).
#include <algorithm>
#include <chrono>
#include <cwchar>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "win/message_loop.h"
#include "win/win32_runtime.h"
#include "win/win_text.h"

namespace quorvel::win {
namespace {

struct GlobalDeleter {
  void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using GlobalMemory = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalDeleter>;

// Another program may hold the clipboard for a moment.
bool OpenClipboardSoon(HWND owner) {
  constexpr int kAttempts = 10;
  constexpr DWORD kAttemptGapMs = 10;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (::OpenClipboard(owner)) return true;
    ::Sleep(kAttemptGapMs);
  }
  return false;
}

}  // namespace

void Win32Runtime::MessageBox(const Text& text, MessageIcon icon, const Text& caption) {
  bridge_.OnWindowThread([&] {
    // Modal to the window in front: UpdateWindow while it is open, else a shown MainWindow.
    HWND owner = FormWindow(Form::Update);
    if (owner == nullptr) owner = FormWindow(Form::Main);
    if (owner != nullptr && !::IsWindowVisible(owner)) owner = nullptr;
    ::MessageBoxW(owner, ToWide(text).c_str(), ToWide(caption).c_str(),
                  MB_OK | static_cast<UINT>(icon));
  });
}

void Win32Runtime::SetClipboard(const Text& text) {
  bridge_.OnWindowThread([&] {
    const std::wstring wide = ToWide(text);
    GlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t)));
    if (!memory) return;
    auto* target = static_cast<wchar_t*>(::GlobalLock(memory.get()));
    if (target == nullptr) return;
    std::wmemcpy(target, wide.c_str(), wide.size() + 1);
    ::GlobalUnlock(memory.get());
    if (!OpenClipboardSoon(bridge_.Window())) return;
    ::EmptyClipboard();
    // The clipboard owns the memory once it has taken it.
    if (::SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr) (void)memory.release();
    ::CloseClipboard();
  });
}

void Win32Runtime::ProcessEventsFor(int milliseconds) {
  ProcessMessagesUntil({},
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
}

void Win32Runtime::QuitEventLoops(int code) {
  // Every message loop of the window's thread ends, a modal one included: each hands WM_QUIT on
  // to the loop around it (message_loop.h).
  ::PostQuitMessage(code);
}

Text Win32Runtime::FileVersion(const std::filesystem::path& file) {
  // A bare name is looked for in the program's folder, not along the DLL search path.
  const std::filesystem::path path = file.is_relative() ? RunDirectory() / file : file;
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<BYTE> data(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};

  struct Translation {
    WORD language;
    WORD codePage;
  };
  std::vector<Translation> translations;
  void* value = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) &&
      value != nullptr) {
    const auto* first = static_cast<const Translation*>(value);
    translations.assign(first, first + length / sizeof(Translation));
  }
  translations.push_back({0x0409, 1200});  // U.S. English, UTF-16: what most resources name
  for (const Translation& t : translations) {
    wchar_t block[64];
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", t.language, t.codePage);
    if (::VerQueryValueW(data.data(), block, &value, &length) && value != nullptr && length > 0) {
      const auto* text = static_cast<const wchar_t*>(value);
      return FromWide(std::wstring_view(text, ::wcsnlen(text, length)));
    }
  }
  return {};
}

}  // namespace quorvel::win
