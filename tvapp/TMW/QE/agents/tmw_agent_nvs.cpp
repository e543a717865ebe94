// The persistent settings block: the block list, the RAM cache written
// through to the settings file, the sections' CRCs and their defaults.
#include "tvapp/TMW/ace/tmw_agent_nvs.h"

#include <cstring>

#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/ace/ace_crc.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Keeps a list of named blocks laid end to end in the non-volatile store, with a RAM copy of one
// of them, the settings block. Item calls turn an item number into an offset and size and go
// through the block calls, which read settings from RAM and write them to RAM and store, renewing
// the section's CRC on the way. nvs_agent_init must run before any item is used: it registers the
// block, fills the cache and puts defaults where the stored data is uninitialised or fails its
// CRC. tmw_free_app_resources undoes this by releasing the cache and the list.
constexpr const char* kFile = "tmw_agent_nvs";
constexpr uint32_t kPrintLevel = 21;  // the debug level of the block print
constexpr uint32_t kCrcBytes = 4;
constexpr const char* kSettingsFile = "/mnt/nvram/TMW_NVRAM.dat";

// The items' offsets: packed in item order without gaps.
struct NvsItem {
  uint32_t offset;
  uint32_t size;
};
// Each offset is the sum of the sizes before it, worked out at compile time. Item 45 starts at 176
// and takes 128 bytes, so item 46 starts at 304.
constexpr std::array<NvsItem, NVS_ITEM_COUNT> kItems = [] {
  std::array<NvsItem, NVS_ITEM_COUNT> items{};
  uint32_t at = 0;
  for (uint32_t i = 0; i < NVS_ITEM_COUNT; ++i) {
    items[i] = {at, kNvsItemSizes[i]};
    at += kNvsItemSizes[i];
  }
  return items;
}();
// Stored data is read back by these offsets, so a size change that shifts one of them has to stop
// the build instead of misreading settings saved earlier.
static_assert(kItems[15].offset == 60 && kItems[22].offset == 84 && kItems[40].offset == 156);
static_assert(kItems[45].offset == 176 && kItems[46].offset == 304 && kItems[53].offset == 476);
static_assert(kItems[57].offset == 492 && kItems[58].offset == 496 && kItems[63].offset == 640);
// Each CRC item follows the range it covers.
static_assert(kNvsSections[0].begin + kNvsSections[0].size == kItems[22].offset);
// The CRC has to lie outside its own range, or storing it would change the bytes it was taken
// over.
static_assert(kNvsSections[1].begin + kNvsSections[1].size == kItems[40].offset);
static_assert(kNvsSections[2].begin + kNvsSections[2].size == kItems[53].offset);

uint32_t g_handle;  // the caller of nvs_agent_init, for reports
// Head of the list in order of registration. The list owns its nodes and their name copies until
// tmw_free_app_resources.
NvsBlockDescriptor* g_blocks;
uint32_t g_next_id;
bool g_found_stored;  // the start read an initialised block from the file
// RAM copy of the settings block, indexed from the block's own start and not from the start of the
// store. It is null before nvs_agent_init and after tmw_free_app_resources.
struct {
  uint8_t* Data;
} p_tmw_nvs_cache;

// The name decides the path: a match is served through the cache, while other blocks go straight
// to the store.
bool is_tmw_block(const NvsBlockDescriptor* node) { return std::strcmp(node->name, NVS_BLOCK_NAME) == 0; }

int32_t tmw_block_id(uint32_t* id) {
  const int32_t r = nvs_agent_get_id(NVS_BLOCK_NAME, id);
  if (r != 0) tmw_report_error(r, g_handle, kFile, __LINE__, "nvs_agent_get_id( p_TMW_NVS_BLOCK_DESCRIPTOR_TMW, &id )");
  return r;
}

// Writes one item through the block access; the failure, reported there.
int32_t write_item(uint32_t item, const void* value) {
  uint32_t id = 0;
  int32_t r = tmw_block_id(&id);
  if (r != 0) return r;
  // A number past the table writes nothing and still answers 0, whereas nvs_agent_get_item answers
  // NVS_ERROR_PAST_END for it.
  if (item >= NVS_ITEM_COUNT) return 0;
  // The section goes along so that the block write knows which CRC to renew and whether to flush.
  return nvs_agent_set_block(id, nvs_item_section(item), kItems[item].offset, kItems[item].size, value);
}

