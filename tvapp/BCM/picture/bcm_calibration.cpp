// ADC calibration and white-balance store (see bcm_calibration.h).
#include "tvapp/BCM/picture/bcm_calibration.h"

#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/tuning/dtt_core.h"

namespace {

// Byte positions in the tuning image. The six front-end values of class 1, for example, start at
// 16 + 108 x 1 + 76 = 200.
constexpr uint32_t kTuningAdcRecord = 16;  // byte 16 + 108 x class
constexpr uint32_t kTuningAdcBytes = 108;
constexpr uint32_t kTuningAdcFields = 76;        // gain 0, offset 0, gain 2, offset 2, gain 1, offset 1
constexpr uint32_t kTuningWhiteBalance = 52420;  // byte + 32 x (6 x table + preset)
constexpr uint32_t kPresets = 6;
constexpr uint32_t kFactoryBytes = BCM_NVRAM_FACTORY_LENGTH - 2;  // the check sequence follows

uint8_t* factory() { return bcm_NVRAM_GetImage(BCM_NVM_ID_FACTORY); }
uint8_t* tuning() { return bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV); }

// The images are plain bytes, so values are copied out and in with memcpy, which needs no
// alignment at the given address. T must be trivially copyable.
template <typename T>
T load(const uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <typename T>
void keep(uint8_t* at, const T& v) {
  std::memcpy(at, &v, sizeof v);
}

// There is no range check here, so callers must pass class 0 to 2. The three 28-byte slots fill
// bytes 64 to 147, and a class of 3 would land in the first white-balance entry.
AdcCalibrationSlot slot(uint32_t c) { return load<AdcCalibrationSlot>(factory() + kBcmAdcSlotOffset + 28 * c); }
void keep_slot(uint32_t c, const AdcCalibrationSlot& s) { keep(factory() + kBcmAdcSlotOffset + 28 * c, s); }

// The white-balance entry of (table, preset), null when it lies outside the
// factory record or the tuning data.
uint8_t* wb_entry(uint32_t table, uint32_t preset) {
  // Tables lie back to back (168 = 6 x 28), so the byte limit alone would not catch a wrong
  // preset: preset 6 of table 0 is the same place as preset 0 of table 1.
  if (preset >= kPresets) return nullptr;
  // The sum is done in 64 bits so that a huge table number cannot wrap round and pass the limit
  // check below.
  const uint64_t at = kBcmWhiteBalanceOffset + 168ull * table + 28ull * preset;
  if (at + sizeof(WhiteBalanceEntry) > kFactoryBytes) return nullptr;
  return factory() + at;
}
// The tuning data's record of (table, preset), or null when it would reach into the image's last
// two bytes. The preset is not checked here; callers also ask wb_entry with the same pair and stop
// when that answers null.
uint8_t* wb_tuning(uint32_t table, uint32_t preset) {
  const uint64_t at = kTuningWhiteBalance + 32ull * (6ull * table + preset);
  if (at + 32 > BCM_NVRAM_DTT_AV_LENGTH - 2) return nullptr;
  return tuning() + at;
}

// The calibration class of the main path's present source, negative when it has none. It is asked
// anew on each call, so the answer follows a change of source.
int32_t current_class() { return bcm_cal_ClassOf(bcm_GetInputClass(bcm_dest_GetMainVideoPath())); }

// The slot keeps its channels in the order 0, 2, 1 while value arrays use 0, 1, 2, so the fields
// are copied by name and not as a block.
void to_values(const AdcCalibrationSlot& s, int32_t* v) {
  v[0] = s.gain0;
  v[1] = s.gain1;
  v[2] = s.gain2;
  v[3] = s.offset0;
  v[4] = s.offset1;
  v[5] = s.offset2;
}

// ---- The search -------------------------------------------------------------------------------------

struct Point {
  int32_t x, y;
};
// Start values, targets and windows of one calibration class; kSearch is indexed by that class.
// The gain phase measures each channel in its own window for classes 0 and 1, while class 2 takes
// all three from gain_window[0].
struct SearchParams {
  int32_t size;
  Point gain_window[3];  // one window for the computer input
  Point offset_window;
  int32_t gain_target[3], offset_target[3];
  int32_t gain[3], offset[3];  // start values, channels 0, 1, 2
  int32_t gain_step[3], offset_step[3];
};
// clang-format off
constexpr SearchParams kSearch[3] = {
    {68, {{16, 16}, {630, 16}, {520, 16}}, {632, 386}, {180, 212, 212}, {16, 128, 128}, {2048, 512, 512},
     {2048, 3072, 3072}, {1024, 256, 256}, {1024, 512, 512}},
    {100, {{50, 32}, {1130, 32}, {950, 32}}, {1130, 572}, {180, 212, 212}, {16, 128, 128}, {2048, 512, 512},
     {2048, 3072, 3072}, {1024, 256, 256}, {1024, 512, 512}},
    {100, {{16, 32}, {16, 32}, {16, 32}}, {894, 636}, {180, 180, 180}, {16, 16, 16}, {2048, 512, 512},
     {2048, 2048, 2048}, {1024, 256, 256}, {1024, 1024, 1024}},
};
// clang-format on
constexpr uint32_t kModAvdc = 8, kModMeasure = 13;
// The pass that ends a phase as failed, even if all channels match in it; the last pass that can
// succeed is 16.
constexpr int kLastPass = 17;

// Sends all six values to the decoder. Channel 0 travels alone and the other two as a pair with
// channel 2 first, so the indices 2, 1 are deliberate and must match the read-back in
// bcm_cal_AutoCalibrate.
void write_decoder(const int32_t* gain, const int32_t* offset) {
  HWL_HANDLE avdc = bcm_hwl_GetAvdc3();
  uint32_t v[2];
  v[0] = static_cast<uint32_t>(gain[0]);
  DTT_SetParameter(avdc, kModAvdc, 0, 11, 1, v);
  v[0] = static_cast<uint32_t>(gain[2]);
  v[1] = static_cast<uint32_t>(gain[1]);
  DTT_SetParameter(avdc, kModAvdc, 0, 12, 2, v);
  v[0] = static_cast<uint32_t>(offset[0]);
  DTT_SetParameter(avdc, kModAvdc, 0, 13, 1, v);
  v[0] = static_cast<uint32_t>(offset[2]);
  v[1] = static_cast<uint32_t>(offset[1]);
  DTT_SetParameter(avdc, kModAvdc, 0, 14, 2, v);
}

// The three channel averages of a window.
void measure(bool pc, Point at, int32_t size, int32_t* out) {
  // For the computer input one call does it all: v carries x, y, width and height in and the
  // averages out, in the order channel 2, 0, 1, which is put right below.
  if (pc) {
    uint32_t v[4] = {static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y), static_cast<uint32_t>(size),
                     static_cast<uint32_t>(size)};
    DTT_GetParameter(nullptr, kModMeasure, 3, 4, 4, v);
    out[0] = static_cast<int32_t>(v[1]);
    out[1] = static_cast<int32_t>(v[2]);
    out[2] = static_cast<int32_t>(v[0]);
    return;
  }
  // The other inputs need three calls in this order: window position, window size, then the
  // reading, which comes back in channel order.
  uint32_t p[2] = {static_cast<uint32_t>(at.x), static_cast<uint32_t>(at.y)};
  DTT_SetParameter(nullptr, kModMeasure, 3, 1, 2, p);
  p[0] = p[1] = static_cast<uint32_t>(size);
  DTT_SetParameter(nullptr, kModMeasure, 3, 2, 2, p);
  uint32_t v[3] = {};
  DTT_GetParameter(nullptr, kModMeasure, 3, 3, 3, v);
  for (int c = 0; c < 3; ++c) out[c] = static_cast<int32_t>(v[c]);
}

