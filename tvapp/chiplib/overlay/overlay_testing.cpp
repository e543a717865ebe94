#include "tvapp/chiplib/overlay/overlay_testing.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace ovltest {
namespace {

constexpr uint32_t kMaxMessages = 512;
constexpr uint32_t kIds = 96;
constexpr uint32_t kPushId = 0xFF;  // no message of the engine

// Shared by the processes forked from the test: the kernel side runs in
// the process that sends, so each records into the same log.
struct Log {
  uint32_t count;
  Message messages[kMaxMessages];
  uint32_t scripted[kIds];  // 0 default reply, 1 scripted words, 2 silent
  uint32_t reply_count[kIds];
  uint32_t reply[kIds][31];
  int alloc_result;
  int free_result;
  uint32_t capture_id;  // 0: none
  uint32_t capture_bytes;
  uint32_t captured_count;
  uint32_t captured[2048];
  uint32_t keep_running;  // the loopbacks' run bits stay set
  uint32_t to_engine;     // bit n: physical overlay n's messages go to the kernel's engine
};

// This process's video-memory blocks (the transfer buffers live in the sender).
int g_outstanding = 0;
void* g_last_block = nullptr;

Log* log() {
  static Log* shared = [] {
    void* p = mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Log*>(p);
  }();
  return shared;
}

// The reply words of each send-and-wait id, as the engine answers them.
uint32_t default_reply_count(uint32_t id) {
  switch (id) {
    case 28: return 0;
    case 7:
    case 9:
    case 16: return 5;
    case 11:
    case 53:
    case 64:
    case 70:
    case 76:
    case 77:
    case 78: return 2;
    case 21:
    case 81: return 3;
    case 23: return 7;
    case 25:
    case 27: return 30;
    case 57:
    case 80: return 4;
    case 58: return 6;
    case 73: return 11;
    default: return 1;
  }
}

bool waits(uint32_t word) { return (word & kHkdSlotMask) != 0; }

// The chip's enable and run bits of the video overlays follow the engine:
// OVL_HKI_ENABLE sets or clears the plane's enable bits at once, the
// loopback options' enable byte its run bit, so that waits for a stopped
// plane or loopback end at the first poll.
void follow_enable_bits(uint32_t word, const uint32_t* payload) {
  static constexpr uint32_t kFirst[3] = {0x1220, 0x1A20, 0x1620};
  static constexpr uint32_t kSecond[3] = {0x1300, 0x1B00, 0x1F00};
  const uint32_t id = (word >> 5) & 0xFF, physical = (word >> 17) & 7;
  if (physical > 2) return;
  auto set = [](uint32_t reg, uint32_t bit, bool on) {
    const uint32_t v = chip::reg_peek(reg);
    chip::reg_poke(reg, on ? v | bit : v & ~bit);
  };
  if (id == 5) {
    const bool on = (word & 0x1F) != 0;
    set(kFirst[physical], 1u << 12, on);
    set(kSecond[physical], 1u, on);
  } else if (id == 24 && payload && (word & kHkdPayloadFlag) && !log()->keep_running) {
    set(kSecond[physical], 2u, (payload[0] & 0xFF) != 0);
  }
}

}  // namespace

int push_notice(HwlProcessContext* context, uint32_t name, uint32_t id, const std::vector<uint32_t>& payload) {
  uint32_t physical = 0, virtual_index = 0;
  OvlHki_GetIndices(name, &physical, &virtual_index);
  std::vector<uint32_t> words{id};
  words.insert(words.end(), payload.begin(), payload.end());
  const uint32_t n = static_cast<uint32_t>(words.size());
  const uint32_t word =
      kHkdPayloadFlag | HWL_OVL << 21 | kPushId << 5 | (virtual_index & 0xF) << 13 | (physical & 7) << 17 | n;
  return FwHki_Send(context, word, words.data());
}

