// Capture buffers, formats and rectangles: what the operations store, what
// they program into the unit and what they refuse.
#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/models/video/capture_model.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_regs.h"

namespace {

using vctest::messages_of;

// Claims name 0 together with video, VBI, ANC and the port, so one handle reaches the setters of
// each buffer kind used below.
constexpr uint32_t kAll = HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_VBI | HWL_VC_ANC | HWL_VC_PORT_LBUS;
constexpr uint32_t kStart0 = 0x3B50;
constexpr uint32_t kCc0 = 0x3B58;
// The low two bits are the slot indicator that go_to_slot reads; bit 0x100 tells the field the
// raster is in.
constexpr uint32_t kStatus0 = 0x3B70;

class VcBuffers : public vctest::CaptureBoard {
 protected:
  // An unchecked cast that exposes stored state directly, such as the buffer count left after a
  // refused call. Pass it only a handle that open() returned.
  static VcInstance* instance(HWL_HANDLE h) { return static_cast<VcInstance*>(h); }
  // The unit's capture type field as a test sets it.
  static void set_type(uint32_t type) {
    // The call writes through this pointer; the tests have no use for the value, so it is dropped.
    uint32_t ext = 0;
    VcSetCaptureType(0, 0, type, &ext);
  }
  // Runs the unit's raster on until its slot indicator shows `slot`.
  static void go_to_slot(uint32_t slot) {
    // Unsigned wrap and the mask give the distance forward round the four slots: from 3 to 2 it is
    // (2 - 3) & 3 = 3 fields, and 0 when the slot is already showing.
    const uint32_t fields = (slot - (reg(kStatus0) & 3u)) & 3u;
    // The raster moves on only while the unit runs. Stopping it again afterwards holds the slot
    // still for the lookup that follows.
    set_reg(kStart0, kVcStartRunning);
    pc::advance(fields * chip::capture::kCaptureDefaultLines * chip::capture::kCaptureDefaultLineNs);
    set_reg(kStart0, 0);
  }
};

TEST_F(VcBuffers, PlanarSetsNeedTheirRoomAndPackedBuffersTheirAlignment) {
  HWL_HANDLE h = open(kAll);
  // Two planar buffers of 480 lines at pitch 1440 follow each other in a
  // plane: they need 1440 x 480 x 2 = 1,382,400 bytes of it.
  ASSERT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, 0x100000, 0x800000, 1382400, 1382400, 1440, 1440, 2, 480),
            0);
  VcInstance* in = instance(h);
  EXPECT_EQ(in->VideoBufferCount, 2u);
  // One buffer takes 1440 x 480 = 691,200 bytes, so the second starts that far into each plane.
  EXPECT_EQ(in->Plane1Buffers[1], 0x100000u + 1440 * 480);
  EXPECT_EQ(in->Plane2Buffers[1], 0x800000u + 1440 * 480);
  uint32_t o1 = 0, o2 = 0, s1 = 0, s2 = 0, p1 = 0, p2 = 0, n = 0, height = 0;
  ASSERT_EQ(HwlVc_GetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, &o1, &o2, &s1, &s2, &p1, &p2, &n, &height), 0);
  EXPECT_EQ((std::vector<uint32_t>{o1, o2, s1, s2, p1, p2, n, height}),
            (std::vector<uint32_t>{0x100000, 0x800000, 1382400, 1382400, 1440, 1440, 2, 480}));
  // One byte less in plane 1: refused, the count 0, the geometry kept.
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, 0x100000, 0x800000, 1382399, 1382400, 1440, 1440, 2, 480),
            27);
  EXPECT_EQ(in->VideoBufferCount, 0u);
  // The sizes are stored before the room is checked, so after a refusal the instance shows the new
  // size next to a count of 0.
  EXPECT_EQ(in->Plane1Size, 1382399u);
  EXPECT_TRUE(console_.contains("(requires 1382400 bytes) exceeds the given plane1 size of 1382399 bytes"));
  // Plane 2 the same, one byte short.
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, 0x100000, 0x800000, 1382400, 1382399, 1440, 1440, 2, 480),
            27);
  // Plane 1 fits exactly this time, which lets the check get as far as plane 2.
  EXPECT_TRUE(console_.contains("(requires 1382400 bytes) exceeds the given plane2 size of 1382399 bytes"));
  // Eight buffers of a 240-line field at pitch 768 fit a plane of 8 x 768 x 240 bytes.
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, 0x100000, 0x400000, 8 * 768 * 240, 8 * 768 * 240, 768, 768,
                                   8, 240),
            0);
  EXPECT_EQ(in->VideoBufferCount, 8u);
  // Each buffer takes 768 x 240 = 184,320 bytes, so the last of eight starts 1,290,240 bytes into
  // its plane.
  EXPECT_EQ(in->Plane2Buffers[7], 0x400000u + 7 * 768 * 240);
  // A single planar buffer is refused even with 1 GiB in each plane: 27 covers a count out of
  // range as well as a plane that is too small.
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, 0, 0, 1u << 30, 1u << 30, 1440, 1440, 1, 480), 27);
  // The buffer kind decides the result: ANC buffers cannot be planar and give 25, an unknown kind
  // gives 7. The getter below also answers 7 for one-shot buffers, although the setter takes them.
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_ANC_BUFFER, 0, 0, 0, 0, 0, 0, 2, 0), 25);
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, 3, 0, 0, 0, 0, 0, 0, 2, 0), 7);
  EXPECT_EQ(HwlVc_GetPlanarBuffers(h, HWL_VC_ONESHOT_BUFFER, &o1, &o2, &s1, &s2, &p1, &p2, &n, &height), 7);
  EXPECT_EQ(HwlVc_GetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, &o1, nullptr, &s1, &s2, &p1, &p2, &n, &height), 1);

  // Packed buffers: eight aligned ones pass, nine are too many, an address
  // ending in 0x40 is refused with the count unchanged.
  uint32_t eight[9];
  for (uint32_t i = 0; i < 9; ++i) eight[i] = 0x200000 + i * 0x80000;
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, eight, 8, 1440), 0);
  EXPECT_EQ(HwlVc_SetVideoBuffers(h, eight, 9, 1440), 27);
  // 0x300040 is a multiple of 64 but not of 128. The loop stores 0x300000, stops at the second
  // address and never reaches 0x310000.
  const uint32_t skewed[3] = {0x300000, 0x300040, 0x310000};
  EXPECT_EQ(HwlVc_SetVideoBuffers(h, skewed, 3, 1440), 7);
  EXPECT_TRUE(console_.contains("HwlVc_SetVideoBuffers: Buffer addresses must be 128-byte aligned.\r\n"));
  uint32_t got[8] = {}, count = 0, pitch = 0;
  ASSERT_EQ(HwlVc_GetVideoBuffers(h, got, &count, &pitch), 0);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(got[0], 0x300000u) << "the addresses before the bad one are stored";
  // Entry 2 still holds 0x200000 + 2 x 0x80000 = 0x300000 from the earlier call, so a refused call
  // leaves a mix of new and old addresses under the old count.
  EXPECT_EQ(got[2], eight[2]);
  EXPECT_EQ(pitch, 1440u);
  // Packed buffers have no second plane, so its entry reads 0 even after the planar calls above.
  EXPECT_EQ(in->Plane2Buffers[0], 0u);

  // A unit opened for VBI only has no video buffers to set.
  HWL_HANDLE vbi = open(HWL_VC_NAME_1 | HWL_VC_VBI);
  // Missing VBI or video rights and a null handle are told apart: 0x14000002 for a unit opened
  // without video, 3 for no handle.
  EXPECT_EQ(HwlVc_SetVideoBuffers(vbi, eight, 2, 1440), 0x14000002);
  EXPECT_EQ(HwlVc_SetVideoBuffers(nullptr, eight, 2, 1440), 3);
  EXPECT_EQ(HwlVc_Close(vbi), 0);
}

