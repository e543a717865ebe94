// The stream manager's operations on its graphs, as the entry points use
// them: opening and closing the components (AVSMOpen), their initial
// settings (AVSMInit), the links of each graph (AVSMConnect), the video
// memory regions of the pool (AVSMConfig), the module's counting
// allocator and release of the memory table (AVSM), and the callbacks and
// the per-output monitor thread (AVSMCallback).
//
// Every operation that calls the chip library traces a failing call and
// goes on with its next one; unless said otherwise they answer 0.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/avsm_context.h"

// ---- Opening and closing the graphs' components ----------------------------------------------

int32_t avsm_open_output_graphs(AVSM_MODULE* avsm);
int32_t avsm_open_video_output(AVSM_VIDEO_OUTPUT_GRAPH* graph, HwlProcessContext* chip, uint32_t output);
int32_t avsm_open_audio_output(AVSM_AUDIO_OUTPUT_GRAPH* graph, HwlProcessContext* chip, uint32_t output);
// The primary graph's line buffer; the PIP graph's with its size; any other graph nothing.
int32_t avsm_open_output_line_buffer(AVSM_VIDEO_OUTPUT_GRAPH* graph, HwlProcessContext* chip);
// The primary line buffer opened (once more) with its four buffer sizes.
int32_t avsm_open_primary_line_buffer(AVSM_VIDEO_OUTPUT_GRAPH* graph);
// Graph kind AVSM_GRAPH_DIGITAL or AVSM_GRAPH_ANALOG; the two names are the
// video decoder's and the capture's base name.
int32_t avsm_open_decode_graphs(AVSM_MODULE* avsm, uint32_t kind, uint32_t vdcName, uint32_t vcName);
int32_t avsm_open_audio_container(AVSM_MODULE* avsm);
int32_t avsm_close_output_graphs(AVSM_MODULE* avsm);
int32_t avsm_close_video_output(AVSM_VIDEO_OUTPUT_GRAPH* graph, HwlProcessContext* chip, uint32_t output);
int32_t avsm_close_audio_output(AVSM_AUDIO_OUTPUT_GRAPH* graph, HwlProcessContext* chip, uint32_t output);
int32_t avsm_close_decode_graphs(AVSM_MODULE* avsm, uint32_t kind);
int32_t avsm_close_digital_audio_decode(AVSM_MODULE* avsm, uint32_t which);
int32_t avsm_close_audio_containers(AVSM_MODULE* avsm);

// ---- Initial settings ----------------------------------------------------------------------

int32_t avsm_init_outputs(AVSM_MODULE* avsm);
int32_t avsm_reinit_primary_output(AVSM_VIDEO_OUTPUT_GRAPH* graph);
// Selector 0 primary, 1 PIP, 2 and above VCR.
int32_t avsm_init_video_output(AVSM_VIDEO_OUTPUT_GRAPH* graph, uint32_t selector);
uint32_t avsm_output_display_mode(const BcmOutputConfig* config);
uint32_t avsm_output_format(const BcmOutputConfig* config);
uint32_t avsm_output_aspect_ratio(const BcmOutputConfig* config);
// The height, width and size class of a window's display format.
void avsm_display_format_size(AVSM_VIDEO_OUTPUT_GRAPH* graph, const BcmOutputConfig* config);
// Mode 2 is compressed pass-through, any other PCM; graph type of the source.
int32_t avsm_set_spdif_channel_status(AVSM_SPDIF_OUTPUT_GRAPH* graph, uint32_t mode, uint32_t graphType);
// The board's audio words are those of its output configuration.
int32_t avsm_init_audio_output(AVSM_AUDIO_OUTPUT_GRAPH* graph, uint32_t lineout, const uint32_t* audio);
int32_t avsm_config_audio_processor(HWL_HANDLE hAp, const AVSM_AP_SETTINGS* settings);
int32_t avsm_config_audio_decoder(HWL_HANDLE hAdc, const AVSM_ADC_SETTINGS* settings);
int32_t avsm_set_audio_decoder_format(AVSM_INSTANCE_CONTEXT* avsm, uint32_t audioType);
int32_t avsm_init_video_decode(AVSM_DIGITAL_VIDEO_DECODE* videoDecode);
// Kinds: bit 1 the digital graph, bit 0 the analogue graph.
int32_t avsm_init_decode_graphs(AVSM_MODULE* avsm, uint32_t kinds);

