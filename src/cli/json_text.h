#pragma once
// A JSON value as one line of output. Texts the program did not make (links, API messages) may
// hold bytes that are no UTF-8: they become U+FFFD instead of failing the output.
#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::cli {

inline std::string JsonText(const nlohmann::json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvel::cli
