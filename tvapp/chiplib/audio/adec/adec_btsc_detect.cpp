// BTSC pilot and SAP detection: at every monitor step the engine decides
// whether the stereo pilot and the second-programme carrier are present,
// arms their detector thresholds only while they are usable, watches the
// SAP signal for saturation and reprograms the stereo/SAP decoder when the
// usable sound changes. Also the pilot mixer words and the pilot PLL's
// restart, which the acquisition shares.
#include <cstdio>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

// Decisions carried from one monitor step to the next: the previous pilot flag, the SAP carrier
// indication, the saturation counts and whether the decoder was left on the second programme.
AdecBtscDetectWide g_adecBtscDetect = {};

namespace {

constexpr uint32_t kPilotThresholdLow = 0x8C54;
constexpr uint32_t kPilotThresholdHigh = 0x8C50;
constexpr uint32_t kDecoderMode = 0x8C70;
constexpr uint32_t kDecoderMatrix = 0x8C78;
// The top of the 16-bit range that Level returns, written to both thresholds of a detector that is
// not to be used.
constexpr uint32_t kDisarmed = 0xFFFF;

uint32_t Level(uint32_t reg) { return AdecReadTwice(reg) & 0xFFFFu; }

void SetStereoBit(uint32_t bit, uint32_t on) { AdecSetBit(kAdecStereoControl, bit, on); }

// The decoder's stereo programming, shared by output mode 3 and by mode 1
// falling back to stereo.
void ProgramStereo() {
  AdecSetField(kAdecDetectorFlags, 0, 4, 8);
  AdecWrite(kDecoderMode, 0x1240);
  AdecWrite(kDecoderMatrix, 0x4254);
  // Mode 1 has already set bits 4 and 5 when it falls back to stereo. Clearing the field first
  // turns its 0x32 into 0x13.
  AdecModify(kAdecOutputControl, 3u << 4 | 1u << 7, 1u << 4 | 1u << 0 | 1u << 1);
}

}  // namespace

void Adec_MonitorBtsc(AdecEngine* engine) {
  Adec_ReadCarrierLevels(engine);
  Adec_ReadCarrierFlags(engine);
  AdecWrite(0x8C3C, engine->activeParams[0]);
  AdecWrite(0x8C38, engine->activeParams[1]);
  // Both decisions start from sc1Level, so the carrier readings above come first.
  Adec_BtscDetectPilot(engine);
  Adec_BtscDetectSap(engine);
}

void Adec_AveragePilotLevel(AdecEngine* engine) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    sum += Level(kAdecPilotLevel);
    // Holds a partial value until the last pass: a steady level of 3000 gives 187 after the first
    // reading and 3000 after the sixteenth.
    engine->pilotLevel = sum >> 4;
  }
}

void Adec_ReadSapLevel(AdecEngine* engine) { engine->sapLevel = Level(kAdecSapLevel); }

void Adec_BtscDetectPilot(AdecEngine* engine) {
  const uint32_t* p = engine->activeParams;
  Adec_AveragePilotLevel(engine);
  // Two nested hystereses. A weak first carrier clears the flag whatever the pilot level is;
  // between p[8] and p[9], or with a pilot level between p[4] and p[5], the earlier decision
  // stands.
  if (engine->sc1Level <= p[8]) {
    engine->pilotFlag = 0;
  } else if (engine->sc1Level >= p[9]) {
    if (engine->pilotLevel >= p[5]) {
      engine->pilotFlag = 1;
      // Runs once for each appearance of the pilot, as lastPilotFlag is updated at the end of the
      // call. If the PLL is not locked at that moment, the reset is not made up for later.
      if (g_adecBtscDetect.lastPilotFlag == 0 && engine->secondLock == 1 &&
          (engine->outputMode == 3 || engine->btscSapMode == 3)) {
        std::printf("Mono --> stereo  change reset\n");
        Adec_SetEngineMute(engine, 1);
        (void)Adec_RestartPilotPll();
        Adec_SetEngineMute(engine, 0);
      }
    } else if (engine->pilotLevel <= p[4]) {
      engine->pilotFlag = 0;
    }
  }
  // A strong pilot level alone does not arm the detector; the PLL must be locked as well.
  if (engine->secondLock == 1 && engine->pilotFlag == 1) {
    AdecWrite(kPilotThresholdLow, p[4]);
    AdecWrite(kPilotThresholdHigh, p[5]);
  } else {
    AdecWrite(kPilotThresholdLow, kDisarmed);
    AdecWrite(kPilotThresholdHigh, kDisarmed);
  }
  g_adecBtscDetect.lastPilotFlag = engine->pilotFlag;
}

