// IndexNow's readers of outside input: the reply judge, the Retry-After header and the host a
// collected link goes under. Never a throw; one verdict per link; only 200 and 202 accept, only
// 429, 5xx and no reply retry; a wait is never negative; a host is lower-case, holds nothing that
// ends a host, and reads back the same from "http://<host>/"; a body always parses back with
// every link and, for UTF-8 input, the host; the key file's address and what a fetched key file
// says.
#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engines/engine_address.h"
#include "engines/indexnow/indexnow_protocol.h"
#include "engines/retry_after.h"
#include "fuzz_texts.h"

using namespace quorvel::cli;

namespace {

bool IsUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 2, 3);
  static const int kStatuses[] = {0, 200, 202, 204, 301, 400, 403, 404, 422, 429, 500, 503};
  const int status = kStatuses[in.Flag(0) % std::size(kStatuses)];
  const std::size_t count = in.Flag(1) % 4u;

  const RequestVerdict verdict = JudgeIndexNowReply(status, "712", in.Text(0), count);
  FUZZ_CHECK(verdict.links.size() == count);
  FUZZ_CHECK(verdict.retry == (status == 0 || status == 429 || status >= 500));
  FUZZ_CHECK(!verdict.quotaExhausted && !verdict.stopRun && !verdict.remain);
  for (const LinkVerdict& v : verdict.links) {
    FUZZ_CHECK((v.outcome == Outcome::Accepted) == (status == 200 || status == 202));
    FUZZ_CHECK(v.outcome == Outcome::Accepted || v.outcome == Outcome::Refused ||
               v.outcome == Outcome::Failed);
  }

  constexpr std::int64_t kNow = 1'700'000'000;
  if (const auto wait = RetryAfter(in.Text(1), kNow)) {
    FUZZ_CHECK(wait->count() >= 0 && wait->count() <= (std::int64_t{1} << 40));
  }

  const std::string_view link = in.Text(2);
  const std::string host = LinkHost(link);
  if (!host.empty()) {
    FUZZ_CHECK(host.find_first_of("/?#@\\ \t\r\n\"") == std::string::npos);
    FUZZ_CHECK(std::none_of(host.begin(), host.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    FUZZ_CHECK(LinkHost("http://" + host + "/") == host);
  }
  const std::vector<Link> links(count, Link{.sent = std::string(link), .shown = std::string(link)});
  const nlohmann::json body =
      nlohmann::json::parse(IndexNowBody(host, "abcd1234", "", links), nullptr, false);
  FUZZ_CHECK(body.is_object() && body["urlList"].size() == count);
  // Collected links are UTF-8; other bytes are replaced in the body, as JSON wants.
  FUZZ_CHECK(body["host"] == host || !IsUtf8(host));

  // The key file: its address is https at the link's host; a key is let through only by a 2xx
  // whose first line is the key; anything else is said in at most a short line of printable ASCII.
  const std::string keyFile = IndexNowKeyFileUrl(link, "abcd1234");
  FUZZ_CHECK(keyFile.empty() == host.empty());
  if (!keyFile.empty()) {
    FUZZ_CHECK(keyFile.starts_with("https://" + host) && keyFile.ends_with("/abcd1234.txt"));
  }
  const std::string_view file = in.Text(0);
  const std::string problem = KeyFileProblem(status, file, "abcd1234");
  if (problem.empty()) {
    // A byte order mark may stand before the key.
    FUZZ_CHECK(status >= 200 && status < 300 && file.find("abcd1234") <= 3);
  }
  FUZZ_CHECK(problem.size() <= 100);
  FUZZ_CHECK(
      std::all_of(problem.begin(), problem.end(), [](char c) { return c >= 0x20 && c < 0x7F; }));
  FUZZ_CHECK(KeyFileProblem(200, "abcd1234\r\n" + std::string(file), "abcd1234").empty());
  return 0;
}
