// The settings block on a board's settings file: a new file defaulted whole,
// its CRCs against crcmod, a start that finds everything in order and
// writes nothing, a damaged section defaulted alone, the write-through of
// items with their section's CRC and flush, the refused items, a failing
// write, the block checks and the factory reset.
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

#include "tvapp/BCM/nvm/bcm_testing.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/QE/testing/nvs_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"

namespace {

using bcmtest::Bytes;

constexpr const char* kFile = "/mnt/nvram/TMW_NVRAM.dat";
constexpr uint32_t kHandle = 0x000E;

class Settings : public bcmtest::NvmBoard {
 protected:
  void SetUp() override {
    bcmtest::NvmBoard::SetUp();
    nvstest::clear();
    qetest::standard_board();  // the first tuner input: source 0
    qetest::journal_api_reports();
    steps::clear();
  }
  void TearDown() override {
    tmw_free_app_resources(kHandle, 0, nullptr, 0);
    qe_board_reset_sources();
    bcmtest::NvmBoard::TearDown();
  }

  // The file written out by board control, changed as the test wants, and
  // the block loaded again as at the next start.
  int32_t restart(const std::function<void(Bytes&)>& change = {}) {
    tmw_free_app_resources(kHandle, 0, nullptr, 0);
    EXPECT_EQ(bcm_NvmUmount(), 0);
    if (change) {
      Bytes b = read_host(kFile);
      change(b);
      write_host(kFile, b);
    }
    EXPECT_EQ(bcm_NvmMount(), 0);
    nvstest::clear();
    steps::clear();
    return nvs_agent_init(kHandle);
  }
  int32_t first_start_on_zeros() {
    write_host(kFile, Bytes(NVS_BLOCK_BYTES, 0));
    return nvs_agent_init(kHandle);
  }
  // A start on the file a first start left (made once, then copied: each
  // defaulting costs a flush per item).
  int32_t start_defaulted() {
    static Bytes defaulted;
    if (defaulted.empty()) {
      const int32_t r = first_start_on_zeros();
      if (r != 0) return r;
      defaulted = read_host(kFile);
      tmw_free_app_resources(kHandle, 0, nullptr, 0);
      EXPECT_EQ(bcm_NvmUmount(), 0);
      EXPECT_EQ(bcm_NvmMount(), 0);
    }
    write_host(kFile, defaulted);
    nvstest::clear();
    steps::clear();
    return nvs_agent_init(kHandle);
  }

  static uint32_t word_at(const Bytes& b, uint32_t offset) {
    uint32_t w = 0;
    std::memcpy(&w, b.data() + offset, 4);
    return w;
  }
  static void put_word(Bytes& b, uint32_t offset, uint32_t w) { std::memcpy(b.data() + offset, &w, 4); }
  static int32_t item(uint32_t number) {
    int32_t w = 0x55555555;
    EXPECT_EQ(nvs_agent_get_item(kHandle, number, &w), 0) << number;
    return w;
  }
  static void set(uint32_t number, int32_t value) { nvs_agent_set_item(kHandle, number, &value); }

  // crcmod's CRC-16/X.25 of the three sections' bytes of the file, as the
  // CRC items hold them.
  std::string crcmod_sections() const {
    std::string hex;
    char t[4];
    for (uint8_t v : read_host(kFile)) {
      std::snprintf(t, sizeof t, "%02x", v);
      hex += t;
    }
    return bcmtest::python(
        "import sys, crcmod.predefined as p\n"
        "f = p.mkPredefinedCrcFun(\"x-25\")\n"
        "b = bytes.fromhex(sys.argv[1])\n"
        "print(\" \".join(\"%04x\" % f(b[a:z]) for a, z in ((4, 84), (88, 156), (160, 476))))\n",
        hex);
  }
  std::string crc_items() const {
    const Bytes b = read_host(kFile);
    char t[32];
    std::snprintf(t, sizeof t, "%04x %04x %04x", word_at(b, 84), word_at(b, 156), word_at(b, 476));
    return t;
  }

