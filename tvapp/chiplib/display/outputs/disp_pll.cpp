// The display's pixel PLLs: the set routine every output mode calls, the
// refresh-based variant, the external spread-spectrum clock device and
// display 1 driven from an external pixel clock.
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispreg;
using namespace dispio;

namespace {

// Goes into bits 16-20 of PPLL_REF_DIV when an external clock is given up.
constexpr uint32_t kRefSourceCrystal = 1;
// Bit 15 lies below that field, so it is ORed into the value written and has no place in the clear
// mask.
constexpr uint32_t kPllUpdate = 1u << 15;

// PCLK_SELECT for the pixel clock of a mode: mode 54 takes the secondary
// PLL's path (0xFF), any other the primary's (bits 0-4, 6, 7 := 0x0A).
void select_pixel_clock(uint32_t chip, uint32_t mode) {
  if (mode == HWL_VIDEO_FMT_NTSC_M) {
    shared_pll_rmw(chip, PCLK_SELECT, 0, 0xFF);
  } else {
    // The clear mask 0xDF leaves bit 5 out: coming from mode 54 the low byte goes from 0xFF to
    // 0x2A, not to 0x0A.
    shared_pll_rmw(chip, PCLK_SELECT, 0xDF, 0x0A);
  }
}

// The request words both set routines share.
void fill_request(DispPllRequest* q, uint32_t pll, uint32_t secondary, uint32_t reference, uint32_t target) {
  // Words not set here keep the zero of the caller's "= {}". The callers add their own words after
  // this call, because some of them replace a value set here.
  q->A(0) = reference;
  q->A(4) = pll;
  q->A(20) = 1;  // wait for lock
  q->A(112) = secondary;
  q->A(128) = target;
  q->B(0) = reference;
  q->B(4) = pll;
  q->B(8) = target;
  q->B(20) = secondary;  // the PLL's output tap
  q->B(32) = 1;
  // A default that Disp_SetPixelPllExternal overwrites with 0.
  q->B(40) = 1;
  q->B(44) = 1;
  q->B(52) = 1;
}

uint32_t mode_kind(uint32_t mode) { return DispModeKindOf(DispModeWord(mode)); }

}  // namespace

