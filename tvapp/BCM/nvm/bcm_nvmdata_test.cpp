// NVRAM records with their FCS-16 (checked against Debian's crcmod), a
// store killed at every file operation, defaults by panel type, and the
// filter and comb-setting lookups on files built here.
#include <sys/wait.h>

#include <cstring>

#include "platform/fs/crash_points.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/nvm/bcm_testing.h"

namespace {

using bcmtest::Bytes;
using bcmtest::pattern;

class BcmRecords : public bcmtest::NvmBoard {
 protected:
  // The assertion returns from this helper only: on a wrong size nothing is copied and the test is
  // marked failed, but the calling test runs on.
  static void fill_image(uint32_t id, const Bytes& bytes) {
    ASSERT_EQ(bytes.size(), bcm_NVRAM_GetLength(id));
    std::memcpy(bcm_NVRAM_GetImage(id), bytes.data(), bytes.size());
  }
  // Returns a copy, so a later load or fill does not change what a test has saved.
  static Bytes image(uint32_t id) {
    const uint8_t* p = bcm_NVRAM_GetImage(id);
    return Bytes(p, p + bcm_NVRAM_GetLength(id));
  }
  // A record sealed with its check sequence.
  static Bytes sealed(Bytes b) {
    // Puts the bytes in the order bcm_NVRAM_Store uses, so a test can write a valid file without
    // calling the store. The argument is taken by value and the caller's bytes stay unsealed.
    uint16_t fcs = bcm_fcs16_Calc(b.data(), static_cast<uint32_t>(b.size() - 2));
    b[b.size() - 2] = static_cast<uint8_t>(fcs);
    b[b.size() - 1] = static_cast<uint8_t>(fcs >> 8);
    return b;
  }
};

std::string hex(const Bytes& b) {
  std::string s;
  // Two digits and the terminating null.
  char t[3];
  for (uint8_t v : b) {
    std::snprintf(t, sizeof t, "%02x", v);
    s += t;
  }
  return s;
}

TEST(BcmFcs16, MatchesCrcmodsX25AndChecksToTheGoodValue) {
  // crcmod computes the same sequence over buffers of several lengths.
  std::vector<Bytes> inputs = {Bytes{'a', 'b', 'c'}, Bytes{},         Bytes{0},
                               pattern(1, 1),        pattern(255, 2), pattern(12002, 3)};
  std::string args;
  std::string ours;
  for (const Bytes& b : inputs) {
    // An empty buffer is passed as "-", since an empty string would vanish between the spaces of
    // the argument list; the script turns it back into no bytes.
    args += " " + (b.empty() ? std::string("-") : hex(b));
    char t[8];
    std::snprintf(t, sizeof t, "%04x ", bcm_fcs16_Calc(b.data(), static_cast<uint32_t>(b.size())));
    ours += t;
  }
  std::string theirs = bcmtest::python(
      "import sys, crcmod.predefined as p\n"
      "f = p.mkPredefinedCrcFun(\"x-25\")\n"
      "print(\" \".join(\"%04x\" % f(b\"\" if a == \"-\" else bytes.fromhex(a)) for a in sys.argv[1:]))\n",
      args);
  // Drops the last space, because the script's join puts spaces only between the values.
  ours.pop_back();
  EXPECT_EQ(ours, theirs);

  const uint8_t abc[5] = {'a', 'b', 'c', 0, 0};
  uint16_t fcs = bcm_fcs16_Calc(abc, 3);
  EXPECT_EQ(bcm_fcs16_Check(abc, 3, fcs), 0);
  // One flipped bit in the sequence must be refused with the checksum error.
  EXPECT_EQ(bcm_fcs16_Check(abc, 3, static_cast<uint16_t>(fcs ^ 1)), 5);
  // The bytes with the sequence appended low byte first leave 0xF0B8.
  const uint8_t with[5] = {'a', 'b', 'c', static_cast<uint8_t>(fcs), static_cast<uint8_t>(fcs >> 8)};
  // This constant remainder comes out only when the low byte is appended first, so the line also
  // pins the byte order of a sealed record.
  EXPECT_EQ(bcm_fcs16_Update(kFcs16Init, with, 5), kFcs16Good);
}

TEST_F(BcmRecords, AStoredRecordIsRetrievedWithTheSameBytes) {
  const Bytes rec = pattern(BCM_NVRAM_BCM_LENGTH, 11);
  fill_image(BCM_NVM_ID_BCM, rec);
  ASSERT_EQ(bcm_NVRAM_Store(BCM_NVM_ID_BCM), 0);
  const Bytes stored = image(BCM_NVM_ID_BCM);
  // The last two bytes are left out because the store replaced them in the image with the check
  // sequence.
  EXPECT_TRUE(std::equal(rec.begin(), rec.end() - 2, stored.begin()));
  EXPECT_EQ(read_host("/mnt/nvram/BCM_NVRAM.dat"), stored);
  EXPECT_EQ(bcmtest::crcmod_x25_check({host("/mnt/nvram/BCM_NVRAM.dat")}), "ok");
  // The image is cleared first, so a match afterwards can only come from the file.
  fill_image(BCM_NVM_ID_BCM, Bytes(BCM_NVRAM_BCM_LENGTH, 0));
  EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM), 0);
  EXPECT_EQ(image(BCM_NVM_ID_BCM), stored);
  // Across a power cycle too.
  power_cycle();
  ASSERT_EQ(bcm_NvmMount(), 0);
  fill_image(BCM_NVM_ID_BCM, Bytes(BCM_NVRAM_BCM_LENGTH, 0));
  EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM), 0);
  EXPECT_EQ(image(BCM_NVM_ID_BCM), stored);
  // The factory record lives on the other partition.
  fill_image(BCM_NVM_ID_FACTORY, pattern(BCM_NVRAM_FACTORY_LENGTH, 12));
  ASSERT_EQ(bcm_NVRAM_Store(BCM_NVM_ID_FACTORY), 0);
  EXPECT_EQ(bcmtest::crcmod_x25_check({host("/mnt/factory/factory_perm.dat")}), "ok");
}

