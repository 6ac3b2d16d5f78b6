#pragma once
// The tests' links are on hosts that are never fetched (www.example.com): a push in a test runs
// without the page check unless the test asks for it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

inline std::vector<std::string> WithoutPageCheck(std::vector<std::string> args) {
  constexpr std::string_view kCommands[] = {"history", "status", "report", "indexnow-key"};
  constexpr std::string_view kAlone[] = {"--help", "-h", "--version"};
  const bool push = args.empty() || std::find(std::begin(kCommands), std::end(kCommands),
                                              args.front()) == std::end(kCommands);
  const bool alone = std::any_of(args.begin(), args.end(), [&](const std::string& a) {
    return std::find(std::begin(kAlone), std::end(kAlone), a) != std::end(kAlone);
  });
  if (push && !alone) args.emplace_back("--no-page-check");
  return args;
}

}  // namespace quorvel::cli
