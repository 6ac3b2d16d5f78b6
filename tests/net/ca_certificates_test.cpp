/*
 * Checks where FindCaCertificates looks for trusted certificates. Each Case lays out regular files
 * and empty folders under a fresh temporary root and gives its environment through a lookup
 * callback. It then compares the chosen bundle file and certificate folder with the expected ones,
 * mapped under the same root. The cases fix the search order: SSL_CERT_FILE if it names an
 * existing file, then the Debian bundle before the RHEL one, and a folder only when it holds
 * hashed names. A last test checks the wording shown when nothing is found.
 */
#include "net/ca_certificates.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// A temporary root holding the files of one case, removed afterwards.
class TempRoot {
 public:
  // The folder takes a random number in its name, so concurrent runs get separate roots.
  // create_directories also makes the system temp folder's missing parents.
  TempRoot() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("quorvel-ca-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempRoot() {
    // Removal uses the error_code overload, so a failed cleanup cannot throw out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  void AddFile(const std::string& path) {
    // relative_path drops the leading "/", so "/etc/ssl/cert.pem" lands at root/etc/ssl/cert.pem.
    // Joining an absolute path would replace path_ altogether.
    const fs::path full = path_ / fs::path(path).relative_path();
    fs::create_directories(full.parent_path());
    // The temporary stream writes one PEM header line and closes at the end of the statement, so
    // the file exists and is not empty.
    std::ofstream(full) << "-----BEGIN CERTIFICATE-----\n";
  }
  void AddFolder(const std::string& path) {
    fs::create_directories(path_ / fs::path(path).relative_path());
  }
  // Applies the same mapping as AddFile, so expected paths match what the search returns under the
  // root.
  std::string Under(const std::string& path) const {
    return (path_ / fs::path(path).relative_path()).string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Case {
  const char* name;
  std::vector<std::string> files;    // regular files under the root
  std::vector<std::string> folders;  // empty folders under the root
  std::map<std::string, std::string> environment;
  // The case's name also becomes the test name through the generator below.
  std::string file;  // expected, relative to the root; empty: none
  // Expected certificate folder, relative to the root; an empty string means none.
  std::string dir;
};

// In "SSL_CERT_DIR alone" the Debian bundle exists, yet the expected file is empty. Setting only
// SSL_CERT_DIR therefore keeps the system bundle out of the answer. Names such as 5ad8a5d6.0 and
// 0123abcd.1 count as hashed certificates, while readme.txt alone leaves dir empty.
const Case kCases[] = {
    {"nothing anywhere", {}, {}, {}, "", ""},
    {"Debian and Ubuntu",
     {"/etc/ssl/certs/ca-certificates.crt"},
     {},
     {},
     "/etc/ssl/certs/ca-certificates.crt",
     ""},
    {"RHEL, CentOS and Alibaba Cloud",
     {"/etc/pki/tls/certs/ca-bundle.crt"},
     {},
     {},
     "/etc/pki/tls/certs/ca-bundle.crt",
     ""},
    {"RHEL's extracted bundle",
     {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"},
     {},
     {},
     "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
     ""},
    {"openSUSE", {"/etc/ssl/ca-bundle.pem"}, {}, {}, "/etc/ssl/ca-bundle.pem", ""},
    {"Alpine", {"/etc/ssl/cert.pem"}, {}, {}, "/etc/ssl/cert.pem", ""},
    {"Debian's bundle before RHEL's",
     {"/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/certs/ca-certificates.crt"},
     {},
     {},
     "/etc/ssl/certs/ca-certificates.crt",
     ""},
    {"a folder with the bundle's name is no bundle",
     {},
     {"/etc/ssl/certs/ca-certificates.crt"},
     {},
     "",
     ""},
    {"a folder of hashed certificates alone",
     {"/etc/ssl/certs/5ad8a5d6.0"},
     {},
     {},
     "",
     "/etc/ssl/certs"},
    {"a folder without hashed names serves nothing", {"/etc/ssl/certs/readme.txt"}, {}, {}, "", ""},
    {"SSL_CERT_FILE first",
     {"/etc/ssl/certs/ca-certificates.crt", "/opt/my.pem"},
     {},
     {{"SSL_CERT_FILE", "/opt/my.pem"}},
     "/opt/my.pem",
     ""},
    {"SSL_CERT_FILE naming nothing is passed over",
     {"/etc/pki/tls/certs/ca-bundle.crt"},
     {},
     {{"SSL_CERT_FILE", "/opt/missing.pem"}},
     "/etc/pki/tls/certs/ca-bundle.crt",
     ""},
    {"SSL_CERT_FILE empty is passed over",
     {"/etc/ssl/cert.pem"},
     {},
     {{"SSL_CERT_FILE", ""}},
     "/etc/ssl/cert.pem",
     ""},
    {"SSL_CERT_DIR alone",
     {"/etc/ssl/certs/ca-certificates.crt", "/opt/certs/0123abcd.1"},
     {},
     {{"SSL_CERT_DIR", "/opt/certs"}},
     "",
     "/opt/certs"},
    {"SSL_CERT_DIR's second folder",
     {"/opt/b/0123abcd.0"},
     {"/opt/a"},
     {{"SSL_CERT_DIR", "/opt/a:/opt/b"}},
     "",
     "/opt/b"},
    {"both variables",
     {"/opt/my.pem", "/opt/certs/0123abcd.0"},
     {},
     {{"SSL_CERT_FILE", "/opt/my.pem"}, {"SSL_CERT_DIR", "/opt/certs"}},
     "/opt/my.pem",
     "/opt/certs"},
};

class CaCertificatesTest : public testing::TestWithParam<Case> {};

TEST_P(CaCertificatesTest, FindsWhatTheSystemKeeps) {
  const Case& c = GetParam();
  TempRoot root;
  for (const std::string& file : c.files) root.AddFile(file);
  for (const std::string& folder : c.folders) root.AddFolder(folder);
  // The root is passed as the second argument, so every built-in path is looked up below it rather
  // than on the running system.
  const CaCertificates found = FindCaCertificates(
      [&](const char* name) -> std::optional<std::string> {
        const auto it = c.environment.find(name);
        return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
      },
      root.path());
  EXPECT_EQ(found.file, c.file.empty() ? "" : root.Under(c.file));
  EXPECT_EQ(found.dir, c.dir.empty() ? "" : root.Under(c.dir));
  // Found() must be true exactly when either a file or a folder was chosen.
  EXPECT_EQ(found.Found(), !c.file.empty() || !c.dir.empty());
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "SSL_CERT_FILE first" becomes "SSL_CERT_FILE_first". The cast to unsigned char
// keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Systems, CaCertificatesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           std::string name;
                           for (const char ch : std::string(param.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

TEST(MissingCaCertificatesMessage, NamesTheVariablesAndThePlaces) {
  // The message must name both variables, at least one system path and the phrase "no CA
  // certificates found".
  const std::string message = MissingCaCertificatesMessage();
  EXPECT_NE(message.find("SSL_CERT_FILE"), std::string::npos);
  EXPECT_NE(message.find("SSL_CERT_DIR"), std::string::npos);
  EXPECT_NE(message.find("/etc/pki/tls/certs/ca-bundle.crt"), std::string::npos);
  EXPECT_NE(message.find("no CA certificates found"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
