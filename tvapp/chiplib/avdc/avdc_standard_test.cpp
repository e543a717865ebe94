// Analogue decoder standards and connectors on the host board: the engine
// standards programmed and read back, refused standards, changes on a
// running engine, the motion buffer across changes, the connector groups'
// register and decoder mode, and comb buffers the application places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/chip/models/video/yprpb_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/avdc/avdc_testing.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

using avdctest::AvdcBoard;
using avdctest::Entry;
using avdctest::Kind;

// Adds two filters over the board's journal, which records allocations, frees, host commands and
// kernel messages in order. The tests clear the journal just before the call under test, so their
// counts cover that call alone.
class AvdcStandards : public AvdcBoard {
 protected:
  // Open's allocations and frees of `bytes`.
  static std::vector<Entry> allocs(uint32_t bytes) {
    std::vector<Entry> out;
    for (const Entry& e : avdctest::of(Kind::Alloc)) {
      // For an allocation p[0] is the size in bytes. Matching it exactly separates motion buffers
      // from comb buffers.
      if (e.p[0] == bytes) out.push_back(e);
    }
    return out;
  }
  // The host commands' codes in order.
  static std::vector<uint32_t> codes() {
    std::vector<uint32_t> out;
    for (const Entry& e : avdctest::of(Kind::Host)) out.push_back(e.word);
    return out;
  }
};

