// Mode detection on the capture channels and the video mode table: the
// table against Debian's edid-decode, the library's verdicts as notices and
// their hand-over to the analogue decoder or the HDMI receiver.
#include <cmath>
#include <string>

#include "hwaccess/hkd/vc/testing/vc_fixture.h"
#include "hwaccess/testing/edid_list.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "platform/chip/models/video/capture_mode_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"

namespace {

using namespace hkivc;
using vctest::kernel;

class VcMode : public vctest::VcBoard {
 protected:
  // The formats reported to the analogue decoder's instance 1 since the last forget.
  std::vector<uint32_t> avdc_formats() {
    std::vector<uint32_t> formats;
    for (const vctest::Sent& s : sent_by(8)) {
      EXPECT_EQ(s.word, 0x80000000u | 8u << 21 | 1u << 13 | 3u << 5 | 20u);
      EXPECT_EQ(s.payload.size(), 20u);
      if (!s.payload.empty()) formats.push_back(s.payload[0]);
    }
    return formats;
  }
};

// Ids whose timing edid-decode lists (a 1000/1001 rate of a listed mode
// when `ntsc`).
struct Twin {
  uint32_t id;
  const char* name;
  bool ntsc;
};
constexpr Twin kTwins[] = {
    {0, "VIC  16", false},   {1, "DMT 0x01", false},  {2, "DMT 0x02", false},  {3, "DMT 0x03", false},
    {4, "DMT 0x04", false},  {5, "DMT 0x05", false},  {6, "DMT 0x06", false},  {7, "DMT 0x07", false},
    {8, "DMT 0x0e", false},  {9, "DMT 0x08", false},  {10, "DMT 0x09", false}, {11, "DMT 0x0a", false},
    {12, "DMT 0x0b", false}, {13, "DMT 0x0c", false}, {14, "DMT 0x0f", false}, {15, "DMT 0x10", false},
    {16, "DMT 0x11", false}, {17, "DMT 0x12", false}, {18, "DMT 0x13", false}, {20, "DMT 0x15", false},
    {21, "DMT 0x16", false}, {22, "DMT 0x17", false}, {23, "DMT 0x18", false}, {24, "DMT 0x19", false},
    {25, "DMT 0x20", false}, {26, "DMT 0x21", false}, {27, "DMT 0x23", false}, {28, "DMT 0x24", false},
    {29, "DMT 0x25", false}, {30, "DMT 0x27", false}, {31, "DMT 0x29", false}, {32, "DMT 0x33", false},
    {33, "DMT 0x44", false}, {516, "VIC   2", false}, {519, "VIC  17", false}, {520, "VIC  19", false},
    {521, "VIC   4", true},  {522, "VIC   4", false}, {523, "VIC  20", false}, {524, "VIC   5", true},
    {525, "VIC   5", true},  {526, "VIC  32", true},  {527, "VIC  32", false}, {528, "VIC  33", false},
    {529, "VIC  34", true},  {530, "VIC  34", false}, {531, "VIC  31", false}, {532, "VIC  16", true},
    {533, "VIC  16", false}, {538, "VIC  25", false}, {542, "VIC  29", false}, {549, "VIC  10", false},
    {551, "VIC  14", false},
};

TEST_F(VcMode, EveryTimingWithAListedTwinHasItsTotalsAndPixelClock) {
  auto listed = vyrtest::edid_list(VYR_EDID_DECODE, "--list-dmts");
  const auto vics = vyrtest::edid_list(VYR_EDID_DECODE, "--list-vics");
  listed.insert(listed.end(), vics.begin(), vics.end());
  ASSERT_GT(listed.size(), 100u) << "edid-decode lists no modes";
  for (const Twin& t : kTwins) {
    const vyrtest::Listed* twin = nullptr;
    for (const auto& l : listed) {
      if (l.name == t.name) twin = &l;
    }
    ASSERT_NE(twin, nullptr) << t.name;
    HFW_MODE_INFO m{};
    ASSERT_EQ(GetVideoModeInfo(t.id, &m), 0u) << t.id;
    const double frame_lines = twin->vTotal * (twin->interlaced ? 2 : 1);
    EXPECT_EQ(m.wHTotal, std::lround(twin->hTotal)) << t.id;
    EXPECT_EQ(m.wVTotal, std::lround(frame_lines)) << t.id;
    EXPECT_EQ((m.dwFlags & HFW_MD_FLAG_INTERLACED) != 0, twin->interlaced) << t.id;
    const double frame_rate = m.dwRefreshRateMilli / 1000.0 / (twin->interlaced ? 2 : 1);
    const double pixel = m.wHTotal * static_cast<double>(m.wVTotal) * frame_rate;
    const double expected = twin->pixelHz / (t.ntsc ? 1.001 : 1.0);
    EXPECT_NEAR(pixel / expected, 1.0, 1e-4) << t.id << " " << t.name;
  }
}

TEST_F(VcMode, TheTableEdges) {
  HFW_MODE_INFO m{};
  for (uint32_t id : {524u, 525u}) {
    m = {};
    ASSERT_EQ(GetVideoModeInfo(id, &m), 0u);
    EXPECT_EQ(m.wHTotal, 2200);
    EXPECT_EQ(m.wVTotal, 1125);
    EXPECT_EQ(m.dwRefreshRateMilli, 59939u);
    EXPECT_EQ(m.dwFlags, HFW_MD_FLAG_INTERLACED);
  }
  // 256 succeeds and leaves the record as it was.
  m = {};
  m.wHTotal = 1234;
  m.wVTotal = 567;
  m.dwRefreshRateMilli = 89;
  m.dwFlags = 9;
  EXPECT_EQ(GetVideoModeInfo(256, &m), 0u);
  EXPECT_EQ(m.wHTotal, 1234);
  EXPECT_EQ(m.wVTotal, 567);
  EXPECT_EQ(m.dwRefreshRateMilli, 89u);
  EXPECT_EQ(m.dwFlags, 9u);
  // Unknown ids answer 11 with the video information word cleared.
  for (uint32_t id : {534u, 585u, 36u, 300u, 560u, 0xFFFFFFFFu}) {
    m.dwFlags = 7;
    EXPECT_EQ(GetVideoModeInfo(id, &m), VC_BAD) << id;
    EXPECT_EQ(m.dwFlags, 0u) << id;
  }
  uint32_t known = 0;
  for (uint32_t id = 0; id < 600; ++id) known += GetVideoModeInfo(id, &m) == 0 ? 1 : 0;
  EXPECT_EQ(known, 90u);
}

HFW_MODE_INFO detected_720p() {
  HFW_MODE_INFO m{};
  m.dwModeId = 522;
  m.wHTotal = 1650;
  m.wVTotal = 750;
  m.sHStart = 260;
  m.sHEnd = 1540;
  m.sVStart = 25;
  m.sVEnd = 745;
  m.dwRefreshRate = 60;
  m.dwRefreshRateMilli = 60000;
  m.dwPixelClock = 74250000;
  m.dwFlags = HFW_MD_FLAG_HSYNC_POSITIVE | HFW_MD_FLAG_VSYNC_POSITIVE;
  m.bHSyncWidth = 40;
  m.bVSyncWidth = 5;
  return m;
}

TEST_F(VcMode, ADetectionIsReportedInNineWordsAndGoesToTheAnalogueDecoder) {
  vctest::Start s;
  s.source = 5;  // component through the analogue decoder
  s.mode_detection = 1;
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(g_hkd_vc.md_running, 1u);
  EXPECT_EQ(g_MD_PORTS[0].dwInputType, HFW_MD_INPUT_COMPONENT);
  forget();
  steps::clear();
  HFW_MODE_INFO m = detected_720p();
  kernel([&] { return HfwModeDetect_Notify(info(), 0, HFW_MD_DETECTED, &m); });
  const auto n = notes(VC_HKI_MODE_DETECTED);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].word, 0x82800000u | VC_HKI_MODE_DETECTED << 5 | 9);
  ASSERT_EQ(n[0].payload.size(), 9u);
  EXPECT_EQ(n[0].payload[0], 522u | 1650u << 16);
  EXPECT_EQ(n[0].payload[1], 750u | 260u << 16);
  EXPECT_EQ(n[0].payload[2], 1540u | 25u << 16);
  EXPECT_EQ(n[0].payload[4], 60000u);
  EXPECT_EQ(n[0].payload[7], m.dwFlags);
  EXPECT_EQ(n[0].payload[8], 40u | 5u << 8);
  EXPECT_EQ(ch(0).video_type, 2u);
  EXPECT_EQ(ch(0).mode.dwModeId, 522u);
  EXPECT_EQ(avdc_formats(), (std::vector<uint32_t>{522}));
  EXPECT_TRUE(sent_by(4).empty());  // nothing for the HDMI side
  forget();

  // No usable mode: seven words of the measurement, no format downstream.
  uint32_t measurement[7] = {1, 2, 3, 4, 5, 6, 7};
  kernel([&] { return HfwModeDetect_Notify(info(), 0, HFW_MD_UNSUPPORTED, measurement); });
  const auto u = notes(VC_HKI_MODE_UNKNOWN);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].payload, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ch(0).mode.wHTotal, 2200);
  // Mode 534, none, reaches the decoder as format 0.
  EXPECT_EQ(avdc_formats(), (std::vector<uint32_t>{0}));
  // The loss: opcode 79 without payload.
  kernel([&] { return HfwModeDetect_Notify(info(), 0, HFW_MD_LOST, nullptr); });
  const auto lost = notes(VC_HKI_MODE_LOST);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].word, 0x02800000u | VC_HKI_MODE_LOST << 5);
  // A lost mode on an analogue channel reports format 0 too.
  EXPECT_EQ(avdc_formats(), (std::vector<uint32_t>{0, 0}));
}