// A record stored over a longer file (garbage up to the file's maximum)
// leaves the file exactly one record long.
TEST_F(BcmRecords, ARecordStoredOverALongerFileLeavesNothingAfterIt) {
  bcm_NvmUmount();
  // 65536 bytes, which is 53532 more than the record. The file is exchanged between unmount and
  // mount.
  write_host("/mnt/nvram/BCM_NVRAM.dat", pattern(64 * 1024, 21));
  ASSERT_EQ(bcm_NvmMount(), 0);
  EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM), 5) << "garbage fails its check";
  fill_image(BCM_NVM_ID_BCM, pattern(BCM_NVRAM_BCM_LENGTH, 22));
  ASSERT_EQ(bcm_NVRAM_Store(BCM_NVM_ID_BCM), 0);
  // Comparing the whole file checks the length as well as the bytes, so a leftover tail would fail
  // here.
  EXPECT_EQ(read_host("/mnt/nvram/BCM_NVRAM.dat"), image(BCM_NVM_ID_BCM));
  // Repeated after a power cycle to show that the shortened length lasted, not just the new bytes.
  power_cycle();
  ASSERT_EQ(bcm_NvmMount(), 0);
  EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM), 0);
  EXPECT_EQ(read_host("/mnt/nvram/BCM_NVRAM.dat").size(), BCM_NVRAM_BCM_LENGTH);
}

