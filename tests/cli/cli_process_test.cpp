// The real quorvel-push, started as a process: killed in the middle of a run it keeps every
// finished attempt in a sound database; two runs at once on one database both finish.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli_fixture.h"
#include "cli/cli_process_fixture.h"
#include "cli/fake_bing.h"
#include "cli/fake_google.h"
#include "engines/link_outcome.h"
#include "job/settings_file.h"
#include "platform/path_text.h"
#include "support/loopback_proxy.h"
#include "support/scoped_environment.h"
#include "text/encoding.h"

#ifdef _WIN32
#include <windows.h>

#include "cli/console_output.h"
#include "text/utf8.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace quorvel::cli {
namespace {

TEST_F(CliProcessTest, KilledMidRunKeepsEveryFinishedAttempt) {
  const std::string links = File("links.txt", LinkLines(0, 20));
  // One connection keeps every finished attempt. With two, the history keeps the links' order,
  // so a reply that came while the link before it was still unanswered may be lost with it.
  for (const char* connections : {"1", "2"}) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Db() + suffix);
    {
      FakeBaiduApi api(100);
      api.StallAfter(5);  // the 6th request never gets its answer
      const Child child =
          Start({"--links", links, "--api", api.Api(), "--db", Db(), "--connections", connections},
                "killed");
      ASSERT_TRUE(api.Server().WaitForRequests(6, 60000));
      ASSERT_TRUE(Kill(child));
      EXPECT_EQ(Wait(child), kKilled);
    }
    const DbState state = Inspect();
    EXPECT_EQ(state.integrity, "ok");
    const int kept = state.outcomes.contains("accepted") ? state.outcomes.at("accepted") : 0;
    if (std::string(connections) == "1") {
      EXPECT_EQ(state.outcomes, (std::map<std::string, int>{{"accepted", 5}}));
    } else {
      // How many replies the client had read when it was killed is timing; what it kept is
      // whole and all accepted, and the next run sends exactly the rest.
      EXPECT_LE(kept, 5);
      EXPECT_LE(state.outcomes.size(), 1u);
    }

    // The next run skips what was kept and sends the rest.
    FakeBaiduApi api(100);
    const Child next = Start({"--links", links, "--api", api.Api(), "--db", Db()}, "next");
    EXPECT_EQ(Wait(next), kExitOk) << Log("next");
    EXPECT_EQ(api.Server().RequestCount(), static_cast<std::size_t>(20 - kept));
    EXPECT_EQ(Inspect().outcomes, (std::map<std::string, int>{{"accepted", 20}}));
  }
}

#ifndef _WIN32
TEST_F(CliProcessTest, HugeRepliesOnEveryConnectionCostNoMemory) {
  const auto serving = [](std::uint64_t body) {
    return [body](const test::RecordedRequest&) {
      return test::Reply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body) +
                                  "\r\nConnection: close\r\n\r\n",
                         .fill = body};
    };
  };
  constexpr std::uint64_t kBody = std::uint64_t{200} << 20;
  test::LoopbackServer small(serving(2));
  test::LoopbackServer api(serving(kBody));
  const std::string links = File("links.txt", LinkLines(0, 16));
  // The same run with 2-byte and with 200 MB bodies; eight of them are read at once.
  const auto peakKiB = [&](test::LoopbackServer& server, const std::string& name) {
    const Child child =
        Start({"--links", links, "--api", server.Url("/urls?site=www.example.com&token=good"),
               "--db", Db(), "--connections", "8", "--retries", "0", "--json"},
              name);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitRefused) << Log(name);
    return usage.ru_maxrss;
  };
  const long baseline = peakKiB(small, "small");
  const long peak = peakKiB(api, "huge");
  // The huge run's peak stays near the small run's, far below a single reply. Measured against
  // the small run, an emulator's own memory (qemu-user) cancels out; a sanitizer's quarantine of
  // freed blocks does not, so there the bound is on the whole peak. One uncut reply exceeds each.
#if defined(__SANITIZE_THREAD__)
  EXPECT_LT(peak, 400 * 1024) << "peak RSS KiB";
#elif defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak, 190 * 1024) << "peak RSS KiB";
#else
  EXPECT_LT(peak, baseline + 40 * 1024) << "peak RSS KiB; with 2-byte replies " << baseline;
