#pragma once
// The update manifest: a small text on the publisher's site naming the newest version, where its
// executable lies and how to authenticate it.
#include <string_view>

#include "text/text.h"

namespace quorvel {

struct Manifest {
  Text version;    // "bb:" up to ";"
  Text address;    // "dz:" up to ";"
  Text sha256;     // "sha256:" up to ";", optional
  Text signature;  // "sig:" up to ";", optional: the address of the executable's minisign file
};

// Fields by their exact-case markers, each up to the first ";" after it; absent ones are empty.
Manifest ParseManifest(std::string_view text);

}  // namespace quorvel
