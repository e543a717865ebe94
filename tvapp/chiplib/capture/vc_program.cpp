// The capture units' programming with decisions of its own (see vc_regs.h).
#include <cmath>
#include <initializer_list>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Units index kVcRegs directly, so each entry point taking a unit tests this before calling
// regs(), which does no range check of its own. The result for a rejected unit differs by
// function: some return an error, others return HWL_OK or simply do nothing.
constexpr bool bad(uint32_t unit) { return unit >= kVcUnits; }
const VcUnitRegs& regs(uint32_t unit) { return kVcRegs[unit]; }
constexpr uint32_t bit(uint32_t n) { return 1u << n; }

}  // namespace

// ---- First programming ----------------------------------------------------------------

void VcFirstProgramming(uint32_t chip, uint32_t unit, uint32_t /*port_owner*/, uint32_t /*bus_select*/,
                        uint32_t bus_mode, VcInstance* instance) {
  if (bad(unit)) return;
  const VcUnitRegs& r = regs(unit);
  // The start register goes to zero first, which drops the running bit before the buffer addresses
  // and windows below are cleared under the unit.
  VcWrite(chip, r.capture_start, 0);
  for (uint32_t slot : r.plane1) VcWrite(chip, slot, 0);
  for (uint32_t a : r.vbi_address) VcWrite(chip, a, 0);
  for (uint32_t w : {r.video_v, r.video_h, r.vbi_v, r.vbi_h, r.pitch}) VcWrite(chip, w, 0);
  // These are whole-register writes, not VcModify calls, so any bits left over from an earlier use
  // of the unit are replaced. Selections made through the setters therefore have to come after
  // this function.
  VcWrite(chip, r.input_control, bus_mode);
  VcWrite(chip, r.capture_control, kVcCcFirstValue);
  for (uint32_t a : r.anc_address) VcWrite(chip, a, 0);
  for (uint32_t w : {r.anc_width, r.one_shot_address, r.multi_buffer_control, r.scaler_control}) VcWrite(chip, w, 0);
  // The software state is reset along with the registers. A null instance is accepted and just
  // leaves this last step out.
  VcFirstProgrammingDefaults(instance);
}

void VcFirstProgrammingDefaults(VcInstance* instance) {
  if (!instance) return;
  instance->TransferCharacteristics = 6;
  instance->AspectRatio = 2;
  instance->ModeDetectArmed = 1;
  instance->ConversionMode = 0;
  instance->VgaTaskStopped = 1;
  instance->VgaPhaseConfigSet = 0;
  instance->VgaPhaseFrames.format = 0;
  instance->VgaPhaseDetectValue = 32;
  // Zero sizes carry meaning: VcUpdateMemoryProtection takes a nonzero size as an explicit range
  // and otherwise works from the buffer address lists. Clearing them here makes a fresh instance
  // start with the lists.
  instance->Plane1Size = 0;
  instance->Plane2Size = 0;
  instance->OneShotPlane1Size = 0;
  instance->OneShotPlane2Size = 0;
  instance->ReservedSize = 0;
  instance->OneShotPlane1Buffers[3] = 0;
  instance->OneShotPlane2Buffers[3] = 0;
}

// ---- Input source and capture-port mode ---------------------------------------------------

