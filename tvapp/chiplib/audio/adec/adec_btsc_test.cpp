// BTSC and A2K acquisition against the sound model's SIF scene, the pilot
// and SAP decisions, and the bounded waits on the pilot PLL.
#include <cmath>

#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

using AdecBtsc = AdecHost;

// The whole-hertz values of the frequencies behind kPilotWord and kSapWord, so the PLL starts
// within 1 Hz of the scene's signals.
constexpr uint32_t kPilotHz = 15734;
constexpr uint32_t kSapHz = 78671;

// The level of 3000 used for a present pilot lies above the upper pilot threshold of 2350, and an
// absent one is 0, below the lower threshold of 1050.
chip::sound::SifScene BtscScene(bool pilot, bool sap) {
  chip::sound::SifScene s{};
  s.carriers[0] = {4500000, 10000, 5000};  // 5 kHz off 4.5 MHz
  s.carrier_count = 1;
  s.pilot_level = pilot ? 3000 : 0;
  s.pilot_hz = kPilotHz;
  s.sap_level = sap ? 3000 : 0;
  s.sap_hz = kSapHz;
  s.sif_level = 60;
  // Hertz for each unit of the frequency reading: halving it doubles the reading for the same
  // offset, as the last carrier acquisition test uses.
  s.error_hz_per_unit = 0.000062807;
  return s;
}

// The first carrier's frequency that MIXER1 tunes to.
double Mixer1Hz(uint32_t word) { return (1.0 - (word & 0x1FFFFF) / 2097152.0) * 13.525e6; }

