#pragma once
// The trusted comment a publisher signs a release of this program with.
#include <string>
#include <string_view>

#include "update/update_trust.h"

namespace quorvel::test {

inline std::string ReleaseComment(std::string_view version = "2.1",
                                  std::string_view product = kUpdateProduct,
                                  std::string_view platform = UpdatePlatform()) {
  return std::string(product) + " " + std::string(version) + " " + std::string(platform);
}

// A platform other than this build's, for signatures that must not fit it.
inline std::string_view OtherPlatform() {
  return UpdatePlatform() == "win32" ? "linux-x86_64" : "win32";
}

}  // namespace quorvel::test
