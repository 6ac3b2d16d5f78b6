/*
 * Wraps the few socket calls the test servers need behind one interface, with a Winsock body and a
 * POSIX body chosen at compile time. Send and Receive pass the system result through Checked.
 * Callers therefore see a byte count, a negative failure, or kWouldBlock for a non-blocking socket
 * that is not ready.
 */
#include "support/sockets.h"

#include <cerrno>
#include <climits>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#endif

namespace quorvel::test::sockets {

#if defined(_WIN32)

void Start() {
  // Kept for the whole process: the test servers come and go.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

Handle OpenTcp() {
  Start();
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}
Handle Accept(Handle listener) { return ::accept(listener, nullptr, nullptr); }
void Close(Handle s) { ::closesocket(s); }
namespace {
long Checked(int n) {
  return n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : n;
}
}  // namespace

long Send(Handle s, std::string_view data) {
  // send takes an int length, so a larger view is sent only in part and the caller sees the
  // shorter count.
  const int n = static_cast<int>(data.size() > INT_MAX ? INT_MAX : data.size());
  return Checked(::send(s, data.data(), n, 0));
}
long Receive(Handle s, char* buffer, std::size_t size) {
  return Checked(::recv(s, buffer, static_cast<int>(size > INT_MAX ? INT_MAX : size), 0));
}
void SetNonBlocking(Handle s) {
  u_long on = 1;
  ::ioctlsocket(s, static_cast<long>(FIONBIO), &on);
}
void WaitReady(Handle s, bool write, int timeoutMs) {
  // An error shows as readable or writable too. (The socket in a second set as well trips an
  // assertion in Wine's server.)
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Milliseconds are split into seconds and microseconds: 1500 gives {1, 500000}.
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &limit);
}
void WakeListener(Handle& listener) {
  if (listener == kInvalid) return;
  ::closesocket(listener);
  listener = kInvalid;
}
void SetHardClose(Handle s) {
  const linger hard{1, 0};
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
}

#else

void Start() {}
Handle OpenTcp() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
Handle Accept(Handle listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
void Close(Handle s) { ::close(s); }
namespace {
long Checked(ssize_t n) {
  // An interrupted call is reported like a socket that is not ready, so the caller simply tries
  // again.
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? kWouldBlock : n;
}
}  // namespace

long Send(Handle s, std::string_view data) {
  // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
  // would end the test process.
  return Checked(::send(s, data.data(), data.size(), MSG_NOSIGNAL));
}
long Receive(Handle s, char* buffer, std::size_t size) {
  return Checked(::recv(s, buffer, size, 0));
}
void SetNonBlocking(Handle s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK); }
void WaitReady(Handle s, bool write, int timeoutMs) {
  pollfd entry{.fd = s, .events = static_cast<short>(write ? POLLOUT : POLLIN), .revents = 0};
  ::poll(&entry, 1, timeoutMs);
}
// Shutting down the listening socket makes a blocked accept return; the handle stays open for the
// caller to Close.
void WakeListener(Handle& listener) { ::shutdown(listener, SHUT_RDWR); }
void SetHardClose(Handle s) {
  const linger hard{1, 0};
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

#endif

}  // namespace quorvel::test::sockets
