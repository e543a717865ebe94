// The SI table engine's instances, command loop, timers, time triggers and
// notifications (see si_engine.h).
#include "tvapp/TMW/PSIP/si_engine.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tvapp/TMW/PSIP/si_dmx.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/ace/tmw_clock.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Runs up to two engine instances, each with a command thread that owns the table work and a timer
// thread beside it. A caller's operation is copied into a pool record, queued in the instance's
// ring and run by the command thread, which stores the result and signals the caller's completion.
// The timer thread and most handlers work on the same instance state under its recursive data
// lock. An instance must be opened before other operations, and a thread needs the reply semaphore
// kept in its per-thread record, which opening creates for the calling thread. Acquisition lists
// and work buffers live from start to stop.
constexpr uint32_t kEnginePriority = VYRCORE_PRIO_40;

SiEngineInstance g_instances[2];
// Holds 1 while some thread is in the one-time set-up. A plain word is used with dal_swap because
// g_engine_lock is itself created during that set-up.
uint32_t g_setup_guard = 0;
uint32_t g_initialised = 0;
// Serialises open and close across both instances. It is held until the OPEN or CLOSE command has
// been answered, so neither can see the other half done.
dal_rlock g_engine_lock;

template <typename T>
T* params_of(SiCmdRecord* r) {
  // The parameters are copied over the whole record, including the word that links it while it is
  // free. They may therefore use all 48 bytes but no more.
  static_assert(sizeof(T) <= SI_CMD_RECORD_SIZE);
  return reinterpret_cast<T*>(r);
}

// ---- Command ring -------------------------------------------------------------------------------

uint32_t ring_init(SiEngineInstance* in) {
  // Two semaphores count the ring's filled and free entries, so the equal indexes of an empty and
  // of a full ring need not be told apart. A failure deletes what was already created, in reverse
  // order.
  in->ring_read = in->ring_write = 0;
  uint32_t r = dal_sem_create(0, &in->ring_items);
  if (r != SI_OK) return r;
  r = dal_sem_create(SI_RING_ENTRIES, &in->ring_free);
  if (r == SI_OK) {
    r = dal_rlock_init(&in->ring_lock);
    if (r == SI_OK) return SI_OK;
    dal_sem_delete(&in->ring_free);
  }
  dal_sem_delete(&in->ring_items);
  return r;
}

void ring_free(SiEngineInstance* in) {
  dal_rlock_destroy(&in->ring_lock);
  dal_sem_delete(&in->ring_free);
  dal_sem_delete(&in->ring_items);
}

uint32_t take_command(SiEngineInstance* in, SiRingEntry* out) {
  // Waits before taking the ring lock. Sleeping with the lock held would keep a poster from ever
  // adding the entry that ends the wait.
  uint32_t r = dal_sem_wait(&in->ring_items, -1);
  if (r != SI_OK) return r;
  {
    DalLockGuard g(&in->ring_lock);
    if (g.result() != SI_OK) return g.result();
    *out = in->ring[in->ring_read];
    in->ring_read = (in->ring_read + 1) % SI_RING_ENTRIES;
  }
  // The entry is announced as free only after it was copied out, so a poster can't overwrite it
  // while it is being read.
  return dal_sem_post(&in->ring_free);
}

// ---- Timers -------------------------------------------------------------------------------------

// Every armed or running slot runs from here; the wait in 10 ms ticks until
// the first of them ends (rounded down), or -1 when none runs. A slot that
// starts running starts with no microseconds carried (`carry_us`, below).
int32_t timer_next_wait(SiEngineInstance* in, uint32_t* carry_us) {
  int64_t least = -1;
  for (uint32_t i = 0; i < SI_TIMERS; ++i) {
    SiTimer& t = in->timers[i];
    if (t.state == SI_TIMER_ARMED) carry_us[i] = 0;
    if (t.state == SI_TIMER_ARMED || t.state == SI_TIMER_RUNNING) {
      t.state = SI_TIMER_RUNNING;
      if (least < 0 || t.remaining_ms < least) least = t.remaining_ms;
    }
  }
  // A least remaining time of 25 ms gives 2 ticks and 7 ms gives 0. With no slot running, -1 lets
  // the thread sleep until timer_wake is set.
  return least < 0 ? -1 : static_cast<int32_t>(least / 10);
}

// A remaining time under 10 ms does not wait at all, so the loop turns far
// more often than once a millisecond until the slot ends. No time between
// two notes is lost: each turn's elapsed time runs from the last turn's
// second note (the time the callbacks and the bookkeeping took passed for
// the other slots too), and each slot keeps the microseconds that made no
// whole millisecond (`carry_us`) for the next turn. Otherwise a turn of a
// few microseconds would take nothing off, and the thread would turn on
// until one turn happened to last a millisecond.
void timer_thread(void* arg) {
  auto* in = static_cast<SiEngineInstance*>(arg);
  uint32_t carry_us[SI_TIMERS] = {};
  int32_t wait = 0;
  {
    DalLockGuard g(&in->data_lock);
    // The first scan happens before timer_ack is set, so cmd_open does not return until the thread
    // has read the cleared slots.
    wait = timer_next_wait(in, carry_us);
  }
  VyrCore_EventSet(in->timer_ack);
  uint32_t before = tmw_get_time_us();
  while (in->timer_quit == 0) {
    VyrCore_EventWait(in->timer_wake, 1, wait);
    // Leaves before touching the data lock: cmd_close destroys that lock once the acknowledgement
    // below arrives. A close noticed later, during the bookkeeping, ends the loop through its
    // condition.
    if (in->timer_quit == 2) break;
    const uint32_t after = tmw_get_time_us();
    DalLockGuard g(&in->data_lock);
    const uint32_t elapsed_us = tmw_time_us_between(before, after);
    before = after;
    for (uint32_t i = 0; i < SI_TIMERS; ++i) {
      SiTimer& t = in->timers[i];
      // A slot armed during the wait is still ARMED here and is skipped, so it isn't charged for
      // time that passed before it was armed. The scan at the end of this turn sets it running.
      if (t.state != SI_TIMER_RUNNING) continue;
      // With turns of 700 us, the first gives 0 ms and carries 700; the second has 1400 us, takes
      // 1 ms off and carries 400.
      const uint32_t us = carry_us[i] + elapsed_us;
      const uint32_t elapsed = us / 1000;
      carry_us[i] = us % 1000;
      if (elapsed < t.remaining_ms) {
        t.remaining_ms -= elapsed;
      } else {
        t.remaining_ms = 0;
        // Runs with the data lock held. The slot still counts as taken during the call, so a
        // callback that arms a new timer gets another slot, and freeing this one afterwards does
        // not wipe out the new timer.
        if (t.callback) t.callback(in);
        t.state = SI_TIMER_FREE;
      }
    }
    wait = timer_next_wait(in, carry_us);
  }
  VyrCore_EventSet(in->timer_ack);
}

