// The display's clocks on the host machine: pixel-PLL requests through the
// kernel's PLL service into the PLL model, the external spread-spectrum
// device, an external pixel clock, the wave generator, the panel modes'
// clocks, the output signal generator and the internal spread spectrum.
//
// The chip library passes its 54.1 MHz crystal while the board runs at
// 54 MHz, so frequencies are compared with what the PLL service reports:
// a pixel PLL asked for twice the pixel clock reports the pixel clock
// (the PLL's internal output divider halves it).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/display/base/disp_timing.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

// The device word the wave-generator tests give display 1. With it a successful Disp_SetPixelPll
// also records its frequency in wave_gen_pixel_frequency, which Disp_WaveGenEngage later takes as
// D.
constexpr uint32_t kWaveGenChip = 0x114865;
constexpr uint32_t kPanelStraps = 0xAC8;  // the strap register of the descriptors 0x11......

// The words of the HD-display switches sent since the last clear.
std::vector<uint32_t> hdtv_words() {
  // The whole words are kept in arrival order, so a comparison with an expected vector checks the
  // order of the switches and that no extra one was sent, not just their number.
  std::vector<uint32_t> out;
  for (const auto& m : disptest::messages()) {
    if (m.opcode() == DISP_HKI_ENABLE_HDTV_DISPLAY) out.push_back(m.word);
  }
  return out;
}

// Timing records sent to the kernel since the last clear.
uint32_t timing_records() {
  uint32_t n = 0;
  for (const auto& m : disptest::messages()) n += m.opcode() == DISP_HKI_SEND_CRTC_INFO;
  return n;
}

uint32_t post_divider(uint32_t selector) {
  // Starts at 0, which no test expects of a selector, so a failed read shows up in the caller's
  // comparison too. The check is EXPECT because gtest's fatal assertions cannot be used in a
  // function that returns a value.
  uint32_t v = 0;
  EXPECT_EQ(VyrCore_PllGetPostDivider(0, selector, &v), 0) << selector;
  return v;
}

// Within the PLL service's precision (50 ppm) of the frequency.
::testing::AssertionResult near_hz(uint32_t got, uint32_t want) {
  // The larger value comes first because the operands are unsigned and would wrap. Both products
  // are 64-bit: 50 times 148,500,000 already passes 2^32. For 74,250,000 Hz the tolerance works
  // out at 3,712 Hz.
  const uint64_t d = got > want ? got - want : want - got;
  if (d * 1000000 <= 50ull * want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " Hz is not " << want << " Hz";
}

// A copy of the PLL model's whole register file, compared word for word, so that a refused call
// can be shown to have written no PLL register at all, not merely left the expected ones alone.
struct PllSnapshot {
  uint32_t reg[chip::pll::kRegisters];
  bool operator==(const PllSnapshot& o) const { return std::memcmp(reg, o.reg, sizeof reg) == 0; }
};
PllSnapshot snapshot() {
  PllSnapshot s;
  for (int i = 0; i < chip::pll::kRegisters; ++i) s.reg[i] = chip::pll::peek(i);
  return s;
}

// The base of the fixtures here: the board with both displays open shared, so h1_, i1_, st1_ and
// their display 2 counterparts are set. Tests write state words and registers directly to bring
// about the case they need, then call the library.
class DispClock : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    use_display(1);
    use_display(2);
    // The wave generator's state belongs to the program, not to a display or board, so without
    // this a generator initialised or engaged by an earlier test in the same process would still
    // count as such here.
    Disp_WaveGenHostReset();
  }
  void TearDown() override {
    // UnacknowledgedLoadAnswers13 turns the model's load acknowledgement off. Restoring it here
    // works even when an ASSERT leaves that test early; otherwise later divider loads would time
    // out.
    chip::pll::set_load_ack(true);
    DisplayBoard::TearDown();
  }
};

// ---- Pixel PLLs ---------------------------------------------------------------------------------

TEST_F(DispClock, PixelPllTwiceTheClockOnTheDisplaysPll) {
  // `pll` is the PLL the display and mode must use and `other` the one that must not move. PLL 1
  // owns post-divider selectors 2 to 4, PLL 2 selectors 5 to 7. The second row has display 1 on
  // PLL 2 because of its mode.
  struct Case {
    uint32_t display;
    uint32_t mode;
    uint32_t frequency;
    uint32_t pll, other;
    uint32_t first_divider;  // selectors first .. first + 2
  } cases[] = {
      {1, HWL_VIDEO_FMT_HD_720P, 74250000, 1, 2, 2},
      {1, HWL_VIDEO_FMT_NTSC_M, 27000000, 2, 1, 5},
      {2, HWL_VIDEO_FMT_NTSC_M, 13500000, 2, 1, 5},
      {2, 58, 27000000, 2, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.frequency);
    DispInstance* instance = c.display == 1 ? i1_ : i2_;
    instance->state->mode_index = c.mode;
    // All six selectors start at 4, a value the call does not write, so the check below can tell
    // the three that were set to 2 from the three that were left alone.
    for (uint32_t s = 2; s <= 7; ++s) ASSERT_EQ(VyrCore_PllSetPostDivider(0, s, 4), 0);
    const uint32_t other_before = VyrCore_GetPllFreq(0, c.other);
    chip::pll::poke(PCLK_SELECT, 0x20);
    disptest::clear_pll_requests();
    ASSERT_EQ(Disp_SetPixelPll(instance, c.frequency), 0) << console_.text();
    const auto requests = disptest::pll_requests();
    ASSERT_EQ(requests.size(), 1u);
    const disptest::PllRequest& q = requests[0];
    EXPECT_EQ(q.B(0), 54000000u) << "the board's crystal, as the kernel reports it";
    EXPECT_EQ(q.B(4), c.pll);
    EXPECT_EQ(q.B(8), 2 * c.frequency);
    // The target stands in both the PLL record and the settings block, and the two must agree: for
    // 720p each holds 148,500,000.
    EXPECT_EQ(q.A(128), 2 * c.frequency);
    // PLLs are numbered from 1 but output taps from 0, so PLL 2 asks for tap 1. The tap is also
    // carried in both blocks.
    EXPECT_EQ(q.B(20), c.pll - 1) << "the PLL's output tap";
    EXPECT_EQ(q.A(112), c.pll - 1);
    EXPECT_EQ(q.B(64), 0u) << "no spread spectrum";
    EXPECT_EQ(q.result, 0);
    EXPECT_TRUE(near_hz(q.C(8), c.frequency)) << "the service's tuned frequency";
    EXPECT_EQ(VyrCore_GetPllFreq(0, c.other), other_before) << "the other PLL is left alone";
    for (uint32_t s = 2; s <= 7; ++s) {
      const bool own = s >= c.first_divider && s < c.first_divider + 3;
      EXPECT_EQ(post_divider(s), own ? 2u : 4u) << "selector " << s;
    }
    EXPECT_EQ(instance->state->last_pixel_frequency, c.frequency);
    // From the same starting value 0x20 the result follows the mode, not the display: NTSC gives
    // 0xFF on display 1 and on display 2, while 720p and mode 58 give 0x2A.
    EXPECT_EQ(chip::pll::peek(PCLK_SELECT), c.mode == HWL_VIDEO_FMT_NTSC_M ? 0xFFu : 0x2Au);
  }
}

