// I2C bus controllers.
#include "hwaccess/lld/bus/lld_i2c.h"

#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

namespace {

struct PortRegs {
  uint32_t control, control2, data, status_bit;
};
constexpr PortRegs kRegs[LLD_I2C_PORTS] = {
    {0x90, 0x94, 0x98, 0x10000},
    {0x9C, 0xA0, 0xA4, 0x20000},
    {0x175C, 0x1760, 0x1764, 0x400000},
    {0xA8, 0xAC, 0xB0, 0x10000000},
};
constexpr uint32_t kBusIntStatus = 0x0A14;  // PCU_INT_STATUS
// GPIO group 6's enable register: its bits 4-7 and 14-15 give the pins to the I2C ports.
constexpr uint32_t kGpio6Enable = 0x8B8;
constexpr uint32_t kI2cPins = 0xF0u | 0xC000u;

// Control register bits.
constexpr uint32_t kDone = 0x1, kError = 0x2, kBit2 = 0x4, kReset = 0x20, kBit6 = 0x40, kStart = 0x100, kStop = 0x200,
                   kReceive = 0x400, kBit11 = 0x800, kGo = 0x1000;
// Port 2's handshake with the other bus master.
constexpr uint32_t kBusRequest = 0x2000, kBusReleased = 0x4000, kBit15 = 0x8000;
constexpr int kBusGrantPolls = 200;
constexpr uint32_t kStatusBits = kDone | kError | kBit2;  // bits 0-2
static_assert(kStatusBits == 0x7u);
// The port shared with the other bus master; its byte count is four bits wide.
constexpr uint32_t kSharedPort = 2;
constexpr uint32_t kChunkMax = 28;        // bytes per chunk
constexpr uint32_t kSharedChunkMax = 15;  // port 2's chunks
constexpr int kDonePolls = 256;           // reads of the done bit in the interrupt

// Second control register: bits 0-15 the chunk's byte count with the address
// count above it (from bit 8, port 2 from bit 4), port 2's bit 17, and the
// time-out count in bits 24-31.
constexpr uint32_t kC2KeptBits = 0xFFFF0000u;
constexpr uint32_t kC2AddressCount = 8;
constexpr uint32_t kSharedC2AddressCount = 4;
constexpr uint32_t kSharedC2Bit17 = 0x20000;
constexpr uint32_t kC2Timeout = 24;
constexpr uint32_t kTimeoutMax = 255;
// The time-out count runs in units of 64 bus clocks; the time-out is in milliseconds.
constexpr uint32_t kTimeoutUnit = 64u * 1000u;
// The bus clock is the memory clock / (4 x P x P); P (1 to 255) fills control bits 16-23 and 24-31.
constexpr uint32_t kClockDivider = 4;
constexpr uint32_t kPrescalerMax = 255;
constexpr uint32_t kPrescaler = 16;

// Address info: bytes 0-2 the address bytes as sent, byte 3 their count.
constexpr uint32_t kAddressCountShift = 24;
constexpr uint32_t kMaxAddressBytes = 3;

// A handle is port x 256 + 1.
constexpr uint32_t kHandleTag = 1;
constexpr uint32_t kHandlePortShift = 8;
constexpr uint32_t kHandleLimit = LLD_I2C_PORTS << kHandlePortShift;
static_assert(kHandleLimit == 1024);

// Log levels.
constexpr int kLogError = 3;
constexpr int kLogInfo = 6;
constexpr int kLogDebug = 7;

hk_file* const kFreeSlot = reinterpret_cast<hk_file*>(static_cast<intptr_t>(-1));

struct Slot {
  int32_t open_count;
  hk_file* process;
};

struct Port {
  uint32_t clock_rate;  // 0: not open
  int32_t busy;
  lld_wait_q port_q;  // processes waiting for the port
  Slot slots[LLD_I2C_SLOTS];
  int32_t waiting;    // a chunk waits for its interrupt
  int32_t completed;  // the interrupt saw the chunk done
  lld_wait_q done_q;
};

// Kernel data.
Port g_ports[LLD_I2C_PORTS];
uint32_t g_mclock = 0;
volatile uint8_t* g_regs = nullptr;
lld_wait_q g_tick_q;  // nobody wakes it: one-tick pauses

uint32_t rd(uint32_t off) { return lld_rd32(g_regs, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_regs, off, v); }

uint32_t handle_of(uint32_t port) { return (port << kHandlePortShift) + kHandleTag; }

// The port of a valid handle held by the calling process, or -1.
int checked_port(uint32_t handle) {
  hk_file* me = lld_os_get_usermode_process_id();
  if (handle < kHandleLimit && (handle & 0xFFu) == kHandleTag) {
    Port& p = g_ports[handle >> kHandlePortShift];
    for (const Slot& s : p.slots) {
      if (s.process == me && s.open_count > 0) return static_cast<int>(handle >> kHandlePortShift);
    }
  }
  lld_print(kLogError, "Error: Invalid I2C handle.\n");
  return -1;
}

Slot* slot_of(Port& p, hk_file* process) {
  for (Slot& s : p.slots) {
    if (s.process == process && s.open_count > 0) return &s;
  }
  return nullptr;
}

bool port_in_use(const Port& p) {
  for (const Slot& s : p.slots) {
    if (s.open_count > 0) return true;
  }
  return false;
}

// Port 2: asks the other bus master for the bus; false when it is not granted.
bool take_bus(uint32_t value) {
  uint32_t ctrl = kRegs[kSharedPort].control;
  wr(ctrl, (value & ~(kStatusBits | kBusReleased | kBit15)) | kBusRequest);
  for (int i = 0; i < kBusGrantPolls; ++i) {
    if (rd(ctrl) & kBusRequest) return true;
    lld_timeout_wait_on_q(&g_tick_q, 1);
  }
  wr(ctrl, value | kBusReleased);
  return false;
}

void give_bus(uint32_t value) {
  wr(kRegs[kSharedPort].control, (value | kBusReleased) & ~(kBusRequest | kBit15 | kStatusBits));
}

void free_port(Port& p) {
  p.busy = 0;
  lld_wakeup_wait_q(&p.port_q);
}

// Waits, with local interrupts off, until the interrupt saw the chunk done:
// false on a signal or when no interrupt came within the bound.
bool wait_for_chunk(Port& p, int port) {
  long left = LLD_I2C_CHUNK_TICKS;
  while (!p.completed) {
    if (lld_os_signal_detected()) return false;
    long r = lld_timeout_wait_on_q(&p.done_q, left);
    if (p.completed) break;
    if (r == 0) {
      lld_print(kLogError, "Error: I2C port %d: no interrupt, transaction given up.\n", port);
      return false;
    }
    left = r;
  }
  return true;
}

void print_transfer(const char* what, int port, uint32_t ai, const uint8_t* buf, uint32_t len) {
  lld_print(kLogInfo, "%s: Port %d, AddrInfo = %02x %02x %02x %02x, len=%d, DataBuf = %02x %02x %02x ...\n", what, port,
            ai & 0xFFu, (ai >> 8) & 0xFFu, (ai >> 16) & 0xFFu, ai >> 24, static_cast<int>(len), len > 0 ? buf[0] : 0,
            len > 1 ? buf[1] : 0, len > 2 ? buf[2] : 0);
}

int transfer(uint32_t handle, uint32_t ai, uint8_t* buf, uint32_t len, uint32_t flags, bool receive) {
  int port = checked_port(handle);
  uint32_t address_count = ai >> kAddressCountShift;
  if (port < 0 || address_count < 1 || address_count > kMaxAddressBytes || len == 0 || len > LLD_I2C_MAX_LENGTH ||
      !buf) {
    if (receive) lld_print(kLogError, "I2C Read: Invalid parameters.\n");
    return 1;
  }
  Port& p = g_ports[port];
  const PortRegs& r = kRegs[port];
  bool narrow = port == static_cast<int>(kSharedPort);

  while (p.busy) {
    if (lld_os_signal_detected()) return 1;
    lld_wait_on_q(&p.port_q);
  }
  p.busy = 1;
  if (narrow && !take_bus(rd(r.control))) {
    give_bus(rd(r.control));
    free_port(p);
    return 1;
  }

  uint32_t ctrl = rd(r.control);
  if (receive) ctrl = (ctrl | kDone | kBit2 | kReset | kReceive) & ~(kStart | kStop | kBit11 | kGo);
  else ctrl = (ctrl | kDone | kError | kBit2 | kReset) & ~(kStart | kStop | kReceive | kBit11 | kGo);
  if (narrow) ctrl &= ~(kReset | kBusReleased | kBit15);
  wr(r.control, ctrl);
  ctrl &= ~kReset;
  wr(r.control, ctrl);
  if (!(flags & LLD_I2C_NO_START)) ctrl |= kStart;
  if (!receive) {
    print_transfer("lld_i2c_write", port, ai, buf, len);
    lld_print(kLogDebug, "lld_i2c_write: waiting on port %d\n", port);
  }

  for (uint32_t i = 0; i < address_count; ++i) wr(r.data, (ai >> (8 * i)) & 0xFFu);

  // Port 2's byte count is four bits wide: its chunks stop at 15 bytes.
  const uint32_t chunk_max = narrow ? kSharedChunkMax : kChunkMax;
  bool failed = false;
  for (uint32_t offset = 0; offset < len && !failed;) {
    uint32_t n = len - offset < chunk_max ? len - offset : chunk_max;
    uint32_t c2 = (rd(r.control2) & kC2KeptBits) | n;
    if (offset == 0) c2 |= address_count << (narrow ? kSharedC2AddressCount : kC2AddressCount);
    wr(r.control2, c2);
    if (!receive) {
      for (uint32_t i = 0; i < n; ++i) wr(r.data, buf[offset + i]);
    }
    if (offset + n == len && !(flags & LLD_I2C_NO_STOP)) ctrl |= kStop;
    {
      IntsOff off;
      p.waiting = 1;
      p.completed = 0;
      wr(r.control, ctrl | kGo);
      wr(r.control, ctrl & ~(kDone | kBit2 | kGo));
      if (!wait_for_chunk(p, port)) failed = true;
      p.waiting = 0;
    }
    if (!failed && (rd(r.control) & kError)) failed = true;
    if (!failed && narrow && (rd(r.control) & kBusReleased)) {
      give_bus(rd(r.control));
      if (!take_bus(rd(r.control))) failed = true;
    }
    if (!failed && receive) {
      for (uint32_t i = 0; i < n; ++i) buf[offset + i] = static_cast<uint8_t>(rd(r.data));
    }
    ctrl &= ~(kStart | kGo);
    offset += n;
  }

  if (narrow) give_bus(rd(r.control));
  free_port(p);
  if (receive) print_transfer("lld_i2c_read ", port, ai, buf, len);
  else lld_print(kLogDebug, "lld_i2c_write: back!\n");
  return failed ? 1 : 0;
}

// The prescaler P: the smallest with P x P at least the ratio.
uint32_t prescaler_for(uint32_t ratio) {
  uint32_t p = 0;
  while (p * p < ratio) ++p;
  return p;
}

}  // namespace

