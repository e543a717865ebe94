// Per-channel attributes the user and the engine change: the channel list
// (active flag), the fifteen favourite lists, the lock word, the name, the
// last resolution and the stream data. Stored attributes are written to
// NVRAM at once.
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {

// Reads and changes single attributes of channel records, which are found by number within the
// current medium. Two wrappers check the handle and one pointer, take the locks and run the work
// passed in as a lambda: edit serves calls with a channel key and takes the instance mutex and the
// scan check on request, edit_map serves calls on the whole map and takes both mutexes. Where both
// are held, the instance mutex is taken first, and new code has to keep that order. Changes of
// active flag, favourites, lock word and name end in a store call, while resolution and stream
// data stay in memory.
bool scan_running(const CM_INSTANCE* inst) {
  return inst->thread_state == CM_THREAD_FULL_SCAN || inst->thread_state == CM_THREAD_SINGLE_SCAN;
}

// Runs f(instance, record or null) under the map mutex, after the handle
// and out-pointer checks; guarded, also under the instance mutex with the
// scan guard.
template <typename F>
int32_t edit(uint32_t handle, bool guarded, int32_t major, int32_t minor, const void* required, F f) {
  // The handle is tested before the pointer, so a wrong handle together with a null pointer
  // answers CM_ERROR_BAD_HANDLE.
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  if (!required) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  // The map mutex is taken inside body so that a guarded call gets it after the instance mutex. It
  // stays held until f has returned, because an insertion moves records and r points straight at
  // one.
  auto body = [&]() {
    AceMutexGuard lock(&inst->map->mutex);
    const CmChannelKey k{major, minor};
    CM_VIRTUAL_CHANNEL* r = nullptr;
    // A failed lookup reaches f as null, so f can still clear its out-parameter before it reports
    // the error. The lookup also takes (-1, -1) for the first channel of the medium and (M, -1)
    // for the lowest minor of major M.
    return f(inst, cm_find_channel(inst, &k, &r) == 0 ? r : nullptr);
  };
  if (!guarded) return body();
  AceMutexGuard lock(&inst->mutex);
  if (scan_running(inst)) return CM_ERROR_SCAN_BUSY;
  return body();
}

// The same for the operations that take no channel key.
template <typename F>
int32_t edit_map(uint32_t handle, const void* required, F f) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  if (!required) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard ilock(&inst->mutex);
  if (scan_running(inst)) return CM_ERROR_SCAN_BUSY;
  AceMutexGuard lock(&inst->map->mutex);
  return f(inst);
}

const int kSome = 0;  // a non-null stand-in where an entry has no out-pointer

void flush_map_file() { Ace_NvmFlushFile(BCM_NVM_ID_CM); }

// cm_list_remove answers 0 at once for a list whose mask bit is clear, so the loop need not know
// the memberships. The record is not saved here; the callers do that afterwards.
void leave_favorites(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
  for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) cm_list_remove(inst, r, n);
}

// The records a group key selects: (-1, -1) all, (-1, -6) analogue,
// (-1, -7) digital channels.
enum class Group { kAll, kAnalog, kDigital, kNone };
// A plain key such as (5, 1) gives kNone, which CM_SetAllVirtualChannelsActive refuses and
// CM_SetVirtualChannelLock treats as a single channel.
Group group_of(int32_t major, int32_t minor) {
  if (major != -1) return Group::kNone;
  switch (minor) {
    case -1: return Group::kAll;
    case -6: return Group::kAnalog;
    case -7: return Group::kDigital;
    default: return Group::kNone;
  }
}

// A record without a status word is neither analogue nor digital, so kAll is the one group that
// takes it in.
bool in_group(const CM_VIRTUAL_CHANNEL* r, Group g) {
  switch (g) {
    case Group::kAll: return true;
    case Group::kAnalog: return cm_is_analog(r);
    case Group::kDigital: return cm_is_digital(r);
    default: return false;
  }
}

// Gives the records of the current medium as a half-open range: a first record 3 and a last record
// 7 give lo 3 and hi 8. An empty medium gives 0 and 0, so the callers' loops do not run.
void medium_records(CM_INSTANCE* inst, int32_t* lo, int32_t* hi) {
  CM_VIRTUAL_CHANNEL *first = nullptr, *last = nullptr;
  if (cm_first_in_medium(inst, &first) != 0 || cm_last_in_medium(inst, &last) != 0) {
    *lo = *hi = 0;
    return;
  }
  *lo = cm_record_index(inst, first);
  *hi = cm_record_index(inst, last) + 1;
}

