/*
 * Drives the overlay message parser on the test board and collects what it leaves behind. A test's
 * opcode and payload are packed into one message word, which the parser takes in kernel context;
 * the results are read back as sent notices, trace text and logged register writes. SetUp marks
 * where the trace stands and rewinds the video-memory blocks, so both are counted per test.
 * Register writes are collected only once log_writes has been called.
 */
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace ovlk {
namespace {

// Records the kernel reads live here: above what the chip library
// partitions and above the trace and event taps.
constexpr uint32_t kBlockArea = 0x0E600000;
constexpr uint32_t kBlockAreaSize = 0x01800000;  // up to 0x0FE00000: room for a loopback region

}  // namespace

// Each argument is masked to its field, so an oversized one wraps instead of spilling into its
// neighbour: length has bits 0-4, opcode 5-12, virtual unit 13-16, physical 17-19, slot 27-30.
// Opcode 2 with length 3 gives 0x43 in the low bits.
uint32_t word(uint32_t physical, uint32_t opcode, uint32_t length, bool payload, uint32_t slot, uint32_t virtual_unit) {
  return (payload ? 0x80000000u : 0u) | (slot & 0xF) << 27 | OVL_COMPONENT << 21 | (physical & 7) << 17 |
         (virtual_unit & 0xF) << 13 | (opcode & 0xFF) << 5 | (length & 0x1F);
}

void OvlBoard::SetUp() {
  DispBoard::SetUp();
  // The tap's text is read whole, so its present length marks where this test's lines begin.
  trace_start_ = disptest::kernel([] { return hkdtest::tap_text().size(); });
  next_block_ = 0;
}

void OvlBoard::TearDown() {
  chip::display::log(false);
  DispBoard::TearDown();
}

uint32_t OvlBoard::parse(uint32_t physical, uint32_t opcode, std::vector<uint32_t> payload, uint32_t slot) {
  return parse_word(word(physical, opcode, static_cast<uint32_t>(payload.size()), !payload.empty(), slot), payload);
}

// The value travels in the five-bit length field with bit 31 clear: 31 arrives intact, 33 arrives
// as 1.
uint32_t OvlBoard::parse_value(uint32_t physical, uint32_t opcode, uint32_t value, uint32_t slot) {
  return parse_word(word(physical, opcode, value, false, slot));
}

uint32_t OvlBoard::parse_word(uint32_t w, std::vector<uint32_t> payload) {
  // The dispatcher hands the parser a payload buffer of the message's length.
  payload.resize(32);
  return disptest::kernel(
      [&] { return ovlhki_parse_message(info(), w, (w & 0x80000000u) ? payload.data() : nullptr); });
}

std::vector<Notice> OvlBoard::notices() {
  std::vector<Notice> out;
  for (const disptest::Sent& s : sent_by(OVL_COMPONENT)) out.push_back({s.word, s.payload});
  return out;
}

std::string OvlBoard::trace() const {
  const std::string all = disptest::kernel([] { return hkdtest::tap_text(); });
  // The comparison keeps substr from throwing should the text be shorter than the mark.
  return all.size() > trace_start_ ? all.substr(trace_start_) : std::string();
}

size_t OvlBoard::trace_count(const std::string& text) const {
  // A printed line ends in " *" before its line break.
  const std::string needle = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) + " *\n" : text;
  const std::string t = trace();
  size_t n = 0;
  // Stepping by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) ++n;
  return n;
}

void OvlBoard::display_timing(uint32_t d, uint32_t h_start, uint32_t h_end, uint32_t y_start, uint32_t y_end) {
  disptest::Timing t;
  t.htotal = 2200;
  t.vtotal = 1125;
  t.y_start = y_start;
  t.y_end = y_end;
  t.dclk = 148500000;
  std::vector<uint32_t> w = disptest::crtc_words(t);
  w[3] = h_start;
  w[5] = h_end;
  ASSERT_EQ(DispBoard::parse(d, DISP_HKI_SEND_CRTC_INFO, w), 0u);
}

HWL_HANDLE OvlBoard::open_overlay(uint32_t name) {
  HWL_HANDLE h = nullptr;
  EXPECT_EQ(HwlOvl_Open(&h, ctx_, name, HWL_MODE_SHARED, nullptr), 0);
  return h;
}

void OvlBoard::fence(HWL_HANDLE h, uint32_t name) {
  uint32_t mode = 0;
  EXPECT_EQ(OvlHki_SendReceive(h, name, OVL_HKI_GET_OVERLAY_MODE, 0, nullptr, 1, &mode), 0);
}

void OvlBoard::advance_ms() {
  pc::advance(1000000);
  std::this_thread::sleep_for(std::chrono::microseconds(200));  // off the processor: the woken threads run
}

void OvlBoard::log_writes() { chip::display::log(true); }

std::vector<chip::display::DisplayWrite> OvlBoard::writes(uint32_t first, uint32_t last) const {
  std::vector<chip::display::DisplayWrite> all(chip::display::kDisplayLogEntries);
  // The buffer is sized for a full log, then cut to the number of entries read.
  all.resize(chip::display::log_read(all.data(), chip::display::kDisplayLogEntries));
  std::vector<chip::display::DisplayWrite> out;
  for (const chip::display::DisplayWrite& w : all) {
    if (w.offset >= first && w.offset <= last) out.push_back(w);
  }
  return out;
}

uint32_t OvlBoard::video_block(uint32_t bytes, uint8_t** address) {
  const uint32_t offset = kBlockArea + next_block_;
  // Rounds up to whole 4096-byte pages: 256 bytes take 4096, 4097 take 8192.
  next_block_ += (bytes + 4095) & ~4095u;
  EXPECT_LE(next_block_, kBlockAreaSize);
  uint8_t* at = const_cast<uint8_t*>(vyr_dev.fb_base) + offset;
  std::memset(at, 0, bytes);
  if (address) *address = at;
  return offset;
}

}  // namespace ovlk
