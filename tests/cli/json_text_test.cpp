#include "cli/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::cli {
namespace {

TEST(JsonText, ControlCharactersOfBothRangesAreEscaped) {
  const struct {
    std::string text;
    std::string expected;  // the dumped string, quotes included
  } cases[] = {
      {"a\x1b[2Jb", "\"a\\u001b[2Jb\""},
      {"\xc2\x9b"
       "2J",
       "\"\\u009b2J\""},
      {"\xc2\x80|\xc2\x9f|\xc2\xa0", "\"\\u0080|\\u009f|\xc2\xa0\""},  // U+00A0 is no control
      {"\xe4\xb8\xad\xc2\x85", "\"\xe4\xb8\xad\\u0085\""},
      {"\xc2", "\"\xef\xbf\xbd\""},  // no UTF-8: U+FFFD
  };
  for (const auto& c : cases) {
    const std::string line = JsonText(nlohmann::json(c.text));
    EXPECT_EQ(line, c.expected) << c.text;
    // What is escaped reads back as it was.
    if (c.text != "\xc2") {
      EXPECT_EQ(nlohmann::json::parse(line), c.text);
    }
  }
}

}  // namespace
}  // namespace quorvel::cli
