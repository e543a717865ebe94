// The display controller's records: the per-display state that every
// process of the chip shares (`DispState`, in the frame block), the handle
// with its per-process instance record (`DispInstance`, in the process
// context), the display's messages to the kernel firmware, and the locks
// that guard the state and the registers both displays share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "hwaccess/uapi/vyr_disp_ops.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"

struct DispState;

// ---- Names, modes and codes ----------------------------------------------------------

inline constexpr uint32_t HWL_DISPLAY_0 = 1;  // primary display: the panel and the HD outputs
inline constexpr uint32_t HWL_DISPLAY_1 = 2;  // secondary display: the standard-definition encoder output

inline constexpr uint32_t kDispTypeWord = HwlTypeWord(HWL_DISP);  // 0x9000000 while a display is open
inline constexpr int kDispStateWords = 298;

// Component-coded results of the display.
inline constexpr int HWL_DISP_ERROR_BAD_SELECTOR = 0x9000001;  // no such output level register
inline constexpr int HWL_DISP_ERROR_NOT_IN_MODE = 0x9000002;   // not available in the current mode
inline constexpr int HWL_DISP_ERROR_NO_OUTPUT = 0x9000003;
inline constexpr int HWL_DISP_ERROR_BAD_PAIR = 0x9000005;
inline constexpr int HWL_DISP_ERROR_SAME_STATE = 0x9000005;  // the wave generator is already in the asked state
inline constexpr int HWL_DISP_ERROR_SHARED_OUTPUT = 0x9000006;
inline constexpr int HWL_DISP_ERROR_CLOCK_RATIO = 0x9000007;  // an external clock not near a ratio of 2 to 16
inline constexpr int HWL_DISP_ERROR_RUNNING = 0x9000008;
// Results of the Conventions besides the frame's.
inline constexpr int HWL_ERROR_BAD_SIZE = 6;           // a size or format the display has no setting for
inline constexpr int HWL_ERROR_NOT_IN_THIS_MODE = 25;  // not supported in this mode or on this display
inline constexpr int HWL_ERROR_OUT_OF_RANGE = 10;
inline constexpr int HWL_ERROR_NOT_RUNNING = 26;
inline constexpr int HWL_ERROR_NOT_ON_DISPLAY = 14;  // not on this display, or blocked by another VBI use
inline constexpr int HWL_DISP_ERROR_BUSY = 23;       // busy, full or already set

// The opcodes of the display's messages: hwaccess/uapi/vyr_disp_ops.h.

// A display message word: component 9 in bits 21-26, the display value
// minus one in bits 17-20, the opcode in bits 5-16 and, in bits 0-4, the
// number of payload words (bit 31 set) or a small argument.
constexpr uint32_t DispMessageWord(uint32_t display, uint32_t opcode, uint32_t count, bool payload) {
  return (payload ? kHkdPayloadFlag : 0u) | HWL_DISP << 21 | ((display - 1) & 0xF) << 17 | (opcode & 0xFFF) << 5 |
         (count & 0x1F);
}
static_assert(DispMessageWord(1, DISP_HKI_ENABLE_VBLANK, 0, false) == 0x1200060);
static_assert(DispMessageWord(2, DISP_HKI_ENABLE_VBLANK, 0, false) == 0x1220060);

// The display mutex of display d on a chip: "hwlG" read big-endian, plus
// the display value, plus twice the chip index's low two bits.
constexpr uint32_t DispMutexKey(uint32_t chip, uint32_t display) { return 0x68776C47u + display + 2 * (chip & 3); }
// The chip-wide lock of the registers both displays change ("hwlX" plus
// the chip index).
constexpr uint32_t DispRegisterLockKey(uint32_t chip) { return 0x68776C58u + (chip & 3); }

// ---- The handle ------------------------------------------------------------------------

// One per display and process, inside the process context: a process that
// opens a display twice receives the same handle.
struct DispInstance {
  uint32_t private_mutex;      // unnamed, made at the first open in the process
  uint32_t display_mutex;      // the display's named mutex
  HwlProcessContext* context;  // messages go through it
  int32_t open_count;          // opens of this display by this process
  DispState* state;            // the display's shared state
  uint32_t queue_flags;        // VBI insertion queues set up by this process
};
static_assert(sizeof(DispInstance) == 24);
static_assert(offsetof(DispInstance, state) == 16);

// ---- The shared state ------------------------------------------------------------------

inline constexpr int kDispPictureSlots = 5;  // picture-control slots 1 to 5 (the overlay names)