// The sum is taken over the cache, so new bytes must be copied there before this is called.
uint32_t section_crc(uint32_t section) {
  const NvsSection& s = kNvsSections[section];
  return Ace_Crc16(p_tmw_nvs_cache.Data + s.begin, s.size);
}

// The defaults' writes: each through the item write, the first failure
// reported with its text and returned.
struct Defaults {
  int32_t result = 0;
  void item(uint32_t number, const void* value, const char* text) {
    // Once one write has failed, the later ones do nothing, so a run of defaults needs no check
    // after each line and the first error is the one kept.
    if (result != 0) return;
    result = write_item(number, value);
    if (result != 0) tmw_report_error(result, g_handle, kFile, __LINE__, text);
  }
  // Only for items of four bytes: write_item copies the item's table size starting at the address
  // of this parameter.
  void word(uint32_t number, int32_t value, const char* text) { item(number, &value, text); }
};

}  // namespace

// ---- Blocks -------------------------------------------------------------------------------

int32_t nvs_agent_add_block_name(const char* name, uint32_t size) {
  // The name is copied into its own allocation, so the caller's string need not outlive the call.
  auto* node = static_cast<NvsBlockDescriptor*>(VyrCore_MemAlloc(sizeof(NvsBlockDescriptor)));
  if (!node) return NVS_ERROR_NO_MEMORY;
  const size_t bytes = std::strlen(name) + 1;
  node->name = static_cast<char*>(VyrCore_MemAlloc(static_cast<uint32_t>(bytes)));
  // Nothing has been linked yet, so freeing the node leaves the list and the next id as they were.
  if (!node->name) {
    VyrCore_MemFree(node);
    return NVS_ERROR_NO_MEMORY;
  }
  std::memcpy(node->name, name, bytes);
  node->id = g_next_id++;
  node->Begin = 0;
  node->Size = size;
  node->next = nullptr;
  // Walks to the tail, and each node passed sets Begin to that node's end. After blocks of 100 and
  // 50 bytes, Begin goes 0, 100, 150, and the new block starts at 150. Registration order
  // therefore fixes where a block lies in the store.
  NvsBlockDescriptor** at = &g_blocks;
  while (*at) {
    node->Begin = (*at)->Begin + (*at)->Size;
    at = &(*at)->next;
  }
  *at = node;
  return 0;
}

// The first match in registration order wins, so a second block under the same name is not found
// this way. A null name matches nothing, and a null id makes this a plain test for existence.
int32_t nvs_agent_get_id(const char* name, uint32_t* id) {
  for (const NvsBlockDescriptor* node = g_blocks; node; node = node->next) {
    if (name && std::strcmp(node->name, name) == 0) {
      if (id) *id = node->id;
      return 0;
    }
  }
  return NVS_ERROR_NULL;
}

NvsBlockDescriptor* nvs_agent_get_block_by_id(uint32_t id) {
  for (NvsBlockDescriptor* node = g_blocks; node; node = node->next) {
    if (node->id == id) return node;
  }
  return nullptr;
}

// A null info only checks that the id is registered.
int32_t nvs_agent_get_block_info(uint32_t id, NvsBlockInfo* info) {
  const NvsBlockDescriptor* node = nvs_agent_get_block_by_id(id);
  if (!node) return NVS_ERROR_NOT_REGISTERED;
  if (info) *info = {node->Begin, node->Size};
  return 0;
}

// The checks run in a fixed order, and *node is set only when all of them pass. In a block of 100
// bytes, offset 100 gives NVS_ERROR_PAST_END even for size 0, and offset 96 with size 8 gives
// NVS_ERROR_RANGE.
int32_t nvs_agent_validate_block(uint32_t id, uint32_t offset, uint32_t size, const void* data,
                                 NvsBlockDescriptor** node) {
  NvsBlockDescriptor* found = nvs_agent_get_block_by_id(id);
  if (!found) return NVS_ERROR_NOT_REGISTERED;
  if (offset >= found->Size) return NVS_ERROR_PAST_END;
  // The sum is made in 64 bits because it could wrap in 32: offset 4 with size 0xFFFFFFFE would
  // come out as 2 and pass.
  if (static_cast<uint64_t>(offset) + size > found->Size) return NVS_ERROR_RANGE;
  if (!data || !node) return NVS_ERROR_NULL;
  *node = found;
  return 0;
}

