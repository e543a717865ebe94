// Input mode detection: the port state machines, the validity check and
// range finding, the mode computation with its three table searches, and
// the user table.
#include "hwaccess/hfw/md/hfw_md.h"

#include <cstring>

// Works out which video timing arrives on each of two ports from the hardware's period counters.
// Events move a port between idle, searching, locked and no signal, and the heart beat does the
// measuring: while a port searches, it first lets the counter ranges settle, then reads the
// counters and searches the tables for the input type, with the user table having the last word on
// VGA. All state is in g_MD_PORTS, and findings go out through the port's callback.
// HfwModeDetect_Init comes first; the other Hfw functions refuse or skip a port without it.
HFW_MODE_DETECT_PORT g_MD_PORTS[2];

namespace {

using Dev = tag_HKD_DEVICE_INFO;

constexpr uint32_t B(uint32_t n) { return 1u << n; }

// Status bits of the control register.
constexpr uint32_t kReady = B(0), kStatus1 = B(1), kStatus2 = B(2), kVPositive = B(3), kHPositive = B(4),
                   kComplete = B(5), kStatus6 = B(6), kProgressive = B(7);
[[maybe_unused]] constexpr uint32_t kEnable = B(31);  // the enable bit (the control is written whole)
// Configuration register.
constexpr uint32_t kFieldRequest = B(7), kLineRequest = B(15);

constexpr uint32_t kTimeoutMs = 1000;
constexpr uint32_t kLockSettleMs = 500;       // resolution changes before this are not losses
constexpr uint32_t kComponentSettleMs = 125;  // a component input is not evaluated before this
constexpr uint32_t kDigitalGiveUpMs = 1000;   // an unlisted digital timing is accepted from then on
// The period counter has 21 bits and ends at 2097151. A 24 Hz field lasts 54100000 / 24 = 2254167
// clocks and so reads as 157015, below this limit. The limit itself corresponds to 200 Hz; shorter
// readings are taken as wrapped.
constexpr uint32_t kWrapLimit = 270500;       // field periods below this have wrapped once
constexpr uint32_t kFieldWrap = 1u << 21;
constexpr uint32_t kStableReadings = 30;
constexpr uint32_t kMinLines = 100;
constexpr uint32_t kComponentLosses = 4;
// Divided by a field period in clocks this gives the rate in mHz: 901667 clocks make 60000.
constexpr uint64_t kClockMilli = 54100000000ull;  // the measurement clock in mHz

// Sync source of control bits 16-18 for each input type.
constexpr uint32_t kSyncSource[6] = {2, 3, 0, 2, 1, 4};

bool is_component(const HFW_MODE_DETECT_PORT* p) { return p->dwInputType == HFW_MD_INPUT_COMPONENT; }

uint32_t rd(Dev* dev, uint32_t offset) { return hfw_reg_read(dev, offset); }

void field(Dev* dev, uint32_t offset, uint32_t shift, uint32_t width, uint32_t value) {
  hfw_reg_write_field(dev, offset, shift, width, value);
}

void notify(Dev* dev, HFW_MODE_DETECT_PORT* p, uint32_t kind, void* data) {
  if (p->callback) p->callback(dev, p->dwPort, kind, data);
}

void notify_lost(Dev* dev, HFW_MODE_DETECT_PORT* p, uint32_t code) {
  // The callback gets the address of this local, which is valid only until it returns.
  uint32_t c = code;
  notify(dev, p, HFW_MD_LOST, &c);
}

bool front_end_idle(Dev* dev) { return rd(dev, HFW_MD_FRONT_END_STATUS) == HFW_MD_FRONT_END_IDLE; }

void write_sync_source(Dev* dev, uint32_t port, uint32_t type) {
  // A type without an entry in kSyncSource leaves the field as it was.
  if (type < 6) field(dev, HFW_MD_CONTROL[port], 16, 3, kSyncSource[type]);
}

// The exponent a period needs: the largest m from 15 down to 2 with 2^m < x,
// else 1.
uint32_t range_exponent(uint32_t x) {
  // The comparison is strict: 256 gives 7 and 257 gives 8.
  for (uint32_t m = 15; m >= 2; --m) {
    if ((1u << m) < x) return m;
  }
  return 1;
}

// A row's comparison value: its vertical total when interlaced, twice it
// otherwise (the line count is lines per field doubled).
uint32_t compare_value(uint32_t v_total, bool interlaced) { return interlaced ? v_total : 2u * v_total; }

bool row_interlaced(const HFW_MODE_TABLE_ROW& r) { return (r.dwFlags & HFW_MD_FLAG_INTERLACED) != 0; }

// The rate counts fields while the vertical total of an interlaced row covers two of them, hence
// the halving: 2200 x 1125 at 60 is 148500000, or 74250000 interlaced.
uint32_t pixel_clock(uint32_t h_total, uint32_t v_total, uint32_t rate, bool interlaced) {
  const uint64_t clock = static_cast<uint64_t>(h_total) * v_total * rate;
  return static_cast<uint32_t>(interlaced ? clock / 2 : clock);
}

// The measured width may be one less than the row's.
bool vsync_matches(uint32_t row_vsync, uint32_t measured) { return row_vsync == measured || row_vsync == measured + 1; }

int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// The horizontal sync as a fraction of the line in 1/10,000 (hs the high
// time of bits 21-31 and Hq the line period of bits 0-20 / 128).
int32_t sync_fraction(uint32_t line_register, bool hsync_positive) {
  const int32_t hs = static_cast<int32_t>(line_register >> 21);
  const int32_t hq = static_cast<int32_t>((line_register & 0x1FFFFFu) / 128);
  if (hq == 0) return 0;
  // The register times the high part of the line, so a negative sync is what remains. With hq =
  // 1600 a sync 200 wide gives 1250 either way: from hs = 200 when positive, from hs = 1400 when
  // negative.
  return (hsync_positive ? hs : hq - hs) * 10000 / hq;
}

// The 1000/1001 rates: lowers the id and scales the pixel clock.
void rate_1000_1001(HFW_MODE_INFO* m, uint32_t row_rate, uint32_t v) {
  // Each limit lies midway between the two periods: 60 Hz lasts 901667 clocks and 60000/1001 Hz
  // lasts 902568, with 902117 between them.
  if ((row_rate == 60 && v > 902117) || (row_rate == 30 && v > 1804234) || (row_rate == 24 && v > 2255293)) {
    // Relies on the id one below the row's standing for its 1000/1001 rate.
    m->dwModeId -= 1;
    // The product needs 64 bits: 148500000 x 1000 / 1001 gives 148351648.
    m->dwPixelClock = static_cast<uint32_t>(static_cast<uint64_t>(m->dwPixelClock) * 1000 / 1001);
  }
}

// What one mode computation measured, shared by the searches.
struct Reading {
  uint32_t H;      // line period summed over 2^n lines
  uint32_t V;      // field period, unwrapped
  uint32_t S;      // samples per line
  uint32_t L;      // line count (lines per field doubled)
  uint32_t hs;     // horizontal sync high time
  uint32_t hq;     // H / 128
  int32_t F;       // horizontal sync fraction
  uint32_t vsync;  // measured vertical sync width
};

// Fills p->info from the first fitting row and returns 0. Returns 1 if none fits, having changed
// at most the interlaced flag.
int search_analogue(HFW_MODE_DETECT_PORT* p, const Reading& r) {
  HFW_MODE_INFO* m = &p->info;
  // An interlaced field ends on half a line, which makes the doubled count odd: 262.5 lines give
  // 525, while 262 progressive lines give 524.
  if (r.L & 1u) m->dwFlags |= HFW_MD_FLAG_INTERLACED;
  const bool interlaced = (m->dwFlags & HFW_MD_FLAG_INTERLACED) != 0;
  for (const HFW_MODE_TABLE_ROW& row : LUT_HDTV) {
    const int32_t T = static_cast<int32_t>(compare_value(row.wVTotal, row_interlaced(row)));
    const int32_t L = static_cast<int32_t>(r.L);
    // The window excludes its ends: T = 1125 takes 986 to 1284. Being this wide it can admit rows
    // of different totals, so scan type, rate and table order decide.
    if (!(T - 140 < L && L < T + 160) || row_interlaced(row) != interlaced) continue;
    if (!checkRefreshRate(row.dwRefreshRate, r.V)) continue;
    m->dwModeId = row.dwModeId;
    m->wHTotal = row.wHTotal;
    m->wVTotal = row.wVTotal;
    m->dwRefreshRate = row.dwRefreshRate;
    m->sHStart = static_cast<int16_t>(row.wHStart - row.bHSyncWidth);
    m->sHEnd = static_cast<int16_t>(m->sHStart + row.wHActive);
    // Only rows 858 samples wide have the vertical sync taken off the start. The end is derived
    // from the shifted start, so the height stays the row's.
    m->sVStart = static_cast<int16_t>(row.wHTotal == 858 ? row.wVStart - row.bVSyncWidth : row.wVStart);
    m->sVEnd = static_cast<int16_t>(m->sVStart + (row.wVEnd - row.wVStart));
    m->bHSyncWidth = row.bHSyncWidth;
    m->bVSyncWidth = row.bVSyncWidth;
    m->dwPixelClock = pixel_clock(row.wHTotal, row.wVTotal, row.dwRefreshRate, interlaced);
    rate_1000_1001(m, row.dwRefreshRate, r.V);
    return 0;
  }
  return 1;
}

void take_computer_row(HFW_MODE_INFO* m, const HFW_MODE_TABLE_ROW& row) {
  m->dwModeId = row.dwModeId;
  m->wHTotal = row.wHTotal;
  m->wVTotal = row.wVTotal;
  m->dwRefreshRate = row.dwRefreshRate;
  // Replaces the measured rate in mHz, set before the search, with the row's nominal one.
  m->dwRefreshRateMilli = row.dwRefreshRate * 1000;
  m->sHStart = static_cast<int16_t>(row.wHStart - row.bHSyncWidth);
  m->sHEnd = static_cast<int16_t>(m->sHStart + row.wHActive);
  m->sVStart = static_cast<int16_t>(row.wVStart);
  m->sVEnd = static_cast<int16_t>(row.wVEnd);
  m->bHSyncWidth = row.bHSyncWidth;
  m->bVSyncWidth = row.bVSyncWidth;
  m->dwFlags = (m->dwFlags & ~HFW_MD_FLAG_INTERLACED) | (row.dwFlags & HFW_MD_FLAG_INTERLACED);
  m->dwPixelClock = pixel_clock(row.wHTotal, row.wVTotal, row.dwRefreshRate, row_interlaced(row));
}

// Looks for the row with the exact line count, a fitting vertical sync and rate and, where the row
// asks for it, the same polarities. Rows that need the horizontal sync compete for the smallest
// difference; a row that does not need it ends the search at once, even if an earlier row was
// already held.
int search_computer(HFW_MODE_DETECT_PORT* p, const Reading& r) {
  HFW_MODE_INFO* m = &p->info;
  const HFW_MODE_TABLE_ROW* taken = nullptr;
  // In 1/10,000 of a line: a row whose sync differs by a tenth of the line or more is not taken.
  int32_t best = 1000;
  const uint32_t polarity = m->dwFlags & 3u;
  for (const HFW_MODE_TABLE_ROW& row : LUT_VESA) {
    if (compare_value(row.wVTotal, row_interlaced(row)) != r.L) continue;
    if (!vsync_matches(row.bVSyncWidth, r.vsync) || !checkRefreshRate(row.dwRefreshRate, r.V)) continue;
    if ((row.bMatch & HFW_MD_MATCH_POLARITY) && (row.dwFlags & 3u) != polarity) continue;
    if (!(row.bMatch & HFW_MD_MATCH_HSYNC)) {
      taken = &row;
      break;
    }
    const int32_t d = abs32(static_cast<int32_t>(row.bHSyncWidth * 10000u / row.wHTotal) - r.F);
    // Strictly less, so the earlier of two equally close rows stays.
    if (d < best) {
      best = d;
      taken = &row;
      if (d == 0) break;
    }
  }
  if (!taken) {
    m->dwModeId = 0;
    return 1;
  }
  take_computer_row(m, *taken);
  return 0;
}

// The limits lie between the repetitions 1, 2 and 4. For h = 858, up to 1287 samples count as 1,
// up to 2574 as 2 and more as 4.
uint32_t repetition(uint32_t S, uint32_t h) {
  if (S > 3 * h) return 4;
  if (S > h + h / 2) return 2;
  return 1;
}

// A television row over a digital link with each sample repeated k times:
// the horizontal values times k, the row's vertical values and rate.
void take_repeated_row(HFW_MODE_INFO* m, const HFW_MODE_TABLE_ROW& row, uint32_t k, uint32_t id, uint32_t v_total) {
  m->dwModeId = id;
  m->wVTotal = static_cast<uint16_t>(v_total);
  m->wHTotal = static_cast<uint16_t>(row.wHTotal * k);
  m->sHStart = static_cast<int16_t>(row.wHStart * k);
  m->sHEnd = static_cast<int16_t>(row.wHEnd * k);
  m->bHSyncWidth = static_cast<uint8_t>(row.bHSyncWidth * k);
  m->sVStart = static_cast<int16_t>(row.wVStart);
  m->sVEnd = static_cast<int16_t>(row.wVEnd);
  m->bVSyncWidth = row.bVSyncWidth;
  m->dwRefreshRate = row.dwRefreshRate;
  m->dwPixelClock = pixel_clock(row.wHTotal, row.wVTotal, row.dwRefreshRate, row_interlaced(row)) * k;
}

// The id of a repetition 4, 2 or 1.
uint32_t id_by_repetition(uint32_t k, uint32_t four, uint32_t two, uint32_t one) {
  return k == 4 ? four : k == 2 ? two : one;
}

// Null when the table has no such id; the callers then skip their special case.
const HFW_MODE_TABLE_ROW* hdtv_row(uint32_t id) {
  for (const HFW_MODE_TABLE_ROW& row : LUT_HDTV) {
    if (row.dwModeId == id) return &row;
  }
  return nullptr;
}

// Tries five steps in turn and returns 0 at the first that fits. The first two tolerate a few
// extra lines and must precede step 3, which wants the exact count and would write the row's own
// total rather than the measured one.
int search_digital(HFW_MODE_DETECT_PORT* p, const Reading& r) {
  HFW_MODE_INFO* m = &p->info;
  const bool interlaced = (m->dwFlags & HFW_MD_FLAG_INTERLACED) != 0;
  // 1. 288 lines per field, possibly one more.
  if (const HFW_MODE_TABLE_ROW* row = hdtv_row(0x021B); row && !interlaced) {
    const uint32_t T = compare_value(row->wVTotal, row_interlaced(*row));
    // L counts lines doubled, so T + 4 admits up to two lines per field more than the row has. The
    // measured L / 2 is then stored as the vertical total.
    if (T <= r.L && r.L <= T + 4 && checkRefreshRate(row->dwRefreshRate, r.V)) {
      const uint32_t k = repetition(r.S, row->wHTotal);
      take_repeated_row(m, *row, k, id_by_repetition(k, 0x021D, 0x021C, 0x021B), r.L / 2);
      return 0;
    }
  }
  // 2. 240 lines per field, possibly at 1000/1001 of 60 Hz.
  if (const HFW_MODE_TABLE_ROW* row = hdtv_row(0x0220); row && !interlaced) {
    const uint32_t T = compare_value(row->wVTotal, row_interlaced(*row));
    if (T <= r.L && r.L <= T + 2 && checkRefreshRate(row->dwRefreshRate, r.V)) {
      const uint32_t k = repetition(r.S, row->wHTotal);
      take_repeated_row(m, *row, k, id_by_repetition(k, 0x0224, 0x0222, 0x0220), r.L / 2);
      // Beyond the midpoint between 60 Hz and its 1000/1001 rate, the measured rate takes the
      // place of the nominal one in the mHz value and the clock.
      if (r.V > 902117) {
        const uint32_t rate = static_cast<uint32_t>(kClockMilli / r.V);
        // A period of 902568 clocks gives 59940 and the lower id. At 59965, outside this window,
        // the id stays, but the total, rate and clock below still change.
        if (rate >= 59867 && rate <= 59959) m->dwModeId -= 1;
        m->wVTotal = static_cast<uint16_t>(m->wVTotal + 1);
        m->dwRefreshRateMilli = rate;
        // Rescales a clock computed for 60 Hz: 27000000 at 59940 mHz becomes 26973000.
        m->dwPixelClock = static_cast<uint32_t>(static_cast<uint64_t>(m->dwPixelClock) * rate / 60 / 1000);
      }
      return 0;
    }
  }
  // 3. Any television row, with the sample repetition of the stream.
  for (const HFW_MODE_TABLE_ROW& row : LUT_HDTV) {
    if (compare_value(row.wVTotal, row_interlaced(row)) != r.L || !checkRefreshRate(row.dwRefreshRate, r.V)) continue;
    const uint32_t h = row.wHTotal;
    const uint32_t k = repetition(r.S, h);
    uint32_t id = row.dwModeId;
    // These four rows have separate ids for repeated samples. Others keep their id, though their
    // horizontal values are still multiplied by k.
    switch (row.dwModeId) {
      case 0x0206: id = id_by_repetition(k, 0x021A, 0x0219, id); break;
      case 0x0207: id = id_by_repetition(k, 0x022B, 0x021E, id); break;
      case 0x0203: id = id_by_repetition(k, 0x0226, 0x0218, id); break;
      case 0x0205:
        // More than 20 samples short of this row's line: goes on to later rows, which may have the
        // same line count and rate.
        if (r.S < h - 20) continue;
        id = id_by_repetition(k, 0x022D, 0x0228, id);
        break;
    }
    take_repeated_row(m, row, k, id, row.wVTotal);
    m->dwFlags = (m->dwFlags & ~HFW_MD_FLAG_INTERLACED) | (row.dwFlags & HFW_MD_FLAG_INTERLACED);
    // Has to follow take_repeated_row, since it lowers the id and clock which that call sets.
    rate_1000_1001(m, row.dwRefreshRate, r.V);
    return 0;
  }
  // 4. A computer timing over a digital link.
  const uint32_t polarity = m->dwFlags & 3u;
  // Runs by index because a match may be moved on to the next row (a = 1), which makes the order
  // of LUT_VESA part of the logic.
  for (uint32_t i = 0; i < HFW_MD_VESA_ROWS; ++i) {
    const HFW_MODE_TABLE_ROW& row = LUT_VESA[i];
    if (compare_value(row.wVTotal, row_interlaced(row)) != r.L) continue;
    if (!vsync_matches(row.bVSyncWidth, r.vsync) || !checkRefreshRate(row.dwRefreshRate, r.V)) continue;
    uint32_t a = 0;
    // A polarity mismatch does not reject the row here, unlike in search_computer. It only matters
    // at line counts 890 and 898, where polarity, picture height or samples choose between this
    // row and the next.
    if ((row.bMatch & HFW_MD_MATCH_POLARITY) && (row.dwFlags & 3u) != polarity) {
      if (r.L == 890) {
        const uint32_t height = (p->measurement.dwVWindow >> 16) & 0xFFFu;
        a = (polarity == 1 || height >= 376) ? 1 : 0;
      } else if (r.L == 898) {
        a = (polarity == 1 || r.S >= 851) ? 1 : 0;
      }
    }
    if ((row.bMatch & HFW_MD_MATCH_HSYNC) && r.L == 1626 && r.S >= 1351) a = 1;
    // Keeps the step to the next row inside the table.
    if (i + a >= HFW_MD_VESA_ROWS) break;
    const HFW_MODE_TABLE_ROW& t = LUT_VESA[i + a];
    m->dwModeId = t.dwModeId;
    m->wHTotal = t.wHTotal;
    m->wVTotal = t.wVTotal;
    m->sHStart = static_cast<int16_t>(t.wHStart);
    m->sHEnd = static_cast<int16_t>(t.wHEnd);
    m->sVStart = static_cast<int16_t>(t.wVStart);
    m->sVEnd = static_cast<int16_t>(t.wVEnd);
    m->bHSyncWidth = t.bHSyncWidth;
    m->bVSyncWidth = t.bVSyncWidth;
    m->dwRefreshRate = t.dwRefreshRate;
    m->dwFlags = (m->dwFlags & ~HFW_MD_FLAG_INTERLACED) | (t.dwFlags & HFW_MD_FLAG_INTERLACED);
    m->dwPixelClock = pixel_clock(t.wHTotal, t.wVTotal, t.dwRefreshRate, row_interlaced(t));
    return 0;
  }
  // 5. No table has it: accepted as an unlisted timing after a while. The
  // pixel clock keeps what it held.
  if (p->dwTimer < kDigitalGiveUpMs) return 1;
  // With the initial time-out, also 1000, a stable digital input gets here before the heart beat
  // could report it as unsupported, as that needs the timer to exceed the time-out.
  const uint32_t hwin = p->measurement.dwHWindow, vwin = p->measurement.dwVWindow;
  m->dwModeId = HFW_MD_UNLISTED_DIGITAL;
  // An interlaced L is already the whole frame, such as 1125; a progressive one is twice it, so
  // 1250 becomes 625.
  m->wVTotal = static_cast<uint16_t>(interlaced ? r.L : r.L / 2);
  m->wHTotal = static_cast<uint16_t>(r.S);
  m->sHStart = static_cast<int16_t>(hwin & 0xFFFu);
  m->sHEnd = static_cast<int16_t>((hwin & 0xFFFu) + ((hwin >> 16) & 0xFFFu));
  m->sVStart = static_cast<int16_t>(vwin & 0xFFFu);
  m->sVEnd = static_cast<int16_t>((vwin & 0xFFFu) + ((vwin >> 16) & 0xFFFu));
  m->bVSyncWidth = static_cast<uint8_t>(r.vsync);
  if (r.hq) {
    // The zero keeps the unsigned subtraction from wrapping when the high time exceeds the line.
    const uint32_t high = (m->dwFlags & HFW_MD_FLAG_HSYNC_POSITIVE) ? r.hs : (r.hq > r.hs ? r.hq - r.hs : 0);
    // Converts clocks to samples: 1000 samples with 200 of 1600 clocks in sync give 125.
    m->bHSyncWidth = static_cast<uint8_t>(r.S * high / r.hq);
  }
  return 0;
}

}  // namespace

