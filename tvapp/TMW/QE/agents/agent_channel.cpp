// The channel agent: its records, start-up with the channel map, standby,
// the tune sequence and the re-tunes, and the channel map's engine events.
#include "tvapp/TMW/QE/agents/agent_channel.h"

#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/media/bcm_monitor.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {

constexpr const char* kFile = "agent_channel";

// Results of the agent's own.
constexpr int32_t kNotTunerPath = 19;
// Returned by the current-channel calls when the path has no record, no attached instance or no
// tuner source. channel_agent_tune and channel_agent_find_channel do not use it, so callers cannot
// test for one common "no tuner" code.
constexpr int32_t kNoTuner = 3;

// Settings items.
constexpr uint32_t kItemCableCard = 21;
constexpr uint32_t kItemBtscMode = 5;
constexpr uint32_t kItemLockMode = 41;
constexpr uint32_t kItemRatingOption = 43;
constexpr uint32_t kItemPending = 51;
constexpr uint32_t kItemCurrent = 58;
constexpr uint32_t kItemPrevious = 59;
constexpr uint32_t kItemScanTune = 63;
constexpr uint32_t kCurrentBytes = 120;
constexpr int32_t kLockModeOn = 2;

// Walk properties: enabled and navigable; navigable only.
constexpr uint32_t kEnabledNavigable = 5;
constexpr uint32_t kNavigable = 4;
constexpr uint32_t kOutputsBoth = STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY;
// 8191 is 0x1FFF, the highest 13-bit value and the null-packet PID of an MPEG transport stream, so
// it can stand for "no stream" without colliding with a real one.
constexpr uint32_t kNoPid = 8191;
constexpr uint32_t kProfileTunerFlag = 0x10;
constexpr int32_t kMapCapacity = 1000;
constexpr int32_t kMediumNone = 3;
constexpr int32_t kMediumMap = 1;
constexpr uint32_t kSignalMonitorStart = CHANNEL_MONITOR_START;
constexpr int32_t kStatusReplaced = 54;
constexpr uint32_t kNameBytes = CM_NAME_BYTES;

// Marks "no channel" in the settings and in the instance records. It must stay distinct from {-1,
// -1}, which starts a walk of the map and asks channel_agent_tune to pick the first channel
// itself.
constexpr CmChannelKey kNone{-2, -2};
constexpr CmChannelKey kFirst{-1, -1};

bool same(const CmChannelKey& a, const CmChannelKey& b) { return a.major == b.major && a.minor == b.minor; }

// The settings item of the current channels: per instance {antenna, cable}.
struct CurrentChannels {
  // Instance 0 owns entries 0 and 1, instance 1 owns entries 2 and 3, and so on. The item is read
  // and written whole, so a writer has to start from read_current() or it would wipe the halves of
  // the other instances and of the other medium.
  CmChannelKey entry[kCurrentBytes / sizeof(CmChannelKey)];
};
static_assert(sizeof(CurrentChannels) == kCurrentBytes);

// Maps a path number to its record in g_paths. Swapping the two entries exchanges everything the
// paths own without copying a record, so code must reach g_paths through channel_agent_path_record
// rather than index it by path.
int32_t g_slots[APP_PATHS] = {0, 1};
ChannelPathRecord g_paths[APP_PATHS];
// One channel map each. A path refers to its instance by handleIdx, and -1 there means that no map
// is attached. Two paths may hold the same index and then share the map, its temporary channel and
// its started flag.
ChannelInstanceRecord g_instances[CHANNEL_INSTANCES];
uint32_t g_engine_handle = 0;
int32_t g_scan_type = 0;
int32_t g_current_key = CHANNEL_CURRENT_INSTANCE_KEY;

bool valid_path(int32_t path) { return path >= 0 && path < APP_PATHS; }

CurrentChannels read_current() {
  // Starts zeroed, so entries that the settings read does not fill come out as {0, 0}, which
  // differs from the {-2, -2} of "no channel".
  CurrentChannels c{};
  nvs_agent_get_item(g_engine_handle, kItemCurrent, &c);
  return c;
}

// Any non-zero cable value selects the second entry of the pair: index 1 with cable 1 gives entry
// 1 * 2 + 1 = 3. The index is not checked here, so callers first make sure the path has an
// instance, which rules out a handleIdx of -1.
CmChannelKey& half_of(CurrentChannels& c, int32_t index, int32_t cable) { return c.entry[index * 2 + (cable ? 1 : 0)]; }

// A channel the walks hand out that may be stored as current.
bool storable(const CmChannelKey& k) { return k.major >= 0 && (k.minor == -2 || k.minor >= 0); }

// Keeps the half's channel when the map still holds it, else the first
// navigable channel or none.
CmChannelKey checked_channel(uint32_t handle, CmChannelKey stored) {
  // A stored channel is kept on the map's word that it is a member of list 0. The variable member
  // starts at 0, so a lookup that fails without writing it counts as "not there" and leads to the
  // fallback.
  if (!same(stored, kNone)) {
    int32_t member = 0;
    CM_IsInFavoriteList(handle, 0, stored.major, stored.minor, &member);
    if (member == 1) return stored;
  }
  CmChannelKey first = kNone;
  // The walk starts before the first channel, at {-1, -1}. A result is accepted if its major is
  // not negative and its minor is -2 or not negative: {7, 1} and {7, -2} pass, {7, -1} does not.
  if (CM_GetNextVirtualChannelByProperty(handle, 0, -1, -1, &first, kNavigable, 0, 0) != 0 || !storable(first)) {
    return kNone;
  }
  return first;
}