int32_t nvs_agent_get_block(uint32_t id, uint32_t offset, uint32_t size, void* data) {
  NvsBlockDescriptor* node = nullptr;
  int32_t r = nvs_agent_validate_block(id, offset, size, data, &node);
  if (r != 0) {
    tmw_report_error(r, g_handle, kFile, __LINE__, "nvs_agent_validate_block( id, offset, size, data, &pBlock )");
    return r;
  }
  // Store errors pass through tmw_map_result, while validation errors are returned unchanged.
  if (!is_tmw_block(node)) {
    r = Ace_NvmReadBuffer(node->Begin + offset, data, size);
    if (r != 0) {
      tmw_report_error(r, g_handle, kFile, __LINE__, "Ace_NvmReadBuffer( (pBlock->Begin + offset), data, size )");
      return tmw_map_result(r);
    }
    return 0;
  }
  if (!p_tmw_nvs_cache.Data) return NVS_ERROR_NO_MEMORY;
  std::memcpy(data, p_tmw_nvs_cache.Data + offset, size);
  return 0;
}

int32_t nvs_agent_set_block(uint32_t id, uint32_t section, uint32_t offset, uint32_t size, const void* data) {
  NvsBlockDescriptor* node = nullptr;
  int32_t r = nvs_agent_validate_block(id, offset, size, data, &node);
  if (r != 0) {
    tmw_report_error(r, g_handle, kFile, __LINE__, "nvs_agent_validate_block( id, offset, size, data, &pBlock )");
    return r;
  }
  const bool tmw = is_tmw_block(node);
  if (tmw) {
    if (!p_tmw_nvs_cache.Data) return NVS_ERROR_NO_MEMORY;
    // The cache changes before the store, so if the store write fails, reads in this run already
    // give the new value.
    std::memcpy(p_tmw_nvs_cache.Data + offset, data, size);
  }
  r = Ace_NvmWriteBuffer(node->Begin + offset, data, size);
  if (r != 0) {
    tmw_report_error(r, g_handle, kFile, __LINE__, "Ace_NvmWriteBuffer( (pBlock->Begin + offset), data, size )");
    return tmw_map_result(r);
  }
  if (!tmw || section >= NVS_SECTIONS) return 0;  // no CRC, no flush

  const NvsSection& s = kNvsSections[section];
  if (s.crc_item != NVS_NO_ITEM) {
    // This must follow the copy into the cache above, since the sum is taken from there. If only
    // the item reaches the file and not its CRC, the next start sees a mismatch and puts the
    // section back to defaults.
    const uint32_t checksum = section_crc(section);
    const uint32_t crcOffset = kItems[s.crc_item].offset;
    const uint32_t crcSize = kCrcBytes;
    // The cache gets the CRC too, so that reading the CRC item gives the same word as the store.
    std::memcpy(p_tmw_nvs_cache.Data + crcOffset, &checksum, crcSize);
    r = Ace_NvmWriteBuffer(node->Begin + crcOffset, &checksum, crcSize);
    if (r != 0) {
      tmw_report_error(r, g_handle, kFile, __LINE__,
                       "Ace_NvmWriteBuffer( (pBlock->Begin + crcOffset), (UCHAR8 *)&checksum, crcSize )");
      return tmw_map_result(r);
    }
  }
  // For a section without this mark the bytes have been handed to the store, but this call does
  // not flush them.
  if (s.flush) {
    r = Ace_NvmFlush();
    if (r != 0) {
      tmw_report_error(r, g_handle, kFile, __LINE__, "Ace_NvmFlush()");
      return tmw_map_result(r);
    }
  }
  return 0;
}

// ---- Items -----------------------------------------------------------------------------------

void nvs_agent_set_item(uint32_t, uint32_t item, const void* value) { write_item(item, value); }

int32_t nvs_agent_get_item(uint32_t, uint32_t item, void* dest) {
  if (item >= NVS_ITEM_COUNT) return NVS_ERROR_PAST_END;
  // Clearing first means that a read failing further on leaves zeros, not old bytes. dest must
  // have room for the item's full size; a null dest is refused later by the block validation.
  if (dest) std::memset(dest, 0, kItems[item].size);
  uint32_t id = 0;
  const int32_t r = tmw_block_id(&id);
  if (r != 0) return r;
  return nvs_agent_get_block(id, kItems[item].offset, kItems[item].size, dest);
}

