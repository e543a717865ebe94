/*
 * Moves fixed-length records between NVM files and static RAM images, and picks single filters and
 * comb blocks out of larger files. Record calls start at record_of, which turns an id into image,
 * length and default file. Both loads end in check_record, while a store computes the check bytes
 * into the image before writing it. Lookups work on a cache the caller supplies: its header is
 * read on first use and steers later reads. Scaler lookups also share one key-table buffer,
 * refilled on every search.
 */
#include "tvapp/BCM/nvm/bcm_nvmdata.h"

#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/base/bcm_pending.h"

namespace {

// ---- The record table ---------------------------------------------------------------------

uint8_t g_bcm_record[BCM_NVRAM_BCM_LENGTH];
uint8_t g_dtt_av_record[BCM_NVRAM_DTT_AV_LENGTH];
uint8_t g_dtt_gamma_record[BCM_NVRAM_DTT_GAMMA_LENGTH];
uint8_t g_factory_record[BCM_NVRAM_FACTORY_LENGTH];

struct NvramRecord {
  uint8_t* image;
  // Zero means the record has no default file, and bcm_NVRAM_RestoreToDefault refuses it.
  uint8_t default_id;
  uint32_t length;
};

const NvramRecord* record_of(uint32_t id) {
  static const NvramRecord kRecords[] = {
      {nullptr, 0, 0},
      {g_bcm_record, 0, BCM_NVRAM_BCM_LENGTH},
      {g_dtt_av_record, BCM_NVM_ID_DTT_AV_DEFAULT, BCM_NVRAM_DTT_AV_LENGTH},
      {g_dtt_gamma_record, BCM_NVM_ID_DTT_GAMMA_DEFAULT, BCM_NVRAM_DTT_GAMMA_LENGTH},
      {g_factory_record, 0, BCM_NVRAM_FACTORY_LENGTH},
  };
  // Only the low eight bits choose the record, so 0x101 selects the same one as 1. Callers that
  // pass the id on to the NVM functions narrow it the same way.
  switch (static_cast<uint8_t>(id)) {
    case BCM_NVM_ID_BCM: return &kRecords[1];
    case BCM_NVM_ID_DTT_AV: return &kRecords[2];
    case BCM_NVM_ID_DTT_GAMMA: return &kRecords[3];
    case BCM_NVM_ID_FACTORY: return &kRecords[4];
    default: return nullptr;
  }
}

// Both bytes are equal, so the marker reads the same in either byte order. A store replaces it
// with a computed sequence.
constexpr uint16_t kNoCheck = 0xFEFE;

// Steps 3 and 4 of a load: the marker, else the check sequence.
int32_t check_record(const NvramRecord& r, const char* who) {
  // Last bytes 0x34, 0x12 give 0x1234. These two bytes are outside the checked range, which for
  // the board record is the first 12002 of 12004.
  uint16_t stored = static_cast<uint16_t>(r.image[r.length - 2] | (r.image[r.length - 1] << 8));
  if (stored == kNoCheck) return BCM_SUCCESS;
  if (bcm_fcs16_Check(r.image, r.length - 2, stored) != BCM_SUCCESS) {
    bcm_dbg_Print(BCM_DBG_WARN, "%s: checksum failed", who);
    return BCM_ERR_CHECKSUM;
  }
  return BCM_SUCCESS;
}

// ---- Little-endian fields of the files ---------------------------------------------------------

uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit. Reading by bytes also puts no alignment demand on p.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The key-table buffer shared by every scaler lookup; it only grows.
uint8_t* g_key_table = nullptr;
uint32_t g_key_table_size = 0;

// Growing discards the old contents, so the caller must refill the table afterwards. If the
// allocation fails, pointer and size both return to empty and the next call tries again.
bool grow_key_table(uint32_t size) {
  if (size <= g_key_table_size) return true;
  std::free(g_key_table);
  g_key_table = static_cast<uint8_t*>(std::malloc(size));
  g_key_table_size = g_key_table ? size : 0;
  return g_key_table != nullptr;
}

// The scaler header is four bytes longer than the front-end one because it takes in keyTableSize
// at byte 32.
constexpr uint32_t kScalerHeader = 36;
constexpr uint32_t kFrontEndHeader = 32;
constexpr uint32_t kScalerPreload = 400;
constexpr uint32_t kFrontEndPreload = 2580;
constexpr uint32_t kCombHeader = 16;
constexpr uint32_t kCombSteps = 33;

uint32_t at_most(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

// ---- Records -------------------------------------------------------------------------------

uint8_t* bcm_NVRAM_GetImage(uint32_t id) {
  const NvramRecord* r = record_of(id);
  return r ? r->image : nullptr;
}

uint32_t bcm_NVRAM_GetLength(uint32_t id) {
  const NvramRecord* r = record_of(id);
  return r ? r->length : 0;
}

int32_t bcm_NVRAM_Retrieve(uint32_t id) {
  const NvramRecord* r = record_of(id);
  if (!r) return BCM_ERR_NVM;
  id = static_cast<uint8_t>(id);
  // The size is tested before the read so that an empty file leaves the image untouched. After
  // this point the image is overwritten, even if the check then fails.
  if (bcm_NvmFileSize(id) == 0) return BCM_ERR_NVM;
  bcm_NvmRead(id, 0, r->image, r->length);  // a short file leaves zeros at the end
  return check_record(*r, "bcm_NVRAM_Retrieve");
}

int32_t bcm_NVRAM_RestoreToDefault(uint32_t id) {
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_NVRAM_RestoreToDefault: nvram_id %d", static_cast<int>(id));
  const NvramRecord* r = record_of(id);
  if (!r || r->default_id == 0) return BCM_ERR_NVM;
  uint32_t default_id = r->default_id;
  if (static_cast<uint8_t>(id) == BCM_NVM_ID_DTT_GAMMA) {
    // The gamma default of the fitted panel (types 5 to 15), else the generic one.
    uint32_t type = bcm_panel_GetType();
    // The panel defaults have consecutive ids in type order: type 8 gives the first id plus 3,
    // which is 43. Type 16 keeps the generic id 15.
    if (type >= 5 && type <= 15) default_id = BCM_NVM_ID_GAMMA_LG_32_60 + (type - 5);
    // The function name, the 105 and the path are fixed text, so they do not follow edits here. A
    // test matches the name and the number.
    bcm_dbg_Print(BCM_DBG_ALWAYS, "\n default_id = %d : %s:%d:%s \n", static_cast<int>(default_id),
                  "bcm_NVRAM_RestoreToDefault", 105, "tvapp/BCM/bcm_nvmdata.cpp");
  }
  bcm_NvmRead(default_id, 0, r->image, r->length);
  return check_record(*r, "bcm_NVRAM_RestoreToDefault");
}

int32_t bcm_NVRAM_Store(uint32_t id) {
  const NvramRecord* r = record_of(id);
  if (!r) return BCM_ERR_NVM;
  id = static_cast<uint8_t>(id);
  // The sequence goes into the image itself, so image and file hold the same bytes after a
  // successful store. It must be computed before the write and after the last change to the data.
  uint16_t fcs = bcm_fcs16_Calc(r->image, r->length - 2);
  r->image[r->length - 2] = static_cast<uint8_t>(fcs & 0xFF);
  r->image[r->length - 1] = static_cast<uint8_t>(fcs >> 8);
  int32_t written = bcm_NvmWrite(id, 0, r->image, r->length);
  // The file is the one record: a longer file (garbage, an older layout)
  // keeps nothing beyond it.
  if (written == BCM_SUCCESS && bcm_NvmSize(id) > r->length) written = bcm_NvmTruncate(id, r->length);
  // The flush runs even after a failed write or truncation, but the earlier error is the one
  // returned.
  int32_t flushed = bcm_NvmFlush(id);
  return written != BCM_SUCCESS ? written : flushed;
}

// ---- Filter files -----------------------------------------------------------------------------

bool LUT_Search_Dichotomy(const uint8_t* table, uint32_t tableSize, uint16_t key, uint16_t* filterNumber) {
  // Entries are four bytes each; a remainder of one to three bytes is ignored.
  const uint32_t n = tableSize / 4;
  if (n == 0 || !table) return false;
  auto key_at = [table](uint32_t i) { return le16(table + 4 * i); };
  auto found = [&](uint32_t i) {
    if (filterNumber) *filterNumber = le16(table + 4 * i + 2);
    return true;
  };
  // A single entry is compared directly, so a miss here prints no warning.
  if (n == 1) return key_at(0) == key && found(0);
  uint32_t low = 0;
  uint32_t high = n - 1;
  // With keys 3, 9, 20, 41, 42, a search for 10 probes entries 2, 0 and 1. Then low is 2 and high
  // is 1, the next probe is 0x80000001, and the search ends with the warning.
  uint32_t probe = (n - 1) / 2;
  uint32_t steps = 0;
  for (;;) {
    uint16_t k = key_at(probe);
    if (k == key) return found(probe);
    if (key > k) {
      low = probe + 1;
    } else {
      // At probe 0 this wraps to 0xFFFFFFFF; the next probe is then 0x7FFFFFFF, past the end of
      // any table, since n is below 2^30.
      high = probe - 1;
    }
    // Once the bounds cross, high - low wraps round and the probe lands
    // beyond the table.
    probe = low + (high - low) / 2;
    ++steps;
    if (probe >= n) {
      bcm_dbg_Print(BCM_DBG_WARN, "[LUT_Search_Dichotomy] WARNING!!! search index %lu > %lu\n",
                    static_cast<unsigned long>(probe), static_cast<unsigned long>(n));
      return false;
    }
    // Halving needs no more probes than this: for 5 entries the limit is 3, as 2^3 exceeds 5.
    if (static_cast<uint64_t>(n) < (uint64_t{1} << steps)) return false;
  }
}

int32_t RetrieveFilter(uint32_t filterId, void* cache, uint32_t cacheSize, uint32_t index) {
  const uint8_t id = static_cast<uint8_t>(filterId);
  const bool scaler = id >= BCM_NVM_ID_FLT_NHY && id <= 28;
  const bool front_end = id >= BCM_NVM_ID_FLT_AFE_FY && id <= 36;
  if (!scaler && !front_end) {
    bcm_dbg_Print(BCM_DBG_WARN, "[RetrieveFilter] Out of range, filter_id:%ud\n", static_cast<unsigned>(id));
    return BCM_ERR_NOT_NOW;
  }
  if (!cache || cacheSize < kBcmFilterData) return BCM_ERR_NOT_NOW;
  uint8_t* c = static_cast<uint8_t*>(cache);
  uint8_t* data = c + kBcmFilterData;
  const uint32_t room = cacheSize - kBcmFilterData;
  auto field = [c](size_t offset) { return le32(c + offset); };

  // A loaded header is used again without reading the file. The cache does not note which file it
  // came from, so it must be zeroed before it serves another id.
  if (field(offsetof(BcmFilterHeader, inited)) == 0) {
    if (scaler) {
      bcm_NvmRead(id, 0, c, kScalerHeader);
      // The key table's size comes from the header just read, so the order of these two reads
      // matters. The filter read at the end overwrites the start of this data.
      bcm_NvmRead(id, kScalerHeader + field(offsetof(BcmFilterHeader, keyTableSize)), data,
                  at_most(kScalerPreload, room));
    } else {
      bcm_NvmRead(id, 0, c, kFrontEndHeader);
      bcm_NvmRead(id, kFrontEndHeader, data, at_most(kFrontEndPreload, room));
    }
    // The flag comes from the file. While it is zero the header counts as not loaded, so the next
    // call reads the file again.
    if (field(offsetof(BcmFilterHeader, inited)) == 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "[RetrieveFilter] WARNING!!! File not initialize, check flag 'inited'!\n");
      return BCM_ERR_NOT_NOW;
    }
  }
  const uint32_t count = field(offsetof(BcmFilterHeader, filterCount));
  const uint32_t record_size = field(offsetof(BcmFilterHeader, recordSize));
  const uint32_t data_offset = field(offsetof(BcmFilterHeader, dataOffset));
  // For a scaler file index is a key, yet it is still held below the filter count: with 50
  // filters, key 50 is refused without a search.
  if (index >= count) {
    bcm_dbg_Print(BCM_DBG_WARN, "[RetrieveFilter] Out of range, Filter Index:%ld, Max:%ld\n", static_cast<long>(index),
                  static_cast<long>(count));
    return BCM_ERR_NOT_NOW;
  }
  // The file tells the record size: one that does not fit the caller's
  // data area is refused rather than written past it.
  if (record_size > room) {
    bcm_dbg_Print(BCM_DBG_WARN, "[RetrieveFilter] WARNING!!! record size %lu exceeds the cache, Max:%lu\n",
                  static_cast<unsigned long>(record_size), static_cast<unsigned long>(room));
    return BCM_ERR_NOT_NOW;
  }
  if (front_end) {
    // With data at 3000 and records of 200 bytes, filter 5 is read from byte 4000.
    bcm_NvmRead(id, data_offset + index * record_size, data, record_size);
    return BCM_SUCCESS;
  }
  // A key table larger than the file could be is not allocated for.
  const uint32_t key_table_size = field(offsetof(BcmFilterHeader, keyTableSize));
  // At least four bytes are requested, so the clearing of the first entry below has room even when
  // the key table is empty.
  if (key_table_size > bcm_NvmMaxSize(id) || !grow_key_table(key_table_size < 4 ? 4 : key_table_size)) {
    return BCM_ERR_NOT_NOW;
  }
  std::memset(g_key_table, 0, 4);
  bcm_NvmRead(id, kScalerHeader, g_key_table, key_table_size);
  uint16_t filter_number = 0;
  if (!LUT_Search_Dichotomy(g_key_table, key_table_size, static_cast<uint16_t>(index & 0xFFFF), &filter_number)) {
    bcm_dbg_Print(BCM_DBG_WARN, "[RetrieveFilter] WARNING!!! LUT_Search_Dichotomy error!!\n");
    return BCM_ERR_NOT_NOW;
  }
  // The filters follow the key table and four more bytes. With offset 64, a 20-byte table and
  // 96-byte records, filter 47 starts at 64 + 20 + 4 + 4512 = 4600.
  bcm_NvmRead(id, data_offset + key_table_size + 4 + filter_number * record_size, data, record_size);
  return BCM_SUCCESS;
}

// ---- Comb-filter settings --------------------------------------------------------------------------

int32_t RetrieveCombSetting(uint32_t variant, uint32_t group, uint32_t block, void* cache, uint32_t cacheSize) {
  variant = static_cast<uint8_t>(variant);
  group = static_cast<uint8_t>(group);
  block = static_cast<uint8_t>(block);
  // The four extra bytes are needed because the walk reads each block's head into the block area.
  if (!cache || cacheSize < kBcmCombBlock + 4) return BCM_ERR_NOT_NOW;
  uint8_t* c = static_cast<uint8_t*>(cache);
  uint8_t* area = c + kBcmCombBlock;
  const uint32_t room = cacheSize - kBcmCombBlock;
  if (le32(c + offsetof(BcmCombCacheHeader, loaded)) == 0) {
    bcm_NvmRead(BCM_NVM_ID_COMB_SETTING, 0, c, kCombHeader);
    const uint32_t one = 1;
    std::memcpy(c + offsetof(BcmCombCacheHeader, loaded), &one, 4);
  }
  uint32_t address = 20;
  uint32_t group_number = 0;
  uint32_t block_number = 0;
  // A step passes one block with all its variants, or one group end, so the limit also counts the
  // group ends.
  for (uint32_t steps = 0; steps < kCombSteps; ++steps) {
    // The head lands on the start of the area, so a block loaded earlier is damaged even when this
    // search finds nothing.
    if (bcm_NvmRead(BCM_NVM_ID_COMB_SETTING, address, area, 4) != BCM_SUCCESS) return BCM_ERR_NOT_NOW;
    const uint32_t count = le16(area + 2);
    if (count != 0) {
      const uint32_t length = 12 * count + 4;
      if (block_number == block && group_number == group) {
        // The file tells the length: a block larger than the caller's area
        // is refused rather than written past it.
        if (length > room) return BCM_ERR_NOT_NOW;
        // The three variants lie back to back with equal length. For a block at 156 with 3 entries
        // the length is 40, so variant 2 starts at 236.
        return bcm_NvmRead(BCM_NVM_ID_COMB_SETTING, address + variant * length, area, length) == BCM_SUCCESS
                   ? BCM_SUCCESS
                   : BCM_ERR_NOT_NOW;
      }
      address += 3 * length;
      ++block_number;
    } else {
      // A zero count is a four-byte group end, and block numbers restart after it.
      address += 4;
      ++group_number;
      block_number = 0;
    }
  }
  return BCM_ERR_NOT_NOW;
}