// One phase: offsets (gains false) or gains. True when every channel
// reached its target before pass 17.
bool run_phase(uint32_t cls, bool gains, int32_t* gain, int32_t* offset) {
  // The class indexes kSearch unchecked, so the caller must have limited it to 0 to 2.
  const SearchParams& s = kSearch[cls];
  const bool pc = cls == 2;
  int32_t step[3];
  for (int c = 0; c < 3; ++c) step[c] = gains ? s.gain_step[c] : s.offset_step[c];
  // One of the two arrays is searched and the other stays fixed, though both are written on each
  // pass. The gain phase therefore runs with the offsets that the offset phase left in the
  // caller's array.
  int32_t* value = gains ? gain : offset;
  const int32_t* target = gains ? s.gain_target : s.offset_target;
  bcm_dbg_Raw("%s\n", pc ? " ============ Calibration RGB ============" : " ============ Calibration YUV ============");
  for (int pass = 1;; ++pass) {
    if (!gains) bcm_dbg_Raw("### Rount Offset: %d ###\n", pass);
    else bcm_dbg_Raw(pc ? "### Rount Gain: %d ###\n" : "### Rount: %d ###\n", pass);
    write_decoder(gain, offset);
    // The wait lies between writing the decoder and measuring, so that the averages belong to the
    // new values. It blocks the caller: a phase that fails takes at least 17 x 80 = 1360 ms.
    VyrCore_Sleep(80);
    int32_t m[3];
    if (!gains) {
      measure(pc, s.offset_window, s.size, m);
    } else if (pc) {
      measure(true, s.gain_window[0], s.size, m);
    } else {
      // Each reading returns three averages, but only channel c's is kept from channel c's window,
      // so a gain pass makes three measurements here.
      for (int c = 0; c < 3; ++c) {
        int32_t w[3];
        measure(false, s.gain_window[c], s.size, w);
        m[c] = w[c];
      }
    }
    int settled = 0;
    for (int c = 0; c < 3; ++c) {
      // bcm_cal_Step halves the step before it returns, so the old one is kept for the log to show
      // the change really applied.
      const int32_t before = step[c];
      const int32_t inc = bcm_cal_Step(m[c], target[c], &step[c], &value[c]);
      if (pc && !gains) {
        bcm_dbg_Raw("current:%d, target:%d, inc*step:%d, value:%d\n", static_cast<int>(m[c]),
                    static_cast<int>(target[c]), static_cast<int>(inc * before), static_cast<int>(value[c]));
      } else {
        bcm_dbg_Raw("current:%d, target:%d, value:%d\n", static_cast<int>(m[c]), static_cast<int>(target[c]),
                    static_cast<int>(value[c]));
      }
      bcm_dbg_Raw(!pc && !gains ? "inc*step:%d d\n" : "inc*step:%d \n", static_cast<int>(inc * before));
      // The count starts again on each pass, so all three channels must hit their targets exactly
      // in the same pass. A channel that matched earlier may move again if its reading changes.
      if (inc == 0) ++settled;
    }
    // This test stands before the success test, which is what makes pass 17 a failure whatever it
    // measured.
    if (pass >= kLastPass) {
      bcm_dbg_Raw("%s\n", gains ? "******** Calibration Gain: FALIED ********"
                                : "******** Calibration Offset: FALIED ********");
      return false;
    }
    // With three matches no value was moved in this pass, so the decoder still holds exactly the
    // values that were measured as right.
    if (settled == 3) {
      if (pc)
        bcm_dbg_Raw("%s\n",
                    gains ? "********** Calibration Gain: OK ********" : "********** Calibration Offset: OK ********");
      else
        bcm_dbg_Raw("%s\n",
                    gains ? "******** Calibration Gain: OK ********" : "******** Calibration Offset: OK ********");
      return true;
    }
  }
}

}  // namespace

