// The sound block: plain registers with a write log, the FIR1 and FIR2
// coefficient ports and the reset handshake.
#include "platform/chip/models/audio/sound_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/chip/chip.h"

namespace chip::sound {
namespace {

// Kernel-side state of the shared machine: every process sees one chip.
int16_t g_fir1[kFir1Entries];
int16_t g_fir2[kFir2Entries];
uint32_t g_fir2_selected = 0;
WriteRecord g_log[kWriteLogSize];
uint32_t g_log_count = 0;
uint32_t g_ack = 0;       // the acknowledgement bits 0-3 of 0x0868
uint32_t g_ack_held = 0;  // bits whose acknowledgement does not follow
uint32_t g_reset_reads = 0;

constexpr uint32_t kClearRequest = 1u << 1;
constexpr uint32_t kHandshakeBits = 0xF;

uint32_t offset_of(uint32_t phys) { return phys - chip::kRegWindowPhys; }

void log_write(uint32_t offset, uint32_t value) {
  // The count goes on past the end of the array, so write_count() can exceed kWriteLogSize while
  // the records stop there.
  if (g_log_count < kWriteLogSize) g_log[g_log_count] = {offset, value};
  ++g_log_count;
}

uint32_t plain_read(void*, uint32_t, uint32_t* stored) { return *stored; }

void plain_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  // Logs the value as passed in, before the mask merges it with the stored word.
  log_write(offset_of(phys), value);
  *stored = chip::merge(*stored, value, mask);
}

// FIR1: 0x8C0C latches, 0x8C10 with bit 6 stores.
uint32_t fir1_data_read(void*, uint32_t, uint32_t*) {
  const uint32_t index = chip::reg_peek(kFir1Control) & (kFir1Entries - 1);
  return static_cast<uint16_t>(g_fir1[index]);
}

void fir1_control_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  *stored = chip::merge(*stored, value, mask);
  // The data register is copied at this moment, so the coefficient must be written before the
  // control word. Data 0xFFFE followed by control 0x45 stores -2 at index 5.
  if (*stored & 0x40) {
    g_fir1[*stored & (kFir1Entries - 1)] = static_cast<int16_t>(chip::reg_peek(kFir1Data) & 0xFFFF);
  }
}

// FIR2: one port for writes, index selection and reads.
uint32_t fir2_read(void*, uint32_t, uint32_t*) {
  return g_fir2_selected << 16 | static_cast<uint16_t>(g_fir2[g_fir2_selected]);
}

void fir2_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  const uint32_t word = chip::merge(*stored, value, mask);
  *stored = word;
  const uint32_t index = (word >> 16) & (kFir2Entries - 1);
  // A store leaves the selected index alone. 0x00850010 stores 16 at index 5, but a read returns
  // it only after 0x00050000 has selected that index, and then gives 0x00050010.
  if (word & (1u << 23)) {
    g_fir2[index] = static_cast<int16_t>(word & 0xFFFF);
  } else {
    g_fir2_selected = index;
  }
}

// The reset handshake.
uint32_t reset_read(void*, uint32_t, uint32_t* stored) {
  ++g_reset_reads;
  // Free bits copy the request and held bits keep their last acknowledgement. With requests 0xD,
  // bit 0 held and nothing acknowledged so far, the read gives 0xC. g_ack moves on only here, so a
  // request that comes and goes between two reads is never acknowledged.
  g_ack = (g_ack & g_ack_held) | (*stored & kHandshakeBits & ~g_ack_held);
  return (*stored & ~kHandshakeBits) | g_ack;
}

void reset_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  const uint32_t old = *stored;
  *stored = chip::merge(*stored, value, mask);
  // Only the change from 0 to 1 clears. Later writes that leave the bit set do not wipe
  // coefficients loaded since; another clear needs the bit dropped first.
  if ((*stored & kClearRequest) && !(old & kClearRequest)) {
    std::memset(g_fir1, 0, sizeof g_fir1);
    std::memset(g_fir2, 0, sizeof g_fir2);
  }
}

// ---- The SIF scene ----------------------------------------------------------------

SifScene g_scene;
bool g_scene_on = false;
// Kept between reads, because a level between its two thresholds leaves its flag as it was.
uint32_t g_flags = 0;        // bits 4-7 of 0x8C6C
uint32_t g_error_reads = 0;  // moves the dither of 0x8CF0
bool g_restart_held = false;
uint32_t g_restart_reads = 0;

