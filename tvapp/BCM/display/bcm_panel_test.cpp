// The panel: its identity from the flash variables, its power sequences on
// the manual clock (what is switched when, from the SoC registers and the
// GPIO pins), the backlight PWM, the panel block of the output
// configuration, the media hot-plug event, and the display entries.
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/settings/bcm_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "platform/board/host_panel.h"

namespace {

using bcmtest::kMs;

// The panel's three controls as the chip shows them.
struct Controls {
  bool lcd, lvds, backlight;
  bool operator==(const Controls& o) const { return lcd == o.lcd && lvds == o.lvds && backlight == o.backlight; }
};
Controls controls() {
  return {bcmtest::gpio14_high(0x04), (chip::reg_peek(kLvdsPowerReg) & (1u << 28)) != 0,
          (chip::reg_peek(kPwmControlReg) & 0x30800u) == 0x30800u};
}
// A change of the controls, at its time from the start of the sequence.
struct Change {
  uint64_t ms;
  Controls now;
  bool operator==(const Change& o) const { return ms == o.ms && now == o.now; }
};
std::ostream& operator<<(std::ostream& o, const Change& c) {
  return o << "{" << c.ms << " ms: lcd " << c.now.lcd << ", lvds " << c.now.lvds << ", backlight " << c.now.backlight
           << "}";
}

class Panel : public bcmtest::ChipBoard {
 protected:
  void set(const char* name, const char* value) { ASSERT_EQ(bcm_sysinfo_Set(name, value), 0); }

