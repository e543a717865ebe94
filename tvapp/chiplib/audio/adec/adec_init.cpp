// The sound demodulator engine's state record and initialisation, the
// sound block's reset handshake, the indirect register port, raw register
// access and the tick counter.
#include <cstring>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

AdecEngineWide g_adecWide = {0, 0x40048050};

namespace {

// Parameter blocks 1 and 4 to 18, words 0-13: SC1, SC2, pilot and SAP
// threshold pairs (lower, upper), the pilot-valid and SAP-valid windows and
// the SIF gain control's window. Blocks 0, 2, 3, 19 and 20 stay zero.
constexpr uint32_t kParamWordsFilled = 14;
constexpr uint32_t kParamTables[kAdecStandards][kParamWordsFilled] = {
    {},
    {0, 1, 256, 336, 1050, 2350, 112, 136, 1, 4, 140, 180, 8192, 20480},
    {},
    {},
    {0, 0, 0, 0, 256, 512, 256, 512, 336, 512, 336, 512, 8192, 20480},
    {0, 0, 144, 164, 48, 85, 48, 85, 136, 154, 136, 154, 8192, 20480},
    {512, 592, 256, 288, 21, 32, 32, 80, 2304, 2816, 2304, 2816, 8192, 20480},
    {512, 1280, 512, 1280, 21, 32, 32, 64, 2304, 2816, 2304, 2816, 8192, 20480},
    {128, 256, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 0, 0, 0, 2304, 5632},
    {128, 256, 65535, 65535, 65535, 65535, 65535, 65535, 0, 0, 0, 0, 8192, 20480},
    {128, 256, 65535, 65535, 65535, 65535, 65535, 65535, 0, 0, 0, 0, 2304, 5632},
    {512, 768, 2048, 4096, 0, 0, 0, 0, 4096, 5120, 4096, 5120, 8192, 20480},
    {512, 768, 1280, 4096, 0, 0, 0, 0, 0, 0, 0, 0, 12288, 28672},
    {512, 768, 4096, 4352, 0, 0, 0, 0, 0, 0, 0, 0, 2304, 5376},
    {512, 768, 4096, 4352, 0, 0, 0, 0, 0, 0, 0, 0, 2304, 5888},
    {512, 768, 1536, 2048, 0, 0, 0, 0, 1280, 1536, 1280, 1536, 2304, 5376},
    {512, 592, 2304, 2560, 0, 0, 0, 0, 0, 0, 0, 0, 2304, 6144},
    {512, 592, 256, 288, 21, 32, 32, 80, 2304, 2816, 2304, 2816, 8192, 20480},
    {512, 1280, 512, 1280, 21, 32, 32, 64, 2304, 2816, 2304, 2816, 8192, 20480},
    {},
    {},
};

// The detector threshold registers of parameter words 0 to 7.
constexpr uint32_t kThresholdRegs[8] = {0x8C3C, 0x8C38, 0x8C48, 0x8C44, 0x8C54, 0x8C50, 0x8C60, 0x8C5C};

// The reset handshake's bounds: a poll gives up after 20 ms of the tick
// counter, or after this many reads when the counter does not move.
constexpr uint32_t kResetPollTicks = 20 * kAdecTicksPerMs;
constexpr uint32_t kResetPollReads = 100000;

constexpr uint32_t kResetRequests = 0xD;  // bits 0, 2 and 3
constexpr uint32_t kResetClear = 0x2;     // bit 1

// Waits until `bit` of the reset register reads `value`; false when it did
// not within the bound.
bool AwaitResetBit(uint32_t bit, uint32_t value) {
  const uint32_t start = Adec_GetTicks();
  for (uint32_t reads = 0; reads < kResetPollReads; ++reads) {
    if (((AdecRead(kAdecBlockReset) >> bit) & 1u) == value) return true;
    if (Adec_TicksSince(start) >= kResetPollTicks) return false;
  }
  return false;
}

bool AwaitRequests(uint32_t value) {
  return AwaitResetBit(0, value) && AwaitResetBit(2, value) && AwaitResetBit(3, value);
}

}  // namespace

// ---- Record and initialisation ------------------------------------------------------

int Adec_Init(AdecEngine* engine) {
  if (int rc = Adec_ResetSoundBlock(engine, 1); rc != kAdecOk) return rc;
  AdecWrite(kAdecEngineControl, 0x4C7);
  g_adecWide.sifGainIndex = 3;
  g_adecWide.std20GainCode = 5;

  // Every field of the record 0 but the defaults; whether the record is
  // opened is its opener's business.
  const uint32_t opened = engine->opened;
  const int32_t lastCommand = engine->lastCommand;
  std::memset(engine, 0, sizeof *engine);
  engine->opened = opened;
  engine->lastCommand = lastCommand;
  engine->standard = -1;
  engine->inputIndex = -1;
  engine->samplingRate = -1;
  engine->inputSource = 1;
  engine->outputMode = 3;
  engine->acqState = 308;
  engine->pilotChkState = 111;
  engine->detectState = 55;
  engine->monitorPhase = 50;
  engine->volume = 255;
  engine->levelByte = 128;
  engine->rampPeriod = 10;
  engine->gainIndex = 3;
  engine->i2sDataWidth = 24;
  engine->i2sSlotWidth = 32;

  Adec_DetectInit(engine);
  Adec_Std17Reset();
  Adec_Std18Reset();

  engine->fir2CutoffKhz = 17;
  engine->pilotChkParam = 30;
  engine->feGain = 5;
  engine->sapNoSatLimit = 31;
  engine->sapSatThreshold = 2;
  engine->carrierSeekEnable = 1;
  engine->feMixerWord = kAdecFeWord45;
  engine->mixer3Dto1 = 2077634;
  engine->mixer3Dto2 = 2058116;
  engine->mixer3Dto2Alt = 1999575;
  engine->mixer3Dto3 = 1999565;
  engine->mixer3Dto4 = 2077634;

  Adec_InitParamTables(engine);
  return kAdecOk;
}

