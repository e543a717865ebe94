// The audio/video stream manager's entries that the middleware calls: the
// start-up entries, the instances with their input, streams and sinks, the
// output windows and configurations, the picture and sound settings, the
// signal records and adjustments of computer and component inputs, the
// photo overlay and the display mode. Every entry that takes a handle takes
// the instance's handle (module 7 in the low byte) first and answers 0, or 4
// for a handle that is not an open instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"

// ---- Start-up ----------------------------------------------------------------------

// Creates the stream manager's memory pool and FIFOs in video memory (the
// middleware passes 1; the word is not looked at): 0, 6 when an allocation
// fails, 74 when they exist already.
int32_t AVSM_InitMemory(uint32_t flag);
// Keeps the output's rate word (the audio part's first word of the output
// configuration: the presentation-time offset in 90 kHz ticks) and the FIFO
// size derived from it. 0.
int32_t AVSM_SetRateParameter(uint32_t rate);

// ---- Configurations ----------------------------------------------------------------

// First code of AVSM_Configure: what is configured.
inline constexpr uint32_t AVSM_VIDEOOUTPUT_CONFIGURE = 0;
inline constexpr uint32_t AVSM_AUDIOOUTPUT_CONFIGURE = 1;
// Audio output configurations: the two S/PDIF output formats.
inline constexpr uint32_t AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED = 115;  // compressed pass-through
inline constexpr uint32_t AVSM_AUDIOOUTPUT_SPDIF_PCM = 116;

// Configures one output of the instance: `what` is one of the two codes
// above, `code` the configuration, `values` the caller's configuration words
// (read from the second word on) or null. Unknown codes do nothing. 0 or 4.
int32_t AVSM_Configure(uint32_t handle, uint32_t what, uint32_t code, uint32_t* values);

// ---- Sound ---------------------------------------------------------------------------

// BTSC modes.
inline constexpr uint32_t AVSM_BTSC_MONO = 1;
inline constexpr uint32_t AVSM_BTSC_STEREO = 2;
inline constexpr uint32_t AVSM_BTSC_SAP = 4;  // second audio programme

int32_t AVSM_SetBtscMode(uint32_t handle, uint32_t mode);

// The audio signal record of an analogue instance (a digital instance
// leaves *info untouched). 0, 4, or 14 for a null record.
int32_t AVSM_GetAudioSignalInfo(uint32_t handle, AudioSignalInfo* info);
// The audio signal record given to an analogue instance (a digital one keeps
// its own). 0, 4, or 14 for a null record.
int32_t AVSM_SetAudioSignalInfo(uint32_t handle, const AudioSignalInfo* info);

// The digital audio's stream status: coding, channel mode and a third code
// (an analogue instance reports 2, 0, 0).
int32_t AVSM_GetAudioStreamStatus(uint32_t handle, uint32_t* coding, uint32_t* channel_mode, uint32_t* third);

// ---- Video ---------------------------------------------------------------------------

// The instance's video property record, fourteen words: what the video
// decoder's last resolution change reported (also the payload of the
// stream manager's "video property updated" engine event).
struct AvsmVideoProperties {
  uint32_t transaction_id;
  uint32_t display_format;    // the display format chosen for the decoded picture
  uint32_t video_resolution;  // the display's resolution word
  uint32_t aspect_code;       // the decoder's aspect code
  uint32_t display_aspect;    // the display's aspect ratio
  uint32_t interlaced;        // 1 for an interlaced picture
  uint32_t frame_rate_code;   // the decoder's
  uint32_t width;             // a reported 704 counts as 720
  uint32_t height;
  int32_t channel_major;
  int32_t channel_minor;
  uint32_t buffer_mismatch;  // the decoder's buffers were set up for the other size class
  uint32_t signal_changed;   // meaningful in the event payload only
  uint32_t reserved;         // 0
};
static_assert(offsetof(AvsmVideoProperties, interlaced) == 20);
static_assert(offsetof(AvsmVideoProperties, width) == 28);
static_assert(offsetof(AvsmVideoProperties, channel_major) == 36);
static_assert(offsetof(AvsmVideoProperties, signal_changed) == 48);
static_assert(sizeof(AvsmVideoProperties) == 56);

