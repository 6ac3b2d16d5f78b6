#pragma once
// Whether an engine can index a page as the page check found it: the page answers 200 at the
// address the engine gets, in the form of the site the engine was given, the crawler may fetch
// it, and nothing on it says noindex. A redirect or canonical address on the same site is sent
// in the link's place; elsewhere the link is skipped.
#include <string>
#include <string_view>

#include "engines/failure_reason.h"
#include "history/history.h"
#include "sources/robots_txt.h"

namespace quorvel::cli {

// What reading a page's redirects can go wrong with, as the history's PageRecord::reason keeps it.
inline constexpr std::string_view kRedirectLoop = "redirect_loop";
inline constexpr std::string_view kTooManyRedirects = "too_many_redirects";
inline constexpr std::string_view kRedirectNowhere = "redirect_nowhere";  // no http(s) target
inline constexpr int kMaxPageRedirects = 5;

// The engine a page is judged for.
struct PageReader {
  std::string_view crawler;  // its robots.txt product token: "Baiduspider"; "*" for any
  std::string siteOrigin;    // "https://www.example.com": the one form it takes; empty: any
};

struct PageJudgement {
  // None: the engine gets the page; a page-check reason: it does not (or, with `sendAs`, gets
  // that address instead).
  FailureReason reason = FailureReason::None;
  std::string sendAs;      // sent in the link's place: where it redirects, or its canonical
  std::string message;     // why, in the user's language
  bool unchecked = false;  // no answer came: the link goes out as it is
  bool Skips() const { return reason != FailureReason::None && sendAs.empty(); }
};

// `robots`: the robots.txt of the origin the page was read at (its final address's).
PageJudgement JudgePage(const PageRecord& page, const RobotsTxt& robots, const PageReader& reader);

// Both addresses are on one site: the same host, "www." or not.
bool SameSite(std::string_view a, std::string_view b);

// The path and query of an http(s) address as robots.txt rules read it: "/" when it has none.
std::string RobotsPath(std::string_view url);

}  // namespace quorvel::cli
