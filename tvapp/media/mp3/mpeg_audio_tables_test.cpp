// The decoder's constant tables against the standard's tables in the
// shared data folder (mpeg-audio/tables), and the tables the decoder
// computes from formulas against the formulas in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mp3_testing.h"
#include "tvapp/media/mp3/mpa_test_hooks.h"

namespace {

std::vector<std::vector<long>> read_tsv(const std::string& name) {
  std::ifstream in(mp3test::tables_dir() + "/" + name);
  std::vector<std::vector<long>> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (n++ < 2) continue;  // description and column names
    std::istringstream s(line);
    std::vector<long> row;
    long v;
    while (s >> v) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

struct Code {
  int table, value, length;
  uint32_t bits;  // left-aligned
};

// Every code of the standard's Huffman tables (the huffcode file).
std::vector<Code> read_huffcode(std::map<int, int>* linbits, std::map<int, int>* reference) {
  std::ifstream in(mp3test::tables_dir() + "/huffcode");
  std::vector<Code> codes;
  std::string line;
  int table = -1;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string first;
    s >> first;
    if (first == ".table") {
      int xlen, ylen, lb;
      s >> table >> xlen >> ylen >> lb;
      (*linbits)[table] = lb;
    } else if (first == ".reference") {
      s >> (*reference)[table];
    } else if (first == ".end") {
      break;
    } else if (table >= 0) {
      std::vector<std::string> f{first};
      std::string w;
      while (s >> w) f.push_back(w);
      Code c{table, 0, 0, 0};
      std::string bits;
      if (table >= 32 && f.size() == 3) {
        c.value = std::stoi(f[0]);
        c.length = std::stoi(f[1]);
        bits = f[2];
      } else if (f.size() == 4) {
        c.value = std::stoi(f[0]) << 4 | std::stoi(f[1]);
        c.length = std::stoi(f[2]);
        bits = f[3];
      } else {
        continue;
      }
      for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') c.bits |= 1u << (31 - i);
      codes.push_back(c);
    }
  }
  return codes;
}

TEST(MpegAudioTables, EveryHuffmanCodeDecodesToItsValueAndLength) {
  std::map<int, int> linbits, reference;
  std::vector<Code> codes = read_huffcode(&linbits, &reference);
  ASSERT_GT(codes.size(), 1000u);
  std::map<int, int> count;
  for (const Code& c : codes) {
    // The bits after the code must not matter: try all zeros and all ones.
    for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
      uint32_t bits = c.bits | (c.length < 32 ? (tail >> c.length) : 0);
      int value = -1;
      ASSERT_EQ(mpa_HuffDecode(c.table, bits, &value), c.length) << "table " << c.table;
      ASSERT_EQ(value, c.value) << "table " << c.table;
    }
    count[c.table]++;
  }
  for (int t = 0; t < 34; ++t) {
    EXPECT_EQ(mpa_HuffLinbits(t), linbits[t]) << "table " << t;
    int codes_of = reference.count(t) ? count[reference[t]] : count[t];
    int value;
    if (codes_of == 0) {
      EXPECT_EQ(mpa_HuffDecode(t, 0, &value), 0) << "table " << t << " codes nothing";
    }
  }
  // Tables 17-23 and 25-31 decode with 16's and 24's codes.
  for (const Code& c : codes) {
    if (c.table != 16 && c.table != 24) continue;
    for (int t = c.table + 1; t < c.table + 8; ++t) {
      int value = -1;
      ASSERT_EQ(mpa_HuffDecode(t, c.bits, &value), c.length);
      ASSERT_EQ(value, c.value);
    }
  }
}

