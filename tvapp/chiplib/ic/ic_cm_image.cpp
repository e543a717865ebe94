// Colour-management settings: defaults and the register image computed
// from them.
#include <cmath>
#include <numbers>

#include "tvapp/chiplib/ic/ic_cm.h"
#include "tvapp/chiplib/ic/ic_numeric.h"

namespace {

// Angles (1/10000 degree) in radians, in double precision.
double radians(double value) { return value / 10000.0 * std::numbers::pi / 180.0; }

// One part of a chroma vector of magnitude m at hue theta in register
// codes: trunc(part x m x 4 x 112 / scale), limited to -512..511, 10 bits.
uint32_t vector_part(double part, double m, double scale) {
  // At 90 degrees with a gain of 400, m is 0.04 and the sine part is 0.04 x 448 / 0.701 = 25.6, so
  // the code is 25. The limits matter for large gains: m = 1 along the cosine gives 890, which
  // would read as -134 in 10 signed bits.
  int32_t v = IcTruncToInt32(part * m * 4.0 * 112.0 / scale);
  if (v < -512) v = -512;
  if (v > 511) v = 511;
  return static_cast<uint32_t>(v) & 0x3FFu;
}
constexpr double kCosineScale = 0.503;
constexpr double kSineScale = 0.701;

// Copies a limit group and its two edge slopes into four plus two words.
void limits_image(const IccmLimits& l, uint32_t* w) {
  w[0] = l.Low1;
  w[1] = l.Low2;
  w[2] = l.High1;
  w[3] = l.High2;
  w[4] = HfwIccm_Slope(l.Low2, l.Low1);
  w[5] = HfwIccm_Slope(l.High2, l.High1);
}

// The rotation gain of one side: (Low2 x (gain x 255 / 10000)) >> 10.
uint32_t rotation_gain(uint32_t low2, uint32_t gain) { return (low2 * (gain * 255u / 10000u)) >> 10; }

struct RegionDefaults {
  IccmBarCntl bar;
  IccmWinCntl win;
};

// Every enable, ShowDetectedArea and Low1 is 0 except the first luma Low1.
constexpr RegionDefaults bar_win(uint32_t boost, int32_t add_angle, uint32_t add_gain, uint32_t gt_gain,
                                 uint32_t lt_gain, int32_t show_angle, int32_t angle, uint32_t range, IccmLimits luma,
                                 IccmLimits magnitude, IccmLimits mirror, IccmLimits gt, IccmLimits lt) {
  // Filled by position. GT comes before LT in the gains and in the last two limit groups, and
  // swapping two arguments of one type would still compile.
  return {{0, boost, 0, add_angle, add_gain, 0, gt_gain, lt_gain, 0, show_angle},
          {angle, range, luma, magnitude, mirror, gt, lt}};
}

// Indexed by region. In each row the show angle lies half a turn from the window angle, to within
// one unit: -758518 and 1041482 are 1800000 apart.
constexpr RegionDefaults kRegionDefaults[kIccmRegions] = {
    bar_win(800, 900000, 400, 2509, 2509, -758518, 1041482, 291807, {10, 150, 200, 340}, {50, 150, 620, 720},
            {0, 0, 610, 1023}, {0, 100, 100, 200}, {0, 512, 512, 1023}),
    bar_win(1000, -1590000, 700, 2500, 2500, 517659, -1282340, 348090, {0, 100, 275, 525}, {10, 51, 102, 512},
            {0, 0, 680, 1023}, {0, 512, 512, 1023}, {0, 512, 512, 1023}),
    bar_win(1000, -100000, 600, 2500, 2500, 1696381, -103619, 390126, {0, 150, 250, 600}, {50, 160, 256, 512},
            {0, 0, 712, 1023}, {0, 512, 512, 1023}, {0, 512, 512, 1023}),
    bar_win(200, 900000, 700, 2500, 1250, -471500, 1328500, 310000, {0, 150, 300, 550}, {50, 150, 600, 710},
            {0, 0, 0, 1023}, {0, 512, 512, 1023}, {0, 300, 300, 600}),
};

constexpr IccmBlueStretch kBlueStretchDefaults = {0, 400, -223000, 0, 1577000, 512, 764, 1000, 1023, 0, 0, 0, 100};

}  // namespace

// Gives 65536 / d rounded to nearest: an edge from 10 to 150 yields (70 + 65536) / 140 = 468.
// Equal ends would divide by zero, so they return 0xFFFF. With high below low the unsigned
// difference wraps to a huge number, and 40 against 5000 gives 0.
uint32_t HfwIccm_Slope(uint32_t high, uint32_t low) {
  if (high == low) return 0xFFFF;
  const uint32_t d = high - low;
  return ((d >> 1) + 65536u) / d;
}

