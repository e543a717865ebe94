// Input mode detection on a host machine: the capture model's mode-detection
// unit measures an input timing the test sets, the heartbeat runs every
// 10 ms of the manual clock, and the callback's reports are recorded as the
// capture service would receive them. The tables are also held against
// Debian's edid-decode.
#include "hwaccess/hfw/md/hfw_md.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <linux/v4l2-dv-timings.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hwaccess/hfw/hfw_capture_testing.h"
#include "hwaccess/testing/edid_list.h"
#include "platform/chip/models/video/capture_mode_model.h"
#include "platform/chip/models/video/yprpb_model.h"

namespace {

// One report of the callback, copied during the call.
struct Report {
  uint32_t port, kind;
  HFW_MODE_INFO info;
  HFW_MODE_MEASUREMENT measurement;
  uint32_t code;
  uint32_t readings;  // mode computations so far (the readback's measurement-mode writes)
};
std::vector<Report> g_reports;

uint32_t readings_so_far() {
  uint32_t n = 0;
  for (uint32_t v : hfwtest::logged(HFW_MD_READBACK[0])) n += ((v >> 12) & 0xF) == 4;
  for (uint32_t v : hfwtest::logged(HFW_MD_READBACK[1])) n += ((v >> 12) & 0xF) == 4;
  return n;
}

int record(tag_HKD_DEVICE_INFO*, uint32_t port, uint32_t kind, void* data) {
  Report r = {};
  r.port = port;
  r.kind = kind;
  if (kind == HFW_MD_DETECTED) r.info = *static_cast<HFW_MODE_INFO*>(data);
  if (kind == HFW_MD_UNSUPPORTED) r.measurement = *static_cast<HFW_MODE_MEASUREMENT*>(data);
  if (kind == HFW_MD_LOST) r.code = *static_cast<uint32_t*>(data);
  r.readings = readings_so_far();
  g_reports.push_back(r);
  return 0;
}

// An input of a table row at the row's rate, scaled (1000/1001), captured
// at `samples` per line (0: the row's total).
chip::capture_mode::CaptureInput input_of(const HFW_MODE_TABLE_ROW& r, double scale = 1.0, uint32_t samples = 0) {
  chip::capture_mode::CaptureInput in;
  in.h_total = r.wHTotal;
  in.v_total = r.wVTotal;
  in.h_start = r.wHStart;
  in.h_active = r.wHActive;
  in.v_start = r.wVStart;
  in.v_active = r.wVActive;
  in.h_sync = r.bHSyncWidth;
  in.v_sync = r.bVSyncWidth;
  in.v_positive = r.dwFlags & 1u;
  in.h_positive = r.dwFlags & 2u;
  in.interlaced = r.dwFlags & 4u;
  in.pixel_hz = static_cast<double>(r.wHTotal) * r.wVTotal * r.dwRefreshRate / (in.interlaced ? 2 : 1) * scale;
  in.samples = samples;
  return in;
}

uint32_t clock_of(const HFW_MODE_TABLE_ROW& r) {
  const uint64_t c = static_cast<uint64_t>(r.wHTotal) * r.wVTotal * r.dwRefreshRate;
  return static_cast<uint32_t>(r.dwFlags & 4u ? c / 2 : c);
}

class ModeDetect : public hfwtest::CaptureInputMachine {
 protected:
  void SetUp() override {
    CaptureInputMachine::SetUp();
    std::memset(g_MD_PORTS, 0, sizeof g_MD_PORTS);
    g_reports.clear();
  }
  // Port 0 prepared for `type` with `in` set on the model, detection started,
  // the log and the reports afresh.
  void start(uint32_t type, const chip::capture_mode::CaptureInput& in, uint32_t port = 0) {
    chip::capture_mode::set_input(port, &in);
    ASSERT_EQ(HfwModeDetect_Init(dev(), port, type, record), HFW_MD_OK);
    hkdtest::event_tap_start();
    g_reports.clear();
    ASSERT_EQ(HfwModeDetect_EventHandler(dev(), port, EVENT_START, nullptr), HFW_MD_OK);
  }
  // One heartbeat after 10 ms of the clock.
  static void beat(uint32_t ms = 10) {
    pc::advance(static_cast<uint64_t>(ms) * 1000000);
    HfwModeDetect_HeartBeat(dev(), ms);
  }
  // Heartbeats until a report arrives (at most `limit_ms`); the reports.
  static const std::vector<Report>& until_report(uint32_t limit_ms = 3000) {
    const size_t before = g_reports.size();
    for (uint32_t t = 0; t < limit_ms && g_reports.size() == before; t += 10) beat();
    return g_reports;
  }
  static uint32_t state(uint32_t port = 0) { return g_MD_PORTS[port].dwState; }
  int event(uint32_t e, void* arg = nullptr, uint32_t port = 0) {
    return HfwModeDetect_EventHandler(dev(), port, e, arg);
  }

  // Detects `in` on a fresh port; the one detection report.
  Report detect(uint32_t type, const chip::capture_mode::CaptureInput& in) {
    start(type, in);
    const auto& r = until_report();
    if (r.empty()) {
      ADD_FAILURE() << "nothing reported";
      return {};
    }
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, HFW_MD_DETECTED);
    return r[0];
  }
};

TEST_F(ModeDetect, EveryTelevisionRowIsReportedAfterThe32ndEqualReading) {
  for (uint32_t type : {HFW_MD_INPUT_OTHER, HFW_MD_INPUT_HDMI}) {
    for (uint32_t i = 0; i < HFW_MD_HDTV_ROWS; ++i) {
      const HFW_MODE_TABLE_ROW& row = LUT_HDTV[i];
      SCOPED_TRACE(testing::Message() << "type " << type << " row " << i << std::hex << " id 0x" << row.dwModeId);
      const Report r = detect(type, input_of(row));
      EXPECT_EQ(r.info.dwModeId, row.dwModeId);
      EXPECT_EQ(r.info.wHTotal, row.wHTotal);
      EXPECT_EQ(r.info.wVTotal, row.wVTotal);
      EXPECT_EQ(r.info.dwPixelClock, clock_of(row));
      EXPECT_EQ(r.info.dwRefreshRate, row.dwRefreshRate);
      EXPECT_EQ(r.info.dwFlags & 4u, row.dwFlags & 4u);
      EXPECT_EQ(r.readings, 32u);
      EXPECT_EQ(state(), HFW_MD_LOCKED);
    }
  }
}

