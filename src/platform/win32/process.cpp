#include "platform/process.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace quorvel::platform {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring ReadyVariable() {
  return std::wstring(kReadyPipeVariable.begin(), kReadyPipeVariable.end());
}

// This process's environment with the ready variable set to `pipe` (an inherited one names a
// handle of some other program), as CreateProcessW takes it: "name=value" strings, each closed by
// a zero, and one more zero.
std::wstring ChildEnvironment(HANDLE pipe) {
  const std::wstring prefix = ReadyVariable() + L"=";
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      if (::_wcsnicmp(entry, prefix.c_str(), prefix.size()) == 0) continue;
      block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
  }
  block += prefix + std::to_wstring(reinterpret_cast<std::uintptr_t>(pipe));
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::optional<StartedProgram> Started(const PROCESS_INFORMATION& info) {
  ::CloseHandle(info.hThread);
  return StartedProgram{.id = static_cast<long>(info.dwProcessId),
                        .process = std::shared_ptr<void>(info.hProcess, ::CloseHandle)};
}

// Starts `program` with `pipe` as the one handle it inherits.
std::optional<StartedProgram> SpawnWithPipe(const std::filesystem::path& program, HANDLE pipe) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return std::nullopt;
  // Only the pipe crosses over, not whatever else of this process is inheritable.
  HANDLE inherited[] = {pipe};
  std::optional<StartedProgram> result;
  if (::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  sizeof inherited, nullptr, nullptr)) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    std::wstring environment = ChildEnvironment(pipe);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                         environment.data(), nullptr, &startup.StartupInfo, &info)) {
      result = Started(info);
    }
  }
  ::DeleteProcThreadAttributeList(attributes);
  return result;
}

// Whether the program has said that it runs; lets go of `ready` once the other end is gone.
bool SaidItRuns(Handle& ready) {
  if (!ready) return false;
  DWORD available = 0;
  if (!::PeekNamedPipe(ready.get(), nullptr, 0, nullptr, &available, nullptr)) {
    // The other end is closed, so a read cannot block: it gives what was written before.
    char byte = 0;
    DWORD read = 0;
    const bool said = ::ReadFile(ready.get(), &byte, 1, &read, nullptr) && read == 1;
    ready.reset();  // closed: from now on only its end or the patience can tell
    return said;
  }
  return available > 0;
}

}  // namespace

std::optional<StartedProgram> StartProgram(const std::filesystem::path& program) {
  // No shell: the program itself, its quoted path as the whole command line.
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return std::nullopt;
  }
  return Started(info);
}

WatchedProgram StartProgramWatched(const std::filesystem::path& program,
                                   std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                  .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  std::optional<StartedProgram> started;
  Handle ready;
  if (::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    ready.reset(readEnd);
    const Handle given(writeEnd);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    started = SpawnWithPipe(program, writeEnd);
  }
  // Without the pipe the program could never say that it runs: it is not started at all.
  if (!started) return {};
  const Clock::time_point deadline = Clock::now() + patience;
  for (;;) {
    if (SaidItRuns(ready)) return {ProgramStart::Running, started};
    if (::WaitForSingleObject(started->process.get(), 20) == WAIT_OBJECT_0) {
      // It may have said so just before it ended.
      return {SaidItRuns(ready) ? ProgramStart::Running : ProgramStart::Ended, started};
    }
    if (Clock::now() >= deadline) {
      if (SaidItRuns(ready)) return {ProgramStart::Running, started};
      // Ended and waited for: a running program's file cannot be replaced, and the old one is
      // about to be put back over it.
      ::TerminateProcess(started->process.get(), 1);
      ::WaitForSingleObject(started->process.get(), INFINITE);
      return {ProgramStart::Silent, started};
    }
  }
}

void SayItRuns(std::uint64_t number) {
  if (number == 0) return;
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
  // Only a pipe: a stray value must not make the program write into a file of its own.
  if (::GetFileType(pipe) != FILE_TYPE_PIPE) return;
  DWORD written = 0;
  ::WriteFile(pipe, "1", 1, &written, nullptr);
  ::CloseHandle(pipe);
}

int WaitForProgram(const StartedProgram& program) {
  HANDLE process = program.process.get();
  if (process == nullptr) return -1;
  DWORD code = 0;
  const bool ok =
      WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  return ok ? static_cast<int>(code) : -1;
}

std::filesystem::path ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool IsRunningProgramFile(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::equivalent(file, ExecutablePath(), ec);
}

}  // namespace quorvel::platform
