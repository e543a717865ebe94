// Overlay source surfaces: format, size and address of the picture an
// overlay reads, the graphics planes' CLUT loads and global alpha, and the
// two planar surfaces of graphics overlay 1. A graphics plane's values go
// into its plane state and, through the register layer, to the chip (some
// straight into chip registers); a video overlay's are kept in its source
// descriptor and travel in one surface message when its address is set.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

// Keeps the description of each overlay's source picture in shared state and brings the chip in
// line with it. For a graphics plane a setter changes the plane state, then recomputes and writes
// the register block; for a video overlay it only fills the descriptor, which OvlSetSrcOffset
// sends as one message. Format therefore comes first, then size, because the pitch depends on the
// format, and the address last. Planar surfaces 6 and 7 exist on graphics overlay 1 only, and
// surface 6 shares the plane's own address, pitch and alpha. Setters read and rewrite shared state
// and registers without taking a lock here.
constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr uint32_t kRegClutBudgetDivider = 0x11C8;
constexpr uint32_t kMaxBudget = 2047;
constexpr uint32_t kIndexedFormat = 7;
constexpr uint32_t kMaxGraphicsWidth = 1920;

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// The width must stay below 32, since shifting a 32-bit one by 32 is undefined. For example, lo 4
// and width 3 give 0x70.
constexpr uint32_t field_mask(uint32_t lo, uint32_t width) { return ((1u << width) - 1) << lo; }
// Bits outside the field keep their value and excess bits of value are cut off. The read and the
// write are separate accesses, so a change made to the register between them would be lost.
void rmw(uint32_t chip, uint32_t reg, uint32_t lo, uint32_t width, uint32_t value) {
  wr(chip, reg, (rd(chip, reg) & ~field_mask(lo, width)) | ((value << lo) & field_mask(lo, width)));
}
uint32_t bits(uint32_t value, uint32_t lo, uint32_t width) { return (value >> lo) & ((1u << width) - 1); }

// Formats 0 and 1 take four bytes, 2 and 3 take two, and all others, including indexed format 7,
// take one.
uint32_t bytes_per_pixel(uint32_t format) {
  if (format <= 1) return 4;
  if (format <= 3) return 2;
  return 1;
}

bool graphics_format(uint32_t f) { return f <= 3 || f == kIndexedFormat; }
// Format 3 is the only one accepted for both graphics and video overlays.
bool video_format(uint32_t f) { return f == 3 || f == 4 || f == 6 || f == 11 || f == 12 || f == 13; }
uint32_t chroma_divisor(uint32_t format) { return format == 6 ? 4 : format == 13 ? 1 : 2; }

// Recomputes the plane's register block and writes it to the chip.
void program(HWL_HANDLE ovl, OvlGrPlane* plane, uint32_t keep_filters) {
  plane->handle = ovl;
  CalcGraphicsRegFields(ovl, &plane->state, keep_filters);
  WriteGraphicsRegFields(ovl, &plane->state.RegFields, 0);
}

// The control and position registers of a planar surface.
struct Surface {
  // Register offsets, except horizontal_width, which is the number of bits in the horizontal
  // position fields. Those fields start at bit 5 and are one bit narrower on surface 7.
  uint32_t control, start, end, horizontal_width;
};
constexpr Surface kSurface6 = {0x1900, 0x1918, 0x191C, 6};
constexpr Surface kSurface7 = {0x1948, 0x1968, 0x196C, 5};
// Null for any number but 6 and 7; most callers answer HWL_OK in that case and leave registers and
// outputs untouched.
const Surface* surface_of(uint32_t s) { return s == 6 ? &kSurface6 : s == 7 ? &kSurface7 : nullptr; }

