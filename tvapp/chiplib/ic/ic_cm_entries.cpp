// Colour management of an image-correction instance: who may use it (the
// DNC3-capable instance, with a scaler attached except for the debug
// entries), the validation of the colour-management record, its mapping
// onto the module's bar, window and blue-stretch controls, enable,
// defaults and the debug show. The module keeps the controls and programs
// the registers (ic_cm.h).
#include <initializer_list>

#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/ic/ic_cm.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Turns the callers' colour-management records into module controls and back. An entry point
// resolves its handle into an Entry, tests the instance and the arguments, then takes the context
// and handle mutexes and runs a worker such as cm_set, or a module function directly. cm_set and
// cm_show read the stored control, replace chosen fields and write it back, so the other fields
// survive; the registers follow only on an apply. A module failure becomes HWL_IC_ERROR_FIRMWARE
// and is logged twice, once with the module's code and once with the entry point's own line.
constexpr uint32_t kModule = HWL_IC;
constexpr int32_t kFailure = 3;
constexpr int32_t kTrace = 5;

// The range is half open so that each direction has one value: 1800000 (180 degrees) is refused,
// and the same direction is given as -1800000.
bool angle_ok(int32_t a) { return a >= kIcCmAngleMin && a < kIcCmAngleEnd; }

// The entry's common start: handle, then the instance's records.
struct Entry {
  // The pointers are filled by Ic_GetContexts and are used only after it has returned HWL_OK.
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  // The module finds its state through this chip information, so it goes into every HfwIccm call.
  const HwlChipInfo* fw() const { return &context->chip_info; }
  bool attached() const { return in->attached_scaler != kIcNone; }
};

// The null arguments are outputs these entries do not need. The code of Ic_GetContexts goes back
// unchanged, and `entry` only names the caller in the log line.
int resolve(HWL_HANDLE handle, const char* entry, Entry* e) {
  const int r = Ic_GetContexts(handle, &e->context, &e->pc, &e->rec, nullptr, &e->in, nullptr, nullptr);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "%s: Handle hIcHandle is INVALID.\n", entry);
  return r;
}

int not_capable(const char* entry) {
  Hwl_DebugPrint(kModule, kFailure, "%s: This IC instance is not DNC3 capable, request is INVALID.\n", entry);
  return HWL_ERROR_NOT_SUPPORTED;
}

int refuse(const char* line) {
  // The line goes through "%s", so a percent sign in it would be printed and not read as a
  // conversion.
  Hwl_DebugPrint(kModule, kFailure, "%s", line);
  return HWL_ERROR_BAD_PARAMETER;
}

// A module failure: the worker's line with the module's answer, 31.
int module_failed(const char* line, int r) {
  // Here the line itself is the format, so each line passed in needs exactly one int conversion,
  // such as %d or %02d, for `r`.
  Hwl_DebugPrint(kModule, kFailure, line, r);
  return HWL_IC_ERROR_FIRMWARE;
}

// ---- Validation of a set -------------------------------------------------------------------------

struct LimitGroup {
  uint32_t bit;
  const char* group;         // as the refusal names it
  // Null for luma and magnitude, the two window groups that the blue stretch has as well.
  const char* blue_refusal;  // the group is refused on the blue stretch
  // A pointer to member, so one loop in validate_set can check all five groups of a record.
  HWL_IC_CM_LIMITS HWL_IC_CM_SET_COLOR::* field;
};
// The table order is the order of checking: when several groups hold bad limits, the first one
// here is the one logged.
constexpr LimitGroup kGroups[] = {
    {kIcCmLumaLimits, "luma", nullptr, &HWL_IC_CM_SET_COLOR::stLumaLimits},
    {kIcCmRotateLtLimits, "rotate LT",
     "HwlIc_CmSet: LT limits not allowed on blue stretch, pstRotateLtLimits value is INVALID.\n",
     &HWL_IC_CM_SET_COLOR::pstRotateLtLimits},
    {kIcCmRotateGtLimits, "rotate GT",
     "HwlIc_CmSet: GT limits not allowed on blue stretch, pstRotateGtLimits value is INVALID.\n",
     &HWL_IC_CM_SET_COLOR::pstRotateGtLimits},
    {kIcCmMagnitudeLimits, "magnitude", nullptr, &HWL_IC_CM_SET_COLOR::stMagnitudeLimits},
    {kIcCmMirrorAngleLimits, "mirror angle",
     "HwlIc_CmSet: Mirror angle limits not allowed on blue stretch, pstMirrorAngleLimits value is INVALID.\n",
     &HWL_IC_CM_SET_COLOR::pstMirrorAngleLimits},
};

