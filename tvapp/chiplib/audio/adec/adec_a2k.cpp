// A2K (standard 5): two FM carriers and a pilot near 55.07 kHz whose
// identification tells stereo from dual-language sound. The acquisition
// locks on the first carrier, corrects it from the pilot-PLL error and then
// from the DC offset of its demodulated signal, corrects the second
// carrier's mixer, programs the pilot PLL in four sub-steps, corrects the
// pilot words and judges the pilot lock.
#include <cstdio>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

// Runs A2K reception as a state machine advanced one step per call, plus a monitor pass that turns
// detector bits and lock results into flags. State 300 resets, 301 and 302 correct the two
// carriers, 303 sets up the pilot PLL, 313 and 314 watch the locks, and 309, 311 and 312 lead back
// to 301, so the machine keeps cycling. The sub-step, lock counters and pilot-loop words persist
// here between calls. Adec_A2kSetPilotLoop takes the sub-step and pilotLoopPhase from shared
// state, so both must be set before it is called. State 311 clears freqCorrectPending, after which
// later rounds skip the DC corrections.
AdecA2kWide g_adecA2k = {};

namespace {

constexpr uint32_t kWait30Ms = 832110;
constexpr uint32_t kFir1Bypass = 7;
constexpr uint32_t kDcHold = 12;  // bit of 0x8CD4
// One gain per pass of DcLoop, which indexes this table by pass number; changing its length means
// changing the pass bound there.
constexpr uint32_t kLoopGains[3] = {10, 10, 10};
constexpr uint32_t kDcReadings = 30;

int32_t Signed16(uint32_t v) { return static_cast<int16_t>(v & 0xFFFFu); }
// Truncates toward zero: 10001 * 0.1551 = 1551.155 gives 1551, and the negated input gives -1551.
int32_t Scale(int32_t v, double factor) { return static_cast<int32_t>(static_cast<double>(v) * factor); }

// True exactly when d is above ref: a difference of 1 rounds up to 256, while 0 gives 255, which
// the mask turns into 0. An equal reading therefore counts as not rising.
bool Rising(int32_t d, int32_t ref) { return static_cast<int32_t>((d - ref + 255) & ~0xFF) > 0; }

// The DC loop of one carrier: waits for the DC offset to turn, then
// corrects `correct` by the offset in hertz (hz_per_unit) unless held.
// 1 when the offset did not turn within 30 readings, else 0.
template <typename Correct>
int DcLoop(uint32_t loop, bool hold, double hz_per_unit, int32_t limit, Correct correct) {
  // The bound grows inside the loop: a large but usable offset asks for one more pass, up to
  // three.
  uint32_t passes = 1;
  for (uint32_t i = 0; i < passes; ++i) {
    AdecSetField(kAdecDcLoopControl, 8, 4, kLoopGains[i]);
    int32_t ref = static_cast<int32_t>(AdecRead(kAdecFreqError));
    // The first two readings fix the direction; the offset has turned once a later pair disagrees
    // with it.
    const bool sign = Rising(static_cast<int32_t>(AdecRead(kAdecFreqError)), ref);
    bool turned = false;
    for (uint32_t n = 0; n < kDcReadings && !turned; ++n) {
      const int32_t d = static_cast<int32_t>(AdecRead(kAdecFreqError));
      VyrCore_SleepUs(1);
      if (Rising(d, ref) != sign) {
        turned = true;
      } else {
        // Each reading is compared with the one before it, so ref ends as the last reading before
        // the turn.
        ref = d;
      }
    }
    g_adecA2k.dcReference[loop] = ref;
    g_adecA2k.dcSign[loop] = sign ? 1 : 0;
    // Nothing has been corrected in this pass, and the callers stay in their state to try again on
    // the next step.
    if (!turned) return 1;
    // With hold set, the turn is still awaited but no offset is applied and no further pass is
    // requested.
    if (!hold) {
      const int32_t f = Scale(static_cast<int32_t>(AdecRead(kAdecFreqError)), hz_per_unit);
      const int32_t magnitude = f < 0 ? -f : f;
      // For a limit of 100000, an offset of 10001 to 99999 Hz is corrected and measured again,
      // while one of 10000 Hz or less is corrected once. Exactly 100000 is also corrected without
      // a further pass.
      if (magnitude > 10000 && f >= -(limit - 1) && f <= limit - 1) {
        // The gain table has three entries: no fourth pass.
        if (i + 1 < 3) passes = i + 2;
      } else if (magnitude > limit) {
        // An offset beyond the limit is not applied, yet 0 is returned, so the acquisition moves
        // on instead of repeating.
        return 0;
      }
      correct(f);
    }
    AdecSetField(kAdecDcLoopControl, 8, 4, 15);
  }
  AdecSetField(kAdecDcLoopControl, 8, 4, kLoopGains[passes - 1]);
  return 0;
}

void FirstCarrierWatch(AdecEngine* engine) {
  AdecA2kWide& a = g_adecA2k;
  const bool locked = Adec_IsLocked(AdecReadTwice(ADEC_PILOT_LOCK_STATUS));
  Adec_CountLockReading(locked, &a.sc1Locks, &a.sc1Unlocks);
  if (locked) {
    // Locking takes a count of seven, but a single unlocked reading drops it: the branch below
    // clears all three lock results at once.
    if (a.sc1Locks >= 7) {
      a.sc1Locks = 7;
      engine->sc1Lock = 1;
    }
  } else {
    engine->sc1Lock = engine->sc2Lock = engine->secondLock = 0;
    a.pilotEvals = 0;
  }
  if (engine->sc1Lock == 0) {
    Adec_SeekFirstCarrier(engine, a.lastSc1Lock, a.sc1Unlocks);
    if (engine->acqSteps >= 61) {
      // After 61 steps without a first-carrier lock, the FIR1 bypass that Adec_A2kSetPilotLoop may
      // have set is taken out.
      if ((AdecReadTwice(ADEC_FIR1_CONTROL) >> kFir1Bypass) & 1u) {
        std::printf("disable A2K bypass FIR1  \n");
        AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 0);
      }
      engine->btscSapMode = 0;
    }
  } else if (!Adec_CorrectFirstCarrier(engine, a.lastSc1Lock)) {
    // The pilot stage needs phase 1 and sub-step 0 before state 303, which increments the sub-step
    // before it programs anything.
    engine->pilotLoopPhase = 1;
    a.subStep = 0;
    engine->acqState = 303;
    engine->acqWait = 0;
  }
  // Saved last, because both helpers above need the lock result of the previous call.
  a.lastSc1Lock = engine->sc1Lock;
}

