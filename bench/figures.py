"""Figures of interleaved pairs, as bench/figures.h gives them (see there): median ratio of the
pairs with their spread, and the "@figure" line bench/run-all gathers into its closing table."""
import os
import statistics


def short_form():
    return os.environ.get("QUORVEL_BENCH_SHORT", "") not in ("", "0")


def report(name, values, unit, target):
    median = statistics.median(values)
    print("  %-44s %9.2f%-4s (n %d, spread %.2f-%.2f) target %s" %
          (name, median, unit, len(values), min(values), max(values), target))
    print("@figure|%s|%.4f|%.4f|%.4f|%d|%s|%s" %
          (name, median, min(values), max(values), len(values), unit, target), flush=True)