TEST_F(VcBuffers, VbiAndAncBuffersAndTheBufferTheUnitLastCompleted) {
  HWL_HANDLE h = open(kAll);
  const uint32_t anc[5] = {0x10000, 0x20000, 0x30000, 0x40000, 0x50000};
  ASSERT_EQ(HwlVc_SetANCBuffers(h, anc, 5, 7, 9), 0);
  uint32_t got[8] = {}, count = 0;
  ASSERT_EQ(HwlVc_GetANCBuffers(h, got, &count), 0);
  EXPECT_EQ(count, 4u) << "an odd count is rounded down";
  EXPECT_EQ(instance(h)->AncParamA, 7u);
  EXPECT_EQ(instance(h)->AncParamB, 9u);
  EXPECT_EQ(HwlVc_SetANCBuffers(h, anc, 1, 0, 0), 27);
  EXPECT_EQ(HwlVc_SetVbiBuffers(h, anc, 9), 27);

  const uint32_t vbi[3] = {0x700000, 0x710000, 0x720000};
  ASSERT_EQ(HwlVc_SetVbiBuffers(h, vbi, 3), 0);
  ASSERT_EQ(HwlVc_GetVbiBuffers(h, got, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(got[2], vbi[2]);
  // The unit writes the first buffer: the third is the last completed.
  set_reg(0x3B3C, vbi[0]);
  // The buffers expected below hold for this field, so the test stops here if the raster is in the
  // other one.
  ASSERT_EQ(reg(kStatus0) & 0x100u, 0u) << "the raster is at an even field";
  uint32_t current = 0;
  ASSERT_EQ(HwlVc_GetCurrentVbiBuffer(h, &current), 0);
  // The step back wraps round the three buffers: writing index 0 means index 2 was completed last,
  // and writing index 2 means index 1.
  EXPECT_EQ(current, vbi[2]);
  set_reg(0x3B3C, vbi[2]);
  ASSERT_EQ(HwlVc_GetCurrentVbiBuffer(h, &current), 0);
  EXPECT_EQ(current, vbi[1]);
  // This address matches none of the three buffers, so no predecessor can be named.
  set_reg(0x3B3C, 0x123400);
  EXPECT_EQ(HwlVc_GetCurrentVbiBuffer(h, &current), 0x14000006);

  // The video buffer the slot indicator names, by capture type.
  const uint32_t video[4] = {0x100000, 0x200000, 0x300000, 0x400000};
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, video, 4, 1440), 0);
  const struct {
    // 0xAAAA marks a case in which the call succeeds without writing an address: type 4 at slot 1
    // names no completed buffer.
    uint32_t type, slot, expected;
  } cases[] = {{3, 2, video[2]}, {3, 3, video[3]}, {4, 2, video[2]}, {4, 1, 0xAAAA}, {1, 1, video[1]}};
  for (const auto& c : cases) {
    set_type(c.type);
    // After the first case the steps are 1, 3, 3 and 0 fields, for slots 2, 3, 2, 1 and 1.
    go_to_slot(c.slot);
    // Set afresh for each case, so that an untouched output cannot pass for the previous answer.
    uint32_t address = 0xAAAA;
    ASSERT_EQ(HwlVc_GetCurrentVideoBuffer(h, &address), 0);
    EXPECT_EQ(address, c.expected) << "type " << c.type << " slot " << c.slot;
  }
  EXPECT_EQ(HwlVc_GetCurrentVideoBuffer(h, nullptr), 1);
}

