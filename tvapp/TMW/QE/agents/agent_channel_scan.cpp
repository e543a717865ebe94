// The channel agent's scans and medium: preparing the map for a scan,
// starting the channel map's scans of a medium, an RF band, both media or
// one physical channel, aborting them, turning the scan's engine events
// into the GUI's scan events, switching the medium and clearing the map.
#include <cstring>
#include <vector>

#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr const char* kFile = "agent_channel";

constexpr uint32_t kItemCableCard = 21;
constexpr uint32_t kItemPending = 51;
constexpr uint32_t kItemCurrent = 58;
constexpr uint32_t kItemPrevious = 59;

constexpr int32_t kAutodetectPending = 5;
constexpr uint32_t kBothOutputs = 3;
constexpr uint32_t kEnabledNavigable = 5;
constexpr uint32_t kNavigable = 4;
constexpr int32_t kUnknownScan = 76;
constexpr int32_t kBadMedium = 14;
constexpr int32_t kNoOut = 2;
constexpr int32_t kMapFailed = 3;

constexpr CmChannelKey kNone{-2, -2};

bool same(const CmChannelKey& a, const CmChannelKey& b) { return a.major == b.major && a.minor == b.minor; }

// Settings item 58: per instance the current channel of the antenna and
// of the cable half.
struct CurrentChannels {
  CmChannelKey entry[15];
};
static_assert(sizeof(CurrentChannels) == 120);

CurrentChannels read_current() {
  CurrentChannels c{};
  nvs_agent_get_item(channel_agent_engine_handle(), kItemCurrent, &c);
  return c;
}

void write_current(const CurrentChannels& c) { nvs_agent_set_item(channel_agent_engine_handle(), kItemCurrent, &c); }

void set_item(uint32_t item, const void* value) { nvs_agent_set_item(channel_agent_engine_handle(), item, value); }

int32_t item_word(uint32_t item) {
  int32_t w = 0;
  nvs_agent_get_item(channel_agent_engine_handle(), item, &w);
  return w;
}

// The map's first channel with the properties: (-2, -2) when none.
CmChannelKey first_channel(uint32_t handle, uint32_t mask, uint32_t wrap) {
  CmChannelKey k = kNone;
  if (CM_GetNextVirtualChannelByProperty(handle, 0, -1, -1, &k, mask, 0, wrap) != 0) return kNone;
  return k;
}

// A current channel worth keeping: major 0 or more, minor -2 or 0 or more.
bool valid_channel(const CmChannelKey& k) { return k.major >= 0 && (k.minor == -2 || k.minor >= 0); }

// Puts the tuner path into state 3 (a channel to tune) or 0.
void settle_tuner_path(ChannelInstanceRecord* in, bool channel) {
  const int32_t tuner = tmw_get_tuner_path();
  if (tuner < 0) return;
  in->tempValid = 0;
  channel_agent_set_path_state(tuner, channel ? 3 : 0, 0);
}

// The GUI's scan record (36 bytes and its entries in one block, its entry
// pointer pointing at them; the GUI re-points it in its copy) posted as
// `event`. Without memory for the entries the record goes without them.
struct ScanFacts {
  int32_t physical_channel;
  int32_t strength;
  int32_t percent;
  int32_t modulation;  // the channel map's code
  int32_t plan_code;
  int32_t plan_frequency;
  int32_t frequency;
};

void post_scan_record(int32_t path, uint32_t event, const ScanFacts& f, uint32_t count, const CmChannelKey* entries) {
  static_assert(sizeof(TMW_SCAN_CHANNEL) == sizeof(CmChannelKey));
  if (!entries) count = 0;
  uint32_t length = 0;
  TMW_SCAN_RECORD* r = tmw_scan_record_create(count, &length);
  TMW_SCAN_RECORD bare{};
  if (!r) {
    r = &bare;
    length = sizeof bare;
    count = 0;
  }
  r->position = static_cast<uint32_t>(f.physical_channel);
  r->position2 = static_cast<uint32_t>(f.strength);
  r->percent = static_cast<uint32_t>(f.percent);
  r->signalKind = tmw_scan_signal_kind(static_cast<uint32_t>(f.modulation));
  r->code = tmw_scan_code(static_cast<uint32_t>(f.plan_code));
  r->word5 = static_cast<uint32_t>(f.plan_frequency);
  r->word6 = static_cast<uint32_t>(f.frequency);
  if (count) std::memcpy(r->entries, entries, count * sizeof(TMW_SCAN_CHANNEL));
  tmw_post_event(tmw_window_index(path), event, length, r);
  if (r != &bare) VyrCore_MemFree(r);
}