#endif
  (void)baseline;
  EXPECT_EQ(api.RequestCount(), 16u);
  EXPECT_GE(api.FillBytesSent(), std::uint64_t{16} << 20);  // at least what was kept of each
  const std::string out = Output("huge");
  std::size_t cut = 0;
  for (std::size_t at = out.find(R"("reason":"too_large")"); at != std::string::npos;
       at = out.find(R"("reason":"too_large")", at + 1)) {
    ++cut;
  }
  EXPECT_EQ(cut, 16u) << out;
}
#endif

#ifndef _WIN32
TEST_F(CliProcessTest, WithoutProxyOptionTheEnvironmentsProxyIsUsedAsCurlReadsIt) {
  test::LoopbackProxy proxy(test::ProxyKind::kHttp);
  FakeBaiduApi api(100);
  const std::string apiAddress = "127.0.0.1:" + std::to_string(api.Server().Port());
  const std::string links = File("links.txt", LinkLines(0, 1));
  const struct {
    const char* noProxy;
    bool proxied;
    const char* engineProxy;  // --proxy ENGINE=...: the environment's is not used
  } cases[] = {{"", true, nullptr}, {"127.0.0.1", false, nullptr}, {"", false, "baidu=direct"}};
  for (const auto& c : cases) {
    const std::size_t before = proxy.Destinations().size();
    {
      const test::ScopedEnvironment environment{
          {"http_proxy", proxy.Url()}, {"no_proxy", c.noProxy}, {"NO_PROXY", c.noProxy}};
      std::vector<std::string> args = {"--links", links, "--api",  api.Api(),
                                       "--db",    Db(),  "--force"};
      if (c.engineProxy != nullptr) args.insert(args.end(), {"--proxy", c.engineProxy});
      const Child child = Start(args, "environment");
      EXPECT_EQ(Wait(child), kExitOk) << c.noProxy << Log("environment");
    }
    const std::vector<std::string> destinations = proxy.Destinations();
    EXPECT_EQ(destinations.size() - before, c.proxied ? 1u : 0u) << c.noProxy;
    if (c.proxied && !destinations.empty()) {
      EXPECT_EQ(destinations.back(), apiAddress);
    }
  }
  EXPECT_EQ(api.AcceptedLinks(), 3u);
}
#endif

