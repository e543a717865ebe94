// The event database's instances, level, locks, pending queue, stores,
// eviction, programme-on-air updates, clearing and clean-up thread.
#include <cstring>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/EDM/edm_internal.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Slot i holds the instance of index i + 1. EDM_Initialize fills a slot as its last step and
// EDM_Terminate empties it while holding both of the instance's mutexes.
EdmInstance* g_instances[EDM_MAX_INSTANCES];
// One level for all instances. At 0 the store and update entries free the record they are given
// and still return EDM_OK; at 1, the starting value, records are kept.
std::atomic<uint32_t> g_level{1};
VyrCore_TaskId g_thread = nullptr;
uint32_t g_stop = 0;  // events of the clean-up thread: stop, and stopped
uint32_t g_done = 0;
// Counts finished rounds over the instances; a round cut short by a stop is not counted.
std::atomic<uint32_t> g_sweeps{0};

// Waits are given in units of 10 ms, hence the division by 10 where this is used: 1800000 / 10 =
// 180000 units, which is half an hour. edm_sweep also uses it, in seconds, as the step by which a
// channel ages.
constexpr uint32_t kCleanupMs = 1800000;
constexpr uint32_t kBetweenInstancesMs = 4000;
// One second less than 72 hours (72 * 3600 = 259200). An age grows by 1800 a sweep, so the test
// "greater than 259199" first holds at the 144th sweep in a row, when the age is exactly 259200.
constexpr uint32_t kChannelTextHours72 = 259199;
constexpr uint32_t kNextWindow = 60;

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
uint32_t align4(uint32_t n) { return (n + 3) & ~3u; }

// The sum is taken in 64 bits because a large `size` added to the list bytes in 32 bits could wrap
// to a small number and pass. A total equal to the limit still fits.
bool over_limit(uint32_t size) {
  const uint64_t total = static_cast<uint64_t>(edm_list_bytes()) + size;
  return total > EDM_LIMIT_BYTES;
}

int32_t list_error(int32_t r) { return r == EDM_LIST_NO_MEMORY ? EDM_ERR_NO_MEMORY : EDM_ERR_LIST; }

// The node of a text of `key` in the channel's text list.
EdmListNode* text_node(EdmChannel* ch, uint32_t key) {
  if (!ch->texts) return nullptr;
  for (EdmListNode* n = ch->texts->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    if (static_cast<EDM_EXTENDED_TEXT*>(n->data)->event_key == key) return n;
  }
  return nullptr;
}

// Removes the first text with the key and does nothing when the channel has no such text or no
// text list at all.
void delete_text_of(EdmChannel* ch, uint32_t key) {
  if (EdmListNode* n = text_node(ch, key)) edm_list_delete(ch->texts, n);
}

// The key is read before the node goes, because the list owns the event and the record cannot be
// read after the delete. `with_text` is false when the event is about to be replaced by the same
// one, whose text must survive.
void delete_event(EdmChannel* ch, EdmListNode* node, bool with_text) {
  const uint32_t key = static_cast<EDM_EVENT*>(node->data)->event_key;
  edm_list_delete(ch->events, node);
  if (with_text) delete_text_of(ch, key);
}

// Both ends count: an event starting at 1000 with duration 600 is on the air from 1000 up to and
// including 1600. The end is computed in 64 bits so that a late start plus a long duration does
// not wrap.
bool on_air(const EDM_EVENT* e, uint32_t now) {
  return e->start_time <= now && static_cast<uint64_t>(now) <= static_cast<uint64_t>(e->start_time) + e->duration;
}

// On the air now, or starting within 60 s either side of the end of the
// event on the air.
bool now_or_next(EdmChannel* ch, const EDM_EVENT* event) {
  const uint32_t now = edm_gps_now();
  if (on_air(event, now)) return true;
  if (!ch->events) return false;
  for (EdmListNode* n = ch->events->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    const auto* e = static_cast<const EDM_EVENT*>(n->data);
    if (e == event || !on_air(e, now)) continue;
    // Signed 64-bit values let the gap be negative. With an event on the air ending at 5000, a
    // start of 4940 gives -60 and 5060 gives 60, and both count as next; 5061 does not.
    const int64_t end = static_cast<int64_t>(e->start_time) + e->duration;
    const int64_t gap = static_cast<int64_t>(event->start_time) - end;
    if (gap >= -static_cast<int64_t>(kNextWindow) && gap <= static_cast<int64_t>(kNextWindow)) return true;
  }
  return false;
}

// Tells the TMW instance paired with this one that an event now or next on a channel has changed.
// The payload carries the channel numbers, the start as local broken-down time, and the duration.
void post_update(const EdmInstance* inst, int32_t major, int32_t minor, uint32_t start, uint32_t duration) {
  const uint32_t mw = handle_2_instance(inst->handle, ACE_MODULE_TMW);
  if (ACE_HANDLE_MODULE(mw) != ACE_MODULE_TMW) return;  // no engine of the path
  uint32_t payload[EDM_EPG_PAYLOAD / 4] = {};
  payload[0] = static_cast<uint32_t>(major);
  payload[1] = static_cast<uint32_t>(minor);
  struct tm local{};
  tmw_gps_to_local_tm(start, &local);
  std::memcpy(&payload[2], &local, sizeof local);
  payload[13] = duration;
  Ace_PostEvent(EDM_EVENT_UPDATED, mw, 0, sizeof payload, payload, nullptr, 0);
}

// ---- Eviction ------------------------------------------------------------------------

struct Candidate {
  EdmInstance* inst;
  EdmChannel* channel;
  EdmListNode* node;
  uint32_t start;
};

// Keeps the four latest events over `cands` (latest first).
void offer(Candidate* cands, uint32_t* n, const Candidate& c) {
  // With four held, a newcomer must start later than the last one, which it pushes out; a tie
  // leaves the array alone. Holding 900, 800, 700, 600, a start of 750 drops 600, moves 700 down
  // and leaves 900, 800, 750, 700. The array must have room for four.
  uint32_t at = *n;
  if (at == 4) {
    if (c.start <= cands[3].start) return;
    at = 3;
  } else {
    ++*n;
  }
  while (at > 0 && cands[at - 1].start < c.start) {
    cands[at] = cands[at - 1];
    --at;
  }
  cands[at] = c;
}

// Offers each stored event of the instance. The caller must hold the instance's database mutex,
// and `n` carries over between calls so that several instances compete for the same four places.
void collect(EdmInstance* inst, Candidate* cands, uint32_t* n) {
  for (EdmListNode* cn = inst->channels->end[EDM_LIST_FORWARD]; cn; cn = cn->link[EDM_LIST_FORWARD]) {
    auto* ch = static_cast<EdmChannel*>(cn->data);
    if (!ch->events) continue;
    for (EdmListNode* en = ch->events->end[EDM_LIST_FORWARD]; en; en = en->link[EDM_LIST_FORWARD]) {
      offer(cands, n, {inst, ch, en, static_cast<EDM_EVENT*>(en->data)->start_time});
    }
  }
}

