/*
 * Relays loopback TCP connections with an added delay. The constructor listens on a port the
 * kernel picks, and one thread accepts clients, connects each to the upstream port and starts a
 * thread per connection. That thread runs two DelayedPipes, one per direction. Each pipe has a
 * reader that queues bytes stamped with a due time and a writer that sends them when due. Finished
 * connections stay in a vector under the mutex until the next accept reaps them. The destructor
 * stops accepting, shuts every connection down and joins all threads.
 */
#include "latency_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <string>

namespace quorvel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// One direction of a connection: a reader stamps each piece with the time it is due at the
// other side, a writer delivers it then. Two threads, so a piece read while an earlier one
// waits is not held up behind it.
class DelayedPipe {
 public:
  // Both threads start at once. The destructor blocks until the reader sees end or error and the
  // writer reaches the closing piece or fails to send. So a pipe held in a scope keeps that scope
  // open until its direction is over.
  DelayedPipe(int from, int to, std::chrono::milliseconds oneWay, std::chrono::milliseconds first)
      : from_(from), to_(to), oneWay_(oneWay), first_(first) {
    reader_ = std::thread([this] { Read(); });
    writer_ = std::thread([this] { Write(); });
  }
  ~DelayedPipe() {
    reader_.join();
    writer_.join();
  }
  DelayedPipe(const DelayedPipe&) = delete;
  DelayedPipe& operator=(const DelayedPipe&) = delete;

 private:
  struct Piece {
    Clock::time_point due;
    std::string bytes;  // empty: the sender closed
  };

  void Read() {
    bool firstPiece = true;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(from_, buffer, sizeof buffer, 0);
      // With oneWay 20 ms and first 40 ms, the first piece is due 60 ms after it arrives and later
      // pieces 20 ms after. The close is delayed the same way.
      const auto due = Clock::now() + oneWay_ + (firstPiece ? first_ : Clock::duration::zero());
      firstPiece = false;
      {
        std::lock_guard lock(mutex_);
        // A successful recv never yields empty bytes, so an empty piece can only mean close or
        // error.
        pieces_.push_back({due, n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : ""});
      }
      changed_.notify_one();
      if (n <= 0) return;
    }
  }

  void Write() {
    for (;;) {
      Piece piece;
      {
        std::unique_lock lock(mutex_);
        // Pieces are sent strictly in order. Pieces read during the first piece's extra wait go
        // out right after it, because sleep_until on a past time returns at once.
        changed_.wait(lock, [&] { return !pieces_.empty(); });
        piece = std::move(pieces_.front());
        pieces_.pop_front();
      }
      std::this_thread::sleep_until(piece.due);
      if (piece.bytes.empty()) {
        ::shutdown(to_, SHUT_WR);
        return;
      }
      std::size_t sent = 0;
      while (sent < piece.bytes.size()) {
        const ssize_t n =
            ::send(to_, piece.bytes.data() + sent, piece.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
          // The other side is gone: the reader of this direction ends too.
          ::shutdown(from_, SHUT_RD);
          return;
        }
        sent += static_cast<std::size_t>(n);
      }
    }
  }

  int from_;
  int to_;
  std::chrono::milliseconds oneWay_;
  std::chrono::milliseconds first_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;
  std::thread reader_;
  std::thread writer_;
};

// Turns off Nagle's algorithm so small pieces go out at once and add no delay beyond oneWay.
void NoDelay(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Port 0 lets bind pick any free port.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// One proxied connection, relayed by a thread of its own until both directions are closed.
struct LatencyProxy::Link {
  // -1 means no socket; the destructor closes only the sockets that are set.
  int client = -1;
  int upstream = -1;
  std::atomic<bool> done{false};
  std::thread thread;

  ~Link() {
    // Joins before closing, because the relay thread uses both descriptors until it ends.
    if (thread.joinable()) thread.join();
    if (client >= 0) ::close(client);
    if (upstream >= 0) ::close(upstream);
  }
  void Stop() const {
    ::shutdown(client, SHUT_RDWR);
    if (upstream >= 0) ::shutdown(upstream, SHUT_RDWR);
  }
};

LatencyProxy::LatencyProxy(int upstreamPort, std::chrono::milliseconds oneWay)
    : upstreamPort_(upstreamPort), oneWay_(oneWay) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 128) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run when a constructor throws, so the socket is closed here.
    if (listenFd_ >= 0) ::close(listenFd_);
    throw std::runtime_error("the latency proxy cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LatencyProxy::~LatencyProxy() {
  // Set before the shutdown, so the failing accept4 ends the loop instead of retrying.
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  std::lock_guard lock(mutex_);
  for (const auto& link : links_) link->Stop();
  // Each Link's destructor joins its thread and closes its sockets.
  links_.clear();  // joins
}

void LatencyProxy::Reap() {
  // Removes only links whose thread has set done, so the join in Link's destructor waits at most
  // for the lambda to return.
  std::erase_if(links_, [](const std::unique_ptr<Link>& link) { return link->done.load(); });
}

void LatencyProxy::AcceptLoop() {
  while (!stopping_) {
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    // Counts every accepted client, including those whose upstream connect failed.
    ++accepted_;
    NoDelay(client);
    auto link = std::make_unique<Link>();
    link->client = client;
    link->upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(upstreamPort_);
    const bool connected =
        link->upstream >= 0 &&
        ::connect(link->upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (connected) NoDelay(link->upstream);
    // The raw pointer stays valid, because the Link is removed from links_ only after its thread
    // sets done.
    Link* raw = link.get();
    std::lock_guard lock(mutex_);
    Reap();
    raw->thread = std::thread([this, raw, connected] {
      if (connected) {
        // The client's first bytes: one way, plus the handshake's round trip before them.
        const DelayedPipe toServer(raw->client, raw->upstream, oneWay_, 2 * oneWay_);
        // Both pipes relay at the same time; leaving the scope waits for both directions to close.
        const DelayedPipe toClient(raw->upstream, raw->client, oneWay_, {});
      }
      // Set only after both pipes are joined, or at once when the upstream connect failed; the
      // client is then closed when the link is reaped.
      raw->done = true;
    });
    links_.push_back(std::move(link));
  }
}

}  // namespace quorvel::bench
