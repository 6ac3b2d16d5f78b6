#pragma once
// The messages that name the engines a run could have had, read from the engine table.
#include <string>

namespace quorvel::cli {

// No engine is given its key: how to give the link-submission API its address, or another
// engine its key.
std::string NoEngineMessage();

// --quota without an engine that can tell its quota.
std::string NoQuotaEngineMessage();

// status without an engine that tells whether pages are indexed.
std::string NoStateEngineMessage();

}  // namespace quorvel::cli
