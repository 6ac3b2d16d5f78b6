/*
 * Tests the message table and its helpers. No English text may repeat, and each Chinese text must
 * have as many "{}" places as its English one. LanguageFromLocale reads the environment through a
 * lookup callback, Tr and FillMessage fill the places, and OrList joins words into a list. The
 * chosen language is shared by every test, so each test that changes it sets English again before
 * it returns.
 */
#include "messages/messages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvel::cli {
namespace {

// Counts non-overlapping "{}" pairs by moving two bytes past each match. For example, "{} to {}"
// gives 2 and "{{}}" gives 1.
std::size_t Holes(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2))
    ++count;
  return count;
}

// Keying the set on the English text makes a repeated entry fail. Equal counts mean a translation
// takes exactly the values its English form takes.
TEST(MessagesTest, EveryMessageHasBothLanguagesWithTheSameValues) {
  std::set<std::string_view> seen;
  for (const Message& m : kMessages) {
    EXPECT_TRUE(seen.insert(m.en).second) << "twice: " << m.en;
    EXPECT_FALSE(m.zh.empty()) << m.en;
    EXPECT_EQ(Holes(m.en), Holes(m.zh)) << m.en;
  }
}

// The cases show that the first set, non-empty variable decides, in the order LC_ALL, LC_MESSAGES,
// LANG. They also show that zh_CN, zh_TW and zh_SG give Chinese while ZH_cn and z do not.
TEST(MessagesTest, TheLocaleChoosesTheLanguage) {
  using Env = std::map<std::string, std::string>;
  const struct {
    Env env;
    Language language;
  } cases[] = {
      {{}, Language::English},
      {{{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
      {{{"LANG", "zh_TW.Big5"}}, Language::Chinese},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "C"}}, Language::English},
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Chinese},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "zh_CN.UTF-8"}},
       Language::English},
      {{{"LC_ALL", "zh_SG"}, {"LANG", "en_GB"}}, Language::Chinese},
      // Set but empty counts as not set.
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "zh_CN"}}, Language::Chinese},
      {{{"LANG", "ZH_cn"}}, Language::English},
      {{{"LANG", "z"}}, Language::English},
  };
  for (const auto& c : cases) {
    const Language language =
        LanguageFromLocale([&](const char* name) -> std::optional<std::string> {
          const auto it = c.env.find(name);
          return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    EXPECT_EQ(language, c.language) << (c.env.empty() ? "" : c.env.rbegin()->second);
  }
}

TEST(MessagesTest, ValuesGoIntoTheirPlacesAsTheyAre) {
  SetMessageLanguage(Language::English);
  // Values are formatted as they stand: the number 1 becomes "1", and a value that is itself "{}"
  // is not scanned for places again.
  EXPECT_EQ(Tr("{} needs a value", "--db"), "--db needs a value");
  // A value that holds "{}" is not filled in again.
  EXPECT_EQ(Tr("{} wants a whole number from {} to {}, not \"{}\"", "--x", 1, 5, "{}"),
            "--x wants a whole number from 1 to 5, not \"{}\"");
  SetMessageLanguage(Language::Chinese);
  // The English text is the key, and the Chinese form of the same entry is what comes back.
  EXPECT_EQ(Tr("{} needs a value", "--db"), "--db 后面需要一个值");
  // With no values given, each place is filled with nothing, so "{} and {}" becomes " and ".
  EXPECT_EQ(FillMessage("{} and {}", nullptr, 0), " and ");
  SetMessageLanguage(Language::English);
}

// The English cases give nothing for no items, the item alone for one, " or " between two, and ",
// " before the last " or " for more. Chinese uses "、" and " 或 " instead.
TEST(MessagesTest, ListsReadAsSentencesInBothLanguages) {
  const struct {
    std::vector<std::string> items;
    Language language;
    std::string list;
  } cases[] = {
      {{}, Language::English, ""},
      {{"--a"}, Language::English, "--a"},
      {{"--a", "--b"}, Language::English, "--a or --b"},
      {{"--a", "--b", "--c"}, Language::English, "--a, --b or --c"},
      {{"--a", "--b", "--c"}, Language::Chinese, "--a、--b 或 --c"},
  };
  for (const auto& c : cases) {
    SetMessageLanguage(c.language);
    EXPECT_EQ(OrList(c.items), c.list) << c.list;
  }
  SetMessageLanguage(Language::English);
}

}  // namespace
}  // namespace quorvel::cli
