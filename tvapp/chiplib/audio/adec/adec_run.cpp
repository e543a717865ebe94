// Run control, input selection, output mode, sampling rate, I2S format,
// volume, ramping, mute, front-end gain and the reception status.
#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// Output control (0x8C7C).
constexpr uint32_t kRampOffBit = 0;
constexpr uint32_t kVolumeBit = 3;
constexpr uint32_t kModeShift = 4;

// Bits 4-5 of the output control for the output modes 0 to 3.
constexpr uint32_t kModeCode[4] = {0, 3, 2, 1};

// External inputs 0 to 2: configuration and second configuration word.
constexpr uint32_t kInputConfig[3] = {0x0B9C, 0x0BA4, 0x0BAC};
// The second word of input 0 is register 0x0BCC, which the internal SIF also writes, so both
// selections have to write it anew.
constexpr uint32_t kInputConfig2[3] = {0x0BCC, 0x0B68, 0x0B6C};

// Output-rate words of the rate codes 2 to 5 (0x8C98, 0x8CE4; bits 0-24).
struct RateWords {
  uint32_t rate1;
  uint32_t rate2;
};
// Indexed by code - 2. The words fall as the rate rises: rate2 is 2^24 * 32 / rate in kHz,
// rounded, so 48 kHz gives 11184811 = 0xAAAAAB. At 32 kHz it is 2^24 itself, which needs bit 24
// and so the 25-bit field.
constexpr RateWords kRates[4] = {
    {0xD35400, 0x1000000},  // 32 kHz
    {0x99583C, 0xB9C278},   // 44.1 kHz
    {0x8CE2AA, 0xAAAAAB},   // 48 kHz
    {0x467155, 0x555555},   // 96 kHz
};

uint32_t Bit(uint32_t value, uint32_t bit) { return (value >> bit) & 1u; }

}  // namespace

// Clears only the engine's own mute. While hostMute is set, Adec_ApplyMute still writes zeros, and
// the output stays silent although the engine runs.
int Adec_Start(AdecEngine* engine) {
  engine->running = 1;
  engine->monitorPhase = 50;
  engine->detectState = 55;
  engine->pilotChkState = 111;
  engine->engineMute = 0;
  Adec_ApplyMute(engine);
  return kAdecOk;
}

// engineMute stays set after the stop, so Adec_ApplyVolume leaves the volume register at 0 until
// Adec_Start or Adec_SetEngineMute releases it.
int Adec_Stop(AdecEngine* engine) {
  engine->engineMute = 1;
  engine->acqState = 308;
  engine->monitorPhase = 50;
  engine->running = 0;
  engine->status = 0;
  Adec_ApplyMute(engine);
  return kAdecOk;
}

// The engine's fields change only after the switch, so a refused source or input leaves both
// fields and registers as they were. The mixer word depends on the standard as well as the source
// and is computed last, from the standard now in the engine.
int Adec_SetInput(AdecEngine* engine, uint32_t source, uint32_t n) {
  switch (source) {
    case 0: AdecSetBit(kAdecEngineControl, 3, 1); break;
    case 1:
      AdecSetBit(kAdecEngineControl, 3, 0);
      AdecSetBit(kAdecSifInput, 28, 0);
      Adec_SetSifGain(engine->gainIndex & 7u);
      AdecWrite(0x0BCC, 0x300);
      break;
    case 2:
      // Must come before the first write: n indexes two tables of three entries and goes into the
      // two bits 8-9.
      if (n > 2) return kAdecErrorBadParameter;
      AdecSetBit(kAdecEngineControl, 3, 0);
      AdecModify(kAdecSifInput, 3u << 8 | 1u << 28, n << 8 | 1u << 28);
      AdecWrite(kInputConfig[n], 0x2008780);
      AdecWrite(kInputConfig2[n], 0x304);
      break;
    default: return kAdecErrorBadParameter;
  }
  engine->inputIndex = static_cast<int32_t>(n);
  engine->inputSource = source;
  engine->mixer1Word = Adec_SetMixer1(static_cast<uint32_t>(engine->standard), source);
  return kAdecOk;
}

// The mode is stored unchecked, and the result of the apply step is dropped, so the caller gets
// kAdecOk even for a mode that is not programmed.
int Adec_SetOutputMode(AdecEngine* engine, uint32_t mode) {
  engine->outputMode = mode;
  if (engine->standard == 1) {
    Adec_BtscApplyOutputMode(engine);
  } else {
    Adec_ApplyOutputMode(engine);  // a mode above 3 leaves the register
  }
  return kAdecOk;
}

