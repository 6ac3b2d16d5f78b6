#pragma once
// Google's coverage state of a page ("Crawled - currently not indexed") in the owner's language.
// Google gives it in English whatever the request's language; Search Console's own Chinese names
// are kept here for the texts it commonly gives.
#include <string>
#include <string_view>

#include "messages/messages.h"

namespace quorvel::cli {

// English: Google's text itself. Chinese: its Chinese name, matched without regard to ASCII case,
// the kind of quotes and dashes or repeated blanks; a text not known here stays Google's own.
std::string CoverageWords(std::string_view coverage, Language language);

}  // namespace quorvel::cli