// Standards 776 and 780 both program engine value 10, and the reverse map has one answer for 10,
// so both read back as 775. The instance still remembers the number that was asked for.
TEST_F(AvdcStandards, EquivalentStandardsProgramOneEngineStandard) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  for (uint32_t standard : {776u, 780u}) {
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetStandardEx(v, standard), 0) << standard;
    const auto set = avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].p[0], 10u);
    EXPECT_EQ(set[0].result, 0);
    EXPECT_TRUE(avdctest::kernel(kAvdcKernelInputFormat).empty()) << "composite standards have no input format";
    uint32_t read = 0;
    EXPECT_EQ(HwlAvdc_GetStandardEx(v, &read), 0);
    EXPECT_EQ(read, 775u);
    EXPECT_EQ(instance(v)->inputSource.videoStandard, standard);
  }
  // 0 and 767 are only stored.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetStandardEx(v, 767), 0);
  // The early return for 767 comes before any command, so even the status query must be absent
  // from the journal.
  EXPECT_TRUE(avdctest::log().empty());
  EXPECT_EQ(instance(v)->inputSource.videoStandard, 767u);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcStandards, UnknownStandardsSwitchTheModeOffAnd512IsTakenAsComponent) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 11), 0);
  avdctest::clear();
  // 534 falls in the gap between 533 and 535 of the table, so the lookup fails. The refusal still
  // sends one mode message with mode 0, and no standard reaches the engine.
  EXPECT_EQ(HwlAvdc_SetStandardEx(y, 534), HWL_ERROR_BAD_PARAMETER);
  auto mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].p[0], 0u);
  EXPECT_EQ(mode[0].p[1], 0u);
  EXPECT_EQ(instance(y)->vdecMode, 0u);
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD).empty());

  // 512, the read-back of engine standard 34, can be applied again.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetStandardEx(y, 512), 0);
  const auto format = avdctest::kernel(kAvdcKernelInputFormat);
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(format[0].word, 0x81000054u + 0x2000u);
  EXPECT_EQ(format[0].p[0], 512u);
  const auto set = avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].p[0], 34u);
  EXPECT_EQ(set[0].result, 0);
  mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].p[0], 2u) << "component mode";
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 512u);
  // The component/VGA instance reads its standard back only while locked.
  uint32_t read = 7;
  EXPECT_EQ(HwlAvdc_GetStandardEx(y, &read), 0);
  EXPECT_EQ(read, 0u);
  ASSERT_EQ(HwlAvdc_Start(y), 0);
  // The model's status register stands for the signal here: value 2 makes AvdcLock succeed, so the
  // stored 512 is reported in place of 0.
  chip::yprpb::set_status(0x89A8, 2);  // component lock
  EXPECT_EQ(HwlAvdc_GetStandardEx(y, &read), 0);
  EXPECT_EQ(read, 512u);
  chip::yprpb::set_status(0x89A8, 0);
  EXPECT_EQ(HwlAvdc_Stop(y), 0);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcStandards, AStandardOnARunningEngineStopsAndRestartsIt) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  ASSERT_EQ(HwlAvdc_Start(v), 0);
  // The first pass succeeds and the second makes the engine refuse the standard. Both must stop,
  // set and start in that order, and both return 0 because a running engine reports the result of
  // its restart.
  for (bool fail : {false, true}) {
    avdctest::clear();
    if (fail) avdctest::fail_host(vdec::HFW_VDEC_CMD_SET_STANDARD, 8);
    EXPECT_EQ(HwlAvdc_SetStandardEx(v, 768), 0) << "the restart's result, fail " << fail;
    const auto c = codes();
    const auto stop = std::find(c.begin(), c.end(), vdec::HFW_VDEC_CMD_STOP);
    // The first position of each code is enough, since all iterators point into the same vector
    // and can be compared for order. A refused command is still in the journal.
    const auto set = std::find(c.begin(), c.end(), vdec::HFW_VDEC_CMD_SET_STANDARD);
    const auto start = std::find(c.begin(), c.end(), vdec::HFW_VDEC_CMD_START);
    ASSERT_NE(stop, c.end());
    ASSERT_NE(set, c.end());
    ASSERT_NE(start, c.end()) << "restarted, fail " << fail;
    EXPECT_LT(stop, set);
    EXPECT_LT(set, start);
    EXPECT_TRUE(instance(v)->stateInfo & kAvdcStateRunning);
  }
  // The injected failure outlasts the loop and has to be removed before the engine is stopped and
  // closed.
  avdctest::clear_failures();
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// Follows one motion buffer through its life: the first change that needs it allocates it, later
// ones reuse it, 790 releases it, and Close frees the one made last.
TEST_F(AvdcStandards, StandardChangesKeepOneMotionBuffer) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  avdctest::clear();
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 784), 0);
  const auto motion = allocs(kAvdcMotionBytes);
  ASSERT_EQ(motion.size(), 1u);
  EXPECT_EQ(motion[0].p[2], 256u);
  auto md = avdctest::host(vdec::HFW_VDEC_CMD_SET_MEMORY_BUFFER);
  ASSERT_EQ(md.size(), 1u);
  EXPECT_EQ(md[0].p[0], 1u);
  // The engine must be given the address that the allocator returned for this very buffer.
  EXPECT_EQ(md[0].p[1], motion[0].p[1]);
  EXPECT_EQ(instance(v)->MemBuffCount, 1u);

  // Further changes that want the buffer keep it and send nothing.
  avdctest::clear();
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 768), 0);
  // Both changes run after a single clear, so the two empty checks below cover the pair.
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 784), 0);
  EXPECT_TRUE(allocs(kAvdcMotionBytes).empty());
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_SET_MEMORY_BUFFER).empty());

  // 790 takes it away.
  avdctest::clear();
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 790), 0);
  md = avdctest::host(vdec::HFW_VDEC_CMD_SET_MEMORY_BUFFER);
  ASSERT_EQ(md.size(), 1u);
  EXPECT_EQ(md[0].p[0], 0u);
  EXPECT_EQ(md[0].p[1], 0u);
  const auto frees = avdctest::of(Kind::Free);
  ASSERT_EQ(frees.size(), 1u);
  // Comparing the block shows that the motion buffer was freed and not one of the comb buffers.
  EXPECT_EQ(frees[0].block, motion[0].block);
  EXPECT_EQ(instance(v)->MemBuffCount, 0u);
  EXPECT_EQ(instance(v)->mdBuf[0].size, 0u);

  // The last close frees the one buffer a change made.
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 784), 0);
  // The block is remembered because Close frees other buffers too. Counting frees of this one
  // block catches both a leak, which would give 0, and a double free, which would give 2.
  const void* again = allocs(kAvdcMotionBytes).at(0).block;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  const auto last = avdctest::of(Kind::Free);
  EXPECT_EQ(std::count_if(last.begin(), last.end(), [&](const Entry& e) { return e.block == again; }), 1);
}

