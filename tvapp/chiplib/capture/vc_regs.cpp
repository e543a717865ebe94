// The capture units' register routines: one register field each (see
// vc_regs.h).
#include <initializer_list>

#include "tvapp/chiplib/capture/vc_regs.h"

#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

constexpr bool bad(uint32_t unit) { return unit >= kVcUnits; }
const VcUnitRegs& regs(uint32_t unit) { return kVcRegs[unit]; }

// The bits `mask` of a register as 0 or 1.
uint32_t flag(uint32_t chip, uint32_t offset, uint32_t mask) { return (VcRead(chip, offset) & mask) ? 1u : 0u; }
// Any nonzero value counts as on, and all bits of the mask take the same state.
void set_flag(uint32_t chip, uint32_t offset, uint32_t mask, uint32_t on) {
  VcModify(chip, offset, mask, on ? mask : 0u);
}

}  // namespace

uint32_t VcRead(uint32_t chip, uint32_t offset) { return VyrCore_ReadReg32(static_cast<int>(chip), offset); }

void VcWrite(uint32_t chip, uint32_t offset, uint32_t value) {
  VyrCore_WriteReg32(static_cast<int>(chip), offset, value);
}

// Clearing happens before setting, so a bit named in both ends up set. Clearing 0xE and setting
// 0x2 turns 0x1D into 0x13. It is a read followed by a write with no lock of its own, so callers
// changing the same register must not overlap.
void VcModify(uint32_t chip, uint32_t offset, uint32_t clear, uint32_t set) {
  VcWrite(chip, offset, (VcRead(chip, offset) & ~clear) | set);
}

// ---- Capture control --------------------------------------------------------------------

int VcSetCaptureType(uint32_t chip, uint32_t unit, uint32_t type, uint32_t* ext) {
  // An unknown type, like a bad unit, returns HWL_OK and changes neither the register nor ext.
  if (bad(unit)) return HWL_OK;
  const uint32_t r = regs(unit).capture_control;
  constexpr uint32_t kBit4 = 1u << 4, kBit5 = 1u << 5;
  switch (type) {
    // Types 1 and 2 both clear bits 4 and 5 and differ in kVcCcType1, which is set for type 2 and
    // cleared for type 1 despite its name.
    case 1: VcModify(chip, r, kVcCcType1 | kBit4 | kBit5, 0); break;
    case 2: VcModify(chip, r, kBit4 | kBit5, kVcCcType1); break;
    case 3: VcModify(chip, r, kBit5, kBit4); break;
    case 4: VcModify(chip, r, kBit4, kBit5); break;
    case 5: VcModify(chip, r, kBit5, kBit4 | kVcCcType5); break;
    default: return HWL_OK;
  }
  // Types 3 and 5 leave the same pattern in bits 4 and 5, so the caller has to keep this flag and
  // hand it back to VcGetCaptureType. The pointer may be null when the distinction is not needed.
  if (ext) *ext = type == 5 ? 1u : 0u;
  return HWL_OK;
}

// Decodes the type field and uses ext for what the field does not show: value 1 is type 3 without
// ext and type 5 with it. Field value 3 is an error and leaves *type unwritten.
int VcGetCaptureType(uint32_t chip, uint32_t unit, uint32_t ext, uint32_t* type) {
  if (bad(unit) || !type) return kVcErrorFailed;
  const uint32_t cc = VcRead(chip, regs(unit).capture_control);
  switch ((cc & kVcCcTypeMask) >> kVcCcTypeShift) {
    case 0: *type = (cc & kVcCcType1) ? 2 : 1; return HWL_OK;
    case 1: *type = ext ? 5 : 3; return HWL_OK;
    case 2: *type = ext ? 5 : 4; return HWL_OK;
    default: return kVcErrorFailed;
  }
}

// Returns a mask of HWL_VC_* types. Zero stands both for nothing switched on and for a bad unit.
uint32_t VcGetEnabledTypes(uint32_t chip, uint32_t unit) {
  if (bad(unit)) return 0;
  const uint32_t cc = VcRead(chip, regs(unit).capture_control);
  return ((cc & kVcCcVideoOn) ? HWL_VC_VIDEO : 0u) | ((cc & kVcCcVbiOn) ? HWL_VC_VBI : 0u) |
         ((cc & kVcCcAncOn) ? HWL_VC_ANC : 0u);
}

