// The analogue video decoder component's kernel side: input selection, the
// sampling clock's PLL 7 requests by format, user timing and horizontal
// total (the PLL library's requests recorded, its answers scripted), the
// detected formats as messages, and the VESA timing table against Debian's
// edid-decode.
#include <cmath>
#include <string>

#include "hwaccess/hkd/vc/testing/vc_fixture.h"
#include "hwaccess/hkd/vc/vc_avdc.h"
#include "hwaccess/testing/edid_list.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"

namespace {

using vctest::kernel;

// Drives the component through the same command words a user-side caller sends and checks the
// results in three places: the PLL requests recorded by disptest, the messages returned by
// sent_by(8), and the chip registers. avdc() packs a word and runs the parser in kernel context,
// and detected() unpacks the format messages. Tests that read messages call forget() first, so
// that earlier traffic on the shared board does not count. Mode detection and the chip library's
// query enter by direct calls instead of command words.
class Avdc : public vctest::VcBoard {
 protected:
  static uint32_t avdc_word(uint32_t opcode, uint32_t instance, uint32_t length, uint32_t slot = 0) {
    // Bit 31 is set when there is a payload; the slot sits at bit 27, component 8 at bit 21, the
    // instance at 13, the opcode at 5 and the length in the low bits. PLL_SET (12) for instance 1
    // with one word and slot 2 gives 0x91002181.
    return (length ? 0x80000000u : 0u) | slot << 27 | 8u << 21 | instance << 13 | opcode << 5 | length;
  }
  uint32_t avdc(uint32_t opcode, uint32_t instance, std::vector<uint32_t> payload = {}, uint32_t slot = 0) {
    const uint32_t w = avdc_word(opcode, instance, static_cast<uint32_t>(payload.size()), slot);
    // Padded after the true length went into the word, so a handler that reads further arguments
    // finds zeros inside the vector instead of running past its end.
    payload.resize(32);
    return kernel([&] { return HKI_ParseAVDCCommand(info(), w, (w & 0x80000000u) ? payload.data() : nullptr); });
  }
  // The formats reported since the last forget (instance, format).
  std::vector<std::pair<uint32_t, uint32_t>> detected() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const vctest::Sent& s : sent_by(8)) {
      if (((s.word >> 5) & 0xFF) != AVDC_HKI_FORMAT_DETECTED) continue;
      // Masks out just the instance: the slot must be 0 and the length 20, whatever the format.
      EXPECT_EQ(s.word & ~(0xFu << 13), 0x80000000u | 8u << 21 | AVDC_HKI_FORMAT_DETECTED << 5 | 20u);
      EXPECT_EQ(s.payload.size(), 20u);
      for (size_t i = 1; i < s.payload.size(); ++i) EXPECT_EQ(s.payload[i], 0u);
      // EXPECT does not stop the test, so an empty payload still reaches this line; 0xDEAD avoids
      // reading element 0 and matches no expected format.
      out.emplace_back((s.word >> 13) & 0xF, s.payload.empty() ? 0xDEAD : s.payload[0]);
    }
    return out;
  }
};

TEST_F(Avdc, FormatSetAsksPllSevenLineLockedOrFreeRunning) {
  struct Case {
    uint32_t format;
    uint32_t pixel;
    uint32_t reference;
    uint32_t free_running;
  };
  // Line-locked rows take the line rate as reference, so the pixel clock is a whole multiple of
  // it: 25200000 / 31500 = 800 and 148489920 / 65820 = 2256 pixels a line. Free-running rows take
  // the 54 MHz crystal reference.
  for (const Case& c : {Case{527, 108200000, 54000000, 1}, Case{532, 162300000, 54000000, 1},
                        Case{4, 25200000, 31500, 0}, Case{584, 148489920, 65820, 0}}) {
    SCOPED_TRACE(c.format);
    disptest::script_pll_answers({});
    ASSERT_EQ(avdc(AVDC_HKI_FORMAT_SET, 1, {c.format}), 0u);
    const auto r = disptest::pll_set_records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ePll, 7u);
    EXPECT_EQ(r[0].dwDesiredFrequency, c.pixel);
    EXPECT_EQ(r[0].dwRefFrequency, c.reference);
    EXPECT_EQ(r[0].bVgaFixedVco, c.free_running);
    EXPECT_EQ(r[0].bFullSequence, 1u);
    EXPECT_EQ(r[0].bWaitLock, 1u);
    EXPECT_EQ(r[0].bTurnOff, 0u);
  }
  EXPECT_EQ(kernel([&] { return hkd_get_ref_freq(info()); }), 54000000u);
  // Unknown formats are refused, instance 0 ignored: no request.
  disptest::script_pll_answers({});
  for (uint32_t f : {0u, 36u, 256u, 261u, 537u, 575u, 585u}) EXPECT_EQ(avdc(AVDC_HKI_FORMAT_SET, 1, {f}), 11u) << f;
  EXPECT_EQ(avdc(AVDC_HKI_FORMAT_SET, 0, {527}), 0u);
  EXPECT_TRUE(disptest::pll_set_records().empty());
}

