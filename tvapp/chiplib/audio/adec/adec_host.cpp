// The engine's two entries towards the analogue TV-audio decoder: the host
// commands (ids 0 to 38, with their checks and replies) and the monitor
// step that the decoder's monitor thread runs every 10 ms (the register
// mailbox, the traces, the monitor routine, the pilot check, the BTSC
// periodic task, the acquisition and the status report). Also the engine's
// open.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// Two spellings of one word, as an offset and as a full address (0x8C00 + 0x1C0 = 0x8DC0).
// Commands 22 and 23 serve both from g_adecWide.overrideWord instead of a register access.
constexpr uint32_t kOverrideOffset = 0x1C0;
constexpr uint32_t kOverrideAddress = 0x8DC0;
// Reported by command 36 while there is no decided standard; it lies just above the highest
// standard number, 20.
constexpr uint32_t kNoStandard = 21;

// Bit flags that are combined per command. The run-state flags go with kOpened so that an engine
// that is not open answers kAdecNotOpened before its run state is looked at.
enum Check : uint32_t {
  kNone = 0,
  kOpened = 1,
  kRunning = 2,  // with kOpened
  kStopped = 4,  // with kOpened
};

// The checks of each command id, made in the order opened, run state.
// clang-format off
constexpr uint32_t kChecks[39] = {
    kNone,              // 0 open
    kNone,              // 1 unknown
    kOpened,            // 2 stop
    kOpened | kStopped, // 3 input
    kOpened,            // 4
    kOpened,            // 5 standard
    kOpened | kRunning, // 6
    kOpened,            // 7 output mode
    kOpened | kRunning, // 8
    kOpened | kStopped, // 9 sampling rate
    kOpened | kRunning, // 10
    kOpened | kStopped, // 11 start
    kOpened,            // 12 stop
    kOpened,            // 13 volume
    kOpened | kRunning, // 14
    kOpened,            // 15 ramping
    kOpened,            // 16
    kOpened | kStopped, // 17 decision
    kOpened,            // 18 mute
    kOpened,            // 19 parameter pair
    kOpened,            // 20
    kOpened,            // 21 I2S format
    kNone,              // 22 register write
    kNone,              // 23 register read
    kOpened,            // 24 status
    kOpened,            // 25 acquire
    kOpened | kRunning, // 26 front-end gain
    kOpened | kRunning, // 27
    kNone,              // 28
    kOpened,            // 29 FIR1
    kOpened,            // 30 pilot check
    kOpened | kRunning, // 31
    kOpened,            // 32 trace, levels
    kNone,              // 33 block reset
    kOpened | kRunning, // 34 acquisition
    kOpened | kRunning, // 35
    kOpened | kStopped, // 36 decision result
    kNone,              // 37 carrier seek
    kOpened,            // 38 FIR2
};
// clang-format on

// The parameter block and its first word for command 19 or 20: false when
// the pair or the standard selects none.
bool PairOf(const AdecEngine* e, uint32_t pair, uint32_t standard, uint32_t* block, uint32_t* word) {
  // Each pair takes two neighbouring words: pair 3 is words 6 and 7, and pair 10 is words 12 and
  // 13. Pairs 6 to 9 and those above 10 are refused.
  if (pair <= 5) {
    *word = 2 * pair;
  } else if (pair == 10) {
    *word = 12;
  } else {
    return false;
  }
  if (standard > kAdecMaxStandard) return false;
  // Standard 0 stands for the current one, which is signed and therefore checked at both ends
  // before it serves as an index.
  if (standard == 0) {
    if (e->standard < 0 || e->standard > static_cast<int32_t>(kAdecMaxStandard)) return false;
    standard = static_cast<uint32_t>(e->standard);
  }
  // Standards 2 and 3 share the block of standard 1. This comes after 0 has been resolved, so a
  // current standard of 2 is redirected as well.
  if (standard == 2 || standard == 3) standard = 1;
  *block = standard;
  return true;
}

