#pragma once
// A connection kept alive from one WebRequest call to the next: the calls that name it share one
// libcurl handle, whose connection cache holds at most one connection, so a later request to the
// same server goes over the earlier one's connection, and a connection the server closed is
// replaced by a new one. One thread at a time may use it; calls that share it carry no cookies.
#include "net/curl_handles.h"

namespace quorvel {

class KeptConnection {
 public:
  KeptConnection();
  // Out of line: code using the class then compiles no libcurl call of its own (on Windows such a
  // call needs CURL_STATICLIB, which only the libraries linking libcurl define).
  ~KeptConnection();
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  CURL* Handle() const { return handle_.get(); }

 private:
  CurlEasy handle_;
};

}  // namespace quorvel
