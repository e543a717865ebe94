// Dynamic-contrast hardware control: the enable bit, each IC's histogram
// collector (set-up, and read-back through the bin-select protocol), the
// contrast set-up registers, the analysis set-ups and the curve registers.
#include <cstring>
#include <initializer_list>

#include "hwaccess/hfw/ic/hfw_icdc.h"

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// One slot per IC, zero-filled until HfwIcdc_SetAnalysisSetup or HfwIcdc_ResetAllSetSetups stores
// into it, so one of them has to run before HfwIcdc_HistogramAnalysis has a usable set-up.
HFW_IC_DC_SETUP g_setup[2];
// Kept as the caller gave it, not reduced to 0 or 1. Non-zero makes HfwIcdc_ResetAllSetSetups
// leave the contrast registers alone, and the value stands in for the enable flag in the analysis
// while dynamic contrast is off.
uint32_t g_collection_mode = 0;

constexpr uint32_t kControlSettleReads = 34;
// Bit 28 of the measured-count register; it decides which of the two count checks in
// HfwIcdc_ReadbackHistogram applies.
constexpr uint32_t kComplete = 1u << 28;
constexpr uint32_t kCount23 = 0x7FFFFFu;

// Does no range check: the public functions reject ic above 1 before they form an address.
uint32_t at(uint32_t reg, uint32_t ic) { return reg + HFW_ICDC_HIST_STRIDE * ic; }

int enable(Dev* dev, uint32_t engine, uint32_t on) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  // Cleared on switching off as well as on, so whoever wants the alternative mode must set it
  // after this call.
  g_IcdcAlternativeMode = 0;
  // Only bit 0 of `on` counts: 3 switches on, 2 switches off.
  hfw_reg_write_field(dev, HFW_ICDC_ENABLE_REG, 1, 1, on & 1u);
  return HFW_ICDC_OK;
}

bool dc_on(Dev* dev) { return (hfw_reg_read(dev, HFW_ICDC_ENABLE_REG) >> 1) & 1u; }

// The default analysis set-up.
HFW_IC_DC_SETUP default_analysis() {
  HFW_IC_DC_SETUP s = {};
  s.whiteEnable = 1;
  s.blackEnable = 1;
  s.fullCurve = 0;
  s.filterLength = 127;
  s.blackTarget = 64;
  s.whiteTarget = 940;
  s.blackPercent = 10;
  s.whitePercent = 10;
  s.blackPointLimit = 320;
  s.whitePointLimit = 684;
  // This cap lies below the floor of 812, the order HfwIcdc_SetAnalysisSetup insists on; the
  // defaults are stored directly and don't pass through that check.
  s.blackLevelCap = 128;
  s.whiteLevelFloor = 812;
  s.contrastBase = 75;
  s.whiteKneePercent = 75;
  s.fixedGain = 2048;
  s.blackStretchRange = 390;
  s.whiteStretchStart = 551;
  s.blackStretchMax = 90;
  s.whiteStretchMax = 92;
  s.bcMax = 55;
  s.wcMax = 38;
  s.dctGain = 19421;
  s.dctPoints[0] = 128;
  s.dctPoints[1] = 256;
  s.dctPoints[2] = 640;
  s.dctPoints[3] = 768;
  return s;
}

// One bank of the collector read into a record: bins, overflow bits and
// levels (read while the bank's last bin is selected).
struct Bank {
  uint32_t bins[32];
  uint32_t overflow;
  uint32_t maxLevel, minLevel, maxLevel2, minLevel2;
  uint64_t sum;
};

// Bins 0-31 belong to bank 0 and 32-63 to bank 1. The selection also decides which bank the status
// register describes, so it must be written before a status read.
void select_bin(Dev* dev, uint32_t ic, uint32_t bin) { hfw_reg_write(dev, at(HFW_ICDC_HIST_BIN, ic), bin); }

