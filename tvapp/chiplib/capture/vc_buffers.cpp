// Capture buffers, formats and rectangles: where a unit writes, how it lays
// the picture out, which formats it carries and which rectangles of the
// input it captures, and which buffer, line and field it works on.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"

namespace {

// The open-mode checks: the instance must hold the type.
int needs(const VcInstance* in, uint32_t VcInstance::* open, const char* message) {
  // Any nonzero value of the chosen member passes. The pointer to member lets one helper serve the
  // video, VBI and ANC checks, and a null message makes the refusal silent, which the ANC width
  // and pitch calls use.
  if (in->*open) return HWL_OK;
  if (message) Hwl_DebugPrint(HWL_VC, 3, "%s", message);
  return HWL_VC_ERROR_INVALID_OPEN_MODE;
}

// Every answer of VcCheckRunning other than HWL_OK counts as capturing, so an error from the check
// also keeps the rectangle and width setters from touching the unit.
bool capturing(const VcCall& c) { return VcCheckRunning(c.chip, c.unit) != HWL_OK; }

// The call's result is dropped and type starts at 0, so a read that stores nothing yields 0. The
// callers treat 0 as none of the types 1 to 4 they know.
uint32_t capture_type(const VcCall& c) {
  uint32_t type = 0;
  VcGetCaptureType(c.chip, c.unit, c.in->CaptureTypeExt, &type);
  return type;
}

// The room a planar set needs in one plane: its buffers follow each other
// at pitch x height bytes (buffer i at the plane's offset + i x pitch x
// height), so count of them take pitch x height x count bytes.
uint64_t planar_room(uint32_t pitch, uint32_t height, uint32_t count) { return uint64_t{pitch} * height * count; }

}  // namespace

// ---- Capture mode and alignment --------------------------------------------------------

int HwlVc_SetCaptureMode(HWL_HANDLE handle, const HwlVcCaptureMode* mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetCaptureMode: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Both locks stay held over all the steps below, because they change a register, the instance
  // record and the kernel side's setting. The members are applied in bit order, and an error
  // return leaves the steps already done in effect.
  VcLocks locks(c.pd, true, true);
  VcInstance* in = c.in;
  const VcUnitRegs& r = kVcRegs[c.unit];
  if (mode->Flags & 1u) {
    VcModify(c.chip, r.capture_control, kVcCcPlanar, mode->Planar ? kVcCcPlanar : 0u);
    in->Planar = mode->Planar;
  }
  if (mode->Flags & 2u) {
    // The chip is set first and the instance records the mode only once that succeeded. The kernel
    // side is told last, so a failed send returns its error with chip and record already on the
    // new mode.
    const int rr = VcSetMultiBufferModeEn(c.chip, c.unit, mode->MultiBufferModeEn);
    if (rr != HWL_OK) return rr;
    in->MultiBufferModeEn = mode->MultiBufferModeEn;
    std::printf("\n VcSetMultiBufferModeEn with MultiBufferModeEn %d \n", static_cast<int>(in->MultiBufferModeEn));
    const uint32_t word = in->MultiBufferModeEn;
    const int sent = VcHki_Send(c.context, c.unit, VC_HKI_SET_MULTI_BUFFER_MODE, 1, &word);
    std::printf("\n VcHki_Send with MultiBufferModeEn %d \n", static_cast<int>(in->MultiBufferModeEn));
    if (sent != HWL_OK) return sent;
  }
  if (mode->Flags & 4u) {
    VcModify(c.chip, r.capture_control, kVcCcOption, mode->CaptureOptionEn ? kVcCcOption : 0u);
    // The instance keeps the caller's own value, while the register gets just the single bit: a
    // value of 5 sets kVcCcOption and is stored as 5.
    in->CaptureOptionEn = mode->CaptureOptionEn;
  }
  if (mode->Flags & 8u) {
    // This is the one range check on a member's value made here. It comes last, so a
    // ConversionMode of 3 fails the call after the members of bits 0 to 2 were applied.
    if (mode->ConversionMode > 2) return HWL_ERROR_BAD_PARAMETER;
    in->ConversionMode = mode->ConversionMode;
  }
  return HWL_OK;
}