// The heartbeat steps both ports: a row on port 1 alone is found there.
TEST_F(ModeDetect, TheHeartbeatDetectsOnPortOneToo) {
  const HFW_MODE_TABLE_ROW& row = LUT_HDTV[0];
  start(HFW_MD_INPUT_HDMI, input_of(row), 1);
  const auto& r = until_report();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].port, 1u);
  EXPECT_EQ(r[0].kind, HFW_MD_DETECTED);
  EXPECT_EQ(r[0].info.dwModeId, row.dwModeId);
  EXPECT_EQ(state(1), HFW_MD_LOCKED);
}

// Row 49 (1680 x 1050) shares its vertical total, sync and rate with row 47
// (1440 x 1050) and neither is compared by its horizontal sync: the earlier
// row is reported for both.
TEST_F(ModeDetect, EveryComputerRowIsReportedOnAVgaInput) {
  for (uint32_t i = 0; i < HFW_MD_VESA_ROWS; ++i) {
    const HFW_MODE_TABLE_ROW& row = i == 49 ? LUT_VESA[47] : LUT_VESA[i];
    SCOPED_TRACE(testing::Message() << "row " << i << std::hex << " id 0x" << row.dwModeId);
    const Report r = detect(HFW_MD_INPUT_VGA, input_of(LUT_VESA[i]));
    EXPECT_EQ(r.info.dwModeId, row.dwModeId);
    EXPECT_EQ(r.info.wHTotal, row.wHTotal);
    EXPECT_EQ(r.info.wVTotal, row.wVTotal);
    EXPECT_EQ(r.info.dwPixelClock, clock_of(row));
    EXPECT_EQ(r.info.dwRefreshRateMilli, row.dwRefreshRate * 1000);
    EXPECT_EQ(r.info.sHStart, row.wHStart - row.bHSyncWidth);
    EXPECT_EQ(r.info.sHEnd, row.wHStart - row.bHSyncWidth + row.wHActive);
    EXPECT_EQ(r.readings, 32u);
  }
}

// Over a digital link the computer rows come after the television rows, and
// ambiguous ones are told apart by polarity and samples per line: 720 x 400
// at 70 Hz with both syncs negative is taken for the row after the first
// (positive vertical sync) one.
TEST_F(ModeDetect, ComputerRowsOverADigitalLink) {
  for (uint32_t i = 0; i < HFW_MD_VESA_ROWS; ++i) {
    const HFW_MODE_TABLE_ROW& row = LUT_VESA[i];
    SCOPED_TRACE(testing::Message() << "row " << i << std::hex << " id 0x" << row.dwModeId);
    const HFW_MODE_TABLE_ROW& want = row.dwModeId == 0x0241   ? LUT_VESA[39]
                                     : row.dwModeId == 0x0248 ? LUT_VESA[47]
                                                              : row;
    const Report r = detect(HFW_MD_INPUT_HDMI, input_of(row));
    EXPECT_EQ(r.info.dwModeId, want.dwModeId);
    EXPECT_EQ(r.info.dwPixelClock, clock_of(want));
  }
}

TEST_F(ModeDetect, TableRowsThatAreVideoOrMonitorTimingsAgreeWithEdidDecode) {
  const auto vics = vyrtest::edid_list(VYR_EDID_DECODE, "--list-vics");
  const auto dmts = vyrtest::edid_list(VYR_EDID_DECODE, "--list-dmts");
  ASSERT_FALSE(vics.empty()) << "edid-decode answered nothing (edid-decode)";
  ASSERT_FALSE(dmts.empty());
  // A listed mode of the row's active size and totals (per field when
  // interlaced): the reported rate is its rate rounded, the reported clock
  // within 1 % of its clock (the table counts whole hertz: 60 for 59.94, 73
  // for 72.81).
  auto check = [&](const HFW_MODE_TABLE_ROW* rows, uint32_t count, const std::vector<vyrtest::Listed>& list,
                   uint32_t type) {
    uint32_t agreed = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const HFW_MODE_TABLE_ROW& row = rows[i];
      const bool interlaced = row.dwFlags & 4u;
      const vyrtest::Listed* hit = nullptr;
      for (const auto& l : list) {
        const double v_total = interlaced ? row.wVTotal / 2.0 : row.wVTotal;
        if (l.interlaced == interlaced && l.hActive == row.wHActive &&
            (interlaced ? l.vActive : l.vActive) == row.wVActive && std::lround(l.hTotal) == row.wHTotal &&
            std::fabs(l.vTotal - v_total) < 0.6 && std::fabs(l.rate - row.dwRefreshRate) < 1.0) {
          hit = &l;
          break;
        }
      }
      if (!hit) continue;
      SCOPED_TRACE(testing::Message() << hit->name << std::hex << " id 0x" << row.dwModeId);
      chip::capture_mode::CaptureInput in = input_of(row);
      in.pixel_hz = hit->pixelHz;
      const Report r = detect(type, in);
      EXPECT_EQ(r.info.dwRefreshRate, static_cast<uint32_t>(std::lround(hit->rate)));
      EXPECT_NEAR(r.info.dwPixelClock, hit->pixelHz, hit->pixelHz * 0.01);
      ++agreed;
    }
    return agreed;
  };
  // Television rows: 480p, 576p, 720p, 1080i, 1080p (240p, 288p, 480i and
  // 576i are listed only pixel-doubled).
  EXPECT_EQ(check(LUT_HDTV, HFW_MD_HDTV_ROWS, vics, HFW_MD_INPUT_OTHER), 11u);
  EXPECT_GE(check(LUT_VESA, HFW_MD_VESA_ROWS, dmts, HFW_MD_INPUT_VGA), 25u);
}

