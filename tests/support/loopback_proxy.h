#pragma once
// A proxy on 127.0.0.1 for tests: an HTTP proxy (CONNECT tunnels, and plain requests in absolute
// form passed on, the first of a connection with its target in origin form) or a SOCKS5 proxy (no
// authentication, CONNECT only). It reaches only 127.0.0.1 and refuses any other destination. Every
// connection has a thread that the proxy owns; Stop (or the destructor) closes every socket and
// joins them.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/socket_handle.h"

namespace quorvel::test {

enum class ProxyKind { kHttp, kSocks5 };

class LoopbackProxy {
 public:
  explicit LoopbackProxy(ProxyKind kind);
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" or "socks5://127.0.0.1:PORT".
  std::string Url() const;
  // "host:port" of every destination asked for, refused ones included, in order.
  std::vector<std::string> Destinations() const;
  void Stop();

 private:
  void AcceptLoop();
  void Serve(sockets::Handle client);
  // Connects to `host`:`port` when it is this machine's loopback address; kInvalid otherwise.
  sockets::Handle Open(const std::string& host, int port);
  void Relay(sockets::Handle client, sockets::Handle server);

  ProxyKind kind_;
  sockets::Handle listenFd_ = sockets::kInvalid;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> destinations_;
  std::vector<sockets::Handle> open_;  // every socket in use, shut down on Stop
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace quorvel::test
