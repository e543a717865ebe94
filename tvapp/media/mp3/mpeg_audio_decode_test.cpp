// The layer decoders, the synthesis filter bank and the output stage on
// their edge cases, and the decoder on illegal, cut and fuzzed streams.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mp3_testing.h"
#include "tvapp/media/mp3/mpa_internal.h"
#include "tvapp/media/mp3/mpa_test_hooks.h"

namespace {

using mp3test::decode_bytes;
using mp3test::decode_file;
using mp3test::Decoded;

std::vector<uint8_t> file(const std::string& name) { return mp3test::read_file(mp3test::vector_path(name)); }

bool same_units(const Decoded& a, const Decoded& b, size_t from, size_t to) {
  for (int c = 0; c < 2; ++c)
    if (mp3test::unit_range(a, c, from, to) != mp3test::unit_range(b, c, from, to)) return false;
  return true;
}

// Units from `from` on equal, skipping the first `skip` samples of unit
// `from` (the filter bank's memory of a unit that differed).
bool same_from(const Decoded& a, const Decoded& b, size_t from, size_t skip) {
  for (int c = 0; c < 2; ++c) {
    std::vector<int32_t> x = mp3test::unit_range(a, c, from, a.units.size());
    std::vector<int32_t> y = mp3test::unit_range(b, c, from, b.units.size());
    if (x.size() != y.size() ||
        !std::equal(x.begin() + static_cast<long>(skip), x.end(), y.begin() + static_cast<long>(skip)))
      return false;
  }
  return true;
}

class ReplayGainOff : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&g_mp3_replay_gain, 0, sizeof g_mp3_replay_gain); }
  void TearDown() override { std::memset(&g_mp3_replay_gain, 0, sizeof g_mp3_replay_gain); }
};

// ---- Layers I and II ---------------------------------------------------------------

TEST(MpegAudioLayer2, SubbandLimitAndTableFollowRateAndBitRatePerChannel) {
  struct Case {
    uint8_t version;
    uint32_t rate, kbps;
    int channels;
    uint8_t sblimit, set;
  } cases[] = {
      {kMpaMpeg1, 48000, 128, 2, 27, 0},  // 64 kbit/s per channel at 48 kHz
      {kMpaMpeg1, 44100, 128, 2, 27, 0},  // the same at 44.1 kHz
      {kMpaMpeg1, 32000, 64, 2, 12, 1},   // 32 kbit/s per channel at 32 kHz
      {kMpaMpeg1, 48000, 48, 1, 8, 1},
      {kMpaMpeg1, 44100, 32, 1, 8, 1},
      {kMpaMpeg1, 44100, 192, 2, 30, 0},
      {kMpaMpeg1, 32000, 192, 1, 30, 0},
      {kMpaMpeg1, 48000, 384, 2, 27, 0},
      {kMpaMpeg2, 24000, 64, 2, 30, 2},
      // Free format: the standard's tables B.2a at 48 kHz and B.2b at 44.1 and 32.
      {kMpaMpeg1, 48000, 0, 2, 27, 0},
      {kMpaMpeg1, 44100, 0, 2, 30, 0},
      {kMpaMpeg1, 32000, 0, 1, 30, 0},
  };
  for (const Case& c : cases) {
    MpaHeader h{};
    h.version = c.version;
    h.layer = 2;
    h.sample_rate = c.rate;
    h.bitrate = c.kbps;
    h.bitrate_index = c.kbps ? 1 : 0;
    h.channels = static_cast<uint8_t>(c.channels);
    uint8_t sblimit, set;
    mpa_Layer2Limits(h, &sblimit, &set);
    EXPECT_EQ(sblimit, c.sblimit) << c.rate << " Hz " << c.kbps << " kbit/s x" << c.channels;
    EXPECT_EQ(set, c.set) << c.rate << " Hz " << c.kbps << " kbit/s x" << c.channels;
  }
}

