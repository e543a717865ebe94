// The capture component's parser: the message forms, START and STOP, the
// display binding, the buffer release and the refusals.
#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/hkd/vc/testing/scaler_golden_testing.h"
#include "hwaccess/hkd/vc/testing/vc_fixture.h"
#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_state.h"

namespace {

using namespace hkivc;
using vctest::kernel;

class VcParser : public vctest::VcBoard {};

TEST_F(VcParser, ReleaseBuffer5IsTheWordWithTheIndexInItsLengthField) {
  vctest::Start s;
  ASSERT_EQ(start(0, s), 0u);
  const uint32_t release5 = 20u << 21 | 17u << 5 | 5;
  EXPECT_EQ(release5, vctest::VcBoard::word(0, VC_HKI_RELEASE_BUFFER, 5, false));
  ASSERT_EQ(vc_word(release5), 0u);
  EXPECT_EQ(ch(0).buffers[5].state, VC_BUF_RELEASED);
  for (uint32_t b = 0; b < VC_BUFFERS; ++b) {
    if (b != 5) {
      EXPECT_EQ(ch(0).buffers[b].state, VC_BUF_FREE) << b;
    }
  }
  // An index past the eight records is refused and changes nothing.
  const VcChannel before = ch(0);
  for (uint32_t index : {8u, 9u, 31u}) {
    EXPECT_EQ(vc_word(vctest::VcBoard::word(0, VC_HKI_RELEASE_BUFFER_2, index, false)), VC_BAD) << index;
  }
  EXPECT_EQ(std::memcmp(&before, &ch(0), sizeof before), 0);
}

TEST_F(VcParser, StartWithModeDetectionOnVc1EnablesTheModeInterruptsToo) {
  vctest::Start s;
  s.mask = 3;  // video and VBI
  s.source = 4;
  s.mode_detection = 1;
  s.vbi_buffers = 2;
  s.vbi[0] = vctest::kArea;
  s.vbi[1] = vctest::kArea + 0x8000;
  ASSERT_EQ(start(1, s), 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::INT_ENABLE) & 0xFFFF0000u, (0xFu | 0x30u | 0x1E00u) << 16);
  EXPECT_EQ(ch(1).danger, 1u);
  EXPECT_EQ(ch(1).drop, 8u);
  EXPECT_EQ(ch(1).buffer_count, 4u);
  EXPECT_EQ(ch(1).vbi.sequence, 0);
  EXPECT_EQ(g_hkd_vc.md_running, 1u);
  // The surfaces of the four buffers.
  EXPECT_EQ(ch(1).surfaces[2].plane1, 0x300000u);
  EXPECT_EQ(ch(1).surfaces[2].pitch1, 1440u);
  EXPECT_EQ(ch(1).surfaces[2].format, 11u);
  EXPECT_EQ(ch(1).surfaces[2].planes, 4u);
}

}  // namespace

// The overlay's source-reset hook, recorded on its way to the real one.
VYR_STANDIN(uint32_t, ovlhki_notify_source_reset, (tag_HKD_DEVICE_INFO* info, uint32_t overlay)) {
  steps::step("ovlhki_notify_source_reset", info, overlay);
  return VYR_REAL(ovlhki_notify_source_reset)(info, overlay);
}

namespace {

TEST_F(VcParser, StartWithoutVideoNeitherEnablesTheSlotsNorResetsTheSource) {
  steps::clear();
  vctest::Start s;
  s.mask = 2;
  s.vbi_buffers = 1;
  s.vbi[0] = vctest::kArea;
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::INT_ENABLE) & 0xFFFFu, 0x30u);
  EXPECT_EQ(steps::count("ovlhki_notify_source_reset"), 0u);
}