int VcSetCapPortInpSrc(uint32_t chip, uint32_t unit, uint32_t source) {
  // Sources run from 1 to 6. The selection is spread over the input control bits, a three-bit path
  // field at bit 16 of the source select register and, for sources 4 and 6, the video format bit
  // of capture control.
  if (bad(unit)) return kVcErrorFailed;
  if (source < 1 || source > 6) return HWL_ERROR_BAD_PARAMETER;
  const VcUnitRegs& r = regs(unit);
  // The scaler state and the colour space are read before anything is changed, because they choose
  // between the variants of sources 5 and 6 below. For source 6 the colour space must therefore be
  // set before the source is selected.
  uint32_t scaler_on = 0;
  VcGetScalerState(chip, unit, &scaler_on);
  uint32_t rgb = 0;
  if (source == 6) VcGetVideoInColorSpace(chip, unit, &rgb);

  // The old selection is taken out first, both in input control and in the path field, and the new
  // one is put in by the two VcModify calls after the switch. Between them the path field is zero,
  // so the later call can set it without clearing.
  VcModify(chip, r.input_control, bit(7) | bit(28) | bit(29), 0);
  VcModify(chip, r.input_source_select, 7u << 16, 0);
  uint32_t set = 0, clear = 0, path = 0;
  switch (source) {
    case 1:
    case 3:
      set = bit(28) | bit(20);
      clear = bit(2) | bit(3) | bit(17);
      path = 2;
      break;
    // Source 2 is the state left by the clearing above: no further input control bits change and
    // the path stays 0.
    case 2: break;
    case 4:
      VcModify(chip, r.capture_control, 0, kVcCcVideoFormat);
      set = bit(29) | bit(16) | bit(17) | bit(20) | bit(1);
      clear = bit(2) | bit(3) | bit(31);
      path = 3;
      break;
    case 5:
      // With the scaler on, bits 7 and 16 are set and bit 31 is cleared; with it off, bit 31 is
      // set and bit 16 cleared, while bit 7 stays at the zero written earlier. Switching the
      // scaler later does not revisit this choice, so the source has to be selected again.
      if (scaler_on) {
        set = bit(29) | bit(1) | bit(7) | bit(16) | bit(20);
        clear = bit(2) | bit(3) | bit(4) | bit(17) | bit(31);
      } else {
        set = bit(29) | bit(1) | bit(20) | bit(31);
        clear = bit(2) | bit(3) | bit(4) | bit(16) | bit(17);
      }
      path = 3;
      break;
    default:  // 6
      if (rgb) {
        set = bit(28) | bit(29) | bit(3) | bit(11) | bit(16) | bit(17);
        clear = bit(2) | bit(4) | bit(20) | bit(21);
      } else {
        set = bit(28) | bit(29) | bit(3) | bit(11) | bit(20);
        clear = bit(2) | bit(4) | bit(16) | bit(17);
      }
      path = 4;
      break;
  }
  VcModify(chip, r.input_control, clear, set);
  VcModify(chip, r.input_source_select, 0, path << 16);
  // For source 6 the format bit follows the colour space in both directions: set for RGB, cleared
  // otherwise. Source 4 sets it unconditionally in its own case.
  if (source == 6) VcModify(chip, r.capture_control, kVcCcVideoFormat, rgb ? kVcCcVideoFormat : 0u);
  return HWL_OK;
}

namespace {

struct PortMode {
  uint32_t mode;
  uint32_t stream_field;  // capture control bits 23-24
  bool video_format;      // capture control bit 29 set (else unchanged)
  uint32_t set;           // input control bits set
};
// One row per accepted mode number. Bits absent from a row's set value are cleared if they belong
// to kPortModeBits, so a row describes the complete pattern apart from the exceptions made for
// modes 1 and 2. Mode 4, for example, writes stream field 3 and sets bits 1 and 3.
constexpr PortMode kPortModes[] = {
    {1, 1, false, 0},
    {2, 1, false, bit(1) | bit(2) | bit(4)},
    {4, 3, false, bit(1) | bit(3)},
    {8, 2, true, bit(1) | bit(2) | bit(11) | bit(16) | bit(17)},
    {16, 2, true, bit(1) | bit(3) | bit(4) | bit(11) | bit(16) | bit(17)},
    {17, 2, false, bit(1) | bit(3) | bit(4) | bit(11)},
    {18, 2, false, bit(1) | bit(3) | bit(4) | bit(11) | bit(16)},
    {19, 2, false, bit(1) | bit(3) | bit(11)},
    {20, 2, false, bit(1) | bit(3)},
    {21, 2, false, bit(1) | bit(2) | bit(11) | bit(16)},
};
// The input control bits a port mode sets or clears.
constexpr uint32_t kPortModeBits =
    bit(1) | bit(2) | bit(3) | bit(4) | bit(11) | bit(12) | bit(13) | bit(14) | bit(16) | bit(17) | bit(20) | bit(21);

// Sync polarities of a video-format index: 0, 1 or -1 (left as they are).
struct Polarity {
  int horizontal;
  int vertical;
};
// Both members are -1 together or not at all, which is why the caller needs to test just the
// horizontal one. An index not listed here leaves the programmed polarities alone.
Polarity polarity_of(uint32_t index) {
  switch (index) {
    case 14:
    case 15:
    case 16:
    case 17:
    case 82:
    case 83: return {0, 0};
    case 23:
    case 93:
    case 96:
    case 97: return {1, 1};
    case 79: return {1, 0};
    case 84: return {0, 1};
    default: return {-1, -1};
  }
}

}  // namespace

