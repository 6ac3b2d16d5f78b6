/*
 * Creates the shared libcurl handle and caps its connection cache at one connection.
 */
#include "net/kept_connection.h"

namespace quorvel {

KeptConnection::KeptConnection() : handle_(curl_easy_init()) {
  if (handle_ != nullptr) curl_easy_setopt(handle_.get(), CURLOPT_MAXCONNECTS, 1L);
}

KeptConnection::~KeptConnection() = default;

}  // namespace quorvel
