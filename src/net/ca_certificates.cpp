/*
 * Finds CA certificates, first from SSL_CERT_FILE and SSL_CERT_DIR and then from common system
 * bundle and folder paths, all resolved under a given root. UseCaCertificates records the result
 * and a missing-certificates callback in one process-wide Trust. SetCaCertificates then applies
 * that Trust to each curl handle. Handles set up before UseCaCertificates get only their extra
 * file. Once trust is recorded and a secure request finds nothing, the callback runs at most once
 * per process.
 */
#include "net/ca_certificates.h"

#include <array>
#include <mutex>
#include <string_view>
#include <system_error>

namespace quorvel {
namespace {

// The bundles of the common systems, most common first.
constexpr std::array<std::string_view, 7> kBundles{
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
    "/etc/pki/tls/certs/ca-bundle.crt",                   // RHEL, CentOS, Fedora, Alibaba Cloud
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // RHEL 7 and later
    "/etc/ssl/ca-bundle.pem",                             // openSUSE, SLES
    "/etc/ssl/cert.pem",                                  // Alpine
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
    "/usr/local/share/certs/ca-root-nss.crt",
};
constexpr std::array<std::string_view, 3> kFolders{
    "/etc/ssl/certs", "/etc/pki/tls/certs",
    "/system/etc/security/cacerts",  // Android
};

// relative_path drops the leading "/", so "/etc/ssl/cert.pem" under root "/mnt/img" becomes
// "/mnt/img/etc/ssl/cert.pem".
std::filesystem::path Under(const std::filesystem::path& root, std::string_view path) {
  return root / std::filesystem::path(path).relative_path();
}

bool IsFile(const std::filesystem::path& path) {
  // The error_code overload makes missing or unreadable paths return false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// OpenSSL reads a folder only through names like 5ad8a5d6.0 (the subject's hash).
bool HoldsHashedCertificates(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    const std::size_t dot = name.find('.');
    // Needs exactly eight characters before the first dot and at least one after it, so
    // "0123abcd.1" is checked and "ca.pem" is skipped.
    if (dot != 8 || dot + 1 >= name.size()) continue;
    bool hashed = true;
    for (std::size_t i = 0; i < name.size() && hashed; ++i) {
      const char c = name[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      // Before the dot only lowercase hex passes; after it only digits, so "0123ABCD.0" and
      // "0123abcd.r0" fail.
      hashed = i < dot ? hex : (i == dot || (c >= '0' && c <= '9'));
    }
    if (hashed) return true;
  }
  return false;
}

struct Trust {
  bool inUse = false;
  CaCertificates found;
  std::function<void()> whenMissing;
  std::once_flag reported;
};

Trust& ProcessTrust() {
  // Function-local static: built once on first use, and that construction is thread-safe.
  static Trust trust;
  return trust;
}

}  // namespace

CaCertificates FindCaCertificates(const EnvironmentLookup& environment,
                                  const std::filesystem::path& root) {
  CaCertificates given;
  if (const auto file = environment("SSL_CERT_FILE"); file && !file->empty()) {
    if (const auto path = Under(root, *file); IsFile(path)) given.file = path.string();
  }
  if (const auto dir = environment("SSL_CERT_DIR"); dir && !dir->empty()) {
    // OpenSSL's variable may list several folders; the first that holds certificates serves.
    std::string_view rest = *dir;
    while (given.dir.empty() && !rest.empty()) {
      const std::size_t colon = rest.find(':');
      const auto path = Under(root, rest.substr(0, colon));
      if (HoldsHashedCertificates(path)) given.dir = path.string();
      // With "/a:/b", /b is tried only if /a held nothing. A trailing colon leaves an empty rest,
      // which ends the loop.
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  // If either variable named something usable, the system lists are not searched.
  if (given.Found()) return given;

  for (const std::string_view bundle : kBundles) {
    // The first existing bundle wins, and any bundle is preferred over every folder.
    if (const auto path = Under(root, bundle); IsFile(path)) return {.file = path.string()};
  }
  for (const std::string_view folder : kFolders) {
    if (const auto path = Under(root, folder); HoldsHashedCertificates(path)) {
      return {.dir = path.string()};
    }
  }
  return {};
}

std::string MissingCaCertificatesMessage() {
  std::string message =
      "quorvel-push: no CA certificates found, so no https server can be verified and https "
      "requests fail. Looked at SSL_CERT_FILE and SSL_CERT_DIR (unset or naming nothing), then";
  // Lists every searched path, separated by spaces, in the order they were tried.
  for (const std::string_view bundle : kBundles) (message += ' ') += bundle;
  for (const std::string_view folder : kFolders) (message += ' ') += folder;
  message +=
      ". Install the system's CA certificates package (ca-certificates), or set SSL_CERT_FILE to "
      "a PEM bundle of trusted certificates (or SSL_CERT_DIR to a folder of hashed ones).";
  return message;
}

void UseCaCertificates(CaCertificates found, std::function<void()> whenMissing) {
  Trust& trust = ProcessTrust();
  trust.found = std::move(found);
  trust.whenMissing = std::move(whenMissing);
  trust.inUse = true;
}

CURLcode SetCaCertificates(CURL* handle, const std::string& extraFile, bool secure) {
  const Trust& trust = ProcessTrust();
  if (!trust.inUse) {
    // Before UseCaCertificates, only an explicit extra file is set, and curl keeps its own
    // defaults otherwise.
    return extraFile.empty() ? CURLE_OK
                             : curl_easy_setopt(handle, CURLOPT_CAINFO, extraFile.c_str());
  }
  // An extra file replaces the found bundle, but the found folder is still set as CAPATH.
  const std::string& file = extraFile.empty() ? trust.found.file : extraFile;
  // Passing nullptr clears CAINFO, so an empty file setting does not leave curl's built-in bundle
  // in place.
  CURLcode code = curl_easy_setopt(handle, CURLOPT_CAINFO, file.empty() ? nullptr : file.c_str());
  if (code == CURLE_OK) {
    code = curl_easy_setopt(handle, CURLOPT_CAPATH,
                            trust.found.dir.empty() ? nullptr : trust.found.dir.c_str());
  }
  // Reports only for secure requests that rely on the recorded trust when that trust found
  // nothing; an extra file suppresses the report.
  if (secure && extraFile.empty() && !trust.found.Found() && trust.whenMissing) {
    // The shared once_flag makes whenMissing run once, even when many handles on several threads
    // reach here.
    std::call_once(ProcessTrust().reported, trust.whenMissing);
  }
  return code;
}

}  // namespace quorvel
