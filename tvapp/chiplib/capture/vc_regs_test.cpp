// The capture units' register layer on the chip model: the routines'
// fields, the programming tables (input sources, port modes, colour
// conversion, per-type programming), the buffer slots, the memory priority
// and protection, interrupt kinds, the buffer switch check, the colour-
// conversion matrix, the line measurement and the default scaler filters.
#include <array>
#include <cstring>

#include "platform/chip/models/video/capture_model.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/capture/vc_scaler.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using namespace vctest;

constexpr uint32_t bit(uint32_t n) { return 1u << n; }
constexpr uint32_t kIc0 = 0x3B4C, kIc1 = 0x3BBC, kCc0 = 0x3B58, kSc0 = 0x3C60, kIss0 = 0x3C10;

class VcRegisters : public CaptureBoard {};

TEST_F(VcRegisters, PortModesSetTheirBitsAndKeepTheOnesTheirTableLeaves) {
  struct Case {
    uint32_t mode;
    uint32_t before;  // input control
    uint32_t after;
    uint32_t stream;  // capture control bits 23-24
  };
  const uint32_t all =
      bit(1) | bit(2) | bit(3) | bit(4) | bit(11) | bit(12) | bit(13) | bit(14) | bit(16) | bit(17) | bit(20) | bit(21);
  // clang-format off
  const uint32_t others = bit(0) | bit(6) | bit(24) | bit(28);  // never touched by a port mode
  const Case cases[] = {
      {1, all | others, others | bit(2) | bit(3), 1},  // keeps the bus bits
      {2, bit(17) | others, others | bit(17) | bit(1) | bit(2) | bit(4), 1},  // keeps the RGB bit
      {2, others, others | bit(1) | bit(2) | bit(4), 1},
      {4, all, bit(1) | bit(3), 3},
      {8, bit(3), bit(1) | bit(2) | bit(11) | bit(16) | bit(17), 2},
      {16, 0, bit(1) | bit(3) | bit(4) | bit(11) | bit(16) | bit(17), 2},
      {17, all, bit(1) | bit(3) | bit(4) | bit(11), 2},
      {18, bit(17), bit(1) | bit(3) | bit(4) | bit(11) | bit(16), 2},  // clears the RGB bit
      {19, 0, bit(1) | bit(3) | bit(11), 2},
      {20, bit(12) | bit(14), bit(1) | bit(3), 2},
      {21, 0, bit(1) | bit(2) | bit(11) | bit(16), 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    set_reg(kIc0, c.before);
    set_reg(kCc0, 0x3u << 23 | bit(29));
    EXPECT_EQ(VcSetCapturePortMode(0, 0, c.mode, 0), 0);
    EXPECT_EQ(reg(kIc0), c.after) << "mode " << c.mode;
    EXPECT_EQ((reg(kCc0) >> 23) & 3u, c.stream) << "mode " << c.mode;
  }
  // Bit 29 of capture control: set by modes 8 and 16, left by the others.
  set_reg(kCc0, 0);
  VcSetCapturePortMode(0, 0, 16, 0);
  EXPECT_NE(reg(kCc0) & bit(29), 0u);
  set_reg(kCc0, 0);
  VcSetCapturePortMode(0, 0, 17, 0);
  EXPECT_EQ(reg(kCc0) & bit(29), 0u);
  // Unit 1 has its own register.
  set_reg(kIc1, 0);
  VcSetCapturePortMode(0, 1, 4, 0);
  EXPECT_EQ(reg(kIc1), bit(1) | bit(3));
  EXPECT_EQ(VcSetCapturePortMode(0, 2, 4, 0), 7);
}

TEST_F(VcRegisters, AnUnknownPortModeWritesNothingButStillSetsTheSyncPolaritiesOfTheFormatIndex) {
  struct Case {
    uint32_t index;
    uint32_t polarity;  // bits 8-10 after
  };
  // clang-format off
  const Case cases[] = {{14, bit(10)}, {83, bit(10)}, {23, bit(8) | bit(9) | bit(10)}, {97, bit(8) | bit(9) | bit(10)},
                        {79, bit(8) | bit(10)}, {84, bit(9) | bit(10)}, {54, bit(8) | bit(9)}};
  // clang-format on
  for (const Case& c : cases) {
    set_reg(kIc0, bit(8) | bit(9) | bit(2));
    set_reg(kCc0, 0x12345678);
    console_.clear();
    EXPECT_EQ(VcSetCapturePortMode(0, 0, 3, c.index), 0) << c.index;
    EXPECT_TRUE(console_.contains("HwlVc_SetCaptureMode got unknown port mode\r\n"));
    EXPECT_EQ(reg(kCc0), 0x12345678u);
    EXPECT_EQ(reg(kIc0), bit(2) | c.polarity) << "index " << c.index << " leaves every other bit";
  }
  // A known mode applies them too.
  set_reg(kIc0, 0);
  VcSetCapturePortMode(0, 0, 1, 79);
  EXPECT_EQ(reg(kIc0) & (bit(8) | bit(9) | bit(10)), bit(8) | bit(10));
}

TEST_F(VcRegisters, InputSourcesProgramTheirPathAndReadBack) {
  struct Case {
    uint32_t source;
    uint32_t scaler;  // scaler control bits 0-1
    uint32_t before;  // input control
    uint32_t set;     // bits that must be set afterwards
    uint32_t clear;   // bits that must be clear afterwards
    uint32_t path;    // input source select bits 16-18
    uint32_t reads;   // the source read back
  };
  const uint32_t ones = 0xFFFFFFFFu;
  const Case cases[] = {
      {1, 0, ones, bit(28) | bit(20), bit(2) | bit(3) | bit(17) | bit(7) | bit(29), 2, 3},
      {3, 0, 0, bit(28) | bit(20), bit(29), 2, 3},
      {2, 0, ones & ~(bit(28) | bit(29)), bit(2) | bit(17), bit(7) | bit(28) | bit(29), 0, 2},
      {4, 0, ones, bit(29) | bit(16) | bit(17) | bit(20) | bit(1), bit(2) | bit(3) | bit(31) | bit(28), 3, 4},
      {5, 1, ones, bit(29) | bit(1) | bit(7) | bit(16) | bit(20), bit(2) | bit(3) | bit(4) | bit(17) | bit(31), 3, 5},
      {5, 0, ones, bit(29) | bit(1) | bit(20) | bit(31), bit(2) | bit(3) | bit(4) | bit(16) | bit(17) | bit(7), 3, 5},
      {6, 0, bit(17), bit(28) | bit(29) | bit(3) | bit(11) | bit(16) | bit(17), bit(2) | bit(4) | bit(20) | bit(21), 4,
       6},
      {6, 0, bit(2) | bit(16), bit(28) | bit(29) | bit(3) | bit(11) | bit(20), bit(2) | bit(4) | bit(16) | bit(17), 4,
       6},
  };
  for (const Case& c : cases) {
    set_reg(kSc0, c.scaler);
    set_reg(kIc0, c.before);
    set_reg(kIss0, 0x7u << 16 | 0x3C);
    set_reg(kCc0, c.source == 6 && c.before == bit(17) ? 0 : bit(29));
    ASSERT_EQ(VcSetCapPortInpSrc(0, 0, c.source), 0);
    const uint32_t ic = reg(kIc0);
    EXPECT_EQ(ic & c.set, c.set) << "source " << c.source << std::hex << " ic " << ic;
    EXPECT_EQ(ic & c.clear, 0u) << "source " << c.source << std::hex << " ic " << ic;
    EXPECT_EQ(reg(kIss0), c.path << 16 | 0x3C) << "source " << c.source;
    uint32_t back = 0;
    ASSERT_EQ(VcGetInputSource(0, 0, &back), 0);
    EXPECT_EQ(back, c.reads) << "source " << c.source;
  }
  // Source 4 sets the video-format bit first; source 6 follows the RGB bit.
  set_reg(kCc0, 0);
  VcSetCapPortInpSrc(0, 0, 4);
  EXPECT_NE(reg(kCc0) & bit(29), 0u);
  set_reg(kIc0, 0);
  VcSetCapPortInpSrc(0, 0, 6);
  EXPECT_EQ(reg(kCc0) & bit(29), 0u) << "YUV input";
  // Out of range: nothing written.
  set_reg(kIc0, 0x5A5A5A5A);
  EXPECT_EQ(VcSetCapPortInpSrc(0, 0, 7), 7);
  EXPECT_EQ(VcSetCapPortInpSrc(0, 0, 0), 7);
  EXPECT_EQ(reg(kIc0), 0x5A5A5A5Au);
  EXPECT_EQ(VcSetCapPortInpSrc(0, 2, 1), 27);
}

TEST_F(VcRegisters, ColourConversionModesFollowTheClassesOfTheTwoSpaces) {
  struct Case {
    uint32_t in, out;
    int result;
    uint32_t bits;  // scaler control bits 0, 1, 12, 21, 22 afterwards
  };
  // clang-format off
  const Case cases[] = {
      {1, 1, 0, bit(1) | bit(21)},   {7, 7, 0, bit(1)},           {8, 2, 0, bit(0) | bit(12)},
      {1, 3, 0, bit(0) | bit(12) | bit(21) | bit(22)},             {7, 5, 0, 0},
      {5, 4, 0, bit(1) | bit(12)},   {5, 5, 0, bit(1)},           {2, 4, 0, bit(0)},
      {3, 5, 0, 0},                  {2, 1, 7, 0x5A5A5A5A},       {1, 7, 7, 0x5A5A5A5A},
      {6, 2, 7, 0x5A5A5A5A},         {2, 9, 7, 0x5A5A5A5A},
  };
  // clang-format on
  const uint32_t managed = bit(0) | bit(1) | bit(12) | bit(21) | bit(22);
  for (const Case& c : cases) {
    set_reg(kSc0, 0x5A5A5A5A);
    EXPECT_EQ(VcSetColorConvMode(0, 0, c.in, c.out), c.result) << c.in << "->" << c.out;
    if (c.result == 0) {
      EXPECT_EQ(reg(kSc0) & managed, c.bits) << c.in << "->" << c.out;
      EXPECT_EQ(reg(kSc0) & ~managed, 0x5A5A5A5Au & ~managed);
    } else {
      EXPECT_EQ(reg(kSc0), 0x5A5A5A5Au) << "nothing written";
    }
  }
  // Class (0, 0) adds bits 1 and 12 for input source 5.
  set_reg(kIc0, bit(29));  // source field 2, not RGB: 5
  set_reg(kSc0, 0);
  EXPECT_EQ(VcSetColorConvMode(0, 0, 4, 2), 0);
  EXPECT_EQ(reg(kSc0), bit(0) | bit(1) | bit(12));
  EXPECT_EQ(VcSetColorConvMode(0, 3, 1, 1), 21);
}

TEST_F(VcRegisters, PerTypeProgrammingSetsTheTenToEightBitHandling) {
  struct Case {
    uint32_t type, source, scaler, conversion, convert;
    int result;
    uint32_t reg_offset, mask, value;
  };
  const Case cases[] = {
      {HWL_VC_VBI, 1, 0, 0, 1, 0, kIc0, bit(26), 0},
      {HWL_VC_VBI, 1, 0, 0, 0, 0, kIc0, bit(26), bit(26)},
      {HWL_VC_ANC, 6, 0, 0, 0, 0, kIc0, bit(27), bit(27)},
      {HWL_VC_VIDEO, 2, 1, 0, 0, 0, kSc0, 0xF00, 0xF00},  // active, no conversion: sources 1-3 set 8-11
      {HWL_VC_VIDEO, 5, 1, 0, 0, 0, kSc0, 0xF00, 0x300},  // sources 4-6 set 8-9
      {HWL_VC_VIDEO, 5, 1, 0, 1, 0, kSc0, 0xF00, 0},      // both: cleared
      {HWL_VC_VIDEO, 1, 0, 2, 0, 0, kSc0, 0xF00, 0xF00},  // conversion mode 2 is active
      {HWL_VC_VIDEO, 1, 0, 0, 1, 0, kSc0, 0xF00, 0xF00},  // inactive, conversion on
      {HWL_VC_VIDEO, 1, 0, 0, 0, 0, kSc0, 0xF00, 0},
      {HWL_VC_VIDEO, 1, 0, 3, 1, 7, kSc0, 0xF00, 0xA00},  // refused, written back unchanged
      {3, 1, 0, 0, 1, 7, kIc0, bit(26), 0},
  };
  for (const Case& c : cases) {
    set_reg(kIc0, 0);
    set_reg(kSc0, c.scaler | 0xA00);
    set_reg(0x3CE0, 0xFF);
    EXPECT_EQ(VcProgramType(0, 0, c.type, c.source, c.conversion, c.convert), c.result) << c.type << "/" << c.source;
    EXPECT_EQ(reg(c.reg_offset) & c.mask, c.value) << c.type << "/" << c.source << "/" << c.conversion;
    EXPECT_EQ(reg(0x3CE0), 0xF3u) << "output format bits 1-3 = 001";
  }
  // Another source only sets the output format.
  set_reg(kIc0, 0);
  set_reg(0x3CE0, 0);
  EXPECT_EQ(VcProgramType(0, 0, HWL_VC_VBI, 9, 0, 0), 0);
  EXPECT_EQ(reg(kIc0), 0u);
  EXPECT_EQ(reg(0x3CE0), 2u);
  uint32_t on = 9;
  set_reg(kIc0, bit(27));
  EXPECT_EQ(VcGet10To8(0, 0, HWL_VC_ANC, &on), 0);
  EXPECT_EQ(on, 0u);
  EXPECT_EQ(VcGet10To8(0, 0, HWL_VC_VBI, &on), 0);
  EXPECT_EQ(on, 1u);
}

TEST_F(VcRegisters, VideoBuffersLandInTheirSlots) {
  VcInstance in{};
  in.VideoBufferCount = 3;
  in.Plane1Buffers[0] = 0x100000;
  in.Plane1Buffers[1] = 0x200000;
  in.Plane1Buffers[2] = 0x300000;
  in.Plane1Pitch = 1440;
  set_reg(kCc0, 0);  // capture type 1
  for (uint32_t s = 0; s < 4; ++s) set_reg(0x3B20 + 4 * s, 0xDEAD);
  ASSERT_EQ(VcProgramVideoBuffers(0, 0, &in, 0x10, 0x10), 0);
  EXPECT_EQ(reg(0x3B20), 0x100010u);
  EXPECT_EQ(reg(0x3B28), 0x200010u) << "buffer 1 in slot 2";
  EXPECT_EQ(reg(0x3B24), 0x300010u) << "buffer 2 in slot 1";
  EXPECT_EQ(reg(0x3B2C), 0xDEADu) << "slot 3 unused";
  EXPECT_EQ(reg(0x3B30), 1440u);
  EXPECT_EQ(reg(0x3C00), 0u) << "packed: no plane 2";
  // Five buffers use four slots; planar buffers fill plane 2 too.
  in.VideoBufferCount = 5;
  in.Plane1Buffers[3] = 0x400000;
  in.Plane1Buffers[4] = 0x500000;
  in.Planar = 1;
  for (uint32_t k = 0; k < 5; ++k) in.Plane2Buffers[k] = 0x800000 + k;
  ASSERT_EQ(VcProgramVideoBuffers(0, 1, &in, 0, 0), 0);
  EXPECT_EQ(reg(0x3B90), 0x100000u);
  EXPECT_EQ(reg(0x3B98), 0x200000u);
  EXPECT_EQ(reg(0x3B94), 0x300000u);
  EXPECT_EQ(reg(0x3B9C), 0x400000u);
  EXPECT_EQ(reg(0x3D90), 0x800000u);
  EXPECT_EQ(reg(0x3D98), 0x800001u);
  EXPECT_EQ(reg(0x3D94), 0x800002u);
  EXPECT_EQ(reg(0x3D9C), 0x800003u);
  // Capture type 4 weaves the fields; the pitch doubles once, however often.
  uint32_t ext = 0;
  VcSetCaptureType(0, 0, 4, &ext);
  in.VideoBufferCount = 2;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(VcProgramVideoBuffers(0, 0, &in, 0, 0), 0);
    EXPECT_EQ(reg(0x3B20), 0x100000u);
    EXPECT_EQ(reg(0x3B24), 0x200000u);
    EXPECT_EQ(reg(0x3B28), 0x100000u + 1440);
    EXPECT_EQ(reg(0x3B2C), 0x200000u + 1440);
    EXPECT_EQ(reg(0x3B30), 2880u) << "round " << round;
    EXPECT_EQ(in.Plane1Pitch, 2880u);
  }
  set_reg(kCc0, 3u << 4);
  EXPECT_EQ(VcProgramVideoBuffers(0, 0, &in, 0, 0), 27) << "a capture type the unit cannot report";
}

