// The factory menu and the system information list on the host board after
// the scan of the test stream (the main screen's fixture on the stream,
// ../screen/screen_fe_testing.h): the factory port's "cn" line through board
// control's port thread and hostlink interpreter opens the menu as key 81
// does; a factory command posted as the port posts it (board event 20, the
// middleware's event 58, the GUI's dispatcher running it between passes)
// writes property 8, which page 2 shows once it is built again, and the
// port gets its five reply bytes; "cn" with the menu open opens no second
// one. On 10.1 the system information's 19 lines are what the stream, the
// channel plan, the host panel and the list's fixed texts give.
// The board's system-property store keeps and applies ids 2 to 9 here (a
// stand-in over board control's store): the board modelled otherwise
// refuses them, and page 2 then shows zeros.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/board/host_panel.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "platform/board/serial_line.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/fonts/shipped_fonts.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/gui/factory/factory_common.h"
#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/factory/system_info.h"
#include "tvapp/gui/screen/screen_fe_testing.h"

namespace {

// The converter values the board keeps in this test (ids 2 to 9).
std::map<uint32_t, int32_t> g_adc;

}  // namespace

VYR_STANDIN(int32_t, bcm_storage_system_Set, (uint32_t id, int32_t value)) {
  if (id >= 2 && id <= 9) {
    g_adc[id] = value;
    return 0;
  }
  return VYR_REAL(bcm_storage_system_Set)(id, value);
}
VYR_STANDIN(int32_t, bcm_property_system_Apply, (uint32_t id)) {
  if (id >= 2 && id <= 9) return 0;
  return VYR_REAL(bcm_property_system_Apply)(id);
}
VYR_STANDIN(int32_t, bcm_storage_system_Get, (uint32_t id, int32_t* value)) {
  if (id >= 2 && id <= 9 && value) {
    *value = g_adc.count(id) ? g_adc[id] : 0;
    return 0;
  }
  return VYR_REAL(bcm_storage_system_Get)(id, value);
}

