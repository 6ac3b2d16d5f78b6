#pragma once
// Processes, on the system's own calls (posix/ or win32/).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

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

// How a started program fared while it was watched.
enum class ProgramStart {
  Running,     // it said that it runs
  Ended,       // it ended without saying so, whatever its exit status
  Silent,      // it said nothing for the whole patience and has been ended
  NotStarted,  // it could not be started at all
};

struct WatchedProgram {
  ProgramStart outcome = ProgramStart::NotStarted;
  // When it started. Ended and Silent ones have been waited for: they run no more.
  std::optional<StartedProgram> program;
};

// Starts a program as StartProgram does and watches it until it shows that it runs: it calls
// ReportRunning() (a pipe handed to it says so). Only that word counts: a program still silent
// after `patience` is ended (killed, and waited for, so its file is free again), and one that
// ends without the word has not started either.
WatchedProgram StartProgramWatched(const std::filesystem::path& program,
                                   std::chrono::milliseconds patience);

// In a program that StartProgramWatched started: tells the program that is watching it that this
// one runs. Once; does nothing in a program started any other way.
void ReportRunning();

// The environment variable that hands the pipe's writing end (its number) to the new program.
inline constexpr std::string_view kReadyPipeVariable = "QUORVEL_READY_PIPE";

// Whether a program that StartProgramWatched started is watching this one: its old file must then
// stay where it is, for it may yet be put back.
bool WatchedByItsStarter();

// The system's half of ReportRunning: writes the word into the socket or pipe `number` names,
// when it is one.
void SayItRuns(std::uint64_t number);

// Waits for a started program to end: its exit code, or -1 when it did not exit normally.
int WaitForProgram(const StartedProgram& program);

// The running executable's full path; empty when the system cannot tell.
std::filesystem::path ExecutablePath();

// Whether `file` is the file of this program or, on POSIX, of any other running process this user
// may look at (/proc/PID/exe); such a file is never cleaned away. Windows is asked about this
// program only: it refuses to delete any running program's file anyway.
bool IsRunningProgramFile(const std::filesystem::path& file);

}  // namespace quorvel::platform