TEST_F(VcRegisters, MemoryProtectionSpansTheBuffersOrSwitchesOffForASingleOne) {
  VcInstance in{};
  set_reg(0x3B74, bit(15));
  ASSERT_EQ(VcUpdateMemoryProtection(0, 0, &in), 0);
  EXPECT_EQ(reg(0x3B74), 0x7FFFu | bit(15) | bit(31)) << "no buffer: an empty window, on";

  in.VideoBufferCount = 3;
  in.Plane1Buffers[0] = 0x1000000;
  in.Plane1Buffers[1] = 0x1080000;
  in.Plane1Buffers[2] = 0x1100000;
  set_reg(0x3B74, 0);
  ASSERT_EQ(VcUpdateMemoryProtection(0, 0, &in), 0);
  const uint32_t first = 0x1000000 >> 14, last = (0x1180000 - 1) >> 14;
  EXPECT_EQ(reg(0x3B74), first | last << 16 | bit(31));
  // One VBI buffer: protection off, whatever the video buffers say.
  in.VbiBufferCount = 1;
  in.VbiBuffers[0] = 0x2000000;
  console_.clear();
  ASSERT_EQ(VcUpdateMemoryProtection(0, 0, &in), 0);
  EXPECT_EQ(reg(0x3B74) & bit(31), 0u);
  EXPECT_TRUE(console_.contains("VcUpdateMemoryProtection not possible because NumVbiBuffers==1.\n"));
  EXPECT_TRUE(console_.contains("VcSetMemProtect=01000000:0117ffff Dis\n")) << console_.text();
  // Planes with sizes take the place of the buffers; the window is capped.
  in.VbiBufferCount = 0;
  in.Planar = 1;
  in.Plane1Offset = 0x100000;
  in.Plane1Size = 0x4000;
  in.Plane2Offset = 0x3FFFC000;
  in.Plane2Size = 0x8000;
  ASSERT_EQ(VcUpdateMemoryProtection(0, 1, &in), 0);
  EXPECT_EQ(reg(0x3BE4), (0x100000u >> 14) | (0x1FFFC000u >> 14) << 16 | bit(31));
}

