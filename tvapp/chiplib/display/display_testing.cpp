/*
 * Brings up a board for the display tests and replaces four library functions, so that a test can
 * see, answer or refuse what the display code sends out. Messages and scripted replies live in
 * memory shared across fork; PLL requests and the two refusal settings are plain globals, so each
 * process has its own copy after a fork. A test calls start() first, which empties all of these,
 * and then sets up its replies and refusals before the call it examines.
 */
#include "tvapp/chiplib/display/display_testing.h"

#include <sys/mman.h>

#include <cstring>
#include <thread>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "platform/fs/boardfs.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace disptest {
namespace {

constexpr uint32_t kMaxMessages = 512;
constexpr uint32_t kMaxReplies = 8;

// The payload holds 31 words because the message word counts them in 5 bits.
struct Reply {
  uint32_t opcode;
  uint32_t word;
  uint32_t count;
  uint32_t payload[31];
};

// Shared by the processes forked from the test: the kernel side runs in
// the process that sends, so each records into the same log.
struct Log {
  // The count goes on rising past kMaxMessages while further messages are dropped, so readers have
  // to clamp it.
  uint32_t count;
  Message messages[kMaxMessages];
  uint32_t replies;
  Reply reply[kMaxReplies];
};

// The mapping is made on the first call, which must come before a fork or parent and child would
// each map their own. start() sees to that.
Log* log() {
  static Log* shared = [] {
    void* p = mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Log*>(p);
  }();
  return shared;
}

std::vector<PllRequest>& pll_log() {
  static std::vector<PllRequest> requests;
  return requests;
}
// When not 0, this is returned as the result of the PLL requests and the real function is not
// called.
int g_pll_refusal = 0;

}  // namespace

std::vector<PllRequest> pll_requests() { return pll_log(); }
void clear_pll_requests() { pll_log().clear(); }
void refuse_pll_sets(int result) { g_pll_refusal = result; }
uint32_t g_refused_opcode = 0;
void refuse_posts(uint32_t opcode) { g_refused_opcode = opcode; }

// The sender raises the count before it fills the entry, so take this copy once the sending calls
// have returned.
std::vector<Message> messages() {
  Log* l = log();
  const uint32_t n = __atomic_load_n(&l->count, __ATOMIC_ACQUIRE);
  return std::vector<Message>(l->messages, l->messages + (n < kMaxMessages ? n : kMaxMessages));
}

// Scripted replies stay in place; only start() drops them.
void clear_messages() { __atomic_store_n(&log()->count, 0, __ATOMIC_RELEASE); }

void script_reply(uint32_t opcode, uint32_t reply_word, const std::vector<uint32_t>& payload) {
  Log* l = log();
  // A ninth reply or a payload over 31 words is ignored without a report, and the test would then
  // see no answer.
  if (l->replies >= kMaxReplies || payload.size() > 31) return;
  Reply& r = l->reply[l->replies++];
  r.opcode = opcode;
  r.word = reply_word;
  r.count = static_cast<uint32_t>(payload.size());
  std::copy(payload.begin(), payload.end(), r.payload);
}

// The largest value of the 12-bit opcode field, kept for the tests' own notices; the parser below
// takes these out before the log.
constexpr uint32_t kPushOpcode = 0xFFF;

int push_notice(HwlProcessContext* context, uint32_t display, uint32_t opcode, const std::vector<uint32_t>& payload,
                uint32_t extra_bits) {
  // The notice travels as the payload of another message and its own word takes one of the 31
  // places. A notice with 2 payload words is sent as 3.
  if (payload.size() > 30) return -1;
  std::vector<uint32_t> words{
      DispMessageWord(display, opcode, static_cast<uint32_t>(payload.size()), !payload.empty()) | extra_bits};
  words.insert(words.end(), payload.begin(), payload.end());
  return FwHki_Send(context, DispMessageWord(1, kPushOpcode, static_cast<uint32_t>(words.size()), true), words.data());
}

