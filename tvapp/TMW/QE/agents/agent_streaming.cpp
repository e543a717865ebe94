// The streaming agent: the engine's side of the stream manager. It owns the
// stream-manager instances, gives each viewing path its instance, wires the
// paths' video to the windows, plays a channel's PIDs and handles the
// stream manager's engine events. Its sound is in agent_streaming_audio,
// its windows in agent_streaming_window, its photos in
// agent_streaming_photo and the display mode in agent_streaming_output;
// the records they share are in agent_streaming_state.h.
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
#include "tvapp/TMW/QE/agents/agent_streaming_state.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

namespace streaming {

bool valid_path(int32_t path) { return path == APP_MAIN || path == APP_PIPPOP; }

// Paths reach their slot through slotOfPath, so two paths can trade slots without copying them.
// The path is used as an index unchecked; the entry points test valid_path first.
StreamSlot& slot_of(int32_t path) { return g_slots[slotOfPath[path]]; }

// Null when the slot has no instance, and also for an index at or above g_instanceCount, whose
// stream manager was never started. Callers must test the result before they write to it.
HandleEntry* entry_of(int32_t path) {
  const int32_t i = slot_of(path).instance;
  return i >= 0 && static_cast<uint32_t>(i) < g_instanceCount ? &p_handles[i] : nullptr;
}

// Answers 0 for a path without an instance, and callers hand that 0 on to the stream manager,
// whose result then decides.
uint32_t handle_of(int32_t path) {
  const HandleEntry* e = entry_of(path);
  return e ? e->handle : 0;
}

int32_t other_path(int32_t path) { return path == APP_MAIN ? APP_PIPPOP : APP_MAIN; }

// The engine's path number is not the board's: BCM calls need the number the source agent answers
// here.
uint32_t bcm_path(int32_t path) { return static_cast<uint32_t>(source_agent_get_path(path)); }

uint32_t destinations(int32_t path) {
  uint32_t mask = 0;
  BCM_GetDestination(static_cast<int32_t>(bcm_path(path)), &mask);
  return mask;
}

// Replaces the whole mask, so a caller that changes one destination reads the present mask first
// and sets or clears its bit in that.
void set_destinations(int32_t path, uint32_t mask) {
  source_agent_set_path(static_cast<int32_t>(bcm_path(path)), mask);
}

bool has_tv_audio(int32_t path) { return (destinations(path) & BCM_DEST_AUDIO_I2S_0) != 0; }

// The path's acquisition bits as the channel agent keeps them; 0, so nothing known or reached, if
// the call writes no word.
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
  // Starts at 1, so a query that writes nothing makes the path count as analog.
  int32_t analog = 1;
  source_agent_is_current_source_analog(path, &analog);
  return analog != 0;
}

int32_t source_type(int32_t path) { return source_agent_get_current_source_type(path); }

// The path whose handle holds the sound settings: path 1 unless the focus is path 0.
int32_t focus_settings_path() { return g_avsmCurrentState.audioFocusPath == APP_MAIN ? APP_MAIN : APP_PIPPOP; }

// Digital instances fill p_handles from index 0 and the analog ones follow: with g_digitalCount 1,
// the first analog instance is index 1. The last test leaves out analog instances that were not
// started.
bool is_analog_index(int32_t index) {
  return index >= static_cast<int32_t>(g_digitalCount) &&
         index < static_cast<int32_t>(g_digitalCount + kAnalogInstances) &&
         index < static_cast<int32_t>(g_instanceCount);
}

// analogFree is indexed from the first analog instance, while the answer is an index into
// p_handles; kNoInstance when all started ones are taken.
int32_t first_free_analog() {
  for (uint32_t k = 0; k < kAnalogInstances; ++k) {
    const int32_t index = static_cast<int32_t>(g_digitalCount + k);
    if (index < static_cast<int32_t>(g_instanceCount) && g_avsmCurrentState.analogFree[k]) return index;
  }
  return kNoInstance;
}

// Ignores kNoInstance and digital indices, so a caller can pass a path's old and new instance
// without looking at their kind.
void mark_analog(int32_t index, uint32_t free) {
  if (is_analog_index(index)) g_avsmCurrentState.analogFree[index - static_cast<int32_t>(g_digitalCount)] = free;
}

