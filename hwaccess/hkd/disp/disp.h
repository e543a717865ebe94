// The kernel display service: the parser of the display component's
// messages and the per-field work of displays 0 and 1 and of the combined
// display (index 2, which follows the display that leads): the vertical
// blank, vertical line, vertical sync and snapshot interrupts with their
// callback lists, field timing in 27 MHz ticks, output CRC reports,
// refresh-rate nudges, subcarrier-phase control of the standard-definition
// encoders, VBI insertion on their outputs and the resynchronisation of the
// two display timings.
//
// Nothing here sleeps, allocates or takes a lock: the parser runs with local
// interrupts off and everything else in interrupt context on the one
// processor. The state lives in g_hkd_disp, zeroed and set to its defaults
// by disphki_init at the firmware's start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/frame/hkd_units.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/vyr_disp_modes.h"
#include "hwaccess/uapi/vyr_disp_ops.h"

// ---- Messages ------------------------------------------------------------------

inline constexpr uint32_t DISP_COMPONENT = 9;

// Opcodes of the unsolicited messages to user space.
enum : uint32_t {
  DISP_NOTICE_CRC = 1,
  DISP_NOTICE_NO_CRC = 0x801,
  DISP_NOTICE_SNAPSHOT = 2,
  DISP_NOTICE_VBI_FREED = 3,  // + method
  DISP_NOTICE_GENLOCK = 10,
  DISP_NOTICE_MODE_SET = 11,
};

constexpr uint32_t disp_msg_opcode(uint32_t word) { return (word >> 5) & 0xFFF; }
constexpr uint32_t disp_msg_display(uint32_t word) { return (word >> 17) & 0xF; }
// An unsolicited message of the component: display, opcode, payload words.
constexpr uint32_t disp_notice_word(uint32_t display, uint32_t opcode, uint32_t length) {
  return 0x81200000u | ((display << 12 | opcode) << 5) | length;
}

inline constexpr uint32_t DISP_BAD = 11;

// ---- Records -------------------------------------------------------------------

inline constexpr uint32_t DISP_CRTC_INFO_WORDS = 31;

// A display's timing record, kept from DISP_HKI_SEND_CRTC_INFO: the words
// the display service and the overlay engine use (words 7 to 10 and 23 to
// 26 of the payload are not kept), and two derived values.
struct ModeInfo {
  uint32_t uwHTotal;      // word 0: horizontal total minus one
  uint32_t uwVTotal;      // 1: vertical total minus one
  uint8_t uwInterlaceEn;  // 2: 1 interlaced (a right shift from frame to field)
  uint8_t reserved0[3];
  uint32_t ulHStart;      // 3
  uint32_t uwYStart;      // 4: the first active line
  uint32_t ulHEnd;        // 5
  uint32_t ulYEnd;        // 6: the last active line, the phase reference
  uint32_t ulScale;       // 11
  uint32_t ulScaleFixed;  // 12
  uint32_t ulScaleOne;    // 13
  uint8_t dtoClockType;   // 14: 0 the display is clocked by its PLL, else its DTO
  uint8_t reserved1[3];
  uint32_t ulModeIndex;       // 15: into subformat
  uint32_t ulRateBase;        // 16: the pixel PLL's frequency
  uint32_t ulDtoIncrement;    // 17
  uint32_t ulDtoCorrection;   // 18
  uint32_t ulDtoDenominator;  // 19
  uint32_t ulDclkHz;          // 20: the pixel clock
  uint32_t ulXclkHz;          // 21
  uint32_t ulOutputFormat;    // 22
  uint32_t ulSynthesiser;     // 27: the wave generator's synthesiser drives the clock
  uint32_t ulPullLimit;       // 28: 2..2500 ppm when 27 and 28 are set
  uint32_t ulNominalHz;       // 29: the nominal pixel frequency
  uint32_t ulPixelDoubling;   // 30
  uint32_t ulRatePerFrame;    // word 16 / (H x V), 0xFFFFFFFF for a zero product
  uint32_t ulFieldPeriodUs;
  // The overlay scalers' view: the display's frequency multiplier (scaler
  // clocks = pixels x denominator / numerator) and the display type as a
  // mask, 1 << the mode's kind.
  uint32_t uwFmultNumerator;
  uint32_t uwFmultDenominator;
  uint32_t DisplayTypeMask;
};
static_assert(sizeof(ModeInfo) == 28 * 4);