TEST_F(AdecBtsc, AcquiresTheCarrierPilotAndSapAndReportsEveryChange) {
  chip::sound::set_scene(BtscScene(true, true));
  start(1);
  ASSERT_EQ(command(34), kAdecOk);
  // The start command has already run state 300, so the engine is in 301 and muted.
  EXPECT_EQ(engine()->acqState, 301u);
  EXPECT_EQ(engine()->engineMute, 1u);

  uint32_t last_status = engine()->status;
  int changes = 0;
  // The bound of 600 steps turns an acquisition that never ends into failed checks below instead
  // of a hang.
  for (int i = 0;
       i < 600 && !(engine()->sc1Lock && engine()->secondLock && engine()->thirdLock && engine()->status == 0xF); ++i) {
    // A step returns 2 exactly when the status changed, which is checked in both directions at
    // every step.
    const int rc = step();
    if (engine()->status != last_status) {
      EXPECT_EQ(rc, 2) << "a status change is reported";
      ++changes;
      last_status = engine()->status;
    } else {
      EXPECT_NE(rc, 2);
    }
  }
  EXPECT_EQ(engine()->sc1Lock, 1u);
  EXPECT_EQ(engine()->secondLock, 1u);
  EXPECT_EQ(engine()->thirdLock, 1u);
  EXPECT_EQ(engine()->status, 0xFu) << "SC1, both carriers, pilot and SAP";
  EXPECT_GE(changes, 1);
  // Cleared in state 311, so the engine has gone through one full cycle of carrier, pilot and SAP,
  // and state 309 has unmuted it.
  EXPECT_EQ(engine()->freqCorrectPending, 0u);
  EXPECT_EQ(engine()->engineMute, 0u);
  // The mixer word moved towards the carrier: within 50 Hz of 4.505 MHz.
  EXPECT_LT(engine()->mixer1Word, kAdecMixer1Word45);
  // The tolerance of 50 Hz is just under eight mixer steps.
  EXPECT_NEAR(Mixer1Hz(reg(kAdecMixer1)), 4505000.0, 50.0);
  EXPECT_NE(out_.find(" sc1 lock ------ frequency correcting.......\n"), std::string::npos);
  EXPECT_NE(out_.find("(------ frequency corrected over.......)\n"), std::string::npos);
  EXPECT_NE(out_.find("0 --> f\n"), std::string::npos) << out_;
  AadcHostCommand r{};
  ASSERT_EQ(command(24, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[2], 0xFu);
  ASSERT_EQ(command(35, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 0u) << "acquired";
  // Stereo is received and its thresholds armed.
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(engine()->pilotFlag, 1u);
  // The two thresholds are the engine's p[4] and p[5], written only while the pilot flag and
  // secondLock are both set.
  EXPECT_EQ(reg(0x8C54), 1050u);
  EXPECT_EQ(reg(0x8C50), 2350u);
  ASSERT_EQ(command(8, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 3u);
  EXPECT_EQ(r.p[1], 0u);

  // The pilot goes: three unlocked pilot readings drop secondLock.
  chip::sound::set_scene(BtscScene(false, true));
  int readings = 0;
  for (int i = 0; i < 2000 && engine()->secondLock; ++i) {
    // Taken before the step, since the step may change the state. acqStart moves only when an
    // acquisition step really runs, so monitor steps that are still waiting are not counted as
    // readings.
    const bool pilot_watch = engine()->acqState == 314;
    const uint32_t before = engine()->acqStart;
    const int rc = step();
    if (pilot_watch && engine()->acqStart != before) {
      ++readings;
      if (readings < 3) {
        EXPECT_EQ(engine()->secondLock, 1u) << readings;
      }
    }
    if (!engine()->secondLock) {
      EXPECT_EQ(rc, 2);
    }
  }
  // The first visit to the pilot already used its six readings, so each cycle now gives one, and
  // the three come from three cycles. That is why the loop above may need many steps.
  EXPECT_EQ(readings, 3);
  EXPECT_EQ(engine()->secondLock, 0u);
  EXPECT_EQ(engine()->status & 0x2u, 0u);
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(engine()->pilotFlag, 0u);
  EXPECT_EQ(reg(0x8C54), 0xFFFFu) << "the pilot thresholds are disarmed";
  ASSERT_EQ(command(8, 0, 0, 0, 0, &r), kAdecOk);
  EXPECT_EQ(r.p[0], 0u) << "the output falls back to mono";
  EXPECT_EQ(r.p[1], 1u);
}

TEST_F(AdecBtsc, NoCarrierKeepsSeekingAndUnmutes) {
  chip::sound::SifScene s = BtscScene(false, false);
  // No carrier at all, so sc1Lock can never rise and the engine stays in the first carrier watch.
  s.carrier_count = 0;
  chip::sound::set_scene(s);
  start(1);
  ASSERT_EQ(command(34), kAdecOk);
  for (int i = 0; i < 200; ++i) step();
  EXPECT_EQ(engine()->acqState, 313u);
  EXPECT_EQ(engine()->sc1Lock, 0u);
  EXPECT_EQ(engine()->engineMute, 0u);
  EXPECT_NE(out_.find("Unmute--- while no carrier lock\n"), std::string::npos);
  // The search ends on the word it started with, so a carrier that appears later is met at its
  // nominal frequency.
  EXPECT_EQ(engine()->mixer1Word, kAdecMixer1Word45);
}

TEST_F(AdecBtsc, FirstCarrierNeedsFourLockedReadings) {
  AdecEngine* e = initialised();
  e->standard = 1;
  e->inputSource = 1;
  e->acqState = 313;
  // With no correction pending, the lock leads straight on to the pilot in state 302.
  e->freqCorrectPending = 0;
  e->carrierSeekEnable = 0;
  for (int i = 0; i < 3; ++i) {
    // 0xFF0000 reads as locked and 0x120000 as unlocked. The low half, the frequency error, is 0
    // in both.
    set_reg(ADEC_PILOT_LOCK_STATUS, 0xFF0000);
    e->acqState = 313;
    Adec_AcquireStep(e);
  }
  EXPECT_EQ(e->sc1Lock, 0u);
  e->acqState = 313;
  Adec_AcquireStep(e);
  EXPECT_EQ(e->sc1Lock, 1u);
  EXPECT_EQ(e->acqState, 302u);
  for (int i = 0; i < 3; ++i) {
    set_reg(ADEC_PILOT_LOCK_STATUS, 0x120000);
    e->acqState = 313;
    Adec_AcquireStep(e);
    EXPECT_EQ(e->sc1Lock, 1u) << "three unlocked readings clear nothing yet";
  }
  // The fourth bad reading in a row, made bad by the noise byte alone. It shows that noise counts
  // in the same way as a missing lock.
  set_reg(kAdecPilotNoise, 0xFF);
  set_reg(ADEC_PILOT_LOCK_STATUS, 0xFF0000);  // locked, but too noisy
  e->acqState = 313;
  Adec_AcquireStep(e);
  EXPECT_EQ(e->sc1Lock, 0u);
}

// While the first carrier is sought, the step that brings the step count to
// 61 or more lifts FIR1's bypass (bit 7) and its decimator's (bits 6-7 to 1,
// bits 4-5 to 0) and ends SAP mode; the step that brings it to 60 leaves them.
TEST_F(AdecBtsc, SeekingTheFirstCarrierLiftsTheFir1BypassFromStep61) {
  struct Case {
    uint32_t steps_before;
    bool lifted;
  };
  // The step itself adds one to the count, so 59 becomes 60 and stays below the limit, while 60
  // becomes 61 and reaches it.
  for (const Case c : {Case{59, false}, Case{60, true}, Case{75, true}}) {
    SCOPED_TRACE(c.steps_before);
    AdecEngine* e = initialised();
    // The acquisition state is global, so the unlock counts of one case would otherwise run on
    // into the next.
    g_adecBtscAcq = {};
    e->standard = 1;
    e->inputSource = 1;
    e->acqState = 313;
    e->sc1Lock = 0;
    e->btscSapMode = 1;
    e->acqSteps = c.steps_before;
    set_reg(ADEC_PILOT_LOCK_STATUS, 0x120000);  // the carrier unlocked
    // The extra 0x05 must survive: only bit 7 may change, so 0x85 becomes 0x05.
    set_reg(ADEC_FIR1_CONTROL, 0x80u | 0x05u);
    set_reg(ADEC_DECIMATOR_BYPASS_CONTROL, 0x30u);
    const std::string out = stdout_of([&] { Adec_AcquireStep(e); });
    EXPECT_EQ(e->acqSteps, c.steps_before + 1);
    EXPECT_EQ(e->sc1Lock, 0u);
    EXPECT_EQ(e->acqState, 313u) << "still seeking";
    EXPECT_EQ(reg(ADEC_FIR1_CONTROL), c.lifted ? 0x05u : 0x85u);
    EXPECT_EQ(reg(ADEC_DECIMATOR_BYPASS_CONTROL), c.lifted ? 0x40u : 0x30u);
    EXPECT_EQ(e->btscSapMode, c.lifted ? 0u : 1u);
    EXPECT_EQ(out.find("disable bypass FIR1 and relative decimetor\n") != std::string::npos, c.lifted) << out;
  }
}

TEST_F(AdecBtsc, A2kNeedsSevenLockedReadingsAndOneUnlockedClears) {
  AdecEngine* e = initialised();
  e->standard = 5;
  e->inputSource = 1;
  e->freqCorrectPending = 0;
  e->carrierSeekEnable = 0;
  // Set beforehand so that the single unlocked reading at the end has something to clear.
  e->secondLock = e->sc2Lock = 1;
  set_reg(ADEC_PILOT_LOCK_STATUS, 0xFF0000);
  for (int i = 0; i < 6; ++i) {
    e->acqState = 313;
    Adec_AcquireStep(e);
  }
  EXPECT_EQ(e->sc1Lock, 0u);
  e->acqState = 313;
  Adec_AcquireStep(e);
  EXPECT_EQ(e->sc1Lock, 1u);
  // A2K goes on to state 303, where BTSC goes to 302.
  EXPECT_EQ(e->acqState, 303u);
  set_reg(ADEC_PILOT_LOCK_STATUS, 0x100000);
  e->acqState = 313;
  Adec_AcquireStep(e);
  EXPECT_EQ(e->sc1Lock, 0u);
  EXPECT_EQ(e->secondLock, 0u);
  EXPECT_EQ(e->sc2Lock, 0u);
}

TEST_F(AdecBtsc, A2kAcquiresAndIdentifiesStereo) {
  chip::sound::SifScene s{};
  s.carriers[0] = {4500000, 10000, -3000};
  s.carriers[1] = {4724000, 8000, 0};
  s.carrier_count = 2;
  // Far below the 3000 of the BTSC scenes, yet enough for A2K, as the flag check below shows.
  s.pilot_level = 200;  // the stereo identification
  s.pilot_hz = 55069;
  s.sif_level = 60;
  s.error_hz_per_unit = 2.5807e-5;
  chip::sound::set_scene(s);
  start(5);
  ASSERT_EQ(command(34), kAdecOk);
  // The lock alone does not end the loop; the step count must also reach 60.
  for (int i = 0; i < 400 && !(engine()->secondLock && engine()->acqSteps >= 60); ++i) step();
  EXPECT_EQ(engine()->sc1Lock, 1u);
  EXPECT_EQ(engine()->secondLock, 1u);
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(engine()->pilotFlag, 1u) << "stereo identified";
  EXPECT_EQ(engine()->sapFlag, 0u);
  EXPECT_EQ(engine()->status & 0xEu, 0xEu);
  // The first carrier lies 3 kHz below 4.5 MHz, so here the mixer has to move the other way from
  // the BTSC scene.
  EXPECT_NEAR(Mixer1Hz(reg(kAdecMixer1)), 4497000.0, 60.0);
}

TEST_F(AdecBtsc, APilotPllThatNeverRestartsEndsTheStep) {
  AdecEngine* e = initialised();
  e->standard = 1;
  e->outputMode = 3;
  EXPECT_TRUE(Adec_RestartPilotPll());
  // One write for each of the five restart rounds, so 5 stands for one complete restart.
  EXPECT_EQ(writes_of(kAdecPilotLoopRestart, 0x800E), 5u);
  chip::sound::clear_writes();

  // From here bit 28 stays set, as if the hardware never took the request.
  chip::sound::hold_pilot_restart(true);
  const uint32_t reads = chip::sound::pilot_restart_reads();
  Adec_BtscApplyOutputMode(e);
  EXPECT_EQ(chip::sound::pilot_restart_reads() - reads, 4 + kAdecPilotRestartReads)
      << "two read-modify-writes, then the bounded poll";
  // The function gives up before the restart word of the first round.
  EXPECT_EQ(writes_of(kAdecPilotLoopRestart, 0x800E), 0u);
  EXPECT_EQ(e->engineMute, 0u) << "the programming still ends";
  chip::sound::hold_pilot_restart(false);

  // A lock status that stays 0: the corrections give up after their bound.
  set_reg(ADEC_PILOT_LOCK_STATUS, 0);
  e->inputSource = 1;
  e->mixer1Word = kAdecMixer1Word45;
  set_reg(kAdecMixer1, kAdecMixer1Word45);
  sleeps_ = 0;
  Adec_BtscFreqCorrectStep(e);
  // Every try sleeps once, so the sleeps count the status readings. Here the limit on readings
  // ends the wait, not the ticks.
  EXPECT_EQ(sleeps_, kAdecLockStatusReadings);
  e->standard = 5;
  Adec_A2kFreqCorrectStep(e);
  EXPECT_EQ(sleeps_, 2 * kAdecLockStatusReadings);
  // Without a status both corrections return before they write, so the stored word and the
  // register agree as before.
  EXPECT_EQ(e->mixer1Word, kAdecMixer1Word45);
  EXPECT_EQ(reg(kAdecMixer1), kAdecMixer1Word45);

  // Where the sleeps are long, 20 ms of the tick counter end the wait first.
  VyrCore_HostSetSleeper([](uint32_t) {
    ++sleeps_;
    pc::advance(1000000);
  });
  sleeps_ = 0;
  Adec_BtscFreqCorrectStep(e);
  // The elapsed time is checked before each reading, and after 20 sleeps it is still under the
  // bound, so one more reading and sleep follow.
  EXPECT_EQ(sleeps_, 21u);
}

TEST_F(AdecBtsc, OutputModesProgramTheDecoder) {
  AdecEngine* e = initialised();
  struct Case {
    uint32_t mode, sapMode;
    uint32_t flags, decoder, matrix, output;  // 0x8C6C bits 0-3, 0x8C70, 0x8C78, 0x8C7C bits 1-7
  } cases[] = {
      {0, 0, 8, 0, 0, 0x82},          {1, 3, 8, 0x1240, 0x4254, 0x12}, {1, 4, 9, 0x800, 0, 0x82},
      {1, 1, 9, 0x800, 0x6254, 0x32}, {2, 0, 9, 0x693, 0, 0x22},       {3, 0, 8, 0x1240, 0x4254, 0x12},
  };
  for (const Case& c : cases) {
    // Cleared before every case, because not each mode writes all four registers. An expected 0
    // shows that the mode left the register alone.
    set_reg(kAdecDetectorFlags, 0);
    set_reg(0x8C70, 0);
    set_reg(0x8C78, 0);
    set_reg(kAdecOutputControl, 0);
    e->outputMode = c.mode;
    e->btscSapMode = c.sapMode;
    Adec_BtscApplyOutputMode(e);
    EXPECT_EQ(reg(kAdecDetectorFlags) & 0xF, c.flags) << c.mode << "/" << c.sapMode;
    EXPECT_EQ(reg(0x8C70), c.decoder) << c.mode << "/" << c.sapMode;
    EXPECT_EQ(reg(0x8C78), c.matrix) << c.mode << "/" << c.sapMode;
    // (Bit 0, ramping off, is the unmute's at the end.)
    EXPECT_EQ(reg(kAdecOutputControl) & 0xFE, c.output) << c.mode << "/" << c.sapMode;
  }
  // Stereo wants the stereo subcarrier word, the second programme the SAP's.
  EXPECT_EQ(reg(kAdecMixer3Dto2), e->mixer3Dto2);
  e->outputMode = 2;
  Adec_BtscApplyOutputMode(e);
  EXPECT_EQ(reg(kAdecMixer3Dto2), e->mixer3Dto2Alt);
}

TEST_F(AdecBtsc, PilotDecisionHysteresis) {
  AdecEngine* e = initialised();
  e->standard = 1;
  e->secondLock = 1;
  struct Case {
    uint32_t sc1, pilot, before, after;
  } cases[] = {
      {1, 3000, 1, 0},                   // SC1 at the pilot-valid lower word
      {2, 3000, 1, 1},                   // between the valid words: kept
      {2, 3000, 0, 0}, {4, 2350, 0, 1},  // at the upper pilot word
      {4, 1051, 1, 1}, {4, 1050, 1, 0},  // at the lower pilot word
  };
  for (const Case& c : cases) {
    e->sc1Level = c.sc1;
    e->pilotFlag = c.before;
    // Kept equal to the flag, so each case starts as if the earlier decision had already been seen
    // by a previous call.
    g_adecBtscDetect.lastPilotFlag = c.before;
    // A constant register makes the average of 16 readings equal to the value in the table.
    set_reg(kAdecPilotLevel, c.pilot);
    Adec_BtscDetectPilot(e);
    EXPECT_EQ(e->pilotFlag, c.after) << c.sc1 << " " << c.pilot;
  }
}

TEST_F(AdecBtsc, SapDecisionAndTheSaturationWatch) {
  AdecEngine* e = initialised();
  e->standard = 1;
  e->outputMode = 1;
  e->sc1Level = 200;  // above the SAP-valid window 140..180
  e->thirdLock = 1;
  set_reg(kAdecMailbox2, 0x7070);  // equal bytes: a window of 112 to 144
  set_reg(kAdecMailbox, 0);
  set_reg(kAdecSap2Level, 144u << 16);
  Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapFlag, 0u) << "144 is not above the window";
  // The fallback happens with the very first decision, as output mode 1 cannot play a SAP carrier
  // that is not there.
  EXPECT_EQ(e->btscSapMode, 3u) << "no SAP in mode 1: stereo instead";
  EXPECT_EQ(reg(0x8C60), 0xFFFFu);
  set_reg(kAdecSap2Level, 145u << 16);
  Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapFlag, 1u);
  EXPECT_EQ(e->btscSapMode, 3u) << "0x8D90 = 0: the flag follows the carrier alone";
  // The lower SAP threshold takes the window's lower edge of 112 once the flag is set.
  EXPECT_EQ(reg(0x8C60), 112u);
  EXPECT_EQ(reg(0x8C5C), 136u);
  // 120 lies between 112 and 144, where neither comparison holds, so the indication set by 145 is
  // kept.
  set_reg(kAdecSap2Level, 120u << 16);
  Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapFlag, 1u) << "inside the window the indication stays";

  // Saturation: limits 13 and 6, count targets 5 and 48 (the BTSC set-up's).
  set_reg(kAdecSapSatLimits, 0x3005060D);
  set_reg(kAdecMailbox, 0x1);
  set_reg(kAdecSapSatCount, 13u << 16);
  // A count equal to the limit of 13 already counts as saturated, so satCount runs from 1 to 4
  // here, one short of the target of 5.
  for (int i = 0; i < 4; ++i) {
    Adec_BtscDetectSap(e);
    EXPECT_EQ(e->sapSaturated, 0u) << i;
    EXPECT_EQ(e->btscSapMode, 1u) << "usable SAP";
    // Of the two bits looked at, bit 8 for usable SAP is set and bit 4 for saturation is not yet.
    EXPECT_EQ(reg(kAdecMailbox) & 0x110, 0x100u);
  }
  Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapSaturated, 1u) << "the fifth saturated reading";
  EXPECT_EQ(e->btscSapMode, 4u);
  EXPECT_EQ(reg(kAdecMailbox) & 0x10, 0x10u);
  // A count equal to the lower limit of 6 is still an unsaturated reading. The fifth saturated one
  // cleared both counts, so a full 48 are needed from here.
  set_reg(kAdecSapSatCount, 6u << 16);
  for (int i = 0; i < 47; ++i) Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapSaturated, 1u);
  Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapSaturated, 0u) << "48 clean readings";
  EXPECT_EQ(e->btscSapMode, 1u);

  e->sc1Level = 140;
  Adec_BtscDetectSap(e);
  EXPECT_EQ(e->sapFlag, 0u) << "SC1 at the lower SAP-valid word";
}