TEST_F(DispClock, ExternalSpreadSpectrumCapsThePixelClock) {
  st1_->mode_index = 19;
  st1_->ext_spread_on = 1;
  // The limit itself is still allowed: 172,000,000 passes and is doubled to 344,000,000 for the
  // request.
  ASSERT_EQ(Disp_SetPixelPll(i1_, 172000000), 0) << console_.text();
  const auto requests = disptest::pll_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].B(8), 344000000u);
  EXPECT_EQ(requests[0].B(64), 1u) << "spread spectrum on";
  EXPECT_TRUE(near_hz(requests[0].C(8), 172000000));
  EXPECT_EQ(st1_->last_pixel_frequency, 172000000u);

  // One hertz more is refused, and nothing changes (mended: 7, not 0).
  st1_->device_word = kWaveGenChip;
  // A marker value. On this chip a successful set would overwrite it, so finding 5 afterwards
  // shows that the refusal came before the frequency was recorded. Selector 3, put at 4 next, does
  // the same for the post dividers.
  st1_->wave_gen_pixel_frequency = 5;
  ASSERT_EQ(VyrCore_PllSetPostDivider(0, 3, 4), 0);
  const PllSnapshot before = snapshot();
  console_.clear();
  EXPECT_EQ(Disp_SetPixelPll(i1_, 172000001), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(disptest::pll_requests().size(), 1u) << "no request";
  EXPECT_TRUE(snapshot() == before) << "no PLL register changed";
  EXPECT_EQ(post_divider(3), 4u);
  EXPECT_EQ(st1_->last_pixel_frequency, 172000000u);
  EXPECT_EQ(st1_->wave_gen_pixel_frequency, 5u);
  EXPECT_NE(console_.text().find("Error: could not set pll to frequency 172000001 with external spread spectrum "
                                 "device.\n"),
            std::string::npos);
  // Without the device the same clock is set.
  st1_->ext_spread_on = 0;
  EXPECT_EQ(Disp_SetPixelPll(i1_, 172000001), 0);
  EXPECT_EQ(st1_->wave_gen_pixel_frequency, 172000001u);
}

