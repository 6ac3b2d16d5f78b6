#pragma once
// A file of links as editors write it: UTF-8 with or without a byte-order mark, UTF-16 with one
// (Notepad's "Unicode"), else GBK (Notepad's "ANSI" on Chinese Windows), one link per line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// The file's text as UTF-8: after a UTF-8 mark, the rest as it is; after a UTF-16 LE or BE mark,
// the rest decoded (an unpaired surrogate or a last odd byte becomes U+FFFD); else the bytes
// themselves when they are UTF-8, else read as GBK.
std::string LinksFileText(std::string_view bytes);

struct LinksFileLine {
  std::size_t number = 0;  // 1 for the first line
  std::string text;        // UTF-8, without its line end and the blanks around it
};

// The lines of the file's text that say something: blank lines and "#" comments are left out.
// LF or CR LF ends a line.
std::vector<LinksFileLine> LinksFileLines(std::string_view bytes);

}  // namespace quorvel::cli