uint32_t item_word(uint32_t item) {
  // Stays 0 if the item cannot be read, so a missing setting counts as off.
  uint32_t value = 0;
  nvs_agent_get_item(g_moduleHandle, item, &value);
  return value;
}

void apply_path_properties(int32_t path) {
  // With the PIP window open, the path's settings are applied together with those of the path that
  // holds the sound settings.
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
  // The old focus handle loses both sinks before the new one gets them, so the TV and line-out
  // sinks are not connected to two instances at once. After a start there is no focus handle yet
  // and this step is skipped.
  if (s.audioFocusHandle) {
    SA_TRY(AVSM_AudioSink(s.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0));
    SA_TRY(AVSM_AudioSink(s.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0));
  }
  SA_TRY(AVSM_AudioSink(handle, AVSM_AUDIOSINK_CONNECT_TV, 1, kTvRate));
  SA_TRY(AVSM_AudioSink(handle, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 0));
  // The focus moves only after the sink calls, so it names the instance that really holds the
  // sinks.
  s.audioFocusPath = path;
  s.audioFocusHandle = handle;
  return 0;
}

// The caller owns the record that psip_agent_acquire_pids hands out. The PMT goes first, because
// its pointer is lost with the record; a null record is allowed.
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

// After this, same_pids no longer matches a real selection, so the next tune to the same channel
// is sent to the stream manager again and not taken for a repeat.
void reset_pids(StreamSlot& s) { s.audioPID = s.videoPID = s.pcrPID = SI_PID_NONE; }

// The channel agent keeps the selection as {audio, video, PCR}.
int32_t store_channel_data(int32_t path, int32_t major, int32_t minor, const AceSelectedPids& p, uint32_t video_kind,
                           uint32_t audio_kind, uint32_t index) {
  const uint32_t pids[3] = {p.audio_pid, p.video_pid, p.pcr_pid};
  return channel_agent_store_channel_data(path, major, minor, pids, video_kind, audio_kind, index);
}

// The CableCARD agent's order: video, audio, PCR.
CardPids card_pids(const AceSelectedPids& p) {
  // The order differs from the {audio, video, PCR} of store_channel_data, so the two arrays must
  // not be exchanged. The PIDs are narrowed to 16 bits.
  return {{static_cast<uint16_t>(p.video_pid), static_cast<uint16_t>(p.audio_pid), static_cast<uint16_t>(p.pcr_pid)}};
}

}  // namespace streaming

using namespace streaming;

// ---- Start and end ----------------------------------------------------------------------------

int32_t streaming_agent_init(const uint32_t* handles) {
  // A null handle table is accepted and gives module handle 0.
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
    // The memset leaves 0 here, which is a real instance index, so the slot must be set to
    // kNoInstance explicitly.
    slot.instance = kNoInstance;
    reset_pids(slot);
    // A path starts out muted.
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
  // The digital count is limited first, so the subtraction for the analog count cannot wrap below
  // 0. With room for 3 instances and counts of 2 and 2, both digital ones are kept and one analog
  // one is left.
  if (g_digitalCount > kMaxInstances) g_digitalCount = kMaxInstances;
  if (analog_count > kAnalogInstances) analog_count = kAnalogInstances;
  if (g_digitalCount + analog_count > kMaxInstances) analog_count = kMaxInstances - g_digitalCount;
  for (uint32_t i = 0; i < g_digitalCount + analog_count; ++i) {
    HandleEntry& e = p_handles[i];
    // Both descriptions are passed for each instance; the one of the other kind stays zeroed.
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
    // Counted one at a time, after AVSM_Initialize has filled the handle. If a later instance
    // fails, entry_of and streaming_agent_terminate see just those that were started.
    g_instanceCount = i + 1;
    SA_TRY(AVSM_EnableSPDIF(e.handle, spdif_enabled));
  }

  AvsmCurrentState& s = g_avsmCurrentState;
  s.speakersOn = item_word(kItemSpeakers);
  s.subwooferOn = item_word(kItemSubwoofer);
  uint32_t headphone = 0;
  BCM_GetHeadphoneStatus(&headphone);
  // Reads the headphone state once at the start, through a local that stays 0 if the board writes
  // nothing.
  s.headphoneIn = headphone;

  g_DigitalChannelResolution = {};
  primaryWinRect = {};
  AVSM_GetVideoOutputWindow(p_handles[0].handle, AVSM_VIDEOOUTPUT_PRIMARY, &primaryWinRect);
  return 0;
}