// The 29-word surface message of a video source descriptor.
void surface_message(const OvlVideoSource& d, uint32_t* m) {
  // Words not assigned below must go out as 0, and the caller's array is uninitialised.
  std::memset(m, 0, 29 * 4);
  const uint32_t k = chroma_divisor(d.format);
  const uint32_t lines = d.planes * d.height;
  // Size of the first part of the picture, after which the second part starts. With one plane,
  // format 4, pitch 1920 and height 1080 the divisor is 2, so luma is 2073600, word 20 is 1036800
  // and the total in word 18 is 3110400.
  const uint32_t luma = d.planes * d.pitch * d.height;
  m[0] = d.height;
  m[1] = d.width;
  m[2] = lines;
  m[3] = d.format;
  m[5] = d.address;
  m[10] = d.pitch * k;
  m[11] = lines;
  m[12] = d.height;
  m[13] = d.address + luma;
  m[15] = d.pitch;
  m[16] = m[17] = lines / k;
  m[18] = luma + luma / k;
  m[19] = luma;
  m[20] = luma / k;
  m[21] = d.last;
  m[23] = d.planes;
}

}  // namespace

// Changes shared state only and writes no register; the stored identity goes to the chip with a
// later register write.
int OvlSetPlaneContext(OvlSharedBlock* shared, uint32_t name, uint32_t word, uint32_t chip) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  plane->name = name;
  plane->chip = chip;
  plane->open_word = word;
  plane->state.RegFields.word[kGrWPlaneId] = name;
  return HWL_OK;
}

int OvlSetSrcFormat(uint32_t chip, HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t format,
                    uint32_t* alignment) {
  if (!shared || !alignment) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsVideo(name)) {
    if (!video_format(format)) {
      Hwl_DebugPrint(kModule, kFailure, "OvlSetSrcFormat: Invalid source format\n");
      return HWL_OVL_ERROR_BAD_FORMAT;
    }
    // Nothing reaches the chip yet: the format waits in the descriptor until OvlSetSrcOffset sends
    // the surface message.
    Ovl_VideoSource(shared, name)->format = format;
    *alignment = format == 6 ? 1024 : 2048;
    return HWL_OK;
  }
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (!graphics_format(format)) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetSrcFormat: Invalid source format\n");
    return HWL_OVL_ERROR_BAD_FORMAT;
  }
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  // Indexed pictures on overlay 1 are read through the surface 6 path. Bit 4 of 0x1100 selects
  // that path and the format goes into bits 4 to 6 of 0x1900, which is where OvlGetSrcFormat looks
  // when the bit is set.
  if (format == kIndexedFormat && name == HWL_OVL_GR0) {
    plane->state.CLUTEnable = 1;
    plane->src_format = kIndexedFormat;
    plane->surface6_format = plane->state.SecondPathFormat = kIndexedFormat;
    rmw(chip, 0x1100, 4, 1, 1);
    rmw(chip, 0x1900, 4, 3, kIndexedFormat);
  } else {
    plane->state.PixelFormat = format;
    plane->src_format = format;
    rmw(chip, 0x1100, 4, 1, 0);
  }
  program(ovl, plane, 0);
  *alignment = 128 / bytes_per_pixel(format);
  return HWL_OK;
}

int OvlGetSrcFormat(uint32_t chip, uint32_t name, uint32_t* format) {
  if (!format) return HWL_ERROR_NULL_POINTER;
  switch (name) {
    case HWL_OVL_GR0: {
      // Bit 4 decides where the format is found: when set, in the surface 6 control register; when
      // clear, in bits 6 and 7 of this one, which can only give 0 to 3.
      const uint32_t control = rd(chip, 0x1100);
      *format = bits(control, 4, 1) ? bits(rd(chip, 0x1900), 4, 3) : bits(control, 6, 2);
      return HWL_OK;
    }
    case HWL_OVL_GR1: *format = kIndexedFormat; return HWL_OK;
    // Video formats are read from the chip and not from the descriptor, so a format just stored by
    // OvlSetSrcFormat does not show before the surface message has been sent and handled.
    case HWL_OVL_V0SCALE: *format = bits(rd(chip, 0x1220), 8, 4); return HWL_OK;
    case HWL_OVL_V1SCALE: *format = bits(rd(chip, 0x1A20), 8, 4); return HWL_OK;
    case HWL_OVL_V2SCALE: *format = bits(rd(chip, 0x1620), 8, 4); return HWL_OK;
    default: return HWL_ERROR_NOT_SUPPORTED;
  }
}

