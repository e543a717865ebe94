// The monitor step's SIF gain control, the standard decision, the
// frequency-offset tests and the EIA-J and dual-FM acquisitions.
#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

using AdecMonitor = AdecHost;

// The baseline has no carriers and a SIF level of 60, well under the overload limit of 113. The
// error scale is the factor Adec_AcquireCarrier uses.
chip::sound::SifScene Scene() {
  chip::sound::SifScene s{};
  s.sif_level = 60;
  s.error_hz_per_unit = 0.000062807;
  return s;
}

TEST_F(AdecMonitor, SifGainRisesAfter51LowStepsAndFallsAtOnceOnOverload) {
  AdecEngine* e = initialised();
  chip::sound::SifScene s = Scene();
  s.sif_level = 80;  // 113 one gain step up
  chip::sound::set_scene(s);
  // The simulated level follows the gain code in the register, so the register must agree with
  // index 3 before the count starts.
  Adec_SetSifGain(Adec_SifGainCode(3));  // as the input selection leaves it
  e->sc1Level = 100;                     // below the window's 8192; no standard reads it anew
  // Fifty steps reach the limit without passing it, so the index must still be 3.
  for (int i = 0; i < 50; ++i) Adec_MonitorStep(e);
  EXPECT_EQ(e->gainIndex, 3u);
  EXPECT_EQ(g_adecWide.sifGainUp, 50u);
  Adec_MonitorStep(e);
  EXPECT_EQ(e->gainIndex, 4u);
  // Index 4 is register code 0, which shows that the code was written and not the index.
  EXPECT_EQ(Adec_ReadIndirect(kAdecIndSifGain), 0u);
  EXPECT_EQ(g_adecWide.sifGainUp, 0u);

  // At index 4 the SIF reads 113: back to 3 at the next step, low level or not.
  ASSERT_EQ(Adec_ReadIndirect(kAdecIndSifLevel), 113u);
  Adec_MonitorStep(e);
  EXPECT_EQ(e->gainIndex, 3u);
  EXPECT_EQ(Adec_ReadIndirect(kAdecIndSifGain), 7u);
  // The overload step cleared the counters and the level is back under 113, so this low step
  // counts from 0 to 1.
  Adec_MonitorStep(e);
  EXPECT_EQ(e->gainIndex, 3u);
  EXPECT_EQ(g_adecWide.sifGainUp, 1u);

  // A high level counts down once the up-counter is spent; the external
  // input runs no gain control.
  e->sc1Level = 30000;
  // One step drains the up-counter left at 1, and 51 more pass the limit of 50.
  for (int i = 0; i < 52; ++i) Adec_MonitorStep(e);
  EXPECT_EQ(e->gainIndex, 2u);
  e->inputSource = 2;
  e->sc1Level = 100;
  // Sixty low steps would have raised the index if the control had run.
  for (int i = 0; i < 60; ++i) Adec_MonitorStep(e);
  EXPECT_EQ(e->gainIndex, 2u);
}

// The levels belong to the carriers at 5.5, 6.0 and 6.5 MHz; hint is the standard passed with the
// start command, and result the one expected back.
struct Decision {
  uint32_t l55, l60, l65, hint, result;
};

