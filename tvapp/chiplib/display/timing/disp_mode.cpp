// The display's mode: the mode change, which is fenced against the overlays
// and capture, runs the output programming of the mode's kind and then
// re-applies the output format, the colour converters of image correction
// and the overlays' timing; the mode entries of the API; and the timing
// record the overlays and the kernel receive.
#include <cstring>

#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

using namespace dispio;

namespace {

constexpr int32_t kFenceTimeoutMs = 5000;

uint32_t kind_of(uint32_t mode) { return DispModeKindOf(DispModeWord(mode)); }

// The table index of a mode value, or of a mode word (0 when no entry has it).
uint32_t mode_index_of(uint32_t mode) {
  if (mode < kDispModes) return mode;
  for (uint32_t i = 0; i < kDispModes; ++i) {
    if (DispModeTable[i] == mode) return i;
  }
  return HWL_VIDEO_FMT_UNKNOWN;
}

bool capture_connected(const DispState* st) { return st->capture != 0 && st->capture != 0xFFFFFFFFu; }

// The output programming of a mode's kind.
int program_mode(DispInstance* instance, uint32_t index, DispModeRequest* request) {
  DispState* st = instance->state;
  switch (kind_of(index)) {
    case kDispKindNtsc:
    case kDispKindPal:
    case kDispKindPalB: {
      const int r = Disp_SetModeTvEncoder(instance, index);
      if (r == HWL_OK && st->display == 1) Disp_SetBackendMode(st->chip, 1);
      return r;
    }
    case kDispKindHd:
      if (index >= 112 && index <= 115) return Disp_SetModeTvEncoder(instance, index);
      return Disp_SetModeHd(instance, index);
    case kDispKindPs2: return Disp_SetModePs2(instance, index);
    case kDispKind656:
      if (!request) return HWL_DISP_ERROR_NOT_IN_MODE;
      return Disp_SetMode656Default(instance, index, request);
    case kDispKindDvi:
      if (!request) return HWL_DISP_ERROR_NOT_IN_MODE;
      Disp_SetBackendSelect(st->chip, 0);
      return Disp_SetModeDviDefault(instance, index, request);
    default: return HWL_DISP_ERROR_NOT_IN_MODE;
  }
}

// The running mode as a request that programs it again: its wave-generator
// word and, for a 656 or panel mode, its live timing.
void running_mode_request(DispInstance* instance, DispModeRequest* request) {
  std::memset(request, 0, sizeof *request);
  DispState* st = instance->state;
  request->wave_gen_request = st->wave_gen_request;
  request->timing_656[1] = request->timing_656[2] = 2;  // keep the port's bits
  const uint32_t kind = kind_of(st->mode_index);
  if (kind == kDispKindDvi) Disp_GetDviModeTiming(instance, request->timing_dvi);
  if (kind == kDispKind656) Disp_Read656Timing(instance, request->timing_656, 1);
}

enum class Fence { kAsk, kHeld };

// The mode change. With the fence held (a change that failed after the
// output was blanked, programming the previous mode again) the kernel is
// not asked again and a failure is not undone again.
int change_mode(DispInstance* instance, uint32_t mode, DispModeRequest* request, Fence fence) {
  DispState* st = instance->state;
  HwlProcessContext* context = instance->context;
  const uint32_t chip = st->chip;
  const uint32_t display = st->display;
  const uint32_t index = mode_index_of(mode);
  const uint32_t kind = kind_of(index);
  if (display == 1) Disp_PrepareModeChange(instance);

  // A change that is fenced keeps what it needs to program the running
  // mode again, read before the clock is touched.
  const uint32_t previous = st->mode_index;
  const bool fenced = fence == Fence::kAsk && (capture_connected(st) || st->overlay_mask != 0);
  DispModeRequest previous_request;
  if (fenced) running_mode_request(instance, &previous_request);

  Disp_SetBackendMode(chip, 0);
  st->wave_gen_request = 0;
  if (kind != kDispKindNtsc) {
    if (request && request->wave_gen_request && st->device_word == 0x114865) {
      if (display == 2) return HWL_DISP_ERROR_BAD_PAIR;
      if (kind == kDispKindPal || kind == kDispKindPalB) return HWL_DISP_ERROR_NOT_IN_MODE;
      st->wave_gen_request = request->wave_gen_request;
    } else if (display == 1) {
      Disp_ResetPixelPll(chip);
    }
  }

  bool reapply;
  if (fence == Fence::kHeld) {
    reapply = true;
  } else if (fenced) {
    uint32_t reply = DispMessageWord(display, DISP_HKI_INITIATE_VBLANK_CHANGE, 0, false);
    const int r = FwHki_SendReceive(context, reply, nullptr, &reply, nullptr, kFenceTimeoutMs);
    if (r != HWL_OK) return r;
    Disp_BlankOutput(instance);
    reapply = true;
  } else if (st->enabled) {
    reapply = true;
  } else {
    Disp_EnableVblank(instance, 0);
    reapply = false;
  }

  {
    DispMutexGuard lock(instance);
    Disp_LoadVbiLineConfig(instance, index);
  }
  Disp_ClearFlatPanelStart(chip);
  Disp_SetBackendSelect(chip, 1);
  Ovl_ClearPixelDoubling(context);

  const int r = program_mode(instance, index, request);
  if (r != HWL_OK) {
    // The output was blanked for the change: the previous mode runs again
    // rather than leaving the display dark under its old mode.
    if (fenced && previous != HWL_VIDEO_FMT_UNKNOWN) {
      Hwl_DebugPrint(HWL_DISP, 3, "Disp_SetMode: mode %u failed (0x%x), mode %u set again\n",
                     static_cast<unsigned>(index), static_cast<unsigned>(r), static_cast<unsigned>(previous));
      change_mode(instance, previous, &previous_request, Fence::kHeld);
    }
    return r;
  }

  st->mode_index = index;
  for (int32_t& g : st->geometry) g = 0;
  Disp_SetOutputFormat(instance, st->output_format);

  // Image correction's colour converters for the new mode.
  uint32_t ics = st->ic_mask[0] ? st->ic_mask[0] : st->ic_mask[1];
  if (!ics) {
    Hwl_DebugPrint(HWL_DISP, 4, "WARNING Disp_SetMode:Connect IC to DISP to Color Convertor to the new mode \n");
  }
  for (uint32_t n = 0; n < 32 && (ics >> n) != 0; ++n) {
    if (!(ics & bit(n))) continue;
    Ic_SetColCon(context, n, index, st->output_format);
    if (index == 141 || index == 142) Ic_SetDestinationSpace(context, n, index == 142 ? 1 : 2);
  }
  if (reapply) Disp_ApplyColourConversion(instance, 7);

  Disp_UpdateOverlayModes(instance, 0);
  Disp_SetEnableOutput(instance, 1);
  if (reapply) {
    Disp_SetEnableOutput(instance, 1);
  } else if (display == 2 && (st->overlay_mask & bit(5))) {
    Disp_MirrorSecondaryTiming(chip);
  }
  if (st->wave_gen_request) {
    Disp_WaveGenInit(instance);
    Disp_WaveGenEngage(instance, 1);
  }
  if (kind == kDispKindNtsc) Disp_LoadNtscEncoderDefaults(chip);
  return HWL_OK;
}

}  // namespace

