// The deinterlacer's and the temporal noise reducer's parameters, set and
// read through an open loopback: generic deinterlace and noise-reduction
// curve parameters, the named noise-reduction settings (each a deinterlace
// parameter 76 + n), pulldown control and the noise-measurement
// translation tables.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace {

// Turns each call on a loopback handle into a small kernel message for the overlay that owns the
// handle. An entry resolves the handle to an overlay name, checks its arguments, then sends a
// parameter and value pair without waiting, or sends a parameter number and waits for one word
// back. Most named settings go through set_setting, and the strength, pulldown and scene tuning
// entries build their pairs themselves. The translation tables are too large for a message, so
// they travel through a temporary block of video memory whose offset is sent. No values are kept
// here, so entries that send several messages can leave the earlier ones applied when a later one
// fails.
constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;

void say(const char* entry, const char* text) { Hwl_DebugPrint(kModule, kFailure, "%s: %s", entry, text); }

// The overlay name behind a loopback handle; false for 0, the all-ones
// value or a handle that leads to no open overlay.
bool name_of(HWL_HANDLE handle, uint32_t* name) {
  // The instance pointer is tested as well as the result, because the name is read through it; on
  // failure the caller's name is left as it was.
  OvlInstance* in = nullptr;
  if (Ovl_GetContexts(handle, nullptr, &in, nullptr, nullptr, nullptr, nullptr, nullptr) != HWL_OK || !in) {
    return false;
  }
  *name = in->name;
  return true;
}

// OvlHki_Send does not wait, so HWL_OK here tells that the message was sent and not that the
// engine accepted the value.
int send_pair(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t parameter, uint32_t value) {
  const uint32_t payload[2] = {parameter, value};
  return OvlHki_Send(handle, name, id, 2, payload);
}

// Unlike send_pair this waits for the engine's reply, since the word read has to be in value
// before the caller goes on.
int read_one(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t parameter, uint32_t* value) {
  return OvlHki_SendReceive(handle, name, id, 1, &parameter, 1, value);
}

// A named noise-reduction setting: handle, range, then deinterlace
// parameter 76 + n with the value.
struct Setting {
  const char* entry;
  // Offset from kOvlNrSettingBase, not the number sent: n = 45 goes out as parameter 121. Error
  // messages print n itself.
  uint32_t n;
  // Both bounds are inclusive.
  uint32_t low;
  uint32_t high;
  const char* range_text;  // null: no range message
};

// The handle is checked before the range, so a bad handle wins when both are wrong. A setting
// without range_text is refused silently if its value falls outside the bounds.
int set_setting(HWL_HANDLE handle, const Setting& s, uint32_t value) {
  uint32_t name = 0;
  if (!name_of(handle, &name)) {
    say(s.entry, "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (value < s.low || value > s.high) {
    if (s.range_text) say(s.entry, s.range_text);
    return HWL_ERROR_BAD_PARAMETER;
  }
  const int r = send_pair(handle, name, OVL_HKI_SET_ADVANCED_DEINT, kOvlNrSettingBase + s.n, value);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Could not set NR deint parameter %u, ERROR!\n", s.entry, s.n);
  }
  return r;
}

// As an upper bound this lets every 32-bit value through, because no uint32_t is greater; with a
// lower bound of 0 the range check can never refuse.
constexpr uint32_t kAny = 0xFFFFFFFFu;

}  // namespace

