// Display clock tracking (see ovl_clock.h).
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"

#include <cstdlib>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_os.h"

// Steers a display's clock so that a captured source's vertical sync keeps falling on a chosen
// raster line. SetDisplayClock runs the loop: it takes a raster snapshot, turns it into a phase
// error against TargetPhase, gives the newest error and its slope to ovl_clock_step, trims the
// result with ovl_clock_limit_step and hands it to ovl_adjrrate. What must survive between fields
// sits in g_ovl_clock_pull, one record per display, which ovl_clock_init puts in its starting
// state. A field without a latched event moves no clock, and a decoder source leaves this loop for
// the decoder host's own comparison.
OvlClockPull g_ovl_clock_pull[HKD_DISPLAYS];

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kSnapshotKind = 7;  // triggered by the capture's vertical sync
constexpr uint32_t kGenlockFollowEvent = 6;
constexpr uint32_t kGenlockOwnEvent = 7;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// An overlay number past the table gives kNoDisplay instead of an out-of-bounds read, so compare
// the result with HKD_DISPLAYS before using it as an index.
uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

// The display whose raster the capture's phase is taken against.
uint32_t reference_display(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, uint32_t capture) {
  // Starts as the overlay itself, so "no other overlay bound" and "nothing written" look the same
  // below. An explicit binding wins over the search for another overlay on the same capture.
  uint32_t bound = overlay;
  if (ovlhki_get_bound_overlay(info, overlay, &bound) == 0 && bound != overlay) {
    const uint32_t d = display_of(bound);
    return d < HKD_DISPLAYS ? d : display;
  }
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (o == overlay) continue;
    uint32_t kind = 0, instance = 0;
    if (HKI_GetSource(info, o, nullptr, &kind, &instance) != 0) continue;
    if (kind == kOvlSourceCapture && instance == capture) {
      const uint32_t d = display_of(o);
      return d < HKD_DISPLAYS ? d : display;
    }
  }
  // Nobody else shows this capture, so the display is measured against its own raster. The caller
  // sees ref == display and takes the single-snapshot path.
  return display;
}

// The snapshot latched at the capture's vertical sync: its event flag, line,
// pixel and frame.
struct Phase {
  bool event;
  int32_t line, pixel, frame;
};
// The latched field is used both ways: prepare sets it to 1 as the request, and after ovl_snapshot
// a 1 here means that a vertical sync was caught. Call this after the snapshot, not on a request
// that was merely prepared.
Phase phase_of(const SS_Struct& a) {
  return {a.latched == 1, static_cast<int32_t>(a.latched_line), static_cast<int32_t>(a.latched_pixel),
          static_cast<int32_t>(a.latched_frame)};
}

void prepare(SS_Struct* a, uint32_t display, uint32_t capture, const ModeInfo* mode) {
  std::memset(a, 0, sizeof *a);
  a->WhichDisplay = display;
  a->kind = kSnapshotKind;
  a->trigger_flag = capture;
  a->latched = 1;  // the hardware-latched position is wanted
  a->word4 = 1;
  a->timing = mode;
}

// 64-bit ppm of present against nominal; large nominal speeds are divided
// in whole MHz first so that the product stays in range.
int64_t ppm64(uint64_t present, uint64_t nominal) {
  // Example: nominal 27000000 and present 27002700 differ by 2700. Divided by 27 that is 100,
  // times 1000000 over 1000000 gives 100 ppm. The early division drops fractions, so a difference
  // below 27 Hz reads as 0.
  if (nominal == 0) return 0;
  const int64_t diff = static_cast<int64_t>(present) - static_cast<int64_t>(nominal);
  if (nominal >= 2000000) {
    const int64_t mhz = static_cast<int64_t>(nominal / 1000000);
    return diff / mhz * 1000000 / (static_cast<int64_t>(nominal) / mhz);
  }
  return diff * 1000000 / static_cast<int64_t>(nominal);
}

}  // namespace

