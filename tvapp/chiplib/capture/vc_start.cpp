// Capture start, stop, pause and resume, the capture type, the interrupt
// callbacks and the subcarrier-phase control.
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

// The flags that name something to capture. Start and stop mask with this before they switch
// types, so HWL_VC_CAP_NULL_START, which only changes how a start is done, does not reach the
// switching calls.
constexpr uint32_t kTypes = HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI | HWL_VC_CAP_ANC;
// Answered when the unit is not running but the instance's CaptureState still says started; a
// running unit is caught before that with kVcErrorStreaming.
constexpr int kAlreadyStarted = 9;
constexpr int kUnitClosed = 29;

// Each requested type must be held; the first that is not answers 0x14000002.
int check_held(const VcInstance* in, uint32_t flags, bool print) {
  // Each flag is paired with the instance field that says whether the type is held, so one loop
  // serves the three. The order counts when several are missing: with video and ANC both unheld,
  // the video message is printed. Flags with none of the three bits pass.
  const struct {
    uint32_t flag;
    uint32_t VcInstance::* open;
    const char* message;
  } kinds[] = {{HWL_VC_CAP_VIDEO, &VcInstance::VideoOpen, "HwlVc_Start: Not Open In Video Mode\r\n"},
               {HWL_VC_CAP_VBI, &VcInstance::VbiOpen, "HwlVc_Start: Not Open In VBI Mode\r\n"},
               {HWL_VC_CAP_ANC, &VcInstance::AncOpen, "HwlVc_Start: Not Open In ANC Mode\r\n"}};
  for (const auto& k : kinds) {
    if ((flags & k.flag) && !(in->*k.open)) {
      if (print) Hwl_DebugPrint(HWL_VC, 3, "%s", k.message);
      return HWL_VC_ERROR_INVALID_OPEN_MODE;
    }
  }
  return HWL_OK;
}

// Asks for the type on each call instead of keeping a copy. The result code is dropped: a type
// that is not written stays 0, which matches none of the types compared here.
uint32_t capture_type(uint32_t chip, uint32_t unit, const VcInstance* in) {
  uint32_t type = 0;
  VcGetCaptureType(chip, unit, in->CaptureTypeExt, &type);
  return type;
}

// The size classes of a captured picture.
uint32_t yuv_class(uint32_t h) { return h == 240 || h == 288 || h == 480 || h == 576 ? 3 : 2; }
// The width matters only at 480 lines: 720x480 gives 8 but 640x480 gives 1. A height in neither
// list, such as 768, also gives 1.
uint32_t rgb_class(uint32_t h, uint32_t w) {
  if (h == 240 || h == 288 || h == 576 || (h == 480 && w != 640)) return 8;
  if (h == 720 || h == 1035 || h == 1080 || h == 1152) return 7;
  return 1;
}