// ---- Command handlers ----------------------------------------------------------------------------

void free_program(uint32_t word) {
  // The list stores block addresses as 32-bit words, which are turned back into pointers here. The
  // audio and raw blocks belong to the program record and must go before it.
  auto* p = reinterpret_cast<SiProgramInfo*>(static_cast<uintptr_t>(word));
  if (!p) return;
  if (p->audio) dal_free(p->audio);
  if (p->raw) dal_free(p->raw);
  dal_free(p);
}

void empty_and_destroy(SP_dal_list_handle* list, void (*free_item)(uint32_t)) {
  uint32_t item = 0;
  uint32_t count = 0;
  // The count has to be checked as well as the result: removing from an empty list answers SI_OK
  // with 0, so the result alone would not end the loop.
  while (dal_list_count(list, &count) == SI_OK && count > 0 && dal_list_remove_head(list, &item) == SI_OK) {
    free_item(item);
  }
  dal_list_destroy(list);
}

void free_block(uint32_t word) {
  if (word) dal_free(reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
}

uint32_t cmd_open(SiEngineInstance* in) {
  in->started = 0;
  in->engine_mode = 2;
  in->pmt_pid = SI_NO_PID;
  in->eit0_pid = SI_NO_PID;
  in->eit0_version = 0xFF;
  in->versions[0] = in->versions[1] = SI_ANY_VERSION;
  // 0 is a valid slot index, so -1 marks a timer that isn't armed. cmd_stop relies on this to
  // decide what to cancel.
  in->pmt_timer = in->resolve_timer = -1;
  in->pat_capacity = SI_PAT_CAPACITY;
  in->pat = nullptr;
  in->pat_count = 0;
  in->text_buffer = in->table_buffer = nullptr;
  in->pat_complete = in->all_pmts_checked = in->all_pmts_checked_scan = in->vct_complete = in->vct_posted = 0;
  in->timeout_reached = in->resolution_done = in->mgt_kind = in->mgt_arrived = in->mgt_processed = 0;
  in->stt_received = in->extended_timeout_given = in->channel_confirmed = in->vct_names_other_streams = 0;
  in->psip_seen = in->base_tables_started = 0;
  in->vct_kind = 0;
  in->scan_selected = 0;
  in->scan_selected_index = 0;
  in->current_event_state = 0;
  in->current_event_trigger = -1;
  in->second_eit_state = 0;
  in->channel_ett_state = in->current_ett_state = in->single_ett_state = 0;
  in->status[0] = in->status[1] = 0;
  in->counter = 0;
  in->viewing = 0;
  // Created ahead of the table set-up and the timer thread. The lock is recursive, so a handler
  // that holds it can call helpers that take it again.
  uint32_t r = dal_rlock_init(&in->data_lock);
  if (r != SI_OK) return r;
  in->channel_flags = 0;
  in->major = in->minor = 0;
  std::memset(in->slots, 0, sizeof in->slots);
  si_mgt_init(in);
  si_tvct_init(in);
  si_cvct_init(in);
  si_pat_init(in);
  si_pmt_monitor_init(in);
  si_pmt_slots_init(in);
  std::memset(in->triggers, 0, sizeof in->triggers);
  // Must be cleared before the timer thread starts, because its first scan treats each ARMED or
  // RUNNING slot as live and would later call whatever callback is stored there.
  std::memset(in->timers, 0, sizeof in->timers);
  in->time_jump = nullptr;
  si_stt_init(in);
  si_eas_init(in);
  si_dcct_init(in);
  si_eit_slots_init(in);
  si_current_eit_init(in);
  si_second_eit_init(in);
  si_rrt_init(in);
  si_ett_slots_init(in);
  si_channel_ett_init(in);
  si_current_ett_init(in);
  si_single_ett_init(in);
  si_sit_init(in);
  si_dit_init(in);
  in->timer_quit = 0;
  in->timer_wake = VyrCore_EventCreate(0, 0);
  in->timer_ack = VyrCore_EventCreate(0, 0);
  in->timer_task = VyrCore_TaskCreate(timer_thread, in, kEnginePriority);
  // Uses up the thread's start acknowledgement. Left pending, it could be mistaken in cmd_close
  // for the sign that the thread has ended.
  VyrCore_EventWait(in->timer_ack, 1, -1);
  return SI_OK;
}

uint32_t cmd_close(SiEngineInstance* in) {
  // The tables are stopped under the lock so that no timer callback runs in the middle. The quit
  // value is set before the wake, so the woken thread finds it.
  dal_rlock_lock(&in->data_lock, -1);
  si_tables_stop_all(in);
  si_psip_seen_set(in);
  in->timer_quit = 2;
  VyrCore_EventSet(in->timer_wake);
  // The timer thread may be on its way to the data lock: let it pass
  // while it is waited for, or neither thread would go on.
  dal_rlock_unlock(&in->data_lock);
  // The task, its two events and the data lock can go only after this acknowledgement, since the
  // timer thread uses all of them up to that point.
  VyrCore_EventWait(in->timer_ack, 1, -1);
  VyrCore_TaskDelete(in->timer_task);
  in->timer_task = nullptr;
  VyrCore_EventDelete(in->timer_wake);
  VyrCore_EventDelete(in->timer_ack);
  dal_rlock_destroy(&in->data_lock);
  return SI_OK;
}

void free_work_areas(SiEngineInstance* in) {
  for (void** p : {reinterpret_cast<void**>(&in->pat), reinterpret_cast<void**>(&in->text_buffer),
                   reinterpret_cast<void**>(&in->table_buffer)}) {
    // dal_free reports an error for a null pointer, hence the test. Clearing each pointer lets a
    // stop be repeated without freeing a buffer twice.
    if (*p) dal_free(*p);
    *p = nullptr;
  }
}

uint32_t cmd_start(SiEngineInstance* in, const SiStartParams* p) {
  DalLockGuard g(&in->data_lock);
  // A second start without a stop between them answers SI_OK and ignores its parameters, so the
  // lists and buffers of the running acquisition are not replaced.
  if (in->started) return SI_OK;
  // All three work areas or none: an acquisition never starts without them.
  void* pat = nullptr;
  void* text = nullptr;
  void* table = nullptr;
  // The first failure skips the remaining allocations. All three pointers began as null, so the
  // clean-up frees just those that were obtained, and the instance has not been changed yet.
  if (dal_alloc(&pat, SI_PAT_CAPACITY * sizeof(SiPatEntry)) != SI_OK || dal_alloc(&text, SI_TEXT_BUFFER) != SI_OK ||
      dal_alloc(&table, SI_TABLE_BUFFER) != SI_OK) {
    for (void* b : {pat, text, table}) {
      if (b) dal_free(b);
    }
    return SI_ERR_NO_MEMORY;
  }
  in->pat_capacity = SI_PAT_CAPACITY;
  in->pat_count = 0;
  in->pat = static_cast<SiPatEntry*>(pat);
  in->text_buffer = static_cast<uint8_t*>(text);
  in->table_buffer = static_cast<uint8_t*>(table);
  // Advances at a start and at the stop of a started acquisition, and wraps from 255 to 0.
  in->counter = static_cast<uint8_t>(in->counter + 1);
  in->tune = p->tune;
  in->vct_selection = p->vct_selection;
  in->physical_channel = p->physical_channel;
  in->psip_tables = p->psip_tables;
  in->versions[0] = in->versions[1] = SI_ANY_VERSION;
  in->current_major = in->current_minor = -1;
  in->channel_given = in->pat_complete = in->all_pmts_checked = in->vct_complete = in->vct_posted = 0;
  in->timeout_reached = in->resolution_done = in->mgt_kind = in->stt_received = in->extended_timeout_given = 0;
  // The VCT waits for this acquisition's own MGT: one taken while an earlier acquisition's MGT still counted would
  // be dropped with the MGT kind flag 0 and its version excluded, and the channel never confirmed.
  in->mgt_arrived = 0;
  si_guide_reset_entries(in);
  si_rrt_reset_states(in);
  si_vct_reset(in);
  si_announcements_reset(in);
  // The two lists exist only while `started` is set; cmd_stop destroys them under that same
  // condition.
  dal_list_init(&in->pmt_list);
  dal_list_init(&in->vct_list);
  // Without PSIP tables there is no VCT to confirm the channel, so it counts as confirmed from the
  // start. Otherwise program and rating queries get no data until it is confirmed.
  in->channel_confirmed = in->psip_tables == 0 ? 1 : 0;
  in->vct_names_other_streams = 0;
  const uint32_t r = si_base_tables_start(in, in->tune, in->vct_selection, in->psip_tables);
  in->psip_seen = 0;
  in->all_pmts_checked = in->all_pmts_checked_scan = 0;
  if (in->tune) {
    si_scramble_term(in);
    in->viewing = 1;
  } else {
    si_scramble_init(in);
    in->viewing = 0;
  }
  // Set even if starting the base tables failed. The lists and buffers are in place by then, and
  // the started flag is what makes a stop release the lists.
  in->started = 1;
  return r;
}

uint32_t cmd_timeout(SiEngineInstance* in, SiCmdRecord* rec) {
  DalLockGuard g(&in->data_lock);
  // The record holds the caller's pointer itself, as psip_engine_get_timeout passes the address of
  // its pointer argument. Hence the double indirection.
  int32_t* out = *params_of<int32_t*>(rec);
  tmw_console("Received timeout %d, ptr_params = 0x%x\n", in->extended_timeout_given,
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rec)));
  // Extra time is given once per acquisition, when not viewing and while the PAT or some PMTs are
  // outstanding. It is 500 ms without a complete PAT, otherwise 200 ms for each flagged program
  // not yet in state 2: three such programs give 600 ms.
  if (!in->viewing && !in->extended_timeout_given && (!in->pat_complete || !in->all_pmts_checked)) {
    in->extended_timeout_given = 1;
    int32_t t = 500;
    if (in->pat_complete) {
      t = 0;
      for (uint32_t i = 0; i < in->pat_count; ++i) {
        if ((in->pat[i].flags & 1) && in->pat[i].pmt_state != 2) t += 200;
      }
    }
    *out = t;
    return SI_OK;
  }
  *out = 0;
  // No more time is given, so the channels are resolved from what has arrived, before the time-out
  // is notified. A caller reads 0 as the end of waiting.
  if (!in->resolution_done) si_resolve_pat_vct(in);
  si_notify(in, SI_NOTIFY_TIMEOUT, 0, nullptr);
  in->timeout_reached = 1;
  return SI_OK;
}

