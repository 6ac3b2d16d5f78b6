#pragma once
// Shenma's row of the engine table: its option, where its address comes from, its target.
#include "engines/engine_description.h"

namespace quorvel::cli {

extern const EngineDescription kShenmaEngine;

}  // namespace quorvel::cli
