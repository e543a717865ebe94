// The event database's read side: events of a channel in a time window,
// the programme on the air, the event after or before another, the
// virtual channels with their own texts, and the caption services and
// advisory of the programme on the air. Answers are new heap blocks with
// their texts in the guide's language (settings item 8).
#include <cstring>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/EDM/edm_internal.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Buffer sizes must be multiples of 4, since fetch_text refuses others. An event query takes two
// buffers of this size, one for the description and one for the title.
constexpr uint32_t kTextBuffer = 4096;
constexpr uint32_t kChannelTextBuffer = 2048;
constexpr uint32_t kTitleMax = 255;  // the title's length field has 8 bits
constexpr uint32_t kGuideLanguageItem = 8;
constexpr uint32_t kMapProperty = 8;
constexpr int32_t kFirstMinor = -2;

// Rounds up to a multiple of 4, for instance 13 to 16, while 16 stays 16. Used for the texts
// inside an answer block, so that what follows them starts on a 4-byte boundary.
uint32_t align4(uint32_t n) { return (n + 3) & ~3u; }

// Takes the instance's database mutex for a query and runs the queue; the
// destructor runs the queue again and releases it.
class QueryLock {
 public:
  // The queue runs only when the mutex was taken. A caller must look at result() before it touches
  // the database, because construction itself reports no failure.
  explicit QueryLock(EdmInstance* inst) : inst_(inst), result_(edm_lock(inst->db_mutex, EDM_QUERY_LOCK)) {
    if (result_ == EDM_OK) edm_run_queue(inst_);
  }
  ~QueryLock() {
    if (result_ != EDM_OK) return;
    // Work that could not get the mutex while this query held it was queued; it is carried out
    // here, before the mutex is released. The answer has been built by then, as the destructor
    // runs after the return value is computed.
    edm_run_queue(inst_);
    edm_unlock(inst_->db_mutex);
  }
  int32_t result() const { return result_; }

 private:
  EdmInstance* inst_;
  int32_t result_;
};

// Leaves a terminated string of at most three letters. The buffer is cleared first, so it is an
// empty string if the settings item writes nothing.
void guide_language(const EdmInstance* inst, char language[4]) {
  std::memset(language, 0, 4);
  nvs_agent_get_item(inst->handle, kGuideLanguageItem, language);
  language[3] = 0;
}

// The text of the guide's language in `buffer` of `size` bytes; *length
// counts the terminating zero (0 for no text).
int32_t fetch_text(const ACE_MSS* text, const char* language, char* buffer, uint32_t size, uint32_t* length) {
  *length = 0;
  // The language must end within its 4 bytes. *length is already 0 at this point, so each failure
  // also reads as no text.
  if (strnlen(language, 4) >= 4 || size % 4 != 0) return EDM_ERR_NULL;
  // Goes in as the room in the buffer and comes back as the length of the text.
  uint32_t len = size;
  char used[4] = {};
  const int r = Ace_MssGetString(text, language, buffer, &len, used);
  if (r != 0) return r;
  *length = len;
  return EDM_OK;
}

// Resolves a query's channel: (0, 0) is the map's current channel (kept in
// the instance); the channel's source id comes from the map.
int32_t resolve(EdmInstance* inst, CmChannelKey* key, uint16_t* source_id) {
  const uint32_t cm = edm_cm_handle(inst);
  if (key->major == 0 && key->minor == 0) {
    if (CM_GetCurrentVirtualChannel(cm, key) != 0) return EDM_ERR_CHANNEL_UNKNOWN;
    // The caller's key now holds the real channel numbers, and later steps use them in place of
    // (0, 0).
    inst->current = *key;
  }
  uint16_t favourites = 0;
  CM_CHANNEL_DATA data{};
  const int32_t r = CM_GetVirtualChannelInfo(cm, key->major, key->minor, &favourites, &data, nullptr);
  if (r != 0) return r;
  *source_id = data.source_id;
  return EDM_OK;
}

// Resolves the channel and returns its database record, creating one when there is none. A channel
// the map knows therefore gets a record from being asked about, even if nothing was stored for it.
int32_t channel_of(EdmInstance* inst, CmChannelKey* key, EdmChannel** out) {
  uint16_t source = 0;
  const int32_t r = resolve(inst, key, &source);
  if (r != EDM_OK) return r;
  *out = edm_channel_get(inst, key->major, key->minor, source, true);
  return *out ? EDM_OK : EDM_ERR_CHANNEL_RECORD;
}

EDM_EXTENDED_TEXT* event_text(EdmChannel* ch, uint32_t key) {
  if (!ch->texts) return nullptr;
  for (EdmListNode* n = ch->texts->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    auto* t = static_cast<EDM_EXTENDED_TEXT*>(n->data);
    // The flag is tested as well as the key, so that a channel's own text is not taken for an
    // event's text when their keys are equal.
    if (t->event_key == key && t->channel_text == 0) return t;
  }
  return nullptr;
}

