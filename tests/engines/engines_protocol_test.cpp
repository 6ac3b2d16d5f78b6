// Google's and Bing's protocols without the network: base64url, the signed assertion, the
// service-account key, the multipart batch reply, each reply's verdict, and RSA keys that are
// refused.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>

#include "crypto/rsa_sign.h"
#include "engines/bing/bing_protocol.h"
#include "engines/google/google_protocol.h"
#include "engines/google/service_account.h"
#include "engines/test_rsa_key.h"

namespace quorvel::cli {
namespace {

using Outcomes = std::vector<Outcome>;

Outcomes OutcomesOf(const RequestVerdict& verdict) {
  Outcomes out;
  for (const LinkVerdict& link : verdict.links) out.push_back(link.outcome);
  return out;
}

std::string Pem(EVP_PKEY* key, bool encrypted) {
  BIO* bio = BIO_new(BIO_s_mem());
  char pass[] = "secret";
  PEM_write_bio_PrivateKey(bio, key, encrypted ? EVP_aes_128_cbc() : nullptr,
                           encrypted ? reinterpret_cast<unsigned char*>(pass) : nullptr,
                           encrypted ? 6 : 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

TEST(Base64UrlTest, HasNoPaddingAndUsesTheUrlAlphabet) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Url(c.bytes), c.text);
    EXPECT_EQ(DecodeBase64Url(c.text), c.bytes);
  }
  for (const char* bad : {"Zg==", "+/8", "Z", "Zm 9v", "Zg\xdb\xdb"})
    EXPECT_FALSE(DecodeBase64Url(bad)) << bad;
}

TEST(AssertionTest, IsSignedWithTheKeyAndCarriesTheClaims) {
  const std::optional<RsaPrivateKey> key = RsaPrivateKey::FromPem(test::TestRsaKey().privatePem);
  ASSERT_TRUE(key);
  const std::optional<std::string> jwt =
      MakeAssertion("a@b.iam.gserviceaccount.com", "https://t.example/token", 1000, *key);
  ASSERT_TRUE(jwt);
  const std::size_t dot1 = jwt->find('.');
  const std::size_t dot2 = jwt->rfind('.');
  EXPECT_EQ(nlohmann::json::parse(*DecodeBase64Url(jwt->substr(0, dot1))),
            (nlohmann::json{{"alg", "RS256"}, {"typ", "JWT"}}));
  EXPECT_EQ(nlohmann::json::parse(*DecodeBase64Url(jwt->substr(dot1 + 1, dot2 - dot1 - 1))),
            (nlohmann::json{{"iss", "a@b.iam.gserviceaccount.com"},
                            {"scope", "https://www.googleapis.com/auth/indexing"},
                            {"aud", "https://t.example/token"},
                            {"iat", 1000},
                            {"exp", 4600}}));
  const std::optional<std::string> signature = DecodeBase64Url(jwt->substr(dot2 + 1));
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->size(), 256u);
  EXPECT_TRUE(test::VerifyRs256(test::TestRsaKey().publicPem, jwt->substr(0, dot2), *signature));
  EXPECT_FALSE(test::VerifyRs256(test::OtherRsaKey().publicPem, jwt->substr(0, dot2), *signature));
  EXPECT_EQ(TokenRequestBody("x.y.z"),
            "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=x.y.z");
}

TEST(RsaKeyTest, OnlyUnencryptedRsaKeysOf2048BitsOrMoreAreTaken) {
  EVP_PKEY* small = EVP_RSA_gen(1024);
  EVP_PKEY* ec = EVP_EC_gen("P-256");
  ASSERT_TRUE(small && ec);
  EXPECT_FALSE(RsaPrivateKey::FromPem(Pem(small, false)));
  EXPECT_FALSE(RsaPrivateKey::FromPem(Pem(ec, false)));
  EXPECT_FALSE(RsaPrivateKey::FromPem(test::TestRsaKey().publicPem));
  EXPECT_FALSE(
      RsaPrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
  EXPECT_FALSE(RsaPrivateKey::FromPem(""));
  EVP_PKEY_free(small);
  EVP_PKEY_free(ec);
  const std::optional<RsaPrivateKey> key = RsaPrivateKey::FromPem(test::TestRsaKey().privatePem);
  ASSERT_TRUE(key);
  // The same key encrypted asks for a pass phrase: refused, nothing prompted.
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(test::TestRsaKey().privatePem.data(),
                      static_cast<int>(test::TestRsaKey().privatePem.size())),
      BIO_free);
  EVP_PKEY* plain = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(RsaPrivateKey::FromPem(Pem(plain, true)));
  EXPECT_TRUE(RsaPrivateKey::FromPem(Pem(plain, false)));
  EVP_PKEY_free(plain);
}

