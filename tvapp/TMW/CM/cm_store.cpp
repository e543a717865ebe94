// The channel map's NVRAM file: a file header, one map area with its map
// header, 256 physical-channel entries and a slot per virtual channel,
// every block behind its own CRC-16. Records are written one by one as
// they change; the file ends after the last used slot.
#include <cstring>
#include <initializer_list>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/ace/ace_crc.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {

// Keeps the channel map file in step with the map in memory. One shared state names the file in
// use, whether it may be written, and a cached copy of its file header; the public entries set it
// before any other call, and the helpers below work on whatever it names. Loading validates the
// file header, finds or creates the map area, reads the physical entries and then inserts the
// slots' channels. Saving takes a freed slot if there is one, otherwise the next unused slot, and
// the map header's count of used slots tells a later load how far to walk.
struct StoreState {
  BcmNvmId nvm_id = BCM_NVM_ID_CM;
  int32_t read_only = 0;
  CmFileHeader header{};
};
StoreState g_store;

uint32_t max_size() {
  uint32_t size = 0;
  BCM_NvmMaxSize(g_store.nvm_id, &size);
  return size;
}

// Ace_CheckCrc16 gives 0 for a match; this turns it into a plain true.
bool crc_ok(const void* data, uint32_t length, uint16_t stored) { return Ace_CheckCrc16(data, length, stored) == 0; }

uint32_t needed_area(int32_t capacity) {
  return static_cast<uint32_t>(capacity) * CM_SLOT_BYTES + CM_FIRST_SLOT_OFFSET;
}

// Whether the area at the instance's offset is the file's last.
bool last_area(const CM_INSTANCE* inst) {
  const CmFileHeader& h = g_store.header;
  // Without this case areas_held - 1 would wrap below zero. With one area held, any offset from
  // first_area upward counts as last.
  if (h.areas_held == 0) return true;
  return inst->area_offset >= h.first_area + h.area_size * (h.areas_held - 1u);
}

int32_t read_file_header() { return cm_store_read(0, &g_store.header, sizeof g_store.header); }

void set_bit(CM_INSTANCE* inst, uint32_t bit) {
  // Slots beyond the bitmap are ignored, and a bit already set is not counted again, so freeing a
  // slot twice leaves bitmap_count right. Slot 10, for example, is byte 1 with mask 4.
  if (bit / 8 >= inst->bitmap_bytes) return;
  const uint8_t m = static_cast<uint8_t>(1u << (bit % 8));
  if (inst->bitmap[bit / 8] & m) return;
  inst->bitmap[bit / 8] |= m;
  ++inst->bitmap_count;
}

// The half and the physical entry a stored channel needs: its modulation
// must be known unless the channel is a reserved-quota one.
bool on_usable_physical(const CM_INSTANCE* inst, const CM_VIRTUAL_CHANNEL& r) {
  if (cm_is_reserved_quota(&r)) return true;
  const uint32_t e = cm_physical_index(r.physical_channel, cm_is_cable_channel(&r));
  return e < CM_PHYSICAL_ENTRIES && inst->map->physical[e].modulation != 0;
}

void erase_and_free(CM_INSTANCE* inst, uint32_t offset) {
  cm_store_erase_slot(offset);
  cm_store_free_slot(inst, offset);
}

}  // namespace

uint32_t cm_store_nvm_id() { return g_store.nvm_id; }
int32_t cm_store_read_only() { return g_store.read_only; }

int32_t cm_store_read(uint32_t offset, void* buffer, uint32_t length) {
  // The sum is taken in 64 bits so that an offset near the top of the 32-bit range cannot wrap
  // round and pass the check.
  if (static_cast<uint64_t>(offset) + length > max_size()) return CM_ERROR_IO;
  if (BCM_NvmRead(g_store.nvm_id, offset, buffer, length) != 0) return CM_ERROR_IO;
  return 0;
}

int32_t cm_store_write(uint32_t offset, const void* buffer, uint32_t length) {
  // On a read-only file a write reports success without touching anything, so callers carry on and
  // update their memory state as usual.
  if (g_store.read_only) return 0;
  if (static_cast<uint64_t>(offset) + length > max_size()) return CM_ERROR_IO;
  if (BCM_NvmWrite(g_store.nvm_id, offset, buffer, length) != 0) return CM_ERROR_IO;
  return 0;
}