  // Runs f on a thread of its own and moves the clock a millisecond at a
  // time whenever it sleeps; answers each change of the controls with its
  // time, and in *total the time it took.
  template <typename F>
  std::vector<Change> timeline(F f, uint64_t* total = nullptr) {
    std::vector<Change> out;
    Controls last = controls();
    const uint64_t start = pc::now_ns();
    bcmtest::Call<int> call([f] {
      f();
      return 0;
    });
    for (int step = 0; step < 5000; ++step) {
      EXPECT_TRUE(boardtest::eventually([&] { return call.done() || board::clock_sleepers() > 0; }));
      const Controls now = controls();
      if (!(now == last)) out.push_back({(pc::now_ns() - start) / kMs, now});
      last = now;
      if (call.done()) break;
      pc::advance(1 * kMs);
    }
    call.result();
    if (total) *total = (pc::now_ns() - start) / kMs;
    return out;
  }
  void init() {
    timeline([] { bcm_panel_Init(); });
  }
};

TEST_F(Panel, TheIdentityComesFromTheFlashVariables) {
  struct Case {
    const char* ptyp;  // null: no variable
    const char* pcfg;
    const char* swap;
    const char* even;
    uint32_t type, config, lvds_swap, lvds_even, timing;
  } cases[] = {
      {nullptr, "VESA30", "1", "1", 0, 3, 1, 1, 0},  // no "ptyp" (the first case: none at all)
      {"LG_42_120", "VESA24", "1", "1", 8, 2, 0, 0, 3},
      {"lg_42_120", "VESA24", "1", "0", 0, 1, 1, 0, 0},  // letter case matters: the flash values
      {"SONY", "LDI30", "0", "1", 4, 2, 0, 1, 0},
      {"LG_32_60", "LDI24", "0", "1", 5, 1, 1, 0, 0},
      {"CMO_32_60", nullptr, nullptr, nullptr, 10, 1, 1, 0, 5},
      {"CMO_37_60", "LDI30", "1", "1", 11, 1, 0, 0, 5},  // the 60 Hz CMO timing, not its own 11
      {"CMO_42_120", nullptr, nullptr, nullptr, 13, 1, 0, 0, 7},
      {"AUO_32_60", nullptr, nullptr, nullptr, 15, 2, 1, 0, 9},
      {"LG_42_120_AND_A_NAME_LONGER_THAN_ANY", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0},
      {"VESA30", "vesa30", "2", "yes", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ptyp ? c.ptyp : "(none)");
    // (A variable once set stays; without a value it names nothing.)
    if (c.ptyp)
      for (const char* name : {"ptyp", "pcfg", "lvdsswap", "lvdseven"}) bcm_sysinfo_Set(name, nullptr);
    if (c.ptyp) set("ptyp", c.ptyp);
    if (c.pcfg) set("pcfg", c.pcfg);
    if (c.swap) set("lvdsswap", c.swap);
    if (c.even) set("lvdseven", c.even);
    // The ends of a previous panel in the LVDS format registers.
    chip::reg_poke(0xAC8, chip::reg_peek(0xAC8) | 1u);
    chip::reg_poke(0xAC4, chip::reg_peek(0xAC4) | 0x80u);
    init();
    EXPECT_EQ(bcm_panel_GetType(), c.type);
    EXPECT_EQ(bcm_panel_GetConfig(), c.config);
    EXPECT_EQ(bcm_panel_GetLvdsSwap(), c.lvds_swap);
    EXPECT_EQ(bcm_panel_GetLvdsEven(), c.lvds_even);
    EXPECT_EQ(bcm_panel_GetTimingIndex(), c.timing);
    EXPECT_EQ(bcm_panel_GetResolutionIndex(), 1u);
    EXPECT_EQ(chip::reg_peek(0xAC8) & 1u, 0u) << "cleared for the resolution index 1";
    EXPECT_EQ(chip::reg_peek(0xAC4) & 0x80u, 0u);
    uint32_t high_rate = 7;
    bcm_panel_IsLgHighRate(&high_rate);
    EXPECT_EQ(high_rate, c.type == 8 || c.type == 9 ? 1u : 0u);
    EXPECT_EQ(controls(), (Controls{false, false, false})) << "the set starts dark";
  }
  uint32_t word = 5;
  EXPECT_EQ(bcm_panel_ClearIdentityWord(&word), 0);
  EXPECT_EQ(word, 0u);
}

TEST_F(Panel, EachPanelTypeSwitchesItsControlsInItsOwnOrderAndDelays) {
  struct Case {
    const char* ptyp;
    uint32_t on;
    std::vector<Change> changes;
    uint64_t total;
  } cases[] = {
      // The 120 Hz LG panels: LVDS, 200 ms, LCD power, 300 ms, the backlight.
      {"LG_42_120", 1, {{0, {false, true, false}}, {200, {true, true, false}}, {500, {true, true, true}}}, 500},
      {"LG_42_120", 0, {{0, {true, true, false}}, {300, {true, false, false}}, {310, {false, false, false}}}, 810},
      // Every other type on: LCD power, power-to-signal, LVDS, signal-to-backlight.
      {"CMO", 1, {{0, {true, false, false}}, {10, {true, true, false}}, {510, {true, true, true}}}, 510},
      {"LG_32_60", 1, {{0, {true, false, false}}, {100, {true, true, false}}, {400, {true, true, true}}}, 400},
      {"CMO", 0, {{0, {true, true, false}}, {100, {true, false, false}}, {110, {false, false, false}}}, 610},
      // Types 10 to 14 off: the backlight, 80 ms, LCD power, the rest, LVDS.
      {"CMO_42_60", 0, {{0, {true, true, false}}, {80, {false, true, false}}, {150, {false, false, false}}}, 150},
      {"CMO_37_60", 0, {{0, {true, true, false}}, {80, {false, true, false}}, {180, {false, false, false}}}, 180},
      // Type 15 off: LCD power first.
      {"AUO_32_60", 0, {{0, {false, true, true}}, {50, {false, true, false}}, {70, {false, false, false}}}, 570},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ptyp) + (c.on ? " on" : " off"));
    set("ptyp", c.ptyp);
    init();
    if (!c.on) timeline([] { bcm_panel_SetPower(1); });
    uint64_t total = 0;
    const uint32_t on = c.on;
    EXPECT_EQ(timeline([on] { bcm_panel_SetPower(on); }, &total), c.changes);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(bcm_panel_IsBacklightOn(), on);
  }
  // The stored backlight level of the main path sets the PWM level.
  bcm_path_storage_Set(0, KOVA_PROP_VIDEO_BACKLIGHT, 61);
  bcm_enable_backlight(1);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("bcm_video_ApplyPictureValue", &e));
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 3), (std::vector<uint32_t>{0, 4, 61}));
}

