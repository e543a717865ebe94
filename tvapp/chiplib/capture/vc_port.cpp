// Capture-port settings: the input source, port mode, bus, width, clock,
// sync polarities, data enable, colour space and pixel format, byte order
// and the colour characteristics of a unit's input, the data-bus query by
// name and the capture ADC's dither table.
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Accepts the single bits 1, 2, 4 and 8 and the run 16 to 21, so 3 and 9 are refused. Both
// port-mode setters ask before they lock or record anything, which is why a refused mode leaves
// the instance's PortMode as it was.
bool valid_port_mode(uint32_t mode) {
  switch (mode) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return true;
    default: return false;
  }
}

// A video-format index the port takes: a format of kind 0, or one of the
// listed panel formats.
bool valid_format_index(uint32_t index) {
  // Must come before the lookup: the index goes straight into DispModeTable on the next line.
  if (index >= kDispModes) return false;
  const uint32_t kind = DispModeKindOf(DispModeTable[index]);
  // An entry of this kind passes whatever its index. Index 0 is taken this way, as it is not in
  // the list below.
  if (kind == kDispKindUnknown) return true;
  // The list below applies to entries of this one kind only; a format of a further kind is refused
  // even if its index were listed.
  if (kind != kDispKindDvi) return false;
  switch (index) {
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 20:
    case 23:
    case 79:
    case 84:
    case 85:
    case 86:
    case 87:
    case 89:
    case 90:
    case 92:
    case 93: return true;
    default: return false;
  }
}

// The bus-used field of a bus number, or -1 for one the port does not take.
int bus_field(uint32_t bus) {
  // Several bus numbers share one field, so the mapping cannot be reversed: 13 and 2 both give 1,
  // 4 gives 3, and 5 gives -1. A new bus number needs a case here before HwlVc_SetCapBusUsed takes
  // it.
  switch (bus) {
    case 1:
    case 7:
    case 10:
    case 12: return 0;
    case 2:
    case 6:
    case 8:
    case 11:
    case 13: return 1;
    case 3:
    case 9:
    case 14: return 2;
    case 4: return 3;
    default: return -1;
  }
}

}  // namespace

// ---- Source and port mode ----------------------------------------------------------------

int HwlVc_SetCapPortInpSrc(HWL_HANDLE handle, uint32_t source) {
  VcCall c;
  // The handle is judged before the other arguments, so a bad handle with a bad source reports the
  // handle. Vc_Enter also fills c, which the lines below depend on.
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (source < 1 || source > 6) return HWL_ERROR_BAD_PARAMETER;
  // The locks last until the function returns, so the instance's record and the unit's setting
  // change under the same hold.
  VcLocks locks(c.pd, true, true);
  // Keeps the caller's own number. The getter asks the unit instead, and the two can differ:
  // source 1 stays 1 here but reads back as 3.
  c.in->CapPortSource = source;
  return VcSetCapPortInpSrc(c.chip, c.unit, source);
}

int HwlVc_GetCapPortInpSrc(HWL_HANDLE handle, uint32_t* source) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!source) return HWL_ERROR_NULL_POINTER;
  return VcGetInputSource(c.chip, c.unit, source);
}

int HwlVc_SetCapturePortMode(HWL_HANDLE handle, uint32_t mode) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!valid_port_mode(mode)) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, true, true);
  // Only the mode is recorded. PortModeChannel keeps the index from the last
  // HwlVc_SetCapturePortModeEx, while the call below gets HWL_VIDEO_FMT_UNKNOWN in its place.
  c.in->PortMode = mode;
  return VcSetCapturePortMode(c.chip, c.unit, mode, HWL_VIDEO_FMT_UNKNOWN);
}

int HwlVc_SetCapturePortModeEx(HWL_HANDLE handle, uint32_t mode, uint32_t format_index) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // Both values are checked before either is stored, so a good mode with a bad format changes
  // neither field. After 16/93 is accepted, a refused 16/24 still leaves 16 and 93 to be read.
  if (!valid_format_index(format_index) || !valid_port_mode(mode)) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, true, true);
  c.in->PortModeChannel = format_index;
  c.in->PortMode = mode;
  return VcSetCapturePortMode(c.chip, c.unit, mode, format_index);
}

