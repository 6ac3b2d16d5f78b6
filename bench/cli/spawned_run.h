#pragma once
// Runs a program with its output thrown away and measures it: exit code, wall time and peak
// memory (max RSS).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quorvel::bench {

struct Measured {
  int exitCode;
  double seconds;
  long maxRssKiB;
};

inline Measured RunProgram(const std::string& exe, std::vector<std::string> args) {
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // QUORVEL_BENCH_LOG=FOLDER keeps each run's output there (run-N.out, run-N.err) to see why a
  // run failed; by default it is thrown away.
  static int runs = 0;
  const char* keep = std::getenv("QUORVEL_BENCH_LOG");
  const std::string base = keep != nullptr && *keep != '\0'
                               ? std::string(keep) + "/run-" + std::to_string(++runs)
                               : std::string();
  const std::string out = base.empty() ? "/dev/null" : base + ".out";
  const std::string err = base.empty() ? "/dev/null" : base + ".err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds, usage.ru_maxrss};
}

}  // namespace quorvel::bench
