/*
 * Models SPI flashes one exchanged byte at a time. select() opens a command, exchange() moves it
 * from instruction through address and dummy to data, and deselect() carries out what takes effect
 * at the end: write enable, page program, erase and the log entry. Memory is kept inverted in a
 * shared mapping that install() creates and stop() releases. g_mx guards the command state and the
 * log.
 */
#include "platform/chip/models/buses/spi_flash_model.h"

#include <cstring>

#include "platform/shared/shared.h"

namespace chip::spi_flash {
namespace {

constexpr int kLog = 64;
constexpr uint32_t kPage = 256;

// kIgnore lasts until the next select(): a refused command swallows its bytes and has no effect.
enum Phase : int { kInstruction, kAddress, kDummy, kData, kIgnore };

struct Flash {
  int selected;
  int phase;
  uint8_t instruction;
  int address_bytes;
  uint32_t address;
  uint32_t data_bytes;  // clocked in the data phase
  int write_enabled;
  // Time is counted in status reads: the device stays busy until this many have been answered.
  int busy_reads;
  uint8_t page[kPage];
  uint8_t page_written[kPage];
};

// Kernel-shared, like every global of the chip model. The memory is one
// shared mapping holding the complement of each byte, so that fresh (zero)
// pages read erased.
pthread_mutex_t g_mx;
Flash g_flash[kSpiFlashes];
uint8_t* g_inverted = nullptr;
uint32_t g_logged = 0;
SpiFlashCommand g_log[kLog];

uint8_t* inverted(int device) { return g_inverted + static_cast<uint32_t>(device) * kSpiFlashBytes; }

void log_command(int device, const Flash& f, uint32_t bytes) {
  g_log[g_logged % kLog] = {device, f.instruction, f.address, bytes};
  ++g_logged;
}

// Read, fast read and page program are followed by a 3-byte address; other instructions go
// straight to the data phase.
bool with_address(uint8_t i) { return i == 0x03 || i == 0x0B || i == 0x02; }

void begin(Flash& f, uint8_t instruction) {
  f.instruction = instruction;
  f.address = 0;
  f.address_bytes = 0;
  f.data_bytes = 0;
  // While busy only the status read (0x05) is accepted, so a driver that does not poll has its
  // command ignored.
  if (f.busy_reads > 0 && instruction != 0x05) {
    f.phase = kIgnore;
    return;
  }
  // Program and chip erase need an earlier write enable (0x06), and each one uses it up at
  // deselect.
  if ((instruction == 0x02 || instruction == 0xC7 || instruction == 0x60) && !f.write_enabled) {
    f.phase = kIgnore;
    return;
  }
  f.phase = with_address(instruction) ? kAddress : kData;
  // Forgets the bytes of an earlier program, which would otherwise be programmed again on this
  // page.
  if (instruction == 0x02) std::memset(f.page_written, 0, sizeof f.page_written);
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(g_flash, 0, sizeof g_flash);
  g_logged = 0;
  // The old mapping is released first, so a repeated install() starts from erased memory without
  // keeping the old pages.
  if (g_inverted) hs::unmap(g_inverted, kSpiFlashes * kSpiFlashBytes);
  // Fresh shared pages: both flashes erased.
  g_inverted = static_cast<uint8_t*>(hs::map_shared(kSpiFlashes * kSpiFlashBytes));
}

void stop() {
  if (g_inverted) hs::unmap(g_inverted, kSpiFlashes * kSpiFlashBytes);
  // With the pointer null, exchange() and read() answer 0xFF instead of touching the released
  // mapping.
  g_inverted = nullptr;
}

void select(int device) {
  if (device < 0 || device >= kSpiFlashes) return;
  hs::MutexGuard guard(&g_mx);
  Flash& f = g_flash[device];
  f.selected = 1;
  f.phase = kInstruction;
}

void deselect(int device) {
  if (device < 0 || device >= kSpiFlashes) return;
  hs::MutexGuard guard(&g_mx);
  Flash& f = g_flash[device];
  if (!f.selected) return;
  f.selected = 0;
  // Ignored commands and a select without any byte end here, with no log entry and no state
  // change.
  if (f.phase == kIgnore || f.phase == kInstruction) return;
  switch (f.instruction) {
    case 0x06: f.write_enabled = 1; break;
    case 0x04: f.write_enabled = 0; break;
    case 0x03:
    case 0x0B:
      if (f.phase == kData) log_command(device, f, f.data_bytes);
      break;
    case 0x02:
      // A program cut off before its data changes no memory and logs nothing, but still uses up
      // the write enable.
      if (f.phase == kData && f.data_bytes > 0 && g_inverted) {
        uint32_t base = f.address & ~(kPage - 1);
        uint8_t* mem = inverted(device) + base;
        for (uint32_t i = 0; i < kPage; ++i) {
          // On inverted bytes an OR acts as an AND: 0xF0 is held as 0x0F, programming 0x3C ORs in
          // 0xC3, and the resulting 0xCF reads as 0x30.
          if (f.page_written[i]) mem[i] |= static_cast<uint8_t>(~f.page[i]);  // only clears bits
        }
        log_command(device, f, f.data_bytes < kPage ? f.data_bytes : kPage);
        f.busy_reads = kFlashProgramBusyReads;
      }
      f.write_enabled = 0;
      break;
    case 0xC7:
    case 0x60:
      // Zero is the inverted form of 0xFF, the erased value.
      if (g_inverted) std::memset(inverted(device), 0, kSpiFlashBytes);
      log_command(device, f, 0);
      f.busy_reads = kFlashEraseBusyReads;
      f.write_enabled = 0;
      break;
    default: break;
  }
  f.phase = kInstruction;
}

uint8_t exchange(int device, uint8_t out) {
  if (device < 0 || device >= kSpiFlashes) return 0xFF;
  hs::MutexGuard guard(&g_mx);
  Flash& f = g_flash[device];
  if (!f.selected || !g_inverted) return 0xFF;
  switch (f.phase) {
    // The instruction byte itself gets 0xFF back, since the answer starts in a later phase.
    case kInstruction: begin(f, out); return 0xFF;
    case kAddress:
      // High byte first; the mask drops bits past the end and needs kSpiFlashBytes to be a power
      // of two.
      f.address = (f.address << 8 | out) & (kSpiFlashBytes - 1);
      // Fast read (0x0B) spends one more byte in the dummy phase before its data.
      if (++f.address_bytes == 3) f.phase = f.instruction == 0x0B ? kDummy : kData;
      return 0xFF;
    case kDummy: f.phase = kData; return 0xFF;
    case kData: break;
    default: return 0xFF;
  }
  // n is the index of this byte in the data phase, starting at 0.
  uint32_t n = f.data_bytes++;
  switch (f.instruction) {
    case 0x05: {
      // Bit 0 is busy and bit 1 write enabled. The status is built before the countdown, so a
      // busy_reads of 2 gives two busy answers and the third shows ready.
      uint8_t status = static_cast<uint8_t>((f.busy_reads > 0 ? 1 : 0) | (f.write_enabled ? 2 : 0));
      if (f.busy_reads > 0) --f.busy_reads;
      return status;
    }
    case 0x03:
    case 0x0B: return static_cast<uint8_t>(~inverted(device)[(f.address + n) & (kSpiFlashBytes - 1)]);
    case 0x02: {
      // The bytes wrap inside the page of the address.
      uint32_t at = ((f.address % kPage) + n) % kPage;
      // From address 0x1FE the third byte lands at offset 0 of the page. A later byte for the same
      // offset replaces the earlier one.
      f.page[at] = out;
      f.page_written[at] = 1;
      return 0xFF;
    }
    default: return 0xFF;
  }
}

void read(int device, uint32_t address, void* out, uint32_t len) {
  auto* o = static_cast<uint8_t*>(out);
  hs::MutexGuard guard(&g_mx);
  for (uint32_t i = 0; i < len; ++i) {
    // Reads memory directly, whatever the command phase or busy state; an invalid device gives
    // 0xFF.
    o[i] = g_inverted && device >= 0 && device < kSpiFlashes
               ? static_cast<uint8_t>(~inverted(device)[(address + i) & (kSpiFlashBytes - 1)])
               : 0xFF;
  }
}

uint32_t commands(SpiFlashCommand* out, int max) {
  hs::MutexGuard guard(&g_mx);
  uint32_t have = g_logged < kLog ? g_logged : kLog;
  uint32_t n = static_cast<uint32_t>(max) < have ? static_cast<uint32_t>(max) : have;
  // After 70 commands with max 3, this copies commands 67 to 69 from slots 3 to 5.
  for (uint32_t i = 0; i < n; ++i) out[i] = g_log[(g_logged - n + i) % kLog];
  return g_logged;
}

void clear_log() {
  hs::MutexGuard guard(&g_mx);
  // Resetting the count is enough, as commands() never copies more entries than it.
  g_logged = 0;
}

}  // namespace chip::spi_flash
