// The channel map's records in memory: instances, the sorted halves, the
// lookups by number and by program, the walks by property and the public
// reads.
#include <cstring>
#include <new>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Holds the channel records of an instance in one array sorted by number, with the antenna
// channels in front and the cable channels behind. Beside it lies an array of record indices
// sorted by physical channel and program number, and favourite lists that also hold record
// indices. cm_insert_channel therefore has to correct every stored index and the current pointer
// whenever it moves records. Lookups and walks work on the half the current medium selects and
// remember the last position in a cache that they check before use. The public reads take the map
// mutex; the helpers beginning with cm_ take no lock themselves.
CM_INSTANCE g_instances[CM_MAX_INSTANCES];
// Makes the first cm_create_instance clear the table and call cm_store_first_start; cm_host_forget
// sets it again.
bool g_first_start = true;

template <typename T>
T* alloc_zeroed(int32_t count) {
  // The trailing parentheses zero the elements. A count of 0 still allocates one element, so a
  // null result means that memory ran out.
  return new (std::nothrow) T[count > 0 ? count : 1]();
}

// The lists' entries point into favorite_storage and are not freed on their own.
void free_map(CM_MAP* map) {
  if (!map) return;
  Ace_DeleteMutex(&map->mutex);
  delete[] map->records;
  delete[] map->program_index;
  delete[] map->pending;
  delete[] map->favorite_storage;
  delete map;
}

// The record range [lo, hi) of a half.
void half_range(const CM_MAP* map, int32_t cable, int32_t* lo, int32_t* hi) {
  // The halves meet at antenna_count. With antenna_count 3 and last_index 4 the antenna half is
  // [0, 3) and the cable half [3, 5). An empty half has lo equal to hi.
  if (cable) {
    *lo = map->antenna_count;
    *hi = map->last_index + 1;
  } else {
    *lo = 0;
    *hi = map->antenna_count;
  }
}

void medium_range(const CM_MAP* map, int32_t* lo, int32_t* hi) {
  half_range(map, cm_medium_is_cable(map->medium), lo, hi);
}

// Mind the sign: the result is positive when the key comes after the record, as the key is the
// first operand.
int32_t compare_key(const CM_VIRTUAL_CHANNEL& r, int32_t major, int32_t minor) {
  return cm_compare_numbers(major, minor, r.major, r.minor);
}

