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

void* bcm_runin_task(void* arg) {
  steps::step("bcm_runin_task", arg);
  return nullptr;
}

int32_t bcm_monitor_start() { return steps::step("bcm_monitor_start"); }
int32_t bcm_monitor_stop() { return steps::step("bcm_monitor_stop"); }
int32_t usb_msd_Init() { return steps::step("usb_msd_Init"); }
int32_t usb_msd_Terminate() { return steps::step("usb_msd_Terminate"); }

int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t value) {
  return steps::step("bcm_video_ApplyPictureValue", path, type, value);
}
int32_t bcm_audio_apply_sound(uint32_t path, uint32_t control, int32_t value) {
  return steps::step("bcm_audio_apply_sound", path, control, value);
}
int32_t bcm_audio_ApplyInputTuning(uint32_t path) { return steps::step("bcm_audio_ApplyInputTuning", path); }
int32_t bcm_audio_ApplyLineOut(uint32_t path) { return steps::step("bcm_audio_ApplyLineOut", path); }
int32_t bcm_video_ApplyColorTemp(uint32_t path, uint32_t kind, int32_t value) {
  return steps::step("bcm_video_ApplyColorTemp", path, kind, value);
}
int32_t bcm_video_ApplyNoiseReduction(uint32_t path, int32_t level) {
  return steps::step("bcm_video_ApplyNoiseReduction", path, level);
}
int32_t bcm_video_apply_DContrast(uint32_t path, int32_t level) {
  return steps::step("bcm_video_apply_DContrast", path, level);
}
int32_t bcm_video_apply_DNC3(uint32_t path, int32_t level) { return steps::step("bcm_video_apply_DNC3", path, level); }
int32_t bcm_video_ApplyFilmMode(uint32_t path, int32_t flag) {
  return steps::step("bcm_video_ApplyFilmMode", path, flag);
}
int32_t bcm_video_apply_LB(uint32_t path) { return steps::step("bcm_video_apply_LB", path); }
int32_t bcm_video_ApplyOvlClassA(uint32_t path) { return steps::step("bcm_video_ApplyOvlClassA", path); }
int32_t bcm_video_ApplyOvlClassB(uint32_t path) { return steps::step("bcm_video_ApplyOvlClassB", path); }
int32_t bcm_video_ApplyOvlClassC(uint32_t path) { return steps::step("bcm_video_ApplyOvlClassC", path); }
int32_t bcm_video_ApplyAvdcSettings(uint32_t path) { return steps::step("bcm_video_ApplyAvdcSettings", path); }
int32_t bcm_video_ApplyAdcSettings(uint32_t path) { return steps::step("bcm_video_ApplyAdcSettings", path); }
int32_t bcm_superdcr_Enable(uint32_t path, int32_t enable) { return steps::step("bcm_superdcr_Enable", path, enable); }
int32_t bcm_srs_ApplyLevel(uint32_t path, uint32_t id, int32_t level) {
  return steps::step("bcm_srs_ApplyLevel", path, id, level);
}
int32_t bcm_srs_ApplyTruVolume(uint32_t path, int32_t value) {
  return steps::step("bcm_srs_ApplyTruVolume", path, value);
}
int32_t bcm_cal_AutoCalibrate() { return steps::step("bcm_cal_AutoCalibrate"); }
int32_t bcm_factory_PatternGenerate(int32_t pattern) { return steps::step("bcm_factory_PatternGenerate", pattern); }

void vga_Init() { steps::step("vga_Init"); }
void vga_Terminate() { steps::step("vga_Terminate"); }