// The colour handling of the input source: 0, or 7 for a source out of range.
int apply_source(uint32_t chip, uint32_t unit, VcInstance* in, HWL_RECT rect) {
  const uint32_t yuv_surface = in->Planar ? 16 : 12;
  const uint32_t rgb = rgb_class(rect.height, rect.width);
  const uint32_t yuv = yuv_class(rect.height);
  // The three fields are set together because the start reads them after this function:
  // ConversionMode goes to VcProgramType, SourceSpace selects the transfer code and SurfaceFormat
  // goes into the start message.
  const auto set = [&](uint32_t conversion, uint32_t space, uint32_t surface) {
    in->ConversionMode = conversion;
    in->SourceSpace = space;
    in->SurfaceFormat = surface;
  };
  switch (in->CapPortSource) {
    case 1:
    case 3:
      set(1, 3, yuv_surface);
      VcSetStreamFormat(chip, unit, 2);
      return HWL_OK;
    case 2:
      // Port modes 8 and 16 use the RGB class and surface, other modes the YUV ones. Source 2 does
      // not set the unit's stream format, unlike the other accepted sources, so the start must
      // read the format back.
      if (in->PortMode == 8 || in->PortMode == 16) {
        set(0, rgb, 6);
      } else {
        set(0, yuv, yuv_surface);
      }
      return HWL_OK;
    case 4:
      set(1, rgb, 6);
      VcSetStreamFormat(chip, unit, 3);
      return HWL_OK;
    case 5:
      set(1, yuv, yuv_surface);
      VcSetStreamFormat(chip, unit, 3);
      return HWL_OK;
    case 6: {
      uint32_t is_rgb = 0;
      VcGetVideoInColorSpace(chip, unit, &is_rgb);
      if (is_rgb) {
        set(0, rgb, 6);
        VcSetVideoFormat(chip, unit, 11);
      } else {
        set(2, yuv, yuv_surface);
        VcSetVideoFormat(chip, unit, 12);
      }
      VcSetStreamFormat(chip, unit, 3);
      capture_type(chip, unit, in);
      return HWL_OK;
    }
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

// The transfer-characteristics code of a colour space, or 0 for none.
uint32_t transfer_code(uint32_t space) {
  // A 1080-line RGB picture has class 7 and so code 8; a 480-line YUV picture has class 3 and so
  // code 6. Callers treat 0 as a refusal.
  switch (space) {
    case 1: return 10;
    case 2: return 1;
    case 3: return 6;
    case 7: return 8;
    case 8: return 9;
    default: return 0;
  }
}

// The first four lines of a buffer filled with the H/V delay pattern,
// when the buffer lies in the aperture.
void fill_lines(uint8_t* base, uint32_t size, uint32_t address, uint32_t pitch) {
  const uint64_t bytes = 4ull * pitch;
  // The address is compared first so that size - address cannot wrap below zero, and the length is
  // 64 bits wide so that four large pitches cannot overflow. A buffer that fits only partly is
  // left untouched, not filled up to the end.
  if (!base || address > size || bytes > size - address) return;
  static constexpr uint8_t kPattern[4] = {0x80, 0x01, 0x80, 0x01};
  for (uint64_t i = 0; i < bytes; ++i) base[address + i] = kPattern[i & 3];
}

// Capture of the types off, as Stop does it, without the type checks.
int stop_types(VcInstance* in, uint32_t flags) {
  HwlProcessContext* context = nullptr;
  uint32_t chip = 0, unit = 0;
  if (Vc_GetContexts(in, nullptr, &context, nullptr, nullptr, nullptr, &chip, &unit) != HWL_OK) {
    return HWL_ERROR_INVALID_HANDLE;
  }
  // The state is reset before the message and the switching and does not depend on their results,
  // so stopping a unit that is already stopped takes the same path.
  in->CaptureState = kVcStopped;
  in->VgaPhaseDetectMode = 0;
  // Only an overlay connection gets a stop message, and its word is the caller's flags without the
  // kTypes mask.
  if (in->VideoSinkType == HWL_OVL) {
    const uint32_t word = flags;
    FwHki_Send(context, VcPayloadWord(unit, VC_HKI_STOP, 1), &word);
  }
  const int r = VcSwitchTypesOff(chip, unit, flags & kTypes);
  if (in->CapPortSource == 6 && capture_type(chip, unit, in) == 3) VcSetFieldPolarityInvert(chip, unit, 0);
  return r;
}

}  // namespace

// ---- Start --------------------------------------------------------------------------------

int HwlVc_Start(HWL_HANDLE handle, uint32_t flags) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcInstance* in = c.in;
  if (int r = check_held(in, flags, true)) return r;
  const bool null_start = (flags & HWL_VC_CAP_NULL_START) != 0;
  const bool to_overlay = in->VideoSinkType == HWL_OVL;
  const bool to_display = in->VbiSinkType == HWL_DISP;
  // The two kinds of start have opposite connection rules: a null start needs no overlay and no
  // display connection but must include VBI, while a normal start needs at least one of the two
  // connections.
  if (null_start) {
    if (to_overlay || to_display) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Start: Cannot perform NULL start if connected to OVL or DISP\r\n");
      return HWL_VC_ERROR_INVALID_OPEN_MODE;
    }
    if (!(flags & HWL_VC_CAP_VBI)) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Start: Cannot perform NULL start if VBI capture mode is not enabled\r\n");
      return HWL_VC_ERROR_INVALID_OPEN_MODE;
    }
  } else if (!to_overlay && !to_display) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Start: Cannot perform start if OVL or DISP are not connected \n");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  // The refusals down to the Closed test come before the locks, so a start on a busy unit answers
  // at once even if another thread holds them. The unit's own running state is asked before
  // CaptureState, so it decides which error is seen.
  if (VcCheckRunning(c.chip, c.unit) != HWL_OK) {
    Vc_PrintStoppedError("HwlVc_Start");
    return kVcErrorStreaming;
  }
  if (in->CaptureState != kVcStopped) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Start: VC is currently started\n");
    return kAlreadyStarted;
  }
  if (c.us->Closed) return kUnitClosed;

  VcLocks locks(c.pd, true, true);
  const uint32_t chip = c.chip, unit = c.unit;
  if (in->VideoOpen && in->VbiOpen && !null_start) {
    HWL_RECT video{}, vbi{};
    VcGetVideoRectangle(chip, unit, &video);
    VcGetVbiRectangle(chip, unit, &vbi);
    if (video.top < vbi.top + vbi.height) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetCapRectangle: Invalid size\n");
      return 6;
    }
  }
  if (flags & HWL_VC_CAP_VIDEO) {
    uint32_t mode = 1;
    VcGetBufferSwitchMode(chip, unit, &mode);
    const int r = VcCheckBufferSwitch(mode, in->VideoBufferCount, capture_type(chip, unit, in));
    if (r != HWL_OK) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Start: Invalid setup\r\n");
      return r;
    }
  }
  HWL_RECT rect{};
  VcGetVideoRectangle(chip, unit, &rect);
  // This must run before VcProgramType, which takes the ConversionMode it stores.
  if (int r = apply_source(chip, unit, in, rect)) return r;
  Hwl_DebugPrint(HWL_VC, 6, "HwlVc_Start1: CapPortSource %d, SurfaceFormat %d\r\n", static_cast<int>(in->CapPortSource),
                 static_cast<int>(in->SurfaceFormat));

  VcProgramType(chip, unit, HWL_VC_VIDEO, in->CapPortSource, in->ConversionMode, in->Convert10To8);
  if (flags & HWL_VC_CAP_VBI) {
    VcProgramType(chip, unit, HWL_VC_VBI, in->CapPortSource, in->ConversionMode, in->Convert10To8);
  }
  if (flags & HWL_VC_CAP_ANC) {
    VcProgramType(chip, unit, HWL_VC_ANC, in->CapPortSource, in->ConversionMode, in->Convert10To8);
  }
  in->ApertureBase = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1));
  VcProgramVideoBuffers(chip, unit, in, 0, 0);
  // Read back from the unit, since source 2 keeps whatever format was set before. Format 3 needs
  // the unit's first-field range, and ANC buffers are set only under format 2.
  uint32_t stream = 0;
  VcGetStreamFormat(chip, unit, &stream);
  if (stream == 3) {
    const uint32_t* range = in->FirstFieldRange[unit];
    VcSetFirstFieldRange(chip, unit, range[0], range[1], range[2]);
  }
  if (!c.pd->Shared->CapPortsPriorityEn) VcUpdateCapturePriority(chip, unit);
  VcClearRunning(chip, unit);
  if (flags & HWL_VC_CAP_VBI) VcSetVbiBuffers(chip, unit, in);
  if ((flags & HWL_VC_CAP_ANC) && stream == 2) VcSetAncBuffers(chip, unit, in);

  if (to_overlay || null_start) {
    const uint32_t type = capture_type(chip, unit, in);
    VcGetVideoRectangle(chip, unit, &rect);
    // Type 4 weaves two fields into one picture, so the kernel side is told twice the lines: 240
    // becomes 480.
    const uint32_t height = type == 4 ? 2u * rect.height : rect.height;
    uint32_t code = transfer_code(in->SourceSpace);
    if (!code) return HWL_ERROR_BAD_PARAMETER;
    Hwl_DebugPrint(HWL_VC, 6, "HwlVc_Start: Src Space %d TransferCharacteristics %d, Format %d \r\n",
                   static_cast<int>(in->SourceSpace), static_cast<int>(code), static_cast<int>(in->SurfaceFormat));
    // With the scaler on, its output space replaces the source's when the transfer code and
    // surface are chosen: spaces 2 and 3 give a YUV surface, others with a code give RGB. The
    // spaces stored by apply_source all have a code, but ScalerOutSpace may not, and then the
    // start ends here.
    if (in->ScalerEn) {
      const uint32_t out = in->ScalerOutSpace;
      code = transfer_code(out);
      if (!code) return HWL_ERROR_BAD_PARAMETER;
      if (out == 2 || out == 3) {
        in->SurfaceFormat = in->Planar ? 16 : 12;
        VcSetVideoFormat(chip, unit, 12);
      } else {
        in->SurfaceFormat = 6;
      }
      Hwl_DebugPrint(HWL_VC, 5,
                     "HwlVc_Start: Scaler Enabled:  Output %d, TransferCharacteristics %d, SurFormat %d \r\n",
                     static_cast<int>(out), static_cast<int>(code), static_cast<int>(in->SurfaceFormat));
    }
    in->TransferCharacteristics = code;
    // Tested after the scaler block because that block can turn an RGB source into a YUV surface,
    // which planar buffers accept.
    if (in->SurfaceFormat == 6 && in->Planar) {
      Hwl_DebugPrint(HWL_VC, 3,
                     "HwlVc_Start: Incorrect configuration, no support for RGB in planar mode use packed mode.\nTo use "
                     "planar mode, must use color converter to convert RGB to YUV422, ERROR!\n");
      return HWL_ERROR_BAD_PARAMETER;
    }
    in->ModeDetectArmed = 1;

    // The message is addressed by word index. VBI addresses start at word 6, ANC at 14, the first
    // video plane at 22 and the second at 30, so each list has room for eight words. Words not
    // assigned below, such as 40 to 48, stay zero from this initialiser.
    uint32_t message[kVcStartWords] = {};
    message[0] = unit;
    message[1] = in->VideoBufferCount;
    message[2] = in->VbiBufferCount;
    message[3] = in->AncBufferCount;
    message[4] = rect.width;
    message[5] = height;
    std::memcpy(&message[6], in->VbiBuffers, sizeof in->VbiBuffers);
    std::memcpy(&message[14], in->AncBuffers, sizeof in->AncBuffers);
    const uint32_t n = in->VideoBufferCount < kVcMaxBuffers ? in->VideoBufferCount : kVcMaxBuffers;
    // With HvDelayFill the pattern goes to the start of the buffer, while the addresses given to
    // the kernel side and the unit move four lines on. A pitch of 256 gives a shift of 1024 bytes.
    // Each plane uses its own pitch.
    const uint32_t shift1 = in->HvDelayFill ? 4 * in->Plane1Pitch : 0;
    const uint32_t shift2 = in->HvDelayFill ? 4 * in->Plane2Pitch : 0;
    const uint32_t aperture = VyrCore_GetAperSize(static_cast<int>(chip), 1);
    for (uint32_t i = 0; i < n; ++i) {
      if (in->HvDelayFill) {
        fill_lines(in->ApertureBase, aperture, in->Plane1Buffers[i], in->Plane1Pitch);
        if (in->Planar) fill_lines(in->ApertureBase, aperture, in->Plane2Buffers[i], in->Plane2Pitch);
      }
      message[22 + i] = in->Plane1Buffers[i] + shift1;
      message[30 + i] = in->Planar ? in->Plane2Buffers[i] + shift2 : 0;
    }
    // Repeats the earlier programming, which used shifts of 0, so that the unit writes to the same
    // addresses as the message names.
    if (flags & HWL_VC_CAP_VIDEO) VcProgramVideoBuffers(chip, unit, in, shift1, shift2);
    message[38] = in->Plane1Pitch;
    message[39] = in->Plane2Pitch;
    message[49] = in->VgaPhaseDetectMode;
    message[50] = flags;
    message[51] = in->TransferCharacteristics;
    message[52] = in->SurfaceFormat;
    message[53] = in->AspectRatio;
    message[54] = in->CapPortSource;
    message[55] = 1;
    message[56] = in->CapPortSource == 6 ? 0u : 0xFFFFFFFFu;
    // A start the kernel side did not get leaves capture off.
    const int sent = FwHki_SendLargePayload(c.context, VcPayloadWord(unit, VC_HKI_START, 25), message, sizeof message);
    // Returning here skips both the CaptureState change and VcSwitchTypesOn, so the caller can
    // simply start again.
    if (sent != HWL_OK) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_Start: start message failed (%d)\r\n", sent);
      return sent;
    }
    in->CaptureState = null_start ? kVcStartedNoDisplay : kVcStarted;
  } else {
    // Reached with only a display connected: the kernel side gets no start message.
    in->CaptureState = kVcStarted;
  }

  const int r = VcUpdateMemoryProtection(chip, unit, in);
  // Capture goes on last, after the buffers and the memory protection have been programmed.
  VcSwitchTypesOn(chip, unit, flags & kTypes);
  return r;
}

