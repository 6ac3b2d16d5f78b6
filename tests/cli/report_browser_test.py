#!/usr/bin/env python3
"""quorvel-push report --html as a browser reads it: a history made here with the sqlite3 program,
the page written by the real executable, then opened by Debian's chromium (headless), whose DOM
must hold the figures the rows make, charts that show the same figures, and nothing fetched from
elsewhere. Run in English and in Chinese.

Usage: report_browser_test.py QUORVEL_PUSH
"""
import datetime
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

ZONE = "CST-8"  # POSIX for UTC+8 without daylight saving: no tz database needed
OFFSET = datetime.timezone(datetime.timedelta(hours=8))
DAYS = 7
BAIDU = "data.zz.baidu.com/urls?site=https://www.example.com"
GOOGLE = "indexing.googleapis.com?account=push@example.iam.gserviceaccount.com"
STALE_LINK = 'https://www.example.com/a?b=<b>&c="d"'
COVERAGE = "Crawled - currently not indexed"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def noon(today, days_before):
    """Seconds since 1970 of local noon, `days_before` days before `today`."""
    day = today - datetime.timedelta(days=days_before)
    return int(datetime.datetime(day.year, day.month, day.day, 12, tzinfo=OFFSET).timestamp())


def quoted(value):
    if value is None:
        return "NULL"
    if isinstance(value, int):
        return str(value)
    return "'" + value.replace("'", "''") + "'"


def rows(today):
    """The history's rows, and the figures the page must show for them."""
    attempts = []

    def attempt(days_before, site, engine, link, outcome, reason=""):
        attempts.append((noon(today, days_before), site, link, 0, outcome, "", engine, reason))

    for i in range(3):
        attempt(0, BAIDU, "baidu", f"https://www.example.com/t{i}", "accepted")
    attempt(0, BAIDU, "baidu", "https://www.example.com/bad", "not_valid")
    attempt(0, BAIDU, "baidu", "https://www.example.com/f1", "failed", "timeout")
    attempt(0, BAIDU, "baidu", "https://www.example.com/f2", "failed", "dns")
    attempt(0, BAIDU, "baidu", "https://www.example.com/s1", "skipped")
    attempt(0, BAIDU, "baidu", "https://www.example.com/s2", "not_sent")
    attempt(1, BAIDU, "baidu", "https://www.example.com/y1", "accepted")
    for i in range(5):  # before the period
        attempt(10, BAIDU, "baidu", f"https://www.example.com/old{i}", "accepted")
    attempt(1, GOOGLE, "google", "https://www.example.com/g1", "accepted")
    attempt(1, GOOGLE, "google", "https://www.example.com/g2", "accepted")
    attempt(1, GOOGLE, "google", "https://www.example.com/g3", "quota_exhausted")
    attempt(20, GOOGLE, "google", STALE_LINK, "accepted")
    answers = [
        (noon(today, 2), "google", GOOGLE, STALE_LINK, "not_indexed",
         '{"verdict":"NEUTRAL","coverage":"' + COVERAGE + '"}', "", "", None, 0),
        (noon(today, 2), "google", GOOGLE, "https://www.example.com/g1", "indexed", "{}", "", "",
         None, 0),
        (noon(today, 2), "google", GOOGLE, "https://www.example.com/g9", "unknown", "{}",
         "no reply", "timeout", None, 0),
    ]
    runs = [
        (noon(today, 1), "baidu", BAIDU, "push", 0, 40),
        (noon(today, 0), "baidu", BAIDU, "push", 2, 0),
        (noon(today, 1), "google", GOOGLE, "push", 2, None),
        (noon(today, 0), "google", GOOGLE, "status", 0, None),
    ]
    day = lambda n: (today - datetime.timedelta(days=n)).isoformat()
    figures = {
        # (table, site, engine, day, figure): text
        ("days", BAIDU, "baidu", day(0), "sent"): "6",
        ("days", BAIDU, "baidu", day(0), "accepted"): "3",
        ("days", BAIDU, "baidu", day(0), "refused"): "1",
        ("days", BAIDU, "baidu", day(0), "failed"): "2",
        ("days", BAIDU, "baidu", day(0), "failed_dns"): "1",
        ("days", BAIDU, "baidu", day(0), "failed_timeout"): "1",
        ("days", BAIDU, "baidu", day(0), "quota_left"): "0",
        ("days", BAIDU, "baidu", day(1), "sent"): "1",
        ("days", BAIDU, "baidu", day(1), "accepted"): "1",
        ("days", BAIDU, "baidu", day(1), "quota_left"): "40",
        ("days", GOOGLE, "google", day(1), "sent"): "3",
        ("days", GOOGLE, "google", day(1), "accepted"): "2",
        ("days", GOOGLE, "google", day(1), "refused"): "1",
        ("days", GOOGLE, "google", day(1), "failed"): "0",
        ("summary", BAIDU, "baidu", "", "sent"): "7",
        ("summary", BAIDU, "baidu", "", "accepted"): "4",
        ("summary", BAIDU, "baidu", "", "refused"): "1",
        ("summary", BAIDU, "baidu", "", "failed"): "2",
        ("summary", BAIDU, "baidu", "", "quota_left"): "0",
        ("summary", BAIDU, "baidu", "", "exit_code"): "2",
        ("summary", GOOGLE, "google", "", "sent"): "3",
        ("summary", GOOGLE, "google", "", "indexed"): "1",
        ("summary", GOOGLE, "google", "", "not_indexed"): "1",
        ("summary", GOOGLE, "google", "", "unknown"): "1",
        ("summary", GOOGLE, "google", "", "stale"): "1",
        ("summary", GOOGLE, "google", "", "exit_code"): "0",
        ("coverage", GOOGLE, "google", "", "indexed"): "1",
        ("coverage", GOOGLE, "google", "", "not_indexed"): "1",
        ("coverage", GOOGLE, "google", "", "unknown"): "1",
        ("runs", BAIDU, "baidu", "", "exit_code"): "2",
        ("runs", GOOGLE, "google", "", "exit_code"): ["2", "0"],  # push, then status
        ("stale", GOOGLE, "google", "", "link"): STALE_LINK,
        ("stale", GOOGLE, "google", "", "accepted_on"): day(20),
        ("stale", GOOGLE, "google", "", "state"): "not_indexed",
        ("stale", GOOGLE, "google", "", "coverage"): COVERAGE,
    }
    return attempts, answers, runs, figures


