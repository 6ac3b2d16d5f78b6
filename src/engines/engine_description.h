#pragma once
// One engine described once: its name, where its key and options come from, how its target is
// made, and its quota's day. The engine table (engine_table.h) lists every engine's description;
// the run's targets, --quota, the help's engine sections and the "no engine" messages read it.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/day_zone.h"
#include "engines/transport.h"
#include "messages/messages.h"
#include "text/text.h"

namespace quorvel::cli {

class Inspector;
class Target;

struct EngineOption {
  std::string_view name;      // "--indexnow-endpoint"
  std::string_view argument;  // the value's name in the help: "URL"
  MessageKey help;
  bool repeatable = false;  // every value is kept, in order; else the last one counts
};

// A variable's value; nothing when it is unset or empty.
using EngineEnvironment = std::function<std::optional<std::string>(const char* name)>;

// The engines' own options as the command line gave them (UTF-8), by name.
using GivenEngineOptions = std::map<std::string, std::vector<std::string>, std::less<>>;

// What the command line, the environment and info.ini give the engines of a run.
struct EngineInputs {
  GivenEngineOptions given;
  EngineEnvironment environment;
  Text settingsApi;       // info.ini's webmaster-tools address (CP936): Baidu's default
  std::size_t batch = 0;  // --batch; 0: one request per link
  Transport transport;
  std::string quotaSite;  // the site --quota asks about, for an engine that asks per site
  // Tests: where a key file is fetched from, given its address; empty: that address.
  std::function<std::string(const std::string& keyFileUrl)> keyFileAddress;

  // The last value given for `option`, or nothing.
  std::optional<std::string> Given(std::string_view option) const;
  // The option, else the environment variable; `from` names which one gave it.
  std::optional<std::string> GivenOr(std::string_view option, const char* variable,
                                     std::string* from = nullptr) const;
};

// An engine's target when it is given a key; none when it is not; `error` (a usage error, exit 3,
// before anything is collected) when what is given cannot be used.
struct EngineSetup {
  std::unique_ptr<Target> target;
  std::unique_ptr<Inspector> inspector;  // an engine that tells per page whether it is indexed
  std::string error;
};

struct EngineDescription {
  std::string_view name;                  // in the history, the output and --json: "baidu"
  MessageKey section;                     // the help's title over the engine's options
  std::span<const EngineOption> options;  // in the help's order; the first gives its key
  std::string_view keyVariable;           // the variable that gives the key otherwise
  bool tellsQuota = false;                // --quota asks it
  DayZone quotaDay;                       // the zone whose midnight ends its quota day
  bool tellsIndex = false;                // its setup gives an Inspector with its target
  std::string_view crawler = "*";         // its crawler's robots.txt name: "Baiduspider"
  bool fedBySettings = false;             // info.ini's webmaster-tools address is its key
  EngineSetup (*setup)(const EngineInputs& inputs) = nullptr;

  std::string_view KeyOption() const { return options.empty() ? "" : options.front().name; }
};

// An endpoint option's value, else its default, checked: an http or https address; `error` says
// what is wrong.
bool ReadEndpoint(const EngineInputs& inputs, std::string_view option, std::string_view fallback,
                  Text& endpoint, std::string& error);

// Whether `address`, given by `from` (an option, a variable, "info.ini"), is an http or https
// address a request can go to; `error` says what is wrong otherwise, naming where the address
// came from and never the address, which may hold a token.
bool CheckEngineAddress(std::string_view address, std::string_view from, std::string& error);

}  // namespace quorvel::cli
