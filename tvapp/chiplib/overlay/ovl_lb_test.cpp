// The loopback line buffer: open and close with the shared record, the
// buffer size of a configuration, the buffer record's checks and the
// noise-reduction defaults, the options with their stop wait, the overlay
// plane switch, and the noise-reduction and deinterlace parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

// Shared by all tests in the process, because the sleeper hook is a plain function with no object
// to count in. A test that compares the count sets it to zero first.
uint32_t g_sleeps = 0;
void no_wait(uint32_t) {}
void counting_sleep(uint32_t) { ++g_sleeps; }

// {parameter, value} of every message of an id, in order.
std::vector<std::pair<uint32_t, uint32_t>> pairs_of(uint32_t id) {
  // Keeps just the first two payload words and the sending order, so comparing the result with a
  // list checks the order of the messages as well as their values.
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const auto& m : ovltest::messages_of(id)) out.emplace_back(m.payload[0], m.payload[1]);
  return out;
}

// Fixture in which a test starts with one loopback open on h_[3], held once, on device 0x4865,
// with the message log and the console empty. Tests may close that loopback, open more holders or
// change the device, and TearDown copes with each of these.
class OvlLoopback : public ovltest::OverlaysBoard {
 protected:
  void SetUp() override {
    OverlaysBoard::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the check is
    // repeated here before h_ is used.
    if (HasFatalFailure()) return;
    pose_as(0x4865);
    ASSERT_EQ(HwlOvl_LBOpen(h_[3], &lb_), 0) << console_.text();
    // Cleared after the open, so the counts and the "no message" checks in the tests cover just
    // what the test itself sends.
    ovltest::clear_messages();
    console_.clear();
  }
  void TearDown() override {
    for (void* block : blocks_) VyrCore_VideoMemFree(0, block);
    VyrCore_HostSetSleeper(no_wait);
    // Lifted before the closes below, because the last close sends a stop and a test may have left
    // the loopbacks held running.
    ovltest::keep_loopbacks_running(false);
    restore_device();
    // shared_loopback is null once the last holder has closed, and a further close would be
    // refused as an invalid handle, so the closing is skipped then.
    if (lb_ && h_[3] && static_cast<OvlInstance*>(h_[3])->shared_loopback) {
      while (shared()->loopback[0][2] > 1) HwlOvl_LBClose(lb_);
      // Word 2 of the shared record counts the holders. The loop above stops at one, and this
      // close takes the count to zero. With two holders left, the loop closes once and this line
      // closes the second time.
      HwlOvl_LBClose(lb_);
    }
    // Comes last because h_ and the shared record used above belong to the base fixture.
    OverlaysBoard::TearDown();
  }
  // A video-memory block of the process: its offset.
  uint32_t hold(uint32_t size) {
    // The alignment of 4096 is the one HwlOvl_LBSetBuffer demands of a buffer address, so the
    // returned offset can be used as it is. A failed allocation is recorded as a test failure and
    // is not added to the blocks TearDown frees.
    uint32_t channel = context_->frame->channel, offset = 0;
    void* p = VyrCore_VideoMemAlloc(0, &channel, size, 4096, &offset, 1);
    EXPECT_NE(p, nullptr);
    if (p) blocks_.push_back(p);
    return offset;
  }
  // mode1 and mode2 differ so that exchanging them would show, and 0x5A is the value to look for
  // in the last byte of option_b.
  OvlLBBuffer running(uint32_t address, uint32_t features) {
    OvlLBBuffer b{};
    b.mode1 = 1;
    b.enable = 1;
    b.mode2 = 2;
    b.address = address;
    b.features = features;
    b.option = 0x5A;
    return b;
  }
  // Must name an open loopback, or one whose shared record is gone, when a test ends. The test
  // that closes the last holder therefore opens it again into this member.
  HWL_HANDLE lb_ = nullptr;
  std::vector<void*> blocks_;
};

