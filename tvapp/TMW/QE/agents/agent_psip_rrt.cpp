// The PSIP agent's downloaded rating region table: one kept image of the
// newest table of region 5 or above (the record the PSIP service posts,
// with the user's block flag in each level's third word), re-linked on every
// copy and load, kept in NVRAM file 7 as {length, CRC-16, image}, and the
// API's questions about it.
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_crc.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr uint32_t kHead = 8;  // length word and CRC word before the image
// A kept table of region 255 does not outrank lower regions: with 6 kept, a region 5 table is
// refused; with 255 kept, it is taken.
constexpr uint32_t kAnyRegion = 255;

// image owns one VyrCore block and length is its size; with no table they are null and 0. Clearing
// and loading touch only these two, so a language set through the API outlives the table.
struct Kept {
  void* image = nullptr;
  uint32_t length = 0;
  char language[PSIP_RRT_LANGUAGE_BYTES] = {'e', 'n', 'g', '\0'};
};
Kept g_rrt;

const SiRrtHeader* header() { return static_cast<const SiRrtHeader*>(g_rrt.image); }
SiRrtDimension* dimensions_of(const void* image) {
  return static_cast<SiRrtDimension*>(static_cast<const SiRrtHeader*>(image)->dimension);
}
SiRrtValue* values_of(const SiRrtDimension& d) { return static_cast<SiRrtValue*>(d.value); }

// The most bytes an image may have to fit a file.
uint32_t image_limit(BcmNvmId id) {
  // A 5120-byte file gives 5112; a file no larger than the head gives 0 instead of wrapping.
  uint32_t max = 0;
  BCM_NvmMaxSize(id, &max);
  return max > kHead ? max - kHead : 0;
}

// ---- Re-linking ---------------------------------------------------------------------------------

struct Relinker {
  uint8_t* base;
  uint32_t length;
  // Where the image lay when its pointers were written. It serves only for subtraction and is
  // never read through, since that memory may be gone.
  uintptr_t old_base;

  // The new position of an old pointer to `bytes` bytes, null when it
  // falls outside the image.
  template <typename T>
  bool move(T*& p, uint32_t bytes) const {
    const uintptr_t old = reinterpret_cast<uintptr_t>(p);
    // The order of the tests keeps the unsigned subtractions from wrapping. With old_base 0x1000,
    // length 0x200 and base 0x8000, a pointer 0x1040 becomes 0x8040 as long as bytes is at most
    // 0x1C0.
    if (old < old_base || old - old_base > length || length - (old - old_base) < bytes) return false;
    p = reinterpret_cast<T*>(base + (old - old_base));
    return true;
  }
  // Re-links one string record from the outside in: the record, its string array, the segment
  // arrays, then their data. A level has to be moved before it can be read, because its stored
  // address is the old one. Pointers are rewritten in place, so a false return leaves the record
  // partly rewritten.
  bool text(const void*& record) const {
    if (!record) return true;
    void* r = const_cast<void*>(record);
    if (!move(r, sizeof(ACE_MSS))) return false;
    auto* mss = static_cast<ACE_MSS*>(r);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(mss) + mss->unused;
    // unused is read as the offset of the record's end from its start. The inner arrays and data
    // are then held to this range, which is narrower than the image.
    if (mss->unused < sizeof(ACE_MSS) || end > base + length) return false;
    auto within = [&](const void* q, uint64_t bytes) {
      const auto* b = static_cast<const uint8_t*>(q);
      return b >= reinterpret_cast<const uint8_t*>(mss) && b <= end && static_cast<uint64_t>(end - b) >= bytes;
    };
    if (mss->strings) {
      // move is asked for 0 bytes because within does the size check, with the product in 64 bits
      // so that a large count cannot wrap to a small one.
      if (!move(mss->string, 0) || !within(mss->string, uint64_t{mss->strings} * sizeof(ACE_MSS_STRING))) return false;
      auto* strings = const_cast<ACE_MSS_STRING*>(mss->string);
      for (uint32_t i = 0; i < mss->strings; ++i) {
        ACE_MSS_STRING& s = strings[i];
        if (!s.segments) continue;
        if (!move(s.segment, 0) || !within(s.segment, uint64_t{s.segments} * sizeof(ACE_MSS_SEGMENT))) return false;
        auto* segments = const_cast<ACE_MSS_SEGMENT*>(s.segment);
        for (uint32_t k = 0; k < s.segments; ++k) {
          ACE_MSS_SEGMENT& g = segments[k];
          if (!g.bytes) continue;
          if (!move(g.data, 0) || !within(g.data, g.bytes)) return false;
        }
      }
    }
    record = mss;
    return true;
  }
};