// The first position of [lo, hi) whose record is not before the key.
int32_t lower_bound(const CM_MAP* map, int32_t lo, int32_t hi, int32_t major, int32_t minor) {
  // With records 5-1, 7-1, 9-1 and key 7-1, mid 1 sets hi to 1, mid 0 sets lo to 1, and 1 is
  // returned. If the whole range lies before the key, the result is hi, which callers must not
  // read as a record.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (compare_key(map->records[mid], major, minor) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// A minor of -1 is a wildcard and -2 a real minor. A major of -1 is valid together with a minor of
// -1 alone, so (-1, 3) is refused.
bool valid_lookup_key(int32_t major, int32_t minor) {
  if (major < -1 || minor < -2) return false;
  if (major == -1 && minor != -1) return false;
  return true;
}

// The order of program_index: antenna before cable, then physical channel, then program number. As
// antenna comes first here too, the range of a half is the same in both arrays.
int32_t program_compare(const CM_VIRTUAL_CHANNEL& a, const CM_VIRTUAL_CHANNEL& b) {
  const int32_t h = cm_compare_medium(cm_is_cable_channel(&a), cm_is_cable_channel(&b));
  if (h != 0) return h;
  if (a.physical_channel != b.physical_channel) return a.physical_channel > b.physical_channel ? 1 : -1;
  if (a.data.program_number != b.data.program_number) return a.data.program_number > b.data.program_number ? 1 : -1;
  return 0;
}

// The neighbour of a position within [lo, hi), wrapping at its ends.
int32_t step_in(int32_t i, int32_t lo, int32_t hi, int32_t forward) {
  // In [3, 5) the step forward from 4 gives 3 and the step back from 3 gives 4. The range must not
  // be empty.
  if (forward) return i + 1 >= hi ? lo : i + 1;
  return i - 1 < lo ? hi - 1 : i - 1;
}

// Finds the neighbour of a number that need not exist. With records 5-1 and 7-1, key 6-1 gives 7-1
// forwards and 5-1 backwards; beyond either end it wraps.
int32_t channel_beside(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out, int32_t forward) {
  CM_MAP* map = inst->map;
  if (key->major < 0 || key->minor < -2) return CM_ERROR_NOT_FOUND;
  int32_t lo, hi;
  medium_range(map, &lo, &hi);
  if (lo >= hi) return CM_ERROR_NOT_FOUND;
  int32_t i;
  // The cache is a hint: it counts when it lies in the current half and its record still has the
  // key's number.
  if (map->cache >= lo && map->cache < hi && compare_key(map->records[map->cache], key->major, key->minor) == 0) {
    i = step_in(map->cache, lo, hi, forward);
  } else {
    const int32_t lb = lower_bound(map, lo, hi, key->major, key->minor);
    const bool exact = lb < hi && compare_key(map->records[lb], key->major, key->minor) == 0;
    if (forward) {
      // If the key is missing, lb is already the next record; if it is there, the next one follows
      // it.
      i = exact ? lb + 1 : lb;
      if (i >= hi) i = lo;
    } else {
      // lb - 1 is the record before the key whether the key exists or not.
      i = lb - 1;
      if (i < lo) i = hi - 1;
    }
  }
  // Remembers the neighbour, so stepping on from it skips the search.
  map->cache = i;
  *out = &map->records[i];
  return 0;
}

// The walk of list 0 by property, forwards or backwards.
int32_t walk_map(CM_INSTANCE* inst, int32_t major, int32_t minor, CmChannelKey* key, uint32_t mask, uint32_t values,
                 uint32_t wrap, int32_t forward) {
  CM_MAP* map = inst->map;
  int32_t lo, hi;
  medium_range(map, &lo, &hi);
  if (lo >= hi) return CM_ERROR_NO_CHANNEL;
  // A full key names a channel the walk starts beside. A key with a wildcard starts at the found
  // record itself, which may then be the answer.
  const bool full = major != -1 && minor != -1;
  // Without wrapping, a key at or past the last record has nothing after it, and likewise
  // backwards at the first. This must be asked before channel_beside, which would wrap to the
  // other end.
  if (!wrap && full) {
    const CM_VIRTUAL_CHANNEL& end = map->records[forward ? hi - 1 : lo];
    const int32_t c = compare_key(end, major, minor);
    if (forward ? c >= 0 : c <= 0) return CM_ERROR_NO_CHANNEL;
  }
  const CmChannelKey k{major, minor};
  CM_VIRTUAL_CHANNEL* start = nullptr;
  if (!full) {
    if (cm_find_channel(inst, &k, &start) != 0) return CM_ERROR_NO_CHANNEL;
  } else if (channel_beside(inst, &k, &start, forward) != 0) {
    return CM_ERROR_NO_CHANNEL;
  }
  const int32_t s = cm_record_index(inst, start);
  // step_in wraps at the ends, so without wrap the walk is over when it arrives at the far end: at
  // lo going forwards, at hi - 1 going backwards. With wrap it ends on returning to its start, so
  // the channel of the key itself is tested last.
  const int32_t stop = wrap ? s : (forward ? lo : hi - 1);
  const bool one_major = minor == -1 && major != -1;
  int32_t i = s;
  for (;;) {
    const CM_VIRTUAL_CHANNEL& r = map->records[i];
    if (cm_match_properties(&r, mask, values)) {
      *key = {r.major, r.minor};
      return 0;
    }
    i = step_in(i, lo, hi, forward);
    // Channels of one major lie next to each other, so the first record with another major ends a
    // walk for (M, -1).
    if (one_major && map->records[i].major != major) return CM_ERROR_NO_CHANNEL;
    if (i == stop) return CM_ERROR_NO_CHANNEL;
  }
}

// The walk of favourite list n.
int32_t walk_list(CM_INSTANCE* inst, uint32_t n, int32_t major, int32_t minor, CmChannelKey* key, uint32_t mask,
                  uint32_t values, uint32_t wrap, int32_t forward) {
  // A list number above CM_FAVORITE_LISTS counts as empty and so answers CM_ERROR_NO_CHANNEL.
  const int32_t count = cm_list_count(inst, n);
  if (count == 0) return CM_ERROR_NO_CHANNEL;
  const bool full = major != -1 && minor != -1;
  if (!wrap && full) {
    const CM_VIRTUAL_CHANNEL* end = cm_list_entry(inst, n, forward ? count - 1 : 0);
    // The count is not 0 here, so cm_list_entry has a record to return.
    const int32_t c = compare_key(*end, major, minor);
    if (forward ? c >= 0 : c <= 0) return CM_ERROR_NO_CHANNEL;
  }
  // cm_list_step takes 0 for forwards, the reverse of the forward argument used here. Both calls
  // give a position in the list, not a record index.
  int32_t p = full ? cm_list_step(inst, n, major, minor, forward ? 0 : 1) : cm_list_find(inst, n, major, minor);
  if (p < 0) return CM_ERROR_NO_CHANNEL;
  const uint32_t list_mask = mask & ~1u;  // the active flag is not tested in favourite lists
  const bool one_major = minor == -1 && major != -1;
  // Counts the entries tested, which ends a wrapping walk after one round even when nothing
  // matches.
  for (int32_t tested = 0; tested < count; ++tested) {
    const CM_VIRTUAL_CHANNEL* r = cm_list_entry(inst, n, p);
    if (one_major && r->major != major) return CM_ERROR_NO_CHANNEL;
    if (cm_match_properties(r, list_mask, values)) {
      *key = {r->major, r->minor};
      return 0;
    }
    p += forward ? 1 : -1;
    if (p >= count || p < 0) {
      if (!wrap) return CM_ERROR_NO_CHANNEL;
      p = p < 0 ? count - 1 : 0;
    }
  }
  return CM_ERROR_NO_CHANNEL;
}

int32_t walk(uint32_t handle, uint32_t list, int32_t major, int32_t minor, CmChannelKey* key, uint32_t mask,
             uint32_t values, uint32_t wrap, int32_t forward) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  // A null key answers CM_ERROR_NO_CHANNEL here, not CM_ERROR_NULL_POINTER. Otherwise the key is
  // set to (-2, -2) first, and that is what a walk without a result leaves behind.
  if (!key) return CM_ERROR_NO_CHANNEL;
  *key = {-2, -2};
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard lock(&inst->map->mutex);
  if (list == 0) return walk_map(inst, major, minor, key, mask, values, wrap, forward);
  return walk_list(inst, list, major, minor, key, mask, values, wrap, forward);
}

// The common start of the public reads: the handle, the out-pointer, the
// lookup. Answers 0 with the instance locked by the caller's guard.
template <typename F>
int32_t with_channel(uint32_t handle, int32_t major, int32_t minor, const void* out, F f) {
  // Takes the map mutex and holds it until f has returned; the instance mutex is not taken and a
  // scan does not stop the reads. f gets null for an unknown channel and must not keep the record
  // pointer.
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  if (!out) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard lock(&inst->map->mutex);
  const CmChannelKey k{major, minor};
  CM_VIRTUAL_CHANNEL* r = nullptr;
  const int32_t found = cm_find_channel(inst, &k, &r);
  return f(inst, found == 0 ? r : nullptr);
}

