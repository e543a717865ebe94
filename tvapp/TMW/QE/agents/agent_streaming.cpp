// The streaming agent: the engine's side of the stream manager. It owns the
// stream-manager instances, gives each viewing path its instance, wires the
// paths' video to the windows and the sound of one path (the audio focus)
// to the speakers and the line-out, mutes, places the windows, passes the
// sound and picture settings on, shows photos, adjusts computer and
// component inputs, changes the display mode, plays a channel's PIDs and
// handles the stream manager's engine events.
#include "tvapp/TMW/QE/agents/agent_streaming.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/agents/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/tmw_pending.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/DDM/ddm_agent.h"

namespace {

constexpr const char* kFile = "agent_streaming";
constexpr int32_t kNoInstance = -1;
constexpr int32_t kBadPath = 32;
constexpr uint32_t kMaxInstances = 4;
constexpr uint32_t kAnalogInstances = 2;
constexpr uint32_t kTvRate = 48000;
// Settings items.
constexpr uint32_t kItemSpeakers = 1;
constexpr uint32_t kItemSubwoofer = 2;
constexpr uint32_t kItemBtscMode = 5;
constexpr uint32_t kItemLanguage = 6;
constexpr uint32_t kItemSoundFollowsPip = 11;
// Source types.
constexpr int32_t kTypeComponent = 4;
constexpr int32_t kTypeHdmi = 5;
constexpr int32_t kTypeVga = 6;
// Acquisition state: condition values and masks.
constexpr int32_t kAcqPictureReady = 8;
constexpr int32_t kAcqFormatSupported = 64;
constexpr int32_t kAcqStreamsStarted = 128;
constexpr int32_t kAcqSignalExamined = 256;
constexpr int32_t kAcqMonitorFlag = 512;
constexpr uint32_t kAcqStartedKnownAndSet = 0x800080;
constexpr uint32_t kAcqFullyAcquired = 0x17F;
constexpr uint32_t kAcqLockedAndKnown = 0x10001;
constexpr uint32_t kAcqPictureReadyKnown = 0x80000;
// The middleware event of a new picture format.
constexpr uint32_t kVideoResolutionChanged = 23;
// The output register whose bits 9 and 10 a display-mode change clears.
constexpr uint32_t kOutputRegister = 0x171C;
constexpr uint32_t kOutputRegisterBits = 0x600;
constexpr int32_t kPipMargin = 20;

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

HandleEntry p_handles[kMaxInstances];
uint32_t g_digitalCount = 0;
uint32_t g_instanceCount = 0;
StreamSlot g_slots[APP_PATHS];
int32_t slotOfPath[APP_PATHS] = {0, 1};
uint32_t g_moduleHandle = 0;
AvsmCurrentState g_avsmCurrentState;
AvsmResolution g_DigitalChannelResolution{};
HWL_RECT primaryWinRect{};

#define SA_REPORT(result, text) qe_report_error((result), g_moduleHandle, kFile, __LINE__, (text))
// Calls a fallible entry: a failure is reported and returned.
#define SA_TRY(call)           \
  do {                         \
    const int32_t r_ = (call); \
    if (r_ != 0) {             \
      SA_REPORT(r_, #call);    \
      return r_;               \
    }                          \
  } while (0)

bool valid_path(int32_t path) { return path == APP_MAIN || path == APP_PIPPOP; }

StreamSlot& slot_of(int32_t path) { return g_slots[slotOfPath[path]]; }

HandleEntry* entry_of(int32_t path) {
  const int32_t i = slot_of(path).instance;
  return i >= 0 && static_cast<uint32_t>(i) < g_instanceCount ? &p_handles[i] : nullptr;
}

uint32_t handle_of(int32_t path) {
  const HandleEntry* e = entry_of(path);
  return e ? e->handle : 0;
}

int32_t other_path(int32_t path) { return path == APP_MAIN ? APP_PIPPOP : APP_MAIN; }

uint32_t bcm_path(int32_t path) { return static_cast<uint32_t>(source_agent_get_path(path)); }

uint32_t destinations(int32_t path) {
  uint32_t mask = 0;
  BCM_GetDestination(static_cast<int32_t>(bcm_path(path)), &mask);
  return mask;
}

void set_destinations(int32_t path, uint32_t mask) {
  source_agent_set_path(static_cast<int32_t>(bcm_path(path)), mask);
}

bool has_tv_audio(int32_t path) { return (destinations(path) & BCM_DEST_AUDIO_I2S_0) != 0; }

uint32_t acquisition(int32_t path) {
  uint32_t word = 0;
  channel_agent_get_path_state(path, &word);
  return word;
}

bool is_media(int32_t path) {
  const int32_t info = source_agent_get_path_source_info(path);
  return info == TMW_SOURCE_TYPE_MEDIA || info == TMW_SOURCE_TYPE_AUX_MEDIA;
}

bool is_analog_source(int32_t path) {
  int32_t analog = 1;
  source_agent_is_current_source_analog(path, &analog);
  return analog != 0;
}

int32_t source_type(int32_t path) { return source_agent_get_current_source_type(path); }

// The path whose handle holds the sound settings: path 1 unless the focus is path 0.
int32_t focus_settings_path() { return g_avsmCurrentState.audioFocusPath == APP_MAIN ? APP_MAIN : APP_PIPPOP; }

bool is_analog_index(int32_t index) {
  return index >= static_cast<int32_t>(g_digitalCount) &&
         index < static_cast<int32_t>(g_digitalCount + kAnalogInstances) &&
         index < static_cast<int32_t>(g_instanceCount);
}

int32_t first_free_analog() {
  for (uint32_t k = 0; k < kAnalogInstances; ++k) {
    const int32_t index = static_cast<int32_t>(g_digitalCount + k);
    if (index < static_cast<int32_t>(g_instanceCount) && g_avsmCurrentState.analogFree[k]) return index;
  }
  return kNoInstance;
}

void mark_analog(int32_t index, uint32_t free) {
  if (is_analog_index(index)) g_avsmCurrentState.analogFree[index - static_cast<int32_t>(g_digitalCount)] = free;
}

uint32_t item_word(uint32_t item) {
  uint32_t value = 0;
  nvs_agent_get_item(g_moduleHandle, item, &value);
  return value;
}

void apply_path_properties(int32_t path) {
  if (g_avsmCurrentState.dualState) {
    BCM_ApplyPathPropertiesAVOption(bcm_path(path), bcm_path(focus_settings_path()));
  } else {
    BCM_ApplyPathProperties(bcm_path(path));
  }
}

// Takes the audio sinks from the present focus handle and gives them to the path's.
int32_t reseat_audio(int32_t path) {
  AvsmCurrentState& s = g_avsmCurrentState;
  const uint32_t handle = handle_of(path);
  if (s.audioFocusHandle) {
    SA_TRY(AVSM_AudioSink(s.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0));
    SA_TRY(AVSM_AudioSink(s.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0));
  }
  SA_TRY(AVSM_AudioSink(handle, AVSM_AUDIOSINK_CONNECT_TV, 1, kTvRate));
  SA_TRY(AVSM_AudioSink(handle, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 0));
  s.audioFocusPath = path;
  s.audioFocusHandle = handle;
  return 0;
}

void release_record(SiProgramRecord* record) {
  if (!record) return;
  if (record->pmt) VyrCore_MemFree(record->pmt);
  VyrCore_MemFree(record);
}

bool same_pids(const StreamSlot& s, const AceSelectedPids& p) {
  return s.audioPID == p.audio_pid && s.videoPID == p.video_pid && s.pcrPID == p.pcr_pid;
}

void store_pids(StreamSlot& s, const AceSelectedPids& p) {
  s.audioPID = p.audio_pid;
  s.videoPID = p.video_pid;
  s.pcrPID = p.pcr_pid;
}

void reset_pids(StreamSlot& s) { s.audioPID = s.videoPID = s.pcrPID = SI_PID_NONE; }

// The channel agent keeps the selection as {audio, video, PCR}.
int32_t store_channel_data(int32_t path, int32_t major, int32_t minor, const AceSelectedPids& p, uint32_t video_kind,
                           uint32_t audio_kind, uint32_t index) {
  const uint32_t pids[3] = {p.audio_pid, p.video_pid, p.pcr_pid};
  return channel_agent_store_channel_data(path, major, minor, pids, video_kind, audio_kind, index);
}

// The CableCARD agent's order: video, audio, PCR.
struct CardPids {
  uint16_t pids[3];
};
CardPids card_pids(const AceSelectedPids& p) {
  return {{static_cast<uint16_t>(p.video_pid), static_cast<uint16_t>(p.audio_pid), static_cast<uint16_t>(p.pcr_pid)}};
}

}  // namespace

// ---- Start and end ----------------------------------------------------------------------------

int32_t streaming_agent_init(const uint32_t* handles) {
  g_moduleHandle = handles ? handles[APP_MAIN] : 0;
  slotOfPath[0] = 0;
  slotOfPath[1] = 1;
  g_avsmCurrentState = AvsmCurrentState{};
  std::memset(p_handles, 0, sizeof p_handles);
  g_instanceCount = 0;
  // The slots first, so that a failed start leaves no path on an instance.
  for (int32_t j = 0; j < APP_PATHS; ++j) {
    StreamSlot& slot = g_slots[j];
    std::memset(&slot, 0, sizeof slot);
    slot.instance = kNoInstance;
    reset_pids(slot);
    slot.pathMute = 1;
    slot.minusOne = -1;
    slot.window = static_cast<uint32_t>(j);
  }
  BcmOutputConfig output{};
  BCM_GetOutputConfig(BCM_DEST_AUDIO_SPDIF, &output);
  const int32_t spdif_enabled = output.Audio[0] != 0 ? 1 : 0;

  const uint32_t* counts = profile_agent_get_instance_counts();
  g_digitalCount = counts[PROFILE_AVSM_DIGITAL];
  uint32_t analog_count = counts[PROFILE_AVSM_ANALOG];
  if (g_digitalCount > kMaxInstances) g_digitalCount = kMaxInstances;
  if (analog_count > kAnalogInstances) analog_count = kAnalogInstances;
  if (g_digitalCount + analog_count > kMaxInstances) analog_count = kMaxInstances - g_digitalCount;
  for (uint32_t i = 0; i < g_digitalCount + analog_count; ++i) {
    HandleEntry& e = p_handles[i];
    AvsmDigitalResource digital{};
    AvsmAnalogResource analog{};
    if (i < g_digitalCount) {
      const AvsmDigitalInstance d = avsm_digital_instances(i);
      e.instance = d.code;
      digital.resource = d.resource;
    } else {
      const AvsmAnalogInstance a = avsm_analog_instances(i - g_digitalCount);
      e.instance = a.code;
      analog = {a.resource, a.word2};
    }
    SA_TRY(AVSM_Initialize(e.instance, &digital, &analog, &e.handle));
    g_instanceCount = i + 1;
    SA_TRY(AVSM_EnableSPDIF(e.handle, spdif_enabled));
  }

  AvsmCurrentState& s = g_avsmCurrentState;
  s.speakersOn = item_word(kItemSpeakers);
  s.subwooferOn = item_word(kItemSubwoofer);
  uint32_t headphone = 0;
  BCM_GetHeadphoneStatus(&headphone);
  s.headphoneIn = headphone;

  g_DigitalChannelResolution = {};
  primaryWinRect = {};
  AVSM_GetVideoOutputWindow(p_handles[0].handle, AVSM_VIDEOOUTPUT_PRIMARY, &primaryWinRect);
  return 0;
}

int32_t streaming_agent_terminate() {
  for (uint32_t i = 0; i < g_instanceCount; ++i) {
    SA_TRY(AVSM_Terminate(p_handles[i].handle));
    p_handles[i].handle = 0;
  }
  return 0;
}

int32_t streaming_agent_standby(int32_t enable) {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (!source_agent_is_tuner_source(path)) continue;
    if (enable) {
      streaming_agent_mute_video(path, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 1);
      streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 0, 1);
      streaming_agent_stop(path);
    }
    if (HandleEntry* e = entry_of(path)) e->standby = enable ? 1 : 0;
  }
  slotOfPath[0] = 0;
  slotOfPath[1] = 1;
  g_slots[0].window = 0;
  g_slots[1].window = 1;
  int32_t first = 0;
  for (uint32_t i = 0; i < g_instanceCount; ++i) {
    const int32_t r = AVSM_EnableStream(p_handles[i].handle, enable);
    if (r != 0) {
      SA_REPORT(r, "AVSM_EnableStream( handle, enable )");
      if (first == 0) first = r;
    }
  }
  return first;
}

