#pragma once
// Every engine quorvel-push sends to, in the order a run takes them. Adding an engine is one
// folder of its own (its protocol, its target and its description) and one row here.
#include <span>
#include <string>
#include <string_view>

#include "engines/engine_description.h"

namespace quorvel::cli {

std::span<const EngineDescription* const> Engines();

// The engine of that name; null when there is none.
const EngineDescription* FindEngine(std::string_view name);

// Every engine's name in the table's order: "baidu, indexnow, ...".
std::string EngineNames();

}  // namespace quorvel::cli