// The physical data's modulation code for a CM modulation (0 for none).
uint32_t physical_modulation(int32_t code) {
  // A code without a case gives 0, which CM_GetVirtualChannelInfo reports as no valid modulation.
  switch (code) {
    case 1: return CM_MODULATION_NTSC;
    case 2: return CM_MODULATION_QAM64;
    case 3: return CM_MODULATION_QAM256;
    case 4: return CM_MODULATION_8VSB;
    case 7: return CM_MODULATION_AUTO;
    default: return 0;
  }
}

}  // namespace

// ---- Instances ---------------------------------------------------------------------

int32_t cm_create_instance(uint32_t map_id, int32_t capacity, uint32_t* handle) {
  if (g_first_start) {
    std::memset(static_cast<void*>(g_instances), 0, sizeof g_instances);
    cm_store_first_start(capacity);
    g_first_start = false;
  }
  // Set before the checks, so a failed start leaves the caller with a handle that is not valid.
  if (handle) *handle = 0xFFFFFFFFu;
  CM_INSTANCE* inst = &g_instances[0];
  // There is one usable slot, and a state other than 0 means it is taken. The upper limit exists
  // because the pending and favourite entries keep record indices in 16 bits.
  if (inst->state != 0 || capacity <= 0 || capacity > 0xFFFF) return 1;
  std::memset(static_cast<void*>(inst), 0, sizeof *inst);
  CM_MAP* map = new (std::nothrow) CM_MAP();
  if (!map) return 1;
  map->records = alloc_zeroed<CM_VIRTUAL_CHANNEL>(capacity);
  map->program_index = alloc_zeroed<int32_t>(capacity);
  map->pending = alloc_zeroed<uint16_t>(capacity);
  map->favorite_storage = alloc_zeroed<uint16_t>(capacity);
  // One bit per record, rounded up to whole bytes: 1000 records need 125 bytes, 1001 need 126.
  const int32_t bitmap_bytes = capacity / 8 + (capacity % 8 ? 1 : 0);
  inst->bitmap = alloc_zeroed<uint8_t>(bitmap_bytes);
  // Tested together, since deleting a null pointer does nothing. The state is still 0, so the slot
  // stays free for another attempt.
  if (!map->records || !map->program_index || !map->pending || !map->favorite_storage || !inst->bitmap) {
    delete[] inst->bitmap;
    inst->bitmap = nullptr;
    free_map(map);
    return 1;
  }
  Ace_CreateMutex(&map->mutex);
  map->capacity = capacity;
  map->normal_quota = capacity;
  // -1 marks an empty map; the number of records is last_index + 1 throughout.
  map->last_index = -1;
  map->cache = -1;
  map->pending_last = -1;
  // The lists share one array of capacity entries. 1000 records and 15 lists give 66 places per
  // list, and the remaining 10 places stay unused.
  map->favorite_capacity = capacity / static_cast<int32_t>(CM_FAVORITE_LISTS);
  for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
    // List n starts at (n - 1) times the list capacity: with 66 places, list 1 at 0 and list 15 at
    // 924. favorites[0] gets no storage, as list 0 means the map itself.
    map->favorites[n].entries = map->favorite_storage + (n - 1) * map->favorite_capacity;
    map->favorites[n].cache = -1;
  }
  map->enabled = 1;
  // Starts as the identity, each word mapping to its own number.
  for (uint32_t i = 0; i < CM_MODULATION_MAP_WORDS; ++i) map->modulation_map[i] = static_cast<int32_t>(i);
  inst->bitmap_bytes = static_cast<uint16_t>(bitmap_bytes);
  inst->map = map;
  inst->map_id = map_id;
  inst->handle = ACE_MAKE_HANDLE(ACE_MODULE_CM, 0);
  Ace_CreateMutex(&inst->mutex);
  inst->thread_state = CM_THREAD_IDLE;
  inst->current_key = inst->requested_key = {-2, -2};
  // Set after everything else, because cm_instance gives the instance out as soon as the state is
  // not 0.
  inst->state = CM_LIFE_INITIALISED;
  if (handle) *handle = inst->handle;
  return 0;
}

// Takes no lock before it deletes both mutexes, so no other call may still be using the instance.
// Clearing the slot sets the state to 0 and allows a new cm_create_instance; an unknown handle is
// ignored.
void cm_destroy_instance(uint32_t handle) {
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return;
  free_map(inst->map);
  delete[] inst->bitmap;
  Ace_DeleteMutex(&inst->mutex);
  std::memset(static_cast<void*>(inst), 0, sizeof *inst);
}

// Goes back to the state before the first start, so the next cm_create_instance calls
// cm_store_first_start again.
void cm_host_forget() {
  for (CM_INSTANCE& inst : g_instances) {
    if (inst.state != 0) cm_destroy_instance(inst.handle);
  }
  g_first_start = true;
}

CM_INSTANCE* cm_instance(uint32_t handle) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return nullptr;
  const uint32_t i = ACE_HANDLE_INSTANCE(handle);
  // The range test has to come first, as the other two index the table.
  if (i >= CM_MAX_INSTANCES || g_instances[i].state == 0 || !g_instances[i].map) return nullptr;
  return &g_instances[i];
}

// ---- Record tests ---------------------------------------------------------------------

int32_t cm_medium_is_cable(int32_t medium) {
  // Other values, 0 and 5 among them, count as antenna.
  return medium == 1 || medium == 2 || medium == 3 || medium == 4 || medium == 6;
}