// The mode-kind table: one word per mode index (kind in bits 0-3, nominal
// refresh in bits 24-30).
inline constexpr uint32_t HKD_SUBFORMATS = kVyrDisplayModes;
inline constexpr const uint32_t (&subformat)[HKD_SUBFORMATS] = kVyrDisplayModeWords;
uint32_t disp_mode_kind(const ModeInfo* mode);
uint32_t disp_mode_rate(const ModeInfo* mode);

// A callback of a vblank or vertical-line list: (context, argument, list).
using HkiDispCallback = void (*)(tag_HKD_DEVICE_INFO* info, uint32_t argument, uint32_t list);
inline constexpr uint32_t DISP_CALLBACKS = 9;
inline constexpr uint32_t DISP_LISTS = 3;  // displays 0, 1 and the combined display
struct tag_DISP_CALLBACK_LIST {
  struct {
    HkiDispCallback callback;
    uint32_t argument;
  } entries[DISP_CALLBACKS];
  uint32_t count;
  uint32_t enabled;
  uint32_t out_of_phase;
};

struct tag_DISP_COMBINED {
  uint32_t current;
  uint32_t next;
  uint32_t out_of_phase;
};

// The snapshot reporting of a display.
struct DispSnapshot {
  uint32_t enabled;
  uint32_t Freq;
  uint32_t counter;
  tag_KEPT_SNAPSHOT kept;  // the kept snapshot as the last handler found it
};

inline constexpr uint32_t DISP_VBI_METHODS = 7;
struct tag_DISP_VBI_QUEUE {
  uint32_t size;
  uint32_t primed;
  uint32_t offset;
  uint32_t render;
  uint32_t write;
  uint32_t read;
  uint32_t wrap;  // the ring's start while the current entry continues there, else 0
  uint32_t consumed;
  uint32_t parameter;  // the current entry's header
  uint32_t length;
  uint32_t entry;  // where the current entry starts
};

struct tag_DISP_CGMS {
  uint32_t enable;
  uint32_t words[10];
};

// A refresh-rate nudge, set by the overlay and capture components.
struct tag_DISP_NUDGE {
  int32_t amount;
  int32_t countdown;
  int32_t* accumulator;  // its second word sums the amounts applied
};

// The subcarrier-phase record of a display (26 words).
struct tag_SCH_PHASE {
  uint32_t control;           // read by the capture side
  uint32_t step;              // w
  uint32_t period;            // P
  uint32_t coarse_threshold;  // T1
  uint32_t fine_threshold;    // T2
  uint32_t count_limit;       // N
  uint32_t measured;          // M
  uint32_t reference;         // R
  uint32_t nominal_increment;
  uint32_t nominal_correction;
  uint32_t coarse;
  int32_t direction;
  uint32_t hold;
  uint32_t fine_count;
  uint32_t error;
  uint32_t average;
  uint32_t sum;
  uint32_t count;
  uint32_t primed;
  uint32_t last_field;
  uint32_t offset_base;
  uint32_t k;
  uint32_t enabled;
  uint32_t reserved[3];
};
static_assert(sizeof(tag_SCH_PHASE) == 26 * 4);

