// Board control's NVRAM files through their loads: the records kept whole
// in RAM (the board settings, both tuning-data files and the factory
// record: bcm_NVRAM_Retrieve, with the property store's start on the
// settings and factory records, bcm_storage_Init, and the tuning data's
// start with its default, bcm_dtt_InitFile), the scaler and front-end
// filter files read by key or number (RetrieveFilter) and the comb-filter
// settings file walked by group and block (RetrieveCombSetting).
//
// Input: {kind, a, b, c, file}: kind 0 a record (a picks which), 1 a scaler
// filter file (a picks the file; b and c the keys of two lookups in one
// cache), 2 a front-end filter file (numbers b and c), 3 the comb file
// (variant a, group b, block c). A record's file is given to the NVM
// files' layer as its contents (truncated and written, as its image holds
// a file from its first open); the read-only files under /default are read
// in place. The board root is a scratch one for the process.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_quiet.h"
#include "platform/board/board.h"
#include "platform/board/board_keeper.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/settings/bcm_storage.h"

namespace {

// Never destroyed: its keeper removes the board root when the process ends.
board::ScratchRoot* g_root = nullptr;

constexpr uint32_t kRecords[] = {BCM_NVM_ID_BCM, BCM_NVM_ID_DTT_AV, BCM_NVM_ID_DTT_GAMMA, BCM_NVM_ID_FACTORY};
// The caches of the callers: a filter's data area of 4096 bytes, a comb block area of 2048.
constexpr uint32_t kFilterCache = kBcmFilterData + 4096;
constexpr uint32_t kCombCache = kBcmCombBlock + 2048;

void load_record(uint32_t id, const uint8_t* bytes, uint32_t size) {
  bcm_NvmTruncate(id, 0);
  if (size) bcm_NvmWrite(id, 0, bytes, size);
  bcm_NVRAM_Retrieve(id);
  if (id == BCM_NVM_ID_BCM || id == BCM_NVM_ID_FACTORY) bcm_storage_Init();
  if (id == BCM_NVM_ID_DTT_AV || id == BCM_NVM_ID_DTT_GAMMA) bcm_dtt_InitFile(id, nullptr);
}

void put_default(uint32_t id, const uint8_t* bytes, uint32_t size) {
  if (bfs::write_file(bcm_NvmPath(id), bytes, size) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  g_bcmDbg = 0;
  g_root = new board::ScratchRoot("vyr-fuzz-nvram");
  board::Options o;
  o.root = g_root->path().c_str();
  o.kernel_log_echo = false;
  if (!g_root->ok() || board::power_on(o) != 0 || bcm_NvmMount() != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t kind = data[0] % 4, a = data[1], b = data[2], c = data[3];
  const uint8_t* file = data + 4;
  const uint32_t length = static_cast<uint32_t>(size - 4);
  switch (kind) {
    case 0: load_record(kRecords[a % 4], file, length); break;
    case 1:
    case 2: {
      const uint32_t id = kind == 1 ? BCM_NVM_ID_FLT_NHY + 2u * (a % 6) : BCM_NVM_ID_FLT_AFE_FY + 2u * (a % 4);
      put_default(id, file, length);
      uint8_t* cache = static_cast<uint8_t*>(std::calloc(1, kFilterCache));
      RetrieveFilter(id, cache, kFilterCache, b);
      RetrieveFilter(id, cache, kFilterCache, c);  // the header already in the cache
      std::free(cache);
      break;
    }
    default: {
      put_default(BCM_NVM_ID_COMB_SETTING, file, length);
      uint8_t* cache = static_cast<uint8_t*>(std::calloc(1, kCombCache));
      RetrieveCombSetting(a % 3, b, c, cache, kCombCache);
      RetrieveCombSetting((a + 1) % 3, b, c, cache, kCombCache);
      std::free(cache);
      break;
    }
  }
  return 0;
}
