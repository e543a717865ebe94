// The overlay engine's shared records: one loopback pass (LOOP_BACK_OP),
// its compact register-table copy (LOOP_BACK_REG_TABLE), the VLBW
// instruction-fields record the command-list packer builds from a pass,
// and the per-unit overlay state (OvlhkiOverlayState) that the overlay
// component, the loopback dispatch and the deinterlacers share.
//
// A loopback pass is one run of a video loopback writer unit (VLB0W, VLB1W,
// VLB2W for overlays 0, 1, 2): the unit reads up to four source buffers
// through its scaler front end and writes one destination buffer. Fields
// named rfv_ (a register field's value) and rv_ (a whole register's value)
// are programmed into the register field of that name with the field's
// width; the writers mask, so higher bits of a stored value are dropped.
// Ratios and increments are 4.12 fixed point (0x1000 = 1.0); addresses are
// video-memory addresses as the units see them; flags hold 0 or 1.
//
// Rings of the loopback path hold 128 entries; their indices count modulo
// 256, the slot is the index modulo 128.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/pulldown/hfw_pulldown.h"
#include "hwaccess/hkd/ovl/deint_record.h"
#include "hwaccess/hkd/ovl/pulldown_record.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

struct OvlhkiOverlayState;
struct DisplayOutput;

inline constexpr uint32_t VLB_RING_SLOTS = 128;
inline constexpr uint32_t VLB_INDEX_MODULO = 256;

// ---- Chip groups, by the device id word ----------------------------------------

constexpr uint16_t ovl_device_id(uint32_t device_word) { return static_cast<uint16_t>(device_word & 0xFFFFu); }
// The early chips have only source buffers 0 and 1 (address bits 11-27)
// and no virtual window, vertical filter, transfer curve or list fetch.
constexpr bool ovl_early_chip(uint32_t device_word) {
  return ovl_device_id(device_word) == vyr::kDevice4845 || ovl_device_id(device_word) == vyr::kDevice4855;
}
// The extended chips have the SERA, motion, line-buffer and pulldown fields.
constexpr bool ovl_extended_chip(uint32_t device_word) {
  return device_word == 0x114865 || device_word == 0x124865 || ovl_device_id(device_word) == vyr::kDeviceM433 ||
         ovl_device_id(device_word) == vyr::kDeviceM423;
}
// The chips whose units take a second debug word.
constexpr bool ovl_debug2_chip(uint32_t device_word) {
  return device_word == vyr::kDeviceWordM433Rev3 || device_word == vyr::kDeviceWord4886Rev2;
}
// The chips with the second input selects of the vertical filter's tap 2
// and of the transfer curve.
constexpr bool ovl_sel2_chip(uint32_t device_word) {
  return ovl_device_id(device_word) == vyr::kDeviceM433 || ovl_device_id(device_word) == vyr::kDeviceM423;
}
// The chips whose VLB0W and VLB1W writers program the background window
// (VLB2W programs it on every chip).
constexpr bool ovl_bg_window_chip(uint32_t device_word) {
  return ovl_device_id(device_word) == vyr::kDevice4865 || ovl_sel2_chip(device_word);
}

// ---- The display output and the loopback reader descriptor ---------------------
//
// The per-picture overlay set-up of a unit (the display-output record) and
// a loopback reader's descriptor, the fields their debug printers show in
// the order shown; the engine's display side fills them.

struct DisplayOutput {
  uint32_t SourceIsMPEG;
  uint32_t BufferNumber;
  uint32_t OddBufferNumber;
  uint32_t EvenBufferNumber;
  uint32_t nTimesShown;
  uint32_t TimeShownLabel;
  uint32_t Report2Scans;
  void* DisplaySurface;            // a VideoSurface
  uint32_t FirstStepBufferOffset;  // base offset of a first-step deinterlaced frame
  uint32_t reserved_after_surface;
  uint32_t SURFACE_FORMAT;
  uint32_t SurfaceIsTiled;
  uint32_t LossyAlgorithmNumber;
  uint32_t rfv_UV_PLANE_IS_WOVEN;
  struct {
    uint32_t Top, Bottom, Left, Right;
  } SrcClipWindow;
  uint32_t SrcHeight;
  uint32_t SrcWidth;
  double PHYSICAL_SrcLeft;
  double PHYSICAL_SrcRight;
  double PHYSICAL_SrcTop;
  double PHYSICAL_SrcBottom;
  uint32_t PHYSICAL_Src16;
  uint32_t PHYSICAL_Src16Left;
  uint32_t PHYSICAL_Src16Right;
  uint32_t PHYSICAL_Src16Top;
  uint32_t PHYSICAL_Src16Bottom;
  uint32_t SrcTopFrac;   // 1/4096 line
  uint32_t SrcSpanFrac;  // 1/4096 line
  uint32_t PHYSICAL_DestLeft;
  uint32_t PHYSICAL_DestRight;
  uint32_t PHYSICAL_DestTop;
  uint32_t PHYSICAL_DestBottom;
  uint32_t PHYSICAL_VirtLeft;
  uint32_t PHYSICAL_VirtRight;
  uint32_t PHYSICAL_VirtTop;
  uint32_t PHYSICAL_VirtBottom;
  uint32_t FieldIsOdd;
  uint32_t VideoImageType;
  uint32_t FieldPolarityOfDispBuffer;
  double HorizRatio;
  double VertRatio;
  uint32_t PreDownScale;
  uint32_t HORZ_TEN_TAP_MODE;
  uint32_t HORZ_PICK_NEAREST;
  uint32_t VERT_PICK_NEAREST;
  uint32_t FORCE_OLD_PREDWNSCALER;
  uint32_t reserved_after_predwnscaler[3];
  uint32_t VBand;
  uint32_t ColConReg;
  uint32_t Muted;
  uint32_t SwapUV;
  uint32_t AdaptiveDeinterlaceActive;
  uint32_t AdaptiveDeinterlacingWeaveOnly;
  uint32_t FirstStepDeinterlace;
  uint32_t DeinterlaceAdaptiveAdj;
  uint32_t MaxAdaptiveDeintVscale;
  uint32_t DeinterlaceAdaptiveBPOffset;
  uint32_t DeinterlaceAdaptive4LineEn;
  uint32_t DeinterlaceAdaptive4LineOffset;
  uint32_t FieldSplitOff;
  uint32_t BACKGND_COLOR_Y;
  uint32_t BACKGND_COLOR_U;
  uint32_t BACKGND_COLOR_V;
  uint32_t BACKGND_COLOR_ENAB;
  uint32_t BACKGND_COLOR_CNTL;
  uint8_t VIRT_WIN_EN;
  uint32_t BACKGND_COLOR_IN_NON_ACTV;
  uint32_t bIgnore10TapFilter;
  uint32_t bIgnore4TapFilter;
  uint32_t bLoadedHCoeffEnable;
  uint32_t bLoadedVCoeffEnable;
  uint32_t bStartPictdesc;
  uint32_t HorzFuzzFactor;
  uint32_t VertFuzzFactor;
  uint32_t OvlScalerCoef;
  uint32_t WalkWeaveDeintEn;
  uint32_t FORCE_OPP_Y_UV_CHKBOARD;
  uint32_t OVERLAY_ENABLE;
  uint32_t MuteLBRead;
  uint32_t AnamorphicEnable;
  uint32_t AnamorphicInc[4];  // Inf1 .. Inf4 plus 2
  uint32_t Virt_Width;
  uint32_t H_Inc_Start;
  uint32_t H_Inc_Delta;
  uint32_t bH_IncDeltaNegative;
  uint8_t LB_ADV_MODE_EN;
  uint8_t TWO_TAP_LINEAR_VERT_FILT;
  uint8_t reserved_byte;
  uint8_t LoopbackImageType;  // as VideoImageType
  uint8_t ShownPolarity;      // copied from the overlay when the buffer is taken
  uint8_t DisplayInterlaced;  // likewise
  uint8_t PreDwnScalePasses;
  uint8_t reserved_bytes[1];
  uint32_t LoopbackBaseOffset;  // video-memory offset of the loopback buffer
  uint32_t SourceFormat;
  uint32_t DirectRead;  // the overlay reads this buffer itself; 0 through the loopback reader
  uint32_t PictureTag;
  uint32_t ListWords[2];  // the loopback list generator's
  uint32_t VbiPassThroughEnable;
  uint32_t VbiPassThroughOffset;
  uint32_t NoLineShift;
  uint32_t SchPhaseArgs[2];
  uint8_t ColConMatrixId;
  uint8_t reserved_matrix[3];
  uint32_t DecoderBufferCtrl;
  uint32_t DecoderEvenBuffer;
  uint32_t DecoderOddBuffer;
  uint32_t DecoderFieldWord;
  uint32_t reserved_decoder;
  uint32_t FieldPairSource;
  uint32_t HalveRequestInterval;
  uint32_t reserved_aux[2];
  uint32_t AuxRegionEnable;
  uint32_t AuxRegionA;
  uint32_t AuxRegionB;
  uint32_t AuxRegionFlags;
};
static_assert(offsetof(DisplayOutput, FirstStepBufferOffset) == 8 * 4);
static_assert(sizeof(DisplayOutput) % 4 == 0);

// A loopback reader's register values (SetupVideoLB0R fills them, the
// reader writers put them on the chip).
struct VLB0RRegFields {
  uint32_t rv_VIDEOLB_ENABLE;
  uint32_t rv_VLB0R_ANAM_SCALE_EN;
  uint32_t rv_DEST_X_START, rv_DEST_Y_START, rv_DEST_X_END, rv_DEST_Y_END;
  uint32_t rv_SOURCE_Y_END_AUTO;
  uint32_t rv_VIRT_X_START, rv_VIRT_Y_START, rv_VIRT_X_END, rv_VIRT_Y_END;
  uint32_t rv_WINDOW_A, rv_WINDOW_B;
  uint32_t rv_VIDEOLB_BASE, rv_VIDEOLB_PITCH;  // in 128-byte units
  uint32_t rv_SOURCE_X_START, rv_SOURCE_X_END, rv_SOURCE_Y_END;
  uint32_t rv_P1_H_INC, rv_P23_H_INC;  // 4.12
  uint32_t rv_P1_H_ACCUM_INIT, rv_P1_PRESHIFT, rv_P23_H_ACCUM_INIT, rv_P23_PRESHIFT;
  uint32_t rv_VIDEOLB_FORMAT;
  uint32_t rv_HORZ_PICK_NEAREST, rv_HORZ_TEN_TAP_MODE;
  uint32_t rv_P1_H_INC_FRAC, rv_P23_H_INC_FRAC, rv_ANAM_WORD;
  uint32_t rv_INF1, rv_INF2, rv_INF3, rv_INF4;
  uint32_t rv_P1_H_INC_DELTA, rv_P1_H_INC_DELTA_NEG, rv_P23_H_INC_DELTA, rv_P23_H_INC_DELTA_NEG, rv_ANAM_MODE;
};
static_assert(sizeof(VLB0RRegFields) == 39 * 4);

