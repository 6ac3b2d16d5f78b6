// The page check's cost over a long path: a site of N pages and Baidu's API (the tests' fake),
// each behind a proxy that adds a set delay each way. Runs go in pairs, interleaved: the push
// alone (--no-page-check), then the push with the check, each from an empty history; the figure
// is the check's added time over the push's. Then pairs of re-sends (--resubmit-after 0) on the
// checked history, whose verdicts are fresh: what the check adds there is the figure for a
// second run the same day.
// Usage: page_check_bench <quorvel-push> [pages] [round trip ms] [connections] [pairs]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/fake_baidu_api.h"
#include "figures.h"
#include "latency_proxy.h"
#include "spawned_run.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;
using quorvel::bench::LatencyProxy;
using quorvel::bench::Measured;
using quorvel::bench::RunProgram;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: page_check_bench <quorvel-push> [pages] [round trip ms] "
                 "[connections] [pairs]\n");
    return 2;
  }
  const std::string exe = argv[1];
  const int pages = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rttMs = argc > 3 ? std::atoi(argv[3]) : 40;
  const std::string connections = argc > 4 ? argv[4] : "8";
  const int pairs = argc > 5 ? std::atoi(argv[5]) : 3;
  const std::chrono::milliseconds oneWay(rttMs / 2);

  // A page as sites serve them: a head with the usual tags, some 30 KB of body.
  const std::string body =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>article</title>"
      "<meta name=\"robots\" content=\"index,follow\"><link rel=\"stylesheet\" href=\"/s.css\">"
      "</head><body>" +
      std::string(30000, 'x') + "</body></html>";
  quorvel::test::LoopbackServer site([&](const quorvel::test::RecordedRequest& r) {
    if (r.target == "/robots.txt") {
      return quorvel::test::Reply::Ok("User-agent: *\nDisallow: /admin/\n").KeptAlive();
    }
    return quorvel::test::Reply::Ok(body, "ETag: \"v1\"\r\n").KeptAlive();
  });
  LatencyProxy siteProxy(site.Port(), oneWay);
  const std::string host = "127.0.0.1:" + std::to_string(siteProxy.Port());

  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-page-check-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path linkFile = dir / "links.txt";
  {
    std::ofstream out(linkFile);
    for (int i = 0; i < pages; ++i) out << "http://" << host << "/articles/" << i << ".html\n";
  }
  quorvel::test::FakeBaiduApi api(1'000'000'000, host);
  api.KeepAlive();
  const std::string apiUrl = api.Api();
  LatencyProxy apiProxy(api.Server().Port(), oneWay);
  const std::string address =
      "http://127.0.0.1:" + std::to_string(apiProxy.Port()) + apiUrl.substr(apiUrl.find('/', 7));

  int runNumber = 0;
  bool failed = false;
  const auto push = [&](const fs::path& db, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--links", linkFile.string(), "--api",         address,
                                     "--db",    db.string(),       "--connections", connections};
    args.insert(args.end(), extra.begin(), extra.end());
    const Measured m = RunProgram(exe, args);
    if (m.exitCode != 0) {
      std::printf("  (quorvel-push: exit code %d)\n", m.exitCode);
      failed = true;
    }
    return m.seconds;
  };
  std::vector<double> added;
  std::vector<double> again;
  fs::path checked;
  for (int pair = 0; pair < pairs; ++pair) {
    const double alone =
        push(dir / ("a" + std::to_string(runNumber++) + ".db"), {"--no-page-check"});
    checked = dir / ("b" + std::to_string(runNumber++) + ".db");
    const double with = push(checked, {});
    std::printf("  %d pages: push %.2f s, with the check %.2f s\n", pages, alone, with);
    added.push_back((with - alone) / alone);
  }
  // The same day again: every page accepted, sent once more, its verdict fresh.
  for (int pair = 0; pair < pairs; ++pair) {
    const double alone = push(checked, {"--resubmit-after", "0", "--no-page-check"});
    const double with = push(checked, {"--resubmit-after", "0"});
    std::printf("  again: push %.2f s, with fresh verdicts %.2f s\n", alone, with);
    again.push_back((with - alone) / alone);
  }
  std::printf("page check: %d pages, %d ms round trip, %s connections, %zu page requests\n", pages,
              rttMs, connections.c_str(), site.RequestCount());
  quorvel::bench::ReportFigure("page check " + std::to_string(pages) + ": added / push",
                               quorvel::bench::Summarize(added), "x", "<=1.2");
  const quorvel::bench::Spread fresh = quorvel::bench::Summarize(again);
  quorvel::bench::ReportFigure("page check, fresh verdicts: added / push",
                               {.median = fresh.median * 100,
                                .low = fresh.low * 100,
                                .high = fresh.high * 100,
                                .count = fresh.count},
                               "%", "<1");
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
