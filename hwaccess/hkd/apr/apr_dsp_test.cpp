// The sound processors against SciPy's designs and responses (the fixture
// step writes them, see apr_reference.py), and their fixed-point edges.
#include <climits>
#include <cmath>
#include <functional>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/hkd/apr/apr_dsp.h"

namespace {

// Reads the reference file once, on the first call. Each line is a key followed by its numbers,
// and lines that repeat a key append to the same vector. A file that cannot be opened leaves the
// table empty, which then shows up as missing keys in R.
const std::map<std::string, std::vector<double>>& ref() {
  static const auto table = [] {
    std::map<std::string, std::vector<double>> t;
    std::ifstream in(VYR_APR_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string key;
      s >> key;
      double v;
      while (s >> v) t[key].push_back(v);
    }
    return t;
  }();
  return table;
}
// A missing key records a failure and returns an empty vector rather than stopping the test, so
// callers that read several values assert the size first.
const std::vector<double>& R(const std::string& key) {
  static const std::vector<double> none;
  auto it = ref().find(key);
  EXPECT_NE(it, ref().end()) << key;
  return it == ref().end() ? none : it->second;
}

using Stage = std::function<void(void* buf, uint32_t bytes)>;

// A stereo sine (the same on both channels of each pair) through a stage
// in blocks of 256 frames; the output's amplitude on channel `ch` over the
// last half second, by a least-squares fit, relative to the input's.
double response(const Stage& stage, double f, uint32_t rate, double amplitude, uint32_t bps, uint32_t stride,
                uint32_t ch = 0) {
  // One second of signal, cut to whole blocks: at 48000 Hz 187 blocks run, and the blocks from
  // frame 24064 on are measured.
  const uint32_t frames = rate, block = 256;
  std::vector<uint8_t> buf(block * stride * bps);
  double sc = 0, cc = 0;
  uint32_t counted = 0;
  for (uint32_t n0 = 0; n0 + block <= frames; n0 += block) {
    for (uint32_t n = 0; n < block; ++n) {
      // The phase follows the absolute frame number, so the sine runs on without a jump between
      // blocks while the stage carries its history over.
      double v = amplitude * std::sin(2 * M_PI * f * (n0 + n) / rate);
      for (uint32_t c = 0; c < stride; ++c) {
        if (bps == 2) {
          reinterpret_cast<int16_t*>(buf.data())[n * stride + c] = static_cast<int16_t>(std::lround(v));
        } else {
          // The 16-bit amplitude moves to the top half of the word, so both widths drive the stage
          // at the same relative level; the read-back divides by 65536 again.
          reinterpret_cast<int32_t*>(buf.data())[n * stride + c] = static_cast<int32_t>(std::lround(v * 65536));
        }
      }
    }
    stage(buf.data(), static_cast<uint32_t>(buf.size()));
    // The first half second is processed but not measured, which keeps the filter's starting
    // transient out of the fit.
    if (n0 < frames / 2) continue;
    for (uint32_t n = 0; n < block; ++n) {
      double y = bps == 2 ? reinterpret_cast<int16_t*>(buf.data())[n * stride + ch]
                          : reinterpret_cast<int32_t*>(buf.data())[n * stride + ch] / 65536.0;
      double ph = 2 * M_PI * f * (n0 + n) / rate;
      sc += y * std::sin(ph);
      cc += y * std::cos(ph);
      ++counted;
    }
  }
  // Over many periods a sine of amplitude A correlates with a unit sine to A/2 per frame, hence
  // the factor 2. Combining the sine and cosine sums makes the result independent of the stage's
  // phase shift.
  return 2 * std::hypot(sc, cc) / counted / amplitude;
}

// ---- Bass management and loudness ------------------------------------------------------

TEST(AprLrs, TablesAreTheButterworthSectionsOfScipy) {
  // The tables must match exactly, with no tolerance. The low-pass and high-pass share their gamma
  // and beta references because both have the same poles; alpha alone differs.
  for (int i = 0; i < 20; ++i) {
    const auto& r = R("lrs." + std::to_string(i));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(LRS_LPF_Alfa[i], r[0]) << i;
    EXPECT_EQ(LRS_HPF_Alfa[i], r[1]) << i;
    EXPECT_EQ(LRS_LPF_Gama[i], r[2]) << i;
    EXPECT_EQ(LRS_HPF_Gama[i], r[2]) << i;
    EXPECT_EQ(LRS_LPF_Beta[i], r[3]) << i;
    EXPECT_EQ(LRS_HPF_Beta[i], r[3]) << i;
  }
  // Setting 0 at 48 kHz.
  EXPECT_EQ(LRS_LPF_Alfa[2], 228);
  EXPECT_EQ(LRS_HPF_Alfa[2], 8326721);
  EXPECT_EQ(LRS_LPF_Gama[2], 16652986);
  EXPECT_EQ(LRS_LPF_Beta[2], 8265291);
}

TEST(AprLrs, SubwooferLowPassAndSideHighPassesFollowTheReference) {
  for (uint32_t bps : {2u, 4u}) {
    for (int f : {40, 80, 400}) {
      // Each measurement gets a fresh record, since a run leaves its filter history behind and the
      // next sine starts from phase 0.
      LRS_REC lo{}, hi{};
      ASSERT_EQ(LRSInit(&lo, 0, 0x7FFFFFFF, 0x7FFFFFFF), 0);
      ASSERT_EQ(LRSInit(&hi, 0, 0x7FFFFFFF, 0x7FFFFFFF), 0);
      auto run = [](LRS_REC* r, uint32_t b) {
        return [r, b](void* buf, uint32_t n) { EXPECT_EQ(LRSProc(r, buf, buf, n, b, 48000, 4, 0, 2), 0); };
      };
      // With output offset 2 in a stride of 4, the low-passed signal is read from channel 2, while
      // the high-passed sides stay in place and are read from channel 1.
      EXPECT_NEAR(response(run(&lo, bps), f, 48000, 8000, bps, 4, 2), R("lrs.lp." + std::to_string(f))[0], 0.01)
          << f << " Hz, " << bps;
      EXPECT_NEAR(response(run(&hi, bps), f, 48000, 8000, bps, 4, 1), R("lrs.hp." + std::to_string(f))[0], 0.01)
          << f << " Hz, " << bps;
    }
  }
  // Channel 3 is silent; other rates and settings beyond the tables refuse.
  LRS_REC r{};
  ASSERT_EQ(LRSInit(&r, 1, 0x7FFFFFFF, 0x7FFFFFFF), 0);
  // Channels 2 and 3 start at 5, so a zero in channel 3 proves that the stage wrote it.
  int16_t frame[8] = {1000, 1000, 5, 5, 1000, 1000, 5, 5};
  EXPECT_EQ(LRSProc(&r, frame, frame, sizeof frame, 2, 48000, 4, 0, 2), 0);
  EXPECT_EQ(frame[3], 0);
  EXPECT_EQ(frame[7], 0);
  // The copy is taken after the successful call, so the comparison shows that the two refused
  // rates changed nothing.
  int16_t copy[8];
  std::memcpy(copy, frame, sizeof frame);
  EXPECT_EQ(LRSProc(&r, frame, frame, sizeof frame, 2, 96000, 4, 0, 2), -1);
  EXPECT_EQ(LRSProc(&r, frame, frame, sizeof frame, 2, 88200, 4, 0, 2), -1);
  EXPECT_EQ(std::memcmp(copy, frame, sizeof frame), 0);
  EXPECT_EQ(LRSInit(&r, 4, 1, 1), -1);
  // The value comes from the accepted call above with setting 1; the refused setting 4 must not
  // have replaced it.
  EXPECT_EQ(r.lp.setting, 1);
}

TEST(AprLoudness, ResponseOfEachClassAndItsRateRanges) {
  for (uint32_t rate : {44100u, 48000u}) {
    for (int f : {100, 1000, 5000}) {
      for (uint32_t bps : {2u, 4u}) {
        LOUDNESS_REC rec{};
        LoudnessConfig(&rec, 1);
        auto stage = [&](void* buf, uint32_t n) { EXPECT_EQ(LoudnessProc(&rec, buf, buf, n, bps, rate, 2, 0, 0), 0); };
        std::string key = "loud." + std::to_string(rate) + "." + std::to_string(f);
        EXPECT_NEAR(response(stage, f, rate, 8000, bps, 2), R(key)[0], 0.01) << key << " " << bps;
      }
    }
  }
  // Class limits are inclusive at the top, so the table probes both sides of each one: 32000 is
  // still class 0 and 32001 is class 1.
  struct {
    uint32_t rate, cls;
  } classes[] = {{8000, 0},  {32000, 0}, {32001, 1}, {44100, 1}, {44101, 2},
                 {48000, 2}, {48001, 3}, {88100, 3}, {88101, 4}, {96000, 4}};
  for (auto c : classes) EXPECT_EQ(LoudnessRateClass(c.rate), c.cls) << c.rate;
}

// A full-scale square wave: every output within +-32767, both reached.
void expect_saturates(const Stage& stage) {
  std::vector<int16_t> buf(2 * 2048);
  int lo = 0, hi = 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Half periods of 24 frames make a 1 kHz square wave at 48 kHz, which is the centre frequency
    // of the equaliser band tested with it. The negative half is -32768, so a stage that passes
    // its input through unchanged fails too.
    for (size_t n = 0; n < buf.size() / 2; ++n) buf[2 * n] = buf[2 * n + 1] = (n / 24) % 2 ? 32767 : -32768;
    stage(buf.data(), static_cast<uint32_t>(buf.size() * 2));
    for (int16_t v : buf) {
      // ASSERT_NE returns from the enclosing function, which is why this helper has to return
      // void.
      ASSERT_NE(v, -32768);
      lo = std::min<int>(lo, v);
      hi = std::max<int>(hi, v);
    }
  }
  // Both limits must be reached as well as kept, so the helper suits stages that boost or at least
  // overshoot, not one whose gain stays below unity.
  EXPECT_EQ(lo, -32767);
  EXPECT_EQ(hi, 32767);
}

