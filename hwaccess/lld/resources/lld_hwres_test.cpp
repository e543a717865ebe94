// The hardware resource registry through the device node: reservations and
// releases, and what the kernel does for a real process that ends holding
// reservations.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/resources/lld_hwres_testing.h"
#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace {

using bustest::open_device;
using hwrestest::Frame;
using vyrtest::kio;
using vyrtest::TestMachine;

// map_frame and register_frame both use this name, so the block registered for clean-up is the one
// the tests map and inspect.
constexpr const char* kFrameName = "HWLFramex0";

// A result of 0 means reserved and -1 refused. The words go in the order chip, kind, id, and chip
// defaults to 0 because kind_of accepts no other value.
int reserve(int fd, uint32_t kind, uint32_t id, uint32_t chip = 0) {
  vyrhw_words3 r = {{chip, kind, id}};
  return kio(fd, VYRHWIOC_HW_ALLOC, &r);
}

// Releasing an id the client does not hold also gives 0, so a test that needs to know whether
// anything changed must look at held().
int release(int fd, uint32_t kind, uint32_t id) {
  vyrhw_words3 r = {{0, kind, id}};
  return kio(fd, VYRHWIOC_HW_FREE, &r);
}

// Maps the chip's frame block into the caller (creating it when new).
uint8_t* map_frame(int fd) {
  // The request asks for the whole HWLFramex, because lld_hw_frame_block ignores a registered
  // block that ends before the component area does.
  vyrhw_shm_named_req r = {};
  r.size = sizeof(HWLFramex);
  std::strcpy(r.name, kFrameName);
  if (kio(fd, VYRHWIOC_SHM_ALLOC, &r) != 0) return nullptr;
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(r.address));
}

// Mapping the block does not register it. Until this call names it, lld_oshw_free_all finds no
// block and skips the clean-ups.
int register_frame(int fd) {
  vyrhw_cleanup_req c = {};
  std::strcpy(c.name, kFrameName);
  return kio(fd, VYRHWIOC_HW_SET_CLEANUP, &c);
}

// The slots of a kind that some client holds, as {resource id, count}.
std::vector<std::pair<uint32_t, uint32_t>> held(uint32_t kind) {
  // This reads the driver's own table in slot order, so comparing the result also checks which
  // slot an id took. An unknown kind, or one whose slot array was freed, gives an empty list.
  std::vector<std::pair<uint32_t, uint32_t>> out;
  int index = 0;
  HW_RESOURCE* r = lld_oshw_find_kind(&vyr_dev, kind, &index);
  for (uint32_t s = 0; r && r->clients && s < r->max_clients; ++s) {
    if (r->clients[s].client) out.emplace_back(r->clients[s].resource_id, r->clients[s].ref_count);
  }
  return out;
}

// Most registry messages are printed at level 6, so tests that look for them in the log need a
// debug level this high.
vyrtest::MachineOptions verbose() {
  vyrtest::MachineOptions o;
  o.hwaccess_params = "debug=7";
  return o;
}