int32_t AVSM_GetVideoProperties(uint32_t handle, AvsmVideoProperties* properties);

// Reserves the stream manager's 32 MB video-memory window (0x2000000
// bytes, 4096-byte aligned: region 1 emptied and the whole pool taken from
// its start under the module mutex; every call hands out the same block) and
// answers its process address and its size; before the pool exists, null
// and 0. 0.
inline constexpr uint32_t AVSM_VIDEO_MEMORY_BYTES = 0x2000000;
int32_t AVSM_GetVideoMemory(void** address, uint32_t* size);

// The picture record the stream manager aligns in video memory.
struct AvsmPictureRecord {
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  uint32_t kind;    // data format: 6 aligns to 1024 bytes, any other to 2048
  uint32_t unused;
  uint8_t* buffer;
};
static_assert(sizeof(AvsmPictureRecord) == 20);
static_assert(offsetof(AvsmPictureRecord, buffer) == 16);

// *buffer = the record's buffer moved up to the next multiple of 1024 bytes
// (kind 6) or 2048 bytes (other kinds) from the base of video memory;
// *stride = the width rounded up to a multiple of 128. Answers 0.
int AVSM_AlignVideoBuffer(const AvsmPictureRecord* record, uint8_t** buffer, uint32_t* stride);

// ---- Instances and their streams -------------------------------------------------------

// The resources an instance is opened with (the source profile's words).
struct AvsmDigitalResource {
  int32_t resource;
};
struct AvsmAnalogResource {
  int32_t resource;
  int32_t word2;
};
static_assert(sizeof(AvsmDigitalResource) == 4 && sizeof(AvsmAnalogResource) == 8);

// Opens the instance of `instance` code (0 to 3; the first call builds the
// module): *handle := its handle. 0, 4 for a null handle pointer, 13 when
// the module record cannot be allocated, 21 for another instance code.
int32_t AVSM_Initialize(int32_t instance, const AvsmDigitalResource* digital, const AvsmAnalogResource* analog,
                        uint32_t* handle);
// Closes the graphs and releases the memory; the module record stays. 0 or 4.
int32_t AVSM_Terminate(uint32_t handle);
// Binds the instance to a board path; handle 0 releases the path.
int32_t AVSM_SetInputSource(uint32_t handle, int32_t board_path);
int32_t AVSM_Start(uint32_t handle);
inline constexpr uint32_t AVSM_STREAM_STOP_MAIN_AUDIO = 26;
inline constexpr uint32_t AVSM_STREAM_STOP_ALL = 255;
int32_t AVSM_Stop(uint32_t handle, uint32_t selector);
// 1 parks the instance for standby (picture off, stream state 4, PIDs 0);
// 0 wakes it (picture on, stream state 3).
int32_t AVSM_EnableStream(uint32_t handle, int32_t enable);
int32_t AVSM_EnableSPDIF(uint32_t handle, int32_t enable);

// A channel {major, minor} and the PIDs selected to play it, each 0x1FFF
// when none.
struct AvsmChannel {
  int32_t major;
  int32_t minor;
};
struct AvsmSelectedPids {
  uint32_t audio_pid;
  uint32_t video_pid;
  uint32_t pcr_pid;
};
static_assert(sizeof(AvsmChannel) == 8 && sizeof(AvsmSelectedPids) == 12);

// Keeps the transaction id and the channel; with PIDs on a digital instance
// programs the PID filters and starts decoding again.
int32_t AVSM_SetChannel(uint32_t handle, uint32_t transaction_id, const AvsmChannel* channel,
                        const AvsmSelectedPids* pids, uint32_t audio_kind);
int32_t AVSM_SetAudioChannel(uint32_t handle, uint32_t audio_pid, uint32_t audio_kind);

// ---- Sinks, blanking and mutes ---------------------------------------------------------------

