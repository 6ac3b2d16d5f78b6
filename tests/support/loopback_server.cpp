/*
 * Runs a loopback HTTP server whose accept thread polls a non-blocking listener and starts one
 * thread per connection, numbered from 0. Each connection thread reads whole requests (head plus
 * Content-Length body), passes them to the responder, records them, and writes the reply with its
 * scripted faults. The request list, counters and thread bookkeeping are guarded by mutex_.
 * changed_ is signalled on each recorded request, on each closed connection and by Stop, and every
 * wait either polls stopping_ in slices or waits on it as a predicate, so Stop can end it. The
 * accept loop joins finished threads as it goes, and Stop joins the rest.
 */
#include "support/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/sockets.h"

namespace quorvel::test {
namespace {

// Lengths must match; then the bytes are compared after ASCII tolower, so "content-length" matches
// "Content-Length".
bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// How often a waiting thread looks whether the server stops.
constexpr int kSliceMs = 50;
// How long Stop() waits for its threads before it gives up on the program.
constexpr auto kStopLimit = std::chrono::seconds(60);

// headerEnd is the index of the CR LF CR LF; for "GET /a HTTP/1.1\r\nHost: x\r\n\r\nhi" the
// headerBlock is "Host: x" and the body is "hi".
RecordedRequest Parse(std::string raw, std::size_t headerEnd) {
  RecordedRequest r;
  const std::string head = raw.substr(0, headerEnd);
  const std::size_t lineEnd = head.find("\r\n");
  r.requestLine = head.substr(0, lineEnd);
  r.headerBlock = lineEnd == std::string::npos ? "" : head.substr(lineEnd + 2);
  const std::size_t sp1 = r.requestLine.find(' ');
  // The target runs from the first space to the last, so spaces inside it stay; with fewer than
  // two spaces it stays empty.
  const std::size_t sp2 = r.requestLine.rfind(' ');
  r.method = r.requestLine.substr(0, sp1);
  if (sp1 != std::string::npos && sp2 > sp1)
    r.target = r.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  r.body = raw.substr(headerEnd + 4);
  r.raw = std::move(raw);
  return r;
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  std::size_t begin = 0;
  // With <= an empty header block is looked at once, as one empty line; begin running past the end
  // (end + 2) stops the loop.
  while (begin <= headerBlock.size()) {
    std::size_t end = headerBlock.find("\r\n", begin);
    if (end == std::string::npos) end = headerBlock.size();
    const std::string_view line(headerBlock.data() + begin, end - begin);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IEquals(line.substr(0, colon), name)) {
      // Only spaces are stripped, and only before the value; trailing blanks stay.
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    begin = end + 2;
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  std::size_t begin = 0;
  // An empty header block gives false without looking at any line.
  while (begin < headerBlock.size()) {
    std::size_t end = headerBlock.find("\r\n", begin);
    if (end == std::string::npos) end = headerBlock.size();
    const std::string_view line(headerBlock.data() + begin, end - begin);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IEquals(line.substr(0, colon), name)) return true;
    begin = end + 2;
  }
  return false;
}

Reply Reply::Http(std::string_view statusLine, std::string_view body,
                  std::string_view extraHeaders) {
  Reply reply;
  reply.bytes = "HTTP/1.1 " + std::string(statusLine) + "\r\n";
  reply.bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
  // extraHeaders go in as given, so each of their lines must end in CR LF; Ok("hi") gives
  // "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi".
  reply.bytes += std::string(extraHeaders) + "\r\n";
  reply.bytes += body;
  return reply;
}

Reply Reply::Ok(std::string_view body, std::string_view extraHeaders) {
  return Http("200 OK", body, extraHeaders);
}

Reply Reply::KeptAlive() const {
  Reply kept = *this;
  constexpr std::string_view kClose = "Connection: close\r\n";
  const std::size_t head = kept.bytes.find("\r\n\r\n");
  const std::size_t at = kept.bytes.find(kClose);
  // Only an occurrence before the blank line is removed, so a body holding the same text is left
  // alone.
  if (at != std::string::npos && at < head) kept.bytes.erase(at, kClose.size());
  kept.keepAlive = true;
  return kept;
}

LoopbackServer::LoopbackServer(Responder responder, int port, std::string_view address)
    : responder_(std::move(responder)), address_(address) {
  listenFd_ = sockets::OpenTcp();
  if (listenFd_ == sockets::kInvalid) throw std::runtime_error("socket failed");
#if !defined(_WIN32)
  // (On Windows SO_REUSEADDR would let another socket take the same port.)
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  // Any IPv4 address whose first octet is 127 is accepted; any other address, or text that is not
  // IPv4, throws.
  if (::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1 ||
      (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
    sockets::Close(listenFd_);
    throw std::runtime_error("not a loopback address");
  }
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    sockets::Close(listenFd_);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  // With port 0 the system chose the port, and getsockname reads it back.
  port_ = ntohs(addr.sin_port);
  // Non-blocking, so AcceptLoop can look at stopping_ between polls.
  sockets::SetNonBlocking(listenFd_);
  acceptThread_ = std::thread([this] {
    AcceptLoop();
    // Sets one of the two things Stop waits for, under the lock, and signals it.
    std::lock_guard lock(mutex_);
    acceptEnded_ = true;
    changed_.notify_all();
  });
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
  // exchange makes a second call, such as the destructor's after an explicit Stop, return at once.
  if (stopping_.exchange(true)) return;
  std::map<int, std::thread> workers;
  {
    std::unique_lock lock(mutex_);
    // Wakes stalls and chunk pauses, whose predicates now see stopping_; stopping_ was set before
    // this lock was taken, so no waiter misses it.
    changed_.notify_all();
    const bool ended = changed_.wait_for(
        lock, kStopLimit, [&] { return acceptEnded_ && finished_.size() == workers_.size(); });
    if (!ended) {
      std::string busy;
      for (const auto& [connection, t] : workers_) {
        if (std::find(finished_.begin(), finished_.end(), connection) == finished_.end()) {
          busy += " #" + std::to_string(connection);
        }
      }
      std::fprintf(stderr,
                   "LoopbackServer on port %d: still busy %lld s after Stop():%s%s; aborting\n",
                   port_, static_cast<long long>(kStopLimit.count()),
                   acceptEnded_ ? "" : " the accept loop;",
                   busy.empty() ? "" : (" connection" + busy).c_str());
      std::fflush(stderr);
      std::abort();
    }
    workers.swap(workers_);
    finished_.clear();
  }
  acceptThread_.join();
  for (auto& [connection, t] : workers) t.join();
  sockets::Close(listenFd_);
}

long LoopbackServer::Receive(sockets::Handle fd, char* buffer, std::size_t size) const {
  for (;;) {
    const long n = sockets::Receive(fd, buffer, size);
    // Anything but kWouldBlock goes back as it is: data, 0 when the peer closed, or a negative
    // value on error; a stopping server reports -1.
    if (n != sockets::kWouldBlock) return n;
    if (stopping_) return -1;
    // Waits at most kSliceMs for readability before trying again, so Stop is noticed within one
    // slice.
    sockets::WaitReady(fd, false, kSliceMs);
  }
}

bool LoopbackServer::WriteAll(sockets::Handle fd, std::string_view data) const {
  while (!data.empty()) {
    const long n = sockets::Send(fd, data);
    if (n == sockets::kWouldBlock) {
      if (stopping_) return false;
      sockets::WaitReady(fd, true, kSliceMs);
      continue;
    }
    // Zero or an error means the peer is gone; a partial send loops for the rest.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string LoopbackServer::Url(std::string_view path) const {
  return "http://" + address_ + ":" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::size_t LoopbackServer::MaxOpenConnections() const {
  std::lock_guard lock(mutex_);
  return maxOpen_;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool LoopbackServer::WaitForRequests(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

bool LoopbackServer::WaitForClosedConnections(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return closedConnections_ >= count; });
}

void LoopbackServer::AcceptLoop() {
  while (!stopping_) {
    const sockets::Handle fd = sockets::Accept(listenFd_);
    // Nothing pending on the non-blocking listener (or an accept error): the loop waits a slice
    // and looks at stopping_ again.
    if (fd == sockets::kInvalid) {
      sockets::WaitReady(listenFd_, false, kSliceMs);
      continue;
    }
    sockets::SetNonBlocking(fd);
    std::lock_guard lock(mutex_);
    // A connection accepted once Stop has begun is closed, and no worker is started for it.
    if (stopping_) {
      sockets::Close(fd);
      return;
    }
    ++connections_;
    // open_ counts live connections and maxOpen_ keeps their peak: three clients at once, then one
    // leaving, leave open_ at 2 and maxOpen_ at 3.
    maxOpen_ = std::max(maxOpen_, ++open_);
    // Threads of finished connections are joined as new ones come, so that a long benchmark
    // does not keep tens of thousands of them.
    JoinFinished();
    const int connection = nextConnection_++;
    workers_.emplace(connection, std::thread([this, fd, connection] { Serve(fd, connection); }));
  }
}

void LoopbackServer::JoinFinished() {
  // Each listed thread has already recorded itself and released the lock, so join does not need
  // mutex_, which this thread holds.
  for (const int connection : finished_) {
    const auto it = workers_.find(connection);
    if (it == workers_.end()) continue;
    it->second.join();
    workers_.erase(it);
  }
  finished_.clear();
}

void LoopbackServer::Serve(sockets::Handle fd, int connection) {
  std::string raw;
  char buf[16384];
  bool counted = true;  // still among the open connections
  // A connection stops counting as soon as the server means to close it, before the last reply
  // goes out, so a client that replaces it at once is never seen above its limit.
  const auto uncount = [&] {
    if (!counted) return;
    counted = false;
    std::lock_guard lock(mutex_);
    --open_;
  };
  Reply reply;
  for (;;) {
    std::size_t headerEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
      // The head is parsed once, when the blank line first appears. wanted is head, blank line and
      // Content-Length bytes: headerEnd 100 and Content-Length 5 give 109. With no Content-Length
      // there is no body.
      if (headerEnd == std::string::npos) {
        headerEnd = raw.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
          const RecordedRequest head = Parse(raw, headerEnd);
          const std::string length = head.Header("Content-Length");
          wanted = headerEnd + 4 + (length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10));
        }
      }
      if (headerEnd != std::string::npos && raw.size() >= wanted) break;
      const long n = Receive(fd, buf, sizeof buf);
      // Peer closed, error or Stop: the loop ends with whatever part of a request it has read.
      if (n <= 0) break;
      raw.append(buf, static_cast<std::size_t>(n));
    }

    reply = Reply();
    if (headerEnd != std::string::npos && raw.size() >= wanted) {
      RecordedRequest request = Parse(raw.substr(0, wanted), headerEnd);
      // Bytes past this request stay in raw as the start of the next request on a kept-alive
      // connection.
      raw.erase(0, wanted);
      request.connection = connection;
      // The responder runs without the lock, and the request is recorded only after it returns, so
      // WaitForRequests can see it before its reply is written.
      reply = responder_(request);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
      }
      changed_.notify_all();
    } else {
      // A connection that ends before a whole request arrives is closed without anything written.
      reply.closeAtOnce = true;
    }
    // Only a plain kept-alive reply is written here, followed by reading the next request; any
    // other reply leaves the loop and is written below with its faults.
    const bool again = reply.keepAlive && !reply.closeAtOnce && !reply.stall && !reply.reset &&
                       reply.chunkSize == 0 && reply.fill == 0 && !stopping_;
    if (!again) break;
    WriteAll(fd, reply.bytes);
  }
  uncount();