void Adec_BtscDetectSap(AdecEngine* engine) {
  AdecBtscDetectWide& d = g_adecBtscDetect;
  const uint32_t* p = engine->activeParams;
  if (engine->sc1Level <= p[10]) {
    engine->sapFlag = 0;
    d.satCount = 0;
    d.noSatCount = 0;
  } else if (engine->sc1Level >= p[11]) {
    const uint32_t window = AdecRead(kAdecMailbox2);
    const uint32_t low = window & 0xFFu;
    uint32_t high = (window >> 8) & 0xFFu;
    // Equal bytes stand for a window 32 wide: 0x7070 gives 112 to 144. Only a level above 144 then
    // sets the indication and only one below 112 clears it.
    if (high == low) high = low + 32;
    const uint32_t level2 = AdecRead(kAdecSap2Level) >> 16;
    if (level2 > high) {
      d.sapCarrier = 1;
    } else if (level2 < low) {
      d.sapCarrier = 0;
    }

    if (d.sapCarrier == 0 || engine->thirdLock != 1) {
      // Without usable SAP, mode 1 plays stereo. The mode is compared first because
      // Adec_BtscApplyOutputMode mutes the sound and restarts the PLL, which must not happen at
      // every monitor step.
      if (engine->outputMode == 1 && engine->btscSapMode != 3) {
        engine->btscSapMode = 3;
        Adec_BtscApplyOutputMode(engine);
      }
      engine->sapFlag = 0;
      engine->sapSaturated = 0;
    } else {
      engine->sapFlag = 1;
      engine->sapSatStatus = AdecRead(kAdecMailbox);
      // With a status of 0 the SAP flag follows the carrier alone, and neither the counts nor the
      // output are touched.
      if (engine->sapSatStatus != 0 && (engine->outputMode == 1 || engine->outputMode == 2)) {
        const uint32_t limits = AdecRead(kAdecSapSatLimits);
        // One word carries four limits: 0x3005060D means 13 for a saturated reading, 6 for an
        // unsaturated one, and 5 and 48 readings to change the decision.
        engine->sapSatThreshold = (limits >> 16) & 0xFFu;
        engine->sapNoSatLimit = (limits >> 24) & 0xFFu;
        uint32_t satLimit = limits & 0xFFu;
        uint32_t noSatLimit = (limits >> 8) & 0xFFu;
        uint32_t capStep = 10;
        // A strong SAP signal is allowed more: limits of 13 and 6 become 26 and 9.
        if (engine->sapStrong == 1) {
          satLimit *= 2;
          noSatLimit += 3;
          capStep = 20;
        }
        const uint32_t n = (AdecRead(kAdecSapSatCount) >> 16) & 0xFFu;
        if (n >= satLimit) {
          const uint32_t cap = engine->sapSatThreshold + capStep;
          d.satCount = d.satCount + 1 < cap ? d.satCount + 1 : cap;
          // The counts are not symmetric. A saturated reading throws away the whole unsaturated
          // run, while an unsaturated one takes only one off satCount. A value between the limits
          // changes neither.
          d.noSatCount = 0;
        } else if (n <= noSatLimit) {
          d.satCount = d.satCount > 0 ? d.satCount - 1 : 0;
          ++d.noSatCount;
        }
        uint32_t w = AdecRead(kAdecMailbox);
        // Bit 1 reports sapStrong and bit 4 the saturation. Later writes build on w, so they keep
        // the bits already set.
        w = (w & ~(1u << 1)) | (engine->sapStrong ? 1u << 1 : 0);
        AdecWrite(kAdecMailbox, w);
        if (d.satCount >= engine->sapSatThreshold) {
          engine->sapSaturated = 1;
          d.satCount = 0;
          d.noSatCount = 0;
          w |= 1u << 4;
          AdecWrite(kAdecMailbox, w);
        }
        if (d.noSatCount >= engine->sapNoSatLimit) {
          engine->sapSaturated = 0;
          d.satCount = 0;
          d.noSatCount = 0;
          w &= ~(1u << 4);
          AdecWrite(kAdecMailbox, w);
        }
        if (g_adecWide.traceSelector == 6) {
          std::printf("%.8d -->\tsat_cnt %d \t| no_sat_cnt %d \t| sapSatNum 0x%x\n", static_cast<int>(engine->acqSteps),
                      static_cast<int>(d.satCount), static_cast<int>(d.noSatCount), static_cast<unsigned>(n));
        }
        // Mode 1 selects the second programme and mode 4 the saturated fallback. The output is
        // reprogrammed only on a change, but bit 8 is written at every unsaturated step.
        if (engine->sapSaturated == 0) {
          if (engine->btscSapMode != 1) {
            engine->btscSapMode = 1;
            Adec_BtscApplyOutputMode(engine);
          }
          AdecWrite(kAdecMailbox, w | 1u << 8);
        } else if (engine->btscSapMode != 4) {
          engine->btscSapMode = 4;
          Adec_BtscApplyOutputMode(engine);
        }
      }
    }
  }
  (void)Adec_SetSapThresholds(engine, engine->sapFlag == 1 ? 1 : 0);
}