inline constexpr uint32_t AVSM_VIDEOSINK_CONNECT_PRIMARY = 0;
inline constexpr uint32_t AVSM_VIDEOSINK_CONNECT_PIP = 1;
inline constexpr uint32_t AVSM_VIDEOSINK_CONNECT_VCR = 2;
inline constexpr uint32_t AVSM_VIDEOSINK_DISCONNECT_PRIMARY = 240;
inline constexpr uint32_t AVSM_VIDEOSINK_DISCONNECT_PIP = 241;
inline constexpr uint32_t AVSM_VIDEOSINK_DISCONNECT_VCR = 242;
int32_t AVSM_VideoSink(uint32_t handle, uint32_t sink, uint32_t vcbus);

inline constexpr uint32_t AVSM_AUDIOSINK_CONNECT_TV = 0;
inline constexpr uint32_t AVSM_AUDIOSINK_CONNECT_LINEOUT = 1;
inline constexpr uint32_t AVSM_AUDIOSINK_DISCONNECT_TV = 240;
inline constexpr uint32_t AVSM_AUDIOSINK_DISCONNECT_LINEOUT = 241;
int32_t AVSM_AudioSink(uint32_t handle, uint32_t sink, int32_t enable, uint32_t sample_rate);

// Windows of the output: 0 the primary (main) window, 1 the PIP window.
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PRIMARY = 0;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PIP = 1;
// Switches the PIP output on (it takes the primary's line buffer, which
// board control is told, and shows its overlay above the primary's, blanked)
// or off (the line buffer given back); any other output does nothing. 0 or 4.
int32_t AVSM_SetVideoOutput(uint32_t handle, uint32_t output, int32_t on);

inline constexpr uint32_t AVSM_BLANKVIDEO_MAIN = 1;
inline constexpr uint32_t AVSM_BLANKVIDEO_PIP = 2;
inline constexpr uint32_t AVSM_BLANKVIDEO_VCR = 4;
// Keeps each selected window's request; while the path is blanked for a
// format change the request is only kept, and that blank's end applies it.
int32_t AVSM_BlankVideo(uint32_t handle, uint32_t targets, int32_t enable);
// The VCR output's analogue-protection level (0 off), kept and applied to
// the encoder of the instance's VCR window; a raw CPC value, not kept.
inline constexpr uint32_t AVSM_MACROVISION_OFF = 0;
int32_t AVSM_EnableMacrovision(uint32_t handle, uint32_t level);
int32_t AVSM_SetMacrovisionCpc(uint32_t handle, uint32_t cpc);

// Audio select bits.
inline constexpr uint32_t AVSM_AUDIO_MAIN = 1;       // the main (speaker) mixer channel
inline constexpr uint32_t AVSM_AUDIO_SPDIF = 2;      // the S/PDIF output
inline constexpr uint32_t AVSM_AUDIO_SECONDARY = 4;  // the secondary (line-out) mixer channel
inline constexpr uint32_t AVSM_AUDIO_SUBWOOFER = 8;  // board destination 0x40 of the instance's path
inline constexpr uint32_t AVSM_AUDIO_ALL = 255;
// Mutes (non-zero) or unmutes each selected output the instance's sound
// reaches: for the speakers and the line output their board destination on
// path 0, then the mixer channel; an S/PDIF unmute in compressed
// pass-through first waits 1100 ms. 0 or 4.
int32_t AVSM_MuteAudio(uint32_t handle, uint32_t select, int32_t mute);
// The speakers' mute state as last set. 0 or 4.
int32_t AVSM_GetMute(uint32_t handle, uint32_t* muted);
// Blanks (1) or shows (0) the picture of the main window (select bit 1
// clear) or the PIP window (bit 1 set), and records it; the first word is
// not looked at. 0.
int32_t AVSM_MutePicture(uint32_t handle, uint32_t select, int32_t mute);

// ---- Windows and scaling -------------------------------------------------------------

// Video output configurations (AVSM_Configure with AVSM_VIDEOOUTPUT_CONFIGURE).
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PRIMARY_SCALING = 64;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_VCR_SCALING = 66;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PRIMARY_MFD = 80;  // or-ed with the enable flag
inline constexpr uint32_t AVSM_VIDEOOUTPUT_CLEAR_SCALING = 96;
// The same code as the stream manager acts on it: the primary window's stored crop applied again.
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PRIMARY_CROP = 96;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PRIMARY_SET_SCALING_PARAM = 112;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_PRIMARY_IMAGESCALING = 144;

