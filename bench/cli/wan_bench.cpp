// The window's push and quorvel-push over a long path: an https API (a Baidu-like reply to every
// POST) behind a proxy that adds a set delay each way, so every new connection, TLS handshake and
// request pays the round trips a real path would. The same links go six ways, in turns, round
// after round: the window's former way (one SubmitRequest a link, each on a connection of its
// own), the window's run as it is (LinkPush's submission with the real client: one kept
// connection), and quorvel-push with --connections 1, 2 and 8 and --batch. Every way's figure is
// the median over the rounds of its speed-up on the former way in the same round.
// Usage: wan_bench <quorvel-push> <cert.pem> <key.pem> [links] [round trip ms] [rounds]
#include <curl/curl.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "job/submit_request.h"
#include "latency_proxy.h"
#include "net/ca_certificates.h"
#include "spawned_run.h"
#include "support/fake_runtime.h"
#include "window_push/link_push.h"

namespace {

namespace fs = std::filesystem;
using quorvel::bench::LatencyProxy;
using quorvel::bench::Measured;

// The link-submission API's way: one link per line, {"success": n, "remain": ...}.
class Api {
 public:
  Api(const std::string& cert, const std::string& key) : server_(cert.c_str(), key.c_str()) {
    if (!server_.is_valid()) {
      std::fprintf(stderr, "wan_bench: the TLS server cannot use %s and %s\n", cert.c_str(),
                   key.c_str());
      std::exit(1);
    }
    // Without it the reply's header and body writes wait for a delayed ACK (40 ms) between them.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1'000'000);
    server_.set_keep_alive_timeout(60);
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.Post("/urls", [this](const httplib::Request& request, httplib::Response& response) {
      std::size_t links = 0;
      for (std::size_t start = 0; start < request.body.size();) {
        std::size_t end = request.body.find('\n', start);
        if (end == std::string::npos) end = request.body.size();
        if (end > start) ++links;
        start = end + 1;
      }
      accepted_ += links;
      response.set_content("{\"success\":" + std::to_string(links) + ",\"remain\":100000000}",
                           "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Api() {
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }
  std::size_t Accepted() const { return accepted_; }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::atomic<std::size_t> accepted_{0};
  std::thread thread_;
};

// One way of sending the links: its run's seconds, links accepted and connections opened.
struct Outcome {
  double seconds = 0;
  std::size_t accepted = 0;
  std::size_t connections = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: wan_bench <quorvel-push> <cert.pem> <key.pem> [links] [round trip ms] "
                 "[rounds]\n");
    return 2;
  }
  const bool brief = quorvel::bench::ShortForm();
  const std::string exe = argv[1];
  const std::string cert = argv[2];
  const int links = argc > 4 ? std::atoi(argv[4]) : (brief ? 40 : 500);
  const int rttMs = argc > 5 ? std::atoi(argv[5]) : 40;
  const int rounds = argc > 6 ? std::atoi(argv[6]) : (brief ? 2 : 3);
  curl_global_init(CURL_GLOBAL_ALL);
  // The window's calls name no certificates of their own: they trust the run's.
  quorvel::UseCaCertificates({.file = cert}, [] {});

  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-wan-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path linkFile = dir / "links.txt";
  std::vector<std::string> all;
  {
    std::ofstream out(linkFile);
    for (int i = 0; i < links; ++i) {
      all.push_back("http://www.example.com/articles/" + std::to_string(i) + ".html");
      out << all.back() << "\n";
    }
  }

  Api api(cert, argv[3]);
  LatencyProxy proxy(api.Port(), std::chrono::milliseconds(rttMs / 2));
  const std::string address =
      "https://127.0.0.1:" + std::to_string(proxy.Port()) + "/urls?site=www.example.com&token=t";

  const auto measure = [&](const auto& send) {
    const std::size_t before = api.Accepted();
    const std::size_t connectionsBefore = proxy.Connections();
    const auto start = std::chrono::steady_clock::now();
    send();
    return Outcome{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                   api.Accepted() - before, proxy.Connections() - connectionsBefore};
  };
  int runNumber = 0;
  const auto push = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "--links", linkFile.string(), "--api", address, "--cacert", cert, "--db",
        (dir / ("h" + std::to_string(runNumber++) + ".db")).string(),
        // The links' site is not served: this measures the submission alone.
        "--no-page-check"};
    args.insert(args.end(), extra.begin(), extra.end());
    const quorvel::bench::Measured m = quorvel::bench::RunProgram(exe, args);
    if (m.exitCode != 0) std::printf("  (quorvel-push: exit code %d)\n", m.exitCode);
  };
  const std::string batch = std::to_string(links);
  const struct Way {
    const char* name;
    std::function<void()> send;
    const char* target;
  } ways[] = {
      {"window, fresh connections (former way)",
       [&] {
         for (const std::string& link : all) quorvel::SubmitRequest({.api = address, .body = link});
       },
       "-"},
      {"window, kept connection",
       [&] {
         quorvel::test::FakeRuntime rt;
         quorvel::AppState state;
         for (const std::string& link : all) {
           const int item = rt.ListInsert(quorvel::MainCtl::LinkList);
           rt.ListSetText(quorvel::MainCtl::LinkList, item, 1, link);
         }
         rt.SetText(quorvel::MainCtl::ApiAddress, address);
         quorvel::LinkPush(rt, state).SubmitLinks();
       },
       ">=3"},
      {"quorvel-push --connections 1",
       [&] {
         push({"--connections", "1"});
       },
       "-"},
      {"quorvel-push --connections 2",
       [&] {
         push({"--connections", "2"});
       },
       "-"},
      {"quorvel-push --connections 8",
       [&] {
         push({"--connections", "8"});
       },
       "-"},
      {"quorvel-push --batch",
       [&] {
         push({"--batch", batch});
       },
       "-"},
  };
  constexpr std::size_t kWays = std::size(ways);

