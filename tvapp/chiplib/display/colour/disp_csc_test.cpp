// The colour converters: the builder's arithmetic against the BT.601 and
// BT.709 definitions, its clamps and limits, and the graphics planes'
// fixed-point register words.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/overlay/ovl_colcon.h"

namespace {

using dispcsc::kGbrToYcc601Full;
using dispcsc::kGbrToYcc709;
using dispcsc::kGbrToYcc709Full;
using dispcsc::kYcc601FullToGbr;
using dispcsc::kYcc709FullToGbr;
using dispcsc::kYcc709ToGbr;

constexpr uint32_t kRgbMode = 20;  // 1280 x 720 panel mode: the RGB family
const float kNeutralGain[3] = {1, 1, 1};
const float kNeutralOffset[3] = {0, 0, 0};

// RGB to YCbCr in the green, blue, red order, from the luma weights.
void derive_ycc(double kr, double kb, double out[3][3]) {
  // The three weights sum to 1, so BT.601's 0.299 and 0.114 leave 0.587 for green.
  const double kg = 1 - kr - kb;
  const double y[3] = {kg, kb, kr};  // G, B, R
  for (int c = 0; c < 3; ++c) {
    out[0][c] = y[c];
    // Cb is (B - Y) scaled so that blue's own weight is 0.5: for BT.601, (1 - 0.114) / (2 x
    // 0.886). The row sums to 0, so grey gives no chroma. The red row below follows the same rule.
    out[1][c] = ((c == 1 ? 1.0 : 0.0) - y[c]) / (2 * (1 - kb));
    out[2][c] = ((c == 2 ? 1.0 : 0.0) - y[c]) / (2 * (1 - kr));
  }
}

void expect_near(const float a[3][3], const double b[3][3], double tol, const char* what) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[r][c], b[r][c], tol) << what << " [" << r << "][" << c << "]";
  }
}

// Sums in double, so the check sees the rounding of the float tables and hardly any from the
// multiplication itself.
void product(const float a[3][3], const float b[3][3], double out[3][3]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out[r][c] = 0;
      for (int n = 0; n < 3; ++n) out[r][c] += static_cast<double>(a[r][n]) * b[n][c];
    }
  }
}

// One build with neutral controls unless a test names others. The members outlive a run, so a
// white point set in setup before run() can be read back clamped after it.
struct Build {
  DispCscMatrix m{};
  DispCscLimits limits{};
  DispCscSetup setup{};
  int run(uint32_t source, uint32_t mode, float contrast = 50, float saturation = 50, uint32_t white = 2,
          float hue = 0) {
    // The scale is shared by all builds in the process. Without this reset the matrix would depend
    // on which test ran before.
    Disp_SetCscScale(1.0f);
    return Disp_BuildCscMatrix(source, mode, 0, 50, contrast, hue, saturation, white, 0, 0, &m, &limits, kNeutralGain,
                               kNeutralOffset, &setup);
  }
};

TEST(DispCsc, FullSwingTablesAreTheStandardsAndInvertEachOther) {
  double bt601[3][3], bt709[3][3];
  derive_ycc(0.299, 0.114, bt601);
  derive_ycc(0.2126, 0.0722, bt709);
  expect_near(kGbrToYcc601Full, bt601, 2e-6, "601");
  expect_near(kGbrToYcc709Full, bt709, 2e-6, "709");
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double p[3][3];
  // The tolerance is wider than for the tables alone, because the rounding of both tables'
  // constants adds up in the product.
  product(kYcc601FullToGbr, kGbrToYcc601Full, p);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[r][c], identity[r][c], 1e-5) << "601 inverse";
  }
  product(kYcc709FullToGbr, kGbrToYcc709Full, p);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[r][c], identity[r][c], 1e-5) << "709 inverse";
  }
}