// Finishes the map operation an interrupted scan left in the settings.
void finish_pending(uint32_t handle, int32_t cable) {
  int32_t pending = 0;
  nvs_agent_get_item(g_engine_handle, kItemPending, &pending);
  CmChannelKey first = kNone;
  CM_GetNextVirtualChannelByProperty(handle, 0, -1, -1, &first, kEnabledNavigable, 0, 1);
  // The walk leaves {-2, -2} in place when it finds nothing, and that is the test for an empty map
  // on the present medium. The restarts below depend on it so that channels already found are not
  // thrown away.
  const bool empty = same(first, kNone);
  switch (pending) {
    case 1:
    case 2:
      if (empty) CM_RestartEx(handle, 0, 0);
      break;
    case 3:
    case 4:
      if (empty) CM_RestartEx(handle, 1, 0);
      break;
    case 5:
      // Value 5 concerns both media. The present one is restarted only if it is empty, the other
      // one regardless: with cable at 1 and an empty map the calls are RestartEx(handle, 1, 0) and
      // then RestartEx(handle, 0, 0).
      if (empty) CM_RestartEx(handle, static_cast<uint32_t>(cable), 0);
      CM_RestartEx(handle, cable == 1 ? 0u : 1u, 0);
      break;
    default: break;
  }
  // Cleared after the restarts, so an interruption in the middle leaves the word set and the work
  // is repeated at the next start. The test avoids a settings write when nothing was pending.
  if (pending != 0) {
    const int32_t zero = 0;
    nvs_agent_set_item(g_engine_handle, kItemPending, &zero);
  }
}

// The tuner source's profile: the first jack record with bit 0x10.
const ProfileInputJack* tuner_profile() {
  const ProfileInputJack* jacks = profile_input_jacks();
  for (uint32_t i = 0; jacks && i < PROFILE_MAX_JACKS; ++i) {
    if (jacks[i].flags & kProfileTunerFlag) return &jacks[i];
  }
  return nullptr;
}

// Prepares one instance and leaves it in standby; channel_agent_standby(0) wakes it later. The map
// contents are not touched here, since open_map loads them for the current instance once every
// instance has a handle.
int32_t init_instance(int32_t index) {
  ChannelInstanceRecord& in = g_instances[index];
  std::memset(&in, 0, sizeof in);
  const ProfileInputJack* profile = tuner_profile();
  in.profileWord = profile ? profile->flags : 0;
  cm_register_psip_ops(&kPsipAcquisitionOps);  // the map's tunes and scans drive the PSIP service
  CM_Initialize(in.profileWord, kMapCapacity, &in.handle);
  if (const int32_t r = CM_Standby(in.handle, 1); r != 0) {
    qe_report_error(r, g_engine_handle, kFile, __LINE__, "CM_Standby(p_handles[i].handle, TRUE)");
    return r;
  }
  Ace_NullHook(1, in.handle);
  in.sourceNumber = profile ? static_cast<int32_t>(profile->jack) : 0;
  in.lastChannel = kNone;
  in.tempChannel = kNone;
  nvs_agent_get_item(g_engine_handle, kItemRatingOption, &in.ratingOption);
  // Only instance 0 gets the current key, so channel_agent_find_instance(g_current_key) resolves
  // to it at start-up.
  in.instanceKey = index == 0 ? CHANNEL_CURRENT_INSTANCE_KEY : 0;
  return 0;
}

// Loads or creates the map, settles the medium and the stored channels.
void open_map(int32_t index) {
  ChannelInstanceRecord& in = g_instances[index];
  const uint32_t h = in.handle;
  if (CM_LoadChannelMap(h, kMapCapacity, CmLoadDescriptor{3, 0, 0}) != 0) CM_CreateChannelMap(h, 3);

  int32_t kind = 0, cable = 0;
  CM_GetMediumState(h, &kind, &cable);
  // A map that reports no medium is restarted and its state read again, because the code below
  // needs the new kind and cable values. Pending work is dropped in that case, as the restart
  // takes its place.
  if (kind == kMediumNone) {
    CM_Restart(h);
    CM_GetMediumState(h, &kind, &cable);
    const int32_t zero = 0;
    nvs_agent_set_item(g_engine_handle, kItemPending, &zero);
  } else {
    finish_pending(h, cable);
  }
  in.cable = cable;

  CmChannelKey previous = kNone;
  nvs_agent_get_item(g_engine_handle, kItemPrevious, &previous);
  // The previous channel does not survive a start. Until the first lasting tune stores a new one,
  // channel_agent_tune_previous reads "no channel" from this item.
  if (!same(previous, kNone)) nvs_agent_set_item(g_engine_handle, kItemPrevious, &kNone);

  const CurrentChannels stored = read_current();
  CurrentChannels checked = stored;
  if (kind == kMediumMap) {
    CmChannelKey& mine = half_of(checked, index, cable);
    mine = checked_channel(h, mine);
    in.lastChannel = mine;
    // The lookups in checked_channel take no medium argument, so the map is switched to the other
    // medium while that half is checked and then switched back. With cable 0 the order is: check
    // entry 0, medium 1, check entry 1, medium 0. Leaving out the last switch would leave the map
    // on the wrong medium and at odds with in.cable.
    CM_SetMedium(h, cable == 0 ? 1 : 0, 0);
    CmChannelKey& other = half_of(checked, index, !cable);
    other = checked_channel(h, other);
    CM_SetMedium(h, cable == 1 ? 1 : 0, 0);
  } else {
    half_of(checked, index, 0) = kNone;
    half_of(checked, index, 1) = kNone;
  }
  // Comparing the whole item avoids a settings write at each start when both halves were still
  // valid.
  if (std::memcmp(&checked, &stored, sizeof checked) != 0) nvs_agent_set_item(g_engine_handle, kItemCurrent, &checked);
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------

ChannelPathRecord* channel_agent_path_record(int32_t path) {
  // Goes through g_slots, so after a swap the same path number yields the other record. A pointer
  // obtained before channel_agent_swap_paths therefore belongs to the other path afterwards.
  return valid_path(path) ? &g_paths[g_slots[path]] : nullptr;
}

ChannelInstanceRecord* channel_agent_instance_record(int32_t index) {
  return index >= 0 && index < CHANNEL_INSTANCES ? &g_instances[index] : nullptr;
}

// Returns null both for a path out of range and for one with handleIdx -1, because
// channel_agent_instance_record rejects the index. channel_agent_path_handle turns that null into
// handle 0.
ChannelInstanceRecord* channel_agent_path_instance(int32_t path) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  return p ? channel_agent_instance_record(p->handleIdx) : nullptr;
}