void Adec_InitParamTables(AdecEngine* engine) {
  for (uint32_t s = 0; s < kAdecStandards; ++s) {
    for (uint32_t w = 0; w < kParamWordsFilled; ++w) engine->stdParams[s][w] = kParamTables[s][w];
  }
  std::memcpy(engine->activeParams, engine->stdParams[1], sizeof engine->activeParams);
}

int Adec_ApplyStandardParams(AdecEngine* engine) {
  // Only a selected standard has a block.
  if (engine->standard < 0 || engine->standard > static_cast<int32_t>(kAdecMaxStandard)) {
    return kAdecErrorBadParameter;
  }
  std::memcpy(engine->activeParams, engine->stdParams[engine->standard], sizeof engine->activeParams);
  for (uint32_t w = 0; w < 8; ++w) AdecSetField(kThresholdRegs[w], 0, 16, engine->activeParams[w]);
  return kAdecOk;
}

void Adec_DetectInit(AdecEngine* engine) {
  engine->detectParam = 1;
  engine->detectStart = 0;
  engine->detectWait = 0;
  engine->detectMode = 0;
  engine->detectHint = 21;
  engine->detectResult = 21;
  engine->detectLevel55 = 0;
  engine->detectLevel60 = 0;
  engine->detectLevel65 = 0;
  engine->detectCount = 0;
  engine->detectFailed = 0;
  engine->identMode = 0;
}

void Adec_Std17Reset() {
  g_adecWide.std17Mode = 11;
  g_adecWide.std17Hits = 0;
  g_adecWide.std17Misses = 0;
  g_adecWide.std17LastEval = Adec_GetTicks();
}

void Adec_Std18Reset() {
  g_adecWide.std18Mode = 15;
  g_adecWide.std18Hits = 0;
  g_adecWide.std18Misses = 0;
  g_adecWide.std18LastEval = Adec_GetTicks();
}

// ---- The reset handshake --------------------------------------------------------------

int Adec_ResetSoundBlock(AdecEngine* engine, uint32_t clear) {
  const uint32_t r = AdecRead(kAdecBlockReset);
  AdecWrite(kAdecBlockReset, r | kResetRequests);
  bool acknowledged = AwaitRequests(1);
  if (acknowledged && clear) {
    AdecWrite(kAdecBlockReset, r | kResetRequests | kResetClear);
    acknowledged = AwaitResetBit(1, 1);
    if (acknowledged) {
      AdecWrite(kAdecBlockReset, r | kResetRequests);
      acknowledged = AwaitResetBit(1, 0);
    }
  }
  if (acknowledged) {
    AdecWrite(kAdecBlockReset, r & ~kResetRequests);
    acknowledged = AwaitRequests(0);
  }
  if (!acknowledged) {
    // The block did not answer: withdraw the requests and give up.
    AdecWrite(kAdecBlockReset, r);
    return kAdecErrorNoAck;
  }
  if (!clear && !(AdecRead(kAdecStereoControl) & (1u << 5))) Adec_LoadFir2Table(engine);
  return kAdecOk;
}

int Adec_ResetBlock(AdecEngine* engine) { return Adec_ResetSoundBlock(engine, 0); }

// ---- Indirect registers, raw access, ticks ----------------------------------------------

void Adec_WriteIndirect(uint32_t address, uint32_t byte) {
  AdecWrite(kAdecIndirectPort, 0x80000000u | (address & 0xFFFFu) << 8 | (byte & 0xFFu));
}

uint32_t Adec_ReadIndirect(uint32_t address) {
  AdecWrite(kAdecIndirectPort, (address & 0xFFFFu) << 8);
  return AdecRead(kAdecIndirectPort) & 0xFFu;
}

void Adec_SetSifGain(uint32_t code) { Adec_WriteIndirect(kAdecIndSifGain, code & 7u); }

int Adec_WriteRegister(uint32_t offset, uint32_t value) {
  if (offset > kAdecLastReg - kAdecFirstReg) return kAdecErrorBadParameter;
  AdecWrite(kAdecFirstReg + offset, value);
  return kAdecOk;
}

int Adec_ReadRegister(uint32_t offset, uint32_t* value) {
  if (offset > kAdecLastReg - kAdecFirstReg) return kAdecErrorBadParameter;
  if (!value) return kAdecErrorBadState;
  *value = AdecRead(kAdecFirstReg + offset);
  return kAdecOk;
}

uint32_t Adec_GetTicks() { return AdecRead(kAdecTicksReg); }

uint32_t Adec_TicksSince(uint32_t start) {
  const uint32_t now = Adec_GetTicks();
  uint32_t elapsed = start - now;
  if (start < now) --elapsed;  // the counter wrapped
  return elapsed;
}

void Adec_HookPilot(uint32_t) {}
void Adec_HookSap(uint32_t) {}
