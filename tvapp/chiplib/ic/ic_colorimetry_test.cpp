// Colorimetry of picture control against an independent double-precision
// computation (Debian's python3 with numpy, tvapp/chiplib/ic/
// ic_colorimetry_ref.py) and against the published BT.709 values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tvapp/chiplib/ic/ic_pc.h"

namespace {

// Runs the reference script and answers the numbers it printed.
std::vector<double> reference(const std::string& args) {
  // stderr is merged into stdout, so a Python traceback lands in the captured text and is shown by
  // the failure below.
  const std::string cmd = std::string(VYR_PYTHON3) + " " + VYR_IC_COLORIMETRY_REF + " " + args + " 2>&1";
  std::vector<double> out;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty vector stands for failure here; the callers assert nine numbers before they index the
  // result.
  if (!p) return out;
  std::string text;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The exit status is known once the child has ended, which pclose waits for. A non-zero one
  // fails the test and discards the output instead of parsing an error text as numbers.
  const int status = pclose(p);
  if (status != 0) {
    ADD_FAILURE() << cmd << " failed (" << status << "): " << text;
    return out;
  }
  const char* s = text.c_str();
  char* end = nullptr;
  // strtod skips leading white space and leaves end equal to s when it finds no number. That stops
  // the loop at the end of the text or at the first word that is not a number.
  for (double v = std::strtod(s, &end); end != s; v = std::strtod(s, &end)) {
    out.push_back(v);
    s = end;
  }
  return out;
}

std::string args(const float* v, int n) {
  std::string s;
  char buf[32];
  for (int i = 0; i < n; ++i) {
    // Nine significant digits give back the same float, so the script computes from exactly the
    // inputs the code under test gets. The leading space separates the numbers from each other and
    // from the command word before them.
    std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v[i]));
    s += buf;
  }
  return s;
}

// Presets a matrix with a value the code under test would not produce, so that a later check can
// tell an entry that was written from one left alone.
IcMatrix4 filled(float v) {
  IcMatrix4 m;
  for (auto& row : m.m)
    for (float& x : row) x = v;
  return m;
}

// Compares bit patterns, not values: 0.0f and -0.0f count as different, and a NaN equals itself.
// This is what "left untouched" needs.
bool same(const IcMatrix4& a, const IcMatrix4& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::bit_cast<uint32_t>(a.m[i][j]) != std::bit_cast<uint32_t>(b.m[i][j])) return false;
  return true;
}