// The primary window's scaling mode. 0 or 4.
int32_t AVSM_GetScalingMode(uint32_t handle, uint32_t* mode);
// The dual-window option 0 to 3 (0 single, 1 picture-in-picture, 2 and 3
// side by side). The window entries take 0 for no instance (the rectangle
// is then only kept); 14 for a window above 2 or a null rectangle.
int32_t AVSM_SetOutputOption(uint32_t option);
int32_t AVSM_GetOutputOption(uint32_t* option);
int32_t AVSM_GetVideoOutputWindow(uint32_t handle, uint32_t window, HWL_RECT* rect);
int32_t AVSM_SetVideoOutputWindow(uint32_t handle, uint32_t window, const HWL_RECT* rect);
int32_t AVSM_GetDestnationWindow(uint32_t handle, uint32_t window, HWL_RECT* rect);
// Exchanges the scalers of the main and the PIP instance: each source's
// decoder (or capture) goes to the other's overlay and is configured again
// for its last picture. 0 or 4.
int32_t AVSM_SwapVideoScalers(uint32_t main_handle, uint32_t pip_handle);
// 1 when the decoder or capture refused (the picture stays as it was), or
// for an instance that is neither a tuner's decoder nor a capture.
int32_t AVSM_SetVideoFreeze(uint32_t handle, int32_t freeze);
int32_t AVSM_GetVideoFreeze(uint32_t handle, int32_t* freeze);

// ---- Signal records ----------------------------------------------------------------------

// A capture rectangle of the video signal record.
struct AvsmCaptureRect {
  uint16_t top;
  uint16_t left;
  uint16_t height;
  uint16_t width;
  uint32_t reserved[2];
};
static_assert(sizeof(AvsmCaptureRect) == 16);

// The video signal record of an instance: five capture rectangles (the
// second one's top and left are the capture position), then the signal's
// resolution, rate, mode and condition words.
inline constexpr uint32_t AVSM_CAPTURE_RECTS = 5;
inline constexpr uint32_t AVSM_CAPTURE_POSITION = 1;  // the rectangle that holds the capture position
struct AvsmVideoSignalInfo {
  AvsmCaptureRect capture[AVSM_CAPTURE_RECTS];
  uint32_t capture_word;
  uint32_t width;
  uint32_t height;
  uint32_t rate;       // the signal's pixel-rate word
  uint32_t mode;       // 1 for a computer timing
  uint32_t condition;  // the stream manager's condition flag
};
static_assert(offsetof(AvsmVideoSignalInfo, capture_word) == 80);
static_assert(offsetof(AvsmVideoSignalInfo, width) == 84 && offsetof(AvsmVideoSignalInfo, rate) == 92);
static_assert(offsetof(AvsmVideoSignalInfo, condition) == 100);
static_assert(sizeof(AvsmVideoSignalInfo) == 104);

// A resolution record: scan kind (the interlace flag), width, height.
struct AvsmResolution {
  uint32_t scan;
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(AvsmResolution) == 12);

int32_t AVSM_GetVideoSignalInfo(uint32_t handle, AvsmVideoSignalInfo* info);
// Applies the picture properties for the signal (either record may be null;
// a pending signal of the path goes first): a digital instance's signal
// record and decoder buffers from the decoded format, an analogue one's
// capture; 14 for a signal the capture cannot take.
int32_t AVSM_SetVideoProperties(uint32_t handle, const AvsmVideoSignalInfo* info, const AvsmResolution* resolution);
// 1 for the standard resolutions 720 x 480, 1280 x 720, 1920 x 1080, 720 x
// 240, 720 x 288, 1920 x 540 and 1920 x 544.
int32_t AVSM_IsStandardResolution(const AvsmVideoSignalInfo* info);
// *present := 1 when the input shows a computer picture: VGA, or HDMI
// without a television timing (the height is not looked at).
int32_t AVSM_IsVideoPresent(uint32_t handle, uint32_t* present, uint32_t height);
// The picture-state word that the "picture ready" event carries.
int32_t AVSM_GetPictureState(uint32_t handle, uint32_t* state);

