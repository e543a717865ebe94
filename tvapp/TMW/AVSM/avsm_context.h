// The stream manager's own data: the one module record behind gpAVSM with
// its instance contexts, the decode and output graphs whose handles
// initialisation fills (the templates an instance copies while its sinks
// are connected), the memory table of the pool and FIFOs, the per-output
// monitor records, the module's constants and result codes, and the
// failure line that every failing chip-library call prints before the
// caller goes on with its next step.
//
// Everything here is module-internal; the middleware sees AVSM.h only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

// The words the authors' calls pass as flags (and the failure lines show).
inline constexpr uint32_t TRUE = 1;
inline constexpr uint32_t FALSE = 0;

// ---- Handles, instances and results ---------------------------------------------------

inline constexpr uint32_t AVSM_MODULE_ID = 7;
inline constexpr uint32_t AVSM_INSTANCES = 4;

// The instance byte of a stream-manager handle, and the handle of an instance.
constexpr uint32_t avsm_instance_of(uint32_t handle) { return (handle >> 8) & 0xFF; }
constexpr uint32_t avsm_handle_of(uint32_t instance) { return (instance << 8) | AVSM_MODULE_ID; }
constexpr bool avsm_is_module_handle(uint32_t handle) { return (handle & 0xFF) == AVSM_MODULE_ID; }

inline constexpr uint32_t AVSM_GRAPH_ANALOG = 1;
inline constexpr uint32_t AVSM_GRAPH_DIGITAL = 2;
// Instances 0 and 2 play digital graphs, 1 and 3 analogue ones.
constexpr uint32_t avsm_graph_of(uint32_t instance) { return (instance & 1) ? AVSM_GRAPH_ANALOG : AVSM_GRAPH_DIGITAL; }

inline constexpr int32_t AVSM_SUCCESS = 0;
inline constexpr int32_t AVSM_ERROR_BAD_HANDLE = 4;
inline constexpr int32_t AVSM_ERROR_NO_VIDEO_MEMORY = 6;
inline constexpr int32_t AVSM_ERROR_NO_RECORD = 13;
inline constexpr int32_t AVSM_ERROR_UNKNOWN_CODE = 14;
inline constexpr int32_t AVSM_ERROR_GRAPH_KIND = 15;
inline constexpr int32_t AVSM_ERROR_INSTANCE = 21;
inline constexpr int32_t AVSM_ERROR_ALREADY_DONE = 74;

// Record indexes.
inline constexpr uint32_t AVSM_VIDEO_DECODE_1 = 0;
inline constexpr uint32_t AVSM_VIDEO_DECODE_2 = 1;
inline constexpr uint32_t AVSM_AUDIO_DECODE_1 = 0;
inline constexpr uint32_t AVSM_AUDIO_DECODE_2 = 1;
inline constexpr uint32_t AVSM_VIDEOOUTPUT_VCR = 2;
inline constexpr uint32_t AVSM_VIDEOOUTPUTS = 3;
inline constexpr uint32_t AUDIOOUTPUT_TV = 0;
inline constexpr uint32_t AUDIOOUTPUT_LINEOUT = 1;
inline constexpr uint32_t AVSM_AUDIOOUTPUTS = 2;
inline constexpr uint32_t AVSM_PATHS = 2;  // APP_MAIN, APP_PIPPOP

// Instance stream states.
inline constexpr uint32_t AVSM_STREAM_RUNNING_AUDIO_ONLY = 0;
inline constexpr uint32_t AVSM_STREAM_RUNNING = 1;
inline constexpr uint32_t AVSM_STREAM_PIDS_STORED = 2;
inline constexpr uint32_t AVSM_STREAM_STOPPED = 3;
inline constexpr uint32_t AVSM_STREAM_STANDBY = 4;
inline constexpr uint32_t AVSM_STREAM_INITIALISED = 5;

inline constexpr uint32_t AVSM_NO_PID = 0x1FFF;
// noVideo while the service's video PID is 0x1FFF.
inline constexpr uint32_t AVSM_NO_VIDEO = 2;