uint32_t cmd_stop(SiEngineInstance* in) {
  DalLockGuard g(&in->data_lock);
  // Cancelled before the tables are stopped and the lists freed, as their callbacks would work on
  // that state. The index goes back to -1 because a stale one could later cancel another user's
  // timer in the same slot.
  for (int32_t* index : {&in->pmt_timer, &in->resolve_timer}) {
    if (*index >= 0) si_timer_cancel(in, *index);
    *index = -1;
  }
  si_tables_stop_all(in);
  si_announcements_reset(in);
  si_psip_seen_set(in);
  in->channel_flags &= ~1u;
  in->channel_given = in->pat_complete = in->all_pmts_checked = in->vct_complete = 0;
  in->current_event_state = 0;
  in->vct_posted = 0;
  // The lists are set up only by a start, so a stop on an idle engine must not touch them. The
  // rest of this function can run either way.
  if (in->started) {
    in->counter = static_cast<uint8_t>(in->counter + 1);
    empty_and_destroy(&in->pmt_list, free_program);
    empty_and_destroy(&in->vct_list, free_block);
    in->channel_confirmed = 0;
  }
  in->started = 0;
  free_work_areas(in);
  return SI_OK;
}

uint32_t cmd_rrt(SiEngineInstance* in) {
  DalLockGuard g(&in->data_lock);
  // Before the MGT has arrived the request does nothing and still answers SI_OK.
  if (in->mgt_arrived) {
    si_rrt_reset(in);
    si_rrt_start_first(in);
  }
  return SI_OK;
}

