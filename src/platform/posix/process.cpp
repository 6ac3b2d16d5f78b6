#include "platform/process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvel::platform {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The environment with the ready variable set to `fd` (or without it when fd < 0): an inherited
// one names a descriptor of some other program.
std::vector<std::string> ChildEnvironment(int fd) {
  const std::string prefix = std::string(kReadyPipeVariable) + "=";
  std::vector<std::string> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) entries.emplace_back(*e);
  }
  if (fd >= 0) entries.push_back(prefix + std::to_string(fd));
  return entries;
}

std::optional<StartedProgram> Spawn(const std::filesystem::path& program, int readyFd) {
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  std::vector<std::string> entries = ChildEnvironment(readyFd);
  std::vector<char*> envp;
  envp.reserve(entries.size() + 1);
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  // A dup2 onto itself clears close-on-exec in the child only: no other program started meanwhile
  // inherits the socket.
  if (readyFd >= 0 && ::posix_spawn_file_actions_adddup2(&actions, readyFd, readyFd) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return std::nullopt;
  }
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::nullopt;
  return StartedProgram{.id = pid};
}

// Whether the program has said that it runs; closes `ready` once the other end is gone.
bool SaidItRuns(Fd& ready, int waitMs) {
  if (ready.Get() < 0) {
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return false;
  }
  pollfd p{.fd = ready.Get(), .events = POLLIN, .revents = 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  char byte = 0;
  const ssize_t n = ::recv(ready.Get(), &byte, 1, MSG_DONTWAIT);
  if (n == 1) return true;
  if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) ready.Reset();
  return false;
}

}  // namespace

std::optional<StartedProgram> StartProgram(const std::filesystem::path& program) {
  return Spawn(program, -1);
}

WatchedProgram StartProgramWatched(const std::filesystem::path& program,
                                   std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  // A socket rather than a pipe: the new program's send cannot raise SIGPIPE (MSG_NOSIGNAL) when
  // this one is gone.
  int pair[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) pair[0] = pair[1] = -1;
  Fd ready(pair[0]);
  Fd given(pair[1]);
  const std::optional<StartedProgram> started = Spawn(program, given.Get());
  given.Reset();
  if (!started) return {};
  const Clock::time_point deadline = Clock::now() + patience;
  const auto pid = static_cast<pid_t>(started->id);
  for (;;) {
    if (SaidItRuns(ready, 20)) return {ProgramStart::Running, started};
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) > 0) {
      // It may have said so just before it ended.
      const bool said = SaidItRuns(ready, 0);
      return {said ? ProgramStart::Running : ProgramStart::Ended, started};
    }
    if (Clock::now() >= deadline) {
      if (SaidItRuns(ready, 0)) return {ProgramStart::Running, started};
      // Hung, or busy elsewhere: it must not run on beside the program that is put back.
      ::kill(pid, SIGKILL);
      (void)WaitForProgram(*started);
      return {ProgramStart::Silent, started};
    }
  }
}

void SayItRuns(std::uint64_t number) {
  // Only a socket: a stray value must not make the program write into a file of its own.
  struct stat st {};
  if (number <= 2 || number > static_cast<std::uint64_t>(INT_MAX)) return;
  const int fd = static_cast<int>(number);
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
  const char byte = '1';
  (void)::send(fd, &byte, 1, MSG_NOSIGNAL);
  ::close(fd);
}

int WaitForProgram(const StartedProgram& program) {
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(static_cast<pid_t>(program.id), &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

bool IsRunningProgramFile(const std::filesystem::path& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return false;
  const auto same = [&wanted](const std::string& exe) {
    struct stat st {};
    return ::stat(exe.c_str(), &st) == 0 && st.st_dev == wanted.st_dev &&
           st.st_ino == wanted.st_ino;
  };
  if (same("/proc/self/exe")) return true;
  // Every process whose executable this user may see: a program that an update renamed aside
  // still runs from that file while it waits for the new one.
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (proc == nullptr) return false;
  // readdir races only with other readers of the same stream, and this one is its own.
  while (const dirent* entry = ::readdir(proc.get())) {  // NOLINT(concurrency-mt-unsafe)
    const std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    if (same("/proc/" + std::string(name) + "/exe")) return true;
  }
  return false;
}

}  // namespace quorvel::platform
