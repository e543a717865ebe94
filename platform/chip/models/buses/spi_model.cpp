/*
 * Turns writes to the SPI controller's registers into byte exchanges with the flash model.
 * select_write tells the flash which device begins or ends a command; bytes then move either 1 to
 * 4 at a time through the data register (control_write) or in bulk between memory and the flash
 * (dma_start_write). Both run to their end inside the register write. They share g_spi, whose
 * select field names the device addressed, so the chip select must be written before a start.
 */
#include "platform/chip/models/buses/spi_model.h"

#include "platform/chip/chip.h"
#include "platform/chip/dma.h"
#include "platform/chip/models/buses/spi_flash_model.h"
#include "platform/shared/shared.h"

namespace chip::spi {
namespace {

constexpr uint32_t kData = kSystemBlockPhys + 0x1000, kControl = kSystemBlockPhys + 0x1004,
                   kChipSelect = kSystemBlockPhys + 0x100C;
constexpr uint32_t kDmaEnable = 0x2878, kDmaStatus = 0x287C, kDmaMemory = 0x2890, kDmaDevice = 0x2894,
                   kDmaStart = 0x2898;
constexpr uint32_t kStart = 0x1, kDmaMode = 0x20;
constexpr uint32_t kDmaDone = 0x2, kDmaError = 0x20000;
// The largest value of the 16-bit length field, so no length can overrun Spi::buffer.
constexpr uint32_t kMaxDmaBytes = 0xFFFF;

struct Spi {
  int hold;
  uint32_t select;
  uint32_t steps;
  uint32_t dma_transfers;
  uint32_t dma_status;
  uint8_t buffer[kMaxDmaBytes];
};

// Kernel-shared, like every global of the chip model. Hooks run under the
// chip's lock, which orders them; the mutex guards the test controls.
pthread_mutex_t g_mx;
Spi g_spi;

// The flash the chip select drives (the first when both are selected).
int selected_device() {
  if (g_spi.select & 1u) return 0;
  if (g_spi.select & 2u) return 1;
  return -1;
}

bool held() {
  hs::MutexGuard guard(&g_mx);
  return g_spi.hold != 0;
}

void select_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  uint32_t now = *stored & 3u;
  // Acts on edges alone: writing the same value again leaves the running command open. Going from
  // 1 to 2 calls deselect(0), then select(1). g_spi.select must keep the old value until the loop
  // ends.
  for (int d = 0; d < spi_flash::kSpiFlashes; ++d) {
    uint32_t bit = 1u << d;
    if ((g_spi.select & bit) && !(now & bit)) spi_flash::deselect(d);
    if (!(g_spi.select & bit) && (now & bit)) spi_flash::select(d);
  }
  g_spi.select = now;
}

void control_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t old = *stored;
  *stored = merge(old, value, mask);
  // The start bit stays stored, so software has to write it 0 before another start counts. A start
  // made while held is used up and does not run on release.
  bool starts = !(old & kStart) && (*stored & kStart) && !(*stored & kDmaMode);
  if (!starts || held()) return;
  // A bit count of 0 becomes 1 byte; 63 gives 7, cut to 4.
  uint32_t bytes = ((*stored >> 16) & 0x3Fu) / 8;
  if (bytes < 1) bytes = 1;
  if (bytes > 4) bytes = 4;
  uint32_t out = peek(kData), in = 0;
  int dev = selected_device();
  // With 3 bytes, 0x00AABBCC goes out as AA, BB, CC, and the answers are packed in the same order.
  for (uint32_t i = bytes; i-- > 0;) {
    uint8_t b = static_cast<uint8_t>(out >> (8 * i));
    in = in << 8 | spi_flash::exchange(dev, b);
  }
  poke(kData, in);
  ++g_spi.steps;
  raise_irq(kSpiIrq);
}

uint32_t dma_status_read(void*, uint32_t, uint32_t*) { return g_spi.dma_status; }

void dma_status_write(void*, uint32_t, uint32_t*, uint32_t value, uint32_t mask) {
  g_spi.dma_status &= ~(value & mask);
}

void dma_start_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask) & 0x7FFFFFFFu;  // the start bit reads 0
  if (!(value & mask & 0x80000000u) || held()) return;
  uint32_t len = value & 0xFFFFu;
  bool to_memory = (value & (1u << 27)) != 0;
  uint32_t memory = reg_peek(kDmaMemory);
  int dev = selected_device();
  // The device address names the data register in the window of the bus
  // bridge that 0x2800 and 0x2804 describe (offset 0x1000).
  bool ok = (peek(kControl) & kDmaMode) && (reg_peek(kDmaDevice) & 0xFFFFu) == 0x1000u && dev >= 0;
  if (ok) {
    if (to_memory) {
      for (uint32_t i = 0; i < len; ++i) g_spi.buffer[i] = spi_flash::exchange(dev, 0xFF);
      ok = dma_write(memory, g_spi.buffer, len);
    } else {
      // Memory is read whole first, so a failed read sends the flash nothing. In the other
      // direction the flash has already been clocked when dma_write fails.
      ok = dma_read(memory, g_spi.buffer, len);
      for (uint32_t i = 0; ok && i < len; ++i) spi_flash::exchange(dev, g_spi.buffer[i]);
    }
  }
  uint32_t bit = ok ? kDmaDone : kDmaError;
  // The status is latched even with the interrupt disabled, so polling works. Enable and status
  // use the same bit positions, which lets one bit serve both.
  g_spi.dma_status |= bit;
  ++g_spi.dma_transfers;
  if (reg_peek(kDmaEnable) & bit) raise_irq(kSpiDmaIrq);
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  g_spi.hold = 0;
  g_spi.select = 0;
  g_spi.steps = 0;
  g_spi.dma_transfers = 0;
  g_spi.dma_status = 0;
  set_behaviour(kChipSelect, nullptr, select_write, nullptr);
  set_behaviour(kControl, nullptr, control_write, nullptr);
  set_behaviour(kRegWindowPhys + kDmaStatus, dma_status_read, dma_status_write, nullptr);
  set_behaviour(kRegWindowPhys + kDmaStart, nullptr, dma_start_write, nullptr);
}

void hold(bool hold) {
  hs::MutexGuard guard(&g_mx);
  g_spi.hold = hold ? 1 : 0;
}

uint32_t steps() { return __atomic_load_n(&g_spi.steps, __ATOMIC_RELAXED); }
uint32_t dma_transfers() { return __atomic_load_n(&g_spi.dma_transfers, __ATOMIC_RELAXED); }
uint32_t chip_select() { return __atomic_load_n(&g_spi.select, __ATOMIC_RELAXED); }

}  // namespace chip::spi