TEST_F(DispClock, RefusedPllRequestAnswers13) {
  st1_->mode_index = 19;
  ASSERT_EQ(Disp_SetPixelPll(i1_, 65000000), 0);
  // Read before the refused call, since the PLL must go on running at this frequency and
  // last_pixel_frequency must keep describing it. A caller that trusts the state word would
  // otherwise work with a clock that was never set.
  const uint32_t hz = VyrCore_GetPllFreq(0, 1);
  console_.clear();
  // 2 Hz is below every PLL's range: the service refuses (mended: 13, not 0).
  EXPECT_EQ(Disp_SetPixelPll(i1_, 1), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(VyrCore_GetPllFreq(0, 1), hz);
  EXPECT_EQ(st1_->last_pixel_frequency, 65000000u) << "the clock the PLL runs at";
  EXPECT_NE(console_.text().find("Error: could not set pll rc = 0x"), std::string::npos);
}

TEST_F(DispClock, SetPllByRefresh) {
  // HwlDisp_SetPLL ends by setting the current mode again, which switches outputs and so runs the
  // DAC calibration. Nothing advances the clock here, so its waits must end at once.
  forget_timestamp_timer();
  EXPECT_EQ(HwlDisp_SetPLL(h1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(disptest::pll_requests().empty()) << "nothing programmed";
  struct Case {
    uint32_t mode, hz;
  } cases[] = {{41, 148648500}, {46, 148500000}, {47, 148500000}};  // 60, 59 and 50 Hz
  st1_->mode_index = HWL_VIDEO_FMT_HD_720P;
  for (const Case& c : cases) {
    disptest::clear_pll_requests();
    disptest::clear_messages();
    ASSERT_EQ(HwlDisp_SetPLL(h1_, c.mode), 0) << c.mode;
    const auto requests = disptest::pll_requests();
    // One call leads to at least two requests: first the clock chosen from the refresh of the mode
    // passed in, then the clock of the mode set that follows. Only the first and last are pinned,
    // so the mode set may send more in between.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().B(8), 2 * c.hz) << c.mode;
    // The current mode is set again: 720p at 59.94 Hz takes its own clock
    // and its timing reaches the kernel.
    EXPECT_EQ(requests.back().B(8), 2 * 148351600u);
    EXPECT_EQ(st1_->mode_index, HWL_VIDEO_FMT_HD_720P);
    // Both fields hold the total less one: 3300 clocks by 750 lines. At 148,351,600 Hz that gives
    // 148,351,600 / 2,475,000 = 59.94 frames a second. The mask keeps the 14-bit horizontal and
    // 11-bit vertical fields.
    EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x7FF3FFF, 3299u | 749u << 16);
    EXPECT_EQ(timing_records(), 1u);
  }
  EXPECT_EQ(HwlDisp_SetPLL(nullptr, 46), HWL_ERROR_INVALID_HANDLE);
}

// ---- The external spread-spectrum device ----------------------------------------------------------

TEST_F(DispClock, ExternalSpreadSpectrumDevice) {
  st1_->device_word = 0x2486A;
  st1_->mode_index = 19;
  st1_->enabled = 1;
  // A marker that must be cleared even by the call that fails on the strap, so the request word is
  // reset before the board's output is checked.
  st1_->wave_gen_request = 7;
  // As used below, the words are enable, device type, mode, side (1 the device's, 0 the display's)
  // and a custom frequency, where 0 means the mode's own clock.
  DispExtSpreadRequest r = {1, 3, 89, 1, 0};
  // The device side needs its board strap (0xAC8 bit 0).
  chip::reg_poke(kPanelStraps, 0);
  EXPECT_EQ(HwlDisp_ExternalSpreadSpectrum(h1_, &r), HWL_DISP_ERROR_NO_OUTPUT);
  EXPECT_EQ(st1_->wave_gen_request, 0u);
  chip::reg_poke(kPanelStraps, 1);
  // Set beforehand so that its clearing can be seen: the device side must leave bit 27 clear,
  // while the display side, checked further down, must set it.
  chip::reg_poke(FP2_GEN_CNTL, 1u << 27);
  disptest::clear_pll_requests();
  ASSERT_EQ(HwlDisp_ExternalSpreadSpectrum(h1_, &r), 0) << console_.text();
  EXPECT_EQ(st1_->ext_spread_on, 1u);
  EXPECT_EQ(st1_->ext_spread_device, 3u);
  EXPECT_EQ(chip::reg_peek(kExtSpreadDevice) & 1, 1u) << "the device on";
  ASSERT_EQ(disptest::pll_requests().size(), 1u);
  EXPECT_EQ(disptest::pll_requests()[0].B(8), 2 * 130000000u) << "mode 89";
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & 1u << 27, 0u);
  // On the device side the two panel selectors differ, 1 and 2. On the display side, further down,
  // both get the same divider.
  EXPECT_EQ(post_divider(38), 1u);
  EXPECT_EQ(post_divider(39), 2u);
  EXPECT_EQ(chip::reg_peek(DTO0_VCLK_DENOMIN) >> 31, 0u);
  // The stored enable re-applied: the panel output on, the HD display
  // enabled in the kernel.
  EXPECT_EQ(st1_->enabled, 1u);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & (1u << 2 | 1u << 25), 1u << 2 | 1u << 25);
  EXPECT_EQ(disptest::messages().back().word, DispMessageWord(1, DISP_HKI_ENABLE_HDTV_DISPLAY, 1, false));

  // Refusals.
  const struct {
    // The rows in order: another chip; a display in mode 46, not a panel mode; device type 4 on
    // this chip; type 5 with mode 46; type 5 while the display is in mode 24; and type 5 with mode
    // 21. The error differs with the reason: a request's mode gives NOT_IN_MODE, the display's own
    // mode 24 NOT_IN_THIS_MODE.
    uint32_t device_word, display_mode, device_type, mode;
    int result;
  } refused[] = {
      {0x14884, 19, 3, 87, HWL_ERROR_NOT_SUPPORTED},     {0x2486A, 46, 3, 87, HWL_ERROR_NOT_SUPPORTED},
      {0x2486B, 19, 4, 87, HWL_ERROR_NOT_SUPPORTED},     {0x2486B, 19, 5, 46, HWL_DISP_ERROR_NOT_IN_MODE},
      {0x2486B, 24, 5, 110, HWL_ERROR_NOT_IN_THIS_MODE}, {0x2486B, 19, 5, 21, HWL_DISP_ERROR_NOT_IN_MODE},
  };
  for (const auto& c : refused) {
    st1_->device_word = c.device_word;
    st1_->mode_index = c.display_mode;
    DispExtSpreadRequest q = {1, c.device_type, c.mode, 1, 0};
    EXPECT_EQ(Disp_SetExternalSpreadSpectrum(i1_, &q), c.result) << c.mode;
  }
  // The table left another chip and mode in the state. The accepted pair is put back so that the
  // next refusal can come from the display number alone.
  st1_->device_word = 0x2486A;
  st1_->mode_index = 19;
  EXPECT_EQ(Disp_SetExternalSpreadSpectrum(i2_, &r), HWL_ERROR_NOT_SUPPORTED) << "display 2";

  // The device's highest clock: modes 87 (198 MHz) and 95 (172,595,400 Hz)
  // on the device side ask for more than 172 MHz and the pixel PLL
  // refuses them.
  for (uint32_t mode : {87u, 95u}) {
    DispExtSpreadRequest high = {1, 3, mode, 1, 0};
    EXPECT_EQ(Disp_SetExternalSpreadSpectrum(i1_, &high), HWL_ERROR_BAD_PARAMETER) << mode;
  }
  // Off on the display side: none of the panel-output straps (0xAC8 bits
  // 0-4) may be set; the mode's own panel clock (mode 95: 170,766,000 Hz).
  DispExtSpreadRequest off = {0, 3, 95, 0, 0};
  // Bit 3 alone is enough to refuse the display side, whereas the device side above needed bit 0
  // set. The two sides therefore read the same strap register with opposite demands.
  chip::reg_poke(kPanelStraps, 1u << 3);
  EXPECT_EQ(Disp_SetExternalSpreadSpectrum(i1_, &off), HWL_DISP_ERROR_NO_OUTPUT);
  chip::reg_poke(kPanelStraps, 0);
  // Starting from 0 makes the comparison below exact: bits 2, 25 and 27 and no others. The 0xFF in
  // the next register serves the opposite end, since only bit 7 may be cleared from it.
  chip::reg_poke(FP2_GEN_CNTL, 0);
  chip::reg_poke(kDviOutputControl, 0xFF);
  ASSERT_EQ(Disp_SetExternalSpreadSpectrum(i1_, &off), 0);
  EXPECT_EQ(st1_->ext_spread_on, 0u);
  EXPECT_EQ(chip::reg_peek(kExtSpreadDevice) & 1, 0u);
  EXPECT_EQ(chip::reg_peek(DTO0_VCLK_DENOMIN) >> 31, 1u);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL), 1u << 27 | 1u << 25 | 1u << 2) << "and the panel output enabled again";
  EXPECT_EQ(chip::reg_peek(kDviOutputControl), 0x7Fu);
  EXPECT_EQ(st1_->last_pixel_frequency, 170766000u);
  // On, display side: the post dividers follow the custom frequency, and
  // the DTO bypass is set exactly with divider 2; mode 22 asks for twice
  // the custom frequency.
  const struct {
    // For mode 22 the custom 50,000,000 is doubled twice, to 200,000,000. For mode 19 the custom
    // value reaches the divider choice but not the PLL: the request is 260,000,000, not the
    // 172,000,600 that twice 86,000,300 would give.
    uint32_t mode, custom, divider, pll;
  } dividers[] = {{HWL_VIDEO_FMT_DVI_XXXXxXXXXP, 50000000, 2, 200000000}, {19, 86000300, 1, 260000000}};
  for (const auto& d : dividers) {
    DispExtSpreadRequest a = {1, 3, d.mode, 0, d.custom};
    disptest::clear_pll_requests();
    ASSERT_EQ(Disp_SetExternalSpreadSpectrum(i1_, &a), 0) << d.custom;
    EXPECT_EQ(post_divider(38), d.divider);
    EXPECT_EQ(post_divider(39), d.divider);
    EXPECT_EQ(chip::reg_peek(DTO0_VCLK_DENOMIN) >> 31, d.divider == 2 ? 1u : 0u);
    EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & 1u << 27, 1u << 27);
    EXPECT_EQ(chip::reg_peek(kDviOutputControl) & 1u << 7, 0u);
    const auto requests = disptest::pll_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].B(8), d.pll) << "mode 22: twice the custom frequency, doubled";
  }
}

