// quorvel-push status over a long path: Google's URL Inspection (the loopback fake of the tests)
// behind a proxy that adds a set delay each way. Google allows 600 inspections a minute, so 2,000
// links cannot take less than the pace allows: the last one starts three minutes after the first.
// The figure is the run's time over that floor: 1.00 means the program adds nothing to the pace.
// Usage: status_bench <quorvel-push> [links] [round trip ms] [connections]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/fake_google.h"
#include "figures.h"
#include "latency_proxy.h"
#include "spawned_run.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: status_bench <quorvel-push> [links] [round trip ms] [connections]\n");
    return 2;
  }
  const std::string exe = argv[1];
  const int links = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rttMs = argc > 3 ? std::atoi(argv[3]) : 40;
  // Enough connections that 600 inspections at the round trip fit well within a minute: with 2,
  // the last minute's 200 alone take 4 s at 40 ms.
  const std::string connections = argc > 4 ? argv[4] : "8";
  constexpr int kPerMinute = 600;  // Google's URL Inspection, per property

  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-status-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path linkFile = dir / "links.txt";
  {
    std::ofstream out(linkFile);
    for (int i = 0; i < links; ++i) {
      out << "http://www.example.com/articles/" << i << ".html\n";
    }
  }
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  quorvel::test::FakeGoogle google(1'000'000, now);
  google.GrantProperty("http://www.example.com/");
  google.SetInspectionDayLimit(1'000'000);
  const fs::path key = dir / "key.json";
  std::ofstream(key) << google.KeyJson();
  const std::string endpoint = google.Endpoint();
  const int googlePort = std::atoi(endpoint.substr(endpoint.rfind(':') + 1).c_str());
  quorvel::bench::LatencyProxy proxy(googlePort, std::chrono::milliseconds(rttMs / 2));

  const quorvel::bench::Measured m = quorvel::bench::RunProgram(
      exe, {"status", "--links", linkFile.string(), "--api", "none", "--google-key", key.string(),
            "--google-inspection-endpoint", "http://127.0.0.1:" + std::to_string(proxy.Port()),
            "--db", (dir / "history.db").string(), "--connections", connections});
  // The pace's floor: the last inspection starts (links - 1) / 600 minutes after the first (in
  // whole minutes, as the limit counts starts in any 60 s) and takes one round trip.
  const double floor = static_cast<double>((links - 1) / kPerMinute) * 60.0 + rttMs / 1000.0;
  std::printf(
      "status: %d links, %d ms round trip, %s connections: %.2f s (exit %d, %zu answered, "
      "%.1f MB peak); the pace's floor %.2f s\n",
      links, rttMs, connections.c_str(), m.seconds, m.exitCode, google.Inspections(),
      static_cast<double>(m.maxRssKiB) / 1024.0, floor);
  quorvel::bench::ReportFigure("status " + std::to_string(links) + " links: time / pace floor",
                               {.median = m.seconds / floor,
                                .low = m.seconds / floor,
                                .high = m.seconds / floor,
                                .count = 1},
                               "x", "<=1.05");
  fs::remove_all(dir);
  return m.exitCode == 0 && google.Inspections() == static_cast<std::size_t>(links) ? 0 : 1;
}