// The rows' totals, syncs, starts and polarities against the kernel headers'
// display monitor and CEA-861 timings (linux-libc-dev); the table counts
// starts from the leading edge of the sync.
TEST(ModeTables, RowsAgreeWithTheKernelHeadersTimings) {
  struct Case {
    const HFW_MODE_TABLE_ROW& row;
    v4l2_dv_timings t;
    bool vertical;  // the row's vertical start counts like the timing's
  };
  // clang-format off
  const Case cases[] = {
      {LUT_VESA[0], V4L2_DV_BT_DMT_640X350P85, true},    {LUT_VESA[1], V4L2_DV_BT_DMT_640X400P85, true},
      {LUT_VESA[3], V4L2_DV_BT_DMT_640X480P60, true},    {LUT_VESA[4], V4L2_DV_BT_DMT_640X480P72, true},
      {LUT_VESA[5], V4L2_DV_BT_DMT_640X480P75, true},    {LUT_VESA[6], V4L2_DV_BT_DMT_640X480P85, true},
      {LUT_VESA[8], V4L2_DV_BT_DMT_800X600P56, true},    {LUT_VESA[9], V4L2_DV_BT_DMT_800X600P60, true},
      {LUT_VESA[10], V4L2_DV_BT_DMT_800X600P72, true},   {LUT_VESA[11], V4L2_DV_BT_DMT_800X600P75, true},
      {LUT_VESA[12], V4L2_DV_BT_DMT_800X600P85, true},   {LUT_VESA[14], V4L2_DV_BT_DMT_1024X768P60, true},
      {LUT_VESA[15], V4L2_DV_BT_DMT_1024X768P70, true},  {LUT_VESA[16], V4L2_DV_BT_DMT_1024X768P75, true},
      {LUT_VESA[17], V4L2_DV_BT_DMT_1024X768P85, true},  {LUT_VESA[26], V4L2_DV_BT_DMT_1280X1024P60, true},
      {LUT_VESA[27], V4L2_DV_BT_DMT_1280X1024P75, true}, {LUT_VESA[28], V4L2_DV_BT_DMT_1280X1024P85, true},
      {LUT_VESA[35], V4L2_DV_BT_DMT_1600X1200P60, true}, {LUT_HDTV[7], V4L2_DV_BT_CEA_1280X720P60, false},
      {LUT_HDTV[6], V4L2_DV_BT_CEA_1280X720P50, false},  {LUT_HDTV[14], V4L2_DV_BT_CEA_1920X1080P60, false},
      {LUT_HDTV[13], V4L2_DV_BT_CEA_1920X1080P50, false}, {LUT_HDTV[3], V4L2_DV_BT_CEA_720X480P59_94, false},
      {LUT_HDTV[5], V4L2_DV_BT_CEA_720X576P50, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    const v4l2_bt_timings& bt = c.t.bt;
    SCOPED_TRACE(testing::Message() << std::hex << "id 0x" << c.row.dwModeId);
    EXPECT_EQ(c.row.wHActive, bt.width);
    EXPECT_EQ(c.row.wVActive, bt.height);
    EXPECT_EQ(c.row.wHTotal, bt.width + bt.hfrontporch + bt.hsync + bt.hbackporch);
    EXPECT_EQ(c.row.wVTotal, bt.height + bt.vfrontporch + bt.vsync + bt.vbackporch);
    EXPECT_EQ(c.row.bHSyncWidth, bt.hsync);
    EXPECT_EQ(c.row.bVSyncWidth, bt.vsync);
    EXPECT_EQ(c.row.wHStart, bt.hsync + bt.hbackporch);
    EXPECT_EQ(c.row.wHEnd, bt.hsync + bt.hbackporch + bt.width);
    if (c.vertical) {
      EXPECT_EQ(c.row.wVStart, bt.vsync + bt.vbackporch);
    }
    EXPECT_EQ((c.row.dwFlags & 1u) != 0, (bt.polarities & V4L2_DV_VSYNC_POS_POL) != 0);
    EXPECT_EQ((c.row.dwFlags & 2u) != 0, (bt.polarities & V4L2_DV_HSYNC_POS_POL) != 0);
  }
}

TEST_F(ModeDetect, OneThousandOneRatesOfAComponentInput) {
  const HFW_MODE_TABLE_ROW& hd = LUT_HDTV[9];  // 1080i at 60 Hz
  ASSERT_EQ(hd.dwModeId, 0x020Du);
  Report r = detect(HFW_MD_INPUT_COMPONENT, input_of(hd, 1000.0 / 1001.0));
  EXPECT_EQ(r.info.dwModeId, 0x020Cu);
  EXPECT_EQ(r.info.dwPixelClock, 74175824u);
  EXPECT_GT(g_MD_PORTS[0].measurement.dwFieldPeriod & 0x1FFFFF, 902117u) << "a field of about 902,600 cycles";
  r = detect(HFW_MD_INPUT_COMPONENT, input_of(hd));
  EXPECT_EQ(r.info.dwModeId, 0x020Du);
  EXPECT_EQ(r.info.dwPixelClock, 74250000u);
  // 24 and 30 Hz film rates too.
  r = detect(HFW_MD_INPUT_OTHER, input_of(LUT_HDTV[10], 1000.0 / 1001.0));
  EXPECT_EQ(r.info.dwModeId, 0x020Eu);
  EXPECT_EQ(r.info.dwPixelClock, static_cast<uint32_t>(2750ull * 1125 * 24 * 1000 / 1001));
  r = detect(HFW_MD_INPUT_OTHER, input_of(LUT_HDTV[12], 1000.0 / 1001.0));
  EXPECT_EQ(r.info.dwModeId, 0x0211u);
}

TEST_F(ModeDetect, AComponentInputIsNotEvaluatedInTheFirst125Ms) {
  start(HFW_MD_INPUT_COMPONENT, input_of(LUT_HDTV[2]));
  uint32_t first_reading_ms = 0;
  for (uint32_t t = 10; t <= 400 && first_reading_ms == 0; t += 10) {
    beat();
    if (readings_so_far() > 0) first_reading_ms = t;
  }
  EXPECT_EQ(first_reading_ms, 130u) << "the first heartbeat at 125 ms or more";
  EXPECT_EQ(until_report().size(), 1u);
  EXPECT_EQ(g_reports[0].info.dwModeId, 0x0203u);
}

TEST_F(ModeDetect, DigitalSampleRepetitionDoublesThePositions) {
  // 576i delivered with every sample twice: 1728 samples a line.
  const HFW_MODE_TABLE_ROW& sd = LUT_HDTV[4];
  ASSERT_EQ(sd.dwModeId, 0x0206u);
  Report r = detect(HFW_MD_INPUT_DIGITAL_1, input_of(sd, 1.0, 1728));
  EXPECT_EQ(r.info.dwModeId, 0x0219u);
  EXPECT_EQ(r.info.wHTotal, 1728u);
  EXPECT_EQ(r.info.sHStart, 2 * sd.wHStart);
  EXPECT_EQ(r.info.sHEnd, 2 * sd.wHEnd);
  EXPECT_EQ(r.info.bHSyncWidth, 2 * sd.bHSyncWidth);
  EXPECT_EQ(r.info.sVStart, sd.wVStart);
  EXPECT_EQ(r.info.wVTotal, 625u);
  EXPECT_EQ(r.info.dwPixelClock, 27000000u);
  // Four times: 3456 samples; 576p's ids.
  r = detect(HFW_MD_INPUT_DIGITAL_2, input_of(sd, 1.0, 3456));
  EXPECT_EQ(r.info.dwModeId, 0x021Au);
  r = detect(HFW_MD_INPUT_HDMI, input_of(LUT_HDTV[5], 1.0, 1728));
  EXPECT_EQ(r.info.dwModeId, 0x021Eu);
  // 240p and 288p repeated.
  r = detect(HFW_MD_INPUT_HDMI, input_of(LUT_HDTV[1], 1.0, 3456));
  EXPECT_EQ(r.info.dwModeId, 0x021Du);
  EXPECT_EQ(r.info.wVTotal, 312u);
  EXPECT_EQ(r.info.wHTotal, 3456u);
  r = detect(HFW_MD_INPUT_HDMI, input_of(LUT_HDTV[0], 1.0, 1716));
  EXPECT_EQ(r.info.dwModeId, 0x0222u);
}

TEST_F(ModeDetect, DigitalRatesOf240Lines) {
  // 240p at 59.94 Hz: the id below, one line more, the rate measured.
  Report r = detect(HFW_MD_INPUT_HDMI, input_of(LUT_HDTV[0], 1000.0 / 1001.0, 1716));
  EXPECT_EQ(r.info.dwModeId, 0x0221u);
  EXPECT_EQ(r.info.wVTotal, 263u);
  const uint32_t v = g_MD_PORTS[0].measurement.dwFieldPeriod & 0x1FFFFF;
  const uint32_t rate = static_cast<uint32_t>(54100000000ull / v);
  EXPECT_EQ(r.info.dwRefreshRateMilli, rate);
  EXPECT_EQ(r.info.dwPixelClock, static_cast<uint32_t>(858ull * 262 * 60 * 2 * rate / 60 / 1000));
}

TEST_F(ModeDetect, Digital480pWithTooFewSamplesIsNotRow0205) {
  // 480p captured at 837 samples a line: no television row; no computer
  // row of 525 lines has a 6-line sync; so the unlisted timing after 1 s.
  const HFW_MODE_TABLE_ROW& p480 = LUT_HDTV[3];
  ASSERT_EQ(p480.dwModeId, 0x0205u);
  start(HFW_MD_INPUT_HDMI, input_of(p480, 1.0, 837));
  const auto& r = until_report();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].info.dwModeId, HFW_MD_UNLISTED_DIGITAL);
  EXPECT_EQ(r[0].info.wHTotal, 837u);
  // With 838 it is.
  EXPECT_EQ(detect(HFW_MD_INPUT_HDMI, input_of(p480, 1.0, 838)).info.dwModeId, 0x0205u);
}

