// The display's settings in the NVM store: picture settings, geometry,
// output configuration and close options, loaded at the first open and
// saved by selector.
//
// Per-display slots are the base number plus 16 x the display value;
// chip-wide slots are absolute. Picture settings pack as 7-bit integers
// (brightness, contrast, saturation; 50 by default), tint as 9 bits of
// tint + 256, geometry offsets as 12 bits of offset + 2048, RGB gain and
// offset as 16 bits of (value + 8) x 4096.
#include <cmath>
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"

namespace {

constexpr uint32_t kSlotCloseOptions = 240;
constexpr uint32_t kSlotFormatPosition = 241;
constexpr uint32_t kSlotAspectSize = 242;
constexpr uint32_t kSlotPictureFirst = 243;  // 243 to 246: brightness, contrast, saturation of slots 1 to 4
constexpr uint32_t kSlotTintB = 247;         // tint of slots 3, 4, 5
constexpr uint32_t kSlotTintA = 248;         // tint of slots 1, 2 and the slots-differ flags
constexpr uint32_t kSlotDacSettings = 249;

constexpr uint32_t kDefaultFormatPosition = 0x00800800;
constexpr uint32_t kDefaultAspectSize = 0x02800800;
constexpr uint32_t kDefaultPicture = 0x32323232;
constexpr uint32_t kDefaultPicture4 = 0x32323214;
constexpr uint32_t kDefaultTintB = 0x80402000;
constexpr uint32_t kDefaultTintA = 0x80400000;
constexpr uint32_t kDefaultRgb = 0x90008000;
constexpr uint32_t kDefaultLevel = 50;
constexpr uint32_t kDefaultTintField = 256;
constexpr uint32_t kDefaultGainField = 0x9000;
constexpr uint32_t kDefaultOffsetField = 0x8000;

// RGB slots by picture-control slot, components green, blue, red.
constexpr uint32_t kRgbSlots[kDispPictureSlots][3] = {
    {458, 459, 457}, {461, 462, 460}, {449, 450, 448}, {452, 453, 451}, {455, 456, 454},
};

// A bit field of a slot word.
struct Field {
  uint32_t slot;  // base number
  uint32_t shift;
  uint32_t bits;
};
constexpr uint32_t mask_of(const Field& f) { return ((1u << f.bits) - 1) << f.shift; }
uint32_t get(uint32_t word, const Field& f) { return (word & mask_of(f)) >> f.shift; }
uint32_t put(uint32_t word, const Field& f, uint32_t value) {
  return (word & ~mask_of(f)) | ((value << f.shift) & mask_of(f));
}

// Brightness, contrast and saturation of picture-control slot s (0 for slot
// 1): slots 1 to 4 in the high three bytes of their own word, slot 5 in
// the low byte of 243 (brightness), 244 (contrast) and 245 (saturation).
Field level_field(uint32_t control, uint32_t s) {
  const uint32_t index = control - 1;  // 0 brightness, 1 contrast, 2 saturation
  if (s < 4) return {kSlotPictureFirst + s, 24 - 8 * index, 7};
  return {kSlotPictureFirst + index, 0, 7};
}
constexpr Field kTintFields[kDispPictureSlots] = {
    {kSlotTintA, 23, 9}, {kSlotTintA, 14, 9}, {kSlotTintB, 23, 9}, {kSlotTintB, 14, 9}, {kSlotTintB, 5, 9},
};
constexpr Field kFilterLevel = {kSlotPictureFirst + 3, 0, 8};
// The slots-differ flags of slot 248: brightness, contrast, saturation, tint.
constexpr uint32_t kDifferBits[4] = {1u << 4, 1u << 3, 1u << 2, 1u << 1};

uint32_t picture_default(uint32_t slot) {
  if (slot == kSlotPictureFirst + 3) return kDefaultPicture4;
  if (slot == kSlotTintB) return kDefaultTintB;
  if (slot == kSlotTintA) return kDefaultTintA;
  return kDefaultPicture;
}

// Integer forms of the state's floats: truncation, with NaN as 0 and
// values past the integer range held at its ends.
int32_t to_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The slots a slot selector addresses, as a bit mask of slot indexes.
uint32_t selected_slots(uint32_t selector) {
  switch (selector) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return 1u << (selector - 1);
    case 6: return 0x1C;  // slots 3 to 5
    case 7: return 0x03;  // slots 1 and 2
    case 8: return 0x1F;
    default: return 0;
  }
}

