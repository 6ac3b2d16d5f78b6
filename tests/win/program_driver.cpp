/*
 * Drives a real copy of quorvel.exe from tests. The constructor copies the executable from beside
 * the test binary into a fresh temporary folder, optionally writes its info.ini there, and starts
 * it with that folder as working directory. The destructor kills the program if it is still
 * running and deletes the folder. `WaitForMainWindow` finds and caches the main window by class
 * and process id, and every control lookup goes through that cached handle, so it must be called
 * first. Messages go through `SendWithin`, so a hung program yields zeros instead of a stuck test.
 * List view queries that take pointers use a `RemoteBuffer` inside the program's own address
 * space.
 */
#include "win/program_driver.h"

#include <commctrl.h>

#include <thread>
#include <vector>

#include "win/control_ids.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;
// Upper bound for each sent message; past it the reply counts as 0.
constexpr UINT kSendTimeoutMs = 5000;

fs::path ThisExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // When the path is cut short the call returns the full buffer size, so only a shorter length
    // is complete; otherwise the buffer doubles (260, 520, ...) and the call is retried.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

fs::path NewFolder() {
  const fs::path base = fs::temp_directory_path();
  // `create_directory` returns false when the folder already exists, so the attempt number is
  // raised until a new one is made; other failures throw.
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path folder =
        base / ("quorvel-gui-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(::GetTickCount()) + "-" + std::to_string(attempt));
    if (fs::create_directory(folder)) return folder;
  }
}

LRESULT SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
  return static_cast<LRESULT>(result);
}

// Search key and result for `MatchWindow`; `found` stays null when no window matches.
struct FoundWindow {
  DWORD processId;
  const wchar_t* windowClass;
  bool visibleOnly;
  HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto& wanted = *reinterpret_cast<FoundWindow*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != wanted.processId) return TRUE;
  if (wanted.visibleOnly && !::IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  if (std::wstring_view(name) != wanted.windowClass) return TRUE;
  wanted.found = window;
  // Returning FALSE stops `EnumWindows` at the first match; TRUE goes on to the next top-level
  // window.
  return FALSE;
}

HWND FindTopWindow(DWORD processId, const wchar_t* windowClass, bool visibleOnly) {
  FoundWindow wanted{processId, windowClass, visibleOnly};
  ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

// Memory in the program's process for the structures a list view message fills in there.
class RemoteBuffer {
 public:
  // If the process cannot be opened or the memory cannot be committed, `address_` stays null and
  // `Valid` is false.
  RemoteBuffer(HWND window, std::size_t size) : size_(size) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    process_ =
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_ != nullptr) {
      address_ =
          ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
  }
  ~RemoteBuffer() {
    // `MEM_RELEASE` requires a size of 0 and frees the whole allocation.
    if (address_ != nullptr) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_ != nullptr) ::CloseHandle(process_);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Valid() const { return address_ != nullptr; }
  // The address is in the program's process: it is only passed in messages or used through `Read`
  // and `Write`, never dereferenced here.
  char* Address(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return ::WriteProcessMemory(process_, Address(offset), data, size, nullptr) != 0;
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return ::ReadProcessMemory(process_, Address(offset), data, size, nullptr) != 0;
  }

 private:
  std::size_t size_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

// Largest text, in wide characters, read from a list view or message box.
constexpr std::size_t kTextChars = 4096;

}  // namespace

bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is checked before the deadline, so with a zero timeout it is still tried once;
    // polling is every 20 ms.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::wstring Utf8ToWide(std::string_view utf8) {
  // An empty input would make the length query fail and return 0, so it returns early.
  if (utf8.empty()) return {};
  // The first call only measures, and the second converts into a string of that size.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  return wide;
}

ProgramDriver::ProgramDriver(std::optional<std::string> infoIni) : folder_(NewFolder()) {
  const fs::path program = folder_ / "quorvel.exe";
  fs::copy_file(ThisExecutable().parent_path() / "quorvel.exe", program);
  // `CREATE_NEW` is enough because the folder was just made empty.
  if (infoIni) {
    HANDLE file = ::CreateFileW((folder_ / "info.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, infoIni->data(), static_cast<DWORD>(infoIni->size()), &written, nullptr);
    ::CloseHandle(file);
  }
  // Quoted so a temporary path with spaces stays one argument; `CreateProcessW` may write to this
  // buffer, so it is a mutable string.
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The working directory is the new folder, so the program finds and writes info.ini there. On
  // failure `process_` stays null and `State` reports "not started".
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder_.c_str(), &startup, &started)) {
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    processId_ = started.dwProcessId;
  }
}

