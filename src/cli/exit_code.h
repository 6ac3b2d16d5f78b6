#pragma once
// quorvel-push's exit codes, and what each means in the help.
#include <cstdint>

#include "messages/messages.h"

namespace quorvel::cli {

// Fixed for scripts. With several engines the highest wins, so the order matters.
enum ExitCode : std::uint8_t {
  kExitOk = 0,             // every link sent was accepted or skipped, or left for the next run
  kExitRefused = 1,        // some were refused or failed, or the deadline left some unsent
  kExitQuota = 2,          // the quota was spent before the engine took a link
  kExitUsage = 3,          // bad usage, settings or database
  kExitNoLinks = 4,        // no link could be collected
  kExitInterrupted = 130,  // ended by SIGINT or Ctrl-C (128 + SIGINT, as shells report it)
  kExitTerminated = 143,   // ended by SIGTERM, Ctrl-Break or the console closing (128 + SIGTERM)
};

struct ExitCodeMeaning {
  ExitCode code;
  MessageKey meaning;
};

// Every code, in the help's order.
inline constexpr ExitCodeMeaning kExitCodes[] = {
    {kExitOk,
     "every link sent was accepted, skipped as already sent, or left for the next run by --max or "
     "by a quota the engine used up during the run (once it took some links)"},
    {kExitRefused,
     "some were refused or failed, a source could not be read, or the deadline left links not "
     "sent, or the engine is paused after an earlier run met only \"too many requests\" or server "
     "errors"},
    {kExitQuota,
     "the quota was spent before the engine took a link: an earlier run found it spent for today, "
     "or the first links met \"over quota\" (status: the day's inspections ran out)"},
    {kExitUsage, "bad usage, settings or database"},
    {kExitNoLinks, "no link could be collected"},
    {kExitInterrupted, "ended by Ctrl-C (SIGINT)"},
    {kExitTerminated, "ended by SIGTERM or the console closing"},
};

}  // namespace quorvel::cli
