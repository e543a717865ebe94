// Frequency plans and modulation: the North American channel plans
// (broadcast; standard, harmonically related and incrementally related
// cable) and the custom frequencies, the map's physical-channel table and
// modulation map, tuning the front end with a modulation and detecting the
// modulation of a signal.
#include <cstdio>
#include <cstring>
#include <span>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/ace/tmw_console.h"

namespace {

// Frequencies are in kHz, so this is the 6 MHz channel spacing.
constexpr uint32_t kStep = 6000;

// Each segment is a channel count, the first frequency and the step. Channel numbers are not
// stored: a segment starts where the counts before it end, so changing one count renumbers
// everything after it. The leading {2, 0, 0} fills channels 0 and 1, which have no frequency.
constexpr CmPlanSegment kBroadcast[] = {
    {2, 0, 0}, {3, 57000, kStep}, {2, 79000, kStep}, {7, 177000, kStep}, {56, 473000, kStep},
};

// clang-format off
constexpr CmPlanSegment kCableStandard[] = {
    {2, 0, 0},           {3, 57000, kStep},  {2, 79000, kStep},  {7, 177000, kStep}, {3, 123013, kStep},
    {6, 141000, kStep},  {2, 219000, kStep}, {17, 231013, kStep}, {1, 333025, kStep}, {11, 339013, kStep},
    {41, 405000, kStep}, {3, 93000, kStep},  {2, 111025, kStep}, {59, 651000, kStep},
};
// clang-format on

// clang-format off
constexpr CmPlanSegment kCableIrc[] = {
    {1, 0, 0},          {1, 75013, kStep},  {3, 57013, kStep},  {2, 81013, kStep},  {7, 177013, kStep},
    {9, 123013, kStep}, {72, 219013, kStep}, {3, 93013, kStep}, {2, 111025, kStep}, {59, 651013, kStep},
};
// clang-format on

constexpr CmPlanSegment kCableHrc[] = {
    {1, 0, 0},          {1, 73754, kStep},  {3, 55753, kStep},  {2, 79754, kStep},  {3, 175759, kStep},
    {4, 193760, kStep}, {2, 121756, kStep}, {4, 133757, kStep}, {3, 157758, kStep}, {3, 217761, kStep},
    {3, 235762, kStep}, {4, 253763, kStep}, {3, 277764, kStep}, {3, 295765, kStep}, {4, 313766, kStep},
    {3, 337767, kStep}, {3, 355768, kStep}, {4, 373769, kStep}, {3, 397770, kStep}, {3, 415771, kStep},
    {4, 433772, kStep}, {3, 457773, kStep}, {3, 475774, kStep}, {4, 493775, kStep}, {3, 517776, kStep},
    {3, 535777, kStep}, {4, 553778, kStep}, {3, 577779, kStep}, {3, 595780, kStep}, {4, 613781, kStep},
    {2, 637782, kStep}, {3, 91755, kStep},  {2, 109775, kStep}, {1, 649782, kStep}, {3, 655783, kStep},
    {4, 673784, kStep}, {3, 697785, kStep}, {3, 715786, kStep}, {4, 733787, kStep}, {3, 757788, kStep},
    {3, 775789, kStep}, {4, 793790, kStep}, {3, 817791, kStep}, {3, 835792, kStep}, {4, 853793, kStep},
    {3, 877794, kStep}, {3, 895795, kStep}, {4, 913796, kStep}, {3, 937797, kStep}, {3, 955798, kStep},
    {4, 973799, kStep}, {1, 997800, kStep},
};

constexpr uint32_t channels_of(std::span<const CmPlanSegment> plan) {
  uint32_t n = 0;
  for (const CmPlanSegment& s : plan) n += s.count;
  return n;
}
// Channels 0 to 69, and 0 to 158 for the cable plans. A wrong count in a table would shift channel
// numbers silently, so it stops the build here instead.
static_assert(channels_of(kBroadcast) == 70);
static_assert(channels_of(kCableStandard) == 159);
static_assert(channels_of(kCableIrc) == 159);
// This plan needs many short segments because its carriers lie slightly more than 6000 kHz apart.
// Channels 7 to 9 run from 175759 to 187759, and channel 10 is 193760, not 193759, so a new
// segment starts there.
static_assert(channels_of(kCableHrc) == 159);

// Plan 2 is the harmonic table and plan 3 the incremental one, the reverse of the order in which
// the tables stand above. Other plans give an empty span, in which the two searches below find
// nothing.
std::span<const CmPlanSegment> plan_segments(uint32_t plan) {
  switch (plan) {
    case 0: return kBroadcast;
    case 1: return kCableStandard;
    case 2: return kCableHrc;
    case 3: return kCableIrc;
    default: return {};
  }
}

// Channel c of a list of segments: true with its frequency.
bool segment_frequency(std::span<const CmPlanSegment> plan, uint32_t channel, uint32_t* frequency) {
  // start is the channel number at which the current segment begins. For broadcast channel 6 the
  // first two segments hold 2 + 3 channels, so start is 5 and the result is 79000 + 6000 * 1 =
  // 85000.
  uint32_t start = 0;
  for (const CmPlanSegment& s : plan) {
    if (channel < start + s.count) {
      *frequency = s.first + s.step * (channel - start);
      return true;
    }
    start += s.count;
  }
  return false;
}

// The channel of a frequency in a list of segments.
bool segment_channel(std::span<const CmPlanSegment> plan, uint32_t frequency, uint32_t* channel) {
  uint32_t start = 0;
  for (const CmPlanSegment& s : plan) {
    // Segments with step 0 hold no frequencies and would divide by zero below. The match is exact:
    // 57000 is broadcast channel 2, while 57001 leaves a remainder and is rejected.
    if (s.step != 0 && frequency >= s.first && frequency < s.first + s.count * s.step &&
        (frequency - s.first) % s.step == 0) {
      *channel = start + (frequency - s.first) / s.step;
      return true;
    }
    start += s.count;
  }
  return false;
}

// A slot is in use only while its step is not 0. The step serves purely as that mark, since a
// custom slot holds a single frequency.
bool custom_frequency(const CM_MAP* map, uint32_t k, uint32_t* frequency) {
  if (k >= CM_CUSTOM_CHANNELS || map->custom[k].step == 0) return false;
  *frequency = map->custom[k].first;
  return true;
}

// Count 1 with step 0 is the empty state that custom_frequency tests for.
void reset_custom(CM_MAP* map) {
  for (CmPlanSegment& s : map->custom) s = {1, 0, 0};
}

// Only these three fields are reset; the rest of the entry keeps its values.
void reset_entry(CM_PHYSICAL_CHANNEL* e) {
  e->modulation = 0;
  e->reserved = 255;
  e->frequency = 0;
}

// Runs f under the map mutex unless the caller holds it (no_lock 1).
template <typename F>
int32_t maybe_locked(CM_INSTANCE* inst, int32_t no_lock, F f) {
  // Only the value 1 means that the caller already holds the map mutex. Any other value takes it
  // for the length of f.
  if (no_lock == 1) return f();
  AceMutexGuard lock(&inst->map->mutex);
  return f();
}

// The long console lines name the module's source and a line of it.
constexpr const char* kSourcePath = "KOVA/TMW/CM/cm_frequtils";
constexpr int kAutoLine = 611;
constexpr int kUnsupportedLine = 623;

// Turns the front end's format number into the map's modulation code, which is numbered
// differently: format 2 is code 4, format 3 is code 2. Code 7 means that the front end still
// reports automatic mode, and code 5 that the format is not known here.
int32_t detected_code(uint32_t format) {
  switch (format) {
    case 2: tmw_console("FE detect modulation [8VSB]\n"); return 4;
    case 3: tmw_console("FE detect modulation [64QAM]\n"); return 2;
    case 4: tmw_console("FE detect modulation [256QAM]\n"); return 3;
    case 5:
      tmw_console("!!!!Get Mode is SCD_MOD_FORMAT__FAT_AUTO! In %s:%d, Check...\n", kSourcePath, kAutoLine);
      return 7;
    case 7:
    case 8:
    case 9:
    case 10: tmw_console("FE detect modulation [NTSC]\n"); return 1;
    default:
      tmw_console("!!!!!!Un-supported SCD modulation type[%d] detected! In %s:%d\n", static_cast<int>(format),
                  kSourcePath, kUnsupportedLine);
      return 5;
  }
}

}  // namespace

