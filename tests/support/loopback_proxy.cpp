/*
 * Serves each accepted client on its own thread. The HTTP or SOCKS5 handshake names a destination,
 * Open records it and connects only to the loopback address, and Relay then copies bytes both ways
 * until either side closes. The mutex guards the destination list and open_, the list of live
 * sockets. Stop shuts those sockets down so that blocked reads in the workers return. Stop must
 * join the accept thread before the workers, because only that thread adds to workers_ and it does
 * so without the lock.
 */
#include "support/loopback_proxy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "support/sockets.h"

namespace quorvel::test {
namespace {

// Loops because one send may take only part of the data; a zero or negative result (peer gone,
// error) ends it with false, and whatever was already sent stays sent.
bool SendAll(sockets::Handle s, std::string_view data) {
  while (!data.empty()) {
    const long n = sockets::Send(s, data);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Exactly `count` bytes, or false.
bool ReceiveExactly(sockets::Handle s, std::string& out, std::size_t count) {
  // Starts from empty, so each call replaces the bytes of the previous one; a count of 0 returns
  // true with nothing read.
  out.clear();
  char buffer[512];
  while (out.size() < count) {
    // Asks for no more than is still missing, so bytes of the next protocol step stay in the
    // socket.
    const long n = sockets::Receive(s, buffer, std::min(sizeof buffer, count - out.size()));
    if (n <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The header block up to its blank line (and whatever came with it), or false.
bool ReceiveHead(sockets::Handle s, std::string& out) {
  char buffer[4096];
  // Appends to what `out` already holds; a head that passes 64 KiB without its blank line is given
  // up as false.
  while (out.find("\r\n\r\n") == std::string::npos) {
    if (out.size() > 65536) return false;
    const long n = sockets::Receive(s, buffer, sizeof buffer);
    if (n <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// "host:port" or "[v6]:port" into its parts; port 0 when there is none.
void SplitAuthority(const std::string& authority, std::string& host, int& port) {
  const std::size_t colon = authority.rfind(':');
  host = authority.substr(0, colon);
  port = colon == std::string::npos ? 0 : std::atoi(authority.c_str() + colon + 1);
}

}  // namespace

LoopbackProxy::LoopbackProxy(ProxyKind kind) : kind_(kind) {
  listenFd_ = sockets::OpenTcp();
  if (listenFd_ == sockets::kInvalid) throw std::runtime_error("socket failed");
  // The port is left 0 so the system picks a free one; getsockname then reads which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    sockets::Close(listenFd_);
    throw std::runtime_error("bind/listen failed");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, once the socket listens and port_ is known.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackProxy::~LoopbackProxy() { Stop(); }

std::string LoopbackProxy::Url() const {
  return std::string(kind_ == ProxyKind::kHttp ? "http" : "socks5") +
         "://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LoopbackProxy::Destinations() const {
  std::lock_guard lock(mutex_);
  return destinations_;
}

void LoopbackProxy::Stop() {
  // exchange makes a second call, such as the destructor's after an explicit Stop, return at once.
  if (stopping_.exchange(true)) return;
  // Accept blocks, so the listener must be woken for the accept thread to look at stopping_.
  sockets::WakeListener(listenFd_);
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard lock(mutex_);
    // Shut down, not closed: each worker still closes its own sockets, but its blocked Receive now
    // returns and its Relay ends.
    for (const sockets::Handle s : open_) ::shutdown(s, sockets::kShutBoth);
  }
  for (std::thread& worker : workers_) worker.join();  // only the accept thread added them
  workers_.clear();
  if (listenFd_ != sockets::kInvalid) sockets::Close(listenFd_);
  listenFd_ = sockets::kInvalid;
}

void LoopbackProxy::AcceptLoop() {
  for (;;) {
    const sockets::Handle client = sockets::Accept(listenFd_);
    if (client == sockets::kInvalid) return;
    // A connection accepted once Stop has begun is closed unserved.
    if (stopping_) {
      sockets::Close(client);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      open_.push_back(client);
    }
    workers_.emplace_back([this, client] { Serve(client); });
  }
}

sockets::Handle LoopbackProxy::Open(const std::string& host, int port) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before any check, so refused destinations show in Destinations too.
    destinations_.push_back(host + ":" + std::to_string(port));
  }
  if ((host != "127.0.0.1" && host != "localhost") || port <= 0 || port > 65535) {
    return sockets::kInvalid;
  }
  const sockets::Handle s = sockets::OpenTcp();
  if (s == sockets::kInvalid) return s;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    sockets::Close(s);
    return sockets::kInvalid;
  }
  std::lock_guard lock(mutex_);
  // Checked under the lock that Stop takes to shut sockets down: a socket added after that pass
  // would never be shut down, so it is closed here instead.
  if (stopping_) {
    sockets::Close(s);
    return sockets::kInvalid;
  }
  open_.push_back(s);
  return s;
}

void LoopbackProxy::Serve(sockets::Handle client) {
  sockets::Handle server = sockets::kInvalid;
  std::string pending;  // bytes of the client's for the server
  if (kind_ == ProxyKind::kHttp) {
    std::string head;
    if (ReceiveHead(client, head)) {
      const std::string line = head.substr(0, head.find("\r\n"));
      const std::size_t sp1 = line.find(' ');
      const std::size_t sp2 = line.find(' ', sp1 + 1);
      const std::string method = line.substr(0, sp1);
      const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      std::string host;
      int port = 0;
      if (method == "CONNECT") {
        SplitAuthority(target, host, port);
        server = Open(host, port);
        SendAll(client, server != sockets::kInvalid
                            ? "HTTP/1.1 200 Connection established\r\n\r\n"
                            : "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        // Bytes the client sent after the CONNECT head belong to the tunnel and go to the server
        // first.
        pending = head.substr(head.find("\r\n\r\n") + 4);
      } else if (target.starts_with("http://")) {
        const std::string authority = target.substr(7, target.find('/', 7) - 7);
        SplitAuthority(authority, host, port);
        server = Open(host, port == 0 ? 80 : port);
        if (server == sockets::kInvalid) {
          SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        }
        // The request line in origin form, as a server expects it; what follows goes as it came
        // (a later request on the same connection keeps its absolute form).
        const std::size_t path = target.find('/', 7);
        pending = method + " " + (path == std::string::npos ? "/" : target.substr(path)) +
                  line.substr(sp2) + head.substr(line.size());
      }
    }
  } else {
    // Greeting: version 5, methods; "no authentication" chosen.
    std::string bytes;
    // Each step must succeed in turn: version 5 and the method count, then the methods (read and
    // ignored), then the 05 00 answer, then a request header of version 5 and command 1 (CONNECT);
    // any failure closes the client without a reply.
    if (ReceiveExactly(client, bytes, 2) && bytes[0] == 5 &&
        ReceiveExactly(client, bytes, static_cast<unsigned char>(bytes[1])) &&
        SendAll(client, std::string("\x05\x00", 2)) && ReceiveExactly(client, bytes, 4) &&
        bytes[0] == 5 && bytes[1] == 1) {
      std::string host;
      // Type 1 is four IPv4 bytes, written dotted; type 3 is a length byte and then a name. Any
      // other type leaves host empty, and the client gets no reply.
      const char type = bytes[3];
      if (type == 1 && ReceiveExactly(client, bytes, 4)) {
        host = std::to_string(static_cast<unsigned char>(bytes[0])) + "." +
               std::to_string(static_cast<unsigned char>(bytes[1])) + "." +
               std::to_string(static_cast<unsigned char>(bytes[2])) + "." +
               std::to_string(static_cast<unsigned char>(bytes[3]));
      } else if (type == 3 && ReceiveExactly(client, bytes, 1)) {
        ReceiveExactly(client, host, static_cast<unsigned char>(bytes[0]));
      }
      if (!host.empty() && ReceiveExactly(client, bytes, 2)) {
        // Big-endian: bytes 0x1F 0x90 give 31*256+144 = 8080.
        const int port =
            static_cast<unsigned char>(bytes[0]) * 256 + static_cast<unsigned char>(bytes[1]);
        server = Open(host, port);
        // Succeeded (0) or "connection not allowed" (2), bound to 0.0.0.0:0.
        const char reply[] = {5, server != sockets::kInvalid ? '\0' : '\2', 0, 1, 0, 0, 0, 0, 0, 0};
        SendAll(client, std::string_view(reply, sizeof reply));
      }
    }
  }
  // pending is empty for SOCKS5, and SendAll then returns true at once.
  if (server != sockets::kInvalid && SendAll(server, pending)) Relay(client, server);
  std::lock_guard lock(mutex_);
  // Each socket leaves open_ before it is closed, under the lock, so Stop never shuts down a
  // handle that is already closed.
  for (const sockets::Handle s : {client, server}) {
    if (s == sockets::kInvalid) continue;
    open_.erase(std::remove(open_.begin(), open_.end(), s), open_.end());
    sockets::Close(s);
  }
}

// Both ways at once until either side closes; then the other way is closed too.
void LoopbackProxy::Relay(sockets::Handle client, sockets::Handle server) {
  // Whichever pump ends first shuts down both sockets, which makes the other pump's Receive
  // return, so both threads finish.
  const auto pump = [](sockets::Handle from, sockets::Handle to) {
    char buffer[65536];
    for (;;) {
      const long n = sockets::Receive(from, buffer, sizeof buffer);
      if (n <= 0 || !SendAll(to, std::string_view(buffer, static_cast<std::size_t>(n)))) break;
    }
    ::shutdown(to, sockets::kShutBoth);
    ::shutdown(from, sockets::kShutBoth);
  };
  // Server to client runs on a second thread, client to server on this one.
  std::thread back(pump, server, client);
  pump(client, server);
  back.join();
}

}  // namespace quorvel::test