constexpr uint32_t kMixer1 = 0x8C04;
constexpr uint32_t kFeControl = 0x8CF4;
constexpr uint32_t kSifInput = 0x0B80;
constexpr uint32_t kSc1Level = 0x8C34;
constexpr uint32_t kSc2Level = 0x8C40;
constexpr uint32_t kPilotLevel = 0x8C4C;
constexpr uint32_t kSapLevel = 0x8C58;
constexpr uint32_t kFlags = 0x8C6C;
constexpr uint32_t kIdent = 0x8CE0;
constexpr uint32_t kFreqError = 0x8CF0;
constexpr uint32_t kDto4 = 0x8D54;
constexpr uint32_t kLoopWord = 0x8D60;
constexpr uint32_t kLockStatus = 0x8D78;
constexpr uint32_t kSapRatio = 0x8D7C;
constexpr uint32_t kSap2Level = 0x8D80;

constexpr double kCaptureHz = 50000.0;
constexpr double kSecondCarrierHz = 400000.0;
constexpr double kLoopCaptureHz = 1000.0;
constexpr double kDtoRateHz = 1690625.0;
constexpr double kCarrierErrorPerHz = -0.038775;
constexpr double kPilotErrorPerHz = -9.2;
constexpr uint32_t kSapNoise = 16;
constexpr uint32_t kRestartBit = 1u << 28;

double tuned_hz() {
  if (chip::reg_peek(kSifInput) & (1u << 28)) {
    return (1.0 - (chip::reg_peek(kFeControl) & 0xFFFFFF) / 16777216.0) * 54.1e6;
  }
  // A word of 0x100000 is half of 2^21 and so tunes to 6.7625 MHz; a larger word means a lower
  // frequency.
  return (1.0 - (chip::reg_peek(kMixer1) & 0x1FFFFF) / 2097152.0) * 13.525e6;
}

double actual_hz(const SifCarrier& c) { return static_cast<double>(c.freq_hz) + c.offset_hz; }

// The tuned carrier's index, or -1.
int tuned_carrier() {
  const double f = tuned_hz();
  int best = -1;
  double best_distance = kCaptureHz;
  // The second bound keeps a carrier_count above kSceneCarriers from reading past the array.
  for (uint32_t i = 0; i < g_scene.carrier_count && i < kSceneCarriers; ++i) {
    const double d = std::fabs(actual_hz(g_scene.carriers[i]) - f);
    // best_distance starts at the capture range, so a carrier exactly 50 kHz away still counts. Of
    // two equally near carriers the later one wins.
    if (d <= best_distance) {
      best = static_cast<int>(i);
      best_distance = d;
    }
  }
  return best;
}

uint32_t sc1_level() {
  const int t = tuned_carrier();
  return t < 0 ? 0 : g_scene.carriers[t].level & 0xFFFF;
}

uint32_t sc2_level() {
  const int t = tuned_carrier();
  if (t < 0) return 0;
  uint32_t level = 0;
  for (uint32_t i = 0; i < g_scene.carrier_count && i < kSceneCarriers; ++i) {
    if (static_cast<int>(i) == t) continue;
    // The distance is taken from the tuned carrier's actual frequency, not from the tuning, so a
    // small mistuning does not change which carriers qualify.
    if (std::fabs(actual_hz(g_scene.carriers[i]) - actual_hz(g_scene.carriers[t])) <= kSecondCarrierHz) {
      level = std::max(level, g_scene.carriers[i].level & 0xFFFF);
    }
  }
  return level;
}

bool main_carrier_tuned() { return tuned_carrier() == 0; }
uint32_t pilot_level() { return main_carrier_tuned() ? g_scene.pilot_level & 0xFFFF : 0; }
uint32_t sap_level() { return main_carrier_tuned() ? g_scene.sap_level & 0xFFFF : 0; }

