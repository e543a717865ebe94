// The per-component clean-ups called as the registry calls them, on a frame
// block of the test's own: what each repairs in the block and does to the
// chip, for an explicit release and for a process that ended, and that
// values read from the block never reach beyond it or the register window.
#include <gtest/gtest.h>

#include <mutex>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/resources/lld_hwres_int.h"
#include "hwaccess/lld/resources/lld_hwres_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/testing/standin.h"

// ---- The messages the kernel posts ----------------------------------------------------------

namespace {
std::mutex g_posted_lock;
std::vector<uint32_t> g_posted;
}  // namespace

VYR_STANDIN(int32_t, hkd_put_message, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  {
    std::lock_guard<std::mutex> hold(g_posted_lock);
    g_posted.push_back(word);
  }
  return VYR_REAL(hkd_put_message)(info, word, payload);
}

namespace hwrestest {
std::vector<uint32_t> posted() {
  std::lock_guard<std::mutex> hold(g_posted_lock);
  return g_posted;
}
void clear_posted() {
  std::lock_guard<std::mutex> hold(g_posted_lock);
  g_posted.clear();
}
}  // namespace hwrestest

namespace {

using hwrestest::Frame;

constexpr uint32_t kForced = 1, kExplicit = 0;

class Cleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.hwaccess_params = "debug=7";
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_EQ(m_->load_result(), 0);
    hwrestest::clear_posted();
    hk_log_clear();
  }
  void TearDown() override { m_.reset(); }

  // A clean-up as the registry calls it: in the kernel, for a client.
  void run(LldCleanup fn, uint32_t id, uint32_t count, uint32_t forced, void* block = nullptr) {
    HkCpu cpu;
    fn(&vyr_dev.info, client(), block ? block : heap_.block(), id, count, forced);
  }
  hk_file* client() { return reinterpret_cast<hk_file*>(static_cast<uintptr_t>(0x1234560)); }
  Frame f() { return heap_.frame(); }
  static bool logged(const char* text) { return hk_log_contains(text); }

  std::unique_ptr<vyrtest::TestMachine> m_;
  hwrestest::HeapFrame heap_;
};

TEST_F(Cleanup, AnAdcRecordIsFreedAtItsLastReferenceAndItsConverterStoppedOnlyForAProcessThatEnded) {
  const uint32_t rec = kHwlFramexAdc.record(0);
  f().at(rec, 0) = 1;
  f().at(rec, 2) = 2;
  f().at(rec, 5) = 0x77;
  chip::reg_poke(0x0240C, 1u << 18);
  run(lld_adc_cleanup, 1, 1, kExplicit);
  EXPECT_EQ(f().at(rec, 2), 1u);
  EXPECT_EQ(f().at(rec, 5), 0x77u) << "a reference is left";
  run(lld_adc_cleanup, 1, 1, kExplicit);
  EXPECT_EQ(f().at(rec, 0), 0u);
  EXPECT_EQ(f().at(rec, 5), 0u);
  EXPECT_EQ(f().at(rec, 13), 1u);
  EXPECT_EQ(chip::reg_peek(0x0240C), 1u << 18) << "an explicit release leaves the converter";
  // A process that ended: the same, and the converter's bit toggles.
  f().at(kHwlFramexAdc.record(1), 0) = 2;
  f().at(kHwlFramexAdc.record(1), 2) = 1;
  chip::reg_poke(0x2638, 0);
  run(lld_adc_cleanup, 2, 1, kForced);
  EXPECT_EQ(chip::reg_peek(0x2638), 1u << 10);
  EXPECT_TRUE(logged("cleanup adc components 2 in 0x"));
  // No record, or fewer references than dropped: nothing changes.
  run(lld_adc_cleanup, 3, 1, kForced);
  EXPECT_TRUE(logged("lld_adc_cleanup: resource_id does not match!\n"));
  f().at(rec, 0) = 1;
  f().at(rec, 2) = 1;
  run(lld_adc_cleanup, 1, 2, kForced);
  EXPECT_TRUE(logged("lld_adc_cleanup: Reference count does not match!\n"));
  EXPECT_EQ(f().at(rec, 2), 1u);
}