// Works on the state alone and writes no register. It has to run after a change to the region's
// settings, or the image keeps the old values; region is used as an index unchecked and must be
// below kIccmRegions.
void HfwIccm_ComputeRegion(IccmState* state, uint32_t region) {
  const IccmBarCntl& bar = state->bar[region];
  const IccmWinCntl& win = state->win[region];
  uint32_t* w = state->regionImage[region].word;

  w[0] = bar.AdditiveEn;
  w[1] = bar.BoostEn;
  w[2] = bar.RotationEn;
  w[3] = bar.ShowDetectedArea;

  // The mask keeps a negative angle as 15-bit two's complement: -103619 becomes -740, stored as
  // 32028.
  w[4] = static_cast<uint32_t>(IcTruncToInt32(radians(win.ColourAngle) * 4096.0)) & 0x7FFFu;
  const double t = radians(win.ColourRange) * 4096.0;
  // For a range of 300000, t is about 2144.7, so this word is 2273 and the next one, the rounded
  // 262144 / t, is 122.
  w[5] = static_cast<uint32_t>(IcTruncToInt32(t + 128.5)) & 0xFFFFu;
  // A range of 0 makes the quotient infinite: all ones.
  w[6] = static_cast<uint32_t>(IcTruncToInt32(262144.0 / t + 0.5)) & 0xFFFFu;

  // While the detected area is shown, the vector uses the show angle at a fixed magnitude of 0.5,
  // and the additive angle and gain have no effect on it.
  const bool show = bar.ShowDetectedArea != 0;
  const double theta = radians(show ? bar.ShowColourAngle : bar.AdditiveAngle);
  const double m = show ? 0.5 : bar.AdditiveGain / 10000.0;
  w[7] = vector_part(std::sin(theta), m, kSineScale);
  w[8] = vector_part(std::cos(theta), m, kCosineScale);

  // A gain of 10000 maps to 512; the default 800 gives 40.96, cut to 40.
  w[9] = static_cast<uint32_t>(IcTruncToInt32(bar.BoostGain / 100.0 * 512.0 / 100.0)) & 0xFFFFu;

  limits_image(win.RotateLtLimits, &w[10]);
  // With Low2 at 512 and a gain of 2509, 2509 x 255 / 10000 is 63 and 512 x 63 >> 10 is 31.
  w[16] = rotation_gain(win.RotateLtLimits.Low2, bar.RotationLTAGain);
  limits_image(win.RotateGtLimits, &w[17]);
  w[23] = rotation_gain(win.RotateGtLimits.Low2, bar.RotationGTAGain);
  limits_image(win.MagnitudeLimits, &w[24]);
  limits_image(win.MirrorAngleLimits, &w[30]);
  limits_image(win.LumaLimits, &w[36]);
}

void HfwIccm_DefaultRegion(IccmState* state, uint32_t region) {
  state->bar[region] = kRegionDefaults[region].bar;
  state->win[region] = kRegionDefaults[region].win;
  HfwIccm_ComputeRegion(state, region);
}

void HfwIccm_ComputeBlueStretch(IccmState* state) {
  const IccmBlueStretch& b = state->blueStretch;
  uint32_t* w = state->blueStretchImage.word;
  const bool show = b.ShowDetectedArea != 0;
  const double theta = radians(show ? b.ShowColourAngle : b.StretchColourAngle);
  const double m = show ? 0.5 : b.StretchGain / 10000.0;
  // Cosine comes first here, while the region image has sine first.
  w[0] = vector_part(std::cos(theta), m, kCosineScale);
  w[1] = vector_part(std::sin(theta), m, kSineScale);
  w[2] = b.Enable;
  w[3] = b.ShowDetectedArea;
  w[4] = b.YWinThreshold1;
  w[5] = b.YWinThreshold2;
  w[6] = b.YWinThreshold3;
  w[7] = b.YWinThreshold4;
  w[8] = HfwIccm_Slope(b.YWinThreshold2, b.YWinThreshold1);
  w[9] = HfwIccm_Slope(b.YWinThreshold4, b.YWinThreshold3);
  w[10] = b.MWinThreshold1;
  w[11] = b.MWinThreshold2;
  w[12] = b.MWinThreshold3;
  w[13] = b.MWinThreshold4;
  w[14] = HfwIccm_Slope(b.MWinThreshold2, b.MWinThreshold1);
  w[15] = HfwIccm_Slope(b.MWinThreshold4, b.MWinThreshold3);
}

// The settings must be in place before the image is computed, since the image is derived from
// them.
void HfwIccm_DefaultBlueStretch(IccmState* state) {
  state->blueStretch = kBlueStretchDefaults;
  HfwIccm_ComputeBlueStretch(state);
}
