// The display controller `HwlDisp` (component 9): the chip's two display
// pipelines, display 1 (`HWL_DISPLAY_0`: the panel and the HD outputs) and
// display 2 (`HWL_DISPLAY_1`: the standard-definition TV-encoder output).
//
// This header is the component's interface to the rest of the chip
// library and its callers: the handle, the records the display hands out,
// and every entry that other components (overlay, image correction,
// capture, the system time clock) and board control call. Entries whose
// work is not built yet are empty steps (open/hwl_pending.cpp).
//
// Every public entry validates its handle first (Disp_ValidateHandle) and
// answers 3 when that fails. The state that all processes share lives in
// the chip's frame block; entries that change it or program the display
// hold the display's named mutex.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Records -------------------------------------------------------------------------

// The 31-word timing record read back from the live timing registers; the
// display sends it to the kernel and to every connected overlay.
struct DispCrtcInfo {
  uint32_t h_total;
  uint32_t v_total;
  uint32_t interlaced;
  uint32_t h_active_start;  // the active window moved by the geometry offsets
  uint32_t v_active_start;
  uint32_t h_active_end;
  uint32_t v_active_end;
  uint32_t h_sync_width;
  uint32_t v_sync_width;
  uint32_t h_sync_polarity;
  uint32_t v_sync_polarity;
  float encoder_scale;
  int32_t encoder_scale_fixed;  // the scale with 17 fractional bits
  uint32_t scale_one;           // 0x20000
  uint32_t scan_class;          // 0 progressive, 1 625-line, 2 525-line; some HD modes 1, 2, 5 or 22
  uint32_t mode_index;
  uint32_t pixel_clock;  // Hz
  uint32_t dto_increment;
  uint32_t dto_increment_correction;
  uint32_t dto_denominator;
  uint32_t dto_rate;  // the DTO's output rate from the pixel clock
  uint32_t xclk;
  uint32_t output_format;
  uint32_t digital_output;  // the digital output control masked with 0x7FF08000
  uint32_t digital_output_bit6;
  uint32_t digital_output_bit7;
  uint32_t digital_output_pattern;  // its bits 16-19
  uint32_t wave_gen_request;
  uint32_t crtc_limit;
  uint32_t wave_gen_frequency;
  uint32_t pixel_doubling;
};
static_assert(sizeof(DispCrtcInfo) == 31 * 4);
static_assert(offsetof(DispCrtcInfo, pixel_clock) == 16 * 4 && offsetof(DispCrtcInfo, xclk) == 21 * 4);

// A mode request: 34 words passed with a mode change.
struct DispModeRequest {
  uint32_t wave_gen_request;  // non-zero: the wave generator drives display 1's pixel clock
  uint32_t timing_656[18];    // timing block of a 656 mode
  uint32_t timing_dvi[15];    // timing block of a DVI mode
};
static_assert(sizeof(DispModeRequest) == 34 * 4);
static_assert(offsetof(DispModeRequest, timing_dvi) == 19 * 4);

// The running status (12 words).
struct DispStatus {
  uint32_t progressive;  // 1 when the current mode is progressive
  float refresh;         // Hz, doubled for an interlaced mode
  uint32_t aspect_ratio;
  uint32_t reserved[8];
  uint32_t flags;  // the mode kind's feature flags
};
static_assert(sizeof(DispStatus) == 12 * 4);
static_assert(offsetof(DispStatus, flags) == 11 * 4);

// The raster position of the generator that drives the display's mode.
struct DispScanPosition {
  uint32_t word0;
  uint32_t line;
  uint32_t word2;
};
static_assert(sizeof(DispScanPosition) == 12);

// CRTC0's registers read back field by field (30 words; the words the
// read-back does not fill keep what the caller had in them).
struct DispCrtc0Readback {
  uint32_t word[30];
};
static_assert(sizeof(DispCrtc0Readback) == 120);

// The last gamma request of display 1.
struct DispGammaRecord {
  uint32_t type;
  uint32_t blender;
  double gamma[3];
};
static_assert(sizeof(DispGammaRecord) == 32 && offsetof(DispGammaRecord, gamma) == 8);

inline constexpr uint32_t HWL_DISP_GAMMA_REGULAR_ALFA_BLENDER = 0;
inline constexpr uint32_t kDispGammaEntries = 1024;  // per component, 10-bit values

// The external spread-spectrum clock device of the panel output: on/off,
// device type (3 or 5), the panel mode it is for, the device-side flag
// and a custom pixel frequency (Hz).
struct DispExtSpreadRequest {
  uint32_t on;
  uint32_t device_type;
  uint32_t mode;
  uint32_t device_side;
  uint32_t custom_frequency;
};
static_assert(sizeof(DispExtSpreadRequest) == 20);

