#include "cli/fake_google.h"

#include <sodium.h>

#include <algorithm>

#include "engines/test_rsa_key.h"

namespace quorvel::test {
namespace {

using Json = nlohmann::json;

// Returns nothing if libsodium cannot start, if decoding fails, or if it stops before the end of
// the text. The buffer is sized to the encoded length, which is never less than the decoded one,
// and is then cut to `size`.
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

// Values come back still form-encoded, which is why the grant type below is compared in
// percent-encoded form.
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

constexpr const char* kIndexingScope = "https://www.googleapis.com/auth/indexing";
constexpr const char* kReadonlyScope = "https://www.googleapis.com/auth/webmasters.readonly";
constexpr const char* kProjectNumber = "987654321012";

// The scopes of an assertion's "scope" claim, space separated.
std::set<std::string> Scopes(const std::string& claim) {
  // Empty pieces are skipped, so "a  b" gives {"a", "b"}.
  std::set<std::string> scopes;
  std::size_t at = 0;
  while (at < claim.size()) {
    const std::size_t end = std::min(claim.find(' ', at), claim.size());
    if (end > at) scopes.insert(claim.substr(at, end - at));
    at = end + 1;
  }
  return scopes;
}

// Whether `link` lies in `property`, as Search Console sees it.
bool InProperty(const std::string& property, const std::string& link) {
  const std::string domainPrefix = "sc-domain:";
  if (!property.starts_with(domainPrefix)) return link.starts_with(property);
  const std::string domain = property.substr(domainPrefix.size());
  const std::string host = HostOf(link);
  return host == domain || host.ends_with("." + domain);
}

// Codes not listed come out as "<code> Error".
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

// `now_` is the test's clock, used only for the JWT time window.
FakeGoogle::FakeGoogle(std::int64_t quota, std::int64_t now)
    : remain_(quota), now_(now), server_([this](const RecordedRequest& r) { return Answer(r); }) {}

// `token_uri` points back at this fake, so the client's token exchange comes here. The private key
// is the test key that `Token` verifies signatures against.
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

// While the set stays empty, `Publish` accepts any host.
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

void FakeGoogle::GrantProperty(std::string property) {
  std::lock_guard lock(mutex_);
  properties_.insert(std::move(property));
}

void FakeGoogle::SetInspection(const std::string& link, Json indexStatusResult) {
  std::lock_guard lock(mutex_);
  inspections_[link] = std::move(indexStatusResult);
}

void FakeGoogle::SetInspectionDayLimit(std::int64_t perDay) {
  std::lock_guard lock(mutex_);
  inspectionsLeft_ = perDay;
}

void FakeGoogle::DisableSearchConsoleApi(bool disabled) {
  std::lock_guard lock(mutex_);
  apiDisabled_ = disabled;
}

std::size_t FakeGoogle::Inspections() const {
  std::lock_guard lock(mutex_);
  return inspected_;
}

std::vector<std::pair<std::string, std::string>> FakeGoogle::InspectionCalls() const {
  std::lock_guard lock(mutex_);
  return inspectionCalls_;
}

// `/token` is handled without the lock; `Token` locks only around its shared state.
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
  if (request.method == "POST" && request.target == "/v1/urlInspection/index:inspect")
    return Inspect(request);
  return JsonReply("404 Not Found", ErrorBody(404, "no such method", "NOT_FOUND"));
}

Reply FakeGoogle::Token(const RecordedRequest& request) {
  const auto refuse = [](const std::string& why) {
    return JsonReply("400 Bad Request", {{"error", "invalid_grant"}, {"error_description", why}});
  };
  // The content type must match exactly, with no charset parameter.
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
    // Claims are recorded before the algorithm, signature and claim checks, so `Claims()` also
    // holds assertions that were refused.
    claims_.push_back(body);
  }
  if (!head.is_object() || head.value("alg", "") != "RS256") return refuse("not RS256");
  // The signed input is "header.claims", everything before the second dot.
  if (!VerifyRs256(TestRsaKey().publicPem, assertion.substr(0, dot2), *signature))
    return refuse("Invalid JWT Signature.");
  if (!body.is_object() || body.value("iss", "") != kServiceAccountEmail ||
      !body.contains("scope") || !body["scope"].is_string() ||
      body.value("aud", "") != TokenUri() || !body.contains("iat") || !body.contains("exp") ||
      !body["iat"].is_number_integer() || !body["exp"].is_number_integer()) {
    return refuse("claims not as wanted");
  }
  // The Indexing API's scope, alone or with Search Console's reading one.
  const std::set<std::string> scopes = Scopes(body["scope"]);
  // The indexing scope is required; at most one other scope is allowed, and it must be the
  // read-only one.
  if (!scopes.contains(kIndexingScope) || scopes.size() > 2 ||
      (scopes.size() == 2 && !scopes.contains(kReadonlyScope))) {
    return refuse("claims not as wanted");
  }
  const std::int64_t iat = body["iat"];
  const std::int64_t exp = body["exp"];
  std::lock_guard lock(mutex_);
  // `iat` may lie at most 60 s ahead of or 300 s behind `now_`, and `exp` must come after it by at
  // most 3600 s. With `now_` 1000 and `iat` 1000, an `exp` of 4600 passes and 4601 is refused.
  if (iat > now_ + 60 || iat < now_ - 300 || exp <= iat || exp - iat > 3600)
    return refuse("Invalid JWT: Token must be a short-lived token (60 minutes)");
  // Tokens are numbered 1, 2, … in issue order; the stored flag says whether the read-only scope
  // came with it.
  const std::string token = "ya29.test-" + std::to_string(tokens_.size() + 1);
  tokens_[token] = scopes.contains(kReadonlyScope);
  return JsonReply("200 OK",
                   {{"access_token", token}, {"expires_in", 3599}, {"token_type", "Bearer"}});
}