namespace {
// Translates the public type mask into capture control bits. Types it does not know are dropped,
// so they cause neither an error nor a register change.
uint32_t type_bits(uint32_t types) {
  return ((types & HWL_VC_VIDEO) ? kVcCcVideoOn : 0u) | ((types & HWL_VC_VBI) ? kVcCcVbiOn : 0u) |
         ((types & HWL_VC_ANC) ? kVcCcAncOn : 0u);
}
}  // namespace

int VcSwitchTypesOn(uint32_t chip, uint32_t unit, uint32_t types) {
  if (bad(unit)) return HWL_OK;
  // The type bits go in before the running bit, so the unit does not start without its types
  // selected. Types that were already on stay on.
  VcModify(chip, regs(unit).capture_control, 0, type_bits(types));
  VcModify(chip, regs(unit).capture_start, 0, kVcStartRunning);
  return HWL_OK;
}

int VcSwitchTypesOff(uint32_t chip, uint32_t unit, uint32_t types) {
  if (bad(unit)) return HWL_OK;
  const uint32_t r = regs(unit).capture_control;
  // Each requested type is cleared by a register write of its own, in the order video, VBI, ANC.
  for (uint32_t t : {HWL_VC_VIDEO, HWL_VC_VBI, HWL_VC_ANC}) {
    if (types & t) VcModify(chip, r, type_bits(t), 0);
  }
  // The register is read again to see what is left. The running bit falls when no type remains:
  // switching video off while VBI is on keeps the unit running. Calling with no types also clears
  // the running bit if all types are already off.
  if ((VcRead(chip, r) & (kVcCcVideoOn | kVcCcVbiOn | kVcCcAncOn)) == 0) {
    VcModify(chip, regs(unit).capture_start, kVcStartRunning, 0);
  }
  return HWL_OK;
}

// Stores half of each ratio in a two-bit field, so 1 becomes 0, 2 becomes 1 and 4 becomes 2. A
// ratio of zero means leave that direction as it is, which allows changing one without knowing the
// other.
int VcSetDownScaleRatio(uint32_t chip, uint32_t unit, uint32_t horizontal, uint32_t vertical) {
  if (bad(unit)) return HWL_OK;
  const uint32_t r = regs(unit).capture_control;
  if (horizontal) VcModify(chip, r, 3u << 19, ((horizontal / 2) & 3u) << 19);
  if (vertical) VcModify(chip, r, 3u << 21, ((vertical / 2) & 3u) << 21);
  return HWL_OK;
}

int VcSetBufferSwitchMode(uint32_t chip, uint32_t unit, uint32_t mode) {
  if (bad(unit)) return HWL_OK;
  // Modes 1 to 3 are stored as 0 to 2. The number of buffers is not looked at here;
  // VcCheckBufferSwitch holds those rules and touches no register.
  if (mode < 1 || mode > 3) return kVcErrorFailed;
  VcModify(chip, regs(unit).capture_control, kVcCcSwitchMask, (mode - 1) << kVcCcSwitchShift);
  return HWL_OK;
}

int VcGetBufferSwitchMode(uint32_t chip, uint32_t unit, uint32_t* mode) {
  // A bad unit or null pointer returns HWL_OK without writing *mode, so the caller should
  // initialise it. A field value of 3 matches no mode and is reported as an error.
  if (bad(unit) || !mode) return HWL_OK;
  const uint32_t field = (VcRead(chip, regs(unit).capture_control) & kVcCcSwitchMask) >> kVcCcSwitchShift;
  if (field == 3) return kVcErrorFailed;
  *mode = field + 1;
  return HWL_OK;
}

int VcSetPlanarAndOption(uint32_t chip, uint32_t unit, uint32_t planar, uint32_t option) {
  if (bad(unit)) return kVcErrorFailed;
  // Both bits are written by one modification, so a caller changing one has to pass the present
  // state of the other too.
  VcModify(chip, regs(unit).capture_control, kVcCcPlanar | kVcCcOption,
           (planar ? kVcCcPlanar : 0u) | (option ? kVcCcOption : 0u));
  return HWL_OK;
}