Bank read_bank(Dev* dev, uint32_t ic, uint32_t bank) {
  Bank b = {};
  for (uint32_t i = 0; i < 32; ++i) {
    select_bin(dev, ic, 32 * bank + i);
    const uint32_t data = hfw_reg_read(dev, at(HFW_ICDC_HIST_BIN, ic));
    // The count sits in bits 8-30 and the overflow flag in bit 31: data 0x80000500 gives a count
    // of 5 and sets this bin's bit in the overflow word.
    b.bins[i] = (data >> 8) & kCount23;
    if (data & 0x80000000u) b.overflow |= 1u << i;
    b.sum += b.bins[i];
  }
  const uint32_t levels = hfw_reg_read(dev, at(HFW_ICDC_HIST_LEVELS, ic));
  const uint32_t status = hfw_reg_read(dev, at(HFW_ICDC_HIST_STATUS, ic));
  b.maxLevel = levels & 0x3FFu;
  b.minLevel = (levels >> 16) & 0x3FFu;
  b.maxLevel2 = (status >> 10) & 0x3FFu;
  b.minLevel2 = (status >> 20) & 0x3FFu;
  return b;
}

// Leaves collector and fieldId alone; the caller fills them from the bank's status.
void put_bank(const Bank& b, HFW_IC_HISTOGRAM* r) {
  std::memcpy(r->bins, b.bins, sizeof r->bins);
  r->overflow = b.overflow;
  r->maxLevel = b.maxLevel;
  r->minLevel = b.minLevel;
  r->maxLevel2 = b.maxLevel2;
  r->minLevel2 = b.minLevel2;
}

uint32_t larger(uint32_t a, uint32_t b) { return a > b ? a : b; }
uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// b's bins and levels merged into a.
void merge_into(HFW_IC_HISTOGRAM* a, const HFW_IC_HISTOGRAM& b) {
  // Two 23-bit bank counts can't overflow a 32-bit bin.
  for (uint32_t i = 0; i < 32; ++i) a->bins[i] += b.bins[i];
  a->overflow |= b.overflow;
  a->maxLevel = larger(a->maxLevel, b.maxLevel);
  a->maxLevel2 = larger(a->maxLevel2, b.maxLevel2);
  a->minLevel = smaller(a->minLevel, b.minLevel);
  a->minLevel2 = smaller(a->minLevel2, b.minLevel2);
}

}  // namespace

int HfwIcdc_Enable(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t on) { return enable(dev, engine, on); }
int HfwIcdc_CustomEnable(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t on) { return enable(dev, engine, on); }

int HfwIcdc_IsEnabled(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t* out) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  if (!out) return HFW_ICDC_NULL;
  *out = dc_on(dev) ? 1 : 0;
  return HFW_ICDC_OK;
}

int HfwIcHistogramCollectionMode_Enable(tag_HKD_DEVICE_INFO*, uint32_t engine, uint32_t value) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  g_collection_mode = value;
  return HFW_ICDC_OK;
}

int HfwIcHistogramCollectionMode_IsEnabled(tag_HKD_DEVICE_INFO*, uint32_t engine, uint32_t* out) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  if (!out) return HFW_ICDC_NULL;
  *out = g_collection_mode;
  return HFW_ICDC_OK;
}