// Turns every frame of a protected Layer II stream into free format and
// recomputes its CRC (header bits 16-31, allocations, selection info).
std::vector<uint8_t> to_free_format(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out = in;
  size_t next = 0;
  for (size_t start = 0; start + 4 <= out.size(); start = next) {
    size_t bit = start * 8;
    MpaHeader h{};
    h.version = kMpaMpeg1;
    h.bitrate_index = static_cast<uint8_t>(mp3test::get_bits(out, bit + 16, 4));
    static const uint32_t kKbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static const uint32_t kRate[3] = {44100, 48000, 32000};
    h.bitrate = kKbps[h.bitrate_index];
    h.sample_rate = kRate[mp3test::get_bits(out, bit + 20, 2)];
    uint32_t mode = mp3test::get_bits(out, bit + 24, 2), ext = mp3test::get_bits(out, bit + 26, 2);
    h.channels = mode == 3 ? 1 : 2;
    uint8_t sblimit, set;
    mpa_Layer2Limits(h, &sblimit, &set);
    int bound = mode == 1 ? static_cast<int>(ext) * 4 + 4 : sblimit;
    next = start + 144000 * h.bitrate / h.sample_rate + mp3test::get_bits(out, bit + 22, 1);
    mp3test::set_bits(out, bit + 16, 4, 0);
    size_t p = bit + 48;  // after the header and the CRC word
    uint32_t alloc[2][32] = {};
    for (int sb = 0; sb < sblimit; ++sb) {
      int n = mpa_Layer2AllocBits(set, sb);
      for (int ch = 0; ch < (sb < bound ? h.channels : 1); ++ch, p += static_cast<size_t>(n))
        alloc[ch][sb] = mp3test::get_bits(out, p, n);
      if (sb >= bound) alloc[1][sb] = alloc[0][sb];
    }
    for (int sb = 0; sb < sblimit; ++sb)
      for (int ch = 0; ch < h.channels; ++ch)
        if (alloc[ch][sb]) p += 2;
    uint16_t crc = mpa_CrcUpdate(0xFFFF, mp3test::get_bits(out, bit + 16, 16), 16);
    for (size_t q = bit + 48; q < p; ++q) crc = mpa_CrcUpdate(crc, mp3test::get_bits(out, q, 1), 1);
    mp3test::set_bits(out, bit + 32, 16, crc);
  }
  return out;
}

TEST_F(ReplayGainOff, FreeFormatLayer2UsesTheStandardsTablesAndDecodesAsTheFixedRateStream) {
  // 32 kHz (table B.2b), 44.1 kHz with padding (B.2b), 48 kHz (B.2a).
  for (const char* name : {"l2-fl10.bit", "l2-fl11.bit", "l2-fl12.bit"}) {
    std::vector<uint8_t> bytes = file(name);
    Decoded fixed = decode_bytes(bytes);
    Decoded free_format = decode_bytes(to_free_format(bytes));
    ASSERT_EQ(free_format.frames, fixed.frames) << name;
    EXPECT_EQ(free_format.search_bytes, 0u) << name;
    EXPECT_TRUE(free_format.q31[0] == fixed.q31[0] && free_format.q31[1] == fixed.q31[1]) << name;
  }
  // The folder's free-format copy keeps the old CRC words: every frame is
  // protected and fails, so every unit is silent.
  Decoded d = decode_file(mp3test::vector_path("l2-nonstandard-free_format.bit"));
  EXPECT_EQ(d.frames, 49u);
  for (size_t u = 0; u < d.units.size(); ++u) EXPECT_TRUE(mp3test::silent(d, u));
}

TEST_F(ReplayGainOff, JointStereoCodesSubbandsFromTheBoundOnceForBothChannels) {
  auto ctx = mp3test::new_context();
  ctx->file = std::fopen(mp3test::vector_path("l2-fl10.bit").c_str(), "rb");
  ASSERT_TRUE(ctx->file);
  int joint_frames[4] = {};
  while (ctx->end_code == kMpaEndNone) {
    mp3_ReadInput(ctx.get());
    if (mpa_ParseFrame(ctx.get()) != 0) continue;
    mpa_DecodeUnit(ctx.get());
    if (ctx->header.mode != kMpaJointStereo) continue;
    int ext = ctx->header.mode_extension;
    joint_frames[ext]++;
    EXPECT_EQ(ctx->l12.bound, ext * 4 + 4);
    for (int sb = ctx->l12.bound; sb < 32; ++sb) EXPECT_EQ(ctx->l12.allocation[0][sb], ctx->l12.allocation[1][sb]);
  }
  std::fclose(ctx->file);
  for (int ext = 0; ext < 4; ++ext) EXPECT_GT(joint_frames[ext], 0) << "mode extension " << ext;
}

