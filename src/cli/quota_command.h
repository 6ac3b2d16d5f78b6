#pragma once
// --quota: asks every engine of the run that can tell (Baidu, Bing) how much of today's quota is
// left, spending none, and prints each.
#include <iosfwd>
#include <memory>
#include <vector>

#include "cli/exit_code.h"
#include "engines/link_outcome.h"
#include "engines/target.h"

namespace quorvel::cli {

// 0 when every engine asked told its quota, 1 when one did not, 3 when no engine can tell.
ExitCode RunQuota(const std::vector<std::unique_ptr<Target>>& targets, bool json, std::ostream& out,
                  std::ostream& err);

}  // namespace quorvel::cli