  // Reports of the settings block (through the API's error report).
  static uint64_t reports() { return steps::count("tmw_report_error"); }
};

TEST_F(Settings, ANewFileIsDefaultedWholeFlushedAndItsCrcsAreCrcmods) {
  ASSERT_EQ(first_start_on_zeros(), 0);
  EXPECT_EQ(reports(), 0u) << "item 0 is 0: no section is reported, all are defaulted";
  EXPECT_GT(nvstest::flushes(), 0u);
  EXPECT_EQ(steps::count("psip_agent_reset_ratings"), 1u);
  for (uint32_t k = 0; k < 4; ++k) {
    TmwTimerRecord timer{};
    ASSERT_EQ(nvs_agent_get_item(kHandle, TMW_ITEM_TIMERS + k, &timer), 0);
    EXPECT_EQ(std::memcmp(&timer, &kTmwDefaultTimer, sizeof timer), 0) << "the timers' defaults, record " << k;
  }

  // The file itself, as the flush left it.
  const Bytes file = read_host(kFile);
  ASSERT_EQ(file.size(), NVS_BLOCK_BYTES);
  EXPECT_EQ(word_at(file, 0), 1u) << "item 0: initialised";
  EXPECT_EQ(word_at(file, 64), 0x8005u) << "item 17";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 24)), "eng") << "item 6";
  EXPECT_EQ(word_at(file, 108), 0xFF000000u) << "item 28";
  EXPECT_EQ(word_at(file, 472), 0xFFFFFF00u) << "item 52: -256";
  EXPECT_EQ(word_at(file, 492), 0u) << "item 57: the first tuner input";
  for (uint32_t w = 0; w < 30; ++w) EXPECT_EQ(word_at(file, 496 + 4 * w), 0xFFFFFFFEu) << "item 58 word " << w;
  EXPECT_EQ(word_at(file, 632), 0xFFFFFFFFu) << "item 61: no source";
  EXPECT_EQ(word_at(file, 636), 1u) << "item 62";
  EXPECT_EQ(crc_items(), crcmod_sections());

  // The next start finds every CRC in order and writes nothing.
  ASSERT_EQ(restart(), 0);
  EXPECT_TRUE(nvstest::writes().empty());
  EXPECT_EQ(nvstest::flushes(), 0u);
  EXPECT_EQ(reports(), 0u);
  EXPECT_EQ(item(0), 1);
  EXPECT_EQ(item(23), 2);
  EXPECT_EQ(read_host(kFile), file);
}

TEST_F(Settings, OneChangedByteOfItem30DefaultsSectionOneAlone) {
  ASSERT_EQ(start_defaulted(), 0);
  set(5, 2);   // section 0
  set(30, 5);  // section 1
  set(24, 1);
  set(42, 7);  // section 2
  set(57, 1);
  const int32_t wake[2] = {7, 1};
  nvs_agent_set_item(kHandle, 60, wake);  // section 3
  ASSERT_EQ(restart([](Bytes& b) { b[116] ^= 0x40; }), 0);
  ASSERT_EQ(reports(), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("tmw_report_error", &e));
  EXPECT_EQ(static_cast<int32_t>(e.words[0]), NVS_ERROR_CRC);
  EXPECT_EQ(e.words[1], kHandle);
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(e.words[4])),
               "nvs_agent_block_crc( pDescriptor, i )");
  EXPECT_EQ(item(30), 3) << "the section's defaults";
  EXPECT_EQ(item(24), 0);
  EXPECT_EQ(item(5), 2) << "section 0 kept";
  EXPECT_EQ(item(42), 7) << "section 2 kept";
  EXPECT_EQ(item(57), 1);
  int32_t channel[2] = {};
  nvs_agent_get_item(kHandle, 60, channel);
  EXPECT_EQ(channel[0], 7) << "section 3 kept";
  for (const nvstest::Write& w : nvstest::writes()) {
    EXPECT_TRUE(w.offset >= 88 && w.offset + w.length <= 160) << "a write at " << w.offset << " outside section 1";
  }
  EXPECT_EQ(steps::count("psip_agent_reset_ratings"), 0u);
  EXPECT_EQ(crc_items(), crcmod_sections());
}

