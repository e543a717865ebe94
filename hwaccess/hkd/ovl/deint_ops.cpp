// The deinterlace pass builders: each sets its operation's fields in the
// record's pass template and queues it with CreateDeintOp, answering its
// output buffer number so that a program chains operations by number.
#include <cstdlib>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint_pass.h"

namespace {
constexpr uint32_t kTrace = 0x2000;

// The inputs, output, height scale, increment and phase of an arithmetic
// operation; the weaving it does not ask for is off.
void operation(DeintOpRecord* r, uint32_t out, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint16_t scale,
               uint16_t accum, DeintSpacingClass spacing) {
  // Called before a builder sets its own fields, because it clears WeaveSplit, VIncFifo and the
  // horizontal step. LineFold, the coefficients and the taps are left alone and keep the previous
  // operation's values until a builder writes them.
  DeintPassTemplate& t = r->Tmpl;
  t.InBuf[0] = a;
  t.InBuf[1] = b;
  t.InBuf[2] = c;
  t.InBuf[3] = d;
  t.OutBuf = out;
  t.SrcLineScale = scale;
  // The increment follows the line scale: 0x1000, 0x2000 and 0x4000 for 1, 2 and 4. Scale 2 turns
  // on the two-buffer weave, 4 the four-field one, 1 neither.
  t.rfv_OV0_V_INC = 0x1000u * scale;
  t.rfv_OV0_P1_V_ACCUM_INIT = accum;
  t.Weave = scale == 2;
  t.rfv_VC_WEAVE_FOUR_FIELDS = scale == 4;
  t.WeaveSplit = 0;
  t.VIncFifo = 0;
  t.rfv_OV0_P1_H_STEP_BY = 0;
  t.VlbwSpacingX16 = r->VlbwSpacing[spacing];
}

void taps(DeintPassTemplate& t, uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3) {
  t.rfv_VFIR_TAP0_INPUT_SEL = t0;
  t.rfv_VFIR_TAP1_INPUT_SEL = t1;
  t.rfv_VFIR_TAP2_INPUT_SEL = t2;
  t.rfv_VFIR_TAP3_INPUT_SEL = t3;
}

// Drops the sign, which the callers carry in a coefficient byte instead; only the low byte is
// kept, so -300 gives 44.
uint32_t magnitude_byte(int32_t v) { return static_cast<uint32_t>(std::abs(v)) & 0xFF; }

uint32_t luma_of(const DeintOpRecord* r, uint32_t buffer) {
  const uint32_t n = r->NumBuffers < DEINT_BUFFERS ? r->NumBuffers : DEINT_BUFFERS;
  // A number outside the table falls back to buffer 0, which keeps the index inside BufInfo.
  return r->BufInfo[buffer < n ? buffer : 0].YBase;
}
}  // namespace

uint32_t DeintOpScaleOffset(DeintOpRecord* record, uint32_t out, uint32_t in_a, int32_t scale, int32_t off) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpScaleOffset: InA:%d, Out:%d, scale:%d, Off:%d\n", static_cast<int>(in_a),
               static_cast<int>(out), static_cast<int>(scale), static_cast<int>(off));
  operation(record, out, in_a, 0, 0, 0, 1, 0x80, DEINT_SP_SCALE_OFFSET);
  // Byte 0 scales the input and byte 1 carries the offset's sign, 0xE0 being the two's complement
  // of 0x20. Scale 16 with off -5 gives the word 0xE010 and the constant 0x500.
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
  // The same packing one byte higher: scale 16 with off -3 gives 0xE01000, and the magnitude 3
  // goes to byte 2 beside its sign.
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
  const bool no_add = add_in == -1;
  // in_a fills both slot 0 and slot 2. Without an addend in_b fills the fourth slot, and the zero
  // b3 gives that slot no weight.
  operation(record, out, in_a, in_b, in_a, no_add ? in_b : static_cast<uint32_t>(add_in), 4, 0x80,
            DEINT_SP_SELECT_SUM);
  const uint32_t b0 = op == '>' ? 0x10u : 0xF0u;
  const uint32_t b2 = off < 0 ? 0xE0u : 0x20u;
  const uint32_t b3 = no_add ? 0u : static_cast<uint32_t>(in_scale) & 0xFF;
  // A plain '>' select with off 0 packs to 0x00202010; another operator turns the low byte into
  // 0xF0, the negative of 0x10.
  t.FourTapCoef = b0 | 0x20u << 8 | b2 << 16 | b3 << 24;
  t.rv_VFIR_INPUT_CONST = magnitude_byte(off) << 16;
  taps(t, 1, 3, 2, 0);
  t.rfv_PWLT_INPUT_SEL = 1;
  t.LineFold = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpSelect(DeintOpRecord* record, uint32_t out, char op, uint32_t in_a, uint32_t in_b) {
  // An add_in of -1 zeroes the fourth coefficient, so the 32 passed as input scale has no effect.
  return DeintOpSelectSumOffset(record, out, op, in_a, in_b, -1, 0, 32);
}

