#pragma once
// Every sentence quorvel-push shows people, in English and in Chinese, in one table.
//
// To add a message, add one line to kMessages: {"English text", "中文"}. "{}" marks where a value
// goes, in the order given, and both texts hold the same number of them. Code says
// Tr("English text", value, ...); an English text that is not in the table does not compile.
// Option names, outcome and reason codes and JSON keys are never translated.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "messages/message_table.h"

namespace quorvel::cli {

enum class Language : std::uint8_t { English, Chinese };

// Chinese when the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty starts with
// "zh"; English otherwise.
Language LanguageFromLocale(const std::function<std::optional<std::string>(const char*)>& env);

// The language of every Tr from now on, for the whole program (the sending threads too).
void SetMessageLanguage(Language language);
Language MessageLanguage();

void MessageNotInCatalogue();  // never defined: naming it in a constant expression stops the build

class MessageKey {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): Tr("text") names the message by its text
  consteval MessageKey(const char* english) : index_(Find(english)) {}
  std::size_t Index() const { return index_; }

 private:
  static consteval std::size_t Find(std::string_view english) {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
      if (kMessages[i].en == english) return i;
    }
    MessageNotInCatalogue();
    return 0;
  }
  std::size_t index_;
};

// The message in `language` with each "{}" replaced by the next of `values`.
std::string FillMessage(std::string_view text, const std::string* values, std::size_t count);
std::string_view MessageText(std::size_t index, Language language);

namespace detail {
inline std::string AsText(std::string_view text) { return std::string(text); }
template <typename T>
requires std::is_arithmetic_v<T> std::string AsText(T number) { return std::to_string(number); }
}  // namespace detail

template <typename... Values>
std::string Tr(MessageKey key, const Values&... values) {
  const std::string texts[] = {detail::AsText(values)..., std::string()};
  return FillMessage(MessageText(key.Index(), MessageLanguage()), texts, sizeof...(values));
}

// "a", "a or b", "a, b or c" in the current language.
std::string OrList(const std::vector<std::string>& items);

}  // namespace quorvel::cli
