// quorvel-push over a long path: an https API (a Baidu-like reply to every POST) behind a proxy
// that adds a set delay each way, so every new connection, TLS handshake and request pays the
// round trips a real path would. The same links go four ways: as the window sends them (one at
// a time, the shared SubmitRequest, a fresh connection each), and quorvel-push with
// --connections 1, --connections 8 and --batch 2000.
// Usage: wan_bench <quorvel-push> <cert.pem> <key.pem> [links] [round trip ms]
#include <curl/curl.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "latency_proxy.h"
#include "push/submit_request.h"
#include "spawned_run.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: wan_bench <quorvel-push> <cert.pem> <key.pem> [links] [round trip ms]\n");
    return 2;
  }
  const std::string exe = argv[1];
  const std::string cert = argv[2];
  const int links = argc > 4 ? std::atoi(argv[4]) : 2000;
  const int rttMs = argc > 5 ? std::atoi(argv[5]) : 40;
  curl_global_init(CURL_GLOBAL_ALL);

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
  const double rtt = rttMs / 1000.0;

  std::printf("%d links, %d ms round trip (each way %d ms), TLS\n", links, rttMs, rttMs / 2);
  std::printf("%-34s %9s %9s %8s %12s %11s %9s\n", "way", "seconds", "links/s", "vs window",
              "connections", "RTTs/link", "of limit");
  std::printf("(RTTs/link: per link and connection; for the batch run, round trips in all)\n");
  double windowSeconds = 0;
  const auto report = [&](const char* name, double seconds, std::size_t accepted,
                          std::size_t connections, int parallel, bool perLink) {
    if (windowSeconds == 0) windowSeconds = seconds;
    // Per link, the physical limit is one round trip per link on each of `parallel` connections;
    // a batch run is told in round trips for all its links.
    const double rtts = seconds / rtt / (perLink ? static_cast<double>(links) / parallel : 1.0);
    char limit[16] = "-";
    if (perLink) (void)std::snprintf(limit, sizeof limit, "%.0f%%", 100.0 / rtts);
    std::printf("%-34s %9.2f %9.1f %7.1fx %12zu %11.2f %9s%s\n", name, seconds, links / seconds,
                windowSeconds / seconds, connections, rtts, limit,
                accepted == static_cast<std::size_t>(links) ? "" : "  (not all accepted!)");
    std::fflush(stdout);
  };

  {
    const std::size_t before = api.Accepted();
    const std::size_t connectionsBefore = proxy.Connections();
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& link : all) {
      quorvel::SubmitRequest({.api = address, .body = link, .caFile = cert});
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report("window's way (fresh connection)", seconds, api.Accepted() - before,
           proxy.Connections() - connectionsBefore, 1, true);
  }
  const struct {
    const char* name;
    std::vector<std::string> extra;
    int parallel;
    bool perLink;
  } runs[] = {
      {"quorvel-push --connections 1", {"--connections", "1"}, 1, true},
      {"quorvel-push --connections 8", {"--connections", "8"}, 8, true},
      {"quorvel-push --batch 2000", {"--batch", "2000"}, 1, false},
  };
  int run = 0;
  for (const auto& r : runs) {
    std::vector<std::string> args = {
        "--links",  linkFile.string(),
        "--api",    address,
        "--cacert", cert,
        "--db",     (dir / ("h" + std::to_string(run++) + ".db")).string()};
    args.insert(args.end(), r.extra.begin(), r.extra.end());
    const std::size_t before = api.Accepted();
    const std::size_t connectionsBefore = proxy.Connections();
    const Measured m = quorvel::bench::RunProgram(exe, args);
    if (m.exitCode != 0) std::printf("  (%s: exit code %d)\n", r.name, m.exitCode);
    report(r.name, m.seconds, api.Accepted() - before, proxy.Connections() - connectionsBefore,
           r.parallel, r.perLink);
  }
  fs::remove_all(dir);
  curl_global_cleanup();
  return 0;
}