int32_t bcm_cal_ClassOf(int32_t input_class) { return bcm_GetColorGroup(input_class); }

// ---- ADC slots --------------------------------------------------------------------------------------

int32_t bcm_factory_set_adc(uint32_t index, const int32_t* values) {
  if (!values) return BCM_ERR_INVALID;
  uint32_t c = index;
  // The current source's slot may be changed only once it is marked valid. The direct indices 0 to
  // 2 skip that check, which lets the automatic calibration fill a slot for the first time.
  if (index == kBcmAdcCurrentSource) {
    const int32_t k = current_class();
    if (k < 0) return BCM_ERR_INVALID;
    c = static_cast<uint32_t>(k);
    if (slot(c).valid == 0) return BCM_ERR_NOT_NOW;
  } else if (index > 2) {
    return BCM_ERR_INVALID;
  }
  // The slot is read first so that its valid word survives; storing values does not mark a slot as
  // calibrated.
  AdcCalibrationSlot s = slot(c);
  s.gain0 = values[0];
  s.gain1 = values[1];
  s.gain2 = values[2];
  s.offset0 = values[3];
  s.offset1 = values[4];
  s.offset2 = values[5];
  keep_slot(c, s);
  // The slot must already be in the image here, because the front end is tuned again from it.
  // Saving comes last, so a failed save is reported although the image has changed.
  if (index == kBcmAdcCurrentSource) bcm_video_ApplyAdcSettings(bcm_dest_GetMainVideoPath());
  return bcm_NVRAM_Store(BCM_NVM_ID_FACTORY);
}