void I2cInit(vyr_device* dev) {
  g_regs = dev->regbase;
  if (g_regs) wr(kGpio6Enable, rd(kGpio6Enable) & ~kI2cPins);
  for (Port& p : g_ports) {
    p.clock_rate = 0;
    p.busy = 0;
    p.waiting = 0;
    p.completed = 0;
    for (Slot& s : p.slots) s = {0, kFreeSlot};
    lld_init_wait_q(&p.port_q);
    lld_init_wait_q(&p.done_q);
  }
  lld_init_wait_q(&g_tick_q);
  g_mclock = lld_GetMClock(&dev->info);
}

uint32_t lld_i2c_open(tag_HKD_DEVICE_INFO* info, uint32_t port, uint32_t clock_rate, uint32_t timeout) {
  if (info != &vyr_dev.info) {
    lld_print(kLogError, "Error: Invalid LLD device pointer.\n");
    return 0;
  }
  if (port >= LLD_I2C_PORTS) {
    lld_print(kLogError, "Error: Invalid I2C port number.\n");
    return 0;
  }
  if (g_mclock == 0) {
    lld_print(kLogError, "Error: MCLOCK not set.\n");
    return 0;
  }
  if (clock_rate == 0) {
    lld_print(kLogError, "Error: ClockRate set to 0.\n");
    return 0;
  }
  // The prescaler fills bits 16-23 and 24-31: 1 to 255.
  uint64_t ratio = g_mclock / (uint64_t{kClockDivider} * clock_rate);
  if (ratio < 1 || ratio > kPrescalerMax * kPrescalerMax) {
    lld_print(kLogError, "Error: ClockRate out of range.\n");
    return 0;
  }
  Port& p = g_ports[port];
  if (p.clock_rate != 0 && p.clock_rate != clock_rate) {
    lld_print(kLogError, "Error: Port open with different clock.\n");
    return 0;
  }
  hk_file* me = lld_os_get_usermode_process_id();
  if (Slot* mine = slot_of(p, me)) {
    ++mine->open_count;
    return handle_of(port);
  }
  Slot* free_slot = nullptr;
  for (Slot& s : p.slots) {
    if (s.open_count == 0) {
      free_slot = &s;
      break;
    }
  }
  if (!free_slot) {
    lld_print(kLogInfo, "Max procs reached for I2C Port %d.\n", static_cast<int>(port));
    return 0;
  }
  bool first = !port_in_use(p);
  *free_slot = {1, me};
  if (first) {
    const PortRegs& r = kRegs[port];
    p.clock_rate = clock_rate;
    p.busy = 0;
    uint32_t pre = prescaler_for(static_cast<uint32_t>(ratio) & 0xFFFFu);
    uint32_t ctrl = kStatusBits | kReset | kBit6 | (pre | pre << 8) << kPrescaler;
    // The time-out count is eight bits: a longer time-out gets the longest.
    uint64_t count = static_cast<uint64_t>(clock_rate) * timeout / kTimeoutUnit;
    uint32_t c2 = static_cast<uint32_t>(count > kTimeoutMax ? kTimeoutMax : count) << kC2Timeout;
    if (port == kSharedPort) {
      ctrl = (ctrl | kBusRequest) & ~kReset;
      c2 |= kSharedC2Bit17;
      p.busy = 1;
      while (!take_bus(ctrl)) {
      }
    }
    wr(r.control, ctrl);
    wr(r.control2, c2);
    if (port == kSharedPort) {
      give_bus(rd(r.control));
      free_port(p);
    }
    lld_irq_set(info, kBusIntStatus, r.status_bit, 0);
  }
  return handle_of(port);
}

