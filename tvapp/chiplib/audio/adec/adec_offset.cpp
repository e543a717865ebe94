// Frequency-offset tests and the carrier acquisition: the first carrier's
// residual error (0x8CF0, signed) converted to hertz pulls the front-end
// mixer (54.1 MHz, 24-bit word) or MIXER1 (13.525 MHz, 21-bit word) back
// onto the carrier. Also the EIA-J and dual-FM variants of the front-end
// test, and the first carrier's watch steps the BTSC and A2K acquisitions
// share.
#include <cstdio>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kFeMask = 0xFFFFFF;
constexpr uint32_t kWatchWait30Ms = 832110;
constexpr uint32_t kMixer1Mask = 0x1FFFFF;

// A register word taken as signed, times a constant, truncated toward zero.
int32_t Scale(uint32_t reading, double factor) {
  return static_cast<int32_t>(static_cast<double>(static_cast<int32_t>(reading)) * factor);
}
int32_t Scale(int32_t value, double factor) { return static_cast<int32_t>(static_cast<double>(value) * factor); }

bool InWindow(int32_t f, int32_t low, int32_t high) { return (f >= low && f <= high) || (f >= -high && f <= -low); }

// Front-end word = (word - truncate(f x 0.310115)) when f lies in [low, high]
// either side; bits 24-31 as read just before the write.
void FrontEndTest(double hz_per_unit, int32_t low, int32_t high) {
  const uint32_t v = AdecReadTwice(kAdecFreqError);
  const uint32_t w = AdecRead(ADEC_FE_CONTROL) & kFeMask;
  const int32_t f = Scale(v, hz_per_unit);
  if (!InWindow(f, low, high)) return;
  const int32_t d = Scale(f, 0.310115);
  AdecSetField(ADEC_FE_CONTROL, 0, 24, (w - static_cast<uint32_t>(d)) & kFeMask);
}

// The direction of the error between two readings: it rose by at least one.
bool Rising(int32_t r, int32_t last) { return static_cast<int32_t>((r - last + 255) & ~0xFF) > 0; }

constexpr uint32_t kLoopGains[3] = {10, 10, 10};
constexpr uint32_t kDirectionReadings = 300;

}  // namespace

void Adec_FeFreqOffsetTest(AdecEngine*) { FrontEndTest(0.0001064, 1000, 110000); }
void Adec_EiajFreqOffsetTest(AdecEngine*) { FrontEndTest(5.32e-5, 1000, 25000); }
void Adec_DualFmFreqOffsetTest(AdecEngine*) { FrontEndTest(1.064e-4, 1000, 110000); }

void Adec_Mixer1FreqOffsetTest(AdecEngine* engine) {
  const int32_t f = Scale(AdecReadTwice(kAdecFreqError), 0.000053167);
  const uint32_t m = AdecReadTwice(kAdecMixer1) & kMixer1Mask;
  const int32_t d = Scale(f, 0.1551);
  const int32_t dev = static_cast<int32_t>(m) - static_cast<int32_t>(engine->mixer1Word) - d;
  const uint32_t word = InWindow(dev, 155, 17061) ? (m - static_cast<uint32_t>(d)) & kMixer1Mask : engine->mixer1Word;
  AdecSetField(kAdecMixer1, 0, 21, word);
}

int Adec_AcquireCarrier(AdecEngine* engine) {
  const bool hold = (AdecRead(kAdecDcLoopControl) >> 12) & 1u;
  uint32_t passes = 1;
  for (uint32_t i = 0; i < passes; ++i) {
    AdecSetField(kAdecDcLoopControl, 8, 4, kLoopGains[i]);
    int32_t last = static_cast<int32_t>(AdecReadTwice(kAdecFreqError));
    const bool direction = Rising(static_cast<int32_t>(AdecReadTwice(kAdecFreqError)), last);
    g_adecWide.freqLoopSign = direction ? 1 : 0;
    bool turned = false;
    for (uint32_t n = 0; n < kDirectionReadings && !turned; ++n) {
      const int32_t r = static_cast<int32_t>(AdecReadTwice(kAdecFreqError));
      VyrCore_SleepUs(1);
      if (Rising(r, last) != direction) {
        turned = true;
      } else {
        last = r;
      }
    }
    g_adecWide.freqLastReading = last;
    if (!turned) return 1;
    if (!hold) {
      const int32_t f = Scale(AdecReadTwice(kAdecFreqError), 0.000062807);
      const int32_t magnitude = f < 0 ? -f : f;
      if (magnitude > 100000) return 0;
      // The table has three gains: a fourth pass is not asked for.
      if (magnitude > 10000 && magnitude <= 99999 && i + 1 < 3) passes = i + 2;
      if (engine->inputSource == 1) {
        const uint32_t m = AdecReadTwice(kAdecMixer1) & kMixer1Mask;
        AdecSetField(kAdecMixer1, 0, 21, (m - static_cast<uint32_t>(Scale(f, 0.1551))) & kMixer1Mask);
      } else {
        const uint32_t w = AdecReadTwice(ADEC_FE_CONTROL) & kFeMask;
        AdecSetField(ADEC_FE_CONTROL, 0, 24, (w - static_cast<uint32_t>(Scale(f, 0.3102))) & kFeMask);
      }
    }
    AdecSetField(kAdecDcLoopControl, 8, 4, 15);
  }
  AdecSetField(kAdecDcLoopControl, 8, 4, kLoopGains[passes - 1]);
  return 0;
}

void Adec_CountLockReading(bool locked, uint32_t* locks, uint32_t* unlocks) {
  if (locked) {
    *unlocks = 0;
    ++*locks;
  } else {
    *locks = 0;
    ++*unlocks;
  }
}

void Adec_SeekFirstCarrier(AdecEngine* engine, uint32_t last_sc1_lock, uint32_t sc1_unlocks) {
  if (last_sc1_lock == 1) {
    std::printf(" no sc1 carrier, seeking .......\n");
    engine->acqSteps = 0;
  }
  engine->acqState = 313;
  engine->acqWait = kWatchWait30Ms;
  engine->pilotLoopPhase = 0;
  if (engine->engineMute == 1 && sc1_unlocks >= 6) {
    std::printf("Unmute--- while no carrier lock\n");
    Adec_SetEngineMute(engine, 0);
  }
}

bool Adec_CorrectFirstCarrier(AdecEngine* engine, uint32_t last_sc1_lock) {
  if (engine->freqCorrectPending == 1) {
    engine->acqState = 301;
    engine->acqWait = kWatchWait30Ms;
    return true;
  }
  if (last_sc1_lock == 0 && engine->carrierSeekEnable == 1) {
    engine->acqState = 301;
    engine->acqWait = kWatchWait30Ms;
    engine->freqCorrectPending = 1;
    engine->pilotLoopPhase = 0;
    return true;
  }
  return false;
}