// The lookahead settles a code with the sign bits of its values other than
// 0 exactly when they all lie within its 10 bits and no value takes linbits
// (15 in a table with linbits); it then gives the signed values. Every code
// with every choice of signs, in every table (17-23 and 25-31 with 16's and
// 24's codes); the count-1 codes always fit.
TEST(MpegAudioTables, TheLookaheadSettlesEveryCodeWithItsSignsThatFitsInTenBits) {
  std::map<int, int> linbits, reference;
  std::vector<Code> codes = read_huffcode(&linbits, &reference);
  int settled = 0, walked = 0;
  for (int t = 1; t < 34; ++t) {
    const int source = reference.count(t) ? reference[t] : t;
    for (const Code& c : codes) {
      if (c.table != source) continue;
      const int count = t >= 32 ? 4 : 2;
      int v[4] = {};
      for (int k = 0; k < count; ++k) v[k] = t >= 32 ? (c.value >> (3 - k)) & 1 : k == 0 ? c.value >> 4 : c.value & 15;
      int nonzero = 0;
      bool takes_linbits = false;
      for (int k = 0; k < count; ++k) {
        nonzero += v[k] != 0;
        takes_linbits = takes_linbits || (t < 32 && v[k] == 15 && mpa_HuffLinbits(t) > 0);
      }
      for (uint32_t signs = 0; signs < (1u << nonzero); ++signs)
        for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
          int expect[4] = {}, n = 0;
          uint32_t bits = c.bits;
          for (int k = 0; k < count; ++k) {
            expect[k] = v[k];
            if (!v[k]) continue;
            if ((signs >> n) & 1) {
              expect[k] = -v[k];
              bits |= 1u << (31 - c.length - n);
            }
            ++n;
          }
          const int length = c.length + nonzero;
          bits |= tail >> length;
          int got[4] = {9, 9, 9, 9};
          const int taken = mpa_HuffLookahead(t, bits, got);
          if (length > 10 || takes_linbits) {
            ASSERT_EQ(taken, 0) << "table " << t;
            ++walked;
            continue;
          }
          ASSERT_EQ(taken, length) << "table " << t << " value " << c.value;
          for (int k = 0; k < count; ++k) ASSERT_EQ(got[k], expect[k]) << "table " << t << " value " << c.value;
          ++settled;
        }
    }
  }
  EXPECT_GT(settled, 1000);
  EXPECT_GT(walked, 1000);
}

TEST(MpegAudioTables, SynthesisWindowIsTheStandardsTable) {
  std::ifstream in(mp3test::tables_dir() + "/dewindow");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::regex entry(R"(D\[\s*(\d+)\]\s*=\s*(-?\d+\.\d+))");
  int n = 0;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), entry); it != std::sregex_iterator(); ++it, ++n) {
    int i = std::stoi((*it)[1]);
    double d = std::stod((*it)[2]);
    EXPECT_EQ(mpa_SynthWindow(i), std::lround(d * 65536)) << "D[" << i << "]";
  }
  EXPECT_EQ(n, 512);
}

TEST(MpegAudioTables, Layer2AllocationTablesAreTheStandards) {
  struct File {
    const char* name;
    int set;
  } files[] = {{"alloc_0", 0}, {"alloc_1", 0}, {"alloc_2", 1}, {"alloc_3", 1}, {"alloc_4", 2}};
  for (const File& f : files) {
    std::ifstream in(mp3test::tables_dir() + "/" + f.name);
    int sblimit;
    in >> sblimit;
    int sb, j, steps, bits, group, quant, rows = 0;
    while (in >> sb >> j >> steps >> bits >> group >> quant) {
      ++rows;
      if (j == 0) {
        EXPECT_EQ(mpa_Layer2AllocBits(f.set, sb), bits) << f.name << " sb " << sb;
        continue;
      }
      int cls = mpa_Layer2AllocClass(f.set, sb, j);
      EXPECT_EQ(cls, quant + 1) << f.name << " sb " << sb << " allocation " << j;
      uint32_t s;
      int cw, grouped;
      uint32_t c;
      int32_t d_half;
      mpa_Layer2ClassInfo(cls, &s, &cw, &grouped, &c, &d_half);
      EXPECT_EQ(s, static_cast<uint32_t>(steps));
      EXPECT_EQ(cw, bits);
      EXPECT_EQ(grouped, group == 1 ? 1 : 0);
    }
    EXPECT_GT(rows, sblimit) << f.name;
    // Subbands above the table's limit are not coded.
    if (f.set == 0 && sblimit == 30) {
      EXPECT_EQ(mpa_Layer2AllocBits(0, 30), 0);
    }
    if (f.set == 1 && sblimit == 12) {
      EXPECT_EQ(mpa_Layer2AllocBits(1, 12), 0);
    }
  }
}

