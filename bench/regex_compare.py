#!/usr/bin/env python3
"""Link collection speed on one generated CP936 page: RegexObject vs Python's re vs std::regex.

RegexObject and Python's re take turns in one run (regex_bench --serve answers one collection at
a time), and the figure is the median of the pairs' ratios with their spread.

Usage: bench/regex_compare.py [build-dir] [--keep-page PATH]

Generates a page of about 5 MB with 50,000 links like <a href="/post/12345.html">标题</a>, runs
<build-dir>/bench/regex_bench on it (RegexObject: Run + MatchCount + every SubMatchText(i, 1),
conversion included; std::regex on the raw bytes) and times Python's re on the same page in the
same run: decode from GBK, collect group 1 of every match, encode each back to GBK, as the
program does. Rule <a href="(.*?)"> with the program's default options (ignore case, multiline).
Also checks that pathological rules on 1 MB are stopped within their time budget (RegexObject's
default for the page size: 10 s up to 5 MB).
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

import figures

LINKS = 50000
RULE = r'<a href="(.*?)">'
TITLES = ["最新网站收录技巧", "百度推送接口说明", "站长工具使用教程", "熊掌号每日提交", "网站地图生成方法"]
PARAGRAPH = ("这是一段用于测试的正文内容，包含中文标点、数字123和英文words，模拟真实页面中的文章摘要。"
             "搜索引擎会抓取页面并分析其中的链接，规则只取出地址部分。")


def generate_page():
    rng = random.Random(20240501)
    parts = ['<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312">'
             "<title>文章列表</title></head><body><ul>\r\n"]
    for i in range(LINKS):
        parts.append('<li class="item"><a href="/post/%d.html">%s%d</a><span>2024-05-%02d</span>'
                     "</li>\r\n" % (rng.randrange(10000, 100000), rng.choice(TITLES), i, i % 28 + 1))
        if i % 25 == 24:
            parts.append("<p>%s</p>\r\n" % PARAGRAPH)
    parts.append("</ul></body></html>\r\n")
    return "".join(parts).encode("gbk")


def collect_text(page):
    """Python's way end to end: decode from GBK, collect group 1 of every match, encode back."""
    rule = re.compile(RULE, re.IGNORECASE | re.MULTILINE)
    text = page.decode("gbk")
    return [m.group(1).encode("gbk") for m in rule.finditer(text)]


def collect_bytes(page):
    """No conversion at all: a lower bound for Python."""
    rule = re.compile(RULE.encode(), re.IGNORECASE | re.MULTILINE)
    return [m.group(1) for m in rule.finditer(page)]


def timed(fn, page):
    start = time.perf_counter()
    result = fn(page)
    return time.perf_counter() - start, result


class Served:
    """regex_bench --serve: one collection or conversion per request, its seconds back."""

    def __init__(self, binary, page_path):
        self.proc = subprocess.Popen([binary, "--page=" + page_path, "--serve"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline().split()
        if len(line) != 2:
            raise SystemExit("regex_bench --serve ended (exit code %s)" % self.proc.wait())
        return float(line[0]), int(line[1])

    def close(self):
        self.proc.stdin.close()
        if self.proc.wait() != 0:
            raise SystemExit("regex_bench --serve failed: exit code %d" % self.proc.returncode)


def interleaved(binary, page_path, page, pairs):
    """Python's re and RegexObject in turns, the order swapped every pair; CP936 decoding between."""
    served = Served(binary, page_path)
    assert served.ask("collect")[1] == LINKS and len(collect_text(page)) == LINKS
    ratios, bytes_ratios, speeds = [], [], []
    mb = len(page) / 1e6
    for i in range(pairs):
        if i % 2 == 0:
            py, _ = timed(collect_text, page)
            ours, count = served.ask("collect")
        else:
            ours, count = served.ask("collect")
            py, _ = timed(collect_text, page)
        assert count == LINKS
        py_bytes, _ = timed(collect_bytes, page)
        ratios.append(py / ours)
        bytes_ratios.append(py_bytes / ours)
        speeds.append(mb / served.ask("convert")[0])
    served.close()
    return ratios, bytes_ratios, speeds


def run_bench(binary, page_path):
    out = subprocess.run([binary, "--page=" + page_path, "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True, timeout=900).stdout
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        if "error_occurred" in b and b["error_occurred"]:
            raise SystemExit("%s: %s" % (b["run_name"], b.get("error_message")))
        found[b["run_name"]] = b
    return found


def main():
    args = sys.argv[1:]
    keep = None
    if "--keep-page" in args:
        i = args.index("--keep-page")
        keep = args[i + 1]
        del args[i:i + 2]
    build = args[0] if args else "build/release"
    binary = os.path.join(build, "bench", "regex_bench")
    pairs = 5 if figures.short_form() else 15

    page = generate_page()
    mb = len(page) / 1e6
    with tempfile.TemporaryDirectory() as tmp:
        path = keep or os.path.join(tmp, "page.html")
        with open(path, "wb") as f:
            f.write(page)
        ratios, bytes_ratios, speeds = interleaved(binary, path, page, pairs)
        details = None if figures.short_form() else run_bench(binary, path)

    print("page %.2f MB, %d links, rule %s, ignore case + multiline; Python and RegexObject in "
          "turns" % (mb, LINKS, RULE))
    figures.report("RegexObject collection vs Python re", ratios, "x", ">=3")
    figures.report("  (vs Python re on bytes, no conversion)", bytes_ratios, "x", "-")
    figures.report("CP936 -> UTF-16 decoding", speeds, "MB/s", ">=1000")
    if details is None:
        return

    def seconds(b):
        return b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]

    print("Google Benchmark, median of 5 repetitions:")
    for name in ("collect/RegexObject", "collect/std_regex"):
        secs = seconds(details[name])
        print("  %-38s %8.1f ms  %8.1f MB/s" % (name, secs * 1e3, mb / secs))
    worst = 0.0
    budget = 0.0
    for name, b in details.items():
        if name.startswith("pathological/"):
            secs = seconds(b)
            worst = max(worst, secs)
            budget = max(budget, float(b.get("budget_s", 0.0)))
            print("  %-38s %8.1f ms  stopped" % (name.split("/", 1)[1], secs * 1e3))
    # A rule that backtracks on every short line ends only with the budget, so it takes all of it;
    # late by a fifth is a fault.
    print("  pathological rules on 1 MB: slowest %.2f s (time budget %.0f s) %s" %
          (worst, budget, "OK" if worst <= budget * 1.2 else "TOO SLOW"))


if __name__ == "__main__":
    main()