// The input signal record of an instance's audio.
struct AvsmInputSignalInfo {
  uint32_t sample_rate;
  uint32_t channel_info;
  uint32_t reselect_audio;  // 1: the board's audio source must be selected again
  uint32_t reserved;
};
static_assert(sizeof(AvsmInputSignalInfo) == 16);
// The HDMI sound last handed out by AVSM_GetInputSignalInfo becomes an
// analogue instance's audio record at the record's sample rate. 0, 4, 14.
int32_t AVSM_SetInputSignalInfo(uint32_t handle, const AvsmInputSignalInfo* info);
// *valid := 1 when the path holds an HDMI sound change not yet handed
// out, and the record (sample rate, the compressed flag as channel_info, a
// reselect when that flag differs from the instance's sound); each change is
// handed out once. 0, 4, or 14 for a null pointer.
int32_t AVSM_GetInputSignalInfo(uint32_t handle, uint32_t* valid, AvsmInputSignalInfo* info);

// The primary audio container (the MP3 player sets its sampling frequency). 0.
int32_t AVSM_GetAudioContainer(HWL_HANDLE* container);
// A digital instance's descrambler control word, passed to the demultiplexer. 0 or 4.
struct DmxKeyRecord;
int32_t AVSM_SetControlWord(uint32_t handle, uint32_t kind, const DmxKeyRecord* key);

// ---- Sound and picture settings ---------------------------------------------------------

// The volume is kept and, for select bit 0, written as the path's volume.
int32_t AVSM_SetVolume(uint32_t handle, uint32_t select, int32_t volume);
int32_t AVSM_GetVolume(uint32_t handle, int32_t* volume);
// Bass and treble answer 1 and write nothing while an equaliser preset is set.
int32_t AVSM_SetBass(uint32_t handle, int32_t value);
int32_t AVSM_SetTreble(uint32_t handle, int32_t value);
int32_t AVSM_SetBalance(uint32_t handle, int32_t value);
int32_t AVSM_SetEqualizerPreset(uint32_t handle, uint32_t preset);
int32_t AVSM_SetVolumeLevelling(uint32_t handle, int32_t enable);
// 1 surround, 2 BBE, any other neither; the one switched off is written first.
inline constexpr int32_t AVSM_ADVANCED_AUDIO_SURROUND = 1;
inline constexpr int32_t AVSM_ADVANCED_AUDIO_BBE = 2;
int32_t AVSM_SetAdvancedAudio(uint32_t handle, int32_t enable);
// *status: bit 0 mono, bit 1 stereo, bit 2 second audio programme; 15 for
// an instance that plays no analogue graph (*status stays mono).
int32_t AVSM_GetBtscMode(uint32_t handle, uint32_t* status);

inline constexpr uint32_t AVSM_DNC3_CM = 0;  // colour management
inline constexpr uint32_t AVSM_DNC3_DC = 1;  // dynamic contrast
inline constexpr uint32_t AVSM_DNC3_ON = 0;
inline constexpr uint32_t AVSM_DNC3_OFF = 1;
inline constexpr uint32_t AVSM_DNC3_FLESH_TONE = 3;
inline constexpr uint32_t AVSM_DNC3_BLUE_STRETCH = 4;
// `feature` (colour management only): first word the feature.
int32_t AVSM_SetDNC3(uint32_t handle, uint32_t block, uint32_t operation, const uint32_t* feature);

// ---- Computer and component inputs ----------------------------------------------------------

