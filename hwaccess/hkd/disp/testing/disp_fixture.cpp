/*
 * Sets up and tears down a host machine with the chip open, and gives the display tests their
 * tools. Two link-time wrappers watch the firmware's calls: messages to user space are recorded
 * and passed on, while PLL set requests are recorded and may be answered from a script. Both write
 * to one recorder that outlives a single test, so SetUp empties it after the machine is loaded.
 * Test messages are packed into a word and handed straight to the parser, and the rasters are
 * programmed through the chip model's registers and moved by the manual clock.
 */
#include "hwaccess/hkd/disp/testing/disp_fixture.h"

#include <cmath>
#include <mutex>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// The lock guards all the lists. The wrappers and the test's readers may run on different threads,
// so the readers return copies.
struct Recorder {
  std::mutex lock;
  std::vector<disptest::Sent> sent;
  std::vector<int> pll_answers;
  std::vector<int32_t> pll_requests;
  std::vector<HFW_PLL_REQUEST> pll_records;
};
Recorder& rec() {
  static Recorder r;
  return r;
}

// Installed as the chip library's sleeper, so that its waits return at once.
void no_sleep(uint32_t) {}

}  // namespace

// What the firmware sends to user space, recorded on its way.
VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload)) {
  {
    // The inner block releases the lock before the real function is called, so the lock is not
    // held while the firmware goes on.
    std::lock_guard<std::mutex> g(rec().lock);
    std::vector<uint32_t> p;
    // The low five bits are a length only when bit 31 is set; otherwise they may carry a small
    // value. With 0x80000004 in those bits, four words are copied.
    if ((word & 0x80000000u) && payload) p.assign(payload, payload + (word & 0x1F));
    // The raster position and dot clock are those of display 0, whichever display the message
    // names.
    rec().sent.push_back({word, p, pc::now_ns(), chip::display_raster::position(0), chip::display_raster::dot_hz(0)});
  }
  VYR_REAL(lld_msg_push_from_hkd)(info, word, payload);
}

// The PLL library's set requests, recorded; a scripted answer stands in for
// the library's while there is one.
VYR_STANDIN(int, HfwPll_setPLL,
            (tag_HKD_DEVICE_INFO* info, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* request, HFW_PLL_STATUS* status)) {
  {
    std::lock_guard<std::mutex> g(rec().lock);
    // Recorded before any answer is given, so refused requests count too. A null request is
    // entered as 0 here but adds nothing to pll_records, so the two lists can differ in length.
    rec().pll_requests.push_back(request ? request->iPpmAdjust : 0);
    if (request) rec().pll_records.push_back(*request);
    if (!rec().pll_answers.empty()) {
      const int answer = rec().pll_answers.front();
      rec().pll_answers.erase(rec().pll_answers.begin());
      // A refusal returns without reaching the real library, leaving the PLL, request and status
      // untouched. A scripted HFW_PLL_OK is used up and then falls through to the real call.
      if (answer != HFW_PLL_OK) return answer;
    }
  }
  return VYR_REAL(HfwPll_setPLL)(info, pll, request, status);
}

