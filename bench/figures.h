#pragma once
// Figures of interleaved pairs. A comparison times its two sides in turns (A, B, A, B ...), takes
// the ratio of each pair and reports their median with the spread (lowest and highest pair), so
// load that comes and goes on this machine lands on both sides of a pair alike. Every figure is
// also printed as one "@figure" line, which bench/run-all gathers into its closing table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvel::bench {

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
  std::size_t count = 0;
};

inline Spread Summarize(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  s.count = n;
  return s;
}

// `unit` is "x" for a ratio or a unit such as "MB" or "MB/s"; `target` reads ">=3", "<=1.1" or
// "-" when the figure has none.
inline void ReportFigure(const std::string& name, const Spread& s, const std::string& unit,
                         const std::string& target) {
  std::printf("  %-44s %9.2f%-4s (n %zu, spread %.2f-%.2f) target %s\n", name.c_str(), s.median,
              unit.c_str(), s.count, s.low, s.high, target.c_str());
  std::printf("@figure|%s|%.4f|%.4f|%.4f|%zu|%s|%s\n", name.c_str(), s.median, s.low, s.high,
              s.count, unit.c_str(), target.c_str());
  std::fflush(stdout);
}

// The short form CI runs: fewer pairs and smaller loads (QUORVEL_BENCH_SHORT set and not "0").
inline bool ShortForm() {
  const char* v = std::getenv("QUORVEL_BENCH_SHORT");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

}  // namespace quorvel::bench
