#include "hwaccess/hkd/vc/testing/vc_fixture.h"

#include <cmath>
#include <mutex>

#include "hwaccess/hfw/vga/hfw_vga.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace {

struct Recorder {
  std::mutex lock;
  std::vector<vctest::Queued> queued;
  std::vector<int> release_answers;
  uint32_t release_calls = 0;
};
Recorder& rec() {
  static Recorder r;
  return r;
}

}  // namespace

// The pictures queued for display, recorded on their way.
VYR_STANDIN(uint32_t, HKI_AddToDispList,
            (tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, tag_PICT_DESC* p)) {
  // Pictures from other components, and calls without a picture, are not recorded but still reach
  // the real function.
  if (source == VC_COMPONENT && p) {
    std::lock_guard<std::mutex> g(rec().lock);
    rec().queued.push_back(
        {instance, p->buffer_index, p->nFieldSequence, p->polarity, p->plane1, p->coded_width, p->coded_height});
  }
  return VYR_REAL(HKI_AddToDispList)(info, source, instance, p);
}

// The VGA PLL's release requests: a scripted answer stands in for the
// library's while there is one.
VYR_STANDIN(int, HfwPll_releaseReq, (tag_HKD_DEVICE_INFO* info)) {
  {
    // The inner block ends the lock before the real function runs. With answers {1, 0} the first
    // call gives 1, the second 0 and the third goes to the library, while the count reaches 3.
    std::lock_guard<std::mutex> g(rec().lock);
    ++rec().release_calls;
    if (!rec().release_answers.empty()) {
      const int answer = rec().release_answers.front();
      rec().release_answers.erase(rec().release_answers.begin());
      return answer;
    }
  }
  return VYR_REAL(HfwPll_releaseReq)(info);
}

// The overlay's connection entries of the chip library, as recorded steps
// (the capture component connects its overlay sink through them).
VYR_STANDIN(int, Ovl_Connect, (void* handle, uint32_t component, void* source, uint32_t index)) {
  return steps::step("Ovl_Connect", handle, component, source, index);
}
VYR_STANDIN(int, Ovl_Disconnect, (void* handle, uint32_t component, void* source)) {
  return steps::step("Ovl_Disconnect", handle, component, source);
}

namespace vctest {

std::vector<Queued> queued() {
  std::lock_guard<std::mutex> g(rec().lock);
  return rec().queued;
}

void forget_queued() {
  std::lock_guard<std::mutex> g(rec().lock);
  rec().queued.clear();
}

// Replaces answers still waiting and restarts the call count, so an empty list returns to the real
// function at once.
void script_release_answers(const std::vector<int>& answers) {
  std::lock_guard<std::mutex> g(rec().lock);
  rec().release_answers = answers;
  rec().release_calls = 0;
}

uint32_t release_calls() {
  std::lock_guard<std::mutex> g(rec().lock);
  return rec().release_calls;
}

// The four address arrays fill words 6 to 37, eight each; words not set here, such as 0 and 40 to
// 48, stay zero.
std::vector<uint32_t> Start::words() const {
  std::vector<uint32_t> w(VC_START_WORDS, 0);
  w[1] = buffers;
  w[2] = vbi_buffers;
  w[3] = anc_buffers;
  w[4] = width;
  w[5] = height;
  for (int i = 0; i < 8; ++i) {
    w[6 + i] = vbi[i];
    w[14 + i] = anc[i];
    w[22 + i] = plane1[i];
    w[30 + i] = plane2[i];
  }
  w[38] = pitch1;
  w[39] = pitch2;
  w[49] = vga_mode;
  w[50] = mask;
  w[51] = 0x51;
  w[52] = format;
  w[53] = 0x53;
  w[54] = source;
  w[55] = mode_detection;
  w[56] = mute_port;
  return w;
}

// The recorder is cleared after the base board is up, which also drops what that start recorded.
void VcBoard::SetUp() {
  DispBoard::SetUp();
  forget_queued();
  script_release_answers({});
}

// Channel 1, opcode 74 and length 3 give 0x100943, plus the component and payload bits. The length
// has five bits, so 32 would wrap to 0.
uint32_t VcBoard::word(uint32_t channel, uint32_t opcode, uint32_t length, bool payload) {
  return (payload ? HKD_MSG_PAYLOAD : 0u) | VC_COMPONENT << 21 | (channel & 1) << 20 | (opcode & 0x1FFF) << 5 |
         (length & 0x1F);
}

uint32_t VcBoard::vc(uint32_t channel, uint32_t opcode, std::vector<uint32_t> payload) {
  return vc_word(word(channel, opcode, static_cast<uint32_t>(payload.size()), !payload.empty()), payload);
}

// Padding to 32 words lets the parser read past a short payload and find zeros.
uint32_t VcBoard::vc_word(uint32_t w, std::vector<uint32_t> payload) {
  payload.resize(32);
  return kernel([&] { return HKI_ParseVCCommand(info(), w, (w & HKD_MSG_PAYLOAD) ? payload.data() : nullptr); });
}

uint32_t VcBoard::start(uint32_t channel, const Start& s) {
  const std::vector<uint32_t> w = s.words();
  constexpr uint32_t kRecord = kArea + 0xF00000;
  uint32_t* rec = reinterpret_cast<uint32_t*>(vmem(kRecord));
  rec[0] = HKD_MSG_PAYLOAD | VC_COMPONENT << 21 | (channel & 1) << 20 | 25;
  rec[1] = static_cast<uint32_t>(4 * w.size());
  std::memcpy(rec + 2, w.data(), 4 * w.size());
  // The trap word has no channel or component bits; those travel in the record's own first word,
  // and the payload is only the record's offset.
  const uint32_t trap = HKD_MSG_PAYLOAD | FRAMEHKD_TRAP << 5 | 1;
  return vc_word(trap, {kRecord});
}

std::vector<Sent> VcBoard::notes(uint32_t opcode) {
  std::vector<Sent> out;
  for (const Sent& s : sent_by(VC_COMPONENT)) {
    if (opcode != 0xFFFFFFFFu && vc_msg_opcode(s.word) != opcode) continue;
    out.push_back(s);
  }
  return out;
}

// Fractions work: 0.5 moves the clock by half a field, rounded to a whole nanosecond.
void VcBoard::capture_fields(double count) {
  pc::advance(static_cast<uint64_t>(
      std::llround(count * chip::capture::kCaptureDefaultLineNs * chip::capture::kCaptureDefaultLines)));
}

void VcBoard::capture_irq(uint32_t bits) { chip::intc::set_status(vcreg::INT_STATUS, bits); }

}  // namespace vctest