// Checks only what the record selects, and stops at the first bad value. Fields of a feature whose
// bit is missing from `eColorControl` are not looked at. It reads nothing but the record, so it
// can run before the locks are taken, and a refused record leaves the stored settings as they
// were.
int validate_set(const HWL_IC_CM_SET_COLOR& s) {
  if (s.eColorType > kIcCmBlueStretch) return refuse("HwlIc_CmSet: eColorType value is INVALID.\n");
  if (s.eColorControl == 0 || s.eColorControl > 7) return refuse("HwlIc_CmSet: eColorControl value is INVALID.\n");
  const bool blue = s.eColorType == kIcCmBlueStretch;
  if (s.eColorControl & kIcCmBoost) {
    if (s.eBoostCriteria > 7) return refuse("HwlIc_CmSet: eBoostCriteria value is INVALID.\n");
    // Criteria 0 switches the feature off, so its stretch is not checked: boost criteria 0 with a
    // stretch of 20000 passes, while criteria 1 with the same stretch is refused. Add and rotate
    // follow the same pattern.
    if (s.eBoostCriteria != 0 && s.dwBoostStretch > 10000) {
      return refuse("HwlIc_CmSet: Boost out of bounds, dwBoostStretch value is INVALID.\n");
    }
    // With the same refusal for rotation below, the only `eColorControl` a blue stretch can pass
    // with is 2, add alone. cm_set relies on this. The refusal comes after the range checks, so a
    // bad criteria or stretch value is logged first.
    if (blue) return refuse("HwlIc_CmSet: Boost not allowed on blue stretch, eColorControl value is INVALID.\n");
  }
  if (s.eColorControl & kIcCmAdd) {
    if (s.eAddCriteria > 7) return refuse("HwlIc_CmSet: eAddCriteria value is INVALID.\n");
    if (s.eAddCriteria != 0) {
      if (s.dwAddStretch > 10000) return refuse("HwlIc_CmSet: Add out of bounds, dwAddStretch value is INVALID.\n");
      if (!angle_ok(s.iAddColorAngle)) {
        return refuse("HwlIc_CmSet: Color angle out of bounds, iAddColorAngle value is INVALID.\n");
      }
    }
  }
  if (s.eColorControl & kIcCmRotate) {
    if (s.eRotateCriteria > 7) return refuse("HwlIc_CmSet: eRotateCriteria value is INVALID.\n");
    if (s.eRotateCriteria != 0) {
      if (s.dwRotateLtStretch > 10000) {
        return refuse("HwlIc_CmSet: LT stretch out of bounds, dwRotateLtStretch value is INVALID.\n");
      }
      if (s.dwRotateGtStretch > 10000) {
        return refuse("HwlIc_CmSet: GT stretch out of bounds, dwRotateGtStretch value is INVALID.\n");
      }
    }
    if (blue) return refuse("HwlIc_CmSet: Rotation not allowed on blue stretch, eColorControl value is INVALID.\n");
  }
  // Without window control the angle, range and limit checks below do not apply, and
  // `dwLimitsControl` is not examined.
  if (s.bWinControl == 0) return HWL_OK;
  // From here on the angle and range are checked for each colour type, so a blue stretch record
  // that sets `bWinControl` has to carry valid values in them too.
  if (!angle_ok(s.iColorAngle))
    return refuse("HwlIc_CmSet: Color angle out of bounds, iColorAngle value is INVALID.\n");
  if (s.dwColorRange > 450000)
    return refuse("HwlIc_CmSet: Color range out of bounds, dwColorRange value is INVALID.\n");
  for (const LimitGroup& g : kGroups) {
    // A group whose bit is clear may hold anything; cm_set keeps the stored limits for it.
    if (!(s.dwLimitsControl & g.bit)) continue;
    if (blue && g.blue_refusal) return refuse(g.blue_refusal);
    // The member pointer picks the group out of the record, for example `stLumaLimits` for the
    // first table row.
    const HWL_IC_CM_LIMITS& l = s.*g.field;
    const struct {
      uint32_t value;
      const char* name;
    } limits[] = {{l.dwLow1Limit, "dwLow1Limit"},
                  {l.dwLow2Limit, "dwLow2Limit"},
                  {l.dwHigh1Limit, "dwHigh1Limit"},
                  {l.dwHigh2Limit, "dwHigh2Limit"}};
    for (const auto& x : limits) {
      // Limits are 10-bit values, 0 to 1023, the width of the threshold fields in the registers.
      // The values are unsigned, so a negative number from a caller arrives as a very large one
      // and is refused as well.
      if (x.value >= 1024) {
        Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmSet: %s %s threshold value is INVALID.\n", x.name, g.group);
        return HWL_ERROR_BAD_PARAMETER;
      }
    }
  }
  return HWL_OK;
}