// The analogue audio decoder's Close lowers its own count: only the opens
// of a process that ended are dropped here.
TEST_F(Cleanup, AnAudioDecoderCountDropsOnlyForAProcessThatEnded) {
  Frame fr = f();
  const uint32_t rec = kHwlFramexAadc.record(0);
  fr.at(rec, 0) = 1;
  fr.at(rec, kHwlAadcOpenCountWord) = 2;
  run(lld_aadc_cleanup, 0x10000, 1, kExplicit);
  EXPECT_EQ(fr.at(rec, kHwlAadcOpenCountWord), 2u);
  run(lld_aadc_cleanup, 0x10000, 1, kForced);
  EXPECT_EQ(fr.at(rec, kHwlAadcOpenCountWord), 1u);
  EXPECT_EQ(fr.at(rec, 0), 1u) << "still open elsewhere";
  run(lld_aadc_cleanup, 0x10000, 1, kForced);
  EXPECT_EQ(fr.at(rec, kHwlAadcOpenCountWord), 0u);
  EXPECT_EQ(fr.at(rec, 0), 0u);
}

TEST_F(Cleanup, ADisplayLosesTheClientsOfAProcessThatEndedAndIsDisabledWithItsLast) {
  const uint32_t count = HwlFramexDispClientCountOffset(1);
  // Two references of the process that ended, one of another process.
  f().sat(count) = 3;
  chip::reg_poke(0x1044, 0x55);
  run(lld_disp_cleanup, 1, 2, kForced);
  EXPECT_EQ(f().sat(count), 1);
  EXPECT_TRUE(logged("lld_disp_cleanup: Client 0x1234560 ABEND on Display 0\n"));
  EXPECT_FALSE(logged("Last client"));
  EXPECT_TRUE(hwrestest::posted().empty());
  EXPECT_EQ(chip::reg_peek(0x1044), 0x55u);
  // The display's Close lowers its count itself: an explicit release
  // leaves it.
  run(lld_disp_cleanup, 1, 1, kExplicit);
  EXPECT_EQ(f().sat(count), 1);
  // Display 2's last client.
  f().sat(HwlFramexDispClientCountOffset(2)) = 1;
  chip::reg_poke(0x50, (1u << 16) | (1u << 20));
  run(lld_disp_cleanup, 2, 1, kForced);
  EXPECT_EQ(hwrestest::posted(), std::vector<uint32_t>{0x1200060u + 0x20000u});
  EXPECT_EQ(chip::reg_peek(0x1C00), 1u);
  EXPECT_EQ(chip::reg_peek(0x50), 1u << 16);
  // Resource ids that name no display.
  run(lld_disp_cleanup, 0, 1, kForced);
  EXPECT_TRUE(logged("lld_disp_cleanup ERROR: resource_id must be nonzero\n"));
  run(lld_disp_cleanup, 0x7FFFFFFF, 1, kForced);
  EXPECT_TRUE(logged("lld_disp_cleanup ERROR: resource_id 0x7fffffff is no display\n"));
}

TEST_F(Cleanup, CaptureCountersDropAsTheSelectorSays) {
  const struct {
    uint32_t selector;
    uint32_t dropped;  // bit c: counter c dropped
  } cases[] = {{1, 0x3}, {2, 0x5}, {3, 0x7}, {4, 0x9}, {5, 0xB}, {6, 0x0}, {7, 0xF}, {8, 0x0}, {0, 0x0}};
  for (const auto& c : cases) {
    const uint32_t rec = HwlFramexVcUnitOffset(1);
    for (uint32_t w = 0; w < 4; ++w) f().at(rec, w) = 5;
    run(lld_vc_cleanup, (2u << 20) | (c.selector << 16), 2, kForced);
    for (uint32_t w = 0; w < 4; ++w) {
      EXPECT_EQ(f().at(rec, w), (c.dropped >> w) & 1 ? 3u : 5u) << c.selector << " " << w;
    }
  }
  // The capture component's own Close lowers the counters after an explicit
  // release: the kernel leaves them alone then, so a close counts once.
  for (uint32_t w = 0; w < 4; ++w) f().at(HwlFramexVcUnitOffset(1), w) = 5;
  run(lld_vc_cleanup, (2u << 20) | (7u << 16), 1, kExplicit);
  for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(f().at(HwlFramexVcUnitOffset(1), w), 5u) << w;
  // A process that ended: unit 0's counter 0 reaches 0, its words 0-8 are
  // cleared and its capture registers switched off.
  const uint32_t rec = HwlFramexVcUnitOffset(0);
  for (uint32_t w = 0; w < 9; ++w) f().at(rec, w) = 1;
  chip::reg_poke(0x3B50, 7);
  chip::reg_poke(0x3B08, 0x01FF01FF);
  run(lld_vc_cleanup, (1u << 20) | (1u << 16), 1, kForced);
  for (uint32_t w = 0; w < 9; ++w) EXPECT_EQ(f().at(rec, w), 0u) << w;
  EXPECT_EQ(chip::reg_peek(0x3B50), 0u);
  EXPECT_EQ(chip::reg_peek(0x3B08), 0x01FF0000u);
  run(lld_vc_cleanup, 3u << 20 | 7u << 16, 1, kForced);  // unit code 3: no unit
  EXPECT_EQ(f().at(HwlFramexVcUnitOffset(1), 0), 5u) << "as the last selector left it";
}

