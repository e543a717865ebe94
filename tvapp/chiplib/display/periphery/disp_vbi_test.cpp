// The secondary display's VBI insertion queues and pass-through: the ring
// entries and their messages, the kernel's read-position notices, the
// line checks against pass-through, the line buffer's resampler settings,
// the encoder's data-register clear and the queues' release.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/base/disp_regs.h"

namespace {

// Drives the VBI calls on two opened displays against a modelled chip, then checks three places
// where their effects show: the messages sent to the kernel, the bytes and positions of the ring
// queues, and the register fields. The fixture puts display 2 in an NTSC mode and empties the
// message record, so a test counts just what it caused itself. Kernel progress is imitated by
// pushed notices, after which a test must wait for the read position to move before it relies on
// the freed space. Queue numbers in the tests are mapped to storage slots by the fixture.
std::vector<disptest::Message> of_opcode(uint32_t opcode) {
  std::vector<disptest::Message> out;
  for (const auto& m : disptest::messages()) {
    if (m.opcode() == opcode) out.push_back(m);
  }
  return out;
}

// The offset is in bytes from the ring's start. Copying the word avoids an aliasing problem in
// reading a byte buffer as 32-bit values.
uint32_t word_at(const DispVbiQueue& q, uint32_t at) {
  uint32_t w = 0;
  std::memcpy(&w, reinterpret_cast<const uint8_t*>(q.cpu_address) + at, 4);
  return w;
}

class DispVbi : public disptest::DisplayBoard {
 protected:
  // The base set-up must come first, as the displays are opened on its board. Messages are cleared
  // last so that those caused by opening and by the mode are not counted.
  void SetUp() override {
    DisplayBoard::SetUp();
    h1_ = open_display(HWL_DISPLAY_0);
    h2_ = open_display(HWL_DISPLAY_1);
    in2_ = static_cast<DispInstance*>(h2_);
    st2_ = state(2);
    set_mode(HWL_VIDEO_FMT_NTSC_M);
    disptest::clear_messages();
  }
  // The mode as a mode change leaves it for the VBI services.
  void set_mode(uint32_t mode) {
    st2_->mode_index = mode;
    Disp_LoadVbiLineConfig(in2_, mode);
  }
  // Queue numbers are not slot numbers, so tests should reach a queue through this mapping and not
  // index vbi_queue directly.
  DispVbiQueue& queue(uint32_t n) { return st2_->vbi_queue[kDispVbiQueueSlot[n]]; }
  // Polls with an acquire load because the notice is taken asynchronously. A failed ASSERT here
  // leaves just this helper, so the calling test goes on and its next checks report as well.
  void wait_read_position(uint32_t n, uint32_t position) {
    DispVbiQueue* q = &queue(n);
    const auto read = [q] { return __atomic_load_n(&q->read_position, __ATOMIC_ACQUIRE); };
    ASSERT_TRUE(vyrtest::wait_until([&] { return read() == position; }, "the queue's read position",
                                    [&] { return std::to_string(read()); }));
  }
  static uint32_t field(uint32_t reg, uint32_t low, uint32_t width) {
    return (chip::reg_peek(reg) >> low) & ((1u << width) - 1);
  }