// Fills a request, checks the external device's limit, then writes the post dividers, the PLL and
// the clock selection under the lock. A refused frequency returns HWL_ERROR_BAD_PARAMETER before
// any state or register changes; a failed PLL call returns HWL_ERROR_CORE_DRIVER after the
// dividers and the selection have been written.
int Disp_SetPixelPll(DispInstance* instance, uint32_t frequency) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const bool secondary = st->mode_index == HWL_VIDEO_FMT_NTSC_M || st->display == 2;
  const uint32_t pll = secondary ? 2 : 1;
  DispPllRequest q = {};
  // The PLL is asked for twice the pixel clock: 148500000 Hz gives a target of 297000000. The
  // product is 32 bits wide, so frequency has to stay below 2^31.
  fill_request(&q, pll, secondary ? 1 : 0, VyrCore_GetXtalFreq(), 2 * frequency);
  q.B(24) = st->output_format;
  // The condition is the OR of both flags: external or internal spread alone is enough to give 1.
  q.B(64) = st->ext_spread_on || st->int_spread[0] ? 1 : 0;

  // The external device cannot follow a faster clock: refused with
  // nothing changed.
  if (st->ext_spread_on && frequency > kDispExtSpreadLimit) {
    Hwl_DebugPrint(HWL_DISP, 3, "Error: could not set pll to frequency %ld with external spread spectrum device.\n",
                   static_cast<long>(frequency));
    return HWL_ERROR_BAD_PARAMETER;
  }
  // Recorded before the PLL call and whatever its outcome, unlike last_pixel_frequency, which
  // follows a success.
  if (has_wave_generator(st->device_word)) st->wave_gen_pixel_frequency = frequency;

  // Disp_SetExternalSpreadSpectrum calls in here with its own guard on the same instance still
  // held, so the lock has to nest.
  DispMutexGuard lock(instance);
  // Each PLL owns three consecutive selectors: 2 to 4 for PLL 1, 5 to 7 for PLL 2.
  const uint32_t first = pll == 1 ? 2 : 5;
  for (uint32_t selector = first; selector < first + 3; ++selector) {
    VyrCore_PllSetPostDivider(static_cast<int>(chip), selector, 2);
  }
  // The result is held back rather than returned at once, because the clock selection below is
  // made on failure too.
  const int r = VyrCore_PllSet(static_cast<int>(chip), q.a, q.b, q.c);
  if (r == 0) st->last_pixel_frequency = frequency;
  select_pixel_clock(chip, st->mode_index);
  if (r != 0) {
    Hwl_DebugPrint(HWL_DISP, 3, "Error: could not set pll rc = 0x%08x\n", static_cast<unsigned>(r));
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// Runs the PLL from an outside reference on behalf of Disp_SetExternalPixelClock. The target is
// the plain pixel frequency, not its double, and last_pixel_frequency is left alone. If the PLL
// call fails, the post dividers and the clock routing are not touched.
int Disp_SetPixelPllExternal(DispInstance* instance, uint32_t source, uint32_t reference, uint32_t frequency) {
  DispState* st = instance->state;
  const bool display2 = st->display == 2;
  const uint32_t pll = st->mode_index == HWL_VIDEO_FMT_NTSC_M || display2 ? 2 : 1;
  DispPllRequest q = {};
  // The PLL service computes the dividers from the request's reference
  // and target: the external clock's frequency and the pixel frequency.
  fill_request(&q, pll, display2 ? 1 : 0, reference, frequency);
  q.B(16) = source;
  q.B(24) = st->output_format;
  // Has to follow fill_request, which puts 1 here.
  q.B(40) = 0;
  q.B(64) = st->ext_spread_on ? 1 : 0;

  DispMutexGuard lock(instance);
  if (VyrCore_PllSet(0, q.a, q.b, q.c) != 0) return HWL_ERROR_CORE_DRIVER;
  if (!display2) {
    // Covers the selectors of both PLLs, 2 to 4 and 5 to 7, and comes after the PLL is set, the
    // reverse of Disp_SetPixelPll.
    for (uint32_t selector = 2; selector <= 7; ++selector) VyrCore_PllSetPostDivider(0, selector, 2);
  }
  pll_rmw(0, kPll1Control, bit(13), 0);
  shared_pll_rmw(0, PCLK_SELECT, 0xDF, 0x0A);
  return HWL_OK;
}

int Disp_SetPllForRefresh(DispInstance* instance, uint32_t mode) {
  // The refresh rate is the six-bit field at bit 24 of the mode word: 0x3C000000 yields 60. Any
  // other value takes the second branch.
  if (((DispModeWord(mode) >> 24) & 0x3F) == 60) {
    Hwl_DebugPrint(HWL_DISP, 5, "dispvr2 Disp_SetPLL HWL_VIDFMT_REFRESH from is 60\n");
    return Disp_SetPixelPll(instance, 148648500);
  }
  Hwl_DebugPrint(HWL_DISP, 5, "dispvr2 Disp_SetPLL HWL_VIDFMT_REFRESH from is 59.94\n");
  return Disp_SetPixelPll(instance, 148500000);
}

// The mode argument supplies the refresh rate for the PLL and nothing else; the mode then set
// again is the instance's current mode_index. A PLL failure returns before the mode is touched.
int HwlDisp_SetPLL(HWL_HANDLE handle, uint32_t mode) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (mode == HWL_VIDEO_FMT_DVI_XXXXxXXXXP) return HWL_ERROR_BAD_PARAMETER;
  const int r = Disp_SetPllForRefresh(instance, mode);
  if (r != HWL_OK) return r;
  return Disp_SetModeWorker(instance, instance->state->mode_index, nullptr);
}

// ---- The external spread-spectrum device ---------------------------------------------------------

