// Board control's API: what the rest of the system calls of the board.
// So far the results, the life cycle, the NVM file ids and the NVM file
// entries, the board events with the key codes, the standby link's records
// and entries, the display and panel entries, the debug and kernel log
// levels, the factory command record, and the property, destination-mute
// and output-window entries.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Results ------------------------------------------------------------------------

enum : int32_t {
  BCM_SUCCESS = 0,
  BCM_ERR_MUTEX_INVALID = 1,  // the board mutex layer: invalid mutex
  BCM_ERR_INVALID = 2,        // invalid argument or not supported
  BCM_ERR_NOT_NOW = 3,        // not possible now
  BCM_ERR_NVM = 4,            // NVM file access failed (bad id, bounds, open, transfer)
  BCM_ERR_CHECKSUM = 5,       // a stored record failed its check
  BCM_ERR_BUSY = 6,           // the board mutex layer: busy or timed out
};

// ---- Life cycle ---------------------------------------------------------------------------

// Before the program's main work (on the host: after the board's power-on):
// flash mounts, the kernel modules kfloat, hwaccess and fuse from the KOVA
// folder, the chip library's core, the signal handlers.
void BCM_Constructor();
// At the end of the process (signals 2, 11 and 15 end it with status -1).
void BCM_Destructor();
// Starts board control in its fixed order (once, by the middleware's start). 0.
int32_t BCM_Init();
// Replays the standby micro-controller's power-on reason as a POWER key or a
// board event, with board events enabled from here on. 0.
int32_t BCM_Wakeup();
// Closes the NVM files and asks the standby micro-controller to power the
// set off. 0.
int32_t BCM_Standby();
// Undoes BCM_Init (once). 0.
int32_t BCM_Terminate();

// ---- NVM files ---------------------------------------------------------------------------

// Every persistent file of the set by its number. Ids 1 to 50 are valid;
// the numbers missing below have no file, and their operations fail.
enum BcmNvmId : uint32_t {
  BCM_NVM_ID_NONE = 0,
  BCM_NVM_ID_BCM = 1,                 // /mnt/nvram/BCM_NVRAM.dat: board settings record
  BCM_NVM_ID_TMW = 2,                 // /mnt/nvram/TMW_NVRAM.dat: middleware settings block
  BCM_NVM_ID_CM = 3,                  // /mnt/nvram/CM_NVRAM.dat: channel map
  BCM_NVM_ID_CM_CREATE_MAP = 4,       // /mnt/nvram/CM_CREATE_MAP_NVRAM.dat
  BCM_NVM_ID_CM_VENDOR_MAP1 = 5,      // /default/CM_VENDOR_MAP1_NVRAM.dat
  BCM_NVM_ID_CM_VENDOR_MAP2 = 6,      // /default/CM_VENDOR_MAP2_NVRAM.dat
  BCM_NVM_ID_RRT_US = 7,              // /mnt/nvram/RRT_US_NVRAM.dat
  BCM_NVM_ID_RRT_CA = 8,              // /mnt/nvram/RRT_CA_NVRAM.dat
  BCM_NVM_ID_APP = 9,                 // /mnt/nvram/APP_NVRAM.dat: GUI settings
  BCM_NVM_ID_DTT_AV = 10,             // /mnt/nvram/dtt/DTT_av.dat
  BCM_NVM_ID_DTT_AV_DEFAULT = 11,     // /default/DTT_av.dat
  BCM_NVM_ID_DTT_GAMMA = 14,          // /mnt/nvram/dtt/DTT_gamma.dat
  BCM_NVM_ID_DTT_GAMMA_DEFAULT = 15,  // /default/DTT_gamma.dat
  BCM_NVM_ID_FACTORY = 16,            // /mnt/factory/factory_perm.dat: factory record
  BCM_NVM_ID_FLT_NHY = 17,            // scaler filter files under /default
  BCM_NVM_ID_FLT_NHC = 19,
  BCM_NVM_ID_FLT_HY = 21,
  BCM_NVM_ID_FLT_HC = 23,
  BCM_NVM_ID_FLT_VY = 25,
  BCM_NVM_ID_FLT_VC = 27,
  BCM_NVM_ID_FLT_AFE_FY = 29,  // front-end filter files under /default
  BCM_NVM_ID_FLT_AFE_FUV = 31,
  BCM_NVM_ID_FLT_AFE_UV = 33,
  BCM_NVM_ID_FLT_AFE_Y = 35,
  BCM_NVM_ID_COMB_SETTING = 37,    // /default/CombSetting.dat
  BCM_NVM_ID_HDMICEC_MAP = 39,     // /mnt/nvram/HDMICEC_MAP.dat
  BCM_NVM_ID_GAMMA_LG_32_60 = 40,  // gamma defaults per panel type (5 to 15)
  BCM_NVM_ID_GAMMA_LG_37_60 = 41,
  BCM_NVM_ID_GAMMA_LG_42_60 = 42,
  BCM_NVM_ID_GAMMA_LG_42_120 = 43,
  BCM_NVM_ID_GAMMA_LG_47_120 = 44,
  BCM_NVM_ID_GAMMA_CMO_32_60 = 45,
  BCM_NVM_ID_GAMMA_CMO_37_60 = 46,
  BCM_NVM_ID_GAMMA_CMO_42_60 = 47,
  BCM_NVM_ID_GAMMA_CMO_42_120 = 48,
  BCM_NVM_ID_GAMMA_CMO_47_120 = 49,
  BCM_NVM_ID_GAMMA_AUO_32_60 = 50,
  BCM_NVM_ID_LAST = 50,
  BCM_NVM_ID_COUNT = 51,
};