// Makes room for `size` bytes by deleting the latest events of every
// instance. `event` or `text` is the record being stored (both null for
// other records). True when the store may go ahead.
bool edm_evict(EdmInstance* self, uint32_t size, const EDM_EVENT* event, const EDM_EXTENDED_TEXT* text) {
  // A pass deletes at most four events, so the loop gathers fresh candidates until the record
  // fits. Events and their texts are deleted, but channel records and the list objects stay, so a
  // caller's `ch` and its list pointers remain valid.
  while (over_limit(size)) {
    EdmInstance* locked[EDM_MAX_INSTANCES] = {};
    uint32_t nlocked = 0;
    bool all = true;
    for (uint32_t i = 1; i <= EDM_MAX_INSTANCES; ++i) {
      EdmInstance* other = edm_instance_at(i);
      // The caller already holds the mutex of `self`, so it is left out here and must not be
      // released by `release` either.
      if (!other || other == self) continue;
      if (edm_lock(other->db_mutex, EDM_EVICT_LOCK) != 0) {
        all = false;
        break;
      }
      locked[nlocked++] = other;
    }
    auto release = [&] {
      for (uint32_t i = 0; i < nlocked; ++i) edm_unlock(locked[i]->db_mutex);
    };
    if (!all) {  // another instance is busy: the store goes ahead
      release();
      return true;
    }
    // The mutexes of the other instances stay held from here to the release, since the candidates
    // point into their lists.
    Candidate cands[4];
    uint32_t n = 0;
    collect(self, cands, &n);
    for (uint32_t i = 0; i < nlocked; ++i) collect(locked[i], cands, &n);
    bool deleted = false;
    for (uint32_t i = 0; i < n && over_limit(size); ++i) {
      // An event being stored gives way itself when it starts no earlier than the latest one left.
      // With a latest stored start of 900, a new event at 950 is refused, while one at 850 causes
      // the event at 900 to be deleted.
      if (event && event->start_time >= cands[i].start) {
        release();
        return false;
      }
      const uint32_t key = static_cast<EDM_EVENT*>(cands[i].node->data)->event_key;
      delete_event(cands[i].channel, cands[i].node, true);
      deleted = true;
      // The event with the text's own key has just been evicted, so there is no point in storing
      // the text.
      if (text && text->event_key == key) {
        release();
        return false;
      }
    }
    release();
    // A pass that deleted nothing means there are no events left to give up; going round again
    // would never end.
    if (!deleted) return false;
  }
  return true;
}

// ---- Event and text insertion ---------------------------------------------------------------

int32_t edm_event_insert(EdmInstance* inst, EdmChannel* ch, EDM_EVENT* event, uint32_t size) {
  // Eviction comes before the walk because it can delete nodes of this very list. The channel's
  // event list must already exist. On an error the event still belongs to the caller, which has to
  // free it.
  if (over_limit(size) && !edm_evict(inst, size, event, nullptr)) return EDM_ERR_LIST;
  EdmList* list = ch->events;
  EdmListNode* n = list->end[EDM_LIST_FORWARD];
  // Keeps the list in ascending order of start with one event per start. Storing a start of 200
  // into 100, 200, 300 deletes the old 200, walks again from the front, stops at 300 and inserts
  // before it.
  while (n) {
    auto* e = static_cast<EDM_EVENT*>(n->data);
    if (e->start_time > event->start_time) break;
    if (e->start_time == event->start_time) {
      // The same event sent again keeps the text acquired for it.
      const bool unchanged = e->event_key == event->event_key && e->duration == event->duration;
      delete_event(ch, n, !unchanged);
      // The node under the cursor is gone, so its link cannot be followed; the walk begins again.
      n = list->end[EDM_LIST_FORWARD];
      continue;
    }
    n = n->link[EDM_LIST_FORWARD];
  }
  const int32_t r =
      n ? edm_list_insert_before(list, n, nullptr, event, size) : edm_list_append(list, nullptr, event, size);
  return r == EDM_LIST_OK ? EDM_OK : list_error(r);
}

int32_t edm_text_insert(EdmInstance* inst, EdmChannel* ch, EDM_EXTENDED_TEXT* text, uint32_t size) {
  // As with events, room is made before any node pointer is taken, because evicting an event also
  // deletes its text from a list like this one. On an error the caller keeps the text.
  if (over_limit(size) && !edm_evict(inst, size, nullptr, text)) return EDM_ERR_LIST;
  EdmList* list = ch->texts;
  EdmListNode* n = list->end[EDM_LIST_FORWARD];
  // Keeps the texts in ascending order of key. A text already stored under the same key is
  // deleted, so the newest one wins.
  while (n) {
    auto* t = static_cast<EDM_EXTENDED_TEXT*>(n->data);
    if (t->event_key > text->event_key) break;
    if (t->event_key == text->event_key) {
      edm_list_delete(list, n);
      n = list->end[EDM_LIST_FORWARD];
      continue;
    }
    n = n->link[EDM_LIST_FORWARD];
  }
  const int32_t r =
      n ? edm_list_insert_before(list, n, nullptr, text, size) : edm_list_append(list, nullptr, text, size);
  return r == EDM_LIST_OK ? EDM_OK : list_error(r);
}

// The channel must have an event list; callers test `ch->events` first.
EdmListNode* event_with_key(EdmChannel* ch, uint32_t key) {
  for (EdmListNode* n = ch->events->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    if (static_cast<EDM_EVENT*>(n->data)->event_key == key) return n;
  }
  return nullptr;
}

// The channel record itself stays, with both pointers null, so that a later store creates new
// lists instead of using destroyed ones.
void drop_channel_lists(EdmChannel* ch) {
  if (ch->events) edm_list_destroy(ch->events);
  if (ch->texts) edm_list_destroy(ch->texts);
  ch->events = ch->texts = nullptr;
}

// The queue owns its copies of the items but not the records they point to, so these are freed
// here, before the nodes are cleared or destroyed. The items are left with stale pointers, and the
// caller must drop them at once.
void free_queue_items(EdmList* queue) {
  for (EdmListNode* n = queue->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    edm_free(static_cast<EdmQueueItem*>(n->data)->record);
  }
}

void destroy_queue(EdmInstance* inst) {
  if (!inst->queue) return;
  free_queue_items(inst->queue);
  edm_list_destroy(inst->queue);
  inst->queue = nullptr;
}

