// Dynamic contrast per field: the histogram window of a source, the
// read-back of both field histograms, the choice (or merge) of the one that
// matches the field shown, one analysis a field with the saved analysis
// reused by fields without their own, and the analysed or the user curve
// written to the unit.
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ic/hki_ic.h"

namespace {

constexpr char kFile[] = "hkd/ic/ic_pcdc";
constexpr uint32_t kTrace = 0x20000400;
constexpr uint32_t kNote = 0x40000400;
constexpr uint32_t kWarning = 0x60000400;
constexpr uint32_t kError = 0x80000400;
constexpr uint32_t kSourceCapture = 20;
constexpr uint32_t kSourceDecoder = 21;
constexpr uint32_t kProgressiveLeft = 500;  // 5 % of the source width

HkiIcUnit* unit_of(uint32_t ic) { return ic >= 1 && ic <= kHkiIcUnits ? &g_hki_ic.unit[ic - 1] : nullptr; }
uint32_t hist_unit(const HkiIcUnit& u) { return u.overlay == 1 ? 1u : 0u; }

uint32_t library_result(const char* routine, int r) {
  if (r == 0) {
    hki_printf(kNote, "Call to %s suceeded.\n", routine);
    return 0;
  }
  hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, hki_format("%s failed with %d.", routine, r));
  hki_printf(kError, "Error: %s failed with %d.\n", routine, r);
  return HkiIc_LibraryFailure(r);
}

HFW_IC_HISTOGRAM* record(uint32_t* exchange, uint32_t at) { return reinterpret_cast<HFW_IC_HISTOGRAM*>(exchange + at); }

void print_bins(const char* field, const HFW_IC_HISTOGRAM& h) {
  for (uint32_t row = 0; row < 4; ++row) {
    const uint32_t* b = h.bins + 8 * row;
    hki_printf(kTrace, "  Bins[%s].YCountBins[%2d:%2d] = %7d %7d %7d %7d %7d %7d %7d %7d\n", field,
               static_cast<int>(8 * row), static_cast<int>(8 * row + 7), static_cast<int>(b[0]), static_cast<int>(b[1]),
               static_cast<int>(b[2]), static_cast<int>(b[3]), static_cast<int>(b[4]), static_cast<int>(b[5]),
               static_cast<int>(b[6]), static_cast<int>(b[7]));
  }
  hki_printf(kTrace, "  Bins[%s].PkWh=%4lu PkBk=%4lu ValidMask=%08lx PicID=%lu BufNum=%lu\n", field,
             static_cast<unsigned long>(h.maxLevel), static_cast<unsigned long>(h.minLevel),
             static_cast<unsigned long>(h.overflow), static_cast<unsigned long>(h.collector),
             static_cast<unsigned long>(h.fieldId));
}

uint32_t write_curve(tag_HKD_DEVICE_INFO* info, const HkiIcUnit& u, const uint32_t* curve) {
  HFW_IC_DC_SEGMENT segments[16];
  for (uint32_t i = 0; i < 16; ++i) segments[i] = {curve[i], curve[i + 16]};
  return library_result("HfwIcdc_WritePiecewiseCurve", HfwIcdc_WritePiecewiseCurve(info, u.overlay, segments));
}

}  // namespace

// The one place a custom analysis could take over; none is linked in, so the
// library's runs.
int HfwIcdc_HistogramAnalysisWrapper(tag_HKD_DEVICE_INFO* info, uint32_t unit, const HFW_IC_HISTOGRAM* histogram,
                                     HFW_IC_DC_RESULT* output) {
  return HfwIcdc_HistogramAnalysis(info, unit, histogram, output);
}

