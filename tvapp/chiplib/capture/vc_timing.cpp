// Capture timing, scaler and picture measurement: the first-field
// detection range and the H/V delay measurement it can be set from, the
// memory priority of the two capture ports, colour conversion and the
// horizontal scaler, the capture-state query and the measurement of the
// active picture area inside a captured RGB picture.
#include <algorithm>
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/capture/vc_scaler.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Vc_GetContexts does not check the type word, so it is compared here. The test comes second, so a
// null handle has already failed the call before `in` is dereferenced.
bool resolve(HWL_HANDLE handle, VcCall* c) {
  auto* in = static_cast<VcInstance*>(handle);
  return Vc_GetContexts(in, &c->in, &c->context, &c->pd, nullptr, &c->us, &c->chip, &c->unit) == HWL_OK &&
         in->TypeWord == kVcTypeWord;
}

// The H/V delay measurement polls for its report this often, 1 ms apart.
constexpr uint32_t kHvDelayPolls = 60;
// Any nonzero value would do: the poll only compares HvDelayPending with 0, which
// Vc_hvDelayCallback stores once a report is in.
constexpr uint16_t kHvDelayAwaited = 4095;

// The acquire load pairs with the release store in Vc_hvDelayCallback: a reader that sees 0 also
// sees the three HvDelayResult words written before it.
uint16_t pending(const VcInstance* in) { return __atomic_load_n(&in->HvDelayPending, __ATOMIC_ACQUIRE); }

}  // namespace

// ---- First-field detection ----------------------------------------------------------------------

int HwlVC_SetFirstFieldDetectRange(HWL_HANDLE handle, uint32_t start, uint32_t end, uint32_t enable) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  uint32_t* range = c.in->FirstFieldRange[c.unit];
  range[0] = start;
  range[1] = end;
  range[2] = enable;
  if (c.in->UnitIndex > 1) return kVcErrorFailed;
  return VcSetFirstFieldRange(c.chip, c.unit, start, end, enable);
}

// The answer is fetched by chip and unit; the copy HwlVC_SetFirstFieldDetectRange keeps in
// FirstFieldRange is not consulted.
int HwlVc_GetFirstFieldDetectRange(HWL_HANDLE handle, uint32_t* start, uint32_t* end, uint32_t* enable) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!start || !end || !enable) return HWL_ERROR_NULL_POINTER;
  if (c.in->UnitIndex > 1) return kVcErrorFailed;
  return VcGetFirstFieldRange(c.chip, c.unit, start, end, enable);
}

// Puts a 20-count margin around the measured positions, in 16-bit arithmetic that wraps. The
// larger of Value1 and Value2 is compared by its distance to Value0. If that distance is below the
// smaller value, the range starts 20 before the larger one and ends at 20; otherwise it starts 20
// before Value0 and ends 20 after the smaller one.
void Vc_FirstFieldRangeFromHvDelay(const VcHvDelay& d, uint16_t* start, uint16_t* end) {
  const uint16_t a = d.Value0, b = d.Value1, cc = d.Value2;
  const auto u16 = [](int v) { return static_cast<uint16_t>(v); };
  if (b == a || cc == a) {
    *start = u16(a - 20), *end = 20;
  } else if (b < cc) {
    // With a = 1000, b = 500, cc = 900 the distance 100 is below 500, giving start 880 and end 20,
    // so start may lie above end. With b = 100, cc = 600 the distance 400 is not below 100, giving
    // 980 and 120.
    if (u16(a - cc) < b) {
      *start = u16(cc - 20), *end = 20;
    } else {
      *start = u16(a - 20), *end = u16(b + 20);
    }
  } else if (u16(a - b) < cc) {
    *start = u16(b - 20), *end = 20;
  } else {
    *start = u16(a - 20), *end = u16(cc + 20);
  }
}