// Where the board's output configuration keeps the panel's custom timing
// (the display's DVI timing block), its panel table and the audio flag
// that routes the I2S outputs through the internal DAC.
inline constexpr uint32_t AVSM_PANEL_TIMING_WORD = 0;  // Panel[0..14]
inline constexpr uint32_t AVSM_PANEL_TABLE_WORD = 16;  // Panel[16..24]
inline constexpr uint32_t AVSM_AUDIO_INTERNAL_DAC_WORD = 5;
// Words of the custom timing: horizontal and vertical totals, pixel clock, scan.
inline constexpr uint32_t AVSM_TIMING_HTOTAL = 2;
inline constexpr uint32_t AVSM_TIMING_VTOTAL = 7;
inline constexpr uint32_t AVSM_TIMING_PIXEL_CLOCK = 11;
inline constexpr uint32_t AVSM_TIMING_SCAN = 12;
inline constexpr uint32_t AVSM_TIMING_SCAN_HALVED = 13;
// The refresh rate printed for a panel mode: the pixel clock over the
// totals (H + 1) x (V + 1), the divisor doubled for scan word 13.
double avsm_panel_refresh_rate(const uint32_t* timing);

// ---- Graph connections -------------------------------------------------------------------------------

int32_t avsm_connect_video_decode(AVSM_DIGITAL_VIDEO_DECODE* videoDecode, uint32_t dmxHandle);
int32_t avsm_disconnect_video_decode(AVSM_DIGITAL_VIDEO_DECODE* videoDecode, uint32_t dmxHandle);
int32_t avsm_connect_default_video_decode(AVSM_MODULE* avsm, uint32_t instance);
int32_t avsm_disconnect_default_video_decode(AVSM_MODULE* avsm, uint32_t instance);
int32_t avsm_connect_video_display(AVSM_VIDEO_OUTPUT_GRAPH* videoDisplay);
int32_t avsm_disconnect_video_display(AVSM_VIDEO_OUTPUT_GRAPH* videoDisplay);
int32_t avsm_connect_audio_playback(AVSM_AUDIO_OUTPUT_GRAPH* audioPlayback);
int32_t avsm_disconnect_audio_playback(AVSM_AUDIO_OUTPUT_GRAPH* audioPlayback);
// Selector 0 the primary decoder, 1 the secondary, any other nothing.
int32_t avsm_connect_pcm_decode(AVSM_DIGITAL_AUDIO_DECODE* pcmDecode, uint32_t selector, uint32_t dmxHandle);
int32_t avsm_disconnect_pcm_decode(AVSM_DIGITAL_AUDIO_DECODE* pcmDecode, uint32_t dmxHandle);
int32_t avsm_connect_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, const HWL_HANDLE* pidFilter, uint32_t dmxHandle);
int32_t avsm_disconnect_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, const HWL_HANDLE* pidFilter, uint32_t dmxHandle);
int32_t avsm_connect_digital_spdif(AVSM_DIGITAL_GRAPH* graph, uint32_t spdifMode);
int32_t avsm_disconnect_digital_spdif(AVSM_DIGITAL_GRAPH* graph, uint32_t spdifMode);
int32_t avsm_connect_analog_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode);
int32_t avsm_disconnect_analog_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode);
int32_t avsm_connect_hdmi_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode);
int32_t avsm_disconnect_hdmi_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode);

// What the analogue sound's disconnections read: the input type and the
// audio record of the source whose sound was connected to the TV output.
struct AVSM_TV_AUDIO_RECORD {
  uint32_t inputType;
  const struct AudioSignalInfo* signalInfo;
};
int32_t avsm_connect_analog_pcm_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, const AVSM_INSTANCE_CONTEXT* avsm);
int32_t avsm_disconnect_analog_pcm_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, const AVSM_TV_AUDIO_RECORD* tvAudio);
int32_t avsm_connect_analog_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, AVSM_ANALOG_AUDIO_DECODE* pcmDecode,
                                         const AVSM_INSTANCE_CONTEXT* avsm);
int32_t avsm_disconnect_analog_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, AVSM_ANALOG_AUDIO_DECODE* pcmDecode,
                                            const AVSM_TV_AUDIO_RECORD* tvAudio);
