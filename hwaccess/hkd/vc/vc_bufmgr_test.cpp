// The capture interrupt and the buffer manager: pictures from the chip
// model's running capture raster to the display-list manager (through the
// chip library's capture component, and with slot interrupts raised by
// hand), buffer hold and release, the ANC ring and the one-shot.
#include "hwaccess/hkd/vc/testing/vc_fixture.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_state.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "platform/testing/standin.h"

namespace {

// The dynamic-contrast set-up the capture asks for with each picture; a
// scripted flag answers instead of the display-list manager.
struct DcSetupCall {
  uint32_t source, instance, field_code, decimation, progressive;
  HkiIcSourceWindow window;
};
std::vector<DcSetupCall> g_dc_setups;
int32_t g_dc_setup_flag = -1;  // -1: the real set-up answers

}  // namespace

VYR_STANDIN(uint32_t, HkiDlm_DcSetup,
            (tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, const HkiIcSourceWindow* window,
             uint32_t field_code, uint32_t* setup, uint32_t decimation, uint32_t progressive)) {
  if (g_dc_setup_flag < 0) {
    return VYR_REAL(HkiDlm_DcSetup)(info, source, instance, window, field_code, setup, decimation, progressive);
  }
  g_dc_setups.push_back(
      {source, instance, field_code, decimation, progressive, window ? *window : HkiIcSourceWindow{}});
  *setup = static_cast<uint32_t>(g_dc_setup_flag);
  return 0;
}

namespace {

using vctest::kernel;

class VcBuffers : public vctest::VcBoard {
 protected:
  uint32_t free_list_length(uint32_t c) {
    uint32_t n = 0;
    for (HKI_LIST_ELEMENT* e = ch(c).free_list.head; e && n < 100; e = e->next) ++n;
    return n;
  }
};

TEST_F(VcBuffers, AChipLibraryStartOnTheRunningModelShowsPicturesAfterTheFirstEight) {
  HWL_HANDLE h = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlVc_Open(&h, ctx_, HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_PORT_LBUS, kVcModeShared, &existed), 0);
  const uint32_t buffers[4] = {0x100000, 0x200000, 0x300000, 0x400000};
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, buffers, 4, 1440), 0);
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{20, 0, 240, 720}), 0);
  int overlay = 0;
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &overlay), 0);
  forget();
  ASSERT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO), 0);
  EXPECT_EQ(ch(0).buffer_count, 4u);
  EXPECT_EQ(ch(0).danger, 1u);
  ASSERT_NE(chip::reg_peek(vcreg::INT_ENABLE) & 0xF, 0u);

  const uint64_t fields_before = chip::capture::fields(0);
  capture_fields(8);
  EXPECT_GE(chip::capture::fields(0) - fields_before, 8u);
  EXPECT_TRUE(vctest::queued().empty()) << "a picture of the first eight reached the display list";
  EXPECT_EQ(ch(0).drop, 0u);
  capture_fields(12);
  const auto shown = vctest::queued();
  ASSERT_GE(shown.size(), 11u);
  EXPECT_EQ(ch(0).danger, 2u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].channel, 0u);
    EXPECT_LT(shown[i].buffer, 4u);
    EXPECT_EQ(shown[i].width, 720u);
    if (i) {
      EXPECT_NE(shown[i].polarity, shown[i - 1].polarity) << i;
      EXPECT_NE(shown[i].buffer, shown[i - 1].buffer) << i;
    }
    EXPECT_TRUE(shown[i].polarity == 1 || shown[i].polarity == 2);
  }
  // Every buffer record went back: the free list holds all eight.
  EXPECT_EQ(free_list_length(0), 8u);
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO), 0);
  EXPECT_EQ(ch(0).danger, 3u);
  HwlVc_Close(h);
}

TEST_F(VcBuffers, SlotInterruptsByHandCycleTheBuffersAndReprogramTheSlots) {
  vctest::Start s;
  ASSERT_EQ(start(0, s), 0u);
  chip::reg_poke(vcreg::CONTROL_B[0], 1u << 4);  // one field a buffer
  ASSERT_EQ(start(0, s), 0u);
  for (uint32_t slot = 0; slot < 4; ++slot) chip::reg_poke(vcreg::PLANE1_SLOT[0] + 4 * slot, 0x100000 * (slot + 1));
  ch(0).drop = 0;
  for (uint32_t k = 0; k < 8; ++k) capture_irq(1u << (k % 4));
  const auto shown = vctest::queued();
  ASSERT_EQ(shown.size(), 8u);
  // Slot 0 reports slot 0's address, slot 1 slot 2's, slot 2 slot 1's.
  EXPECT_EQ(shown[0].plane1, 0x100000u);
  EXPECT_EQ(shown[1].plane1, 0x300000u);
  EXPECT_EQ(free_list_length(0), 8u);
  // An unknown slot pattern gives the buffer back and answers 5.
  EXPECT_EQ(kernel([&] { return VCHKI_BufMngr(info(), 0x3, &ch(0)); }), 5u);
  EXPECT_EQ(free_list_length(0), 8u);
}