// Measures, derives the range and programs it enabled. The measurement takes and drops the
// component's locks itself, so none are held here when the range is set.
int HwlVc_AutoSetFirstFieldDetectRange(HWL_HANDLE handle, VcHvDelay* record, uint32_t /*unused*/, uint32_t /*unused*/) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_AutoSetFirstFieldDetectRange: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // A null record is refused inside this call, before it is dereferenced below. The cookie value
  // has no effect, since Vc_hvDelayCallback ignores its cookie. After a timeout the record holds
  // 0xFFFF three times and no range is programmed.
  const int r = HwlVc_GetZvHVDelay(handle, record, reinterpret_cast<void*>(1));
  if (r != HWL_OK) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_AutoSetFirstFieldDetectRange: Get H/V delay error\n");
    return r;
  }
  uint16_t start = 0, end = 0;
  Vc_FirstFieldRangeFromHvDelay(*record, &start, &end);
  return HwlVC_SetFirstFieldDetectRange(handle, start, end, 1);
}

// ---- H/V delay ----------------------------------------------------------------------------------

int HwlVc_SetHvDelayFill(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // The fill setting can change only while the unit is not capturing.
  if (VcCheckRunning(c.chip, c.unit) != HWL_OK) return HWL_ERROR_STILL_STREAMING;
  if (static_cast<uint8_t>(flag) > 1) return HWL_ERROR_BAD_PARAMETER;
  // HwlVc_GetZvHVDelay reads this copy when it programs the buffers, so the record and the message
  // sent below must carry the same value.
  c.in->HvDelayFill = static_cast<uint8_t>(flag);
  const uint32_t word = static_cast<uint8_t>(flag);
  return FwHki_Send(c.context, VcPayloadWord(c.unit, VC_HKI_SET_HV_DELAY_FILL, 1), &word);
}

// The measurement's own report handler. It touches nothing but the instance record and takes no
// lock, which matters because HwlVc_GetZvHVDelay holds the component's locks while it waits for
// this call.
void Vc_hvDelayCallback(void* handle, void* /*cookie*/, uint32_t value0, uint32_t value1, uint32_t value2) {
  VcInstance* in = Vc_Instance(handle);
  if (!in) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetZvHVdelay: Invalid handle\n");
    return;
  }
  in->HvDelayResult[0] = static_cast<uint16_t>(value0);
  in->HvDelayResult[1] = static_cast<uint16_t>(value1);
  in->HvDelayResult[2] = static_cast<uint16_t>(value2);
  // Must stay the last store: the waiting thread copies the results as soon as it sees 0, and an
  // earlier store could hand it values from a previous measurement.
  __atomic_store_n(&in->HvDelayPending, 0, __ATOMIC_RELEASE);
}

// Its caller holds the component's locks.
int HwlVc_HVDelayCallbackEnable(HWL_HANDLE handle, VcHvDelayCallback function, void* cookie) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_HVDelayCallbackEnable: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!function) return HWL_ERROR_NULL_POINTER;
  VcInstance* in = c.in;
  // An instance holds one H/V delay callback at a time. A measurement therefore fails with this
  // code while another callback is registered, and the other way round.
  if (in->HvDelayCallback) return HWL_VC_ERROR_ALREADY_REGISTERED;
  const uint32_t key = VcNotifyKey(c.unit, VC_HKI_HV_DELAY_DATA);
  // Collection is set up, and the function and cookie stored, before the enable message goes out,
  // so a report that follows at once finds its receiver in place.
  const int r = FwHki_CollectEnable(c.context, key, kVcNotifyMask, Vc_HvDelayTrampoline, in);
  if (r != HWL_OK) return r;
  in->HvDelayCallback = function;
  in->HvDelayCookie = cookie;
  const int sent = FwHki_Send(c.context, VcMessageWord(c.unit, VC_HKI_HV_DELAY_CALLBACK_ENABLE), nullptr);
  // A failed send undoes the registration. Otherwise HvDelayCallback would stay set and later
  // calls would answer HWL_VC_ERROR_ALREADY_REGISTERED.
  if (sent != HWL_OK) {
    in->HvDelayCallback = nullptr;
    in->HvDelayCookie = nullptr;
    FwHki_CollectDisable(c.context, key);
  }
  return sent;
}