void free_image(void*& image) {
  if (image) VyrCore_MemFree(image);
  image = nullptr;
}

// ---- File 7 and file 8 ---------------------------------------------------------------------------

// Writes {length, CRC-16, image} and flushes; a CRC that does not read back
// is written again. Under the API mutex the flush is noted and runs once the
// mutex is let go (a failed one keeps the file dirty for the next flush).
// 0, or 1 when the file cannot hold the image (the file keeps what it had)
// or a write or a flush fails.
int32_t write_file(const void* image, uint32_t length) {
  if (length > image_limit(BCM_NVM_ID_RRT_US)) return 1;
  const uint32_t crc = Ace_Crc16(image, length);
  if (BCM_NvmWrite(BCM_NVM_ID_RRT_US, 0, &length, 4) != 0 ||
      BCM_NvmWrite(BCM_NVM_ID_RRT_US, kHead, image, length) != 0 || BCM_NvmWrite(BCM_NVM_ID_RRT_US, 4, &crc, 4) != 0 ||
      Ace_NvmFlushFile(BCM_NVM_ID_RRT_US) != 0) {
    return 1;
  }
  uint32_t back = 0;
  if (BCM_NvmRead(BCM_NVM_ID_RRT_US, 4, &back, 4) != 0 || back != crc) {
    if (BCM_NvmWrite(BCM_NVM_ID_RRT_US, 4, &crc, 4) != 0 || Ace_NvmFlushFile(BCM_NVM_ID_RRT_US) != 0) return 1;
  }
  return 0;
}

// The image of a file when its length fits the file and its CRC holds (a
// new block), else null; a file whose CRC fails is emptied.
void* read_file(BcmNvmId id, uint32_t* length_out) {
  uint32_t head[2] = {};
  if (BCM_NvmRead(id, 0, head, sizeof head) != 0) return nullptr;
  const uint32_t length = head[0];
  // Length 0 is what psip_agent_clear_rrt leaves behind. This return leaves the file as it is; the
  // emptying below follows only a failed image read or a CRC mismatch.
  if (length == 0 || length > image_limit(id)) return nullptr;
  void* image = VyrCore_MemAlloc(length);
  if (!image) return nullptr;
  if (BCM_NvmRead(id, kHead, image, length) != 0 || Ace_Crc16(image, length) != head[1]) {
    VyrCore_MemFree(image);
    BCM_NvmTruncate(id, 0);
    Ace_NvmFlushFile(id);
    return nullptr;
  }
  *length_out = length;
  return image;
}

// Checks for the getters and setters: region 5, a table, the dimension.
int32_t check(uint32_t region, uint32_t dimension, const SiRrtDimension** d) {
  // Region 5 stands for whatever table is kept: a kept region 6 table is also asked for as 5, and
  // asking for 6 gets 3. A wrong region is reported before a missing table (12), and that before a
  // bad dimension (2).
  if (region != PSIP_RRT_REGION) return 3;
  if (!g_rrt.image) return 12;
  if (dimension >= header()->dimensions) return 2;
  *d = dimensions_of(g_rrt.image) + dimension;
  return 0;
}