TEST(Registry, FourFrontEndIdsAtMostAndIdsThatCountTwice) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  ASSERT_GE(fd, 0);
  // The front-end row of lld_hw_kind_table has four slots, so these four ids fill it.
  for (uint32_t id = 1; id <= 4; ++id) EXPECT_EQ(reserve(fd, LLD_HW_FE, id), 0) << id;
  hk_log_clear();
  // With four held, in_use is 4, which is not above max_clients, so the request gets as far as the
  // slot search. That search finds neither a match nor a free slot, and in_use goes from 5 back to
  // 4. Hence the message about clients and not the one about an occupied resource.
  EXPECT_EQ(reserve(fd, LLD_HW_FE, 5), -1);
  EXPECT_TRUE(hk_log_contains("lld_hw_alloc: No enough client.\n"));
  EXPECT_TRUE(hk_log_contains("VYRHWIOC_HW_ALLOC:  Failure!\n"));
  // A repeated id needs no free slot: the search matches the second slot and raises its count to
  // 2, which leaves in_use at 5 for four slots.
  EXPECT_EQ(reserve(fd, LLD_HW_FE, 2), 0) << "an id this client holds counts once more";
  EXPECT_EQ(held(LLD_HW_FE), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 2}, {3, 1}, {4, 1}}));
  // A freed lower slot takes the next new id.
  EXPECT_EQ(release(fd, LLD_HW_FE, 1), 0);
  // The release brought in_use from 5 down to 4, so this request passes the occupancy check and
  // takes the first slot, which was just cleared.
  EXPECT_EQ(reserve(fd, LLD_HW_FE, 5), 0);
  EXPECT_EQ(held(LLD_HW_FE).front(), (std::pair<uint32_t, uint32_t>{5, 1}));

  // Kinds and chips that do not exist; kinds without a clean-up.
  hk_log_clear();
  // Rows 26 and 27 of the table carry kind 0, so a lookup of 26 matches no row.
  EXPECT_EQ(reserve(fd, 26, 1), -1);
  EXPECT_TRUE(hk_log_contains("lld_hw_alloc: No such kind of hw resource\n"));
  EXPECT_EQ(reserve(fd, LLD_HW_HDMI, 1, 1), -1) << "only chip 0 has a device record";
  EXPECT_EQ(release(fd, 99, 1), -1);
  EXPECT_TRUE(hk_log_contains("lld_oshw_free: No such kind of hw resource.\n"));
  EXPECT_TRUE(hk_log_contains("VYRHWIOC_HW_FREE:  Failure!\n"));
  // These rows have a null clean-up, so the release goes straight on to clearing the slot.
  for (uint32_t kind : {LLD_HW_HDMI, LLD_HW_GFX, LLD_HW_CE}) {
    EXPECT_EQ(reserve(fd, kind, 7), 0) << kind;
    EXPECT_EQ(release(fd, kind, 7), 0) << kind;
    EXPECT_TRUE(held(kind).empty()) << kind;
  }
  hd::close(fd);
}

TEST(Registry, EachReleaseCleansUpOneReferenceAndAnIdNotHeldChangesNothing) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  ASSERT_GE(fd, 0);
  uint8_t* block = map_frame(fd);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(register_frame(fd), 0);
  Frame f(block);
  // The record index counts from 0 while the resource id stored in it here is 2, which is why the
  // log names AdcInstance[1].
  const uint32_t adc = kHwlFramexAdc.record(1);
  f.at(adc, kHwlAdcResourceIdWord) = 2;
  f.at(adc, kHwlAdcRefCountWord) = 2;  // the component's two opens
  // Starting from zero makes any write to this register by the clean-up visible at the end of the
  // test.
  chip::reg_poke(0x2638, 0);

  // Two reservations of one id share a slot with a count of 2, matching the two opens written into
  // the frame record, so each release can lower both counts together.
  ASSERT_EQ(reserve(fd, LLD_HW_ADC, 2), 0);
  ASSERT_EQ(reserve(fd, LLD_HW_ADC, 2), 0);
  EXPECT_EQ(held(LLD_HW_ADC), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}}));
  // lld_oshw_free returns before it calls the clean-up when no slot matches, so neither the frame
  // record nor the table may change.
  EXPECT_EQ(release(fd, LLD_HW_ADC, 3), 0) << "an id not held: success, nothing done";
  EXPECT_EQ(f.at(adc, kHwlAdcRefCountWord), 2u);
  EXPECT_EQ(held(LLD_HW_ADC), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}}));

  hk_log_clear();
  EXPECT_EQ(release(fd, LLD_HW_ADC, 2), 0);
  EXPECT_TRUE(hk_log_contains("lld_hw_free: Named hardware found\n"));
  EXPECT_TRUE(hk_log_contains("lld_adc_cleanup:found AdcInstance[1]\n"));
  EXPECT_EQ(f.at(adc, kHwlAdcRefCountWord), 1u) << "count 1";
  EXPECT_EQ(held(LLD_HW_ADC), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}}));
  // The slot's count is now 1, so this release clears the whole slot instead of lowering the
  // count.
  EXPECT_EQ(release(fd, LLD_HW_ADC, 2), 0);
  EXPECT_EQ(f.at(adc, kHwlAdcRefCountWord), 0u);
  EXPECT_EQ(f.at(adc, kHwlAdcResourceIdWord), 0u) << "the record is freed";
  EXPECT_EQ(f.at(adc, 13), 1u);
  EXPECT_EQ(chip::reg_peek(0x2638), 0u) << "not forced: the hardware is left alone";
  EXPECT_FALSE(hk_log_contains("cleanup adc components"));
  EXPECT_TRUE(held(LLD_HW_ADC).empty());
  EXPECT_EQ(release(fd, LLD_HW_ADC, 2), 0) << "released again: nothing held";
  hd::close(fd);
}

