#include "text/numbers.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace quorvel {
namespace {

TEST(Numbers, FormatAndRound) {
  EXPECT_EQ(FormatNumber(RoundHalfAway(1536 / 1024.0, 2)), "1.5");
  EXPECT_EQ(FormatNumber(RoundHalfAway(1000 / 1024.0, 2)), "0.98");
  EXPECT_EQ(FormatNumber(RoundHalfAway(2621440 / 1024.0, 2)), "2560");
  EXPECT_EQ(FormatNumber(0.0), "0");
  EXPECT_EQ(FormatNumber(-0.0), "0");
  EXPECT_EQ(FormatNumber(1234567890123456.0), "1.234567890123e+15");
  EXPECT_EQ(FormatNumber(1580616000.0), "1580616000");
  EXPECT_EQ(RoundHalfAway(2.5), 3.0);
  EXPECT_EQ(RoundHalfAway(-2.5), -3.0);
  EXPECT_EQ(RoundHalfAway(100.0 / 3.0), 33.0);
  EXPECT_EQ(RoundHalfAway(200.0 / 3.0), 67.0);
  EXPECT_DOUBLE_EQ(RoundHalfAway(0.145, 2), 0.15);
  EXPECT_DOUBLE_EQ(RoundHalfAway(-0.145, 2), -0.15);
}

TEST(Numbers, ToleranceComparison) {
  EXPECT_TRUE(NumbersEqual(2.0, 2.00000005));
  EXPECT_FALSE(NumberGreater(2.00000005, 2.0));
  EXPECT_TRUE(NumberGreater(2.1, 2.0));
  EXPECT_FALSE(NumberGreater(2.0, 2.0));
}

TEST(Numbers, TextToNumber) {
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"2.0", 2.0},       {"2.1", 2.1},          {"10", 10.0}, {"2.0.1", 2.0}, {"ver3", 0.0},
      {"", 0.0},          {"  -1.5e2x", -150.0}, {"+3", 3.0},  {"1e", 1.0},    {".5", 0.5},
      {"-", 0.0},         {"0x10", 0.0},         {"inf", 0.0}, {"1e999", 0.0}, {Gbk("２．１"), 2.1},
      {Gbk("　３"), 3.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quorvel