EDM_EXTENDED_TEXT* channel_text(EdmChannel* ch) {
  // A null channel is accepted, because EDM_GetMinorChannels passes on whatever edm_channel_get
  // returned.
  if (!ch || !ch->texts) return nullptr;
  for (EdmListNode* n = ch->texts->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    auto* t = static_cast<EDM_EXTENDED_TEXT*>(n->data);
    if (t->channel_text == 1) return t;
  }
  return nullptr;
}

void info_caption(const EDM_CC_SERVICE& from, EDM_INFO_CC_ENTRY* to) {
  // Clears the whole entry first, so the fields and padding not set below are zero.
  std::memset(to, 0, sizeof *to);
  to->digital = from.digital ? 1 : 0;
  // A digital service keeps its own number. A line-21 service gets 3 when its field flag is set,
  // else 1.
  to->service = from.digital ? from.service_number : (from.line21_field ? 3 : 1);
  std::memcpy(to->language, from.language, 3);
  to->easy_reader = from.easy_reader;
  to->wide_aspect = from.wide_aspect;
}

void info_rating(const EDM_RATING& from, EDM_INFO_RATING_ENTRY* to) {
  std::memset(to, 0, sizeof *to);
  to->region = from.region;
  to->dimension = from.dimension;
  to->value = from.value;
}

struct Texts {
  uint32_t description;  // lengths with the zero
  uint32_t title;
};

// Measures (out null) or writes one event's answer record; its size.
int32_t event_record(EdmChannel* ch, const EDM_EVENT* e, int32_t major, int32_t minor, const char* language,
                     char* scratch, EDM_EVENT_INFO* out, uint32_t* size) {
  // Called twice per event by build_events, first for the size and then to write, and both calls
  // take the same path to the size. `scratch` must hold two text buffers: the description goes
  // into the first, the title into the second, and both are copied out at the end.
  Texts t{};
  const EDM_EXTENDED_TEXT* text = event_text(ch, e->event_key);
  int32_t r = fetch_text(text ? text->text : nullptr, language, scratch, kTextBuffer, &t.description);
  // A missing text is not a failure: its length stays 0 and the record has no description. Other
  // errors end the query.
  if (r != EDM_OK && r != EDM_ERR_NOTHING) return r;
  // A count without an array is taken as 0, so the loops below never read through a null pointer.
  const uint32_t nc = e->cc ? e->cc_count : 0;
  const uint32_t nr = e->ratings.entries ? e->ratings.count : 0;
  char* title_scratch = scratch + kTextBuffer;
  r = fetch_text(e->title_present ? e->title : nullptr, language, title_scratch, kTextBuffer, &t.title);
  if (r != EDM_OK && r != EDM_ERR_NOTHING) return r;
  if (t.title > kTitleMax) {
    t.title = kTitleMax;
    // The length includes the zero, so a title of 300 bytes becomes 254 characters and a zero at
    // index 254.
    title_scratch[kTitleMax - 1] = 0;
  }
  *size = sizeof(EDM_EVENT_INFO) + nc * sizeof(EDM_INFO_CC_ENTRY) + align4(t.description) +
          nr * sizeof(EDM_INFO_RATING_ENTRY) + align4(t.title);
  if (!out) return EDM_OK;
  // Clearing the record leaves the pointer of each absent part null and zeroes the padding after
  // the texts.
  std::memset(out, 0, *size);
  out->major = major;
  out->minor = minor;
  out->source_id = static_cast<uint16_t>(e->source_id);
  out->event_key = e->event_key;
  tmw_gps_to_local_tm(e->start_time, &out->start);
  out->duration = e->duration;
  // The parts follow the header in the order captions, description, ratings, title. `at` moves on
  // by exactly what the size formula above counts for each part; the two must be changed together
  // or a later part would run past the block.
  auto* at = reinterpret_cast<uint8_t*>(out + 1);
  out->caption_count = static_cast<uint16_t>(nc);
  if (nc) {
    out->captions = reinterpret_cast<EDM_INFO_CC_ENTRY*>(at);
    for (uint32_t i = 0; i < nc; ++i) info_caption(e->cc[i], &out->captions[i]);
    at += nc * sizeof(EDM_INFO_CC_ENTRY);
  }
  // The language is set even when the event has no description.
  std::memcpy(out->description_language, language, 3);
  out->description_length = static_cast<uint16_t>(t.description);
  if (t.description) {
    out->description = reinterpret_cast<char*>(at);
    std::memcpy(at, scratch, t.description);
    at += align4(t.description);
  }
  out->rating_count = static_cast<uint16_t>(nr);
  if (nr) {
    out->ratings = reinterpret_cast<EDM_INFO_RATING_ENTRY*>(at);
    for (uint32_t i = 0; i < nr; ++i) info_rating(e->ratings.entries[i], &out->ratings[i]);
    at += nr * sizeof(EDM_INFO_RATING_ENTRY);
  }
  out->title_length = static_cast<uint8_t>(t.title);
  if (t.title) {
    out->title = reinterpret_cast<char*>(at);
    std::memcpy(at, title_scratch, t.title);
  }
  // The record's full size, which is also the distance to the next record in a block of several.
  out->size = static_cast<uint16_t>(*size);
  return EDM_OK;
}