// The entries of a scan event that its length holds.
uint32_t entry_count(int32_t count, uint32_t length, uint32_t header) {
  const uint32_t room = (length - header) / sizeof(CmChannelKey);
  return count > 0 && static_cast<uint32_t>(count) <= room ? static_cast<uint32_t>(count) : 0;
}

// The start of the medium, RF-band and auto-detect scans, from the path
// state on.
int32_t start_scan(int32_t path, ChannelInstanceRecord* in, bool autodetect, int32_t pending, uint32_t code,
                   int32_t option, int32_t word3, int32_t word4) {
  channel_agent_set_path_state(path, 1, 0);
  channel_agent_blank_path(path, kBothOutputs, 1, 1);
  if (const int32_t r = streaming_agent_stop(path); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "streaming_agent_stop( path )");
    return r;
  }
  in->started = 0;
  if (autodetect) {
    in->cable = 1;
    channel_agent_set_current_channel(path, -2, -2);
    in->cable = 0;
  }
  channel_agent_set_current_channel(path, -2, -2);
  set_item(kItemPrevious, &kNone);
  if (channel_agent_scan_type_word() == 0 && pending != 0) set_item(kItemPending, &pending);
  in->scanResult[0] = in->scanResult[1] = in->scanResult[2] = 0;
  in->scanOption = option;
  if (const int32_t r = CM_StartScan(in->handle, code, option, word3, word4); r != 0) {
    channel_agent_set_path_state(path, 3, 0);
    return r;
  }
  return 0;
}

bool scan_running(int32_t path) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  return p && p->pathState == 1;
}

// ---- The scan's events --------------------------------------------------------------------

void scan_done(int32_t path, ChannelInstanceRecord* in, const CmScanDoneEvent& e) {
  in->scanResult[0] = e.result;
  in->scanResult[1] = e.physical_channel;
  in->scanResult[2] = e.found;
  const uint32_t h = in->handle;
  CmChannelKey first = first_channel(h, kEnabledNavigable, 1);
  int32_t kind = 0, cable = 0;
  CM_GetMediumState(h, &kind, &cable);
  in->cable = cable;
  if (same(first, kNone)) {
    CM_RestartEx(h, static_cast<uint32_t>(cable), 0);
    first = first_channel(h, kEnabledNavigable, 1);
  }
  if (item_word(kItemPending) == kAutodetectPending) {
    // Both media were scanned: the other one's first channel becomes its
    // current channel.
    const int32_t other = cable ? 0 : 1;
    in->cable = other;
    CM_RestartEx(h, static_cast<uint32_t>(other), 0);
    CM_SetMedium(h, other, 0);
    const CmChannelKey theirs = first_channel(h, kEnabledNavigable, 0);
    CM_SetMedium(h, cable, 0);
    if (!same(theirs, kNone)) channel_agent_set_current_channel(path, theirs.major, theirs.minor);
    in->cable = cable;
  }
  channel_agent_set_path_state(path, same(first, kNone) ? 0 : 3, 0);
  if (channel_agent_scan_type_word() == 0) {
    const int32_t zero = 0;
    set_item(kItemPending, &zero);
  }
  qe_set_transaction_state(path, 1);
  if (item_word(kItemCableCard) == 0) {
    const uint32_t window = tmw_window_index(path);
    if (in->scanEventSet == 1) {
      tmw_post_event(window, e.result ? TMW_EVENT_FULL_CHANNEL_SCAN_ABORTED : TMW_EVENT_FULL_CHANNEL_SCAN_COMPLETED, 0,
                     nullptr);
    } else {
      const int32_t payload[2] = {in->cable == 1 ? 1 : 0, e.found};
      tmw_post_event(window, e.result ? TMW_EVENT_CHANNEL_SCAN_ABORTED : TMW_EVENT_CHANNEL_SCAN_COMPLETED,
                     sizeof payload, payload);
    }
  }
  streaming_agent_mute_audio(path, kBothOutputs, 0, 1);
  streaming_agent_stop(path);
  source_agent_set_input_path(path, 2);
  source_agent_configure_path(path);
  channel_agent_set_current_channel(path, -2, -2);
}