// Stops at max, so the text needs no terminator within its first max characters.
size_t bounded_length(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

}  // namespace

int32_t CM_SetVirtualChannelActive(uint32_t handle, int32_t major, int32_t minor, int32_t active) {
  return edit(handle, true, major, minor, &kSome, [&](CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
    if (!r) return CM_ERROR_NOT_FOUND;
    if (r->active == active) return 0;
    r->active = active;
    // Has to come before the save, so that the stored record carries the cleared favourite mask.
    // Switching the channel on again restores no list.
    if (active == 0) leave_favorites(inst, r);
    cm_store_save_channel(inst, r, 0, 1);
    return 0;
  });
}

int32_t CM_SetAllVirtualChannelsActive(uint32_t handle, int32_t major, int32_t minor, int32_t active) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  const Group g = group_of(major, minor);
  if (g == Group::kNone) return CM_ERROR_NULL_POINTER;
  return edit_map(handle, &kSome, [&](CM_INSTANCE* inst) {
    int32_t lo, hi;
    medium_records(inst, &lo, &hi);
    bool changed = false;
    for (int32_t i = lo; i < hi; ++i) {
      CM_VIRTUAL_CHANNEL* r = &inst->map->records[i];
      // Records already in the wanted state are neither changed nor saved, so repeating the call
      // writes nothing.
      if (!in_group(r, g) || r->active == active) continue;
      r->active = active;
      if (active == 0) leave_favorites(inst, r);
      // Bulk edits pass 0 as the last argument, where single edits pass 1, and flush the file once
      // after the loop.
      cm_store_save_channel(inst, r, 0, 0);
      changed = true;
    }
    if (changed) flush_map_file();
    return 0;
  });
}

int32_t CM_GetVirtualChannelActive(uint32_t handle, int32_t major, int32_t minor, int32_t* active) {
  return edit(handle, false, major, minor, active, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *active = r ? r->active : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_SetFavoriteList(uint32_t handle, int32_t major, int32_t minor, uint32_t list, int32_t add) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  // List 0 stands for the whole map in the reads and cannot be edited. List n is bit n of the
  // mask, so bit 0 stays unused.
  if (list < 1 || list > CM_FAVORITE_LISTS) return CM_ERROR_LIST;
  return edit(handle, true, major, minor, &kSome, [&](CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
    // An inactive channel is answered like an unknown one, for adding and removing alike.
    if (!r || r->active == 0) return CM_ERROR_NOT_FOUND;
    const bool member = (r->favorite_mask & (1u << list)) != 0;
    // An add value other than 1 means remove. A request that already holds ends here, so adding a
    // member to a full list still succeeds.
    if ((add == 1) == member) return 0;
    const int32_t result = add == 1 ? cm_list_add(inst, r, list) : cm_list_remove(inst, r, list);
    if (result == 0) cm_store_save_channel(inst, r, 0, 1);
    return result;
  });
}

int32_t CM_IsInFavoriteList(uint32_t handle, uint32_t list, int32_t major, int32_t minor, int32_t* member) {
  // List 0 reports an existing channel as a member. A number above CM_FAVORITE_LISTS reads as no
  // member instead of an error, and it is tested before the shift so that the shift count stays
  // within the word.
  return edit(handle, false, major, minor, member, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *member = r && (list == 0 || (list <= CM_FAVORITE_LISTS && (r->favorite_mask & (1u << list)))) ? 1 : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_GetFavoriteListCount(uint32_t handle, uint32_t list, int32_t* count) {
  return edit_map(handle, count, [&](CM_INSTANCE* inst) {
    // List 0 is allowed and counts the records of both halves, whatever the current medium is.
    if (list > CM_FAVORITE_LISTS) return CM_ERROR_LIST;
    *count = cm_list_count(inst, list);
    return 0;
  });
}

int32_t CM_ClearFavoriteList(uint32_t handle, uint32_t list) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  if (list < 1 || list > CM_FAVORITE_LISTS) return CM_ERROR_LIST;
  return edit_map(handle, &kSome, [&](CM_INSTANCE* inst) {
    CmFavoriteList& l = inst->map->favorites[list];
    // Taken before the count is reset; a list that was already empty needs no flush.
    const bool changed = l.count > 0;
    for (uint16_t i = 0; i < l.count; ++i) {
      CM_VIRTUAL_CHANNEL* r = &inst->map->records[l.entries[i]];
      // For list 3 a mask of 0x8008 becomes 0x8000, so the membership in list 15 survives.
      r->favorite_mask = static_cast<uint16_t>(r->favorite_mask & ~(1u << list));
      cm_store_save_channel(inst, r, 0, 0);
    }
    l.count = 0;
    l.cache = -1;
    if (changed) flush_map_file();
    return 0;
  });
}

int32_t CM_RebuildChannelList(uint32_t handle) {
  return edit_map(handle, &kSome, [&](CM_INSTANCE* inst) {
    CM_MAP* map = inst->map;
    // The masks in the records are the source and the lists are derived from them, so the lists
    // are emptied and refilled. No mask changes, hence nothing is saved.
    for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
      map->favorites[n].count = 0;
      map->favorites[n].cache = -1;
    }
    int32_t lo, hi;
    medium_records(inst, &lo, &hi);
    // Going up through the records leaves the lists sorted by record index, which the binary
    // searches in cm_list_find and cm_list_step rely on.
    for (int32_t i = lo; i < hi; ++i) {
      const uint16_t mask = map->records[i].favorite_mask;
      for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
        CmFavoriteList& l = map->favorites[n];
        // The capacity test keeps the write inside this list's part of the storage that the lists
        // share.
        if ((mask & (1u << n)) && l.count < map->favorite_capacity) l.entries[l.count++] = static_cast<uint16_t>(i);
      }
    }
    return 0;
  });
}

