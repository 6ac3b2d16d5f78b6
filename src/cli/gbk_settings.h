#pragma once
// The settings quorvel-push turns into GBK (CP936), as the window holds them: the collection
// page, rule and domain, Baidu's addresses and header lines. One holding a character GBK lacks
// would become "?" and mean something else without a word (a rule that matches other links), so
// the run is refused instead.
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "engines/engine_description.h"
#include "job/settings_file.h"

namespace quorvel::cli {

// What the first such setting is and which character it holds, in words; nothing when every
// setting the run uses converts. `iniUtf8`: info.ini's values as written when it is UTF-8 that
// lost characters (DecodeSettingsFile); a value a flag or variable replaces is not weighed.
std::optional<std::string> SettingGbkCannotHold(const CliOptions& options,
                                                const std::optional<Settings>& iniUtf8,
                                                const EngineEnvironment& environment);

}  // namespace quorvel::cli