  std::printf("%d links, %d ms round trip (each way %d ms), TLS, %d rounds\n", links, rttMs,
              rttMs / 2, rounds);
  std::printf("%-40s %5s %9s %9s %12s%s\n", "way", "round", "seconds", "links/s", "connections",
              "");
  std::vector<std::vector<double>> speedups(kWays);
  for (int round = 0; round < rounds; ++round) {
    std::vector<Outcome> outcomes(kWays);
    // The order turns every round, so no way always runs first or last.
    for (std::size_t k = 0; k < kWays; ++k) {
      const std::size_t w = (k + static_cast<std::size_t>(round)) % kWays;
      outcomes[w] = measure(ways[w].send);
      std::printf(
          "%-40s %5d %9.2f %9.1f %12zu%s\n", ways[w].name, round + 1, outcomes[w].seconds,
          links / outcomes[w].seconds, outcomes[w].connections,
          outcomes[w].accepted == static_cast<std::size_t>(links) ? "" : "  (not all accepted!)");
      std::fflush(stdout);
    }
    for (std::size_t w = 0; w < kWays; ++w) {
      speedups[w].push_back(outcomes[0].seconds / outcomes[w].seconds);
    }
  }
  std::printf("speed-up on the window's former way in the same round:\n");
  // The targets are for 500 links: with fewer, the first connection's handshakes weigh more.
  constexpr int kTargetLinks = 500;
  if (links < kTargetLinks) {
    std::printf("  (targets are for %d links; this run has %d, so none is judged)\n", kTargetLinks,
                links);
  }
  for (std::size_t w = 1; w < kWays; ++w) {
    quorvel::bench::ReportFigure(std::string("WAN ") + ways[w].name + " vs fresh",
                                 quorvel::bench::Summarize(speedups[w]), "x",
                                 links >= kTargetLinks ? ways[w].target : "-");
  }
  fs::remove_all(dir);
  curl_global_cleanup();
  return 0;
}
