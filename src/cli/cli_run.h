#pragma once
// quorvel-push as a routine: everything from outside (streams, environment, clock, sleep, the
// executable's folder) comes in through CliContext, so tests run it in-process.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_code.h"
#include "cli/local_time.h"
#include "cli/run_stop.h"
#include "messages/messages.h"

namespace quorvel::cli {

struct CliContext {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
  std::filesystem::path executableDir;  // where the default info.ini lives
  std::function<std::optional<std::string>(const char* name)> environment;
  // Seconds since 1970, UTC; the sending threads call it too (Retry-After dates).
  std::function<std::int64_t()> now;
  std::function<void(std::chrono::milliseconds)> sleep;         // called from the sending threads
  std::function<std::chrono::milliseconds(int retry)> backoff;  // empty: DefaultBackoff
  // Where an IndexNow key file is fetched from, given its address; empty: that address.
  std::function<std::string(const std::string& keyFileUrl)> keyFileAddress;
  // Told to stop by a signal or a deadline; empty: a run of its own that only --deadline stops.
  RunStop* stop = nullptr;
  Language language = Language::English;
  std::function<ZoneAt(std::int64_t)> zoneAt;  // the local zone at an instant; empty: the system's
  // Paces calls to an engine (its per-minute limit) with `sleep`; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> steadyNow;
  // Called when a run's log has its first line, or at once when none is written: warnings held
  // for it (main's of missing CA certificates) follow that line. Called again by later sites.
  std::function<void()> logBegun;
  // Called before standard output gets a machine format (`--json`, `history --csv`): on Windows
  // a redirected output then stays UTF-8 instead of taking the console's code page.
  std::function<void()> dataOutput;
};

// `args` without the program name. Returns the exit code.
int RunCli(const std::vector<std::string>& args, CliContext& context);

}  // namespace quorvel::cli