// The records a process left in the frame block, and the registers its
// components drove.
void leave_records(Frame f) {
  // The records are written by hand as components would have left them, and their ids and counts
  // must agree with the reservations the tests make. A change here usually needs a matching change
  // there.
  const uint32_t adc = kHwlFramexAdc.record(0);
  f.at(adc, 0) = 1;
  f.at(adc, 2) = 1;
  f.sat(HwlFramexDispClientCountOffset(1)) = 1;
  const uint32_t stc = kHwlFramexStc.record(0);
  f.at(stc, kHwlStcNameWord) = 1;
  f.at(stc, kHwlStcRefCountWord) = 1;
  f.at(stc, kHwlStcIncrementWord) = 0x0ABCDEF0;
  // The two loop entries hold different STC numbers, so the test can tell that only the entry
  // naming STC 1 is cleared.
  f.at(kHwlFramexStcLoops.record(0)) = 1;
  f.at(kHwlFramexStcLoops.record(1)) = 2;
  // A PID filter (pipe 0, slot 0) and the PVR unit of the stream processor.
  auto* pid = reinterpret_cast<HwlTspfObjectHeader*>(&f.at(kHwlFramexTspf.offset + 108));
  *pid = {HwlTspfTag("_PID"), 0x12000000, 1, 5, 0, 1, 0, 1, 108, 21, 0};
  // Offset 108 within the stream processor's area is also the resource id the child reserves. The
  // register offset stored here is the one later expected to read 0.
  f.at(kHwlFramexTspf.offset + 108 + kHwlTspfPidRegister) = 0x74C4;
  auto* pvr = reinterpret_cast<HwlTspfObjectHeader*>(&f.at(kHwlFramexTspf.offset + 120896));
  *pvr = {HwlTspfTag("_PVR"), 0x12000000, 1, 1, 0, 1, 0, 1, 120896, 14, 0};
  f.at(kHwlFramexTspf.offset + 120896 + kHwlTspfPvrRegister) = 0x7100;
  // Control word 3 held twice by the process, 4 by the other process, PID
  // slot 5 by both.
  f.at(kHwlFramexCaCw.record(3), 0) = 0x33;
  // The count of 2 equals the child's two reservations of this control word, so a clean-up with
  // the slot's whole count brings it to 0 and frees the record.
  f.at(kHwlFramexCaCw.record(3), 1) = 2;
  f.at(kHwlFramexCaCw.record(3), 4) = 0xC0FFEE;
  f.at(kHwlFramexCaCw.record(4), 0) = 0x44;
  f.at(kHwlFramexCaCw.record(4), 1) = 1;
  f.at(kHwlFramexCaPid.record(5), 0) = 0x55;
  // One reference belongs to each process, so after the child ends 2 - 1 = 1 remains and the
  // record must survive.
  f.at(kHwlFramexCaPid.record(5), 1) = 2;
  // The registers get known starting values, so that a bit changed, a bit kept and a whole
  // register cleared can each be told apart afterwards.
  chip::reg_poke(0x0240C, 0);
  chip::reg_poke(0x1044, 0x55);
  chip::reg_poke(0x1400, 0);
  chip::reg_poke(0x50, (1u << 16) | (1u << 20));
  chip::reg_poke(0x74C4, 0xABCD);
  chip::reg_poke(0x7100, 0x1234);
  chip::reg_poke(0x70B8, 0x3);
  chip::reg_poke(0x3000, 0x1F0);
  for (uint32_t r = 0x3014; r <= 0x301C; r += 4) chip::reg_poke(r, 0x99);
}

// A CA resource id is a handle base plus the record index. For example, kCw3 appears in the log as
// 0x68776CD6, index 3, and kPid5 as 0x68776CF8.
constexpr uint32_t kCw3 = kHwlCaCwHandle + 3, kCw4 = kHwlCaCwHandle + 4, kPid5 = kHwlCaPidHandle + 5;