// A Layer I mono stream (32 kHz, 32 kbit/s: 48-byte frames) with one coded
// subband: allocation `a`, scale factor `scf`, samples `code`.
std::vector<uint8_t> layer1_stream(int sb, int a, int scf, uint32_t code, int frames) {
  std::vector<uint8_t> out;
  for (int f = 0; f < frames; ++f) {
    std::vector<uint8_t> b(48, 0);
    mp3test::set_bits(b, 0, 32, 0xFFFF18C0);  // Layer I, no CRC, 32 kbit/s, 32 kHz, mono
    size_t p = 32;
    for (int s = 0; s < 32; ++s, p += 4) mp3test::set_bits(b, p, 4, s == sb ? static_cast<uint32_t>(a) : 0);
    if (a != 0 && a != 15) {
      mp3test::set_bits(b, p, 6, static_cast<uint32_t>(scf));
      p += 6;
      for (int slot = 0; slot < 12; ++slot, p += static_cast<size_t>(a) + 1) mp3test::set_bits(b, p, a + 1, code);
    }
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST_F(ReplayGainOff, ScaleFactor63SilencesItsSubbandAndAllocation15ItsFrame) {
  Decoded loud = decode_bytes(layer1_stream(3, 14, 10, 0x7000, 6));
  ASSERT_EQ(loud.frames, 6u);
  EXPECT_FALSE(mp3test::silent(loud, 2));
  Decoded quiet = decode_bytes(layer1_stream(3, 14, 63, 0x7000, 6));
  ASSERT_EQ(quiet.frames, 6u);
  for (size_t u = 0; u < quiet.units.size(); ++u) EXPECT_TRUE(mp3test::silent(quiet, u));
  // Allocation 15 is forbidden: the frame is silent, the stream goes on.
  std::vector<uint8_t> bytes = layer1_stream(3, 14, 10, 0x7000, 6);
  std::vector<uint8_t> bad = layer1_stream(3, 15, 10, 0, 1);
  std::copy(bad.begin(), bad.end(), bytes.begin() + 2 * 48);
  Decoded d = decode_bytes(bytes);
  ASSERT_EQ(d.frames, 6u);
  EXPECT_TRUE(mp3test::silent(d, 2));
  EXPECT_FALSE(mp3test::silent(d, 3));
  EXPECT_TRUE(same_units(loud, d, 0, 2));
}

TEST_F(ReplayGainOff, AFrameWhoseAllocationPassesItsEndIsSilentAndNothingOutsideItIsRead) {
  // Frame 12 of this copy needs 6330 bits of a 6144-bit frame.
  Decoded clean = decode_file(mp3test::vector_path("l2-test32.bit"));
  Decoded d = decode_file(mp3test::vector_path("l2-nonstandard-test32-size.bit"));
  ASSERT_EQ(d.frames, clean.frames);
  EXPECT_TRUE(same_units(clean, d, 0, 12));
  EXPECT_TRUE(mp3test::silent(d, 12));
  EXPECT_TRUE(same_from(clean, d, 13, 480));
}

// ---- Layer III -------------------------------------------------------------------------

TEST_F(ReplayGainOff, MainDataBeforeTheStreamIsSilenceUntilTheReservoirHoldsEnough) {
  Decoded d = decode_file(mp3test::vector_path("l3-sin1k0db.bit"), 8);
  ASSERT_EQ(d.units.size(), 8u);
  for (size_t u = 0; u < 4; ++u) EXPECT_TRUE(mp3test::silent(d, u)) << u;  // two frames, two granules each
  EXPECT_FALSE(mp3test::silent(d, 4));
}

// Bit position of a field in the first granule's side information of an
// MPEG-1 mono frame without CRC: main_data_begin 9, private 5, scfsi 4, then
// part2_3_length 12, big_values 9, global_gain 8, scalefac_compress 4,
// window switching 1, table selects 15, region counts 4 and 3.
size_t mono_side_info(const Decoded& d, size_t frame, size_t offset) {
  return (static_cast<size_t>(d.frame_starts[frame]) + 4) * 8 + 18 + offset;
}

TEST_F(ReplayGainOff, BigValuesAbove288SilenceTheFrame) {
  std::vector<uint8_t> bytes = file("l3-compl.bit");
  Decoded clean = decode_bytes(bytes);
  size_t k = 40;
  bytes.resize(clean.frame_starts[k + 4]);
  std::vector<uint8_t> over = bytes, at = bytes;
  mp3test::set_bits(over, mono_side_info(clean, k, 12), 9, 289);
  mp3test::set_bits(at, mono_side_info(clean, k, 12), 9, 288);
  Decoded d = decode_bytes(over);
  ASSERT_EQ(d.frames, k + 4);
  EXPECT_TRUE(same_units(clean, d, 0, 2 * k));
  EXPECT_TRUE(mp3test::silent(d, 2 * k) && mp3test::silent(d, 2 * k + 1));
  Decoded e = decode_bytes(at);
  EXPECT_FALSE(mp3test::silent(e, 2 * k));
  // The folder's copy with big_values 328 in frame 190.
  Decoded f = decode_file(mp3test::vector_path("l3-nonstandard-compl-sideinfo-bigvalues.bit"));
  ASSERT_EQ(f.frames, clean.frames);
  EXPECT_TRUE(same_units(clean, f, 0, 380));
  EXPECT_TRUE(mp3test::silent(f, 380) && mp3test::silent(f, 381));
}

TEST_F(ReplayGainOff, ARequantisedLineOutOfRangeZeroesTheChannelsGranule) {
  // Global gain 255 sends the first granule's lines far past full scale:
  // they are all set to zero, as a global gain of 0 makes them (too small
  // for any bit). Only the previous granule's overlap is heard.
  std::vector<uint8_t> bytes = file("l3-compl.bit");
  Decoded clean = decode_bytes(bytes);
  size_t k = 30;
  bytes.resize(clean.frame_starts[k + 3]);
  std::vector<uint8_t> loud = bytes, quiet = bytes;
  mp3test::set_bits(loud, mono_side_info(clean, k, 21), 8, 255);
  mp3test::set_bits(quiet, mono_side_info(clean, k, 21), 8, 0);
  Decoded a = decode_bytes(loud), b = decode_bytes(quiet);
  EXPECT_TRUE(same_units(a, b, 2 * k, 2 * k + 1));
  EXPECT_FALSE(same_units(a, clean, 2 * k, 2 * k + 1));
  EXPECT_FALSE(mp3test::silent(a, 2 * k));
}

TEST_F(ReplayGainOff, RegionCountsBeyondTheLastBandEndAtTheLastLine) {
  // region0_count 15 and region1_count 7 point past band 22: region 1 then
  // reaches the end of the big values. The granule decodes (UBSan checks
  // the band table is never indexed beyond its end).
  std::vector<uint8_t> bytes = file("l3-compl.bit");
  Decoded clean = decode_bytes(bytes);
  int changed = 0;
  for (size_t k = 10; k < 60 && changed < 5; ++k) {
    if (mp3test::get_bits(bytes, mono_side_info(clean, k, 33), 1)) continue;  // window switching
    mp3test::set_bits(bytes, mono_side_info(clean, k, 49), 4, 15);
    mp3test::set_bits(bytes, mono_side_info(clean, k, 53), 3, 7);
    ++changed;
  }
  ASSERT_EQ(changed, 5);
  Decoded d = decode_bytes(bytes);
  EXPECT_EQ(d.frames, clean.frames);
  EXPECT_TRUE(d.end_code == kMpaEndOfFileSearching || d.end_code == kMpaEndOfFileInFrame);
}

TEST_F(ReplayGainOff, IntensityRightChannelWithCompression510Or511HasNoScaleFactors) {
  // MPEG-2 intensity stereo: the right channel's scalefac_compress (bits 29
  // to 37 of its side information, which follows the left channel's 63).
  std::vector<uint8_t> bytes = file("l3-test46.bit");
  Decoded clean = decode_bytes(bytes);
  int changed = 0;
  for (size_t k = 20; k < clean.frames && changed < 6; ++k) {
    size_t frame = clean.frame_starts[k];
    if (mp3test::get_bits(bytes, frame * 8 + 24, 2) != 1 || !(mp3test::get_bits(bytes, frame * 8 + 26, 2) & 1))
      continue;
    mp3test::set_bits(bytes, (frame + 4) * 8 + 10 + 63 + 29, 9, changed & 1 ? 511 : 510);
    ++changed;
  }
  ASSERT_EQ(changed, 6);
  Decoded d = decode_bytes(bytes);
  EXPECT_EQ(d.frames, clean.frames);
  EXPECT_TRUE(same_units(clean, d, 0, 20));
}

double imdct_reference(const double* x, int n_out, int i) {
  // The standard's inverse MDCT: x_i = sum_k X_k cos(pi / 2n (2i + 1 + n/2)(2k + 1)).
  double s = 0;
  for (int k = 0; k < n_out / 2; ++k) s += x[k] * std::cos(M_PI / (2 * n_out) * (2 * i + 1 + n_out / 2) * (2 * k + 1));
  return s;
}

TEST(MpegAudioLayer3, LongInverseTransformIsTheStandardsWithinQ24Precision) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  double worst = 0;
  for (int trial = 0; trial < 200; ++trial) {
    int32_t x[18], y[18];
    double xd[18];
    for (int k = 0; k < 18; ++k) {
      x[k] = static_cast<int32_t>(std::lround(u(rng) * (1 << 24)));
      xd[k] = x[k] / 16777216.0;
    }
    mpa_Dct4_18(x, y);
    // y is the DCT-IV; the 36 inverse-MDCT outputs are y[9..17], -y[17..0], -y[0..8].
    for (int i = 0; i < 9; ++i) worst = std::max(worst, std::fabs(y[9 + i] / 16777216.0 - imdct_reference(xd, 36, i)));
    for (int i = 9; i < 27; ++i)
      worst = std::max(worst, std::fabs(-y[26 - i] / 16777216.0 - imdct_reference(xd, 36, i)));
  }
  EXPECT_LT(worst, 64.0 / 16777216.0);
}

TEST(MpegAudioLayer3, MixedBlocksUseTheLongWindowBelowTheSplitFourSubbandsAtMpeg25_8k) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> u(-(1 << 22), 1 << 22);
  for (bool mpeg25_8k : {false, true}) {
    auto state = std::make_unique<MpaLayer3State>();
    std::memset(state.get(), 0, sizeof *state);
    for (int i = 0; i < 6 * 18; ++i) state->lines[0][i] = u(rng);
    state->nonzero[0] = 6 * 18;
    MpaGranuleInfo g{};
    g.window_switching = 1;
    g.block_type = 2;
    g.mixed_block = 1;
    std::vector<int32_t> unit(576);
    std::vector<int32_t> lines(state->lines[0], state->lines[0] + 576);
    mpa_Layer3Hybrid(state.get(), g, 0, mpeg25_8k, unit.data());
    int long_subbands = mpeg25_8k ? 4 : 2;
    for (int sb = 0; sb < 6; ++sb) {
      double x[18];
      for (int k = 0; k < 18; ++k) x[k] = lines[18 * sb + k] / 16777216.0;
      double worst = 0;
      for (int t = 0; t < 18; ++t) {
        double expect = 0;
        if (sb < long_subbands) {
          expect = imdct_reference(x, 36, t) * std::sin(M_PI / 36 * (t + 0.5));
        } else {
          for (int w = 0; w < 3; ++w) {
            int p = t - 6 - 6 * w;  // the short windows start at 6, 12 and 18
            if (p < 0 || p >= 12) continue;
            double xs[6];
            for (int m = 0; m < 6; ++m) xs[m] = x[3 * m + w];
            expect += imdct_reference(xs, 12, p) * std::sin(M_PI / 12 * (p + 0.5));
          }
        }
        if ((sb & 1) && (t & 1)) expect = -expect;  // frequency inversion
        worst = std::max(worst, std::fabs(unit[32 * t + sb] / 16777216.0 - expect));
      }
      EXPECT_LT(worst, 1e-6) << (mpeg25_8k ? "MPEG-2.5 8 kHz" : "MPEG-1") << " subband " << sb;
    }
  }
}