TEST_F(Avdc, PllSetRepliesTheAchievedFrequencyOrTheRequestedOneOnFailure) {
  forget();
  ASSERT_EQ(avdc(AVDC_HKI_PLL_SET, 1, {108000000}, 2), 0u);
  auto replies = sent_by(8);
  ASSERT_EQ(replies.size(), 1u);
  // The reply repeats the request's opcode, instance and slot 2, with a length of one word.
  EXPECT_EQ(replies[0].word, avdc_word(AVDC_HKI_PLL_SET, 1, 1, 2));
  // Free-running: the fixed VCO's nearest division (by 11).
  EXPECT_EQ(replies[0].payload, (std::vector<uint32_t>{HFW_PLL_VGA_FIXED_VCO / 11}));
  // The read-back answers what the PLL library reads of the PLL.
  forget();
  ASSERT_EQ(avdc(AVDC_HKI_PLL_GET, 1, {}, 3), 0u);
  replies = sent_by(8);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].word, avdc_word(AVDC_HKI_PLL_GET, 1, 1, 3));
  HFW_PLL_INFO pll{};
  HFW_PLL_REQUEST q{};
  HFW_PLL_STATUS st{};
  q.dwRefFrequency = 54000000;
  q.ePll = 7;
  // The expected value comes from the PLL library itself, asked with the same reference and PLL
  // number, so the test does not repeat the handler's arithmetic.
  ASSERT_EQ(kernel([&] { return HfwPll_getPLL(info(), &pll, &q, &st); }), HFW_PLL_OK);
  EXPECT_EQ(replies[0].payload, (std::vector<uint32_t>{st.dwTunedFrequency}));
  EXPECT_NE(st.dwTunedFrequency, 0u);
  // Instance 0 has no sampling clock: nothing is answered.
  forget();
  ASSERT_EQ(avdc(AVDC_HKI_PLL_GET, 0, {}, 3), 0u);
  EXPECT_TRUE(sent_by(8).empty());

  forget();
  disptest::script_pll_answers({HFW_PLL_NO_DIVIDERS});
  // A refusal still sends one reply, and its payload is the frequency that was asked for.
  EXPECT_EQ(avdc(AVDC_HKI_PLL_SET, 1, {99000000}, 2), 13u);
  replies = sent_by(8);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload, (std::vector<uint32_t>{99000000}));
}

TEST_F(Avdc, UserFormatAndHtotalUpdateComputeTheirClocks) {
  // The first payload word is not one of the timing values; the total, lines, refresh rate and
  // line-locked flag follow it. Instance 0 is served here, although AVDC_HKI_FORMAT_SET ignores
  // it.
  ASSERT_EQ(avdc(AVDC_HKI_FORMAT_SET_USER, 0, {0, 1344, 806, 60, 1}), 0u);
  ASSERT_EQ(avdc(AVDC_HKI_FORMAT_SET_USER, 0, {0, 1344, 806, 60, 0}), 0u);
  // Mode 15 (1024 x 768 at 60 Hz): 806 lines at 60 Hz, a new total of 1350.
  ASSERT_EQ(avdc(AVDC_HKI_HTOTAL_UPDATE, 0, {15, 1350}), 0u);
  const auto r = disptest::pll_set_records();
  ASSERT_EQ(r.size(), 3u);
  // 1344 x 806 x 60 = 64995840 Hz, against a line rate of 806 x 60 = 48360 Hz.
  EXPECT_EQ(r[0].dwDesiredFrequency, 1344u * 806u * 60u);
  EXPECT_EQ(r[0].dwRefFrequency, 806u * 60u);
  EXPECT_EQ(r[0].bVgaFixedVco, 0u);
  EXPECT_EQ(r[1].dwRefFrequency, 54000000u);
  EXPECT_EQ(r[1].bVgaFixedVco, 1u);
  // Only the total changes: 1350 x 48360 = 65286000 Hz, with the reference still at the row's line
  // rate.
  EXPECT_EQ(r[2].dwDesiredFrequency, 1350u * 806u * 60u);
  EXPECT_EQ(r[2].dwRefFrequency, 806u * 60u);
  // Modes 34 and 256 have rows but are not accepted; 19 has no row.
  disptest::script_pll_answers({});
  for (uint32_t m : {34u, 256u, 19u, 0u, 585u}) EXPECT_EQ(avdc(AVDC_HKI_HTOTAL_UPDATE, 0, {m, 1000}), 11u) << m;
  // A null row pointer is allowed and turns the lookup into a plain test for whether the id has a
  // row.
  EXPECT_EQ(LUT_VESA_GetTiming(34, nullptr), 0u);
  EXPECT_EQ(LUT_VESA_GetTiming(256, nullptr), 0u);
  EXPECT_EQ(LUT_VESA_GetTiming(19, nullptr), 6u);
  EXPECT_TRUE(disptest::pll_set_records().empty());
}

