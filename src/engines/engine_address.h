#pragma once
// The two addresses every engine reads: the history key of an engine's address, and the host of
// a link.
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace quorvel::cli {

// The history key of an API address: its host (without port) and path with the "site" or "appid"
// parameter, never the token. "http://data.zz.baidu.com/urls?site=www.a.com&token=x" gives
// "data.zz.baidu.com/urls?site=www.a.com".
std::string ApiSite(const Text& api);

// The value of the query parameter `name` of an address, as written (not decoded); the first one
// when it is given twice; nothing when there is none.
std::optional<std::string> AddressParameter(std::string_view address, std::string_view name);

// The host of an http or https link, lower-cased, without user information and port; empty for
// anything else.
std::string LinkHost(std::string_view link);

// "scheme://host[:port]" of an http or https link, scheme and host lower-cased (another port is
// another site to the engines); empty for anything else.
std::string LinkOrigin(std::string_view link);

// The origin of the site an API address names in its "site" parameter, as the engine reads it: a
// bare host is the http form ("site=www.a.com" gives "http://www.a.com", "site=https://a.com"
// "https://a.com"); empty when it names none.
std::string SiteParameterOrigin(const Text& api);

}  // namespace quorvel::cli
