// The FIR tables against what they must be: every FIR1 table two halves
// rising to their centre, the given standard-6 table and F-7's end values,
// every FIR2 filter's sum, peak and centre values; the set-up filter as the
// system gives it; and the generator reproducing the checked-in tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tvapp/chiplib/audio/adec/adec_fir.h"

namespace {

// Copies half h (0 or 1) of a FIR1 table, widened to 32 bits so that the halves can be summed and
// compared as vectors.
std::vector<int32_t> half(const int16_t* t, uint32_t h) { return std::vector<int32_t>(t + 32 * h, t + 32 * h + 32); }

TEST(AdecFir1, EveryTableIsTwoHalvesRisingToTheirCentre) {
  std::set<std::vector<int32_t>> seen;
  for (uint32_t t = 0; t < kAdecFir1Tables; ++t) {
    const int16_t* c = Adec_Fir1Coefficients(t);
    ASSERT_NE(c, nullptr);
    const std::vector<int32_t> a = half(c, 0), b = half(c, 1);
    for (const std::vector<int32_t>& h : {a, b}) {
      // The last coefficient must be strictly the largest, but the ones before it need not climb
      // steadily: standard 6's first half dips to -166 on its way to 1544.
      for (uint32_t i = 0; i < 31; ++i) EXPECT_LT(h[i], h[31]) << "table " << t << " index " << i;
      // A DC gain of 1 (14 fraction bits over the mirrored filter), F-7's 2.
      EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0), t == kAdecFir1F7 ? 16384 : 8192, 8) << t;
    }
    // These two tables use one filter for both halves; in the others the halves must differ, so a
    // half copied by mistake shows up here.
    const bool equal_halves = t == kAdecFir1F7 || t == kAdecFir1F0;
    EXPECT_EQ(a == b, equal_halves) << "table " << t;
    std::vector<int32_t> all(c, c + 64);
    // insert reports false when the same 64 values are already in the set, which catches two enum
    // entries that point to one table.
    EXPECT_TRUE(seen.insert(all).second) << "table " << t << " is another table";
  }
  // The count itself is the first index past the list and must give null.
  EXPECT_EQ(Adec_Fir1Coefficients(kAdecFir1Tables), nullptr);
}

TEST(AdecFir1, TheGivenValues) {
  // clang-format off
  const int16_t f6[64] = {
      0,    1,    3,    6,    10,   14,   18,   20,   20,   15,   5,    -11,  -34,  -62,  -94,  -125,
      -151, -166, -163, -137, -81,  7,    128,  281,  460,  656,  860,  1058, 1237, 1384, 1489, 1544,
      -2,   -3,   -5,   -7,   -7,   -6,   -1,   8,    20,   34,   48,   58,   60,   49,   23,   -19,
      -76,  -141, -203, -251, -268, -240, -156, -8,   202,  466,  767,  1081, 1382, 1638, 1826, 1925};
  // clang-format on
  const int16_t* c = Adec_Fir1Coefficients(kAdecFir1F6);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(c[i], f6[i]) << i;
  const int16_t* f7 = Adec_Fir1Coefficients(kAdecFir1F7);
  // F-7's halves are equal, so the same three end values are expected at 29 to 31 and at 61 to 63.
  for (uint32_t base : {0u, 32u}) {
    EXPECT_EQ(f7[base + 29], 4011);
    EXPECT_EQ(f7[base + 30], 5118);
    EXPECT_EQ(f7[base + 31], 5736);
  }
}

TEST(AdecFir1, TablesOfTheStandardsAndSelections) {
  const AdecFir1Table by_standard[21] = {
      kAdecFir1F0,  kAdecFir1F1,  kAdecFir1F0,  kAdecFir1F0,  kAdecFir1F4,  kAdecFir1F5,  kAdecFir1F6,
      kAdecFir1F7,  kAdecFir1F6,  kAdecFir1F9,  kAdecFir1F10, kAdecFir1F11, kAdecFir1F12, kAdecFir1F13,
      kAdecFir1F14, kAdecFir1F11, kAdecFir1F16, kAdecFir1F6,  kAdecFir1F11, kAdecFir1F0,  kAdecFir1F0};
  for (int32_t s = 0; s <= 20; ++s) EXPECT_EQ(Adec_Fir1TableOfStandard(s), by_standard[s]) << s;
  // Numbers below and above the listed standards must land on the fallback table and not index out
  // of range.
  EXPECT_EQ(Adec_Fir1TableOfStandard(-1), kAdecFir1F0);
  EXPECT_EQ(Adec_Fir1TableOfStandard(77), kAdecFir1F0);
  EXPECT_EQ(Adec_Fir1TableOfSelection(6), kAdecFir1F6);
  EXPECT_EQ(Adec_Fir1TableOfSelection(10), kAdecFir1F4);
  EXPECT_EQ(Adec_Fir1TableOfSelection(15), kAdecFir1F5);
  EXPECT_EQ(Adec_Fir1TableOfSelection(16), kAdecFir1F5) << "16 loads what 15 loads";
  for (uint32_t s : {1u, 5u, 9u, 17u, 0xFFFFFFFFu}) EXPECT_EQ(Adec_Fir1TableOfSelection(s), kAdecFir1FS) << s;
}

