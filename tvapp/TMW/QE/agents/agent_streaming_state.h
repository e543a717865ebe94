// The streaming agent's shared records: the stream-manager instances, the
// paths' slots and the current state the agent's files share, with the
// helpers over them (defined in agent_streaming.cpp).
#pragma once

#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace streaming {

inline constexpr const char* kFile = "agent_streaming";
inline constexpr int32_t kNoInstance = -1;
inline constexpr int32_t kBadPath = 32;
inline constexpr uint32_t kMaxInstances = 4;
inline constexpr uint32_t kAnalogInstances = 2;
inline constexpr uint32_t kTvRate = 48000;
// Settings items.
inline constexpr uint32_t kItemSpeakers = 1;
inline constexpr uint32_t kItemSubwoofer = 2;
inline constexpr uint32_t kItemBtscMode = 5;
inline constexpr uint32_t kItemLanguage = 6;
inline constexpr uint32_t kItemSoundFollowsPip = 11;
// Source types.
inline constexpr int32_t kTypeComponent = 4;
inline constexpr int32_t kTypeHdmi = 5;
inline constexpr int32_t kTypeVga = 6;
// Acquisition state: condition values and masks.
inline constexpr int32_t kAcqPictureReady = 8;
inline constexpr int32_t kAcqFormatSupported = 64;
inline constexpr int32_t kAcqStreamsStarted = 128;
inline constexpr int32_t kAcqSignalExamined = 256;
inline constexpr int32_t kAcqMonitorFlag = 512;
inline constexpr uint32_t kAcqStartedKnownAndSet = 0x800080;
inline constexpr uint32_t kAcqFullyAcquired = 0x17F;
inline constexpr uint32_t kAcqLockedAndKnown = 0x10001;
inline constexpr uint32_t kAcqPictureReadyKnown = 0x80000;
// The middleware event of a new picture format.
inline constexpr uint32_t kVideoResolutionChanged = 23;
// The output register whose bits 9 and 10 a display-mode change clears.
inline constexpr uint32_t kOutputRegister = 0x171C;
inline constexpr uint32_t kOutputRegisterBits = 0x600;
inline constexpr int32_t kPipMargin = 20;

// One stream-manager instance.
struct HandleEntry {
  uint32_t handle;  // 0 = none
  int32_t instance;
  uint32_t standby;
  uint32_t started;
  uint32_t audioService;
  uint32_t spare;
};

struct StreamSlot {
  int32_t instance;  // index into p_handles, kNoInstance = none
  uint32_t audioPID;
  uint32_t videoPID;
  uint32_t pcrPID;
  uint32_t btscMode;
  uint32_t pathMute;
  uint32_t window;
  uint32_t spare[5];
  int32_t minusOne;
};

struct AvsmCurrentState {
  uint32_t audioFocusHandle = 0;
  int32_t audioFocusPath = -1;
  uint32_t vcbus[APP_PATHS] = {0, 0};
  uint32_t curhandles[APP_PATHS] = {0, 0};
  uint32_t windowWords[APP_PATHS] = {0, 0};
  uint32_t pipActive = 0;
  uint32_t speakersOn = 1;
  uint32_t systemMute = 0;
  uint32_t dualState = 0;
  uint32_t dualWindowMode = 0;
  uint32_t subwooferOn = 0;
  uint32_t headphoneIn = 0;
  uint32_t equalizerPresetActive = 0;
  uint32_t analogFree[kAnalogInstances] = {1, 1};
};

inline HandleEntry p_handles[kMaxInstances];
inline uint32_t g_digitalCount = 0;
inline uint32_t g_instanceCount = 0;
inline StreamSlot g_slots[APP_PATHS];
inline int32_t slotOfPath[APP_PATHS] = {0, 1};
inline uint32_t g_moduleHandle = 0;
inline AvsmCurrentState g_avsmCurrentState;
inline AvsmResolution g_DigitalChannelResolution{};
inline HWL_RECT primaryWinRect{};

// The CableCARD agent's order: video, audio, PCR.
struct CardPids {
  uint16_t pids[3];
};

bool valid_path(int32_t path);
StreamSlot& slot_of(int32_t path);
HandleEntry* entry_of(int32_t path);
uint32_t handle_of(int32_t path);
int32_t other_path(int32_t path);
uint32_t bcm_path(int32_t path);
uint32_t destinations(int32_t path);
void set_destinations(int32_t path, uint32_t mask);
bool has_tv_audio(int32_t path);
uint32_t acquisition(int32_t path);
bool is_media(int32_t path);
bool is_analog_source(int32_t path);
int32_t source_type(int32_t path);
// The path whose handle holds the sound settings: path 1 unless the focus is path 0.
int32_t focus_settings_path();
bool is_analog_index(int32_t index);
int32_t first_free_analog();
void mark_analog(int32_t index, uint32_t free);
uint32_t item_word(uint32_t item);
void apply_path_properties(int32_t path);
// Takes the audio sinks from the present focus handle and gives them to the path's.
int32_t reseat_audio(int32_t path);
void release_record(SiProgramRecord* record);
bool same_pids(const StreamSlot& s, const AceSelectedPids& p);
void store_pids(StreamSlot& s, const AceSelectedPids& p);
void reset_pids(StreamSlot& s);
// The channel agent keeps the selection as {audio, video, PCR}.
int32_t store_channel_data(int32_t path, int32_t major, int32_t minor, const AceSelectedPids& p, uint32_t video_kind,
                           uint32_t audio_kind, uint32_t index);
CardPids card_pids(const AceSelectedPids& p);

}  // namespace streaming

// Calls a fallible entry: a failure is reported and returned.
#define SA_TRY(call)                                               \
  do {                                                             \
    const int32_t r_ = (call);                                     \
    if (r_ != 0) {                                                 \
      qe_report_error(r_, g_moduleHandle, kFile, __LINE__, #call); \
      return r_;                                                   \
    }                                                              \
  } while (0)