// The sizes are whole 4096-byte pages. The first row adds up as 3,317,760 + 2 x 831,488 +
// 4,980,736 + 4096 = 9,965,568. Layout 22 passes when planar is set and is refused when it is not,
// and mask 0x10000 passes alone but is refused together with 0x1.
TEST_F(OvlLoopback, BufferSizeOfConfigurations) {
  struct Case {
    OvlLBBufRequest q;
    uint32_t device;
    int result;
    uint32_t buffers;
    uint32_t size;
  };
  auto req = [](uint32_t w, uint32_t h, int32_t ow, int32_t oh, int32_t layout, uint32_t planar, int32_t prog,
                uint32_t four, uint32_t mask) {
    OvlLBBufRequest q{};
    q.src_width = w;
    q.src_height = h;
    q.out_width = ow;
    q.out_height = oh;
    q.layout = layout;
    q.planar = planar;
    q.progressive = prog;
    q.four_buffer = four;
    q.features = mask;
    // A value other than zero, so the later comparison with 0 proves that the query writes the
    // field.
    q.reserved = 77;
    return q;
  };
  // clang-format off
  const Case cases[] = {
      // Output 3,317,760, luma and chroma 831,488 each, history 4,980,736, one page.
      {req(720, 480, 1920, 1080, 20, 1, 1, 1, 0x429), 0x4865, 0, 2, 9965568},
      {req(720, 480, 720, 480, 20, 0, 0, 0, 0), 0x4865, 0, 3, 1478656},
      {req(720, 480, 720, 480, 20, 0, 0, 0, 0), 0x4884, 0, 3, 1511424},
      {req(720, 480, 720, 480, 20, 0, 0, 0, 0), 0x14872, 0, 3, 1511424},
      {req(720, 480, 720, 480, 20, 0, 0, 0, 0x10000), 0x4865, 0, 3, 1478656},  // no history area sized
      {req(720, 480, 720, 480, 22, 1, 0, 0, 0), 0x4865, 0, 3, 1478656},  // sized as a planar source
      {req(720, 480, 720, 480, 22, 0, 0, 0, 0), 0x4865, HWL_ERROR_BAD_PARAMETER, 3, 0},
      {req(720, 480, 720, 480, 20, 0, 0, 0, 0x10001), 0x4865, HWL_ERROR_BAD_PARAMETER, 3, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The size also depends on the chip. The second, third and fourth rows send the same request,
    // and 0x4884 and 0x14872 need 1511424 - 1478656 = 32768 bytes more than 0x4865.
    context_->frame->device_id = c.device;
    // The query writes into its request, so it works on a copy of the constant row.
    OvlLBBufRequest q = c.q;
    EXPECT_EQ(HwlOvl_LBCalcBufSize(lb_, &q), c.result) << q.layout << " " << std::hex << q.features;
    // Compared before the result is looked at: the refused rows expect 3 although the request
    // started at 0, so the buffer count is written even when the configuration is refused.
    EXPECT_EQ(q.buffers, c.buffers);
    if (c.result != 0) continue;
    EXPECT_EQ(q.size, c.size) << q.layout << " " << std::hex << q.features << " " << c.device;
    EXPECT_EQ(q.reserved, 0);
  }
  EXPECT_TRUE(console_.contains("HwlOvl_LBCalcBufSize: Invalid source.\n"));
  OvlLBBufRequest q{};
  EXPECT_EQ(HwlOvl_LBCalcBufSize(h_[3], &q), HWL_ERROR_INVALID_HANDLE) << "an overlay handle is no loopback";
  // A null request gives the invalid-handle code here, whereas HwlOvl_LBGetBuffer answers a null
  // record with HWL_ERROR_NULL_POINTER.
  EXPECT_EQ(HwlOvl_LBCalcBufSize(lb_, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlOvl_LBCalcBufSize: Null pointer.\n"));
  uint32_t size = 0;
  ASSERT_EQ(HwlOvl_LBGetBufSize(lb_, &size), 0);
  // This is the fixed 1920 x 1080 x 3, whatever configurations were sized before it.
  EXPECT_EQ(size, 6220800u);
}

TEST_F(OvlLoopback, OpenCountsHoldersAndTheLastCloseStopsAndClears) {
  // Points into the shared record itself, so the later comparisons see what each open and close
  // changes without fetching it again.
  uint32_t* words = shared()->loopback[0];
  EXPECT_EQ(words[0], 0x424Cu);
  EXPECT_EQ(words[1], 3u);
  EXPECT_EQ(words[2], 1u);
  EXPECT_EQ(words[9], static_cast<uint32_t>(HWL_OVL));
  EXPECT_EQ(record(3)->loopback_open, 1u);
  const uint32_t* handle = static_cast<const uint32_t*>(lb_);
  // The handle keeps the overlay handle in word 17 and the shared record's address in word 18.
  // Both are 32-bit words, so the expected pointers are cut to their low 32 bits.
  EXPECT_EQ(handle[17], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h_[3])));
  EXPECT_EQ(handle[18], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(words)));

  HWL_HANDLE second = nullptr;
  ASSERT_EQ(HwlOvl_LBOpen(h_[3], &second), 0);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(words[2], 2u);
  // Closes the first handle while the second stays open. The count falls from 2 to 1 and the stop
  // has to wait for the other holder, whichever of them opened first.
  ASSERT_EQ(HwlOvl_LBClose(lb_), 0);
  EXPECT_EQ(words[2], 1u);
  EXPECT_TRUE(ovltest::messages().empty()) << "another holder keeps it running";
  EXPECT_EQ(record(3)->loopback_open, 1u);

  ASSERT_EQ(HwlOvl_LBClose(second), 0);
  const auto sent = ovltest::messages_of(OVL_HKI_SET_LB_OPTIONS);
  // The last close sends a single options message with enable, address and features at 0, and
  // mode1 and mode2 at 1.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].loopback());
  OvlLBOptionsMsg m;
  std::memcpy(&m, sent[0].payload, sizeof m);
  EXPECT_EQ(m.mode1, 1u);
  EXPECT_EQ(m.enable, 0u);
  EXPECT_EQ(m.mode2, 1u);
  EXPECT_EQ(m.address, 0u);
  EXPECT_EQ(m.features, 0u);
  EXPECT_EQ(m.option_b[7], 0u);
  EXPECT_EQ(words[2], 0u);
  // The record's first word is cleared with the count, and the old handle is refused from then on.
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[17], 0u);
  EXPECT_EQ(record(3)->loopback_open, 0u);
  EXPECT_EQ(static_cast<OvlInstance*>(h_[3])->shared_loopback, nullptr);
  EXPECT_EQ(HwlOvl_LBClose(lb_), HWL_ERROR_INVALID_HANDLE) << "closed";

  // Only a video overlay that is not connected has a loopback.
  HWL_HANDLE lb = nullptr;
  EXPECT_EQ(HwlOvl_LBOpen(h_[1], &lb), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlOvl_OpenLB: Invalid scaler\n"));
  // The connection is made up in the record just for this refusal and taken back afterwards.
  record(4)->out_connected = 1;
  EXPECT_EQ(HwlOvl_LBOpen(h_[4], &lb), HWL_ERROR_STILL_CONNECTED);
  record(4)->out_connected = 0;
  ASSERT_EQ(HwlOvl_LBOpen(h_[3], &lb_), 0);
}