// The parts a stop selects (AVSM_STREAM_STOP_ALL, 0xFF, selects every part
// and leaves the instance stopped); bit 0x04 selects nothing.
inline constexpr uint32_t AVSM_STOP_VIDEO = 0x01;
inline constexpr uint32_t AVSM_STOP_MAIN_AUDIO = 0x02;
inline constexpr uint32_t AVSM_STOP_SPDIF = 0x08;
inline constexpr uint32_t AVSM_STOP_LINE_OUT = 0x10;

// ---- Component names and settings the stream manager passes ------------------------------

// Stream interfaces.
inline constexpr uint32_t AVSM_DIGITAL_INSTANCE1_PRIMARY_VIDEO_SI = 1;
inline constexpr uint32_t AVSM_DIGITAL_INSTANCE1_PRIMARY_AUDIO_SI = 2;
inline constexpr uint32_t AVSM_DIGITAL_INSTANCE1_PRIMARY_SPDIF_SI = 3;
inline constexpr uint32_t AVSM_ANALOG_DIGITAL_PRIMARY_AUDIO_SI_APR_DEST = 6;
inline constexpr uint32_t AVSM_ANALOG_DIGITAL_PRIMARY_AUDIO_SI_APR_SRC = 7;
inline constexpr uint32_t AVSM_HDMI_AC3_APREPROC_SI = 9;
// System time clocks.
inline constexpr uint32_t AVSM_DIGITAL_INSTANCE1_VIDEO_STC = 1;
inline constexpr uint32_t AVSM_DIGITAL_INSTANCE1_PRIMARY_AUDIO_STC = 11;
// Audio.
inline constexpr uint32_t AVSM_PRIMARY_AUDIO_CONTAINER = 0x10001;
inline constexpr int32_t AVSM_AUDIO_CONTAINER_MULTIPLIER = 256;
inline constexpr uint32_t DEFAULT_ANALOG_PRIMARY_PARSER = 2;  // the primary audio processor
inline constexpr uint32_t DEFAULT_AM_MAXVOLUMELEVEL = 1000;
inline constexpr uint32_t DEFAULT_AM_VOLUME_STEP = 5;
inline constexpr uint32_t DEFAULT_AM_CHANNEL = 15;
inline constexpr uint32_t AVSM_AUDIO_DESTINATION_40 = 0x40;  // the board destination of mute bit 0x08
inline constexpr uint32_t DEFAULT_AUDIO_SYNC_THRESHOLD = 4500;
inline constexpr uint32_t DEFAULT_AADC_RAMPING_PERIOD = 40;
inline constexpr uint32_t AVSM_AADC_CLOCK_MULTIPLE_256 = 4;  // the clock-multiple code of 256 x fs
inline constexpr uint32_t APR_PREPROC_NUMBEROF_DESTINATION_BUFFERS = 16;
inline constexpr uint32_t AVSM_AP_STREAM_PCM = 1024;  // the audio processors' PCM stream type
// Digital decoding.
inline constexpr uint32_t AVSM_VDC_STREAM_TYPE = 0x400001;
inline constexpr uint32_t AVSM_VDC_ERROR_CONCEAL = 0x160004F2;
inline constexpr uint32_t DEFAULT_STC_VIDEOCLKSRC = 6;
inline constexpr uint32_t DEFAULT_STC_AUDIOCLKSRC = 4;
inline constexpr uint32_t DEFAULT_STC_VIDEO_RECOVERY_MODE = 4;
inline constexpr uint32_t DEFAULT_STC_AUDIO_RECOVERY_MODE = 3;
inline constexpr uint32_t AVSM_ADC_STREAM_AC3 = 0x400100;
inline constexpr uint32_t AVSM_ADC_STREAM_MPEG = 0x400200;
inline constexpr uint32_t AVSM_ADC_STREAM_AC3_ES = 0x800100;
inline constexpr uint32_t AVSM_ADC_AC3_FLAG = 0x100;
inline constexpr uint32_t HWL_ADC_COMP_LINE = 2;
// The demultiplexer's PID filters: open kinds and connection types.
inline constexpr uint32_t AVSM_DMX_PCR_FILTER = 0x100000;
inline constexpr uint32_t AVSM_DMX_PES_FILTER = 0x400000;
inline constexpr uint32_t AVSM_DMX_CONNECT_SI = 14;          // HWL_SI
inline constexpr uint32_t AVSM_DMX_CONNECT_STC = 17;         // HWL_STC
inline constexpr uint32_t AVSM_DMX_CONNECT_SPDIF_SI = 32;    // extended: sub-type 4
inline constexpr uint32_t AVSM_DMX_CONNECT_DECODER_SI = 33;  // extended: sub-type 5
// Video.
inline constexpr uint32_t HWL_OVL_MODE_NEW = 1;
inline constexpr uint32_t AVSM_OVL_OPTIONS_CLEARED = 0x00020000 | 0x01000000 | 0x20000000;
inline constexpr uint32_t AVSM_OVL_OPTIONS_SET = 0x00100000;
inline constexpr uint32_t AVSM_LB_FORMAT_PACKED = 20;
inline constexpr uint32_t AVSM_LB_FORMAT_PLANAR = 21;