TEST(AprLoudness, TheConfigurationClearsTheHistoryAndKeepsItsFlag) {
  LOUDNESS_REC rec{};
  // The stale values sit in different channels and different histories, so clearing just one of
  // them would be noticed.
  rec.x[1][2] = 77;
  rec.y[0][3] = -5;
  LoudnessConfig(&rec, 3);
  EXPECT_EQ(rec.Loudness_Flag, 3);
  EXPECT_EQ(rec.x[1][2], 0);
  EXPECT_EQ(rec.y[0][3], 0);
}

TEST(AprSaturation, FullScaleComesOutAtPlusMinus32767NeverMinus32768) {
  LOUDNESS_REC loud{};
  expect_saturates([&](void* b, uint32_t n) { LoudnessProc(&loud, b, b, n, 2, 48000, 2, 0, 0); });
  PEQ_BAND band{};
  PEQInit(&band, 0, 1000, 10, 96, 0);
  expect_saturates([&](void* b, uint32_t n) { PEQProc(&band, b, b, n, 2, 48000, 2, 0, 0); });
  TONE_REC tone{};
  StereoToneCtrlInit(&tone, 12, 12, 6, 100, 10000);
  expect_saturates([&](void* b, uint32_t n) { StereoToneCtrlProc(&tone, b, b, n, 2, 48000, 2, 0, 0); });
  // The gain control cannot use the square wave helper: even at its highest gain 32767 x
  // 0x7FFFFFFF >> 31 is 32766, so +32767 is never reached.
  AGC_REC agc{};
  AGC_Reset(&agc);
  ASSERT_EQ(AGC_Config(&agc, 0, 1, 1, 1, 0), 0);
  // Unity gain at most: the gain control never produces -32768 either.
  std::vector<int16_t> buf(512, -32768);
  AGC_Proc(&agc, buf.data(), buf.data(), 1024, 2, 48000, 2, 0, 0);
  for (int16_t v : buf) ASSERT_GE(v, -32767);
}

// ---- Equaliser ---------------------------------------------------------------------------