uint32_t DeintOpAvg(DeintOpRecord* record, uint32_t out, uint32_t in_a, uint32_t in_b) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose)
    hki_printf(kTrace, "DeintOpAvg: inA:%d, inB:%d, out:%d\n", static_cast<int>(in_a), static_cast<int>(in_b),
               static_cast<int>(out));
  operation(record, out, in_a, in_b, 0, 0, 2, 0x50, DEINT_SP_AVERAGE);
  taps(t, 0, 0, 0, 0);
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
  // Both inputs are the same field; parity moves the starting phase 0x20 to either side of 0x80,
  // up for a bottom field and down for a top one.
  operation(record, out, fld, fld, 0, 0, 2, is_bot ? 0xA0 : 0x60, DEINT_SP_SELECT_ABOVE_BELOW);
  t.FourTapCoef = op == '>' ? 0x101010u : 0x10F010u;
  t.rv_VFIR_INPUT_CONST = 0;
  taps(t, 0, 1, 0, 0);
  t.rfv_PWLT_INPUT_SEL = 1;
  t.LineFold = 0;
  // Has to follow operation(), which clears it.
  t.WeaveSplit = 1;
  CreateDeintOp(record);
  return out;
}

uint32_t DeintOpClampVOffset(DeintOpRecord* record, uint32_t out, uint32_t in_a, char op, uint32_t in_b,
                             int32_t accum, uint32_t constant) {
  DeintPassTemplate& t = record->Tmpl;
  if (record->Verbose) hki_printf(kTrace, "DeintOpClampVOffset\n");
  // Works out to accum * 32 + 128: 0 gives 0x80, 1 gives 0xA0 and -1 gives 0x60. Below -4 the sum
  // is negative and wraps in the 16-bit cast.
  operation(record, out, in_a, in_b, 0, 0, 2, static_cast<uint16_t>((accum * 4096 + 16384) >> 7), DEINT_SP_CLAMP);
  t.FourTapCoef = op == '+' ? 0x20002020u : 0x2000E020u;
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
  ResetRegToDefault(record);
  t.Name = 0x20464359;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
  t.Weave = 0;
  // The template gets luma base addresses here, not the buffer numbers themselves; the caller
  // still gets the number back for chaining.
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

DeintCurve DeintNrCurve(int32_t y0, int32_t y1, int32_t y2, int32_t x1, int32_t x2, int32_t x3) {
  const int32_t rise = (y2 - y1) * 4096;
  // The slope is in 1/4096 of an output step per input step. Equal breakpoints would divide by
  // zero, so the rise is then taken as if over a width of 1.
  const int32_t slope = x3 == x2 ? rise : rise / (x3 - x2);
  // E(v) = floor(log2(v)) - 3, E(0) = -4; a falling ramp takes the
  // smallest exponent.
  int32_t v = slope >> 7;
  if (v > 127) v = 127;
  if (v < 0) v = 0;
  int32_t e = -4;
  for (int32_t k = v; k > 0; k >>= 1) ++e;
  if (v == 0) e = -4;
  // Slopes from 128 to 16383 are normalised to a mantissa of 64 to 127. A rise of 16 over a width
  // of 32 gives slope 2048, v 16, e 1 and mantissa 2048 >> 5 = 64; steeper slopes are capped at
  // 127.
  int32_t mantissa = slope >> (e + 4);
  if (mantissa > 127) mantissa = 127;
  DeintCurve c{};
  c.Zone[0] = static_cast<uint8_t>(x1);
  c.Zone[1] = static_cast<uint8_t>(x2);
  c.Zone[2] = static_cast<uint8_t>(x3);
  // Kept as three-bit two's complement, so -4 is stored as 4. Only byte 2, the ramp that starts at
  // x2, gets a slope.
  c.Exponent = (static_cast<uint32_t>(e) & 7) << 16;
  c.Mantissa = (static_cast<uint32_t>(mantissa) & 0xFF) << 16;
  // One level per byte, lowest first: y0, y1 for the flat stretch, y1 again as the foot of the
  // ramp, then y2.
  c.Intercept = (static_cast<uint32_t>(y2) << 24) + ((static_cast<uint32_t>(y1) & 0xFF) << 16) +
                ((static_cast<uint32_t>(y1) & 0xFF) << 8) + (static_cast<uint32_t>(y0) & 0xFF);
  return c;
}
