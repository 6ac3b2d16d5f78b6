#include "cli/page_check.h"

#include <condition_variable>
#include <deque>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>

#include "engines/engine_address.h"
#include "engines/failure_reason.h"
#include "messages/messages.h"
#include "net/headers.h"
#include "net/kept_connection.h"
#include "net/web_request.h"
#include "sources/link_sources.h"
#include "sources/page_facts.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

bool Redirects(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one GET of a page gave.
struct Answer {
  int status = 0;  // 0: none came
  Text headers;
  Bytes body;
  Text location;
  NetReport report;
  Text statusText;
};

// The crawlers the page says noindex to, space-separated: "*" for all.
std::string NoIndexAgents(const PageFacts& facts) {
  std::set<std::string> agents;
  for (const RobotsDirectives& d : facts.robots) {
    for (const std::string& value : d.values) {
      if (value == "noindex" || value == "none") agents.insert(d.agent.empty() ? "*" : d.agent);
    }
  }
  std::string out;
  for (const std::string& agent : agents) out += (out.empty() ? "" : " ") + agent;
  return out;
}

// The page's canonical address, absolute and without a fragment: its <link> first, then its
// Link header's; empty when it names none.
std::string CanonicalOf(const PageFacts& facts, const std::string& readAt) {
  const std::vector<std::string>& named =
      facts.htmlCanonicals.empty() ? facts.headerCanonicals : facts.htmlCanonicals;
  if (named.empty()) return {};
  std::string canonical = NormalizeDocumentLink(named.front(), readAt);
  canonical = canonical.substr(0, canonical.find('#'));
  return canonical;
}

}  // namespace

struct PageCheck::RobotsSlot {
  bool ready = false;
  std::shared_ptr<const RobotsTxt> robots;
};

PageCheck::PageCheck(History* history, PageCheckOptions options)
    : history_(history), o_(std::move(options)) {
  if (!o_.now) o_.now = [] { return std::int64_t{0}; };
  if (o_.connections < 1) o_.connections = 1;
}

bool PageCheck::Load(std::string& error) {
  if (history_ == nullptr) return true;
  return history_->ReadPages(remembered_, error) && history_->ReadRobots(rememberedRobots_, error);
}

namespace {

Answer Get(const Text& url, const Text& headers, std::uint64_t keep, KeptConnection& connection,
           const PageCheckOptions& o) {
  WebRequestOptions request{.url = url,
                            .headers = headers,
                            .noRedirect = true,
                            .timeoutSeconds = o.timeoutSeconds,
                            .proxyRule = ProxyRule::UrlOrEnvironment,
                            .connection = &connection,
                            .caFile = o.caFile,
                            .keepBodyBytes = keep};
  request.proxy = o.proxy;
  // Once the run is stopped and its grace is over, a page on its way is cut off.
  if (o.stop != nullptr) request.stop = o.stop->AbortToken();
  WebResponse r = SendWebRequest(HttpMethod::Get, std::move(request));
  return {.status = r.httpStatus,
          .headers = std::move(r.headers),
          .body = std::move(r.body),
          .location = std::move(r.location),
          .report = std::move(r.report),
          .statusText = std::move(r.status)};
}

// Why no answer came, for the record: the reason's code and words.
void NoAnswer(const Answer& answer, const std::string& url, PageRecord& page) {
  FailureReason reason = ReasonOf(answer.report.fault);
  if (reason == FailureReason::None) reason = FailureReason::Connect;
  page.reason = std::string(FailureReasonCode(reason));
  page.detail = ReasonWords(reason, HostOf(url), answer.report.detail);
}

// Where a GET of `url` ended: the last answer, and what the redirects on the way did.
struct Followed {
  Answer answer;           // the last one asked
  std::string url;         // where it was asked
  std::string final;       // the last redirect's target; empty: none
  int redirectStatus = 0;  // the last redirect's status
  std::string reason;      // the redirects went wrong: kRedirectLoop, ...
  std::string detail;
};

// A GET that follows 301, 302, 303, 307 and 308 by hand, at most kMaxPageRedirects times, only
// to http and https and never round in a loop. `conditions` go with the first request only.
Followed GetFollowing(std::string url, Text wire, const Text& conditions, std::uint64_t keep,
                      KeptConnection& connection, const PageCheckOptions& o) {
  Followed f;
  std::unordered_set<std::string> seen = {url};
  for (int hop = 0;; ++hop) {
    f.answer = Get(wire, hop == 0 ? conditions : Text(), keep, connection, o);
    f.url = url;
    if (!Redirects(f.answer.status)) return f;
    f.redirectStatus = f.answer.status;
    const std::string next = NormalizeDocumentLink(Cp936ToUtf8(f.answer.location), url);
    if (next.empty()) {
      f.reason = std::string(kRedirectNowhere);
      f.detail = Cp936ToUtf8(f.answer.location);
      return f;
    }
    f.final = next;
    if (!seen.insert(next).second) {
      f.reason = std::string(kRedirectLoop);
      return f;
    }
    if (hop + 1 > kMaxPageRedirects) {
      f.reason = std::string(kTooManyRedirects);
      return f;
    }
    url = next;
    wire = next;
  }
}

}  // namespace