// The child reserves hardware through its own open of the device and is killed. The parent keeps a
// second open, so the child's release is not the last one and the parent's slots must stay.
TEST(Registry, AProcessThatEndsHoldingReservationsHasEachSlotCleanedUpAndTheOtherProcessKeepsItsOwn) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  ASSERT_GE(fd, 0);
  uint8_t* block = map_frame(fd);
  ASSERT_NE(block, nullptr);
  Frame f(block);
  leave_records(f);
  // The parent reserves first and so takes the two lowest CA slots; the child's ids follow in the
  // next two. The expected warning order depends on this.
  ASSERT_EQ(reserve(fd, LLD_HW_CA, kCw4), 0);
  ASSERT_EQ(reserve(fd, LLD_HW_CA, kPid5), 0);

  bustest::Forked child([](bustest::Forked& self) {
    int c = open_device();
    // Each failing step has its own exit code, while the killed child is expected to give -1, so
    // the result shows how far it got.
    if (c < 0 || !map_frame(c) || register_frame(c) != 0) return 1;
    // clang-format off
    const uint32_t reservations[][2] = {{LLD_HW_ADC, 1},     {LLD_HW_DISP, 1},        {LLD_HW_STC, 1},
                                        {LLD_HW_TSPF, 108},  {LLD_HW_TSPF, 120896},   {LLD_HW_CA, kCw3},
                                        {LLD_HW_CA, kCw3},   {LLD_HW_CA, kPid5}};
    // clang-format on
    for (const auto& r : reservations) {
      if (reserve(c, r[0], r[1]) != 0) return 2;
    }
    // The child reports that its reservations are in place, then waits, which lets the parent
    // clear the log and the posted messages before the release begins.
    self.send(1);
    self.receive_or(0);
    kill(getpid(), SIGKILL);  // ends holding all of it
    return 3;
  });
  ASSERT_EQ(child.receive_or(0), 1u);
  hk_log_clear();
  hwrestest::clear_posted();
  child.send(1);
  EXPECT_EQ(child.wait(), -1) << "killed";
  // The checks below look at what the driver did for the dead process, so this must come after the
  // wait and before the log is read.
  hk_reap_dead_processes();

  // One level-0 warning per slot, kinds in order, highest slot first.
  const std::string log = hwrestest::kernel_log();
  // clang-format off
  const std::vector<std::string> warnings = {
      "warning: component 5 resource 0x1 not free!\n",        "warning: component 9 resource 0x1 not free!\n",
      "warning: component 17 resource 0x1 not free!\n",       "warning: component 18 resource 0x1d840 not free!\n",
      "warning: component 18 resource 0x6c not free!\n",      "warning: component 23 resource 0x68776cf8 not free!\n",
      "warning: component 23 resource 0x68776cd6 not free!\n",
  };
  // clang-format on
  size_t at = 0;
  // Each search starts where the previous match ended, so the loop checks order as well as
  // presence. CA slots are walked downwards, so PID slot 5 is reported before control word 3.
  for (const std::string& w : warnings) {
    size_t p = log.find(w, at);
    EXPECT_NE(p, std::string::npos) << w;
    if (p != std::string::npos) at = p + w.size();
  }
  size_t count = 0;
  // Counting every warning catches extra ones. Eight reservations give seven warnings, because the
  // two of kCw3 share one slot.
  for (size_t p = log.find("warning: component "); p != std::string::npos; p = log.find("warning: component ", p + 1))
    ++count;
  EXPECT_EQ(count, warnings.size());

  // ADC 1: the record freed, bit 18 of 0x240C toggled.
  EXPECT_EQ(f.at(kHwlFramexAdc.record(0), 0), 0u);
  EXPECT_EQ(f.at(kHwlFramexAdc.record(0), 13), 1u);
  // The register started at 0, so one toggle leaves exactly this bit set. The unforced releases in
  // the earlier test leave their register alone.
  EXPECT_EQ(chip::reg_peek(0x0240C), 1u << 18);
  // Display 1's last client: vertical blank stopped, the display disabled.
  EXPECT_EQ(f.sat(HwlFramexDispClientCountOffset(1)), 0);
  EXPECT_TRUE(log.find("lld_disp_cleanup:   Last client, disabling Display\n") != std::string::npos);
  const std::vector<uint32_t> posted = hwrestest::posted();
  // 0x1200060 is lld_hw_message(9, 3): component 9 shifted left by 21 gives 0x1200000, command 3
  // shifted left by 5 gives 0x60, and there is no payload.
  EXPECT_NE(std::find(posted.begin(), posted.end(), 0x1200060u), posted.end());
  EXPECT_EQ(chip::reg_peek(0x1044), 0u);
  EXPECT_EQ(chip::reg_peek(0x1400), 1u);
  EXPECT_EQ(chip::reg_peek(0x603C), 0x42112208u);
  // The register started with bits 16 and 20 set; only bit 16 goes away.
  EXPECT_EQ(chip::reg_peek(0x50), 1u << 20) << "display 2's bit stays";
  // STC 1: the record freed, dropped from the primary loop, STC 1's
  // increment and mode written.
  EXPECT_EQ(f.at(kHwlFramexStc.record(0), kHwlStcNameWord), 0u);
  EXPECT_EQ(f.at(kHwlFramexStc.record(0), kHwlStcPoweredDownWord), 1u);
  EXPECT_EQ(f.at(kHwlFramexStcLoops.record(0)), 0u);
  EXPECT_EQ(f.at(kHwlFramexStcLoops.record(1)), 2u);
  // The value comes from the increment word that leave_records put in the STC's frame record.
  EXPECT_EQ(chip::reg_peek(0x70D8), 0x0ABCDEF0u);
  // The two low bits set beforehand are kept and 6 goes in above them: 0x3 | 0x18 = 0x1B.
  EXPECT_EQ(chip::reg_peek(0x70B8), 0x3u | (6u << 2));
  // The stream processor's objects: released, their registers reset.
  const auto* pid = reinterpret_cast<HwlTspfObjectHeader*>(&f.at(kHwlFramexTspf.offset + 108));
  EXPECT_EQ(pid->open_count, 0);
  EXPECT_EQ(pid->in_use, 0u);
  EXPECT_EQ(pid->other_type, 0u);
  EXPECT_EQ(pid->tag, HwlTspfTag("_PID")) << "the tag stays";
  EXPECT_EQ(chip::reg_peek(0x74C4), 0u);
  // Only the upper half changes; the lower half still holds the 0x1234 written beforehand.
  EXPECT_EQ(chip::reg_peek(0x7100), 0x7F7F1234u);
  // The control word held twice is freed; the PID slot both held is not;
  // the other process's control word is its own.
  EXPECT_EQ(f.at(kHwlFramexCaCw.record(3), 0), kHwlCaFreeMarker);
  EXPECT_EQ(f.at(kHwlFramexCaCw.record(3), 1), 0u);
  EXPECT_EQ(f.at(kHwlFramexCaCw.record(3), 4), 0u);
  EXPECT_EQ(f.at(kHwlFramexCaCw.record(3), 6), 1u);
  EXPECT_TRUE(log.find("Emergency cleanup of CA CW control word 68776CD6 (index 03)") != std::string::npos);
  EXPECT_EQ(chip::reg_peek(0x3010), 3u + 32u) << "both parities of entry 3";
  EXPECT_EQ(chip::reg_peek(0x3014), 0u);
  EXPECT_EQ(chip::reg_peek(0x3000), 0u);
  EXPECT_EQ(chip::reg_peek(0x3124), 0x80000003u);
  EXPECT_EQ(chip::reg_peek(0x3140), 0x80000004u);
  EXPECT_EQ(f.at(kHwlFramexCaPid.record(5), 0), 0x55u);
  EXPECT_EQ(f.at(kHwlFramexCaPid.record(5), 1), 1u);
  EXPECT_EQ(f.at(kHwlFramexCaCw.record(4), 1), 1u);
  // Slots are matched by client as well as id, so the parent's reservation of kPid5 outlives the
  // child's reservation of the same id.
  EXPECT_EQ(held(LLD_HW_CA), (std::vector<std::pair<uint32_t, uint32_t>>{{kCw4, 1}, {kPid5, 1}}));
  for (uint32_t kind : {LLD_HW_ADC, LLD_HW_DISP, LLD_HW_STC, LLD_HW_TSPF}) EXPECT_TRUE(held(kind).empty()) << kind;
  hd::close(fd);
}

