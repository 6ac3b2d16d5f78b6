#pragma once
// Where the certificate authorities that https calls trust are found. A statically linked
// program cannot rely on a path compiled in on the build machine, so it looks where the common
// Linux systems keep their bundle, after SSL_CERT_FILE and SSL_CERT_DIR.
#include <curl/curl.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel {

struct CaCertificates {
  std::string file;  // a PEM bundle; empty: none
  std::string dir;   // a folder of hashed certificates (c_rehash); empty: none
  bool Found() const { return !file.empty() || !dir.empty(); }
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// SSL_CERT_FILE (a regular file) and SSL_CERT_DIR (a folder) when they name something; otherwise
// the first bundle of the common systems, else the first folder holding hashed certificates.
// Every path is looked up under `root` (tests give a temporary folder); the paths returned are
// the ones to open, root included.
CaCertificates FindCaCertificates(const EnvironmentLookup& environment,
                                  const std::filesystem::path& root = "/");

// What a user reads when no certificates were found: where it looked and the variables to set.
std::string MissingCaCertificatesMessage();

// From now on, every https call that names no certificates of its own trusts `found`; when
// nothing was found such a call fails verification (never goes on unverified) and `whenMissing`
// runs once. Call once in main(), before any thread starts. Without this call libcurl's
// compiled-in places apply.
void UseCaCertificates(CaCertificates found, std::function<void()> whenMissing);

// Gives `handle` the certificates to trust: `extraFile` (besides the found folder) or the found
// ones. `secure`: the call is https, so missing certificates are reported.
CURLcode SetCaCertificates(CURL* handle, const std::string& extraFile, bool secure);

}  // namespace quorvel
