// The channel scan engine: the scan of a medium or RF band walks its
// physical channels, tunes each with a list of modulation attempts until the
// front end locks, records the physical channel, enters an analogue channel
// at once and lets the PSIP service read a digital multiplex, whose
// doubtful channels are previewed through the stream manager; progress and
// the end go to the path's engine queue. Everything runs on the channel-map
// thread; the map mutex is never held across a wait or a call to the PSIP
// service or the stream manager.
#include "tvapp/TMW/CM/cm_scan.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <span>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr int32_t kAntenna = 1;
constexpr int32_t kCable = 2;
constexpr uint32_t kNoPid = 0x1FFF;
constexpr int32_t kNoPlan = 255;

// What the scan does with a medium code.
struct MediumRule {
  int32_t code;
  int32_t kind;
  uint32_t first;
  uint32_t last;
  bool item_lists;  // antenna and cable: scan-item lists, fine tuning off
};
constexpr MediumRule kMedia[] = {
    {0, kAntenna, 2, 69, false}, {1, kCable, 2, 135, false}, {2, kCable, 1, 135, false},
    {3, kCable, 1, 135, false},  {5, kAntenna, 2, 69, true}, {6, kCable, 1, 135, true},
};

const MediumRule* rule_of(int32_t code) {
  for (const MediumRule& r : kMedia) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

// The scan items: one modulation attempt each.
enum class ItemFrequency { kPlans, kOwn, kPlusTwoMhz };
struct ScanItem {
  int32_t modulation;  // 0: skipped
  ItemFrequency frequency;
  bool aft;
};
constexpr std::array<ScanItem, 8> kItems = {{
    {0, ItemFrequency::kPlans, false},
    {1, ItemFrequency::kPlans, false},
    {1, ItemFrequency::kOwn, true},
    {4, ItemFrequency::kPlans, false},
    {4, ItemFrequency::kPlusTwoMhz, false},
    {2, ItemFrequency::kPlans, false},
    {3, ItemFrequency::kPlans, false},
    {7, ItemFrequency::kPlans, false},
}};

// The item lists of the full scan's one pass (by kind) and of the discovery.
constexpr uint8_t kPassAntenna[] = {3, 2};
constexpr uint8_t kPassCable[] = {1, 7, 4};
constexpr uint8_t kDiscoveryAntenna[] = {1, 3, 2};
constexpr uint8_t kDiscoveryCable[] = {1, 7, 4, 2};

std::span<const uint8_t> item_list(int32_t kind, bool full_scan) {
  if (kind == kAntenna) return full_scan ? std::span<const uint8_t>(kPassAntenna) : kDiscoveryAntenna;
  return full_scan ? std::span<const uint8_t>(kPassCable) : kDiscoveryCable;
}

bool is_digital(int32_t m) { return m == 2 || m == 3 || m == 4 || m == 7; }

// Whether the scan mode keeps a result: 0 analogue only, 1 digital, 2 both.
bool mode_keeps(int32_t mode, int32_t modulation) {
  if (modulation == 1) return mode == 0 || mode == 2;
  return is_digital(modulation) && (mode == 1 || mode == 2);
}

// The pass runs when its list holds an attempt whose results the mode keeps.
bool pass_runs(int32_t mode, int32_t kind) {
  bool analog = false, digital = false;
  for (const uint8_t item : item_list(kind, true)) {
    analog |= item == 1 || item == 2;
    digital |= item >= 3 && item <= 6;
  }
  return (analog && (mode == 0 || mode == 2)) || (digital && (mode == 1 || mode == 2));
}

int32_t plan_code_of(int32_t plan) {
  switch (plan) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 5;
    case 3: return 4;
    default: return 0;
  }
}

int32_t plan_of_code(int32_t code) {
  switch (code) {
    case 3: return 1;
    case 5: return 2;
    case 4: return 3;
    default: return kNoPlan;
  }
}

int32_t aborted(CM_INSTANCE* inst) {
  AceMutexGuard lock(&inst->mutex);
  return (inst->flags & CM_INSTANCE_ABORT) ? 1 : 0;
}

void clear_abort(CM_INSTANCE* inst) {
  AceMutexGuard lock(&inst->mutex);
  inst->flags &= ~CM_INSTANCE_ABORT;
}

