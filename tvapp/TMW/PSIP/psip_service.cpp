// The PSIP service (see psip.h): two instances, each with its request
// thread, the one caller of its SI table engine instance.
#include "tvapp/TMW/PSIP/psip_service.h"

#include <cstring>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/si_oob.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Bits 8 to 15 of a handle pick the entry. The entry functions find theirs through instance_of and
// then post a request; the engine, the mode and the two channel flags are changed by the
// instance's thread as it works through its queue, which is why those fields need no lock of their
// own.
PsipInstance g_psip[PSIP_INSTANCES];
// While this is 1, instance_of refuses every handle. The first PSIP_Initialize marks both entries
// free and clears it.
int32_t g_first_use = 1;

constexpr uint32_t kModuleCm = 5;
constexpr uint32_t kModulePod = 6;
constexpr uint32_t kModuleEdm = 13;
constexpr uint32_t kModuleTmw = 14;
constexpr uint32_t kSourceItem = 20;      // settings item: the tables come out of band
constexpr int32_t kTerminateTicks = 500;  // 5 s
// A notification is dropped when fewer than this many entries are free, so a burst of tables can't
// fill the queue that the callers' requests also go through.
constexpr uint32_t kRequestRoom = 5;      // queue entries kept for requests
constexpr uint32_t kTimeRoom = 6;         // free entries a network-time event needs

// The codes of PsipRequest. Codes 1 to 15 are answered through the response event as soon as
// carry_out returns, and kTerminate at the very end of the thread. kNotify and kOobNotify come
// from the engine callbacks, have no waiting caller and are never answered.
enum : uint32_t {
  kTerminate = 0,
  kConfigure = 1,
  kStart = 2,
  kTimeout = 3,
  kStop = 4,
  kStandby = 5,
  kSetChannel = 6,
  kProgram = 7,
  kRatings = 8,
  kCcServices = 9,
  kEventInfo = 10,
  kSystemTime = 11,
  kRrt = 12,
  kStatus = 13,
  kExitOob = 14,
  kPodPresent = 15,
  kNotify = 16,
  kOobNotify = 17,
};
constexpr uint32_t kPodSiTable = 33;  // the CableCARD manager's received table

// Addresses travel through requests, answers and payloads as 32-bit words. The round trip through
// as_word and as_pointer keeps an address only if it fits in 32 bits.
void* as_pointer(uint32_t word) { return reinterpret_cast<void*>(static_cast<uintptr_t>(word)); }
uint32_t as_word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Turns a handle into its entry, or null. For 0x0108 the low byte is 8 and the index 1, so it
// gives g_psip[1] if that is valid; 0x0208 gives index 2 and is refused. The entry functions
// answer null with PSIP_ERROR_BAD_HANDLE.
PsipInstance* instance_of(uint32_t handle) {
  if ((handle & 0xFF) != PSIP_MODULE_ID) return nullptr;
  const uint32_t index = (handle >> 8) & 0xFF;
  if (index >= PSIP_INSTANCES || g_first_use) return nullptr;
  PsipInstance* p = &g_psip[index];
  return p->valid == 1 ? p : nullptr;
}

// ---- Payloads ---------------------------------------------------------------------------------

// Every word of the copy that pointed into the source block points to the
// same place in the copy.
void relink(void* copy, const void* source, uint32_t size) {
  // The copy must already hold the source's bytes. With a source at 0x1000, a size of 64 and a
  // copy at 0x5000, the word 0x1010 becomes 0x5010. Null and addresses outside the block stay as
  // they are, and so does 0x1040, the first address behind the block.
  const uintptr_t from = reinterpret_cast<uintptr_t>(source);
  const uintptr_t to = reinterpret_cast<uintptr_t>(copy);
  auto* words = static_cast<uint32_t*>(copy);
  for (uint32_t i = 0; i < size / 4; ++i) {
    const uintptr_t w = words[i];
    if (w >= from && w < from + size) words[i] = static_cast<uint32_t>(w - from + to);
  }
}

// A program record of the engine: the record with its audio entries, and
// the raw section in a block of its own, counted in the size.
uint32_t program_bytes(const SiProgramRecord* p) {
  return static_cast<uint32_t>(sizeof(SiProgramRecord) + p->audio_count * sizeof(SiAudioEntry));
}

// Frees the raw section first, because its address is stored in the record. This is for the
// engine's two-block form only: in a copy made by psip_copy_payload, pmt points into the copy
// itself, which is freed as one block.
void free_program(void* payload) {
  auto* p = static_cast<SiProgramRecord*>(payload);
  if (p->pmt) VyrCore_MemFree(p->pmt);
  VyrCore_MemFree(p);
}

// A notification's block as the engine made it.
void free_payload(uint32_t kind, void* payload) {
  // The kind has to be the one the payload was notified with, since it alone tells whether there
  // is a second block to free. Null is accepted, so notifications without a payload need no check
  // at the call.
  if (!payload) return;
  if (kind == SI_NOTIFY_PROGRAM_INFO) {
    free_program(payload);
  } else {
    VyrCore_MemFree(payload);
  }
}

}  // namespace

// Builds the receiver's copy of an event payload as one block, so that a single VyrCore_MemFree
// releases it. *out stays null for an empty payload, when memory runs out, and for a program
// record whose entries don't fit its size. The source block is only read and stays with its owner.
void psip_copy_payload(uint32_t event, uint32_t size, const void* block, void** out) {
  *out = nullptr;
  if (!size || !block) return;
  void* copy = VyrCore_MemAlloc(size);
  if (!copy) return;
  if (event == PSIP_EVENT_PIDS && size >= sizeof(SiProgramRecord)) {
    // One block for the receiver: the raw section goes behind the entries.
    const auto* p = static_cast<const SiProgramRecord*>(block);
    const uint32_t bytes = program_bytes(p);
    // The audio count comes from the record itself. If the entries it announces would reach beyond
    // the given size, the record is given up before anything is read from it.
    if (bytes > size) {
      VyrCore_MemFree(copy);
      return;
    }
    std::memcpy(copy, block, bytes);
    // The tail, where the raw section will go, is cleared so that the receiver sees zeros there if
    // the section is missing or shorter than the room.
    std::memset(static_cast<uint8_t*>(copy) + bytes, 0, size - bytes);
    // Only the record and its entries are adjusted. The raw section is plain section bytes and is
    // copied afterwards, so none of its words can be mistaken for an address.
    relink(copy, block, bytes);
    auto* c = static_cast<SiProgramRecord*>(copy);
    // In the source, pmt names a separate block that the engine's record owns. It must not survive
    // in the copy, or the receiver would hold an address that is freed with the original.
    c->pmt = nullptr;
    // With a size of 300 and 200 bytes of record and entries, a section of up to 100 bytes is
    // taken over. A longer one is left out, and the receiver finds pmt null.
    if (p->pmt && p->pmt_size && p->pmt_size <= size - bytes) {
      c->pmt = static_cast<uint8_t*>(copy) + bytes;
      std::memcpy(c->pmt, p->pmt, p->pmt_size);
    }
  } else {
    std::memcpy(copy, block, size);
    // The payloads of these four events get the addresses inside them moved to the copy. Payloads
    // of other events are copied byte for byte.
    if (event == PSIP_EVENT_RATINGS || event == PSIP_EVENT_ALERT || event == PSIP_EVENT_RRT ||
        event == PSIP_EVENT_ANALOG_MAP) {
      relink(copy, block, size);
    }
  }
  *out = copy;
}