// Answers from constants by component and data type, and the handle is only validated. An unknown
// data type is no error: it gets the 4-byte default.
int HwlVc_GetDataAlignment(HWL_HANDLE handle, uint32_t component, uint32_t data_type, uint32_t* alignment) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!alignment) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetDataAlignment: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // An overlay sink has the strictest needs: 4096 for a buffer address and 128 for a pitch.
  // HwlVc_SetVideoBuffers itself checks addresses for 128 only, so a caller feeding an overlay has
  // to apply the larger figure on its own.
  if (component == HWL_OVL) {
    *alignment = data_type == HWL_VC_DATA_TYPE_VIDEO_BUFF ? 4096 : data_type == HWL_VC_DATA_TYPE_VIDEO_PITCH ? 128 : 4;
    return HWL_OK;
  }
  if (component == 0 || component == HWL_DISP) {
    *alignment = 4;
    return HWL_OK;
  }
  Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetDataAlignment: Invalid component\r\n");
  return HWL_ERROR_BAD_ARGUMENT;
}

// ---- Video buffers ------------------------------------------------------------------------

int HwlVc_SetVideoBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count, uint32_t pitch) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_SetVideoBuffers: Invalid open mode\r\n")) return r;
  if (!addresses) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffers: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The count is checked before the loop below, which writes one slot per buffer and has no other
  // bound. A count of 0 is accepted and leaves the unit with no buffers, after which
  // HwlVc_SetVideoBuffSwitchMode refuses every mode.
  if (count > kVcMaxBuffers) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffers: Buffer count exceeds maximum\r\n");
    return kVcErrorFailed;
  }
  VcLocks locks(c.pd, false, true);
  VcInstance* in = c.in;
  for (uint32_t i = 0; i < count; ++i) {
    in->Plane1Buffers[i] = addresses[i];
    // A set given this way has a single plane, so the second plane's slot is cleared to drop an
    // address left by an earlier planar set.
    in->Plane2Buffers[i] = 0;
    // The low seven bits must be zero: 0x1080 passes, while 0x1040 leaves 64 and is refused. Count
    // and pitch are stored only after the loop, so a refusal keeps their old values.
    if (addresses[i] & 127u) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffers: Buffer addresses must be 128-byte aligned.\r\n");
      return HWL_ERROR_BAD_PARAMETER;
    }
  }
  in->VideoBufferCount = count;
  in->Plane1Pitch = pitch;
  in->Plane1PitchGiven = pitch;
  // Zeroing the plane sizes and the second pitch removes what a planar set stored before. The
  // one-shot set in HwlVc_SetPlanarBuffers takes its second pitch from this field.
  in->Plane1Size = in->Plane2Size = in->Plane2Pitch = 0;
  return HWL_OK;
}

// The count is output only: no capacity is passed in, so the caller's array must have room for
// kVcMaxBuffers addresses. After a planar set these are the plane-1 addresses.
int HwlVc_GetVideoBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count, uint32_t* pitch) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_GetVideoBuffers: Invalid open mode\r\n")) return r;
  const char* missing = !addresses ? "HwlVc_GetVideoBuffers: Null pBufferArray pointer\r\n"
                        : !count   ? "HwlVc_GetVideoBuffers: Null pNumBuffers pointer\r\n"
                        : !pitch   ? "HwlVc_GetVideoBuffers: Null pPitch pointer\r\n"
                                   : nullptr;
  if (missing) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", missing);
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, false, true);
  // The copy is capped at kVcMaxBuffers even if the stored count were larger, while the count
  // handed back is the stored one.
  const uint32_t n = c.in->VideoBufferCount < kVcMaxBuffers ? c.in->VideoBufferCount : kVcMaxBuffers;
  *count = c.in->VideoBufferCount;
  std::memcpy(addresses, c.in->Plane1Buffers, n * sizeof(uint32_t));
  *pitch = c.in->Plane1Pitch;
  return HWL_OK;
}