TEST_F(BcmRecords, RetrievalOfEmptyShortMarkedAndDamagedFiles) {
  const Bytes before = pattern(BCM_NVRAM_BCM_LENGTH, 13);
  struct Case {
    const char* what;
    Bytes file;
    int32_t result;
    bool image_is_file;  // else the image stays as it was
  };
  Bytes marked = pattern(BCM_NVRAM_BCM_LENGTH, 14);
  // The data is an arbitrary pattern, so this file is accepted for its marker and not for a
  // matching sequence.
  marked[marked.size() - 2] = 0xFE;
  marked[marked.size() - 1] = 0xFE;
  Bytes damaged = sealed(pattern(BCM_NVRAM_BCM_LENGTH, 15));
  // The bit is flipped after sealing, so the stored sequence still belongs to the undamaged bytes.
  damaged[5000] ^= 0x10;
  const Bytes intact = sealed(pattern(BCM_NVRAM_BCM_LENGTH, 16));
  // clang-format off
  const Case cases[] = {
      {"empty", Bytes{}, 4, false},
      {"short", pattern(3000, 17), 5, true},
      {"marked FE FE", marked, 0, true},
      {"damaged", damaged, 5, true},
      {"intact", intact, 0, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bcm_NvmUmount();
    write_host("/mnt/nvram/BCM_NVRAM.dat", c.file);
    ASSERT_EQ(bcm_NvmMount(), 0);
    // A known pattern in the image tells an untouched image from one overwritten by the load.
    fill_image(BCM_NVM_ID_BCM, before);
    // The warning bit must be on for the checksum message to reach the captured output; it is
    // cleared again after the call.
    g_bcmDbg |= BCM_DBG_ALWAYS | BCM_DBG_WARN;
    testing::internal::CaptureStdout();
    EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM), c.result);
    std::string out = testing::internal::GetCapturedStdout();
    g_bcmDbg = 0;
    // Checked in both directions: the message appears for result 5 and must be absent for the
    // others, the empty file included.
    EXPECT_EQ(out.find("@$ BCM:bcm_NVRAM_Retrieve: checksum failed $@\n") != std::string::npos, c.result == 5);
    Bytes expect = c.image_is_file ? c.file : before;
    // The short case expects its 3000 bytes followed by 9004 zeros. Its last two bytes are then 0,
    // which is not the marker, so the check runs and fails.
    expect.resize(BCM_NVRAM_BCM_LENGTH, 0);  // a short file leaves zeros
    EXPECT_EQ(image(BCM_NVM_ID_BCM), expect);
  }
  EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_TMW), 4);  // no record
  EXPECT_EQ(bcm_NVRAM_Store(BCM_NVM_ID_TMW), 4);
  EXPECT_EQ(bcm_NVRAM_GetImage(BCM_NVM_ID_TMW), nullptr);
}

TEST_F(BcmRecords, AStoreKilledAtAnyFileOperationLeavesTheOldOrTheNewRecord) {
  const Bytes old_rec = sealed(pattern(BCM_NVRAM_BCM_LENGTH, 21));
  const Bytes new_rec = sealed(pattern(BCM_NVRAM_BCM_LENGTH, 22));
  write_host("/mnt/nvram/BCM_NVRAM.dat", old_rec);
  const std::string keep = host("/kept");
  std::filesystem::create_directories(keep);
  std::vector<std::string> copies;
  int status = 0;
  uint64_t k = 1;
  // Round k kills the store at its k-th file operation. The rounds go on until a child gets
  // through the whole store, with 32 as a bound.
  for (; k < 32; ++k) {
    SCOPED_TRACE(k);
    status = vyrtest::run_in_child_status([&] {
      // The child fills its own copy of the image; the parent's image changes only through the
      // retrieval below.
      std::memcpy(bcm_NVRAM_GetImage(BCM_NVM_ID_BCM), new_rec.data(), new_rec.size());
      // Set after the image is filled and right before the store, so the count covers the store's
      // own operations.
      bfs::crash_at(k);
      return bcm_NVRAM_Store(BCM_NVM_ID_BCM);
    });
    const Bytes now = read_host("/mnt/nvram/BCM_NVRAM.dat");
    EXPECT_TRUE(now == old_rec || now == new_rec);
    // Each round's file is kept under its own name, so crcmod can judge them all in one run after
    // the loop.
    copies.push_back(keep + "/after-" + std::to_string(k));
    std::filesystem::copy_file(host("/mnt/nvram/BCM_NVRAM.dat"), copies.back());
    // A normal exit means k lies beyond the last operation. Leaving here keeps the new record in
    // place for the checks after the loop.
    if (WIFEXITED(status)) break;
    ASSERT_TRUE(WIFSIGNALED(status));
    // What the next start retrieves is intact.
    EXPECT_EQ(bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM), 0);
    EXPECT_EQ(image(BCM_NVM_ID_BCM), now);
    bcm_NvmUmount();
    ASSERT_EQ(bcm_NvmMount(), 0);
    // Each further round has to start from the old record, or a store that did nothing could pass
    // for a finished one.
    write_host("/mnt/nvram/BCM_NVRAM.dat", old_rec);
  }
  // Fails if the loop ran out at 32 without one complete store.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The last round is the complete one, so 5 means that at least four rounds were killed on the
  // way.
  EXPECT_GE(k, 5u);
  EXPECT_EQ(read_host("/mnt/nvram/BCM_NVRAM.dat"), new_rec);
  // Every file left behind carries a sequence that crcmod agrees with.
  std::string verdicts = bcmtest::crcmod_x25_check(copies);
  EXPECT_EQ(verdicts.find("bad"), std::string::npos) << verdicts;
  // There is one verdict per line and no newline after the last, hence the added 1.
  EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), '\n') + 1, static_cast<long>(copies.size()));
}