// Rate times period should come to one second of the measurement clock. Returns 1 if it does
// within the limit, else 0.
int checkRefreshRate(uint32_t rate, uint32_t field_period) {
  const uint32_t product = rate * field_period;  // 32-bit, wrapping
  const int64_t diff = static_cast<int64_t>(product) - HFW_MD_CLOCK_HZ;
  // About 2 % of the 54100000 clocks for rates up to 30 and 9 % above. A 60 Hz field of 901667
  // clocks gives 45083350 for a 50 Hz row and is refused; 24 and 25 Hz, only 4 % apart, need the
  // tighter limit.
  const int64_t limit = rate <= 30 ? 1082000 : 4869000;
  return (diff < 0 ? -diff : diff) <= limit ? 1 : 0;
}

void fwModeDetect_ClrFlags(tag_HKD_DEVICE_INFO* dev, uint32_t port) {
  if (port > 1) return;
  field(dev, HFW_MD_CONFIG[port], 31, 1, 0);
}

// Takes one step per call and returns 1 only when the whole measurement is complete; 0 means try
// again on the next heart beat. The field range comes before the line range, and a request bit
// that still reads as set causes a new range to be written and another 0.
int fwModeDetect_CheckValid(tag_HKD_DEVICE_INFO* dev, HFW_MODE_DETECT_PORT* p) {
  const uint32_t port = p->dwPort;
  const uint32_t cfg = HFW_MD_CONFIG[port], ctl = HFW_MD_CONTROL[port];
  if (p->dwConfigBits28 != 3) {
    p->dwConfigBits28 = 3;
    field(dev, cfg, 28, 2, 3);
  }
  const uint32_t status = rd(dev, ctl);
  if (!(status & kReady)) return 0;
  if (rd(dev, cfg) & kFieldRequest) {
    const uint32_t period = rd(dev, HFW_MD_FIELD_PERIOD[port]) & 0x1FFFFFu;
    // The ports use different divisors: a period of 901667 gives 220 and exponent 7 on port 0, but
    // 880 and exponent 9 on port 1.
    const uint32_t e = range_exponent(port == 0 ? period / 4096 : period / 1024);
    hfw_reg_write(dev, cfg, (rd(dev, cfg) & ~0xFu) | e | kFieldRequest);
    p->dwFieldRangeExp = e;
    p->dwLineAccExp = 7;
    hfw_reg_write(dev, ctl, (rd(dev, ctl) & ~(kReady | 0x0F000000u)) | 7u << 24);
    return 0;
  }
  const uint32_t lines = rd(dev, HFW_MD_SYNC_WIDTHS[port]) & 0xFFFu;
  // Sums the line period over 2^7 lines from 560 up and over 2^6 below. GetModeInfo reads the
  // exponent back from these bits, so the two must agree.
  field(dev, ctl, 24, 4, lines >= 560 ? 7 : 6);
  // Uses the status read at the top, so a bit that rises during this call counts on the next one.
  if (!(status & kStatus1) || !(status & kStatus2)) return 0;
  if (rd(dev, cfg) & kLineRequest) {
    const uint32_t e = range_exponent((rd(dev, HFW_MD_LINE_PERIOD[port]) & 0x1FFFFFu) / 4096);
    hfw_reg_write(dev, cfg, (rd(dev, cfg) & ~0xF00u) | e << 8 | kLineRequest);
    p->dwLineRangeExp = e;
    return 0;
  }
  if (!(status & kComplete)) return 0;
  const uint32_t h = rd(dev, HFW_MD_LINE_PERIOD[port]) & 0x1FFFFFu;
  uint32_t t = rd(dev, HFW_MD_LINE_TIMING[port]) & (0xFu | B(28) | B(30));
  t |= B(29);
  if (!is_component(p)) t |= B(31);
  // A negative offset in 12 bits: h = 200000 gives 4096 - 24 = 4072. The modulo turns the 4096 of
  // an h below 8192 into 0, which would otherwise spill into bit 16.
  t |= ((4096u - h / 8192) % 4096) << 4;
  // Adds h / 2048 and h / 4096: 200000 gives 97 + 48 = 145.
  t |= ((h / 2048 + h / 4096) & 0xFFFu) << 16;
  hfw_reg_write(dev, HFW_MD_LINE_TIMING[port], t);
  return 1;
}