uint32_t cmd_record(SiEngineInstance* in, uint32_t command, SiCmdRecord* rec) {
  // The parameters are the caller's output pointers, written here on the command thread. They must
  // stay valid until the command completes, even when the caller chose not to wait.
  const SiRecordParams* p = params_of<SiRecordParams>(rec);
  DalLockGuard g(&in->data_lock);
  *p->record = nullptr;
  *p->size = 0;
  switch (command) {
    case SI_CMD_PROGRAM:
      // SI_OK with a null record and size 0 means there is no program information yet, so callers
      // must test the record and not just the result.
      if (in->started && in->channel_confirmed == 1) return si_get_program_info(in, p->record, p->size);
      return SI_OK;
    case SI_CMD_RATINGS: {
      if (in->started && in->channel_confirmed == 1) return si_get_ratings(in, p->record, p->size);
      // Without usable ratings the caller still gets a record, carrying the transaction and
      // channel numbers but a null ratings pointer. It is a separate block from dal_alloc.
      void* block = nullptr;
      if (dal_alloc(&block, sizeof(SiRatingsRecord)) != SI_OK) return SI_ERR_NO_MEMORY;
      *static_cast<SiRatingsRecord*>(block) = {in->transaction, in->major, in->minor, 0, nullptr};
      *p->record = block;
      *p->size = sizeof(SiRatingsRecord);
      return SI_OK;
    }
    case SI_CMD_CC_SERVICES: return si_get_caption_services(in, p->record, p->size);
    default:  // SI_CMD_EVENT
      if (in->current_event_state == 0) return SI_OK;
      return si_current_event_copy(in, p->record, p->size);
  }
}

uint32_t cmd_system_time(SiEngineInstance* in, SiCmdRecord* rec) {
  const SiRecordParams* p = params_of<SiRecordParams>(rec);
  void* block = nullptr;
  // Allocated before the lock is taken and before the outputs are written, so a failure leaves the
  // caller's pointer and size as they were.
  if (dal_alloc(&block, sizeof(SiSystemTime)) != SI_OK) return SI_ERR_NO_MEMORY;
  DalLockGuard g(&in->data_lock);
  auto* t = static_cast<SiSystemTime*>(block);
  *t = {};
  t->gps_seconds = in->system_time;
  t->gps_utc_offset = in->gps_utc_offset;
  // The 16-bit word packs the status in bit 15, the day in bits 8 to 12 and the hour in the low
  // byte. 0x8B02 gives status 1, day 11 and hour 2; bits 13 and 14 are dropped.
  t->daylight_saving = (in->daylight_saving >> 15) & 1u;
  t->ds_day = static_cast<uint8_t>((in->daylight_saving >> 8) & 0x1F);
  t->ds_hour = static_cast<uint8_t>(in->daylight_saving & 0xFF);
  *p->record = block;
  *p->size = sizeof(SiSystemTime);
  return SI_OK;
}

uint32_t cmd_register(SiEngineInstance* in, const SiRegisterParams* p) {
  // One registration fills every slot with the same callback and user word, replacing earlier
  // ones. A later registration for a single kind then overrides just its own slot.
  if (p->kind == SI_NOTIFY_ALL) {
    for (SiNotifySlot& s : in->slots) s = {p->callback, p->user};
    return SI_OK;
  }
  SiNotifySlot* s = si_callback_slot(in, p->kind);
  if (!s) return SI_ERR_BAD_ARGUMENT;
  *s = {p->callback, p->user};
  return SI_OK;
}

