// The deinterlacers' and noise reducers' working record of an overlay
// (DeintOpRecord, one inside each unit's overlay state), its numbered
// parameter blocks and their defaults, the noise-reduction override set,
// the noise measurement that tasklets 0 and 1 run with its translation and
// strength tables, the EGAD entry and the debug frame-buffer read.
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

// The part of the record the pass builders own (field description, pass
// template, emission state) joins with them; these are its parameter and
// measurement parts.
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
  uint32_t StillState[2];  // the still-picture noise reduction's two words
  uint32_t GlobalMotion;   // the unit's global-motion value
  uint32_t DeiShutdown;
  uint32_t PassNo;
  int32_t NrOverride[NR_OVERRIDE_WORDS];
  uint32_t SrcPitchFromSurface;
  EgadRecord Egad;
};

// ---- Device-wide data ----------------------------------------------------------------

// The four curve mirrors: the last value any unit gave N = 4, 8, 65, 67.
extern int32_t NR_PARAM_CURVE_MIN_STATIC;
extern int32_t NR_PARAM_CURVE_STEP_STATIC;
extern int32_t NR_PARAM_CURVE_UV_MIN_STATIC;
extern int32_t NR_PARAM_CURVE_UV_STEP_STATIC;
// The still-picture override record of the SERA pass.
extern int32_t Still_NR[12];
// The device's SD noise-measurement block.
extern NmTuningSDBlock g_nm_sd;
// The global scene-change value the measurement reads.
extern uint32_t g_deint_scdvalue;
// The motion-detector deinterlace table a unit keeps (the DEI-table
// request loads it); the global-motion adaptation reads its count byte and
// rows.
inline constexpr uint32_t DEINT_LUT_BYTES = 5124;

// The translation tables: SD luma, SD chroma, HD luma, HD chroma; four auto
// levels of 200 strengths by noise level.
enum NrTable : uint32_t { NR_TABLE_SD = 0, NR_TABLE_SD_UV, NR_TABLE_HD, NR_TABLE_HD_UV, NR_TABLES };
extern int32_t g_nr_translation[NR_TABLES][NR_AUTO_LEVELS][NR_TABLE_LEVELS];
// The strength tables: A (difference mode 0), B (mode 1), C (the HD noise
// reducer without HDMFD); 712 rows of 13 words: curve step, minimum,
// maximum, chroma step, minimum, maximum, luma decay, parameter 9, luma low
// and high break, parameter 12, chroma low and high break.
inline constexpr uint32_t NR_STRENGTH_WORDS = 13;
extern int32_t g_nr_strength[3][NR_STRENGTH_ROWS][NR_STRENGTH_WORDS];

// The tasklets' statistics.
extern uint32_t vb_tx_FIRMWARE_HKD, vb_tf_i_FIRMWARE_HKD, vb_td_i_FIRMWARE_HKD;
extern uint32_t vb_ihit_total_FIRMWARE_HKD, vb_imiss_total_FIRMWARE_HKD, vb_dhit_total_FIRMWARE_HKD;
extern uint32_t vb_dmiss_total_FIRMWARE_HKD, vb_whit_total_FIRMWARE_HKD, vb_wmiss_total_FIRMWARE_HKD;

// ---- Parameters ------------------------------------------------------------------------

// The user NR parameter k's NR number.
extern const uint32_t lutNRParam2DeintParam[NR_USER_PARAMS];

int32_t GetNRParam(const DeintOpRecord* record, uint32_t n);
// The override word of N (and the curve mirror of 4, 8, 65, 67); N = -1
// empties the set.
uint32_t SetNRParam(DeintOpRecord* record, int32_t n, int32_t value, int32_t* override_set);
// Mode 3: the override words 2 and 5-17 that are set go into NrParam.
void SetNR_HKD_MODE(DeintOpRecord* record, int32_t mode, const int32_t* override_set);
// Keeps the scene-change proportion range [72, 73] at least two wide.
int32_t SetNR_BY_SCD(DeintOpRecord* record, uint32_t n, int32_t value);
void GlobalMotionAdaptiveDEISettings(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, OvlhkiOverlayState* state);
int32_t* InitNoMotionNROverride(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record);

// The device-wide parameter state afresh.
void DeintParamsInit();

// The advanced-deinterlace word of an index (null for an ignored one).
int32_t* DeintAdvancedWord(DeintOpRecord* record, uint32_t index);

