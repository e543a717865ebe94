// Image-correction instances: open and close across processes, sharing,
// the kernel messages' words, the connection to a display behind a
// scaler, the bypass instance and the overlay's converter sets.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/ic/ic_cm.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/ic/ic_testing.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace {

using ictest::Message;

// Runs image correction on a test board and judges it by the instance record in the shared frame,
// the journal of messages sent to the kernel side, and the console text. A typical test opens an
// instance, clears the journal, makes a call and compares messages and record fields with the
// expected ones. Expected converter tables come from the calculator itself, so the tests check
// which table and kind are sent, not the arithmetic. Setup empties the journal, the steps and the
// console once the board is up, so that bring-up leaves nothing for a test to count.
class IcInstances : public ictest::IcBoard {
 protected:
  void SetUp() override {
    IcBoard::SetUp();
    ictest::clear_messages();
    steps::clear();
    console_.clear();
  }
  // The COL_CON message carries {table, kind, the computation layer's table}.
  static void expect_table(const Message& m, uint32_t table, uint32_t kind, const IcColConTable& t) {
    // A fatal assertion leaves this helper but not the calling test. It still guards the payload
    // reads below: two leading words and the table make fourteen.
    ASSERT_EQ(m.id(), static_cast<uint32_t>(HKI_IC_PC_COL_CON));
    ASSERT_EQ(m.count, 14u);
    EXPECT_EQ(m.payload[0], table);
    EXPECT_EQ(m.payload[1], kind);
    EXPECT_EQ(std::memcmp(m.payload + 2, t.word, sizeof t.word), 0) << "table " << table;
  }
  IcColConTable fixed_table(uint32_t table, uint32_t index) const {
    // The calculator clears the integer RGB offsets in the block it is given, so a fresh default
    // block is made for each call.
    ictest::DefaultBlock b;
    IcColConTable t{};
    EXPECT_EQ(HfwIcpc_GetColConValuesFixed(&context_->chip_info, table, index, &b.params, &t), 0);
    return t;
  }
};

std::vector<uint32_t> ids(const std::vector<Message>& m) {
  std::vector<uint32_t> out;
  for (const Message& x : m) out.push_back(x.id());
  return out;
}

// Results that the child process writes into a shared mapping, since its ordinary variables do not
// reach the parent.
struct ChildResult {
  uint32_t existed, open_count, mutex_made;
};

// Chip open hands image correction the overlay's entries it calls.
TEST_F(IcInstances, ChipOpenRegistersTheOverlaysEntries) {
  const IcOverlayOps* ops = Ic_OverlayOps();
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->check_restriction, &OvlIc_CheckRestriction);
  EXPECT_EQ(ops->connect_through_ic_locked, &Ovl_ConnectThroughIcLocked);
  EXPECT_EQ(ops->refresh_background_colour, &Ovl_RefreshBackgroundColour);
}

