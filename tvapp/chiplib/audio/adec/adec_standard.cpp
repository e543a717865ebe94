// Sound-standard selection, the MIXER1 words and the FIR1 and FIR2
// coefficient loads.
#include <cstdio>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_fir.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// Standards without a register program: selecting them is refused.
bool HasProgram(uint32_t s) { return s == 1 || (s >= 4 && s <= 19); }

// The bit sits directly above the six-bit coefficient index, so one control word carries both.
constexpr uint32_t kFir1Write = 1u << 6;
constexpr uint32_t kFir1Paths = 3u << 7;  // bypass and pilot-path selections
constexpr uint32_t kFir2Write = 1u << 23;

// Writes coefficients [first, last) of a FIR1 table: the coefficient, then
// the control word with the index.
void WriteFir1(const int16_t* table, uint32_t first, uint32_t last) {
  // Bits 7-8 are dropped once here and stay dropped, and the write bit is still set when the loop
  // ends: 0x1BF becomes 0x7F, which is also the final word after index 63.
  uint32_t c = (AdecReadTwice(ADEC_FIR1_CONTROL) & ~kFir1Paths) | kFir1Write;
  for (uint32_t i = first; i < last; ++i) {
    AdecWrite(kAdecFir1Data, static_cast<uint32_t>(static_cast<int32_t>(table[i])));
    c = (c & ~0x3Fu) | i;
    AdecWrite(ADEC_FIR1_CONTROL, c);
  }
}

}  // namespace

// The number is checked before any state changes. Afterwards the steps build on each other: the
// set-up runs first, then the FE word, the parameters and the reset, and the status word comes
// last.
int Adec_SetStandard(AdecEngine* engine, uint32_t s) {
  if (!HasProgram(s)) return kAdecErrorBadParameter;
  engine->standard = static_cast<int32_t>(s);
  engine->mixer1Word = Adec_SetMixer1(s, engine->inputSource);
  // Must be 0 before the load below, which then picks the table by the standard stored above
  // instead of by an earlier selection.
  engine->fir1Select = 0;
  Adec_LoadFir1Table(engine);

  switch (s) {
    case 1:
      engine->feMixerWord = kAdecFeWord45;
      Adec_SetupBtsc(engine);
      Adec_LoadFir2Table(engine);
      break;
    case 4:
      engine->feMixerWord = kAdecFeWord45;
      Adec_SetupEiaj(engine);
      break;
    case 5:
      engine->feMixerWord = kAdecFeWord45;
      Adec_SetupA2k(engine);
      break;
    case 6:
      engine->feMixerWord = kAdecFeWord55;
      Adec_SetupDualFm55(engine);
      break;
    case 7:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupDualFm65(engine);
      break;
    case 8:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupDualFm65(engine);
      // Standard 8 shares the set-up of standard 7, so its own low 21 bits have to go in
      // afterwards: 0x612528 becomes 0x639601.
      AdecSetField(kAdecMixer2, 0, 21, 0x39601);
      break;
    case 9:
      engine->feMixerWord = kAdecFeWord55;
      Adec_SetupStd9(engine);
      break;
    case 10:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd10(engine);
      break;
    case 11:
      engine->feMixerWord = kAdecFeWord55;
      Adec_SetupStd11(engine);
      break;
    case 12:
      engine->feMixerWord = kAdecFeWord60;
      Adec_SetupStd12(engine);
      break;
    case 13:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd13(engine);
      break;
    case 14:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd14(engine);
      break;
    case 15:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd15(engine);
      break;
    case 16:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd16(engine);
      break;
    case 17:
      engine->feMixerWord = kAdecFeWord55;
      Adec_SetupStd17(engine);
      engine->identMode = 0;
      break;
    case 18:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd18(engine);
      engine->identMode = 0;
      break;
    case 19:
      engine->feMixerWord = kAdecFeWord65;
      Adec_SetupStd19(engine);
      engine->identMode = 0;
      break;
  }

  // Replaces the low 24 bits and keeps the top byte, whatever the set-up left there.
  AdecSetField(ADEC_FE_CONTROL, 0, 24, engine->feMixerWord);
  if (engine->inputSource == 2) AdecSetField(kAdecMixer1, 0, 21, 0);
  Adec_ApplyStandardParams(engine);
  // On failure the status word is not written, though the engine already holds the new standard
  // and its words.
  if (int rc = Adec_ResetSoundBlock(engine, 0); rc != kAdecOk) return rc;
  // The cut-off is at most 52 after clamping, so it stays below the source in bits 6-7: 17 kHz
  // with source 1 gives 0x210051.
  AdecWrite(kAdecEngineStatus, engine->fir2CutoffKhz | engine->fir1Select << 8 | engine->inputSource << 6 | 0x210000u);
  return kAdecOk;
}