int HfwIcdc_SetHistogramSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_IC_HIST_SETUP* setup) {
  if (ic > 1) return HFW_ICDC_IC;
  if (!dev || !setup) return HFW_ICDC_NULL;
  // Serves as a flag and as a shift count: 1 widens the vertical window to whole line pairs and
  // halves the expected count, 0 does neither.
  const uint32_t F = (setup->inputSel == 1 || setup->inputSel == 3) && (setup->picId == 1 || setup->picId == 2);
  const uint32_t control = at(HFW_ICDC_HIST_CONTROL, ic);
  // Selects the input and clears bit 31 in one write, before the windows and the expected count
  // are changed.
  hfw_reg_write(dev, control, (hfw_reg_read(dev, control) & ~(3u | 0x80000000u)) | (setup->inputSel & 3u));
  // The values are discarded; the reads only put time between the input change and the window
  // writes.
  for (uint32_t i = 0; i < kControlSettleReads; ++i) (void)hfw_reg_read(dev, control);

  uint32_t start, end;
  if (setup->hScale == 2) {
    start = (setup->hStart << 1) & 0x7FFu;
    end = setup->hEnd << 17;
  } else if (setup->hScale == 4) {
    // The limits are written back into the caller's set-up. Times four, a position must fit the
    // 11-bit field and not fall below 832: 100 becomes 208 (register 832) and 600 becomes 511
    // (register 2044).
    for (uint32_t* v : {&setup->hStart, &setup->hEnd}) {
      if (*v * 4 >= 2048) *v = 511;
      else if (*v * 4 < 832) *v = 208;
    }
    start = (setup->hStart << 2) & 0x7FFu;
    // Shifting by 18 is times four plus the move to bit 16; the mask in the window write below
    // cuts the result to 11 bits.
    end = setup->hEnd << 18;
  } else {
    start = setup->hStart & 0x7FFu;
    end = setup->hEnd << 16;
  }
  const uint32_t hwin = at(HFW_ICDC_HIST_HWINDOW, ic);
  hfw_reg_write(dev, hwin, (hfw_reg_read(dev, hwin) & ~0x07FF07FFu) | start | (end & 0x07FF0000u));
  if (F) {
    // Start goes down to an even line and end up to an odd one, also in the caller's set-up, so
    // the line count is even and the halving below loses nothing: 129 to 382 becomes 128 to 383,
    // 256 lines.
    setup->vStart &= ~1u;
    setup->vEnd |= 1u;
  }
  const uint32_t vwin = at(HFW_ICDC_HIST_VWINDOW, ic);
  hfw_reg_write(dev, vwin,
                (hfw_reg_read(dev, vwin) & ~0x07FF07FFu) | (setup->vStart & 0x7FFu) | ((setup->vEnd & 0x7FFu) << 16));
  const uint32_t lines = setup->vEnd - setup->vStart + 1;
  const uint32_t expected = ((lines * (setup->hEnd - setup->hStart) + lines) >> F) & kCount23;
  hfw_reg_write_field(dev, at(HFW_ICDC_HIST_EXPECTED, ic), 0, 23, expected);
  hfw_reg_write_field(dev, control, 31, 1, 0);
  hfw_reg_write_field(dev, control, 3, 1, setup->inputSel == 1 ? 1 : 0);
  return HFW_ICDC_OK;
}

int HfwIcdc_GetHistogramSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_IC_HIST_SETUP* setup) {
  if (ic > 1) return HFW_ICDC_IC;
  if (!dev || !setup) return HFW_ICDC_NULL;
  const uint32_t h = hfw_reg_read(dev, at(HFW_ICDC_HIST_HWINDOW, ic));
  const uint32_t v = hfw_reg_read(dev, at(HFW_ICDC_HIST_VWINDOW, ic));
  const uint32_t expected = hfw_reg_read(dev, at(HFW_ICDC_HIST_EXPECTED, ic)) & kCount23;
  setup->inputSel = hfw_reg_read(dev, at(HFW_ICDC_HIST_CONTROL, ic)) & 3u;
  // Positions are returned as the register holds them, with the scale already multiplied in.
  setup->hStart = h & 0x7FFu;
  setup->hEnd = (h >> 16) & 0x7FFu;
  setup->vStart = v & 0x7FFu;
  setup->vEnd = (v >> 16) & 0x7FFu;
  const uint32_t lines = setup->vEnd - setup->vStart + 1;
  // The scale isn't stored in a register, so it is inferred from the expected count. A set-up of
  // columns 100 to 200 at scale 2 reads back as 200 to 400; 201 columns don't match the count, 101
  // do, so the answer is 2. Scale 4 is the fallback and isn't checked.
  if ((setup->hEnd - setup->hStart + 1) * lines == expected) setup->hScale = 1;
  else if (((setup->hEnd >> 1) - (setup->hStart >> 1) + 1) * lines == expected) setup->hScale = 2;
  else setup->hScale = 4;
  return HFW_ICDC_OK;
}