uint32_t HkiIc_DcHistogramSetup(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t source, uint32_t instance,
                                const HkiIcSourceWindow* window, uint32_t field_code, uint32_t decimation,
                                uint32_t progressive) {
  HkiIcUnit* u = unit_of(ic);
  if (!u || !window) return 0;
  HFW_IC_HIST_SETUP& h = u->hist_setup;
  std::memset(&h, 0, sizeof h);
  if (source != kSourceCapture && source != kSourceDecoder) {
    hki_assert(
        0x68000000, kFile, __LINE__,
        hki_format("IC%d HkiIc_DcSetup Invalid Source Name %d.", static_cast<int>(ic), static_cast<int>(source)));
    source = kSourceDecoder;
  }
  h.inputSel = source == kSourceCapture ? (instance ? 2u : 0u) : (instance ? 3u : 1u);
  const uint32_t x = window->x, y = window->y, w = window->width, ht = window->height;
  const uint32_t left = progressive && u->window[0] < kProgressiveLeft ? kProgressiveLeft : u->window[0];
  h.vStart = y + ht * u->window[1] / 10000;
  h.vEnd = y + ht * u->window[3] / 10000 - 1;
  h.hStart = x + w * left / 10000;
  h.hEnd = x + w * u->window[2] / 10000 - 1;
  h.picId = field_code;
  h.hScale = decimation;
  hki_printf(kTrace, "HkiIc_DcHistogramSetup (IC%d) InputSel=%d SWin=(%d,%d,%d,%d) Win=(%d,%d,%d,%d) PicID=%d\n",
             static_cast<int>(ic), static_cast<int>(h.inputSel), static_cast<int>(y), static_cast<int>(x),
             static_cast<int>(ht), static_cast<int>(w), static_cast<int>(h.vStart), static_cast<int>(h.vEnd),
             static_cast<int>(h.hStart), static_cast<int>(h.hEnd), static_cast<int>(h.picId));
  HFW_IC_HIST_SETUP copy = h;  // the library may move a decimated window's edges in its own copy
  return library_result("HfwIcdc_SetHistogramSetup", HfwIcdc_SetHistogramSetup(info, hist_unit(*u), &copy));
}

uint32_t HkiIc_DcReadHistogram(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t* exchange) {
  HkiIcUnit* u = unit_of(ic);
  if (!u || !exchange) return 11;
  exchange[kHkiIcXBinsRead] = 1;
  HFW_IC_HISTOGRAM* top = record(exchange, kHkiIcXTop);
  HFW_IC_HISTOGRAM* bottom = record(exchange, kHkiIcXBottom);
  const int r = HfwIcdc_ReadbackHistogram(info, hist_unit(*u), u->readback, top, bottom);
  if (r == 0) {
    u->last[0] = *top;
    u->last[1] = *bottom;
  } else {
    hki_printf(kError, "Error: HfwIcdc_ReadbackHistogram failed with %d.\n", r);
    hki_printf(kError, "HkiIc_DcReadHistogram failed %d\n", r);
    exchange[kHkiIcXBinsRead] = 0;
  }
  hki_printf(kTrace, "HkiIc_DcReadHistogram (IC%d)\n", static_cast<int>(ic));
  print_bins("T", *top);
  print_bins("B", *bottom);
  return r == 0 ? 0 : HkiIc_LibraryFailure(r);
}

uint32_t HkiIc_DcAnalyze(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t* exchange, uint32_t field_seq) {
  HkiIcUnit* u = unit_of(ic);
  if (!u || !exchange) return 11;
  uint32_t result = 0;
  hki_printf(kTrace, "HkiIc_DcAnalyze(IC%d; OVL%d): bBinsRead=%d BinsAn=%d nFieldSeq=%d\n", static_cast<int>(ic),
             static_cast<int>(u->overlay), static_cast<int>(exchange[kHkiIcXBinsRead]),
             static_cast<int>(exchange[kHkiIcXAnalysed]), static_cast<int>(field_seq));
  if (exchange[kHkiIcXBinsRead] && (exchange[kHkiIcXFieldSeq] & field_seq) != field_seq) {
    HFW_IC_HISTOGRAM* h[2] = {record(exchange, kHkiIcXTop), record(exchange, kHkiIcXBottom)};
    uint32_t n = field_seq == 2 ? 1 : 0;
    hki_printf(kTrace, "nBin=%d ValidMask=[%d,%d] PicID=[%d,%d]\n", static_cast<int>(n),
               static_cast<int>(h[0]->overflow), static_cast<int>(h[1]->overflow), static_cast<int>(h[0]->collector),
               static_cast<int>(h[1]->collector));
    if (h[n]->overflow == 0 && h[1 - n]->overflow != 0) {
      hki_printf(kWarning,
                 "Warning: Histogram bins do not match input field sequence, using the opposite histogram bin.\n");
      n = 1 - n;
    }
    if (field_seq == 3 && h[0]->collector == 1 && h[1]->collector == 2) {
      HfwIcdc_AddBins(info, h[0], h[1]);
      hki_printf(kWarning, "Warning: Histogram bins [%d %d] do not match FRAME Field Sequence\n",
                 static_cast<int>(h[0]->collector), static_cast<int>(h[1]->collector));
    }
    bool failed = false;
    if (h[n]->overflow != 0) {
      HFW_IC_DC_RESULT out;
      std::memcpy(&out, exchange + kHkiIcXOutput, sizeof out);
      out.curveBuffer = nullptr;  // the exchange carries the 16-segment curve only
      const int r = HfwIcdc_HistogramAnalysisWrapper(info, hist_unit(*u), h[n], &out);
      result = library_result("HfwIcdc_HistogramAnalysisWrapper", r);
      failed = r != 0;
      if (!failed) std::memcpy(exchange + kHkiIcXOutput, &out, sizeof out);
    }
    if (!failed) {
      exchange[kHkiIcXAnalysed] = 1;
      std::memcpy(u->saved, exchange + kHkiIcXOutput, sizeof u->saved);
      u->analysis_valid = 1;
      u->analysed_field = n;
      exchange[kHkiIcXFieldSeq] |= h[n]->collector != 0 ? field_seq : 3u;
    }
  }
  if (exchange[kHkiIcXAnalysed] == 0 && u->analysis_valid) {
    std::memcpy(exchange + kHkiIcXOutput, u->saved, sizeof u->saved);
    exchange[kHkiIcXAnalysed] = 1;
  }
  return result;
}