TEST_F(VcRegisters, InterruptKindsMapToTheirStatusBits) {
  EXPECT_EQ(VcInterruptBits(0, 0x0001 | 0x0002, 1), bit(0) | bit(2));
  EXPECT_EQ(VcInterruptBits(0, 0x000F, 3), bit(0) | bit(1) | bit(2) | bit(3));
  EXPECT_EQ(VcInterruptBits(0, 0x000F, 4), bit(0) | bit(2));
  EXPECT_EQ(VcInterruptBits(0, 0x000F, 0), 0u) << "no valid capture type";
  EXPECT_EQ(VcInterruptBits(1, 0x3310, 0), (bit(6) | bit(4) | bit(5) | bit(7) | bit(8)) << 16);
  EXPECT_EQ(VcInterruptSlot(0x2000), 8);
  EXPECT_EQ(VcInterruptSlot(0x20), -1);
  // Subscribed on the process's own queue with the unit's dispatcher and
  // the process context as its user data.
  auto subscription = [&](uint32_t mask) -> const FwIrqClient* {
    for (const FwIrqClientTable& t : context_->frame->irq_tables.table) {
      for (const FwIrqClient& c : t.entry) {
        if (c.queue && c.status_reg == kVcIntStatusReg && c.mask == mask) return &c;
      }
    }
    return nullptr;
  };
  ASSERT_EQ(VcRegisterInterrupt(context_, 1, 0x0001 | 0x2000, 5), 0);
  const FwIrqClient* c = subscription(bit(16) | bit(24));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->callback, Hwl_CallBackFunc1);
  EXPECT_EQ(c->user_data, static_cast<void*>(context_));
  EXPECT_EQ(c->block, 0u);
  EXPECT_EQ(VcRegisterInterrupt(context_, 0, 0x0004, 1), 0) << "no bits: no call";
  EXPECT_EQ(subscription(bit(2)), nullptr);
  EXPECT_EQ(VcUnregisterInterrupt(context_, 1, 0x0001 | 0x2000, 5), 0);
  EXPECT_EQ(subscription(bit(16) | bit(24)), nullptr);
  EXPECT_EQ(VcRegisterInterrupt(context_, 2, 0x0001, 5), 0);
}