// Applies the settings kept in the engine and then starts it. A failure of input, standard,
// sampling rate, output mode or the start itself ends the sequence with running still unset; the
// results of volume, ramping and I2S format are ignored.
int Start(AdecEngine* e) {
  if (int rc = Adec_SetInput(e, e->inputSource, static_cast<uint32_t>(e->inputIndex)); rc != kAdecOk) return rc;
  if (int rc = Adec_SetStandard(e, static_cast<uint32_t>(e->standard)); rc != kAdecOk) return rc;
  if (int rc = Adec_SetSamplingRate(e, static_cast<uint32_t>(e->samplingRate)); rc != kAdecOk) return rc;
  (void)Adec_ApplyVolume(e);
  (void)Adec_ApplyRamping(e);
  if (int rc = Adec_SetOutputMode(e, e->outputMode); rc != kAdecOk) return rc;
  (void)Adec_SetI2sFormat(e);
  if (int rc = Adec_Start(e); rc != kAdecOk) return rc;
  // Set last, because the monitor step goes by this flag to choose between the standard decision
  // and its running work.
  e->running = 1;
  return kAdecOk;
}

// Runs one command whose checks have passed. p carries both the parameters and the reply, so a
// reply overwrites what the caller passed in.
int Dispatch(AdecEngine* e, AadcHostCommand* c) {
  uint32_t* p = c->p;
  switch (c->id) {
    // Opening again succeeds without a call to Adec_Open, which would clear all the settings.
    case 0: return e->opened ? kAdecOk : Adec_Open(e);
    case 2:
    case 12: return Adec_Stop(e) == kAdecOk ? kAdecOk : kAdecErrorStopFailed;
    case 3: return Adec_SetInput(e, p[0], p[1]);
    case 4:
      p[0] = e->inputSource;
      p[1] = static_cast<uint32_t>(e->inputIndex);
      return kAdecOk;
    case 5: return Adec_SetStandard(e, p[0]);
    case 6: p[0] = static_cast<uint32_t>(e->standard); return kAdecOk;
    case 7: return Adec_SetOutputMode(e, p[0]);
    case 8: {
      const int rc = Adec_GetDetectedMode(e);
      if (rc == kAdecOk) {
        p[0] = e->detectedMode;
        p[1] = e->detectedModeChanged;
      }
      return rc;
    }
    case 9: return Adec_SetSamplingRate(e, p[0]);
    case 10: p[0] = static_cast<uint32_t>(e->samplingRate); return kAdecOk;
    case 11: return Start(e);
    case 13:
      // All three values are checked before the first is stored, so a refused command leaves the
      // earlier volume settings whole.
      if (p[0] > 255 || p[1] > 1 || p[2] > 255) return kAdecErrorBadParameter;
      e->volume = p[0];
      e->volumeBit = p[1];
      e->levelByte = p[2];
      return Adec_ApplyVolume(e);
    case 14:
      p[0] = e->volume;
      p[1] = e->volumeBit;
      p[2] = e->levelByte;
      return kAdecOk;
    case 15:
      if (p[0] > 1 || p[1] > 255) return kAdecErrorBadParameter;
      e->rampOff = p[0];
      e->rampPeriod = p[1];
      return Adec_ApplyRamping(e);
    case 16:
      p[0] = e->rampOff;
      p[1] = e->rampPeriod;
      return kAdecOk;
    case 17:
      // The mute is applied before the decision begins. This call passes 0; while the engine is
      // stopped, the monitor step keeps calling the same function with 1.
      e->engineMute = 1;
      Adec_ApplyMute(e);
      e->detectMode = p[0];
      e->detectHint = p[1];
      // The third parameter is taken in mode 3 alone; in other modes the stored value stays.
      if (p[0] == 3) e->detectParam = p[2];
      return Adec_DetectStandard(e, 0);
    case 18:
      if (p[0] > 1) return kAdecErrorBadParameter;
      e->hostMute = p[0];
      return Adec_RefreshMute(e);
    case 19: {
      uint32_t block = 0, word = 0;
      if (!PairOf(e, p[2], p[3], &block, &word)) return kAdecErrorBadParameter;
      e->stdParams[block][word] = p[0];
      e->stdParams[block][word + 1] = p[1];
      // The pair is kept in either case. It is applied at once only if the decoder runs and the
      // block's number equals the current standard.
      if (e->running && static_cast<int32_t>(block) == e->standard) {
        e->paramIndex = p[2];
        return Adec_ApplyStandardParams(e);
      }
      return kAdecOk;
    }
    case 20: {
      uint32_t block = 0, word = 0;
      if (!PairOf(e, p[2], p[3], &block, &word)) return kAdecErrorBadParameter;
      // Reading a pair also moves paramIndex, which command 19 sets for Adec_ApplyStandardParams.
      e->paramIndex = p[2];
      p[0] = e->stdParams[block][word];
      p[1] = e->stdParams[block][word + 1];
      return kAdecOk;
    }
    case 21:
      if (p[0] > 24 || p[1] > 32) return kAdecErrorBadParameter;
      e->i2sDataWidth = p[0];
      e->i2sSlotWidth = p[1];
      return Adec_SetI2sFormat(e);
    case 22:
      if (p[0] == kOverrideOffset || p[0] == kOverrideAddress) {
        // The word arrives as two halves, low one first: p[1] = 0x5678 and p[2] = 0x1234 store
        // 0x12345678. p[1] is not masked, so bits above its low 16 would mix with p[2].
        g_adecWide.overrideWord = p[1] | p[2] << 16;
        return kAdecOk;
      }
      return Adec_WriteRegister(p[0], p[1]);
    case 23:
      if (p[0] == kOverrideOffset || p[0] == kOverrideAddress) {
        p[1] = g_adecWide.overrideWord;
        return kAdecOk;
      }
      return Adec_ReadRegister(p[0], &p[0]);
    case 24:
      p[1] = e->running;
      // While stopped, p[0] and p[2] keep the caller's values, so p[1] has to be looked at first.
      if (e->running) {
        p[0] = e->statusGain;
        p[2] = e->status;
      }
      return kAdecOk;
    case 25:
      // On a stopped decoder this does nothing and still answers kAdecOk.
      if (e->running) (void)Adec_Acquire(e);
      return kAdecOk;
    case 26: {
      // The gain is a signed 4-bit number in the low bits of p[0]. Codes 7 and 8 (7 and -8) are
      // refused, which leaves -7 to 6.
      const uint32_t code = p[0] & 0xFu;
      if (code == 7 || code == 8) return kAdecErrorBadParameter;
      e->feGain = code;
      (void)Adec_SetFrontEndGain(e);
      return kAdecOk;
    }
    case 27:
      (void)Adec_GetFrontEndGain(e);
      // Extends the sign of the 4-bit code: 13 becomes 13 - 16 = -3, while 5 stays 5.
      p[0] = static_cast<uint32_t>(e->feGain >= 8 ? static_cast<int32_t>(e->feGain) - 16
                                                  : static_cast<int32_t>(e->feGain));
      return kAdecOk;
    case 28: return kAdecOk;
    case 29:
      // The selection is stored before the load, and the load's result is dropped, so the host
      // gets kAdecOk either way.
      e->fir1Select = p[0];
      (void)Adec_LoadFir1(e);
      return kAdecOk;
    case 30:
      // The range is checked before anything is stored.
      if (p[0] > 30) return kAdecErrorBadParameter;
      e->pilotChkParam = p[0];
      e->pilotOffset = static_cast<int32_t>(p[1]);
      // Puts the check back to state 100 and runs its first step now; the monitor step runs the
      // later ones until the state is 111.
      e->pilotChkState = 100;
      return Adec_PilotCheck(e);
    case 31: p[0] = static_cast<uint32_t>(e->pilotOffset); return kAdecOk;
    case 32:
      // Asking for the levels also sets the trace: p[0] is the selector on entry and the first
      // level on return. A selector of 7, for instance, makes the next running monitor step dump
      // the registers.
      g_adecWide.traceSelector = p[0];
      if (e->running) {
        p[0] = e->sc1Level;
        p[1] = e->sc2Level;
        p[2] = e->pilotLevel;
        p[3] = e->sapLevel;
      } else {
        p[0] = p[1] = p[2] = p[3] = 0;
      }
      return kAdecOk;
    case 33: return Adec_ResetBlock(e);
    case 34:
      e->acqState = 300;
      (void)Adec_AcquireStep(e);
      return kAdecOk;
    case 35:
      // Answers 0 when the acquisition has reached state 310 or, for standards 1 and 5, after more
      // than 60 steps; otherwise 1.
      p[0] = e->acqState == 310 || ((e->standard == 1 || e->standard == 5) && e->acqSteps > 60) ? 0 : 1;
      return kAdecOk;
    case 36:
      // In states 54 and 55 the decision is over: p[0] is 0 with the standard in p[1], or 2 if it
      // failed. In other states p[0] is 1, still undecided.
      if (e->detectState == 54 || e->detectState == 55) {
        p[0] = e->detectFailed ? 2 : 0;
        p[1] = e->detectFailed ? kNoStandard : e->detectResult;
      } else {
        p[0] = 1;
        p[1] = kNoStandard;
      }
      return kAdecOk;
    case 37: e->carrierSeekEnable = p[0]; return kAdecOk;
    case 38:
      e->fir2CutoffKhz = p[0];
      (void)Adec_LoadFir2(e);
      return kAdecOk;
    default: return kAdecErrorUnknownCommand;
  }
}

