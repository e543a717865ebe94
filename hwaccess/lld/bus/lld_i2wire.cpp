// 2-wire slave interface.
#include "hwaccess/lld/bus/lld_i2wire.h"

#include <cstring>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

namespace {

// Runs the chip's 2-wire slave for one owning process at a time. Requests enter through
// I2WireOperation, and an open interface is used only after its handle and owner have been
// checked. Outgoing bytes go straight into the slave's RAM, while incoming words pass from the
// receive FIFO through the interrupt handler into a ring that the read call empties. The handler
// shares the ring and the registers, so the process side changes them with interrupts off.
// I2WireInit comes first, since the handler does nothing until the register base is set.
constexpr uint32_t kSlaveAddress = 0xC30, kRamWrite = 0xC34, kReceived = 0xC38, kMiscControl = 0xC3C, kConfig = 0xC40,
                   kRegionTable = 0xC48, kStatus = 0xC88, kMask = 0xC8C;
constexpr uint32_t kTimestampHigh = 0x2970;
constexpr uint32_t kNothingReceived = 0x400;
constexpr int kInterrupted = -512;

struct Dev2Wire {
  uint32_t handle;  // 0: closed
  hk_file* owner;
  uint16_t ring[LLD_2WIRE_RING_WORDS];
  // The handler stores at in and the reader takes from out. Equal indices mean empty, so one slot
  // stays unused to tell a full ring from an empty one.
  uint32_t in, out;
  lld_wait_q readers;
  uint32_t tx_events, rx_events;
  uint32_t dropped;
};

// Kernel data.
Dev2Wire dev2wire;
volatile uint8_t* g_regs = nullptr;

uint32_t rd(uint32_t off) { return lld_rd32(g_regs, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_regs, off, v); }

void* user(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }

// The interface is open, the handle is its handle and the caller owns it.
bool owned(uint32_t handle) {
  // A closed interface has handle 0, so without the first test a request with handle 0 would match
  // the second.
  return dev2wire.handle != 0 && handle == dev2wire.handle && dev2wire.owner == lld_os_get_usermode_process_id();
}

void set_slave_address(uint32_t address, bool ten_bit) {
  if ((address & 0xFFFFu) == 0) address = 0x80;
  wr(kSlaveAddress, (address & 0x3FFu) | (ten_bit ? 0x400u : 0u));
}

// Two regions share a register, and the read and mask keep the other half. Region 5 with 40 to 47
// puts 0x2F28 in the upper half of the third register. The region has to be below 32: 0xC48 + 4 x
// 16 is 0xC88, the status register.
void set_region(uint32_t region, uint32_t start, uint32_t end) {
  uint32_t reg = kRegionTable + 4 * (region / 2);
  uint32_t shift = (region & 1u) ? 16 : 0;
  uint32_t v = rd(reg) & ~(0xFFFFu << shift);
  wr(reg, v | ((start & 0xFFu) | (end & 0xFFu) << 8) << shift);
}

void region_of(uint32_t region, uint32_t* start, uint32_t* end) {
  uint32_t v = rd(kRegionTable + 4 * (region / 2)) >> ((region & 1u) ? 16 : 0);
  *start = v & 0xFFu;
  *end = (v >> 8) & 0xFFu;
}

uint32_t lld_2wire_open(uint32_t chip, uint32_t address, bool ten_bit) {
  IntsOff off;
  if (dev2wire.handle) return 0;
  // Words an earlier owner left unread are discarded here; the count of dropped words is kept.
  dev2wire.in = dev2wire.out = 0;
  dev2wire.tx_events = dev2wire.rx_events = 0;
  dev2wire.owner = lld_os_get_usermode_process_id();
  // For chip 0 the low byte is 1, so a handle is never 0, the mark for closed. An old handle
  // matches again only if the register gives the same low 24 bits.
  dev2wire.handle = chip + rd(kTimestampHigh) * 256 + 1;
  wr(kMiscControl, 0);
  uint32_t misc = rd(kMiscControl);
  wr(kMiscControl, misc | 0x1Fu);
  hk_udelay(1000000 / HK_HZ / 1000);  // a thousandth of a tick
  wr(kMiscControl, misc & ~0x1Fu);
  wr(kMiscControl, rd(kMiscControl) | 0x940000u);
  // The low bits, 0x9A8, are the five causes I2WireIsr tests (0x800, 0x100, 0x80, 0x20, 0x08); bit
  // 31 is the one that close takes away again.
  wr(kMask, 0x800009A8u);
  wr(kStatus, 0xFFFFFFFFu);
  lld_print(6, "_MISC_CNTRL: 0x%08x _INTERRUPT_MASK: 0x%08x\n", rd(kMiscControl), rd(kMask));
  set_slave_address(address, ten_bit);
  for (uint32_t n = 0; n < LLD_2WIRE_REGIONS; ++n) set_region(n, 8 * n, 8 * n + 7);
  return dev2wire.handle;
}

int lld_2wire_close(uint32_t handle) {
  IntsOff off;
  if (!owned(handle)) return 1;
  wr(kMask, rd(kMask) & ~0x80000000u);
  dev2wire.handle = 0;
  dev2wire.owner = nullptr;
  return 0;
}

int lld_2wire_write(uint32_t region, const void* data_user, void* count_user) {
  uint8_t wanted = 0;
  if (region >= LLD_2WIRE_REGIONS || lld_os_copy_from_user(&wanted, count_user, 1) != 0) return 1;
  uint32_t s = 0, e = 0;
  region_of(region, &s, &e);
  // A longer write is cut to the region, and the caller learns the number through count_user: 20
  // bytes for region 2 at its default 16 to 23 become 8. The one-byte count cannot exceed the
  // 256-byte buffer.
  uint32_t room = e >= s ? e - s + 1 : 0;
  uint32_t count = wanted > room ? room : wanted;
  uint8_t bytes[256];
  if (count > 0 && lld_os_copy_from_user(bytes, data_user, count) != 0) return 1;
  uint32_t last = s + count - 1;
  lld_print(6, "lld_2wire_write: region %d:%d-%d (%d bytes)\n", static_cast<int>(region), static_cast<int>(s),
            static_cast<int>(last), static_cast<int>(count));
  if (count > 0) {
    IntsOff off;
    // The first word gives the range, 0x1710 for a full region 2. The data follows through the
    // same register, lowest byte first, so interrupts stay off for the whole sequence.
    wr(kRamWrite, last << 8 | s);
    for (uint32_t i = 0; i < count; i += 4) {
      uint32_t w = 0;
      for (uint32_t k = 0; k < 4 && i + k < count; ++k) w |= static_cast<uint32_t>(bytes[i + k]) << (8 * k);
      wr(kRamWrite, w);
    }
  }
  uint8_t written = static_cast<uint8_t>(count);
  lld_os_copy_to_user(count_user, &written, 1);
  return 0;
}

int lld_2wire_read(void* buffer_user, void* count_user, bool wait) {
  uint32_t wanted = 0;
  if (lld_os_copy_from_user(&wanted, count_user, sizeof wanted) != 0) return 1;
  uint32_t words = wanted / 2;
  lld_print(6, "lld_2wire_read: inPtr:%u outPtr:%u (%d)\n", dev2wire.in, dev2wire.out, static_cast<int>(words));
  uint32_t delivered = 0;
  // Interrupts go off before the ring is tested, so that the handler cannot add a word between the
  // test and the decision to sleep.
  uint32_t st = lld_os_disable_ints();
  while (dev2wire.in == dev2wire.out) {
    // Without the wait flag an empty ring is a success with a count of 0.
    if (!wait) break;
    if (lld_os_signal_detected()) {
      lld_os_restore_ints(st);
      return kInterrupted;
    }
    lld_print(7, "lld_2wire_read: no data (going to sleep)\n");
    lld_wait_on_q(&dev2wire.readers);
  }
  if (dev2wire.in != dev2wire.out) {
    uint32_t out = dev2wire.out;
    // Only the run up to the end of the array is delivered. With out 1000 and in 10 this read gets
    // at most 24 words, and the 10 at the start are left for the next.
    uint32_t avail = dev2wire.in > out ? dev2wire.in - out : LLD_2WIRE_RING_WORDS - out;
    uint32_t n = avail < words ? avail : words;
    lld_print(6, "lld_2wire_read: possible %d (we need %d)\n", static_cast<int>(avail), static_cast<int>(words));
    const uint16_t* from = &dev2wire.ring[out];
    // out has not moved yet, so a failed copy leaves the words unread.
    if (n > 0 && lld_os_copy_to_user(buffer_user, from, n * 2) != 0) {
      lld_os_restore_ints(st);
      return 1;
    }
    lld_print(6, "lld_2wire_read: read %d bytes: %02x %02x %02x %02x...\n", static_cast<int>(n * 2),
              n > 0 ? from[0] & 0xFFu : 0, n > 0 ? from[0] >> 8 : 0, n > 1 ? from[1] & 0xFFu : 0,
              n > 1 ? from[1] >> 8 : 0);
    dev2wire.out = (out + n) % LLD_2WIRE_RING_WORDS;
    delivered = n * 2;
  }
  lld_os_restore_ints(st);
  lld_os_copy_to_user(count_user, &delivered, sizeof delivered);
  return 0;
}

int lld_2wire_set_configuration(const void* config_user) {
  uint8_t c[12];
  if (lld_os_copy_from_user(c, config_user, sizeof c) != 0) return 1;
  uint32_t word = 0;
  // The word starts at offset 7, which is not aligned for a direct 32-bit load.
  std::memcpy(&word, c + 7, 4);
  IntsOff off;
  set_slave_address(static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8, c[2] != 0);
  wr(kConfig, word);
  return 0;
}

}  // namespace