int Disp_SetModeWorker(DispInstance* instance, uint32_t mode, DispModeRequest* request) {
  return change_mode(instance, mode, request, Fence::kAsk);
}

int Disp_UpdateOverlayModes(DispInstance* instance, uint32_t flag) {
  DispState* st = instance->state;
  DispCrtcInfo info;
  const int r = Disp_ReadTiming(instance, &info);
  if (r != HWL_OK) return r;
  const uint32_t overlays = st->overlay_mask;
  for (uint32_t n = 0; n < 32 && (overlays >> n) != 0; ++n) {
    if (overlays & bit(n)) Ovl_SetMode(instance->context, n, &info, flag);
  }
  static_assert(sizeof info == 31 * 4);
  uint32_t words[31];
  std::memcpy(words, &info, sizeof words);
  return FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_SEND_CRTC_INFO, 31, true), words);
}

// ---- API entries ----------------------------------------------------------------------------------

int HwlDisp_SetMode(HWL_HANDLE handle, uint32_t mode) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (mode == HWL_VIDEO_FMT_DVI_XXXXxXXXXP) return HWL_ERROR_BAD_PARAMETER;
  // The port's bits of the mode are kept (2), nothing else is asked.
  DispModeRequest request = {};
  request.timing_656[1] = 2;
  request.timing_656[2] = 2;
  return Disp_SetModeWorker(instance, mode, &request);
}

int HwlDisp_SetModeEx1(HWL_HANDLE handle, uint32_t mode, DispModeRequest* request, uint32_t) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!request) return HWL_ERROR_BAD_PARAMETER;
  return Disp_SetModeWorker(instance, mode, request);
}

int HwlDisp_GetMode(HWL_HANDLE handle, uint32_t* mode) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  *mode = instance->state->mode_index;
  return HWL_OK;
}

int HwlDisp_GetModeInfo(HWL_HANDLE handle, uint32_t* mode, DispModeRequest* request) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  const uint32_t index = instance->state->mode_index;
  *mode = index;
  if (!request) return HWL_ERROR_BAD_PARAMETER;
  std::memset(request, 0, sizeof *request);
  switch (kind_of(index)) {
    case kDispKindDvi: return Disp_GetDviModeTiming(instance, request->timing_dvi);
    case kDispKind656: return Disp_Get656ModeTiming(instance, request->timing_656);
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}