TEST(MpegAudioLayer3, ExtremeLinesAndSamplesStayDefined) {
  // Hostile streams can put any 32-bit value into the lines: the transforms
  // and the filter bank wrap or saturate but never overflow (UBSan watches),
  // and they give the same result every time.
  const int32_t extremes[4] = {INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
  auto run = [&](int type, std::vector<int32_t>* pcm) {
    auto state = std::make_unique<MpaLayer3State>();
    std::memset(state.get(), 0, sizeof *state);
    for (int i = 0; i < 576; ++i) {
      state->lines[0][i] = extremes[(i * 7 / 3) & 3];
      state->overlap[0][i] = extremes[(i / 5) & 3];
    }
    state->nonzero[0] = 576;
    MpaGranuleInfo g{};
    g.window_switching = type != 0;
    g.block_type = static_cast<uint8_t>(type);
    pcm->assign(576, 0);
    mpa_Layer3Hybrid(state.get(), g, 0, false, pcm->data());
    MpaSynthHistory h{};
    mpa_Synthesize(&h, pcm->data(), 18);
  };
  int saturated = 0;
  for (int type : {0, 1, 2, 3}) {
    std::vector<int32_t> a, b;
    run(type, &a);
    run(type, &b);
    EXPECT_TRUE(a == b) << "block type " << type;
    for (int32_t v : a) saturated += v == INT32_MAX || v == INT32_MIN;
  }
  EXPECT_GT(saturated, 0);
  int32_t x[18], y[18], z[18];
  for (int k = 0; k < 18; ++k) x[k] = extremes[k & 1];
  mpa_Dct4_18(x, y);
  mpa_Dct4_18(x, z);
  EXPECT_TRUE(std::equal(y, y + 18, z));
}

// The two-subband inverse MDCT gives the portable one's samples and overlap
// bit for bit: every block type, mixed blocks, line counts that end inside
// a pair of subbands, quiet and loud lines and hostile ones of any 32-bit
// value, granule after granule.
TEST(MpegAudioLayer3, VectorTransformsMatchThePortableOne) {
  std::mt19937 rng(1080);
  auto fast = std::make_unique<MpaLayer3State>();
  auto portable = std::make_unique<MpaLayer3State>();
  std::memset(fast.get(), 0, sizeof *fast);
  std::memset(portable.get(), 0, sizeof *portable);
  for (int granule = 0; granule < 400; ++granule) {
    const int kind = (granule / 25) % 4;
    const int nz = static_cast<int>(rng() % 577);
    for (int i = 0; i < 576; ++i) {
      uint32_t r = static_cast<uint32_t>(rng());
      int32_t v = 0;
      if (i < nz) {
        if (kind == 0) v = static_cast<int32_t>(r % (1u << 21)) - (1 << 20);       // quiet
        else if (kind == 1) v = static_cast<int32_t>(r % (1u << 25)) - (1 << 24);  // up to full scale
        else if (kind == 2) v = (r & 1 ? 1 : -1) * static_cast<int32_t>(r >> 4);   // saturating
        else v = static_cast<int32_t>(r);                                          // anything
      }
      fast->lines[0][i] = portable->lines[0][i] = v;
    }
    fast->nonzero[0] = portable->nonzero[0] = nz;
    MpaGranuleInfo g{};
    const int type = static_cast<int>(rng() % 5);  // 4: mixed
    g.window_switching = type != 0;
    g.block_type = static_cast<uint8_t>(type == 4 ? 2 : type);
    g.mixed_block = type == 4;
    const bool mpeg25_8k = granule & 1;
    std::vector<int32_t> a(576), b(576);
    mpa_Layer3Hybrid(fast.get(), g, 0, mpeg25_8k, a.data());
    mpa_Layer3HybridPortable(portable.get(), g, 0, mpeg25_8k, b.data());
    ASSERT_TRUE(a == b) << "granule " << granule << " block type " << type << " lines " << nz;
    ASSERT_TRUE(std::equal(fast->overlap[0], fast->overlap[0] + 576, portable->overlap[0])) << "granule " << granule;
  }
}

// Alias reduction: the vector butterflies give the portable ones' lines bit
// for bit, for quiet, loud and hostile lines and every boundary count; and
// they are the standard's butterflies within a step of Q24.
TEST(MpegAudioLayer3, VectorAliasReductionMatchesThePortableOneAndTheStandard) {
  const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  std::mt19937 rng(1081);
  for (int run = 0; run < 400; ++run) {
    const int kind = run % 3;
    const int boundaries = 1 + run % 31;
    std::vector<int32_t> a(576);
    for (int32_t& v : a) {
      const uint32_t r = static_cast<uint32_t>(rng());
      v = kind == 0   ? static_cast<int32_t>(r % (1u << 25)) - (1 << 24)
          : kind == 1 ? static_cast<int32_t>(r >> 1)
                      : static_cast<int32_t>(r);
    }
    std::vector<int32_t> b = a, before = a;
    mpa_Layer3AliasReduce(a.data(), boundaries);
    mpa_Layer3AliasReducePortable(b.data(), boundaries);
    ASSERT_TRUE(a == b) << "run " << run;
    if (kind != 0) continue;
    for (int sb = 0; sb < boundaries; ++sb)
      for (int i = 0; i < 8; ++i) {
        const double cs = 1 / std::sqrt(1 + c[i] * c[i]), ca = c[i] * cs;
        const double up = before[18 * sb + 17 - i], down = before[18 * (sb + 1) + i];
        ASSERT_NEAR(a[18 * sb + 17 - i], up * cs - down * ca, 1.0) << sb << " " << i;
        ASSERT_NEAR(a[18 * (sb + 1) + i], down * cs + up * ca, 1.0) << sb << " " << i;
      }
  }
}

// ---- Synthesis and output --------------------------------------------------------------

// The standard's synthesis in double precision.
struct ReferenceSynthesis {
  double v[1024] = {};
  void slot(const double* s, double* out) {
    std::memmove(v + 64, v, sizeof(double) * 960);
    for (int i = 0; i < 64; ++i) {
      double sum = 0;
      for (int k = 0; k < 32; ++k) sum += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * s[k];
      v[i] = sum;
    }
    for (int j = 0; j < 32; ++j) {
      double sum = 0;
      for (int i = 0; i < 8; ++i)
        sum += v[128 * i + j] * mpa_SynthWindow(64 * i + j) / 65536.0 +
               v[128 * i + 96 + j] * mpa_SynthWindow(64 * i + 32 + j) / 65536.0;
      out[j] = sum;
    }
  }
};

TEST(MpegAudioSynthesis, EqualsTheStandardsFilterBankWithinQ31Precision) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  MpaSynthHistory h{};
  ReferenceSynthesis ref;
  double worst = 0;
  for (int slot = 0; slot < 64; ++slot) {
    int32_t io[32];
    double s[32], out[32];
    for (int k = 0; k < 32; ++k) {
      io[k] = static_cast<int32_t>(std::lround(u(rng) * (k < 12 ? 1 : 0.1) * (1 << 24)));
      s[k] = io[k] / 16777216.0;
    }
    mpa_Synthesize(&h, io, 1);
    ref.slot(s, out);
    for (int j = 0; j < 32; ++j)
      if (std::fabs(out[j]) < 0.99) worst = std::max(worst, std::fabs(io[j] / 2147483648.0 - out[j]));
  }
  EXPECT_LT(worst, 1.0 / (1 << 20));  // 1/32 of a 16-bit step
}