// The panel table: the LVDS bit mapping (up to 35 bytes, ended early by
// 255; null: the identity mapping), the link word (7 bits), the selector
// (0, 1, or 2 for no table with the LVDS off), the link format (0 to 11)
// and two option words (A used with selector 0, B with selector 1).
struct DispPanelTableRequest {
  const uint8_t* table;
  uint32_t link_word;
  uint32_t selector;
  uint32_t link_format;
  uint32_t reserved[3];
  uint32_t option_a;
  uint32_t option_b;
};
static_assert(sizeof(DispPanelTableRequest) == 36 && offsetof(DispPanelTableRequest, option_b) == 32);

// ---- Instances (open, close, validation) ------------------------------------------------------

// Opens display `name` (1 or 2) shared (0) or exclusively (1). The flag
// (may be null) becomes 1 when the display was open before, by any process.
int HwlDisp_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* already_open);
int HwlDisp_Close(HWL_HANDLE handle);
// The instance of a valid handle, else null after printing why.
DispInstance* Disp_ValidateHandle(HWL_HANDLE handle);
// The display value (1 or 2) a display handle drives: 0, 3 for a bad
// handle, 1 for a null out pointer.
int Disp_GetDisplayIndex(HWL_HANDLE handle, uint32_t* display);
// The state of display 1 or 2 of the instance's chip (null for another value).
DispState* Disp_GetDisplayState(DispInstance* instance, uint32_t display);
// That display's all-process open count (0 for another value).
int32_t Disp_GetOpenCount(DispInstance* instance, uint32_t display);
// The display's vertical-blank service on or off; the send result.
int Disp_EnableVblank(DispInstance* instance, uint32_t on);
// Sends the aspect ratio; on success stores it in the state.
int Disp_SendAspectRatio(DispInstance* instance, uint32_t ratio);

// The component table's power-management notifier (1 standby, 2 resume).
int Disp_PMNotifier(HWL_HANDLE handle, uint32_t event);

// ---- Settings in NVM, gamma -----------------------------------------------------------------

// Control selector: 1 brightness, 2 contrast, 3 saturation, 4 tint, 5 the
// four, 6 RGB gain and offset, 7 DAC settings, 8 output format, geometry
// and aspect ratio, 10 close options, 11 everything. Slot selector 1 to 5,
// 6 (slots 3-5), 7 (slots 1-2), 8 (all). A non-zero defaults flag stores
// each field's default instead of the current value.
int HwlDisp_SaveSettings(HWL_HANDLE handle, uint32_t control, uint32_t slots, uint32_t defaults);

// Display 1's gamma: type 1 computes the table from the three gamma values
// (callers name them b, g and r), types 2 to 5 load a built-in table, 6
// the caller's 3 x 1024 values.
int HwlDisp_SetGammaLUT(HWL_HANDLE handle, uint32_t type, const uint16_t* table, uint32_t blender, double gamma_b,
                        double gamma_g, double gamma_r);
int HwlDisp_GetGammaLUT(HWL_HANDLE handle, uint16_t* table, DispGammaRecord* record);

// ---- Status -----------------------------------------------------------------------------------

int HwlDisp_GetCrtcSettings(HWL_HANDLE handle, uint32_t* record8);
int HwlDisp_GetStatus(HWL_HANDLE handle, DispStatus* status);
int HwlDisp_GetRegisterStatus(HWL_HANDLE handle, DispScanPosition* position);
// Worker of the status entries; also called by the output format, the
// display notifications and the overlay's video delay.
int Disp_GetStatus(DispInstance* instance, DispStatus* status);
// The live timing as a timing record: 0, 8 for a display other than 1 or 2.
int Disp_ReadTiming(DispInstance* instance, DispCrtcInfo* info);

// ---- Modes, output format, enable --------------------------------------------------------------

// The display's mode by its value (HWL_VIDEO_FMT_*; a larger value is
// taken as a mode word and looked up). Mode 22, the caller-timed panel
// mode, answers 7: its timing comes with HwlDisp_SetModeEx1.
int HwlDisp_SetMode(HWL_HANDLE handle, uint32_t mode);
// The same with the caller's request (7 when null); the reserved word is
// not used.
int HwlDisp_SetModeEx1(HWL_HANDLE handle, uint32_t mode, DispModeRequest* request, uint32_t reserved);
int HwlDisp_GetMode(HWL_HANDLE handle, uint32_t* mode);
// The output-format word (obsolete for the video overlay: it prints so),
// then the display's colour converters rebuilt.
int HwlDisp_SetOutput(HWL_HANDLE handle, uint32_t format);
int HwlDisp_SetEnable(HWL_HANDLE handle, uint32_t enable);

// ---- Clocks and the panel interface ---------------------------------------------------------------