// Besides a clear winner, the cases cover ties, where 5.5 MHz wins against either of the others,
// and the hint: with 6.5 MHz strongest, hint 21 gives 18 and hint 16 gives 16.
TEST_F(AdecMonitor, TheStrongestCarrierDecidesTheStandard) {
  // clang-format off
  const Decision cases[] = {
      {9000, 3000, 2000, 21, 17}, {3000, 9000, 2000, 21, 12}, {3000, 2000, 9000, 21, 18},
      {3000, 2000, 9000, 16, 16}, {5000, 5000, 2000, 21, 17}, {5000, 2000, 5000, 21, 17},
      {2000, 9000, 2000, 16, 12},
  };
  // clang-format on
  ASSERT_EQ(command(0), kAdecOk);
  for (const Decision& c : cases) {
    chip::sound::SifScene s = Scene();
    s.carriers[0] = {5500000, c.l55, 0};
    s.carriers[1] = {6000000, c.l60, 0};
    s.carriers[2] = {6500000, c.l65, 0};
    s.carrier_count = 3;
    chip::sound::set_scene(s);
    ASSERT_EQ(command(17, 1, c.hint), kAdecOk);
    EXPECT_EQ(engine()->engineMute, 1u);
    AadcHostCommand r{};
    int steps = 0, finished = -1;
    // The limit of 200 steps makes a decision that never ends fail the test instead of hanging it.
    for (; steps < 200 && finished < 0; ++steps) {
      ASSERT_EQ(command(36, 0, 0, 0, 0, &r), kAdecOk);
      ASSERT_EQ(r.p[0], 1u) << "still deciding";
      // Until the decision is made the answer is 21, also in the cases whose hint is 16.
      ASSERT_EQ(r.p[1], 21u);
      if (step() == 1) finished = steps;
    }
    ASSERT_GE(finished, 0);
    ASSERT_EQ(command(36, 0, 0, 0, 0, &r), kAdecOk);
    EXPECT_EQ(r.p[0], 0u);
    EXPECT_EQ(r.p[1], c.result) << c.l55 << " " << c.l60 << " " << c.l65 << " hint " << c.hint;
    EXPECT_EQ(engine()->detectLevel55, c.l55);
    EXPECT_EQ(engine()->detectLevel65, c.l65);
    // Twelve readings 60 ms apart, the first 60 ms after the start: about 0.8 s.
    EXPECT_GE(finished, 75);
    EXPECT_LE(finished, 95);
    // The state is checked one step after the step that reported the end.
    step();
    EXPECT_EQ(engine()->detectState, 55u);
  }
}