namespace {

void copy_callback(uint32_t event, uint32_t length, const void* payload, void** copy) {
  psip_copy_payload(event, length, payload, copy);
}

uint32_t tmw_of(const PsipInstance* p) { return handle_2_instance(p->handle, kModuleTmw); }
uint32_t cm_of(const PsipInstance* p) { return handle_2_instance(p->handle, kModuleCm); }
uint32_t edm_of(const PsipInstance* p) { return handle_2_instance(p->handle, kModuleEdm); }

// An engine event to the path's middleware queue.
void post(const PsipInstance* p, uint32_t event, uint32_t size, const void* payload, bool sleep = true) {
  // Without a payload the size is forced to 0 and no copy callback is given, as for
  // PSIP_EVENT_CURRENT_EVENT. The block stays with the code that posts: notification frees it or
  // hands it on after this returns.
  Ace_PostEvent(event, tmw_of(p), 0, payload ? size : 0, payload, payload ? copy_callback : nullptr, sleep ? 1 : 0);
}

// Time records are given up rather than waited for. With 5 free entries the record is dropped,
// with 6 it is posted, and the post is told not to sleep, so that a slow middleware queue doesn't
// hold up the PSIP thread.
void post_time(const PsipInstance* p, uint32_t size, const void* payload) {
  const uint32_t tmw = tmw_of(p);
  uint32_t free = 0;
  if (Ace_GetQueueFreeCount(tmw, &free) != 0 || free < kTimeRoom) return;
  Ace_PostEvent(PSIP_EVENT_TIME, tmw, 0, size, payload, copy_callback, 0);
}

// Three pairs are in use: {1, 1} when out-of-band channels or an analogue map first show up, {0,
// 1} when switch_source goes out of band, and {1, 0} when it comes back.
void post_switch(const PsipInstance* p, uint32_t in_band, uint32_t out_of_band) {
  const uint32_t words[2] = {in_band, out_of_band};
  post(p, PSIP_EVENT_SWITCH, sizeof words, words);
}

// ---- Requests -------------------------------------------------------------------------------------

// The post retries a full queue itself, with 1 ms pauses, up to its limit of
// attempts; a post that fails even so (the thread has taken nothing for all
// that time, or the queue is gone) is final: no request waits in the queue,
// so none is answered, and the request answers -1 as one that was not
// answered, without waiting for an answer that cannot come.
int32_t request(PsipInstance* p, const PsipRequest& r, int32_t ticks = -1) {
  // An instance has one response event and one answer word, so the mutex lets in one caller at a
  // time from the post to the reading of the answer. The PSIP thread must not call this for its
  // own instance: it would wait for an answer that only it can give.
  VyrCore_MutexLock(p->api_mutex, -1);
  int waited = -1;
  if (Ace_PostEvent(PSIP_EVENT_REQUEST, p->handle, 0, sizeof r, &r, nullptr, 1) == 0) {
    waited = VyrCore_EventWait(p->response, 1, ticks);
  }
  // Read before the mutex is released, as the next caller's request may overwrite it. The value
  // means something only for requests that set an answer; the entries for the others ignore it.
  const int32_t answer = static_cast<int32_t>(p->answer);
  VyrCore_MutexUnlock(p->api_mutex);
  return waited == 0 ? answer : -1;
}

// The record a request answers with; none when the request was not
// answered (its -1 is no address).
void* answered_record(PsipInstance* p, const PsipRequest& r) {
  const int32_t answer = request(p, r);
  return answer == -1 ? nullptr : as_pointer(static_cast<uint32_t>(answer));
}

// Unused words are zero. PSIP_StartAcquisition with tune 1, selection 2 and physical channel 7
// gives code 2 and words 1, 2, 7.
PsipRequest make(uint32_t code, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
  PsipRequest r{};
  r.code = code;
  r.word[0] = a;
  r.word[1] = b;
  r.word[2] = c;
  return r;
}

// ---- Notifications -------------------------------------------------------------------------------

void post_notification(uint32_t code, PsipInstance* p, uint32_t kind, uint32_t size, void* payload,
                       void* map = nullptr) {
  // Words 0 to 3 hold the kind, the size, the payload's address and the map's address. The same
  // order is read in carry_out and in the clean-up loop of psip_thread, so a change here has to be
  // made there too.
  PsipRequest r = make(code, kind, size, as_word(payload));
  r.word[3] = as_word(map);
  // Ownership of both blocks goes with the request once the post succeeds. A failed post is
  // repeated as long as kRequestRoom entries are free. When the queue is gone or has fewer, the
  // loop ends and the blocks are freed here, because no thread will ever see them.
  for (;;) {
    uint32_t free = 0;
    if (Ace_GetQueueFreeCount(p->handle, &free) != 0 || free < kRequestRoom) break;
    if (Ace_PostEvent(PSIP_EVENT_REQUEST, p->handle, 0, sizeof r, &r, nullptr, 0) == 0) return;
  }
  free_payload(kind, payload);
  if (map) VyrCore_MemFree(map);
}

}  // namespace

// Only queues the notification. It is worked through later by the PSIP thread, so the engine isn't
// entered again from inside its own callback, and the thread sees notifications and requests in
// one order.
void psip_engine_callback(uint32_t, void* user, uint32_t kind, uint32_t size, void* payload) {
  post_notification(kNotify, static_cast<PsipInstance*>(user), kind, size, payload);
}

void psip_oob_callback(uint32_t, void* user, uint32_t kind, uint32_t size, void* payload) {
  auto* p = static_cast<PsipInstance*>(user);
  // A channel set refers to frequencies and modulations by index, so both maps are copied along
  // with it: words 0 to 255 frequencies, words from 256 modulations. If there is no memory, the
  // set is sent without a map, and oob_channels then announces the source but adds no channels.
  void* map = nullptr;
  if (kind == SI_NOTIFY_CHANNELS) {
    map = VyrCore_MemAlloc(PSIP_OOB_MAP_BYTES);
    if (map) {
      std::memset(map, 0, PSIP_OOB_MAP_BYTES);
      auto* words = static_cast<uint32_t*>(map);
      si_oob_frequency_map(p->oob, words);
      si_oob_modulation_map(p->oob, words + 256);
    }
  }
  post_notification(kOobNotify, p, kind, size, payload, map);
}

