// How the deinterlacers speak to the loopback: the pass template of the
// deinterlace operation record turned into pass records of the unit's ring
// (deint_pass.cpp), the field set-up, the buffer allocator and the
// eligibility tests (deint_setup.cpp), and the pass builders
// (deint_ops.cpp). All of it runs in the engine's per-field list generation
// for one unit; nothing sleeps, allocates or takes a lock.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

// ---- The pass template and its emission ------------------------------------------

// The template's operation fields to their defaults (rfv_VFIR_PRECISION 1);
// format, geometry, pitches, weave and plane selection stay. Answers 1.
uint32_t ResetRegToDefault(DeintOpRecord* record);
// The template into one pass record of the unit's ring, or two (luma, then
// chroma) with PlaneSelect 1.
void CreateDeintOp(DeintOpRecord* record);
// The template's five line-buffer fields, split by the overlay set-up's
// AutoSetOverlayLineBuffer on a scratch register record; answers the last
// of them.
uint32_t AutoSetLBLineBuffer(DeintOpRecord* record);
// HDMFD parameter index (0 to 31), else 0.
int32_t DeintHdmfdParam(const OvlhkiOverlayState* state, uint32_t index);

// The field type of a picture's field (1 top, 2 bottom, 3 frame); a
// recorded step until the engine's list generation is built.
uint32_t DetermineFieldType(const tag_PICT_DESC* picture, uint32_t field_index);

// ---- Field set-up, buffers and eligibility ------------------------------------------

enum DeintPassKind : uint32_t { DEINT_KIND_SERA3 = 0, DEINT_KIND_NR_PROGRESSIVE = 1, DEINT_KIND_NR_HD = 2 };

uint32_t DeintFieldSetup(DeintOpRecord* record, const tag_PICT_DESC* picture, uint32_t field_index);
// The format of the overlay's source surface (0 without one).
uint32_t DeintSourceFormat(const OvlhkiOverlayState* state);
void DeintClipSourceWindow(DeintOpRecord* record);
uint32_t DeintUpdateModeFlags(DeintOpRecord* record, uint32_t kind);
// A field descriptor: its picture and field index.
uint32_t ThreeFieldIsFDCompatible(OvlhkiOverlayState* state, const OvlFieldDescriptor* fd);
uint32_t Sera3IsFDCompatible(OvlhkiOverlayState* state, const OvlFieldDescriptor* fd);
uint32_t NRProgressiveIsFDCompatible(OvlhkiOverlayState* state, const OvlFieldDescriptor* fd);
uint32_t HDMFDIsFDCompatible(OvlhkiOverlayState* state, const OvlFieldDescriptor* fd);
uint32_t NRHDIsFDCompatible(OvlhkiOverlayState* state, const OvlFieldDescriptor* fd);
// The work buffers of the SERA3, progressive NR and HD NR passes in the
// deinterlacers' window: 0, or -1 when the window is too small.
int32_t DeintBufLayout(DeintOpRecord* record, tag_HKD_DEVICE_INFO* info, uint32_t kind);
uint32_t DeintBufAlloc(DeintOpRecord* record, uint32_t n);
uint32_t DeintBufFree(DeintOpRecord* record, uint32_t buffer);
void BufLock(DeintOpRecord* record, uint32_t buffer);
void DeintResetHistory(DeintOpRecord* record);
void DeintResetBufferOrder(DeintOpRecord* record);
int32_t DeintAddWithin(int32_t a, int32_t b);
int32_t DeintAddCapped(int32_t a, int32_t b, int32_t cap);

// ---- Pass builders ----------------------------------------------------------------------

uint32_t DeintOpScaleOffset(DeintOpRecord* record, uint32_t out, uint32_t in_a, int32_t scale, int32_t off);
uint32_t DeintOpAbsDiffScale(DeintOpRecord* record, uint32_t out, uint32_t in_a, uint32_t in_b, int32_t off,
                             int32_t scale);
uint32_t DeintOpSelectSumOffset(DeintOpRecord* record, uint32_t out, char op, uint32_t in_a, uint32_t in_b,
                                int32_t add_in, int32_t off, int32_t in_scale);
uint32_t DeintOpSelect(DeintOpRecord* record, uint32_t out, char op, uint32_t in_a, uint32_t in_b);
uint32_t DeintOpAvg(DeintOpRecord* record, uint32_t out, uint32_t in_a, uint32_t in_b);
uint32_t DeintOpSelectAboveBelow(DeintOpRecord* record, uint32_t out, char op, uint32_t fld, uint32_t is_bot);
uint32_t DeintOpClampVOffset(DeintOpRecord* record, uint32_t out, uint32_t in_a, char op, uint32_t in_b, int32_t accum,
                             uint32_t constant);