TEST_F(OvlLoopback, BufferRecordChecksComeBeforeAnyMessage) {
  const uint32_t offset = hold(1478656);
  OvlLBBufRequest q{720, 480, 720, 480, 20, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0};
  // Sizing comes first because the range check in HwlOvl_LBSetBuffer works with the sized buffer.
  // 1478656 bytes fill the held block exactly from its offset, and from offset + 4096 they end one
  // page beyond it.
  ASSERT_EQ(HwlOvl_LBCalcBufSize(lb_, &q), 0);
  ASSERT_EQ(q.size, 1478656u);

  // The offset is a multiple of 4096, so adding 64 breaks the alignment while the start still lies
  // inside the block.
  OvlLBBuffer b = running(offset + 64, 0);
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlOvl_LBSetBuffer: Invalid memory pointer passed - not 4K alligned!\n"));
  b = running(offset + 4096, 0);  // the sized buffer runs past the block's end
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_BAD_PARAMETER);
  b = running(offset + (64u << 20), 0);
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_BAD_PARAMETER);
  b = running(offset, HWL_OVL_LB_FEATURE_DEINT_SERA);
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_NOT_SUPPORTED) << "no bound partner";
  b = running(offset, HWL_OVL_LB_FEATURE_DEINT_HD_MFD);
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_NOT_SUPPORTED);
  b = running(offset, HWL_OVL_LB_FEATURE_DEINT_GLOBAL_ADAPTIVE);
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_BAD_PARAMETER);
  // Covers all the refusals above at once: none of them may have reached the engine, not even with
  // a read.
  EXPECT_TRUE(ovltest::messages().empty());

  // Setting the buffer reads the current options, replaces its own fields and sends all 30 words
  // back. The pattern marks what was merely carried over, such as option_b[6] and word_c.
  ovltest::script_reply(OVL_HKI_GET_LB_OPTIONS, std::vector<uint32_t>(30, 0x11111111u));
  b = running(offset, 0x1);
  ASSERT_EQ(HwlOvl_LBSetBuffer(lb_, &b), 0) << console_.text();
  const auto sent = ovltest::messages_of(OVL_HKI_SET_LB_OPTIONS);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].count, 30u);
  OvlLBOptionsMsg m;
  std::memcpy(&m, sent[0].payload, sizeof m);
  EXPECT_EQ(m.enable, 1u);
  EXPECT_EQ(m.mode1, 1u);
  EXPECT_EQ(m.mode2, 2u);
  EXPECT_EQ(m.address, offset);
  EXPECT_EQ(m.features, 1u);
  EXPECT_EQ(m.option_b[7], 0x5Au);
  EXPECT_EQ(m.option_b[6], 0x11u) << "the rest as read";
  EXPECT_EQ(m.word_c, 0x11111111u);
  // Mask 0x1 shares no bit with 0x20 | 0x40 | 0x100, so the noise-reduction defaults are left
  // alone.
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_SET_ADVANCED_DEINT).empty()) << "no noise-reduction bit";
  EXPECT_EQ(chip::reg_peek(0x1300) & 2u, 2u) << "the loopback runs";

  OvlLBBuffer back{};
  ASSERT_EQ(HwlOvl_LBGetBuffer(lb_, &back), 0);
  // The record is read back from the engine: the scripted 0x11111111 arrives, not the mode 1 that
  // was set a moment ago. The byte fields take one byte of the pattern, 0x11.
  EXPECT_EQ(back.mode1, 0x11111111u);
  EXPECT_EQ(back.enable, 0x11u);
  EXPECT_EQ(back.option, 0x11u);
  EXPECT_EQ(HwlOvl_LBGetBuffer(lb_, nullptr), HWL_ERROR_NULL_POINTER);

  // A reply of 0 to the set message means the engine refused it. HwlOvl_LBSetBuffer turns that
  // into "not supported", while HwlOvl_SetLBOptions reports a failed start for the same reply.
  ovltest::script_reply(OVL_HKI_SET_LB_OPTIONS, {0});
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_NOT_SUPPORTED) << "the engine refused the buffer";
  EXPECT_TRUE(console_.contains("HwlOvl_LBSetBuffer: Sending buffer offset failed.\n"));
}

