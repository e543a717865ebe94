// Capture-port settings: each setter's accepted values and register field,
// the getters, the data-bus query by name and the dither table.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

using vctest::messages_of;

// The name most of these tests open. It belongs to unit 0, which is why the register constants
// below are that unit's.
constexpr uint32_t kVideo0 = HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_PORT_LBUS;
// Holds the bus field, the 16-bit port flag, the sync polarities and the byte swap that the tests
// check.
constexpr uint32_t kIc0 = 0x3B4C;
// Writing kVcStartRunning here makes the unit look as if it were capturing, without starting a
// capture.
constexpr uint32_t kStart0 = 0x3B50;

class VcPort : public vctest::CaptureBoard {};

TEST_F(VcPort, BusWidthAndClockTakeTheirValuesIntoTheirFields) {
  HWL_HANDLE h = open(kVideo0);
  uint32_t value = 0;
  // 5 and 15 have no field in bus_field; 7 is HWL_ERROR_BAD_PARAMETER throughout these tests.
  EXPECT_EQ(HwlVc_SetCapBusUsed(h, 5), 7);
  EXPECT_EQ(HwlVc_SetCapBusUsed(h, 15), 7);
  // One bus for each of the four field values, in an order where each step changes the field, so a
  // write that did nothing would show.
  const struct {
    uint32_t bus, field;
  } buses[] = {{13, 1}, {4, 3}, {9, 2}, {12, 0}};
  for (const auto& b : buses) {
    ASSERT_EQ(HwlVc_SetCapBusUsed(h, b.bus), 0);
    // The field is two bits wide and starts at bit 2. The getter is expected to return this same
    // field, not the bus number.
    EXPECT_EQ((reg(kIc0) >> 2) & 3u, b.field) << "bus " << b.bus;
    ASSERT_EQ(HwlVc_GetCapBusUsed(h, &value), 0);
    EXPECT_EQ(value, b.field);
  }
  ASSERT_EQ(HwlVc_SetCapPortWidth(h, HWL_VC_CAP_PORT_WIDTH16), 0);
  EXPECT_NE(reg(kIc0) & kVcIcPort16, 0u);
  ASSERT_EQ(HwlVc_GetCapPortWidth(h, &value), 0);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(HwlVc_SetCapPortWidth(h, 3), 7);

  // The clock: refused while capturing; nibble = clock - 1; nibbles 8 and
  // up read back as 0 with 7.
  ASSERT_EQ(HwlVc_SetCapClk(h, 3), 0);
  set_reg(kStart0, kVcStartRunning);
  // Clock 12 is valid in itself, so the 18 can only come from the running check.
  EXPECT_EQ(HwlVc_SetCapClk(h, 12), 18);
  EXPECT_TRUE(console_.contains("Error: VC must be stopped to call HwlVc_SetCapClk.\r\n"));
  // Still 2, from clock 3 above: the refused call did not reach the PLL register.
  EXPECT_EQ(VyrCore_ReadPllReg(0, 18) & 0xFu, 2u);
  set_reg(kStart0, 0);
  ASSERT_EQ(HwlVc_GetCapClk(h, &value), 0);
  EXPECT_EQ(value, 3u);
  ASSERT_EQ(HwlVc_SetCapClk(h, 12), 0);
  EXPECT_EQ(VyrCore_ReadPllReg(0, 18) & 0xFu, 11u);
  // A value the getter would not produce, so the 0 expected below proves that it writes its output
  // even when it fails.
  value = 99;
  EXPECT_EQ(HwlVc_GetCapClk(h, &value), 7);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(HwlVc_SetCapClk(h, 15), 7);
  EXPECT_EQ(HwlVc_SetCapClk(h, 0), 7);
}