// Plans 0 to 3 are the built-in tables, 4 the custom slots, and 5 and 6 the antenna and cable
// entries of the physical table. It takes no lock; the tune job calls it with the map mutex held.
// After an error *frequency is 0.
int32_t cm_channel_frequency(CM_INSTANCE* inst, uint32_t plan, uint32_t channel, uint32_t* frequency) {
  const CM_MAP* map = inst->map;
  *frequency = 0;
  if (plan >= 7) return CM_ERROR_PLAN;
  if (plan <= 3) {
    if (segment_frequency(plan_segments(plan), channel, frequency)) return 0;
    // Custom slots appear in the built-in plans as channels from CM_CUSTOM_FIRST on: slot 44 is
    // channel 300 there, but channel 44 in plan 4.
    if (channel >= CM_CUSTOM_FIRST && custom_frequency(map, channel - CM_CUSTOM_FIRST, frequency)) return 0;
    return CM_ERROR_OUTSIDE_PLAN;
  }
  if (plan == 4) return custom_frequency(map, channel, frequency) ? 0 : CM_ERROR_OUTSIDE_PLAN;
  // Plan 5 uses the channel as the index itself; plan 6 maps it into the cable entries, where
  // channel 20 is entry 90.
  const uint32_t e = plan == 5 ? channel : cm_physical_index(channel, 1);
  if (e >= CM_PHYSICAL_ENTRIES) return CM_ERROR_OUTSIDE_PLAN;
  *frequency = map->physical[e].frequency;
  return 0;
}

