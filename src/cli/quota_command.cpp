/*
 * Runs the quota query for every target whose description says it tells its quota, and prints one
 * answer per engine. Results go to `out` either as one JSON object per line or as a text line. Any
 * engine that tells no quota makes the run's exit code kExitRefused and gets a line on `err`. When
 * no target can tell its quota at all, the run stops at once with kExitUsage.
 */
#include "cli/quota_command.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/engine_messages.h"
#include "cli/visible_text.h"
#include "messages/messages.h"

namespace quorvel::cli {

ExitCode RunQuota(const std::vector<std::unique_ptr<Target>>& targets, bool json, std::ostream& out,
                  std::ostream& err) {
  // Targets that cannot tell their quota are left out silently; only the ones kept here are
  // queried and reported.
  std::vector<const Target*> asked;
  for (const std::unique_ptr<Target>& target : targets) {
    if (target->Description().tellsQuota) asked.push_back(target.get());
  }
  if (asked.empty()) {
    err << "quorvel-push: " << NoQuotaEngineMessage() << "\n";
    return kExitUsage;
  }
  // With one engine the lines are as they always were; with several each names its engine.
  const bool several = asked.size() > 1;
  ExitCode exitCode = kExitOk;
  for (const Target* target : asked) {
    const SendResult result = target->QueryQuota();
    const auto& remain = result.verdict.remain;
    const std::string& message = result.verdict.message;
    const std::string engine = target->Engine();
    // In JSON mode each engine gets a line whether or not a quota came, with "remain" null when it
    // did not.
    if (json) {
      const nlohmann::json reply = {
          {"engine", engine},
          {"remain", remain ? nlohmann::json(*remain) : nlohmann::json(nullptr)},
          {"http_status", result.httpStatus},
          {"message", message}};
      // Invalid UTF-8 in the API's message is replaced rather than making dump throw.
      out << reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (remain) {
      out << (several ? Tr("{}: remaining quota: {}", engine, *remain)
                      : Tr("remaining quota: {}", *remain))
          << "\n";
    }
    // One engine without a quota is enough for kExitRefused; the loop goes on to ask and print the
    // rest.
    if (remain) continue;
    exitCode = kExitRefused;
    std::string line;
    if (several) {
      line = message.empty() ? Tr("{}: the API told no quota", engine)
                             : Tr("{}: the API told no quota: {}", engine, Visible(message));
    } else {
      line = message.empty() ? Tr("the API told no quota")
                             : Tr("the API told no quota: {}", Visible(message));
    }
    err << "quorvel-push: " << line << "\n";
  }
  return exitCode;
}

}  // namespace quorvel::cli
