// Empty steps of board control's services still to come (see bcm_pending.h).
#include "tvapp/BCM/bcm_pending.h"

#include <cstring>
#include <mutex>
#include <vector>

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

int32_t bcm_dest_Init() { return steps::step("bcm_dest_Init"); }
int32_t bcm_dtt_init() { return steps::step("bcm_dtt_init"); }
int32_t bcm_storage_Init() { return steps::step("bcm_storage_Init"); }
int32_t bcm_storage_Save() { return steps::step("bcm_storage_Save"); }
int32_t bcm_headphone_Init() { return steps::step("bcm_headphone_Init"); }
int32_t bcm_monitor_start() { return steps::step("bcm_monitor_start"); }
int32_t bcm_monitor_stop() { return steps::step("bcm_monitor_stop"); }
int32_t usb_msd_Init() { return steps::step("usb_msd_Init"); }
int32_t usb_msd_Terminate() { return steps::step("usb_msd_Terminate"); }

int32_t bcm_property_path_Apply(uint32_t path, uint32_t id) { return steps::step("bcm_property_path_Apply", path, id); }

int32_t bcm_path_storage_Get(uint32_t path, uint32_t id, int32_t* value) {
  return steps::step("bcm_path_storage_Get", path, id, value);
}

int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t value) {
  return steps::step("bcm_video_ApplyPictureValue", path, type, value);
}

int32_t HDMI_IsDVI() { return steps::step("HDMI_IsDVI"); }

int32_t HDMI_GetInputVideoSignalInfo(VideoSignalInfo* info) {
  steps::clear_outputs(info);
  return steps::step("HDMI_GetInputVideoSignalInfo", info);
}

int32_t HDMI_GetInputAudioSignalInfo(AudioSignalInfo* info) {
  return steps::step("HDMI_GetInputAudioSignalInfo", info);
}

void VGA_GetInputVideoSignalInfo(VideoSignalInfo* info) { steps::step("VGA_GetInputVideoSignalInfo", info); }

int32_t bcm_hdmi_Open() { return steps::step("bcm_hdmi_Open"); }
int32_t bcm_hdmi_Close() { return steps::step("bcm_hdmi_Close"); }
int32_t HDMI_SetSource(uint32_t port) { return steps::step("HDMI_SetSource", port); }
int32_t bcm_hdmi_disable() { return steps::step("bcm_hdmi_disable"); }
int32_t HDMI_GetLockStatus() { return steps::step("HDMI_GetLockStatus"); }
int32_t bcm_hdmi_SetPortLine(uint32_t port, uint32_t value) { return steps::step("bcm_hdmi_SetPortLine", port, value); }

int32_t vga_GetLockStatus() { return steps::step("vga_GetLockStatus"); }
void vga_Init() { steps::step("vga_Init"); }
void vga_Terminate() { steps::step("vga_Terminate"); }

uint32_t bcm_dest_GetAudioFocusPath() { return static_cast<uint32_t>(steps::step("bcm_dest_GetAudioFocusPath")); }

// ---- Sources, paths and routing ---------------------------------------------------------

namespace {

struct SourceTable {
  std::mutex lock;
  std::vector<InputConfig> configs;
};

SourceTable& source_table() {
  static SourceTable* t = new SourceTable;  // lives as long as the process
  return *t;
}

}  // namespace

void bcm_pending_set_sources(const InputConfig* configs, uint32_t count) {
  SourceTable& t = source_table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.configs.assign(configs, configs + count);
}

void bcm_pending_reset_sources() {
  SourceTable& t = source_table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.configs.clear();
}

int32_t BCM_GetNumSources(uint32_t* count) {
  steps::clear_outputs(count);
  if (count) {
    SourceTable& t = source_table();
    std::lock_guard<std::mutex> hold(t.lock);
    *count = static_cast<uint32_t>(t.configs.size());
  }
  return steps::step("BCM_GetNumSources", count);
}

int32_t BCM_GetNumInputs(int32_t source, uint32_t* count) {
  steps::clear_outputs(count);
  return steps::step("BCM_GetNumInputs", source, count);
}

int32_t BCM_GetNumOutputs(uint32_t* count) {
  steps::clear_outputs(count);
  return steps::step("BCM_GetNumOutputs", count);
}

int32_t BCM_GetInputConfig(int32_t source, uint32_t index, InputConfig* config) {
  steps::clear_outputs(config);
  bool known = false;
  {
    SourceTable& t = source_table();
    std::lock_guard<std::mutex> hold(t.lock);
    known = source >= 0 && static_cast<size_t>(source) < t.configs.size();
    if (known && config) *config = t.configs[static_cast<size_t>(source)];
  }
  return steps::step_or(known ? BCM_SUCCESS : BCM_ERR_INVALID, "BCM_GetInputConfig", source, index, config);
}

int32_t BCM_GetOutputConfig(uint32_t destinations, BcmOutputConfig* config) {
  steps::clear_outputs(config);
  return steps::step("BCM_GetOutputConfig", destinations, config);
}

int32_t BCM_SetSource(int32_t board_path, int32_t source) {
  return steps::step("BCM_SetSource", board_path, source);
}

int32_t BCM_SetDestination(int32_t board_path, uint32_t destinations) {
  return steps::step("BCM_SetDestination", board_path, destinations);
}

int32_t BCM_GetDestination(int32_t board_path, uint32_t* destinations) {
  steps::clear_outputs(destinations);
  return steps::step("BCM_GetDestination", board_path, destinations);
}

