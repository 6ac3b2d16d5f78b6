#include "cli/help_wrap.h"

#include <algorithm>
#include <vector>

namespace quorvel::cli {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// East Asian Width W and F (Unicode 14) of the scripts and forms a message can hold; the
// pictographs (emoji), also wide, never appear in a help and are left out.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x2E99},   {0x2E9B, 0x2EF3},
    {0x2F00, 0x2FD5},   {0x2FF0, 0x2FFB},   {0x3000, 0x303E},   {0x3041, 0x3096},
    {0x3099, 0x30FF},   {0x3105, 0x312F},   {0x3131, 0x318E},   {0x3190, 0x31E3},
    {0x31F0, 0x321E},   {0x3220, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA48C},
    {0xA490, 0xA4C6},   {0xA960, 0xA97C},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE52},   {0xFE54, 0xFE66},   {0xFE68, 0xFE6B},
    {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1B000, 0x1B122}, {0x1F200, 0x1F202},
    {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

bool IsWide(char32_t c) {
  const Range* it = std::lower_bound(std::begin(kWide), std::end(kWide), c,
                                     [](const Range& r, char32_t v) { return r.last < v; });
  return it != std::end(kWide) && it->first <= c;
}

// Punctuation that does not start a line: it stays with the character before it, and a line
// may break after it.
bool IsClosing(char32_t c) {
  return std::u32string_view(U"，。、；：！？）」』》〉】〕．”’").find(c) !=
         std::u32string_view::npos;
}

// Punctuation that does not end a line: it goes with the character after it, and a line may
// break before it.
bool IsOpening(char32_t c) {
  return std::u32string_view(U"（「『《〈【〔“‘").find(c) != std::u32string_view::npos;
}

struct Glyph {
  std::string_view bytes;
  char32_t code;  // U+FFFD for a byte that is no UTF-8
};

// The next character of `text` from `at`, which moves past it.
Glyph NextGlyph(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 1;
  char32_t code = lead;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else if (lead >= 0x80) {
    length = 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) {
      length = 0;
      break;
    }
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (length == 0) {
    ++at;
    return {text.substr(at - 1, 1), U'\uFFFD'};
  }
  at += length;
  return {text.substr(at - length, length), code};
}

std::size_t Columns(const Glyph& g) { return IsWide(g.code) ? 2 : 1; }

// What stays together on a line, and the spaces before it (dropped where a line breaks).
struct Piece {
  std::string_view spaces;
  std::string text;
  std::size_t columns = 0;
  bool ascii = false;  // holds an ASCII character: wide ones after it belong to the same word
};

std::vector<Piece> Pieces(std::string_view paragraph) {
  std::vector<Piece> pieces;
  std::size_t spacesFrom = 0;
  std::size_t spaces = 0;
  Piece piece;
  char32_t last = U' ';
  for (std::size_t at = 0; at < paragraph.size();) {
    const std::size_t start = at;
    const Glyph g = NextGlyph(paragraph, at);
    const bool breakHere = g.code == U' ' || (!IsOpening(last) && !IsClosing(g.code) &&
                                              ((IsWide(last) && IsWide(g.code) && !piece.ascii) ||
                                               IsClosing(last) || IsOpening(g.code)));
    if (breakHere && !piece.text.empty()) {
      pieces.push_back(std::move(piece));
      piece = {};
    }
    if (g.code == U' ') {
      if (spaces == 0) spacesFrom = start;
      ++spaces;
    } else {
      if (piece.text.empty()) {
        piece.spaces = paragraph.substr(spacesFrom, spaces);
        spaces = 0;
      }
      piece.text += g.bytes;
      piece.columns += Columns(g);
      piece.ascii = piece.ascii || g.code < 0x80;
    }
    last = g.code;
  }
  if (!piece.text.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

}  // namespace

std::size_t DisplayColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) columns += Columns(NextGlyph(text, at));
  return columns;
}

std::string WrapHelp(std::string_view text, std::size_t column, std::size_t width,
                     std::string_view head) {
  std::string out;
  std::string line(head);
  std::size_t used = DisplayColumns(head);
  bool words = false;  // the line holds words after its indentation
  const auto endLine = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
    line.assign(column, ' ');
    used = column;
    words = false;
  };
  if (used > column) endLine();
  line.append(column - used, ' ');
  used = column;
  for (std::size_t from = 0;;) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    for (const Piece& piece : Pieces(text.substr(from, end - from))) {
      if (words && used + piece.spaces.size() + piece.columns > width) endLine();
      if (words) {
        line += piece.spaces;
        used += piece.spaces.size();
      }
      line += piece.text;
      used += piece.columns;
      words = true;
    }
    endLine();
    if (end == text.size()) break;
    from = end + 1;
  }
  return out;
}

}  // namespace quorvel::cli