TEST(DispCsc, Bt709PrimariesAtD65GiveTheLumaWeights) {
  float inverse[3][3], xyz[3][3];
  Disp_Invert3x3(dispcsc::kPrimaries709, inverse);
  Disp_PrimariesToXyz(dispcsc::white_point(2), dispcsc::kPrimaries709, inverse, xyz);
  // Row 1 is Y. The columns are red, green, blue here, not the green, blue, red order of the
  // converter matrices, hence 0.2126 first and 0.7152 second.
  EXPECT_NEAR(xyz[1][0], 0.2126, 5e-4);
  EXPECT_NEAR(xyz[1][1], 0.7152, 5e-4);
  EXPECT_NEAR(xyz[1][2], 0.0722, 5e-4);
  // X and Z of white over its Y are the white point's own.
  EXPECT_NEAR(xyz[0][0] + xyz[0][1] + xyz[0][2], 0.3127 / 0.329, 1e-4);
}

TEST(DispCsc, NeutralRgbMaterialOnAnRgbModeIsTheRoundTrip) {
  Build b;
  ASSERT_EQ(b.run(kCscSourceRgb, kRgbMode), 0);
  double expected[3][3];
  // The reference is the product of the two tables rather than an exact identity, so rounding in
  // their constants falls on both sides of the comparison.
  product(kYcc709ToGbr, kGbrToYcc709, expected);
  float got[3][3];
  for (int r = 0; r < 3; ++r) {
    // Only the 3x3 part goes to expect_near. The offset in column 3 is compared exactly below, and
    // column 4 is left out because the builder does not write it.
    for (int c = 0; c < 3; ++c) got[r][c] = b.m.m[r][c];
    EXPECT_EQ(b.m.m[r][3], 0.0f) << "offset of row " << r;
  }
  expect_near(got, expected, 2e-6, "round trip");
  EXPECT_EQ(std::memcmp(&b.limits, &dispcsc::kLimitsRgb, sizeof b.limits), 0);
}