TEST(AdecFir2, EveryFilterMeetsItsSumPeakAndCentre) {
  // Holds the centre of the filter one kHz lower; starting at 0 merely asks the first centre to be
  // positive.
  int32_t previous = 0;
  for (uint32_t k = kAdecFir2MinKhz; k <= kAdecFir2MaxKhz; ++k) {
    const int16_t* c = Adec_Fir2Coefficients(k);
    // An assertion and not an expectation, because the lines below read through the pointer.
    ASSERT_NE(c, nullptr) << k;
    const int32_t sum = std::accumulate(c, c + 128, 0);
    EXPECT_NEAR(sum, 16384, 8) << k;
    for (uint32_t i = 0; i < 128; ++i) {
      if (i != 64) {
        EXPECT_LT(c[i], c[64]) << k << " index " << i;
      }
    }
    EXPECT_GT(c[64], previous) << "the centre grows with the cut-off, " << k;
    previous = c[64];
    // Our design: linear phase about index 64.
    EXPECT_EQ(c[0], 0) << k;
    // Pairs run from 63 and 65 out to 1 and 127. Index 0 has no partner in a table of 128, which
    // is why it is held to 0 above.
    for (uint32_t m = 1; m < 64; ++m) EXPECT_EQ(c[64 - m], c[64 + m]) << k << " " << m;
  }
  EXPECT_EQ(Adec_Fir2Coefficients(10)[64], 6113);
  EXPECT_EQ(Adec_Fir2Coefficients(17)[64], 10103);
  EXPECT_EQ(Adec_Fir2Coefficients(30)[64], 16239);
  EXPECT_EQ(Adec_Fir2Coefficients(52)[64], 20853);
  // 9 and 53 lie one step outside the two ends of the range.
  EXPECT_EQ(Adec_Fir2Coefficients(9), nullptr);
  EXPECT_EQ(Adec_Fir2Coefficients(53), nullptr);
}

TEST(AdecFir2, TheSetUpFilterOfStandards6And11) {
  const int16_t* c = kAdecFir2Setup;
  // This filter is not held to the rules of the designed ones: its sum is far from 16384, and the
  // neighbours of its centre differ, 14311 against 6717.
  EXPECT_EQ(std::accumulate(c, c + 128, 0), 34509);
  EXPECT_EQ(*std::max_element(c, c + 128), 19248);
  EXPECT_EQ(c[64], 19248);
  EXPECT_EQ(c[63], 14311);
  EXPECT_EQ(c[65], 6717);
  EXPECT_EQ((std::vector<int32_t>(c, c + 4)), (std::vector<int32_t>{16, 26, -32, -14}));
  EXPECT_EQ((std::vector<int32_t>(c + 124, c + 128)), (std::vector<int32_t>{24, -39, -3, 34}));
}

// A file that cannot be opened gives an empty string and no error.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AdecFirTables, TheGeneratorReproducesTheCheckedInTables) {
  // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/adec_fir_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string command = std::string(VYR_PYTHON3) + " " + VYR_ADEC_FIR_GENERATOR + " " + folder;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string generated = read_text(std::string(folder) + "/adec_fir_tables.inc");
  // Without this check, two unreadable files would compare as equal empty strings and the test
  // would pass.
  EXPECT_FALSE(generated.empty());
  EXPECT_EQ(generated, read_text(VYR_ADEC_FIR_TABLES));
  // The file goes first, since a folder can be removed only when it is empty.
  std::remove((std::string(folder) + "/adec_fir_tables.inc").c_str());
  std::remove(folder);
}

}  // namespace