// Compares without subtracting, so large numbers cannot overflow. A minor of -2 sorts before 0,
// which puts 5-(-2) ahead of 5-1.
int32_t cm_compare_numbers(int32_t major_a, int32_t minor_a, int32_t major_b, int32_t minor_b) {
  if (major_a != major_b) return major_a > major_b ? 1 : -1;
  if (minor_a != minor_b) return minor_a > minor_b ? 1 : -1;
  return 0;
}

int32_t cm_compare_medium(int32_t a_is_cable, int32_t b_is_cable) {
  if (!a_is_cable && b_is_cable) return -1;
  if (a_is_cable && !b_is_cable) return 1;
  return 0;
}

int32_t cm_is_cable_channel(const CM_VIRTUAL_CHANNEL* r) { return (r->data.flags & CM_FLAG_CABLE) != 0; }

// The status word counts when CM_FLAG_STATUS is set, so a record without it is neither analogue
// nor digital.
int32_t cm_is_analog(const CM_VIRTUAL_CHANNEL* r) {
  return (r->data.flags & CM_FLAG_STATUS) && (r->data.status & CM_STATUS_SERVICE_MASK) == CM_SERVICE_ANALOG;
}

int32_t cm_is_digital(const CM_VIRTUAL_CHANNEL* r) {
  if (!(r->data.flags & CM_FLAG_STATUS)) return 0;
  const uint32_t t = r->data.status & CM_STATUS_SERVICE_MASK;
  return t == CM_SERVICE_DIGITAL_TV || t == CM_SERVICE_AUDIO_ONLY || t == CM_SERVICE_DATA;
}

int32_t cm_is_hidden(const CM_VIRTUAL_CHANNEL* r) {
  return (r->data.flags & CM_FLAG_STATUS) && (r->data.status & CM_STATUS_HIDDEN);
}

int32_t cm_is_reserved_quota(const CM_VIRTUAL_CHANNEL* r) { return (r->data.flags & CM_FLAG_RESERVED_QUOTA) != 0; }

// expected must lie within mask; a bit outside it can never match.
int32_t cm_test_bits(uint32_t value, uint32_t mask, uint32_t expected) { return (value & mask) == expected; }

// mask chooses the properties to test and values says which way; the meaning of a 0 differs from
// property to property. Mask 5 with values 4 accepts channels that are active and hidden.
int32_t cm_match_properties(const CM_VIRTUAL_CHANNEL* r, uint32_t mask, uint32_t values) {
  if (mask & 1u) {
    // Reads the other way round from the flag: value 0 accepts active channels, value 1 rejects
    // them.
    if ((values & 1u) ? r->active == 1 : r->active == 0) return 0;
  }
  const uint32_t status = r->data.status;
  struct StatusBit {
    uint32_t mask_bit;
    uint32_t status_bit;
    bool set_for_value_0;  // what value 0 accepts
  };
  static constexpr StatusBit kBits[] = {
      {1u << 1, CM_STATUS_SCRAMBLED, true},
      {1u << 2, CM_STATUS_HIDDEN, false},
      {1u << 3, CM_STATUS_NOT_IN_GUIDE, false},
  };
  for (const StatusBit& b : kBits) {
    if (!(mask & b.mask_bit)) continue;
    const bool set = (status & b.status_bit) != 0;
    // For the scrambled bit, value 0 asks for scrambled channels and value 1 for the others. For
    // the hidden and not-in-guide bits, value 0 asks for a clear bit and value 1 for a set one.
    const bool want_set = (values & b.mask_bit) ? !b.set_for_value_0 : b.set_for_value_0;
    if (set != want_set) return 0;
  }
  if (mask & (1u << 4)) {
    // Value 1 asks for analogue, value 0 for digital. A record without a status word fails both.
    if ((values & (1u << 4)) ? !cm_is_analog(r) : !cm_is_digital(r)) return 0;
  }
  return 1;
}

// ---- Lookups ----------------------------------------------------------------------------

int32_t cm_record_index(const CM_INSTANCE* inst, const CM_VIRTUAL_CHANNEL* r) {
  // r must point into this map's records.
  return static_cast<int32_t>(r - inst->map->records);
}

int32_t cm_find_channel(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out) {
  CM_MAP* map = inst->map;
  if (!valid_lookup_key(key->major, key->minor)) return CM_ERROR_NOT_FOUND;
  int32_t lo, hi;
  medium_range(map, &lo, &hi);
  if (lo >= hi) return CM_ERROR_NOT_FOUND;
  // After valid_lookup_key this can just be (-1, -1), which means the first record of the current
  // half.
  if (key->major == -1) {
    map->cache = lo;
    *out = &map->records[lo];
    return 0;
  }
  // -2 is the lowest minor the key check allows, so searching for (M, -2) lands on the first
  // record of major M. With 4-1, 5-1 and 5-3 the key (5, -1) finds position 1, which is 5-1.
  const int32_t minor = key->minor == -1 ? -2 : key->minor;
  if (map->cache >= lo && map->cache < hi && compare_key(map->records[map->cache], key->major, minor) == 0) {
    *out = &map->records[map->cache];
    return 0;
  }
  const int32_t lb = lower_bound(map, lo, hi, key->major, minor);
  int32_t found = -1;
  if (lb < hi && compare_key(map->records[lb], key->major, minor) == 0) {
    found = lb;
  } else if (key->minor == -1 && lb < hi && map->records[lb].major == key->major) {
    // (M, -1): the lowest minor of major M; the search stays within the half.
    found = lb;
  }
  if (found < 0) {
    // A miss drops the remembered position, so the next lookup searches afresh.
    map->cache = -1;
    return CM_ERROR_NOT_FOUND;
  }
  map->cache = found;
  *out = &map->records[found];
  return 0;
}