TEST_F(AvdcStandards, ConnectorsByInstanceAndGroup) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  // Each refusal here ends at a different check or type: 11 and 6 belong to the other instance, 29
  // is above the range, 6 on the VDEC instance passes the type test but has no first pin, and 7 is
  // refused by the connector mapping.
  EXPECT_EQ(HwlAvdc_SetConnector(v, 11), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_SetConnector(y, 6), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_SetConnector(v, 29), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_SetConnector(v, 6), HWL_ERROR_NOT_SUPPORTED) << "connector 6 has no first pin";
  EXPECT_EQ(HwlAvdc_SetConnector(v, 7), HWL_ERROR_BAD_PARAMETER) << "not mapped";
  // Holds because HwlAvdc_SetConnector stores the connector only after its checks have passed.
  EXPECT_EQ(instance(v)->inputSource.connectorType, 0u) << "refusals change nothing";

  // One accepted connector with the register value, decoder mode, ADC group and CombBuffs it must
  // leave behind. Of the connectors listed, only 1 ends with CombBuffs at 1.
  struct Case {
    HWL_HANDLE handle;
    uint32_t connector;
    uint32_t reg;
    uint32_t mode;
    uint32_t adc;  // ADC group of the first pin (table A)
    uint32_t comb;
  };
  const Case cases[] = {
      {v, 1, 0x19, 1, 0, 1},    {v, 9, 0x1900, 1, 1, 0}, {v, 14, 0, 1, 0, 0},
      {y, 11, 0x1900, 2, 1, 0}, {y, 12, 0, 3, 1, 0},
  };
  for (const Case& c : cases) {
    // Connectors 14 and 12 expect 0 in this register, so it is first filled with a value that no
    // group uses. Otherwise a missing write could pass unnoticed.
    VyrCore_WriteReg32(0, 0x8B40, 0xDEAD);
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetConnector(c.handle, c.connector), 0) << c.connector;
    EXPECT_EQ(VyrCore_ReadReg32(0, 0x8B40), c.reg) << c.connector;
    const auto mode = avdctest::kernel(kAvdcKernelSetMode);
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(mode[0].p[0], c.mode) << c.connector;
    EXPECT_EQ(mode[0].p[1], c.adc) << c.connector;
    EXPECT_EQ(instance(c.handle)->CombBuffs, c.comb) << c.connector;
    EXPECT_EQ(instance(c.handle)->inputSource.connectorType, c.connector);
    EXPECT_EQ(instance(c.handle)->connectorChanged, 1u);
    uint32_t read = 0;
    // The read-back asks the engine for its pins, finds a matching row and returns the stored
    // connector, so this checks the pin translation in both directions.
    EXPECT_EQ(HwlAvdc_GetConnector(c.handle, &read), 0);
    EXPECT_EQ(read, c.connector);
  }
  // SCART needs its pins and fast-blanking input set up.
  EXPECT_EQ(HwlAvdc_SetConnector(v, 13), 30);
  // The YPrPb instance is closed first so that the VDEC close below is the last one, which is when
  // the comb buffers are freed.
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  // Open's comb buffers go with the last close whatever input was chosen last.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_EQ(avdctest::of(Kind::Free).size(), 3u);
}