// The pixel PLL for a mode's refresh (60 Hz: 148,648,500 Hz, else
// 148,500,000 Hz), then the current mode set again; mode 22 (the caller's
// panel timing) answers 7.
int HwlDisp_SetPLL(HWL_HANDLE handle, uint32_t mode);
// The external spread-spectrum device (display 1, panel modes).
int HwlDisp_ExternalSpreadSpectrum(HWL_HANDLE handle, const DispExtSpreadRequest* request);
// The wave generator of display 1 (chips 0x114865 and 0x124865, else 21;
// display 2: 25): initialise, engage or disengage, set a parameter.
int HwlDisp_InitWaveGen(HWL_HANDLE handle);
int HwlDisp_EngageWaveGen(HWL_HANDLE handle, uint32_t on);
int HwlDisp_SetWaveGenParam(HWL_HANDLE handle, uint32_t id, int32_t value);
// The panel table of display 1's LVDS output; null switches the table off.
// On success, and always for null, the display records whether a table is
// set (and keeps its copy for the power-up).
int HwlDisp_SetPanelTable(HWL_HANDLE handle, const DispPanelTableRequest* request);

// ---- Entries for the other components (built with their own work) ------------------------------

// Connections of overlays, image correction and capture to the display.
int Disp_connect(HWL_HANDLE display, uint32_t component, HWL_HANDLE party);
int Disp_disconnect(HWL_HANDLE display, uint32_t component, HWL_HANDLE party);
int Disp_SetOverlayConnected(HWL_HANDLE display, uint32_t overlay, uint32_t set);
int Disp_AttachOverlay(HWL_HANDLE display, uint32_t overlay);
int Disp_AttachOverlayByIndex(HwlProcessContext* context, uint32_t display, uint32_t overlay);
int Disp_ApplyOverlayEnable(HWL_HANDLE display, uint32_t overlay);
int Disp_GetTiming(HWL_HANDLE display, DispCrtcInfo* info);
int Disp_SetBackgroundColour(DispInstance* instance, uint32_t colour, uint32_t overlay, uint32_t only_this_overlay);
// The display's black level (-180 to 180, else 10), also for every connected
// image-correction instance.
int Disp_SetBlackLevel(HWL_HANDLE display, int32_t level);
int Disp_GetBlackLevel(HWL_HANDLE display, int32_t* level);
int Disp_UpdateOverlayModes(DispInstance* instance, uint32_t flag);
// Blender registers of the video overlays.
int Disp_MuteOverlay(uint32_t chip, uint32_t device_word, uint32_t overlay, uint32_t mute, uint32_t release);
int Disp_SetZOrder(uint32_t chip, uint32_t device_word, uint32_t first, uint32_t second, uint32_t third);
// Picture controls per slot, for the overlay's picture-control entries.
int Disp_SetBrightnessEx(HWL_HANDLE display, uint32_t selector, float value);
int Disp_SetContrastEx(HWL_HANDLE display, uint32_t selector, float value);
int Disp_SetSaturationEx(HWL_HANDLE display, uint32_t selector, float value);
int Disp_SetTintEx(HWL_HANDLE display, uint32_t selector, float value);
int Disp_GetBrightnessEx(HWL_HANDLE display, uint32_t selector, float* value);
int Disp_GetContrastEx(HWL_HANDLE display, uint32_t selector, float* value);
int Disp_GetSaturationEx(HWL_HANDLE display, uint32_t selector, float* value);
int Disp_GetTintEx(HWL_HANDLE display, uint32_t selector, float* value);
int Disp_SetContrast(HWL_HANDLE display, uint32_t selector, uint32_t value);
int Disp_GetContrast(HWL_HANDLE display, uint32_t selector, uint32_t* value);
// The 656 and panel output modes, which the overlay re-runs (without
// programming the clocks) when its pixel doubling changes.
int Disp_SetMode656(DispInstance* instance, uint32_t mode, uint32_t pixel_doubling, uint32_t program_clocks,
                    DispModeRequest* request);
int Disp_SetModeDvi(DispInstance* instance, uint32_t mode, uint32_t pixel_doubling, uint32_t program_clocks,
                    DispModeRequest* request);
// For image correction: the mode, and the running 656 or panel timing as
// a request (7 for another kind of mode).
int HwlDisp_GetModeInfo(HWL_HANDLE handle, uint32_t* mode, DispModeRequest* request);
int HwlDisp_GetOutputSetting(HWL_HANDLE handle, uint32_t* format);
int Disp_GetColorConvParams(uint32_t display, DispColorConvParams* params);
// For the system time clock.
int HwlDisp_SetStc(HWL_HANDLE handle, uint32_t stc, uint32_t type);
// The VBI queues' flush (mask 127: every queue).
int HwlDisp_FlushVbiQueue(HWL_HANDLE handle, uint32_t mask);
