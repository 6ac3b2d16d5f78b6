#include "cli/fake_bing.h"

namespace quorvel::test {
namespace {

using Json = nlohmann::json;

// Pairs are compared from their start, so asking for "url" does not match "siteUrl=…". For
// example, "?siteUrl=s&url=u&apikey=k" with "url" gives "u". The value comes back still
// percent-encoded.
std::string Query(const std::string& target, const std::string& name) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return {};
  const std::string query = target.substr(question + 1);
  std::size_t at = 0;
  while (at <= query.size()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// A '%' needs two characters after it to be read as hex: "%3A" becomes ':'. '+' is kept as it is.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every Bing error here goes out as HTTP 400; only the ErrorCode in the body tells them apart.
Reply Error(int code, const std::string& message) {
  return Reply::Http("400 Bad Request", Json{{"ErrorCode", code}, {"Message", message}}.dump(),
                     "Content-Type: application/json; charset=utf-8\r\n");
}

}  // namespace

FakeBing::FakeBing(std::map<std::string, std::int64_t> quotas)
    : quotas_(std::move(quotas)), server_([this](const RecordedRequest& r) { return Answer(r); }) {}

void FakeBing::ScriptNext(Reply reply) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(reply));
}

std::vector<Json> FakeBing::Batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

std::size_t FakeBing::QuotaAsks() const {
  std::lock_guard lock(mutex_);
  return quotaAsks_;
}

std::int64_t FakeBing::Remain(const std::string& site) const {
  std::lock_guard lock(mutex_);
  return quotas_.at(site);
}

void FakeBing::SetUrlInfo(const std::string& link, Json d) {
  std::lock_guard lock(mutex_);
  urlInfo_[link] = std::move(d);
}

std::size_t FakeBing::UrlInfoAsks() const {
  std::lock_guard lock(mutex_);
  return urlInfoAsks_;
}

Reply FakeBing::Answer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  if (!scripted_.empty()) {
    Reply next = scripted_.front();
    scripted_.pop_front();
    return next;
  }
  const std::string base = "/webmaster/api.svc/json/";
  // The key is checked before the method, so a wrong key gets code 3 even on an unknown path.
  if (Query(request.target, "apikey") != kBingKey) return Error(3, "ERROR!!! InvalidApiKey");
  // The method is the text between the base path and '?', or the rest of the target if there is no
  // '?'.
  const std::string method =
      request.target.substr(base.size(), request.target.find('?') - base.size());
  if (request.method == "GET" && method == "GetUrlSubmissionQuota") {
    ++quotaAsks_;
    // The site is decoded before the lookup, and the lookup needs the exact string, scheme
    // included. The monthly quota reported is 30 times the daily one.
    const auto it = quotas_.find(PercentDecoded(Query(request.target, "siteUrl")));
    if (it == quotas_.end()) return Error(14, "ERROR!!! NotAuthorized: the site is not verified");
    return Reply::Http("200 OK",
                       Json{{"d",
                             {{"__type", "UrlSubmissionQuota:#Microsoft.Bing.Webmaster.Api"},
                              {"DailyQuota", it->second},
                              {"MonthlyQuota", it->second * 30}}}}
                           .dump(),
                       "Content-Type: application/json; charset=utf-8\r\n");
  }
  if (request.method == "GET" && method == "GetUrlInfo") {
    ++urlInfoAsks_;
    const std::string site = PercentDecoded(Query(request.target, "siteUrl"));
    const std::string link = PercentDecoded(Query(request.target, "url"));
    if (!quotas_.contains(site))
      return Error(14, "ERROR!!! NotAuthorized: the site is not verified");
    if (link != site && !link.starts_with(site + "/")) return Error(7, "ERROR!!! InvalidUrl");
    const auto it = urlInfo_.find(link);
    // Links with no entry get a page Bing never crawled: zero counts, status 0 and year-1 dates.
    const std::string never = "/Date(-62135596800000)/";
    const Json d = it != urlInfo_.end() ? it->second
                                        : Json{{"__type", "UrlInfo:#Microsoft.Bing.Webmaster.Api"},
                                               {"AnchorCount", 0},
                                               {"DiscoveryDate", never},
                                               {"DocumentSize", 0},
                                               {"HttpStatus", 0},
                                               {"IsPage", false},
                                               {"LastCrawledDate", never},
                                               {"TotalChildUrlCount", 0},
                                               {"Url", link}};
    return Reply::Http("200 OK", Json{{"d", d}}.dump(),
                       "Content-Type: application/json; charset=utf-8\r\n");
  }
  if (request.method == "POST" && method == "SubmitUrlBatch") {
    // Parsing without exceptions gives a discarded value on bad JSON, which fails the object check
    // below.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("siteUrl") || !body["siteUrl"].is_string() ||
        !body.contains("urlList") || !body["urlList"].is_array())
      return Error(8, "ERROR!!! InvalidParameter");
    // The body is recorded before the site, size and quota checks, so `Batches()` also lists
    // refused batches that parsed.
    batches_.push_back(body);
    const auto it = quotas_.find(body["siteUrl"]);
    if (it == quotas_.end()) return Error(14, "ERROR!!! NotAuthorized: the site is not verified");
    if (body["urlList"].size() > 500) return Error(8, "ERROR!!! Too many urls in the batch");
    const auto count = static_cast<std::int64_t>(body["urlList"].size());
    // The whole batch is refused if it exceeds what is left. With 10 left and 12 links, the
    // message reads "Quota remaining for today: 10, Submitted: 12" and nothing is spent.
    if (count > it->second) {
      return Error(2, "ERROR!!! Quota remaining for today: " + std::to_string(it->second) +
                          ", Submitted: " + std::to_string(count));
    }
    // Every link is checked before the quota is lowered, so one bad link leaves the quota as it
    // was.
    for (const Json& url : body["urlList"]) {
      if (!url.is_string() || !url.get<std::string>().starts_with(it->first + "/"))
        return Error(7, "ERROR!!! InvalidUrl");
    }
    it->second -= count;
    return Reply::Http("200 OK", R"({"d":null})",
                       "Content-Type: application/json; charset=utf-8\r\n");
  }
  return Reply::Http("404 Not Found", "");
}

}  // namespace quorvel::test