TEST_F(AvdcStandards, ConnectorTableModesAndCompositeSources) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  // The decoder mode goes with the first pin's ADC group; connectors
  // without a row send nothing, unknown modes switch the decoder off.
  avdctest::clear();
  // Connector 0 has no row, so the call succeeds without a message.
  EXPECT_EQ(Avdc_SetMode(v, 1, 0), 0);
  EXPECT_TRUE(avdctest::log().empty());
  EXPECT_EQ(Avdc_SetMode(v, 4, 11), 0);
  auto mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].p[0], 0u);
  EXPECT_EQ(mode[0].p[1], 0u);
  // The kernel is sent 0 for the unknown mode, yet the instance keeps the 4 that was asked for.
  EXPECT_EQ(instance(v)->vdecMode, 4u);

  // Row 29 cannot be set up; row 28 can, and selecting it uses its pin.
  const HwlAvdcConnectorSetup row29 = {29, {1, -1, -1, -1}, 2, 2};
  EXPECT_EQ(HwlAvdc_SetupConnector(v, &row29), HWL_ERROR_BAD_PARAMETER);
  const HwlAvdcConnectorSetup row28 = {28, {17, -1, -1, -1}, 2, 2};
  EXPECT_EQ(HwlAvdc_SetupConnector(v, &row28), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConnector(v, 28), 0);
  const auto input = avdctest::host(vdec::HFW_VDEC_CMD_SET_CONNECTOR);
  ASSERT_EQ(input.size(), 1u);
  EXPECT_EQ(input[0].p[0], 6u) << "the single-pin input";
  EXPECT_EQ(input[0].p[1], 17u);
  // The unused second pin, -1 in the row, reaches the engine as 255.
  EXPECT_EQ(input[0].p[2], 255u);
  mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].p[1], 3u) << "pin 17 is on ADC 3";

  uint32_t out = 99;
  EXPECT_EQ(Avdc_HwlConnectorToVdecConnector(7, &out, v), HWL_ERROR_BAD_PARAMETER);
  // A refused connector must leave the output alone, which the starting value of 99 makes visible.
  EXPECT_EQ(out, 99u);
  struct Case {
    uint32_t connector;
    int cvbs;
  };
  for (const Case c : {Case{6, 0}, Case{9, 1}, Case{10, 1}, Case{11, 0}, Case{12, 0}, Case{14, 1}, Case{22, 1},
                       Case{27, 1}, Case{0, 0}, Case{15, 0}}) {
    // The field is written directly because Avdc_IsSourceCVBS depends on it, and some of these
    // numbers, such as 6 and 11, could not be selected on this instance.
    instance(v)->inputSource.connectorType = c.connector;
    EXPECT_EQ(Avdc_IsSourceCVBS(v), c.cvbs) << c.connector;
  }
  // Puts back the connector that was really selected before the instance is closed.
  instance(v)->inputSource.connectorType = 28;
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcStandards, UserAndHtotalGraphicsTimings) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 12), 0);
  // The fields are the standard, horizontal total, vertical total, vertical frequency, param4 and
  // the graphics flag. All values are distinct, so a swapped word in either message would show.
  HwlAvdcUserStandard user = {40, 2160, 1250, 60, 44, 0};
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetStandardUser(y, &user), HWL_ERROR_BAD_PARAMETER) << "not a graphics timing";
  auto mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].p[0], 0u);

  user.isGraphics = 1;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetStandardUser(y, &user), 0);
  const auto timing = avdctest::kernel(kAvdcKernelUserStandard);
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(timing[0].word, 0x810001F4u + 0x2000u);
  // Six words are compared although five are sent: the last must stay 0. The 1 before it is the
  // graphics flag.
  EXPECT_EQ(std::vector<uint32_t>(timing[0].p, timing[0].p + 6), (std::vector<uint32_t>{0, 2160, 1250, 60, 1, 0}));
  const auto set = avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD_USER);
  ASSERT_EQ(set.size(), 1u);
  // The engine takes param4 (44) before the frequency (60), and the kernel message above has no
  // param4 at all.
  EXPECT_EQ(std::vector<uint32_t>(set[0].p, set[0].p + 4), (std::vector<uint32_t>{2160, 1250, 44, 60}));
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 40u);
  EXPECT_EQ(instance(y)->vdecMode, 3u);

  HwlAvdcUserStandard htotal = {36, 2200, 0, 0, 0, 1};
  avdctest::clear();
  HwlAvdc_SetStandardHtotal(y, &htotal);
  const auto line = avdctest::kernel(kAvdcKernelHtotal);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].word, 0x81000214u + 0x2000u);
  EXPECT_EQ(line[0].p[0], 36u);
  EXPECT_EQ(line[0].p[1], 2200u);
  const auto h = avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD_HTOTAL);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].p[0], 2200u);
  htotal.isGraphics = 0;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetStandardHtotal(y, &htotal), HWL_ERROR_BAD_PARAMETER);
  // Unlike HwlAvdc_SetStandardUser, this form refuses a timing that is not graphics without
  // changing the mode, so the journal stays empty.
  EXPECT_TRUE(avdctest::log().empty());

  // The decimator flags the next sample-rate option applies.
  const uint32_t state = instance(y)->stateInfo;
  EXPECT_EQ(DbgAvdc_YPrPbDecimatorEnable(y, 2, 1), 0);
  EXPECT_EQ(instance(y)->stateInfo, state);
  EXPECT_EQ(DbgAvdc_YPrPbDecimatorEnable(y, 1, 1), 0);
  uint32_t on = 0;
  EXPECT_EQ(DbgAvdc_GetYPrPbDecimatorEnable(y, 1, &on), 0);
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(instance(y)->stateInfo, state | kAvdcStateDecimator1);
  EXPECT_EQ(DbgAvdc_GetYPrPbDecimatorEnable(y, 2, &on), HWL_ERROR_BAD_PARAMETER);

  EXPECT_EQ(Avdc_TriggerFormatDetected(y), 0);
  const auto trigger = avdctest::kernel(kAvdcKernelTriggerFormat);
  ASSERT_EQ(trigger.size(), 1u);
  EXPECT_EQ(trigger[0].word, 0x81000234u + 0x2000u);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcStandards, LegacyNumbersAndTheNamedInstancesStandard) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetStandard(v, 54), 0) << "no connector yet: nothing to program";
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD).empty());
  // The number is checked before the connector, so 55 is an error even though 54 was just accepted
  // without a connector.
  EXPECT_EQ(HwlAvdc_SetStandard(v, 55), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  // The whole round trip: 57 becomes 771, the engine is given 4, 4 reads back as 771, and that
  // becomes 57 again.
  EXPECT_EQ(HwlAvdc_SetStandard(v, 57), 0);
  const auto set = avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].p[0], 4u) << "771";
  uint32_t legacy = 0;
  EXPECT_EQ(HwlAvdc_GetStandard(v, &legacy), 0);
  EXPECT_EQ(legacy, 57u);
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 779), 0);
  EXPECT_EQ(HwlAvdc_GetStandard(v, &legacy), HWL_ERROR_BAD_PARAMETER) << "779 has no legacy number";

  uint32_t standard = 7;
  EXPECT_EQ(Avdc_GetStandardInternal(context_, HWL_AVDC_M430_VDEC, &standard), 0);
  EXPECT_EQ(standard, 779u);
  EXPECT_EQ(Avdc_GetStandardInternal(context_, HWL_AVDC_M430_YPRPB, &standard), 0);
  // The YPrPb instance has a reference count of 0, so the call writes 0 over the 779 left by the
  // check before.
  EXPECT_EQ(standard, 0u) << "not open";
  EXPECT_EQ(Avdc_GetStandardInternal(context_, 5, &standard), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(Avdc_GetStandardInternal(nullptr, HWL_AVDC_M430_VDEC, &standard), HWL_ERROR_NULL_POINTER);

  // Tuning notifications reach the VDEC engine, which refuses a zero second word.
  EXPECT_EQ(HwlAvdc_Tune_Notify(v, 1, 0), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(HwlAvdc_Tune_Notify(v, 1, 2), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcStandards, ApplicationCombBuffersReplaceOpensAfterTheDecoderMoves) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  const auto own = allocs(kAvdcCombBytes);
  ASSERT_EQ(own.size(), 3u);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetCombBuffer(v, 0x100000, 0x200000, 0x300000), 0);
  const auto l = avdctest::log();
  // Exactly one command and three frees, in that order. The decoder has to be moved to the new
  // buffers before the old ones are released, or it could still be using freed memory.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].kind, Kind::Host);
  EXPECT_EQ(l[0].word, vdec::HFW_VDEC_CMD_SET_COMB_BUFFER);
  EXPECT_EQ(l[0].p[0], 0x100000u);
  EXPECT_EQ(l[0].p[2], 0x300000u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l[1 + i].kind, Kind::Free) << "freed after command 6";
    EXPECT_EQ(l[1 + i].block, own[i].block);
  }
  uint32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(HwlAvdc_GetCombBuffer(v, &a, &b, &c), 0);
  EXPECT_EQ(b, 0x200000u);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_TRUE(avdctest::of(Kind::Free).empty()) << "application buffers are not Close's";

  // A refused command 6 keeps Open's buffers in use.
  v = open(HWL_AVDC_M430_VDEC);
  avdctest::fail_host(vdec::HFW_VDEC_CMD_SET_COMB_BUFFER, 1);
  // Clearing the journal does not remove the injected failure, which is why the next call is still
  // refused.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetCombBuffer(v, 0x100000, 0x200000, 0x300000), HWL_AVDC_ERROR_ENGINE);
  EXPECT_TRUE(avdctest::of(Kind::Free).empty());
  EXPECT_EQ(instance(v)->CombHandledByApplication, 0u);
  avdctest::clear_failures();
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  // The instance still owns the three buffers from its open, as the refused command handed nothing
  // over to the application.
  EXPECT_EQ(avdctest::of(Kind::Free).size(), 3u);

  // Offsets preset without a handle place the next first open's buffers.
  EXPECT_EQ(HwlAvdc_SetCombBuffer(nullptr, 0x400000, 0x500000, 0x600000), 0);
  avdctest::clear();
  v = open(HWL_AVDC_M430_VDEC);
  EXPECT_TRUE(allocs(kAvdcCombBytes).empty());
  const auto comb = avdctest::host(vdec::HFW_VDEC_CMD_SET_COMB_BUFFER);
  ASSERT_EQ(comb.size(), 1u);
  EXPECT_EQ(comb[0].p[1], 0x500000u);
  EXPECT_EQ(instance(v)->CombHandledByApplication, 1u);
  EXPECT_EQ(Avdc_CombPreset().use, 0u) << "consumed";
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_TRUE(avdctest::of(Kind::Free).empty());
}