// The host panel follows board control's switching: lit before board
// control has driven the panel, dark from its start (which switches the panel
// off), lit when the panel is switched on, dark at the standby's switching off
// and with the backlight alone off, lit again at the wake.
TEST_F(Panel, TheHostPanelIsDarkWhileBoardControlHasThePanelOrItsBacklightOff) {
  EXPECT_TRUE(board::panel_lit()) << "the reset state: nothing drives the panel";
  set("ptyp", "CMO");
  init();
  EXPECT_FALSE(board::panel_lit()) << "the set starts dark";
  timeline([] { bcm_panel_SetPower(1); });
  EXPECT_TRUE(board::panel_lit());
  bcm_enable_backlight(0);
  EXPECT_FALSE(board::panel_lit()) << "the backlight off";
  bcm_enable_backlight(1);
  EXPECT_TRUE(board::panel_lit());
  timeline([] { bcm_panel_SetPower(0); });
  EXPECT_FALSE(board::panel_lit()) << "standby";
  timeline([] { bcm_panel_SetPower(1); });
  EXPECT_TRUE(board::panel_lit()) << "the wake";
}

TEST_F(Panel, TypeThreeAndTheLgLvdsSwitchTouchTheirOwnRegisters) {
  set("ptyp", "S50HW");
  init();
  chip::reg_poke(0x6040, 1u << 23);
  timeline([] { bcm_panel_SetPower(1); });
  EXPECT_NE(chip::reg_peek(0x176C) & (1u << 22), 0u);
  EXPECT_EQ(chip::reg_peek(0x6040) & (1u << 23), 0u);
  EXPECT_EQ(chip::reg_peek(0xA00) & (1u << 15), 0u) << "not an LG 120 Hz panel";
  for (uint32_t type : {8u, 9u}) {
    bcm_panel_HostSetType(type);
    bcm_enable_lvdspower(1);
    EXPECT_EQ(chip::reg_peek(0xA00) & (1u << 15), 1u << 15);
    EXPECT_EQ(chip::reg_peek(0x9F4) & chip::reg_peek(0x9F8) & (1u << 15), 1u << 15);
    bcm_enable_lvdspower(0);
    EXPECT_EQ(chip::reg_peek(0xA00) & (1u << 15), 0u);
    EXPECT_EQ(chip::reg_peek(kLvdsPowerReg) & (1u << 28), 0u);
  }
  // The mode line: low for on.
  bcm_panel_SetModeLine(1);
  EXPECT_TRUE(bcmtest::gpio14_driven(0x80));
  EXPECT_FALSE(bcmtest::gpio14_high(0x80));
  bcm_panel_SetModeLine(0);
  EXPECT_TRUE(bcmtest::gpio14_high(0x80));
}

TEST_F(Panel, BacklightLevelsBecomeThePwmDuty) {
  struct Case {
    uint32_t type;
    float level;
    uint32_t duty, period;
  } cases[] = {
      {0, -3.0f, 255, 120},
      {0, 150.0f, 0, 120},
      {0, 0.0f, 255, 120},
      {0, 100.0f, 0, 120},
      {0, 50.7f, 127, 120},
      {8, 0.0f, 210, 4025},
      {8, 100.0f, 0, 4025},
      {8, 20.0f, 204, 4025},
      {9, 0.0f, 255, 4025},
      {15, 75.0f, 63, 120},
      {0, std::numeric_limits<float>::quiet_NaN(), 255, 120},  // no level at all: the lowest
  };
  chip::reg_poke(kPwmControlReg, 0x30855u);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " level " << c.level);
    bcm_panel_HostSetType(c.type);
    const uint32_t before = chip::reg_peek(kPwmControlReg);
    bcm_SetBacklightLevel(c.level);
    EXPECT_EQ(chip::reg_peek(kPwmControlReg) & 0xFFu, c.duty);
    EXPECT_EQ(chip::reg_peek(kPwmControlReg) & ~0xFFu, before & ~0xFFu) << "the rest of the register stays";
    EXPECT_EQ(chip::reg_peek(kPwmPeriodReg), c.period);
  }
  bcm_panel_HostSetType(0);
  chip::reg_poke(kPwmControlReg, 0x12345678u);
  EXPECT_EQ(bcm_backlight_SetPwm(100), 0x12345678u) << "the value before";
}