TEST_F(ModeDetect, AnUnlistedDigitalTimingIsReportedAs2FFAfterASecond) {
  chip::capture_mode::CaptureInput in;
  in.h_total = 1400;
  in.v_total = 700;
  in.h_start = 100;
  in.h_active = 1200;
  in.v_start = 30;
  in.v_active = 650;
  in.h_sync = 70;
  in.v_sync = 4;
  in.h_positive = true;
  in.pixel_hz = 1400.0 * 700 * 60;
  start(HFW_MD_INPUT_HDMI, in);
  uint32_t ms = 0;
  while (g_reports.empty() && ms < 3000) {
    beat();
    ms += 10;
  }
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].kind, HFW_MD_DETECTED) << "never unsupported";
  EXPECT_EQ(ms, 1000u) << "reported once the search has run 1000 ms";
  const HFW_MODE_INFO& m = g_reports[0].info;
  EXPECT_EQ(m.dwModeId, 0x2FFu);
  EXPECT_EQ(m.wHTotal, 1400u);
  EXPECT_EQ(m.wVTotal, 700u);
  EXPECT_EQ(m.sHStart, 100);
  EXPECT_EQ(m.sHEnd, 1300);
  EXPECT_EQ(m.sVStart, 30);
  EXPECT_EQ(m.sVEnd, 680);
  EXPECT_EQ(m.bVSyncWidth, 4u);
  EXPECT_NEAR(m.bHSyncWidth, 70, 1);
  EXPECT_EQ(m.dwRefreshRate, 60u);
  EXPECT_EQ(m.dwPixelClock, 0u) << "no clock computed";
  for (int i = 0; i < 300; ++i) beat();
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(ModeDetect, AnUnlistedAnalogueTimingIsUnsupportedWithItsMeasurement) {
  chip::capture_mode::CaptureInput in = input_of(LUT_HDTV[7]);
  in.pixel_hz *= 40.0 / 60.0;  // 720p at 40 Hz
  start(HFW_MD_INPUT_OTHER, in);
  const auto& r = until_report();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].kind, HFW_MD_UNSUPPORTED);
  const HFW_MODE_MEASUREMENT& m = r[0].measurement;
  EXPECT_EQ(m.dwLinePeriod, chip::reg_read(HFW_MD_LINE_PERIOD[0]));
  EXPECT_EQ(m.dwFieldPeriod, chip::reg_read(HFW_MD_FIELD_PERIOD[0]));
  EXPECT_EQ(m.dwSyncWidths, chip::reg_read(HFW_MD_SYNC_WIDTHS[0]));
  EXPECT_EQ(m.dwHWindow, chip::reg_read(HFW_MD_H_WINDOW[0]));
  EXPECT_EQ(m.dwVWindow, chip::reg_read(HFW_MD_V_WINDOW[0]));
  EXPECT_EQ(m.dwFlags, 3u) << "both syncs positive, progressive";
  EXPECT_EQ(m.dwLineExponent, 7u);
  EXPECT_EQ(state(), HFW_MD_LOCKED);
  for (int i = 0; i < 100; ++i) beat();
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(ModeDetect, AWrappedFieldPeriodIsUnwrapped) {
  // 1080p at 24 Hz: a field of 2,254,167 cycles reads 157,015.
  const HFW_MODE_TABLE_ROW& film = LUT_HDTV[10];
  start(HFW_MD_INPUT_OTHER, input_of(film));
  EXPECT_LT(chip::reg_read(HFW_MD_FIELD_PERIOD[0]) & 0x1FFFFF, 270500u);
  const auto& r = until_report();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].info.dwModeId, 0x020Fu);
  EXPECT_EQ(r[0].info.dwRefreshRate, 24u);
  EXPECT_EQ(r[0].info.dwRefreshRateMilli, static_cast<uint32_t>((54100000000ull + 2254167 / 2) / 2254167));
}

