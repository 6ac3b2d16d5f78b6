#pragma once
// A Google Cloud service account's JSON key, as the console downloads it: "type"
// ("service_account"), "client_email", "private_key" (PEM, PKCS#8), "token_uri" and the
// "project_id" a message about the project names. The key
// never leaves this process: no message made here quotes the file's contents.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::cli {

inline constexpr std::string_view kGoogleTokenUri = "https://oauth2.googleapis.com/token";
inline constexpr std::size_t kMaxServiceAccountBytes = std::size_t{64} << 10;

struct ServiceAccount {
  std::string clientEmail;
  std::string privateKeyPem;
  std::string tokenUri;   // the key's own; the usual one when the key names none
  std::string projectId;  // the Google Cloud project the account belongs to; may be empty
};

struct ServiceAccountParse {
  std::optional<ServiceAccount> account;
  std::string error;  // why it is not usable: names a field, never quotes a value
};

// Checks the fields it needs (the PEM itself is read by the RSA code).
ServiceAccountParse ParseServiceAccount(std::string_view json);

}  // namespace quorvel::cli
