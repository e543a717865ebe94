// The deinterlace pass builders: each sets its operation's fields in the
// record's pass template and queues it with CreateDeintOp, answering its
// output buffer number so that a program chains operations by number.
#include <algorithm>
#include <cstdlib>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"
#include "hwaccess/hkd/ovl/deint/deint_finished.h"
#include "hwaccess/hkd/ovl/deint/deint_history.h"
#include "hwaccess/lld/lld_regs.h"

namespace {
constexpr uint32_t kTrace = 0x2000;

// The inputs, output, height scale, increment and phase of an arithmetic
// operation; the weaving it does not ask for is off.
void operation(DeintOpRecord* r, uint32_t out, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint16_t scale,
               uint16_t accum, DeintSpacingClass spacing) {
  DeintPassTemplate& t = r->Tmpl;
  t.InBuf[0] = a;
  t.InBuf[1] = b;
  t.InBuf[2] = c;
  t.InBuf[3] = d;
  t.OutBuf = out;
  t.SrcLineScale = scale;
  // Each source line per output line adds 0x1000 to the step, so scale 1 gives 0x1000, 2 gives
  // 0x2000 with Weave on, and 4 gives 0x4000 with the four-field weave on.
  t.rfv_OV0_V_INC = 0x1000u * scale;
  t.rfv_OV0_P1_V_ACCUM_INIT = accum;
  t.Weave = scale == 2;
  t.rfv_VC_WEAVE_FOUR_FIELDS = scale == 4;
  t.WeaveSplit = 0;
  t.VIncFifo = 0;
  t.rfv_OV0_P1_H_STEP_BY = 0;
  t.VlbwSpacingX16 = r->VlbwSpacing[spacing];
}

// Choosing 2 for a tap goes with the constant: the builders below place the offset in the byte of
// rv_VFIR_INPUT_CONST that belongs to such a tap, and its weight in the same byte of FourTapCoef.
void taps(DeintPassTemplate& t, uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3) {
  t.rfv_VFIR_TAP0_INPUT_SEL = t0;
  t.rfv_VFIR_TAP1_INPUT_SEL = t1;
  t.rfv_VFIR_TAP2_INPUT_SEL = t2;
  t.rfv_VFIR_TAP3_INPUT_SEL = t3;
}

// Drops the sign and keeps the low eight bits, so -5 gives 5 and 256 gives 0. Callers carry the
// sign separately, in the coefficient that weights the constant.
uint32_t magnitude_byte(int32_t v) { return static_cast<uint32_t>(std::abs(v)) & 0xFF; }

// Turns a buffer number into its luma base address. A number at or beyond the buffer count, which
// is itself capped at DEINT_BUFFERS, falls back to buffer 0, so the array index stays in range
// whatever is passed.
uint32_t luma_of(const DeintOpRecord* r, uint32_t buffer) {
  const uint32_t n = r->NumBuffers < DEINT_BUFFERS ? r->NumBuffers : DEINT_BUFFERS;
  return r->BufInfo[buffer < n ? buffer : 0].YBase;
}
}  // namespace

uint32_t DeintOpScaleOffset(DeintOpRecord* record, uint32_t out, uint32_t in_a, int32_t scale, int32_t off) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpScaleOffset: InA:%d, Out:%d, scale:%d, Off:%d\n", static_cast<int>(in_a),
               static_cast<int>(out), static_cast<int>(scale), static_cast<int>(off));
  operation(record, out, in_a, 0, 0, 0, 1, 0x80, DEINT_SP_SCALE_OFFSET);
  // Byte 0 is the scale and byte 1 weights the offset: 0x20 adds it, and 0xE0, which is -32 as a
  // signed byte, subtracts it. With scale 16 and off -5 the coefficients are 0xE010 and the
  // constant is 0x0500.
  t.FourTapCoef = (static_cast<uint32_t>(scale) & 0xFF) + (off < 0 ? 0xE000u : 0x2000u);
  t.rv_VFIR_INPUT_CONST = magnitude_byte(off) << 8;
  taps(t, 0, 2, 2, 0);
  t.rfv_PWLT_INPUT_SEL = 0;
  t.VIncFifo = 3;
  t.LineFold = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpAbsDiffScale(DeintOpRecord* record, uint32_t out, uint32_t in_a, uint32_t in_b, int32_t off,
                             int32_t scale) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpAbsDiffScale: inA:%d, inB:%d, out:%d, off:%d, scale:%d\n", static_cast<int>(in_a),
               static_cast<int>(in_b), static_cast<int>(out), static_cast<int>(off), static_cast<int>(scale));
  operation(record, out, in_a, in_b, 0, 0, 2, 0x80, DEINT_SP_ABS_DIFF);
  // The scale moves up to byte 1 here and the offset's signed weight to byte 2, matching the
  // constant's shift by 16. With scale 16 and off -3 the coefficients are 0xE01000 and the
  // constant is 0x030000.
  t.FourTapCoef = ((static_cast<uint32_t>(scale) & 0xFF) << 8) + (off < 0 ? 0xE00000u : 0x200000u);
  t.rv_VFIR_INPUT_CONST = magnitude_byte(off) << 16;
  taps(t, 1, 1, 2, 2);
  t.rfv_PWLT_INPUT_SEL = 1;
  t.VIncFifo = 1;
  t.LineFold = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpSelectSumOffset(DeintOpRecord* record, uint32_t out, char op, uint32_t in_a, uint32_t in_b,
                                int32_t add_in, int32_t off, int32_t in_scale) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpSelectSumOffset: inA:%d, inB:%d, op:%c, out:%d, addIn:%d, off:%d, inScale:%d\n",
               static_cast<int>(in_a), static_cast<int>(in_b), op, static_cast<int>(out), static_cast<int>(add_in),
               static_cast<int>(off), static_cast<int>(in_scale));
  // An add_in of -1 means there is no third operand. The fourth input then repeats in_b so that it
  // still names a real buffer, and its weight b3 is forced to 0, which makes in_scale irrelevant.
  const bool no_add = add_in == -1;
  operation(record, out, in_a, in_b, in_a, no_add ? in_b : static_cast<uint32_t>(add_in), 4, 0x80, DEINT_SP_SELECT_SUM);
  const uint32_t b0 = op == '>' ? 0x10u : 0xF0u;
  const uint32_t b2 = off < 0 ? 0xE0u : 0x20u;
  const uint32_t b3 = no_add ? 0u : static_cast<uint32_t>(in_scale) & 0xFF;
  // One byte per tap, lowest first. For op '>', add_in 5, off -4 and in_scale 16 the bytes are
  // 0x10, 0x20, 0xE0 and 0x10, giving 0x10E02010 with a constant of 0x040000. Any op other than
  // '>' turns the first byte into 0xF0, the negative of 0x10.
  t.FourTapCoef = b0 | 0x20u << 8 | b2 << 16 | b3 << 24;
  t.rv_VFIR_INPUT_CONST = magnitude_byte(off) << 16;
  taps(t, 1, 3, 2, 0);
  t.rfv_PWLT_INPUT_SEL = 1;
  t.LineFold = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpSelect(DeintOpRecord* record, uint32_t out, char op, uint32_t in_a, uint32_t in_b) {
  // With -1 for add_in, the 32 passed as in_scale has no effect; for '>' the coefficients come out
  // as 0x00202010 with a zero constant.
  return DeintOpSelectSumOffset(record, out, op, in_a, in_b, -1, 0, 32);
}