bool covers(uint32_t control, uint32_t one) { return control == one || control == 11; }

uint32_t gain_field(float v) { return Disp_TruncU32((v + 8.0f) * 4096.0f) & 0xFFFF; }

}  // namespace

uint32_t Disp_RgbNvmBase(uint32_t slot_index, uint32_t component) { return kRgbSlots[slot_index][component]; }

int Disp_LoadSettings(DispInstance* instance) {
  DispState* st = instance->state;
  DispPictureSlots& p = st->picture;
  const uint32_t d = st->display;
  auto slot = [d](uint32_t base, uint32_t def) { return VyrCore_NvmGet(DispNvmSlot(base, d), def); };

  st->close_options = slot(kSlotCloseOptions, 0);
  const uint32_t fp = slot(kSlotFormatPosition, kDefaultFormatPosition);
  st->output_format = fp >> 24;
  st->geometry[0] = static_cast<int32_t>((fp >> 12) & 0xFFF) - 2048;
  st->geometry[1] = static_cast<int32_t>(fp & 0xFFF) - 2048;
  const uint32_t as = slot(kSlotAspectSize, kDefaultAspectSize);
  st->aspect_ratio = as >> 24;
  st->geometry[2] = static_cast<int32_t>((as >> 12) & 0xFFF) - 2048;
  st->geometry[3] = static_cast<int32_t>(as & 0xFFF) - 2048;

  uint32_t words[6];  // 243 to 248
  for (uint32_t i = 0; i < 6; ++i) words[i] = slot(kSlotPictureFirst + i, picture_default(kSlotPictureFirst + i));
  auto word_of = [&words](const Field& f) { return words[f.slot - kSlotPictureFirst]; };
  for (uint32_t s = 0; s < kDispPictureSlots; ++s) {
    p.brightness[s] = static_cast<float>(get(word_of(level_field(1, s)), level_field(1, s)));
    p.contrast[s] = static_cast<float>(get(word_of(level_field(2, s)), level_field(2, s)));
    p.saturation[s] = static_cast<float>(get(word_of(level_field(3, s)), level_field(3, s)));
    p.tint[s] = static_cast<float>(static_cast<int32_t>(get(word_of(kTintFields[s]), kTintFields[s])) - 256);
  }
  p.filter_level = get(word_of(kFilterLevel), kFilterLevel);
  for (uint32_t k = 0; k < 4; ++k) p.slots_differ[k] = (words[kSlotTintA - kSlotPictureFirst] & kDifferBits[k]) ? 1 : 0;
  st->dac_settings = slot(kSlotDacSettings, DispDefaultDacSettings(d));

  for (uint32_t s = 0; s < kDispPictureSlots; ++s) {
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t w = slot(kRgbSlots[s][c], kDefaultRgb);
      p.rgb_gain[s][c] = static_cast<float>(w >> 16) / 4096.0f - 8.0f;
      p.rgb_offset[s][c] = static_cast<float>(w & 0xFFFF) / 4096.0f - 8.0f;
    }
  }

  // The chip-wide configuration words.
  const uint32_t id = st->device_word & 0xFFFF;
  const uint32_t config_default = id == vyr::kDeviceM433 || id == vyr::kDeviceM423 ? 0x05643210u : 0x05643120u;
  st->output_config[0] = VyrCore_NvmGet(497, config_default);
  st->output_config[1] = VyrCore_NvmGet(498, config_default);
  st->output_config[2] = VyrCore_NvmGet(499, 0);
  constexpr uint32_t kOutputDefaults[6] = {0x000500F8, 0x00B20164, 0x00B20164, 0x00A80150, 0x00EB01D6, 0x016902D3};
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t w = VyrCore_NvmGet(500 + i, kOutputDefaults[i]);
    st->output_values[2 * i] = static_cast<uint16_t>(w);
    st->output_values[2 * i + 1] = static_cast<uint16_t>(w >> 16);
  }
  const uint32_t e0 = VyrCore_NvmGet(506, 0x01830213), e1 = VyrCore_NvmGet(507, 0x01830183);
  st->encoder_values[0] = static_cast<uint16_t>(e0);
  st->encoder_values[1] = static_cast<uint16_t>(e0 >> 16);
  st->encoder_values[2] = static_cast<uint16_t>(e1);
  st->encoder_values[3] = static_cast<uint16_t>(e1 >> 16);
  if (st->device_word == 0x114865 || st->device_word == 0x124865) {
    st->clock_tuning[0] = VyrCore_NvmGet(500, 0x80000100) & ~7u;
    st->clock_tuning[1] = VyrCore_NvmGet(501, 0x3FF1);
    const uint32_t limit = VyrCore_NvmGet(502, 500);
    st->crtc_limit = limit > 2500 ? 2500 : limit;
  }
  return HWL_OK;
}