// The vector windowing gives the portable one's samples bit for bit: quiet
// and loud slots, slots whose matrixed values saturate, and hostile ones of
// any 32-bit values whose sums wrap.
TEST(MpegAudioSynthesis, VectorWindowingMatchesThePortableOne) {
  std::mt19937 rng(108);
  MpaSynthHistory fast{}, portable{};
  for (int slot = 0; slot < 2000; ++slot) {
    int32_t a[32], b[32];
    int kind = (slot / 50) % 4;
    for (int k = 0; k < 32; ++k) {
      uint32_t r = static_cast<uint32_t>(rng());
      if (kind == 0) a[k] = static_cast<int32_t>(r % (1u << 21)) - (1 << 20);       // quiet
      else if (kind == 1) a[k] = static_cast<int32_t>(r % (1u << 25)) - (1 << 24);  // up to full scale
      else if (kind == 2) a[k] = (r & 1 ? 1 : -1) * static_cast<int32_t>(r >> 4);   // saturating
      else a[k] = static_cast<int32_t>(r);                                          // anything
      b[k] = a[k];
    }
    mpa_Synthesize(&fast, a, 1);
    mpa_SynthesizePortable(&portable, b, 1);
    ASSERT_TRUE(std::equal(a, a + 32, b)) << "slot " << slot;
  }
  // Calls of several slots (the vector path matrixes two at a time), as the
  // layers make them and odd counts.
  for (int call = 0; call < 200; ++call) {
    const int counts[] = {2, 3, 12, 18, 36, 1};
    const int slots = counts[call % 6];
    std::vector<int32_t> a(32 * static_cast<size_t>(slots));
    for (int32_t& v : a) v = static_cast<int32_t>(static_cast<uint32_t>(rng()) % (1u << 25)) - (1 << 24);
    if (call % 5 == 4) a[static_cast<size_t>(call) % a.size()] = INT32_MIN;
    std::vector<int32_t> b = a;
    mpa_Synthesize(&fast, a.data(), slots);
    mpa_SynthesizePortable(&portable, b.data(), slots);
    ASSERT_TRUE(a == b) << "call " << call << " of " << slots << " slots";
  }
}

