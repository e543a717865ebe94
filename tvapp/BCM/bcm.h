// Board control's API: what the rest of the system calls of the board.
// So far the results, the NVM file ids and the NVM file entries.
#pragma once

#include <cstdint>

// ---- Results ------------------------------------------------------------------------

enum : int32_t {
  BCM_SUCCESS = 0,
  BCM_ERR_MUTEX_INVALID = 1,  // the board mutex layer: invalid mutex
  BCM_ERR_INVALID = 2,        // invalid argument or not supported
  BCM_ERR_NOT_NOW = 3,        // not possible now
  BCM_ERR_NVM = 4,            // NVM file access failed (bad id, bounds, open, transfer)
  BCM_ERR_CHECKSUM = 5,       // a stored record failed its check
  BCM_ERR_BUSY = 6,           // the board mutex layer: busy or timed out
};

// ---- NVM files ---------------------------------------------------------------------------

// Every persistent file of the set by its number. Ids 1 to 50 are valid;
// the numbers missing below have no file, and their operations fail.
enum BcmNvmId : uint32_t {
  BCM_NVM_ID_NONE = 0,
  BCM_NVM_ID_BCM = 1,                 // /mnt/nvram/BCM_NVRAM.dat: board settings record
  BCM_NVM_ID_TMW = 2,                 // /mnt/nvram/TMW_NVRAM.dat: middleware settings block
  BCM_NVM_ID_CM = 3,                  // /mnt/nvram/CM_NVRAM.dat: channel map
  BCM_NVM_ID_CM_CREATE_MAP = 4,       // /mnt/nvram/CM_CREATE_MAP_NVRAM.dat
  BCM_NVM_ID_CM_VENDOR_MAP1 = 5,      // /default/CM_VENDOR_MAP1_NVRAM.dat
  BCM_NVM_ID_CM_VENDOR_MAP2 = 6,      // /default/CM_VENDOR_MAP2_NVRAM.dat
  BCM_NVM_ID_RRT_US = 7,              // /mnt/nvram/RRT_US_NVRAM.dat
  BCM_NVM_ID_RRT_CA = 8,              // /mnt/nvram/RRT_CA_NVRAM.dat
  BCM_NVM_ID_APP = 9,                 // /mnt/nvram/APP_NVRAM.dat: GUI settings
  BCM_NVM_ID_DTT_AV = 10,             // /mnt/nvram/dtt/DTT_av.dat
  BCM_NVM_ID_DTT_AV_DEFAULT = 11,     // /default/DTT_av.dat
  BCM_NVM_ID_DTT_GAMMA = 14,          // /mnt/nvram/dtt/DTT_gamma.dat
  BCM_NVM_ID_DTT_GAMMA_DEFAULT = 15,  // /default/DTT_gamma.dat
  BCM_NVM_ID_FACTORY = 16,            // /mnt/factory/factory_perm.dat: factory record
  BCM_NVM_ID_FLT_NHY = 17,            // scaler filter files under /default
  BCM_NVM_ID_FLT_NHC = 19,
  BCM_NVM_ID_FLT_HY = 21,
  BCM_NVM_ID_FLT_HC = 23,
  BCM_NVM_ID_FLT_VY = 25,
  BCM_NVM_ID_FLT_VC = 27,
  BCM_NVM_ID_FLT_AFE_FY = 29,         // front-end filter files under /default
  BCM_NVM_ID_FLT_AFE_FUV = 31,
  BCM_NVM_ID_FLT_AFE_UV = 33,
  BCM_NVM_ID_FLT_AFE_Y = 35,
  BCM_NVM_ID_COMB_SETTING = 37,       // /default/CombSetting.dat
  BCM_NVM_ID_HDMICEC_MAP = 39,        // /mnt/nvram/HDMICEC_MAP.dat
  BCM_NVM_ID_GAMMA_LG_32_60 = 40,     // gamma defaults per panel type (5 to 15)
  BCM_NVM_ID_GAMMA_LG_37_60 = 41,
  BCM_NVM_ID_GAMMA_LG_42_60 = 42,
  BCM_NVM_ID_GAMMA_LG_42_120 = 43,
  BCM_NVM_ID_GAMMA_LG_47_120 = 44,
  BCM_NVM_ID_GAMMA_CMO_32_60 = 45,
  BCM_NVM_ID_GAMMA_CMO_37_60 = 46,
  BCM_NVM_ID_GAMMA_CMO_42_60 = 47,
  BCM_NVM_ID_GAMMA_CMO_42_120 = 48,
  BCM_NVM_ID_GAMMA_CMO_47_120 = 49,
  BCM_NVM_ID_GAMMA_AUO_32_60 = 50,
  BCM_NVM_ID_LAST = 50,
  BCM_NVM_ID_COUNT = 51,
};

// Reads `length` bytes at byte `offset` of the file into `buffer`; bytes
// beyond the file's end read as zeros. 0, or 4 (the buffer then holds zeros).
int32_t BCM_NvmRead(BcmNvmId id, uint32_t offset, void* buffer, uint32_t length);
// Writes `length` bytes at `offset` (a write past the end extends the
// file); the file changes on flash at the next flush. 0 or 4.
int32_t BCM_NvmWrite(BcmNvmId id, uint32_t offset, const void* buffer, uint32_t length);
// Sets the file's length (below its maximum size) and writes it. 0 or 4.
int32_t BCM_NvmTruncate(BcmNvmId id, uint32_t length);
// Writes the file to flash: a power cut leaves the old or the new file. 0 or 4.
int32_t BCM_NvmFlush(BcmNvmId id);
// The file's size as of its last open, flush or truncation. 0 (2 for a
// null out-pointer).
int32_t BCM_NvmSize(BcmNvmId id, uint32_t* size);
// The id's maximum size (0 for ids without a file). 0, or 2 (size 0) for an
// id above 50 or a null out-pointer.
int32_t BCM_NvmMaxSize(BcmNvmId id, uint32_t* size);
// Mounts the two flash partitions: 0, or 4 when they could not be mounted
// and RAM file systems stand in (nothing written then outlives the run).
int32_t BCM_NvmMount();
// Closes every file (writing it first) and unmounts the partitions. 0.
int32_t BCM_NvmUmount();