int32_t bcm_factory_get_adc(uint32_t index, int32_t* values) {
  if (!values) return BCM_ERR_INVALID;
  if (index <= 2) {
    to_values(slot(index), values);
    return BCM_SUCCESS;
  }
  if (index != kBcmAdcCurrentSource) return BCM_ERR_INVALID;
  const int32_t k = current_class();
  if (k < 0) {
    // Having no class still counts as success, so a caller has to recognise the six values of
    // 65535 and not rely on the result code.
    for (int i = 0; i < 6; ++i) values[i] = 0xFFFF;
    return BCM_SUCCESS;
  }
  const AdcCalibrationSlot s = slot(static_cast<uint32_t>(k));
  if (s.valid != 0) {
    to_values(s, values);
    return BCM_SUCCESS;
  }
  // The tuning data pairs gain and offset per channel, in channel order 0, 2, 1. Words 7, 8, 9,
  // 10, 11, 12 thus come out as 7, 11, 9, 8, 12, 10.
  const uint8_t* t = tuning() + kTuningAdcRecord + kTuningAdcBytes * static_cast<uint32_t>(k) + kTuningAdcFields;
  values[0] = load<int32_t>(t + 0);   // gain 0
  values[3] = load<int32_t>(t + 4);   // offset 0
  values[2] = load<int32_t>(t + 8);   // gain 2
  values[5] = load<int32_t>(t + 12);  // offset 2
  values[1] = load<int32_t>(t + 16);  // gain 1
  values[4] = load<int32_t>(t + 20);  // offset 1
  return BCM_SUCCESS;
}

// Changes the valid word alone and leaves the slot's values as they are, then saves the record.
// Index 4 is not accepted here.
int32_t bcm_factory_set_adc_valid(uint32_t index, uint32_t valid) {
  if (index > 2) return BCM_ERR_INVALID;
  AdcCalibrationSlot s = slot(index);
  s.valid = valid;
  keep_slot(index, s);
  return bcm_NVRAM_Store(BCM_NVM_ID_FACTORY);
}

// Changes the tuning image in memory; it neither saves it nor writes the decoder itself. Without a
// class or a valid slot the tuning data keeps its own values.
void bcm_factory_apply_adc(int32_t input_class) {
  const int32_t k = bcm_cal_ClassOf(input_class);
  if (k < 0) return;
  const AdcCalibrationSlot s = slot(static_cast<uint32_t>(k));
  if (s.valid == 0) return;
  uint8_t* r = tuning() + kTuningAdcRecord + kTuningAdcBytes * static_cast<uint32_t>(k);
  // The record's first word is set along with the values, as the white-balance record's is below.
  keep<int32_t>(r, 1);
  const int32_t fields[6] = {s.gain0, s.offset0, s.gain2, s.offset2, s.gain1, s.offset1};
  std::memcpy(r + kTuningAdcFields, fields, sizeof fields);
}

// ---- White balance ----------------------------------------------------------------------------------

int32_t bcm_factory_set_white_balance(uint32_t table, uint32_t preset, const int32_t* values) {
  uint8_t* at = wb_entry(table, preset);
  if (!at || !values) return BCM_ERR_INVALID;
  WhiteBalanceEntry e;
  // Values are not limited in range. Whole numbers up to 2^24 in size are exact as floats, larger
  // ones may be rounded.
  e.value0 = static_cast<float>(values[0]);
  e.value1 = static_cast<float>(values[1]);
  e.value2 = static_cast<float>(values[2]);
  e.value3 = static_cast<float>(values[3]);
  e.value4 = static_cast<float>(values[4]);
  e.value5 = static_cast<float>(values[5]);
  e.valid = 1;
  keep(at, e);
  return bcm_NVRAM_Store(BCM_NVM_ID_FACTORY);
}

int32_t bcm_factory_get_white_balance(uint32_t table, uint32_t preset, int32_t* values) {
  const uint8_t* at = wb_entry(table, preset);
  const uint8_t* t = wb_tuning(table, preset);
  // Both places must exist even when the stored entry would suffice, so a table beyond the tuning
  // data is refused here though the setter may accept it.
  if (!at || !t || !values) return BCM_ERR_INVALID;
  const WhiteBalanceEntry e = load<WhiteBalanceEntry>(at);
  if (e.valid != 0) {
    const float v[6] = {e.value0, e.value1, e.value2, e.value3, e.value4, e.value5};
    for (int i = 0; i < 6; ++i) values[i] = static_cast<int32_t>(v[i]);
    return BCM_SUCCESS;
  }
  // Tuning words 1-3 hold the gains of values 2, 0, 1; 4-6 the offsets of 5, 3, 4.
  constexpr int kValueOfWord[6] = {2, 0, 1, 5, 3, 4};
  for (int w = 0; w < 6; ++w) {
    const double x = static_cast<double>(load<int32_t>(t + 4 * (1 + w)));
    // The reverse of bcm_factory_apply_white_balance, with word 0 skipped. A gain word of 12000
    // gives (1536000 - 1280000) / 2000 + 128 = 256, and an offset word of 1000 gives 128 + 128 =
    // 256.
    const double v = w < 3 ? (x * 128 - 1280000) / 2000.0 + 128.0 : x * 128 / 1000.0 + 128.0;
    values[kValueOfWord[w]] = static_cast<int32_t>(v);
  }
  return BCM_SUCCESS;
}

