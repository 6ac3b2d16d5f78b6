#!/usr/bin/env python3
"""Link collection speed on one generated CP936 page: RegexObject vs Python's re vs std::regex.

Usage: bench/regex_compare.py [build-dir] [--keep-page PATH]

Generates a page of about 5 MB with 50,000 links like <a href="/post/12345.html">标题</a>, runs
<build-dir>/bench/regex_bench on it (RegexObject: Run + MatchCount + every SubMatchText(i, 1),
conversion included; std::regex on the raw bytes) and times Python's re on the same page in the
same run: decode from GBK, collect group 1 of every match, encode each back to GBK, as the
program does. Rule <a href="(.*?)"> with the program's default options (ignore case, multiline).
Also checks that pathological rules on 1 MB end within a second as rejected.
"""
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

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


def time_python(page, repeats=7):
    def collect_text():
        rule = re.compile(RULE, re.IGNORECASE | re.MULTILINE)
        text = page.decode("gbk")
        return [m.group(1).encode("gbk") for m in rule.finditer(text)]

    def collect_bytes():  # no conversion at all: a lower bound for Python
        rule = re.compile(RULE.encode(), re.IGNORECASE | re.MULTILINE)
        return [m.group(1) for m in rule.finditer(page)]

    results = {}
    for name, fn in (("python re (gbk->str->gbk)", collect_text),
                     ("python re on bytes (no conversion)", collect_bytes)):
        assert len(fn()) == LINKS, name
        times = []
        for _ in range(repeats):
            start = time.perf_counter()
            fn()
            times.append(time.perf_counter() - start)
        results[name] = statistics.median(times)
    return results


def run_bench(binary, page_path):
    out = subprocess.run([binary, "--page=" + page_path, "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True, timeout=900).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        if "error_occurred" in b and b["error_occurred"]:
            raise SystemExit("%s: %s" % (b["run_name"], b.get("error_message")))
        figures[b["run_name"]] = b
    return figures


def main():
    args = sys.argv[1:]
    keep = None
    if "--keep-page" in args:
        i = args.index("--keep-page")
        keep = args[i + 1]
        del args[i:i + 2]
    build = args[0] if args else "build/bench"
    binary = os.path.join(build, "bench", "regex_bench")

    page = generate_page()
    mb = len(page) / 1e6
    with tempfile.TemporaryDirectory() as tmp:
        path = keep or os.path.join(tmp, "page.html")
        with open(path, "wb") as f:
            f.write(page)
        figures = run_bench(binary, path)
        python = time_python(page)

    def seconds(b):
        return b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]

    ours = seconds(figures["collect/RegexObject"])
    rows = [("RegexObject (CP936->UTF-16 included)", ours),
            ("std::regex on the CP936 bytes", seconds(figures["collect/std_regex"]))]
    rows += list(python.items())
    print("page %.2f MB, %d links, rule %s, ignore case + multiline (median of runs)" %
          (mb, LINKS, RULE))
    for name, secs in rows:
        print("  %-38s %8.1f ms  %8.1f MB/s" % (name, secs * 1e3, mb / secs))
    ratio = python["python re (gbk->str->gbk)"] / ours
    print("  RegexObject vs Python re end to end: %.2fx (target >= 1.5x) %s" %
          (ratio, "OK" if ratio >= 1.5 else "BELOW TARGET"))
    print("  CP936->UTF-16 alone: %.1f ms" % (seconds(figures["convert/Cp936ToUtf16"]) * 1e3))
    worst = 0.0
    for name, b in figures.items():
        if name.startswith("pathological/"):
            secs = seconds(b)
            worst = max(worst, secs)
            print("  %-38s %8.1f ms  rejected" % (name.split("/", 1)[1], secs * 1e3))
    print("  pathological rules on 1 MB: slowest %.2f s (target: about 1 s) %s" %
          (worst, "OK" if worst <= 1.2 else "TOO SLOW"))


if __name__ == "__main__":
    main()
