// Link collection speed: RegexObject (conversion included) beside std::regex on the same page,
// an everyday loose rule on a minified one-line page of 5 MB (it must finish well inside the time
// budget), plus the time a pathological rule takes to be stopped. bench/regex_compare.py runs
// this beside Python's re on one generated page; run alone, the program generates a similar page
// itself.
//
//   regex_bench [--page=<CP936 file>] [Google Benchmark flags]
//   regex_bench --page=<CP936 file> --serve
// With --serve it reads one command a line from standard input, "collect" or "convert", does it
// once on the page and answers with the seconds it took, so bench/regex_compare.py can take turns
// with Python's re in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>

#include "regex/regex_object.h"
#include "text/encoding.h"

namespace {

using quorvel::RegexObject;

constexpr const char* kRule = "<a href=\"(.*?)\">";
constexpr int kLinks = 50000;

std::string& Page() {
  static std::string page;
  return page;
}

// About 5 MB: 50,000 list items with a link each, a paragraph of Chinese text every 25.
std::string GeneratePage() {
  static const std::string kTitles[] = {
      quorvel::Gbk("最新网站收录技巧"), quorvel::Gbk("百度推送接口说明"),
      quorvel::Gbk("站长工具使用教程"), quorvel::Gbk("熊掌号每日提交")};
  static const std::string kParagraph = quorvel::Gbk(
      "这是一段用于测试的正文内容，包含中文标点、数字123和英文words，模拟真实页面中的文章摘要。"
      "搜索引擎会抓取页面并分析其中的链接，规则只取出地址部分。这是一段用于测试的正文内容，"
      "包含中文标点。");
  std::string page = "<html><head><meta charset=\"gbk\"><title>list</title></head><body><ul>\r\n";
  std::uint32_t seed = 12345;
  for (int i = 0; i < kLinks; ++i) {
    seed = seed * 1103515245u + 12345u;
    page += "<li class=\"item\"><a href=\"/post/" + std::to_string(10000 + seed % 90000) +
            ".html\">" + kTitles[i % 4] + "</a><span>2024-05-0" + std::to_string(i % 9 + 1) +
            "</span></li>\r\n";
    if (i % 25 == 24) page += "<p>" + kParagraph + "</p>\r\n";
  }
  page += "</ul></body></html>\r\n";
  return page;
}

// About `bytes` of minified HTML on one line, as portal pages come: links with the address after
// other attributes, tags that begin with "<a" but are no link (<abbr>, <article>, <aside>, an
// anchor without href), single-quoted addresses, and at the end an inline state script (a share
// `scriptShare` of the page) whose markup is escaped (href=\"...\"), so every "<a" in it searches
// to the end of the page: the cost of that tail grows with the square of its length.
std::string GenerateMinifiedPage(std::size_t bytes, double scriptShare) {
  static const std::string kTitle = quorvel::Gbk("百度推送接口说明");
  static const std::string kText = quorvel::Gbk("这是一段正文内容，模拟真实页面中的摘要。");
  std::string script = "<script>window.__STATE__={\"list\":[";
  const auto scriptBytes = static_cast<std::size_t>(static_cast<double>(bytes) * scriptShare);
  for (int i = 0; script.size() < scriptBytes; ++i) {
    script += "{\"id\":" + std::to_string(i) + ",\"html\":\"<a href=\\\"/p/" + std::to_string(i) +
              ".html\\\">" + kTitle + "</a>\"},";
  }
  script += "{}]};</script></body></html>";
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>t</title></head><body>";
  std::uint32_t seed = 54321;
  for (int i = 0; page.size() + script.size() < bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string id = std::to_string(10000 + seed % 90000);
    page += "<div class=\"item\"><a target=\"_blank\" title=\"" + kTitle + "\" href=\"/post/" + id +
            ".html\">" + kTitle + "</a><span class=\"date\">2024-05-01</span><img src=\"/i/" + id +
            ".jpg\" alt=\"\"><p>" + kText + "</p></div>";
    if (i % 10 == 9) {
      page += "<article class=\"box\"><aside><abbr title=\"x\">" + kText +
              "</abbr></aside><a name=\"n" + id + "\" class=\"more\">more</a></article>";
    }
    if (i % 25 == 24) page += "<a href='/single/" + id + ".html'>" + kTitle + "</a>";
  }
  return page + script;
}

// The loose everyday rule over 5 MB; it must end well inside the default budget, never stopped.
void CollectLooseRuleOnMinifiedPage(benchmark::State& state, double scriptShare) {
  const std::string page = GenerateMinifiedPage(5'000'000, scriptShare);
  for (auto _ : state) {
    RegexObject re;
    if (!re.Run("<a.*?href=\"(.*?)\"", page) || re.Stopped()) {
      state.SkipWithError("rule rejected or stopped");
      return;
    }
    state.counters["matches"] = re.MatchCount();
  }
  state.counters["budget_s"] =
      static_cast<double>(quorvel::DefaultTimeBudget(page.size()).count()) / 1000.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

// The program's collection: Run, MatchCount and every SubMatchText(i, 1); the match count, or -1
// when the rule is rejected.
int CollectOnce(const std::string& page) {
  RegexObject re;
  if (!re.Run(kRule, page)) return -1;
  const int count = re.MatchCount();
  std::size_t bytes = 0;
  for (int i = 1; i <= count; ++i) bytes += re.SubMatchText(i, 1).size();
  benchmark::DoNotOptimize(bytes);
  return count;
}

// Answers "collect" and "convert" on standard input with the seconds each took (see the top).
int Serve() {
  std::string command;
  while (std::getline(std::cin, command)) {
    const auto start = std::chrono::steady_clock::now();
    long long count = 0;
    if (command == "collect") {
      count = CollectOnce(Page());
    } else if (command == "convert") {
      const std::u16string text = quorvel::Cp936ToUtf16(Page());
      count = static_cast<long long>(text.size());
      benchmark::DoNotOptimize(text.data());
    } else {
      std::fprintf(stderr, "regex_bench: unknown command %s\n", command.c_str());
      return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.9f %lld\n", seconds, count);
    std::fflush(stdout);
  }
  return 0;
}

void CollectWithRegexObject(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    const int count = CollectOnce(page);
    if (count < 0) {
      state.SkipWithError("rule rejected");
      return;
    }
    state.counters["matches"] = count;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

// The same rule and options (ignore case, multiline) on the CP936 bytes, no conversion at all.
void CollectWithStdRegex(benchmark::State& state) {
  const std::string& page = Page();
  const std::regex rule(kRule, std::regex::ECMAScript | std::regex::icase | std::regex::multiline);
  for (auto _ : state) {
    int count = 0;
    std::size_t bytes = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), rule), end; it != end; ++it) {
      bytes += (*it)[1].str().size();
      ++count;
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["matches"] = count;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

void ConvertPage(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::Cp936ToUtf16(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

// 1 MB on which the rule explodes: one run of 'a' (a single attempt hits the match limit), or
// short lines (every attempt stays under the limit; the time budget ends the run).
void StopPathologicalRule(benchmark::State& state, const char* rule, bool shortLines) {
  std::string subject;
  if (shortLines) {
    while (subject.size() < (1u << 20)) subject += std::string(30, 'a') + "!\r\n";
  } else {
    subject = std::string(1u << 20, 'a') + "!";
  }
  for (auto _ : state) {
    RegexObject re;
    if (!re.Run(rule, subject) || !re.Stopped()) {
      state.SkipWithError("pathological rule was not stopped");
      return;
    }
  }
  state.counters["budget_s"] =
      static_cast<double>(quorvel::DefaultTimeBudget(subject.size()).count()) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pagePath;
  bool serve = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--serve") == 0) {
      serve = true;
    } else if (std::strncmp(argv[i], "--page=", 7) == 0) {
      pagePath = argv[i] + 7;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (pagePath.empty()) {
    Page() = GeneratePage();
  } else {
    std::ifstream in(pagePath, std::ios::binary);
    Page().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (Page().empty()) return 1;
  }
  if (serve) return Serve();

  benchmark::RegisterBenchmark("collect/RegexObject", CollectWithRegexObject)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("collect/std_regex", CollectWithStdRegex)
      ->Unit(benchmark::kMillisecond);
  for (const double share : {0.0, 0.1, 0.3}) {
    const std::string name = "collect/<a.*?href=\"(.*?)\" minified 5 MB, script tail " +
                             std::to_string(static_cast<int>(share * 100)) + "%";
    benchmark::RegisterBenchmark(name.c_str(), CollectLooseRuleOnMinifiedPage, share)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(share > 0 ? 1 : 5);
  }
  benchmark::RegisterBenchmark("convert/Cp936ToUtf16", ConvertPage)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pathological/(a+)+$ one line", StopPathologicalRule, "(a+)+$",
                               false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  // Runs into the time budget: each iteration takes the whole default budget.
  benchmark::RegisterBenchmark("pathological/(a|aa)+$ short lines", StopPathologicalRule,
                               "(a|aa)+$", true)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