void PilotWatch(AdecEngine* engine) {
  AdecA2kWide& a = g_adecA2k;
  const bool locked = Adec_IsLocked(AdecReadTwice(ADEC_PILOT_LOCK_STATUS));
  Adec_CountLockReading(locked, &a.pilotLocks, &a.pilotUnlocks);
  // Three counts are needed to change secondLock either way; in between it keeps its value, so one
  // stray reading does not flip it.
  if (locked && a.pilotLocks >= 3) {
    a.pilotLocks = 3;
    engine->secondLock = 1;
  } else if (!locked && a.pilotUnlocks >= 3) {
    a.pilotUnlocks = 3;
    engine->secondLock = 0;
  }
  if (engine->sc1Lock != 0) {
    // With the first carrier locked, the verdict waits for the sixth evaluation. pilotEvals is not
    // cleared on leaving, so later rounds pass after one reading until FirstCarrierWatch sees a
    // lost lock or state 300 restarts the count.
    if (++a.pilotEvals < 6) return;
  } else {
    // Without the first carrier the pilot lock is void, and the step leaves at once.
    engine->secondLock = 0;
  }
  engine->acqState = 309;
  engine->sc2Lock = engine->secondLock;
  a.subStep = 0;
}

}  // namespace

void Adec_MonitorA2k(AdecEngine* engine) {
  Adec_ReadCarrierLevels(engine);
  Adec_A2kUpdateCarrierFlags(engine);
  Adec_ReadPilotSapRaw(engine);
  Adec_A2kUpdateFlags(engine);
}