// The answer block of a list of stored events (node data EDM_EVENT*).
int32_t build_events(EdmInstance* inst, EdmChannel* ch, EdmList* events, int32_t major, int32_t minor, uint16_t* count,
                     EDM_EVENT_INFO** first) {
  // An empty list is a success: the callers have already set count to 0 and the pointer to null.
  if (events->count == 0) return EDM_OK;
  char language[4];
  guide_language(inst, language);
  // One block serves for all events, as each record copies its texts out before the next one is
  // read.
  auto* scratch = static_cast<char*>(VyrCore_MemAlloc(2 * kTextBuffer));
  if (!scratch) return EDM_ERR_NO_MEMORY;
  uint32_t total = 0;
  int32_t r = EDM_OK;
  // First pass: adds up the sizes so that the whole answer fits in one block. The database mutex
  // is held across both passes, which keeps the stored events and texts from changing between
  // them.
  for (EdmListNode* n = events->end[EDM_LIST_FORWARD]; n && r == EDM_OK; n = n->link[EDM_LIST_FORWARD]) {
    uint32_t size = 0;
    r = event_record(ch, static_cast<EDM_EVENT*>(n->data), major, minor, language, scratch, nullptr, &size);
    total += size;
  }
  uint8_t* block = nullptr;
  if (r == EDM_OK) {
    block = static_cast<uint8_t*>(VyrCore_MemAlloc(total));
    if (!block) r = EDM_ERR_NO_MEMORY;
  }
  uint32_t at = 0;
  // Second pass: writes the records back to back. Their inner pointers lead into the same block,
  // so freeing the block releases everything.
  for (EdmListNode* n = events->end[EDM_LIST_FORWARD]; n && r == EDM_OK; n = n->link[EDM_LIST_FORWARD]) {
    uint32_t size = 0;
    r = event_record(ch, static_cast<EDM_EVENT*>(n->data), major, minor, language, scratch,
                     reinterpret_cast<EDM_EVENT_INFO*>(block + at), &size);
    at += size;
  }
  VyrCore_MemFree(scratch);
  if (r != EDM_OK) {
    edm_free(block);
    return r;
  }
  *count = static_cast<uint16_t>(events->count);
  *first = reinterpret_cast<EDM_EVENT_INFO*>(block);
  return EDM_OK;
}

// The window query into a temporary list.
int32_t window(EdmChannel* ch, int32_t major, int32_t minor, uint32_t s, uint32_t n, uint32_t m, EdmList** out) {
  *out = nullptr;
  if (!ch->events) return EDM_ERR_NOTHING;
  // A plain list: its nodes point at the stored events, so destroying it leaves the events alone.
  if (edm_list_create(out, 0) != EDM_LIST_OK) return EDM_ERR_TEMP_LIST;
  // The times are 64-bit here, so the sums below cannot wrap around.
  const uint64_t t = s ? s : edm_gps_now_with_offset();
  // Cuts the window at the largest 32-bit time. With t = 0xFFFFFFF0 and n = 100 the span is 15 and
  // the window ends at 0xFFFFFFFF.
  const uint64_t span = n < 0xFFFFFFFFu - t ? n : 0xFFFFFFFFu - t;
  const uint64_t last = t + span;  // one past the window's last second
  uint32_t matches = 0;
  for (EdmListNode* node = ch->events->end[EDM_LIST_FORWARD]; node; node = node->link[EDM_LIST_FORWARD]) {
    auto* e = static_cast<EDM_EVENT*>(node->data);
    // Shortens the stored event itself when its end would pass the largest 32-bit time, so code
    // that later adds the two fields gets no overflow.
    if (e->duration > 0xFFFFFFFFu - e->start_time) e->duration = 0xFFFFFFFFu - e->start_time;
    // The end is exclusive in both tests. For t = 1000 and n = 600, an event from 400 lasting 600
    // seconds has ended and does not match, one starting at 1599 does, and one starting at 1600
    // does not.
    const bool covers = e->start_time <= t && t < static_cast<uint64_t>(e->start_time) + e->duration;
    const bool starts = e->start_time >= t && e->start_time < last;
    if (!covers && !starts) continue;
    // The stored event takes on the numbers it was asked under, and this change outlasts the
    // query.
    e->major = major;
    e->minor = minor;
    if (edm_list_append(*out, nullptr, e, 0) != EDM_LIST_OK) {
      edm_list_destroy(*out);
      *out = nullptr;
      return EDM_ERR_TEMP_LIST;
    }
    ++matches;
    // The limit is tested after the match is added, so an m of 0 still gives one event. The list
    // is in order of start time, so the matches kept are the earliest ones.
    if (s == 0 || matches >= m) break;
  }
  return EDM_OK;
}

