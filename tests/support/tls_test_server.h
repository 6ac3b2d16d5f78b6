#pragma once
// An https server on 127.0.0.1 with a self-signed certificate made at start-up, for tests of
// certificate checks. Every request gets "200 OK" with the body "secure".
#include <memory>
#include <string>

namespace quorvel::test {

class TlsTestServer {
 public:
  TlsTestServer();
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int Port() const;
  std::string Url(const std::string& path = "/") const;
  int RequestCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::test