uint32_t run_command(SiEngineInstance* in, uint32_t command, SiCmdRecord* rec) {
  switch (command) {
    case SI_CMD_OPEN: return cmd_open(in);
    case SI_CMD_CLOSE: return cmd_close(in);
    case SI_CMD_CONFIGURE: {
      // Taken here because the work is done in place. The same holds for the current-channel case,
      // as si_set_current_channel doesn't lock for itself; the other handlers that need the lock
      // take it themselves.
      DalLockGuard g(&in->data_lock);
      const auto* p = params_of<SiConfigureParams>(rec);
      in->engine_mode = static_cast<int32_t>(p->settings.engine_mode);
      in->pipe = p->pipe;
      return SI_OK;
    }
    case SI_CMD_NOOP: return SI_OK;
    case SI_CMD_START: return cmd_start(in, params_of<SiStartParams>(rec));
    case SI_CMD_TIMEOUT: return cmd_timeout(in, rec);
    case SI_CMD_STOP: return cmd_stop(in);
    case SI_CMD_RRT: return cmd_rrt(in);
    case SI_CMD_CURRENT_CHANNEL: {
      DalLockGuard g(&in->data_lock);
      return si_set_current_channel(in, params_of<SiChannelParams>(rec));
    }
    case SI_CMD_PROGRAM:
    case SI_CMD_RATINGS:
    case SI_CMD_CC_SERVICES:
    case SI_CMD_EVENT: return cmd_record(in, command, rec);
    case SI_CMD_SYSTEM_TIME: return cmd_system_time(in, rec);
    case SI_CMD_REGISTER: return cmd_register(in, params_of<SiRegisterParams>(rec));
    default: return SI_ERR_UNSUPPORTED;
  }
}

void complete(SiRingEntry& e, uint32_t result) {
  SiCompletion* c = e.completion;
  if (!c) return;
  // Stored before the signal, because the waiter reads it as soon as it wakes. The completion is
  // often on the waiter's stack and must not be touched after the post.
  c->result = result;
  switch (c->mode) {
    case SI_COMPLETE_REPLY:
      if (e.reply) dal_sem_post(e.reply);
      break;
    case SI_COMPLETE_EVENT: dal_event_set(&c->event); break;
    case SI_COMPLETE_SEM: dal_sem_post(&c->sem); break;
    default: break;
  }
}

void engine_loop(void* arg) {
  auto* in = static_cast<SiEngineInstance*>(arg);
  for (;;) {
    SiRingEntry e{};
    if (take_command(in, &e) != SI_OK) continue;
    const uint32_t result = run_command(in, e.command, e.params);
    // The handler has finished with the parameters by now, so the record returns to the pool
    // before the caller is woken. Handlers must not keep pointers into it.
    if (e.params) si_cmd_give(&in->pool, e.params);
    complete(e, result);
    // Close is answered first and the thread then ends. It uses nothing but its local copy of the
    // entry after the answer, so the closer may free the ring and the pool.
    if (e.command == SI_CMD_CLOSE) return;
  }
}

// An engine operation: posts the command with a copy of its parameters and,
// unless the caller's completion says otherwise, waits for its result.
uint32_t submit(SiEngineInstance* in, uint32_t command, const void* params, size_t size, SiCompletion* completion) {
  if (!in || !in->in_use) return SI_NOT_IN_USE;
  uint32_t word = 0;
  // The per-thread record holds the address of the thread's reply semaphore. A thread without one
  // is refused with the same code as an instance that isn't open.
  if (dal_thread_data_get(&word) != SI_OK) return SI_NOT_IN_USE;
  auto* reply = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(word));
  SiCmdRecord* rec = nullptr;
  if (params) {
    // Waits while all sixteen records are out. From here the record is owned by this function
    // until the post succeeds, then by the command thread, which gives it back.
    const uint32_t r = si_cmd_take(&in->pool, &rec);
    if (r != SI_OK) return r;
    std::memset(rec, 0, SI_CMD_RECORD_SIZE);
    std::memcpy(rec, params, size);
  }
  SiCompletion own{};
  SiCompletion* c = completion ? completion : &own;
  const uint32_t r = psip_engine_post_command(in, command, rec, c, reply);
  if (r != SI_OK) {
    if (rec) si_cmd_give(&in->pool, rec);
    return r;
  }
  // For the other modes the result arrives later through the completion, so the caller must keep
  // that object alive until it is signalled. SI_OK here says only that the command was queued.
  if (c->mode != SI_COMPLETE_REPLY) return SI_OK;
  dal_sem_wait(reply, -1);
  return c->result;
}

}  // namespace

// ---- Command ring ---------------------------------------------------------------------------------

uint32_t psip_engine_post_command(SiEngineInstance* in, uint32_t command, SiCmdRecord* params, SiCompletion* completion,
                                  uint32_t* reply) {
  // Reserves a free entry before locking and so blocks while the ring is full. With the lock held
  // instead, the command thread could not take an entry out to make room.
  uint32_t r = dal_sem_wait(&in->ring_free, -1);
  if (r != SI_OK) return r;
  {
    DalLockGuard g(&in->ring_lock);
    if (g.result() != SI_OK) {
      // Returns the reserved entry. Without this the ring would lose one place for good at each
      // failure.
      dal_sem_post(&in->ring_free);
      return g.result();
    }
    in->ring[in->ring_write] = {command, params, completion, reply};
    in->ring_write = (in->ring_write + 1) % SI_RING_ENTRIES;
  }
  return dal_sem_post(&in->ring_items);
}

// ---- Open and close -----------------------------------------------------------------------------------