TEST_F(VcBuffers, SwitchModesNeedBuffersForTheCaptureTypeAndAlignmentsFollowTheConsumer) {
  HWL_HANDLE h = open(kAll);
  EXPECT_EQ(HwlVc_SetVideoBuffSwitchMode(h, HWL_VC_BUFF_DOUBLE), 0x14000004) << "no buffers at all";
  const uint32_t video[4] = {0x100000, 0x200000, 0x300000, 0x400000};
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, video, 2, 1440), 0);
  set_type(1);
  EXPECT_EQ(HwlVc_SetVideoBuffSwitchMode(h, HWL_VC_BUFF_DOUBLE), 0);
  uint32_t mode = 0;
  ASSERT_EQ(HwlVc_GetVideoBuffSwitchMode(h, &mode), 0);
  EXPECT_EQ(mode, 2u);
  // The register does not hold the mode number itself: double reads back as 2 from the getter but
  // sits as 1 in bits 7 and 8.
  EXPECT_EQ((reg(kCc0) >> 7) & 3u, 1u);
  set_type(3);
  // The two buffers that were enough for type 1 are too few for type 3. The type is read at the
  // time of the call, so changing it can turn an accepted mode into a refused one.
  EXPECT_EQ(HwlVc_SetVideoBuffSwitchMode(h, HWL_VC_BUFF_DOUBLE), 0x14000004);
  EXPECT_EQ(HwlVc_SetVideoBuffSwitchMode(h, 4), 7);
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, video, 3, 1440), 0);
  EXPECT_EQ(HwlVc_SetVideoBuffSwitchMode(h, HWL_VC_BUFF_TRIPLE), 0);
  ASSERT_EQ(HwlVc_SetCaptureType(h, 5), 0);
  // Three buffers are still set, so it is type 5 that rules the mode out here, with 7 instead of
  // the 0x14000004 for missing buffers.
  EXPECT_EQ(HwlVc_SetVideoBuffSwitchMode(h, HWL_VC_BUFF_TRIPLE), 7);
  EXPECT_TRUE(console_.contains("HwlVc_SetVideoBuffSwitchMode: Invalid\r\n"));

  // For the overlay the alignment depends on the type passed in, while HWL_DISP and component 0
  // get 4 in the cases here. HWL_VC is refused with 2 and the output stays 0.
  const struct {
    uint32_t component, type;
    int result;
    uint32_t alignment;
  } cases[] = {{HWL_OVL, 1, 0, 4096}, {HWL_OVL, 3, 0, 128}, {HWL_OVL, 2, 0, 4},
               {HWL_DISP, 1, 0, 4},   {0, 3, 0, 4},         {HWL_VC, 1, 2, 0}};
  for (const auto& c : cases) {
    uint32_t alignment = 0;
    EXPECT_EQ(HwlVc_GetDataAlignment(h, c.component, c.type, &alignment), c.result);
    EXPECT_EQ(alignment, c.alignment) << c.component << "/" << c.type;
  }
}

