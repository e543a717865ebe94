// The capture service's tests: the display service's board (a host machine
// with hwaccess loaded and the chip open, on the manual clock, what the
// firmware sends recorded) with the capture channels on the chip model's
// capture units. Messages reach the parser directly (in kernel context),
// START as the long form in video memory, or come through the chip
// library's capture component. The pictures handed to the display-list
// manager are recorded, and the VGA PLL's release answers can be scripted
// (link-time wrapping, see vc_fixture.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/vc/hki_vc.h"

namespace vctest {

using disptest::kernel;
using disptest::Sent;

// A picture the buffer manager handed to the display-list manager.
struct Queued {
  uint32_t channel;
  uint32_t buffer;
  uint32_t sequence;  // nFieldSequence
  uint32_t polarity;
  uint32_t plane1;
  uint32_t width, height;
};
std::vector<Queued> queued();
void forget_queued();
// The VGA PLL's answers to the next release requests (then the real one).
void script_release_answers(const std::vector<int>& answers);
uint32_t release_calls();

// The START record's words as the chip library fills them.
struct Start {
  uint32_t buffers = 4;
  uint32_t vbi_buffers = 0;
  uint32_t anc_buffers = 0;
  uint32_t width = 720, height = 240;
  uint32_t vbi[8] = {};
  uint32_t anc[8] = {};
  uint32_t plane1[8] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x600000, 0x700000, 0x800000};
  uint32_t plane2[8] = {};
  uint32_t pitch1 = 1440, pitch2 = 0;
  uint32_t vga_mode = 0;
  uint32_t mask = 1;  // bit 0 video, bit 1 VBI, bit 2 ANC
  uint32_t format = 11;
  uint32_t source = 1;
  uint32_t mode_detection = 0;
  uint32_t mute_port = 0xFFFFFFFFu;
  std::vector<uint32_t> words() const;
};

// Video memory the tests give the capture service (rings, VBI buffers,
// records): well above what the chip library partitions, below the trace.
inline constexpr uint32_t kArea = 0x0C000000;

class VcBoard : public disptest::DispBoard {
 protected:
  void SetUp() override;
  // The word of a capture message (the length field holds the payload
  // count, or `length` when given).
  static uint32_t word(uint32_t channel, uint32_t opcode, uint32_t length, bool payload);
  uint32_t vc(uint32_t channel, uint32_t opcode, std::vector<uint32_t> payload = {});
  uint32_t vc_word(uint32_t w, std::vector<uint32_t> payload = {});
  // START in its long form: the record written into video memory.
  uint32_t start(uint32_t channel, const Start& s);
  // Messages of the capture component to user space (of an opcode, or all).
  std::vector<Sent> notes(uint32_t opcode = 0xFFFFFFFFu);
  // Video memory at an offset.
  uint8_t* vmem(uint32_t offset) { return const_cast<uint8_t*>(info()->fb_base) + offset; }
  VcChannel& ch(uint32_t c) { return g_hkd_vc.channel[c]; }
  // The manual clock on by a number of the capture input's fields (the
  // model's default 525-line input).
  void capture_fields(double count);
  // Capture interrupts raised by hand (the status bits of 0x3B08).
  void capture_irq(uint32_t bits);
};

}  // namespace vctest
