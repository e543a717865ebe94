// How channels enter, change in and leave the channel map: the add
// operation that the PSIP service and the scan hand their channels to (new
// channels, updates, clashes of channel numbers), update batches with the
// pending list, scrambled marks and stream data from the program tables,
// and the removal and clearing mechanics that keep every index and count.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kAdd = "CMCU_AddChannel";

bool status_present(const CM_CHANNEL_DATA& d) { return (d.flags & CM_FLAG_STATUS) != 0; }
uint32_t service_of(const CM_CHANNEL_DATA& d) { return d.status & CM_STATUS_SERVICE_MASK; }
bool by_program_table(const CM_CHANNEL_DATA& d) { return (d.status & CM_STATUS_PROGRAM_TABLE_NUMBER) != 0; }
bool matched_by_program(const CM_CHANNEL_DATA& d) { return (d.status & CM_STATUS_MATCHED_BY_PROGRAM) != 0; }

CM_VIRTUAL_CHANNEL* find_key(CM_INSTANCE* inst, int32_t major, int32_t minor) {
  const CmChannelKey k{major, minor};
  CM_VIRTUAL_CHANNEL* r = nullptr;
  return cm_find_channel(inst, &k, &r) == 0 ? r : nullptr;
}

// Saves a record as the add operation does: flushed while a channel is
// current, else without flush and header, to be flushed at the scan's end.
void save_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
  if (cm_current_is_valid(inst)) {
    cm_store_save_channel(inst, r, 0, 1);
  } else {
    cm_store_save_channel(inst, r, 1, 0);
    inst->deferred_flush = 1;
  }
}

// Gives a record another key and moves it to the key's place, keeping all
// it holds: its favourite lists, its pending mark and its being current.
CM_VIRTUAL_CHANNEL* rekey(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, int32_t major, int32_t minor) {
  if (r->major == major && r->minor == minor) return r;
  CM_MAP* map = inst->map;
  CM_VIRTUAL_CHANNEL saved = *r;
  const bool was_current = map->current == r;
  const uint16_t favorites = r->favorite_mask;
  for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) cm_list_remove(inst, r, n);
  CM_VIRTUAL_CHANNEL* moved = nullptr;
  cm_remove_channel(inst, r, &moved);
  CM_VIRTUAL_CHANNEL* n =
      cm_insert_channel(inst, major, minor, saved.physical_channel, saved.update_batch, &saved.data, 1);
  if (!n) return nullptr;  // cannot happen: the record's own room was freed
  saved.major = major;
  saved.minor = minor;
  saved.favorite_mask = 0;
  saved.pending = 0;
  *n = saved;
  for (uint32_t l = 1; l <= CM_FAVORITE_LISTS; ++l) {
    if (favorites & (1u << l)) cm_list_add(inst, n, l);
  }
  if (was_current) map->current = n;
  return n;
}

// Moves a normal channel's counts from one physical-channel entry to another.
void move_counts(CM_MAP* map, const CM_VIRTUAL_CHANNEL* r, uint32_t to) {
  const int32_t cable = cm_is_cable_channel(r);
  const uint32_t from_e = cm_physical_index(r->physical_channel, cable);
  const uint32_t to_e = cm_physical_index(to, cable);
  if (from_e < CM_PHYSICAL_ENTRIES) {
    --map->physical[from_e].channels;
    if (cm_is_hidden(r)) --map->physical[from_e].hidden;
  }
  if (to_e < CM_PHYSICAL_ENTRIES) {
    ++map->physical[to_e].channels;
    if (cm_is_hidden(r)) ++map->physical[to_e].hidden;
  }
}