// Works out each buffer's address from a plane offset, pitch and height, then checks that the
// whole set fits the plane sizes given. Only the video and one-shot kinds are stored, and the
// video set has to come first because the one-shot set borrows its pitches and height.
int HwlVc_SetPlanarBuffers(HWL_HANDLE handle, uint32_t kind, uint32_t plane1_offset, uint32_t plane2_offset,
                           uint32_t plane1_size, uint32_t plane2_size, uint32_t plane1_pitch, uint32_t plane2_pitch,
                           uint32_t count, uint32_t height) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  VcInstance* in = c.in;
  // The sizes against what the set needs; the failing plane's line.
  const auto fits = [](uint64_t needed, uint32_t size, const char* what, uint32_t plane) {
    // The need is compared in 64 bits. A pitch of 65536 with a height of 65536 needs 4294967296
    // bytes for one buffer, which would wrap to 0 in 32 bits and pass for any size.
    if (size >= needed) return true;
    Hwl_DebugPrint(HWL_VC, 3,
                   "HwlVc_SetBuffers: Specified %s buffer configuration (requires %d bytes) exceeds the given plane%u "
                   "size of %d bytes.\r\n",
                   what, static_cast<int>(needed), plane, static_cast<int>(size));
    return false;
  };
  switch (kind) {
    case HWL_VC_VIDEO_BUFFER: {
      // A planar video set needs at least two buffers, unlike the one-shot set below, which may
      // have one. The check precedes any store, so a bad count leaves the previous set as it was.
      if (count < 2 || count > kVcMaxBuffers) {
        Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetBuffers: Video buffer count error\r\n");
        return kVcErrorFailed;
      }
      in->BufferHeight = height;
      in->Plane1Offset = plane1_offset;
      in->Plane2Offset = plane2_offset;
      in->Plane1Size = plane1_size;
      in->Plane2Size = plane2_size;
      in->Plane1Pitch = plane1_pitch;
      in->Plane1PitchGiven = plane1_pitch;
      in->Plane2Pitch = plane2_pitch;
      // With a pitch of 2048, a height of 480 and an offset of 0, one buffer takes 983040 bytes.
      // Three buffers then start at 0, 983040 and 1966080, and the plane must hold at least
      // 2949120 bytes.
      for (uint32_t i = 0; i < count; ++i) {
        in->Plane1Buffers[i] = plane1_offset + i * plane1_pitch * height;
        in->Plane2Buffers[i] = plane2_offset + i * plane2_pitch * height;
      }
      if (!fits(planar_room(plane1_pitch, height, count), plane1_size, "video", 1) ||
          !fits(planar_room(plane2_pitch, height, count), plane2_size, "video", 2)) {
        // The old addresses, sizes and pitches are already overwritten here, so the count goes to
        // 0 to mark the set unusable. The switch-mode call then answers that there are not enough
        // buffers.
        in->VideoBufferCount = 0;
        return kVcErrorFailed;
      }
      in->VideoBufferCount = count;
      return HWL_OK;
    }
    // The pitch and height arguments are ignored for this kind. One-shot buffers share the video
    // set's layout, so changing the video set afterwards means giving the one-shot set again to
    // keep its addresses in step.
    case HWL_VC_ONESHOT_BUFFER: {
      if (count < 1 || count > kVcMaxOneShotBuffers) {
        Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetBuffers: OneShot buffer count error\r\n");
        return kVcErrorFailed;
      }
      in->OneShotPlane1Offset = plane1_offset;
      in->OneShotPlane2Offset = plane2_offset;
      in->OneShotPlane1Size = plane1_size;
      in->OneShotPlane2Size = plane2_size;
      for (uint32_t i = 0; i < count; ++i) {
        in->OneShotPlane1Buffers[i] = plane1_offset + i * in->BufferHeight * in->Plane1Pitch;
        in->OneShotPlane2Buffers[i] = plane2_offset + i * in->BufferHeight * in->Plane2Pitch;
      }
      if (!fits(planar_room(in->Plane1Pitch, in->BufferHeight, count), plane1_size, "one-shot", 1) ||
          !fits(planar_room(in->Plane2Pitch, in->BufferHeight, count), plane2_size, "one-shot", 2)) {
        // As with the video set, the addresses are replaced before the size check, so a set that
        // does not fit is left with a count of 0.
        in->OneShotBufferCount = 0;
        return kVcErrorFailed;
      }
      in->OneShotBufferCount = count;
      return HWL_OK;
    }
    // ANC buffers have no planar form here: the call answers 25 without storing anything, and
    // HwlVc_SetANCBuffers is the call that takes them.
    case HWL_VC_ANC_BUFFER: return 25;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

// Reads back the video set only. The count pointer is checked before the kind, so a null one is
// reported as such even for a kind that would be refused, and the other pointers are checked only
// once the kind is accepted.
int HwlVc_GetPlanarBuffers(HWL_HANDLE handle, uint32_t kind, uint32_t* plane1_offset, uint32_t* plane2_offset,
                           uint32_t* plane1_size, uint32_t* plane2_size, uint32_t* plane1_pitch, uint32_t* plane2_pitch,
                           uint32_t* count, uint32_t* height) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!count) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetCaptureBuffers: Null pNumBuffers pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (kind == HWL_VC_ONESHOT_BUFFER) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetBuffers: HWL_VC_ANC, _ONESHOT, and _VBI are not yet supported \r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (kind != HWL_VC_VIDEO_BUFFER) return HWL_ERROR_BAD_PARAMETER;
  if (!plane1_offset || !plane2_offset || !plane1_size || !plane2_size || !plane1_pitch || !plane2_pitch || !height) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetBuffers: Null pointer argument.\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, true, true);
  const VcInstance* in = c.in;
  *plane1_offset = in->Plane1Offset;
  *plane2_offset = in->Plane2Offset;
  *plane1_size = in->Plane1Size;
  *plane2_size = in->Plane2Size;
  *plane1_pitch = in->Plane1Pitch;
  *plane2_pitch = in->Plane2Pitch;
  *count = in->VideoBufferCount;
  *height = in->BufferHeight;
  return HWL_OK;
}