bool with_vblanks(const std::function<void()>& body) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    body();
    done = true;
  });
  // The blanks go on until the body ends: a body waiting for the frame's
  // answer to a synchronised list would never end once they stopped. Each
  // blank comes as the display's interrupt would, on the kernel's CPU with
  // interrupts off: the frame's lists and message queue are the body's
  // kernel calls' too, and a blank served beside them loses a record or a
  // reply (the body then waits for ever).
  vyrtest::WallBound bound("the end of the body run with vertical blanks");
  while (!done) {
    {
      HkCpu cpu;
      IntsOff off;
      hkd_irq_vblank_handler(&vyr_dev.info, 0, 0);
      hkd_irq_vblank_handler(&vyr_dev.info, 0, 1);
    }
    std::this_thread::yield();
    if (bound.passed()) {
      // Neither joined nor left (it runs on the caller's state): the body
      // is stuck, and so is the binary.
      std::fprintf(stderr, "with_vblanks: the body still runs; a send waits for an answer that never came\n");
      std::abort();
    }
  }
  t.join();
  return true;
}

int outstanding_video_blocks() { return g_outstanding; }
void capture_transfer(uint32_t id, uint32_t bytes) {
  log()->capture_id = id;
  log()->capture_bytes = bytes < sizeof log()->captured ? bytes : sizeof log()->captured;
  log()->captured_count = 0;
}
std::vector<uint32_t> captured_transfer() {
  return std::vector<uint32_t>(log()->captured, log()->captured + log()->captured_count);
}

std::vector<Message> messages() {
  Log* l = log();
  const uint32_t n = __atomic_load_n(&l->count, __ATOMIC_ACQUIRE);
  return std::vector<Message>(l->messages, l->messages + (n < kMaxMessages ? n : kMaxMessages));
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

void keep_loopbacks_running(bool on) { log()->keep_running = on ? 1 : 0; }

void silence(uint32_t id) {
  if (id < kIds) log()->scripted[id] = 2;
}

void refuse_reservations(int alloc_result, int free_result) {
  log()->alloc_result = alloc_result;
  log()->free_result = free_result;
}

void pass_to_engine(uint32_t physical, bool on) {
  if (physical > 2) return;
  if (on) {
    __atomic_fetch_or(&log()->to_engine, 1u << physical, __ATOMIC_ACQ_REL);
  } else {
    __atomic_fetch_and(&log()->to_engine, ~(1u << physical), __ATOMIC_ACQ_REL);
  }
}

void OverlayBoard::SetUp() {
  ASSERT_NE(log(), nullptr);
  std::memset(log(), 0, sizeof(Log));
  DisplayBoard::SetUp();
}

HWL_HANDLE OverlayBoard::open(uint32_t name, uint32_t mode, uint32_t* already_open) {
  HWL_HANDLE h = nullptr;
  EXPECT_EQ(HwlOvl_Open(&h, context_, name, mode, already_open), 0) << console_.text();
  return h;
}

HWL_HANDLE OverlayBoard::display_with_mode(uint32_t display) {
  HWL_HANDLE h = open_display(display);
  if (h) static_cast<DispInstance*>(h)->state->mode_index = display == 1 ? HWL_VIDEO_FMT_HD_720P : 1;
  return h;
}

}  // namespace ovltest