  HWL_HANDLE h1_ = nullptr, h2_ = nullptr;
  DispInstance* in2_ = nullptr;
  DispState* st2_ = nullptr;
  uint8_t data_[4096] = {};
};

TEST_F(DispVbi, CaptionPairsBecomeOneRingEntryAndItsSize) {
  for (int i = 0; i < 16; ++i) data_[i] = static_cast<uint8_t>(0xA0 + i);
  // The length counts caption pairs: 8 pairs are 16 bytes, and with the 8 bytes of header and
  // count the entry is 24 bytes, the size sent to the kernel.
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, 8), 0);
  const DispVbiQueue& q = queue(0);
  EXPECT_EQ(q.size, 4096u);
  EXPECT_EQ(in2_->queue_flags, 0x01u);
  const auto config = of_opcode(DISP_HKI_CONFIG_VBI_ENCODER);
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(config[0].display(), 2u);
  EXPECT_EQ(config[0].count, 3u);
  EXPECT_EQ(config[0].payload[0], q.physical_address);
  EXPECT_EQ(config[0].payload[1], 4096u);
  EXPECT_EQ(config[0].payload[2], 0u);
  const auto set = of_opcode(DISP_HKI_SET_VBI_ENCODER);
  ASSERT_EQ(set.size(), 1u);
  ASSERT_EQ(set[0].count, 1u);
  EXPECT_EQ(set[0].payload[0], 24u);
  EXPECT_EQ(word_at(q, 0), 0u) << "header word";
  EXPECT_EQ(word_at(q, 4), 16u) << "byte count";
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(q.cpu_address) + 8, data_, 16), 0);
  EXPECT_EQ(q.write_position, 24u);
  EXPECT_EQ(q.read_position, 0u);

  // A second send reuses the queue: no second configuration.
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, 1), 0);
  // The configuration count stays at one because the queue already exists; the set message carries
  // the new entry's size and not the write position, which by now is 36.
  EXPECT_EQ(of_opcode(DISP_HKI_CONFIG_VBI_ENCODER).size(), 1u);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_VBI_ENCODER).back().payload[0], 12u) << "2 bytes + 8, rounded up to 4";

  EXPECT_EQ(HwlDisp_SendCcField1(h1_, data_, 8), HWL_ERROR_NOT_ON_DISPLAY);
  // The mode index is set directly, without reloading the line configuration, because the refusal
  // under test looks at the mode.
  st2_->mode_index = HWL_VIDEO_FMT_HD_480P;
  EXPECT_EQ(HwlDisp_SendCcField2(h2_, data_, 8), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(HwlDisp_SendCcField1(nullptr, data_, 8), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispVbi, AFullRingAnswers23UntilTheKernelsNoticeFreesTheSpace) {
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, 8), 0);
  // 4072 bytes free: an entry of exactly that size does not fit.
  EXPECT_EQ(HwlDisp_SendCcField1(h2_, data_, (4072 - 8) / 2), HWL_DISP_ERROR_BUSY);
  EXPECT_EQ(queue(0).write_position, 24u);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_VBI_ENCODER).size(), 1u);
  // A larger entry than the whole queue is a size error.
  EXPECT_EQ(HwlDisp_SendCcField1(h2_, data_, 2045), HWL_ERROR_BAD_SIZE);

  // The kernel consumed the first entry.
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_1, 0 + 3, {24}), 0);
  wait_read_position(0, 24);
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, (4072 - 8) / 2), 0) << "the same entry, with the queue empty";
  EXPECT_EQ(queue(0).write_position, 0u) << "wrapped at the end";
  EXPECT_EQ(of_opcode(DISP_HKI_SET_VBI_ENCODER).back().payload[0], 4072u);

  // A notice of another display or queue moves nothing here.
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_1, 1 + 3, {8}), 0);
  // The read position goes from 24 by 4072 to 4096, which wraps to 0. The queue 1 notice was
  // pushed earlier, so waiting for this one gives it the chance to do harm before queue 1 is
  // checked.
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_1, 0 + 3, {4072}), 0);
  wait_read_position(0, 0);
  EXPECT_EQ(queue(1).read_position, 0u) << "queue 1 was never set up";
}

