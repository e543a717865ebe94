// Kernel semaphores and events. Members are client files (current_filp);
// the tables live in kernel memory so that every process sees them.
#include "hwaccess/lld/door/lld_kobj.h"

#include "hwaccess/lld/lld_os.h"

namespace {

lld_sem_entry* g_sems = nullptr;
lld_event_entry* g_events = nullptr;

hk_file* const kFreeMember = reinterpret_cast<hk_file*>(static_cast<intptr_t>(-1));

void wake_all(lld_wait_q* q) {
  for (uint32_t n = q->sleepers; n > 0; --n) lld_wakeup_wait_q(q);
}

template <typename Entry>
int member_of(const Entry& e, hk_file* f) {
  for (int m = 0; m < VYRHW_KOBJ_MEMBERS; ++m) {
    if (e.users[m] == f) return m;
  }
  return -1;
}

template <typename Entry>
int free_member(const Entry& e) {
  return member_of(e, kFreeMember);
}

template <typename Entry>
bool no_members(const Entry& e) {
  for (hk_file* u : e.users) {
    if (u != kFreeMember) return false;
  }
  return true;
}

// The entry of an id (1..128), or null.
template <typename Entry>
Entry* entry_of(Entry* table, uint32_t id) {
  if (!table || id < 1 || id > static_cast<uint32_t>(VYRHW_KOBJ_ENTRIES)) return nullptr;
  return &table[id - 1];
}

void free_sem(lld_sem_entry& e) {
  e.kind = -1;
  e.count = 0;
  e.key = 0;
  for (int m = 0; m < VYRHW_KOBJ_MEMBERS; ++m) {
    e.users[m] = kFreeMember;
    e.held[m] = 0;
    e.opens[m] = 0;
  }
}

void free_event(lld_event_entry& e) {
  e.state = -1;
  e.key = 0;
  for (hk_file*& u : e.users) u = kFreeMember;
}

// One more sleep of a lock or a wait that found nothing yet, on the entry's
// queue. `remaining` is the time-out in ticks (-1 forever) and is updated.
// Answers 0 to look again, or the call's result: 3 timed out, 6 signal (the
// time left then goes back in the record's value).
int sleep_once(lld_wait_q* q, int32_t* remaining, vyrhw_kobj_req* req) {
  if (*remaining == 0) return VYRHW_KOBJ_TIMEOUT;
  long left = 1;
  if (*remaining < 0) {
    lld_wait_on_q(q);
  } else {
    left = lld_timeout_wait_on_q(q, *remaining);
    *remaining = static_cast<int32_t>(left);
  }
  if (lld_os_signal_detected()) {
    req->value = *remaining;
    return VYRHW_KOBJ_SIGNAL;
  }
  if (left == 0) return VYRHW_KOBJ_TIMEOUT;
  return 0;
}

int list_entry(const void* entry, uint32_t size, vyrhw_kobj_req* req) {
  void* user = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(req->value)));
  if (lld_os_copy_to_user(user, entry, size) != 0) return VYRHW_KOBJ_INVALID;
  req->value = static_cast<int32_t>(size);
  return VYRHW_KOBJ_OK;
}

// ---- Semaphores ----

int sem_create(vyrhw_kobj_req* req) {
  hk_file* me = current_filp;
  int32_t value = req->value;
  if (!g_sems || !((value >= 0 && value <= 255) || value == VYRHW_SEM_MUTEX)) return VYRHW_KOBJ_INVALID;
  uint32_t key = req->key_or_id;
  if (key != 0) {
    for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
      lld_sem_entry& e = g_sems[i];
      if (e.kind == -1 || e.key != key) continue;
      if (e.kind != value) return VYRHW_KOBJ_KIND;
      int m = member_of(e, me);
      if (m >= 0) {
        ++e.opens[m];
      } else {
        m = free_member(e);
        if (m < 0) return VYRHW_KOBJ_FULL_MEMBERS;
        e.users[m] = me;
        e.opens[m] = 1;
        e.held[m] = 0;
      }
      req->value = i + 1;
      return VYRHW_KOBJ_OK;
    }
  }
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    lld_sem_entry& e = g_sems[i];
    if (e.kind != -1) continue;
    free_sem(e);
    e.kind = value;
    e.count = value == VYRHW_SEM_MUTEX ? 1 : value;
    e.key = key;
    e.users[0] = me;
    e.opens[0] = 1;
    req->value = i + 1;
    return VYRHW_KOBJ_OK;
  }
  return VYRHW_KOBJ_TABLE_FULL;
}

