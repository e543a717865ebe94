// Display instances on the host board: shared and exclusive opens across
// real processes, the first open's state and messages, validation, the
// last close, the kernel clean-up's view of the shared state, and the
// display's locks under concurrent processes.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "platform/testing/child.h"

namespace {

using disptest::DisplayBoard;
using disptest::Message;

// Copies the matches out in the order they were sent, so a later clear_messages() does not touch
// the result. An empty result means no such message since the last clear.
std::vector<Message> of_opcode(uint32_t opcode) {
  std::vector<Message> out;
  for (const Message& m : disptest::messages()) {
    if (m.opcode() == opcode) out.push_back(m);
  }
  return out;
}

// Adds nothing to the board fixture; it only gives these tests their own suite name. The context,
// console, state access and open helper all come from the base.
class DispInstances : public DisplayBoard {};

// Each refused open breaks one argument and leaves the others good, so each error code has a
// single cause. The checks afterwards cover all that an open could leave: the process's counts,
// its register lock, the shared state of both displays and the message log.
TEST_F(DispInstances, OpenRefusesBadArgumentsAndLeavesNothingBehind) {
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(0x1234);
  EXPECT_EQ(HwlDisp_Open(&h, nullptr, 1, 0, nullptr), HWL_ERROR_INVALID_HANDLE);
  // The displays are 1 and 2, so 0 and 3 are the nearest names outside the range on either side.
  for (uint32_t name : {0u, 3u}) EXPECT_EQ(HwlDisp_Open(&h, context_, name, 0, nullptr), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlDisp_Open(&h, context_, 1, 2, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_Open(nullptr, context_, 1, 0, nullptr), HWL_ERROR_NULL_POINTER);
  const DispProcessData* pd = Disp_ProcessData(context_);
  EXPECT_EQ(pd->instance[0].open_count, 0);
  EXPECT_EQ(pd->instance[1].open_count, 0);
  EXPECT_EQ(pd->register_lock, 0u);
  EXPECT_EQ(state(1)->type_word, 0u);
  EXPECT_EQ(state(2)->type_word, 0u);
  EXPECT_TRUE(disptest::messages().empty());
}

TEST_F(DispInstances, TheFirstOpenMakesTheStateAndSendsItsThreeMessages) {
  // Both registers start at values the open must change: all ones where it has to write 0, and 0
  // where it has to write the channel word. An open that skipped either write would fail below.
  chip::reg_poke(dispreg::D0_BACKEND_DATA_CNTL, 0xFFFFFFFFu);
  chip::reg_poke(dispreg::DAC_MUX_OUT_CNTL, 0);
  // Starts at a value that is neither answer, so the 0 checked below must have been written by the
  // open.
  uint32_t already = 7;
  HWL_HANDLE h = open_display(1, HWL_MODE_SHARED, &already);
  ASSERT_TRUE(h);
  EXPECT_EQ(already, 0u);
  EXPECT_EQ(h, &Disp_ProcessData(context_)->instance[0]) << "the handle is the process's instance record";
  const DispState* st = state(1);
  EXPECT_EQ(st->type_word, 0x9000000u);
  EXPECT_EQ(st->display, 1u);
  EXPECT_EQ(st->dac_source, 1u);
  EXPECT_EQ(st->open_count, 1);
  EXPECT_EQ(st->chip, 0u);
  // Loading the settings depends on this word: its low 16 bits choose the default output
  // configuration, so it must be set before Disp_LoadSettings runs.
  EXPECT_EQ(st->device_word, context_->frame->device_id);
  EXPECT_EQ(st->mode_index, 0u);
  EXPECT_EQ(st->picture.colour_temperature, 2u);
  // The default gain field of an RGB slot is 0x9000, and 0x9000 / 4096 - 8 = 9 - 8 = 1.0. Index 2
  // is the red component in the slot table.
  for (const auto& gain : st->picture.rgb_gain) EXPECT_EQ(gain[2], 1.0f);

  const auto m = disptest::messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].opcode(), DISP_HKI_ENABLE_VBLANK);
  EXPECT_EQ(m[0].argument(), 0u);
  EXPECT_EQ(m[0].word & kHkdPayloadFlag, 0u);
  EXPECT_EQ(m[1].opcode(), DISP_HKI_SET_ASPECT_RATIO);
  ASSERT_EQ(m[1].count, 1u);
  // The same 2 as in the state below. It is the top byte of the default aspect word: 0x02800800 >>
  // 24 = 2.
  EXPECT_EQ(m[1].payload[0], 2u);
  EXPECT_EQ(m[2].opcode(), DISP_HKI_CLEAR_FRC_PENDING);
  EXPECT_EQ(m[2].count, 1u);
  for (const Message& msg : m) EXPECT_EQ(msg.display(), 1u);
  EXPECT_EQ(st->aspect_ratio, 2u);
  // The output path's steps ran once, and the outputs were powered up
  // idle: the back end cleared, the DAC channels on the configured
  // sources (the M433's channels 0-2, 4 and 5, flags on 4 and 5).
  EXPECT_EQ(steps::count("Disp_SetOutputPathDefault"), 1u);
  EXPECT_EQ(steps::count("Disp_SetupOutputPath"), 1u);
  EXPECT_EQ(chip::reg_peek(dispreg::D0_BACKEND_DATA_CNTL), 0u);
  // The whole word is compared, 0x1C1A0088, so a stray bit in a field that should stay 0 fails as
  // well.
  EXPECT_EQ(chip::reg_peek(dispreg::DAC_MUX_OUT_CNTL),
            1u << 28 | 0u << 0 | 1u << 3 | 2u << 6 | 4u << 15 | 6u << 18 | 1u << 26 | 1u << 27);
  // The kernel's clean-up finds the all-process count where it reads it.
  uint32_t count = 0;
  // Reads the count by raw byte offset, 380 + 1192 = 1572 for display 1, and not through
  // DispState. A change to the structure's layout then fails here instead of silently breaking the
  // reader that relies on the offset. memcpy makes no demand on alignment.
  std::memcpy(&count, reinterpret_cast<const uint8_t*>(context_->frame) + 380 + 1192 * 1, 4);
  EXPECT_EQ(count, 1u);
  // The component table names the display's instance query.
  uint32_t display = 0;
  ASSERT_EQ(Hwl_GetComponentInterface(HWL_DISP)->name_query(h, &display), 0);
  EXPECT_EQ(display, 1u);
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

// Two counts move together: the instance's count of this process's opens and the shared state's
// count over all processes. Because both opens return one handle, that handle has to be closed
// twice.
TEST_F(DispInstances, ASecondOpenInTheProcessGivesTheSameHandleAndTheFirstCloseLeavesTheDisplayRunning) {
  HWL_HANDLE a = open_display(2);
  uint32_t already = 0;
  HWL_HANDLE b = open_display(2, HWL_MODE_SHARED, &already);
  EXPECT_EQ(a, b);
  EXPECT_EQ(already, 1u);
  EXPECT_EQ(static_cast<DispInstance*>(a)->open_count, 2);
  EXPECT_EQ(state(2)->open_count, 2);
  uint32_t count = 0;
  // Display 2's count lies one 1192-byte step further on, at 380 + 2384 = 2764.
  std::memcpy(&count, reinterpret_cast<const uint8_t*>(context_->frame) + 380 + 1192 * 2, 4);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Disp_GetOpenCount(static_cast<DispInstance*>(a), 2), 2);
  // The display argument decides the answer, not the instance: through display 2's handle the
  // unopened display 1 counts 0 and still has a state, while 3 is out of range and gives null.
  EXPECT_EQ(Disp_GetOpenCount(static_cast<DispInstance*>(a), 1), 0);
  EXPECT_EQ(Disp_GetDisplayState(static_cast<DispInstance*>(a), 1), state(1));
  EXPECT_EQ(Disp_GetDisplayState(static_cast<DispInstance*>(a), 3), nullptr);
  disptest::clear_messages();
  EXPECT_EQ(HwlDisp_Close(a), 0);
  EXPECT_TRUE(disptest::messages().empty()) << "not the last close";
  EXPECT_EQ(state(2)->type_word, 0x9000000u);
  uint32_t display = 0;
  // b is the same pointer as a, and it still validates after the close through a because one open
  // remains.
  EXPECT_EQ(Disp_GetDisplayIndex(b, &display), 0);
  EXPECT_EQ(display, 2u);
  EXPECT_EQ(HwlDisp_Close(b), 0);
}