TEST_F(BcmRecords, GammaDefaultsFollowThePanelType) {
  const Bytes generic = sealed(pattern(BCM_NVRAM_DTT_GAMMA_LENGTH, 31));
  const Bytes lg_42_120 = sealed(pattern(BCM_NVRAM_DTT_GAMMA_LENGTH, 32));
  const Bytes av = sealed(pattern(BCM_NVRAM_DTT_AV_LENGTH, 33));
  write_host("/default/DTT_gamma.dat", generic);
  write_host("/default/DTT_gamma_LG_42_120.dat", lg_42_120);
  write_host("/default/DTT_av.dat", av);
  struct Case {
    int32_t panel;
    const Bytes* expect;
  };
  // Types 3 and 16 lie on either side of the range 5 to 15 and take the generic file; type 8 lies
  // inside it.
  for (Case c : {Case{3, &generic}, Case{8, &lg_42_120}, Case{16, &generic}}) {
    SCOPED_TRACE(c.panel);
    bcm_panel_HostSetType(static_cast<uint32_t>(c.panel));
    g_bcmDbg |= BCM_DBG_ALWAYS | BCM_DBG_WARN;
    testing::internal::CaptureStdout();
    EXPECT_EQ(bcm_NVRAM_RestoreToDefault(BCM_NVM_ID_DTT_GAMMA), 0);
    std::string out = testing::internal::GetCapturedStdout();
    g_bcmDbg = 0;
    EXPECT_EQ(image(BCM_NVM_ID_DTT_GAMMA), *c.expect);
    // 43 is the first panel id plus 3 for type 8, and 15 is the generic default. The 105 is fixed
    // text in the message.
    EXPECT_NE(
        out.find(std::string("\n default_id = ") + (c.panel == 8 ? "43" : "15") + " : bcm_NVRAM_RestoreToDefault:105:"),
        std::string::npos);
  }
  EXPECT_EQ(bcm_NVRAM_RestoreToDefault(BCM_NVM_ID_DTT_AV), 0);
  EXPECT_EQ(image(BCM_NVM_ID_DTT_AV), av);
  // The user copies are not written; a missing default fails its check.
  EXPECT_FALSE(exists_host("/mnt/nvram/dtt/DTT_gamma.dat"));
  // Type 5 selects the first panel file, which this test never wrote. The result is 5 and not 4
  // because a default id exists and only the check fails.
  bcm_panel_HostSetType(5);
  EXPECT_EQ(bcm_NVRAM_RestoreToDefault(BCM_NVM_ID_DTT_GAMMA), 5);
  bcm_panel_HostSetType(0);
  // The board record has no default id, so it is refused before the panel type is looked at.
  EXPECT_EQ(bcm_NVRAM_RestoreToDefault(BCM_NVM_ID_BCM), 4);
}

// ---- Filter files ---------------------------------------------------------------------------

using bcmtest::put16;
using bcmtest::put32;

// A scaler file: `keys` (ascending) map to filter numbers count-1 .. 0;
// filter n's record is `size` bytes of the value n + 1.
Bytes scaler_file(const std::vector<uint16_t>& keys, uint32_t count, uint32_t size, uint32_t data_offset = 64) {
  Bytes f;
  const uint32_t kts = static_cast<uint32_t>(keys.size() * 4);
  put32(f, 16, data_offset);
  put32(f, 20, count);
  put32(f, 24, size);
  put32(f, 28, 1);
  put32(f, 32, kts);
  for (size_t i = 0; i < keys.size(); ++i) {
    put16(f, 36 + 4 * i, keys[i]);
    // Numbers run against the key order, so a lookup that returned the entry's position would be
    // caught. With 50 filters and five keys the numbers are 49 down to 45; there must be no more
    // keys than filters.
    put16(f, 38 + 4 * i, static_cast<uint16_t>(count - 1 - i));
  }
  for (uint32_t n = 0; n < count; ++n) {
    // Has to agree with the address RetrieveFilter computes, including the four bytes after the
    // key table.
    const size_t at = data_offset + kts + 4 + n * size;
    f.resize(at + size, 0);
    std::fill(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + size), static_cast<uint8_t>(n + 1));
  }
  return f;
}