// The parent maps and fills the block but nobody registers it. The release must still warn and
// empty the slots, while records and registers keep the values from leave_records.
TEST(Registry, AProcessThatEndsBeforeRegisteringTheFrameBlockHasNoCleanupRun) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  ASSERT_GE(fd, 0);
  uint8_t* block = map_frame(fd);
  ASSERT_NE(block, nullptr);
  Frame f(block);
  leave_records(f);
  bustest::Forked child([](bustest::Forked& self) {
    int c = open_device();
    // Unlike the child in the previous test, this one skips register_frame, so lld_oshw_free_all
    // gets a null block.
    if (c < 0 || reserve(c, LLD_HW_ADC, 1) != 0 || reserve(c, LLD_HW_DISP, 1) != 0) return 1;
    self.send(1);
    self.receive_or(0);
    return 0;  // ends without closing
  });
  ASSERT_EQ(child.receive_or(0), 1u);
  hk_log_clear();
  hwrestest::clear_posted();
  // The warnings are printed at level 0: whatever the debug level.
  hwaccess_set_debug_level(0);
  child.send(1);
  EXPECT_EQ(child.wait(), 0);
  hk_reap_dead_processes();
  // This message is printed at level 6 and is dropped once the debug level is 0, although the
  // block is indeed absent.
  EXPECT_FALSE(hk_log_contains("lld_oshw_free_all: Named memory not found\n")) << "level 6";
  EXPECT_TRUE(hk_log_contains("warning: component 5 resource 0x1 not free!\n"));
  EXPECT_TRUE(hk_log_contains("warning: component 9 resource 0x1 not free!\n"));
  EXPECT_TRUE(held(LLD_HW_ADC).empty());
  EXPECT_TRUE(held(LLD_HW_DISP).empty());
  EXPECT_EQ(f.at(kHwlFramexAdc.record(0), 2), 1u) << "no clean-up ran";
  EXPECT_EQ(f.sat(HwlFramexDispClientCountOffset(1)), 1);
  EXPECT_EQ(chip::reg_peek(0x0240C), 0u);
  const std::vector<uint32_t> posted = hwrestest::posted();
  // The display clean-up would have posted this message for its last client, so its absence shows
  // that the clean-up was skipped.
  EXPECT_EQ(std::find(posted.begin(), posted.end(), 0x1200060u), posted.end());
  hd::close(fd);
}

