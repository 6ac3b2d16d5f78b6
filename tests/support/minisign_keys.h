#pragma once
// A minisign key pair made by the minisign program at test time in a folder of its own (removed
// with the object), and signatures made with it: what a publisher does, so the tests check real
// minisign output. Never a key that any build trusts.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/release_comment.h"

namespace quorvel::test {

class MinisignKeys {
 public:
  // Throws when minisign is missing or fails (scripts/install-deps installs it).
  MinisignKeys();
  ~MinisignKeys();
  MinisignKeys(const MinisignKeys&) = delete;
  MinisignKeys& operator=(const MinisignKeys&) = delete;

  // The public key's base64 line, as QUORVEL_UPDATE_PUBLIC_KEY takes it.
  const std::string& PublicKeyLine() const { return publicKeyLine_; }
  // The whole .minisig file for `bytes`; `legacy` makes the old form that signs the file itself.
  std::string Sign(std::string_view bytes, const std::string& trustedComment = ReleaseComment(),
                   bool legacy = false) const;
  // The same for a file that is already on disk.
  std::string SignFile(const std::filesystem::path& file,
                       const std::string& trustedComment = ReleaseComment()) const;

 private:
  std::filesystem::path dir_;
  std::string publicKeyLine_;
};

// Runs a program (found on PATH) with `args`, stdin from /dev/null; its exit code, -1 when it
// could not be run.
int RunTool(const std::vector<std::string>& args);

}  // namespace quorvel::test