TEST_F(ModeDetect, FewerThan100LinesNeverGiveAMode) {
  chip::capture_mode::CaptureInput in = input_of(LUT_HDTV[0]);
  in.v_total = 49;  // 98 lines doubled
  in.pixel_hz = 858.0 * 49 * 60;
  for (uint32_t type : {HFW_MD_INPUT_OTHER, HFW_MD_INPUT_VGA, HFW_MD_INPUT_HDMI}) {
    start(type, in);
    for (int i = 0; i < 400; ++i) beat();
    EXPECT_TRUE(g_reports.empty()) << type;
    EXPECT_EQ(state(), HFW_MD_SEARCHING);
    EXPECT_GT(readings_so_far(), 300u) << "measured all the while";
  }
}

TEST_F(ModeDetect, ReadingsThatChangeStartTheCountAgain) {
  const HFW_MODE_TABLE_ROW& row = LUT_HDTV[7];
  start(HFW_MD_INPUT_OTHER, input_of(row));
  while (readings_so_far() < 20) beat();
  // Another input of the same line count (720p at 50 Hz) goes on counting.
  chip::capture_mode::CaptureInput same_lines = input_of(LUT_HDTV[6]);
  chip::capture_mode::set_input(0, &same_lines);
  for (int i = 0; i < 3; ++i) beat();
  EXPECT_TRUE(g_reports.empty());
  // Another line count: its first reading differs, 31 more equal ones are
  // needed.
  chip::capture_mode::CaptureInput other = input_of(LUT_HDTV[9]);
  chip::capture_mode::set_input(0, &other);
  const uint32_t before = readings_so_far();
  until_report();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].info.dwModeId, LUT_HDTV[9].dwModeId);
  EXPECT_EQ(g_reports[0].readings - before, 32u);
}

TEST_F(ModeDetect, AResolutionChangeSoonAfterLockSearchesAgainWithoutALoss) {
  for (uint32_t type : {HFW_MD_INPUT_OTHER, HFW_MD_INPUT_COMPONENT}) {
    SCOPED_TRACE(type);
    detect(type, input_of(LUT_HDTV[9]));
    g_reports.clear();
    beat();
    ASSERT_EQ(state(), HFW_MD_LOCKED);
    ASSERT_EQ(event(EVENT_RESOLUTION_CHANGE), HFW_MD_OK);
    EXPECT_EQ(state(), HFW_MD_SEARCHING);
    EXPECT_TRUE(g_reports.empty()) << "no loss report";
    EXPECT_EQ(g_MD_PORTS[0].dwTimer, 20u) << "the timer is kept";
    EXPECT_EQ(g_MD_PORTS[0].info.dwModeId, 0x020Du) << "the mode is kept";
    // It locks again on the same mode without a new report.
    for (int i = 0; i < 100 && state() != HFW_MD_LOCKED; ++i) beat();
    EXPECT_EQ(state(), HFW_MD_LOCKED);
    EXPECT_TRUE(g_reports.empty());
    // 500 ms after locking a component input's change is a loss.
    for (int i = 0; i < 50; ++i) beat();
    ASSERT_EQ(event(EVENT_RESOLUTION_CHANGE), HFW_MD_OK);
    EXPECT_EQ(state(), HFW_MD_SEARCHING);
    EXPECT_EQ(g_MD_PORTS[0].dwTimer, 0u);
    if (type == HFW_MD_INPUT_COMPONENT) {
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_EQ(g_reports[0].kind, HFW_MD_LOST);
      EXPECT_EQ(g_reports[0].code, EVENT_RESOLUTION_CHANGE);
      EXPECT_EQ(g_MD_PORTS[0].info.dwModeId, 0u);
    } else {
      EXPECT_TRUE(g_reports.empty());
    }
  }
}

TEST_F(ModeDetect, AnInputChangeToTheSameTypeDoesNothing) {
  detect(HFW_MD_INPUT_OTHER, input_of(LUT_HDTV[2]));
  g_reports.clear();
  const HFW_MODE_DETECT_PORT before = g_MD_PORTS[0];
  hkdtest::event_tap_start();
  uint32_t same = HFW_MD_INPUT_OTHER;
  ASSERT_EQ(event(EVENT_INPUT_CHANGE, &same), HFW_MD_OK);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(std::memcmp(&before, &g_MD_PORTS[0], sizeof before), 0);
  EXPECT_TRUE(hkdtest::event_tap_read().empty()) << "no register written";
  // Another type: idle, the loss, the new sync source.
  uint32_t vga = HFW_MD_INPUT_VGA;
  ASSERT_EQ(event(EVENT_INPUT_CHANGE, &vga), HFW_MD_OK);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].kind, HFW_MD_LOST);
  EXPECT_EQ(g_reports[0].code, EVENT_INPUT_CHANGE);
  EXPECT_EQ(state(), HFW_MD_IDLE);
  EXPECT_EQ(g_MD_PORTS[0].dwInputType, HFW_MD_INPUT_VGA);
  EXPECT_EQ(g_MD_PORTS[0].info.dwModeId, 0u);
  EXPECT_EQ((reg(HFW_MD_CONTROL[0]) >> 16) & 7u, 0u) << "VGA's sync source";
  // A missing type is refused.
  EXPECT_EQ(event(EVENT_INPUT_CHANGE, nullptr), HFW_MD_NULL);
  EXPECT_EQ(g_MD_PORTS[0].dwInputType, HFW_MD_INPUT_VGA);
}