int HwlVc_NullStart(HWL_HANDLE handle, uint32_t flags) { return HwlVc_Start(handle, flags | HWL_VC_CAP_NULL_START); }

// ---- Stop, pause and resume ----------------------------------------------------------------

int Vc_StopTypes(VcInstance* instance, uint32_t types) { return stop_types(instance, types); }

int HwlVc_Stop(HWL_HANDLE handle, uint32_t flags) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // Unlike a start, a stop refuses a type that is not held without printing. It does not look at
  // CaptureState.
  if (int r = check_held(c.in, flags, false)) return r;
  return stop_types(c.in, flags);
}

namespace {
int hold_message(HWL_HANDLE handle, uint32_t flags, uint32_t id) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = check_held(c.in, flags, false)) return r;
  // Pause and resume are requests to the kernel side alone: no register and no CaptureState
  // changes here, and without an overlay the call does nothing and answers HWL_OK.
  if (c.in->VideoSinkType == HWL_OVL) {
    const uint32_t word = flags;
    FwHki_Send(c.context, VcPayloadWord(c.unit, id, 1), &word);
  }
  return HWL_OK;
}
}  // namespace

int HwlVc_Pause(HWL_HANDLE handle, uint32_t flags) { return hold_message(handle, flags, VC_HKI_PAUSE); }
int HwlVc_Resume(HWL_HANDLE handle, uint32_t flags) { return hold_message(handle, flags, VC_HKI_RESUME); }