TEST_F(Cleanup, ADescramblerSlotHeldTwiceByAProcessThatEndedIsFreed) {
  const uint32_t cw = kHwlFramexCaCw.record(7);
  f().at(cw, 0) = 0x1;
  f().at(cw, 1) = 2;
  f().at(cw, 4) = 0xAA;
  chip::reg_poke(0x3000, 0xFF0);
  run(lld_ca_cleanup, kHwlCaCwHandle + 7, 2, kForced);
  EXPECT_TRUE(logged("lld_ca_cleanup: found CA CW control word [07].\n"));
  EXPECT_EQ(f().at(cw, 1), 0u);
  EXPECT_EQ(f().at(cw, 0), kHwlCaFreeMarker);
  EXPECT_EQ(f().at(cw, 4), 0u);
  EXPECT_EQ(f().at(cw, 6), 1u);
  EXPECT_EQ(chip::reg_peek(0x3010), 7u + 32u);
  EXPECT_EQ(chip::reg_peek(0x3000), 0u);
  // Two explicit releases of one reference each: freed only by the second.
  f().at(cw, 0) = 0x1;
  f().at(cw, 1) = 2;
  run(lld_ca_cleanup, kHwlCaCwHandle + 7, 1, kExplicit);
  EXPECT_EQ(f().at(cw, 0), 0x1u);
  run(lld_ca_cleanup, kHwlCaCwHandle + 7, 1, kExplicit);
  EXPECT_EQ(f().at(cw, 0), kHwlCaFreeMarker);
  // A freed PID slot; its hardware entry reset for a process that ended.
  const uint32_t pid = kHwlFramexCaPid.record(31);
  for (uint32_t w = 0; w < 20; ++w) f().at(pid, w) = 9;
  f().at(pid, 1) = 1;
  run(lld_ca_cleanup, kHwlCaPidHandle + 31, 1, kForced);
  const uint32_t expect[20] = {kHwlCaFreeMarker, 0, 0, 9, 9, 0x1FFF, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  for (uint32_t w = 0; w < 20; ++w) EXPECT_EQ(f().at(pid, w), expect[w]) << w;
  EXPECT_EQ(chip::reg_peek(0x3100), 31u);
  EXPECT_EQ(chip::reg_peek(0x3108), 0x80000003u);
  // Handle values beyond the tables touch nothing.
  run(lld_ca_cleanup, kHwlCaPidHandle + 32, 1, kForced);
  run(lld_ca_cleanup, 0, 1, kForced);
  EXPECT_EQ(f().at(kHwlFramexCaPipes.offset), 0u);
}

TEST_F(Cleanup, StreamProcessorObjectsAreResetByKindAndOnlyInsideTheStoreAndTheRegisterWindow) {
  struct Case {
    char tag[5];
    uint32_t register_word;
    uint32_t before, after;
  };
  // clang-format off
  const Case cases[] = {
      {"_PSI", kHwlTspfPsiRegister, 0xFFFF, 0},           {"SUBS", kHwlTspfSubsRegister, 0xFFFF, 0},
      {"pipe", kHwlTspfPipeRegister, 0xFFFF, 0},          {"_PVR", kHwlTspfPvrRegister, 0x12345678, 0x7F7F5678},
      {"_TPS", kHwlTspfInstanceRegister, 0x40000001, 0x20000001}, {"CHKP", 0, 0x5, 0x5},
  };
  // clang-format on
  const uint32_t id = 0x100;
  const uint32_t object = kHwlFramexTspf.offset + id;
  for (const Case& c : cases) {
    heap_.clear();
    auto* h = reinterpret_cast<HwlTspfObjectHeader*>(&f().at(object));
    *h = {HwlTspfTag(c.tag), 0x12000000, 1, 3, 1, 2, 0, 1, id, 21, 0};
    f().at(object + c.register_word) = 0x7A2C;
    chip::reg_poke(0x7A2C, c.before);
    run(lld_tspf_cleanup, id, 1, kExplicit);
    EXPECT_EQ(h->open_count, 1) << c.tag;
    EXPECT_EQ(chip::reg_peek(0x7A2C), c.before) << c.tag << ": a reference is left";
    run(lld_tspf_cleanup, id, 3, kExplicit);
    EXPECT_EQ(h->open_count, 0) << c.tag << ": not below 0";
    EXPECT_EQ(h->in_use, 0u) << c.tag;
    EXPECT_EQ(h->name, 0u) << c.tag;
    EXPECT_EQ(h->enabled, 0u) << c.tag;
    EXPECT_EQ(h->resource_id, id) << c.tag;
    EXPECT_EQ(chip::reg_peek(0x7A2C), c.after) << c.tag;
  }
  // A table entry's started word; a tag nobody knows.
  heap_.clear();
  auto* h = reinterpret_cast<HwlTspfObjectHeader*>(&f().at(object));
  *h = {HwlTspfTag("tabl"), 0x12000000, 1, 0, 0, 1, 0, 1, id, 0, 0};
  run(lld_tspf_cleanup, id, 1, kForced);
  EXPECT_EQ(h->enabled, 0u);
  *h = {HwlTspfTag("????"), 0x12000000, 1, 0, 0, 1, 0, 1, id, 0, 0};
  run(lld_tspf_cleanup, id, 1, kForced);
  EXPECT_TRUE(logged("      !!! UNKNOWN handle !!!\n"));
  // A register offset outside the processor's block is not written; an id
  // beyond the store is refused.
  for (uint32_t reg : {0x10000u, 0x0040u, 0x7002u}) {
    *h = {HwlTspfTag("_PID"), 0x12000000, 1, 0, 0, 1, 0, 1, id, 0, 0};
    f().at(object + kHwlTspfPidRegister) = reg;
    chip::reg_poke(0x40, 0x77);
    chip::reg_poke(0x7000, 0x77);
    run(lld_tspf_cleanup, id, 1, kForced);
    EXPECT_EQ(h->open_count, 0);
    EXPECT_EQ(chip::reg_peek(0x40), 0x77u) << std::hex << reg;
    EXPECT_EQ(chip::reg_peek(0x7000), 0x77u) << std::hex << reg;
  }
  run(lld_tspf_cleanup, kHwlFramexTspf.record_bytes - 4, 1, kForced);
  EXPECT_TRUE(logged("lld_tspf_cleanup: resource_id 0x1e42c outside the object store\n"));
  run(lld_tspf_cleanup, 0xFFFFFFF0u, 1, kForced);
  run(lld_tspf_cleanup, 0x102, 1, kForced);  // not a word offset
}

TEST_F(Cleanup, AStreamInterfaceInstanceGivesBackItsElementsAtItsLastReferenceAndTheLastInstanceTheTables) {
  Frame fr = f();
  const uint32_t rec = kHwlFramexSiObjects.record(10);
  fr.at(rec, kHwlSiAssignedNameWord) = 10;
  fr.at(rec, kHwlSiRefCountWord) = 2;
  fr.at(rec, kHwlSiBufferTypeWord) = 1;
  fr.at(rec, kHwlSiElement0Word) = 13;
  fr.at(kHwlFramexSiElementCount) = 6;
  fr.at(kHwlFramexSiElementUsed, 13) = 1;
  fr.at(kHwlFramexSiOpenCount) = 2;
  fr.at(kHwlFramexSiNameMap, 10) = 10;
  run(lld_si_cleanup, 10, 1, kExplicit);
  EXPECT_EQ(fr.at(rec, kHwlSiRefCountWord), 1u);
  EXPECT_EQ(fr.at(kHwlFramexSiOpenCount), 1u);
  EXPECT_EQ(fr.at(kHwlFramexSiElementCount), 6u) << "the element stays with the reference left";
  EXPECT_EQ(fr.at(kHwlFramexSiElementUsed, 13), 1u);
  EXPECT_EQ(fr.at(rec, kHwlSiAssignedNameWord), 10u) << "a reference is left";
  // The last stream-interface instance clears the eight client-map registers.
  const uint32_t client_maps[] = {0x3420, 0x3424, 0x3428, 0x342C, 0x3430, 0x3434, 0x3504, 0x3518};
  for (uint32_t r : client_maps) chip::reg_poke(r, 0x0D0D0D0D);
  run(lld_si_cleanup, 10, 1, kForced);
  for (uint32_t r : client_maps) EXPECT_EQ(chip::reg_peek(r), 0u) << std::hex << r;
  EXPECT_EQ(fr.at(kHwlFramexSiElementCount), 5u);
  EXPECT_EQ(fr.at(kHwlFramexSiElementUsed, 13), 0u);
  EXPECT_EQ(fr.at(rec, kHwlSiAssignedNameWord), 0u);
  EXPECT_EQ(fr.at(rec, kHwlSiBufferTypeWord), 0u);
  EXPECT_EQ(fr.at(kHwlFramexSiNameMap, 10), 0u) << "the last instance clears the name tables";
  EXPECT_TRUE(logged("lld_si_cleanup: cleanup si components 10 in 0x"));
  // Element numbers beyond the tables are not used as indexes.
  fr.at(rec, kHwlSiAssignedNameWord) = 11;
  fr.at(rec, kHwlSiRefCountWord) = 1;
  fr.at(rec, kHwlSiBufferTypeWord) = 3;
  fr.at(rec, kHwlSiElement0Word) = 0x7FFFFFFF;
  fr.at(rec, kHwlSiElement1Word) = 200;
  run(lld_si_cleanup, 11, 1, kForced);
  EXPECT_EQ(fr.at(rec, kHwlSiAssignedNameWord), 0u);
  run(lld_si_cleanup, 99, 1, kForced);
  EXPECT_TRUE(logged("lld_si_cleanup: pSiInstance == NULL, ERROR!\n"));
}

TEST_F(Cleanup, SystemTimeClockNumbersLeaveTheLoopsTheyDrive) {
  const struct {
    uint32_t id, stc;
  } cases[] = {{3, 1}, {6, 2}, {9, 3}, {12, 6}};
  for (const auto& c : cases) {
    heap_.clear();
    const uint32_t rec = kHwlFramexStc.record(c.id - 1);
    f().at(rec, kHwlStcNameWord) = c.id;
    f().at(rec, kHwlStcRefCountWord) = 1;
    f().at(kHwlFramexStcLoops.record(0)) = c.stc;
    f().at(kHwlFramexStcLoops.record(1)) = c.stc == 1 ? 2 : 1;
    chip::reg_poke(0x70BC, 0x60);
    run(lld_stc_cleanup, c.id, 1, kForced);
    EXPECT_EQ(f().at(kHwlFramexStcLoops.record(0)), 0u) << c.id;
    EXPECT_NE(f().at(kHwlFramexStcLoops.record(1)), 0u) << c.id;
    EXPECT_EQ(chip::reg_peek(0x70BC), c.stc == 2 ? 0u : 0x60u) << c.id;
  }
  f().at(kHwlFramexStc.record(0), kHwlStcNameWord) = 1;
  f().at(kHwlFramexStc.record(0), kHwlStcRefCountWord) = 1;
  run(lld_stc_cleanup, 1, 2, kForced);
  EXPECT_TRUE(logged("lld_stc_cleanup: Reference count does not match!\n"));
  run(lld_stc_cleanup, 13, 1, kForced);
  EXPECT_TRUE(logged("lld_stc_cleanup: resource_id does not match!\n"));
}

TEST_F(Cleanup, TheFrameworkClearsTheConverterOwnersAndTheContainerOrInputItHeld) {
  struct Case {
    uint32_t id;
    uint32_t container_in_use[2];
    uint32_t flags;
  } const cases[] = {
      {0x01010001, {0, 1}, 0x33}, {0x01010002, {1, 0}, 0x33}, {0x01010003, {1, 1}, 0x33},
      {0x02000010, {1, 1}, 0x13}, {0x02000003, {1, 1}, 0x30}, {0x05000000, {1, 1}, 0x33},
  };
  for (const Case& c : cases) {
    heap_.clear();
    for (uint32_t a = 0; a < 4; ++a) f().at(kHwlFramexA2dOwners.record(a)) = 24;
    for (uint32_t i = 0; i < 2; ++i) f().at(kHwlFramexAudioContainers.record(i), kHwlAudioContainerInUseWord) = 1;
    f().at(kHwlFramexAudioInputFlags.offset) = 0x33;
    run(lld_framework_cleanup, c.id, 1, kExplicit);
    EXPECT_EQ(f().at(kHwlFramexA2dOwners.record(3)), 24u) << "an explicit release does nothing";
    run(lld_framework_cleanup, c.id, 1, kForced);
    for (uint32_t a = 0; a < 4; ++a) EXPECT_EQ(f().at(kHwlFramexA2dOwners.record(a)), 0u) << std::hex << c.id;
    for (uint32_t i = 0; i < 2; ++i)
      EXPECT_EQ(f().at(kHwlFramexAudioContainers.record(i), kHwlAudioContainerInUseWord), c.container_in_use[i])
          << std::hex << c.id;
    EXPECT_EQ(f().at(kHwlFramexAudioInputFlags.offset), c.flags) << std::hex << c.id;
  }
  // The pair of holders of bits 0x10 and 0x20: one goes at a time.
  f().at(kHwlFramexAudioInputFlags.offset) = 0x10;
  run(lld_framework_cleanup, 0x02000010, 1, kForced);
  EXPECT_EQ(f().at(kHwlFramexAudioInputFlags.offset), 0u);
}

// The other members, each with one record, one release of a process that
// ended, and what the record and the chip then show.
TEST_F(Cleanup, TheOtherComponentsFreeTheirRecordsAndStopTheirHardware) {
  struct Register {
    uint32_t offset, before, after;
  };
  struct Case {
    const char* what;
    LldCleanup fn;
    uint32_t id;
    uint32_t record;      // where the record starts
    uint32_t match_word;  // the word that holds the resource id (-1: none)
    uint32_t count_word;
    uint32_t freed_word;  // a word the freeing clears
    Register reg;
    uint32_t message;  // a message posted, 0 none
  };
  // clang-format off
  const Case cases[] = {
      {"AM 1", lld_am_cleanup, 1, kHwlFramexAm.record(0), 0, 2, 9, {0x02400, 0x1F, 0x07}, 0},
      {"AP 2", lld_ap_cleanup, 2, kHwlFramexAp.record(1), 0, 2, 6, {0x2768, 0x0C000001, 0x1}, 0},
      {"I2SI 2", lld_i2si_cleanup, 2, kHwlFramexI2si.record(1), 0xFFFFFFFF, 2, 1, {0x2648, 0x1, 0x200001}, 0},
      {"I2SO 1", lld_i2so_cleanup, 1, kHwlFramexI2so.record(0), 0xFFFFFFFF, 2, 1, {0x02444, 0x4003, 0x2}, 0},
      {"SPDIF 2", lld_spdif_cleanup, 2, kHwlFramexSpdif.record(1), 0xFFFFFFFF, 2, 0, {0x02400, 0x0, 0x4000}, 0},
      {"SMC 2", lld_smc_cleanup, 2, kHwlFramexSmc.record(1), 0, 2, 14, {0x3688, 0x2000FFFF, 0x0}, 0},
      {"OVL 2", lld_ovl_cleanup, 2, kHwlFramexOvl.offset + kHwlOvlRecordBytes, 0, 2, 17, {0x6900, 0x3, 0x2}, 0},
      {"OVL 4", lld_ovl_cleanup, 4, kHwlFramexOvl.offset + 3 * kHwlOvlRecordBytes, 0, 2, 13, {0, 0, 0},
       lld_hw_message(LLD_HW_OVL, 5 + 0x1000)},
      {"APR 3", lld_apr_cleanup, 3, HwlFramexAprBlockOffset(3), 0xFFFFFFFF, 2, 77, {0, 0, 0}, 0x700080},
      {"AADC 2", lld_aadc_cleanup, 0x20001, kHwlFramexAadc.record(1), 0xFFFFFFFF, kHwlAadcOpenCountWord, 0,
       {0, 0, 0}, 0},
      {"IC 2", lld_ic_cleanup, 2, HwlFramexIcInstanceOffset(2), 0xFFFFFFFF, 1, 200, {0, 0, 0}, 0},
      {"AVDC", lld_avdc_cleanup, 1, kHwlFramexAvdc.offset, 0xFFFFFFFF, 0, 2, {0xA938, 0x5, 0x0}, 0},
      {"VDC 5", lld_vdc_cleanup, 5, kHwlFramexVdcInstances.record(5), 0xFFFFFFFF, kHwlVdcOpenCountWord,
       kHwlVdcActiveWord, {0, 0, 0}, 0x2B002A0},
  };
  // clang-format on
  for (const Case& c : cases) {
    heap_.clear();
    hwrestest::clear_posted();
    Frame fr = f();
    if (c.match_word != 0xFFFFFFFF) fr.at(c.record, c.match_word) = c.id;
    fr.at(c.record, c.count_word) = 1;
    fr.at(c.record, c.freed_word) = 0x5A;
    if (c.reg.offset) chip::reg_poke(c.reg.offset, c.reg.before);
    run(c.fn, c.id, 1, kForced);
    EXPECT_EQ(fr.at(c.record, c.count_word), 0u) << c.what;
    EXPECT_EQ(fr.at(c.record, c.freed_word), 0u) << c.what;
    if (c.reg.offset) {
      // The audio block reports input FIFO 2 drained in bit 14 of 0x2648
      // (a status the clean-up does not write).
      const uint32_t status = c.reg.offset == 0x2648 ? 1u << 14 : 0;
      EXPECT_EQ(chip::reg_peek(c.reg.offset) & ~status, c.reg.after) << c.what;
    }
    const std::vector<uint32_t> posted = hwrestest::posted();
    if (c.message) {
      EXPECT_FALSE(posted.empty()) << c.what;
      if (!posted.empty()) {
        EXPECT_EQ(posted.back(), c.message) << c.what;
      }
    } else {
      EXPECT_TRUE(posted.empty()) << c.what;
    }
  }
}

TEST_F(Cleanup, AMissingFrameBlockOrARecordNotFoundChangesNothing) {
  const LldCleanup all[] = {
      lld_framework_cleanup, lld_1394_cleanup, lld_aadc_cleanup, lld_apr_cleanup,   lld_adc_cleanup,  lld_am_cleanup,
      lld_ap_cleanup,        lld_avdc_cleanup, lld_disp_cleanup, lld_ic_cleanup,    lld_i2si_cleanup, lld_i2so_cleanup,
      lld_ovl_cleanup,       lld_si_cleanup,   lld_smc_cleanup,  lld_spdif_cleanup, lld_stc_cleanup,  lld_tspf_cleanup,
      lld_tspi_cleanup,      lld_vc_cleanup,   lld_vdc_cleanup,  lld_ca_cleanup};
  for (LldCleanup fn : all) {
    HkCpu cpu;
    fn(&vyr_dev.info, client(), nullptr, 1, 1, kForced);
  }
  // Ids nothing answers to, on an empty block: no record is touched.
  for (LldCleanup fn : all) {
    for (uint32_t id : {0u, 0x7Fu, 0xFFFFFFFFu}) run(fn, id, 1, kForced);
  }
  // The TS input's instance: the pipe connection frees its slot only.
  Frame fr = f();
  fr.at(kHwlFramexTspi.offset, kHwlTspiNameWord) = 1;
  fr.at(kHwlFramexTspi.offset, kHwlTspiRefCountWord) = 1;
  fr.at(kHwlFramexTspi.offset, kHwlTspiPipeSlotWord + 3 * 2) = 0x8;
  run(lld_tspi_cleanup, 0x14000 | (2u << 8) | 3, 1, kForced);
  EXPECT_EQ(fr.at(kHwlFramexTspi.offset, kHwlTspiPipeSlotWord + 3 * 2), 0u);
  EXPECT_EQ(fr.at(kHwlFramexTspi.offset, kHwlTspiRefCountWord), 1u);
  run(lld_tspi_cleanup, 0x10000, 1, kForced);
  EXPECT_EQ(fr.at(kHwlFramexTspi.offset, kHwlTspiNameWord), 0u);
  EXPECT_TRUE(logged("cleanup tspi components 65536 in 0x"));
}

}  // namespace