TEST_F(ModeDetect, NoSignalTimesOutAndSyncBringsTheSearchBack) {
  chip::capture_mode::CaptureInput none = input_of(LUT_HDTV[2]);
  none.sync = false;
  start(HFW_MD_INPUT_OTHER, none);
  uint32_t ms = 0;
  while (g_reports.empty() && ms < 3000) {
    beat();
    ms += 10;
  }
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(ms, 1010u) << "once the timer passes the time-out";
  EXPECT_EQ(g_reports[0].kind, HFW_MD_LOST);
  EXPECT_EQ(g_reports[0].code, EVENT_NO_SIGNAL);
  EXPECT_EQ(state(), HFW_MD_NO_SIGNAL);
  for (int i = 0; i < 200; ++i) beat();
  EXPECT_EQ(g_reports.size(), 1u) << "no signal waits for sync";
  // Sync arrives.
  const chip::capture_mode::CaptureInput in = input_of(LUT_HDTV[2]);
  chip::capture_mode::set_input(0, &in);
  ASSERT_EQ(event(EVENT_SYNC_ACTIVE), HFW_MD_OK);
  EXPECT_EQ(state(), HFW_MD_SEARCHING);
  until_report();
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[1].info.dwModeId, 0x0203u);
  // Sync lost: the loss, no signal.
  ASSERT_EQ(event(EVENT_SYNC_LOSS), HFW_MD_OK);
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(g_reports[2].code, EVENT_SYNC_LOSS);
  EXPECT_EQ(state(), HFW_MD_NO_SIGNAL);
  EXPECT_EQ(g_MD_PORTS[0].info.dwModeId, 0u);
  // Stop and start.
  ASSERT_EQ(event(EVENT_STOP), HFW_MD_OK);
  EXPECT_EQ(state(), HFW_MD_IDLE);
  EXPECT_EQ(event(EVENT_SYNC_ACTIVE), HFW_MD_OK);
  EXPECT_EQ(state(), HFW_MD_IDLE) << "idle ignores sync";
  ASSERT_EQ(event(EVENT_START), HFW_MD_OK);
  EXPECT_EQ(state(), HFW_MD_SEARCHING);
  ASSERT_EQ(event(EVENT_START), HFW_MD_OK);
  EXPECT_EQ(state(), HFW_MD_SEARCHING);
  EXPECT_EQ(event(0x77), HFW_MD_OK) << "an unknown event";
}

TEST_F(ModeDetect, AComponentInputRestartsTheFrontEndAfterFourLosses) {
  const chip::capture_mode::CaptureInput in = input_of(LUT_HDTV[2]);
  start(HFW_MD_INPUT_COMPONENT, in);
  chip::yprpb::log(true);
  for (int loss = 1; loss <= 4; ++loss) {
    ASSERT_EQ(event(EVENT_SYNC_LOSS), HFW_MD_OK);
    ASSERT_EQ(event(EVENT_SYNC_ACTIVE), HFW_MD_OK);
  }
  std::vector<chip::yprpb::YprpbWrite> log(64);
  log.resize(chip::yprpb::log_read(log.data(), 64));
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (const auto& w : log) writes.push_back({w.offset, w.value});
  const std::vector<std::pair<uint32_t, uint32_t>> want = {
      {0x8B50, 0}, {0x8B50, 0}, {0x8B50, 0}, {0x8B50, 0}, {0x8B08, 1}};
  EXPECT_EQ(writes, want);
  EXPECT_EQ(g_reports.size(), 4u);
  // While the front end reads 0xFFFE: no restart, no loss report.
  g_reports.clear();
  chip::reg_write(HFW_MD_FRONT_END_STATUS, 0xFFFE);
  chip::yprpb::log(true);
  for (int loss = 1; loss <= 5; ++loss) {
    ASSERT_EQ(event(EVENT_SYNC_LOSS), HFW_MD_OK);
    ASSERT_EQ(event(EVENT_SYNC_ACTIVE), HFW_MD_OK);
  }
  log.assign(64, {});
  log.resize(chip::yprpb::log_read(log.data(), 64));
  for (const auto& w : log) EXPECT_EQ(w.offset, 0x8B50u) << "only the detected timing cleared";
  EXPECT_TRUE(g_reports.empty());
  chip::yprpb::log(false);
}

TEST_F(ModeDetect, TheDetectedTimingRegisterCarriesLinesRateAndPolarities) {
  chip::yprpb::log(true);
  const Report r = detect(HFW_MD_INPUT_OTHER, input_of(LUT_HDTV[7]));
  std::vector<chip::yprpb::YprpbWrite> log(16);
  log.resize(chip::yprpb::log_read(log.data(), 16));
  chip::yprpb::log(false);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].offset, HFW_MD_DETECTED_TIMING);
  EXPECT_EQ(log[0].value, 1500u | r.info.dwRefreshRateMilli << 12 | 3u << 30);
  EXPECT_NEAR(r.info.dwRefreshRateMilli, 60000, 2);
}

TEST_F(ModeDetect, TheHeartbeatProgramsRangesAndLineTiming) {
  const HFW_MODE_TABLE_ROW& hd = LUT_HDTV[9];
  start(HFW_MD_INPUT_OTHER, input_of(hd));
  until_report();
  const HFW_MODE_DETECT_PORT& p = g_MD_PORTS[0];
  EXPECT_EQ(p.dwFieldRangeExp, 7u) << "901,667 / 4096 = 220";
  EXPECT_EQ(p.dwLineRangeExp, 5u) << "205,179 / 4096 = 50";
  EXPECT_EQ(reg(HFW_MD_CONFIG[0]) & 0xFFFFu, 0x0507u) << "both requests answered";
  EXPECT_EQ((reg(HFW_MD_CONTROL[0]) >> 24) & 0xFu, 7u) << "562 lines a field";
  const uint32_t h = chip::reg_read(HFW_MD_LINE_PERIOD[0]) & 0x1FFFFF;
  const uint32_t t = reg(HFW_MD_LINE_TIMING[0]);
  EXPECT_EQ(t & 0xA0000000u, 0xA0000000u);
  EXPECT_EQ((t >> 4) & 0xFFFu, (4096 - h / 8192) % 4096);
  EXPECT_EQ((t >> 16) & 0xFFFu, h / 2048 + h / 4096);
  EXPECT_EQ(reg(HFW_MD_CONFIG[0]) >> 31, 0u) << "cleared while locked";
  // A component input leaves bit 31 of the line timing clear.
  start(HFW_MD_INPUT_COMPONENT, input_of(hd));
  until_report();
  EXPECT_EQ(reg(HFW_MD_LINE_TIMING[0]) & 0xA0000000u, 0x20000000u);
  // 480i: 262 lines a field, n = 6.
  detect(HFW_MD_INPUT_OTHER, input_of(LUT_HDTV[2]));
  EXPECT_EQ((reg(HFW_MD_CONTROL[0]) >> 24) & 0xFu, 6u);
}

