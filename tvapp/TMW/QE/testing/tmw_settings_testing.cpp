// The settings block as the API's tests see it (link-time wrappers of
// nvs_agent_get_item and nvs_agent_set_item, see tmw_api_testing.h).
#include <array>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"

namespace {

std::array<uint8_t, 648> g_block{};

uint32_t offset_of(uint32_t item) {
  uint32_t offset = 0;
  // Sums the sizes of the items before it: item 17 starts at 64, as item 15 is empty, and item 60
  // at 624.
  for (uint32_t i = 0; i < item; ++i) offset += kNvsItemSizes[i];
  return offset;
}

}  // namespace

namespace apitest {

void reset_settings() {
  g_block.fill(0);
  set_word(17, 0x8005);
  set_word(18, 1);
  const int32_t none[2] = {-2, -2};
  std::memcpy(&g_block[offset_of(60)], none, sizeof none);
}

// Copies 4 bytes whatever the item's size, so it suits word items or the first word of a larger
// one.
void set_word(uint32_t item, int32_t value) { std::memcpy(&g_block[offset_of(item)], &value, sizeof value); }

int32_t word(uint32_t item) {
  int32_t value = 0;
  std::memcpy(&value, &g_block[offset_of(item)], sizeof value);
  return value;
}

void read_item(uint32_t item, void* out) { std::memcpy(out, &g_block[offset_of(item)], kNvsItemSizes[item]); }

}  // namespace apitest

VYR_STANDIN(int32_t, nvs_agent_get_item, (uint32_t handle, uint32_t item, void* dest)) {
  (void)handle;
  // Checked before offset_of, which would otherwise read past the size table.
  if (item >= NVS_ITEM_COUNT) return -65513;
  std::memcpy(dest, &g_block[offset_of(item)], kNvsItemSizes[item]);
  return 0;
}

VYR_STANDIN(void, nvs_agent_set_item, (uint32_t handle, uint32_t item, const void* value)) {
  (void)handle;
  if (item >= NVS_ITEM_COUNT) return;
  std::memcpy(&g_block[offset_of(item)], value, kNvsItemSizes[item]);
  steps::step("nvs_agent_set_item", item);
}