// Mutes, programs the decoder, sets the pilot mixers and unmutes. It always ends unmuted, so a
// caller that wants silence must mute again afterwards.
void Adec_BtscApplyOutputMode(AdecEngine* engine) {
  Adec_SetEngineMute(engine, 1);
  // The second programme clears stereo control bits 20 and 5, so they are set again when the
  // output leaves mode 1. Within mode 1 the stereo branch sets them itself.
  if (g_adecBtscDetect.secondProgramme && engine->outputMode != 1) {
    SetStereoBit(20, 1);
    SetStereoBit(5, 1);
    g_adecBtscDetect.secondProgramme = 0;
  }
  switch (engine->outputMode) {
    case 0:
      AdecSetField(kAdecDetectorFlags, 0, 4, 8);
      AdecModify(kAdecOutputControl, 3u << 4, 1u << 1 | 1u << 7);
      break;
    case 1:
      // A common base for mode 1, partly overwritten by the branches below; the order of the
      // writes therefore matters.
      AdecWrite(kDecoderMode, 0x800);
      AdecModify(kAdecOutputControl, 3u << 4 | 3u << 6, 3u << 4 | 1u << 1);
      AdecModify(kAdecStereoControl, 3u << 18, 0);
      if (engine->btscSapMode == 3) {
        ProgramStereo();
        SetStereoBit(20, 1);
        SetStereoBit(5, 1);
      } else if (engine->btscSapMode == 4) {
        AdecSetField(kAdecDetectorFlags, 0, 4, 9);
        AdecModify(kAdecOutputControl, 3u << 4, 1u << 7 | 1u << 1);
      } else {
        AdecSetField(kAdecDetectorFlags, 0, 4, 9);
        SetStereoBit(20, 0);
        SetStereoBit(5, 0);
        AdecWrite(kDecoderMatrix, 0x6254);
        AdecModify(kAdecOutputControl, 3u << 4 | 3u << 6, 3u << 4 | 1u << 1);
        g_adecBtscDetect.secondProgramme = 1;
      }
      break;
    case 2:
      AdecSetField(kAdecDetectorFlags, 0, 4, 9);
      AdecWrite(kDecoderMode, 0x693);
      AdecModify(kAdecOutputControl, 3u << 4, 2u << 4 | 1u << 1);
      break;
    case 3:
      ProgramStereo();
      SetStereoBit(5, 1);
      break;
    default: break;
  }
  Adec_BtscApplyPilotDtos(engine);
  Adec_SetEngineMute(engine, 0);
}

void Adec_BtscApplyPilotDtos(AdecEngine* engine) {
  const uint32_t pilot = AdecReadTwice(ADEC_MIXER3_DTO1) & 0x1FFFFFu;
  const uint32_t current = AdecReadTwice(kAdecMixer3Dto2);
  const uint32_t mode = engine->outputMode;
  // In the other modes, such as 0, DTO2 keeps what it holds.
  uint32_t wanted = current;
  if (((mode == 1 || mode == 2) && engine->btscSapMode == 3) || mode == 3) {
    wanted = engine->mixer3Dto2;
  } else if (mode == 1 || mode == 2) {
    wanted = engine->mixer3Dto2Alt;
  }
  // Writes the mixers only when a word differs, but the PLL is restarted either way.
  if (engine->mixer3Dto1 != pilot || wanted != current) {
    AdecSetField(ADEC_MIXER3_DTO1, 0, 21, engine->mixer3Dto1);
    AdecWrite(kAdecMixer3Dto2, wanted);
  }
  (void)Adec_RestartPilotPll();
}

bool Adec_RestartPilotPll() {
  AdecSetField(ADEC_MIXER3_DTO4, 24, 4, 7);
  // Five rounds: bit 28 asks for a restart, the hardware clears it when taken, and the restart
  // word follows. The first request that is not taken ends the function with false.
  for (uint32_t n = 0; n < 5; ++n) {
    AdecSetBit(ADEC_MIXER3_DTO4, 28, 1);
    bool cleared = false;
    for (uint32_t r = 0; r < kAdecPilotRestartReads && !cleared; ++r) {
      cleared = !((AdecRead(ADEC_MIXER3_DTO4) >> 28) & 1u);
    }
    // The loop did not take the restart: give it up rather than hold the
    // caller (and the component mutex) for ever.
    if (!cleared) return false;
    AdecWrite(kAdecPilotLoopRestart, 0x800E);
  }
  return true;
}

bool Adec_AwaitLockStatus(uint32_t* status) {
  const uint32_t start = Adec_GetTicks();
  // A status of 0 means no reading yet. The count bounds the number of tries, and the ticks bound
  // the time where a sleep lasts much longer than the microsecond asked for.
  for (uint32_t n = 0; n < kAdecLockStatusReadings && Adec_TicksSince(start) < kAdecLockStatusTicks; ++n) {
    const uint32_t s = AdecReadTwice(ADEC_PILOT_LOCK_STATUS);
    VyrCore_SleepUs(1);
    if (s != 0) {
      *status = s;
      return true;
    }
  }
  *status = 0;
  return false;
}
