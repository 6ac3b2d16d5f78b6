#pragma once
// A link as its source gives it.
#include <optional>
#include <string>

#include "sources/link_date.h"
#include "text/text.h"

namespace quorvel::cli {

// `sent` is the bytes posted (a link collected from a page keeps the CP936 bytes the window would
// post); `shown` is its UTF-8 form for output, the history and matching the API's lists. `date` is
// what its source tells of the page's date (sitemaps and feeds do; pages and files of links do
// not).
struct Link {
  Text sent;
  std::string shown;
  std::optional<LinkDate> date;
  bool operator==(const Link&) const = default;
};

}  // namespace quorvel::cli