TEST_F(VcBuffers, EachPictureSetsUpTheHistogramWindowAndKeepsTheSetUpFlagInTheVbiFormat) {
  vctest::Start s;
  ASSERT_EQ(start(0, s), 0u);
  chip::reg_poke(vcreg::CONTROL_B[0], 1u << 4 | 1u << 19);  // one field a buffer, decimation 2
  ASSERT_EQ(start(0, s), 0u);
  ch(0).drop = 0;
  g_dc_setups.clear();
  g_dc_setup_flag = 1;
  for (uint32_t k = 0; k < 4; ++k) capture_irq(1u << k);
  const auto shown = vctest::queued();
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(g_dc_setups.size(), shown.size());
  const DcSetupCall& last = g_dc_setups.back();
  EXPECT_EQ(last.source, 20u);
  EXPECT_EQ(last.instance, 0u);
  EXPECT_EQ(last.window.x, 0u);
  EXPECT_EQ(last.window.y, 0u);
  EXPECT_EQ(last.window.width, shown.back().width);
  EXPECT_EQ(last.window.height, shown.back().height);
  EXPECT_EQ(last.field_code, shown.back().polarity == 2 ? 1u : 2u) << "a top field is code 1, a bottom one 2";
  EXPECT_EQ(last.decimation, 2u);
  EXPECT_EQ(last.progressive, 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::VBI_FORMAT[0]) & 1u, 1u);
  g_dc_setup_flag = 0;
  capture_irq(1u);
  EXPECT_EQ(chip::reg_peek(vcreg::VBI_FORMAT[0]) & 1u, 0u);
  g_dc_setup_flag = -1;
}

TEST_F(VcBuffers, AHoldWithTooFewFreeBuffersIsNotKeptAndReportsAddress0) {
  vctest::Start s;
  s.buffers = 3;
  ASSERT_EQ(start(0, s), 0u);
  ch(0).drop = 0;
  ch(0).buffers[2].state = VC_BUF_HELD;
  ASSERT_EQ(vc(0, hkivc::VC_HKI_CAPTURE_BUFFER), 0u);
  forget();
  for (uint32_t k = 0; k < 4; ++k) capture_irq(1u << k);
  const auto held = notes(hkivc::VC_HKI_BUFFER_HELD);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].payload, std::vector<uint32_t>{0});
  for (uint32_t b = 0; b < 2; ++b) EXPECT_NE(ch(0).buffers[b].state, VC_BUF_HELD) << b;
  // With eight buffers the armed buffer is held and reported.
  s.buffers = 8;
  ASSERT_EQ(start(0, s), 0u);
  ch(0).drop = 0;
  for (uint32_t slot = 0; slot < 4; ++slot) chip::reg_poke(vcreg::PLANE1_SLOT[0] + 4 * slot, 0x123000 * (slot + 1));
  ASSERT_EQ(vc(0, hkivc::VC_HKI_CAPTURE_BUFFER), 0u);
  forget();
  for (uint32_t k = 0; k < 4; ++k) capture_irq(1u << k);
  const auto kept = notes(hkivc::VC_HKI_BUFFER_HELD);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].payload[0], 0u);
  uint32_t holding = 0;
  for (const VcBuffer& b : ch(0).buffers) holding += b.state == VC_BUF_HELD ? 1 : 0;
  EXPECT_EQ(holding, 1u);
}

TEST_F(VcBuffers, NoFreeBufferSkipsTheNextEightSlots) {
  vctest::Start s;
  s.buffers = 2;
  ASSERT_EQ(start(0, s), 0u);
  ch(0).buffers[0].state = VC_BUF_HELD;
  ch(0).buffers[1].state = VC_BUF_RELEASED;
  EXPECT_EQ(kernel([&] { return VCHKI_BufMngr(info(), 1, &ch(0)); }), 6u);
  EXPECT_EQ(free_list_length(0), 8u);
}

TEST_F(VcBuffers, AnAncRingWhoseBuffersAreAllReportedLeavesTheRegistersAlone) {
  vctest::Start s;
  s.mask = 4;
  s.anc_buffers = 2;
  s.anc[0] = vctest::kArea + 0x1000;
  s.anc[1] = vctest::kArea + 0x2000;
  ASSERT_EQ(start(0, s), 0u);
  ch(0).anc.state[0] = ch(0).anc.state[1] = VC_ANC_REPORTED;
  chip::reg_poke(vcreg::ANC_EVEN[0], s.anc[0]);
  chip::reg_poke(vcreg::ANC_ODD[0], s.anc[1]);
  capture_irq(0x180);
  EXPECT_EQ(chip::reg_peek(vcreg::ANC_EVEN[0]), s.anc[0]);
  EXPECT_EQ(chip::reg_peek(vcreg::ANC_ODD[0]), s.anc[1]);
  // A filled buffer is queued and collected once by opcode 11.
  ch(0).anc.state[0] = VC_ANC_EVEN;
  ch(0).anc.state[1] = VC_ANC_FREE;
  chip::reg_poke(vcreg::STATUS[0], 0x40u << 16);
  capture_irq(0x80);
  EXPECT_EQ(chip::reg_peek(vcreg::ANC_EVEN[0]), s.anc[1]);
  forget();
  ASSERT_EQ(vc(0, hkivc::VC_HKI_GET_ANC_BUFFERS), 0u);
  const auto r = notes(hkivc::VC_HKI_GET_ANC_BUFFERS);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].payload.size(), 9u);
  EXPECT_EQ(r[0].payload[0], 1u);
  EXPECT_EQ(r[0].payload[1], 0x40u << 16 | 0u);
}