TEST(DispCsc, HueBelowOneDegreeIsNotInterpolated) {
  float s = 0, c = 0;
  // Below one degree the cosine is exactly 1 (the true value is about 0.99996), while the sine
  // still comes from the curve as cos(90 - a), here cos(89.5), about 0.0087.
  Disp_SinCosDegrees(0.5f, &s, &c);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(s, Disp_CosDegrees(89.5f));
  EXPECT_NEAR(s, std::sin(0.5 * M_PI / 180), 1e-4);
  // A negative angle and one beyond 90 degrees check the signs: sine is odd, and at 135 degrees
  // the cosine is negative while the sine stays positive.
  Disp_SinCosDegrees(-30.0f, &s, &c);
  EXPECT_NEAR(s, -0.5, 1e-6);
  EXPECT_NEAR(c, std::cos(M_PI / 6), 1e-6);
  Disp_SinCosDegrees(135.0f, &s, &c);
  EXPECT_NEAR(c, -std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(s, std::sqrt(0.5), 1e-6);
}

TEST(DispCsc, UserWhitePointIsKeptOnTheLocus) {
  struct Case {
    float x, y, x_after, y_after;
  };
  // In the first case both coordinates come down, x from 0.5 to 0.475 and y from 0.5 to 0.33. In
  // the second x stands and only y moves, up from 0.2 to 0.252.
  const Case cases[] = {{0.5f, 0.5f, 0.475f, 0.33f}, {0.3127f, 0.2f, 0.3127f, 0.252f}};
  for (const Case& c : cases) {
    Build b;
    b.setup.white_x = c.x;
    b.setup.white_y = c.y;
    ASSERT_EQ(b.run(kCscSourceRgb, kRgbMode, 50, 50, 5), 0);
    EXPECT_EQ(b.setup.white_x, c.x_after);
    EXPECT_EQ(b.setup.white_y, c.y_after);
    // Entry 5 of the table is rewritten by a build with the user's white point, so it is read
    // straight after the run that set it.
    EXPECT_EQ(dispcsc::white_point(5)[1], c.y_after);
  }
}

// Each control is held to its range (black level -20 to 100, brightness 0 to 100, contrast -100 to 100, hue -180 to
// 180, saturation 0 to 100): a value past either end builds the matrix of that end, one inside it another (on an HD
// mode, where a black level below 0 counts too).
TEST(DispCsc, EachControlIsHeldToItsRange) {
  constexpr uint32_t kHdMode = 46;
  // The defaults are the neutral settings, so each case below moves a single control away from
  // them.
  struct Controls {
    int32_t black = 0;
    float brightness = 50, contrast = 50, hue = 0, saturation = 50;
  };
  auto build = [&](const Controls& c) {
    // Zeroed because the builder leaves column 4 alone and same() compares all 60 bytes; stale
    // stack contents there would make equal matrices differ.
    DispCscMatrix m{};
    DispCscLimits limits{};
    DispCscSetup setup{};
    Disp_SetCscScale(1.0f);
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a lambda that
    // returns the matrix cannot do.
    EXPECT_EQ(Disp_BuildCscMatrix(kCscSource709, kHdMode, c.black, c.brightness, c.contrast, c.hue, c.saturation, 2, 0,
                                  0, &m, &limits, kNeutralGain, kNeutralOffset, &setup),
              0);
    return m;
  };
  auto same = [](const DispCscMatrix& a, const DispCscMatrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  const struct {
    const char* control;
    void (*set)(Controls&, float);
    float low, high;
  } kControls[] = {
      {"black level", [](Controls& c, float v) { c.black = static_cast<int32_t>(v); }, -20, 100},
      {"brightness", [](Controls& c, float v) { c.brightness = v; }, 0, 100},
      {"contrast", [](Controls& c, float v) { c.contrast = v; }, -100, 100},
      {"hue", [](Controls& c, float v) { c.hue = v; }, -180, 180},
      {"saturation", [](Controls& c, float v) { c.saturation = v; }, 0, 100},
  };
  for (const auto& k : kControls) {
    SCOPED_TRACE(k.control);
    // Each end gives three values. For the black level's lower end they are -20, -21 and -19: the
    // second must build like the first, the third must not.
    for (const auto& [edge, beyond, inside] :
         {std::array{k.low, k.low - 1, k.low + 1}, std::array{k.high, k.high + 1, k.high - 1}}) {
      Controls at, past, in;
      k.set(at, edge);
      k.set(past, beyond);
      k.set(in, inside);
      EXPECT_TRUE(same(build(past), build(at))) << beyond << " builds as " << edge;
      // Without this check a control that the builder ignored, or one clamped to a narrower range,
      // would pass too.
      EXPECT_FALSE(same(build(in), build(at))) << inside << " is a value of its own";
    }
  }
}

TEST(DispCsc, SaturationIsLimitedByContrastAndContrastZeroBuilds) {
  Build b;
  // Contrast 100 and saturation 100: k = 2, s = 2 limited to
  // trunc(10000 / 1.816 / 100) / 50 = 1.1 for BT.709 material.
  ASSERT_EQ(b.run(kCscSource709, kRgbMode, 100, 100), 0);
  // 10000 / 1.816 / 100 is 55.07, truncated to 55, and 55 / 50 is 1.1. The Cb share of green is
  // then -0.4026; with saturation unlimited it would be -0.732.
  EXPECT_NEAR(b.m.m[0][1], -0.183 * 2 * 1.1, 1e-5);
  // The luma column carries contrast alone, so the saturation limit must leave it at 2.
  EXPECT_NEAR(b.m.m[0][0], 2.0, 1e-6);
  // Contrast 0 sets no limit instead of dividing by zero.
  ASSERT_EQ(b.run(kCscSource709, kRgbMode, 0, 100), 0);
  // Four columns, so that the offset is checked for infinity and NaN as well.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(b.m.m[r][c])) << r << "," << c;
  }
}

// The HD family's diagonal material (neutral controls: k = 2 x 0.5, s = 1,
// no hue): the base is the identity, so after the RGB round trip the matrix is
// the scale times the row factors. BT.709 without SD colorimetry: scale
// 0.87743 and 0.718, 0.71, 0.714; BT.601 with SD colorimetry: 0.71, 0.7, 0.715.
TEST(DispCsc, HdIdentityMaterialGetsItsRowFactors) {
  constexpr uint32_t kHdMode = 46;  // 1280 x 720 progressive: HD, not SD colorimetry
  // The row factors below hold only for this kind of mode, so a change in the mode table stops the
  // test here instead of showing up as wrong factors.
  ASSERT_EQ(DispModeKindOf(DispModeWord(kHdMode)), 4u);
  ASSERT_NE(DispModeWidthOf(DispModeWord(kHdMode)), 720u);
  struct Case {
    uint32_t source, sd_colorimetry;
    double diagonal[3];
  };
  const Case cases[] = {
      {kCscSource709, 0, {0.87743 * 0.718, 0.87743 * 0.71, 0.87743 * 0.714}},
      {kCscSource601, 1, {0.71, 0.7, 0.715}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    DispCscMatrix m{};
    DispCscLimits limits{};
    DispCscSetup setup{};
    Disp_SetCscScale(1.0f);
    ASSERT_EQ(Disp_BuildCscMatrix(c.source, kHdMode, 0, 50, 50, 0, 50, 2, c.sd_colorimetry, 0, &m, &limits,
                                  kNeutralGain, kNeutralOffset, &setup),
              0);
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) {
        // For BT.709 the diagonal comes to about 0.6300, 0.6230 and 0.6265. Zeros elsewhere show
        // that neutral controls mix no channels.
        EXPECT_NEAR(m.m[r][col], r == col ? c.diagonal[r] : 0.0, 1e-4) << "[" << r << "][" << col << "]";
      }
    }
  }
}

