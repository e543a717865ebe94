// BTSC acquisition: the first sound carrier is found and the front-end or
// MIXER1 frequency pulled onto it, then one shared PLL (the pilot PLL
// around ADEC_MIXER3_DTO4) cycles over the first carrier, the stereo pilot
// and the SAP carrier, giving sc1Lock, secondLock and thirdLock. One step
// per call; the monitor runs the next step when its wait has passed.
#include <cstdio>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

// State kept between calls: the reading counts, the sub-step within an engine state, the previous
// sc1Lock and the last chosen PLL words. Adec_BtscFreqCorrectStep and Adec_BtscSetPilotLoop choose
// their gains and words by subStep, so it must hold the right value before either is called.
AdecBtscAcqWide g_adecBtscAcq = {};

namespace {

// The waits are in ticks, 27,737 to the millisecond: 20 * 27737 = 554740.
constexpr uint32_t kWait20Ms = 554740;
constexpr uint32_t kWait30Ms = 832110;
constexpr uint32_t kWait300Ms = 8321100;
constexpr uint32_t kWait600Ms = 16642200;

// MIXER3 words are 21-bit two's complement, so a negative frequency lies just below 0x200000:
// 0x200000 - 0x1FB3C2 = 19518 steps of about 0.806 Hz, which makes 15,734.5 Hz.
constexpr uint32_t kPilotWord = 0x1FB3C2;   // the pilot, -15,734.5 Hz
constexpr uint32_t kSapWord = 0x1E82CB;     // the SAP carrier, -78,671.7 Hz
constexpr uint32_t kStereoWord = 0x1F6784;  // twice the pilot
// Twelve steps, about 10 Hz, from kSapWord. This word reaches DTO2 through mixer3Dto2Alt, while
// kSapWord starts the PLL in DTO4.
constexpr uint32_t kSapCarrierWord = 0x1E82D7;
constexpr uint32_t kFe45Word = 0xEAB4C2;
constexpr uint32_t kMixer145Word = 0x155A61;

constexpr uint32_t kFir1Bypass = 7;  // bit of ADEC_FIR1_CONTROL

int32_t Signed16(uint32_t v) { return static_cast<int16_t>(v & 0xFFFFu); }

// The decimator bypass: bits 6-7, then bits 4-5.
void SetDecimatorBypass(uint32_t high, uint32_t low) {
  // Field writes, because bits 8-13 of the same register hold the phase field of
  // Adec_BtscSetPilotLoop. The pair (3, 2) puts 0xE0 into bits 4-7, and (1, 0) puts 0x40 there.
  AdecSetField(ADEC_DECIMATOR_BYPASS_CONTROL, 6, 2, high);
  AdecSetField(ADEC_DECIMATOR_BYPASS_CONTROL, 4, 2, low);
}

bool Fir1Bypassed() { return (AdecReadTwice(ADEC_FIR1_CONTROL) >> kFir1Bypass) & 1u; }

void FirstCarrierWatch(AdecEngine* engine) {
  AdecBtscAcqWide& a = g_adecBtscAcq;
  const uint32_t g = AdecRead(kAdecPilotNoise) & 0xFFu;
  // A noise byte of 255 counts as an unlocked reading even when the status word says locked.
  const bool locked = Adec_IsLocked(AdecReadTwice(ADEC_PILOT_LOCK_STATUS)) && g < 255;
  Adec_CountLockReading(locked, &a.sc1Locks, &a.sc1Unlocks);
  if (locked) {
    if (a.sc1Locks >= 4) {
      a.sc1Locks = 4;
      engine->sc1Lock = 1;
    }
  } else if (a.sc1Unlocks >= 4) {
    // The pilot and SAP locks mean nothing without the first carrier, so they fall with it.
    // Clearing the two evaluation counts gives the next pilot and SAP visits their full runs of
    // readings again.
    engine->sc1Lock = 0;
    engine->secondLock = 0;
    engine->thirdLock = 0;
    a.pilotEvals = 0;
    a.sapEvals = 0;
  }

  if (engine->sc1Lock == 0) {
    Adec_SeekFirstCarrier(engine, a.lastSc1Lock, a.sc1Unlocks);
    // After 61 steps without a carrier the FIR1 bypass is given up and the start frequencies are
    // loaded again. Adec_BtscSetPilotLoop sets the bypass only below 60 steps, so it does not undo
    // this while the search goes on.
    if (engine->acqSteps >= 61) {
      if (Fir1Bypassed()) {
        std::printf("disable bypass FIR1 and relative decimetor\n");
        AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 0);
        SetDecimatorBypass(1, 0);
        Adec_BtscDefaultDtos(engine);
      }
      engine->btscSapMode = 0;
    }
  } else if (!Adec_CorrectFirstCarrier(engine, a.lastSc1Lock)) {
    engine->pilotLoopPhase = 1;
    engine->acqState = 302;
    engine->acqWait = 0;
  }
  // Updated last, since both helpers above are given the lock state of the previous reading.
  a.lastSc1Lock = engine->sc1Lock;
  a.subStep = 0;
}