TEST_F(OvlLoopback, ChipsWithoutTheDeinterlacers) {
  HWL_HANDLE lb4 = nullptr;
  ASSERT_EQ(HwlOvl_LBOpen(h_[4], &lb4), 0);
  const uint32_t offset = hold(4096);
  struct Case {
    HWL_HANDLE lb;
    uint32_t device;
    uint32_t features;
    int result;
  };
  // The masks combine the deinterlace bits: 0x9 is 0x1 with 0x8, and 0x19 adds 0x10. The last row
  // drops 0x1 and passes on the same device that refuses 0x1 in the first row.
  const Case cases[] = {
      {lb4, 0x14865, 0x1, HWL_ERROR_NOT_SUPPORTED},
      {lb4, 0x24865, 0x9, HWL_ERROR_NOT_SUPPORTED},
      {lb4, 0x4884, 0x19, HWL_ERROR_NOT_SUPPORTED},
      {lb4, 0x114865, 0x19, HWL_ERROR_NOT_SUPPORTED},
      {lb4, 0x4865, 0x19, 14},  // only the first video overlay
      {lb4, 0x14865, 0x8, 0},   // checked only with field-history deinterlacing
  };
  for (const Case& c : cases) {
    context_->frame->device_id = c.device;
    OvlLBBuffer b = running(offset, c.features);
    EXPECT_EQ(HwlOvl_LBSetBuffer(c.lb, &b), c.result) << std::hex << c.device << " " << c.features;
  }
  // Five of the six rows are refused before anything is sent, so the one message belongs to the
  // last row.
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_SET_LB_OPTIONS).size(), 1u);
  OvlLBBuffer stop{};
  HwlOvl_LBSetBuffer(lb4, &stop);
  // Closed here because TearDown closes just the holders of the loopback on h_[3].
  EXPECT_EQ(HwlOvl_LBClose(lb4), 0);
}

