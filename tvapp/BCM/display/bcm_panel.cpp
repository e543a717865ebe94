// The panel: identity, power sequencing, backlight and the media hot-plug event.
#include "tvapp/BCM/display/bcm_panel.h"

#include <atomic>
#include <cstring>

#include "platform/board/board_clock.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/base/bcm_mutex.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

// clang-format off
constexpr const char* kTypeNames[kPanelTypeCount] = {
    "CMO",       "AUO",       "LG",        "S50HW",     "SONY",       "LG_32_60",   "LG_37_60",  "LG_42_60",
    "LG_42_120", "LG_47_120", "CMO_32_60", "CMO_37_60", "CMO_42_60",  "CMO_42_120", "CMO_47_120", "AUO_32_60",
};
// clang-format on
constexpr const char* kConfigNames[4] = {"LDI24", "VESA24", "LDI30", "VESA30"};

// What panel types 5 to 15 set whatever the flash says.
struct TypeRow {
  uint32_t lvds_swap, lvds_even, config, timing;
};
constexpr TypeRow kTypeRows[11] = {
    {1, 0, 1, 0},  // 5 LG_32_60
    {1, 0, 1, 1},  // 6 LG_37_60
    {1, 0, 1, 2},  // 7 LG_42_60
    {0, 0, 2, 3},  // 8 LG_42_120
    {0, 0, 2, 4},  // 9 LG_47_120
    {1, 0, 1, 5},  // 10 CMO_32_60
    // 11 CMO_37_60: its own timing number (11) lies beyond the ten entries
    // of the table; it takes the 60 Hz CMO entry.
    {0, 0, 1, 5},
    {0, 0, 1, 6},  // 12 CMO_42_60
    {0, 0, 1, 7},  // 13 CMO_42_120
    {0, 0, 1, 8},  // 14 CMO_47_120
    {1, 0, 2, 9},  // 15 AUO_32_60
};

// Panel timings: horizontal active start, active end, total, sync width, 0,
// vertical active start, active end, total, sync width, 0, 0, pixel clock
// in Hz and three further words.
constexpr uint32_t kTimingA[kPanelTimingWords] = {156, 2076, 2200, 60, 0, 36, 1116, 1125, 5, 0, 0, 148500000, 13, 2, 0};
constexpr uint32_t kTimingB[kPanelTimingWords] = {148, 2068, 2200, 44, 0, 36, 1116, 1125, 5, 0, 0, 148500000, 13, 2, 0};
constexpr uint32_t kTimingC[kPanelTimingWords] = {192, 2111, 2199, 45, 0, 39, 1118, 1124, 5, 0, 0, 148500000, 0, 0, 0};
constexpr const uint32_t* kTimings[10] = {kTimingA, kTimingA, kTimingA, kTimingA, kTimingA,
                                          kTimingB, kTimingB, kTimingC, kTimingB, kTimingB};
static_assert(sizeof kTimings / sizeof kTimings[0] == 10);

// The identity (written by bcm_panel_Init, read by everyone).
std::atomic<uint32_t> g_type{0};
uint32_t g_config = 0;
uint32_t g_lvds_swap = 0;
uint32_t g_lvds_even = 0;
uint32_t g_timing = 0;
constexpr uint32_t kResolutionIndex = 1;

BCM_MUTEX g_panel_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
std::atomic<uint32_t> g_lcd_gpio{0};
std::atomic<uint32_t> g_mode_gpio{0};
std::atomic<uint32_t> g_backlight_on{0};

constexpr uint32_t kPanelGpioGroup = 14;
constexpr uint32_t kLcdPowerPin = 0x04;
constexpr uint32_t kModeLinePin = 0x80;

void sleep_ms(uint32_t ms) { board::usleep(ms * 1000u); }

uint32_t rd(uint32_t reg) { return VyrCore_ReadReg32(0, reg); }
void wr(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(0, reg, value); }

// A flash variable as a text of at most 31 characters ("" when it cannot be read).
void read_variable(const char* name, char* text) {
  if (bcm_sysinfo_Get(name, text, 32) != 0) text[0] = 0;
}

int index_of(const char* text, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(text, names[i]) == 0) return i;
  return -1;
}