// The reverse of cm_channel_frequency, with the same plan numbers. *channel is written only on
// success.
int32_t cm_frequency_channel(CM_INSTANCE* inst, uint32_t plan, uint32_t frequency, uint16_t* channel) {
  const CM_MAP* map = inst->map;
  if (plan >= 7) return CM_ERROR_PLAN;
  if (plan <= 4) {
    // Custom slots are searched before the plan's own segments, so a custom frequency that equals
    // a plan frequency gives the custom channel number.
    for (uint32_t k = 0; k < CM_CUSTOM_CHANNELS; ++k) {
      uint32_t f = 0;
      if (custom_frequency(map, k, &f) && f == frequency) {
        *channel = static_cast<uint16_t>(plan == 4 ? k : CM_CUSTOM_FIRST + k);
        return 0;
      }
    }
    uint32_t c = 0;
    if (plan <= 3 && segment_channel(plan_segments(plan), frequency, &c)) {
      *channel = static_cast<uint16_t>(c);
      return 0;
    }
    return CM_ERROR_TUNE;
  }
  // Each half is searched on its own and the result counts from the start of that half. If several
  // entries hold the same frequency, the lowest one wins.
  const uint32_t lo = plan == 5 ? 0 : CM_CABLE_PHYSICAL_BASE;
  const uint32_t hi = plan == 5 ? CM_CABLE_PHYSICAL_BASE : CM_STORED_PHYSICAL_ENTRIES;
  for (uint32_t e = lo; e < hi; ++e) {
    if (map->physical[e].frequency == frequency) {
      *channel = static_cast<uint16_t>(e - lo);
      return 0;
    }
  }
  return CM_ERROR_TUNE;
}

// Uses the built-in plans only, neither the physical table nor the custom slots, so a cable record
// on channel 300 is outside the plan even when that slot is set.
int32_t cm_record_frequency(CM_INSTANCE* inst, const CM_VIRTUAL_CHANNEL* r, int32_t no_lock, uint32_t* frequency) {
  return maybe_locked(inst, no_lock, [&]() -> int32_t {
    *frequency = 0;
    uint32_t plan = 0;
    if (cm_is_cable_channel(r)) {
      int32_t cable_plan = 255;
      // The surrounding lambda already runs under the map mutex, hence no_lock 1.
      cm_get_cable_plan(inst, &cable_plan, 1);
      // With no stored plan the channel number decides. The standard plan has no frequency for
      // channel 1, so that channel is taken from the harmonic plan (73754), while channel 2 uses
      // the standard one (57000).
      plan = cable_plan == 255 ? (r->physical_channel > 1 ? 1 : 2) : static_cast<uint32_t>(cable_plan);
    }
    const std::span<const CmPlanSegment> segments = plan_segments(plan);
    if (segments.empty()) return CM_ERROR_PLAN;
    return segment_frequency(segments, r->physical_channel, frequency) ? 0 : CM_ERROR_OUTSIDE_PLAN;
  });
}

int32_t cm_get_cable_plan(CM_INSTANCE* inst, int32_t* out, int32_t no_lock) {
  if (!out) return CM_ERROR_NULL_POINTER;
  return maybe_locked(inst, no_lock, [&]() {
    // The plan number is kept in the frequency word of a physical entry that is set aside for it.
    // Any value outside 1 to 3 reads as 255, meaning no plan was chosen.
    const uint32_t p = inst->map->physical[CM_CABLE_PLAN_ENTRY].frequency;
    *out = p >= 1 && p <= 3 ? static_cast<int32_t>(p) : 255;
    return 0;
  });
}