// Port mode and sync polarity are handled independently: an unknown mode is logged and skipped,
// yet the polarity for the format index is still applied and the result is HWL_OK. The caller
// cannot tell an unknown mode from the return value.
int VcSetCapturePortMode(uint32_t chip, uint32_t unit, uint32_t mode, uint32_t format_index) {
  if (bad(unit)) return HWL_ERROR_BAD_PARAMETER;
  const VcUnitRegs& r = regs(unit);
  const PortMode* m = nullptr;
  for (const PortMode& p : kPortModes) {
    if (p.mode == mode) m = &p;
  }
  if (!m) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetCaptureMode got unknown port mode\r\n");
  } else {
    const uint32_t format_bit = m->video_format ? kVcCcVideoFormat : 0u;
    // The stream field is replaced, whereas the format bit is merely added when the row asks for
    // it. A row with video_format false leaves that bit as an earlier call set it.
    VcModify(chip, r.capture_control, kVcCcStreamMask, m->stream_field << kVcCcStreamShift | format_bit);
    // Removing a bit from the managed mask means the mode neither sets nor clears it. Mode 1 thus
    // keeps bits 2 and 3, and mode 2 keeps bit 17, at their present values.
    uint32_t managed = kPortModeBits;
    if (mode == 1) managed &= ~(bit(2) | bit(3));
    if (mode == 2) managed &= ~bit(17);
    VcModify(chip, r.input_control, managed & ~m->set, m->set);
  }
  const Polarity p = polarity_of(format_index);
  if (p.horizontal >= 0) {
    VcSetSyncPolarity(chip, unit, static_cast<uint32_t>(p.horizontal), static_cast<uint32_t>(p.vertical));
  }
  return HWL_OK;
}

// ---- Colour conversion ------------------------------------------------------------------

namespace {
// The class of a colour space: 2 for 1, 7, 8; 0 for 2, 3, 4; 1 for 5; -1 otherwise.
int colour_class(uint32_t space) {
  switch (space) {
    case 1:
    case 7:
    case 8: return 2;
    case 2:
    case 3:
    case 4: return 0;
    case 5: return 1;
    default: return -1;
  }
}
}  // namespace

// The pair of spaces is reduced to classes, which choose the conversion bits, while spaces 1 and 3
// also add a bit of their own. For in = 1 and out = 3 the classes are 2 and 0, so bits 21, 22, 0
// and 12 are set, 0x601001 in all. Bits outside the cleared mask, such as the 10-to-8 field,
// survive.
int VcSetColorConvMode(uint32_t chip, uint32_t unit, uint32_t in, uint32_t out) {
  if (bad(unit)) return kVcErrorUnsupported;
  const int ci = colour_class(in);
  const int co = colour_class(out);
  // A class 2 output is accepted just for the identical input space. Going from 7 to 8 is refused
  // although both are class 2, and so is going from 5 to 1.
  if (ci < 0 || co < 0 || (co == 2 && out != in)) return HWL_ERROR_BAD_PARAMETER;
  uint32_t set = 0;
  if (in == 1) set |= bit(21);
  if (out == 3) set |= bit(22);
  if (ci == 2 && co == 2) set |= bit(1);
  if (ci == 2 && co == 0) set |= bit(0) | bit(12);
  if (ci == 1 && co == 0) set |= bit(1) | bit(12);
  if (ci == 1 && co == 1) set |= bit(1);
  if (ci == 0 && co == 0) {
    set |= bit(0);
    // The same class-to-class conversion needs two more bits when the input is source 5, so the
    // source must already be programmed when this runs. If reading it fails, the plain setting
    // with bit 0 is used.
    uint32_t source = 0;
    if (VcGetInputSource(chip, unit, &source) == HWL_OK && source == 5) set |= bit(1) | bit(12);
  }
  VcModify(chip, regs(unit).scaler_control, bit(0) | bit(1) | bit(12) | bit(21) | bit(22), set);
  return HWL_OK;
}

// ---- Per-type programming at Start ---------------------------------------------------------

int VcProgramType(uint32_t chip, uint32_t unit, uint32_t type, uint32_t source, uint32_t conversion_mode,
                  uint32_t convert_10_to_8) {
  // A source outside 1 to 6 skips the type-specific part without an error. The output format field
  // at the end is written in either case, even when the result is an error.
  if (bad(unit)) return kVcErrorUnsupported;
  const VcUnitRegs& r = regs(unit);
  int result = HWL_OK;
  if (source >= 1 && source <= 6) {
    const uint32_t reg = type == HWL_VC_VIDEO ? r.scaler_control : r.input_control;
    uint32_t v = VcRead(chip, reg);
    switch (type) {
      // The VBI and ANC bits mean conversion off, so a request to convert clears them. VcGet10To8
      // inverts them again when reading.
      case HWL_VC_VBI: v = convert_10_to_8 ? v & ~kVcIcVbi10To8Off : v | kVcIcVbi10To8Off; break;
      case HWL_VC_ANC: v = convert_10_to_8 ? v & ~kVcIcAnc10To8Off : v | kVcIcAnc10To8Off; break;
      case HWL_VC_VIDEO: {
        // Bits 0 and 1 are the scaler bits that VcSetColorConvMode programs, so that call has to
        // come first for video. With them clear, a conversion mode of 3 or more is refused and v
        // goes back to the register as it was read.
        const bool scaler_on = (v & 3u) != 0;
        if (!scaler_on && conversion_mode >= 3) {
          result = HWL_ERROR_BAD_PARAMETER;
          break;
        }
        const bool active = scaler_on || conversion_mode == 1 || conversion_mode == 2;
        v &= ~0xF00u;
        // The field is set when exactly one of active and convert_10_to_8 holds. With the scaler
        // on and no conversion requested they differ, so source 2 gets 0xF00 and source 5 gets
        // 0x300; with the conversion requested they agree and the field stays zero.
        if (active != (convert_10_to_8 != 0)) v |= source <= 3 ? 0xF00u : 0x300u;
        break;
      }
      default: result = HWL_ERROR_BAD_PARAMETER; break;
    }
    VcWrite(chip, reg, v);
  }
  VcModify(chip, r.output_format, 7u << 1, 1u << 1);
  return result;
}