// The format whose bytes per pixel size a graphics plane's lines: overlay
// 1's as its registers show it; overlay 2's as it was set (its registers
// have no format field, so the reading answers 7 whatever it is).
static int pitch_format(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t* format) {
  if (name == HWL_OVL_GR1) {
    *format = Ovl_GrPlane(shared, name)->src_format;
    return HWL_OK;
  }
  return OvlGetSrcFormat(chip, name, format);
}

int OvlSetSrcWindowSize(uint32_t chip, HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint16_t width,
                        uint16_t height, uint32_t* pitch) {
  if (!shared || !pitch) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsVideo(name)) {
    OvlVideoSource* d = Ovl_VideoSource(shared, name);
    d->height = height;
    d->width = width;
    // Rounded up to a multiple of 128, so a width of 720 gives 768. Zero and oversized windows are
    // not refused for video overlays.
    d->pitch = (width + 127u) & ~127u;
    *pitch = d->pitch;
    return HWL_OK;
  }
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (width == 0 || height == 0 || width > kMaxGraphicsWidth) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetSrcWindowSize: Invalid window size\n");
    return HWL_OVL_ERROR_TOO_SMALL;
  }
  uint32_t format = 0;
  const int r = pitch_format(chip, shared, name, &format);
  if (r != HWL_OK) return r;
  const uint32_t bpp = bytes_per_pixel(format);
  // The line is rounded up to 128 bytes, not pixels. At 720 pixels of four bytes, 2880 becomes
  // 2944; the state keeps these bytes while the caller gets 2944 / 4 = 736 pixels.
  const uint32_t bytes = (width * bpp + 127u) & ~127u;
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  // The full size is kept beside the state's size because OvlGetSrcWindowSize reports it and
  // OvlSetPlanarSurfaceLocation clamps against it.
  plane->src_full_width = plane->state.SrcWidth = width;
  plane->src_full_height = plane->state.SrcHeight = height;
  plane->state.Pitch = bytes;
  program(ovl, plane, 0);
  *pitch = bytes / bpp;
  return HWL_OK;
}

int OvlGetSrcWindowSize(OvlSharedBlock* shared, uint32_t name, uint16_t* width, uint16_t* height) {
  if (!shared || !width || !height) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    *width = static_cast<uint16_t>(plane->src_full_width);
    *height = static_cast<uint16_t>(plane->src_full_height);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  const OvlVideoSource* d = Ovl_VideoSource(shared, name);
  *width = static_cast<uint16_t>(d->width);
  *height = static_cast<uint16_t>(d->height);
  return HWL_OK;
}

int OvlSetSrcOffset(HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t address, uint32_t update) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    plane->src_base = plane->state.FetchStart = address;
    // The update value is held in the plane only while the registers are calculated and written,
    // then cleared so that later writes do not inherit it.
    plane->update = update;
    plane->handle = ovl;
    CalcGraphicsRegFields(ovl, &plane->state, 1);
    WriteGraphicsRegFields(ovl, &plane->state.RegFields, update);
    plane->update = 0;
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  OvlVideoSource* d = Ovl_VideoSource(shared, name);
  d->address = address;
  // The plane count and the last word are reset on every call, then the message is built from the
  // whole descriptor. Format, size and pitch must be set before this, or the message carries their
  // previous values.
  d->planes = 1;
  d->last = 0;
  uint32_t message[29];
  surface_message(*d, message);
  return OvlHki_Send(ovl, name, OVL_HKI_SEND_SURFACE, 29, message);
}

int OvlGetSrcOffset(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t* address, uint32_t* pitch) {
  if (!shared || !address || !pitch) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    uint32_t format = 0;
    // The state holds the pitch in bytes, so the format is needed to return pixels, the same unit
    // OvlSetSrcWindowSize gives back.
    const int r = pitch_format(chip, shared, name, &format);
    if (r != HWL_OK) return r;
    const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    *address = plane->src_base;
    *pitch = plane->state.Pitch / bytes_per_pixel(format);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  const OvlVideoSource* d = Ovl_VideoSource(shared, name);
  *address = d->address;
  *pitch = d->pitch;
  return HWL_OK;
}