int VcSetMultiBufferModeEn(uint32_t chip, uint32_t unit, uint32_t on) {
  if (bad(unit)) return kVcErrorFailed;
  // The mode may change only while the unit is stopped, so this returns kVcErrorStreaming before
  // touching anything if the running bit is set. Switch all types off first, which also drops that
  // bit.
  if (VcRead(chip, regs(unit).capture_start) & kVcStartRunning) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Must stop ALL capture modes before changing MultiBufferMode.\r\n",
                   "VcSetMultiBufferModeEn");
    return kVcErrorStreaming;
  }
  // The mode is held in two registers, bit 0 in one and bit 8 in the other, and both follow the
  // same flag.
  set_flag(chip, regs(unit).multi_buffer_enable, 1u << 0, on);
  set_flag(chip, regs(unit).multi_buffer_control, 1u << 8, on);
  return HWL_OK;
}

int VcSetVideoFormat(uint32_t chip, uint32_t unit, uint32_t format) {
  if (bad(unit)) return HWL_OK;
  // Format 11 is the set bit and 12 the cleared one; other values are refused. VcSetCapPortInpSrc
  // and VcSetCapturePortMode write the same bit, so the last caller decides.
  if (format != 11 && format != 12) return kVcErrorFailed;
  set_flag(chip, regs(unit).capture_control, kVcCcVideoFormat, format == 11);
  return HWL_OK;
}

int VcGetVideoFormat(uint32_t chip, uint32_t unit, uint32_t* format) {
  if (bad(unit) || !format) return HWL_OK;
  *format = flag(chip, regs(unit).capture_control, kVcCcVideoFormat) ? 11 : 12;
  return HWL_OK;
}

int VcSetStreamFormat(uint32_t chip, uint32_t unit, uint32_t format) {
  if (bad(unit)) return HWL_OK;
  // Formats 1 to 4 are stored as 0 to 3. The port mode table holds the raw field instead, so its
  // stream field 2 reads back through VcGetStreamFormat as format 3.
  if (format < 1 || format > 4) return kVcErrorFailed;
  VcModify(chip, regs(unit).capture_control, kVcCcStreamMask, (format - 1) << kVcCcStreamShift);
  return HWL_OK;
}

int VcGetStreamFormat(uint32_t chip, uint32_t unit, uint32_t* format) {
  if (bad(unit) || !format) return kVcErrorFailed;
  *format = ((VcRead(chip, regs(unit).capture_control) & kVcCcStreamMask) >> kVcCcStreamShift) + 1;
  return HWL_OK;
}

int VcSetOneShotFrameType(uint32_t chip, uint32_t unit, uint32_t type) {
  if (bad(unit)) return HWL_OK;
  if (type < 1 || type > 3) return kVcErrorFailed;
  // Types 2 and 3 both clear the bit, so a unit set to type 3 reads back as type 2.
  set_flag(chip, regs(unit).capture_control, kVcCcOneShotFrame, type == 1);
  return HWL_OK;
}

int VcGetOneShotFrameType(uint32_t chip, uint32_t unit, uint32_t* type) {
  if (bad(unit) || !type) return kVcErrorFailed;
  *type = flag(chip, regs(unit).capture_control, kVcCcOneShotFrame) ? 1 : 2;
  return HWL_OK;
}

// ---- Input control ----------------------------------------------------------------------

int VcSetFieldPolarityInvert(uint32_t chip, uint32_t unit, uint32_t on) {
  // Unlike the other flag setters for this register, this one refuses values above 1 rather than
  // treating them as on.
  if (bad(unit) || on > 1) return kVcErrorFailed;
  set_flag(chip, regs(unit).input_control, kVcIcFieldInvert, on);
  return HWL_OK;
}

int VcGetFieldPolarityInvert(uint32_t chip, uint32_t unit, uint32_t* on) {
  if (bad(unit) || !on) return kVcErrorFailed;
  *on = flag(chip, regs(unit).input_control, kVcIcFieldInvert);
  return HWL_OK;
}

namespace {

// Shared body of the single-bit input control setters below. They report a bad unit as
// HWL_ERROR_BAD_PARAMETER, whereas the matching getters use kVcErrorFailed.
int set_input_flag(uint32_t chip, uint32_t unit, uint32_t mask, uint32_t on) {
  if (bad(unit)) return HWL_ERROR_BAD_PARAMETER;
  set_flag(chip, regs(unit).input_control, mask, on);
  return HWL_OK;
}

int get_input_flag(uint32_t chip, uint32_t unit, uint32_t mask, uint32_t* on) {
  if (bad(unit) || !on) return kVcErrorFailed;
  *on = flag(chip, regs(unit).input_control, mask);
  return HWL_OK;
}

}  // namespace