TEST(MpegAudioSynthesis, FullScaleOverflowSaturatesInsteadOfWrapping) {
  // Loud subband samples whose windowed sums pass full scale.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.5, 1.0);
  MpaSynthHistory h{};
  ReferenceSynthesis ref;
  int saturated = 0;
  for (int slot = 0; slot < 64; ++slot) {
    int32_t io[32];
    double s[32], out[32];
    for (int k = 0; k < 32; ++k) {
      double v = (k < 4 ? 1.0 : 0.05) * u(rng) * ((slot / 2) & 1 ? 1 : -1);
      io[k] = static_cast<int32_t>(v * (1 << 24));
      s[k] = io[k] / 16777216.0;
    }
    mpa_Synthesize(&h, io, 1);
    ref.slot(s, out);
    for (int j = 0; j < 32; ++j) {
      if (out[j] > 1.0001) {
        EXPECT_EQ(io[j], INT32_MAX);
        ++saturated;
      } else if (out[j] < -1.0001) {
        EXPECT_EQ(io[j], INT32_MIN);
        ++saturated;
      } else if (std::fabs(out[j]) < 0.999) {
        EXPECT_NEAR(io[j] / 2147483648.0, out[j], 1e-6);
      }
    }
  }
  EXPECT_GT(saturated, 50);
}