// The pin of the panel's GPIO group, opened as an output on first use.
uint32_t panel_pin(std::atomic<uint32_t>& handle, uint32_t pin) {
  if (handle == 0) {
    const uint32_t h = VyrCore_GpioOpen(0, kPanelGpioGroup, pin);
    if (h != 0) VyrCore_GpioSetDirection(h, pin, pin);
    handle = h;
  }
  return handle;
}

}  // namespace

void bcm_panel_Init() {
  bcm_mutex_Init(&g_panel_mutex);
  uint32_t type = 0, config = 0, swap = 0, even = 0, timing = 0;
  for (uint32_t* word : {&type, &config, &swap, &even, &timing}) bcm_panel_ClearIdentityWord(word);
  char text[32];
  read_variable("ptyp", text);
  if (int i = index_of(text, kTypeNames, kPanelTypeCount); i >= 0) type = static_cast<uint32_t>(i);
  read_variable("pcfg", text);
  if (int i = index_of(text, kConfigNames, 4); i >= 0) config = static_cast<uint32_t>(i);
  read_variable("lvdsswap", text);
  swap = std::strcmp(text, "1") == 0 ? 1 : 0;
  read_variable("lvdseven", text);
  even = std::strcmp(text, "1") == 0 ? 1 : 0;
  if (type >= 5) {
    const TypeRow& row = kTypeRows[type - 5];
    swap = row.lvds_swap;
    even = row.lvds_even;
    config = row.config;
    timing = row.timing;
  }
  g_config = config;
  g_lvds_swap = swap;
  g_lvds_even = even;
  g_timing = timing;
  g_type = type;
  // The LVDS data format (bit 0 of 0xAC8 for the 30-bit formats); with the
  // resolution index 1 the bit is cleared again, and bit 7 of 0xAC4 too.
  wr(0xAC8, config >= 2 ? rd(0xAC8) | 1u : rd(0xAC8) & ~1u);
  if (kResolutionIndex == 1) {
    wr(0xAC8, rd(0xAC8) & ~1u);
    wr(0xAC4, rd(0xAC4) & ~0x80u);
  }
  // The set starts dark; the middleware switches the panel on.
  bcm_panel_SetPower(0);
}

void bcm_panel_SetPower(uint32_t on) {
  bcm_mutex_Lock(&g_panel_mutex);
  const uint32_t type = g_type;
  PanelPowerDelays d{};
  bcm_panel_GetPowerDelays(type, &d);
  if (on) {
    if (type == 3) {
      wr(0x176C, rd(0x176C) | 1u << 22);
      wr(0x6040, rd(0x6040) & ~(1u << 23));
    }
    uint32_t wait = 0;
    if (type == 8 || type == 9) {
      bcm_panel_SetLvdsPower(1);
      sleep_ms(200);
      bcm_dbg_Print(BCM_DBG_ALWAYS, "Enabling LCD power...");
      bcm_enable_lcdpower(1);
      wait = 300;
    } else {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "Enabling LCD power...");
      bcm_enable_lcdpower(1);
      sleep_ms(d.power_to_signal);
      bcm_panel_SetLvdsPower(1);
      wait = d.signal_to_backlight;
    }
    sleep_ms(wait);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Enabling LCD backlight...");
    bcm_enable_backlight(1);
  } else if (type >= 10 && type <= 14) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Disabling LCD backlight...");
    bcm_enable_backlight(0);
    sleep_ms(80);
    bcm_enable_lcdpower(0);
    sleep_ms(d.backlight_off_to_signal_off - 80);
    bcm_panel_SetLvdsPower(0);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Disabling LCD power...");
  } else if (type == 15) {
    bcm_enable_lcdpower(0);
    sleep_ms(50);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Disabling LCD backlight...");
    bcm_enable_backlight(0);
    sleep_ms(d.backlight_off_to_signal_off);
    bcm_panel_SetLvdsPower(0);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Disabling LCD power...");
    sleep_ms(d.settle);
  } else {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Disabling LCD backlight...");
    bcm_enable_backlight(0);
    sleep_ms(d.backlight_off_to_signal_off);
    bcm_panel_SetLvdsPower(0);
    sleep_ms(d.signal_off_to_power_off);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Disabling LCD power...");
    bcm_enable_lcdpower(0);
    sleep_ms(d.settle);
  }
  bcm_mutex_Unlock(&g_panel_mutex);
}

void bcm_panel_Terminate() { bcm_mutex_Destroy(&g_panel_mutex); }

