/*
 * Builds the translated errors that tell the user which engine options would let a command run,
 * scanning the engine table so each engine's key option is named from its own entry.
 */
#include "cli/engine_messages.h"

#include <string>
#include <vector>

#include "engines/engine_table.h"
#include "messages/messages.h"

namespace quorvel::cli {

std::string NoEngineMessage() {
  // The engine info.ini's address feeds, as the window's, comes first; then every other.
  const EngineDescription* fed = Engines().front();
  std::vector<std::string> others;
  for (const EngineDescription* engine : Engines()) {
    // The last engine marked fedBySettings wins; if none is marked, the table's first engine
    // stands in, so the table must not be empty.
    if (engine->fedBySettings) fed = engine;
  }
  for (const EngineDescription* engine : Engines()) {
    if (engine != fed) others.emplace_back(engine->KeyOption());
  }
  return Tr(
      "no API address: give {}, set {}, or set the webmaster-tools address in the window; "
      "or give {}",
      fed->KeyOption(), fed->keyVariable, OrList(others));
}

std::string NoQuotaEngineMessage() {
  // Only engines with tellsQuota are offered, joined by OrList into one "a or b" phrase.
  std::vector<std::string> keys;
  for (const EngineDescription* engine : Engines()) {
    if (engine->tellsQuota) keys.emplace_back(engine->KeyOption());
  }
  return Tr("--quota needs an engine that tells its quota: give {}", OrList(keys));
}

std::string NoStateEngineMessage() {
  std::vector<std::string> keys;
  for (const EngineDescription* engine : Engines()) {
    if (engine->tellsIndex) keys.emplace_back(engine->KeyOption());
  }
  return Tr("status needs an engine that tells whether pages are indexed: give {}", OrList(keys));
}

}  // namespace quorvel::cli