TEST_F(VcRegisters, TheBufferSwitchCheckCountsBuffersForTheCaptureType) {
  struct Case {
    uint32_t mode, buffers, type;
    int result;
  };
  // clang-format off
  const Case cases[] = {{1, 1, 3, 0x14000004}, {1, 1, 1, 0}, {2, 1, 1, 0x14000004}, {2, 3, 3, 0x14000004},
                        {2, 4, 3, 0},          {3, 2, 3, 0x14000004}, {3, 3, 3, 0}, {3, 8, 1, 7}, {4, 8, 3, 7}};
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(VcCheckBufferSwitch(c.mode, c.buffers, c.type), c.result) << c.mode << "/" << c.buffers << "/" << c.type;
  }
}

TEST_F(VcRegisters, FieldRoutinesWriteTheirBitsOnlyAndRefuseAnOtherUnit) {
  // Capture types, with the extended type 5.
  uint32_t ext = 7, type = 0;
  set_reg(kCc0, 0);
  VcSetCaptureType(0, 0, 5, &ext);
  EXPECT_EQ(ext, 1u);
  EXPECT_EQ(reg(kCc0), bit(4) | bit(16));
  ASSERT_EQ(VcGetCaptureType(0, 0, ext, &type), 0);
  EXPECT_EQ(type, 5u);
  VcSetCaptureType(0, 0, 2, &ext);
  EXPECT_EQ(ext, 0u);
  ASSERT_EQ(VcGetCaptureType(0, 0, 0, &type), 0);
  EXPECT_EQ(type, 2u);
  set_reg(kCc0, 3u << 4);
  EXPECT_EQ(VcGetCaptureType(0, 0, 0, &type), 27);
  // Switching types off clears the running bit with the last one.
  set_reg(kCc0, bit(0) | bit(12) | bit(13));
  set_reg(0x3B50, 0x11);
  VcSwitchTypesOff(0, 0, HWL_VC_VIDEO | HWL_VC_VBI);
  EXPECT_EQ(reg(0x3B50), 0x11u);
  EXPECT_EQ(VcGetEnabledTypes(0, 0), HWL_VC_ANC);
  VcSwitchTypesOff(0, 0, HWL_VC_ANC);
  EXPECT_EQ(reg(0x3B50), 0x01u);
  VcSwitchTypesOn(0, 0, HWL_VC_VBI);
  EXPECT_EQ(reg(kCc0), bit(13));
  EXPECT_EQ(VcCheckRunning(0, 0), 18);
  // The multi-buffer mode refuses while the unit runs.
  console_.clear();
  EXPECT_EQ(VcSetMultiBufferModeEn(0, 0, 1), 18);
  EXPECT_TRUE(
      console_.contains("VcSetMultiBufferModeEn: Must stop ALL capture modes before changing MultiBufferMode.\r\n"));
  VcClearRunning(0, 0);
  EXPECT_EQ(VcSetMultiBufferModeEn(0, 0, 1), 0);
  EXPECT_EQ(reg(0x3CD0) & 1u, 1u);
  EXPECT_EQ(reg(0x3B68), bit(8));
  // The first-field range: stream format 3 only, 12 bits of each position kept.
  set_reg(kCc0, 0);
  EXPECT_EQ(VcSetFirstFieldRange(0, 0, 0x1234, 800, 1), 0x14000003);
  VcSetStreamFormat(0, 0, 3);
  EXPECT_EQ(VcSetFirstFieldRange(0, 0, 0x4000, 800, 1), 10);
  ASSERT_EQ(VcSetFirstFieldRange(0, 0, 0x1234, 800, 1), 0);
  EXPECT_EQ(reg(0x3B78), 0x234u << 4 | 800u << 16 | bit(31));
  uint32_t start = 0, end = 0, enable = 0;
  ASSERT_EQ(VcGetFirstFieldRange(0, 0, &start, &end, &enable), 0);
  EXPECT_EQ(start, 0x234u);
  EXPECT_EQ(end, 800u);
  EXPECT_EQ(enable, 1u);
  // Windows.
  VcSetVideoRectangle(0, 1, HWL_RECT{20, 8, 480, 720});
  EXPECT_EQ(reg(0x3BA4), 20u | 499u << 16);
  EXPECT_EQ(reg(0x3BA8), 8u | 720u << 16);
  using Window = std::array<uint16_t, 4>;  // top, left, height, width
  auto window = [](const HWL_RECT& w) { return Window{w.top, w.left, w.height, w.width}; };
  HWL_RECT r{};
  VcGetVideoRectangle(0, 1, &r);
  EXPECT_EQ(window(r), (Window{20, 8, 480, 720}));
  VcSetVbiRectangle(0, 0, HWL_RECT{0, 5, 0, 100});
  EXPECT_EQ(reg(0x3B44), 0u);
  EXPECT_EQ(reg(0x3B48), 5u | 105u << 16);
  // The VBI getter: height 0 when the last line equals the first, width the end less the first.
  r = HWL_RECT{9, 9, 9, 9};
  VcGetVbiRectangle(0, 0, &r);
  EXPECT_EQ(window(r), (Window{0, 5, 0, 100}));
  VcSetVbiRectangle(0, 1, HWL_RECT{10, 8, 12, 704});
  VcGetVbiRectangle(0, 1, &r);
  EXPECT_EQ(window(r), (Window{10, 8, 12, 704}));
  // No unit 2, and no record to fill: the windows are left as they were.
  HWL_RECT kept{1, 2, 3, 4};
  VcGetVbiRectangle(0, 2, &kept);
  VcGetVideoRectangle(0, 2, &kept);
  EXPECT_EQ(window(kept), (Window{1, 2, 3, 4}));
  VcGetVbiRectangle(0, 0, nullptr);
  VcGetVideoRectangle(0, 0, nullptr);
  // Priority, capture clock, detected polarity.
  EXPECT_EQ(VcSetCapPortsPriority(0, 0, 3), 27);
  ASSERT_EQ(VcSetCapPortsPriority(0, 1, 2), 0);
  EXPECT_EQ(reg(0x3B00) >> 22 & 3u, 2u);
  ASSERT_EQ(VcSetCapClk(0, 1, 11), 0);
  uint32_t clk = 0;
  ASSERT_EQ(VcGetCapClk(0, 1, &clk), 0);
  EXPECT_EQ(clk, 11u);
  EXPECT_EQ((VyrCore_ReadPllReg(0, 18) >> 8) & 0xF, 11u);
  set_reg(kIss0, bit(5) | bit(4));
  uint32_t h = 0, v = 0;
  ASSERT_EQ(VcGetDetectedSyncPolarity(0, 0, &h, &v), 0);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(v, 255u);
  // An other unit is refused without a write.
  const uint32_t cc = reg(kCc0);
  EXPECT_EQ(VcSetCaptureType(0, 2, 1, &ext), 0);
  EXPECT_EQ(VcSetPlanarAndOption(0, 2, 1, 1), 27);
  EXPECT_EQ(VcSetPortWidth16(0, 2, 1), 7);
  EXPECT_EQ(VcGetPortWidth16(0, 2, &h), 27);
  EXPECT_EQ(VcSetSyncPolarity(0, 2, 1, 1), 21);
  EXPECT_EQ(VcGetAncPitch(0, 2), 896u);
  EXPECT_EQ(VcGetOneShotAddress(0, 2, &h), 10);
  EXPECT_EQ(VcWriteRegister(0, 2, kCc0, 0), 0);
  EXPECT_EQ(reg(kCc0), cc);
}