uint32_t channel_agent_path_handle(int32_t path) {
  const ChannelInstanceRecord* in = channel_agent_path_instance(path);
  return in ? in->handle : 0;
}

uint32_t channel_agent_tuner_handle() { return g_instances[0].handle; }

// For a valid path this is the application's handle, otherwise the engine handle, so an error
// report has a handle to go with even when the path number is bad.
uint32_t channel_agent_report_handle(int32_t path) { return valid_path(path) ? qe_app_handle(path) : g_engine_handle; }

// Handed out by reference so that code elsewhere can set the scan type; channel_agent_tune reads
// it to decide whether to store the scan tune item.
int32_t& channel_agent_scan_type_word() { return g_scan_type; }

uint32_t channel_agent_engine_handle() { return g_engine_handle; }

// Resets the in-memory state alone. It makes no call to the map or the settings, so nothing is
// stopped, closed or stored by it.
void channel_agent_HostForget() {
  g_slots[0] = 0;
  g_slots[1] = 1;
  std::memset(g_paths, 0, sizeof g_paths);
  std::memset(g_instances, 0, sizeof g_instances);
  g_engine_handle = 0;
  g_scan_type = 0;
  g_current_key = CHANNEL_CURRENT_INSTANCE_KEY;
}

// ---- Start-up, end and standby ------------------------------------------------------------------

int32_t channel_agent_init(const uint32_t* handles) {
  g_engine_handle = handles ? handles[0] : 0;
  g_slots[0] = 0;
  g_slots[1] = 1;
  for (int32_t i = 0; i < CHANNEL_INSTANCES; ++i) {
    if (const int32_t r = init_instance(i); r != 0) return r;
  }
  g_current_key = CHANNEL_CURRENT_INSTANCE_KEY;
  g_scan_type = 0;
  const int32_t current = channel_agent_find_instance(g_current_key);
  if (current >= 0) open_map(current);

  int32_t lock_mode = 0;
  nvs_agent_get_item(g_engine_handle, kItemLockMode, &lock_mode);
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    ChannelPathRecord& p = g_paths[path];
    p = ChannelPathRecord{};
    // No path owns a map until channel_agent_attach_path gives it one, so tuner calls on a fresh
    // path are refused. The standby flag set below also makes channel_agent_event_handler drop map
    // events until the first wake-up.
    p.handleIdx = -1;
    p.lockEnabled = lock_mode == kLockModeOn ? 1 : 0;
    p.standby = 1;
    channel_agent_set_path_state(path, 3, 0);
  }
  // A loop of its own, so that both records are filled in before the first monitor starts.
  for (int32_t path = 0; path < APP_PATHS; ++path) channel_agent_monitor_start(path);
  return 0;
}

int32_t channel_agent_terminate() {
  for (int32_t i = CHANNEL_INSTANCES - 1; i >= 0; --i) {
    // Instances are closed in the reverse of the order in which they were set up. A refusal
    // returns at once, and the monitors are then left as they were.
    if (const int32_t r = CM_Terminate(g_instances[i].handle); r != 0) {
      qe_report_error(r, g_engine_handle, kFile, __LINE__, "CM_Terminate(p_handles[i].handle)");
      return r;
    }
    g_instances[i].handle = 0;
  }
  for (int32_t path = 0; path < APP_PATHS; ++path) channel_agent_signal_monitor(path, CHANNEL_MONITOR_STOP);
  for (int32_t path = 0; path < APP_PATHS; ++path) channel_agent_monitor_end(path);
  return 0;
}

// Waking first settles which channel is current, then wakes the maps, clears the standby flags and
// restarts the monitors. Entering standby skips the first and last steps. A map that refuses ends
// the call before the flags change, so the path records keep their former state.
int32_t channel_agent_standby(int32_t enable) {
  if (!enable) {
    ChannelInstanceRecord& in = g_instances[0];
    CurrentChannels c = read_current();
    CmChannelKey& mine = half_of(c, 0, in.cable);
    // With no channel stored for the present medium, the first navigable one is adopted and saved.
    // If the map has none either, the half stays {-2, -2} and so does lastChannel, which
    // channel_acquired treats as having nothing to fall back on.
    if (same(mine, kNone)) {
      CmChannelKey first = kNone;
      CM_GetNextVirtualChannelByProperty(in.handle, 0, -1, -1, &first, kNavigable, 0, 0);
      if (storable(first)) {
        mine = first;
        nvs_agent_set_item(g_engine_handle, kItemCurrent, &c);
      }
    }
    in.lastChannel = mine;
  }
  for (int32_t i = 0; i < CHANNEL_INSTANCES; ++i) {
    if (const int32_t r = CM_Standby(g_instances[i].handle, enable); r != 0) {
      qe_report_error(r, g_engine_handle, kFile, __LINE__, "CM_Standby(p_handles[i].handle, enable)");
      return r;
    }
  }
  // Normalised to 0 or 1 because the event handler compares with 1. The loop runs after the
  // CM_Standby calls, so map events that arrive while a wake-up is in progress are still dropped.
  for (ChannelPathRecord& p : g_paths) p.standby = enable ? 1 : 0;
  // Any earlier swap of the paths is undone both on entering and on leaving standby.
  g_slots[0] = 0;
  g_slots[1] = 1;
  channel_agent_monitor_reset_paths();
  if (!enable) {
    for (int32_t path = 0; path < APP_PATHS; ++path) channel_agent_monitor_wake(path);
  }
  return 0;
}

// Stops every instance, not just that of the path; the path merely selects the handle for the
// error report. Clearing started also stops channel_agent_tune from skipping a request for the
// channel the map already holds.
int32_t channel_agent_stop(int32_t path) {
  for (ChannelInstanceRecord& in : g_instances) {
    in.started = 0;
    if (const int32_t r = CM_Stop(in.handle); r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "CM_Stop(p_handles[i].handle)");
      return r;
    }
  }
  return 0;
}