// ---- Video buffer slots --------------------------------------------------------------------

int VcProgramVideoBuffers(uint32_t chip, uint32_t unit, VcInstance* instance, uint32_t offset, uint32_t plane2_offset) {
  // The capture type comes from the hardware, with CaptureTypeExt to tell types 3 and 5 apart, so
  // VcSetCaptureType must have run before. At most four buffers are programmed, and slots without
  // a buffer keep their old addresses.
  if (bad(unit) || !instance) return kVcErrorFailed;
  uint32_t type = 0;
  if (VcGetCaptureType(chip, unit, instance->CaptureTypeExt, &type) != HWL_OK) return kVcErrorFailed;
  const VcUnitRegs& r = regs(unit);
  const uint32_t n = instance->VideoBufferCount < 4 ? instance->VideoBufferCount : 4;
  if (type == 4 && n >= 2) {
    // The two fields of a frame woven into one buffer: the second field's
    // lines start one line further on, and a buffer line is two lines apart.
    if (!instance->Plane1PitchGiven) instance->Plane1PitchGiven = instance->Plane1Pitch;
    const uint32_t pitch = instance->Plane1PitchGiven;
    // With buffer 0 at 0x100000 and a pitch of 0x1000, slot 0 gets 0x100000, slot 2 gets 0x101000
    // and the pitch register gets 0x2000. The two fields then fill alternate lines of the same
    // buffer.
    const uint32_t b0 = instance->Plane1Buffers[0] + offset;
    const uint32_t b1 = instance->Plane1Buffers[1] + offset;
    VcWrite(chip, r.plane1[0], b0);
    VcWrite(chip, r.plane1[1], b1);
    VcWrite(chip, r.plane1[2], b0 + pitch);
    VcWrite(chip, r.plane1[3], b1 + pitch);
    if (instance->Planar) VcWrite(chip, r.plane2[0], instance->Plane2Buffers[0] + plane2_offset);
    instance->Plane1Pitch = 2 * pitch;
    VcWrite(chip, r.pitch, instance->Plane1Pitch);
    return HWL_OK;
  }
  // Buffers 1 and 2 trade places in the slots: two buffers occupy slots 0 and 2, and the third
  // goes to slot 1. Code that turns a slot number back into a buffer index has to apply the same
  // exchange.
  static constexpr uint32_t kSlotOfBuffer[4] = {0, 2, 1, 3};
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t slot = kSlotOfBuffer[k];
    VcWrite(chip, r.plane1[slot], instance->Plane1Buffers[k] + offset);
    if (instance->Planar) VcWrite(chip, r.plane2[slot], instance->Plane2Buffers[k] + plane2_offset);
  }
  VcWrite(chip, r.pitch, instance->Plane1Pitch);
  return HWL_OK;
}

// ---- Memory priority -----------------------------------------------------------------------

namespace {
// Works out how much one field transfers from the window registers. Rows 20 to 259 inclusive are
// 240 lines; at a width of 720 that is 172800, doubled to 345600 when the 444 bit is set. A last
// row before the first counts as no lines.
uint64_t volume_per_field(uint32_t chip, uint32_t unit) {
  const VcUnitRegs& r = regs(unit);
  const uint32_t v = VcRead(chip, r.video_v);
  const uint32_t first = v & 0xFFF;
  const uint32_t last = (v >> 16) & 0xFFF;
  const uint64_t lines = last >= first ? last - first + 1 : 0;
  uint64_t volume = static_cast<uint64_t>(VcRead(chip, r.video_h) >> 16) * lines;
  if (VcRead(chip, r.input_control) & kVcIc444) volume *= 2;
  return volume;
}
}  // namespace