ProgramDriver::~ProgramDriver() {
  if (process_ != nullptr) {
    // Only a program still running is killed (code 99); the wait lets it release the folder's
    // files before they are removed.
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_, 99);
      ::WaitForSingleObject(process_, 10000);
    }
    ::CloseHandle(process_);
  }
  // The non-throwing overload keeps a failed delete from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

HWND ProgramDriver::WaitForMainWindow(std::chrono::milliseconds timeout) {
  PollUntil(
      [&] {
        // Only a visible main window counts, so the result is a window that is already shown.
        main_ = FindTopWindow(processId_, win::kMainWindowClass, true);
        return main_ != nullptr;
      },
      timeout);
  return main_;
}

std::string ProgramDriver::State() const {
  if (process_ == nullptr) return "not started";
  // The checks go from most to least final: ended, shown, created but hidden, no window.
  if (::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return "ended with code " + std::to_string(code);
  }
  if (FindTopWindow(processId_, win::kMainWindowClass, true) != nullptr) return "running, shown";
  if (FindTopWindow(processId_, win::kMainWindowClass, false) != nullptr) {
    return "running, MainWindow not shown";
  }
  return "running, no MainWindow";
}

HWND ProgramDriver::Control(std::string_view formName) const {
  // The form name maps to a dialog item id, and unknown names or a missing main window give null.
  const std::optional<int> item = win::DialogItemIdByName(Form::Main, formName);
  return item && main_ != nullptr ? ::GetDlgItem(main_, *item) : nullptr;
}