void text_of(const void* record, char* out, uint32_t size) {
  // The output is an empty string before the lookup, so a null record reads as "". size must be at
  // least 1.
  out[0] = '\0';
  if (!record) return;
  uint32_t length = size;
  char taken[4] = {};
  Ace_MssGetString(static_cast<const ACE_MSS*>(record), g_rrt.language, out, &length, taken);
  out[size - 1] = '\0';
}

void recheck_tuner_path() {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (tmw_is_tuner_path(path)) {
      channel_agent_recheck_rating(path);
      return;
    }
  }
}

}  // namespace

// ---- Images ---------------------------------------------------------------------------------------

const void* psip_agent_rrt_image(uint32_t* length) {
  if (length) *length = g_rrt.length;
  return g_rrt.image;
}

// Rewrites the image's pointers in place for the address it lies at now. A result of 2 can leave
// some pointers moved and others not, so callers drop the image, as psip_rrt_copy and
// psip_agent_load_rrt do.
int32_t psip_rrt_relocate(void* image, uint32_t length) {
  if (!image || length < sizeof(SiRrtHeader) + sizeof(ACE_MSS)) return 2;
  auto* h = static_cast<SiRrtHeader*>(image);
  if (!h->name) return 2;
  // The old base is not stored but worked out from the name pointer. This holds only while the
  // name record directly follows the header, and it is why a null name is refused.
  const Relinker r{static_cast<uint8_t*>(image), length, reinterpret_cast<uintptr_t>(h->name) - sizeof(SiRrtHeader)};
  const void* name = h->name;
  if (!r.text(name)) return 2;
  h->name = const_cast<void*>(name);
  if (h->dimensions > 0xFF) return 2;
  if (h->dimensions) {
    if (!r.move(h->dimension, h->dimensions * sizeof(SiRrtDimension))) return 2;
  }
  auto* d = static_cast<SiRrtDimension*>(h->dimension);
  for (uint32_t i = 0; i < h->dimensions; ++i) {
    const void* dname = d[i].name;
    if (!r.text(dname)) return 2;
    d[i].name = const_cast<void*>(dname);
    if (d[i].values > 16) return 2;
    if (!d[i].values) continue;
    if (!r.move(d[i].value, d[i].values * sizeof(SiRrtValue))) return 2;
    auto* v = values_of(d[i]);
    for (uint32_t k = 0; k < d[i].values; ++k) {
      const void* a = v[k].abbreviated;
      const void* f = v[k].full;
      if (!r.text(a) || !r.text(f)) return 2;
      v[k].abbreviated = const_cast<void*>(a);
      v[k].full = const_cast<void*>(f);
    }
  }
  return 0;
}

// A plain memcpy would leave pointers into the source block, which its owner may free, so the copy
// is re-linked before it is handed out. The caller owns it and releases it with VyrCore_MemFree.
void* psip_rrt_copy(const void* image, uint32_t length) {
  if (!image || !length) return nullptr;
  void* copy = VyrCore_MemAlloc(length);
  if (!copy) return nullptr;
  std::memcpy(copy, image, length);
  if (psip_rrt_relocate(copy, length) != 0) {
    VyrCore_MemFree(copy);
    return nullptr;
  }
  return copy;
}

// Carries the user's flags over by position, not by name: value k of dimension i gives its flag to
// the same place in the new table. Both images must be linked already. Places with no counterpart
// keep the flag they came with, apart from the graduated case below.
void psip_rrt_merge_blocks(void* image, const void* old_image) {
  if (!image || !old_image) return;
  const auto* nh = static_cast<const SiRrtHeader*>(image);
  const auto* oh = static_cast<const SiRrtHeader*>(old_image);
  for (uint32_t i = 0; i < nh->dimensions && i < oh->dimensions; ++i) {
    const SiRrtDimension& nd = dimensions_of(image)[i];
    const SiRrtDimension& od = dimensions_of(old_image)[i];
    SiRrtValue* nv = values_of(nd);
    const SiRrtValue* ov = values_of(od);
    for (uint32_t k = 0; k < nd.values && k < od.values; ++k) nv[k].blocked = ov[k].blocked;
    if (nd.values > od.values && nd.graduated_scale && od.values) {
      // With 4 old values and 6 new ones, values 4 and 5 take the flag of old value 3, so a block
      // on the top level also covers levels added above it.
      for (uint32_t k = od.values; k < nd.values; ++k) nv[k].blocked = ov[od.values - 1].blocked;
    }
  }
}

