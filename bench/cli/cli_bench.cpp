// quorvel-push against a loopback site and the fake API: links per second per link and in
// batches of 2000, and the peak memory (max RSS of the process) of a run over a 50,000-link
// sitemap. Usage: cli_bench <quorvel-push> [per-link links] [batch links]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/fake_baidu_api.h"
#include "spawned_run.h"
#include "support/loopback_server.h"

namespace {

using quorvel::test::FakeBaiduApi;
using quorvel::test::LoopbackServer;
using quorvel::test::RecordedRequest;
using quorvel::test::Reply;
using Measured = quorvel::bench::Measured;

// Takes the arguments by value so the flag is added to this call's copy. Every run in main goes
// through here, so none of them fetches pages.
Measured RunPush(const std::string& exe, std::vector<std::string> args) {
  // The sitemaps' pages are not served: this measures collecting and submitting alone.
  args.emplace_back("--no-page-check");
  return quorvel::bench::RunProgram(exe, std::move(args));
}

// Each entry's path carries its index, from 0 to count - 1, so no two links repeat. A count of 0
// gives an empty urlset.
std::string UrlSet(int count) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<urlset "
      "xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (int i = 0; i < count; ++i) {
    xml += "<url><loc>http://www.example.com/articles/2024/05/" + std::to_string(i) +
           ".html</loc><lastmod>2024-05-01</lastmod></url>\n";
  }
  return xml + "</urlset>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cli_bench <quorvel-push> [per-link links] [batch links]\n");
    return 2;
  }
  const std::string exe = argv[1];
  // atoi gives 0 for text that is not a number, which leads to an empty sitemap.
  const int perLinkCount = argc > 2 ? std::atoi(argv[2]) : 5000;
  const int batchCount = argc > 3 ? std::atoi(argv[3]) : 50000;
  const auto dir = std::filesystem::temp_directory_path() / "quorvel-cli-bench";
  // Clears histories left by an earlier run, which would otherwise make links count as already
  // sent.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  const std::string small = UrlSet(perLinkCount);
  const std::string large = UrlSet(batchCount);
  LoopbackServer site([&](const RecordedRequest& r) {
    // Any target other than /small.xml gets the large sitemap.
    return Reply::Ok(r.target == "/small.xml" ? small : large);
  });

  std::printf("%-34s %10s %10s %12s %12s\n", "run", "links", "seconds", "links/s", "max RSS MiB");
  auto report = [](const char* name, int links, const Measured& m) {
    // maxRssKiB / 1024 gives MiB: for example, 51200 KiB prints as 50.0. A run that exits with a
    // code other than 0 is still reported, but flagged.
    std::printf("%-34s %10d %10.2f %12.0f %12.1f%s\n", name, links, m.seconds, links / m.seconds,
                static_cast<double>(m.maxRssKiB) / 1024.0,
                m.exitCode == 0 ? "" : "  (exit code not 0!)");
  };
  {
    // Each block gets its own fake API and its own history file, so earlier runs don't affect it.
    FakeBaiduApi api(1'000'000);
    const Measured m = RunPush(exe, {"--sitemap", site.Url("/small.xml"), "--api", api.Api(),
                                     "--db", (dir / "per-link.db").string()});
    report("per link", perLinkCount, m);
  }
  {
    FakeBaiduApi api(1'000'000);
    const Measured m = RunPush(exe, {"--sitemap", site.Url("/small.xml"), "--api", api.Api(),
                                     "--batch", "2000", "--db", (dir / "batch-small.db").string()});
    report("--batch 2000", perLinkCount, m);
  }
  {
    FakeBaiduApi api(1'000'000);
    const Measured m = RunPush(exe, {"--sitemap", site.Url("/large.xml"), "--api", api.Api(),
                                     "--batch", "2000", "--db", (dir / "batch.db").string()});
    report("--batch 2000, large sitemap", batchCount, m);
    // Uses the same history file as the run before, whose recorded submissions make this run skip
    // every link.
    const Measured again = RunPush(exe, {"--sitemap", site.Url("/large.xml"), "--api", api.Api(),
                                         "--batch", "2000", "--db", (dir / "batch.db").string()});
    report("  next run: all skipped", batchCount, again);
  }
  {
    // Passes no --api or --db, so this times collection only.
    const Measured m = RunPush(exe, {"--sitemap", site.Url("/large.xml"), "--dry-run"});
    report("--dry-run, large sitemap", batchCount, m);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
