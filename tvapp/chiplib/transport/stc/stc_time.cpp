// The system time clock's readouts, load and compare values, the clock
// trim in parts per million, event callbacks from the chip's interrupts
// and the kernel's clock-pull reports, the audio decoder's query and the
// per-pipe hold.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/stc/stc_internal.h"

namespace {

constexpr int kAlreadyEnabled = 23;
constexpr uint32_t kEventPull = 16;
constexpr uint32_t kPullMask = 0x23FFFE0;
// The audio PLL that clock source 4 trims, and its clock multiplexer.
constexpr uint32_t kAudioPll = 4;
constexpr uint32_t kAudioClockMux = 17;

struct ValueRegs {
  uint32_t a0, b0, a2, b2, a4, b4;
};
ValueRegs value_regs(uint32_t unit, uint32_t group) {
  const uint32_t d = 4 * (group ? group - 1 : 0);
  switch (unit) {
    case 1:
      if (group == 0) return {0x7148, 0x7158, 0x7168, 0x7178, 0x7188, 0x7198};
      return {0x71B8 + d, 0x71C4 + d, 0x71D0 + d, 0x71DC + d, 0x71E8 + d, 0x71F4 + d};
    case 2:
      if (group == 0) return {0x714C, 0x715C, 0x716C, 0x717C, 0x718C, 0x719C};
      return {0x7200 + d, 0x720C + d, 0x7218 + d, 0x7224 + d, 0x7230 + d, 0x723C + d};
    case 3: return {0x7150, 0x7160, 0x7170, 0x7180, 0x7190, 0x71A0};
    case 4: return {0x7154, 0x7164, 0x7174, 0x7184, 0x7194, 0x71A4};
    case 5: return {0x7128, 0x7130, 0x7138, 0x7140, 0, 0};
    default: return {0x712C, 0x7134, 0x713C, 0x7144, 0, 0};
  }
}

bool audio_unit(uint32_t unit) { return unit == 5 || unit == 6; }

HwlStcTime record_of(uint32_t a, uint32_t b) { return {(b >> 7) & 0x1FFu, a << 1 | (b & 1u), a >> 31, 0}; }
int64_t ticks_of(uint32_t a, uint32_t b) {
  const uint64_t base = uint64_t{a} << 1 | (b & 1u);
  return static_cast<int64_t>(base * 300 + ((b >> 7) & 0x1FFu));
}

// The unit and group an audio unit is attached to.
void attached_of(const StcInfo& info, uint32_t* unit, uint32_t* group) {
  const uint32_t control = Stc_ControlReg(info.unit);
  *unit = Stc_Get(info.chip, control, 16, 17) + 1;
  *group = Stc_Get(info.chip, control, 18, 19);
}

template <typename Body>
int with_info(HWL_HANDLE handle, Body body) {
  StcInfo info{};
  if (!Stc_GetInfo(handle, &info)) return HWL_ERROR_INVALID_HANDLE;
  return body(info);
}

// ---- Trim ----

struct TrimRow {
  uint32_t threshold, step;
};
// clang-format off
constexpr TrimRow kTrimUp[] = {{0, 0},     {10, 10},   {20, 10},   {30, 10},   {40, 12},   {50, 13},  {60, 16},
                               {70, 19},   {80, 24},   {90, 30},   {100, 35},  {110, 43},  {120, 50}, {130, 59},
                               {140, 69},  {150, 81},  {160, 95},  {170, 114}, {180, 137}, {190, 177}, {200, 229}};
// clang-format on
// clang-format off
constexpr TrimRow kTrimDown[] = {{0, 0},   {10, 11},  {20, 12},  {30, 16},  {40, 29},  {50, 63}, {60, 88},
                                 {70, 126}, {80, 166}, {90, 206}, {100, 262}, {110, 342}, {120, 471}};
// clang-format on

template <size_t N>
int32_t trim_offset(const TrimRow (&rows)[N], uint32_t c) {
  int32_t sum = 0;
  for (size_t k = 0; k < N; ++k) {
    if (rows[k].threshold < c) {
      sum += static_cast<int32_t>(rows[k].step);
      continue;
    }
    const double before = k ? rows[k - 1].threshold : 0;
    return sum + static_cast<int32_t>(static_cast<double>(rows[k].step) / 10.0 * (c - before));
  }
  return sum;
}

int trim_audio_pll(uint32_t chip, int32_t a) {
  const uint32_t hz = VyrCore_GetPllFreq(static_cast<int>(chip), kAudioPll);
  if (hz == 27000000 && a == 0) return 0;
  uint32_t description[53] = {}, settings[20] = {}, result[29] = {};
  settings[0] = VyrCore_GetXtalFreq();
  settings[1] = kAudioPll;
  settings[2] = static_cast<uint32_t>(27000000 + 27 * a);
  if (VyrCore_PllSet(static_cast<int>(chip), description, settings, result) != 0) return HWL_ERROR_CORE_DRIVER;
  if (VyrCore_PllSetPostDivider(static_cast<int>(chip), kAudioPll, 1) != 0) return HWL_ERROR_CORE_DRIVER;
  if (VyrCore_PllSetClockMux(static_cast<int>(chip), kAudioClockMux, 1) != 0) return HWL_ERROR_CORE_DRIVER;
  return 0;
}

// ---- Events ----

void Stc_EventIsr(void* user, uint32_t, uint32_t status_reg, uint32_t s, uint32_t) {
  auto* h = static_cast<StcHandle*>(user);
  uint32_t events = 0;
  if (s & (1u << 15 | 1u << 17 | 1u << 19 | 1u << 21)) events |= 1;
  if (s & (1u << 16 | 1u << 18 | 1u << 20 | 1u << 22)) events |= 2;
  if (status_reg == kStcErrorStatus ? (s & (0x1FFu | 1u << 12)) != 0 : (s & (1u << 11)) != 0) events |= 4;
  if (s & (1u << 14)) events |= 8;
  if (!h || !h->callback) return;
  if (h->form) {
    h->callback(reinterpret_cast<void*>(static_cast<uintptr_t>(h->user)), events, h->user2, s);
  } else {
    h->callback(h, events, h->user, s);
  }
}

void Stc_ClockPullCallback(void* user, uint32_t, uint32_t* payload) {
  auto* h = static_cast<StcHandle*>(user);
  const uint32_t first = payload ? payload[0] & 0xFFu : 0;
  if (first == 1) Hwl_DebugPrint(HWL_STC, 5, "HWL STC: STC clock pull above limit.\n");
  if (first == 2) Hwl_DebugPrint(HWL_STC, 5, "HWL STC: STC clock pull below limit.\n");
  if (!h || !h->callback) return;
  if (h->form) {
    h->callback(reinterpret_cast<void*>(static_cast<uintptr_t>(h->user)), kEventPull, h->user2, 0);
  } else {
    h->callback(h, kEventPull, h->user, 0);
  }
}

uint32_t pull_word(uint32_t unit, uint32_t group) {
  return uint32_t{HWL_STC} << 21 | unit << 18 | group << 15 | 14u << 5;
}

// Subscribes (or removes) the sources of an event set.
int switch_sources(StcHandle* h, uint32_t unit, uint32_t group, uint32_t set, bool on) {
  HwlProcessContext* context = h->context;
  uint32_t status_bits = 0, error_bits = 0;
  if (!audio_unit(unit)) {
    if (set & 1) status_bits |= 1u << (15 + 2 * group);
    if (set & 2) status_bits |= 1u << (16 + 2 * group);
    if (set & 8) status_bits |= 1u << 14;
    if (set & 4) error_bits = unit == 1 ? 1u << group : unit == 2 ? 1u << (4 + group) : unit == 3 ? 1u << 8 : 1u << 12;
  }
  if (!status_bits && !error_bits && set != kEventPull && !(set == 4 && !audio_unit(unit))) {
    return HWL_STC_ERROR_NO_EVENT_SOURCE;
  }
  struct Source {
    uint32_t reg, bits;
  };
  for (const Source& src :
       {Source{Stc_StatusReg(unit <= 4 ? unit : 1), status_bits}, Source{kStcErrorStatus, error_bits}}) {
    if (!src.bits) continue;
    const int r = on ? FwIrq_NotifyEnable(context, 0, src.reg, src.bits, Stc_EventIsr, h)
                     : FwIrq_NotifyDisablePrivate(context, 0, src.reg, src.bits);
    if (r != 0) return r;
  }
  if ((set & kEventPull) && audio_unit(unit)) {
    const int r = on ? FwHki_CollectEnable(context, pull_word(unit, group), kPullMask, Stc_ClockPullCallback, h)
                     : FwHki_CollectDisable(context, pull_word(unit, group));
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

void Stc_SwitchEventsOff(StcHandle* h) {
  if (!h->events || !h->context) return;
  switch_sources(h, Stc_UnitOf(h->name), Stc_GroupOf(h->name), h->events, false);
}

int HwlStc_GetTime(HWL_HANDLE handle, uint32_t type, HwlStcTime* time) {
  return with_info(handle, [&](StcInfo& info) {
    if (!time) return HWL_ERROR_NULL_POINTER;
    const uint32_t chip = info.chip;
    switch (type) {
      case 0: {
        const ValueRegs r = value_regs(info.unit, info.group);
        *time = record_of(Stc_Read(chip, r.a2), Stc_Read(chip, r.b2));
        return 0;
      }
      case 1: {
        uint32_t unit = info.unit, group = info.group;
        if (audio_unit(unit)) attached_of(info, &unit, &group);
        const ValueRegs r = value_regs(unit, group);
        *time = record_of(Stc_Read(chip, r.a4), Stc_Read(chip, r.b4));
        return 0;
      }
      case 2: {
        *time = {};
        if (!audio_unit(info.unit)) {
          time->difference = static_cast<int32_t>(Stc_Read(chip, Stc_ReadoutReg(info.unit)));
          return 0;
        }
        uint32_t unit = 0, group = 0;
        attached_of(info, &unit, &group);
        const ValueRegs captured = value_regs(unit, group), own = value_regs(info.unit, info.group);
        const uint32_t c = static_cast<uint32_t>(ticks_of(Stc_Read(chip, captured.a4), Stc_Read(chip, captured.b4)));
        const uint32_t o = static_cast<uint32_t>(ticks_of(Stc_Read(chip, own.a2), Stc_Read(chip, own.b2)));
        time->difference = static_cast<int32_t>(c - o);
        return 0;
      }
      case 3: {
        if (audio_unit(info.unit)) return HWL_STC_ERROR_WRONG_UNIT;
        *time = {};
        constexpr uint32_t kCapture[2] = {0x7110, 0x7114}, kFollow[2] = {0x711C, 0x7120};
        for (uint32_t d = 0; d < 2; ++d) {
          const uint32_t follow = Stc_Read(chip, kFollow[d]);
          if (((follow >> 24) & 3u) + 1 != info.unit) continue;
          const uint32_t capture = Stc_Read(chip, kCapture[d]);
          time->base_low = capture << 1 | ((follow >> 15) & 1u);
          time->base_high = capture >> 31;
          return 0;
        }
        return 0;
      }
      default: return HWL_STC_ERROR_READOUT_TYPE;
    }
  });
}

int HwlStc_LoadStc(HWL_HANDLE handle, uint32_t, uint32_t base_low, uint32_t base_high) {
  return with_info(handle, [&](StcInfo& info) {
    if (audio_unit(info.unit)) return HWL_STC_ERROR_WRONG_UNIT;
    Stc_Put(info.chip, Stc_ControlReg(info.unit), 15, 15, base_low & 1u);
    Stc_Write(info.chip, Stc_LoadReg(info.unit), (base_high & 1u) << 31 | base_low >> 1);
    return 0;
  });
}

int HwlStc_SetCompare(HWL_HANDLE handle, uint32_t, uint32_t extension, uint32_t, uint32_t base_low, uint32_t base_high,
                      uint32_t mode) {
  return with_info(handle, [&](StcInfo& info) {
    static constexpr uint32_t kModeBits[3] = {0, 1u << 31, 1u << 31 | 1u << 30};
    if (mode > 2) return HWL_STC_ERROR_COMPARE_MODE;
    const ValueRegs r = value_regs(info.unit, info.group);
    Stc_Write(info.chip, r.b0, (extension & 0x1FFu) << 7 | (base_low & 1u) | kModeBits[mode]);
    Stc_Write(info.chip, r.a0, base_low >> 1 | (base_high & 1u) << 31);
    return 0;
  });
}

int HwlStc_GetCompare(HWL_HANDLE handle, HwlStcTime* time) {
  return with_info(handle, [&](StcInfo& info) {
    if (!time) return HWL_ERROR_NULL_POINTER;
    const ValueRegs r = value_regs(info.unit, info.group);
    *time = record_of(Stc_Read(info.chip, r.a0), Stc_Read(info.chip, r.b0));
    return 0;
  });
}

int HwlStc_SetClockAdjust(HWL_HANDLE handle, int32_t a, int32_t* applied) {
  return with_info(handle, [&](StcInfo& info) {
    if (!applied) return HWL_ERROR_NULL_POINTER;
    if (info.shared->recovery > 1) return HWL_STC_ERROR_WRONG_UNIT;
    if (a > 200 || a < -200) return HWL_ERROR_BAD_PARAMETER;
    uint32_t source = 0;
    if (int r = Stc_ClockSource(info, &source)) return r;
    if (source == 0 || source == 5) return HWL_STC_ERROR_WRONG_UNIT;
    if (source == 4) {
      if (int r = trim_audio_pll(info.chip, a)) return r;
      *applied = a;
      return 0;
    }
    if (source == 6) {
      uint32_t n = 0;
      if (!Stc_NominalIncrement(&n)) return HWL_ERROR_CORE_DRIVER;
      const uint32_t step = static_cast<uint32_t>(static_cast<float>(std::abs(a)) * 10.92f);
      Stc_Write(info.chip, Stc_IncrementReg(info.unit <= 4 ? info.unit : 1), a >= 0 ? n + step : n - step);
      *applied = a;
      return 0;
    }
    const uint32_t c = a >= 0 ? static_cast<uint32_t>(a) : std::min<uint32_t>(static_cast<uint32_t>(-a), 120);
    const int32_t f = a >= 0 ? trim_offset(kTrimUp, c) : -trim_offset(kTrimDown, c);
    uint32_t unit = info.unit, group = 0;
    if (audio_unit(unit)) attached_of(info, &unit, &group);
    Stc_Write(info.chip, Stc_IncrementReg(unit), static_cast<uint32_t>(static_cast<int32_t>(kStcFixedIncrement) + f));
    *applied = a < -120 ? -120 : a;
    return 0;
  });
}

int HwlStc_SetEvents(HWL_HANDLE handle, uint32_t set, HwlStcCallback callback, uint32_t user, uint32_t user2,
                     uint32_t form) {
  StcInfo info{};
  if (!Stc_GetInfo(handle, &info)) return HWL_ERROR_INVALID_HANDLE;
  if (audio_unit(info.unit) && set != kEventPull) return HWL_STC_ERROR_WRONG_UNIT;
  StcHandle* h = info.h;
  if (!h->mutex || Os_MutexLock(h->mutex) != 0) return HWL_ERROR_CORE_DRIVER;
  int result = 0;
  if (callback) {
    if (h->events & set) {
      result = kAlreadyEnabled;
    } else {
      const StcHandle before = *h;
      h->callback = callback;
      h->user = user;
      h->user2 = user2;
      h->form = form;
      result = switch_sources(h, info.unit, info.group, set, true);
      if (result == 0) {
        h->events |= set;
      } else {
        h->callback = before.callback;
        h->user = before.user;
        h->user2 = before.user2;
        h->form = before.form;
      }
    }
  } else if (switch_sources(h, info.unit, info.group, set, false) == 0) {
    h->events &= ~set;
    if (h->events == 0) {
      h->callback = nullptr;
      h->user = h->user2 = 0;
    }
  }
  Os_MutexUnlock(h->mutex);
  return result;
}

int HwlStc_InstallCallback(HWL_HANDLE handle, uint32_t set, HwlStcCallback callback, uint32_t user) {
  return HwlStc_SetEvents(handle, set, callback, user, 0, 0);
}

int HwlStc_InstallCallbackEx(HWL_HANDLE handle, uint32_t set, HwlStcCallback callback, uint32_t user, uint32_t user2) {
  return HwlStc_SetEvents(handle, set, callback, user, user2, 1);
}

int Stc_IsClockSourceSelected(uint32_t unit, uint32_t group, uint32_t chip) {
  if (unit < 1 || unit > 4 || group > 3) return 0;
  const uint32_t pipe = Stc_Get(chip, Stc_ControlReg(unit), 0, 1);
  return Stc_Get(chip, kStcPcrRouting + 4 * pipe, 8 * group + 7, 8 * group + 7) ? 1 : 0;
}

int Stc_HoldByPipe(uint32_t pipe, HwlProcessContext* context, uint32_t hold) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  for (uint32_t name = 1; name <= 10; ++name) {
    if (Stc_SharedOf(context, name)->input != pipe + 1) continue;
    Stc_Put(context->frame->chip, Stc_ControlReg(Stc_UnitOf(name)), 7, 7, hold ? 1 : 0);
    return 0;
  }
  return HWL_STC_ERROR_NO_PIPE_HOLDER;
}

int Stc_ReleasePipe(uint32_t pipe, HwlProcessContext* context) { return Stc_HoldByPipe(pipe, context, 0); }
int Stc_HoldPipe(uint32_t pipe, HwlProcessContext* context) { return Stc_HoldByPipe(pipe, context, 1); }