int32_t avsm_connect_hdmi_ac3_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, AVSM_SPDIF_DECODE* spdifDecode);
int32_t avsm_disconnect_hdmi_ac3_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, AVSM_SPDIF_DECODE* spdifDecode,
                                        const void* unused);
int32_t avsm_connect_hdmi_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode);
int32_t avsm_disconnect_hdmi_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode);

// ---- Video memory regions ---------------------------------------------------------------------------

// Region 1 (13.5 MB) at the pool's offset, region 2 (18.5 MB) after it.
inline constexpr uint32_t AVSM_REGION1_BYTES = 0xD80000;
inline constexpr uint32_t AVSM_REGION2_BYTES = 0x1280000;
inline constexpr int32_t AVSM_VMEM_BAD_REGION = 7;
inline constexpr int32_t AVSM_VMEM_REGION2_IN_USE = 2;

struct AVSM_VMEM_REGIONS {
  uint32_t base1, base2;
  uint32_t next1, next2;
  uint32_t used1, used2;
};
extern AVSM_VMEM_REGIONS g_avsmRegions;

void avsm_vmem_init(uint32_t poolOffset);
int32_t avsm_vmem_alloc(uint32_t* offset, void** address, uint32_t size, uint32_t alignment, uint32_t region);
int32_t avsm_vmem_reset(uint32_t region);
uint32_t avsm_vmem_base();
// Bytes in use, or 7 for another region.
uint32_t avsm_vmem_used(uint32_t region);
int32_t avsm_vmem_set_used(uint32_t region, uint32_t bytes);
// A block that would pass the end of the 32 MB pool is refused with 6 and
// changes nothing: past it lies video memory the module does not own.
inline constexpr uint32_t AVSM_POOL_BYTES = 0x2000000;

// ---- Capture configuration ------------------------------------------------------------------------

// Scale factors have 20 fraction bits: 0x100000 is 1.0.
inline constexpr uint32_t AVSM_SCALE_ONE = 0x100000;
inline constexpr uint32_t AVSM_SCALE_1920_TO_1408 = 1429876;
inline constexpr uint32_t AVSM_SCALE_PIP_1920 = 0x180000;  // 1.5
// The digital decoder's compressed-data FIFO.
inline constexpr uint32_t AVSM_VDC_FIFO_BYTES = 0x140000;
// Where the packed layout also leaves its first buffer's offset.
inline constexpr uint32_t AVSM_PACKED_BUFFER_REG = 0x3B2C;
// Line-buffer source kinds.
inline constexpr uint32_t AVSM_LB_SOURCE_CAPTURE = 20;
inline constexpr uint32_t AVSM_LB_SOURCE_DECODER = 21;
inline constexpr uint32_t AVSM_LB_SD_FIELD_FEATURES = 0x409;

// The decoder's picture size as its resolution report gives it.
struct AVSM_PICTURE_SIZE {
  uint16_t width;
  uint16_t height;
};
static_assert(sizeof(AVSM_PICTURE_SIZE) == 4);

// The capture of the handle's instance set up for a new signal: port,
// clocks, colour conversion, scaler, rectangles, field detection, buffers
// and aspect. 4 for a bad handle, 14 for a null record, else 0; a signal
// with no size, or an instance without an analogue video copy, changes
// nothing.
int32_t ConfigVideoCaptureProperties(uint32_t handle, const struct VideoSignalInfo* info);
// Stops the capture and sets its colour conversion and horizontal scaler for
// the signal; afterwards the capture uses the planar layout. 4 or 0.
int32_t avsm_config_capture_scaler(uint32_t handle, const struct VideoSignalInfo* info);
// 0 when the reduced PIP capture is to be used, else 1.
int32_t avsm_use_full_capture(uint32_t instance, const struct VideoSignalInfo* info);
int32_t avsm_reset_planar_capture_buffers(uint32_t instance);
int32_t avsm_reset_packed_capture_buffers(uint32_t instance);
int32_t ResetPIPPackedCaptureBuffers(uint32_t instance);
// Sizes, places and programs the output's line buffer for a picture of the
// source kind (20 capture, 21 decoder) in window 1 (primary) or 2 (PIP).
int32_t avsm_set_line_buffer(uint32_t kind, uint32_t window, AVSM_VIDEO_OUTPUT_GRAPH* graph, uint32_t width,
                             uint32_t height, uint32_t field);
