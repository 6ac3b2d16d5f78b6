# quorvel-push linked fully statically: every library from a static archive, glibc included, so
# the program runs on a Linux kernel with nothing of the system beside it. libcurl (http and
# https, OpenSSL, c-ares, zlib) comes from scripts/build-static-deps; the rest are the static
# archives of Debian's -dev packages (multiarch ones when cross-compiling).
if(WIN32)
  message(FATAL_ERROR "QUORVEL_STATIC_CLI builds the Linux quorvel-push only")
endif()

set(QUORVEL_STATIC_PREFIX "" CACHE PATH "libcurl's prefix, as scripts/build-static-deps prints it")
if(NOT EXISTS "${QUORVEL_STATIC_PREFIX}/lib/libcurl.a")
  message(FATAL_ERROR "No static libcurl in QUORVEL_STATIC_PREFIX='${QUORVEL_STATIC_PREFIX}': "
                      "run scripts/build-static-deps and pass the prefix it prints")
endif()

# Its headers before any the system has: targets that only include curl.h (quorvel_app) see the
# headers of the library that is linked.
include_directories(BEFORE SYSTEM "${QUORVEL_STATIC_PREFIX}/include")

set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(OPENSSL_USE_STATIC_LIBS ON)
set(ZLIB_USE_STATIC_LIBS ON)
# A static PIE keeps address-space randomisation without a dynamic loader: it takes the place of
# the -pie that position-independent executables are linked with.
set(CMAKE_CXX_LINK_OPTIONS_PIE -fPIE -static-pie)
set(CMAKE_C_LINK_OPTIONS_PIE -fPIE -static-pie)

# The static archives name none of their own dependencies; these targets carry them.
function(quorvel_static_link_dependencies)
  find_package(OpenSSL REQUIRED)
  find_library(QUORVEL_CARES_LIBRARY cares REQUIRED)
  find_library(QUORVEL_LZMA_LIBRARY lzma REQUIRED)

  add_library(CURL::libcurl STATIC IMPORTED GLOBAL)
  set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "${QUORVEL_STATIC_PREFIX}/lib/libcurl.a"
    INTERFACE_INCLUDE_DIRECTORIES "${QUORVEL_STATIC_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES
      "${QUORVEL_CARES_LIBRARY};OpenSSL::SSL;OpenSSL::Crypto;ZLIB::ZLIB;Threads::Threads")

  # ICU's common library needs its data and the C++ run time; libxml2 converts with ICU and
  # reads .xz and .gz documents.
  set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES
               ICU::data Threads::Threads ${CMAKE_DL_LIBS} m)
  set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)
  set_property(TARGET LibXml2::LibXml2 APPEND PROPERTY INTERFACE_LINK_LIBRARIES
               ICU::i18n ICU::uc "${QUORVEL_LZMA_LIBRARY}" ZLIB::ZLIB m)
  set_property(TARGET SQLite::SQLite3 APPEND PROPERTY INTERFACE_LINK_LIBRARIES
               Threads::Threads ${CMAKE_DL_LIBS} m)
endfunction()