// Reads `length` bytes at byte `offset` of the file into `buffer`; bytes
// beyond the file's end read as zeros. 0, or 4 (the buffer then holds zeros).
int32_t BCM_NvmRead(BcmNvmId id, uint32_t offset, void* buffer, uint32_t length);
// Writes `length` bytes at `offset` (a write past the end extends the
// file); the file changes on flash at the next flush. 0 or 4.
int32_t BCM_NvmWrite(BcmNvmId id, uint32_t offset, const void* buffer, uint32_t length);
// Sets the file's length (below its maximum size) and writes it. 0 or 4.
int32_t BCM_NvmTruncate(BcmNvmId id, uint32_t length);
// Writes the file to flash: a power cut leaves the old or the new file. 0 or 4.
int32_t BCM_NvmFlush(BcmNvmId id);
// The file's size as of its last open, flush or truncation. 0 (2 for a
// null out-pointer).
int32_t BCM_NvmSize(BcmNvmId id, uint32_t* size);
// The id's maximum size (0 for ids without a file). 0, or 2 (size 0) for an
// id above 50 or a null out-pointer.
int32_t BCM_NvmMaxSize(BcmNvmId id, uint32_t* size);
// Mounts the two flash partitions: 0, or 4 when they could not be mounted
// and RAM file systems stand in (nothing written then outlives the run).
int32_t BCM_NvmMount();
// Closes every file (writing it first) and unmounts the partitions. 0.
int32_t BCM_NvmUmount();

// ---- Board events -----------------------------------------------------------------------

// What board control tells its subscribers. Ids below 23; the ids not named
// here are never posted.
enum BcmEventId : uint32_t {
  BCM_EVENT_NONE = 0,
  BCM_EVENT_KEY = 1,                    // BcmKeyEvent (8)
  BCM_EVENT_USER_TEXT = 2,              // a console text (its length without the zero)
  BCM_EVENT_WAKEUP_TIMER = 5,           // a word holding the timer byte (length 0), or none
  BCM_EVENT_LOCK = 6,                   // none: the console's test event
  BCM_EVENT_SIGNAL = 7,                 // none: the console's test event
  BCM_EVENT_VGA_SYNC = 8,               // a word, 1 (4): power-on by picture sync
  BCM_EVENT_SCART_CHANGED = 11,         // BcmScartEvent (8, or 0 from the standby link)
  BCM_EVENT_MEDIA_STATUS_CHANGED = 12,  // the media status record (92)
  BCM_EVENT_DST_TIMER = 13,             // none: daylight saving time reached
  BCM_EVENT_NEW_VERSION = 15,           // none
  BCM_EVENT_HDMI_INFOFRAME = 16,        // the HDMI input format record (20)
  BCM_EVENT_HDMI_CEC = 17,              // BcmCecMessage (length 0)
  BCM_EVENT_SBM_NOTIFY = 19,            // the 8 payload bytes of a standby-link message 0xC8 (1)
  BCM_EVENT_FACTORY_COMMAND = 20,       // BcmFactoryCommand (28)
  BCM_EVENT_COUNT = 23,
};

// A subscriber: (cookie, event id, payload, payload length). The payload
// belongs to the producer and is valid only during the call; the result is
// not looked at. Callbacks run at once, on the producer's thread.
using BcmEventCallback = int (*)(void* cookie, uint32_t event, const void* payload, uint32_t length);

inline constexpr int BCM_EVENT_SLOTS = 4;

// Where a key came from.
enum : uint32_t {
  BCM_KEY_SOURCE_IR = 0,           // the remote control, hostlink texts, IR or CEC power-on
  BCM_KEY_SOURCE_FRONT_PANEL = 1,  // the front panel through the standby micro-controller
  BCM_KEY_SOURCE_FACTORY = 3,      // the factory command readers
};