struct EqCase {
  // The name is part of the reference keys, as in peq.peak1k.48000. A case that is renamed or gets
  // other parameters needs matching reference data.
  const char* name;
  int32_t type, fc, q10, gain;
};
constexpr EqCase kEq[] = {{"peak1k", 0, 1000, 10, 48},
                          {"peak15k", 0, 15000, 20, 80},
                          {"peakcut", 2, 3000, 7, -96},
                          {"lowshelf", 1, 200, 10, 64},
                          {"highshelf", 5, 6000, 10, -64}};

TEST(AprPeq, CoefficientsWithinOneLsbOfTheReferenceAbovePiOverTwoToo) {
  // The order has to follow the columns of alpha, beta and gamma in PEQ_BAND, because the same
  // index picks the rate's key and the coefficient.
  const uint32_t rates[3] = {32000, 44100, 48000};
  for (const EqCase& c : kEq) {
    PEQ_BAND b{};
    ASSERT_EQ(PEQInit(&b, c.type, c.fc, c.q10, c.gain, 0), 0);
    for (int i = 0; i < 3; ++i) {
      const auto& r = R(std::string("peq.") + c.name + "." + std::to_string(rates[i]));
      ASSERT_EQ(r.size(), 4u);
      EXPECT_NEAR(b.alpha[i], r[0], 1) << c.name << " " << rates[i];
      EXPECT_NEAR(b.beta[i], r[1], 1) << c.name << " " << rates[i];
      EXPECT_NEAR(b.gamma[i], r[2], 1) << c.name << " " << rates[i];
      EXPECT_NEAR(b.gainK, r[3], 1) << c.name;
    }
  }
  // A 15 kHz peak at 48 kHz has an angle above pi/2: its cosine is negative.
  double co, si, ta;
  // The angle is 0.625 pi, about 1.96 rad.
  ASSERT_EQ(cordic_cos_sin_tan(2 * M_PI * 15000 / 48000, &co, &si, &ta), 0);
  EXPECT_NEAR(co, std::cos(2 * M_PI * 15000 / 48000), 1e-7);
  EXPECT_NEAR(si, std::sin(2 * M_PI * 15000 / 48000), 1e-7);
  // -4 rad lies below -pi, so the angle has to be reduced by a whole turn first; its cosine is
  // negative and its sine positive.
  ASSERT_EQ(cordic_cos_sin_tan(-4.0, &co, &si, &ta), 0);
  EXPECT_NEAR(co, std::cos(-4.0), 1e-7);
  EXPECT_NEAR(si, std::sin(-4.0), 1e-7);
  EXPECT_NEAR(ta, std::tan(-4.0), 1e-6);
  // A null result pointer is refused with -1.
  EXPECT_EQ(cordic_cos_sin_tan(1.0, &co, nullptr, &ta), -1);
  EXPECT_DOUBLE_EQ(powint(2.0, -3), 0.125);
}

TEST(AprPeq, BandsFollowTheReferenceResponse) {
  for (const EqCase& c : kEq) {
    // A quarter of the corner, the corner itself and three times the corner, held to 20 kHz: the
    // 15 kHz peak would otherwise be probed at 45 kHz, above half the sample rate. The quarters
    // are whole numbers, so int(f) in the key loses nothing.
    for (double f : {c.fc / 4.0, double(c.fc), std::min(c.fc * 3.0, 20000.0)}) {
      for (uint32_t bps : {2u, 4u}) {
        PEQ_BAND b{};
        PEQInit(&b, c.type, c.fc, c.q10, c.gain, 0);
        auto stage = [&](void* buf, uint32_t n) { EXPECT_EQ(PEQProc(&b, buf, buf, n, bps, 48000, 2, 0, 0), 0); };
        std::string key = std::string("peq.") + c.name + ".resp." + std::to_string(int(f));
        // The amplitude of 6000 leaves room for a gain of about 5.4 before 16-bit samples
        // saturate. The tolerance is 1 % of the expected response plus a small constant, which
        // keeps it usable where a cut makes that response small.
        EXPECT_NEAR(response(stage, f, 48000, 6000, bps, 2, 1), R(key)[0], 0.01 * R(key)[0] + 0.002)
            << key << " " << bps;
      }
    }
  }
}

TEST(AprPeq, AttenuationLimitsAndInactiveRates) {
  struct {
    int32_t pre;
    int32_t atten;
  } at[] = {{3, 0x7FFFFFFF},  {0, 0x7FFFFFFF}, {-1, 1913946816}, {-20, 214748365},
            {-24, 135497058}, {-25, 0},        {-1000, 0},       {INT32_MIN, 0}};
  for (auto a : at) {
    PEQ_BAND b{};
    PEQInit(&b, 0, 1000, 10, 0, a.pre);
    EXPECT_EQ(b.atten, a.atten) << a.pre;
  }
  // Gain 0: K = 1, the band passes the attenuated input; a muted band is silent.
  PEQ_BAND b{};
  PEQInit(&b, 0, 1000, 10, 0, -6);
  EXPECT_EQ(b.gainK, 1 << 24);
  int16_t s[4] = {10000, -10000, 20000, 4};
  PEQProc(&b, s, s, sizeof s, 2, 44100, 2, 0, 0);
  // The expected value follows the sample through the 24-bit domain: times 256, times the Q31
  // attenuation, then back by 8 bits. With K = 1 the filter branch adds nothing to it.
  EXPECT_EQ(s[0], static_cast<int16_t>((static_cast<int64_t>(PEQ_AttenTable[6]) * 10000 * 256 >> 31) >> 8));
  // The band is given a boost along with the mute, and the samples still hold the non-zero output
  // of the previous call, so the silence can come from the muting alone.
  PEQInit(&b, 0, 1000, 10, 40, -30);
  PEQProc(&b, s, s, sizeof s, 2, 48000, 2, 0, 0);
  EXPECT_EQ(s[0] | s[1] | s[2] | s[3], 0);
  // Q and gain limits; other rates and type 6 leave the input.
  PEQ_BAND lim{}, ref{};
  PEQInit(&lim, 0, 1000, 0, 400, 0);
  PEQInit(&ref, 0, 1000, 1, 160, 0);
  EXPECT_EQ(std::memcmp(lim.alpha, ref.alpha, sizeof lim.alpha), 0);
  EXPECT_EQ(lim.gainK, ref.gainK);
  PEQInit(&lim, 0, 1000, 999, -400, 0);
  PEQInit(&ref, 0, 1000, 200, -160, 0);
  EXPECT_EQ(std::memcmp(lim.beta, ref.beta, sizeof lim.beta), 0);
  int16_t keep[4] = {1, 2, 3, 4};
  PEQInit(&b, 0, 1000, 10, 80, 0);
  // An unsupported rate answers -1 but a switched-off band answers 0, because off is a valid
  // setting. The sum below is taken after both calls and covers them together.
  EXPECT_EQ(PEQProc(&b, keep, keep, sizeof keep, 2, 96000, 2, 0, 0), -1);
  PEQInit(&b, 6, 1000, 10, 80, 0);
  EXPECT_EQ(PEQProc(&b, keep, keep, sizeof keep, 2, 48000, 2, 0, 0), 0);
  EXPECT_EQ(keep[0] + keep[1] + keep[2] + keep[3], 10);
}