// The down-scale ratios: a ratio r (1, 2 or 4) writes r / 2 into bits 19-20 (horizontal) or 21-22 (vertical); 0
// leaves its field; no other bit changes.
TEST_F(VcRegisters, DownScaleRatiosWriteHalfTheRatioIntoTheirOwnTwoBits) {
  const struct {
    uint32_t horizontal, vertical;
    uint32_t field_h, field_v;  // what the fields hold after, from 3 in both
  } kCases[] = {{1, 1, 0, 0}, {2, 4, 1, 2}, {4, 2, 2, 1}, {0, 2, 3, 1}, {4, 0, 2, 3}, {0, 0, 3, 3}};
  constexpr uint32_t kFields = 0xFu << 19;
  for (const uint32_t around : {0u, ~kFields}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::Message() << c.horizontal << " x " << c.vertical << ", around " << around);
      set_reg(kCc0, around | kFields);
      EXPECT_EQ(VcSetDownScaleRatio(0, 0, c.horizontal, c.vertical), 0);
      EXPECT_EQ(reg(kCc0), around | c.field_h << 19 | c.field_v << 21);
    }
  }
}

TEST_F(VcRegisters, TheMemoryPriorityFavoursTheLargerVolumeWhileBothUnitsRun) {
  set_reg(0x3B34, 0 | 99u << 16);  // 100 lines
  set_reg(0x3B38, 720u << 16);
  set_reg(0x3BA4, 0 | 199u << 16);  // 200 lines
  set_reg(0x3BA8, 360u << 16);
  set_reg(0x3B00, 3u << 22);
  VcUpdateCapturePriority(0, 0);
  EXPECT_EQ(reg(0x3B00), 0u) << "unit 1 idle";
  set_reg(0x3BC0, 0x10);
  set_reg(0x3BC8, 1);
  VcUpdateCapturePriority(0, 0);
  EXPECT_EQ(reg(0x3B00) >> 22, 0u) << "equal volumes";
  set_reg(kIc0, kVcIc444);  // unit 0's pixels are twice as large
  VcUpdateCapturePriority(0, 0);
  EXPECT_EQ(reg(0x3B00) >> 22, 1u);
  set_reg(0x3BA4, 0 | 399u << 16);  // unit 1: 400 lines of 360 pixels
  VcUpdateCapturePriority(0, 1);
  EXPECT_EQ(reg(0x3B00) >> 22, 0u) << "unit 0 idle at unit 1's start";
  set_reg(0x3B50, 0x10);
  set_reg(kCc0, 1);
  set_reg(0x3BBC, kVcIc444);
  VcUpdateCapturePriority(0, 1);
  EXPECT_EQ(reg(0x3B00) >> 22, 2u);
}