TEST_F(VcPort, PortModesTakeTheFormatsTheirTableAllows) {
  HWL_HANDLE h = open(kVideo0);
  // Accepted and refused pairs are mixed on purpose: 16/93 is the last one accepted and three
  // refusals follow it, so the read-back below shows whether a refusal leaves a trace.
  const struct {
    uint32_t mode, index;
    int result;
  } cases[] = {{16, 13, 0}, {1, 0, 0}, {16, 1, 7}, {16, 93, 0}, {16, 24, 7}, {3, 0, 7}, {16, 145, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(HwlVc_SetCapturePortModeEx(h, c.mode, c.index), c.result) << c.mode << "/" << c.index;
  }
  uint32_t mode = 0, index = 0;
  ASSERT_EQ(HwlVc_GetCapturePortMode(h, &mode, &index), 0);
  EXPECT_EQ(mode, 16u);
  EXPECT_EQ(index, 93u) << "refusals change nothing";
  EXPECT_EQ(reg(kIc0) & (kVcIcHSyncPol | kVcIcVSyncPol), kVcIcHSyncPol | kVcIcVSyncPol) << "format 93's polarities";
  // The plain setter replaces only the mode, so the check goes through HwlVc_GetPortMode, which
  // leaves the format index out.
  ASSERT_EQ(HwlVc_SetCapturePortMode(h, 8), 0);
  ASSERT_EQ(HwlVc_GetPortMode(h, &mode), 0);
  EXPECT_EQ(mode, 8u);
  EXPECT_EQ(HwlVc_SetCapturePortMode(h, 9), 7);
  EXPECT_EQ(HwlVc_GetCapturePortMode(h, &mode, nullptr), 1);
  EXPECT_TRUE(console_.contains("HwlVc_GetCapturePortMode: Null pointer\r\n"));

  // Sources: stored and read back from the unit.
  EXPECT_EQ(HwlVc_SetCapPortInpSrc(h, 7), 7);
  ASSERT_EQ(HwlVc_SetCapPortInpSrc(h, 1), 0);
  uint32_t source = 0;
  ASSERT_EQ(HwlVc_GetCapPortInpSrc(h, &source), 0);
  EXPECT_EQ(source, 3u) << "the internal decoder reads back as 3";
  // Reads the instance directly, because the getter reports the unit's 3 and would not show the 1
  // that was stored.
  EXPECT_EQ(static_cast<VcInstance*>(h)->CapPortSource, 1u);
}

TEST_F(VcPort, SyncsDataEnableColourAndByteOrderReadBackAsSet) {
  HWL_HANDLE h = open(kVideo0);
  uint32_t a = 0, b = 0;
  EXPECT_EQ(HwlVc_SetCaptureHVSyncPolarity(h, 2, 0), 7);
  ASSERT_EQ(HwlVc_SetCaptureHVSyncPolarity(h, 1, 0), 0);
  ASSERT_EQ(HwlVc_GetCaptureHVSyncPolarity(h, &a, &b), 0);
  EXPECT_EQ((std::vector<uint32_t>{a, b}), (std::vector<uint32_t>{1, 0}));
  EXPECT_NE(reg(kIc0) & kVcIcPolSet, 0u);
  ASSERT_EQ(HwlVc_CapDeAvailable(h, 0), 0);
  ASSERT_EQ(HwlVc_GetCapDeAvailable(h, &a), 0);
  EXPECT_EQ(a, 2u);
  // 5 stands for any nonzero flag; it reads back as 1, the getter's value for on, where off was 2.
  ASSERT_EQ(HwlVc_CapDeAvailable(h, 5), 0);
  ASSERT_EQ(HwlVc_GetCapDeAvailable(h, &a), 0);
  EXPECT_EQ(a, 1u);
  ASSERT_EQ(HwlVc_SetPixelColorFormat(h, HWL_VC_CAP_VIDEO_FORMAT444), 0);
  EXPECT_EQ(static_cast<VcInstance*>(h)->SurfaceFormat, 6u);
  ASSERT_EQ(HwlVc_GetPixelColorFormat(h, &a), 0);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(HwlVc_SetPixelColorFormat(h, 3), 7);
  ASSERT_EQ(HwlVc_SetInputColorSpace(h, HWL_VC_CAP_VIDEO_COLOR_RGB), 0);
  ASSERT_EQ(HwlVc_GetInputColorSpace(h, &a), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(HwlVc_SetInputColorSpace(h, 2), 7);
  ASSERT_EQ(HwlVc_SetDDRFlipBytes(h, 1), 0);
  EXPECT_NE(reg(kIc0) & kVcIcByteSwap, 0u);
  ASSERT_EQ(HwlVc_GetDDRFlipBytes(h, &a), 0);
  EXPECT_EQ(a, 1u);
  // A null handle gives 3, HWL_ERROR_INVALID_HANDLE, while the null output below gives 1,
  // HWL_ERROR_NULL_POINTER.
  EXPECT_EQ(HwlVc_SetDDRFlipBytes(nullptr, 1), 3);
  EXPECT_EQ(HwlVc_GetDDRFlipBytes(h, nullptr), 1);

  ASSERT_EQ(HwlVc_SetAspectRatio(h, 3), 0);
  ASSERT_EQ(HwlVc_GetCapturePortAsapectRatio(h, &a), 0);
  EXPECT_EQ(a, 3u);
  // 4 lies between accepted values, which shows that the setter checks a list and not a range.
  EXPECT_EQ(HwlVc_SetColorConvTransferCharacteristics(h, 4), 7);
  ASSERT_EQ(HwlVc_SetColorConvTransferCharacteristics(h, 7), 0);
  EXPECT_EQ(static_cast<VcInstance*>(h)->SourceSpace, 7u);
  const struct {
    uint32_t code, space;
    int result;
  } codes[] = {{1, 2, 0}, {4, 3, 0}, {8, 1, 0}, {6, 0, 7}};
  for (const auto& c : codes) {
    // Written straight into the instance, since the setter above fills SourceSpace and not the
    // field this getter translates.
    static_cast<VcInstance*>(h)->TransferCharacteristics = c.code;
    a = 99;
    EXPECT_EQ(HwlVc_GetColorConvTransferCharacteristics(h, &a), c.result);
    EXPECT_EQ(a, c.space) << "code " << c.code;
  }
}

TEST_F(VcPort, TheDataBusOfANameAndTheDitherTable) {
  // Opening the name records its bus for unit 0, and the queries below compare that record with
  // the register.
  HWL_HANDLE low = open(kVideo0);
  uint32_t bus = 0;
  ASSERT_EQ(HwlVc_GetCapturePortDataBus(context_, HWL_VC_NAME_0 | HWL_VC_VIDEO, &bus), 0);
  EXPECT_EQ(bus, HWL_VC_PORT_LBUS);
  EXPECT_EQ(HwlVc_GetCapturePortDataBus(context_, 0x48, &bus), 0) << "names 64-79 are unit 0's";
  EXPECT_EQ(HwlVc_GetCapturePortDataBus(context_, 0x90, &bus), 0x14000007);
  EXPECT_EQ(HwlVc_GetCapturePortDataBus(nullptr, 0x10, &bus), 3);
  EXPECT_EQ(HwlVc_GetCapturePortDataBus(context_, 0x10, nullptr), 1);
  // Bus 2 writes field 1 into the register while the record from the open stays, so the next query
  // has to report a mismatch.
  ASSERT_EQ(HwlVc_SetCapBusUsed(low, 2), 0);  // the register no longer agrees
  EXPECT_EQ(HwlVc_GetCapturePortDataBus(context_, 0x10, &bus), 0x14000008);
  // Closed first, so that the next open can claim the same unit with both buses.
  EXPECT_EQ(HwlVc_Close(low), 0);
  // Both buses recorded: no single bus to report.
  HWL_HANDLE both = open(HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_PORT_LBUS | HWL_VC_PORT_HBUS);
  EXPECT_EQ(HwlVc_GetCapturePortDataBus(context_, 0x10, &bus), 0x14000007);

  // The dither table travels in video memory; its second word picks the message.
  std::vector<uint32_t> table(kVcDitherLutBytes / 4, 0);
  // A nonzero second word selects VC_HKI_SET_ADC_DITHER_LUT_2, the message scripted and counted
  // below.
  table[1] = 1;
  // The reply has to be in place before the call, because HwlVcAdc_SetDitherLut waits for it.
  vctest::script_reply(VC_HKI_SET_ADC_DITHER_LUT_2, VcMessageWord(0, VC_HKI_SET_ADC_DITHER_LUT_2), {});
  // Drops what the opens and setters sent, so the count of one below covers this call alone.
  vctest::clear_messages();
  ASSERT_EQ(HwlVcAdc_SetDitherLut(both, table.data()), 0) << console_.text();
  const auto sent = messages_of(VC_HKI_SET_ADC_DITHER_LUT_2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].count, 1u);
  EXPECT_NE(sent[0].payload[0], 0u) << "the block's device address";
  EXPECT_EQ(HwlVcAdc_SetDitherLut(nullptr, table.data()), 3);
  EXPECT_EQ(HwlVc_Close(both), 0);
}

}  // namespace