// Each handle is cleared once its instance has ended, so handle_of answers 0 from then on;
// g_instanceCount keeps its value until the next init.
int32_t streaming_agent_terminate() {
  for (uint32_t i = 0; i < g_instanceCount; ++i) {
    SA_TRY(AVSM_Terminate(p_handles[i].handle));
    p_handles[i].handle = 0;
  }
  return 0;
}

int32_t streaming_agent_standby(int32_t enable) {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    // Paths on other sources are neither muted nor stopped here, and their standby flag is left
    // alone.
    if (!source_agent_is_tuner_source(path)) continue;
    if (enable) {
      // Picture and sound are muted before the stop, so the end of the streams is neither seen nor
      // heard.
      streaming_agent_mute_video(path, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 1);
      streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 0, 1);
      streaming_agent_stop(path);
    }
    if (HandleEntry* e = entry_of(path)) e->standby = enable ? 1 : 0;
  }
  // Both directions put the paths back on their own slots and windows, whatever arrangement was in
  // use before.
  slotOfPath[0] = 0;
  slotOfPath[1] = 1;
  g_slots[0].window = 0;
  g_slots[1].window = 1;
  int32_t first = 0;
  // Goes over the instances and not the paths, so one that no path uses at the moment gets the
  // call too. A failure is reported and the loop goes on; the first error is the answer.
  for (uint32_t i = 0; i < g_instanceCount; ++i) {
    const int32_t r = AVSM_EnableStream(p_handles[i].handle, enable);
    if (r != 0) {
      qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_EnableStream( handle, enable )");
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
  // A digital tuner source uses instance 0. An analog one keeps the path's analog instance if it
  // has one, else takes the first free one. Media takes a free analog instance, and other sources
  // get none.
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
  // Freeing must come before taking. If an analog path keeps instance 2, it is marked free and
  // then taken again; the other way round it would end up free while in use.
  mark_analog(previous, 1);
  mark_analog(next, 0);
  s.instance = next;
  // handle_of already answers the new instance, since the slot was changed just before. A failure
  // is reported but does not undo the choice or change the answer.
  const int32_t r = AVSM_SetInputSource(handle_of(path), source.boardPath);
  if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_SetInputSource( handle, bcmPath )");
  return 0;
}

int32_t streaming_agent_configure_path(const PathSource& source, uint32_t vcbus) {
  const int32_t path = source.path;
  if (!valid_path(path)) return kBadPath;
  AvsmCurrentState& st = g_avsmCurrentState;
  uint32_t mask = 0;
  // Read once, before the PIP branch may move the TV sound between the paths; the audio steps
  // below use this value and not the changed one.
  BCM_GetDestination(source.boardPath, &mask);
  const uint32_t handle = handle_of(path);

  if (!source.tuner) {
    // curhandles holds the instance last connected to the window. The path may have been given
    // another since, so the disconnect goes to the remembered handle and not to the path's present
    // one.
    if (path == APP_MAIN && st.curhandles[0]) {
      SA_TRY(AVSM_VideoSink(st.curhandles[0], AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0));
    }
    if (path == APP_PIPPOP && st.curhandles[1]) {
      SA_TRY(AVSM_VideoSink(st.curhandles[1], AVSM_VIDEOSINK_DISCONNECT_PIP, 0));
      SA_TRY(AVSM_SetVideoOutput(st.curhandles[1], AVSM_VIDEOOUTPUT_PIP, 0));
      // The PIP window is gone, so the set leaves the dual state before the main picture is set up
      // again for component and HDMI sources.
      st.dualState = 0;
      st.pipActive = 0;
      const int32_t main_type = source_type(APP_MAIN);
      if (main_type == kTypeComponent || main_type == kTypeHdmi) streaming_agent_refresh_video(APP_MAIN);
    }
    // If the path carried the TV sound, a closing PIP hands it to the main path, while a main path
    // leaving the tuner just takes the sinks from the focus handle.
    if (mask & BCM_DEST_AUDIO_I2S_0) {
      if (path == APP_PIPPOP) {
        SA_TRY(streaming_agent_connect_audio(APP_MAIN));
      } else if (st.audioFocusHandle) {
        SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0));
        SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0));
      }
    }
    // A cleared handle is what makes the next tuner source on the PIP path count as opening the
    // window.
    st.curhandles[path] = 0;
    return 0;
  }

  if (path == APP_PIPPOP) {
    // Only an opening window needs the mute, the video output and the change to the dual state. If
    // PIP is already shown, just its video sink is moved to the new instance.
    const bool opens = st.curhandles[1] == 0;
    if (!opens) {
      SA_TRY(AVSM_VideoSink(st.curhandles[1], AVSM_VIDEOSINK_DISCONNECT_PIP, 0));
    } else {
      // Muted before the output is switched on, so nothing of the new window is seen or heard
      // until it is unmuted.
      SA_TRY(streaming_agent_mute_video(APP_PIPPOP, STREAMING_OUTPUT_PRIMARY, 1));
      SA_TRY(streaming_agent_mute_audio(APP_PIPPOP, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 0, 1));
      SA_TRY(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 1));
      st.dualState = 1;
      st.pipActive = 1;
    }
    st.vcbus[1] = vcbus;
    SA_TRY(AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_PIP, vcbus));
    // Set only after the connect, so it names the instance that has the sink, and the next change
    // disconnects the right one.
    st.curhandles[1] = handle;
    if (opens) {
      const int32_t main_type = source_type(APP_MAIN);
      if (main_type == kTypeComponent || main_type == kTypeHdmi) streaming_agent_refresh_video(APP_MAIN);
      // With this item at 1 the sound goes with the new window: the main audio is muted and
      // stopped, then the TV audio bit is cleared in the main path's mask and set in the PIP
      // path's.
      if (item_word(kItemSoundFollowsPip) == 1) {
        // Sent only if the main path is not silent already. It goes straight to the stream manager
        // and leaves the slot's pathMute as it was.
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
      // The VCR output follows the main picture, so it moves between instances together with the
      // primary sink, and only if the path's destinations include it.
      if (mask & BCM_DEST_VCR_VIDEO) SA_TRY(AVSM_VideoSink(st.curhandles[0], AVSM_VIDEOSINK_DISCONNECT_VCR, 0));
    }
    st.vcbus[0] = vcbus;
    SA_TRY(AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_PRIMARY, vcbus));
    if (mask & BCM_DEST_VCR_VIDEO) SA_TRY(AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_VCR, 0));
    st.curhandles[0] = handle;
  }

  AvsmVideoSignalInfo signal{};
  SA_TRY(AVSM_GetVideoSignalInfo(handle, &signal));
  // For component video in the PIP window the capture position is fixed at top 5, left 0 in place
  // of the one the signal reports.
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
  // Remembered before the stop, which clears the flag; without this copy the streams would not be
  // started again at the end.
  const bool started = e && e->started;
  if (started) {
    qe_process_acquiring_event(APP_MAIN, -kAcqPictureReady - 1);
    streaming_agent_stop(path);
  }
  // The signal is read after the stop, and properties and output are set while the streams are at
  // rest.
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
  // The loss is reported only if the start had been reported, so stopping an idle path raises no
  // event.
  if ((acquisition(path) & kAcqStartedKnownAndSet) == kAcqStartedKnownAndSet) {
    // The form -flag - 1 is the complement of the flag and takes a state back: for a flag of 8 it
    // is -9, every bit but 8. The plain flag reports the state as reached.
    qe_process_acquiring_event(path, -kAcqStreamsStarted - 1);
  }
  // Forgets the PIDs even if AVSM_Stop fails, so a later tune to the same channel is not skipped
  // as a repeat.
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
  // Unlike streaming_agent_stop, this keeps the slot's PIDs and the started flag, because the
  // video runs on and the path still counts as started.
  SA_TRY(AVSM_Stop(handle_of(path), AVSM_STREAM_STOP_MAIN_AUDIO));
  return 0;
}