TEST_F(OvlLoopback, NoiseReductionDefaultsFollowTheBuffer) {
  const uint32_t offset = hold(4096);
  OvlLBBuffer b = running(offset, 0x20);
  // The defaults as loaded: control mode 1, bypass 0, level 2, time constant 8.
  ASSERT_EQ(HwlOvl_LBSetBuffer(lb_, &b), 0) << console_.text();
  using P = std::vector<std::pair<uint32_t, uint32_t>>;
  // A parameter is 76 plus the setting number, so control mode, setting 45, goes out as 121. Then
  // follow the time constant (124), the bypass (89) and, in control mode 1, the automatic level
  // (125). Strengths are not sent in this mode.
  EXPECT_EQ(pairs_of(OVL_HKI_SET_ADVANCED_DEINT), (P{{121, 1}, {124, 8}, {89, 0}, {125, 2}}));
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_SET_NR).empty());

  // Writes the defaults in shared memory directly. Word 0 is the control mode, 3 the strength, 4
  // the difference mode, 5 the time constant, and 6 to 15 the curve.
  uint32_t* d = shared()->lb_defaults;
  d[0] = 3;  // control mode 3: the curve, then the strengths
  d[3] = 17;
  // Distinct values show which word feeds which curve parameter. Word 6 holds 100 and goes to
  // parameter 12, word 8 holds 102 and goes to parameter 8, and word 10 holds 104 and goes to
  // parameter 0.
  for (uint32_t i = 0; i < 10; ++i) d[6 + i] = 100 + i;
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_LBSetBuffer(lb_, &b), 0);
  // The one strength, 17, is sent twice: as 126 for luma and as 144 for chroma.
  EXPECT_EQ(pairs_of(OVL_HKI_SET_ADVANCED_DEINT), (P{{121, 3}, {124, 8}, {89, 0}, {126, 17}, {144, 17}}));
  EXPECT_EQ(pairs_of(OVL_HKI_SET_NR),
            (P{{12, 100}, {11, 101}, {8, 102}, {10, 103}, {0, 104}, {2, 105}, {4, 106}, {5, 107}, {6, 108}, {7, 109}}));
  d[0] = 2;  // control mode 2: difference mode, then the strengths
  d[4] = 1;
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_LBSetBuffer(lb_, &b), 0);
  // Mode 2 puts the difference mode (79) before the strengths and sends no automatic level.
  EXPECT_EQ(pairs_of(OVL_HKI_SET_ADVANCED_DEINT), (P{{121, 2}, {124, 8}, {89, 0}, {79, 1}, {126, 17}, {144, 17}}));
  d[5] = 0;  // a time constant the entry refuses ends the defaults
  ovltest::clear_messages();
  EXPECT_EQ(HwlOvl_LBSetBuffer(lb_, &b), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlOvl_LBSetBuffer: Setting default options failed ret=00000007.\n"));
  // The refused time constant itself is not sent, but the bypass after it still is. The difference
  // mode and the strengths, which came next in the run before, no longer follow.
  EXPECT_EQ(pairs_of(OVL_HKI_SET_ADVANCED_DEINT), (P{{121, 2}, {89, 0}}));
}

