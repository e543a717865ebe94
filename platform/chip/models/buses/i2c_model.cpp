/*
 * Runs I2C transfers in full inside the control register write that carries go. Data writes queue
 * bytes in the transmit FIFO, run_chunk() pops them and calls the attached device, and received
 * bytes wait in the receive FIFO for data reads. The outcome stays in the port until the next
 * control read moves it into the stored register. g_mx guards the ports and is held during device
 * callbacks, but it is released before the interrupt is raised.
 */
#include "platform/chip/models/buses/i2c_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/shared/shared.h"

namespace chip::i2c {
namespace {

constexpr int kFifo = 64;
constexpr int kMaxDevices = 8;
constexpr int kLog = 32;

struct PortRegs {
  uint32_t control, control2, data, status_bit;
  int irq;
};
constexpr PortRegs kPorts[kI2cPorts] = {
    {0x90, 0x94, 0x98, 0x10000, 113},
    {0x9C, 0xA0, 0xA4, 0x20000, 114},
    {0x175C, 0x1760, 0x1764, 0x400000, 119},
    {0xA8, 0xAC, 0xB0, 0x10000000, 125},
};

constexpr uint32_t kDone = 0x1, kError = 0x2, kReset = 0x20, kStart = 0x100, kStop = 0x200, kReceive = 0x400,
                   kGo = 0x1000;

struct Fifo {
  uint8_t bytes[kFifo];
  int head, count;
  void clear() { head = count = 0; }
  void push(uint8_t b) {
    // Bytes pushed while 64 are waiting are dropped. With head 60 and count 10 the next byte goes
    // to slot 6.
    if (count < kFifo) bytes[(head + count++) % kFifo] = b;
  }
  bool pop(uint8_t* b) {
    // An empty FIFO leaves *b untouched, so callers preset it to 0.
    if (count == 0) return false;
    *b = bytes[head];
    head = (head + 1) % kFifo;
    --count;
    return true;
  }
};

struct Port {
  Fifo tx, rx;
  I2cDevice devices[kMaxDevices];
  int device_count;
  // Survives a chunk that ends without a stop, so that a following chunk without a start goes on
  // with the same device.
  int active;  // device in a transaction, -1 none
  uint8_t transaction_address;
  int pending;  // a chunk's outcome waits for the next control read
  int pending_error;
  int lose_next;
  int hung;
  uint32_t chunks;
  I2cChunk log[kLog];
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Port g_ports[kI2cPorts];

I2cDevice* find(Port& p, uint8_t address7) {
  for (int i = 0; i < p.device_count; ++i) {
    if (p.devices[i].address == address7) return &p.devices[i];
  }
  return nullptr;
}

void record(Port& p, const I2cChunk& c) {
  p.log[p.chunks % kLog] = c;
  ++p.chunks;
}

// Runs one chunk; answers whether it completes (and so interrupts).
bool run_chunk(Port& p, int port, uint32_t control) {
  uint32_t c2 = peek(kRegWindowPhys + kPorts[port].control2);
  bool narrow = port == 2;
  // For example, 0x0213 means 2 address bytes and 19 data bytes; on port 2, 0x25 means 2 and 5.
  int count = static_cast<int>(narrow ? c2 & 0xFu : c2 & 0x1Fu);
  int address_count = static_cast<int>(narrow ? (c2 >> 4) & 7u : (c2 >> 8) & 7u);
  I2cChunk c{};
  c.data_bytes = static_cast<uint8_t>(count);
  c.start = (control & kStart) != 0;
  c.stop = (control & kStop) != 0;
  c.receive = (control & kReceive) != 0;
  c.address_bytes = c.start ? static_cast<uint8_t>(address_count) : 0;
  // The one-shot request turns into a lasting hang. Such a chunk is logged but takes nothing from
  // the FIFOs and leaves no pending outcome; only a controller reset clears hung.
  if (p.lose_next || p.hung) {
    p.lose_next = 0;
    p.hung = 1;
    record(p, c);
    return false;
  }
  bool error = false;
  I2cDevice* dev = p.active >= 0 ? &p.devices[p.active] : nullptr;
  if (c.start) {
    uint8_t a = 0;
    // A start drops the previous device first, so a failed start cannot leave it active.
    dev = nullptr;
    p.active = -1;
    if (address_count == 0 || !p.tx.pop(&a)) {
      error = true;
    } else {
      p.transaction_address = a;
      // The low bit of the address byte is the direction, the rest the device: 0xAF is a read from
      // 0x57.
      dev = find(p, static_cast<uint8_t>(a >> 1));
      if (!dev || !dev->start(dev->ctx, (a & 1u) != 0)) {
        error = true;
        dev = nullptr;
      }
      // Starts at 1 because the first address byte is already popped. After an error the rest are
      // still popped but not delivered, so they do not leak into the next chunk; testing error
      // first also avoids using a null dev.
      for (int i = 1; i < address_count; ++i) {
        uint8_t b = 0;
        bool have = p.tx.pop(&b);
        if (!error && (!have || !dev->write(dev->ctx, b))) error = true;
      }
    }
    if (dev) p.active = static_cast<int>(dev - p.devices);
  } else if (!dev) {
    error = true;
  }
  // A chunk without a start logs the address byte of the transaction it continues.
  c.device = p.transaction_address;
  for (int i = 0; i < count; ++i) {
    if (c.receive) {
      // A failed receive still pushes one 0xFF per requested byte, so the driver finds the count
      // it asked for.
      p.rx.push(!error && dev ? dev->read(dev->ctx) : 0xFF);
    } else {
      uint8_t b = 0;
      bool have = p.tx.pop(&b);
      if (!error && (!have || !dev->write(dev->ctx, b))) error = true;
    }
  }
  if (c.stop || error) {
    // After an error the device gets no stop call, so the EEPROM model, which programs in stop(),
    // keeps its memory unchanged.
    if (dev && !error) dev->stop(dev->ctx);
    p.active = -1;
  }
  // Errors count as completion too: the caller raises the interrupt, and the error bit shows with
  // done at the next control read.
  p.pending = 1;
  p.pending_error = error ? 1 : 0;
  record(p, c);
  return true;
}

int port_of(void* ctx) { return static_cast<int>(reinterpret_cast<intptr_t>(ctx)); }
void* ctx_of(int port) { return reinterpret_cast<void*>(static_cast<intptr_t>(port)); }

uint32_t control_read(void* ctx, uint32_t, uint32_t* stored) {
  Port& p = g_ports[port_of(ctx)];
  hs::MutexGuard guard(&g_mx);
  // The bits are merged into the stored value, so later reads repeat them until a 1 is written to
  // them or the controller is reset.
  if (p.pending) {
    *stored |= kDone | (p.pending_error ? kError : 0u);
    p.pending = 0;
  }
  return *stored;
}

void control_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  int port = port_of(ctx);
  Port& p = g_ports[port];
  value &= mask;
  bool interrupt = false;
  {
    hs::MutexGuard guard(&g_mx);
    // Writing 1 clears a status bit: with 0x3 stored, writing 0x1 keeps 0x2. The next line keeps
    // go out of the stored value.
    uint32_t status = *stored & (kDone | kError) & ~value;
    uint32_t v = (merge(*stored, value, mask) & ~(kDone | kError | kGo)) | status;
    // Handled before go, so one write with both bits resets the port and then runs a chunk on
    // empty FIFOs.
    if (value & kReset) {
      p.tx.clear();
      p.rx.clear();
      p.pending = 0;
      p.hung = 0;
      p.active = -1;
      v &= ~(kDone | kError);
    }
    *stored = v;
    if (value & kGo) interrupt = run_chunk(p, port, v | (value & kGo));
  }
  // Outside the guard's scope, so that code run by the interrupt can take g_mx. The shared status
  // bit is set before the line is raised, so a handler can see which port it was.
  if (interrupt) {
    intc::set_status(kBusIntStatus, kPorts[port].status_bit);
    raise_irq(kPorts[port].irq);
  }
}

uint32_t data_read(void* ctx, uint32_t, uint32_t*) {
  hs::MutexGuard guard(&g_mx);
  uint8_t b = 0;
  // An empty receive FIFO reads as 0.
  g_ports[port_of(ctx)].rx.pop(&b);
  return b;
}

void data_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  hs::MutexGuard guard(&g_mx);
  g_ports[port_of(ctx)].tx.push(static_cast<uint8_t>(value & mask));
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  // Also empties the device tables, so devices have to be attached after this.
  std::memset(g_ports, 0, sizeof g_ports);
  for (int port = 0; port < kI2cPorts; ++port) {
    // Zero would name the first attached device as active.
    g_ports[port].active = -1;
    set_behaviour(kRegWindowPhys + kPorts[port].control, control_read, control_write, ctx_of(port));
    set_behaviour(kRegWindowPhys + kPorts[port].data, data_read, data_write, ctx_of(port));
  }
}

int attach(int port, const I2cDevice& device) {
  // -1 means a port out of range or, below, a full device table.
  if (port < 0 || port >= kI2cPorts) return -1;
  hs::MutexGuard guard(&g_mx);
  Port& p = g_ports[port];
  if (p.device_count >= kMaxDevices) return -1;
  p.devices[p.device_count++] = device;
  return 0;
}

void lose_next_interrupt(int port) {
  if (port < 0 || port >= kI2cPorts) return;
  hs::MutexGuard guard(&g_mx);
  g_ports[port].lose_next = 1;
}

uint32_t chunks(int port) {
  if (port < 0 || port >= kI2cPorts) return 0;
  hs::MutexGuard guard(&g_mx);
  return g_ports[port].chunks;
}

int last_chunks(int port, I2cChunk* out, int max) {
  if (port < 0 || port >= kI2cPorts) return 0;
  hs::MutexGuard guard(&g_mx);
  const Port& p = g_ports[port];
  uint32_t have = p.chunks < kLog ? p.chunks : kLog;
  int n = static_cast<int>(have) < max ? static_cast<int>(have) : max;
  // After 40 chunks with max 4, this copies chunks 36 to 39 from slots 4 to 7.
  for (int i = 0; i < n; ++i) out[i] = p.log[(p.chunks - static_cast<uint32_t>(n) + static_cast<uint32_t>(i)) % kLog];
  return n;
}

}  // namespace chip::i2c