TEST_F(Settings, ItemsZeroAnd57AreOutsideTheCrcsButAZeroMarkerDefaultsEverything) {
  ASSERT_EQ(start_defaulted(), 0);
  set(42, 7);
  ASSERT_EQ(restart([](Bytes& b) {
              put_word(b, 0, 5);
              put_word(b, 492, 2);
            }),
            0);
  EXPECT_EQ(reports(), 0u);
  EXPECT_TRUE(nvstest::writes().empty());
  EXPECT_EQ(item(0), 5);
  EXPECT_EQ(item(57), 2);

  ASSERT_EQ(restart([](Bytes& b) { put_word(b, 0, 0); }), 0);
  EXPECT_EQ(item(0), 1);
  EXPECT_EQ(item(42), 0) << "defaulted";
  EXPECT_EQ(item(57), 0);
}

// Defaults written over a file of garbage up to the file's maximum leave the
// file as long as the block: nothing of the garbage stays after it.
TEST_F(Settings, DefaultsOverALongerFileCutItAfterTheBlock) {
  Bytes garbage(65536);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  write_host(kFile, garbage);
  ASSERT_EQ(nvs_agent_init(kHandle), 0);
  EXPECT_GT(reports(), 0u) << "the sections' CRCs failed";
  const Bytes file = read_host(kFile);
  ASSERT_EQ(file.size(), NVS_BLOCK_BYTES);
  EXPECT_EQ(item(23), 2) << "section one's defaults";
  EXPECT_EQ(crc_items(), crcmod_sections());
  ASSERT_EQ(restart(), 0);
  EXPECT_EQ(reports(), 0u) << "the next start finds the block in order";
  EXPECT_EQ(read_host(kFile), file);
}

