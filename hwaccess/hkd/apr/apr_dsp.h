// The sound processors of the audio post-processing chain: automatic gain
// control, the loudness filter, LRS bass management, the parametric
// equaliser and the stereo tone control (the surround kit is the
// platform's, platform/srs). Each
// works in place on interleaved 16-bit or 32-bit PCM; every processing call
// takes (state, input, output, byte count, bytes per sample, sample rate,
// interleave stride in samples, input channel offset, output channel offset).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/srs/srs_kit.h"

// ---- Automatic gain control ------------------------------------------------------

// Settings (the first five words) and, per instance, the detector and the
// applied gain.
struct AGC_REC {
  int32_t threshold;    // Q31 linear level
  int32_t ratioCoef;    // Q31, 1/ratio - 1
  int32_t attackCoef;   // Q31
  int32_t releaseCoef;  // Q31
  int32_t fifth;        // kept, read by no stage
  int32_t xn;           // smoothed power, Q31
  int32_t xn1;          // its previous value
  int32_t currgain;     // applied gain, Q31
};
static_assert(sizeof(AGC_REC) == 32 && offsetof(AGC_REC, xn) == 20);

inline constexpr int32_t AGC_TAV = 0x028F5C29;   // 0.02
inline constexpr int32_t AGC_RTAV = 0x7D70A3D6;  // 0.98

extern const int32_t dbtable[98];
extern const int32_t LogTable[1025];
extern const int32_t antiLogTable[1025];

int32_t fracmult(int32_t a, int32_t b);
int64_t fracmult8(int32_t a, int32_t b);
int32_t GetLog(int32_t x);
int32_t GetAntiLog(int32_t y);
// The detector at rest and the gain at unity.
void AGC_Reset(AGC_REC* rec);
// 0, or -1 for a ratio, attack or release of 0 or below, or a threshold
// outside 0 to -97 dB: the settings are then kept.
int32_t AGC_Config(AGC_REC* rec, int32_t threshold_db, int32_t ratio, int32_t attack, int32_t release, int32_t fifth);
int32_t calcgain(AGC_REC* rec, int32_t power, int32_t is_static);
int32_t AGC_Proc(AGC_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                 uint32_t in_off, uint32_t out_off);

// ---- Loudness filter -----------------------------------------------------------------

struct LOUDNESS_REC {
  int32_t Loudness_Flag;  // the configuration's flag, kept without further effect
  int32_t x[2][4];        // x1..x4 per channel, 24-bit domain
  int32_t y[2][4];        // y1..y4 per channel
};
static_assert(sizeof(LOUDNESS_REC) == 68 && offsetof(LOUDNESS_REC, x) == 4);

extern const int32_t IIR_Coef_a[5][5];
extern const int32_t IIR_Coef_b[5][5];

uint32_t LoudnessRateClass(uint32_t rate);
void Loudness_IIR_Init(LOUDNESS_REC* rec);
void LoudnessConfig(LOUDNESS_REC* rec, int32_t flag);
int32_t LoudnessProc(LOUDNESS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate,
                     uint32_t stride, uint32_t in_off, uint32_t out_off);

// ---- LRS bass management ---------------------------------------------------------------

struct LRS_SECTION {
  int32_t setting;  // cut-off 0..3 (80, 100, 120, 140 Hz)
  int32_t gain;     // Q23
  int32_t x1[2], x2[2], y1[2], y2[2];
};
struct LRS_REC {
  LRS_SECTION lp;  // channel 0 of its history only
  LRS_SECTION hp;
};

extern const int32_t LRS_LPF_Alfa[20];
extern const int32_t LRS_LPF_Gama[20];
extern const int32_t LRS_LPF_Beta[20];
extern const int32_t LRS_HPF_Alfa[20];
extern const int32_t LRS_HPF_Gama[20];
extern const int32_t LRS_HPF_Beta[20];

// 0, or -1 for a setting outside 0..3 (the settings are then kept).
int32_t LRSInit(LRS_REC* rec, int32_t setting, int32_t lp_gain_word, int32_t hp_gain_word);
int32_t LRSProc(LRS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                uint32_t in_off, uint32_t out_off);

// ---- Parametric equaliser ------------------------------------------------------------

struct PEQ_BAND {
  int32_t atten;                        // Q31
  int32_t type;                         // 0, 2, 3, 4 peaking; 1 low shelf; 5 high shelf; 6 and above off
  int32_t gainK;                        // Q24
  int32_t alpha[3], beta[3], gamma[3];  // Q24, columns 32000, 44100, 48000 Hz
  int32_t x1[2], x2[2], y1[2], y2[2];
};

inline constexpr int32_t PEQ_OFF = 6;
extern const int32_t PEQ_AttenTable[27];
extern const double cordicAngles[28];