// Picture controls per slot (index 0 is slot 1); colour vectors are held
// in the order green, blue, red.
struct DispPictureSlots {
  float brightness[kDispPictureSlots];
  float contrast_complement[kDispPictureSlots];  // 100 minus the contrast
  uint32_t mixed_level[kDispPictureSlots];
  float contrast[kDispPictureSlots];
  float saturation[kDispPictureSlots];
  uint32_t filter_level;        // the TV encoder's filter level, 0..100
  uint32_t colour_temperature;  // 2 after the first open
  uint32_t colour_changed;
  float tint[kDispPictureSlots];
  float rgb_gain[kDispPictureSlots][3];    // 1.0 after the first open
  float rgb_offset[kDispPictureSlots][3];  // 0 after the first open
  // Slots 6 to 8 of a control set on their own: brightness (also RGB gain
  // and offset), contrast, saturation, tint.
  uint32_t slots_differ[4];
};
static_assert(sizeof(DispPictureSlots) == 67 * 4);

struct DispVbiQueue {
  uint32_t size;
  uint32_t cpu_address;
  uint32_t physical_address;
  uint32_t read_position;
  uint32_t write_position;
};
struct DispVbiBuffer {
  uint32_t size;
  uint32_t cpu_address;
  uint32_t physical_address;
};

// The caller's type-B copy-generation record, each field masked to its
// width on entry.
struct HwlDispCgmsB {
  uint32_t f[9];  // 2, 2, 2, 1, bit 1 only, 1, 4, 4 bits and a flag
  uint16_t g[4];
};
static_assert(sizeof(HwlDispCgmsB) == 44);

// Copy-generation signalling on the HD outputs: what was last sent, for
// the read-back.
struct DispCgmsState {
  uint8_t a_values[2];  // the two 2-bit type-A values
  uint8_t flag_sent;    // the redistribution flag as last sent
  uint8_t flag_next;    // the redistribution flag to send next
  uint8_t kind;         // 0 type A, 1 type B
  uint8_t disabled;     // insertion switched off
  uint8_t pad[2];
  HwlDispCgmsB b;
  uint32_t reserved[2];
};
static_assert(sizeof(DispCgmsState) == 15 * 4);

inline constexpr uint32_t kDispCloseKeepOutput = 1u << 1;    // the output keeps running after the last close
inline constexpr uint32_t kDispCloseSaveSettings = 1u << 2;  // the picture settings are saved at the last close

// The panel table as the display keeps it in its shared state: the
// mapping bytes themselves (not the caller's pointer) and the request's
// words.
struct DispPanelRecord {
  uint8_t table[36];   // up to 35 mapping bytes, ended early by 255
  uint32_t has_table;  // 0: the request had no byte table (the identity mapping)
  uint32_t link_word;
  uint32_t selector;     // 0, 1, or 2 (no table, LVDS off)
  uint32_t link_format;  // 0 to 11
  uint32_t reserved[3];
  uint32_t option_a;
  uint32_t option_b;
};
static_assert(sizeof(DispPanelRecord) == 18 * 4);