namespace disptest {

// Replaces any answers left over and empties both request lists; recorded messages stay until
// forget.
void script_pll_answers(const std::vector<int>& answers) {
  std::lock_guard<std::mutex> g(rec().lock);
  rec().pll_answers = answers;
  rec().pll_requests.clear();
  rec().pll_records.clear();
}

std::vector<int32_t> pll_set_requests() {
  std::lock_guard<std::mutex> g(rec().lock);
  return rec().pll_requests;
}

std::vector<HFW_PLL_REQUEST> pll_set_records() {
  std::lock_guard<std::mutex> g(rec().lock);
  return rec().pll_records;
}

std::vector<uint32_t> crtc_words(const Timing& t) {
  std::vector<uint32_t> w(DISP_CRTC_INFO_WORDS, 0);
  // The message carries totals less one: 858 dots and 525 lines go out as 857 and 524. Words not
  // set here stay 0.
  w[0] = t.htotal - 1;
  w[1] = t.vtotal - 1;
  w[2] = t.interlaced;
  w[4] = t.y_start;
  w[6] = t.y_end;
  w[14] = t.dto_clock;
  w[15] = t.mode;
  w[16] = t.dclk;
  w[20] = t.dclk;
  return w;
}

// Bit 31 flags a payload, the component starts at bit 21, the display at 17, the opcode at 5, and
// the length takes the low five bits. With component 9, display 1, opcode 3 and two payload words
// this gives 0x81220062. The length is masked, so 32 would become 0.
uint32_t word(uint32_t display, uint32_t opcode, uint32_t length, bool payload) {
  return (payload ? 0x80000000u : 0u) | DISP_COMPONENT << 21 | (display & 0xFu) << 17 | (opcode & 0xFFFu) << 5 |
         (length & 0x1Fu);
}

void DispBoard::SetUp() {
  VyrCore_HostSetSleeper(no_sleep);
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  m_ = std::make_unique<vyrtest::TestMachine>(o);
  ASSERT_TRUE(m_->ok());
  ASSERT_EQ(m_->load_result(), 0);
  ASSERT_EQ(Hwl_Open(0, &ctx_), 0);
  kernel([] {
    hkdtest::tap_start();
    return 0;
  });
  steps::clear();
  // Cleared last, so that nothing recorded while loading and opening shows up in a test.
  script_pll_answers({});
  forget();
}

void DispBoard::TearDown() {
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
  VyrCore_Terminate();
  Os_Initialize(0);
  VyrCore_HostForgetCore();
  VyrCore_HostSetSleeper(nullptr);
  // The machine goes last, after the contexts are closed and the library is shut down.
  m_.reset();
}

uint32_t DispBoard::parse(uint32_t display, uint32_t opcode, std::vector<uint32_t> payload) {
  return parse_word(word(display, opcode, static_cast<uint32_t>(payload.size()), !payload.empty()), payload);
}

// The value travels in the length field with the payload flag clear, so only 0 to 31 fit.
uint32_t DispBoard::parse_value(uint32_t display, uint32_t opcode, uint32_t value) {
  return parse_word(word(display, opcode, value, false));
}

uint32_t DispBoard::parse_word(uint32_t w, std::vector<uint32_t> payload) {
  // The dispatcher hands the parser a payload buffer of the message's length.
  payload.resize(32);
  // The word was built before the buffer grew to 32 words, so its length field still gives the
  // real payload size. Without the flag the parser gets a null pointer.
  return kernel_call(info(), [&] { return HkiDispParseMsg(info(), w, (w & 0x80000000u) ? payload.data() : nullptr); });
}

void DispBoard::program_raster(uint32_t display, const Timing& t, uint32_t sync) {
  const uint32_t b = display ? 0x800 : 0;
  auto pll = [](uint32_t index, uint32_t value) {
    // The index write selects the PLL register that the following data write goes to, so the two
    // must stay in this order.
    chip::reg_write(chip::pll::kIndexReg, index);
    chip::reg_write(chip::pll::kDataReg, value);
  };
  // 54 MHz x M / (2 x 24) = the pixel clock.
  const uint32_t m = static_cast<uint32_t>(std::lround(t.dclk / 1125000.0));
  pll(display ? 41 : 3, 0x00010002);
  pll(display ? 42 : 4, m | 1u << 16 | 24u << 27);
  chip::reg_write(0x1060 + b, 1u << 24);
  chip::reg_write(0x1064 + b, 0);
  chip::reg_write(0x1068 + b, 0x80000000u);
  chip::reg_write(0x1000 + b, (t.htotal - 1) | (t.vtotal - 1) << 16);
  chip::reg_write(0x1004 + b, t.y_start << 16);
  chip::reg_write(0x1008 + b, t.y_end << 16);
  chip::reg_write(0x1020 + b, sync);
  const uint32_t interlace = display ? 1u << 8 : 1u;
  const uint32_t enable = display ? 1u << 20 : 1u << 16;
  // Interlace and enable are both cleared first, so an earlier setting does not linger. The enable
  // then comes in a write of its own, after the totals, clock and interlace are in place.
  uint32_t gen = chip::reg_read(0x50) & ~(interlace | enable);
  if (t.interlaced) gen |= interlace;
  chip::reg_write(0x50, gen);
  chip::reg_write(0x50, gen | enable);
}

void DispBoard::fields(uint32_t, const Timing& t, double count) {
  // A progressive field is the whole frame, 858 x 525 = 450450 dots or about 16.68 ms at 27 MHz;
  // an interlaced one is half. The display is not used, since the clock is common to both rasters.
  const double field_dots = static_cast<double>(t.htotal) * t.vtotal / (t.interlaced ? 2 : 1);
  pc::advance(static_cast<uint64_t>(std::llround(count * field_dots * 1e9 / t.dclk)));
}

void DispBoard::raise(uint32_t bits) { chip::intc::set_status(DISP_IRQ_SOURCE, bits); }

std::vector<Sent> DispBoard::sent(uint32_t opcode) {
  std::lock_guard<std::mutex> g(rec().lock);
  std::vector<Sent> out;
  for (const Sent& s : rec().sent) {
    // Other components' messages are skipped, and an opcode of 0 lets each display message
    // through.
    if (((s.word >> 21) & 0x3F) != DISP_COMPONENT) continue;
    if (opcode && s.opcode() != opcode) continue;
    out.push_back(s);
  }
  return out;
}

std::vector<Sent> DispBoard::sent_by(uint32_t component) {
  std::lock_guard<std::mutex> g(rec().lock);
  std::vector<Sent> out;
  for (const Sent& s : rec().sent) {
    if (((s.word >> 21) & 0x3F) == component) out.push_back(s);
  }
  return out;
}

void DispBoard::forget() {
  std::lock_guard<std::mutex> g(rec().lock);
  rec().sent.clear();
}

}  // namespace disptest