// Fills a channel-map entry from scratch, so that fields the table did not supply are zero and
// have no flag set. The presence bits decide what is taken; the values behind an absent bit are
// not looked at. The medium flag is not set here: callers must call set_medium afterwards, since
// this clears the flags.
void psip_vct_entry_to_channel_data(CM_CHANNEL_DATA* data, const SiChannelRecord* r) {
  std::memset(data, 0, sizeof *data);
  const uint32_t has = r->presence;
  if (has & PSIP_VCT_NAME) {
    data->flags = CM_FLAG_NAME;
    // The short name is seven 16-bit characters with the high byte first. Taking bytes 1, 3, up to
    // 13 keeps the low halves: 00 4B 00 51 becomes "KQ".
    for (int i = 0; i < 7; ++i) data->name[i] = static_cast<char>(r->short_name[2 * i + 1]);
  }
  if (has & PSIP_VCT_PROGRAM) {
    data->flags |= CM_FLAG_PROGRAM_NUMBER;
    data->program_number = r->program_number;
  }
  if (has & PSIP_VCT_SOURCE) {
    data->flags |= CM_FLAG_SOURCE_ID;
    data->source_id = r->source_id;
  }
  uint32_t status = 0;
  // Tells whether the table supplied any part of the status. If it supplied none, the word still
  // gets the digital TV default, but CM_FLAG_STATUS stays clear to mark it as not coming from the
  // table.
  bool any = false;
  if (has & PSIP_VCT_MATCHED) {
    any = true;
    if (r->matched_by_program == 1) status |= 1u << 24;
  }
  if (has & PSIP_VCT_FROM_PAT) {
    any = true;
    if (r->numbered_from_pat == 1) status |= 1u << 25;
  }
  if (has & PSIP_VCT_NOT_VIEWABLE) {
    any = true;
    if (r->not_viewable == 1) status |= CM_STATUS_SCRAMBLED;
  }
  if (has & PSIP_VCT_HIDDEN) {
    any = true;
    if (r->hidden == 1) status |= CM_STATUS_HIDDEN;
  }
  if (has & PSIP_VCT_HIDE_GUIDE) {
    any = true;
    // Hiding from the guide counts only for a channel that is hidden as well, so the hidden bit
    // must be worked out before this test.
    if (r->hide_guide == 1 && (status & CM_STATUS_HIDDEN)) status |= CM_STATUS_NOT_IN_GUIDE;
  }
  if (has & PSIP_VCT_SERVICE) {
    any = true;
    status |= r->service_type;
  } else {
    status |= CM_SERVICE_DIGITAL_TV;
  }
  data->status = status;
  if (any) data->flags |= CM_FLAG_STATUS;
}