void DisplayBoard::start(const BoardOptions& b) {
  ASSERT_NE(log(), nullptr);
  std::memset(log(), 0, sizeof(Log));
  steps::clear();
  vyrtest::MachineOptions o = manual_clock();
  // A zero or null option leaves the value that manual_clock() chose.
  if (b.device_word) o.chip.device_word = b.device_word;
  if (b.tspf_microcode) o.tspf_microcode = b.tspf_microcode;
  ASSERT_NO_FATAL_FAILURE(power_on(o));
  if (b.nvm_file) {
    // The file is written after the power-on and before the chip is opened, so the open finds it
    // in place.
    ASSERT_EQ(bfs::write_file(kNvmConfigFile, b.nvm_file, std::strlen(b.nvm_file)), 0);
  }
  ASSERT_NO_FATAL_FAILURE(open_chip(&console_));
  // Bringing up the chip may have recorded messages, PLL requests and steps of its own; clearing
  // them lets a test count from zero. The refusals could be left over from an earlier test.
  clear_messages();
  clear_pll_requests();
  refuse_pll_sets(0);
  refuse_posts(0);
  steps::clear();
  console_.clear();
}

void DisplayBoard::stop() { end_board(); }

HWL_HANDLE DisplayBoard::open_display(uint32_t name, uint32_t mode, uint32_t* already_open) {
  HWL_HANDLE h = nullptr;
  // A failed open is reported but does not end the test, so the handle returned may then be null.
  EXPECT_EQ(HwlDisp_Open(&h, context_, name, mode, already_open), 0) << console_.text();
  return h;
}

}  // namespace disptest

// The kernel display service's parser, replaced: every message is
// recorded; a scripted opcode is answered.
VYR_STANDIN(uint32_t, HkiDispParseMsg, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  using namespace disptest;
  auto* l = log();
  if (((word >> 5) & 0xFFF) == kPushOpcode) {
    const uint32_t n = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
    // The first payload word is the wrapped notice and the rest its payload; it is put in the
    // queue as if the kernel side had raised it.
    if (n) hkd_put_lld_message(info, payload[0], n > 1 ? payload + 1 : nullptr);
    return 0;
  }
  // The atomic add gives each sender an entry of its own, even when two processes send at once.
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < kMaxMessages) {
    disptest::Message& m = l->messages[i];
    m.word = word;
    m.count = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
    if (m.count) std::memcpy(m.payload, payload, m.count * 4);
  }
  // Replies are not used up: each message with the opcode is answered again, and two replies for
  // one opcode both go out in script order.
  for (uint32_t r = 0; r < l->replies; ++r) {
    auto& reply = l->reply[r];
    if (reply.opcode != ((word >> 5) & 0xFFF)) continue;
    // The slot bits of the request are added to the reply, so the script should leave them 0.
    hkd_put_lld_message(info, reply.word | (word & kHkdSlotMask), reply.count ? reply.payload : nullptr);
  }
  return 0;
}

// The chip library's set-PLL request, recorded and passed on.
VYR_STANDIN(int, VyrCore_PllSet, (int chip, void* a, void* b, void* c)) {
  disptest::PllRequest r;
  std::memcpy(r.a, a, sizeof r.a);
  std::memcpy(r.b, b, sizeof r.b);
  // The inputs a and b are copied before the call and c after it, so c shows what the call left
  // there. On a refusal c is as the caller passed it.
  r.result = disptest::g_pll_refusal ? disptest::g_pll_refusal : VYR_REAL(VyrCore_PllSet)(chip, a, b, c);
  std::memcpy(r.c, c, sizeof r.c);
  disptest::pll_log().push_back(r);
  return r.result;
}

// The chip library's message post, refused for the scripted opcode of the
// display and passed on otherwise.
VYR_STANDIN(int, VyrCore_NotificationMsgPost,
            (uint32_t queue, uint32_t message, const vyrhw_msg* record, uint32_t length)) {
  const uint32_t opcode = disptest::g_refused_opcode;
  // Only the display's component is matched; the same opcode number from another component is
  // still posted.
  if (opcode && HkdMsgComponent(message) == HWL_DISP && ((message >> 5) & 0xFFF) == opcode) return 1;
  return VYR_REAL(VyrCore_NotificationMsgPost)(queue, message, record, length);
}

// The overlay's timing entry, recorded in the journal of steps on its way,
// so that the display's tests see which overlays had the new timing.
VYR_STANDIN(int, Ovl_SetMode,
            (HwlProcessContext* context, uint32_t name, const DispCrtcInfo* timing, uint32_t reapply)) {
  // The step is recorded before the call, so it appears in the journal even when the overlay
  // returns an error.
  steps::step("Ovl_SetMode", context, name, timing, reapply);
  return VYR_REAL(Ovl_SetMode)(context, name, timing, reapply);
}