EDM_EVENT* first_of(EdmList* list) {
  return list && list->end[EDM_LIST_FORWARD] ? static_cast<EDM_EVENT*>(list->end[EDM_LIST_FORWARD]->data) : nullptr;
}

int32_t events_build(EdmInstance* inst, CmChannelKey key, uint32_t start, uint32_t length, uint32_t max,
                     uint16_t* count, EDM_EVENT_INFO** first) {
  EdmChannel* ch = nullptr;
  int32_t r = channel_of(inst, &key, &ch);
  if (r != EDM_OK) return r;
  // A length of 0 means everything from the start on. This must come before the next line: start 0
  // with length 0 becomes 0xFFFFFFFF here and so passes the test for 1800.
  if (length == 0) length = 0xFFFFFFFFu - start;
  // A start of 0 would make window() stop at its first match. From 1800 seconds on it is replaced
  // by the present time, so that up to `max` events are found; a shorter length keeps 0 and gives
  // one event.
  if (start == 0 && length >= 1800) start = edm_gps_now_with_offset();
  EdmList* found = nullptr;
  // A window of a single second asks for one event, whatever the caller's limit.
  r = window(ch, key.major, key.minor, start, length, length == 1 ? 1 : max, &found);
  if (r != EDM_OK) return r;
  r = build_events(inst, ch, found, key.major, key.minor, count, first);
  edm_list_destroy(found);
  return r;
}

// A new EDM_CHANNEL_INFO of a channel, with its own text when it has one.
int32_t channel_record(EdmInstance* inst, EdmChannel* ch, int32_t major, int32_t minor, uint16_t source_id,
                       uint32_t buffer_size, char* scratch, uint8_t* out, uint32_t* size) {
  char language[4];
  guide_language(inst, language);
  uint32_t length = 0;
  const EDM_EXTENDED_TEXT* t = channel_text(ch);
  if (t) {
    const int32_t r = fetch_text(t->text, language, scratch, buffer_size, &length);
    if (r != EDM_OK && r != EDM_ERR_NOTHING) return r;
    // A length of 1 is just the terminating zero.
    if (length <= 1) length = 0;  // an empty text gives the bare header
  }
  *size = sizeof(EDM_CHANNEL_INFO) + align4(length);
  // Measuring stops here; the caller allocates *size bytes and calls again with the block.
  if (!out) return EDM_OK;
  std::memset(out, 0, *size);
  auto* info = reinterpret_cast<EDM_CHANNEL_INFO*>(out);
  info->major = major;
  info->minor = minor;
  info->source_id = source_id;
  if (length) {
    std::memcpy(info->language, language, 3);
    info->length = static_cast<uint16_t>(length);
    // The text lies directly behind the header, in the same block.
    info->text = reinterpret_cast<char*>(info + 1);
    std::memcpy(info->text, scratch, length);
  }
  info->size = static_cast<uint16_t>(*size);
  return EDM_OK;
}

int32_t one_channel(EdmInstance* inst, CmChannelKey key, uint16_t* count, EDM_CHANNEL_INFO** info) {
  EdmChannel* ch = nullptr;
  // `key` is a copy, and a (0, 0) in it is replaced by the real numbers, which the answer then
  // shows.
  int32_t r = channel_of(inst, &key, &ch);
  if (r != EDM_OK) return r;
  auto* scratch = static_cast<char*>(VyrCore_MemAlloc(kChannelTextBuffer));
  if (!scratch) return EDM_ERR_NO_MEMORY;
  uint32_t size = 0;
  // Measured first and written afterwards with the same buffer, which is filled anew by the second
  // call.
  r = channel_record(inst, ch, key.major, key.minor, ch->source_id, kChannelTextBuffer, scratch, nullptr, &size);
  uint8_t* block = r == EDM_OK ? static_cast<uint8_t*>(VyrCore_MemAlloc(size)) : nullptr;
  if (r == EDM_OK && !block) r = EDM_ERR_NO_MEMORY;
  if (r == EDM_OK)
    r = channel_record(inst, ch, key.major, key.minor, ch->source_id, kChannelTextBuffer, scratch, block, &size);
  VyrCore_MemFree(scratch);
  if (r != EDM_OK) {
    // On failure the block may still be null, or allocated but not completely written; neither
    // reaches the caller.
    edm_free(block);
    return r;
  }
  *count = 1;
  *info = reinterpret_cast<EDM_CHANNEL_INFO*>(block);
  return EDM_OK;
}