void I2WireInit(vyr_device* dev) {
  g_regs = dev->regbase;
  std::memset(&dev2wire, 0, sizeof dev2wire);
  // Has to follow the memset, which would wipe a queue already set up.
  lld_init_wait_q(&dev2wire.readers);
  lld_print(6, "I2WireInit\n");
}

void I2WireProcessExit(hk_file* client) {
  // The close compares the owner with the current process, not with client, so it takes effect
  // only when this runs in the context of the ending process.
  if (dev2wire.handle && dev2wire.owner == client) lld_2wire_close(dev2wire.handle);
}

void I2WireIsr(void*) {
  if (!g_regs) return;
  uint32_t c = rd(kStatus);
  if (c & (0x08u | 0x20u)) {
    lld_print(6, "I2WireIsr trans %d\n", static_cast<int>(dev2wire.tx_events));
    if (c & 0x20u) ++dev2wire.tx_events;
    wr(kStatus, c | 0x28u);
  }
  if (!(c & (0x080u | 0x100u | 0x800u))) return;
  lld_print(6, "I2WireIsr rec %d\n", static_cast<int>(dev2wire.rx_events));
  bool received = false;
  if (c & (0x100u | 0x800u)) {
    ++dev2wire.rx_events;
    uint32_t dropped = 0;
    // The FIFO empties; a word that finds the ring full is dropped, so that
    // the unread words stay as they are.
    for (int i = 0; i < 65536 && !(rd(kStatus) & kNothingReceived); ++i) {
      uint16_t w = static_cast<uint16_t>(rd(kReceived));
      // With in 1023 and out 0, next wraps to 0 and the ring is full at 1023 words.
      uint32_t next = (dev2wire.in + 1) % LLD_2WIRE_RING_WORDS;
      if (next == dev2wire.out) {
        ++dropped;
        continue;
      }
      dev2wire.ring[dev2wire.in] = w;
      dev2wire.in = next;
      received = true;
    }
    if (dropped) {
      dev2wire.dropped += dropped;
      lld_print(6, "I2WireIsr: ring full, %u words dropped\n", dropped);
    }
  }
  wr(kStatus, c | 0x980u);
  // Readers are woken only if a word was stored; dropped words alone give them nothing new.
  if (received) lld_wakeup_wait_q(&dev2wire.readers);
}