// Undoes HwlVc_HVDelayCallbackEnable in reverse: reports are switched off first, then collection
// ends. With nothing registered it answers HWL_OK, so a repeated call does no harm.
int HwlVc_HVDelayCallabckDisable(HWL_HANDLE handle) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_HVDelayCallabckDisable: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (!in->HvDelayCallback) return HWL_OK;
  FwHki_Send(c.context, VcMessageWord(c.unit, VC_HKI_HV_DELAY_CALLBACK_DISABLE), nullptr);
  const int r = FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, VC_HKI_HV_DELAY_DATA));
  // On failure the callback stays recorded, so the disable can be tried again; until it succeeds,
  // a new registration is refused.
  if (r != HWL_OK) return r;
  in->HvDelayCallback = nullptr;
  in->HvDelayCookie = nullptr;
  return HWL_OK;
}

// Runs one measurement synchronously: arms the pending flag, registers Vc_hvDelayCallback, polls
// for the report, then unregisters and copies the result. The instance must hold the video type
// and the unit's capture type must be 3.
int HwlVc_GetZvHVDelay(HWL_HANDLE handle, VcHvDelay* out, void* cookie) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetZvHVdelay: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!out) return HWL_ERROR_NULL_POINTER;
  VcInstance* in = c.in;
  if (!in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetZvHVDelay: Invalid open mode\n");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  // Held until return, including the whole polling time, so other operations needing these locks
  // can wait 60 ms or more when no report comes.
  VcLocks locks(c.pd, true, true);
  uint32_t type = 0;
  if (VcGetCaptureType(c.chip, c.unit, in->CaptureTypeExt, &type) != HWL_OK || type != 3) {
    return kVcErrorUnsupported;
  }
  const VcUnitRegs& regs = kVcRegs[c.unit];
  // Buffers are programmed only when the unit is not already capturing video; a running capture
  // keeps its own. With the fill on, the last two arguments are four pitches, for example 5760 for
  // a Plane1Pitch of 1440; otherwise they are 0.
  if (!(VcRead(c.chip, regs.capture_start) & kVcStartStrobe) ||
      !(VcRead(c.chip, regs.capture_control) & kVcCcVideoOn)) {
    const bool fill = in->HvDelayFill == 1;
    VcProgramVideoBuffers(c.chip, c.unit, in, fill ? 4 * in->Plane1Pitch : 0, fill ? 4 * in->Plane2Pitch : 0);
  }
  // Must precede the registration. The flag may still be 0 from an earlier measurement, which
  // would pass for a fresh report, and arming it later could overwrite the 0 of a quick one.
  __atomic_store_n(&in->HvDelayPending, kHvDelayAwaited, __ATOMIC_RELEASE);
  const int r = HwlVc_HVDelayCallbackEnable(handle, Vc_hvDelayCallback, cookie);
  if (r != HWL_OK) return r;
  bool reported = false;
  for (uint32_t poll = 0; poll < kHvDelayPolls && !reported; ++poll) {
    VyrCore_SleepUs(1000);
    reported = pending(in) == 0;
  }
  // On a timeout the outputs are set to 0xFFFF, so they cannot be mistaken for an earlier result,
  // and the callback is removed so that the next measurement can register.
  if (!reported) {
    out->Value0 = out->Value1 = out->Value2 = 0xFFFF;
    HwlVc_HVDelayCallabckDisable(handle);
    return kVcErrorFailed;
  }
  // The results are copied even if unregistering fails; the caller then gets valid values together
  // with that error code.
  const int d = HwlVc_HVDelayCallabckDisable(handle);
  out->Value0 = in->HvDelayResult[0];
  out->Value1 = in->HvDelayResult[1];
  out->Value2 = in->HvDelayResult[2];
  return d;
}

// ---- Capture-port priority ----------------------------------------------------------------------

int HwlVc_SetCapPortsPriorityEn(HWL_HANDLE handle, uint32_t value) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetCapPortsPriorityEn: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Stored in the chip's shared record, so it governs both units and other processes too. It
  // changes no priority itself; it lets HwlVc_SetCapPortsPriority through.
  c.pd->Shared->CapPortsPriorityEn = value;
  return HWL_OK;
}