int32_t cm_find_by_program(CM_INSTANCE* inst, uint32_t physical, uint32_t program, CM_VIRTUAL_CHANNEL** out) {
  CM_MAP* map = inst->map;
  const int32_t cable = cm_medium_is_cable(map->medium);
  int32_t lo, hi;
  medium_range(map, &lo, &hi);  // program-index positions: antenna first, as the records
  if (lo >= hi) return CM_ERROR_NOT_FOUND;
  // Just the three properties program_compare reads are filled in. The cable flag has to match the
  // half, or the probe would sort outside the searched range.
  CM_VIRTUAL_CHANNEL probe{};
  probe.physical_channel = static_cast<uint16_t>(physical);
  probe.data.program_number = static_cast<uint16_t>(program);
  probe.data.flags = cable ? CM_FLAG_CABLE : 0;
  // The cache holds a record index, not a program_index position, and is shared with the lookups
  // by number, so one kind of lookup can speed up the other.
  if (map->cache >= lo && map->cache < hi && program_compare(map->records[map->cache], probe) == 0) {
    *out = &map->records[map->cache];
    return 0;
  }
  int32_t a = lo, b = hi - 1;
  // Both bounds are inclusive here, unlike in lower_bound.
  while (a <= b) {
    const int32_t mid = a + (b - a) / 2;
    // The search runs over program_index, and what it finds there is the index of the record.
    const int32_t c = program_compare(probe, map->records[map->program_index[mid]]);
    if (c == 0) {
      map->cache = map->program_index[mid];
      *out = &map->records[map->cache];
      return 0;
    }
    if (c > 0) {
      a = mid + 1;
    } else {
      b = mid - 1;
    }
  }
  map->cache = -1;
  return CM_ERROR_NOT_FOUND;
}

// Wraps within the half: after its last channel comes its first. The key need not exist.
int32_t cm_channel_after(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out) {
  return channel_beside(inst, key, out, 1);
}

int32_t cm_channel_before(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out) {
  return channel_beside(inst, key, out, 0);
}

int32_t cm_first_in_medium(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out) {
  int32_t lo, hi;
  medium_range(inst->map, &lo, &hi);
  if (lo >= hi) return CM_ERROR_NOT_FOUND;
  *out = &inst->map->records[lo];
  return 0;
}

int32_t cm_last_in_medium(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out) {
  int32_t lo, hi;
  medium_range(inst->map, &lo, &hi);
  if (lo >= hi) return CM_ERROR_NOT_FOUND;
  *out = &inst->map->records[hi - 1];
  return 0;
}

// Looks at the whole map, both halves, whereas cm_first_in_medium stays within the current one.
int32_t cm_first_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out) {
  if (inst->map->last_index < 0) return CM_ERROR_NOT_FOUND;
  *out = &inst->map->records[0];
  return 0;
}

int32_t cm_last_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out) {
  if (inst->map->last_index < 0) return CM_ERROR_NOT_FOUND;
  *out = &inst->map->records[inst->map->last_index];
  return 0;
}

int32_t cm_next_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out) {
  if (inst->map->last_index < 0) return CM_ERROR_NOT_FOUND;
  *out = &inst->map->records[step_in(cm_record_index(inst, r), 0, inst->map->last_index + 1, 1)];
  return 0;
}

int32_t cm_prev_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out) {
  if (inst->map->last_index < 0) return CM_ERROR_NOT_FOUND;
  *out = &inst->map->records[step_in(cm_record_index(inst, r), 0, inst->map->last_index + 1, 0)];
  return 0;
}

int32_t cm_current_is_valid(const CM_INSTANCE* inst) {
  const CM_MAP* map = inst->map;
  if (map->last_index < 0 || !map->current) return 0;
  // Turns the pointer into an index, so a pointer beyond the records in use is not taken for a
  // current channel.
  const int32_t i = static_cast<int32_t>(map->current - map->records);
  return i >= 0 && i <= map->last_index;
}

// Concerns the normal quota; the reserved quota may still have room.
int32_t cm_map_is_full(const CM_INSTANCE* inst) { return inst->map->normal_quota == 0; }

int32_t cm_get_medium_code(const CM_INSTANCE* inst, int32_t* out) {
  *out = inst->map->medium;
  return 0;
}

uint32_t cm_physical_index(uint32_t physical, int32_t cable) {
  // Low cable channels are moved up by CM_CABLE_PHYSICAL_BASE, which gives them entries apart from
  // the antenna channels with the same number. Other numbers pass unchanged, so callers must
  // compare the result with CM_PHYSICAL_ENTRIES.
  return cable && physical < CM_STORED_PHYSICAL_ENTRIES ? physical + CM_CABLE_PHYSICAL_BASE : physical;
}

// ---- Insertion ------------------------------------------------------------------------

void cm_fill_channel(int32_t is_new, CM_VIRTUAL_CHANNEL* r, int32_t major, int32_t minor, uint32_t physical,
                     uint32_t batch, const CM_CHANNEL_DATA* data) {
  r->major = major;
  r->minor = minor;
  r->physical_channel = static_cast<uint16_t>(physical);
  r->data = *data;
  r->pending = 0;
  r->update_batch = batch;
  // An update of an existing channel leaves the active flag alone, so a channel that was switched
  // off stays off.
  if (is_new) r->active = 1;
}

