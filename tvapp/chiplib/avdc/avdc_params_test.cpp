// The analogue decoder's parameter calls on the host board: the words each
// member sends (with the inverted senses of the interface), the checks made
// before anything is sent, which outputs are written after a failure, the
// comb filter's two numberings, the component path's sample rate, the
// entries kept for older clients and the debug report.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tvapp/chiplib/avdc/avdc_testing.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"

namespace {

using avdctest::AvdcBoard;
using avdctest::Kind;

// Adds one helper to the shared board fixture, whose log records the calls reaching the host. The
// tests clear that log, make a call and compare what was recorded, so a clear just before the call
// under test is what keeps earlier traffic out of the comparison.
class AvdcParams : public AvdcBoard {
 protected:
  // Flattens the host commands in the log into one list, five entries apiece: the command number,
  // then its first four parameter words. Comparing with a five-entry list therefore also proves
  // the count: two commands would give ten entries and no command an empty list.
  static std::vector<uint32_t> sent() {
    std::vector<uint32_t> out;
    for (const auto& e : avdctest::of(Kind::Host)) out.insert(out.end(), {e.word, e.p[0], e.p[1], e.p[2], e.p[3]});
    return out;
  }
};

// Calls each setter once with accepted values and compares the whole command, unused trailing
// words included as 0. The table runs on one open handle, and each lambda captures the locals by
// reference, so the structures have to stay alive until the loop ends.
TEST_F(AvdcParams, SettersSendTheirWords) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  // The middle field is 5 but the expected word is 1, so the setter sends it as a flag; the outer
  // fields, 0xF0F0 and 3, go through unchanged.
  const HwlAvdcVbiParam vbi = {0xF0F0, 5, 3};
  // The two thresholds differ so that their order on the wire is visible: 0x10, 0x20 is sent as 0,
  // 0x20, 0x10, the second field ahead of the first.
  const HwlAvdcChromaThresholds chroma = {0x10, 0x20};
  const HwlAvdcYcDelay yc = {16, 9};
  const uint32_t start = 21;
  struct Case {
    const char* name;
    std::function<int()> call;
    std::vector<uint32_t> words;  // {command, words 1-4}
  };
  // Some words are not the arguments as given. Luma coring is inverted: 0 sends 1 and 1 sends 0.
  // For the SMPTE filter only the second argument is inverted, so (1, 0) sends 1, 1 and (0, 1)
  // sends 0, 0. Signed gains and offsets travel as two's complement, so -5 becomes 0xFFFFFFFB.
  const Case cases[] = {
      {"smpte enable", [&] { return HwlAvdc_SetSMPTEFilterEnable(v, 1, 0); }, {84, 1, 1, 0, 0}},
      {"smpte chroma on", [&] { return HwlAvdc_SetSMPTEFilterEnable(v, 0, 1); }, {84, 0, 0, 0, 0}},
      {"hsync lines", [&] { return HwlAvdc_SetHsyncLines(v, 1, 12); }, {34, 1, 12, 0, 0}},
      {"vbi", [&] { return HwlAvdc_SetVbiParam(v, &vbi); }, {66, 0xF0F0, 1, 3, 0}},
      {"tbc gain", [&] { return HwlAvdc_SetTBCTmGainAdj(v, 1); }, {59, 1, 0, 0, 0}},
      {"coring off", [&] { return HwlAvdc_SetLumaCoring(v, 0); }, {57, 1, 0, 0, 0}},
      {"coring on", [&] { return HwlAvdc_SetLumaCoring(v, 1); }, {57, 0, 0, 0, 0}},
      {"motion speed", [&] { return HwlAvdc_SetMotionSpeed(v, 7); }, {55, 7, 0, 0, 0}},
      {"post filter", [&] { return HwlAvdc_SetPostFilter(v, 0, 1); }, {53, 1, 0, 0, 0}},
      {"chroma thresholds", [&] { return HwlAvdc_SetChromaThresholds(v, &chroma); }, {44, 0, 0x20, 0x10, 0}},
      {"noise reduction", [&] { return HwlAvdc_SetNoiseReduction(v, 63, 3, 4); }, {38, 63, 3, 4, 0}},
      {"register", [&] { return HwlAvdc_SetRegister(v, 0xA500, 0x77); }, {72, 0xA500, 0x77, 0, 0}},
      {"blue switch", [&] { return HwlAvdc_SetBlueSwitchMode(v, 2, 100, 200, 0x123); }, {68, 2, 100, 200, 0x123}},
      {"crcb gains", [&] { return HwlAvdc_SetCrCbGains(v, -5, 7); }, {23, 0xFFFFFFFB, 7, 0, 0}},
      {"crcb offsets", [&] { return HwlAvdc_SetCrCbOffsets(v, 3, -1); }, {25, 3, 0xFFFFFFFF, 0, 0}},
      {"if coeffs", [&] { return HwlAvdc_SetIFCoeffs(v, 1, 2, 3); }, {49, 1, 2, 3, 0}},
      {"yc delay", [&] { return HwlAvdc_SetYC_Delay(v, &yc); }, {47, 16, 9, 0, 0}},
      {"vbi vertical", [&] { return HwlAvdc_SetVbiVertical(v, nullptr, &start); }, {66, 21, 0, 0, 0}},
      {"vbi horizontal", [&] { return HwlAvdc_SetVbiHorizontal(v, nullptr, &start); }, {66, 21, 0, 0, 0}},
      {"tint", [&] { return HwlAvdc_SetTint(v, 255); }, {21, 255, 0, 0, 0}},
      {"contrast", [&] { return HwlAvdc_SetContrast(v, 255); }, {17, 255, 0, 0, 0}},
      {"saturation", [&] { return HwlAvdc_SetSaturation(v, 255); }, {19, 255, 0, 0, 0}},
      {"brightness", [&] { return HwlAvdc_SetBrightness(v, 255); }, {15, 255, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    avdctest::clear();
    const int rc = c.call();
    EXPECT_EQ(sent(), c.words) << c.name;
    const auto host = avdctest::of(Kind::Host);
    // Has to stop the test on a mismatch, because the next check indexes the first entry.
    ASSERT_EQ(host.size(), 1u) << c.name;
    // The engine may accept or reject a value here; what is fixed is the translation. A zero
    // engine result returns 0 and any other comes back as HWL_AVDC_ERROR_ENGINE, never as the
    // engine's own number.
    EXPECT_EQ(rc, host[0].result == 0 ? 0 : HWL_AVDC_ERROR_ENGINE) << c.name;
  }
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// Each call has to be turned down by the member itself, before any traffic. The handle is open and
// valid, so the result comes from the arguments or from the member having no support to offer.
TEST_F(AvdcParams, RefusedValuesSendNothing) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  const HwlAvdcChromaThresholds chroma = {0x10000, 0};
  const HwlAvdcYcDelay yc = {3, 0};
  // The delay of 5 is a marker: the refused read must leave it alone, which is checked after the
  // loop.
  HwlAvdcYcDelay yc_out = {3, 5};
  uint32_t a = 0;
  struct Case {
    const char* name;
    std::function<int()> call;
    int result;
  };
  // Range cases sit one step past the limit: tint 255 and motion speed 7 are sent in the setter
  // test, while 256 and 8 are refused here. The comb threshold checks its arguments before it
  // reports 21, so 31, 31, 15, 31 gives 21 but a 32 gives 7. Null pointers have no common answer:
  // depending on the member it is 1, 3 or 7, and callers see these exact numbers.
  const Case cases[] = {
      {"tint 256", [&] { return HwlAvdc_SetTint(v, 256); }, 7},
      {"contrast 256", [&] { return HwlAvdc_SetContrast(v, 256); }, 7},
      {"saturation 256", [&] { return HwlAvdc_SetSaturation(v, 256); }, 7},
      {"brightness 256", [&] { return HwlAvdc_SetBrightness(v, 256); }, 7},
      {"motion speed 8", [&] { return HwlAvdc_SetMotionSpeed(v, 8); }, 7},
      {"chroma above 0xFFFF", [&] { return HwlAvdc_SetChromaThresholds(v, &chroma); }, 7},
      {"noise 64", [&] { return HwlAvdc_SetNoiseReduction(v, 64, 0, 0); }, 7},
      {"noise chroma 4", [&] { return HwlAvdc_SetNoiseReduction(v, 0, 4, 0); }, 7},
      {"noise luma 5", [&] { return HwlAvdc_SetNoiseReduction(v, 0, 0, 5); }, 7},
      {"comb threshold in range", [&] { return HwlAvdc_SetCombThreshold(v, 31, 31, 15, 31); }, 21},
      {"comb threshold 32", [&] { return HwlAvdc_SetCombThreshold(v, 32, 0, 0, 0); }, 7},
      {"comb threshold 3d 16", [&] { return HwlAvdc_SetCombThreshold(v, 0, 0, 16, 0); }, 7},
      {"comb threshold read", [&] { return HwlAvdc_GetCombThreshold(v, &a, &a, &a, &a); }, 21},
      {"comb threshold null", [&] { return HwlAvdc_GetCombThreshold(v, &a, nullptr, &a, &a); }, 7},
      {"blue switch 3", [&] { return HwlAvdc_SetBlueSwitchMode(v, 3, 0, 0, 0); }, 7},
      {"sample rate 2", [&] { return HwlAvdc_SetAdcSampleRate(v, 2); }, 7},
      {"yc selector 3", [&] { return HwlAvdc_SetYC_Delay(v, &yc); }, 7},
      {"yc get selector 3", [&] { return HwlAvdc_GetYC_Delay(v, &yc_out); }, 7},
      {"yc null", [&] { return HwlAvdc_SetYC_Delay(v, nullptr); }, 1},
      {"vbi start null", [&] { return HwlAvdc_SetVbiVertical(v, &a, nullptr); }, 1},
      {"vbi horizontal null", [&] { return HwlAvdc_SetVbiHorizontal(v, &a, nullptr); }, 7},
      {"smpte null", [&] { return HwlAvdc_SetSMPTEFilterCoefficients(v, nullptr); }, 1},
      {"decimators null", [&] { return HwlAvdc_SetDecimatorCoeffs(v, nullptr); }, 1},
      {"contrast out null", [&] { return HwlAvdc_GetContrast(v, nullptr); }, 1},
      {"brightness out null", [&] { return HwlAvdc_GetBrightness(v, nullptr); }, 1},
      {"tint out null", [&] { return HwlAvdc_GetTint(v, nullptr); }, 7},
      {"saturation out null", [&] { return HwlAvdc_GetSaturation(v, nullptr); }, 7},
      {"tbc out null", [&] { return HwlAvdc_GetTBCTmGainAdj(v, nullptr); }, 3},
      {"coring out null", [&] { return HwlAvdc_GetLumaCoring(v, nullptr); }, 1},
      {"post filter out null", [&] { return HwlAvdc_GetPostFilter(v, &a, nullptr); }, 7},
      {"blue switch out null", [&] { return HwlAvdc_GetBlueSwitchMode(v, &a, &a, nullptr, &a); }, 1},
      {"low power out null", [&] { return HwlAvdc_GetLowPowerState(v, nullptr); }, 7},
  };
  for (const Case& c : cases) {
    avdctest::clear();
    EXPECT_EQ(c.call(), c.result) << c.name;
    // Looks at the whole log, not just the host commands, so a refused call may not leave an entry
    // of any kind.
    EXPECT_TRUE(avdctest::log().empty()) << c.name;
  }
  EXPECT_EQ(yc_out.delay, 5u);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// Pins down what callers find in their outputs when the handle is refused. The getters in the
// table clear the output although they fail; the ones after the loop differ, so moving a member
// from one group to the other changes behaviour that callers can observe.
TEST_F(AvdcParams, GettersOnABadHandleWriteZero) {
  // A value-initialised instance that was never opened; the members answer it with
  // HWL_ERROR_INVALID_HANDLE.
  AvdcProcessInstance closed{};
  HWL_HANDLE bad = &closed;
  uint32_t u = 9;
  int32_t cr = 9, cb = 9;
  HwlAvdcIfCoeffs coeffs = {{9, 9, 9}};
  // The selector is an input even for the read, so it holds 16, a value the setter test sends,
  // rather than 3, which is refused. Only the delay is expected to be cleared.
  HwlAvdcYcDelay yc = {16, 9};
  struct Case {
    const char* name;
    std::function<int()> call;
    std::function<bool()> zero;
  };
  // Captures by reference, so it tests the value of u after the call, not the one at the time the
  // table was built.
  const auto u_zero = [&] { return u == 0; };
  const Case cases[] = {
      {"signal status", [&] { return HwlAvdc_GetSignalStatus(bad, &u); }, u_zero},
      {"signal to noise", [&] { return HwlAvdc_GetSignal2Noise(bad, &u); }, u_zero},
      {"tint", [&] { return HwlAvdc_GetTint(bad, &u); }, u_zero},
      {"contrast", [&] { return HwlAvdc_GetContrast(bad, &u); }, u_zero},
      {"saturation", [&] { return HwlAvdc_GetSaturation(bad, &u); }, u_zero},
      {"brightness", [&] { return HwlAvdc_GetBrightness(bad, &u); }, u_zero},
      {"vbi vertical", [&] { return HwlAvdc_GetVbiVertical(bad, nullptr, &u); }, u_zero},
      {"vbi horizontal", [&] { return HwlAvdc_GetVbiHorizontal(bad, nullptr, &u); }, u_zero},
      {"crcb gains", [&] { return HwlAvdc_GetCrCbGains(bad, &cr, &cb); }, [&] { return cr == 0 && cb == 0; }},
      {"crcb offsets", [&] { return HwlAvdc_GetCrCbOffsets(bad, &cr, &cb); }, [&] { return cr == 0 && cb == 0; }},
      {"if coeffs", [&] { return HwlAvdc_GetIFCoeffs(bad, &coeffs); },
       [&] { return coeffs.coeff[0] == 0 && coeffs.coeff[1] == 0 && coeffs.coeff[2] == 0; }},
      {"yc delay", [&] { return HwlAvdc_GetYC_Delay(bad, &yc); }, [&] { return yc.delay == 0; }},
      {"motion speed", [&] { return HwlAvdc_GetMotionSpeed(bad, &u); }, u_zero},
      {"register", [&] { return HwlAvdc_GetRegister(bad, 0xA000, &u); }, u_zero},
  };
  for (const Case& c : cases) {
    // The cases share these variables. Without putting the 9s back, a zero written by one getter
    // would let the next one pass without writing anything.
    u = 9;
    cr = cb = 9;
    coeffs = {{9, 9, 9}};
    yc.delay = 9;
    EXPECT_EQ(c.call(), HWL_ERROR_INVALID_HANDLE) << c.name;
    EXPECT_TRUE(c.zero()) << c.name;
  }
  // Members that write only on success leave the output alone.
  u = 9;
  EXPECT_EQ(HwlAvdc_GetCombFilter(bad, &u), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_GetHsyncStatus(bad, &u), HWL_ERROR_INVALID_HANDLE);
  // One check serves both calls above: had either written its output, the 9 would be gone, unless
  // it wrote that same number.
  EXPECT_EQ(u, 9u);
  // A failed status read leaves its word 0: the power-save state is written.
  EXPECT_EQ(HwlAvdc_GetLowPowerState(bad, &u), HWL_ERROR_INVALID_HANDLE);
  // The 1 is derived, not copied: a status word of 0 is reported as power-save state 1. A caller
  // that ignores the error will therefore read the state as 1.
  EXPECT_EQ(u, 1u);
  // Nothing in this test opens a module or clears the log, so this covers every call made above.
  EXPECT_TRUE(avdctest::of(Kind::Host).empty());
}

// Callers and engine number the comb settings differently. The setter translates on the way out,
// the getter translates back, and the instance remembers the caller's number.
TEST_F(AvdcParams, CombFilterKeepsTheInterfaceNumbering) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  ASSERT_EQ(HwlAvdc_SetStandardEx(v, 768), 0);  // the engine programs a comb setting per standard
  // Indexed by the caller's number, giving the engine's. 0 and 1 agree; 2 is sent as 3, 3 as 5, 4
  // as 2 and 5 as 4.
  const uint32_t engine[6] = {0, 1, 3, 5, 2, 4};
  for (uint32_t api = 0; api < 6; ++api) {
    // Comes before the clear so that its own command is not counted, and gives each round the same
    // starting registers instead of those left by the previous setting.
    ASSERT_EQ(HwlAvdc_SetCombFilter(v, 0), 0);  // back to the engine's base setting
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetCombFilter(v, api), 0) << api;
    EXPECT_EQ(sent(), (std::vector<uint32_t>{8, engine[api], 0, 0, 0})) << api;
    // Holds the caller's number: for 4 the engine is sent 2, yet 4 is stored.
    EXPECT_EQ(instance(v)->combFilter, api);
    // The engine tells its settings apart by their registers; its setting 5
    // over the base setting reads back as its setting 4 (the engine's).
    if (api == 3) continue;
    uint32_t read = 9;
    EXPECT_EQ(HwlAvdc_GetCombFilter(v, &read), 0) << api;
    EXPECT_EQ(read, api);
  }
  // Stores a known 2 first, so the refused 6 below can be seen to leave the stored setting
  // unchanged.
  ASSERT_EQ(HwlAvdc_SetCombFilter(v, 2), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetCombFilter(v, 6), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(instance(v)->combFilter, 2u);
  EXPECT_TRUE(avdctest::log().empty());
  EXPECT_EQ(HwlAvdc_GetCombFilter(v, nullptr), HWL_ERROR_BAD_PARAMETER);
  AvdcProcessInstance closed{};
  EXPECT_EQ(HwlAvdc_SetCombFilter(&closed, 2), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// Coefficient sets go out one command per coefficient, and the members differ in what they do when
// one fails. The decimator setter carries on to the end, while the decimator getter and the SMPTE
// setter stop at the first failure.
TEST_F(AvdcParams, CoefficientSetsAndTheirModules) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  uint32_t coeffs[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  // The component/VGA module has no decimator commands: all ten are sent.
  avdctest::clear();
  // An error is returned, yet ten commands are in the log: the setter remembers the failure but
  // does not leave its loop.
  EXPECT_EQ(HwlAvdc_SetDecimatorCoeffs(y, coeffs), HWL_AVDC_ERROR_ENGINE);
  auto sets = avdctest::host(vdec::HFW_VDEC_CMD_SET_DECIMATOR_COEFFS);
  ASSERT_EQ(sets.size(), 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(sets[i].p[0], i);
    EXPECT_EQ(sets[i].p[1], coeffs[i]);
    EXPECT_EQ(sets[i].p[2], i == 9 ? 1u : 0u) << "the last one applies the set";
  }
  uint32_t read[10] = {};
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_GetDecimatorCoeffs(y, read), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_GET_DECIMATOR_COEFFS).size(), 1u) << "stops at the first failure";

  // The VDEC engine keeps them: read back as set.
  EXPECT_EQ(HwlAvdc_SetDecimatorCoeffs(v, coeffs), 0);
  EXPECT_EQ(HwlAvdc_GetDecimatorCoeffs(v, read), 0);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(read[i], coeffs[i]) << i;

  uint16_t smpte[16];
  // Fills the set with 0xFFF0 to 0xFFFF. The setter takes unsigned words and the getter returns
  // signed ones, so the same bits come back as -16 to -1.
  for (uint16_t i = 0; i < 16; ++i) smpte[i] = static_cast<uint16_t>(0xFFF0 + i);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetSMPTEFilterCoefficients(v, smpte), 0);
  const auto smpte_sets = avdctest::host(vdec::HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF);
  ASSERT_EQ(smpte_sets.size(), 16u);
  EXPECT_EQ(smpte_sets[15].p[2], 1u);
  EXPECT_EQ(smpte_sets[14].p[2], 0u);
  int16_t smpte_read[16] = {};
  EXPECT_EQ(HwlAvdc_GetSMPTEFilterCoefficients(v, smpte_read), 0);
  EXPECT_EQ(smpte_read[0], -16) << "signed 16-bit words";
  EXPECT_EQ(smpte_read[15], -1);
  avdctest::fail_host(vdec::HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF, 6, 3);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetSMPTEFilterCoefficients(v, smpte), HWL_AVDC_ERROR_ENGINE);
  // Four commands instead of sixteen: three pass, the fourth fails and the rest are not sent. The
  // last coefficient, which carries the flag in its third word, is not reached.
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF).size(), 4u);
  avdctest::clear_failures();

  // Read-backs with the interface's senses.
  ASSERT_EQ(HwlAvdc_SetLumaCoring(v, 1), 0);
  ASSERT_EQ(HwlAvdc_SetPostFilter(v, 1, 0), 0);
  ASSERT_EQ(HwlAvdc_SetSMPTEFilterEnable(v, 1, 0), 0);
  uint32_t a = 9, b = 9;
  EXPECT_EQ(HwlAvdc_GetLumaCoring(v, &a), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(HwlAvdc_GetPostFilter(v, &a, &b), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(HwlAvdc_GetSMPTEFilterEnable(v, &a, &b), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 0u);
  uint32_t c = 0, d = 0;
  // Only the return code matters here, as the values are overwritten by the second read.
  EXPECT_EQ(HwlAvdc_GetNoiseReduction(v, &a, &b, &c), 0);
  // These are the largest values accepted; 64, 4 and 5 in the same positions are refused.
  ASSERT_EQ(HwlAvdc_SetNoiseReduction(v, 63, 3, 4), 0);
  EXPECT_EQ(HwlAvdc_GetNoiseReduction(v, &a, &b, &c), 0);
  EXPECT_EQ(std::vector<uint32_t>({a, b, c}), (std::vector<uint32_t>{63, 3, 4}));
  ASSERT_EQ(HwlAvdc_SetBlueSwitchMode(v, 1, 100, 200, 0x123), 0);
  EXPECT_EQ(HwlAvdc_GetBlueSwitchMode(v, &a, &b, &c, &d), 0);
  EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}), (std::vector<uint32_t>{1, 100, 200, 0x123}));
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// Callers pass an index, 0 or 1, while the engine is given a rate: index 1 is sent as 110948000
// and the getter turns the engine's answer back into an index. This works on the component module
// after a connector and standard have been set; the same calls on the VDEC module return the
// engine error.
TEST_F(AvdcParams, SampleRateIndexOnTheComponentPath) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 11), 0);
  ASSERT_EQ(HwlAvdc_SetStandardEx(y, 530), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetAdcSampleRate(y, 1), 0);
  EXPECT_EQ(sent(), (std::vector<uint32_t>{70, 110948000, 0, 0, 0}));
  uint32_t index = 9;
  EXPECT_EQ(HwlAvdc_GetAdcSampleRate(y, &index), 0);
  EXPECT_EQ(index, 1u);
  // Going from 1 back to 0 shows that the index read follows the last one set.
  EXPECT_EQ(HwlAvdc_SetAdcSampleRate(y, 0), 0);
  EXPECT_EQ(HwlAvdc_GetAdcSampleRate(y, &index), 0);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(HwlAvdc_SetAdcSampleRate(v, 1), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(HwlAvdc_GetAdcSampleRate(v, &index), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(index, 0u);
  // On this module a valid pointer gives the engine error, so the different code here shows that
  // the pointer is checked first.
  EXPECT_EQ(HwlAvdc_GetAdcSampleRate(v, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// These members do no hardware work: each prints its line and returns a fixed code. The codes are
// not uniform, so they are listed one by one; setting the stream format returns 0, for example,
// while reading it returns 21.
TEST_F(AvdcParams, EntriesKeptForOlderClientsAnswerAtOnce) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  // Raises the module's print level so that the messages reach the console, where the loop looks
  // for them.
  ASSERT_EQ(Hwl_SetDebugLevel(context_, kAvdcPrintModule, 6, 0), 0);
  uint32_t u = 9;
  struct Case {
    std::function<int()> call;
    int result;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {[&] { return HwlAvdc_DownloadMicrocode(v, nullptr, 0); }, 28, "HwlAvdc_DownloadMicrocode() - obsolete API\n"},
      {[&] { return HwlAvdc_SetHorizontalVideoScaler(v, 1); }, 21, "HwlAvdc_SetHorizontalVideoScaler() -> no hw support!\n"},
      {[&] { return HwlAvdc_GetHorizontalVideoScaler(v, &u); }, 21, "HwlAvdc_GetHorizontalVideoScaler( ) -> no hw support!\n"},
      {[&] { return HwlAvdc_SetVerticalVideoScaler(v, 1); }, 21, "HwlAvdc_SetVerticalVideoScaler() -> no hw support!\n"},
      {[&] { return HwlAvdc_GetVerticalVideoScaler(v, &u); }, 21, "HwlAvdc_GetVerticalVideoScaler( ) -> no hw support!\n"},
      {[&] { return HwlAvdc_SetStreamFormat(v, 1); }, 0, "HwlAvdc_SetStreamFormat() - no HW support!\n"},
      {[&] { return HwlAvdc_GetStreamFormat(v, &u); }, 21, "HwlAvdc_GetStreamFormat() - no HW support!\n"},
      {[&] { return HwlAvdc_Reset(v); }, 21, "HwlAvdc_Reset( ) -> no hw support!\n"},
      {[&] { return HwlAvdc_SetSharpness(v, 1); }, 28, "HwlAvdc_SetSharpness() - obsolete\n"},
      {[&] { return HwlAvdc_GetSharpness(v, &u); }, 28, "HwlAvdc_GetSharpness() - obsolete\n"},
      {[&] { return HwlAvdc_GetHVPLL(v, &u); }, 21, "HwlAvdc_GetHVPLL() -> no hw support!\n"},
      {[&] { return HwlAvdc_SetVideoScramblingMode(v, 1); }, 21, "HwlAvdc_SetVideoScramblingMode() -> no hw support!\n"},
      {[&] { return HwlAvdc_GetVideoScramblingMode(v, &u); }, 21, "HwlAvdc_GetVideoScramblingMode() -> no hw support!\n"},
      {[&] { return HwlAvdc_SetTBCSkewPause(v, 1); }, 28, "HwlAvdc_SetTBCSkewPause() - obsolete!\n"},
      {[&] { return HwlAvdc_SetTintEx(v, 1); }, 28, "HwlAvdc_SetTintEx() - obsolete!\n"},
      {[&] { return HwlAvdc_GetTintEx(v, &u); }, 28, "HwlAvdc_GetTintEx() - obsolete!\n"},
      {[&] { return HwlAvdc_SetExtendQuickSnapReset(v, 1); }, 28, "HwlAvdc_SetExtendQuickSnapReset() - obsolete\n"},
      {[&] { return HwlAvdc_GetExtendQuickSnapReset(v, &u); }, 28, "HwlAvdc_GetExtendQuickSnapReset() - obsolete\n"},
      {[&] { return HwlAvdc_ExtMsg(v, nullptr, nullptr); }, 28, "HwlAvdc_ExtMsg() - obsolete\n"},
      {[&] { return HwlAvdc_GetSignal2NoiseEx(v, &u); }, 0, "HwlAvdc_GetSignal2NoiseEx( ) is obsolete in this chip\n"},
  };
  // clang-format on
  avdctest::clear();
  for (const Case& c : cases) {
    // Emptied for each case so that a line printed by an earlier call cannot satisfy the search.
    console_.clear();
    EXPECT_EQ(c.call(), c.result) << c.text;
    EXPECT_TRUE(console_.contains(c.text)) << c.text;
  }
  EXPECT_EQ(u, 0u) << "the obsolete signal-to-noise read writes 0";
  // The log was cleared once before the loop, so this one check covers all the calls in the table.
  EXPECT_TRUE(avdctest::log().empty());
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

// Plants recognisable values in the records and looks for them in the printed text. The search is
// for the presence of each line, not for their order.
TEST_F(AvdcParams, DebugReportPrintsEveryRecord) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  // Wider than 32 bits on purpose: the report must show all nine hex digits as LockEventTime,
  // which a 32-bit print would cut to 0x23456789.
  instance(v)->EventTime[0] = 0x123456789ull;
  instance(v)->EventTime[10] = 0xABCDull;
  pi(v)->Events = 0x3;
  ASSERT_EQ(Hwl_SetDebugLevel(context_, kAvdcPrintModule, 5, 0), 0);
  console_.clear();
  EXPECT_EQ(DbgPrintInfo(v), 0);
  char signature[64];
  // Built from the constant so that the expected text follows it. With a 32-bit value the line
  // needs at most 58 bytes including the terminator, so the buffer holds it whole.
  std::snprintf(signature, sizeof signature, "DbgPrintInfo: pAvdcProcessInstance->Signature 0x%x\n", kAvdcSignature);
  // Entries that end in 0x are prefixes: the line must be there, but its value is not fixed by
  // this test. The others include the value, such as connector type 0x1 from the connector set
  // above and a reference count of 1 from the single open.
  for (const std::string& line :
       {std::string("DbgPrintInfo: HwInst 0\n\n"), std::string("DbgPrintInfo: pAvdcContext\n\n"),
        std::string("DbgPrintInfo: pAvdcContext->RefCount 0x1\n"), std::string("DbgPrintInfo: pAvdcInstance\n\n"),
        std::string("DbgPrintInfo: pAvdcInstance->RefCount 0x1\n"),
        std::string("DbgPrintInfo: pAvdcInstance->LockEventTime 0x123456789\n"),
        std::string("DbgPrintInfo: pAvdcInstance->inputSource.connectorType 0x1\n"),
        std::string("DbgPrintInfo: pAvdcInstance->stateInfo 0x"), std::string("DbgPrintInfo: pAvdcProcessContext\n\n"),
        std::string("DbgPrintInfo: pAvdcProcessContext->FwMutexID 0x"), std::string(signature),
        std::string("DbgPrintInfo: pAvdcProcessInstance->Events 0x3\n"),
        std::string("DbgPrintInfo: pAvdcProcessInstance->ChanLock80msEventTime 0x")}) {
    EXPECT_TRUE(console_.contains(line)) << line;
  }
  EXPECT_FALSE(console_.contains("ScartFSChangeEventTime")) << "the SCART times are not printed";
  EXPECT_FALSE(console_.contains("detectStandardMask"));
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

}  // namespace