struct VLB0RDescriptor {
  uint32_t CRTCInterlaceEnable;
  uint32_t VLB0R_ANAM_SCALE_EN;
  uint32_t VIDEOLB_ENABLE;
  uint32_t VIDEOLB_FORMAT;
  uint32_t SOURCE_FORMAT;
  uint32_t VideoLBBaseOffset;
  uint32_t VideoLBSourcePitch;
  uint32_t SrcHeight;
  uint32_t SrcWidth;
  double PHYSICAL_SrcLeft;
  double PHYSICAL_SrcRight;
  double PHYSICAL_SrcTop;
  double PHYSICAL_SrcBottom;
  uint32_t PHYSICAL_Src16;
  uint32_t PHYSICAL_Src16Left;
  uint32_t PHYSICAL_Src16Right;
  uint32_t PHYSICAL_Src16Top;
  uint32_t PHYSICAL_Src16Bottom;
  uint32_t PHYSICAL_DestLeft;
  uint32_t PHYSICAL_DestRight;
  uint32_t PHYSICAL_DestTop;
  uint32_t PHYSICAL_DestBottom;
  uint32_t PHYSICAL_VirtLeft;
  uint32_t PHYSICAL_VirtRight;
  uint32_t PHYSICAL_VirtTop;
  uint32_t PHYSICAL_VirtBottom;
  uint32_t HORZ_TEN_TAP_MODE;
  uint32_t HORZ_PICK_NEAREST;
  uint32_t VLB_SEL;
  uint32_t VLB0R_SOURCE_Y_END_MANUAL_EN;
  uint32_t Inf1;
  uint32_t Inf2;
  uint32_t Inf3;
  uint32_t Inf4;
  uint32_t Virt_Width;
  uint32_t H_Inc_Start;
  uint32_t H_Inc_Delta;
  uint32_t bH_IncDeltaNegative;
  uint32_t PreDwnScalePasses;
  uint32_t HorzFuzzFactor;
  ::VLB0RRegFields VLB0RRegFields;
  uint32_t OnlyAdjustUVLocationFor422;
  uint32_t EXTERNAL_H_COEFF_ENABLE;
  uint32_t OvlScalerCoef;  // non-zero: the reader's scaler takes its unit's loaded sets
};

// ---- The op-finished hook ------------------------------------------------------

// A hook run after the unit's finished interrupt, with the device, the
// overlay state and this entry; null for none (8 bytes).
struct OP_FINISHED_ENTRY {
  void (*hook)(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, OP_FINISHED_ENTRY* entry);
  uint32_t context;
};
static_assert(sizeof(OP_FINISHED_ENTRY) == 8);

// ---- The loopback pass record --------------------------------------------------
//
// Every builder clears the whole record before it fills it. Completion
// (PreprocessLoopbackOp) rewrites the pre-downscale, parity, pattern,
// coefficient, pitch and height fields from the software fields.

struct LOOP_BACK_OP {
  // Source picture.
  uint8_t rfv_SURFACE_FORMAT;  // 4-bit field; 13 is the only format with a woven chroma plane
  uint8_t rfv_SURFACES_ARE_TILED;
  uint8_t rfv_UV_PLANE_IS_WOVEN;
  uint8_t DATA_IS_COMPRESSED;   // software: copied into the register-table element
  uint8_t rfv_EVEN_FLD_BUF_NO;  // source buffer (0-3) of the even field
  uint8_t rfv_ODD_FLD_BUF_NO;
  uint32_t rv_VID_BUF0_BASE_ADRS;  // early chips: bits 11-27 only
  uint32_t rv_VID_BUF1_BASE_ADRS;
  uint32_t rv_VID_BUF2_BASE_ADRS;  // not on the early chips
  uint32_t rv_VID_BUF3_BASE_ADRS;
  uint16_t SRC_PITCH_IN_BYTES;        // bits 6-13 programmed: a multiple of 64, at most 16320
  uint16_t rv_MPEG_BUF_VERT_SPACING;  // 11 bits
  uint8_t rfv_MPEG_BUF_WEAVE_ON;
  uint8_t rfv_MPEG_SW_CNTRL_MODE;
  uint8_t rfv_MPEG_CURR_FIELD_ODD;
  uint8_t rfv_HIDE_DISP_SCAN_FROM_MPEG;
  uint8_t rfv_VC_EVEN_FLD_BUF_NO;
  uint8_t rfv_VC_ODD_FLD_BUF_NO;
  uint8_t rfv_VC_CURR_FIELD_ODD;
  uint8_t rfv_VC_BUF_WEAVE_ON;
  uint8_t rfv_VC_SW_CNTRL_MODE;
  uint8_t rfv_VC_WEAVE_FOUR_FIELDS;
  // Destination and writer control.
  uint32_t rv_VLBW_BUF_OFFSET;      // bits 7-27 programmed (128-byte aligned)
  uint16_t rv_VLBW_PITCH;           // bits 7-12 programmed; completion makes 0 into 128
  uint16_t rfv_VLBW_HEIGHT;         // 11 bits; completion makes 0 into 1
  uint32_t PassHRatio;              // software: 0x1000 or 0x2000
  uint8_t HardCodedSpacingX16;      // software: spacing preset in sixteenths
  uint8_t rfv_VLBW_SPACING_M1;      // spacing minus one, whole part
  uint8_t rfv_VLBW_SPACING_M1_LSB;  // its sixteenths (4 bits)
  uint8_t rfv_VLBW_DISABLE_P1;
  uint8_t rfv_VLBW_DISABLE_P23;
  uint8_t rfv_VLBW_DEINT_RES_OP1;
  uint8_t rfv_VLBW_DEINT_RES_OP2;
  uint8_t rfv_VLBW_DEINT_RES_OP3;
  uint8_t rfv_VLBW_DEINT_RES_OP4;
  uint8_t rfv_VLBW_PACK_TWO_LINES;
  uint8_t rfv_VLBW_SHUFFLE_OP;
  uint8_t rfv_VLBW_INST_FETCH_IN_TWO_REQ;
  uint8_t rfv_VLBW_DEINT_RES_OP5;
  uint8_t rfv_VLBW_DEINT_RES_OP6;
  uint8_t rfv_VLBW_DEINT_RES_OP7;
  uint8_t rfv_VLBW_DEINT_RES_OP8;
  uint8_t rfv_OV_DEINT_NM_ENABLE;  // instruction only
  // Scaler geometry and deinterlace pattern.
  uint16_t rfv_OV0_SOURCE_X_START;  // 12 bits (13 on VLB0W)
  uint16_t rfv_OV0_SOURCE_X_END;
  uint16_t rfv_OV0_SOURCE_Y_START;  // 13 bits
  uint16_t rfv_OV0_SOURCE_Y_END;
  uint16_t rfv_OV0_VIRT_X_START;  // 14 bits
  uint16_t rfv_OV0_VIRT_X_END;
  uint16_t rfv_OV0_VIRT_Y_START;  // 11 bits
  uint16_t rfv_OV0_VIRT_Y_END;
  uint32_t rfv_OV0_V_INC;             // 18 bits
  uint16_t rfv_OV0_P1_V_ACCUM_INIT;   // 11 bits
  uint16_t rfv_OV0_P23_V_ACCUM_INIT;  // 10 bits
  uint8_t rfv_OV0_SKIP_LINES;
  uint8_t rfv_OV0_CHOOSE_BUF_ACTV;
  uint8_t rfv_OV0_EVEN_BUF_ACTV;
  uint8_t rfv_OV0_P1_H_STEP_BY;
  uint8_t rfv_OV0_P23_H_STEP_BY;
  uint8_t rfv_FORCE_OPP_Y_UV_CHKBOARD;
  uint16_t DestWidth;   // software
  uint16_t DestHeight;  // software
  uint8_t rfv_OV0_P1_PREDWNSC;
  uint8_t rfv_OV0_P23_PREDWNSC;
  uint8_t rfv_OV0_NEW_PREDWNSC_EN;
  uint8_t rfv_OV0_LB_RW_MARGIN;  // 6 bits
  uint8_t rfv_OV0_P1_FIRST_LINE_EVEN;
  uint8_t rfv_OV0_ADAPTIVE_DEINT;
  uint16_t rfv_OV0_DEINT_PAT;        // 10 bits
  uint8_t rfv_OV0_DEINT_PAT_LEN_M1;  // 3 bits
  // Pass control.
  uint32_t ReleaseDecoderWhenThisOpIsAccepted;  // software: its low byte is used
  uint32_t VideoImageType;                      // software: 0 frame, 1 top field, 2 bottom field
  uint8_t FieldPolarityOfDispBuffer;            // software: 1 or 2
  uint32_t VERT_PICK_NEAREST;
  uint32_t FORCE_OLD_PREDWNSCALER;  // software
  // Vertical filter and transfer curve.
  uint32_t rv_OV0_FOUR_TAP_COEF_0;  // four taps a word, least significant first
  uint32_t rv_OV0_FOUR_TAP_COEF_1;
  uint32_t rv_OV0_FOUR_TAP_COEF_2;
  uint32_t rv_OV0_FOUR_TAP_COEF_3;
  uint32_t rv_OV0_FOUR_TAP_COEF_4;
  uint32_t rv_VFIR_INPUT_CONST;
  uint8_t rfv_VFIR_DIVIDER;
  uint8_t rfv_VFIR_ALPHA_SEL;
  uint8_t rfv_VFIR_PRECISION;
  uint8_t rfv_VFIR_TAP0_INPUT_SEL;
  uint8_t rfv_VFIR_TAP1_INPUT_SEL;
  uint8_t rfv_VFIR_TAP2_INPUT_SEL;
  uint8_t rfv_VFIR_TAP3_INPUT_SEL;
  uint8_t rfv_VFIR_TAP2_INPUT_SEL2;  // kept for the pass chart only
  uint8_t rfv_PWLT_INPUT_SEL2;       // kept for the pass chart only
  uint8_t rfv_PWLT_EN;
  uint8_t rfv_PWLT_INPUT_SEL;
  uint8_t rfv_PWLT_ZONE1_START;
  uint8_t rfv_PWLT_ZONE2_START;
  uint8_t rfv_PWLT_ZONE3_START;
  uint32_t rv_PWLT_ZONE_SLOPE_MANTISSA;  // four 8-bit mantissas
  uint32_t rv_PWLT_ZONE_SLOPE_EXPONENT;  // four 4-bit exponents, one a byte
  uint32_t rv_PWLT_ZONE_INTERCEPT;       // four 8-bit intercepts
  uint8_t rv_OV_VFIR_TAP2_INPUT_SEL2;    // instruction only, device ids 0x4884 and 0x4872
  uint8_t rv_OV_PWLT_INPUT_SEL2;
  // Scheduling and adaptive deinterlacing.
  uint32_t bStartVblank;               // software: the pass starts at a vertical blank
  uint32_t AdaptiveDeinterlaceActive;  // software
  uint32_t DeinterlaceAdaptiveAdj;     // instruction only (3 bits)
  uint32_t DeinterlaceAdaptiveBPOffset;
  uint32_t DeinterlaceAdaptive4LineEn;
  uint32_t DeinterlaceAdaptive4LineOffset;
  uint32_t RefreshIndex;             // software
  uint32_t bFirstDisplayOutput;      // software
  uint32_t LBBufferNumber;           // software: the line buffer the pass writes
  DisplayOutput* Display_Read_Pntr;  // software: the display-read descriptor showing the output
  uint32_t UV_Y_Same_Height;         // software
  uint8_t VIncFifo;                  // software
  uint32_t* pOpAcceptedCount;        // software: counted when the register-only dispatch programs the pass
  uint8_t ChromaVertCoLocation;      // software
  uint32_t VRatio;                   // software: selects the four-tap coefficient set
  uint32_t rfv_OV0_REQ_INTERVAL;     // the low 8 bits are programmed
  // SERA, motion, line buffer and pulldown (VLB1W and VLB2W on the extended
  // chips, unless noted).
  uint8_t rfv_SRA_OP_SEL;
  uint8_t rfv_VLBW_CONFIDENCE_FOR_SAD_0;
  uint8_t rfv_VLBW_SR_CONF_THRESHOLD_FACT1;
  uint8_t rfv_VLBW_SR_CONF_THRESHOLD_FACT2;
  uint8_t rfv_VLBW_SR_ZERO_CONF;
  uint8_t rfv_SI_EDGE_OPTION;
  uint8_t rfv_SR_CONF_NEEDED_TO_SKIP_MED5;
  uint8_t rfv_P1_MAX_LN_IN_PER_LN_OUT;  // every chip: VLB1W, VLB2W and VLB0W's list writer
  uint8_t rfv_PWLT_BYPASS_SEL;
  uint16_t rfv_VLBW_EXTRA_EOL_DELAY;  // 10 bits
  uint8_t rfv_NEW_2FMOT_SLACK;
  uint8_t rfv_NEW_2FMOT_GAIN;
  uint8_t rfv_NEW_4FMOT_SLACK;
  uint8_t rfv_NEW_4FMOT_GAIN;
  uint8_t rfv_USE_AVE_OF_AB;
  uint8_t rfv_SR_SKIP_TOP_BOT_LINE;
  uint8_t rfv_VLBW_GEN_INT_WHEN_FINISHED;  // list writers
  uint8_t rfv_LB_ADV_MODE_EN;
  uint8_t rfv_P1_LB_LINE_LENGTH;
  uint8_t rfv_P1_LB_WRAP_LENGTH;
  uint8_t rfv_P23_LB_LINE_LENGTH;
  uint8_t rfv_P23_LB_WRAP_LENGTH;
  uint8_t rfv_OV_PD_CNTS_EN;
  uint32_t rfv_OVx_DEBUG;    // instruction only; the element carries the overlay's word
  uint32_t rfv_OVx_DEBUG2;   // instruction only, device words 0x34884 and 0x24886
  uint8_t rfv_V1_PD_ENABLE;  // VLB1W on the extended chips
  uint8_t rfv_V1_DEINT_BOTTOM_FLD;
  uint8_t rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  uint8_t rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN;
  uint8_t rfv_V1_PD_Y_MHM_PASS_SEL;
  uint8_t rfv_V1_PD_UV_MHM_PASS_SEL;
  // Command lists, SERA chaining and bookkeeping (software).
  uint32_t bSplitCommandList;  // the packer closes the list after this pass
  uint32_t Tag;
  uint32_t PrevBufOffset;  // SERA field buffers
  uint32_t PPrevBufOffset;
  uint32_t NextBufOffset;
  uint32_t LastPassOffset;  // set by the packer
  uint32_t LastPassOffset2;
  uint8_t bCurrBufTop;
  uint32_t bLastSeraPass;
  OP_FINISHED_ENTRY OpFinished;
  int32_t OpSkew;       // sixteenths added to the spacing
  uint32_t Name;        // four characters, most significant first
  uint32_t ExtraValid;  // 1: the extra words are valid
  uint32_t Extra[3];    // 0 into the element, 1 bit 0 to VLB1W's list writer, 2 bits 0-1 to the instruction
};
static_assert(sizeof(LOOP_BACK_OP) == 368);
static_assert(offsetof(LOOP_BACK_OP, rv_VID_BUF0_BASE_ADRS) == 8 && offsetof(LOOP_BACK_OP, rv_VLBW_BUF_OFFSET) == 40);
static_assert(offsetof(LOOP_BACK_OP, rfv_OV0_SOURCE_X_START) == 70 && offsetof(LOOP_BACK_OP, rfv_OV0_V_INC) == 88);
static_assert(offsetof(LOOP_BACK_OP, ReleaseDecoderWhenThisOpIsAccepted) == 116);
static_assert(offsetof(LOOP_BACK_OP, rv_OV0_FOUR_TAP_COEF_0) == 136 &&
              offsetof(LOOP_BACK_OP, rv_PWLT_ZONE_SLOPE_MANTISSA) == 176);