TEST_F(ReplayGainOff, MonoStreamsGiveIdenticalLeftAndRight) {
  Decoded d = decode_file(mp3test::vector_path("l3-si.bit"));
  ASSERT_GT(d.pcm.size(), 10000u);
  bool nonzero = false;
  for (size_t i = 0; i < d.pcm.size(); i += 2) {
    ASSERT_EQ(d.pcm[i], d.pcm[i + 1]);
    nonzero = nonzero || d.pcm[i] != 0;
  }
  EXPECT_TRUE(nonzero);
}

TEST_F(ReplayGainOff, TheRadioGainScalesEverySampleAndSaturates) {
  for (const char* name : {"l3-si.bit", "l3-sin1k0db.bit"}) {
    // The first 30 frames or so.
    std::vector<uint8_t> bytes = file(name);
    bytes.resize(12000);
    Decoded plain = decode_bytes(bytes);
    // Read but not to be applied, or applied with 0 dB: unchanged.
    g_mp3_replay_gain.present = 1;
    g_mp3_replay_gain.factor = mp3_ReplayGainFactor(60);
    EXPECT_TRUE(decode_bytes(bytes).q31[0] == plain.q31[0]);
    g_mp3_replay_gain.apply = 1;
    g_mp3_replay_gain.factor = mp3_ReplayGainFactor(0);
    EXPECT_TRUE(decode_bytes(bytes).q31[0] == plain.q31[0]);
    // +6.0 dB.
    g_mp3_replay_gain.factor = mp3_ReplayGainFactor(60);
    Decoded loud = decode_bytes(bytes);
    std::memset(&g_mp3_replay_gain, 0, sizeof g_mp3_replay_gain);
    ASSERT_EQ(loud.q31[0].size(), plain.q31[0].size());
    size_t clipped = 0;
    for (int c = 0; c < 2; ++c)
      for (size_t i = 0; i < plain.q31[c].size(); ++i) {
        int64_t exact = (static_cast<int64_t>(plain.q31[c][i]) * mp3_ReplayGainFactor(60)) >> 23;
        ASSERT_EQ(loud.q31[c][i], mpa_saturate(exact)) << name << " sample " << i;
        if (exact > INT32_MAX || exact < INT32_MIN) ++clipped;
      }
    if (std::string(name) == "l3-sin1k0db.bit") {
      EXPECT_GT(clipped, 1000u);  // the full-scale sine clips
    }
  }
}

// ---- Illegal, cut and fuzzed streams ---------------------------------------------------

struct Illegal {
  const char* name;
  uint32_t frames;  // decoded
};