// Caller holds the database mutex. The queue mutex is taken second, the same order as elsewhere;
// if it cannot be had, the queued records stay and are carried out by a later store.
void edm_db_clear(EdmInstance* inst) {
  EdmListNode* n = inst->channels->end[EDM_LIST_FORWARD];
  while (n) {
    EdmListNode* next = n->link[EDM_LIST_FORWARD];
    // A channel record holds plain pointers to its lists, so they must be destroyed before the
    // record that leads to them is deleted.
    drop_channel_lists(static_cast<EdmChannel*>(n->data));
    edm_list_delete(inst->channels, n);
    n = next;
  }
  if (inst->queue && edm_lock(inst->queue_mutex, EDM_QUEUE_LOCK) == 0) {
    free_queue_items(inst->queue);
    edm_list_clear(inst->queue);
    edm_unlock(inst->queue_mutex);
  }
}

// An instance holds at most one pending caption record, so a new one replaces the old whatever its
// channel. Passing null just frees it.
void replace_pending_cc(EdmInstance* inst, EDM_CC_SERVICES* record) {
  edm_free(inst->pending_cc);
  inst->pending_cc = record;
}

void replace_pending_ratings(EdmInstance* inst, EDM_RATINGS* record) {
  edm_free(inst->pending_ratings);
  inst->pending_ratings = record;
}

// A copy of `old` with `captions` or `ratings` (the other kept from `old`).
EDM_EVENT* rebuild_event(const EDM_EVENT* old, const EDM_CC_SERVICE* captions, uint32_t ncc, const EDM_RATINGS* ratings,
                         uint32_t* size) {
  const EDM_RATING* rating_entries = ratings ? ratings->entries : old->ratings.entries;
  const uint32_t nr = ratings ? ratings->count : old->ratings.count;
  const uint32_t title = old->title_present && old->title ? edm_text_bytes(old->title) : 0;
  // The whole event is one allocation: the structure, then the caption entries, the rating entries
  // and the title. One free therefore releases it all, and the order here must match the order in
  // which `at` advances below.
  const uint32_t total = sizeof(EDM_EVENT) + ncc * sizeof(EDM_CC_SERVICE) + nr * sizeof(EDM_RATING) + title;
  auto* e = static_cast<EDM_EVENT*>(VyrCore_MemAlloc(total));
  if (!e) return nullptr;
  std::memset(e, 0, total);
  // Key, start and duration are carried over unchanged, so edm_event_insert sees the rebuilt
  // record as the same event sent again and keeps its text.
  e->major = old->major;
  e->minor = old->minor;
  e->start_time = old->start_time;
  e->duration = old->duration;
  e->source_id = old->source_id;
  e->event_key = old->event_key;
  e->flags = EDM_EVENT_FLAG_CAPTIONS;
  auto* at = reinterpret_cast<uint8_t*>(e + 1);
  e->cc_count = ncc;
  e->cc = ncc ? reinterpret_cast<EDM_CC_SERVICE*>(at) : nullptr;
  if (ncc) std::memcpy(at, captions, ncc * sizeof(EDM_CC_SERVICE));
  at += ncc * sizeof(EDM_CC_SERVICE);
  e->ratings.major = ratings ? ratings->major : old->ratings.major;
  e->ratings.minor = ratings ? ratings->minor : old->ratings.minor;
  e->ratings.transaction = ratings ? ratings->transaction : old->ratings.transaction;
  e->ratings.count = nr;
  e->ratings.entries = nr ? reinterpret_cast<EDM_RATING*>(at) : nullptr;
  if (nr) std::memcpy(at, rating_entries, nr * sizeof(EDM_RATING));
  at += nr * sizeof(EDM_RATING);
  if (title) {
    e->title_present = 1;
    e->title = reinterpret_cast<ACE_MSS*>(at);
    // The title holds pointers into its own block, so a plain memcpy would leave the new event
    // pointing into the old one, which is freed when it is replaced.
    edm_copy_text(old->title, at);
  }
  *size = total;
  return e;
}

// The event of the channel on the air (a window of 10 s from now).
EDM_EVENT* current_event(EdmChannel* ch, int32_t major, int32_t minor, bool* has_list) {
  *has_list = ch && ch->events;
  if (!*has_list) return nullptr;
  EDM_EVENT* found = nullptr;
  uint32_t count = 0;
  if (edm_events_in_window(ch, major, minor, edm_gps_now(), 10, 1, &found, 1, &count) != 0 || count == 0) {
    return nullptr;
  }
  return found;
}

// Takes over `cc` on all paths: it is freed, or kept as the pending record. The caller must hold
// the database mutex.
int32_t edm_apply_cc_services(EdmInstance* inst, EDM_CC_SERVICES* cc) {
  if (cc->count == 0) {
    edm_free(cc);
    return EDM_OK;
  }
  // Entries beyond EDM_CC_SERVICES_MAX are dropped.
  const uint32_t ncc = cc->count < EDM_CC_SERVICES_MAX ? cc->count : EDM_CC_SERVICES_MAX;
  EdmChannel* ch = edm_channel_find(inst, cc->major, cc->minor);
  bool has_list = false;
  EDM_EVENT* e = current_event(ch, cc->major, cc->minor, &has_list);
  if (!e) {
    // Captions wait as pending just when the channel has no events yet. If it has a list but
    // nothing is on the air, they are discarded.
    if (!has_list) {
      replace_pending_cc(inst, cc);
    } else {
      edm_free(cc);
    }
    return EDM_OK;
  }
  // The entries lie inside the event's own block, so they can be overwritten only when no more are
  // needed than it holds. With three stored, an update of two is written in place and the count
  // lowered; an update of four needs a rebuilt event.
  if (e->cc_count >= ncc && e->cc) {
    std::memcpy(e->cc, cc->entries, ncc * sizeof(EDM_CC_SERVICE));
    e->cc_count = ncc;
    edm_free(cc);
    return EDM_OK;
  }
  uint32_t size = 0;
  EDM_EVENT* rebuilt = rebuild_event(e, cc->entries, ncc, nullptr, &size);
  // The entries have been copied into the new block by now, so the update can be freed whether or
  // not the rebuild succeeded.
  edm_free(cc);
  if (!rebuilt) return EDM_ERR_NO_MEMORY;
  return edm_store_event(inst, rebuilt, size);
}