namespace {

void set_medium(CM_CHANNEL_DATA* d, bool cable) {
  if (cable) {
    d->flags |= 1u << 30;
  } else {
    d->flags &= ~(1u << 30);
  }
}

// Enters an in-band channel set into the channel map. data[i], set->records[i] and set->numbers[i]
// describe the same channel and must keep the same order. The set is only read; notification frees
// it afterwards.
void channel_set(PsipInstance* p, const SiChannelSet* set, uint32_t size) {
  if (!set || size < sizeof(SiChannelSet)) return;
  const uint32_t cm = cm_of(p);
  const uint32_t count = set->count;
  CM_CHANNEL_DATA* data = nullptr;
  if (count) {
    data = static_cast<CM_CHANNEL_DATA*>(VyrCore_MemAlloc(count * sizeof(CM_CHANNEL_DATA)));
    if (!data) return;
    for (uint32_t i = 0; i < count; ++i) {
      psip_vct_entry_to_channel_data(&data[i], &set->records[i]);
      // Selection 1 is the terrestrial table, so its channels lose the cable bit; channels of any
      // other selection get it.
      set_medium(&data[i], p->engine->vct_selection != 1);
    }
  }
  uint16_t physical = 0;
  cm_get_physical_channel(cm, 0, &physical);
  if (count > 0) {
    cm_add_vct_channels(cm, physical, static_cast<int32_t>(count), static_cast<int32_t>(set->sequence & 0xFFFF),
                        reinterpret_cast<const CmChannelKey*>(set->numbers), data);
    // A second pass, made once the channels are in the map, marks those that can't be viewed. The
    // mark is made by program number, so a record without one is skipped.
    for (uint32_t i = 0; i < count; ++i) {
      if ((set->records[i].presence & PSIP_VCT_NOT_VIEWABLE) && set->records[i].not_viewable == 1 &&
          (data[i].flags & CM_FLAG_PROGRAM_NUMBER)) {
        cm_set_scrambled_by_program(cm, physical, 1, &data[i], 1);
      }
    }
  }
  // A set may be only a part of the table. The update is closed with the part marked complete,
  // which may be an empty one.
  if (set->complete == 1) cm_end_channel_update(cm);
  if (data) VyrCore_MemFree(data);
}

void scrambled_channels(PsipInstance* p, const void* payload, uint32_t size) {
  // Five words are needed: w[0] is the count, w[2] the address of that many 16-bit program
  // numbers, w[3] the physical channel, and w[4] the value for the argument that channel_set gives
  // as 1 for a scrambled channel.
  if (!payload || size < 20) return;
  const auto* w = static_cast<const uint32_t*>(payload);
  const uint32_t count = w[0];
  const auto* programs = static_cast<const uint16_t*>(as_pointer(w[2]));
  if (!programs) return;
  const uint32_t cm = cm_of(p);
  for (uint32_t i = 0; i < count; ++i) {
    CM_CHANNEL_DATA d{};
    d.flags = CM_FLAG_PROGRAM_NUMBER;
    d.program_number = programs[i];
    cm_set_scrambled_by_program(cm, static_cast<uint16_t>(w[3]), 1, &d, static_cast<int32_t>(w[4]));
  }
}

struct PidRow {
  uint32_t audio_pid;
  uint32_t video_pid;
  uint32_t pcr_pid;
  uint32_t audio_kind;
};
struct PidRows {
  uint32_t count;
  SiChannelNumber* numbers;
  PidRow* rows;
};
// These types are laid over a block built by the engine, so their sizes are fixed. The 12 bytes of
// PidRows hold only with 32-bit pointers.
static_assert(sizeof(PidRows) == 12 && sizeof(PidRow) == 16);

void program_pids(PsipInstance* p, const void* payload, uint32_t size) {
  if (!payload || size < sizeof(PidRows)) return;
  const auto* r = static_cast<const PidRows*>(payload);
  const uint32_t cm = cm_of(p);
  for (uint32_t i = 0; i < r->count; ++i) {
    // numbers[i] and rows[i] belong together: the first names the channel, the second gives its
    // streams.
    cm_set_stream_data_by_program(cm, static_cast<uint16_t>(r->numbers[i].major),
                                  static_cast<uint16_t>(r->numbers[i].minor), r->rows[i].audio_pid,
                                  r->rows[i].video_pid, r->rows[i].pcr_pid, r->rows[i].audio_kind);
  }
}

// Request 16: a notification of the table engine.
void notification(PsipInstance* p, uint32_t kind, uint32_t size, void* payload) {
  // Notifications may still be queued when a stop or standby request is carried out. They are
  // freed here by their kind, so a stopped instance changes neither the channel map nor the event
  // database.
  if (p->state != PSIP_STATE_ACQUIRING || kind > 22) {
    free_payload(kind, payload);
    return;
  }
  const bool oob = p->mode == 2;
  // A case that ends with break leaves the payload to the free_payload below. A case that returns
  // has given the block to the event database, so it must not be touched or freed afterwards. In
  // those cases the post comes first, while the block is still this function's.
  switch (kind) {
    case SI_NOTIFY_PROGRAM_INFO: post(p, PSIP_EVENT_PIDS, size, payload); break;
    case SI_NOTIFY_RATINGS:
      // The ratings event waits until a current channel has been set since the last start. The
      // event database gets the record either way.
      if (p->channel_set == 1) post(p, PSIP_EVENT_RATINGS, size, payload);
      EDM_UpdateCurrentEventRatings(edm_of(p), static_cast<EDM_RATINGS*>(payload), size);
      return;
    case SI_NOTIFY_TIME:
      if (!oob) post_time(p, size, payload);
      break;
    case SI_NOTIFY_EMERGENCY_ALERT:
      if (!oob) post(p, PSIP_EVENT_ALERT, size, payload);
      break;
    case SI_NOTIFY_RRT:
      if (!oob) post(p, PSIP_EVENT_RRT, size, payload);
      break;
    case SI_NOTIFY_EVENT:
      if (oob) break;
      EDM_StoreEventInfo(edm_of(p), size, static_cast<EDM_EVENT*>(payload));
      return;
    case SI_NOTIFY_EXTENDED_TEXT:
      if (oob) break;
      EDM_StoreExtendedInfo(edm_of(p), size, static_cast<EDM_EXTENDED_TEXT*>(payload));
      return;
    case SI_NOTIFY_CHANNELS:
      if (!oob) channel_set(p, static_cast<const SiChannelSet*>(payload), size);
      break;
    case SI_NOTIFY_SCRAMBLED_CHANNELS:
      if (!oob) scrambled_channels(p, payload, size);
      break;
    case SI_NOTIFY_TIMEOUT:
      if (!oob) cm_signal_resolution_done(cm_of(p));
      break;
    case SI_NOTIFY_CAPTION_SERVICES:
      // Once the out-of-band source has supplied caption services, the engine's are ignored until
      // the next start or channel change clears the flag.
      if (oob && p->oob_captions == 1) break;
      post(p, PSIP_EVENT_CC_SERVICES, size, payload);
      EDM_UpdateCcServices(edm_of(p), static_cast<EDM_CC_SERVICES*>(payload), size);
      return;
    case SI_NOTIFY_PROGRAM_PIDS:
      if (!oob) program_pids(p, payload, size);
      break;
    case SI_NOTIFY_CURRENT_EVENT:
      if (!oob) post(p, PSIP_EVENT_CURRENT_EVENT, 0, nullptr);
      break;
    default: break;
  }
  free_payload(kind, payload);
}

// ---- Out-of-band tables ------------------------------------------------------------------------

// Out-of-band events and texts carry a source id but no channel: one copy
// for every channel of the map with that source id.
template <typename Record, int32_t (*Store)(uint32_t, uint32_t, Record*)>
int32_t store_by_source(PsipInstance* p, Record* block, uint32_t size, uint16_t source_id) {
  const uint32_t cm = cm_of(p);
  const uint32_t edm = edm_of(p);
  CmChannelKey key{-1, -1};
  CmChannelKey kept{-1, -1};
  bool matched = false;
  // Walks the map from {-1, -1}. A match is stored only when the next one turns up, so the
  // original block can serve the last match. If 4-1 and 9-2 share the source id, 4-1 gets a copy
  // and 9-2 the original. With no match the original is stored once under {-1, -1}.
  while (CM_GetNextVirtualChannelByProperty(cm, 0, key.major, key.minor, &key, 0, 0, 0) == 0) {
    uint16_t favourites = 0;
    CM_CHANNEL_DATA data{};
    if (CM_GetVirtualChannelInfo(cm, key.major, key.minor, &favourites, &data, nullptr) != 0) continue;
    if (data.source_id != source_id) continue;
    if (matched) {
      auto* copy = static_cast<Record*>(VyrCore_MemAlloc(size));
      // Without memory for a copy, the walk ends and the original block goes to the channel kept
      // so far. That channel still gets its record; the remaining matches do not.
      if (!copy) break;
      std::memcpy(copy, block, size);
      // The copy gets addresses of its own, because each stored block is handed over separately
      // and must not refer to the inside of another.
      relink(copy, block, size);
      copy->major = kept.major;
      copy->minor = kept.minor;
      Store(edm, size, copy);
    }
    matched = true;
    kept = key;
  }
  block->major = kept.major;
  block->minor = kept.minor;
  Store(edm, size, block);
  return 0;
}

int32_t store_event_info(PsipInstance* p, void* block, uint32_t size) {
  // The caller counts the block as handed over whatever happens, so one too short to hold the
  // record is freed here.
  if (!block || size < sizeof(EDM_EVENT)) {
    if (block) VyrCore_MemFree(block);
    return 0;
  }
  auto* e = static_cast<EDM_EVENT*>(block);
  return store_by_source<EDM_EVENT, EDM_StoreEventInfo>(p, e, size, static_cast<uint16_t>(e->source_id));
}

int32_t store_extended_info(PsipInstance* p, void* block, uint32_t size) {
  if (!block || size < sizeof(EDM_EXTENDED_TEXT)) {
    if (block) VyrCore_MemFree(block);
    return 0;
  }
  auto* t = static_cast<EDM_EXTENDED_TEXT*>(block);
  return store_by_source<EDM_EXTENDED_TEXT, EDM_StoreExtendedInfo>(p, t, size, static_cast<uint16_t>(t->source_id));
}

void announce_oob(PsipInstance* p) {
  // Announced once after PSIP_Initialize, which clears the flag, however many channel sets or
  // analogue maps follow.
  if (p->switch_announced) return;
  p->switch_announced = 1;
  post_switch(p, 1, 1);
}

void oob_channels(PsipInstance* p, const SiChannelSet* set, uint32_t* map) {
  if (!set || !set->count) {
    VyrCore_DebugPrint("Obtained 0 channels in the VCT callback");
    return;
  }
  announce_oob(p);
  if (!map) return;
  map[512] = 1;
  const uint32_t cm = cm_of(p);
  for (uint32_t i = 0; i < set->count; ++i) {
    // The record's frequency and modulation map indexes ride in its
    // unwritten bytes: frequency index (8 bits), modulation index (16 bits).
    const SiChannelRecord& r = set->records[i];
    const uint32_t frequency_index = r.unwritten[0];
    // Low byte first: bytes 0x03 and 0x00 give 3, whose modulation is in word 259 of the map. The
    // frequency index is a single byte and so stays within the first 256 words.
    const uint32_t modulation_index = static_cast<uint32_t>(r.unwritten[2]) | r.unwritten[3] << 8;
    if (modulation_index > 256) {
      VyrCore_DebugPrint("Invalid Modulation map index %d\n", static_cast<int>(modulation_index));
      continue;
    }
    // An empty frequency or modulation entry is only logged; the channel is still added.
    if (map[frequency_index] == 0) {
      VyrCore_DebugPrint("Frequency map index %d contains 0 frequency\n", static_cast<int>(frequency_index));
    }
    if (map[256 + modulation_index] == 0) {
      VyrCore_DebugPrint("Modulation map index %d contains ACE_MOD_MODE_NONE\n", static_cast<int>(modulation_index));
    }
    CM_CHANNEL_DATA d{};
    psip_vct_entry_to_channel_data(&d, &r);
    set_medium(&d, true);
    if ((r.presence & PSIP_VCT_SERVICE) && r.service_type == 5) continue;
    const CmChannelKey key{set->numbers[i].major, set->numbers[i].minor};
    // The frequency index plus 256 stands in for the physical channel, so index 12 becomes 268 and
    // doesn't meet the numbers below 256. Bit 31 sets the sequence apart from in-band ones: 7
    // becomes 0x80000007, while channel_set passes at most 0xFFFF.
    cm_add_vct_channels(cm, static_cast<uint16_t>(256 + frequency_index), 1,
                        static_cast<int32_t>((set->sequence & 0xFFFF) | 0x80000000u), &key, &d);
  }
  cm_end_channel_update(cm);
}

void switch_source(PsipInstance* p, uint32_t to_oob);

// Request 17: a notification of the out-of-band source.
void oob_notification(PsipInstance* p, uint32_t kind, uint32_t size, void* payload, void* map) {
  if (p->index != 0) {
    VyrCore_DebugPrint("OOB event not expected for pure inband PSIP instance");
    if (map) VyrCore_MemFree(map);
    if (payload) VyrCore_MemFree(payload);
    return;
  }
  bool passed = false;
  // Mode 0 uses in-band tables, with no CableCARD announced. In mode 1 a card is present but the
  // in-band tables are still in use. In mode 2 the out-of-band tables have taken over. In mode 0
  // the notification is just freed.
  if (p->mode == 1) {
    if (kind == SI_NOTIFY_TIME) {
      post_time(p, size, payload);
    } else if (kind == SI_NOTIFY_CHANNELS) {
      const auto* set = static_cast<const SiChannelSet*>(payload);
      if (!set || !set->count) {
        VyrCore_DebugPrint("Obtained 0 channels in the VCT callback");
      } else {
        // The first set with channels proves that the out-of-band source works and triggers the
        // switch. This set itself is not entered into the map; a later one, arriving in mode 2,
        // is.
        switch_source(p, 1);
      }
    } else if (kind == 18) {
      post(p, PSIP_EVENT_ANALOG_MAP, size, payload);
    }
  } else if (p->mode == 2) {
    switch (kind) {
      case SI_NOTIFY_RATINGS: {
        uint32_t engine_size = 0;
        void* block = nullptr;
        psip_engine_get_ratings(p->engine, &engine_size, &block, nullptr);
        // Word 3 of a ratings record is its rating count. Ratings that the in-band engine has for
        // the program win, and the out-of-band ones are used only if it has none. The engine's
        // block serves just for this test and is freed below.
        if (!block || static_cast<const uint32_t*>(block)[3] == 0) {
          if (p->channel_set == 1) post(p, PSIP_EVENT_RATINGS, size, payload);
          EDM_UpdateCurrentEventRatings(edm_of(p), static_cast<EDM_RATINGS*>(payload), size);
          // Set where the payload has been given to the event database, so that the common
          // clean-up at the end leaves it alone.
          passed = true;
        }
        if (block) VyrCore_MemFree(block);
        break;
      }
      case SI_NOTIFY_TIME: post_time(p, size, payload); break;
      case SI_NOTIFY_EMERGENCY_ALERT: post(p, PSIP_EVENT_ALERT, size, payload); break;
      case SI_NOTIFY_EVENT:
        store_event_info(p, payload, size);
        passed = true;
        break;
      case SI_NOTIFY_EXTENDED_TEXT:
        store_extended_info(p, payload, size);
        passed = true;
        break;
      case 19:
      case 20:
        // These two kinds carry a batch: a count, 50 addresses and 50 sizes, 404 bytes in all.
        // Entry 2 has its address in w[3] and its size in w[53]. A count above 50 is cut to 50.
        // Each inner block is handed to the store; the outer one is freed at the end.
        if (payload && size >= 4 + 50 * 8) {
          const auto* w = static_cast<const uint32_t*>(payload);
          const uint32_t n = w[0] < 50 ? w[0] : 50;
          for (uint32_t i = 0; i < n; ++i) {
            void* block = as_pointer(w[1 + i]);
            if (kind == 19) {
              store_event_info(p, block, w[51 + i]);
            } else {
              store_extended_info(p, block, w[51 + i]);
            }
          }
        }
        break;
      case SI_NOTIFY_CHANNELS:
        oob_channels(p, static_cast<const SiChannelSet*>(payload), static_cast<uint32_t*>(map));
        break;
      case SI_NOTIFY_CAPTION_SERVICES:
        p->oob_captions = 1;
        post(p, PSIP_EVENT_CC_SERVICES, size, payload);
        EDM_UpdateCcServices(edm_of(p), static_cast<EDM_CC_SERVICES*>(payload), size);
        passed = true;
        break;
      case 18:
        announce_oob(p);
        post(p, PSIP_EVENT_ANALOG_MAP, size, payload);
        break;
      default: break;
    }
  }
  if (map) VyrCore_MemFree(map);
  if (!passed && payload) VyrCore_MemFree(payload);
}

// ---- Source switches ------------------------------------------------------------------------------

void switch_source(PsipInstance* p, uint32_t to_oob) {
  // Without a known physical channel the engine is restarted with 0.
  uint16_t physical = 0;
  if (cm_get_physical_channel(cm_of(p), 0, &physical) != 0) physical = 0;
  const uint32_t edm = edm_of(p);
  // The engine keeps running out of band, but is started with its PSIP tables off (third argument
  // 0) and so supplies just the program side. The event database is emptied because its entries
  // came from the source being left, and the middleware hears of the switch only after that.
  if (to_oob == 1) {
    if (p->mode == 1 || p->mode == 2) {
      psip_engine_stop(p->engine, nullptr);
      psip_engine_start(p->engine, 1, 2, 0, physical, nullptr);
      si_oob_reset(p->oob);
      EDM_ClearDatabase_SingleInstance(edm);
      post_switch(p, 0, 1);
    }
    p->mode = 2;
  } else {
    // Only mode 2 needs a restart: in modes 0 and 1 the in-band tables are already in use, and
    // restarting would throw away the acquisition for nothing.
    if (p->mode == 2) {
      psip_engine_stop(p->engine, nullptr);
      psip_engine_start(p->engine, 1, 2, 1, physical, nullptr);
      EDM_ClearDatabase_SingleInstance(edm);
      post_switch(p, 1, 0);
    }
    p->mode = 0;
  }
  const uint32_t value = to_oob;
  // Kept in the settings so that the next PSIP_Initialize of instance 0 starts in the same source:
  // a stored 1 gives mode 2, a stored 0 gives mode 0.
  nvs_agent_set_item(p->handle, kSourceItem, &value);
}

// ---- The thread ---------------------------------------------------------------------------------

void set_answer(PsipInstance* p, const void* record) { p->answer = as_word(record); }

// Runs on the instance's thread only. Requests that return something write p->answer; the others
// leave the previous request's value there, so their entry functions must not use it. The flag oob
// is taken before the switch and doesn't follow a mode change made by the request itself.
void carry_out(PsipInstance* p, const PsipRequest& r, bool* running) {
  SiEngineInstance* e = p->engine;
  const bool oob = p->mode == 2;
  switch (r.code) {
    case kTerminate:
      psip_engine_stop(e, nullptr);
      *running = false;
      psip_engine_close(e);
      p->engine = nullptr;
      if (p->index == 0) si_oob_close(p->oob);
      break;
    case kConfigure: {
      SiSourceSettings s{};
      // Words 0 to 10 are the settings (ten input words and the mode word), and word 11 is the
      // pipe, as PSIP_Configure packs them.
      std::memcpy(&s, r.word, sizeof s);
      psip_engine_configure(e, &s, r.word[11], nullptr);
      break;
    }
    case kStart: {
      // The state that lets notification pass records on. The two flags start afresh: no channel
      // is set yet, so ratings are not posted, and no out-of-band captions have been seen.
      p->state = PSIP_STATE_ACQUIRING;
      p->channel_set = 0;
      p->oob_captions = 0;
      // Only instance 0 with in-band tables asks the engine for the PSIP tables; instance 1 does
      // without them in every mode.
      const uint32_t psip_tables = (p->index == 0 && !oob) ? 1 : 0;
      uint32_t result =
          psip_engine_start(e, r.word[0], r.word[1], psip_tables, static_cast<uint16_t>(r.word[2]), nullptr);
      // Replaces success only, so an error of the engine reaches the caller unchanged.
      if (result == 0 && oob) result = PSIP_OUT_OF_BAND_STARTED;
      p->answer = result;
      break;
    }
    case kTimeout: {
      // Only instance 0 with in-band tables asks the engine; otherwise there
      // is no extension (never the previous request's answer).
      int32_t timeout = 0;
      if (p->index == 0 && !oob) psip_engine_get_timeout(e, &timeout, nullptr);
      p->answer = static_cast<uint32_t>(timeout);
      break;
    }
    case kStop:
      p->state = PSIP_STATE_STOPPED;
      psip_engine_stop(e, nullptr);
      break;
    case kStandby:
      // Any value but 1 leaves standby for the stopped state. The engine is stopped in both cases,
      // and it takes a start request to acquire again.
      p->state = r.word[0] == 1 ? PSIP_STATE_STANDBY : PSIP_STATE_STOPPED;
      psip_engine_stop(e, nullptr);
      break;
    case kSetChannel: {
      // From here on ratings may be posted to the middleware. The caption flag is cleared because
      // it spoke for the previous channel.
      p->channel_set = 1;
      p->oob_captions = 0;
      const uint32_t cm = cm_of(p);
      const auto major = static_cast<int32_t>(r.word[1]);
      const auto minor = static_cast<int32_t>(r.word[2]);
      uint16_t program = 0, source = 0;
      int32_t scrambled = 0;
      cm_get_program_number(cm, major, minor, &program);
      CM_GetSourceID(cm, major, minor, &source);
      cm_get_scrambled(cm, major, minor, &scrambled);
      psip_engine_set_current_channel(e, r.word[0], major, minor, major, minor, program, source,
                                      static_cast<uint32_t>(scrambled), nullptr);
      // Out of band both sources must know the channel: the engine for its program tables, the
      // out-of-band source to pick events, ratings and captions.
      if (oob) si_oob_set_current_channel(p->oob, r.word[0], major, minor, program, source);
      break;
    }
    case kProgram: {
      p->answer_size = 0;
      void* record = nullptr;
      psip_engine_get_program(e, &p->answer_size, &record, nullptr);
      set_answer(p, record);
      break;
    }
    case kRatings: {
      p->answer_size = 0;
      void* block = nullptr;
      psip_engine_get_ratings(e, &p->answer_size, &block, nullptr);
      // An engine record with a rating count of 0 is treated like none. It is freed before the
      // out-of-band ratings take its place, as only one record can be returned.
      if (oob && !(block && static_cast<const uint32_t*>(block)[3] != 0)) {
        if (block) VyrCore_MemFree(block);
        block = nullptr;
        si_oob_get_ratings(p->oob, &block);
      }
      set_answer(p, block);
      break;
    }
    case kCcServices: {
      p->answer_size = 0;
      void* record = nullptr;
      // The out-of-band services are looked up by the source id of the map's current channel; if
      // they have none, the engine's record is the fallback.
      if (oob) {
        if (p->index == 1) VyrCore_DebugPrint("Pure inband PSIP instance should not be using OOB data");
        CmChannelKey key{};
        uint16_t source = 0;
        const uint32_t cm = cm_of(p);
        CM_GetCurrentVirtualChannel(cm, &key);
        CM_GetSourceID(cm, key.major, key.minor, &source);
        si_oob_get_cc_services(p->oob, source, &record);
      }
      if (!record) psip_engine_get_cc_services(e, &p->answer_size, &record, nullptr);
      set_answer(p, record);
      break;
    }
    case kEventInfo: {
      p->answer_size = 0;
      void* record = nullptr;
      // Out of band there is no record to give, so the answer is null and the caller gets
      // PSIP_ERROR_NO_RECORD.
      if (!oob) {
        psip_engine_get_event_info(e, &p->answer_size, &record, nullptr);
      } else if (p->index == 1) {
        VyrCore_DebugPrint("Pure inband PSIP instance should not be using OOB data");
      }
      set_answer(p, record);
      break;
    }
    case kSystemTime: {
      p->answer_size = 0;
      void* record = nullptr;
      if (!oob) {
        psip_engine_get_system_time(e, &p->answer_size, &record, nullptr);
      } else {
        if (p->index == 1) VyrCore_DebugPrint("Pure inband PSIP instance should not be using OOB data");
        si_oob_get_system_time(p->oob, &record);
      }
      set_answer(p, record);
      break;
    }
    case kRrt:
      if (!oob) psip_engine_request_rrt(e);
      break;
    case kStatus: {
      p->answer_size = 0;
      // Cleared first, so that a failed query answers null rather than the previous request's
      // value.
      p->answer = 0;
      uint32_t* words = nullptr;
      if (psip_engine_get_status(e, nullptr, &words) == SI_OK) set_answer(p, words);
      break;
    }
    case kExitOob:
      if (oob) {
        si_oob_stop(p->oob);
        // The card still counts as present, so a later out-of-band set with channels can switch
        // the source again.
        p->mode = 1;
      }
      break;
    case kPodPresent:
      if (p->index != 0) break;
      if (r.word[0] == 1) {
        si_oob_enable(p->oob, 1);
        // A card that shows up in mode 0 only arms the switch; the source changes when channels
        // arrive. If the mode is already 1 or 2, it is kept and the tables collected so far are
        // reset.
        if (p->mode == 0) {
          p->mode = 1;
        } else {
          si_oob_reset(p->oob);
        }
      } else {
        si_oob_enable(p->oob, 0);
        // Restarts the engine in band if it was out of band, and stores the in-band source in the
        // settings.
        switch_source(p, 0);
        p->mode = 0;
      }
      break;
    case kNotify: notification(p, r.word[0], r.word[1], as_pointer(r.word[2])); break;
    case kOobNotify: oob_notification(p, r.word[0], r.word[1], as_pointer(r.word[2]), as_pointer(r.word[3])); break;
    default: break;
  }
}

// Passes a table report to the CableCARD manager of the same path, whose handle is derived from
// the service's own.
void table_hook(uint32_t psip, uint32_t table, uint32_t size, void* data) {
  PODM_NotifySiTable(handle_2_instance(psip, kModulePod), table, size, data);
}
void status_hook(uint32_t, uint32_t, uint32_t, void*) {}
void error_hook(uint32_t, uint32_t, uint32_t, void*) {}

// The life of an instance: open the demultiplexer and the engine, work through the queue until the
// terminate request, then close and drain. The entry must be valid and its queue and response
// event must exist before the thread is created, as it uses them without waiting.
void psip_thread(void* arg) {
  auto* p = static_cast<PsipInstance*>(arg);
  if (!instance_of(p->handle)) return;
  DMX_Open(0, &p->dmx, 1, 2, 1);
  psip_engine_open(static_cast<uint32_t>(p->index), p->dmx, p->handle, &p->engine);
  if (p->index == 0) si_oob_open(p->handle, table_hook, status_hook, error_hook, &p->oob);
  // Registered once the engine, and for instance 0 the out-of-band source, is open, because
  // carrying out a notification uses both.
  psip_engine_register_callback(p->engine, SI_NOTIFY_ALL, psip_engine_callback, p, nullptr);
  if (p->index == 0) si_oob_register_callback(p->oob, SI_NOTIFY_ALL, psip_oob_callback, p);
  bool running = true;
  while (running) {
    uint32_t stamp = 0, event = 0, length = 0;
    void* payload = nullptr;
    if (Ace_WaitForEvent(p->handle, &stamp, &event, &length, &payload, -1) != 0) continue;
    if (event == kPodSiTable) {
      if (p->index == 1) {
        VyrCore_DebugPrint("OOB data not expected for pure inband PSIP instance");
      } else if (payload && length >= 12) {
        const auto* w = static_cast<const uint32_t*>(payload);
        si_oob_table_received(p->oob, *static_cast<const uint16_t*>(payload), w[2], w[1]);
      }
    } else if (event == PSIP_EVENT_REQUEST && length == sizeof(PsipRequest) && payload) {
      // The request is carried out from a copy: a thread cancelled on its
      // way holds no block of the queue.
      PsipRequest r;
      std::memcpy(&r, payload, sizeof r);
      VyrCore_MemFree(payload);
      carry_out(p, r, &running);
      if (!running) break;  // the terminate request is answered once the thread is done
      // Notifications have no caller waiting. Setting the event for one would wake whoever is
      // waiting for another request, who would then read an answer not yet written.
      if (r.code != kNotify && r.code != kOobNotify) VyrCore_EventSet(p->response);
      continue;
    }
    if (payload) VyrCore_MemFree(payload);
  }
  DMX_Close(p->dmx);
  p->dmx = 0;
  // The engine's notifications that came after the terminate request carry
  // records of the engine's: with no section delivered any more, they are
  // freed here (the queue's close frees only the requests' copies).
  for (;;) {
    uint32_t stamp = 0, event = 0, length = 0;
    void* payload = nullptr;
    // With a wait of 0 the loop ends as soon as the queue is empty. Requests of callers found here
    // are only freed, not carried out, since the engine is already closed.
    if (Ace_WaitForEvent(p->handle, &stamp, &event, &length, &payload, 0) != 0) break;
    if (event == PSIP_EVENT_REQUEST && length == sizeof(PsipRequest) && payload) {
      PsipRequest r;
      std::memcpy(&r, payload, sizeof r);
      if (r.code == kNotify || r.code == kOobNotify) free_payload(r.word[0], as_pointer(r.word[2]));
      if (r.code == kOobNotify && r.word[3]) VyrCore_MemFree(as_pointer(r.word[3]));
    }
    if (payload) VyrCore_MemFree(payload);
  }
  // Nothing is left to do when PSIP_Terminate hears the answer: it never
  // cancels the thread half-way through the close.
  VyrCore_EventSet(p->response);
}

}  // namespace

