#pragma once
// Standard output and error on Windows. A console shows UTF-16 written with WriteConsoleW; bytes
// written to it would be read in the console's code page (936 or 437), which garbles the UTF-8
// the program prints. A file or pipe gets the UTF-8 bytes as they are.
#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace quorvel::cli {

// Takes UTF-8 and hands whole characters, as UTF-16, to `write` when flushed or full; a character
// cut at the end of the buffer waits for its remaining bytes.
class Utf16StreamBuf : public std::streambuf {
 public:
  using WriteUtf16 = std::function<bool(std::u16string_view)>;
  explicit Utf16StreamBuf(WriteUtf16 write);
  ~Utf16StreamBuf() override;
  Utf16StreamBuf(const Utf16StreamBuf&) = delete;
  Utf16StreamBuf& operator=(const Utf16StreamBuf&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  bool Flush(bool whole);

  WriteUtf16 write_;
  std::string buffer_;
};

#ifdef _WIN32
// A stream buffer that writes to `handle` (a HANDLE) as UTF-16 when it is a console; null when
// it is a file, a pipe or nothing, which then get the bytes unchanged.
std::unique_ptr<std::streambuf> ConsoleBufferFor(void* handle);
#endif

}  // namespace quorvel::cli