int Adec_ApplyOutputMode(AdecEngine* engine) {
  const uint32_t mode = engine->outputMode;
  if (mode > 3) return kAdecErrorBadState;
  // Bit 1 is cleared for mode 1 alone; the other modes keep whatever it holds. Mode 1 turns
  // 0xFFFFFF0F into 0xFFFFFF3D.
  const uint32_t clear = 3u << kModeShift | (mode == 1 ? 1u << 1 : 0);
  AdecModify(kAdecOutputControl, clear, kModeCode[mode] << kModeShift);
  return kAdecOk;
}

// Compares the mode code programmed in the register, not engine->outputMode, with the detector
// flags. The result uses the numbering of outputMode, the reverse of kModeCode: code 1 with a
// pilot gives mode 3. detectedModeChanged is 1 when the signal does not carry what is programmed.
int Adec_GetDetectedMode(AdecEngine* engine) {
  const uint32_t m = (AdecRead(kAdecOutputControl) >> kModeShift) & 3u;
  const uint32_t f = AdecRead(kAdecDetectorFlags);
  engine->sc1Flag = Bit(f, 7);
  engine->sc2Flag = Bit(f, 6);
  engine->pilotFlag = Bit(f, 5);
  engine->sapFlag = Bit(f, 4);
  engine->detectedModeChanged = 0;

  uint32_t detected = 0;
  uint32_t changed = 0;
  // Without the first carrier the other flags do not count: the mode is 0 and marked as changed.
  if (!engine->sc1Flag) {
    changed = 1;
  } else if (m == 0) {
    detected = 0;
  } else if (m == 1) {  // stereo
    detected = engine->pilotFlag ? 3 : 0;
    changed = engine->pilotFlag ? 0 : 1;
  } else if (m == 2) {  // second programme
    if (engine->sapFlag) {
      detected = 2;
    } else {
      detected = engine->pilotFlag ? 3 : 0;
      changed = 1;
    }
  } else {  // second programme with fallback
    if (engine->sapFlag) {
      detected = 1;
    } else {
      // Only the standards 11 to 16 fall back to stereo here; for the others a pilot without SAP
      // gives mode 0.
      const bool ident = engine->standard >= 11 && engine->standard <= 16;
      detected = ident && engine->pilotFlag ? 3 : 0;
      changed = 1;
    }
  }
  engine->detectedMode = detected;
  engine->detectedModeChanged = changed;
  return kAdecOk;
}

int Adec_SetSamplingRate(AdecEngine* engine, uint32_t code) {
  // Keeps code - 2 within the four table entries; a code below 2 would wrap around, being
  // unsigned.
  if (code < 2 || code > 5) return kAdecErrorBadParameter;
  AdecSetField(kAdecOutputRate1, 0, 25, kRates[code - 2].rate1);
  AdecSetField(kAdecOutputRate2, 0, 25, kRates[code - 2].rate2);
  engine->samplingRate = static_cast<int32_t>(code);
  return kAdecOk;
}

int Adec_SetI2sFormat(AdecEngine* engine) {
  // Both widths are cut to their fields, so an oversized one cannot spill into its neighbour. Data
  // width 16 and slot width 32 give 0x2010 in the two fields.
  AdecModify(kAdecI2sFormat, 0x1Fu | 0x3Fu << 8, (engine->i2sDataWidth & 0x1Fu) | (engine->i2sSlotWidth & 0x3Fu) << 8);
  return kAdecOk;
}

uint32_t Adec_ComputeVolume(const AdecEngine* engine) {
  // The internal SIF and the external inputs use a scale four times finer: 255 becomes 1020, and
  // from 256 up the cap of 1023 applies.
  const uint32_t v = engine->inputSource == 1 || engine->inputSource == 2 ? engine->volume * 4 : engine->volume;
  return v < 1023 ? v : 1023;
}

int Adec_ApplyVolume(AdecEngine* engine) {
  // Under either mute the register must keep its 0. The new volume waits in the engine and is
  // written when Adec_ApplyMute next finds both mutes off.
  if (!engine->hostMute && !engine->engineMute) AdecWrite(kAdecVolume, Adec_ComputeVolume(engine));
  AdecSetBit(kAdecOutputControl, kVolumeBit, engine->volumeBit);
  AdecSetField(kAdecLevelByte, 0, 8, engine->levelByte);
  return kAdecOk;
}

void Adec_WriteRamping(AdecEngine* engine) {
  AdecSetBit(kAdecOutputControl, kRampOffBit, engine->rampOff);
  AdecSetField(kAdecRampPeriod, 0, 8, engine->rampPeriod);
}