// Step 7 of the add: the known channel `r` takes the new data. Answers the
// record (it may have moved to its new key's place).
CM_VIRTUAL_CHANNEL* update_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, const CmChannelKey& key, uint16_t physical,
                                   int32_t batch, CM_CHANNEL_DATA* data, bool analog_only, int32_t* changed) {
  CM_MAP* map = inst->map;
  tmw_console("%s: Channel already in channel map\n", kAdd);
  data->status = (data->status & ~CM_STATUS_SCRAMBLED) | (r->data.status & CM_STATUS_SCRAMBLED);
  if (r->data.flags & CM_FLAG_NAME_BY_USER) {
    data->flags |= CM_FLAG_NAME_BY_USER;
    std::memcpy(data->name, r->data.name, sizeof data->name);
  }
  data->flags = (data->flags & ~CM_FLAG_RESERVED_QUOTA) | (r->data.flags & CM_FLAG_RESERVED_QUOTA);
  *changed = cm_channel_differs(&r->data, data);
  const uint32_t b = static_cast<uint32_t>(batch);
  if (physical < CM_STORED_PHYSICAL_ENTRIES && physical != r->physical_channel) {
    const bool r24 = matched_by_program(r->data), r25 = by_program_table(r->data);
    if (!r24 && !r25) {
      *changed = 0;
      return r;
    }
    if ((r24 && !matched_by_program(*data)) || (r25 && !by_program_table(*data))) {
      if (cm_is_reserved_quota(r)) {
        if (map->normal_quota != 0) {
          r->data.flags &= ~CM_FLAG_RESERVED_QUOTA;
          data->flags &= ~CM_FLAG_RESERVED_QUOTA;
          ++map->reserved_quota;
          --map->normal_quota;
          *changed = 1;
        }
      } else {
        move_counts(map, r, physical);
      }
    }
    cm_fill_channel(0, r, r->major, r->minor, physical, b, data);
    return rekey(inst, r, key.major, key.minor);
  }
  const bool digital = !analog_only && status_present(*data) && service_of(*data) != CM_SERVICE_ANALOG;
  const bool kind_differs = by_program_table(r->data) != by_program_table(*data);
  if (digital && (kind_differs || (r->data.flags & CM_FLAG_RENUMBERED))) {
    tmw_console("%s: update pChannel\n", kAdd);
    r->physical_channel = physical;
    data->flags = (data->flags & ~CM_FLAG_RENUMBERED) | (r->data.flags & CM_FLAG_RENUMBERED);
    if (kind_differs) {
      data->status =
          (data->status & ~CM_STATUS_PROGRAM_TABLE_NUMBER) | (r->data.status & CM_STATUS_PROGRAM_TABLE_NUMBER);
    }
    r->data = *data;
    r->pending = 0;
    r->update_batch = b;
    return r;
  }
  cm_fill_channel(0, r, r->major, r->minor, physical, b, data);
  return rekey(inst, r, key.major, key.minor);
}

}  // namespace

// ---- The add operation -------------------------------------------------------------------------