int lld_i2c_close(uint32_t handle) {
  int port = checked_port(handle);
  if (port < 0) return 1;
  Port& p = g_ports[port];
  Slot* s = slot_of(p, lld_os_get_usermode_process_id());
  if (--s->open_count == 0) s->process = kFreeSlot;
  if (port == static_cast<int>(kSharedPort)) give_bus(rd(kRegs[kSharedPort].control));
  if (!port_in_use(p)) {
    p.clock_rate = 0;
    lld_irq_clear(&vyr_dev.info, kBusIntStatus, kRegs[port].status_bit, 0);
  }
  return 0;
}

int lld_i2c_read(uint32_t handle, uint32_t address_info, uint8_t* buffer, uint32_t length, uint32_t flags) {
  return transfer(handle, address_info, buffer, length, flags, true);
}

int lld_i2c_write(uint32_t handle, uint32_t address_info, const uint8_t* buffer, uint32_t length, uint32_t flags) {
  return transfer(handle, address_info, const_cast<uint8_t*>(buffer), length, flags, false);
}

void I2cIsr(void*, int port) {
  if (port < 0 || port >= LLD_I2C_PORTS) return;
  lld_print(kLogDebug, "I2cIsr: port %d\n", port);
  Port& p = g_ports[port];
  if (!p.waiting) return;
  for (int i = 0; i < kDonePolls; ++i) {
    if (rd(kRegs[port].control) & kDone) {
      p.completed = 1;
      break;
    }
  }
  if (lld_check_wait_q(&p.done_q)) {
    lld_print(kLogDebug, "I2cIsr: waking\n");
    lld_wakeup_wait_q(&p.done_q);
  }
}