TEST_F(Avdc, DetectedModesAreMappedOrRefused) {
  forget();
  struct Case {
    uint32_t mode;
    uint32_t result;
    int32_t format;  // -1 nothing sent
  };
  // clang-format off
  const Case cases[] = {
      {1, 0, 1},      {35, 0, 35},     {257, 0, 257},  {513, 0, 513},  {525, 0, 525},   {526, 11, -1},
      {530, 11, -1},  {531, 0, 531},   {534, 0, 0},    {535, 0, 535},  {767, 0, 767},   {576, 0, 36},
      {577, 0, 39},   {578, 0, 37},    {579, 0, 38},   {580, 0, 48},   {581, 0, 58},    {582, 0, 40},
      {583, 0, 41},   {584, 0, 43},    {256, 0, -1},   {512, 0, -1},   {0xFFFF, 0, -1}, {0x8123, 0, 0x8123},
      {36, 11, -1},   {600, 11, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    forget();
    // Called directly, because detection is a kernel-side event and not a user command.
    EXPECT_EQ(kernel([&] { return AVDCHKI_FormatDetected(info(), 1, c.mode, 0); }), c.result);
    const auto d = detected();
    // Modes such as 256 and 0xFFFF return 0 and yet send nothing, so the result alone does not
    // tell whether a format was reported.
    if (c.format < 0) {
      EXPECT_TRUE(d.empty());
    } else {
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(d[0], std::make_pair(1u, static_cast<uint32_t>(c.format)));
    }
  }
  forget();
  EXPECT_EQ(kernel([&] { return AVDCHKI_FormatDetected(info(), 2, 1, 0); }), 11u);
  ASSERT_EQ(avdc(AVDC_HKI_REPORT_TEST_FORMAT, 0), 0u);
  // The command went to instance 0, but the report names instance 1, with format 2.
  EXPECT_EQ(detected(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
}

// Register 0x8 is the PLL register port's index and 0xC its data: the
// selection goes into PLL register 0x6F or 0x9F.
TEST_F(Avdc, ModeSetSelectsTheFrontEndInput) {
  auto pll_reg = [](uint32_t index) {
    chip::reg_write(0x8, index);
    return chip::reg_read(0xC);
  };
  auto set_pll_reg = [](uint32_t index, uint32_t value) {
    chip::reg_write(0x8, index);
    chip::reg_write(0xC, value);
  };
  set_pll_reg(0x6F, 0xFFFFFFFFu);
  // Read back instead of assumed to be all ones, so bits that do not keep a written value stay out
  // of the expectation below.
  const uint32_t before6f = pll_reg(0x6F);
  chip::reg_write(0xBA4, 0);
  ASSERT_EQ(avdc(AVDC_HKI_MODE_SET, 0, {1, 1}), 0u);
  EXPECT_EQ(chip::reg_read(0xBA4) & 0x300u, 0x300u);
  EXPECT_EQ(chip::reg_read(0x8), 0x6Fu);
  // Bits 24 to 31 and 9 to 11 must survive; the rest is rewritten, with input 1 appearing as bit
  // 12.
  EXPECT_EQ(pll_reg(0x6F), (before6f & 0xFF000E00u) | 1u << 12 | 0x8000u);
  set_pll_reg(0x9F, 0xFFFFFFFFu);
  const uint32_t before9f = pll_reg(0x9F);
  ASSERT_EQ(avdc(AVDC_HKI_MODE_SET, 1, {2, 3}), 0u);
  EXPECT_EQ(chip::reg_read(0xBB4) & 0x300u, 0x300u);
  // Here just the low nine bits are replaced, and input 3 gives 0x15.
  EXPECT_EQ(pll_reg(0x9F), (before9f & 0xFFFFFE00u) | 5u | 0x10u);
  const uint32_t after = pll_reg(0x9F);
  EXPECT_EQ(avdc(AVDC_HKI_MODE_SET, 1, {1, 0}), 11u);  // mode 1 is instance 0's
  EXPECT_EQ(avdc(AVDC_HKI_MODE_SET, 0, {2, 0}), 11u);
  EXPECT_EQ(avdc(AVDC_HKI_MODE_SET, 0, {1, 4}), 11u);
  EXPECT_EQ(avdc(AVDC_HKI_MODE_SET, 0, {0, 0}), 0u);
  // Checked before pll_reg runs again, since that helper writes the index itself. An index other
  // than 0x9F would show that one of the refused calls, or mode 0, had touched the port.
  EXPECT_EQ(chip::reg_read(0x8), 0x9Fu);
  EXPECT_EQ(pll_reg(0x9F), after);
  // Instances above 1 are ignored.
  EXPECT_EQ(avdc(AVDC_HKI_MODE_SET, 2, {1, 9}), 0u);
}

// Every VESA row whose DMT twin edid-decode lists has that twin's totals
// and active size.
TEST_F(Avdc, EveryVesaRowWithADmtTwinMatchesEdidDecode) {
  struct Twin {
    uint32_t id;
    const char* name;
  };
  // The ids do not follow the DMT numbers: 8 pairs with 0x0e and 9 with 0x08. Id 19 is absent
  // because it has no row.
  constexpr Twin kTwins[] = {
      {1, "DMT 0x01"},  {2, "DMT 0x02"},  {3, "DMT 0x03"},  {4, "DMT 0x04"},  {5, "DMT 0x05"},  {6, "DMT 0x06"},
      {7, "DMT 0x07"},  {8, "DMT 0x0e"},  {9, "DMT 0x08"},  {10, "DMT 0x09"}, {11, "DMT 0x0a"}, {12, "DMT 0x0b"},
      {13, "DMT 0x0c"}, {14, "DMT 0x0f"}, {15, "DMT 0x10"}, {16, "DMT 0x11"}, {17, "DMT 0x12"}, {18, "DMT 0x13"},
      {20, "DMT 0x15"}, {21, "DMT 0x16"}, {22, "DMT 0x17"}, {23, "DMT 0x18"}, {24, "DMT 0x19"}, {25, "DMT 0x20"},
      {26, "DMT 0x21"}, {27, "DMT 0x23"}, {28, "DMT 0x24"}, {29, "DMT 0x25"}, {30, "DMT 0x27"}, {31, "DMT 0x2b"},
      {32, "DMT 0x33"}, {33, "DMT 0x44"}, {34, "DMT 0x2e"}, {35, "DMT 0x2f"}, {36, "DMT 0x29"}, {37, "DMT 0x2a"},
  };
  const auto listed = vyrtest::edid_list(VYR_EDID_DECODE, "--list-dmts");
  ASSERT_GT(listed.size(), 50u) << "edid-decode lists no modes";
  for (const Twin& t : kTwins) {
    const vyrtest::Listed* twin = nullptr;
    for (const auto& l : listed) {
      if (l.name == t.name) twin = &l;
    }
    ASSERT_NE(twin, nullptr) << t.name;
    AVDCHKI_VESA_ROW row{};
    ASSERT_EQ(LUT_VESA_GetTiming(t.id, &row), 0u) << t.id;
    EXPECT_EQ(row.hTotal, std::lround(twin->hTotal)) << t.id;
    // The listed total of an interlaced mode counts one field, so it is doubled before rounding:
    // 408.5 lines become 817.
    EXPECT_EQ(row.vTotal, std::lround(twin->vTotal * (twin->interlaced ? 2 : 1))) << t.id;
    EXPECT_EQ(row.width, twin->hActive) << t.id;
    EXPECT_EQ(row.height, twin->vActive) << t.id;
  }
}

}  // namespace

namespace {

// The chip library's analogue decoder asks the sampling clock by option 13
// and waits for the kernel side's answer (up to 5,000 ms): it gets it at
// once, the manual clock never moving.
TEST_F(Avdc, TheChipLibrarysSampleRateQueryIsAnswered) {
  HWL_HANDLE y = nullptr;
  uint32_t exists = 0;
  ASSERT_EQ(HwlAvdc_Open(&y, ctx_, HWL_AVDC_M430_YPRPB, HWL_MODE_SHARED, &exists), 0);
  // Gives the PLL a known setting first, so the answer below cannot be zero.
  ASSERT_EQ(avdc(AVDC_HKI_PLL_SET, 1, {108000000}), 0u);
  const uint64_t before = pc::now_ns();
  uint32_t value = 0;
  EXPECT_EQ(HwlAvdc_GetConfig(y, 13, &value), 0);
  // The clock moves only when told to, so an equal time proves that no part of the timeout was
  // spent.
  EXPECT_EQ(pc::now_ns(), before);
  uint32_t expected = 0;
  ASSERT_EQ(kernel([&] { return AVDCHKI_PllGet(info(), &expected); }), 0u);
  EXPECT_EQ(value, expected);
  EXPECT_NE(value, 0u);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

}  // namespace