TEST_F(DispVbi, TheCaptionBytesUnreadAreBothFieldsEntriesUntilTheKernelsNotices) {
  // Starting from 99 shows that the call really stores the zero and does not just leave the
  // variable alone.
  uint32_t unread = 99;
  ASSERT_EQ(HwlDisp_GetCcUnread(h2_, &unread), 0);
  EXPECT_EQ(unread, 0u) << "no queue yet";
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, 4), 0);  // 8 bytes + 8: 16
  ASSERT_EQ(HwlDisp_SendCcField2(h2_, data_, 1), 0);  // 2 bytes + 8, rounded up: 12
  ASSERT_EQ(HwlDisp_SendLine20Data(h2_, data_, 1), 0) << "another queue, not counted";
  ASSERT_EQ(HwlDisp_GetCcUnread(h2_, &unread), 0);
  EXPECT_EQ(unread, 28u);
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_1, 0 + 3, {16}), 0);
  wait_read_position(0, 16);
  ASSERT_EQ(HwlDisp_GetCcUnread(h2_, &unread), 0);
  EXPECT_EQ(unread, 12u);
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_1, 1 + 3, {12}), 0);
  wait_read_position(1, 12);
  ASSERT_EQ(HwlDisp_GetCcUnread(h2_, &unread), 0);
  EXPECT_EQ(unread, 0u);
  EXPECT_EQ(HwlDisp_GetCcUnread(nullptr, &unread), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlDisp_GetCcUnread(h2_, nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(DispVbi, AnEntryAcrossTheRingEndContinuesAtItsStartHeaderIncluded) {
  // This first send is there to create the queue; its positions are then overwritten by hand.
  ASSERT_EQ(HwlDisp_SendCcField2(h2_, data_, 1), 0);
  DispVbiQueue& q = queue(1);
  // Equal positions mean an empty ring. The 24-byte entry puts one word at 4092 and the other 20
  // bytes from 0 on, so the write position ends at 4092 + 24 - 4096 = 20.
  q.read_position = q.write_position = 4092;  // empty, four bytes before the end
  for (int i = 0; i < 16; ++i) data_[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(HwlDisp_SendCcField2(h2_, data_, 8), 0);
  EXPECT_EQ(word_at(q, 4092), 0u) << "header word at the end";
  EXPECT_EQ(word_at(q, 0), 16u) << "count word at the start";
  EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(q.cpu_address) + 4, data_, 16), 0);
  EXPECT_EQ(q.write_position, 20u);
}

// Returns the reversed bytes in input order, or an empty list if the command cannot be run or
// prints nothing. Callers must check the length, or a failed run would leave nothing to compare.
std::vector<uint32_t> zvbi_rev8(const uint8_t* bytes, int n) {
  // Debian's libzvbi bit-reversal table, read through Python's ctypes.
  std::string list;
  for (int i = 0; i < n; ++i) list += (i ? "," : "") + std::to_string(bytes[i]);
  const std::string cmd =
      "python3 -c \"import ctypes; t=(ctypes.c_uint8*256).in_dll(ctypes.CDLL('libzvbi.so.0'),'_vbi_bit_reverse'); "
      "print(' '.join(str(t[b]) for b in [" +
      list + "]))\"";
  std::vector<uint32_t> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  unsigned v = 0;
  while (std::fscanf(p, "%u", &v) == 1) out.push_back(v);
  pclose(p);
  return out;
}

TEST_F(DispVbi, AReversedBlockIsQueuedAsLibzvbiReversesItsBytes) {
  set_mode(58);  // a 625-line mode
  // The bytes cover both kinds of case: 0x01 and 0x80, 0x0F and 0xF0, and 0x55 and 0xAA swap into
  // each other, while 0xC3, 0x3C, 0x7E and 0x00 read the same both ways and must stay.
  const uint8_t block[13] = {0x01, 0x80, 0x0F, 0xF0, 0x55, 0xAA, 0x12, 0x34, 0xC3, 0x3C, 0x7E, 0xFE, 0x00};
  ASSERT_EQ(HwlDisp_SendVbiBlockReversed(h2_, block, 13), 0);
  const DispVbiQueue& q = queue(6);
  EXPECT_EQ(word_at(q, 4), 13u);
  const auto want = zvbi_rev8(block, 13);
  ASSERT_EQ(want.size(), 13u) << "the libzvbi oracle (libzvbi-dev) could not be run";
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(q.cpu_address)[8 + i], want[i]) << i;
  }
  // 13 bytes and the 8 of header and count are 21, rounded up to 24. The count word above keeps
  // the unrounded 13.
  EXPECT_EQ(of_opcode(DISP_HKI_SET_VBI_ENCODER + 6).back().payload[0], 24u);
  const auto config = of_opcode(DISP_HKI_CONFIG_VBI_ENCODER + 6);
  ASSERT_EQ(config.size(), 1u);
  EXPECT_EQ(config[0].payload[1], 4096u);
  EXPECT_EQ(config[0].payload[2], st2_->vbi_buffer[2].physical_address) << "the data buffer";
  EXPECT_EQ(st2_->vbi_buffer[2].size, 1024u);
  // The queue-6 set-up: the single-line window, insertion on.
  EXPECT_EQ(st2_->vbi_window[0], 15u);
  EXPECT_EQ(st2_->vbi_window[3], 328u);
  EXPECT_EQ(chip::reg_peek(0x1B5C), 0x2000000u);
  // In C++ the shift binds tighter than the &, so this tests bit 11 as meant.
  EXPECT_NE(chip::reg_peek(dispreg::SD1_MAIN_CNTL) & 1u << 11, 0u);

  EXPECT_EQ(HwlDisp_SendVbiBlockReversed(h2_, block, 12), HWL_ERROR_BAD_SIZE);
  EXPECT_EQ(HwlDisp_SendVbiBlock(h2_, nullptr, 13), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlDisp_SendVbiBlock(h1_, block, 13), HWL_ERROR_NOT_ON_DISPLAY);
  // Queue 5 waits while queue 6 holds unread data.
  EXPECT_EQ(HwlDisp_SendVbiLinePackets(h2_, data_, 43, 1u << 6), HWL_ERROR_NOT_ON_DISPLAY);
}