// ---- Record and controls -----------------------------------------------------------------------------

IccmLimits to_module(const HWL_IC_CM_LIMITS& l) {
  return {l.dwLow1Limit, l.dwLow2Limit, l.dwHigh1Limit, l.dwHigh2Limit};
}
HWL_IC_CM_LIMITS to_record(const IccmLimits& l) { return {l.Low1, l.Low2, l.High1, l.High2}; }

// Stores a validated record and optionally loads it. There is no rollback: if the window step
// fails after the bar was written, the new bar settings stay stored. The caller holds both
// mutexes, which keeps each read, change and write of a control in one piece.
int cm_set(const Entry& e, uint32_t apply, const HWL_IC_CM_SET_COLOR& s) {
  const uint32_t ovl = e.in->ovl_index;
  int r = HWL_OK;
  if (s.eColorType == kIcCmBlueStretch) {
    // Starting from the stored record keeps what the colour record does not carry, such as the
    // detected-area display set by cm_show, and the thresholds whose limit bit is clear.
    IccmBlueStretch b{};
    if ((r = HfwIccm_GetBlueStretch(e.fw(), ovl, &b)) != 0) {
      return module_failed("Ic_CmSet: HfwIccm_GetBlueStretch firmware ERROR. %d\n", r);
    }
    // The blue stretch has a plain on/off switch, so any criteria from 1 to 7 becomes 1.
    // `eColorControl` is not tested again because validate_set lets only add through for this
    // type.
    b.Enable = s.eAddCriteria != 0 ? 1 : 0;
    b.StretchGain = s.dwAddStretch;
    b.StretchColourAngle = s.iAddColorAngle;
    if (s.dwLimitsControl & kIcCmLumaLimits) {
      const HWL_IC_CM_LIMITS& l = s.stLumaLimits;
      b.YWinThreshold1 = l.dwLow1Limit;
      b.YWinThreshold2 = l.dwLow2Limit;
      b.YWinThreshold3 = l.dwHigh1Limit;
      b.YWinThreshold4 = l.dwHigh2Limit;
    }
    if (s.dwLimitsControl & kIcCmMagnitudeLimits) {
      const HWL_IC_CM_LIMITS& l = s.stMagnitudeLimits;
      b.MWinThreshold1 = l.dwLow1Limit;
      b.MWinThreshold2 = l.dwLow2Limit;
      b.MWinThreshold3 = l.dwHigh1Limit;
      b.MWinThreshold4 = l.dwHigh2Limit;
    }
    if ((r = HfwIccm_SetBlueStretch(e.fw(), ovl, &b)) != 0) {
      return module_failed("Ic_CmSet: HfwIccm_SetBlueStretch firmware ERROR. %d\n", r);
    }
  } else {
    // The bar is read first because `eColorControl` may select only some features; the others go
    // back unchanged.
    IccmBarCntl bar{};
    if ((r = HfwIccm_GetBarCntl(e.fw(), ovl, s.eColorType, &bar)) != 0) {
      return module_failed("Ic_CmShowDbg: HfwIccm_GetBarCntl firmware ERROR. (%d)\n", r);
    }
    // The bit says that the boost fields are given, not that boost is on. To switch boost off, a
    // caller sets the bit with criteria 0; leaving the bit clear keeps the stored boost.
    if (s.eColorControl & kIcCmBoost) {
      bar.BoostEn = s.eBoostCriteria;
      bar.BoostGain = s.dwBoostStretch;
    }
    if (s.eColorControl & kIcCmAdd) {
      bar.AdditiveEn = s.eAddCriteria;
      bar.AdditiveGain = s.dwAddStretch;
      bar.AdditiveAngle = s.iAddColorAngle;
    }
    if (s.eColorControl & kIcCmRotate) {
      bar.RotationEn = s.eRotateCriteria;
      bar.RotationLTAGain = s.dwRotateLtStretch;
      bar.RotationGTAGain = s.dwRotateGtStretch;
    }
    if ((r = HfwIccm_SetBarCntl(e.fw(), ovl, s.eColorType, &bar)) != 0) {
      return module_failed("Ic_CmSet: HfwIccm_SetBarCntl firmware ERROR. %d\n", r);
    }
    if (s.bWinControl != 0) {
      IccmWinCntl win{};
      if ((r = HfwIccm_GetWinCntl(e.fw(), ovl, s.eColorType, &win)) != 0) {
        return module_failed("Ic_CmSet: HfwIccm_GetWinCntl firmware ERROR. %d\n", r);
      }
      // Angle and range have no bits of their own: once `bWinControl` is set both are replaced,
      // while each limit group below is replaced only if its bit is set.
      win.ColourAngle = s.iColorAngle;
      win.ColourRange = s.dwColorRange;
      if (s.dwLimitsControl & kIcCmLumaLimits) win.LumaLimits = to_module(s.stLumaLimits);
      if (s.dwLimitsControl & kIcCmRotateLtLimits) win.RotateLtLimits = to_module(s.pstRotateLtLimits);
      if (s.dwLimitsControl & kIcCmRotateGtLimits) win.RotateGtLimits = to_module(s.pstRotateGtLimits);
      if (s.dwLimitsControl & kIcCmMagnitudeLimits) win.MagnitudeLimits = to_module(s.stMagnitudeLimits);
      if (s.dwLimitsControl & kIcCmMirrorAngleLimits) win.MirrorAngleLimits = to_module(s.pstMirrorAngleLimits);
      if ((r = HfwIccm_SetWinCntl(e.fw(), ovl, s.eColorType, &win)) != 0) {
        return module_failed("Ic_CmSet: HfwIccm_SetWinCntl firmware ERROR.%d \n", r);
      }
    }
  }
  // Only the exact value 1 applies; 2 leaves the settings waiting just as 0 does. An apply loads
  // the whole image, so settings left waiting by earlier calls reach the registers with it.
  if (apply == 1 && (r = HfwIccm_ApplyNewSettings(e.fw(), ovl)) != 0) {
    return module_failed("Ic_CmSet: HfwIccm_ApplyNewSettings firmware ERROR %d\n", r);
  }
  return HWL_OK;
}