uint32_t DeintOpAvg(DeintOpRecord* record, uint32_t out, uint32_t in_a, uint32_t in_b) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpAvg: inA:%d, inB:%d, out:%d\n", static_cast<int>(in_a), static_cast<int>(in_b),
               static_cast<int>(out));
  operation(record, out, in_a, in_b, 0, 0, 2, 0x50, DEINT_SP_AVERAGE);
  taps(t, 0, 0, 0, 0);
  // Must follow operation(), which has just set this field to 0. The next arithmetic builder
  // clears it again in the same way.
  t.rfv_OV0_P1_H_STEP_BY = 1;
  t.LineFold = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpSelectAboveBelow(DeintOpRecord* record, uint32_t out, char op, uint32_t fld, uint32_t is_bot) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpSelectAboveBelow: out:%d, op:%c, opFld:%d, isBot:%d\n", static_cast<int>(out), op,
               static_cast<int>(fld), static_cast<int>(is_bot));
  // The same field feeds both woven inputs, and only the starting phase tells the two cases apart:
  // 0xA0 and 0x60 lie 0x20 either side of the 0x80 that the other two-input operations start from.
  operation(record, out, fld, fld, 0, 0, 2, is_bot ? 0xA0 : 0x60, DEINT_SP_SELECT_ABOVE_BELOW);
  t.FourTapCoef = op == '>' ? 0x101010u : 0x10F010u;
  t.rv_VFIR_INPUT_CONST = 0;
  taps(t, 0, 1, 0, 0);
  t.rfv_PWLT_INPUT_SEL = 1;
  t.LineFold = 0;
  // Set after operation(), which turns the split off; moving it above that call would lose it.
  t.WeaveSplit = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpClampVOffset(DeintOpRecord* record, uint32_t out, uint32_t in_a, char op, uint32_t in_b, int32_t accum,
                             uint32_t constant) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose) hki_printf(kTrace, "DeintOpClampVOffset\n");
  // The phase works out as accum * 32 + 128: accum 0 gives the usual 0x80, 1 gives 0xA0 and -1
  // gives 0x60, the two phases DeintOpSelectAboveBelow uses. One line is 4096 before the shift, so
  // a step of 0x20 in the phase is one line. An accum below -4 goes negative and wraps in the
  // 16-bit cast.
  operation(record, out, in_a, in_b, 0, 0, 2, static_cast<uint16_t>((accum * 4096 + 16384) >> 7), DEINT_SP_CLAMP);
  t.FourTapCoef = op == '+' ? 0x20002020u : 0x2000E020u;
  // Only the low byte of the constant survives the shift into the top byte, where the fourth tap's
  // weight of 0x20 applies to it.
  t.rv_VFIR_INPUT_CONST = constant << 24;
  taps(t, 0, 0, 0, 2);
  t.rfv_PWLT_INPUT_SEL = 0;
  t.VIncFifo = 1;
  t.LineFold = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpFwCopy(DeintOpRecord* record, uint32_t out, uint32_t in) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose) hki_printf(kTrace, "DeintOpFwCopy %d to %d\n", static_cast<int>(in), static_cast<int>(out));
  // The reset has to come first, since the fields set below are exceptions to the defaults and
  // would be overwritten by a later reset.
  ResetRegToDefault(record);
  t.Name = 0x20464359;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
  t.Weave = 0;
  t.InBuf[0] = luma_of(record, in);
  t.OutBuf = luma_of(record, out);
  t.rfv_OV0_V_INC = 0x1000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 0x40;
  t.rfv_OV0_P23_V_ACCUM_INIT = 0;
  t.rfv_OV0_P1_H_STEP_BY = 1;
  t.rfv_VFIR_PRECISION = 1;
  t.HardCodedSpacingX16 = 0;
  CreateDeintOp(record);
  return out;
}