TEST_F(ReplayGainOff, IllegalAndNonstandardFilesEndCleanly) {
  // clang-format off
  const Illegal files[] = {
      {"ILL2_center2", 0},        {"ILL2_dual", 0},           {"ILL2_dynx22", 0},
      {"ILL2_dynx32", 0},         {"ILL2_overalloc1", 0},     {"ILL2_prediction", 0},
      {"ILL2_scf63", 0},          {"ILL2_tca21", 0},          {"ILL2_tca30", 0},
      {"ILL2_tca31_PC", 0},       {"ILL2_tca31_mtx0", 0},     {"ILL2_tca32_PC", 0},
      {"ILL2_wrongcrc", 0},       {"ILL4_sync", 0},           {"ILL4_wrong_length1", 0},
      {"ILL4_wrongcrc", 0},       {"ILL2_overalloc2", 0},     {"ILL2_ext_switching", 9},
      {"ILL2_layer1", 3},         {"l2-nonstandard-free_format", 49}, {"l2-nonstandard-test32-size", 63},
      {"l3-nonstandard-compl-sideinfo-bigvalues", 216},        {"l3-nonstandard-compl-sideinfo-size", 0},
      {"l3-nonstandard-big-iscf", 0}, {"l3-nonstandard-sideinfo-size", 1},
      {"l3-nonstandard-vbrtag-empty", 0}, {"l3-nonstandard-vbrtag-only", 0},
      {"l3-nonstandard-vbrtag-corrupted", 0}, {"l3-nonstandard-id3v1", 0},
      {"l3-nonstandard-id3v2", 0}, {"l3-nonstandard-id3v2-only", 0},
      {"l3-nonstandard-apetag", 0}, {"l3-nonstandard-small", 0},
  };
  // clang-format on
  for (const Illegal& f : files) {
    Decoded d = decode_file(mp3test::vector_path(std::string(f.name) + ".bit"));
    ASSERT_TRUE(d.ok) << f.name;
    EXPECT_TRUE(d.end_code == kMpaEndOfFileSearching || d.end_code == kMpaEndOfFileInFrame)
        << f.name << " " << int(d.end_code);
    if (f.frames) {
      EXPECT_EQ(d.frames, f.frames) << f.name;
      if (!std::strcmp(f.name, "l3-nonstandard-sideinfo-size")) {
        EXPECT_TRUE(mp3test::silent(d, 0));  // its CRC fails
      }
    } else if (std::strcmp(f.name, "l3-nonstandard-compl-sideinfo-size") &&
               std::strcmp(f.name, "l3-nonstandard-big-iscf")) {
      EXPECT_EQ(d.frames, 0u) << f.name << " frames " << d.frames;
    }
  }
}

// Every stream of the vectors folder, a file added there later too, decodes
// to its end and stops with an end-of-file code.
TEST_F(ReplayGainOff, EveryStreamOfTheFolderEndsCleanly) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(mp3test::vectors_dir().c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bit") == 0) names.push_back(n);
    }
    closedir(dir);
  }
  ASSERT_GE(names.size(), 60u);
  for (const std::string& name : names) {
    Decoded d = decode_file(mp3test::vector_path(name));
    ASSERT_TRUE(d.ok) << name;
    EXPECT_TRUE(d.end_code == kMpaEndOfFileSearching || d.end_code == kMpaEndOfFileInFrame)
        << name << " " << int(d.end_code);
  }
}

TEST_F(ReplayGainOff, CutStreamsDecodeTheirWholeFramesAsTheFullStream) {
  mp3test::ScratchDir dir;
  for (const char* name : {"l1-fl1.bit", "l2-fl10.bit", "l3-compl.bit", "l3-he_free.bit"}) {
    std::string path = mp3test::vector_path(name);
    Decoded full = decode_file(path);
    size_t size = mp3test::read_file(path).size();
    for (size_t cut : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{100}, size_t{417}, size_t{1001}, size_t{4099},
                       size / 5, size - 1}) {
      std::string out = dir.file("cut.bit");
      ASSERT_TRUE(mp3test::run("head -c " + std::to_string(cut) + " '" + path + "' > '" + out + "'"));
      Decoded d = decode_file(out);
      ASSERT_TRUE(d.ok) << name << " cut at " << cut;
      EXPECT_TRUE(d.end_code == kMpaEndOfFileSearching || d.end_code == kMpaEndOfFileInFrame) << name << " " << cut;
      EXPECT_LE(d.frames, full.frames);
      EXPECT_TRUE(same_units(full, d, 0, d.units.size())) << name << " cut at " << cut;
    }
  }
}

TEST_F(ReplayGainOff, FuzzedStreamsDecodeWithoutFault) {
  mp3test::ScratchDir dir;
  int runs = 0;
  // The first 12000 bytes of each (the whole of l2-fl14's 16 frames' worth).
  for (const char* name : {"l1-fl5.bit", "l2-fl14.bit", "l3-he_mode.bit", "M2L3_noise.bit", "l3-test46.bit"})
    for (int seed = 1; seed <= 8; ++seed) {
      std::string out = dir.file("fuzzed.bit");
      std::string ratio = seed & 1 ? "0.001" : "0.01";
      ASSERT_TRUE(mp3test::run("head -c 12000 '" + mp3test::vector_path(name) + "' | zzuf -s " + std::to_string(seed) +
                               " -r " + ratio + " > '" + out + "'"));
      Decoded d = decode_file(out);
      ASSERT_TRUE(d.ok) << name << " seed " << seed;
      EXPECT_TRUE(d.end_code == kMpaEndOfFileSearching || d.end_code == kMpaEndOfFileInFrame) << name << " " << seed;
      ++runs;
    }
  EXPECT_EQ(runs, 40);
}

}  // namespace
