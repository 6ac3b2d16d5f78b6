/*
 * Writes an output file on Windows through one handle kept in Impl. Create refuses a link or
 * folder at the target, then creates or truncates the file and accepts only a disk file. Write
 * loops until every byte is out. RemoveIfStillOurs deletes the name only while it still refers to
 * the handle's file. Close releases the handle once, so the destructor then does nothing.
 */
#include "platform/output_file.h"

#include <system_error>

#include "platform/win32/windows_api.h"

namespace quorvel::platform {
namespace {

// Must run before any other system call replaces the thread's last error.
std::string LastErrorText() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category()).message();
}

}  // namespace

struct OutputFile::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::filesystem::path path;
};

OutputFile::OutputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OutputFile::~OutputFile() {
  if (impl_->handle != INVALID_HANDLE_VALUE) CloseHandle(impl_->handle);
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::filesystem::path& path,
                                               std::string& error) {
  // A reparse point (a link) at the target is refused rather than followed; other processes may
  // delete or rename the file while it is written, as they could on Linux.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A missing target passes here, since CREATE_ALWAYS below makes it.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    error = "the target is a link or a folder";
    return nullptr;
  }
  // The flag opens a link that appeared since the check as the link itself, not its target.
  // Leaving out FILE_SHARE_WRITE keeps other writers out while the handle is open.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrorText();
    return nullptr;
  }
  // A device name such as NUL, or a pipe, opens without error; only this check refuses it.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    error = "the target is not a file";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->handle = handle;
  impl->path = path;
  return std::unique_ptr<OutputFile>(new OutputFile(std::move(impl)));
}

bool OutputFile::Write(std::string_view data, std::string& error) {
  for (std::size_t done = 0; done < data.size();) {
    // Chunks of at most 1 GiB fit a DWORD. WriteFile may write less than asked, so a 3 GiB write
    // takes three or more calls.
    const std::size_t chunk = std::min<std::size_t>(data.size() - done, 1u << 30);
    DWORD written = 0;
    if (!WriteFile(impl_->handle, data.data() + done, static_cast<DWORD>(chunk), &written,
                   nullptr) ||
        written == 0) {
      error = LastErrorText();
      return false;
    }
    done += written;
  }
  return true;
}

void OutputFile::RemoveIfStillOurs() {
  // The same file when the volume and file index of the name match the open handle's.
  BY_HANDLE_FILE_INFORMATION own{};
  if (!GetFileInformationByHandle(impl_->handle, &own)) return;
  // Access 0 only queries the file, and sharing everything lets it open beside this object's own
  // write handle.
  const HANDLE now =
      CreateFileW(impl_->path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (now == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION other{};
  const bool same = GetFileInformationByHandle(now, &other) &&
                    own.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
                    own.nFileIndexHigh == other.nFileIndexHigh &&
                    own.nFileIndexLow == other.nFileIndexLow;
  CloseHandle(now);
  if (same) {
    // Deleted once the last handle (ours) closes.
    DeleteFileW(impl_->path.c_str());
  }
}

bool OutputFile::Close(std::string& error) {
  // The handle is cleared before closing, so a failed close is never retried and a second Close
  // returns true.
  const HANDLE handle = impl_->handle;
  impl_->handle = INVALID_HANDLE_VALUE;
  if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) {
    error = LastErrorText();
    return false;
  }
  return true;
}

}  // namespace quorvel::platform
