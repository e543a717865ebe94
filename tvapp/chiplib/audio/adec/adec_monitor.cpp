// The engine's monitor step: the SIF gain control and the dispatch of every
// standard's monitor, acquisition-step and acquire routines; the detector
// readers the monitors share; the start and step of the standard decision;
// the acquisition and monitor routines of standards 9 to 18.
#include <cstdio>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// Waits are in engine ticks, 27,737 to the millisecond: 200 ms is 200 x 27,737 = 5,547,400.
constexpr uint32_t kWait200Ms = 5547400;
constexpr uint32_t kWait360Ms = 9985320;
constexpr uint32_t kWait2s = 55474000;
constexpr uint32_t kEval40Ms = 1109480;
constexpr uint32_t kEval160Ms = 4437920;

// SIF gain control: more than this many steps on one side move the index.
constexpr uint32_t kGainSteps = 50;
// A reading at or above this lowers the gain at the next step, without waiting for the counters.
constexpr uint32_t kSifOverload = 113;
// The register code is not in gain order: index 3 gives code 7 and index 4 gives code 0. Compare
// and step indexes, never codes.
constexpr uint32_t kSifGainCodes[8] = {4, 5, 6, 7, 0, 1, 2, 3};

uint32_t Low16(uint32_t reg) { return AdecRead(reg) & 0xFFFFu; }
uint32_t Bit(uint32_t value, uint32_t bit) { return (value >> bit) & 1u; }

// The index is held twice, in g_adecWide for the next control step and in the engine, so both must
// change together with the register.
void ApplyGain(AdecEngine* engine, uint32_t g) {
  g_adecWide.sifGainIndex = g;
  engine->gainIndex = g;
  Adec_SetSifGain(Adec_SifGainCode(g));
  // With both counters cleared, the next counted move needs a full run of steps under the new
  // gain.
  g_adecWide.sifGainUp = 0;
  g_adecWide.sifGainDown = 0;
}

// The common start and end of an acquisition.
void AcquisitionStart(AdecEngine* engine) {
  // The nominal front-end word goes back first, which drops a correction that an earlier offset
  // test made to it.
  AdecSetField(ADEC_FE_CONTROL, 0, 24, engine->feMixerWord);
  Adec_ApplyOutputMode(engine);
  engine->pilotFlag = 0;
  Adec_HookPilot(0);
  engine->sapFlag = 0;
  Adec_HookSap(0);
  // The mute set here is lifted by AcquisitionEnd in state 309, so a path that skips 309 would
  // stay muted.
  Adec_SetEngineMute(engine, 1);
}

void AcquisitionEnd(AdecEngine* engine) { Adec_SetEngineMute(engine, 0); }

// Sets the wait but not its starting point: the step routines stamp acqStart themselves.
void Next(AdecEngine* engine, uint32_t state, uint32_t phase, uint32_t wait) {
  engine->acqState = state;
  engine->acqPhase = phase;
  engine->acqWait = wait;
}

// The identification level is below its threshold.
bool Identified() { return (AdecRead(kAdecIdentStatus) & 0x1FFu) < (AdecRead(kAdecIdentThreshold) & 0x1FFu); }

// Three hits in a row identify the mode, three misses switch the register
// set to the other one; answers true when the misses switched it.
struct ModeCounts {
  // Points into g_adecWide, so standards 17 and 18 each keep counts of their own.
  uint32_t* hits;
  uint32_t* misses;
};
// A hit clears the misses and a miss clears the hits, so only unbroken runs count. Hits go 0, 1, 2
// and the third sets identMode to ident; further hits hold the count at 3 and set the mode again.
bool Count(AdecEngine* engine, ModeCounts c, bool hit, uint32_t ident) {
  if (hit) {
    if (*c.hits < 2) {
      ++*c.hits;
    } else {
      *c.hits = 3;
      engine->identMode = ident;
    }
    *c.misses = 0;
    return false;
  }
  *c.hits = 0;
  if (*c.misses < 2) {
    ++*c.misses;
    return false;
  }
  *c.misses = 0;
  // No mode is reported after the switch until the other register set has brought three hits of
  // its own. The hits are already 0 here.
  engine->identMode = 0;
  return true;
}