uint32_t Twice(uint32_t reg) { return AdecReadTwice(reg); }

// Prints the trace chosen by command 32 or the mailbox. Selectors 1 and 3 repeat on each call, and
// their closing carriage return makes a line overwrite the previous one.
void Trace(AdecEngine* e) {
  switch (g_adecWide.traceSelector) {
    case 1: {
      // The low 16 bits of the offset are read as signed: 100 gives 15734 - 10.87, cut to 15723,
      // and 0xFF9C, which is -100, gives 15744.
      const float offset = static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(e->pilotOffset) & 0xFFFFu));
      const int hz = static_cast<int>(15734.0 - static_cast<double>(offset) / 9.2);
      const uint32_t sap2 = AdecRead(kAdecSap2Level) >> 16;
      const uint32_t lock = Twice(ADEC_PILOT_LOCK_STATUS);
      const uint32_t flags = Twice(kAdecDetectorFlags);
      const uint32_t error = Twice(kAdecFreqError);
      std::printf("|0x%.4x \t%.1x|0x%.4x \t%.1x|0x%.4x \t%.1x|0x%.4x0x%.4x\t%.1x|%6dhz  %.1X| %x\t%x\t|%x\r",
                  e->sc1Level, e->sc1Flag, e->sc2Level, e->sc2Flag, e->pilotLevel, e->pilotFlag, e->sapLevel, sap2,
                  e->sapFlag, hz, e->pilotGood, lock, flags, error);
      break;
    }
    case 3: {
      const uint32_t r = Twice(0x8D28);
      const uint32_t b4 = Twice(0x8CB4);
      const uint32_t e0 = Twice(kAdecIdentStatus);
      const uint32_t d0 = Twice(0x8CD0);
      std::printf("%.6d\t%.6d\t%.8x\t%.2d\t%.8x\t%.8x|%1d %1d %1d %1d \r", static_cast<int16_t>(r >> 16),
                  static_cast<int16_t>(r & 0xFFFFu), r, static_cast<int>(b4), e0, d0, static_cast<int>(e->sc1Lock),
                  static_cast<int>(e->sc2Lock), static_cast<int>(e->secondLock), static_cast<int>(e->thirdLock));
      break;
    }
    case 7:
      Adec_DumpAllRegisters();
      // Selectors 7, 8 and 9 are single actions, so they clear the selector; otherwise they would
      // run again at the next monitor step.
      g_adecWide.traceSelector = 0;
      break;
    case 8:
      Adec_ClearLevelThresholds();
      g_adecWide.traceSelector = 0;
      break;
    case 9:
      (void)Adec_SetDecimatorTest();
      g_adecWide.traceSelector = 0;
      break;
    default: break;
  }
}

}  // namespace

