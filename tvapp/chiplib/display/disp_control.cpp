// The display's control entries (hwl_disp_control.h).
#include "tvapp/chiplib/display/hwl_disp_control.h"

#include <cmath>
#include <cstring>

#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

using namespace dispio;

namespace {

constexpr int kNotSupported = 27;   // the entry is not supported
constexpr int kNotOnThisChip = 28;  // not supported on this chip
constexpr uint32_t kOptionObsolete = 4;

// Only the low 16 bits of the device word count, so 0x14872 matches as well as 0x4872.
// HwlDisp_SetExternalPixelClockEx, in contrast, compares the whole word.
bool is_m4_id(const DispState* st) {
  const uint32_t id = st->device_word & 0xFFFF;
  return id == 0x4884 || id == 0x4872;
}
// Looked up from the current mode index on each call, so the entries that depend on the kind
// follow a mode change without any stored copy to refresh.
uint32_t mode_kind(const DispState* st) { return DispModeKindOf(DispModeWord(st->mode_index)); }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

void obsolete(const char* text) { Hwl_DebugPrint(HWL_DISP, kOptionObsolete, "%s", text); }

// The integer forms: the value read as unsigned, converted to and from a float.
float from_unsigned(uint32_t v) { return static_cast<float>(v); }
// Converting a float outside the target's range is undefined in C++, so the bounds are tested
// first. The fraction is cut off: 2.9 gives 2. Negative values, NaN and anything from 2^32 up give
// 0.
uint32_t to_unsigned(float f) { return f > 0.0f && f < 4294967296.0f ? static_cast<uint32_t>(f) : 0u; }
int32_t to_signed(float f) {
  // The test is written as a negation so that NaN, for which every comparison is false, also ends
  // up at 0. The bounds themselves are excluded; inside them the fraction is cut towards zero, so
  // -3.7 gives -3.
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
  return static_cast<int32_t>(f);
}

}  // namespace

// ---- State and output -------------------------------------------------------------------

int HwlDisp_CheckHandle(HWL_HANDLE handle) { return Disp_ValidateHandle(handle) ? HWL_OK : HWL_ERROR_INVALID_HANDLE; }

// The plain getters here share one pattern: the handle is checked first, then the output pointer,
// then a field of the shared state is copied without calling any output routine. A null pointer
// together with a bad handle therefore reports the handle.
int HwlDisp_GetOutputSetting(HWL_HANDLE handle, uint32_t* format) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!format) return HWL_ERROR_NULL_POINTER;
  *format = in->state->output_format;
  return HWL_OK;
}

int HwlDisp_GetEnable(HWL_HANDLE handle, uint32_t* enabled) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!enabled) return HWL_ERROR_NULL_POINTER;
  *enabled = in->state->enabled;
  return HWL_OK;
}

int HwlDisp_SetGeometryOffsets(HWL_HANDLE handle, int32_t h_position, int32_t v_position, int32_t h_size,
                               int32_t v_size) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  int32_t* g = in->state->geometry;
  // Values out of range are pulled to the nearest limit and not refused: a horizontal position of
  // 75 becomes 60, and a vertical size of -20 becomes -11. The caller gets no sign of this except
  // by reading the offsets back.
  g[0] = clamp(h_position, -60, 60);
  g[1] = clamp(v_position, -11, 11);
  g[2] = clamp(h_size, -60, 60);
  g[3] = clamp(v_size, -11, 11);
  // The four offsets are all stored before this update, so it never runs on a half-changed set.
  return Disp_UpdateOverlayModes(in, 1);
}

int HwlDisp_GetGeometryOffsets(HWL_HANDLE handle, int32_t* h_position, int32_t* v_position, int32_t* h_size,
                               int32_t* v_size) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!h_position || !v_position || !h_size || !v_size) return HWL_ERROR_NULL_POINTER;
  // These are the values last stored by either setter. After HwlDisp_SetGeometry they are
  // differences between two calls, not the numbers its caller passed.
  const int32_t* g = in->state->geometry;
  *h_position = g[0];
  *v_position = g[1];
  *h_size = g[2];
  *v_size = g[3];
  return HWL_OK;
}

int HwlDisp_SetGeometry(HWL_HANDLE handle, int32_t h_position, int32_t v_position, int32_t h_size, int32_t v_size) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = in->state;
  const int32_t value[4] = {h_position, v_position, h_size, v_size};
  // Takes absolute values and turns each into a step from the previous call. With 10 remembered, a
  // new 14 stores an offset of 4 and remembers 14; the same call again stores 0. Nothing is
  // clamped here, and HwlDisp_SetGeometryOffsets does not touch the remembered values.
  for (int i = 0; i < 4; ++i) {
    // The difference must be taken before the next line overwrites the remembered value, or it
    // would come out as 0 each time.
    st->geometry[i] = value[i] - st->geometry_absolute[i];
    st->geometry_absolute[i] = value[i];
  }
  int r = Disp_UpdateOverlayModes(in, 1);
  // Display 0 also has its active window adjusted again with the stored trim. Its result then
  // replaces that of the overlay update, so on this display the caller sees only the second one.
  if (st->display == HWL_DISPLAY_0) {
    const int32_t* t = st->window_trim;
    r = Disp_AdjustActiveWindow(in, t[0], t[1], t[2], t[3]);
  }
  return r;
}

