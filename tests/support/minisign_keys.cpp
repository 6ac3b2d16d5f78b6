/*
 * Creates a throwaway minisign key pair in a unique temporary directory and signs data with it by
 * running the minisign tool as a child process. RunTool spawns the command found on PATH, with
 * stdin and stdout on /dev/null, and returns its exit status. The constructor generates the keys
 * and keeps the public key line, Sign and SignFile return signature text, and the destructor
 * removes the directory.
 */
#include "support/minisign_keys.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Passed to posix_spawnp so the child gets the current environment.
extern char** environ;

namespace quorvel::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers stay valid as long as args does, which covers the spawn; the trailing null ends
  // argv.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stderr is not redirected, so the tool's messages still reach the test output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 when the program cannot be started, e.g. when it is not on PATH, and also below when the
  // child ends by a signal.
  if (spawned != 0) return -1;
  int status = 0;
  // Retried when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MinisignKeys::MinisignKeys() {
  // mkdtemp replaces XXXXXX with a unique name and creates the directory in the same call.
  char pattern[] = "/tmp/quorvel-keys-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  if (RunTool({"minisign", "-G", "-W", "-p", (dir_ / "test.pub").string(), "-s",
               (dir_ / "test.key").string()}) != 0) {
    throw std::runtime_error("minisign -G failed: is minisign installed (scripts/install-deps)?");
  }
  // The key is the second line of the .pub file, the first being its comment line; trailing CR and
  // LF are trimmed below.
  const std::string pub = ReadAll(dir_ / "test.pub");
  const std::size_t lineStart = pub.find('\n');
  if (lineStart == std::string::npos) throw std::runtime_error("unexpected minisign.pub");
  publicKeyLine_ = pub.substr(lineStart + 1);
  while (!publicKeyLine_.empty() &&
         (publicKeyLine_.back() == '\n' || publicKeyLine_.back() == '\r')) {
    publicKeyLine_.pop_back();
  }
}

MinisignKeys::~MinisignKeys() {
  std::error_code ec;
  // With the error_code overload a failed removal is ignored instead of throwing out of a
  // destructor.
  std::filesystem::remove_all(dir_, ec);
}

std::string MinisignKeys::Sign(std::string_view bytes, const std::string& trustedComment,
                               bool legacy) const {
  char pattern[] = "/tmp/quorvel-signed-XXXXXX";
  // mkstemp only reserves a unique name; the file is closed and then rewritten with the bytes by
  // an ofstream that flushes at the end of its statement.
  const int fd = ::mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  const std::filesystem::path file = pattern;
  std::ofstream(file, std::ios::binary) << bytes;
  std::vector<std::string> args = {"minisign", "-S",          "-s", (dir_ / "test.key").string(),
                                   "-m",       file.string(), "-t", trustedComment};
  if (legacy) args.emplace_back("-l");
  // The signature is read and both files are removed before the result is checked, so a failed run
  // leaves no files behind; a missing .minisig reads as empty.
  const bool ok = RunTool(args) == 0;
  std::string signature = ReadAll(file.string() + ".minisig");
  std::error_code ec;
  std::filesystem::remove(file, ec);
  std::filesystem::remove(file.string() + ".minisig", ec);
  if (!ok) throw std::runtime_error("minisign -S failed");
  return signature;
}

std::string MinisignKeys::SignFile(const std::filesystem::path& file,
                                   const std::string& trustedComment) const {
  const std::filesystem::path signature = file.string() + ".minisig";
  // Signs the caller's file in place; only the .minisig beside it is removed afterwards, and the
  // file itself stays.
  if (RunTool({"minisign", "-S", "-s", (dir_ / "test.key").string(), "-m", file.string(), "-t",
               trustedComment}) != 0) {
    throw std::runtime_error("minisign -S failed");
  }
  std::string text = ReadAll(signature);
  std::error_code ec;
  std::filesystem::remove(signature, ec);
  return text;
}

}  // namespace quorvel::test