// Returns 0 with p->info filled, 1 when the tables have no match, 3 while the line count is not
// yet stable and -1 when the status bits are incomplete. Flags are rewritten on every call, even
// an unsuccessful one, so the heart beat keeps a copy of the old info.
int fwModeDetect_GetModeInfo(tag_HKD_DEVICE_INFO* dev, HFW_MODE_DETECT_PORT* p) {
  const uint32_t port = p->dwPort;
  HFW_MODE_INFO* m = &p->info;
  HFW_MODE_MEASUREMENT* meas = &p->measurement;
  // 1. The raw measurement.
  p->dwComponentLossCount = 0;
  // The raw values stay in the port, because the user table search and the unsupported notice use
  // them after this call.
  meas->dwLinePeriod = rd(dev, HFW_MD_LINE_PERIOD[port]);
  meas->dwFieldPeriod = rd(dev, HFW_MD_FIELD_PERIOD[port]);
  meas->dwSyncWidths = rd(dev, HFW_MD_SYNC_WIDTHS[port]);
  meas->dwHWindow = rd(dev, HFW_MD_H_WINDOW[port]);
  meas->dwVWindow = rd(dev, HFW_MD_V_WINDOW[port]);
  m->dwFlags = 0;
  // 2. The samples per line, in the readback's measurement mode.
  const uint32_t saved = rd(dev, HFW_MD_READBACK[port]);
  // The register is borrowed for the sample count; both the early return and the normal path must
  // put the saved value back.
  hfw_reg_write(dev, HFW_MD_READBACK[port], 0x4000);
  const uint32_t status = rd(dev, HFW_MD_CONTROL[port]);
  constexpr uint32_t kValid = kReady | kStatus1 | kStatus2 | kComplete;
  if ((status & kValid) != kValid) {
    hfw_reg_write(dev, HFW_MD_READBACK[port], saved);
    return -1;
  }
  // 3. Flags.
  if (status & kVPositive) m->dwFlags |= HFW_MD_FLAG_VSYNC_POSITIVE;
  if (status & kHPositive) m->dwFlags |= HFW_MD_FLAG_HSYNC_POSITIVE;
  if (status & kStatus6) m->dwFlags |= HFW_MD_FLAG_STATUS6;
  // VGA is never marked interlaced from the status; there the flag comes from the table row that
  // is taken.
  if (p->dwInputType != HFW_MD_INPUT_VGA && !(status & kProgressive)) m->dwFlags |= HFW_MD_FLAG_INTERLACED;
  meas->dwFlags = m->dwFlags;
  // 4. Periods and samples.
  Reading r = {};
  r.H = meas->dwLinePeriod & 0x1FFFFFu;
  const uint32_t n = (status >> 24) & 0xFu;
  meas->dwLineExponent = n;
  r.V = meas->dwFieldPeriod & 0x1FFFFFu;
  r.S = (rd(dev, HFW_MD_READBACK[port]) & 0xFFFu) + 1;
  hfw_reg_write(dev, HFW_MD_READBACK[port], saved);
  // 5. A short field period has wrapped once.
  if (r.V < kWrapLimit) r.V += kFieldWrap;
  // 6. Lines per field doubled, to the nearest line, and the rate.
  r.L = r.H ? ((((r.V << n) * 2) + r.H / 2) / r.H) & 0xFFFFu : 0;
  // V cannot be zero here, since a reading below the wrap limit has had 2^21 added. Half of V
  // rounds to the nearest whole rate.
  const uint32_t rate = (r.V / 2 + HFW_MD_CLOCK_HZ) / r.V;
  // 7. Stability: the 32nd equal reading in a row searches.
  if (r.L < kMinLines) return 3;
  // A changed count starts the wait afresh, so a source that keeps changing never reaches the
  // table search.
  if (r.L != p->dwLastLineCount) {
    p->dwLastLineCount = r.L;
    p->dwStableCount = 0;
    return 3;
  }
  if (p->dwStableCount < kStableReadings) {
    ++p->dwStableCount;
    return 3;
  }
  // 8. Sync fraction, rate in mHz, the detected-timing register.
  r.hs = meas->dwLinePeriod >> 21;
  r.hq = r.H / 128;
  r.F = sync_fraction(meas->dwLinePeriod, (m->dwFlags & HFW_MD_FLAG_HSYNC_POSITIVE) != 0);
  r.vsync = meas->dwSyncWidths >> 17;
  const uint32_t milli = static_cast<uint32_t>((kClockMilli + r.V / 2) / r.V);
  m->dwRefreshRate = rate;
  m->dwRefreshRateMilli = milli;
  // Line count from bit 0, rate from bit 12, polarities in bits 30-31. With V at least 270500 the
  // rate is at most 200000 mHz, which fits the 18 bits between.
  hfw_reg_write(dev, HFW_MD_DETECTED_TIMING, r.L | milli << 12 | (m->dwFlags & 3u) << 30);
  // 9. The search of the input type.
  switch (p->dwInputType) {
    case HFW_MD_INPUT_OTHER:
    case HFW_MD_INPUT_COMPONENT: return search_analogue(p, r);
    case HFW_MD_INPUT_VGA: return search_computer(p, r);
    case HFW_MD_INPUT_DIGITAL_1:
    case HFW_MD_INPUT_DIGITAL_2:
    case HFW_MD_INPUT_HDMI: return search_digital(p, r);
  }
  // An input type not listed above counts as unmatched, so it is reported as unsupported once the
  // time-out has passed.
  return 1;
}