Bytes front_end_file(uint32_t count, uint32_t size, uint32_t data_offset = 3000) {
  Bytes f;
  // The default offset of 3000 lies past the preloaded bytes, which end at 32 + 2580 = 2612. A
  // matching data area therefore has to come from the read of the filter itself.
  put32(f, 16, data_offset);
  put32(f, 20, count);
  put32(f, 24, size);
  put32(f, 28, 1);
  for (uint32_t n = 0; n < count; ++n) {
    const size_t at = data_offset + n * size;
    f.resize(at + size, 0);
    std::fill(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + size),
              static_cast<uint8_t>(0xA0 + n));
  }
  return f;
}

class BcmFilters : public bcmtest::NvmBoard {
 protected:
  static bool data_is(const Bytes& cache, uint32_t size, uint8_t v) {
    // Looks at the first size bytes only; preloaded data may remain behind them.
    return std::count(cache.begin() + kBcmFilterData, cache.begin() + kBcmFilterData + size, v) ==
           static_cast<long>(size);
  }
};

TEST_F(BcmFilters, AScalerFilterIsFoundByItsKey) {
  write_host("/default/NHY_filter.dat", scaler_file({3, 9, 20, 41, 42}, 50, 96));
  Bytes cache(kBcmFilterData + 4096, 0);
  const uint32_t size = static_cast<uint32_t>(cache.size());
  // Key 20 is the third entry: filter number 47.
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_NHY, cache.data(), size, 20), 0);
  EXPECT_TRUE(data_is(cache, 96, 48));
  // Key 3 is the first entry, filter number 49, so its bytes are 50.
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_NHY + 0x100, cache.data(), size, 3), 0);  // the id as 8 bits
  EXPECT_TRUE(data_is(cache, 96, 50));
  g_bcmDbg |= BCM_DBG_ALWAYS | BCM_DBG_WARN;
  testing::internal::CaptureStdout();
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_NHY, cache.data(), size, 10), 3);  // not a key
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_NHY, cache.data(), size, 50), 3);  // = the count: before the search
  EXPECT_EQ(RetrieveFilter(16, cache.data(), size, 0), 3);
  EXPECT_EQ(RetrieveFilter(37, cache.data(), size, 0), 3);
  std::string out = testing::internal::GetCapturedStdout();
  g_bcmDbg = 0;
  EXPECT_NE(out.find("@$ BCM:[RetrieveFilter] WARNING!!! LUT_Search_Dichotomy error!!\n $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:[RetrieveFilter] Out of range, Filter Index:50, Max:50\n $@\n"), std::string::npos);
  // The d after 16 is part of the printed text.
  EXPECT_NE(out.find("@$ BCM:[RetrieveFilter] Out of range, filter_id:16d\n $@\n"), std::string::npos);
  // One search crossed its bounds.
  EXPECT_NE(out.find("@$ BCM:[LUT_Search_Dichotomy] WARNING!!! search index "), std::string::npos);
  // First and last occurrence are the same, so there was exactly one warning. Of the four refused
  // calls only key 10 reaches the search; the others stop at the id or the count.
  EXPECT_EQ(out.find("search index"), out.rfind("search index"));
}

TEST_F(BcmFilters, AFrontEndFilterIsReadByNumberWithoutSearch) {
  write_host("/default/AFE_FY_filter.dat", front_end_file(6, 200));
  Bytes cache(kBcmFilterData + 2580, 0);
  const uint32_t size = static_cast<uint32_t>(cache.size());
  // The numbers jump about on one cache, so the later calls work from the header the first one
  // loaded.
  for (uint32_t n : {0u, 5u, 2u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_AFE_FY, cache.data(), size, n), 0);
    EXPECT_TRUE(data_is(cache, 200, static_cast<uint8_t>(0xA0 + n)));
  }
  // Six filters are numbered 0 to 5, so 6 is the first one refused.
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_AFE_FY, cache.data(), size, 6), 3);
}

