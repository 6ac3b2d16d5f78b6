#include "engines/engine_description.h"

#include "net/url.h"

namespace quorvel::cli {

std::optional<std::string> EngineInputs::Given(std::string_view option) const {
  const auto it = given.find(option);
  if (it == given.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::optional<std::string> EngineInputs::GivenOr(std::string_view option, const char* variable,
                                                 std::string* from) const {
  if (std::optional<std::string> value = Given(option)) {
    if (from != nullptr) *from = std::string(option);
    return value;
  }
  std::optional<std::string> value = environment ? environment(variable) : std::nullopt;
  if (value && from != nullptr) *from = variable;
  return value;
}

bool ReadEndpoint(const EngineInputs& inputs, std::string_view option, std::string_view fallback,
                  Text& endpoint, std::string& error) {
  endpoint = inputs.Given(option).value_or(std::string(fallback));
  if (IsHttpUrl(endpoint)) return true;
  error = Tr("{} wants an http or https address, not \"{}\"", option, std::string(endpoint));
  return false;
}

}  // namespace quorvel::cli
