// The monitor, idle and dynamic-backlight threads.
#include "tvapp/BCM/media/bcm_monitor.h"

#include <atomic>
#include <cmath>

#include "platform/board/board.h"
#include "tvapp/BCM/sources/bcm_api_sources.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

constexpr uint32_t kDcrEventName = 0xfeed3333;
constexpr uint32_t kNoLevel = 0xFFFF;
constexpr int32_t kStartHoldoff = 180;
constexpr int32_t kDarkLimit = 60;      // dark seconds before deep dimming
constexpr int32_t kDeepLimit = 480;     // the longest deep dimming
constexpr int32_t kHoldoffFactor = 5;   // hold-off after an episode: 5 x its length
constexpr float kLowUserLevel = 25.0f;  // below this no dynamic reduction

struct Breakpoint {
  uint32_t x;
  float y;
};
constexpr Breakpoint kCurve[] = {{68, 50.0f}, {256, 75.0f}, {512, 90.0f}, {600, 100.0f}};
constexpr int kCurvePoints = sizeof kCurve / sizeof kCurve[0];

std::atomic<uint32_t> g_stop{0};
VyrCore_TaskId g_monitor_task = nullptr;
VyrCore_TaskId g_dcr_task = nullptr;
uint32_t g_dcr_event = 0;
HwlProcessContext* g_dcr_context = nullptr;  // the chip context its stop hook is entered in
std::atomic<uint32_t> g_dcr_enabled{0};

std::atomic<uint32_t> g_last_level{kNoLevel};
int32_t g_dark_seconds = 0;
int32_t g_deep_seconds = 0;
int32_t g_holdoff = kStartHoldoff;
int64_t g_prev_seconds = 0;

std::atomic<float> g_user_curve{100.0f};
std::atomic<float> g_user_plain{100.0f};

// Sleeps in steps of 100 ms, so that a stop does not wait out the start
// delay: false when the stop flag came.
bool monitor_sleep(uint32_t ms) {
  for (uint32_t slept = 0; slept < ms; slept += 100) {
    if (g_stop) return false;
    VyrCore_Sleep(100);
  }
  return !g_stop;
}

void bcm_monitor_task(void*) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Monitor Task: Started......");
  monitor_sleep(5000);
  while (!g_stop) {
    scan_scsi_dev();
    bcm_headphone_Poll();
    monitor_sleep(1000);
  }
  g_stop = 0;
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Monitor Task: Ended......");
}

void bcm_idle_task(void*) {}

// Waits until the dynamic backlight runs: false when the gate cannot be waited on.
bool wait_gate() { return g_dcr_event != 0 && VyrCore_EventWait(g_dcr_event, 0, -1) == 0; }

// Ended from outside (VyrCore_TaskDelete): only in its pauses and its wait
// at the gate, never inside a pass with a chip call under way.
void bcm_superdcr_task(void*) {
  bcm::cancel_off();
  auto pause = [] { return VyrCore_Sleep(100); };
  for (;;) {
    bcm::cancellable(pause);
    if (!bcm::cancellable(wait_gate)) continue;
    DcrInputs in{};
    in.main_locked = bcm_api_GetMainPathLockStatus();
    in.last_locked = bcm_api_GetLastLockStatus();
    in.main_source = -1;
    uint32_t input = 0;
    sources_GetSource(0, &in.main_source, &input);
    hk_timeval now{};
    board::gettimeofday(&now);
    in.wall_seconds = now.tv_sec;
    // Without a histogram there is no picture level to follow: a failed
    // read would look like a black picture and dim the backlight.
    IcHistogramAnalysis analysis{};
    if (DbgIc_DcGetHistogramAnalysis(bcm_hwl_GetPathIc(bcm_dest_GetMainVideoPath()), &analysis) != 0) continue;
    in.apl = analysis.dwValue[kIcDcAveragePictureLevel];
    float level = 0;
    if (!bcm_superdcr_Pass(in, &level)) continue;
    bcm_SetBacklightLevel(level);
    bcm::cancellable(pause);
    bcm::cancellable(wait_gate);
  }
}

void end_dcr() {
  if (!g_dcr_task) return;
  VyrCore_TaskDelete(g_dcr_task);
  g_dcr_task = nullptr;
}

// The thread reads the picture level through the chip library: the chip's
// last close in the process ends it, since the board's end leaves it for
// the process's life.
void dcr_stop_hook(void*) {
  end_dcr();
  g_dcr_context = nullptr;
}

}  // namespace

int32_t bcm_monitor_start() {
  if (!g_dcr_event) g_dcr_event = VyrCore_EventCreate(kDcrEventName, 0);
  g_stop = 0;
  if (!g_monitor_task) g_monitor_task = VyrCore_TaskCreate(bcm_monitor_task, nullptr, VYRCORE_PRIO_20);
  VyrCore_TaskCreate(bcm_idle_task, nullptr, VYRCORE_PRIO_40);
  // The dynamic backlight lives as long as the process; a second start keeps it.
  if (!g_dcr_task) {
    g_dcr_task = VyrCore_TaskCreate(bcm_superdcr_task, nullptr, VYRCORE_PRIO_20);
    HwlProcessContext* chip = bcm_GetHwlContext();
    if (g_dcr_task && Hwl_AddStopHook(chip, dcr_stop_hook, nullptr) == HWL_OK) g_dcr_context = chip;
  }
  return 0;
}