namespace {

using guidatatest::Key;

class FactoryOnTheStream : public screenfetest::MainScreenOnTheStream {
 protected:
  void TearDown() override {
    BCM_UnsubscribeEvent(BCM_EVENT_FACTORY_COMMAND, tmw_bcm_event_callback);
    if (port_ >= 0) ::close(port_);
    g_adc.clear();
    screenfetest::MainScreenOnTheStream::TearDown();
    GenFont_DonePort();
  }
  // The set brought up, the middleware taking board control's factory
  // commands, the far end of the factory port open once its thread reads the line.
  MainApp::ActiveApp* bring_up_with_port() {
    MainApp::ActiveApp* a = bring_up();
    if (HasFatalFailure() || !a) return nullptr;
    BCM_SubscribeEvent(BCM_EVENT_FACTORY_COMMAND, tmw_bcm_event_callback, nullptr);
    port_ = bcmtest::open_raw(board::serial_far_end(2));
    EXPECT_GE(port_, 0);
    const std::string board_end = board::serial_board_end(2);
    // The port's thread waits a second of the board's clock before it opens the line.
    EXPECT_TRUE(passes_until([&] { return bcmtest::reader_of(board_end) != 0; }, 5000)) << "the port's thread reads";
    return a;
  }
  // A line typed on the port, its echo read back ("\r\n" for the carriage return).
  void type_line(const std::string& line) {
    const std::string typed = line + "\r";
    ASSERT_EQ(::write(port_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const std::vector<uint8_t> echo = bcmtest::read_n(port_, line.size() + 2);
    EXPECT_EQ(std::string(echo.begin(), echo.end()), line + "\r\n");
  }
  // The port's key line, handled by the GUI.
  void port_key(const std::string& word) {
    const uint32_t before = keys_;
    type_line(word);
    ASSERT_TRUE(passes_until([&] { return keys_ > before; }, 5000)) << word;
  }
  // A board key (a KOVA_KEY_* code) through board control's key dispatch, handled by the GUI.
  void kova(uint32_t code) {
    board_key([code] { BCM_DispatchKey(BCM_KEY_SOURCE_IR, code); });
  }
  static std::string text_of(const Core::String* s) { return factory::utf8(s); }
  // Bytes the port sent back, not read yet.
  int waiting() const {
    int n = 0;
    return ::ioctl(port_, FIONREAD, &n) == 0 ? n : 0;
  }
  // The GUI thread's font port (the GUI's views draw their texts).
  void SetUp() override {
    screenfetest::MainScreenOnTheStream::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(GenFont_InitPort(20000), 0);
    for (const fonts::ShippedFont& f : fonts::kShippedFonts) ASSERT_EQ(GenFont_RegisterFile(f.target), 0) << f.target;
  }

  int port_ = -1;
  BcmFactoryCommand command_{};
};

// The port and the menu (one scan per process: a suite of its own).
class FactoryPortOnTheStream : public FactoryOnTheStream {};

TEST_F(FactoryPortOnTheStream, ThePortsConnectLineOpensTheMenuAndAFactoryCommandReachesPageTwo) {
  MainApp::ActiveApp* a = bring_up_with_port();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  g_adc = {{7, 100}, {8, 200}, {9, 300}};

  // "cn": the CONNECT key word, key 81, opens the menu on page 1.
  port_key("cn");
  auto* d = kit_as<FactoryMenu::FactoryDialog>(a->factoryDialog, FactoryMenu::FactoryDialogClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kit_modal_top(), d);
  EXPECT_EQ(kit_view_screen(d->Row->ExitButton).x1, 355);
  // Right and OK: page 2, read from the board's store through the middleware.
  kova(KOVA_KEY_RIGHT);
  kova(KOVA_KEY_ENTER);
  auto* p2 = kit_as<FactoryMenu::FactoryMenuPage02>(d->Page, FactoryMenu::FactoryMenuPage02Class);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->Correction->Upper->Sliders[1]->Value, 200);

  // A factory command of the port: function 23 (property 8) for 700, a read
  // record (set 0), posted as board event 20 as the port's thread posts it;
  // the GUI's dispatcher runs it and the port gets five reply bytes.
  command_ = BcmFactoryCommand{FACTORY_ORIGIN_PORT, 'x', 23, 0, 700, 0, 0};
  bcm_event_Disptach(BCM_EVENT_FACTORY_COMMAND, &command_, sizeof command_);
  ASSERT_TRUE(passes_until([&] { return waiting() >= 5; }, 5000)) << "the GUI runs the command between its passes";
  const std::vector<uint8_t> reply = bcmtest::read_n(port_, 5);
  ASSERT_EQ(reply.size(), 5u) << "the reply comes once the GUI has run the command";
  EXPECT_EQ(reply[0] ^ reply[1], 0xFF);
  EXPECT_GE(reply[0], 0xC2) << "acknowledged: the property was written";
  EXPECT_EQ(reply[2], 2);
  EXPECT_EQ(reply[3] << 8 | reply[4], 700);
  EXPECT_EQ(g_adc[8], 700);
  EXPECT_EQ(p2->Correction->Upper->Sliders[1]->Value, 200) << "an open page is not refreshed";

  // Next to page 3 and back: the page read afresh shows 700.
  kova(KOVA_KEY_RIGHT);
  kova(KOVA_KEY_ENTER);
  EXPECT_TRUE(kit_is(d->Page, &FactoryMenu::FactoryMenuPage03Class));
  kova(KOVA_KEY_LEFT);
  kova(KOVA_KEY_ENTER);
  p2 = kit_as<FactoryMenu::FactoryMenuPage02>(d->Page, FactoryMenu::FactoryMenuPage02Class);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->Correction->Upper->Sliders[1]->Value, 700);
  EXPECT_EQ(text_of(p2->Correction->Upper->Values[1]->String), "700");