// ---- Settings records --------------------------------------------------------------------

struct AVSM_AP_SETTINGS {  // an audio processor's
  uint32_t inputStreamType;
  uint32_t outputStreamType;
  uint32_t syncEnabled;
};

struct AVSM_ADC_SETTINGS {  // the compressed-audio decoder's
  uint32_t streamType;
  uint32_t outputMode;
  uint32_t ac3CompressionMode;
};

// ---- Decode records (templates; an instance works on heap copies) ---------------------------

struct AVSM_DIGITAL_VIDEO_DECODE {
  HWL_HANDLE videoPidFilter;
  HWL_HANDLE caPidFilter;
  HWL_HANDLE hSi;
  HWL_HANDLE hVdc;
  HWL_HANDLE pcrPidFilter;
  HWL_HANDLE hSTC;
  uint32_t streamType;
  HwlVdcPictureBuffers pictureBuffers;  // count, 2 x (width, height), frame-store offset and size
  uint32_t stopped;
  uint32_t errorConcealVal;  // the decoder's concealment option to restore
  uint32_t restoreConceal;   // 1: the stop restores errorConcealVal
};

struct AVSM_DIGITAL_AUDIO_DECODE {
  HWL_HANDLE audioPidFilter;
  HWL_HANDLE caPidFilter;
  HWL_HANDLE hSi;  // into the decoder
  HWL_HANDLE hAdc;
  HWL_HANDLE hSi_Apr;  // decoder to post-processing
  HWL_HANDLE hApr;
  HWL_HANDLE hSiOut;  // post-processing to the audio processor
  HWL_HANDLE hAp;
  HWL_HANDLE hSTC;
  HWL_HANDLE hAc;
  AVSM_AP_SETTINGS apSettings;
  AVSM_ADC_SETTINGS adcSettings;
  uint32_t stopped;
};

struct AVSM_SPDIF_DECODE {
  HWL_HANDLE spdifPidFilter;  // its own filter for compressed pass-through
  HWL_HANDLE caPidFilter;
  HWL_HANDLE hSi;
  HWL_HANDLE hAp;
  AVSM_AP_SETTINGS apSettings;
  uint32_t stopped;
};

struct AVSM_ANALOG_VIDEO_DECODE {
  HWL_HANDLE hHdmi;
  HWL_HANDLE hVcHigh;       // capture on the high port bus
  HWL_HANDLE hVcLow;        // capture on the low port bus
  HWL_HANDLE hVcConnected;  // the capture in use
  HWL_HANDLE hAVDC_CVBS;
  HWL_HANDLE hAVDC_YPrPb;
  uint32_t pixelFormat;  // the capture's output format as last configured
  uint32_t stopped;
};

struct AVSM_ANALOG_AUDIO_DECODE {
  HWL_HANDLE hAadc;
  HWL_HANDLE hI2si;
  HWL_HANDLE hI2siConnected;
  HWL_HANDLE hAprPreProc;
  HWL_HANDLE hAdc;
  HWL_HANDLE hSi;
  HWL_HANDLE hApr;
  HWL_HANDLE hSiOut;
  HWL_HANDLE hSiOutAc3PreProc;
  HWL_HANDLE hAp;
  HWL_HANDLE hAc;
  HWL_HANDLE hHmdi;  // the HDMI receiver as a sound source
  HwlI2SIMode i2siMode;
  uint32_t i2siPin;
  uint32_t stopped;
};

// ---- Output records ------------------------------------------------------------------------

