/*
 * Turns minisign's base64 key line and four-line signature file into fixed-size byte arrays, then
 * checks a signature in two Ed25519 steps. The two parsers check only shapes and lengths.
 * CheckMinisign takes the file's BLAKE2b-512 digest, already computed. It first verifies the
 * signature over that digest, then the global signature over the signature bytes plus the trusted
 * comment. ParseReleaseComment splits a trusted comment into its three words.
 */
#include "update/minisign.h"

#include <algorithm>

#include "text/text_search.h"

namespace quorvel {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The next line of `rest`, without its LF or CR LF; nothing past the end.
std::optional<std::string_view> NextLine(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  // With no newline, the whole rest is the last line and `rest` becomes empty. A final LF also
  // leaves `rest` empty, so no empty line is reported after it.
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

template <std::size_t N>
void CopyInto(std::array<unsigned char, N>& out, std::string_view bytes) {
  // Copies exactly N bytes; each caller passes a view of at least N bytes, cut by substr after a
  // length check.
  std::copy_n(reinterpret_cast<const unsigned char*>(bytes.data()), N, out.begin());
}

}  // namespace

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view line) {
  const std::optional<Bytes> bytes = DecodeBase64(TrimSpaces(line));
  // 42 = 2 algorithm bytes + 8 key id + 32 key.
  if (!bytes || bytes->size() != 42 || !bytes->starts_with("Ed")) return std::nullopt;
  MinisignPublicKey key;
  CopyInto(key.keyId, std::string_view(*bytes).substr(2, 8));
  CopyInto(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

std::optional<MinisignSignature> ParseMinisignSignature(std::string_view file) {
  std::string_view rest = file;
  const auto untrusted = NextLine(rest);
  const auto signatureLine = NextLine(rest);
  const auto trusted = NextLine(rest);
  const auto globalLine = NextLine(rest);
  // If the fourth line exists, the first three do too, so this test covers the later dereferences
  // of the first and third.
  if (!globalLine || !untrusted->starts_with(kUntrustedPrefix) ||
      !trusted->starts_with(kTrustedPrefix)) {
    return std::nullopt;
  }
  // Nothing but empty lines may follow.
  while (const auto extra = NextLine(rest)) {
    if (!extra->empty()) return std::nullopt;
  }
  const std::optional<Bytes> signature = DecodeBase64(*signatureLine);
  const std::optional<Bytes> global = DecodeBase64(*globalLine);
  // 74 = 2 algorithm bytes + 8 key id + 64 signature; the global signature is a bare 64 bytes.
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return std::nullopt;
  }
  MinisignSignature result;
  // "ED" marks the prehashed form and "Ed" the legacy one. The flag is kept so that CheckMinisign
  // can refuse the legacy form with a result of its own.
  if (signature->starts_with("ED")) {
    result.prehashed = true;
  } else if (signature->starts_with("Ed")) {
    result.prehashed = false;
  } else {
    return std::nullopt;
  }
  CopyInto(result.keyId, std::string_view(*signature).substr(2, 8));
  CopyInto(result.signature, std::string_view(*signature).substr(10, 64));
  result.trustedComment = Text(trusted->substr(kTrustedPrefix.size()));
  CopyInto(result.globalSignature, *global);
  return result;
}

MinisignCheck CheckMinisign(const MinisignSignature& signature, const MinisignPublicKey& key,
                            const Blake2b512Digest& fileDigest) {
  // The order of the tests picks the result: a foreign key id is reported before a legacy form,
  // and the trusted comment is checked only once the file's signature holds.
  if (signature.keyId != key.keyId) return MinisignCheck::OtherKey;
  if (!signature.prehashed) return MinisignCheck::NotPrehashed;
  const std::string_view digest(reinterpret_cast<const char*>(fileDigest.data()),
                                fileDigest.size());
  if (!VerifyEd25519(signature.signature, digest, key.key)) return MinisignCheck::BadSignature;
  // The global signature covers the 64 signature bytes followed directly by the comment text, with
  // nothing between them.
  Bytes signedComment(reinterpret_cast<const char*>(signature.signature.data()),
                      signature.signature.size());
  signedComment += signature.trustedComment;
  if (!VerifyEd25519(signature.globalSignature, signedComment, key.key)) {
    return MinisignCheck::BadTrustedComment;
  }
  return MinisignCheck::Valid;
}

std::optional<SignedRelease> ParseReleaseComment(std::string_view comment) {
  std::string_view words[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t space = comment.find(' ');
    // The first two words must end in a space and the third must contain none: "a b c" gives three
    // words, while "a b c d" and "a b" give nothing. An empty word, from two spaces in a row or a
    // leading space, also gives nothing.
    if ((space == std::string_view::npos) != (i == 2)) return std::nullopt;
    words[i] = comment.substr(0, space);
    if (words[i].empty()) return std::nullopt;
    if (i < 2) comment.remove_prefix(space + 1);
  }
  return SignedRelease{.product = std::string(words[0]),
                       .version = std::string(words[1]),
                       .platform = std::string(words[2])};
}

}  // namespace quorvel