void PilotWatch(AdecEngine* engine) {
  AdecBtscAcqWide& a = g_adecBtscAcq;
  const bool locked = Adec_IsLocked(AdecReadTwice(ADEC_PILOT_LOCK_STATUS));
  Adec_CountLockReading(locked, &a.pilotLocks, &a.pilotUnlocks);
  if (locked && a.pilotLocks >= 3) {
    a.pilotLocks = 3;
    engine->secondLock = 1;
  } else if (!locked && a.pilotUnlocks >= 3) {
    a.pilotUnlocks = 3;
    engine->secondLock = 0;
  }
  if (engine->sc1Lock == 0) {
    // The count is not cleared on leaving, so the first visit takes six readings and each later
    // one a single reading, until the first carrier is lost or state 300 starts over. Without
    // sc1Lock the visit ends at once.
    engine->secondLock = 0;
  } else if (++a.pilotEvals < 6) {
    return;
  }
  a.subStep = 0;
  engine->acqWait = kWait30Ms;
  engine->pilotLoopPhase = 2;
  engine->acqState = 303;
}

void SapWatch(AdecEngine* engine) {
  AdecBtscAcqWide& a = g_adecBtscAcq;
  const bool locked = Adec_IsLocked(AdecReadTwice(ADEC_PILOT_LOCK_STATUS));
  Adec_CountLockReading(locked, &a.sapLocks, &a.sapUnlocks);
  if (locked && a.sapLocks >= 5) {
    a.sapLocks = 5;
    engine->thirdLock = 1;
  } else if (!locked && a.sapUnlocks >= 3) {
    a.sapUnlocks = 5;
    engine->thirdLock = 0;
  }
  if (engine->sc1Lock == 0) engine->thirdLock = 0;
  // As with the pilot, only the first visit takes the full eight readings; later ones pass after
  // one.
  if (++a.sapEvals < 8) return;
  const uint32_t lo = AdecRead(kAdecSapRatio) & 0xFFFFu;
  const uint32_t hi = AdecRead(kAdecSapRatio) >> 16;
  // The gap between the factors is hysteresis: with hi = 100, a lo of 500 sets sapStrong, 400
  // clears it and 450 leaves it as it was.
  if (lo >= 5 * hi) {
    engine->sapStrong = 1;
  } else if (lo <= 4 * hi) {
    engine->sapStrong = 0;
  }
  engine->acqState = 309;
}

}  // namespace