// Waits for map event B for at most total_ms in rounds of 100 ms, ending
// early on the abort flag; the event is consumed.
void wait_event_b(CM_INSTANCE* inst, uint32_t total_ms) {
  const uint32_t rounds = (total_ms + CM_CONFIRM_STEP_MS - 1) / CM_CONFIRM_STEP_MS;
  for (uint32_t i = 0; i < rounds; ++i) {
    if (VyrCore_EventWait(inst->map->event_b, 1, static_cast<int32_t>(CM_CONFIRM_STEP_MS / 10)) == 0) return;
    if (aborted(inst)) return;
  }
}

// ---- Timing lines -------------------------------------------------------------------------

struct Timing {
  uint64_t previous_ms = 0;
  uint64_t reference_ms = 0;
};

void timing_line(Timing* t, int32_t point, uint64_t since_ms) {
  const uint64_t now = VyrCore_GetTimeMs();
  std::timespec wall{};
  std::timespec_get(&wall, TIME_UTC);
  std::tm tm{};
  localtime_r(&wall.tv_sec, &tm);
  const uint64_t step = now - t->previous_ms;
  const uint64_t since = now - since_ms;
  tmw_console(">>>>%40s:%d, \t[%d:%02d.%03d s][%d.%03d ms][%d.%03d ms]\n", "CMCS_ChannelScan", point, tm.tm_min,
              tm.tm_sec, static_cast<int>(wall.tv_nsec / 1000000), static_cast<int>(step), 0, static_cast<int>(since),
              0);
  t->previous_ms = now;
}

// ---- Events -----------------------------------------------------------------------------

// The copy routine of events 13 and 15: the header and its entries in one
// block, the header's entry pointer re-pointed into the block.
template <typename Header>
void copy_with_entries(uint32_t, uint32_t length, const void* payload, void** copy) {
  *copy = VyrCore_MemAlloc(length);
  if (!*copy) return;
  const auto* h = static_cast<const Header*>(payload);
  auto* out = static_cast<Header*>(*copy);
  *out = *h;
  const uint32_t bytes = length - static_cast<uint32_t>(sizeof(Header));
  if (h->count > 0 && h->entries && bytes) {
    out->entries = reinterpret_cast<CmChannelKey*>(out + 1);
    std::memcpy(out->entries, h->entries, bytes);
  } else {
    out->entries = nullptr;
  }
}

void post_with_entries(CM_INSTANCE* inst, uint32_t event, uint32_t header_bytes, const void* header, int32_t count,
                       ACE_EVENT_COPY_FUNC copy) {
  const uint32_t engine = handle_2_instance(inst->handle, ACE_MODULE_TMW);
  const uint32_t length = header_bytes + static_cast<uint32_t>(count) * sizeof(CmChannelKey);
  Ace_PostEvent(event, engine, 0, length, header, copy, 1);
}

// The visible channels of the pending list, sorted; `still_pending` keeps
// only records whose pending flag is still set (map mutex held).
std::vector<CmChannelKey> pending_keys(CM_INSTANCE* inst, bool still_pending) {
  CM_MAP* map = inst->map;
  std::vector<CmChannelKey> keys;
  for (int32_t i = 0; i <= map->pending_last; ++i) {
    if (map->pending[i] > map->last_index) continue;
    const CM_VIRTUAL_CHANNEL& r = map->records[map->pending[i]];
    if (cm_is_hidden(&r) || (still_pending && !r.pending)) continue;
    keys.push_back({r.major, r.minor});
  }
  std::sort(keys.begin(), keys.end(), [](const CmChannelKey& a, const CmChannelKey& b) {
    return cm_compare_numbers(a.major, a.minor, b.major, b.minor) < 0;
  });
  return keys;
}

struct Progress {
  int32_t result = 0;
  uint16_t found_here = 0;
  uint16_t current = 0;
  uint16_t last = 0;
  uint16_t probed = 0;
  uint16_t to_probe = 0;
  uint16_t found_total = 0;
  CmProbeResult probe{};
};

