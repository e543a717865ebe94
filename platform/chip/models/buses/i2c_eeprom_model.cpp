/*
 * Keeps one EEPROM's state and answers the I2C model's start, write, read and stop calls from it.
 * A write transaction first collects two address bytes, then changes only a page buffer; the stop
 * call copies that buffer into memory, logs the program and begins the silent period. Reads take
 * bytes straight from memory at the shared pointer. The test functions look at the same state
 * directly. install() has to run after i2c::install(), which clears the table of attached devices.
 */
#include "platform/chip/models/buses/i2c_eeprom_model.h"

#include <cstring>

#include "platform/chip/models/buses/i2c_model.h"
#include "platform/shared/shared.h"

namespace chip::i2c_eeprom {
namespace {

constexpr int kLog = 16;

struct Eeprom {
  uint8_t memory[kEepromBytes];
  uint8_t page[kEepromPageBytes];
  uint32_t pointer;
  int address_bytes_seen;  // of the current write
  uint32_t page_base;
  uint32_t page_written;  // bytes of the page buffer written
  uint32_t page_first;    // offset in the page of the first byte
  int silent;             // start conditions still refused
  int silence;            // start conditions refused after a program
  uint32_t refused;
  uint32_t programs;
  EepromProgram log[kLog];
};

// Kernel-shared: called from the I2C model under its lock.
Eeprom g_eeprom;

bool start(void*, bool read) {
  Eeprom& e = g_eeprom;
  // Read and write starts both use up the silence: with silent at 2, two starts are refused and
  // the third is answered.
  if (e.silent > 0) {
    --e.silent;
    ++e.refused;
    return false;
  }
  // A read start leaves the pointer alone, so two address bytes followed by a repeated start read
  // from that address.
  if (!read) {
    e.address_bytes_seen = 0;
    e.page_written = 0;
  }
  return true;
}

bool write(void*, uint8_t b) {
  Eeprom& e = g_eeprom;
  if (e.address_bytes_seen < 2) {
    // Bytes 0x12, 0x34 give 0x1200, then 0x1234. The modulo drops the top address bit, so 0x80,
    // 0x10 ends at 0x0010.
    e.pointer = e.address_bytes_seen == 0 ? static_cast<uint32_t>(b) << 8 : (e.pointer | b);
    e.pointer %= kEepromBytes;
    if (++e.address_bytes_seen == 2) {
      e.page_base = e.pointer & ~(kEepromPageBytes - 1);
      e.page_first = e.pointer % kEepromPageBytes;
      // The buffer starts as a copy of the page because stop() writes back all 32 bytes; those not
      // sent must keep their value.
      std::memcpy(e.page, e.memory + e.page_base, kEepromPageBytes);
    }
    return true;
  }
  // With pointer 0x103E the page base is 0x1020 and the first offset 30, so the third data byte
  // wraps to 0x1020.
  e.page[(e.page_first + e.page_written) % kEepromPageBytes] = b;
  ++e.page_written;
  return true;
}

uint8_t read(void*) {
  Eeprom& e = g_eeprom;
  uint8_t b = e.memory[e.pointer];
  e.pointer = (e.pointer + 1) % kEepromBytes;
  return b;
}

void stop(void*) {
  Eeprom& e = g_eeprom;
  if (e.address_bytes_seen == 2 && e.page_written > 0) {
    std::memcpy(e.memory + e.page_base, e.page, kEepromPageBytes);
    // Beyond 32 bytes the later ones have replaced earlier ones in the buffer, so the logged
    // length stops at the page size.
    uint32_t n = e.page_written < kEepromPageBytes ? e.page_written : kEepromPageBytes;
    e.log[e.programs % kLog] = {e.page_base + e.page_first, n};
    ++e.programs;
    e.silent = e.silence;
    // The pointer wraps inside the page too: three bytes written from 0x103E leave it at 0x1021.
    e.pointer = e.page_base + (e.page_first + e.page_written) % kEepromPageBytes;
  }
  e.address_bytes_seen = 0;
  e.page_written = 0;
}

}  // namespace

void install() {
  std::memset(&g_eeprom, 0, sizeof g_eeprom);
  std::memset(g_eeprom.memory, 0xFF, sizeof g_eeprom.memory);
  g_eeprom.silence = kEepromSilentStarts;
  i2c::attach(0, {static_cast<uint8_t>(kEepromAddress >> 1), start, write, read, stop, nullptr});
}

void read(uint32_t address, void* out, uint32_t len) {
  auto* o = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < len; ++i) o[i] = g_eeprom.memory[(address + i) % kEepromBytes];
}

uint32_t programs(EepromProgram* out, int max) {
  const Eeprom& e = g_eeprom;
  uint32_t have = e.programs < kLog ? e.programs : kLog;
  uint32_t n = static_cast<uint32_t>(max) < have ? static_cast<uint32_t>(max) : have;
  // After 20 programs with max 4, this copies programs 16 to 19 from slots 0 to 3.
  for (uint32_t i = 0; i < n; ++i) out[i] = e.log[(e.programs - n + i) % kLog];
  return e.programs;
}

uint32_t refused_starts() { return g_eeprom.refused; }

// Applies from the next program on; a silence already being counted down is unchanged.
void set_silence(int starts) { g_eeprom.silence = starts; }

}  // namespace chip::i2c_eeprom
