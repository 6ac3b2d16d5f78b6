#pragma once
// Text from outside (a link, an engine's message) on its way to a terminal or a log: control
// characters would move the cursor, recolour or rewrite the lines around them, so they are shown
// as escapes instead. C0 controls and DEL become \xNN, C1 controls (U+0080 to U+009F) \u00NN,
// and bytes that are no UTF-8 \xNN; everything else, backslashes included, stays as it is.
#include <string>
#include <string_view>

namespace quorvel::cli {

std::string Visible(std::string_view text);

// The same text on its way into an HTML page, as text or as an attribute's value: shown as
// Visible shows it, then &, <, >, " and ' as character references, so it never becomes markup.
std::string HtmlText(std::string_view text);

}  // namespace quorvel::cli