// ---- Instances and paths -----------------------------------------------------------------------

int32_t streaming_agent_set_input_path(const PathSource& source) {
  const int32_t path = source.path;
  if (!valid_path(path)) return kBadPath;
  StreamSlot& s = slot_of(path);
  const int32_t previous = s.instance;
  int32_t next = kNoInstance;
  if (source.tuner) {
    if (source.analog == 0) {
      next = g_digitalCount > 0 ? 0 : kNoInstance;
    } else if (is_analog_index(previous)) {
      next = previous;
    } else {
      next = first_free_analog();
    }
  } else if (is_media(path)) {
    next = first_free_analog();  // the slot's own previous one is still taken: not reused
  }
  mark_analog(previous, 1);
  mark_analog(next, 0);
  s.instance = next;
  const int32_t r = AVSM_SetInputSource(handle_of(path), source.boardPath);
  if (r != 0) SA_REPORT(r, "AVSM_SetInputSource( handle, bcmPath )");
  return 0;
}

int32_t streaming_agent_configure_path(const PathSource& source, uint32_t vcbus) {
  const int32_t path = source.path;
  if (!valid_path(path)) return kBadPath;
  AvsmCurrentState& st = g_avsmCurrentState;
  uint32_t mask = 0;
  BCM_GetDestination(source.boardPath, &mask);
  const uint32_t handle = handle_of(path);

  if (!source.tuner) {
    if (path == APP_MAIN && st.curhandles[0]) {
      SA_TRY(AVSM_VideoSink(st.curhandles[0], AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0));
    }
    if (path == APP_PIPPOP && st.curhandles[1]) {
      SA_TRY(AVSM_VideoSink(st.curhandles[1], AVSM_VIDEOSINK_DISCONNECT_PIP, 0));
      SA_TRY(AVSM_SetVideoOutput(st.curhandles[1], AVSM_VIDEOOUTPUT_PIP, 0));
      st.dualState = 0;
      st.pipActive = 0;
      const int32_t main_type = source_type(APP_MAIN);
      if (main_type == kTypeComponent || main_type == kTypeHdmi) streaming_agent_refresh_video(APP_MAIN);
    }
    if (mask & BCM_DEST_AUDIO_I2S_0) {
      if (path == APP_PIPPOP) {
        SA_TRY(streaming_agent_connect_audio(APP_MAIN));
      } else if (st.audioFocusHandle) {
        SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0));
        SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0));
      }
    }
    st.curhandles[path] = 0;
    return 0;
  }

  if (path == APP_PIPPOP) {
    const bool opens = st.curhandles[1] == 0;
    if (!opens) {
      SA_TRY(AVSM_VideoSink(st.curhandles[1], AVSM_VIDEOSINK_DISCONNECT_PIP, 0));
    } else {
      SA_TRY(streaming_agent_mute_video(APP_PIPPOP, STREAMING_OUTPUT_PRIMARY, 1));
      SA_TRY(streaming_agent_mute_audio(APP_PIPPOP, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 0, 1));
      SA_TRY(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 1));
      st.dualState = 1;
      st.pipActive = 1;
    }
    st.vcbus[1] = vcbus;
    SA_TRY(AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_PIP, vcbus));
    st.curhandles[1] = handle;
    if (opens) {
      const int32_t main_type = source_type(APP_MAIN);
      if (main_type == kTypeComponent || main_type == kTypeHdmi) streaming_agent_refresh_video(APP_MAIN);
      if (item_word(kItemSoundFollowsPip) == 1) {
        if (!slot_of(APP_MAIN).pathMute && !st.systemMute) {
          SA_TRY(AVSM_MuteAudio(handle_of(APP_MAIN), AVSM_AUDIO_ALL, 1));
        }
        SA_TRY(AVSM_Stop(handle_of(APP_MAIN), AVSM_STREAM_STOP_MAIN_AUDIO));
        set_destinations(APP_MAIN, destinations(APP_MAIN) & ~BCM_DEST_AUDIO_I2S_0);
        set_destinations(APP_PIPPOP, destinations(APP_PIPPOP) | BCM_DEST_AUDIO_I2S_0);
      }
    }
  } else {
    if (st.curhandles[0]) {
      SA_TRY(AVSM_VideoSink(st.curhandles[0], AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0));
      if (mask & BCM_DEST_VCR_VIDEO) SA_TRY(AVSM_VideoSink(st.curhandles[0], AVSM_VIDEOSINK_DISCONNECT_VCR, 0));
    }
    st.vcbus[0] = vcbus;
    SA_TRY(AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_PRIMARY, vcbus));
    if (mask & BCM_DEST_VCR_VIDEO) SA_TRY(AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_VCR, 0));
    st.curhandles[0] = handle;
  }

  AvsmVideoSignalInfo signal{};
  SA_TRY(AVSM_GetVideoSignalInfo(handle, &signal));
  if (path == APP_PIPPOP && source.type == kTypeComponent) {
    signal.capture[AVSM_CAPTURE_POSITION].top = 5;
    signal.capture[AVSM_CAPTURE_POSITION].left = 0;
  }
  SA_TRY(AVSM_SetVideoProperties(handle, &signal, &g_DigitalChannelResolution));

  // The sinks follow the destination mask read at the start.
  if (mask & BCM_DEST_AUDIO_I2S_0) SA_TRY(reseat_audio(path));
  return 0;
}

int32_t streaming_agent_refresh_video(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  const HandleEntry* e = entry_of(path);
  const bool started = e && e->started;
  if (started) {
    qe_process_acquiring_event(APP_MAIN, -kAcqPictureReady - 1);
    streaming_agent_stop(path);
  }
  AvsmVideoSignalInfo signal{};
  AVSM_GetVideoSignalInfo(handle_of(path), &signal);
  if (AVSM_SetVideoProperties(handle_of(path), &signal, nullptr) == 0) {
    qe_process_acquiring_event(APP_MAIN, kAcqFormatSupported);
  }
  streaming_agent_configure_output(path);
  if (started) return streaming_agent_start(path);
  return 0;
}

int32_t streaming_agent_stop(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if ((acquisition(path) & kAcqStartedKnownAndSet) == kAcqStartedKnownAndSet) {
    qe_process_acquiring_event(path, -kAcqStreamsStarted - 1);
  }
  reset_pids(slot_of(path));
  SA_TRY(AVSM_Stop(handle_of(path), AVSM_STREAM_STOP_ALL));
  if (HandleEntry* e = entry_of(path)) e->started = 0;
  return 0;
}

int32_t streaming_agent_stop_audio(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if ((acquisition(path) & kAcqStartedKnownAndSet) == kAcqStartedKnownAndSet) {
    qe_process_acquiring_event(path, -kAcqStreamsStarted - 1);
  }
  SA_TRY(AVSM_Stop(handle_of(path), AVSM_STREAM_STOP_MAIN_AUDIO));
  return 0;
}