int HwlDisp_SetDacSource(HWL_HANDLE handle, uint32_t display) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t kind = mode_kind(in->state);
  // The DACs can be assigned only in a mode whose kind is none of these three, so set the mode
  // before the source.
  if (kind == kDispKindUnknown || kind == kDispKind656 || kind == kDispKindDvi) return HWL_DISP_ERROR_NOT_IN_MODE;
  return Disp_AssignDacs(in, display);
}

int HwlDisp_GetDacSource(HWL_HANDLE handle, uint32_t* display) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!display) return HWL_ERROR_NULL_POINTER;
  *display = in->state->dac_source;
  return HWL_OK;
}

int HwlDisp_SetDacRouting(HWL_HANDLE handle, const DispDacRouting* routing) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t kind = mode_kind(in->state);
  // This entry accepts kinds by a numeric range, where HwlDisp_SetDacSource excludes them by name.
  // A change to the numbering of the kinds has to be checked against these limits.
  if (kind < 1 || kind > 5) return HWL_DISP_ERROR_NOT_IN_MODE;
  return Disp_SetDacRouting(in, routing);
}

int HwlDisp_SetAspectRatio(HWL_HANDLE handle, uint32_t ratio) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // The ratio is handed on and not stored by this entry, while HwlDisp_GetAspectRatio reads the
  // aspect_ratio field of the state.
  return Disp_SendAspectRatio(in, ratio);
}

int HwlDisp_GetAspectRatio(HWL_HANDLE handle, uint32_t* ratio) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!ratio) return HWL_ERROR_NULL_POINTER;
  *ratio = in->state->aspect_ratio;
  return HWL_OK;
}

int HwlDisp_SetBackgroundColourEx(HWL_HANDLE handle, const uint8_t* colour, uint32_t enable, uint32_t blank) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!colour) return HWL_ERROR_NULL_POINTER;
  // Only connected planes are touched. Bits 3 and 4 are also set when an image-correction instance
  // connects, so this reaches those planes even if no overlay handle was ever connected under
  // these numbers.
  for (uint32_t overlay = 3; overlay <= 5; ++overlay) {
    if (in->state->overlay_mask & bit(overlay)) Ovl_SetPlaneBgEnable(in->state->chip, overlay, enable, blank);
  }
  // The first byte is the lowest one: {0x10, 0x20, 0x30} becomes 0x302010.
  // HwlDisp_GetBackgroundColour unpacks in the same order, so a colour reads back as it was given.
  const uint32_t word = colour[0] | static_cast<uint32_t>(colour[1]) << 8 | static_cast<uint32_t>(colour[2]) << 16;
  // Overlay 0 and a zero last argument mean the rebuild is not marked as being for one overlay
  // only.
  return Disp_SetBackgroundColour(in, word, 0, 0);
}

int HwlDisp_SetBackgroundColour(HWL_HANDLE handle, const uint8_t* colour) {
  // The short form is the extended one with the plane background enabled and blanking off.
  return HwlDisp_SetBackgroundColourEx(handle, colour, 1, 0);
}

int HwlDisp_GetBackgroundColour(HWL_HANDLE handle, uint8_t* colour) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!colour) return HWL_ERROR_NULL_POINTER;
  const uint32_t word = in->state->background_colour;
  for (int i = 0; i < 3; ++i) colour[i] = static_cast<uint8_t>(word >> (8 * i));
  return HWL_OK;
}

int HwlDisp_SetBlackLevel(HWL_HANDLE handle, int32_t level) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  // Disp_SetBlackLevel makes the same test with the same limits; if the range changes, both places
  // have to change. Both ends are allowed, so 180 passes and 181 does not.
  if (level < -180 || level > 180) return HWL_ERROR_OUT_OF_RANGE;
  return Disp_SetBlackLevel(handle, level);
}

int HwlDisp_GetBlackLevel(HWL_HANDLE handle, int32_t* level) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  if (!level) return HWL_ERROR_NULL_POINTER;
  return Disp_GetBlackLevel(handle, level);
}

int HwlDisp_SetFilterLevel(HWL_HANDLE handle, uint32_t level) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // Refused and not clamped, so a level of 101 leaves the earlier setting alone.
  if (level > 100) return HWL_ERROR_OUT_OF_RANGE;
  return Disp_SetFilterLevel(in, level);
}

int HwlDisp_GetFilterLevel(HWL_HANDLE handle, uint32_t* level) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!level) return HWL_ERROR_NULL_POINTER;
  *level = in->state->picture.filter_level;
  return HWL_OK;
}