int VcSetPortWidth16(uint32_t chip, uint32_t unit, uint32_t on) { return set_input_flag(chip, unit, kVcIcPort16, on); }
int VcGetPortWidth16(uint32_t chip, uint32_t unit, uint32_t* on) { return get_input_flag(chip, unit, kVcIcPort16, on); }

int VcSetBusUsed(uint32_t chip, uint32_t unit, uint32_t field) {
  if (bad(unit)) return HWL_ERROR_BAD_PARAMETER;
  // Just the low two bits of the value are used, so 5 is stored as 1 without an error.
  VcModify(chip, regs(unit).input_control, kVcIcBusMask, (field & 3u) << kVcIcBusShift);
  return HWL_OK;
}

int VcGetBusUsed(uint32_t chip, uint32_t unit, uint32_t* field) {
  if (bad(unit) || !field) return kVcErrorFailed;
  *field = (VcRead(chip, regs(unit).input_control) & kVcIcBusMask) >> kVcIcBusShift;
  return HWL_OK;
}

int VcSetByteSwap(uint32_t chip, uint32_t unit, uint32_t on) { return set_input_flag(chip, unit, kVcIcByteSwap, on); }
int VcGetByteSwap(uint32_t chip, uint32_t unit, uint32_t* on) { return get_input_flag(chip, unit, kVcIcByteSwap, on); }
int VcSetDataEnable(uint32_t chip, uint32_t unit, uint32_t on) {
  return set_input_flag(chip, unit, kVcIcDataEnable, on);
}
int VcGetDataEnable(uint32_t chip, uint32_t unit, uint32_t* on) {
  return get_input_flag(chip, unit, kVcIcDataEnable, on);
}
// This bit also enters the priority decision, as volume_per_field doubles the transfer volume when
// it is set. VcUpdateCapturePriority has to run again for a change to take effect there.
int VcSet444(uint32_t chip, uint32_t unit, uint32_t on) { return set_input_flag(chip, unit, kVcIc444, on); }
int VcGet444(uint32_t chip, uint32_t unit, uint32_t* on) { return get_input_flag(chip, unit, kVcIc444, on); }

int VcSetVideoInColorSpace(uint32_t chip, uint32_t unit, uint32_t rgb) {
  if (bad(unit) || rgb > 1) return HWL_ERROR_BAD_PARAMETER;
  Hwl_DebugPrint(HWL_VC, 3, "%s: pColorSpace=%d\n", "VcSetVideoInColorSpace", static_cast<int>(rgb));
  const uint32_t r = regs(unit).input_control;
  // The 444 bit is set in both branches; what differs is the RGB bit and bits 20 and 21.
  // VcSetCapPortInpSrc reads the RGB bit when selecting source 6, so this call belongs before it.
  if (rgb) {
    VcModify(chip, r, 3u << 20, kVcIc444 | kVcIcRgb);
  } else {
    VcModify(chip, r, kVcIcRgb, kVcIc444 | 1u << 20);
  }
  Hwl_DebugPrint(HWL_VC, 3, "%s: reg=%d\n", "VcSetVideoInColorSpace", static_cast<int>(VcRead(chip, r)));
  return HWL_OK;
}

int VcGetVideoInColorSpace(uint32_t chip, uint32_t unit, uint32_t* rgb) {
  if (bad(unit) || !rgb) return kVcErrorFailed;
  *rgb = flag(chip, regs(unit).input_control, kVcIcRgb);
  Hwl_DebugPrint(HWL_VC, 3, "%s: pColorSpace=%d\n", "VcGetVideoInColorSpace", static_cast<int>(*rgb));
  return HWL_OK;
}

int VcSetSyncPolarity(uint32_t chip, uint32_t unit, uint32_t horizontal, uint32_t vertical) {
  if (bad(unit)) return kVcErrorUnsupported;
  // Both polarities are replaced together, and kVcIcPolSet is set with them whatever their values.
  // There is no way to leave one unchanged here, so VcSetCapturePortMode skips the call when its
  // table has no polarity.
  VcModify(chip, regs(unit).input_control, kVcIcHSyncPol | kVcIcVSyncPol,
           (horizontal ? kVcIcHSyncPol : 0u) | (vertical ? kVcIcVSyncPol : 0u) | kVcIcPolSet);
  return HWL_OK;
}

