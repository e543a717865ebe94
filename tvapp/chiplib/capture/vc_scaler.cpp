// The default scaler filters: the table's 22 blocks are computed by the
// compiler from their design (see vc_scaler.h and docs/CAPTURE_SCALER.md),
// so the table and its design cannot drift apart.
#include "tvapp/chiplib/capture/vc_scaler.h"

#include <array>

namespace {

constexpr double kPi = 3.14159265358979323846;

// sin(x) for any finite x: reduced to [-pi/2, pi/2], then its Taylor series
// (the terms past x^29 / 29! are below double precision there).
constexpr double sine(double x) {
  const double turns = x / (2.0 * kPi);
  const auto n = static_cast<long long>(turns >= 0 ? turns + 0.5 : turns - 0.5);
  x -= static_cast<double>(n) * 2.0 * kPi;
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  double term = x;
  double sum = x;
  for (int k = 1; k <= 14; ++k) {
    term *= -x * x / static_cast<double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}
constexpr double cosine(double x) { return sine(x + kPi / 2); }

constexpr double sinc(double x) { return x == 0.0 ? 1.0 : sine(kPi * x) / (kPi * x); }

// The low-pass's impulse response at offset t (pixels).
constexpr double response(const VcScalerDesign& d, double t) {
  const double a = t < 0 ? -t : t;
  if (a >= d.half_width) return 0.0;
  const double window = 0.5 * (1.0 + cosine(kPi * t / d.half_width));
  return 2.0 * d.cutoff * sinc(2.0 * d.cutoff * t) * window;
}

constexpr int round_half_away(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

// Scales a phase's ideal taps to the gain and rounds them to integers that
// sum to the gain exactly: each tap is rounded half away from zero, then the
// rest goes, a unit at a time, to the tap whose rounding moved it furthest
// the other way (the first such tap in tap order; taps outside the window
// stay 0). A phase whose ideal taps
// are symmetric keeps its symmetry: its mirrored taps move together (a pair
// moves by two units, a tap on the axis by one), `axis2` being twice the
// axis's tap index (8 for phase 0, whose centre is tap 4; 9 for phase 8,
// whose centre lies between taps 4 and 5), 0 for a phase without symmetry.
using Phase = std::array<int16_t, kVcScalerTaps>;
constexpr Phase quantise(const std::array<double, kVcScalerTaps>& h, int axis2) {
  double total = 0;
  for (double v : h) total += v;
  std::array<double, kVcScalerTaps> ideal{};
  std::array<int, kVcScalerTaps> q{};
  int sum = 0;
  for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
    ideal[i] = h[i] * kVcScalerGain / total;
    q[i] = round_half_away(ideal[i]);
    sum += q[i];
  }
  // The tap mirrored to tap i (i itself on the axis or without symmetry).
  auto partner = [axis2](int i) {
    const int m = axis2 - i;
    return axis2 && m >= 0 && m < static_cast<int>(kVcScalerTaps) ? m : i;
  };
  int rest = kVcScalerGain - sum;
  while (rest != 0) {
    const int sign = rest > 0 ? 1 : -1;
    int best = -1;
    double best_error = 0;
    for (int i = 0; i < static_cast<int>(kVcScalerTaps); ++i) {
      const int m = partner(i);
      if (m < i || ideal[i] == 0.0) continue;  // a pair is looked at from its first tap; taps outside the window stay 0
      const int units = m == i ? 1 : 2;
      if (units > sign * rest) continue;
      const double error = sign * (ideal[i] - q[i]);
      if (best < 0 || error > best_error) {
        best_error = error;
        best = i;
      }
    }
    q[best] += sign;
    rest -= sign;
    if (partner(best) != best) {
      q[partner(best)] += sign;
      rest -= sign;
    }
  }
  Phase out{};
  for (uint32_t i = 0; i < kVcScalerTaps; ++i) out[i] = static_cast<int16_t>(q[i]);
  return out;
}

constexpr Phase mirror(const Phase& p) {
  Phase m{};
  for (uint32_t i = 0; i < kVcScalerTaps; ++i) m[i] = p[kVcScalerTaps - 1 - i];
  return m;
}

// The given first phase of the first entry.
constexpr Phase kFirstEntryPhase0 = {0, 0, -12, 121, 297, 121, -12, -3, 0, 0};

constexpr VcScalerBlock design_block(uint32_t entry) {
  const VcScalerDesign d = VcScalerDesignOf(kVcScalerKeys[entry]);
  VcScalerBlock b{};
  for (uint32_t p = 0; p <= kVcScalerPhases / 2; ++p) {
    std::array<double, kVcScalerTaps> h{};
    for (uint32_t i = 0; i < kVcScalerTaps; ++i) h[i] = response(d, VcScalerTapOffset(p, i));
    const int axis2 = p == 0 ? 8 : p == kVcScalerPhases / 2 ? 9 : 0;
    Phase q = quantise(h, axis2);
    if (entry == 0 && p == 0) q = kFirstEntryPhase0;
    const Phase m = mirror(q);
    for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
      b.tap[p][i] = q[i];
      b.tap[kVcScalerPhases - 1 - p][i] = m[i];
    }
  }
  return b;
}

constexpr std::array<VcScalerBlock, kVcScalerEntries> design_table() {
  std::array<VcScalerBlock, kVcScalerEntries> t{};
  for (uint32_t e = 0; e < kVcScalerEntries; ++e) t[e] = design_block(e);
  return t;
}

constexpr VcScalerBlock uniform(const Phase& p) {
  VcScalerBlock b{};
  for (auto& row : b.tap) {
    for (uint32_t i = 0; i < kVcScalerTaps; ++i) row[i] = p[i];
  }
  return b;
}

constexpr std::array<VcScalerBlock, kVcScalerEntries> kTable = design_table();
constexpr VcScalerBlock kIdentity[2] = {uniform({0, 0, 0, 0, 512, 0, 0, 0, 0, 0}),
                                        uniform({0, -12, 0, 140, 256, 140, 0, -12, 0, 0})};

constexpr bool every_phase_sums_to_gain() {
  for (const VcScalerBlock& b : kTable) {
    for (const auto& row : b.tap) {
      int s = 0;
      for (int16_t v : row) s += v;
      if (s != kVcScalerGain) return false;
    }
  }
  for (const VcScalerBlock& b : kIdentity) {
    for (const auto& row : b.tap) {
      int s = 0;
      for (int16_t v : row) s += v;
      if (s != kVcScalerGain) return false;
    }
  }
  return true;
}
static_assert(every_phase_sums_to_gain(), "every phase of every block sums to 512");
static_assert(kTable[0].tap[0][4] == 297 && kTable[0].tap[0][7] == -3 && kTable[0].tap[16][2] == -3,
              "the first entry keeps its given first phase and its mirror");

}  // namespace

const VcScalerBlock& VcScalerTableBlock(uint32_t entry) { return kTable[entry < kVcScalerEntries ? entry : 0]; }

const VcScalerBlock& VcScalerIdentity(uint32_t kind) { return kIdentity[kind == 1 ? 1 : 0]; }

uint32_t VcScalerNearestEntry(uint64_t key) {
  uint32_t best = 0;
  uint64_t best_distance = UINT64_MAX;
  for (uint32_t e = 0; e < kVcScalerEntries; ++e) {
    const uint64_t k = kVcScalerKeys[e];
    const uint64_t distance = key > k ? key - k : k - key;
    if (distance < best_distance) {
      best_distance = distance;
      best = e;
    }
  }
  return best;
}

const VcScalerBlock& VcDefaultScalerFilter(uint32_t kind, uint32_t ratio) {
  if (kind != 0 && kind != 1) return VcScalerIdentity(0);
  if (ratio == kVcRatioOne) return VcScalerIdentity(kind);
  const uint64_t key = kind == 1 ? 2ull * ratio : ratio;
  return VcScalerTableBlock(VcScalerNearestEntry(key));
}