void post_progress(CM_INSTANCE* inst, const Progress& p, const std::vector<CmChannelKey>& keys) {
  CmScanProgressEvent e{};
  e.probed = p.probed;
  e.to_probe = p.to_probe;
  e.found = p.found_total;
  e.physical_channel = p.current;
  e.strength = static_cast<int32_t>(p.probe.strength);
  e.modulation = p.probe.modulation;
  e.plan_code = p.probe.plan_code;
  e.plan_frequency = static_cast<int32_t>(p.probe.plan_frequency);
  e.frequency = static_cast<int32_t>(p.probe.frequency);
  e.count = static_cast<int32_t>(keys.size());
  e.entries = keys.empty() ? nullptr : const_cast<CmChannelKey*>(keys.data());
  post_with_entries(inst, CM_EVENT_SCAN_PROGRESS, sizeof e, &e, e.count, copy_with_entries<CmScanProgressEvent>);
}

void post_discovery(CM_INSTANCE* inst, int32_t result, uint32_t channel, const CmProbeResult& probe,
                    const std::vector<CmChannelKey>& keys) {
  CmDiscoveryEvent e{};
  e.result = result;
  e.physical_channel = static_cast<int32_t>(channel);
  e.strength = static_cast<int32_t>(probe.strength);
  e.modulation = probe.modulation;
  e.plan_code = probe.plan_code;
  e.plan_frequency = static_cast<int32_t>(probe.plan_frequency);
  e.frequency = static_cast<int32_t>(probe.frequency);
  e.count = static_cast<int32_t>(keys.size());
  e.entries = keys.empty() ? nullptr : const_cast<CmChannelKey*>(keys.data());
  post_with_entries(inst, CM_EVENT_DISCOVERY_DONE, sizeof e, &e, e.count, copy_with_entries<CmDiscoveryEvent>);
}

// ---- Probes -----------------------------------------------------------------------------

struct Candidate {
  int32_t plan;
  uint32_t frequency;
};

// The frequencies an item tries on a channel, in order.
std::vector<Candidate> candidates(CM_INSTANCE* inst, int32_t kind, uint32_t channel, const ScanItem& item) {
  std::vector<Candidate> out;
  const auto add = [&](int32_t plan, uint32_t offset) {
    uint32_t f = 0;
    if (cm_channel_frequency(inst, static_cast<uint32_t>(plan), channel, &f) == 0 && f != 0) {
      out.push_back({plan, f + offset});
    }
  };
  switch (item.frequency) {
    case ItemFrequency::kOwn: add(kind == kAntenna ? 0 : (channel == 1 ? 2 : 1), 0); break;
    case ItemFrequency::kPlusTwoMhz:
      if (kind == kCable && ((channel >= 65 && channel <= 94) || (channel >= 100 && channel <= 125))) add(1, 2000);
      break;
    case ItemFrequency::kPlans:
      if (kind == kAntenna) {
        add(0, 0);
      } else {
        if (channel > 1) add(1, 0);
        add(2, 0);
        if (channel == 1 || channel == 5 || channel == 6) add(3, 0);
      }
      break;
  }
  return out;
}

void set_aft(CM_INSTANCE* inst, bool on) {
  if (on) {
    BCM_EnableAFT(inst->tuner);
  } else {
    BCM_DisableAFT(inst->tuner);
  }
}

// The item-list probe of the antenna and cable media.
int32_t probe_items(CM_INSTANCE* inst, int32_t kind, uint32_t channel, bool full_scan, CmProbeResult* out) {
  const uint32_t lowest = kind == kAntenna ? 2 : 1, highest = kind == kAntenna ? 69 : 135;
  if (channel < lowest || channel > highest) return 0;
  uint32_t enabled = 0;
  BCM_IsAFTEnabled(inst->tuner, &enabled);
  const bool aft_at_start = enabled == 1;
  bool aft = aft_at_start;
  int32_t result = 0;
  bool found = false;
  int32_t plan = kNoPlan;
  for (const uint8_t code : item_list(kind, full_scan)) {
    const ScanItem& item = kItems[code];
    if (item.modulation == 0) continue;
    if (item.aft != aft) {
      set_aft(inst, item.aft);
      aft = item.aft;
    }
    for (const Candidate& c : candidates(inst, kind, channel, item)) {
      plan = c.plan;
      out->plan_frequency = c.frequency;
      int32_t modulation = item.modulation;
      uint32_t strength = 0;
      uint32_t tuned = c.frequency;
      result = cm_tune_detect(inst, c.frequency, &modulation, &strength);
      if (aft) {
        uint32_t format = 0;
        BCM_GetFrequency(inst->tuner, &tuned, &format);
      }
      if (result == CM_ERROR_NOT_LOCKED) {
        result = 0;
        if (aborted(inst) == 1) {
          result = CM_ERROR_ABORTED;
          break;
        }
        continue;
      }
      if (result == 0) {
        found = true;
        out->modulation = modulation;
        out->strength = strength;
        out->frequency = tuned;
      }
      break;
    }
    if (found || result != 0) break;
  }
  if (!found) {
    *out = {};
    plan = kNoPlan;
  }
  out->plan_code = plan_code_of(plan);
  if (aft != aft_at_start) set_aft(inst, aft_at_start);
  return result;
}