struct AVSM_VIDEO_CONFIG {
  uint32_t videoResolution;  // the display controller's mode
  uint32_t aspectRatio;
  uint32_t outputFormat;
  uint32_t scalingMode;
  HWL_RECT sourceRect;       // the overlay's source
  HWL_RECT destinationRect;  // adjusted destination
  HWL_RECT cropRect;
  HWL_RECT videoSizePosition;  // the destination on the panel
  uint32_t preserveAspectRatio;
  uint32_t userOptions;
  uint8_t backgroundColour[3];
  uint8_t pad;
  uint32_t enable;
};

inline constexpr uint32_t AVSM_LB_SIZES = 4;

struct AVSM_VIDEO_OUTPUT_GRAPH {
  HWL_HANDLE hVideooverlay;
  HWL_HANDLE hVideodisplay;
  HWL_HANDLE hLb;  // loopback line buffer (primary and PIP)
  HWL_HANDLE hIC;
  uint32_t lbSize[AVSM_LB_SIZES];
  OvlLBBuffer LbOptions;
  AVSM_VIDEO_CONFIG config;
  uint32_t displayConnected;  // 1 while overlay (or line buffer), image correction and display are wired
  uint32_t lbSuspended;
  uint32_t srcDataFormat;
  uint32_t outputSizeClass;
  uint32_t pictureSourceKind;  // the scaling selector of the last picture on the overlay (2: follows scalingMode)
};

struct AVSM_VIDEO_OUTPUT {
  AVSM_VIDEO_OUTPUT_GRAPH graph;
  uint32_t connected;         // 1 while a video sink of some instance is connected
  int32_t connectedInstance;  // -1 when none
};

struct AVSM_AUDIO_OUTPUT_GRAPH {
  HWL_HANDLE hI2so;
  HWL_HANDLE hI2soTert;
  HWL_HANDLE hAudioMixer;
  HWL_HANDLE hAp;  // the line output's audio processor
  struct {
    HwlI2SODeviceMode deviceMode;
    HwlI2SODeviceConfig deviceConfig;
  } config;
  AVSM_AP_SETTINGS apSettings;
  uint32_t stopped;
};

struct AVSM_AUDIO_OUTPUT {
  AVSM_AUDIO_OUTPUT_GRAPH graph;
  uint32_t connected;
  // The viewer's sound settings kept behind the copied part: the TV
  // output's stored volume, speaker mute, BTSC mode and board destination
  // 0x40's mute; the line output's mute. 0 from initialisation.
  int32_t volume;
  uint32_t muted;
  uint32_t btscMode;
  uint32_t destination40Muted;
};

struct AVSM_SPDIF_OUTPUT_GRAPH {
  HWL_HANDLE hSpdif;
  struct {
    HwlSPDIFDeviceMode deviceMode;
    uint32_t deviceConfig;
    uint32_t status;
  } config;
  uint32_t stopped;
};

struct AVSM_SPDIF_OUTPUT {
  AVSM_SPDIF_OUTPUT_GRAPH graph;
};

// ---- The instance's graph (pointers to its working copies) --------------------------------------

struct AVSM_DIGITAL_GRAPH {
  uint32_t* demux;  // the module's dmxHandle
  AVSM_DIGITAL_VIDEO_DECODE* videoDecode;
  AVSM_DIGITAL_AUDIO_DECODE* pcmDecode;
  void* reserved;
  AVSM_SPDIF_DECODE* spdifDecode;
  AVSM_VIDEO_OUTPUT_GRAPH* videoDisplay[AVSM_VIDEOOUTPUTS];
  AVSM_AUDIO_OUTPUT_GRAPH* pcmPlayback[AVSM_AUDIOOUTPUTS];
  AVSM_SPDIF_OUTPUT_GRAPH* spdifPlayback;
  uint32_t videoDisplayCount;
  uint32_t audioPlaybackCount;
};

struct AVSM_ANALOG_GRAPH {
  AVSM_ANALOG_VIDEO_DECODE* videoDecode;
  AVSM_ANALOG_AUDIO_DECODE* pcmDecode;
  void* reserved;
  AVSM_SPDIF_DECODE* spdifDecode;
  AVSM_VIDEO_OUTPUT_GRAPH* videoDisplay[AVSM_VIDEOOUTPUTS];
  AVSM_AUDIO_OUTPUT_GRAPH* pcmPlayback[AVSM_AUDIOOUTPUTS];
  AVSM_SPDIF_OUTPUT_GRAPH* spdifPlayback;
  uint32_t videoDisplayCount;
  uint32_t audioPlaybackCount;
};