// Answers from the instance's record, not from the registers, so it returns what the setters last
// stored.
int HwlVc_GetCapturePortMode(HWL_HANDLE handle, uint32_t* mode, uint32_t* format_index) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode || !format_index) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetCapturePortMode: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *mode = c.in->PortMode;
  *format_index = c.in->PortModeChannel;
  return HWL_OK;
}

int HwlVc_GetPortMode(HWL_HANDLE handle, uint32_t* mode) {
  // The full getter refuses a null format_index, so a throwaway variable stands in for it. A null
  // mode is still refused there, with the message that names HwlVc_GetCapturePortMode.
  uint32_t scratch = 0;
  return HwlVc_GetCapturePortMode(handle, mode, &scratch);
}

// ---- Width, bus and clock ------------------------------------------------------------------

int HwlVc_SetCapPortWidth(HWL_HANDLE handle, uint32_t width) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (width != HWL_VC_CAP_PORT_WIDTH8 && width != HWL_VC_CAP_PORT_WIDTH16) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  // With the check above leaving just two widths, the comparison is enough to turn the width into
  // the on/off flag the unit takes.
  return VcSetPortWidth16(c.chip, c.unit, width == HWL_VC_CAP_PORT_WIDTH16);
}

int HwlVc_GetCapPortWidth(HWL_HANDLE handle, uint32_t* width) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!width) return HWL_ERROR_NULL_POINTER;
  uint32_t wide = 0;
  // A failed read returns its own error code and leaves the caller's width untouched.
  if (int r = VcGetPortWidth16(c.chip, c.unit, &wide)) return r;
  *width = wide ? HWL_VC_CAP_PORT_WIDTH16 : HWL_VC_CAP_PORT_WIDTH8;
  return HWL_OK;
}

int HwlVc_SetCapBusUsed(HWL_HANDLE handle, uint32_t bus) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // Translated before the locks are taken, so an unknown bus number is refused without touching
  // the unit.
  const int field = bus_field(bus);
  if (field < 0) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  return VcSetBusUsed(c.chip, c.unit, static_cast<uint32_t>(field));
}

// Returns the field and not the bus number given to the setter: after bus 13 it reads 1, after bus
// 9 it reads 2.
int HwlVc_GetCapBusUsed(HWL_HANDLE handle, uint32_t* bus) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!bus) return HWL_ERROR_NULL_POINTER;
  return VcGetBusUsed(c.chip, c.unit, bus);
}

int HwlVc_SetCapClk(HWL_HANDLE handle, uint32_t clock) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // Comes before the range check, so during capture even an out-of-range clock is answered with
  // kVcErrorStreaming and the clock setting stays as it is.
  if (VcCheckRunning(c.chip, c.unit) != HWL_OK) {
    Vc_PrintStoppedError("HwlVc_SetCapClk");
    return kVcErrorStreaming;
  }
  if (clock < 1 || clock > 14) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, true, true);
  // The unit counts from zero: clock 3 is stored as 2 and clock 14 as 13.
  return VcSetCapClk(c.chip, c.unit, clock - 1);
}

int HwlVc_GetCapClk(HWL_HANDLE handle, uint32_t* clock) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!clock) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, true, true);
  uint32_t nibble = 0;
  VcGetCapClk(c.chip, c.unit, &nibble);
  // Only nibbles 0 to 7 are reported, as clocks 1 to 8. The setter takes clocks up to 14, so clock
  // 12, stored as 11, comes back as 0 with an error.
  if (nibble > 7) {
    *clock = 0;
    return HWL_ERROR_BAD_PARAMETER;
  }
  *clock = nibble + 1;
  return HWL_OK;
}

// ---- Syncs, data enable, colour --------------------------------------------------------------

int HwlVc_SetCaptureHVSyncPolarity(HWL_HANDLE handle, uint32_t horizontal, uint32_t vertical) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (horizontal > 1 || vertical > 1) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, true, true);
  return VcSetSyncPolarity(c.chip, c.unit, horizontal, vertical);
}

int HwlVc_GetCaptureHVSyncPolarity(HWL_HANDLE handle, uint32_t* horizontal, uint32_t* vertical) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!horizontal || !vertical) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, true, true);
  return VcGetSyncPolarity(c.chip, c.unit, horizontal, vertical);
}