// Works out how much of a CLUT may be loaded in the vertical blank, scaled by the core clock
// against the pixel rate. The budget is cleared first, so a display that is not running leaves 0,
// which OvlSetCLUTOffset relies on because it ignores the result.
int OvlClutLoadBudget(OvlSharedBlock* shared, uint32_t slot, uint32_t kind, uint32_t* budget) {
  *budget = 0;
  if (slot > 1) return HWL_ERROR_NOT_RUNNING;
  const DispCrtcInfo& t = shared->timing[slot];
  // Both values would lead to a division by zero: dto_rate is the divisor below, and an all-ones
  // v_total wraps to 0 when one is added for the modulo.
  if (t.dto_rate == 0 || t.v_total == 0xFFFFFFFFu) return HWL_ERROR_NOT_RUNNING;
  // v_total is one less than the line count, hence the modulo by v_total + 1, which also handles
  // an active area that wraps. With start 41, end 1121 and total 1124 the result is 43, or 21 when
  // interlaced.
  uint32_t blank = (t.v_active_start + t.v_total - t.v_active_end - 1) % (t.v_total + 1);
  if (t.interlaced) blank >>= 1;
  // Calculated in double because the product of line length, blank lines and clock can exceed 32
  // bits.
  const double value = static_cast<double>(t.h_total) * static_cast<double>(blank) *
                       static_cast<double>(VyrCore_GetXClk()) / static_cast<double>(t.dto_rate);
  double b = 0;
  if ((kind == 1 || kind == 6) && (rd(0, kRegClutBudgetDivider) & 1)) {
    // Dividing by 56 instead of 8 makes the budget seven times smaller. A value of 10000 gives 160
    // here and 1125 in the other branch; 20000 would give 2250 there and is capped at 2047.
    b = (value / 56.0) * 0.9;
  } else {
    b = (value * 0.125) * 0.9;
  }
  *budget = b >= kMaxBudget ? kMaxBudget : b > 0 ? static_cast<uint32_t>(b) : 0;
  return HWL_OK;
}

int OvlSetCLUTOffset(HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t kind, uint32_t address,
                     uint32_t update) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (kind != 1 && kind != 2 && kind != 6 && kind != 7) return HWL_ERROR_NOT_SUPPORTED;
  // Plane blocks exist for the graphics overlays only.
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  // Each kind is checked against the format of the surface it belongs to, so that surface must
  // already have been set to indexed format 7.
  const uint32_t tested = kind == 6 ? plane->surface6_format : kind == 7 ? plane->surface7_format : plane->src_format;
  if (tested != kIndexedFormat) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetCLUTOffset: Invalid source format\n");
    return HWL_OVL_ERROR_BAD_FORMAT;
  }
  uint32_t budget = 0;
  // Overlay 1 uses the timing of display slot 0 and overlay 2 that of slot 1.
  OvlClutLoadBudget(shared, name - 1, kind, &budget);
  OvlClutLoad* load = nullptr;
  if (kind == 7) {
    plane->state.CLUTEnable = 1;
    plane->clut7_enabled = 1;
    load = &plane->clut_load[1];
  } else {
    if (name == HWL_OVL_GR0) plane->state.CLUTEnable = 1;
    plane->clut_enabled = 1;
    plane->clut_mode = kind;
    // Kinds 1, 2 and 6 share this load record and kind 7 has its own, so loading for kind 6
    // replaces the address kept for kind 1.
    load = &plane->clut_load[0];
  }
  plane->update = update;
  plane->handle = ovl;
  std::memset(load, 0, sizeof *load);
  load->word[0] = kind;
  load->word[1] = 1;
  load->word[2] = budget;
  load->word[3] = address;
  CalcGraphicsRegFields(ovl, &plane->state, 1);
  // Both calculations work on the same RegFields, and both must be done before the two writes
  // below send them. Only the CLUT load write receives the caller's update value.
  CalcCLUTLoadRegFields(&plane->state, load->word);
  WriteGraphicsRegFields(ovl, &plane->state.RegFields, 0);
  WriteCLUTLoadRegFields(ovl, &plane->state.RegFields, load, update);
  plane->update = 0;

  uint32_t enabled = 0;
  int r = HWL_OK;
  if (kind == 1 || kind == 2) {
    enabled = bits(rd(0, kind == 1 ? 0x1100 : 0x6900), 0, 1);
  } else {
    // If this query fails, enabled stays 0, the step below is skipped and the failure becomes the
    // result, although the load has already been written.
    r = OvlPlanarSurfaceIsEnabled(0, name, kind, &enabled);
  }
  // Done only for a plane or surface that is already on. For a planar surface that is off,
  // OvlPlanarSurfaceEnable makes the same call when it is switched on.
  if (enabled) DisableCLUT(ovl, plane, kind, 0);
  return r;
}

