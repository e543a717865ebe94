// The IEEE 1394 link control on the host board: the strap check, the link
// block's two register fields after open and for each control request, one
// open at a time across the chip's processes, and the handle checks.
#include "tvapp/chiplib/ieee1394/hwl_1394.h"

#include <gtest/gtest.h>

#include <memory>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace {

constexpr uint32_t kStrapReg = 0x880;  // status register 0: bit 0 the link block
constexpr uint32_t kTiming = 0x888;
constexpr uint32_t kLink = 0x7A38;
// Set around the fields under test, so a write that spills over its mask shows up.
constexpr uint32_t kTimingOthers = 0xABCD0000u;  // bits of 0x888 beyond the timing word
constexpr uint32_t kLinkOthers = 0x00C0FFEEu;    // bits of 0x7A38 other than 24

// Starts each test with the strap set and both registers holding values that an open has to
// change, so a skipped write is as visible as a stray one.
class Link1394 : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_board(manual_clock()));
    chip::reg_poke(kStrapReg, chip::reg_peek(kStrapReg) | 1u);
    // 0x1234 is neither of the two timing words the link code writes, so finding it later proves
    // that nothing was written.
    chip::reg_poke(kTiming, kTimingOthers | 0x1234);
    // Bit 24 starts set because a finished open leaves it clear.
    chip::reg_poke(kLink, kLinkOthers | 1u << 24);
  }
  void TearDown() override { end_board(); }
  static uint32_t timing() { return chip::reg_peek(kTiming) & 0x7FFF; }
  static uint32_t link_bit() { return chip::reg_peek(kLink) >> 24 & 1; }
  uint32_t* owner() const { return HwlFramex1394Owner(context_->frame); }
};