// Describes a weight curve in four zones: y0 below x1, y1 from x1 to x2, a ramp from y1 to y2
// between x2 and x3, and y2 from x3 on. Only the ramp zone has a slope, held as a mantissa and a
// power-of-two exponent.
DeintCurve DeintNrCurve(int32_t y0, int32_t y1, int32_t y2, int32_t x1, int32_t x2, int32_t x3) {
  const int32_t rise = (y2 - y1) * 4096;
  // The slope has 12 fractional bits. When x2 equals x3 the whole rise is used as the slope, which
  // avoids a division by zero.
  const int32_t slope = x3 == x2 ? rise : rise / (x3 - x2);
  // E(v) = floor(log2(v)) - 3, E(0) = -4; a falling ramp takes the
  // smallest exponent.
  int32_t v = slope >> 7;
  if (v > 127) v = 127;
  if (v < 0) v = 0;
  int32_t e = -4;
  for (int32_t k = v; k > 0; k >>= 1) ++e;
  if (v == 0) e = -4;
  // For a v from 1 up, this shift brings the slope into 64 to 127, the full use of seven bits.
  // With y1 16, y2 80, x2 10 and x3 42 the slope is 64 * 4096 / 32 = 8192, v is 64, e is 3 and the
  // mantissa is 8192 >> 7 = 64. Slopes of 16384 and above keep e at 3 and are held at 127.
  int32_t mantissa = slope >> (e + 4);
  if (mantissa > 127) mantissa = 127;
  DeintCurve c{};
  c.Zone[0] = static_cast<uint8_t>(x1);
  c.Zone[1] = static_cast<uint8_t>(x2);
  c.Zone[2] = static_cast<uint8_t>(x3);
  // The exponent lies between -4 and 3, so three bits of two's complement hold it: -4 is stored as
  // 4. It goes in byte 2, the ramp's zone, as the mantissa does; the other zones stay flat.
  c.Exponent = (static_cast<uint32_t>(e) & 7) << 16;
  c.Mantissa = (static_cast<uint32_t>(mantissa) & 0xFF) << 16;
  // One starting value per zone, from y2 in the top byte down to y0 in the lowest. y1 appears
  // twice because the flat middle zone and the ramp both start from it. For y0 0, y1 16 and y2 80
  // the word is 0x50101000.
  c.Intercept = (static_cast<uint32_t>(y2) << 24) + ((static_cast<uint32_t>(y1) & 0xFF) << 16) +
                ((static_cast<uint32_t>(y1) & 0xFF) << 8) + (static_cast<uint32_t>(y0) & 0xFF);
  return c;
}

namespace {
void write_logged(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}
// Follows the same fallback to buffer 0 as luma_of, and answers the first or the second chroma
// base.
uint32_t chroma_of(const DeintOpRecord* r, uint32_t buffer, bool second) {
  const uint32_t n = r->NumBuffers < DEINT_BUFFERS ? r->NumBuffers : DEINT_BUFFERS;
  const DeintBufInfo& b = r->BufInfo[buffer < n ? buffer : 0];
  return second ? b.UV2Base : b.UVBase;
}
bool device_4884_4872(uint32_t chip) {
  return ovl_device_id(chip) == vyr::kDeviceM433 || ovl_device_id(chip) == vyr::kDeviceM423;
}
}  // namespace

