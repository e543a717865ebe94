// Clock recovery against the transport model: the fixture's PCRs arrive at
// input 0 on the manual clock, the STC counters run at PLL 3's rate, and
// the loop's pulls of PLL 3 change that rate.
#include "hwaccess/hkd/stc/clkpull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/testing/tsp_testing.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"

namespace {

using tsptest::Sent;

constexpr uint32_t kPcrCfg1 = 0x70B8;
constexpr uint32_t kAudioClockCtl = 0x2400;
constexpr uint32_t kBandLow = 26996220, kBandHigh = 27003780;

// The PCRs of the fixture's PCR PID, in 27 MHz units.
std::vector<uint64_t> fixture_pcrs() {
  std::ifstream in(VYR_DATA_DIR "/ts/atsc-av-psip.pes.tsv");
  std::vector<uint64_t> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, pid, packet, value;
    if (f >> kind >> pid >> packet >> value && kind == "pcr") out.push_back(std::stoull(value));
  }
  return out;
}

// The fixture's PCR intervals repeated until `seconds` of stream.
std::vector<uint64_t> repeated_pcrs(double seconds) {
  const std::vector<uint64_t> base = fixture_pcrs();
  std::vector<uint64_t> out{base[0]};
  for (size_t k = 1; out.back() - base[0] < static_cast<uint64_t>(seconds * 27e6); ++k) {
    const size_t i = 1 + (k - 1) % (base.size() - 1);
    out.push_back(out.back() + (base[i] - base[i - 1]));
  }
  return out;
}

// The step the loop's first algorithm takes for a phase error, worked out
// from the error bands: none inside 12288 ticks.
int32_t expected_step(int64_t e) {
  const int64_t a = std::llabs(e);
  if (a < 12288) return 0;
  const int64_t m = a < 16384 ? a / 109 + 14 : a <= 32767 ? a / 100 : a / 64;
  return static_cast<int32_t>(e < 0 ? -m : m);
}

uint64_t ticks_of(uint32_t base_reg, uint32_t ext_reg) { return chip::tps::ticks_of(base_reg, ext_reg); }

class ClockRecovery : public tsptest::Harness {
 protected:
  static uint32_t stc(uint32_t group, uint32_t unit, uint32_t input, uint32_t op, bool payload = false) {
    return tsptest::word_of(HKD_COMPONENT_STC, group << 13 | unit << 10 | input << 6 | op, payload ? 1 : 0);
  }
  // Audio STC 0 pulls the system PLL from the PCRs of configuration 1
  // (input 0, unit 0).
  void start_system_pll_loop() {
    chip::reg_write(kAudioClockCtl, chip::reg_read(kAudioClockCtl) | 1u << 17);
    chip::reg_write(kPcrCfg1, 0x60 | CR_CLK_SYSTEM_PLL << 2);
    ASSERT_EQ(put(stc(5, 0, 0, CR_OP_ENABLE)), 0);
    ASSERT_EQ(put(stc(1, 0, 0, CR_OP_SOURCE, true), {5}), 0);
    ASSERT_EQ(put(stc(5, 0, 0, CR_OP_START)), 0);
    ASSERT_EQ(put(stc(1, 0, 0, CR_OP_CONNECT)), 0);
    ASSERT_EQ(g_clock_recovery.channel[10].runState, 1u);
  }
  // The next PCR at the stream time it carries, the sender's clock running
  // `ppm` fast against the nominal 27 MHz; it carries `jump` ticks more
  // than its time.
  void deliver(uint64_t pcr, double ppm, uint64_t jump = 0) {
    advance_to(pcr, ppm);
    arrive(pcr + jump);
  }
  // The next PCR, with counter `counter` `error` ticks behind it when it
  // arrives.
  void deliver_with_error(uint64_t pcr, int counter, int64_t error) {
    advance_to(pcr, 0);
    chip::tps::set_stc(counter, static_cast<uint64_t>(static_cast<int64_t>(pcr) - error));
    arrive(pcr);
  }
  void advance_to(uint64_t pcr, double ppm) {
    if (have_last_) {
      // A PCR that goes back in the stream comes 40 ms after the last one.
      const double ticks = pcr > last_pcr_ ? static_cast<double>(pcr - last_pcr_) : 1080000.0;
      const double ns = ticks * 1e9 / (27e6 * (1 + ppm * 1e-6));
      carry_ns_ += ns;
      const uint64_t whole = static_cast<uint64_t>(carry_ns_);
      carry_ns_ -= static_cast<double>(whole);
      pc::advance(whole);
    }
    have_last_ = true;
    last_pcr_ = pcr;
  }
  void arrive(uint64_t value) {
    chip::tps::pcr_arrives(0, value);
    tps_interrupt(0);
  }
  // PCR minus the audio STC's snapshot of it, as the model latched them.
  int64_t audio_phase_error(uint64_t pcr) {
    const chip::tps::CounterRegs r = chip::tps::counter_regs(10);
    const uint64_t snap = ticks_of(chip::reg_peek(r.snap), chip::reg_peek(r.snap_ext));
    return static_cast<int64_t>(pcr) - static_cast<int64_t>(snap);
  }
  std::vector<Sent> pull_limits() {
    std::vector<Sent> out;
    for (const Sent& m : sent(HKD_COMPONENT_STC)) {
      if ((tsptest::command_of(m.word) & 0x3F) == CR_OP_PULL_LIMIT) out.push_back(m);
    }
    return out;
  }