int32_t cm_set_cable_plan(CM_INSTANCE* inst, int32_t plan, int32_t no_lock) {
  return maybe_locked(inst, no_lock, [&]() {
    // A plan outside 1 to 3 clears the choice: setting 9 stores 0, which reads back as 255.
    inst->map->physical[CM_CABLE_PLAN_ENTRY].frequency = plan >= 1 && plan <= 3 ? static_cast<uint32_t>(plan) : 0;
    cm_store_write_physical(inst, CM_CABLE_PLAN_ENTRY);
    return 0;
  });
}

// Records modulation and frequency word of a physical channel, and with a non-zero frequency also
// its custom slot. *changed tells whether the custom frequency or the modulation differs from
// before; a new value alone does not set it.
int32_t cm_set_physical_channel(CM_INSTANCE* inst, uint32_t physical, uint32_t frequency, uint32_t modulation,
                                uint32_t value, int32_t* changed) {
  int32_t dummy = 0;
  if (!changed) changed = &dummy;
  *changed = 0;
  CM_MAP* map = inst->map;
  const uint32_t e = cm_physical_index(physical, cm_medium_is_cable(map->medium));
  if (e >= CM_PHYSICAL_ENTRIES) return CM_ERROR_OUTSIDE_PLAN;
  if (frequency != 0) {
    // Entries below CM_CUSTOM_FIRST cannot take a custom frequency. The call returns before
    // anything is written, and without this check the index on the next line would wrap below
    // zero.
    if (e < CM_CUSTOM_FIRST) return CM_ERROR_TUNE;
    CmPlanSegment& s = map->custom[e - CM_CUSTOM_FIRST];
    if (s.step == 0 || s.first != frequency) *changed = 1;
    // The step of 1 marks the slot as used.
    s = {1, frequency, 1};
  }
  CM_PHYSICAL_CHANNEL& entry = map->physical[e];
  // 0xFFFE keeps the stored modulation, so a caller can update the frequency word alone.
  if (modulation != 0xFFFEu) {
    if (entry.modulation != static_cast<int32_t>(modulation)) *changed = 1;
    entry.modulation = static_cast<int32_t>(modulation);
  }
  entry.frequency = value;
  return 0;
}

int32_t cm_get_modulation(CM_INSTANCE* inst, uint32_t physical, int32_t no_lock, int32_t* out) {
  return maybe_locked(inst, no_lock, [&]() {
    *out = 0;
    const uint32_t e = cm_physical_index(physical, cm_medium_is_cable(inst->map->medium));
    if (e >= CM_PHYSICAL_ENTRIES) return CM_ERROR_OUTSIDE_PLAN;
    const int32_t stored = inst->map->physical[e].modulation;
    // The stored modulation is an index into modulation_map, not the final code. A stored 3 with
    // modulation_map[3] = 2 gives 2; a value outside the map, such as 11, uses slot 0.
    const uint32_t slot = stored >= 0 && stored < static_cast<int32_t>(CM_MODULATION_MAP_WORDS) ? stored : 0;
    *out = inst->map->modulation_map[slot];
    return 0;
  });
}

int32_t cm_reserved_modulation(CM_INSTANCE*, const CM_VIRTUAL_CHANNEL*, int32_t, int32_t* out) {
  *out = 0;
  return 0;
}

// Clears the table in memory only and writes nothing to the store. The entry that holds the cable
// plan is cleared with the others, so the plan then reads as 255.
int32_t cm_reset_physical_table(CM_INSTANCE* inst) {
  CM_MAP* map = inst->map;
  for (CM_PHYSICAL_CHANNEL& e : map->physical) reset_entry(&e);
  reset_custom(map);
  std::memset(map->spare, 0, sizeof map->spare);
  return 0;
}

// Clears only the antenna or the cable entries. The custom slots, the spare words and the entries
// beyond the stored ones are untouched.
int32_t cm_reset_physical_half(CM_INSTANCE* inst, int32_t medium) {
  const bool cable = cm_medium_is_cable(medium);
  const uint32_t lo = cable ? CM_CABLE_PHYSICAL_BASE : 0;
  const uint32_t hi = cable ? CM_STORED_PHYSICAL_ENTRIES : CM_CABLE_PHYSICAL_BASE;
  for (uint32_t e = lo; e < hi; ++e) reset_entry(&inst->map->physical[e]);
  return 0;
}

int32_t cm_set_spare_words(CM_INSTANCE* inst, uint32_t first, uint32_t count, const uint32_t* words) {
  if (!words || count == 0) return CM_ERROR_NO_WORDS;
  if (first + count > CM_SPARE_WORDS) return 3;
  std::memcpy(&inst->map->spare[first], words, count * sizeof(uint32_t));
  return 0;
}