// ---- VBI and ANC buffers ------------------------------------------------------------------

int HwlVc_SetVbiBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_SetVbiBuffers: Invalid open mode\r\n")) return r;
  if (!addresses) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVbiBuffers: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The bound protects the copy into the instance's array. VBI addresses get no alignment check
  // here, and a count of 0 empties the set.
  if (count > kVcMaxBuffers) return kVcErrorFailed;
  VcLocks locks(c.pd, false, true);
  std::memcpy(c.in->VbiBuffers, addresses, count * sizeof(uint32_t));
  c.in->VbiBufferCount = count;
  return HWL_OK;
}

// The caller's array must hold as many addresses as the last set stored, at most kVcMaxBuffers,
// since the count is written and not read.
int HwlVc_GetVbiBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_GetVbiBuffers: Invalid open mode\r\n")) return r;
  if (!addresses) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetVbiBuffers: Null pBufferArray pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!count) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, false, true);
  *count = c.in->VbiBufferCount;
  std::memcpy(addresses, c.in->VbiBuffers, c.in->VbiBufferCount * sizeof(uint32_t));
  return HWL_OK;
}

int HwlVc_SetANCBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count, uint32_t value_a,
                        uint32_t value_b) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!c.in->AncOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid open mode\r\n", "HwlVc_SetANCBuffers");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  if (!addresses) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Null pointer\r\n", "HwlVc_SetANCBuffers");
    return HWL_ERROR_NULL_POINTER;
  }
  if (count < 2 || count > kVcMaxBuffers) return kVcErrorFailed;
  VcLocks locks(c.pd, false, true);
  // An odd count is rounded down, so five addresses store four and the last is ignored. The
  // minimum of two above keeps the rounding from giving 0.
  c.in->AncBufferCount = count & ~1u;
  std::memcpy(c.in->AncBuffers, addresses, c.in->AncBufferCount * sizeof(uint32_t));
  c.in->AncParamA = value_a;
  c.in->AncParamB = value_b;
  return HWL_OK;
}

// The count returned is the even one the setter kept, which may be one less than the caller passed
// to it.
int HwlVc_GetANCBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!c.in->AncOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid open mode\r\n", "HwlVc_GetANCBuffers");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  if (!addresses || !count) {
    Hwl_DebugPrint(HWL_VC, 3, !addresses ? "%s: Null pBufferArray pointer\r\n" : "%s: Null pNumBuffers pointer\r\n",
                   "HwlVc_GetANCBuffers");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, false, true);
  *count = c.in->AncBufferCount;
  std::memcpy(addresses, c.in->AncBuffers, c.in->AncBufferCount * sizeof(uint32_t));
  return HWL_OK;
}

// ---- Buffer switching ----------------------------------------------------------------------

int HwlVc_SetVideoBuffSwitchMode(HWL_HANDLE handle, uint32_t mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  Hwl_DebugPrint(HWL_VC, 5, "Entering HwlVc_SetVideoBuffSwitchMode\r\n");
  VcLocks locks(c.pd, false, true);
  const auto not_enough = [] {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffSwitchMode: Not enough buffers\r\n");
    return HWL_VC_ERROR_NOT_ENOUGH_BUFFERS;
  };
  const uint32_t buffers = c.in->VideoBufferCount;
  // This comes before the mode check, so with no buffers even an invalid mode is answered as not
  // enough buffers.
  if (buffers == 0) return not_enough();
  if (mode < HWL_VC_BUFF_SINGLE || mode > HWL_VC_BUFF_TRIPLE) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffSwitchMode: Invalid param\r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t type = capture_type(c);
  // Buffers needed, indexed by mode, with entry 0 unused. Capture type 3 needs 2 for single, 4 for
  // double and 3 for triple; any other type needs 1 for single and 2 for double. The range check
  // above keeps the index inside the table.
  static constexpr uint32_t kNeededType3[4] = {0, 2, 4, 3};
  static constexpr uint32_t kNeededOther[4] = {0, 1, 2, 0};
  if (buffers < (type == 3 ? kNeededType3 : kNeededOther)[mode]) return not_enough();
  // Triple switching exists for capture type 3 only. Its 0 in the other table lets the request
  // pass the count test, so that it is refused here as a bad parameter and not as a shortage of
  // buffers.
  if (mode == HWL_VC_BUFF_TRIPLE && type != 3) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffSwitchMode: Invalid\r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  VcSetBufferSwitchMode(c.chip, c.unit, mode);
  Hwl_DebugPrint(HWL_VC, 5, "Leaving HwlVc_SetVideoBuffSwitchMode\r\n");
  return HWL_OK;
}