static_assert(offsetof(LOOP_BACK_OP, bStartVblank) == 192 && offsetof(LOOP_BACK_OP, rfv_OV0_REQ_INTERVAL) == 252);
static_assert(offsetof(LOOP_BACK_OP, rfv_VLBW_EXTRA_EOL_DELAY) == 266 && offsetof(LOOP_BACK_OP, rfv_OVx_DEBUG) == 284);
static_assert(offsetof(LOOP_BACK_OP, bSplitCommandList) == 300 && offsetof(LOOP_BACK_OP, OpFinished) == 336);
static_assert(offsetof(LOOP_BACK_OP, ExtraValid) == 352);

// ---- The register-table element ------------------------------------------------
//
// A pass as the command-list dispatch programs it. Fields named like the
// pass record's hold that field's value unchanged; the debug words are the
// overlay's (LBDebugWord0, LBDebugWord1), not the pass record's.

struct LOOP_BACK_REG_TABLE {
  uint8_t rfv_SURFACE_FORMAT;
  uint8_t rfv_SURFACES_ARE_TILED;
  uint8_t rfv_UV_PLANE_IS_WOVEN;
  uint8_t DATA_IS_COMPRESSED;
  uint8_t rfv_EVEN_FLD_BUF_NO;
  uint8_t rfv_ODD_FLD_BUF_NO;
  uint32_t rv_VID_BUF0_BASE_ADRS;
  uint32_t rv_VID_BUF1_BASE_ADRS;
  uint32_t rv_VID_BUF2_BASE_ADRS;
  uint32_t rv_VID_BUF3_BASE_ADRS;
  uint16_t SRC_PITCH_IN_BYTES;
  uint16_t rv_MPEG_BUF_VERT_SPACING;
  uint8_t rfv_MPEG_BUF_WEAVE_ON;
  uint8_t rfv_MPEG_SW_CNTRL_MODE;
  uint8_t rfv_MPEG_CURR_FIELD_ODD;
  uint8_t rfv_HIDE_DISP_SCAN_FROM_MPEG;
  uint8_t rfv_VC_EVEN_FLD_BUF_NO;
  uint8_t rfv_VC_ODD_FLD_BUF_NO;
  uint8_t rfv_VC_CURR_FIELD_ODD;
  uint8_t rfv_VC_BUF_WEAVE_ON;
  uint8_t rfv_VC_SW_CNTRL_MODE;
  uint8_t rfv_VC_WEAVE_FOUR_FIELDS;
  uint32_t rv_VLBW_BUF_OFFSET;
  uint16_t rv_VLBW_PITCH;
  uint16_t rfv_VLBW_HEIGHT;
  uint8_t rfv_VLBW_SPACING_M1;
  uint8_t rfv_VLBW_SPACING_M1_LSB;
  uint8_t rfv_VLBW_DISABLE_P1;
  uint8_t rfv_VLBW_DISABLE_P23;
  uint8_t rfv_VLBW_DEINT_RES_OP1;
  uint8_t rfv_VLBW_DEINT_RES_OP2;
  uint8_t rfv_VLBW_DEINT_RES_OP3;
  uint8_t rfv_VLBW_DEINT_RES_OP4;
  uint8_t rfv_VLBW_PACK_TWO_LINES;
  uint8_t rfv_VLBW_SHUFFLE_OP;
  uint8_t rfv_VLBW_INST_FETCH_IN_TWO_REQ;
  uint8_t rfv_VLBW_DEINT_RES_OP5;
  uint8_t rfv_VLBW_DEINT_RES_OP6;
  uint8_t rfv_VLBW_DEINT_RES_OP7;
  uint8_t rfv_VLBW_DEINT_RES_OP8;
  uint16_t rfv_OV0_SOURCE_X_START;
  uint16_t rfv_OV0_SOURCE_X_END;
  uint16_t rfv_OV0_SOURCE_Y_START;
  uint16_t rfv_OV0_SOURCE_Y_END;
  uint16_t rfv_OV0_VIRT_X_START;
  uint16_t rfv_OV0_VIRT_X_END;
  uint16_t rfv_OV0_VIRT_Y_START;
  uint16_t rfv_OV0_VIRT_Y_END;
  uint32_t rfv_OV0_V_INC;
  uint16_t rfv_OV0_P1_V_ACCUM_INIT;
  uint16_t rfv_OV0_P23_V_ACCUM_INIT;
  uint8_t rfv_OV0_SKIP_LINES;
  uint8_t rfv_OV0_CHOOSE_BUF_ACTV;
  uint8_t rfv_OV0_EVEN_BUF_ACTV;
  uint8_t rfv_OV0_P1_H_STEP_BY;
  uint8_t rfv_OV0_P23_H_STEP_BY;
  uint8_t rfv_FORCE_OPP_Y_UV_CHKBOARD;
  uint8_t rfv_OV0_P1_PREDWNSC;
  uint8_t rfv_OV0_P23_PREDWNSC;
  uint8_t rfv_OV0_NEW_PREDWNSC_EN;
  uint8_t rfv_OV0_LB_RW_MARGIN;
  uint8_t rfv_OV0_P1_FIRST_LINE_EVEN;
  uint8_t rfv_OV0_ADAPTIVE_DEINT;
  uint16_t rfv_OV0_DEINT_PAT;
  uint8_t rfv_OV0_DEINT_PAT_LEN_M1;
  uint32_t ReleaseDecoderWhenThisOpIsAccepted;
  uint32_t VERT_PICK_NEAREST;
  uint32_t FORCE_OLD_PREDWNSCALER;
  uint32_t rv_OV0_FOUR_TAP_COEF_0;
  uint32_t rv_OV0_FOUR_TAP_COEF_1;
  uint32_t rv_OV0_FOUR_TAP_COEF_2;
  uint32_t rv_OV0_FOUR_TAP_COEF_3;
  uint32_t rv_OV0_FOUR_TAP_COEF_4;
  uint32_t rv_VFIR_INPUT_CONST;
  uint8_t rfv_VFIR_DIVIDER;
  uint8_t rfv_VFIR_ALPHA_SEL;
  uint8_t rfv_VFIR_PRECISION;
  uint8_t rfv_VFIR_TAP0_INPUT_SEL;
  uint8_t rfv_VFIR_TAP1_INPUT_SEL;
  uint8_t rfv_VFIR_TAP2_INPUT_SEL;
  uint8_t rfv_VFIR_TAP3_INPUT_SEL;
  uint8_t rfv_PWLT_EN;
  uint8_t rfv_PWLT_INPUT_SEL;
  uint8_t rfv_PWLT_ZONE1_START;
  uint8_t rfv_PWLT_ZONE2_START;
  uint8_t rfv_PWLT_ZONE3_START;
  uint32_t rv_PWLT_ZONE_SLOPE_MANTISSA;
  uint32_t rv_PWLT_ZONE_SLOPE_EXPONENT;
  uint32_t rv_PWLT_ZONE_INTERCEPT;
  uint32_t DeinterlaceAdaptiveAdj;
  uint32_t DeinterlaceAdaptiveBPOffset;
  uint32_t DeinterlaceAdaptive4LineEn;
  uint32_t DeinterlaceAdaptive4LineOffset;
  uint8_t bFilled;       // 1 in every submitted element
  uint8_t bHasCmdList;   // 1 when the element starts a command list
  uint32_t CmdListAddr;  // the list's first instruction / 128; 0 without a list
  uint32_t rfv_OV0_REQ_INTERVAL;
  uint8_t rfv_SRA_OP_SEL;
  uint8_t rfv_VLBW_CONFIDENCE_FOR_SAD_0;
  uint8_t rfv_VLBW_SR_CONF_THRESHOLD_FACT1;
  uint8_t rfv_VLBW_SR_CONF_THRESHOLD_FACT2;
  uint8_t rfv_VLBW_SR_ZERO_CONF;
  uint8_t rfv_SI_EDGE_OPTION;
  uint8_t rfv_SR_CONF_NEEDED_TO_SKIP_MED5;
  uint8_t rfv_P1_MAX_LN_IN_PER_LN_OUT;
  uint8_t rfv_PWLT_BYPASS_SEL;
  uint16_t rfv_VLBW_EXTRA_EOL_DELAY;
  uint8_t rfv_NEW_2FMOT_SLACK;
  uint8_t rfv_NEW_2FMOT_GAIN;
  uint8_t rfv_NEW_4FMOT_SLACK;
  uint8_t rfv_NEW_4FMOT_GAIN;
  uint8_t rfv_USE_AVE_OF_AB;
  uint8_t rfv_SR_SKIP_TOP_BOT_LINE;
  uint8_t rfv_VLBW_GEN_INT_WHEN_FINISHED;
  uint8_t rfv_LB_ADV_MODE_EN;
  uint8_t rfv_P1_LB_LINE_LENGTH;
  uint8_t rfv_P1_LB_WRAP_LENGTH;
  uint8_t rfv_P23_LB_LINE_LENGTH;
  uint8_t rfv_P23_LB_WRAP_LENGTH;
  uint8_t rfv_OV_PD_CNTS_EN;
  uint32_t DebugWord0;  // the overlay's LBDebugWord0
  uint32_t DebugWord1;  // the overlay's LBDebugWord1
  uint8_t rfv_V1_PD_ENABLE;
  uint8_t rfv_V1_DEINT_BOTTOM_FLD;
  uint8_t rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  uint8_t rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN;
  uint8_t rfv_V1_PD_Y_MHM_PASS_SEL;
  uint8_t rfv_V1_PD_UV_MHM_PASS_SEL;
  uint32_t NumInstSlots;  // instruction slots the list occupies
  uint32_t OpKind;        // LB_OP_KIND_*
  uint32_t Tag;
  uint32_t PrevBufOffset;  // of the list's SERA pass
  uint32_t PPrevBufOffset;
  uint32_t NextBufOffset;
  uint32_t LastPassOffset;
  uint32_t LastPassOffset2;
  uint8_t bCurrBufTop;
  uint32_t ExtraValid;  // 1 when the pass's ExtraValid was 1
  uint32_t Extra[2];    // the pass's Extra[0] and Extra[1] with the extra flag
};
static_assert(sizeof(LOOP_BACK_REG_TABLE) == 284);
static_assert(offsetof(LOOP_BACK_REG_TABLE, rv_VLBW_BUF_OFFSET) == 40 &&
              offsetof(LOOP_BACK_REG_TABLE, rfv_OV0_SOURCE_X_START) == 64);