uint32_t psip_engine_open(uint32_t index, uint32_t dmx, uint32_t psip, SiEngineInstance** out) {
  if (index >= 2) return SI_ERR_BAD_ARGUMENT;
  uint32_t previous = 1;
  // Swaps a 1 into the guard: getting 0 back means this thread now holds it, and 1 means another
  // thread is in the set-up. The loop then retries after a 1 ms sleep.
  dal_swap(&g_setup_guard, &previous);
  while (previous == 1) {
    dal_sleep(1);
    previous = 1;
    dal_swap(&g_setup_guard, &previous);
  }
  if (!g_initialised) {
    dal_init();
    const uint32_t r = dal_rlock_init(&g_engine_lock);
    if (r != SI_OK) {
      // The guard is released on failure too, with g_initialised still 0, so a later open tries
      // the set-up again.
      __atomic_store_n(&g_setup_guard, 0, __ATOMIC_SEQ_CST);
      return r;
    }
    g_instances[0].in_use = g_instances[1].in_use = 0;
    g_initialised = 1;
  }
  __atomic_store_n(&g_setup_guard, 0, __ATOMIC_SEQ_CST);

  dal_rlock_lock(&g_engine_lock, -1);
  SiEngineInstance* in = &g_instances[index];
  if (in->in_use) {
    dal_rlock_unlock(&g_engine_lock);
    return SI_ERR_ALREADY_OPEN;
  }
  *out = in;
  in->dmx = dmx;
  in->psip = psip;
  uint32_t r = ring_init(in);
  if (r == SI_OK) {
    r = si_cmd_pool_init(&in->pool);
    if (r == SI_OK) {
      // Started after the ring and the pool exist, since the thread begins by waiting on the ring.
      // If it can't be created, both are released before the failure is returned.
      r = dal_task_create(engine_loop, in, kEnginePriority, &in->command_task);
      if (r != SI_OK) si_cmd_pool_term(&in->pool);
    }
    if (r != SI_OK) ring_free(in);
  }
  if (r != SI_OK) {
    dal_rlock_unlock(&g_engine_lock);
    return r;
  }
  in->in_use = 1;
  // The holder is a heap word containing the calling thread's reply semaphore. Its address goes
  // into the per-thread record, where submit finds it for later operations and psip_engine_close
  // takes it back to free it.
  void* holder = nullptr;
  r = dal_alloc(&holder, sizeof(uint32_t));
  if (r == SI_OK) {
    r = dal_sem_create(0, static_cast<uint32_t*>(holder));
    if (r == SI_OK) {
      r = dal_thread_data_set(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(holder)));
      if (r != SI_OK) dal_sem_delete(static_cast<uint32_t*>(holder));
    }
    if (r != SI_OK) dal_free(holder);
  }
  if (r != SI_OK) {
    dal_rlock_unlock(&g_engine_lock);
    return r;
  }
  SiCompletion own{};
  // Posted directly rather than through submit, with the new semaphore for the reply. The wait
  // lets the open return the result of cmd_open itself.
  r = psip_engine_post_command(in, SI_CMD_OPEN, nullptr, &own, static_cast<uint32_t*>(holder));
  if (r == SI_OK) {
    dal_sem_wait(static_cast<uint32_t*>(holder), -1);
    r = own.result;
  }
  dal_rlock_unlock(&g_engine_lock);
  return r;
}

void psip_engine_HostForget() {
  for (SiEngineInstance& in : g_instances) {
    // Nothing is forgotten while either instance is open, as the lock may still be needed.
    // Otherwise the next open repeats the one-time set-up.
    if (in.in_use) return;
  }
  if (g_initialised) dal_rlock_destroy(&g_engine_lock);
  g_initialised = 0;
}

uint32_t psip_engine_close(SiEngineInstance* in) {
  if (!in || !in->in_use) return SI_ERR_NOT_OPEN;
  uint32_t word = 0;
  // Takes the record off the calling thread, so a thread that has none can't close the instance.
  // The semaphore itself stays alive to receive the answer to CLOSE.
  uint32_t r = dal_thread_data_take(&word);
  if (r != SI_OK) return r;
  auto* reply = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(word));
  dal_rlock_lock(&g_engine_lock, -1);
  SiCompletion own{};
  r = psip_engine_post_command(in, SI_CMD_CLOSE, nullptr, &own, reply);
  if (r == SI_OK) {
    dal_sem_wait(reply, -1);
    r = own.result;
  }
  if (r != SI_OK) {
    dal_rlock_unlock(&g_engine_lock);
    return r;
  }
  dal_sem_delete(reply);
  dal_free(reply);
  // Reached only after the command thread has answered CLOSE, its last use of the pool and the
  // ring. in_use is cleared at the end, so an open can't claim the instance before it is torn
  // down.
  si_cmd_pool_term(&in->pool);
  ring_free(in);
  dal_task_delete(&in->command_task);
  dal_term();
  in->in_use = 0;
  dal_rlock_unlock(&g_engine_lock);
  return SI_OK;
}

// ---- Operations ---------------------------------------------------------------------------------------

uint32_t psip_engine_configure(SiEngineInstance* in, const SiSourceSettings* settings, uint32_t pipe,
                               SiCompletion* completion) {
  if (!in || !in->in_use) return SI_NOT_IN_USE;
  // Goes straight to the demultiplexer on the caller's thread, ahead of the queued command. The
  // settings are then copied by value, so the caller's structure need not outlive this call.
  si_dmx_set_input_settings(in->dmx, settings->input);
  SiConfigureParams p{*settings, pipe};
  return submit(in, SI_CMD_CONFIGURE, &p, sizeof p, completion);
}

uint32_t psip_engine_noop(SiEngineInstance* in, uint32_t word, SiCompletion* completion) {
  return submit(in, SI_CMD_NOOP, &word, sizeof word, completion);
}

uint32_t psip_engine_start(SiEngineInstance* in, uint32_t tune, uint32_t vct_selection, uint32_t psip_tables,
                           uint16_t physical_channel, SiCompletion* completion) {
  SiStartParams p{tune, vct_selection, psip_tables, physical_channel};
  return submit(in, SI_CMD_START, &p, sizeof p, completion);
}

uint32_t psip_engine_get_timeout(SiEngineInstance* in, int32_t* timeout_ms, SiCompletion* completion) {
  // Passes the address of the pointer, so the pointer itself is what gets copied into the record.
  // cmd_timeout writes through it on the command thread.
  const uint32_t r = submit(in, SI_CMD_TIMEOUT, &timeout_ms, sizeof timeout_ms, completion);
  // Without a wait for the reply the value may not have been written yet, so it is read only in
  // reply mode.
  if (r == SI_OK && (!completion || completion->mode == SI_COMPLETE_REPLY)) {
    tmw_console("Received extended timeout = %d\n", *timeout_ms);
  }
  return r;
}