#ifndef _WIN32
// A token, an API key or a proxy's password reaches no output, history or database, whatever
// quotes it: a redirect's Location (an http→https upgrade keeps the query), libcurl's words about
// a proxy it cannot use, a usage error.
TEST_F(CliProcessTest, SecretsReachNoOutputHistoryOrDatabase) {
  const std::string secret = "SECRET0123";
  const std::string links = File("links.txt", LinkLines(0, 2));
  // Every engine's server upgrades to https, keeping the address's query (and with it the token
  // or key), and adds a secret of its own.
  test::LoopbackServer upgrading([&secret](const test::RecordedRequest& r) {
    const std::string target = r.target + (r.target.find('?') == std::string::npos ? "?" : "&");
    return test::Reply::Http("301 Moved Permanently", "",
                             "Location: https://127.0.0.1:1" + target + "sig=" + secret + "\r\n");
  });
  test::FakeGoogle google(10, static_cast<std::int64_t>(std::time(nullptr)));
  const std::string key = File("key.json", google.KeyJson());
  const std::string api = "/urls?site=www.example.com&token=" + secret;
  const std::string bad = "http://alice:" + secret + "@127.0.0.1:99999";
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int code;
  } cases[] = {
      {"baidu", {"--api", upgrading.Url(api)}, {}, kExitRefused},
      {"baidu-daily", {"--api", "none", "--baidu-daily-api", upgrading.Url(api)}, {}, kExitRefused},
      {"shenma",
       {"--api", "none", "--shenma-api",
        upgrading.Url("/push?site=www.example.com&user_name=u&"
                      "resource_name=mip_add&token=" +
                      secret)},
       {},
       kExitRefused},
      {"bing",
       {"--api", "none", "--bing-key", test::kBingKey, "--bing-endpoint", upgrading.Url("/json")},
       {},
       kExitRefused},
      {"google",
       {"--api", "none", "--google-key", key, "--google-endpoint", upgrading.Url("")},
       {},
       kExitRefused},
      {"proxy", {"--api", upgrading.Url(api), "--proxy", bad}, {}, kExitUsage},
      {"engine-proxy", {"--api", upgrading.Url(api), "--proxy", "baidu=" + bad}, {}, kExitUsage},
      {"environment-proxy",
       {"--api", upgrading.Url(api)},
       {"https_proxy=ftp://alice:" + secret + "@127.0.0.1:8", "http_proxy=" + bad},
       kExitUsage},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--links", links, "--db", Db(), "--force", "--retries", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Wait(Start(args, c.name, {.environment = c.environment})), c.code)
        << c.name << Log(c.name);
    args.emplace_back("--json");
    EXPECT_EQ(Wait(Start(args, c.name + "-json", {.environment = c.environment})), c.code)
        << c.name << Log(c.name + "-json");
    for (const std::string& name : {c.name, c.name + "-json"}) {
      texts.push_back(name + " stdout: " + Output(name));
      texts.push_back(name + " stderr: " + Log(name));
    }
  }
  EXPECT_EQ(Wait(Start({"history", "--csv", "--db", Db()}, "csv")), kExitOk) << Log("csv");
  EXPECT_EQ(Wait(Start({"history", "--db", Db()}, "list")), kExitOk) << Log("list");
  // The refusals were kept: the history holds what a token could have leaked into.
  EXPECT_NE(Output("csv").find("redirected"), std::string::npos) << Output("csv");
  for (const std::string name : {"csv", "list"}) {
    texts.push_back(name + ": " + Output(name) + Log(name));
  }
  for (const std::string suffix : {"", "-wal", "-journal"}) {
    texts.push_back("database" + suffix + ": " + Read(Db() + suffix));
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
    EXPECT_EQ(text.find(test::kBingKey), std::string::npos) << text;
  }
}
#endif

TEST_F(CliProcessTest, TwoRunsAtOnceOnOneDatabaseBothFinish) {
  FakeBaiduApi api(10000);
  const std::string first = File("first.txt", LinkLines(0, 300));
  const std::string second = File("second.txt", LinkLines(300, 600));
  // A fresh database: both create it and switch it to WAL at the same moment.
  const Child a = Start({"--links", first, "--api", api.Api(), "--db", Db()}, "a");
  const Child b = Start({"--links", second, "--api", api.Api(), "--db", Db(), "--batch", "7"}, "b");
  EXPECT_EQ(Wait(a), kExitOk) << Log("a");
  EXPECT_EQ(Wait(b), kExitOk) << Log("b");
  const DbState state = Inspect();
  EXPECT_EQ(state.integrity, "ok");
  EXPECT_EQ(state.outcomes, (std::map<std::string, int>{{"accepted", 600}}));
}

TEST_F(CliProcessTest, VersionAndHelp) {
  EXPECT_EQ(Wait(Start({"--version"}, "version")), kExitOk);
  EXPECT_EQ(Wait(Start({"--help"}, "help")), kExitOk);
  EXPECT_EQ(Wait(Start({"--nope"}, "usage")), kExitUsage);
}