// Follows the same path as the captions and likewise takes over its record, but ratings become
// pending whenever no event is found, even if the channel has a list.
int32_t edm_apply_ratings(EdmInstance* inst, EDM_RATINGS* ratings) {
  EdmChannel* ch = edm_channel_find(inst, ratings->major, ratings->minor);
  bool has_list = false;
  EDM_EVENT* e = current_event(ch, ratings->major, ratings->minor, &has_list);
  if (!e) {
    replace_pending_ratings(inst, ratings);
    return EDM_OK;
  }
  // A count of 0 is accepted here and empties the event's ratings, which is why a null entries
  // pointer is allowed in that case.
  if (e->ratings.count >= ratings->count && (e->ratings.entries || ratings->count == 0)) {
    if (ratings->count) std::memcpy(e->ratings.entries, ratings->entries, ratings->count * sizeof(EDM_RATING));
    e->ratings.count = ratings->count;
    edm_free(ratings);
    return EDM_OK;
  }
  uint32_t size = 0;
  // Passes the event's own captions as the source. They are still alive, since the old event is
  // not deleted before edm_store_event runs.
  EDM_EVENT* rebuilt = rebuild_event(e, e->cc, e->cc_count, ratings, &size);
  edm_free(ratings);
  if (!rebuilt) return EDM_ERR_NO_MEMORY;
  return edm_store_event(inst, rebuilt, size);
}

// Hands the queued record to the function that takes it over. Results are dropped, as the caller
// that queued the record returned long ago; a record of an unknown kind is freed.
void carry_out(EdmInstance* inst, const EdmQueueItem& item) {
  switch (item.kind) {
    case EDM_QUEUE_EVENT: edm_store_event(inst, static_cast<EDM_EVENT*>(item.record), item.size); break;
    case EDM_QUEUE_TEXT: edm_store_text(inst, static_cast<EDM_EXTENDED_TEXT*>(item.record), item.size); break;
    case EDM_QUEUE_CC: edm_apply_cc_services(inst, static_cast<EDM_CC_SERVICES*>(item.record)); break;
    case EDM_QUEUE_RATINGS: edm_apply_ratings(inst, static_cast<EDM_RATINGS*>(item.record)); break;
    default: edm_free(item.record); break;
  }
}

// A pending record of the channel gives way once the channel has an event
// on the air.
void settle_pending(EdmInstance* inst, const EDM_EVENT* event) {
  // Reads just the channel numbers of `event`, so a caller may pass an otherwise empty one.
  const bool cc =
      inst->pending_cc && inst->pending_cc->major == event->major && inst->pending_cc->minor == event->minor;
  const bool ratings = inst->pending_ratings && inst->pending_ratings->major == event->major &&
                       inst->pending_ratings->minor == event->minor;
  if (!cc && !ratings) return;
  EdmChannel* ch = edm_channel_find(inst, event->major, event->minor);
  EDM_EVENT* found = nullptr;
  uint32_t count = 0;
  if (!ch || edm_events_in_window(ch, event->major, event->minor, 0, 1, 1, &found, 1, &count) != 0 || count == 0) {
    return;
  }
  if (cc) replace_pending_cc(inst, nullptr);
  if (ratings) replace_pending_ratings(inst, nullptr);
}

// The clean-up thread waits on its stop event, so that the last instance's
// end stops it at once instead of cancelling it in the middle of a wait.
void edm_thread(void*) {
  for (;;) {
    // Only a wait that timed out is the half hour; a stop or a failed wait
    // ends the thread.
    if (VyrCore_EventWait(g_stop, 0, kCleanupMs / 10) != 1) break;
    bool first = true;
    bool stop = false;
    for (uint32_t i = 1; i <= EDM_MAX_INSTANCES && !stop; ++i) {
      if (!edm_instance_at(i)) continue;
      // Pauses 400 units (4 s) between two instances, but not before the first. The wait is on the
      // stop event, so a stop during the pause ends the round at once.
      if (!first && VyrCore_EventWait(g_stop, 0, kBetweenInstancesMs / 10) != 1) stop = true;
      first = false;
      // Looked up again because the instance may have been terminated during the pause.
      EdmInstance* inst = edm_instance_at(i);
      if (stop || !inst) continue;
      // The database mutex comes before the queue mutex, as in EDM_Terminate and
      // EDM_SetCurrentLevel. Taking them the other way round in one place could deadlock with the
      // rest.
      edm_lock(inst->db_mutex, EDM_WAIT);
      edm_lock(inst->queue_mutex, EDM_WAIT);
      edm_sweep(inst, edm_gps_now_with_offset());
      edm_unlock(inst->queue_mutex);
      edm_unlock(inst->db_mutex);
    }
    if (stop) break;
    g_sweeps.fetch_add(1);
  }
  // Must stay the thread's last use of the shared state: stop_thread deletes both events once this
  // is set.
  VyrCore_EventSet(g_done);
}

bool start_thread() {
  // Each step depends on the one before, so a failure falls through to the clean-up, which deletes
  // what was made and resets the handles to 0 for a later attempt.
  g_stop = VyrCore_EventCreate(0, 0);
  g_done = g_stop ? VyrCore_EventCreate(0, 0) : 0;
  if (g_done) g_thread = VyrCore_TaskCreate(edm_thread, nullptr, VYRCORE_PRIO_40);
  if (g_thread) return true;
  if (g_done) VyrCore_EventDelete(g_done);
  if (g_stop) VyrCore_EventDelete(g_stop);
  g_stop = g_done = 0;
  return false;
}

void stop_thread() {
  VyrCore_EventSet(g_stop);
  // Waits without limit for the thread to finish before the events it uses are deleted. The caller
  // must not hold an instance's mutex here, because the thread may be waiting for that mutex.
  VyrCore_EventWait(g_done, 1, -1);
  VyrCore_EventDelete(g_done);
  VyrCore_EventDelete(g_stop);
  g_stop = g_done = 0;
  g_thread = nullptr;
}