int I2WireOperation(vyrhw_bus28_req* req) {
  // Record words after the sub-operation, by sub-operation: open {chip,
  // slave address, 10-bit flag}; close {handle}; read {handle, buffer, count
  // pointer, wait flag}; write {handle, region, data, count pointer}; set
  // region {handle, region, start, end}; configure {handle, configuration}.
  const uint32_t* a = req->arg;
  int32_t r = 1;
  switch (req->op) {
    case LLD_2WIRE_NOP: r = 0; break;
    case LLD_2WIRE_OPEN:
      r = a[0] != 0 ? 0 : static_cast<int32_t>(lld_2wire_open(a[0], a[1] & 0xFFFFu, (a[2] & 0xFFu) != 0));
      break;
    case LLD_2WIRE_CLOSE: r = lld_2wire_close(a[0]); break;
    case LLD_2WIRE_READ:
      if (owned(a[0])) {
        uint32_t in = 0;
        lld_os_copy_from_user(&in, user(a[2]), sizeof in);
        lld_print(6, "lld_2wire_read: Prm32-in:%d\n", static_cast<int>(in));
        r = lld_2wire_read(user(a[1]), user(a[2]), (a[3] & 0xFFu) != 0);
        uint32_t out = 0;
        lld_os_copy_from_user(&out, user(a[2]), sizeof out);
        lld_print(6, "lld_2wire_read: Prm32-out:%d\n", static_cast<int>(out));
      }
      break;
    case LLD_2WIRE_WRITE:
      if (owned(a[0])) r = lld_2wire_write(a[1] & 0xFFu, user(a[2]), user(a[3]));
      break;
    case LLD_2WIRE_SET_REGION:
      if (owned(a[0]) && a[2] <= 0xFFu && a[3] <= 0xFFu && a[2] <= a[3]) {
        if (a[1] < LLD_2WIRE_REGIONS) {
          IntsOff off;
          set_region(a[1], a[2], a[3]);
        }
        r = 0;
      }
      break;
    case LLD_2WIRE_CONFIGURE:
      if (owned(a[0])) r = lld_2wire_set_configuration(user(a[1]));
      break;
    default: break;
  }
  req->result = r;
  // A refusal shows only in the result word; the return value differs from 0 just for an
  // interrupted read.
  return r == kInterrupted ? kInterrupted : 0;
}

uint32_t lld_2wire_dropped_words() { return dev2wire.dropped; }
