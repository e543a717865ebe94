// The middleware's persistent settings block: 64 numbered items of fixed
// sizes, packed in item order into one 648-byte block of the middleware
// settings file, three sections of them protected by a CRC-16. Every other
// part of the middleware reads and writes its settings by item number.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t NVS_ITEM_COUNT = 64;
inline constexpr uint32_t NVS_BLOCK_BYTES = 648;

// The items' sizes in bytes: 4 but for item 15 (empty), 45 (the stored
// ratings, 128), 46 to 49 (the timer records, 40), 58 (the current channels
// of every channel-map instance, 120) and 59, 60, 63 (channels, 8).
constexpr std::array<uint32_t, NVS_ITEM_COUNT> kNvsItemSizes = [] {
  std::array<uint32_t, NVS_ITEM_COUNT> sizes{};
  for (uint32_t& s : sizes) s = 4;
  sizes[15] = 0;
  sizes[45] = 128;
  for (uint32_t i = 46; i <= 49; ++i) sizes[i] = 40;
  sizes[58] = 120;
  sizes[59] = sizes[60] = sizes[63] = 8;
  return sizes;
}();
static_assert([] {
  uint32_t sum = 0;
  for (uint32_t s : kNvsItemSizes) sum += s;
  return sum;
}() == NVS_BLOCK_BYTES, "the items fill the block");

// What an access to an item outside 0..63 answers: the item would begin at
// the block's end.
inline constexpr int32_t NVS_ERROR_PAST_END = -65513;

// Builds the item and section tables and loads the block from the settings
// file, defaulting what is not initialised or fails its CRC; `handle` is
// the caller's, kept for error reports. 0 or a failure result.
int32_t nvs_agent_init(uint32_t handle);

// Writes the item's full size from value (the handle is not read); the
// item's section gets its new CRC and is flushed. An item above 63 is
// ignored; failures are reported only.
void nvs_agent_set_item(uint32_t handle, uint32_t item, const void* value);

// Clears the item's size of bytes at dest, then copies the item there (the
// handle is not read). 0 or the failure result; an item above 63 is refused
// and nothing is written.
int32_t nvs_agent_get_item(uint32_t handle, uint32_t item, void* dest);

// Factory reset: every section back to its defaults, then the rating-region
// table. 0 or the first failure.
int32_t nvs_agent_reset_all();
// Drops the stored rating-region table. 0.
int32_t nvs_agent_rrt_default();

// At the middleware's termination: frees the settings cache and the block
// list (the other arguments are the caller's, not used); does nothing.
void tmw_free_app_resources(uint32_t handle, uint32_t flag, const char* source, int32_t line);
void tmw_terminate_stub(uint32_t handle);