TEST_F(VcBuffers, FormatsRectanglesAndTheModeRecordGoWhereTheyBelong) {
  HWL_HANDLE h = open(kAll);
  // Video and stream formats live in the unit, the VBI format on the kernel side.
  ASSERT_EQ(HwlVc_SetVideoFormat(h, 11), 0);
  uint32_t value = 0;
  ASSERT_EQ(HwlVc_GetVideoFormat(h, &value), 0);
  EXPECT_EQ(value, 11u);
  EXPECT_EQ(HwlVc_SetVideoFormat(h, 13), 7);
  ASSERT_EQ(HwlVc_SetStreamFormat(h, 3), 0);
  // The stored surface format is a translation of the public one: 3 becomes 6, and the getter
  // turns it back into 3.
  EXPECT_EQ(instance(h)->SurfaceFormat, 6u);
  ASSERT_EQ(HwlVc_GetStreamFormat(h, &value), 0);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(HwlVc_SetStreamFormat(h, 0), 7);
  EXPECT_EQ(HwlVc_Set10to8BitConversion(h, 2), 7);
  // Dropping earlier messages makes the count of one below refer to this call alone.
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_SetVbiFormat(h, 22), 0);
  ASSERT_EQ(messages_of(VC_HKI_SET_DATA_FORMAT_VBI).size(), 1u);
  // The kernel side counts VBI formats from a base 20 lower: 22 goes out as 2, and a reply of 1
  // comes back as 21.
  EXPECT_EQ(messages_of(VC_HKI_SET_DATA_FORMAT_VBI)[0].payload[0], 2u);
  EXPECT_EQ(HwlVc_SetVbiFormat(h, 19), 7);
  // The reply has to be scripted before the getter asks. Its header carries the payload flag, the
  // message word and the number of payload words, here 1.
  vctest::script_reply(VC_HKI_GET_DATA_FORMAT_VBI, kHkdPayloadFlag | VcMessageWord(0, VC_HKI_GET_DATA_FORMAT_VBI) | 1,
                       {1});
  ASSERT_EQ(HwlVc_GetVbiFormat(h, &value), 0);
  EXPECT_EQ(value, 21u);

  // Rectangles round-trip while stopped; a running unit keeps them.
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{22, 8, 480, 720}), 0);
  ASSERT_EQ(HwlVc_SetVbiRectangle(h, HWL_RECT{10, 0, 12, 720}), 0);
  HWL_RECT r{};
  ASSERT_EQ(HwlVc_GetVideoRectangle(h, &r), 0);
  EXPECT_EQ((std::vector<uint32_t>{r.top, r.left, r.height, r.width}), (std::vector<uint32_t>{22, 8, 480, 720}));
  ASSERT_EQ(HwlVc_GetVbiRectangle(h, &r), 0);
  EXPECT_EQ((std::vector<uint32_t>{r.top, r.left, r.height, r.width}), (std::vector<uint32_t>{10, 0, 12, 720}));
  set_reg(kStart0, kVcStartRunning);
  // The result is 0 although nothing is stored, so a caller learns of the refusal only from the
  // console line or by reading the rectangle back.
  EXPECT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{0, 0, 100, 100}), 0);
  EXPECT_TRUE(console_.contains("Error: VC must be stopped to call HwlVc_SetVideoRectangle.\r\n"));
  ASSERT_EQ(HwlVc_GetVideoRectangle(h, &r), 0);
  EXPECT_EQ(r.height, 480u);
  const uint32_t width = 64;
  EXPECT_EQ(HwlVc_SetANCWidth(h, &width), 0);
  ASSERT_EQ(HwlVc_GetANCWidth(h, &value), 0);
  EXPECT_NE(value, width) << "not while running";
  // A null width is reported even while the unit runs, and with 6 where other null pointers in
  // these tests give 1.
  EXPECT_EQ(HwlVc_SetANCWidth(h, nullptr), 6);
  set_reg(kStart0, 0);

  // The mode record: each member by its flag; a multi-buffer change goes
  // to the kernel side; a conversion mode above 2 is refused.
  const HwlVcCaptureMode mode{0x2 | 0x4 | 0x8, 1, 1, 1, 3};
  // Conversion mode 3 fails the call, but the flagged members before it have already taken effect,
  // as the checks below show. A refused record is not rolled back.
  EXPECT_EQ(HwlVc_SetCaptureMode(h, &mode), 7);
  EXPECT_EQ(instance(h)->Planar, 0u) << "flag bit 0 clear";
  EXPECT_EQ(instance(h)->MultiBufferModeEn, 1u);
  EXPECT_NE(reg(kCc0) & kVcCcOption, 0u);
  ASSERT_EQ(messages_of(VC_HKI_SET_MULTI_BUFFER_MODE).size(), 1u);
  EXPECT_EQ(messages_of(VC_HKI_SET_MULTI_BUFFER_MODE)[0].payload[0], 1u);
  EXPECT_EQ(HwlVc_SetCaptureMode(h, nullptr), 1);
}