// Arguments reach the program whole: on Windows as UTF-16, so a Chinese folder, file name and
// rule work; output redirected to a file is UTF-8.
TEST_F(CliProcessTest, ChinesePathsAndRuleWork) {
  FakeBaiduApi api(10);
  Serve("/list.html",
        Gbk("<li>文章：<a href=\"/甲.html\">一</a></li><li>广告：<a href=\"/ad.html\">"
            "二</a></li>"));
  const std::filesystem::path site = dir_ / platform::PathFromUtf8("站点");
  std::filesystem::create_directory(site);
  std::ofstream(site / "info.ini", std::ios::binary)
      << SettingsFileText({.collectUrl = SiteUrl("/list.html"),
                           .mainDomain = "http://www.example.com",
                           .webmasterApi = api.Api(),
                           .collectRule = Gbk("文章：<a href=\"(.*?)\">")});
  const std::string config = platform::Utf8FromPath(site / "info.ini");
  const Child fromConfig = Start({"--config", config, "--json"}, "config");
  EXPECT_EQ(Wait(fromConfig), kExitOk) << Log("config");
  ASSERT_EQ(api.Server().RequestCount(), 1u);
  // The link in its normal form, whatever the page's charset.
  EXPECT_EQ(api.Server().Requests()[0].body, "http://www.example.com/%E7%94%B2.html");
  EXPECT_NE(Output("config").find("\"http://www.example.com/%E7%94%B2.html\""), std::string::npos)
      << Output("config");
  // The history went beside the settings, into the Chinese folder.
  EXPECT_TRUE(std::filesystem::exists(site / "quorvel-history.db"));

  const std::filesystem::path links = dir_ / platform::PathFromUtf8("链接.txt");
  std::ofstream(links, std::ios::binary) << "http://www.example.com/页面.html\n";
  const Child fromLinks =
      Start({"--links", platform::Utf8FromPath(links), "--api", api.Api(), "--db", Db(), "--json"},
            "links");
  EXPECT_EQ(Wait(fromLinks), kExitOk) << Log("links");
  ASSERT_EQ(api.Server().RequestCount(), 2u);
  EXPECT_EQ(api.Server().Requests()[1].body, "http://www.example.com/%E9%A1%B5%E9%9D%A2.html");
  EXPECT_NE(Output("links").find("http://www.example.com/%E9%A1%B5%E9%9D%A2.html"),
            std::string::npos)
      << Output("links");
}

// A log redirected to a file is in the code page the console shows (on Windows; UTF-8 elsewhere),
// so `type` reads it in a Chinese console; --json stays UTF-8 for the programs that read it.
TEST_F(CliProcessTest, ARedirectedLogIsInTheConsolesCodePageAndJsonStaysUtf8) {
  FakeBaiduApi api(10);
  const std::string name = "缺少.txt";
  const std::string missing = platform::Utf8FromPath(dir_ / platform::PathFromUtf8(name));
  std::vector<std::string> args{"--links", missing, "--api", api.Api(), "--db", Db()};
  EXPECT_EQ(Wait(Start(args, "text")), kExitNoLinks) << Log("text");
  args.emplace_back("--json");
  EXPECT_EQ(Wait(Start(args, "json")), kExitNoLinks) << Log("json");
  EXPECT_NE(Output("json").find(name), std::string::npos) << Output("json");
  std::string shown = name;
#ifdef _WIN32
  const std::u16string wide = Utf8ToUtf16(name);
  const UINT codePage = RedirectedOutputCodePage();
  shown.resize(64);
  shown.resize(static_cast<std::size_t>(WideCharToMultiByte(
      codePage, 0, reinterpret_cast<const wchar_t*>(wide.data()), static_cast<int>(wide.size()),
      shown.data(), static_cast<int>(shown.size()), nullptr, nullptr)));
  if (codePage != CP_UTF8) {
    EXPECT_EQ(Log("text").find(name), std::string::npos) << "UTF-8 in code page " << codePage;
  }
#endif
  EXPECT_NE(Log("text").find(shown), std::string::npos) << Log("text");
}

#ifndef _WIN32
// TZ naming a zone this machine lacks: the log's first line gives its time in UTC by name (not a
// piece of the zone's name at +00:00), and the next line says why.
TEST_F(CliProcessTest, AZoneTheMachineLacksIsSaidAndTimesAreUtc) {
  FakeBaiduApi api(10);
  const std::string links = File("links.txt", LinkLines(0, 1));
  const Child child = Start({"--links", links, "--api", api.Api(), "--db", Db()}, "zone",
                            {.environment = {"TZ=Atlantis/Nowhere", "TZDIR=", "LC_ALL=C"}});
  EXPECT_EQ(Wait(child), kExitOk) << Log("zone");
  std::istringstream log(Log("zone"));
  std::string first;
  std::string second;
  std::getline(log, first);
  std::getline(log, second);
  EXPECT_NE(first.find(" UTC (UTC+00:00): baidu; 1 links"), std::string::npos) << first;
  EXPECT_EQ(second,
            "quorvel-push: TZ names the zone Atlantis/Nowhere, which this machine does not have "
            "(no /usr/share/zoneinfo/Atlantis/Nowhere): times are in UTC");
}
#endif

}  // namespace
}  // namespace quorvel::cli
