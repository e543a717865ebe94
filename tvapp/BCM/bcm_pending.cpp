// Empty steps of board control's services still to come (see bcm_pending.h).
#include "tvapp/BCM/bcm_pending.h"

#include <cstring>
#include <mutex>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

namespace {

// Media ids pulled by a test.
constexpr int kPulledSlots = 16;
std::mutex g_lock;
int32_t g_pulled[kPulledSlots];
bool g_used[kPulledSlots];

int find_pulled(int32_t media_id) {
  for (int i = 0; i < kPulledSlots; ++i)
    if (g_used[i] && g_pulled[i] == media_id) return i;
  return -1;
}

}  // namespace

int BCM_IsMediaIdPresent(int32_t media_id, int32_t* present) {
  int r = steps::step("BCM_IsMediaIdPresent", media_id, present);
  std::lock_guard<std::mutex> hold(g_lock);
  if (present) *present = find_pulled(media_id) < 0 ? 1 : 0;
  return r;
}

void bcm_pending_set_media_present(int32_t media_id, bool present) {
  std::lock_guard<std::mutex> hold(g_lock);
  int i = find_pulled(media_id);
  if (present) {
    if (i >= 0) g_used[i] = false;
    return;
  }
  if (i >= 0) return;
  for (i = 0; i < kPulledSlots; ++i) {
    if (!g_used[i]) {
      g_used[i] = true;
      g_pulled[i] = media_id;
      return;
    }
  }
}

void bcm_pending_reset_media() {
  std::lock_guard<std::mutex> hold(g_lock);
  for (bool& used : g_used) used = false;
}

int dbg_UserEvent(const char* text) { return steps::step_or(1, "dbg_UserEvent", text); }


int32_t bcm_monitor_start() { return steps::step("bcm_monitor_start"); }
int32_t bcm_monitor_stop() { return steps::step("bcm_monitor_stop"); }
int32_t usb_msd_Init() { return steps::step("usb_msd_Init"); }
int32_t usb_msd_Terminate() { return steps::step("usb_msd_Terminate"); }

int32_t bcm_superdcr_Enable(uint32_t path, int32_t enable) { return steps::step("bcm_superdcr_Enable", path, enable); }
void bcm_superdcr_SetUserLevels(float mapped, float plain) { steps::step("bcm_superdcr_SetUserLevels", mapped, plain); }
bool bcm_superdcr_IsEnabled() { return steps::step("bcm_superdcr_IsEnabled") != 0; }

void vga_Init() { steps::step("vga_Init"); }
void vga_Terminate() { steps::step("vga_Terminate"); }