// The digital decoder's FIFO, frame stores and line buffer for a picture size. 4 or 0.
int32_t avsm_config_digital_video_buffers(uint32_t handle, const AVSM_PICTURE_SIZE* size);
bool avsm_is_standard_resolution(const struct VideoSignalInfo* info);
bool avsm_is_supported_video_format(const struct VideoSignalInfo* info);
bool avsm_is_large_picture(const struct VideoSignalInfo* info);
int32_t avsm_enable_field_callback(uint32_t instance);
int32_t avsm_disable_field_callback(uint32_t instance);
int32_t avsm_start_video_delay(uint32_t instance);
int32_t avsm_stop_video_delay(uint32_t instance);
// The capture's per-field report (cookie: the instance context).
void VideoCaptureFieldCompleteCallback(void* instance, uint32_t value, uint32_t* payload);

// ---- Windows, crop, blanking and the VCR encoder ------------------------------------------------

// Overlay user-option bits the window set-up changes.
inline constexpr uint32_t AVSM_OVL_OPTION_CROP = 0x00000200;
inline constexpr uint32_t AVSM_OVL_OPTION_ANAMORPHIC = 0x00020000;
inline constexpr uint32_t AVSM_OVL_OPTION_ALWAYS = 0x00100000;
inline constexpr uint32_t AVSM_OVL_OPTION_MODE = 0x20000000;
inline constexpr uint32_t AVSM_PATH_FORMAT_BLANK = 0x04;  // the path's pathState flag
inline constexpr int32_t AVSM_NOT_BLANKED = -5;
inline constexpr uint32_t AVSM_PROTECTION_BLOCK_BYTES = 17;

// The destination, options and crop of a window's overlay for the
// instance's signal. 0.
int32_t avsm_apply_video_window(uint32_t instance, AVSM_VIDEO_OUTPUT_GRAPH* graph);
// The aspect-keeping destination and crop of a window from its source
// window alone (a source without a size changes nothing). 0.
int32_t avsm_fit_window_to_aspect(AVSM_VIDEO_OUTPUT_GRAPH* graph);
bool avsm_rect_within(const HWL_RECT* outer, const HWL_RECT* inner);
int32_t avsm_apply_anamorphic_rules(uint32_t instance);
// Window mask: bit 0 primary, bit 1 PIP, bit 2 VCR; blank 1, unblank 0. 0.
int32_t avsm_blank_windows(uint32_t instance, uint32_t mask, uint32_t blank);
// On 1 blanks the path's windows for a format change; off 0 unblanks those
// the user has not blanked: 0, or -5 when they were not blanked for one.
int32_t avsm_blank_for_format_change(uint32_t instance, uint32_t on);
// The primary line buffer's motion/film detection switched on or off
// (nothing without a line buffer). 0.
int32_t avsm_set_primary_mfd(uint32_t handle, uint32_t enable);
// The VCR encoder's analogue-protection level (0 off). 0.
int32_t avsm_set_analog_protection(HWL_HANDLE display, uint32_t level);
// The encoder parameter block of a level (levels above 3 take the fourth).
const uint8_t* avsm_protection_block(uint32_t level);

// ---- Lip-sync ------------------------------------------------------------------------------------

inline constexpr uint32_t AVSM_MAX_VIDEO_DELAY_MS = 200;
inline constexpr uint32_t AVSM_MAX_FIFO_LAG = 0xFC00;
inline constexpr int32_t AVSM_PTS_TICKS_PER_MS = 90;
// Where the board's output configuration keeps the audio delay (a
// single-precision number, in thousandths of a millisecond) and the board's
// audio record its sample word-length code.
inline constexpr uint32_t AVSM_AUDIO_DELAY_WORD = 1;

// The overlay's video-delay report of a window (cookie: the window index):
// the sound is delayed by as much.
void VideoDelayCallback(void* window, const uint32_t* delay, uint32_t notice, uint32_t name);
// The FIFO lag for a delay on the PCM chain (mask bit 0) and the S/PDIF
// chain (bit 1) of an analogue instance. 0.
int32_t avsm_set_fifo_lag(uint32_t instance, uint32_t delayMs, uint32_t mask);
// The lag in bytes a delay gives for the instance's sound.
uint32_t avsm_fifo_lag_bytes(const AVSM_INSTANCE_CONTEXT* ctx, uint32_t delayMs);
void avsm_reset_i2so_irq_counter(HWL_HANDLE i2so);

// ---- Memory ------------------------------------------------------------------------------------------