int HwlDisp_SetMixedLevel(HWL_HANDLE handle, uint32_t value) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // Every element gets the same value, which is why the getter can answer with element 0 alone.
  // The value is only stored; no output routine is called here.
  for (uint32_t& flag : in->state->picture.mixed_level) flag = value;
  return HWL_OK;
}

int HwlDisp_GetMixedLevel(HWL_HANDLE handle, uint32_t* value) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = in->state->picture.mixed_level[0];
  return HWL_OK;
}

int HwlDisp_SetColorTemperature(HWL_HANDLE handle, uint32_t temperature) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // The white-point table has six entries.
  if (temperature >= kDispWhitePoints) return HWL_ERROR_BAD_PARAMETER;
  // The index and the change flag are both set before the rebuild, so that the rebuild finds them.
  // The message that follows is printed whether or not the rebuild succeeded.
  in->state->picture.colour_temperature = temperature;
  in->state->picture.colour_changed = 1;
  const int r = Disp_ApplyColourConversion(in, 7);
  obsolete("HwlDisp_SetColorTemperature: Please note that this API is obsolete for Video Overlay.\n");
  return r;
}

int HwlDisp_GetColorTemperature(HWL_HANDLE handle, uint32_t* temperature) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!temperature) return HWL_ERROR_NULL_POINTER;
  *temperature = in->state->picture.colour_temperature;
  return HWL_OK;
}

int HwlDisp_SetCSCSetup(HWL_HANDLE handle, const uint32_t* setup8) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!setup8) return HWL_ERROR_NULL_POINTER;
  // The size comes from the state's structure, so the caller's array must be at least that large.
  // The copy replaces the whole setup, including force_levels and the two levels that
  // HwlDisp_SetYPbPrLevels may have stored.
  std::memcpy(&in->state->csc_setup, setup8, sizeof in->state->csc_setup);
  in->state->picture.colour_changed = 1;
  const int r = Disp_ApplyColourConversion(in, 7);
  obsolete("HwlDisp_SetCSCSetup: Please note that this API is obsolete for Video Overlay.\n");
  return r;
}

int HwlDisp_GetCSCSetup(HWL_HANDLE handle, uint32_t* setup8) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!setup8) return HWL_ERROR_NULL_POINTER;
  // The caller's buffer must hold the full structure. The words come out in the layout
  // HwlDisp_SetCSCSetup takes, so they can be saved and given back unchanged.
  std::memcpy(setup8, &in->state->csc_setup, sizeof in->state->csc_setup);
  return HWL_OK;
}

int HwlDisp_SetYPbPrLevels(HWL_HANDLE handle, int32_t luma_blank, int32_t luma_neg_sync, int32_t luma_pos_sync,
                           int32_t luma_level, int32_t chroma_blank, int32_t chroma_neg_sync, int32_t chroma_pos_sync,
                           int32_t chroma_level) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // Works in two stages: the eight levels are programmed first, and only if that succeeds are the
  // luma and chroma levels recorded as an override and the colour conversion rebuilt. A failure in
  // the first stage leaves csc_setup as it was.
  int r = Disp_SetYPbPrLevels(in, luma_blank, luma_neg_sync, luma_pos_sync, luma_level, chroma_blank, chroma_neg_sync,
                              chroma_pos_sync, chroma_level);
  if (r != HWL_OK) return r;
  DispCscSetup& setup = in->state->csc_setup;
  // From here the stored levels take the place of the defaults, and HwlDisp_GetYPbPrLevels reports
  // them. No entry here clears the flag on its own; HwlDisp_SetCSCSetup can, since it overwrites
  // the whole structure.
  setup.force_levels = 1;
  // Only the stored copies are limited; the programming call above received the caller's numbers
  // as they were. A luma level of 1100 is recorded as 1023 and a negative one as 0.
  setup.luma_level = static_cast<uint32_t>(clamp(luma_level, 0, 1023));
  setup.chroma_level = static_cast<uint32_t>(clamp(chroma_level, 0, 511));
  r = Disp_ApplyColourConversion(in, 7);
  obsolete("HwlDisp_SetYPbPrLevels: Please note that this API is obsolete for Video Overlay.\n");
  return r;
}

int HwlDisp_GetYPbPrLevels(HWL_HANDLE handle, int32_t* luma4, int32_t* chroma4) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!luma4 || !chroma4) return HWL_ERROR_NULL_POINTER;
  // Levels can be read only in an HD mode; in other modes the arrays are left untouched.
  if (mode_kind(in->state) != kDispKindHd) return HWL_DISP_ERROR_NOT_IN_MODE;
  const int r = Disp_GetYPbPrLevels(in, luma4, chroma4);
  const DispCscSetup& setup = in->state->csc_setup;
  const bool override_on = setup.force_levels != 0;
  // Element 3 of each array is the level, matching the argument order of the setter. It is filled
  // from the override, or from 711 and 370 when none is set, after the call above so that this
  // value is the one that stays. Both arrays therefore need four elements.
  luma4[3] = override_on ? static_cast<int32_t>(setup.luma_level) : 711;
  chroma4[3] = override_on ? static_cast<int32_t>(setup.chroma_level) : 370;
  return r;
}

