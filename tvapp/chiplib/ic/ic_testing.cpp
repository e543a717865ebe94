/*
 * Plays the kernel side of image correction for tests. A message sent by the code under test
 * reaches the replaced HkiIcParseMsg, which records it, lets dc_message update the
 * dynamic-contrast state and then, if an answer was asked, sends scripted, kept or zero words
 * back. The log, the scripts and the contrast state live in one shared mapping, so a test sees
 * what its forked children sent. IcBoard::SetUp has to run first: it makes and zeroes that mapping
 * before the board starts.
 */
#include "tvapp/chiplib/ic/ic_testing.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace ictest {
namespace {

// Messages beyond this number are still counted and answered, but their words are not kept.
constexpr uint32_t kMaxMessages = 512;
// The id field is eight bits wide, yet ids from 64 up can be neither scripted nor answered.
constexpr uint32_t kIds = 64;

// Shared by the processes forked from the test: the kernel side runs in
// the process that sends, so each records into the same log.
struct Log {
  // Messages sent since the last clear; it can pass kMaxMessages, so readers clamp it.
  uint32_t count;
  Message messages[kMaxMessages];
  // A flag apart from reply_count, so that a script of no words differs from no script.
  uint32_t scripted[kIds];
  uint32_t reply_count[kIds];
  uint32_t reply[kIds][31];
  DcKernel dc;
};

// The mapping is made on the first call. That call must come before a fork: children inherit the
// same pages, while a first call after it would give each process a log of its own.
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
  // With 600 messages counted, the 512 stored ones are returned.
  return std::vector<Message>(l->messages, l->messages + std::min(n, kMaxMessages));
}

std::vector<Message> messages_of(uint32_t id) {
  std::vector<Message> out;
  for (const Message& m : messages()) {
    if (m.id() == id) out.push_back(m);
  }
  return out;
}

DcKernel* dc_kernel() { return &log()->dc; }

namespace {

// A block of video memory the kernel side is given by its offset.
uint8_t* video_block(uint32_t offset) {
  // Offsets are taken from chip 0's base. Without a base the copies below do nothing.
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  return base ? base + offset : nullptr;
}

void copy_in(uint32_t* to, uint32_t offset, uint32_t bytes) {
  if (uint8_t* b = video_block(offset)) std::memcpy(to, b, bytes);
}
void copy_out(uint32_t offset, const uint32_t* from, uint32_t bytes) {
  if (uint8_t* b = video_block(offset)) std::memcpy(b, from, bytes);
}

// Dynamic contrast's messages as the kernel side keeps them: the words the
// reply carries (null: none) and their count.
const uint32_t* dc_message(uint32_t word, const uint32_t* payload, uint32_t* count) {
  DcKernel& dc = log()->dc;
  const uint32_t id = (word >> 5) & 0xFF;
  // The low five bits are a word count only when the payload flag is set; otherwise they carry a
  // small value, as ids 17 and 34 use them.
  const uint32_t n = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
  // Block messages pass a video memory offset in payload word 0; the others carry their data
  // directly.
  const uint32_t address = n ? payload[0] : 0;
  *count = 1;
  switch (id) {
    case 17: dc.enable = word & 0x1F; return nullptr;
    case 18:
    case 19: return &dc.enable;
    case 21:
      if (n) copy_in(dc.analysis, address, sizeof dc.analysis);
      return nullptr;
    case 22:
      if (n) copy_out(address, dc.analysis, sizeof dc.analysis);
      return nullptr;
    // The cap keeps a long payload inside the table: 20 words store 16, while 5 words replace just
    // the first five.
    case 23: std::memcpy(dc.chroma_lut, payload, std::min<uint32_t>(n, 16) * 4); return nullptr;
    case 24: *count = 16; return dc.chroma_lut;
    case 25: std::memcpy(dc.histogram_setup, payload, std::min<uint32_t>(n, 2) * 4); return nullptr;
    case 26: *count = 2; return dc.histogram_setup;
    case 27: std::memcpy(dc.contrast, payload, std::min<uint32_t>(n, 3) * 4); return nullptr;
    case 28: *count = 3; return dc.contrast;
    case 29:
      if (n) {
        // Word 0 comes from the sender and stays untouched in video memory; the other 78 words are
        // written from address + 4.
        copy_in(dc.histogram, address, 4);
        copy_out(address + 4, dc.histogram + 1, sizeof dc.histogram - 4);
      }
      return nullptr;
    case 30: *count = 9; return dc.analysis_reply;
    case 31:
      if (n) copy_in(dc.curve, address, sizeof dc.curve);
      return nullptr;
    case 32:
      if (n) copy_out(address, dc.curve, sizeof dc.curve);
      return nullptr;
    case 34: dc.user_curve = word & 0x1F; return nullptr;
    case 35: return &dc.user_curve;
    case 36: std::memcpy(dc.user_params, payload, std::min<uint32_t>(n, 31) * 4); return nullptr;
    case 37: *count = 31; return dc.user_params;
    // A count of zero leaves the reply length to the parser's own defaults.
    default: *count = 0; return nullptr;
  }
}

}  // namespace

// Resets the count alone; scripts and contrast state last until the next SetUp.
void clear_messages() { __atomic_store_n(&log()->count, 0, __ATOMIC_RELEASE); }

void script_reply(uint32_t id, const std::vector<uint32_t>& words) {
  Log* l = log();
  // A reply's length has to fit five bits, hence at most 31 words; other requests are ignored.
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
  // These pointers lead into this very object, so a copied block would still refer to the arrays
  // of the one it was copied from.
  params.sourceGainMatrix = source_gain;
  params.rgbGainMatrix = rgb_gain;
  params.sourceOffset = source_offset;
  params.outputOffset = rgb_offset;
}

void IcBoard::SetUp() {
  ASSERT_NE(log(), nullptr);
  // Cleared before the base set-up, so messages sent during it are kept and nothing remains of an
  // earlier test.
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
VYR_STANDIN(uint32_t, HkiIcParseMsg, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  using ictest::Message;
  auto* l = ictest::log();
  // The atomic add gives each sender its own slot even when two processes send at once.
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < ictest::kMaxMessages) {
    Message& m = l->messages[i];
    m.word = word;
    m.count = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
    if (m.count) std::memcpy(m.payload, payload, m.count * 4);
  }
  const uint32_t id = (word >> 5) & 0xFF;
  uint32_t kept_count = 0;
  const uint32_t* kept = ictest::dc_message(word, payload, &kept_count);
  // No slot bits means nobody waits for an answer; the message has been recorded and applied by
  // now.
  if ((word & kHkdSlotMask) == 0 || id >= ictest::kIds) return 0;
  uint32_t n = 1;
  if (id >= 7 && id <= 10) n = 7;
  if (id == 38) n = 7;
  if (kept_count) n = kept_count;
  // Later choices win: the default length, then the kept state's, then the script's.
  if (l->scripted[id]) n = l->reply_count[id];
  uint32_t zeros[31] = {};
  const uint32_t* words = l->scripted[id] ? l->reply[id] : (kept ? kept : zeros);
  // Bits 5 to 26 are echoed and the low five become the word count: an unscripted ask of id 24
  // (0x300) is answered with 0x310 plus the flag and slot bits.
  const uint32_t reply = (word & 0x07FFFFE0u) | (word & kHkdSlotMask) | (n ? kHkdPayloadFlag | n : 0);
  hkd_put_lld_message(info, reply, n ? const_cast<uint32_t*>(words) : nullptr);
  return 0;
}