// The module's counting allocator: video memory on channel 18 with the
// alignment and flags, named for the memory report; adds the size to
// g_avsmVideoMemTotal. The CPU address, or null.
void* avsm_video_mem_alloc(uint32_t size, uint32_t alignment, uint32_t flags, uint32_t* offset, const char* name);
int32_t AVSM_ReleaseMemory();

// ---- Streams ---------------------------------------------------------------------------------------

// A digital instance's parts started (each present stopped one, in the
// order video, line out, S/PDIF, main audio) and stopped by mask (video,
// main audio, line out, S/PDIF); 0xFF also leaves streamState 3. 0.
int32_t avsm_start_digital(AVSM_INSTANCE_CONTEXT* avsm);
int32_t avsm_stop_digital(AVSM_INSTANCE_CONTEXT* avsm, uint32_t mask);
// The PIDs stored and written to the filters of the present copies; nothing
// starts or stops. 0.
int32_t avsm_set_pids(AVSM_INSTANCE_CONTEXT* avsm, const AvsmSelectedPids* pids);
int32_t avsm_set_audio_pid(AVSM_INSTANCE_CONTEXT* avsm, uint32_t audioPid);
// The decoder's frame-completion reports on; off only while streamState is
// 1, clearing frameReports. 0.
int32_t avsm_enable_frame_reports(AVSM_INSTANCE_CONTEXT* avsm);
int32_t avsm_disable_frame_reports(AVSM_INSTANCE_CONTEXT* avsm);
// The stop sequences' drain of a stream interface: answers 0 at once.
int32_t avsm_drain_fifo(HWL_HANDLE si, uint32_t timeoutMs);
// The audio decoder's PTS-extracted notification: every tenth one samples
// the decoder's PTS and frame header (and the S/PDIF sync status).
void PCMSyncLogADCComponent(HWL_HANDLE adc, uint32_t events, void* instance);
// An analogue instance's parts started and stopped, as the digital ones.
int32_t avsm_start_analog(AVSM_INSTANCE_CONTEXT* avsm);
int32_t avsm_stop_analog(AVSM_INSTANCE_CONTEXT* avsm, uint32_t mask);
// The picture on (the first window only) and off (every window) at the
// display and the overlay; already so calls no setter. 0.
int32_t avsm_enable_picture(AVSM_INSTANCE_CONTEXT* avsm);
int32_t avsm_disable_picture(AVSM_INSTANCE_CONTEXT* avsm);

// ---- Display format and output switch ----------------------------------------------------------

// The name of a display format ("who knows" for one the table lacks).
const char* avsm_video_format_name(uint32_t format);
// The primary output's format chosen from the board's output kind and panel code. 0.
int32_t avsm_select_panel_format();
void avsm_enable_primary_display();

// ---- Callbacks and the monitor thread ------------------------------------------------------------

// The video decoder's reports (cookie: the instance context): a completed
// picture, a decoding error, and a change of the picture's resolution.
int VideoDecoderFrameCompleteCallback(void* instance, void* payload);
int VideoDecoderErrorCallback(void* instance, void* payload);
int VideoDecoderResolutionChangeCallback(void* instance, void* payload);
// The wait of the monitor thread's pass in milliseconds (-1 without limit)
// as the kernel's ticks (100 a second, rounded up).
int32_t avsm_monitor_ticks(int32_t milliseconds);

// The display's genlock events: nothing to do.
void DisplayGenLockCallback(HWL_HANDLE display, const uint32_t* payload);
// The per-output monitor thread (its monitor record), and what one of its
// passes does with the record once a start or a callback signalled it or
// its wait ran out: the wait before the next pass in milliseconds (-1
// without limit). The pass runs under the module mutex and the record's.
void avsm_thread(void* record);
// The stop hook of a monitor thread (its record the argument), entered in
// the module's chip context: the chip's last close in the process ends the
// thread, which would otherwise wait on the closed device's events.
void avsm_monitor_stop_hook(void* record);
int32_t avsm_monitor_pass(AVSM_MONITOR* monitor, int32_t signalled, int32_t wait);
// Board event 2 (a console line) and 16 (an HDMI information change).
int avsm_dbg_command(void* cookie, uint32_t event, const void* payload, uint32_t length);
int avsm_hdmi_info_event(void* cookie, uint32_t event, const void* payload, uint32_t length);