int HwlVc_CapDeAvailable(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  // Any nonzero flag means on. The getter uses another encoding, 1 for on and 2 for off, so a flag
  // of 5 reads back as 1 and a flag of 0 as 2.
  return VcSetDataEnable(c.chip, c.unit, flag != 0);
}

int HwlVc_GetCapDeAvailable(HWL_HANDLE handle, uint32_t* flag) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!flag) return HWL_ERROR_NULL_POINTER;
  uint32_t on = 0;
  if (int r = VcGetDataEnable(c.chip, c.unit, &on)) return r;
  *flag = on ? 1 : 2;
  return HWL_OK;
}

int HwlVc_SetPixelColorFormat(HWL_HANDLE handle, uint32_t format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (format != HWL_VC_CAP_VIDEO_FORMAT422 && format != HWL_VC_CAP_VIDEO_FORMAT444) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  // SurfaceFormat has to follow the unit's 444 setting, so both change under one hold of the lock:
  // 6 goes with 444 and 12 with 422.
  c.in->SurfaceFormat = format == HWL_VC_CAP_VIDEO_FORMAT444 ? 6 : 12;
  return VcSet444(c.chip, c.unit, format == HWL_VC_CAP_VIDEO_FORMAT444);
}

int HwlVc_GetPixelColorFormat(HWL_HANDLE handle, uint32_t* format) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!format) return HWL_ERROR_NULL_POINTER;
  uint32_t on = 0;
  if (int r = VcGet444(c.chip, c.unit, &on)) return r;
  *format = on ? HWL_VC_CAP_VIDEO_FORMAT444 : HWL_VC_CAP_VIDEO_FORMAT422;
  return HWL_OK;
}

int HwlVc_SetInputColorSpace(HWL_HANDLE handle, uint32_t space) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // The argument is unsigned, so the upper bound alone is enough: 0 and
  // HWL_VC_CAP_VIDEO_COLOR_RGB, which is 1, pass and 2 is refused.
  if (space > HWL_VC_CAP_VIDEO_COLOR_RGB) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, true, true);
  return VcSetVideoInColorSpace(c.chip, c.unit, space);
}

int HwlVc_GetInputColorSpace(HWL_HANDLE handle, uint32_t* space) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!space) return HWL_ERROR_NULL_POINTER;
  return VcGetVideoInColorSpace(c.chip, c.unit, space);
}

// ---- Byte order, aspect ratio, colour characteristics ------------------------------------------

int HwlVc_SetDDRFlipBytes(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // Declared ahead of the guard because locals are destroyed in reverse order: the guard goes
  // first and this object after it.
  VcLockUse use(c.pd);
  VyrCoreMutexGuard process_lock;
  // Takes the process lock directly instead of through VcLocks, so that a failure to get it can be
  // reported as HWL_ERROR_CORE_DRIVER before the unit is touched.
  if (process_lock.take(c.pd->ProcessLock) != 0) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetDDRFlipBytes: Core Driver error\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return VcSetByteSwap(c.chip, c.unit, flag);
}

int HwlVc_GetDDRFlipBytes(HWL_HANDLE handle, uint32_t* flag) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!flag) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetDDRFlipBytes: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  return VcGetByteSwap(c.chip, c.unit, flag);
}

int HwlVc_SetAspectRatio(HWL_HANDLE handle, uint32_t code) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // The code is only remembered for the getter; it is neither checked nor passed on to the unit
  // here.
  c.in->AspectRatio = code;
  return HWL_OK;
}

int HwlVc_GetCapturePortAsapectRatio(HWL_HANDLE handle, uint32_t* code) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!code) return HWL_ERROR_NULL_POINTER;
  *code = c.in->AspectRatio;
  return HWL_OK;
}

int HwlVc_SetColorConvTransferCharacteristics(HWL_HANDLE handle, uint32_t space) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (space != 1 && space != 2 && space != 3 && space != 7 && space != 8) return HWL_ERROR_BAD_PARAMETER;
  VcLocks locks(c.pd, false, true);
  // Recorded in the instance without a call to the unit. The getter below does not read this
  // field: it translates TransferCharacteristics.
  c.in->SourceSpace = space;
  return HWL_OK;
}