// Runs 300, 301, 309, 310, one state a call. The flag chooses only the reset and the first
// register set; waits and phases are the same for both standards.
void Std17Or18Step(AdecEngine* engine, bool std17) {
  switch (engine->acqState) {
    case 300:
      if (std17) {
        Adec_Std17Reset();
        Adec_SelectStd17Mode11();
      } else {
        Adec_Std18Reset();
        Adec_SelectStd18Mode15();
      }
      AcquisitionStart(engine);
      Next(engine, 301, 1, kWait200Ms);
      break;
    case 301:
      // Runs one call after the 200 ms wait was set, so that the error is read from a settled
      // carrier rather than straight after the register load.
      if (engine->inputSource == 1 || engine->inputSource == 2) Adec_Mixer1FreqOffsetTest(engine);
      Next(engine, 309, 2, 0);
      break;
    case 302: Next(engine, 309, 2, 0); break;
    case 309:
      AcquisitionEnd(engine);
      Next(engine, 310, 0, 0);
      break;
    // The resting state: it renews the two-second wait and changes no register.
    case 310: engine->acqWait = kWait2s; break;
    default: break;
  }
  // Stamped at the end, so the time the step itself took, an offset test included, is not counted
  // into the wait.
  engine->acqStart = Adec_GetTicks();
}

}  // namespace

// The mask keeps the table access in range: index 8 wraps to 0 and gives code 4.
uint32_t Adec_SifGainCode(uint32_t index) { return kSifGainCodes[index & 7u]; }

// ---- Monitor step and SIF gain control ----------------------------------------------------

int Adec_MonitorStep(AdecEngine* engine) {
  if (engine->monitorPhase == 50 && engine->running == 1) engine->monitorPhase = 51;
  // With no wait left, operation 1 of Adec_DetectStandard steps at each call until a new wait is
  // set.
  if (engine->monitorPhase == 51) engine->detectWait = 0;
  // Runs before the standard's monitor, so it judges the sc1Level left by an earlier step.
  if (engine->inputSource == 1) Adec_SifGainControl(engine);
  switch (engine->standard) {
    case 1: Adec_MonitorBtsc(engine); break;
    case 4: Adec_MonitorEiaj(engine); break;
    case 5: Adec_MonitorA2k(engine); break;
    case 6:
    case 7:
    case 8: Adec_MonitorDualFm(engine); break;
    case 10: Adec_MonitorLevels(engine); break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: Adec_MonitorIdent(engine); break;
    case 17: Adec_MonitorStd17(engine); break;
    case 18: Adec_MonitorStd18(engine); break;
    default: break;
  }
  return kAdecOk;
}

// Two signals steer the index: the SIF level, which acts at once on overload, and the first
// carrier's level, which must stay outside the window of activeParams[12] to [13] for a run of
// steps.
void Adec_SifGainControl(AdecEngine* engine) {
  AdecEngineWide& w = g_adecWide;
  uint32_t g = w.sifGainIndex;
  const uint32_t level = Adec_ReadIndirect(kAdecIndSifLevel);
  const uint32_t s = engine->sc1Level;
  const uint32_t low = engine->activeParams[12];
  const uint32_t high = engine->activeParams[13];
  // At index 0 there is nothing left to lower, so an overload falls through to the window
  // counters.
  if (level >= kSifOverload && g > 0) {
    ApplyGain(engine, g - 1);
    return;
  }
  if (s < low) {
    if (w.sifGainUp < 255) {
      ++w.sifGainUp;
    } else {
      // At index 7 no rise clears the counter, so it swings between 254 and 255 instead of growing
      // without end.
      --w.sifGainUp;
    }
  } else if (w.sifGainUp > 0) {
    --w.sifGainUp;
  } else if (s > high && w.sifGainDown < 255) {
    ++w.sifGainDown;
  } else if (w.sifGainDown > 0) {
    --w.sifGainDown;
  }
  // The comparison is strict: 50 steps leave the index alone, the 51st moves it by one.
  if (w.sifGainUp > kGainSteps && g < 7) {
    ApplyGain(engine, ++g);
  } else if (w.sifGainDown > kGainSteps && g > 0) {
    ApplyGain(engine, --g);
  }
}

// ---- Acquisition dispatch ------------------------------------------------------------------

int Adec_AcquireStep(AdecEngine* engine) {
  // Counted even for a standard that has no acquisition routine.
  ++engine->acqSteps;
  switch (engine->standard) {
    case 1: Adec_AcquireBtscStep(engine); break;
    case 4: Adec_AcquireEiajStep(engine); break;
    case 5: Adec_AcquireA2kStep(engine); break;
    case 6:
    case 7:
    case 8: Adec_AcquireDualFmStep(engine); break;
    case 9:
    case 10: Adec_AcquireBasicStep(engine); break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: Adec_AcquireIdentStep(engine); break;
    case 17: Adec_AcquireStd17Step(engine); break;
    case 18: Adec_AcquireStd18Step(engine); break;
    default: break;
  }
  return kAdecOk;
}

int Adec_Acquire(AdecEngine* engine) {
  switch (engine->standard) {
    case 1: (void)Adec_AcquireCarrier(engine); break;
    case 4: Adec_EiajFreqOffsetTest(engine); break;
    case 5: std::printf("Please call acqure function directly since there are Dual FM signal\n"); break;
    case 6:
    case 7:
    case 8: Adec_DualFmFreqOffsetTest(engine); break;
    default: break;
  }
  return kAdecOk;
}