void scan_progress(int32_t path, const ChannelInstanceRecord* in, uint32_t length, const CmScanProgressEvent& e) {
  if (item_word(kItemCableCard) != 0) return;
  // A pass that does not run has nothing to probe: 0 per cent.
  const int32_t percent =
      e.to_probe != 0 ? static_cast<int32_t>(static_cast<uint32_t>(e.probed) * 100u / static_cast<uint32_t>(e.to_probe))
                      : 0;
  const ScanFacts f{e.physical_channel, e.strength, percent, e.modulation, e.plan_code, e.plan_frequency, e.frequency};
  post_scan_record(path, in->scanEventSet == 1 ? TMW_EVENT_FULL_CHANNEL_SCAN_PROGRESS : TMW_EVENT_CHANNEL_SCAN_PROGRESS,
                   f, entry_count(e.count, length, sizeof e), e.entries);
}

void discovery_done(int32_t path, const ChannelInstanceRecord* in, uint32_t length, const CmDiscoveryEvent& e) {
  qe_set_transaction_state(path, 1);
  if (e.result == 1) {
    tmw_post_event(tmw_window_index(path),
                   in->scanEventSet == 1 ? TMW_EVENT_SINGLE_CHANNEL_SCAN_ABORTED : TMW_EVENT_CHANNEL_DISCOVERY_ABORTED,
                   0, nullptr);
    return;
  }
  const ScanFacts f{e.physical_channel, e.strength, 100, e.modulation, e.plan_code, e.plan_frequency, e.frequency};
  const uint32_t n = entry_count(e.count, length, sizeof e);
  post_scan_record(
      path, in->scanEventSet == 1 ? TMW_EVENT_SINGLE_CHANNEL_SCAN_COMPLETED : TMW_EVENT_CHANNEL_DISCOVERY_COMPLETED, f,
      n, e.entries);
  if (n > 0 && e.entries) {
    channel_agent_tune(path, e.entries[0].major, e.entries[0].minor, 0, 1);
    return;
  }
  CmChannelKey current = kNone;
  if (!same(first_channel(in->handle, kNavigable, 0), kNone) &&
      channel_agent_get_current_channel(path, &current) == 0) {
    channel_agent_tune(path, current.major, current.minor, 0, 1);
    return;
  }
  channel_agent_set_path_state(path, 0, 0);
}

}  // namespace

// ---- Preparing and starting scans ------------------------------------------------------------

int32_t channel_agent_prepare_scan(CmLoadDescriptor descriptor, uint32_t scan_type) {
  channel_agent_scan_type_word() = static_cast<int32_t>(scan_type);
  if (descriptor.nvm_id == 0) descriptor.nvm_id = 3;
  ChannelInstanceRecord* in = channel_agent_instance_record(0);
  const uint32_t h = in->handle;
  const bool started = in->started == 1;
  if (started) CM_Stop(h);
  CM_ClearChannelMap(h, 1);
  const int32_t result = CM_LoadChannelMap(h, 1000, descriptor);
  int32_t kind = 0, cable = 0;
  CM_GetMediumState(h, &kind, &cable);
  if (started) CM_Start(h);
  in->cable = cable;
  set_item(kItemPrevious, &kNone);
  CurrentChannels c = read_current();
  c.entry[0] = c.entry[1] = kNone;
  CmChannelKey first = kNone;
  if (kind == 1 || kind == 2) {
    first = first_channel(h, kNavigable, 0);
    c.entry[cable ? 1 : 0] = first;
    if (kind == 1) {
      CM_SetMedium(h, cable ? 0 : 1, 0);
      c.entry[cable ? 0 : 1] = first_channel(h, kNavigable, 0);
      CM_SetMedium(h, cable, 0);
    }
  }
  write_current(c);
  in->lastChannel = first;
  settle_tuner_path(in, !same(first, kNone));
  return result;
}