// Payload of BCM_EVENT_KEY.
struct BcmKeyEvent {
  uint32_t source;
  uint32_t key;  // KOVA_KEY_*
};
static_assert(sizeof(BcmKeyEvent) == 8 && offsetof(BcmKeyEvent, key) == 4);

// Payload of BCM_EVENT_SCART_CHANGED.
struct BcmScartEvent {
  int32_t source;  // 12 SCART 0, 13 SCART 1, -1 any other
  int32_t state;   // 1 when the pin is active
};
static_assert(sizeof(BcmScartEvent) == 8 && offsetof(BcmScartEvent, state) == 4);

// Subscribes a callback with its cookie to one event: 0; 2 for an id of 23
// or above or a null callback; 3 when the id has 4 subscribers or the
// callback is subscribed to it already (whatever the cookie).
int32_t BCM_SubscribeEvent(uint32_t id, BcmEventCallback callback, void* cookie);
// 0 (also when the callback was not subscribed); 2 for a bad id or a null callback.
int32_t BCM_UnsubscribeEvent(uint32_t id, BcmEventCallback callback);
// Posts BCM_EVENT_KEY {source, key} to the subscribers, one key at a time
// for every producer; a key that does not get its turn within 50 ms is dropped.
void BCM_DispatchKey(uint32_t source, uint32_t key);

// ---- Key codes -------------------------------------------------------------------------

// The set's keys, from IR scancodes, front-panel keys and key words. The
// codes without a name here (48, 49, 62 to 68, 70 to 77, 100 to 105, 107)
// have no key.
enum KovaKey : uint32_t {
  KOVA_KEY_INVALID = 0,
  KOVA_KEY_POWER = 1,
  KOVA_KEY_TV = 2,
  KOVA_KEY_PHOTO = 3,
  KOVA_KEY_MUSIC = 4,
  KOVA_KEY_PICTURE = 5,
  KOVA_KEY_VIEW = 6,
  KOVA_KEY_INPUT = 7,
  KOVA_KEY_DIGIT_0 = 8,
  KOVA_KEY_DIGIT_1 = 9,
  KOVA_KEY_DIGIT_2 = 10,
  KOVA_KEY_DIGIT_3 = 11,
  KOVA_KEY_DIGIT_4 = 12,
  KOVA_KEY_DIGIT_5 = 13,
  KOVA_KEY_DIGIT_6 = 14,
  KOVA_KEY_DIGIT_7 = 15,
  KOVA_KEY_DIGIT_8 = 16,
  KOVA_KEY_DIGIT_9 = 17,
  KOVA_KEY_DOT = 18,
  KOVA_KEY_ENTER = 19,
  KOVA_KEY_GUIDE = 20,
  KOVA_KEY_MENU = 21,
  KOVA_KEY_INFO = 22,
  KOVA_KEY_CLEAR = 23,
  KOVA_KEY_FAV_1 = 24,
  KOVA_KEY_FAV_2 = 25,
  KOVA_KEY_FAV_3 = 26,
  KOVA_KEY_LAST = 27,
  KOVA_KEY_LEFT = 28,
  KOVA_KEY_RIGHT = 29,
  KOVA_KEY_UP = 30,
  KOVA_KEY_DOWN = 31,
  KOVA_KEY_VOLUME_UP = 32,
  KOVA_KEY_VOLUME_DOWN = 33,
  KOVA_KEY_MUTE = 34,
  KOVA_KEY_CHANNEL_UP = 35,
  KOVA_KEY_CHANNEL_DOWN = 36,
  KOVA_KEY_FREEZE = 37,
  KOVA_KEY_AUDIO = 38,
  KOVA_KEY_CAPTION = 39,
  KOVA_KEY_SLEEP = 40,
  KOVA_KEY_PIP = 41,
  KOVA_KEY_SWAP = 42,
  KOVA_KEY_SAT_CAB = 43,
  KOVA_KEY_DVD = 44,
  KOVA_KEY_VCR = 45,
  KOVA_KEY_PIP_AUDIO = 46,
  KOVA_KEY_CONNECT = 47,
  KOVA_KEY_MTS = 50,
  KOVA_KEY_AV = 51,
  KOVA_KEY_COMPONENT = 52,
  KOVA_KEY_HDMI = 53,
  KOVA_KEY_ZOOMIN = 54,
  KOVA_KEY_ZOOMOUT = 55,
  KOVA_KEY_RGB = 56,
  KOVA_KEY_PIP_INPUT = 57,
  KOVA_KEY_PIP_SIZE = 58,
  KOVA_KEY_PIP_CHUP = 59,
  KOVA_KEY_PIP_CHDN = 60,
  KOVA_KEY_MODE = 61,
  KOVA_KEY_HOME = 69,
  KOVA_KEY_FACTORY = 78,
  KOVA_KEY_AUTO = 79,
  KOVA_KEY_LIGHTING = 80,
  KOVA_KEY_TIME = 81,
  KOVA_KEY_SOURCE0 = 82,
  KOVA_KEY_SOURCE1 = 83,
  KOVA_KEY_SOURCE2 = 84,
  KOVA_KEY_SOURCE3 = 85,
  KOVA_KEY_SOURCE4 = 86,
  KOVA_KEY_SOURCE5 = 87,
  KOVA_KEY_SOURCE6 = 88,
  KOVA_KEY_SOURCE7 = 89,
  KOVA_KEY_EXIT_RUNNING = 90,
  KOVA_KEY_EXIT_ALL_UI = 91,
  KOVA_KEY_STOP = 92,
  KOVA_KEY_PAUSE = 93,
  KOVA_KEY_BACKWARD = 94,  // the word "backward"; 96 is the word "prev"
  KOVA_KEY_FORWARD = 95,   // the word "kforward"; 97 is the word "next"
  KOVA_KEY_PREV = 96,
  KOVA_KEY_NEXT = 97,
  KOVA_KEY_FAST_BACKWARD = 98,
  KOVA_KEY_FAST_FORWARD = 99,
  KOVA_KEY_SWITCH_CHANGED = 106,
  KOVA_KEY_QUIT = 108,
  KOVA_KEY_COUNT = 109,
};

