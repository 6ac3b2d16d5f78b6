#include "platform/files.h"

#include <random>
#include <string>
#include <utility>

#include "platform/files_portable.h"
#include "platform/win32/windows_api.h"

namespace quorvel::platform {
namespace {

// Closes on every path out.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE file, const Bytes& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// The attributes a replacement takes over from the file it replaces (read-only excepted: the
// replacement must stay writable until it is in place, and a read-only target refuses it anyway).
DWORD KeptAttributes(const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  return attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

void TakeAttributes(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  const DWORD kept = KeptAttributes(target);
  if (kept != 0) SetFileAttributesW(replacement.c_str(), kept);
}

bool MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A new file named `prefix` + six letters and digits in `directory`, opened for writing; never
// an existing file (CREATE_NEW).
struct NewFile {
  std::filesystem::path path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
};
NewFile CreateNewFile(const std::filesystem::path& directory, std::string_view prefix) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, detail::kUniqueAlphabet.size() - 1);
  NewFile result;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (std::size_t i = 0; i < detail::kUniqueLength; ++i) {
      name += detail::kUniqueAlphabet[pick(random)];
    }
    result.path = directory / std::filesystem::u8path(name);
    result.handle = CreateFileW(result.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (result.handle != INVALID_HANDLE_VALUE) return result;
    result.error = GetLastError();
    if (result.error != ERROR_FILE_EXISTS && result.error != ERROR_ALREADY_EXISTS) break;
  }
  result.path.clear();
  return result;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

bool IsRegularFile(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The last resort when no file can be made beside the target: rewrite it where it is.
bool RewriteInPlace(const std::filesystem::path& target, const Bytes& bytes) {
  Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  const bool ok = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get()) != 0;
  return file.Close() && ok;
}

// Opens `path` to read, shared with writers and deleters; invalid when it cannot be, `missing`
// then saying whether nothing is there.
Handle OpenToRead(const std::filesystem::path& path, bool& missing) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  return file;
}

}  // namespace

FileRead ReadWholeFile(const std::filesystem::path& path) {
  bool missing = false;
  Handle file = OpenToRead(path, missing);
  if (!file.valid()) return {.status = missing ? ReadStatus::Missing : ReadStatus::Unreadable};
  BY_HANDLE_FILE_INFORMATION info{};
  // A pipe or a device (a console, COM1, NUL) is refused before any read could wait on it.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    return {.status = ReadStatus::Unreadable, .notAFile = true};
  }
  if (!GetFileInformationByHandle(file.get(), &info)) return {.status = ReadStatus::Unreadable};
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {.status = ReadStatus::Unreadable, .notAFile = true};
  }
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // A 32-bit program cannot hold more than its address space; such a file is unreadable here.
  if (size > 0x40000000ULL) return {.status = ReadStatus::Unreadable};
  FileRead result{.status = ReadStatus::Ok};
  result.bytes.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      return {.status = ReadStatus::Unreadable};
    }
    if (n == 0) break;
    result.bytes.append(buffer, n);
  }
  return result;
}

namespace {

// Reads `file` to its end. A pipe is read only once PeekNamedPipe says bytes (or its end) are
// there, so the wait for its writer looks at `stop` several times a second; a console read ends
// with Ctrl-C by itself.
StreamRead ReadHandle(HANDLE file, std::size_t maxBytes, const std::stop_token& stop) {
  constexpr DWORD kSliceMs = 100;
  const bool pipe = GetFileType(file) == FILE_TYPE_PIPE;
  StreamRead result{.status = StreamStatus::Ok};
  char buffer[65536];
  for (;;) {
    if (stop.stop_requested()) return {.status = StreamStatus::Stopped};
    if (pipe) {
      DWORD available = 0;
      if (!PeekNamedPipe(file, nullptr, 0, nullptr, &available, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) break;  // the writer is done
        return {.status = StreamStatus::Unreadable};
      }
      if (available == 0) {
        Sleep(kSliceMs);
        continue;
      }
    }
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      if (stop.stop_requested()) return {.status = StreamStatus::Stopped};
      return {.status = StreamStatus::Unreadable};
    }
    if (n == 0) {
      if (stop.stop_requested()) return {.status = StreamStatus::Stopped};
      break;
    }
    result.bytes.append(buffer, n);
    if (result.bytes.size() > maxBytes) return {.status = StreamStatus::TooLarge};
  }
  return result;
}

}  // namespace

StreamRead ReadStream(const std::filesystem::path& path, std::size_t maxBytes,
                      const std::stop_token& stop) {
  bool missing = false;
  Handle file = OpenToRead(path, missing);
  if (!file.valid()) return {.status = missing ? StreamStatus::Missing : StreamStatus::Unreadable};
  return ReadHandle(file.get(), maxBytes, stop);
}

StreamRead ReadStandardInput(std::size_t maxBytes, const std::stop_token& stop) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return {.status = StreamStatus::Ok};
  return ReadHandle(in, maxBytes, stop);
}

bool WriteFileAtomic(const std::filesystem::path& path, const Bytes& bytes) {
  const std::filesystem::path target = detail::WriteTarget(path);
  NewFile temp = CreateNewFile(FolderOf(target), detail::TemporaryPrefix(target));
  if (temp.handle == INVALID_HANDLE_VALUE) {
    if (temp.error == ERROR_ACCESS_DENIED && IsRegularFile(target)) {
      return RewriteInPlace(target, bytes);
    }
    return false;
  }
  Handle file(temp.handle);
  bool ok = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get()) != 0;
  ok = file.Close() && ok;
  if (ok) {
    TakeAttributes(temp.path, target);
    ok = MoveReplacing(temp.path, target);
  }
  if (!ok) DeleteFileW(temp.path.c_str());
  return ok;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string_view suffix) {
  for (int n = 0; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += std::string(suffix) + (n == 0 ? "" : "." + std::to_string(n));
    // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move, so it is never replaced.
    if (MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return aside;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

bool ReplaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  TakeAttributes(replacement, target);
  return MoveReplacing(replacement, target);
}

std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& directory,
                                                      std::string_view prefix) {
  NewFile created = CreateNewFile(directory, prefix);
  if (created.handle == INVALID_HANDLE_VALUE) return std::nullopt;
  Handle file(created.handle);
  if (!file.Close()) return std::nullopt;
  return created.path;
}

KeptReplacement ReplaceKeepingOld(const std::filesystem::path& replacement,
                                  const std::filesystem::path& target) {
  if (!IsRegularFile(target)) return {};
  // A running program's file cannot be overwritten or deleted, but it can be renamed: the old
  // file goes to a name reserved for it, the new one takes its place.
  std::optional<std::filesystem::path> aside =
      CreateUniqueFile(target.parent_path(), OldFilePrefix(target));
  if (!aside) return {};
  if (!MoveReplacing(target, *aside)) {
    DeleteFileW(aside->c_str());
    return {};
  }
  TakeAttributes(replacement, *aside);
  if (!MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    // Nothing else has the old file's name meanwhile, so this puts it back; should even that
    // fail, the caller learns where the old file is.
    if (!MoveFileExW(aside->c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return {.stranded = *aside};
    }
    return {};
  }
  return {.old = aside};
}

}  // namespace quorvel::platform