int HwlVc_GetVideoBuffSwitchMode(HWL_HANDLE handle, uint32_t* mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, false, true);
  VcGetBufferSwitchMode(c.chip, c.unit, mode);
  return HWL_OK;
}

// ---- Formats -------------------------------------------------------------------------------

int HwlVc_SetVideoFormat(HWL_HANDLE handle, uint32_t format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (format != 11 && format != 12) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  return VcSetVideoFormat(c.chip, c.unit, format);
}

int HwlVc_GetVideoFormat(HWL_HANDLE handle, uint32_t* format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!format) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, false, true);
  return VcGetVideoFormat(c.chip, c.unit, format);
}

int HwlVc_SetVbiFormat(HWL_HANDLE handle, uint32_t format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_SetVbiFormat: Invalid open mode\r\n")) return r;
  if (format < 20 || format > 22) return HWL_ERROR_BAD_PARAMETER;
  // The message numbers the formats from 0, so 20, 21 and 22 go out as 0, 1 and 2.
  const uint32_t word = format - 20;
  return FwHki_Send(c.context, VcPayloadWord(c.unit, VC_HKI_SET_DATA_FORMAT_VBI, 1), &word);
}

int HwlVc_GetVbiFormat(HWL_HANDLE handle, uint32_t* format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_GetVbiFormat: Invalid open mode\r\n")) return r;
  if (!format) return HWL_ERROR_NULL_POINTER;
  uint32_t length = 1, reply = 0;
  const int r = VcHki_SendReceive(c.context, c.unit, VC_HKI_GET_DATA_FORMAT_VBI, &length, &reply);
  if (r != HWL_OK) return r;
  // Replies 0 and 1 become formats 20 and 21. A larger one is answered with an error and the
  // caller's variable stays unwritten.
  if (reply > 1) return kVcErrorOutOfRange;
  *format = 20 + reply;
  return HWL_OK;
}

int HwlVc_SetStreamFormat(HWL_HANDLE handle, uint32_t format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (format < 1 || format > 4) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  // Stream formats 1 and 2 share surface format 12, and 3 and 4 share 6. The record is updated
  // before the chip call, whose result is the answer.
  c.in->SurfaceFormat = format <= 2 ? 12 : 6;
  return VcSetStreamFormat(c.chip, c.unit, format);
}

int HwlVc_GetStreamFormat(HWL_HANDLE handle, uint32_t* format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!format) return HWL_ERROR_NULL_POINTER;
  return VcGetStreamFormat(c.chip, c.unit, format);
}

// The switch is only recorded in the instance. This call writes no register and sends no message,
// so it has no effect on the unit by itself.
int HwlVc_Set10to8BitConversion(HWL_HANDLE handle, uint32_t on) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (on > 1) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  c.in->Convert10To8 = on;
  return HWL_OK;
}

// The ratios are not checked here: the range is left to VcSetDownScaleRatio, whose result the
// caller gets.
int HwlVc_SetCapDownScaleRatio(HWL_HANDLE handle, uint32_t horizontal, uint32_t vertical) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  return VcSetDownScaleRatio(c.chip, c.unit, horizontal, vertical);
}

int HwlVc_SetFieldPolarityInvert(HWL_HANDLE handle, uint32_t on) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, false, true);
  VcSetFieldPolarityInvert(c.chip, c.unit, on);
  return HWL_OK;
}

int HwlVc_GetFieldPolarityInvert(HWL_HANDLE handle, uint32_t* on) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!on) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, false, true);
  return VcGetFieldPolarityInvert(c.chip, c.unit, on);
}

// ---- Rectangles ---------------------------------------------------------------------------

