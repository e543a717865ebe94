// A test's view of the firmware's event log: an event ring high in video
// memory (beside the print tap, above what the chip library partitions)
// that no one consumes, so its records stay in order and can be read back.
// Register writes are recorded with id = register offset / 4.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/lld/lld_device.h"

namespace hkdtest {

inline constexpr uint32_t kEventTapOffset = 0x0E400000;
inline constexpr uint32_t kEventTapSize = 1u << 20;
inline constexpr uint32_t kEventTapFirst = 16;  // the first record, after the two offsets

struct Event {
  uint32_t id;
  uint32_t value;
};

inline volatile uint32_t* event_ring() {
  return reinterpret_cast<volatile uint32_t*>(const_cast<uint8_t*>(vyr_dev.fb_base) + kEventTapOffset);
}

// Starts the ring afresh (call with the CPU held).
inline void event_tap_start() {
  std::memset(const_cast<uint8_t*>(vyr_dev.fb_base) + kEventTapOffset, 0, kEventTapSize);
  const uint32_t p[2] = {kEventTapOffset, kEventTapSize};
  hkd_config_event_buffer(p);
  event_ring()[0] = kEventTapFirst;
  event_ring()[1] = kEventTapFirst;
}

// Everything logged since the start, oldest first.
inline std::vector<Event> event_tap_read() {
  std::vector<Event> out;
  volatile uint32_t* r = event_ring();
  for (uint32_t at = kEventTapFirst; at < r[0]; at += 16) out.push_back({r[at / 4], r[at / 4 + 3]});
  return out;
}

// The register writes among them (offset, value read back).
inline std::vector<Event> event_tap_register_writes(uint32_t first_offset, uint32_t last_offset) {
  std::vector<Event> out;
  for (const Event& e : event_tap_read()) {
    if (e.id * 4 >= first_offset && e.id * 4 <= last_offset) out.push_back({e.id * 4, e.value});
  }
  return out;
}

}  // namespace hkdtest
