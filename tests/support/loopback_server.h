#pragma once
// A raw-socket HTTP server on 127.0.0.1 for tests: records the exact bytes of every request and
// answers with scripted replies, including faults (stall, reset, early close, slow chunks).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/socket_handle.h"

namespace quorvel::test {

struct RecordedRequest {
  std::string raw;          // request line, header block and body, byte for byte
  std::string requestLine;  // e.g. "POST /api HTTP/1.1"
  std::string method;
  std::string target;
  std::string headerBlock;  // the header lines after the request line, CR LF joined, no final CR LF
  std::string body;
  int connection = -1;  // the number of the connection it came on, from 0 in the order accepted

  // Value of the first header with this name (ASCII case ignored), without leading blanks.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct Reply {
  std::string bytes;          // written as they are
  bool closeAtOnce = false;   // close the connection without writing anything
  bool stall = false;         // after `bytes`, keep the connection open and silent until stopped
  bool reset = false;         // after `bytes`, reset the connection (RST)
  std::size_t chunkSize = 0;  // when set, `bytes` go out in pieces of this size ...
  int chunkDelayMs = 0;       // ... with this pause between them
  // After `bytes`, read the next request on the same connection (the bytes then must not say
  // "Connection: close"; see KeptAlive).
  bool keepAlive = false;
  // After `bytes`, this many more bytes of `fillByte`, made as they go out (so a huge body costs
  // the server no memory), in pieces of 64 KiB, or of chunkSize with chunkDelayMs between them.
  // kEndless: until the client goes away or the server stops.
  std::uint64_t fill = 0;
  char fillByte = 'x';
  static constexpr std::uint64_t kEndless = UINT64_MAX;

  // "HTTP/1.1 <statusLine>" with Content-Length and Connection: close, then the body.
  static Reply Http(std::string_view statusLine, std::string_view body,
                    std::string_view extraHeaders = "");
  static Reply Ok(std::string_view body, std::string_view extraHeaders = "");
  // This reply without its "Connection: close", the connection kept open for the next request.
  Reply KeptAlive() const;
};

class LoopbackServer {
 public:
  using Responder = std::function<Reply(const RecordedRequest&)>;

  // On an ephemeral port, or on `port` when one is given (a build that has the address compiled
  // in), at `address` (any of 127.0.0.0/8); throws when the port cannot be had.
  explicit LoopbackServer(Responder responder, int port = 0,
                          std::string_view address = "127.0.0.1");
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  std::string Url(std::string_view path = "/") const;
  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  std::size_t ConnectionCount() const;  // accepted so far
  // The most connections open at one time. One the server closes stops counting before its last
  // reply goes out.
  std::size_t MaxOpenConnections() const;
  // Bytes written by fill replies so far (all connections).
  std::uint64_t FillBytesSent() const { return fillSent_; }
  // Blocks until `count` connections have been closed (by either side, the reply written or
  // broken off) or `timeoutMs` passed; true when reached.
  bool WaitForClosedConnections(std::size_t count, int timeoutMs = 10000) const;
  // Blocks until `count` requests have been recorded or `timeoutMs` passed; true when reached.
  bool WaitForRequests(std::size_t count, int timeoutMs = 10000) const;
  // Ends every connection and joins the threads. A thread still busy a minute later (a responder
  // that never returns) aborts the program with a message saying which connections: a test
  // program must fail, not hang.
  void Stop();

 private:
  void AcceptLoop();
  void Serve(sockets::Handle fd, int connection);
  void JoinFinished();  // mutex held
  // Every wait of the server's threads is on a non-blocking socket, in slices that look at
  // `stopping_`: closing or shutting down a socket from another thread does not end a blocked
  // call on every system (under Wine a killed client's socket can even stay open).
  long Receive(sockets::Handle fd, char* buffer, std::size_t size) const;
  bool WriteAll(sockets::Handle fd, std::string_view data) const;  // false once the peer is gone

  Responder responder_;
  std::string address_;
  sockets::Handle listenFd_ = sockets::kInvalid;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> fillSent_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  bool acceptEnded_ = false;
  std::map<int, std::thread> workers_;  // by connection number
  std::vector<int> finished_;           // connections whose thread is done, to be joined
  std::size_t closedConnections_ = 0;
  int nextConnection_ = 0;
  std::size_t connections_ = 0;
  std::size_t open_ = 0;
  std::size_t maxOpen_ = 0;
  std::thread acceptThread_;
};

}  // namespace quorvel::test
