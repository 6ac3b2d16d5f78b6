// Shenma's reply reader and the history key of its push address: never a throw; one verdict per
// link; links are taken only on a 2xx whose returnCode is 200; retried exactly after no reply,
// 429, 5xx and returnCode 500; a spent quota is said for every link with nothing left; a refused
// token stops the engine; a parsed reply serialised again reads back the same; the body gives
// the links back; the history key and the site of an address depend on neither its user name nor
// its token.
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engines/engine_address.h"
#include "engines/shenma/shenma_protocol.h"
#include "fuzz_texts.h"

using namespace quorvel::cli;

namespace {

std::string PushAddress(std::string_view site, std::string_view user, std::string_view token) {
  return "https://data.zhanzhang.sm.cn/push?site=" + std::string(site) +
         "&user_name=" + std::string(user) + "&resource_name=mip_add&token=" + std::string(token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 2, 5);
  static const int kStatuses[] = {0, 200, 201, 202, 204, 302, 400, 401, 403, 404, 429, 500, 503};
  const int status = kStatuses[in.Flag(0) % std::size(kStatuses)];
  const std::size_t count = 1u + in.Flag(1) % 3u;
  const std::string_view body = in.Text(0);

  const ShenmaReply reply = ParseShenmaReply(body);
  const RequestVerdict verdict = JudgeShenmaReply(status, "712", body, count);
  FUZZ_CHECK(verdict.links.size() == count);
  const bool overloaded = status == 0 || status == 429 || status >= 500;
  FUZZ_CHECK(verdict.retry == (overloaded || reply.returnCode == 500));
  const auto all = [&](Outcome outcome) {
    return std::all_of(verdict.links.begin(), verdict.links.end(),
                       [&](const LinkVerdict& v) { return v.outcome == outcome; });
  };
  const bool taken =
      std::any_of(verdict.links.begin(), verdict.links.end(),
                  [](const LinkVerdict& v) { return v.outcome == Outcome::Accepted; });
  if (taken) {
    FUZZ_CHECK(status >= 200 && status < 300 && reply.returnCode == 200);
    FUZZ_CHECK(all(Outcome::Accepted));
  }
  FUZZ_CHECK(verdict.quotaExhausted == (!overloaded && reply.returnCode == 202));
  if (verdict.quotaExhausted) FUZZ_CHECK(verdict.remain == 0 && all(Outcome::QuotaExhausted));
  FUZZ_CHECK(verdict.keyRefused == (!overloaded && reply.returnCode == 201));
  if (verdict.keyRefused) FUZZ_CHECK(verdict.stopRun && all(Outcome::Refused));
  for (const LinkVerdict& v : verdict.links) {
    FUZZ_CHECK(v.outcome != Outcome::Skipped && v.outcome != Outcome::NotSent &&
               v.outcome != Outcome::WouldSend);
  }

  if (reply.isObject) {
    nlohmann::json again = {{"errorMsg", reply.errorMsg}};
    if (reply.returnCode) again["returnCode"] = *reply.returnCode;
    const ShenmaReply back = ParseShenmaReply(again.dump());
    FUZZ_CHECK(back.isObject && back.returnCode == reply.returnCode &&
               back.errorMsg == reply.errorMsg);
  }

  std::vector<Link> links;
  for (std::size_t i = 1; i < 5; ++i) links.push_back({.shown = std::string(in.Text(i))});
  if (std::none_of(links.begin(), links.end(),
                   [](const Link& l) { return l.shown.find('\n') != std::string::npos; })) {
    const std::string joined = ShenmaBody(links);
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
      const std::size_t end = joined.find('\n', start);
      lines.push_back(joined.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    FUZZ_CHECK(lines.size() == links.size());
    for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(lines[i] == links[i].shown);
  }

  // The site as the platform's address gives it, the user name and token of two accounts.
  const std::string_view site = in.Text(1);
  const std::string one = PushAddress(site, in.Text(2), in.Text(3));
  const std::string other = PushAddress(site, in.Text(4), in.Text(0));
  FUZZ_CHECK(ApiSite(one) == ApiSite(other));
  FUZZ_CHECK(SiteParameterOrigin(one) == SiteParameterOrigin(other));
  return 0;
}