std::shared_ptr<const RobotsTxt> PageCheck::RobotsOf(const std::string& origin,
                                                     KeptConnection& connection) {
  std::shared_ptr<RobotsSlot> slot;
  bool mine = false;
  {
    std::unique_lock lock(robotsMutex_);
    auto [it, added] = robots_.try_emplace(origin);
    if (added) {
      it->second = std::make_shared<RobotsSlot>();
      mine = true;
    }
    slot = it->second;
    if (!mine) {
      // Another thread fetches it; its pages wait for it rather than ask twice.
      robotsReady_.wait(lock, [&] { return slot->ready; });
      return slot->robots;
    }
  }
  std::shared_ptr<const RobotsTxt> robots;
  std::optional<RobotsRecord> keep;
  const auto known = rememberedRobots_.find(origin);
  const std::int64_t now = o_.now();
  if (known != rememberedRobots_.end() && now - known->second.time < o_.recheckSeconds) {
    const RobotsRecord& r = known->second;
    robots = std::make_shared<RobotsTxt>(r.status == 200 ? RobotsTxt::Parse(r.body)
                                                         : RobotsTxt::AllowAll());
  } else {
    // Redirects are followed as for a page (RFC 9309 asks for at least five).
    const Answer answer = GetFollowing(origin + "/robots.txt", origin + "/robots.txt", {},
                                       kMaxRobotsBytes, connection, o_)
                              .answer;
    if (answer.status == 200) {
      robots = std::make_shared<RobotsTxt>(RobotsTxt::Parse(answer.body));
      keep = RobotsRecord{.origin = origin, .time = now, .status = 200, .body = answer.body};
    } else if (answer.status >= 400 && answer.status < 500) {
      robots = std::make_shared<RobotsTxt>(RobotsTxt::AllowAll());
      keep = RobotsRecord{.origin = origin, .time = now, .status = answer.status};
    } else {
      // A server error or no answer: crawlers stay away for now, and so does this run.
      robots = std::make_shared<RobotsTxt>(RobotsTxt::DisallowAll());
    }
  }
  {
    std::lock_guard lock(robotsMutex_);
    slot->robots = robots;
    slot->ready = true;
    if (keep) newRobots_.push_back(std::move(*keep));
  }
  robotsReady_.notify_all();
  return robots;
}