// The get and its debug twin, which log their own lines.
struct GetLines {
  // Each line is a format for module_failed and holds one %d for the module's answer.
  const char* blue;
  const char* win;
  const char* bar;
};
constexpr GetLines kGetLines{"Ic_CmGet: HfwIccm_GetBlueStretch firmware ERROR %d\n",
                             "Ic_CmGet: HfwIccm_GetWinCntl firmware ERROR %d.\n",
                             "Ic_CmGet: HfwIccm_GetBarCntl firmware ERROR %d\n"};
constexpr GetLines kGetDbgLines{"Ic_CmGetDbg: HfwIccm_GetBlueStretch firmware ERROR %d\n",
                                "Ic_CmGetDbg: HfwIccm_GetWinCntl firmware ERROR %d.\n",
                                "Ic_CmGetDbg: HfwIccm_SetBarCntl firmware ERROR %d.\n"};

// Reads the stored controls and not the registers, so settings that still wait for an apply are
// returned too. `eColorType` picks the source, and record fields that are not written here keep
// the caller's values.
int cm_get(const Entry& e, HWL_IC_CM_SET_COLOR* g, const GetLines& lines) {
  const uint32_t ovl = e.in->ovl_index;
  int r = HWL_OK;
  if (g->eColorType == kIcCmBlueStretch) {
    IccmBlueStretch b{};
    if ((r = HfwIccm_GetBlueStretch(e.fw(), ovl, &b)) != 0) return module_failed(lines.blue, r);
    // For the blue stretch `eColorControl` plays no part: gain, angle and both threshold sets are
    // always filled.
    g->dwAddStretch = b.StretchGain;
    g->iAddColorAngle = b.StretchColourAngle;
    g->stLumaLimits = {b.YWinThreshold1, b.YWinThreshold2, b.YWinThreshold3, b.YWinThreshold4};
    g->stMagnitudeLimits = {b.MWinThreshold1, b.MWinThreshold2, b.MWinThreshold3, b.MWinThreshold4};
    return HWL_OK;
  }
  IccmWinCntl win{};
  if ((r = HfwIccm_GetWinCntl(e.fw(), ovl, g->eColorType, &win)) != 0) return module_failed(lines.win, r);
  // All five limit groups are answered whatever `eColorControl` and `dwLimitsControl` say; only
  // the bar fields below depend on the control bits.
  g->stLumaLimits = to_record(win.LumaLimits);
  g->pstRotateLtLimits = to_record(win.RotateLtLimits);
  g->pstRotateGtLimits = to_record(win.RotateGtLimits);
  g->stMagnitudeLimits = to_record(win.MagnitudeLimits);
  g->pstMirrorAngleLimits = to_record(win.MirrorAngleLimits);
  IccmBarCntl bar{};
  // If this read fails, the window limits are already in the caller's record, so after an error
  // the record can be partly updated.
  if ((r = HfwIccm_GetBarCntl(e.fw(), ovl, g->eColorType, &bar)) != 0) return module_failed(lines.bar, r);
  if (g->eColorControl & kIcCmBoost) {
    g->eBoostCriteria = bar.BoostEn;
    g->dwBoostStretch = bar.BoostGain;
  }
  if (g->eColorControl & kIcCmAdd) {
    g->eAddCriteria = bar.AdditiveEn;
    g->dwAddStretch = bar.AdditiveGain;
    g->iAddColorAngle = bar.AdditiveAngle;
  }
  if (g->eColorControl & kIcCmRotate) {
    g->eRotateCriteria = bar.RotationEn;
    g->dwRotateLtStretch = bar.RotationLTAGain;
    g->dwRotateGtStretch = bar.RotationGTAGain;
  }
  return HWL_OK;
}

