// Many sites in one run against ten separate runs: ten sites of N links each, batched, to Baidu's
// API (the tests' fake) behind a proxy that adds a set delay each way. Pairs go interleaved (one
// run of the sites file, then the ten runs one after another, each from an empty history); the
// figure is the one run's time over the ten runs'.
// Usage: sites_bench <quorvel-push> [links per site] [round trip ms] [pairs]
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

namespace fs = std::filesystem;
using quorvel::bench::RunProgram;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: sites_bench <quorvel-push> [links per site] [round trip ms] "
                 "[pairs]\n");
    return 2;
  }
  const std::string exe = argv[1];
  const int links = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rttMs = argc > 3 ? std::atoi(argv[3]) : 40;
  const int pairs = argc > 4 ? std::atoi(argv[4]) : 3;
  constexpr int kSites = 10;

  quorvel::test::FakeBaiduApi api(1'000'000'000);
  api.KeepAlive();
  const std::string apiUrl = api.Api();
  quorvel::bench::LatencyProxy proxy(api.Server().Port(), std::chrono::milliseconds(rttMs / 2));
  const std::string address =
      "http://127.0.0.1:" + std::to_string(proxy.Port()) + apiUrl.substr(apiUrl.find('/', 7));

  const fs::path dir =
      fs::temp_directory_path() / ("quorvel-sites-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> files;
  {
    std::ofstream sites(dir / "sites.ini");
    for (int s = 0; s < kSites; ++s) {
      const fs::path file = dir / ("links" + std::to_string(s) + ".txt");
      std::ofstream out(file);
      for (int i = 0; i < links; ++i) {
        out << "http://www.example.com/site" << s << "/" << i << ".html\n";
      }
      files.push_back(file.string());
      sites << "[site" << s << "]\nlinks = " << file.string() << "\napi = " << address << "\n";
    }
  }
  fs::permissions(dir / "sites.ini", fs::perms::owner_read | fs::perms::owner_write);

  bool failed = false;
  int runNumber = 0;
  const std::vector<std::string> common = {"--batch", "2000", "--no-page-check"};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), common.begin(), common.end());
    const quorvel::bench::Measured m = RunProgram(exe, args);
    if (m.exitCode != 0) {
      std::printf("  (quorvel-push: exit code %d)\n", m.exitCode);
      failed = true;
    }
    return m.seconds;
  };
  std::vector<double> ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    const std::string one = (dir / ("one" + std::to_string(runNumber++) + ".db")).string();
    const double together = run({"--sites", (dir / "sites.ini").string(), "--db", one});
    const std::string apart = (dir / ("ten" + std::to_string(runNumber++) + ".db")).string();
    double separate = 0;
    for (const std::string& file : files) {
      separate += run({"--links", file, "--api", address, "--db", apart});
    }
    std::printf("  %d sites of %d links: one run %.2f s, ten runs %.2f s\n", kSites, links,
                together, separate);
    ratios.push_back(together / separate);
  }
  std::printf("sites: %zu links accepted in all\n", api.AcceptedLinks());
  quorvel::bench::ReportFigure("10 sites in one run / 10 runs", quorvel::bench::Summarize(ratios),
                               "x", "<=1.0");
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