// Wipes the whole engine, settings included, before the initialisation. opened is set only after
// that succeeds, so a failed open does not set it.
int Adec_Open(AdecEngine* engine) {
  if (!engine) return kAdecErrorBadState;
  std::memset(engine, 0, sizeof *engine);
  const int rc = Adec_Init(engine);
  if (rc == kAdecOk) {
    engine->opened = 1;
    engine->lastCommand = -1;
  }
  return rc;
}

int Adec_CheckInitialized(const AdecEngineContext* context, uint32_t, const void* pointer) {
  if (!context || !pointer || !context->engine) return kAdecErrorBadState;
  return context->engine->opened ? kAdecOk : kAdecNotOpened;
}

int Adec_HostCommand(const AdecEngineContext* context, AadcHostCommand* command) {
  if (!context || !context->engine || !command) return kAdecErrorBadState;
  AdecEngine* e = context->engine;
  // The id is checked before it indexes kChecks. Id 1 has a table entry but is refused here.
  if (command->id >= sizeof kChecks / sizeof kChecks[0] || command->id == 1) return kAdecErrorUnknownCommand;
  const uint32_t checks = kChecks[command->id];
  if ((checks & kOpened) && !e->opened) return kAdecNotOpened;
  if ((checks & kRunning) && e->running != 1) return kAdecErrorRunState;
  if ((checks & kStopped) && e->running == 1) return kAdecErrorRunState;
  return Dispatch(e, command);
}