uint32_t HkiIc_DcApplyHistogram(tag_HKD_DEVICE_INFO* info, uint32_t ic, const uint32_t* exchange) {
  HkiIcUnit* u = unit_of(ic);
  if (!u || !exchange) return 11;
  const uint32_t* out = exchange + kHkiIcXOutput;
  const uint32_t* curve = out + kHkiIcOutCurve;
  hki_printf(kTrace, "HkiIc_DcApplyHistogram(IC%d;%d) BinsAn=%d En=%d Prob=%d PkW=%d PkB=%d\n", static_cast<int>(ic),
             static_cast<int>(u->overlay), static_cast<int>(exchange[kHkiIcXAnalysed]),
             static_cast<int>(u->analysed_curve_mode), static_cast<int>(out[0]), static_cast<int>(out[1]),
             static_cast<int>(out[2]));
  for (uint32_t row = 0; row < 4; ++row) {
    const uint32_t* c = curve + 4 * row;
    hki_printf(kTrace, "  Curve[%2d:%2d] = %7d+%7d %7d+%7d %7d+%7d %7d+%7d\n", static_cast<int>(4 * row),
               static_cast<int>(4 * row + 3), static_cast<int>(c[0]), static_cast<int>(c[16]), static_cast<int>(c[1]),
               static_cast<int>(c[17]), static_cast<int>(c[2]), static_cast<int>(c[18]), static_cast<int>(c[3]),
               static_cast<int>(c[19]));
  }
  if (!exchange[kHkiIcXAnalysed]) {
    if (!exchange[kHkiIcXBinsRead]) return 0;
    hki_printf(kNote, "IC%d HkiIc_DcApplyHistogram called with unanalyzed Histogram.", static_cast<int>(ic));
    return 11;
  }
  if (!u->analysed_curve_mode) return 0;
  return write_curve(info, *u, curve);
}

uint32_t HkiIc_DcApplyUserCurve(tag_HKD_DEVICE_INFO* info, uint32_t ic) {
  HkiIcUnit* u = unit_of(ic);
  if (!u) return 11;
  if (u->analysed_curve_mode || !u->user_curve_valid) return 0;
  return write_curve(info, *u, u->user_curve);
}

uint32_t HkiIc_DcResetAnalysis(tag_HKD_DEVICE_INFO* info, uint32_t ic) {
  HkiIcUnit* u = unit_of(ic);
  if (!u) return 11;
  const int r = HfwIcdc_ResetAnalysisState(info, hist_unit(*u));
  u->analysis_valid = 0;
  return library_result("HfwIcdc_ResetAnalysisState", r);
}

uint32_t HkiIc_HistEnable(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t on) {
  uint32_t now = 0;
  int r = HfwIcHistogramCollectionMode_IsEnabled(info, overlay, &now);
  if (r == 0 && (now != 0) == (on != 0)) return 0;
  r = HfwIcHistogramCollectionMode_Enable(info, overlay, on);
  if (r == 0) return 0;
  hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, hki_format("HfwIcHistogramCollectionMode_Enable failed with %d.", r));
  return HkiIc_LibraryFailure(r);
}

uint32_t HkiIc_IsDcEnabled(tag_HKD_DEVICE_INFO* info, uint32_t ic) {
  HkiIcUnit* u = unit_of(ic);
  if (!u) return 0;
  uint32_t on = 0;
  if (HfwIcdc_IsEnabled(info, u->overlay, &on) != 0) on = 0;
  hki_printf(kTrace, "HkiIc_IsDcEnabled(IC%d; OVL%d) = %d\n", static_cast<int>(ic), static_cast<int>(u->overlay),
             static_cast<int>(on));
  return on;
}
