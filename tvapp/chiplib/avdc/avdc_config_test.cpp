// The analogue decoder's configuration options on the host board: which
// option sends which host command with which words to which engine module,
// the options kept in the instance record, the ADC input-mode registers,
// and the component path's sample rate through the kernel side's clock
// service (answered for the component/VGA instance only).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/avdc/avdc_testing.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

using avdctest::AvdcBoard;
using avdctest::Kind;

// Opens VDEC and component instances, sets and reads options, and compares the logged host
// commands, kernel requests and PLL calls with what each option should cause. The log is cleared
// before a step whose traffic matters, so what is found belongs to that step. Results the
// simulated engine may accept or refuse are compared with the answer it logged. The time-out test
// runs its call on a second thread while this one moves the simulated clock.
class AvdcConfig : public AvdcBoard {
 protected:
  // The one host command sent since the last clear, as {code, words 1-4}.
  static std::vector<uint32_t> sent() {
    // Each command adds five words, so comparing with a five-word list also proves that exactly
    // one command was sent.
    std::vector<uint32_t> out;
    for (const auto& e : avdctest::of(Kind::Host)) out.insert(out.end(), {e.word, e.p[0], e.p[1], e.p[2], e.p[3]});
    return out;
  }
};

TEST_F(AvdcConfig, FlagOptionSendsBothFlagsAndRefusesOtherValues) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  // Drops whatever the two opens logged.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(y, 1, 0x10001), 0);
  EXPECT_EQ(sent(), (std::vector<uint32_t>{40, 0, 1, 0, 0}));
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(y, 1, 0x00001), 0);
  EXPECT_EQ(sent(), (std::vector<uint32_t>{40, 1, 1, 0, 0})) << "bit 0 joins bit 1";
  avdctest::clear();
  // The high half picks flag 1 and the low half clears it. Flag 0 stays set, so the words are 1
  // and 0.
  EXPECT_EQ(HwlAvdc_SetConfig(y, 1, 0x10000), 0);
  EXPECT_EQ(sent(), (std::vector<uint32_t>{40, 1, 0, 0, 0}));
  // The first value names a flag above 1, the second gives a flag a value above 1. Both must fail
  // before anything is sent.
  for (uint32_t bad : {0x20001u, 0x00002u}) {
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetConfig(y, 1, bad), HWL_ERROR_BAD_PARAMETER) << std::hex << bad;
    EXPECT_TRUE(avdctest::log().empty());
  }
  uint32_t value = 0xF0;
  EXPECT_EQ(HwlAvdc_GetConfig(y, 1, &value), 0);
  EXPECT_EQ(value, 0xF1u) << "the flags are ORed into what the caller passed";

  // The VDEC engine has no such command: the flag changes all the same.
  EXPECT_EQ(HwlAvdc_SetConfig(v, 1, 0x10001), HWL_AVDC_ERROR_ENGINE);
  // The record is changed before the command goes out, so flag 1 stays set although the engine
  // refused.
  EXPECT_EQ(instance(v)->configFlags & 3u, 2u);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcConfig, CommandOptionsReachTheirModule) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  struct Case {
    uint32_t option, value;
    std::vector<uint32_t> command;  // as sent to the component/VGA module
    bool vdec_lacks;                // the VDEC instance: refused by the engine (else 21, nothing sent)
  };
  // The values are wider than the options use, to show what is cut: option 6 sends 0x34 of 0x1234,
  // option 14 keeps twelve bits (0x123), option 15 passes 0xF123 whole and option 20 drops its 5.
  const Case cases[] = {
      {5, 0xAABBCCDD, {82, 0xDD, 0xCC, 0xBB, 0}, true},
      {6, 0x1234, {80, 0x34, 0, 0, 0}, true},
      {14, 0xF123, {27, 0x123, 0, 0, 0}, true},
      {15, 0xF123, {29, 0xF123, 0, 0, 0}, true},
      {17, 77, {61, 77, 0, 0, 0}, true},
      {18, 1408, {63, 1408, 0, 0, 0}, false},
      {20, 5, {102, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    avdctest::clear();
    const int rc = HwlAvdc_SetConfig(y, c.option, c.value);
    EXPECT_EQ(sent(), c.command) << "option " << c.option;
    const auto host = avdctest::of(Kind::Host);
    ASSERT_EQ(host.size(), 1u);
    EXPECT_EQ(host[0].module, vdec::kHfwEngineModuleYprpb);
    // The module's own logged answer decides what is expected, so this holds whether it takes the
    // command or not.
    EXPECT_EQ(rc, host[0].result == 0 ? 0 : HWL_AVDC_ERROR_ENGINE) << "option " << c.option;
    avdctest::clear();
    // Options 18 and 20 are turned away by the instance type before any command. The others reach
    // the VDEC engine, which refuses them.
    EXPECT_EQ(HwlAvdc_SetConfig(v, c.option, c.value), c.vdec_lacks ? HWL_AVDC_ERROR_ENGINE : HWL_ERROR_NOT_SUPPORTED)
        << "option " << c.option;
    EXPECT_EQ(avdctest::of(Kind::Host).size(), c.vdec_lacks ? 1u : 0u);
  }
  // Options that only read, or that do not exist, set nothing.
  for (uint32_t option : {0u, 7u, 8u, 9u, 10u, 11u, 12u, 21u, 99u}) {
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetConfig(v, option, 1), HWL_ERROR_NOT_SUPPORTED) << option;
    EXPECT_TRUE(avdctest::log().empty());
  }
  uint32_t value = 0;
  // Options 2, 4 and 20 can be set but have no reading.
  for (uint32_t option : {0u, 2u, 4u, 7u, 8u, 20u, 21u}) {
    EXPECT_EQ(HwlAvdc_GetConfig(v, option, &value), HWL_ERROR_NOT_SUPPORTED) << option;
  }
  // The width read back from the module, and the readings only one instance has.
  avdctest::clear();
  // Only the command sent is checked here, not the result.
  HwlAvdc_GetConfig(y, HWL_AVDC_CONFIG_OPTION_HACTIVE, &value);
  EXPECT_EQ(sent(), (std::vector<uint32_t>{64, 0, 0, 0, 0}));
  EXPECT_EQ(HwlAvdc_GetConfig(v, HWL_AVDC_CONFIG_OPTION_HACTIVE, &value), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAvdc_GetConfig(y, 19, &value), HWL_ERROR_NOT_SUPPORTED);
  // A marker that must survive the refused reading.
  value = 5;
  EXPECT_EQ(HwlAvdc_GetConfig(y, 9, &value), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(value, 5u) << "written only when the command answered 0";
  EXPECT_EQ(HwlAvdc_GetConfig(v, 11, &value), 22) << "no composite source selected";
  // With this connector selected, option 11 gets past its source check and reads the signal
  // status.
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  EXPECT_EQ(HwlAvdc_GetConfig(v, 11, &value), 0);

  // A null output is refused before the handle is looked at.
  AvdcProcessInstance closed{};
  EXPECT_EQ(HwlAvdc_GetConfig(&closed, 1, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAvdc_GetConfig(&closed, 1, &value), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_SetConfig(&closed, 1, 1), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_SetConfigEx(v, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcConfig, RecordOptionsAndAdcInputModeRegisters) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  AvdcInstance* in = instance(v);
  EXPECT_EQ(HwlAvdc_SetConfig(v, 2, 0x12345678), 0);
  EXPECT_EQ(in->snrThresholdLow, 0x78u);
  EXPECT_EQ(in->snrThresholdHigh, 0x56u);

  // Option 16: bits 0-1 of the selected register become 2 or 1.
  VyrCore_WriteReg32(0, 0xB70, 0xFFFFFF00);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(v, 16, 0x30001), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xB70), 0xFFFFFF02u);
  EXPECT_EQ(HwlAvdc_SetConfig(v, 16, 0x30000), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xB70), 0xFFFFFF01u);
  // Any non-zero low half counts as on, so 5 gives 2 as well; index 0 is register 0xBCC.
  EXPECT_EQ(HwlAvdc_SetConfig(v, 16, 0x00005), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xBCC) & 3u, 2u);
  // Index 4 is one past the last register.
  EXPECT_EQ(HwlAvdc_SetConfig(v, 16, 0x40000), 27);
  EXPECT_TRUE(avdctest::log().empty());
  // All four start at 1, which does not count as set. Then 6, whose low two bits are 2, goes into
  // the first and 2 into the last, giving bits 24 and 0.
  for (uint32_t r : {0xB9Cu, 0xBA4u, 0xBACu, 0xBB4u}) VyrCore_WriteReg32(0, r, 1);
  VyrCore_WriteReg32(0, 0xB9C, 6);
  VyrCore_WriteReg32(0, 0xBB4, 2);
  // Starting from all ones shows that this option overwrites the output, unlike option 1, which
  // ORs into it.
  uint32_t value = 0xFFFFFFFF;
  EXPECT_EQ(HwlAvdc_GetConfig(v, 16, &value), 0);
  EXPECT_EQ(value, 0x01000001u);

  // Motion detection: 0 and 1 are kept, any value re-evaluates the buffer.
  EXPECT_EQ(HwlAvdc_SetConfig(v, 3, 0), 0);
  EXPECT_EQ(HwlAvdc_GetConfig(v, 3, &value), 0);
  EXPECT_EQ(value, 0u);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(v, 3, 5), 0);
  EXPECT_EQ(in->motionDetect, 0u);
  // The 5 was not stored, but the engine was still asked for its status.
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS).size(), 1u);
  avdctest::fail_host(vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 5);
  // The failed status query becomes the answer of the whole call.
  EXPECT_EQ(HwlAvdc_SetConfig(v, 3, 1), HWL_AVDC_ERROR_ENGINE);
  avdctest::clear_failures();

  // Automatic detection: the VDEC engine's is started and stopped, the
  // component/VGA instance only keeps the bit.
  in->stateInfo &= ~(kAvdcStateAutoDetect | kAvdcStateRestartDetect);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(v, 4, 1), 0);
  EXPECT_EQ(in->stateInfo & (kAvdcStateAutoDetect | kAvdcStateRestartDetect),
            kAvdcStateAutoDetect | kAvdcStateRestartDetect);
  auto detect = avdctest::host(vdec::HFW_VDEC_CMD_AUTO_DETECTION);
  ASSERT_EQ(detect.size(), 1u);
  // The start command carries the mask from the record in word 2 and a 1 for start in word 3; the
  // stop below has 0 there.
  EXPECT_EQ(detect[0].p[1], in->detectStandardMask);
  EXPECT_EQ(detect[0].p[2], 1u);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(v, 4, 1), 0);
  EXPECT_TRUE(avdctest::log().empty()) << "already on";
  const int stopped = HwlAvdc_SetConfig(v, 4, 0);
  EXPECT_EQ(in->stateInfo & (kAvdcStateAutoDetect | kAvdcStateRestartDetect), 0u);
  detect = avdctest::host(vdec::HFW_VDEC_CMD_AUTO_DETECTION);
  ASSERT_EQ(detect.size(), 1u);
  EXPECT_EQ(detect[0].p[2], 0u);
  EXPECT_EQ(stopped, detect[0].result == 0 ? 0 : HWL_AVDC_ERROR_ENGINE) << "the stop's result is the answer";
  EXPECT_EQ(HwlAvdc_SetConfig(v, 4, 2), HWL_ERROR_BAD_PARAMETER);
  instance(y)->stateInfo &= ~kAvdcStateAutoDetect;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(y, 4, 1), 0);
  // The component instance gets the on/off bit without the restart bit.
  EXPECT_EQ(instance(y)->stateInfo & (kAvdcStateAutoDetect | kAvdcStateRestartDetect), kAvdcStateAutoDetect);
  EXPECT_EQ(HwlAvdc_SetConfig(y, 4, 0), 0);
  EXPECT_TRUE(avdctest::log().empty());

  // The detection mask: kept and started on the VDEC instance only.
  in->stateInfo &= ~kAvdcStateRestartDetect;
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(v, 19, 1), 0);
  EXPECT_EQ(in->stateInfo & kAvdcStateRestartDetect, 0u) << "mask 1 asks for no restart";
  EXPECT_EQ(HwlAvdc_SetConfig(v, 19, 6), 0);
  EXPECT_NE(in->stateInfo & kAvdcStateRestartDetect, 0u);
  // Both masks started detection, so mask 1 leaves out only the restart bit.
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_AUTO_DETECTION).size(), 2u);
  EXPECT_EQ(HwlAvdc_GetConfig(v, 19, &value), 0);
  EXPECT_EQ(value, 6u);
  const uint32_t y_mask = instance(y)->detectStandardMask;
  avdctest::clear();
  // Setting the mask on a component instance answers 0 but keeps and sends nothing.
  EXPECT_EQ(HwlAvdc_SetConfig(y, 19, 6), 0);
  EXPECT_EQ(instance(y)->detectStandardMask, y_mask);
  EXPECT_TRUE(avdctest::log().empty());
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcConfig, SampleRateProgramsTheClockAndTheModule) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 11), 0);
  ASSERT_EQ(HwlAvdc_SetStandardEx(y, 530), 0);
  // Both decimators are switched on so that the short form, which does not mention them, has
  // something to preserve.
  ASSERT_EQ(DbgAvdc_YPrPbDecimatorEnable(y, 1, 1), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfig(y, 13, 110948000), 0);
  const auto request = avdctest::kernel(kAvdcKernelSetSampleRate);
  ASSERT_EQ(request.size(), 1u);
  EXPECT_EQ(request[0].p[0], 110948000u);
  const auto pll = avdctest::of(Kind::Pll);
  ASSERT_EQ(pll.size(), 1u);
  // The missing last words are zero, so all twenty settings words are compared, including those
  // that must stay 0.
  const uint32_t expected[20] = {54100000, 7, 110948000, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pll[0].p[i], expected[i]) << "word " << i;
  EXPECT_EQ(instance(y)->configSampleRate, 110948000u) << "the kernel side's answer";
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE).at(0).p[0], 110948000u);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE).at(0).p[2], 1u) << "decimator 1 kept";
  uint32_t value = 0;
  EXPECT_EQ(HwlAvdc_GetConfig(y, 13, &value), 0);
  EXPECT_EQ(value, 110948000u);

  // The record form sets the decimators as well.
  const HwlAvdcConfig record = {13, 55474000, 1, 0};
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetConfigEx(y, &record), 0);
  EXPECT_EQ(instance(y)->stateInfo & (kAvdcStateDecimator0 | kAvdcStateDecimator1), kAvdcStateDecimator0);
  const auto rate = avdctest::host(vdec::HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE);
  ASSERT_EQ(rate.size(), 1u);
  EXPECT_EQ(rate[0].p[1], 1u);
  EXPECT_EQ(rate[0].p[2], 0u);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcConfig, UnansweredSampleRateLeavesClockAndRecordAlone) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  // A marker rate that the failed request must not replace.
  instance(v)->configSampleRate = 1234;
  avdctest::clear();
  std::atomic<int> result{-1};
  // The call blocks until simulated time passes, so it needs its own thread while this one moves
  // the clock.
  std::thread caller([&] { result = HwlAvdc_SetConfig(v, 13, 55474000); });
  // Time may move only once the caller is asleep. Its five seconds would otherwise start late and
  // the checks at 4.99 s and 5.01 s would mean nothing.
  EXPECT_TRUE(vyrtest::wait_until([&] { return avdctest::reply_waiter_asleep() || result.load() != -1; },
                                  "the caller asleep on its reply"));
  pc::advance(4'990'000'000ull);
  EXPECT_EQ(result.load(), -1) << "still waiting at 4.99 s";
  // 4.99 s plus 0.02 s is 5.01 s, just past the limit of 5000 ms.
  pc::advance(20'000'000);
  vyrtest::wait_until([&] { return result.load() != -1; }, "the caller's time-out");
  // The join below would hang for good if the caller were still waiting.
  if (result.load() == -1) pc::advance(10'000'000'000ull);  // let a stuck caller go before failing
  caller.join();
  EXPECT_EQ(result.load(), HWL_ERROR_FW_TIMEOUT);
  EXPECT_EQ(avdctest::kernel(kAvdcKernelSetSampleRate).size(), 1u);
  EXPECT_TRUE(avdctest::of(Kind::Pll).empty()) << "PLL 7 untouched";
  // No engine command may follow a failed request; any that did is reported by its code.
  for (const auto& e : avdctest::of(Kind::Host)) ADD_FAILURE() << "host command " << e.word;
  EXPECT_EQ(instance(v)->configSampleRate, 1234u);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

}  // namespace
