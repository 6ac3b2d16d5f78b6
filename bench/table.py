#!/usr/bin/env python3
"""The closing table of bench/run-all: every "@figure" line of the log (see bench/figures.h) with
its target and whether the median meets it. Usage: bench/table.py <log>"""
import sys


def verdict(median, target):
    for op, test in ((">=", lambda a, b: a >= b), ("<=", lambda a, b: a <= b),
                     (">", lambda a, b: a > b), ("<", lambda a, b: a < b)):
        if target.startswith(op):
            return "met" if test(median, float(target[len(op):])) else "MISSED"
    return ""


rows = []
with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    for line in log:
        if not line.startswith("@figure|"):
            continue
        _, name, median, low, high, count, unit, target = line.rstrip("\n").split("|")
        rows.append((name, float(median), float(low), float(high), int(count), unit, target))

print()
print("== figures (median of interleaved pairs; spread = lowest and highest pair)")
print("%-46s %12s %19s %4s %9s  %s" % ("figure", "median", "spread", "n", "target", ""))
for name, median, low, high, count, unit, target in rows:
    print("%-46s %8.2f%-4s %8.2f - %8.2f %4d %9s  %s" %
          (name, median, unit, low, high, count, target + (unit if target != "-" else ""),
           verdict(median, target)))