static_assert(offsetof(LOOP_BACK_REG_TABLE, rfv_OV0_V_INC) == 80 &&
              offsetof(LOOP_BACK_REG_TABLE, ReleaseDecoderWhenThisOpIsAccepted) == 104);
static_assert(offsetof(LOOP_BACK_REG_TABLE, rv_PWLT_ZONE_SLOPE_MANTISSA) == 152 &&
              offsetof(LOOP_BACK_REG_TABLE, bFilled) == 180);
static_assert(offsetof(LOOP_BACK_REG_TABLE, CmdListAddr) == 184 &&
              offsetof(LOOP_BACK_REG_TABLE, rfv_VLBW_EXTRA_EOL_DELAY) == 202);
static_assert(offsetof(LOOP_BACK_REG_TABLE, DebugWord0) == 220 && offsetof(LOOP_BACK_REG_TABLE, NumInstSlots) == 236);
static_assert(offsetof(LOOP_BACK_REG_TABLE, bCurrBufTop) == 268 && offsetof(LOOP_BACK_REG_TABLE, ExtraValid) == 272);

// The element's operation word.
inline constexpr uint32_t LB_OP_KIND_LIST = 1;  // a command list, or one pass without a list
inline constexpr uint32_t LB_OP_KIND_DUMMY = 2;
inline constexpr uint32_t LB_OP_KIND_HALT = 3;

// ---- The VLBW instruction fields -----------------------------------------------
//
// One field per field of the 128-byte VLBW instruction, split and shifted
// into the units the instruction takes; WriteLBInstructionFields packs it
// (ovl_lbinst.cpp gives each member's word and bits). The unnamed fields
// hold the constants noted. The members after val_NextInstAddr carry the
// instruction's fields that the pass does not set (the fill leaves them 0).