int VcGetSyncPolarity(uint32_t chip, uint32_t unit, uint32_t* horizontal, uint32_t* vertical) {
  if (bad(unit) || !horizontal || !vertical) return kVcErrorFailed;
  const uint32_t ic = VcRead(chip, regs(unit).input_control);
  *horizontal = (ic & kVcIcHSyncPol) ? 1 : 0;
  *vertical = (ic & kVcIcVSyncPol) ? 1 : 0;
  return HWL_OK;
}

int VcGetDetectedSyncPolarity(uint32_t chip, uint32_t unit, uint32_t* horizontal, uint32_t* vertical) {
  if (bad(unit) || !horizontal || !vertical) return kVcErrorFailed;
  // Each direction has one bit that says whether a value is present: bit 5 for horizontal, with
  // the value in bit 4, and bit 2 for vertical, with the value in bit 3. A status of 0x30 gives
  // horizontal 1 and vertical 255, where 255 stands for not detected.
  const uint32_t s = VcRead(chip, regs(unit).input_source_select);
  *horizontal = (s & 1u << 5) ? ((s >> 4) & 1u) : 255u;
  *vertical = (s & 1u << 2) ? ((s >> 3) & 1u) : 255u;
  return HWL_OK;
}

// Recovers the source from its two-part encoding; field value 2 needs the RGB bit to separate 4
// from 5. Source 1 is not among the results, so what was passed to VcSetCapPortInpSrc cannot be
// compared with this value in every case.
int VcGetInputSource(uint32_t chip, uint32_t unit, uint32_t* source) {
  if (bad(unit) || !source) return kVcErrorFailed;
  const uint32_t ic = VcRead(chip, regs(unit).input_control);
  switch ((ic & kVcIcSourceMask) >> kVcIcSourceShift) {
    case 0: *source = 2; break;
    case 1: *source = 3; break;
    case 2: *source = (ic & kVcIcRgb) ? 4 : 5; break;
    default: *source = 6; break;
  }
  return HWL_OK;
}

// The bits are returned in their register position. VcGetBusUsed reads the same field but shifts
// it down to start at zero.
int VcGetBusSelect(uint32_t chip, uint32_t unit, uint32_t* bits) {
  if (bad(unit) || !bits) return kVcErrorFailed;
  *bits = VcRead(chip, regs(unit).input_control) & kVcIcBusMask;
  return HWL_OK;
}

int VcSetCapClk(uint32_t chip, uint32_t unit, uint32_t value) {
  if (bad(unit)) return HWL_ERROR_BAD_PARAMETER;
  const int c = static_cast<int>(chip);
  // Both units share one PLL register, unit 0 in bits 0-3 and unit 1 in bits 8-11, so the rest
  // must be written back unchanged. Setting unit 1 to 3 turns 0x0A05 into 0x0305.
  const uint32_t shift = unit == 0 ? 0 : 8;
  const uint32_t v = VyrCore_ReadPllReg(c, kVcClockPllIndex);
  VyrCore_WritePllReg(c, kVcClockPllIndex, (v & ~(0xFu << shift)) | (value & 0xFu) << shift);
  return HWL_OK;
}

int VcGetCapClk(uint32_t chip, uint32_t unit, uint32_t* value) {
  if (bad(unit) || !value) return HWL_OK;
  *value = (VyrCore_ReadPllReg(static_cast<int>(chip), kVcClockPllIndex) >> (unit == 0 ? 0 : 8)) & 0xFu;
  return HWL_OK;
}

// ---- Windows ------------------------------------------------------------------------------

void VcSetVideoRectangle(uint32_t chip, uint32_t unit, HWL_RECT rect) {
  if (bad(unit)) return;
  // The register holds the last row inclusively, not the height: top 20 and height 240 give rows
  // 20 and 259, or 0x01030014. Left and width are rounded down to even values, so left 9 and width
  // 721 are programmed as 8 and 720.
  const uint32_t last = static_cast<uint32_t>(rect.top + rect.height - 1) & 0xFFFFu;
  VcWrite(chip, regs(unit).video_v, rect.top | last << 16);
  VcWrite(chip, regs(unit).video_h, (rect.left & 0xFFEu) | ((static_cast<uint32_t>(rect.width) << 16) & 0xFFFE0000u));
}