uint32_t psip_engine_stop(SiEngineInstance* in, SiCompletion* completion) {
  return submit(in, SI_CMD_STOP, nullptr, 0, completion);
}

uint32_t psip_engine_request_rrt(SiEngineInstance* in) { return submit(in, SI_CMD_RRT, nullptr, 0, nullptr); }

uint32_t psip_engine_set_current_channel(SiEngineInstance* in, uint32_t transaction, int32_t major, int32_t minor,
                                         int32_t major_given, int32_t minor_given, uint16_t program_number,
                                         uint16_t source_id, uint32_t scrambled, SiCompletion* completion) {
  SiChannelParams p{transaction, major, minor, major_given, minor_given, program_number, source_id, scrambled};
  return submit(in, SI_CMD_CURRENT_CHANNEL, &p, sizeof p, completion);
}

namespace {
uint32_t record_query(SiEngineInstance* in, uint32_t command, uint32_t* size, void** record, SiCompletion* completion) {
  SiRecordParams p{record, size};
  return submit(in, command, &p, sizeof p, completion);
}
}  // namespace

uint32_t psip_engine_get_program(SiEngineInstance* in, uint32_t* size, void** record, SiCompletion* completion) {
  return record_query(in, SI_CMD_PROGRAM, size, record, completion);
}
uint32_t psip_engine_get_ratings(SiEngineInstance* in, uint32_t* size, void** record, SiCompletion* completion) {
  return record_query(in, SI_CMD_RATINGS, size, record, completion);
}
uint32_t psip_engine_get_cc_services(SiEngineInstance* in, uint32_t* size, void** record, SiCompletion* completion) {
  return record_query(in, SI_CMD_CC_SERVICES, size, record, completion);
}
uint32_t psip_engine_get_event_info(SiEngineInstance* in, uint32_t* size, void** record, SiCompletion* completion) {
  return record_query(in, SI_CMD_EVENT, size, record, completion);
}
uint32_t psip_engine_get_system_time(SiEngineInstance* in, uint32_t* size, void** record, SiCompletion* completion) {
  return record_query(in, SI_CMD_SYSTEM_TIME, size, record, completion);
}

uint32_t psip_engine_register_callback(SiEngineInstance* in, uint32_t kind, SiNotifyCallback callback, void* user,
                                       SiCompletion* completion) {
  SiRegisterParams p{kind, callback, user};
  return submit(in, SI_CMD_REGISTER, &p, sizeof p, completion);
}

uint32_t psip_engine_get_status(SiEngineInstance* in, void*, uint32_t** out) {
  if (!in || !in->in_use) return SI_NOT_IN_USE;
  *out = in->status;
  return SI_OK;
}

// ---- Current channel -----------------------------------------------------------------------------------

void si_current_channel_lost(SiEngineInstance* in) {
  // Cleared first, so the channel already counts as unconfirmed while the tables that depend on it
  // are stopped one after another.
  in->channel_confirmed = 0;
  si_pmt_monitor_stop(in);
  si_current_eit_stop(in);
  si_current_ett_stop(in);
  si_second_eit_stop(in);
  si_single_ett_stop(in);
  si_eit_slots_stop(in);
  si_ett_slots_stop(in);
}

uint32_t si_set_current_channel(SiEngineInstance* in, const SiChannelParams* p) {
  if (!in->started) return SI_ERR_NOT_OPEN;
  si_time_jump_clear(in);
  // State 2 with a trigger index means a time trigger is pending, and state 1 that the current EIT
  // is being collected. Either must end here, or it would later deliver an event for the channel
  // being left.
  if (in->current_event_state == 2 && in->current_event_trigger >= 0) {
    si_trigger_cancel(in, in->current_event_trigger);
    in->current_event_trigger = -1;
  } else if (in->current_event_state == 1) {
    si_current_eit_stop(in);
  }
  si_eit_slots_stop(in);
  si_current_event_free(in);
  si_ett_slots_stop(in);
  in->current_event_state = 0;
  si_second_eit_stop(in);
  si_announcements_reset(in);

  in->channel_flags |= 1u;
  in->program_number = p->program_number;
  in->source_id = p->source_id;
  in->scrambled = p->scrambled;
  in->transaction = p->transaction;
  in->major = p->major;
  in->minor = p->minor;
  in->major_given = p->major_given;
  in->minor_given = p->minor_given;
  in->second_eit_state = 0;
  in->channel_given = 1;

  // The VCT decides only once PSIP has been seen. A channel that was confirmed and is no longer
  // found is dropped, and the function ends with SI_OK. One that was not confirmed goes on with
  // the PAT and PMT data below.
  if (in->psip_tables && in->psip_seen) {
    const int32_t was = in->channel_confirmed;
    if (si_vct_find_current(in)) {
      in->channel_confirmed = 1;
    } else if (was) {
      si_current_channel_lost(in);
      return SI_OK;
    }
  }

  uint32_t count = 0;
  dal_list_count(&in->pmt_list, &count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    if (dal_list_get_at(&in->pmt_list, i, &word) != SI_OK) break;
    const auto* program = reinterpret_cast<const SiProgramInfo*>(static_cast<uintptr_t>(word));
    if (program && program->program_number == in->program_number) {
      uint32_t size = 0;
      // The listener gets a copy stamped with the new transaction. The list keeps its own record,
      // which cmd_stop frees, so the two have separate owners.
      if (void* copy = si_program_info_copy(in, program, in->transaction, &size)) {
        si_notify(in, SI_NOTIFY_PROGRAM_INFO, size, copy);
      }
      break;
    }
  }

  if (in->pat_complete && in->pat) {
    for (uint32_t i = 0; i < in->pat_count; ++i) {
      const SiPatEntry& e = in->pat[i];
      // Entries without flag bit 0 are passed over. The loop doesn't stop at a match: if a program
      // number appears twice, the last entry sets pmt_pid.
      if (!(e.flags & 1) || e.program_number != in->program_number) continue;
      in->pmt_pid = e.pmt_pid;
      si_pmt_monitor_start(in, e.pmt_pid, SI_ANY_VERSION);
      if (in->engine_mode == 4) si_sit_start(in, SI_ANY_VERSION);
      in->vct_posted = 0;
    }
  }

  // Before the MGT has been processed there are no EIT PIDs to work with. Even afterwards the
  // current EIT is started only if its PID is known, while the four guide slots are restarted
  // regardless.
  if (in->mgt_processed) {
    if (in->eit0_pid != SI_NO_PID) si_current_eit_start(in, in->eit0_pid, in->source_id, in->eit0_version);
    si_guide_clear_entries(in);
    for (uint32_t slot = 0; slot < 4; ++slot) si_guide_next_table(in, slot);
  }
  return SI_OK;
}

