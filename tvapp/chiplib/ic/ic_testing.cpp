#include "tvapp/chiplib/ic/ic_testing.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace ictest {
namespace {

constexpr uint32_t kMaxMessages = 512;
constexpr uint32_t kIds = 64;

// Shared by the processes forked from the test: the kernel side runs in
// the process that sends, so each records into the same log.
struct Log {
  uint32_t count;
  Message messages[kMaxMessages];
  uint32_t scripted[kIds];
  uint32_t reply_count[kIds];
  uint32_t reply[kIds][31];
};

Log* log() {
  static Log* shared = [] {
    void* p = mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Log*>(p);
  }();
  return shared;
}

}  // namespace

std::vector<Message> messages() {
  Log* l = log();
  const uint32_t n = __atomic_load_n(&l->count, __ATOMIC_ACQUIRE);
  return std::vector<Message>(l->messages, l->messages + std::min(n, kMaxMessages));
}

std::vector<Message> messages_of(uint32_t id) {
  std::vector<Message> out;
  for (const Message& m : messages()) {
    if (m.id() == id) out.push_back(m);
  }
  return out;
}

void clear_messages() { __atomic_store_n(&log()->count, 0, __ATOMIC_RELEASE); }

void script_reply(uint32_t id, const std::vector<uint32_t>& words) {
  Log* l = log();
  if (id >= kIds || words.size() > 31) return;
  l->scripted[id] = 1;
  l->reply_count[id] = static_cast<uint32_t>(words.size());
  std::copy(words.begin(), words.end(), l->reply[id]);
}

DefaultBlock::DefaultBlock(const IcMatrix4* user) {
  params.brightness = params.contrast = params.saturation = 5000;
  params.rgbGain[0] = params.rgbGain[1] = params.rgbGain[2] = 10000;
  params.adaptation = 2;
  params.userMatrix = user;
  params.sourceGainMatrix = source_gain;
  params.rgbGainMatrix = rgb_gain;
  params.sourceOffset = source_offset;
  params.outputOffset = rgb_offset;
}

void IcBoard::SetUp() {
  ASSERT_NE(log(), nullptr);
  std::memset(log(), 0, sizeof(Log));
  OverlayBoard::SetUp();
  forget_timestamp_timer();
}

void IcBoard::TearDown() { OverlayBoard::TearDown(); }

HWL_HANDLE IcBoard::open_ic(uint32_t name, uint32_t mode, uint32_t* existed) {
  HWL_HANDLE h = nullptr;
  uint32_t flag = 0;
  EXPECT_EQ(HwlIc_Open(&h, context_, name, mode, existed ? existed : &flag), 0) << console_.text();
  return h;
}

HWL_HANDLE IcBoard::display_in(uint32_t display, uint32_t mode, uint32_t output_format) {
  HWL_HANDLE h = open_display(display);
  if (h) {
    state(display)->mode_index = mode;
    state(display)->output_format = output_format;
  }
  return h;
}

}  // namespace ictest

// The kernel image-correction handler's parser, replaced: every message
// is recorded; an asked message is answered with the request's component
// and command, and the scripted (or zero) reply words of the count the
// user side expects.
extern "C" uint32_t __wrap__Z13HkiIcParseMsgP19tag_HKD_DEVICE_INFOjPj(tag_HKD_DEVICE_INFO* info, uint32_t word,
                                                                      uint32_t* payload) {
  using ictest::Message;
  auto* l = ictest::log();
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < ictest::kMaxMessages) {
    Message& m = l->messages[i];
    m.word = word;
    m.count = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
    if (m.count) std::memcpy(m.payload, payload, m.count * 4);
  }
  const uint32_t id = (word >> 5) & 0xFF;
  if ((word & kHkdSlotMask) == 0 || id >= ictest::kIds) return 0;
  uint32_t n = 1;
  if (id >= 7 && id <= 10) n = 7;
  if (id == 38) n = 7;
  if (l->scripted[id]) n = l->reply_count[id];
  uint32_t zeros[31] = {};
  uint32_t* words = l->scripted[id] ? l->reply[id] : zeros;
  const uint32_t reply = (word & 0x07FFFFE0u) | (word & kHkdSlotMask) | (n ? kHkdPayloadFlag | n : 0);
  hkd_put_lld_message(info, reply, n ? words : nullptr);
  return 0;
}
