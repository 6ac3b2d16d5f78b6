#pragma once
// Processes, on the system's own calls (posix/ or win32/).
#include <filesystem>
#include <memory>
#include <optional>

namespace quorvel::platform {

// A program started by StartProgram; only tests wait for one.
struct StartedProgram {
  long id = 0;  // the process id
  // Windows: the process handle, so a wait still finds a program that has already ended; closed
  // with the last copy. Unused on POSIX (the unreaped child keeps its id).
  std::shared_ptr<void> process;
};

// Starts a program directly (no shell, no arguments) without waiting for it; nothing when it
// cannot be started.
std::optional<StartedProgram> StartProgram(const std::filesystem::path& program);

// Waits for a started program to end: its exit code, or -1 when it did not exit normally.
int WaitForProgram(const StartedProgram& program);

// The running executable's full path; empty when the system cannot tell.
std::filesystem::path ExecutablePath();

}  // namespace quorvel::platform