// ---- Tone control ----------------------------------------------------------------------

TEST(AprTone, TablesMatchTheReferenceRowsAndLimits) {
  struct {
    int corner, fs;
    const ToneCoeffRow* table;
  } tables[] = {{100, 32000, bass_100_32000},     {100, 44100, bass_100_44100},     {100, 48000, bass_100_48000},
                {400, 32000, bass_400_32000},     {400, 44100, bass_400_44100},     {400, 48000, bass_400_48000},
                {10000, 32000, treble_10K_32000}, {10000, 44100, treble_10K_44100}, {10000, 48000, treble_10K_48000},
                {4000, 32000, treble_4K_32000},   {4000, 44100, treble_4K_44100},   {4000, 48000, treble_4K_48000}};
  for (auto& t : tables) {
    for (int g = -15; g <= 15; ++g) {
      // Rows run from -15 to 15 dB, so a gain sits at index gain + 15 and row 31 is the end mark.
      const ToneCoeffRow& row = t.table[g + 15];
      const auto& r = R("tone." + std::to_string(t.corner) + "." + std::to_string(t.fs) + "." + std::to_string(g));
      ASSERT_EQ(r.size(), 3u);
      EXPECT_EQ(row.gain, g);
      EXPECT_EQ(row.alpha, r[0]);
      EXPECT_EQ(row.beta, r[1]);
      EXPECT_EQ(row.K, r[2]);
    }
    EXPECT_EQ(t.table[31].gain, 0x7FFFFFFF);
    // Gains beyond the table are held to its end rows: 40 finds the +15 dB row, not the end mark,
    // and -40 finds the first.
    EXPECT_EQ(FindCoeff(t.table, 40)->K, t.table[30].K);
    EXPECT_EQ(FindCoeff(t.table, -40), &t.table[0]);
  }
  // Index 15 is the 0 dB row, where K is 1.0 in Q24, or 16777216.
  EXPECT_EQ(bass_100_48000[15].alpha, 216778);
  EXPECT_EQ(bass_100_48000[15].beta, 16343658);
  EXPECT_EQ(bass_100_48000[15].K, 16777216);
  // Entry n stands for n - 40 dB, split into an integer and a Q31 fraction. Entry 0 is 0.01, entry
  // 40 is exactly 1, and entry 46 is 1.9953, so its integer is 1 and its fraction 0.9953.
  EXPECT_EQ(LevelTable[0].integer, 0);
  EXPECT_EQ(LevelTable[0].frac, 21474836);
  EXPECT_EQ(LevelTable[40].integer, 1);
  EXPECT_EQ(LevelTable[40].frac, 0);
  EXPECT_EQ(LevelTable[46].integer, 1);
  EXPECT_NEAR(LevelTable[46].frac, 2137309545, 2);
  EXPECT_EQ(LevelTable[61].integer, 10);
  EXPECT_EQ(LevelTable[61].frac, LevelTable[60].frac);
  // A rate takes the first row that is not below it, and rates above the last row take that row:
  // 8000 finds 32000, while 44101 and 96000 find 48000.
  EXPECT_EQ(FindSampleRate(8000)->rate, 32000);
  EXPECT_EQ(FindSampleRate(44101)->rate, 48000);
  EXPECT_EQ(FindSampleRate(96000)->rate, 48000);
}

TEST(AprTone, LevelBassAndTrebleFollowTheReferenceResponse96kUsesThe48kColumn) {
  for (int f : {50, 1000, 12000}) {
    for (uint32_t bps : {2u, 4u}) {
      TONE_REC t{};
      StereoToneCtrlInit(&t, 9, -6, -3, 100, 10000);
      auto stage = [&](void* b, uint32_t n) { EXPECT_EQ(StereoToneCtrlProc(&t, b, b, n, bps, 48000, 2, 0, 0), 0); };
      std::string key = "tone.resp." + std::to_string(f);
      EXPECT_NEAR(response(stage, f, 48000, 6000, bps, 2, 1), R(key)[0], 0.01 * R(key)[0]) << key << " " << bps;
    }
  }
  TONE_REC a{}, b{};
  StereoToneCtrlInit(&a, 40, -40, 60, 400, 4000);  // held to +15, -15 and +21 dB
  StereoToneCtrlInit(&b, 15, -15, 21, 400, 4000);
  EXPECT_EQ(a.levelInt, 10);
  std::vector<int16_t> x(1024), y;
  for (size_t n = 0; n < x.size(); ++n) x[n] = static_cast<int16_t>(1000 * std::sin(n * 0.05));
  y = x;
  // The two calls differ in the rate and in whether the settings were already within limits, so
  // equal output proves the clamping and the choice of the 48 kHz column at once.
  StereoToneCtrlProc(&a, x.data(), x.data(), 2048, 2, 96000, 2, 0, 0);
  StereoToneCtrlProc(&b, y.data(), y.data(), 2048, 2, 48000, 2, 0, 0);
  EXPECT_EQ(x, y);
}