TEST_F(VcBuffers, OneShotsAncPacketsAndGamutDataComeFromTheirRecords) {
  HWL_HANDLE h = open(kAll);
  // The one-shot calls below pass 0 for pitch and height and take both from this video layout, so
  // it must be set first.
  ASSERT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, 0x100000, 0x400000, 1u << 22, 1u << 22, 1440, 1440, 2, 480),
            0);
  EXPECT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_ONESHOT_BUFFER, 0x900000, 0xA00000, 1u << 22, 1u << 22, 0, 0, 5, 0), 27);
  ASSERT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_ONESHOT_BUFFER, 0x900000, 0xA00000, 1u << 22, 1u << 22, 0, 0, 2, 0), 0);
  VcInstance* in = instance(h);
  EXPECT_EQ(in->OneShotPlane1Buffers[1], 0x900000u + 480 * 1440) << "laid out like the video buffers";
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_OneShotTrigger(h, 1), 0);
  const auto shots = messages_of(VC_HKI_ONE_SHOT);
  ASSERT_EQ(shots.size(), 1u);
  // Guards the comparison below, which reads six payload words.
  ASSERT_EQ(shots[0].count, 6u);
  EXPECT_EQ((std::vector<uint32_t>(shots[0].payload, shots[0].payload + 6)),
            (std::vector<uint32_t>{0, 0xA00000, 0x900000, 0xA00000, 1, 1}));
  uint32_t status = 0;
  ASSERT_EQ(HwlVc_GetOneShotTriggerStatus(h, &status), 0);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(in->OneShotPlane1Size, 0u) << "a finished one-shot gives its window back";
  // The first shot carried the addresses of entry 0. Clearing entry 1 is enough for the next
  // trigger to be refused.
  in->OneShotPlane2Buffers[1] = 0;
  EXPECT_EQ(HwlVc_OneShotTrigger(h, 1), 7) << "a plane-2 address is needed with the flag";

  // ANC packets: bytes and halves of each reply word.
  vctest::script_reply(VC_HKI_GET_ANC_INFO, kHkdPayloadFlag | VcMessageWord(0, VC_HKI_GET_ANC_INFO) | 9,
                       {2, 0x11223344, 0x55667788, 0, 0, 0, 0, 0, 0});
  HwlVcAncInfo info{};
  ASSERT_EQ(HwlVc_GetANCInfo(h, &info), 0);
  // The first reply word is the packet count, so packet 1 comes from the third: 0x55667788 splits
  // into 0x88, 0x77 and the upper half 0x5566.
  EXPECT_EQ(info.count, 2u);
  EXPECT_EQ((std::vector<uint32_t>{info.low[1], info.second[1], info.high[1]}),
            (std::vector<uint32_t>{0x88, 0x77, 0x5566}));
  // Gamut data: the length byte and the bytes after it.
  vctest::script_reply(VC_HKI_GET_GAMUT_DATA, kHkdPayloadFlag | VcMessageWord(0, VC_HKI_GET_GAMUT_DATA) | 8,
                       {0x03020103, 0x04, 0, 0, 0, 0, 0, 0});
  uint32_t* gamut = nullptr;
  ASSERT_EQ(HwlVc_GetGamutData(h, &gamut), 0);
  // The caller gets a pointer into the instance, not a copy: the length comes first and the bytes
  // follow it, so the pointer must not be freed.
  ASSERT_EQ(gamut, &in->GamutDataLength);
  EXPECT_EQ(gamut[0], 3u);
  // The bytes are taken from the low end up: 0x03020103 gives length 3, then 1, 2 and 3. The 0x04
  // in the next word lies beyond that length.
  EXPECT_EQ((std::vector<uint32_t>{in->GamutData[0], in->GamutData[1], in->GamutData[2]}),
            (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