int Disp_IsNotSupported(HWL_HANDLE handle) {
  // A bad handle takes precedence, so an unsupported selector is reported as such only for a valid
  // display.
  return Disp_ValidateHandle(handle) ? kNotSupported : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_SetLevelsEx(HWL_HANDLE handle, uint32_t selector, const int32_t* record) {
  if (selector != 4) return Disp_IsNotSupported(handle);
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  // The record holds two groups of four: elements 0 to 3 for luma and 4 to 7 for chroma, each as
  // blank, negative sync, positive sync and level. Thus record[3] is the luma level and record[7]
  // the chroma level.
  return HwlDisp_SetYPbPrLevels(handle, record[0], record[1], record[2], record[3], record[4], record[5], record[6],
                                record[7]);
}

int HwlDisp_GetLevelsEx(HWL_HANDLE handle, uint32_t selector, int32_t* record) {
  if (selector != 4) return Disp_IsNotSupported(handle);
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  // Splits the record at element 4, which gives the same eight-element layout that
  // HwlDisp_SetLevelsEx takes.
  return HwlDisp_GetYPbPrLevels(handle, record, record + 4);
}

int HwlDisp_SetConverterOption(HWL_HANDLE handle, uint32_t flag) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (flag > 1) return HWL_ERROR_BAD_PARAMETER;
  // Only the stored option changes; nothing is rebuilt here. The second option, in element 1, has
  // its own enable and disable entries and is not affected.
  in->state->converter_option[0] = flag;
  return HWL_OK;
}

int HwlDisp_GetConverterOption(HWL_HANDLE handle, uint32_t* flag) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!flag) return HWL_ERROR_NULL_POINTER;
  *flag = in->state->converter_option[0];
  return HWL_OK;
}

int HwlDisp_EnableConverterOption2(HWL_HANDLE handle) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  in->state->converter_option[1] = 1;
  return HWL_OK;
}

int HwlDisp_DisableConverterOption2(HWL_HANDLE handle) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  in->state->converter_option[1] = 0;
  return HWL_OK;
}

int HwlDisp_SetDacSettings(HWL_HANDLE handle, uint32_t settings) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // These two device ids answer 28 before anything is stored. The getter makes the same test ahead
  // of its pointer check, so on these chips even a null pointer yields 28.
  if (is_m4_id(in->state)) return kNotOnThisChip;
  in->state->dac_settings = settings;
  return HWL_OK;
}

int HwlDisp_GetDacSettings(HWL_HANDLE handle, uint32_t* settings) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (is_m4_id(in->state)) return kNotOnThisChip;
  if (!settings) return HWL_ERROR_NULL_POINTER;
  *settings = in->state->dac_settings;
  return HWL_OK;
}

int HwlDisp_SetColorConvParams(HWL_HANDLE handle, const DispColorConvRequest* request) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!request) return HWL_ERROR_NULL_POINTER;
  const uint32_t f = request->format_selector;
  // Both selectors are checked before either is applied, and even when their apply flag is off. A
  // request with one bad half therefore changes nothing.
  if ((f != 0 && f != 1 && f != 2 && f != 4 && f != 8) || request->range_selector > 2) return HWL_ERROR_BAD_PARAMETER;
  // The record lives in the process data, one per display counted from 1, and not in the display's
  // own state. That is how Disp_GetColorConvParams can read it without a handle.
  DispColorConvParams& p = Disp_ProcessData(in->context)->colour_conv[in->state->display - 1];
  if (request->apply_format) {
    if (f == 0) {
      // Selector 0 withdraws the format by clearing the flag only. The old format value and
      // tvenc_format stay, so readers must test format_set before using format.
      p.format_set = 0;
    } else {
      // The selector is a single bit and the stored format is that bit's position: 1, 2, 4 and 8
      // become 0, 1, 2 and 3. The check above has already ruled out combinations such as 3, so the
      // last branch can only mean 8.
      p.format = f == 1 ? 0 : f == 2 ? 1 : f == 4 ? 2 : 3;
      p.format_set = 1;
      in->state->tvenc_format = p.format;
    }
  }
  if (request->apply_range) {
    // Selector 0 switches the range off and leaves its old value behind; 1 and 2 are stored as
    // they are, without renumbering.
    p.range_set = request->range_selector != 0;
    if (p.range_set) p.range = request->range_selector;
  }
  return HWL_OK;
}

int Disp_GetColorConvParams(uint32_t display, DispColorConvParams* params) {
  if (display != 1 && display != 2) return HWL_ERROR_BAD_PARAMETER;
  if (!params) return HWL_ERROR_NULL_POINTER;
  // There is no handle to lead to a context, so the first entry of the process table is used. If
  // it is empty the answer is HWL_ERROR_NULL_POINTER, the same code as for a null `params`.
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context) return HWL_ERROR_NULL_POINTER;
  *params = Disp_ProcessData(context)->colour_conv[display - 1];
  return HWL_OK;
}