union AVSM_GRAPH {
  AVSM_DIGITAL_GRAPH digital;
  AVSM_ANALOG_GRAPH analog;
};

// ---- The instance context ------------------------------------------------------------------------

struct AVSM_OVL_DELAY {
  uint32_t word;
  uint32_t Delay_ms;
  uint32_t fifoLag;  // bytes
};

struct AVSM_INSTANCE_CONTEXT {
  uint32_t frameReports;
  uint32_t fieldReports;
  uint32_t captureReportWord;
  uint32_t streamState;
  uint32_t audioPid;
  uint32_t videoPid;
  uint32_t pcrPid;
  uint32_t audioType;
  AvsmVideoProperties videoProperties;
  uint32_t transactionId;
  int32_t channelMajor;
  int32_t channelMinor;
  uint32_t macrovisionLevel;
  uint32_t noVideo;
  uint32_t spdifEnabled;
  uint32_t spdifMode;
  uint32_t graphType;
  AVSM_GRAPH graph;
  uint32_t handle;
  uint32_t instance;
  uint32_t videoOutputCount;
  uint32_t audioOutputCount;
  struct InputConfig InputConfig;
  struct VideoSignalInfo VideoSignalInfo;
  uint32_t videoPathArg;
  uint32_t windowFlags;
  uint32_t SourcePath;
  struct AudioSignalInfo AudioSignalInfo;
  AVSM_OVL_DELAY OvlDelay;
  uint32_t vcScaleFactor;  // 20 fraction bits
  uint32_t vcScaleRatio;
  uint32_t connectedInputType;
  uint32_t connectedGraphType;
  uint32_t pictureBufferClass;
  uint32_t lastDecodedFormat[3];  // interlaced, width, height
};

// ---- The module record ------------------------------------------------------------------------------

// The memory table: the FIFOs the stream manager keeps in video memory.
struct AVSM_FIFO {
  uint32_t size;
  uint32_t offset;
  void* address;  // its CPU address, by which it is freed
};

inline constexpr uint32_t AVSM_APR_FIFO2_BLOCKS = 16;
inline constexpr uint32_t AVSM_APR_FIFO2_BLOCK_BYTES = 512;

struct AVSM_MEMORY_INFO {
  uint32_t initialised;
  uint32_t reserved1;
  uint32_t vdcFrameBufferOffset0;
  uint32_t reserved2;
  AVSM_FIFO adcInput;
  AVSM_FIFO aprInput;
  AVSM_FIFO aprOutput1;
  struct {
    void* address[AVSM_APR_FIFO2_BLOCKS];
    uint32_t size[AVSM_APR_FIFO2_BLOCKS];
    uint32_t offset[AVSM_APR_FIFO2_BLOCKS];
  } aprOutput2;
  AVSM_FIFO spdifInput;
};

struct AVSM_PATH_STATE {
  uint32_t flags;
  uint32_t startCounter;
  uint32_t avMute;
  struct VideoSignalInfo signalInfo;
  struct AudioSignalInfo audioInfo;
};

struct AVSM_PLAY_REQUEST {
  uint32_t active;
  AvsmPreviewDone callback;
  void* context;
  int32_t major;
  int32_t minor;
  uint32_t done;
};

// The module's global context: a reserved word and the chip handle.
struct AVSM_GLOBAL_CONTEXT_WORDS {
  uint32_t reserved;
  HwlProcessContext* chipHandle;
};

