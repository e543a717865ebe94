// The timing tables against the published rasters (CEA-861 and VESA DMT,
// written here from the standards, independent of the tables), and the
// derivation of the CRTC words.
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/chiplib/display/base/disp_timing.h"

namespace {

DispTiming timing(uint32_t id) {
  DispTiming t;
  std::memset(&t, 0, sizeof t);
  t.TimingId = id;
  return t;
}

// A raster as the standards give it: totals and active sizes in pixels
// and lines, sync widths, and the back porches.
struct Raster {
  uint32_t h_total, v_total, h_active, v_active;
  uint32_t h_sync, h_back, v_sync, v_back;
  bool h_negative, v_negative;
};
// CEA-861 VIC 4: 1280x720p at 60 Hz.
constexpr Raster kVic4 = {1650, 750, 1280, 720, 40, 220, 5, 20, false, false};
// CEA-861 VIC 16: 1920x1080p at 60 Hz.
constexpr Raster kVic16 = {2200, 1125, 1920, 1080, 44, 148, 5, 36, false, false};
// VESA DMT 640x480 at 60 Hz (25.175 MHz).
constexpr Raster kDmt640x480 = {800, 525, 640, 480, 96, 48, 2, 33, true, true};

// The record's geometry counts positions from the start of the syncs:
// the active start is sync plus back porch, totals are stored minus one.
void expect_raster(const DispTiming& t, const Raster& r, bool check_sync_widths, bool check_polarity) {
  EXPECT_EQ(t.HTotal + 1, r.h_total);
  EXPECT_EQ(t.VTotal + 1, r.v_total);
  EXPECT_EQ(t.HActiveEnd - t.HActiveStart + 1, r.h_active);
  EXPECT_EQ(t.VActiveEnd - t.VActiveStart + 1, r.v_active);
  EXPECT_EQ(t.HActiveStart, r.h_sync + r.h_back);
  EXPECT_EQ(t.VActiveStart, r.v_sync + r.v_back);
  if (check_sync_widths) {
    EXPECT_EQ(t.HSyncWidth, r.h_sync);
    EXPECT_EQ(t.VSyncWidth, r.v_sync);
  }
  if (check_polarity) {
    EXPECT_EQ(t.HSyncActiveLow, r.h_negative ? 1u : 0u);
    EXPECT_EQ(t.VSyncActiveLow, r.v_negative ? 1u : 0u);
  }
  EXPECT_EQ(t.Interlaced, 0);
}

TEST(DispTiming, TheComponentTablesHdRowsAreTheCeaRasters) {
  DispTiming t = timing(0x0200);
  Disp_LookupCrtcTiming(&t);
  expect_raster(t, kVic4, false, true);
  EXPECT_EQ(t.VSyncWidth, kVic4.v_sync);
  EXPECT_EQ(t.PixelRatio, 2.0f);
  for (uint32_t id : {0x0280u, 0x02C8u}) {  // two 60 Hz codes of one row
    DispTiming p = timing(id);
    Disp_LookupCrtcTiming(&p);
    EXPECT_EQ(p.HTotal + 1, kVic16.h_total) << std::hex << id;
    EXPECT_EQ(p.VActiveEnd - p.VActiveStart + 1, kVic16.v_active);
    EXPECT_EQ(p.VActiveStart, kVic16.v_sync + kVic16.v_back);
  }
}

TEST(DispTiming, ThePanelTablesRowsAreTheDmtAndCeaRasters) {
  for (uint32_t id : {0x6000u, 0x6048u}) {
    DispTiming t = timing(id);
    Disp_LookupPanelTiming(&t, nullptr, 0);
    expect_raster(t, kDmt640x480, true, true);
    EXPECT_EQ(t.PixelRatio, 1.0f);
  }
  for (uint32_t id : {0x6280u, 0x62C8u}) {
    DispTiming t = timing(id);
    t.HSyncActiveLow = t.VSyncActiveLow = 1;  // the row sets the polarity itself
    Disp_LookupPanelTiming(&t, nullptr, 0);
    expect_raster(t, kVic16, true, true);
  }
  DispTiming t = timing(0x6200);
  Disp_LookupPanelTiming(&t, nullptr, 0);
  expect_raster(t, kVic4, true, false);
}

TEST(DispTiming, PcRatiosAreTheNominalClockOverTheDmtPixelClocks) {
  struct Case {
    uint32_t id;
    uint32_t h_total;  // VESA DMT pixels per line
    double pixel_mhz;  // VESA DMT pixel clock
  } cases[] = {
      {0x8000, 800, 25.175}, {0x8018, 832, 31.5},  {0x8020, 840, 31.5},   {0x8028, 832, 36.0},
      {0x8100, 1056, 40.0},  {0x8118, 1040, 50.0}, {0x8120, 1056, 49.5},  {0x8128, 1048, 56.25},
      {0x8180, 1344, 65.0},  {0x8190, 1328, 75.0}, {0x81A0, 1312, 78.75}, {0x81A8, 1376, 94.5},
  };
  for (const Case& c : cases) {
    DispTiming t = timing(c.id);
    Disp_LookupCrtcTiming(&t);
    EXPECT_EQ(t.PixelRatio, static_cast<float>(148.5 / c.pixel_mhz)) << std::hex << c.id;
    EXPECT_EQ(t.HTotal + 1, c.h_total) << std::hex << c.id;
  }
}

TEST(DispTiming, TheCrtcWordsOfAComponentTiming) {
  DispTiming t = timing(0x0200);
  Disp_LookupCrtcTiming(&t);
  EXPECT_EQ(t.CrtcHTotal, 3299u);
  EXPECT_EQ(t.CrtcVTotal, 749u);
  EXPECT_EQ(t.CrtcHStart, 521u);
  EXPECT_EQ(t.CrtcHEnd, 3079u);
  EXPECT_EQ(t.CrtcVStart, 25u);
  EXPECT_EQ(t.CrtcVEnd, 744u);
  EXPECT_EQ(t.CrtcHSyncWidth, 82u);
  EXPECT_EQ(t.CrtcVSyncWidth, 5u);
  EXPECT_EQ(t.ResyncDelay, 100u + (3299 - 3079 - 63));
  EXPECT_EQ(t.BackendHStart, 3079u);
  EXPECT_EQ(t.BackendVStart, 744u);
  EXPECT_EQ(t.BackendEnable, 1u);
  EXPECT_EQ(t.OutHStartClk, 520u);
  EXPECT_EQ(t.OutHEndClk, 3080u);
  EXPECT_EQ(t.VBlank2Start, 519u);
}

TEST(DispTiming, DerivationEdges) {
  // The sync width is held at 2047: 400 pixels at ratio 11.
  DispTiming t = timing(0x0081);
  t.HSyncWidth = 400;
  t.PixelRatio = 11.0f;
  Disp_DeriveCrtcWords(&t);
  EXPECT_EQ(t.CrtcHSyncWidth, 2047u);
  // The panel family's start has no +1/-1: 144 at ratio 2 is 288 there,
  // 289 elsewhere.
  DispTiming panel = timing(0x6000), other = timing(0x8000);
  panel.HActiveStart = other.HActiveStart = 144;
  panel.PixelRatio = other.PixelRatio = 2.0f;
  Disp_DeriveCrtcWords(&panel);
  Disp_DeriveCrtcWords(&other);
  EXPECT_EQ(panel.CrtcHStart, 288u);
  EXPECT_EQ(other.CrtcHStart, 289u);
  // A short blank after the active end keeps the resync delay at 100, as
  // does the caller-timed panel whatever its blank.
  DispTiming shortblank = timing(0x8000);
  shortblank.HTotal = 1000;
  shortblank.HActiveEnd = 937;
  shortblank.PixelRatio = 1.0f;
  Disp_DeriveCrtcWords(&shortblank);
  EXPECT_EQ(shortblank.ResyncDelay, 100u);
  DispTiming custom = timing(kDispPanelCustomTiming);
  custom.HTotal = 3000;
  custom.PixelRatio = 1.0f;
  Disp_DeriveCrtcWords(&custom);
  EXPECT_EQ(custom.ResyncDelay, 100u);
}

TEST(DispTiming, IdsWithoutARowLeaveTheGeometry) {
  // A PC id with no row (1024x768 at 72 Hz) keeps the cleared geometry and
  // still derives.
  DispTiming t = timing(0x8198);
  Disp_LookupCrtcTiming(&t);
  EXPECT_EQ(t.HTotal, 0u);
  EXPECT_EQ(t.PixelRatio, 0.0f);
  EXPECT_EQ(t.BackendEnable, 1u);
  // Formats of family 0 from 16 up, other rates of format 4: nothing.
  for (uint32_t id : {0x0800u, 0x0218u}) {
    DispTiming u = timing(id);
    Disp_LookupCrtcTiming(&u);
    EXPECT_EQ(u.HTotal, 0u) << std::hex << id;
  }
  // Other families return at once.
  DispTiming v = timing(0x6000);
  Disp_LookupCrtcTiming(&v);
  EXPECT_EQ(v.HTotal, 0u);
  EXPECT_EQ(v.BackendEnable, 0u);
  // The caller-timed panel without its record changes only the ratio.
  DispTiming w = timing(kDispPanelCustomTiming), before = w;
  Disp_LookupPanelTiming(&w, nullptr, 0);
  EXPECT_EQ(w.PixelRatio, 1.0f);
  w.PixelRatio = before.PixelRatio;
  EXPECT_EQ(std::memcmp(&w, &before, sizeof w), 0);
}

TEST(DispTiming, TheFormatNineRowTakesItsScanFromTheFieldFlag) {
  for (uint32_t field : {0u, 1u}) {
    DispTiming t = timing(0x0480 | field);
    Disp_LookupCrtcTiming(&t);
    EXPECT_EQ(t.HTotal, 128u);
    EXPECT_EQ(t.Interlaced, field);
  }
}

TEST(DispTiming, CallerTimingsAndDoubleClock) {
  const uint32_t panel[11] = {100, 900, 999, 20, 1, 10, 510, 524, 3, 0, 1};
  DispTiming t = timing(kDispPanelCustomTiming);
  Disp_LookupPanelTiming(&t, panel, 1);
  EXPECT_EQ(t.HTotal, 2 * 999u + 1);
  EXPECT_EQ(t.HActiveStart, 200u);
  EXPECT_EQ(t.HActiveEnd, 1800u);
  EXPECT_EQ(t.HSyncWidth, 40u);
  EXPECT_EQ(t.VTotal, 524u);
  EXPECT_EQ(t.VActiveStart, 10u);
  EXPECT_EQ(t.VActiveEnd, 510u);
  EXPECT_EQ(t.VSyncWidth, 3u);
  EXPECT_EQ(t.Interlaced, 1);
  EXPECT_EQ(t.HSyncActiveLow, 1u);
  EXPECT_EQ(t.VSyncActiveLow, 0u);

  uint32_t digital[15] = {};
  const uint32_t values[11] = {100, 900, 999, 20, 1, 10, 510, 524, 3, 0, 1};
  for (uint32_t i = 0; i < 11; ++i) digital[4 + i] = values[i];
  DispTiming d = timing(0x126C8);
  Disp_LookupDigitalTiming(&d, digital, 1);
  EXPECT_EQ(d.HTotal, 2 * 999u + 1);
  EXPECT_EQ(d.HActiveStart, 200u);
  EXPECT_EQ(d.HSyncWidth, 20u) << "the digital port keeps its sync width";
  EXPECT_EQ(d.PixelRatio, 1.0f);
}

TEST(DispTiming, TheDigitalPortRows) {
  struct Case {
    uint32_t id, ht, vt, hs, he;
    uint8_t interlaced;
  } cases[] = {
      {0xA080, 857, 524, 12, 731, 0},      {0xA0C8, 857, 524, 12, 731, 0},   {0xA081, 1715, 524, 24, 1465, 1},
      {0xA088, 863, 624, 12, 731, 1},      {0x12080, 857, 524, 122, 841, 0}, {0x12200, 1649, 749, 260, 1539, 0},
      {0x12281, 2199, 1124, 192, 2111, 1},
  };
  for (const Case& c : cases) {
    DispTiming t = timing(c.id);
    Disp_LookupDigitalTiming(&t, nullptr, 0);
    EXPECT_EQ(t.HTotal, c.ht) << std::hex << c.id;
    EXPECT_EQ(t.VTotal, c.vt);
    EXPECT_EQ(t.HActiveStart, c.hs);
    EXPECT_EQ(t.HActiveEnd, c.he);
    EXPECT_EQ(t.Interlaced, c.interlaced);
  }
  DispTiming t = timing(0x12281);
  Disp_LookupDigitalTiming(&t, nullptr, 0);
  EXPECT_EQ(t.OutHStart, 130u);
  EXPECT_EQ(t.OutHEnd, 1013u);
  DispTiming other = timing(0x0200);
  other.PixelRatio = 2.0f;
  Disp_LookupDigitalTiming(&other, nullptr, 0);
  EXPECT_EQ(other.PixelRatio, 1.0f) << "other families get the ratio only";
  EXPECT_EQ(other.HTotal, 0u);
}

TEST(DispTiming, DtoPresets) {
  DispTiming t = timing(0);
  t.DtoPreset = 5;
  Disp_LookupVclkDto(&t);
  EXPECT_EQ(t.DtoDenominator, 2u);
  EXPECT_EQ(t.DtoIncrement, 0x2AAAAAABu);
  EXPECT_EQ(t.DtoIncrementCorrection, 0x2AAAAAAAu);
  for (uint8_t preset : {uint8_t{26}, uint8_t{255}}) {
    t.DtoPreset = preset;
    Disp_LookupVclkDto(&t);
    EXPECT_EQ(t.DtoDenominator, 0u);
    EXPECT_EQ(t.DtoIncrement, 0x80000000u);
    EXPECT_EQ(t.DtoIncrementCorrection, 0x80000000u);
  }
  // Each preset's rate over its input: (I x D + C) / 2^31 / (D + 1) is a
  // ratio in (0, 2]; preset 5 divides by three exactly.
  for (const DispDtoPreset& p : kDispDtoPresetTable) {
    const double r = (static_cast<double>(p.increment) * p.denominator + p.increment_correction) / 2147483648.0 /
                     (p.denominator + 1.0);
    EXPECT_GT(r, 0.0);
    EXPECT_LE(r, 2.0);
  }
  const DispDtoPreset& five = kDispDtoPresetTable[5];
  EXPECT_EQ(static_cast<uint64_t>(five.increment) * five.denominator + five.increment_correction, 1ull << 31);
}

TEST(DispTiming, TruncationOfNegativeAndOversizedProducts) {
  EXPECT_EQ(Disp_TruncU32(3299.9f), 3299u);
  EXPECT_EQ(Disp_TruncU32(-1.0f), 0xFFFFFFFFu);
  EXPECT_EQ(Disp_TruncU32(-0.5f), 0u);
  EXPECT_EQ(Disp_TruncU32(1e20f), 0xFFFFFFFFu);
  EXPECT_EQ(Disp_TruncU32(__builtin_nanf("")), 0u);
}

}  // namespace
