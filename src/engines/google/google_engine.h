#pragma once
// Google's row of the engine table: its options, where its key comes from, its target.
#include "engines/engine_description.h"

namespace quorvel::cli {

extern const EngineDescription kGoogleEngine;

}  // namespace quorvel::cli