// Returns 1 when the file can hold a map of this capacity. Besides checking, it refreshes
// g_store.header from the file, which cm_store_load relies on afterwards.
int32_t cm_store_validate_file(int32_t capacity) {
  const uint32_t max = max_size();
  const uint32_t need = needed_area(capacity);
  uint32_t size = 0;
  BCM_NvmSize(g_store.nvm_id, &size);
  // The first comparison must stay first: it keeps the subtraction in the second from wrapping
  // when the maximum size is smaller than a file header.
  if (max < CM_FILE_HEADER_BYTES || max - CM_FILE_HEADER_BYTES < need || size < CM_FILE_HEADER_BYTES) return 0;
  if (read_file_header() != 0) return 0;
  const CmFileHeader& h = g_store.header;
  return crc_ok(&h, 16, h.crc) && h.version == CM_FILE_VERSION && h.areas_held == 1 && h.area_size >= need &&
         h.area_size <= max - CM_FILE_HEADER_BYTES && h.first_area == CM_FILE_HEADER_BYTES;
}

void cm_store_format_file() {
  if (g_store.read_only) return;
  BCM_NvmTruncate(g_store.nvm_id, 0);
  CmFileHeader& h = g_store.header;
  // The new file holds one area but has none written yet. That difference is what makes the next
  // cm_store_load append a fresh map.
  h = {CM_FILE_VERSION, CM_FILE_HEADER_BYTES, max_size() - CM_FILE_HEADER_BYTES, 0, 1, 0, 0};
  h.crc = Ace_Crc16(&h, 16);
  cm_store_write(0, &h, sizeof h);
  Ace_NvmFlushFile(g_store.nvm_id);
}

void cm_store_first_start(int32_t capacity) {
  // The order matters: the loop leaves the last identifier selected, so BCM_NVM_ID_CM is the file
  // in use when this returns.
  for (BcmNvmId id : {BCM_NVM_ID_CM_CREATE_MAP, BCM_NVM_ID_CM}) {
    g_store.nvm_id = id;
    g_store.read_only = 0;
    if (!cm_store_validate_file(capacity)) cm_store_format_file();
  }
}

void cm_store_clear_free_slots(CM_INSTANCE* inst) {
  if (inst->bitmap) std::memset(inst->bitmap, 0, inst->bitmap_bytes);
  inst->bitmap_count = 0;
}

void cm_store_free_slot(CM_INSTANCE* inst, uint32_t offset) {
  // Turns away offsets before the first slot, among them 0, which marks a channel that has no
  // slot; the unsigned subtraction below would wrap on them.
  if (offset < inst->header.first_slot) return;
  set_bit(inst, (offset - inst->header.first_slot) / CM_SLOT_BYTES);
}

// Returns 1 with an offset, or 0 when the area is full. Freed slots go first, lowest offset first,
// and their bit is cleared at once. A new slot is only proposed: used_slots is left alone, and the
// caller raises it after the write has succeeded, as cm_store_save_channel does.
int32_t cm_store_alloc_slot(CM_INSTANCE* inst, uint32_t* offset, int32_t* is_new) {
  *is_new = 0;
  *offset = 0;
  if (inst->bitmap_count != 0) {
    for (uint32_t byte = 0; byte < inst->bitmap_bytes; ++byte) {
      if (!inst->bitmap[byte]) continue;
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if (!(inst->bitmap[byte] & (1u << bit))) continue;
        inst->bitmap[byte] = static_cast<uint8_t>(inst->bitmap[byte] & ~(1u << bit));
        --inst->bitmap_count;
        *offset = inst->header.first_slot + (byte * 8 + bit) * CM_SLOT_BYTES;
        return 1;
      }
    }
    inst->bitmap_count = 0;  // the count disagreed with the bits
  }
  if (inst->header.used_slots < inst->header.slots) {
    *offset = inst->header.first_slot + inst->header.used_slots * CM_SLOT_BYTES;
    *is_new = 1;
    return 1;
  }
  return 0;
}

int32_t cm_store_erase_slot(uint32_t offset) {
  CmSlot slot{};
  // One more than the right CRC can never match, even when 65535 wraps to 0. A load therefore
  // rejects the slot at its CRC check and puts it back among the free ones.
  slot.crc = static_cast<uint16_t>(Ace_Crc16(slot.record, CM_STORED_RECORD_BYTES) + 1);
  return cm_store_write(offset, &slot, sizeof slot);
}

void cm_store_erase_slots(CM_INSTANCE* inst) {
  for (uint32_t i = 0; i < inst->header.slots; ++i) cm_store_erase_slot(inst->header.first_slot + i * CM_SLOT_BYTES);
}