// ---- Start-up -----------------------------------------------------------------------------------

int32_t nvs_agent_init(uint32_t handle) {
  // Set first, so that the reports made below carry this caller's handle.
  g_handle = handle;
  // The block begins after any blocks already registered; on an empty list it gets id 0 and Begin
  // 0.
  int32_t r = nvs_agent_add_block_name(NVS_BLOCK_NAME, NVS_BLOCK_BYTES);
  if (r != 0) {
    tmw_report_error(r, g_handle, kFile, __LINE__,
                     "nvs_agent_add_block_name( p_TMW_NVS_BLOCK_DESCRIPTOR_TMW , p_TMW_NVS_SIZE_TMW )");
    return NVS_ERROR_NO_MEMORY;
  }
  uint32_t id = 0;
  r = tmw_block_id(&id);
  if (r != 0) return r;
  NvsBlockDescriptor* pDescriptor = nvs_agent_get_block_by_id(id);
  if (!pDescriptor) {
    tmw_report_error(NVS_ERROR_NULL, g_handle, kFile, __LINE__, "nvs_agent_get_block_by_id( id )");
    return NVS_ERROR_NULL;
  }
  p_tmw_nvs_cache.Data = static_cast<uint8_t*>(VyrCore_MemAlloc(pDescriptor->Size));
  if (!p_tmw_nvs_cache.Data) {
    tmw_report_error(NVS_ERROR_NO_MEMORY, g_handle, kFile, __LINE__, "VyrCore_MemAlloc( pDescriptor->Size )");
    return NVS_ERROR_NO_MEMORY;
  }
  // Lifts any earlier setting aside before the read, so each start tries the file afresh.
  Ace_NvmSetAside(false);
  g_found_stored = false;
  r = Ace_NvmReadBuffer(pDescriptor->Begin, p_tmw_nvs_cache.Data, pDescriptor->Size);
  if (r != 0) {
    tmw_report_error(r, g_handle, kFile, __LINE__,
                     "Ace_NvmReadBuffer( pDescriptor->Begin , p_tmw_nvs_cache.Data , pDescriptor->Size )");
    // A file that cannot be read (a folder, a FIFO, a failing flash) is no
    // reason to stop the set: as board control does with its own record,
    // the file is set aside as it is and the defaults serve for this run.
    tmw_console("TMW settings: %s unusable: set aside, defaults taken for this run\n", kSettingsFile);
    Ace_NvmSetAside(true);
    // A failed read may have left part of its data in the cache. Zeros make item 0 read as 0
    // below, which leads to the defaults for every section.
    std::memset(p_tmw_nvs_cache.Data, 0, pDescriptor->Size);
  }

  bool defaulted = false;
  uint32_t initialised = 0;
  nvs_agent_get_item(handle, 0, &initialised);
  // Taken before the defaults run, because they set item 0 to 1.
  g_found_stored = initialised != 0;
  if (initialised == 0) {
    for (uint32_t i = 0; i < NVS_SECTIONS; ++i) {
      r = nvs_agent_tmw_default(i);
      if (r != 0) {
        tmw_report_error(r, g_handle, kFile, __LINE__, "nvs_agent_tmw_default(i)");
        return r;
      }
    }
    defaulted = true;
  } else {
    for (uint32_t i = 0; i < NVS_SECTIONS; ++i) {
      const NvsSection& s = kNvsSections[i];
      // A section without a CRC item is kept as it was read.
      if (s.crc_item == NVS_NO_ITEM) continue;
      uint32_t stored = 0;
      nvs_agent_get_item(handle, s.crc_item, &stored);
      // Sections are judged one by one, so a mismatch in one does not reset those whose sums
      // agree.
      if (section_crc(i) == stored) continue;
      tmw_report_error(NVS_ERROR_CRC, g_handle, kFile, __LINE__, "nvs_agent_block_crc( pDescriptor, i )");
      r = nvs_agent_tmw_default(i);
      if (r != 0) {
        tmw_report_error(r, g_handle, kFile, __LINE__, "nvs_agent_tmw_default(i)");
        return r;
      }
      defaulted = true;
    }
  }
  if (!defaulted) return 0;
  // Defaults written over a longer file (garbage) leave nothing of it after
  // the blocks.
  uint32_t end = 0;
  // Blocks lie end to end, so the last node's end is the end of them all. Blocks registered before
  // this start are thus kept by the cut.
  for (const NvsBlockDescriptor* node = g_blocks; node; node = node->next) end = node->Begin + node->Size;
  r = Ace_NvmCut(end);
  // A failed cut or flush is reported but does not stop the start; the result comes from the
  // print.
  if (r != 0) tmw_report_error(r, g_handle, kFile, __LINE__, "Ace_NvmCut( end )");
  r = Ace_NvmFlush();
  if (r != 0) tmw_report_error(r, g_handle, kFile, __LINE__, "Ace_NvmFlush()");
  return nvs_agent_tmw_print();
}