struct VLBW_INSTRUCTION_FIELDS {
  uint16_t val_OV_SOURCE_X_START;
  uint16_t val_OV_SOURCE_Y_START;
  uint16_t val_OV_SOURCE_X_END;
  uint16_t val_OV_SOURCE_Y_END;
  uint8_t val_SURFACES_ARE_TILED;
  uint8_t val_FORCE_OPP_Y_UV_CHKBOARD;
  uint8_t val_OV_P1_H_STEP_BY;
  uint8_t val_OV_P1_PREDWNSC;
  uint8_t val_OV_P23_H_STEP_BY;
  uint8_t val_OV_P23_PREDWNSC;
  uint8_t val_OV_NEW_PREDWNSC_EN;
  uint8_t zero_after_predwnsc[2];  // 0
  uint32_t val_OV_V_INC;
  uint8_t val_VC_EVEN_FLD_BUF_NO;
  uint8_t val_VC_ODD_FLD_BUF_NO;
  uint8_t val_VC_CURR_FIELD_ODD;
  uint8_t val_VC_BUF_WEAVE_ON;
  uint8_t val_VC_SW_CNTRL_MODE;
  uint8_t val_VC_WEAVE_FOUR_FIELDS;
  uint8_t val_P1_MAX_LN_IN_PER_LN_OUT;
  uint16_t val_OV_P1_V_ACCUM_INIT;
  uint8_t zero_after_p1_accum;  // 0
  uint16_t val_OV_P23_V_ACCUM_INIT;
  uint32_t val_VID_BUF0_BASE_ADRS;  // address bits 11-27: its 2048-byte page
  uint8_t val_VID_BUF0_BASE_OFS;    // address bits 6-10: its 64-byte unit in the page
  uint32_t val_VID_BUF1_BASE_ADRS;
  uint8_t val_VID_BUF1_BASE_OFS;
  uint32_t val_VID_BUF2_BASE_ADRS;
  uint8_t val_VID_BUF2_BASE_OFS;
  uint32_t val_VID_BUF3_BASE_ADRS;
  uint8_t val_VID_BUF3_BASE_OFS;
  uint8_t val_OV_SKIP_LINES;
  uint8_t val_SRC_PITCH;     // pitch in 64-byte units, low 8 bits
  uint8_t zero_after_pitch;  // 0
  uint8_t val_OV_P1_FIRST_LINE_EVEN;
  uint8_t val_OV_DEINT_PAT_LEN_M1;
  uint16_t val_OV_DEINT_PAT;
  uint8_t val_DeinterlaceAdaptiveAdj;
  uint8_t val_OV_ADAPTIVE_DEINT;
  uint8_t val_DeinterlaceAdaptiveBPOffset;
  uint8_t val_DeinterlaceAdaptive4LineOffset;
  uint8_t val_DeinterlaceAdaptive4LineEn;
  uint8_t zero_after_adaptive;  // 0
  uint8_t one_after_adaptive;   // 1
  uint8_t val_VLBW_DISABLE_P1;
  uint8_t val_VLBW_DISABLE_P23;
  uint8_t val_VLBW_PACK_TWO_LINES;
  uint8_t val_VLBW_SHUFFLE_OP;
  uint8_t val_OV_REQ_INTERVAL;
  uint8_t val_OV_LB_RW_MARGIN;
  uint32_t val_VLBW_BUF_OFFSET;      // in 128-byte units
  uint8_t val_VLBW_PITCH;            // in 128-byte units, low 8 bits
  uint8_t zero_after_vlbw_pitch[3];  // 0
  uint8_t val_VLBW_SPACING_M1_LSB;
  uint8_t val_VLBW_SPACING_M1;
  uint16_t val_VLBW_HEIGHT;
  uint32_t val_OVx_DEBUG;
  uint32_t val_OVx_DEBUG2;
  uint8_t val_EVEN_FLD_BUF_NO;
  uint8_t val_ODD_FLD_BUF_NO;
  uint8_t val_OV_EVEN_BUF_ACTV;
  uint8_t val_OV_CHOOSE_BUF_ACTV;
  uint8_t val_UV_PLANE_IS_WOVEN;
  uint8_t val_MPEG_BUF_WEAVE_ON;
  uint8_t val_MPEG_CURR_FIELD_ODD;
  uint8_t val_HIDE_DISP_SCAN_FROM_MPEG;
  uint8_t val_MPEG_SW_CNTRL_MODE;
  uint16_t val_MPEG_BUF_VERT_SPACING;
  uint8_t val_VERT_PICK_NEAREST;
  uint8_t zero_after_pick_nearest[5];  // 0
  uint8_t val_SURFACE_FORMAT;
  uint8_t zero_after_format;         // 0
  uint8_t two_after_format;          // 2
  uint8_t zero_after_two;            // 0
  uint8_t val_OV_FOUR_TAP_COEF[20];  // entry 4k + j: byte j of coefficient word k, 7 bits
  uint8_t val_VFIR_DIVIDER;
  uint8_t val_VFIR_ALPHA_SEL;
  uint8_t val_VFIR_PRECISION;
  uint8_t val_VFIR_TAP0_INPUT_SEL;
  uint8_t val_VFIR_TAP1_INPUT_SEL;
  uint8_t val_VFIR_TAP2_INPUT_SEL;
  uint8_t val_VFIR_TAP3_INPUT_SEL;
  uint8_t val_OV_VFIR_TAP2_INPUT_SEL2;
  uint8_t val_VFIR_INPUT_CONST[4];
  uint8_t val_PWLT_EN;
  uint8_t val_USE_AVE_OF_AB;
  uint8_t val_PWLT_INPUT_SEL;
  uint8_t val_OV_PWLT_INPUT_SEL2;
  uint8_t val_PWLT_BYPASS_SEL;
  uint8_t val_PWLT_ZONE1_START;
  uint8_t val_PWLT_ZONE2_START;
  uint8_t val_PWLT_ZONE3_START;
  uint8_t val_PWLT_ZONE_SLOPE_MANTISSA[4];
  uint8_t val_PWLT_ZONE_SLOPE_EXPONENT[4];  // 4 bits each
  uint8_t val_PWLT_ZONE_INTERCEPT[4];
  uint8_t val_LB_ADV_MODE_EN;
  uint8_t val_P1_LB_LINE_LENGTH;
  uint8_t val_P1_LB_WRAP_LENGTH;
  uint8_t val_P23_LB_LINE_LENGTH;
  uint8_t val_P23_LB_WRAP_LENGTH;
  uint8_t val_NEW_2FMOT_SLACK;
  uint8_t val_NEW_2FMOT_GAIN;
  uint8_t val_NEW_4FMOT_SLACK;
  uint8_t val_NEW_4FMOT_GAIN;
  uint16_t val_VLBW_EXTRA_EOL_DELAY;
  uint8_t val_VLBW_DEINT_RES_OP1;
  uint8_t val_VLBW_DEINT_RES_OP2;
  uint8_t val_VLBW_DEINT_RES_OP3;
  uint8_t val_VLBW_DEINT_RES_OP4;
  uint8_t val_VLBW_DEINT_RES_OP5;
  uint8_t val_VLBW_DEINT_RES_OP6;
  uint8_t val_VLBW_DEINT_RES_OP7;
  uint8_t val_VLBW_DEINT_RES_OP8;
  uint8_t val_OV_DEINT_NM_ENABLE;
  uint8_t val_OV_PD_CNTS_EN;
  uint8_t val_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  uint8_t val_V1_PD_UPDATE_UV_ACCUM_REGS_EN;
  uint8_t val_V1_PD_ENABLE;
  uint8_t val_V1_DEINT_BOTTOM_FLD;
  uint8_t val_V1_PD_Y_MHM_PASS_SEL;
  uint8_t val_V1_PD_UV_MHM_PASS_SEL;
  uint8_t packer_byte;  // 0: not written by the fill, read by the packer
  uint8_t val_SR_SKIP_TOP_BOT_LINE;
  uint8_t val_SR_CONF_NEEDED_TO_SKIP_MED5;
  uint8_t val_SI_EDGE_OPTION;
  uint8_t zero_after_edge;  // 0
  uint8_t val_SRA_OP_SEL;
  uint8_t val_VLBW_SR_CONF_THRESHOLD_FACT1;
  uint8_t val_VLBW_SR_CONF_THRESHOLD_FACT2;
  uint8_t val_VLBW_CONFIDENCE_FOR_SAD_0;
  uint8_t val_VLBW_SR_ZERO_CONF;
  uint8_t val_LinkNext;  // 1 when a further instruction follows
  uint8_t val_VLBW_GEN_INT_WHEN_FINISHED;
  uint32_t val_NextInstAddr;  // linked: the next slot's address / 128
  uint8_t word2_bit30;        // word 2 bit 30
  uint8_t upper_extended;     // 1: words 4 and 5 carry upper[0] (device ids 0x4872 and 0x4884)
  uint8_t upper[4];           // bits 0-6 into bits 17-23, bit 7 into bit 29 of words 4/5, 6, 7 and 8
};
static_assert(sizeof(VLBW_INSTRUCTION_FIELDS) == 240);
static_assert(offsetof(VLBW_INSTRUCTION_FIELDS, word2_bit30) == 232 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, upper_extended) == 233 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, upper) == 234);
static_assert(offsetof(VLBW_INSTRUCTION_FIELDS, val_OV_V_INC) == 20 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, val_VID_BUF0_BASE_ADRS) == 40);
static_assert(offsetof(VLBW_INSTRUCTION_FIELDS, val_VID_BUF3_BASE_OFS) == 68 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, val_VLBW_BUF_OFFSET) == 92);
static_assert(offsetof(VLBW_INSTRUCTION_FIELDS, val_OVx_DEBUG) == 104 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, val_MPEG_BUF_VERT_SPACING) == 122);
static_assert(offsetof(VLBW_INSTRUCTION_FIELDS, val_OV_FOUR_TAP_COEF) == 134 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, val_VLBW_EXTRA_EOL_DELAY) == 196);
static_assert(offsetof(VLBW_INSTRUCTION_FIELDS, packer_byte) == 214 &&
              offsetof(VLBW_INSTRUCTION_FIELDS, val_NextInstAddr) == 228);

// ---- The surface record and the field descriptor ------------------------------------

// A surface as the overlay component receives it (word 3 the surface
// format, words 1 and 2 the two sizes).
inline constexpr uint32_t OVL_SURFACE_WORDS = 29;
struct OvlSurfaceRecord {
  uint32_t words[OVL_SURFACE_WORDS];
};
static_assert(sizeof(OvlSurfaceRecord) == 116);

// One field-descriptor slot of a unit; the first five are the pool of the
// unit's source delay line. The overlay engine fills them per field; the
// copied picture's surface pointer names the slot's own surface copy.
struct OvlFieldDescriptor {
  int32_t Valid;  // -1 free
  tag_PICT_DESC Picture;
  OvlSurfaceRecord Surface;
  uint32_t Waiting;
  uint32_t FieldIndex;
  uint32_t Repeat;
  uint32_t Tag;
};
inline constexpr uint32_t OVL_FIELD_DESCRIPTORS = 35;
inline constexpr uint32_t OVL_SOURCE_LINE_ELEMENTS = 5;
inline constexpr uint32_t OVL_PASS_CONTEXT_BYTES = 948;

// ---- The per-unit overlay state ------------------------------------------------
//
// One record per video overlay unit (0, 1, 2), zero unless its set-up gives
// a default. The records of the deinterlacers (the deinterlace operation
// record with its parameter blocks) and the film-pulldown blocks join this
// record with the services that own them; the overlay component's fields
// (ovl_device.h) and the field-descriptor pool close it.

// One colour-control setting (40 bytes): the kind (0 none, 7 bypass), six
// coefficient words, the three control bytes of the colour-control
// register (each in a word).
struct ColConSetting {
  uint32_t Kind;
  uint32_t Coef[6];
  uint32_t Control[3];
};
static_assert(sizeof(ColConSetting) == 40);
inline constexpr uint32_t OVL_COLCON_MATRIX_IDS = 9;  // colour matrix ids 0 to 8

inline constexpr uint32_t OVL_COLCON_KINDS = 7;
inline constexpr uint32_t OVL_COLCON_WORDS = 10;
inline constexpr uint32_t OVL_CUSTOM_COEF_WORDS = 9;
inline constexpr uint32_t OVL_ANAMORPHIC_WORDS = 7;
inline constexpr uint32_t OVL_DISPLAY_LINK_WORDS = 35;
inline constexpr uint32_t OVL_CMDLIST_DELAY_ENTRIES = 8;