int HwlDisp_GetActiveWindow(HWL_HANDLE handle, HWL_RECT* window, float* scale) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!window || !scale) return HWL_ERROR_NULL_POINTER;
  DispCrtcInfo info{};
  // Neither output is written unless the timing can be read.
  const int r = Disp_ReadTiming(in, &info);
  if (r != HWL_OK) return r;
  window->top = static_cast<uint16_t>(info.v_active_start);
  window->left = static_cast<uint16_t>(info.h_active_start);
  window->height = static_cast<uint16_t>(info.v_active_end - info.v_active_start + 1);
  // The width adds the encoder scale where the height adds 1. With a scale of 1.0, columns 100 to
  // 1379 give 1280. Any fraction is cut off by to_unsigned, and a negative result becomes 0.
  const float width = static_cast<float>(info.h_active_end - info.h_active_start) + info.encoder_scale;
  window->width = static_cast<uint16_t>(to_unsigned(width));
  *scale = info.encoder_scale;
  return HWL_OK;
}

// ---- Picture controls ---------------------------------------------------------------------------

namespace {

using SetFloat = int (*)(HWL_HANDLE, uint32_t, float);
using GetFloat = int (*)(HWL_HANDLE, uint32_t, float*);

// Checks the handle for the float and integer setters below and leaves the slot and the value to
// the worker, so limits on those belong in the worker and not here.
int set_checked(HWL_HANDLE handle, uint32_t slot, float value, SetFloat worker) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  return worker(handle, slot, value);
}
// The float getters pass the caller's pointer straight to the worker, since no conversion is
// needed on the way back.
int get_checked(HWL_HANDLE handle, uint32_t slot, float* value, GetFloat worker) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  return worker(handle, slot, value);
}
int get_unsigned(HWL_HANDLE handle, uint32_t slot, uint32_t* value, GetFloat worker) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  if (!value) return HWL_ERROR_NULL_POINTER;
  // The worker writes to a local float because the caller's variable is an integer. It is
  // converted and copied out only on success, so a failed read leaves the caller's value as it
  // was. A stored 7.8 reads back as 7.
  float f = 0;
  const int r = worker(handle, slot, &f);
  if (r == HWL_OK) *value = to_unsigned(f);
  return r;
}

}  // namespace

int HwlDisp_SetBrightnessEx(HWL_HANDLE handle, uint32_t slot, float value) {
  return set_checked(handle, slot, value, Disp_SetBrightnessEx);
}
int HwlDisp_SetBrightnessIdx(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  // A float holds whole numbers exactly only up to 2^24, so 16777217 would arrive as 16777216.
  // Smaller values pass unchanged.
  return set_checked(handle, slot, from_unsigned(value), Disp_SetBrightnessEx);
}
// The forms without a slot argument use slot 8, for setting and getting alike and in all four
// controls, so a value set this way is read back from the same slot.
int HwlDisp_SetBrightness(HWL_HANDLE handle, uint32_t value) { return HwlDisp_SetBrightnessIdx(handle, 8, value); }
int HwlDisp_GetBrightnessEx(HWL_HANDLE handle, uint32_t slot, float* value) {
  return get_checked(handle, slot, value, Disp_GetBrightnessEx);
}
int HwlDisp_GetBrightnessIdx(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return get_unsigned(handle, slot, value, Disp_GetBrightnessEx);
}
int HwlDisp_GetBrightness(HWL_HANDLE handle, uint32_t* value) { return HwlDisp_GetBrightnessIdx(handle, 8, value); }

int HwlDisp_SetContrastEx(HWL_HANDLE handle, uint32_t slot, float value) {
  return set_checked(handle, slot, value, Disp_SetContrastEx);
}
int HwlDisp_SetContrastIdx(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  return set_checked(handle, slot, from_unsigned(value), Disp_SetContrastEx);
}
int HwlDisp_SetContrast(HWL_HANDLE handle, uint32_t value) { return HwlDisp_SetContrastIdx(handle, 8, value); }
int HwlDisp_GetContrastEx(HWL_HANDLE handle, uint32_t slot, float* value) {
  return get_checked(handle, slot, value, Disp_GetContrastEx);
}
int HwlDisp_GetContrastIdx(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return get_unsigned(handle, slot, value, Disp_GetContrastEx);
}
int HwlDisp_GetContrast(HWL_HANDLE handle, uint32_t* value) { return HwlDisp_GetContrastIdx(handle, 8, value); }

int HwlDisp_SetSaturationEx(HWL_HANDLE handle, uint32_t slot, float value) {
  return set_checked(handle, slot, value, Disp_SetSaturationEx);
}
int HwlDisp_SetSaturationIdx(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  return set_checked(handle, slot, from_unsigned(value), Disp_SetSaturationEx);
}
int HwlDisp_SetSaturation(HWL_HANDLE handle, uint32_t value) { return HwlDisp_SetSaturationIdx(handle, 8, value); }
int HwlDisp_GetSaturationEx(HWL_HANDLE handle, uint32_t slot, float* value) {
  return get_checked(handle, slot, value, Disp_GetSaturationEx);
}
int HwlDisp_GetSaturationIdx(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return get_unsigned(handle, slot, value, Disp_GetSaturationEx);
}
int HwlDisp_GetSaturation(HWL_HANDLE handle, uint32_t* value) { return HwlDisp_GetSaturationIdx(handle, 8, value); }