// The first run goes 300, 301, 313 until the carrier locks, then through the frequency correction
// in 301 and 305, the pilot in 302 and 314, SAP in 303 and 315, and 309 to 312. From 312 it
// returns to 301 and repeats the cycle without the correction. Any input source but 1 or 2 only
// gets its start time stamped.
void Adec_AcquireBtscStep(AdecEngine* engine) {
  AdecBtscAcqWide& a = g_adecBtscAcq;
  engine->acqStart = Adec_GetTicks();
  if (engine->inputSource != 1 && engine->inputSource != 2) return;
  switch (engine->acqState) {
    case 300:
      engine->acqSteps = 0;
      // Clears the counts but keeps lastSc1Lock and the loop words, because phase 0 of
      // Adec_BtscSetPilotLoop writes out a phaseField that it does not set itself. The list is
      // positional and must follow the order of the struct's fields.
      a = AdecBtscAcqWide{0, 0, 0, 0, 0, 0, 0, 0, 0, a.lastSc1Lock, a.loop};
      engine->sc1Lock = engine->secondLock = engine->thirdLock = 0;
      Adec_BtscDefaultDtos(engine);
      engine->btscSapMode = 0;
      Adec_BtscApplyOutputMode(engine);
      // Must follow Adec_BtscApplyOutputMode, which ends by unmuting. The sound then stays muted
      // while the carrier is sought.
      Adec_SetEngineMute(engine, 1);
      engine->acqWait = engine->inputSource == 1 ? kWait300Ms : kWait20Ms;
      engine->acqState = 301;
      engine->freqCorrectPending = 1;
      engine->pilotLoopPhase = 0;
      Adec_BtscSetPilotLoop(engine);
      break;
    case 301:
      if (engine->pilotLoopPhase != 0) {
        engine->acqWait = 0;
      } else if (a.subStep == 1) {
        // The second, finer correction. subStep must still be 1 here, as it selects the smaller
        // gain, so it is cleared only afterwards.
        if (engine->freqCorrectPending == 1) Adec_BtscFreqCorrectStep(engine);
        a.subStep = 0;
        engine->acqWait = kWait300Ms;
        engine->acqState = 305;
      } else if (a.subStep == 0) {
        if (engine->freqCorrectPending == 1 && engine->sc1Lock != 1) {
          engine->acqWait = kWait30Ms;
          engine->acqState = 313;
          break;
        }
        if (engine->freqCorrectPending == 1) {
          engine->acqSteps = 0;
          std::printf(" sc1 lock ------ frequency correcting.......\n");
          if (engine->engineMute != 1) Adec_SetEngineMute(engine, 1);
          if (!Fir1Bypassed()) AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 1);
          Adec_BtscFreqCorrectStep(engine);
          // Set between the two calls on purpose: the correction above ran with the coarse gain of
          // sub-step 0, and the loop set-up below now takes the words of sub-step 1 and lifts the
          // bypass again.
          a.subStep = 1;
        }
        Adec_BtscSetPilotLoop(engine);
        engine->acqState = engine->freqCorrectPending == 1 ? 301 : 313;
        engine->acqWait = kWait30Ms;
      } else {
        engine->acqWait = 0;
      }
      break;
    case 302:
      if (a.subStep == 0) {
        Adec_BtscSetPilotLoop(engine);
        a.subStep = 1;
      } else if (a.subStep == 1) {
        Adec_BtscSetPilotLoop(engine);
        a.subStep = 2;
      } else if (a.subStep == 2) {
        if (engine->freqCorrectPending == 1) Adec_BtscPilotOffsetCorrect(engine);
        engine->acqWait = kWait30Ms;
        // Only announces the next phase. The PLL words are not rewritten before state 303, so the
        // loop still follows the pilot while state 314 judges it.
        engine->pilotLoopPhase = 2;
        engine->acqState = 314;
        a.subStep = 0;
      } else {
        engine->acqWait = 0;
      }
      break;
    case 303:
      Adec_BtscSetPilotLoop(engine);
      if (a.subStep == 0) {
        a.subStep = 1;
      } else {
        engine->acqState = 315;
        a.subStep = 0;
      }
      engine->acqWait = 0;
      break;
    case 305:
      // A nonzero result leaves the state at 305, so the carrier acquisition is tried again at the
      // next step.
      if (engine->freqCorrectPending == 1 && Adec_AcquireCarrier(engine) != 0) break;
      engine->pilotLoopPhase = 1;
      a.subStep = 0;
      engine->acqWait = kWait30Ms;
      engine->acqState = 302;
      break;
    case 309:
      if (engine->freqCorrectPending == 1 && engine->engineMute == 1) Adec_SetEngineMute(engine, 0);
      engine->acqWait = kWait600Ms;
      engine->acqState = 311;
      (void)AdecRead(kAdecDetectorFlags);
      break;
    case 310: engine->acqWait = 0; break;
    case 311:
      if (engine->freqCorrectPending == 1) {
        // Lifts the step count to at least 60, which also keeps phase 0 from setting the FIR1
        // bypass. With freqCorrectPending cleared, later cycles only watch the three carriers.
        engine->acqSteps += 60;
        engine->freqCorrectPending = 0;
        std::printf("(------ frequency corrected over.......)\n");
      }
      engine->acqState = 312;
      engine->acqWait = 0;
      break;
    case 312:
      engine->acqState = 301;
      a.subStep = 0;
      engine->pilotLoopPhase = 0;
      Adec_BtscSetPilotLoop(engine);
      break;
    case 313: FirstCarrierWatch(engine); break;
    case 314: PilotWatch(engine); break;
    case 315: SapWatch(engine); break;
    default: break;
  }
}