int32_t cm_store_write_header(CM_INSTANCE* inst) {
  // Callers must set header_dirty after changing the header, or the change is not written.
  if (!inst->header_dirty) return 0;
  inst->header.crc = Ace_Crc16(&inst->header, 28);
  const int32_t r = cm_store_write(inst->area_offset, &inst->header, sizeof inst->header);
  inst->header_dirty = 0;
  return r;
}

int32_t cm_store_write_physical(CM_INSTANCE* inst, uint32_t n) {
  if (n >= CM_STORED_PHYSICAL_ENTRIES) return CM_ERROR_NULL_POINTER;
  // The header follows the map's medium here too, so a change of medium reaches the file before
  // the entry does.
  if (static_cast<uint32_t>(inst->map->medium) != inst->header.medium) {
    inst->header.medium = static_cast<uint32_t>(inst->map->medium);
    inst->header_dirty = 1;
    cm_store_write_header(inst);
  }
  CmStoredPhysical e{static_cast<uint32_t>(inst->map->physical[n].modulation), inst->map->physical[n].frequency, 0, 0};
  e.crc = Ace_Crc16(&e, 8);
  return cm_store_write(inst->header.physical_offset + n * CM_PHYSICAL_ENTRY_BYTES, &e, sizeof e);
}

// Writes the physical entries and the map header only. Virtual channels are stored one at a time
// by cm_store_save_channel.
int32_t cm_store_save_all(CM_INSTANCE* inst) {
  for (uint32_t n = 0; n < CM_STORED_PHYSICAL_ENTRIES; ++n) cm_store_write_physical(inst, n);
  if (static_cast<uint32_t>(inst->map->medium) != inst->header.medium) {
    inst->header.medium = static_cast<uint32_t>(inst->map->medium);
    inst->header_dirty = 1;
  }
  cm_store_write_header(inst);
  if (!g_store.read_only) Ace_NvmFlushFile(g_store.nvm_id);
  return 0;
}

int32_t cm_store_save_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, int32_t defer_header, int32_t flush) {
  // A changed medium is only marked here; it goes out with the next header write.
  if (static_cast<uint32_t>(inst->map->medium) != inst->header.medium) {
    inst->header.medium = static_cast<uint32_t>(inst->map->medium);
    inst->header_dirty = 1;
  }
  int32_t is_new = 0;
  // Zero can stand for "no slot yet" because offset 0 belongs to the file header. A channel that
  // has a slot is rewritten in place.
  if (r->nvram_slot == 0) {
    uint32_t offset = 0;
    if (!cm_store_alloc_slot(inst, &offset, &is_new)) return CM_ERROR_NO_SLOT;
    r->nvram_slot = offset;
  }
  CmSlot slot{};
  // The leading bytes of the record in memory are the stored format itself, so moving or resizing
  // fields there changes the file. cm_store_load copies them back the same way.
  std::memcpy(slot.record, r, CM_STORED_RECORD_BYTES);
  slot.crc = Ace_Crc16(slot.record, CM_STORED_RECORD_BYTES);
  const int32_t w = cm_store_write(r->nvram_slot, &slot, sizeof slot);
  if (w != 0) {
    // The slot was not written: a fresh one is not taken, a reused one is
    // free again, so that the next save tries anew.
    if (!is_new) cm_store_free_slot(inst, r->nvram_slot);
    r->nvram_slot = 0;
    return w;
  }
  if (is_new) {
    // Counted only after the write went through, so the count never covers an unwritten slot. With
    // defer_header set the caller must write the header later, since a load walks no further than
    // the stored count.
    ++inst->header.used_slots;
    inst->header_dirty = 1;
    if (!defer_header) cm_store_write_header(inst);
  }
  if (flush && !g_store.read_only) Ace_NvmFlushFile(g_store.nvm_id);
  return 0;
}