// ---- Defaults ----------------------------------------------------------------------------

uint32_t InitSERATuningParms(int32_t* sera);
uint32_t InitNRTuningParms(int32_t* nr);
uint32_t InitHDMFDTuningParams(int32_t* hdmfd);
uint32_t InitHDNMTuningParams(NmTuningHDBlock* block);
void UpdateHDNMTuningParams(NmTuningHDBlock* block);
uint32_t InitNMTuningParams(tag_HKD_DEVICE_INFO* info);
void UpdateNMTuningParams(tag_HKD_DEVICE_INFO* info);
// Every block of a unit's record at its start, in the initialisers' order
// (the override set emptied last).
void DeintRecordInit(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, OvlhkiOverlayState* state);

// ---- EGAD --------------------------------------------------------------------------------

uint32_t ovlhki_egad_reset(EgadRecord* egad);
void EGADDeinterlace(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, void* display_read);

// ---- Noise measurement ----------------------------------------------------------------

// The shared algorithm (input I, state S, measurement M, output control O,
// result R): 0, 1 for a null pointer.
uint32_t SharedAlg_NMInitInput(int32_t* input, uint32_t unused, uint32_t hd);
uint32_t SharedAlg_NMFW(int32_t* input, int32_t* state, const NmMeasurement* m, NmOutputControl* o, int32_t* result);
// a - 20 log10(x / 256) in 16.16 (x = 0: 2a).
int32_t NmDecibel(uint32_t x, int32_t reference);

// What a pass leaves for the tasklet it schedules.
struct NmTaskletArgs {
  tag_HKD_DEVICE_INFO* info;
  DeintOpRecord* record;
  uint32_t field;        // video-memory offset of the field's luma
  uint32_t lines;        // field height
  uint32_t window;       // window length W: 4, 8 or 16
  uint32_t block_width;  // pixels of a scan cell
  uint32_t width;        // the width to cover
  uint32_t block_rows;   // rows of scan cells
  uint32_t luma_low;
  uint32_t luma_high;
  uint32_t flatness;
  uint32_t spare[3];
};
extern NmTaskletArgs g_nm_args;
// A pass's hand-over: the arguments kept, tasklet 0 or 1 scheduled.
void NmScheduleMeasurement(uint32_t tasklet, const NmTaskletArgs& args);
void HKIOVL_NMTasklet_intr(unsigned long data);
void HKIOVL_NMTasklet_prog(unsigned long data);
// One measurement of the arguments' field; its control-mode step.
void NmMeasure(const NmTaskletArgs& args);

void RecordNM(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state);
void SetupNM(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state);

// A block in video memory: the auto level (1 to 4), then 200 strengths.
uint32_t NRNMSetTranslationTableSD(const int32_t* block);
uint32_t NRNMSetTranslationTableSDUV(const int32_t* block);
uint32_t NRNMSetTranslationTableHD(const int32_t* block);
uint32_t NRNMSetTranslationTableHDUV(const int32_t* block);
// The built-in translation and strength tables (module load).
void NmTablesInit();

void DeintHdSizes(uint32_t* pitch, uint32_t* lines_out, uint32_t shift, uint32_t width, uint32_t lines);
uint32_t DeintRandom(tag_HKD_DEVICE_INFO* info, uint32_t modulus);

// ---- Debug frame-buffer read ----------------------------------------------------------

// The request record: word 0 the command, 1-6 values and results.
uint32_t DbgFBRead(uint32_t overlay, uint32_t* request, const volatile uint8_t* fb, uint32_t structure, uint32_t tiled,
                   uint32_t layout, uint32_t luma_base, uint32_t luma_pitch, uint32_t chroma_pitch,
                   uint32_t chroma_base, uint32_t pitch_a, uint32_t pitch_b, uint32_t luma_base2,
                   uint32_t chroma_base2);
void priv_GetBytes(uint32_t overlay, uint32_t x, uint32_t line, uint32_t luma_base, uint32_t chroma_base,
                   uint32_t luma_pitch, uint32_t chroma_pitch, uint32_t unused_a, uint32_t unused_b, uint32_t layout,
                   uint32_t* luma, uint32_t* chroma1, uint32_t* chroma0, const volatile uint8_t* fb);
// The measurement rectangles (x, y, width, height), one per video unit.
extern uint32_t g_dbg_fb_rect[3][4];