void ovl_clock_init() {
  std::memset(g_ovl_clock_pull, 0, sizeof g_ovl_clock_pull);
  for (OvlClockPull& r : g_ovl_clock_pull) r.SnapshotCountdown = OVL_SNAPSHOT_SKIP;
}

uint32_t ovl_pull_method_of(uint32_t display, uint32_t overlay) {
  if (display >= HKD_DISPLAYS) return 0;
  const OvlClockPull& r = g_ovl_clock_pull[display];
  return (r.Flags & OVL_PULL_ALLOWED) && r.PullingOverlay == overlay ? r.PullMethod : 0;
}

int32_t ovl_clock_ppm(uint64_t present, uint64_t nominal) { return static_cast<int32_t>(ppm64(present, nominal)); }

int32_t ovl_clock_wanted_slope(int32_t e, int32_t m) {
  // Example for m = 115: an error of 150 is 35 beyond the band, 35 cubed is 42875, and the wanted
  // slope is -10. The sign is opposite to the error, so the phase is led back, and the cube makes
  // the pull gentle near the band.
  const int32_t c = e > m ? e - m : (e < -m ? e + m : 0);
  const int64_t cube = static_cast<int64_t>(c) * c * c;
  return static_cast<int32_t>(-(cube / 4000));
}

int32_t ovl_clock_step(int32_t e, int32_t j, int32_t m) {
  const int32_t s = ovl_clock_wanted_slope(e, m);
  // A tolerance of 10 percent around the wanted slope. Using the absolute value keeps lower <=
  // upper when the slope is negative.
  const int32_t lower = s - std::abs(s) / 10;
  const int32_t upper = s + std::abs(s) / 10;
  // Beyond three dead bands the slope no longer matters and the full step is taken.
  if (e > 3 * m) return -2;
  if (e < -3 * m) return 2;
  // With e = 150 and m = 115 the accepted slopes run from -11 to -9. A slope of -10 needs no step,
  // -5 is too slow and gives -1, -20 is too fast and gives 1, and 5 is still moving away and gives
  // -2.
  if (e > m) {
    if (j > 0) return -2;
    if (j > upper) return -1;
    if (j < lower) return 1;
    return 0;
  }
  if (e < -m) {
    if (j < 0) return 2;
    if (j < lower) return 1;
    if (j > upper) return -1;
    return 0;
  }
  // Inside the dead band the position is good enough, so the step just damps the drift: slopes
  // from -10 to 10 are left alone.
  if (j > 30) return -2;
  if (j > 10) return -1;
  if (j >= -10) return 0;
  if (j >= -30) return 1;
  return 2;
}

int32_t ovl_clock_limit_step(int32_t step, int32_t ppm, int32_t limit) {
  if (step > 2) step = 2;
  if (step < -2) step = -2;
  if (step > 0) {
    // The room left is measured towards the side of the step, so a clock already past the limit
    // can still be stepped back. With limit 120 and ppm 119 a step of 2 shrinks to 1; at 120 it
    // becomes 0.
    if (limit - ppm <= 0) {
      hki_printf(kTrace, "Cannot pull the clock any further\n");
      return 0;
    }
    return step > limit - ppm ? limit - ppm : step;
  }
  if (step < 0) {
    if (ppm + limit <= 0) {
      hki_printf(kTrace, "Cannot pull the clock any further\n");
      return 0;
    }
    return -step > ppm + limit ? -(ppm + limit) : step;
  }
  return 0;
}