// ---- Previews -----------------------------------------------------------------------------

// The previews under way, one at most per instance. The stream manager's
// callback carries the ticket of its preview, not the instance: it acts
// only while the ticket's preview is still waiting, so an answer that
// comes after its wait has ended (timed out or aborted) neither decides
// the next preview nor reaches an instance that has since been freed. The
// scan closes its preview before its wait returns, and the callback does
// its work with the table locked (the table's mutex comes before the map
// mutex).
struct OpenPreview {
  uint32_t ticket;  // 0: no preview
  CM_INSTANCE* inst;
  CmChannelKey key;
  bool answered;
};
std::mutex g_previews_mutex;
std::array<OpenPreview, CM_MAX_INSTANCES> g_previews{};
uint32_t g_last_ticket = 0;

OpenPreview* preview_of(uint32_t ticket) {
  for (OpenPreview& p : g_previews) {
    if (ticket != 0 && p.ticket == ticket) return &p;
  }
  return nullptr;
}

// Opens the instance's preview of the channel: its ticket, 0 when the
// table is full (the preview is then not played).
uint32_t open_preview(CM_INSTANCE* inst, const CmChannelKey& key) {
  std::lock_guard<std::mutex> lock(g_previews_mutex);
  for (OpenPreview& p : g_previews) {
    if (p.ticket != 0) continue;
    if (++g_last_ticket == 0) ++g_last_ticket;
    p = {g_last_ticket, inst, key, false};
    return p.ticket;
  }
  return 0;
}

void close_preview(uint32_t ticket) {
  std::lock_guard<std::mutex> lock(g_previews_mutex);
  if (OpenPreview* p = preview_of(ticket)) *p = {};
}

void* context_of(uint32_t ticket) { return reinterpret_cast<void*>(static_cast<uintptr_t>(ticket)); }