void bcm_enable_lcdpower(uint32_t on) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "bcm_enable_lcdpower: %s", on ? "ON" : "OFF");
  VyrCore_GpioWrite(panel_pin(g_lcd_gpio, kLcdPowerPin), kLcdPowerPin, on ? kLcdPowerPin : 0);
}

void bcm_enable_backlight(uint32_t on) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "bcm_enable_backlight: %s", on ? "ON" : "OFF");
  if (on) {
    VyrCore_BacklightPwmEnable(0);
    // The stored backlight level of the main path sets the PWM level.
    bcm_property_path_Apply(0, KOVA_PROP_VIDEO_BACKLIGHT);
  } else {
    VyrCore_BacklightPwmDisable(0);
  }
  g_backlight_on = on ? 1 : 0;
}

void bcm_panel_SetLvdsPower(uint32_t on) { bcm_enable_lvdspower(on); }

void bcm_SetBacklightLevel(float level) {
  if (!(level >= 0.0f)) level = 0.0f;  // below 0, or not a number at all
  if (level > 100.0f) level = 100.0f;
  bcm_backlight_SetPwm(static_cast<uint32_t>(level));
}

void bcm_panel_Lock(uint32_t lock) {
  if (lock) {
    bcm_mutex_Lock(&g_panel_mutex);
  } else {
    bcm_mutex_Unlock(&g_panel_mutex);
  }
}

void bcm_panel_FillOutputConfig(BcmOutputConfig* config) {
  if (!config) return;
  uint32_t* p = config->Panel;
  std::memcpy(p, kTimings[g_timing], sizeof kTimingA);
  // p[15] stays as it is.
  static constexpr uint32_t kA[4] = {99, 120, 99, 120};
  static constexpr uint32_t kB[4] = {3, 9, 5, 11};
  const uint32_t format = g_config;
  p[16] = 0;
  p[17] = kA[format];
  p[18] = config->OutputKind == 9 && config->TimingNumber == 1 ? 1 : 0;
  p[19] = kB[format];
  p[20] = 1;
  p[21] = 1;
  p[22] = 1;
  p[23] = g_lvds_even;
  p[24] = g_lvds_swap;
}

void bcm_panel_SetModeLine(uint32_t on) {
  VyrCore_GpioWrite(panel_pin(g_mode_gpio, kModeLinePin), kModeLinePin, on ? 0 : kModeLinePin);
}

uint32_t bcm_panel_GetType() { return g_type; }
uint32_t bcm_panel_GetResolutionIndex() { return kResolutionIndex; }
uint32_t bcm_panel_IsBacklightOn() { return g_backlight_on; }

void bcm_panel_IsLgHighRate(uint32_t* answer) {
  if (answer) *answer = g_type == 8 || g_type == 9 ? 1 : 0;
}

int32_t bcm_panel_GetTypeName(char* text) {
  if (!text) return BCM_ERR_INVALID;
  const int32_t r = bcm_sysinfo_Get("ptyp", text, 20);
  if (r != 0) std::strcpy(text, "UNKNOW");
  return r;
}

uint32_t bcm_panel_GetConfig() { return g_config; }
uint32_t bcm_panel_GetLvdsSwap() { return g_lvds_swap; }
uint32_t bcm_panel_GetLvdsEven() { return g_lvds_even; }
uint32_t bcm_panel_GetTimingIndex() { return g_timing; }

void bcm_media_StatusChanged(int32_t media_type, int32_t media_id, int32_t status, const char* mount_point) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "HOTPLUG:BCM_EVENT_MEDIA_STATUS_CHANGED");
  BcmMediaStatusInfo info{};
  info.mediaType = media_type;
  info.mediaId = media_id;
  info.status = status;
  // At most 80 characters, without a terminator when it fills the field.
  if (mount_point) std::memcpy(info.mountPoint, mount_point, strnlen(mount_point, sizeof info.mountPoint));
  bcm_event_Disptach(BCM_EVENT_MEDIA_STATUS_CHANGED, &info, sizeof info);
}

void bcm_panel_HostSetType(uint32_t type) { g_type = type; }

void bcm_panel_HostForget() {
  g_type = 0;
  g_config = g_lvds_swap = g_lvds_even = g_timing = 0;
  g_lcd_gpio = 0;
  g_mode_gpio = 0;
  g_backlight_on = 0;
}
