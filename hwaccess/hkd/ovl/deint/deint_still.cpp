// Motion noise-reduction mode control: the still detector that switches the
// SERA pass's noise reducer between motion and image noise reduction, the
// static curve offsets, the SECAM control-mode switch and the scene-change
// tuning of the curves. Runs at the start of the pass, before any pass is
// built; Still_NR is one record for the system.
#include <cstdint>

#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"

namespace {
constexpr uint32_t kDecoderStatus = 0xA860;  // the analogue video decoder's status; bit 9 SECAM

// Detector memory kept outside Still_NR: whether state 0 has been forced since the last init, and
// the previous enabled call's indicator and static flag, so a change can be told from a steady
// value.
struct StillModule {
  bool started;
  uint32_t last_indicator;
  int32_t last_static;
};
StillModule g_still;

int32_t& W(StillNrWord w) { return Still_NR[w]; }
bool trace() { return W(STILL_TRACE) != 0; }

// Runs on a state change alone. States 2 and 4 match no branch, so STILL_STATIC keeps its value
// while a change of mode is still being counted down.
void enter(int32_t state) {
  if (state == 1) {
    if (W(STILL_STATIC) && trace()) hk_printk("MotNR: Still_MotionNR:\n");
    W(STILL_STATIC) = 0;
  } else if (state == 3) {
    if (!W(STILL_STATIC) && trace()) hk_printk("MotNR: Still_ImageNR:\n");
    W(STILL_STATIC) = 1;
  } else if (state == 0 && trace()) {
    hk_printk("MotNR: Still_init:");
  }
}

void step(int32_t still) {
  int32_t& state = W(STILL_STATE);
  const int32_t before = state;
  switch (state) {
    case 0:
      // STILL_TRACE is among the defaults, so a trace flag set before the first step is cleared
      // here.
      W(STILL_TO_STILL_COUNT) = 20;
      W(STILL_TO_MOTION_COUNT) = 4;
      W(STILL_THRESHOLD) = 1;
      W(STILL_MOVING_THRESHOLD) = 0;
      W(STILL_TRACE) = 0;
      W(STILL_STATIC) = 0;
      state = 1;
      break;
    case 1:
      // The still call noticed here loads the counter without spending it: with 20, state 3 is
      // reached on the 21st still call in a row. A count of 0 skips state 2.
      if (still >= W(STILL_THRESHOLD)) {
        W(STILL_TO_STILL_COUNTER) = W(STILL_TO_STILL_COUNT);
        state = W(STILL_TO_STILL_COUNTER) ? 2 : 3;
        if (trace())
          hk_printk("MotNR: MotionNR->%s, ToStill_counter=%ld\n", state == 2 ? "ToStill" : "ImageNR",
                    static_cast<long>(W(STILL_TO_STILL_COUNTER)));
      }
      break;
    case 2:
      if (still > W(STILL_MOVING_THRESHOLD)) {
        if (W(STILL_TO_STILL_COUNTER)) {
          --W(STILL_TO_STILL_COUNTER);
          if (trace()) hk_printk(".");
        }
        if (W(STILL_TO_STILL_COUNTER) == 0) state = 3;
      } else {
        // One moving call abandons the countdown; the next still call loads it in full again.
        state = 1;
      }
      break;
    case 3:
      if (still <= W(STILL_MOVING_THRESHOLD)) {
        W(STILL_TO_MOTION_COUNTER) = W(STILL_TO_MOTION_COUNT);
        state = W(STILL_TO_MOTION_COUNTER) ? 4 : 1;
      }
      break;
    case 4:
      // A still call cancels the return to motion. Otherwise the counter runs down: with 4, the
      // moving call that entered state 4 plus four more lead to state 1.
      if (still >= W(STILL_THRESHOLD)) {
        state = 3;
      } else if (W(STILL_TO_MOTION_COUNTER) == 0 || --W(STILL_TO_MOTION_COUNTER) == 0) {
        state = 1;
      }
      break;
    default: break;  // states above 4 stay
  }
  if (state != before) enter(state);
}

// P moved by the offset d: down to no less than 0, up to no more than limit.
int32_t offset_by(int32_t p, int32_t d, int32_t limit) {
  // With p = 6 and d = -10 the result is 0; with p = 28, d = 10 and limit 32 it is 32. An offset
  // of 0 returns p unchanged, even above the limit.
  if (d < 0) return p < -d ? 0 : p + d;
  if (d > 0) return p + d < limit ? p + d : limit;
  return p;
}

void reapply_override(DeintOpRecord* r) {
  if (r->NrParam[nrp::CONTROL_MODE] == NR_HKD_MODE) SetNR_HKD_MODE(r, NR_HKD_MODE, r->NrOverride);
}

void apply_static_offsets(DeintOpRecord* r) {
  struct Offset {
    uint32_t word, n;
    int32_t limit;
    int32_t* mirror;
  };
  // word indexes NrOverride and n indexes NrParam. The four curve entries also copy their result
  // to a mirror, from which DeintScdTuning restores the curves after overwriting them.
  const Offset offsets[10] = {
      {18, nrp::CURVE_STEP, 32, &NR_PARAM_CURVE_STEP_STATIC},
      {19, nrp::UV_STEP, 32, &NR_PARAM_CURVE_UV_STEP_STATIC},
      {20, nrp::CURVE_MIN, 32, &NR_PARAM_CURVE_MIN_STATIC},
      {21, nrp::UV_MIN, 32, &NR_PARAM_CURVE_UV_MIN_STATIC},
      {22, nrp::WORD9, 255, nullptr},
      {23, nrp::WORD12, 255, nullptr},
      {24, nrp::Y_LOW_BREAK, 255, nullptr},
      {25, nrp::UV_LOW_BREAK, 255, nullptr},
      {26, nrp::Y_HIGH_BREAK, 255, nullptr},
      {27, nrp::UV_HIGH_BREAK, 255, nullptr},
  };
  for (const Offset& o : offsets) {
    int32_t& p = r->NrParam[o.n];
    p = offset_by(p, r->NrOverride[o.word], o.limit);
    if (o.mirror) *o.mirror = p;
  }
}
}  // namespace