CheckedPage PageCheck::CheckOne(const Link& link, KeptConnection& connection,
                                PageCheckCounts& counts) {
  const std::int64_t now = o_.now();
  const auto known = remembered_.find(link.shown);
  const PageRecord* before = known == remembered_.end() ? nullptr : &known->second;
  PageRecord page{.link = link.shown, .time = now};
  if (before != nullptr && before->status != 0 && now - before->time < o_.recheckSeconds) {
    ++counts.reused;
    page = *before;
  } else {
    // Asked conditionally only where the page itself answered 200 last time: a redirect's
    // validators are another address's.
    Text conditions;
    if (before != nullptr && before->status == 200 && before->final.empty()) {
      if (!before->etag.empty()) conditions += "If-None-Match: " + before->etag + "\r\n";
      if (!before->lastModified.empty()) {
        conditions += "If-Modified-Since: " + before->lastModified + "\r\n";
      }
    }
    const Followed followed =
        GetFollowing(link.shown, link.sent, conditions, kMaxPageBytes, connection, o_);
    const Answer& answer = followed.answer;
    const std::string& url = followed.url;
    page.status = followed.redirectStatus;
    page.final = followed.final;
    page.reason = followed.reason;
    page.detail = followed.detail;
    if (answer.status == 0) NoAnswer(answer, url, page);
    if (answer.status == 304 && before != nullptr && page.final.empty()) {
      ++counts.notModified;
      page = *before;
      page.time = now;
    } else if (page.reason.empty() && answer.status != 0) {
      ++counts.fetched;
      page.status = answer.status;
      if (answer.status == 200) {
        const PageFacts facts = ReadPage(answer.headers, answer.body);
        page.canonical = CanonicalOf(facts, url);
        page.noindex = NoIndexAgents(facts);
        page.etag = facts.etag;
        page.lastModified = facts.lastModified;
      }
    } else if (answer.status == 0) {
      ++counts.unanswered;
    } else {
      ++counts.fetched;
    }
  }
  CheckedPage checked{.page = std::move(page)};
  if (checked.page.status == 200) {
    const std::string& read = checked.page.final.empty() ? checked.page.link : checked.page.final;
    checked.robots = RobotsOf(LinkOrigin(read), connection);
  }
  return checked;
}

void PageCheck::Check(std::span<const Link> links, const std::function<bool(const Link&)>& more) {
  // The links not yet checked in this run, in order, once each.
  std::vector<const Link*> todo;
  std::unordered_set<std::string> queued;
  for (const Link& link : links) {
    if (!checked_.contains(link.shown) && queued.insert(link.shown).second) todo.push_back(&link);
  }
  if (todo.empty()) return;

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;    // handed out: todo[0, next)
  std::size_t judged = 0;  // handed to `more`
  const std::size_t width = static_cast<std::size_t>(o_.connections);
  bool enough = false;
  std::deque<std::pair<const Link*, CheckedPage>> done;
  std::size_t running = 0;
  std::vector<PageCheckCounts> counts(static_cast<std::size_t>(o_.connections));
  const auto work = [&](PageCheckCounts& mine) {
    KeptConnection connection;
    for (;;) {
      const Link* link = nullptr;
      {
        // No more pages on their way than connections beyond those judged: once the caller has
        // enough, at most that many were asked for in vain.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return enough || next >= todo.size() || next < judged + width; });
        if (enough || next >= todo.size() || (o_.stop != nullptr && o_.stop->Stopped())) break;
        link = todo[next++];
      }
      CheckedPage checked = CheckOne(*link, connection, mine);
      {
        std::lock_guard lock(mutex);
        done.emplace_back(link, std::move(checked));
      }
      changed.notify_all();
    }
    {
      std::lock_guard lock(mutex);
      --running;
    }
    changed.notify_all();
  };
  {
    // Owns the checking threads: they end once nothing is left to hand out, and are joined here
    // whatever way this block is left.
    std::vector<std::jthread> threads;
    const std::size_t count = std::min(todo.size(), counts.size());
    running = count;
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(work, std::ref(counts[i]));
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !done.empty() || running == 0; });
      if (done.empty()) break;
      auto [link, checked] = std::move(done.front());
      done.pop_front();
      lock.unlock();
      if (checked.page.status != 0 || !checked.page.reason.empty()) {
        newPages_.push_back(checked.page);
      }
      checked_.insert_or_assign(link->shown, std::move(checked));
      const bool wantMore = more(*link);
      lock.lock();
      ++judged;
      if (!wantMore) enough = true;
      changed.notify_all();
    }
  }
  for (const PageCheckCounts& c : counts) {
    counts_.fetched += c.fetched;
    counts_.notModified += c.notModified;
    counts_.reused += c.reused;
    counts_.unanswered += c.unanswered;
  }
}

const CheckedPage* PageCheck::Find(const std::string& link) const {
  const auto found = checked_.find(link);
  return found == checked_.end() ? nullptr : &found->second;
}

bool PageCheck::Save(std::string& error) {
  if (history_ == nullptr) return true;
  std::vector<PageRecord> pages;
  pages.swap(newPages_);
  std::vector<RobotsRecord> robots;
  {
    std::lock_guard lock(robotsMutex_);
    robots.swap(newRobots_);
  }
  return history_->WritePages(pages, error) && history_->WriteRobots(robots, error);
}

}  // namespace quorvel::cli
