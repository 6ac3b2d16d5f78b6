#include "engines/engine_table.h"

#include <array>

#include "engines/baidu/baidu_engine.h"
#include "engines/bing/bing_engine.h"
#include "engines/google/google_engine.h"
#include "engines/indexnow/indexnow_engine.h"

namespace quorvel::cli {

std::span<const EngineDescription* const> Engines() {
  static const std::array<const EngineDescription*, 4> kEngines = {
      &kBaiduEngine,
      &kIndexNowEngine,
      &kGoogleEngine,
      &kBingEngine,
  };
  return kEngines;
}

}  // namespace quorvel::cli