void Adec_A2kUpdateCarrierFlags(AdecEngine* engine) {
  // The detector bit counts only together with the lock, so a level detected on an unlocked
  // carrier does not raise the flag.
  engine->sc1Flag = ((AdecRead(kAdecDetectorFlags) >> 7) & 1u) && engine->sc1Lock ? 1 : 0;
  engine->sc2Flag = ((AdecRead(kAdecDetectorFlags) >> 6) & 1u) && engine->secondLock ? 1 : 0;
  // Written after the flags are read, so a changed secondLock affects the thresholds only for
  // later readings.
  Adec_WriteSc2Thresholds(engine, engine->secondLock ? 1 : 0);
}

void Adec_A2kUpdateFlags(AdecEngine* engine) {
  (void)AdecRead(kAdecSapLevel);
  (void)AdecRead(kAdecPilotLevel);
  engine->pilotFlag = (AdecRead(kAdecDetectorFlags) >> 5) & 1u;
  engine->sapFlag = (AdecRead(kAdecDetectorFlags) >> 4) & 1u;
  (void)Adec_SetSapThresholds(engine, engine->secondLock ? 1 : 0);
  Adec_WritePilotThresholds(engine, engine->secondLock ? 1 : 0);
}

void Adec_ReadPilotSapRaw(AdecEngine* engine) {
  engine->pilotLevel = AdecRead(kAdecPilotLevel) & 0xFFFFu;
  engine->sapLevel = AdecRead(kAdecSapLevel) & 0xFFFFu;
}

void Adec_WritePilotThresholds(AdecEngine* engine, uint32_t on) {
  // Without the second lock both thresholds go to 0xFFFF, the top of the 16-bit level range.
  AdecWrite(0x8C54, on ? engine->activeParams[4] : 0xFFFF);
  AdecWrite(0x8C50, on ? engine->activeParams[5] : 0xFFFF);
}

void Adec_WriteSc2Thresholds(AdecEngine* engine, uint32_t on) {
  AdecWrite(0x8C48, on ? engine->activeParams[2] : 0xFFFF);
  AdecWrite(0x8C44, on ? engine->activeParams[3] : 0xFFFF);
}