struct AVSM_MODULE {
  AVSM_INSTANCE_CONTEXT instanceContext[AVSM_INSTANCES];
  AVSM_GLOBAL_CONTEXT_WORDS globalContext;
  uint32_t dmxHandle;
  AVSM_DIGITAL_VIDEO_DECODE digitalVideoDecode[2];
  AVSM_DIGITAL_AUDIO_DECODE digitalAudioDecode[2];
  AVSM_SPDIF_DECODE spdifDecode;
  AVSM_ANALOG_VIDEO_DECODE analogVideoDecode[2];
  AVSM_ANALOG_AUDIO_DECODE analogAudioDecode[2];
  HWL_HANDLE audioContainer[2];
  AVSM_VIDEO_OUTPUT videoOutput[AVSM_VIDEOOUTPUTS];
  AVSM_AUDIO_OUTPUT audioOutput[AVSM_AUDIOOUTPUTS];
  AVSM_SPDIF_OUTPUT spdifOutput;
  uint32_t lastHandle;
  uint32_t digitalInstance;
  uint32_t analogInstance;
  AVSM_MEMORY_INFO* videoMemoryInfo;
  uint32_t pipOutputState;
  AVSM_PATH_STATE pathState[AVSM_PATHS];
  uint32_t tvAudioInputType;
  struct AudioSignalInfo tvAudioSignalInfo;
  BcmOutputConfig OutputConfig;
  uint32_t pictureBlanked[AVSM_VIDEOOUTPUTS];
  int32_t pathInstance[AVSM_PATHS];
  uint32_t mutex;
  uint32_t moduleOutputMode;
  uint32_t videoFrozen;
  uint32_t dualWindowMode;
  AVSM_PLAY_REQUEST playRequest;
};

// Handles are 32-bit words, as on the target.
static_assert(sizeof(HWL_HANDLE) == 4 && sizeof(AVSM_GLOBAL_CONTEXT_WORDS) == 8);

// ---- Monitor records (one per board output, indexed by viewing path) ---------------------------

inline constexpr uint32_t AVSM_MONITORS = 2;
inline constexpr uint32_t AVSM_MONITOR_PRIORITY = VYRCORE_PRIO_40;

// monitorState: idle; a start (or a decoder restart) waits for pictures;
// waiting for a quiet period; picture ready, report pending; scan preview,
// presence report pending.
inline constexpr uint32_t AVSM_MONITOR_IDLE = 0;
inline constexpr uint32_t AVSM_MONITOR_WAITING = 1;
inline constexpr uint32_t AVSM_MONITOR_QUIET = 2;
inline constexpr uint32_t AVSM_MONITOR_PICTURE = 3;
inline constexpr uint32_t AVSM_MONITOR_PREVIEW = 4;

struct AVSM_MONITOR {
  uint32_t mutex;
  VyrCore_TaskId thread;
  uint32_t event;
  uint32_t index;
  uint32_t monitorState;  // 0 idle; a video start sets 1
  uint32_t audioPid;
  uint32_t videoPid;
  uint32_t pcrPid;
  uint32_t transactionId;
  int32_t channelMajor;
  int32_t channelMinor;
  uint32_t handle;
  uint32_t startCounter;
  uint32_t quit;  // 1: the thread is to end (its stop hook; atomic access)
};

// ---- The module's globals ------------------------------------------------------------------------

extern AVSM_MODULE* gpAVSM;
// The presentation-time offset of AVSM_SetRateParameter (90 kHz ticks) and
// the FIFO size derived from it (65536 until it is set).
extern uint32_t g_avsmRateParameter;
extern uint32_t g_avsmFifoSize;
// Bytes of video memory the module has allocated.
extern uint32_t g_avsmVideoMemTotal;
extern AVSM_MEMORY_INFO g_avsmMemoryInfo;
extern AVSM_MONITOR g_avsmMonitor[AVSM_MONITORS];
// The motion/film-detection enable of the primary line buffer (AVSM_Configure).
extern uint32_t g_avsmMfdEnable;

// ---- The failure line ------------------------------------------------------------------------------

// Prints "<file>:line <line> <call> FAILED : code=0x<code> \n" on the
// standard output.
void avsm_report_failure(const char* file, int line, const char* call, int32_t code);

inline int32_t avsm_traced(int32_t result, const char* file, int line, const char* call) {
  if (result != 0) avsm_report_failure(file, line, call, result);
  return result;
}

// A chip-library call whose failure is traced with its text as written; the
// source file names itself in kAvsmSource ("KOVA/TMW/AVSM/AVSMOpen" ...).
#define AVSM_TRY(call) avsm_traced(static_cast<int32_t>(call), kAvsmSource, __LINE__, #call)
// The same with the text the trace shows given apart.
#define AVSM_TRY_AS(text, call) avsm_traced(static_cast<int32_t>(call), kAvsmSource, __LINE__, text)