// A folder, a FIFO or a link in the settings file's place is set aside by
// board control and a new file takes it: the block starts from its
// defaults, as on a first start, and its writes and flushes are kept there.
// A file that cannot be read at all (its folder gone) is set aside for the
// run with a console line: the defaults serve in RAM and nothing is written.
// A readable file of an earlier start is found stored; a new one is not.
TEST_F(Settings, AnEntryInTheFilesPlaceGivesWayAndAnUnreadableFileIsSetAside) {
  ASSERT_EQ(first_start_on_zeros(), 0);
  EXPECT_FALSE(nvs_agent_found_stored()) << "the zeros of a new file";
  ASSERT_EQ(restart(), 0);
  EXPECT_TRUE(nvs_agent_found_stored());
  for (const char* kind : {"folder", "fifo", "link"}) {
    SCOPED_TRACE(kind);
    tmw_free_app_resources(kHandle, 0, nullptr, 0);
    ASSERT_EQ(bcm_NvmUmount(), 0);
    std::filesystem::remove_all(host(kFile));
    std::filesystem::remove_all(host(kFile) + ".aside-1");
    if (std::string(kind) == "folder") {
      std::filesystem::create_directories(host(kFile) + "/inside");
    } else if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(host(kFile).c_str(), 0644), 0);
    } else {
      std::filesystem::create_symlink("BCM_NVRAM.dat", host(kFile));
    }
    ASSERT_EQ(bcm_NvmMount(), 0);
    nvstest::clear();
    testing::internal::CaptureStdout();
    const int32_t r = nvs_agent_init(kHandle);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 0) << out;
    EXPECT_EQ(out.find("unusable: set aside"), std::string::npos) << out;
    EXPECT_FALSE(Ace_NvmIsSetAside());
    EXPECT_FALSE(nvs_agent_found_stored());
    EXPECT_EQ(item(0), 1);
    EXPECT_EQ(item(23), 2) << "section one's defaults";
    set(42, 7);
    EXPECT_EQ(Ace_NvmFlush(), 0);
    struct stat st{};
    ASSERT_EQ(::lstat(host(kFile).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file of its own";
    EXPECT_EQ(::lstat((host(kFile) + ".aside-1").c_str(), &st), 0) << "what stood there, set aside";
    ASSERT_EQ(restart(), 0);
    EXPECT_TRUE(nvs_agent_found_stored());
    EXPECT_EQ(item(42), 7) << "the write was kept";
  }
  // No folder to read the file in: set aside for the run.
  tmw_free_app_resources(kHandle, 0, nullptr, 0);
  ASSERT_EQ(bcm_NvmUmount(), 0);
  const Bytes before = read_host(kFile);
  take_away("/mnt/nvram");
  nvstest::clear();
  testing::internal::CaptureStdout();
  const int32_t r = nvs_agent_init(kHandle);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r, 0) << out;
  EXPECT_NE(out.find("TMW settings: /mnt/nvram/TMW_NVRAM.dat unusable: set aside, defaults taken for this run\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(Ace_NvmIsSetAside());
  EXPECT_FALSE(nvs_agent_found_stored());
  EXPECT_EQ(item(23), 2) << "section one's defaults";
  set(42, 9);
  EXPECT_EQ(item(42), 9) << "kept in RAM";
  EXPECT_EQ(Ace_NvmFlush(), 0);
  bring_back("/mnt/nvram");
  EXPECT_EQ(read_host(kFile), before) << "the file is left as it was";
  // The next start on a readable file uses it again.
  ASSERT_EQ(restart(), 0);
  EXPECT_FALSE(Ace_NvmIsSetAside());
  EXPECT_EQ(item(42), 7);
  EXPECT_EQ(read_host(kFile).size(), NVS_BLOCK_BYTES) << "written again";
}

TEST_F(Settings, EachWriteGoesThroughWithItsSectionsCrcAndFlush) {
  ASSERT_EQ(start_defaulted(), 0);
  struct Case {
    uint32_t item;
    std::vector<uint32_t> offsets;  // of the writes, in order
    uint32_t flushes;
  };
  // clang-format off
  const Case cases[] = {
      {57, {492, 84}, 1},   // outside section 0's range, yet its CRC
      {5, {20, 84}, 1},
      {30, {116, 156}, 1},
      {62, {636, 476}, 1},  // section 2's CRC
      {60, {624}, 0},       // section 3: no CRC, no flush
      {22, {84}, 0},        // a CRC item itself: no section
      {15, {60}, 0},        // the empty item
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    nvstest::clear();
    uint8_t value[8] = {9, 0, 0, 0, 9, 0, 0, 0};
    nvs_agent_set_item(kHandle, c.item, value);
    std::vector<uint32_t> offsets;
    for (const nvstest::Write& w : nvstest::writes()) offsets.push_back(w.offset);
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(nvstest::flushes(), c.flushes);
  }
  EXPECT_EQ(item(57), 9);
  EXPECT_EQ(reports(), 0u);
  // Item 22 was overwritten by hand: section 0's CRC no longer matches the
  // file, and section 0 alone is defaulted at the next start.
  ASSERT_EQ(restart(), 0);
  EXPECT_EQ(reports(), 1u);
  EXPECT_EQ(item(57), 0);
  EXPECT_EQ(item(30), 9) << "section 1 kept";
  EXPECT_EQ(crc_items(), crcmod_sections());
}

TEST_F(Settings, Item64IsRefusedAndTheEmptyItemCopiesNothing) {
  ASSERT_EQ(start_defaulted(), 0);
  nvstest::clear();
  uint32_t word = 0x11111111;
  EXPECT_EQ(nvs_agent_get_item(kHandle, 64, &word), NVS_ERROR_PAST_END);
  EXPECT_EQ(word, 0x11111111u) << "untouched";
  const uint32_t junk = 0xDEADBEEF;
  nvs_agent_set_item(kHandle, 64, &junk);
  EXPECT_TRUE(nvstest::writes().empty());
  EXPECT_EQ(nvs_agent_get_item(kHandle, 15, &word), 0);
  EXPECT_EQ(word, 0x11111111u);

  // Items are read in their own sizes: 128 bytes of item 45, nothing more.
  uint8_t ratings[130];
  std::memset(ratings, 0xEE, sizeof ratings);
  EXPECT_EQ(nvs_agent_get_item(kHandle, 45, ratings), 0);
  EXPECT_EQ(ratings[127], 0);
  EXPECT_EQ(ratings[128], 0xEE);
}

TEST_F(Settings, AFailingWriteIsReportedAndLeavesTheCacheAhead) {
  ASSERT_EQ(start_defaulted(), 0);
  nvstest::clear();
  steps::clear();
  nvstest::fail_writes(22);
  set(5, 4);
  ASSERT_EQ(reports(), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("tmw_report_error", &e));
  EXPECT_EQ(e.words[0], 22u);
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(e.words[4])),
               "Ace_NvmWriteBuffer( (pBlock->Begin + offset), data, size )");
  EXPECT_EQ(nvstest::flushes(), 0u) << "neither CRC nor flush after the failure";
  EXPECT_EQ(item(5), 4);
  EXPECT_EQ(word_at(read_host(kFile), 20), 1u) << "the file keeps the old value";
  uint32_t id = 99;
  ASSERT_EQ(nvs_agent_get_id(NVS_BLOCK_NAME, &id), 0);
  nvstest::fail_writes(22);
  const int32_t four = 4;
  EXPECT_EQ(nvs_agent_set_block(id, 0, 20, sizeof four, &four), -65511) << "the write's result, mapped";
}