int32_t streaming_agent_start(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  SA_TRY(AVSM_Start(handle));
  if (HandleEntry* e = entry_of(path)) e->started = 1;

  // The started streams are reported only for the path with the sound focus, and only once its
  // video format is known to be supported.
  if (path == g_avsmCurrentState.audioFocusPath && (acquisition(path) & kAcqFormatSupported)) {
    tmw_console("\n===TMW_SOURCE_VIDEO_FORMAT_SUPPORTED==");
    bool streams = true;
    // HDMI may deliver a picture without sound; a sampling frequency of 0 means no audio yet, and
    // the event is held back.
    if (source_type(path) == kTypeHdmi) {
      AudioSignalInfo audio{};
      AVSM_GetAudioSignalInfo(handle, &audio);
      streams = audio.SamplingFrequency != 0;
    }
    if (streams) qe_process_acquiring_event(path, kAcqStreamsStarted);
  }

  // A stop has emptied the slot's PIDs, so they are chosen again from the present programme
  // record. Only the slot is filled; no channel is sent to the stream manager here.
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
  // A path without an instance answers 0, not an error.
  const HandleEntry* e = entry_of(path);
  *running = e && e->started ? 1 : 0;
  return 0;
}

uint32_t streaming_agent_get_handle(int32_t path) { return valid_path(path) ? handle_of(path) : 0; }