// The map's next (forward) or previous channel of `from`.
int32_t map_step(EdmInstance* inst, const CmChannelKey* from, bool forward, CmChannelKey* out) {
  const uint32_t cm = edm_cm_handle(inst);
  auto step = [&](int32_t major, int32_t minor, CmChannelKey* key) {
    return forward ? CM_GetNextVirtualChannelByProperty(cm, 0, major, minor, key, kMapProperty, 0, 0)
                   : CM_GetPreviousVirtualChannelByProperty(cm, 0, major, minor, key, kMapProperty, 0, 0);
  };
  // A null pointer, (0, 0) and (-1, -1) all mean that there is no starting channel. In the other
  // queries (0, 0) stands for the current channel.
  const bool none = !from || (from->major == 0 && from->minor == 0) || (from->major == -1 && from->minor == -1);
  if (none) {
    if (forward) return step(-1, -1, out) == 0 ? EDM_OK : EDM_ERR_CHANNEL_UNKNOWN;
    CmChannelKey before{};
    if (step(-1, -1, &before) != 0) return EDM_ERR_CHANNEL_UNKNOWN;
    // Going backward without a start takes two steps: the channel found from (-1, -1) is the start
    // of the second step, and the answer is the one before it.
    return step(before.major, before.minor, out) == 0 ? EDM_OK : EDM_ERR_CHANNEL_UNKNOWN;
  }
  uint16_t favourites = 0;
  CM_CHANNEL_DATA data{};
  // A start must be a channel the map knows; the data read here serves no other purpose.
  if (CM_GetVirtualChannelInfo(cm, from->major, from->minor, &favourites, &data, nullptr) != 0) {
    return EDM_ERR_CHANNEL_UNKNOWN;
  }
  return step(from->major, from->minor, out) == 0 ? EDM_OK : EDM_ERR_CHANNEL_UNKNOWN;
}

int32_t navigate(uint32_t handle, const CmChannelKey* from, bool forward, uint16_t* count, EDM_CHANNEL_INFO** info) {
  EdmInstance* inst = nullptr;
  int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK) return r;
  if (!count || !info) return EDM_ERR_NULL;
  *count = 0;
  *info = nullptr;
  // Held until the channel record is built, so the stored text cannot change while it is measured
  // and copied.
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  CmChannelKey key{};
  r = map_step(inst, from, forward, &key);
  if (r != EDM_OK) return r;
  return one_channel(inst, key, count, info);
}

// The common start of a query: 0 with the instance, or the answer.
int32_t query_start(uint32_t handle, bool level, EdmInstance** inst) {
  const int32_t r = edm_check(handle, inst);
  if (r != EDM_OK) return r;
  // At level 0 the event queries answer that there is nothing, without waiting for the mutex. The
  // channel queries call edm_check directly and work at each level.
  if (level && edm_level() == 0) return EDM_ERR_NOTHING;
  return EDM_OK;
}

// The programme on the air for its caption services or ratings.
int32_t on_air_list(uint32_t handle, const CmChannelKey* channel, bool captions, uint16_t* count,
                    EDM_SERVICE_LIST** list) {
  EdmInstance* inst = nullptr;
  if (!channel || !count || !list) return EDM_ERR_NULL;
  *count = 0;
  *list = nullptr;
  int32_t r = query_start(handle, true, &inst);
  if (r != EDM_OK) return r;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  CmChannelKey key = *channel;
  EdmChannel* ch = nullptr;
  r = channel_of(inst, &key, &ch);
  if (r != EDM_OK) return r;
  EdmList* found = nullptr;
  const EDM_EVENT* e = nullptr;
  // A failed window query is not an error here: `e` stays null and the pending data below gets its
  // turn.
  if (window(ch, key.major, key.minor, edm_gps_now(), 1, 1, &found) == EDM_OK) e = first_of(found);
  uint32_t n = 0;
  uint32_t source = 0, event_key = 0;
  const EDM_CC_SERVICE* cc = nullptr;
  const EDM_RATING* ratings = nullptr;
  if (e) {
    source = e->source_id;
    event_key = e->event_key;
    if (captions) {
      cc = e->cc;
      // The event on the air decides by itself. If it has no captions the answer is empty, and the
      // pending ones are not consulted.
      n = cc ? e->cc_count : 0;
    } else {
      ratings = e->ratings.entries;
      n = ratings ? e->ratings.count : 0;
    }
  } else if (captions && inst->pending_cc && inst->pending_cc->major == key.major &&
             inst->pending_cc->minor == key.minor) {
    cc = inst->pending_cc->entries;
    // The count is limited to the size of the entries array before it is used for copying.
    n = inst->pending_cc->count < EDM_CC_SERVICES_MAX ? inst->pending_cc->count : EDM_CC_SERVICES_MAX;
    source = ch->source_id;
  } else if (!captions && inst->pending_ratings && inst->pending_ratings->major == key.major &&
             inst->pending_ratings->minor == key.minor) {
    ratings = inst->pending_ratings->entries;
    n = ratings ? inst->pending_ratings->count : 0;
    source = ch->source_id;
  }
  // With no entries the result is still success, with a count of 0 and a null list.
  if (n > 0) {
    const uint32_t entry = captions ? sizeof(EDM_INFO_CC_ENTRY) : sizeof(EDM_INFO_RATING_ENTRY);
    const uint32_t size = sizeof(EDM_SERVICE_LIST) + n * entry;
    auto* out = static_cast<EDM_SERVICE_LIST*>(VyrCore_MemAlloc(size));
    if (!out) {
      r = EDM_ERR_NO_MEMORY;
    } else {
      std::memset(out, 0, size);
      out->major = key.major;
      out->minor = key.minor;
      out->source_id = source;
      out->event_key = event_key;
      out->count = static_cast<uint16_t>(n);
      // The entries follow the header in the same block, so one free releases both. Their type
      // depends on `captions`, and the reader must know which of the two was asked for.
      out->entries = out + 1;
      for (uint32_t i = 0; i < n; ++i) {
        if (captions) {
          info_caption(cc[i], static_cast<EDM_INFO_CC_ENTRY*>(out->entries) + i);
        } else {
          info_rating(ratings[i], static_cast<EDM_INFO_RATING_ENTRY*>(out->entries) + i);
        }
      }
      out->size = static_cast<uint16_t>(size);
      *count = static_cast<uint16_t>(n);
      *list = out;
    }
  }
  // Null if the window query failed. The event was still read through this list's node above, but
  // destroying the list does not free it.
  if (found) edm_list_destroy(found);
  return r;
}