TEST_F(VcMode, A720pInputOnTheCaptureModelIsDetectedOnTheHeartbeatAndReported) {
  const HFW_MODE_TABLE_ROW* row = nullptr;
  for (const HFW_MODE_TABLE_ROW& r : LUT_HDTV) {
    if (r.dwModeId == 522) row = &r;
  }
  ASSERT_NE(row, nullptr);
  chip::capture_mode::CaptureInput in;
  in.h_total = row->wHTotal;
  in.v_total = row->wVTotal;
  in.h_start = row->wHStart;
  in.h_active = row->wHActive;
  in.v_start = row->wVStart;
  in.v_active = row->wVActive;
  in.h_sync = row->bHSyncWidth;
  in.v_sync = row->bVSyncWidth;
  in.v_positive = row->dwFlags & 1u;
  in.h_positive = row->dwFlags & 2u;
  in.pixel_hz = static_cast<double>(row->wHTotal) * row->wVTotal * row->dwRefreshRate;
  chip::capture_mode::set_input(0, &in);
  vctest::Start s;
  s.source = 5;
  s.mode_detection = 1;
  ASSERT_EQ(start(0, s), 0u);
  forget();
  steps::clear();
  // The timer's heartbeat, 10 ms at a time, until the library decides.
  for (uint32_t ms = 0; ms < 3000 && notes(VC_HKI_MODE_DETECTED).empty(); ms += 10) {
    pc::advance(10'000'000);
    kernel([&] {
      VCHKIModeDetect_HeartBeat(info(), nullptr);
      return 0;
    });
  }
  const auto n = notes(VC_HKI_MODE_DETECTED);
  ASSERT_EQ(n.size(), 1u);
  ASSERT_EQ(n[0].payload.size(), 9u);
  EXPECT_EQ(n[0].payload[0], 522u | 1650u << 16);
  EXPECT_EQ(n[0].payload[1] & 0xFFFF, 750u);
  EXPECT_EQ(n[0].payload[4], 60000u);
  EXPECT_EQ(n[0].payload[7] & HFW_MD_FLAG_INTERLACED, 0u);
  EXPECT_EQ(ch(0).video_type, 2u);
  EXPECT_EQ(avdc_formats(), (std::vector<uint32_t>{522}));
  chip::capture_mode::set_input(0, nullptr);
}