int HwlVc_GetColorConvTransferCharacteristics(HWL_HANDLE handle, uint32_t* space) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!space) return HWL_ERROR_NULL_POINTER;
  switch (c.in->TransferCharacteristics) {
    case 1: *space = 2; return HWL_OK;
    case 4: *space = 3; return HWL_OK;
    case 8: *space = 1; return HWL_OK;
    // The output is cleared along with the error, so a caller never goes on with a stale value:
    // code 6 gives 0.
    default: *space = 0; return HWL_ERROR_BAD_PARAMETER;
  }
}

// ---- Chip-wide operations ------------------------------------------------------------------------

int HwlVc_GetCapturePortDataBus(HwlProcessContext* context, uint32_t name, uint32_t* bus) {
  if (!context || !context->frame) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetCapturePortDataBus: null context\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!bus) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetCapturePortDataBus: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Only the low byte picks the unit; the flag bits above it are ignored. For example 0x48 is 72
  // and belongs to unit 0, while 0x90 is 144, lies in none of the ranges and is refused.
  const uint32_t low = name & 0xFFu;
  uint32_t unit = 0;
  if ((low >= 16 && low <= 31) || (low >= 64 && low <= 79)) {
    unit = 0;
  } else if (low >= 32 && low <= 47) {
    unit = 1;
  } else {
    return HWL_VC_ERROR_INVALID_BUS;
  }
  uint32_t bits = 0;
  if (int r = VcGetBusSelect(context->frame->chip, unit, &bits)) return r;
  const uint32_t recorded = HwlFramexVcUnit(context->frame, unit)->BusMode;
  // The register and the record in the shared frame must agree before a bus is named.
  // HwlVc_SetCapBusUsed changes the register alone, so a bus set that way can end in this
  // mismatch.
  if (bits != recorded) return HWL_VC_ERROR_BUS_MISMATCH;
  // Just 0 and 4 stand for a single bus. When a unit was opened with both buses, the record holds
  // another value and there is no one bus to return.
  if (recorded != 0 && recorded != 4) return HWL_VC_ERROR_INVALID_BUS;
  *bus = recorded == 4 ? HWL_VC_PORT_HBUS : HWL_VC_PORT_LBUS;
  return HWL_OK;
}

int HwlVcAdc_SetDitherLut(HWL_HANDLE handle, const uint32_t* table) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!table) return HWL_ERROR_NULL_POINTER;
  const int chip = static_cast<int>(c.chip);
  // A local copy, because the allocator takes a pointer: whatever it writes there does not reach
  // the shared frame.
  uint32_t channel = c.context->frame->channel;
  uint32_t offset = 0;
  void* block = VyrCore_VideoMemAlloc(chip, &channel, kVcDitherLutBytes, 4, &offset, 1);
  if (!block) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Could not allocate memory (%d) for HKD comm.\n", "HwlVcAdc_SetDitherLut",
                   static_cast<int>(kVcDitherLutBytes));
    return kVcErrorFailed;
  }
  VyrCore_VideoMemSetName(block, "DITHER LUT buffer");
  // The length is fixed and the caller passes none, so the table must hold at least
  // kVcDitherLutBytes bytes.
  std::memcpy(block, table, kVcDitherLutBytes);
  // Belongs between the copy and the message: the other side may read the block as soon as it is
  // told of it.
  VyrCore_VideoMemCacheInvalidate(chip, block, kVcDitherLutBytes);
  // The table's second word chooses between the two messages; the table itself is sent the same
  // way for both.
  const uint32_t id = table[1] ? VC_HKI_SET_ADC_DITHER_LUT_2 : VC_HKI_SET_ADC_DITHER_LUT;
  uint32_t reply_word = VcMessageWord(c.unit, id);
  // The payload is one word, the block's offset, since the CPU pointer means nothing to the
  // receiver. The call waits for the reply, which keeps the block allocated in the meantime.
  const int r =
      FwHki_SendReceive(c.context, VcPayloadWord(c.unit, id, 1), &offset, &reply_word, nullptr, kVcReplyTimeoutMs);
  // Reached whether the exchange worked or not, so the block is released on both paths before the
  // result is looked at.
  VyrCore_VideoMemSetName(block, nullptr);
  VyrCore_VideoMemFree(chip, block);
  return r == HWL_OK ? HWL_OK : kVcErrorFailed;
}