// ---- Entries --------------------------------------------------------------------------------------

int32_t PSIP_Initialize(uint32_t* handle, int32_t instance) {
  if (!handle) return PSIP_ERROR_BAD_HANDLE;
  if (g_first_use) {
    g_psip[0].state = g_psip[1].state = PSIP_STATE_FREE;
    g_first_use = 0;
  }
  if (instance != 0 && instance != 1) {
    *handle = 0xFFFFFFFFu;
    return PSIP_ERROR_BAD_INSTANCE;
  }
  PsipInstance* p = &g_psip[instance];
  // An entry is taken from PSIP_Initialize until PSIP_Terminate sets it free again, whether or not
  // it is acquiring.
  if (p->state != PSIP_STATE_FREE) {
    *handle = 0xFFFFFFFFu;
    return PSIP_ERROR_IN_USE;
  }
  *p = {};
  // Instance 0 gives 0x0008 and instance 1 gives 0x0108.
  p->handle = static_cast<uint32_t>(instance) << 8 | PSIP_MODULE_ID;
  *handle = p->handle;
  p->index = instance;
  p->valid = 1;
  p->state = PSIP_STATE_STANDBY;
  // Only instance 0 takes tables out of band.
  uint32_t item = 0;
  if (instance == 0) nvs_agent_get_item(p->handle, kSourceItem, &item);
  p->mode = item == 1 ? 2 : 0;
  const int r = Ace_OpenEventQueue(p->handle, &p->queue);
  // The entry is given back whole, so that a later PSIP_Initialize can try again. Nothing else has
  // been created at this point.
  if (r != 0) {
    *handle = 0xFFFFFFFFu;
    p->valid = 0;
    p->state = PSIP_STATE_FREE;
    return r;
  }
  // The mutex and the event must exist before the thread, which may set the event, and before any
  // caller can post a request.
  p->api_mutex = VyrCore_MutexCreate(0);
  p->response = VyrCore_EventCreate(0, 0);
  p->thread = VyrCore_TaskCreate(psip_thread, p, VYRCORE_PRIO_40);
  return 0;
}

