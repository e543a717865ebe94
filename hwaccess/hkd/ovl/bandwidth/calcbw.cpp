// The request interval of an overlay read or a loopback pass and the
// line-buffer width factor.
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"

#include <algorithm>

#include "hwaccess/hkd/dbg/hkd_dbg.h"

namespace {

constexpr char kFile[] = "hkd/ovl/calcbw";

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

uint32_t ceil_lines(uint32_t inc) { return (inc + 4095) / 4096; }

}  // namespace

void ovlhki_CalculateRequestInterval(OvlReqIntervalParams* p) {
  if (p == nullptr) return;
  // Format figures and request size.
  uint32_t bpp = 2;
  uint32_t bytes_x10 = 20;
  const bool planar = p->ulSurfaceFormat == 13 || p->ulSurfaceFormat == 16;
  if (p->ulSurfaceFormat == 6) {
    bpp = 4;
    bytes_x10 = 40;
  } else if (planar) {
    bpp = 1;
    bytes_x10 = p->bUVSameHeight ? 20 : 15;
  }
  const uint32_t req = p->bLargeRequest ? 128 : 32;
  const uint32_t max = p->bLargeRequest ? 2047 : 255;

  // Source lines read per output line, and the summed increment.
  uint32_t lines = 0;
  uint32_t sum_inc = 0;
  if (planar) {
    if (p->bDisableP1 == 0) {
      lines += ceil_lines(p->ulVInc);
      sum_inc += p->ulVInc;
    }
    if (p->bDisableP23 == 0) {
      const uint32_t c = p->bUVSameHeight ? p->ulVInc : p->ulVInc / 2;
      lines += ceil_lines(c);
      sum_inc += c;
    }
  } else {
    lines = ceil_lines(p->ulVInc);
    sum_inc = p->ulVInc;
  }
  if (lines == 0) {
    fail(__LINE__, "ovlhki_CalculateRequestInterval: LinesReqPerDestLineWorstCase = 0, div. by zero!!");
    return;
  }

  // The line in whole 128-pixel units, then in whole requests.
  const uint32_t px_start = p->ulSrcXStart & ~127u;
  const uint32_t px_end = (p->ulSrcXEnd + 128) & ~127u;
  const uint32_t byte_start = px_start * bpp / req * req;
  const uint32_t byte_end = (px_end * bpp + req - 1) / req * req;
  const uint32_t pixels = (byte_end - byte_start) / bpp;
  const uint32_t rpl = bpp * pixels / req + (p->bLargeRequest ? 2 : 0);
  const uint32_t ra = static_cast<uint32_t>((static_cast<uint64_t>(rpl) * sum_inc) >> 12);
  const uint32_t rw = rpl * lines;
  const uint32_t pclk10 = (p->ulPClockHz + 5000) / 10000;
  const uint32_t xclk10 = (p->ulXClockHz + 5000) / 10000;

  uint32_t u = 0, v = 0, w = 0;
  if (p->bLoopback) {
    uint32_t k = 3;
    if (p->ulSraOpSel == 1) {
      k = 1;
    } else if (p->ulSraOpSel == 2) {
      k = 11;
    } else if (p->ulSraOpSel != 0) {
      fail(__LINE__, "Unhandled case.");
    }
    const uint32_t e = p->uwVlbwPitch / 8 + p->uwExtraEolDelay + k;
    uint32_t m = 100;
    if (p->ulWidthFactorX100 > 100) {
      const int32_t grown = (static_cast<int32_t>(p->ulWidthFactorX100) * 75 - 9375) / 100 + 100;
      m = static_cast<uint32_t>(std::max(grown, 100));
    }
    if (pclk10 == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: PCLKInTensOfKHz = 0, div. by zero!!");
      return;
    }
    if (ra == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: RequestsPerLineAvg = 0, div. by zero!!");
      return;
    }
    if (rw == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: RequestsPerLineWorstCase = 0, div. by zero!!");
      return;
    }
    // The worst case in unsigned arithmetic: a line cost below 16 wraps
    // and leaves the limit to the others.
    v = ((p->ulSpacingX16 * (e * m / 100 - 16)) >> 4) * xclk10 / pclk10 - 470;
    v = std::max(v, rw) / rw;
    const int64_t avg =
        ((static_cast<int64_t>(p->ulSpacingX16) * (static_cast<int64_t>(e) - 16)) >> 4) * xclk10 / pclk10;
    u = static_cast<uint32_t>(std::max<int64_t>(avg, 0) / ra);
    const int64_t margin = ((static_cast<int64_t>(p->ulSpacingX16) * (e * 90 / 100)) >> 4) * xclk10 / pclk10;
    w = static_cast<uint32_t>(std::max<int64_t>(margin, 0) / ra);
  } else {
    if (p->uwDispHTotal == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: Param->uwDispHTotal = 0, div. by zero!!");
      return;
    }
    if (pixels == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: PixelsPerLine = 0, div. by zero!!");
      return;
    }
    uint32_t bytes = (p->ulSrcYEnd - p->ulSrcYStart + 1) * pixels * bytes_x10 / 10;
    if (p->ulFieldDivisor != 0) bytes /= p->ulFieldDivisor;
    const uint32_t vtotal = p->uwDispVTotal;
    const uint32_t refresh_x100 =
        vtotal == 0 ? 0 : (((p->ulDispClockHz + 5000) / p->uwDispHTotal) * 100 / vtotal) << p->ulInterlaceShift;
    if (refresh_x100 == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: RefreshRateX100 = 0, div. by zero!!");
      return;
    }
    const uint32_t active_x100000 = (((p->ulDstYEnd - p->ulDstYStart) * 1000 + 1000) / vtotal) * 10000 / refresh_x100;
    if (active_x100000 == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: TimeActiveX100000 = 0, div. by zero!!");
      return;
    }
    const uint32_t bytes_per_ms = bytes * 100 / active_x100000;
    if (bytes_per_ms == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: BytesPerMilliSec = 0, div. by zero!!");
      return;
    }
    const uint32_t line_hz = (vtotal * refresh_x100 / 100) >> p->ulInterlaceShift;
    if (line_hz == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: LineTimeInHz = 0, div. by zero!!");
      return;
    }
    const uint32_t prefetch = line_hz / 3;
    if (prefetch == 0) {
      fail(__LINE__, "ovlhki_CalculateRequestInterval: TimeInPreFetch = 0, div. by zero!!");
      return;
    }
    u = std::min(p->ulXClockHz / bytes_per_ms, 1000000u) * req * 9 / 10000;
    v = ((p->ulXClockHz / p->uwDispHTotal) * (p->uwDispHTotal + p->ulDstXEnd - p->ulDstXStart + 1) / line_hz - 1000) /
        rw;
    const uint32_t weights = (p->ulPrefetchWeight0 + p->ulPrefetchWeight1) * rpl;
    w = weights == 0 ? max : (p->ulXClockHz / prefetch - 2000) / weights;
  }
  p->ulReqInterval = std::min({v, u, w, max});
}

