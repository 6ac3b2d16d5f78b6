#pragma once
// Why a source (a page, a sitemap or feed) could not be read: the same reason codes as a link's,
// in the user's words with the host, for the log, --json's source_errors and the exit code.
#include <string>

#include "engines/failure_reason.h"
#include "sources/link_sources.h"

namespace quorvel::cli {

struct SourceFailure {
  FailureReason reason = FailureReason::None;  // None: not a fetch that failed (a bad document)
  std::string words;                           // in the user's language, naming the host
};

// The failure of a source whose `error` is set.
SourceFailure SourceFailureOf(const SourceReport& source);

}  // namespace quorvel::cli