// Starts an empty map in the area at inst->area_offset, which must be set beforehand, as must the
// cached file header that gives the area size. Physical entries are written from the table in
// memory, which is not cleared here.
void cm_store_create_map(CM_INSTANCE* inst) {
  if (g_store.read_only) return;
  cm_store_clear_free_slots(inst);
  const uint32_t area = inst->area_offset;
  const uint32_t area_size = g_store.header.area_size;
  inst->header = {inst->map_id,
                  255,
                  (area_size - CM_FIRST_SLOT_OFFSET) / CM_SLOT_BYTES,
                  CM_STORED_PHYSICAL_ENTRIES,
                  CM_PHYSICAL_ENTRY_BYTES,
                  area + static_cast<uint32_t>(sizeof(CmMapHeader)),
                  0,
                  CM_SLOT_BYTES,
                  area + CM_FIRST_SLOT_OFFSET,
                  0,
                  0};
  inst->header_dirty = 1;
  // Set to the header's own value before the physical entries are written, otherwise
  // cm_store_write_physical would see a difference and put the old medium back.
  inst->map->medium = 255;
  cm_store_write_header(inst);
  for (uint32_t n = 0; n < CM_STORED_PHYSICAL_ENTRIES; ++n) cm_store_write_physical(inst, n);
  if (last_area(inst)) {
    // In the last area nothing follows the slots, so cutting the file there drops them all at
    // once. In an earlier area they have to be spoiled one by one to keep the data behind them.
    BCM_NvmTruncate(g_store.nvm_id, inst->header.first_slot);
  } else {
    cm_store_erase_slots(inst);
  }
  Ace_NvmFlushFile(g_store.nvm_id);
}

void cm_store_append_map(CM_INSTANCE* inst) {
  if (g_store.read_only) return;
  CmFileHeader& h = g_store.header;
  // The new area goes right behind those already written: with none written that is first_area
  // itself.
  inst->area_offset = h.first_area + h.area_size * h.areas_written;
  cm_store_create_map(inst);
  if (h.areas_written > 0) {
    const uint32_t previous_first_slot = h.first_area + h.area_size * (h.areas_written - 1u) + CM_FIRST_SLOT_OFFSET;
    for (uint32_t o = previous_first_slot; o + CM_SLOT_BYTES <= inst->area_offset; o += CM_SLOT_BYTES) {
      cm_store_erase_slot(o);
    }
  }
  ++h.areas_written;
  // The file header is rewritten only once every held area exists; until then the file still shows
  // the smaller count.
  if (h.areas_written == h.areas_held) {
    h.crc = Ace_Crc16(&h, 16);
    cm_store_write(0, &h, sizeof h);
    Ace_NvmFlushFile(g_store.nvm_id);
  }
}