  // "cn" again: consumed by the open menu, no second one.
  port_key("cn");
  EXPECT_EQ(a->factoryDialog, d);
  int menus = 0;
  for (Core::View* v = a->first; v; v = v->next) menus += kit_is(v, &FactoryMenu::FactoryDialogClass);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(kit_modal_top(), d);
}

// The STT's day as dvbinfo reads the stream's System Time Table: GPS
// seconds from 1980-01-06, less the GPS-UTC offset, as "MM/DD/YYYY" in UTC
// (10:48 on that day, so the same day in every one of the set's time zones).
std::string stt_day() {
  const std::string cmd = std::string("dvbinfo -f ") + VYR_DATA_DIR +
                          "/ts/atsc-av-psip.ts -s table 2>/dev/null | grep -a -E 'System time|GPS-UTC Offset'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "";
  long long gps = -1, offset = -1;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    long long n = 0;
    if (std::sscanf(line, " System time (GPS): %lld", &n) == 1 && gps < 0) gps = n;
    if (std::sscanf(line, " GPS-UTC Offset : %lld", &n) == 1 && offset < 0) offset = n;
  }
  ::pclose(p);
  if (gps < 0 || offset < 0) return "";
  constexpr long long kGpsEpochUnix = 315964800;  // 1980-01-06 00:00:00 UTC
  const std::time_t t = static_cast<std::time_t>(kGpsEpochUnix + gps - offset);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char day[40];
  std::snprintf(day, sizeof day, "%02d/%02d/%04d", utc.tm_mon + 1, utc.tm_mday, utc.tm_year + 1900);
  return day;
}

// The ATSC terrestrial channel whose 6 MHz band holds `hz`: 2-4 from 54 MHz,
// 5-6 from 76 MHz, 7-13 from 174 MHz, 14-36 from 470 MHz (the plan's lower
// edges); 0 outside them.
int32_t atsc_rf_channel(uint32_t hz) {
  struct Band {
    int32_t first, last;
    uint32_t lower_hz;
  };
  constexpr Band kBands[] = {{2, 4, 54000000}, {5, 6, 76000000}, {7, 13, 174000000}, {14, 36, 470000000}};
  for (const Band& b : kBands)
    for (int32_t n = b.first; n <= b.last; ++n) {
      const uint32_t lower = b.lower_hz + static_cast<uint32_t>(n - b.first) * 6000000u;
      if (hz >= lower && hz < lower + 6000000u) return n;
    }
  return 0;
}

// The signal bar of a digital source of `snr_tenths_db` / 10 dB: the
// equaliser counts 1/512 dB; the first step whose threshold the reading does
// not exceed gives its bar, a reading above the last gives 100.
uint32_t signal_bar(uint32_t snr_tenths_db) {
  constexpr uint32_t kBars[8] = {0, 15, 30, 45, 60, 75, 90, 100};
  constexpr uint32_t kThresholds[7] = {7680, 8800, 9300, 10200, 11600, 13000, 15360};
  const uint32_t reading = snr_tenths_db * 512 / 10;
  for (uint32_t i = 0; i < 7; ++i)
    if (reading <= kThresholds[i]) return kBars[i];
  return kBars[7];
}

class SystemInfoOnTheStream : public FactoryOnTheStream {};