// The routines that read where a running unit is, on the model's raster.
TEST_F(VcRegisters, TheCurrentBufferFieldAndLineFollowTheRunningUnit) {
  constexpr uint64_t kLine = chip::capture::kCaptureDefaultLineNs;
  constexpr uint64_t kField = kLine * chip::capture::kCaptureDefaultLines;
  set_reg(0x3B3C, 0xA000);
  set_reg(0x3B40, 0xB000);
  VcSwitchTypesOn(0, 0, HWL_VC_VIDEO | HWL_VC_VBI);
  pc::advance(kField + 40 * kLine + 10);
  uint32_t slot = 0, field = 0, vbi = 0, line = 0;
  ASSERT_EQ(VcGetCurrentVideoBuffer(0, 0, &slot), 0);
  ASSERT_EQ(VcGetCurrentField(0, 0, &field), 0);
  ASSERT_EQ(VcGetCurrentVbiBuffer(0, 0, &vbi), 0);
  ASSERT_EQ(VcGetCurrentLine(0, 0, &line), 0);
  EXPECT_EQ(slot, 2u) << "slot 1, one-hot";
  EXPECT_EQ(field, 1u);
  EXPECT_EQ(vbi, 0xB000u);
  EXPECT_EQ(line, 40u);
  pc::advance(2 * kField);
  ASSERT_EQ(VcGetCurrentVideoBuffer(0, 0, &slot), 0);
  EXPECT_EQ(slot, 8u);
  ASSERT_EQ(VcGetCurrentVbiBuffer(0, 0, &vbi), 0);
  EXPECT_EQ(vbi, 0xB000u);
  VcSwitchTypesOff(0, 0, HWL_VC_VIDEO | HWL_VC_VBI);
  EXPECT_EQ(VcCheckRunning(0, 0), 0);
  EXPECT_EQ(VcGetCurrentLine(0, 3, &line), 27);
}