int HwlDisp_SetTintEx(HWL_HANDLE handle, uint32_t slot, float value) {
  return set_checked(handle, slot, value, Disp_SetTintEx);
}
int HwlDisp_SetTintIdx(HWL_HANDLE handle, uint32_t slot, int32_t value) {
  // Tint is signed, so it is cast directly. Through the unsigned path used by the other controls,
  // -30 would turn into a number above four thousand million.
  return set_checked(handle, slot, static_cast<float>(value), Disp_SetTintEx);
}
int HwlDisp_SetTint(HWL_HANDLE handle, int32_t value) { return HwlDisp_SetTintIdx(handle, 8, value); }
int HwlDisp_GetTintEx(HWL_HANDLE handle, uint32_t slot, float* value) {
  return get_checked(handle, slot, value, Disp_GetTintEx);
}
int HwlDisp_GetTintIdx(HWL_HANDLE handle, uint32_t slot, int32_t* value) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  if (!value) return HWL_ERROR_NULL_POINTER;
  float f = 0;
  const int r = Disp_GetTintEx(handle, slot, &f);
  // Does not share get_unsigned, which would turn every negative tint into 0. As there, the
  // caller's variable changes only on success.
  if (r == HWL_OK) *value = to_signed(f);
  return r;
}
int HwlDisp_GetTint(HWL_HANDLE handle, int32_t* value) { return HwlDisp_GetTintIdx(handle, 8, value); }

int HwlDisp_SetRGBGainEx(HWL_HANDLE handle, uint32_t slot, const DispRgb* gain) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetRGBGainEx(handle, slot, gain);
}
int HwlDisp_SetRGBGain(HWL_HANDLE handle, uint32_t slot, float green, float blue, float red) {
  // The components run green, blue, red, in the arguments as well as in the record. A call with
  // 1.0, 0.9, 0.8 gives green 1.0 and red 0.8, so arguments in the usual red-first order would
  // swap colours without any error.
  const DispRgb gain = {{green, blue, red}};
  return HwlDisp_SetRGBGainEx(handle, slot, &gain);
}
int HwlDisp_GetRGBGainEx(HWL_HANDLE handle, uint32_t slot, DispRgb* gain) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  return Disp_GetRGBGainEx(handle, slot, gain);
}
int HwlDisp_SetRGBOffsetEx(HWL_HANDLE handle, uint32_t slot, const DispRgb* offset) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetRGBOffsetEx(handle, slot, offset);
}
int HwlDisp_SetRGBOffset(HWL_HANDLE handle, uint32_t slot, float green, float blue, float red) {
  // Same component order as the gain: green, blue, red.
  const DispRgb offset = {{green, blue, red}};
  return HwlDisp_SetRGBOffsetEx(handle, slot, &offset);
}
int HwlDisp_GetRGBOffsetEx(HWL_HANDLE handle, uint32_t slot, DispRgb* offset) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  return Disp_GetRGBOffsetEx(handle, slot, offset);
}
int HwlDisp_SetContrastLegacy(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  // Unlike HwlDisp_SetContrastIdx, this passes the integer on without turning it into a float, and
  // to a different routine. The matching getter also stays on that integer path.
  return Disp_SetContrast(handle, slot, value);
}
int HwlDisp_GetContrastLegacy(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return Disp_GetContrast(handle, slot, value);
}

// ---- Output programming -------------------------------------------------------------------------

int HwlDisp_SetConverterMatrix(HWL_HANDLE handle, uint32_t source_kind, uint32_t mode, uint32_t range,
                               int32_t black_level) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // The black level goes along as an argument only; the level stored by HwlDisp_SetBlackLevel is
  // not changed by this entry.
  return Disp_ProgramOutputCsc(in, source_kind, mode, range, black_level);
}

int HwlDisp_SetDigitalOutputFlags(HWL_HANDLE handle, uint32_t a, uint32_t b, uint32_t c) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetDigitalOutputFlags(in, a, b, c);
}

int HwlDisp_GetDigitalOutputFlags(HWL_HANDLE handle, uint32_t* a, uint32_t* b, uint32_t* c) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  return Disp_GetDigitalOutputFlags(in, a, b, c);
}

int HwlDisp_SetDigitalSyncRanges(HWL_HANDLE handle, uint32_t v_polarity, uint32_t h_polarity, uint32_t h_bit,
                                 uint32_t v_start, uint32_t v_width, uint32_t h_start, uint32_t h_width) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetDigitalSyncRanges(in, v_polarity, h_polarity, h_bit, v_start, v_width, h_start, h_width);
}

