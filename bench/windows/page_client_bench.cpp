// The page client as the window uses it, built for Linux and for Windows so the two can be set
// side by side (bench/windows/run-wine-compare): a page of 200 KB fetched with GET, and one link
// POSTed per request, each on a fresh connection to a loopback server.
//
//   page_client_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <string>

#include "net/web_request.h"
#include "support/loopback_server.h"

namespace {

const std::string kLink = "https://www.example.com/news/2026/12/12/article-000123.html";

quorvel::test::LoopbackServer& Server() {
  static quorvel::test::LoopbackServer server([](const quorvel::test::RecordedRequest& request) {
    if (request.method == "GET") {
      return quorvel::test::Reply::Ok(std::string(200 * 1024, 'x'), "Content-Type: text/html\r\n");
    }
    return quorvel::test::Reply::Ok(R"({"remain":99999,"success":1})");
  });
  return server;
}

void BM_PageGet(benchmark::State& state) {
  const std::string url = Server().Url("/page.html");
  quorvel::Text status;
  quorvel::Bytes bytes;
  for (auto _ : state) {
    quorvel::WebRequest({.url = url, .status = &status, .responseBytes = &bytes});
    if (status != "200 OK" || bytes.size() != 200 * 1024) {
      state.SkipWithError(("GET failed: " + status).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 200 * 1024);
}
BENCHMARK(BM_PageGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_LinkPost(benchmark::State& state) {
  const std::string url = Server().Url("/urls?site=https://www.example.com&token=abc");
  quorvel::Text status;
  quorvel::Bytes bytes;
  for (auto _ : state) {
    quorvel::WebRequest({.url = url,
                         .method = quorvel::HttpMethod::Post,
                         .body = quorvel::Text(kLink),
                         .status = &status,
                         .responseBytes = &bytes});
    if (status != "200 OK") {
      state.SkipWithError(("POST failed: " + status).c_str());
      break;
    }
  }
}
BENCHMARK(BM_LinkPost)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