int32_t CM_SetVirtualChannelLock(uint32_t handle, int32_t major, int32_t minor, int32_t lock_word) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  const Group g = group_of(major, minor);
  if (g == Group::kNone) {
    // Keys with one group-like part that form no group are refused before the lookup. Otherwise
    // (5, -1) would lock the lowest minor of major 5.
    if (major == -1 || major == -2 || minor == -1 || minor == -6 || minor == -7) return CM_ERROR_NULL_POINTER;
    return edit(handle, true, major, minor, &kSome, [&](CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
      if (!r) return CM_ERROR_NOT_FOUND;
      if (r->lock != lock_word) {
        r->lock = lock_word;
        cm_store_save_channel(inst, r, 0, 1);
      }
      return 0;
    });
  }
  return edit_map(handle, &kSome, [&](CM_INSTANCE* inst) {
    int32_t lo, hi;
    medium_records(inst, &lo, &hi);
    bool changed = false;
    for (int32_t i = lo; i < hi; ++i) {
      CM_VIRTUAL_CHANNEL* r = &inst->map->records[i];
      // For locks, kAll means analogue plus digital, so a channel without a status word keeps its
      // lock word; it can still be locked by its own number.
      const bool selected = g == Group::kAll ? (cm_is_analog(r) || cm_is_digital(r)) : in_group(r, g);
      if (!selected || r->lock == lock_word) continue;
      r->lock = lock_word;
      cm_store_save_channel(inst, r, 0, 0);
      changed = true;
    }
    if (changed) flush_map_file();
    return 0;
  });
}