int HwlVc_SetCapPortsPriority(HWL_HANDLE handle, uint32_t priority) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetCapPortsPriority: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // One code covers three refusals: the switch of HwlVc_SetCapPortsPriorityEn is off, the unit is
  // out of range, or the priority is not 0, 1 or 2.
  if (!c.pd->Shared->CapPortsPriorityEn || c.in->UnitIndex > 1 || priority > 2) return kVcErrorFailed;
  return VcSetCapPortsPriority(c.chip, c.unit, priority);
}

// Unlike the setter, this works while the priority switch is off.
int HwlVc_GetCapPortsPriority(HWL_HANDLE handle, uint32_t* priority) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetCapPortsPriority: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!priority) return HWL_ERROR_NULL_POINTER;
  if (c.in->UnitIndex > 1) return kVcErrorFailed;
  return VcGetCapPortsPriority(c.chip, c.unit, priority);
}

// ---- Colour conversion and horizontal scaler ------------------------------------------------------

int HwlVc_SetHScalerMode(HWL_HANDLE handle, const uint32_t* mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetHScalerMode: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, true, true);
  // Any nonzero mode is recorded as 1. Switching on only sets this flag, which
  // HwlVc_SetColorConvMode requires; switching off also programs the unit.
  c.in->ScalerEn = *mode ? 1 : 0;
  if (c.in->UnitIndex > 1) return kVcErrorUnsupported;
  return *mode ? HWL_OK : VcSetScalerOff(c.chip, c.unit, 0);
}

int HwlVc_GetHScalerMode(HWL_HANDLE handle, uint32_t* mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetHScalerMode: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, true, true);
  *mode = c.in->ScalerEn;
  return HWL_OK;
}

int HwlVc_SetColorConvMode(HWL_HANDLE handle, const VcColorConvMode* mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(HWL_VC, 3, "DbgVc_SetColorConvMode: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The scaler must first be switched on through HwlVc_SetHScalerMode.
  if (!c.in->ScalerEn) return kVcErrorNotInitialized;
  VcLocks locks(c.pd, true, true);
  if (c.in->UnitIndex > 1) return kVcErrorUnsupported;
  const int r = VcSetColorConvMode(c.chip, c.unit, mode->SourceSpace, mode->OutputSpace);
  if (r != HWL_OK) return r;
  // Recorded only after the unit accepted the mode, so a failed call leaves the old pair for
  // HwlVc_GetColorConvMode and for the chroma filter choice in HwlVc_SetScalerRatioCoeff.
  c.in->SourceSpace = mode->SourceSpace;
  c.in->ScalerOutSpace = mode->OutputSpace;
  return HWL_OK;
}

int HwlVc_GetColorConvMode(HWL_HANDLE handle, VcColorConvMode* mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetColorConvMode: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, true, true);
  mode->SourceSpace = c.in->SourceSpace;
  mode->OutputSpace = c.in->ScalerOutSpace;
  return HWL_OK;
}

// Needs all four arrays but, unlike HwlVc_SetColorConvMode, not the scaler. The recorded colour
// spaces stay as they were.
int HwlVc_SetColorConvMatrix(HWL_HANDLE handle, const float* coefficients, const float* output_offsets,
                             const uint32_t* input_offsets, const uint32_t* limits) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!coefficients || !output_offsets || !input_offsets || !limits) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, true, true);
  if (c.in->UnitIndex > 1) return kVcErrorUnsupported;
  return VcSetColorConvMatrix(c.chip, c.unit, coefficients, output_offsets, input_offsets, limits);
}