// The colour-space set-up, eight words set by HwlDisp_SetCSCSetup: the
// user white point (floats, written back clamped by the matrix builder),
// the force-levels flag with the luma upper level and the chroma level
// (which double as the YPbPr level override); words 2, 6 and 7 are kept
// as given.
struct DispCscSetup {
  float white_x;
  float white_y;
  uint32_t word2;
  uint32_t force_levels;
  uint32_t luma_level;
  uint32_t chroma_level;
  uint32_t word6;
  uint32_t word7;
};
static_assert(sizeof(DispCscSetup) == 8 * 4);
static_assert(offsetof(DispCscSetup, force_levels) == 12 && offsetof(DispCscSetup, chroma_level) == 20);
// One per display (1 and 2) and chip, in the frame block. Words unless
// said; the order is the record's.
struct DispState {
  uint32_t chip;
  uint32_t device_word;    // PCI device id in the low 16 bits, revision above
  uint32_t display;        // 1 or 2; 0 once cleared
  int32_t open_count;      // opens by all processes
  uint32_t close_options;  // kDispClose*
  uint32_t sharing_mode;   // mode of the first open
  uint32_t type_word;      // kDispTypeWord while open
  uint32_t mode_index;     // HWL_VIDEO_FMT_* (index into DispModeTable); 0 none
  uint32_t output_format;
  int32_t geometry[4];  // horizontal position, vertical position, horizontal size, vertical size
  uint32_t enabled;
  uint32_t aspect_ratio;
  uint32_t background_colour;   // three 8-bit components
  uint32_t background_overlay;  // the overlay a one-shot colour change treats alone
  uint32_t background_once;
  DispPictureSlots picture;
  DispVbiQueue vbi_queue[7];    // queues 0, 1, 2, 3, 5, 4, 6
  DispVbiBuffer vbi_buffer[3];  // data buffers of queues 4, 5, 6
  uint32_t vbi_pass_state;
  uint32_t vbi_pass_settings[5];
  uint32_t capture;       // the connected capture instance; 0 or -1 none
  uint32_t overlay_mask;  // bit n: overlay name n connected
  uint32_t ic_mask[2];    // bit n: image-correction instance n connected
  void* crc_callback;
  void* crc_cookie;
  float encoder_scale;      // the pixel ratio of the running mode (the SD active width / 720 on the encoders)
  uint32_t pixel_doubling;  // the double-clock flag: horizontal values count double
  void* snapshot_callback;
  void* genlock_callback;
  void* snapshot_cookie;
  uint32_t dac_settings;        // eight 4-bit fields
  uint32_t output_config[3];    // the chip-wide NVM configuration words A, B, C
  uint32_t dac_source;          // the display whose signal the analogue DACs carry
  uint32_t ext_pclk_reference;  // external pixel clock's reference frequency (0: the crystal)
  uint32_t ext_pclk_settings[3];
  uint32_t power;  // 1 after the block is powered down
  int32_t black_level;
  DispCscSetup csc_setup;
  uint32_t digital_output_flags[3];
  DispCgmsState cgms;
  uint32_t gamma_cpu_address;  // of the process that allocated the buffer
  uint32_t gamma_offset;       // the buffer's offset in video memory
  uint32_t gamma_type;
  uint32_t gamma_blender;
  uint32_t gamma_pad;  // keeps the gamma values on 8-byte boundaries
  double gamma_value[3];
  uint32_t wave_gen_request;
  uint32_t clock_tuning[2];  // clock control and clock tuning words
  uint32_t dual_view;
  uint32_t crtc_limit;  // 2 to 2500, sent with the timing record
  uint32_t output_generator_active;
  uint32_t output_generator[5];
  // The output programming's further words.
  uint32_t wave_gen_frequency;  // the wave generator's nominal rate
  uint16_t output_values[12];   // six pairs of 16-bit output values from NVM (low half first)
  uint16_t encoder_values[4];   // four 16-bit TV-encoder values from NVM
  // Clocks.
  uint32_t ext_spread_on;             // the external spread-spectrum device drives the panel clock
  uint32_t ext_spread_device;         // its type (3 or 5)
  uint32_t int_spread[3];             // internal spread spectrum: enable, spread (0..50), third parameter
  uint32_t last_pixel_frequency;      // the last frequency the pixel PLL was set for (Hz)
  uint32_t wave_gen_pixel_frequency;  // the pixel frequency the wave generator divides (Hz)
  uint32_t wave_gen_tolerance;        // 0 to 2500
  uint32_t interlaced_output;         // set by the output programming while the output is interlaced
  // DAC calibration and the DAC test override.
  uint32_t dac_reference;  // the 10-bit reference word
  uint32_t dac_time_unit;  // timestamp ticks per wait unit; 0 until the first calibration
  uint32_t dac_start[8];   // per full-scale select: start for a comparator read high, read low
  uint32_t dac_override_on;
  uint32_t dac_override_sources;  // the routing saved by the override: source nibble of channel i
  uint32_t dac_override_flags;    // and flag bit i
  uint32_t dac_override_backend;  // D0_BACKEND_DATA_CNTL when the override went on
  // The panel interface.
  uint32_t output_level[4];       // the four 10-bit output levels
  int32_t window_trim_change[4];  // h shift, v shift, h grow, v grow: the change at the last trim
  int32_t window_trim[4];         // the last trim's values
  uint32_t panel_table_set;
  DispPanelRecord panel_table;  // the last panel table, kept for re-application at power-up
  // The output-mode programming.
  uint32_t dto_preset;         // the clock-DTO preset of the running mode
  uint32_t post_divider_word;  // a caller-timed 656 mode's request word 17 (1: the post divider unhalved)
  uint32_t full_scale_on;      // the DAC full-scale override
  uint32_t full_scale;
  uint32_t panel_flags;             // the panel output-format word for the second flat panel
  uint32_t encoder_override_on[3];  // TV-encoder overrides: gains, subcarrier, levels
  uint16_t encoder_gains[4];        // image words 116, 118, 119 (the fourth half unused)
  uint16_t encoder_subcarrier[2];   // image words 195, 196
  uint16_t encoder_levels[4];       // image words 120, 121, 123 (the fourth half unused)
  uint32_t gamma_pending;           // a gamma load started while dual view runs
  // The colour converters' settings.
  uint32_t converter_option[2];  // option flags of the converter build: SD colorimetry, limits locked
  uint32_t slot1_rgb_override;   // slot 1 is converted for an RGB output (the output programming sets it)
  int32_t geometry_absolute[4];  // the last absolute geometry (h position, v position, h size, v size)
  uint32_t tvenc_format;         // the TV-encoder format of the colour-conversion parameters (0 to 3)
  // The VBI pass-through window: field-1 first and last line, field-2
  // first and last line.
  uint32_t vbi_window[4];
  // The configuration notification: callback, its cookie, the user argument.
  void* config_callback;
  void* config_cookie;
  void* config_user;
  uint32_t output_words[1];  // named by the output programming as it is built
};
static_assert(sizeof(DispState) == kHwlDispStateBytes);
static_assert(sizeof(DispState) == sizeof(HwlFramexDispState));
static_assert(offsetof(DispState, open_count) == 4 * kHwlDispStateClientCountWord);
static_assert(offsetof(DispState, picture) == 18 * 4);
static_assert(offsetof(DispState, vbi_queue) == 85 * 4);
static_assert(offsetof(DispState, capture) == 135 * 4);
static_assert(offsetof(DispState, dac_settings) == 146 * 4);
static_assert(offsetof(DispState, cgms) == 168 * 4);
static_assert(offsetof(DispState, gamma_value) == 188 * 4);
static_assert(offsetof(DispState, gamma_value) % 8 == 0 && HwlFramexDispStateOffset(1) % 8 == 0);
static_assert(offsetof(DispState, wave_gen_request) == 194 * 4);
static_assert(offsetof(DispState, output_values) == 206 * 4);
static_assert(offsetof(DispState, ext_spread_on) == 214 * 4);
static_assert(offsetof(DispState, dac_reference) == 223 * 4);
static_assert(offsetof(DispState, output_level) == 237 * 4);
static_assert(offsetof(DispState, panel_table) == 250 * 4);
static_assert(offsetof(DispState, dto_preset) == 268 * 4);
static_assert(offsetof(DispState, gamma_pending) == 281 * 4);
static_assert(offsetof(DispState, converter_option) == 282 * 4 && offsetof(DispState, vbi_window) == 290 * 4 &&
              offsetof(DispState, output_words) == 297 * 4);

