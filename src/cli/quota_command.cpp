#include "cli/quota_command.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/link_outcome.h"

namespace quorvel::cli {

int RunQuota(const std::vector<std::unique_ptr<Target>>& targets, bool json, std::ostream& out,
             std::ostream& err) {
  std::vector<const Target*> asked;
  for (const std::unique_ptr<Target>& target : targets) {
    if (target->TellsQuota()) asked.push_back(target.get());
  }
  if (asked.empty()) {
    err << "quorvel-push: --quota needs an API address (--api) or a Bing key (--bing-key)\n";
    return kExitUsage;
  }
  // With one engine the lines are as they always were; with several each names its engine.
  const bool several = asked.size() > 1;
  int exitCode = kExitOk;
  for (const Target* target : asked) {
    const SendResult result = target->QueryQuota();
    const auto& remain = result.verdict.remain;
    const std::string label = several ? target->Engine() + ": " : "";
    if (json) {
      const nlohmann::json reply = {
          {"engine", target->Engine()},
          {"remain", remain ? nlohmann::json(*remain) : nlohmann::json(nullptr)},
          {"http_status", result.httpStatus},
          {"message", result.verdict.message}};
      out << reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (remain) {
      out << label << "remaining quota: " << *remain << "\n";
    }
    if (remain) continue;
    exitCode = kExitRefused;
    err << "quorvel-push: " << label << "the API told no quota";
    if (!result.verdict.message.empty()) err << ": " << result.verdict.message;
    err << "\n";
  }
  return exitCode;
}

}  // namespace quorvel::cli