// Checks the last stored measurement against the user's rows. Returns 1 after overwriting p->info
// with a row that fits at least as closely as the built-in mode; a 0 leaves p->info untouched.
int fwModeDetect_CheckUserLUT(tag_HKD_DEVICE_INFO* dev, HFW_MODE_DETECT_PORT* p) {
  if (!p->pUserLut || p->dwUserRows == 0) return 0;
  const HFW_MODE_MEASUREMENT& meas = p->measurement;
  const uint32_t H = meas.dwLinePeriod & 0x1FFFFFu;
  uint32_t V = meas.dwFieldPeriod & 0x1FFFFFu;
  if (H == 0 || V == 0) return 0;
  if (V <= kWrapLimit - 1) V += kFieldWrap;
  // The line count of the mode computation, with the line accumulation the
  // measurement was taken at.
  const uint32_t n = meas.dwLineExponent & 0xFu;
  // With n = 7, V = 901667 and H = 205179, the doubled sum over H rounds to 1125.
  const uint32_t L = ((((V << n) * 2) + H / 2) / H) & 0xFFFFu;
  const int32_t F = sync_fraction(meas.dwLinePeriod, (meas.dwFlags & HFW_MD_FLAG_HSYNC_POSITIVE) != 0);
  const uint32_t vsync = meas.dwSyncWidths >> 17;
  HFW_MODE_INFO* m = &p->info;
  int32_t limit = 1000;
  // The built-in mode's own sync difference is the mark to reach. Without such a mode, as when
  // search_computer has set the id to 0, any difference up to 1000 will do.
  if (m->dwModeId != 0 && m->wHTotal != 0) {
    limit = abs32(static_cast<int32_t>(m->bHSyncWidth * 10000u / m->wHTotal) - F);
    if (limit == 0) return 0;  // the built-in mode stands
  }
  int32_t chosen = -1;
  for (uint32_t i = 0; i < p->dwUserRows; ++i) {
    const HFW_USER_MODE_ROW& row = p->pUserLut[i];
    // A zero total would be a division by zero below.
    if (row.wHTotal == 0) continue;
    if (compare_value(row.wVTotal, row.dwInterlaced != 0) != L) continue;
    if (!checkRefreshRate(row.wRefreshRate, V) || !vsync_matches(row.wVSync, vsync)) continue;
    const int32_t d = abs32(static_cast<int32_t>(row.wHSync * 10000u / row.wHTotal) - F);
    // Equality passes, so a user row wins a tie with the built-in mode, and a later row wins one
    // with an earlier row.
    if (d > limit) continue;
    chosen = static_cast<int32_t>(i);
    if (d == 0) break;
    limit = d;
  }
  if (chosen < 0) return 0;
  const HFW_USER_MODE_ROW& row = p->pUserLut[chosen];
  // The id carries the row's index, so reordering the user table changes the ids reported.
  m->dwModeId = HFW_MD_USER_ROW + static_cast<uint32_t>(chosen);
  m->dwRefreshRate = row.wRefreshRate;
  m->wVTotal = row.wVTotal;
  m->wHTotal = row.wHTotal;
  m->sHStart = static_cast<int16_t>(row.wHStart);
  m->sHEnd = static_cast<int16_t>(row.wHStart + row.wHActive);
  m->sVStart = static_cast<int16_t>((m->dwFlags & HFW_MD_FLAG_VSYNC_POSITIVE) ? row.wVStart + row.wVSync : row.wVStart);
  m->sVEnd = static_cast<int16_t>(m->sVStart + row.wVActive);
  m->bHSyncWidth = static_cast<uint8_t>(row.wHSync);
  m->bVSyncWidth = static_cast<uint8_t>(row.wVSync);
  m->dwFlags = (m->dwFlags & ~HFW_MD_FLAG_INTERLACED) | (row.dwInterlaced ? HFW_MD_FLAG_INTERLACED : 0u);
  m->dwPixelClock = pixel_clock(row.wHTotal, row.wVTotal, row.wRefreshRate, row.dwInterlaced != 0);
  hfw_reg_write(dev, HFW_MD_DETECTED_TIMING,
                L | static_cast<uint32_t>(kClockMilli / V) << 12 | (m->dwFlags & 3u) << 30);
  return 1;
}

