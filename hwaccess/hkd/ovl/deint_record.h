// The deinterlacers' and noise reducers' working record of an overlay
// (DeintOpRecord, one inside each unit's overlay state), its numbered
// parameter blocks, the noise-reduction override set, the noise
// measurement's blocks and the EGAD entry. They lie on the overlay's floor
// because each unit's overlay state carries the record; the functions and
// device-wide data that work on them are the deinterlacers'
// (hwaccess/hkd/ovl/deint/deint_params.h).
//
// Parameter words are signed 32-bit. The advanced-deinterlace index space
// of a unit (what the overlay messages 31 and 33 number):
//   0-55 SERA, 56-73 EGAD (74, 75 ignored), 76-159 NrParam (N = index - 76),
//   160-191 HDMFD, 192-244 the SD noise-measurement block, 245-343 the
//   unit's HD noise-measurement block; 344 and above ignored.
// The SD block is the device's one block (the chip's measurement unit is
// programmed from it and reports into it): every unit's indices 192-244
// reach it. The HD block is per unit.
//
// Nothing here sleeps, allocates or takes a lock: the parser writes with
// local interrupts off, the tasklets and passes read without a lock, a word
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct OvlhkiOverlayState;

inline constexpr uint32_t DEINT_SERA_WORDS = 56;
inline constexpr uint32_t DEINT_EGAD_WORDS = 18;
inline constexpr uint32_t DEINT_NR_WORDS = 84;
inline constexpr uint32_t DEINT_HDMFD_WORDS = 32;
inline constexpr uint32_t NM_SD_TUNING_WORDS = 53;
inline constexpr uint32_t NM_HD_TUNING_WORDS = 51;
inline constexpr uint32_t NM_INPUT_WORDS = 48;
inline constexpr uint32_t NM_STATE_WORDS = 153;
inline constexpr uint32_t NR_OVERRIDE_WORDS = 28;
inline constexpr uint32_t NR_USER_PARAMS = 23;
inline constexpr uint32_t DEINT_ADVANCED_INDICES = 344;

// The advanced-deinterlace index ranges.
inline constexpr uint32_t DEINT_IDX_EGAD = 56;
inline constexpr uint32_t DEINT_IDX_NR = 76;
inline constexpr uint32_t DEINT_IDX_HDMFD = 160;
inline constexpr uint32_t DEINT_IDX_NM_SD = 192;
inline constexpr uint32_t DEINT_IDX_NM_HD = 245;

// The SERA tuning words the engine builders read (words of Sera[]).
namespace serap {
inline constexpr uint32_t OPTIONS = 4, MODE_BITS = 32;
inline constexpr uint32_t CONF_SAD0 = 41, CONF_FACT1 = 42, CONF_FACT2 = 43;
inline constexpr uint32_t MOTION_CONST_HI = 44, MOTION_CONST_LO = 40;
inline constexpr uint32_t SLACK_2F = 45, SLACK_4F = 46, GAIN_2F = 47, GAIN_4F = 48;
// The motion-map coefficient pairs (high byte, low byte) by tuning mode and sub-mode.
inline constexpr uint32_t COEF_PAIRS[3][2] = {{51, 52}, {53, 54}, {38, 55}};
// The SERA3 max difference's tap byte by tuning mode 0, 1 and the others.
inline constexpr uint32_t MAXDIFF_TAPS[3] = {39, 49, 50};
}  // namespace serap

// The HD measurement window's words of the HD noise-measurement block
// (NmTuningHD.Tuning): the enable, the area in percent of the source, a
// fixed size and position, the placement mode (0 raster, else free).
namespace nmhd {
inline constexpr uint32_t ENABLE = 35, LEFT = 36, RIGHT = 37, TOP = 38, BOTTOM = 39;
inline constexpr uint32_t WIDTH = 40, HEIGHT = 41, X = 42, Y = 44, MODE = 45;
}  // namespace nmhd