int OvlGetCLUTOffset(OvlSharedBlock* shared, uint32_t name, uint32_t kind, uint32_t* address) {
  if (!shared || !address) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  // Returns the address of the last load among kinds 1, 2 and 6, whichever of them is asked for,
  // since they share one record.
  if (kind == 1 || kind == 2 || kind == 6) {
    *address = plane->clut_load[0].word[3];
  } else if (kind == 7) {
    *address = plane->clut_load[1].word[3];
  } else {
    return HWL_ERROR_NOT_SUPPORTED;
  }
  return HWL_OK;
}

int OvlSetGraphicsAlpha(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t blend,
                        uint32_t enable, uint32_t alpha) {
  if (!shared || !record) return HWL_ERROR_NULL_POINTER;
  // The name comes from the record's position in the array and not from its name field, so record
  // must point into this shared block: the first element gives 1.
  const uint32_t name = static_cast<uint32_t>(record - shared->record) + 1;
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  plane->state.GlobalAlpha = alpha & 0xFF;
  // The register layer puts PlaneAlphaEnable into the control register's
  // alpha-state bit (the blend flag) and BlendFlag into its alpha-enable bit.
  plane->state.PlaneAlphaEnable = blend == 1 ? 1 : 0;
  plane->state.BlendFlag = enable == 1 ? 1 : 0;
  // Passes 1 for keep_filters, unlike the format and size setters, since only the alpha values
  // change.
  program(handle, plane, 1);
  return HWL_OK;
}

int OvlGetGraphicsAlpha(uint32_t chip, uint32_t name, uint32_t* state, uint32_t* enable, uint32_t* alpha) {
  if (!state || !enable || !alpha) return HWL_ERROR_NULL_POINTER;
  if (name == HWL_OVL_GR0) {
    const uint32_t control = rd(chip, 0x1100);
    *state = bits(control, 3, 1);
    *enable = bits(control, 16, 1);
    *alpha = *enable ? bits(control, 8, 8) : 0;
    return HWL_OK;
  }
  if (name == HWL_OVL_GR1) {
    *state = bits(rd(chip, 0x6900), 4, 1);
    return HWL_OK;
  }
  return HWL_ERROR_NOT_SUPPORTED;
}

int OvlSetPlanarSurface(uint32_t chip, HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                        uint32_t format, uint32_t address, uint32_t pitch) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  if (!graphics_format(format)) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetPlanarSurface: Invalid source format\n");
    return HWL_OVL_ERROR_BAD_FORMAT;
  }
  const Surface* s = surface_of(surface);
  if (!s) return HWL_OK;
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  // Surface 6 uses the plane's own address and pitch, so this replaces what OvlSetSrcOffset and
  // OvlSetSrcWindowSize stored. The pitch is taken in bytes here.
  if (surface == 6) {
    plane->src_base = plane->state.FetchStart = address;
    plane->state.Pitch = pitch;
    plane->surface6_format = plane->state.SecondPathFormat = format;
    program(ovl, plane, 0);
  } else {
    plane->surface7_format = format;
    // Surface 7 is written straight to its registers. Address and pitch are stored in units of 128
    // bytes, so their low seven bits are dropped: a pitch of 1280 is stored as 10.
    rmw(chip, 0x1958, 7, 21, address >> 7);
    rmw(chip, 0x195C, 7, 6, pitch >> 7);
  }
  rmw(chip, s->control, 4, 3, format);
  return HWL_OK;
}