// A second process: opens display 1 shared, reports what it found and
// leaves a mark in the shared state.
int shared_open_in_child(HwlProcessContext* context, void*) {
  // Runs in the child, where a failed gtest check would not reach the parent's result. Each step
  // therefore returns its own code, 10 to 14, and 0 means that all of them held.
  HWL_HANDLE h = nullptr;
  uint32_t already = 0;
  if (HwlDisp_Open(&h, context, 1, HWL_MODE_SHARED, &already) != 0) return 10;
  if (already != 1) return 11;
  DispState* st = Disp_FrameState(context->frame, 1);
  // The instance must point at the state in the shared frame, not at a copy. The count of 2 is the
  // parent's open plus this one.
  if (static_cast<DispInstance*>(h)->state != st || st->open_count != 2) return 12;
  if (st->aspect_ratio != 2) return 13;
  st->capture = 0xC0FFEE;
  if (HwlDisp_Close(h) != 0) return 14;
  return 0;
}

TEST_F(DispInstances, AForkedChildsSharedOpenReportsAlreadyOpenAndSharesTheState) {
  HWL_HANDLE h = open_display(1);
  disptest::clear_messages();
  EXPECT_EQ(disptest::run_in_process(shared_open_in_child, nullptr), 0);
  EXPECT_EQ(state(1)->capture, 0xC0FFEEu) << "the child's change is in the parent's state";
  // The count went from 1 to 2 in the child and back to 1 at its close.
  EXPECT_EQ(state(1)->open_count, 1);
  EXPECT_EQ(state(1)->type_word, 0x9000000u) << "the child's close was not the last";
  EXPECT_TRUE(disptest::messages().empty()) << "a shared open and its close send nothing";
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

int open_answers(HwlProcessContext* context, void* arg) {
  // The handle starts non-null, so the check below proves that a refused open writes null. Code 50
  // keeps a handle left behind from hiding behind the expected error.
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(1);
  const int r = HwlDisp_Open(&h, context, 2, *static_cast<uint32_t*>(arg), nullptr);
  if (h != nullptr) return 50;
  return r;
}

TEST_F(DispInstances, AfterAnExclusiveFirstOpenEveryOpenAnswers24) {
  HWL_HANDLE h = open_display(2, HWL_MODE_EXCLUSIVE);
  ASSERT_TRUE(h);
  // Tries both modes, from this process and from a second one: the exclusive owner gets no second
  // open of its own either.
  for (uint32_t mode : {HWL_MODE_SHARED, HWL_MODE_EXCLUSIVE}) {
    HWL_HANDLE other = reinterpret_cast<HWL_HANDLE>(1);
    EXPECT_EQ(HwlDisp_Open(&other, context_, 2, mode, nullptr), HWL_ERROR_NOT_SHARED);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(disptest::run_in_process(open_answers, &mode), HWL_ERROR_NOT_SHARED);
  }
  EXPECT_EQ(static_cast<DispInstance*>(h)->open_count, 1) << "the instance is as it was";
  EXPECT_EQ(state(2)->open_count, 1);
  uint32_t display = 0;
  EXPECT_EQ(Disp_GetDisplayIndex(h, &display), 0) << "the first handle stays usable";
  EXPECT_EQ(display, 2u);
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

TEST_F(DispInstances, AfterTheLastCloseTheOldHandleAnswers3) {
  HWL_HANDLE h = open_display(1);
  // A non-zero mode index, so that its return to 0 after the close can be seen.
  state(1)->mode_index = 46;
  // Sets the enable bits of both CRTCs, 0x110000. The close has to clear bit 16 alone and leave
  // 0x100000.
  chip::reg_poke(dispreg::CRTC_GEN_CNTL, 1u << 16 | 1u << 20);
  disptest::clear_messages();
  steps::clear();
  EXPECT_EQ(HwlDisp_Close(h), 0);
  // Vertical blank off, output off, block powered down, state closed.
  const auto vblank = of_opcode(DISP_HKI_ENABLE_VBLANK);
  ASSERT_EQ(vblank.size(), 1u);
  EXPECT_EQ(vblank[0].argument(), 0u);
  // The output disabled: blanked, and with CRTC1 running the kernel's HD
  // display and vertical blank are left alone.
  EXPECT_EQ(chip::reg_peek(dispreg::CRTC_EXT_CNTL) & 0x700u, 0x300u);
  EXPECT_EQ(state(1)->enabled, 0u);
  EXPECT_TRUE(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY).empty());
  EXPECT_TRUE(of_opcode(DISP_HKI_FLUSH_VBI_ENCODER).empty()) << "display 1 has no VBI queues to flush";
  EXPECT_EQ(chip::reg_peek(dispreg::SD0_MAIN_CNTL), 1u);
  EXPECT_EQ(chip::reg_peek(dispreg::CRTC_GEN_CNTL), 1u << 20) << "display 1's CRTC only";
  EXPECT_EQ(state(1)->display, 0u);
  EXPECT_EQ(state(1)->type_word, 0u);
  EXPECT_EQ(state(1)->mode_index, 0u);
  EXPECT_EQ(state(1)->power, 1u);
  // The handle is the address of a record inside the process data, so it still points at valid
  // memory after the close. That is why the closed handle can be passed in again below and be
  // refused.
  EXPECT_EQ(Disp_ProcessData(context_)->instance[0].state, nullptr) << "the record is cleared";

  // The console is emptied before each group of calls, so each text found belongs to that group. A
  // closed record and a handle that is no record at all give different messages.
  console_.clear();
  EXPECT_EQ(HwlDisp_Close(h), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("Disp_ValidateHandle: Invalid display instance, ERROR!\n")) << console_.text();
  console_.clear();
  EXPECT_EQ(HwlDisp_Close(nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlDisp_Close(reinterpret_cast<HWL_HANDLE>(-1)), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("Disp_ValidateHandle: Invalid process instance, ERROR!\n"));
  EXPECT_EQ(Disp_ProcessData(context_)->register_lock, 0u) << "the process's last instance took its lock along";
}

// The handle is checked before the other arguments matter: SetGammaLUT gets a null table here and
// still answers 3.
TEST_F(DispInstances, EveryEntryAnswers3ForNullMinusOneAndAClosedDisplay) {
  HWL_HANDLE closed = open_display(1);
  ASSERT_EQ(HwlDisp_Close(closed), 0);
  uint16_t table[3 * 1024];
  DispGammaRecord record;
  DispStatus status;
  DispScanPosition position;
  uint32_t words[8], display;
  for (HWL_HANDLE h : {static_cast<HWL_HANDLE>(nullptr), reinterpret_cast<HWL_HANDLE>(-1), closed}) {
    EXPECT_EQ(HwlDisp_Close(h), 3);
    EXPECT_EQ(HwlDisp_SaveSettings(h, 11, 8, 0), 3);
    EXPECT_EQ(HwlDisp_SetGammaLUT(h, 2, nullptr, 0, 1.0, 1.0, 1.0), 3);
    EXPECT_EQ(HwlDisp_GetGammaLUT(h, table, &record), 3);
    EXPECT_EQ(HwlDisp_GetStatus(h, &status), 3);
    EXPECT_EQ(HwlDisp_GetCrtcSettings(h, words), 3);
    EXPECT_EQ(HwlDisp_GetRegisterStatus(h, &position), 3);
    EXPECT_EQ(Disp_GetDisplayIndex(h, &display), 3);
  }
}

// Tests the test service itself, which the other tests rely on for their message checks.
TEST_F(DispInstances, TheTestsDisplayServiceAnswersScriptedOpcodes) {
  const uint32_t request = DispMessageWord(1, DISP_HKI_INITIATE_VBLANK_CHANGE, 1, true);
  // The payload flag is removed here and put back at both uses, so the scripted reply word and the
  // expected one are the same.
  const uint32_t answer = DispMessageWord(1, DISP_HKI_INITIATE_VBLANK_CHANGE, 1, true) & ~kHkdPayloadFlag;
  disptest::script_reply(DISP_HKI_INITIATE_VBLANK_CHANGE, answer | kHkdPayloadFlag, {0xBEEF});
  const uint32_t payload = 7;
  uint32_t reply_word = answer | kHkdPayloadFlag, reply = 0;
  EXPECT_EQ(FwHki_SendReceive(context_, request, &payload, &reply_word, &reply, 1000), 0);
  EXPECT_EQ(reply, 0xBEEFu);
  const auto m = disptest::messages();
  // Only the outgoing request is recorded: its payload is 7, while the scripted 0xBEEF comes back
  // through reply.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].opcode(), DISP_HKI_INITIATE_VBLANK_CHANGE);
  EXPECT_EQ(m[0].payload[0], 7u);
}

TEST_F(DispInstances, CloseOptionBit1KeepsTheOutputRunningAfterTheLastClose) {
  // The close options are read from the NVM store at the first open, so the board is restarted
  // with its store filled before any display is opened.
  stop();
  disptest::BoardOptions b;
  // The slot number is in hexadecimal: 0x100 = 256 = 240 + 16 x 1. The value 2 sets bit 1 alone.
  b.nvm_file = "100 00000002\n";  // slot 240 + 16: close options of display 1
  start(b);
  HWL_HANDLE h = open_display(1);
  EXPECT_EQ(state(1)->close_options, 2u);
  state(1)->mode_index = 46;
  chip::reg_poke(dispreg::CRTC_GEN_CNTL, 1u << 16);
  steps::clear();
  EXPECT_EQ(HwlDisp_Close(h), 0);
  // The steps were cleared just before the close, so a count of 0 means that the close itself
  // never disabled the output.
  EXPECT_EQ(steps::count("Disp_SetEnableOutput"), 0u);
  EXPECT_EQ(state(1)->mode_index, 46u);
  EXPECT_EQ(chip::reg_peek(dispreg::CRTC_GEN_CNTL), 1u << 16);
  EXPECT_EQ(state(1)->type_word, 0u) << "the state is closed all the same";
}

TEST_F(DispInstances, AFailingOutputPathUndoesTheFirstOpen) {
  // Display 1 drives all three TV outputs: display 2 cannot power up.
  HWL_HANDLE first = open_display(1);
  // Writes the shared state directly, with no mode set on display 1. The value alone decides the
  // outcome: 112 makes the open of display 2 fail, and with 8 it succeeds further down.
  state(1)->output_format = 112;
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(1);
  EXPECT_EQ(HwlDisp_Open(&h, context_, 2, 0, nullptr), HWL_DISP_ERROR_SHARED_OUTPUT);
  EXPECT_EQ(h, nullptr);
  // The undo has to reach the shared type word, the shared count and this process's instance
  // count. A count left at 1 would make the next open look like a second one.
  EXPECT_EQ(state(2)->type_word, 0u);
  EXPECT_EQ(state(2)->open_count, 0);
  EXPECT_EQ(Disp_ProcessData(context_)->instance[1].open_count, 0);
  state(1)->output_format = 8;
  h = open_display(2);
  EXPECT_EQ(state(2)->open_count, 1) << "the next open starts afresh";
  EXPECT_EQ(HwlDisp_Close(h), 0);
  EXPECT_EQ(HwlDisp_Close(first), 0);
}

// Opens and closes of several processes at once lose no count: each
// child cycles display 2 while the parent does the same and keeps one
// open of its own.
constexpr int kCycles = 40;
// With the parent, four processes make 40 cycles each, 160 open and close pairs on one shared
// count. The pipe below also sends one start byte for each child.
constexpr int kChildren = 3;

int cycle_display(HwlProcessContext* context) {
  for (int i = 0; i < kCycles; ++i) {
    HWL_HANDLE h = nullptr;
    if (HwlDisp_Open(&h, context, 2, HWL_MODE_SHARED, nullptr) != 0) return 20;
    if (HwlDisp_Close(h) != 0) return 21;
  }
  return 0;
}

// The children block on a pipe until all of them exist, so that the cycles overlap. The parent's
// kept open holds the count at 1 or more, so no cycle is a first open or a last close.
TEST_F(DispInstances, ConcurrentOpensAndClosesOfSeveralProcessesLoseNone) {
  HWL_HANDLE keep = open_display(2);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[kChildren];
  for (pid_t& child : children) {
    child = vyrtest::start_child([&]() -> int {
      // The child drops its copy of the write end. Otherwise its read could never see end of file
      // if the parent went away without sending the start bytes.
      close(go[1]);
      // The child opens the chip for itself, since the context it inherited belongs to the parent
      // process.
      HwlProcessContext* context = chiptest::open_chip_as_own_process();
      int r = context ? 0 : 30;
      char c;
      if (read(go[0], &c, 1) != 1) r = 31;
      if (r == 0) r = cycle_display(context);
      // The context is closed even after a failed cycle, but a failing close sets the result only
      // when nothing failed earlier, so the first error is the one reported.
      if (context && HwlClose(context) != 0 && r == 0) r = 32;
      // _exit ends the child without running the exit handlers and stream flushes it inherited
      // from the parent's test run.
      _exit(r);
    });
    ASSERT_GE(child, 0);
  }
  close(go[0]);
  const char start[kChildren] = {};
  // The byte values do not matter. Each child reads exactly one byte, so three bytes release three
  // children.
  ASSERT_EQ(write(go[1], start, kChildren), kChildren);
  close(go[1]);
  // The parent cycles before it waits for any child; waiting first would take it out of the
  // contest.
  EXPECT_EQ(cycle_display(context_), 0);
  for (pid_t child : children) {
    int status = vyrtest::wait_child_status(child);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(state(2)->open_count, 1);
  EXPECT_EQ(state(2)->type_word, 0x9000000u);
  EXPECT_EQ(HwlDisp_Close(keep), 0);
  EXPECT_EQ(state(2)->open_count, 0);
  EXPECT_EQ(state(2)->type_word, 0u);
}

bool someone_waits_for(uint32_t key);

// A second process in the middle of changing the count under the display
// mutex: an open of this process waits for it and then counts on top.
int count_under_the_mutex(HwlProcessContext* context, void* arg) {
  auto* fds = static_cast<int*>(arg);  // [0] tells the parent, [1] hears from it
  // Return codes 60 to 64 name the step that failed, as the parent sees only the child's result.
  HWL_HANDLE h = nullptr;
  if (HwlDisp_Open(&h, context, 2, HWL_MODE_SHARED, nullptr) != 0) return 60;
  auto* instance = static_cast<DispInstance*>(h);
  if (Disp_Lock(instance) != 0) return 61;
  // The count is read before the parent is told and written back after it answers, which holds a
  // read-modify-write open on purpose. Here it reads 2 and writes 3, and the parent's open then
  // makes 4. Without the mutex the parent's own 3 would be overwritten by this 3.
  const int32_t count = instance->state->open_count;
  if (write(fds[0], "L", 1) != 1) return 62;
  char c;
  if (read(fds[1], &c, 1) != 1) return 63;
  instance->state->open_count = count + 1;  // a count this process takes
  Disp_Unlock(instance);
  // Keeps the child alive while the parent checks the count, because the child's end lets the
  // clean-up take its open off again.
  if (read(fds[1], &c, 1) != 1) return 64;  // ends once the parent has looked
  return 0;                                 // the chip's close in the child does not close the display
}

TEST_F(DispInstances, TheAllProcessCountChangesUnderTheDisplayMutex) {
  HWL_HANDLE keep = open_display(2);
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  int fds[2] = {to_parent[1], to_child[0]};
  int child_result = -1;
  // run_in_process returns only with the child's result, so it gets a thread of its own and this
  // one stays free to talk to the child.
  std::thread child([&] { child_result = disptest::run_in_process(count_under_the_mutex, fds); });
  char c = 0;
  // Once this byte arrives the child holds the mutex and has read the count; starting the opener
  // earlier would prove nothing.
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(state(2)->open_count, 2);
  HWL_HANDLE again = nullptr;
  int opened = -1;
  std::thread opener([&] { opened = HwlDisp_Open(&again, context_, 2, HWL_MODE_SHARED, nullptr); });
  // Waits until the opener is really queued on display 2's mutex. If the child were released
  // sooner, the open could run after it without ever having waited.
  EXPECT_TRUE(vyrtest::wait_until([] { return someone_waits_for(DispMutexKey(0, 2)); }, "the open asleep on the mutex"))
      << "the open waits for the other process's count";
  ASSERT_EQ(write(to_child[1], "G", 1), 1);
  opener.join();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(again, keep);
  EXPECT_EQ(state(2)->open_count, 4) << "1 here, 2 of the child, 1 more here: none lost";
  ASSERT_EQ(write(to_child[1], "E", 1), 1);
  child.join();
  EXPECT_EQ(child_result, 0);
  // The kernel takes the display reservation of the child that ended off
  // the count; the count it took by hand stays.
  hk_reap_dead_processes();
  // 4 less the child's one real open.
  EXPECT_EQ(state(2)->open_count, 3);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
  // Drops the count the child added by hand. The 2 left are this process's own opens, keep and
  // again, which share one handle and so need the two closes below.
  state(2)->open_count = 2;
  EXPECT_EQ(HwlDisp_Close(keep), 0);
  EXPECT_EQ(HwlDisp_Close(keep), 0);
  EXPECT_EQ(state(2)->type_word, 0u);
}

// Ownership belongs to the thread, not to the process: the holder may lock again and must unlock
// as often, and the mutex is free only when the depth is back to 0.
TEST_F(DispInstances, TheDisplayMutexNestsForTheThreadThatHoldsIt) {
  HWL_HANDLE h = open_display(1);
  auto* instance = static_cast<DispInstance*>(h);
  ASSERT_EQ(Disp_Lock(instance), 0);
  ASSERT_EQ(Disp_Lock(instance), 0);
  EXPECT_EQ(Disp_ProcessData(context_)->lock[0].depth, 2u);
  int other = -1;
  std::thread t([&] { other = Disp_Unlock(instance); });
  t.join();
  EXPECT_NE(other, 0) << "another thread cannot release it";
  EXPECT_EQ(Disp_Unlock(instance), 0);
  EXPECT_EQ(Disp_Unlock(instance), 0);
  EXPECT_EQ(Disp_ProcessData(context_)->lock[0].owner, nullptr);
  // Entries that take the mutex themselves run inside a holder.
  ASSERT_EQ(Disp_Lock(instance), 0);
  DispStatus status;
  EXPECT_EQ(HwlDisp_GetStatus(h, &status), 0);
  EXPECT_EQ(Disp_Unlock(instance), 0);
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

// The chip-wide lock of the shared registers: a second process holds it;
// a read-modify-write of this process waits for it, so the other's write
// made under the lock is not lost.
int hold_register_lock(HwlProcessContext* context, void* arg) {
  auto* fds = static_cast<int*>(arg);  // [0] tells the parent, [1] hears from it
  HWL_HANDLE h = nullptr;
  if (HwlDisp_Open(&h, context, 2, HWL_MODE_SHARED, nullptr) != 0) return 40;
  {
    // The inner block releases the lock before the close below, and the early returns release it
    // too. The parent's waiting write can then go ahead.
    VyrCoreMutexGuard guard(Disp_RegisterLock(0));
    if (write(fds[0], "L", 1) != 1) return 41;
    char c;
    if (read(fds[1], &c, 1) != 1) return 42;
    // Under the lock, the other display's field of the register changes.
    VyrCore_WriteReg32(0, dispreg::CRTC_EXT_CNTL, VyrCore_ReadReg32(0, dispreg::CRTC_EXT_CNTL) | 1u << 16);
  }
  return HwlDisp_Close(h) == 0 ? 0 : 43;
}

// Searches the kernel's semaphore table for a mutex with this key and tells whether its wait queue
// has a sleeper. A missing table or an unknown key gives false, so callers can poll it.
bool someone_waits_for(uint32_t key) {
  const lld_sem_entry* table = lld_sem_table();
  for (int i = 0; table && i < VYRHW_KOBJ_ENTRIES; ++i) {
    if (table[i].kind == VYRHW_SEM_MUTEX && table[i].key == key)
      return lld_check_wait_q(const_cast<lld_wait_q*>(&table[i].wq)) != 0;
  }
  return false;
}

TEST_F(DispInstances, ReadModifyWritesOfSharedRegistersTakeOneChipWideLock) {
  HWL_HANDLE h = open_display(1);
  // Starts from 0 so that each bit has one source: the child's write gives 0x10000, the writer
  // adds 0x300 and the child's close adds bit 17, for 0x30300. The last two may come in either
  // order, as they touch different bits.
  chip::reg_poke(dispreg::CRTC_EXT_CNTL, 0);
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  int fds[2] = {to_parent[1], to_child[0]};
  int child_result = -1;
  std::thread child([&] { child_result = disptest::run_in_process(hold_register_lock, fds); });
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  std::thread writer([&] { Disp_SetOutputBlanking(0, 1, 0, 0); });  // sets bits 8 and 9
  EXPECT_TRUE(vyrtest::wait_until([] { return someone_waits_for(DispRegisterLockKey(0)); },
                                  "the read-modify-write asleep on the register lock"))
      << "the read-modify-write waits for the other process";
  // Still 0 because the child writes only after the byte sent next, and the writer is asleep on
  // the lock.
  EXPECT_EQ(chip::reg_peek(dispreg::CRTC_EXT_CNTL), 0u);
  ASSERT_EQ(write(to_child[1], "G", 1), 1);
  writer.join();
  child.join();
  EXPECT_EQ(child_result, 0);
  // Neither write is lost (bit 16 the child's, 8 and 9 the writer's); the
  // child's close of display 2 then blanked that output (16 and 17).
  EXPECT_EQ(chip::reg_peek(dispreg::CRTC_EXT_CNTL), 3u << 16 | 3u << 8);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
  EXPECT_EQ(HwlDisp_Close(h), 0);
}

}  // namespace