CM_VIRTUAL_CHANNEL* cm_insert_channel(CM_INSTANCE* inst, int32_t major, int32_t minor, uint32_t physical,
                                      uint32_t batch, const CM_CHANNEL_DATA* data, int32_t skip_duplicate_check) {
  CM_MAP* map = inst->map;
  // The half follows from the flags in the data, not from the current medium, so a channel can be
  // added to the half that is not in use.
  const int32_t cable = (data->flags & CM_FLAG_CABLE) != 0;
  const int32_t reserved = (data->flags & CM_FLAG_RESERVED_QUOTA) != 0;
  int32_t lo, hi;
  half_range(map, cable, &lo, &hi);
  const int32_t pos = lower_bound(map, lo, hi, major, minor);
  // The three refusals come before the first change, so a null result leaves the map as it was. A
  // caller that skips this test must know that the number is new in its half.
  if (!skip_duplicate_check && pos < hi && compare_key(map->records[pos], major, minor) == 0) return nullptr;
  if (map->last_index >= 0 && map->last_index + 1 >= map->capacity) return nullptr;
  if ((reserved ? map->reserved_quota : map->normal_quota) == 0) return nullptr;

  const int32_t end = map->last_index + 1;
  if (pos < end) {
    // Makes room at pos. Pointers to records at or after pos that were taken earlier now show the
    // channel one place lower, so callers must not use them any more.
    std::memmove(static_cast<void*>(&map->records[pos + 1]), &map->records[pos],
                 static_cast<size_t>(end - pos) * sizeof(CM_VIRTUAL_CHANNEL));
    // From here on, what refers to a record at or after pos follows it one place up. Inserting at
    // 2 into five records turns the stored indices 2, 3 and 4 into 3, 4 and 5.
    if (map->current && map->current >= &map->records[pos]) ++map->current;
    if (map->cache >= pos) ++map->cache;
    for (int32_t i = 0; i <= map->pending_last; ++i) {
      if (map->pending[i] >= pos) ++map->pending[i];
    }
    for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
      CmFavoriteList& l = map->favorites[n];
      // The entries keep their order, since those from pos up move by the same amount.
      for (uint16_t i = 0; i < l.count; ++i) {
        if (l.entries[i] >= pos) ++l.entries[i];
      }
    }
  }
  ++map->last_index;

  CM_VIRTUAL_CHANNEL* r = &map->records[pos];
  // The slot still holds the record that was moved up, so its favourites, lock word and slot
  // number have to go.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->audio_pid = r->video_pid = r->pcr_pid = CM_NO_PID;
  cm_fill_channel(1, r, major, minor, physical, batch, data);

  // Also moves the start of the cable half, which now begins one record later.
  if (!cable) ++map->antenna_count;
  // Reserved channels use up their own quota and stay out of the channel counts, including those
  // per physical channel.
  if (reserved) {
    --map->reserved_quota;
  } else {
    ++map->normal_count;
    const uint32_t e = cm_physical_index(physical, cable);
    if (e < CM_PHYSICAL_ENTRIES) ++map->physical[e].channels;
    if (cm_is_hidden(r)) {
      ++map->hidden_count;
      if (e < CM_PHYSICAL_ENTRIES) ++map->physical[e].hidden;
    }
    --map->normal_quota;
  }

  // The program index: entries at or above the new index move up; the new
  // one goes before the first entry that belongs after it.
  int32_t at = end;
  // Has to run before the search below, as the records have already moved. With pos 1 the index 0,
  // 2, 1 becomes 0, 3, 2.
  for (int32_t i = 0; i < end; ++i) {
    if (map->program_index[i] >= pos) ++map->program_index[i];
  }
  for (int32_t i = 0; i < end; ++i) {
    // Strictly greater, so a new channel goes behind existing ones with the same physical channel
    // and program number. Without a greater entry it is appended at end.
    if (program_compare(map->records[map->program_index[i]], *r) > 0) {
      at = i;
      break;
    }
  }
  std::memmove(&map->program_index[at + 1], &map->program_index[at], static_cast<size_t>(end - at) * sizeof(int32_t));
  map->program_index[at] = pos;
  return r;
}

// ---- Favourite-list helpers ---------------------------------------------------------------

int32_t cm_list_count(const CM_INSTANCE* inst, uint32_t n) {
  // List 0 is the whole map, both halves together.
  if (n == 0) return inst->map->last_index + 1;
  if (n > CM_FAVORITE_LISTS) return 0;
  return inst->map->favorites[n].count;
}

CM_VIRTUAL_CHANNEL* cm_list_entry(CM_INSTANCE* inst, uint32_t n, int32_t position) {
  // List 0 is not served here, although cm_list_count accepts it. A position outside the list also
  // gives null.
  if (n < 1 || n > CM_FAVORITE_LISTS) return nullptr;
  const CmFavoriteList& l = inst->map->favorites[n];
  if (position < 0 || position >= l.count) return nullptr;
  return &inst->map->records[l.entries[position]];
}