// Tells only that item 0 was non-zero at the start, so it is true even when sections failed their
// CRC and were defaulted.
bool nvs_agent_found_stored() { return g_found_stored; }

// ---- Defaults, reset and print ----------------------------------------------------------------------

int32_t nvs_agent_tmw_default(uint32_t section) {
  // Each write goes through the block access, which renews the CRC of the item's section, so no
  // separate CRC step follows. A section number outside 0 to 3 writes nothing and returns 0.
  Defaults d;
  switch (section) {
    case 0: {
      d.word(0, 1, "nvs_agent_set_item( 0, TMW_NVS_ITEM_INITIALIZED )");
      d.word(1, 1, "nvs_agent_set_item( 1, TMW_NVS_ITEM_SPEAKERS )");
      d.word(2, 1, "nvs_agent_set_item( 2, TMW_NVS_ITEM_SUBWOOFER )");
      d.word(3, 1, "nvs_agent_set_item( 3, TMW_NVS_ITEM_3 )");
      d.word(4, 0, "nvs_agent_set_item( 4, TMW_NVS_ITEM_SPDIF_MODE )");
      d.word(5, 1, "nvs_agent_set_item( 5, TMW_NVS_ITEM_BTSC_MODE )");
      const char language[4] = "eng";
      d.item(6, language, "nvs_agent_set_item( 6, TMW_NVS_ITEM_AUDIO_LANGUAGE )");
      d.item(7, language, "nvs_agent_set_item( 7, TMW_NVS_ITEM_LANGUAGE_2 )");
      d.item(8, language, "nvs_agent_set_item( 8, TMW_NVS_ITEM_GUIDE_LANGUAGE )");
      constexpr int32_t kWords9To14[] = {0, 0, 0, 3, 0, 2};
      for (uint32_t i = 0; i < 6; ++i) d.word(9 + i, kWords9To14[i], "nvs_agent_set_item( i, TMW_NVS_ITEM_9_TO_14 )");
      constexpr int32_t kWords16To21[] = {0, 0x8005, 1, 0, 0, 0};
      // Numbering resumes at 16, so item 15 gets no default here. Index 1 puts 0x8005 in item 17.
      for (uint32_t i = 0; i < 6; ++i) {
        d.word(16 + i, kWords16To21[i], "nvs_agent_set_item( i, TMW_NVS_ITEM_16_TO_21 )");
      }
      // Item 57 lies at offset 492, beyond the 84 bytes that section 0's CRC covers, yet it is
      // reset along with that section.
      d.word(57, profile_agent_get_tuner_source(), "nvs_agent_set_item( 57, TMW_NVS_ITEM_MAIN_SOURCE )");
      break;
    }
    case 1: {
      constexpr int32_t kWords23To39[] = {2,
                                          0,
                                          1,
                                          1,
                                          4,
                                          static_cast<int32_t>(0xFF000000),
                                          4,
                                          3,
                                          7,
                                          static_cast<int32_t>(0xFF000000),
                                          4,
                                          static_cast<int32_t>(0xFF000000),
                                          4,
                                          static_cast<int32_t>(0xFF000000),
                                          6,
                                          static_cast<int32_t>(0xFF000000),
                                          static_cast<int32_t>(0xFF000000)};
      static_assert(sizeof kWords23To39 / sizeof kWords23To39[0] == 17);
      // The last index, 16, reaches item 39. Item 40 holds the CRC and is left to
      // nvs_agent_set_block.
      for (uint32_t i = 0; i < 17; ++i) d.word(23 + i, kWords23To39[i], "nvs_agent_set_item( i, TMW_NVS_ITEM_CC )");
      break;
    }
    case 2: {
      constexpr int32_t kWords41To44[] = {2, 0, 1, 0};
      for (uint32_t i = 0; i < 4; ++i)
        d.word(41 + i, kWords41To44[i], "nvs_agent_set_item( i, TMW_NVS_ITEM_41_TO_44 )");
      // The reset calls in this case do not look at d.result, so a failure has to leave the case
      // before each of them.
      if (d.result != 0) break;
      psip_agent_reset_ratings();
      // The 128 zero bytes match item 45, which runs from offset 176 to 304.
      const uint8_t ratings[128] = {};
      d.item(45, ratings, "nvs_agent_set_item( 45, TMW_NVS_ITEM_RATINGS )");
      if (d.result != 0) break;
      tmw_reset_timers();
      d.word(51, 0, "nvs_agent_set_item( 51, TMW_NVS_ITEM_SCAN_STATE )");
      d.word(52, -256, "nvs_agent_set_item( 52, TMW_NVS_ITEM_52 )");
      d.word(62, 1, "nvs_agent_set_item( 62, TMW_NVS_ITEM_62 )");
      break;
    }
    case 3: {
      d.word(54, 0, "nvs_agent_set_item( 54, TMW_NVS_ITEM_RTC_DIFFERENCE )");
      d.word(55, 0, "nvs_agent_set_item( 55, TMW_NVS_ITEM_LOCAL_OFFSET )");
      d.word(56, 0, "nvs_agent_set_item( 56, TMW_NVS_ITEM_ZONE_OFFSET )");
      // The array must be at least as long as item 58's table size, since that many bytes are
      // copied from it.
      int32_t channels[30];
      for (int32_t& w : channels) w = -2;
      d.item(58, channels, "nvs_agent_set_item( 58, TMW_NVS_ITEM_CURRENT_CHANNELS )");
      const int32_t none[2] = {-2, -2};
      d.item(59, none, "nvs_agent_set_item( 59, TMW_NVS_ITEM_PREVIOUS_CHANNEL )");
      d.item(60, none, "nvs_agent_set_item( 60, TMW_NVS_ITEM_WAKE_CHANNEL )");
      d.word(61, -1, "nvs_agent_set_item( 61, TMW_NVS_ITEM_PIP_SOURCE )");
      d.item(63, none, "nvs_agent_set_item( 63, TMW_NVS_ITEM_SCAN_CHANNEL )");
      break;
    }
    default: break;
  }
  return d.result;
}

