#include "cli/fake_google.h"

#include <sodium.h>

#include <algorithm>

#include "engines/test_rsa_key.h"

namespace quorvel::test {
namespace {

using Json = nlohmann::json;

std::optional<std::string> FromBase64Url(const std::string& text) {
  if (sodium_init() < 0) return std::nullopt;
  std::string bytes(text.size(), '\0');
  std::size_t size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::string FormValue(const std::string& body, const std::string& name) {
  std::size_t at = 0;
  while (at <= body.size()) {
    const std::size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

Reply JsonReply(const std::string& statusLine, const Json& body) {
  return Reply::Http(statusLine, body.dump(), "Content-Type: application/json\r\n");
}

Json ErrorBody(int code, const std::string& message, const std::string& status) {
  return {{"error", {{"code", code}, {"message", message}, {"status", status}}}};
}

std::string StatusLine(int code) {
  switch (code) {
    case 200:
      return "200 OK";
    case 400:
      return "400 Bad Request";
    case 401:
      return "401 Unauthorized";
    case 403:
      return "403 Forbidden";
    case 429:
      return "429 Too Many Requests";
    default:
      return std::to_string(code) + " Error";
  }
}

}  // namespace

std::string HostOf(const std::string& link) {
  const std::size_t scheme = link.find("://");
  if (scheme == std::string::npos) return {};
  const std::size_t start = scheme + 3;
  return link.substr(start, link.find_first_of("/:?#", start) - start);
}

FakeGoogle::FakeGoogle(std::int64_t quota, std::int64_t now)
    : remain_(quota), now_(now), server_([this](const RecordedRequest& r) { return Answer(r); }) {}

std::string FakeGoogle::KeyJson() const {
  return Json{{"type", "service_account"},
              {"project_id", "quorvel-test"},
              {"private_key_id", "0123456789abcdef"},
              {"private_key", TestRsaKey().privatePem},
              {"client_email", kServiceAccountEmail},
              {"client_id", "1234567890"},
              {"auth_uri", "https://accounts.example.invalid/o/oauth2/auth"},
              {"token_uri", TokenUri()}}
      .dump(2);
}

void FakeGoogle::Own(std::set<std::string> hosts) {
  std::lock_guard lock(mutex_);
  owned_ = std::move(hosts);
}

void FakeGoogle::ScriptNext(Reply reply) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(reply));
}

std::vector<std::string> FakeGoogle::Published() const {
  std::lock_guard lock(mutex_);
  return published_;
}

std::vector<Json> FakeGoogle::Claims() const {
  std::lock_guard lock(mutex_);
  return claims_;
}

std::size_t FakeGoogle::TokensIssued() const {
  std::lock_guard lock(mutex_);
  return tokens_.size();
}

std::int64_t FakeGoogle::Remain() const {
  std::lock_guard lock(mutex_);
  return remain_;
}

Reply FakeGoogle::Answer(const RecordedRequest& request) {
  if (request.method == "POST" && request.target == "/token") return Token(request);
  std::lock_guard lock(mutex_);
  if (!scripted_.empty()) {
    Reply next = scripted_.front();
    scripted_.pop_front();
    return next;
  }
  if (request.method == "POST" && request.target == "/v3/urlNotifications:publish") {
    const auto [status, body] = Publish(request.Header("Authorization"), request.body);
    return Reply::Http(status, body, "Content-Type: application/json; charset=UTF-8\r\n");
  }
  if (request.method == "POST" && request.target == "/batch") return Batch(request);
  return JsonReply("404 Not Found", ErrorBody(404, "no such method", "NOT_FOUND"));
}

Reply FakeGoogle::Token(const RecordedRequest& request) {
  const auto refuse = [](const std::string& why) {
    return JsonReply("400 Bad Request", {{"error", "invalid_grant"}, {"error_description", why}});
  };
  if (request.Header("Content-Type") != "application/x-www-form-urlencoded")
    return refuse("not a form");
  if (FormValue(request.body, "grant_type") !=
      "urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer")
    return refuse("unsupported grant type");
  const std::string assertion = FormValue(request.body, "assertion");
  const std::size_t dot1 = assertion.find('.');
  const std::size_t dot2 = assertion.find('.', dot1 == std::string::npos ? 0 : dot1 + 1);
  if (dot1 == std::string::npos || dot2 == std::string::npos) return refuse("not a JWT");
  const auto header = FromBase64Url(assertion.substr(0, dot1));
  const auto claims = FromBase64Url(assertion.substr(dot1 + 1, dot2 - dot1 - 1));
  const auto signature = FromBase64Url(assertion.substr(dot2 + 1));
  if (!header || !claims || !signature) return refuse("not base64url without padding");
  const Json head = Json::parse(*header, nullptr, false);
  const Json body = Json::parse(*claims, nullptr, false);
  {
    std::lock_guard lock(mutex_);
    claims_.push_back(body);
  }
  if (!head.is_object() || head.value("alg", "") != "RS256") return refuse("not RS256");
  if (!VerifyRs256(TestRsaKey().publicPem, assertion.substr(0, dot2), *signature))
    return refuse("Invalid JWT Signature.");
  if (!body.is_object() || body.value("iss", "") != kServiceAccountEmail ||
      body.value("scope", "") != "https://www.googleapis.com/auth/indexing" ||
      body.value("aud", "") != TokenUri() || !body.contains("iat") || !body.contains("exp") ||
      !body["iat"].is_number_integer() || !body["exp"].is_number_integer()) {
    return refuse("claims not as wanted");
  }
  const std::int64_t iat = body["iat"];
  const std::int64_t exp = body["exp"];
  std::lock_guard lock(mutex_);
  if (iat > now_ + 60 || iat < now_ - 300 || exp <= iat || exp - iat > 3600)
    return refuse("Invalid JWT: Token must be a short-lived token (60 minutes)");
  const std::string token = "ya29.test-" + std::to_string(tokens_.size() + 1);
  tokens_.insert(token);
  return JsonReply("200 OK",
                   {{"access_token", token}, {"expires_in", 3599}, {"token_type", "Bearer"}});
}

std::pair<std::string, std::string> FakeGoogle::Publish(const std::string& authorization,
                                                        const std::string& body) {
  const auto answer = [](int code, const Json& json) {
    return std::pair{StatusLine(code), json.dump()};
  };
  if (!authorization.starts_with("Bearer ") || !tokens_.contains(authorization.substr(7)))
    return answer(
        401, ErrorBody(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED"));
  const Json call = Json::parse(body, nullptr, false);
  if (!call.is_object() || call.value("type", "") != "URL_UPDATED" || !call.contains("url") ||
      !call["url"].is_string() || HostOf(call["url"]).empty()) {
    return answer(400, ErrorBody(400, "Invalid attribute. 'url' is not in standard URL format",
                                 "INVALID_ARGUMENT"));
  }
  const std::string url = call["url"];
  if (!owned_.empty() && !owned_.contains(HostOf(url)))
    return answer(403, ErrorBody(403, "Permission denied. Failed to verify the URL ownership.",
                                 "PERMISSION_DENIED"));
  if (remain_ <= 0)
    return answer(429, ErrorBody(429,
                                 "Quota exceeded for quota metric 'Publish requests' and limit "
                                 "'Publish requests per day'",
                                 "RESOURCE_EXHAUSTED"));
  --remain_;
  published_.push_back(url);
  return answer(200, {{"urlNotificationMetadata", {{"url", url}}}});
}

Reply FakeGoogle::Batch(const RecordedRequest& request) {
  const std::string type = request.Header("Content-Type");
  const std::string marker = "multipart/mixed; boundary=";
  if (!type.starts_with(marker))
    return JsonReply("400 Bad Request", ErrorBody(400, "no multipart", "INVALID_ARGUMENT"));
  const std::string delimiter = "--" + type.substr(marker.size());
  std::vector<std::pair<std::string, std::string>> answers;  // content id, part
  std::size_t at = request.body.find(delimiter);
  while (at != std::string::npos) {
    const std::size_t start = at + delimiter.size();
    if (request.body.compare(start, 2, "--") == 0) break;
    const std::size_t next = request.body.find(delimiter, start);
    if (next == std::string::npos) break;
    const std::string part = request.body.substr(start + 2, next - start - 2);
    const std::size_t idAt = part.find("Content-ID: <");
    const std::string id =
        idAt == std::string::npos ? "" : part.substr(idAt + 13, part.find('>', idAt) - idAt - 13);
    // The inner request: its line, headers, blank line, JSON body.
    const std::size_t inner = part.find("\r\n\r\n");
    const std::size_t bodyAt = part.find("\r\n\r\n", inner + 4);
    const std::string line = part.substr(inner + 4, part.find("\r\n", inner + 4) - inner - 4);
    std::string callBody = bodyAt == std::string::npos ? "" : part.substr(bodyAt + 4);
    while (callBody.ends_with("\r\n")) callBody.resize(callBody.size() - 2);
    auto [status, json] = line == "POST /v3/urlNotifications:publish HTTP/1.1"
                              ? Publish(request.Header("Authorization"), callBody)
                              : std::pair{StatusLine(400), ErrorBody(400, "bad call", "x").dump()};
    answers.emplace_back(
        "response-" + id,
        "Content-Type: application/http\r\nContent-ID: <response-" + id + ">\r\n\r\nHTTP/1.1 " +
            status + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + json + "\r\n");
    at = next;
  }
  std::reverse(answers.begin(), answers.end());
  const std::string boundary = "batch_fake_reply";
  std::string body;
  for (const auto& [id, part] : answers) body += "--" + boundary + "\r\n" + part;
  body += "--" + boundary + "--\r\n";
  return Reply::Http("200 OK", body,
                     "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n");
}

}  // namespace quorvel::test