// The state of display 1 or 2 in a chip's frame block.
inline DispState* Disp_FrameState(HWLFramex* frame, uint32_t display) {
  return reinterpret_cast<DispState*>(reinterpret_cast<uint8_t*>(frame) + HwlFramexDispStateOffset(display));
}

// ---- The display's per-process area of the process context --------------------------------

// The colour-conversion overrides a process sets per display.
struct DispColorConvParams {
  uint32_t format;
  uint32_t format_set;
  uint32_t range;
  uint32_t range_set;
};

// The display mutex may be taken again by the thread that holds it.
struct DispLockOwner {
  VyrCore_TaskId owner;  // null: not held by this process
  uint32_t depth;
};

struct DispProcessData {
  DispInstance instance[2];  // displays 1 and 2
  DispLockOwner lock[2];
  DispColorConvParams colour_conv[2];
  uint32_t register_lock;  // the chip-wide register lock, while an instance is open
  uint8_t* gamma_buffer;   // this process's share of display 1's gamma buffer
};
static_assert(sizeof(DispProcessData) <= kHwlDispProcessBytes);

inline DispProcessData* Disp_ProcessData(HwlProcessContext* context) {
  return reinterpret_cast<DispProcessData*>(context->component_state + kHwlDispProcessOffset);
}

// ---- Locks ----------------------------------------------------------------------------------

// Takes the instance's display mutex without time-out (the thread that
// holds it may take it again); 0, or the mutex's failure.
int Disp_Lock(DispInstance* instance);
int Disp_Unlock(DispInstance* instance);

// The display mutex held for a scope: taken at once, or (kLater) at chosen
// points of a routine with take() and release(); released on every way out.
class DispMutexGuard {
 public:
  enum When { kNow, kLater };
  explicit DispMutexGuard(DispInstance* instance, When when = kNow) : instance_(instance) {
    if (when == kNow) take();
  }
  ~DispMutexGuard() { release(); }
  DispMutexGuard(const DispMutexGuard&) = delete;
  DispMutexGuard& operator=(const DispMutexGuard&) = delete;
  void take() {
    if (!held_) held_ = Disp_Lock(instance_) == 0;
  }
  void release() {
    if (held_) Disp_Unlock(instance_);
    held_ = false;
  }

 private:
  DispInstance* instance_;
  bool held_ = false;
};

// The chip-wide lock around a read-modify-write of a register both
// displays change (CRTC_GEN_CNTL, CRTC_EXT_CNTL, DAC0_CNTL,
// DAC_MUX_OUT_CNTL, PCLK_SELECT): every process of the chip takes the same
// kernel mutex, held through a VyrCoreMutexGuard. Without a display open in
// the process the id is 0: there is nothing to take.
uint32_t Disp_RegisterLock(uint32_t chip);

// The register at `offset` of a chip with the bits of `clear` cleared and
// those of `set` set, under the chip-wide register lock.
void Disp_UpdateSharedReg(uint32_t chip, uint32_t offset, uint32_t clear, uint32_t set);