TEST_F(BcmFilters, ARecordLargerThanTheCallersCacheIsRefused) {
  write_host("/default/HY_filter.dat", scaler_file({1, 2}, 2, 1000));
  write_host("/default/AFE_Y_filter.dat", front_end_file(2, 3000, 64));
  struct Case {
    uint32_t id;
    uint32_t index;
  };
  for (Case c : {Case{BCM_NVM_ID_FLT_HY, 1}, Case{BCM_NVM_ID_FLT_AFE_Y, 1}}) {
    SCOPED_TRACE(c.id);
    // The told size leaves 999 data bytes, one short of the smaller record. The 16 bytes behind it
    // are a guard that the call is not told about.
    Bytes cache(kBcmFilterData + 999 + 16, 0xCC);
    // The header part must be zero, or the fill value would pass for a loaded header.
    std::fill(cache.begin(), cache.begin() + kBcmFilterData, 0);
    EXPECT_EQ(RetrieveFilter(c.id, cache.data(), kBcmFilterData + 999, c.index), 3);
    // Nothing was written past the cache the caller told.
    EXPECT_EQ(std::count(cache.end() - 16, cache.end(), 0xCC), 16);
    // 3000 data bytes hold either record, so the same two requests now succeed.
    Bytes big(kBcmFilterData + 3000, 0);
    EXPECT_EQ(RetrieveFilter(c.id, big.data(), static_cast<uint32_t>(big.size()), c.index), 0);
  }
  // Eight bytes cannot hold the 40-byte header, so the call is refused before it reads anything.
  Bytes tiny(8, 0);
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_HY, tiny.data(), 8, 1), 3);
}

TEST_F(BcmFilters, AFileNotMarkedValidFailsUntilItIs) {
  Bytes f = scaler_file({4}, 5, 16);  // key 4: filter number 4
  put32(f, 28, 0);
  write_host("/default/VC_filter.dat", f);
  Bytes cache(kBcmFilterData + 400, 0);
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_VC, cache.data(), static_cast<uint32_t>(cache.size()), 4), 3);
  // A valid file (the defaults are read-only while open: closed first).
  bcm_NvmUmount();
  put32(f, 28, 1);
  write_host("/default/VC_filter.dat", f);
  ASSERT_EQ(bcm_NvmMount(), 0);
  // The same cache works without being zeroed, because the failed call left its flag at 0 and the
  // header is read afresh.
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_VC, cache.data(), static_cast<uint32_t>(cache.size()), 4), 0);
  EXPECT_TRUE(data_is(cache, 16, 5));
  // A key table larger than any filter file is not allocated for.
  Bytes g = scaler_file({4}, 1, 16);
  put32(g, 32, 0xFFFFFFF0u);
  write_host("/default/VY_filter.dat", g);
  Bytes other(kBcmFilterData + 400, 0);
  // Index 0 is below the count of 1 and the record fits, so the call gets as far as the key
  // table's size.
  EXPECT_EQ(RetrieveFilter(BCM_NVM_ID_FLT_VY, other.data(), static_cast<uint32_t>(other.size()), 0), 3);
}

TEST(BcmLutSearch, FindsEveryKeyAndNoOtherInTablesOfEverySize) {
  // Most keys tried below are absent, and a missed search can print a warning.
  g_bcmDbg = 0;
  EXPECT_FALSE(LUT_Search_Dichotomy(nullptr, 8, 1, nullptr));
  uint8_t none[4] = {};
  EXPECT_FALSE(LUT_Search_Dichotomy(none, 0, 0, nullptr));
  for (uint32_t n = 1; n <= 70; ++n) {
    SCOPED_TRACE(n);
    Bytes t;
    for (uint32_t i = 0; i < n; ++i) {
      // Keys are 10, 13, 16 and so on, leaving two absent values between neighbours.
      put16(t, 4 * i, static_cast<uint16_t>(10 + 3 * i));
      put16(t, 4 * i + 2, static_cast<uint16_t>(1000 + i));
    }
    // The last key is 3n + 7 and the loop runs to 3n + 14, so values below, between and above the
    // keys are all tried.
    for (uint32_t key = 0; key < 10 + 3 * n + 5; ++key) {
      uint16_t fn = 0;
      // For n = 2 the keys are 10 and 13: 12 fails the remainder test, and 16 fails the last one
      // because its position 2 is not below n.
      const bool present = key >= 10 && (key - 10) % 3 == 0 && (key - 10) / 3 < n;
      ASSERT_EQ(LUT_Search_Dichotomy(t.data(), 4 * n, static_cast<uint16_t>(key), &fn), present) << key;
      if (present) {
        EXPECT_EQ(fn, 1000 + (key - 10) / 3);
      }
    }
  }
  g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
}

// ---- Comb-filter settings -------------------------------------------------------------------------

