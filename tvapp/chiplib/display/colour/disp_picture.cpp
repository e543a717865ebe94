// The display's picture-control slots: brightness, contrast, saturation,
// tint, RGB gain and RGB offset of every overlay the display blends (slot
// = overlay name 1 to 5), stored in the shared state; the graphics slots'
// converters are rebuilt here, the video slots' values go on to their
// image-correction instance. Also the integer contrast forms and dual view.
#include <cmath>

#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/colour/disp_picture.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

using namespace dispio;

namespace {

constexpr int kNotConnected = 15;  // the slot's overlay is not in the display's overlay mask
constexpr int kSlotsDiffer = 27;   // the addressed slots hold different values

enum Control : uint32_t { kBrightness, kContrast, kSaturation, kTint, kGain, kOffset };
// The slots-differ flag of each control (gain and offset share brightness's).
constexpr uint32_t kDifferFlag[6] = {0, 1, 2, 3, 0, 0};

struct ControlRule {
  float low, high;
  uint32_t ic_field;
  bool message_for_video;  // also printed for selectors 3 to 6
  const char* message;     // printed for selector 8 (null: never)
};
constexpr ControlRule kControlRules[6] = {
    {0, 100, 8, true, "Disp_SetBrightnessEx: Please note that this API is obsolete for Video Overlay.\n"},
    {0, 100, 2, false, nullptr},
    {0, 100, 4, false, "Disp_SetSaturationEx: Please note that this API is obsolete for Video Overlay.\n"},
    {-180, 180, 1, false, "Disp_SetTintEx: Please note that this API is obsolete for Video Overlay.\n"},
    {0, 2, 64, false, "Disp_SetRGBGainEx: Please note that this API is obsolete for Video Overlay.\n"},
    {-1, 1, 128, false, "Disp_SetRGBOffsetEx: Please note that this API is obsolete for Video Overlay.\n"},
};

// The one or three floats of a control in a slot (index 0 = slot 1).
float* slot_values(DispPictureSlots& pc, Control control, uint32_t index) {
  switch (control) {
    case kBrightness: return &pc.brightness[index];
    case kContrast: return &pc.contrast[index];
    case kSaturation: return &pc.saturation[index];
    case kTint: return &pc.tint[index];
    case kGain: return pc.rgb_gain[index];
    case kOffset: return pc.rgb_offset[index];
  }
  return nullptr;
}
uint32_t width_of(Control control) { return control == kGain || control == kOffset ? 3 : 1; }

// Out of range, NaN included.
bool outside(float v, const ControlRule& rule) { return !(v >= rule.low && v <= rule.high); }

// The value of a video slot to its image-correction instance (slot 3:
// index 0, slots 4 and 5: index 1) while it is connected; 0 when not.
int forward_slot(DispInstance* instance, uint32_t slot, Control control, const float* v) {
  const uint32_t index = slot == 3 ? 0 : 1;
  if (!(instance->state->ic_mask[1] & bit(index + 1))) return HWL_OK;
  double values[3] = {v[0], 0, 0};
  if (width_of(control) == 3) {
    // Green, blue, red here; red, green, blue in the picture-control record.
    values[0] = v[2];
    values[1] = v[0];
    values[2] = v[1];
  }
  return Disp_SetIcPictureValues(instance->context, index, kControlRules[control].ic_field, values);
}

int set_control(HWL_HANDLE display, uint32_t selector, Control control, const float* v) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  const ControlRule& rule = kControlRules[control];
  const uint32_t n = width_of(control);
  for (uint32_t c = n; c-- > 0;) {
    if (outside(v[c], rule)) return HWL_ERROR_OUT_OF_RANGE;
  }
  if (selector < 1 || selector > 8) return HWL_ERROR_BAD_PARAMETER;
  DispState* st = instance->state;
  if (selector <= 5 && !(st->overlay_mask & bit(selector))) return kNotConnected;
  DispPictureSlots& pc = st->picture;
  const auto store = [&](uint32_t slot) {
    float* dst = slot_values(pc, control, slot - 1);
    for (uint32_t c = 0; c < n; ++c) dst[c] = v[c];
    if (control == kContrast) pc.contrast_complement[slot - 1] = 100.0f - v[0];
  };
  int result = HWL_OK;
  if (selector <= 5) {
    store(selector);
    if (selector >= 3) result = forward_slot(instance, selector, control, v);
  } else {
    const uint32_t first = selector == 6 ? 3 : 1;
    const uint32_t last = selector == 7 ? 2 : 5;
    for (uint32_t slot = first; slot <= last; ++slot) store(slot);
    if (selector != 7) {
      // One forwarding per connected instance: index 0 (slot 3), then index 1 (slots 4 and 5).
      if (st->ic_mask[1] & bit(1)) result = forward_slot(instance, 3, control, v);
      if (st->ic_mask[1] & bit(2)) result = forward_slot(instance, 4, control, v);
    }
  }
  pc.slots_differ[kDifferFlag[control]] = selector == 8 ? 0 : 1;
  if (selector == 8) {
    result = Disp_ApplyColourConversion(instance, 7);
    if (rule.message) Hwl_DebugPrint(HWL_DISP, 4, "%s", rule.message);
    return result;
  }
  if (selector <= 2 || selector == 7) return Disp_ApplyColourConversion(instance, selector);
  if (rule.message_for_video) Hwl_DebugPrint(HWL_DISP, 4, "%s", rule.message);
  return result;
}

