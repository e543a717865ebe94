// Tuning scripts: the tuner's register lists and parameter blocks go to the
// microcode through service 28 when a script is loaded; its sections of
// plain register writes are remembered per event and replayed at every
// start that needs them, after the driver's own built-in lists for the
// analogue events 500, 600 and 700.
#include <array>

#include "tvapp/chiplib/frontend/demod/demod.h"

namespace {

constexpr uint32_t kServiceScript = 28;
constexpr uint32_t kMaxListPairs = 7;
constexpr uint32_t kFirstEmptiedList = 12;
constexpr uint32_t kLastEmptiedList = 24;

// The built-in lists of the analogue events write the demodulator's
// analogue-path registers from 0xFA00 on. Their values are the demodulator
// vendor's data, which this build does not have: each pair writes a
// placeholder, the register's low address byte XOR the event's digit (5, 6
// or 7), so that every write can be told from the power-on zeros
// (docs/PLACEHOLDERS.md).
constexpr int32_t kBuiltinBase = 0xFA00;

template <uint32_t Pairs, uint32_t Digit>
constexpr std::array<int32_t, 2 * Pairs + 1> builtin_list() {
  std::array<int32_t, 2 * Pairs + 1> words{};
  for (uint32_t i = 0; i < Pairs; ++i) {
    const int32_t address = kBuiltinBase + static_cast<int32_t>(i);
    words[2 * i] = address;
    words[2 * i + 1] = (address & 0xFF) ^ static_cast<int32_t>(Digit);
  }
  words[2 * Pairs] = kScriptEnd;
  return words;
}

constexpr auto kList500 = builtin_list<143, 5>();
constexpr auto kList600 = builtin_list<146, 6>();
constexpr auto kList700 = builtin_list<143, 7>();

// The register code of a list pair: the three compressible ranges.
bool compress(int32_t address, uint8_t* code) {
  if (address >= 0xF600 && address <= 0xF60B) {
    *code = static_cast<uint8_t>(address & 0xFF);
  } else if (address >= 0xF140 && address <= 0xF1E2) {
    *code = static_cast<uint8_t>(address - 0xF130);
  } else if (address >= 0xF100 && address <= 0xF12A) {
    *code = static_cast<uint8_t>(address - 0xF040);
  } else {
    return false;
  }
  return true;
}

// The length of a parameter block by its code, or 0 for none.
uint32_t block_length(uint32_t code, const int32_t* words) {
  switch (code) {
    case 1:
    case 2: return 3;
    case 3:
    case 4:
    case 6: return 11;
    case 5: return 12;
    case 7: return words[5] >= 16 ? 15 : 11;
    case 35:
    case 36: return 4;
    default: return 0;
  }
}

bool is_event_marker(int32_t w) { return w <= -200 && w >= -900 && w % 100 == 0; }

uint32_t kind_of(SCD_HANDLE h) { return *static_cast<const uint32_t*>(h); }

}  // namespace

const int32_t* chip_BuiltinList(uint32_t event) {
  switch (event) {
    case 500: return kList500.data();
    case 600: return kList600.data();
    case 700: return kList700.data();
    default: return nullptr;
  }
}

uint32_t chip_BuiltinListPairs(uint32_t event) {
  switch (event) {
    case 500: return kList500.size() / 2;
    case 600: return kList600.size() / 2;
    case 700: return kList700.size() / 2;
    default: return 0;
  }
}

uint32_t chip_SendScriptCommand(uint32_t result, SCD_HANDLE chip, const int32_t* words) {
  if (result) return result;
  if (words[0] >= 0) return 1;
  const uint32_t code = static_cast<uint32_t>(-words[0]);
  uint8_t bytes[kMaxServiceArgs] = {};
  uint32_t count = 0;
  if (uint32_t length = block_length(code, words)) {
    bytes[0] = static_cast<uint8_t>(code);
    for (uint32_t i = 1; i < length; ++i) bytes[i] = static_cast<uint8_t>(words[i]);
    count = length;
  } else if (code >= 12 && code <= 34) {
    uint32_t pairs = 0;
    for (const int32_t* p = words + 1; p[0] >= 0; p += 2) {
      if (pairs == kMaxListPairs) return 1;  // an eighth pair would not fit the mailbox
      uint8_t reg = 0;
      if (!compress(p[0], &reg)) return 1;
      bytes[2 + 2 * pairs] = reg;
      bytes[3 + 2 * pairs] = static_cast<uint8_t>(p[1]);
      ++pairs;
    }
    bytes[0] = static_cast<uint8_t>(code);
    bytes[1] = static_cast<uint8_t>(pairs);
    count = 2 + 2 * pairs;
  } else {
    return 1;
  }
  return chip_DoMicroService(0, chip, kServiceScript, count, bytes, 0, nullptr, kServicePolls);
}

uint32_t chip_RunScript(uint32_t result, SCD_HANDLE chip, uint32_t event) {
  ChipDriverState* s = chip_State(chip);
  s->last_event = event;
  if (event < kFirstScriptEvent || event > 900 || event % 100 != 0) return result ? result : 1;
  auto write_pairs = [&](const int32_t* p) {
    for (; p && p[0] > 0; p += 2)
      result = chip_WriteByte(result, chip, static_cast<uint32_t>(p[0]), static_cast<uint8_t>(p[1] & 0xFF));
  };
  if (event >= 500 && event <= 700) write_pairs(s->builtin[(event - 500) / 100]);
  write_pairs(s->events[(event - kFirstScriptEvent) / 100]);
  return result;
}

uint32_t chip_LoadScript(SCD_HANDLE chip, SCD_HANDLE handle, const int32_t* script) {
  if (!script) return 3;
  ChipDriverState* s = chip_State(chip);
  uint32_t r = 0;
  if (kind_of(handle) == SCD_KIND_FAT) {
    for (uint32_t list = kFirstEmptiedList; list <= kLastEmptiedList; ++list) {
      const uint8_t empty[2] = {static_cast<uint8_t>(list), 0};
      r = chip_DoMicroService(r, chip, kServiceScript, sizeof empty, empty, 0, nullptr, kServicePolls);
    }
    if (r) return r;
  }
  for (const int32_t* p = script; *p != kScriptEnd; ++p) {
    const int32_t w = *p;
    if (w >= 0) continue;  // register pairs are written when their event runs
    if (w >= -98) {
      if (uint32_t c = chip_SendScriptCommand(0, chip, p)) return c;
    } else if (is_event_marker(w)) {
      s->events[(-w - static_cast<int32_t>(kFirstScriptEvent)) / 100] = p + 1;
    } else {
      return 1;
    }
  }
  return 0;
}
