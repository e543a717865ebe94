// The resolution report on the capture model's size measurement, and VGA
// phase detection: the library's notifications, the steering sub-commands
// and the phase set with the PLL's release handshake.
#include "hwaccess/hfw/vga/hfw_vga.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/vc/testing/vc_fixture.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_model.h"
#include "platform/steps/step_journal.h"

namespace {

using namespace hkivc;
using vctest::kernel;

class VcResolution : public vctest::VcBoard {
 protected:
  // Plays one picture on channel 0: the model takes the size, then the monitor runs with status
  // bit 0 set. The stability rule counts these calls.
  void picture(uint32_t width, uint32_t lines) {
    chip::capture::set_size(0, width, lines);
    kernel([&] {
      VCHKI_ResolutionMonitor(info(), 1);
      return 0;
    });
  }
  std::vector<uint32_t> reports() {
    std::vector<uint32_t> out;
    for (const auto& n : notes(VC_HKI_RESOLUTION_REPORT)) {
      EXPECT_EQ(n.payload.size(), 4u);
      // An empty payload becomes 0xDEAD, so a malformed report shows up as a mismatch instead of
      // an out-of-range read.
      out.push_back(n.payload.empty() ? 0xDEAD : n.payload[0]);
    }
    return out;
  }
};

// Walks one channel through changing sizes, a stable size, loss of signal, a horizontal offset and
// disabling. Each stage starts from the monitor state the previous one left, so their order
// matters.
TEST_F(VcResolution, ASizeStableForTwoPicturesIsReportedOnceAndItsLossOnce) {
  ASSERT_EQ(vc(0, VC_HKI_ENABLE_RESOLUTION_REPORT), 0u);
  EXPECT_EQ((chip::reg_peek(vcreg::MEASURE[0]) >> 12) & 0xF, 2u);
  // With the offset at zero the reported width is the model's width unchanged.
  chip::reg_poke(vcreg::MEASURED_HOFFSET[0], 0);
  steps::clear();
  // A size that changes every picture is never reported.
  for (uint32_t k = 0; k < 6; ++k) picture(700 + k, 479);
  EXPECT_TRUE(reports().empty());
  // The first 720 differs from the preceding 705, the second confirms it and sends the report, and
  // the third shows that a steady size is not sent again.
  picture(720, 479);
  picture(720, 479);
  picture(720, 479);
  ASSERT_EQ(reports(), std::vector<uint32_t>{720u | 479u << 16});
  size_t frame_rate_notices = 0;
  for (const disptest::Sent& m : sent_by(OVL_COMPONENT)) frame_rate_notices += m.opcode() == ovlhki::OVL_HKI_FRC_EVENT;
  EXPECT_EQ(frame_rate_notices, 1u) << "the overlay's frame-rate-change notice, once";
  // The signal goes: one report of (0, 0).
  picture(0, 0);
  // These repeats equal the previous picture, yet the raw width and line count are zero, so no
  // bogus size of 0 by 1 follows the loss report.
  picture(0, 0);
  picture(0, 0);
  EXPECT_EQ(reports(), (std::vector<uint32_t>{720u | 479u << 16, 0u}));
  // The horizontal offset counts half.
  forget();
  // An offset of 32 adds 16, so a measured 704 must come out as 720.
  chip::reg_poke(vcreg::MEASURED_HOFFSET[0], 32);
  picture(704, 575);
  picture(704, 575);
  EXPECT_EQ(reports(), std::vector<uint32_t>{720u | 575u << 16});
  // Disabled, or another measurement mode: nothing.
  forget();
  ASSERT_EQ(vc(0, VC_HKI_DISABLE_RESOLUTION_REPORT), 0u);
  picture(640, 479);
  picture(640, 479);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(VCHKI_EnableResolutionReport(nullptr, 0), 6u);
  // Channels 0 and 1 are valid, which makes 2 the first number refused.
  EXPECT_EQ(kernel([&] { return VCHKI_EnableResolutionReport(info(), 2); }), 7u);
}

class VcVga : public vctest::VcBoard {};

// The phase set is retried until the PLL answers 0, but the error notice depends on the first
// answer alone.
TEST_F(VcVga, APhaseSetWhoseFirstReleaseFailsReportsTheErrorAfterALaterSuccess) {
  vctest::Start s;
  s.vga_mode = 1;
  s.source = 4;
  ASSERT_EQ(start(0, s), 0u);
  uint32_t phase = 17;
  forget();
  // Two pending answers and then success need exactly three release calls. Scripting again also
  // restarts the call count, as the later expectation of 1 relies on.
  vctest::script_release_answers({HFW_VGA_PHASE_PENDING, HFW_VGA_PHASE_PENDING, 0});
  // Sub-command 7 takes the address of the phase, not the phase itself, so the variable has to
  // outlive the call.
  ASSERT_EQ(vc(0, VC_HKI_VGA_PHASE, {7, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&phase))}), 0u);
  EXPECT_EQ(vctest::release_calls(), 3u);
  EXPECT_EQ((chip::reg_peek(HFW_VGA_PHASE_REG) >> HFW_VGA_PHASE_SHIFT) & 0x1F, 17u);
  const auto errors = notes(VC_HKI_VGA_ADJUSTED_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].word, 0x02800000u | VC_HKI_VGA_ADJUSTED_ERROR << 5);
  // A first release that succeeds reports nothing.
  forget();
  vctest::script_release_answers({0});
  ASSERT_EQ(vc(0, VC_HKI_VGA_PHASE, {7, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&phase))}), 0u);
  EXPECT_EQ(vctest::release_calls(), 1u);
  EXPECT_TRUE(notes(VC_HKI_VGA_ADJUSTED_ERROR).empty());
  // An address the caller cannot read does nothing.
  vctest::script_release_answers({});
  // Address 0 stops in read_user, before the phase is written, so the PLL sees no release request
  // at all.
  ASSERT_EQ(vc(0, VC_HKI_VGA_PHASE, {7, 0}), 0u);
  EXPECT_EQ(vctest::release_calls(), 0u);
}