// The record is input as well as output, so the caller has to fill both selectors before the call.
// Unlike validate_set, this accepts each control value from 1 to 7 for the blue stretch.
int check_get(const char* entry, const HWL_IC_CM_SET_COLOR* g) {
  if (g->eColorType > kIcCmBlueStretch) {
    Hwl_DebugPrint(kModule, kFailure, "%s: eColorType value is INVALID.\n", entry);
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (g->eColorControl == 0 || g->eColorControl > 7) {
    Hwl_DebugPrint(kModule, kFailure, "%s: eColorControl value is INVALID.\n", entry);
    return HWL_ERROR_BAD_PARAMETER;
  }
  return HWL_OK;
}

// Resets first and touches the registers only once all controls hold their defaults. A failure in
// a reset therefore leaves the registers as they were, though part of the stored settings may have
// changed.
int cm_apply_default(const Entry& e) {
  const uint32_t ovl = e.in->ovl_index;
  int r = HWL_OK;
  for (uint32_t type = 0; type < 4; ++type) {
    if ((r = HfwIccm_ResetBarCntl(e.fw(), ovl, type)) != 0) {
      return module_failed("Ic_CmApplyDefault: HfwIccm_ResetBarCntl firmware %02d ERROR.\n", r);
    }
  }
  // The module restores bar and window together on either reset, so this pass arrives at the same
  // defaults as the one above.
  for (uint32_t type = 0; type < 4; ++type) {
    if ((r = HfwIccm_ResetWinCntl(e.fw(), ovl, type)) != 0) {
      return module_failed("Ic_CmApplyDefault: HfwIccm_ResetWinCntl firmware %02d ERROR.\n", r);
    }
  }
  if ((r = HfwIccm_ResetBlueStretch(e.fw(), ovl)) != 0) {
    return module_failed("Ic_CmApplyDefault: HfwIccm_ResetBlueStretch firmware %02d ERROR.\n", r);
  }
  if ((r = HfwIccm_ApplyNewSettings(e.fw(), ovl)) != 0) {
    return module_failed("Ic_CmApplyDefault: HfwIccm_ApplyNewSettings firmware %02d ERROR.\n", r);
  }
  // Comes after the load, so a block that was off starts with the defaults in its registers. It
  // also means that restoring the defaults switches colour management on even if it was off
  // before.
  if ((r = HfwIccm_Enable(e.fw(), ovl, 1)) != 0) {
    return module_failed("Ic_CmApplyDefault: HfwIccm_Enable firmware %02d ERROR.\n", r);
  }
  return HWL_OK;
}

// The debug show: the show-detected-area value reaches the module with 1
// and 2 exchanged.
int cm_show(const Entry& e, uint32_t type, uint32_t area, int32_t angle) {
  const uint32_t ovl = e.in->ovl_index;
  // Areas 0 and 4 pass unchanged; together with 1 and 2 they are the values DbgIc_CmShow admits.
  const uint32_t shown = area == 1 ? 2 : (area == 2 ? 1 : area);
  int r = HWL_OK;
  if (type == kIcCmBlueStretch) {
    IccmBlueStretch b{};
    if ((r = HfwIccm_GetBlueStretch(e.fw(), ovl, &b)) != 0) {
      return module_failed("Ic_CmShowDbg: HfwIccm_GetBlueStretch firmware ERROR %d\n", r);
    }
    // A trace of the record as it was before the show changes it. The casts to long let one %ld
    // format print signed angles and unsigned values alike.
    const struct {
      const char* name;
      long value;
    } words[] = {{"Enable", static_cast<long>(b.Enable)},
                 {"StretchGain", static_cast<long>(b.StretchGain)},
                 {"StretchColourAngle", static_cast<long>(b.StretchColourAngle)},
                 {"ShowDetectedArea", static_cast<long>(b.ShowDetectedArea)},
                 {"ShowColourAngle", static_cast<long>(b.ShowColourAngle)},
                 {"YWinThreshold1", static_cast<long>(b.YWinThreshold1)},
                 {"YWinThreshold2", static_cast<long>(b.YWinThreshold2)},
                 {"YWinThreshold3", static_cast<long>(b.YWinThreshold3)},
                 {"YWinThreshold4", static_cast<long>(b.YWinThreshold4)},
                 {"MWinThreshold1", static_cast<long>(b.MWinThreshold1)},
                 {"MWinThreshold2", static_cast<long>(b.MWinThreshold2)},
                 {"MWinThreshold3", static_cast<long>(b.MWinThreshold3)},
                 {"MWinThreshold4", static_cast<long>(b.MWinThreshold4)}};
    for (const auto& w : words) {
      Hwl_DebugPrint(kModule, kTrace, "Ic_CmShowDbg: HfwIccm_GetBlueStretch %-20s%ld.\n", w.name, w.value);
    }
    // Only the two display fields change; enable, gain, angle and thresholds go back as they were
    // read.
    b.ShowDetectedArea = shown;
    b.ShowColourAngle = angle;
    if ((r = HfwIccm_SetBlueStretch(e.fw(), ovl, &b)) != 0) {
      return module_failed("Ic_CmShowDbg: HfwIccm_SetBlueStretch firmware ERROR %d\n", r);
    }
  } else {
    IccmBarCntl bar{};
    if ((r = HfwIccm_GetBarCntl(e.fw(), ovl, type, &bar)) != 0) {
      return module_failed("Ic_CmShowDbg: HfwIccm_GetBarCntl firmware ERROR %d\n", r);
    }
    const struct {
      const char* name;
      long value;
    } words[] = {{"BoostEn", static_cast<long>(bar.BoostEn)},
                 {"BoostGain", static_cast<long>(bar.BoostGain)},
                 {"AdditiveEn", static_cast<long>(bar.AdditiveEn)},
                 {"AdditiveGain", static_cast<long>(bar.AdditiveGain)},
                 {"AdditiveAngle", static_cast<long>(bar.AdditiveAngle)},
                 {"RotationEn", static_cast<long>(bar.RotationEn)},
                 {"RotationGTAGain", static_cast<long>(bar.RotationGTAGain)},
                 {"RotationLTAGain", static_cast<long>(bar.RotationLTAGain)},
                 {"ShowDetectedArea", static_cast<long>(bar.ShowDetectedArea)},
                 {"ShowColourAngle", static_cast<long>(bar.ShowColourAngle)}};
    for (const auto& w : words) {
      Hwl_DebugPrint(kModule, kTrace, "Ic_CmShowDbg: HfwIccm_GetBarCntl %-18s%ld.\n", w.name, w.value);
    }
    bar.ShowDetectedArea = shown;
    bar.ShowColourAngle = angle;
    if ((r = HfwIccm_SetBarCntl(e.fw(), ovl, type, &bar)) != 0) {
      return module_failed("Ic_CmShowDbg: HfwIccm_GetBarCntl firmware ERROR %d \n", r);
    }
  }
  // The show always applies. As the whole image is loaded, settings that HwlIc_CmSet left waiting
  // take effect with it.
  if ((r = HfwIccm_ApplyNewSettings(e.fw(), ovl)) != 0) {
    return module_failed("Ic_CmShowDbg: HfwIccm_ApplyNewSettings firmware ERROR %d\n", r);
  }
  return HWL_OK;
}

// Adds the entry point's line after the worker's own and hands the code through, so a worker call
// can be wrapped in the return statement. The worker runs while the argument is evaluated, with
// the mutexes still held.
int failed_entry(int r, const char* line) {
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "%s", line);
  return r;
}

}  // namespace