TEST(DispCsc, FloatToFixedRoundsHalfAwayAndMasks) {
  // With 9 fraction bits 1.0 becomes 512. The result is two's complement cut to sign, integer and
  // fraction bits, 12 here, so -512 reads 0xE00. With 10 and 3 the field has 14 bits, and -16
  // becomes -128, or 0x3F80.
  EXPECT_EQ(Ovl_FloatToFixed(1.0f, 2, 9), 512u);
  EXPECT_EQ(Ovl_FloatToFixed(-1.0f, 2, 9), 0xE00u);
  EXPECT_EQ(Ovl_FloatToFixed(0.5f / 512, 2, 9), 1u) << "half a step rounds up";
  EXPECT_EQ(Ovl_FloatToFixed(-0.5f / 512, 2, 9), 0xFFFu) << "and away from zero below";
  EXPECT_EQ(Ovl_FloatToFixed(-16.0f, 10, 3), 0x3F80u);
  EXPECT_EQ(Ovl_FloatToFixed(NAN, 2, 9), 0u);
}

// ---- The converters of a display --------------------------------------------------------------

std::vector<steps::Entry> calls(const char* name) {
  // Room for 1024 journal entries, then cut to the count that entries() returns, so no blank entry
  // reaches the strcmp below.
  std::vector<steps::Entry> all(1024);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<steps::Entry> out;
  for (const auto& e : all) {
    if (std::strcmp(e.name, name) == 0) out.push_back(e);
  }
  return out;
}

// Display 1 is open in an RGB mode with overlays 1 to 3 connected. Tests change the display's
// state directly to set up other cases.
class DispCscApply : public disptest::DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    h1_ = open_display(1);
    in_ = static_cast<DispInstance*>(h1_);
    st_ = in_->state;
    st_->mode_index = kRgbMode;
    // Bit n stands for overlay n, so the mask is 0xE.
    st_->overlay_mask = 1u << 1 | 1u << 2 | 1u << 3;
    // Cleared last, so that calls made while opening the display are not counted by the tests.
    steps::clear();
  }
  HWL_HANDLE h1_ = nullptr;
  DispInstance* in_ = nullptr;
  DispState* st_ = nullptr;
};

