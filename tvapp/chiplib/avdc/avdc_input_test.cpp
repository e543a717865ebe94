// What is on the analogue decoder's inputs, on the host board: the
// engine's input-signal scan (served by the call itself when it waits, on
// the manual clock), and the SCART signal-type probe and selection with
// the fast-blanking routines on the chip that has SCART fast blanking and
// on the set's main chip, which has none.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/chip/models/buses/gpio_model.h"
#include "platform/chip/models/video/vdec_model.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/avdc/avdc_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using avdctest::AvdcBoard;
using avdctest::Kind;

uint32_t g_sleeps = 0;
uint64_t g_slept_us = 0;
bool g_clock_follows = false;
// Counts the pauses; with the clock following, each one moves the manual
// clock on by its length, so that the engine's service comes due.
void counting_sleeper(uint32_t us) {
  ++g_sleeps;
  g_slept_us += us;
  if (g_clock_follows) pc::advance(static_cast<uint64_t>(us) * 1000);
}

class AvdcDetect : public AvdcBoard {
 protected:
  void SetUp() override {
    AvdcBoard::SetUp();
    g_sleeps = 0;
    g_slept_us = 0;
    g_clock_follows = false;
    VyrCore_HostSetSleeper(counting_sleeper);
  }
  void TearDown() override {
    chip::vdec::set_status(0xA000, 0);
    AvdcBoard::TearDown();
  }
};

TEST_F(AvdcDetect, WaitingScanWithoutAnAnswerTimesOut) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  const HwlAvdcConnectorSetup setup = {1, {9, 9, 9, 9}, 0, 0};  // only the connector is read
  const HwlAvdcConnectorSetup* row = Avdc_ConnectorRow(1);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_DetectInputSignal(v, &setup, 1), HWL_AVDC_ERROR_DETECT_TIMEOUT);
  EXPECT_EQ(g_sleeps, 100u);
  EXPECT_EQ(g_slept_us, 100u * 500000);
  EXPECT_EQ(instance(v)->stateInfo & kAvdcStateServiceOwned, 0u);
  const auto start = avdctest::host(vdec::HFW_VDEC_CMD_DETECT_INPUT_START);
  ASSERT_EQ(start.size(), 1u);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(start[0].p[n], Avdc_PinToVdecInput(row->pin[n])) << "the row's pins, pin " << n;
  EXPECT_EQ(start[0].p[1], 255u) << "an unused pin";
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_DETECT_INPUT_RESULT).empty());
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcDetect, WaitingScanReportsPinsWithoutSignal) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  const HwlAvdcConnectorSetup svideo = {9, {8, 13, -1, -1}, 2, 2};
  ASSERT_EQ(HwlAvdc_SetupConnector(v, &svideo), 0);
  g_clock_follows = true;
  struct Case {
    uint32_t level;  // measured on every pin
    int result;
  };
  for (const Case& c : {Case{2, HWL_AVDC_ERROR_NO_INPUT_SIGNAL}, Case{3, HWL_OK}}) {
    chip::vdec::set_status(0xA000, c.level << 16);
    g_sleeps = 0;
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_DetectInputSignal(v, &svideo, 1), c.result) << "level " << c.level;
    EXPECT_LT(g_sleeps, 100u);
    const auto result = avdctest::host(vdec::HFW_VDEC_CMD_DETECT_INPUT_RESULT);
    EXPECT_EQ(result.size(), 1u);
    EXPECT_EQ(instance(v)->stateInfo & kAvdcStateServiceOwned, 0u);
  }
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcDetect, ScanWithoutWaitIsLeftToTheMonitor) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  const HwlAvdcConnectorSetup setup = {1, {}, 0, 0};
  EXPECT_EQ(HwlAvdc_DetectInputSignal(v, &setup, 0), 0);
  EXPECT_NE(instance(v)->stateInfo & kAvdcStateDetectPending, 0u);
  EXPECT_EQ(g_sleeps, 0u);

  const HwlAvdcConnectorSetup unknown = {30, {}, 0, 0};
  EXPECT_EQ(HwlAvdc_DetectInputSignal(v, &unknown, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_DetectInputSignal(v, nullptr, 0), HWL_ERROR_NULL_POINTER);
  avdctest::fail_host(vdec::HFW_VDEC_CMD_DETECT_INPUT_START, 6);
  instance(v)->stateInfo &= ~kAvdcStateDetectPending;
  EXPECT_EQ(HwlAvdc_DetectInputSignal(v, &setup, 1), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(instance(v)->stateInfo & (kAvdcStateDetectPending | kAvdcStateServiceOwned), 0u);
  EXPECT_EQ(g_sleeps, 0u);
  avdctest::clear_failures();
  AvdcProcessInstance closed{};
  EXPECT_EQ(HwlAvdc_DetectInputSignal(&closed, &setup, 0), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcDetect, ScartCallsAnswerNotSupportedOnTheMainChip) {
  ASSERT_EQ(VyrCore_GetDeviceId(0) & 0xFFFF, vyr::kDeviceM433);
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  avdctest::clear();
  uint32_t value = 7, other = 7;
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 7, &value), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_SetScartInputSignalType(v, 8), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_SetScartFBMode(v, 1), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_GetScartFBMode(v, &value), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_SetScartFBThresh(v, 1, 1), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_GetScartFBThresh(v, &value, &other), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Avdc_GetScartFbStatus(v, &value, &other), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Avdc_CheckScartSignal(v, 1, &value), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Avdc_GetScartFbInputState(v, &value), 0);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(other, 7u);
  EXPECT_TRUE(avdctest::of(Kind::Host).empty());
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// The chip with SCART fast blanking; its SCART connector 13 on pins 1, 6,
// 11 and 16 (one per ADC; 16 is the connector's pin 4).
class AvdcScart : public AvdcDetect {
 protected:
  AvdcScart() { device_word_ = 0x10000u | vyr::kDeviceM423; }
  void TearDown() override {
    chip::vdec::set_status(0xA10C, 0);
    chip::gpio::set_levels(14, 0);
    chip::gpio::set_levels(24, 0);
    AvdcDetect::TearDown();
  }
  HWL_HANDLE running_scart() {
    HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
    const HwlAvdcConnectorSetup scart = {13, {1, 6, 11, 16}, 0, 0};
    EXPECT_EQ(HwlAvdc_SetupConnector(v, &scart), 0);
    EXPECT_EQ(HwlAvdc_SetConnector(v, 13), 0);
    EXPECT_EQ(HwlAvdc_Start(v), 0);
    return v;
  }
  static void no_signal() { chip::vdec::set_status(0xA10C, 1u << 10); }
  // The two-pin selections sent, as {pin 4's input, the other pin's input}.
  static std::vector<std::vector<uint32_t>> two_pin_inputs() {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& e : avdctest::host(vdec::HFW_VDEC_CMD_SET_CONNECTOR)) {
      if (e.p[0] == vdec::kVdecConnectorSvideo) out.push_back({e.p[1], e.p[2]});
    }
    return out;
  }
};