int32_t event_step(uint32_t handle, const EDM_EVENT_INFO* from, bool forward, uint16_t* count, EDM_EVENT_INFO** out) {
  EdmInstance* inst = nullptr;
  if (!from || !count || !out) return EDM_ERR_NULL;
  *count = 0;
  *out = nullptr;
  int32_t r = query_start(handle, true, &inst);
  if (r != EDM_OK) return r;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  CmChannelKey key{from->major, from->minor};
  EdmChannel* ch = nullptr;
  r = channel_of(inst, &key, &ch);
  if (r != EDM_OK) return r;
  if (!ch->events) return EDM_ERR_NOTHING;
  const int32_t d = forward ? EDM_LIST_FORWARD : EDM_LIST_BACKWARD;
  EDM_EVENT* answer = nullptr;
  // Set once the given event has been met; the node after it is then the answer.
  bool passed = false;
  // Walks in the asked direction, so the same loop serves next and previous. It relies on event
  // keys rising along the list. With keys 10, 20, 30, forward from 20 gives 30 through `passed`.
  // If 25 is asked for and no longer stored, forward gives 30 and backward 20, the first key
  // beyond it.
  for (EdmListNode* n = ch->events->end[d]; n && !answer; n = n->link[d]) {
    auto* e = static_cast<EDM_EVENT*>(n->data);
    if (passed) {
      answer = e;
    } else if (e->event_key == from->event_key) {
      passed = true;
    } else if (forward ? e->event_key > from->event_key : e->event_key < from->event_key) {
      answer = e;
    }
  }
  // Also reached when the given event is the last one in that direction.
  if (!answer) return EDM_ERR_NOTHING;
  // build_events takes a list, so the single answer is wrapped in a temporary one that does not
  // own it.
  EdmList* one = nullptr;
  if (edm_list_create(&one, 0) != EDM_LIST_OK) return EDM_ERR_TEMP_LIST;
  r = edm_list_append(one, nullptr, answer, 0) == EDM_LIST_OK
          ? build_events(inst, ch, one, from->major, from->minor, count, out)
          : EDM_ERR_TEMP_LIST;
  edm_list_destroy(one);
  return r;
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------------------

int32_t EDM_GetEvents(uint32_t handle, const CmChannelKey* channel, uint32_t start, uint32_t length, uint32_t max_count,
                      uint16_t* count, EDM_EVENT_INFO** first) {
  if (!channel || !count || !first) return EDM_ERR_NULL;
  *count = 0;
  *first = nullptr;
  EdmInstance* inst = nullptr;
  const int32_t r = query_start(handle, true, &inst);
  if (r != EDM_OK) return r;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  return events_build(inst, *channel, start, length, max_count, count, first);
}

int32_t EDM_GetCurrentEvent(uint32_t handle, const CmChannelKey* channel, uint16_t* count, EDM_EVENT_INFO** first) {
  if (!channel || !count || !first) return EDM_ERR_NULL;
  *count = 0;
  *first = nullptr;
  EdmInstance* inst = nullptr;
  const int32_t r = query_start(handle, true, &inst);
  if (r != EDM_OK) return r;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  const uint32_t now = edm_gps_now();
  // A length of one second asks for the event that covers this moment or starts in it, and limits
  // the answer to one.
  return events_build(inst, *channel, now, 1, 1, count, first);
}

int32_t EDM_GetNextEvent(uint32_t handle, const EDM_EVENT_INFO* from, uint16_t* count, EDM_EVENT_INFO** next) {
  return event_step(handle, from, true, count, next);
}

int32_t EDM_GetPreviousEvent(uint32_t handle, const EDM_EVENT_INFO* from, uint16_t* count, EDM_EVENT_INFO** previous) {
  return event_step(handle, from, false, count, previous);
}

int32_t EDM_GetVirtualChannel(uint32_t handle, const CmChannelKey* channel, uint16_t* count, EDM_CHANNEL_INFO** info) {
  EdmInstance* inst = nullptr;
  const int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK) return r;
  if (!channel || !count || !info) return EDM_ERR_NULL;
  *count = 0;
  *info = nullptr;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  return one_channel(inst, *channel, count, info);
}