int HfwModeDetect_Init(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t input_type, HFW_MD_CALLBACK callback) {
  if (!dev || !callback) return HFW_MD_NULL;
  if (port > 1) return HFW_MD_BAD_PORT;
  HFW_MODE_DETECT_PORT* p = &g_MD_PORTS[port];
  // Also drops a loaded user table, which therefore has to be loaded after this call.
  std::memset(p, 0, sizeof *p);
  p->dwTimeout = kTimeoutMs;
  p->dwFieldRangeExp = 8;
  p->dwLineRangeExp = 4;
  p->dwConfigBits28 = 3;
  p->dwLineAccExp = 7;
  p->dwPort = port;
  p->dwInputType = input_type;
  p->callback = callback;
  p->dwState = HFW_MD_IDLE;
  p->dwInitialised = 1;
  const uint32_t ctl = HFW_MD_CONTROL[port], cfg = HFW_MD_CONFIG[port];
  // Detection stays off until EVENT_START sets this bit; the port is idle until then.
  field(dev, ctl, 31, 1, 0);
  field(dev, ctl, 24, 4, 7);
  field(dev, ctl, 20, 4, 7);
  write_sync_source(dev, port, input_type);
  field(dev, cfg, 0, 4, 8);
  // The two request bits, 7 here and 15 below, make CheckValid work out fresh ranges for the
  // starting exponents 8 and 4.
  field(dev, cfg, 7, 1, 1);
  field(dev, cfg, 8, 4, 4);
  field(dev, cfg, 15, 1, 1);
  field(dev, cfg, 28, 2, 3);
  field(dev, cfg, 31, 1, 1);
  return HFW_MD_OK;
}