int Disp_SaveSettings(DispInstance* instance, uint32_t control, uint32_t slots, uint32_t defaults) {
  const DispState* st = instance->state;
  const DispPictureSlots& p = st->picture;
  const uint32_t d = st->display;
  const uint32_t mask = selected_slots(slots);

  // Brightness, contrast, saturation and tint: only the addressed fields
  // change; the other fields and the flag bits of each word stay.
  if ((control >= 1 && control <= 5) || control == 11) {
    uint32_t words[6], before[6];
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t n = kSlotPictureFirst + i;
      words[i] = before[i] = VyrCore_NvmGet(DispNvmSlot(n, d), picture_default(n));
    }
    auto store = [&words](const Field& f, uint32_t value) {
      uint32_t& w = words[f.slot - kSlotPictureFirst];
      w = put(w, f, value);
    };
    const float* levels[3] = {p.brightness, p.contrast, p.saturation};
    for (uint32_t s = 0; s < kDispPictureSlots; ++s) {
      if (!(mask & (1u << s))) continue;
      for (uint32_t k = 1; k <= 3; ++k) {
        if (!covers(control, k) && control != 5) continue;
        store(level_field(k, s), defaults ? kDefaultLevel : static_cast<uint32_t>(to_int(levels[k - 1][s])) & 0x7F);
      }
      if (covers(control, 4) || control == 5) {
        store(kTintFields[s], defaults ? kDefaultTintField : static_cast<uint32_t>(to_int(p.tint[s] + 256.0f)) & 0x1FF);
      }
    }
    for (uint32_t i = 0; i < 6; ++i) {
      if (words[i] != before[i]) VyrCore_NvmSet(DispNvmSlot(kSlotPictureFirst + i, d), words[i]);
    }
  }
  if (covers(control, 7)) {
    VyrCore_NvmSet(DispNvmSlot(kSlotDacSettings, d), defaults ? DispDefaultDacSettings(d) : st->dac_settings);
  }
  if (covers(control, 10)) VyrCore_NvmSet(DispNvmSlot(kSlotCloseOptions, d), st->close_options);
  if (covers(control, 8)) {
    auto biased = [](int32_t v) { return static_cast<uint32_t>(v + 2048) & 0xFFF; };
    const uint32_t fp = (st->output_format & 0xFF) << 24 | biased(st->geometry[0]) << 12 | biased(st->geometry[1]);
    const uint32_t as = (st->aspect_ratio & 0xFF) << 24 | biased(st->geometry[2]) << 12 | biased(st->geometry[3]);
    VyrCore_NvmSet(DispNvmSlot(kSlotFormatPosition, d), defaults ? kDefaultFormatPosition : fp);
    VyrCore_NvmSet(DispNvmSlot(kSlotAspectSize, d), defaults ? kDefaultAspectSize : as);
  }
  if (covers(control, 6)) {
    for (uint32_t s = 0; s < kDispPictureSlots; ++s) {
      if (!(mask & (1u << s))) continue;
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t gain = defaults ? kDefaultGainField : gain_field(p.rgb_gain[s][c]);
        const uint32_t offset = defaults ? kDefaultOffsetField : gain_field(p.rgb_offset[s][c]);
        VyrCore_NvmSet(DispNvmSlot(kRgbSlots[s][c], d), gain << 16 | offset);
      }
    }
  }
  VyrCore_NvmSave();
  return HWL_OK;
}

int HwlDisp_SaveSettings(HWL_HANDLE handle, uint32_t control, uint32_t slots, uint32_t defaults) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  Disp_SaveSettings(instance, control, slots, defaults);
  return HWL_OK;
}