TEST_F(OvlLoopback, OptionsWaitForTheStopAndReportFailures) {
  g_sleeps = 0;
  VyrCore_HostSetSleeper(counting_sleep);
  OvlLBOptions o{};
  o.mode1 = 9;
  // A marker that must not turn up in the message: the two spare words sit where the message has
  // mode2 and address, and those have to keep the values read from the engine.
  o.spare[0] = 0xDEAD;
  o.enable = 1;
  o.word_a = 0xA;
  o.option_b[7] = 3;
  o.features = 0x41;
  o.debug[0] = 0x77;
  ovltest::script_reply(OVL_HKI_GET_LB_OPTIONS, std::vector<uint32_t>(30, 0x22222222u));
  ASSERT_EQ(HwlOvl_SetLBOptions(lb_, &o), 0);
  auto sent = ovltest::messages_of(OVL_HKI_SET_LB_OPTIONS);
  ASSERT_EQ(sent.size(), 1u);
  OvlLBOptionsMsg m;
  std::memcpy(&m, sent[0].payload, sizeof m);
  EXPECT_EQ(m.mode1, 9u);
  EXPECT_EQ(m.mode2, 0x22222222u) << "the spare words leave the second mode word";
  EXPECT_EQ(m.address, 0x22222222u);
  EXPECT_EQ(m.word_a, 0xAu);
  EXPECT_EQ(m.option_b[7], 3u);
  EXPECT_EQ(m.features, 0x41u);
  EXPECT_EQ(m.debug[0], 0x22222222u) << "the debug part is not the options'";
  EXPECT_EQ(g_sleeps, 0u) << "no wait while it runs";

  o.enable = 0;
  ASSERT_EQ(HwlOvl_SetLBOptions(lb_, &o), 0);
  // The wait sleeps once even though the loopback has already stopped, unlike the overlay plane
  // switch, which does not sleep at all in that case.
  EXPECT_EQ(g_sleeps, 1u) << "stopped at the first poll";
  // Mended: a loopback that does not stop within its polls, and options the
  // engine refuses, are failures.
  g_sleeps = 0;
  ovltest::keep_loopbacks_running(true);
  // The stop just before left the loopback not running, so its run bit, value 2, is set by hand
  // and then stays set.
  chip::reg_poke(0x1300, 2);
  EXPECT_EQ(HwlOvl_SetLBOptions(lb_, &o), HWL_ERROR_START_FAILED);
  // The wait is bounded: with the run bit never clearing, it gives up after 101 sleeps and returns
  // an error instead of hanging.
  EXPECT_EQ(g_sleeps, 101u);
  EXPECT_TRUE(console_.contains("HwlOvl_SetLBOptions: Sending loopback options failed.\n"));
  ovltest::script_reply(OVL_HKI_SET_LB_OPTIONS, {0});
  // With enable at 1 there is no stop to wait for, so the error that follows can come just from
  // the engine's refusal.
  o.enable = 1;
  EXPECT_EQ(HwlOvl_SetLBOptions(lb_, &o), HWL_ERROR_START_FAILED);

  // Debug options: their part of the same layout.
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_LBSetDbgOptions(lb_, &o), 0);
  sent = ovltest::messages_of(OVL_HKI_SET_DBG_OPTIONS);
  ASSERT_EQ(sent.size(), 1u);
  // Word 9 of the message is debug[0], at byte 36. The 0x77 left out of the options message
  // travels here, and the 0x41 feature mask, word 29, stays behind.
  EXPECT_EQ(sent[0].payload[9], 0x77u);
  EXPECT_EQ(sent[0].payload[29], 0u) << "no feature mask in a debug message";
  std::vector<uint32_t> dbg(30, 0);
  dbg[9] = 5;
  // Word 26 holds the four debug bytes. On a little-endian machine 0x04030201 is the bytes 1, 2,
  // 3, 4, and the caller's form widens each into a word of its own.
  dbg[26] = 0x04030201;
  dbg[28] = 23;
  ovltest::script_reply(OVL_HKI_GET_DBG_OPTIONS, dbg);
  OvlLBOptions got{};
  ASSERT_EQ(HwlOvl_LBDbgGetOptions(lb_, &got), 0);
  EXPECT_EQ(got.debug[0], 5u);
  EXPECT_EQ(got.debug_bytes[0], 1u);
  EXPECT_EQ(got.debug_bytes[3], 4u);
  EXPECT_EQ(got.debug23, 23u);
  EXPECT_EQ(got.features, 0u);
  ASSERT_EQ(HwlOvl_LBGetOptions(lb_, &got), 0);
  // The earlier script still answers this read, and the options part is filled from it, separately
  // from the debug part read before.
  EXPECT_EQ(got.mode1, 0x22222222u);
  EXPECT_EQ(HwlOvl_LBGetOptions(nullptr, &got), HWL_ERROR_INVALID_HANDLE);
  // The run bit was set by hand, so it is cleared by hand before the loopback is closed.
  chip::reg_poke(0x1300, 0);
}

TEST_F(OvlLoopback, OverlayPlaneSwitchAndEnableBits) {
  ASSERT_EQ(Ovl_EnableOverlay(0, h_[4], shared(), HWL_OVL_V1SCALE, 1), 0);
  auto enable = ovltest::messages_of(OVL_HKI_ENABLE);
  ASSERT_EQ(enable.size(), 1u);
  EXPECT_EQ(enable[0].low_bits(), 1u);
  // Switching a plane on asks the engine once whether the overlay is bound.
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_GET_BOUND_STATUS).size(), 1u);
  uint32_t on = 0;
  ASSERT_EQ(HwlOvl_IsEnabled(h_[4], &on), 0);
  EXPECT_EQ(on, 1u);
  g_sleeps = 0;
  VyrCore_HostSetSleeper(counting_sleep);
  ASSERT_EQ(Ovl_EnableOverlay(0, h_[4], shared(), HWL_OVL_V1SCALE, 0), 0);
  EXPECT_EQ(g_sleeps, 0u) << "stopped at the first poll";
  ASSERT_EQ(Ovl_IsOverlayEnabled(0, HWL_OVL_V1SCALE, &on), 0);
  EXPECT_EQ(on, 0u);
  // Either enable bit counts.
  chip::reg_poke(0x1F00, 1);
  ASSERT_EQ(Ovl_IsOverlayEnabled(0, HWL_OVL_V2SCALE, &on), 0);
  EXPECT_EQ(on, 1u);
  chip::reg_poke(0x1F00, 0);
  // Bound with a partner, disabling does not wait.
  ovltest::script_reply(OVL_HKI_GET_BOUND_STATUS, {1, 4, 0});
  // Sets up the plane as running before the switch-off, which must then return 0 and log the bound
  // case.
  chip::reg_poke(0x1220, 1u << 12);
  ovltest::keep_loopbacks_running(true);
  EXPECT_EQ(Ovl_EnableOverlay(0, h_[3], shared(), HWL_OVL_V0SCALE, 0), 0);
  EXPECT_TRUE(console_.contains("PIP off on bound mode\n"));
  EXPECT_EQ(Ovl_EnableOverlay(0, h_[3], shared(), 6, 1), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Ovl_IsOverlayEnabled(0, 0, &on), HWL_ERROR_NOT_SUPPORTED);
  // The run bit of the loopback.
  chip::reg_poke(0x1300, 2);
  // The run state is bit 1 of the register, so a value of 2 reads as 1. A graphics plane has no
  // loopback and is refused.
  ASSERT_EQ(OvlLB_IsEnabled(0, HWL_OVL_V0SCALE, lb_, &on), 0);
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(OvlLB_IsEnabled(0, HWL_OVL_GR0, lb_, &on), HWL_ERROR_NOT_SUPPORTED);
  chip::reg_poke(0x1300, 0);
  // A graphics plane: its block's flag and its control register.
  chip::reg_poke(0x1100, 1);
  ASSERT_EQ(Ovl_IsOverlayEnabled(0, HWL_OVL_GR0, &on), 0);
  EXPECT_EQ(on, 1u);
  chip::reg_poke(0x1100, 0);
}