int HfwModeDetect_LoadUserLUT(uint32_t port, const HFW_USER_MODE_ROW* rows, uint32_t row_count) {
  if (port > 1) return HFW_MD_BAD_PORT;
  HFW_MODE_DETECT_PORT* p = &g_MD_PORTS[port];
  if (!p->dwInitialised) return HFW_MD_NOT_INITIALISED;
  // Keeps the pointer, not a copy: the rows must outlive their use by the heart beat. A null
  // pointer or a count of 0 switches the user table off.
  p->pUserLut = rows;
  p->dwUserRows = row_count;
  return HFW_MD_OK;
}

namespace {

// The checks every entry with a device record and a port makes, in order.
int check_entry(tag_HKD_DEVICE_INFO* dev, uint32_t port) {
  if (!dev) return HFW_MD_NULL;
  if (port > 1) return HFW_MD_BAD_PORT;
  if (!g_MD_PORTS[port].dwInitialised) return HFW_MD_NOT_INITIALISED;
  return HFW_MD_OK;
}

// Moves a searching or locked port to no signal and tells the callback. If there was no signal
// already it only clears the id and counters, and an idle port is left alone.
void sync_loss(Dev* dev, HFW_MODE_DETECT_PORT* p) {
  const uint32_t state = p->dwState;
  if (state == HFW_MD_SEARCHING || state == HFW_MD_LOCKED) {
    p->info.dwModeId = 0;
    bool tell = true;
    if (is_component(p)) {
      ++p->dwComponentLossCount;
      hfw_reg_write(dev, HFW_MD_DETECTED_TIMING, 0);
      const bool idle = front_end_idle(dev);
      // From the fourth loss in a row the component input is restarted, unless the front end is
      // idle. GetModeInfo zeroes the count, so only losses without a measurement between them add
      // up.
      if (p->dwComponentLossCount >= kComponentLosses && !idle) {
        hfw_reg_write(dev, HFW_MD_COMPONENT_RESTART, 1);
        p->dwComponentLossCount = 0;
      }
      // An idle front end makes the loss silent, but the state still changes.
      tell = !idle;
    }
    if (tell) notify_lost(dev, p, EVENT_SYNC_LOSS);
    p->dwState = HFW_MD_NO_SIGNAL;
    p->dwTimer = 0;
    p->dwStableCount = 0;
  } else if (state == HFW_MD_NO_SIGNAL) {
    p->info.dwModeId = 0;
    p->dwTimer = 0;
    p->dwStableCount = 0;
  }
}

}  // namespace