namespace {

enum class SpreadCase { kA, kB, kOff };  // A: on, the display side; B: on, the device side

// The pixel frequency the mode needs with the device (0: no PLL change);
// 25 or 0x9000002 for a mode the device does not serve.
int spread_frequency(uint32_t mode, SpreadCase c, uint32_t custom, uint32_t* hz) {
  const bool a = c == SpreadCase::kA;
  switch (mode) {
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 81:
    case 82:
    case 83:
    case 86:
    case 88:
    case 102:
    case 108:
    case 109:
    case 110:
    case 111: return HWL_ERROR_NOT_IN_THIS_MODE;
    case 19:
    case 89: *hz = 130000000; return HWL_OK;
    // A result of 0 tells the caller to leave the PLL alone, which is what cases B and off get. In
    // case A a custom frequency of 74250000 gives 148500000.
    case 22: *hz = a ? 2 * custom : 0; return HWL_OK;
    case 79:
    case 80:
    case 97:
    case 98: *hz = 148500000; return HWL_OK;
    // Case A runs at half the rate of the other two cases; modes 105, 122, 123, 134 and 135 follow
    // the same pattern.
    case 87: *hz = a ? 99000000 : 198000000; return HWL_OK;
    case 90: *hz = 157500000; return HWL_OK;
    case 91:
    case 92:
    case 93: *hz = 109000000; return HWL_OK;
    case 94: *hz = 139216000; return HWL_OK;
    // Without the device these three run at their own panel clocks.
    case 95: *hz = a ? 86297700 : c == SpreadCase::kB ? 172595400 : 170766000; return HWL_OK;
    case 101: *hz = c == SpreadCase::kOff ? 170595400 : 86297700; return HWL_OK;
    case 104: *hz = 170595400; return HWL_OK;
    case 20:
    case 23:
    case 78:
    case 96: *hz = 148351600; return HWL_OK;
    case 103: *hz = 129861700; return HWL_OK;
    case 105: *hz = a ? 85383000 : 170766000; return HWL_OK;
    case 106: *hz = 129861688; return HWL_OK;
    case 107: *hz = 129991680; return HWL_OK;
    case 122: *hz = a ? 80012707 : 160025414; return HWL_OK;
    case 123: *hz = a ? 80092800 : 160185600; return HWL_OK;
    case 134: *hz = a ? 82000000 : 164000000; return HWL_OK;
    case 135: *hz = a ? 85420000 : 170840000; return HWL_OK;
    default: return HWL_DISP_ERROR_NOT_IN_MODE;
  }
}

// The first entry is the strap the device side requires. The display side requires all five to be
// clear, so one board cannot pass both tests.
constexpr uint32_t kDisplaySideStraps[] = {0x11000101, 0x11010101, 0x11020101, 0x11030101, 0x11040101};

}  // namespace

// Switches the device and records its state, checks the straps, picks the frequency for the
// requested mode, sets the PLL through Disp_SetPixelPll, then adjusts dividers and reapplies the
// output state. Two modes are tested: the current one must be of kind 656 or DVI, the requested
// one of kind DVI.
int Disp_SetExternalSpreadSpectrum(DispInstance* instance, const DispExtSpreadRequest* request) {
  if (!request) return HWL_ERROR_NULL_POINTER;
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  st->wave_gen_request = 0;
  const uint32_t kind = mode_kind(st->mode_index);
  if ((st->device_word != 0x2486A && st->device_word != 0x2486B) || st->display != 1 ||
      (kind != kDispKind656 && kind != kDispKindDvi) || (request->device_type != 3 && request->device_type != 5)) {
    return HWL_ERROR_NOT_SUPPORTED;
  }
  if (mode_kind(request->mode) != kDispKindDvi) return HWL_DISP_ERROR_NOT_IN_MODE;

  DispMutexGuard lock(instance);
  const bool on = request->on != 0;
  write_field(chip, kExtSpreadDevice, 0, 1, on);
  // Bit 31 is the inverse of the device switch at this point; case A rewrites it further down.
  write_field(chip, DTO0_VCLK_DENOMIN, 31, 1, !on);
  // Must be set before the PLL call, since Disp_SetPixelPll reads it for the frequency limit and
  // for the request's spread word.
  st->ext_spread_on = on;
  st->ext_spread_device = request->device_type;

  const int c = static_cast<int>(chip);
  if (request->device_side) {
    if (!VyrCore_TestStrapField(c, 0x11000101)) return HWL_DISP_ERROR_NO_OUTPUT;
    clear_bits(chip, FP2_GEN_CNTL, bit(27));
  } else {
    for (uint32_t strap : kDisplaySideStraps) {
      if (VyrCore_TestStrapField(c, strap)) return HWL_DISP_ERROR_NO_OUTPUT;
    }
    set_bits(chip, FP2_GEN_CNTL, bit(27));
    clear_bits(chip, kDviOutputControl, bit(7));
  }

  // Off takes precedence over the side, although the side still decided which straps were tested
  // above.
  const SpreadCase which = !on ? SpreadCase::kOff : request->device_side ? SpreadCase::kB : SpreadCase::kA;
  uint32_t hz = 0;
  int r = spread_frequency(request->mode, which, request->custom_frequency, &hz);
  if (r != HWL_OK) return r;
  // Kept until the end, so that the dividers and the output state are still applied when the PLL
  // call fails.
  const int pll_result = hz ? Disp_SetPixelPll(instance, hz) : HWL_OK;
  const uint32_t m = request->mode;
  if (m == 122 || m == 123 || m == 134 || m == 135) {
    // The post divider's copies follow the PLL's P.
    const uint32_t p = get(pll_rd(chip, kPll1Dividers), 27, 5);
    // Outside case A the value sits one bit higher, which doubles it within the field at bit 10: P
    // = 4 is stored as 4 in case A and as 8 otherwise.
    pll_rmw(chip, kPll1PostCopy, mask(10, 6), which == SpreadCase::kA ? put(p, 10, 6) : put(p, 11, 5));
    Hwl_DebugPrint(HWL_DISP, 5, "PPLL_POST_DIV is %ld\n", static_cast<long>(p));
    pll_rmw(chip, kPll1PostCopy, mask(2, 6), put(p, 2, 6));
    Hwl_DebugPrint(HWL_DISP, 5, "PPLL_POST_DIV is %ld\n", static_cast<long>(p));
  }

  if (which == SpreadCase::kA) {
    // The custom frequency decides for every mode in case A: 86000299 or less, 0 included, gives
    // 2, and 86000300 gives 1.
    const uint32_t divider = request->custom_frequency < 86000300 ? 2 : 1;
    VyrCore_PllSetPostDivider(c, 38, divider);
    VyrCore_PllSetPostDivider(c, 39, divider);
    if (divider == 2) Hwl_DebugPrint(HWL_DISP, 5, "inside of dto_enable=1");
    // Replaces the value written when the device was switched: set for divider 2, clear for
    // divider 1.
    write_field(chip, DTO0_VCLK_DENOMIN, 31, 1, divider == 2);
  } else if (which == SpreadCase::kB) {
    VyrCore_PllSetPostDivider(c, 38, 1);
    VyrCore_PllSetPostDivider(c, 39, 2);
  }
  Disp_SetEnableOutput(instance, st->enabled);
  return pll_result;
}