// True when an instance other than `except` is still registered, in which case the shared thread
// has to go on running.
bool thread_needed_by_others(const EdmInstance* except) {
  for (EdmInstance* inst : g_instances) {
    if (inst && inst != except) return true;
  }
  return false;
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------------

void edm_free(void* record) {
  if (record) VyrCore_MemFree(record);
}

uint32_t edm_level() { return g_level.load(); }

// Indices start at 1. Out of range gives null, just like an empty slot, so loops over the
// instances need a single test.
EdmInstance* edm_instance_at(uint32_t index) {
  return index >= 1 && index <= EDM_MAX_INSTANCES ? g_instances[index - 1] : nullptr;
}

int32_t edm_check(uint32_t handle, EdmInstance** out) {
  // The index is in bits 8 to 15 and the module in bits 0 to 7; the upper half is ignored. A
  // handle with 0x02 in the second byte means index 2, slot 1. An empty slot is reported before a
  // wrong module byte, and `out` is written on success alone.
  const uint32_t index = (handle & 0xFFFF) >> 8;
  if (index < 1 || index > EDM_MAX_INSTANCES) return EDM_ERR_INDEX;
  EdmInstance* inst = g_instances[index - 1];
  if (!inst) return EDM_ERR_NOT_INITIALISED;
  if ((handle & 0xFF) != ACE_MODULE_EDM) return EDM_ERR_HANDLE;
  *out = inst;
  return EDM_OK;
}

int32_t edm_lock(uint32_t mutex, EdmLockTries t) {
  int32_t tries = t.tries;
  // Repeating makes sense for a limited wait. With 0 (no wait) or -1 (wait without limit) a single
  // call is made, whatever number of tries was asked for.
  if (t.ticks == 0 || t.ticks == -1 || tries <= 0) tries = 1;
  for (int32_t i = 0; i < tries; ++i) {
    const int r = VyrCore_MutexLock(mutex, t.ticks);
    if (r == 0) return EDM_OK;
    // A result of 1 is a timeout and leads to the next try; any other failure ends the loop at
    // once.
    if (r != 1) return EDM_ERR_LOCK;
  }
  return t.ticks > 0 ? EDM_ERR_LOCK_TIMEOUT : EDM_ERR_LOCK;
}

void edm_unlock(uint32_t mutex) { VyrCore_MutexUnlock(mutex); }

uint32_t edm_gps_now() {
  TMW_SYSTEM_TIME now{};
  tmw_get_gps_time(&now);
  return now.gpsSeconds;
}

uint32_t edm_gps_now_with_offset() {
  TMW_SYSTEM_TIME now{};
  tmw_get_gps_time(&now);
  return now.gpsSeconds + now.gpsUtcOffset;
}

uint32_t edm_cm_handle(const EdmInstance* inst) { return handle_2_instance(inst->handle, ACE_MODULE_CM); }

// Gives the size of the block that edm_copy_text fills, and callers allocate by it. The two must
// add up the same parts with the same rounding, or the copy would run past its block.
uint32_t edm_text_bytes(const ACE_MSS* text) {
  if (!text) return 0;
  uint32_t n = sizeof(ACE_MSS) + text->strings * sizeof(ACE_MSS_STRING);
  for (uint32_t s = 0; s < text->strings; ++s) {
    const ACE_MSS_STRING& str = text->string[s];
    // Each string's segment array starts on a multiple of 4, since the bytes of the string before
    // it may end anywhere. If they end at offset 61, the next array starts at 64.
    n = align4(n) + str.segments * sizeof(ACE_MSS_SEGMENT);
    for (uint32_t g = 0; g < str.segments; ++g) n += str.segment[g].bytes;
  }
  return align4(n);
}

// Lays the text out as one block: the header, the array of strings, then for each string its
// segments followed by their bytes. `at` must be suitably aligned and have edm_text_bytes(text)
// bytes. Returns the length used, which is also left in the record's `unused` field.
uint32_t edm_copy_text(const ACE_MSS* text, void* at) {
  auto* base = static_cast<uint8_t*>(at);
  auto* rec = reinterpret_cast<ACE_MSS*>(base);
  auto* strings = reinterpret_cast<ACE_MSS_STRING*>(base + sizeof(ACE_MSS));
  uint32_t used = sizeof(ACE_MSS) + text->strings * sizeof(ACE_MSS_STRING);
  rec->strings = text->strings;
  rec->string = text->strings ? strings : nullptr;
  for (uint32_t s = 0; s < text->strings; ++s) {
    const ACE_MSS_STRING& from = text->string[s];
    ACE_MSS_STRING& to = strings[s];
    std::memcpy(to.language, from.language, sizeof to.language);
    to.segments = from.segments;
    used = align4(used);
    auto* segs = reinterpret_cast<ACE_MSS_SEGMENT*>(base + used);
    to.segment = from.segments ? segs : nullptr;
    used += from.segments * sizeof(ACE_MSS_SEGMENT);
    for (uint32_t g = 0; g < from.segments; ++g) {
      segs[g] = from.segment[g];
      std::memcpy(base + used, from.segment[g].data, from.segment[g].bytes);
      // The segment was copied with its old pointer; it is turned to the new bytes so that the
      // copy does not depend on the source's lifetime.
      segs[g].data = base + used;
      used += from.segment[g].bytes;
    }
  }
  used = align4(used);
  rec->unused = used;
  return used;
}

// Builds a text of one string with one 8-bit segment in the layout of edm_copy_text. The buffer
// needs the three headers plus `length` rounded up to 4, and `language` must have at least three
// bytes. No terminating zero is added; the length is in the segment.
uint32_t edm_put_text(void* at, const char* language, const char* text, uint32_t length) {
  auto* base = static_cast<uint8_t*>(at);
  auto* rec = reinterpret_cast<ACE_MSS*>(base);
  auto* str = reinterpret_cast<ACE_MSS_STRING*>(base + sizeof(ACE_MSS));
  auto* seg = reinterpret_cast<ACE_MSS_SEGMENT*>(base + sizeof(ACE_MSS) + sizeof(ACE_MSS_STRING));
  uint8_t* bytes = base + sizeof(ACE_MSS) + sizeof(ACE_MSS_STRING) + sizeof(ACE_MSS_SEGMENT);
  std::memcpy(bytes, text, length);
  std::memset(str->language, 0, sizeof str->language);
  std::memcpy(str->language, language, 3);
  str->segments = 1;
  str->segment = seg;
  seg->mode = ACE_MSS_MODE_8BIT;
  std::memset(seg->reserved, 0, sizeof seg->reserved);
  seg->bytes = length;
  seg->data = bytes;
  rec->strings = 1;
  rec->string = str;
  const uint32_t used = align4(static_cast<uint32_t>(bytes - base) + length);
  rec->unused = used;
  return used;
}

uint32_t edm_host_sweeps() { return g_sweeps.load(); }

// ---- Channel records ---------------------------------------------------------------------

EdmChannel* edm_channel_find(EdmInstance* inst, int32_t major, int32_t minor) {
  for (EdmListNode* n = inst->channels->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    auto* ch = static_cast<EdmChannel*>(n->data);
    if (ch->major == major && ch->minor == minor) return ch;
  }
  return nullptr;
}

EdmChannel* edm_channel_get(EdmInstance* inst, int32_t major, int32_t minor, uint16_t source_id, bool create) {
  EdmChannel* fallback = nullptr;
  const bool unknown = major == -1 && minor == -1;
  for (EdmListNode* n = inst->channels->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    auto* ch = static_cast<EdmChannel*>(n->data);
    // The source id must match first. Among those records an exact channel number wins; failing
    // that, the first record is taken where either side has the unknown number -1/-1. A record
    // stored as -1/-1 thus serves a request for 5/1 with the same source id.
    if (ch->source_id != source_id) continue;
    if (ch->major == major && ch->minor == minor) return ch;
    if (!fallback && (unknown || (ch->major == -1 && ch->minor == -1))) fallback = ch;
  }
  if (fallback || !create) return fallback;
  // Room is made before the walk below.
  if (over_limit(sizeof(EdmChannel)) && !edm_evict(inst, sizeof(EdmChannel), nullptr, nullptr)) return nullptr;
  auto* ch = static_cast<EdmChannel*>(VyrCore_MemAlloc(sizeof(EdmChannel)));
  if (!ch) return nullptr;
  std::memset(ch, 0, sizeof *ch);
  ch->source_id = source_id;
  ch->major = major;
  ch->minor = minor;
  // Channels are sorted by major * 1000 + minor: 5/1 gives 5001, 12/3 gives 12003, and the unknown
  // -1/-1 gives -1001 and comes first. 64 bits keep a large major from overflowing.
  const int64_t order = static_cast<int64_t>(major) * 1000 + minor;
  EdmListNode* n = inst->channels->end[EDM_LIST_FORWARD];
  while (n) {
    const auto* c = static_cast<EdmChannel*>(n->data);
    if (static_cast<int64_t>(c->major) * 1000 + c->minor > order) break;
    n = n->link[EDM_LIST_FORWARD];
  }
  const int32_t r = n ? edm_list_insert_before(inst->channels, n, nullptr, ch, sizeof *ch)
                      : edm_list_append(inst->channels, nullptr, ch, sizeof *ch);
  if (r != EDM_LIST_OK) {
    // The list did not take the record, so it is still ours to free.
    VyrCore_MemFree(ch);
    return nullptr;
  }
  return ch;
}

// ---- Stores ---------------------------------------------------------------------------------

int32_t edm_store_event(EdmInstance* inst, EDM_EVENT* event, uint32_t size) {
  int32_t analog = 0;
  // A channel that cannot be looked up is treated as not analog.
  if (CM_IsVirtualChannelAnalog(edm_cm_handle(inst), event->major, event->minor, &analog) != 0) analog = 0;
  EdmChannel* ch = edm_channel_get(inst, event->major, event->minor, static_cast<uint16_t>(event->source_id), true);
  if (!ch) {
    edm_free(event);
    return EDM_ERR_CHANNEL_RECORD;
  }
  if (!ch->events) {
    const int32_t r = edm_list_create(&ch->events, EDM_LIST_OWNS);
    if (r != EDM_LIST_OK) {
      edm_free(event);
      return list_error(r);
    }
  } else if (EdmListNode* old = event_with_key(ch, event->event_key)) {
    auto* stored = static_cast<EDM_EVENT*>(old->data);
    const bool changed = stored->start_time != event->start_time || stored->duration != event->duration;
    if (analog) {
      // On an analog channel, an event without a programme-given start does not displace a stored
      // one that has it and covers its start. With a stored start of 1000 and duration 600, a
      // start of 1599 is within the slot and is dropped with EDM_OK; 1600 is not.
      const bool slot_within =
          event->programme_given_start == 0 && stored->programme_given_start != 0 &&
          event->start_time >= stored->start_time &&
          static_cast<uint64_t>(event->start_time) + 1 <= static_cast<uint64_t>(stored->start_time) + stored->duration;
      if (slot_within) {
        edm_free(event);
        return EDM_OK;
      }
      if (changed) delete_event(ch, old, true);
    } else if (changed) {
      // edm_event_insert replaces events by start, not by key, so an event that moved would
      // otherwise be stored twice. An unchanged one is left for the insert, which finds it at the
      // same start and keeps its text.
      delete_event(ch, old, true);
    }
  }
  const int32_t r = edm_event_insert(inst, ch, event, size);
  if (r != EDM_OK) {
    edm_free(event);
    return r;
  }
  // The list stores the pointer itself, so the event can still be read after a successful insert.
  if (now_or_next(ch, event)) post_update(inst, event->major, event->minor, event->start_time, event->duration);
  return EDM_OK;
}

// Takes over `text` on success and on failure. A text may arrive before its event and is stored
// all the same; the update is then posted when the event comes, if that is now or next.
int32_t edm_store_text(EdmInstance* inst, EDM_EXTENDED_TEXT* text, uint32_t size) {
  EdmChannel* ch = edm_channel_get(inst, text->major, text->minor, static_cast<uint16_t>(text->source_id), true);
  if (!ch) {
    edm_free(text);
    return EDM_ERR_CHANNEL_RECORD;
  }
  if (!ch->texts) {
    const int32_t r = edm_list_create(&ch->texts, EDM_LIST_OWNS);
    if (r != EDM_LIST_OK) {
      edm_free(text);
      return list_error(r);
    }
  }
  const int32_t major = text->major, minor = text->minor;
  const uint32_t key = text->event_key;
  const int32_t r = edm_text_insert(inst, ch, text, size);
  if (r != EDM_OK) {
    edm_free(text);
    return r;
  }
  if (ch->events) {
    // The update describes the event the text belongs to, so nothing is posted while that event is
    // not stored.
    if (EdmListNode* n = event_with_key(ch, key)) {
      const auto* e = static_cast<const EDM_EVENT*>(n->data);
      if (now_or_next(ch, e)) post_update(inst, major, minor, e->start_time, e->duration);
    }
  }
  return EDM_OK;
}

// ---- The pending queue -------------------------------------------------------------------------

void edm_queue(EdmInstance* inst, uint32_t kind, void* record, uint32_t size) {
  // Room for an over-limit record is made when the queued store is carried
  // out under the database mutex: the lists are not touched from here.
  if (edm_level() == 0 || !inst->queue || edm_lock(inst->queue_mutex, EDM_QUEUE_LOCK) != 0) {
    edm_free(record);
    return;
  }
  // The list copies the item, so a local variable will do; the record is passed by pointer and
  // belongs to the queue once the append succeeds. If it fails the record is freed, and the caller
  // is not told.
  EdmQueueItem item{kind, record, size};
  if (!inst->queue || edm_list_append(inst->queue, nullptr, &item, sizeof item) != EDM_LIST_OK) edm_free(record);
  edm_unlock(inst->queue_mutex);
}

// Caller holds the database mutex, since the queued stores change the lists. The queue mutex is
// held throughout, so another thread that wants to queue a record waits, and loses the record if
// its wait runs out.
void edm_run_queue(EdmInstance* inst) {
  if (!inst->queue || edm_lock(inst->queue_mutex, EDM_QUEUE_LOCK) != 0) return;
  for (;;) {
    if (!inst->queue) break;
    EdmListNode* node = nullptr;
    void* data = nullptr;
    const int32_t r = edm_list_get_forward(inst->queue, &node, &data, EDM_LIST_FIRST);
    if (r == EDM_LIST_END) break;
    if (r != EDM_LIST_OK) {  // a broken queue starts again empty
      destroy_queue(inst);
      edm_list_create(&inst->queue, EDM_LIST_COPIES | EDM_LIST_OWNS);
      break;
    }
    // Copied out first because deleting the node frees the list's copy. The item leaves the queue
    // before it is carried out, so its record has a single owner.
    const EdmQueueItem item = *static_cast<EdmQueueItem*>(data);
    edm_list_delete(inst->queue, node);
    carry_out(inst, item);
  }
  edm_unlock(inst->queue_mutex);
}

// ---- Entries -------------------------------------------------------------------------------------

int32_t EDM_Initialize(uint32_t index, uint32_t* handle) {
  if (index < 1 || index > EDM_MAX_INSTANCES) return EDM_ERR_INDEX;
  if (g_instances[index - 1]) return EDM_ERR_ALREADY;
  auto* inst = static_cast<EdmInstance*>(VyrCore_MemAlloc(sizeof(EdmInstance)));
  if (!inst) return EDM_ERR_NO_MEMORY;
  // The zeroed fields let `undo` tell what has been created so far.
  std::memset(inst, 0, sizeof *inst);
  inst->handle = edm_make_handle(index);
  inst->db_mutex = VyrCore_MutexCreate(0);
  // Made only if the first mutex exists, so the single test of queue_mutex below covers both.
  inst->queue_mutex = inst->db_mutex ? VyrCore_MutexCreate(0) : 0;
  auto undo = [&](int32_t r) {
    if (inst->channels) edm_list_destroy(inst->channels);
    if (inst->queue) edm_list_destroy(inst->queue);
    if (inst->queue_mutex) VyrCore_MutexDelete(inst->queue_mutex);
    if (inst->db_mutex) VyrCore_MutexDelete(inst->db_mutex);
    VyrCore_MemFree(inst);
    return r;
  };
  if (!inst->queue_mutex) return undo(EDM_ERR_MUTEX);
  if (edm_list_create(&inst->channels, EDM_LIST_OWNS) != EDM_LIST_OK) return undo(EDM_ERR_NO_MEMORY);
  if (edm_level() == 1 && edm_list_create(&inst->queue, EDM_LIST_COPIES | EDM_LIST_OWNS) != EDM_LIST_OK) {
    return undo(EDM_ERR_NO_MEMORY);
  }
  // The first instance starts the thread and later ones share it.
  if (!g_thread && !start_thread()) return undo(EDM_ERR_THREAD);
  // Registered last, so that neither the clean-up thread nor edm_check can find a half-built
  // instance.
  g_instances[index - 1] = inst;
  if (handle) *handle = inst->handle;
  return EDM_OK;
}

int32_t EDM_Terminate(uint32_t handle) {
  EdmInstance* inst = nullptr;
  const int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK) return r;
  // Done before the mutexes are taken: the thread may be waiting for them in a sweep, and
  // stop_thread waits for the thread, so the opposite order would deadlock.
  if (!thread_needed_by_others(inst) && g_thread) stop_thread();
  edm_lock(inst->db_mutex, EDM_WAIT);
  edm_lock(inst->queue_mutex, EDM_WAIT);
  g_instances[(inst->handle >> 8) - 1] = nullptr;
  EdmListNode* n = inst->channels->end[EDM_LIST_FORWARD];
  // Destroying the channel list frees the channel records but not the lists they point to, so
  // those go first.
  for (; n; n = n->link[EDM_LIST_FORWARD]) drop_channel_lists(static_cast<EdmChannel*>(n->data));
  edm_list_destroy(inst->channels);
  destroy_queue(inst);
  replace_pending_cc(inst, nullptr);
  replace_pending_ratings(inst, nullptr);
  edm_unlock(inst->queue_mutex);
  edm_unlock(inst->db_mutex);
  VyrCore_MutexDelete(inst->queue_mutex);
  VyrCore_MutexDelete(inst->db_mutex);
  VyrCore_MemFree(inst);
  return EDM_OK;
}