// ---- The front end -------------------------------------------------------------------

uint32_t cm_frontend_format(int32_t code) {
  // 0 means that the code has no front-end format. Code 5, the answer for an unknown signal, is
  // among these, so it can never be tuned again as a modulation.
  switch (code) {
    case 1: return CM_MODULATION_NTSC;
    case 2: return CM_MODULATION_QAM64;
    case 3: return CM_MODULATION_QAM256;
    case 4: return CM_MODULATION_8VSB;
    case 7: return CM_MODULATION_AUTO;
    default: return 0;
  }
}

int32_t cm_tune_frequency(CM_INSTANCE* inst, uint32_t frequency, int32_t code) {
  const uint32_t format = cm_frontend_format(code);
  // Refused before the tuner is touched, so the front end stays on its present channel.
  if (format == 0) return CM_ERROR_TUNE;
  return BCM_SetFrequency(inst->tuner, frequency, format) == 0 ? 0 : CM_ERROR_TUNE;
}

// Tunes, requires a lock and reads the signal. *modulation is both the code to try and, for
// automatic mode, the code found.
int32_t cm_tune_detect(CM_INSTANCE* inst, uint32_t frequency, int32_t* modulation, uint32_t* strength) {
  const uint32_t format = cm_frontend_format(*modulation);
  if (format == 0) return CM_ERROR_TUNE;
  *strength = 0;
  if (BCM_SetFrequency(inst->tuner, frequency, format) != 0) return CM_ERROR_TUNE;
  uint32_t locked = 0;
  if (BCM_GetLockStatus(inst->tuner, &locked) != 0 || locked != 1) return CM_ERROR_NOT_LOCKED;
  BcmSignalQuality quality = {};
  BCM_GetSignalQuality(inst->tuner, &quality);
  *strength = quality.Bar;
  const int32_t code = detected_code(quality.Word5);
  // A specific request keeps its own code. Automatic mode takes the detected one: trying 7 on a
  // format 4 signal returns 3. An unknown format leaves the 7 in place.
  if (format == CM_MODULATION_AUTO && code != 5) *modulation = code;
  return 0;
}

// Tries the hint's candidates in order and stops at the first that locks. A result of 0 does not
// mean that a signal was found: without a lock, or with a hint outside 1 to 5, it is 0 with
// *modulation still 0.
int32_t cm_detect_modulation(CM_INSTANCE* inst, uint32_t frequency, int32_t hint, int32_t* modulation,
                             uint32_t* strength, CmAbortCheck abort_check) {
  *modulation = 0;
  *strength = 0;
  static constexpr int32_t kVsb[] = {1, 4};
  static constexpr int32_t kAuto[] = {1, 7};
  std::span<const int32_t> candidates;
  if (hint == 1) {
    candidates = kVsb;
  } else if (hint >= 2 && hint <= 5) {
    candidates = kAuto;
  }
  for (const int32_t candidate : candidates) {
    int32_t m = candidate;
    const int32_t r = cm_tune_detect(inst, frequency, &m, strength);
    if (r == 0) {
      *modulation = m;
      return 0;
    }
    // Only a missing lock moves on to the next candidate; any other error would end the search.
    if (r != CM_ERROR_NOT_LOCKED) return r;
    if (abort_check && abort_check(inst) == 1) return CM_ERROR_ABORTED;
  }
  return 0;
}

int32_t cm_get_physical_channel(uint32_t handle, uint32_t frequency, uint16_t* channel) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_CM) return CM_ERROR_BAD_HANDLE;
  if (!channel) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_BAD_HANDLE;
  if (!inst->map->enabled) return CM_ERROR_NULL_POINTER;
  // Frequency 0 asks about the present tuning. A valid current record with a reserved quota
  // answers with its own physical channel; otherwise the tuner's frequency is looked up.
  if (frequency == 0) {
    {
      // The inner scope releases the map mutex before the call to the tuner.
      AceMutexGuard lock(&inst->map->mutex);
      if (cm_current_is_valid(inst) && cm_is_reserved_quota(inst->map->current)) {
        *channel = inst->map->current->physical_channel;
        return 0;
      }
    }
    uint32_t format = 0;
    if (BCM_GetFrequency(inst->tuner, &frequency, &format) != 0) return 1;
  }
  AceMutexGuard lock(&inst->map->mutex);
  // The medium code doubles as the plan number. Code 255, no medium chosen, is above 6 and gives
  // CM_ERROR_PLAN.
  return cm_frequency_channel(inst, static_cast<uint32_t>(inst->map->medium), frequency, channel);
}