int32_t cordic_cos_sin_tan(double angle, double* cos_out, double* sin_out, double* tan_out);
double powint(double base, int32_t n);
void Calc_Peak_Filter_Coeffs(PEQ_BAND* band, int32_t fc, int32_t q10, int32_t gain);
void Calc_LP_Shelf_Coeffs(PEQ_BAND* band, int32_t fc, int32_t gain);
void Calc_HP_Shelf_Coeffs(PEQ_BAND* band, int32_t fc, int32_t gain);
int32_t PEQInit(PEQ_BAND* band, int32_t type, int32_t fc, int32_t q10, int32_t gain, int32_t pre_atten);
int32_t PEQProc(PEQ_BAND* band, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                uint32_t in_off, uint32_t out_off);

// ---- Stereo tone control -----------------------------------------------------------------

struct ToneCoeffRow {
  int32_t gain;   // dB; 0x7FFFFFFF closes a table
  int32_t alpha;  // Q24
  int32_t beta;   // Q24
  int32_t K;      // Q24, 10^(gain/20)
};
struct ToneLevelRow {
  int32_t integer;
  int32_t frac;  // Q31
};
struct ToneRateRow {
  int32_t rate;
  const ToneCoeffRow* bass;
  const ToneCoeffRow* treble;
};

extern const ToneCoeffRow bass_100_32000[32], bass_100_44100[32], bass_100_48000[32];
extern const ToneCoeffRow bass_400_32000[32], bass_400_44100[32], bass_400_48000[32];
extern const ToneCoeffRow treble_10K_32000[32], treble_10K_44100[32], treble_10K_48000[32];
extern const ToneCoeffRow treble_4K_32000[32], treble_4K_44100[32], treble_4K_48000[32];
extern const ToneLevelRow LevelTable[62];
extern const int32_t SampleRateTable[4];

struct TONE_SHELF {
  int32_t rate;
  int32_t gain;
  int32_t alpha, beta, Km1;  // Q24
  int32_t x1, y1;
  const ToneCoeffRow* row;
};
inline constexpr uint32_t TONE_XFADE_MAX = 128;
struct TONE_REC {
  int32_t levelFrac;
  int32_t levelInt;
  int32_t bass, treble, level;
  int32_t pendingChange;
  int32_t running;
  TONE_SHELF shelf[3][4];  // per rate column: bass left, treble left, bass right, treble right
  uint8_t xfade[TONE_XFADE_MAX * 4 * 4];
};

// The rate table of the corner frequencies in use (one for the system).
const ToneRateRow* ToneRateTable();
const ToneRateRow* FindSampleRate(int32_t rate);
const ToneCoeffRow* FindCoeff(const ToneCoeffRow* table, int32_t gain);
void StereoToneCtrlInit(TONE_REC* rec, int32_t bass, int32_t treble, int32_t level, int32_t bass_corner,
                        int32_t treble_corner);
void StereoToneCtrlInitInt(TONE_REC* rec);
int32_t StereoToneCtrlProcInt(TONE_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate,
                              uint32_t stride, uint32_t in_off, uint32_t out_off);
// The frame of the second sample of the first strict sign change at or
// after frame `from` + 1 whose frame + `tail` stays within `frames`; -1.
int32_t FindZeroXing(const void* in, uint32_t bps, uint32_t stride, uint32_t off, uint32_t from, uint32_t tail,
                     uint32_t frames);
void XfadeBuff(const void* old_out, void* out, uint32_t bps, uint32_t stride, uint32_t off, uint32_t frames,
               uint32_t log2_frames);
void swapbuff(void* a, void* b, uint32_t bytes);
int32_t StereoToneCtrlProc(TONE_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate,
                           uint32_t stride, uint32_t in_off, uint32_t out_off);

// ---- Shared sample-domain helpers -----------------------------------------------------------

namespace aprdsp {
// A sample into the 24-bit domain: 16-bit x 256, 32-bit >> 8.
inline int32_t to24(const void* buf, uint32_t bps, uint32_t index) {
  if (bps == 2) return static_cast<int32_t>(static_cast<const int16_t*>(buf)[index]) * 256;
  return static_cast<const int32_t*>(buf)[index] >> 8;
}
inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A 24-bit value back: 16-bit >> 8 saturated to +-32767, 32-bit limited to
// +-0x7FFFFF and << 8.
inline void from24(void* buf, uint32_t bps, uint32_t index, int64_t v) {
  if (bps == 2) {
    static_cast<int16_t*>(buf)[index] = static_cast<int16_t>(clamp64(v >> 8, -32767, 32767));
  } else {
    static_cast<int32_t*>(buf)[index] = static_cast<int32_t>(clamp64(v, -0x7FFFFF, 0x7FFFFF) * 256);
  }
}
inline int32_t sample(const void* buf, uint32_t bps, uint32_t index) {
  return bps == 2 ? static_cast<const int16_t*>(buf)[index] : static_cast<const int32_t*>(buf)[index];
}
}  // namespace aprdsp