  if (!reply.closeAtOnce) {
    if (reply.chunkSize == 0) {
      WriteAll(fd, reply.bytes);
    } else {
      // 10 bytes in chunks of 4 go out as 4, 4 and 2, each followed by a chunkDelayMs pause that
      // Stop cuts short.
      for (std::size_t i = 0; i < reply.bytes.size() && !stopping_; i += reply.chunkSize) {
        WriteAll(fd, std::string_view(reply.bytes).substr(i, reply.chunkSize));
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(reply.chunkDelayMs),
                          [&] { return stopping_.load(); });
      }
    }
    if (reply.fill > 0) {
      const std::size_t piece = reply.chunkSize > 0 ? reply.chunkSize : 65536;
      // One block is made once and sent again and again, so memory stays at one piece however
      // large fill is.
      const std::string block(piece, reply.fillByte);
      for (std::uint64_t left = reply.fill; left > 0 && !stopping_;) {
        const std::size_t n = left < piece ? static_cast<std::size_t>(left) : piece;
        if (!WriteAll(fd, std::string_view(block).substr(0, n))) break;
        fillSent_ += n;
        // kEndless is never counted down, so only a failed write or Stop ends it.
        if (reply.fill != Reply::kEndless) left -= n;
        if (reply.chunkDelayMs > 0) {
          std::unique_lock lock(mutex_);
          changed_.wait_for(lock, std::chrono::milliseconds(reply.chunkDelayMs),
                            [&] { return stopping_.load(); });
        }
      }
    }
    if (reply.stall) {
      std::unique_lock lock(mutex_);
      // Ends only with Stop, whose notify_all wakes this wait.
      changed_.wait(lock, [&] { return stopping_.load(); });
    }
    if (reply.reset) {
      // The hard close makes the close below send a reset instead of an orderly end.
      sockets::SetHardClose(fd);
    } else {
      ::shutdown(fd, sockets::kShutWrite);
      // Drain what the client still sends so that close() does not turn into a reset.
      while (Receive(fd, buf, sizeof buf) > 0) {
      }
    }
  }
  // Closed under the lock, then listed in finished_ for the accept loop or Stop to join, and
  // counted for WaitForClosedConnections.
  std::lock_guard lock(mutex_);
  sockets::Close(fd);
  finished_.push_back(connection);
  ++closedConnections_;
  changed_.notify_all();
}

}  // namespace quorvel::test