class Dom(html.parser.HTMLParser):
    """What the checks read from the page: the figures' cells, the charts' bars, and every tag
    and attribute that could fetch or run something."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lang = None
        self.table = None
        self.cell = None
        self.cells = {}
        self.svgs = []
        self.bars = []  # (svg class, site, engine, day, figure, value)
        self.fetching = []
        self.styles = ""
        self.in_style = False
        self.text = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html":
            self.lang = a.get("lang")
        if tag in ("script", "link", "img", "iframe", "object", "embed", "image", "use"):
            self.fetching.append(tag)
        for name, value in attrs:
            if name in ("src", "href", "xlink:href", "srcset", "action") or name.startswith("on"):
                self.fetching.append(f"{tag} {name}={value}")
        if tag == "style":
            self.in_style = True
        if tag == "table":
            self.table = a.get("data-table")
        if tag == "svg":
            self.svgs.append(a)
        if tag == "rect" and self.svgs:
            svg = self.svgs[-1]
            self.bars.append((svg.get("class"), svg.get("data-site"), svg.get("data-engine"),
                              a.get("data-day", ""), a.get("data-figure"), a.get("data-value")))
        if tag == "td" and "data-figure" in a:
            key = (self.table, a.get("data-site"), a.get("data-engine"), a.get("data-day", ""),
                   a["data-figure"])
            self.cell = (key, [])

    def handle_endtag(self, tag):
        if tag == "td" and self.cell:
            key, parts = self.cell
            self.cells.setdefault(key, []).append("".join(parts))
            self.cell = None
        if tag == "style":
            self.in_style = False

    def handle_data(self, data):
        self.text.append(data)
        if self.cell:
            self.cell[1].append(data)
        if self.in_style:
            self.styles += data


def check_page(dom, figures, language):
    expected_lang = "zh-CN" if language == "zh" else "en"
    if dom.lang != expected_lang:
        fail(f"lang is {dom.lang!r}, not {expected_lang!r}")
    if dom.fetching:
        fail("the page may fetch or run: " + ", ".join(dom.fetching))
    if "url(" in dom.styles or "@import" in dom.styles:
        fail("the style sheet refers to something outside")
    for key, text in figures.items():
        shown = dom.cells.get(key)
        if shown != (text if isinstance(text, list) else [text]):
            fail(f"{key}: the page shows {shown}, the history says {text!r}")
    # Each chart's bar is a figure of the day table, and each figure of the table is a bar.
    charts = [b for b in dom.bars if b[0] == "chart"]
    if not charts or not any(s.get("class") == "coverage" for s in dom.svgs):
        fail("the day chart or the coverage bar is missing")
    table_bars = {(k[1], k[2], k[3], k[4]): v[0] for k, v in dom.cells.items()
                  if k[0] == "days" and k[4] in ("accepted", "refused", "failed") and v[0] != "0"}
    chart_bars = {(b[1], b[2], b[3], b[4]): b[5] for b in charts}
    if table_bars != chart_bars:
        fail(f"the chart shows {chart_bars}, the table {table_bars}")
    coverage_bars = {(b[4]): b[5] for b in dom.bars if b[0] == "coverage"}
    if coverage_bars != {"indexed": "1", "not_indexed": "1", "unknown": "1"}:
        fail(f"the coverage bar shows {coverage_bars}")
    words = "".join(dom.text)
    title = "网站报告" if language == "zh" else "Site report"
    if title not in words:
        fail(f"no {title!r} on the page")


def main():
    if len(sys.argv) != 2:
        fail(__doc__)
    push = sys.argv[1]
    chromium = shutil.which("chromium")
    sqlite = shutil.which("sqlite3")
    if not chromium or not sqlite:
        fail("chromium and sqlite3 are needed (scripts/install-deps installs them)")
    with tempfile.TemporaryDirectory(prefix="quorvel-report-browser-") as tmp:
        # A report made across local midnight would count other days than the rows were made
        # for; the same day before and after the run tells that it was not.
        for _ in range(3):
            today = datetime.datetime.now(OFFSET).date()
            pages = run_reports(push, sqlite, tmp, today)
            if datetime.datetime.now(OFFSET).date() == today:
                break
        else:
            fail("the day changed during every run")
        figures = rows(today)[3]
        for language, page in pages.items():
            dom = Dom()
            dom.feed(dump_dom(chromium, tmp, page))
            check_page(dom, figures, language)
    print("ok")


def run_reports(push, sqlite, tmp, today):
    db = os.path.join(tmp, f"history-{today}.db")
    if os.path.exists(db):
        os.remove(db)
    env = dict(os.environ, TZ=ZONE, LC_ALL="", LC_MESSAGES="", LANG="C")
    # The program makes its own schema; the rows go in beside it.
    subprocess.run([push, "history", "--db", db], env=env, check=True, stdout=subprocess.DEVNULL)
    attempts, answers, runs, _ = rows(today)
    sql = ["BEGIN;"]
    for row in attempts:
        sql.append("INSERT INTO attempts (time, site, link, http_status, outcome, message, engine, "
                   "reason) VALUES (" + ", ".join(map(quoted, row)) + ");")
    for row in answers:
        sql.append("INSERT INTO index_answers (time, engine, site, link, state, fields, why, "
                   "reason, last_crawl, page_status) VALUES (" + ", ".join(map(quoted, row)) +
                   ");")
    for row in runs:
        sql.append("INSERT INTO runs (time, engine, site, command, exit_code, remain) VALUES (" +
                   ", ".join(map(quoted, row)) + ");")
    sql.append("COMMIT;")
    subprocess.run([sqlite, db], input="\n".join(sql), text=True, check=True)
    pages = {}
    for language, lang_env in (("en", "C"), ("zh", "zh_CN.UTF-8")):
        page = os.path.join(tmp, f"report-{language}.html")
        subprocess.run([push, "report", "--db", db, "--days", str(DAYS), "--html", page],
                       env=dict(env, LANG=lang_env), check=True, stdout=subprocess.DEVNULL)
        pages[language] = page
    return pages


def dump_dom(chromium, tmp, page):
    profile = os.path.join(tmp, "profile")
    result = subprocess.run(
        [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-extensions", "--disable-background-networking", "--user-data-dir=" + profile,
         "--dump-dom", "file://" + page],
        env=dict(os.environ, HOME=tmp), capture_output=True, text=True, timeout=300)
    if result.returncode != 0 or "<html" not in result.stdout:
        fail(f"chromium could not read the page ({result.returncode}): {result.stderr[-2000:]}")
    return result.stdout


if __name__ == "__main__":
    main()