std::wstring ProgramDriver::Text(std::string_view formName) const {
  HWND control = Control(formName);
  if (control == nullptr) return {};
  const auto length = static_cast<std::size_t>(SendWithin(control, WM_GETTEXTLENGTH, 0, 0));
  // One more character for the terminator that `WM_GETTEXT` writes.
  std::wstring text(length + 1, L'\0');
  const auto got = static_cast<std::size_t>(
      SendWithin(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // The text may have shrunk between the two messages; if either timed out, the result is empty.
  text.resize(std::min(got, length));
  return text;
}

void ProgramDriver::SetText(std::string_view formName, const std::wstring& text) const {
  if (HWND control = Control(formName)) {
    SendWithin(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void ProgramDriver::Click(std::string_view formName) const {
  HWND control = Control(formName);
  if (control == nullptr) return;
  wchar_t name[16] = {};
  ::GetClassNameW(control, name, 16);
  // Buttons get `BM_CLICK`; any other control gets a posted left click at client point (2, 2).
  // Both are posted, so the program handles them later and callers poll for the effect.
  if (::lstrcmpiW(name, L"Button") == 0) {
    ::PostMessageW(control, BM_CLICK, 0, 0);
  } else {
    ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
}

bool ProgramDriver::BringToFront() const {
  if (main_ == nullptr) return false;
  if (::GetForegroundWindow() != main_) ::SetForegroundWindow(main_);
  // `SetForegroundWindow` can be refused, so the result is whatever the foreground window becomes
  // within the poll's timeout.
  return PollUntil([&] { return ::GetForegroundWindow() == main_; });
}

// Keys go through `SendInput` to the foreground window. With Shift held it sends four events:
// Shift down, key down, key up, Shift up. It returns true only if every event was inserted.
bool ProgramDriver::PressKey(WORD key, std::initializer_list<WORD> held) const {
  if (!BringToFront()) return false;
  std::vector<INPUT> inputs;
  const auto add = [&](WORD vk, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  for (const WORD h : held) add(h, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  for (const WORD h : held) add(h, KEYEVENTF_KEYUP);
  return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
         inputs.size();
}

std::string ProgramDriver::Focused() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus is read from the main window's GUI thread, and only a direct child of the main
  // window is reported by its form name.
  const DWORD thread = main_ != nullptr ? ::GetWindowThreadProcessId(main_, nullptr) : 0;
  if (thread == 0 || !::GetGUIThreadInfo(thread, &info) || info.hwndFocus == nullptr ||
      ::GetParent(info.hwndFocus) != main_) {
    return "(none)";
  }
  const std::optional<ControlId> id =
      win::ControlOfItem(Form::Main, ::GetDlgCtrlID(info.hwndFocus));
  return id ? std::string(FormName(*id)) : "(none)";
}

RECT ProgramDriver::Place(std::string_view formName) const {
  RECT r{};
  HWND control = Control(formName);
  if (control == nullptr) return r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, main_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int ProgramDriver::ListCount(std::string_view formName) const {
  HWND list = Control(formName);
  // -1 means no such control; 0 can also mean the message timed out.
  return list != nullptr ? static_cast<int>(SendWithin(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

std::wstring ProgramDriver::ListText(std::string_view formName, int item, int column) const {
  HWND list = Control(formName);
  if (list == nullptr) return {};
  // Layout: the `LVITEMW` at offset 0 and its text buffer right after it, so `pszText` points
  // inside the same allocation.
  RemoteBuffer remote(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  if (!remote.Valid()) return {};
  LVITEMW request{};
  request.iSubItem = column;
  request.cchTextMax = static_cast<int>(kTextChars);
  request.pszText = reinterpret_cast<wchar_t*>(remote.Address(sizeof(LVITEMW)));
  remote.Write(0, &request, sizeof request);
  // The reply is the number of characters copied, which is capped at `kTextChars` before reading.
  const auto length =
      static_cast<std::size_t>(SendWithin(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                                          reinterpret_cast<LPARAM>(remote.Address())));
  std::wstring text(std::min(length, kTextChars), L'\0');
  remote.Read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t));
  return text;
}

std::wstring ProgramDriver::ColumnTitle(std::string_view formName, int column) const {
  HWND list = Control(formName);
  if (list == nullptr) return {};
  RemoteBuffer remote(list, sizeof(LVCOLUMNW) + kTextChars * sizeof(wchar_t));
  if (!remote.Valid()) return {};
  LVCOLUMNW request{};
  request.mask = LVCF_TEXT;
  request.cchTextMax = static_cast<int>(kTextChars);
  request.pszText = reinterpret_cast<wchar_t*>(remote.Address(sizeof(LVCOLUMNW)));
  remote.Write(0, &request, sizeof request);
  // Zero means the column does not exist or the message timed out.
  if (SendWithin(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(remote.Address())) == 0) {
    return {};
  }
  // `LVM_GETCOLUMNW` returns no length, so the whole buffer is read and cut at the first null; the
  // committed pages start zeroed.
  std::wstring text(kTextChars, L'\0');
  remote.Read(sizeof(LVCOLUMNW), text.data(), text.size() * sizeof(wchar_t));
  text.resize(std::wcslen(text.c_str()));
  return text;
}

int ProgramDriver::ColumnWidth(std::string_view formName, int column) const {
  HWND list = Control(formName);
  // 0 when the control is missing or the message timed out.
  return list != nullptr ? static_cast<int>(
                               SendWithin(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0))
                         : 0;
}

// `#32770` is the dialog window class that message boxes use; the first visible one of the program
// is returned.
HWND ProgramDriver::FindMessageBox() const { return FindTopWindow(processId_, L"#32770", true); }

std::wstring ProgramDriver::MessageBoxText(HWND box) {
  // The message box shows its text in the static control with id 0xFFFF.
  HWND text = ::GetDlgItem(box, 0xFFFF);
  if (text == nullptr) return {};
  std::wstring value(kTextChars, L'\0');
  const auto got = static_cast<std::size_t>(
      SendWithin(text, WM_GETTEXT, value.size(), reinterpret_cast<LPARAM>(value.data())));
  // `WM_GETTEXT` reports the characters copied; the string is cut to that, at most `kTextChars`.
  value.resize(std::min(got, kTextChars));
  return value;
}

// Posting the OK command acts like pressing OK and returns before the box closes.
void ProgramDriver::DismissMessageBox(HWND box) {
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

std::optional<DWORD> ProgramDriver::WaitForExit(std::chrono::milliseconds timeout) {
  if (process_ == nullptr) return std::nullopt;
  // Returns nothing if the program never started or is still running after the timeout; the exit
  // code is read only once it has ended.
  if (::WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace quorvel::test