// The kernel overlay engine's parser, replaced: every message is recorded;
// a send-and-wait message is answered with the request's component,
// indices and id, and the scripted (or zero) reply words.
VYR_STANDIN(uint32_t, ovlhki_parse_message, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  using ovltest::Message;
  auto* l = ovltest::log();
  if (((word >> 5) & 0xFF) == ovltest::kPushId && (word & kHkdPayloadFlag) && payload && (word & 0x1F)) {
    // The test's order to send a notice: payload word 0 is its id.
    const uint32_t n = (word & 0x1F) - 1;
    const uint32_t notice = (word & ~(0xFFu << 5) & ~0x1Fu & ~kHkdSlotMask & ~kHkdPayloadFlag) | (payload[0] & 0xFF)
                                                                                                     << 5;
    hkd_put_lld_message(info, n ? notice | kHkdPayloadFlag | n : notice, n ? payload + 1 : nullptr);
    return 0;
  }
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < ovltest::kMaxMessages) {
    Message& m = l->messages[i];
    m.word = word;
    m.count = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
    if (m.count) std::memcpy(m.payload, payload, m.count * 4);
  }
  const uint32_t id = (word >> 5) & 0xFF;
  const uint32_t physical = (word >> 17) & 7;
  if (physical < 3 && (__atomic_load_n(&l->to_engine, __ATOMIC_ACQUIRE) >> physical & 1)) {
    return VYR_REAL(ovlhki_parse_message)(info, word, payload);
  }
  ovltest::follow_enable_bits(word, payload);
  if (l->capture_id && id == l->capture_id && ovltest::g_last_block) {
    l->captured_count = l->capture_bytes / 4;
    std::memcpy(l->captured, ovltest::g_last_block, l->capture_bytes);
  }
  if (!ovltest::waits(word) || id >= ovltest::kIds || l->scripted[id] == 2) return 0;
  uint32_t zeros[31] = {};
  if (id == 24) zeros[0] = 1;  // the loopback options are taken
  const uint32_t n = l->scripted[id] == 1 ? l->reply_count[id] : ovltest::default_reply_count(id);
  uint32_t* words = l->scripted[id] == 1 ? l->reply[id] : zeros;
  const uint32_t reply = (word & 0x07FFFFE0u) | (word & kHkdSlotMask) | (n ? kHkdPayloadFlag | n : 0);
  hkd_put_lld_message(info, reply, n ? words : nullptr);
  return 0;
}

// Video memory of this process, counted.
VYR_STANDIN(void*, VyrCore_VideoMemAlloc,
            (int chip, uint32_t* channel, uint32_t size, uint32_t alignment, uint32_t* offset, uint32_t flags)) {
  void* p = VYR_REAL(VyrCore_VideoMemAlloc)(chip, channel, size, alignment, offset, flags);
  if (p) {
    ++ovltest::g_outstanding;
    ovltest::g_last_block = p;
  }
  return p;
}
VYR_STANDIN(int, VyrCore_VideoMemFree, (int chip, void* address)) {
  const int r = VYR_REAL(VyrCore_VideoMemFree)(chip, address);
  if (r == 0 && address) {
    --ovltest::g_outstanding;
    if (address == ovltest::g_last_block) ovltest::g_last_block = nullptr;
  }
  return r;
}

// The kernel's hardware reservations, refused when a test says so.
VYR_STANDIN(int, VyrCore_HwResourceAlloc, (uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance)) {
  if (ovltest::log()->alloc_result) return ovltest::log()->alloc_result;
  return VYR_REAL(VyrCore_HwResourceAlloc)(chip, kind, component, instance);
}
VYR_STANDIN(int, VyrCore_HwResourceFree, (uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance)) {
  if (ovltest::log()->free_result) return ovltest::log()->free_result;
  return VYR_REAL(VyrCore_HwResourceFree)(chip, kind, component, instance);
}

// The display's colour conversion and the planes' converter registers, as
// the overlay's spine calls them: recorded in the journal and answered from
// it (the display's and the converters' own tests hold what they do).
VYR_STANDIN(int, Disp_ApplyColourConversion, (DispInstance* instance, uint32_t selector)) {
  return steps::step("Disp_ApplyColourConversion", instance, selector);
}
VYR_STANDIN(int, OvlSetColConCoeff, (HwlProcessContext* context, uint32_t name, const uint32_t* set)) {
  return steps::step("OvlSetColConCoeff", context, name, set ? set[0] : 0u);
}
VYR_STANDIN(int, OvlSetColConLimits, (uint32_t chip, uint32_t name, const uint32_t* limits)) {
  return steps::step("OvlSetColConLimits", chip, name, limits);
}

// Block power: recorded in the journal, then sent.
VYR_STANDIN(int, VyrCore_PmSetBlockPower, (uint32_t chip, uint32_t on, uint32_t mask_a, uint32_t mask_b)) {
  steps::step("VyrCore_PmSetBlockPower", chip, on, mask_a, mask_b);
  return VYR_REAL(VyrCore_PmSetBlockPower)(chip, on, mask_a, mask_b);
}