int HwlVc_SetVideoRectangle(HWL_HANDLE handle, HWL_RECT rect) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  Hwl_DebugPrint(8, 5, "HwlVc_SetVideoRectangle() Top %d, Left %d, Width %d, Height %d\n", rect.top, rect.left,
                 rect.width, rect.height);
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_SetVideoRectangle: Invalid open mode\r\n")) return r;
  // The rectangle is not changed while the unit captures. The request is dropped with a debug
  // message and the answer is still HWL_OK, so a caller who needs to know must stop capture first
  // or read the rectangle back.
  if (capturing(c)) {
    Vc_PrintStoppedError("HwlVc_SetVideoRectangle");
    return HWL_OK;
  }
  VcSetVideoRectangle(c.chip, c.unit, rect);
  return HWL_OK;
}

int HwlVc_GetVideoRectangle(HWL_HANDLE handle, HWL_RECT* rect) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!rect) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_GetVideoRectangle: Invalid open mode\r\n")) return r;
  return VcGetVideoRectangle(c.chip, c.unit, rect);
}

int HwlVc_SetVbiRectangle(HWL_HANDLE handle, HWL_RECT rect) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_SetVbiRectangle: Invalid open mode\r\n")) return r;
  // Same rule as for the video rectangle: while capturing, the new value is dropped, a message is
  // printed and HWL_OK is returned.
  if (capturing(c)) {
    Vc_PrintStoppedError("HwlVc_SetVbiRectangle");
    return HWL_OK;
  }
  VcSetVbiRectangle(c.chip, c.unit, rect);
  return HWL_OK;
}

int HwlVc_GetVbiRectangle(HWL_HANDLE handle, HWL_RECT* rect) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!rect) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_GetVbiRectangle: Invalid open mode\r\n")) return r;
  VcGetVbiRectangle(c.chip, c.unit, rect);
  return HWL_OK;
}

// ---- ANC width and packets ------------------------------------------------------------------

int HwlVc_SetANCWidth(HWL_HANDLE handle, const uint32_t* width) {
  // Checked before the handle, so a null width answers 6 even when the handle is bad too.
  if (!width) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid width\r\n", "HwlVc_SetANCWidth");
    return 6;
  }
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::AncOpen, nullptr)) return r;
  // The width follows the rule of the rectangles: it is left unchanged during capture and the call
  // still answers HWL_OK.
  if (capturing(c)) {
    Vc_PrintStoppedError("HwlVc_SetANCWidth");
    return HWL_OK;
  }
  VcSetAncWidth(c.chip, c.unit, *width);
  return HWL_OK;
}

int HwlVc_GetANCWidth(HWL_HANDLE handle, uint32_t* width) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!width) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::AncOpen, nullptr)) return r;
  return VcGetAncWidth(c.chip, c.unit, width);
}

int HwlVc_GetANCPitch(HWL_HANDLE handle, uint32_t* pitch) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!pitch) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::AncOpen, nullptr)) return r;
  *pitch = VcGetAncPitch(c.chip, c.unit);
  return HWL_OK;
}

int HwlVc_GetANCInfo(HWL_HANDLE handle, HwlVcAncInfo* info) {
  if (!info) return HWL_ERROR_NULL_POINTER;
  // Cleared before anything can fail, so a caller who ignores the result finds an empty list and
  // no stale packets.
  info->count = 0;
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!c.in->AncOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid open mode\r\n", "HwlVc_GetANCInfo");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  // Nine words: the packet count, then up to eight packet words.
  uint32_t length = 9, reply[9] = {};
  const int r = VcHki_SendReceive(c.context, c.unit, VC_HKI_GET_ANC_INFO, &length, reply);
  if (r != HWL_OK) return r;
  // The count comes from the kernel side, so it is capped at 8. A larger one would run past both
  // the reply and the arrays of the record.
  const uint32_t n = reply[0] < 8 ? reply[0] : 8;
  info->count = n;
  for (uint32_t i = 0; i < n; ++i) {
    // Packet word i sits at reply[i + 1]. A word of 0x12345678 gives low 0x78, second 0x56 and
    // high 0x1234.
    info->low[i] = static_cast<uint8_t>(reply[i + 1]);
    info->second[i] = static_cast<uint8_t>(reply[i + 1] >> 8);
    info->high[i] = static_cast<uint16_t>(reply[i + 1] >> 16);
  }
  return HWL_OK;
}

