#pragma once
// The loopback servers of the shells' end-to-end link push, and the settings that point the
// program at them: a page listing three links in GBK and an API that takes the first two and
// refuses the third; or a page of three bare links for runs that end inside a request.
#include <atomic>
#include <string>

#include "job/settings_file.h"
#include "support/loopback_server.h"
#include "text/encoding.h"

namespace quorvel::test {

inline constexpr const char* kPushRule = "<a href=\"(.*?)\">";
inline constexpr const char* kPushDomain = "https://www.example.test";
inline constexpr const char* kPushApiPath = "/urls?site=https://www.example.test&token=abc";
// The list's status of each link, in order.
inline constexpr const char* kPushStatuses[] = {"200 OK", "200 OK", "400 Bad Request"};
// The API's replies one after the other, as the page log shows them.
inline constexpr const char* kPushReplies = "{\"remain\":98}{\"remain\":97}[bad]";

// The link number `n` (from 1) as the program lists and posts it.
inline std::string PushedLink(int n) {
  return std::string(kPushDomain) + "/p/" + std::to_string(n) + ".html";
}

struct LinkPushScene {
  std::atomic<int> replies = 0;  // before `api`, which counts with it
  LoopbackServer site{[](const RecordedRequest&) {
    return Reply::Ok(Gbk("<ul>\r\n<li><a href=\"/p/1.html\">一</a></li>\r\n"
                         "<li><a href=\"/p/2.html\">二</a></li>\r\n"
                         "<li><a href=\"/p/3.html\">三</a></li>\r\n</ul>"),
                     "Content-Type: text/html; charset=gbk\r\n");
  }};
  LoopbackServer api{[this](const RecordedRequest& r) {
    if (r.body.find("/p/3.html") != std::string::npos) {
      return Reply::Http("400 Bad Request", "[bad]");
    }
    return Reply::Ok("{\"remain\":" + std::to_string(99 - ++replies) + "}");
  }};

  Text ApiUrl() const { return api.Url(kPushApiPath); }
  // info.ini with the page, the rule, the domain and the API.
  Text Settings() const {
    return SettingsFileText({.collectUrl = site.Url("/list.html"),
                             .mainDomain = kPushDomain,
                             .webmasterApi = ApiUrl(),
                             .collectRule = kPushRule});
  }
};

// A page of three bare links, and info.ini that posts them to `api`.
inline Reply BareLinksPage() { return Reply::Ok("<a href=\"/1\"><a href=\"/2\"><a href=\"/3\">"); }
inline Text BareLinksSettings(const LoopbackServer& site, const LoopbackServer& api) {
  return SettingsFileText(
      {.collectUrl = site.Url("/"), .webmasterApi = api.Url("/"), .collectRule = "href=\"(.*?)\""});
}

}  // namespace quorvel::test