TEST_F(Panel, PowerDelaysByPanelType) {
  struct Case {
    uint32_t type;
    PanelPowerDelays d;
  } cases[] = {
      {0, {10, 500, 100, 10, 500}},  {4, {10, 500, 100, 10, 500}},  {16, {10, 500, 100, 10, 500}},
      {5, {100, 300, 300, 10, 500}}, {9, {100, 300, 300, 10, 500}}, {10, {30, 600, 150, 20, 500}},
      {11, {30, 600, 180, 20, 500}}, {14, {30, 600, 150, 20, 500}}, {15, {20, 400, 20, 10, 500}},
  };
  for (const Case& c : cases) {
    PanelPowerDelays d{};
    bcm_panel_GetPowerDelays(c.type, &d);
    EXPECT_EQ(std::memcmp(&d, &c.d, sizeof d), 0) << c.type;
  }
}

TEST_F(Panel, ThePanelBlockOfTheOutputConfiguration) {
  struct Case {
    const char* ptyp;
    uint32_t kind, timing;
    std::vector<uint32_t> first;  // the timing words
    uint32_t a, flag, b, even, swap;
  } cases[] = {
      {"CMO_37_60", 9, 1, {148, 2068, 2200, 44, 0, 36, 1116, 1125, 5, 0, 0, 148500000, 13, 2, 0}, 120, 1, 9, 0, 0},
      {"CMO_42_120", 9, 13, {192, 2111, 2199, 45, 0, 39, 1118, 1124, 5, 0, 0, 148500000, 0, 0, 0}, 120, 0, 9, 0, 0},
      {"LG_42_120", 1, 1, {156, 2076, 2200, 60, 0, 36, 1116, 1125, 5, 0, 0, 148500000, 13, 2, 0}, 99, 0, 5, 0, 0},
      {"AUO_32_60", 9, 1, {148, 2068, 2200, 44, 0, 36, 1116, 1125, 5, 0, 0, 148500000, 13, 2, 0}, 99, 1, 5, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ptyp);
    set("ptyp", c.ptyp);
    init();
    BcmOutputConfig config{};
    config.OutputKind = c.kind;
    config.TimingNumber = c.timing;
    config.Panel[15] = 0xDEADBEEF;
    config.Panel[25] = 0xFEEDFACE;
    bcm_panel_FillOutputConfig(&config);
    EXPECT_EQ(std::vector<uint32_t>(config.Panel, config.Panel + kPanelTimingWords), c.first);
    EXPECT_EQ(config.Panel[15], 0xDEADBEEFu) << "left as it was";
    const std::vector<uint32_t> rest(config.Panel + 16, config.Panel + 25);
    EXPECT_EQ(rest, (std::vector<uint32_t>{0, c.a, c.flag, c.b, 1, 1, 1, c.even, c.swap}));
    EXPECT_EQ(config.Panel[25], 0xFEEDFACEu);
  }
}