int32_t streaming_agent_start(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  SA_TRY(AVSM_Start(handle));
  if (HandleEntry* e = entry_of(path)) e->started = 1;

  if (path == g_avsmCurrentState.audioFocusPath && (acquisition(path) & kAcqFormatSupported)) {
    std::printf("\n===TMW_SOURCE_VIDEO_FORMAT_SUPPORTED==");
    bool streams = true;
    if (source_type(path) == kTypeHdmi) {
      AudioSignalInfo audio{};
      AVSM_GetAudioSignalInfo(handle, &audio);
      streams = audio.SamplingFrequency != 0;
    }
    if (streams) qe_process_acquiring_event(path, kAcqStreamsStarted);
  }

  SiProgramRecord* record = nullptr;
  psip_agent_acquire_pids(&record);
  if (record) {
    AceSelectedPids selected{};
    uint32_t video_kind = 0, audio_kind = 0, index = 0;
    streaming_agent_select_pids(path, record, &selected, &video_kind, &audio_kind, &index);
    store_pids(slot_of(path), selected);
    release_record(record);
  }
  return 0;
}

int32_t streaming_agent_is_started(int32_t path, int32_t* running) {
  if (!running) return 14;
  if (!valid_path(path)) return kBadPath;
  const HandleEntry* e = entry_of(path);
  *running = e && e->started ? 1 : 0;
  return 0;
}

uint32_t streaming_agent_get_handle(int32_t path) { return valid_path(path) ? handle_of(path) : 0; }

int32_t streaming_agent_handle_to_path(uint32_t handle, int32_t* path) {
  for (int32_t p = 0; p < APP_PATHS; ++p) {
    if (handle_of(p) == handle) {
      if (path) *path = p;
      return 0;
    }
  }
  return 4;
}

int32_t streaming_agent_get_analog_instance(int32_t path, int32_t* index) {
  if (!valid_path(path)) return kBadPath;
  const int32_t i = slot_of(path).instance;
  if (index) *index = i >= 1 ? i - 1 : -1;
  return 0;
}

int32_t streaming_agent_path_of_transaction(uint32_t transaction_id) {
  if (transaction_id == qe_get_current_transaction_id(APP_MAIN)) return APP_MAIN;
  if (transaction_id == qe_get_current_transaction_id(APP_PIPPOP)) return APP_PIPPOP;
  return -1;
}

int32_t streaming_agent_set_video_properties(int32_t path, const AvsmVideoSignalInfo* info,
                                             const AvsmResolution* resolution) {
  if (!valid_path(path)) return kBadPath;
  return AVSM_SetVideoProperties(handle_of(path), info, resolution);
}

int32_t streaming_agent_get_video_signal_info(int32_t path, AvsmVideoSignalInfo* info) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_GetVideoSignalInfo(handle_of(path), info));
  return 0;
}

int32_t streaming_agent_set_input_signal_info(int32_t path, const AvsmInputSignalInfo* info) {
  if (!valid_path(path)) return kBadPath;
  return AVSM_SetInputSignalInfo(handle_of(path), info);
}

int32_t streaming_agent_get_input_signal_info(int32_t path, uint32_t* valid, AvsmInputSignalInfo* info) {
  if (!valid_path(path)) return kBadPath;
  return AVSM_GetInputSignalInfo(handle_of(path), valid, info);
}

// ---- Audio focus ---------------------------------------------------------------------------------

int32_t streaming_agent_get_audio_focus() { return g_avsmCurrentState.audioFocusPath; }

int32_t streaming_agent_connect_audio(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if (path == g_avsmCurrentState.audioFocusPath) return 0;
  const int32_t other = other_path(path);
  SA_TRY(AVSM_Stop(handle_of(other), AVSM_STREAM_STOP_MAIN_AUDIO));
  set_destinations(other, destinations(other) & ~BCM_DEST_AUDIO_I2S_0);
  set_destinations(path, destinations(path) | BCM_DEST_AUDIO_I2S_0);
  SA_TRY(reseat_audio(path));
  BCM_ApplyPathProperties(bcm_path(path));
  const HandleEntry* e = entry_of(path);
  if (e && e->started) return streaming_agent_start(path);
  return 0;
}

int32_t streaming_agent_reconnect_audio(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if (!has_tv_audio(path)) return 0;
  return reseat_audio(path);
}

int32_t streaming_agent_swap_audio_focus(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if (source_type(path) != kTypeHdmi) return 0;
  streaming_agent_connect_audio(other_path(path));
  streaming_agent_connect_audio(path);
  return 0;
}

// ---- Mutes -------------------------------------------------------------------------------------------

int32_t streaming_agent_mute_audio(int32_t path, uint32_t outputs, int32_t is_system, int32_t mute) {
  if (!valid_path(path)) return kBadPath;
  AvsmCurrentState& st = g_avsmCurrentState;
  StreamSlot& s = slot_of(path);
  const uint32_t flag = mute ? 1 : 0;
  if (is_system) {
    st.systemMute = flag;
  } else {
    s.pathMute = flag;
  }
  // The board path is asked once, for its destinations and its mute.
  const uint32_t board_path = bcm_path(path);
  uint32_t mask = 0;
  BCM_GetDestination(static_cast<int32_t>(board_path), &mask);
  if (!(mask & BCM_DEST_AUDIO_I2S_0)) return 0;  // only the audio focus is muted in hardware
  const uint32_t handle = handle_of(path);

  if (outputs & STREAMING_OUTPUT_PRIMARY) {
    if (mute) {
      BCM_MuteDestination(board_path, mask);
      const uint32_t select = is_system ? AVSM_AUDIO_MAIN | AVSM_AUDIO_SUBWOOFER
                                        : AVSM_AUDIO_MAIN | AVSM_AUDIO_SPDIF | AVSM_AUDIO_SUBWOOFER;
      SA_TRY(AVSM_MuteAudio(handle, select, 1));
    } else if (!s.pathMute) {
      uint32_t select = st.systemMute ? AVSM_AUDIO_SPDIF : AVSM_AUDIO_MAIN | AVSM_AUDIO_SPDIF | AVSM_AUDIO_SUBWOOFER;
      if (!st.subwooferOn || st.headphoneIn) select &= ~AVSM_AUDIO_SUBWOOFER;
      SA_TRY(AVSM_MuteAudio(handle, select, 0));
      BCM_UnmuteDestination(board_path, mask);
    }
  }
  if ((outputs & STREAMING_OUTPUT_SECONDARY) && (mute || !st.systemMute)) {
    SA_TRY(AVSM_MuteAudio(handle, AVSM_AUDIO_SECONDARY, mute ? 1 : 0));
  }
  return 0;
}

int32_t streaming_agent_mute_video(int32_t path, uint32_t outputs, int32_t blank) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  if (path == APP_PIPPOP) {
    SA_TRY(AVSM_BlankVideo(handle, AVSM_BLANKVIDEO_PIP, blank));
    return 0;
  }
  if (outputs & STREAMING_OUTPUT_PRIMARY) SA_TRY(AVSM_BlankVideo(handle, AVSM_BLANKVIDEO_MAIN, blank));
  if (outputs & STREAMING_OUTPUT_SECONDARY) SA_TRY(AVSM_BlankVideo(handle, AVSM_BLANKVIDEO_VCR, blank));
  return 0;
}

void streaming_agent_set_mute_state(int32_t value) { g_avsmCurrentState.systemMute = value ? 1 : 0; }

int32_t streaming_agent_get_mute_state(int32_t* mute) {
  if (mute) *mute = static_cast<int32_t>(g_avsmCurrentState.systemMute);
  return 0;
}

int32_t streaming_agent_get_path_mute(int32_t path, uint32_t* mute) {
  if (!valid_path(path)) return kBadPath;
  if (mute) *mute = slot_of(path).pathMute;
  return 0;
}

void streaming_agent_set_speakers(int32_t on) {
  AvsmCurrentState& st = g_avsmCurrentState;
  const uint32_t flag = on ? 1 : 0;
  if (flag == st.speakersOn) return;
  st.speakersOn = flag;
  const int32_t path = focus_settings_path();
  const uint32_t handle = handle_of(path);
  const uint32_t select = st.subwooferOn && !st.headphoneIn ? AVSM_AUDIO_MAIN | AVSM_AUDIO_SUBWOOFER : AVSM_AUDIO_MAIN;
  if (!flag) BCM_MuteDestination(bcm_path(path), destinations(path));
  const int32_t r = AVSM_MuteAudio(handle, select, flag ? 0 : 1);
  if (r != 0) SA_REPORT(r, "AVSM_MuteAudio( handle, select, !on )");
  if (flag) {
    VyrCore_Sleep(200);
    BCM_UnmuteDestination(bcm_path(path), destinations(path));
  }
}

void streaming_agent_set_subwoofer(int32_t on) {
  AvsmCurrentState& st = g_avsmCurrentState;
  const int32_t path = focus_settings_path();
  if (!st.headphoneIn && !st.systemMute && !slot_of(path).pathMute && st.speakersOn) {
    const int32_t r = AVSM_MuteAudio(handle_of(path), AVSM_AUDIO_SUBWOOFER, on ? 0 : 1);
    if (r != 0) SA_REPORT(r, "AVSM_MuteAudio( handle, 8, !on )");
  }
  st.subwooferOn = on ? 1 : 0;
}

void streaming_agent_set_headphone(int32_t inserted) {
  AvsmCurrentState& st = g_avsmCurrentState;
  const int32_t path = focus_settings_path();
  if (st.subwooferOn && !st.systemMute && !slot_of(path).pathMute && st.speakersOn) {
    const int32_t r = AVSM_MuteAudio(handle_of(path), AVSM_AUDIO_SUBWOOFER, inserted ? 1 : 0);
    if (r != 0) SA_REPORT(r, "AVSM_MuteAudio( handle, 8, inserted )");
  }
  st.headphoneIn = inserted ? 1 : 0;
}

// ---- Windows, dual view and scaling ------------------------------------------------------------