  bool have_last_ = false;
  uint64_t last_pcr_ = 0;
  double carry_ns_ = 0;
};

TEST_F(ClockRecovery, FixturePcrsPullTheSystemPllByTheErrorsSteps) {
  start_system_pll_loop();
  EXPECT_EQ(std::lround(chip::pll::pll3_hz()), 27000000);
  const std::vector<uint64_t> pcrs = repeated_pcrs(80);
  // The STC starts 20,000 ticks behind the first PCR, and the sender's clock
  // runs 30 ppm fast.
  chip::tps::set_stc(10, pcrs[0] - 20000);
  constexpr double kPpm = 30;

  uint64_t accepted_base = 0;
  uint32_t accepted = 0, accepted_at_last_step = 0, steps = 0;
  double tuned = 26999935;  // the loop's frequency after its reset
  for (uint64_t pcr : pcrs) {
    const double before = chip::pll::pll3_hz();
    deliver(pcr, kPpm);
    // Accepted: 45 ms (2025 units of the 45 kHz base) after the last accepted one.
    const uint64_t base = pcr / 600;
    const bool accept = accepted == 0 || base - accepted_base >= 2025;
    if (accept) {
      accepted_base = base;
      ++accepted;
    }
    const double after = chip::pll::pll3_hz();
    if (after == before) continue;
    ASSERT_TRUE(accept) << "an ignored PCR moved the PLL";
    const int32_t s = expected_step(audio_phase_error(pcr));
    ASSERT_NE(s, 0);
    EXPECT_NEAR(after, tuned + s, 2.0) << "step " << steps;
    if (steps > 0) {
      EXPECT_GE(accepted - accepted_at_last_step, 51u) << "step " << steps;
    }
    accepted_at_last_step = accepted;
    tuned = after;
    ++steps;
  }
  EXPECT_EQ(g_clock_recovery.input[0].pcrEvents, accepted);
  EXPECT_LT(accepted, pcrs.size());  // the fixture's PCRs come closer than 45 ms too
  EXPECT_GE(steps, 3u);
  // The loop pulled the PLL more than half way to the sender's rate, and
  // never out of band.
  EXPECT_NEAR(chip::pll::pll3_hz(), 27e6 * (1 + kPpm * 1e-6), 27 * kPpm / 2);
  EXPECT_TRUE(pull_limits().empty());
}