// The noise-reduction parameter numbers the kernel itself acts on.
namespace nrp {
inline constexpr uint32_t DIFF_MODE = 3, CURVE_MIN = 4, CURVE_MAX = 5, Y_LOW_BREAK = 6, Y_HIGH_BREAK = 7;
inline constexpr uint32_t CURVE_STEP = 8, WORD9 = 9, UV_LOW_BREAK = 10, UV_HIGH_BREAK = 11, WORD12 = 12;
inline constexpr uint32_t Y_DECAY = 28, MIN_WINDOW = 29, NOISE_LEVEL = 44, CONTROL_MODE = 45, RING = 46;
inline constexpr uint32_t AVERAGED = 47, TIME_CONSTANT = 48, AUTO_LEVEL = 49, STRENGTH = 50, TRACKING = 51;
inline constexpr uint32_t UV_MIN = 65, UV_MAX = 66, UV_STEP = 67, UV_STRENGTH = 68, SCD_MODE = 70;
inline constexpr uint32_t SCD_THRESHOLD = 71, SCD_MIN = 72, SCD_MAX = 73;
}  // namespace nrp

// The HKD control mode (parameter 45): the curves are the override set's.
inline constexpr int32_t NR_HKD_MODE = 3;
// Strengths (parameters 50 and 68) index tables of this many rows; auto
// levels (parameter 49) the translation tables' four rows.
inline constexpr int32_t NR_STRENGTH_ROWS = 712;
inline constexpr int32_t NR_AUTO_LEVELS = 4;
inline constexpr uint32_t NR_TABLE_LEVELS = 200;

// The SD noise-measurement block: 53 tuning words, the shared algorithm's
// input and its state. Tuning word 0: 0 software scan, else the chip's
// measurement unit; 27, 28 the unit's last reading; 29-33 the unit's
// register images (0x6490, 0x6494, 0x6498, 0x64A4, 0x64A8).
struct NmTuningSDBlock {
  int32_t Tuning[NM_SD_TUNING_WORDS];
  int32_t NmInput[NM_INPUT_WORDS];
  int32_t NmState[NM_STATE_WORDS];
};
static_assert(sizeof(NmTuningSDBlock) == 4 * (53 + 48 + 153));

// The HD block of a unit: 51 tuning words, then its algorithm input (the 99
// words of indices 245-343).
struct NmTuningHDBlock {
  int32_t Tuning[NM_HD_TUNING_WORDS];
  int32_t NmInput[NM_INPUT_WORDS];
};
static_assert(sizeof(NmTuningHDBlock) == 4 * 99);

// The EGAD record: a leading word the reset leaves, then parameters 56-73.
struct EgadRecord {
  uint32_t Lead;
  int32_t Param[DEINT_EGAD_WORDS];
};
static_assert(sizeof(EgadRecord) == 4 * 19);

// The reading handed to the shared algorithm.
struct NmMeasurement {
  uint32_t Raw;
  uint32_t Samples;
  uint8_t Format;  // the sample mode: 4 or 16
  uint8_t Scan;    // the filter code
  uint8_t PassThrough;
  uint8_t reserved;
  uint16_t Window[4];  // the unit's window: left, right, top, bottom
};
// What the algorithm hands back for the unit's next measurement.
struct NmOutputControl {
  uint32_t XStart, YStart, XEnd, YEnd;
  int32_t Pass[2];    // input words 12 and 13, passed through
  int32_t Low, High;  // thresholds of the next measurement
  int32_t SampleMode;
  int32_t Filter[3];
};

// The software path's smoothing: the last values, the smoothed figure.
inline constexpr uint32_t NM_RING_MAX = 32;
struct NmSoftwareState {
  float Ring[NM_RING_MAX];
  uint32_t Count;
  uint32_t Next;
  float Smoothed;
  uint32_t Started;
};

// ---- The pass template, the buffer table and the field description ------------------

inline constexpr uint32_t DEINT_BUFFERS = 24;
inline constexpr uint32_t DEINT_HISTORY_SLOTS = 10;
// The operation classes whose VLBW spacing (sixteenths of a line) the record keeps.
enum DeintSpacingClass : uint32_t {
  DEINT_SP_CLAMP = 0,
  DEINT_SP_SCALE_OFFSET,
  DEINT_SP_SELECT_ABOVE_BELOW,
  DEINT_SP_ABS_DIFF,
  DEINT_SP_SELECT_SUM,
  DEINT_SP_MEDIAN,
  DEINT_SP_AVERAGE,
  DEINT_SP_BOB,
  DEINT_SP_CLASSES
};

// One work buffer: its three bases (video-memory addresses) and the ends of
// its luma, chroma and second chroma areas.
struct DeintBufInfo {
  uint32_t YBase, UVBase, UV2Base, Spare;
  uint32_t YEnd, UVEnd, UV2End, Spare2;
};
static_assert(sizeof(DeintBufInfo) == 32);