TEST(MpegAudioTables, RequantisationConstantsFollowTheirFormulas) {
  // Scale factors 2^(1 - i/3) in unsigned Q31, 2.0 held at 0xFFFFFFFF, 63 silent.
  EXPECT_EQ(mpa_ScaleFactor(0), 0xFFFFFFFFu);
  EXPECT_EQ(mpa_ScaleFactor(63), 0u);
  for (int i = 1; i < 63; ++i) EXPECT_NEAR(mpa_ScaleFactor(i), std::ldexp(std::pow(2.0, 1 - i / 3.0), 31), 1.0) << i;
  for (int nb = 2; nb < 16; ++nb)
    EXPECT_NEAR(mpa_Layer1Factor(nb), std::ldexp(std::ldexp(1, nb) / (std::ldexp(1, nb) - 1), 31), 1.0) << nb;
  // Layer II classes: C = 2^nb / steps and D / 2 = (2^nb - steps + 1) / 2^(nb+1);
  // the 65535-step class has D / 2 = 2^-16.
  const int kBits[18] = {0, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int cls = 1; cls <= 17; ++cls) {
    uint32_t steps, c;
    int cw, grouped;
    int32_t d_half;
    mpa_Layer2ClassInfo(cls, &steps, &cw, &grouped, &c, &d_half);
    double full = std::ldexp(1, kBits[cls]);
    EXPECT_NEAR(c, std::ldexp(full / steps, 31), 1.0) << cls;
    EXPECT_EQ(d_half, std::ldexp((full - steps + 1) / (2 * full), 31)) << cls;
  }
  uint32_t steps, c;
  int cw, grouped;
  int32_t d_half;
  mpa_Layer2ClassInfo(17, &steps, &cw, &grouped, &c, &d_half);
  EXPECT_EQ(steps, 65535u);
  EXPECT_EQ(d_half, 1 << 15);  // 2^-16 in Q31
}

// Layer III lines: sign(x) |x|^(4/3) 2^(e/4) x 2^24 rounded, for every value
// the codes give and exponents over the whole range; a line at or above 2^31
// is refused.
TEST(MpegAudioTables, RequantisedLinesFollowTheirFormula) {
  int refused = 0;
  for (int e : {-326, -200, -120, -61, -60, -1, 0, 3, 13, 30, 45}) {
    for (int32_t x = -8206; x <= 8206; ++x) {
      const long double exact =
          (x < 0 ? -1 : 1) * std::pow(static_cast<long double>(std::abs(x)), 4.0L / 3) * std::exp2(e / 4.0L + 24);
      int32_t got = 0;
      const bool ok = mpa_RequantiseLine(x, e, &got);
      if (std::fabs(exact) >= 2147483648.5L) {
        ASSERT_FALSE(ok) << x << " at " << e;
        ++refused;
      } else if (std::fabs(exact) < 2147483647.0L) {
        ASSERT_TRUE(ok) << x << " at " << e;
        ASSERT_LE(std::fabs(got - std::round(exact)), 1.0L) << x << " at " << e;
      }
    }
  }
  EXPECT_GT(refused, 1000);
  int32_t got = 0;
  EXPECT_FALSE(mpa_RequantiseLine(8207, 0, &got));
  EXPECT_FALSE(mpa_RequantiseLine(INT32_MIN, -326, &got));
}

// Two lines at a time give the lines of the portable loop bit for bit, and
// refuse a band exactly when it does: bands of every width, small and large
// values, values out of the tables' range and exponents that overflow.
TEST(MpegAudioTables, VectorRequantisationMatchesThePortableOne) {
  std::mt19937 rng(4);
  int refused = 0;
  for (int band = 0; band < 20000; ++band) {
    const int count = static_cast<int>(rng() % 19);
    const int e = static_cast<int>(rng() % 380) - 334;
    std::vector<int32_t> a(static_cast<size_t>(count));
    for (int32_t& v : a) {
      const uint32_t r = static_cast<uint32_t>(rng());
      const int32_t m = r % 4 == 0 ? 16 : r % 4 == 1 ? 300 : r % 4 == 2 ? 8207 : 8300;
      v = static_cast<int32_t>((r >> 2) % static_cast<uint32_t>(2 * m + 1)) - m;
    }
    std::vector<int32_t> b = a;
    const bool fast = mpa_RequantiseLines(a.data(), count, e);
    const bool portable = mpa_RequantiseLinesPortable(b.data(), count, e);
    ASSERT_EQ(fast, portable) << "band " << band;
    if (fast) {
      ASSERT_TRUE(a == b) << "band " << band;
    }
    refused += !fast;
  }
  EXPECT_GT(refused, 1000);
}