// Changes nothing; it reports whether the handle's index has an instance and does not look at the
// module byte.
int32_t EDM_Standby(uint32_t handle, int32_t) {
  const uint32_t index = (handle & 0xFFFF) >> 8;
  return edm_instance_at(index) ? EDM_OK : EDM_ERR_NOT_INITIALISED;
}

int32_t EDM_SetCurrentLevel(uint32_t handle, uint32_t level) {
  EdmInstance* inst = nullptr;
  const int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK) return r;
  if (level > 1) return EDM_ERR_LEVEL;
  edm_lock(inst->db_mutex, EDM_WAIT);
  edm_lock(inst->queue_mutex, EDM_WAIT);
  const uint32_t was = g_level.exchange(level);
  // An instance initialised at level 0 has no queue, so it gets one here.
  if (level == 1 && !inst->queue) edm_list_create(&inst->queue, EDM_LIST_COPIES | EDM_LIST_OWNS);
  if (level == 0 && was == 1) {
    // Events, texts and queued records are dropped, while the channel records stay with empty
    // pointers.
    for (EdmListNode* n = inst->channels->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
      drop_channel_lists(static_cast<EdmChannel*>(n->data));
    }
    destroy_queue(inst);
  }
  edm_unlock(inst->queue_mutex);
  edm_unlock(inst->db_mutex);
  return EDM_OK;
}