struct OvlhkiOverlayState {
  // The unit's loopback settings.
  uint8_t ManualParameter;                                  // set by the loopback options request
  uint8_t LoopbackActive;                                   // set while the unit's loopback runs
  uint8_t LoopbackFieldCount;                               // 4 after set-up
  uint8_t SecondCountByte;                                  // 4 after set-up
  uint32_t ThirdUserOptionsEnable;                          // 1 unless the chip is 0x14845
  uint32_t ColconCoef[OVL_COLCON_KINDS][OVL_COLCON_WORDS];  // colour-converter coefficient kinds 1 to 7
  uint32_t CustomCoef[OVL_CUSTOM_COEF_WORDS];               // 2 after set-up
  LOOP_BACK_OP* VLB_Table;                                  // the pass ring (VLB_RING_SLOTS records)
  LOOP_BACK_REG_TABLE* LBRegTable;                          // the register table (VLB_RING_SLOTS elements)
  DisplayOutput* DisplayOutputs;                            // the unit's display-output records
  uint16_t* DisplayOutputCompanion;                         // their two-byte companion
  uint32_t* DisplayLink;                                    // the unit's display link (OVL_DISPLAY_LINK_WORDS words)
  uint32_t DeintMode;                                       // 6 after set-up
  uint32_t UserParameter;                                   // 4000 after set-up
  uint32_t DeintModeWords[3];                               // A, enable, B: 3, 1, 3 after set-up
  uint32_t DeintFlagCopy;
  uint32_t DeintFurtherWord;
  uint32_t HorzFuzzFactor;  // percent, 100 after set-up
  uint32_t VertFuzzFactor;
  uint32_t AnamorphicOptions[OVL_ANAMORPHIC_WORDS];  // 20, 30, 100, 0, 100, 0, 100 after set-up
  uint32_t VideoDelayCookie;
  uint32_t VideoDelayThreshold;
  int32_t VideoDelayReported;  // -1: none reported yet
  uint32_t StateMachineState;
  uint32_t StateMachineTimer;
  uint32_t StateMachineWord2;
  uint32_t PhysicalOverlay;  // 0, 1 or 2: the unit and its loopback writer
  uint32_t FieldSelection;
  uint32_t BindMode;
  uint32_t PreviousBindMode;
  uint32_t DcPictureValue[2];  // 100, 10 after set-up
  // The background window (its request sets the enable and the corners).
  uint8_t BgWindowEnable;
  uint32_t BgWindowTop;
  uint32_t BgWindowLeft;
  uint32_t BgWindowBottom;
  uint32_t BgWindowRight;
  // The loopback: rings and their indices (modulo 256).
  uint32_t VLBTableWrite;
  uint32_t VLBTableRead;
  uint32_t LBRegWrite;
  uint32_t LBRegRead;
  uint32_t LBRegLastDispatched;
  uint32_t InstructionMemBufs;  // video-memory address of 128 slots of 128 bytes
  uint32_t LBInstWrite;
  uint32_t LBInstRead;
  // The loopback: dispatch.
  uint32_t CmdListEnabled;
  uint32_t CmdListBypass;
  uint32_t VLBWEnabled;  // the loopback writer has been enabled
  uint32_t VLBWStarted;
  uint32_t LBDispatchDone;
  uint32_t StillDispatching;
  uint8_t ReleaseDecoderPending;
  uint8_t DecoderBufsToRelease;
  uint32_t DecoderReleased;
  uint32_t ForceDispatch;
  uint8_t NumLBBuffers;
  uint32_t DisplayedLBBuffer;
  uint32_t DispatchHeld;
  uint32_t AutoDispatch;
  uint32_t Halting;
  uint32_t HaltQueued;
  uint32_t HwResetActive;
  uint32_t HwResetStart;
  uint32_t CmdListRunning;
  uint32_t LastDispatchTime;
  uint32_t LastAcceptTime;
  uint32_t InstSlotsDispatched;
  uint32_t InstSlotsExecuting;
  uint32_t CmdListDelayEnabled;
  uint32_t CmdListDelay;
  uint32_t DelayedLBRegWrite;
  OP_FINISHED_ENTRY OpFinishedQueue[VLB_RING_SLOTS];
  uint32_t OpFinishedWrite;
  uint32_t OpFinishedRead;
  // The loopback: command lists.
  uint32_t StallTimeout;
  uint32_t ResetCheckRequest;  // the writers' instruction-fetch error bit
  uint32_t SubmitCount;
  uint32_t CmdListDelayLine;  // PhysicalOverlay + 6
  uint32_t CmdListDelayPool[OVL_CMDLIST_DELAY_ENTRIES];
  uint32_t DummyBufferAddr;
  uint32_t LBDebugWord0;  // the overlay's debug register words,
  uint32_t LBDebugWord1;  // copied into every element
  // The overlay component's requests.
  uint32_t LoopbackFeatureMask;  // set by the loopback options request
  void (*VblankCallback)(tag_HKD_DEVICE_INFO* info, uint32_t argument, uint32_t list);  // the engine's, with
  uint32_t VblankList;                                                                  // the list it hangs on
  uint32_t BgColour[3];                                                                 // Y, U, V
  uint8_t BgColourSet;
  uint8_t BgColourChanged;
  uint8_t GeometryChange[2];  // 10, 0 after every window, offset and sharpness change
  uint32_t SharpnessEx[3];
  uint8_t ComputedFilter[3];  // horizontal luma, horizontal chroma, vertical: 1 filters from sharpness
  uint8_t CoefSelect;         // bits 0 and 1 of the coefficient selection
  uint32_t AnamorphicWidth[4];
  uint32_t AnamorphicEnable;  // set by the user options
  uint32_t ColconCoefCopy[OVL_COLCON_KINDS][OVL_COLCON_WORDS];
  OvlFieldDescriptor FieldDescriptors[OVL_FIELD_DESCRIPTORS];  // first word -1 after set-up
  OvlFieldDescriptor* CurrentFieldDescriptor;                  // the field the list generation works on; null none
  uint32_t AveragePictureLevel;                                // of the picture shown, kept by the list generation
  // What follows the source delay line when one unit takes over another's.
  uint32_t SourceLineWords[3];
  uint32_t PassContextLead;
  uint8_t PassContext[OVL_PASS_CONTEXT_BYTES];
  // Film pulldown (units 1 and 2): the detector's blocks, the cadence
  // analyser's record and parameters with its two forcing words, and what
  // the op-finished hook reads of the deinterlacer and the overlay set-up.
  PdResult PulldownResult;
  PdCounts PulldownCounts;
  PdState PulldownState;
  M450CDStruct Cadence;
  M450CDParamsStruct CadenceParams;
  uint32_t CadenceForce[2];
  uint32_t DeintIntRequest[2];    // the deinterlacer's noise-measurement requests
  uint32_t PulldownPatchDisable;  // no field-pairing patch of the packed SERA pass
  uint32_t PulldownDirectRead;    // the direct-read pulldown registers 0x1240/0x1244 are used
  uint32_t PulldownDirectHold;
  uint32_t PulldownSwap;     // the two direct-read registers swapped
  uint32_t PulldownRegNext;  // the kept register values for the next, previous and
  uint32_t PulldownRegPrev;  // the one-before-previous field
  uint32_t PulldownRegPrev2;
  uint32_t PulldownCheckLastPass;  // one-shot check of the last SERA pass's instruction
  // The loopback options, the user options' unit words and the deinterlace
  // mode's selector (the overlay component's deinterlace requests).
  uint32_t LoopbackMode;  // 0: off
  uint32_t LoopbackBufferSize;
  uint32_t LoopbackBufferOffset;  // video-memory offset, 4 KB aligned
  uint8_t LoopbackOptionByte[2];  // the first and the second option byte
  uint8_t ManualParameterNibble;
  uint8_t ManualParameterByte;
  uint32_t ManualParameterWord[2];
  uint8_t LoopbackShuttingDown;
  uint8_t LoopbackStopped;
  uint16_t LoopbackFieldDelayIndex;
  uint32_t MinPassTime;          // 1 to 500
  uint32_t LoopbackRestart[3];   // the unit's restart requests
  uint32_t PendingStateRequest;  // the state machine's pending request
  uint32_t LoopbackPassCount;
  uint32_t LoopbackRunCounters[4];
  int32_t CurrentPass;  // -1: none
  int32_t NextPass;
  tag_PICT_DESC LoopbackPicture;              // the loopback's picture descriptor
  uint32_t LoopbackStatus[2];                 // read as advanced parameters 56 and 57
  uint32_t DeintOverrideSelector;             // 1 for mode word 8, 0 for 9
  uint32_t UserEnables[3];                    // user option bit 26
  uint32_t UserEnablesB[2];                   // user option bit 27
  uint8_t MotionDeintTable[DEINT_LUT_BYTES];  // loaded by the DEI-table request
  // The last shown picture's two field descriptors and its picture
  // structure, as the engine's display side records them.
  tag_PICT_DESC* ShownField[2];
  uint8_t ShownStructure;
  DeintOverlayWords DeintWords;
  DeintOpRecord Deint;
  // The loopback bandwidth share and spacing of the current field.
  uint32_t FirstNewPass;      // ring index of the field's first new pass
  uint32_t LBBandwidthX256;   // the loopback's share of memory bandwidth, 1/256
  uint32_t LBBandwidthIndex;  // row of the percent table of the last field
  uint32_t Sera3Active, NRProgressiveActive, EgadActive, NrhdActive, HdmfdActive, DeintActive;
  uint32_t FdFlags;
  // The current field descriptor's figures and parities (set by the list
  // generation): source size, display fields of the picture, source-mode
  // code, the field's parity (1 top, 2 bottom) and an explicit parity
  // the overlay follows instead (0: none).
  uint16_t FdSourceWidth, FdSourceHeight;
  uint8_t FdDisplayFields;
  uint8_t FdParity;
  uint8_t LBExplicitParity;
  uint8_t reserved_fd;
  uint32_t FdSourceMode;
  uint32_t LBParallelMode;  // 0 serial, 1 parallel, else parallel with the HDMFD rule
  uint32_t SpacingReuse;
  uint8_t LBSpacingRelaxed;
  uint8_t LBOverflowCount;
  uint8_t LBOverflowHoldoff;
  uint8_t LBZeroAccum;  // a pass before the first display output got no accumulator start
  uint32_t MinSrcTransferTime;
  uint32_t LBFitsInField, ForceLBFitsInField;
  uint16_t LBFieldsOverride;
  uint16_t LBSpacingK;  // the SERA spacing's time factor
  uint32_t LBSnapshotDisplay;
  uint32_t LBBoundFlag, LBLargeSrcCheck;
  // What the loopback algorithm fixed for the pass sizing.
  uint32_t LBPassCount;
  uint32_t LBHalvingPasses;
  uint32_t LBMaxVRatioFirstX16, LBMaxVRatioLaterX16;
  uint8_t LBFieldMode;  // 3: the source is read as a frame
  uint8_t LBHalving;    // the output is halved vertically
  uint8_t reserved_lb[2];
  uint32_t LBFirstPassHalving;
  uint32_t LBHorzImageFormat, LBVertImageFormat;
  uint32_t LBNoRounding;
  // The overlay set-up: the partner overlay (an overlay fed the other field
  // of a format-16 picture by OV0), the field buffers and byte OV0's set-up
  // hands it, and the window-extension margins of the option word's bit 9.
  uint32_t PartnerActive;
  uint32_t PartnerOverlay;
  uint32_t PartnerFieldBuffer[3];  // (page << 11) & 0x0FFFF800 | offset << 6
  uint8_t PartnerFieldByte;
  uint8_t reserved_partner[3];
  uint32_t ExtendLeft, ExtendTop, ExtendRight, ExtendBottom;
  // The colour control: per colour matrix id its setting index (low byte),
  // and the settings.
  uint32_t ColConMap[OVL_COLCON_MATRIX_IDS];
  ColConSetting ColConSettings[OVL_COLCON_MATRIX_IDS];
  // The frame engine: the display-buffer ring (N buffers, read index R and
  // write index W counted modulo 2N), what the loopback reader reads, the
  // polarity the next buffer is set up for, the loopback's words it reads.
  uint8_t NumOfDisplayBuffers;
  uint8_t DisplayInterlaced;
  uint8_t DirectRead;     // the overlay itself read a buffer this field
  uint8_t ShownPolarity;  // 1 or 2
  uint8_t DisplayBufRead;
  uint8_t DisplayBufWrite;
  uint8_t TotalNumOfPasses;  // non-zero while pictures go through the loopback
  uint8_t HorzTenTapMode;    // the overlay's current ten-tap mode
  uint32_t LoopbackEnabled;
  int32_t CurrentReadBuffer;  // -1 none
  uint32_t OpListPending;
  uint32_t FastLoopback;
  uint32_t FlushRequest;
  uint32_t DelayLineMode;  // the buffers come from the display delay line
  uint32_t DelayLineHandle;
  uint32_t LookAhead;
  uint8_t SourceIndex;
  uint8_t reserved_frame[3];
};
static_assert(offsetof(OvlhkiOverlayState, ThirdUserOptionsEnable) == 4);
static_assert(offsetof(OvlhkiOverlayState, VLB_Table) ==
              8 + 4 * (OVL_COLCON_KINDS * OVL_COLCON_WORDS + OVL_CUSTOM_COEF_WORDS));
static_assert(offsetof(OvlhkiOverlayState, OpFinishedWrite) - offsetof(OvlhkiOverlayState, OpFinishedQueue) ==
              VLB_RING_SLOTS * sizeof(OP_FINISHED_ENTRY));

// ---- The overlay set-up's records ----------------------------------------------------
//
// What one video overlay scaler is to show (OverlayDescriptor), the surface
// record a picture or display buffer points to (VideoSurface) and the
// scaler's register values (OverlayRegFields) that the overlay set-up
// computes and the overlay register writers put on the chip.

