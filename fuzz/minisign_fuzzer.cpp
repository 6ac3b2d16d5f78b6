// minisign keys and signature files, and the release a trusted comment names. A file the parser
// takes gives the same values again once written back in its plain form, and so does a release; and
// against a key and a file of the fuzzer's own, no file but the genuine signature and trusted
// comment passes the check (whatever the untrusted comment or the line ends). Inputs are tried as
// they are, and as patches over the genuine signature file.
#include <sodium.h>

#include <cstdint>
#include <cstring>

#include "crypto/digest.h"
#include "fuzz_texts.h"
#include "update/minisign.h"

using namespace quorvel;

namespace {

std::string Base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string_view View(const auto& array) {
  return {reinterpret_cast<const char*>(array.data()), array.size()};
}

struct Genuine {
  MinisignPublicKey key;
  std::string keyLine;
  Blake2b512Digest fileDigest{};
  Ed25519Signature signature{};
  std::string trustedComment = "timestamp:1700000000\tfile:quorvel";
  std::string file;  // the whole signature file

  Genuine() {
    if (sodium_init() < 0) std::abort();
    unsigned char seed[crypto_sign_SEEDBYTES] = {7};
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(key.key.data(), secret, seed);
    key.keyId = {1, 2, 3, 4, 5, 6, 7, 8};
    keyLine = Base64("Ed" + std::string(View(key.keyId)) + std::string(View(key.key)));
    fileDigest = DigestsOf("the new program").blake2b512;
    crypto_sign_detached(signature.data(), nullptr, fileDigest.data(), fileDigest.size(), secret);
    const std::string comment = std::string(View(signature)) + trustedComment;
    Ed25519Signature global{};
    crypto_sign_detached(global.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(comment.data()), comment.size(),
                         secret);
    file = "untrusted comment: signature from minisign secret key\n" +
           Base64("ED" + std::string(View(key.keyId)) + std::string(View(signature))) +
           "\ntrusted comment: " + trustedComment + "\n" + Base64(View(global)) + "\n";
  }
};

std::string Written(const MinisignSignature& s) {
  return "untrusted comment: x\n" +
         Base64(std::string(s.prehashed ? "ED" : "Ed") + std::string(View(s.keyId)) +
                std::string(View(s.signature))) +
         "\ntrusted comment: " + s.trustedComment + "\n" + Base64(View(s.globalSignature)) + "\n";
}

// A release is three non-empty words without spaces that, joined by one space, are the comment.
void CheckReleaseComment(std::string_view comment) {
  const std::optional<SignedRelease> release = ParseReleaseComment(comment);
  if (!release) return;
  for (const std::string* word : {&release->product, &release->version, &release->platform}) {
    FUZZ_CHECK(!word->empty() && word->find(' ') == std::string::npos);
  }
  FUZZ_CHECK(release->product + " " + release->version + " " + release->platform == comment);
}

void CheckFile(const Genuine& g, std::string_view file) {
  const std::optional<MinisignSignature> parsed = ParseMinisignSignature(file);
  if (!parsed) return;
  CheckReleaseComment(parsed->trustedComment);
  // A comment ending in CR cannot be written back: that CR would read as part of the line end.
  if (!parsed->trustedComment.ends_with('\r')) {
    const std::optional<MinisignSignature> again = ParseMinisignSignature(Written(*parsed));
    FUZZ_CHECK(again && again->prehashed == parsed->prehashed && again->keyId == parsed->keyId &&
               again->signature == parsed->signature &&
               again->trustedComment == parsed->trustedComment &&
               again->globalSignature == parsed->globalSignature);
  }
  if (CheckMinisign(*parsed, g.key, g.fileDigest) == MinisignCheck::Valid) {
    FUZZ_CHECK(parsed->signature == g.signature);
    FUZZ_CHECK(parsed->trustedComment == g.trustedComment);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Genuine genuine;
  // Flags: how to use the input, and where a patch goes.
  const fuzz::FuzzTexts in(data, size, 2, 1);
  const std::string_view input = in.Text(0);
  switch (in.Flag(0) % 3) {
    case 0: {
      CheckReleaseComment(input);
      CheckFile(genuine, input);
      const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(input);
      if (key) {
        const std::optional<MinisignPublicKey> again = ParseMinisignPublicKey(
            Base64("Ed" + std::string(View(key->keyId)) + std::string(View(key->key))));
        FUZZ_CHECK(again && again->keyId == key->keyId && again->key == key->key);
      }
      break;
    }
    case 1: {  // the input's bytes laid over the genuine file at a position
      std::string file = genuine.file;
      const std::size_t at = in.Flag(1) * file.size() / 256;
      for (std::size_t i = 0; i < input.size() && at + i < file.size(); ++i)
        file[at + i] = input[i];
      CheckFile(genuine, file);
      break;
    }
    default: {  // the input inserted into the genuine file
      std::string file = genuine.file;
      file.insert(in.Flag(1) * file.size() / 256, input);
      CheckFile(genuine, file);
      break;
    }
  }
  // The genuine file itself always passes.
  static const bool genuineValid = [] {
    const auto parsed = ParseMinisignSignature(genuine.file);
    return parsed && CheckMinisign(*parsed, *ParseMinisignPublicKey(genuine.keyLine),
                                   genuine.fileDigest) == MinisignCheck::Valid;
  }();
  FUZZ_CHECK(genuineValid);
  return 0;
}