// Blends a new picture with an old one, using a weight curve driven by a comparison input. Watch
// the argument order: x1 comes after x2 and x3, while DeintNrCurve takes the three in ascending
// order. Plane 3 selects chroma, plane 1 is refused with an assert and queues nothing, and other
// values are handled as luma.
uint32_t DeintOpFwNrDiffBlend(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t plane, uint32_t out,
                              int32_t y0, int32_t y1, int32_t y2, int32_t x2, int32_t x3, int32_t x1,
                              uint32_t buf_compare, uint32_t buf_compare_and_blend_new, uint32_t buf_blend_old,
                              uint32_t buf_alt, uint32_t compare_flag, uint32_t second, uint32_t interrupt_mode) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  const OvlhkiOverlayState* s = r->State;
  const uint32_t chip = info->chip_id;
  const int32_t* nr = r->NrParam;
  if (r->Verbose)
    hki_printf(kTrace, "DeintOpFwNrDiffBlend: out:%d, BufCompare:%d, BufCompareAndBlendNew:%d, BufBlendOld:%d\n",
               static_cast<int>(out), static_cast<int>(buf_compare), static_cast<int>(buf_compare_and_blend_new),
               static_cast<int>(buf_blend_old));
  if (plane == 1) {
    hki_assert(HKD_PRINT_ASSERT, "hkd/ovl/dintsera", __LINE__,
               "NR was not implemented with PROC_Y_UV support; only setup to work with 'custom addresses'.");
    return out;
  }
  ResetRegToDefault(r);
  t.Name = 0x20204E52;
  const bool chroma = plane == 3;
  // Kept so that the clean-up can put the full luma size back. A chroma pass shrinks both by
  // UvHeightShift; with a shift of 1, 540 lines become 270.
  const uint16_t height = t.rfv_VLBW_HEIGHT, lines = t.SrcLines;
  if (chroma) {
    t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> t.UvHeightShift);
    t.SrcLines = static_cast<uint16_t>(lines >> t.UvHeightShift);
  }
  // Without a source surface the format reads as 0, which matches none of the format tests below.
  const uint32_t format = s->DeintWords.SourceSurface ? s->DeintWords.SourceSurface->words[3] : 0;
  // The new picture read straight from the source surface.
  if (r->SrcPitchFromSurface == 1) {
    t.ExtraValid = 1;
    t.Extra[0] = r->SurfaceAddress[0];
    t.Extra[1] = r->SurfaceAddress[1];
    t.Extra[2] = 1;
    t.rfv_EVEN_FLD_BUF_NO = t.rfv_ODD_FLD_BUF_NO = 0;
    if (ovl_debug2_chip(chip)) {
      t.rfv_VLBW_DEINT_RES_OP7 = 1;
      if (format == 13)
        t.rfv_EVEN_FLD_BUF_NO = t.rfv_ODD_FLD_BUF_NO = static_cast<uint8_t>(s->DeintWords.InFieldIndex[0]);
    }
    // The register is read once and written twice: first with bit 16 set, then with bit 17 taken
    // from the lowest bit of SurfaceAddress[1] as well. A word of 3 sets bit 17 and a word of 2
    // clears it; the other bits keep the values that were read.
    uint32_t v = lld_rd32(info->regbase, 0x1A6C) | (1u << 16);
    write_logged(info, 0x1A6C, v);
    v = (v & ~(1u << 17)) | ((r->SurfaceAddress[1] & 1u) << 17);
    write_logged(info, 0x1A6C, v);
  }
  t.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  t.rfv_OV0_V_INC = 0x4000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 0x80;
  t.rfv_PWLT_EN = 1;
  t.rfv_VFIR_ALPHA_SEL = 1;
  // The weight curve, or the registers raw from the parameters.
  if (nr[0] & (1 << 3)) {
    t.rfv_PWLT_ZONE1_START = static_cast<uint8_t>(nr[4]);
    t.rfv_PWLT_ZONE2_START = static_cast<uint8_t>(nr[5]);
    t.rfv_PWLT_ZONE3_START = static_cast<uint8_t>(nr[6]);
    t.rv_PWLT_ZONE_SLOPE_EXPONENT = static_cast<uint32_t>(nr[7]);
    t.rv_PWLT_ZONE_SLOPE_MANTISSA = static_cast<uint32_t>(nr[8]);
    t.rv_PWLT_ZONE_INTERCEPT = static_cast<uint32_t>(nr[9]);
  } else {
    const DeintCurve c = DeintNrCurve(y0, y1, y2, x1, x2, x3);
    t.rfv_PWLT_ZONE1_START = c.Zone[0];
    t.rfv_PWLT_ZONE2_START = c.Zone[1];
    t.rfv_PWLT_ZONE3_START = c.Zone[2];
    t.rv_PWLT_ZONE_SLOPE_EXPONENT = c.Exponent;
    t.rv_PWLT_ZONE_SLOPE_MANTISSA = c.Mantissa;
    t.rv_PWLT_ZONE_INTERCEPT = c.Intercept;
  }
  // The mode.
  uint32_t compare = buf_compare, blend_new = buf_compare_and_blend_new, blend_old = buf_blend_old;
  // This bit is tested first and so wins over the next mode. Every input becomes the new picture
  // and a single tap is weighted, so the old picture takes no part. The replaced numbers are also
  // used by the second chroma pass further down.
  if (nr[0] & (1 << 4)) {
    compare = blend_old = blend_new;
    t.rfv_VFIR_TAP0_INPUT_SEL = 1;
    t.FourTapCoef = 0x20;
    t.rfv_VFIR_ALPHA_SEL = 0;
  } else if ((nr[0] & (1 << 1)) || nr[15] != 0) {
    if (!compare_flag) compare = buf_alt;
    t.rfv_PWLT_INPUT_SEL = compare_flag == 0;
    t.rfv_VFIR_TAP0_INPUT_SEL = t.rfv_VFIR_TAP1_INPUT_SEL = 1;
    t.FourTapCoef = 0x3F3F;
    t.rfv_VFIR_DIVIDER = 3;
    t.rfv_VFIR_ALPHA_SEL = 0;
  } else {
    t.rfv_PWLT_INPUT_SEL = compare_flag == 0;
  }
  // Apart from the two device IDs tested here, the intercept is also written straight to the
  // overlay's own register at once, ahead of the queued pass that carries it in the template.
  if (!device_4884_4872(chip)) {
    write_logged(info, s->PhysicalOverlay == 1 ? 0x1BAC : 0x1FAC, t.rv_PWLT_ZONE_INTERCEPT);
  }
  if (!r->DeiShutdown && (nr[31] & (1 << 3)))
    hki_printf(0xE0002000, "nr blend: pwlt %08x %08x %08x %08x %08x %08x\n", t.rfv_PWLT_ZONE1_START,
               t.rfv_PWLT_ZONE2_START, t.rfv_PWLT_ZONE3_START, static_cast<unsigned>(t.rv_PWLT_ZONE_SLOPE_EXPONENT),
               static_cast<unsigned>(t.rv_PWLT_ZONE_SLOPE_MANTISSA), static_cast<unsigned>(t.rv_PWLT_ZONE_INTERCEPT));
  // The inputs: compare, new, old, old.
  auto address = [&](uint32_t b) { return chroma ? chroma_of(r, b, false) : luma_of(r, b); };
  t.InBuf[0] = address(compare);
  t.InBuf[1] = address(blend_new);
  // Luma read from the source surface replaces the new picture's buffer address with the input
  // field's own address. With field index 2, a pitch of 2048 and 540 lines it lies 0x21C000 bytes
  // past InLumaBase. Chroma keeps the buffer table's address.
  if (!chroma && t.ExtraValid) {
    const DeintOverlayWords& in = s->DeintWords;
    t.InBuf[1] = in.InLumaBase + in.InFieldIndex[0] * in.InPitch * in.InLines;
  }
  t.InBuf[2] = t.InBuf[3] = address(blend_old);
  t.OutBuf = address(out);
  // The chip variants.
  if (device_4884_4872(chip)) {
    // On these two devices the pass drops from four woven inputs to two, so the step halves to
    // 0x2000 and the four-field weave has to go off as Weave comes on. This follows the general
    // setup above because it overrides it.
    if (!compare_flag && (format == 16 || format == 13)) {
      t.rfv_OV0_V_INC = 0x2000;
      t.Weave = 1;
      t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
      t.rv_OV_VFIR_TAP2_INPUT_SEL2 = 1;
      t.WeaveSplit = 1;
      if (interrupt_mode == 2 && s->DeintWords.ChosenHdMFD && (s->LoopbackFeatureMask & (1u << 16)) && format == 16)
        t.OpSkew = 1;
    } else if (compare_flag && (format == 16 || format == 13) && !ovl_debug2_chip(chip)) {
      // The comparison input takes the fourth slot in place of the second copy of the old picture,
      // and the pass reads at most three lines per output line.
      t.InBuf[3] = t.InBuf[0];
      t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
      t.rv_OV_PWLT_INPUT_SEL2 = 3;
      t.rfv_VLBW_DEINT_RES_OP3 = 1;
    }
  }
  // Queuing, with the HD interrupt on overlay 1.
  const bool plain = chroma || s->PhysicalOverlay != 1 || (s->DeintIntRequest[0] == 0 && s->DeintIntRequest[1] == 0);
  if (plain) {
    CreateDeintOp(r);
  } else if (interrupt_mode == 2 || interrupt_mode == 1) {
    t.OpFinished.hook = LoopbackHDInterrupt;
    t.OpFinished.context = 1;
    t.rfv_VLBW_GEN_INT_WHEN_FINISHED = 1;
    if (interrupt_mode == 1) t.rfv_OV_DEINT_NM_ENABLE = 1;
    CreateDeintOp(r);
  } else if (interrupt_mode == 0) {
    t.rfv_OV_DEINT_NM_ENABLE = 1;
    CreateDeintOp(r);
  }
  // The second chroma plane reuses the finished template, with only the name and addresses
  // changed. It must run before the clean-up, which removes the curve and restores the luma
  // height.
  if (second) {
    t.Name = 0x75324E52;
    t.InBuf[0] = chroma_of(r, compare, true);
    t.InBuf[1] = chroma_of(r, blend_new, true);
    t.InBuf[2] = t.InBuf[3] = chroma_of(r, blend_old, true);
    t.OutBuf = chroma_of(r, out, true);
    CreateDeintOp(r);
  }
  // Clean-up.
  t.Weave = 0;
  t.WeaveSplit = 0;
  t.rfv_PWLT_EN = 0;
  t.rv_PWLT_ZONE_SLOPE_MANTISSA = t.rv_PWLT_ZONE_SLOPE_EXPONENT = t.rv_PWLT_ZONE_INTERCEPT = 0;
  t.rfv_OV_DEINT_NM_ENABLE = 0;
  t.rfv_VLBW_HEIGHT = height;
  t.SrcLines = lines;
  t.OpFinished.hook = nullptr;
  t.OpFinished.context = 0;
  return out;
}