int32_t CMCU_AddChannel(CM_INSTANCE* inst, const CmChannelKey* key_in, uint16_t physical, int32_t batch,
                        CM_CHANNEL_DATA* data, int32_t* changed) {
  CM_MAP* map = inst->map;
  *changed = 0;
  const int32_t cable = cm_medium_is_cable(map->medium);
  if (cable != ((data->flags & CM_FLAG_CABLE) != 0)) return 0;

  const bool had_current = cm_current_is_valid(inst);
  const int32_t transaction = map->tune_transaction;
  const bool current_without_program = had_current && status_present(map->current->data) &&
                                       service_of(map->current->data) != CM_SERVICE_ANALOG &&
                                       !(map->current->data.flags & CM_FLAG_PROGRAM_NUMBER);
  if (!map->batch_active || batch != map->batch_id) {
    if (map->batch_active) {
      cm_end_batch(inst);
      cm_pending_clear(inst);
    }
    map->batch_id = batch;
    map->batch_active = 1;
  }
  data->flags &= ~CM_FLAG_RESERVED_QUOTA;
  data->status &= ~CM_STATUS_SCRAMBLED;

  const bool analog_only = (data->flags & CM_FLAG_STATUS) && data->status == CM_SERVICE_ANALOG;
  CM_VIRTUAL_CHANNEL* found = nullptr;
  if (!analog_only && (data->flags & CM_FLAG_PROGRAM_NUMBER)) {
    cm_find_by_program(inst, physical, data->program_number, &found);
  }

  CmChannelKey key = *key_in;
  CM_VIRTUAL_CHANNEL* r = nullptr;
  bool is_new = false;
  if (!found) {
    tmw_console("%s, %d: Not found the channel by physical channel/program id.\n", kAdd, __LINE__);
    tmw_console("%s: virtual channel Major=%d, Minor=%d\n", kAdd, key.major, key.minor);
    CM_VIRTUAL_CHANNEL* holder = find_key(inst, key.major, key.minor);
    if (!holder) {
      is_new = true;
    } else if (analog_only) {
      r = update_channel(inst, holder, key, physical, batch, data, analog_only, changed);
    } else {
      tmw_console("%s, %d: Found the duplicate virtual channel number.\n", kAdd, __LINE__);
      if (!by_program_table(*data)) {
        tmw_console("%s, %d\n", kAdd, __LINE__);
        const int32_t program = data->program_number;
        if (!find_key(inst, physical, program)) {
          key = {physical, program};
          data->flags |= CM_FLAG_RENUMBERED;
        } else {
          cm_delete_channel(inst, holder, nullptr);
          if (!cm_current_is_valid(inst)) inst->deferred_flush = 1;
        }
      } else {
        const int32_t alt_major = holder->physical_channel, alt_minor = holder->data.program_number;
        if (!find_key(inst, alt_major, alt_minor)) {
          holder->data.flags |= CM_FLAG_RENUMBERED;
          CM_VIRTUAL_CHANNEL* moved = rekey(inst, holder, alt_major, alt_minor);
          if (moved) save_record(inst, moved);
        } else {
          cm_delete_channel(inst, holder, nullptr);
        }
      }
      is_new = true;
    }
  } else {
    const bool keys_differ = found->major != key.major || found->minor != key.minor;
    if (by_program_table(*data) && by_program_table(found->data) && keys_differ) {
      tmw_console("%s, %d\n", kAdd, __LINE__);
      is_new = true;
    } else if (!by_program_table(*data) && !by_program_table(found->data) && keys_differ &&
               !(found->data.flags & CM_FLAG_RENUMBERED)) {
      tmw_console("%s, %d\n", kAdd, __LINE__);
      is_new = true;
    } else {
      r = update_channel(inst, found, key, physical, batch, data, analog_only, changed);
    }
  }

  bool acquisition = true;
  if (is_new) {
    if (cm_current_is_valid(inst) && map->no_add) return 0;
    r = cm_insert_channel(inst, key.major, key.minor, physical, static_cast<uint32_t>(batch), data, 1);
    if (!r) {
      cm_post_event(inst, CM_EVENT_MAP_FULL, 0, nullptr);
      *changed = 0;
      return CM_ERROR_NO_SLOT;
    }
    *changed = 1;
    if (matched_by_program(r->data)) acquisition = false;
  }
  if (!r) return 0;
  if (status_present(r->data) && service_of(r->data) == CM_SERVICE_DATA && r->active == 1) {
    r->active = 0;
    *changed = 1;
  }

  if (acquisition && map->enabled && map->medium != 4) {
    const bool has_current = cm_current_is_valid(inst);
    CM_VIRTUAL_CHANNEL* cur = map->current;
    if (has_current && (cur->data.program_number == data->program_number || analog_only) &&
        cur->physical_channel == physical && !map->acquired_posted) {
      map->acquired_posted = 1;
      const bool learnt = current_without_program && (cur->data.flags & CM_FLAG_PROGRAM_NUMBER);
      cm_post_channel_acquired(inst, cur->major, cur->minor, transaction, learnt ? CM_ACQUIRED_PROGRAM_LEARNT : 0);
    }
    if (map->event_a && VyrCore_EventWait(map->event_a, 0, 0) == 0) cm_pending_clear(inst);
    if (!has_current || !cm_is_analog(r)) {
      cm_pending_add(inst, r);
      if (!has_current && !is_new) r->pending = 0;
    }
  }
  if (*changed == 1) save_record(inst, r);
  return 0;
}

