/*
 * Keeps the program-wide message language and picks it from the locale variables. Looks up a table
 * entry's English or Chinese text and puts values in place of each "{}". Builds "or" lists through
 * Tr, so the joining words follow the current language.
 */
#include "messages/messages.h"

namespace quorvel::cli {
namespace {

// Atomic, so threads that call Tr read a language set on another thread without a lock.
std::atomic<Language> gLanguage{Language::English};

}  // namespace

Language LanguageFromLocale(const std::function<std::optional<std::string>(const char*)>& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // A null env function counts as unset for every name, which ends in English.
    const std::optional<std::string> value = env ? env(name) : std::nullopt;
    if (value && !value->empty()) {
      // Only the first non-empty variable decides: LC_ALL="C" with LANG="zh_CN" gives English.
      return value->starts_with("zh") ? Language::Chinese : Language::English;
    }
  }
  return Language::English;
}

void SetMessageLanguage(Language language) { gLanguage = language; }

Language MessageLanguage() { return gLanguage.load(); }

std::string_view MessageText(std::size_t index, Language language) {
  const Message& m = kMessages[index];
  return language == Language::Chinese ? m.zh : m.en;
}

std::string FillMessage(std::string_view text, const std::string* values, std::size_t count) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "{}") == 0) {
      // A "{}" with no value left becomes nothing, and values beyond the last "{}" are dropped.
      if (next < count) out += values[next++];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string OrList(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  std::string list = items.front();
  // For {"a","b","c"} the list goes "a", then "a, b", and the return adds " or c".
  for (std::size_t i = 1; i + 1 < items.size(); ++i) list = Tr("{}, {}", list, items[i]);
  return items.size() == 1 ? list : Tr("{} or {}", list, items.back());
}

}  // namespace quorvel::cli