int HfwModeDetect_EventHandler(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t event, void* argument) {
  if (const int r = check_entry(dev, port); r != HFW_MD_OK) return r;
  HFW_MODE_DETECT_PORT* p = &g_MD_PORTS[port];
  switch (event) {
    case EVENT_START:
      // A start in any other state is ignored, so a running search keeps its timer.
      if (p->dwState == HFW_MD_IDLE) {
        p->dwState = HFW_MD_SEARCHING;
        p->dwTimer = 0;
        field(dev, HFW_MD_CONTROL[port], 31, 1, 1);
      }
      break;
    case EVENT_STOP:
      p->dwState = HFW_MD_IDLE;
      p->dwTimer = 0;
      break;
    case EVENT_SYNC_ACTIVE:
      if (p->dwState == HFW_MD_NO_SIGNAL) {
        p->dwState = HFW_MD_SEARCHING;
        p->dwTimer = 0;
      }
      break;
    case EVENT_SYNC_LOSS: sync_loss(dev, p); break;
    case EVENT_RESOLUTION_CHANGE:
      // In the first 500 ms of a lock a change takes the branch below: the search resumes with no
      // notice, and timer and stable count are kept.
      if (p->dwState == HFW_MD_LOCKED && p->dwTimer >= kLockSettleMs) {
        // Only component inputs report the loss at once. Others keep their old info, so the next
        // lock is announced only if the mode really differs.
        if (is_component(p)) {
          p->info.dwModeId = 0;
          notify_lost(dev, p, EVENT_RESOLUTION_CHANGE);
        }
        p->dwTimer = 0;
        p->dwStableCount = 0;
        p->dwState = HFW_MD_SEARCHING;
      } else if (p->dwState != HFW_MD_IDLE) {
        p->dwState = HFW_MD_SEARCHING;
      }
      break;
    case EVENT_INPUT_CHANGE: {
      if (!argument) return HFW_MD_NULL;
      const uint32_t type = *static_cast<const uint32_t*>(argument);
      if (type == p->dwInputType) break;
      // The port goes idle and needs a new EVENT_START before it searches the new input.
      p->dwState = HFW_MD_IDLE;
      p->dwInputType = type;
      p->info.dwModeId = 0;
      notify_lost(dev, p, EVENT_INPUT_CHANGE);
      write_sync_source(dev, port, type);
      break;
    }
    default: break;
  }
  return HFW_MD_OK;
}