// Handles the channels the PSIP service added or confirmed on the physical
// channel: channels without streams become inactive, clear ones with the
// audio on the PCR become active, the others are previewed.
void check_pending(CM_INSTANCE* inst, uint32_t channel) {
  CM_MAP* map = inst->map;
  for (int32_t i = 0;; ++i) {
    AvsmPlayRequest request{};
    {
      AceMutexGuard lock(&map->mutex);
      if (i > map->pending_last) return;
      if (map->pending[i] > map->last_index) continue;
      CM_VIRTUAL_CHANNEL* r = &map->records[map->pending[i]];
      if (r->physical_channel != channel) continue;
      if (r->video_pid == kNoPid && r->audio_pid == kNoPid) {
        r->active = 0;
        cm_store_save_channel(inst, r, 1, 0);
        inst->deferred_flush = 1;
        continue;
      }
      tmw_console("%s: index=%d, video_pid=%d, audio_pid=%d, audio_type=%d\n", "CMCSSM_ProcessModulation", i,
                  static_cast<int>(r->video_pid), static_cast<int>(r->audio_pid), static_cast<int>(r->audio_type));
      const bool scrambled = (r->data.status & CM_STATUS_SCRAMBLED) != 0;
      if (!scrambled && r->audio_pid == r->pcr_pid) {
        tmw_console("****** no try to descramble ******************************\n");
        r->active = 1;
        cm_store_save_channel(inst, r, 1, 0);
        inst->deferred_flush = 1;
        continue;
      }
      tmw_console("****** try to descramble ******************************\n");
      request.audio_pid = r->audio_pid;
      request.video_pid = r->video_pid;
      request.pcr_pid = r->pcr_pid;
      request.major = r->major;
      request.minor = r->minor;
      request.audio_type = r->audio_type;
      request.tuner = inst->tuner;
    }
    int32_t source = 0;
    uint32_t index = 0;
    if (BCM_GetSource(inst->tuner, &source, &index) == 0) BCM_GetInputConfig(source, index, &request.input);
    VyrCore_EventReset(map->event_b);
    // A play that fails ends the preview; an answer that never comes ends
    // it after the limit or on the abort flag. Once the preview is closed
    // its answer is ignored.
    const uint32_t ticket = open_preview(inst, {request.major, request.minor});
    const bool playing = ticket != 0 && AVSM_PlayChannel(&request, cmcs_preview_done, context_of(ticket), request.major,
                                                         request.minor) == 0;
    if (playing) wait_event_b(inst, CM_PREVIEW_TIMEOUT_MS);
    close_preview(ticket);
    if (playing) AVSM_StopAndDisconnect();
    if (aborted(inst)) return;
  }
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------------

void cmcs_preview_done(uint32_t audio_present, uint32_t video_present, void* preview, int32_t major, int32_t minor) {
  const auto ticket = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(preview));
  std::lock_guard<std::mutex> previews_lock(g_previews_mutex);
  OpenPreview* p = preview_of(ticket);
  if (!p || p->answered || p->key.major != major || p->key.minor != minor) return;  // late or not ours
  p->answered = true;
  CM_INSTANCE* inst = p->inst;
  {
    AceMutexGuard lock(&inst->map->mutex);
    const CmChannelKey key{major, minor};
    CM_VIRTUAL_CHANNEL* r = nullptr;
    if (cm_find_channel(inst, &key, &r) == 0) {
      r->active = (audio_present || video_present) ? 1 : 0;
      cm_store_save_channel(inst, r, 1, 0);
      inst->deferred_flush = 1;
    }
  }
  VyrCore_EventSet(inst->map->event_b);
}

int32_t cmcs_probe_channel(CM_INSTANCE* inst, int32_t medium, int32_t kind, uint32_t channel, int32_t full_scan,
                           int32_t, CmProbeResult* out) {
  *out = {};
  if (medium == 5 || medium == 6) return probe_items(inst, kind, channel, full_scan != 0, out);
  uint32_t frequency = 0;
  int32_t r;
  {
    AceMutexGuard lock(&inst->map->mutex);
    r = cm_channel_frequency(inst, static_cast<uint32_t>(medium), channel, &frequency);
  }
  if (r != 0) return r;
  r = cm_detect_modulation(inst, frequency, kind, &out->modulation, &out->strength, aborted);
  out->plan_code = plan_code_of(medium);
  out->plan_frequency = frequency;
  return r;
}

void CMCSSM_ProcessModulation(CM_INSTANCE* inst, uint32_t psip, int32_t modulation, int32_t kind, uint32_t channel,
                              uint32_t frequency) {
  CM_MAP* map = inst->map;
  {
    AceMutexGuard lock(&map->mutex);
    int32_t changed = 0;
    cm_set_physical_channel(inst, channel, 0, static_cast<uint32_t>(modulation), frequency, &changed);
    if (changed) {
      const uint32_t entry =
          kind == kCable && channel < CM_STORED_PHYSICAL_ENTRIES ? channel + CM_CABLE_PHYSICAL_BASE : channel;
      cm_store_write_physical(inst, entry);
    }
    cm_pending_clear(inst);
  }
  if (modulation == 1) {
    CM_CHANNEL_DATA data{};
    data.flags = kind == kCable ? 0x4000000Du : 0xDu;
    data.status = CM_SERVICE_ANALOG;
    const CmChannelKey key{static_cast<int32_t>(channel), 0};
    int32_t changed = 0;
    AceMutexGuard lock(&map->mutex);
    CMCU_AddChannel(inst, &key, static_cast<uint16_t>(channel), 1, &data, &changed);
    return;
  }
  if (!is_digital(modulation)) return;
  VyrCore_EventReset(map->event_b);
  cm_psip_start_acquisition(psip, 0, kind, static_cast<uint16_t>(channel));
  int32_t extension = 0;
  if (cm_wait_lock(inst, CM_CONFIRM_WAIT_MS, CM_CONFIRM_STEP_MS, CM_INSTANCE_ABORT) == 90) {
    cm_psip_timeout(psip, &extension);
    if (extension > 0) {
      cm_wait_lock(inst, static_cast<uint32_t>(extension), CM_CONFIRM_STEP_MS, CM_INSTANCE_ABORT);
      cm_psip_timeout(psip, &extension);
    }
  }
  // The program tables' resolution follows the channel table: its report
  // may never come, so the wait ends with the engine's resolution time and
  // the extension.
  if (!aborted(inst)) wait_event_b(inst, CM_RESOLUTION_TIMEOUT_MS + static_cast<uint32_t>(std::max(extension, 0)));
  cm_psip_stop_acquisition(psip);
  check_pending(inst, channel);
}