void Adec_BtscFreqCorrectStep(AdecEngine* engine) {
  uint32_t s = 0;
  // No lock status within the bound: no correction this time.
  if (!Adec_AwaitLockStatus(&s)) return;
  // A status that is present but not locked gives an error of 0, so the present word is simply
  // written again.
  const int32_t err = Adec_IsLocked(s) ? Signed16(s) : 0;
  const bool first = g_adecBtscAcq.subStep == 0;
  uint32_t word;
  if (engine->inputSource == 1) {
    // The unsigned sum wraps within 21 bits, so negative errors work too: err = -100 on the first
    // pass turns 0x155A61 into 0x1558D1.
    word = (engine->mixer1Word + static_cast<uint32_t>(first ? 4 * err : err)) & 0x1FFFFFu;
    AdecSetField(kAdecMixer1, 0, 21, word);
  } else {
    word = (engine->feMixerWord + static_cast<uint32_t>(first ? 8 * err : 2 * err)) & 0xFFFFFFu;
    AdecSetField(ADEC_FE_CONTROL, 0, 24, word);
  }
  // On the second pass an error within 49 has gone to the register, but the word kept in the
  // engine stays as it was.
  if (!first && err >= -49 && err <= 49) return;
  if (engine->inputSource == 1) {
    engine->mixer1Word = word;
  } else {
    engine->feMixerWord = word;
  }
}

void Adec_BtscSetPilotLoop(AdecEngine* engine) {
  AdecPilotLoopWords& w = g_adecBtscAcq.loop;
  const uint32_t s = g_adecBtscAcq.subStep;
  switch (engine->pilotLoopPhase) {
    case 0:
      if (s == 0) {
        // The bypass belongs to the first search only, while the correction is pending and fewer
        // than 60 steps have passed.
        if (engine->freqCorrectPending == 1 && engine->acqSteps < 60) {
          SetDecimatorBypass(3, 2);
          AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 1);
        }
        w.agc = 0x50049C10;
        w.lockControl = 0x7F227;
        w.loop1 = 0x803F5CA8;
        w.gain = 0xFFE0FFE0;
      } else {
        if (engine->freqCorrectPending == 1) {
          SetDecimatorBypass(1, 0);
          AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 0);
        }
        w.agc = 0x40049C00;
        w.lockControl = 0x1227;
        w.loop1 = 0x802000A6;
        w.gain = 0xFFE2FFE2;
      }
      break;
    case 1:
      if (s == 0) {
        AdecWrite(ADEC_MIXER3_DTO4, kPilotWord);
        w.gainBase = 0x1999;
        w.agc = 0x50044E04;
        w.lockControl = 0x6F006;
        // The gain base sits above the low byte: 0x1999 gives 0x1999A8, and the second sub-step's
        // 0x666 gives 0x666A8.
        w.loop1 = w.gainBase * 256 + 0xA8;
        w.gain = 0xFFE0FFE0;
        w.phaseField = 0;
      } else if (s == 1) {
        w.gainBase = 0x666;
        w.agc = 0x50044E20;
        w.lockControl = 0x72205;
        w.loop1 = w.gainBase * 256 + 0xA8;
        w.gain = 0xFFE0FFE0;
      }
      break;
    case 2:
      w.gainBase = 0xFFF;
      w.loop1 = w.gainBase * 256 + 0xAA;
      w.gain = 0xFFE0FFE0;
      if (s == 0) {
        // DTO4 is loaded in the first sub-step only. The second changes the loop words alone and
        // so keeps the frequency the PLL has reached.
        AdecWrite(ADEC_MIXER3_DTO4, kSapWord);
        w.agc = 0x50046E10;
        w.lockControl = 0x7F118;
        w.phaseField = 3;
      } else {
        w.agc = g_adecWide.overrideWord;
        w.lockControl = 0x321E;
        w.phaseField = 7;
      }
      break;
    default: break;
  }
  AdecSetField(ADEC_DECIMATOR_BYPASS_CONTROL, 8, 6, w.phaseField);
  AdecWrite(ADEC_PILOT_AGC_SAP_CONTROL, w.agc);
  AdecWrite(ADEC_PILOT_LOOP_CONTROL1, w.loop1);
  AdecWrite(ADEC_PILOT_LOOP_CONTROL2, 0x1000000);
  AdecWrite(ADEC_PILOT_LOOP_K1_K2, w.gain);
  AdecWrite(ADEC_PILOT_LOCK_CONTROL, w.lockControl);
}