TEST_F(VcRegisters, OneShotAndAncProgramming) {
  set_reg(kCc0, 0);
  VcProgramOneShotMultiBuffer(0, 0, 0x111000, 0x222000, 1);
  EXPECT_EQ(reg(0x3B24), 0x111000u);
  EXPECT_EQ(reg(0x3B2C), 0u);
  EXPECT_EQ(reg(0x3C04), 0x222000u);
  EXPECT_EQ(reg(kCc0) & bit(6), 0u);
  EXPECT_NE(reg(0x3CD0) & bit(29), 0u);
  EXPECT_EQ(reg(0x3B50) & 1u, 1u) << "the start request";
  VcProgramOneShotMultiBuffer(0, 0, 0x111000, 0x222000, 2);
  EXPECT_NE(reg(kCc0) & bit(6), 0u);
  EXPECT_EQ(reg(0x3CD0) & bit(29), 0u);
  uint32_t status = 0;
  VcSetOneShotAddress(0, 0, 0x4000);
  ASSERT_EQ(VcGetOneShotStatus(0, 0, &status), 0);
  EXPECT_EQ(status, 4u) << "pending";
  VcSetOneShotAddress(0, 0, 0);
  ASSERT_EQ(VcGetOneShotStatus(0, 0, &status), 0);
  EXPECT_EQ(status, 1u);
  // ANC buffers: two at least, the second one first.
  VcInstance in{};
  in.AncBufferCount = 1;
  EXPECT_EQ(VcSetAncBuffers(0, 1, &in), 27);
  in.AncBufferCount = 2;
  in.AncBuffers[0] = 0x500000;
  in.AncBuffers[1] = 0x600000;
  in.AncParamB = 0xFFFF;
  in.AncParamA = 0x1234;
  set_reg(0x3BF0, 0xFFFF0000);
  ASSERT_EQ(VcSetAncBuffers(0, 1, &in), 0);
  EXPECT_EQ(reg(0x3BCC), 0x600000u);
  EXPECT_EQ(reg(0x3BD0), 0x500000u);
  EXPECT_EQ(reg(0x3BF0), 0xFFFF1FFFu) << "13 bits of the pitch";
  EXPECT_EQ(VcGetAncPitch(0, 1), 0x1FFFu);
  uint32_t width = 0;
  ASSERT_EQ(VcGetAncWidth(0, 1, &width), 0);
  EXPECT_EQ(width, 0x234u);
}