TEST_F(VcParser, StopWithMask0StillResetsWindowResolutionAndDangerZone) {
  vctest::Start s;
  s.mode_detection = 1;
  s.source = 4;
  ASSERT_EQ(start(0, s), 0u);
  ASSERT_EQ(vc(0, VC_HKI_SET_ACTIVE_WIN, {8u | 16u << 16, 200u | 640u << 16}), 0u);
  EXPECT_EQ(ch(0).window.width, 640u);
  EXPECT_EQ(ch(0).window.left, 16u);
  ch(0).reported_width = 720;
  ch(0).reported_height = 480;
  ch(0).last_width = 720;
  ch(0).last_height = 480;
  const uint32_t enabled = chip::reg_peek(vcreg::INT_ENABLE);
  ASSERT_EQ(vc(0, VC_HKI_STOP, {0}), 0u);
  EXPECT_EQ(ch(0).window.width, 0u);
  EXPECT_EQ(ch(0).window.height, 0u);
  EXPECT_EQ(ch(0).reported_width, 0u);
  EXPECT_EQ(ch(0).last_height, 0u);
  EXPECT_EQ(ch(0).danger, 3u);
  EXPECT_EQ(g_hkd_vc.md_running, 0u);
  EXPECT_EQ(chip::reg_peek(vcreg::INT_ENABLE), enabled);
}

TEST_F(VcParser, StartsOutsideTheRecordsAreRefusedBeforeAnythingChanges) {
  struct Case {
    uint32_t buffers, vbi, anc;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{9, 0, 0}, Case{4, 9, 0}, Case{4, 0, 9}, Case{0xFFFFFFFFu, 0, 0}}) {
    const VcChannel before = ch(0);
    const uint32_t enabled = chip::reg_peek(vcreg::INT_ENABLE);
    vctest::Start s;
    s.buffers = c.buffers;
    s.vbi_buffers = c.vbi;
    s.anc_buffers = c.anc;
    EXPECT_EQ(start(0, s), VC_BAD) << c.buffers << " " << c.vbi << " " << c.anc;
    EXPECT_EQ(std::memcmp(&before, &ch(0), sizeof before), 0);
    EXPECT_EQ(chip::reg_peek(vcreg::INT_ENABLE), enabled);
  }
  // A long form whose record lies outside video memory is dropped.
  EXPECT_EQ(vc_word(HKD_MSG_PAYLOAD | FRAMEHKD_TRAP << 5 | 1, {0xFFFFFFF0u}), VC_BAD);
}

TEST_F(VcParser, UnbindingDisplay1KeepsALaterStartOffItsSubcarrierPhase) {
  ASSERT_EQ(vc(0, VC_HKI_SET_DISP_INDEX, {1}), 0u);
  EXPECT_EQ(g_hkd_vc.binding[1], 0u);
  EXPECT_EQ(g_hkd_disp.display[1].sch.step, 4u);
  ASSERT_EQ(vc(0, VC_HKI_SET_DISP_INDEX, {1 | 0x10}), 0u);
  EXPECT_EQ(g_hkd_vc.binding[1], 0xFFFFu);
  g_hkd_disp.display[1].sch.reference = 77;
  g_hkd_disp.display[1].sch.control = 5;
  vctest::Start s;
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(g_hkd_disp.display[1].sch.reference, 77u);
  EXPECT_EQ(g_hkd_disp.display[1].sch.control, 5u);
  // A display above 1 is refused; a bound display is re-armed by START.
  EXPECT_EQ(vc(0, VC_HKI_SET_DISP_INDEX, {2}), VC_BAD);
  ASSERT_EQ(vc(0, VC_HKI_SET_DISP_INDEX, {0}), 0u);
  g_hkd_disp.display[0].sch.reference = 77;
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(g_hkd_disp.display[0].sch.reference, 512u);
  EXPECT_EQ(g_hkd_disp.display[0].sch.last_field, 170u);
}