// Operation 0 starts a decision, 1 advances it when its wait has run out, and any other value
// abandons it. State 55 means that none is running.
int Adec_DetectStandard(AdecEngine* engine, uint32_t op) {
  const uint32_t now = Adec_GetTicks();
  if (op == 0) {
    engine->detectStart = now;
    engine->detectFailed = 0;
    if (engine->detectMode != 1) {
      // A refused mode leaves state 55, so later calls with operation 1 do nothing.
      engine->detectState = 55;
      return kAdecErrorStopFailed;
    }
    // The state must be set before the call below, which already runs the first step.
    engine->detectState = 53;
    (void)Adec_DetectStep(engine);
    return kAdecOk;
  }
  if (op == 1) {
    if (engine->detectState != 55 && Adec_TicksSince(engine->detectStart) >= engine->detectWait) {
      (void)Adec_DetectStep(engine);
      // A fresh reading, not the one from entry, so the next wait starts after the step's own
      // work.
      engine->detectStart = Adec_GetTicks();
    }
    return kAdecOk;
  }
  engine->detectState = 55;
  engine->detectFailed = 1;
  return kAdecOk;
}

int Adec_PilotCheck(AdecEngine* engine) {
  if (engine->standard == 1) {
    std::printf("Please direct call acquire for BTSC standard\n");
  } else if (engine->standard == 5) {
    std::printf("Please direct call acquire for A2K standard\n");
  }
  return kAdecOk;
}

int Adec_BtscPeriodic(AdecEngine* engine) {
  Adec_ReadSapLevel(engine);
  return kAdecOk;
}

// ---- Detector readers ----------------------------------------------------------------------

void Adec_ReadCarrierLevels(AdecEngine* engine) {
  engine->sc1Level = Low16(kAdecSc1Level);
  engine->sc2Level = Low16(kAdecSc2Level);
}

void Adec_ReadCarrierFlags(AdecEngine* engine) {
  const uint32_t f = AdecRead(kAdecDetectorFlags);
  // A carrier without its lock field set reports 0, whatever the detector bit shows.
  engine->sc1Flag = engine->sc1Lock ? Bit(f, 7) : 0;
  engine->sc2Flag = engine->sc2Lock ? Bit(f, 6) : 0;
}

void Adec_ReadPilotSapLevels(AdecEngine* engine) {
  AdecEngineWide& w = g_adecWide;
  w.pilotSum += Low16(kAdecPilotLevel);
  w.sapSum += Low16(kAdecSapLevel);
  // Levels are published on every fourth call as a truncated mean: 100, 100, 100 and 103 sum to
  // 403, and 403 >> 2 is 100. Four 16-bit readings cannot overflow the sum.
  if (++w.levelReadings >= 4) {
    engine->pilotLevel = w.pilotSum >> 2;
    engine->sapLevel = w.sapSum >> 2;
    w.pilotSum = 0;
    w.sapSum = 0;
    w.levelReadings = 0;
  }
}

void Adec_ReadPilotSapFlags(AdecEngine* engine) {
  const uint32_t f = AdecRead(kAdecDetectorFlags);
  engine->sapFlag = Bit(f, 4);
  engine->pilotFlag = Bit(f, 5);
}

// Bits 0 to 8 hold the level and bits 9 to 12 the code. A level equal to the threshold identifies
// nothing, and both flags are then left at 0.
void Adec_DetectIdent(AdecEngine* engine) {
  const uint32_t r = AdecRead(kAdecIdentStatus);
  // Bit 9 is masked off because the identification acquisition uses it in the same register.
  const uint32_t t = AdecRead(kAdecIdentThreshold) & 0x1FFu;
  engine->pilotFlag = 0;
  engine->sapFlag = 0;
  if ((r & 0x1FFu) >= t) return;
  const uint32_t code = (r >> 9) & 0xFu;
  if (code == 8) engine->pilotFlag = 1;
  if (code == 10) engine->sapFlag = 1;
}

// ---- Monitor routines of standards 10 to 18 ---------------------------------------------------

void Adec_MonitorLevels(AdecEngine* engine) {
  Adec_ReadCarrierLevels(engine);
  Adec_ReadCarrierFlags(engine);
  Adec_ReadPilotSapLevels(engine);
  Adec_ReadPilotSapFlags(engine);
}

void Adec_MonitorIdent(AdecEngine* engine) {
  Adec_ReadCarrierLevels(engine);
  Adec_ReadCarrierFlags(engine);
  Adec_DetectIdent(engine);
}