int32_t streaming_agent_handle_to_path(uint32_t handle, int32_t* path) {
  // The lowest path wins if both use the same instance. The answer is 4 when no path has the
  // handle, and path is then left unwritten.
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
  // Counts from the instance after index 0: instance 2 answers 1, while instance 0 and no instance
  // both answer -1.
  if (index) *index = i >= 1 ? i - 1 : -1;
  return 0;
}

// The answer -1 marks a transaction that is no longer current on either path; the event handler
// relies on it to drop late events.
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

// ---- Channel PIDs and audio programmes ------------------------------------------------------------

namespace {

// Compares exactly three bytes, so neither code needs an end mark, and upper and lower case count
// as different.
bool in_language(const SiAudioEntry& e, const char* preferred) { return std::memcmp(e.language, preferred, 3) == 0; }

uint32_t bit_stream_mode(const SiAudioEntry& e) {
  return (e.flags & SI_AUDIO_FLAG_AC3_DESCRIPTOR) ? e.bsmod : 0;  // no descriptor: a complete main service
}

// Whether entry e replaces the best one so far.
bool better(const SiAudioEntry& best, const SiAudioEntry& e, const char* preferred) {
  // AC-3 beats every other kind, then mode 0 beats other modes, and only then the language counts.
  // An AC-3 entry of mode 0 in a foreign language therefore replaces one of mode 2 in the
  // preferred language. On a tie the earlier entry stays.
  const bool best_ac3 = best.kind == SI_AUDIO_AC3;
  const bool e_ac3 = e.kind == SI_AUDIO_AC3;
  if (!best_ac3) {
    if (e_ac3) return true;
    return !in_language(best, preferred) && in_language(e, preferred);
  }
  if (!e_ac3) return false;
  const uint32_t best_mode = bit_stream_mode(best);
  const uint32_t mode = bit_stream_mode(e);
  // Two different modes that are both non-zero keep the earlier entry, even if the later one is in
  // the preferred language.
  if (best_mode != mode) return mode == 0;
  return !in_language(best, preferred) && in_language(e, preferred);
}

AvsmChannel channel_of(int32_t major, int32_t minor) { return AvsmChannel{major, minor}; }

}  // namespace