struct OP_FINISHED_ENTRY;
// The pass template: what the next CreateDeintOp turns into a pass record.
// Each field fills the pass-record field of its name unless its comment says
// otherwise.
struct DeintPassTemplate {
  uint8_t rfv_SURFACE_FORMAT;
  uint8_t rfv_SURFACES_ARE_TILED;
  uint8_t rfv_UV_PLANE_IS_WOVEN;
  uint8_t rfv_EVEN_FLD_BUF_NO;  // also rfv_VC_EVEN_FLD_BUF_NO
  uint8_t rfv_ODD_FLD_BUF_NO;   // also rfv_VC_ODD_FLD_BUF_NO
  uint32_t CustomAddresses;     // 0: InBuf and OutBuf are buffer numbers into BufInfo
  uint32_t InBuf[4];            // rv_VID_BUF0_BASE_ADRS .. rv_VID_BUF3_BASE_ADRS
  uint8_t rfv_OV0_SKIP_LINES;
  uint16_t SrcWidth;
  uint16_t SrcLineScale;  // 1, 2 or 4 field heights
  uint32_t ExplicitWindow;
  uint16_t rfv_OV0_SOURCE_X_START;
  uint16_t rfv_OV0_SOURCE_X_END;  // the value last emitted
  uint16_t rfv_OV0_SOURCE_Y_START;
  uint16_t rfv_OV0_SOURCE_Y_END;
  uint16_t SRC_PITCH_IN_BYTES;
  uint32_t rfv_OV0_V_INC;
  uint32_t VRatio;
  uint16_t rfv_OV0_P1_V_ACCUM_INIT;
  uint16_t rfv_OV0_P23_V_ACCUM_INIT;
  uint8_t rfv_OV0_P1_H_STEP_BY;  // also rfv_OV0_P23_H_STEP_BY
  uint8_t AdaptiveDeint;
  uint32_t rfv_VLBW_DEINT_RES_OP6;
  uint32_t DeinterlaceAdaptiveBPOffset;
  uint32_t OutBuf;  // rv_VLBW_BUF_OFFSET
  uint16_t rv_VLBW_PITCH;
  uint16_t rfv_VLBW_HEIGHT;   // also DestHeight
  uint32_t FourTapCoef;       // all five rv_OV0_FOUR_TAP_COEF_ words
  uint32_t* StartVblankFlag;  // its word goes to bStartVblank and is cleared
  uint32_t ReleaseDecoderWhenThisOpIsAccepted;
  uint32_t Weave;  // rfv_MPEG_BUF_WEAVE_ON and rfv_VC_BUF_WEAVE_ON
  uint32_t WeaveSplit;
  uint32_t LineFold;
  uint32_t UvHeightShift;
  uint8_t VIncFifo;
  uint32_t UV_Y_Same_Height;
  uint8_t rfv_HIDE_DISP_SCAN_FROM_MPEG;
  uint8_t rfv_VC_CURR_FIELD_ODD;
  uint8_t rfv_VC_WEAVE_FOUR_FIELDS;
  uint8_t rfv_VLBW_DEINT_RES_OP1, rfv_VLBW_DEINT_RES_OP2, rfv_VLBW_DEINT_RES_OP3, rfv_VLBW_DEINT_RES_OP4;
  uint8_t rfv_VLBW_DEINT_RES_OP5, rfv_VLBW_DEINT_RES_OP7, rfv_VLBW_DEINT_RES_OP8;
  uint8_t rfv_VLBW_PACK_TWO_LINES, rfv_VLBW_SHUFFLE_OP, rfv_VLBW_INST_FETCH_IN_TWO_REQ;
  uint8_t rfv_OV_DEINT_NM_ENABLE;
  uint32_t rv_VFIR_INPUT_CONST;
  uint8_t rfv_VFIR_DIVIDER, rfv_VFIR_ALPHA_SEL, rfv_VFIR_PRECISION;
  uint8_t rfv_VFIR_TAP0_INPUT_SEL, rfv_VFIR_TAP1_INPUT_SEL, rfv_VFIR_TAP2_INPUT_SEL, rfv_VFIR_TAP3_INPUT_SEL;
  uint8_t rfv_PWLT_EN, rfv_PWLT_INPUT_SEL, rfv_PWLT_ZONE1_START, rfv_PWLT_ZONE2_START, rfv_PWLT_ZONE3_START;
  uint32_t rv_PWLT_ZONE_SLOPE_EXPONENT, rv_PWLT_ZONE_SLOPE_MANTISSA, rv_PWLT_ZONE_INTERCEPT;
  uint8_t HardCodedSpacingX16;
  uint16_t VlbwSpacingX16;  // rfv_VLBW_SPACING_M1 (/ 16) and _LSB (mod 16)
  uint32_t PlaneSelect;     // 0 one pass, 1 luma then chroma, 2 luma only, 3 chroma only
  uint8_t rfv_SRA_OP_SEL, rfv_VLBW_CONFIDENCE_FOR_SAD_0, rfv_VLBW_SR_CONF_THRESHOLD_FACT1;
  uint8_t rfv_VLBW_SR_CONF_THRESHOLD_FACT2, rfv_VLBW_SR_ZERO_CONF, rfv_SI_EDGE_OPTION;
  uint8_t rfv_SR_CONF_NEEDED_TO_SKIP_MED5, rfv_P1_MAX_LN_IN_PER_LN_OUT;
  uint8_t rfv_PWLT_BYPASS_SEL;
  uint16_t rfv_VLBW_EXTRA_EOL_DELAY;
  uint8_t rfv_NEW_2FMOT_SLACK, rfv_NEW_2FMOT_GAIN, rfv_NEW_4FMOT_SLACK, rfv_NEW_4FMOT_GAIN;
  uint8_t rfv_USE_AVE_OF_AB, rfv_SR_SKIP_TOP_BOT_LINE, rfv_VLBW_GEN_INT_WHEN_FINISHED;
  uint8_t rfv_LB_ADV_MODE_EN, rfv_P1_LB_LINE_LENGTH, rfv_P1_LB_WRAP_LENGTH, rfv_P23_LB_LINE_LENGTH;
  uint8_t rfv_P23_LB_WRAP_LENGTH;
  uint8_t rfv_OV_PD_CNTS_EN;
  uint32_t rfv_OVx_DEBUG[2];
  uint8_t rfv_V1_PD_ENABLE, rfv_V1_DEINT_BOTTOM_FLD, rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  uint8_t rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN, rfv_V1_PD_Y_MHM_PASS_SEL, rfv_V1_PD_UV_MHM_PASS_SEL;
  uint8_t rv_OV_PWLT_INPUT_SEL2, rv_OV_VFIR_TAP2_INPUT_SEL2;
  uint8_t rfv_OV0_REQ_INTERVAL;
  struct {
    void (*hook)(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, OP_FINISHED_ENTRY* entry);
    uint32_t context;
  } OpFinished;
  int32_t OpSkew;
  uint32_t Name;  // four characters, most significant first
  uint32_t ExtraValid;
  uint32_t Extra[3];
  uint16_t SrcLines;  // lines of one field buffer (FieldLines)
  uint32_t ChromaLayout;
};

