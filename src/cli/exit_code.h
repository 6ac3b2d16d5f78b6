#pragma once
// quorvel-push's exit codes.
#include <cstdint>

namespace quorvel::cli {

// Fixed for scripts. With several engines the highest wins, so the order matters.
enum ExitCode : std::uint8_t {
  kExitOk = 0,             // every link sent was accepted or skipped
  kExitRefused = 1,        // some were refused or failed, or the deadline left some unsent
  kExitQuota = 2,          // the quota ran out
  kExitUsage = 3,          // bad usage, settings or database
  kExitNoLinks = 4,        // no link could be collected
  kExitInterrupted = 130,  // ended by SIGINT or Ctrl-C (128 + SIGINT, as shells report it)
  kExitTerminated = 143,   // ended by SIGTERM, Ctrl-Break or the console closing (128 + SIGTERM)
};

}  // namespace quorvel::cli