TEST_F(AdecBtsc, TheMonoToStereoResetRunsOnlyWhenThePilotAppears) {
  AdecEngine* e = initialised();
  e->standard = 1;
  e->outputMode = 3;
  e->secondLock = 1;
  e->sc1Level = 10;
  set_reg(kAdecPilotLevel, 3000);
  // The second call sees the same pilot again, and lastPilotFlag keeps it from causing another
  // reset.
  const std::string out = stdout_of([&] {
    Adec_BtscDetectPilot(e);
    Adec_BtscDetectPilot(e);
  });
  EXPECT_EQ(out, "Mono --> stereo  change reset\n");
  EXPECT_EQ(writes_of(kAdecPilotLoopRestart, 0x800E), 5u);
  e->secondLock = 0;
  Adec_BtscDetectPilot(e);
  // The flag depends on the levels alone and stays set without the lock; only the arming of the
  // thresholds also asks for secondLock.
  EXPECT_EQ(e->pilotFlag, 1u);
  EXPECT_EQ(reg(0x8C54), 0xFFFFu) << "no pilot thresholds while the PLL is not locked";
}

TEST_F(AdecBtsc, CarrierAcquisitionWaitsForTheErrorToTurn) {
  AdecEngine* e = initialised();
  e->inputSource = 1;
  set_reg(kAdecMixer1, 0x155A61);
  set_reg(kAdecFreqError, 1000);
  set_reg(kAdecDcLoopControl, 0);
  sleeps_ = 0;
  // The result 1 makes state 305 try again. The mixer must keep its word, since no reading that
  // could be used arrived.
  EXPECT_EQ(Adec_AcquireCarrier(e), 1) << "a reading that never moves";
  EXPECT_EQ(sleeps_, 300u);
  // Bits 8-11 return to 10 on this early exit as well, not only after a completed acquisition.
  EXPECT_EQ((reg(kAdecDcLoopControl) >> 8) & 0xF, 10u);
  EXPECT_EQ(reg(kAdecMixer1), 0x155A61u);

  // With the scene's moving reading: 20 kHz off asks for a second pass,
  // which finds the carrier corrected.
  chip::sound::SifScene s{};
  s.carriers[0] = {4500000, 9000, 20000};
  s.carrier_count = 1;
  s.error_hz_per_unit = 0.000062807;
  chip::sound::set_scene(s);
  // The recorded writes are cleared so that the count of 15 in bits 8-11, written once in each
  // pass, gives the number of passes.
  chip::sound::clear_writes();
  EXPECT_EQ(Adec_AcquireCarrier(e), 0);
  EXPECT_EQ(writes_of(kAdecDcLoopControl, 15u << 8), 2u) << "two passes";
  EXPECT_NEAR(Mixer1Hz(reg(kAdecMixer1)), 4520000.0, 20.0);
  // A reading twice the true error overshoots every time: the third pass
  // still asks for another, which the three gains do not have.
  set_reg(kAdecMixer1, 0x155A61);
  s.carriers[0].offset_hz = 10000;
  s.error_hz_per_unit = 0.000062807 / 2;
  chip::sound::set_scene(s);
  chip::sound::clear_writes();
  // Using up all three passes still returns 0, so the state machine goes on to the pilot and does
  // not try again for ever.
  EXPECT_EQ(Adec_AcquireCarrier(e), 0);
  EXPECT_EQ(writes_of(kAdecDcLoopControl, 15u << 8), 3u) << "three passes";
  EXPECT_EQ((reg(kAdecDcLoopControl) >> 8) & 0xF, 10u);

  // The loop hold: no correction.
  set_reg(kAdecMixer1, 0x155A61);
  // Bit 12 holds the loop. The call then reports success without touching the mixer, and
  // acquisition can go on with the present word.
  set_reg(kAdecDcLoopControl, 1u << 12);
  EXPECT_EQ(Adec_AcquireCarrier(e), 0);
  EXPECT_EQ(reg(kAdecMixer1), 0x155A61u);
}

}  // namespace