int HwlVc_GetGamutData(HWL_HANDLE handle, uint32_t** data) {
  VcInstance* in = nullptr;
  HwlProcessContext* context = nullptr;
  uint32_t unit = 0;
  if (Vc_GetContexts(handle, &in, &context, nullptr, nullptr, nullptr, nullptr, &unit) != HWL_OK) {
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!data) return HWL_ERROR_NULL_POINTER;
  // The reply is 32 bytes at most and is read as bytes below: the first is the length and the
  // gamut bytes follow it.
  uint32_t length = 8, block[8] = {};
  const int r = VcHki_SendReceive(context, unit, VC_HKI_GET_GAMUT_DATA, &length, block);
  std::printf("I am after sending the message\n");
  if (r != HWL_OK) return r;
  std::printf("send message is successful\n");
  const auto* bytes = reinterpret_cast<const uint8_t*>(block);
  // The length byte is capped at the size of the instance's array so that the copy cannot overrun
  // it.
  const uint32_t n = bytes[0] < sizeof in->GamutData ? bytes[0] : sizeof in->GamutData;
  // The data is kept in the instance and the caller receives a pointer to this length word, not a
  // copy. The next successful call overwrites what the pointer shows, and the pointer must not
  // outlive the instance.
  in->GamutDataLength = n;
  std::memcpy(in->GamutData, bytes + 1, n);
  *data = &in->GamutDataLength;
  return HWL_OK;
}

// ---- Where the unit is --------------------------------------------------------------------

int HwlVc_GetCurrentVideoBuffer(HWL_HANDLE handle, uint32_t* address) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!address) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::VideoOpen, nullptr)) return r;
  uint32_t slot_bit = 0;
  if (int r = VcGetCurrentVideoBuffer(c.chip, c.unit, &slot_bit)) return r;
  const uint32_t type = capture_type(c);
  // Turns the one-bit slot mask into a buffer index: 1, 2, 4 and 8 give 0, 1, 2 and 3. Capture
  // type 4 uses slots 0 and 2 only. With any other mask or type the index stays -1 and the
  // caller's address is not written, although the answer is HWL_OK.
  int index = -1;
  if (type >= 1 && type <= 3) {
    index = slot_bit == 1 ? 0 : slot_bit == 2 ? 1 : slot_bit == 4 ? 2 : slot_bit == 8 ? 3 : -1;
  } else if (type == 4) {
    index = slot_bit == 1 ? 0 : slot_bit == 4 ? 2 : -1;
  }
  if (index >= 0) *address = c.in->Plane1Buffers[index];
  return HWL_OK;
}

// Answers with the buffer before the one the unit is writing, that is, the last one it moved on
// from. The search compares addresses, so it depends on the set the instance holds matching what
// the unit was given.
int HwlVc_GetCurrentVbiBuffer(HWL_HANDLE handle, uint32_t* address) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!address) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::VbiOpen, "HwlVc_GetCurrentVbiBuffer: Invalid open mode\r\n")) return r;
  uint32_t writing = 0;
  if (int r = VcGetCurrentVbiBuffer(c.chip, c.unit, &writing)) return r;
  const uint32_t count = c.in->VbiBufferCount;
  uint32_t i = 0;
  while (i < kVcMaxBuffers && c.in->VbiBuffers[i] != writing) ++i;
  // The search covers every slot, so a match at or beyond the count is a leftover from a longer,
  // earlier set and is refused. The test also rejects a count of 0, which would make the modulo
  // below divide by zero. With four buffers, writing slot 0 gives (0 + 3) % 4 = 3, and writing
  // slot 2 gives 1.
  if (i >= count) return HWL_VC_ERROR_BUFFER_NOT_FOUND;
  *address = c.in->VbiBuffers[(i + count - 1) % count];
  return HWL_OK;
}

int HwlVc_GetCurrentLine(HWL_HANDLE handle, uint32_t* line) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!line) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_GetCurrentLine: Invalid open mode\r\n")) return r;
  return VcGetCurrentLine(c.chip, c.unit, line);
}

// Unlike the current line, the field can be read whatever capture types the instance opened.
int HwlVc_GetCurrentfield(HWL_HANDLE handle, uint32_t* field) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!field) return HWL_ERROR_NULL_POINTER;
  return VcGetCurrentField(c.chip, c.unit, field);
}

// ---- One-shot capture -------------------------------------------------------------------------