TEST_F(VcMode, OnAnHdmiChannelTheDetectionGoesToTheHdmiSide) {
  vctest::Start s;
  s.source = 6;
  s.mode_detection = 1;
  ASSERT_EQ(start(1, s), 0u);
  EXPECT_EQ(g_MD_PORTS[1].dwInputType, HFW_MD_INPUT_HDMI);
  ASSERT_EQ(kernel([&] { return HKI_ParseHdmiCommand(info(), 4u << 21 | HDMI_HKI_INIT << 5, nullptr); }), 0u);
  forget();
  HFW_MODE_INFO m = detected_720p();
  m.dwFlags |= HFW_MD_FLAG_INTERLACED;
  kernel([&] { return HfwModeDetect_Notify(info(), 1, HFW_MD_DETECTED, &m); });
  // The HDMI side confirms the video with the channel's detected totals and rate.
  const auto confirmed = sent_by(4);
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0].word, 0x80000000u | 4u << 21 | HDMI_HKI_INFO << 5 | 18u);
  ASSERT_EQ(confirmed[0].payload.size(), 18u);
  EXPECT_EQ(confirmed[0].payload[0], 4u);
  EXPECT_EQ(confirmed[0].payload[7], ch(1).mode.wHTotal);
  EXPECT_EQ(confirmed[0].payload[8], ch(1).mode.wVTotal);
  EXPECT_EQ(confirmed[0].payload[11], ch(1).mode.dwRefreshRateMilli);
  EXPECT_EQ(confirmed[0].payload[17], 0u);
  EXPECT_EQ(g_hkd_hdmi.vcRateValue, ch(1).mode.dwRefreshRateMilli);
  EXPECT_TRUE(sent_by(8).empty());
  EXPECT_EQ(ch(1).video_type, 1u);
  ASSERT_EQ(notes(VC_HKI_MODE_DETECTED).size(), 1u);
  EXPECT_EQ(vc_msg_channel(notes(VC_HKI_MODE_DETECTED)[0].word), 1u);
}