// Sends the ratio and both filters in one message. A null luma or chroma selects a default filter
// computed for the ratio, independently of the other.
int HwlVc_SetScalerRatioCoeff(HWL_HANDLE handle, uint32_t scaler_type, uint32_t ratio, uint32_t output_pixels,
                              const int16_t* luma, const int16_t* chroma) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  const VcInstance* in = c.in;
  const auto one_of = [](uint32_t v, std::initializer_list<uint32_t> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
  };
  // Matters only when chroma is null. Source space 5 with output space 3 selects default filter
  // kind 1; source 5 with output 1 selects kind 0, unless the input source is 5.
  const bool chroma_kind1 =
      (one_of(in->SourceSpace, {1, 5, 7, 8}) && one_of(in->ScalerOutSpace, {2, 3, 4})) || in->CapPortSource == 5;
  VcScalerCoeffBlock block{};
  block.Ratio = ratio;
  block.ScalerType = scaler_type;
  block.OutputPixels = output_pixels;
  if (luma) {
    // No length is passed: the caller's table must hold at least sizeof block.Luma bytes, and
    // likewise for chroma below.
    std::memcpy(&block.Luma, luma, sizeof block.Luma);
  } else {
    block.Luma = VcDefaultScalerFilter(0, ratio);
  }
  if (chroma) {
    std::memcpy(&block.Chroma, chroma, sizeof block.Chroma);
  } else {
    block.Chroma = VcDefaultScalerFilter(chroma_kind1 ? 1 : 0, ratio);
  }
  return FwHki_SendLargePayload(c.context, VcMessageWord(c.unit, VC_HKI_SET_SCALER_COEFF), &block, sizeof block);
}

// ---- Queries ------------------------------------------------------------------------------------

int DbgVc_GetCaptureState(HWL_HANDLE handle, uint32_t* state) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "DbgVc_GetCaptureState: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!state) {
    Hwl_DebugPrint(HWL_VC, 3, "DbgVc_GetCaptureState: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // A unit out of range counts as capturing nothing and is not an error.
  if (c.in->UnitIndex > 1) {
    *state = 0;
    return HWL_OK;
  }
  // Read from the unit's control register rather than the instance's CaptureState, so it also
  // shows types switched on through another instance. Video and VBI on give 0x3.
  const uint32_t cc = VcRead(c.chip, kVcRegs[c.unit].capture_control);
  *state = ((cc & kVcCcVideoOn) ? HWL_VC_VIDEO : 0u) | ((cc & kVcCcVbiOn) ? HWL_VC_VBI : 0u) |
           ((cc & kVcCcAncOn) ? HWL_VC_ANC : 0u);
  return HWL_OK;
}

// Tests for null alone; the type word is not looked at.
int HwlVc_ValidateHandle(HWL_HANDLE handle) { return handle ? HWL_OK : HWL_ERROR_INVALID_HANDLE; }

// ---- Active picture area --------------------------------------------------------------------------

namespace {

// A view of 32-bit pixels in mapped video memory, which it does not own. Lines follow each other
// without padding, and at() checks no bounds: at width 640, at(2, 1) is byte 2568.
struct Picture {
  uint8_t* base;
  uint32_t width;
  uint32_t height;
  uint8_t* at(uint32_t x, uint32_t y) const { return base + (static_cast<size_t>(y) * width + x) * 4; }
};

// The threshold applies to the first byte only; the other two have the fixed limit 51. With t =
// 10, bytes 10, 50, 50 are blank and 11, 0, 0 are not.
bool blank(const uint8_t* p, uint32_t t) { return p[0] <= t && p[1] < 51 && p[2] < 51; }

// A clamping column on the first line: its blank neighbourhood is cleared
// from the top and from the bottom until picture begins.
void remove_clamping_line(const Picture& pic, uint32_t t) {
  uint32_t x = 0;
  bool found = false;
  for (uint32_t col = 0; col < pic.width / 2; ++col) {
    const uint8_t* p = pic.at(col, 0);
    // The search covers the left half of the first line and gives up at the first pixel that is
    // not blank, leaving the picture untouched.
    if (p[0] > t || p[1] >= 51 || p[2] >= 51) return;
    const int diff = static_cast<int>(p[1]) - static_cast<int>(p[2]);
    // Looks for a faint pixel whose second and third bytes differ by at most 6. With t = 10, bytes
    // 5, 40, 36 match; 5, 40, 30 do not, and the search moves on.
    if (p[1] > t && diff > -7 && diff < 7) {
      x = col;
      found = true;
      break;
    }
  }
  if (!found) return;
  // Up to three columns on either side are cleared too, cut off at the picture's edges: x = 1
  // gives columns 0 to 4.
  const uint32_t first = x >= 3 ? x - 3 : 0;
  const uint32_t last = std::min(x + 3, pic.width - 1);
  for (uint32_t col = first; col <= last; ++col) {
    for (uint32_t y = 0; y < pic.height / 2; ++y) {
      uint8_t* p = pic.at(col, y);
      if (!blank(p, t)) break;
      p[0] = p[1] = p[2] = 0;
    }
    for (uint32_t y = pic.height; y-- > pic.height / 2;) {
      uint8_t* p = pic.at(col, y);
      if (!blank(p, t)) break;
      p[0] = p[1] = p[2] = 0;
    }
  }
  Hwl_DebugPrint(HWL_VC, 6, "HwlVc_GetActivePixels: Removed Clamping Line\r\n");
}

// Picture pixels of columns c0 to c1 and lines r to r + rows - 1.
uint32_t count(const Picture& pic, uint32_t c0, uint32_t c1, uint32_t r, uint32_t rows, uint32_t threshold) {
  uint32_t n = 0;
  for (uint32_t y = r; y < r + rows; ++y) {
    for (uint32_t x = c0; x <= c1; ++x) {
      const uint8_t* p = pic.at(x, y);
      // One byte above the threshold is enough; the fourth byte of the pixel is ignored.
      if (p[0] > threshold || p[1] > threshold || p[2] > threshold) ++n;
    }
  }
  return n;
}

}  // namespace