// ---- Capture type ----------------------------------------------------------------------------

int HwlVc_SetCaptureType(HWL_HANDLE handle, uint32_t type) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  VcInstance* in = c.in;
  // Type 4 is accepted only while neither an overlay nor a display is connected; types 3 and 5 are
  // accepted in either case, and other values are refused.
  if (type == 4) {
    if (in->VideoSinkType == HWL_OVL || in->VbiSinkType == HWL_DISP) return HWL_VC_ERROR_INVALID_SETUP;
  } else if (type != 3 && type != 5) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  VcSetCaptureType(c.chip, c.unit, type, &in->CaptureTypeExt);
  const uint32_t word = type == 5 ? 2 : 1;
  FwHki_Send(c.context, VcPayloadWord(c.unit, VC_HKI_CAP_VID_TYPE, 1), &word);
  return HWL_OK;
}

int HwlVc_GetCaptureType(HWL_HANDLE handle, uint32_t* type) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!type) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetCaptureType: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // A failed read still answers HWL_OK; the caller sees it only as kVcErrorFailed in *type.
  if (VcGetCaptureType(c.chip, c.unit, c.in->CaptureTypeExt, type) != HWL_OK) *type = kVcErrorFailed;
  return HWL_OK;
}

// ---- Interrupt callbacks -----------------------------------------------------------------------