// Runs with `mutex_` already held by `Answer`, either directly or through `Batch`.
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
  // The quota is checked after ownership and only a successful publish spends it; with `remain_`
  // at 0 every later publish gets a 429.
  if (remain_ <= 0)
    return answer(429, ErrorBody(429,
                                 "Quota exceeded for quota metric 'Publish requests' and limit "
                                 "'Publish requests per day'",
                                 "RESOURCE_EXHAUSTED"));
  --remain_;
  published_.push_back(url);
  return answer(200, {{"urlNotificationMetadata", {{"url", url}}}});
}

// Runs with `mutex_` held by `Answer`. Checks go in this order: token, scope, API switch, body,
// property granted, link in property, day limit.
Reply FakeGoogle::Inspect(const RecordedRequest& request) {
  const std::string authorization = request.Header("Authorization");
  const auto token =
      authorization.starts_with("Bearer ") ? tokens_.find(authorization.substr(7)) : tokens_.end();
  if (token == tokens_.end()) {
    return JsonReply(
        "401 Unauthorized",
        ErrorBody(401, "Request had invalid authentication credentials.", "UNAUTHENTICATED"));
  }
  // A token issued without the read-only scope gets a 403 with reason
  // ACCESS_TOKEN_SCOPE_INSUFFICIENT.
  if (!token->second) {
    Json error =
        ErrorBody(403, "Request had insufficient authentication scopes.", "PERMISSION_DENIED");
    error["error"]["details"] = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                                  {"reason", "ACCESS_TOKEN_SCOPE_INSUFFICIENT"},
                                  {"domain", "googleapis.com"}}};
    return JsonReply("403 Forbidden", error);
  }
  if (apiDisabled_) {
    Json error = ErrorBody(403,
                           std::string("Google Search Console API has not been used in project ") +
                               kProjectNumber +
                               " before or it is disabled. Enable it by visiting "
                               "https://console.developers.google.com/apis/api/"
                               "searchconsole.googleapis.com/overview?project=" +
                               kProjectNumber + " then retry.",
                           "PERMISSION_DENIED");
    error["error"]["details"] = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                                  {"reason", "SERVICE_DISABLED"},
                                  {"domain", "googleapis.com"},
                                  {"metadata",
                                   {{"service", "searchconsole.googleapis.com"},
                                    {"consumer", std::string("projects/") + kProjectNumber}}}}};
    return JsonReply("403 Forbidden", error);
  }
  const Json call = Json::parse(request.body, nullptr, false);
  if (request.Header("Content-Type") != "application/json" || !call.is_object() ||
      !call.contains("inspectionUrl") || !call["inspectionUrl"].is_string() ||
      !call.contains("siteUrl") || !call["siteUrl"].is_string()) {
    return JsonReply("400 Bad Request",
                     ErrorBody(400, "Invalid JSON payload received.", "INVALID_ARGUMENT"));
  }
  const std::string link = call["inspectionUrl"];
  const std::string property = call["siteUrl"];
  // The call is recorded before the property checks, so attempts refused for a property not
  // granted also show in `InspectionCalls()`.
  inspectionCalls_.emplace_back(link, property);
  if (!properties_.contains(property)) {
    return JsonReply("403 Forbidden",
                     ErrorBody(403,
                               "User does not have sufficient permission for site '" + property +
                                   "'. See also: https://support.google.com/webmasters/answer/"
                                   "2451999.",
                               "PERMISSION_DENIED"));
  }
  if (!InProperty(property, link)) {
    return JsonReply(
        "403 Forbidden",
        ErrorBody(403,
                  "You do not own this site, or the inspected URL is not part of this property.",
                  "PERMISSION_DENIED"));
  }
  if (inspectionsLeft_ <= 0) {
    Json error = ErrorBody(429,
                           "Quota exceeded for quota metric 'URL Inspection requests' and limit "
                           "'URL Inspection requests per day per site' of service "
                           "'searchconsole.googleapis.com'.",
                           "RESOURCE_EXHAUSTED");
    error["error"]["details"] = {{{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                                  {"reason", "RATE_LIMIT_EXCEEDED"},
                                  {"domain", "googleapis.com"},
                                  {"metadata",
                                   {{"quota_limit", "UrlInspectionPerDayPerSite"},
                                    {"quota_limit_value", "2000"},
                                    {"service", "searchconsole.googleapis.com"}}}}};
    return JsonReply("429 Too Many Requests", error);
  }
  // Only inspections that pass every check spend the day limit and count in `inspected_`.
  --inspectionsLeft_;
  ++inspected_;
  const auto scripted = inspections_.find(link);
  // Links without a `SetInspection` entry get the "URL is unknown to Google" result.
  const Json status = scripted != inspections_.end()
                          ? scripted->second
                          : Json{{"verdict", "NEUTRAL"},
                                 {"coverageState", "URL is unknown to Google"},
                                 {"robotsTxtState", "ROBOTS_TXT_STATE_UNSPECIFIED"},
                                 {"indexingState", "INDEXING_STATE_UNSPECIFIED"},
                                 {"pageFetchState", "PAGE_FETCH_STATE_UNSPECIFIED"}};
  return JsonReply(
      "200 OK",
      {{"inspectionResult",
        {{"inspectionResultLink", "https://search.google.com/search-console/inspect?resource_id=x"},
         {"indexStatusResult", status}}}});
}

// The boundary is read from the Content-Type header. Each part's text starts two characters after
// its delimiter, skipping the CRLF. The part headers end at the first blank line and the inner
// request's headers at the second; the inner body, with trailing CRLFs cut, follows. Inner publish
// calls use the outer Authorization header; any other inner line gets a 400.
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
    // A delimiter followed by "--" is the closing one, so the loop ends there.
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
  // Replies go out in reverse order of the parts; only the "response-" Content-ID ties each reply
  // to its call.
  std::reverse(answers.begin(), answers.end());
  const std::string boundary = "batch_fake_reply";
  std::string body;
  for (const auto& [id, part] : answers) body += "--" + boundary + "\r\n" + part;
  body += "--" + boundary + "--\r\n";
  return Reply::Http("200 OK", body,
                     "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n");
}

}  // namespace quorvel::test
