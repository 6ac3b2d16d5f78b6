#include "engines/engine_table.h"

#include <array>

#include "engines/baidu/baidu_daily_engine.h"
#include "engines/baidu/baidu_engine.h"
#include "engines/bing/bing_engine.h"
#include "engines/google/google_engine.h"
#include "engines/indexnow/indexnow_engine.h"
#include "engines/shenma/shenma_engine.h"

namespace quorvel::cli {

std::span<const EngineDescription* const> Engines() {
  static const std::array<const EngineDescription*, 6> kEngines = {
      // Baidu's daily type before the ordinary one: its few links a day are worth the most, so
      // they go before a deadline or a signal can end the run.
      &kBaiduDailyEngine, &kBaiduEngine, &kIndexNowEngine,
      &kGoogleEngine,     &kBingEngine,  &kShenmaEngine,
  };
  return kEngines;
}

const EngineDescription* FindEngine(std::string_view name) {
  for (const EngineDescription* engine : Engines()) {
    if (engine->name == name) return engine;
  }
  return nullptr;
}

std::string EngineNames() {
  std::string names;
  for (const EngineDescription* engine : Engines()) {
    names += (names.empty() ? "" : ", ") + std::string(engine->name);
  }
  return names;
}

}  // namespace quorvel::cli
