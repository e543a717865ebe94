// The sound-standard decision by carrier levels: the first-carrier mixing
// is pointed in turn at 5.5, 6.0 and 6.5 MHz, four SC1 level readings 60 ms
// apart are averaged at each, and the strongest carrier names the standard:
// 17 (5.5 MHz), 12 (6.0 MHz), 18 or, with the host's hint 16, 16 (6.5 MHz).
#include <cmath>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_fir.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// Waits are tick counts at 27,737 per millisecond: 60 x 27,737 = 1,664,220.
constexpr uint32_t kReadingWait = 1664220;  // 60 ms
constexpr uint32_t kIdleWait = 55474000;    // 2 s
// The average is taken with a shift by 2, so this count and that shift must change together.
constexpr uint32_t kReadings = 4;
// One above the highest standard number, so it cannot be taken for a real result.
constexpr uint32_t kUndecided = 21;

// One reading at the current frequency into `sum`; at the fourth the
// average, and `next` tuned (0: none) with the state moved on.
void Measure(AdecEngine* engine, uint32_t* sum, double next_mhz, uint32_t next_state) {
  const uint32_t level = AdecReadTwice(kAdecSc1Level) & 0xFFFFu;
  ++engine->detectCount;
  // Readings of 100, 104, 96 and 100 leave 300 in the sum after three calls; the fourth stores
  // (300 + 100) >> 2 = 100. Four 16-bit levels cannot overflow the sum.
  if (engine->detectCount < kReadings) {
    *sum += level;
  } else {
    *sum = (*sum + level) >> 2;
    // Tuned before the wait is set, so the next carrier's first reading is due a full wait after
    // the change.
    if (next_mhz > 0) Adec_DetectTuneCarrier(engine, next_mhz);
    engine->detectState = next_state;
    engine->detectCount = 0;
  }
  engine->detectWait = kReadingWait;
}

void Decide(AdecEngine* engine) {
  const uint32_t l55 = engine->detectLevel55, l60 = engine->detectLevel60, l65 = engine->detectLevel65;
  // Both comparisons are strict, so a tie goes to the lower frequency: three equal levels, even
  // three zeros, give 17.
  const uint32_t m = l55 < l60 ? l60 : l55;
  if (m < l65) {
    engine->detectResult = engine->detectHint == 16 ? 16 : 18;
  } else {
    engine->detectResult = l55 < l60 ? 12 : 17;
  }
}

}  // namespace

int Adec_DetectStep(AdecEngine* engine) {
  if (engine->detectMode != 1) return 2;
  Adec_DetectByLevels3(engine);
  return kAdecOk;
}

// Each call does the work of one state and leaves the ticks to wait in detectWait, which it does
// not check itself. The path is 53, 60, 61, 62, 64, 54, 55, with four calls spent in each of 60 to
// 62.
void Adec_DetectByLevels3(AdecEngine* engine) {
  (void)AdecRead(kAdecMixer1);
  switch (engine->detectState) {
    case 53: {
      engine->detectResult = kUndecided;
      AdecWrite(kAdecMixer2, 0x631367);
      AdecWrite(0x8C2C, 0xAA);
      AdecWrite(ADEC_DECIMATOR_BYPASS_CONTROL, 0x40);
      // Clears bits 7 and 8 and sets bit 6; the loop then changes only the index in bits 0-5.
      uint32_t w = (AdecReadTwice(ADEC_FIR1_CONTROL) & ~(3u << 7)) | 1u << 6;
      const int16_t* t = Adec_Fir1Coefficients(kAdecFir1F6);
      for (uint32_t i = 0; i < kAdecFir1Taps; ++i) {
        // The coefficient goes out sign-extended, ahead of the control word that carries its
        // index.
        AdecWrite(kAdecFir1Data, static_cast<uint32_t>(static_cast<int32_t>(t[i])));
        w = (w & ~0x3Fu) | i;
        AdecWrite(ADEC_FIR1_CONTROL, w);
      }
      Adec_DetectTuneCarrier(engine, 5.5);
      engine->detectWait = kReadingWait;
      engine->detectState = 60;
      engine->detectCount = 0;
      // Measure adds to these fields, so levels left from an earlier run would spoil the averages.
      engine->detectLevel55 = engine->detectLevel60 = engine->detectLevel65 = 0;
      break;
    }
    case 60: Measure(engine, &engine->detectLevel55, 6.0, 61); break;
    case 61: Measure(engine, &engine->detectLevel60, 6.5, 62); break;
    case 62: Measure(engine, &engine->detectLevel65, 0, 64); break;
    case 64:
      Decide(engine);
      engine->detectState = 54;
      engine->detectWait = 0;
      break;
    case 54:
      engine->detectState = 55;
      engine->detectWait = 0;
      engine->detectFailed = 0;
      break;
    // The state stays at 55, so further calls only renew the wait and the result stands.
    case 55: engine->detectWait = kIdleWait; break;
    default: break;
  }
}

void Adec_DetectTuneCarrier(AdecEngine* engine, double mhz) {
  if (engine->inputSource == 1) {
    struct Candidate {
      double mhz;
      uint32_t standard;
    };
    constexpr Candidate kCandidates[3] = {{4.5, 5}, {5.5, 6}, {6.0, 12}};
    uint32_t standard = 7;
    for (const Candidate& c : kCandidates) {
      // The tolerance avoids an exact comparison of doubles; 6.5 matches no entry and keeps
      // standard 7.
      const double d = mhz - c.mhz;
      if (d > -0.1 && d < 0.1) {
        standard = c.standard;
        break;
      }
    }
    (void)Adec_SetMixer1(standard, 1);
    return;
  }
  // For 5.5 MHz this gives 15071584, the same as kAdecFeWord55.
  const uint32_t w = static_cast<uint32_t>((1.0 - mhz / 54.1) * 16777216.0);
  // Bits 28-31 are kept, while the gain code in bits 24-27 is set to 5.
  AdecWrite(ADEC_FE_CONTROL, (AdecReadTwice(ADEC_FE_CONTROL) & 0xF0000000u) | 5u << 24 | (w & 0xFFFFFFu));
  (void)Adec_SetMixer1(7, engine->inputSource);
}
