// The stand-ins behind streaming_board_testing.h.
#include "tvapp/TMW/QE/testing/streaming_board_testing.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"

namespace {

constexpr size_t kItemBytes = 128;

struct Tables {
  std::mutex lock;
  std::map<std::pair<uint32_t, uint32_t>, int32_t> properties;
  // The row width equals the largest entry of the item size table, 128 bytes for item 45, so
  // copying an item by its table size stays inside its row.
  uint8_t items[NVS_ITEM_COUNT][kItemBytes] = {};
};

Tables& tables() {
  static Tables* t = new Tables;  // lives as long as the process
  return *t;
}

}  // namespace

namespace streamtest {

void reset_board() {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  t.properties.clear();
  std::memset(t.items, 0, sizeof t.items);
}

void set_property(uint32_t board_path, uint32_t id, int32_t value) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  t.properties[{board_path, id}] = value;
}

bool stored_property(uint32_t board_path, uint32_t id, int32_t* value) {
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto it = t.properties.find({board_path, id});
  if (it == t.properties.end()) return false;
  if (value) *value = it->second;
  return true;
}

void set_item(uint32_t item, const void* value, size_t size) {
  // An oversized value is dropped whole, not cut short, and the row keeps what it held.
  if (item >= NVS_ITEM_COUNT || size > kItemBytes) return;
  Tables& t = tables();
  std::lock_guard<std::mutex> hold(t.lock);
  // Clearing the row first leaves zeros behind a short value: 4 bytes stored in a 40-byte item
  // read back as those 4 and 36 zeros.
  std::memset(t.items[item], 0, kItemBytes);
  std::memcpy(t.items[item], value, size);
}

}  // namespace streamtest

VYR_STANDIN(int32_t, nvs_agent_get_item, (uint32_t, uint32_t item, void* dest)) {
  if (item >= NVS_ITEM_COUNT) return NVS_ERROR_PAST_END;
  if (dest) {
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    // The item's full table size is copied, however little a test stored, so dest needs that much
    // room.
    std::memcpy(dest, t.items[item], kNvsItemSizes[item]);
  }
  return 0;
}

VYR_STANDIN(void, nvs_agent_set_item, (uint32_t, uint32_t item, const void* value)) {
  // The mutex is not recursive, so it must not be held here: set_item takes it itself. The step
  // below is recorded even when the item or value is refused.
  if (item < NVS_ITEM_COUNT && value) streamtest::set_item(item, value, kNvsItemSizes[item]);
  steps::step("nvs_agent_set_item", item);
}

VYR_STANDIN(int32_t, BCM_GetHeadphoneStatus, (uint32_t* answer)) {
  steps::clear_outputs(answer);
  return steps::step("BCM_GetHeadphoneStatus", answer);
}

VYR_STANDIN(int32_t, BCM_MuteDestination, (uint32_t path, uint32_t destinations)) {
  return steps::step("BCM_MuteDestination", path, destinations);
}

VYR_STANDIN(int32_t, BCM_UnmuteDestination, (uint32_t path, uint32_t destinations)) {
  return steps::step("BCM_UnmuteDestination", path, destinations);
}

VYR_STANDIN(int32_t, BCM_ApplyPathProperties, (uint32_t path)) { return steps::step("BCM_ApplyPathProperties", path); }

VYR_STANDIN(int32_t, BCM_ApplyPathPropertiesAVOption, (uint32_t video_path, uint32_t audio_path)) {
  return steps::step("BCM_ApplyPathPropertiesAVOption", video_path, audio_path);
}

VYR_STANDIN(int32_t, BCM_SetPathProperty, (uint32_t path, uint32_t id, int32_t value)) {
  // Stored before the step, so the value stays in the table even when a test scripts a failure for
  // this call.
  streamtest::set_property(path, id, value);
  return steps::step("BCM_SetPathProperty", path, id, value);
}

VYR_STANDIN(int32_t, BCM_GetPathProperty, (uint32_t path, uint32_t id, int32_t* value)) {
  // The order matters: zero first for a property that was not stored, then the stored value, then
  // the step, whose scripted output and answer override both.
  steps::clear_outputs(value);
  const bool known = streamtest::stored_property(path, id, value);
  return steps::step_or(known ? BCM_SUCCESS : BCM_ERR_INVALID, "BCM_GetPathProperty", path, id, value);
}

VYR_STANDIN(int32_t, BCM_ApplyPathProperty, (uint32_t path, uint32_t id)) { return steps::step("BCM_ApplyPathProperty", path, id); }

VYR_STANDIN(int32_t, BCM_GetInputVideoSignalInfo, (int32_t board_path, VideoSignalInfo* info)) {
  steps::clear_outputs(info);
  return steps::step("BCM_GetInputVideoSignalInfo", board_path, info);
}

VYR_STANDIN(int32_t, BCM_SetAudioSource, (int32_t board_path, int32_t source)) {
  return steps::step("BCM_SetAudioSource", board_path, source);
}
