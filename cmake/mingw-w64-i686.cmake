# Cross-compiling the 32-bit Windows program with Debian's MinGW-w64 (the posix thread model:
# std::mutex and std::jthread need it). The libraries come from scripts/build-windows-deps, whose
# sysroot is QUORVEL_WINDOWS_SYSROOT; tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(_host i686-w64-mingw32)
set(CMAKE_C_COMPILER ${_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_host}-windres)

if(NOT QUORVEL_WINDOWS_SYSROOT)
  # The same places scripts/build-windows-deps uses.
  if(DEFINED ENV{QUORVEL_WINDOWS_SYSROOT})
    set(QUORVEL_WINDOWS_SYSROOT "$ENV{QUORVEL_WINDOWS_SYSROOT}")
  elseif(DEFINED ENV{QUORVEL_WINDOWS_DEPS})
    set(QUORVEL_WINDOWS_SYSROOT "$ENV{QUORVEL_WINDOWS_DEPS}/sysroot")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(QUORVEL_WINDOWS_SYSROOT "$ENV{XDG_CACHE_HOME}/quorvel/windows-deps/sysroot")
  else()
    set(QUORVEL_WINDOWS_SYSROOT "$ENV{HOME}/.cache/quorvel/windows-deps/sysroot")
  endif()
endif()
set(QUORVEL_WINDOWS_SYSROOT "${QUORVEL_WINDOWS_SYSROOT}" CACHE PATH
    "Prefix of the Windows libraries (scripts/build-windows-deps prints it)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_WINDOWS_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${_host} ${QUORVEL_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must read the sysroot's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVEL_WINDOWS_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