void expect_rows(const IcMatrix4& m, const double expected[3][3], double tolerance, const char* what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(m.m[r][c], expected[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

struct Display {
  const char* name;
  float chromaticity[8];  // xR, yR, xG, yG, xB, yB, xW, yW
};

constexpr Display kDisplays[] = {
    {"BT.709 with D65", {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f}},
    {"SMPTE C with D65", {0.630f, 0.340f, 0.310f, 0.595f, 0.155f, 0.070f, 0.3127f, 0.3290f}},
    {"wide gamut with D65", {0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, 0.3127f, 0.3290f}},
    {"BT.709 with a 9300 K white", {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.2831f, 0.2971f}},
};

TEST(IcColorimetry, XyzToDisplayRgbMatchesTheInverseOfTheNormalisedPrimaryMatrix) {
  for (const Display& d : kDisplays) {
    const std::vector<double> ref = reference("npm" + args(d.chromaticity, 8));
    ASSERT_EQ(ref.size(), 9u) << d.name;
    // The reference has rows R, G, B; ours run G, B, R.
    double expected[3][3];
    // With three numbers to a row, R is at ref[0] to ref[2], G at ref[3] to ref[5] and B at ref[6]
    // to ref[8]. The columns stay X, Y, Z on both sides.
    for (int c = 0; c < 3; ++c) {
      expected[0][c] = ref[3 + static_cast<size_t>(c)];
      expected[1][c] = ref[6 + static_cast<size_t>(c)];
      expected[2][c] = ref[static_cast<size_t>(c)];
    }
    // The preset of -7 makes the zeros expected in column 3 proof of a write, and shows which
    // entries the function leaves.
    IcMatrix4 m = filled(-7.0f);
    ASSERT_EQ(HfwIcpc_XyzToDisplayRgb(d.chromaticity, &m), HFW_ICPC_OK) << d.name;
    expect_rows(m, expected, 1e-4, d.name);
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[1][3], 0.0f);
    EXPECT_EQ(m.m[2][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[3][0], -7.0f) << "the first three entries of row 3 are not written";
  }
  // The published BT.709 rows.
  IcMatrix4 m = {};
  ASSERT_EQ(HfwIcpc_XyzToDisplayRgb(kDisplays[0].chromaticity, &m), HFW_ICPC_OK);
  const double bt709[3][3] = {
      {-0.96924, 1.87597, 0.04156}, {0.05563, -0.20398, 1.05697}, {3.24097, -1.53738, -0.49861}};
  expect_rows(m, bt709, 1e-4, "BT.709");
}

TEST(IcColorimetry, DegenerateDisplaysAnswerThreeAndLeaveTheOutput) {
  const float bt709[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
  // Each case overwrites two slots of the BT.709 display. Where one change is enough, the second
  // write repeats it, as with kIcXG in the last case.
  struct Case {
    const char* what;
    int slot;
    float value;
    int slot2;
    float value2;
  } cases[] = {
      {"equal primaries", kIcXG, 0.64f, kIcYG, 0.33f},
      {"xW = yW = 0", kIcXW, 0.0f, kIcYW, 0.0f},
      {"xW + yW within 1e-6 of 0", kIcXW, 5e-7f, kIcYW, -1e-7f},
      {"yW = 0", kIcXW, 0.3f, kIcYW, 0.0f},
      {"xG = 0: a zero first pivot, rows are not exchanged", kIcXG, 0.0f, kIcXG, 0.0f},
  };
  for (const Case& c : cases) {
    float chroma[8];
    std::copy(bt709, bt709 + 8, chroma);
    chroma[c.slot] = c.value;
    chroma[c.slot2] = c.value2;
    IcMatrix4 m = filled(5.0f);
    // The output is written by the second inversion, after its last pivot, so each refusal must
    // leave the preset bit for bit.
    const IcMatrix4 before = m;
    EXPECT_EQ(HfwIcpc_XyzToDisplayRgb(chroma, &m), HFW_ICPC_BAD_SETTING) << c.what;
    EXPECT_TRUE(same(m, before)) << c.what;
  }
}

TEST(IcColorimetry, InversionWithoutRowExchange) {
  const float a[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  IcMatrix4 inv = filled(9.0f);
  ASSERT_EQ(HfwIcpc_Invert3x3(a, &inv), HFW_ICPC_OK);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Multiplies the input by the computed inverse, in double so that the check adds little
      // rounding of its own; the product must be the identity.
      double s = 0;
      for (int k = 0; k < 3; ++k) s += static_cast<double>(a[3 * r + k]) * inv.m[k][c];
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-6) << r << " " << c;
    }
    EXPECT_EQ(inv.m[r][3], 9.0f) << "only columns 0 to 2 are written";
  }
  EXPECT_EQ(inv.m[3][3], 9.0f);

  // Invertible, but its first pivot is zero; and a singular matrix whose
  // last pivot vanishes: the output is written only after the last pivot.
  const float zero_pivot[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  // Its third column is three times the first. The first pivot, 1, leaves (0, 0.5, 0) in both
  // other rows; the second, 0.5, clears the last row, so the third pivot is 0.
  const float singular[9] = {1, 2, 3, 2, 4.5f, 6, 3, 6.5f, 9};
  for (const float* m : {zero_pivot, singular}) {
    IcMatrix4 out = filled(9.0f);
    EXPECT_EQ(HfwIcpc_Invert3x3(m, &out), HFW_ICPC_BAD_SETTING);
    EXPECT_TRUE(same(out, filled(9.0f)));
  }
}

TEST(IcColorimetry, AdaptationToD65IsTheIdentity) {
  float white[3];
  // 100 * 0.3127 / 0.3290 is about 95.0456 and 100 * 0.3583 / 0.3290 about 108.9058, the kept D65
  // constant, so both adaptations have ratios of 1.
  HfwIcpc_DisplayWhite(0.3127f, 0.3290f, white);
  IcMatrix4 scaling = filled(3.0f), bradford = filled(3.0f);
  HfwIcpc_XyzScaling(white[0], white[1], white[2], &scaling);
  ASSERT_EQ(HfwIcpc_Bradford(white[0], white[1], white[2], &bradford), HFW_ICPC_OK);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const float id = r == c ? 1.0f : 0.0f;
      EXPECT_NEAR(scaling.m[r][c], id, 1e-6) << "scaling " << r << " " << c;
      // The kept inverse of the cone matrix has six decimals.
      EXPECT_NEAR(bradford.m[r][c], id, 2e-6) << "Bradford " << r << " " << c;
    }
  }
}

TEST(IcColorimetry, BradfordAdaptsD65ToTheDisplayWhite) {
  float white[3];
  HfwIcpc_DisplayWhite(0.2831f, 0.2971f, white);
  IcMatrix4 m = filled(3.0f);
  ASSERT_EQ(HfwIcpc_Bradford(white[0], white[1], white[2], &m), HFW_ICPC_OK);
  // clang-format off
  const double rows[3][3] = {
      {0.95594, -0.01979, 0.05885}, {-0.02378, 1.00143, 0.01944}, {0.01165, -0.01952, 1.30521}};
  // clang-format on
  expect_rows(m, rows, 1e-5, "published rows");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.m[i][3], 0.0f);
    EXPECT_EQ(m.m[3][i], 0.0f);
  }
  EXPECT_EQ(m.m[3][3], 1.0f);

  const std::vector<double> ref = reference("bradford 0.2831 0.2971");
  ASSERT_EQ(ref.size(), 9u);
  double expected[3][3];
  for (size_t i = 0; i < 9; ++i) expected[i / 3][i % 3] = ref[i];
  expect_rows(m, expected, 1e-5, "numpy");

  // It maps D65 to the display white.
  const float d65[3] = {95.04559f, 100.0f, 108.90578f};
  for (int r = 0; r < 3; ++r) {
    const double v = m.m[r][0] * d65[0] + m.m[r][1] * d65[1] + m.m[r][2] * d65[2];
    EXPECT_NEAR(v, white[r], 2e-3) << r;
  }

  // XYZ scaling: the diagonal of the white's ratios to D65.
  HfwIcpc_XyzScaling(white[0], white[1], white[2], &m);
  EXPECT_FLOAT_EQ(m.m[0][0], white[0] / 95.04559f);
  EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(m.m[2][2], white[2] / 108.90578f);
  EXPECT_EQ(m.m[0][1], 0.0f);
  EXPECT_EQ(m.m[2][3], 0.0f);
}

}  // namespace