// Returns 0 for nothing to report, 1 when the standard decision has reached state 54, 2 when the
// status has changed and 4 when the pilot check has reached state 110.
int Adec_Monitor(const AdecEngineContext* context, uint32_t) {
  if (!context || !context->engine) return kAdecErrorBadState;
  AdecEngine* e = context->engine;
  // A stopped engine only moves the standard decision on; the mailbox is not read and no trace is
  // printed.
  if (!e->running) {
    (void)Adec_DetectStandard(e, 1);
    return e->detectState == 54 ? 1 : 0;
  }

  const uint32_t mailbox = AdecRead(kAdecMailbox);
  // Both top bits set mean a host command, with the id in bits 16 to 29 and p[0] in the low half:
  // 0xC0120001 is command 18 with p[0] = 1. It passes the same checks as a direct command, and its
  // reply and result are dropped.
  if ((mailbox >> 30) == 3) {
    const uint32_t words = AdecRead(kAdecMailbox2);
    AadcHostCommand c = {(mailbox >> 16) & 0x3FFFu,
                         {mailbox & 0xFFFFu, words >> 16, words & 0xFFFFu, AdecRead(kAdecEngineStatus) >> 16}};
    (void)Adec_HostCommand(context, &c);
    // The request bits are cleared after the command has run and the other bits are written back,
    // so the next step does not run it again.
    AdecWrite(kAdecMailbox, mailbox & ~(3u << 30));
  } else if (mailbox >> 31) {
    // The top bit alone means a new trace selector, taken from the low 8 bits.
    g_adecWide.traceSelector = mailbox & 0xFFu;
    AdecWrite(kAdecMailbox, mailbox & ~(1u << 31));
  }

  Trace(e);
  (void)Adec_MonitorStep(e);

  int answer = 0;
  // State 111 means that no check is pending. The answer is held back so that the periodic task
  // and the acquisition below still get their turn in this step.
  if (e->pilotChkState != 111 && Adec_TicksSince(e->pilotChkStart) > e->pilotChkWait) {
    (void)Adec_PilotCheck(e);
    if (e->pilotChkState == 110) answer = 4;
  }
  if (e->standard == 1 && Adec_TicksSince(e->periodicStart) > e->periodicWait) (void)Adec_BtscPeriodic(e);
  // The acquisition rests in states 308 and 310; in other states it advances once its wait time
  // has passed.
  if (e->acqState != 310 && e->acqState != 308 && Adec_TicksSince(e->acqStart) >= e->acqWait) {
    (void)Adec_AcquireStep(e);
  }
  // The pilot result goes out before the status is refreshed. A status change is not lost by this,
  // because a later step still compares against the old value.
  if (answer == 4) return 4;
  // For standards 1 and 5 the status is neither refreshed nor reported during the first 60
  // acquisition steps.
  if ((e->standard == 1 || e->standard == 5) && e->acqSteps < 60) return 0;

  const uint32_t old = e->status;
  (void)Adec_UpdateStatus(e);
  if (e->status != old) {
    std::printf("%x --> %x\n", static_cast<unsigned>(old), static_cast<unsigned>(e->status));
    return 2;
  }
  return 0;
}
