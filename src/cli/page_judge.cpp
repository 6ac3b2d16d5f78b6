/*
 * Decides whether an engine can index a page from what the page check recorded, and what address
 * to send for it. JudgePage works through the record in a fixed order: redirect failures, no
 * answer, a redirect to another site, a status other than 200, the canonical address, the engine's
 * one accepted origin, robots.txt and noindex. The first check that fails returns a skip. A page
 * that passes is either sent as it is or, when it redirected or named a canonical on the same
 * site, sent under that address. SameSite and RobotsPath are its helpers and are also public.
 */
#include "cli/page_judge.h"

#include <sstream>

#include "engines/engine_address.h"
#include "messages/messages.h"
#include "text/utf8.h"

namespace quorvel::cli {
namespace {

std::string_view WithoutWww(std::string_view host) {
  return host.starts_with("www.") ? host.substr(4) : host;
}

// The crawlers a page says noindex to: "*" for all.
bool SaysNoIndex(const std::string& noindex, std::string_view crawler) {
  // The crawler's name is lowered, and each whitespace-separated token is compared to it whole, so
  // a list "googlebot baiduspider" matches the crawler "Baiduspider".
  const std::string own = Utf8AsciiLower(crawler);
  std::istringstream agents(noindex);
  std::string agent;
  while (agents >> agent) {
    if (agent == "*" || agent == own) return true;
  }
  return false;
}

PageJudgement Skip(FailureReason reason, std::string message) {
  return {.reason = reason, .message = std::move(message)};
}

}  // namespace

bool SameSite(std::string_view a, std::string_view b) {
  const std::string hostA = LinkHost(a);
  const std::string hostB = LinkHost(b);
  return !hostA.empty() && WithoutWww(hostA) == WithoutWww(hostB);
}

std::string RobotsPath(std::string_view url) {
  const std::size_t scheme = url.find("://");
  // No scheme, or no path, query or fragment after the host, both give "/".
  if (scheme == std::string_view::npos) return "/";
  std::string_view rest = url.substr(scheme + 3);
  const std::size_t path = rest.find_first_of("/?#");
  if (path == std::string_view::npos) return "/";
  rest.remove_prefix(path);
  rest = rest.substr(0, rest.find('#'));
  if (rest.empty() || rest.front() != '/') return "/" + std::string(rest);
  return std::string(rest);
}

PageJudgement JudgePage(const PageRecord& page, const RobotsTxt& robots, const PageReader& reader) {
  // The three redirect failures come first: such records carry no usable status or final address
  // to judge.
  if (page.reason == kRedirectLoop) {
    return Skip(FailureReason::Redirect, Tr("the page's redirects go round in a loop"));
  }
  if (page.reason == kTooManyRedirects) {
    return Skip(FailureReason::Redirect,
                Tr("the page redirects more than {} times", kMaxPageRedirects));
  }
  if (page.reason == kRedirectNowhere) {
    return Skip(FailureReason::Redirect,
                Tr("the page redirects to no http or https address ({})", page.detail));
  }
  // A status of 0 is the record of no answer. It comes before the site and status checks, so an
  // unanswered link is never skipped.
  if (page.status == 0) {
    // Unanswered here says little of what a crawler gets (a server may not reach its own
    // address): the link goes out unchecked.
    return {.message = Tr("the page could not be fetched: {}", page.detail), .unchecked = true};
  }
  if (!page.final.empty() && !SameSite(page.link, page.final)) {
    return Skip(FailureReason::Redirect, Tr("the page redirects to another site: {}", page.final));
  }
  if (page.status != 200) {
    return Skip(FailureReason::PageStatus, Tr("the page answers {}, not 200", page.status));
  }
  // Robots.txt is read against the address the page was actually fetched at. The origin check
  // below uses `send`, which a canonical may replace.
  const std::string& read = page.final.empty() ? page.link : page.final;
  std::string send = read;
  FailureReason instead = page.final.empty() ? FailureReason::None : FailureReason::Redirect;
  // A canonical equal to the read address changes nothing. One on the same site replaces the
  // redirect target, and the reason becomes Canonical.
  if (!page.canonical.empty() && page.canonical != read) {
    if (!SameSite(read, page.canonical)) {
      return Skip(FailureReason::Canonical,
                  Tr("the page names an address on another site as canonical: {}", page.canonical));
    }
    send = page.canonical;
    instead = FailureReason::Canonical;
  }
  if (!reader.siteOrigin.empty() && LinkOrigin(send) != reader.siteOrigin) {
    return Skip(FailureReason::OtherSite,
                Tr("the engine takes addresses of {} only", reader.siteOrigin));
  }
  if (!robots.Allows(reader.crawler, RobotsPath(read))) {
    return Skip(FailureReason::Robots, Tr("robots.txt disallows it for {}", reader.crawler));
  }
  if (SaysNoIndex(page.noindex, reader.crawler)) {
    return Skip(FailureReason::NoIndex, Tr("the page says noindex"));
  }
  // A result with a reason and a nonempty sendAs is not a skip (Skips() is false): the engine gets
  // the other address.
  if (instead == FailureReason::None) return {};
  return {
      .reason = instead,
      .sendAs = send,
      .message = instead == FailureReason::Redirect
                     ? Tr("the page redirects to {}; that address is sent instead", send)
                     : Tr("the page names {} as canonical; that address is sent instead", send)};
}

}  // namespace quorvel::cli