uint32_t SetDisplayClock(tag_HKD_DEVICE_INFO* info, const ModeInfo* mode, uint32_t display, uint32_t index,
                         uint32_t overlay) {
  if (display == kNoDisplay || display >= HKD_DISPLAYS || !mode) return 8;
  OvlClockPull& r = g_ovl_clock_pull[display];
  const int32_t total = static_cast<int32_t>(mode->uwVTotal) + 1;
  const int32_t width = static_cast<int32_t>(mode->uwHTotal) + 1;
  const OvlClockBands bands = ovl_clock_bands(total);
  const int32_t band = bands.band;
  const int32_t half = bands.half;
  const int32_t limit =
      mode->ulSynthesiser && mode->ulPullLimit ? static_cast<int32_t>(mode->ulPullLimit) : OVL_DEFAULT_PULL_LIMIT_PPM;
  SS_Struct a = {};
  Phase ph = {false, 0, 0, 0};
  int64_t ppm = 0;
  uint64_t nominal = 0, present = 0;

  const uint32_t kind = ovl_source_kind(info, overlay);
  if (!(r.Flags & OVL_PULL_ALLOWED) || r.PullingOverlay != overlay) {
    // Losing the right to pull discards the phase lock: when pulling resumes, the first event sets
    // a new baseline rather than being compared with an old snapshot.
    r.Initialised = 0;
  } else if (kind == kOvlSourceDecoder) {
    hki_printf(kTrace, "DISP%d VDC%d pull method %d STC Group %d Counter %d\n", static_cast<int>(display),
               static_cast<int>(index), static_cast<int>(r.PullMethod), static_cast<int>(r.StcGroup),
               static_cast<int>(r.StcCounter));
    if (ovlhki_get_wfrc_mode(info) != 1)
      hkd_service_ops()->vdc_compare_pts(info, nullptr, nullptr, display, index, r.PullMethod);
  } else if (kind == kOvlSourceOverlay) {
  } else if (kind != kOvlSourceCapture) {
    report(__LINE__, "No display pulling support for this source");
  } else if (mode->uwHTotal == 0xFFFFFFFFu || mode->uwVTotal == 0xFFFFFFFFu) {
    // A total of 0xFFFFFFFF wraps to 0 after the + 1 and would be a divisor further down, so this
    // case ends without a measurement.
    prepare(&a, display, index, mode);
    report(__LINE__, "Illegal Display Size");
  } else {
    prepare(&a, display, index, mode);
    const uint32_t ref = reference_display(info, display, overlay, index);
    // The genlock of display 1 to display 0, or this display's own.
    if (display == 1 && (g_ovl_clock_pull[0].GenlockFlags & OVL_GENLOCK_REQUEST) && ref == 0 &&
        !(g_ovl_clock_pull[1].GenlockFlags & OVL_GENLOCK_ACTIVE)) {
      GenlockStateMachine(info, 1, kGenlockFollowEvent);
    } else if (r.GenlockFlags & OVL_GENLOCK_ACTIVE) {
      GenlockStateMachine(info, display, kGenlockOwnEvent);
    }

    if (!r.TwoDisplayMode || ref == display) {
      ovl_snapshot(info, &a);
      ph = phase_of(a);
    } else if (r.SnapshotCountdown) {
      // While the countdown runs ph.event stays false, so the field is counted but no phase is
      // judged and no step taken.
      --r.SnapshotCountdown;
    } else {
      r.SnapshotCountdown = OVL_SNAPSHOT_SKIP;
      const ModeInfo* rm = disp_mode_info(ref);
      SS_Struct b = {}, c = {};
      prepare(&b, ref, index, rm);
      prepare(&c, display, index, mode);
      {
        // The difference between these two positions is the phase, so time passing between the
        // snapshots would show up as error. The block limits the guard to the pair.
        IntsOff off;
        ovl_snapshot(info, &b);
        ovl_snapshot(info, &c);
      }
      const int32_t rtotal = rm ? static_cast<int32_t>(rm->uwVTotal) + 1 : total;
      const int32_t rwidth = rm ? static_cast<int32_t>(rm->uwHTotal) + 1 : width;
      const int32_t rfirst = rm ? static_cast<int32_t>(rm->uwYStart) : 0;
      const int32_t lb = ((static_cast<int32_t>(b.line) - rfirst) % rtotal + rtotal) % rtotal;
      const int32_t mc =
          ((static_cast<int32_t>(c.line) - static_cast<int32_t>(mode->uwYStart)) % total + total) % total;
      const int64_t rpixels = static_cast<int64_t>(rtotal) * rwidth;
      const int64_t w = rpixels ? (static_cast<int64_t>(total) * width * 1000 / rpixels) *
                                      (static_cast<int64_t>(b.pixel) + static_cast<int64_t>(rwidth) * lb) / 1000
                                : 0;
      const int32_t g = static_cast<int32_t>(w / width);
      const int32_t cpix = static_cast<int32_t>(w % width);
      int32_t pixel = static_cast<int32_t>(c.pixel) - cpix;
      int32_t line = mc - g;
      int32_t frame = static_cast<int32_t>(c.frame);
      // Subtraction with borrow: a negative pixel takes one line and a negative line takes one
      // frame, so both end up in range.
      if (pixel < 0) {
        pixel += width;
        --line;
      }
      if (line < 0) {
        line += total;
        --frame;
      }
      // Moves equal phase to mid-frame, away from the wrap. With 625 lines a difference of 0
      // becomes 312 and one of 620 becomes 307, five lines below the middle instead of almost a
      // frame away.
      line = (line + half) % total;
      if (display == 1)
        hki_printf(kTrace, "ph_diff %ld:%ld:%ld\t%ld\n", static_cast<long>(frame), static_cast<long>(line),
                   static_cast<long>(pixel), static_cast<long>(r.FieldCounter));
      // This snapshot supplies the event flag; line, pixel and frame come from the two-display
      // calculation.
      SS_Struct fresh = a;
      ovl_snapshot(info, &fresh);
      ph = {fresh.latched == 1, line, pixel, frame};
      a = fresh;
    }

    ++r.FieldCounter;
    if (ph.event) {
      r.FieldCounter = 0;
      a.latched_line = static_cast<uint32_t>(ph.line);
      a.latched_pixel = static_cast<uint32_t>(ph.pixel);
      a.latched_frame = static_cast<uint32_t>(ph.frame);
      // The first event has no predecessor, so there is no frame distance or slope yet. It just
      // stores the baseline.
      if (!r.Initialised) {
        r.LastSnapshot = a;
        r.HistoryCount = 0;
        r.Initialised = 1;
        r.Locked = 0;
        r.TargetPhase = static_cast<uint32_t>(half);
      } else {
        // Must be read before LastSnapshot is overwritten on the next line.
        const int32_t frames = ph.frame - static_cast<int32_t>(r.LastSnapshot.latched_frame);
        r.LastSnapshot = a;
        // No amount is set in this request; it is made for the frequency it brings back.
        AdjRRateRequest q = {};
        q.display = display;
        q.ref_freq = hkd_get_ref_freq(info);
        q.timing = mode;
        ovl_adjrrate(info, &q);
        hki_printf(kTrace, "dtoClockType = 0x%lx\n", static_cast<unsigned long>(mode->dtoClockType));
        const uint32_t cls = disp_mode_kind(mode);
        nominal = cls >= 1 && cls <= 3 ? mode->ulDclkHz : mode->ulNominalHz;
        present = q.frequency;
        ppm = ppm64(present, nominal);

        // The history: newest last, at most 16.
        const int32_t target = static_cast<int32_t>(r.TargetPhase);
        const int32_t e =
            static_cast<int32_t>((1000LL * (10LL * (ph.line - target) + (10LL * ph.pixel) / width)) / total);
        if (r.HistoryCount < OVL_PHASE_HISTORY) ++r.HistoryCount;
        std::memmove(r.History, r.History + 1, sizeof r.History - sizeof r.History[0]);
        r.History[OVL_PHASE_HISTORY - 1] = e;

        if (r.TwoDisplayMode) {
          r.Locked = 1;
          int32_t next = half;
          if (ph.line > half + 2 * band || ph.line < half - 2 * band) {
            r.HistoryCount = 0;
            next = ph.line >= half - 2 * band ? ph.line - band - 2 : ph.line + band + 2;
          }
          if (next != target) {
            const int32_t rt = ref < HKD_DISPLAYS ? static_cast<int32_t>(g_ovl_clock_pull[ref].TargetPhase) : half;
            hkd_service_ops()->vc_update_dz(info, index, display, static_cast<uint32_t>(target + rt - half));
            r.TargetPhase = static_cast<uint32_t>(next);
          }
        } else if (!r.Locked) {
          r.Locked = 1;
          // Without a lock the present phase becomes the target, so no large correction is needed.
          // It is kept clear of the frame ends, where the line number wraps: for 625 lines it
          // stays within 13 to 612.
          int32_t t = ph.line;
          r.HistoryCount = 0;
          if (t < band + 1) t = band + 1;
          if (t >= total - band) t = total - band - 1;
          r.TargetPhase = static_cast<uint32_t>(t);
          hkd_service_ops()->vc_update_dz(info, index, display, r.TargetPhase);
        }
        const int32_t m = bands.dead;
        int32_t step = 0;
        if (r.Locked) {
          const int32_t newest = r.History[OVL_PHASE_HISTORY - 1];
          const int32_t previous = r.HistoryCount >= 2 ? r.History[OVL_PHASE_HISTORY - 2] : newest;
          // Ten times the error's change per frame; 100 to 104 over two frames gives 20. Two
          // events in the same frame, or a history just emptied, give 0.
          const int32_t j = frames ? 10 * (newest - previous) / frames : 0;
          step = ovl_clock_step(newest, j, m);
        }
        // Compared with the target as updated above. On one display the next event then picks a
        // new target; the step already computed is still applied.
        if (std::abs(ph.line - static_cast<int32_t>(r.TargetPhase)) > 2 * band) r.Locked = 0;
        step = ovl_clock_limit_step(step, static_cast<int32_t>(ppm), limit);
        if (step) {
          AdjRRateRequest s = {};
          s.display = display;
          s.amount = step;
          s.word5 = 1;
          s.ref_freq = hkd_get_ref_freq(info);
          s.timing = mode;
          ovl_adjrrate(info, &s);
          const int32_t rel = display ? half : 0;
          hki_printf(kTrace, "pppp %ld:%ld:%ld:%ld:%ld:%ld\t%ld\n", static_cast<long>(ph.frame),
                     static_cast<long>(ph.line - rel), static_cast<long>(ph.pixel), static_cast<long>(display),
                     static_cast<long>(total), static_cast<long>(static_cast<int32_t>(r.TargetPhase) - rel),
                     static_cast<long>(r.FieldCounter));
        }
      }
    }
  }

  // The report.
  const uint32_t target_us = disphki_get_27M_ticks(mode, r.TargetPhase) / 27;
  // Ticks of 27 MHz divided by 27 are microseconds.
  const uint32_t last_us = disphki_get_27M_ticks(mode, r.LastSnapshot.latched_line) / 27;
  hki_printf(kTrace, "SetDisplayClock(%08d): DISP%d CAP%d RPHASE %08d(%08d us) LAST AUTOSS %08d(%08d us)\n",
             static_cast<int>(r.FieldCounter), static_cast<int>(display), static_cast<int>(index),
             static_cast<int>(r.TargetPhase), static_cast<int>(target_us),
             static_cast<int>(r.LastSnapshot.latched_line), static_cast<int>(last_us));
  if (ph.event) {
    const uint32_t us = disphki_get_27M_ticks(mode, static_cast<uint32_t>(ph.line)) / 27;
    // The display number fills bits 14 and 15, so display 1 logs 0x7B03.
    hkd_log_SwEvent(info, OVL_PHASE_EVENT | (display & 3u) << 14, us);
    hki_printf(kTrace, "DISP%d_EVENT_PHASE DISP %d us\n", static_cast<int>(display), static_cast<int>(us));
    // On a first event both speeds and ppm print as 0, since no frequency has been read yet.
    // SumTotal shows the number of history entries, not a sum.
    hki_printf(kTrace, "DisplayIndex = %ld, OrigSpeed = %lld, PresentSpeed = %lld, SumTotal = %d, ppm = %d\n",
               static_cast<long>(display), static_cast<long long>(nominal), static_cast<long long>(present),
               static_cast<int>(r.HistoryCount), static_cast<int>(ppm));
  }
  return 0;
}
