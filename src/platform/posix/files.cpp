#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "platform/files_portable.h"

namespace quorvel::platform {
namespace {

// Closes on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const Bytes& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FileRead ReadWholeFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, which may never come.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return {.status =
                errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {.status = ReadStatus::Unreadable};
  if (!S_ISREG(info.st_mode)) return {.status = ReadStatus::Unreadable, .notAFile = true};
  FileRead result{.status = ReadStatus::Ok,
                  .othersMayRead = (info.st_mode & (S_IRGRP | S_IROTH)) != 0};
  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {.status = ReadStatus::Unreadable};
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return result;
}

namespace {

// Reads `fd` (non-blocking) to its end. Between its pieces a pipe's writer may take its time;
// the wait looks at `stop` several times a second.
StreamRead ReadDescriptor(int fd, std::size_t maxBytes, const std::stop_token& stop) {
  constexpr int kSliceMs = 100;
  StreamRead result{.status = StreamStatus::Ok};
  char buffer[65536];
  for (;;) {
    if (stop.stop_requested()) return {.status = StreamStatus::Stopped};
    pollfd wait{.fd = fd, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&wait, 1, kSliceMs);
    if (ready < 0 && errno != EINTR) return {.status = StreamStatus::Unreadable};
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return {.status = StreamStatus::Unreadable};
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
    if (result.bytes.size() > maxBytes) return {.status = StreamStatus::TooLarge};
  }
  return result;
}

}  // namespace

StreamRead ReadStream(const std::filesystem::path& path, std::size_t maxBytes,
                      const std::stop_token& stop) {
  // Opening a FIFO for reading without O_NONBLOCK waits for a writer where no stop reaches it;
  // with it, poll() then waits for the writer's first bytes or its end.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    return {.status = errno == ENOENT || errno == ENOTDIR ? StreamStatus::Missing
                                                          : StreamStatus::Unreadable};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
    return {.status = StreamStatus::Unreadable};
  }
  return ReadDescriptor(fd.get(), maxBytes, stop);
}

StreamRead ReadStandardInput(std::size_t maxBytes, const std::stop_token& stop) {
  // Standard input is shared with whoever started the program: its own description is left
  // blocking, a duplicate of /dev/stdin's is not always to be had, so poll() alone guards the
  // reads, which then never block.
  return ReadDescriptor(STDIN_FILENO, maxBytes, stop);
}

namespace {

// The last resort when no file can be made beside the target: rewrite it where it is.
bool RewriteInPlace(const std::filesystem::path& target, const Bytes& bytes) {
  Descriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return false;
  const bool ok = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  return fd.Close() && ok;
}

// A new file named `prefix` + kUniqueLength characters of its own, opened for writing with
// O_EXCL. `mode` goes to open(), so the kernel applies the umask (or the folder's default ACL)
// as for any new file; the umask cannot be read without setting it, for every thread at once.
int CreateTemporary(const std::string& prefix, mode_t mode, std::string& path) {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, detail::kUniqueAlphabet.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = prefix;
    for (std::size_t i = 0; i < detail::kUniqueLength; ++i) {
      path += detail::kUniqueAlphabet[pick(random)];
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the new file the owner, group and mode of the one it replaces (owner first: a change of
// owner clears the set-user-ID and set-group-ID bits).
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, const Bytes& bytes) {
  const std::filesystem::path target = detail::WriteTarget(path);
  const std::string prefix =
      (target.has_parent_path() ? target.parent_path() / "" : std::filesystem::path()).string() +
      detail::TemporaryPrefix(target);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  // The new content of an existing file stays private until it has that file's owner and mode;
  // a new file is made as every new file of the process is (0666 less the umask).
  std::string temporary;
  Descriptor fd(CreateTemporary(prefix, replacing ? 0600 : 0666, temporary));
  if (fd.get() < 0) {
    const int error = errno;
    struct stat existing {};
    const bool regular = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if ((error == EACCES || error == EPERM || error == EROFS) && regular) {
      return RewriteInPlace(target, bytes);
    }
    return false;
  }
  if (replacing && !TakeOwnerAndMode(fd.get(), old)) {
    // Only the owner's own process (or root) can make a file theirs: rewriting the file where it
    // is keeps its owner, at the cost of the atomic replacement.
    ::unlink(temporary.c_str());
    return RewriteInPlace(target, bytes);
  }
  bool ok = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string_view suffix) {
  for (int n = 0; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += std::string(suffix) + (n == 0 ? "" : "." + std::to_string(n));
    // link() fails when the name is taken, so an earlier file of that name is never replaced.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      if (::unlink(path.c_str()) == 0) return aside;
      ::unlink(aside.c_str());
      return std::nullopt;
    }
    if (errno == EEXIST) continue;
    // No hard links here (another file system type): rename, after checking the name is free.
    std::error_code ec;
    if (std::filesystem::exists(aside, ec) || ec) continue;
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    return std::nullopt;
  }
  return std::nullopt;
}

bool ReplaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && ::chmod(replacement.c_str(), old.st_mode & 07777) != 0) {
    return false;
  }
  return ::rename(replacement.c_str(), target.c_str()) == 0;
}

std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& directory,
                                                      std::string_view prefix) {
  // mkostemp creates the file with O_EXCL: a name that is taken is never opened.
  std::string pattern = (directory / "").string();
  pattern += prefix;
  pattern += "XXXXXX";
  Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0 || !fd.Close()) return std::nullopt;
  return std::filesystem::path(pattern);
}

KeptReplacement ReplaceKeepingOld(const std::filesystem::path& replacement,
                                  const std::filesystem::path& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) ||
      ::chmod(replacement.c_str(), old.st_mode & 07777) != 0) {
    return {};
  }
  // The old file goes to a name reserved for it, the new one takes its place; the same two steps
  // work where a running program cannot be replaced, only renamed.
  std::optional<std::filesystem::path> aside =
      CreateUniqueFile(target.parent_path(), OldFilePrefix(target));
  if (!aside) return {};
  if (::rename(target.c_str(), aside->c_str()) != 0) {
    ::unlink(aside->c_str());
    return {};
  }
  if (::rename(replacement.c_str(), target.c_str()) != 0) {
    // Nothing else has the old file's name meanwhile, so this puts it back; should even that
    // fail, the caller learns where the old file is.
    if (::rename(aside->c_str(), target.c_str()) != 0) return {.stranded = *aside};
    return {};
  }
  return {.old = aside};
}

}  // namespace quorvel::platform