// Still_NR is left alone; the next enabled call sees started false and sends the detector through
// state 0.
void MotionNrModeControlInit() { g_still = StillModule{}; }

void MotionNrModeControl(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record) {
  DeintOpRecord* r = record;
  OvlhkiOverlayState* s = r->State;
  if (!r->StillState[0]) {
    reapply_override(r);
    return;
  }
  const uint32_t indicator = s->DeintWords.MotionIndicator;
  const int32_t still = indicator == 0 ? 1 : 0;
  if (!g_still.started) {
    g_still.started = true;
    W(STILL_STATE) = 0;
    g_still.last_indicator = indicator;
    // Taken before step() clears the flag, so a static flag left over from earlier counts as a
    // change on this call.
    g_still.last_static = W(STILL_STATIC);
  }
  if (r->StillState[1]) {
    // A tuning value of 10 gives 19 calls. On the call that starts the detector, state 0 replaces
    // both counts with its defaults, so the tuning takes hold from the next call.
    W(STILL_TO_STILL_COUNT) = static_cast<int32_t>(2 * r->StillTuning[0]) - 1;
    W(STILL_TO_MOTION_COUNT) = static_cast<int32_t>(2 * r->StillTuning[2]) - 1;
    if (indicator != g_still.last_indicator && trace()) hk_printk("%c", indicator ? 'm' : 's');
    g_still.last_indicator = indicator;
    s->DeintWords.MotionIndicatorThreshold = (r->StillTuning[1] * r->StillTuning[1]) >> 3;
  }
  step(still);

  const bool secam = (lld_rd32(info->regbase, kDecoderStatus) >> 9) & 1u;
  const uint32_t lines = s->DeintWords.SourceHeight;
  const int32_t now_static = W(STILL_STATIC);
  if (secam && (lines == 288 || lines == 289)) {
    // Acts on a change of the flag alone. Mode 1 hands the strengths back to control_mode() in the
    // noise measurement, which looks them up from the noise level.
    if (now_static != g_still.last_static) {
      if (now_static) {
        SetNR_HKD_MODE(r, NR_HKD_MODE, r->NrOverride);
        r->NrParam[nrp::CONTROL_MODE] = NR_HKD_MODE;
        hk_printk("[Static]");
      } else {
        r->NrParam[nrp::CONTROL_MODE] = 1;
        hk_printk("[Moving]");
      }
      hk_printk("(%s) ", secam ? "SECAM" : "Other");
    }
  } else if (now_static) {
    hk_printk("[Static]\n");
    reapply_override(r);
    apply_static_offsets(r);
  } else {
    hk_printk("[Moving]\n");
    reapply_override(r);
  }
  g_still.last_static = now_static;
}

void DeintScdTuning(DeintOpRecord* record, uint32_t* hold) {
  int32_t* p = record->NrParam;
  // control_mode() sets NR_HKD_MODE when it leaves the curves to this function; in modes 1 and 2
  // it writes them itself.
  if (p[nrp::CONTROL_MODE] != NR_HKD_MODE || p[nrp::SCD_MODE] == 0) return;
  struct Curve {
    uint32_t n;
    const int32_t* mirror;
  };
  const Curve four[4] = {{nrp::UV_STEP, &NR_PARAM_CURVE_UV_STEP_STATIC},
                         {nrp::CURVE_MIN, &NR_PARAM_CURVE_MIN_STATIC},
                         {nrp::UV_MIN, &NR_PARAM_CURVE_UV_MIN_STATIC},
                         {nrp::CURVE_STEP, &NR_PARAM_CURVE_STEP_STATIC}};
  auto neutral = [&] {
    for (const Curve& c : four) p[c.n] = 32;
  };
  if (record->ScdReset) {
    // The hold of 2 keeps the curves at 32 for two further calls after the last reset, whichever
    // branch those calls take.
    neutral();
    *hold = 2;
  } else if (record->ScdProportional) {
    if (*hold != 0 || record->ScdProportional != 1) {
      neutral();
      if (*hold) --*hold;
    } else {
      // Unsigned arithmetic as the curves are; a minimum above the maximum
      // counts as equal bounds rather than a wrapped divisor.
      const uint32_t lo = static_cast<uint32_t>(p[nrp::SCD_MIN]), hi = static_cast<uint32_t>(p[nrp::SCD_MAX]);
      // Interpolates from the mirror toward 32: mirror 16, bounds 100 and 300 and value 200 give
      // 16 + 16 * 100 / 200 = 24. The mirror is the base because p may still hold 32 from a reset.
      // v must not be below lo, since v - lo is unsigned.
      const uint32_t v = g_deint_scdvalue;
      for (const Curve& c : four) {
        const uint32_t m = static_cast<uint32_t>(*c.mirror);
        p[c.n] = static_cast<int32_t>(hi <= lo ? m : m + (32u - m) * (v - lo) / (hi - lo));
      }
    }
  } else if (*hold != 0) {
    neutral();
    --*hold;
  } else {
    for (const Curve& c : four) p[c.n] = *c.mirror;
  }
}