TEST_F(DispVbi, LinePacketsCarryAtMost43BytesForEachNamedLineInsideTheWindow) {
  set_mode(58);
  // 86 bytes are two packets of 43, but the word names a single line; the same bytes pass further
  // down once two lines are named.
  EXPECT_EQ(HwlDisp_SendVbiLinePackets(h2_, data_, 86, 1u << 6), HWL_ERROR_BAD_SIZE) << "86 bytes for one line";
  EXPECT_EQ(HwlDisp_SendVbiLinePackets(h2_, data_, 44, 1u << 6), HWL_ERROR_BAD_SIZE) << "not a multiple of 43";
  // The queue-5 set-up opened the window of lines 5 to 21 in both fields.
  EXPECT_EQ(st2_->vbi_window[0], 5u);
  EXPECT_EQ(st2_->vbi_window[1], 21u);
  EXPECT_EQ(st2_->vbi_window[2], 318u);
  EXPECT_EQ(st2_->vbi_window[3], 334u);
  // The word holds two horizontal bounds, 500 in the low twelve bits and 0xD38, or 3384, from bit
  // 16 on.
  EXPECT_EQ(chip::reg_peek(0x1C7C), 0xD3801F4u);
  // The line buffer's rate rule gives this for 752 samples over clocks 481 to 3365: 752 / 2885 x
  // 2048 rounds to 534, doubled to 1068.
  EXPECT_EQ(field(0x1B58, 0, 14), 1068u);
  ASSERT_EQ(HwlDisp_SendVbiLinePackets(h2_, data_, 86, 1u << 6 | 1u << 7), 0);
  EXPECT_EQ(word_at(queue(5), 0), 1u << 6 | 1u << 7) << "the line word heads the entry";
  EXPECT_EQ(word_at(queue(5), 4), 86u);
  ASSERT_EQ(HwlDisp_SendVbiLinePackets(h2_, data_, 43, 0x80000000u | 1u << 22), 0) << "line 21 of field 2";
  // A window that leaves line 5 out refuses it.
  const uint32_t narrow[4] = {6, 21, 319, 334};
  // Narrowing the window after the queue is set up must take effect on the next send, without a
  // new set-up.
  ASSERT_EQ(HwlDisp_SetVbiParams(h2_, narrow), 0);
  EXPECT_EQ(HwlDisp_SendVbiLinePackets(h2_, data_, 43, 1u << 6), HWL_DISP_ERROR_BAD_SELECTOR);
  EXPECT_EQ(HwlDisp_SendVbiLinePackets(h1_, data_, 43, 1u << 6), HWL_ERROR_NOT_ON_DISPLAY);
}