TEST_F(VcBuffers, TheHvDelayIsMeasuredOverTwoSlotsAndReportedOnce) {
  vctest::Start s;
  ASSERT_EQ(start(0, s), 0u);
  chip::reg_poke(vcreg::MEASURE[0], 0x2000);
  chip::capture::set_hdelay(0, 0x123);
  ASSERT_EQ(vc(0, hkivc::VC_HKI_HV_DELAY_START), 0u);
  EXPECT_EQ((chip::reg_peek(vcreg::MEASURE[0]) >> 12) & 0xF, 4u);
  ch(0).drop = 0;
  forget();
  capture_irq(0x1);
  capture_irq(0x2);
  EXPECT_TRUE(notes(hkivc::VC_HKI_HV_DELAY).empty()) << "slots 1 and 2 are the pair";
  capture_irq(0x4);
  const auto n = notes(hkivc::VC_HKI_HV_DELAY);
  ASSERT_EQ(n.size(), 1u);
  ASSERT_EQ(n[0].payload.size(), 6u);
  EXPECT_EQ(n[0].payload[0], 0x123u);
  EXPECT_EQ(n[0].payload[1], 0u);
  EXPECT_EQ(n[0].payload[3] & 0xFFF, 0x123u);
  EXPECT_EQ(n[0].payload[5], 0xFFFFFFFFu) << "slot 3 took no sample";
  EXPECT_EQ(ch(0).hv_measuring, 0u);
  capture_irq(0x8);
  capture_irq(0x1);
  EXPECT_EQ(notes(hkivc::VC_HKI_HV_DELAY).size(), 1u);
  ASSERT_EQ(vc(0, hkivc::VC_HKI_HV_DELAY_STOP), 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::MEASURE[0]), 0x2000u);
}

TEST_F(VcBuffers, ThePictureIsInTheDangerZoneWithin4msOfTheRefreshsEnd) {
  disptest::Timing t;  // 858 x 525 progressive at 27 MHz: 16,683 us a refresh
  ASSERT_EQ(send_timing(0, t), 0u);
  ASSERT_GT(HKI_GetRefreshPeriodIn_us(info(), 0), 16000u);
  kernel([&] {
    vchki_update_dz(info(), 1, 0, 0);
    return 0;
  });
  EXPECT_EQ(vc_danger_zone[1][0], 0u);
  kernel([&] {
    vchki_update_dz(info(), 1, 0, 520);
    return 0;
  });
  EXPECT_EQ(vc_danger_zone[1][0], 1u);
  EXPECT_EQ(vc_danger_zone[0][0], 0u);
  kernel([&] {
    vchki_update_dz(info(), 1, 0, 10);
    return 0;
  });
  EXPECT_EQ(vc_danger_zone[1][0], 0u);
}

TEST_F(VcBuffers, TheVc1OneShotRestoresEachPlaneFromItsOwnSavedSlot) {
  vctest::Start s;
  ASSERT_EQ(start(1, s), 0u);
  chip::reg_poke(vcreg::PLANE1_SLOT[1], 0x111000);
  chip::reg_poke(vcreg::PLANE2_SLOT[1], 0x222000);
  chip::reg_poke(vcreg::ONE_SHOT[1], 0x999000);
  ASSERT_EQ(vc(1, hkivc::VC_HKI_ONE_SHOT, {1, 2, 3, 4, 5, 6}), 0u);
  EXPECT_EQ(ch(1).one_shot_pending, 1u);
  EXPECT_EQ(chip::reg_peek(vcreg::PLANE1_SLOT[1]), 0x999000u);
  capture_irq(1u << 16);
  EXPECT_EQ(ch(1).one_shot_pending, 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::PLANE1_SLOT[1]), 0x111000u);
  EXPECT_EQ(chip::reg_peek(vcreg::PLANE2_SLOT[1]), 0x222000u);
  EXPECT_EQ(chip::reg_peek(vcreg::ONE_SHOT[1]), 0u);
  // VC0 programs the payload's addresses and restores them the same way.
  chip::reg_poke(vcreg::PLANE1_SLOT[0], 0x333000);
  chip::reg_poke(vcreg::PLANE2_SLOT[0], 0x444000);
  ASSERT_EQ(start(0, s), 0u);
  ASSERT_EQ(vc(0, hkivc::VC_HKI_ONE_SHOT, {0x10000, 0x20000, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::PLANE2_SLOT[0]), 0x20000u);
  capture_irq(1u);
  EXPECT_EQ(chip::reg_peek(vcreg::PLANE1_SLOT[0]), 0x333000u);
  EXPECT_EQ(chip::reg_peek(vcreg::PLANE2_SLOT[0]), 0x444000u);
}

}  // namespace