TEST_F(ClockRecovery, PullOutOfBandIsReportedOnceUntilADiscontinuity) {
  start_system_pll_loop();
  const std::vector<uint64_t> pcrs = repeated_pcrs(10);
  // Far behind, just inside the error limit: the first step pulls the PLL
  // out of its band. Then the stream's clock jumps 300 ms ahead (less than
  // a discontinuity): every error from then on is too large to filter.
  chip::tps::set_stc(10, pcrs[0] - 800000);
  constexpr uint64_t kJump = 8100000;

  uint64_t accepted_base = 0;
  uint32_t accepted = 0, out_of_band_large = 0, reported_at = 0;
  size_t k = 0;
  for (; k < pcrs.size() && out_of_band_large < 30; ++k) {
    const double hz = chip::pll::pll3_hz();
    const uint64_t jump = k ? kJump : 0;
    deliver(pcrs[k], 0, jump);
    const uint64_t base = (pcrs[k] + jump) / 600;
    if (accepted && base - accepted_base < 2025) continue;
    accepted_base = base;
    ++accepted;
    const bool large = std::llabs(audio_phase_error(pcrs[k] + jump)) >= 810000;
    if (large && (hz < kBandLow || hz > kBandHigh)) {
      ++out_of_band_large;
      if (out_of_band_large == 22) {
        reported_at = accepted;
        ASSERT_EQ(pull_limits().size(), 1u);
        EXPECT_EQ(pull_limits()[0].payload, std::vector<uint32_t>{hz > kBandLow ? 1u : 2u});
        // Group 5, audio STC 0.
        EXPECT_EQ(tsptest::command_of(pull_limits()[0].word), 5u << 13 | CR_OP_PULL_LIMIT);
      } else if (out_of_band_large < 22) {
        ASSERT_TRUE(pull_limits().empty()) << out_of_band_large;
      }
    }
  }
  ASSERT_GE(out_of_band_large, 30u) << "the loop never left the band far enough";
  ASSERT_NE(reported_at, 0u);
  EXPECT_EQ(pull_limits().size(), 1u);  // not again

  // A decoder synchronised to configuration 1's STC.
  VdcCntxt* c = vdc_context(0, 0);
  c->active = 1;
  c->sync_active = 1;
  c->stc_first = 0;
  c->stc_second = 0;
  c->pts_minus_stc_ms = 5;
  g_hkd_aud.unit[0].resyncRequest = 0;

  // A PCR backwards: the input's channels restart, the decoder's genlock
  // with them, and the audio STC reloads from that PCR.
  const uint64_t back = pcrs[k - 1] + kJump - 27000000;
  deliver(back, 0);
  EXPECT_EQ(c->pts_minus_stc_ms, VDC_PTS_UNKNOWN);
  EXPECT_LT(std::llabs(static_cast<int64_t>(chip::tps::stc_now(10)) - static_cast<int64_t>(back)), 27000);
  EXPECT_EQ(g_hkd_aud.unit[0].resyncRequest, 0u);
  // The next one starts the channel afresh and asks audio to resynchronise.
  deliver(back + 1500000, 0);
  EXPECT_EQ(g_hkd_aud.unit[0].resyncRequest, 1u);
  EXPECT_EQ(g_clock_recovery.input[0].pcrEvents, 0u);
  EXPECT_EQ(g_clock_recovery.input[0].discontinuity, 0u);
  EXPECT_EQ(g_clock_recovery.input[0].lastPcrBase, (back + 1500000) / 600);
  EXPECT_EQ(g_clock_recovery.loop[0].limitReported, 0u);
  EXPECT_EQ(g_clock_recovery.loop[0].outOfBandCount, 0u);
}

// A VCXO on PWM output 0 stays within its 12 bits whatever the error.
TEST_F(ClockRecovery, VcxoStepsStayWithinTheTwelveBits) {
  chip::reg_write(kPcrCfg1, 0x60 | CR_CLK_VCXO_PWM0 << 2);
  ASSERT_EQ(put(stc(1, 0, 0, CR_OP_ENABLE)), 0);
  ASSERT_EQ(put(stc(1, 0, 0, CR_OP_START)), 0);
  ASSERT_EQ(put(stc(1, 0, 0, CR_OP_CONNECT)), 0);
  struct Case {
    int64_t error;
    uint32_t pwm;
  };
  uint64_t pcr = 2700000;
  for (const Case& k : {Case{500000, 4095}, Case{-500000, 0}, Case{800000, 4095}}) {
    deliver_with_error(pcr, 0, k.error);
    EXPECT_EQ(chip::reg_peek(0x70D8) & 0xFFFu, k.pwm) << k.error;
    EXPECT_EQ(g_clock_recovery.channel[0].pwmValue, k.pwm);
    pcr += 2700000;
  }
}

// A digital synthesizer starts at the XCLK's increment for 27 MHz and stays
// within 4,200,000 of it.
TEST_F(ClockRecovery, SynthesizerStepsStayWithinItsCentreBand) {
  chip::reg_write(kPcrCfg1, 0x60 | CR_CLK_SYNTH << 2);
  ASSERT_EQ(put(stc(1, 0, 0, CR_OP_ENABLE)), 0);
  ASSERT_EQ(put(stc(1, 0, 0, CR_OP_START)), 0);
  ASSERT_EQ(put(stc(1, 0, 0, CR_OP_CONNECT)), 0);
  const ClockRecoveryChannel& k = g_clock_recovery.channel[0];
  // The XCLK of the PLL model's reset: 54 MHz x 60 / 2 / 8.
  ASSERT_EQ(k.xclkHz, 202500000u);
  const uint32_t centre = static_cast<uint32_t>((uint64_t{27000000} << 26) / 202500000u) & 0x3FFFFFFu;
  EXPECT_EQ(k.synthCentre, centre);
  EXPECT_EQ(chip::reg_peek(0x70D8) & 0x3FFFFFFu, centre);
  struct Case {
    int64_t error;
    uint32_t increment;
  };
  uint64_t pcr = 20000000;  // the first PCR less than 0.9 s from 0, the STC behind it
  for (const Case& c : {Case{10000000, centre + 4200000}, Case{-10000000, centre - 4200000}}) {
    deliver_with_error(pcr, 0, c.error);
    EXPECT_EQ(chip::reg_peek(0x70D8) & 0x3FFFFFFu, c.increment) << c.error;
    const int64_t off = int64_t{c.increment} - centre;
    EXPECT_EQ(k.synthHz, static_cast<uint32_t>(27000000 + (off >= 0 ? 27 * off / 10 : -(27 * -off / 10))));
    pcr += 2700000;
  }
}