TEST_F(DispVbi, PassThroughProgramsTheLineBufferAndTakesItsLinesFromTheQueues) {
  EXPECT_EQ(HwlDisp_SetVbiPassthru(h2_, 1, 0), HWL_ERROR_NOT_CONNECTED);
  // A non-zero value is enough here to count as a connected capture source; it is display 2's
  // state alone, so display 1 is still refused.
  st2_->capture = 0x1234;
  EXPECT_EQ(HwlDisp_SetVbiPassthru(h1_, 1, 0), HWL_ERROR_NOT_CONNECTED) << "display 1 has no capture source";
  ASSERT_EQ(HwlDisp_SetVbiPassthru(h2_, 1, 0), 0);
  const auto pass = of_opcode(DISP_HKI_VBI_PASS_THROUGH);
  ASSERT_EQ(pass.size(), 1u);
  EXPECT_EQ(pass[0].argument(), 1u);
  EXPECT_EQ(pass[0].display(), 2u);
  uint32_t on = 0;
  ASSERT_EQ(HwlDisp_GetVbiPassthru(h2_, &on), 0);
  EXPECT_EQ(on, 1u);
  // The 525-line buffer: 720 samples over 2291 encoder clocks.
  EXPECT_EQ(field(0x1B58, 0, 14), 1288u);
  EXPECT_EQ(field(0x1B58, 16, 14), 644u);
  // Phase 21 and offset 2 come from a fraction of 2692 at the full rate; the half rate gives
  // fraction 2370 and so phase 18.
  EXPECT_EQ(field(0x1B5C, 15, 5), 21u);
  EXPECT_EQ(field(0x1B5C, 28, 4), 2u);
  EXPECT_EQ(field(0x1B60, 15, 5), 18u);
  EXPECT_EQ(field(0x1B60, 28, 3), 2u);
  EXPECT_EQ(field(0x1B28, 0, 14), 397u);
  EXPECT_EQ(field(0x1B2C, 0, 14), 2687u);
  EXPECT_EQ(field(0x1B54, 0, 12), 720u);
  EXPECT_EQ(field(0x1B54, 16, 11), 11u);
  EXPECT_EQ(field(0x1B38, 7, 6), 12u);
  EXPECT_EQ(field(0x1B68, 0, 2), 1u);
  EXPECT_EQ(field(0x1CA0, 16, 9), 277u);
  EXPECT_EQ(field(0x1C88, 0, 12), 397u + 24);
  EXPECT_NE(chip::reg_peek(dispreg::SD1_MAIN_CNTL) & 1u << 11, 0u) << "pass-through started";
  uint32_t window[4] = {};
  ASSERT_EQ(HwlDisp_GetVbiWindow(h2_, window), 0);
  EXPECT_EQ(window[0], 9u);
  EXPECT_EQ(window[1], 20u);
  EXPECT_EQ(window[2], 272u);
  EXPECT_EQ(window[3], 283u);

  // Line 21 lies inside the window (line numbers count from 0 there), and
  // so does line 284 until the field-2 window is narrowed.
  EXPECT_EQ(HwlDisp_SendCcField1(h2_, data_, 1), HWL_DISP_ERROR_BAD_SELECTOR);
  EXPECT_EQ(HwlDisp_SendCcField2(h2_, data_, 1), HWL_DISP_ERROR_BAD_SELECTOR);
  const uint32_t params[4] = {9, 20, 272, 282};
  ASSERT_EQ(HwlDisp_SetVbiParams(h2_, params), 0);
  EXPECT_EQ(HwlDisp_SendCcField1(h2_, data_, 1), HWL_DISP_ERROR_BAD_SELECTOR);
  EXPECT_EQ(HwlDisp_SendCcField2(h2_, data_, 1), 0);
  // The pitch may not change while the line buffer is passing lines through; the value itself is a
  // valid one.
  EXPECT_EQ(HwlDisp_SetVbiSetting(h2_, 6, 1536), HWL_ERROR_STILL_STREAMING);

  // Off, then on with the doubled sampling of format 20.
  ASSERT_EQ(HwlDisp_SetVbiPassthru(h2_, 0, 0), 0);
  EXPECT_EQ(chip::reg_peek(dispreg::SD1_MAIN_CNTL) & 1u << 11, 0u);
  ASSERT_EQ(HwlDisp_SetVbiPassthru(h2_, 1, 20), 0);
  // 1440 / 2291 x 4096 rounds to 2575. This sample mode uses a single rate, so the second rate is
  // 0.
  EXPECT_EQ(field(0x1B58, 0, 14), 2575u);
  EXPECT_EQ(field(0x1B58, 16, 14), 0u);
  EXPECT_EQ(field(0x1B68, 0, 2), 0u);
  EXPECT_EQ(field(0x1B54, 0, 12), 1440u);

  // No pass-through in an HD mode; the set-up itself refuses it with 7
  // and leaves the state.
  st2_->mode_index = HWL_VIDEO_FMT_HD_480P;
  EXPECT_EQ(HwlDisp_SetVbiPassthru(h2_, 1, 0), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(Disp_SetVbiPassThrough(in2_, 1, 0), HWL_ERROR_BAD_PARAMETER);
  // The refused set-up leaves pass-through marked as on, which gives the mode change below
  // something to stop.
  EXPECT_EQ(st2_->vbi_pass_state, 1u);
  // A mode change stops it.
  set_mode(HWL_VIDEO_FMT_NTSC_M);
  EXPECT_EQ(st2_->vbi_pass_state, 0u);
  EXPECT_EQ(chip::reg_peek(dispreg::SD1_MAIN_CNTL) & 1u << 11, 0u);
}

TEST_F(DispVbi, SettingsWordsAreTheLineGeometry) {
  uint32_t v = 0;
  ASSERT_EQ(HwlDisp_GetVbiSetting(h2_, 7, &v), 0);
  EXPECT_EQ(v, 1536u) << "the pitch of the mode's geometry";
  ASSERT_EQ(HwlDisp_GetVbiSetting(h2_, 3, &v), 0);
  EXPECT_EQ(v, 720u);
  // Reading and setting number the words differently: the start set as 4 is read back as 5, and
  // the pitch is set as 6 and read as 7.
  ASSERT_EQ(HwlDisp_SetVbiSetting(h2_, 4, 130), 0);
  EXPECT_EQ(st2_->vbi_pass_settings[4], 0u) << "the start in clocks is computed again";
  ASSERT_EQ(HwlDisp_GetVbiSetting(h2_, 5, &v), 0);
  EXPECT_EQ(v, 130u);
  // The line buffer takes its pitch in units of 128. 1536 is 12 of them, while 1500 is no whole
  // number of units.
  EXPECT_EQ(HwlDisp_SetVbiSetting(h2_, 6, 1500), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_SetVbiSetting(h2_, 1, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_GetVbiSetting(h2_, 0, &v), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_GetVbiSetting(h2_, 1, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlDisp_GetVbiSetting(h1_, 1, &v), HWL_ERROR_NOT_ON_DISPLAY);
  // The start of 130 samples: trunc(130 x 3.1818...) = 413 clocks.
  st2_->capture = 1;
  ASSERT_EQ(HwlDisp_SetVbiPassthru(h2_, 1, 0), 0);
  EXPECT_EQ(field(0x1B28, 0, 14), 413u);
}

TEST_F(DispVbi, TheResamplerPhaseOfEveryStartAndRounding) {
  struct Case {
    int32_t position;
    uint32_t rate, granularity, round, taps;
    uint32_t fraction;
    int32_t offset;
  };
  // Worked through for the fourth case: x = 32768 + 644 - 2048 = 31364, which is 7 whole samples
  // of 4096 and 2692 left over. The fraction matches the first case, as a start moved by whole
  // samples leaves the phase alone.
  const Case cases[] = {
      {0, 1288, 4, 0, 4, 2692, 2},          // x = -1404
      {0, 644, 2, 0, 4, 2370, 2},           // x = -1726
      {0, 2575, 8, 1, 4, 1287, 3},          // x = 1287, rounded
      {8 * 4096, 1288, 8, 0, 10, 2692, 5},  // base 8: n = 7, 7 - 5 + 1 - 8 + 10
      {0, 4096, 4, 0, 5, 0, 3},             // x = 0, odd taps: 0 - 2 - 0 + 5
  };
  for (const Case& c : cases) {
    uint32_t fraction = 0;
    int32_t offset = 0;
    Disp_VbiResamplerPhase(c.position, c.rate, c.granularity, c.round, c.taps, &fraction, &offset);
    EXPECT_EQ(fraction, c.fraction) << c.position << " " << c.rate;
    EXPECT_EQ(offset, c.offset) << c.position << " " << c.rate;
  }
}

TEST_F(DispVbi, TheInsertionSetUpsOfQueues5And6WriteTheLineBufferFields) {
  set_mode(58);  // a 625-line mode
  struct Row {
    uint32_t queue_flag;
    uint32_t first_line, h_start, last_line, h_end, line_count;
  };
  // The line counts follow from the lines: (43 - 10 + 1) / 2 - 1 = 16 for the first row and (31 -
  // 30 + 1) / 2 - 1 = 0 for the single line of the second.
  const Row rows[] = {{0x10, 10, 481, 43, 3365, 16}, {0x40, 30, 609, 31, 3275, 0}};
  for (const Row& r : rows) {
    // Every bit set first: the fields change, the bits around them stay.
    for (uint32_t reg : {0x1B28u, 0x1B2Cu, 0x1B54u}) chip::reg_poke(reg, 0xFFFFFFFFu);
    ASSERT_EQ(Disp_SetupVbiDataInsertion(in2_, r.queue_flag), HWL_OK) << r.queue_flag;
    EXPECT_EQ(field(0x1B28, 16, 11), r.first_line) << r.queue_flag;
    EXPECT_EQ(field(0x1B28, 0, 14), r.h_start) << r.queue_flag;
    EXPECT_EQ(field(0x1B2C, 16, 11), r.last_line) << r.queue_flag;
    EXPECT_EQ(field(0x1B2C, 0, 14), r.h_end) << r.queue_flag;
    EXPECT_EQ(field(0x1B54, 16, 11), r.line_count) << r.queue_flag;
    EXPECT_EQ(field(0x1B54, 0, 12), 752u) << r.queue_flag;
    // These bits lie outside the fields in all three registers, so a set-up that wrote whole words
    // in place of fields would clear them and fail here.
    for (uint32_t reg : {0x1B28u, 0x1B2Cu, 0x1B54u}) {
      EXPECT_EQ(field(reg, 14, 2), 3u) << "bits 14-15 of " << reg;
      EXPECT_EQ(field(reg, 27, 5), 31u) << "bits 27-31 of " << reg;
    }
  }
}

TEST_F(DispVbi, TheWindowOperationsRefuseDisplay1AndOtherModes) {
  uint32_t a, b, c, d;
  EXPECT_EQ(Disp_ProgramVbiPassWindow(54, 1, 1, 2, 3, 4), 1);
  // Mode 40 is in neither line standard, so it is refused on the display that otherwise has the
  // window.
  EXPECT_EQ(Disp_ProgramVbiPassWindow(40, 2, 1, 2, 3, 4), 1);
  EXPECT_EQ(Disp_ReadVbiPassWindow(54, 1, &a, &b, &c, &d, 1), 1);
  // The null record is acceptable because the display is refused before the record is looked at.
  EXPECT_EQ(Disp_SetupVbiPassThrough(0, 1, nullptr), 1);
  EXPECT_EQ(Disp_UpdateVbiWindowFlag(1, 1), 1);
  EXPECT_EQ(Disp_StartVbiPassThrough(3), 1);
  // The set-ups do nothing on display 1.
  DispInstance* in1 = static_cast<DispInstance*>(h1_);
  // The return value is 0 on display 1 too, so the register log is what shows that nothing was
  // done.
  chip::display::log(true);
  EXPECT_EQ(Disp_SetupVbiDataInsertion(in1, 0x10), 0);
  EXPECT_EQ(Disp_SetupVbiDataInsertion(in1, 0x40), 0);
  EXPECT_EQ(chip::display::log_total(), 0u);
  chip::display::log(false);
  EXPECT_EQ(Disp_SetupVbiDataInsertion(in2_, 0x08), HWL_ERROR_BAD_PARAMETER);
  // Queue 6 on a kind-2 mode outside the 625-line pass-through modes.
  st2_->mode_index = 78;  // a mode of no line standard
  EXPECT_EQ(Disp_SetupVbiDataInsertion(in2_, 0x40), HWL_ERROR_BAD_PARAMETER);
  // The field-2 lines in field lines on any other selector.
  ASSERT_EQ(Disp_ProgramVbiPassWindow(54, 2, 9, 20, 272, 283), 4);
  ASSERT_EQ(Disp_ReadVbiPassWindow(54, 2, &a, &b, &c, &d, 0), 2);
  EXPECT_EQ(c, 9u);
  EXPECT_EQ(d, 20u);
}

TEST_F(DispVbi, AFlushEmptiesTheQueuesAndClearsTheEncoderData) {
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, 8), 0);
  ASSERT_EQ(HwlDisp_SendLine20Data(h2_, data_, 2), 0);
  // A known pattern goes into the four data registers, one per queue from 0x1CD0 on, so that
  // cleared and untouched ones can be told apart.
  for (uint32_t r = 0x1CD0; r <= 0x1CDC; r += 4) chip::reg_poke(r, 0xC0000000u);
  disptest::clear_messages();
  // The mask names queues 0 to 3, but just 0 and 2 have been set up; the other two get neither a
  // message nor a cleared register.
  ASSERT_EQ(HwlDisp_FlushVbiQueue(h2_, 0x0F), 0);
  const auto flush = of_opcode(DISP_HKI_FLUSH_VBI_ENCODER);
  ASSERT_EQ(flush.size(), 1u);
  EXPECT_EQ(of_opcode(DISP_HKI_FLUSH_VBI_ENCODER + 2).size(), 1u);
  EXPECT_EQ(of_opcode(DISP_HKI_FLUSH_VBI_ENCODER + 1).size(), 0u) << "queue 1 was never set up";
  EXPECT_EQ(queue(0).write_position, 0u);
  EXPECT_EQ(queue(2).write_position, 0u);
  EXPECT_EQ(chip::reg_peek(0x1CD0), 0x43000000u) << "cleared, bit 31 off";
  EXPECT_EQ(chip::reg_peek(0x1CD4), 0xC0000000u) << "not flushed";
  EXPECT_EQ(chip::reg_peek(0x1CD8), 0x03000000u) << "bit 30 off for queue 2 only";

  // The clear on its own, every queue of display 2.
  for (uint32_t r = 0x1CD0; r <= 0x1CDC; r += 4) chip::reg_poke(r, 0xC0000000u);
  // Called directly, the clear covers the queues in the mask whether or not they were set up, so
  // 0x1CD4 changes this time.
  ASSERT_EQ(Disp_ClearVbiEncoderData(in2_, 0x0F), 0);
  EXPECT_EQ(chip::reg_peek(0x1CD0), 0x43000000u);
  EXPECT_EQ(chip::reg_peek(0x1CD4), 0x43000000u);
  EXPECT_EQ(chip::reg_peek(0x1CD8), 0x03000000u);
  EXPECT_EQ(chip::reg_peek(0x1CDC), 0x43000000u);

  disptest::clear_messages();
  EXPECT_EQ(HwlDisp_FlushVbiQueue(h1_, HWL_DISP_VBI_ALL), 0);
  EXPECT_TRUE(disptest::messages().empty()) << "display 1 has no queues";
}

TEST_F(DispVbi, TheLastCloseInTheProcessDropsTheQueues) {
  ASSERT_EQ(HwlDisp_SendCcField1(h2_, data_, 8), 0);
  ASSERT_EQ(HwlDisp_SendVbiPacket(h2_, data_, 20, 0xABCD), 0);
  EXPECT_EQ(word_at(queue(4), 0), 0xABCDu);
  EXPECT_EQ(chip::reg_peek(0x1AA0), 256u) << "the queue-4 set-up";
  EXPECT_EQ(st2_->vbi_buffer[0].size, 14336u);
  // A second open of the same display in one process returns the same handle, so two closes are
  // needed before the queues go.
  HWL_HANDLE again = open_display(HWL_DISPLAY_1);
  ASSERT_EQ(again, h2_);
  ASSERT_EQ(HwlDisp_Close(again), 0);
  // 0x01 is queue 0 and 0x20 is queue 4: the flag bits, like the slots, do not follow the queue
  // numbers.
  EXPECT_EQ(in2_->queue_flags, 0x21u) << "still open in this process";
  disptest::clear_messages();
  ASSERT_EQ(HwlDisp_Close(h2_), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_FLUSH_VBI_ENCODER).size(), 1u) << "every close flushes";
  const auto zero = of_opcode(DISP_HKI_CONFIG_VBI_ENCODER);
  ASSERT_EQ(zero.size(), 1u);
  // A configuration of zero address, size and buffer withdraws the ring from the kernel; or-ing
  // the three words checks them at once.
  EXPECT_EQ(zero[0].payload[0] | zero[0].payload[1] | zero[0].payload[2], 0u);
  ASSERT_EQ(of_opcode(DISP_HKI_CONFIG_VBI_ENCODER + 4).size(), 1u);
  EXPECT_EQ(st2_->vbi_queue[0].cpu_address, 0u);
  EXPECT_EQ(st2_->vbi_buffer[0].cpu_address, 0u);
  // The last close ended this handle's life, so the fixture must not hold on to it.
  h2_ = nullptr;
}

}  // namespace