int32_t PSIP_Terminate(uint32_t handle) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  // The result is not looked at: whether the thread answered or the 5 s ran out, the instance is
  // taken down below.
  request(p, make(kTerminate), kTerminateTicks);
  // Joins the thread, which has answered at its very end, or cancels one
  // that did not answer in time.
  if (p->thread) VyrCore_TaskDelete(p->thread);
  // Comes after the thread is gone, since the thread waits on this queue and drains it at its end.
  Ace_CloseEventQueue(p->handle);
  VyrCore_EventDelete(p->response);
  p->response = 0;
  p->thread = nullptr;
  // From here instance_of refuses the handle, and the free state allows a new PSIP_Initialize.
  p->valid = 0;
  p->state = PSIP_STATE_FREE;
  VyrCore_MutexDelete(p->api_mutex);
  p->api_mutex = 0;
  return 0;
}

int32_t PSIP_Configure(uint32_t handle, ACE_DIGITAL_SOURCE_SETTINGS settings, PSIP_PIPE pipe) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  PsipRequest r = make(kConfigure);
  std::memcpy(r.word, &settings, sizeof settings);
  r.word[11] = pipe;
  request(p, r);
  return 0;
}

int32_t PSIP_Standby(uint32_t handle, int32_t enable) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  request(p, make(kStandby, static_cast<uint32_t>(enable)));
  return 0;
}

