#pragma once
// A new IndexNow key and the file a site serves to prove it holds it.
#include <optional>
#include <string>

namespace quorvel::cli {

// 32 lower-case hex digits from libsodium's random source; nothing when it cannot work here.
std::optional<std::string> NewIndexNowKey();

// The key file: "<key>.txt" at the site's root, holding the key.
inline std::string IndexNowKeyFileName(const std::string& key) { return key + ".txt"; }

}  // namespace quorvel::cli