int32_t EDM_GetCurrentVirtualChannel(uint32_t handle, uint16_t* count, EDM_CHANNEL_INFO** info) {
  // (0, 0) makes resolve() ask the map for its current channel and keep it in the instance.
  const CmChannelKey current{0, 0};
  return EDM_GetVirtualChannel(handle, &current, count, info);
}

int32_t EDM_GetNextVirtualChannel(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                                  EDM_CHANNEL_INFO** info) {
  return navigate(handle, channel, true, count, info);
}

int32_t EDM_GetPreviousVirtualChannel(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                                      EDM_CHANNEL_INFO** info) {
  return navigate(handle, channel, false, count, info);
}

int32_t EDM_GetMinorChannels(uint32_t handle, CmChannelKey* channel, uint16_t* count, EDM_CHANNEL_INFO** info) {
  EdmInstance* inst = nullptr;
  int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK) return r;
  if (!channel || !count || !info) return EDM_ERR_NULL;
  *count = 0;
  *info = nullptr;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  const uint32_t cm = edm_cm_handle(inst);
  // Saved before the walk, which writes to the caller's key.
  const int32_t major = channel->major;
  auto* scratch = static_cast<char*>(VyrCore_MemAlloc(kTextBuffer));
  if (!scratch) return EDM_ERR_NO_MEMORY;
  // Two rounds: the sizes, then the records.
  uint8_t* block = nullptr;
  uint32_t total = 0;
  uint16_t n = 0;
  for (int round = 0; round < 2 && r == EDM_OK; ++round) {
    // The walk starts below every minor number of the major: the map takes
    // no minor below -2 (a one-part number), so it starts there, the
    // one-part channel itself first when the map has it.
    CmChannelKey key{major, kFirstMinor};
    uint32_t at = 0;
    n = 0;
    bool first = true;
    for (;;) {
      CmChannelKey next{};
      uint16_t fav = 0;
      CM_CHANNEL_DATA one{};
      // A step gives the channel after its start, so the one-part channel itself has to be looked
      // up directly. This is tried once per round; afterwards the walk goes by steps alone.
      if (first && CM_GetVirtualChannelInfo(cm, major, kFirstMinor, &fav, &one, nullptr) == 0) {
        next = key;
      } else if (CM_GetNextVirtualChannelByProperty(cm, 0, key.major, key.minor, &next, kMapProperty, 0, 0) != 0) {
        break;
      }
      first = false;
      // The map's walk runs on into other majors. For major 5 with 5-1 and 5-2, the step after 5-2
      // leaves the major and ends the round.
      if (next.major != major) break;
      key = next;
      // The caller's key is moved along with the walk and ends on the last minor number visited.
      channel->minor = key.minor;
      uint16_t favourites = 0;
      CM_CHANNEL_DATA data{};
      CM_GetVirtualChannelInfo(cm, key.major, key.minor, &favourites, &data, nullptr);
      // May return null, in which case channel_record writes a bare header with the numbers and
      // source id given here.
      EdmChannel* ch = edm_channel_get(inst, key.major, key.minor, data.source_id, true);
      uint32_t size = 0;
      r = channel_record(inst, ch, key.major, key.minor, data.source_id, kTextBuffer, scratch,
                         block ? block + at : nullptr, &size);
      if (r != EDM_OK) break;
      at += size;
      ++n;
    }
    if (round == 0) {
      total = at;
      if (n == 0) r = EDM_ERR_NOTHING;
      if (r == EDM_OK) {
        // Allocated between the rounds, once the total is known and at least one channel was
        // found.
        block = static_cast<uint8_t*>(VyrCore_MemAlloc(total));
        if (!block) r = EDM_ERR_NO_MEMORY;
      }
    }
  }
  VyrCore_MemFree(scratch);
  if (r != EDM_OK) {
    edm_free(block);
    return r;
  }
  *count = n;
  *info = reinterpret_cast<EDM_CHANNEL_INFO*>(block);
  return EDM_OK;
}