namespace {

HWL_RECT window_rect(int32_t path, uint32_t window) {
  HWL_RECT r{};
  AVSM_GetVideoOutputWindow(handle_of(path), window, &r);
  return r;
}

uint16_t divided(uint16_t value, uint32_t size) {
  switch (size) {
    case 0: return static_cast<uint16_t>(value / 5);
    case 2: return static_cast<uint16_t>(value / 3);
    default: return static_cast<uint16_t>(value >> 2);
  }
}

void place_pip(HWL_RECT& pip, const HWL_RECT& main, uint32_t corner) {
  const int32_t top = main.top + kPipMargin;
  const int32_t bottom = main.top + main.height - pip.height - kPipMargin;
  const int32_t left = main.left + kPipMargin;
  const int32_t right = main.left + main.width - pip.width - kPipMargin;
  switch (corner) {
    case 1:
      pip.top = static_cast<uint16_t>(top);
      pip.left = static_cast<uint16_t>(left);
      break;
    case 2:
      pip.top = static_cast<uint16_t>(bottom);
      pip.left = static_cast<uint16_t>(left);
      break;
    case 3:
      pip.top = static_cast<uint16_t>(bottom);
      pip.left = static_cast<uint16_t>(right);
      break;
    default:
      pip.top = static_cast<uint16_t>(top);
      pip.left = static_cast<uint16_t>(right);
      break;
  }
}

// A photo on the path scales as an image, a video as a video.
uint32_t scaling_code(int32_t path) {
  return is_media(path) ? AVSM_VIDEOOUTPUT_PRIMARY_IMAGESCALING : AVSM_VIDEOOUTPUT_PRIMARY_SCALING;
}

}  // namespace

int32_t streaming_agent_is_pip_active() { return static_cast<int32_t>(g_avsmCurrentState.pipActive); }
int32_t streaming_agent_get_dual_state() { return static_cast<int32_t>(g_avsmCurrentState.dualState); }

int32_t streaming_agent_get_dual_window(uint32_t* mode) {
  if (mode) *mode = g_avsmCurrentState.dualWindowMode;
  return 0;
}

int32_t streaming_agent_set_dual_window_option(uint32_t mode) {
  const uint32_t stored = mode <= 3 ? mode : 0;
  g_avsmCurrentState.dualWindowMode = stored;
  const int32_t r = AVSM_SetOutputOption(stored);
  if (r != 0) SA_REPORT(r, "AVSM_SetOutputOption( mode )");
  return 0;
}

int32_t streaming_agent_get_window_rect(int32_t path, uint32_t window, HWL_RECT* rect) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_GetVideoOutputWindow(handle_of(path), window, rect));
  return 0;
}

int32_t streaming_agent_set_window_rect(int32_t path, uint32_t window, const HWL_RECT* rect) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_SetVideoOutputWindow(handle_of(path), window, rect));
  return 0;
}

int32_t streaming_agent_get_destination_window(int32_t path, uint32_t window, HWL_RECT* rect) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_GetDestnationWindow(handle_of(path), window, rect));
  return 0;
}

int32_t streaming_agent_set_pip_size(uint32_t size) {
  const HWL_RECT main = window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY);
  HWL_RECT pip = window_rect(APP_PIPPOP, AVSM_VIDEOOUTPUT_PIP);
  pip.height = divided(main.height, size);
  pip.width = divided(main.width, size);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  return 0;
}

int32_t streaming_agent_set_pip_position(uint32_t corner) {
  const HWL_RECT main = window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY);
  HWL_RECT pip = window_rect(APP_PIPPOP, AVSM_VIDEOOUTPUT_PIP);
  place_pip(pip, main, corner);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  return 0;
}

int32_t streaming_agent_set_dual_window(uint32_t corner, uint32_t size) {
  const HWL_RECT main = window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY);
  HWL_RECT pip = window_rect(APP_PIPPOP, AVSM_VIDEOOUTPUT_PIP);
  pip.height = divided(main.height, size);
  pip.width = divided(main.width, size);
  place_pip(pip, main, corner);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  streaming_agent_configure_output(APP_PIPPOP);
  return 0;
}

int32_t streaming_agent_layout_pop() {
  const HWL_RECT full = primaryWinRect;
  const uint16_t half = static_cast<uint16_t>(full.width / 2);
  const uint16_t height = static_cast<uint16_t>((half * 9) >> 4);
  const uint16_t top = static_cast<uint16_t>(full.top + (full.height - height) / 2);
  const HWL_RECT main{top, full.left, height, half};
  const HWL_RECT pip{top, static_cast<uint16_t>(full.left + half), height, half};
  AVSM_SetVideoOutputWindow(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_PRIMARY, &main);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  g_avsmCurrentState.pipActive = 1;
  streaming_agent_configure_output(APP_MAIN);
  streaming_agent_configure_output(APP_PIPPOP);
  return 0;
}

int32_t streaming_agent_layout_split() {
  const HWL_RECT full = primaryWinRect;
  const uint16_t half = static_cast<uint16_t>(full.width / 2);
  const HWL_RECT main{full.top, full.left, full.height, half};
  const HWL_RECT pip{full.top, static_cast<uint16_t>(full.left + half), full.height, half};
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  AVSM_SetVideoOutputWindow(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_PRIMARY, &main);
  streaming_agent_configure_output(APP_MAIN);
  streaming_agent_configure_output(APP_PIPPOP);
  return 0;
}

int32_t streaming_agent_reset_windows() {
  SA_TRY(AVSM_SetVideoOutputWindow(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_PRIMARY, &primaryWinRect));
  return streaming_agent_configure_output(APP_MAIN);
}

int32_t streaming_agent_set_scaling(int32_t path, uint32_t view_mode, int32_t store) {
  if (!valid_path(path)) return kBadPath;
  if (store) {
    const int32_t r = BCM_SetPathProperty(bcm_path(path), KOVA_PROP_VIDEO_VIEW_MODE, static_cast<int32_t>(view_mode));
    if (r != 0) {
      SA_REPORT(r, "BCM_SetPathProperty( bcmPath, KOVA_PROP_VIDEO_VIEW_MODE, viewMode )");
      return tmw_map_bcm_result(r);
    }
  }
  const uint32_t dual = g_avsmCurrentState.dualWindowMode;
  if (dual == 2 || dual == 3) return 15;
  uint32_t values[2] = {0, view_mode};
  SA_TRY(AVSM_Configure(handle_of(path), AVSM_VIDEOOUTPUT_CONFIGURE, scaling_code(path), values));
  BCM_ApplyPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE);
  return 0;
}

int32_t streaming_agent_configure_output(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  const AvsmCurrentState& st = g_avsmCurrentState;
  int32_t view_mode = 0;
  const int32_t r = BCM_GetPathProperty(bcm_path(path), KOVA_PROP_VIDEO_VIEW_MODE, &view_mode);
  if (r != 0) {
    SA_REPORT(r, "BCM_GetPathProperty( bcmPath, KOVA_PROP_VIDEO_VIEW_MODE, &viewMode )");
    return tmw_map_bcm_result(r);
  }
  if (st.pipActive) {
    if (st.dualWindowMode == 2) view_mode = 0;
    if (st.dualWindowMode == 3) view_mode = 1;
    if (st.dualWindowMode == 1 && path == APP_PIPPOP) view_mode = 0;
  }
  uint32_t values[2] = {0, static_cast<uint32_t>(view_mode)};
  const uint32_t handle = handle_of(path);
  SA_TRY(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, scaling_code(path), values));
  BCM_ApplyPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE);
  if (destinations(path) & BCM_DEST_VCR_VIDEO) {
    uint32_t vcr[2] = {0, 0};
    SA_TRY(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_VCR_SCALING, vcr));
  }
  if (path == APP_PIPPOP) pmcm_agent_set_pip(1, 1);
  return 0;
}

int32_t streaming_agent_get_scaling(int32_t path, uint32_t* mode) {
  if (!valid_path(path)) return kBadPath;
  AVSM_GetScalingMode(handle_of(path), mode);
  return 0;
}

int32_t streaming_agent_set_scaling_param(int32_t path, uint32_t* values) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(
      AVSM_Configure(handle_of(path), AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_SET_SCALING_PARAM, values));
  return 0;
}

int32_t streaming_agent_clear_scaling(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  uint32_t zeros[4] = {0, 0, 0, 0};
  SA_TRY(AVSM_Configure(handle_of(path), AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_CLEAR_SCALING, zeros));
  return 0;
}

int32_t streaming_agent_set_mfd(int32_t enable) {
  SA_TRY(AVSM_Configure(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_CONFIGURE,
                        AVSM_VIDEOOUTPUT_PRIMARY_MFD | (enable ? 1u : 0u), nullptr));
  return 0;
}

int32_t streaming_agent_swap_windows() {
  AvsmCurrentState& st = g_avsmCurrentState;
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 0, 1);
  }
  SA_TRY(AVSM_SwapVideoScalers(handle_of(APP_MAIN), handle_of(APP_PIPPOP)));
  auto swap = [](auto& pair) {
    const auto first = pair[0];
    pair[0] = pair[1];
    pair[1] = first;
  };
  swap(slotOfPath);
  swap(st.curhandles);
  swap(st.vcbus);
  swap(st.windowWords);
  const uint32_t window = g_slots[0].window;
  g_slots[0].window = g_slots[1].window;
  g_slots[1].window = window;

  if (st.audioFocusHandle) {
    SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0));
    SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, kTvRate));
  }
  st.audioFocusHandle = handle_of(focus_settings_path());
  SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_CONNECT_TV, 1, kTvRate));
  SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 0));
  AVSM_ClearVCMemory(handle_of(APP_MAIN));
  AVSM_ClearVCMemory(handle_of(APP_PIPPOP));
  BCM_ApplyPathProperties(0);
  BCM_ApplyPathProperties(1);
  return 0;
}

int32_t streaming_agent_check_pip_signal() {
  AvsmVideoSignalInfo signal{};
  AVSM_GetVideoSignalInfo(handle_of(APP_MAIN), &signal);
  const int32_t type = source_type(APP_MAIN);
  if (signal.width >= 1920 && signal.height >= 1080 &&
      (type == kTypeComponent || type == kTypeHdmi || type == kTypeVga)) {
    return 0;
  }
  return AVSM_IsStandardResolution(&signal) == 1 || signal.rate <= 66708480u ? 1 : 0;
}