// Inverts VcSetVideoRectangle, so left and width come back as the rounded values. Rows are read as
// 12 bits, and equal first and last rows count as one line, which means that cleared registers
// report a height of 1.
int VcGetVideoRectangle(uint32_t chip, uint32_t unit, HWL_RECT* rect) {
  if (bad(unit) || !rect) return HWL_OK;
  const uint32_t v = VcRead(chip, regs(unit).video_v);
  const uint32_t h = VcRead(chip, regs(unit).video_h);
  const uint32_t first = v & 0xFFF;
  const uint32_t last = (v >> 16) & 0xFFF;
  rect->top = static_cast<uint16_t>(first);
  rect->height = static_cast<uint16_t>(last - first + 1);
  rect->left = static_cast<uint16_t>(h & 0xFFE);
  rect->width = static_cast<uint16_t>((h & 0xFFFE0000u) >> 16);
  return HWL_OK;
}

void VcSetVbiRectangle(uint32_t chip, uint32_t unit, HWL_RECT rect) {
  if (bad(unit)) return;
  uint32_t v = 0;
  // An empty rectangle at the top is written as zero, since the last row would otherwise be
  // computed as -1 and stored as 0xFFFF.
  if (rect.top || rect.height) v = rect.top | (static_cast<uint32_t>(rect.top + rect.height - 1) & 0xFFFFu) << 16;
  VcWrite(chip, regs(unit).vbi_v, v);
  // The upper half is the right edge, exclusive, where the video window stores a width. Left 100
  // and width 1440 put 1540 there, and nothing is rounded to even.
  VcWrite(chip, regs(unit).vbi_h, rect.left | (static_cast<uint32_t>(rect.left + rect.width) & 0xFFFFu) << 16);
}

void VcGetVbiRectangle(uint32_t chip, uint32_t unit, HWL_RECT* rect) {
  if (bad(unit) || !rect) return;
  const uint32_t v = VcRead(chip, regs(unit).vbi_v);
  const uint32_t h = VcRead(chip, regs(unit).vbi_h);
  const uint32_t first = v & 0xFFF;
  const uint32_t last = (v >> 16) & 0xFFF;
  rect->top = static_cast<uint16_t>(first);
  // Equal rows read back as height 0 here, unlike in VcGetVideoRectangle, so a cleared register is
  // reported as empty.
  rect->height = static_cast<uint16_t>(last == first ? 0 : last - first + 1);
  rect->left = static_cast<uint16_t>(h & 0xFFFF);
  rect->width = static_cast<uint16_t>((h >> 16) - (h & 0xFFFF));
}

// ---- Buffers ------------------------------------------------------------------------------

int VcSetAncBuffers(uint32_t chip, uint32_t unit, const VcInstance* instance) {
  // Both address registers are filled, so at least two buffers are needed; with fewer nothing is
  // written.
  if (bad(unit) || !instance || instance->AncBufferCount < 2) return kVcErrorFailed;
  // The buffers are entered crosswise: address 0 takes buffer 1 and address 1 takes buffer 0.
  // VcSetVbiBuffers below enters its buffers in order, so an index must not be carried over
  // between the two.
  VcWrite(chip, regs(unit).anc_address[0], instance->AncBuffers[1]);
  VcWrite(chip, regs(unit).anc_address[1], instance->AncBuffers[0]);
  VcModify(chip, regs(unit).anc_pitch, 0x1FFF, instance->AncParamB & 0x1FFF);
  VcModify(chip, regs(unit).anc_width, 0xFFF, instance->AncParamA & 0xFFF);
  return HWL_OK;
}

int VcSetAncWidth(uint32_t chip, uint32_t unit, uint32_t width) {
  if (bad(unit)) return kVcErrorFailed;
  VcModify(chip, regs(unit).anc_width, 0xFFF, width & 0xFFF);
  return HWL_OK;
}

int VcGetAncWidth(uint32_t chip, uint32_t unit, uint32_t* width) {
  if (bad(unit) || !width) return kVcErrorFailed;
  *width = VcRead(chip, regs(unit).anc_width) & 0xFFF;
  return HWL_OK;
}

uint32_t VcGetAncPitch(uint32_t chip, uint32_t unit) {
  // There is no separate error result, so a bad unit yields the fixed value 896, which the caller
  // cannot tell from a real pitch.
  if (bad(unit)) return 896;
  return VcRead(chip, regs(unit).anc_pitch) & 0x1FFF;
}

void VcSetVbiBuffers(uint32_t chip, uint32_t unit, const VcInstance* instance) {
  if (bad(unit) || !instance) return;
  VcWrite(chip, regs(unit).vbi_address[0], instance->VbiBuffers[0]);
  VcWrite(chip, regs(unit).vbi_address[1], instance->VbiBuffers[1]);
}

