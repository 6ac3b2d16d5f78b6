#include "platform/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace quorvel::platform {
namespace {

std::string ErrnoText() { return std::error_code(errno, std::generic_category()).message(); }

// A target that is a pipe without reader must give an error, not end the process: SIGPIPE is
// blocked on the writing thread.
void BlockBrokenPipeSignal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace

struct OutputFile::Impl {
  int fd = -1;
  std::filesystem::path path;
};

OutputFile::OutputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OutputFile::~OutputFile() {
  if (impl_->fd >= 0) ::close(impl_->fd);
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::filesystem::path& path,
                                               std::string& error) {
  BlockBrokenPipeSignal();
  // Non-blocking only for the open: a pipe without reader at the target would otherwise block
  // where no stop reaches it.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    error = ErrnoText();
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->fd = fd;
  impl->path = path;
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(impl)));
}

bool OutputFile::Write(std::string_view data, std::string& error) {
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t w = ::write(impl_->fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = ErrnoText();
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

void OutputFile::RemoveIfStillOurs() {
  struct stat own {};
  struct stat now {};
  if (::fstat(impl_->fd, &own) == 0 && ::stat(impl_->path.c_str(), &now) == 0 &&
      own.st_dev == now.st_dev && own.st_ino == now.st_ino) {
    ::unlink(impl_->path.c_str());
  }
}

bool OutputFile::Close(std::string& error) {
  const int fd = impl_->fd;
  impl_->fd = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    error = ErrnoText();
    return false;
  }
  return true;
}

}  // namespace quorvel::platform