int sem_delete(vyrhw_kobj_req* req) {
  lld_sem_entry* e = entry_of(g_sems, req->key_or_id);
  int m = e && e->kind != -1 ? member_of(*e, current_filp) : -1;
  if (m < 0) return VYRHW_KOBJ_INVALID;
  if (--e->opens[m] > 0) return VYRHW_KOBJ_OK;
  e->users[m] = kFreeMember;
  e->opens[m] = 0;
  e->held[m] = 0;
  if (no_members(*e)) free_sem(*e);
  wake_all(&e->wq);
  return VYRHW_KOBJ_OK;
}

int sem_lock(vyrhw_kobj_req* req) {
  int32_t remaining = req->value;
  for (;;) {
    // Looked up again after every sleep: the entry may have gone meanwhile.
    lld_sem_entry* e = entry_of(g_sems, req->key_or_id);
    int m = e && e->kind != -1 ? member_of(*e, current_filp) : -1;
    if (m < 0) return VYRHW_KOBJ_INVALID;
    if (e->count > 0) {
      --e->count;
      ++e->held[m];
      return VYRHW_KOBJ_OK;
    }
    if (int r = sleep_once(&e->wq, &remaining, req)) return r;
  }
}

int sem_unlock(vyrhw_kobj_req* req) {
  lld_sem_entry* e = entry_of(g_sems, req->key_or_id);
  int m = e && e->kind != -1 ? member_of(*e, current_filp) : -1;
  if (m < 0) return VYRHW_KOBJ_INVALID;
  if (e->kind == VYRHW_SEM_MUTEX && e->count == 1) return VYRHW_KOBJ_OK;
  ++e->count;
  if (e->held[m] > 0) --e->held[m];
  wake_all(&e->wq);
  return VYRHW_KOBJ_OK;
}

// ---- Events ----

int event_create(vyrhw_kobj_req* req) {
  hk_file* me = current_filp;
  if (!g_events) return VYRHW_KOBJ_INVALID;
  uint32_t key = req->key_or_id;
  if (key != 0) {
    for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
      lld_event_entry& e = g_events[i];
      if (e.state == -1 || e.key != key) continue;
      if (member_of(e, me) < 0) {
        int m = free_member(e);
        if (m < 0) return VYRHW_KOBJ_FULL_MEMBERS;
        e.users[m] = me;
      }
      req->value = i + 1;
      return VYRHW_KOBJ_OK;
    }
  }
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    lld_event_entry& e = g_events[i];
    if (e.state != -1) continue;
    free_event(e);
    e.state = req->value != 0 ? 1 : 0;
    e.key = key;
    e.users[0] = me;
    req->value = i + 1;
    return VYRHW_KOBJ_OK;
  }
  return VYRHW_KOBJ_TABLE_FULL;
}

lld_event_entry* event_member(vyrhw_kobj_req* req, int* m) {
  lld_event_entry* e = entry_of(g_events, req->key_or_id);
  *m = e && e->state != -1 ? member_of(*e, current_filp) : -1;
  return *m < 0 ? nullptr : e;
}

int event_delete(vyrhw_kobj_req* req) {
  int m;
  lld_event_entry* e = event_member(req, &m);
  if (!e) return VYRHW_KOBJ_INVALID;
  e->users[m] = kFreeMember;
  if (no_members(*e)) free_event(*e);
  wake_all(&e->wq);
  return VYRHW_KOBJ_OK;
}

int event_wait(vyrhw_kobj_req* req) {
  int32_t remaining = req->value;
  bool auto_reset = req->result != 0;
  for (;;) {
    int m;
    lld_event_entry* e = event_member(req, &m);
    if (!e) return VYRHW_KOBJ_INVALID;
    if (e->state == 1) {
      if (auto_reset) e->state = 0;
      return VYRHW_KOBJ_OK;
    }
    if (int r = sleep_once(&e->wq, &remaining, req)) return r;
  }
}

}  // namespace