// Tests capability before attachment and answers HWL_ERROR_NOT_CONNECTED for an instance without a
// scaler; set, get and the two apply entries test in the other order and answer
// HWL_ERROR_NULL_POINTER.
int HwlIc_CmEnable(HWL_HANDLE handle, uint32_t enable) {
  Entry e;
  int r = resolve(handle, "HwlIc_CmEnable", &e);
  if (r != HWL_OK) return r;
  if (!e.in->dnc3_capable) return not_capable("HwlIc_CmEnable");
  if (!e.attached()) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmEnable: Not connected.\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  // The context mutex comes before the handle mutex in each entry here. Taking them the other way
  // round in one place could deadlock two threads. The guards release both in reverse order on
  // each return path.
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  // The overlay index serves as the module's instance number. The module accepts only 0, so
  // another index comes back as HFW_ICCM_BAD_INSTANCE and leaves here as HWL_IC_ERROR_FIRMWARE.
  r = HfwIccm_Enable(e.fw(), e.in->ovl_index, enable);
  if (r != 0) r = module_failed("Ic_CmEnable: HfwIccm_Enable firmware %02d ERROR.\n", r);
  return failed_entry(r, "HwlIc_CmEnable: CM enable FAILURE.\n");
}

int HwlIc_CmIsEnabled(HWL_HANDLE handle, uint32_t* enabled) {
  Entry e;
  int r = resolve(handle, "HwlIc_CmIsEnabled", &e);
  if (r != HWL_OK) return r;
  if (!e.in->dnc3_capable) return not_capable("HwlIc_CmIsEnabled");
  if (!e.attached()) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmIsEnable: Not connected.\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  // The module writes through the pointer: a null one is refused here.
  if (!enabled) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmIsEnabled: Pointer pbIsEnabled is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  // The module writes an int, the caller has a uint32_t; the local bridges the two and leaves the
  // caller's value untouched when the read fails.
  int on = 0;
  r = HfwIccm_IsEnabled(e.fw(), e.in->ovl_index, &on);
  if (r != 0) {
    r = module_failed("Ic_CmIsEnabled: HfwIccm_IsEnabled firmware %02d ERROR.\n", r);
  } else {
    *enabled = static_cast<uint32_t>(on);
  }
  return failed_entry(r, "HwlIc_CmIsEnabled: CM enable check FAILURE.\n");
}