TEST_F(AdecMonitor, AnAbandonedDecisionAndOtherModes) {
  ASSERT_EQ(command(0), kAdecOk);
  // A mode other than 1 is refused and leaves no decision running.
  EXPECT_EQ(command(17, 2, 21), kAdecErrorStopFailed);
  EXPECT_EQ(engine()->detectState, 55u);
  ASSERT_EQ(command(17, 1, 21), kAdecOk);
  step();
  // Operation 2 abandons the decision halfway, and the query then answers 2, neither deciding (1)
  // nor finished (0).
  Adec_DetectStandard(engine(), 2);
  AadcHostCommand r{};
  ASSERT_EQ(command(36, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 2u);
  EXPECT_EQ(r.p[1], 21u);
}

// The expected words fall by about 0.310115 per hertz: 500 kHz between two carriers is 155,058 or
// 155,057 units after rounding.
TEST_F(AdecMonitor, DecisionOnTheExternalInputMovesTheFrontEndWord) {
  AdecEngine* e = initialised();
  e->inputSource = 2;
  const struct {
    double mhz;
    uint32_t word;
  } cases[] = {{5.5, 0xE5F960}, {6.0, 0xE39BAE}, {6.5, 0xE13DFD}};
  for (const auto& c : cases) {
    set_reg(ADEC_FE_CONTROL, 0xA0000000);
    Adec_DetectTuneCarrier(e, c.mhz);
    // The top byte goes from A0 to A5, so its upper half is kept while its lower half is written
    // with the word.
    EXPECT_EQ(reg(ADEC_FE_CONTROL), 0xA5000000u | c.word) << c.mhz;
    EXPECT_EQ(reg(kAdecMixer1), 0u);
  }
  e->inputSource = 1;
  set_reg(ADEC_FE_CONTROL, 0xA0000000);
  Adec_DetectTuneCarrier(e, 6.5);
  EXPECT_EQ(reg(ADEC_FE_CONTROL), 0xA0000000u) << "the internal SIF moves only MIXER1";
  EXPECT_EQ(reg(kAdecMixer1) & 0x1FFFFF, kAdecMixer1Word65);
}

TEST_F(AdecMonitor, FrequencyOffsetTestsCorrectOnlyInsideTheirWindows) {
  AdecEngine* e = initialised();
  // The top byte 0x12 is there to show that a correction leaves bits 24 to 31 alone.
  const uint32_t w = 0x12EAB4C2;
  struct Case {
    void (*test)(AdecEngine*);
    int32_t reading;
    // Truncated from hertz x 0.310115: 1000 Hz gives 310 and 25,000 Hz gives 7752. A negative
    // change wraps, so subtracting it modulo 2^24 raises the word.
    uint32_t change;  // subtracted from the front-end word
  } cases[] = {
      {Adec_FeFreqOffsetTest, 9398496, 0},    // 999 Hz
      {Adec_FeFreqOffsetTest, 9398497, 310},  // 1000 Hz
      {Adec_FeFreqOffsetTest, -9398497, static_cast<uint32_t>(-310)},
      {Adec_EiajFreqOffsetTest, 469924813, 7752},  // 25,000 Hz
      {Adec_EiajFreqOffsetTest, -469924813, static_cast<uint32_t>(-7752)},
      {Adec_EiajFreqOffsetTest, 469943610, 0},  // 25,001 Hz
      {Adec_EiajFreqOffsetTest, -469943610, 0},
      {Adec_DualFmFreqOffsetTest, 1033834587, 34112},  // 110,000 Hz
      {Adec_DualFmFreqOffsetTest, 1033843985, 0},      // 110,001 Hz
  };
  for (const Case& c : cases) {
    set_reg(ADEC_FE_CONTROL, w);
    set_reg(kAdecFreqError, static_cast<uint32_t>(c.reading));
    c.test(e);
    EXPECT_EQ(reg(ADEC_FE_CONTROL), (w & 0xFF000000u) | ((w - c.change) & 0xFFFFFFu)) << c.reading;
  }

  // MIXER1: a deviation below 155 units sets the nominal word back.
  e->mixer1Word = 0x155A61;
  // The eleven upper bits are all ones, so a write outside the 21-bit field would show.
  set_reg(kAdecMixer1, 0x7FE00000u | 0x155A61);
  set_reg(kAdecFreqError, 12127243);  // 644 Hz: 99 units
  // The register holds the nominal word, so the deviation is 0 - 99 = -99 units, inside the 155
  // that count as no offset.
  Adec_Mixer1FreqOffsetTest(e);
  EXPECT_EQ(reg(kAdecMixer1), 0x7FE00000u | 0x155A61);
  set_reg(kAdecFreqError, 37617695);  // 2000 Hz: 310 units
  Adec_Mixer1FreqOffsetTest(e);
  // Here the deviation is -310, which lies in the window, and the word moves down by 310.
  EXPECT_EQ(reg(kAdecMixer1), 0x7FE00000u | (0x155A61 - 310));
  // Only the register is corrected; the nominal word must stay as the reference for the next test.
  EXPECT_EQ(e->mixer1Word, 0x155A61u);
}

TEST_F(AdecMonitor, EiajAndDualFmAcquisitions) {
  AdecEngine* e = initialised();
  for (uint32_t source : {1u, 2u}) {
    for (int32_t standard : {4, 6}) {
      e->standard = standard;
      e->inputSource = source;
      e->feMixerWord = kAdecFeWord55;
      e->acqState = 300;
      set_reg(ADEC_FE_CONTROL, 0x05000000);
      Adec_AcquireStep(e);
      EXPECT_EQ(e->engineMute, 1u);
      // Standard 4 loads a word of its own although feMixerWord holds another; standard 6 takes
      // feMixerWord.
      EXPECT_EQ(reg(ADEC_FE_CONTROL), 0x05000000u | (standard == 4 ? 0xEAB4C3 : kAdecFeWord55));
      // At 27,737 ticks to the millisecond these are 300 ms and 200 ms.
      EXPECT_EQ(e->acqWait, standard == 4 ? 8321100u : 5547400u);
      const uint32_t before = reg(ADEC_FE_CONTROL);
      set_reg(kAdecFreqError, 37617695);  // 2001 Hz (EIA-J), 4002 Hz (dual FM)
      Adec_AcquireStep(e);
      // Standard 6 on the internal SIF leaves the front-end word as it was; standard 4 corrects it
      // on both inputs.
      const bool tested = standard == 4 || source == 2;
      EXPECT_EQ(reg(ADEC_FE_CONTROL) != before, tested) << standard << " on input " << source;
      for (int i = 0; i < 3; ++i) Adec_AcquireStep(e);
      EXPECT_EQ(e->acqState, 310u);
      EXPECT_EQ(e->engineMute, 0u);
    }
  }
}

TEST_F(AdecMonitor, Standard18IdentifiesAfterThreeEvaluationsAndSwitchesAfterThreeMisses) {
  AdecEngine* e = initialised();
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 18), kAdecOk); });
  set_reg(kAdecIdentThreshold, 352);
  // Only the level, 100 against 352, makes this a hit; the code in the upper bits plays no part in
  // the count.
  set_reg(kAdecIdentStatus, 8u << 9 | 100);  // below the threshold: a hit
  for (int i = 0; i < 2; ++i) {
    pc::advance(45000000);  // 40 ms of the engine's ticks
    Adec_MonitorStep(e);
    EXPECT_EQ(e->identMode, 0u) << i;
  }
  // No time has passed since the last evaluation, so this step adds neither a hit nor a miss.
  Adec_MonitorStep(e);
  EXPECT_EQ(e->identMode, 0u) << "no evaluation within 40 ms";
  pc::advance(45000000);  // 40 ms of the engine's ticks
  Adec_MonitorStep(e);
  EXPECT_EQ(e->identMode, 2u);
  // The highest level the field can hold, 511, is above the threshold of 352 and so a miss.
  set_reg(kAdecIdentStatus, 0x1FF);
  for (int i = 0; i < 3; ++i) {
    pc::advance(45000000);  // 40 ms of the engine's ticks
    Adec_MonitorStep(e);
  }
  EXPECT_EQ(g_adecWide.std18Mode, 7u) << "three misses switch to the dual-FM set";
  EXPECT_EQ(e->identMode, 0u);
}

