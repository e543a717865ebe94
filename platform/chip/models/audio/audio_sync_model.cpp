// The audio decoder's scripted sync differences, frame headers and
// indirect port (see audio_sync_model.h).
#include "platform/chip/models/audio/audio_sync_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip::audio_sync {
namespace {

// A ring: head is the next value out, and a new one goes to (head + count) % kScriptDepth. With
// head 62 and count 3, that is slot 1. Callers of push and pop hold g_mx.
struct Queue {
  uint64_t values[kScriptDepth];
  uint32_t head;
  uint32_t count;
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Queue g_diff[4];
Queue g_header;
uint16_t g_internal[1024];
bool g_done_held;

void push(Queue& q, uint64_t v) {
  // A full queue drops the new value silently, so a 65th waiting value is lost and the first 64
  // keep their order.
  if (q.count == kScriptDepth) return;
  q.values[(q.head + q.count) % kScriptDepth] = v;
  ++q.count;
}

bool pop(Queue& q, uint64_t* v) {
  if (q.count == 0) return false;
  *v = q.values[q.head];
  q.head = (q.head + 1) % kScriptDepth;
  --q.count;
  return true;
}

uint32_t selector_of(uint32_t control) { return (control >> 12) & 3u; }

uint32_t control_read(void*, uint32_t, uint32_t* stored) {
  hs::MutexGuard guard(&g_mx);
  // Looks at the head without taking it, so polling this register never uses up the script;
  // diff_read does that.
  const Queue& q = g_diff[selector_of(*stored)];
  if (q.count == 0) return *stored;
  return (*stored & ~(3u << 14)) | (static_cast<uint32_t>(q.values[q.head]) & 3u) << 14;
}

uint32_t diff_read(void*, uint32_t, uint32_t* stored) {
  hs::MutexGuard guard(&g_mx);
  const uint32_t control = chip::reg_peek(kSyncControlReg);
  uint64_t v;
  // Pops the entry, so the low two bits must be read from the control register first. A difference
  // of -5 shows 3 there and 0xFFFFFFFE (-2) here: -2 * 4 + 3 = -5.
  if (!pop(g_diff[selector_of(control)], &v)) return *stored;
  // The high 32 bits of the 34-bit difference, sign kept.
  return static_cast<uint32_t>(static_cast<int64_t>(v) >> 2);
}

uint32_t header_read(void*, uint32_t, uint32_t* stored) {
  hs::MutexGuard guard(&g_mx);
  uint64_t v;
  return pop(g_header, &v) ? static_cast<uint32_t>(v) : *stored;
}

constexpr uint32_t kGo = 1u << 26;
constexpr uint32_t kDone = 1u << 27;

void port_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  uint32_t v = chip::merge(*stored, value, mask);
  if (!(v & kGo)) {
    *stored = v & ~kDone;
    return;
  }
  // An access that ended with done held off leaves done clear, so another write with go passes
  // this test and runs the access again.
  if ((*stored & kGo) && (*stored & kDone)) {
    *stored = v;  // go held: the access already ran
    return;
  }
  const uint32_t address = (v >> 16) & 0x3FFu;
  const uint32_t bytes = (v >> 28) & 3u;
  if (bytes != 0) {
    // Byte mask 1 the low byte, 2 the high byte, 3 both.
    const uint16_t keep = static_cast<uint16_t>((bytes & 1 ? 0 : 0x00FF) | (bytes & 2 ? 0 : 0xFF00));
    // keep masks the bits that survive. In mode 1 it is 0xFF00, so data 0xABCD over 0x1234 leaves
    // 0x12CD.
    g_internal[address] = static_cast<uint16_t>((g_internal[address] & keep) | (v & 0xFFFFu & ~keep));
  } else {
    v = (v & ~0xFFFFu) | g_internal[address];
  }
  *stored = g_done_held ? v & ~kDone : v | kDone;
}

}  // namespace

void install() {
  // The callbacks lock g_mx, so it is set up before they are registered.
  hs::mutex_init(&g_mx);
  std::memset(g_diff, 0, sizeof g_diff);
  std::memset(&g_header, 0, sizeof g_header);
  std::memset(g_internal, 0, sizeof g_internal);
  g_done_held = false;
  chip::set_behaviour(chip::kRegWindowPhys + kSyncControlReg, control_read, nullptr, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kSyncDiffReg, diff_read, nullptr, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kFrameHeaderReg, header_read, nullptr, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kPortReg, nullptr, port_write, nullptr);
}

void push_difference(uint32_t selector, int64_t difference) {
  hs::MutexGuard guard(&g_mx);
  push(g_diff[selector & 3u], static_cast<uint64_t>(difference));
}

uint32_t queued_differences(uint32_t selector) {
  hs::MutexGuard guard(&g_mx);
  return g_diff[selector & 3u].count;
}

void push_header(uint32_t value) {
  hs::MutexGuard guard(&g_mx);
  push(g_header, value);
}

uint16_t internal(uint32_t address) {
  hs::MutexGuard guard(&g_mx);
  return g_internal[address & 0x3FFu];
}

void set_internal(uint32_t address, uint16_t value) {
  hs::MutexGuard guard(&g_mx);
  g_internal[address & 0x3FFu] = value;
}

void set_fifo_pointers(uint32_t write_pointer, uint32_t read_pointer) {
  // set_internal takes g_mx, so this function must not hold it as well. Write pointer 5 and read
  // pointer 3 give 0x0305.
  set_internal(kFifoPointersRegister, static_cast<uint16_t>((write_pointer & 0x7Fu) | (read_pointer & 0x7Fu) << 8));
}

void hold_off_done(bool held) {
  hs::MutexGuard guard(&g_mx);
  // Takes effect at the next access; a done bit already in the port's stored word stays as it is.
  g_done_held = held;
}

}  // namespace chip::audio_sync