void Adec_MonitorStd18(AdecEngine* engine) {
  AdecEngineWide& w = g_adecWide;
  const uint32_t now = Adec_GetTicks();
  // Taken once for both blocks below, so a step that switches from 15 to 7 goes on to evaluate
  // mode 7 as well.
  const uint32_t e = Adec_TicksSince(w.std18LastEval);
  const ModeCounts counts{&w.std18Hits, &w.std18Misses};
  if (w.std18Mode == 15 && e >= kEval40Ms) {
    w.std18LastEval = now;
    if (Count(engine, counts, Identified(), 2)) {
      w.std18Mode = 7;
      Adec_SelectStd18Mode7();
    }
  }
  if (w.std18Mode == 7 && e >= kEval40Ms) {
    w.std18LastEval = now;
    Adec_ReadCarrierFlags(engine);
    Adec_ReadPilotSapFlags(engine);
    // A hit needs the second carrier and exactly one of the two flags; both or neither is a miss.
    if (Count(engine, counts, engine->sc2Flag && engine->pilotFlag != engine->sapFlag, 1)) {
      w.std18Mode = 15;
      Adec_SelectStd18Mode15();
    }
  }
  Adec_ReadCarrierLevels(engine);
  Adec_ReadCarrierFlags(engine);
  Adec_ReadPilotSapLevels(engine);
  if (w.std18Mode == 15) {
    Adec_ReadPilotSapFlags(engine);
  } else {
    Adec_DualFmReadFlags(engine);
  }
}

void Adec_MonitorStd17(AdecEngine* engine) {
  AdecEngineWide& w = g_adecWide;
  const uint32_t now = Adec_GetTicks();
  const uint32_t e = Adec_TicksSince(w.std17LastEval);
  const ModeCounts counts{&w.std17Hits, &w.std17Misses};
  // Three misses here take at least 480 ms, against 120 ms in mode 6.
  if (w.std17Mode == 11 && e >= kEval160Ms) {
    w.std17LastEval = now;
    if (Count(engine, counts, Identified(), 2)) {
      w.std17Mode = 6;
      Adec_SelectStd17Mode6();
    }
  }
  if (w.std17Mode == 6 && e >= kEval40Ms) {
    w.std17LastEval = now;
    // Uses the flags that earlier reads left in the engine; the fresh reads follow below.
    if (Count(engine, counts, engine->sc2Flag && engine->pilotFlag != engine->sapFlag, 1)) {
      w.std17Mode = 11;
      Adec_SelectStd17Mode11();
    }
  }
  Adec_ReadCarrierLevels(engine);
  Adec_ReadCarrierFlags(engine);
  // Mode 11 takes both flags from the identification code and leaves the pilot and SAP levels at
  // their last values.
  if (w.std17Mode == 11) {
    Adec_DetectIdent(engine);
  } else {
    Adec_ReadPilotSapLevels(engine);
    Adec_DualFmReadFlags(engine);
  }
}

// ---- Acquisition of standards 9 to 18 ------------------------------------------------------------

void Adec_AcquireBasicStep(AdecEngine* engine) {
  // Stamped on entry, so the time the step takes counts towards the wait it sets.
  engine->acqStart = Adec_GetTicks();
  switch (engine->acqState) {
    case 300:
      AcquisitionStart(engine);
      Next(engine, 301, 1, kWait200Ms);
      break;
    case 301:
      if (engine->inputSource == 2) Adec_FeFreqOffsetTest(engine);
      Next(engine, 309, 3, 0);
      break;
    case 302: Next(engine, 309, 3, 0); break;
    case 309:
      AcquisitionEnd(engine);
      Next(engine, 310, 0, 0);
      break;
    case 310: engine->acqWait = 0; break;
    default: break;
  }
}

void Adec_AcquireIdentStep(AdecEngine* engine) {
  engine->acqStart = Adec_GetTicks();
  switch (engine->acqState) {
    case 300:
      AcquisitionStart(engine);
      // Bit 9 stays set through the 360 ms wait, and state 301 clears it again.
      AdecSetBit(kAdecIdentThreshold, 9, 1);
      Next(engine, 301, 1, kWait360Ms);
      break;
    case 301:
      if ((engine->standard == 11 || engine->standard == 12) &&
          (engine->inputSource == 1 || engine->inputSource == 2)) {
        Adec_Mixer1FreqOffsetTest(engine);
      }
      // Cleared for all the standards that come here, whether or not the offset test ran.
      AdecSetBit(kAdecIdentThreshold, 9, 0);
      Next(engine, 309, 3, 0);
      break;
    case 302: Next(engine, 309, 3, 0); break;
    case 309:
      AcquisitionEnd(engine);
      Next(engine, 310, 0, 0);
      break;
    case 310: engine->acqWait = 0; break;
    default: break;
  }
}

void Adec_AcquireStd17Step(AdecEngine* engine) { Std17Or18Step(engine, true); }
void Adec_AcquireStd18Step(AdecEngine* engine) { Std17Or18Step(engine, false); }