// A surface record: 29 words, display buffers and pictures alike.
struct VideoSurface {
  uint32_t Height;
  uint32_t Width;
  uint32_t AllocatedHeight;
  uint32_t Format;  // 11 4:2:2 packed, 13 the decoder's 4:2:0 planar, 16
  uint32_t Tiled;
  uint32_t LumaBase;
  uint32_t LumaBase2;
  uint32_t FurtherBase[3];  // format 16: the partner field buffers
  uint32_t LumaPitch;       // bytes
  uint32_t LumaHeight2;
  uint32_t LumaHeight;  // also the decoder buffer's vertical spacing
  uint32_t ChromaBase;
  uint32_t ChromaBase2;
  uint32_t ChromaPitch;
  uint32_t ChromaHeight2;
  uint32_t ChromaHeight;
  uint32_t TotalSize;
  uint32_t LumaSize;
  uint32_t ChromaSize;
  uint32_t Zero[2];
  uint32_t BufferCount;  // a source's: the buffers it cycles through
  uint32_t ChromaVertSiting;
  uint8_t Chroma422;
  uint8_t PartnerFieldByte;
  uint8_t SurfaceBytes[2];
  uint32_t FieldInterleaved;  // fields stored line by line interleaved: the pitch doubles
  uint32_t DualLumaBase;
  uint32_t DualChromaBase;
};
static_assert(sizeof(VideoSurface) == 29 * 4);
static_assert(offsetof(VideoSurface, Format) == 3 * 4 && offsetof(VideoSurface, BufferCount) == 23 * 4);

inline constexpr uint32_t OVL_DESC_PROGRAM_WORDS = 4;  // each run of words the display programming keeps

// One overlay request (32-bit unless noted, in order). The runs of words
// that the display programming keeps for itself are `Program*`.
struct OverlayDescriptor {
  uint32_t bLoopbackInput;
  uint32_t CRTCInterlaceEnable;
  uint32_t OVERLAY_ENABLE;
  uint32_t SourceEnable;
  uint32_t SrcHeight;
  uint32_t SrcWidth;
  double PHYSICAL_SrcLeft;
  double PHYSICAL_SrcRight;
  double PHYSICAL_SrcTop;
  double PHYSICAL_SrcBottom;
  uint32_t PHYSICAL_Src16;
  int32_t PHYSICAL_Src16Left;  // 16.16; right and bottom exclusive
  int32_t PHYSICAL_Src16Right;
  int32_t PHYSICAL_Src16Top;
  int32_t PHYSICAL_Src16Bottom;
  uint32_t SrcTopFrac;   // 1/4096 line
  uint32_t SrcSpanFrac;  // 1/4096 line
  uint32_t LOG_V_DECIMATION_FACT;
  uint32_t MPEG_16LINE_OFFSET;
  uint32_t reserved0;
  uint32_t PHYSICAL_DestLeft;
  uint32_t PHYSICAL_DestRight;
  uint32_t PHYSICAL_DestTop;
  uint32_t PHYSICAL_DestBottom;
  uint32_t PHYSICAL_VirtLeft;
  uint32_t PHYSICAL_VirtRight;
  uint32_t PHYSICAL_VirtTop;
  uint32_t PHYSICAL_VirtBottom;
  uint32_t SURFACE_FORMAT;
  uint32_t SurfaceIsTiled;
  uint32_t LossyAlgorithmNumber;
  uint32_t ChromaVertCoLocation;
  uint32_t reserved1[2];
  uint32_t BaseOffsetOfSurface[7];  // four buffer planes, three partner field buffers
  uint32_t SurfacePitch;
  uint32_t P1_MAX_LN_IN_PER_LN_OUT;
  uint32_t P23_MAX_LN_IN_PER_LN_OUT;
  uint32_t reserved2;
  uint32_t ForceHStepBy;
  uint32_t HORZ_PICK_NEAREST;
  uint32_t VERT_PICK_NEAREST;
  uint32_t HPickY;
  uint32_t HPickUV;
  uint32_t VPickY;
  uint32_t VPickUV;
  uint32_t AllowPreDownScale;
  uint32_t ForcePreDownScale;
  uint32_t HorzFuzzFactor;
  uint32_t VertFuzzFactor;
  int32_t SelectedHCoefY;
  int32_t SelectedHCoefUV;
  int32_t SelectedVCoef;
  uint32_t bHCoefYSelected;
  uint32_t bHCoefUVSelected;
  uint32_t bVCoefSelected;
  uint32_t DeintWordA;
  uint32_t reserved3;
  uint32_t DeintWordB;
  uint32_t DeintWordC;
  uint32_t AdaptiveDeintActive;
  uint32_t AdaptiveDeintWeaveOnly;
  uint32_t DeintWordD;
  uint32_t DeintWordE;
  uint32_t DeintWordF;
  uint32_t DeintWordG;
  uint32_t DeinterlaceAdaptiveAdj;
  uint32_t DeinterlaceAdaptiveBPOffset;
  uint32_t DeinterlaceAdaptive4LineEn;
  uint32_t DeinterlaceAdaptive4LineOffset;
  uint32_t DeintBits;
  uint32_t DecoderCtrlWord;
  uint32_t ProgramA[OVL_DESC_PROGRAM_WORDS];
  uint32_t VideoImageType;  // 0 frame, 1 top field, 2 bottom field, 3 frame
  uint32_t ProgramB[OVL_DESC_PROGRAM_WORDS];
  uint32_t Spare;
  uint32_t ProgramC[OVL_DESC_PROGRAM_WORDS];
  uint32_t rfv_UV_PLANE_IS_WOVEN;
  uint32_t MpegBufVertSpacing;
  uint32_t ProgramD[OVL_DESC_PROGRAM_WORDS];
  uint32_t HORZ_TEN_TAP_MODE;
  uint32_t NEW_PREDWNSC_EN;  // obsolete, always 0
  uint32_t FORCE_OLD_PREDWNSCALER;
  uint32_t BACKGND_COLOR_ENAB;
  uint32_t BACKGND_COLOR_Y;
  uint32_t BACKGND_COLOR_U;
  uint32_t BACKGND_COLOR_V;
  uint32_t BACKGND_COLOR_CNTL;
  uint32_t VIRT_WIN_EN;
  uint32_t reserved4;
  uint32_t ExtFieldA;
  uint32_t ExtFieldB;
  uint32_t DeintWordH;
  uint32_t ExtFieldC;
  uint32_t ExtFieldD;
  uint32_t ExtFieldE;
  uint32_t ExtFieldF;
  uint32_t ExtFieldG;
  uint32_t ExtFieldH;
  uint32_t ProgramE[OVL_DESC_PROGRAM_WORDS];
  uint32_t bAnamorphicScaling;
  uint32_t Inf1;
  uint32_t Inf2;
  uint32_t Inf3;
  uint32_t Inf4;
  uint32_t Virt_Width;
  uint32_t H_Inc_Start;  // 20 fraction bits
  uint32_t H_Inc_Delta;  // the delta's magnitude
  uint32_t bH_IncDeltaNegative;
  uint32_t bIgnore10TapFilter;
  uint32_t bIgnore4TapFilter;
  uint32_t SampleRateWords[6];  // always 0
  uint32_t bLoadedHCoeffEnable;
  uint32_t bLoadedVCoeffEnable;
  uint32_t EvenBufferNumber;
  uint32_t OddBufferNumber;
  uint32_t DecoderFieldWord;
  uint32_t ProgramF;
  uint32_t bDecoderBufferControlled;
  uint8_t PartnerFieldByte;
  uint8_t reserved5[3];
  uint32_t FieldPairSource;  // 1: the frame rule whatever VideoImageType says
  uint32_t HalveRequestInterval;
  uint32_t Chroma422;  // formats 13, 14, 16: chroma has full vertical resolution
};
static_assert(offsetof(OverlayDescriptor, PHYSICAL_SrcLeft) == 6 * 4);
static_assert(offsetof(OverlayDescriptor, BaseOffsetOfSurface) == 38 * 4);
static_assert(sizeof(OverlayDescriptor) % 4 == 0);

inline constexpr uint32_t OVL_REG_VALUE_WORDS = 354;