TEST(ServiceAccountTest, TakesTheKeyFileGoogleCloudGives) {
  const nlohmann::json good = {{"type", "service_account"},
                               {"client_email", "a@b.iam.gserviceaccount.com"},
                               {"private_key", "-----BEGIN PRIVATE KEY-----\nx\n"},
                               {"token_uri", "https://oauth2.example/token"},
                               {"project_id", "quorvel-test"}};
  const ServiceAccountParse parse = ParseServiceAccount(good.dump());
  ASSERT_TRUE(parse.account) << parse.error;
  EXPECT_EQ(parse.account->clientEmail, "a@b.iam.gserviceaccount.com");
  EXPECT_EQ(parse.account->tokenUri, "https://oauth2.example/token");
  EXPECT_EQ(parse.account->projectId, "quorvel-test");
  // A project id is only named in words: one that is none is left out.
  nlohmann::json oddProject = good;
  oddProject["project_id"] = "x\nrun this";
  EXPECT_EQ(ParseServiceAccount(oddProject.dump()).account->projectId, "");
  nlohmann::json noUri = good;
  noUri.erase("token_uri");
  EXPECT_EQ(ParseServiceAccount(noUri.dump()).account->tokenUri, kGoogleTokenUri);
  // A token_uri that is there is the key's own: one that is no usable address refuses the key.
  for (const nlohmann::json& uri : {nlohmann::json(42), nlohmann::json(nullptr),
                                    nlohmann::json::array({"https://oauth2.example/token"}),
                                    nlohmann::json("https://oauth2.example:99999/token"),
                                    nlohmann::json("ftp://oauth2.example/token")}) {
    nlohmann::json odd = good;
    odd["token_uri"] = uri;
    const ServiceAccountParse oddParse = ParseServiceAccount(odd.dump());
    EXPECT_FALSE(oddParse.account) << uri.dump();
    EXPECT_EQ(oddParse.error, "has a \"token_uri\" that is no http or https address");
  }
  EXPECT_FALSE(ParseServiceAccount(std::string(kMaxServiceAccountBytes + 1, ' ')).account);
  EXPECT_FALSE(ParseServiceAccount("[]").account);
}

TEST(BatchReplyTest, PartsAreReadWhateverTheirLineEnds) {
  EXPECT_EQ(MultipartBoundary("multipart/mixed; boundary=batch_1; charset=x"), "batch_1");
  EXPECT_EQ(MultipartBoundary("multipart/mixed; BOUNDARY=\"a b\""), "a b");
  EXPECT_EQ(MultipartBoundary("application/json"), "");
  const std::string body =
      "preamble\r\n--b\r\nContent-Type: application/http\r\nContent-ID: <response-item2>\r\n\r\n"
      "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\n\r\n{\"error\":{}}\r\n"
      "--b\nContent-ID: <response-item1>\n\nHTTP/1.1 200 OK\n\n{}\n--b--\r\n";
  const std::vector<BatchPart> parts = ParseBatchReply("b", body);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].contentId, "response-item2");
  EXPECT_EQ(parts[0].httpStatus, 400);
  EXPECT_EQ(parts[1].contentId, "response-item1");
  EXPECT_EQ(parts[1].httpStatus, 200);
  EXPECT_EQ(parts[1].body, "{}\n");
  // An unfinished last part is no part.
  EXPECT_EQ(ParseBatchReply("b", "--b\r\n\r\nHTTP/1.1 200 OK\r\n\r\n{}").size(), 0u);
  EXPECT_EQ(ParseBatchReply("", body).size(), 0u);

  const RequestVerdict verdict = JudgeGoogleBatchReply(200, "", "multipart/mixed; boundary=b", body,
                                                       3, "a@b.iam.gserviceaccount.com");
  EXPECT_EQ(OutcomesOf(verdict), (Outcomes{Outcome::Accepted, Outcome::NotValid, Outcome::Failed}));
  EXPECT_EQ(verdict.links[2].message, "no reply in the batch");
  EXPECT_FALSE(verdict.retry);
  // A batch refused as a whole: every link shares the answer.
  const RequestVerdict whole = JudgeGoogleBatchReply(401, "", "", "{}", 2, "a@b");
  EXPECT_EQ(OutcomesOf(whole), (Outcomes{Outcome::Refused, Outcome::Refused}));
  EXPECT_TRUE(whole.stopRun);
}