TEST_F(OvlLoopback, NoiseReductionSettingsAreCheckedBeforeTheyAreSent) {
  using P = std::vector<std::pair<uint32_t, uint32_t>>;
  struct Case {
    // Lambdas without captures convert to this plain function pointer, which lets the loop run a
    // row once with the open loopback and once with a null handle.
    int (*call)(HWL_HANDLE);
    int result;
    P sent;
  };
  // clang-format off
  const Case cases[] = {
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetStrengthEx(h, 1, 711); }, 0, {{126, 711}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetStrengthEx(h, 2, 0); }, 0, {{144, 0}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetStrengthEx(h, 1, 712); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetStrengthEx(h, 3, 1); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetStrength(h, 5); }, 0, {{126, 5}, {144, 5}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetControlMode(h, static_cast<HWL_OVL_NR_CONTROL_MODE>(0)); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetControlMode(h, static_cast<HWL_OVL_NR_CONTROL_MODE>(4)); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetControlMode(h, kOvlNrControlKernel); }, 0, {{121, 3}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetDiffMode(h, 2); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetAutoLevel(h, 5); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetAutoLevel(h, 4); }, 0, {{125, 4}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRNMSetTimeConstant(h, 0); }, 7, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRBypass(h, 2); }, 0, {{89, 0}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRBypassEx(h, 2); }, 0, {{89, 2}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBPause(h, 1); }, 0, {{90, 1}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRShowDebugMapEnable(h, 1); }, 0, {{91, 1}}},
      {[](HWL_HANDLE h) { return HwlOvl_EnableLBNRTuningBySCD(h, 3); }, 3, {}},
      {[](HWL_HANDLE h) { return HwlOvl_EnableLBNRTuningBySCD(h, 2); }, 0, {{146, 2}}},
      {[](HWL_HANDLE h) { return HwlOvl_SetLBNRTuningBySCD(h, 2, 40); }, 0, {{149, 40}}},
      {[](HWL_HANDLE h) { return HwlOvl_SetLBNRTuningBySCD(h, 3, 40); }, 3, {}},
      {[](HWL_HANDLE h) { return HwlOvl_LBNRSetDiffModeAndStrength(h, 2, 9); }, 7, {{126, 9}, {144, 9}}},
      {[](HWL_HANDLE h) {
         // Two words go in, and for {1, 0} parameter 53 is sent 0 before parameter 54 is sent 1.
         const uint32_t pd[2] = {1, 0};
         return HwlOvl_LBPulldownControl(h, pd);
       },
       0, {{53, 0}, {54, 1}}},
      {[](HWL_HANDLE h) { return HwlOvl_LBSetDeinterlaceParameter(h, 5, 2); }, 0, {{5, 2}}},
  };
  // clang-format on
  for (size_t i = 0; i < std::size(cases); ++i) {
    ovltest::clear_messages();
    EXPECT_EQ(cases[i].call(lb_), cases[i].result) << i;
    // A refused setting normally leaves the list empty. The combined difference mode and strength
    // call is the exception: mode 2 makes it return 7, yet both strengths of 9 go out.
    EXPECT_EQ(pairs_of(OVL_HKI_SET_ADVANCED_DEINT), cases[i].sent) << i;
    // Rows with a bad value also expect the invalid-handle code here, so the handle is checked
    // before the value. The log is cleared at the start of the next row.
    EXPECT_EQ(cases[i].call(nullptr), HWL_ERROR_INVALID_HANDLE) << i;
  }
  EXPECT_TRUE(
      console_.contains("HwlOvl_LBNRSetControlMode: Invalid parameter, mode is not in the valid range, ERROR!\n"));
  EXPECT_TRUE(console_.contains("HwlOvl_LBNRBypassEx: Invalid handle, ERROR!\n"));
  for (const auto& m : ovltest::messages()) EXPECT_TRUE(m.loopback());

  // Reads: the parameter out, one word back.
  ovltest::clear_messages();
  ovltest::script_reply(OVL_HKI_GET_ADVANCED_DEINT, {33});
  uint32_t v = 0;
  ASSERT_EQ(HwlOvl_LBNRNMGetNoiseLevel(lb_, &v), 0);
  EXPECT_EQ(v, 33u);
  // The noise level is setting 44, so it is asked for as 76 + 44 = 120.
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_GET_ADVANCED_DEINT)[0].payload[0], 120u);
  EXPECT_EQ(HwlOvl_LBGetDeinterlaceParameter(lb_, 5, nullptr), HWL_ERROR_NULL_POINTER);
  ovltest::script_reply(OVL_HKI_GET_NR, {44});
  ASSERT_EQ(HwlOvl_LBNRGetParameter(lb_, HWL_OVL_NR_CURVE_UV_STEP, &v), 0);
  EXPECT_EQ(v, 44u);
  ASSERT_EQ(HwlOvl_LBNRSetParameter(lb_, HWL_OVL_NR_CURVE_UV_STEP, 3), 0);
  // Curve parameters have a message of their own and travel under their own number, 9 here,
  // without the 76 added.
  EXPECT_EQ(pairs_of(OVL_HKI_SET_NR), (std::vector<std::pair<uint32_t, uint32_t>>{{9, 3}}));
}

