#pragma once
// libsodium is initialised once, on first use, from whichever thread comes first.
namespace quorvel {

// False only when libsodium cannot work on this machine (no usable random source).
bool SodiumReady();

}  // namespace quorvel