int32_t EDM_GetCurrentLevel(uint32_t, uint32_t* level) {
  if (!level) return EDM_ERR_NULL;
  *level = edm_level();
  return EDM_OK;
}

// Takes over `event` on all paths. A null event or level 0 yields EDM_OK with nothing stored, and
// so does a failed store; the result tells just whether the handle was good.
int32_t EDM_StoreEventInfo(uint32_t handle, uint32_t size, EDM_EVENT* event) {
  EdmInstance* inst = nullptr;
  const int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK || !event || edm_level() == 0) {
    edm_free(event);
    return r;
  }
  if (edm_lock(inst->db_mutex, EDM_STORE_LOCK) != EDM_OK) {
    // A busy database does not hold the caller up further: the record is queued, and the next
    // caller to get the mutex carries it out.
    edm_queue(inst, EDM_QUEUE_EVENT, event, size);
    return EDM_OK;
  }
  // Older queued records go first, so that this newer one replaces them and not the reverse. The
  // second run below picks up what other threads queued in the meantime.
  edm_run_queue(inst);
  // Saved now because edm_store_event may free the event even when it returns EDM_OK.
  const int32_t major = event->major, minor = event->minor;
  if (edm_store_event(inst, event, size) == EDM_OK) {
    EDM_EVENT probe{};
    probe.major = major;
    probe.minor = minor;
    settle_pending(inst, &probe);
  }
  edm_run_queue(inst);
  edm_unlock(inst->db_mutex);
  return EDM_OK;
}

