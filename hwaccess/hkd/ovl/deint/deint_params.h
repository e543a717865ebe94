// The deinterlacers' and noise reducers' device-wide data and their
// functions on the working record (hwaccess/hkd/ovl/deint_record.h): the
// parameters and their defaults, motion noise-reduction mode control, EGAD,
// the noise measurement that tasklets 0 and 1 run with its translation and
// strength tables, and the debug frame-buffer read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/ovl/deint_record.h"
#include "hwaccess/lld/lld_device.h"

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

// ---- Motion noise-reduction mode control ----------------------------------------------

// Still_NR's words.
enum StillNrWord : uint32_t {
  STILL_THRESHOLD = 0,
  STILL_MOVING_THRESHOLD,
  STILL_TO_STILL_COUNT,
  STILL_TO_MOTION_COUNT,
  STILL_TRACE,
  STILL_STATIC,
  STILL_STATE,
  STILL_TO_STILL_COUNTER,
  STILL_TO_MOTION_COUNTER,
};
// The still detector's step and what it does to the curves (before any pass is built).
void MotionNrModeControl(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record);
// The scene-change tuning of the curves in the HKD mode, with the pass's own hold counter.
void DeintScdTuning(DeintOpRecord* record, uint32_t* hold);
// The module's first-call flag and change memories afresh (module start).
void MotionNrModeControlInit();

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