// The words of the overlay state the deinterlacers read, which the engine's
// list generation keeps for its unit.
struct OvlSurfaceRecord;
struct OvlFieldDescriptor;
struct DeintOverlayWords {
  uint32_t ChosenNRHD;   // the HD noise reducer serves the unit
  uint32_t ChosenHdMFD;  // the HD multi-field deinterlacer serves it
  uint16_t SourceWidth;  // the current source picture
  uint16_t SourceHeight;
  const OvlSurfaceRecord* SourceSurface;  // word 0 vertical spacing, 3 format, 10 pitch, 12 16-bit spacing
  uint32_t SurfacePitchFlag;              // 1: the source surface's pitch is the pass pitch
  uint32_t LineBufferLength;              // bytes of the unit's line buffer
  uint8_t LineBufferNumber;
  uint32_t CapabilityFlags;  // bit 0 advanced deinterlacing
  uint32_t WindowBase;       // the deinterlacers' memory window
  uint32_t WindowSize;
  uint32_t DeintMethod;  // 1 spatial only, 2 weave, else motion adaptive
  uint32_t DebugView;    // 0 to 7
  uint32_t DebugBufferSelect;
  uint32_t RepeatOutput;
  uint32_t Word37;  // the low byte of SERA parameter 37 when its bit 8 is set
  uint32_t HdFieldPair;
  uint32_t PulldownPassQueued;  // a pulldown-counting pass is queued
  uint32_t MotionIndicator;     // non-zero while the picture moves
  uint32_t MotionIndicatorThreshold;
  uint32_t TuningMode;  // the SERA engine's tuning mode (0, 1; 3 plain four-field map) and sub-mode
  uint32_t TuningSubMode;
  uint32_t OutputCounter;  // handed on in the output descriptor
  // The newest input field as the list generation describes it: its
  // descriptor and its picture's planes.
  const OvlFieldDescriptor* CurrentField;
  uint32_t InLumaBase, InChromaBase;
  uint32_t InPitch, InLines;
  uint32_t InTiled, InChromaKind, InWoven;
  uint32_t InFrameIndex;
  uint32_t InFieldIndex[2];
  uint32_t InPlanarCapture;  // the input picture is a planar capture
  // The SERA engine's settings the SERA3 pass reads.
  uint32_t CopySpacing;  // VLBW spacing of the field copy, sixteenths
  uint32_t SlopeFilterPasses;
  uint32_t SiEdgeOption;
  uint32_t ConfNeededToSkipMed5;
  // The HD noise reducer's: the display window's origin, the display words
  // the HD deinterlacer hands on, the extra words of its passes.
  uint16_t WindowX, WindowY;
  uint32_t HdDisplayWords[4];
  uint32_t SurfacePitchFlags[3];
  uint32_t FieldPairCode;
  uint32_t ExtraWordFlag;
  uint32_t ExtraWords[3];
};