TEST_F(VcMode, TheHeartbeatDrivesTheLibraryOnlyWhileACaptureRuns) {
  uint32_t before = 0;
  kernel([&] {
    VCHKIModeDetect_HeartBeat(info(), &before);
    return 0;
  });
  vctest::Start s;
  s.source = 4;
  s.mode_detection = 1;
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(g_hkd_vc.md_running, 1u);
  const uint32_t timer_before = g_MD_PORTS[0].dwTimer;
  kernel([&] {
    VCHKIModeDetect_HeartBeat(info(), nullptr);
    return 0;
  });
  uint32_t after = 0;
  kernel([&] {
    VCHKIModeDetect_HeartBeat(info(), &after);
    return 0;
  });
  EXPECT_GE(after, before + 1);
  EXPECT_GT(g_MD_PORTS[0].dwTimer, timer_before);
  // STOP (the other channel idle): the flag drops and the beat only counts.
  ASSERT_EQ(vc(0, VC_HKI_STOP, {1}), 0u);
  EXPECT_EQ(g_hkd_vc.md_running, 0u);
  // A source that cannot be detected leaves the channel undetected.
  s.source = 0;
  ASSERT_EQ(start(0, s), 0u);
  EXPECT_EQ(kernel([&] { return VCHKI_EnableModeDetection(info(), 0); }), VC_BAD);
  EXPECT_EQ(VCHKI_EnableModeDetection(nullptr, 0), 6u);
  EXPECT_EQ(VCHKI_DisableModeDetection(nullptr, 0), 6u);
}