int HwlIc_CmSet(HWL_HANDLE handle, uint32_t apply, const HWL_IC_CM_SET_COLOR* record) {
  Entry e;
  int r = resolve(handle, "HwlIc_CmSet", &e);
  if (r != HWL_OK) return r;
  if (!e.attached()) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmSet: Not connected.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!e.in->dnc3_capable) return not_capable("HwlIc_CmSet");
  if (!record) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmSet: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Done before the locks, since it depends on the record alone and a bad record should not hold
  // up other callers.
  if ((r = validate_set(*record)) != HWL_OK) return r;
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  return failed_entry(cm_set(e, apply, *record), "HwlIc_CmSet: CM set FAILURE.\n");
}

int HwlIc_CmGet(HWL_HANDLE handle, HWL_IC_CM_SET_COLOR* record) {
  Entry e;
  int r = resolve(handle, "HwlIc_CmGet", &e);
  if (r != HWL_OK) return r;
  if (!e.attached()) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmGet: Not connected.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!e.in->dnc3_capable) return not_capable("HwlIc_CmGet");
  if (!record) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmGet: Null pointer..\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Both selectors are checked here because cm_get passes `eColorType` on to the module as the
  // region number.
  if ((r = check_get("HwlIc_CmGet", record)) != HWL_OK) return r;
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  return failed_entry(cm_get(e, record, kGetLines), "HwlIc_CmGet: CM get FAILURE.\n");
}