int Adec_ApplyRamping(AdecEngine* engine) {
  Adec_WriteRamping(engine);
  return kAdecOk;
}

void Adec_ApplyMute(AdecEngine* engine) {
  // Either mute is enough to silence the output. The stored volume, rampOff and rampPeriod are not
  // touched, which is what lets the other branch restore them.
  if (engine->hostMute || engine->engineMute) {
    AdecSetBit(kAdecOutputControl, kRampOffBit, 0);
    AdecSetField(kAdecRampPeriod, 0, 8, 0);
    AdecWrite(kAdecVolume, 0);
  } else {
    Adec_WriteRamping(engine);
    AdecWrite(kAdecVolume, Adec_ComputeVolume(engine));
  }
}

void Adec_SetEngineMute(AdecEngine* engine, uint32_t on) {
  engine->engineMute = on;
  Adec_ApplyMute(engine);
}

int Adec_RefreshMute(AdecEngine* engine) {
  Adec_ApplyMute(engine);
  return kAdecOk;
}

void Adec_WriteFrontEndGain(AdecEngine* engine) { AdecSetField(ADEC_FE_CONTROL, 24, 4, engine->feGain); }

int Adec_SetFrontEndGain(AdecEngine* engine) {
  Adec_WriteFrontEndGain(engine);
  return kAdecOk;
}

int Adec_GetFrontEndGain(AdecEngine* engine) {
  engine->feGain = (AdecRead(ADEC_FE_CONTROL) >> 24) & 0xFu;
  return kAdecOk;
}

int Adec_UpdateStatus(AdecEngine* engine) {
  const uint32_t f = AdecRead(kAdecDetectorFlags);
  const uint32_t sc1 = Bit(f, 7), sc2 = Bit(f, 6), pilot = Bit(f, 5), sap = Bit(f, 4);
  const int32_t s = engine->standard;
  const bool std17or18 = s == 17 || s == 18;

  // Bit 3 reports the first carrier, bit 2 the second carrier or identification, bit 1 stereo and
  // bit 0 the second programme. Standards 17 and 18 add identMode in bits 4-5.
  uint32_t status = sc1 << 3;
  if ((s >= 11 && s <= 16) || (std17or18 && engine->identMode == 2)) {
    const uint32_t r = AdecRead(kAdecIdentStatus);
    const uint32_t code = (r >> 9) & 0xFu;
    // For r = 0x1100 the level is 0x100 = 256, below 352, and the code is 8, so bits 2 and 1 are
    // set. At a level of 352 or more the code is ignored.
    if ((r & 0x1FFu) < 352) status |= 1u << 2 | (code == 8 ? 1u << 1 : 0) | (code == 10 ? 1u : 0);
  } else if (std17or18 && engine->identMode == 1) {
    // The exclusive or rejects pilot and SAP together as well as neither; bit 2 then stays 0 even
    // with both carriers present.
    const uint32_t both = sc1 & sc2 & (pilot ^ sap);
    status |= both << 2 | (pilot & both) << 1 | (sap & both);
  } else if (std17or18) {
    // No second carrier identified yet.
  } else if (s == 1 || s == 4) {
    const uint32_t lock = engine->sc1Lock ? 1 : 0;
    // Assigned, not OR-ed: the lock fields replace the SC1 flag read above. Bit 2 simply repeats
    // bit 3 for these standards.
    status = lock << 3 | lock << 2 | (engine->secondLock ? 1u : 0) << 1 |
             (engine->thirdLock && !engine->sapSaturated ? 1u : 0);
  } else if (s == 5) {
    const uint32_t both = engine->secondLock && engine->sc1Lock ? 1 : 0;
    status = (engine->sc1Lock ? 1u : 0) << 3 | (engine->secondLock ? 1u : 0) << 2 | (pilot & both) << 1 | (sap & both);
  } else {
    const uint32_t both = sc1 & sc2;
    status |= both << 2 | (pilot & both) << 1 | (sap & both);
  }
  if (std17or18) status |= (engine->identMode & 3u) << 4;
  engine->status = status;
  engine->statusGain = s == 20 ? g_adecWide.std20GainCode : 0;
  return kAdecOk;
}

// Values other than 0 and 1 return 1 before any write.
int Adec_SetSapThresholds(AdecEngine* engine, uint32_t on) {
  if (on == 0) {
    AdecWrite(0x8C60, 0xFFFF);
    AdecWrite(0x8C5C, 0xFFFF);
  } else if (on == 1) {
    AdecWrite(0x8C60, engine->activeParams[6]);
    AdecWrite(0x8C5C, engine->activeParams[7]);
  } else {
    return 1;
  }
  return kAdecOk;
}
