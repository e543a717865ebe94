#include "platform/chip/models/transport/section_model.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/shared/shared.h"

namespace chip::section {
namespace {

constexpr uint32_t kControl = 0x7258;
constexpr uint32_t kRamAddress = 0x74A8, kRamData = 0x74AC;
constexpr uint32_t kIrqLow = 0x7478, kIrqRegs = 8;
constexpr uint32_t kInputStatus = 0x7984;
constexpr uint32_t kSectionBit = 0x400;
constexpr uint32_t kTpsSummary = 0x40;  // the processor's direct bit of GEN_INT_STATUS
constexpr uint32_t kMaxSection = 4098;
constexpr uint32_t kUnitData = 40, kUnit = 41;
constexpr uint32_t kMaxEvents = 256;

// The sections of one packet in the order they were written: pipe and
// filter of each interrupt to raise.
struct Events {
  uint32_t count;
  uint8_t pipe[kMaxEvents];
  uint8_t filter[kMaxEvents];
};

struct Slot {
  uint8_t bytes[kMaxSection];
  uint32_t have;  // bytes of the partial section, 0 none
  uint32_t cc;    // the last continuity counter, 16 none
  uint32_t collecting;
};

// Kernel data: every process of the machine sees the one engine.
struct Engine {
  uint32_t ram[kFilters][20];
  Slot slot[kSlots];
  uint32_t crc_failures;
  uint32_t written;
};
Engine g_engine;
pthread_mutex_t g_mx;
pthread_mutex_t g_feed;  // one packet at a time, its interrupts included

uint32_t ram_read(void*, uint32_t, uint32_t*) {
  const uint32_t a = chip::reg_peek(kRamAddress);
  const uint32_t word = (a >> 8) & 0x1F, filter = a & 0x7F;
  return filter < kFilters && word < 20 ? g_engine.ram[filter][word] : 0;
}

void ram_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  const uint32_t a = chip::reg_peek(kRamAddress);
  const uint32_t word = (a >> 8) & 0x1F, filter = a & 0x7F;
  if ((a & 0x80000000u) && filter < kFilters && word < 20) g_engine.ram[filter][word] = *stored;
}

void w1c(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) { *stored &= ~(value & mask); }

bool matches(const uint32_t* ram, const uint8_t* section, uint32_t length) {
  const uint32_t n = ram[19] > 18 ? 18 : ram[19];
  bool any_not_match = false, differs = false;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t at = k < 2 ? k : k + 1;
    const uint8_t match = ram[k] & 0xFF, mask = (ram[k] >> 8) & 0xFF;
    const uint8_t not_match = static_cast<uint8_t>((ram[k] >> 16) & mask);
    if (mask == 0) continue;
    if (at >= length) return false;
    const uint8_t equal_bits = mask & static_cast<uint8_t>(~not_match);
    if ((section[at] & equal_bits) != (match & equal_bits)) return false;
    if (not_match) {
      any_not_match = true;
      if ((section[at] & not_match) != (match & not_match)) differs = true;
    }
  }
  return !any_not_match || differs;
}

// Writes one section into the DATA element of every filter that takes it;
// the interrupt bits to raise come back per pipe register.
void deliver(uint32_t pipe, uint32_t slot, const uint8_t* section, uint32_t length, Events* irq, uint32_t* raise4) {
  static uint8_t units[(kMaxSection / kUnitData + 1) * kUnit];
  const uint32_t count = (length + kUnitData - 1) / kUnitData;
  for (uint32_t u = 0; u < count; ++u) {
    uint8_t* unit = units + u * kUnit;
    const uint32_t from = u * kUnitData;
    const uint32_t take = length - from < kUnitData ? length - from : kUnitData;
    std::memcpy(unit, section + from, take);
    std::memset(unit + take, 0xFF, kUnitData - take);
    unit[kUnitData] = u + 1 == count ? 0x80 : 0;
  }
  for (uint32_t f = 0; f < kFilters; ++f) {
    const uint32_t c = chip::reg_peek(kControl + 4 * f);
    if (!(c & 0x80000000u) || ((c >> 16) & 0x7F) != slot || (c & 0x7F) == 0x7F) continue;
    if (!matches(g_engine.ram[f], section, length)) continue;
    chip::strmif::write_client(c & 0x7F, units, count * kUnit, raise4);
    ++g_engine.written;
    if (irq->count < kMaxEvents) {
      irq->pipe[irq->count] = static_cast<uint8_t>(pipe & 3);
      irq->filter[irq->count++] = static_cast<uint8_t>(f);
    }
  }
}

// Ends a whole section: its CRC, then the filters.
void complete(uint32_t pipe, uint32_t slot, const uint8_t* section, uint32_t length, Events* irq, uint32_t* raise4) {
  if ((section[1] & 0x80) && crc32(section, length) != 0) {
    ++g_engine.crc_failures;
    return;
  }
  deliver(pipe, slot, section, length, irq, raise4);
}

uint32_t section_length(const uint8_t* s) { return 3 + ((uint32_t{s[1]} & 0x0F) << 8 | s[2]); }

