// HDMI CEC line.
#include "hwaccess/lld/bus/lld_cec.h"

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

namespace {

// Drives the single CEC port through memory-mapped registers and shares it among processes with a
// table of counted opens. CecOperation unpacks a user record and hands it to the cec_ helpers,
// which know a process by its slot. Outgoing bits become timing words in a FIFO. Events go from
// CecIsr through g_pending to cec_wait, which sleeps on g_waiters and consumes what it finds.
// CecInit has to run first, because it maps the registers and marks the slots free.
constexpr uint32_t kTxFifo = 0xC0, kTxFree = 0xE0, kReceived0 = 0x140, kReceived1 = 0x144, kEnable = 0x168;
// With a 1 ms delay after each try, a full FIFO is given up after about 50 ms.
constexpr int kTxTries = 50;
constexpr uint32_t kHandle = 1;  // port 0 << 8 | 1

hk_file* const kFreeSlot = reinterpret_cast<hk_file*>(static_cast<intptr_t>(-1));

// One process's share of the port; `process` counts only while open_count is above 0.
struct Slot {
  int32_t open_count;
  hk_file* process;
};

// Kernel data.
Slot g_slots[LLD_CEC_SLOTS];
// cec_mask computes from this copy and never reads the register back.
uint32_t g_enabled = 0;  // the enabled-interrupt mask
uint32_t g_pending = 0;  // the event word, written by the interrupt
lld_wait_q g_waiters;
volatile uint8_t* g_cec = nullptr;

uint32_t rd(uint32_t off) { return lld_rd32(g_cec, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_cec, off, v); }
// Replaces the bits of `mask` in a register with `bits`.
void field(uint32_t off, uint32_t mask, uint32_t bits) { wr(off, (rd(off) & ~mask) | (bits & mask)); }

void* user(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }

Slot* slot_of(hk_file* process) {
  for (Slot& s : g_slots) {
    if (s.process == process && s.open_count > 0) return &s;
  }
  return nullptr;
}

// Only the value 1 passes: 0x101 has the right low byte but fails the bound. The caller must also
// hold a slot, so slot_of cannot return null after a successful check.
bool handle_ok(uint32_t handle) {
  if (handle < 256 && (handle & 0xFFu) == 1 && slot_of(lld_os_get_usermode_process_id())) return true;
  lld_print(3, "Error: Invalid CEC handle.\n");
  return false;
}

void set_up_block(uint32_t clock) {
  IntsOff off;
  // Bits 16-17 are raised before the other registers are programmed and dropped by the later write
  // to 0xE4.
  field(0xE4, 0x30000, 0x30000);
  field(0x148, 0x100, 0x100);
  field(0x148, 0x100, 0);
  // Only the low four bits of `clock` count: 7 puts 0x7000 in bits 12-15, and 0x17 does the same.
  field(0x148, 0x3 | 0x30 | 0x80 | 0xF000 | 0xF0000 | 0xFFF00000u, 0x3 | 0x10 | (clock & 0xFu) << 12 | 0xF0000);
  wr(0x14C, 0x0C042723);
  wr(0x150, 0x0F03110D);
  wr(0x154, 0x180C0804);
  field(0x158, 0x3 | 0xFF00 | 0x1FF0000, 0x3 | 0x14u << 8 | 0x14u << 16);
  wr(0x15C, 0x4000090F);
  wr(0x160, 0x40002424);
  field(0xD4, 0xFFF | 0x7FF0000 | 0x10000000, 0x4B0 | 0x12Cu << 16);
  field(0xD8, 0xFFF | 0x7000 | 0x7FF0000 | 0x10000000, 0x12C | 0x1u << 12 | 0x17u << 16);
  field(0xDC, 0xFFF | 0x30000 | 0x700000 | 0xFF000000u, 0);
  field(0xE0, 0x4000, 0);
  field(0xE4, 0xFFFF | 0x30000 | 0x80000000u | 0x40000000, 0xFFFF | 0x40000000);
  field(0xFC, 0x2 | 0x4 | 0x20, 0);
  field(0xE8, 0x3 | 0xF0 | 0x30000000 | 0x80000000u | 0x40000000, 0x40000000);
  wr(0xD0, 0x12C012C0);
  field(0xEC, 0xF | 0x70 | 0x80 | 0x300 | 0xF0000 | 0x80000000u, 0x5 | 0x4u << 4 | 0x80 | 0xF0000);
}

uint32_t cec_open(uint32_t port, uint32_t clock) {
  if (!g_cec) {
    lld_print(3, "Error: Invalid LLD device pointer.\n");
    return 0;
  }
  if (port != 0) {
    lld_print(3, "Error: Invalid CEC port number.\n");
    return 0;
  }
  hk_file* me = lld_os_get_usermode_process_id();
  // A repeated open only raises the count, so the process must close as many times as it opened.
  if (Slot* mine = slot_of(me)) {
    ++mine->open_count;
    return kHandle;
  }
  bool first = true;
  Slot* free_slot = nullptr;
  // The loop runs over the whole table even after a free slot is found, since any open slot means
  // the block is already set up.
  for (Slot& s : g_slots) {
    if (s.open_count > 0) first = false;
    if (!free_slot && s.open_count == 0) free_slot = &s;
  }
  if (!free_slot) {
    lld_print(6, "Max procs reached for CEC Port %d.\n", static_cast<int>(port));
    return 0;
  }
  *free_slot = {1, me};
  // Only the first opener programs the block and drops old events; the clock of later openers is
  // ignored, so they do not disturb a port in use.
  if (first) {
    g_pending = 0;
    set_up_block(clock);
  }
  return kHandle;
}

int cec_close(uint32_t handle) {
  if (!handle_ok(handle)) return 1;
  Slot* s = slot_of(lld_os_get_usermode_process_id());
  // Once the last slot is free, the next open counts as the first and sets the block up again.
  if (--s->open_count == 0) s->process = kFreeSlot;
  return 0;
}

int cec_transmit(bool start_bit, uint32_t bits) {
  if (start_bit) wr(kTxFifo, LLD_CEC_START_BIT);
  for (int i = 0; i < kTxTries; ++i) {
    // The low six bits give the free entries; ten data words need at least ten.
    if ((rd(kTxFree) & 0x3Fu) > 9) {
      // Bit 9 goes out first and bits above it are ignored: 0x155 is sent as 0, 1, 0, 1 and so on,
      // ending in 1.
      for (int b = 9; b >= 0; --b) wr(kTxFifo, (bits >> b) & 1u ? LLD_CEC_ONE : LLD_CEC_ZERO);
      return 0;
    }
    hk_mdelay(1);
  }
  lld_print(3, "CEC Error: Timeout Tx fifo dosen't have enough room.\n");
  return 1;
}

int cec_receive(uint32_t handle, bool first_source, uint32_t buffer) {
  int r = 0;
  if (!handle_ok(handle)) {
    lld_print(3, "CEC Receive: Invalid parameters.\n");
    r = 1;
  }
  uint16_t word = static_cast<uint16_t>(rd(first_source ? kReceived0 : kReceived1));
  lld_os_copy_to_user(user(buffer), &word, sizeof word);
  return r;
}

int cec_mask(uint32_t handle, uint32_t bits, bool add) {
  if (!handle_ok(handle)) return 1;
  // Keeps interrupts off until the return, so that the copy and the register change together.
  IntsOff off;
  g_enabled = add ? g_enabled | bits : g_enabled & ~bits;
  wr(kEnable, g_enabled);
  return 0;
}

// Waits for an event; the time-out in milliseconds is taken whole (64-bit
// tick arithmetic). 0 an event, 2 none came.
int cec_wait(uint32_t handle, uint32_t timeout_ms, uint32_t buffer) {
  if (!handle_ok(handle)) return 1;
  // The product needs 64 bits: at an HK_HZ of 1000, 5,000,000 ms gives 5,000,000,000 before the
  // division. A fraction of a tick is dropped.
  long ticks = static_cast<long>(static_cast<uint64_t>(timeout_ms) * HK_HZ / 1000);
  // With interrupts off, CecIsr cannot store an event between the test of g_pending and the sleep,
  // where its wake-up would be missed.
  uint32_t st = lld_os_disable_ints();
  if (g_pending == 0) lld_timeout_wait_on_q(&g_waiters, ticks);
  uint32_t word = g_pending;
  // Bit 17 hides bit 9: 0x20200 is delivered as 0x20000. The word stays non-zero, so the answer is
  // still 0.
  if (word & (1u << 17)) word &= ~(1u << 9);
  // Taking the event empties the word; a second waiter woken by the same event finds 0 and answers
  // 2.
  g_pending = 0;
  lld_os_restore_ints(st);
  // The copy may fault and sleep, so it comes after interrupts are restored. A time-out stores 0
  // in the buffer.
  lld_os_copy_to_user(user(buffer), &word, sizeof word);
  return word ? 0 : 2;
}

}  // namespace