struct HkdDispDisplay {
  ModeInfo mode;
  uint32_t h_start;  // copies of payload words 3 and 5 for other components
  uint32_t h_end;
  uint32_t config;  // bit 0 CRC, bit 1 snapshot, bit 2 mode-set forwarding
  uint32_t mode_set_forwarding;
  uint32_t capture_index;  // 0xFFFF: none
  uint32_t vbi_pass_through;
  uint32_t vbi_pass_rearm;
  uint32_t aspect_ratio;
  uint32_t hdtv_display;
  uint32_t colour_field_enabled;
  uint32_t colour_field_counter;
  uint32_t colour_field_modulus;
  uint32_t resync_request;  // 0xFFFF: none
  uint32_t crc_state;
  tag_DISP_VBI_QUEUE vbi[DISP_VBI_METHODS];
  tag_DISP_CGMS cgms;
  DispSnapshot snapshot;
  tag_DISP_NUDGE nudge;
  tag_SCH_PHASE sch;
};

struct HkdDispState {
  HkdDispDisplay display[HKD_DISPLAYS];
  tag_DISP_CALLBACK_LIST vblank[DISP_LISTS];
  tag_DISP_CALLBACK_LIST vline[DISP_LISTS];
  tag_DISP_COMBINED combined;
  uint32_t cvblank_time[HKD_DISPLAYS];  // the last combined dispatch
  // Display 0: the gamma load request and the requested vertical total.
  uint32_t gamma_pending;
  uint32_t gamma_state;
  uint8_t gamma_lut;
  uint8_t gamma_second;
  uint8_t reserved[2];
  uint32_t vtotal_request;
  uint32_t vtotal_programmed;
  // Display 1 against display 0 in 27 MHz ticks (written at display 1's vsync).
  uint32_t display_phase;
  uint32_t sc_increment[4];  // SD0 increment, correction, SD1 increment, correction
  uint32_t sd1_resync_countdown;
  uint32_t sd1_dto_offset;  // SD1's subcarrier DTO must be restored
};
extern HkdDispState g_hkd_disp;

// The display's record, or none for an index above 1.
HkdDispDisplay* disp_display(uint32_t display);
const ModeInfo* disp_mode_info(uint32_t display);

// ---- Message parser (component 9) ----------------------------------------------

uint32_t HkiDispParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);

// ---- Callback lists and the display interrupts ---------------------------------

uint32_t hki_add_vblank_callback(tag_HKD_DEVICE_INFO* info, HkiDispCallback callback, uint32_t argument, uint32_t list);
uint32_t hki_remove_vblank_callback(tag_HKD_DEVICE_INFO* info, HkiDispCallback callback, uint32_t argument,
                                    uint32_t list);
uint32_t hki_add_vline_callback(tag_HKD_DEVICE_INFO* info, HkiDispCallback callback, uint32_t argument, uint32_t list);
uint32_t hki_remove_vline_callback(tag_HKD_DEVICE_INFO* info, HkiDispCallback callback, uint32_t argument,
                                   uint32_t list);
uint32_t hki_init_vblank_callback(tag_HKD_DEVICE_INFO* info, uint32_t list);
uint32_t hki_init_vline_callback(tag_HKD_DEVICE_INFO* info, uint32_t list);
uint32_t hki_init_cdisp(tag_HKD_DEVICE_INFO* info, uint32_t record);
void hki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void hki_vline_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void disphki_snapshot_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void hki_cdisp_handler(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t status);
void hki_cvblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t display);
uint32_t disphki_get_rough_display_separation(tag_HKD_DEVICE_INFO* info, uint32_t a, uint32_t b);

// ---- Vertical sync, timing and CRC ------------------------------------------------

uint32_t disphki_init(tag_HKD_DEVICE_INFO* info);
void disphki_vsync_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
uint32_t disphki_get_27M_ticks(const ModeInfo* mode, uint32_t lines);
// Always 1; the display phase for display 1, 0 for any other display.
uint32_t disp_time_get(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t* time);
void disp_enableCRC(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t on);
void disp_setCRC_Param(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t parameter, uint32_t value);
void disphki_crc_message(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t valid, uint32_t signature0,
                         uint32_t signature1);
