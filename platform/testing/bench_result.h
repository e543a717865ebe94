// The one line every benchmark prints per figure, which scripts/bench.sh
// gathers into its table (docs/BENCHMARKS.md, "The results table"):
//
//   RESULT name=<figure> ours=<value> peer=<value|-> unit=<unit> ratio=<ours/peer|-> goal=<goal|-> [before=<value>]
//
// The name and the unit carry no spaces. The ratio is ours divided by the
// peer's, whatever the unit (for a rate, above 1 is ahead; for a time,
// below 1). A goal is one or more conditions joined by ",", each
// "ratio<=X", "ratio>=X", "ours<=X" or "ours>=X"; "-" when the figure has
// none. `before`, where a figure has one, is what the tree measured before
// the work on that figure's goal (docs/BENCHMARKS.md), shown beside it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vyrbench {

inline constexpr double kNoPeer = -1.0;

// A figure and its peer's (kNoPeer: none) in `unit`, with its goal ("-": none)
// and the figure before the work on that goal (kNoPeer: none).
// The peer is "-" only for kNoPeer: a peer's figure that is not positive
// (a failed or empty measurement) is printed as it is, without a ratio,
// and scripts/bench.sh fails on it.
inline void result(const char* name, double ours, double peer, const char* unit, const char* goal = "-",
                   double before = kNoPeer) {
  char ratio[32] = "-";
  if (peer > 0 && ours > 0) std::snprintf(ratio, sizeof ratio, "%.4g", ours / peer);
  char theirs[32] = "-";
  if (peer != kNoPeer) std::snprintf(theirs, sizeof theirs, "%.6g", peer);
  char was[48] = "";
  if (before != kNoPeer) std::snprintf(was, sizeof was, " before=%.6g", before);
  std::printf("RESULT name=%s ours=%.6g peer=%s unit=%s ratio=%s goal=%s%s\n", name, ours, theirs, unit, ratio,
              goal && *goal ? goal : "-", was);
  std::fflush(stdout);
}

// The median of a benchmark's samples (the mean of the middle two of an
// even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace vyrbench