void Adec_AcquireA2kStep(AdecEngine* engine) {
  AdecA2kWide& a = g_adecA2k;
  engine->acqStart = Adec_GetTicks();
  if (engine->inputSource != 1 && engine->inputSource != 2) return;
  uint32_t& s = a.subStep;
  switch (engine->acqState) {
    case 300:
      a.sc1Locks = a.sc1Unlocks = a.pilotLocks = a.pilotUnlocks = a.pilotEvals = 0;
      engine->acqSteps = 0;
      Adec_A2kDefaultDtos(engine);
      // The default has just been written, and the stored word is then replaced by what the
      // register holds, cut to its 21 bits.
      engine->mixer2Word = AdecReadTwice(kAdecMixer2) & 0x1FFFFFu;
      Adec_ApplyOutputMode(engine);
      engine->pilotFlag = 0;
      engine->sapFlag = 0;
      Adec_SetEngineMute(engine, 1);
      engine->freqCorrectPending = 1;
      engine->pilotLoopPhase = 0;
      s = 0;
      // Relies on the phase 0 and sub-step 0 set just above, and on freqCorrectPending and
      // acqSteps, which decide the FIR1 bypass.
      Adec_A2kSetPilotLoop(engine);
      engine->acqState = 301;
      break;
    case 301:
      if (s == 0) {
        // Once the corrections are done, a round only loads the sub-step 1 words and goes to watch
        // the first carrier.
        if (engine->freqCorrectPending != 1) {
          s = 1;
          Adec_A2kSetPilotLoop(engine);
          engine->acqState = 313;
          engine->acqWait = 0;
        } else if (engine->sc1Lock == 1) {
          engine->acqSteps = 0;
          std::printf(" sc1 lock ------ frequency correcting.......\n");
          if (engine->engineMute != 1) Adec_SetEngineMute(engine, 1);
          Adec_A2kFreqCorrectStep(engine);
          s = 1;
          engine->acqWait = 0;
        } else {
          engine->acqWait = kWait30Ms;
          engine->acqState = 313;
        }
      } else if (s == 1) {
        Adec_A2kSetPilotLoop(engine);
        Adec_A2kFreqCorrectStep(engine);
        // DcLoop reads this bit as its hold flag, so it must be clear before sub-step 2 or the
        // offset would not be applied.
        AdecSetBit(kAdecDcLoopControl, kDcHold, 0);
        s = 2;
        engine->acqWait = 0;
      } else if (s == 2) {
        // A result of 1 leaves state and sub-step unchanged, so the next call measures again.
        if (engine->freqCorrectPending == 1 && Adec_A2kAcquireSc1(engine) == 1) {
          std::printf("=========SC1 DC frequency correct again==============\n");
          break;
        }
        engine->acqState = 302;
        if (engine->freqCorrectPending == 1) {
          if (!((AdecReadTwice(kAdecDcLoopControl) >> kDcHold) & 1u)) AdecSetBit(kAdecDcLoopControl, kDcHold, 1);
        } else {
          engine->acqState = 313;
        }
        s = 0;
        engine->acqWait = 0;
      } else {
        engine->acqWait = 0;
      }
      break;
    case 302:
      if (engine->freqCorrectPending == 1) {
        // The hold bit set by state 301 does not stop this correction, since Adec_A2kAcquireSc2
        // passes hold as false; the bit is cleared once it succeeds.
        if (Adec_A2kAcquireSc2(engine) == 1) {
          std::printf("=========SC2DC frequency correct again==============\n");
          break;
        }
        AdecSetBit(kAdecDcLoopControl, kDcHold, 0);
      }
      engine->acqState = 303;
      engine->pilotLoopPhase = 1;
      s = 0;
      // Programs sub-step 0 here, so state 303 can begin with its increment and program 1, 2 and
      // 3.
      Adec_A2kSetPilotLoop(engine);
      engine->acqWait = 0;
      break;
    case 303:
      if (s <= 2) {
        ++s;
        Adec_A2kSetPilotLoop(engine);
      } else if (s == 3) {
        // Runs one call after sub-step 3 was programmed, so the offset is read with the final loop
        // words in place.
        if (engine->freqCorrectPending == 1) Adec_A2kPilotOffsetCorrect(engine);
        engine->acqState = 314;
        s = 0;
      }
      engine->acqWait = 0;
      break;
    case 309:
      // Undoes the mute of state 300 while the correction is still pending; state 311 then clears
      // that flag, so later rounds leave the mute alone.
      if (engine->freqCorrectPending == 1 && engine->engineMute == 1) Adec_SetEngineMute(engine, 0);
      engine->acqState = 311;
      engine->acqWait = 0;
      break;
    case 310: engine->acqWait = 0; break;
    case 311:
      if (engine->freqCorrectPending == 1) {
        // Brings acqSteps to at least 60, the bound below which Adec_A2kSetPilotLoop would bypass
        // FIR1.
        engine->acqSteps += 60;
        engine->freqCorrectPending = 0;
        std::printf("(------ frequency corrected over.......)\n");
      }
      engine->acqState = 312;
      engine->acqWait = 0;
      break;
    case 312:
      engine->acqState = 301;
      s = 0;
      engine->pilotLoopPhase = 0;
      Adec_A2kSetPilotLoop(engine);
      break;
    case 313: FirstCarrierWatch(engine); break;
    case 314: PilotWatch(engine); break;
    default: break;
  }
}

void Adec_A2kFreqCorrectStep(AdecEngine* engine) {
  uint32_t status = 0;
  // No lock status within the bound: no correction this time.
  if (!Adec_AwaitLockStatus(&status)) return;
  // The low 16 bits of the lock status are the signed PLL error.
  const int32_t err = Signed16(status);
  uint32_t word;
  if (engine->inputSource == 1) {
    word = (engine->mixer1Word + static_cast<uint32_t>(err)) & 0x1FFFFFu;
    AdecSetField(kAdecMixer1, 0, 21, word);
  } else {
    // The front-end word takes twice the error of mixer 1, matching the 0.3102 and 0.1551 factors
    // in Adec_A2kAcquireSc1.
    word = (engine->feMixerWord + static_cast<uint32_t>(2 * err)) & 0xFFFFFFu;
    AdecSetField(ADEC_FE_CONTROL, 0, 24, word);
  }
  // After sub-step 0, an error within 49 goes to the register but not into the stored word. The
  // next sum starts from the stored word, so such small errors do not accumulate: an error of 30
  // writes word + 30 and keeps word.
  if (g_adecA2k.subStep != 0 && err >= -49 && err <= 49) return;
  if (engine->inputSource == 1) {
    engine->mixer1Word = word;
  } else {
    engine->feMixerWord = word;
  }
}