// Gives the unit with the larger field volume precedence in the priority field both units share: 1
// for unit 0, 2 for unit 1, 0 for a tie or when the other unit is idle. The windows and the 444
// bit are read back from the registers, so call this after they are programmed.
void VcUpdateCapturePriority(uint32_t chip, uint32_t unit) {
  if (bad(unit)) return;
  const uint32_t other = unit ^ 1u;
  uint32_t priority = 0;
  const bool other_idle =
      !(VcRead(chip, regs(other).capture_start) & kVcStartRunning) || VcRead(chip, regs(other).capture_control) == 0;
  if (!other_idle) {
    const uint64_t v0 = volume_per_field(chip, 0);
    const uint64_t v1 = volume_per_field(chip, 1);
    priority = v0 > v1 ? 1 : v1 > v0 ? 2 : 0;
  }
  VcModify(chip, kVcPriorityReg, 3u << 22, priority << 22);
}

// ---- Memory protection ---------------------------------------------------------------------

namespace {

// Accumulates the smallest range covering everything passed to widen(). The end is exclusive and
// 64 bits wide, so a 32-bit offset plus a size cannot wrap. Starting from the highest address and
// zero lets the first range set both limits.
struct Window {
  uint32_t lowest = 0xFFFFFFFFu;
  uint64_t end = 0;
  bool allowed = true;
  void widen(uint32_t from, uint64_t to) {
    if (from < lowest) lowest = from;
    if (to > end) end = to;
  }
  // A set of equally spaced buffers: each spans the distance of the first two.
  void buffers(const uint32_t* b, uint32_t count, const char* message) {
    // Buffers at 0x100000, 0x180000 and 0x200000 give a span of 0x80000 and an end of 0x280000.
    // The first two addresses must ascend, as the span is an unsigned difference. With a single
    // buffer no size can be derived, so protection is switched off; with none, the window is
    // unchanged.
    if (count >= 2) {
      const uint32_t span = b[1] - b[0];
      for (uint32_t k = 0; k < count; ++k) widen(b[k], static_cast<uint64_t>(b[k]) + span);
    } else if (count == 1) {
      Hwl_DebugPrint(HWL_VC, 3, "%s", message);
      allowed = false;
    }
  }
};

}  // namespace

int VcUpdateMemoryProtection(uint32_t chip, uint32_t unit, const VcInstance* in) {
  if (bad(unit) || !in) return kVcErrorFailed;
  Window w;
  // Explicit plane sizes take precedence for planar capture, and the buffer list is then not
  // consulted. One nonzero size is enough to choose this branch; a plane of size zero adds
  // nothing.
  if (in->Planar && (in->Plane1Size || in->Plane2Size)) {
    if (in->Plane1Size) w.widen(in->Plane1Offset, static_cast<uint64_t>(in->Plane1Offset) + in->Plane1Size);
    if (in->Plane2Size) w.widen(in->Plane2Offset, static_cast<uint64_t>(in->Plane2Offset) + in->Plane2Size);
  } else {
    w.buffers(in->Plane1Buffers, in->VideoBufferCount < kVcMaxBuffers ? in->VideoBufferCount : kVcMaxBuffers,
              "VcUpdateMemoryProtection not possible because NumVideoBuffers==1.\n");
  }
  w.buffers(in->VbiBuffers, in->VbiBufferCount < kVcMaxBuffers ? in->VbiBufferCount : kVcMaxBuffers,
            "VcUpdateMemoryProtection not possible because NumVbiBuffers==1.\n");
  w.buffers(in->AncBuffers, in->AncBufferCount < kVcMaxBuffers ? in->AncBufferCount : kVcMaxBuffers,
            "VcUpdateMemoryProtection not possible because NumANCBuffers==1.\n");
  if (in->ReservedSize) w.widen(in->ReservedOffset, static_cast<uint64_t>(in->ReservedOffset) + in->ReservedSize);
  if (in->OneShotPlane1Size || in->OneShotPlane2Size) {
    if (in->OneShotPlane1Size) {
      w.widen(in->OneShotPlane1Offset, static_cast<uint64_t>(in->OneShotPlane1Offset) + in->OneShotPlane1Size);
    }
    if (in->OneShotPlane2Size) {
      w.widen(in->OneShotPlane2Offset, static_cast<uint64_t>(in->OneShotPlane2Offset) + in->OneShotPlane2Size);
    }
  } else {
    const uint32_t n = in->OneShotBufferCount < kVcMaxOneShotBuffers ? in->OneShotBufferCount : kVcMaxOneShotBuffers;
    if (n >= 2) {
      // Equal first addresses would give a span of zero, so such a plane is left out without
      // turning protection off. A second plane whose entries are all zero is one such case.
      if (in->OneShotPlane1Buffers[0] != in->OneShotPlane1Buffers[1]) w.buffers(in->OneShotPlane1Buffers, n, "");
      if (in->OneShotPlane2Buffers[0] != in->OneShotPlane2Buffers[1]) w.buffers(in->OneShotPlane2Buffers, n, "");
    } else if (n == 1) {
      Hwl_DebugPrint(HWL_VC, 3, "VcUpdateMemoryProtection not possible because NumOneShotBuffers==1.\n");
      w.allowed = false;
    }
  }
  // The limits are kept in units of 16 KB, and the clamp holds each at 0x7FFF or below, so they
  // fit bits 0-14 and 16-30 without touching bits 15 and 31. A window from 0x100000 to 0x280000
  // gives 0x40 and 0x9F, hence 0x809F0040 when enabled with bit 15 clear.
  constexpr uint32_t kTop = 0x1FFFC000;
  const uint32_t first = (w.lowest < kTop ? w.lowest : kTop) >> 14;
  // The end is exclusive, so the last unit comes from the byte before it. With no ranges at all,
  // first becomes 0x7FFF and last becomes 0, while the enable bit is still set.
  const uint64_t last_byte = w.end == 0 ? 0 : w.end - 1;
  const uint32_t last = static_cast<uint32_t>(last_byte < kTop ? last_byte : kTop) >> 14;
  const uint32_t reg = regs(unit).memory_protection;
  const uint32_t kept = VcRead(chip, reg) & bit(15);
  VcWrite(chip, reg, first | last << 16 | (w.allowed ? bit(31) : 0u) | kept);
  Hwl_DebugPrint(HWL_VC, 6, "VcSetMemProtect=%08x:%08x %s\n", first << 14, last << 14 | 0x3FFFu,
                 w.allowed ? "En" : "Dis");
  return HWL_OK;
}

