#include "support/tls_test_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace quorvel::test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};

std::unique_ptr<X509, CertFree> SelfSigned(EVP_PKEY* key) {
  std::unique_ptr<X509, CertFree> cert(X509_new());
  if (cert == nullptr) throw std::runtime_error("X509_new failed");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24L * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  const unsigned char cn[] = "127.0.0.1";
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, cn, -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key, EVP_sha256()) == 0) throw std::runtime_error("X509_sign failed");
  return cert;
}

}  // namespace

struct TlsTestServer::State {
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::atomic<int> requests{0};
};

TlsTestServer::TlsTestServer() : state_(std::make_unique<State>()) {
  const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  if (key == nullptr) throw std::runtime_error("key generation failed");
  const auto cert = SelfSigned(key.get());
  // The server takes its own references to the certificate and the key.
  state_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!state_->server->is_valid()) throw std::runtime_error("TLS server setup failed");
  state_->server->Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    ++state_->requests;
    res.set_content("secure", "text/plain");
  });
  state_->port = state_->server->bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) throw std::runtime_error("TLS server bind failed");
  state_->thread = std::thread([this] { state_->server->listen_after_bind(); });
}

TlsTestServer::~TlsTestServer() {
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int TlsTestServer::Port() const { return state_->port; }

std::string TlsTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + path;
}

int TlsTestServer::RequestCount() const { return state_->requests; }

}  // namespace quorvel::test
