#pragma once
// The few socket calls the test servers use, on POSIX sockets or Winsock.
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "support/socket_handle.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quorvel::test::sockets {

#if defined(_WIN32)
static_assert(std::is_same_v<Handle, SOCKET>);
inline constexpr int kShutBoth = SD_BOTH;
inline constexpr int kShutWrite = SD_SEND;
#else
inline constexpr int kShutBoth = SHUT_RDWR;
inline constexpr int kShutWrite = SHUT_WR;
#endif

// Winsock must be started once per process before the first socket; no-op elsewhere.
void Start();

// A TCP socket that child processes do not inherit.
Handle OpenTcp();
Handle Accept(Handle listener);
void Close(Handle s);
// Negative when the peer is gone; kWouldBlock when a non-blocking socket is not ready yet.
inline constexpr long kWouldBlock = -2;
long Send(Handle s, std::string_view data);
long Receive(Handle s, char* buffer, std::size_t size);
// Send, Receive and Accept on `s` return at once from then on. (A socket Accept returns is made
// blocking or not by the caller.)
void SetNonBlocking(Handle s);
// Waits at most `timeoutMs` until `s` can be read (or accepted from), or written when `write`;
// an error or a closed peer counts as ready.
void WaitReady(Handle s, bool write, int timeoutMs);
// Ends a blocking Accept on another thread. On Windows only closing the listener does that, so
// afterwards it is closed and `listener` is kInvalid.
void WakeListener(Handle& listener);
// SO_LINGER with a zero timeout: the next close resets the connection.
void SetHardClose(Handle s);

}  // namespace quorvel::test::sockets