TEST_F(ModeDetect, InitialisationAndTheEntryChecks) {
  poke(HFW_MD_CONTROL[1], 0x80000000u);
  poke(HFW_MD_CONFIG[1], 0x12345678u);
  ASSERT_EQ(HfwModeDetect_Init(dev(), 1, HFW_MD_INPUT_HDMI, record), HFW_MD_OK);
  EXPECT_EQ(reg(HFW_MD_CONTROL[1]), 0x07740000u);
  EXPECT_EQ(reg(HFW_MD_CONFIG[1]), 0xB234D4F8u);
  const HFW_MODE_DETECT_PORT& p = g_MD_PORTS[1];
  EXPECT_EQ(p.dwTimeout, 1000u);
  EXPECT_EQ(p.dwState, HFW_MD_IDLE);
  EXPECT_EQ(p.dwPort, 1u);
  // Each field written on its own, read back and logged.
  EXPECT_EQ(hfwtest::logged(HFW_MD_CONTROL[1]).size(), 4u);
  EXPECT_EQ(hfwtest::logged(HFW_MD_CONFIG[1]).size(), 6u);
  // An input type above 5 leaves the sync source.
  poke(HFW_MD_CONTROL[1], 0x00050000u);
  ASSERT_EQ(HfwModeDetect_Init(dev(), 1, 9, record), HFW_MD_OK);
  EXPECT_EQ((reg(HFW_MD_CONTROL[1]) >> 16) & 7u, 5u);

  EXPECT_EQ(HfwModeDetect_Init(nullptr, 0, 0, record), HFW_MD_NULL);
  EXPECT_EQ(HfwModeDetect_Init(dev(), 0, 0, nullptr), HFW_MD_NULL);
  EXPECT_EQ(HfwModeDetect_Init(dev(), 2, 0, record), HFW_MD_BAD_PORT);
  EXPECT_EQ(HfwModeDetect_EventHandler(dev(), 0, EVENT_START, nullptr), HFW_MD_NOT_INITIALISED);
  EXPECT_EQ(HfwModeDetect_EventHandler(nullptr, 0, EVENT_START, nullptr), HFW_MD_NULL);
  EXPECT_EQ(HfwModeDetect_EventHandler(dev(), 2, EVENT_START, nullptr), HFW_MD_BAD_PORT);
  EXPECT_EQ(HfwModeDetect_LoadUserLUT(0, nullptr, 0), HFW_MD_NOT_INITIALISED);
  EXPECT_EQ(HfwModeDetect_LoadUserLUT(2, nullptr, 0), HFW_MD_BAD_PORT);
  EXPECT_EQ(HfwModeDetect_SetThreshold(dev(), 0, 5), HFW_MD_NOT_INITIALISED);
  EXPECT_EQ(HfwModeDetect_SetThreshold(dev(), 1, 1), HFW_MD_BAD_PORT);
  EXPECT_EQ(HfwModeDetect_SetThreshold(nullptr, 1, 5), HFW_MD_NULL);
  uint32_t block = 0, mask = 0;
  EXPECT_EQ(HfwModeDetect_GetIrqRegister(dev(), 0, 0xF, &block, &mask), HFW_MD_NOT_INITIALISED);
  HfwModeDetect_HeartBeat(nullptr, 10);  // nothing happens
}

TEST_F(ModeDetect, InterruptMaskAndThreshold) {
  ASSERT_EQ(HfwModeDetect_Init(dev(), 0, 0, record), HFW_MD_OK);
  ASSERT_EQ(HfwModeDetect_Init(dev(), 1, 0, record), HFW_MD_OK);
  const struct {
    uint32_t port, flags, mask;
  } cases[] = {{0, 1, 1u << 9},  {0, 2, 1u << 10},     {0, 4, 1u << 12}, {0, 8, 1u << 11},
               {0, 0xF, 0x1E00}, {1, 0xF, 0x1E000000}, {1, 4, 1u << 28}, {1, 0x30, 0}};
  for (const auto& c : cases) {
    uint32_t block = 0, mask = 0;
    ASSERT_EQ(HfwModeDetect_GetIrqRegister(dev(), c.port, c.flags, &block, &mask), HFW_MD_OK);
    EXPECT_EQ(block, 8u);
    EXPECT_EQ(mask, c.mask) << c.port << " " << c.flags;
  }
  uint32_t block = 0;
  EXPECT_EQ(HfwModeDetect_GetIrqRegister(dev(), 0, 1, &block, nullptr), HFW_MD_NULL);
  // The threshold: field exponent 15 with a request; the time-out shortened
  // by 15 less the value's base-2 logarithm.
  ASSERT_EQ(HfwModeDetect_SetThreshold(dev(), 0, 100), HFW_MD_OK);
  EXPECT_EQ(reg(HFW_MD_CONFIG[0]) & 0x8Fu, 0x8Fu);
  EXPECT_EQ(g_MD_PORTS[0].dwFieldRangeExp, 15u);
  EXPECT_EQ(g_MD_PORTS[0].dwTimeout, 1000u - (15 - 6));
  ASSERT_EQ(HfwModeDetect_SetThreshold(dev(), 0, 40000), HFW_MD_OK);
  EXPECT_EQ(g_MD_PORTS[0].dwTimeout, 991u);
  for (int i = 0; i < 100; ++i) HfwModeDetect_SetThreshold(dev(), 0, 2);
  EXPECT_EQ(g_MD_PORTS[0].dwTimeout, 0u) << "never below 0";
}

// ---- The user table of a VGA input ------------------------------------------------------------

HFW_USER_MODE_ROW user_row(uint16_t h_total, uint16_t h_active, uint16_t h_sync, uint16_t h_start, uint16_t v_total,
                           uint16_t v_active, uint16_t v_sync, uint16_t v_start, uint16_t rate) {
  HFW_USER_MODE_ROW r = {};
  r.wHTotal = h_total;
  r.wHActive = h_active;
  r.wHSync = h_sync;
  r.wHStart = h_start;
  r.wVTotal = v_total;
  r.wVActive = v_active;
  r.wVSync = v_sync;
  r.wVStart = v_start;
  r.wRefreshRate = rate;
  return r;
}