// A change while running: old settings up to the window, new ones from the
// window on, crossfaded across it.
TEST(AprTone, AChangeWhileRunningSwitchesAtTheFirstZeroCrossingAfterHalfTheFade) {
  const uint32_t frames = 512, bytes = frames * 2 * 2;  // L = 64 for 2048 bytes
  // The right channel is half the left, so both change sign at the same frame and one window suits
  // both.
  auto input = [&](int shift) {
    std::vector<int16_t> v(frames * 2);
    for (uint32_t n = 0; n < frames; ++n) {
      // Positive up to frame 100 + shift, then a strict sign change.
      int16_t s = static_cast<int16_t>(n < 100u + shift ? 3000 + n : -3000 - static_cast<int>(n));
      v[2 * n] = s;
      v[2 * n + 1] = static_cast<int16_t>(s / 2);
    }
    return v;
  };
  // In place, the old settings' output overwrites the input that the new settings still need, so
  // the stage has to keep one of them aside. Both layouts must give the same result.
  for (bool in_place : {true, false}) {
    TONE_REC t{}, old_ref{}, new_ref{};
    StereoToneCtrlInit(&t, 0, 0, 0, 100, 10000);
    StereoToneCtrlInit(&old_ref, 0, 0, 0, 100, 10000);
    // The warm-up gives t and old_ref the same history and makes t count as running; without it
    // the next init would apply at once and there would be nothing to fade.
    std::vector<int16_t> warm = input(0), w2 = warm;
    StereoToneCtrlProc(&t, warm.data(), warm.data(), bytes, 2, 48000, 2, 0, 0);
    StereoToneCtrlProc(&old_ref, w2.data(), w2.data(), bytes, 2, 48000, 2, 0, 0);
    StereoToneCtrlInit(&t, 12, -9, 4, 100, 10000);
    EXPECT_EQ(t.pendingChange, 1);
    // new_ref gets no warm-up: the new settings are expected to start with an empty history at the
    // first frame of the window.
    StereoToneCtrlInit(&new_ref, 12, -9, 4, 100, 10000);

    std::vector<int16_t> in = input(0), out(in.size());
    std::vector<int16_t> a = in, b = in;
    StereoToneCtrlProc(&old_ref, a.data(), a.data(), bytes, 2, 48000, 2, 0, 0);
    // The crossing at frame 100 is the middle of the fade: o = 100 + 32 = 132 is the first frame
    // after the window and w = 132 - 64 = 68 its first frame.
    const uint32_t L = 64, cross = 100, o = cross + L / 2, w = o - L;
    // A stereo 16-bit frame has 4 bytes, so skipping 68 frames leaves 2048 - 272 = 1776 bytes for
    // the new settings.
    StereoToneCtrlProcInt(&new_ref, b.data() + 2 * w, b.data() + 2 * w, bytes - w * 4, 2, 48000, 2, 0, 0);
    if (in_place) {
      StereoToneCtrlProc(&t, in.data(), in.data(), bytes, 2, 48000, 2, 0, 0);
      out = in;
    } else {
      StereoToneCtrlProc(&t, in.data(), out.data(), bytes, 2, 48000, 2, 0, 0);
    }
    EXPECT_EQ(t.pendingChange, 0);
    // Frames before the window are compared on the left channel and frames after it on the right;
    // the window itself is checked on both.
    for (uint32_t n = 0; n < w; ++n) ASSERT_EQ(out[2 * n], a[2 * n]) << n;
    for (uint32_t n = o; n < frames; ++n) ASSERT_EQ(out[2 * n + 1], b[2 * n + 1]) << n;
    for (uint32_t i = 0; i < L; ++i) {
      for (uint32_t c = 0; c < 2; ++c) {
        int32_t oldv = a[2 * (w + i) + c], newv = b[2 * (w + i) + c];
        // The weights add up to 64, and 64 x 1024 is 2^16, so the shift restores the scale. At i =
        // 16 the result is a quarter new and three quarters old. The sum stays below 65536 x 32768
        // and so fits 32 bits.
        int32_t want = (static_cast<int32_t>(i) * (newv * 1024) + static_cast<int32_t>(L - i) * (oldv * 1024)) >> 16;
        ASSERT_EQ(out[2 * (w + i) + c], want) << i;
      }
    }
  }
}

// The level stage and both shelves of one channel sample by sample, as the tone control's arithmetic defines them.
struct ShelfChainReference {
  // One sample of history per shelf, input and output; each channel needs its own object, as step
  // is called once per frame of that channel.
  int64_t bx1 = 0, by1 = 0, tx1 = 0, ty1 = 0;
  int32_t step(const TONE_REC& r, const TONE_SHELF& b, const TONE_SHELF& t, int32_t in, uint32_t bps) {
    const auto clamp = [](int64_t v, int64_t lim) { return v > lim ? lim : v < -lim ? -lim : v; };
    if (bps == 2) {
      // The level is applied as its integer part plus its Q31 fraction and is limited before the
      // shelves, so the bass shelf already sees the saturated sample.
      const int64_t x = clamp(((int64_t{r.levelFrac} * in) >> 31) + int64_t{r.levelInt} * in, 32767);
      const int64_t v = x * 256;
      // The bass shelf adds the previous input to the current one, which makes a low-pass; the
      // treble shelf below subtracts it, which makes a high-pass. Each shelf then adds its branch,
      // times K - 1, to the direct signal, so at 0 dB the branch contributes nothing.
      const int64_t y = (int64_t{b.alpha} * (v + bx1) + int64_t{b.beta} * by1) >> 24;
      // The history is cut to 32 bits because TONE_SHELF stores it in 32-bit fields.
      bx1 = static_cast<int32_t>(v), by1 = static_cast<int32_t>(y);
      // The shift of 32 removes two scales together: 24 bits of Km1 and the 8 bits by which y was
      // raised.
      const int64_t mid = clamp(x + ((y * b.Km1) >> 32), 32767);
      const int64_t u = mid * 256;
      const int64_t z = (int64_t{t.alpha} * u - int64_t{t.alpha} * tx1 + int64_t{t.beta} * ty1) >> 24;
      tx1 = static_cast<int32_t>(u), ty1 = static_cast<int32_t>(z);
      return static_cast<int32_t>(clamp(mid + ((z * t.Km1) >> 32), 32767));
    }
    // The integer part multiplies the sample after its low 8 bits are dropped, while the fraction
    // multiplies the full sample and is shifted afterwards. The order decides the last bit, so it
    // has to stay as it is for an exact match.
    const int64_t x = clamp(int64_t{r.levelInt} * (in >> 8) + ((int64_t{r.levelFrac} * in >> 31) >> 8), 0x7FFFFF);
    const int64_t y = (int64_t{b.alpha} * (x + bx1) + int64_t{b.beta} * by1) >> 24;
    bx1 = static_cast<int32_t>(x), by1 = static_cast<int32_t>(y);
    // The result is limited between the shelves; the following x 256 and >> 8 leave its value
    // unchanged.
    const int64_t u = (clamp(x + ((y * b.Km1) >> 24), 0x7FFFFF) * 256) >> 8;
    const int64_t z = (int64_t{t.alpha} * u - int64_t{t.alpha} * tx1 + int64_t{t.beta} * ty1) >> 24;
    tx1 = static_cast<int32_t>(u), ty1 = static_cast<int32_t>(z);
    return static_cast<int32_t>(clamp(u + ((z * t.Km1) >> 24), 0x7FFFFF) * 256);
  }
};