TEST_F(VcParser, AdcDitherOnAnHdmiChannelRepliesOneAndWritesNoRegister) {
  vctest::Start s;
  s.source = 6;
  ASSERT_EQ(start(0, s), 0u);
  constexpr uint32_t kRecord = vctest::kArea + 0x20000;
  uint32_t* r = reinterpret_cast<uint32_t*>(vmem(kRecord));
  std::memset(r, 0, 29 * 4);
  r[5] = 3;
  r[6] = 1;
  r[7] = 1;
  for (int k = 9; k < 29; ++k) r[k] = 1;
  forget();
  kernel([] {
    hkdtest::event_tap_start();
    return 0;
  });
  ASSERT_EQ(vc(0, VC_HKI_SET_ADC_DITHER, {kRecord}), 0u);
  const auto replies = notes(VC_HKI_SET_ADC_DITHER);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload, std::vector<uint32_t>{1});
  EXPECT_TRUE(kernel([] { return hkdtest::event_tap_register_writes(0x3B00, 0x8FFF); }).empty());
  // On a VGA channel the same record programs scaler, dither and lanes.
  s.source = 1;
  ASSERT_EQ(start(0, s), 0u);
  ASSERT_EQ(vc(0, VC_HKI_SET_ADC_DITHER, {kRecord}), 0u);
  EXPECT_EQ((chip::reg_peek(vcreg::SCALER_CONTROL[0]) >> 10) & 3, 3u);
  EXPECT_EQ(chip::reg_peek(vcreg::DITHER_PATTERN), 0x2AAAAAAAu);
  EXPECT_EQ(chip::reg_peek(vcreg::ADC_DITHER_LANES), 0x1B1B1B1Bu);
  EXPECT_EQ(chip::reg_peek(vcreg::ADC_DITHER_PATTERN), 0x2AAAAAAAu);
}

// The chip library's coefficient request reaches the scaler as the long
// form and loads the golden's register words on the unit it names.
TEST_F(VcParser, TheChipLibrarysScalerCoefficientsLoadTheGolden) {
  HWL_HANDLE h = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlVc_Open(&h, ctx_, HWL_VC_NAME_1 | HWL_VC_VIDEO | HWL_VC_PORT_LBUS, kVcModeShared, &existed), 0);
  const vctest::ScalerRegisters& r = vctest::kScalerRegs[1];
  // The chip's open masked the register events: every event id on, in a
  // mask of the test's own (8,192 bytes, one bit an id).
  constexpr uint32_t kMask = vctest::kArea + 0x40000;
  std::memset(vmem(kMask), 0xFF, 8192);
  kernel([&] {
    chip::reg_write(r.control, 0x2);
    chip::reg_write(r.increment, vctest::kScalerIncrementBefore);
    chip::reg_write(r.width, vctest::kScalerWidthBefore);
    const uint32_t mask[1] = {kMask};
    EXPECT_EQ(hkd_config_event_mask_buffer(mask), 1u);
    hkdtest::event_tap_start();
    return 0;
  });
  const std::vector<int16_t> luma = vctest::scaler_block(0), chroma = vctest::scaler_block(1);
  ASSERT_EQ(
      HwlVc_SetScalerRatioCoeff(h, 0, vctest::kScalerRatio, vctest::kScalerOutputWidth, luma.data(), chroma.data()), 0);
  const std::vector<vctest::ScalerWrite> got = kernel([] { return vctest::scaler_logged(1); });
  const std::vector<vctest::ScalerWrite> want = vctest::scaler_expected_log(1, 0x06000600);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(got[i] == want[i]) << "write " << i << std::hex << ": 0x" << got[i].offset << " = 0x" << got[i].value
                                   << ", expected 0x" << want[i].offset << " = 0x" << want[i].value;
  }
  EXPECT_EQ(ch(1).scaler_on, 1u);
  EXPECT_EQ(ch(1).width, vctest::kScalerOutputWidth);
  EXPECT_TRUE(kernel([] { return vctest::scaler_logged(0); }).empty());
  HwlVc_Close(h);
}