int16_t clamp16(double v) {
  // The range is checked before the cast, since converting a double that does not fit in int16_t
  // is undefined.
  v = std::trunc(v);
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

uint32_t lock_status() {
  const int t = tuned_carrier();
  if (t < 0) return 0;
  double error_hz;
  double per_hz;
  // On the carrier loop any tuned carrier will do; the DTO loop below needs carrier 0, which holds
  // the pilot and SAP.
  if (chip::reg_peek(kLoopWord) & (1u << 31)) {
    error_hz = actual_hz(g_scene.carriers[t]) - tuned_hz();
    per_hz = kCarrierErrorPerHz;
  } else {
    if (t != 0) return 0;
    const double loop = (1.0 - (chip::reg_peek(kDto4) & 0x1FFFFF) / 2097152.0) * kDtoRateHz;
    bool found = false;
    error_hz = 0;
    // An absent carrier becomes -1, which the target > 0 test skips, so a frequency left in the
    // scene with level 0 cannot lock.
    const double targets[2] = {g_scene.pilot_level ? static_cast<double>(g_scene.pilot_hz) : -1.0,
                               g_scene.sap_level ? static_cast<double>(g_scene.sap_hz) : -1.0};
    for (double target : targets) {
      // There is no break, so if both targets lie in range the SAP carrier, being second, decides
      // the error.
      if (target > 0 && std::fabs(target - loop) <= kLoopCaptureHz) {
        error_hz = target - loop;
        found = true;
      }
    }
    if (!found) return 0;
    per_hz = kPilotErrorPerHz;
  }
  // The cast to uint16_t keeps a negative error's sign bits out of the lock field. A pilot 100.5
  // Hz above the loop gives -924.6, cut to -924, and the register reads 0x00FFFC64.
  return 0xFFu << 16 | static_cast<uint16_t>(clamp16(error_hz * per_hz));
}

// A flag of 0x8C6C against its thresholds (lower, upper registers).
void follow(uint32_t bit, uint32_t level, uint32_t lower_reg, uint32_t upper_reg) {
  const uint32_t lower = chip::reg_peek(lower_reg) & 0xFFFF;
  const uint32_t upper = chip::reg_peek(upper_reg) & 0xFFFF;
  // Between the thresholds neither branch runs and the flag keeps its state. With lower 100 and
  // upper 200, a level of 150 stays set on the way down from 200 and stays clear on the way up
  // from 100.
  if (upper == 0xFFFF || level <= lower) {
    g_flags &= ~(1u << bit);
  } else if (level >= upper) {
    g_flags |= 1u << bit;
  }
}

uint32_t low_half(uint32_t* stored, uint32_t value) { return (*stored & 0xFFFF0000u) | value; }

uint32_t scene_read(void*, uint32_t phys, uint32_t* stored) {
  // Without a scene these registers read back what was written, like the rest of the window.
  if (!g_scene_on) return *stored;
  switch (offset_of(phys)) {
    case kSc1Level: return low_half(stored, sc1_level());
    case kSc2Level: return low_half(stored, sc2_level());
    case kPilotLevel: return low_half(stored, pilot_level());
    case kSapLevel: return low_half(stored, sap_level());
    case kSap2Level: return (*stored & 0xFFFF) | sap_level() << 16;
    case kSapRatio: return kSapNoise << 16 | sap_level();
    case kFlags:
      // The flags are brought up to date only by this read, so a level that rises and falls
      // between two reads leaves no trace.
      follow(7, sc1_level(), 0x8C3C, 0x8C38);
      follow(6, sc2_level(), 0x8C48, 0x8C44);
      follow(5, pilot_level(), 0x8C54, 0x8C50);
      follow(4, sap_level(), 0x8C60, 0x8C5C);
      return (*stored & ~0xF0u) | g_flags;
    case kIdent:
      if (main_carrier_tuned() && g_scene.ident_code) {
        return (g_scene.ident_code & 0xF) << 9 | (g_scene.ident_level & 0x1FF);
      }
      return 0x1FF;
    case kFreqError: {
      const int t = tuned_carrier();
      const double error_hz = t < 0 ? 0.0 : actual_hz(g_scene.carriers[t]) - tuned_hz();
      // A scale of zero or less gives an error of 0 instead of a division by zero.
      const double units = g_scene.error_hz_per_unit > 0 ? error_hz / g_scene.error_hz_per_unit : 0.0;
      // The counter steps after use. An error of 1000 Hz at 10 Hz per unit reads 100, 400, 700,
      // then 100 again.
      const int32_t dither = static_cast<int32_t>(g_error_reads++ % 3) * 300;
      return static_cast<uint32_t>(static_cast<int32_t>(std::trunc(units)) + dither);
    }
    case kLockStatus: return lock_status();
    default: return *stored;
  }
}

uint32_t dto4_read(void*, uint32_t, uint32_t* stored) {
  ++g_restart_reads;
  return *stored;
}

void dto4_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  *stored = chip::merge(*stored, value, mask);
  // The bit goes after the merge, so the first read already shows the restart as finished. Ending
  // a hold does not clear a bit already stored; the next write does.
  if (!g_restart_held) *stored &= ~kRestartBit;
}

}  // namespace