int32_t channel_agent_start(int32_t path) {
  for (ChannelInstanceRecord& in : g_instances) {
    in.started = 1;
    if (const int32_t r = CM_Start(in.handle); r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "CM_Start(p_handles[i].handle)");
      return r;
    }
  }
  return 0;
}

// ---- Current channels ------------------------------------------------------------------------

int32_t channel_agent_get_current_channel(int32_t path, CmChannelKey* channel) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!p || !in || !tmw_is_tuner_path(path)) return kNoTuner;
  if (!channel) return CM_ERROR_NULL_POINTER;
  if (in->tempValid == 1) {
    *channel = in->tempChannel;
  } else {
    CurrentChannels c = read_current();
    *channel = half_of(c, p->handleIdx, in->cable);
  }
  return 0;
}

// Changes the stored channel without tuning. It does not clear tempValid, so
// channel_agent_get_current_channel goes on reporting a temporary channel until that ends. Callers
// in this file pass {-2, -2} to record that there is no channel.
int32_t channel_agent_set_current_channel(int32_t path, int32_t major, int32_t minor) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  const ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!p || !in || !tmw_is_tuner_path(path)) return kNoTuner;
  CurrentChannels c = read_current();
  half_of(c, p->handleIdx, in->cable) = {major, minor};
  nvs_agent_set_item(g_engine_handle, kItemCurrent, &c);
  return 0;
}

// The result is a found flag, 1 for a channel and 0 for none or a null pointer, the reverse of the
// zero-for-success convention of the neighbouring calls. The output is set back to {-2, -2} after
// a failed walk.
int32_t channel_agent_get_first_channel(int32_t path, CmChannelKey* channel) {
  if (!channel) return 0;
  *channel = kNone;
  if (CM_GetNextVirtualChannelByProperty(channel_agent_path_handle(path), 0, -1, -1, channel, kNavigable, 0, 0) != 0) {
    *channel = kNone;
    return 0;
  }
  return 1;
}

int32_t channel_agent_get_current_source_id(int32_t path, uint16_t* source_id) {
  CmChannelKey current = kNone;
  channel_agent_get_current_channel(path, &current);
  const int32_t r = CM_GetSourceID(channel_agent_path_handle(path), current.major, current.minor, source_id);
  if (r != 0)
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_GetSourceID(APP_GET_MODULE_INDEX_HANDLE(path), current, source_id)");
  return r;
}

// ---- Tune ------------------------------------------------------------------------------------