void CecInit(vyr_device*) {
  g_cec = static_cast<volatile uint8_t*>(hk_ioremap_nocache(LLD_SYSBLOCK_PHYS, LLD_SYSBLOCK_LEN));
  for (Slot& s : g_slots) s = {0, kFreeSlot};
  g_enabled = 0;
  g_pending = 0;
  lld_init_wait_q(&g_waiters);
}

void CecIsr(void*, uint32_t pending, uint32_t enable) {
  uint32_t events = pending & enable;
  if (!events) return;
  // The new events replace unread ones, and are stored before the wake-up so that the waiter finds
  // them.
  g_pending = events;
  if (lld_check_wait_q(&g_waiters)) lld_wakeup_wait_q(&g_waiters);
}

void CecProcessExit(hk_file* client) {
  for (Slot& s : g_slots) {
    if (s.process != client || s.open_count <= 0) continue;
    // A count of 1 lets a single close free the slot however often the process opened it.
    // cec_close looks up the calling process, so that must be `client`.
    s.open_count = 1;
    cec_close(kHandle);
  }
}

int CecOperation(vyrhw_bus28_req* req) {
  // Record words after the sub-operation (offsets 4 to 20), by sub-operation:
  // open {chip, port, -, clock}; close {handle}; transmit {-, -, start bit,
  // bits}; receive {handle, -, source, buffer}; enable and disable {handle,
  // -, -, -, bits}; wait {handle, time-out in ms, -, -, event buffer}.
  const uint32_t* a = req->arg;
  switch (req->op) {
    // Open answers a handle, with 0 for failure, whereas 0 means success for the other
    // sub-operations.
    case LLD_CEC_OPEN: req->result = a[0] != 0 ? 0 : static_cast<int32_t>(cec_open(a[1], a[3])); break;
    case LLD_CEC_CLOSE: req->result = cec_close(a[0]); break;
    case LLD_CEC_TRANSMIT: req->result = cec_transmit(a[2] != 0, a[3]); break;
    case LLD_CEC_RECEIVE: req->result = cec_receive(a[0], a[2] != 0, a[3]); break;
    case LLD_CEC_ENABLE: req->result = cec_mask(a[0], a[4], true); break;
    case LLD_CEC_DISABLE: req->result = cec_mask(a[0], a[4], false); break;
    case LLD_CEC_WAIT: req->result = cec_wait(a[0], a[1], a[4]); break;
    default: req->result = 1; break;
  }
  return 0;
}