TEST(GoogleReplyTest, EachStatusHasItsVerdict) {
  const auto error = [](const std::string& message, const std::string& status) {
    return nlohmann::json{{"error", {{"message", message}, {"status", status}}}}.dump();
  };
  const struct {
    int status;
    std::string body;
    Outcome outcome;
    bool retry;
    bool quota;
    bool stop;
  } cases[] = {
      {200, "{}", Outcome::Accepted, false, false, false},
      {429, "", Outcome::QuotaExhausted, false, true, false},
      {403, error("Quota exceeded", "RESOURCE_EXHAUSTED"), Outcome::QuotaExhausted, false, true,
       false},
      {403, error("Permission denied. Failed to verify the URL ownership.", "PERMISSION_DENIED"),
       Outcome::Refused, false, false, false},
      {403, error("API disabled", "PERMISSION_DENIED"), Outcome::Refused, false, false, true},
      {401, "", Outcome::Refused, false, false, true},
      {400, error("bad url", "INVALID_ARGUMENT"), Outcome::NotValid, false, false, false},
      {404, "", Outcome::Refused, false, false, false},
      {503, "", Outcome::Failed, true, false, false},
      {0, "", Outcome::Failed, true, false, false},
      {302, "", Outcome::Failed, false, false, false},
  };
  for (const auto& c : cases) {
    const RequestVerdict v = JudgeGoogleReply(c.status, "", c.body, "sa@x");
    EXPECT_EQ(OutcomesOf(v), Outcomes{c.outcome}) << c.status << c.body;
    EXPECT_EQ(v.retry, c.retry) << c.status << c.body;
    EXPECT_EQ(v.quotaExhausted, c.quota) << c.status << c.body;
    EXPECT_EQ(v.stopRun, c.stop) << c.status << c.body;
  }
  // A status the API does not document is "http"; one it documents says why itself.
  for (const auto& [status, reason] :
       {std::pair{418, FailureReason::Http}, std::pair{404, FailureReason::Http},
        std::pair{401, FailureReason::None}, std::pair{400, FailureReason::None}}) {
    EXPECT_EQ(JudgeGoogleReply(status, "", "", "sa@x").links.at(0).reason, reason) << status;
  }
  EXPECT_NE(JudgeGoogleReply(403, "", error("not an owner", "PERMISSION_DENIED"), "sa@x")
                .links[0]
                .message.find("add the service account sa@x as an owner"),
            std::string::npos);
}

TEST(TokenReplyTest, ReadsTheTokenOrTheError) {
  TokenReply ok = ParseTokenReply(R"({"access_token":"t1","expires_in":3599})");
  EXPECT_EQ(ok.accessToken, "t1");
  EXPECT_EQ(ok.expiresIn, 3599);
  TokenReply bad = ParseTokenReply(R"({"error":"invalid_grant","error_description":"bad"})");
  EXPECT_EQ(bad.accessToken, "");
  EXPECT_EQ(bad.error, "invalid_grant: bad");
  EXPECT_EQ(ParseTokenReply(R"({"access_token":"a\r\nX: y"})").accessToken, "");
  EXPECT_EQ(ParseTokenReply("nonsense").accessToken, "");
}

TEST(BingProtocolTest, SitesQuotasAndErrors) {
  EXPECT_EQ(BingSite("https://WWW.Example.com/a?b"), "https://www.example.com");
  EXPECT_EQ(BingSite("http://user@a.com:8080/x"), "http://a.com:8080");
  EXPECT_EQ(BingSite("ftp://a.com/x"), "");
  EXPECT_EQ(BingSite("a.com/x"), "");
  EXPECT_EQ(ParseBingQuota(R"({"d":{"DailyQuota":9,"MonthlyQuota":270}})"), 9);
  EXPECT_FALSE(ParseBingQuota(R"({"d":{"DailyQuota":-1}})"));
  EXPECT_FALSE(ParseBingQuota(R"({"d":null})"));
  EXPECT_EQ(ParseBingError(R"({"ErrorCode":3,"Message":"m"})").code, 3);
  EXPECT_EQ(ParseBingError(R"({"d":{"ErrorCode":14,"Message":"n"}})").message, "n");
  const struct {
    int status;
    std::string body;
    Outcome outcome;
    bool quota;
    bool stop;
    bool retry;
  } cases[] = {
      {200, R"({"d":null})", Outcome::Accepted, false, false, false},
      {400, R"({"ErrorCode":2,"Message":"ERROR!!! Quota remaining for today: 0"})",
       Outcome::QuotaExhausted, true, false, false},
      {400, R"({"ErrorCode":4,"Message":"throttled"})", Outcome::QuotaExhausted, true, false,
       false},
      {400, R"({"ErrorCode":3,"Message":"InvalidApiKey"})", Outcome::Refused, false, true, false},
      {401, "", Outcome::Refused, false, true, false},
      {400, R"({"ErrorCode":14,"Message":"NotAuthorized"})", Outcome::Refused, false, false, false},
      {400, R"({"ErrorCode":7,"Message":"InvalidUrl"})", Outcome::NotValid, false, false, false},
      {500, "", Outcome::Failed, false, false, true},
      {0, "", Outcome::Failed, false, false, true},
  };
  for (const auto& c : cases) {
    const RequestVerdict v = JudgeBingReply(c.status, "", c.body, 2);
    EXPECT_EQ(OutcomesOf(v), (Outcomes{c.outcome, c.outcome})) << c.status << c.body;
    EXPECT_EQ(v.quotaExhausted, c.quota) << c.body;
    EXPECT_EQ(v.stopRun, c.stop) << c.body;
    EXPECT_EQ(v.retry, c.retry) << c.body;
  }
  const Link link{.sent = "https://a.com/x", .shown = "https://a.com/x"};
  EXPECT_EQ(nlohmann::json::parse(BingSubmitBody("https://a.com", std::span(&link, 1))),
            (nlohmann::json{{"siteUrl", "https://a.com"}, {"urlList", {"https://a.com/x"}}}));
}

}  // namespace
}  // namespace quorvel::cli