TEST_F(Panel, TheTypeNameAndTheDisplayEntries) {
  char name[20];
  EXPECT_NE(bcm_panel_GetTypeName(name), 0);
  EXPECT_STREQ(name, "UNKNOW");
  set("ptyp", "LG_42_120_WITH_A_LONG_TAIL");
  EXPECT_EQ(bcm_panel_GetTypeName(name), 0);
  EXPECT_STREQ(name, "LG_42_120_WITH_A_LO");

  struct Model {
    uint32_t type;
    const char* name;
    uint32_t pip;
  } models[] = {{5, "ZQ101K", 0}, {11, "ZQ102K", 0}, {7, "ZQ103K", 0}, {13, "ZQ104K", 1}, {9, "ZQ105K", 1},
                {8, "ZQ104K", 1}, {14, "ZQ105K", 1}, {10, "", 0},      {0, "", 0}};
  for (const Model& m : models) {
    bcm_panel_HostSetType(m.type);
    char text[8] = "garbage";
    EXPECT_EQ(BCM_GetVendorModelName(text), 0);
    EXPECT_STREQ(text, m.name) << m.type;
    uint32_t pip = 7;
    EXPECT_EQ(BCM_IsPipSupport(&pip), 0);
    EXPECT_EQ(pip, m.pip) << m.type;
  }
  uint32_t frc = 7;
  EXPECT_EQ(BCM_GetFrcEnable(&frc), 0);
  EXPECT_EQ(frc, 0u);

  // The backlight modes: 3 is refused and the mode stays; 2 darkens, 1 then
  // restores the stored level.
  EXPECT_EQ(BCM_SetDisplayBacklight(1), 0);
  uint32_t mode = 9;
  BCM_GetDisplayBacklight(&mode);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(BCM_SetDisplayBacklight(3), BCM_ERR_NOT_NOW);
  BCM_GetDisplayBacklight(&mode);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(BCM_SetDisplayBacklight(2), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("bcm_video_ApplyPictureValue", &e));
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 3), (std::vector<uint32_t>{0, 4, 0}));
  BCM_GetDisplayBacklight(&mode);
  EXPECT_EQ(mode, 2u);
  bcm_path_storage_Set(0, KOVA_PROP_VIDEO_BACKLIGHT, 77);
  EXPECT_EQ(BCM_SetDisplayBacklight(1), 0);
  ASSERT_TRUE(steps::last("bcm_video_ApplyPictureValue", &e));
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 3), (std::vector<uint32_t>{0, 4, 77})) << "the stored level";
  EXPECT_EQ(BCM_SetDisplayBacklight(0), 0);
  BCM_GetDisplayBacklight(&mode);
  EXPECT_EQ(mode, 0u) << "off";
}

TEST_F(Panel, AMediaStatusChangeIsBoardEvent12) {
  const std::string long_path(100, 'm');
  bcm_media_StatusChanged(BCM_MEDIA_TYPE_USB, 7, BCM_MEDIA_STATUS_MOUNTED, ("/mnt/usb/" + long_path).c_str());
  bcm_media_StatusChanged(BCM_MEDIA_TYPE_USB, 7, BCM_MEDIA_STATUS_REMOVED, "/mnt/usb/sda1");
  const auto events = rec_.of(BCM_EVENT_MEDIA_STATUS_CHANGED);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].length, 92u);
  const auto first = bcmtest::record_of<BcmMediaStatusInfo>(events[0]);
  EXPECT_EQ(first.mediaType, 1);
  EXPECT_EQ(first.mediaId, 7);
  EXPECT_EQ(first.status, 3);
  EXPECT_EQ(std::string(first.mountPoint, 80), ("/mnt/usb/" + long_path).substr(0, 80)) << "cut to 80";
  const auto second = bcmtest::record_of<BcmMediaStatusInfo>(events[1]);
  EXPECT_EQ(second.status, 4);
  EXPECT_STREQ(second.mountPoint, "/mnt/usb/sda1");
  EXPECT_EQ(second.mountPoint[79], 0) << "zero-filled";
  EXPECT_EQ(tap_->count("@$ BCM:HOTPLUG:BCM_EVENT_MEDIA_STATUS_CHANGED $@\n"), 2u);
}

}  // namespace