// ---- Batches and the pending list --------------------------------------------------------------

int32_t cm_channel_differs(const CM_CHANNEL_DATA* a, const CM_CHANNEL_DATA* b) {
  if (a->flags != b->flags || a->source_id != b->source_id || a->program_number != b->program_number ||
      a->status != b->status) {
    return 1;
  }
  return std::strncmp(a->name, b->name, CM_NAME_BYTES) != 0;
}

void cm_pending_add(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
  CM_MAP* map = inst->map;
  if (r->pending) return;
  if (map->pending_last + 1 >= map->capacity) return;
  r->pending = 1;
  map->pending[++map->pending_last] = static_cast<uint16_t>(cm_record_index(inst, r));
}

void cm_pending_clear(CM_INSTANCE* inst) {
  CM_MAP* map = inst->map;
  if (map->event_a) VyrCore_EventReset(map->event_a);
  for (int32_t i = 0; i <= map->pending_last; ++i) {
    if (map->pending[i] <= map->last_index) map->records[map->pending[i]].pending = 0;
  }
  map->pending_last = -1;
}

void cm_end_batch(CM_INSTANCE* inst) {
  CM_MAP* map = inst->map;
  if (map->medium == 4) return;
  if (map->event_a) VyrCore_EventSet(map->event_a);
  if (cm_current_is_valid(inst) && map->acquired_posted && !map->current->pending) {
    map->acquired_posted = 0;
    cm_post_channel_acquired(inst, map->current->major, map->current->minor, map->tune_transaction, CM_ERROR_NOT_FOUND);
  }
}

// ---- Removal ----------------------------------------------------------------------------------------

void cm_remove_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out) {
  CM_MAP* map = inst->map;
  const int32_t idx = cm_record_index(inst, r);
  const int32_t cable = cm_is_cable_channel(r);
  if (!cable) --map->antenna_count;
  if (cm_is_reserved_quota(r)) {
    ++map->reserved_quota;
  } else {
    --map->normal_count;
    const uint32_t e = cm_physical_index(r->physical_channel, cable);
    if (e < CM_PHYSICAL_ENTRIES) --map->physical[e].channels;
    if (cm_is_hidden(r)) {
      --map->hidden_count;
      if (e < CM_PHYSICAL_ENTRIES) --map->physical[e].hidden;
    }
    ++map->normal_quota;
  }

  const int32_t end = map->last_index + 1;
  int32_t w = 0;
  for (int32_t i = 0; i < end; ++i) {
    const int32_t v = map->program_index[i];
    if (v == idx) continue;
    map->program_index[w++] = v > idx ? v - 1 : v;
  }

  if (idx < end - 1) {
    std::memmove(static_cast<void*>(&map->records[idx]), &map->records[idx + 1],
                 static_cast<size_t>(end - 1 - idx) * sizeof(CM_VIRTUAL_CHANNEL));
  }
  --map->last_index;
  std::memset(static_cast<void*>(&map->records[end - 1]), 0, sizeof(CM_VIRTUAL_CHANNEL));

  if (map->current) {
    const int32_t c = static_cast<int32_t>(map->current - map->records);
    if (c == idx) {
      map->current = nullptr;
    } else if (c > idx) {
      --map->current;
    }
  }
  if (map->cache == idx) {
    map->cache = -1;
  } else if (map->cache > idx) {
    --map->cache;
  }
  for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
    CmFavoriteList& l = map->favorites[n];
    uint16_t k = 0;
    for (uint16_t i = 0; i < l.count; ++i) {
      const uint16_t v = l.entries[i];
      if (v == idx) continue;
      l.entries[k++] = static_cast<uint16_t>(v > idx ? v - 1 : v);
    }
    if (k != l.count) l.cache = -1;
    l.count = k;
  }
  int32_t p = 0;
  for (int32_t i = 0; i <= map->pending_last; ++i) {
    const uint16_t v = map->pending[i];
    if (v == idx) continue;
    map->pending[p++] = static_cast<uint16_t>(v > idx ? v - 1 : v);
  }
  map->pending_last = p - 1;

  if (out) {
    if (map->last_index < 0) {
      *out = nullptr;
    } else {
      *out = idx <= map->last_index ? &map->records[idx] : &map->records[0];
    }
  }
}