int HfwIcdc_SetContrastSetup(tag_HKD_DEVICE_INFO* dev, uint32_t engine, const HFW_IC_CONTRAST_SETUP* setup) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  if (!dev || !setup) return HFW_ICDC_NULL;
  hfw_reg_write(dev, HFW_ICDC_CONTRAST, setup->selectByte);
  // The set-up has no field for these bits, so they must survive the rewrite of the register.
  const uint32_t kept = hfw_reg_read(dev, HFW_ICDC_CONTRAST + 4) & 0xCE000000u;  // bits 25-27 and 30-31
  hfw_reg_write(dev, HFW_ICDC_CONTRAST + 4,
                kept | setup->lowByte | (uint32_t{setup->highByte} << 8) | ((setup->levelField & 0x1FFu) << 16) |
                    ((uint32_t{setup->modeBits} & 3u) << 28));
  hfw_reg_write(dev, HFW_ICDC_CONTRAST + 8, setup->offsetWord);
  return HFW_ICDC_OK;
}

int HfwIcdc_GetContrastSetup(tag_HKD_DEVICE_INFO* dev, uint32_t engine, HFW_IC_CONTRAST_SETUP* setup) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  if (!dev || !setup) return HFW_ICDC_NULL;
  const uint32_t v = hfw_reg_read(dev, HFW_ICDC_CONTRAST + 4);
  setup->selectByte = static_cast<uint8_t>(hfw_reg_read(dev, HFW_ICDC_CONTRAST));
  setup->lowByte = static_cast<uint8_t>(v);
  setup->highByte = static_cast<uint8_t>(v >> 8);
  setup->levelField = (v >> 16) & 0x1FFu;
  setup->modeBits = static_cast<uint8_t>((v >> 28) & 3u);
  setup->offsetWord = hfw_reg_read(dev, HFW_ICDC_CONTRAST + 8);
  return HFW_ICDC_OK;
}

int HfwIcdc_SetAnalysisSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, const HFW_IC_DC_SETUP* setup) {
  if (ic > 1) return HFW_ICDC_IC;
  if (!dev || !setup) return HFW_ICDC_NULL;
  // Equal values are refused too, and a refused set-up leaves the stored one unchanged.
  if (setup->blackLevelCap >= setup->whiteLevelFloor) return HFW_ICDC_INCONSISTENT;
  g_setup[ic] = *setup;
  // Only the stored copy is raised, so HfwIcdc_GetAnalysisSetup can return a longer filter than
  // the caller passed.
  if (g_setup[ic].filterLength < 2) g_setup[ic].filterLength = 2;
  return HFW_ICDC_OK;
}

int HfwIcdc_GetAnalysisSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_IC_DC_SETUP* setup) {
  if (ic > 1) return HFW_ICDC_IC;
  if (!dev || !setup) return HFW_ICDC_NULL;
  *setup = g_setup[ic];
  return HFW_ICDC_OK;
}

int HfwIcdc_ResetAnalysisState(tag_HKD_DEVICE_INFO* dev, uint32_t ic) {
  if (!dev) return HFW_ICDC_NULL;
  // The stored set-up stays as it is.
  ResetBlendedCurve(ic);
  return HFW_ICDC_OK;
}

int HfwIcdc_ResetAllSetSetups(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t engine) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  if (ic > 1) return HFW_ICDC_IC;
  // A local, writable record, because HfwIcdc_SetHistogramSetup may adjust the set-up it is given.
  HFW_IC_HIST_SETUP hist = {0, 128, 384, 128, 384, 0, 1};
  HfwIcdc_SetHistogramSetup(dev, ic, &hist);
  if (!g_collection_mode) {
    HFW_IC_CONTRAST_SETUP contrast = {0, 1, 0, 0, 1, 64};
    HfwIcdc_SetContrastSetup(dev, 0, &contrast);
  }
  g_setup[ic] = default_analysis();
  return HFW_ICDC_OK;
}

