#include "platform/process.h"

#include <string>

#include "platform/win32/windows_api.h"

namespace quorvel::platform {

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
  CloseHandle(info.hThread);
  return StartedProgram{.id = static_cast<long>(info.dwProcessId),
                        .process = std::shared_ptr<void>(info.hProcess, CloseHandle)};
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

}  // namespace quorvel::platform