// ---- Interrupt kinds -----------------------------------------------------------------------

uint32_t VcInterruptBits(uint32_t unit, uint32_t kinds, uint32_t capture_type) {
  // Capture types 1, 2 and 4 and types 3 and 5 use the low status bits differently: kind 0x0002 is
  // bit 2 for the former and bit 1 for the latter. Kinds 0x0004 and 0x0008 yield nothing outside
  // types 3 and 5, and kinds from 0x0010 up ignore the type.
  const bool fields = capture_type == 1 || capture_type == 2 || capture_type == 4;
  const bool slots = capture_type == 3 || capture_type == 5;
  uint32_t bits = 0;
  if ((kinds & 0x0001) && (fields || slots)) bits |= bit(0);
  if (kinds & 0x0002) bits |= fields ? bit(2) : slots ? bit(1) : 0u;
  if ((kinds & 0x0004) && slots) bits |= bit(2);
  if ((kinds & 0x0008) && slots) bits |= bit(3);
  if (kinds & 0x0010) bits |= bit(6);
  if (kinds & 0x0100) bits |= bit(4);
  if (kinds & 0x0200) bits |= bit(5);
  if (kinds & 0x1000) bits |= bit(7);
  if (kinds & 0x2000) bits |= bit(8);
  // Both units share one status register, with unit 1 in the upper half. Kinds 0x0003 with capture
  // type 1 give bits 0 and 2, which is 0x5 for unit 0 and 0x50000 for unit 1.
  return unit == 1 ? bits << 16 : bits;
}

// Turns a single kind into a dense index from 0 to 8. A combination such as 0x0003 matches no case
// and gives -1, so callers must split a mask before asking and check for -1 before indexing.
int VcInterruptSlot(uint32_t kind) {
  switch (kind) {
    case 0x0001: return 0;
    case 0x0002: return 1;
    case 0x0004: return 2;
    case 0x0008: return 3;
    case 0x0010: return 4;
    case 0x0100: return 5;
    case 0x0200: return 6;
    case 0x1000: return 7;
    case 0x2000: return 8;
    default: return -1;
  }
}

// Kinds that produce no status bits for this capture type register nothing and still return
// HWL_OK. The callback is chosen by unit, and the context is handed over as its argument as well.
int VcRegisterInterrupt(HwlProcessContext* context, uint32_t unit, uint32_t kinds, uint32_t capture_type) {
  if (bad(unit)) return HWL_OK;
  const uint32_t bits = VcInterruptBits(unit, kinds, capture_type);
  if (!bits) return HWL_OK;
  return FwIrq_NotifyEnable(context, 0, kVcIntStatusReg, bits, unit == 0 ? Hwl_CallBackFunc0 : Hwl_CallBackFunc1,
                            context);
}

// The bits are computed afresh, so pass the same kinds and capture type as at registration. Kind
// 0x0002 registered under type 1 is bit 2; asking under type 3 would name bit 1 instead.
int VcUnregisterInterrupt(HwlProcessContext* context, uint32_t unit, uint32_t kinds, uint32_t capture_type) {
  if (bad(unit)) return HWL_OK;
  const uint32_t bits = VcInterruptBits(unit, kinds, capture_type);
  if (!bits) return HWL_OK;
  return FwIrq_NotifyDisablePrivate(context, 0, kVcIntStatusReg, bits);
}