int32_t CM_GetVirtualChannelLock(uint32_t handle, int32_t major, int32_t minor, int32_t* lock_word) {
  // Guarded although it just reads, so unlike CM_GetVirtualChannelActive it answers
  // CM_ERROR_SCAN_BUSY during a scan.
  return edit(handle, true, major, minor, lock_word, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *lock_word = r ? r->lock : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_SetVirtualChannelName(uint32_t handle, int32_t major, int32_t minor, const char* name, int32_t by_user) {
  return edit(handle, false, major, minor, name, [&](CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r) {
    if (!r) return CM_ERROR_NOT_FOUND;
    // A name is cut to CM_NAME_CHARS before the comparison, so setting the same overlong name
    // twice counts as unchanged.
    const size_t n = bounded_length(name, CM_NAME_CHARS);
    const size_t stored = bounded_length(r->data.name, CM_NAME_CHARS);
    const bool same = n == stored && std::memcmp(r->data.name, name, n) == 0;
    // The same name set by the user goes on, since the by-user flag still has to be set and
    // stored.
    if (same && by_user != 1) return 0;
    // Clears the whole field first, so a shorter name leaves no tail of the old one.
    std::memset(r->data.name, 0, sizeof r->data.name);
    std::memcpy(r->data.name, name, n);
    r->data.flags |= CM_FLAG_NAME;
    // Set here but not cleared when by_user is 0: a name the engine writes later leaves the flag
    // in place.
    if (by_user == 1) r->data.flags |= CM_FLAG_NAME_BY_USER;
    cm_store_save_channel(inst, r, 0, 1);
    return 0;
  });
}

int32_t CM_GetVirtualChannelNameData(uint32_t handle, int32_t major, int32_t minor, char* name) {
  return edit(handle, false, major, minor, name, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    if (!r) return CM_ERROR_NOT_FOUND;
    // Copies the whole field, so the caller's buffer must be at least as large as r->data.name.
    std::memcpy(name, r->data.name, sizeof r->data.name);
    return 0;
  });
}

int32_t CM_IsVirtualChannelFlagged(uint32_t handle, int32_t major, int32_t minor, int32_t* flagged) {
  return edit(handle, false, major, minor, flagged, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *flagged = r && (r->data.flags & CM_FLAG_NAME_BY_USER) ? 1 : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_SetResolutionForVirtualChannel(uint32_t handle, int32_t major, int32_t minor, uint32_t width,
                                          uint32_t height, int32_t interlaced) {
  return edit(handle, false, major, minor, &kSome, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    if (!r) return CM_ERROR_NOT_FOUND;
    // Packs the width into bits 0 to 15, interlaced into bit 16 and the height from bit 17 up,
    // which leaves 15 bits for it. 1920 by 1080 interlaced gives 0x08710780. An interlaced value
    // other than 1 counts as progressive.
    r->resolution = (width & 0xFFFFu) + (interlaced == 1 ? 0x10000u : 0u) + (height << 17);
    return 0;
  });
}

int32_t CM_GetResolutionForVirtualChannel(uint32_t handle, int32_t major, int32_t minor, uint16_t* width,
                                          uint16_t* height, int32_t* interlaced) {
  // edit tests one pointer, here interlaced, so the other two are tested first, with the wrong
  // handle still taking precedence.
  if (!width || !height)
    return ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM ? CM_ERROR_BAD_HANDLE : CM_ERROR_NULL_POINTER;
  return edit(handle, false, major, minor, interlaced, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    const uint32_t w = r ? r->resolution : 0;
    *width = static_cast<uint16_t>(w & 0xFFFFu);
    *interlaced = (w >> 16) & 1u;
    *height = static_cast<uint16_t>(w >> 17);
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_SetVirtualChannelData(uint32_t handle, int32_t major, int32_t minor, const uint32_t pids[3],
                                 uint32_t stream_data, uint32_t audio_type, uint32_t audio_index) {
  // The order in pids is audio, video, PCR, the same as CM_GetVirtualChannelData hands back.
  return edit(handle, false, major, minor, pids, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    if (!r) return CM_ERROR_NOT_FOUND;
    r->audio_pid = pids[0];
    r->video_pid = pids[1];
    r->pcr_pid = pids[2];
    r->stream_data = stream_data;
    r->audio_type = audio_type;
    r->audio_index = audio_index;
    return 0;
  });
}

int32_t CM_GetVirtualChannelData(uint32_t handle, int32_t major, int32_t minor, uint32_t pids[3], uint32_t* stream_data,
                                 uint32_t* audio_type, uint32_t* audio_index) {
  if (!pids || !stream_data || !audio_type) {
    return ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM ? CM_ERROR_BAD_HANDLE : CM_ERROR_NULL_POINTER;
  }
  return edit(handle, false, major, minor, audio_index, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    // Unlike the resolution read, an unknown channel leaves the out-parameters as they were.
    if (!r) return CM_ERROR_NOT_FOUND;
    pids[0] = r->audio_pid;
    pids[1] = r->video_pid;
    pids[2] = r->pcr_pid;
    *stream_data = r->stream_data;
    *audio_type = r->audio_type;
    *audio_index = r->audio_index;
    return 0;
  });
}