int OvlGetPlanarSurface(uint32_t chip, uint32_t name, uint32_t surface, uint32_t* format, uint32_t* address,
                        uint32_t* pitch) {
  if (!format || !address || !pitch) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  const Surface* s = surface_of(surface);
  if (!s) return HWL_OK;
  // Address and pitch are returned as raw register fields, in units of 128 bytes: for surface 7, a
  // pitch set as 1280 reads back as 10.
  const uint32_t a = surface == 6 ? 0x1118 : 0x1958;
  const uint32_t p = surface == 6 ? 0x111C : 0x195C;
  *address = bits(rd(chip, a), 7, 21);
  *pitch = bits(rd(chip, p), 7, 6);
  *format = bits(rd(chip, s->control), 4, 3);
  return HWL_OK;
}

int OvlSetPlanarSurfaceLocation(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                                const HWL_RECT* rect) {
  if (!shared || !rect) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  const Surface* s = surface_of(surface);
  if (!s) return HWL_OK;
  const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  const int32_t w = static_cast<int16_t>(plane->src_full_width);
  const int32_t h = static_cast<int16_t>(plane->src_full_height);
  const int32_t left = static_cast<int16_t>(rect->left);
  const int32_t top = static_cast<int16_t>(rect->top);
  const int32_t width = rect->width;
  const int32_t height = rect->height;
  auto wrap16 = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)); };
  // The start is limited so that at least one column still touches the window. With a width of 200
  // and a left of -300 it becomes -199, and a left at or beyond the window width becomes the last
  // column.
  const int32_t hs = left >= w ? w - 1 : left > -width ? left : wrap16(1 - width);
  const int32_t vs = top >= h ? h - 1 : top > -height ? top : wrap16(1 - height);
  // The inclusive end is limited to 0 up to the last column; in the same example -101 becomes 0.
  int32_t he = wrap16(left + width - 1);
  he = he < w ? (he < 0 ? 0 : he) : w - 1;
  int32_t ve = wrap16(top + height - 1);
  ve = ve < h ? (ve < 0 ? 0 : ve) : h - 1;
  // The horizontal field begins at bit 5 of the pixel position, so positions fall back to
  // multiples of 32: a left of 100 is stored as 96.
  const uint32_t hmask = field_mask(5, s->horizontal_width);
  const uint32_t vmask = field_mask(16, 11);
  const uint32_t old = rd(chip, s->start);
  // The other bits of the start register are kept because bit 31 is the enable flag set by
  // OvlPlanarSurfaceEnable. The end register is written whole.
  wr(chip, s->start,
     ((static_cast<uint32_t>(vs) << 16) & vmask) | (old & ~(vmask | hmask)) | (static_cast<uint32_t>(hs) & hmask));
  wr(chip, s->end, (static_cast<uint32_t>(he) & hmask) | ((static_cast<uint32_t>(ve) << 16) & vmask));
  return HWL_OK;
}

int OvlGetPlanarSurfaceLocation(uint32_t chip, uint32_t name, uint32_t surface, HWL_RECT* rect) {
  if (!rect) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  const Surface* s = surface_of(surface);
  if (!s) return HWL_OK;
  const uint32_t start = rd(chip, s->start), end = rd(chip, s->end);
  // Vertical values are lines but horizontal ones are register fields in steps of 32 pixels. A
  // surface stored from column 64 to 703 gives fields 2 and 21, so left is 2 and width 20.
  const uint32_t top = bits(start, 16, 11), left = bits(start, 5, s->horizontal_width);
  rect->top = static_cast<uint16_t>(top);
  rect->left = static_cast<uint16_t>(left);
  rect->height = static_cast<uint16_t>(bits(end, 16, 11) - top + 1);
  rect->width = static_cast<uint16_t>(bits(end, 5, s->horizontal_width) - left + 1);
  return HWL_OK;
}

int OvlPlanarSurfaceIsEnabled(uint32_t chip, uint32_t name, uint32_t surface, uint32_t* enabled) {
  if (!enabled) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  const Surface* s = surface_of(surface);
  // For an unknown surface number the result is HWL_OK and enabled is not written, so callers
  // should initialise it.
  if (!s) return HWL_OK;
  *enabled = bits(rd(chip, s->control), 0, 1);
  return HWL_OK;
}