// Flat shelves (0 dB bass and treble, the set's usual settings) give what the full chain gives at every level, both
// sample widths and a strided layout, the extremes among the samples; so do shelves that are not flat.
TEST(AprTone, FlatShelvesGiveTheFullChainsSamples) {
  const uint32_t frames = 600, stride = 4;
  for (int32_t level : {-40, -6, 0, 5, 21}) {
    for (int32_t bass : {0, 6}) {
      for (uint32_t bps : {2u, 4u}) {
        TONE_REC t{};
        StereoToneCtrlInit(&t, bass, 0, level, 100, 10000);
        // Column 2 holds the 48 kHz shelves, matching the rate passed below.
        const TONE_SHELF* sh = t.shelf[2];
        std::vector<int32_t> in(frames * stride);
        uint32_t seed = 99;
        // A fixed seed and unsigned wrap-around give the same noise on each run, so a failure can
        // be repeated.
        for (int32_t& v : in) v = static_cast<int32_t>(seed = seed * 1103515245u + 12345u);
        // Processing starts at offset 1, so the left channel begins with INT32_MAX followed by
        // INT32_MIN, the largest step there is. The 16-bit copy takes the upper halves and gets
        // 32767 and -32768 in the same places.
        in[0] = INT32_MIN, in[1] = INT32_MAX, in[stride] = INT32_MAX, in[stride + 1] = INT32_MIN;
        std::vector<int16_t> in16(in.size());
        for (size_t k = 0; k < in.size(); ++k) in16[k] = static_cast<int16_t>(in[k] >> 16);
        // The output starts at 7 so that samples the stage must not touch can be told from written
        // ones.
        std::vector<int32_t> out32(in.size(), 7);
        std::vector<int16_t> out16(in.size(), 7);
        void* src = bps == 2 ? static_cast<void*>(in16.data()) : in.data();
        void* dst = bps == 2 ? static_cast<void*>(out16.data()) : out32.data();
        ASSERT_EQ(StereoToneCtrlProc(&t, src, dst, frames * stride * bps, bps, 48000, stride, 1, 1), 0);
        ShelfChainReference ref[2];
        for (uint32_t n = 0; n + 1 < frames; ++n) {
          for (uint32_t c = 0; c < 2; ++c) {
            const uint32_t at = 1 + c + n * stride;
            const int32_t x = bps == 2 ? in16[at] : in[at];
            // The shelves of a column are ordered bass left, treble left, bass right, treble
            // right, so channel c uses entries 2c and 2c + 1.
            const int32_t want = ref[c].step(t, sh[2 * c], sh[2 * c + 1], x, bps);
            ASSERT_EQ(bps == 2 ? out16[at] : out32[at], want) << level << " dB, " << bps << " bytes, frame " << n;
          }
        }
        EXPECT_EQ(bps == 2 ? out16[0] : out32[0], 7) << "a sample outside the channels stays";
      }
    }
  }
}

TEST(AprTone, SilenceDefersTheChangeAndBeforeAnyAudioItAppliesAtOnce) {
  TONE_REC t{};
  StereoToneCtrlInit(&t, 3, 3, 0, 100, 10000);
  EXPECT_EQ(t.pendingChange, 0);
  EXPECT_EQ(t.shelf[2][0].gain, 3);
  std::vector<int16_t> quiet(1024, 0);
  // Processing a block, even a silent one, makes the record count as running, so the next init has
  // to wait as a pending change.
  StereoToneCtrlProc(&t, quiet.data(), quiet.data(), 2048, 2, 48000, 2, 0, 0);
  StereoToneCtrlInit(&t, -6, 0, 0, 100, 10000);
  EXPECT_EQ(t.pendingChange, 1);
  StereoToneCtrlProc(&t, quiet.data(), quiet.data(), 2048, 2, 48000, 2, 0, 0);
  // Zeros contain no strict sign change, so there is no place to fade: the change stays pending
  // and the old bass gain of 3 remains in use.
  EXPECT_EQ(t.pendingChange, 1);
  EXPECT_EQ(t.shelf[2][0].gain, 3);
  // A sign change inside the first L/2 frames does not count either.
  std::vector<int16_t> early(1024, 100);
  // The left channel changes sign in its first frames and is constant afterwards. For 2048 bytes
  // the fade is 64 frames long, so these crossings lie before frame 32, where half a fade does not
  // fit ahead of them.
  for (int n = 0; n < 8; ++n) early[2 * n] = n % 2 ? 100 : -100;
  StereoToneCtrlProc(&t, early.data(), early.data(), 2048, 2, 48000, 2, 0, 0);
  EXPECT_EQ(t.pendingChange, 1);
}

