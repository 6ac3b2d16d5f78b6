// Google's and Bing's readers of outside input: the service account's JSON key (and its PEM,
// read by libcrypto), the token reply, a publish reply, the multipart batch reply and Bing's
// replies. Never a throw; one verdict per link; a spent quota is said for every link it stops; a
// token never holds a line break; the batch parts are bounded; base64url reads back.
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/rsa_sign.h"
#include "engines/bing/bing_protocol.h"
#include "engines/google/google_protocol.h"
#include "engines/google/service_account.h"
#include "fuzz_texts.h"

using namespace quorvel::cli;

// Three flags choose a status, a link count of 0 to 4 and which of six readers runs; the first two
// texts are that reader's input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 3, 3);
  static const int kStatuses[] = {0, 200, 204, 302, 400, 401, 403, 404, 429, 500, 503};
  // The modulo keeps any flag value inside the status table, so every listed status, 0 included,
  // is reachable.
  const int status = kStatuses[in.Flag(0) % std::size(kStatuses)];
  const std::size_t count = in.Flag(1) % 5u;
  const std::string_view a = in.Text(0);
  const std::string_view b = in.Text(1);

  switch (in.Flag(2) % 6) {
    case 0: {
      const ServiceAccountParse parse = ParseServiceAccount(a);
      // A parse gives either an account or an error text, never both and never neither.
      FUZZ_CHECK(parse.account.has_value() == parse.error.empty());
      if (parse.account) {
        FUZZ_CHECK(parse.account->clientEmail.find('@') != std::string::npos);
        FUZZ_CHECK(parse.account->privateKeyPem.find("-----BEGIN") != std::string::npos);
        FUZZ_CHECK(parse.account->tokenUri.starts_with("http"));
      }
      (void)quorvel::RsaPrivateKey::FromPem(b);
      break;
    }
    case 1: {
      const TokenReply reply = ParseTokenReply(a);
      FUZZ_CHECK(reply.accessToken.find_first_of("\r\n") == std::string::npos);
      FUZZ_CHECK(reply.expiresIn >= 0 && reply.expiresIn <= kAssertionLifetime * 24);
      break;
    }
    case 2: {
      // The boundary is read from text a and the multipart body from text b.
      const std::vector<BatchPart> parts = ParseBatchReply(MultipartBoundary(a), b);
      FUZZ_CHECK(parts.size() <= 1000);
      for (const BatchPart& part : parts)
        FUZZ_CHECK(part.httpStatus >= 0 && part.httpStatus < 1000);
      // The same two texts are then judged as a whole reply that must yield exactly count
      // verdicts.
      const RequestVerdict verdict = JudgeGoogleBatchReply(status, "712", a, b, count, "sa@x");
      FUZZ_CHECK(verdict.links.size() == count);
      if (verdict.quotaExhausted) FUZZ_CHECK(verdict.remain == 0);
      break;
    }
    case 3: {
      const RequestVerdict verdict = JudgeGoogleReply(status, "712", a, "sa@x");
      FUZZ_CHECK(verdict.links.size() == 1);
      FUZZ_CHECK(verdict.quotaExhausted == (verdict.links[0].outcome == Outcome::QuotaExhausted));
      FUZZ_CHECK((verdict.links[0].outcome == Outcome::Accepted) ==
                 (status == 200 || status == 204));
      // Unlike the Baidu rule, 429 is not retried here, and a 5xx that spent the quota is not
      // retried either.
      FUZZ_CHECK(verdict.retry == (status == 0 || (status >= 500 && !verdict.quotaExhausted)));
      break;
    }
    case 4: {
      if (const auto quota = ParseBingQuota(a)) FUZZ_CHECK(*quota >= 0);
      const RequestVerdict verdict = JudgeBingReply(status, "712", a, count);
      FUZZ_CHECK(verdict.links.size() == count);
      for (const LinkVerdict& v : verdict.links) {
        // Checked per link, so a spent quota marks every link and an unspent one marks none.
        FUZZ_CHECK(verdict.quotaExhausted == (v.outcome == Outcome::QuotaExhausted));
        FUZZ_CHECK(v.outcome != Outcome::Accepted || (status >= 200 && status < 300));
      }
      const std::string site = BingSite(b);
      // Adding a path to a site already reduced must not change it.
      if (!site.empty()) FUZZ_CHECK(BingSite(site + "/x") == site);
      break;
    }
    default: {
      const std::string text = Base64Url(a);
      FUZZ_CHECK(text.find_first_of("+/=") == std::string::npos);
      FUZZ_CHECK(DecodeBase64Url(text) == std::string(a));
      // Decoding may refuse b; whatever it accepts must encode back to b exactly, so it may accept
      // only one spelling of each byte string.
      if (const auto bytes = DecodeBase64Url(b)) FUZZ_CHECK(Base64Url(*bytes) == b);
      break;
    }
  }
  return 0;
}