int32_t streaming_agent_set_freeze(int32_t freeze) {
  SA_TRY(AVSM_SetVideoFreeze(handle_of(APP_MAIN), freeze));
  return 0;
}

int32_t streaming_agent_get_freeze(int32_t* freeze) {
  SA_TRY(AVSM_GetVideoFreeze(handle_of(APP_MAIN), freeze));
  return 0;
}

// ---- Sound and picture settings ------------------------------------------------------------------

int32_t streaming_agent_set_volume(int32_t volume, uint32_t outputs) {
  SA_TRY(AVSM_SetVolume(handle_of(focus_settings_path()), outputs, volume));
  return 0;
}

int32_t streaming_agent_set_bass(int32_t bass) {
  SA_TRY(AVSM_SetBass(handle_of(focus_settings_path()), bass));
  return 0;
}

int32_t streaming_agent_set_treble(int32_t treble) {
  SA_TRY(AVSM_SetTreble(handle_of(focus_settings_path()), treble));
  return 0;
}

int32_t streaming_agent_set_balance(int32_t balance) {
  SA_TRY(AVSM_SetBalance(handle_of(focus_settings_path()), balance));
  return 0;
}

int32_t streaming_agent_set_equalizer_preset(uint32_t preset) {
  g_avsmCurrentState.equalizerPresetActive = preset != 0 ? 1 : 0;
  SA_TRY(AVSM_SetEqualizerPreset(handle_of(focus_settings_path()), preset));
  return 0;
}

int32_t streaming_agent_get_sound_preset() { return static_cast<int32_t>(g_avsmCurrentState.equalizerPresetActive); }

int32_t streaming_agent_set_volume_levelling(int32_t on) {
  const int32_t path = focus_settings_path();
  const bool was_playing = slot_of(path).pathMute == 0;
  if (was_playing) streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY, 0, 1);
  SA_TRY(AVSM_SetVolumeLevelling(handle_of(path), on));
  if (was_playing) streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY, 0, 0);
  return 0;
}

int32_t streaming_agent_set_advanced_audio(uint32_t mode) {
  if (mode == 2) return 114;
  if (mode > 1) return 7;
  SA_TRY(AVSM_SetAdvancedAudio(handle_of(focus_settings_path()), mode == 1 ? 1 : 0));
  return 0;
}

namespace {

uint32_t btsc_code(uint32_t mode) {
  if (mode == 0) return AVSM_BTSC_MONO;
  if (mode == 2) return AVSM_BTSC_SAP;
  return AVSM_BTSC_STEREO;
}

}  // namespace

void streaming_agent_set_btsc_mode(int32_t path, uint32_t mode) {
  if (!valid_path(path)) return;
  StreamSlot& s = slot_of(path);
  s.btscMode = mode;
  const uint32_t lastSystemMute = s.pathMute;
  constexpr uint32_t both = STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY;
  if (streaming_agent_mute_audio(path, both, 0, 1) != 0) return;
  // The pauses let the sound fade out before the decoder's mode changes and
  // settle before it is heard again; a path muted already (a channel change
  // mutes it until the picture is there) is heard neither way.
  const bool heard = lastSystemMute == 0;
  if (heard) VyrCore_Sleep(200);
  const int32_t r = AVSM_SetBtscMode(handle_of(path), btsc_code(mode));
  if (r != 0) {
    SA_REPORT(r, "AVSM_SetBtscMode( handle, mode )");
    return;
  }
  if (heard) VyrCore_Sleep(200);
  streaming_agent_mute_audio(path, both, 0, static_cast<int32_t>(lastSystemMute));
}

void streaming_agent_apply_btsc_mode(int32_t path) {
  if (!valid_path(path)) return;
  const uint32_t mode = item_word(kItemBtscMode);
  slot_of(path).btscMode = mode;
  const int32_t r = AVSM_SetBtscMode(handle_of(path), btsc_code(mode));
  if (r != 0) SA_REPORT(r, "AVSM_SetBtscMode( handle, mode )");
}

void streaming_agent_get_audio_decode_mode(int32_t path, uint32_t* mode) {
  if (valid_path(path) && mode) *mode = slot_of(path).btscMode;
}

void streaming_agent_get_btsc_mode(int32_t path, int32_t* stereo, int32_t* sap) {
  if (!valid_path(path)) return;
  uint32_t status = 0;
  const int32_t r = AVSM_GetBtscMode(handle_of(path), &status);
  if (r != 0) SA_REPORT(r, "AVSM_GetBtscMode( handle, &status )");
  if (stereo) *stereo = (status & 2) ? 1 : 0;
  if (sap) *sap = (status & 4) ? 1 : 0;
}

int32_t streaming_agent_set_spdif_mode(int32_t path, uint32_t format) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  const bool playing = slot_of(path).pathMute == 0;
  if (playing) AVSM_MuteAudio(handle, AVSM_AUDIO_SPDIF, 1);
  const uint32_t code = format == 1 ? AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED : AVSM_AUDIOOUTPUT_SPDIF_PCM;
  SA_TRY(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, code, nullptr));
  if (playing) AVSM_MuteAudio(handle, AVSM_AUDIO_SPDIF, 0);
  return 0;
}

int32_t streaming_agent_set_dynamic_contrast(int32_t on) {
  SA_TRY(AVSM_SetDNC3(handle_of(APP_MAIN), AVSM_DNC3_DC, on ? AVSM_DNC3_ON : AVSM_DNC3_OFF, nullptr));
  return 0;
}

int32_t streaming_agent_set_flesh_tone(int32_t on) {
  const uint32_t feature = AVSM_DNC3_FLESH_TONE;
  SA_TRY(AVSM_SetDNC3(handle_of(APP_MAIN), AVSM_DNC3_CM, on ? AVSM_DNC3_ON : AVSM_DNC3_OFF, &feature));
  return 0;
}

int32_t streaming_agent_set_blue_stretch(int32_t on) {
  const uint32_t feature = AVSM_DNC3_BLUE_STRETCH;
  SA_TRY(AVSM_SetDNC3(handle_of(APP_MAIN), AVSM_DNC3_CM, on ? AVSM_DNC3_ON : AVSM_DNC3_OFF, &feature));
  return 0;
}

// ---- Photos ---------------------------------------------------------------------------------------

namespace {

constexpr int32_t kPhotoFadeIn = 1;
constexpr int32_t kPhotoFadeOut = -1;
constexpr int32_t kPhotoSlideLeft = 2;
constexpr int32_t kPhotoSlideBottom = 3;
constexpr uint32_t kPictureContrast = 1;
constexpr uint32_t kSlideStep = 64;

uint32_t lo(uint32_t pair) { return pair & 0xFFFF; }
uint32_t hi(uint32_t pair) { return pair >> 16; }
uint32_t pack(uint32_t low, uint32_t high) { return (low & 0xFFFF) | (high << 16); }

bool running(const volatile int32_t* keep_running) { return keep_running && *keep_running; }

}  // namespace

int32_t streaming_agent_show_photo(int32_t path, uint32_t format, uint32_t flags, const void* source,
                                   uint32_t source_position, uint32_t source_size, uint32_t destination_position,
                                   uint32_t destination_size, uint32_t /*unused*/, uint32_t bottom_limit,
                                   int32_t transition, const volatile int32_t* keep_running) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  const uint32_t select = (flags & 2) ? 2 : 1;
  const uint32_t board_path = bcm_path(path);
  auto overlay = [&](uint32_t sp, uint32_t ss, uint32_t dp, uint32_t ds) {
    avsm_set_overlay_source(handle, format, flags, source, sp, ss, dp, ds);
  };

  if (transition == kPhotoFadeIn || transition == kPhotoFadeOut) {
    int32_t contrast = 0;
    BCM_GetPathProperty(board_path, KOVA_PROP_VIDEO_CONTRAST, &contrast);
    const int32_t low = contrast % 2;
    auto step = [&](int32_t value) {
      bcm_video_ApplyPictureValue(board_path, kPictureContrast, value);
      AVSM_MutePicture(handle, select, 0);
      VyrCore_Sleep(10);
    };
    if (transition == kPhotoFadeIn) {
      AVSM_MutePicture(handle, select, 1);
      overlay(source_position, source_size, destination_position, destination_size);
      for (int32_t v = low; v <= contrast && running(keep_running); v += 2) step(v);
      bcm_video_ApplyPictureValue(board_path, kPictureContrast, contrast);
    } else {
      bool dropped = false;
      for (int32_t v = contrast; v >= low; v -= 2) {
        if (!running(keep_running)) {
          dropped = true;
          break;
        }
        step(v);
      }
      if (dropped || !running(keep_running)) bcm_video_ApplyPictureValue(board_path, kPictureContrast, contrast);
    }
    return 0;
  }

  if (transition == kPhotoSlideLeft) {
    const uint32_t dst_x = lo(destination_position);
    const uint32_t dst_y = hi(destination_position);
    const uint32_t dst_w = lo(destination_size);
    const uint32_t src_w = lo(source_size);
    const uint32_t src_x = lo(source_position);
    const uint32_t right = dst_x + dst_w;
    // The visible right edge moves from the screen's left edge to the
    // destination's right edge; the first step is that edge modulo 64.
    uint32_t edge = right % kSlideStep;
    if (edge == 0) edge = kSlideStep;
    for (; edge <= right && running(keep_running); edge += kSlideStep) {
      uint32_t vis_w = edge < dst_w ? edge : dst_w;
      uint32_t vis_x = edge < dst_w ? 0 : edge - dst_w;
      // The part of the photo that shows: its right part while it enters.
      uint32_t part_w = dst_w ? static_cast<uint32_t>(static_cast<uint64_t>(vis_w) * src_w / dst_w) : src_w;
      if (part_w > src_w) part_w = src_w;
      if (part_w <= 1) continue;
      const uint32_t part_x = src_x + (src_w - part_w);
      overlay(pack(part_x, hi(source_position)), pack(part_w, hi(source_size)), pack(vis_x, dst_y),
              pack(vis_w, hi(destination_size)));
      AVSM_MutePicture(handle, select, 0);
      VyrCore_Sleep(5);
    }
    return 0;
  }

  if (transition == kPhotoSlideBottom) {
    const uint32_t dst_y = hi(destination_position);
    const uint32_t dst_h = hi(destination_size);
    const uint32_t src_h = hi(source_size);
    uint32_t bottom = hi(bottom_limit);
    if (bottom < dst_y) bottom = dst_y;
    // Steps of 64 lines that end exactly at the destination's top.
    uint32_t top = dst_y + ((bottom - dst_y) / kSlideStep) * kSlideStep;
    for (;; top -= kSlideStep) {
      if (!running(keep_running)) break;
      const uint32_t room = bottom - top;
      const uint32_t vis_h = room < dst_h ? room : dst_h;
      const uint32_t part_h = dst_h ? static_cast<uint32_t>(static_cast<uint64_t>(vis_h) * src_h / dst_h) : src_h;
      if (part_h > 4) {
        overlay(source_position, pack(lo(source_size), part_h), pack(lo(destination_position), top),
                pack(lo(destination_size), vis_h));
        AVSM_MutePicture(handle, select, 0);
        VyrCore_Sleep(15);
      }
      if (top < dst_y + kSlideStep) break;
    }
    return 0;
  }

  overlay(source_position, source_size, destination_position, destination_size);
  return 0;
}