namespace {

// The first position of list l whose record is not before the key.
int32_t list_lower_bound(const CM_MAP* map, const CmFavoriteList& l, int32_t major, int32_t minor) {
  // Searches by number although the entries are sorted by record index. The two orders agree
  // within one half, so the list must hold channels of a single half.
  int32_t lo = 0, hi = l.count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (compare_key(map->records[l.entries[mid]], major, minor) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

// Returns a position in the list, or -1. The key may have wildcards as in cm_find_channel: (-1,
// -1) gives position 0 and (M, -1) the first entry of major M.
int32_t cm_list_find(CM_INSTANCE* inst, uint32_t n, int32_t major, int32_t minor) {
  if (n < 1 || n > CM_FAVORITE_LISTS || !valid_lookup_key(major, minor)) return -1;
  CM_MAP* map = inst->map;
  CmFavoriteList& l = map->favorites[n];
  if (l.count == 0) return -1;
  if (major == -1) return 0;
  const bool full = minor != -1;
  // The cached position is compared with the count before it is used, since the list may have
  // become shorter.
  if (full && l.cache >= 0 && l.cache < l.count && compare_key(map->records[l.entries[l.cache]], major, minor) == 0) {
    return l.cache;
  }
  const int32_t search_minor = full ? minor : -2;
  const int32_t lb = list_lower_bound(map, l, major, search_minor);
  int32_t found = -1;
  if (lb < l.count) {
    const CM_VIRTUAL_CHANNEL& r = map->records[l.entries[lb]];
    if (compare_key(r, major, search_minor) == 0 || (!full && r.major == major)) found = lb;
  }
  l.cache = found;
  return found;
}

int32_t cm_list_step(CM_INSTANCE* inst, uint32_t n, int32_t major, int32_t minor, int32_t direction) {
  // Wildcards are refused, as a step needs a definite number to start from.
  if (major < 0 || (minor < 0 && minor != -2)) return -1;
  if (n < 1 || n > CM_FAVORITE_LISTS) return -1;
  CM_MAP* map = inst->map;
  CmFavoriteList& l = map->favorites[n];
  if (l.count == 0) return -1;
  const int32_t forward = direction == 0;
  int32_t p;
  if (l.cache >= 0 && l.cache < l.count && compare_key(map->records[l.entries[l.cache]], major, minor) == 0) {
    p = step_in(l.cache, 0, l.count, forward);
  } else {
    const int32_t lb = list_lower_bound(map, l, major, minor);
    const bool exact = lb < l.count && compare_key(map->records[l.entries[lb]], major, minor) == 0;
    if (forward) {
      // Same rule as in channel_beside: a missing number steps to the entry that would follow it.
      // Stepping past the last entry goes back to position 0.
      p = exact ? lb + 1 : lb;
      if (p >= l.count) p = 0;
    } else {
      p = lb - 1;
      if (p < 0) p = l.count - 1;
    }
  }
  l.cache = p;
  return p;
}

int32_t cm_list_add(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, uint32_t n) {
  if (n < 1 || n > CM_FAVORITE_LISTS) return CM_ERROR_LIST;
  CM_MAP* map = inst->map;
  CmFavoriteList& l = map->favorites[n];
  // Entries are 16-bit record indices, kept in ascending order by the search for at below. Adding
  // record 5 to a list of 2 and 7 gives at 1 and the list 2, 5, 7.
  const uint16_t index = static_cast<uint16_t>(cm_record_index(inst, r));
  int32_t at = 0;
  while (at < l.count && l.entries[at] < index) ++at;
  // Asked before the capacity, so a channel already in a full list is no error.
  if (at < l.count && l.entries[at] == index) return 0;
  if (l.count >= map->favorite_capacity) return CM_ERROR_LIST;
  std::memmove(&l.entries[at + 1], &l.entries[at], static_cast<size_t>(l.count - at) * sizeof(uint16_t));
  l.entries[at] = index;
  ++l.count;
  // Keeps the cached position on the same channel after the entries from at on have moved up.
  if (l.cache >= at) ++l.cache;
  // The mask is set once the entry is in place; the refusals above leave it unchanged. Saving the
  // record is left to the caller.
  r->favorite_mask = static_cast<uint16_t>(r->favorite_mask | (1u << n));
  return 0;
}

int32_t cm_list_remove(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, uint32_t n) {
  if (n < 1 || n > CM_FAVORITE_LISTS) return CM_ERROR_LIST;
  // The mask decides about membership, so a channel without the bit costs no search.
  if (!(r->favorite_mask & (1u << n))) return 0;
  CmFavoriteList& l = inst->map->favorites[n];
  const uint16_t index = static_cast<uint16_t>(cm_record_index(inst, r));
  for (int32_t at = 0; at < l.count; ++at) {
    if (l.entries[at] != index) continue;
    std::memmove(&l.entries[at], &l.entries[at + 1], static_cast<size_t>(l.count - at - 1) * sizeof(uint16_t));
    --l.count;
    // A cached position on the removed entry is dropped, and one behind it moves down: after
    // removing position 2, a cached 4 becomes 3.
    if (l.cache == at) {
      l.cache = -1;
    } else if (l.cache > at) {
      --l.cache;
    }
    break;
  }
  // Cleared even when the loop found no entry, so the mask shows no membership afterwards.
  r->favorite_mask = static_cast<uint16_t>(r->favorite_mask & ~(1u << n));
  return 0;
}

// ---- Public reads ---------------------------------------------------------------------

int32_t CM_GetVirtualChannelInfo(uint32_t handle, int32_t major, int32_t minor, uint16_t* favorite_mask,
                                 CM_CHANNEL_DATA* data, CmPhysicalData* physical) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  // physical is optional, the other two results are not. They are cleared before the lookup, so a
  // later error leaves zeros.
  if (!favorite_mask || !data) return CM_ERROR_NULL_POINTER;
  *favorite_mask = 0;
  std::memset(data, 0, sizeof *data);
  if (physical) std::memset(physical, 0, sizeof *physical);
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard lock(&inst->map->mutex);
  CM_VIRTUAL_CHANNEL* r = nullptr;
  // (-2, -2) means the current channel; the lookup would refuse such a key.
  if (major == -2 && minor == -2) {
    if (!cm_current_is_valid(inst)) return CM_ERROR_NOT_FOUND;
    r = inst->map->current;
  } else {
    const CmChannelKey k{major, minor};
    if (cm_find_channel(inst, &k, &r) != 0) return CM_ERROR_NOT_FOUND;
  }
  *favorite_mask = r->favorite_mask;
  *data = r->data;
  if (!physical) return 0;
  physical->rf_channel = r->physical_channel;
  // For the current channel the tuner is asked for the real frequency and format. If it gives no
  // answer, just the channel number is filled in and the call still returns 0.
  if (r == inst->map->current) {
    uint32_t frequency = 0, format = 0;
    if (BCM_GetFrequency(inst->tuner, &frequency, &format) == 0) {
      *physical = {r->physical_channel, 1, frequency, 1, format};
    }
    return 0;
  }
  // A reserved channel gets its channel number and no modulation, without an error.
  if (cm_is_reserved_quota(r)) return 0;
  int32_t code = 0;
  cm_get_modulation(inst, r->physical_channel, 1, &code);
  physical->modulation = physical_modulation(code);
  physical->modulation_valid = physical->modulation != 0;
  return 0;
}

int32_t CM_IsVirtualChannelAnalog(uint32_t handle, int32_t major, int32_t minor, int32_t* analog) {
  return with_channel(handle, major, minor, analog, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *analog = r ? cm_is_analog(r) : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_IsVirtualChannelDigital(uint32_t handle, int32_t major, int32_t minor, int32_t* digital) {
  return with_channel(handle, major, minor, digital, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *digital = r ? cm_is_digital(r) : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t CM_GetSourceID(uint32_t handle, int32_t major, int32_t minor, uint16_t* source_id) {
  return with_channel(handle, major, minor, source_id, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *source_id = 0;
    if (!r) return CM_ERROR_NOT_FOUND;
    // Tells an existing channel without a source ID from an unknown one; the result is 0 in both
    // cases.
    if (!(r->data.flags & CM_FLAG_SOURCE_ID)) return CM_ERROR_NO_SOURCE_ID;
    *source_id = r->data.source_id;
    return 0;
  });
}

int32_t cm_get_program_number(uint32_t handle, int32_t major, int32_t minor, uint16_t* program) {
  return with_channel(handle, major, minor, program, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *program = 0;
    if (!r) return CM_ERROR_NOT_FOUND;
    if (!(r->data.flags & CM_FLAG_PROGRAM_NUMBER)) return CM_ERROR_NO_PROGRAM;
    *program = r->data.program_number;
    return 0;
  });
}

// The return value says whether the channel exists, while the out-parameter says whether it is
// hidden.
int32_t CM_IsVirtualChannelValid(uint32_t handle, int32_t major, int32_t minor, int32_t* hidden) {
  return with_channel(handle, major, minor, hidden, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    *hidden = r ? cm_is_hidden(r) : 0;
    return r ? 0 : CM_ERROR_NOT_FOUND;
  });
}

int32_t cm_get_service_type(uint32_t handle, const CmChannelKey* key, int32_t* type) {
  // Checked before the handle, because the call below reads the key.
  if (!key) return CM_ERROR_NULL_POINTER;
  return with_channel(handle, key->major, key->minor, type, [&](CM_INSTANCE*, CM_VIRTUAL_CHANNEL* r) {
    // Unlike the reads above, an unknown channel leaves *type unchanged. An existing one without a
    // status word is reported as digital television, although cm_is_digital answers 0 for it.
    if (!r) return CM_ERROR_NOT_FOUND;
    *type = (r->data.flags & CM_FLAG_STATUS) ? static_cast<int32_t>(r->data.status & CM_STATUS_SERVICE_MASK)
                                             : static_cast<int32_t>(CM_SERVICE_DIGITAL_TV);
    return 0;
  });
}

int32_t cm_channel_keys(CM_INSTANCE* inst, uint32_t physical_channel, CmChannelKey* keys, int32_t expected) {
  const CM_MAP* map = inst->map;
  int32_t lo, hi;
  medium_range(map, &lo, &hi);
  auto counted = [&](const CM_VIRTUAL_CHANNEL& r) {
    return r.physical_channel == physical_channel && !cm_is_hidden(&r);
  };
  int32_t n = 0;
  for (int32_t i = lo; i < hi; ++i) n += counted(map->records[i]);
  // Writes keys just when the count equals expected, so an array sized by an earlier count is not
  // overrun if the map has changed since. The count is returned either way, and the caller can
  // compare.
  if (!keys || n != expected) return n;
  int32_t k = 0;
  for (int32_t i = lo; i < hi; ++i) {
    if (counted(map->records[i])) keys[k++] = {map->records[i].major, map->records[i].minor};
  }
  return n;
}

int32_t CM_GetChannelCount(uint32_t handle, uint32_t physical_channel, CmChannelKey** list, int32_t* count) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  if (!list || !count) return CM_ERROR_NULL_POINTER;
  *list = nullptr;
  *count = 0;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard lock(&inst->map->mutex);
  // The null array makes this a pure count. The mutex stays held until the second call, so both
  // see the same channels.
  const int32_t n = cm_channel_keys(inst, physical_channel, nullptr, -1);
  *count = n;
  if (n == 0) return 0;
  CmChannelKey* keys = static_cast<CmChannelKey*>(VyrCore_MemAlloc(static_cast<uint32_t>(n) * sizeof(CmChannelKey)));
  // Without memory the call still answers 0 with the count set, so callers must test the list as
  // well. Otherwise the allocated list passes to the caller.
  if (!keys) return 0;
  cm_channel_keys(inst, physical_channel, keys, n);
  *list = keys;
  return 0;
}

int32_t CM_GetNextVirtualChannelByProperty(uint32_t handle, uint32_t list, int32_t major, int32_t minor,
                                           CmChannelKey* key, uint32_t mask, uint32_t values, uint32_t wrap) {
  // The final 1 walks forwards; CM_GetPreviousVirtualChannelByProperty passes 0 for the same walk
  // backwards.
  return walk(handle, list, major, minor, key, mask, values, wrap, 1);
}

int32_t CM_GetPreviousVirtualChannelByProperty(uint32_t handle, uint32_t list, int32_t major, int32_t minor,
                                               CmChannelKey* key, uint32_t mask, uint32_t values, uint32_t wrap) {
  return walk(handle, list, major, minor, key, mask, values, wrap, 0);
}