// With the audio clock on a source the system PLL does not serve, a pull
// only says so.
TEST_F(ClockRecovery, NoPullWhileTheAudioClockIsNotThePullable27MHz) {
  start_system_pll_loop();
  for (uint32_t code : {1u, 5u, 9u, 15u}) {
    chip::reg_write(kAudioClockCtl, (chip::reg_read(kAudioClockCtl) & 0x0FFFFFFFu) | code << 28);
    const size_t before = hkdtest::tap_count("PLL1: Not in pullable 27MHz.");
    deliver_with_error(2700000 * (code + 1), 10, 20000 + 1000 * code);  // a new error each time
    EXPECT_EQ(hkdtest::tap_count("PLL1: Not in pullable 27MHz."), before + 1) << code;
    EXPECT_EQ(std::lround(chip::pll::pll3_hz()), 27000000) << code;
  }
}

// STC events and STC errors go to user space as the configuration's group
// and unit; an error report can be suppressed per configuration.
TEST_F(ClockRecovery, StcEventsAndErrorsAreReported) {
  chip::reg_write(0x70BC, 0x60 | CR_CLK_SYSTEM_PLL << 2 | 2u << 8 | 1u);  // configuration 2: input 1, unit 2
  chip::reg_poke(0x7988, 1u << 14);
  tps_interrupt(1);
  EXPECT_EQ(chip::reg_peek(0x7988) & (1u << 14), 0u) << "the routine acknowledged it";
  {
    IntsOff off;
    Hki_StcErrExceeded(info(), 0x724C, 0x10);  // a counter of configuration 2
  }
  std::vector<uint32_t> commands;
  for (const Sent& m : sent(HKD_COMPONENT_STC)) commands.push_back(tsptest::command_of(m.word));
  constexpr uint32_t kGroup2Unit2 = 2u << 13 | 2u << 10;
  EXPECT_EQ(commands, (std::vector<uint32_t>{kGroup2Unit2 | CR_OP_STC_EVENT, kGroup2Unit2 | CR_OP_STC_ERROR}));
  forget();
  chip::reg_write(0x70BC, chip::reg_read(0x70BC) | 1u << 14);
  {
    IntsOff off;
    Hki_StcErrExceeded(info(), 0x724C, 0x10);
  }
  EXPECT_TRUE(sent(HKD_COMPONENT_STC).empty());
}

// The continued fraction of 4 v / (reference / 4) with denominators up to
// reference / 200000 (270 at 54 MHz): a best approximation, within
// 1 / (270 d) of the ratio.
TEST_F(ClockRecovery, ApproximateFractionsStayWithinTheirDenominatorBound) {
  const double quarter = hkd_get_ref_freq(info()) / 4.0;
  for (uint32_t v : {3375000u, 1687500u, 27000000u, 1234567u, 999u}) {
    uint32_t n = 0, d = 0;
    ASSERT_EQ(CR_ApproxFract(info(), v, &n, &d), 0u) << v;
    ASSERT_GE(d, 1u);
    EXPECT_LE(d, 270u) << v;
    EXPECT_LT(std::fabs(4.0 * v / quarter - static_cast<double>(n) / d), 1.0 / (270.0 * d)) << v;
  }
  uint32_t n = 0, d = 0;
  ASSERT_EQ(CR_ApproxFract(info(), 1687500, &n, &d), 0u);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(d, 2u);
}

TEST_F(ClockRecovery, MessagesOutsideTheGroupsUnitsAndInputsAreIgnored) {
  struct Case {
    uint32_t group, unit, input;
    const char* text;
  };
  for (const Case& k : {Case{0, 0, 0, "Invalid STC group."}, Case{7, 0, 0, "Invalid STC group."},
                        Case{1, 4, 0, "Invalid STC  unit."}, Case{1, 0, 4, "Invalid STC input."}}) {
    const size_t before = hkdtest::tap_count(k.text);
    EXPECT_EQ(put(stc(k.group, k.unit, k.input, CR_OP_ENABLE)), 0);
    EXPECT_EQ(hkdtest::tap_count(k.text), before + 1) << k.text;
  }
  for (const ClockRecoveryChannel& c : g_clock_recovery.channel) EXPECT_EQ(c.enabled, 0u);
}

}  // namespace
