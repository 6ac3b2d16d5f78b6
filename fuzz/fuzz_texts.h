#pragma once
// Cuts a fuzzer input into texts. Each text is copied into a heap block of exactly its size, so
// AddressSanitizer reports any read past a text's end; a std::string would hide such a read
// behind its terminator and spare capacity.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvel::fuzz {

class FuzzTexts {
 public:
  // The input after its first `flagBytes` bytes, cut at zero bytes (texts end at their first
  // zero byte anyway) into `count` texts; the last one takes the rest. Missing texts are empty.
  FuzzTexts(const std::uint8_t* data, std::size_t size, std::size_t flagBytes, std::size_t count) {
    for (std::size_t i = 0; i < flagBytes; ++i) flags_.push_back(i < size ? data[i] : 0);
    std::size_t pos = flagBytes < size ? flagBytes : size;
    for (std::size_t n = 0; n < count; ++n) {
      std::size_t end = size;
      if (n + 1 < count) {
        end = pos;
        while (end < size && data[end] != 0) ++end;
      }
      Add(data + pos, end - pos);
      pos = end < size ? end + 1 : size;
    }
  }

  std::uint8_t Flag(std::size_t i) const { return flags_[i]; }
  std::string_view Text(std::size_t i) const { return {blocks_[i].get(), sizes_[i]}; }

 private:
  void Add(const std::uint8_t* bytes, std::size_t size) {
    blocks_.emplace_back(new char[size]);
    for (std::size_t i = 0; i < size; ++i) blocks_.back()[i] = static_cast<char>(bytes[i]);
    sizes_.push_back(size);
  }

  std::vector<std::uint8_t> flags_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> sizes_;
};

// A property that must hold for every input; a violation aborts so libFuzzer records the input.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)

}  // namespace quorvel::fuzz