TEST(MpegAudioTables, Layer3BandsPretabAndScaleFactorLengthsAreTheStandards) {
  // Rates as the header's sample-rate index maps them, per version.
  // clang-format off
  const std::map<long, std::pair<int, int>> kRate = {
      {44100, {1, 0}}, {48000, {1, 1}}, {32000, {1, 2}}, {22050, {0, 0}}, {24000, {0, 1}},
      {16000, {0, 2}}, {11025, {2, 0}}, {12000, {2, 1}}, {8000, {2, 2}}};
  // clang-format on
  int checked = 0;
  for (const char* f : {"sfb-long.tsv", "sfb-long-mpeg25.tsv"})
    for (const auto& row : read_tsv(f)) {
      auto [version, index] = kRate.at(row[1]);
      int16_t l[23], s[14];
      mpa_BandTable(version, index, l, s);
      for (int b = 0; b < 23; ++b) EXPECT_EQ(l[b], row[2 + b]) << f << " " << row[1] << " band " << b;
      ++checked;
    }
  for (const char* f : {"sfb-short.tsv", "sfb-short-mpeg25.tsv"})
    for (const auto& row : read_tsv(f)) {
      auto [version, index] = kRate.at(row[1]);
      int16_t l[23], s[14];
      mpa_BandTable(version, index, l, s);
      for (int b = 0; b < 14; ++b) EXPECT_EQ(s[b], row[2 + b]) << f << " " << row[1] << " band " << b;
      ++checked;
    }
  EXPECT_EQ(checked, 18);
  for (const auto& row : read_tsv("pretab.tsv")) EXPECT_EQ(mpa_Pretab(static_cast<int>(row[0])), row[1]);
  for (const auto& row : read_tsv("slen-mpeg1.tsv")) {
    int s1, s2;
    mpa_Mpeg1Slen(static_cast<int>(row[0]), &s1, &s2);
    EXPECT_EQ(s1, row[1]);
    EXPECT_EQ(s2, row[2]);
  }
  for (const auto& row : read_tsv("lsf-partitions.tsv")) {
    uint8_t n[4];
    mpa_LsfPartition(static_cast<int>(row[0]), static_cast<int>(row[1]), n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n[i], row[2 + i]) << "row " << row[0] << " kind " << row[1];
  }
}

TEST(MpegAudioTables, LsfScaleFactorCompressResolvesAsTheStandardSays) {
  auto rows = read_tsv("lsf-scalefac-compress.tsv");
  ASSERT_EQ(rows.size(), 1022u);
  for (const auto& r : rows) {
    uint8_t row, slen[4], preflag, scale;
    mpa_LsfScalefacCompress(static_cast<int>(r[1]), r[0] == 1, &row, slen, &preflag, &scale);
    EXPECT_EQ(row, r[2]) << r[0] << " " << r[1];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slen[i], r[3 + i]) << r[0] << " " << r[1];
    EXPECT_EQ(preflag, r[7]);
    EXPECT_EQ(scale, r[8]);
  }
  // 510 and 511 for the intensity-stereo right channel select no row of the
  // standard: no scale-factor bits at all.
  for (int sfc : {510, 511}) {
    uint8_t row, slen[4], preflag, scale;
    mpa_LsfScalefacCompress(sfc, true, &row, slen, &preflag, &scale);
    EXPECT_EQ(slen[0] + slen[1] + slen[2] + slen[3], 0) << sfc;
    EXPECT_LT(row, 6);
  }
}

TEST(MpegAudioTables, ReplayGainFactorsAreRoundedPowersOfTen) {
  for (int s = -511; s <= 511; ++s)
    EXPECT_NEAR(mp3_ReplayGainFactor(s), std::round(std::ldexp(std::pow(10.0, s / 200.0), 23)), 1.0) << s;
  // +6.0 dB: about 1.995.
  EXPECT_NEAR(mp3_ReplayGainFactor(60) / 8388608.0, 1.995, 0.0005);
  EXPECT_EQ(mp3_ReplayGainFactor(0), 1u << 23);
}

}  // namespace