void I2cProcessExit(hk_file* client) {
  for (int port = 0; port < LLD_I2C_PORTS; ++port) {
    Slot* s = slot_of(g_ports[port], client);
    if (!s) continue;
    s->open_count = 1;
    lld_i2c_close(handle_of(static_cast<uint32_t>(port)));
  }
}

int I2cOperation(vyrhw_bus28_req* req) {
  // Record words after the sub-operation: open {chip, port, clock, time-out};
  // close {handle}; read and write {handle, address info, buffer, length, flags}.
  const uint32_t* a = req->arg;
  switch (req->op) {
    case LLD_I2C_INIT: req->result = 0; break;
    case LLD_I2C_OPEN:
      req->result = a[0] != 0 ? 0 : static_cast<int32_t>(lld_i2c_open(&vyr_dev.info, a[1], a[2], a[3]));
      break;
    case LLD_I2C_CLOSE: req->result = lld_i2c_close(a[0]); break;
    case LLD_I2C_READ:
    case LLD_I2C_WRITE: {
      uint32_t len = a[3];
      if (len == 0 || len > LLD_I2C_MAX_LENGTH) {
        req->result = 1;
        break;
      }
      auto* kbuf = static_cast<uint8_t*>(lld_os_malloc(len));
      void* user = reinterpret_cast<void*>(static_cast<uintptr_t>(a[2]));
      if (!kbuf) {
        req->result = 1;
        break;
      }
      if (req->op == LLD_I2C_WRITE) {
        req->result = lld_os_copy_from_user(kbuf, user, len) != 0 ? 1 : lld_i2c_write(a[0], a[1], kbuf, len, a[4]);
      } else {
        req->result = lld_i2c_read(a[0], a[1], kbuf, len, a[4]);
        if (req->result == 0 && lld_os_copy_to_user(user, kbuf, len) != 0) req->result = 1;
      }
      lld_os_free(kbuf);
      break;
    }
    default: req->result = 1; break;
  }
  return 0;
}
