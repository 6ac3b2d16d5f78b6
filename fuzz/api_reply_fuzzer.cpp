// ParseApiReply and JudgeReply over any reply: never a throw; one verdict per link; retries only
// for 5xx, 429 and no reply; never more links accepted than the reply's "success", or its
// "success_daily" for the daily type, whose "remain_daily" is the quota told; a spent quota
// leaves "remain" at 0 or below; a parsed reply serialised again reads back the same.
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engines/baidu/api_reply.h"
#include "fuzz_texts.h"

using namespace quorvel::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 2, 4);
  static const int kStatuses[] = {0, 200, 201, 204, 301, 400, 401, 403, 404, 429, 500, 503, 599};
  const int status = kStatuses[in.Flag(0) % std::size(kStatuses)];
  const std::string body(in.Text(0));
  std::vector<std::string> links;
  for (std::size_t i = 1; i < 4 && i <= 1u + in.Flag(1) % 3u; ++i) links.emplace_back(in.Text(i));

  const ApiReply reply = ParseApiReply(body);
  const RequestVerdict verdict = JudgeReply(status, "712", body, links);
  FUZZ_CHECK(verdict.links.size() == links.size());
  FUZZ_CHECK(verdict.retry == (status == 0 || status == 429 || status >= 500));
  const auto accepted =
      std::count_if(verdict.links.begin(), verdict.links.end(),
                    [](const LinkVerdict& v) { return v.outcome == Outcome::Accepted; });
  if (accepted > 0) {
    FUZZ_CHECK(status >= 200 && status < 300 && reply.Success().has_value());
    FUZZ_CHECK(accepted <= *reply.Success());
    FUZZ_CHECK(verdict.remain == reply.Remain());
    // The daily type's own counts decide, whatever the ordinary ones say.
    if (reply.Daily())
      FUZZ_CHECK(reply.successDaily.has_value() && accepted <= *reply.successDaily);
  }
  if (verdict.quotaExhausted) FUZZ_CHECK(verdict.remain.has_value() && *verdict.remain <= 0);
  for (const LinkVerdict& v : verdict.links) {
    FUZZ_CHECK(v.outcome != Outcome::Skipped && v.outcome != Outcome::NotSent &&
               v.outcome != Outcome::WouldSend);
  }

  if (reply.isObject) {
    nlohmann::json again = nlohmann::json::object();
    if (reply.success) again["success"] = *reply.success;
    if (reply.remain) again["remain"] = *reply.remain;
    if (reply.successDaily) again["success_daily"] = *reply.successDaily;
    if (reply.remainDaily) again["remain_daily"] = *reply.remainDaily;
    if (reply.error) again["error"] = *reply.error;
    again["message"] = reply.message;
    again["not_same_site"] = reply.notSameSite;
    again["not_valid"] = reply.notValid;
    const ApiReply back = ParseApiReply(again.dump());
    FUZZ_CHECK(back.isObject && back.success == reply.success && back.remain == reply.remain &&
               back.successDaily == reply.successDaily && back.remainDaily == reply.remainDaily &&
               back.error == reply.error && back.message == reply.message &&
               back.notSameSite == reply.notSameSite && back.notValid == reply.notValid);
  }
  return 0;
}
