#pragma once
// Version 6 of the history: every stored link in the one form links take (text/normal_link.h),
// so the links earlier versions kept as a source spelt them (raw UTF-8 from a file, a Unicode
// host) match the links of later runs.
#include <string>

struct sqlite3;

namespace quorvel::cli {

// Inside the opening transaction: rewrites the links of attempts, index answers, page checks and
// page verdicts to their normal form (a link that has none stays as it is). Where two rows of a
// table keyed by link become one (a page check per link, a verdict per engine, site and link),
// the later one stays; attempts and answers are a log, so every row stays, accepted ones
// included.
bool NormalizeStoredLinks(sqlite3* db, std::string& error);

}  // namespace quorvel::cli