TEST_F(DispClock, ExternalSpreadSpectrumWarnsOfTheInternalOne) {
  // The first word of int_spread is the internal spread spectrum's enable. The warning is printed
  // although the call is then refused, so it comes before the chip check.
  st1_->int_spread[0] = 1;
  const DispExtSpreadRequest r = {0, 3, 89, 0, 0};
  EXPECT_EQ(HwlDisp_ExternalSpreadSpectrum(h1_, &r), HWL_ERROR_NOT_SUPPORTED) << "not on the M433";
  EXPECT_NE(console_.text().find("HwlDisp_ExternalSpreadSpectrum: Internal spread spectrum should be disabled.\n"),
            std::string::npos);
  EXPECT_EQ(HwlDisp_ExternalSpreadSpectrum(h1_, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlDisp_ExternalSpreadSpectrum(nullptr, &r), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispClock, ExternalSpreadSpectrumCopiesThePostDivider) {
  // Switched off (the divider selectors stay as they are), mode 122 copies
  // P of display 1's PLL into both fields of PLL register 85: P at bit 11
  // outside case A.
  st1_->device_word = 0x2486B;
  st1_->mode_index = 19;
  chip::reg_poke(kPanelStraps, 0);
  DispExtSpreadRequest r = {0, 5, 122, 0, 0};
  ASSERT_EQ(Disp_SetExternalSpreadSpectrum(i1_, &r), 0) << console_.text();
  // P is the top five bits of the divider register.
  const uint32_t p = chip::pll::peek(kPll1Dividers) >> 27;
  // With P at 0 both comparisons below could hold for a register that was never written, so the
  // test stops here instead of passing for nothing.
  ASSERT_NE(p, 0u);
  const uint32_t copy = chip::pll::peek(kPll1PostCopy);
  // The field is read as six bits from bit 10, but P is placed one bit higher, so it reads as
  // twice P: a P of 2 shows up as 4 here and as 2 in the lower field.
  EXPECT_EQ((copy >> 10) & 0x3F, (p << 1) & 0x3F);
  EXPECT_EQ((copy >> 2) & 0x3F, p);
  // Switching the device off still programs the pixel PLL, here with mode 122's own clock.
  EXPECT_EQ(st1_->last_pixel_frequency, 160025414u);
}

// ---- An external pixel clock ---------------------------------------------------------------------

TEST_F(DispClock, ExternalPixelClockRatio) {
  st1_->mode_index = 19;
  ASSERT_EQ(Disp_SetPixelPll(i1_, 65000000), 0);
  // The ratio under test is 2p divided by the external clock. So 2p gives ratio 1 and p gives
  // ratio 2, while 2p / 17 gives at least 17, as the integer division rounds the clock down.
  const uint32_t p = VyrCore_GetPClk(0, 1, 0);
  // Ratio 1 and ratios beyond 16.5 are refused; nothing is programmed.
  chip::reg_poke(CRTC_TOTAL, 1000);
  for (uint32_t f : {2 * p, 2 * p / 17}) {
    EXPECT_EQ(Disp_SetExternalPixelClock(i1_, f, 0, 0, 0, 0, nullptr), HWL_DISP_ERROR_CLOCK_RATIO) << f;
  }
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL), 1000u);
  // The ratio is checked before the output is stopped. Were it checked later, a refused clock
  // would leave the display dark.
  EXPECT_EQ(hdtv_words(), std::vector<uint32_t>{}) << "the output was not switched";
  EXPECT_EQ(st1_->ext_pclk_reference, 0u) << "mended: a refused clock is not recorded";

  // Ratio 2 (the external clock at the PLL's own frequency) passes.
  chip::reg_poke(CRTC_GEN_CNTL, 1u << 16);  // progressive
  // The vertical sync width is 5 lines and the horizontal one 40 clocks, both in the upper half of
  // their registers. The expected window and back-end values below are worked out from these two.
  chip::reg_poke(CRTC_V_SYNC_STRT_WID, 5u << 16);
  chip::reg_poke(CRTC_H_SYNC_STRT_WID, 40u << 16);
  chip::reg_poke(CRTC_ACTV_WIN_Y_X_START, 30u << 16 | 100);
  chip::reg_poke(CRTC_ACTV_WIN_Y_X_END, 500u << 16 | 900);
  // The 65 MHz request from the start of the test must go, or it would be counted as part of this
  // call.
  disptest::clear_pll_requests();
  disptest::clear_messages();
  ASSERT_EQ(Disp_SetExternalPixelClock(i1_, p, 0, 1, 0, 13, nullptr), 0) << console_.text();
  // The PLL from the external reference (source 2) at half its frequency.
  const auto requests = disptest::pll_requests();
  ASSERT_EQ(requests.size(), 1u);
  const disptest::PllRequest& q = requests[0];
  EXPECT_EQ(q.B(16), 2u);
  // The PLL sees half the external clock as its reference and is asked for p itself, not 2p: the
  // external form of the request does not double its frequency.
  EXPECT_EQ(q.B(0), p / 2);
  EXPECT_EQ(q.B(8), p);
  EXPECT_EQ(q.B(40), 0u);
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x3FFF, 1004u);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_START), (30u - 7) << 16 | 100) << "lowered by the sync width + 2";
  // Start and end move up by the same 7 lines (5 + 2), from 30 to 23 and from 500 to 493, so the
  // window keeps its height of 470 lines.
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_END), (500u - 7) << 16 | 900);
  const uint32_t backend = chip::reg_peek(CRTC0_BACKEND_INIT_CNTL);
  // The start is 40 (horizontal sync width) + 2 (5 / 2 rounded down) + 13 (the caller's offset) +
  // 113 = 168. A change to the sync registers poked above changes this sum as well.
  EXPECT_EQ(backend & 0x3FFF, 40u + 5 / 2 + 13 + 113);  // n = 1
  // One less than the new horizontal total of 1004, so the back end must be computed after the
  // total has been raised from 1000.
  EXPECT_EQ((backend >> 16) & 0x7FF, 1003u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 16, 1u << 16) << "the output runs again";
  EXPECT_EQ(chip::reg_peek(kExtClockPath) & 0x30u, 0x30u);
  // On the M433: the input is set up in PLL register 123 (bit 25 ends clear).
  const uint32_t input = chip::pll::peek(kExtClockInputM4);
  EXPECT_EQ(input & (1u << 16 | 1u << 25 | 1u << 26 | 1u << 27), 1u << 16 | 1u << 27);
  EXPECT_EQ(st1_->ext_pclk_reference, p);
  // The output stopped and started again around the change.
  const std::vector<uint32_t> off_on = {DispMessageWord(2, DISP_HKI_ENABLE_HDTV_DISPLAY, 0, false),
                                        DispMessageWord(1, DISP_HKI_ENABLE_HDTV_DISPLAY, 1, false)};
  EXPECT_EQ(hdtv_words(), off_on);
  EXPECT_EQ(st1_->enabled, 1u);

  // Display 2 and the chip without the input are refused.
  EXPECT_EQ(Disp_SetExternalPixelClock(i2_, p, 0, 0, 0, 0, nullptr), HWL_ERROR_NOT_SUPPORTED);
  st1_->device_word = 0x14865;
  EXPECT_EQ(Disp_SetExternalPixelClock(i1_, p, 0, 0, 0, 0, nullptr), HWL_ERROR_NOT_SUPPORTED);
}