int get_control(HWL_HANDLE display, uint32_t selector, Control control, float* out) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (selector < 1 || selector > 8) return HWL_ERROR_BAD_PARAMETER;
  if (!out) return HWL_ERROR_NULL_POINTER;
  DispState* st = instance->state;
  uint32_t slot = 4;
  if (selector <= 5) {
    if (!(st->overlay_mask & bit(selector))) return kNotConnected;
    slot = selector;
  } else if (st->picture.slots_differ[kDifferFlag[control]]) {
    return kSlotsDiffer;
  }
  const float* src = slot_values(st->picture, control, slot - 1);
  for (uint32_t c = 0; c < width_of(control); ++c) out[c] = src[c];
  return HWL_OK;
}

}  // namespace

int Disp_SetBrightnessEx(HWL_HANDLE display, uint32_t selector, float value) {
  return set_control(display, selector, kBrightness, &value);
}
int Disp_SetContrastEx(HWL_HANDLE display, uint32_t selector, float value) {
  return set_control(display, selector, kContrast, &value);
}
int Disp_SetSaturationEx(HWL_HANDLE display, uint32_t selector, float value) {
  return set_control(display, selector, kSaturation, &value);
}
int Disp_SetTintEx(HWL_HANDLE display, uint32_t selector, float value) {
  return set_control(display, selector, kTint, &value);
}
int Disp_SetRGBGainEx(HWL_HANDLE display, uint32_t selector, const DispRgb* gain) {
  if (!gain) return HWL_ERROR_NULL_POINTER;
  return set_control(display, selector, kGain, gain->value);
}
int Disp_SetRGBOffsetEx(HWL_HANDLE display, uint32_t selector, const DispRgb* offset) {
  if (!offset) return HWL_ERROR_NULL_POINTER;
  return set_control(display, selector, kOffset, offset->value);
}

int Disp_GetBrightnessEx(HWL_HANDLE display, uint32_t selector, float* value) {
  return get_control(display, selector, kBrightness, value);
}
int Disp_GetContrastEx(HWL_HANDLE display, uint32_t selector, float* value) {
  return get_control(display, selector, kContrast, value);
}
int Disp_GetSaturationEx(HWL_HANDLE display, uint32_t selector, float* value) {
  return get_control(display, selector, kSaturation, value);
}
int Disp_GetTintEx(HWL_HANDLE display, uint32_t selector, float* value) {
  return get_control(display, selector, kTint, value);
}
int Disp_GetRGBGainEx(HWL_HANDLE display, uint32_t selector, DispRgb* gain) {
  return get_control(display, selector, kGain, gain ? gain->value : nullptr);
}
int Disp_GetRGBOffsetEx(HWL_HANDLE display, uint32_t selector, DispRgb* offset) {
  return get_control(display, selector, kOffset, offset ? offset->value : nullptr);
}

// The integer scale is 0..200: half of it is the contrast.
int Disp_SetContrast(HWL_HANDLE display, uint32_t selector, uint32_t value) {
  return HwlDisp_SetContrastEx(display, selector, static_cast<float>(value >> 1));
}
int Disp_GetContrast(HWL_HANDLE display, uint32_t selector, uint32_t* value) {
  float f = 0;
  const int r = HwlDisp_GetContrastEx(display, selector, &f);
  if (value) {
    const float twice = 2.0f * f;
    *value = twice > 0.0f ? static_cast<uint32_t>(twice) : 0u;
  }
  return r;
}

int Disp_EnableDualView(DispInstance* instance, uint32_t modeA, uint32_t modeB) {
  uint32_t a = DispModeWord(modeA), b = DispModeWord(modeB);
  if (modeA >= kDispModes || modeB >= kDispModes) return HWL_DISP_ERROR_BAD_PAIR;
  if (DispModeWidthOf(a) != DispModeWidthOf(b) || DispModeLinesOf(a) != DispModeLinesOf(b)) {
    return HWL_DISP_ERROR_BAD_PAIR;
  }
  if (DispModeKindOf(b) != kDispKindDvi) {
    std::swap(a, b);
    std::swap(modeA, modeB);
  }
  if (DispModeKindOf(b) != kDispKindDvi || DispModeKindOf(a) != kDispKindHd) return HWL_DISP_ERROR_BAD_PAIR;
  const uint32_t lines = DispModeLinesOf(b);
  if (lines != 720 && lines != 480 && lines != 1024) return HWL_DISP_ERROR_BAD_PAIR;
  uint32_t hd = modeA;
  if (hd == HWL_VIDEO_FMT_HD_480I) hd = 99;
  else if (hd == HWL_VIDEO_FMT_HD_480P) hd = 100;
  // Neither change asks for anything of its own (the port's bits kept).
  DispModeRequest request = {};
  request.timing_656[1] = request.timing_656[2] = 2;
  int r = Disp_SetModeWorker(instance, modeB, &request);
  if (r == HWL_OK) r = Disp_SetModeWorker(instance, hd, &request);
  if (r != HWL_OK) return r;
  Disp_DualViewHelper(instance);
  instance->state->mode_index = modeB;
  Disp_ApplyColourConversion(instance, 7);
  Hwl_DebugPrint(HWL_DISP, 4, "Disp_EnableDualView: Please note that this API is obsolete for Video Overlay.\n");
  r = Disp_ProgramOutputCsc(instance, 5, 4, 0, 0);
  instance->state->dual_view = 1;
  return r;
}