TEST(Registry, TheLastCloseFreesTheSlotsAndAFirstOpenStartsEmpty) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // The baseline is taken before the first open, because that open allocates the slot arrays. The
  // same figure after the last close shows that they were all given back.
  const size_t arena = hs::arena_bytes_in_use();
  int a = open_device();
  int b = open_device();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(reserve(a, LLD_HW_FE, 1), 0);
  ASSERT_EQ(reserve(b, LLD_HW_SI, 9), 0);
  // The last close writes 3 to this register, so it is set to 0 first to show which of the two
  // closes wrote it.
  chip::reg_poke(0x14, 0);
  hd::close(a);
  EXPECT_EQ(chip::reg_peek(0x14), 0u) << "not the last client";
  // When the first client goes, open_count is still 2, so the arrays stay for the second one.
  EXPECT_NE(vyr_dev.hw[LLD_HW_SI].clients, nullptr);
  hd::close(b);
  EXPECT_EQ(chip::reg_peek(0x14), 3u);
  // This covers the two empty rows as well, which never get an array because their max_clients is
  // 0.
  for (const HW_RESOURCE& r : vyr_dev.hw) EXPECT_EQ(r.clients, nullptr);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena);
  int c = open_device();
  ASSERT_GE(c, 0);
  EXPECT_TRUE(held(LLD_HW_FE).empty());
  // lld_hw_init fills in the limits again from lld_hw_kind_table on a first open, so the new
  // client sees the full 512 slots.
  EXPECT_EQ(vyr_dev.hw[LLD_HW_TSPF].max_clients, 512u);
  EXPECT_EQ(vyr_dev.hw[26].max_clients, 0u);
  // Rows 26 and 27 also carry kind 0, but the lookup goes upwards and stops at row 0, which has
  // slots.
  EXPECT_EQ(reserve(c, 0, 0x01010001), 0) << "kind 0 is the framework's";
  hd::close(c);
}

}  // namespace
