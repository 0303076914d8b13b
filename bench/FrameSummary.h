#pragma once
// Summary of a list of frame times for the benchmarks' closing lines. The 99th percentile is the
// sorted value at index floor(n * 0.99) (the slowest frame below 100 frames), so a figure means
// the same thing in every benchmark.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace horde::bench {

struct FrameSummary {
  double mean = 0.0;
  double median = 0.0;
  double p99 = 0.0;
  double max = 0.0;
};

/// All zero for an empty list.
inline FrameSummary summarise(std::vector<double> ms) {
  FrameSummary s;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  double sum = 0.0;
  for (double v : ms) sum += v;
  s.mean = sum / double(n);
  s.median = n % 2 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
  s.p99 = ms[std::min(n - 1, n * 99 / 100)];
  s.max = ms.back();
  return s;
}

}  // namespace horde::bench