TEST_F(AvdcScart, ProbeReportsTheScartInputOrNothing) {
  HWL_HANDLE v = running_scart();
  vdec::HfwVdecHostCmd before{};
  ASSERT_EQ(Avdc_Command(v, vdec::HFW_VDEC_CMD_GET_CONNECTOR, 0, 0, 0, 0, &before), 0);
  ASSERT_EQ(before.param1, vdec::kVdecConnectorScart);
  uint32_t type = 0;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 0, &type), 0);
  EXPECT_EQ(type, 16u) << "a signal on the SCART input itself";
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_STATUS_FLAG).size(), 1u);

  no_signal();
  g_sleeps = 0;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 0, &type), 0);
  EXPECT_EQ(type, 32u);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_STATUS_FLAG).size(), 10u);
  EXPECT_GE(g_sleeps, 10u) << "a pause before each look";
  EXPECT_TRUE(two_pin_inputs().empty()) << "mask 0 tries no two-pin input";
  // The input is given back as it was found.
  const auto restore = avdctest::host(vdec::HFW_VDEC_CMD_SET_CONNECTOR);
  ASSERT_FALSE(restore.empty());
  EXPECT_EQ(std::vector<uint32_t>(restore.back().p, restore.back().p + 4),
            (std::vector<uint32_t>{before.param1, before.param2, before.param3, before.param4}));

  // Every type of the mask is tried, pin 4 with pin 2, 1 and 3.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 7, &type), 0);
  EXPECT_EQ(type, 32u);
  EXPECT_EQ(two_pin_inputs(), (std::vector<std::vector<uint32_t>>{{16, 6}, {16, 1}, {16, 11}}));
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_STATUS_FLAG).size(), 40u);
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcScart, FailingProbeStillRestoresTheInput) {
  HWL_HANDLE v = running_scart();
  vdec::HfwVdecHostCmd before{};
  ASSERT_EQ(Avdc_Command(v, vdec::HFW_VDEC_CMD_GET_CONNECTOR, 0, 0, 0, 0, &before), 0);
  no_signal();
  // The first look at the two-pin probe input fails (after ten looks at
  // the SCART input itself).
  uint32_t type = 0;
  avdctest::clear();
  avdctest::fail_host(vdec::HFW_VDEC_CMD_GET_STATUS_FLAG, 6, 10);
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 2, &type), HWL_AVDC_ERROR_ENGINE);
  avdctest::clear_failures();
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_STATUS_FLAG).size(), 11u) << "the failing look ends the probe";
  EXPECT_EQ(two_pin_inputs(), (std::vector<std::vector<uint32_t>>{{16, 1}}));
  const auto sets = avdctest::host(vdec::HFW_VDEC_CMD_SET_CONNECTOR);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(std::vector<uint32_t>(sets[1].p, sets[1].p + 4),
            (std::vector<uint32_t>{before.param1, before.param2, before.param3, before.param4}))
      << "the SCART input is back";
  EXPECT_EQ(avdctest::log().back().word, vdec::HFW_VDEC_CMD_SET_CONNECTOR);

  // Fast-blanking mode 1 keeps the probe from starting at all; a connector
  // that is not SCART neither.
  ASSERT_EQ(HwlAvdc_SetScartFBMode(v, 1), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 7, &type), 30);
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_SET_CONNECTOR).empty());
  ASSERT_EQ(HwlAvdc_SetScartFBMode(v, 0), 0);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 7, &type), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_SetScartInputSignalType(v, 8), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_GetScartInputSignalType(v, 7, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcScart, SignalTypeSelectionAndFastBlankingRoutines) {
  HWL_HANDLE v = running_scart();
  struct Case {
    uint32_t type;
    std::vector<uint32_t> level;              // fast-blanking level sent, if any
    std::vector<std::vector<uint32_t>> pins;  // two-pin input sent, if any
  };
  const Case cases[] = {{8, {1024}, {}}, {16, {0}, {}}, {1, {}, {{16, 6}}}, {2, {}, {{16, 1}}}, {4, {}, {{16, 11}}}};
  for (const Case& c : cases) {
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetScartInputSignalType(v, c.type), 0) << c.type;
    std::vector<uint32_t> level;
    for (const auto& e : avdctest::host(vdec::HFW_VDEC_CMD_SET_SCART_FB_LEVEL)) level.push_back(e.p[0]);
    EXPECT_EQ(level, c.level) << c.type;
    EXPECT_EQ(two_pin_inputs(), c.pins) << c.type;
    // The SCART connector is selected again for the fast-blanking types.
    EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_SET_SCART_CONNECTOR).size(), c.level.size()) << c.type;
  }
  EXPECT_EQ(HwlAvdc_SetScartInputSignalType(v, 3), HWL_ERROR_BAD_PARAMETER);

  // The signal check: absent 1 after ten looks without a signal.
  uint32_t absent = 9;
  EXPECT_EQ(Avdc_CheckScartSignal(v, 3, &absent), 0);
  EXPECT_EQ(absent, 0u) << "a type without a test";
  EXPECT_EQ(Avdc_CheckScartSignal(v, 33, &absent), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Avdc_CheckScartSignal(nullptr, 1, &absent), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(Avdc_CheckScartSignal(v, 1, &absent), 0);
  EXPECT_EQ(absent, 0u);
  no_signal();
  avdctest::clear();
  EXPECT_EQ(Avdc_CheckScartSignal(v, 16, &absent), 0);
  EXPECT_EQ(absent, 1u);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_STATUS_FLAG).size(), 10u);
  // Type 8 asks the fast-blanking status after 400 ms.
  g_slept_us = 0;
  EXPECT_EQ(Avdc_CheckScartSignal(v, 8, &absent), 0);
  EXPECT_EQ(g_slept_us, 400000u);
  uint32_t a = 9, b = 9;
  ASSERT_EQ(Avdc_GetScartFbStatus(v, &a, &b), 0);
  EXPECT_EQ(absent, a && b ? 0u : 1u);
  EXPECT_EQ(Avdc_GetScartFbStatus(v, &a, nullptr), HWL_ERROR_BAD_PARAMETER);

  // Thresholds and mode of the fast blanking.
  EXPECT_EQ(HwlAvdc_SetScartFBThresh(v, 15, 15), 0);
  EXPECT_EQ(HwlAvdc_SetScartFBThresh(v, 16, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_GetScartFBThresh(v, &a, &b), 0);
  EXPECT_EQ(a, 15u);
  EXPECT_EQ(b, 15u);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetScartFBMode(v, 1), 0);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_SET_SCART_FB_LEVEL).at(0).p[0], 0u);
  EXPECT_EQ(HwlAvdc_GetScartFBMode(v, &a), 0);
  EXPECT_EQ(a, 1u);
  // The fast-blanking input's state: bits 2-3 of 0xCAC or bits 1-2 of 0xB54.
  chip::gpio::set_levels(14, 0x4);  // its input register is 0xCAC
  chip::gpio::set_levels(24, 0x4);  // 0xB54
  vdec::HfwVdecHostCmd input{};
  ASSERT_EQ(Avdc_Command(v, vdec::HFW_VDEC_CMD_GET_SCART_FB_INPUT, 0, 0, 0, 0, &input), 0);
  uint32_t state = 9;
  EXPECT_EQ(Avdc_GetScartFbInputState(v, &state), 0);
  EXPECT_EQ(state, input.param1 ? 1u : 2u);
  EXPECT_EQ(Avdc_GetScartFbInputState(v, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

}  // namespace