TEST_F(Link1394, OpenChecksItsKindAndTheStrapBeforeWritingAnything) {
  // A non-null start value shows that a refused open sets the handle to null itself.
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(0x1234);
  EXPECT_EQ(Hwl1394_Open(&h, context_, 2), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(Hwl1394_Open(&h, nullptr, 1), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(Hwl1394_Open(nullptr, context_, 1), HWL_ERROR_NULL_POINTER);
  // Takes away the strap bit that SetUp put in, leaving the kind and context valid so that only
  // the strap can refuse.
  chip::reg_poke(kStrapReg, chip::reg_peek(kStrapReg) & ~1u);
  EXPECT_EQ(Hwl1394_Open(&h, context_, 1), 21);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(chip::reg_peek(kTiming), kTimingOthers | 0x1234) << "nothing written";
  EXPECT_EQ(chip::reg_peek(kLink), kLinkOthers | 1u << 24);
  EXPECT_EQ(owner()[1], 0u);
}

TEST_F(Link1394, AnOpenLinkRunsAtTheFastTimingWithBit24Clear) {
  HWL_HANDLE h = nullptr;
  ASSERT_EQ(Hwl1394_Open(&h, context_, 1), 0);
  auto* rec = static_cast<Hwl1394Handle*>(h);
  EXPECT_EQ(rec->kind, 1u);
  EXPECT_EQ(rec->typeWord, 0x01000000u);
  EXPECT_EQ(rec->context, context_);
  // Open passes through 0xA01 first; the fast word shows that its later control requests ran too.
  EXPECT_EQ(timing(), 0xFFFu);
  EXPECT_EQ(link_bit(), 0u);
  EXPECT_EQ(chip::reg_peek(kTiming) & ~0x7FFFu, kTimingOthers) << "only the timing word changes";
  EXPECT_EQ(chip::reg_peek(kLink) & ~(1u << 24), kLinkOthers);
  EXPECT_EQ(owner()[0], 1u);
  EXPECT_EQ(owner()[1], 1u);
  EXPECT_EQ(Hwl1394_Close(h), 0);
}

TEST_F(Link1394, ASecondOpenIsRefusedAndLeavesTheOpenLinkAlone) {
  HWL_HANDLE h = nullptr;
  ASSERT_EQ(Hwl1394_Open(&h, context_, 1), 0);
  HWL_HANDLE again = reinterpret_cast<HWL_HANDLE>(0x1234);
  // The refusal must come before the timing write in the open, or the running link would fall back
  // to 0xA01.
  EXPECT_EQ(Hwl1394_Open(&again, context_, 1), 23);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(timing(), 0xFFFu) << "the open link keeps its timing word";

  // Another process of the chip is refused the same way.
  const int child = vyrtest::run_in_child(
      [](void*) -> int {
        // The child has a context and handle record of its own, so its refusal can only come from
        // the ownership record in the shared frame. Exit code 100 tells a failed chip open from a
        // wrong result, which gives 1.
        HwlProcessContext* ctx = chiptest::open_chip_as_own_process();
        if (!ctx) return 100;
        HWL_HANDLE x = reinterpret_cast<HWL_HANDLE>(0x1234);
        const int r = Hwl1394_Open(&x, ctx, 1);
        HwlClose(ctx);
        return r == 23 && x == nullptr ? 0 : 1;
      },
      nullptr);
  EXPECT_EQ(child, 0);
  // Neither the refused open nor the child's chip close may disturb the parent's link.
  EXPECT_EQ(timing(), 0xFFFu);

  EXPECT_EQ(Hwl1394_Close(h), 0);
  EXPECT_EQ(owner()[0], 0u);
  EXPECT_EQ(owner()[1], 0u);
  EXPECT_EQ(Hwl1394_Close(h), HWL_ERROR_INVALID_HANDLE) << "closed already";
  EXPECT_EQ(Hwl1394_Open(&again, context_, 1), 0);
  // The record is embedded in the process context, so a reopen hands out the same address.
  EXPECT_EQ(again, h) << "one handle record per process";
  EXPECT_EQ(Hwl1394_Close(again), 0);
}

TEST_F(Link1394, ControlRequests) {
  HWL_HANDLE h = nullptr;
  ASSERT_EQ(Hwl1394_Open(&h, context_, 1), 0);
  // The rows run in order on one open link, and the expected registers carry over: {1, 1} sets the
  // bit, {2, 1} leaves it set, and {0, 0} then clears it and slows the timing.
  struct Case {
    uint32_t selector;
    uint32_t value;
    int result;
    uint32_t timing;
    uint32_t bit;
  } cases[] = {
      {0, 2, 7, 0xFFF, 0},                        // no write
      {5, 0, 21, 0xFFF, 0},                       // no such selector
      {1, 1, 0, 0xFFF, 1},  {2, 1, 0, 0xFFF, 1},  // no write
      {0, 0, 0, 0xA01, 0},  {1, 2, 7, 0xA01, 0}, {0, 1, 0, 0xFFF, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hwl1394_Control(h, c.selector, c.value), c.result) << c.selector << "/" << c.value;
    EXPECT_EQ(timing(), c.timing) << c.selector << "/" << c.value;
    EXPECT_EQ(link_bit(), c.bit) << c.selector << "/" << c.value;
  }
  // The last row left the bit set, so this clear shows that SetOption really reaches the control
  // request.
  EXPECT_EQ(Hwl1394_SetOption(h, 1, 0), 0);
  EXPECT_EQ(link_bit(), 0u);
  EXPECT_EQ(Hwl1394_Control(nullptr, 0, 0), HWL_ERROR_INVALID_HANDLE);
  ASSERT_EQ(Hwl1394_Close(h), 0);
  EXPECT_EQ(Hwl1394_Control(h, 0, 0), HWL_ERROR_INVALID_HANDLE);
  // Selector 0 with value 0 would have written 0xA01 had the handle been accepted.
  EXPECT_EQ(timing(), 0xFFFu) << "a closed handle writes nothing";
}

TEST_F(Link1394, RegisterFields) {
  chip::reg_poke(0x7A00, 0xFFFF0000u);
  // 3 << 20 is 0x00300000, which replaces the F in the masked digit and leaves the other bits as
  // they were.
  Hwl1394_SetRegField(0, 0x7A00, 0x3, 0x00F00000u, 20);
  EXPECT_EQ(chip::reg_peek(0x7A00), 0xFF3F0000u);
  // 0x1FF << 20 reaches past the mask; only 0x00F00000 of it is kept.
  Hwl1394_SetRegField(0, 0x7A00, 0x1FF, 0x00F00000u, 20);
  EXPECT_EQ(chip::reg_peek(0x7A00), 0xFFFF0000u) << "the value is cut to the mask";
}

}  // namespace