int32_t channel_agent_medium_scan(int32_t path, uint32_t medium, uint32_t option, uint32_t word3, uint32_t word4) {
  if (medium > 1) return kUnknownScan;
  if (scan_running(path)) return 0;
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in) return kMapFailed;
  in->scanEventSet = 0;
  const bool cable = medium == 1;
  const int32_t pending = cable ? (option == 1 ? 3 : 4) : (option == 1 ? 1 : 2);
  in->cable = cable ? 1 : 0;
  return start_scan(path, in, false, pending, cable ? 1 : 2, static_cast<int32_t>(option), static_cast<int32_t>(word3),
                    static_cast<int32_t>(word4));
}

int32_t channel_agent_rfband_scan(int32_t path, uint32_t band) {
  if (band > 3) return kUnknownScan;
  if (scan_running(path)) return 0;
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in) return kMapFailed;
  in->scanEventSet = 1;
  in->cable = band == 0 ? 0 : 1;
  return start_scan(path, in, false, 0, 3 + band, 1, 1, 1);
}

int32_t channel_agent_autodetect_scan(int32_t path) {
  if (scan_running(path)) return 0;
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in) return kMapFailed;
  in->scanEventSet = 0;
  return start_scan(path, in, true, kAutodetectPending, 0, 1, 1, 1);
}

int32_t channel_agent_scan_single_channel(int32_t path, uint32_t physical_channel, uint32_t kind) {
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in) return kMapFailed;
  cc_agent_set_render_state(path, 0);
  if (const int32_t r = cc_agent_stop(path); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "cc_agent_stop(path)");
    return r;
  }
  channel_agent_set_path_state(path, 2, 0);
  channel_agent_blank_path(path, kBothOutputs, 1, 1);
  if (const int32_t r = streaming_agent_stop(path); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "streaming_agent_stop( path )");
    return r;
  }
  in->scanEventSet = kind >= 3 && kind <= 6 ? 1 : 0;
  if (const int32_t r = CM_ScanSingleChannel(in->handle, physical_channel, kind); r != 0) {
    channel_agent_set_path_state(path, 3, 0);
    return r;
  }
  return 0;
}

int32_t channel_agent_scan_abort(int32_t path) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p || (p->pathState != 1 && p->pathState != 2)) return 0;
  if (const int32_t r = CM_AbortScan(channel_agent_path_handle(path), 0); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_AbortScan(APP_GET_MODULE_INDEX_HANDLE(path))");
    return r;
  }
  return 0;
}

int32_t channel_agent_get_scan_status(uint32_t* word) {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    const ChannelPathRecord* p = channel_agent_path_record(path);
    if (!p || !channel_agent_path_instance(path)) continue;
    if (word) *word = p->acqState;
    return p->pathState;
  }
  return 0;
}

int32_t channel_agent_get_scan_type(uint32_t* type) {
  if (type) *type = static_cast<uint32_t>(channel_agent_scan_type_word());
  return 0;
}

// ---- The scan's events --------------------------------------------------------------------

int32_t channel_agent_scan_event(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  ChannelInstanceRecord* in = channel_agent_path_instance(path);
  if (!in || !payload) return 0;
  switch (event) {
    case CM_EVENT_SCAN_DONE:
      if (length >= sizeof(CmScanDoneEvent)) scan_done(path, in, *static_cast<const CmScanDoneEvent*>(payload));
      break;
    case CM_EVENT_SCAN_PROGRESS:
      if (length >= sizeof(CmScanProgressEvent)) {
        scan_progress(path, in, length, *static_cast<const CmScanProgressEvent*>(payload));
      }
      break;
    case CM_EVENT_DISCOVERY_DONE:
      if (length >= sizeof(CmDiscoveryEvent)) {
        discovery_done(path, in, length, *static_cast<const CmDiscoveryEvent*>(payload));
      }
      break;
    default: break;
  }
  return 0;
}

// ---- Medium and map ---------------------------------------------------------------------