// Each row gives a mode, whether detection runs, and the detector kind and output mode expected
// from it.
TEST_F(VcVga, Mode3IsOffLikeMode0AndTheModesChooseTheDetector) {
  struct Case {
    uint32_t mode;
    bool on;
    uint32_t kind;
    uint32_t output;
  };
  for (const Case& c : {Case{0, false, 0, 0}, Case{3, false, 0, 0}, Case{1, true, 0, 0}, Case{2, true, 1, 0},
                        Case{4, true, 0, 1}, Case{5, true, 1, 1}}) {
    // Clearing the port keeps an initialisation from the previous row from passing as this row's
    // result, which matters most for the modes that must stay off.
    g_VGA_PORTS[0] = {};
    vctest::Start s;
    s.vga_mode = c.mode;
    s.source = 4;
    s.mode_detection = 1;
    ASSERT_EQ(start(0, s), 0u);
    EXPECT_EQ(g_VGA_PORTS[0].dwInitialised != 0, c.on) << c.mode;
    // An off mode returns before choosing a kind, so the fields below say nothing about it.
    if (c.on) {
      EXPECT_EQ(ch(0).vga_kind, c.kind) << c.mode;
      EXPECT_EQ(g_VGA_PORTS[0].dwVariant, c.kind) << c.mode;
      EXPECT_EQ(g_VGA_PORTS[0].dwOutputMode, c.output) << c.mode;
    }
  }
  // Written straight into the channel so that the range check of both entry points is reached
  // without a start.
  ch(0).vga_mode = 6;
  EXPECT_EQ(kernel([&] { return VCHKI_EnableVGAPhaseDetection(info(), 0); }), VC_BAD);
  EXPECT_EQ(kernel([&] { return VCHKI_RestartVGAPhaseDetection(info(), 0); }), VC_BAD);
}

// Calls the callback directly, as the library would, and compares the buffer states and notices it
// leaves behind.
TEST_F(VcVga, TheLibrarysNotificationsBecomeTheirNotices) {
  vctest::Start s;
  s.vga_mode = 1;
  s.source = 4;
  ASSERT_EQ(start(0, s), 0u);
  forget();
  // No picture yet: nothing to lock.
  uint32_t slot = 0;
  // A refused lock must return nonzero, so that the library does not take the untouched slot for a
  // buffer.
  EXPECT_NE(kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_GET_BUF, &slot); }), 0);
  ch(0).drop = 0;
  // The address placed in this slot register is the one GET_BUF must return after the capture
  // interrupt.
  chip::reg_poke(vcreg::PLANE1_SLOT[0] + 8, 0x300000);
  capture_irq(1);
  ASSERT_NE(ch(0).last_captured, nullptr);
  EXPECT_EQ(kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_GET_BUF, &slot); }), 0);
  EXPECT_EQ(slot, 0x300000u);
  // Locking holds the captured buffer, and handing the same address back below releases it.
  EXPECT_EQ(ch(0).last_captured->state, VC_BUF_HELD);
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_RELEASE_BUF, &slot); });
  EXPECT_EQ(ch(0).last_captured->state, VC_BUF_RELEASED);
  forget();

  // The values are distinct so that a swapped field would show. wStartWord1 has more than 12 bits
  // on purpose, to prove that its top digit is cut off.
  HFW_VGA_REPORT report{};
  report.dwFirstHandle = 0x1000;
  report.dwSecondHandle = 0x2000;
  report.bFirstPhase = 3;
  report.bSecondPhase = 9;
  report.wStartWord0 = 0x123;
  report.wStartWord1 = 0x4567;
  report.dwStartValue = 0xAB;
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_ANALYSE, &report); });
  const auto a = notes(VC_HKI_VGA_ANALYSE);
  ASSERT_EQ(a.size(), 1u);
  // The third word is 0x12356703 and the fourth 0x9AB: second phase 9 above the low byte of the
  // start value.
  EXPECT_EQ(a[0].payload, (std::vector<uint32_t>{0x1000, 0x2000, 0x123u << 20 | 0x567u << 8 | 3, 9u << 8 | 0xAB}));
  uint32_t final_phase = 21;
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_FINAL_PHASE, &final_phase); });
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_SET_PHASE, &final_phase); });
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_TIMEOUT, nullptr); });
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, HFW_VGA_NOTIFY_FAILED, nullptr); });
  // A kind the callback does not handle is accepted silently.
  kernel([&] { return HfwVGA_Notify(info(), 0, 0, 5, nullptr); });
  EXPECT_EQ(notes(VC_HKI_VGA_FINAL_PHASE)[0].payload, std::vector<uint32_t>{21});
  EXPECT_EQ(notes(VC_HKI_VGA_SET_PHASE)[0].payload, std::vector<uint32_t>{21});
  EXPECT_EQ(notes(VC_HKI_VGA_TIMEOUT).size(), 1u);
  EXPECT_EQ(notes(VC_HKI_VGA_FAILED).size(), 1u);
  // One notice each for analyse, final phase, set phase, timeout and failure; a sixth would mean
  // that the unhandled kind had sent something.
  EXPECT_EQ(notes().size(), 5u);
}

}  // namespace