void DispHki_ProcessOvlScans(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t position, uint64_t time);
// Bit 3 (display 0) or bit 19 (display 1) of 0x5C; 0xFFFFFFFF for another display.
uint32_t disphki_get_curr_field(tag_HKD_DEVICE_INFO* info, uint32_t display);

// ---- Subcarrier phase -------------------------------------------------------------

void SCHPhaseControl(tag_HKD_DEVICE_INFO* info, tag_SCH_PHASE* record, uint32_t* new_measurement, uint32_t phase,
                     uint32_t display);
uint32_t IsD0SCHPhaseChanged(tag_SCH_PHASE* record);
uint32_t IsD1SCHPhaseChanged(tag_SCH_PHASE* record);
void D0_CoarseSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t display);
void D1_CoarseSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t display);
uint32_t D0_FineSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t display);
uint32_t D1_FineSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t display);
void D0_RestoreSCDto(tag_HKD_DEVICE_INFO* info);
void D1_RestoreSCDto(tag_HKD_DEVICE_INFO* info);

// ---- VBI insertion ----------------------------------------------------------------

void hki_vbi_handler(tag_HKD_DEVICE_INFO* info, uint32_t ignored, uint32_t display);
// The queue messages of the parser: 0, or 11 for a ring outside video memory.
uint32_t disp_vbi_config(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t method, uint32_t offset, uint32_t size,
                         uint32_t render);
void disp_vbi_flush(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t method);
void disp_vbi_written(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t method, uint32_t bytes);

// ---- Resynchronisation ------------------------------------------------------------

uint32_t hki_disp_set_sync(tag_HKD_DEVICE_INFO* info, uint32_t delay_ms, uint32_t display);
// Display 1 re-timed onto display 0 (display 0's vsync with a request of 1);
// false when a vertical total made it give up.
bool disp_resync_display1(tag_HKD_DEVICE_INFO* info);
// The retired reset of display 0 (display 1's vsync with a request of 0).
void disp_reset_display0(tag_HKD_DEVICE_INFO* info);

// ---- Registers ----------------------------------------------------------------

