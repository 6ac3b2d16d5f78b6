#include "support/sockets.h"

#include <climits>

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
long Send(Handle s, std::string_view data) {
  const int n = static_cast<int>(data.size() > INT_MAX ? INT_MAX : data.size());
  return ::send(s, data.data(), n, 0);
}
long Receive(Handle s, char* buffer, std::size_t size) {
  return ::recv(s, buffer, static_cast<int>(size > INT_MAX ? INT_MAX : size), 0);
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
long Send(Handle s, std::string_view data) {
  return ::send(s, data.data(), data.size(), MSG_NOSIGNAL);
}
long Receive(Handle s, char* buffer, std::size_t size) { return ::recv(s, buffer, size, 0); }
void WakeListener(Handle& listener) { ::shutdown(listener, SHUT_RDWR); }
void SetHardClose(Handle s) {
  const linger hard{1, 0};
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

#endif

}  // namespace quorvel::test::sockets
