#include "cli/visible_text.h"

#include <gtest/gtest.h>

namespace quorvel::cli {
namespace {

TEST(VisibleTextTest, ControlCharactersBecomeEscapes) {
  // std::string fields let the NUL case be built with an explicit length of 7.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"http://a.com/页面.html", "http://a.com/页面.html"},
      {"red \x1b[31mtext\x1b[0m", "red \\x1b[31mtext\\x1b[0m"},
      {"line\nnext\rover\ttab", "line\\x0anext\\x0dover\\x09tab"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"csi \xc2\x9b"
       "31m",
       "csi \\u009b31m"},                           // U+009B, a C1 control
      {"nbsp \xc2\xa0.", "nbsp \xc2\xa0."},         // U+00A0 is text
      {"bad \x9b byte", "bad \\x9b byte"},          // no UTF-8
      {"cut \xe4\xb8", "cut \\xe4\\xb8"},           // a sequence cut short
      {"over \xc0\xaf", "over \\xc0\\xaf"},         // an overlong form
      {"sur \xed\xa0\x80", "sur \\xed\\xa0\\x80"},  // a surrogate
      {"emoji \xf0\x9f\x98\x80", "emoji \xf0\x9f\x98\x80"},
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Visible(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace quorvel::cli