TEST_F(DispClock, ExternalPixelClockOffReturnsToTheCrystal) {
  // The caller-timed panel mode without its request: the mode set that
  // ends the call refuses, and its result is the call's.
  st1_->mode_index = HWL_VIDEO_FMT_DVI_XXXXxXXXXP;
  // The register holds the reference source from bit 16 and the divider in the low ten bits. It
  // starts at source 2, the external clock, and must end at source 1 with the divider 0x58
  // untouched.
  chip::pll::poke(PPLL_REF_DIV, 0x00020058);
  chip::pll::poke(kExtClockInputM4, 0);
  chip::reg_poke(kExtClockPath, 0x31);
  // The clock is returned to the crystal before the mode is set again, so a mode set that fails
  // does not undo it. The checks below must hold despite the error result.
  EXPECT_EQ(Disp_SetExternalPixelClock(i1_, 0, 0, 0, 0, 0, nullptr), 0x9000002) << "the mode set's result";
  EXPECT_EQ((chip::pll::peek(PPLL_REF_DIV) >> 16) & 0x1F, 1u);
  EXPECT_EQ(chip::pll::peek(PPLL_REF_DIV) & 0x3FF, 0x58u);
  EXPECT_EQ(chip::reg_peek(kExtClockPath), 1u);
  EXPECT_EQ(chip::pll::peek(kExtClockInputM4), 1u << 25);
  EXPECT_EQ(st1_->ext_pclk_reference, 0u);
  EXPECT_EQ(st1_->mode_index, HWL_VIDEO_FMT_DVI_XXXXxXXXXP);

  // A mode that programs: back to the crystal with mode 46's timing.
  forget_timestamp_timer();
  st1_->mode_index = HWL_VIDEO_FMT_HD_720P;
  EXPECT_EQ(Disp_SetExternalPixelClock(i1_, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x7FF3FFF, 3299u | 749u << 16);
}

// ---- The wave generator -----------------------------------------------------------------------------

class DispWaveGen : public DispClock {
 protected:
  void SetUp() override {
    // The base set-up opens display 1 and fills st1_, so it must run before the state words are
    // written.
    DispClock::SetUp();
    st1_->device_word = kWaveGenChip;
    st1_->mode_index = 19;
    // PCU PLL: reference divider 2, feedback divider 40.
    chip::pll::poke(PCUPLL_REF_FB_DIV, 40u << 8 | 2);
    // The clock that drives the generator's DTO: 2 × 54,000,000 × 40 / 2 / 3 = 720,000,000 Hz. The
    // expected increments in these tests are fractions of it, so changing the dividers above
    // changes them all.
    dto_ = static_cast<uint32_t>(2.0 * 54000000 * 40 / 2) / 3;
  }
  // Display 1's PLL dividers as the generator reads them.
  void set_dividers(uint32_t m, uint32_t p) {
    // M takes bits 0 to 11 and P bits 27 to 31; the mask keeps what lies between. P must stay
    // below 32 and M below 4096, or they spill into other fields.
    chip::pll::poke(kPll1Dividers, (chip::pll::peek(kPll1Dividers) & 0x07FFF000u) | (p << 27) | m);
  }
  uint32_t dto_ = 0;
};

TEST_F(DispWaveGen, EngagesWithTheSmallestDivider) {
  // Engaging needs the initialisation first, and a pixel frequency as well, which the PLL set on
  // the next line records.
  EXPECT_EQ(Disp_WaveGenEngage(i1_, 1), HWL_ERROR_NOT_RUNNING);
  ASSERT_EQ(Disp_SetPixelPll(i1_, 148500000), 0);
  EXPECT_EQ(st1_->wave_gen_pixel_frequency, 148500000u);
  ASSERT_EQ(Disp_WaveGenInit(i1_), 0);
  EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_CNTL) & 3, 3u);
  EXPECT_EQ(chip::pll::peek(PCLK_SELECT) >> 28, 0xBu);

  // 2·D·k·P / M with D = 148.5 MHz, P = 4, M = 2000: k = 3 gives
  // 1,782,000 Hz, k = 4 gives 2,376,000. The product 2·D·k·P passes 2^32
  // at k = 4 (in 32 bits the search would run on to k = 7).
  set_dividers(2000, 4);
  // Source 1, the crystal, with divider 0x58. Engaging has to save this divider, since disengaging
  // puts it back.
  chip::pll::poke(PPLL_REF_DIV, 0x00010058);
  ASSERT_EQ(Disp_WaveGenEngage(i1_, 1), 0) << console_.text();
  const uint32_t ref = chip::pll::peek(PPLL_REF_DIV);
  EXPECT_EQ(ref & 0x3FF, 4u);
  EXPECT_EQ((ref >> 16) & 0x1F, 0x11u) << "the wave generator is the reference";
  EXPECT_EQ(ref & 1u << 15, 0u);
  EXPECT_EQ(st1_->wave_gen_frequency, 2376000u);
  // The increment is the frequency as a fraction of the DTO clock, scaled to 32 bits: 2,376,000 /
  // 720,000,000 of 2^32 - 1 is 14,173,392. The product needs 64 bits.
  EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_INC), static_cast<uint32_t>(2376000ull * 0xFFFFFFFFull / dto_));
  EXPECT_EQ(timing_records(), 1u) << "the overlays and the kernel have the new timing";
  int32_t hz = 0;
  // Read back, parameter 8 is in whole hertz, although setting it takes hundredths. One increment
  // step is about 0.17 Hz, so the rounding of the increment costs less than the 1 Hz allowed.
  ASSERT_EQ(Disp_WaveGenGetParam(i1_, 8, &hz), 0);
  EXPECT_NEAR(hz, 2376000, 1);

  EXPECT_EQ(Disp_WaveGenEngage(i1_, 1), HWL_DISP_ERROR_SAME_STATE) << "a second engage";
  ASSERT_EQ(Disp_WaveGenEngage(i1_, 0), 0);
  EXPECT_EQ(chip::pll::peek(PPLL_REF_DIV) & 0x3FF, 0x58u) << "the saved divider";
  EXPECT_EQ((chip::pll::peek(PPLL_REF_DIV) >> 16) & 0x1F, 1u);
  EXPECT_EQ(Disp_WaveGenEngage(i1_, 0), HWL_DISP_ERROR_SAME_STATE);
}

TEST_F(DispWaveGen, UnacknowledgedLoadAnswers13) {
  // The pixel frequency is written straight into the state, with no PLL request. With M = 44 and P
  // = 8 a divider of 1 is already enough: 2 × 74,250,000 × 8 / 44 = 27,000,000 Hz.
  st1_->wave_gen_pixel_frequency = 74250000;
  ASSERT_EQ(Disp_WaveGenInit(i1_), 0);
  set_dividers(44, 8);
  chip::pll::poke(PPLL_REF_DIV, 0x00010058);
  chip::pll::set_load_ack(false);
  EXPECT_EQ(Disp_WaveGenEngage(i1_, 1), HWL_ERROR_CORE_DRIVER) << "mended: the wait ends after 100 ms";
  EXPECT_EQ(chip::pll::peek(PPLL_REF_DIV), 0x00010058u) << "the request withdrawn, the old reference kept";
  // The kernel is told of new timing after the divider has loaded, so a load that times out must
  // send nothing.
  EXPECT_EQ(timing_records(), 0u);
  chip::pll::set_load_ack(true);
  ASSERT_EQ(Disp_WaveGenEngage(i1_, 1), 0) << "not engaged by the failed attempt";
  EXPECT_EQ(chip::pll::peek(PPLL_REF_DIV) & 0x3FF, 1u) << "k = 1: 27 MHz";
}