int32_t CMCS_ChannelScan(CM_INSTANCE* inst) {
  const uint32_t psip = cm_psip_handle(inst);
  const uint64_t start = VyrCore_GetTimeMs();
  cm_psip_stop_acquisition(psip);
  AVSM_ReleaseScanInstance();
  BCM_SetLockType(inst->tuner, 1);
  int32_t medium, value, mode;
  {
    AceMutexGuard lock(&inst->mutex);
    medium = inst->scan_medium;
    value = inst->scan_value;
    mode = inst->scan_mode;
  }
  const MediumRule* rule = rule_of(medium);
  if (!rule) return CM_ERROR_NULL_POINTER;
  CM_MAP* map = inst->map;
  {
    AceMutexGuard lock(&map->mutex);
    if (value == 1) cm_clear_medium(inst, medium);
    if (rule->kind == kCable) cm_set_cable_plan(inst, kNoPlan, 1);
    inst->deferred_flush = 0;
    cm_pending_clear(inst);
  }
  if (rule->item_lists) BCM_DisableAFT(inst->tuner);

  std::bitset<136> visited;
  Progress p;
  const bool runs = pass_runs(mode, rule->kind);
  p.to_probe = static_cast<uint16_t>(runs ? rule->last - rule->first + 1 : 0);
  p.last = static_cast<uint16_t>(rule->kind == kAntenna ? 69 : 135);
  post_progress(inst, p, {});
  p.current = static_cast<uint16_t>(rule->first);
  Timing timing{start, start};
  const uint64_t pass_start = VyrCore_GetTimeMs();
  if (runs) {
    for (uint32_t ch = rule->first; ch <= rule->last; ++ch) {
      p.current = static_cast<uint16_t>(ch);
      if (aborted(inst)) {
        p.result = 1;
        break;
      }
      if (visited[ch]) continue;
      ++p.probed;
      timing_line(&timing, 402, timing.previous_ms);
      const int32_t r = cmcs_probe_channel(inst, medium, rule->kind, ch, 1, 1, &p.probe);
      if (r == CM_ERROR_TUNE) {
        if (p.current != 0) --p.current;
        break;
      }
      if (r != 0 || aborted(inst)) {
        p.result = 1;
        break;
      }
      if (p.probe.modulation != 0) {
        visited[ch] = true;
        if (mode_keeps(mode, p.probe.modulation)) {
          CMCSSM_ProcessModulation(inst, psip, p.probe.modulation, rule->kind, ch, p.probe.frequency);
        } else {
          p.probe.modulation = 0;
        }
      }
      std::vector<CmChannelKey> keys;
      {
        AceMutexGuard lock(&map->mutex);
        cm_store_write_header(inst);
        if (rule->kind == kCable && is_digital(p.probe.modulation)) {
          int32_t plan = kNoPlan;
          cm_get_cable_plan(inst, &plan, 1);
          if (plan == kNoPlan && !pending_keys(inst, false).empty()) {
            cm_set_cable_plan(inst, plan_of_code(p.probe.plan_code), 1);
          }
        }
        keys = pending_keys(inst, true);
      }
      p.found_here = static_cast<uint16_t>(keys.size());
      p.found_total = static_cast<uint16_t>(p.found_total + keys.size());
      post_progress(inst, p, keys);
      bool full;
      {
        AceMutexGuard lock(&map->mutex);
        cm_pending_clear(inst);
        full = cm_map_is_full(inst);
      }
      if (aborted(inst)) {
        p.result = 1;
        break;
      }
      if (full) break;
      p.found_here = 0;
      p.probe = {};
    }
    tmw_console("**************Total time is:************\n\t");
    timing_line(&timing, 634, pass_start);
  }
  if (rule->item_lists) BCM_EnableAFT(inst->tuner);
  {
    AceMutexGuard lock(&map->mutex);
    if (inst->deferred_flush) {
      Ace_NvmFlushFile(BCM_NVM_ID_CM);
      inst->deferred_flush = 0;
    }
  }
  clear_abort(inst);
  const uint64_t total = VyrCore_GetTimeMs() - start;
  tmw_console("****************************************\n");
  tmw_console("Total scan time: %u min %u s %u ms\n", static_cast<unsigned>(total / 60000),
              static_cast<unsigned>(total / 1000 % 60), static_cast<unsigned>(total % 1000));
  tmw_console("****************************************\n");
  const CmScanDoneEvent done{p.result, p.current, p.found_total};
  cm_post_event(inst, CM_EVENT_SCAN_DONE, sizeof done, &done);
  return 0;
}