// ---- Gain control ----------------------------------------------------------------------

TEST(AprAgc, TablesMatchTheReference) {
  const auto& db = R("agc.db");
  ASSERT_EQ(db.size(), 97u);
  // Six decimal places of the linear value.
  for (int k = 0; k < 97; ++k) EXPECT_NEAR(dbtable[k], db[k], 5e-7 * 2147483648.0 + 1) << k;
  // The entry after -96 dB is zero, so a threshold of -97 dB means a level of 0.
  EXPECT_EQ(dbtable[97], 0);
  struct {
    int k;
    int32_t v;
  } examples[] = {{0, 0x7FFFFFFF}, {1, 1913946949}, {6, 1076290887}, {20, 214748365},
                  {40, 21474836},  {60, 2147484},   {80, 214748},    {96, 34360}};
  for (auto e : examples) EXPECT_NEAR(dbtable[e.k], e.v, 1e-7 * e.v) << e.k;
  const auto& lg = R("agc.log");
  const auto& al = R("agc.antilog");
  ASSERT_EQ(lg.size(), 1024u);
  ASSERT_EQ(al.size(), 1024u);
  for (int i = 0; i < 1024; ++i) {
    EXPECT_NEAR(LogTable[i], lg[i], 1e-6 * std::fabs(lg[i]) + 1) << i;
    EXPECT_NEAR(antiLogTable[i], al[i], 1e-6 * al[i] + 1) << i;
  }
  // The reference covers 1024 entries and the arrays have one more, so the ends are checked by
  // hand: the log repeats its 0 and the antilog closes at unity.
  EXPECT_EQ(LogTable[1023], 0);
  EXPECT_EQ(LogTable[1024], 0);
  EXPECT_EQ(antiLogTable[1024], 0x7FFFFFFF);
}

TEST(AprAgc, ConfigRefusesWhatCannotBeComputedAndKeepsItsSettings) {
  AGC_REC r{};
  ASSERT_EQ(AGC_Config(&r, -20, 4, 10, 100, 7), 0);
  EXPECT_EQ(r.threshold, 214748365);
  // This is -0.75 in Q31: at ratio 4, three quarters of the overshoot are taken away.
  EXPECT_EQ(r.ratioCoef, 0x7FFFFFFF / 4 - 0x7FFFFFFF);
  EXPECT_EQ(r.attackCoef, 10286446);
  EXPECT_EQ(r.releaseCoef, 1028644);
  const AGC_REC kept = r;
  struct {
    // Each set breaks a single limit, apart from the others being valid. The fifth argument is 0
    // here and was 7 before, so the byte comparison also catches a refusal that stores it.
    int32_t thr, ratio, attack, release;
  } bad[] = {{-20, 0, 10, 100}, {-98, 4, 10, 100}, {1, 4, 10, 100}, {-20, 4, 0, 100}, {-20, 4, 10, 0}, {-20, -2, 1, 1}};
  for (auto b : bad) {
    EXPECT_EQ(AGC_Config(&r, b.thr, b.ratio, b.attack, b.release, 0), -1);
    EXPECT_EQ(std::memcmp(&r, &kept, sizeof r), 0);
  }
  // -97 is the last accepted threshold and ratio 1 the lowest accepted ratio.
  EXPECT_EQ(AGC_Config(&r, -97, 1, 1, 1, 0), 0);
  EXPECT_EQ(r.threshold, 0);
}

TEST(AprAgc, GainLawRatioOneBelowThresholdAndTheDetector) {
  AGC_REC r{};
  AGC_Reset(&r);
  ASSERT_EQ(AGC_Config(&r, -20, 1, 1, 1, 0), 0);
  EXPECT_EQ(r.ratioCoef, 0);
  // With ratio 1 the slope is 0, so a power above the threshold gives the antilog of 0, which is
  // entry 1021 and not full unity. The static flag returns this target without smoothing.
  EXPECT_EQ(calcgain(&r, 0x40000000, 1), antiLogTable[1021]);
  EXPECT_EQ(calcgain(&r, 1000, 1), 0x7FFFFFFF);
  // Below the threshold the applied gain climbs back toward unity.
  ASSERT_EQ(AGC_Config(&r, -6, 4, 10, 100, 0), 0);
  // Starting from half gain with a signal far below the threshold leaves the release as the one
  // thing that moves the gain. One pass of 4096 frames is about two release time constants.
  r.currgain = 0x40000000;
  std::vector<int16_t> quiet(2 * 4096);
  for (size_t n = 0; n < quiet.size(); ++n) quiet[n] = static_cast<int16_t>(300 * std::sin(n * 0.03));
  int32_t before = r.currgain;
  for (int pass = 0; pass < 8; ++pass) {
    AGC_Proc(&r, quiet.data(), quiet.data(), static_cast<uint32_t>(quiet.size() * 2), 2, 48000, 2, 0, 0);
    EXPECT_GE(r.currgain, before);
    if (pass == 0) {
      // The strict check is limited to the first pass, because once the steps round to 0 the gain
      // may stand still.
      EXPECT_GT(r.currgain, before);
    }
    before = r.currgain;
  }
  // 0x7F000000 is about 0.992; the integer steps stop slightly short of unity, so an exact
  // comparison would fail.
  EXPECT_GT(r.currgain, 0x7F000000);
  // -32768 is detected as -32767.
  AGC_REC d{};
  AGC_Reset(&d);
  ASSERT_EQ(AGC_Config(&d, 0, 1, 1, 1, 0), 0);
  int16_t s[2] = {-32768, 5};
  AGC_Proc(&d, s, s, 4, 2, 48000, 2, 0, 0);
  // From rest the smoothing has no old part, so one frame leaves just the 0.02 share of the new
  // power.
  EXPECT_EQ(d.xn, fracmult(AGC_TAV, 2 * 32767 * 32767));
}