TEST_F(DispCscApply, SelectorsAndMissingModeChangeNothing) {
  EXPECT_EQ(Disp_ApplyColourConversion(in_, 9), HWL_ERROR_BAD_PARAMETER);
  // Mode index 0 means that no mode is set: a valid selector then answers 0 without reaching the
  // overlay.
  st_->mode_index = 0;
  EXPECT_EQ(Disp_ApplyColourConversion(in_, 7), 0);
  EXPECT_EQ(steps::count("Ovl_SetColConCoeff") + steps::count("Ovl_SetColConLimits"), 0u);
}

TEST_F(DispCscApply, VideoSlotGetsAllConvertersAndTheFill) {
  ASSERT_EQ(Disp_ApplyColourConversion(in_, 3), 0);
  const auto coeff = calls("Ovl_SetColConCoeff");
  ASSERT_EQ(coeff.size(), 6u);
  // The converter numbers in the order they are handed over; 6 is not among them.
  const uint32_t ids[6] = {1, 2, 3, 4, 5, 7};
  for (size_t i = 0; i < coeff.size(); ++i) {
    EXPECT_EQ(coeff[i].words[1], 3u);
    EXPECT_EQ(coeff[i].words[2], ids[i]);
  }
  EXPECT_EQ(calls("Ovl_SetColConLimits").size(), 1u) << "the slot's limits only";
}

TEST_F(DispCscApply, GraphicsWithoutSlotsUseTheEncoderTemplate) {
  // Selector 7 covers slots 1 and 2, and neither is connected now. The limits must still go out
  // once, to overlay 1.
  st_->overlay_mask = 1u << 3;
  ASSERT_EQ(Disp_ApplyColourConversion(in_, 7), 0);
  const auto limits = calls("Ovl_SetColConLimits");
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0].words[1], 1u) << "display 1's graphics overlay";
  for (int w = 0; w < 12; ++w) {
    // The limits start at the third journal word. Journal words are unsigned, so they are cast
    // back to compare as signed values.
    EXPECT_EQ(static_cast<int32_t>(limits[0].words[2 + w]), dispcsc::kLimitsTvEncoder.word[w]) << w;
  }
}