int OvlPlanarSurfaceEnable(HWL_HANDLE handle, uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                           uint32_t enable) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  if (const Surface* s = surface_of(surface)) {
    // A surface is switched by two bits, bit 0 of its control register and bit 31 of its start
    // register, and both are kept equal here.
    rmw(chip, s->control, 0, 1, enable ? 1 : 0);
    rmw(chip, s->start, 31, 1, enable ? 1 : 0);
  }
  // The plane runs in planar mode while either surface is on.
  const uint32_t planar = bits(rd(chip, kSurface6.control), 0, 1) | bits(rd(chip, kSurface7.control), 0, 1);
  // The mode is taken from the registers after the change above, so switching surface 6 off while
  // 7 is still on leaves planar mode set.
  rmw(chip, 0x1100, 4, 1, planar);
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  plane->state.CLUTEnable = planar;
  if (planar == 1 && enable == 1) DisableCLUT(handle, plane, surface, 0);
  return HWL_OK;
}

int OvlSetPlanarSurfaceAlpha(HWL_HANDLE handle, uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                             uint32_t blend, uint32_t enable, uint32_t alpha) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  const uint32_t on = enable == 1 ? 1 : 0;
  if (surface == 6) {
    if (on) rmw(chip, kSurface6.control, 8, 1, 1);
    // Surface 6 has no alpha value of its own: enable and value sit in the plane's control
    // register, the same bits OvlGetGraphicsAlpha reads. When alpha is switched off the old value
    // stays in the register.
    rmw(chip, 0x1100, 16, 1, on);
    if (on) {
      rmw(chip, 0x1100, 8, 8, alpha);
      // Keeps the plane state equal to the register just written directly, as the state is the
      // source for later register blocks.
      plane->state.GlobalAlpha = alpha & 0xFF;
    }
    WriteBlendRegFields(handle, &plane->state.RegFields, 6, blend == 1 ? 1 : 0, 1);
  } else if (surface == 7) {
    rmw(chip, kSurface7.control, 8, 1, on);
    // Surface 7 has its own alpha register, which is written even when alpha is being disabled.
    rmw(chip, 0x194C, 0, 8, alpha);
    WriteBlendRegFields(handle, &plane->state.RegFields, 7, blend == 1 ? 1 : 0, 1);
  }
  return HWL_OK;
}

int OvlGetPlanarSurfaceAlpha(uint32_t chip, uint32_t name, uint32_t surface, uint32_t* state, uint32_t* enable,
                             uint32_t* alpha) {
  if (!state || !enable || !alpha) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  // Blend state comes from the surface's own control register, while enable and value come from
  // the plane's, matching where the setter puts them.
  if (surface == 6) {
    *state = bits(rd(chip, kSurface6.control), 3, 1);
    const uint32_t control = rd(chip, 0x1100);
    *enable = bits(control, 16, 1);
    *alpha = *enable ? bits(control, 8, 8) : 0;
  } else if (surface == 7) {
    const uint32_t control = rd(chip, kSurface7.control);
    *state = bits(control, 3, 1);
    *enable = bits(control, 8, 1);
    *alpha = *enable ? rd(chip, 0x194C) : 0;
  }
  return HWL_OK;
}

int OvlSetBlockPower(uint32_t name, uint32_t chip, uint32_t off) {
  struct Masks {
    uint32_t a, b;
  };
  // Indexed by name minus one, so overlay 3 uses 0x10008 and 0. There is no row for the fifth
  // overlay, and the range check below keeps it out of the table.
  static constexpr Masks kMasks[] = {{0x4, 0x4000}, {0, 0x9000}, {0x10008, 0}, {0x20010, 0}};
  if (name < HWL_OVL_GR0 || name > HWL_OVL_V1SCALE) return HWL_ERROR_NOT_SUPPORTED;
  VyrCore_PmSetBlockPower(chip, off, kMasks[name - 1].a, kMasks[name - 1].b);
  return HWL_OK;
}