void cm_delete_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out) {
  for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) cm_list_remove(inst, r, n);
  if (r->nvram_slot != 0) {
    cm_store_erase_slot(r->nvram_slot);
    cm_store_free_slot(inst, r->nvram_slot);
    r->nvram_slot = 0;
  }
  const uint32_t e = cm_physical_index(r->physical_channel, cm_is_cable_channel(r));
  cm_remove_channel(inst, r, out);
  if (e < CM_STORED_PHYSICAL_ENTRIES) cm_store_write_physical(inst, e);
  inst->header_dirty = 1;
  cm_store_write_header(inst);
}

void cm_clear_map(CM_INSTANCE* inst, int32_t keep_storage) {
  CM_MAP* map = inst->map;
  cm_pending_clear(inst);
  for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
    map->favorites[n].count = 0;
    map->favorites[n].cache = -1;
  }
  while (map->last_index >= 0) cm_remove_channel(inst, &map->records[map->last_index], nullptr);
  cm_reset_physical_table(inst);
  map->medium = 255;
  if (keep_storage == 0) cm_store_create_map(inst);
}

void cm_clear_medium(CM_INSTANCE* inst, int32_t medium) {
  CM_MAP* map = inst->map;
  cm_pending_clear(inst);
  const int32_t cable = cm_medium_is_cable(medium);
  int32_t i = 0;
  while (i <= map->last_index) {
    CM_VIRTUAL_CHANNEL* r = &map->records[i];
    if (cm_is_cable_channel(r) == cable) {
      cm_delete_channel(inst, r, nullptr);  // the next record moves into its place
    } else {
      ++i;
    }
  }
  cm_reset_physical_half(inst, medium);
  map->medium = medium;
  cm_store_save_all(inst);
}

// ---- The PSIP service's entries ---------------------------------------------------------------------

namespace {

// The common checks of the PSIP service's entries.
int32_t instance_of(uint32_t handle, CM_INSTANCE** inst) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  *inst = cm_instance(handle);
  return *inst ? 0 : CM_ERROR_NOT_INITIALISED;
}

void mark_scrambled(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, int32_t scrambled) {
  const uint32_t type = r->data.status & CM_STATUS_SERVICE_MASK;
  if (type != CM_SERVICE_DIGITAL_TV && type != CM_SERVICE_AUDIO_ONLY && type != CM_SERVICE_DATA) return;
  if (scrambled == 1) {
    r->data.status |= CM_STATUS_SCRAMBLED;
    r->active = 0;
  } else {
    r->data.status &= ~CM_STATUS_SCRAMBLED;
    r->active = 1;
  }
  cm_store_save_channel(inst, r, 1, 0);
  inst->deferred_flush = 1;
}

}  // namespace

int32_t cm_add_vct_channels(uint32_t handle, uint16_t physical_channel, int32_t count, int32_t batch,
                            const CmChannelKey* keys, const CM_CHANNEL_DATA* data) {
  CM_INSTANCE* inst = nullptr;
  if (const int32_t r = instance_of(handle, &inst); r != 0) return r;
  if (!keys || !data) return CM_ERROR_NULL_POINTER;
  if (physical_channel == 0xFFFF) cm_get_physical_channel(handle, 0, &physical_channel);
  AceMutexGuard lock(&inst->map->mutex);
  for (int32_t i = 0; i < count; ++i) {
    if ((data[i].status & CM_STATUS_SERVICE_MASK) == CM_SERVICE_ANALOG) continue;
    CM_CHANNEL_DATA d = data[i];
    int32_t changed = 0;
    CMCU_AddChannel(inst, &keys[i], physical_channel, batch, &d, &changed);
  }
  return 0;
}

