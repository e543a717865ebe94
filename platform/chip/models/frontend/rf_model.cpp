// The RF environment of host sources and the TD1636F tuner on the
// demodulator's I2C bus.
#include "platform/chip/models/frontend/rf_model.h"

#include <cstring>

namespace chip::rf {
namespace {

// Kernel-side state of the shared machine.
RfSource g_sources[kMaxSources];
uint32_t g_source_count = 0;
// 0 stands for a tuner not yet set: it reads as unlocked and passes no source.
uint32_t g_divider = 0;
uint8_t g_band = 0;
ChangeHook g_changed = nullptr;

// Runs after the new state is stored, so whatever the hook wakes finds the new state.
void changed() {
  if (ChangeHook h = g_changed) h();
}

constexpr uint8_t kBandLow = 0x11;
constexpr uint8_t kBandMid = 0x12;
constexpr uint8_t kBandHigh = 0x14;
constexpr uint8_t kStatusPhaseLocked = 0x40;

// Both edge values belong to the middle band: 164,000,100 Hz and 458,000,099 Hz.
uint8_t band_of(uint32_t hz) {
  if (hz < 164000100u) return kBandLow;
  if (hz > 458000099u) return kBandHigh;
  return kBandMid;
}

// Takes the smaller from the larger, as an unsigned difference would wrap when the tuner sits
// above the source.
uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

void reset() {
  // Dropped first, so that clearing the sources below calls no hook.
  g_changed = nullptr;
  clear_sources();
  g_divider = 0;
  g_band = 0;
}

int add_source(const RfSource& source) {
  if (g_source_count >= kMaxSources) return -1;
  RfSource& s = g_sources[g_source_count];
  s = source;
  // Guarantees an end to the name even when the caller filled the whole array.
  s.ts_file[kTsFileChars - 1] = '\0';
  const int index = static_cast<int>(g_source_count++);
  changed();
  return index;
}

void clear_sources() {
  std::memset(g_sources, 0, sizeof g_sources);
  g_source_count = 0;
  changed();
}

uint32_t source_count() { return g_source_count; }
const RfSource* source(uint32_t index) { return index < g_source_count ? &g_sources[index] : nullptr; }

bool i2c_write(uint8_t address, const uint8_t* data, uint32_t count) {
  // Bit 0 is masked off, so 0xC0 and 0xC1 both reach the tuner.
  if ((address & 0xFE) != kTd1636Address) return false;
  uint32_t i = 0;
  // Divider bytes first when the run starts with one (bit 7 clear).
  if (i + 1 < count && (data[i] & 0x80) == 0) {
    // 0x0C, 0xA0 gives 0x0CA0 = 3232.
    g_divider = static_cast<uint32_t>(data[i] & 0x7F) << 8 | data[i + 1];
    i += 2;
  }
  // Then the control byte (the step is always 31.25 kHz here) and the band.
  if (i + 1 < count && (data[i] & 0x80) != 0) {
    g_band = data[i + 1];
  }
  changed();
  return true;
}

bool i2c_read(uint8_t address, uint8_t* data, uint32_t count) {
  if ((address & 0xFE) != kTd1636Address) return false;
  for (uint32_t i = 0; i < count; ++i) data[i] = g_divider != 0 ? kStatusPhaseLocked : 0;
  return true;
}

uint32_t tuner_divider() { return g_divider; }
uint8_t tuner_band() { return g_band; }

uint32_t tuned_hz() {
  uint64_t lo = static_cast<uint64_t>(g_divider) * kTd1636StepHz;
  // Dividers up to 1408 (44 MHz) give 0 instead of wrapping below zero.
  return lo > kTd1636IfHz ? static_cast<uint32_t>(lo - kTd1636IfHz) : 0;
}

void set_change_hook(ChangeHook hook) { g_changed = hook; }

const RfSource* received() {
  const uint32_t tuned = tuned_hz();
  if (tuned == 0) return nullptr;
  for (uint32_t i = 0; i < g_source_count; ++i) {
    const RfSource& s = g_sources[i];
    // The first match in list order wins. Tuned to 57.09375 MHz, a 57 MHz source is 93,750 Hz away
    // and passes if the band byte is 0x11.
    if (distance(s.frequency_hz, tuned) <= kCaptureRangeHz && band_of(s.frequency_hz) == g_band) return &s;
  }
  return nullptr;
}

}  // namespace chip::rf