TEST_F(OvlLoopback, TranslationTablesTravelInAVideoMemoryBlock) {
  int32_t table[200];
  // Runs from -100 to 199 x 3 - 100 = 497. The negative start shows that signs survive, and
  // distinct values show any shift of the table.
  for (int i = 0; i < 200; ++i) table[i] = i * 3 - 100;
  struct Case {
    uint32_t hd, gain;
    uint32_t id;
  };
  // The message id is 46 + 2 x hd + (gain - 1): the HD table for chroma gives 46 + 2 + 1 = 49.
  for (const Case& c : {Case{0, 1, 46}, Case{0, 2, 47}, Case{1, 1, 48}, Case{1, 2, 49}}) {
    ovltest::clear_messages();
    const int blocks = ovltest::outstanding_video_blocks();
    // Has to be armed before the call, because the video-memory block is released again by the
    // time the call returns. The 804 bytes are one level word and 200 values of four bytes.
    ovltest::capture_transfer(c.id, 804);
    ASSERT_EQ(HwlOvl_LBNRNMSetTranslationTableEx2(lb_, 3, table, c.hd, c.gain), 0);
    const auto sent = ovltest::messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id(), c.id);
    const auto block = ovltest::captured_transfer();
    ASSERT_EQ(block.size(), 201u);
    EXPECT_EQ(block[0], 3u);
    EXPECT_EQ(static_cast<int32_t>(block[1]), -100);
    EXPECT_EQ(static_cast<int32_t>(block[200]), 497);
    EXPECT_EQ(ovltest::outstanding_video_blocks(), blocks);
  }
  // Level 5 and gain mode 3 are both out of range and are refused as bad parameters.
  EXPECT_EQ(HwlOvl_LBNRNMSetTranslationTableEx2(lb_, 5, table, 0, 1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_LBNRNMSetTranslationTableEx2(lb_, 1, table, 0, 3), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlOvl_LBNRNMSetTranslationTable: Invalid parameter, in correct NR Mode, ERROR!\n"));
  ovltest::clear_messages();
  const int blocks = ovltest::outstanding_video_blocks();
  ASSERT_EQ(HwlOvl_LBNRNMSetTranslationTable(lb_, 1, table), 0);
  const auto both = ovltest::messages();
  // The short form sends the same table twice, for luma (46) and then chroma (47), both in the SD
  // variant, and releases the memory it used for both.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].id(), 46u);
  EXPECT_EQ(both[1].id(), 47u);
  EXPECT_EQ(ovltest::outstanding_video_blocks(), blocks);
}

}  // namespace