// A block: count entries {id, word, value}, stored as three variants whose
// values differ by variant.
void add_block(Bytes& f, uint16_t param, uint16_t count) {
  for (uint32_t v = 0; v < 3; ++v) {
    size_t at = f.size();
    put16(f, at, param);
    put16(f, at + 2, count);
    for (uint32_t e = 0; e < count; ++e) {
      put32(f, at + 4 + 12 * e, 0x100 + e);
      put32(f, at + 8 + 12 * e, param);
      // Variant 2, entry 2 gives -(200 + 2) = -202, so a value shows both the variant and the
      // entry it came from.
      put32(f, at + 12 + 12 * e, static_cast<uint32_t>(-static_cast<int32_t>(100 * v + e)));
    }
  }
}
// Four zero bytes read as a block head with count 0, which is what the walk takes for the end of a
// group.
void end_group(Bytes& f) { put32(f, f.size(), 0); }

TEST_F(BcmFilters, CombSettingsAreFoundByGroupBlockAndVariant) {
  // Sixteen header bytes and four more, since the walk starts at byte 20.
  Bytes f(20, 0);
  for (int i = 0; i < 16; ++i) f[i] = static_cast<uint8_t>('H' + i);
  add_block(f, 0xCB, 2);  // group 0 block 0
  add_block(f, 0xCC, 1);  // group 0 block 1
  end_group(f);
  add_block(f, 0xD0, 3);   // group 1 block 0
  add_block(f, 0xD1, 60);  // group 1 block 1: 724 bytes a variant
  end_group(f);
  write_host("/default/CombSetting.dat", f);

  // The block area is 388 bytes, enough for 32 entries but not for the 60-entry block.
  Bytes cache(kBcmCombBlock + 4 + 12 * 32, 0);
  const uint32_t size = static_cast<uint32_t>(cache.size());
  // The walk goes from 20 over 84 bytes to 104, over 48 to 152, then over the group end to 156.
  // Variant 2 of that block starts 2 * 40 bytes later, at 236.
  ASSERT_EQ(RetrieveCombSetting(2, 1, 0, cache.data(), size), 0);
  EXPECT_EQ(std::memcmp(cache.data(), f.data(), 16), 0);  // the header
  BcmCombCacheHeader h;
  std::memcpy(&h, cache.data(), sizeof h);
  EXPECT_EQ(h.loaded, 1u);
  uint16_t param = 0;
  uint16_t count = 0;
  std::memcpy(&param, cache.data() + kBcmCombBlock, 2);
  std::memcpy(&count, cache.data() + kBcmCombBlock + 2, 2);
  EXPECT_EQ(param, 0xD0);
  EXPECT_EQ(count, 3);
  BcmCombEntry e;
  // Entry 2 lies after the four-byte head and two entries of 12 bytes.
  std::memcpy(&e, cache.data() + kBcmCombBlock + 4 + 12 * 2, sizeof e);
  EXPECT_EQ(e.id, 0x102u);
  EXPECT_EQ(e.value, -202);
  ASSERT_EQ(RetrieveCombSetting(0, 0, 1, cache.data(), size), 0);
  std::memcpy(&param, cache.data() + kBcmCombBlock, 2);
  EXPECT_EQ(param, 0xCC);
  EXPECT_EQ(RetrieveCombSetting(0, 0, 2, cache.data(), size), 3);  // no such block: 33 steps
  // The file has groups 0 and 1 only, so group 5 is not there to be found.
  EXPECT_EQ(RetrieveCombSetting(0, 5, 0, cache.data(), size), 3);
  // A block longer than the caller's block area is refused, the area kept.
  Bytes guarded(size + 16, 0x5A);
  std::fill(guarded.begin(), guarded.begin() + kBcmCombBlock, 0);
  // This block needs 724 bytes and the area has 388, so it is refused after its head has been
  // read.
  EXPECT_EQ(RetrieveCombSetting(1, 1, 1, guarded.data(), size), 3);
  EXPECT_EQ(std::count(guarded.end() - 16, guarded.end(), 0x5A), 16);
  // An area of exactly 724 bytes is enough, as a block is refused only when it is larger than the
  // area.
  Bytes large(kBcmCombBlock + 724, 0);
  EXPECT_EQ(RetrieveCombSetting(1, 1, 1, large.data(), static_cast<uint32_t>(large.size())), 0);
}

}  // namespace