// Slides a small window over the picture and takes as active the places where at least MinCount of
// its pixels exceed the threshold. The address is an offset into video memory. The picture's size
// comes from the unit's current video rectangle, so the buffer must have been captured with that
// rectangle.
int HwlVc_GetActivePixels(HWL_HANDLE handle, uint32_t address, VcActiveArea* out, const VcActiveParams* params) {
  if (!out) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetActivePixels: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const VcActiveParams p = params ? *params : VcActiveParams{10, 3, 2, 3};
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  HWL_RECT window{};
  VcGetVideoRectangle(c.chip, c.unit, &window);
  const uint32_t w = window.width, h = window.height;
  // A picture that does not lie wholly inside video memory is not read.
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(c.chip), 1));
  const uint64_t size = VyrCore_GetAperSize(static_cast<int>(c.chip), 1);
  // The sum is formed in 64 bits, so a high offset cannot wrap round and pass. A 1920 by 1080
  // picture needs 8294400 bytes after the address.
  if (!base || !w || !h || static_cast<uint64_t>(address) + 4ull * w * h > size) return kVcErrorFailed;
  const Picture pic{base + address, w, h};
  // Writes into the captured picture itself and must run before the scan: a clamping column's
  // bytes can reach 50, which would count as picture at the default threshold.
  remove_clamping_line(pic, p.Threshold & 0xFFu);
  if (p.WindowHeight > h) return kVcErrorFailed;
  uint32_t left = w, right = 0, top = 0, bottom = 0;
  bool any = false;
  for (uint32_t r = 0; r + p.WindowHeight <= h; ++r) {
    for (uint32_t col = 0; col + p.WindowWidth <= w; ++col) {
      if (count(pic, col, col + p.WindowWidth - 1, r, p.WindowHeight, p.Threshold) >= p.MinCount) {
        left = std::min(left, col);
        if (!any) top = r;
        bottom = r;
        any = true;
        break;
      }
    }
    for (uint32_t col = w; col-- > 0;) {
      // The window now ends at col and is cut off at column 0: with WindowWidth 3, col 10 covers
      // columns 8 to 10 and col 1 covers 0 and 1. Right is thus the last column of a window, as
      // Left is the first.
      const uint32_t c0 = col + 1 >= p.WindowWidth ? col + 1 - p.WindowWidth : 0;
      if (count(pic, c0, col, r, p.WindowHeight, p.Threshold) >= p.MinCount) {
        right = std::max(right, col);
        break;
      }
    }
  }
  out->Left = static_cast<uint16_t>(left);
  out->Right = static_cast<uint16_t>(right);
  // Without a match Left and Right have already been written, Left holding the full width, while
  // Top and Bottom keep the caller's values. Use the area only on HWL_OK.
  if (!any) return kVcErrorFailed;
  out->Top = static_cast<uint16_t>(top);
  out->Bottom = static_cast<uint16_t>(bottom);
  return HWL_OK;
}