namespace {
// An engine builder's start: the template reset, its name, four woven inputs.
void engine(DeintOpRecord* r, uint32_t name) {
  DeintPassTemplate& t = r->Tmpl;
  // The reset wipes the template, so a builder has to call engine() before it sets any field of
  // its own. Builders that read fewer inputs then undo the four-field defaults below.
  ResetRegToDefault(r);
  t.Name = name;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  t.Weave = 0;
  t.WeaveSplit = 0;
  t.rfv_OV0_V_INC = 0x4000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 0x80;
  t.rfv_OV0_P23_V_ACCUM_INIT = 0;
  t.rfv_OV0_P1_H_STEP_BY = 0;
  t.rfv_VFIR_PRECISION = 1;
}
// Any one of bits 16 to 19 of this word stops the motion passes that test it. Those builders then
// queue nothing and answer kSuppressed.
bool motion_suppressed(const DeintOpRecord* r) { return (static_cast<uint32_t>(r->Sera[4]) & 0xF0000u) != 0; }
uint32_t plane_of(const DeintOpRecord* r, uint32_t buffer, uint32_t chroma) {
  return chroma ? chroma_of(r, buffer, false) : luma_of(r, buffer);
}
// Returned in place of the output buffer number when no pass was queued. A caller that chains
// operations has to test for it before using the result as an input, since the lookup helpers do
// not report an out-of-range number.
constexpr uint32_t kSuppressed = 0xFFFF;
}  // namespace

uint32_t DeintOpFwCopyUV(DeintOpRecord* record, uint32_t out, uint32_t in, uint32_t second) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose) hki_printf(kTrace, "DeintOpFwCopyUV %d to %d\n", static_cast<int>(in), static_cast<int>(out));
  ResetRegToDefault(record);
  // Saved after the reset and restored once both chroma planes are queued, because the two copies
  // share the reduced height.
  const uint16_t height = t.rfv_VLBW_HEIGHT, lines = t.SrcLines;
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> t.UvHeightShift);
  t.SrcLines = static_cast<uint16_t>(lines >> t.UvHeightShift);
  t.Name = 0x20464355;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
  t.Weave = 0;
  t.InBuf[0] = chroma_of(record, in, false);
  t.OutBuf = chroma_of(record, out, false);
  t.rfv_OV0_V_INC = 0x1000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 0x40;
  t.rfv_OV0_P23_V_ACCUM_INIT = 0;
  t.rfv_OV0_P1_H_STEP_BY = 1;
  t.HardCodedSpacingX16 = 0;
  CreateDeintOp(record);
  if (second) {
    t.Name = 0x20464332;
    t.InBuf[0] = chroma_of(record, in, true);
    t.OutBuf = chroma_of(record, out, true);
    CreateDeintOp(record);
  }
  t.rfv_VLBW_HEIGHT = height;
  t.SrcLines = lines;
  return out;
}

uint32_t DeintOpFwMD(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t out, uint32_t a, uint32_t b, int32_t c,
                     uint32_t chroma) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  if (motion_suppressed(r)) return kSuppressed;
  engine(r, chroma ? 0x75764D44 : 0x20684D44);
  t.rfv_SRA_OP_SEL = 3;
  t.rfv_VLBW_DEINT_RES_OP3 = 1;
  // A c of -1 asks for the form with two buffers, in which an extra line of a fills the slot that
  // c would free. The line limit and the PWLT selections differ between the two forms.
  const bool two = c == -1;
  if (two) {
    t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 2;
    t.rfv_OVx_DEBUG[0] |= 0x10000000;
    t.rfv_PWLT_BYPASS_SEL = 0;
    t.rfv_PWLT_INPUT_SEL = 0;
  } else {
    t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
    t.rfv_PWLT_BYPASS_SEL = 3;
    t.rfv_PWLT_INPUT_SEL = 1;
  }
  const uint32_t pitch = r->DPitch;
  const uint32_t xa = plane_of(r, a, chroma), xb = plane_of(r, b, chroma);
  const uint32_t xc = two ? 0 : plane_of(r, static_cast<uint32_t>(c), chroma);
  // Both layouts start at a's first line. With the top lines missing that line is given twice;
  // with the bottom lines missing the second input moves one pitch down. For a at 0x100000, a
  // pitch of 0x800, no c and the bottom missing, the inputs are 0x100000, 0x100800, 0x101000 and
  // b.
  if (!r->MissingLinesBottom) {
    t.rfv_SR_SKIP_TOP_BOT_LINE = 2;
    t.InBuf[0] = xa;
    t.InBuf[1] = xa;
    t.InBuf[2] = two ? xa + pitch : xb;
    t.InBuf[3] = two ? xb : xc;
  } else {
    t.rfv_SR_SKIP_TOP_BOT_LINE = 1;
    t.InBuf[0] = xa;
    t.InBuf[1] = xa + pitch;
    t.InBuf[2] = two ? xa + 2 * pitch : xb;
    t.InBuf[3] = two ? xb : xc;
  }
  t.FourTapCoef = 0x20;
  t.OutBuf = plane_of(r, out, chroma);
  const OvlhkiOverlayState* s = r->State;
  if (!chroma && device_4884_4872(info->chip_id) && s->DeintWords.ChosenHdMFD &&
      (s->LoopbackFeatureMask & (1u << 16)) && (s->LoopbackFeatureMask & (1u << 8)) &&
      DeintSourceFormat(r->State) == 16)
    t.OpSkew = 1;
  CreateDeintOp(r);
  return out;
}