// The register values of one overlay scaler: 354 value words, then the
// last value written of each, then the force and skip words. Value word 0
// selects the register set (0 the first; else the second only); the
// writers take each word right-aligned into its field. The words named
// after a register and bit (val_OV0_1274_B4) have no name of their own.
struct OverlayRegFields {
  uint32_t bLoopbackInput;                    // 0
  uint32_t val_OV0_0820_B27;                  // 1
  uint32_t val_OV0_0824_B0;                   // 2
  uint32_t unused_3[2];                       // words 3 to 4
  uint32_t val_OV0_SOURCE_X_START;            // 5
  uint32_t val_OV0_SOURCE_Y_START;            // 6
  uint32_t val_OV0_SOURCE_X_END;              // 7
  uint32_t val_OV0_SOURCE_Y_END;              // 8
  uint32_t val_OV0_MPEG_16LINE_OFFSET;        // 9
  uint32_t val_OV0_DEST_X_START;              // 10
  uint32_t val_OV0_DEST_Y_START;              // 11
  uint32_t val_OV0_DEST_X_END;                // 12
  uint32_t val_OV0_DEST_Y_END;                // 13
  uint32_t val_OV0_VIRT_X_START;              // 14
  uint32_t val_OV0_VIRT_Y_START;              // 15
  uint32_t val_OV0_VIRT_X_END;                // 16
  uint32_t val_OV0_VIRT_Y_END;                // 17
  uint32_t val_OV0_Y_COMPRESSED;              // 18
  uint32_t val_OV0_UV_COMPRESSED;             // 19
  uint32_t val_OV0_HORZ_PICK_NEAREST;         // 20
  uint32_t val_OV0_VERT_PICK_NEAREST;         // 21
  uint32_t val_OV0_SPARE;                     // 22
  uint32_t val_OV0_SPARE2;                    // 23
  uint32_t val_OV0_SOURCE_ENABLE;             // 24
  uint32_t val_OV0_SURFACES_ARE_TILED;        // 25
  uint32_t val_OV0_SURFACE_FORMAT;            // 26
  uint32_t val_OV0_OVERLAY_ENABLE;            // 27
  uint32_t val_OV0_1220_B15;                  // 28
  uint32_t val_OV0_1220_B16;                  // 29
  uint32_t val_OV0_1220_B17;                  // 30
  uint32_t val_OV0_DEINT_ADAPTIVE_SEL;        // 31
  uint32_t val_OV0_V_INC;                     // 32
  uint32_t val_OV0_P1_MAX_LN_IN_PER_LN_OUT;   // 33
  uint32_t val_OV0_P1_V_ACCUM_INIT;           // 34
  uint32_t val_OV0_P23_MAX_LN_IN_PER_LN_OUT;  // 35
  uint32_t val_OV0_P23_V_ACCUM_INIT;          // 36
  uint32_t val_OV0_P1_H_INC;                  // 37
  uint32_t val_OV0_P23_H_INC;                 // 38
  uint32_t val_OV0_P1_H_STEP_BY;              // 39
  uint32_t val_OV0_P1_PREDWNSC;               // 40
  uint32_t val_OV0_P23_H_STEP_BY;             // 41
  uint32_t val_OV0_P23_PREDWNSC;              // 42
  uint32_t val_OV0_NEW_PREDWNSC_EN;           // 43
  uint32_t val_OV0_P1_H_ACCUM_INIT;           // 44
  uint32_t val_OV0_P1_PRESHIFT;               // 45
  uint32_t val_OV0_P23_H_ACCUM_INIT;          // 46
  uint32_t val_OV0_P23_PRESHIFT;              // 47
  uint32_t val_OV0_VID_BUF0_PAGE;             // 48
  uint32_t val_OV0_VID_BUF0_OFFSET;           // 49
  uint32_t val_OV0_VID_BUF1_PAGE;             // 50
  uint32_t val_OV0_VID_BUF1_OFFSET;           // 51
  uint32_t val_OV0_VID_BUF2_PAGE;             // 52
  uint32_t val_OV0_VID_BUF2_OFFSET;           // 53
  uint32_t val_OV0_VID_BUF3_PAGE;             // 54
  uint32_t val_OV0_VID_BUF3_OFFSET;           // 55
  uint32_t val_OV0_LOG_V_DECIMATION_FACT;     // 56
  uint32_t val_OV0_SRC_PITCH;                 // 57
  uint32_t val_OV0_DEINT_D;                   // 58
  uint32_t val_OV0_125C_B3;                   // 59
  uint32_t val_OV0_DEINT_E;                   // 60
  uint32_t val_OV0_125C_B5;                   // 61
  uint32_t val_OV0_DEINT_F;                   // 62
  uint32_t val_OV0_DEINT_A;                   // 63
  uint32_t val_OV0_DECODER_CTRL;              // 64
  uint32_t val_OV0_DEINT_BIT0;                // 65
  uint32_t val_OV0_DEINT_BIT1;                // 66
  uint32_t unused_67;
  uint32_t val_OV0_DEINT_G;                      // 68
  uint32_t val_OV0_DEINT_B;                      // 69
  uint32_t val_OV0_DEINT_C;                      // 70
  uint32_t val_OV0_H_PICK_Y;                     // 71
  uint32_t val_OV0_H_PICK_UV;                    // 72
  uint32_t val_OV0_V_PICK_Y;                     // 73
  uint32_t val_OV0_V_PICK_UV;                    // 74
  uint32_t val_OV0_VCOEF_TAPS[20];               // words 75 to 94
  uint32_t val_OV0_VCOEF_LOAD_B31;               // 95
  uint32_t val_OV0_VCOEF_TABLE[2][17][4];        // words 96 to 231
  uint32_t unused_232[21];                       // words 232 to 252
  uint32_t val_OV0_1274_B0;                      // 253
  uint32_t val_OV0_1274_B4;                      // 254
  uint32_t val_OV0_1274_B8;                      // 255
  uint32_t val_OV0_1274_B16;                     // 256
  uint32_t val_OV0_1274_B20;                     // 257
  uint32_t val_OV0_1274_B24;                     // 258
  uint32_t val_OV0_1274_B28;                     // 259
  uint32_t val_OV0_127C_B0;                      // 260
  uint32_t val_OV0_127C_B8;                      // 261
  uint32_t val_OV0_127C_B16;                     // 262
  uint32_t val_OV0_127C_B24;                     // 263
  uint32_t val_OV0_REQ_INTERVAL_EN;              // 264
  uint32_t val_OV0_DEINT_ADAPTIVE_ADJ;           // 265
  uint32_t val_OV0_DEINT_ADAPTIVE_BP_OFFSET;     // 266
  uint32_t val_OV0_DEINT_ADAPTIVE_4LINE_EN;      // 267
  uint32_t val_OV0_DEINT_ADAPTIVE_4LINE_OFFSET;  // 268
  uint32_t val_OV0_1260_B23;                     // 269
  uint32_t unused_270[2];                        // words 270 to 271
  uint32_t val_OV0_PREDWNSC_LB_MODE;             // 272
  uint32_t val_OV0_ODD_FLD_BUF_NO;               // 273
  uint32_t val_OV0_EVEN_FLD_BUF_NO;              // 274
  uint32_t val_OV0_MPEG_BUF_VERT_SPACING;        // 275
  uint32_t val_OV0_UV_PLANE_IS_WOVEN;            // 276
  uint32_t val_OV0_MPEG_SW_CNTRL_MODE;           // 277
  uint32_t val_OV0_MPEG_FIELD_SELECT;            // 278
  uint32_t val_OV0_REQ_INTERVAL;                 // 279
  uint32_t val_OV0_BACKGND_COLOR_ENAB;           // 280
  uint32_t val_OV0_BACKGND_COLOR_Y;              // 281
  uint32_t val_OV0_BACKGND_COLOR_U;              // 282
  uint32_t val_OV0_BACKGND_COLOR_V;              // 283
  uint32_t val_OV0_BACKGND_COLOR_CNTL;           // 284
  uint32_t val_OV0_VIRT_WIN_EN;                  // 285
  uint32_t unused_286;
  uint32_t val_OV0_DEINT_H;   // 287
  uint32_t val_OV0_1220_B20;  // 288
  uint32_t unused_289;
  uint32_t val_OV0_P1_H_INC_FRAC;        // 290
  uint32_t val_OV0_P23_H_INC_FRAC;       // 291
  uint32_t val_OV0_1380_B16;             // 292
  uint32_t val_OV0_ANAM_EN;              // 293
  uint32_t val_OV0_ANAM_INF1;            // 294
  uint32_t val_OV0_ANAM_INF2;            // 295
  uint32_t val_OV0_ANAM_INF3;            // 296
  uint32_t val_OV0_ANAM_INF4;            // 297
  uint32_t val_OV0_P1_H_INC_DELTA;       // 298
  uint32_t val_OV0_P1_H_INC_DELTA_NEG;   // 299
  uint32_t val_OV0_P23_H_INC_DELTA;      // 300
  uint32_t val_OV0_P23_H_INC_DELTA_NEG;  // 301
  uint32_t val_OV0_138C_B24;             // 302
  uint32_t val_OV0_EXT_A;                // 303
  uint32_t val_OV0_EXT_B;                // 304
  uint32_t val_OV0_1250_B31;             // 305
  uint32_t val_OV0_EXT_C;                // 306
  uint32_t val_OV0_EXT_D;                // 307
  uint32_t val_OV0_EXT_E;                // 308
  uint32_t val_OV0_EXT_F;                // 309
  uint32_t val_OV0_EXT_G;                // 310
  uint32_t val_OV0_EXT_H;                // 311
  uint32_t val_OV0_12FC_B29;             // 312
  uint32_t val_OV0_12F0_B1;              // 313
  uint32_t val_OV0_12F0_B2;              // 314
  uint32_t unused_315;
  uint32_t val_OV1_1AF0_B4;   // 316
  uint32_t val_OV1_1AF0_B5;   // 317
  uint32_t val_OV1_1AF0_B6;   // 318
  uint32_t val_OV0_12F0_B7;   // 319
  uint32_t val_OV0_12F0_B8;   // 320
  uint32_t val_OV0_12F0_B9;   // 321
  uint32_t val_OV0_12F0_B10;  // 322
  uint32_t val_OV0_12F0_B11;  // 323
  uint32_t val_OV0_12F0_B12;  // 324
  uint32_t val_OV0_12F0_B13;  // 325
  uint32_t val_OV1_1AF0_B14;  // 326
  uint32_t val_OV1_1AF0_B15;  // 327
  uint32_t val_OV0_12F0_B16;  // 328
  uint32_t val_OV0_12F0_B17;  // 329
  uint32_t unused_330;
  uint32_t val_OV0_12F0_B19;    // 331
  uint32_t val_OV0_12F0_B20;    // 332
  uint32_t val_OV0_12F0_B21;    // 333
  uint32_t unused_334[10];      // words 334 to 343
  uint32_t LB_ADV_MODE_EN;      // 344
  uint32_t P1_LB_LINE_LENGTH;   // 345
  uint32_t P1_LB_WRAP_LENGTH;   // 346
  uint32_t P23_LB_LINE_LENGTH;  // 347
  uint32_t P23_LB_WRAP_LENGTH;  // 348
  uint32_t val_OV0_126C_EN_A;   // 349
  uint32_t val_OV0_126C_EN_B;   // 350
  uint32_t val_OV0_126C_B19;    // 351
  uint32_t val_OV0_126C_B20;    // 352
  uint32_t unused_353;
  uint32_t LastWritten[OVL_REG_VALUE_WORDS];
  uint32_t Force;  // rewrite every register
  uint32_t Skip;   // leave the pick register alone
};
static_assert(sizeof(OverlayRegFields) == (2 * OVL_REG_VALUE_WORDS + 2) * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_SOURCE_X_START) == 5 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_V_INC) == 32 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_VCOEF_TAPS) == 75 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_VCOEF_TABLE) == 96 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_1274_B0) == 253 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_REQ_INTERVAL_EN) == 264 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_REQ_INTERVAL) == 279 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_DEINT_H) == 287 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_P1_H_INC_FRAC) == 290 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_EXT_A) == 303 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_12F0_B21) == 333 * 4);
static_assert(offsetof(OverlayRegFields, LB_ADV_MODE_EN) == 344 * 4);
static_assert(offsetof(OverlayRegFields, val_OV0_126C_B20) == 352 * 4);
static_assert(offsetof(OverlayRegFields, LastWritten) == OVL_REG_VALUE_WORDS * 4);

// ---- The record conversions ------------------------------------------------------

// The fields of a register-table element that a pass record carries: every
// field of the same name unchanged, the overlay's debug words, and the
// extra flag with Extra[0] and Extra[1] when the pass's ExtraValid is 1
// (0, 0, 0 otherwise). The operation word, the list fields and the SERA
// run's offsets are the packer's and stay as they are.
void LoopbackRegTableFromPass(LOOP_BACK_REG_TABLE* element, const OvlhkiOverlayState* state, const LOOP_BACK_OP* pass);

// The instruction fields of a completed pass. The overlay state and the
// unit are not read; with ExtraValid 1 the pass's rfv_VLBW_DEINT_RES_OP7 is
// set to 1 in the pass itself. linked: the instruction continues at
// next_slot_address (a video-memory address).
void Fill_VLBW_InstructionFieldsStruct(tag_HKD_DEVICE_INFO* info, VLBW_INSTRUCTION_FIELDS* fields,
                                       OvlhkiOverlayState* state, uint32_t unit, LOOP_BACK_OP* pass, uint32_t linked,
                                       uint32_t next_slot_address);