void AutoSetVideoScalerLBRequestInterval(OvlhkiOverlayState* state, LOOP_BACK_OP* pass, const OvlDisplayMode* mode) {
  if (pass->rfv_OV0_REQ_INTERVAL == 0) {
    OvlReqIntervalParams p{};
    p.bLoopback = 1;
    p.ulXClockHz = mode->XCLKInHz;
    p.ulPClockHz = mode->PCLKInHz;
    p.ulVInc = pass->rfv_OV0_V_INC;
    if (pass->rfv_VC_WEAVE_FOUR_FIELDS != 0 && pass->rfv_P1_MAX_LN_IN_PER_LN_OUT != 0 && state->HdmfdActive != 0) {
      p.ulVInc = p.ulVInc * pass->rfv_P1_MAX_LN_IN_PER_LN_OUT / 4;
    }
    p.ulSurfaceFormat = pass->rfv_SURFACE_FORMAT;
    p.ulSrcXStart = pass->rfv_OV0_SOURCE_X_START;
    p.ulSrcXEnd = pass->rfv_OV0_SOURCE_X_END;
    p.bDisableP1 = pass->rfv_VLBW_DISABLE_P1;
    p.bDisableP23 = pass->rfv_VLBW_DISABLE_P23;
    p.ulSraOpSel = pass->rfv_SRA_OP_SEL ? 2 : 0;
    p.uwVlbwPitch = pass->rv_VLBW_PITCH;
    p.uwExtraEolDelay = pass->rfv_VLBW_EXTRA_EOL_DELAY;
    p.ulSpacingX16 = pass->rfv_VLBW_SPACING_M1 * 16u + pass->rfv_VLBW_SPACING_M1_LSB + 16;
    p.ulWidthFactorX100 = ovlhki_calcbw_width_factor(pass, 100);
    p.bUVSameHeight = pass->UV_Y_Same_Height;
    ovlhki_CalculateRequestInterval(&p);
    pass->rfv_OV0_REQ_INTERVAL = p.ulReqInterval;
  }
  if (pass->rfv_OV0_REQ_INTERVAL < 1 || pass->rfv_OV0_REQ_INTERVAL > 255) {
    fail(__LINE__, "OVx_REQ_INTERVAL doesn't seem to be reasonable");
  }
}

uint32_t ovlhki_calcbw_width_factor(const LOOP_BACK_OP* pass, uint32_t a) {
  if (pass->rfv_LB_ADV_MODE_EN == 0) return a;
  const bool planar = pass->rfv_SURFACE_FORMAT == 13 || pass->rfv_SURFACE_FORMAT == 16;
  if (pass->rfv_VLBW_DISABLE_P1 != 0 && planar) {
    const uint32_t l = pass->rfv_P23_LB_LINE_LENGTH;
    if (l == 0) {
      fail(__LINE__, "**** CalcMinSpacing_Parallel: Pass->rfv_P23_LB_LINE_LENGTH is ZERO ****\n");
      return a;
    }
    return a * pass->rfv_P23_LB_WRAP_LENGTH * 2 / l;
  }
  const uint32_t l = pass->rfv_P1_LB_LINE_LENGTH;
  if (l == 0) {
    fail(__LINE__, "**** CalcMinSpacing_Parallel: Pass->rfv_P1_LB_LINE_LENGTH is ZERO ****\n");
    return a;
  }
  return a * pass->rfv_P1_LB_WRAP_LENGTH / l;
}