// ---- Standby micro-controller link ----------------------------------------------------

// One frame of the link, the same both ways: the sum of bytes 1 to 10 is 0
// modulo 256. Multi-byte numbers in payloads are big-endian.
struct SbmFrame {
  uint8_t start;  // 0xF0
  uint8_t type;
  uint8_t payload[8];
  uint8_t checksum;
  uint8_t end;  // 0xFF
};
static_assert(sizeof(SbmFrame) == 12 && offsetof(SbmFrame, payload) == 2 && offsetof(SbmFrame, checksum) == 10);

// An HDMI CEC message: payload of BCM_EVENT_HDMI_CEC and input of the CEC send.
struct BcmCecMessage {
  uint8_t header;  // initiator and destination
  uint32_t opcode;
  uint8_t operands[15];
  uint8_t length;  // message bytes after the header, opcode included
};
static_assert(sizeof(BcmCecMessage) == 24 && offsetof(BcmCecMessage, opcode) == 4 &&
              offsetof(BcmCecMessage, operands) == 8 && offsetof(BcmCecMessage, length) == 23);

// The standby micro-controller's real-time clock in seconds. 0.
int32_t BCM_SetRtcTime(uint32_t seconds);
int32_t BCM_GetRtcTime(uint32_t* seconds);
// A wake-up timer of the standby micro-controller, set as (id, a, b, c, d)
// and read back as the 4 words {a, b, c, d}. 0.
int32_t BCM_SetTimer(uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int32_t BCM_GetTimer(uint32_t id, uint32_t* record4);
// Daylight saving: 1 when the micro-controller acknowledged, else 0.
int32_t BCM_SetDST(uint32_t time, uint32_t value);
// The reason byte that standby sends the micro-controller last. 0.
int32_t BCM_SetPowerOffReason(uint32_t reason);
// The reason of the last power-on (5, forced on, when the micro-controller
// does not answer). 0.
int32_t BCM_GetPowerOnReason(uint32_t* reason);
int32_t BCM_SetFrontPanelLock(uint32_t value);   // 0
int32_t BCM_GetFrontPanelLock(uint32_t* value);  // 0
// 0 when acknowledged, 3 otherwise.
int32_t BCM_SbmRequest131();
// Asks the micro-controller to reset the set. 0.
int32_t BCM_Reboot();
// 0 when acknowledged (status := the answer byte), 2 otherwise.
int32_t BCM_GetHDMIStatus(uint32_t value, uint32_t* status);
// Sends an HDMI CEC message through the micro-controller. 0.
int32_t BCM_HdmiCecMsgWrite(const BcmCecMessage* message);

// ---- Factory commands -----------------------------------------------------------------

enum : uint8_t {
  FACTORY_ORIGIN_PORT = 2,    // the factory command port /dev/ttyS2
  FACTORY_ORIGIN_REMOTE = 3,  // the factory remote control, through the standby link
};

// A factory command: payload of BCM_EVENT_FACTORY_COMMAND (28 bytes), and
// what the handler hands back to BCM_FactoryReply.
struct BcmFactoryCommand {
  uint8_t origin;    // FACTORY_ORIGIN_*
  int32_t code;      // the port's character after 'f' (sign-extended), or the remote's 24-bit code
  int32_t function;  // the factory function the handler carries out
  int32_t set;       // 1: apply value; 0: read, the handler stores the setting in value
  int32_t value;     // argument or result
  int32_t selector;  // sub-selector of the function
  int32_t result;    // written by the handler: non-zero when the function succeeded
};
static_assert(sizeof(BcmFactoryCommand) == 28 && offsetof(BcmFactoryCommand, code) == 4 &&
              offsetof(BcmFactoryCommand, value) == 16 && offsetof(BcmFactoryCommand, result) == 24);

// The handler's answer to a factory command: the port gets its reply bytes,
// the remote side is free for the next code. 0; 3 for a record of another
// origin (2 for none).
int32_t BCM_FactoryReply(uint32_t origin, const BcmFactoryCommand* record, uint32_t success, uint32_t other);

// ---- Display and panel ------------------------------------------------------------------

// The panel's power sequence; on also resets and sets up the HDMI
// transmitter (its set-up finishes on a thread of its own). 0.
int32_t BCM_SetDisplayPower(uint32_t on);
int32_t BCM_GetDisplayPower(uint32_t* on);  // the last value set; 0
// 0 backlight off, 1 on (from 2: the stored level again), 2 dark (the lamp
// on at level 0): 0, or 3 for another mode (the mode stays).
int32_t BCM_SetDisplayBacklight(uint32_t mode);
// 0 while the backlight is off, else 2 in mode 2 and 1 otherwise. 0.
int32_t BCM_GetDisplayBacklight(uint32_t* mode);
// 1 for the panels that show a second picture (types 8, 9, 13, 14). 0.
int32_t BCM_IsPipSupport(uint32_t* answer);
// The model name of the panel type ("" for types without one); `text`
// holds at least 7 bytes. 0.
int32_t BCM_GetVendorModelName(char* text);
int32_t BCM_GetFrcEnable(uint32_t* answer);  // 0 (no frame-rate conversion)

// ---- Debug and kernel log levels ----------------------------------------------------------

int32_t BCM_SetDebugLevel(uint32_t mask);  // the board debug word; 0
// The kernel's console message level: 0, or 3 when the kernel call fails.
int32_t BCM_GetKernLogLevel(int32_t* level);
int32_t BCM_SetKernLogLevel(int32_t level);

// ---- Sources, paths and routing ----------------------------------------------------
// (The sources' entries are in bcm_api_sources.cpp, the destinations' in
// bcm_api_props.cpp.) A board path is board control's number of a signal
// path, 0 or 1; another answers 2.

struct InputConfig;      // bcm_records.h
struct BcmOutputConfig;  // bcm_records.h

// The number of selectable sources (ids 0 to count - 1). 0.
int32_t BCM_GetNumSources(uint32_t* count);
// The number of inputs of a source: 2 for the S-Video/composite sources, 1
// for the other sources the board knows; 0 and 2 for an unknown one.
int32_t BCM_GetNumInputs(int32_t source, uint32_t* count);
// The number of outputs, which the middleware takes as its number of
// viewing paths. 0.
int32_t BCM_GetNumOutputs(uint32_t* count);
// Clears the record and fills the source's default input configuration.
// 0, or 2 for a source without an input.
int32_t BCM_GetInputConfig(int32_t source, uint32_t index, InputConfig* config);
// Clears the record and fills the configuration of the outputs of a
// destination mask (BCM_DEST_*). 0, or 2 without a record.
int32_t BCM_GetOutputConfig(uint32_t destinations, BcmOutputConfig* config);
// Switches the board path's input to the source. 0, 1 for a source that
// cannot be selected, 3 when the path is busy.
int32_t BCM_SetSource(int32_t board_path, int32_t source);
// Gives the board path a destination mask (BCM_DEST_*). 0, or 3 when the
// destinations clash with the other path's.
int32_t BCM_SetDestination(int32_t board_path, uint32_t destinations);
// The board path's destination mask. 0, or 3 when it has none.
int32_t BCM_GetDestination(int32_t board_path, uint32_t* destinations);

// ---- Source manager: path state, tuning, lock and signal -------------------------------
// (bcm_api_sources.cpp.) A path above 1 answers 2.

struct VideoSignalInfo;   // bcm_records.h
struct AudioSignalInfo;   // bcm_records.h
struct BcmSignalQuality;  // bcm_fe.h

// The path's source (-1 for none) and which input of it is selected. 0.
int32_t BCM_GetSource(int32_t board_path, int32_t* source, uint32_t* input_index);
// Whether the source may be shown on the path beside the other path's: 0
// (allowed 0 or 1), 2 or 3 with allowed 0 as the refusal's kind.
int32_t BCM_IsSourceAllowed(int32_t board_path, int32_t source, uint32_t* allowed);
// Selects the audio codec input of the source's input: 0, or 2 without one.
int32_t BCM_SetAudioSource(int32_t board_path, int32_t source);
// Routes composite input 0 (mode 1) or 1 (mode 2); 2 for another mode.
int32_t BCM_SetFeCVBS(int32_t board_path, uint32_t mode);
// Tunes the path (kHz, demodulation code): 0, or 2 when it failed.
int32_t BCM_SetFrequency(int32_t board_path, uint32_t frequency_khz, uint32_t demod);
int32_t BCM_GetFrequency(int32_t board_path, uint32_t* frequency_khz, uint32_t* demod);
// 1 while a channel scan tunes, 2 a normal tune, 3 the signal monitor. 0.
int32_t BCM_SetLockType(int32_t board_path, uint32_t type);
int32_t BCM_GetLockType(int32_t board_path, uint32_t* type);
// Polls the path's receiver (waiting out its settle or tune time): 0 with
// locked 0 or 1, 2 without an input, 3 when busy or overtaken.
int32_t BCM_GetLockStatus(int32_t board_path, uint32_t* locked);
// The last answer of BCM_GetLockStatus, without polling. 0.
int32_t BCM_GetCachedLockStatus(int32_t board_path, uint32_t* locked);
// Clears the record, then the tuner's signal quality: 0, 2, or 3 when the
// path is not locked.
int32_t BCM_GetSignalQuality(int32_t board_path, BcmSignalQuality* quality);
// The stream manager's video record for the path: the cached one. 0.
int32_t BCM_SetInputVideoSignalInfo(int32_t board_path, const VideoSignalInfo* info);
// Clears the record, then the path's video record: 0, 2, or 3 when the
// path is not locked or its picture has no size.
int32_t BCM_GetInputVideoSignalInfo(int32_t board_path, VideoSignalInfo* info);
int32_t BCM_ClearCachedInputVideoSignalInfo(int32_t board_path);
// Clears the record, then the path's audio record: 0, 2, or 3 when the
// path is not locked.
int32_t BCM_GetInputAudioSignalInfo(int32_t board_path, AudioSignalInfo* info);
// Automatic fine tuning of analogue channels (on at start). 0.
int32_t BCM_EnableAFT(int32_t board_path);
int32_t BCM_DisableAFT(int32_t board_path);
int32_t BCM_IsAFTEnabled(int32_t board_path, uint32_t* enabled);
// Stops the analogue decoder that serves the source: the composite decoder
// for a composite or S-Video source, the component decoder for a component
// source; any other source nothing. 0.
int32_t BCM_StopAnalogDecoder(int32_t source);
// The composite decoder's comb-filter buffer (BcmCombFilterBuffer, bcm_fe.h):
// the read clears the record, then gives the first buffer address the
// decoder reports and the size of the last set; the set hands the decoder
// three buffers from the base. 0, or 2 for a path above 1 or no record.
struct BcmCombFilterBuffer;
int32_t BCM_GetCombFilterBuffer(int32_t board_path, BcmCombFilterBuffer* buffer);
int32_t BCM_SetCombFilterBuffer(int32_t board_path, const BcmCombFilterBuffer* buffer);

// ---- Properties ------------------------------------------------------------------------
// Ids and values: bcm_props.h. Setting stores first and applies after a
// successful store; reading answers the stored value and touches no
// hardware. Results: 0, 2 invalid or unsupported id, 3 not on this path.

int32_t BCM_SetProperty(uint32_t id, int32_t value);
int32_t BCM_GetProperty(uint32_t id, int32_t* value);
int32_t BCM_ApplyProperty(uint32_t id);
int32_t BCM_ApplyProperties();           // 2: not supported
int32_t BCM_ResetProperties();           // the standby-controller switch off; 0
int32_t BCM_SetSbmGate(int32_t value);   // system property 17; 0
int32_t BCM_GetSbmGate(int32_t* value);  // 0
int32_t BCM_SetPathProperty(uint32_t path, uint32_t id, int32_t value);
int32_t BCM_GetPathProperty(uint32_t path, uint32_t id, int32_t* value);
int32_t BCM_ApplyPathProperty(uint32_t path, uint32_t id);
// Locked: the video list, then the audio list; not locked: the audio list
// when the source brings sound alone, else 3.
int32_t BCM_ApplyPathProperties(uint32_t path);
int32_t BCM_ApplyPathPropertiesAVOption(uint32_t video_path, uint32_t audio_path);
int32_t BCM_ResetPathVideoPresetProperties(uint32_t path);
int32_t BCM_ResetPathAudioPresetProperties(uint32_t path);
int32_t BCM_ResetPathVideoProperties(uint32_t path);
int32_t BCM_ResetPathAudioProperties(uint32_t path);
int32_t BCM_ResetPathProperties(uint32_t path);
int32_t BCM_ResetStoredProperties();              // every default, then the main path's lists; 0
int32_t BCM_StampPropertyRecords(int32_t value);  // the first word of every input's record; 0

// ---- Destination mutes, output windows ----------------------------------------------------

int32_t BCM_MuteDestination(uint32_t path, uint32_t destinations);    // 0
int32_t BCM_UnmuteDestination(uint32_t path, uint32_t destinations);  // 0
// 0 (muted written for a mask with the speakers), 3 for flag 0x40.
int32_t BCM_IsMuted(uint32_t path, uint32_t destinations, uint32_t* muted);
// The destination window of overlay 1 (type 1) or of the main path's
// overlay, and its whole-number ratios to the output size. 0.
struct HWL_RECT;
int32_t BCM_GetDstWindow(uint32_t type, HWL_RECT* window, float* ratio_width, float* ratio_height);
// The tuning state for the standby micro-controller: 1 no channel, 2
// searching, 3 a channel number and sub-number; other kinds answer 1.
int32_t BCM_NotifyChannelStatus(uint32_t kind, uint32_t number, uint32_t sub_number);
// In output mode 1 clears bits 0x600 of the output register. 0.
int32_t BCM_EnableFrontKey();

// ---- Video inputs and the video window ---------------------------------------------------
// (bcm_api_video.cpp.)

struct HWL_RECT;  // tvapp/chiplib/fw/hwl_context.h

// A row of the board mode table, read by the capture's mode detector: its
// layout binds. The three blanking values of each direction add up to the
// total minus the active count (row 6's horizontal ones to one less);
// words 6 and 10 and the blanking values are the detector's to interpret.
struct VgaBoardMode {
  uint16_t vTotal;
  uint16_t vActive;
  uint16_t vBlank[3];
  uint16_t hTotal;
  uint16_t hActive;
  uint16_t hBlank[3];
  uint16_t refresh;
  uint16_t zero;
  uint32_t word6;
  uint32_t hSyncPolarity;
  uint32_t vSyncPolarity;
  uint32_t interlaced;
  uint32_t word10;
};
static_assert(sizeof(VgaBoardMode) == 44);
static_assert(offsetof(VgaBoardMode, hTotal) == 10 && offsetof(VgaBoardMode, refresh) == 20);
static_assert(offsetof(VgaBoardMode, word6) == 24 && offsetof(VgaBoardMode, word10) == 40);

inline constexpr uint32_t kVgaBoardRows = 26;
inline constexpr uint32_t kVgaBoardModesBytes = 1144;

// The horizontal total of the VGA input's current mode (0 for a mode in
// neither table). 0.
int32_t BCM_GetVGAHtotal(int32_t board_path, uint32_t* total);
// The board's PC mode table for the capture's mode detector and its size
// in bytes (1144). 0.
int32_t BCM_GetVgaModeTable(const void** table, uint32_t* size);
// 1 when a headphone is plugged in, else 0. 0.
int32_t BCM_GetHeadphoneStatus(uint32_t* answer);
// 1 for view mode 2 (panoramic), else 0. 0.
int32_t BCM_IsViewModeAnamorphic(uint32_t view_mode, uint32_t* answer);
// Cuts and places a path's source and destination windows for the view
// mode (see bcm_window.h). 0.
int32_t BCM_CalculateVideoRectangle(uint32_t board_path, uint32_t unused, HWL_RECT* src, uint32_t src_code,
                                    HWL_RECT* dst, uint32_t dst_code, const uint32_t* view_mode);
// 1 for a DVI source (or a receiver without power), 0 for HDMI.
int32_t BCM_IsHdmiDvi();
// A rate in Hz as a frame-rate code.
uint32_t BCM_GetRefreshRate(float rate);
// A frame-rate code as whole Hz (0 for an unknown code).
uint32_t BCM_FrameRateCodeToHz(uint32_t code);

// ---- USB media ---------------------------------------------------------------------------
// (bcm_api_media.cpp.) A medium is a media id of a mounted USB file system
// (the id of the media board event); the media type 1 is USB mass storage.

// Mounts a known, unmounted medium again under its id: 0, or 3.
int32_t BCM_Mount(uint32_t media_id);
int32_t BCM_Unmount(uint32_t media_id);  // 0, or 3
// The available blocks and the block size of the mounted medium: 0, or 3.
int32_t BCM_GetMediaInfo(uint32_t media_id, uint64_t* available, uint64_t* block_size);
// status := 1 unmounted, 2 mounted (0 first): 0, or 3 for an unknown id.
int32_t BCM_GetMediaStatus(uint32_t media_id, uint32_t* status);
// 0 for media type 1, 2 for any other (the monitor thread scans by itself).
int32_t BCM_ProbeMedia(uint32_t media_type);
// present := 1 while any USB medium is mounted: 0, 3 when none is, 2 for
// another media type.
int32_t BCM_IsMediaPresent(uint32_t media_type, uint32_t* present);
// present := 1 while the medium is mounted (0 first): 0, or 3 when it is not.
int32_t BCM_IsMediaIdPresent(int32_t media_id, int32_t* present);
// The mounted medium's mount point into `text` (80 bytes, the zero
// included): 0, or 3.
int32_t BCM_GetMediaMountPoint(uint32_t media_id, char* text);

// ---- The remaining entries ----------------------------------------------------------------
// (bcm_api_misc.cpp.)

int32_t BCM_SetAnalogAudioMode(uint32_t path, uint32_t mode);          // 0
int32_t BCM_SetAnalogAudioStandard(uint32_t path, uint32_t standard);  // 0
int32_t BCM_GetAnalogAudioInfo(uint32_t path, uint32_t* record3);      // the three words cleared; 0
// The power saving of the picture sync (stored, and told to the standby
// micro-controller); the read puts the controller right when it differs. 0.
int32_t BCM_SetDPMS(uint32_t on);
int32_t BCM_GetDPMS(uint32_t* on);
// Frame-rate conversion: not on this set. Each answers 2.
int32_t BCM_SetFrcMode(uint32_t mode);
int32_t BCM_GetFrcMode(uint32_t* mode);
int32_t BCM_SetFrcStrength(uint32_t strength);
int32_t BCM_GetFrcStrength(uint32_t* strength);
int32_t BCM_EnableFrcDemo(uint32_t on);
int32_t BCM_GetFrcDemoStatus(uint32_t* on);
int32_t BCM_SetFrcOsdRegion(const HWL_RECT* region);
int32_t BCM_SetFrcPipPopRegion(const HWL_RECT* region);
int32_t BCM_EnableFrcPipPopRegion(uint32_t on);
int32_t BCM_GetFrcFirmwareVersion(char* text);
int32_t BCM_UpdateGetConfigParams(void* params);
// "Version: " + the flash variable "version" (or a line end), the standby
// micro-controller's ".Tnn.nn" when it answers, "\nS/N: " + the set's
// firmware version. `text` holds at least 128 bytes. 0.
int32_t BCM_GetFirmwareVersion(char* text);
// The flash variable "VER0" read as hexadecimal: 0, or 2 when it cannot be read.
int32_t BCM_GetVersionWord(uint32_t* value);
// The flash variables by name (bcm_sysinfo.h): their results.
int32_t BCM_SetSysInfo(const char* name, const char* value);
int32_t BCM_GetSysInfo(const char* name, char* buffer, uint32_t size);
// Mutes the main picture in the colour (red, green, blue).
void BCM_MutePicture(uint32_t red, uint32_t green, uint32_t blue);
// The video-mode flag; on a 1920 x 540/544 HDMI or component picture the
// video format is applied again. 0.
int32_t BCM_SetVideoModeFlag(uint32_t value);
int32_t BCM_GetVideoModeFlag(uint32_t* value);
int32_t BCM_SetAuxMode(uint32_t value);
int32_t BCM_GetAuxMode(uint32_t* value);
int32_t BCM_SetLoopbackState(uint32_t value);
// The white balance of the main path's colour-temperature preset (six values). 0.
int32_t BCM_SetWhiteBalance(const int32_t* values6);
int32_t BCM_GetWhiteBalance(int32_t* values6);
// The ADC calibration of the current source's class (six values). 0.
int32_t BCM_SetAdcCalibration(uint32_t ignored, const int32_t* values6);
int32_t BCM_GetAdcCalibration(uint32_t ignored, int32_t* values6);
// The SRS virtualisation (three words) and TruVolume (seven set, eight read). 0.
int32_t BCM_SetSrsVirtualization(int32_t ignored, int32_t a, int32_t b, int32_t c);
int32_t BCM_GetSrsVirtualization(int32_t* record3);
int32_t BCM_SetSrsTruVolume(int32_t ignored, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                            int32_t p7);
int32_t BCM_GetSrsTruVolume(int32_t* record8);
// The front end takes the capture handle the stream manager opened. 0.
int32_t BCM_SetHWLHandle(uint32_t unused1, uint32_t unused2, void* capture);
// The overlay's scaling tuning for an anamorphic view mode. 0.
int32_t BCM_ApplyAnamorphicScalingRules(uint32_t path, uint32_t mode);