int32_t channel_agent_tune(int32_t path, int32_t major, int32_t minor, int32_t temporary, int32_t force) {
  if (!tmw_is_tuner_path(path)) return kNotTunerPath;
  ChannelPathRecord* p = channel_agent_path_record(path);
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!p || !in) return kNotTunerPath;  // a tuner path without its instance
  const uint32_t h = in->handle;
  CmChannelKey channel{major, minor};

  // PSIP work is stopped here only when a lasting tune replaces a lasting one. Entering, leaving
  // or changing a temporary tune skips it; channel_agent_tune_previous clears tempValid
  // beforehand, so its return counts as lasting.
  if (!in->tempValid && !temporary) psip_agent_stop(path, 0);

  int32_t exists = 0;
  CM_IsInFavoriteList(h, 0, major, minor, &exists);
  if (!exists) return CM_ERROR_NOT_FOUND;

  CmChannelKey current = kNone;
  if (const int32_t r = CM_GetCurrentVirtualChannel(h, &current); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_GetCurrentVirtualChannel(APP_GET_MODULE_INDEX_HANDLE(path), &current_channel)");
    return r;
  }
  // Asking again for the channel already running returns success without a picture break. All four
  // conditions are needed: after channel_agent_stop, for example, started is 0, so the same
  // channel is tuned afresh.
  if (!same(current, kFirst) && !force && in->started == 1 && same(current, channel)) return 0;

  BCM_NotifyChannelStatus(3, static_cast<uint32_t>(major), static_cast<uint32_t>(minor));
  // Taken before anything is stopped or tuned. Map events carry the id they were raised for, so
  // late events of the former tune no longer match this path and their handlers drop them.
  qe_new_transaction_id(path);
  channel_agent_set_path_state(path, 3, 0);
  p->blocked = 0;

  // Video, captions and audio are silenced before streaming stops, so the stop itself is neither
  // seen nor heard. A failure in this group returns before the stored channels or the input
  // selection are altered.
  if (const int32_t r = streaming_agent_mute_video(path, kOutputsBoth, 1); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "streaming_agent_mute_video(path, OUTPUT_PRIMARY|OUTPUT_SECONDARY,TRUE)");
    return r;
  }
  cc_agent_set_render_state(path, 0);
  if (const int32_t r = cc_agent_stop(path); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "cc_agent_stop(path)");
    return r;
  }
  if (const int32_t r = streaming_agent_mute_audio(path, kOutputsBoth, 0, 1); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "streaming_agent_mute_audio(path, OUTPUT_PRIMARY|OUTPUT_SECONDARY, FALSE, TRUE)");
    return r;
  }
  if (const int32_t r = streaming_agent_stop(path); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "streaming_agent_stop(path)");
    return r;
  }
  // {-1, -1} asks for the first enabled and navigable channel of the instance's ring. It is
  // replaced by a real channel here, before the settings, the lock check and the map see it.
  if (same(channel, kFirst)) {
    if (const int32_t r = CM_GetNextVirtualChannelByProperty(h, static_cast<uint32_t>(in->ring), -1, -1, &channel,
                                                             kEnabledNavigable, 0, 1);
        r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                      "CM_GetNextVirtualChannelByProperty(APP_GET_MODULE_INDEX_HANDLE(path), "
                      "p_handles[p_module[APP_PATH_TO_INDEX(path)].handleIdx].ring, channel, &channel, "
                      "TMW_VIRTUAL_CHANNEL_ENABLED_PROPERTY|TMW_VIRTUAL_CHANNEL_NAVIGATION_PROPERTY, "
                      "TMW_VIRTUAL_CHANNEL_ENABLED_TRUE|TMW_VIRTUAL_CHANNEL_NAVIGATION_ALLOWED, TRUE)");
      return r;
    }
  }

  // Settled before the map is tuned, so channel_agent_get_current_channel already names the new
  // channel during the steps below, and goes on doing so if CM_SetChannel fails.
  in->tempValid = temporary ? 1 : 0;
  if (temporary) {
    in->tempChannel = channel;
  } else {
    CurrentChannels c = read_current();
    CmChannelKey& slot = half_of(c, p->handleIdx, in->cable);
    // Copied before the slot is overwritten. With {7, 1} stored and {9, 2} requested, previous
    // becomes {7, 1} and current {9, 2}; channel_agent_tune_previous(path, 0) then tunes {7, 1}
    // and stores {9, 2} as previous, so repeated calls alternate between the two.
    const CmChannelKey previous = slot;
    slot = channel;
    nvs_agent_set_item(g_engine_handle, kItemPrevious, &previous);
    nvs_agent_set_item(g_engine_handle, kItemCurrent, &c);
    if (g_scan_type == 2 || g_scan_type == 3) nvs_agent_set_item(g_engine_handle, kItemScanTune, &channel);
    // One flush after the last item, so the previous, current and scan tune values go out
    // together.
    Ace_NvmFlush();
  }

  // A channel whose kind cannot be read is tuned as a digital one.
  int32_t analog = 0;
  if (const int32_t r = CM_IsVirtualChannelAnalog(h, channel.major, channel.minor, &analog); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_IsVirtualChannelAnalog(APP_GET_MODULE_INDEX_HANDLE(path), channel, &analog)");
    analog = 0;
  }
  if (analog) {
    // Input 2 is the analog path and input 1 the digital one. The input is chosen before
    // source_agent_configure_path so that the configuration applies to the new choice. An analog
    // channel has no stored resolution to look up.
    source_agent_set_input_path(path, 2);
    source_agent_configure_path(path);
    qe_process_acquiring_event(path, 4);
  } else {
    uint16_t width = 0, height = 0;
    int32_t interlaced = 0;
    // A failed read is reported but does not stop the tune; width, height and interlaced start at
    // 0 and are passed on as they stand.
    if (const int32_t r =
            CM_GetResolutionForVirtualChannel(h, channel.major, channel.minor, &width, &height, &interlaced);
        r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                      "CM_GetResolutionForVirtualChannel(APP_GET_MODULE_INDEX_HANDLE(path), channel, &width, &height, "
                      "&tempInfo.streamInterlaced)");
    }
    const StreamingChannelResolution resolution{static_cast<uint32_t>(interlaced), width, height};
    streaming_agent_set_channel_resolution(path, &resolution);
    source_agent_set_input_path(path, 1);
    source_agent_configure_path(path);
  }

  // The lock is looked up for the resolved channel, not for the requested {-1, -1}, and passed to
  // channel_agent_reacquire before the map starts tuning.
  int32_t locked = 0;
  channel_agent_get_channel_lock(path, channel.major, channel.minor, &locked);
  channel_agent_reacquire(path, locked);
  in->started = 1;

  int32_t result =
      CM_SetChannel(h, static_cast<int32_t>(qe_get_current_transaction_id(path)), channel.major, channel.minor);
  if (result != 0) {
    qe_report_error(result, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_SetChannel(APP_GET_MODULE_INDEX_HANDLE(path), qe_get_current_transaction_id(path), channel)");
  }
  if (!analog) {
    uint32_t pids[3] = {kNoPid, kNoPid, kNoPid};
    uint32_t stream_data = 0, audio_type = 0, audio_index = 0;
    result = CM_GetVirtualChannelData(h, channel.major, channel.minor, pids, &stream_data, &audio_type, &audio_index);
    // Stored pids are used if at least one of the first two is real and the stream data is not 0.
    // So {49, 8191, 8191} with stream data 2 is handed to streaming, while {8191, 8191, 52} is
    // not, since the third pid alone does not count.
    if (result == 0 && !(pids[0] == kNoPid && pids[1] == kNoPid) && stream_data != 0) {
      const AceSelectedPids selected{pids[0], pids[1], pids[2]};
      streaming_agent_set_channel_pids(path, channel.major, channel.minor, &selected, stream_data, audio_type,
                                       audio_index);
    }
  }
  // Undoes the cc_agent_stop above, and runs even if the map refused the channel.
  cc_agent_start(path);
  return result;
}

int32_t channel_agent_tune_off_frequency(int32_t path, uint32_t frequency, int32_t modulation) {
  const int32_t r = CM_TuneByFrequency(channel_agent_path_handle(path), frequency, modulation);
  if (r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_TuneByFrequency(APP_GET_MODULE_INDEX_HANDLE(path), frequency, modulation_mode)");
  }
  return r;
}

int32_t channel_agent_tune_frequency(int32_t path, uint32_t frequency, int32_t modulation) {
  return channel_agent_tune_off_frequency(path, frequency, modulation);
}

// Walks the map from its start and returns the first channel with this source id, so duplicates
// after it are never seen. A non-zero all drops the navigable condition and includes hidden
// channels. If the walk runs out, the output is {-1, -1}; if reading a channel fails, the search
// ends and the output is untouched.
int32_t channel_agent_find_channel(int32_t path, uint16_t source_id, CmChannelKey* channel, int32_t all) {
  if (!channel) return CM_ERROR_NULL_POINTER;
  const uint32_t h = channel_agent_path_handle(path);
  CmChannelKey k = kFirst;
  // k is both the starting point and the result, so each round continues from the channel found
  // last.
  while (CM_GetNextVirtualChannelByProperty(h, 0, k.major, k.minor, &k, all ? 0 : kNavigable, 0, 0) == 0) {
    uint16_t mask = 0;
    CM_CHANNEL_DATA data{};
    if (const int32_t r = CM_GetVirtualChannelInfo(h, k.major, k.minor, &mask, &data, nullptr); r != 0) {
      qe_report_error(
          r, channel_agent_report_handle(path), kFile, __LINE__,
          "CM_GetVirtualChannelInfo(APP_GET_MODULE_INDEX_HANDLE(path), channel, &favorite_mask, &data, NULL)");
      return r;
    }
    if (data.source_id == source_id) {
      *channel = k;
      return 0;
    }
  }
  *channel = kFirst;
  return CM_ERROR_NO_CHANNEL;
}