void SemInit(vyr_device*) {
  if (!g_sems) {
    g_sems = static_cast<lld_sem_entry*>(lld_os_malloc(sizeof(lld_sem_entry) * VYRHW_KOBJ_ENTRIES));
    if (!g_sems) return;
  }
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    free_sem(g_sems[i]);
    lld_init_wait_q(&g_sems[i].wq);
  }
}

void EventInit(vyr_device*) {
  if (!g_events) {
    g_events = static_cast<lld_event_entry*>(lld_os_malloc(sizeof(lld_event_entry) * VYRHW_KOBJ_ENTRIES));
    if (!g_events) return;
  }
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    free_event(g_events[i]);
    lld_init_wait_q(&g_events[i].wq);
  }
}

void SemCleanup() {
  if (g_sems) lld_os_free(g_sems);
  g_sems = nullptr;
}

void EventCleanup() {
  if (g_events) lld_os_free(g_events);
  g_events = nullptr;
}

void SemProcessExit(hk_file* client) {
  if (!g_sems) return;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    lld_sem_entry& e = g_sems[i];
    if (e.kind == -1) continue;
    bool was_member = false;
    for (int m = 0; m < VYRHW_KOBJ_MEMBERS; ++m) {
      if (e.users[m] != client) continue;
      was_member = true;
      // What the process held is given back.
      if (e.kind == VYRHW_SEM_MUTEX) {
        if (e.held[m] > 0) e.count = 1;
      } else {
        e.count += e.held[m];
      }
      e.users[m] = kFreeMember;
      e.opens[m] = 0;
      e.held[m] = 0;
    }
    if (!was_member) continue;
    if (no_members(e)) free_sem(e);
    wake_all(&e.wq);
  }
}

void EventProcessExit(hk_file* client) {
  if (!g_events) return;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    lld_event_entry& e = g_events[i];
    if (e.state == -1) continue;
    bool was_member = false;
    for (hk_file*& u : e.users) {
      if (u == client) {
        u = kFreeMember;
        was_member = true;
      }
    }
    if (was_member && no_members(e)) free_event(e);
  }
}

int SemOperation(vyrhw_kobj_req* req) {
  int32_t result;
  switch (req->op) {
    case VYRHW_KOBJ_CREATE: result = sem_create(req); break;
    case VYRHW_KOBJ_DELETE: result = sem_delete(req); break;
    case VYRHW_KOBJ_LOCK: result = sem_lock(req); break;
    case VYRHW_KOBJ_UNLOCK: result = sem_unlock(req); break;
    case VYRHW_KOBJ_LIST: {
      lld_sem_entry* e = entry_of(g_sems, req->key_or_id);
      result = e ? list_entry(e, sizeof *e, req) : VYRHW_KOBJ_INVALID;
      break;
    }
    default: result = VYRHW_KOBJ_BAD_OP; break;
  }
  req->result = result;
  return result == VYRHW_KOBJ_SIGNAL ? VYRHW_ERESTARTSYS : 0;
}

int EventOperation(vyrhw_kobj_req* req) {
  int32_t result;
  int m;
  switch (req->op) {
    case VYRHW_KOBJ_CREATE: result = event_create(req); break;
    case VYRHW_KOBJ_DELETE: result = event_delete(req); break;
    case VYRHW_KOBJ_WAIT: result = event_wait(req); break;
    case VYRHW_KOBJ_SET: {
      lld_event_entry* e = event_member(req, &m);
      result = e ? VYRHW_KOBJ_OK : VYRHW_KOBJ_INVALID;
      if (e && e->state == 0) {
        e->state = 1;
        wake_all(&e->wq);
      }
      break;
    }
    case VYRHW_KOBJ_RESET: {
      lld_event_entry* e = event_member(req, &m);
      result = e ? VYRHW_KOBJ_OK : VYRHW_KOBJ_INVALID;
      if (e) e->state = 0;
      break;
    }
    case VYRHW_KOBJ_LIST: {
      lld_event_entry* e = entry_of(g_events, req->key_or_id);
      result = e ? list_entry(e, sizeof *e, req) : VYRHW_KOBJ_INVALID;
      break;
    }
    default: result = VYRHW_KOBJ_BAD_OP; break;
  }
  req->result = result;
  return result == VYRHW_KOBJ_SIGNAL ? VYRHW_ERESTARTSYS : 0;
}

const lld_sem_entry* lld_sem_table() { return g_sems; }
const lld_event_entry* lld_event_table() { return g_events; }