chip::capture_mode::CaptureInput vga(uint32_t h_total, uint32_t h_sync, uint32_t v_total, uint32_t v_sync,
                                     double pixel_hz) {
  chip::capture_mode::CaptureInput in;
  in.h_total = h_total;
  in.v_total = v_total;
  in.h_start = h_sync * 2;
  in.h_active = h_total * 3 / 4;
  in.v_start = v_sync + 20;
  in.v_active = v_total * 9 / 10;
  in.h_sync = h_sync;
  in.v_sync = v_sync;
  in.pixel_hz = pixel_hz;
  return in;
}

TEST_F(ModeDetect, AUserRowTakesATimingNoTableHolds) {
  // 1100 x 600 lines at 60 Hz, a 4-line sync: no built-in row.
  const chip::capture_mode::CaptureInput in = vga(1100, 110, 600, 4, 1100.0 * 600 * 60);
  static const HFW_USER_MODE_ROW rows[] = {
      user_row(1100, 800, 60, 150, 600, 560, 4, 30, 60),   // a wider sync
      user_row(1100, 800, 110, 150, 601, 560, 4, 30, 60),  // another total
      user_row(1100, 800, 110, 150, 600, 560, 4, 30, 60),  // this one
      user_row(1100, 800, 110, 150, 600, 560, 3, 30, 60),  // a shorter sync: not this input's
  };
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, rows, 4), HFW_MD_OK);
  const auto& r = until_report();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].kind, HFW_MD_DETECTED);
  const HFW_MODE_INFO& m = r[0].info;
  EXPECT_EQ(m.dwModeId, 0x8002u);
  EXPECT_EQ(m.wHTotal, 1100u);
  EXPECT_EQ(m.wVTotal, 600u);
  EXPECT_EQ(m.sHStart, 150);
  EXPECT_EQ(m.sHEnd, 950);
  EXPECT_EQ(m.sVStart, 30) << "a negative vertical sync: the row's start";
  EXPECT_EQ(m.sVEnd, 590);
  EXPECT_EQ(m.dwPixelClock, 1100u * 600 * 60);
  EXPECT_EQ(r[0].readings, 32u);
  // Without the table the timing is unsupported after the time-out.
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, nullptr, 0), HFW_MD_OK);
  ASSERT_EQ(until_report().size(), 1u);
  EXPECT_EQ(g_reports[0].kind, HFW_MD_UNSUPPORTED);
}

// The user table counts lines with the line accumulation of the
// measurement: a timing of fewer than 560 lines (summed over 64 lines) is
// found as well as a longer one.
TEST_F(ModeDetect, AUserRowOfFewerThan560LinesIsFound) {
  const chip::capture_mode::CaptureInput in = vga(1000, 100, 500, 4, 1000.0 * 500 * 60);
  static const HFW_USER_MODE_ROW rows[] = {user_row(1000, 800, 100, 150, 500, 460, 4, 25, 60)};
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, rows, 1), HFW_MD_OK);
  const auto& r = until_report();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(g_MD_PORTS[0].measurement.dwLineExponent, 6u);
  EXPECT_EQ(r[0].kind, HFW_MD_DETECTED);
  EXPECT_EQ(r[0].info.dwModeId, 0x8000u);
}

TEST_F(ModeDetect, AUserRowOverridesABuiltInMatchOnlyWithACloserSync) {
  // 640 x 480 at 60 Hz with the line at 1600 cycles and a sync of 96 of
  // 800 samples: the built-in row 0x0004's fraction 1200 is measured
  // exactly, so the user table is not looked at.
  const HFW_MODE_TABLE_ROW& row = LUT_VESA[3];
  ASSERT_EQ(row.dwModeId, 0x0004u);
  chip::capture_mode::CaptureInput in = input_of(row);
  in.pixel_hz = 800 * 54.1e6 / 1600;
  static const HFW_USER_MODE_ROW rows[] = {user_row(800, 640, 96, 144, 525, 480, 2, 35, 60)};
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, rows, 1), HFW_MD_OK);
  ASSERT_EQ(until_report().size(), 1u);
  EXPECT_EQ(g_reports[0].info.dwModeId, 0x0004u);
  // With a sync of 97 samples the built-in fraction is off by 12 and a user
  // row of the measured fraction wins.
  in.h_sync = 97;
  static const HFW_USER_MODE_ROW closer[] = {user_row(800, 640, 97, 144, 525, 480, 2, 35, 60),
                                             user_row(800, 640, 96, 144, 525, 480, 2, 35, 60)};
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, closer, 2), HFW_MD_OK);
  ASSERT_EQ(until_report().size(), 1u);
  EXPECT_EQ(g_reports[0].info.dwModeId, 0x8000u);
  // A user row as far off as the built-in one still wins (the later row
  // on equal deviation); one further off leaves the built-in mode.
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, &closer[1], 1), HFW_MD_OK);
  ASSERT_EQ(until_report().size(), 1u);
  EXPECT_EQ(g_reports[0].info.dwModeId, 0x8000u);
  static const HFW_USER_MODE_ROW further[] = {user_row(800, 640, 90, 144, 525, 480, 2, 35, 60)};
  start(HFW_MD_INPUT_VGA, in);
  ASSERT_EQ(HfwModeDetect_LoadUserLUT(0, further, 1), HFW_MD_OK);
  ASSERT_EQ(until_report().size(), 1u);
  EXPECT_EQ(g_reports[0].info.dwModeId, 0x0004u);
}

TEST_F(ModeDetect, TheRateTest) {
  // The product may differ from 54,100,000 by 4,869,000 above 30 Hz and by
  // 1,082,000 at 30 Hz or less.
  const struct {
    uint32_t rate, limit;
  } cases[] = {{60, 4869000}, {85, 4869000}, {31, 4869000}, {30, 1082000}, {24, 1082000}};
  for (const auto& c : cases) {
    const uint32_t high = (54100000 + c.limit) / c.rate, low = (54100000 - c.limit + c.rate - 1) / c.rate;
    EXPECT_EQ(checkRefreshRate(c.rate, high), 1) << c.rate;
    EXPECT_EQ(checkRefreshRate(c.rate, high + 1), 0) << c.rate;
    EXPECT_EQ(checkRefreshRate(c.rate, low), 1) << c.rate;
    EXPECT_EQ(checkRefreshRate(c.rate, low - 1), 0) << c.rate;
  }
  EXPECT_EQ(checkRefreshRate(50, 901667), 0);
  // The product wraps at 32 bits.
  EXPECT_EQ(checkRefreshRate(2, 54100000u / 2 + 0x80000000u), 1);
}

}  // namespace