// Returns a one-bit mask of the slot, not a buffer index. Slot 2 gives 4, and in the non-woven
// layout of VcProgramVideoBuffers that slot holds buffer 1.
int VcGetCurrentVideoBuffer(uint32_t chip, uint32_t unit, uint32_t* slot_bit) {
  if (bad(unit) || !slot_bit) return kVcErrorFailed;
  *slot_bit = 1u << (VcRead(chip, regs(unit).capture_status) & 3u);
  return HWL_OK;
}

int VcGetCurrentVbiBuffer(uint32_t chip, uint32_t unit, uint32_t* address) {
  if (bad(unit) || !address) return kVcErrorFailed;
  // Status bit 8 tells which of the two address registers to read, so the result is the address
  // VcSetVbiBuffers stored rather than an index.
  const bool second = (VcRead(chip, regs(unit).capture_status) & 1u << 8) != 0;
  *address = VcRead(chip, regs(unit).vbi_address[second ? 1 : 0]);
  return HWL_OK;
}

int VcGetCurrentLine(uint32_t chip, uint32_t unit, uint32_t* line) {
  if (bad(unit) || !line) return kVcErrorFailed;
  *line = (VcRead(chip, regs(unit).line_position) >> 16) & 0xFFF;
  return HWL_OK;
}

int VcGetCurrentField(uint32_t chip, uint32_t unit, uint32_t* field) {
  if (bad(unit) || !field) return kVcErrorFailed;
  *field = (VcRead(chip, regs(unit).capture_status) >> 6) & 1u;
  return HWL_OK;
}

void VcSetOneShotAddress(uint32_t chip, uint32_t unit, uint32_t address) {
  if (bad(unit)) return;
  VcWrite(chip, regs(unit).one_shot_address, address);
}

int VcGetOneShotAddress(uint32_t chip, uint32_t unit, uint32_t* address) {
  if (bad(unit) || !address) return kVcErrorOutOfRange;
  *address = VcRead(chip, regs(unit).one_shot_address);
  return HWL_OK;
}

int VcGetOneShotStatus(uint32_t chip, uint32_t unit, uint32_t* status) {
  // The status is inferred from the address register alone: nonzero gives 4, zero gives 1. After
  // VcFirstProgramming clears the register, this reports 1.
  if (bad(unit) || !status) return kVcErrorFailed;
  *status = VcRead(chip, regs(unit).one_shot_address) ? 4 : 1;
  return HWL_OK;
}

// ---- Timing and state ---------------------------------------------------------------------

int VcSetFirstFieldRange(uint32_t chip, uint32_t unit, uint32_t start, uint32_t end, uint32_t enable) {
  if (bad(unit)) return kVcErrorFailed;
  // Stays zero if the format cannot be read, and so fails the test below. The range is accepted
  // for stream format 3 alone, so the stream format must be set before it.
  uint32_t format = 0;
  VcGetStreamFormat(chip, unit, &format);
  if (format != 3) return HWL_VC_ERROR_INVALID_SETUP;
  if (start > 0x3FFF || end > 0x3FFF) return kVcErrorOutOfRange;
  // Start sits in bits 4-15, end in bits 16-27 and the enable flag in bit 31. Start 0x10, end
  // 0x106 and enable 1 make 0x81060100.
  VcWrite(chip, regs(unit).first_field_range, (start & 0xFFF) << 4 | (end & 0xFFF) << 16 | (enable & 1u) << 31);
  return HWL_OK;
}

int VcGetFirstFieldRange(uint32_t chip, uint32_t unit, uint32_t* start, uint32_t* end, uint32_t* enable) {
  if (bad(unit) || !start || !end || !enable) return kVcErrorFailed;
  const uint32_t r = VcRead(chip, regs(unit).first_field_range);
  *start = (r >> 4) & 0xFFF;
  *end = (r >> 16) & 0xFFF;
  *enable = r >> 31;
  return HWL_OK;
}

// The answer is a status code, not a flag: kVcErrorStreaming while the running bit is set and
// HWL_OK when stopped, so callers can return it directly as a precondition failure.
int VcCheckRunning(uint32_t chip, uint32_t unit) {
  if (bad(unit)) return kVcErrorFailed;
  return (VcRead(chip, regs(unit).capture_start) & kVcStartRunning) ? kVcErrorStreaming : HWL_OK;
}