// Measured from captured frames of an analogue instance whose video sink
// is connected (a digital instance measures nothing): the clock (line
// length) correction, stored as path property 43, 0 unless its size is 2
// to 50 (the signal record is not used); the sampling phase with the least
// noise between frames, stored as path property 42.
int32_t AVSM_AutoClock(uint32_t handle, int32_t* clock, AvsmVideoSignalInfo* info);
int32_t AVSM_AutoPhase(uint32_t handle, int32_t* phase);
// Move the capture window to the source's first bright row and column; the
// record receives the instance's signal information with the found window
// (the instance's own keeps its window).
int32_t AVSM_AutoSync(uint32_t handle, AvsmVideoSignalInfo* info);
int32_t AVSM_YUVAutoSync(uint32_t handle, AvsmVideoSignalInfo* info);
// Re-applies the stored position offsets (path properties 40 and 41) to the
// capture window after a 150 ms wait.
int32_t AVSM_ApplyVgaAutoSyncOffset(uint32_t handle);
inline int32_t AVSM_SetVideoWindow(uint32_t handle) { return AVSM_ApplyVgaAutoSyncOffset(handle); }
// Clears an analogue instance's capture buffers to black: 0, 1 for a
// digital instance (nothing touched), 4.
int32_t AVSM_ClearVCMemory(uint32_t handle);
// The force flag of the "ppauto" debug command: 1 makes every component
// input adjust itself again.
int32_t avsm_dbg_ppauto_forced();

// ---- Photos on the video overlay -------------------------------------------------------------

// Scaling modes: 0 fits the source into the window with its aspect kept
// (bars), 5 shows it at its own size, centred, when it fits (else as 0), 7
// takes the window's stored mode; any other fills the whole window.
inline constexpr uint32_t AVSM_SCALING_FIT = 0;
inline constexpr uint32_t AVSM_SCALING_FILL = 1;
inline constexpr uint32_t AVSM_SCALING_NATIVE = 5;
inline constexpr uint32_t AVSM_SCALING_WINDOW = 7;
// The crop (the source mapped into the destination) and the destination of
// a source of width x height in the window (0 primary, 1 PIP, 2 VCR) for a
// scaling mode, on the window's display aspect (16:9 or 4:3); either out
// may be null. Changes nothing. 0.
int32_t avsm_compute_video_scaling(uint16_t width, uint16_t height, uint32_t window, uint32_t mode, HWL_RECT* crop,
                                   HWL_RECT* destination);
// The engine's photo scaling: sizes are packed 16-bit pairs (the low half
// the width, the high half the height); the photo fitted with its aspect
// into a destination of that size at (0, 0) on the primary display. 0.
int32_t avsm_compute_video_scaling(uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window,
                                   HWL_RECT* destination_window);

// A picture the media player has put into video memory.
struct AvsmPictureConfig {
  uint16_t ImageWidth;
  uint16_t ImageHeight;
  uint32_t DataFormat;       // the overlay's data format
  uint32_t scalingSelector;  // 2: the picture follows the window's scaling mode
  uint8_t* address;          // its CPU address in video memory
};
static_assert(sizeof(AvsmPictureConfig) == 16 && offsetof(AvsmPictureConfig, address) == 12);
// Programs the overlay of the primary window (flags bit 1 clear) or the PIP
// window (bit 1 set) for the picture `source` (an AvsmPictureConfig): its
// format, size and offset, the options of a picture, and the destination
// and source crop. The two rectangles come by value, each as two words
// (top and left, height and width: the low half the first); the first two
// words are not looked at. Takes no lock. 0.
int32_t avsm_set_overlay_source(uint32_t handle, uint32_t format, uint32_t flags, const void* source,
                                uint32_t source_position, uint32_t source_size, uint32_t destination_position,
                                uint32_t destination_size);

// ---- Path reconfiguration and display mode -------------------------------------------------

struct InputConfig;  // board control's input configuration
// Reconfigures the instance's video path for an input mode: 1 the digital
// transport input (from the configuration's words; the PIDs cleared), 2 the
// window's picture cleared, 4 a picture (`config` an AvsmPictureConfig)
// scaled into the window of bit 1 of `destinations`; 0 and 240 to 244 only
// store. A non-zero handle keeps the path word, transaction, destinations
// and (but for a picture) the configuration and its signal records; handle
// 0 works on instance 0 and keeps nothing. 0, 4, or 14 for another mode.
int32_t AVSM_ReconfigureVideoPath(uint32_t handle, int32_t source, uint32_t transaction_id, int32_t input_mode,
                                  const InputConfig* config, uint32_t destinations);
