// The factory menu and the system information list on the host board after
// the scan of the test stream (the main screen's fixture on the stream,
// ../screen/screen_fe_testing.h): the factory port's "cn" line through board
// control's port thread and hostlink interpreter opens the menu as key 81
// does; a factory command posted as the port posts it (board event 20, the
// middleware's event 58, the GUI's dispatcher running it between passes)
// writes property 8, which page 2 shows once it is built again, and the
// port gets its five reply bytes; "cn" with the menu open opens no second
// one. On 10.1 the system information's 19 lines are the golden text.
// The board's system-property store keeps and applies ids 2 to 9 here (a
// stand-in over board control's store): the board modelled otherwise
// refuses them, and page 2 then shows zeros.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/board/serial_line.h"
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

// The golden text of the 19 lines on 10.1 (the date and time line a pattern).
std::vector<std::string> golden() {
  std::ifstream in(std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip-system-info.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SystemInfoOnTheStream : public FactoryOnTheStream {};

TEST_F(SystemInfoOnTheStream, TheSystemInformationOnTheFirstScannedChannelIsTheGoldenText) {
  MainApp::ActiveApp* a = bring_up();
  if (HasFatalFailure()) return;
  ASSERT_NE(a, nullptr);
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_FALSE(oracle.empty());
  EXPECT_EQ(current(), oracle[0]) << "10.1 as dvbinfo lists the stream's virtual channel table";
  auto* l = static_cast<SystemInfo::SystemInfoListSTB*>(kit_new(&SystemInfo::SystemInfoListSTBClass, a));
  ASSERT_NE(l, nullptr);
  l->Refresh();
  l->Reload();
  pass();
  std::ostringstream shown;
  for (int32_t i = 0; i < 19; ++i)
    shown << text_of(l->Interface->Labels[i]) << text_of(l->Interface->Values[i]) << "\n";
  const std::vector<std::string> expected = golden();
  ASSERT_EQ(expected.size(), 19u) << shown.str();
  std::istringstream got(shown.str());
  std::string line;
  for (size_t i = 0; i < expected.size() && std::getline(got, line); ++i) {
    if (expected[i].find("Date and Time: ") == 0) {
      EXPECT_TRUE(std::regex_match(line, std::regex(expected[i]))) << line;
    } else {
      EXPECT_EQ(line, expected[i]) << "line " << i;
    }
  }
  EXPECT_EQ(text_of(l->Items[4]->Caption), expected[4]) << "the rows show the table";
}

}  // namespace