int VcSetRunningBit(uint32_t chip, uint32_t unit, uint32_t on) {
  if (bad(unit)) return HWL_OK;
  set_flag(chip, regs(unit).capture_start, kVcStartRunning, on);
  return HWL_OK;
}

void VcClearRunning(uint32_t chip, uint32_t unit) {
  if (bad(unit)) return;
  VcModify(chip, regs(unit).capture_start, kVcStartRunning, 0);
}

uint32_t VcGetStartStrobe(uint32_t chip, uint32_t unit) {
  if (bad(unit)) return 0;
  // The bit is returned in place, so compare it with zero rather than with 1.
  return VcRead(chip, regs(unit).capture_start) & kVcStartStrobe;
}

int VcSetCapPortsPriority(uint32_t chip, uint32_t unit, uint32_t priority) {
  if (bad(unit) || priority > 2) return kVcErrorFailed;
  // The field belongs to both units; unit is checked but does not select anything. A later
  // VcUpdateCapturePriority overwrites the value with its own choice.
  VcModify(chip, kVcPriorityReg, 3u << 22, priority << 22);
  return HWL_OK;
}

int VcGetCapPortsPriority(uint32_t chip, uint32_t unit, uint32_t* priority) {
  if (bad(unit) || !priority) return kVcErrorFailed;
  *priority = (VcRead(chip, kVcPriorityReg) >> 22) & 3u;
  return HWL_OK;
}

// The unit acts just as a gate here. The offset goes to the register as given, with no unit base
// added, so the caller supplies the full offset.
int VcReadRegister(uint32_t chip, uint32_t unit, uint32_t offset, uint32_t* value) {
  if (bad(unit) || !value) return kVcErrorFailed;
  *value = VcRead(chip, offset);
  return HWL_OK;
}

int VcWriteRegister(uint32_t chip, uint32_t unit, uint32_t offset, uint32_t value) {
  if (!bad(unit)) VcWrite(chip, offset, value);
  return HWL_OK;
}

int VcSetScalerOff(uint32_t chip, uint32_t unit, uint32_t mode) {
  if (bad(unit)) return kVcErrorUnsupported;
  // The whole register is cleared, taking the colour conversion and 10-to-8 bits with the scaler
  // bits. Those must be programmed again afterwards. Any mode other than 0 changes nothing.
  if (mode == 0) VcWrite(chip, regs(unit).scaler_control, 0);
  return HWL_OK;
}

int VcGetScalerState(uint32_t chip, uint32_t unit, uint32_t* on) {
  if (bad(unit) || !on) return kVcErrorUnsupported;
  *on = (VcRead(chip, regs(unit).scaler_control) & 3u) ? 1u : 0u;
  return HWL_OK;
}

int VcGet10To8(uint32_t chip, uint32_t unit, uint32_t type, uint32_t* on) {
  if (bad(unit)) return kVcErrorUnsupported;
  if (!on) return HWL_ERROR_BAD_PARAMETER;
  switch (type) {
    // Video counts as on when any bit of its field is set, while the VBI and ANC bits mean off and
    // are inverted with the exclusive or. For video, VcProgramType also weighs the scaler and
    // conversion mode, so the field need not equal the flag requested there.
    case HWL_VC_VIDEO: *on = (VcRead(chip, regs(unit).scaler_control) & 0xF00u) ? 1u : 0u; return HWL_OK;
    case HWL_VC_VBI: *on = flag(chip, regs(unit).input_control, kVcIcVbi10To8Off) ^ 1u; return HWL_OK;
    case HWL_VC_ANC: *on = flag(chip, regs(unit).input_control, kVcIcAnc10To8Off) ^ 1u; return HWL_OK;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

int VcStartOneShot(uint32_t chip, uint32_t unit) {
  if (bad(unit)) return kVcErrorFailed;
  // Arming comes first, then the running bit, and the strobe follows in a separate write once the
  // unit is already marked as running. The frame address and mode have to be programmed before
  // this.
  VcModify(chip, regs(unit).capture_control, 0, kVcCcOneShotArm);
  VcModify(chip, regs(unit).capture_start, 0, kVcStartRunning);
  VcModify(chip, regs(unit).capture_start, 0, kVcStartRunning | kVcStartStrobe);
  return HWL_OK;
}

int VcCheckFlags(uint32_t first, uint32_t second) { return first && second ? HWL_OK : HWL_ERROR_INVALID_HANDLE; }

int VcNotSupported(uint32_t, uint32_t) { return kVcErrorUnsupported; }