void Adec_BtscPilotOffsetCorrect(AdecEngine* engine) {
  const uint32_t s = AdecReadTwice(ADEC_PILOT_LOCK_STATUS);
  engine->pilotOffset = Signed16(s);
  engine->pilotGood = Adec_IsLocked(s) && (AdecRead(kAdecPilotNoise) & 0xFFu) < 35 ? 1 : 0;
  // An eighth of the error is applied, so an offset of 800 moves the word by 100. A step beyond
  // 2000 either way is dropped, not clipped.
  int32_t step = engine->pilotOffset >> 3;
  if (step < -2000 || step > 2000) step = 0;
  uint32_t word = kPilotWord;
  if (engine->pilotGood == 1) {
    // DTO4 holds the frequency the PLL has pulled to, so the correction starts from there and not
    // from kPilotWord. Without a good pilot the nominal word is stored, and
    // Adec_BtscApplyPilotDtos writes it to DTO1 when it next runs.
    engine->mixer3Dto4 = AdecReadTwice(ADEC_MIXER3_DTO4) & 0x1FFFFFu;
    word = (engine->mixer3Dto4 + static_cast<uint32_t>(step)) & 0x1FFFFFu;
    AdecSetField(ADEC_MIXER3_DTO1, 0, 21, word);
    AdecSetField(ADEC_MIXER3_DTO4, 0, 21, word);
    AdecWrite(ADEC_PILOT_LOOP_CONTROL2, 0x1000000);
  }
  engine->mixer3Dto1 = word;
  // The stereo subcarrier is twice the pilot, wrapped to 21 bits: 0x1FB3C2 doubles to 0x1F6784,
  // which is kStereoWord.
  engine->mixer3Dto2 = (2 * word) & 0x1FFFFFu;
  if (engine->outputMode == 3 || engine->btscSapMode == 3) {
    AdecSetField(kAdecMixer3Dto2, 0, 21, engine->mixer3Dto2);
  }
  (void)Adec_RestartPilotPll();
}

void Adec_BtscDefaultDtos(AdecEngine* engine) {
  engine->mixer3Dto1 = kPilotWord;
  engine->mixer3Dto2 = kStereoWord;
  engine->mixer3Dto2Alt = kSapCarrierWord;
  if (engine->inputSource == 1) {
    engine->mixer1Word = kMixer145Word;
    AdecSetField(kAdecMixer1, 0, 21, engine->mixer1Word);
  } else if (engine->inputSource == 2) {
    engine->feMixerWord = kFe45Word;
    engine->mixer1Word = 0;
    AdecSetField(ADEC_FE_CONTROL, 0, 24, engine->feMixerWord);
  }
  // Must come last, as it compares the words stored above with the registers. It also restarts the
  // pilot PLL.
  Adec_BtscApplyPilotDtos(engine);
}