int32_t streaming_agent_mute_picture(int32_t path, uint32_t output, int32_t mute) {
  if (!valid_path(path)) return kBadPath;
  AVSM_MutePicture(handle_of(path), output, mute);
  return 0;
}

int32_t streaming_agent_photo_scaling(uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window,
                                      HWL_RECT* destination_window) {
  avsm_compute_video_scaling(source_size, destination_size, source_window, destination_window);
  return 0;
}

uint32_t streaming_agent_get_photo_handle(int32_t path) { return valid_path(path) ? handle_of(path) : 0; }

int32_t streaming_agent_set_overlay_source(int32_t path, uint32_t format, uint32_t flags, const void* source,
                                           uint32_t source_position, uint32_t source_size,
                                           uint32_t destination_position, uint32_t destination_size) {
  if (!valid_path(path)) return kBadPath;
  avsm_set_overlay_source(handle_of(path), format, flags, source, source_position, source_size, destination_position,
                          destination_size);
  return 0;
}

int32_t streaming_agent_reconfigure_path(int32_t path, int32_t source, const InputConfig* config,
                                         uint32_t destination_flags, int32_t hybrid_mode) {
  if (!valid_path(path)) return kBadPath;
  uint32_t transaction = qe_get_current_transaction_id(path);
  if (!config) {
    transaction = 0;
  } else if (hybrid_mode != 4 && (config->InputKind == 1 || config->InputKind == 2 || config->InputKind == 9)) {
    transaction = 0;
  }
  SA_TRY(AVSM_ReconfigureVideoPath(handle_of(path), source, transaction, hybrid_mode, config, destination_flags));
  return 0;
}

int32_t streaming_agent_restart_capture(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_RestartCapture(handle_of(path)));
  return 0;
}

int32_t streaming_agent_get_video_memory(void** address, uint32_t* size) {
  SA_TRY(AVSM_GetVideoMemory(address, size));
  return 0;
}

// ---- Computer and component inputs --------------------------------------------------------------

namespace {

bool property(int32_t path, uint32_t id, int32_t* value) { return BCM_GetPathProperty(bcm_path(path), id, value) == 0; }

void store_property(int32_t path, uint32_t id, int32_t value) { BCM_SetPathProperty(bcm_path(path), id, value); }

// Reads the stored clock and phase and writes them back, so the board applies them.
void restore_clock_and_phase(int32_t path) {
  int32_t value = 0;
  if (property(path, KOVA_PROP_VIDEO_CLOCK, &value)) store_property(path, KOVA_PROP_VIDEO_CLOCK, value);
  if (property(path, KOVA_PROP_VIDEO_PHASE, &value)) store_property(path, KOVA_PROP_VIDEO_PHASE, value);
}

void adjust(int32_t path, bool component) {
  const uint32_t handle = handle_of(path);
  AvsmVideoSignalInfo signal{};
  AVSM_GetVideoSignalInfo(handle, &signal);
  const AvsmVideoSignalInfo before = signal;
  int32_t clock = 0;
  AVSM_AutoClock(handle, &clock, &signal);
  store_property(path, KOVA_PROP_VIDEO_CLOCK, clock);
  int32_t phase = 0;
  AVSM_AutoPhase(handle, &phase);
  store_property(path, KOVA_PROP_VIDEO_PHASE, phase);
  if (component) {
    AVSM_YUVAutoSync(handle, &signal);
  } else {
    AVSM_AutoSync(handle, &signal);
  }
  const AvsmCaptureRect& was = before.capture[AVSM_CAPTURE_POSITION];
  const AvsmCaptureRect& now = signal.capture[AVSM_CAPTURE_POSITION];
  store_property(path, KOVA_PROP_VIDEO_VERTICAL_POSITION,
                 static_cast<int32_t>(now.top) - static_cast<int32_t>(was.top));
  store_property(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION,
                 static_cast<int32_t>(was.left) - static_cast<int32_t>(now.left));
}

}  // namespace

void streaming_agent_auto_sync_vga(int32_t path) {
  if (valid_path(path)) adjust(path, false);
}

void streaming_agent_YUV_auto_sync(int32_t path) {
  if (!valid_path(path)) return;
  int32_t horizontal = 0;
  if (!property(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, &horizontal) || avsm_dbg_ppauto_forced()) {
    std::printf("####streaming_agent_YUV_auto_sync");
    adjust(path, true);
    return;
  }
  restore_clock_and_phase(path);
  AVSM_ClearVCMemory(handle_of(path));
  streaming_agent_apply_vga_offset(path);
}

void streaming_agent_restore_vga_adjust(int32_t path) {
  if (!valid_path(path)) return;
  int32_t horizontal = 0;
  if (!property(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, &horizontal)) {
    streaming_agent_auto_sync_vga(path);
    return;
  }
  restore_clock_and_phase(path);
  streaming_agent_apply_vga_offset(path);
  AVSM_ClearVCMemory(handle_of(APP_MAIN));
}

int32_t streaming_agent_apply_vga_offset(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  return AVSM_ApplyVgaAutoSyncOffset(handle_of(path));
}

int32_t streaming_agent_auto_phase(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  int32_t phase = 0;
  return AVSM_AutoPhase(handle_of(path), &phase);
}

int32_t streaming_agent_get_signal_flag(int32_t path, int32_t* flag) {
  if (!valid_path(path)) return kBadPath;
  if (!flag) return 14;
  *flag = 0;
  if (!is_analog_source(path)) return 0;
  AvsmVideoSignalInfo signal{};
  const int32_t r = AVSM_GetVideoSignalInfo(handle_of(path), &signal);
  if (r == 0 && signal.mode == 1) *flag = 1;
  return r;
}

// ---- Output properties and display mode ----------------------------------------------------------

namespace {

struct OutputMode {
  uint32_t mode;
  uint32_t width;
  uint32_t height;
  uint32_t scan;
  uint32_t rate;
};
constexpr OutputMode kOutputModes[] = {
    {1, 1920, 1080, 2, 9}, {2, 1920, 1080, 2, 8}, {3, 1920, 1080, 2, 6}, {5, 1920, 1080, 1, 8}, {6, 1280, 720, 2, 9},
    {7, 1280, 720, 2, 8},  {11, 720, 480, 2, 9},  {12, 720, 480, 2, 8},  {13, 720, 480, 1, 9},  {14, 720, 480, 1, 8},
    {16, 1366, 768, 2, 9}, {17, 1366, 768, 2, 8}, {19, 1380, 768, 2, 9}, {28, 1380, 768, 2, 9}, {20, 1380, 768, 2, 8},
    {21, 1024, 768, 2, 9}, {22, 800, 600, 2, 9},
};
constexpr OutputMode kOtherOutputMode = {0, 1920, 1080, 1, 9};

// The handle of stream slot 0, whichever path it serves.
uint32_t slot0_handle() {
  const int32_t i = g_slots[0].instance;
  return i >= 0 && static_cast<uint32_t>(i) < g_instanceCount ? p_handles[i].handle : 0;
}

BcmOutputConfig main_output() {
  BcmOutputConfig config{};
  BCM_GetOutputConfig(BCM_DEST_MAIN_VIDEO, &config);
  return config;
}

}  // namespace

uint32_t streaming_agent_display_code(uint32_t mode, uint32_t type) {
  const bool video = type >= 6 && type <= 10;
  switch (mode) {
    case 1: return video ? 133 : 128;
    case 2: return video ? 131 : 128;
    case 6:
    case 7: return video ? 20 : 46;
    case 11:
    case 12: return video ? 15 : 40;
    case 13:
    case 14:
      if (type == 1) return 54;
      return video ? 14 : 38;
    case 15: return video ? 124 : 49;
    case 16:
    case 17:
    case 19:
    case 20: return video ? 101 : 49;
    case 21:
    case 22: return video ? 19 : 46;
    case 23: return video ? 136 : 49;
    case 25:
    case 26:
    case 28: return 22;
    default: return video ? 23 : 49;
  }
}

int32_t stream_agent_get_video_output_props(TMW_VIDEO_OUTPUT_PROPERTIES* properties) {
  if (!properties) return 14;
  const BcmOutputConfig config = main_output();
  OutputMode m = kOtherOutputMode;
  for (const OutputMode& row : kOutputModes) {
    if (row.mode == config.TimingNumber) m = row;
  }
  properties->width = m.width;
  properties->height = m.height;
  properties->scan = m.scan;
  properties->rate = m.rate;
  properties->aspect = config.AspectRatio == 2 ? 1 : 2;
  const uint32_t type = config.OutputKind;
  if (type == 1) {
    properties->outputType = 9;
  } else if (type == 2) {
    properties->outputType = 0;
  } else if (type >= 3 && type <= 10) {
    properties->outputType = type - 2;
  }
  return 0;
}

