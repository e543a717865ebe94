// NVRAM records and filter tables. A few NVM files are whole records kept
// in RAM images (the board settings, the two tuning-data files, the factory
// record), each sealed with the FCS-16 of its bytes in its last two bytes,
// low byte first; the stored value 0xFEFE marks a record valid without a
// check. The read-only filter and comb-setting files under /default are
// read piecemeal into caller-owned caches.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Records ---------------------------------------------------------------------------

enum : uint32_t {
  BCM_NVRAM_BCM_LENGTH = 12004,        // id 1, the board settings record
  BCM_NVRAM_DTT_AV_LENGTH = 69384,     // id 10, picture and sound tuning data
  BCM_NVRAM_DTT_GAMMA_LENGTH = 36884,  // id 14, gamma tuning data
  BCM_NVRAM_FACTORY_LENGTH = 2676,     // id 16, the factory record
};

// The record's RAM image and its length (null and 0 for an id without one).
uint8_t* bcm_NVRAM_GetImage(uint32_t id);
uint32_t bcm_NVRAM_GetLength(uint32_t id);

// Loads the record from its file into its RAM image: 0 (intact, or marked
// 0xFEFE), 4 (the file is empty or its size cannot be read; the image is
// left as it is; also an id without a record), 5 (the check failed; the
// image holds what was read).
int32_t bcm_NVRAM_Retrieve(uint32_t id);
// Loads the RAM image from the record's default file (for the gamma data
// the default of the panel type): 0 or 5 like the retrieval; 4 for a
// record without a default. The record's own file is not written.
int32_t bcm_NVRAM_RestoreToDefault(uint32_t id);
// Seals the RAM image with a new check sequence and writes the whole record
// to its file: 0, or 4.
int32_t bcm_NVRAM_Store(uint32_t id);

// ---- Filter files -----------------------------------------------------------------------------

// A filter cache: the file's header (36 bytes of a scaler file, 32 of a
// front-end file; all numbers 32-bit little-endian), then from byte 40 the
// data area that receives the current filter. The caller owns the cache
// (zeroed before its first use) and tells its whole size.
struct BcmFilterHeader {
  uint8_t reserved[16];
  uint32_t dataOffset;
  uint32_t filterCount;
  uint32_t recordSize;    // bytes per filter
  uint32_t inited;        // non-zero: the file is valid (and the header loaded)
  uint32_t keyTableSize;  // scaler files: bytes of the key table at byte 36
  uint32_t unused;
};
static_assert(sizeof(BcmFilterHeader) == 40);
static_assert(offsetof(BcmFilterHeader, dataOffset) == 16 && offsetof(BcmFilterHeader, filterCount) == 20 &&
              offsetof(BcmFilterHeader, recordSize) == 24 && offsetof(BcmFilterHeader, inited) == 28 &&
              offsetof(BcmFilterHeader, keyTableSize) == 32);
inline constexpr uint32_t kBcmFilterData = 40;  // the data area's place in the cache

// Loads filter `index` into the cache's data area: from a scaler file
// (ids 17 to 28) the filter whose key is index, found in the file's key
// table; from a front-end file (ids 29 to 36) filter number index. 0, or 3
// (bad id, file not valid, index out of range, key not found, a record
// larger than the data area).
int32_t RetrieveFilter(uint32_t filterId, void* cache, uint32_t cacheSize, uint32_t index);

// The binary search of a scaler file's key table of `tableSize` bytes
// ({16-bit key, 16-bit filter number} entries in ascending key order):
// true and the filter number when the key is present.
bool LUT_Search_Dichotomy(const uint8_t* table, uint32_t tableSize, uint16_t key, uint16_t* filterNumber);

// ---- Comb-filter settings --------------------------------------------------------------------------

// A comb cache: the file's 16-byte header, a loaded flag, then from byte 20
// the block area that receives one variant {16-bit parameter id, 16-bit
// entry count, count entries of 12 bytes}. Caller-owned, zeroed before its
// first use; the caller tells its whole size.
struct BcmCombEntry {
  uint32_t id;
  uint32_t word;
  int32_t value;
};
static_assert(sizeof(BcmCombEntry) == 12);
struct BcmCombCacheHeader {
  uint8_t header[16];
  uint32_t loaded;
};
static_assert(sizeof(BcmCombCacheHeader) == 20);
inline constexpr uint32_t kBcmCombBlock = 20;  // the block area's place in the cache

// Loads variant 0 to 2 of block `block` of group `group` of the comb-setting
// file into the block area. 0, or 3 (not found within 33 steps, a failed
// read, a block larger than the block area).
int32_t RetrieveCombSetting(uint32_t variant, uint32_t group, uint32_t block, void* cache, uint32_t cacheSize);