int HwlVc_SetOneShotBuffer(HWL_HANDLE handle, const uint32_t* offsets, uint32_t pitch) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_SetOneShotBuffer: Invalid open mode\r\n")) return r;
  if (!offsets) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetOneShotBuffer: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The height of the capture rectangle now in force sizes the buffer, so the rectangle has to be
  // set before this call. A pitch of 1440 and 240 lines give 345600 bytes; if the read stores
  // nothing, the size is 0.
  HWL_RECT rect{};
  VcGetVideoRectangle(c.chip, c.unit, &rect);
  c.in->OneShotPitch = pitch;
  c.in->OneShotPlane1Offset = offsets[0];
  c.in->OneShotPlane1Size = pitch * rect.height;
  // The address goes straight to the chip, from where HwlVc_OneShotTrigger reads it back when
  // multi-buffer mode is off. The buffer count of the planar one-shot set is left alone.
  VcSetOneShotAddress(c.chip, c.unit, offsets[0]);
  return HWL_OK;
}

int HwlVc_SetOneShotFrameType(HWL_HANDLE handle, uint32_t type) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_SetOneShotFrameType: Invalid open mode\r\n")) return r;
  if (type < 1 || type > 3) return HWL_ERROR_BAD_PARAMETER;
  return VcSetOneShotFrameType(c.chip, c.unit, type);
}

int HwlVc_GetOneShotFrameType(HWL_HANDLE handle, uint32_t* type) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_GetOneShotFrameType: Invalid open mode\r\n")) return r;
  if (!type) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetOneShotFrameType: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  return VcGetOneShotFrameType(c.chip, c.unit, type);
}

// Arms a one-shot capture, through the chip in multi-buffer mode and through a message to the
// kernel side otherwise. A nonzero flag also requires a plane-2 address in every slot.
int HwlVc_OneShotTrigger(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  VcInstance* in = c.in;
  if (int r = needs(in, &VcInstance::VideoOpen, "HwlVc_OneShotTrigger: Invalid open mode\r\n")) return r;
  const uint32_t count = in->OneShotBufferCount;
  // Bounds the loop below, which indexes the one-shot arrays. A count of 0 is allowed, because
  // HwlVc_SetOneShotBuffer gives an address without a count, and then no slot is checked.
  if (count > kVcMaxOneShotBuffers) return HWL_ERROR_BAD_PARAMETER;
  for (uint32_t i = 0; i < count; ++i) {
    // An address of 0 counts as a missing buffer, so a planar set whose first buffer starts at
    // offset 0 is refused.
    if (!in->OneShotPlane1Buffers[i] || (flag && !in->OneShotPlane2Buffers[i])) return HWL_ERROR_BAD_PARAMETER;
  }
  if (in->MultiBufferModeEn) {
    VcProgramOneShotMultiBuffer(c.chip, c.unit, in->OneShotPlane1Offset, in->OneShotPlane2Offset, count);
  } else {
    uint32_t current = 0;
    VcGetOneShotAddress(c.chip, c.unit, &current);
    const bool two = count >= 2;
    // Words 2 and 3 carry the plane offsets only when the set has two or more buffers and are 0
    // for a single one. The first word is the address the chip holds now, not the one stored in
    // the instance.
    const uint32_t request[6] = {
        current, in->OneShotPlane2Offset, two ? in->OneShotPlane1Offset : 0u, two ? in->OneShotPlane2Offset : 0u, 1,
        flag};
    VcHki_Send(c.context, c.unit, VC_HKI_ONE_SHOT, 6, request);
  }
  // Done after arming on both paths, with the instance passed in. HwlVc_GetOneShotTriggerStatus
  // repeats the update once the shot's plane-1 size is cleared.
  return VcUpdateMemoryProtection(c.chip, c.unit, in);
}

// A flag of 0 means that plane-2 addresses are not required.
int HwlVc_OneShotTriggerNow(HWL_HANDLE handle) { return HwlVc_OneShotTrigger(handle, 0); }

int HwlVc_GetOneShotTriggerStatus(HWL_HANDLE handle, uint32_t* status) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!status) return HWL_ERROR_NULL_POINTER;
  if (int r = needs(c.in, &VcInstance::VideoOpen, "HwlVc_GetOneShotTriggerStatus: Invalid open mode\r\n")) return r;
  if (int r = VcGetOneShotStatus(c.chip, c.unit, status)) return r;
  // Only status 1 has a follow-up, so this getter is not a pure read: polling it is what clears
  // the stored size and updates the protection.
  if (*status != 1) return HWL_OK;
  // The size must be 0 before the update below, which works from the instance. A new shot that
  // relies on this size needs its buffer set again first.
  c.in->OneShotPlane1Size = 0;
  return VcUpdateMemoryProtection(c.chip, c.unit, c.in);
}
