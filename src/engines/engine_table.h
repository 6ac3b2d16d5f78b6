#pragma once
// Every engine quorvel-push sends to, in the order a run takes them. Adding an engine is one
// folder of its own (its protocol, its target and its description) and one row here.
#include <span>
#include <string>

#include "engines/engine_description.h"

namespace quorvel::cli {

std::span<const EngineDescription* const> Engines();

}  // namespace quorvel::cli