int32_t streaming_agent_set_pll() {
  const BcmOutputConfig config = main_output();
  const uint32_t code = streaming_agent_display_code(config.TimingNumber, config.OutputKind);
  if (code != 54) return static_cast<int32_t>(code);
  SA_TRY(AVSM_SetPLL(slot0_handle(), AVSM_VIDEOOUTPUT_PRIMARY, code));
  return 0;
}

void streaming_agent_set_display_mode() {
  const BcmOutputConfig config = main_output();
  const uint32_t code = streaming_agent_display_code(config.TimingNumber, config.OutputKind);
  int32_t r = AVSM_DynSetDisplayMode(slot0_handle(), AVSM_VIDEOOUTPUT_PRIMARY, code);
  if (r != 0) {
    SA_REPORT(r, "AVSM_DynSetDisplayMode( handle, AVSM_VIDEOOUTPUT_PRIMARY, code )");
    return;
  }
  uint32_t platform = 8;
  switch (config.OutputKind) {
    case 1: platform = 16; break;
    case 6: platform = 258; break;
    case 7: platform = 8192; break;
    case 8: platform = 4; break;
    case 9: platform = 4096; break;
    default: break;
  }
  const uint32_t platformValues[2] = {0, platform};
  r = AVSM_SwitchSetPlatform(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT,
                             platformValues);
  if (r != 0) {
    SA_REPORT(r, "AVSM_SwitchSetPlatform( handle, AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT, &values )");
    return;
  }
  pmcm_agent_reset(APP_MAIN, config.AspectRatio != 2 ? 3 : 2);
  streaming_agent_configure_output(APP_MAIN);

  int32_t source = -1;
  source_agent_get_current_source(APP_MAIN, &source, nullptr);
  if (source == 0) {
    CmChannelKey current{};
    int32_t analog = 0;
    if (channel_agent_get_current_channel(APP_MAIN, &current) == 0 &&
        channel_agent_is_analog(APP_MAIN, current.major, current.minor, &analog) == 0 && analog) {
      channel_agent_tune(APP_MAIN, current.major, current.minor, 0, 1);
    }
  }
  if (config.OutputKind != 9) {
    VyrCore_WriteReg32(0, kOutputRegister, VyrCore_ReadReg32(0, kOutputRegister) & ~kOutputRegisterBits);
  }
  ddm_agent_mark_display_changed();
}

// ---- Channel PIDs and audio programmes ------------------------------------------------------------

namespace {

bool in_language(const SiAudioEntry& e, const char* preferred) { return std::memcmp(e.language, preferred, 3) == 0; }

uint32_t bit_stream_mode(const SiAudioEntry& e) {
  return (e.flags & SI_AUDIO_FLAG_AC3_DESCRIPTOR) ? e.bsmod : 0;  // no descriptor: a complete main service
}

// Whether entry e replaces the best one so far.
bool better(const SiAudioEntry& best, const SiAudioEntry& e, const char* preferred) {
  const bool best_ac3 = best.kind == SI_AUDIO_AC3;
  const bool e_ac3 = e.kind == SI_AUDIO_AC3;
  if (!best_ac3) {
    if (e_ac3) return true;
    return !in_language(best, preferred) && in_language(e, preferred);
  }
  if (!e_ac3) return false;
  const uint32_t best_mode = bit_stream_mode(best);
  const uint32_t mode = bit_stream_mode(e);
  if (best_mode != mode) return mode == 0;
  return !in_language(best, preferred) && in_language(e, preferred);
}

AvsmChannel channel_of(int32_t major, int32_t minor) { return AvsmChannel{major, minor}; }

}  // namespace

int32_t streaming_agent_select_pids(int32_t /*path*/, const SiProgramRecord* pids, AceSelectedPids* selected,
                                    uint32_t* video_kind, uint32_t* audio_kind, uint32_t* audio_index) {
  AceSelectedPids out{SI_PID_NONE, SI_PID_NONE, SI_PID_NONE};
  uint32_t vk = 0, ak = 0, best = 0;
  if (pids) {
    out.video_pid = pids->video_pid;
    vk = pids->video_kind;
    if (pids->audio_count > 0 && pids->audio) {
      for (uint32_t i = 0; i < pids->audio_count; ++i) {
        char preferred[4] = {};
        nvs_agent_get_item(g_moduleHandle, kItemLanguage, preferred);
        if (better(pids->audio[best], pids->audio[i], preferred)) best = i;
      }
      out.audio_pid = pids->audio[best].pid;
      ak = pids->audio[best].kind;
    }
    out.pcr_pid = pids->pcr_pid;
  }
  if (selected) *selected = out;
  if (video_kind) *video_kind = vk;
  if (audio_kind) *audio_kind = ak;
  if (audio_index) *audio_index = best;
  return 0;
}

int32_t streaming_agent_set_channel(int32_t path, int32_t major, int32_t minor, const SiProgramRecord* pids) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  const uint32_t transaction = qe_get_current_transaction_id(path);
  const AvsmChannel channel = channel_of(major, minor);
  if (!pids) {
    SA_TRY(AVSM_SetChannel(handle, transaction, &channel, nullptr, SI_AUDIO_AC3));
    return 0;
  }
  AceSelectedPids selected{};
  uint32_t video_kind = 0, audio_kind = 0, index = 0;
  streaming_agent_select_pids(path, pids, &selected, &video_kind, &audio_kind, &index);
  StreamSlot& s = slot_of(path);
  const bool repeated = same_pids(s, selected) && (acquisition(path) & kAcqFullyAcquired) == kAcqFullyAcquired;
  store_pids(s, selected);
  if (video_kind != 2 || (selected.audio_pid == SI_PID_NONE && selected.video_pid == SI_PID_NONE)) return 1;

  const CardPids card = card_pids(selected);
  SA_TRY(pod_agent_set_current_program(CmChannelKey{major, minor}, pids->pmt, pids->pmt_size, card.pids, 3));
  if (!repeated) {
    if (HandleEntry* e = entry_of(path)) e->audioService = index;
    SA_TRY(AVSM_SetChannel(handle, transaction, &channel, &selected, audio_kind));
  }
  SA_TRY(store_channel_data(path, major, minor, selected, video_kind, audio_kind, index));
  return 0;
}

int32_t streaming_agent_set_channel_pids(int32_t path, int32_t major, int32_t minor, const AceSelectedPids* cached,
                                         uint32_t /*video_kind*/, uint32_t audio_kind, uint32_t audio_index) {
  if (!valid_path(path)) return kBadPath;
  if (!cached) return 14;
  StreamSlot& s = slot_of(path);
  if (same_pids(s, *cached)) return 0;
  store_pids(s, *cached);
  const CardPids card = card_pids(*cached);
  SA_TRY(pod_agent_set_current_program(CmChannelKey{major, minor}, nullptr, 0, card.pids, 3));
  if (HandleEntry* e = entry_of(path)) e->audioService = audio_index;
  const AvsmChannel channel = channel_of(major, minor);
  SA_TRY(AVSM_SetChannel(handle_of(path), qe_get_current_transaction_id(path), &channel, cached, audio_kind));
  return 0;
}

int32_t streaming_agent_pids(int32_t path, const SiProgramRecord* pids) {
  if (!valid_path(path)) return kBadPath;
  CmChannelKey channel{};
  int32_t r = channel_agent_get_current_channel(path, &channel);
  if (r != 0) {
    SA_REPORT(r, "channel_agent_get_current_channel( path, &channel )");
  } else {
    r = streaming_agent_set_channel(path, channel.major, channel.minor, pids);
  }
  if (r != 0) qe_process_acquiring_event(path, -kAcqPictureReady - 1);
  return r;
}

int32_t streaming_agent_select_audio_program(int32_t path, uint32_t index) {
  if (!valid_path(path)) return kBadPath;
  CmChannelKey channel{};
  channel_agent_get_current_channel(path, &channel);
  SiProgramRecord* record = nullptr;
  psip_agent_acquire_pids(&record);
  struct Release {
    SiProgramRecord* r;
    ~Release() { release_record(r); }
  } release{record};
  if (!record || record->audio_count < 2 || !record->audio) return 0;
  if (index >= record->audio_count) return 3;
  const SiAudioEntry& entry = record->audio[index];
  if (entry.kind == 0) return 3;

  const AceSelectedPids selected{entry.pid, record->video_pid, record->pcr_pid};
  const CardPids card = card_pids(selected);
  SA_TRY(pod_agent_set_current_program(channel, record->pmt, record->pmt_size, card.pids, 3));
  StreamSlot& s = slot_of(path);
  s.audioPID = entry.pid;
  if (HandleEntry* e = entry_of(path)) e->audioService = index;
  const uint32_t lastSystemMute = s.pathMute;
  constexpr uint32_t both = STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY;
  streaming_agent_mute_audio(path, both, 0, 1);
  const int32_t r = AVSM_SetAudioChannel(handle_of(path), selected.audio_pid, entry.kind);
  streaming_agent_mute_audio(path, both, 0, static_cast<int32_t>(lastSystemMute));
  if (r != 0) {
    SA_REPORT(r, "AVSM_SetAudioChannel( handle, ace_pids.audioPID, ace_program_audio_type )");
    return r;
  }
  SA_TRY(store_channel_data(path, channel.major, channel.minor, selected, record->video_kind, entry.kind, index));
  return 0;
}

int32_t streaming_agent_get_channel_pids(int32_t path, AceSelectedPids* pids) {
  if (!valid_path(path)) return kBadPath;
  if (pids) {
    const StreamSlot& s = slot_of(path);
    *pids = {s.audioPID, s.videoPID, s.pcrPID};
  }
  return 0;
}