// ---- Taking, storing and loading ------------------------------------------------------------------

void psip_agent_rrt_updated(int32_t path, uint32_t length, const void* image) {
  if (!image || length < sizeof(SiRrtHeader)) return;
  const auto* h = static_cast<const SiRrtHeader*>(image);
  if (h->region < PSIP_RRT_REGION) return;  // the Canadian table is the built-in model's
  if (const SiRrtHeader* kept = header()) {
    if (h->region < kept->region && kept->region != kAnyRegion) return;
    // The version only marks a change: after a broadcaster's reset a lower
    // one is the current table, so any other version of the region is taken.
    if (h->region == kept->region && h->version == kept->version) return;
  }
  // The merge works on a private copy, so the caller's record stays unchanged. It comes before the
  // write so that the file holds the user's flags too, and before the post, which frees the kept
  // image those flags come from.
  void* work = psip_rrt_copy(image, length);
  if (!work) return;
  psip_rrt_merge_blocks(work, g_rrt.image);
  write_file(work, length);  // an image the file cannot hold stays in memory only
  psip_agent_post_rrt_updated(path, work, length);
  free_image(work);
}

void psip_agent_post_rrt_updated(int32_t path, const void* image, uint32_t length) {
  // The copy is made before the kept image is freed, so image may be the kept one itself. If the
  // copy fails, the kept table is gone too and no event is posted.
  void* fresh = psip_rrt_copy(image, length);
  free_image(g_rrt.image);
  g_rrt.image = fresh;
  g_rrt.length = fresh ? length : 0;
  psip_agent_apply_ratings();
  if (!fresh) return;
  uint32_t region = header()->region;
  if (region > PSIP_RRT_REGION) region = PSIP_RRT_REGION;
  tmw_post_event(static_cast<uint32_t>(path), TMW_EVENT_RATING_REGION_UPDATED, sizeof region, &region);
}

int32_t psip_agent_save_rrt() {
  if (!g_rrt.image) return 12;
  return write_file(g_rrt.image, g_rrt.length);
}

void psip_agent_load_rrt() {
  free_image(g_rrt.image);
  g_rrt.length = 0;
  uint32_t length = 0;
  void* image = read_file(BCM_NVM_ID_RRT_US, &length);
  // The stored pointers belong to the address the image had when it was saved, so a matching CRC
  // is not enough; an image that cannot be linked is thrown out and its file emptied.
  if (image && psip_rrt_relocate(image, length) != 0) {
    free_image(image);
    BCM_NvmTruncate(BCM_NVM_ID_RRT_US, 0);
    Ace_NvmFlushFile(BCM_NVM_ID_RRT_US);
  }
  if (image) {
    g_rrt.image = image;
    g_rrt.length = length;
  }
  uint32_t other = 0;
  // This file is read only for a side effect of read_file, which empties it when its CRC fails;
  // the image is freed unused.
  void* second = read_file(BCM_NVM_ID_RRT_CA, &other);
  free_image(second);
}

void psip_agent_clear_rrt() {
  free_image(g_rrt.image);
  g_rrt.length = 0;
  const uint32_t zero = 0;
  BCM_NvmWrite(BCM_NVM_ID_RRT_US, 0, &zero, sizeof zero);
  BCM_NvmTruncate(BCM_NVM_ID_RRT_US, sizeof zero);
  Ace_NvmFlushFile(BCM_NVM_ID_RRT_US);
}

// ---- The API's questions --------------------------------------------------------------------------

int32_t psip_agent_get_rrt_language(char* language) {
  if (!language) return 2;
  std::memcpy(language, g_rrt.language, sizeof g_rrt.language);
  return 0;
}