// Reads both banks, then checks them; later checks overwrite the result of earlier ones, so a
// status change outranks a count mismatch or an empty histogram. The records are filled even when
// the result is an error, so callers must look at the result before using them.
int HfwIcdc_ReadbackHistogram(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t kind, HFW_IC_HISTOGRAM* first,
                              HFW_IC_HISTOGRAM* second) {
  if (ic > 1) return HFW_ICDC_IC;
  if (kind > 4) return HFW_ICDC_KIND;
  if (!dev || !first || !second) return HFW_ICDC_NULL;
  const uint32_t status_reg = at(HFW_ICDC_HIST_STATUS, ic);
  select_bin(dev, ic, 0);
  const uint32_t S0 = hfw_reg_read(dev, status_reg);
  select_bin(dev, ic, 32);
  const uint32_t S1 = hfw_reg_read(dev, status_reg);
  // Bit 6 is the finished flag, and the XOR inverts it: status 0x50 gives 1, while the unfinished
  // 0x10 gives 5. An unfinished bank therefore yields 4 to 7 and can't match the layouts 0, 1 and
  // 2 tested below.
  const uint32_t K0 = ((S0 >> 4) & 7u) ^ 4u, K1 = ((S1 >> 4) & 7u) ^ 4u;
  const uint32_t F0 = S0 & 0xFu, F1 = S1 & 0xFu;
  // One finished bank is enough.
  int r = (S0 & 0x40u) || (S1 & 0x40u) ? HFW_ICDC_OK : HFW_ICDC_UNFINISHED;
  const uint32_t measured = hfw_reg_read(dev, at(HFW_ICDC_HIST_MEASURED, ic));
  const uint32_t expected = hfw_reg_read(dev, at(HFW_ICDC_HIST_EXPECTED, ic)) & kCount23;
  if ((measured & kComplete) && (measured & kCount23) != expected) r = HFW_ICDC_COUNT_MISMATCH;

  // Combined layouts: both banks into one record.
  HFW_IC_HISTOGRAM* target = nullptr;
  uint32_t collector = 0;
  // Kind 0 forces the first record and kind 1 the second; kind 4 follows the bank status, the
  // first record winning if the banks disagree. The record not chosen is left untouched.
  if (kind == 0 || (kind == 4 && (K0 == 1 || K1 == 1))) {
    target = first;
    collector = 1;
  } else if (kind == 1 || (kind == 4 && (K0 == 2 || K1 == 2))) {
    target = second;
    collector = 2;
  }
  uint64_t sum = 0;
  if (target) {
    target->collector = collector;
    // All ones marks a record that isn't tied to one field; a bank with overflowed bins replaces
    // it with its own field and collector, bank 1 having the last word.
    target->fieldId = 0xFFFFFFFFu;
    const Bank b0 = read_bank(dev, ic, 0);
    put_bank(b0, target);
    if (b0.overflow) {
      target->collector = K0;
      target->fieldId = F0;
    }
    const Bank b1 = read_bank(dev, ic, 1);
    HFW_IC_HISTOGRAM other = {};
    put_bank(b1, &other);
    merge_into(target, other);
    if (b1.overflow) {
      target->collector = K1;
      target->fieldId = F1;
    }
    sum = b0.sum + b1.sum;
  } else {
    const Bank b0 = read_bank(dev, ic, 0);
    put_bank(b0, first);
    first->collector = K0;
    first->fieldId = F0;
    const Bank b1 = read_bank(dev, ic, 1);
    put_bank(b1, second);
    second->collector = K1;
    second->fieldId = F1;
    // Taken from the banks before any merging, since the merge below puts the total into both
    // records and would count each sample twice.
    sum = b0.sum + b1.sum;
    if (kind == 2 || (kind == 4 && K0 == 0)) {
      // Merged in a copy, so the second record's own bins are still intact when they are added.
      // Both records end with the same bins and levels but keep their own collector and fieldId.
      // Kind 3 skips this and keeps the banks apart.
      HFW_IC_HISTOGRAM both = *first;
      merge_into(&both, *second);
      for (HFW_IC_HISTOGRAM* rec : {first, second}) {
        std::memcpy(rec->bins, both.bins, sizeof rec->bins);
        rec->overflow = both.overflow;
        rec->maxLevel = both.maxLevel;
        rec->maxLevel2 = both.maxLevel2;
        rec->minLevel = both.minLevel;
        rec->minLevel2 = both.minLevel2;
      }
    }
  }

  if (sum == 0) r = HFW_ICDC_EMPTY;
  // While the complete bit is clear, the sum of the bins is checked in place of the measured
  // count. This can turn the empty result above into a mismatch when samples were expected.
  if (!(measured & kComplete) && sum != expected) r = HFW_ICDC_COUNT_MISMATCH;
  // The bank status must be what it was when the read-back began.
  const uint32_t was[2] = {S0, S1}, field[2] = {F0, F1};
  for (uint32_t bank = 0; bank < 2; ++bank) {
    select_bin(dev, ic, 32 * bank);
    const uint32_t now = hfw_reg_read(dev, status_reg);
    // The whole word is compared, levels included. If the low four bits still match, only the
    // status moved (0x53 to 0x13); otherwise the field did (0x53 to 0x54), and the bins may mix
    // two fields.
    if (now != was[bank]) r = (now & 0xFu) == field[bank] ? HFW_ICDC_STATUS_CHANGED : HFW_ICDC_FIELD_CHANGED;
  }
  return r;
}

