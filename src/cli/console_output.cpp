#include "cli/console_output.h"

#include <utility>

#include "text/utf8.h"

namespace quorvel::cli {
namespace {

constexpr std::size_t kBufferBytes = 4096;

// Bytes at the end of `text` that begin a UTF-8 character whose remaining bytes are not there yet.
std::size_t CutTail(std::string_view text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) != 0x80) {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
  }
  return 0;
}

}  // namespace

Utf16StreamBuf::Utf16StreamBuf(WriteUtf16 write) : write_(std::move(write)) {
  buffer_.resize(kBufferBytes);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

Utf16StreamBuf::~Utf16StreamBuf() { Flush(true); }

Utf16StreamBuf::int_type Utf16StreamBuf::overflow(int_type ch) {
  if (!Flush(false)) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int Utf16StreamBuf::sync() { return Flush(false) ? 0 : -1; }

// Writes what the buffer holds but a cut character at its end (unless `whole`), which moves to
// the front.
bool Utf16StreamBuf::Flush(bool whole) {
  const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  const std::size_t tail = whole ? 0 : CutTail(held);
  const std::string_view ready = held.substr(0, held.size() - tail);
  const bool ok = ready.empty() || write_(Utf8ToUtf16(ready));
  const std::string kept(held.substr(ready.size()));
  kept.copy(buffer_.data(), kept.size());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  pbump(static_cast<int>(kept.size()));
  return ok;
}

}  // namespace quorvel::cli