int32_t streaming_agent_get_audio_service(int32_t path, uint32_t* index) {
  if (!valid_path(path)) return kBadPath;
  const HandleEntry* e = entry_of(path);
  if (index) *index = e ? e->audioService : 0;
  return 0;
}

int32_t streaming_agent_is_audio_only(int32_t path) {
  if (!valid_path(path)) return 0;
  const StreamSlot& s = slot_of(path);
  return s.audioPID != SI_PID_NONE && s.videoPID == SI_PID_NONE ? 1 : 0;
}

int32_t streaming_agent_is_pcr_on_audio(int32_t path) {
  if (!valid_path(path)) return 0;
  const StreamSlot& s = slot_of(path);
  return s.audioPID != SI_PID_NONE && s.audioPID == s.pcrPID ? 1 : 0;
}

int32_t streaming_agent_set_channel_resolution(int32_t /*path*/, const StreamingChannelResolution* resolution) {
  if (resolution && resolution->width != 0 && resolution->height != 0) {
    g_DigitalChannelResolution = {resolution->interlaced, resolution->width, resolution->height};
  } else {
    g_DigitalChannelResolution = {};
  }
  return 0;
}

// ---- Stream information ---------------------------------------------------------------------------

int32_t streaming_agent_get_audio_signal_info(int32_t path, AudioSignalInfo* info) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_GetAudioSignalInfo(handle_of(path), info));
  return 0;
}

int32_t agent_streaming_GetAudioProperties(int32_t path, uint32_t* channel_info, uint32_t* sample_rate) {
  uint32_t coding = 3, mode = 0, third = 0;
  if (path == g_avsmCurrentState.audioFocusPath) {
    coding = 0;
    AVSM_GetAudioStreamStatus(handle_of(path), &coding, &mode, &third);
  }
  if (channel_info) *channel_info = mode;
  if (sample_rate) *sample_rate = coding;
  return 0;
}

int32_t streaming_agent_get_video_properties(int32_t path, TMW_VIDEO_PROPERTIES* properties) {
  if (!properties) return 14;
  std::memset(properties, 0, sizeof *properties);
  if (!valid_path(path)) return kBadPath;
  const uint32_t acq = acquisition(path);
  if ((acq & kAcqFullyAcquired) != kAcqFullyAcquired) return 2;
  const uint32_t handle = handle_of(path);
  if (is_analog_source(path)) {
    if (!(acq & kAcqFormatSupported)) return 2;
    VideoSignalInfo signal{};
    const int32_t r = BCM_GetInputVideoSignalInfo(static_cast<int32_t>(bcm_path(path)), &signal);
    if (r != 0) std::memset(&signal, 0, sizeof signal);
    properties->width = signal.VideoWindow.width;
    properties->height = signal.VideoWindow.height;
    properties->scan = 2;
    if (signal.FrameType == 3) {
      properties->height *= 2;
      properties->scan = 1;
    }
    properties->frameRate = 9;
    properties->aspect = signal.VideoAspectRatio == 2 ? 1 : signal.VideoAspectRatio == 3 ? 2 : 0;
    properties->formatCode = signal.ColorSpaceFormat;
    properties->pcSignal = signal.VgaMode == 1 ? 1 : 0;
    uint32_t present = 0;
    AVSM_IsVideoPresent(handle, &present, properties->height);
    properties->videoPresent = present;
    return r != 0 ? 2 : 0;
  }
  AvsmVideoProperties video{};
  SA_TRY(AVSM_GetVideoProperties(handle, &video));
  properties->width = video.width;
  properties->height = video.height;
  properties->frameRate = video.frame_rate_code;
  properties->aspect = video.aspect_code == 2 ? 1 : video.aspect_code == 3 ? 2 : 0;
  properties->scan = video.interlaced ? 1 : 2;
  properties->videoPresent = 1;
  properties->pcSignal = 0;
  return 0;
}

// ---- Stream-manager events ---------------------------------------------------------------------------

int32_t streaming_agent_check_rating(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  qe_process_acquiring_event(path, kAcqPictureReady);
  if (!is_analog_source(path)) return psip_agent_check_rating(path);
  int32_t allowed = 1;
  const int32_t type = source_type(path);
  if (type != kTypeHdmi && type != kTypeVga) cc_agent_acquire_rating(path, &allowed);
  return channel_agent_rating(path, allowed);
}

namespace {

uint32_t word_at(const void* payload, uint32_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(payload) + offset, sizeof w);
  return w;
}

bool stop_if_started(int32_t path) {
  const HandleEntry* e = entry_of(path);
  if (!e || !e->started) return false;
  streaming_agent_stop(path);
  return true;
}

void video_property_updated(int32_t path, const AvsmVideoProperties& p) {
  streaming_agent_set_freeze(0);
  channel_agent_store_resolution(path, p.channel_major, p.channel_minor, p.width, p.height,
                                 static_cast<int32_t>(p.interlaced));
  const uint32_t handle = handle_of(path);
  bool stopped = false;
  // buffer_mismatch is the format-changed flag, signal_changed the reconfigure flag.
  if (p.buffer_mismatch) {
    if (acquisition(path) & kAcqPictureReadyKnown) qe_process_acquiring_event(path, -kAcqPictureReady - 1);
    stopped = stop_if_started(path);
    const AvsmResolution resolution{p.interlaced, p.width, p.height};
    AVSM_SetVideoProperties(handle, nullptr, &resolution);
  }
  if (p.signal_changed == 1) {
    streaming_agent_configure_output(path);
    apply_path_properties(path);
  }
  if (stopped) streaming_agent_start(path);
  AvsmVideoProperties now{};
  const bool unchanged = AVSM_GetVideoProperties(handle, &now) == 0 && now.frame_rate_code == p.frame_rate_code &&
                         now.width == p.width && now.height == p.height;
  if (!unchanged) {
    const uint32_t one = 1;
    tmw_post_event(static_cast<uint32_t>(path), kVideoResolutionChanged, sizeof one, &one);
  }
}

void vc_video_property_updated(int32_t path, const AvsmVcVideoProperty& p) {
  streaming_agent_set_freeze(0);
  if (p.kind == 1) {
    qe_process_acquiring_event(path, p.supported == 1 ? kAcqFormatSupported : -kAcqFormatSupported - 1);
    return;
  }
  const uint32_t handle = handle_of(path);
  qe_process_acquiring_event(path, -kAcqPictureReady - 1);
  const bool stopped = stop_if_started(path);
  qe_process_acquiring_event(path, kAcqSignalExamined);
  qe_process_acquiring_event(
      path, AVSM_SetVideoProperties(handle, nullptr, nullptr) == 0 ? kAcqFormatSupported : -kAcqFormatSupported - 1);
  streaming_agent_configure_output(path);
  bool monitor = true;
  const int32_t type = source_type(path);
  if (type == kTypeHdmi) {
    AvsmVideoSignalInfo signal{};
    AVSM_GetVideoSignalInfo(handle, &signal);
    if (signal.condition) monitor = false;
  }
  qe_process_acquiring_event(path, monitor ? kAcqMonitorFlag : -kAcqMonitorFlag - 1);
  apply_path_properties(path);
  if (stopped) streaming_agent_start(path);
  const uint32_t payload = static_cast<uint32_t>(type);
  tmw_post_event(static_cast<uint32_t>(path), kVideoResolutionChanged, sizeof payload, &payload);
}

void audio_property_updated(int32_t path) {
  const uint32_t handle = handle_of(path);
  uint32_t valid = 0;
  AvsmInputSignalInfo info{};
  if (AVSM_GetInputSignalInfo(handle, &valid, &info) != 0 || !valid) return;
  if (path != g_avsmCurrentState.audioFocusPath) {
    AVSM_SetInputSignalInfo(handle, &info);
    return;
  }
  const HandleEntry* e = entry_of(path);
  const bool started = e && e->started;
  if (started) streaming_agent_stop_audio(path);
  AVSM_SetInputSignalInfo(handle, &info);
  if (info.reselect_audio) {
    int32_t source = -1;
    source_agent_get_current_source(path, &source, nullptr);
    BCM_SetAudioSource(static_cast<int32_t>(bcm_path(path)), source);
  }
  streaming_agent_reconnect_audio(path);
  apply_path_properties(path);
  if (started) streaming_agent_start(path);
}

}  // namespace

int32_t streaming_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  if (!valid_path(path) || slot_of(path).instance == kNoInstance) return 0;
  if (!payload || length < sizeof(uint32_t)) return 0;
  const int32_t owner = streaming_agent_path_of_transaction(word_at(payload, 0));
  if (owner < 0) return 0;  // an event of an earlier transaction
  switch (event) {
    case AVSM_EVENT_PICTURE_READY: {
      if (length < 2 * sizeof(uint32_t)) return 0;
      uint32_t state = 0;
      AVSM_GetPictureState(handle_of(owner), &state);
      if (state == word_at(payload, 4) && (acquisition(owner) & kAcqLockedAndKnown) == kAcqLockedAndKnown) {
        apply_path_properties(owner);
        streaming_agent_check_rating(owner);
      }
      return 0;
    }
    case AVSM_EVENT_NO_PICTURE: qe_process_acquiring_event(owner, -kAcqPictureReady - 1); return 0;
    case AVSM_EVENT_VIDEO_PROPERTY: {
      if (length < sizeof(AvsmVideoProperties)) return 0;
      AvsmVideoProperties p{};
      std::memcpy(&p, payload, sizeof p);
      video_property_updated(owner, p);
      return 0;
    }
    case AVSM_EVENT_VC_VIDEO_PROPERTY: {
      if (length < sizeof(AvsmVcVideoProperty)) return 0;
      AvsmVcVideoProperty p{};
      std::memcpy(&p, payload, sizeof p);
      vc_video_property_updated(owner, p);
      return 0;
    }
    case AVSM_EVENT_AUDIO_PROPERTY: audio_property_updated(owner); return 0;
    default: return 0;
  }
}