TEST_F(AdecMonitor, LevelAveragesAndIdentificationFlags) {
  AdecEngine* e = initialised();
  set_reg(kAdecPilotLevel, 100);
  set_reg(kAdecSapLevel, 200);
  for (int i = 0; i < 3; ++i) Adec_ReadPilotSapLevels(e);
  EXPECT_EQ(e->pilotLevel, 0u) << "only every fourth reading";
  set_reg(kAdecPilotLevel, 103);
  Adec_ReadPilotSapLevels(e);
  EXPECT_EQ(e->pilotLevel, 100u) << "(3 x 100 + 103) / 4, truncated";
  EXPECT_EQ(e->sapLevel, 200u);

  // Bit 9 is set on purpose: the comparison must use 300, not 812.
  set_reg(kAdecIdentThreshold, 0x200 | 300);
  const struct {
    uint32_t ident, pilot, sap;
  } cases[] = {{8u << 9 | 299, 1, 0}, {10u << 9 | 10, 0, 1}, {8u << 9 | 300, 0, 0}, {9u << 9 | 10, 0, 0}};
  for (const auto& c : cases) {
    set_reg(kAdecIdentStatus, c.ident);
    Adec_DetectIdent(e);
    EXPECT_EQ(e->pilotFlag, c.pilot) << c.ident;
    EXPECT_EQ(e->sapFlag, c.sap) << c.ident;
  }
}

TEST_F(AdecMonitor, BasicAndIdentAcquisitionsEndInState310) {
  AdecEngine* e = initialised();
  // One standard for each routine tested: 9 basic, 11 identification, 17 its own, and 19 with
  // none.
  for (int32_t standard : {9, 11, 17, 19}) {
    stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, static_cast<uint32_t>(standard)), kAdecOk); });
    e->acqState = 300;
    e->acqSteps = 0;
    Adec_AcquireStep(e);
    if (standard == 19) {
      EXPECT_EQ(e->acqState, 300u) << "standard 19 has no acquisition";
      EXPECT_EQ(e->acqSteps, 1u);
      continue;
    }
    EXPECT_EQ(e->engineMute, 1u) << standard;
    EXPECT_EQ(e->acqState, 301u);
    EXPECT_EQ(e->acqWait, standard == 11 ? 9985320u : 5547400u);
    if (standard == 11) {
      EXPECT_EQ(reg(kAdecIdentThreshold) & 0x200, 0x200u);
    }
    while (e->acqState != 310) Adec_AcquireStep(e);
    EXPECT_EQ(e->engineMute, 0u) << standard;
    // State 301 must have cleared the bit that the identification acquisition set in state 300.
    EXPECT_EQ(reg(kAdecIdentThreshold) & 0x200, 0u);
  }
}

}  // namespace