// The parameter number is passed on as it is, without kOvlNrSettingBase, so this entry can also
// reach the named settings: 121 here is what HwlOvl_LBNRSetControlMode writes.
int HwlOvl_LBSetDeinterlaceParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t value) {
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say("HwlOvl_LBSetDeinterlaceParameter", "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  return send_pair(loopback, name, OVL_HKI_SET_ADVANCED_DEINT, parameter, value);
}

int HwlOvl_LBGetDeinterlaceParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t* value) {
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say("HwlOvl_LBGetDeinterlaceParameter", "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // The pointer is tested after the handle, so a call with both wrong answers
  // HWL_ERROR_INVALID_HANDLE.
  if (!value) {
    say("HwlOvl_LBGetDeinterlaceParameter", "Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  return read_one(loopback, name, OVL_HKI_GET_ADVANCED_DEINT, parameter, value);
}

// Uses OVL_HKI_SET_NR instead of the deinterlace message, so the same parameter number here and in
// HwlOvl_LBSetDeinterlaceParameter travels under a different message id.
int HwlOvl_LBNRSetParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t value) {
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say("HwlOvl_LBNRSetParameter", "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  return send_pair(loopback, name, OVL_HKI_SET_NR, parameter, value);
}

int HwlOvl_LBNRGetParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t* value) {
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say("HwlOvl_LBNRGetParameter", "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!value) {
    say("HwlOvl_LBNRGetParameter", "Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  return read_one(loopback, name, OVL_HKI_GET_NR, parameter, value);
}

// Modes 1 to 3 are accepted and sent as parameter 121 (76 + 45); mode 0 is refused.
int HwlOvl_LBNRSetControlMode(HWL_HANDLE loopback, HWL_OVL_NR_CONTROL_MODE mode) {
  return set_setting(
      loopback, {"HwlOvl_LBNRSetControlMode", 45, 1, 3, "Invalid parameter, mode is not in the valid range, ERROR!\n"},
      mode);
}

int HwlOvl_LBNRSetStrengthEx(HWL_HANDLE loopback, uint32_t gain_mode, uint32_t strength) {
  // Messages carry the same entry name as HwlOvl_LBNRSetStrength, so a log line alone does not
  // tell which of the two was called.
  static constexpr const char* kEntry = "HwlOvl_LBNRSetStrength";
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say(kEntry, "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (gain_mode != HWL_OVL_NR_GAIN_MODE_Y && gain_mode != HWL_OVL_NR_GAIN_MODE_UV) {
    say(kEntry, "Invalid parameter, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  // A strength above the limit is refused without a message, unlike a wrong gain mode.
  if (strength > kOvlNrMaxStrength) return HWL_ERROR_BAD_PARAMETER;
  // Luma and chroma strength are separate settings: Y goes to parameter 126 (76 + 50), UV to 144
  // (76 + 68).
  const uint32_t n = gain_mode == HWL_OVL_NR_GAIN_MODE_Y ? 50 : 68;
  const int r = send_pair(loopback, name, OVL_HKI_SET_ADVANCED_DEINT, kOvlNrSettingBase + n, strength);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "%s: Could not set NR deint parameter %u, ERROR!\n", kEntry, n);
  return r;
}

int HwlOvl_LBNRSetStrength(HWL_HANDLE loopback, uint32_t strength) {
  static constexpr const char* kEntry = "HwlOvl_LBNRSetStrength";
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say(kEntry, "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (strength > kOvlNrMaxStrength) return HWL_ERROR_BAD_PARAMETER;
  // Y is sent first and a failure stops before UV. If only UV fails, the new Y strength has
  // already been sent and is not taken back.
  int r = HwlOvl_LBNRSetStrengthEx(loopback, HWL_OVL_NR_GAIN_MODE_Y, strength);
  if (r != HWL_OK) {
    say(kEntry, "Could not set NR deint parameter for Y, ERROR!\n");
    return r;
  }
  r = HwlOvl_LBNRSetStrengthEx(loopback, HWL_OVL_NR_GAIN_MODE_UV, strength);
  if (r != HWL_OK) say(kEntry, "Could not set NR deint parameter for UV, ERROR!\n");
  return r;
}

int HwlOvl_LBNRSetDiffMode(HWL_HANDLE loopback, uint32_t mode) {
  return set_setting(
      loopback, {"HwlOvl_LBNRSetDiffMode", 3, 0, 1, "Invalid parameter, mode must be between 0 and 1, ERROR!\n"}, mode);
}

// All three settings are attempted even when an earlier one fails, and the first failure in the
// order mode, Y, UV is returned. With mode 2 and a valid strength the result is
// HWL_ERROR_BAD_PARAMETER, yet both strengths are sent.
int HwlOvl_LBNRSetDiffModeAndStrength(HWL_HANDLE loopback, uint32_t mode, uint32_t strength) {
  const int a = HwlOvl_LBNRSetDiffMode(loopback, mode);
  const int b = HwlOvl_LBNRSetStrengthEx(loopback, HWL_OVL_NR_GAIN_MODE_Y, strength);
  const int c = HwlOvl_LBNRSetStrengthEx(loopback, HWL_OVL_NR_GAIN_MODE_UV, strength);
  return a != HWL_OK ? a : (b != HWL_OK ? b : c);
}

int HwlOvl_LBNRSetAutoLevel(HWL_HANDLE loopback, uint32_t level) {
  return set_setting(
      loopback, {"HwlOvl_LBNRSetAutoLevel", 49, 1, 4, "Invalid parameter, level is out of range, ERROR!\n"}, level);
}

// Only 0 is refused; anything from 1 up goes to parameter 124 (76 + 48).
int HwlOvl_LBNRNMSetTimeConstant(HWL_HANDLE loopback, uint32_t value) {
  return set_setting(
      loopback,
      {"HwlOvl_LBNRNMSetTimeConstant", 48, 1, kAny, "Invalid parameter, value must be greater than 0, ERROR!\n"},
      value);
}

int HwlOvl_LBNRNMGetNoiseLevel(HWL_HANDLE loopback, uint32_t* level) {
  static constexpr const char* kEntry = "HwlOvl_LBNRNMGetNoiseLevel";
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say(kEntry, "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!level) {
    say(kEntry, "Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Reads back parameter 120 (76 + 44) and waits for the reply; there is no matching setter among
  // the named settings.
  const int r = read_one(loopback, name, OVL_HKI_GET_ADVANCED_DEINT, kOvlNrSettingBase + 44, level);
  if (r != HWL_OK) say(kEntry, "Could not get NR deint parameter 44, ERROR!\n");
  return r;
}

// The value is forwarded unchanged, whereas HwlOvl_LBNRBypass reduces its flag to 0 or 1 first: a
// flag of 2 becomes 0 there but stays 2 here.
int HwlOvl_LBNRBypassEx(HWL_HANDLE loopback, uint32_t value) {
  return set_setting(loopback, {"HwlOvl_LBNRBypassEx", 13, 0, kAny, nullptr}, value);
}

int HwlOvl_LBNRBypass(HWL_HANDLE loopback, uint32_t flag) { return HwlOvl_LBNRBypassEx(loopback, flag == 1 ? 1 : 0); }

int HwlOvl_LBPause(HWL_HANDLE loopback, uint32_t value) {
  return set_setting(loopback, {"HwlOvl_LBPause", 14, 0, kAny, nullptr}, value);
}

int HwlOvl_LBNRShowDebugMapEnable(HWL_HANDLE loopback, uint32_t value) {
  return set_setting(loopback, {"HwlOvl_LBNRShowDebugMapEnable", 15, 0, kAny, nullptr}, value);
}

int HwlOvl_EnableLBNRTuningBySCD(HWL_HANDLE loopback, uint32_t mode) {
  uint32_t name = 0;
  // A mode above 2 gives the same result as a bad handle, and neither prints a message.
  if (!name_of(loopback, &name) || mode > 2) return HWL_ERROR_INVALID_HANDLE;
  const int r = send_pair(loopback, name, OVL_HKI_SET_ADVANCED_DEINT, kOvlNrSettingBase + 70, mode);
  if (r != HWL_OK) say("HwlOvl_EnableLBNRTuningBySCD", "Could not set NR deint parameter 70, ERROR!\n");
  return r;
}

int HwlOvl_SetLBNRTuningBySCD(HWL_HANDLE loopback, uint32_t which, uint32_t value) {
  uint32_t name = 0;
  if (!name_of(loopback, &name) || which > 2) return HWL_ERROR_INVALID_HANDLE;
  // Selectors 0 to 2 map to settings 71 to 73, which are sent as parameters 147 to 149, right
  // after the mode parameter 146.
  const uint32_t n = 71 + which;
  const int r = send_pair(loopback, name, OVL_HKI_SET_ADVANCED_DEINT, kOvlNrSettingBase + n, value);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_SetLBNRTuningBySCD: Could not set NR deint parameter %u, ERROR!\n", n);
  }
  return r;
}

int HwlOvl_LBPulldownControl(HWL_HANDLE loopback, const uint32_t* control) {
  static constexpr const char* kEntry = "HwlOvl_LBPulldownControl";
  uint32_t name = 0;
  if (!name_of(loopback, &name)) {
    say(kEntry, "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!control) return HWL_ERROR_NULL_POINTER;
  // The sense is inverted: a control word of 1 sends 0 and any other value sends 1. Parameters 53
  // and 54 are plain deinterlace numbers without kOvlNrSettingBase, and 54 is sent only if 53 went
  // through. The caller must supply two words.
  int r = send_pair(loopback, name, OVL_HKI_SET_ADVANCED_DEINT, 53, control[0] == 1 ? 0 : 1);
  if (r == HWL_OK) r = send_pair(loopback, name, OVL_HKI_SET_ADVANCED_DEINT, 54, control[1] == 1 ? 0 : 1);
  if (r != HWL_OK) say(kEntry, "Could not set pulldownl deint parameter, ERROR!\n");
  return r;
}

int HwlOvl_LBNRNMSetTranslationTableEx2(HWL_HANDLE loopback, uint32_t level, const int32_t* table, uint32_t hd,
                                        uint32_t gain_mode) {
  static constexpr const char* kEntry = "HwlOvl_LBNRNMSetTranslationTable";
  uint32_t name = 0;
  HwlProcessContext* context = nullptr;
  // The handle is resolved a second time because name_of gives only the name, while the allocation
  // below needs the chip and channel from the context's frame.
  if (!name_of(loopback, &name) ||
      Ovl_GetContexts(loopback, &context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != HWL_OK) {
    say(kEntry, "Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (level < 1 || level > 4) {
    say(kEntry, "Invalid parameter, level is out of range, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (gain_mode != HWL_OVL_NR_GAIN_MODE_Y && gain_mode != HWL_OVL_NR_GAIN_MODE_UV) {
    say(kEntry, "Invalid parameter, in correct NR Mode, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (!table) return HWL_ERROR_NULL_POINTER;
  const int chip = static_cast<int>(context->frame->chip);
  uint32_t channel = context->frame->channel;
  uint32_t offset = 0;
  auto* block = static_cast<int32_t*>(VyrCore_VideoMemAlloc(chip, &channel, kOvlNrTableBytes, 4, &offset, 1));
  if (!block) {
    Hwl_DebugPrint(kModule, kFailure, "VyrCore_VideoMemAlloc(%d) fails, ERROR!\n", 800);
    return HWL_ERROR_CORE_DRIVER;
  }
  // The block starts with the level, followed by the table, so table must hold kOvlNrTableValues
  // entries. All of it has to be written before the cache call and before the offset is sent.
  block[0] = static_cast<int32_t>(level);
  std::memcpy(block + 1, table, kOvlNrTableValues * sizeof(int32_t));
  VyrCore_VideoMemCacheInvalidate(chip, block, kOvlNrTableBytes);
  // Four consecutive message ids are chosen by two flags: SD with Y adds 0, SD with UV 1, HD with
  // Y 2 and HD with UV 3.
  const uint32_t id = OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD + (hd ? 2 : 0) + (gain_mode == HWL_OVL_NR_GAIN_MODE_UV);
  uint32_t reply = 0;
  // Waiting for the reply keeps the block allocated while the engine handles the message, as it is
  // freed on the next line. A send without waiting would let the memory go too early. The reply
  // word itself is not examined.
  const int r = OvlHki_SendReceive(loopback, name, id, 1, &offset, 1, &reply);
  VyrCore_VideoMemFree(chip, block);
  return r;
}

// Loads the same table for Y and then UV, each with its own block and message. A failure for Y
// skips UV; a failure for UV leaves the Y table loaded.
int HwlOvl_LBNRNMSetTranslationTableEx(HWL_HANDLE loopback, uint32_t level, const int32_t* table, uint32_t hd) {
  const int r = HwlOvl_LBNRNMSetTranslationTableEx2(loopback, level, table, hd, HWL_OVL_NR_GAIN_MODE_Y);
  if (r != HWL_OK) return r;
  return HwlOvl_LBNRNMSetTranslationTableEx2(loopback, level, table, hd, HWL_OVL_NR_GAIN_MODE_UV);
}

// Passes 0 for hd, so only the two SD tables are replaced.
int HwlOvl_LBNRNMSetTranslationTable(HWL_HANDLE loopback, uint32_t level, const int32_t* table) {
  return HwlOvl_LBNRNMSetTranslationTableEx(loopback, level, table, 0);
}