int32_t psip_agent_set_rrt_language(const char* language) {
  if (!language || std::strlen(language) >= sizeof g_rrt.language) return 2;
  std::memset(g_rrt.language, 0, sizeof g_rrt.language);
  std::memcpy(g_rrt.language, language, std::strlen(language));
  return 0;
}

int32_t psip_agent_get_rrt_info(uint32_t region, char* name, uint32_t* dimensions, uint32_t* version) {
  if (region != PSIP_RRT_REGION) return 3;
  if (!g_rrt.image) return 12;
  if (!name || !dimensions) return 2;
  text_of(header()->name, name, PSIP_RRT_REGION_NAME_BYTES);
  *dimensions = header()->dimensions;
  if (version) *version = header()->version;
  return 0;
}

int32_t psip_agent_get_rrt_dimension(uint32_t region, uint32_t dimension, char* name, int32_t* graduated,
                                     uint32_t* levels) {
  const SiRrtDimension* d = nullptr;
  if (const int32_t r = check(region, dimension, &d)) return r;
  if (!name || !graduated || !levels) return 2;
  text_of(d->name, name, PSIP_RRT_DIMENSION_NAME_BYTES);
  *graduated = static_cast<int32_t>(d->graduated_scale);
  *levels = d->values ? d->values - 1 : 0;
  return 0;
}

int32_t psip_agent_get_rrt_level_text(uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation,
                                      char* text) {
  const SiRrtDimension* d = nullptr;
  if (const int32_t r = check(region, dimension, &d)) return r;
  // API level n is table value n + 1, as value 0 is not shown. With 4 values, levels 0 to 2 exist
  // and level 3 gets 2.
  if (level + 1 >= d->values || !abbreviation || !text) return 2;
  const SiRrtValue& v = values_of(*d)[level + 1];
  text_of(v.abbreviated, abbreviation, PSIP_RRT_ABBREVIATION_BYTES);
  text_of(v.full, text, PSIP_RRT_LEVEL_TEXT_BYTES);
  return 0;
}

int32_t psip_agent_get_rrt_level_block(uint32_t region, uint32_t dimension, uint32_t level, int32_t* block) {
  const SiRrtDimension* d = nullptr;
  if (const int32_t r = check(region, dimension, &d)) return r;
  if (level + 1 >= d->values || !block) return 2;
  *block = static_cast<int32_t>(values_of(*d)[level + 1].blocked);
  return 0;
}

int32_t psip_agent_set_rrt_level_block(uint32_t region, uint32_t dimension, uint32_t level, int32_t block,
                                       int32_t cascade) {
  const SiRrtDimension* d = nullptr;
  if (const int32_t r = check(region, dimension, &d)) return r;
  if (level + 1 >= d->values) return 2;
  SiRrtValue* v = values_of(*d);
  const uint32_t flag = block ? 1 : 0;
  v[level + 1].blocked = flag;
  // On a graduated scale a block runs upward and an unblock downward, value 0 included. With 4
  // values, blocking level 1 sets values 2 and 3; unblocking level 1 clears values 0 to 2.
  if (cascade == 1 && d->graduated_scale) {
    if (flag) {
      for (uint32_t k = level + 2; k < d->values; ++k) v[k].blocked = 1;
    } else {
      for (uint32_t k = 0; k <= level + 1; ++k) v[k].blocked = 0;
    }
  }
  // The flag is already changed in memory and stays so even when the save fails; the caller sees
  // the failure in the result.
  const int32_t saved = psip_agent_save_rrt();
  recheck_tuner_path();
  return saved;
}

int32_t psip_agent_update_rrt(uint32_t region) {
  if (region != PSIP_RRT_REGION) return 5;
  psip_agent_apply_ratings_all();
  return PSIP_Request12(psip_agent_get_handle(0));
}

int32_t psip_agent_rrt_stub(uint32_t) { return 0; }