// The 19 lines on 10.1 after the antenna scan. Labels, headings and table
// texts are the set's own wording (factory_texts.txt: the list leaves it to
// us); each value comes from outside the list's code, as its row says.
TEST_F(SystemInfoOnTheStream, TheSystemInformationOnTheFirstScannedChannelIsItsSourcesText) {
  MainApp::ActiveApp* a = bring_up();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_FALSE(oracle.empty());
  EXPECT_EQ(current(), oracle[0]) << "10.1 as dvbinfo lists the stream's virtual channel table";
  // The stream on the air: RF 2 is 54-60 MHz, its centre 57 MHz.
  const uint32_t on_air_hz = chfe::test_stream().frequency_hz;
  const int32_t rf = atsc_rf_channel(on_air_hz);
  ASSERT_EQ(rf, 2);
  const uint32_t centre_khz = (54000 + static_cast<uint32_t>(rf - 2) * 6000) + 3000;
  const std::string day = stt_day();
  ASSERT_EQ(day.size(), 10u) << "dvbinfo reads the stream's STT";
  // The middleware's main window at the read: the tuner (source type 1) on
  // acquisition status 0, which counts as a picture acquired.
  Structures::AcquiredStatus* acquired = Structures::AcquiredStatus::Shared();
  ASSERT_NE(acquired, nullptr);
  EXPECT_EQ(acquired->GetStatus(false), 0);

  // The wake-up tunes 10.1 anew: the demodulator locks 300 ms (of the
  // board's clock) after the front end enables it, and the list is read on
  // the lock.
  ASSERT_TRUE(passes_until([] { return chip::demod::locked() && fe_IsLocked() == 1; }, 5000))
      << "the front end locks on the clean source";
  const uint32_t bar = signal_bar(chfe::test_stream().snr_tenths_db);
  ASSERT_EQ(bar, 90u) << "30 dB is the top digital step";

  auto* l = static_cast<SystemInfo::SystemInfoListSTB*>(kit_new(&SystemInfo::SystemInfoListSTBClass, a));
  ASSERT_NE(l, nullptr);
  l->Refresh();
  l->Reload();
  pass();

  struct Line {
    std::string text;  // label and value; for the date and time line a pattern
    const char* source;
  };
  // clang-format off
  const Line expected[19] = {
      {"Tuner Information", "the heading of a type-1 (tuner) main source"},
      {"Source Type: TV", "the main source is the tuner input, type 1"},
      {"Tuner Status: Acquired", "status word 0: entry 0 x 6 + 0 + 1 = 1 of the status texts"},
      {"Medium: Antenna", "the fixture's scan is the antenna's (medium 0): the first medium text"},
      {"Physical Channel: " + std::to_string(rf), "the ATSC plan's channel holding the stream's 57 MHz"},
      {"Frequency: " + std::to_string(centre_khz), "that channel's centre in kHz"},
      // The front end's in-band status (kind 29) reads the equaliser's SNR
      // at 0xF329/0xF32A, which the demodulator model answers with the
      // locked source's: its bar.
      {"Signal Quality: " + std::to_string(bar), "the bar of the source's SNR"},
      {"", "an empty line"},
      {"Input Video", "the input section's heading"},
      {"Resolution: N/A", "status 0 reads the video properties; the read fails here (asserted below)"},
      {"Scan: N/A", "the same failed read"},
      {"", "an empty line"},
      {"Output Video", "the output section's key"},
      {"Resolution: " + std::to_string(board::kPanelWidth) + " x " + std::to_string(board::kPanelHeight),
       "the host panel's raster"},
      // The board's output configuration is the step journal's here and
      // answers no timing: the set's default output mode, the panel's
      // raster interlaced.
      {"Scan: Interlaced", "the default output mode's scan"},
      {"", "an empty line"},
      {"Software", "the software section's heading"},
      {"Firmware Version: 3QR.61.22.04", "the fixed firmware version text"},
      {"Date and Time: " + day +
           " ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]",
       "MM/DD/YYYY HH:MM:SS, the day the stream's STT gives"},
  };
  // clang-format on
  TMW_VIDEO_PROPERTIES video{};
  EXPECT_NE(TMW_GetVideoProperties(0, &video), 0) << "the input video lines show the failed read";
  for (int32_t i = 0; i < 19; ++i) {
    const std::string line = text_of(l->Interface->Labels[i]) + text_of(l->Interface->Values[i]);
    if (i == 18) {
      EXPECT_TRUE(std::regex_match(line, std::regex(expected[i].text))) << line << " (" << expected[i].source << ")";
    } else {
      EXPECT_EQ(line, expected[i].text) << "line " << i << ": " << expected[i].source;
    }
  }
  EXPECT_EQ(text_of(l->Items[4]->Caption), expected[4].text) << "the rows show the table";
}

}  // namespace