// Searches hidden channels too and tunes temporarily, so the stored channel stays as it was and
// channel_agent_tune_previous(path, 1) can return to it.
int32_t channel_agent_tune_vc(int32_t path, uint16_t source_id) {
  CmChannelKey vc = kFirst;
  int32_t r = channel_agent_find_channel(path, source_id, &vc, 1);
  if (r != 0) return r;
  r = channel_agent_tune(path, vc.major, vc.minor, 1, 0);
  if (r != 0)
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "channel_agent_tune(path, vc, TRUE, FALSE)");
  return r;
}

// ---- Re-tunes ------------------------------------------------------------------------------

void channel_agent_retune_current(int32_t path) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  // Three cases: the lock state is not yet known, so event 1 is raised and nothing is tuned; the
  // signal is known to be locked, so nothing is done; it is known to be unlocked, so a tuner path
  // is tuned again and any other path has its streaming restarted.
  if (!(p->acqState & acq_known(ACQ_SIGNAL_LOCKED))) {
    qe_process_acquiring_event(path, 1);
    return;
  }
  if (p->acqState & ACQ_SIGNAL_LOCKED) return;
  if (tmw_is_tuner_path(path)) {
    channel_agent_set_path_state(path, 3, 0);
    CmChannelKey current = kNone;
    channel_agent_get_current_channel(path, &current);
    // Forced, because the map still holds this channel and an ordinary tune would return early as
    // already done.
    if (const int32_t r = channel_agent_tune(path, current.major, current.minor, 0, 1); r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                      "channel_agent_tune(path, current, FALSE, TRUE)");
    }
    return;
  }
  streaming_agent_start(path);
  qe_process_acquiring_event(path, 1);
}

void channel_agent_tune_previous(int32_t path, int32_t back_from_temporary) {
  if (!tmw_is_tuner_path(path)) return;
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in) return;
  CmChannelKey channel = kNone;
  if (back_from_temporary == 1) {
    // Has to come before the read below, which would otherwise return the temporary channel
    // instead of the stored one.
    in->tempValid = 0;
    channel_agent_get_current_channel(path, &channel);
  } else {
    nvs_agent_get_item(g_engine_handle, kItemPrevious, &channel);
  }
  if (const int32_t r = channel_agent_tune(path, channel.major, channel.minor, 0, 1); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "channel_agent_tune(path, previous, FALSE, TRUE)");
  }
}

// ---- The channel map's other services --------------------------------------------------------------

int32_t channel_agent_store_channel_data(int32_t path, int32_t major, int32_t minor, const uint32_t pids[3],
                                         uint32_t video_kind, uint32_t audio_kind, uint32_t audio_index) {
  return CM_SetVirtualChannelData(channel_agent_path_handle(path), major, minor, pids, video_kind, audio_kind,
                                  audio_index);
}

// Ignores the path and always writes to the map of instance 0, the one that
// channel_agent_attach_path gives to tuner paths.
int32_t channel_agent_store_resolution(int32_t, int32_t major, int32_t minor, uint32_t width, uint32_t height,
                                       int32_t interlaced) {
  return CM_SetResolutionForVirtualChannel(channel_agent_tuner_handle(), major, minor, width, height, interlaced);
}

int32_t channel_agent_is_channel_scrambled(int32_t path, int32_t major, int32_t minor) {
  uint16_t mask = 0;
  CM_CHANNEL_DATA data{};
  if (CM_GetVirtualChannelInfo(channel_agent_path_handle(path), major, minor, &mask, &data, nullptr) != 0) return 0;
  // The status word counts only when the flags mark it as present. A channel that cannot be read,
  // or has no status, is reported as not scrambled.
  return (data.flags & CM_FLAG_STATUS) && (data.status & CM_STATUS_SCRAMBLED) ? 1 : 0;
}

int32_t channel_agent_is_digital(int32_t path, int32_t major, int32_t minor, int32_t* digital) {
  const int32_t r = CM_IsVirtualChannelDigital(channel_agent_path_handle(path), major, minor, digital);
  if (r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_IsVirtualChannelDigital(APP_GET_MODULE_INDEX_HANDLE(path), virtualChannel, digital)");
  }
  return r;
}

int32_t channel_agent_is_analog(int32_t path, int32_t major, int32_t minor, int32_t* analog) {
  const int32_t r = CM_IsVirtualChannelAnalog(channel_agent_path_handle(path), major, minor, analog);
  if (r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_IsVirtualChannelAnalog(APP_GET_MODULE_INDEX_HANDLE(path), virtualChannel, analog)");
  }
  return r;
}

// The map is emptied first, then the tuner is moved to frequency 0, so no channel is left to
// return to. Blocking and ratings are reset only after both steps have succeeded.
int32_t channel_agent_clear_map_and_tune_off(int32_t path) {
  if (const int32_t r = CM_ClearChannelMap(channel_agent_path_handle(path), 0); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_ClearChannelMap( APP_GET_MODULE_INDEX_HANDLE( path ), FALSE )");
    return r;
  }
  if (const int32_t r = channel_agent_tune_off_frequency(path, 0, 1); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "channel_agent_tune_off_frequency( path, 0, ACE_MOD_MODE_NTSC )");
    return r;
  }
  channel_agent_update_blocking(path, 0);
  channel_agent_reset_ratings(path, 0);
  return 0;
}

// ---- Paths, instances and handles ----------------------------------------------------------------