// Same course as EDM_StoreEventInfo, without the step for pending records, as a text puts no event
// on the air.
int32_t EDM_StoreExtendedInfo(uint32_t handle, uint32_t size, EDM_EXTENDED_TEXT* text) {
  EdmInstance* inst = nullptr;
  const int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK || !text || edm_level() == 0) {
    edm_free(text);
    return r;
  }
  if (edm_lock(inst->db_mutex, EDM_STORE_LOCK) != EDM_OK) {
    edm_queue(inst, EDM_QUEUE_TEXT, text, size);
    return EDM_OK;
  }
  edm_run_queue(inst);
  edm_store_text(inst, text, size);
  edm_run_queue(inst);
  edm_unlock(inst->db_mutex);
  return EDM_OK;
}

namespace {

// Shared course of the caption and rating updates; `apply` takes over the record. `size` is used
// just for the queue item.
template <typename Record, typename Apply>
int32_t update_on_air(uint32_t handle, Record* record, uint32_t size, uint32_t kind, Apply apply) {
  EdmInstance* inst = nullptr;
  const int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK || !record || edm_level() == 0) {
    edm_free(record);
    return r;
  }
  const int32_t locked = edm_lock(inst->db_mutex, EDM_STORE_LOCK);
  if (locked != EDM_OK) {
    edm_queue(inst, kind, record, size);
    // Unlike the stores, this returns the lock's error although the record was handed to the
    // queue. The caller must not free the record on that result.
    return locked;
  }
  edm_run_queue(inst);
  apply(inst, record);
  edm_run_queue(inst);
  edm_unlock(inst->db_mutex);
  return EDM_OK;
}

}  // namespace

int32_t EDM_UpdateCcServices(uint32_t handle, EDM_CC_SERVICES* services, uint32_t size) {
  return update_on_air(handle, services, size, EDM_QUEUE_CC, edm_apply_cc_services);
}

int32_t EDM_UpdateCurrentEventRatings(uint32_t handle, EDM_RATINGS* ratings, uint32_t size) {
  return update_on_air(handle, ratings, size, EDM_QUEUE_RATINGS, edm_apply_ratings);
}

int32_t EDM_ClearDatabase_SingleInstance(uint32_t handle) {
  EdmInstance* inst = nullptr;
  int32_t r = edm_check(handle, &inst);
  if (r != EDM_OK) return r;
  // Up to ten attempts, each with the tries of EDM_STORE_LOCK. If all fail, the lock's error is
  // returned and nothing has been cleared.
  for (int attempt = 0; attempt < 10; ++attempt) {
    r = edm_lock(inst->db_mutex, EDM_STORE_LOCK);
    if (r == EDM_OK) break;
  }
  if (r != EDM_OK) return r;
  edm_db_clear(inst);
  edm_unlock(inst->db_mutex);
  return EDM_OK;
}

int32_t EDM_ClearDatabase_AllInstances(uint32_t handle) {
  EdmInstance* self = nullptr;
  int32_t r = edm_check(handle, &self);
  if (r != EDM_OK) return r;
  EdmInstance* taken[EDM_MAX_INSTANCES] = {};
  uint32_t n = 0;
  // All the mutexes are taken before anything is cleared, so a failure can release them and leave
  // the databases untouched. The handle serves as a check only; the clearing covers each
  // registered instance.
  for (uint32_t i = 1; i <= EDM_MAX_INSTANCES; ++i) {
    EdmInstance* inst = edm_instance_at(i);
    if (!inst) continue;
    for (int attempt = 0; attempt < 10; ++attempt) {
      r = edm_lock(inst->db_mutex, EDM_STORE_LOCK);
      if (r == EDM_OK) break;
    }
    if (r != EDM_OK) {
      for (uint32_t k = 0; k < n; ++k) edm_unlock(taken[k]->db_mutex);
      return r;
    }
    taken[n++] = inst;
  }
  for (uint32_t k = 0; k < n; ++k) {
    edm_db_clear(taken[k]);
    edm_unlock(taken[k]->db_mutex);
  }
  return EDM_OK;
}

// ---- Clean-up -------------------------------------------------------------------------------------

void edm_sweep(EdmInstance* inst, uint32_t now) {
  EdmListNode* cn = inst->channels->end[EDM_LIST_FORWARD];
  while (cn) {
    EdmListNode* next_channel = cn->link[EDM_LIST_FORWARD];
    auto* ch = static_cast<EdmChannel*>(cn->data);
    if (ch->events) {
      EdmListNode* en = ch->events->end[EDM_LIST_FORWARD];
      while (en) {
        EdmListNode* next = en->link[EDM_LIST_FORWARD];
        const auto* e = static_cast<const EDM_EVENT*>(en->data);
        // An event ending exactly now stays: start 1000 and duration 600 survive a `now` of 1600
        // and go at 1601, in line with on_air.
        if (static_cast<uint64_t>(e->start_time) + e->duration < now) {
          const uint32_t key = e->event_key;
          edm_list_delete(ch->events, en);
          while (EdmListNode* t = text_node(ch, key)) edm_list_delete(ch->texts, t);
        }
        en = next;
      }
      if (ch->events->count == 0) {
        edm_list_destroy(ch->events);
        ch->events = nullptr;
      } else {
        // Events are still stored, so the count of time without them starts again.
        ch->age = 0;
      }
    }
    if (ch->texts && ch->texts->count == 0) {
      edm_list_destroy(ch->texts);
      ch->texts = nullptr;
    }
    if (!ch->events && ch->texts) {
      bool only_channel_texts = true;
      for (EdmListNode* t = ch->texts->end[EDM_LIST_FORWARD]; t; t = t->link[EDM_LIST_FORWARD]) {
        // One text that is not a channel text is enough to keep the whole list and hold the age at
        // 0.
        if (static_cast<EDM_EXTENDED_TEXT*>(t->data)->channel_text != 1) only_channel_texts = false;
      }
      if (!only_channel_texts) {
        ch->age = 0;
      } else {
        ch->age += kCleanupMs / 1000;
        if (ch->age > kChannelTextHours72) {
          edm_list_destroy(ch->texts);
          ch->texts = nullptr;
        }
      }
    }
    // A record with neither list has nothing left to keep; edm_channel_get creates a new one when
    // the channel is next stored. The next node was read beforehand because this one is now gone.
    if (!ch->events && !ch->texts) edm_list_delete(inst->channels, cn);
    cn = next_channel;
  }
}