// Returns 1 when the map is usable, including one newly created and empty, and 0 when it is not;
// CM_LoadChannelMap turns this round into 0 for success.
int32_t cm_store_load(CM_INSTANCE* inst, int32_t capacity, const CmLoadDescriptor* descriptor) {
  (void)descriptor;
  CM_MAP* map = inst->map;
  cm_store_clear_free_slots(inst);
  inst->header_dirty = 0;
  // The file in use must carry a sound header for this capacity.
  if (!cm_store_validate_file(capacity)) return 0;
  CmFileHeader& fh = g_store.header;

  if (fh.areas_written != fh.areas_held) {
    cm_store_append_map(inst);
    return 1;
  }

  // The area with a sound header of this map's identifier, else the first
  // damaged one, which is made new.
  bool found = false;
  int32_t bad_area = -1;
  for (uint32_t i = 0; i < fh.areas_written; ++i) {
    const uint32_t area = fh.first_area + i * fh.area_size;
    CmMapHeader h{};
    if (cm_store_read(area, &h, sizeof h) != 0) break;
    const bool ok = crc_ok(&h, 28, h.crc);
    if (ok && h.map_id == inst->map_id) {
      inst->header = h;
      inst->area_offset = area;
      found = true;
      break;
    }
    if (!ok && bad_area < 0) bad_area = static_cast<int32_t>(i);
  }
  if (!found) {
    // Every area read was sound but belongs to another map, or none could be read. Nothing is
    // overwritten and the load fails.
    if (bad_area < 0) return 0;
    inst->area_offset = fh.first_area + static_cast<uint32_t>(bad_area) * fh.area_size;
    cm_store_create_map(inst);
    return 1;
  }
  const CmMapHeader& h = inst->header;
  // The offsets used below hold only for these entry and slot sizes, so a header with other sizes,
  // too many used slots or an unknown medium leads to a new map.
  if (h.physical_entries != CM_STORED_PHYSICAL_ENTRIES || h.physical_size != CM_PHYSICAL_ENTRY_BYTES ||
      h.slot_size != CM_SLOT_BYTES || h.used_slots > capacity || (h.medium != 5 && h.medium != 6 && h.medium != 255)) {
    cm_store_create_map(inst);
    return 1;
  }

  // The physical entries have to come before the slots, because on_usable_physical looks up their
  // modulation.
  for (uint32_t n = 0; n < CM_STORED_PHYSICAL_ENTRIES; ++n) {
    CmStoredPhysical e{};
    const uint32_t offset = h.physical_offset + n * CM_PHYSICAL_ENTRY_BYTES;
    if (cm_store_read(offset, &e, sizeof e) != 0) return 0;
    if (!crc_ok(&e, 8, e.crc)) {
      CmStoredPhysical fresh{0, 0, 0, 0};
      fresh.crc = Ace_Crc16(&fresh, 8);
      // A damaged entry is replaced by a zeroed one with a valid CRC, and the load goes on with
      // the next.
      cm_store_write(offset, &fresh, sizeof fresh);
      continue;
    }
    map->physical[n].modulation = static_cast<int32_t>(e.modulation);
    map->physical[n].frequency = e.frequency;
  }

  // The slots. A slot that cannot be read, fails its CRC, lies on a
  // physical channel without modulation or cannot be inserted (its key is
  // taken, or there is no room) is freed and the walk goes on, so that one
  // bad slot never costs the channels stored after it.
  for (uint32_t i = 0; i < h.used_slots; ++i) {
    const uint32_t offset = h.first_slot + i * CM_SLOT_BYTES;
    CmSlot slot{};
    if (cm_store_read(offset, &slot, sizeof slot) != 0) {
      erase_and_free(inst, offset);
      continue;
    }
    if (!crc_ok(slot.record, CM_STORED_RECORD_BYTES, slot.crc)) {
      // No erase is needed here: the slot already fails its CRC, as erased slots do on purpose, so
      // it only joins the free ones.
      cm_store_free_slot(inst, offset);
      continue;
    }
    CM_VIRTUAL_CHANNEL stored{};
    std::memcpy(&stored, slot.record, CM_STORED_RECORD_BYTES);
    if (!on_usable_physical(inst, stored)) {
      erase_and_free(inst, offset);
      continue;
    }
    // Set for each channel ahead of its insertion, 6 for cable and 5 otherwise. After the loop the
    // header's value is put back.
    map->medium = cm_is_cable_channel(&stored) ? 6 : 5;
    CM_VIRTUAL_CHANNEL* r =
        cm_insert_channel(inst, stored.major, stored.minor, stored.physical_channel, 0, &stored.data, 0);
    if (!r) {
      erase_and_free(inst, offset);
      continue;
    }
    // Remembering the slot makes a later save overwrite it instead of taking another.
    r->nvram_slot = offset;
    r->favorite_mask = stored.favorite_mask;
    r->lock = stored.lock;
    r->active = stored.active;
    // Bit n stands for list n and bit 0 for none: a mask of 2 puts the channel on list 1 alone.
    for (uint32_t n = 1; n <= CM_FAVORITE_LISTS; ++n) {
      if (r->favorite_mask & (1u << n)) cm_list_add(inst, r, n);
    }
  }
  map->medium = static_cast<int32_t>(h.medium);
  if (last_area(inst)) {
    BCM_NvmTruncate(g_store.nvm_id, h.first_slot + h.used_slots * CM_SLOT_BYTES);
    Ace_NvmFlushFile(g_store.nvm_id);
  }
  return 1;
}

// ---- Public entries ------------------------------------------------------------------------

int32_t CM_LoadChannelMap(uint32_t handle, int32_t capacity, CmLoadDescriptor descriptor) {
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard lock(&inst->map->mutex);
  // The file and its write mode must be chosen before the load, since every read and write below
  // goes by g_store.
  g_store.nvm_id = static_cast<BcmNvmId>(descriptor.nvm_id);
  g_store.read_only = descriptor.read_only != 0;
  inst->map->no_add = static_cast<int32_t>(descriptor.no_add);
  if (cm_store_load(inst, capacity, &descriptor)) return 0;
  // A failed load may already have filled part of the physical table, so the table is reset and
  // the medium returns to 255, the value a new map starts with.
  inst->map->medium = 255;
  cm_reset_physical_table(inst);
  return 1;
}

int32_t CM_CreateChannelMap(uint32_t handle, uint32_t nvm_id) {
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  AceMutexGuard lock(&inst->map->mutex);
  g_store.nvm_id = static_cast<BcmNvmId>(nvm_id);
  // cm_store_create_map does nothing on a read-only file, so a mode left by an earlier load is
  // cleared first.
  g_store.read_only = 0;
  // The area size and first area come from this header, so without it no map is laid out.
  if (read_file_header() != 0) return 0;
  // A map never loaded has no area yet: it takes the file's first.
  if (inst->area_offset < g_store.header.first_area) inst->area_offset = g_store.header.first_area;
  cm_store_create_map(inst);
  return 0;
}