// Feeds payload bytes to a slot's partial section; answers the bytes used.
uint32_t collect(uint32_t pipe, uint32_t slot, Slot& s, const uint8_t* p, uint32_t n, Events* irq, uint32_t* raise4) {
  uint32_t used = 0;
  while (used < n) {
    if (s.have < 3) {
      const uint32_t take = 3 - s.have < n - used ? 3 - s.have : n - used;
      std::memcpy(s.bytes + s.have, p + used, take);
      s.have += take;
      used += take;
      if (s.have < 3) return used;
    }
    const uint32_t total = section_length(s.bytes);
    const uint32_t take = total - s.have < n - used ? total - s.have : n - used;
    std::memcpy(s.bytes + s.have, p + used, take);
    s.have += take;
    used += take;
    if (s.have < total) return used;
    complete(pipe, slot, s.bytes, total, irq, raise4);
    s.have = 0;
    s.collecting = 0;
    // Another section may follow in the same payload; 0xFF is stuffing.
    if (used < n && p[used] != 0xFF) {
      s.collecting = 1;
      continue;
    }
    return n;
  }
  return used;
}

// Asserts the processor's line and gives the driver a moment to take the
// bit.
void assert_line(uint32_t reg, uint32_t bit, uint32_t pipe) {
  chip::reg_poke(kInputStatus + 4 * pipe, chip::reg_peek(kInputStatus + 4 * pipe) | kSectionBit);
  chip::intc::set_status(chip::intc::kGenIntStatus, kTpsSummary);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  while ((chip::reg_peek(reg) & bit) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

uint32_t crc32(const uint8_t* bytes, uint32_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < length; ++i) {
    crc ^= uint32_t{bytes[i]} << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

void install() {
  std::memset(&g_engine, 0, sizeof g_engine);
  for (Slot& s : g_engine.slot) s.cc = 16;
  hs::mutex_init(&g_mx);
  hs::mutex_init(&g_feed);
  chip::set_behaviour(chip::kRegWindowPhys + kRamData, ram_read, ram_write, nullptr);
  for (uint32_t r = 0; r < kIrqRegs; ++r)
    chip::set_behaviour(chip::kRegWindowPhys + kIrqLow + 4 * r, nullptr, w1c, nullptr);
}

void reset_slot(uint32_t slot) {
  hs::MutexGuard guard(&g_mx);
  if (slot < kSlots) {
    g_engine.slot[slot].have = 0;
    g_engine.slot[slot].collecting = 0;
    g_engine.slot[slot].cc = 16;
  }
}

void packet(uint32_t pipe, uint32_t slot, const uint8_t* pkt) {
  if (slot >= kSlots || pkt[0] != 0x47) return;
  static Events events;
  uint32_t raise4[4] = {};
  Events* irq = &events;
  hs::MutexGuard feed(&g_feed);
  events.count = 0;
  {
    hs::MutexGuard guard(&g_mx);
    Slot& s = g_engine.slot[slot];
    const bool error = pkt[1] & 0x80, start = pkt[1] & 0x40;
    const uint32_t afc = (pkt[3] >> 4) & 3, cc = pkt[3] & 0x0F;
    if (error) {
      // Nothing of an errored packet is trusted, nor the section it cut.
      s.have = 0;
      s.collecting = 0;
      s.cc = 16;
      return;
    }
    if (!(afc & 1)) return;                // no payload: the counter does not move
    if (s.cc != 16 && cc == s.cc) return;  // a repeated packet
    const bool jump = s.cc != 16 && cc != ((s.cc + 1) & 0x0F);
    s.cc = cc;
    if (jump) {
      s.have = 0;
      s.collecting = 0;
    }
    uint32_t at = 4;
    if (afc & 2) at += 1 + pkt[4];
    if (at >= 188) return;
    const uint8_t* p = pkt + at;
    uint32_t n = 188 - at;
    if (start) {
      const uint32_t pointer = p[0];
      if (1 + pointer > n) {
        s.have = 0;
        s.collecting = 0;
        return;
      }
      if (s.collecting) collect(pipe, slot, s, p + 1, pointer, irq, raise4);
      s.have = 0;
      s.collecting = 0;
      p += 1 + pointer;
      n -= 1 + pointer;
      if (n > 0 && p[0] != 0xFF) {
        s.collecting = 1;
        collect(pipe, slot, s, p, n, irq, raise4);
      }
    } else if (s.collecting) {
      collect(pipe, slot, s, p, n, irq, raise4);
    }
  }
  chip::strmif::raise_interrupt_points(raise4);
  // One interrupt per section, in the order they came. The processor's
  // line stays up while a filter's bit waits for the driver (a level, not
  // an edge): the engine asserts it again until the bit is taken, and only
  // then raises that filter's next section.
  for (uint32_t e = 0; e < events.count; ++e) {
    const uint32_t p = events.pipe[e], bit = 1u << events.filter[e];
    const uint32_t reg = kIrqLow + 4 * p;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while ((chip::reg_peek(reg) & bit) && std::chrono::steady_clock::now() < give_up) assert_line(reg, bit, p);
    chip::reg_poke(reg, chip::reg_peek(reg) | bit);
    chip::reg_poke(kInputStatus + 4 * p, chip::reg_peek(kInputStatus + 4 * p) | kSectionBit);
    while ((chip::reg_peek(reg) & bit) && std::chrono::steady_clock::now() < give_up) assert_line(reg, bit, p);
  }
}

uint32_t crc_failures() { return g_engine.crc_failures; }
uint32_t sections_written() { return g_engine.written; }

}  // namespace chip::section