TEST_F(Settings, BlockChecksAndLookups) {
  ASSERT_EQ(start_defaulted(), 0);
  uint32_t id = 99;
  ASSERT_EQ(nvs_agent_get_id(NVS_BLOCK_NAME, &id), 0);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(nvs_agent_get_id("Other", &id), NVS_ERROR_NULL);
  NvsBlockInfo info{};
  EXPECT_EQ(nvs_agent_get_block_info(0, &info), 0);
  EXPECT_EQ(info.begin, 0u);
  EXPECT_EQ(info.size, NVS_BLOCK_BYTES);
  EXPECT_EQ(nvs_agent_get_block_info(1, &info), NVS_ERROR_NOT_REGISTERED);

  uint8_t data[16] = {};
  NvsBlockDescriptor* node = nullptr;
  struct Case {
    uint32_t id, offset, size;
    bool data;
    int32_t result;
  };
  // clang-format off
  const Case cases[] = {{0, 0, 648, true, 0},         {0, 640, 8, true, 0},        {3, 0, 4, true, NVS_ERROR_NOT_REGISTERED},
                        {0, 648, 0, true, NVS_ERROR_PAST_END}, {0, 640, 9, true, NVS_ERROR_RANGE},
                        {0, 0xFFFFFFF0u, 0x20, true, NVS_ERROR_PAST_END}, {0, 4, 4, false, NVS_ERROR_NULL}};
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(nvs_agent_validate_block(c.id, c.offset, c.size, c.data ? data : nullptr, &node), c.result)
        << c.id << " " << c.offset << " " << c.size;
  }
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->name, NVS_BLOCK_NAME);
  EXPECT_EQ(nvs_agent_get_block_by_id(0), node);

  // Not initialised any more: a read fails, its destination cleared.
  tmw_free_app_resources(kHandle, 0, nullptr, 0);
  int32_t word = 7;
  EXPECT_NE(nvs_agent_get_item(kHandle, 5, &word), 0);
  EXPECT_EQ(word, 0);
}

TEST_F(Settings, TheFactoryResetDefaultsEverySectionAndDropsTheRatingTable) {
  ASSERT_EQ(start_defaulted(), 0);
  set(5, 2);
  set(30, 5);
  set(42, 7);
  set(61, 3);
  steps::clear();
  EXPECT_EQ(nvs_agent_reset_all(), 0);
  EXPECT_EQ(item(5), 1);
  EXPECT_EQ(item(30), 3);
  EXPECT_EQ(item(42), 0);
  EXPECT_EQ(item(61), -1);
  EXPECT_EQ(steps::count("psip_agent_clear_rrt"), 1u);
  EXPECT_EQ(crc_items(), crcmod_sections());
  EXPECT_EQ(nvs_agent_tmw_default(4), 0) << "no such section: nothing";
}

}  // namespace