int32_t cm_end_channel_update(uint32_t handle) {
  CM_INSTANCE* inst = nullptr;
  if (const int32_t r = instance_of(handle, &inst); r != 0) return r;
  AceMutexGuard lock(&inst->map->mutex);
  cm_end_batch(inst);
  return 0;
}

int32_t cm_signal_resolution_done(uint32_t handle) {
  CM_INSTANCE* inst = nullptr;
  if (const int32_t r = instance_of(handle, &inst); r != 0) return r;
  if (inst->map->event_b) VyrCore_EventSet(inst->map->event_b);
  return 0;
}

int32_t cm_set_scrambled_by_program(uint32_t handle, uint16_t physical_channel, uint32_t, const CM_CHANNEL_DATA* data,
                                    int32_t scrambled) {
  CM_INSTANCE* inst = nullptr;
  if (const int32_t r = instance_of(handle, &inst); r != 0) return r;
  if (!data) return CM_ERROR_NULL_POINTER;
  AceMutexGuard lock(&inst->map->mutex);
  if (cm_current_is_valid(inst)) return 0;
  CM_VIRTUAL_CHANNEL* r = nullptr;
  if (cm_find_by_program(inst, physical_channel, data->program_number, &r) != 0) return CM_ERROR_NOT_FOUND;
  mark_scrambled(inst, r, scrambled);
  return 0;
}

int32_t cm_set_scrambled_by_number(uint32_t handle, int32_t major, int32_t minor, int32_t scrambled) {
  CM_INSTANCE* inst = nullptr;
  if (const int32_t r = instance_of(handle, &inst); r != 0) return r;
  AceMutexGuard lock(&inst->map->mutex);
  if (cm_current_is_valid(inst)) return 0;
  CM_VIRTUAL_CHANNEL* r = find_key(inst, major, minor);
  if (!r) return CM_ERROR_NOT_FOUND;
  mark_scrambled(inst, r, scrambled);
  return 0;
}

int32_t cm_get_scrambled(uint32_t handle, int32_t major, int32_t minor, int32_t* scrambled) {
  CM_INSTANCE* inst = nullptr;
  if (const int32_t r = instance_of(handle, &inst); r != 0) return r;
  if (!scrambled) return CM_ERROR_NULL_POINTER;
  AceMutexGuard lock(&inst->map->mutex);
  CM_VIRTUAL_CHANNEL* r = find_key(inst, major, minor);
  if (!r) return CM_ERROR_NOT_FOUND;
  *scrambled = cm_is_digital(r) && (r->data.status & CM_STATUS_SCRAMBLED) ? 1 : 0;
  return 0;
}

int32_t cm_set_stream_data_by_program(uint32_t handle, uint16_t physical_channel, uint16_t program, uint32_t audio_pid,
                                      uint32_t video_pid, uint32_t pcr_pid, uint32_t audio_type) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_NOT_FOUND;  // no map holds the channel
  AceMutexGuard lock(&inst->map->mutex);
  CM_VIRTUAL_CHANNEL* r = nullptr;
  if (cm_find_by_program(inst, physical_channel, program, &r) != 0) return CM_ERROR_NOT_FOUND;
  r->audio_pid = audio_pid;
  r->video_pid = video_pid;
  r->pcr_pid = pcr_pid;
  r->audio_type = audio_type;
  return 0;
}

int32_t CM_ClearChannelMap(uint32_t handle, int32_t keep_storage) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return 0;
  const bool started = inst->state == CM_LIFE_STARTED;
  if (started) CM_Stop(handle);
  {
    AceMutexGuard lock(&inst->map->mutex);
    cm_clear_map(inst, keep_storage);
  }
  if (started) CM_Start(handle);
  return 0;
}

// ---- Manual additions ----------------------------------------------------------------------------