int32_t bcm_monitor_stop() {
  if (!g_monitor_task) return 0;
  g_stop = 1;
  while (g_stop) VyrCore_Sleep(100);
  g_monitor_task = nullptr;
  return 0;
}

int32_t bcm_superdcr_Enable(uint32_t path, int32_t enable) {
  int32_t group = bcm_GetColorGroup(bcm_GetInputClass(path));
  bool on = enable != 0 && (group == 0 || group == 1);
  if (path != 0) return 0;
  g_last_level = kNoLevel;
  if (on) {
    g_dcr_enabled = 1;
    if (g_dcr_event) VyrCore_EventSet(g_dcr_event);
    return 0;
  }
  const bool was_enabled = g_dcr_enabled.exchange(0) != 0;
  if (g_dcr_event) VyrCore_EventReset(g_dcr_event);
  // A pass the thread began while it was on ends before the user's level
  // is set; when it was off already no pass is under way.
  if (was_enabled) VyrCore_Sleep(80);
  uint32_t type = bcm_panel_GetType();
  bcm_SetBacklightLevel(type >= 5 && type <= 9 ? g_user_curve.load() : g_user_plain.load());
  return 0;
}

bool bcm_superdcr_IsEnabled() { return g_dcr_enabled != 0; }

void bcm_superdcr_SetUserLevels(float curve_mapped, float plain) {
  g_user_curve = curve_mapped;
  g_user_plain = plain;
}

float bcm_superdcr_Curve(uint32_t apl) {
  if (apl < kCurve[0].x) return kCurve[0].y;
  for (int i = 0; i + 1 < kCurvePoints; ++i) {
    const Breakpoint& a = kCurve[i];
    const Breakpoint& b = kCurve[i + 1];
    if (apl >= a.x && apl < b.x)
      return a.y + (b.y - a.y) * static_cast<float>(apl - a.x) / static_cast<float>(b.x - a.x);
  }
  const Breakpoint& last = kCurve[kCurvePoints - 1];
  if (last.x == 1023) return 100.0f;
  return static_cast<float>(last.y + (100.0 - last.y) * static_cast<double>(apl - last.x) / (1023.0 - last.x));
}

bool bcm_superdcr_Pass(const DcrInputs& in, float* level) {
  if (in.main_locked == 0 && in.main_source == 0) return false;
  int64_t elapsed64 = in.wall_seconds - g_prev_seconds;
  g_prev_seconds = in.wall_seconds;
  int32_t elapsed = elapsed64 >= 2 || elapsed64 < 0 ? 0 : static_cast<int32_t>(elapsed64);
  float e = bcm_superdcr_Curve(in.apl);
  if (g_holdoff > 0) g_holdoff -= elapsed;
  if (in.apl < kCurve[0].x && in.last_locked) {
    g_dark_seconds += elapsed;
    if (g_deep_seconds > kDeepLimit) {
      bcm_dbg_Raw("############# Exit Super DCR: Max TIME #############");
      g_holdoff = kHoldoffFactor * g_deep_seconds;
      g_deep_seconds = 0;
    }
  } else {
    g_dark_seconds = 0;
    if (g_deep_seconds > 0) {
      bcm_dbg_Raw("\n ############# Exit Super DCR: %d #############\n", static_cast<int>(g_deep_seconds));
      g_holdoff = kHoldoffFactor * g_deep_seconds;
      g_deep_seconds = 0;
    }
  }
  const float user = g_user_curve;
  if (g_holdoff <= 0 && g_dark_seconds > kDarkLimit) {
    if (g_deep_seconds == 0) bcm_dbg_Raw("############# Super DCR ... #############");
    g_deep_seconds += elapsed;
    e = 0.0f;
  } else if (e / 100.0f * user < kLowUserLevel) {
    e = 100.0f;
  }
  float target = e / 100.0f * user;
  uint32_t whole = static_cast<uint32_t>(target);
  if (whole == g_last_level) return false;
  g_last_level = whole;
  if (level) *level = target;
  return true;
}

DcrCounters bcm_superdcr_HostCounters() { return DcrCounters{g_dark_seconds, g_deep_seconds, g_holdoff, g_last_level}; }

void bcm_monitor_HostEnd() {
  bcm_monitor_stop();
  // A hook still entered means its context is still open.
  if (g_dcr_context) Hwl_RemoveStopHook(g_dcr_context, dcr_stop_hook, nullptr);
  g_dcr_context = nullptr;
  end_dcr();
  if (g_dcr_event) VyrCore_EventDelete(g_dcr_event);
  g_dcr_event = 0;
}

void* bcm_superdcr_HostTask() { return g_dcr_task; }

void bcm_monitor_HostForget() {
  g_dcr_enabled = 0;
  g_last_level = kNoLevel;
  g_dark_seconds = 0;
  g_deep_seconds = 0;
  g_holdoff = kStartHoldoff;
  g_prev_seconds = 0;
  g_user_curve = 100.0f;
  g_user_plain = 100.0f;
}