// Active internal spread draws a message but does not stop the call. A null request is caught by
// Disp_SetExternalSpreadSpectrum.
int HwlDisp_ExternalSpreadSpectrum(HWL_HANDLE handle, const DispExtSpreadRequest* request) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (instance->state->int_spread[0]) {
    Hwl_DebugPrint(HWL_DISP, 4, "HwlDisp_ExternalSpreadSpectrum: Internal spread spectrum should be disabled.\n");
  }
  return Disp_SetExternalSpreadSpectrum(instance, request);
}

// ---- An external pixel clock -------------------------------------------------------------------

namespace {

uint32_t round_up_half(double v) {
  // Halves go up: 2.5 becomes 3. The two limits are tested first because converting a double
  // outside the range of uint32_t is undefined.
  return v <= 0.0 ? 0u : v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v + 0.5);
}

}  // namespace

int Disp_SetExternalPixelClock(DispInstance* instance, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                               uint32_t sync, uint32_t offset, DispModeRequest* request) {
  DispState* st = instance->state;
  if (st->device_word == 0x14865 || st->display != 1) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t chip = st->chip;
  const int c = static_cast<int>(chip);
  const bool m4 = is_m4(st->device_word);
  // Copied before record() can overwrite it, as the ratio check needs the reference the PLL runs
  // from now.
  const uint32_t previous_reference = st->ext_pclk_reference;
  // The clock is recorded once it is taken: the timing read-back computes
  // the pixel clock from the recorded reference.
  auto record = [&] {
    st->ext_pclk_reference = frequency;
    st->ext_pclk_settings[0] = polarity_a;
    st->ext_pclk_settings[1] = polarity_b;
    st->ext_pclk_settings[2] = sync;
  };

  DispMutexGuard lock(instance);
  // Frequency 0 gives the external clock up: the crystal becomes the reference again, the clock
  // path is closed and the current mode is set anew. The request argument is used on this path
  // alone.
  if (frequency == 0) {
    record();
    pll_rmw(chip, PPLL_REF_DIV, mask(16, 5), put(kRefSourceCrystal, 16, 5) | kPllUpdate);
    clear_bits(chip, kExtClockPath, bit(5) | bit(4));
    if (m4) {
      pll_rmw(chip, kExtClockInputM4, 0, bit(25));
    } else {
      pll_rmw(chip, kExtClockInput, 0, bit(11));
    }
    return Disp_SetModeWorker(instance, st->mode_index, request);
  }

  // The external clock must be close to an integer ratio of 2 to 16 of
  // the PLL's present output.
  const double p = VyrCore_GetPClk(c, 1, previous_reference);
  // With a present clock of 148500000 and an external one of 74250000, r is 4, n is 2 and m is 4.
  const double r = 2.0 * p / frequency;
  const uint32_t n = round_up_half(r / 2.0);
  const uint32_t m = round_up_half(r);
  // The 5% window around m = 2 reaches 2.1, so r = 2.2 is refused. A present clock of 0 gives m =
  // 0 and is refused by the lower bound.
  if (r < 0.95 * m || r > 1.05 * m || m < 2 || m > 16) return HWL_DISP_ERROR_CLOCK_RATIO;
  record();

  // The output stops while the clock changes.
  Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, bit(16), 0);
  VyrCore_Sleep(1);
  clear_bits(chip, DTO0_VCLK_DENOMIN, bit(31));
  VyrCore_Sleep(1);
  Disp_SetEnableOutput(instance, 0);

  if (m4) {
    // A polarity of 0 sets its bit. Here b sits below a; the other devices' register has them the
    // other way round.
    const uint32_t input = bit(16) | bit(25) | bit(26, !polarity_b) | bit(27, !polarity_a) | bit(28, sync != 0);
    pll_rmw(chip, kExtClockInputM4, mask(16, 4) | mask(24, 5), input);
    pll_rmw(chip, kExtClockInput, bit(15), 0);
    // This family gets half the external frequency as reference: 148500000 is passed as 74250000,
    // with the full rate as target.
    Disp_SetPixelPllExternal(instance, 2, frequency / 2, frequency);
  } else {
    const uint32_t input = bit(4) | bit(8, !polarity_a) | bit(9, !polarity_b) | bit(10, sync != 0);
    // Bits 3 to 11 are replaced as a whole, which also clears bit 11, the bit set when the clock
    // is given up.
    pll_rmw(chip, kExtClockInput, mask(3, 9), input);
    Disp_SetPixelPllExternal(instance, 2, frequency, frequency);
  }
  VyrCore_Sleep(10);
  // Keeps the recorded reference in step with the halved one given to the PLL.
  if (m4 && st->mode_index == HWL_VIDEO_FMT_DVI_XXXXxXXXXP) st->ext_pclk_reference /= 2;

  // CRTC0 re-timed for the external clock.
  const uint32_t interlaced = rd(chip, CRTC_GEN_CNTL) & 1;
  const uint32_t h_total = get(rd(chip, CRTC_TOTAL), 0, 14) + 4 * interlaced;
  // The written total is 4 more than h_total, which already carries 4 when interlaced: 1124
  // becomes 1128, or 1132 interlaced.
  write_field(chip, CRTC_TOTAL, 0, 14, h_total + 4);
  uint32_t d = sync ? 0 : get(rd(chip, CRTC_V_SYNC_STRT_WID), 16, 6);
  // A sync width of 5 gives 7, or 22 when interlaced. Start and end both move by d, so the window
  // keeps its height; both must be at least d or the subtraction wraps.
  d = interlaced ? 2 * d + 12 : d + 2;
  for (uint32_t reg : {CRTC_ACTV_WIN_Y_X_START, CRTC_ACTV_WIN_Y_X_END}) {
    write_field(chip, reg, 16, 11, get(rd(chip, reg), 16, 11) - d);
  }
  const uint32_t h_sync = get(rd(chip, CRTC_H_SYNC_STRT_WID), 16, 11);
  // The division truncates: n = 3 contributes 7. With h_sync 44, n 2 and offset 0 the start is 44
  // + 5 + 113 = 162.
  const uint32_t start = h_sync + (5 * n) / 2 + (st->interlaced_output ? 2 * offset : offset) + 113;
  // From a total of 1124 this gives 1127, one less than the total just written, or 1122 when
  // interlaced, where the result is forced even.
  const uint32_t line = interlaced ? (h_total - 6) & ~1u : h_total + 3;
  rmw(chip, CRTC0_BACKEND_INIT_CNTL, mask(0, 14) | mask(16, 11) | bit(29),
      put(start, 0, 14) | put(line, 16, 11) | bit(29, interlaced != 0));

  // The restart brings back bit 31 and the output first; bit 16 of CRTC_GEN_CNTL, the first thing
  // cleared, is the last thing set.
  set_bits(chip, DTO0_VCLK_DENOMIN, bit(31));
  Disp_SetEnableOutput(instance, 1);
  set_bits(chip, kExtClockPath, bit(5));
  set_bits(chip, kExtClockPath, bit(4));
  // Drops the input bit that the M4 setup raised, now that the clock path is open.
  pll_rmw(chip, kExtClockInputM4, bit(25), 0);
  set_bits(chip, kDviOutputControl, bit(14));
  set_bits(chip, kDviOutputControl, bit(15));
  Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(16));
  return HWL_OK;
}