TEST_F(VcRegisters, TheColourMatrixIsLaidOutInFixedPoint) {
  EXPECT_EQ(Vc_FloatToFixed(1.0f, 2, 9), 0x200u);
  EXPECT_EQ(Vc_FloatToFixed(-1.0f, 2, 9), 0xE00u);
  EXPECT_EQ(Vc_FloatToFixed(0.5f, 10, 3), 4u);
  EXPECT_EQ(Vc_FloatToFixed(-0.5f, 2, 9), 0xF00u);
  EXPECT_EQ(Vc_FloatToFixed(0.0009765625f, 2, 9), 1u) << "half a step rounds away from zero";
  EXPECT_EQ(Vc_FloatToFixed(-0.0009765625f, 2, 9), 0xFFFu);
  EXPECT_EQ(Vc_FloatToFixed(1e30f, 2, 9), 0xFFFu) << "far out of range keeps the low bits of the clamp";
  const float c[9] = {1.0f, 0.5f, -0.25f, 1.5f, -1.0f, 0.0f, 0.125f, -2.0f, 1.998046875f};
  const float o[3] = {16.0f, -128.0f, 0.5f};
  const uint32_t i[3] = {0x7FF, 0x800 | 5, 64};
  const uint32_t l[6] = {16, 235, 16, 240, 0xFFFF, 1};
  ASSERT_EQ(VcSetColorConvMatrix(0, 1, c, o, i, l), 0);
  const uint32_t e = 0x3E00;
  EXPECT_EQ(reg(e - 12), 0x7FFu);
  EXPECT_EQ(reg(e - 8), 5u) << "11 bits";
  EXPECT_EQ(reg(e - 4), 64u);
  EXPECT_EQ(reg(e), 0x200u | 0x040u << 16);        // c0, c6
  EXPECT_EQ(reg(e + 4), 0x080u | 0x300u << 16);    // o0, c3
  EXPECT_EQ(reg(e + 8), 0x100u | 0xC00u << 16);    // c1, c7
  EXPECT_EQ(reg(e + 12), 0x3C00u | 0xE00u << 16);  // o1 = -128 in 14 bits, c4
  EXPECT_EQ(reg(e + 16), 0xF80u | 0x3FFu << 16);   // c2, c8
  EXPECT_EQ(reg(e + 20), 0x004u | 0x000u << 16);   // o2, c5
  EXPECT_EQ(reg(e + 24), 16u | 235u << 16);
  EXPECT_EQ(reg(e + 28), 16u | 240u << 16);
  EXPECT_EQ(reg(e + 32), 0x7FFu | 1u << 16);
  EXPECT_EQ(VcSetColorConvMatrix(0, 0, nullptr, o, i, l), 1);
  EXPECT_EQ(VcSetColorConvMatrix(0, 2, c, o, i, l), 21);
}

TEST_F(VcRegisters, AUnitsFirstProgrammingClearsItsRegistersAndSetsTheBusMode) {
  for (uint32_t off = 0x3B20; off <= 0x3B6C; off += 4) set_reg(off, 0xFFFFFFFF);
  set_reg(kSc0, 3);
  VcInstance in{};
  in.Plane1Size = 9;
  in.VgaTaskStopped = 0;
  VcFirstProgramming(0, 0, 1, 3, 8, &in);
  EXPECT_EQ(reg(0x3B50), 0u);
  EXPECT_EQ(reg(kIc0), 8u);
  EXPECT_EQ(reg(kCc0), 0x810010u);
  for (uint32_t off : {0x3B20u, 0x3B2Cu, 0x3B30u, 0x3B34u, 0x3B38u, 0x3B3Cu, 0x3B40u, 0x3B44u, 0x3B48u, 0x3B5Cu,
                       0x3B60u, 0x3B64u, 0x3B68u, 0x3B6Cu, 0x3C60u}) {
    EXPECT_EQ(reg(off), 0u) << std::hex << off;
  }
  EXPECT_EQ(reg(0x3B54), 0xFFFFFFFFu & ~0xFFF0000u) << "the line position is not touched (its line is the model's)";
  EXPECT_EQ(in.TransferCharacteristics, 6u);
  EXPECT_EQ(in.VgaTaskStopped, 1u);
  EXPECT_EQ(in.VgaPhaseDetectValue, 32u);
  EXPECT_EQ(in.Plane1Size, 0u);
  uint32_t type = 0;
  ASSERT_EQ(VcGetCaptureType(0, 0, 0, &type), 0);
  EXPECT_EQ(type, 3u) << "capture type field 1";
  uint32_t stream = 0;
  ASSERT_EQ(VcGetStreamFormat(0, 0, &stream), 0);
  EXPECT_EQ(stream, 2u);
}

// The line measurement polls the running unit's slot on the model's raster.
TEST_F(VcRegisters, TheLineMeasurementReadsTheLineAtTwoSlotChanges) {
  // Sleeps move the manual clock, as the time they stand for.
  VyrCore_HostSetSleeper([](uint32_t us) { pc::advance(static_cast<uint64_t>(us) * 1000); });
  chip::capture::set_timing(1, 63'556, 262);  // a 16.65 ms field: 1 ms polls see it
  chip::capture::set_hdelay(1, 0x45);
  set_reg(0x3BC8, bit(13));  // VBI only, stopped
  set_reg(0x3BC4, 0x0000'0123);
  uint32_t result[3] = {};
  ASSERT_EQ(VcMeasureLine(0, 1, result), 0);
  EXPECT_EQ(result[0], 0x45u) << "the horizontal delay of measurement mode";
  EXPECT_LE(result[1], 16u) << "read within a poll of the field's start";
  EXPECT_LE(result[2], 16u);
  EXPECT_EQ(reg(0x3BC8), bit(13)) << "capture control restored";
  EXPECT_EQ(reg(0x3BC0), 0u) << "capture start restored";
  EXPECT_EQ(reg(0x3BC4) & 0xF000u, 0u) << "measurement mode off again";
  // Unit 0 polls every 100 us: 1.7 ms never see a 16 ms field change.
  chip::capture::set_timing(0, 63'556, 262);
  EXPECT_EQ(VcMeasureLine(0, 0, result), 27);
  // A short field, 1 ms.
  chip::capture::set_timing(0, 10'000, 100);
  ASSERT_EQ(VcMeasureLine(0, 0, result), 0);
  EXPECT_LE(result[1], 10u);
  VyrCore_HostSetSleeper([](uint32_t) {});
}

}  // namespace