uint32_t DeintOpFwCopy(DeintOpRecord* record, uint32_t out, uint32_t in);
uint32_t DeintOpFwCopyUV(DeintOpRecord* record, uint32_t out, uint32_t in, uint32_t second);
// A = -1 / C = -1: the two-field forms. Suppressed (0xFFFF) while DeintOptions bits 16 to 19 are set.
uint32_t DeintOpFwMD(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t out, uint32_t a, uint32_t b, int32_t c,
                     uint32_t chroma);
uint32_t DeintOpFwMF(DeintOpRecord* record, uint32_t out, int32_t a, uint32_t b, uint32_t c, uint32_t d,
                     uint32_t chroma);
// The SERA motion map of out from next, pre2, pre4 (chroma: their UV planes); suppressed like DeintOpFwMD.
uint32_t DeintOpFwUpdateMotionMap(DeintOpRecord* record, uint32_t out, uint32_t next, uint32_t pre2, uint32_t pre4,
                                  uint32_t chroma);
// The noise-reduction motion map (luma); pre4 = -1 with the HD field pair reads next twice.
uint32_t DeintOpFwUpdateNrMotionMap(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t out, uint32_t next,
                                    uint32_t pre2, int32_t pre4);
// The slope information with the pulldown counters; suppressed while DeintOptions bit 16 or 20 is set.
uint32_t DeintOpFwGenSlopeInfo(DeintOpRecord* record, uint32_t out, uint32_t curr, uint32_t prev, uint32_t next);
// The temporal candidate of the motion-adaptive mix.
uint32_t DeintOpFwBV(DeintOpRecord* record, uint32_t out, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                     uint32_t chroma);
uint32_t DeintOpFwBob(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t out, uint32_t in, uint32_t is_bot,
                      uint32_t chroma);
// The noise-reduction blend's weight curve: output levels y0, y1, y2 below x1, from x1 to x2 and
// above x3, a ramp from y1 to y2 between x2 and x3; its zone starts and register words.
struct DeintCurve {
  uint8_t Zone[3];
  uint32_t Exponent, Mantissa, Intercept;
};
DeintCurve DeintNrCurve(int32_t y0, int32_t y1, int32_t y2, int32_t x1, int32_t x2, int32_t x3);
// The recursive noise-reduction blend (plane 0 or 2 luma, 3 chroma; plane 1 is refused).
uint32_t DeintOpFwNrDiffBlend(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t plane, uint32_t out,
                              int32_t y0, int32_t y1, int32_t y2, int32_t x2, int32_t x3, int32_t x1,
                              uint32_t buf_compare, uint32_t buf_compare_and_blend_new, uint32_t buf_blend_old,
                              uint32_t buf_alt, uint32_t compare_flag, uint32_t second, uint32_t interrupt_mode);

// ---- The three-field deinterlacer ---------------------------------------------------

// Where the two halves of the produced frame lie.
struct DeintOutputDescriptor {
  uint32_t Format;
  uint32_t TopFirst, BottomFirst;
  uint32_t YBase[2];  // the upper and the lower field
  uint32_t UVBase[2];
  uint32_t FieldDistance;  // in output pitches
  uint32_t Pitch;
  uint32_t Zero;
  uint32_t ChromaFullHeight;
  uint32_t NotFrame;
  uint32_t Is422;
  uint32_t Spacing[2];  // whole lines and sixteenths, with spacing programming
  uint32_t Counter;
  uint32_t CadenceOffset;
  uint32_t* AcceptedFields;
  uint32_t ChromaLayout;
  uint32_t Two;
  // The SERA3 and NR passes' additions: the luma and chroma bases again, the
  // luma bases of prev, prm1 and next, the parities, the output's line-buffer
  // values (the first replaced by DeintOptions bit 15), the constant 100,
  // the HD pass's field and frame flags and its missing-lines-on-top flag.
  uint32_t YBase2[2], UVBase2[2];
  uint32_t PrevY, Prm1Y, NextY;
  uint32_t NextIsBot;
  uint32_t LineBuffer[5];
  uint32_t Hundred;
  uint32_t SourceIsField, SourceIsFrame;
  uint32_t MissingTop;
};

// One field's program for the unit (out null: the checks, layout and
// activation only). 1 built or primed, 0 not usable for this field.
uint32_t ThreeFieldDeinterlace(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, DeintOutputDescriptor* out);

// ---- The SERA3 deinterlacer and the HD and progressive noise reducers ----------------

// As ThreeFieldDeinterlace: 1 built or primed, 0 not usable for this field.
uint32_t Sera3Deinterlace(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, DeintOutputDescriptor* out);
uint32_t NRHD(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, DeintOutputDescriptor* out);
uint32_t NRProgressive(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, DeintOutputDescriptor* out);
