// The middleware's persistent settings block "TMW Internal": 64 numbered
// items of fixed sizes, packed in item order into one 648-byte block at
// offset 0 of the middleware settings file, held in a RAM cache and written
// through item by item. Three sections of items are each protected by a
// CRC-16 kept in an item of its own; at start-up a section whose CRC does
// not match, or the whole block when item 0 is 0, gets its defaults. Every
// other part of the middleware reads and writes its settings by item
// number. The block has no lock of its own: callers hold the middleware API
// mutex (or run in the single-threaded start-up). Declared in the OS layer
// for the floors below the engine that keep items (the PSIP service, the
// event database); the engine answers it (QE/agents/tmw_agent_nvs.cpp).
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
static_assert(
    [] {
      uint32_t sum = 0;
      for (uint32_t s : kNvsItemSizes) sum += s;
      return sum;
    }() == NVS_BLOCK_BYTES,
    "the items fill the block");

// Results of the block accesses.
inline constexpr int32_t NVS_ERROR_NOT_REGISTERED = -65514;  // no block of that id
inline constexpr int32_t NVS_ERROR_PAST_END = -65513;        // offset at or past the block's end
inline constexpr int32_t NVS_ERROR_RANGE = -65512;           // the range passes the block's end
inline constexpr int32_t NVS_ERROR_CRC = -65511;             // a section failed its CRC (reported)
inline constexpr int32_t NVS_ERROR_NULL = 2;                 // a null pointer, or no block of a name
inline constexpr int32_t NVS_ERROR_NO_MEMORY = -65536;

inline constexpr const char* NVS_BLOCK_NAME = "TMW Internal";

// The sections: items 1 to 21 (CRC item 22), 23 to 39 (40), 41 to 52 (53),
// and section 3 without a CRC.
inline constexpr uint32_t NVS_SECTIONS = 4;
inline constexpr uint32_t NVS_NO_ITEM = 64;
struct NvsSection {
  uint32_t begin;     // offset in the block
  uint32_t size;      // bytes covered by the CRC
  uint32_t crc_item;  // NVS_NO_ITEM: none
  uint32_t flush;     // each write of the section flushes the file
};
inline constexpr NvsSection kNvsSections[NVS_SECTIONS] = {
    {4, 80, 22, 1}, {88, 68, 40, 1}, {160, 316, 53, 1}, {0, 0, NVS_NO_ITEM, 0}};
// The section an item is written in (NVS_SECTIONS for none: 15, 22, 40, 53).
constexpr uint32_t nvs_item_section(uint32_t item) {
  if (item >= 23 && item <= 39) return 1;
  if ((item >= 41 && item <= 52) || item == 62) return 2;
  if ((item >= 54 && item <= 56) || (item >= 58 && item <= 61) || item == 63) return 3;
  if (item == 15 || item == 22 || item == 40 || item == 53) return NVS_SECTIONS;
  return 0;
}

// A registered block of the settings file.
struct NvsBlockDescriptor {
  char* name;      // heap copy
  uint32_t id;     // from a counter that starts at 0
  uint32_t Begin;  // file offset
  uint32_t Size;   // bytes
  NvsBlockDescriptor* next;
};
static_assert(sizeof(NvsBlockDescriptor) == 20, "a 20-byte node");

struct NvsBlockInfo {
  uint32_t begin;
  uint32_t size;
};

// ---- Items ----------------------------------------------------------------------------

// Builds the item and section tables, registers the block and loads it from
// the settings file, defaulting what is not initialised or fails its CRC
// (then the file is flushed and the block printed); `handle` is the
// caller's, kept for error reports. 0 or a failure result.
// A file that cannot be read is set aside for the run (Ace_NvmSetAside,
// with a console line) and the block starts from its defaults.
int32_t nvs_agent_init(uint32_t handle);
// Whether the last start found an initialised block in the file (false on
// a first start, or when the file was set aside): the set was started
// before, whatever other stores say.
bool nvs_agent_found_stored();

// Writes the item's full size from value (the handle is not read): into the
// cache and the file; the item's section gets its new CRC and is flushed
// (section 3 never is). An item above 63 is ignored; failures are reported
// only.
void nvs_agent_set_item(uint32_t handle, uint32_t item, const void* value);

// Clears the item's size of bytes at dest, then copies the item there from
// the cache (the handle is not read). 0 or the failure result; an item
// above 63 is refused (-65513) and nothing is written.
int32_t nvs_agent_get_item(uint32_t handle, uint32_t item, void* dest);

// ---- Blocks ---------------------------------------------------------------------------

// Registers a block of `size` bytes after the last one (the name is
// copied). 0, or -65536 when memory runs out.
int32_t nvs_agent_add_block_name(const char* name, uint32_t size);
// The byte accesses under the items. "TMW Internal" goes through the cache
// (a write also to the file, then the section's CRC and flush; `section`
// NVS_SECTIONS for none); another block is read and written in the file
// directly. 0 or the failure.
int32_t nvs_agent_set_block(uint32_t id, uint32_t section, uint32_t offset, uint32_t size, const void* data);
int32_t nvs_agent_get_block(uint32_t id, uint32_t offset, uint32_t size, void* data);
// 0 with *node when the id is registered, the range lies inside the block
// and data and node are given; else -65514, -65513, -65512 or 2.
int32_t nvs_agent_validate_block(uint32_t id, uint32_t offset, uint32_t size, const void* data,
                                 NvsBlockDescriptor** node);
// 0, or 2 when no block of that name is registered.
int32_t nvs_agent_get_id(const char* name, uint32_t* id);
NvsBlockDescriptor* nvs_agent_get_block_by_id(uint32_t id);
// 0, or -65514.
int32_t nvs_agent_get_block_info(uint32_t id, NvsBlockInfo* info);

// ---- Defaults, reset and print ----------------------------------------------------------

// Writes the defaults of section 0 to 3 item by item (another number does
// nothing). 0 or the first failure.
int32_t nvs_agent_tmw_default(uint32_t section);
// Factory reset: every section back to its defaults, then the rating-region
// table, then the print. 0 or the first failure.
int32_t nvs_agent_reset_all();
// Drops the stored rating-region table. 0.
int32_t nvs_agent_rrt_default();
// Reads every item back and dumps the large ones (45 to 49) at debug level
// 21. 0 or the first read failure.
int32_t nvs_agent_tmw_print();

// At the middleware's termination: frees the settings cache and every node
// of the block list (the arguments are the caller's, not used); the block
// is not initialised any more.
void tmw_free_app_resources(uint32_t handle, uint32_t flag, const char* source, int32_t line);
// Does nothing.
void tmw_terminate_stub(uint32_t handle);