void install() {
  std::memset(g_fir1, 0, sizeof g_fir1);
  std::memset(g_fir2, 0, sizeof g_fir2);
  g_fir2_selected = 0;
  g_log_count = 0;
  g_ack = 0;
  g_ack_held = 0;
  g_reset_reads = 0;
  // The whole window is made plain first and the special registers are set over it afterwards.
  // With the order reversed, this loop would turn them back into plain ones.
  for (uint32_t r = kFirstReg; r <= kLastReg; r += 4) {
    chip::set_behaviour(chip::kRegWindowPhys + r, plain_read, plain_write, nullptr);
  }
  chip::set_behaviour(chip::kRegWindowPhys + kFir1Data, fir1_data_read, plain_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kFir1Control, plain_read, fir1_control_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kFir2Port, fir2_read, fir2_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kResetReg, reset_read, reset_write, nullptr);
  for (uint32_t r :
       {kSc1Level, kSc2Level, kPilotLevel, kSapLevel, kFlags, kIdent, kFreqError, kLockStatus, kSapRatio, kSap2Level}) {
    chip::set_behaviour(chip::kRegWindowPhys + r, scene_read, plain_write, nullptr);
  }
  chip::set_behaviour(chip::kRegWindowPhys + kDto4, dto4_read, dto4_write, nullptr);
  g_scene_on = false;
  g_flags = 0;
  g_error_reads = 0;
  g_restart_held = false;
  g_restart_reads = 0;
}

// Indexes wrap instead of failing: fir1(64) is fir1(0).
int16_t fir1(uint32_t index) { return g_fir1[index % kFir1Entries]; }
int16_t fir2(uint32_t index) { return g_fir2[index % kFir2Entries]; }

uint32_t write_count() { return g_log_count; }
const WriteRecord* write(uint32_t index) {
  // Returns null past the last write and also for writes that were counted but not kept. The
  // pointer leads into the log itself, so writes after clear_writes() overwrite what it shows.
  return index < g_log_count && index < kWriteLogSize ? &g_log[index] : nullptr;
}
void clear_writes() {
  g_log_count = 0;
  g_reset_reads = 0;
}

// Holding freezes a bit at its last acknowledgement and does not force it to 0. A bit already
// acknowledged goes on reading 1 even after its request is dropped.
void hold_reset_ack(uint32_t bits) { g_ack_held = bits & kHandshakeBits; }
uint32_t reset_reads() { return g_reset_reads; }

void set_scene(const SifScene& scene) {
  g_scene = scene;
  g_scene_on = true;
  // Flags start clear, so a level between the thresholds does not inherit its state from the
  // previous scene.
  g_flags = 0;
  g_error_reads = 0;
  g_restart_reads = 0;
}

// Only the switch goes off; g_scene keeps its contents, and sif_level_for still computes from
// them. Callers check scene_active() first.
void clear_scene() { g_scene_on = false; }
bool scene_active() { return g_scene_on; }

uint8_t sif_level_for(uint32_t gain_code) {
  // Only the low three bits of the code count. With a scene level of 100, code 7 is index 3 and
  // gives 100, code 0 is index 4 and gives 141, and code 3 is index 7, where 400 is capped at 255.
  const int index = static_cast<int>((gain_code + 4) & 7u);
  const double level = g_scene.sif_level * std::pow(2.0, (index - 3) / 2.0);
  return static_cast<uint8_t>(level >= 255.0 ? 255 : level);
}

void hold_pilot_restart(bool on) { g_restart_held = on; }
uint32_t pilot_restart_reads() { return g_restart_reads; }

}  // namespace chip::sound