TEST_F(IcInstances, FirstOpenResetsTheKernelSideAndAnotherProcessSeesTheInstance) {
  chip::reg_poke(0x6500, 0x5);  // colour management on, as a previous user left it
  // Seven is neither of the two answers, so the zero below proves that the open wrote the flag.
  uint32_t existed = 7;
  HWL_HANDLE ic = open_ic(HWL_PRI_IC1, HWL_MODE_SHARED, &existed);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(existed, 0u);
  const auto first = ictest::messages();
  EXPECT_EQ(ids(first), (std::vector<uint32_t>{HKI_IC_INIT, HKI_IC_DC_RESET, HKI_IC_DC_RESET_HIST, HKI_IC_PC_RESET}));
  for (const Message& m : first) {
    EXPECT_EQ(m.name(), 1u);
    EXPECT_EQ(m.ovl_index(), 0u);
    EXPECT_FALSE(m.has_payload());
  }
  const IcInstance* in = instance(1);
  EXPECT_EQ(in->open_count, 1u);
  EXPECT_EQ(in->dnc3_capable, 1u);
  EXPECT_EQ(in->display_slot, kIcNone);
  EXPECT_EQ(in->pc.dwContrast, 50.0);
  EXPECT_EQ(in->pc.stChromaticity.WhiteAdjust, 2u);
  EXPECT_EQ(chip::reg_peek(0x6500) & 1, 0u) << "the first open leaves colour management off";

  ictest::clear_messages();
  // Static, so that the lambda below reaches it without a capture. The mapping is shared and
  // anonymous, so the parent sees what the child stores in it.
  static ChildResult* result = static_cast<ChildResult*>(
      mmap(nullptr, sizeof(ChildResult), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(result, MAP_FAILED);
  const int status = disptest::run_in_process(
      [](HwlProcessContext* context, void*) {
        HWL_HANDLE h = nullptr;
        if (HwlIc_Open(&h, context, HWL_PRI_IC1, HWL_MODE_SHARED, &result->existed) != 0) return 1;
        // Read while the child still holds its open: one for the parent and one for the child give
        // 2. After the child's close the parent finds 1 again.
        result->open_count = Ic_FrameInstance(context->frame, 1)->open_count;
        result->mutex_made = Ic_ProcessContext(context)->mutex != 0;
        return HwlIc_Close(h) == 0 ? 0 : 2;
      },
      nullptr);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(result->existed, 1u);
  EXPECT_EQ(result->open_count, 2u);
  EXPECT_EQ(result->mutex_made, 1u);
  EXPECT_TRUE(ictest::messages().empty()) << "no second initialisation";
  EXPECT_EQ(in->open_count, 1u) << "the child's close counted once";

  // A second open in this process is the same handle; closing one of the
  // two keeps the instance.
  HWL_HANDLE again = open_ic(HWL_PRI_IC1);
  // A second open in one process raises the shared count but yields the same handle value, so
  // closes must match opens by count and not by handle.
  EXPECT_EQ(again, ic);
  EXPECT_EQ(in->open_count, 2u);
  ASSERT_EQ(HwlIc_Close(again), 0);
  EXPECT_EQ(in->open_count, 1u);
  EXPECT_EQ(in->name, 1u);
  // The first open has already switched colour management off, so it is switched on here;
  // otherwise the check after the last close would pass without the close doing anything.
  ASSERT_EQ(HfwIccm_Enable(&context_->chip_info, 0, 1), 0);
  ASSERT_EQ(HwlIc_Close(ic), 0);
  EXPECT_EQ(chip::reg_peek(0x6500) & 1, 0u) << "the last close switches colour management off";
  EXPECT_EQ(in->name, 0u);
  EXPECT_EQ(in->ovl_index, kIcNone);
  EXPECT_EQ(HwlIc_Close(ic), HWL_ERROR_INVALID_HANDLE) << "the handle is gone";
  ictest::clear_messages();
  ic = open_ic(HWL_PRI_IC1, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  EXPECT_EQ(ictest::messages_of(HKI_IC_INIT).size(), 1u) << "a first open again";
  HwlIc_Close(ic);
}

TEST_F(IcInstances, SharingRefusalsLeaveTheInstanceAsItWas) {
  struct Case {
    uint32_t first, second;
    const char* line;
  } cases[] = {
      {HWL_MODE_EXCLUSIVE, HWL_MODE_SHARED, "HwlIc_Open: Cannot open as shared.\n"},
      {HWL_MODE_EXCLUSIVE, HWL_MODE_EXCLUSIVE, "HwlIc_Open: Cannot open as shared.\n"},
      {HWL_MODE_SHARED, HWL_MODE_EXCLUSIVE, "HwlIc_Open: Cannot open as shared after being not shared.\n"},
  };
  for (const Case& c : cases) {
    console_.clear();
    HWL_HANDLE first = open_ic(HWL_SEC_IC, c.first);
    // The handle starts as its own address, which is not null, so finding null afterwards proves
    // that the refused open cleared it.
    HWL_HANDLE second = &second;
    uint32_t existed = 0;
    EXPECT_EQ(HwlIc_Open(&second, context_, HWL_SEC_IC, c.second, &existed), HWL_IC_ERROR_SHARING);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(existed, 1u);
    EXPECT_TRUE(console_.contains(c.line)) << c.line;
    EXPECT_EQ(instance(2)->open_count, 1u);
    EXPECT_EQ(Ic_ProcessContext(context_)->open_count, 1u);
    ASSERT_EQ(HwlIc_Close(first), 0);
    EXPECT_EQ(instance(2)->name, 0u);
  }
  struct Bad {
    uint32_t name;
    bool null_flag;
    int result;
  } bad[] = {{3, false, HWL_ERROR_INVALID_NAME}, {0, false, HWL_ERROR_INVALID_NAME}, {1, true, HWL_ERROR_NULL_POINTER}};
  for (const Bad& b : bad) {
    HWL_HANDLE h = &h;
    uint32_t existed = 0;
    EXPECT_EQ(HwlIc_Open(&h, context_, b.name, 0, b.null_flag ? nullptr : &existed), b.result);
    EXPECT_EQ(h, nullptr);
  }
}

TEST_F(IcInstances, ARefusedReservationTakesTheOpenBack) {
  // As used in this test, the first number makes the open fail and the second makes the close
  // fail; two zeros lift both.
  ovltest::refuse_reservations(2, 0);
  HWL_HANDLE h = &h;
  uint32_t existed = 0;
  EXPECT_EQ(HwlIc_Open(&h, context_, HWL_PRI_IC1, HWL_MODE_SHARED, &existed), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(console_.contains("HwlIc_Open: VyrCore_HwResourceAlloc() FAILURE.\n"));
  EXPECT_EQ(instance(1)->name, 0u);
  EXPECT_EQ(instance(1)->open_count, 0u);
  const IcProcessContext* pc = Ic_ProcessContext(context_);
  EXPECT_EQ(pc->open_count, 0u);
  EXPECT_EQ(pc->instance[0].ref_count, 0u);
  EXPECT_EQ(pc->instance[0].type_word, 0u);
  ovltest::refuse_reservations(0, 0);
  h = open_ic(HWL_PRI_IC1, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u) << "a first open, as if the refused one never was";
  EXPECT_EQ(instance(1)->open_count, 1u);
  // A refused release still closes.
  ovltest::refuse_reservations(0, 2);
  // The close reports the error but still does its work: the record and the process count are both
  // empty, so the caller has nothing left to close again.
  EXPECT_EQ(HwlIc_Close(h), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(instance(1)->name, 0u);
  EXPECT_EQ(pc->open_count, 0u);
}

TEST_F(IcInstances, MessageWordsOfTheSenders) {
  HWL_HANDLE sec = open_ic(HWL_SEC_IC);
  ictest::clear_messages();
  ASSERT_EQ(HwlIc_PcMutePicture(sec, 1), 0) << "answered with the expected reply word";
  auto m = ictest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].command(), 0x210Du);
  // Bit 31, the value 10 from bit 21, the command from bit 5 and a payload count of 1 in the low
  // bits: 0x80000000, 0x1400000, 0x421A0 and 1 make 0x814421A1. The slot bits are masked out and
  // so left unchecked.
  EXPECT_EQ(m[0].word & ~kHkdSlotMask, 0x80000000u | 10u << 21 | 0x210Du << 5 | 1u);
  EXPECT_EQ(m[0].payload[0], 1u);
  EXPECT_EQ(instance(2)->mute_request, 1u);

  ictest::clear_messages();
  uint32_t reply[7] = {};
  EXPECT_EQ(IcHki_SendReceive(context_, instance(2), 40, 1, reply, 1, reply), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(IcHki_SendReceive(context_, instance(2), HKI_IC_VITAL_SIGN, 1, reply, 2, reply), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(IcHki_Send(context_, instance(2), 2, 0, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(ictest::messages().empty());
  EXPECT_TRUE(console_.contains("IcHki_SendReceive: Invalid message ID\n"));
  EXPECT_TRUE(console_.contains("IcHki_Send: Invalid message ID\n"));
  uint32_t table[14] = {};
  // The first message takes a payload and puts its count of 14 in the low bits. The second is a
  // kind without a payload, so the nine words handed over are dropped and the low bits stay 0.
  ASSERT_EQ(IcHki_Send(context_, instance(2), HKI_IC_PC_COL_CON, 14, table), 0);
  ASSERT_EQ(IcHki_Send(context_, instance(2), HKI_IC_PC_RESET, 9, table), 0);
  m = ictest::messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(m[0].has_payload());
  EXPECT_EQ(m[0].low_bits(), 14u);
  EXPECT_FALSE(m[1].has_payload());
  EXPECT_EQ(m[1].low_bits(), 0u) << "the count is ignored";

  // Display 2: connect carries 1, disconnect 30; the primary instance
  // there is not DNC3 capable.
  HWL_HANDLE d2 = display_in(2, HWL_VIDEO_FMT_NTSC_M);
  HWL_HANDLE pri = open_ic(HWL_PRI_IC1);
  ictest::clear_messages();
  ASSERT_EQ(HwlIc_Connect(pri, HWL_DISP, d2), 0) << console_.text();
  EXPECT_EQ(HwlIc_Connect(pri, HWL_DISP, d2), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(instance(1)->dnc3_capable, 0u);
  // The slot counts from zero while the query below answers with the display's number, so display
  // 2 is slot 1.
  EXPECT_EQ(instance(1)->display_slot, 1u);
  uint32_t connected = 0, display = 0;
  HWL_HANDLE dh = nullptr;
  ASSERT_EQ(Ic_GetDispConnectInfo(pri, &connected, &display, &dh), 0);
  EXPECT_EQ(connected, 1u);
  EXPECT_EQ(display, 2u);
  EXPECT_EQ(dh, d2);
  ASSERT_EQ(HwlIc_Disconnect(pri, HWL_DISP, d2), 0);
  EXPECT_EQ(HwlIc_Disconnect(pri, HWL_DISP, d2), HWL_ERROR_NOT_CONNECTED);
  const auto connects = ictest::messages_of(HKI_IC_PC_CONNECT);
  ASSERT_EQ(connects.size(), 2u);
  // These messages have no payload, so the low bits carry an argument in place of a word count.
  EXPECT_EQ(connects[0].low_bits(), 1u);
  EXPECT_EQ(connects[1].low_bits(), 30u);
  for (const Message& c : connects) EXPECT_FALSE(c.has_payload());
  EXPECT_EQ(instance(1)->display_slot, kIcNone);

  HWL_HANDLE h = &h;
  EXPECT_EQ(Ic_GetHandleFromIdx(context_, 2, &h), HWL_ERROR_BAD_PARAMETER) << "only two records";
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(Ic_GetHandleFromIdx(context_, 1, &h), 0);
  EXPECT_EQ(h, sec);
  HwlIc_Close(pri);
  HwlIc_Close(sec);
}

TEST_F(IcInstances, AConnectRefusedByTheDisplayCanBeRetried) {
  HWL_HANDLE d2 = display_in(2, 0);
  HWL_HANDLE ic = open_ic(HWL_SEC_IC);
  EXPECT_EQ(HwlIc_Connect(ic, HWL_DISP, d2), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_TRUE(console_.contains("HwlIc_Connect: Could not connect to Display\n"));
  // A refused connection must leave neither the flag nor the slot behind, or the retry would be
  // answered as still connected.
  EXPECT_EQ(instance(2)->display_connected, 0u);
  EXPECT_EQ(instance(2)->display_slot, kIcNone);
  state(2)->mode_index = HWL_VIDEO_FMT_NTSC_M;
  EXPECT_EQ(HwlIc_Connect(ic, HWL_DISP, d2), 0) << "not refused as already connected";
  EXPECT_EQ(instance(2)->display_mode, HWL_VIDEO_FMT_NTSC_M);
  HwlIc_Disconnect(ic, HWL_DISP, d2);
  HwlIc_Close(ic);
}

TEST_F(IcInstances, ScalerThenDisplaySendsTheConvertersOfTheMode) {
  constexpr uint32_t kMode = 133;  // 1920 x 1080 on the panel output
  // Kind 18 below depends on this being a panel mode. If the mode table changes, the test stops
  // here rather than at a puzzling table mismatch.
  ASSERT_EQ(DispModeKindOf(DispModeWord(kMode)), kDispKindDvi);
  HWL_HANDLE d1 = display_in(1, kMode, 0);
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  HWL_HANDLE ic = open_ic(HWL_PRI_IC1);
  ASSERT_EQ(HwlOvl_Connect(v0, HWL_IC, ic), 0) << console_.text();
  EXPECT_EQ(instance(1)->ovl_connected, 1u);
  ictest::clear_messages();
  ASSERT_EQ(HwlIc_Connect(ic, HWL_DISP, d1), 0) << console_.text();
  const auto m = ictest::messages();
  size_t p = 0;
  while (p < m.size() && m[p].id() != HKI_IC_PC_CONNECT) ++p;
  // From the connect message at p the test reads p + 1 to p + 8 for the eight tables and p + 9 for
  // the mute table. If no connect was found, p equals the size and this stops the test before it
  // reads past the end.
  ASSERT_LT(p + 9, m.size());
  EXPECT_EQ(m[p].low_bits(), 0u);
  // Any other output format on a panel mode: kind 18, output space 5.
  const IcInstance* in = instance(1);
  EXPECT_EQ(in->conversion_kind, 18u);
  EXPECT_EQ(in->output_space, 5u);
  for (uint32_t i = 0; i < 8; ++i) {
    // Tables 0, 3, 5 and 7 have BT.601 inputs in the calculator and take the first user matrix; 1,
    // 2, 4 and 6 are BT.709 and take the second.
    const bool bt601 = i == 0 || i == 3 || i == 5 || i == 7;
    ictest::DefaultBlock b(&in->user_matrix[bt601 ? 0 : 1]);
    IcColConTable t{};
    ASSERT_EQ(HfwIcpc_GetColConValues(&context_->chip_info, i, 18, 5, &b.params, &t), 0);
    expect_table(m[p + 1 + i], i, 18, t);
  }
  EXPECT_EQ(m[p + 9].id(), static_cast<uint32_t>(HKI_IC_PC_COL_CON));
  EXPECT_EQ(m[p + 9].payload[0], kIcpcMuteTableIndex);
  EXPECT_EQ(in->attached_scaler, 0u);
  EXPECT_EQ(in->ovl_name, static_cast<uint32_t>(HWL_OVL_V0SCALE));
  EXPECT_EQ(in->display_slot, 0u);
  EXPECT_EQ(in->dnc3_capable, 1u);
  EXPECT_EQ(in->display_handle, d1);

  // Information: descriptor 6 is refused, descriptor 0 fails at once (the
  // kernel side's vital sign is not asked), descriptor 2 stores its words.
  void* info = nullptr;
  EXPECT_EQ(HwlIc_InfoGet(ic, 6, &info), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlIc_InfoGet(ic, 0, &info), HWL_ERROR_START_FAILED);
  // The scripted words differ from one another, so the checks show where they land: 11 is the
  // first, and the 14 in the first value is the fourth.
  ictest::script_reply(8, {11, 12, 13, 14, 15, 16, 17});
  ASSERT_EQ(HwlIc_InfoGet(ic, 2, &info), 0);
  const IcInfoBlock* block = static_cast<const IcInfoBlock*>(info);
  EXPECT_EQ(block, &in->info);
  EXPECT_EQ(block->word[0], 11u);
  EXPECT_EQ(block->count, 14u);
  EXPECT_EQ(block->descriptor, 2u);
  EXPECT_EQ(block->value[0], 14u);

  ASSERT_EQ(HwlOvl_Disconnect(v0, HWL_IC, ic), 0);
  EXPECT_EQ(in->attached_scaler, kIcNone);
  ASSERT_EQ(HwlIc_Disconnect(ic, HWL_DISP, d1), 0);
  EXPECT_EQ(in->dnc3_capable, 0u);
  HwlIc_Close(ic);
  HwlOvl_Close(v0);
}

TEST_F(IcInstances, AScalerStraightToADisplayOpensTheBypass) {
  // The overlay opens it when the scaler connects to the display.
  HWL_HANDLE d1 = display_in(1, 15, 0x2000);  // 720 x 480 on the panel output
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  ASSERT_EQ(HwlOvl_Connect(v0, HWL_DISP, d1), 0) << console_.text();
  EXPECT_EQ(instance(1)->name, 1u);
  const auto m = ictest::messages();
  // Four messages of the first open, one for dynamic contrast, eight tables and one to apply:
  // fourteen, numbered 0 to 13 in these checks.
  ASSERT_EQ(m.size(), 4u + 1u + 8u + 1u);
  EXPECT_EQ(m[4].id(), static_cast<uint32_t>(HKI_IC_DC_ENABLE));
  EXPECT_EQ(m[4].low_bits(), 0u) << "dynamic contrast off";
  EXPECT_FALSE(m[4].has_payload());
  for (uint32_t i = 0; i < 8; ++i) expect_table(m[5 + i], i, 6, fixed_table(i, 6));
  EXPECT_EQ(m[13].id(), static_cast<uint32_t>(HKI_IC_PC_APPLY_REG_TABLE));
  ASSERT_EQ(m[13].count, 4u);
  // Word 1 is the table to apply and word 2 the conversion kind, here table 5 of kind 6; the cases
  // below read the same two words.
  EXPECT_EQ((std::vector<uint32_t>(m[13].payload, m[13].payload + 4)), (std::vector<uint32_t>{0, 5, 6, 0}));
  ASSERT_EQ(HwlOvl_Disconnect(v0, HWL_DISP, d1), 0);
  EXPECT_EQ(instance(1)->name, 0u) << "the bypass closed with the connection";
  EXPECT_EQ(ictest::messages_of(HKI_IC_PC_MUTE).size(), 1u) << "muted before its close";
  HwlOvl_Close(v0);

  struct Case {
    uint32_t mode, format, index, table;
  } cases[] = {
      {15, 0x1000000, 8, 0},  // the same size, another output format
      {133, 0x2000, 7, 4},    // wider
      {141, 0, 7, 4},         // the 656 mode with destination space 2
      {142, 0, 6, 5},         // destination space 1
      {HWL_VIDEO_FMT_HD_1080I, 0, 4, 4},
      {HWL_VIDEO_FMT_NTSC_M, 0, 1, 5},
  };
  for (const Case& c : cases) {
    state(1)->mode_index = c.mode;
    state(1)->output_format = c.format;
    ictest::clear_messages();
    ASSERT_EQ(IcByPass_Open(context_, d1, 0), 0) << c.mode;
    const auto apply = ictest::messages_of(HKI_IC_PC_APPLY_REG_TABLE);
    ASSERT_EQ(apply.size(), 1u) << c.mode;
    EXPECT_EQ(apply[0].payload[1], c.table) << c.mode;
    EXPECT_EQ(apply[0].payload[2], c.index) << c.mode;
    EXPECT_EQ(instance(1)->conversion_kind, c.index);
    ASSERT_EQ(IcByPass_Close(0, context_), 0);
  }
}

TEST_F(IcInstances, TheOverlaysConverterSets) {
  HWL_HANDLE d1 = display_in(1, HWL_VIDEO_FMT_HD_1080I, 0);
  HWL_HANDLE ic = open_ic(HWL_PRI_IC1);
  // Until the display tells a mode nothing is sent.
  ictest::clear_messages();
  EXPECT_EQ(Ic_SetColorConvertorForOvl(ic, 6), 0);
  EXPECT_TRUE(ictest::messages().empty());
  // The bypass open gives the instance its conversion: for 1080i that is kind 4, as in the cases
  // of the test above. The handle opened before it stays valid and shares the record.
  ASSERT_EQ(IcByPass_Open(context_, d1, 0), 0);
  ictest::clear_messages();
  EXPECT_EQ(Ic_SetColorConvertorForOvl(ic, 4), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(ictest::messages().empty());
  // Set 6 sends table 3 in the kind the bypass chose, then a message that applies that table: two
  // messages, not the eight tables of a bypass open.
  ASSERT_EQ(Ic_SetColorConvertorForOvl(ic, 6), 0);
  const auto m = ictest::messages();
  ASSERT_EQ(m.size(), 2u);
  expect_table(m[0], 3, 4, fixed_table(3, 4));
  EXPECT_EQ((std::vector<uint32_t>(m[1].payload, m[1].payload + 4)), (std::vector<uint32_t>{0, 3, 4, 0}));
  IcByPass_Close(0, context_);
  HwlIc_Close(ic);
}

int churn(HwlProcessContext* context) {
  for (int i = 0; i < 60; ++i) {
    HWL_HANDLE h = nullptr;
    uint32_t existed = 0;
    if (HwlIc_Open(&h, context, HWL_SEC_IC, HWL_MODE_SHARED, &existed) != 0) return 1;
    if (HwlIc_Close(h) != 0) return 2;
  }
  return 0;
}

// Opens and closes of two processes at once lose no count: close lowers
// the shared count under the context mutex, as open raises it.
TEST_F(IcInstances, ConcurrentOpensAndClosesKeepTheSharedCount) {
  // Held throughout, so the instance is not emptied while the two processes churn. Sixty opens and
  // sixty closes in each process are 240 changes of one shared count; a single lost one would
  // leave it off 1.
  HWL_HANDLE h = open_ic(HWL_SEC_IC);
  // Minus one is not a result of the churn, so a side that did not run is noticed.
  int mine = -1, child = -1;
  ASSERT_TRUE(chiptest::run_here_and_in_process(churn, context_, &mine, &child));
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(child, 0);
  EXPECT_EQ(instance(2)->open_count, 1u);
  EXPECT_EQ(instance(2)->name, 2u);
  EXPECT_EQ(HwlIc_Close(h), 0);
  EXPECT_EQ(instance(2)->open_count, 0u);
}

}  // namespace