TEST_F(DispWaveGen, EntriesOnTheirChipsAndDisplay) {
  ASSERT_EQ(HwlDisp_InitWaveGen(h1_), 0);
  st1_->wave_gen_pixel_frequency = 74250000;
  set_dividers(44, 8);
  ASSERT_EQ(HwlDisp_EngageWaveGen(h1_, 1), 0);
  EXPECT_EQ(HwlDisp_SetWaveGenParam(h1_, 7, 10), 0);
  EXPECT_EQ(st1_->wave_gen_tolerance, 10u);
  // A wave-generator device word for display 2, so that the calls get past the chip check. The
  // refusal then comes from the display, and its code differs from the one a chip without the
  // generator gives below.
  i2_->state->device_word = 0x124865;
  EXPECT_EQ(HwlDisp_InitWaveGen(h2_), HWL_ERROR_NOT_IN_THIS_MODE);
  EXPECT_EQ(HwlDisp_EngageWaveGen(h2_, 0), HWL_ERROR_NOT_IN_THIS_MODE);
  EXPECT_EQ(HwlDisp_SetWaveGenParam(h2_, 7, 1), HWL_ERROR_NOT_IN_THIS_MODE);
  st1_->device_word = 0x14884;
  EXPECT_EQ(HwlDisp_InitWaveGen(h1_), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlDisp_EngageWaveGen(h1_, 0), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlDisp_SetWaveGenParam(h1_, 7, 1), HWL_ERROR_NOT_SUPPORTED);
  // The refused call above asked for 1, so the 10 stored earlier shows that the chip is checked
  // before the value is kept.
  EXPECT_EQ(st1_->wave_gen_tolerance, 10u);
  EXPECT_EQ(HwlDisp_InitWaveGen(nullptr), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispWaveGen, NoDividerReachesTheFrequency) {
  ASSERT_EQ(Disp_WaveGenInit(i1_), 0);
  // With D at 0 the product stays 0 for every divider, so the search must end at the limit of the
  // 10-bit field instead of running on.
  st1_->wave_gen_pixel_frequency = 0;  // never set
  set_dividers(44, 8);
  EXPECT_EQ(Disp_WaveGenEngage(i1_, 1), HWL_ERROR_BAD_PARAMETER);
  st1_->wave_gen_pixel_frequency = 74250000;
  // M is the divisor of the formula, so 0 has to be caught before the division. The result is the
  // same 7 as when no divider fits.
  set_dividers(0, 8);
  EXPECT_EQ(Disp_WaveGenEngage(i1_, 1), HWL_ERROR_BAD_PARAMETER);
}

TEST_F(DispWaveGen, Parameters) {
  EXPECT_EQ(Disp_WaveGenSetFrequency(i1_, 100), HWL_ERROR_NOT_RUNNING);
  ASSERT_EQ(Disp_WaveGenInit(i1_), 0);
  // Initialising sets bits in the control register. Both registers are cleared so that the sums
  // below consist of the tested fields alone.
  chip::reg_poke(WAVE_GEN_DTO_CNTL, 0);
  chip::reg_poke(WAVE_GEN_DTO_CNTL2, 0);
  // `value` is the mask of the field. Writing -1 fills it, which shows its position and width and
  // that excess bits are cut off instead of reaching the neighbouring fields.
  const struct {
    uint32_t id, reg, value;
  } fields[] = {{1, WAVE_GEN_DTO_CNTL, 1u},           {2, WAVE_GEN_DTO_CNTL, 3u << 8},
                {3, WAVE_GEN_DTO_CNTL, 0x1FFu << 23}, {4, WAVE_GEN_DTO_CNTL2, 7u},
                {5, WAVE_GEN_DTO_CNTL2, 0x3FFu << 4}, {6, WAVE_GEN_DTO_CNTL2, 0x3FFu << 16}};
  // The expected register contents build up from row to row, so each write is also checked for
  // leaving the fields set before it unchanged.
  uint32_t cntl = 0, cntl2 = 0;
  for (const auto& f : fields) {
    ASSERT_EQ(Disp_WaveGenSetParam(i1_, f.id, -1), 0);
    (f.reg == WAVE_GEN_DTO_CNTL ? cntl : cntl2) |= f.value;
    EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_CNTL), cntl) << f.id;
    EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_CNTL2), cntl2) << f.id;
    int32_t back = 0;
    ASSERT_EQ(Disp_WaveGenGetParam(i1_, f.id, &back), 0);
    // A field is returned shifted down to bit 0: parameter 3 reads 0x1FF, not 0x1FF << 23.
    EXPECT_EQ(static_cast<uint32_t>(back), f.value >> __builtin_ctz(f.value)) << f.id;
  }
  EXPECT_EQ(Disp_WaveGenSetParam(i1_, 7, 2501), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Disp_WaveGenSetParam(i1_, 7, 2500), 0);
  EXPECT_EQ(st1_->wave_gen_tolerance, 2500u);
  for (uint32_t id : {0u, 12u}) EXPECT_EQ(Disp_WaveGenSetParam(i1_, id, 0), HWL_ERROR_BAD_PARAMETER);

  // Frequencies in 1/100 Hz; an offset in ppm from the nominal frequency.
  ASSERT_EQ(Disp_WaveGenSetParam(i1_, 8, 300000000), 0);  // 3 MHz
  // 3 MHz is 1/240 of the DTO clock, so the increment is 17,895,697. Dividing by 100 last keeps
  // the precision, and the 64-bit product still fits at this size.
  EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_INC), static_cast<uint32_t>(300000000ull * 0xFFFFFFFFull / dto_ / 100));
  st1_->wave_gen_pixel_frequency = 74250000;
  set_dividers(44, 8);
  // Engaging replaces the 3 MHz set above with its own computed frequency, which then serves as
  // the nominal one for parameter 9.
  ASSERT_EQ(Disp_WaveGenEngage(i1_, 1), 0);  // nominal 27 MHz
  ASSERT_EQ(Disp_WaveGenSetParam(i1_, 9, 100), 0);
  int32_t ppm = 0;
  ASSERT_EQ(Disp_WaveGenGetParam(i1_, 9, &ppm), 0);
  EXPECT_NEAR(ppm, 100, 1);
  // Offsets count from the nominal frequency, not from the last setting: after +100 ppm
  // (27,002,700 Hz) this gives 26,993,250 Hz, not a further 250 ppm below the former value.
  ASSERT_EQ(Disp_WaveGenSetParam(i1_, 9, -250), 0);
  ASSERT_EQ(Disp_WaveGenGetParam(i1_, 9, &ppm), 0);
  EXPECT_NEAR(ppm, -250, 1);

  // Nine bits are passed but seven reach bits 8 to 14 of the first register. A separate flag, bit
  // 12, is set in the second.
  ASSERT_EQ(Disp_WaveGenSetParam(i1_, 11, 0x1FF), 0);
  EXPECT_EQ((chip::reg_peek(kClockMiscC) >> 8) & 0x7F, 0x7Fu);
  EXPECT_NE(chip::reg_peek(kClockMiscA) & 1u << 12, 0u);
  console_.clear();
  ASSERT_EQ(Disp_WaveGenSetParam(i1_, 10, 0), 0);
  const std::string dump = console_.text();
  EXPECT_NE(dump.find("WaveGen Register Debug"), std::string::npos);
  EXPECT_NE(dump.find(" PPLL_REF_DIV          "), std::string::npos);
  // This line depends on the engage earlier in the test, so the order of the steps matters here.
  EXPECT_NE(dump.find("\nWaveGen Engaged\n"), std::string::npos);
  EXPECT_NE(dump.find("Crystal Freq    = 54000000\n"), std::string::npos);
}