// Stops the capture, sets the signal's window and starts it again.
int32_t AVSM_RestartCapture(uint32_t handle);

// The second and third words of AVSM_SwitchSetPlatform: a word that must be
// 0, and the change's code, its kind in the high four bits (0x10 aspect
// ratio, 0x20 output format) and its window in the low four.
inline constexpr uint32_t AVSM_VIDEOOUTPUT_SETPLATFORM = 0;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_ASPECT_RATIO = 0x10;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_FORMAT = 0x20;  // of window 0, the primary
// Sets the primary display's mode at run time for the 480, 720 and 1080
// formats (14, 38, 39, 54, 15, 40, 41, 20, 46, 48, 23, 49, 51, 131, 133): 0,
// or 15 for any other format, which changes nothing. The first two words
// are not examined.
int32_t AVSM_DynSetDisplayMode(uint32_t handle, uint32_t output, uint32_t code);
// The display PLL of the output's window set for the format. 0.
int32_t AVSM_SetPLL(uint32_t handle, uint32_t output, uint32_t code);
// values: two words, the aspect ratio and the output format. An aspect
// ratio is applied with the window's overlay muted meanwhile; an output
// format takes a digital instance's graph through a full stop, the display
// chain unwired, set up again and rewired, and a start. On a window with
// nothing connected the value is only stored. 0, 4 bad handle, 14 a
// non-zero second word or an unknown code.
int32_t AVSM_SwitchSetPlatform(uint32_t handle, uint32_t what, uint32_t format, const uint32_t* values);

// ---- The scan's previews -----------------------------------------------------------------

// A channel the channel scan wants to see shown: its streams and the
// tuner input it comes from.
struct AvsmPlayRequest {
  uint32_t audio_pid;
  uint32_t video_pid;
  uint32_t pcr_pid;
  int32_t major;
  int32_t minor;
  uint32_t audio_type;
  InputConfig input;  // the tuner input's configuration
  int32_t tuner;      // board control's tuner path
};
static_assert(offsetof(AvsmPlayRequest, input) == 24 && sizeof(AvsmPlayRequest) == 252);
// Called once, from the stream manager's thread, when a preview has shown
// what the channel carries.
using AvsmPreviewDone = void (*)(uint32_t audio_present, uint32_t video_present, void* context, int32_t major,
                                 int32_t minor);
// Starts showing the channel on the scan path with instance 0, set up from
// scratch (its path, transport input, main window, 1080 buffers, TV sound
// and PIDs); `done` follows from the path's monitor thread. 0.
int32_t AVSM_PlayChannel(const AvsmPlayRequest* request, AvsmPreviewDone done, void* context, int32_t major,
                         int32_t minor);
// Stops the preview path and disconnects its video and audio sinks.
int32_t AVSM_StopAndDisconnect();
// Disconnects the scan instance's video sink and both audio sinks.
int32_t AVSM_ReleaseScanInstance();

// ---- Engine events ---------------------------------------------------------------------

// The engine events the stream manager's thread posts to a path's queue
// (each payload begins with the transaction id it belongs to).
inline constexpr uint32_t AVSM_EVENT_PICTURE_READY = 6;      // 32 bytes, second word the picture state
inline constexpr uint32_t AVSM_EVENT_NO_PICTURE = 7;         // 32 bytes
inline constexpr uint32_t AVSM_EVENT_VIDEO_PROPERTY = 8;     // AvsmVideoProperties
inline constexpr uint32_t AVSM_EVENT_VC_VIDEO_PROPERTY = 9;  // AvsmVcVideoProperty
inline constexpr uint32_t AVSM_EVENT_AUDIO_PROPERTY = 10;    // 4 bytes
struct AvsmPictureEvent {
  uint32_t transaction_id;
  uint32_t picture_state;
  uint32_t reserved[6];
};
struct AvsmVcVideoProperty {
  uint32_t transaction_id;
  uint32_t kind;
  uint32_t supported;
};
static_assert(sizeof(AvsmPictureEvent) == 32 && sizeof(AvsmVcVideoProperty) == 12);