// ---- Buffer switch check -------------------------------------------------------------------

int VcCheckBufferSwitch(uint32_t mode, uint32_t buffers, uint32_t capture_type) {
  const auto not_enough = [] {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffSwitchMode: Not enough buffers\r\n");
    return HWL_VC_ERROR_NOT_ENOUGH_BUFFERS;
  };
  switch (mode) {
    // Mode 1 demands two buffers for capture type 3 and sets no minimum for the others. Mode 2
    // demands two, or four for type 3.
    case 1: return capture_type == 3 && buffers < 2 ? not_enough() : HWL_OK;
    case 2: return buffers < 2 || (capture_type == 3 && buffers < 4) ? not_enough() : HWL_OK;
    case 3:
      // The count is tested before the type, so two buffers with type 1 report too few buffers,
      // while three report a bad parameter. Mode 3 passes for capture type 3 alone.
      if (buffers < 3) return not_enough();
      if (capture_type == 3) return HWL_OK;
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffSwitchMode: Invalid Param\r\n");
      return HWL_ERROR_BAD_PARAMETER;
    default:
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVideoBuffSwitchMode: Invalid param\r\n");
      return HWL_ERROR_BAD_PARAMETER;
  }
}

// ---- Colour-conversion matrix --------------------------------------------------------------

uint32_t Vc_FloatToFixed(float value, uint32_t integer_bits, uint32_t fraction_bits) {
  // Scales by a power of two, rounds halves away from zero and keeps a two's complement number of
  // one sign bit plus the integer and fraction bits. With 2 and 9 bits, 1.164 becomes 595.968 and
  // then 0x254, and -0.5 becomes -256, stored as 0xF00.
  double p = std::ldexp(static_cast<double>(value), static_cast<int>(fraction_bits));
  p = p >= 0 ? p + 0.5 : p - 0.5;
  // Values beyond the 32-bit range keep the low bits of the clamped value.
  if (!(p > -2147483648.0)) p = -2147483648.0;
  // The negated comparisons matter for NaN, which fails every comparison and is therefore caught
  // by the lower clamp. Without the clamps the conversion to int32_t would be undefined for such
  // values.
  if (!(p < 2147483647.0)) p = 2147483647.0;
  const auto fixed = static_cast<int32_t>(p);
  const uint32_t width = integer_bits + fraction_bits + 1;
  // Shifting a 32-bit value by 32 or more is undefined, so full-width formats take a constant
  // mask.
  const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  return static_cast<uint32_t>(fixed) & mask;
}

int VcSetColorConvMatrix(uint32_t chip, uint32_t unit, const float* c, const float* o, const uint32_t* i,
                         const uint32_t* l) {
  // Expects nine coefficients in c, three offsets in o, three values in i and six in l; just the
  // pointers are checked. The i values go to the three registers below the matrix base and the l
  // pairs to the three above the matrix.
  if (bad(unit)) return kVcErrorUnsupported;
  if (!c || !o || !i || !l) return HWL_ERROR_NULL_POINTER;
  const uint32_t e = regs(unit).conv_matrix;
  // Coefficients have 12 bits and cover -4 up to just below 4. A value of 4.0 becomes 0x800, which
  // reads as -4, so callers must stay inside that range. Offsets use 14 bits with three for the
  // fraction.
  auto coefficient = [&](int k) { return Vc_FloatToFixed(c[k], 2, 9); };
  auto offset = [&](int k) { return Vc_FloatToFixed(o[k], 10, 3); };
  for (int k = 0; k < 3; ++k) VcWrite(chip, e - 12 + 4 * k, i[k] & 0x7FF);
  // Each column k takes two registers: the first pairs coefficients k and k + 6, the second pairs
  // offset k with coefficient k + 3. Every value is already masked to its width, so the halves
  // cannot run into each other.
  VcWrite(chip, e, coefficient(0) | coefficient(6) << 16);
  VcWrite(chip, e + 4, offset(0) | coefficient(3) << 16);
  VcWrite(chip, e + 8, coefficient(1) | coefficient(7) << 16);
  VcWrite(chip, e + 12, offset(1) | coefficient(4) << 16);
  VcWrite(chip, e + 16, coefficient(2) | coefficient(8) << 16);
  VcWrite(chip, e + 20, offset(2) | coefficient(5) << 16);
  for (int k = 0; k < 3; ++k) VcWrite(chip, e + 24 + 4 * k, (l[2 * k] & 0x7FF) | (l[2 * k + 1] & 0x7FF) << 16);
  return HWL_OK;
}

