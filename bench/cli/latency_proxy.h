#pragma once
// A TCP proxy on 127.0.0.1 that makes loopback look like a long path: every byte reaches the
// other side `oneWay` after it was sent, in both directions, and a new connection's first bytes
// also wait one round trip, the TCP handshake a real path costs before the client may send.
// A TLS handshake and each request then pay their round trips as they would over the path.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::bench {

class LatencyProxy {
 public:
  // Forwards every connection to 127.0.0.1:`upstreamPort`; throws when it cannot listen.
  LatencyProxy(int upstreamPort, std::chrono::milliseconds oneWay);
  ~LatencyProxy();  // closes every connection and joins every thread
  LatencyProxy(const LatencyProxy&) = delete;
  LatencyProxy& operator=(const LatencyProxy&) = delete;

  int Port() const { return port_; }
  std::size_t Connections() const { return accepted_; }

 private:
  struct Link;
  void AcceptLoop();
  void Reap();  // mutex held: joins the connections that are over

  int upstreamPort_;
  std::chrono::milliseconds oneWay_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> accepted_{0};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Link>> links_;
  std::thread acceptThread_;
};

}  // namespace quorvel::bench