// ---- Panel clocks ----------------------------------------------------------------------------------

TEST_F(DispClock, PanelClockLookup) {
  struct Case {
    uint32_t mode;
    DispPanelClocks want;
    uint32_t doubling;
  } cases[] = {
      {110, {0, 162162162, 0x6081, 19, 13500000, 13500000}, 0},
      {15, {0, 162000000, 0x6080, 16, 27000000, 27000000}, 1},
      {13, {0, 151050000, 0x6048, 19, 25175000, 25175000}, 0},
      {131, {0, 148351600, 0x62C8, 0, 74175800, 148351600}, 0},
      {143, {0, 130500000, 0x86208, 0, 65250000, 65250000}, 1},
  };
  for (const Case& c : cases) {
    DispPanelClocks got = {0xAB, 0, 0, 0, 0, 0};
    // Neither 0 nor 1, so the flag checked below must have been written by this lookup, not left
    // from the row before.
    st1_->pixel_doubling = 7;
    ASSERT_EQ(Disp_LookupPanelClocks(i1_, c.mode, &got, nullptr), 0) << c.mode;
    EXPECT_EQ(got.Divider, 0xABu) << "not written";
    EXPECT_EQ(got.PllFrequency, c.want.PllFrequency) << c.mode;
    EXPECT_EQ(got.TimingId, c.want.TimingId) << c.mode;
    EXPECT_EQ(got.DtoPreset, c.want.DtoPreset) << c.mode;
    EXPECT_EQ(got.OutClock1, c.want.OutClock1) << c.mode;
    EXPECT_EQ(got.OutClock2, c.want.OutClock2) << c.mode;
    EXPECT_EQ(st1_->pixel_doubling, c.doubling) << c.mode;
  }
  // Mode 22 takes the caller's pixel clock.
  DispModeRequest request = {};
  request.timing_dvi[11] = 148500000;
  DispPanelClocks got = {};
  ASSERT_EQ(Disp_LookupPanelClocks(i1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, &got, &request), 0);
  EXPECT_EQ(got.PllFrequency, 148500000u);
  // Both output clocks are half the caller's frequency, while the PLL frequency is that value as
  // given.
  EXPECT_EQ(got.OutClock1, 74250000u);
  EXPECT_EQ(got.OutClock2, 74250000u);
  EXPECT_EQ(got.TimingId, kDispPanelCustomTiming);

  // Refusals leave the record alone; a kind-7 mode without a row clears
  // the doubling flag.
  const DispPanelClocks untouched = {1, 2, 3, 4, 5, 6};
  got = untouched;
  st1_->pixel_doubling = 1;
  EXPECT_EQ(Disp_LookupPanelClocks(i1_, 18, &got, nullptr), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(st1_->pixel_doubling, 0u);
  EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0);
  // Set again because the lookup above cleared it. The calls that follow fail before the table is
  // searched and must leave it at 1.
  st1_->pixel_doubling = 1;
  EXPECT_EQ(Disp_LookupPanelClocks(i1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, &got, nullptr), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(Disp_LookupPanelClocks(i1_, HWL_VIDEO_FMT_HD_720P, &got, nullptr), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(Disp_LookupPanelClocks(i2_, 110, &got, nullptr), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(st1_->pixel_doubling, 1u) << "those never reached the table";
  EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0);
  EXPECT_EQ(Disp_LookupPanelClocks(nullptr, 110, &got, nullptr), HWL_ERROR_INVALID_HANDLE);
}

// ---- The output signal generator -----------------------------------------------------------------------

class DispGenerator : public DispClock {
 protected:
  void SetUp() override {
    DispClock::SetUp();
    // Every strap the generator asks for (0xAC8 bits 9, 10, 12, 25).
    chip::reg_poke(kPanelStraps, 1u << 9 | 1u << 10 | 1u << 12 | 1u << 25);
  }
  int start(uint32_t mode, uint32_t type, uint32_t a, uint32_t b, int32_t level, uint32_t c = 0) {
    // Clearing the active flag after setting the mode lets each call begin as if the generator
    // were stopped; otherwise each start after a successful one would answer RUNNING.
    st1_->mode_index = mode;
    st1_->output_generator_active = 0;
    return Disp_StartOutputGenerator(i1_, type, a, b, level, c);
  }
};

TEST_F(DispGenerator, LevelsPerOutput) {
  // DVI (a panel mode): the level as a 4-bit two's complement.
  chip::reg_poke(kDviOutputControl, 0);
  ASSERT_EQ(start(19, kDispGeneratorDvi, 1, 0x5A, -6), 0);
  // -6 in four bits is 0xA. The accepted range ends at 7, which the next DVI start uses; 8 is
  // among the refusals.
  EXPECT_EQ((chip::reg_peek(kDviOutputControl) >> 24) & 0xF, 0xAu);
  EXPECT_NE(chip::reg_peek(kDviOutputControl) & 1u << 23, 0u);
  EXPECT_EQ(chip::reg_peek(kDviOutputControl) >> 28, 0u);
  const uint32_t ys = chip::reg_peek(kOutputSignalGenerator);
  // The value is written twice, once in each half of the register, and the enable bits 15 and 31
  // follow the same pattern.
  EXPECT_EQ((ys >> 5) & 0xFF, 0x5Au);
  EXPECT_EQ((ys >> 21) & 0xFF, 0x5Au);
  EXPECT_EQ(ys & (1u << 15 | 1u << 31), 1u << 15 | 1u << 31);
  ASSERT_EQ(start(19, kDispGeneratorDvi, 0, 999, 7), 0) << "the value is not checked without the mode flag";
  EXPECT_EQ((chip::reg_peek(kDviOutputControl) >> 24) & 0xF, 7u);
  EXPECT_EQ(chip::reg_peek(kDviOutputControl) >> 28, 0xFu);
  EXPECT_EQ(chip::reg_peek(kOutputSignalGenerator) & (1u << 15 | 1u << 31), 0u);

  // 656 (kind 6): a 5-bit level.
  ASSERT_EQ(start(24, kDispGenerator656, 1, 10, -4), 0);
  EXPECT_EQ((chip::reg_peek(kDigitalOutputOptions) >> 16) & 0x1F, 0x1Cu);
  EXPECT_NE(chip::reg_peek(kDigitalOutputOptions) & 1u << 15, 0u);

  // HD: level + 6 into both level fields, 25 the highest.
  chip::reg_poke(kOutputSignalGenerator, 0);
  ASSERT_EQ(start(HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 1, 0x11, 25, 2), 0);
  const uint32_t hd = chip::reg_peek(kOutputSignalGenerator);
  // 25 + 6 = 31 fills the five-bit field exactly, which is why 26 is refused. At the other end -6
  // would give 0, and -7 is refused.
  EXPECT_EQ(hd & 0x1F, 31u);
  EXPECT_EQ((hd >> 16) & 0x1F, 31u);
  EXPECT_EQ((hd >> 13) & 3, 2u);
  EXPECT_EQ((hd >> 29) & 3, 2u);
  EXPECT_EQ(st1_->output_generator_active, 1u);
  // The order in which the state keeps the call: type, mode flag, value, level, option. The later
  // tests index this array by position.
  const uint32_t stored[5] = {kDispGeneratorHd, 1, 0x11, 25, 2};
  EXPECT_EQ(std::memcmp(st1_->output_generator, stored, sizeof stored), 0);
}

TEST_F(DispGenerator, Refusals) {
  // Most rows break a single limit by one step: HD levels 26 and -7, HD option 4, DVI value 256
  // and DVI level 8. The others miss the mode flag that HD and 656 need, or ask for DVI in an HD
  // mode.
  const struct {
    uint32_t mode, type, a, b;
    int32_t level;
    uint32_t c;
  } bad[] = {
      {HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 1, 0, 26, 0},
      {HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 1, 0, -7, 0},
      {HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 1, 0, 0, 4},
      {HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 0, 0, 0, 0},
      {HWL_VIDEO_FMT_HD_720P, kDispGeneratorDvi, 1, 0, 0, 0},
      {19, kDispGeneratorDvi, 1, 256, 0, 0},
      {19, kDispGeneratorDvi, 1, 0, 8, 0},
      {24, kDispGenerator656, 1, 0, 15, 0},
      {24, kDispGenerator656, 0, 0, 0, 0},
      {HWL_VIDEO_FMT_HD_720P, 3, 1, 0, 0, 0},  // an unknown type passes the HD checks and is refused
  };
  for (const auto& c : bad) {
    EXPECT_EQ(start(c.mode, c.type, c.a, c.b, c.level, c.c), HWL_ERROR_BAD_PARAMETER) << c.type << " " << c.level;
    EXPECT_EQ(st1_->output_generator_active, 0u);
    // The parameters are stored before they are checked, so the state can hold a refused set.
    // output_generator_active, not these words, tells whether the generator runs.
    EXPECT_EQ(st1_->output_generator[3], static_cast<uint32_t>(c.level)) << "the call's parameters are kept";
  }
  // Without the board's output: 0x9000003 (the HD strap is 0xAC8 bit 12).
  chip::reg_poke(kPanelStraps, 0);
  // Type 3 was refused as a bad parameter while the straps were set. Now the missing output is
  // reported instead, so the strap check comes before the type check.
  EXPECT_EQ(start(HWL_VIDEO_FMT_HD_720P, 3, 1, 0, 0, 0), HWL_DISP_ERROR_NO_OUTPUT);
  EXPECT_EQ(start(HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 1, 0, 0, 0), HWL_DISP_ERROR_NO_OUTPUT);
  EXPECT_EQ(st1_->output_generator_active, 0u);
  // The DVI strap depends on FP2_GEN_CNTL bit 27.
  chip::reg_poke(kPanelStraps, 1u << 9);
  chip::reg_poke(FP2_GEN_CNTL, 0);
  EXPECT_EQ(start(19, kDispGeneratorDvi, 1, 0, 0), HWL_DISP_ERROR_NO_OUTPUT);
  chip::reg_poke(FP2_GEN_CNTL, 1u << 27);
  EXPECT_EQ(start(19, kDispGeneratorDvi, 1, 0, 0), 0);
}

TEST_F(DispGenerator, SecondStartAndStop) {
  ASSERT_EQ(start(HWL_VIDEO_FMT_HD_720P, kDispGeneratorHd, 1, 0x20, 3), 0);
  // Calls the library directly because start() would clear the active flag. This refusal comes
  // before the parameters are stored, unlike those of a bad parameter, so the running set stays in
  // place.
  EXPECT_EQ(Disp_StartOutputGenerator(i1_, kDispGeneratorHd, 1, 0x30, 4, 0), HWL_DISP_ERROR_RUNNING);
  EXPECT_EQ(st1_->output_generator[2], 0x20u) << "nothing else changes";
  // All ones, so the comparison shows that stopping clears exactly one enable bit in each register
  // and keeps the level and the rest.
  chip::reg_poke(kDviOutputControl, 0xFFFFFFFFu);
  chip::reg_poke(kDigitalOutputOptions, 0xFFFFFFFFu);
  ASSERT_EQ(Disp_StopOutputGenerator(i1_), 0);
  EXPECT_EQ(chip::reg_peek(kDviOutputControl), ~(1u << 23));
  EXPECT_EQ(chip::reg_peek(kDigitalOutputOptions), ~(1u << 15));
  EXPECT_EQ(chip::reg_peek(kOutputSignalGenerator) & (1u << 15 | 1u << 31), 0u);
  EXPECT_EQ(st1_->output_generator_active, 0u);
}

// ---- Internal spread spectrum ------------------------------------------------------------------------

TEST_F(DispClock, InternalSpreadSpectrum) {
  st1_->mode_index = 19;
  ASSERT_EQ(Disp_SetPixelPll(i1_, 40000000), 0);
  // Selectors 5 to 7 are moved away from 2 first. The request names PLL 1, yet all six selectors
  // must read 2 at the end, unlike Disp_SetPixelPll, which touches the three of its own PLL.
  for (uint32_t s = 5; s <= 7; ++s) ASSERT_EQ(VyrCore_PllSetPostDivider(0, s, 4), 0);
  disptest::clear_pll_requests();
  const DispSpreadSpectrum on = {1, 20, 3};
  ASSERT_EQ(Disp_SetInternalSpreadSpectrum(i1_, &on), 0) << console_.text();
  EXPECT_EQ(st1_->int_spread[0], 1u);
  EXPECT_EQ(st1_->int_spread[1], 20u);
  EXPECT_EQ(st1_->int_spread[2], 3u);
  // The PLL asked again for twice the clock the service reports, with the
  // spread parameters.
  const auto requests = disptest::pll_requests();
  ASSERT_EQ(requests.size(), 1u);
  const disptest::PllRequest& q = requests[0];
  EXPECT_EQ(q.B(4), 1u);
  // Compared within a tolerance because the target is twice the frequency the service reports,
  // which need not be exactly the 40 MHz asked for.
  EXPECT_TRUE(near_hz(q.B(8), 80000000));
  EXPECT_EQ(q.B(64), 1u);
  EXPECT_EQ(q.B(68), 20u);
  EXPECT_EQ(q.B(72), 3u);
  for (uint32_t s = 2; s <= 7; ++s) EXPECT_EQ(post_divider(s), 2u) << s;
  // A refused request answers 13 and keeps the words.
  disptest::refuse_pll_sets(3);
  const DispSpreadSpectrum other = {0, 5, 6};
  EXPECT_EQ(Disp_SetInternalSpreadSpectrum(i1_, &other), HWL_ERROR_CORE_DRIVER);
  // The words are stored before the request goes out, so after a refusal they describe what was
  // asked for and not what the PLL runs with. last_pixel_frequency follows the opposite rule.
  EXPECT_EQ(st1_->int_spread[0], 0u);
  EXPECT_EQ(st1_->int_spread[1], 5u);
  EXPECT_EQ(st1_->int_spread[2], 6u);
}

}  // namespace
