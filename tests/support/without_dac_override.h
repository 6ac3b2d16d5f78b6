#pragma once
// Tests of what the process may not do to files, run as root: its capabilities lowered.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace quorvel::test {

// Capabilities belong to a thread, and the writes run on the test's thread (the window's thread
// in GUI tests), so lowering them there is enough for the code under test. The destructor raises
// them again.
class WithoutCapabilities {
 public:
  explicit WithoutCapabilities(std::uint32_t mask) {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~mask;
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutCapabilities() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutCapabilities(const WithoutCapabilities&) = delete;
  WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

// Root reads and writes any file through CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH.
class WithoutDacOverride : public WithoutCapabilities {
 public:
  WithoutDacOverride()
      : WithoutCapabilities((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH)) {}
};

// Root gives files to anyone through CAP_CHOWN.
class WithoutChown : public WithoutCapabilities {
 public:
  WithoutChown() : WithoutCapabilities(1U << CAP_CHOWN) {}
};

inline bool CanCreateFileIn(const std::filesystem::path& dir) {
  const std::filesystem::path probe = dir / ".probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace quorvel::test