// ---- Notifications ---------------------------------------------------------------------------------------

SiNotifySlot* si_callback_slot(SiEngineInstance* in, uint32_t kind) {
  // Kinds 0 to 14 are their own slot index; the two special kinds take slots 15 and 16. Any other
  // kind gives null, which si_notify treats like a missing callback.
  if (kind <= 14) return &in->slots[kind];
  if (kind == SI_NOTIFY_PROGRAM_PIDS) return &in->slots[15];
  if (kind == SI_NOTIFY_CURRENT_EVENT) return &in->slots[16];
  return nullptr;
}

void si_notify(SiEngineInstance* in, uint32_t kind, uint32_t size, void* record) {
  SiNotifySlot* s = si_callback_slot(in, kind);
  if (s && s->callback) {
    // The record passes to the callback, which runs on the notifying thread. With no callback it
    // is freed here, so callers must hand over a block from dal_alloc and not use it afterwards.
    s->callback(0, s->user, kind, size, record);
  } else if (record) {
    dal_free(record);
  }
}

// ---- Timers and triggers -----------------------------------------------------------------------------------

uint32_t si_timer_arm(SiEngineInstance* in, int32_t* index, SiTimerCallback callback, uint32_t milliseconds) {
  // Takes no lock itself, so callers need to hold the data lock, under which the timer thread
  // scans the same slots.
  for (uint32_t i = 0; i < SI_TIMERS; ++i) {
    SiTimer& t = in->timers[i];
    if (t.state != SI_TIMER_FREE) continue;
    t.remaining_ms = milliseconds;
    t.state = SI_TIMER_ARMED;
    t.callback = callback;
    *index = static_cast<int32_t>(i);
    // Without the wake, a thread sleeping with no limit or until a later timer would miss this
    // one. The new slot starts running at the end of the turn this causes.
    VyrCore_EventSet(in->timer_wake);
    return SI_OK;
  }
  return SI_ERR_NO_SLOT;
}

uint32_t si_timer_cancel(SiEngineInstance* in, int32_t index) {
  // A timer that has already ended is free and gives the same error as a bad index. Slots are
  // reused, so callers should drop an index once its timer ended.
  if (index < 0 || index >= static_cast<int32_t>(SI_TIMERS) || in->timers[index].state == SI_TIMER_FREE) {
    return SI_ERR_BAD_ARGUMENT;
  }
  // Freeing the slot is enough to keep its callback from running. The wake makes the thread work
  // out its wait again without this slot.
  in->timers[index].state = SI_TIMER_FREE;
  VyrCore_EventSet(in->timer_wake);
  return SI_OK;
}

uint32_t si_trigger_arm(SiEngineInstance* in, int32_t* index, SiTimerCallback callback, uint32_t gps_time) {
  for (uint32_t i = 0; i < SI_TRIGGERS; ++i) {
    SiTrigger& t = in->triggers[i];
    // The first unarmed slot is used, and unlike a timer no thread is woken: a trigger is tied to
    // a GPS time, not to a remaining time.
    if (t.armed) continue;
    t = {1, callback, gps_time};
    *index = static_cast<int32_t>(i);
    return SI_OK;
  }
  return SI_ERR_NO_SLOT;
}

uint32_t si_trigger_cancel(SiEngineInstance* in, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(SI_TRIGGERS) || !in->triggers[index].armed) {
    return SI_ERR_BAD_ARGUMENT;
  }
  in->triggers[index].armed = 0;
  return SI_OK;
}

// There is one such callback per instance; setting it replaces the previous one, and a channel
// change clears it.
void si_time_jump_set(SiEngineInstance* in, SiTimerCallback callback) { in->time_jump = callback; }
void si_time_jump_clear(SiEngineInstance* in) { in->time_jump = nullptr; }

uint32_t si_gps_window_start(const SiEngineInstance* in, uint32_t k) {
  // Windows are 10800 s (3 hours) long and k = 0 is the one containing system_time. For
  // system_time 25000 and k = 1, 25000 / 10800 is 2, so the start is 3 * 10800 = 32400. k wraps at
  // 256, so 256 means the same as 0.
  return ((k % 256) + in->system_time / 10800) * 10800;
}

uint32_t si_mss_parse(SiEngineInstance* in, const uint8_t* bytes, uint32_t count, SiTextRecord* out,
                      uint32_t* capacity) {
  // Uses the instance's own `decompress` member as the work area, so calls for one instance must
  // not overlap.
  return si_mss_parse_into(in->decompress, bytes, count, out, capacity);
}