TEST(AprAgc, EachInstanceHasItsOwnDetectorAndGain) {
  AGC_REC loud{}, quiet{}, alone{};
  for (AGC_REC* r : {&loud, &quiet, &alone}) {
    AGC_Reset(r);
    ASSERT_EQ(AGC_Config(r, -20, 4, 2, 20, 0), 0);
  }
  std::vector<int16_t> a(2 * 1024), b(2 * 1024), c(2 * 1024);
  for (int pass = 0; pass < 20; ++pass) {
    for (size_t n = 0; n < a.size(); ++n) {
      a[n] = static_cast<int16_t>(30000 * std::sin(n * 0.02));
      // quiet and alone get identical input, and loud runs just before quiet in each pass. If the
      // instances shared a detector or gain, loud's compression would show up as a difference
      // between the two.
      b[n] = c[n] = static_cast<int16_t>(800 * std::sin(n * 0.02));
    }
    AGC_Proc(&loud, a.data(), a.data(), 4096, 2, 48000, 2, 0, 0);
    AGC_Proc(&quiet, b.data(), b.data(), 4096, 2, 48000, 2, 0, 0);
    AGC_Proc(&alone, c.data(), c.data(), 4096, 2, 48000, 2, 0, 0);
  }
  EXPECT_LT(loud.currgain, 0x60000000);  // compressing
  EXPECT_EQ(quiet.currgain, alone.currgain);
  EXPECT_EQ(b, c);
}

// ---- Every stage ------------------------------------------------------------------------

// A block with no stride or no sample width is no block: each stage answers 0 and leaves the buffer as it was
// (a stride of 0 would never step, a width of 0 would divide by zero), a changing tone setting too.
TEST(AprStages, NoStrideOrNoSampleWidthLeavesTheBufferAlone) {
  LOUDNESS_REC loud{};
  LoudnessConfig(&loud, 1);
  LRS_REC lrs{};
  ASSERT_EQ(LRSInit(&lrs, 0, 0x7FFFFFFF, 0x7FFFFFFF), 0);
  PEQ_BAND peq{};
  PEQInit(&peq, kEq[0].type, kEq[0].fc, kEq[0].q10, kEq[0].gain, 0);
  AGC_REC agc{};
  AGC_Reset(&agc);
  ASSERT_EQ(AGC_Config(&agc, -20, 4, 2, 20, 0), 0);
  TONE_REC tone{}, changing{};
  StereoToneCtrlInit(&tone, 6, -6, 0, 100, 10000);
  StereoToneCtrlInit(&changing, 6, -6, 0, 100, 10000);
  StereoToneCtrlInit(&changing, -6, 6, 0, 100, 10000);
  using Proc = std::function<int32_t(void*, uint32_t bps, uint32_t stride)>;
  // The lambdas give the different stages one signature and hold the records by reference, so the
  // records must stay in scope while the table is used.
  const struct {
    const char* stage;
    Proc proc;
    bool width_checked;  // the gain control reads any width but 2 as 4
  } kStages[] = {
      {"loudness", [&](void* b, uint32_t w, uint32_t s) { return LoudnessProc(&loud, b, b, 4096, w, 48000, s, 0, 0); },
       true},
      {"bass management", [&](void* b, uint32_t w, uint32_t s) { return LRSProc(&lrs, b, b, 4096, w, 48000, s, 0, 0); },
       true},
      {"equaliser", [&](void* b, uint32_t w, uint32_t s) { return PEQProc(&peq, b, b, 4096, w, 48000, s, 0, 0); },
       true},
      {"gain control", [&](void* b, uint32_t w, uint32_t s) { return AGC_Proc(&agc, b, b, 4096, w, 48000, s, 0, 0); },
       false},
      {"tone",
       [&](void* b, uint32_t w, uint32_t s) { return StereoToneCtrlProcInt(&tone, b, b, 4096, w, 48000, s, 0, 0); },
       true},
      {"changing tone",
       [&](void* b, uint32_t w, uint32_t s) { return StereoToneCtrlProc(&changing, b, b, 4096, w, 48000, s, 0, 0); },
       true},
  };
  std::vector<int16_t> buf(2048);
  for (size_t n = 0; n < buf.size(); ++n) buf[n] = static_cast<int16_t>(9000 * std::sin(n * 0.3));
  for (const auto& st : kStages) {
    for (const auto& [bps, stride] : {std::pair{0u, 2u}, std::pair{2u, 0u}, std::pair{0u, 0u}}) {
      // Width 0 is skipped for the gain control, which would process the buffer as 32-bit samples;
      // its stride check still runs with width 2.
      if (bps == 0 && !st.width_checked) continue;
      SCOPED_TRACE(testing::Message() << st.stage << ", width " << bps << ", stride " << stride);
      // Each case works on its own copy, so a stage that does write cannot spoil the input of the
      // next one.
      std::vector<int16_t> b = buf;
      EXPECT_EQ(st.proc(b.data(), bps, stride), 0);
      EXPECT_EQ(b, buf);
    }
  }
}

// ---- The surround kit's layer -------------------------------------------------------------

TEST(AprSrs, KeepsItsWordsAndPassesAudioThrough) {
  SRS_REC r{};
  const uint32_t words[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(SRSConfig(&r, words), 0);
  EXPECT_EQ(SRSDefConfig(&r, words), 0);
  EXPECT_EQ(SRSTVConfig(&r, words), 0);
  // The last word checked differs because the three settings keep different numbers of words from
  // the same array.
  EXPECT_EQ(r.surround[5], 6);
  EXPECT_EQ(r.definition[4], 5);
  EXPECT_EQ(r.truvolume[8], 9);
  int16_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
  EXPECT_EQ(SRSProcess(&r, in, out, sizeof in, 2, 48000, 4, 0, 2), 0);
  // With stride 4, input offset 0 and output offset 2, the first pair of each frame lands in the
  // second: 1, 2 and 5, 6 move, while 3, 4 and 7, 8 are not read. The first pair of the output
  // keeps its zeros.
  const int16_t want[8] = {0, 0, 1, 2, 0, 0, 5, 6};
  EXPECT_EQ(std::memcmp(out, want, sizeof out), 0);
}

}  // namespace