// Not part of the section defaults: nvs_agent_init does not call this, but nvs_agent_reset_all
// does.
int32_t nvs_agent_rrt_default() {
  psip_agent_clear_rrt();
  return 0;
}

int32_t nvs_agent_reset_all() {
  for (uint32_t i = 0; i < NVS_SECTIONS; ++i) {
    const int32_t r = nvs_agent_tmw_default(i);
    // A failure ends the reset here, leaving the later sections and the psip agent's clearing
    // undone.
    if (r != 0) {
      tmw_report_error(r, g_handle, kFile, __LINE__, "nvs_agent_tmw_default(i)");
      return r;
    }
  }
  nvs_agent_rrt_default();
  return nvs_agent_tmw_print();
}

int32_t nvs_agent_tmw_print() {
  // Must hold the largest item, as every item is read into it; item 45 fills all 128 bytes.
  uint8_t value[128];
  for (uint32_t item = 0; item < NVS_ITEM_COUNT; ++item) {
    const int32_t r = nvs_agent_get_item(g_handle, item, value);
    if (r != 0) return r;
    // All items are read, so one that cannot be read ends the print with its error, but only items
    // 45 to 49 are dumped.
    if (item >= 45 && item <= 49) Ace_DbgDump(kPrintLevel, g_handle, value, kItems[item].size);
  }
  return 0;
}

void tmw_free_app_resources(uint32_t, uint32_t, const char*, int32_t) {
  if (p_tmw_nvs_cache.Data) VyrCore_MemFree(p_tmw_nvs_cache.Data);
  p_tmw_nvs_cache.Data = nullptr;
  while (g_blocks) {
    // The link is saved first because the node is gone after the second free.
    NvsBlockDescriptor* next = g_blocks->next;
    VyrCore_MemFree(g_blocks->name);
    VyrCore_MemFree(g_blocks);
    g_blocks = next;
  }
  // With the list empty and ids back at 0, a new nvs_agent_init starts from the same state as the
  // first.
  g_next_id = 0;
}

void tmw_terminate_stub(uint32_t) {}