int HwlDisp_SetDigitalSyncPolarity(HWL_HANDLE handle, uint32_t v_polarity, uint32_t h_polarity) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetDigitalSyncPolarity(in, v_polarity, h_polarity);
}

int HwlDisp_SetExternalPixelClockEx(HWL_HANDLE handle, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                                    uint32_t sync, uint32_t offset, DispModeRequest* timing) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // One device is excluded by its full word, and display 1 on every chip. The two shorter forms
  // below come through here, so the rule holds for them as well.
  if (in->state->device_word == 0x14865 || in->state->display == HWL_DISPLAY_1) return HWL_ERROR_NOT_SUPPORTED;
  return Disp_SetExternalPixelClock(in, frequency, polarity_a, polarity_b, sync, offset, timing);
}

int HwlDisp_SetExternalPixelClock(HWL_HANDLE handle, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                                  uint32_t sync) {
  // The short forms fix the offset at 13, and this one also passes no timing. A caller that needs
  // another offset has to use the extended form.
  return HwlDisp_SetExternalPixelClockEx(handle, frequency, polarity_a, polarity_b, sync, 13, nullptr);
}

int HwlDisp_SetExternalPixelClockTimed(HWL_HANDLE handle, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                                       uint32_t sync, DispModeRequest* timing) {
  return HwlDisp_SetExternalPixelClockEx(handle, frequency, polarity_a, polarity_b, sync, 13, timing);
}

int HwlDisp_GetExternalPixelClock(HWL_HANDLE handle, uint32_t* reference, uint32_t* settings3) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!reference || !settings3) return HWL_ERROR_NULL_POINTER;
  const DispState* st = in->state;
  uint32_t f = st->ext_pclk_reference;
  // On these two chips in this DVI mode the reported reference is twice the stored one: 8000 in
  // the state is returned as 16000. Only the local copy is doubled, so repeated reads give the
  // same answer.
  if (is_m4_id(st) && st->mode_index == HWL_VIDEO_FMT_DVI_XXXXxXXXXP) f *= 2;
  *reference = f;
  for (int i = 0; i < 3; ++i) settings3[i] = st->ext_pclk_settings[i];
  return HWL_OK;
}

int HwlDisp_EnableDualView(HWL_HANDLE handle, uint32_t mode_a, uint32_t mode_b) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  return Disp_EnableDualView(in, mode_a, mode_b);
}

int HwlDisp_ActivateFRC(HWL_HANDLE handle, uint32_t on) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) {
    // The handle is printed before returning because there is no display number to show for it;
    // the cast keeps its low 32 bits to fit the %x format.
    Hwl_DebugPrint(HWL_DISP, 3, "HwlDisp_ActivateFRC FAILED: illegal Display handler: 0x%x\n",
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
    return HWL_ERROR_INVALID_HANDLE;
  }
  Hwl_DebugPrint(HWL_DISP, 5, "HwlDisp_ActivateFRC(%d, %d)\n", static_cast<int>(in->state->display),
                 static_cast<int>(on));
  return Disp_ActivateFrc(handle, on);
}

int HwlDisp_SetOutputGenerator(HWL_HANDLE handle, uint32_t type, uint32_t mode_flag, uint32_t value, int32_t level,
                               uint32_t option) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // The generator can be started and stopped on display 0 only; both entries answer
  // HWL_ERROR_NOT_SUPPORTED elsewhere.
  if (in->state->display != HWL_DISPLAY_0) return HWL_ERROR_NOT_SUPPORTED;
  return Disp_StartOutputGenerator(in, type, mode_flag, value, level, option);
}

int HwlDisp_StopOutputGenerator(HWL_HANDLE handle) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (in->state->display != HWL_DISPLAY_0) return HWL_ERROR_NOT_SUPPORTED;
  return Disp_StopOutputGenerator(in);
}

int HwlDisp_InternalSpreadSpectrum(HWL_HANDLE handle, const DispSpreadSpectrum* record) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  // A spread of 50 is accepted and 51 refused, before anything is programmed.
  if (record->spread > 50) return HWL_ERROR_BAD_PARAMETER;
  // An active external spread spectrum only produces a message. The internal one is still
  // programmed, so turning the external one off first is up to the caller.
  if (in->state->ext_spread_on) {
    Hwl_DebugPrint(HWL_DISP, 4, "HwlDisp_InternalSpreadSpectrum: External spread spectrum should be disabled.\n");
  }
  return Disp_SetInternalSpreadSpectrum(in, record);
}

int HwlDisp_SetDacOverride(HWL_HANDLE handle, uint32_t on) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (is_m4_id(in->state)) return HWL_ERROR_NOT_SUPPORTED;
  // A valid handle for another display also gets HWL_ERROR_INVALID_HANDLE here, where
  // HwlDisp_SetOutputGenerator would answer HWL_ERROR_NOT_SUPPORTED. Callers cannot take the code
  // to mean only that the handle is bad.
  if (in->state->display != HWL_DISPLAY_0) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetDacOverride(in, on);
}

