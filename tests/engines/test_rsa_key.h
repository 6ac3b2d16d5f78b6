#pragma once
// A fresh RSA key pair for the tests, made with OpenSSL's own generator (no key is kept in the
// repository), and an RS256 check with its public half.
#include <string>
#include <string_view>

namespace quorvel::test {

struct RsaKeyPair {
  std::string privatePem;  // PKCS#8, "-----BEGIN PRIVATE KEY-----"
  std::string publicPem;   // "-----BEGIN PUBLIC KEY-----"
};

// Made once per test program (2048 bits), the same for every caller.
const RsaKeyPair& TestRsaKey();
// Another pair, for a signature the first key's public half must refuse.
const RsaKeyPair& OtherRsaKey();

bool VerifyRs256(std::string_view publicPem, std::string_view message, std::string_view signature);

}  // namespace quorvel::test