int HfwModeDetect_GetIrqRegister(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t flags, uint32_t* block,
                                 uint32_t* mask) {
  if (const int r = check_entry(dev, port); r != HFW_MD_OK) return r;
  if (!block || !mask) return HFW_MD_NULL;
  const uint32_t base = port == 0 ? 0 : 16;
  // Flag bits 2 and 3 map crosswise, to 12 and 11. Flags 5 on port 1 give bits 25 and 28, a mask
  // of 0x12000000.
  constexpr uint32_t kBits[4] = {9, 10, 12, 11};
  uint32_t m = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (flags & (1u << i)) m |= 1u << (kBits[i] + base);
  }
  *block = 8;
  *mask = m;
  return HFW_MD_OK;
}

int HfwModeDetect_SetThreshold(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t value) {
  if (!dev) return HFW_MD_NULL;
  // A value below 2 gives the same result code as a bad port.
  if (port > 1 || value < 2) return HFW_MD_BAD_PORT;
  HFW_MODE_DETECT_PORT* p = &g_MD_PORTS[port];
  if (!p->dwInitialised) return HFW_MD_NOT_INITIALISED;
  const uint32_t cfg = HFW_MD_CONFIG[port];
  hfw_reg_write(dev, cfg, (rd(dev, cfg) & ~0xFu) | 15u | kFieldRequest);
  p->dwFieldRangeExp = 15;
  // The command also shortens the time-out by 15 less the value's whole
  // base-2 logarithm (values below 32768); it never goes below 0.
  if (value < 32768) {
    uint32_t log2 = 0;
    while ((value >> (log2 + 1)) != 0) ++log2;
    const uint32_t less = 15 - log2;
    // A value of 1000 has logarithm 9, so the time-out drops by 6, from 1000 to 994. Repeated
    // calls add up until Init restores it.
    p->dwTimeout = p->dwTimeout > less ? p->dwTimeout - less : 0;
  }
  return HFW_MD_OK;
}

// Advances each initialised port by the elapsed milliseconds. Searching and locked ports have work
// here; idle and no-signal ports wait for an event.
void HfwModeDetect_HeartBeat(tag_HKD_DEVICE_INFO* dev, uint32_t elapsed) {
  if (!dev) return;
  for (uint32_t port = 0; port < 2; ++port) {
    HFW_MODE_DETECT_PORT* p = &g_MD_PORTS[port];
    if (!p->dwInitialised) continue;
    if (p->dwState == HFW_MD_SEARCHING) {
      p->dwTimer += elapsed;
      if (!fwModeDetect_CheckValid(dev, p)) {
        if (p->dwTimer > p->dwTimeout) {
          if (is_component(p)) {
            hfw_reg_write(dev, HFW_MD_DETECTED_TIMING, 0);
            if (!front_end_idle(dev)) {
              hfw_reg_write(dev, HFW_MD_COMPONENT_RESTART, 1);
              p->dwComponentLossCount = 0;
            }
          }
          notify_lost(dev, p, EVENT_NO_SIGNAL);
          p->dwTimer = 0;
          // The port stops measuring here; a sync-active or resolution-change event sets it
          // searching again.
          p->dwState = HFW_MD_NO_SIGNAL;
        }
        continue;
      }
      // The timer keeps running on these beats, so the wait ends by itself.
      if (is_component(p) && p->dwTimer < kComponentSettleMs) continue;
      // Copied before GetModeInfo overwrites it, both to detect a changed mode and to restore id
      // and flags after a miss.
      const HFW_MODE_INFO before = p->info;
      const int r = fwModeDetect_GetModeInfo(dev, p);
      bool locked = r == 0;
      if (p->dwInputType == HFW_MD_INPUT_VGA && (r == 0 || r == 1)) {
        // The user table is asked first so that it runs even when a built-in mode was found and
        // can replace it.
        locked = fwModeDetect_CheckUserLUT(dev, p) == 1 || r == 0;
      }
      if (locked) {
        const HFW_MODE_INFO& now = p->info;
        // Locking again on the same mode is silent. A sync loss clears the id, so the lock after
        // it is announced.
        if (now.dwModeId != before.dwModeId || now.wHTotal != before.wHTotal || now.wVTotal != before.wVTotal ||
            now.dwFlags != before.dwFlags) {
          notify(dev, p, HFW_MD_DETECTED, &p->info);
        }
        p->dwState = HFW_MD_LOCKED;
        p->dwTimer = 0;
      } else {
        // Puts back the last id and flags, so an unfinished measurement does not look like a mode
        // change on a later beat.
        p->info.dwModeId = before.dwModeId;
        p->info.dwFlags = before.dwFlags;
        // Only a stable reading without a match (1) is reported. The port then counts as locked,
        // which keeps the notice from repeating every beat.
        if (p->dwTimer > p->dwTimeout && r == 1) {
          notify(dev, p, HFW_MD_UNSUPPORTED, &p->measurement);
          p->dwState = HFW_MD_LOCKED;
        }
      }
    }
    // Not an else: a port that locked above gets its flag cleared in the same beat.
    if (p->dwState == HFW_MD_LOCKED) {
      fwModeDetect_ClrFlags(dev, port);
      // Stops counting once the settle time is reached, as nothing needs a larger value while
      // locked.
      if (p->dwTimer < kLockSettleMs) p->dwTimer += elapsed;
    }
  }
}