int32_t channel_agent_get_path_state(int32_t path, uint32_t* flags) {
  if (path > 1 || path < 0) return 0;
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (flags) *flags = p->acqState;
  return p->pathState;
}

int32_t channel_agent_set_path_state(int32_t path, uint32_t state, uint32_t flags) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return 0;
  channel_agent_set_monitor_mode(path, state == 1 ? 1 : 0);
  p->pathState = static_cast<int32_t>(state);
  // The ACQ_KEPT bits survive from the old word and the rest come from flags. If the mask were
  // 0xF0, an old value of 0x35 and flags of 0x4C would give 0x0C | 0x30 = 0x3C. Callers that pass
  // 0 therefore clear everything except the kept bits.
  p->acqState = (flags & ~ACQ_KEPT) | (p->acqState & ACQ_KEPT);
  return 0;
}

void channel_agent_set_path_flags(int32_t path, int32_t set_video, int32_t set_audio, uint32_t value) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  if (set_video) p->videoOn = static_cast<int32_t>(value);
  if (set_audio) p->audioOn = static_cast<int32_t>(value);
}

int32_t channel_agent_get_handle_index(int32_t path, int32_t* index) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (index) *index = p ? p->handleIdx : -1;
  return 0;
}

// Rows 0 and 1 are paths and follow the slots; rows from 2 up are instances, so row 2 is instance
// 0. A row beyond the last instance, or a negative one, gives 0. channel_agent_handle_to_path
// returns rows in the same numbering.
uint32_t channel_agent_get_cm_handle(int32_t row) {
  if (row == 0 || row == 1) return channel_agent_path_handle(row);
  const ChannelInstanceRecord* in = channel_agent_instance_record(row - 2);
  return in ? in->handle : 0;
}

// The module decides what is searched: the three listed ones are matched against instances and
// give row 2 or higher, others against the paths and give 0 or 1. On failure row is 0, which is
// also a valid path, so the result must be checked before row is used.
int32_t channel_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  if (row) *row = 0;
  if (which == ACE_MODULE_CM || which == ACE_MODULE_PSIP || which == ACE_MODULE_EDM) {
    for (int32_t i = 0; i < CHANNEL_INSTANCES; ++i) {
      if (g_instances[i].handle == handle) {
        if (row) *row = 2 + i;
        return 0;
      }
    }
  } else {
    for (int32_t path = 0; path < APP_PATHS; ++path) {
      if (channel_agent_path_handle(path) == handle) {
        if (row) *row = path;
        return 0;
      }
    }
  }
  return static_cast<int32_t>(0xFFFF000Au);
}

int32_t channel_agent_find_instance(int32_t key) {
  for (int32_t i = 0; i < CHANNEL_INSTANCES; ++i) {
    if (g_instances[i].instanceKey == key) return i;
  }
  return -1;
}

// Ties an event to the path whose latest tune it belongs to. An id replaced by a newer tune
// usually matches nothing and gives -1, which the event handlers take as a reason to drop the
// event.
int32_t channel_agent_path_of_transaction(uint32_t transaction) {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (qe_get_current_transaction_id(path) == transaction) return path;
  }
  return -1;
}

int32_t channel_agent_attach_path(const PathSource& source) {
  ChannelPathRecord* p = channel_agent_path_record(source.path);
  if (!p) return 0;
  // Tuner sources, type 1, all share instance 0. Any other type detaches the path, after which
  // channel_agent_path_instance returns null for it.
  if (source.type == 1) {
    p->handleIdx = 0;
    CM_SetAFT(g_instances[0].handle, source.boardPath);
  } else {
    // The old instance is looked up before handleIdx is overwritten, and its temporary channel
    // ends with the detachment. A path that had no instance gives null and skips this.
    if (ChannelInstanceRecord* old = channel_agent_instance_record(p->handleIdx)) old->tempValid = 0;
    p->handleIdx = -1;
  }
  return 0;
}

// Only the slot numbers change places; the records stay where they are. Each path thus takes over
// the other's map index, state, lock and blocking values at once.
void channel_agent_swap_paths() {
  const int32_t s = g_slots[0];
  g_slots[0] = g_slots[1];
  g_slots[1] = s;
}

// ---- Engine events ------------------------------------------------------------------------------