TEST_F(DispCscApply, ConverterSetReachesThePlaneRegistersOnlyWhenSelected) {
  HwlProcessContext* ctx = in_->context;
  // This word in the shared frame holds the number of overlay 1's selected converter set.
  uint32_t* record1 = ctx->frame->ovl_shared.word + kOvlColConSelectedWord;
  DispCscMatrix m{};
  m.m[0][0] = 1.0f;
  m.m[1][1] = 0.5f;
  m.m[2][2] = -0.25f;
  m.m[0][3] = 16.0f;
  // Word 0 is the set number; words 1 to 6 take the six packed register values.
  uint32_t set[10] = {2};
  ASSERT_EQ(Ovl_ColConMatrixToRegs(&m.m[0][0], set + 1), 0);
  EXPECT_EQ(set[1], 512u);
  // The offset sits at bit 14 with 3 fraction bits, so 16.0 becomes 128. The coefficient below it,
  // m[0][2], is 0.
  EXPECT_EQ(set[2], 128u << 14);
  // A marker value: if it is still there after the call, the register was not written.
  chip::reg_poke(0x1120, 0xDEAD);
  *record1 = 1;
  ASSERT_EQ(OvlSetColConCoeff(ctx, 1, set), 0);
  EXPECT_EQ(chip::reg_peek(0x1120), 0xDEADu) << "set 2 is stored, set 1 selected";
  // All words after the first are 0, so the values found in the registers below can only come from
  // the set stored earlier.
  const uint32_t select2[10] = {kOvlColConSelect | 2};
  ASSERT_EQ(OvlSetColConCoeff(ctx, 1, select2), 0);
  for (uint32_t w = 0; w < 6; ++w) EXPECT_EQ(chip::reg_peek(0x1120 + 4 * w), set[1 + w]) << w;
  const uint32_t bad[10] = {9};
  EXPECT_EQ(OvlSetColConCoeff(ctx, 1, bad), HWL_ERROR_BAD_PARAMETER);
  const uint32_t limits[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(OvlSetColConLimits(0, 3, limits), 28);
  ASSERT_EQ(OvlSetColConLimits(0, 2, limits), 0);
  // The six limits differ, so each value read back shows which word a register received. The first
  // and last go to registers far apart.
  EXPECT_EQ(chip::reg_peek(0x693C), 1u);
  EXPECT_EQ(chip::reg_peek(0x10B0), 6u);
}

TEST_F(DispCscApply, DefaultConverterOfAVideoPlaneFollowsTheMode) {
  struct Case {
    uint32_t mode, overlay, device, id;  // id 0: nothing selected
  };
  // clang-format off
  const Case cases[] = {{54, 3, 0x114865, 3}, {kRgbMode, 4, 0x114865, 2}, {38, 3, 0x114865, 3},
                        {kRgbMode, 1, 0x114865, 0}, {54, 3, 0x4884, 0}};
  // clang-format on
  for (const Case& c : cases) {
    // Cleared for each case; otherwise a case that must select nothing would find the call of the
    // case before it.
    steps::clear();
    st_->mode_index = c.mode;
    st_->device_word = c.device;
    ASSERT_EQ(Disp_SelectDefaultConverter(in_, c.overlay), 0);
    steps::Entry e{};
    ASSERT_EQ(steps::last("Ovl_SetColConCoeffDefault", &e), c.id != 0) << c.mode << "/" << c.overlay;
    if (c.id) {
      EXPECT_EQ(e.words[1], c.overlay);
      EXPECT_EQ(e.words[2], c.id);
    }
  }
}

TEST_F(DispCscApply, OutputConverterIsProgrammedOnTheWaveGeneratorChips) {
  DispCscMatrix expected{};
  DispCscLimits limits{};
  Disp_SetCscScale(1.0f);
  // The expected words use white point 0 and no gain or offset, with the display's own setup. They
  // match the registers only while the output converter builds with equal settings.
  ASSERT_EQ(Disp_BuildCscMatrix(kCscSource601, kRgbMode, 0, 50, 50, 0, 50, 0, 0, 0, &expected, &limits, nullptr,
                                nullptr, &st_->csc_setup),
            0);
  uint32_t words[6];
  Ovl_ColConMatrixToRegs(&expected.m[0][0], words);
  chip::reg_poke(0x10CC, 0xDEAD);
  ASSERT_EQ(Disp_ProgramOutputCsc(in_, kCscSource601, kRgbMode, 2, 0), 0);
  EXPECT_EQ(chip::reg_peek(0x10CC), 0xDEADu) << "not on this chip";
  st_->device_word = 0x114865;
  chip::reg_poke(0x10C8, 0);
  ASSERT_EQ(Disp_ProgramOutputCsc(in_, kCscSource601, kRgbMode, 2, 0), 0);
  // The range select 2 lands at bit 2, and with bits 8 and 9 the word is 0x308. The register was
  // zeroed first, so no older bits take part.
  EXPECT_EQ(chip::reg_peek(0x10C8), 2u << 2 | 1u << 8 | 1u << 9);
  for (uint32_t w = 0; w < 6; ++w) EXPECT_EQ(chip::reg_peek(0x10CC + 4 * w), words[w]) << w;
  // Source kind 0 is answered with 0 as well; only the result is checked here.
  EXPECT_EQ(Disp_ProgramOutputCsc(in_, 0, kRgbMode, 2, 0), 0);
}

}  // namespace