int Adec_A2kAcquireSc1(AdecEngine* engine) {
  const bool hold = (AdecRead(kAdecDcLoopControl) >> kDcHold) & 1u;
  const bool internal = engine->inputSource == 1;
  return DcLoop(0, hold, 2.5807e-5, 100000, [internal](int32_t f) {
    if (internal) {
      const uint32_t m = AdecReadTwice(kAdecMixer1) & 0x1FFFFFu;
      // An offset of 10001 Hz lowers the word by 1551; a negative one raises it, as the unsigned
      // subtraction wraps and the mask keeps 21 bits.
      AdecSetField(kAdecMixer1, 0, 21, (m - static_cast<uint32_t>(Scale(f, 0.1551))) & 0x1FFFFFu);
    } else {
      const uint32_t w = AdecReadTwice(ADEC_FE_CONTROL) & 0xFFFFFFu;
      AdecSetField(ADEC_FE_CONTROL, 0, 24, (w - static_cast<uint32_t>(Scale(f, 0.3102))) & 0xFFFFFFu);
    }
  });
}

int Adec_A2kAcquireSc2(AdecEngine*) {
  return DcLoop(1, false, 9.9807e-5, 150000, [](int32_t f) {
    const uint32_t m = AdecReadTwice(kAdecMixer2) & 0x1FFFFFu;
    AdecSetField(kAdecMixer2, 0, 21, (m - static_cast<uint32_t>(Scale(f, 0.1551))) & 0x1FFFFFu);
  });
}

void Adec_A2kSetPilotLoop(AdecEngine* engine) {
  // The words are kept between calls and a sub-step may change only some of them, so the sub-steps
  // must run in order.
  AdecPilotLoopWords& w = g_adecA2k.loop;
  const uint32_t s = g_adecA2k.subStep;
  if (engine->pilotLoopPhase == 0) {
    if (s == 0) {
      if (engine->freqCorrectPending == 1 && engine->acqSteps < 60) AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 1);
      w.agc = 0x50049C10;
      w.lockControl = 0x7F227;
    } else {
      if (engine->freqCorrectPending == 1) AdecSetBit(ADEC_FIR1_CONTROL, kFir1Bypass, 0);
      w.agc = 0x50049C00;
      w.lockControl = 0x1227;
    }
    w.gainBase = 0x3F5C;
    w.gain = 0xFFE0FFE0;
    w.loop1 = 0x803F5CA6;
  } else if (engine->pilotLoopPhase == 1) {
    switch (s) {
      case 0:
        AdecSetBit(ADEC_FIR1_CONTROL, 8, 0);
        AdecWrite(ADEC_MIXER3_DTO4, 0x1EF527);
        // Leaves the word two above the 0x1EF527 default; Adec_A2kPilotOffsetCorrect later reads
        // it back as its base.
        AdecWrite(ADEC_MIXER3_DTO4, 0x1EF529);
        w.agc = 0x508D2804;
        w.lockControl = 0x6F006;
        w.gainBase = 0xCCC;
        w.gain = 0xFFE0FFE0;
        w.phaseField = 0;
        break;
      case 1:
        w.agc = 0x508D2820;
        w.lockControl = 0x12205;
        w.gainBase = 0xA3;
        break;
      // Repeats the words of sub-step 1; the difference is that ADEC_PILOT_LOOP_CONTROL2 is no
      // longer written.
      case 2: w.lockControl = 0x12205; break;
      case 3:
        w.lockControl = 0x12205;
        w.gain = 0xA3C4A7C4;
        break;
      default: break;
    }
    // The gain base sits above a low byte: 0xCCC gives 0xCCCA8 in sub-step 0, and 0xA3 gives
    // 0xA3A6 from sub-step 1 on.
    w.loop1 = w.gainBase * 256 + (s == 0 ? 0xA8 : 0xA6);
  }
  AdecSetField(ADEC_DECIMATOR_BYPASS_CONTROL, 8, 6, w.phaseField);
  AdecWrite(ADEC_PILOT_AGC_SAP_CONTROL, w.agc);
  AdecWrite(ADEC_PILOT_LOOP_CONTROL1, w.loop1);
  if (s < 2) AdecWrite(ADEC_PILOT_LOOP_CONTROL2, 0x1000000);
  AdecWrite(ADEC_PILOT_LOOP_K1_K2, w.gain);
  AdecWrite(ADEC_PILOT_LOCK_CONTROL, w.lockControl);
}

