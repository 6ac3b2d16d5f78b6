#pragma once
// Standard output and error on Windows. A console shows UTF-16 written with WriteConsoleW; bytes
// written to it would be read in the console's code page (936 or 437), which garbles the UTF-8
// the program prints. A file or pipe gets the console's code page too, since `type` and most
// Windows tools read it so; a machine format (`--json`, `history --csv`) stays UTF-8.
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
// it is a file, a pipe or nothing.
std::unique_ptr<std::streambuf> ConsoleBufferFor(void* handle);

// A file or pipe gets the words in `codePage`, so `type` shows a log in a Chinese console as it
// shows the console's own output (a character the code page lacks becomes "?"). Null when the
// code page is UTF-8 already, or `handle` is a console or nothing.
std::unique_ptr<std::streambuf> CodePageBufferFor(void* handle, unsigned codePage);

// The code page a redirected output is written in: the console's, else (a scheduled task, a
// service) the system's ANSI one.
unsigned RedirectedOutputCodePage();
#endif

}  // namespace quorvel::cli