int HfwIcdc_AddBins(tag_HKD_DEVICE_INFO* dev, HFW_IC_HISTOGRAM* accumulated, HFW_IC_HISTOGRAM* added) {
  if (!dev || !accumulated || !added) return HFW_ICDC_NULL;
  // Both records receive the total: 5 and 7 become 12 and 12, so a second call with the same pair
  // gives 24. collector and fieldId are not combined.
  for (uint32_t i = 0; i < 32; ++i) accumulated->bins[i] = added->bins[i] = accumulated->bins[i] + added->bins[i];
  accumulated->overflow = added->overflow = accumulated->overflow | added->overflow;
  accumulated->maxLevel = added->maxLevel = larger(accumulated->maxLevel, added->maxLevel);
  accumulated->maxLevel2 = added->maxLevel2 = larger(accumulated->maxLevel2, added->maxLevel2);
  accumulated->minLevel = added->minLevel = smaller(accumulated->minLevel, added->minLevel);
  accumulated->minLevel2 = added->minLevel2 = smaller(accumulated->minLevel2, added->minLevel2);
  return HFW_ICDC_OK;
}

int HfwIcdc_HistogramAnalysis(tag_HKD_DEVICE_INFO* dev, uint32_t ic, const HFW_IC_HISTOGRAM* histogram,
                              HFW_IC_DC_RESULT* result) {
  if (ic > 1) return HFW_ICDC_IC;
  if (!dev || !histogram || !result) return HFW_ICDC_NULL;
  const HFW_IC_DC_SETUP& setup = g_setup[ic];
  // The curve buffer is the caller's and is required only for a full curve.
  if (setup.fullCurve == 1 && !result->curveBuffer) return HFW_ICDC_NULL;
  // With the hardware bit off, a non-zero collection mode still reaches the analysis as its enable
  // value.
  const uint32_t enabled = dc_on(dev) ? 1 : g_collection_mode;
  // The curve is fetched only if the update reports non-zero; the function answers HFW_ICDC_OK
  // either way.
  if (UpdateAnalysisEx(ic, histogram, &setup, result, enabled, g_IcdcAlternativeMode)) {
    GetCurrent16SegCurve(ic, setup.fullCurve, result);
  }
  return HFW_ICDC_OK;
}

int HfwIcdc_WritePiecewiseCurve(tag_HKD_DEVICE_INFO* dev, uint32_t engine, const HFW_IC_DC_SEGMENT* segments) {
  if (engine != 0) return HFW_ICDC_ENGINE;
  if (!segments) return HFW_ICDC_NULL;
  // Dynamic contrast must be enabled first; while it is off, no segment register is written.
  if (!dc_on(dev)) return HFW_ICDC_OFF;
  for (uint32_t i = 0; i < 16; ++i) {
    // first is merged unmasked, so it must fit in 16 bits or it would disturb second: 64 and 2
    // make 0x00020040.
    hfw_reg_write(dev, HFW_ICDC_SEGMENTS + 4 * i, segments[i].first | (segments[i].second << 16));
  }
  return HFW_ICDC_OK;
}