void Adec_A2kSetPilotDtos() {
  AdecWrite(0x8C24, 0xD);
  AdecWrite(0x8C28, 0xD);
  AdecWrite(0x8C30, 0x1DD);
  // Bit 22 lies above the 21-bit word, so the field write in Adec_A2kPilotOffsetCorrect changes
  // the word and leaves this bit set.
  AdecWrite(ADEC_MIXER3_DTO1, 0x5EF46F);
  AdecWrite(ADEC_MIXER3_DTO3, 0x1EF3D3);
}

void Adec_A2kPilotOffsetCorrect(AdecEngine* engine) {
  std::printf("PilotOffset  Correction\n");
  Adec_A2kSetPilotDtos();
  const uint32_t s = AdecReadTwice(ADEC_PILOT_LOCK_STATUS);
  engine->pilotOffset = Signed16(s);
  // The offset is trusted only with the pilot locked and the noise byte below 238; otherwise the
  // base word is used unchanged.
  engine->pilotGood = Adec_IsLocked(s) && (AdecRead(kAdecPilotNoise) & 0xFFu) < 238 ? 1 : 0;
  const uint32_t w = ((AdecReadTwice(ADEC_MIXER3_DTO4) & 0x1FFFFFu) +
                      static_cast<uint32_t>(engine->pilotGood == 1 ? engine->pilotOffset >> 3 : 0)) &
                     0x1FFFFFu;
  // The distances 342 and 186 keep the three words in step. From 0x1EF529 with no offset they give
  // the defaults 0x1EF3D3 and 0x1EF46F; an offset of 80 adds 10 to all three.
  engine->mixer3Dto3 = (w - 342) & 0x1FFFFFu;
  engine->mixer3Dto4 = w;
  engine->mixer3Dto1 = (w - 186) & 0x1FFFFFu;
  AdecSetField(ADEC_MIXER3_DTO4, 0, 21, w);
  AdecSetField(ADEC_MIXER3_DTO1, 0, 21, engine->mixer3Dto1);
  AdecSetField(ADEC_MIXER3_DTO3, 0, 21, engine->mixer3Dto3);
}

void Adec_A2kDefaultDtos(AdecEngine* engine) {
  // Only the mixer of the selected input is preset; the second-carrier and pilot words below apply
  // to both inputs.
  if (engine->inputSource == 1) {
    engine->mixer1Word = 0x155A61;
    AdecSetField(kAdecMixer1, 0, 21, engine->mixer1Word);
  } else if (engine->inputSource == 2) {
    engine->feMixerWord = 0xEAB4C2;
    AdecSetField(ADEC_FE_CONTROL, 0, 24, engine->feMixerWord);
  }
  engine->mixer2Word = 0x1EF57E;
  engine->mixer3Dto1 = 0x1EF46F;
  engine->mixer3Dto4 = 0x1EF527;
  engine->mixer3Dto3 = 0x1EF3D3;
  engine->mixer3Dto2 = 0;
  AdecSetField(kAdecMixer2, 0, 21, engine->mixer2Word);
  AdecSetField(ADEC_MIXER3_DTO1, 0, 21, engine->mixer3Dto1);
  AdecSetField(ADEC_MIXER3_DTO3, 0, 21, engine->mixer3Dto3);
  AdecSetField(ADEC_MIXER3_DTO4, 0, 21, engine->mixer3Dto4);
}