// Accepts numbers that Adec_SetStandard refuses (2, 3 and 20). A source other than 1 gives 0, and
// the register is written even then.
uint32_t Adec_SetMixer1(uint32_t s, uint32_t source) {
  uint32_t word = 0;
  if (source == 1) {
    switch (s) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 20: word = kAdecMixer1Word45; break;
      case 6:
      case 9:
      case 11:
      case 17: word = kAdecMixer1Word55; break;
      case 12: word = kAdecMixer1Word60; break;
      case 7:
      case 8:
      case 10:
      case 13:
      case 14:
      case 15:
      case 16:
      case 18:
      case 19: word = kAdecMixer1Word65; break;
      default: word = 0; break;
    }
  }
  AdecWrite(kAdecMixer1, word);
  return word;
}

void Adec_LoadFir1Table(AdecEngine* engine) {
  const AdecFir1Table table = engine->fir1Select == 0 ? Adec_Fir1TableOfStandard(engine->standard)
                                                      : Adec_Fir1TableOfSelection(engine->fir1Select);
  // Bit 2 stays low while the coefficients change: 0x4C7, 0x4C3, then 0x4C7 again.
  AdecSetBit(kAdecEngineControl, 2, 0);
  WriteFir1(Adec_Fir1Coefficients(table), 0, kAdecFir1Taps);
  AdecSetBit(kAdecEngineControl, 2, 1);
}

int Adec_LoadFir1(AdecEngine* engine) {
  Adec_LoadFir1Table(engine);
  return kAdecOk;
}

// Replaces the upper half of the taps and, unlike Adec_LoadFir1Table, leaves the engine control
// register alone.
void Adec_LoadFir1Upper18(uint32_t flag) {
  WriteFir1(Adec_Fir1Coefficients(flag ? kAdecFir1F11 : kAdecFir1F6), kAdecFir1Half, kAdecFir1Taps);
}

void Adec_LoadFir1Upper17(uint32_t flag) { Adec_LoadFir1Upper18(flag); }

void Adec_LoadFir2Table(AdecEngine* engine) {
  uint32_t k = engine->fir2CutoffKhz;
  if (k == 0) {
    std::printf("use default fir2 filter %d\n", 0);
    return;
  }
  if (k < kAdecFir2MinKhz) k = kAdecFir2MinKhz;
  if (k > kAdecFir2MaxKhz) k = kAdecFir2MaxKhz;
  // Stored back so that the status word reports the cut-off really loaded, for example 52 after a
  // request for 60.
  engine->fir2CutoffKhz = k;
  std::printf("set fir2 type %dKHz\n", static_cast<int>(k));
  // Clears bits 0-2 and 16-31. The closing write sets bits 0-2 whatever they were before; the
  // upper half stays clear.
  const uint32_t r = AdecReadTwice(kAdecEngineControl) & ~0xFFFF0007u;
  AdecWrite(kAdecEngineControl, r);
  const int16_t* table = Adec_Fir2Coefficients(k);
  for (uint32_t i = 0; i < kAdecFir2Taps; ++i) {
    // The 16-bit cast keeps a negative coefficient from spilling its sign into the index and write
    // bits. Tap 64 of the 17 kHz table, 10103, goes out as 0xC02777.
    AdecWrite(kAdecFir2Port, kFir2Write | i << 16 | static_cast<uint16_t>(table[i]));
  }
  AdecWrite(kAdecEngineControl, r | 7u);
}

int Adec_LoadFir2(AdecEngine* engine) {
  Adec_LoadFir2Table(engine);
  return kAdecOk;
}

// Pointers are checked first, then the arguments, then the running state, so bad arguments are
// reported even on a stopped engine. Bits 7-8 of the control register are kept here, unlike in
// WriteFir1.
int Adec_SetFir1Coefficients(const AdecEngineContext* context, uint32_t bank, const uint16_t* values, uint32_t count) {
  if (!context || !context->engine || !values) return kAdecErrorBadState;
  if (bank > 1 || count != 16) return kAdecErrorBadParameter;
  if (context->engine->running != 1) return kAdecOk;
  const uint32_t base = bank == 1 ? 16 : 0;
  uint32_t c = AdecReadTwice(ADEC_FIR1_CONTROL) | kFir1Write;
  for (uint32_t i = 0; i < 16; ++i) {
    AdecWrite(kAdecFir1Data, values[i]);
    c = (c & ~0x3Fu) | (base + i);
    AdecWrite(ADEC_FIR1_CONTROL, c);
  }
  // Drops the write bit, which makes 33 writes for 16 coefficients.
  AdecWrite(ADEC_FIR1_CONTROL, c & ~kFir1Write);
  return kAdecOk;
}