namespace dispreg {
inline constexpr uint32_t CRTC_GEN_CNTL = 0x50;
inline constexpr uint32_t FIELD_STATUS = 0x5C;
inline constexpr uint32_t CRTC_TOTAL = 0x1000;
inline constexpr uint32_t CRTC1_TOTAL = 0x1800;
inline constexpr uint32_t CRTC_CRNT_FRAME_VLINE = 0x1028;
inline constexpr uint32_t CRTC0_BACKEND_INIT_CNTL = 0x1038;
inline constexpr uint32_t CRTC1_BACKEND_INIT_CNTL = 0x1838;
inline constexpr uint32_t SNAPSHOT_POSITION = 0x1050;
inline constexpr uint32_t SNAPSHOT_FRAME = 0x1054;
inline constexpr uint32_t SNAPSHOT_TRIGGER = 0x1058;
inline constexpr uint32_t SNAPSHOT_CONTROL = 0x105C;
inline constexpr uint32_t DTO0_VCLK_DENOMIN = 0x1060;
inline constexpr uint32_t DTO0_VCLK_INC = 0x1064;
inline constexpr uint32_t DTO0_VCLK_INC_CORR = 0x1068;
inline constexpr uint32_t CRC0_SIGNATURE = 0x1070;
inline constexpr uint32_t CRC0_CONTROL = 0x1074;
inline constexpr uint32_t WAVE_GEN_DTO_INC = 0x1084;
inline constexpr uint32_t D0_BACKEND_DATA_CNTL = 0x10C8;
inline constexpr uint32_t CGMS_CONTROL = 0x10F0;
inline constexpr uint32_t CGMS_LINES = 0x10F4;
inline constexpr uint32_t CGMS_EXTRA = 0x10F8;
inline constexpr uint32_t CGMS_TIMING = 0x10FC;
inline constexpr uint32_t CGMS_B_HEADER = 0x11D0;
inline constexpr uint32_t GAMMA_LOAD_CNTL = 0x11C8;
inline constexpr uint32_t NABTS_ADDRESS0 = 0x1334;
inline constexpr uint32_t NABTS_ADDRESS1 = 0x1B34;
inline constexpr uint32_t SD1_VBI_RENDER_CNTL = 0x1B68;
inline constexpr uint32_t SD0_BLOCK = 0x1400;
inline constexpr uint32_t SD1_BLOCK = 0x1C00;
inline constexpr uint32_t SD_MAIN_CNTL = 0x00;
inline constexpr uint32_t SD_H_COUNT = 0x04;
inline constexpr uint32_t SD_LINE_COUNT = 0x08;
inline constexpr uint32_t SD_FIELD = 0x08;
inline constexpr uint32_t SD_STATUS = 0x10;
inline constexpr uint32_t SD_COARSE_PHASE = 0x14;
inline constexpr uint32_t SD_LINE = 0x18;
inline constexpr uint32_t SD_VBI_DATA = 0xD0;
inline constexpr uint32_t SD_COL_SC_INC = 0xF8;
inline constexpr uint32_t SD_COL_SC_INC_CORR = 0xFC;
inline constexpr uint32_t SD0_MAIN_CNTL = 0x1400;
inline constexpr uint32_t SD1_MAIN_CNTL = 0x1C00;
inline constexpr uint32_t SD1_CALIBRATION = 0x1D7C;
inline constexpr uint32_t OUTPUT_ENABLE = 0x1740;
inline constexpr uint32_t FP2_GEN_CNTL = 0x1758;
inline constexpr uint32_t PANEL_MODE = 0x176C;
inline constexpr uint32_t PANEL_CRC = 0x1780;
inline constexpr uint32_t PANEL_CRC_EXT = 0x1798;
inline constexpr uint32_t IRQ_SUMMARY = 0xA40;
inline constexpr uint32_t IRQ_DONE = 0x3838;
inline constexpr uint32_t TIME_STAMP_LOW = 0x296C;
// The video overlays' control registers (bit 12 the overlay reads its
// picture): OV1's scaler block is at 0x1A00, OV2's at 0x1600.
inline constexpr uint32_t OVERLAY_CONTROL[HKD_OVERLAYS] = {0x1220, 0x1A20, 0x1620};
}  // namespace dispreg

// Source 68 (GEN_INT_STATUS) masks of the displays' interrupts.
inline constexpr uint32_t DISP_IRQ_SOURCE = 0x44;
inline constexpr uint32_t DISP_IRQS[HKD_DISPLAYS] = {0x7, 0xE000000};
inline constexpr uint32_t DISP_VBLANK_BIT[HKD_DISPLAYS] = {1u << 0, 1u << 25};
inline constexpr uint32_t DISP_VLINE_BIT[HKD_DISPLAYS] = {1u << 1, 1u << 26};
inline constexpr uint32_t DISP_VSYNC_BIT[HKD_DISPLAYS] = {1u << 2, 1u << 27};
inline constexpr uint32_t DISP_SNAPSHOT_BIT[HKD_DISPLAYS] = {1u << 3, 1u << 29};

// Small register helpers of the display service: a read, and a write
// followed by its register-write event.
uint32_t disp_rd(tag_HKD_DEVICE_INFO* info, uint32_t offset);
void disp_wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value);
void disp_set_bits(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bits);
void disp_clear_bits(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bits);
// Bits lo..lo+width-1 of the register take `value`.
void disp_field(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t lo, uint32_t width, uint32_t value);

// The trace categories.
inline constexpr uint32_t DISP_TRACE = 0x20000200;
inline constexpr uint32_t DISP_ERROR = 0x80000200;
inline constexpr uint32_t DISP_VBI_TRACE = 0x20008000;
inline constexpr uint32_t DISP_SCH_TRACE = 0x20100000;