int HwlDisp_GetPanelStatus(HWL_HANDLE handle, uint32_t* status) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (is_m4_id(in->state)) return HWL_ERROR_NOT_SUPPORTED;
  if (in->state->display != HWL_DISPLAY_0) return HWL_ERROR_INVALID_HANDLE;
  // Tested last, so an excluded chip or a display other than 0 is reported before a null pointer.
  // The value returned is the state's panel_table_set field.
  if (!status) return HWL_ERROR_NULL_POINTER;
  *status = in->state->panel_table_set;
  return HWL_OK;
}

int HwlDisp_SetHSyncWidth(HWL_HANDLE handle, uint32_t width) {
  DispInstance* in = Disp_ValidateHandle(handle);
  // The four width entries only resolve the handle and pass the rest on; any limit on the width is
  // a matter for the routine called. The DVO pair goes to routines of its own.
  return in ? Disp_SetHSyncWidth(in, width) : HWL_ERROR_INVALID_HANDLE;
}
int HwlDisp_GetHSyncWidth(HWL_HANDLE handle, uint32_t* width) {
  DispInstance* in = Disp_ValidateHandle(handle);
  return in ? Disp_GetHSyncWidth(in, width) : HWL_ERROR_INVALID_HANDLE;
}
int HwlDisp_SetDvoHSyncWidth(HWL_HANDLE handle, uint32_t width) {
  DispInstance* in = Disp_ValidateHandle(handle);
  return in ? Disp_SetDvoHSyncWidth(in, width) : HWL_ERROR_INVALID_HANDLE;
}
int HwlDisp_GetDvoHSyncWidth(HWL_HANDLE handle, uint32_t* width) {
  DispInstance* in = Disp_ValidateHandle(handle);
  return in ? Disp_GetDvoHSyncWidth(in, width) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_SetDVIDither(HWL_HANDLE handle, uint32_t enable, uint32_t temporal, DispDitherRequest* request,
                         uint32_t input_depth, uint32_t output_depth) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // Dithering can be set or read only while the current mode is of the DVI kind, so the mode has
  // to be set first. The setter takes a non-const request, so callers should not assume it comes
  // back unchanged.
  if (mode_kind(in->state) != kDispKindDvi) return HWL_DISP_ERROR_NOT_IN_MODE;
  return Disp_SetDviDither(in, enable, temporal, request, input_depth, output_depth);
}

int HwlDisp_GetDVIDither(HWL_HANDLE handle, uint32_t* enable, uint32_t* temporal, DispDitherRequest* request,
                         uint32_t* input_depth, uint32_t* output_depth) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (mode_kind(in->state) != kDispKindDvi) return HWL_DISP_ERROR_NOT_IN_MODE;
  return Disp_GetDviDither(in, enable, temporal, request, input_depth, output_depth);
}

int HwlDisp_SetOutputLevel(HWL_HANDLE handle, uint32_t which, uint32_t value) {
  DispInstance* in = Disp_ValidateHandle(handle);
  return in ? Disp_SetOutputLevel(in, which, value) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_SetSync(HWL_HANDLE handle, uint32_t value) {
  // Here and in the next entries the handle itself is passed on, not the instance, so the check
  // serves only to reject a bad handle early.
  return Disp_ValidateHandle(handle) ? Disp_SendSync(handle, value) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_EnableHdtvDisplay(HWL_HANDLE handle, uint32_t value) {
  return Disp_ValidateHandle(handle) ? Disp_SendEnableHdtv(handle, value) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_EnableHdtvDisplayEx(HWL_HANDLE handle, uint32_t value) {
  DispInstance* in = Disp_ValidateHandle(handle);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  // The value is checked before the display, so 0 on a display other than 0 gives
  // HWL_ERROR_BAD_PARAMETER and 5 gives HWL_ERROR_BAD_ARGUMENT. The plain form above applies
  // neither test.
  if (value < 1 || value > 2047) return HWL_ERROR_BAD_PARAMETER;
  if (in->state->display != HWL_DISPLAY_0) return HWL_ERROR_BAD_ARGUMENT;
  return Disp_SendEnableHdtvEx(handle, value);
}

int HwlDisp_SetConfigNotify(HWL_HANDLE handle, void* cookie, DispConfigCallback callback, void* user) {
  return Disp_ValidateHandle(handle) ? Disp_SetConfigNotify(handle, cookie, callback, user) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_SetSnapshotRequest(HWL_HANDLE handle, uint32_t value, const uint32_t* record34) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  // The record is required whatever `value` is; there is no form of the call that goes without
  // one.
  if (!record34) return HWL_ERROR_NULL_POINTER;
  return Disp_SendSnapshotRequest(handle, value, record34);
}

// Both entries answer 28 without looking at their arguments, so even a null handle does not
// produce HWL_ERROR_INVALID_HANDLE.
int HwlDisp_SetMacrovisionCpc(HWL_HANDLE, uint32_t) { return kNotOnThisChip; }
int HwlDisp_SetMacrovisionCps(HWL_HANDLE, const uint8_t*) { return kNotOnThisChip; }
