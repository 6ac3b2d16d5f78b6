#pragma once
// An https server on 127.0.0.1 with a self-signed certificate made at start-up, for tests of
// certificate checks. Without a handler every request (GET or POST) gets "200 OK" with the body
// "secure". An expired server's certificate ended yesterday.
#include <functional>
#include <memory>
#include <string>

namespace quorvel::test {

struct TlsReply {
  int status = 200;
  std::string body;
  std::string location;  // a Location header when not empty
};
// Called with the request's path, on the server's threads.
using TlsHandler = std::function<TlsReply(const std::string& path)>;

class TlsTestServer {
 public:
  explicit TlsTestServer(TlsHandler handler = {}, bool expired = false);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int Port() const;
  std::string Url(const std::string& path = "/") const;
  int RequestCount() const;
  // The certificate in PEM form: a client that is given it as its only trusted certificate can
  // verify this server.
  std::string CertificatePem() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::test
