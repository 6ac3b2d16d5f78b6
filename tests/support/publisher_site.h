#pragma once
// The publisher's web site on a loopback port, as the update tests need it: the manifest at
// "/gather/ver.html" offers version 2.1, the new program at "/files/new.exe" and its minisign file
// at "/files/new.exe.minisig"; anything else is not found.
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_server.h"

namespace quorvel::test {

class PublisherSite {
 public:
  // `file` answers the request for the program (a whole one, a trickle, an error …).
  PublisherSite(std::string signature, Reply file)
      : signature_(std::move(signature)),
        file_(std::move(file)),
        server_([this](const RecordedRequest& r) { return Answer(r); }) {}

  std::string Url(std::string_view path) const { return server_.Url(path); }
  LoopbackServer& Server() { return server_; }
  // The request lines the site has had, in order.
  std::vector<std::string> RequestLines() {
    std::vector<std::string> lines;
    for (const RecordedRequest& r : server_.Requests()) lines.push_back(r.requestLine);
    return lines;
  }

 private:
  Reply Answer(const RecordedRequest& r) const {
    if (r.target == "/gather/ver.html") {
      return Reply::Ok("bb:2.1;dz:" + server_.Url("/files/new.exe") +
                       ";sig:" + server_.Url("/files/new.exe.minisig") + ";");
    }
    if (r.target == "/files/new.exe") return file_;
    if (r.target == "/files/new.exe.minisig") return Reply::Ok(signature_);
    return Reply::Http("404 Not Found", "");
  }

  const std::string signature_;
  const Reply file_;
  LoopbackServer server_;  // last: it answers from the members above
};

// What a whole update asks the site for: the manifest, the signature, then the program.
inline std::vector<std::string> WholeUpdateRequests() {
  return {"GET /gather/ver.html HTTP/1.1", "GET /files/new.exe.minisig HTTP/1.1",
          "GET /files/new.exe HTTP/1.1"};
}

// A body that would take hours to arrive: only a stop ends the download.
inline Reply Trickle() {
  Reply reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n",
              .fill = Reply::kEndless};
  reply.chunkSize = 100;
  reply.chunkDelayMs = 50;
  return reply;
}

}  // namespace quorvel::test