int32_t channel_agent_change_medium(uint32_t medium) {
  if (medium > 1) return kBadMedium;
  ChannelInstanceRecord* in = channel_agent_instance_record(0);
  const uint32_t h = in->handle;
  in->cable = static_cast<int32_t>(medium);
  const bool started = in->started == 1;
  if (started) CM_Stop(h);
  CM_SetMedium(h, static_cast<int32_t>(medium), 1);
  CM_RebuildChannelList(h);
  if (started) CM_Start(h);
  set_item(kItemPrevious, &kNone);
  const CurrentChannels c = read_current();
  in->lastChannel = c.entry[medium];
  settle_tuner_path(in, valid_channel(in->lastChannel));
  return 0;
}

int32_t channel_agent_reset_current_channels(int32_t* found) {
  if (found) *found = 0;
  const int32_t index = channel_agent_find_instance(CHANNEL_CURRENT_INSTANCE_KEY);
  ChannelInstanceRecord* in = channel_agent_instance_record(index);
  if (!in) return 0;
  const uint32_t h = in->handle;
  CurrentChannels c = read_current();
  const int32_t cable = in->cable ? 1 : 0;
  const CmChannelKey first = first_channel(h, kNavigable, 0);
  c.entry[index * 2 + cable] = first;
  if (found && !same(first, kNone)) *found = 1;
  const uint32_t h0 = channel_agent_instance_record(0)->handle;
  CM_SetMedium(h0, cable ? 0 : 1, 0);
  c.entry[index * 2 + (cable ? 0 : 1)] = first_channel(h, kNavigable, 0);
  CM_SetMedium(h0, cable, 0);
  write_current(c);
  return 0;
}

int32_t channel_agent_map_clear() {
  ChannelInstanceRecord* in = channel_agent_instance_record(0);
  const uint32_t h = in->handle;
  const bool started = in->started == 1;
  if (started) CM_Stop(h);
  CM_ClearChannelMap(h, 0);
  if (channel_agent_scan_type_word() == 0) CM_Restart(h);
  if (started) CM_Start(h);
  int32_t found = 0;
  channel_agent_reset_current_channels(&found);
  set_item(kItemPrevious, &kNone);
  in->lastChannel = kNone;
  settle_tuner_path(in, found == 1);
  return 0;
}

int32_t channel_agent_get_medium(int32_t, uint32_t* medium) {
  if (!medium) return kNoOut;
  int32_t cable = 0;
  if (CM_GetMedium(channel_agent_instance_record(0)->handle, &cable) != 0) return kMapFailed;
  *medium = cable == 1 ? 1 : 0;
  return 0;
}

int32_t channel_agent_get_rf_band(int32_t, uint32_t* band) {
  if (!band) return kNoOut;
  int32_t b = 0;
  if (CM_GetRfBand(channel_agent_instance_record(0)->handle, &b) != 0) return kMapFailed;
  *band = static_cast<uint32_t>(b);
  return 0;
}

int32_t channel_agent_get_signal_quality(int32_t path, uint8_t* quality) {
  if (const int32_t r = CM_GetSignalQuality(channel_agent_path_handle(path), quality); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_GetSignalQuality(APP_GET_MODULE_INDEX_HANDLE( path ), pSignalStrength)");
    return r;
  }
  return 0;
}

int32_t channel_agent_walk_channels(int32_t path) {
  const uint32_t h = channel_agent_path_handle(path);
  CmChannelKey next{-1, -1};
  for (;;) {
    const int32_t r = CM_GetNextVirtualChannelByProperty(h, 0, next.major, next.minor, &next, kEnabledNavigable, 0, 0);
    if (r != 0) return r;
    uint16_t favorite_mask = 0;
    CM_CHANNEL_DATA data{};
    if (const int32_t read = CM_GetVirtualChannelInfo(h, next.major, next.minor, &favorite_mask, &data, nullptr);
        read != 0) {
      qe_report_error(
          read, channel_agent_report_handle(path), kFile, __LINE__,
          "(CM_GetVirtualChannelInfo(APP_GET_MODULE_INDEX_HANDLE(path), next, &favorite_mask, &data, NULL))");
      return read;
    }
  }
}