int32_t EDM_GetCcServices(uint32_t handle, const CmChannelKey* channel, EDM_CC_SERVICE* entries, uint32_t capacity,
                          uint32_t* count) {
  if (!channel || !entries || !count) return EDM_ERR_NULL;
  *count = 0;
  EdmInstance* inst = nullptr;
  int32_t r = query_start(handle, true, &inst);
  if (r != EDM_OK) return r;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  CmChannelKey key = *channel;
  uint16_t source = 0;
  r = resolve(inst, &key, &source);
  if (r != EDM_OK) return r;
  // Does not create a record, unlike the other event queries; a channel without one gives
  // EDM_ERR_LIST.
  EdmChannel* ch = edm_channel_get(inst, key.major, key.minor, source, false);
  if (!ch) return EDM_ERR_LIST;
  if (!ch->events) return EDM_ERR_NOTHING;
  // Only the first entry is cleared, and with a capacity of 0 nothing is written at all. The
  // caller must go by *count and not by the contents.
  if (capacity) std::memset(entries, 0, sizeof *entries);
  const uint32_t now = edm_gps_now();
  for (EdmListNode* n = ch->events->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    const auto* e = static_cast<const EDM_EVENT*>(n->data);
    // Events are in order of start time, so no later one can be on the air either.
    if (e->start_time > now) break;
    // The sum is made in 64 bits so that a long duration cannot wrap around. An event on the air
    // without captions does not end the search.
    if (static_cast<uint64_t>(now) < static_cast<uint64_t>(e->start_time) + e->duration && e->cc) {
      // Entries beyond the caller's capacity are dropped, and *count tells how many were copied,
      // not how many exist.
      const uint32_t copied = e->cc_count < capacity ? e->cc_count : capacity;
      std::memcpy(entries, e->cc, copied * sizeof(EDM_CC_SERVICE));
      *count = copied;
      break;
    }
  }
  return EDM_OK;
}

int32_t EDM_GetCurrentCcServices(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                                 EDM_SERVICE_LIST** services) {
  return on_air_list(handle, channel, true, count, services);
}

int32_t EDM_GetCurrentRatings(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                              EDM_SERVICE_LIST** ratings) {
  return on_air_list(handle, channel, false, count, ratings);
}

int32_t EDM_GetEventSequenceNumber(uint32_t handle, const CmChannelKey* channel, uint32_t length, uint32_t* found,
                                   EDM_EVENT** event, EDM_EXTENDED_TEXT** text) {
  if (!channel || !found || !event) return EDM_ERR_NULL;
  *found = 0;
  *event = nullptr;
  if (text) *text = nullptr;
  EdmInstance* inst = nullptr;
  int32_t r = query_start(handle, true, &inst);
  if (r != EDM_OK) return r;
  QueryLock lock(inst);
  if (lock.result() != EDM_OK) return lock.result();
  CmChannelKey key = *channel;
  EdmChannel* ch = nullptr;
  r = channel_of(inst, &key, &ch);
  if (r != EDM_OK) return r;
  EdmList* list = nullptr;
  // Starts at a fixed, non-zero second, so window() does not put the present time in its place,
  // and it stops after one match.
  r = window(ch, key.major, key.minor, 65535, length, 1, &list);
  if (r != EDM_OK) return r;
  if (EDM_EVENT* e = first_of(list)) {
    *found = 1;
    *event = e;
    if (text) *text = event_text(ch, e->event_key);
  }
  edm_list_destroy(list);
  return EDM_OK;
}

// ---- Fixed starts of the channel navigation ------------------------------------------------------

int32_t edm_get_next_major_channel(uint32_t handle, CmChannelKey channel, uint16_t* count, EDM_CHANNEL_INFO** info) {
  // The key was passed by value, so changing it does not touch the caller's channel.
  channel.minor = 1000;
  return EDM_GetNextVirtualChannel(handle, &channel, count, info);
}

int32_t edm_get_previous_major_channel(uint32_t handle, CmChannelKey channel, uint16_t* count,
                                       EDM_CHANNEL_INFO** info) {
  channel.minor = 0;
  return EDM_GetPreviousVirtualChannel(handle, &channel, count, info);
}

int32_t edm_get_first_channel(uint32_t handle, uint16_t* count, EDM_CHANNEL_INFO** info) {
  // For navigation (0, 0) means no starting channel, so the step begins at the map's edge and not
  // at the current channel.
  const CmChannelKey none{0, 0};
  return EDM_GetNextVirtualChannel(handle, &none, count, info);
}

int32_t edm_get_last_channel(uint32_t handle, uint16_t* count, EDM_CHANNEL_INFO** info) {
  const CmChannelKey none{0, 0};
  return EDM_GetPreviousVirtualChannel(handle, &none, count, info);
}

int32_t edm_get_time_request() { return tmw_get_time_request(); }

int32_t edm_events_in_window(EdmChannel* channel, int32_t major, int32_t minor, uint32_t s, uint32_t n, uint32_t m,
                             EDM_EVENT** found, uint32_t capacity, uint32_t* count) {
  *count = 0;
  EdmList* list = nullptr;
  const int32_t r = window(channel, major, minor, s, n, m, &list);
  if (r != EDM_OK) return r;
  for (EdmListNode* node = list->end[EDM_LIST_FORWARD]; node; node = node->link[EDM_LIST_FORWARD]) {
    // Matches beyond the capacity are still counted, so a *count above it tells the caller that
    // the array was too small. With a capacity of 2 and 5 matches, two are stored and *count is 5.
    if (*count < capacity) found[*count] = static_cast<EDM_EVENT*>(node->data);
    ++*count;
  }
  // Frees the temporary nodes only; the event pointers in `found` go on pointing at stored
  // records.
  edm_list_destroy(list);
  return EDM_OK;
}