int32_t PSIP_StartAcquisition(uint32_t handle, int32_t tune, int32_t vct_selection, uint16_t physical_channel) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  int32_t selection = vct_selection;
  // Selection 5, for example, is passed on as 2, while 1 stays 1. The engine start therefore never
  // sees 3, 4, 5 or 7 from here.
  if (selection == 3 || selection == 4 || selection == 5 || selection == 7) selection = 2;
  // Besides the engine's result this can be -1, when the request could not be posted or was not
  // answered.
  return request(p, make(kStart, static_cast<uint32_t>(tune), static_cast<uint32_t>(selection), physical_channel));
}

int32_t PSIP_StopAcquisition(uint32_t handle) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  request(p, make(kStop));
  return 0;
}

int32_t PSIP_Timeout(uint32_t handle, int32_t* timeout) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  VyrCore_DebugPrint("PSIP_Timeout\n");
  const int32_t answer = request(p, make(kTimeout));
  if (timeout) *timeout = answer;
  VyrCore_DebugPrint("PSIP_Timeout: extended timeout %d ms\n", static_cast<int>(answer));
  return 0;
}

int32_t PSIP_SetCurrentChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  request(p, make(kSetChannel, static_cast<uint32_t>(transaction), static_cast<uint32_t>(major),
                  static_cast<uint32_t>(minor)));
  return 0;
}