TEST_F(VcMode, TheUserTableIsTheServicesOwnCopy) {
  HFW_USER_MODE_ROW rows[2]{};
  rows[0].wVTotal = 806;
  rows[0].wHTotal = 1344;
  rows[1].wVTotal = 1066;
  constexpr uint32_t kTable = vctest::kArea + 0x10000;
  std::memcpy(vmem(kTable), rows, sizeof rows);
  vctest::Start s;
  s.source = 4;
  s.mode_detection = 1;
  ASSERT_EQ(start(0, s), 0u);
  ASSERT_EQ(vc(0, VC_HKI_LOAD_USER_LUT, {kTable, static_cast<uint32_t>(sizeof rows)}), 0u);
  EXPECT_EQ(g_MD_PORTS[0].dwUserRows, 2u);
  EXPECT_EQ(g_MD_PORTS[0].pUserLut, g_hkd_vc.user_rows[0]);
  // The message buffer may change: the library keeps reading the copy.
  std::memset(vmem(kTable), 0, sizeof rows);
  EXPECT_EQ(g_MD_PORTS[0].pUserLut[0].wHTotal, 1344);
  // A table outside video memory is ignored.
  ASSERT_EQ(vc(0, VC_HKI_LOAD_USER_LUT, {0xFFFFFF00u, 440}), 0u);
  EXPECT_EQ(g_MD_PORTS[0].dwUserRows, 2u);
}

// The service keeps 64 rows a channel: a longer table is cut at the 64th row
// (never written past its own rows into the records after them), a shorter
// one kept whole. Channel 1's rows are the last of the service's: what lies
// after them (the gamut records) must not change.
TEST_F(VcMode, TheUserTableKeepsAtMost64RowsAChannel) {
  struct Case {
    uint32_t rows, kept;
  };
  constexpr Case kCases[] = {{1, 1}, {63, 63}, {64, 64}, {65, 64}, {200, 64}};
  constexpr uint32_t kTable = vctest::kArea + 0x10000;
  vctest::Start s;
  s.source = 4;
  s.mode_detection = 1;
  ASSERT_EQ(start(1, s), 0u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rows);
    std::vector<HFW_USER_MODE_ROW> rows(c.rows);
    for (uint32_t i = 0; i < c.rows; ++i) {
      rows[i].wHTotal = static_cast<uint16_t>(1000 + i);
      rows[i].wVTotal = static_cast<uint16_t>(0xA500 | (i & 0xFF));
    }
    std::memcpy(vmem(kTable), rows.data(), rows.size() * sizeof rows[0]);
    std::memset(g_hkd_vc.user_rows[1], 0, sizeof g_hkd_vc.user_rows[1]);
    std::vector<uint8_t> after(sizeof g_hkd_vc.gamut);
    std::memset(g_hkd_vc.gamut, 0x5A, sizeof g_hkd_vc.gamut);
    std::memcpy(after.data(), g_hkd_vc.gamut, after.size());
    const uint32_t bytes = c.rows * static_cast<uint32_t>(sizeof(HFW_USER_MODE_ROW));
    ASSERT_EQ(vc(1, VC_HKI_LOAD_USER_LUT, {kTable, bytes}), 0u);
    EXPECT_EQ(g_MD_PORTS[1].dwUserRows, c.kept);
    EXPECT_EQ(g_MD_PORTS[1].pUserLut, g_hkd_vc.user_rows[1]);
    EXPECT_EQ(g_hkd_vc.user_rows[1][c.kept - 1].wHTotal, 1000 + c.kept - 1);
    if (c.kept < 64) {
      EXPECT_EQ(g_hkd_vc.user_rows[1][c.kept].wHTotal, 0);
    }
    EXPECT_EQ(std::memcmp(g_hkd_vc.gamut, after.data(), after.size()), 0) << "written past the channel's rows";
  }
}

}  // namespace