namespace {

constexpr uint32_t kLastPlan = 4;
constexpr int32_t kAntennaMedium = 5;  // frequencies of the physical-channel table, antenna indexing
constexpr int32_t kCableMedium = 6;    // the same, cable indexing
constexpr uint32_t kCustomOffsetKhz = 2000;
constexpr int32_t kMaxMajor = 32767;
constexpr int32_t kMaxMinor = 0x7FFF;
constexpr int32_t kNoMinorArgument = 0xFFFF;  // a one-part number
constexpr int32_t kOnePartMinor = -2;
constexpr int32_t kNtsc = 1;  // CM modulation code of an analogue channel
constexpr int32_t kMediumUnset = 255;

bool modulation_accepted(int32_t m) { return (m >= 1 && m <= 4) || m == 7; }

// The frequency of a physical channel under a plan of the manual addition;
// false when the plan does not accept the channel.
bool manual_frequency(CM_INSTANCE* inst, uint32_t plan, uint32_t physical, uint32_t* frequency) {
  if (plan == 0) {
    if (physical < 1 || physical > 69) return false;
    return cm_channel_frequency(inst, 0, physical, frequency) == 0;
  }
  if (physical < 1 || physical > 135) return false;
  if (plan == kLastPlan) {
    if (!((physical >= 65 && physical <= 94) || (physical >= 100 && physical <= 125))) return false;
    if (cm_channel_frequency(inst, 1, physical, frequency) != 0) return false;
    *frequency += kCustomOffsetKhz;
    return true;
  }
  return cm_channel_frequency(inst, plan, physical, frequency) == 0;
}

// Saves a record of a manual addition: flushed, or left for the next flush.
void save_manual(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, int32_t defer_flush) {
  if (defer_flush) {
    cm_store_save_channel(inst, r, 1, 0);
    inst->deferred_flush = 1;
  } else {
    cm_store_save_channel(inst, r, 0, 1);
  }
}

// The numbering of a digital channel from the program table on its own
// major: its rank among that major's digital channels by program number,
// and the keys of the channels after it, highest minor first, each of which
// is to move up by one minor. False when the program number is taken or a
// move would land on a key that stays.
bool program_table_rank(CM_INSTANCE* inst, int32_t cable, int32_t major, uint16_t program, int32_t* rank,
                        std::vector<int32_t>* moving) {
  CM_MAP* map = inst->map;
  std::vector<int32_t> staying;
  *rank = 1;
  for (int32_t i = 0; i <= map->last_index; ++i) {
    const CM_VIRTUAL_CHANNEL& r = map->records[i];
    if (cm_is_cable_channel(&r) != cable || r.major != major) continue;
    if (!cm_is_digital(&r)) {
      staying.push_back(r.minor);  // keeps its key: no program number ranks it
      continue;
    }
    if (r.data.program_number == program) return false;
    if (r.data.program_number < program) {
      ++*rank;
      staying.push_back(r.minor);
    } else {
      moving->push_back(r.minor);
    }
  }
  std::sort(moving->begin(), moving->end(), std::greater<>());
  for (const int32_t m : *moving) {
    if (std::find(staying.begin(), staying.end(), m + 1) != staying.end()) return false;
  }
  return true;
}

}  // namespace