int HwlIc_CmApplyNew(HWL_HANDLE handle) {
  Entry e;
  // Does not use resolve: whatever code Ic_GetContexts fails with, the answer here is
  // HWL_ERROR_INVALID_HANDLE.
  if (Ic_GetContexts(handle, &e.context, &e.pc, &e.rec, nullptr, &e.in, nullptr, nullptr) != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmApplyNew: Invalid handle.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!e.attached()) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmApplyNew: Not connected.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!e.in->dnc3_capable) return not_capable("HwlIc_CmApplyNew");
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  // Loads everything stored so far, so several HwlIc_CmSet calls with an apply value other than 1
  // can be collected and take effect through one call.
  int r = HfwIccm_ApplyNewSettings(e.fw(), e.in->ovl_index);
  if (r != 0) r = module_failed("Ic_CmApplyNew: HfwIccm_ApplyNewSettings firmware %02d ERROR.\n", r);
  return failed_entry(r, "HwlIc_CmApplyNew: CM apply FAILURE.\n");
}

int HwlIc_CmApplyDefault(HWL_HANDLE handle) {
  Entry e;
  int r = resolve(handle, "HwlIc_CmApplyDefault", &e);
  if (r != HWL_OK) return r;
  if (!e.attached()) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_CmApplyDefault: Not connected.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!e.in->dnc3_capable) return not_capable("HwlIc_CmApplyDefault");
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  return failed_entry(cm_apply_default(e), "HwlIc_CmApplyDefault: CM apply FAILURE.\n");
}

// Does not ask for an attached scaler, so the detected area can be set up on an instance that is
// not connected yet. The chosen area stays in the stored control until another show or a reset to
// defaults replaces it.
int DbgIc_CmShow(HWL_HANDLE handle, uint32_t colour_type, uint32_t show_area, int32_t show_angle) {
  Entry e;
  int r = resolve(handle, "DbgIc_CmShow", &e);
  if (r != HWL_OK) return r;
  if (!e.in->dnc3_capable) return not_capable("DbgIc_CmShow");
  if (colour_type > kIcCmBlueStretch) return refuse("HwlIc_CmSet: ColorType value is INVALID.\n");
  // Area 3 is refused along with everything above 4.
  if (show_area != 0 && show_area != 1 && show_area != 2 && show_area != 4) {
    return refuse("DbgIc_CmShow: ShowDetectedArea value is INVALID.\n");
  }
  if (!angle_ok(show_angle)) return refuse("DbgIc_CmShow: ShowColourAngle value is INVALID.\n");
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  return failed_entry(cm_show(e, colour_type, show_area, show_angle), "DbgIc_CmShow: CM debug show FAILURE.\n");
}

// The same read as HwlIc_CmGet, but without the attachment test and with its own log lines.
int DbgIc_CmGet(HWL_HANDLE handle, HWL_IC_CM_SET_COLOR* record) {
  Entry e;
  int r = resolve(handle, "DbgIc_CmGet", &e);
  if (r != HWL_OK) return r;
  if (!e.in->dnc3_capable) return not_capable("DbgIc_CmGet");
  if (!record) {
    Hwl_DebugPrint(kModule, kFailure, "DbgIc_CmGet: Null pointer.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if ((r = check_get("DbgIc_CmGet", record)) != HWL_OK) return r;
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  return failed_entry(cm_get(e, record, kGetDbgLines), "DbgIc_CmGet: CM get FAILURE.\n");
}
