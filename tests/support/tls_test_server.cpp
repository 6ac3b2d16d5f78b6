#include "support/tls_test_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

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

std::unique_ptr<X509, CertFree> SelfSigned(EVP_PKEY* key, bool expired) {
  std::unique_ptr<X509, CertFree> cert(X509_new());
  if (cert == nullptr) throw std::runtime_error("X509_new failed");
  // The version field is zero-based, so 2 makes an X.509 v3 certificate, which the extension added
  // below requires.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  constexpr long kDay = 24L * 3600;
  // A normal certificate is valid from an hour ago until a day from now. An expired one ran from
  // two days ago to one day ago, so it is past rather than not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), expired ? -2 * kDay : -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), expired ? -kDay : kDay);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  const unsigned char cn[] = "127.0.0.1";
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, cn, -1, -1, 0);
  // Subject and issuer are the same name, and the certificate is signed below with its own key.
  X509_set_issuer_name(cert.get(), name);
  // Clients check the address against the subject's alternative names.
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  X509_EXTENSION* san =
      X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
  if (san == nullptr) throw std::runtime_error("subjectAltName failed");
  X509_add_ext(cert.get(), san, -1);
  X509_EXTENSION_free(san);
  if (X509_sign(cert.get(), key, EVP_sha256()) == 0) throw std::runtime_error("X509_sign failed");
  return cert;
}

}  // namespace

struct TlsTestServer::State {
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::atomic<int> requests{0};
  std::string certificatePem;
};

TlsTestServer::TlsTestServer(TlsHandler handler, bool expired) : state_(std::make_unique<State>()) {
  const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  if (key == nullptr) throw std::runtime_error("key generation failed");
  const auto cert = SelfSigned(key.get(), expired);
  {
    const std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), &BIO_free);
    if (pem == nullptr || PEM_write_bio_X509(pem.get(), cert.get()) != 1) {
      throw std::runtime_error("PEM_write_bio_X509 failed");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(pem.get(), &data);
    // The data belongs to the memory BIO, so it is copied out before the BIO is freed at the end
    // of this block.
    state_->certificatePem.assign(data, static_cast<std::size_t>(length));
  }
  // The server takes its own references to the certificate and the key.
  state_->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!state_->server->is_valid()) throw std::runtime_error("TLS server setup failed");
  const auto answer = [this, handler = std::move(handler)](const httplib::Request& req,
                                                           httplib::Response& res) {
    // Counted before the handler runs, so RequestCount includes requests the handler answers with
    // an error status.
    ++state_->requests;
    if (!handler) {
      res.set_content("secure", "text/plain");
      return;
    }
    const TlsReply reply = handler(req.path);
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    res.set_content(reply.body, "text/plain");
  };
  state_->server->Get(".*", answer);
  state_->server->Post(".*", answer);
  // Binding before the thread starts means Port and Url are valid as soon as the constructor
  // returns.
  state_->port = state_->server->bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) throw std::runtime_error("TLS server bind failed");
  state_->thread = std::thread([this] { state_->server->listen_after_bind(); });
}

TlsTestServer::~TlsTestServer() {
  // stop ends listen_after_bind on the thread; without it, join would wait forever.
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int TlsTestServer::Port() const { return state_->port; }

std::string TlsTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + path;
}

int TlsTestServer::RequestCount() const { return state_->requests; }

std::string TlsTestServer::CertificatePem() const { return state_->certificatePem; }

}  // namespace quorvel::test
