#pragma once
// The row of Baidu's daily submission (快速收录) in the engine table: the ordinary API's address
// with "type=daily", a small quota of its own, its own history and remembered state.
#include "engines/engine_description.h"

namespace quorvel::cli {

extern const EngineDescription kBaiduDailyEngine;

}  // namespace quorvel::cli