uint32_t DeintOpFwMF(DeintOpRecord* record, uint32_t out, int32_t a, uint32_t b, uint32_t c, uint32_t d,
                     uint32_t chroma) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  if (motion_suppressed(r)) return kSuppressed;
  engine(r, chroma ? 0x75764D46 : 0x20204D46);
  t.FourTapCoef = 0x20;
  t.rv_VFIR_INPUT_CONST = 0;
  t.rfv_VFIR_TAP0_INPUT_SEL = 1;
  t.rfv_VFIR_TAP1_INPUT_SEL = t.rfv_VFIR_TAP2_INPUT_SEL = t.rfv_VFIR_TAP3_INPUT_SEL = 2;
  t.rfv_PWLT_BYPASS_SEL = 3;
  t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
  t.rfv_VLBW_DEINT_RES_OP3 = 1;
  t.rfv_PWLT_EN = 0;
  const uint32_t pitch = r->DPitch;
  const OvlhkiOverlayState* s = r->State;
  // An a of -1 means there is no field to average: b fills the first two slots, then c and d
  // follow. Otherwise the first two slots are adjacent lines of a for the averaging, b and c
  // follow, and d is not read.
  if (a == -1) {
    t.rfv_USE_AVE_OF_AB = 0;
    t.InBuf[0] = t.InBuf[1] = plane_of(r, b, chroma);
    t.InBuf[2] = plane_of(r, c, chroma);
    t.InBuf[3] = plane_of(r, d, chroma);
    const bool both = (s->LoopbackFeatureMask & (1u << 11)) && (s->LoopbackFeatureMask & (1u << 16));
    // In HD mode the last luma field is read one line lower when the bottom lines are not the
    // missing ones, unless feature bits 11 and 16 are both set.
    if (!chroma && s->DeintWords.ChosenHdMFD && !r->MissingLinesBottom && !both) t.InBuf[3] += pitch;
  } else {
    t.rfv_USE_AVE_OF_AB = 1;
    const uint32_t xa = plane_of(r, static_cast<uint32_t>(a), chroma);
    t.InBuf[0] = xa;
    t.InBuf[1] = xa + pitch;
    t.InBuf[2] = plane_of(r, b, chroma);
    t.InBuf[3] = plane_of(r, c, chroma);
    if (!chroma) {
      t.rfv_OVx_DEBUG[0] = 0x1800000;
      t.rfv_OVx_DEBUG[1] = 0x10002000;
    }
  }
  t.OutBuf = plane_of(r, out, chroma);
  CreateDeintOp(r);
  return out;
}

uint32_t DeintOpFwBob(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t out, uint32_t in, uint32_t is_bot,
                      uint32_t chroma) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  if (r->Verbose) hki_printf(kTrace, "Bob %d to %d\n", static_cast<int>(in), static_cast<int>(out));
  engine(r, chroma ? 0x75424F42 : 0x20424F42);
  // engine() switched the four-field weave on, but this pass reads a single field and steps one
  // line per output line.
  t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
  t.InBuf[0] = plane_of(r, in, chroma);
  t.OutBuf = plane_of(r, out, chroma);
  t.rfv_OV0_V_INC = 0x1000;
  t.rfv_OV0_P1_H_STEP_BY = 1;
  // One line is 0x20 in this phase, so the two values lie half a line before and after the 0x40
  // used by the plain copies. That offset brings top and bottom fields to the same vertical
  // position.
  t.rfv_OV0_P1_V_ACCUM_INIT = is_bot ? 0x30 : 0x50;
  t.HardCodedSpacingX16 = 0;
  const OvlhkiOverlayState* s = r->State;
  // The same conditions as in DeintOpFwMD, except that here the skew also applies to chroma and is
  // -2 instead of 1.
  if (device_4884_4872(info->chip_id) && s->DeintWords.ChosenHdMFD && (s->LoopbackFeatureMask & (1u << 16)) &&
      (s->LoopbackFeatureMask & (1u << 8)) && DeintSourceFormat(r->State) == 16)
    t.OpSkew = -2;
  CreateDeintOp(r);
  return out;
}

namespace {
bool bit(uint32_t word, uint32_t n) { return ((word >> n) & 1u) != 0; }
uint32_t sera_word(const DeintOpRecord* r, uint32_t n) { return static_cast<uint32_t>(r->Sera[n]); }
// The four-field gain's forcing by the tuning mode and the record's mode bits (HD multi-field off only).
uint8_t four_field_gain(const DeintOpRecord* r, uint8_t gain) {
  const OvlhkiOverlayState* s = r->State;
  if (s->DeintWords.ChosenHdMFD) return gain;
  const uint32_t mode = s->DeintWords.TuningMode, bits = sera_word(r, serap::MODE_BITS);
  // The test for 7 comes before the test for 0, so it wins when both bits are set: in mode 0, bits
  // 1 and 2 together give 7. Tuning modes other than 0 and 1 pass the gain through.
  if ((mode == 0 && bit(bits, 1)) || (mode == 1 && bit(bits, 3))) return 7;
  if ((mode == 0 && bit(bits, 2)) || (mode == 1 && bit(bits, 4))) return 0;
  return gain;
}
}  // namespace