// A channel fed by the receiver: the firmware's gamut packet reaches the
// chip library's gamut request through the connection opcode 73 made.
TEST_F(VcParser, TheChipLibrarysGamutRequestAnswersTheReceiversLastPacket) {
  HWL_HANDLE h = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlVc_Open(&h, ctx_, HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_PORT_LBUS, kVcModeShared, &existed), 0);
  ASSERT_EQ(kernel([&] { return HKI_ParseHdmiCommand(info(), 4u << 21 | HDMI_HKI_INIT << 5, nullptr); }), 0u);
  ch(0).source = 6;
  ASSERT_EQ(vc(0, VC_HKI_SOURCE_CONNECT), 0u);
  HFW_HDMI_GAMUT_INFO g{};
  for (uint32_t i = 0; i < 31; ++i) g.packet[i] = static_cast<uint8_t>(0xC0 + i);
  kernel([&] {
    HkdHdmi_Notify(info(), 0, HFW_HDMI_NOTIFY_GAMUT, &g,
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_hkd_hdmi)));
    return 0;
  });
  ASSERT_EQ(notes(VC_HKI_GET_GAMUT).size(), 1u) << "the packet was sent as notice 93";
  uint32_t* data = nullptr;
  ASSERT_EQ(HwlVc_GetGamutData(h, &data), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 28u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data + 1);
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(bytes[i], 0xC0 + i) << i;
  HwlVc_Close(h);
}

TEST_F(VcParser, UnknownAndUnsolicitedOpcodesAreOnlyLogged) {
  const VcChannel before = ch(0);
  for (uint32_t op : {4u, 12u, 15u, 27u, 28u, 31u, 40u, 54u, 71u, 77u, 94u, 200u}) {
    EXPECT_EQ(vc(0, op, {1, 2, 3}), 0u) << op;
  }
  EXPECT_EQ(std::memcmp(&before, &ch(0), sizeof before), 0);
  EXPECT_TRUE(notes().empty());
}

TEST_F(VcParser, EveryOpcodeWithPayloadsOfExtremeWordsIsSurvived) {
  vctest::Start s;
  s.mask = 7;
  ASSERT_EQ(start(0, s), 0u);
  for (uint32_t fill : {0u, 0xFFFFFFFFu, 0x0FFFFFF0u}) {
    for (uint32_t op = 1; op < 128; ++op) {
      if (op == VC_HKI_VGA_PHASE) continue;  // its word 1 is an address in the caller
      for (uint32_t channel : {0u, 1u}) {
        vc(channel, op, std::vector<uint32_t>(31, fill));
        vc(channel, op);
      }
    }
  }
  // The long form whose record claims more bytes than video memory holds.
  constexpr uint32_t kRecord = vctest::kArea + 0xF00000;
  uint32_t* rec = reinterpret_cast<uint32_t*>(vmem(kRecord));
  rec[0] = HKD_MSG_PAYLOAD | VC_COMPONENT << 21 | 25;
  rec[1] = 0xFFFFFFF0u;
  EXPECT_EQ(vc_word(HKD_MSG_PAYLOAD | FRAMEHKD_TRAP << 5 | 1, {kRecord}), VC_BAD);
  // The service still starts and captures.
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(ch(0).buffer_count, 4u);
  ch(0).drop = 0;
  capture_irq(0x1);
  EXPECT_EQ(vctest::queued().size(), 1u);
}

TEST_F(VcParser, TheVbiDataFormatIsKeptAndAnswered) {
  ASSERT_EQ(vc(1, VC_HKI_SET_DATA_FORMAT_VBI, {1}), 0u);
  EXPECT_EQ(vc_vbi_data_format[1], 1u);
  EXPECT_EQ(chip::reg_peek(vcreg::VBI_FORMAT[1]) & 0xD00u, 0x100u);
  forget();
  const uint32_t get = vctest::VcBoard::word(1, VC_HKI_GET_DATA_FORMAT_VBI, 0, false) | 3u << 27;
  ASSERT_EQ(vc_word(get), 0u);
  const auto r = notes(VC_HKI_GET_DATA_FORMAT_VBI);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].word, (get & ~0x1Fu) | HKD_MSG_PAYLOAD | 1);
  EXPECT_EQ(r[0].payload, std::vector<uint32_t>{1});
}

}  // namespace
