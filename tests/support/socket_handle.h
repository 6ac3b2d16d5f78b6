#pragma once
// A socket as the test servers hold it, without the system's socket headers (Winsock's would
// bring <windows.h> and its name macros into every test that uses a server).
#include <cstdint>

namespace quorvel::test::sockets {
#if defined(_WIN32)
using Handle = std::uintptr_t;  // SOCKET
inline constexpr Handle kInvalid = ~Handle{0};
#else
using Handle = int;
inline constexpr Handle kInvalid = -1;
#endif
}  // namespace quorvel::test::sockets