// ---- One-shot programming --------------------------------------------------------------------

void VcProgramOneShotMultiBuffer(uint32_t chip, uint32_t unit, uint32_t plane1, uint32_t plane2, uint32_t count) {
  if (bad(unit)) return;
  const VcUnitRegs& r = regs(unit);
  // One-shot capture uses slots 1 and 3, with the latter cleared. The frame bit and bit 29 of the
  // enable register are kept opposite: a count of 1 clears the first and sets the second, and any
  // other count, zero included, does the reverse.
  VcWrite(chip, r.plane1[1], plane1);
  VcWrite(chip, r.plane1[3], 0);
  VcWrite(chip, r.plane2[1], plane2);
  VcWrite(chip, r.plane2[3], 0);
  if (count == 1) {
    VcModify(chip, r.capture_control, kVcCcOneShotFrame, 0);
    VcModify(chip, r.multi_buffer_enable, 0, bit(29));
  } else {
    VcModify(chip, r.capture_control, 0, kVcCcOneShotFrame);
    VcModify(chip, r.multi_buffer_enable, bit(29), 0);
  }
  // The strobe is set after the addresses and mode bits, so those are in place when it is raised.
  VcModify(chip, r.capture_start, 0, kVcStartStrobe);
}

// ---- Line measurement --------------------------------------------------------------------------

int VcMeasureLine(uint32_t chip, uint32_t unit, uint32_t result[3]) {
  if (bad(unit) || !result) return kVcErrorFailed;
  const VcUnitRegs& r = regs(unit);
  // Three registers are changed for the measurement, so their values are saved here and written
  // back before the outcome is examined. A timeout thus leaves the same settings behind as a
  // success.
  const uint32_t saved_control = VcRead(chip, r.capture_control);
  const uint32_t saved_start = VcRead(chip, r.capture_start);
  const uint32_t saved_line = VcRead(chip, r.line_position);
  VcWrite(chip, r.line_position, (saved_line & ~0xF000u) | 4u << 12);
  const bool running_video = (saved_start & kVcStartRunning) && (saved_control & kVcCcVideoOn);
  if (!running_video) {
    // If video is not already being captured, it is switched on for the duration with VBI and ANC
    // off. A unit that is already capturing video keeps its control and start registers untouched.
    VcWrite(chip, r.capture_control, (saved_control & ~(kVcCcVbiOn | kVcCcAncOn)) | kVcCcVideoOn);
    VcWrite(chip, r.capture_start, saved_start | kVcStartRunning);
  }
  // Each wait sleeps before every poll, so 17 polls request 1.7 ms for unit 0 and 17 ms for unit
  // 1. Two waits in a row can double that, so the caller must be able to block.
  const uint32_t interval_us = unit == 0 ? 100 : 1000;
  const auto slot = [&] { return VcRead(chip, r.capture_status) & 3u; };
  // Polls the slot until `changed` holds (at most 17 polls): the line
  // position at that moment, or false.
  const auto wait_for = [&](auto changed, uint32_t* reading, uint32_t* at_slot) {
    for (int poll = 0; poll < 17; ++poll) {
      VyrCore_SleepUs(interval_us);
      const uint32_t s = slot();
      if (changed(s)) {
        *reading = VcRead(chip, r.line_position);
        *at_slot = s;
        return true;
      }
    }
    return false;
  };
  const uint32_t start_slot = slot();
  uint32_t first = 0, second = 0, first_slot = 0, second_slot = 0;
  // The first wait ends at any slot change, which aligns the reading with a switch; the second
  // needs the lowest slot bit to flip. From slot 0 to 2, for instance, satisfies the first test
  // but not the second. If the first wait fails, the second is not started.
  const bool ok = wait_for([&](uint32_t s) { return s != start_slot; }, &first, &first_slot) &&
                  wait_for([&](uint32_t s) { return ((s ^ first_slot) & 1u) != 0; }, &second, &second_slot);
  VcWrite(chip, r.line_position, saved_line);
  if (!running_video) {
    VcWrite(chip, r.capture_control, saved_control);
    VcWrite(chip, r.capture_start, saved_start);
  }
  if (!ok) return kVcErrorFailed;
  const uint32_t a = first & 0xFFF, b = second & 0xFFF;
  // The low 12 bits of both readings must agree to within two, otherwise the measurement is
  // rejected and result is not written. Readings of 1125 and 1123 pass; 1125 and 1122 do not.
  if ((a > b ? a - b : b - a) >= 3) return kVcErrorFailed;
  result[0] = a;
  result[1] = (first >> 16) & 0xFFF;
  result[2] = (second >> 16) & 0xFFF;
  return HWL_OK;
}