uint32_t DeintOpFwUpdateMotionMap(DeintOpRecord* record, uint32_t out, uint32_t next, uint32_t pre2, uint32_t pre4,
                                  uint32_t chroma) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  if (motion_suppressed(r)) return kSuppressed;
  if (r->NumHistoryBuf == 0) {
    hki_assert(HKD_PRINT_ASSERT, "hkd/ovl/dintsera", __LINE__,
               "DeintOpFwUpdateMotionMap: NumHistoryBuf = 0, div. by zero!!");
    return kSuppressed;
  }
  if (r->Verbose)
    hki_printf(kTrace, "DeintOpFwUpdateMotionMap: out:%d, BufNext:%d, BufPre2:%d, BufPre4:%d\n", static_cast<int>(out),
               static_cast<int>(next), static_cast<int>(pre2), static_cast<int>(pre4));
  engine(r, chroma ? 0x75764D4D : 0x20204D4D);
  t.InBuf[0] = plane_of(r, next, chroma);
  t.InBuf[1] = plane_of(r, pre2, chroma);
  t.InBuf[2] = plane_of(r, pre4, chroma);
  // The map is updated in place: the output buffer is also the fourth input, so each pass builds
  // on the one before.
  t.InBuf[3] = plane_of(r, out, chroma);
  taps(t, 1, 2, 2, 0);
  t.rfv_PWLT_BYPASS_SEL = 5;
  t.rfv_PWLT_EN = 0;
  t.rfv_NEW_2FMOT_SLACK = static_cast<uint8_t>(sera_word(r, serap::SLACK_2F));
  t.rfv_NEW_4FMOT_SLACK = static_cast<uint8_t>(sera_word(r, serap::SLACK_4F));
  // The two-field gain needs history slots 0 and 2, and the four-field gain needs slot 4 as well.
  // Until those are valid the gain is 7 in place of the tuned value, though four_field_gain may
  // still override the second one.
  const bool two = DeintSlotValid(r, 0) && DeintSlotValid(r, 2), four = two && DeintSlotValid(r, 4);
  t.rfv_NEW_2FMOT_GAIN = two ? static_cast<uint8_t>(sera_word(r, serap::GAIN_2F)) : 7;
  t.rfv_NEW_4FMOT_GAIN = four_field_gain(r, four ? static_cast<uint8_t>(sera_word(r, serap::GAIN_4F)) : 7);
  t.rv_VFIR_INPUT_CONST =
      ((sera_word(r, serap::MOTION_CONST_HI) & 0xFF) << 24) + ((sera_word(r, serap::MOTION_CONST_LO) & 0xFF) << 16);
  const OvlhkiOverlayState* s = r->State;
  const uint32_t parity = r->MissingLinesBottom ? 1 : 0;
  const bool hd = s->DeintWords.ChosenHdMFD != 0;
  if (!hd && s->DeintWords.TuningMode == 3) {
    t.FourTapCoef = 0x200000;
  } else if (!r->MotionMapInit[parity]) {
    t.FourTapCoef = 0x20;
  } else {
    // Any non-zero tuning mode picks pair 2; in mode 0 the sub-mode picks pair 1 when set and pair
    // 0 when clear. The pair's first entry goes to the top byte and its second to the lowest.
    const uint32_t k = std::min<uint32_t>(s->DeintWords.TuningMode ? 2 : s->DeintWords.TuningSubMode ? 1 : 0, 2);
    t.FourTapCoef =
        ((sera_word(r, serap::COEF_PAIRS[k][0]) & 0xFF) << 24) + (sera_word(r, serap::COEF_PAIRS[k][1]) & 0xFF);
  }
  t.OutBuf = plane_of(r, out, chroma);
  CreateDeintOp(r);
  // Kept per parity, since each field parity starts its map separately. HD passes do not set it
  // here.
  if (!hd) r->MotionMapInit[parity] = 1;
  return out;
}

uint32_t DeintOpFwUpdateNrMotionMap(tag_HKD_DEVICE_INFO*, DeintOpRecord* record, uint32_t out, uint32_t next,
                                    uint32_t pre2, int32_t pre4) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  if (r->NumHistoryBuf == 0) {
    hki_assert(HKD_PRINT_ASSERT, "hkd/ovl/dintsera", __LINE__,
               "DeintOpFwUpdateNrMotionMap: NumHistoryBuf = 0, div. by zero!!");
    return kSuppressed;
  }
  if (r->Verbose)
    hki_printf(kTrace, "DeintOpFwUpdateNrMotionMap: out:%d, BufNext:%d, BufPre2:%d, BufPre4:%d\n",
               static_cast<int>(out), static_cast<int>(next), static_cast<int>(pre2), static_cast<int>(pre4));
  engine(r, 0x204E4D4D);
  const OvlhkiOverlayState* s = r->State;
  const bool hd = s->DeintWords.ChosenHdMFD == 1;
  // Slack, gain and decay: NR parameters 24 to 28, or HDMFD parameters 21 to 25.
  const int32_t* w = hd ? &r->Hdmfd[21] : &r->NrParam[24];
  t.rfv_PWLT_BYPASS_SEL = 5;
  t.rfv_PWLT_EN = 0;
  t.rfv_NEW_2FMOT_SLACK = static_cast<uint8_t>(w[0]);
  t.rfv_NEW_4FMOT_SLACK = static_cast<uint8_t>(w[1]);
  const bool two = DeintSlotValid(r, 0) && DeintSlotValid(r, 2), four = two && DeintSlotValid(r, 4);
  t.rfv_NEW_2FMOT_GAIN = two ? static_cast<uint8_t>(w[2]) : 7;
  t.rfv_NEW_4FMOT_GAIN = four_field_gain(r, four ? static_cast<uint8_t>(w[3]) : 7);
  t.InBuf[0] = luma_of(r, next);
  t.InBuf[1] = luma_of(r, pre2);
  t.InBuf[3] = luma_of(r, out);
  // Without a four-back field, a field pair in HD mode reads the next field again as the third
  // input. In other cases a pre4 of -1 becomes the largest unsigned number, which luma_of maps to
  // buffer 0.
  if (pre4 == -1 && s->DeintWords.HdFieldPair) {
    t.InBuf[2] = luma_of(r, next);
    t.rfv_USE_AVE_OF_AB = 0;
    t.rfv_OVx_DEBUG[0] = 0x2000000;
    t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
    t.rfv_VLBW_DEINT_RES_OP3 = 1;
  } else {
    t.InBuf[2] = luma_of(r, static_cast<uint32_t>(pre4));
  }
  taps(t, 1, 2, 2, 0);
  const uint32_t parity = r->MissingLinesBottom ? 1 : 0;
  if (!r->NrMotionMapInit[parity]) {
    t.rv_VFIR_INPUT_CONST = 0xA00000;
    t.FourTapCoef = 0x20;
  } else {
    // Once the parity has a map, the decay goes in the constant's top byte and the old map gets a
    // weight of 0x20 in the same byte. A decay of 8 gives the constant 0x08A00000.
    t.rv_VFIR_INPUT_CONST = (static_cast<uint32_t>(w[4]) << 24) + 0xA00000;
    t.FourTapCoef = 0x20000020;
  }
  t.OutBuf = luma_of(r, out);
  CreateDeintOp(r);
  r->NrMotionMapInit[parity] = 1;
  return out;
}