namespace {

struct StationIdEvent {
  int32_t transaction;
  char name[kNameBytes];
};
// Four bytes of transaction id and the name make 40, so the assertion ties CM_NAME_BYTES to 36. A
// change there would silently shift the layout of the event.
static_assert(sizeof(StationIdEvent) == 40);

// Stores a received station name for the path's current channel, provided the channel is analog
// and not flagged. Events too short to hold the transaction id are ignored, as are those of an
// outdated tune.
void station_id_updated(uint32_t length, const void* payload) {
  if (!payload || length < sizeof(int32_t)) return;
  StationIdEvent e{};
  // Short payloads are accepted: one of 12 bytes fills the id and eight name bytes, and the rest
  // stay zero. Longer ones are cut at 40 bytes. The terminator below covers a name that fills the
  // whole field, which strcmp would otherwise run past.
  std::memcpy(&e, payload, length < sizeof e ? length : sizeof e);
  e.name[kNameBytes - 1] = '\0';
  const int32_t path = channel_agent_path_of_transaction(static_cast<uint32_t>(e.transaction));
  if (path < 0) return;
  CmChannelKey current = kNone;
  channel_agent_get_current_channel(path, &current);
  const uint32_t h = channel_agent_path_handle(path);
  int32_t analog = 0;
  if (CM_IsVirtualChannelAnalog(h, current.major, current.minor, &analog) != 0 || !analog) return;
  int32_t flagged = 0;
  CM_IsVirtualChannelFlagged(h, current.major, current.minor, &flagged);
  if (flagged) return;
  char stored[kNameBytes] = {};
  if (CM_GetVirtualChannelNameData(h, current.major, current.minor, stored) != 0) stored[0] = '\0';
  stored[kNameBytes - 1] = '\0';
  // The map is written only when the name really changed, since the same station name can be
  // received again and again.
  if (std::strcmp(stored, e.name) != 0) CM_SetVirtualChannelName(h, current.major, current.minor, e.name, 0);
}

// Finishes or redirects a tune. Reason 0 or a learnt program counts as success, a replaced channel
// starts another tune, and any other reason raises event -3. Unlike the station name event, a
// payload shorter than the full structure is dropped.
void channel_acquired(uint32_t length, const void* payload) {
  if (!payload || length < sizeof(CmAcquiredEvent)) return;
  CmAcquiredEvent e{};
  std::memcpy(&e, payload, sizeof e);
  const int32_t path = channel_agent_path_of_transaction(static_cast<uint32_t>(e.transaction));
  if (path < 0) return;
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in) return;
  const CmChannelKey channel{e.major, e.minor};
  if (e.reason == 0 || e.reason == CM_ACQUIRED_PROGRAM_LEARNT) {
    if (e.reason == CM_ACQUIRED_PROGRAM_LEARNT) {
      psip_agent_set_current_channel(path, static_cast<uint32_t>(e.transaction), e.major, e.minor);
    }
    // Remembered as the channel to return to if the map later reports a replacement without naming
    // one.
    in->lastChannel = channel;
    qe_process_acquiring_event(path, 2);
    int32_t analog = 0;
    if (const int32_t r = CM_IsVirtualChannelAnalog(in->handle, e.major, e.minor, &analog); r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                      "CM_IsVirtualChannelAnalog(APP_GET_MODULE_INDEX_HANDLE(path), channel, &analog)");
      return;
    }
    // Streaming is given an analog channel here with no pids, as it has none. For a digital
    // channel this handler starts no streaming.
    if (analog) {
      if (const int32_t r = streaming_agent_set_channel(path, e.major, e.minor, nullptr); r != 0) {
        qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                        "streaming_agent_set_channel(path, channel, NULL)");
      }
      if (path == APP_MAIN && !same(channel, kNone)) {
        bcm_superdcr_Enable(static_cast<uint32_t>(source_agent_get_path(APP_MAIN)), 0);
      }
    }
  } else if (e.reason == kStatusReplaced) {
    if (same(channel, kNone)) {
      // The map names no replacement. The last acquired channel is tuned if there is one;
      // otherwise the path gets events 1 and -3 and its stored channel becomes {-2, -2}.
      if (same(in->lastChannel, kNone)) {
        qe_process_acquiring_event(path, 1);
        qe_process_acquiring_event(path, -3);
        channel_agent_set_current_channel(path, -2, -2);
      } else {
        channel_agent_tune(path, in->lastChannel.major, in->lastChannel.minor, 0, 1);
      }
    } else {
      // Tuned with force and as a lasting channel, so the replacement is stored as current. The
      // tune takes a new transaction id, which makes further events of the old one stale.
      channel_agent_tune(path, e.major, e.minor, 0, 1);
    }
  } else {
    qe_process_acquiring_event(path, -3);
  }
}

void frequency_set(uint32_t length, const void* payload) {
  if (!payload || length < sizeof(int32_t)) return;
  int32_t transaction = 0;
  std::memcpy(&transaction, payload, sizeof transaction);
  const int32_t path = channel_agent_path_of_transaction(static_cast<uint32_t>(transaction));
  if (path < 0 || !tmw_is_tuner_path(path)) return;
  // The signal monitor starts when the map confirms the frequency, not when the tune is requested,
  // so it does not judge the signal of the former channel.
  channel_agent_signal_monitor(path, kSignalMonitorStart);
  // The stored BTSC mode is applied again after each frequency change, but only by the path that
  // has the audio focus, so a silent path does not alter the sound of the other.
  if (streaming_agent_get_audio_focus() == path) {
    uint32_t mode = 0;
    nvs_agent_get_item(g_engine_handle, kItemBtscMode, &mode);
    streaming_agent_set_btsc_mode(path, mode);
  }
}

void map_full() {
  const int32_t path = tmw_get_tuner_path();
  if (path < 0) return;
  // Nothing is posted while a scan is running; the event is for a map that fills up outside one.
  if (channel_agent_get_scan_status(nullptr) == 1) return;
  tmw_post_event(tmw_window_index(path), TMW_EVENT_CHANNEL_MAP_FULL, 0, nullptr);
}

// Clears the scan results, sets state 0 and leaves the path with no stored channel. The failure
// event is posted only when settings item 21 reads 0, which is also the value used if the read
// writes nothing.
void autodetect_failed(int32_t path) {
  if (ChannelInstanceRecord* in = channel_agent_path_instance(path)) {
    in->scanResult[0] = in->scanResult[1] = in->scanResult[2] = 0;
    in->scanOption = 0;
  }
  channel_agent_set_path_state(path, 0, 0);
  int32_t card = 0;
  nvs_agent_get_item(g_engine_handle, kItemCableCard, &card);
  if (card == 0) {
    const uint32_t failed = 1;
    tmw_post_event(tmw_window_index(path), TMW_EVENT_FULL_CHANNEL_SCAN_FAILED, sizeof failed, &failed);
  }
  channel_agent_set_current_channel(path, -2, -2);
}

}  // namespace

// Entry point for the map's events. Paths in standby or out of range are ignored, and the result
// is 0 in every case, so the caller cannot tell a handled event from a dropped one. Payload checks
// are left to the individual handlers.
int32_t channel_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p || p->standby == 1) return 0;
  switch (event) {
    case 2: station_id_updated(length, payload); break;
    case CM_EVENT_CHANNEL_ACQUIRED: channel_acquired(length, payload); break;
    case 12:
    case 13:
    case 15: channel_agent_scan_event(path, event, length, payload); break;
    case CM_EVENT_FREQUENCY_SET: frequency_set(length, payload); break;
    case CM_EVENT_MAP_FULL: map_full(); break;
    case 18: autodetect_failed(path); break;
    default:  // 14 and the ids of 19 and above
      break;
  }
  return 0;
}