namespace {

int check_interrupt_modes(const VcInstance* in, uint32_t kinds, const char* operation) {
  // The kinds are grouped by mask: 0x001F needs video, 0x0300 VBI and 0x3000 ANC. One group that
  // is not open refuses the whole request.
  if (((kinds & 0x001F) && !in->VideoOpen) || ((kinds & 0x0300) && !in->VbiOpen) ||
      ((kinds & 0x3000) && !in->AncOpen)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid open mode\r\n", operation);
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  return HWL_OK;
}

// The kinds in the order their conditions are checked.
constexpr uint32_t kKindOrder[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0100, 0x0200, 0x1000, 0x2000, 0x0010};

// A kind is refused if the instance has too few buffers for it. Kinds 0x0004 and 0x0008 depend on
// the type as well: type 3 needs four video buffers, type 5 sets no minimum here. Kind 0x0010 has
// no condition.
bool kind_possible(const VcInstance* in, uint32_t kind, uint32_t type) {
  switch (kind) {
    case 0x0001: return in->VideoBufferCount >= 1;
    case 0x0002: return in->VideoBufferCount >= 2;
    case 0x0004:
    case 0x0008: return (type == 3 && in->VideoBufferCount >= 4) || type == 5;
    case 0x0100: return in->VbiBufferCount >= 1;
    case 0x0200: return in->VbiBufferCount >= 2;
    case 0x1000:
    case 0x2000: return in->AncBufferCount >= 2;
    default: return true;
  }
}

void clear_kinds(VcInstance* in, uint32_t kinds) {
  for (uint32_t kind : kKindOrder) {
    if (!(kinds & kind)) continue;
    const int slot = VcInterruptSlot(kind);
    in->InterruptCallbacks[slot] = nullptr;
    in->InterruptCookies[slot] = nullptr;
  }
}

}  // namespace

int HwlVc_RegisterInterrupt(HWL_HANDLE handle, uint32_t kinds, VcInterruptCallback callback, void* cookie) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!callback) return HWL_ERROR_NULL_POINTER;
  VcInstance* in = c.in;
  if (int r = check_interrupt_modes(in, kinds, "HwlVc_RegisterInterrupt")) return r;
  VcLocks locks(c.pd, false, true);
  const uint32_t type = capture_type(c.chip, c.unit, in);
  // The first pass only checks and the second stores, so a refused kind leaves no other kind of
  // the same call registered. A slot in use must be unregistered before it can take a new
  // callback.
  for (uint32_t kind : kKindOrder) {
    if (!(kinds & kind)) continue;
    if (!kind_possible(in, kind, type)) return HWL_VC_ERROR_INVALID_SETUP;
    if (in->InterruptCallbacks[VcInterruptSlot(kind)]) return HWL_VC_ERROR_ALREADY_REGISTERED;
  }
  for (uint32_t kind : kKindOrder) {
    if (!(kinds & kind)) continue;
    const int slot = VcInterruptSlot(kind);
    in->InterruptCallbacks[slot] = callback;
    in->InterruptCookies[slot] = cookie;
  }
  // The slots are filled before this call, so an interrupt that arrives as soon as the
  // registration takes effect finds its callback.
  const int r = VcRegisterInterrupt(c.context, c.unit, kinds, type);
  if (r != HWL_OK) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_RegisterInterrupt: VcRegisterInterrupt ** FAILED**\r\n");
    // Clearing the kinds cannot remove an older registration, because the first pass found these
    // slots empty.
    clear_kinds(in, kinds);
  }
  return r;
}