uint32_t DeintOpFwGenSlopeInfo(DeintOpRecord* record, uint32_t out, uint32_t curr, uint32_t prev, uint32_t next) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  // This builder has its own switch, bits 16 and 20 of the options word, and does not look at the
  // one that stops the motion passes.
  if (sera_word(r, serap::OPTIONS) & ((1u << 16) | (1u << 20))) return kSuppressed;
  if (r->Verbose)
    hki_printf(kTrace, "DeintOpFwGenSlopeInfo: out:%d, Curr:%d, Prev:%d, Next:%d\n", static_cast<int>(out),
               static_cast<int>(curr), static_cast<int>(prev), static_cast<int>(next));
  engine(r, 0x47536C49);
  t.rfv_SRA_OP_SEL = 1;
  t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
  t.rfv_VLBW_DEINT_RES_OP3 = 1;
  t.rfv_VLBW_CONFIDENCE_FOR_SAD_0 = static_cast<uint8_t>(sera_word(r, serap::CONF_SAD0));
  t.rfv_VLBW_SR_CONF_THRESHOLD_FACT1 = static_cast<uint8_t>(sera_word(r, serap::CONF_FACT1));
  t.rfv_VLBW_SR_CONF_THRESHOLD_FACT2 = static_cast<uint8_t>(sera_word(r, serap::CONF_FACT2));
  const uint32_t yc = luma_of(r, curr);
  t.InBuf[0] = yc;
  // With the bottom lines missing, the second input is the current field one line down; otherwise
  // the first line is used twice, and the skip selection changes to match, as in DeintOpFwMD.
  t.InBuf[1] = r->MissingLinesBottom ? yc + r->DPitch : yc;
  t.InBuf[2] = luma_of(r, prev);
  t.InBuf[3] = luma_of(r, next);
  t.rfv_SR_SKIP_TOP_BOT_LINE = r->MissingLinesBottom ? 1 : 2;
  t.OutBuf = luma_of(r, out);
  // The pulldown counters run with the pass; its finish runs the detector.
  t.rfv_V1_PD_ENABLE = 1;
  t.rfv_V1_DEINT_BOTTOM_FLD = r->CurrType != 1;
  t.rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN = 1;
  t.rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN = 0;
  t.rfv_V1_PD_Y_MHM_PASS_SEL = 1;
  t.rfv_V1_PD_UV_MHM_PASS_SEL = 0;
  t.rfv_OV_PD_CNTS_EN = 1;
  t.rfv_VLBW_GEN_INT_WHEN_FINISHED = 1;
  // The hook is set before the pass is queued and removed right after it, so that later passes
  // built from this template do not run the pulldown detector.
  t.OpFinished.hook = LoopbackPulldownDetect;
  t.OpFinished.context = 0;
  r->State->DeintWords.PulldownPassQueued = 1;
  CreateDeintOp(r);
  t.OpFinished.hook = nullptr;
  t.OpFinished.context = 0;
  return out;
}

uint32_t DeintOpFwBV(DeintOpRecord* record, uint32_t out, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                     uint32_t chroma) {
  DeintOpRecord* r = record;
  DeintPassTemplate& t = r->Tmpl;
  if (motion_suppressed(r)) return kSuppressed;
  engine(r, chroma ? 0x75764256 : 0x20204256);
  t.rfv_PWLT_BYPASS_SEL = 4;
  t.rfv_SRA_OP_SEL = 0;
  t.FourTapCoef = 0x20;
  t.rv_VFIR_INPUT_CONST = 0;
  taps(t, 1, 2, 2, 2);
  t.rfv_PWLT_EN = 0;
  const uint32_t mode = r->State->DeintWords.TuningMode, bits = sera_word(r, serap::MODE_BITS);
  // For luma only, bit 5 in mode 0 or bit 6 in mode 1 puts b in the third slot as well, and c is
  // then not read. Chroma always uses all four fields as passed.
  const bool b_twice = !chroma && ((mode == 0 && bit(bits, 5)) || (mode == 1 && bit(bits, 6)));
  t.InBuf[0] = plane_of(r, a, chroma);
  t.InBuf[1] = plane_of(r, b, chroma);
  t.InBuf[2] = plane_of(r, b_twice ? b : c, chroma);
  t.InBuf[3] = plane_of(r, d, chroma);
  t.OutBuf = plane_of(r, out, chroma);
  CreateDeintOp(r);
  return out;
}