struct DeintOpRecord {
  OvlhkiOverlayState* State;
  int32_t Sera[DEINT_SERA_WORDS];  // word 4: DeintOptions
  int32_t NrParam[DEINT_NR_WORDS];
  int32_t Hdmfd[DEINT_HDMFD_WORDS];
  NmTuningHDBlock NmTuningHD;
  // The measurement's results for the passes and its picture geometry.
  int32_t NmResult[5];
  NmMeasurement Measurement;
  uint32_t FieldPitch;      // bytes between lines of the field measured; above 768 the HD block decides
  uint32_t HdNoiseReducer;  // the HD noise-reduction pass serves the source
  uint32_t HdmfdActive;     // ... with the HDMFD deinterlacer
  NmSoftwareState NmSoft;
  // The scene-change state the control modes leave for the SERA pass.
  uint32_t ScdReset;
  uint32_t ScdProportional;
  uint32_t ScdHold;
  uint32_t StillState[2];   // the still-picture noise reduction's switches: motion NR, still-detection tuning
  uint32_t StillTuning[3];  // still-detection tuning: to-still fields, motion threshold root, to-motion fields
  uint32_t SeraScdHold;     // the SERA pass's scene-change hold counter
  uint32_t GlobalMotion;    // the unit's global-motion value
  // The buffer table and the pass template.
  uint32_t NumBuffers;
  DeintBufInfo BufInfo[DEINT_BUFFERS];
  DeintPassTemplate Tmpl;
  // The newest field, the source window and the capability.
  uint8_t FieldType;  // 1 top field, 2 bottom field, 3 frame
  uint16_t WinLeft, WinTop, WinHeight, WinWidth;
  uint32_t SrcIsFrame;
  uint32_t MaxWidth, MaxHeight;
  uint8_t HistoryDistance;
  uint32_t Verbose;
  uint32_t TemporalAverage;
  uint32_t TraceMute;
  uint32_t DeintFlags, MotionThreshold, MotionDecay;
  // The buffers' masks, lock counts and the allocator's overruns.
  uint32_t TouchedMask, BusyMask, LockedMask, TouchedMaskTotal;
  uint32_t LockCount[DEINT_BUFFERS];
  uint32_t MemoryOverruns, MemoryOverrunsTotal;
  // The field history.
  uint32_t NumHistoryBuf, NumHistoryUVBuf, NumHistoryRawYBuf, NumHistoryRawUVBuf;
  uint32_t HistoryIndex, UVHistoryIndex, RawYHistoryIndex, RawUVHistoryIndex;
  uint32_t RawYEnable, RawUVEnable;
  uint8_t HistoryOrder[DEINT_HISTORY_SLOTS], UVOrder[DEINT_HISTORY_SLOTS];
  uint8_t RawYOrder[DEINT_HISTORY_SLOTS], RawUVOrder[DEINT_HISTORY_SLOTS];
  uint8_t History_[DEINT_HISTORY_SLOTS], HistoryType[DEINT_HISTORY_SLOTS];
  uint8_t HistoryUV_[DEINT_HISTORY_SLOTS], HistoryRawY_[DEINT_HISTORY_SLOTS], HistoryRawUV_[DEINT_HISTORY_SLOTS];
  uint8_t SlotChromaSeparate[DEINT_HISTORY_SLOTS];
  uint32_t SlotY[DEINT_HISTORY_SLOTS], SlotUV[DEINT_HISTORY_SLOTS], SlotUV2[DEINT_HISTORY_SLOTS];
  uint32_t SlotRawY[DEINT_HISTORY_SLOTS], SlotRawUV[DEINT_HISTORY_SLOTS];
  uint32_t SlotWord[DEINT_HISTORY_SLOTS][2];
  uint32_t LayoutStart, LayoutEnd;
  // The motion maps and the reserved buffers.
  uint32_t MotionMap[2];
  uint32_t MotionMapInit[2];
  uint32_t NrMotionMap[2];  // the SERA pass's noise-reduction motion maps, one per parity
  uint32_t NrMotionMapInit[2];
  uint8_t HistoryValid[DEINT_HISTORY_SLOTS];  // a field has been stored in the luma slot
  uint32_t ExtraMap[4];
  uint32_t NrDebugMapFilled;  // the debug map holds its fill byte
  uint32_t NrDebugFillByte;
  uint32_t NrDebugMap, ExtraMapOne;
  uint32_t HdmfdBuf, NrHdBuf;
  uint32_t NrHdSize;  // bytes of the NR-HD buffer
  uint32_t InPlace;   // a planar source used without local copies
  uint32_t MapWords[4];
  uint8_t MapState;
  // The three-field pass: geometry, activity and counters.
  uint32_t DPitch, FieldLinePixels, FieldLines, FieldYSize, FieldUVSize, FieldTotalSize;
  uint32_t UVShift;
  uint32_t OutFormat;
  uint32_t DeintOutputFieldPitch;
  uint32_t Is422;
  uint32_t ChromaOrder[2];  // per parity: the chroma's even and odd lines were split
  uint32_t Active, Primed;
  uint32_t CadenceCounter, CadencePhase, CadenceOffset;
  uint32_t FieldsProduced, FieldsAccepted;
  uint32_t MemoryUsed;
  uint32_t ReleaseDecoderRequest;
  uint8_t NextType, CurrType;
  uint32_t MissingLinesBottom;  // the SERA program's missing lines are the bottom lines
  // The caller's words: the start-of-vblank word, the passes-queued flag and the fill colour.
  uint32_t* StartVblankWord;
  uint32_t* PassesQueuedWord;
  uint32_t FillColour[3];
  uint16_t VlbwSpacing[DEINT_SP_CLASSES];
  uint32_t DeiShutdown;
  uint32_t PassNo;
  int32_t NrOverride[NR_OVERRIDE_WORDS];
  uint32_t SrcPitchFromSurface;
  uint32_t SurfaceAddress[2];
  // The SERA3 and NR passes: the planar-capture flag, the NR cycle counter,
  // the SERA revision word, the spatial output buffers' selector, the field
  // kind (frame or field) the layout was made for, the global-motion switch.
  uint32_t PlanarCapture;
  uint32_t NrCycle;
  uint32_t SeraRevision;
  uint8_t SpatialSelect;
  uint8_t LayoutKind;  // 0 none yet, 1 fields, 2 frames
  uint32_t GlobalMotionAdaptive;
  // The HD measurement window: current size in the low, previous in the
  // high 16 bits; its pixel count and position; the measurement's target buffer.
  uint32_t HdNmWidth, HdNmHeight;
  uint32_t HdNmPixels;
  uint32_t HdNmX, HdNmY;
  uint32_t HdNmTarget;  // the source surface's address words the blend hands on (Extra[0], Extra[1])
  EgadRecord Egad;
};

// The motion-detector deinterlace table a unit keeps (the DEI-table
// request loads it); the global-motion adaptation reads its count byte and
// rows.
inline constexpr uint32_t DEINT_LUT_BYTES = 5124;