namespace {
// A query whose answer is a record the caller owns.
int32_t record_query(uint32_t handle, uint32_t code, void** out) {
  // A null record and an unanswered request look the same to the caller: *out becomes null and the
  // result is 27.
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  void* record = answered_record(p, make(code));
  if (out) *out = record;
  return record ? 0 : PSIP_ERROR_NO_RECORD;
}
}  // namespace

int32_t PSIP_GetProgramPIDs(uint32_t handle, void** record) { return record_query(handle, kProgram, record); }

int32_t PSIP_GetEventRatings(uint32_t handle, uint8_t* count, void** record) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  void* answer = answered_record(p, make(kRatings));
  if (record) *record = answer;
  // The count is the low byte of word 3. The result is 0 even without a record, so callers have to
  // look at the count or the record.
  if (count) *count = answer ? static_cast<uint8_t>(static_cast<const uint32_t*>(answer)[3]) : 0;
  return 0;
}

int32_t PSIP_GetCcServices(uint32_t handle, void** record) {
  const int32_t r = record_query(handle, kCcServices, record);
  if (r == PSIP_ERROR_NO_RECORD) VyrCore_DebugPrint("CC Services pointer is NULL...This should not happen.");
  return r;
}

int32_t PSIP_GetCurrentEventInformation(uint32_t handle, void** record) {
  return record_query(handle, kEventInfo, record);
}

int32_t PSIP_GetSystemTime(uint32_t handle, void** record) { return record_query(handle, kSystemTime, record); }

int32_t PSIP_Request12(uint32_t handle) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  // Has no effect in mode 2, where carry_out skips the request.
  request(p, make(kRrt));
  return 0;
}

int32_t PSIP_GetStatus(uint32_t handle, uint32_t* value1, uint32_t* value2) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  const auto* words = static_cast<const uint32_t*>(answered_record(p, make(kStatus)));
  if (value1) *value1 = words ? words[0] : 0;
  if (value2) *value2 = words ? words[1] : 0;
  return words ? 0 : PSIP_ERROR_NO_RECORD;
}

int32_t PSIP_ExitOutOfBand(uint32_t handle) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  // Changes something only in mode 2; the result is 0 either way. The change is complete when this
  // returns, because request waits for the thread.
  request(p, make(kExitOob));
  return 0;
}

int32_t PSIP_PODPresent(uint32_t handle, int32_t present) {
  PsipInstance* p = instance_of(handle);
  if (!p) return PSIP_ERROR_BAD_HANDLE;
  // The thread ignores this for instance 1, which has no out-of-band source, and the result is
  // still 0.
  request(p, make(kPodPresent, static_cast<uint32_t>(present)));
  return 0;
}

// Gives code outside the unnamed namespace the same checked lookup, with null for a handle that is
// not in use.
PsipInstance* psip_instance(uint32_t handle) { return instance_of(handle); }