int32_t cm_add_manual_channel(CM_INSTANCE* inst, uint32_t physical, int32_t major, int32_t minor, uint32_t plan,
                              int32_t modulation, int32_t active, int32_t defer_flush) {
  if (!inst || plan > kLastPlan || !modulation_accepted(modulation)) return CM_ERROR_NULL_POINTER;
  CM_MAP* map = inst->map;
  AceMutexGuard lock(&map->mutex);
  uint32_t frequency = 0;
  if (!manual_frequency(inst, plan, physical, &frequency)) return CM_ERROR_NULL_POINTER;

  const int32_t cable = plan != 0;
  const bool digital = modulation != kNtsc;
  const bool from_program_table = digital && major == static_cast<int32_t>(physical);
  CM_CHANNEL_DATA data{};
  data.flags = CM_FLAG_STATUS | (cable ? CM_FLAG_CABLE : 0);
  data.status = digital ? CM_SERVICE_DIGITAL_TV : CM_SERVICE_ANALOG;
  if (from_program_table) {
    if (minor < 0 || minor > 0xFFFF) return CM_ERROR_NULL_POINTER;
    data.flags |= CM_FLAG_PROGRAM_NUMBER;
    data.program_number = static_cast<uint16_t>(minor);
    data.status |= CM_STATUS_PROGRAM_TABLE_NUMBER;
  } else {
    if (major < 1 || major > kMaxMajor) return CM_ERROR_NULL_POINTER;
    if (minor == kNoMinorArgument) {
      minor = kOnePartMinor;
    } else if (minor < 0 || minor > kMaxMinor) {
      return CM_ERROR_NULL_POINTER;
    }
  }

  const uint32_t e = cm_physical_index(physical, cable);
  const CM_PHYSICAL_CHANNEL& entry = map->physical[e];
  const bool entry_free = entry.modulation == 0 && entry.frequency == 0;
  if (!entry_free && (entry.modulation != modulation || entry.frequency != frequency)) return CM_ERROR_NULL_POINTER;
  const int32_t medium = cable ? kCableMedium : kAntennaMedium;
  if (map->medium != kMediumUnset && map->medium != medium) return CM_ERROR_NULL_POINTER;
  if (cm_map_is_full(inst)) return CM_ERROR_NULL_POINTER;

  std::vector<int32_t> moving;
  if (from_program_table) {
    int32_t rank = 0;
    if (!program_table_rank(inst, cable, major, data.program_number, &rank, &moving)) return CM_ERROR_NULL_POINTER;
    minor = rank;
  }
  const int32_t old_medium = map->medium;
  map->medium = medium;
  // The insertion's duplicate check, made before any channel moves up.
  if (find_key(inst, major, minor) && std::find(moving.begin(), moving.end(), minor) == moving.end()) {
    map->medium = old_medium;
    return CM_ERROR_IO;
  }
  for (const int32_t m : moving) {
    CM_VIRTUAL_CHANNEL* later = find_key(inst, major, m);
    if (!later) continue;
    if (CM_VIRTUAL_CHANNEL* r = rekey(inst, later, major, m + 1)) save_manual(inst, r, defer_flush);
  }
  CM_VIRTUAL_CHANNEL* r = cm_insert_channel(inst, major, minor, physical, 0, &data, 0);
  if (!r) return CM_ERROR_IO;
  r->active = active;
  map->physical[e].modulation = modulation;
  map->physical[e].frequency = frequency;
  if (e < CM_STORED_PHYSICAL_ENTRIES) cm_store_write_physical(inst, e);
  save_manual(inst, r, defer_flush);
  return 0;
}

int32_t cm_add_reserved_channel(CM_INSTANCE* inst, int32_t major, int32_t minor, uint32_t physical, int32_t analog,
                                int32_t save, int32_t defer_flush) {
  if (!inst) return CM_ERROR_IO;
  CM_MAP* map = inst->map;
  AceMutexGuard lock(&map->mutex);
  const int32_t cable = cm_medium_is_cable(map->medium);
  const uint32_t lowest = cable ? 1 : 2, highest = cable ? 135 : 69;
  if (physical < lowest || physical > highest) return CM_ERROR_IO;
  CM_CHANNEL_DATA data{};
  data.flags = CM_FLAG_RESERVED_QUOTA | CM_FLAG_STATUS | (cable ? CM_FLAG_CABLE : 0);
  data.status = analog ? CM_SERVICE_ANALOG : CM_SERVICE_DIGITAL_TV;
  CM_VIRTUAL_CHANNEL* r = cm_insert_channel(inst, major, minor, physical, 0, &data, 0);
  if (!r) return CM_ERROR_IO;
  if (save == 1) save_manual(inst, r, defer_flush);
  return 0;
}
