// EIA-J (standard 4) and dual-FM (standards 6 to 8) acquisition: mute, put
// the front-end mixer on its word, wait, correct the first carrier's offset
// once, unmute and stop in state 310. Their monitors only refresh levels
// and flags.
#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// 300 x 27,737 ticks; the wait below is 200 x 27,737.
constexpr uint32_t kWait300Ms = 8321100;
constexpr uint32_t kWait200Ms = 5547400;
constexpr uint32_t kEiajFeWord = 0xEAB4C3;  // one step above the 4.5 MHz word

}  // namespace

void Adec_AcquireEiajStep(AdecEngine* engine) {
  // Stamped on every call, also in the final state, so acqStart belongs to the latest step and not
  // to the start of the acquisition.
  engine->acqStart = Adec_GetTicks();
  switch (engine->acqState) {
    case 300:
      // Only the 24-bit mixer word is replaced; the gain code and the bits above it survive.
      AdecWrite(ADEC_FE_CONTROL, (AdecRead(ADEC_FE_CONTROL) & 0xFF000000u) | kEiajFeWord);
      Adec_ApplyOutputMode(engine);
      // The mute set here is lifted only in state 309, so each path through the states has to pass
      // 309 or the sound stays off.
      Adec_SetEngineMute(engine, 1);
      engine->acqState = 301;
      engine->acqWait = kWait300Ms;
      break;
    case 301:
      // With any other input source the correction is skipped, but the sequence still runs on to
      // the unmute.
      if (engine->inputSource == 1 || engine->inputSource == 2) Adec_EiajFreqOffsetTest(engine);
      engine->acqState = 302;
      engine->acqWait = 0;
      break;
    case 302:
      engine->acqState = 309;
      engine->acqWait = 0;
      break;
    case 309:
      Adec_SetEngineMute(engine, 0);
      engine->acqState = 310;
      engine->acqWait = 0;
      break;
    case 310: engine->acqWait = 0; break;
    default: break;
  }
}

void Adec_AcquireDualFmStep(AdecEngine* engine) {
  engine->acqStart = Adec_GetTicks();
  switch (engine->acqState) {
    case 300:
      // Takes the word from the record, where the EIA-J step uses a fixed one.
      AdecSetField(ADEC_FE_CONTROL, 0, 24, engine->feMixerWord);
      Adec_ApplyOutputMode(engine);
      // Both flags start at 0, so indications from before the acquisition do not remain until
      // Adec_DualFmReadFlags next fills them.
      engine->pilotFlag = 0;
      engine->sapFlag = 0;
      Adec_SetEngineMute(engine, 1);
      engine->acqState = 301;
      engine->acqWait = kWait200Ms;
      break;
    case 301:
      // Source 2 alone gets the offset correction here, whereas the EIA-J step also corrects
      // source 1.
      if (engine->inputSource == 2) Adec_DualFmFreqOffsetTest(engine);
      engine->acqState = 309;
      engine->acqWait = 0;
      break;
    case 302:
      engine->acqState = 309;
      engine->acqWait = 0;
      break;
    case 309:
      Adec_SetEngineMute(engine, 0);
      engine->acqState = 310;
      engine->acqWait = 0;
      break;
    case 310: engine->acqWait = 0; break;
    default: break;
  }
}

void Adec_MonitorEiaj(AdecEngine* engine) {
  Adec_ReadCarrierLevels(engine);
  Adec_ReadCarrierFlags(engine);
  Adec_ReadPilotSapLevels(engine);
}

void Adec_MonitorDualFm(AdecEngine* engine) {
  // The shared refresh runs first, so the two flags stored afterwards are the ones that stand.
  Adec_MonitorEiaj(engine);
  Adec_DualFmReadFlags(engine);
}

void Adec_DualFmReadFlags(AdecEngine* engine) {
  (void)AdecRead(kAdecSapLevel);
  (void)AdecRead(kAdecPilotLevel);
  // Each flag comes from its own reading of the register: 0x20 gives pilot 1 and SAP 0, and 0x30
  // gives 1 for both.
  engine->sapFlag = (AdecRead(kAdecDetectorFlags) >> 4) & 1u;
  engine->pilotFlag = (AdecRead(kAdecDetectorFlags) >> 5) & 1u;
}
