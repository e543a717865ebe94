// The scaler files' shared key-table buffer as a process's first lookups
// find it: empty, then grown. A binary of its own, so that its first test
// is the process's first scaler lookup whichever order or shard runs it;
// the other filter lookups are in bcm_nvmdata_test.cpp.
#include <algorithm>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/nvm/bcm_testing.h"

namespace {

using bcmtest::Bytes;

using bcmtest::put32;

// A scaler file of 4 filters of 16 bytes, filter n all bytes n + 1, whose
// header names a key table of `key_table_size` bytes at offset 36 (holding
// key 2 for filter 3 when it has room for an entry).
Bytes scaler_file(uint32_t key_table_size) {
  constexpr uint32_t kDataOffset = 64, kCount = 4, kSize = 16;
  Bytes f;
  put32(f, 16, kDataOffset);
  put32(f, 20, kCount);
  put32(f, 24, kSize);
  put32(f, 28, 1);
  put32(f, 32, key_table_size);
  if (key_table_size >= 4) put32(f, 36, 2u | 3u << 16);
  f.resize(kDataOffset + key_table_size + 4 + kCount * kSize, 0);
  for (uint32_t n = 0; n < kCount; ++n) {
    std::memset(f.data() + kDataOffset + key_table_size + 4 + n * kSize, static_cast<int>(n + 1), kSize);
  }
  return f;
}

using BcmKeyTable = bcmtest::NvmBoard;

// A key table too short for one entry finds no key, and its lookup, the
// first of the process, writes nothing past what the buffer holds. Each
// table is a file of its own (a file stays open once read).
TEST_F(BcmKeyTable, ATableShorterThanAnEntryFindsNothingAndALaterOneIsSearched) {
  struct Case {
    uint32_t id;
    const char* path;
    uint32_t key_table_size;
  };
  for (const Case& c :
       {Case{BCM_NVM_ID_FLT_NHY, "/default/NHY_filter.dat", 0}, Case{BCM_NVM_ID_FLT_HY, "/default/HY_filter.dat", 2}}) {
    SCOPED_TRACE(c.key_table_size);
    write_host(c.path, scaler_file(c.key_table_size));
    Bytes cache(kBcmFilterData + 1024, 0);
    const std::string out = bcmtest::lines(
        [&] { EXPECT_EQ(RetrieveFilter(c.id, cache.data(), static_cast<uint32_t>(cache.size()), 2), 3); });
    EXPECT_NE(out.find("@$ BCM:[RetrieveFilter] WARNING!!! LUT_Search_Dichotomy error!!\n $@\n"), std::string::npos);
  }
  write_host("/default/VY_filter.dat", scaler_file(4));
  Bytes cache(kBcmFilterData + 1024, 0);
  ASSERT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_VY, cache.data(), static_cast<uint32_t>(cache.size()), 2), 0);
  EXPECT_EQ(std::count(cache.begin() + kBcmFilterData, cache.begin() + kBcmFilterData + 16, 4), 16);
}

}  // namespace
