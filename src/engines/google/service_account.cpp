#include "engines/google/service_account.h"

#include <nlohmann/json.hpp>

#include "messages/messages.h"
#include "net/url.h"

namespace quorvel::cli {

ServiceAccountParse ParseServiceAccount(std::string_view json) {
  ServiceAccountParse parse;
  if (json.size() > kMaxServiceAccountBytes) {
    parse.error = Tr("is larger than 64 KiB");
    return parse;
  }
  const nlohmann::json key = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!key.is_object()) {
    parse.error = Tr("is no JSON object");
    return parse;
  }
  const auto text = [&key](const char* name) -> std::optional<std::string> {
    const auto it = key.find(name);
    if (it == key.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const std::optional<std::string> type = text("type");
  if (type != "service_account") {
    parse.error = Tr("has no \"type\": \"service_account\" (is it a service account's key?)");
    return parse;
  }
  ServiceAccount account;
  const std::optional<std::string> email = text("client_email");
  if (!email || email->empty() || email->find('@') == std::string::npos) {
    parse.error = Tr("has no \"client_email\"");
    return parse;
  }
  account.clientEmail = *email;
  const std::optional<std::string> pem = text("private_key");
  if (!pem || pem->find("-----BEGIN") == std::string::npos) {
    parse.error = Tr("has no PEM \"private_key\"");
    return parse;
  }
  account.privateKeyPem = *pem;
  const std::optional<std::string> tokenUri = text("token_uri");
  // A "token_uri" that is there but no text is a key edited by hand: the assertion's audience
  // must be the key's own endpoint, never Google's put in its place.
  const bool uriGiven = key.contains("token_uri");
  if (uriGiven && (!tokenUri || !IsWellFormedHttpUrl(*tokenUri))) {
    parse.error = Tr("has a \"token_uri\" that is no http or https address");
    return parse;
  }
  account.tokenUri = tokenUri.value_or(std::string(kGoogleTokenUri));
  // Only ever named in words: an id is lower-case letters, digits and hyphens (a domain-scoped one
  // adds its domain and a colon); anything else is left out rather than shown.
  const std::optional<std::string> project = text("project_id");
  if (project && project->size() <= 64 &&
      project->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-:.") == std::string::npos) {
    account.projectId = *project;
  }
  parse.account = std::move(account);
  return parse;
}

}  // namespace quorvel::cli