int32_t CMCS_ChannelDiscovery(CM_INSTANCE* inst) {
  const uint32_t psip = cm_psip_handle(inst);
  BCM_SetLockType(inst->tuner, 1);
  CM_MAP* map = inst->map;
  int32_t medium;
  uint32_t channel;
  {
    AceMutexGuard lock(&inst->mutex);
    AceMutexGuard map_lock(&map->mutex);
    medium = map->medium;
    cm_pending_clear(inst);
    channel = static_cast<uint32_t>(inst->scan_medium) & 0xFFFF;
  }
  const bool antenna = medium == 0 || medium == 5;
  const int32_t kind = antenna ? kAntenna : kCable;
  const uint32_t first = antenna ? 2 : (medium == 1 ? 2 : 1), last = antenna ? 69 : 135;
  if (channel < first || channel > last) {
    post_discovery(inst, 0, channel, {}, {});
    return 0;
  }
  cm_psip_stop_acquisition(psip);
  AVSM_ReleaseScanInstance();
  const bool items = medium == 5 || medium == 6;
  if (items) BCM_DisableAFT(inst->tuner);
  CmProbeResult probe{};
  const int32_t r = cmcs_probe_channel(inst, medium, kind, channel, 0, 1, &probe);
  if (items) BCM_EnableAFT(inst->tuner);
  if (r != 0 || probe.modulation == 0) {
    clear_abort(inst);
    post_discovery(inst, 0, channel, probe, {});
    return 0;
  }
  if (aborted(inst)) {
    clear_abort(inst);
    post_discovery(inst, 1, channel, {}, {});
    return 0;
  }
  {
    AceMutexGuard lock(&map->mutex);
    inst->deferred_flush = 0;
  }
  CMCSSM_ProcessModulation(inst, psip, probe.modulation, kind, channel, probe.frequency);
  {
    AceMutexGuard lock(&map->mutex);
    cm_store_write_header(inst);
    if (inst->deferred_flush) {
      Ace_NvmFlushFile(BCM_NVM_ID_CM);
      inst->deferred_flush = 0;
    }
  }
  if (aborted(inst)) {
    clear_abort(inst);
    {
      AceMutexGuard lock(&map->mutex);
      cm_pending_clear(inst);
    }
    post_discovery(inst, 1, channel, {}, {});
    return 0;
  }
  std::vector<CmChannelKey> keys;
  {
    AceMutexGuard lock(&map->mutex);
    keys = pending_keys(inst, false);
  }
  post_discovery(inst, 0, channel, probe, keys);
  AceMutexGuard lock(&map->mutex);
  cm_pending_clear(inst);
  return 0;
}

// The map has no way to tell the medium by itself; the channel agent has
// put the path in scan state and waits for the scan's end, so the failure
// is reported at once.
int32_t CMCS_AutoDetect(CM_INSTANCE* inst) {
  clear_abort(inst);
  cm_post_event(inst, CM_EVENT_AUTODETECT_FAILED, 0, nullptr);
  return 0;
}