int HwlVc_UnregisterInterrupt(HWL_HANDLE handle, uint32_t kinds) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = check_interrupt_modes(c.in, kinds, "HwlVc_UnregisterInterrupt")) return r;
  VcLocks locks(c.pd, false, true);
  clear_kinds(c.in, kinds);
  return VcUnregisterInterrupt(c.context, c.unit, kinds, capture_type(c.chip, c.unit, c.in));
}

// ---- Subcarrier phase --------------------------------------------------------------------------

namespace {
int phase_control(HWL_HANDLE handle, uint32_t value, uint32_t id, const char* message) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!c.in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", message);
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  // Without an overlay the value is dropped and the call still answers HWL_OK.
  if (c.in->VideoSinkType == HWL_OVL) FwHki_Send(c.context, VcPayloadWord(c.unit, id, 1), &value);
  return HWL_OK;
}
}  // namespace

int HwlVc_SCHPhseControlEn(HWL_HANDLE handle, uint32_t value) {
  return phase_control(handle, value, VC_HKI_SCH_PHASE_CONTROL_EN, "HwlVc_SCHPhaseControlEn\n");
}

int HwlVc_SCHPhseControl(HWL_HANDLE handle, uint32_t value) {
  return phase_control(handle, value, VC_HKI_SCH_PHASE_CONTROL, "HwlVc_SCHPhseControl: Invalid open mode\r\n");
}