void bcm_factory_apply_white_balance(uint32_t table, uint32_t preset) {
  const uint8_t* at = wb_entry(table, preset);
  uint8_t* t = wb_tuning(table, preset);
  if (!at || !t) return;
  const WhiteBalanceEntry e = load<WhiteBalanceEntry>(at);
  if (e.valid == 0) return;
  keep<int32_t>(t, 1);
  const float v[6] = {e.value2, e.value0, e.value1, e.value5, e.value3, e.value4};  // tuning words 1 to 6
  for (int w = 0; w < 6; ++w) {
    const float scaled = (v[w] - 128.0f) * 10000.0f;
    // 0.0078125 is 1/128, so one unit is 15.625 in a gain word and 7.8125 in an offset word. The
    // cast drops the fraction: offset 138 becomes 78, which converts back to 137, so the stored
    // entry is the exact source and not the tuning data.
    const double x =
        w < 3 ? static_cast<double>(scaled) * 0.2 * 0.0078125 + 10000.0 : static_cast<double>(scaled) * 0.1 * 0.0078125;
    keep<int32_t>(t + 4 * (1 + w), static_cast<int32_t>(x));
  }
}

// ---- Automatic calibration ------------------------------------------------------------------------

int32_t bcm_cal_Step(int32_t measured, int32_t target, int32_t* step, int32_t* value) {
  int32_t inc = 0;
  if (measured < target) {
    *value += *step;
    inc = 1;
  } else if (measured > target) {
    *value -= *step;
    inc = -1;
  }
  // Halving follows the move, so the full step is used first, and it happens on a match too. The
  // step stops at 1 and not 0, so a search can still creep on: 1024 reaches 1 after ten calls.
  if (*step >= 2) *step /= 2;
  return inc;
}

int32_t bcm_cal_AutoCalibrate() {
  const int32_t format = bcm_GetInputClass(bcm_dest_GetMainVideoPath());
  if (format != 5 && format != 6 && format != 7 && format != 12) {
    bcm_dbg_Raw(" ============ The source is not Component or VGA source! ============\n");
    return BCM_ERR_NOT_NOW;
  }
  bcm_dbg_Raw(" ============ SMPTE Pattern ============\n");
  const int32_t cls = bcm_cal_ClassOf(format);
  // Guards the index into kSearch; a source without a usable class skips the search and ends as a
  // failure.
  bool ok = cls >= 0 && cls <= 2;
  if (ok) {
    const SearchParams& s = kSearch[cls];
    int32_t gain[3], offset[3];
    for (int c = 0; c < 3; ++c) {
      gain[c] = s.gain[c];
      offset[c] = s.offset[c];
    }
    // Offsets come first, since the gains are then searched with the offsets found. If the offset
    // phase fails, the gain phase is not started.
    ok = run_phase(static_cast<uint32_t>(cls), false, gain, offset) &&
         run_phase(static_cast<uint32_t>(cls), true, gain, offset);
  }
  bcm_dbg_Raw(" ============ Calibration End ============\n");
  if (!ok) return BCM_ERR_NOT_NOW;
  // The result is read back from the decoder rather than taken from the local arrays. The pairs
  // arrive with channel 2 first, hence element 1 before element 0 in the value order.
  HWL_HANDLE avdc = bcm_hwl_GetAvdc3();
  uint32_t g0 = 0, o0 = 0, g21[2] = {}, o21[2] = {};
  DTT_GetParameter(avdc, kModAvdc, 0, 11, 1, &g0);
  DTT_GetParameter(avdc, kModAvdc, 0, 12, 2, g21);
  DTT_GetParameter(avdc, kModAvdc, 0, 13, 1, &o0);
  DTT_GetParameter(avdc, kModAvdc, 0, 14, 2, o21);
  const int32_t values[6] = {static_cast<int32_t>(g0), static_cast<int32_t>(g21[1]), static_cast<int32_t>(g21[0]),
                             static_cast<int32_t>(o0), static_cast<int32_t>(o21[1]), static_cast<int32_t>(o21[0])};
  // The values go in before the slot is marked valid, so a slot calibrated for the first time is
  // not valid with old contents. Each of the two calls saves the record.
  bcm_factory_set_adc(static_cast<uint32_t>(cls), values);
  bcm_factory_set_adc_valid(static_cast<uint32_t>(cls), 1);
  return BCM_SUCCESS;
}