int32_t streaming_agent_select_pids(int32_t /*path*/, const SiProgramRecord* pids, AceSelectedPids* selected,
                                    uint32_t* video_kind, uint32_t* audio_kind, uint32_t* audio_index) {
  AceSelectedPids out{SI_PID_NONE, SI_PID_NONE, SI_PID_NONE};
  // The index stays 0 when there is no audio as well, so a caller must look at the audio PID,
  // which is then SI_PID_NONE, to tell the two apart.
  uint32_t vk = 0, ak = 0, best = 0;
  if (pids) {
    out.video_pid = pids->video_pid;
    vk = pids->video_kind;
    if (pids->audio_count > 0 && pids->audio) {
      // The first round compares entry 0 with itself, which never replaces it; each later entry is
      // held against the best one so far.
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
  // Each output may be null, for callers that need only part of the selection.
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
  // Without a record the stream manager gets the channel alone. The slot's PIDs, the CableCARD and
  // the stored channel data stay as they are.
  if (!pids) {
    SA_TRY(AVSM_SetChannel(handle, transaction, &channel, nullptr, SI_AUDIO_AC3));
    return 0;
  }
  AceSelectedPids selected{};
  uint32_t video_kind = 0, audio_kind = 0, index = 0;
  streaming_agent_select_pids(path, pids, &selected, &video_kind, &audio_kind, &index);
  StreamSlot& s = slot_of(path);
  // Must be worked out before store_pids, after which the PIDs would always match. Equal PIDs
  // alone are not enough: a path that is not fully acquired gets its channel again.
  const bool repeated = same_pids(s, selected) && (acquisition(path) & kAcqFullyAcquired) == kAcqFullyAcquired;
  store_pids(s, selected);
  // The answer 1 refuses a programme whose video kind is not 2 or that has neither audio nor
  // video. The slot already holds the new PIDs by then, but card and stream manager are not told.
  if (video_kind != 2 || (selected.audio_pid == SI_PID_NONE && selected.video_pid == SI_PID_NONE)) return 1;

  const CardPids card = card_pids(selected);
  // Done for a repeated selection too, so the CableCARD gets the present PMT even when the PIDs
  // have not changed. It comes before the stream manager's channel change.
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
  // Here equal PIDs are enough to do nothing, whatever the acquisition state. After a stop the
  // slot is empty, so real PIDs get through.
  if (same_pids(s, *cached)) return 0;
  store_pids(s, *cached);
  const CardPids card = card_pids(*cached);
  // Cached PIDs come without a PMT, so the card gets a null table of size 0.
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
    qe_report_error(r, g_moduleHandle, kFile, __LINE__, "channel_agent_get_current_channel( path, &channel )");
  } else {
    r = streaming_agent_set_channel(path, channel.major, channel.minor, pids);
  }
  // Any non-zero result, including the 1 of a refused programme, takes back the picture-ready
  // state.
  if (r != 0) qe_process_acquiring_event(path, -kAcqPictureReady - 1);
  return r;
}

int32_t streaming_agent_select_audio_program(int32_t path, uint32_t index) {
  if (!valid_path(path)) return kBadPath;
  CmChannelKey channel{};
  channel_agent_get_current_channel(path, &channel);
  SiProgramRecord* record = nullptr;
  psip_agent_acquire_pids(&record);
  // Frees the record on each way out of the function, early returns included; entry refers into
  // the record's data, so the release has to wait until the end.
  struct Release {
    SiProgramRecord* r;
    ~Release() { release_record(r); }
  } release{record};
  // With fewer than two programmes there is nothing to choose, which counts as success. An index
  // out of range or an entry of kind 0 answers 3.
  if (!record || record->audio_count < 2 || !record->audio) return 0;
  if (index >= record->audio_count) return 3;
  const SiAudioEntry& entry = record->audio[index];
  if (entry.kind == 0) return 3;

  // Only the audio PID is new; video and PCR come from the record, so the picture runs on during
  // the change.
  const AceSelectedPids selected{entry.pid, record->video_pid, record->pcr_pid};
  const CardPids card = card_pids(selected);
  SA_TRY(pod_agent_set_current_program(channel, record->pmt, record->pmt_size, card.pids, 3));
  StreamSlot& s = slot_of(path);
  s.audioPID = entry.pid;
  if (HandleEntry* e = entry_of(path)) e->audioService = index;
  // Taken before the mute, so that the second mute call brings back the former state: a path that
  // was already muted stays muted.
  const uint32_t lastSystemMute = s.pathMute;
  constexpr uint32_t both = STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY;
  streaming_agent_mute_audio(path, both, 0, 1);
  // The result is looked at only after the mute is restored, so a failed change does not leave the
  // path silent.
  const int32_t r = AVSM_SetAudioChannel(handle_of(path), selected.audio_pid, entry.kind);
  streaming_agent_mute_audio(path, both, 0, static_cast<int32_t>(lastSystemMute));
  if (r != 0) {
    qe_report_error(r, g_moduleHandle, kFile, __LINE__,
                    "AVSM_SetAudioChannel( handle, ace_pids.audioPID, ace_program_audio_type )");
    return r;
  }
  SA_TRY(store_channel_data(path, channel.major, channel.minor, selected, record->video_kind, entry.kind, index));
  return 0;
}

int32_t streaming_agent_get_channel_pids(int32_t path, AceSelectedPids* pids) {
  if (!valid_path(path)) return kBadPath;
  if (pids) {
    // These are the PIDs last selected, and SI_PID_NONE three times after a stop.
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
  // The answer is a yes or no, so a bad path gives 0 and not kBadPath.
  if (!valid_path(path)) return 0;
  const StreamSlot& s = slot_of(path);
  return s.audioPID != SI_PID_NONE && s.videoPID == SI_PID_NONE ? 1 : 0;
}

int32_t streaming_agent_is_pcr_on_audio(int32_t path) {
  if (!valid_path(path)) return 0;
  const StreamSlot& s = slot_of(path);
  // The first test is needed because after a stop both PIDs are SI_PID_NONE and would compare as
  // equal.
  return s.audioPID != SI_PID_NONE && s.audioPID == s.pcrPID ? 1 : 0;
}

int32_t streaming_agent_set_channel_resolution(int32_t /*path*/, const StreamingChannelResolution* resolution) {
  // One resolution serves all paths, and streaming_agent_configure_path hands it to the stream
  // manager. A null pointer or a zero width or height clears it.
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
  // A path without the sound focus answers these values, 3 and 0, without asking the stream
  // manager.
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
  // Cleared before the path and state are checked, so a caller that ignores the result reads zeros
  // and not old values.
  std::memset(properties, 0, sizeof *properties);
  if (!valid_path(path)) return kBadPath;
  const uint32_t acq = acquisition(path);
  // Until the path is fully acquired the answer is 2, and so it is below for an analog source
  // whose format is not supported.
  if ((acq & kAcqFullyAcquired) != kAcqFullyAcquired) return 2;
  const uint32_t handle = handle_of(path);
  if (is_analog_source(path)) {
    if (!(acq & kAcqFormatSupported)) return 2;
    VideoSignalInfo signal{};
    const int32_t r = BCM_GetInputVideoSignalInfo(static_cast<int32_t>(bcm_path(path)), &signal);
    // After a failed query the fields are filled from zeros and the presence of video is still
    // looked up; the final answer is then 2.
    if (r != 0) std::memset(&signal, 0, sizeof signal);
    properties->width = signal.VideoWindow.width;
    properties->height = signal.VideoWindow.height;
    properties->scan = 2;
    // For frame type 3 the height reported is that of one field, so it is doubled: 540 lines
    // become 1080. Scan 1 stands for interlaced, as in the digital branch below.
    if (signal.FrameType == 3) {
      properties->height *= 2;
      properties->scan = 1;
    }
    properties->frameRate = 9;
    // Aspect code 2 becomes 1, code 3 becomes 2 and anything else 0; the digital branch maps its
    // codes in the same way.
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
  // The picture is reported as ready before the rating is looked at, whichever agent does the
  // check.
  qe_process_acquiring_event(path, kAcqPictureReady);
  if (!is_analog_source(path)) return psip_agent_check_rating(path);
  int32_t allowed = 1;
  const int32_t type = source_type(path);
  // HDMI and VGA are not asked for a caption rating, so allowed keeps its 1 for them.
  if (type != kTypeHdmi && type != kTypeVga) cc_agent_acquire_rating(path, &allowed);
  return channel_agent_rating(path, allowed);
}

namespace {

// Copies the bytes, since the payload need not be aligned for a word. The offset is in bytes, and
// the caller must have checked the length.
uint32_t word_at(const void* payload, uint32_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(payload) + offset, sizeof w);
  return w;
}

// Tells whether it stopped anything, so that the caller starts again only what had been running.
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
  // Output and path settings are renewed before the restart, so the picture comes back with them
  // in force.
  if (p.signal_changed == 1) {
    streaming_agent_configure_output(path);
    apply_path_properties(path);
  }
  if (stopped) streaming_agent_start(path);
  AvsmVideoProperties now{};
  // Asks the stream manager once more after the changes. The event is posted if rate, width or
  // height now differ from the ones reported, or if they cannot be read.
  const bool unchanged = AVSM_GetVideoProperties(handle, &now) == 0 && now.frame_rate_code == p.frame_rate_code &&
                         now.width == p.width && now.height == p.height;
  if (!unchanged) {
    const uint32_t one = 1;
    tmw_post_event(static_cast<uint32_t>(path), kVideoResolutionChanged, sizeof one, &one);
  }
}

void vc_video_property_updated(int32_t path, const AvsmVcVideoProperty& p) {
  streaming_agent_set_freeze(0);
  // Kind 1 only says whether the format is supported and touches no stream; other kinds go through
  // the whole reconfiguration below.
  if (p.kind == 1) {
    qe_process_acquiring_event(path, p.supported == 1 ? kAcqFormatSupported : -kAcqFormatSupported - 1);
    return;
  }
  const uint32_t handle = handle_of(path);
  qe_process_acquiring_event(path, -kAcqPictureReady - 1);
  const bool stopped = stop_if_started(path);
  qe_process_acquiring_event(path, kAcqSignalExamined);
  // Whether the format is supported is judged by the stream manager taking the properties, with no
  // resolution given.
  qe_process_acquiring_event(
      path, AVSM_SetVideoProperties(handle, nullptr, nullptr) == 0 ? kAcqFormatSupported : -kAcqFormatSupported - 1);
  streaming_agent_configure_output(path);
  // Taken back only for an HDMI source whose signal info has a non-zero condition; all other
  // sources keep the flag set.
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
  // The same event carries the source type here, but a 1 when it comes from
  // video_property_updated.
  const uint32_t payload = static_cast<uint32_t>(type);
  tmw_post_event(static_cast<uint32_t>(path), kVideoResolutionChanged, sizeof payload, &payload);
}

void audio_property_updated(int32_t path) {
  const uint32_t handle = handle_of(path);
  uint32_t valid = 0;
  AvsmInputSignalInfo info{};
  // Nothing changes if the query fails or the stream manager marks the info as not valid.
  if (AVSM_GetInputSignalInfo(handle, &valid, &info) != 0 || !valid) return;
  // Without the sound focus the info is only handed back to the instance; no sink or stream is
  // touched.
  if (path != g_avsmCurrentState.audioFocusPath) {
    AVSM_SetInputSignalInfo(handle, &info);
    return;
  }
  const HandleEntry* e = entry_of(path);
  // streaming_agent_stop_audio does not clear the flag, but the copy keeps the restart tied to the
  // state before the change.
  const bool started = e && e->started;
  if (started) streaming_agent_stop_audio(path);
  AVSM_SetInputSignalInfo(handle, &info);
  // The audio source is selected again while the audio is stopped, and before the sinks are
  // reconnected.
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
  // Each payload begins with the transaction number, and the path is worked out from it. The path
  // argument serves only for the first check; everything below acts on owner.
  const int32_t owner = streaming_agent_path_of_transaction(word_at(payload, 0));
  if (owner < 0) return 0;  // an event of an earlier transaction
  switch (event) {
    case AVSM_EVENT_PICTURE_READY: {
      if (length < 2 * sizeof(uint32_t)) return 0;
      uint32_t state = 0;
      AVSM_GetPictureState(handle_of(owner), &state);
      // Acts only if the picture state in the event is still the present one and the path is
      // locked, so a late event cannot start a rating check.
      if (state == word_at(payload, 4) && (acquisition(owner) & kAcqLockedAndKnown) == kAcqLockedAndKnown) {
        apply_path_properties(owner);
        streaming_agent_check_rating(owner);
      }
      return 0;
    }
    case AVSM_EVENT_NO_PICTURE: qe_process_acquiring_event(owner, -kAcqPictureReady - 1); return 0;
    case AVSM_EVENT_VIDEO_PROPERTY: {
      // Payloads that are too short are dropped; longer ones are copied into a local record, which
      // also spares the handlers any alignment problem.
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