TEST_F(AvdcStandards, EntryTracesPrintTheHandleAsADecimalNumber) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  // The entry traces are printed at level 6, so the module's level has to be raised before any of
  // them can appear.
  ASSERT_EQ(Hwl_SetDebugLevel(context_, kAvdcPrintModule, 6, 0), 0);
  // The trace shows the handle pointer converted to an int, so the expected text needs the same
  // conversion.
  const int number = static_cast<int>(reinterpret_cast<uintptr_t>(v));
  uint32_t value = 0;
  const HwlAvdcConfig config{HWL_AVDC_CONFIG_OPTION_HACTIVE, 5, 0, 0};
  // Built by hand because this line ends in a pointer, which the helper for two integers below
  // cannot format.
  char pvalue[80];
  std::snprintf(pvalue, sizeof pvalue, "HwlAvdc_GetConfig AvdcHandle %d, option %d, pValue 0x%p\n", number, 2,
                static_cast<void*>(&value));
  struct Case {
    std::function<int()> call;
    std::string text;
  };
  // The second number is simply ignored by formats with a single %d, so those cases pass 0.
  const auto line = [&](const char* format, int second) {
    char text[120];
    std::snprintf(text, sizeof text, format, number, second);
    return std::string(text);
  };
  // The order of the cases matters: the engine is started before the lock query and the stop, and
  // Close comes last because the handle cannot be used after it.
  const Case cases[] = {
      {[&] { return HwlAvdc_SetConnector(v, 1); }, line("HwlAvdc_SetConnector AvdcHandle %d, connector %d\n", 1)},
      {[&] { return HwlAvdc_SetStandardEx(v, 776); }, line("HwlAvdc_SetStandardEx AvdcHandle %d, standard %d\n", 776)},
      {[&] { return HwlAvdc_SetConfigEx(v, &config); },
       line("HwlAvdc_SetConfigEx AvdcHandle %d, option %d, value 5\n", HWL_AVDC_CONFIG_OPTION_HACTIVE)},
      {[&] { return HwlAvdc_GetConfig(v, 2, &value); }, pvalue},
      {[&] { return HwlAvdc_SetScartInputSignalType(v, 8); }, line(" AvdcHandle %d, inputSignalType %d\n", 8)},
      {[&] { return HwlAvdc_Start(v); }, line("HwlAvdc_Start AvdcHandle %d\n", 0)},
      {[&] { return AvdcLock(v); }, line("AvdcLock AvdcHandle %d\n", 0)},
      {[&] { return HwlAvdc_Stop(v); }, line("HwlAvdc_Stop AvdcHandle %d\n", 0)},
      {[&] { return HwlAvdc_Close(v); }, line("HwlAvdc_Close AvdcHandle %d\n", 0)},
  };
  for (const Case& c : cases) {
    console_.clear();
    // The result is ignored on purpose, since only the trace text is under test.
    c.call();
    EXPECT_TRUE(console_.contains(c.text)) << c.text;
  }
}

}  // namespace
