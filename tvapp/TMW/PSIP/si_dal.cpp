// The SI table engine's OS layer (see si_dal.h).
#include "tvapp/TMW/PSIP/si_dal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

// ---- Memory and small operations ---------------------------------------------------------

uint32_t dal_alloc(void** out, uint32_t size) {
  *out = VyrCore_MemAlloc(size);
  // On failure the caller's pointer has been set to null, so clean-up code can test it.
  return *out ? SI_OK : SI_ERR_NO_MEMORY;
}

uint32_t dal_free(void* pointer) { return VyrCore_MemFree(pointer) == 0 ? SI_OK : SI_ERR_FAILED; }

uint32_t dal_memcpy(void* destination, const void* source, uint32_t count) {
  std::memcpy(destination, source, count);
  return SI_OK;
}

uint32_t dal_memset(void* pointer, int byte, uint32_t count) {
  std::memset(pointer, byte, count);
  return SI_OK;
}

// Only the access to *a is atomic. *b is read and written plainly, so it should belong to the
// calling thread alone.
uint32_t dal_swap(uint32_t* a, uint32_t* b) {
  *b = __atomic_exchange_n(a, *b, __ATOMIC_SEQ_CST);
  return SI_OK;
}

// A request for 0 still sleeps 1 ms.
void dal_sleep(uint32_t milliseconds) { VyrCore_Sleep(milliseconds ? milliseconds : 1); }

uint32_t dal_init() { return SI_OK; }
uint32_t dal_term() { return SI_OK; }
uint32_t dal_not_supported() { return SI_ERR_UNSUPPORTED; }

// ---- Semaphores and tasks ----------------------------------------------------------------

uint32_t dal_sem_create(int32_t initial, uint32_t* out) {
  *out = VyrCore_SemCreate(0, initial);
  // A handle of 0 stands for a semaphore that could not be created.
  return *out ? SI_OK : SI_ERR_OS;
}

uint32_t dal_sem_delete(uint32_t* sem) { return VyrCore_SemDelete(*sem) == 0 ? SI_OK : SI_ERR_OS; }

// Turns milliseconds into ticks of 10 ms, rounding down but never below one: 25 gives 2, and 5 or
// 0 gives 1. A timeout of 0 is thus a short wait, not a poll; -1 passes through as the endless
// wait.
int32_t dal_ticks_of(int32_t timeout_ms) {
  if (timeout_ms == -1) return -1;
  const int32_t ticks = timeout_ms / 10;
  return ticks < 1 ? 1 : ticks;
}

// Keeps a timeout (1 from the OS) apart from other failures, which all become SI_ERR_OS.
uint32_t dal_sem_wait(uint32_t* sem, int32_t timeout_ms) {
  const int r = VyrCore_SemLock(*sem, dal_ticks_of(timeout_ms));
  if (r == 0) return SI_OK;
  return r == 1 ? SI_ERR_TIMEOUT : SI_ERR_OS;
}

// The OS result is not passed on; callers get SI_OK in every case.
uint32_t dal_sem_post(uint32_t* sem) {
  VyrCore_SemUnlock(*sem);
  return SI_OK;
}

namespace {

// A task of priority 0 starts held: its thread first waits for its creator's
// word, which comes only once the creator has suspended it, so its entry
// runs after a resume however soon the thread is scheduled.
struct HeldStart {
  dal_task_entry entry;
  void* arg;
  // Semaphore created with count 0; the creator's single post lets the thread go on.
  uint32_t ready;
};

// Runs first in a held thread and owns the HeldStart from the creator's post on. It copies the
// entry and argument out and frees the record before calling the entry, which may run for the
// thread's whole life.
void held_entry(void* p) {
  auto* start = static_cast<HeldStart*>(p);
  dal_sem_wait(&start->ready, -1);
  const dal_task_entry entry = start->entry;
  void* arg = start->arg;
  dal_sem_delete(&start->ready);
  delete start;
  entry(arg);
}

}  // namespace

// A priority other than 0 starts the entry directly. Priority 0 goes through held_entry, and the
// caller must resume the task before its entry runs.
uint32_t dal_task_create(dal_task_entry entry, void* arg, uint32_t priority, void** out) {
  if (priority != 0) {
    VyrCore_TaskId task = VyrCore_TaskCreate(entry, arg, priority);
    if (!task) return SI_ERR_OS;
    *out = task;
    return SI_OK;
  }
  // On the heap because the new thread reads it after this function may have returned.
  auto* start = new HeldStart{entry, arg, 0};
  if (dal_sem_create(0, &start->ready) != SI_OK) {
    delete start;
    return SI_ERR_OS;
  }
  VyrCore_TaskId task = VyrCore_TaskCreate(held_entry, start, priority);
  if (!task) {
    // No thread exists yet, so the record and its semaphore still belong to the creator.
    dal_sem_delete(&start->ready);
    delete start;
    return SI_ERR_OS;
  }
  *out = task;
  // Suspend must come before the post: the other way round, the thread could run its entry before
  // it is held. After the post the record is the thread's to delete and is not used here again.
  VyrCore_TaskSuspend(task);
  dal_sem_post(&start->ready);
  return SI_OK;
}

// Passes the OS result through as it is, without mapping it to the SI_ codes.
uint32_t dal_task_delete(void** task) { return static_cast<uint32_t>(VyrCore_TaskDelete(*task)); }

// ---- Recursive lock ----------------------------------------------------------------------

uint32_t dal_rlock_init(dal_rlock* lock) {
  lock->depth = 0;
  lock->owner = nullptr;
  return dal_sem_create(1, &lock->sem);
}

uint32_t dal_rlock_destroy(dal_rlock* lock) { return dal_sem_delete(&lock->sem); }

// A thread that already holds the lock only raises depth and never waits, whatever the timeout.
// Two locks give depth 2 and need two unlocks before another thread gets in.
uint32_t dal_rlock_lock(dal_rlock* lock, int32_t timeout_ms) {
  VyrCore_TaskId self = nullptr;
  VyrCore_TaskGetId(&self);
  if (lock->depth != 0 && lock->owner == self) {
    ++lock->depth;
    return SI_OK;
  }
  const uint32_t r = dal_sem_wait(&lock->sem, timeout_ms);
  // On a timeout or error neither depth nor owner has changed, so the caller must not unlock.
  if (r != SI_OK) return r;
  lock->depth = 1;
  lock->owner = self;
  return SI_OK;
}

// A call from a thread that does not hold the lock changes nothing and still answers SI_OK.
uint32_t dal_rlock_unlock(dal_rlock* lock) {
  VyrCore_TaskId self = nullptr;
  VyrCore_TaskGetId(&self);
  if (lock->depth != 0 && lock->owner == self) {
    if (--lock->depth == 0) {
      // Cleared before the post, since the next holder writes its own id as soon as it gets the
      // semaphore and a later clear would wipe that out.
      lock->owner = nullptr;
      dal_sem_post(&lock->sem);
    }
  }
  return SI_OK;
}

// ---- Lists ---------------------------------------------------------------------------------

namespace {

// Takes a node out and frees it; the caller must hold the list's lock and the node must be in this
// list. The data word is not followed or freed, so whatever it refers to stays the caller's.
void unlink(SP_dal_list_handle* list, dal_list_node* node) {
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    list->head = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    list->tail = node->prev;
  }
  --list->count;
  if (list->count == 0) list->head = list->tail = nullptr;
  dal_free(node);
}

// Walks from the head, index 0 being the head itself, and gives null past the end. The caller
// holds the lock.
dal_list_node* node_at(SP_dal_list_handle* list, uint32_t index) {
  dal_list_node* n = list->head;
  for (uint32_t i = 0; i < index && n; ++i) n = n->next;
  return n;
}

}  // namespace

uint32_t dal_list_init(SP_dal_list_handle* list) {
  list->head = list->tail = nullptr;
  list->count = 0;
  return dal_rlock_init(&list->lock);
}

uint32_t dal_list_destroy(SP_dal_list_handle* list) {
  {
    // The guard has its own scope because its unlock needs the semaphore, which the destroy below
    // deletes.
    DalLockGuard g(&list->lock);
    if (g.result() != SI_OK) return g.result();
    while (list->head) unlink(list, list->head);
  }
  return dal_rlock_destroy(&list->lock);
}

uint32_t dal_list_insert_head(SP_dal_list_handle* list, uint32_t data) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  void* p = nullptr;
  if (dal_alloc(&p, sizeof(dal_list_node)) != SI_OK) return SI_ERR_NO_MEMORY;
  auto* n = static_cast<dal_list_node*>(p);
  *n = {data, list->head, nullptr};
  // In an empty list the new node is the tail as well as the head.
  if (list->head) {
    list->head->prev = n;
  } else {
    list->tail = n;
  }
  list->head = n;
  ++list->count;
  return SI_OK;
}

uint32_t dal_list_append(SP_dal_list_handle* list, uint32_t data) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  void* p = nullptr;
  if (dal_alloc(&p, sizeof(dal_list_node)) != SI_OK) return SI_ERR_NO_MEMORY;
  auto* n = static_cast<dal_list_node*>(p);
  *n = {data, nullptr, list->tail};
  if (list->tail) {
    list->tail->next = n;
  } else {
    list->head = n;
  }
  list->tail = n;
  ++list->count;
  return SI_OK;
}

namespace {

// Shared by both removals. An empty list gives 0 with SI_OK, so the result code does not tell it
// from a stored 0; a caller that stores zeros has to ask dal_list_count. With elements present but
// no out, nothing is removed.
uint32_t remove_end(SP_dal_list_handle* list, uint32_t* out, bool head) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  if (list->count == 0) {
    if (out) *out = 0;
    return SI_OK;
  }
  if (!out) return SI_ERR_NOT_FOUND;
  dal_list_node* n = head ? list->head : list->tail;
  *out = n->data;
  unlink(list, n);
  return SI_OK;
}

}  // namespace

uint32_t dal_list_remove_head(SP_dal_list_handle* list, uint32_t* out) { return remove_end(list, out, true); }
uint32_t dal_list_remove_tail(SP_dal_list_handle* list, uint32_t* out) { return remove_end(list, out, false); }

uint32_t dal_list_get_at(SP_dal_list_handle* list, uint32_t index, uint32_t* out) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  // An index past the end answers SI_ERR_OS here, but SI_ERR_BAD_ARGUMENT in dal_list_remove_at.
  if (index >= list->count) return SI_ERR_OS;
  if (!out) return SI_ERR_NOT_FOUND;
  *out = node_at(list, index)->data;
  return SI_OK;
}

uint32_t dal_list_remove_at(SP_dal_list_handle* list, uint32_t index, uint32_t* out) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  if (index >= list->count) return SI_ERR_BAD_ARGUMENT;
  dal_list_node* n = node_at(list, index);
  // Here out may be null: the element is then dropped without its data being reported.
  if (out) *out = n->data;
  unlink(list, n);
  return SI_OK;
}

// Looks the node up by address first, so a pointer that is not in the list is compared but never
// read through. The cost is a walk over the list.
uint32_t dal_list_remove_node(SP_dal_list_handle* list, dal_list_node* node) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  for (dal_list_node* n = list->head; n; n = n->next) {
    if (n == node) {
      unlink(list, n);
      return SI_OK;
    }
  }
  return SI_ERR_BAD_ARGUMENT;
}

uint32_t dal_list_count(SP_dal_list_handle* list, uint32_t* out) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  if (!out) return SI_ERR_NOT_FOUND;
  *out = list->count;
  return SI_OK;
}

namespace {
// Keeps the low 32 bits of an address, to suit the %X formats of the dumps.
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

// Holds the lock throughout, so the element callback runs inside it. The callback must not remove
// the current node, whose next pointer is read after it returns.
uint32_t dal_list_dump(SP_dal_list_handle* list, void (*element)(uint32_t data)) {
  DalLockGuard g(&list->lock);
  if (g.result() != SI_OK) return g.result();
  VyrCore_DebugPrint("SP_dal_list_handle = 0x%X\n", word(list));
  VyrCore_DebugPrint("Number of elements: %d\n", static_cast<int>(list->count));
  VyrCore_DebugPrint("Head element: 0x%X\n", word(list->head));
  VyrCore_DebugPrint("Tail element: 0x%X\n", word(list->tail));
  int i = 0;
  for (dal_list_node* n = list->head; n; n = n->next, ++i) {
    VyrCore_DebugPrint("List element %d (0x%x):\n", i, word(n));
    VyrCore_DebugPrint("   Data Ptr = 0x%X\n", n->data);
    VyrCore_DebugPrint("   Prev Ptr = 0x%X\n", word(n->prev));
    VyrCore_DebugPrint("   Next Ptr = 0x%X\n", word(n->next));
    if (element) element(n->data);
  }
  return SI_OK;
}

// ---- Event object --------------------------------------------------------------------------

uint32_t dal_event_init(dal_event* event) {
  // The event stays signalled until dal_event_reset, so later waiters pass at once; the semaphore
  // only wakes those already waiting.
  event->signalled = 0;
  event->waiters = 0;
  return dal_sem_create(0, &event->sem);
}

uint32_t dal_event_destroy(dal_event* event) {
  const uint32_t r = dal_sem_delete(&event->sem);
  event->signalled = 0;
  event->waiters = 0;
  return r;
}

namespace {

// One lock for the counters of every event object: a setter and a waiter
// that look at them at once could otherwise lose the wake-up, and a setter
// still counting after its post could touch an event its woken waiter has
// already destroyed.
std::mutex g_event_lock;

}  // namespace

// Posts once for each waiter counted so far, so three waiters get three posts. With none waiting
// it only sets the flag and leaves no post behind to end a later wait.
uint32_t dal_event_set(dal_event* event) {
  uint32_t woken;
  uint32_t sem;
  {
    std::lock_guard<std::mutex> g(g_event_lock);
    event->signalled = 1;
    woken = event->waiters;
    event->waiters = 0;
    sem = event->sem;
  }
  // From the first post on the event may be gone: only the copies are used.
  for (; woken > 0; --woken) dal_sem_post(&sem);
  return SI_OK;
}

// Affects only waits that begin afterwards; waiters already released keep their posts.
uint32_t dal_event_reset(dal_event* event) {
  std::lock_guard<std::mutex> g(g_event_lock);
  event->signalled = 0;
  return SI_OK;
}

uint32_t dal_event_wait(dal_event* event, int32_t timeout_ms) {
  {
    std::lock_guard<std::mutex> g(g_event_lock);
    // The flag test and the counting happen under one lock, so a set falls either before both, and
    // is seen here, or after both, and posts for this waiter.
    if (event->signalled) return SI_OK;
    ++event->waiters;
  }
  const uint32_t r = dal_sem_wait(&event->sem, timeout_ms);
  if (r != SI_OK) {
    std::unique_lock<std::mutex> g(g_event_lock);
    if (event->waiters > 0) {
      --event->waiters;
    } else {
      // The setter counted this waiter just as its time ran out: its post
      // is taken here, so that it does not end the next wait early.
      g.unlock();
      dal_sem_wait(&event->sem, -1);
      // The event was set, so this counts as success although the time had run out.
      return SI_OK;
    }
  }
  return r;
}

// ---- Per-thread records ----------------------------------------------------------------------

namespace {

// Head of a linked list with at most one record per thread, found by the thread's id.
dal_thread_node* g_thread_records = nullptr;

// On a match, before receives the preceding node, or null when the match is the head;
// dal_thread_data_take needs it to unlink. Without a match it is left untouched.
dal_thread_node* find_thread(void* self, dal_thread_node** before) {
  dal_thread_node* prev = nullptr;
  for (dal_thread_node* n = g_thread_records; n; prev = n, n = n->next) {
    if (n->thread == self) {
      if (before) *before = prev;
      return n;
    }
  }
  return nullptr;
}

// Fails on an error and also on a null id, so no record is ever stored under null.
bool self_id(void** out) {
  VyrCore_TaskId id = nullptr;
  if (VyrCore_TaskGetId(&id) != 0 || !id) return false;
  *out = id;
  return true;
}

}  // namespace

uint32_t dal_thread_data_set(uint32_t data) {
  void* self = nullptr;
  if (!self_id(&self)) return SI_ERR_OS;
  // A second set by the same thread overwrites its word instead of adding a record.
  if (dal_thread_node* n = find_thread(self, nullptr)) {
    n->data = data;
    return SI_OK;
  }
  void* p = nullptr;
  if (dal_alloc(&p, sizeof(dal_thread_node)) != SI_OK) return SI_ERR_NO_MEMORY;
  auto* n = static_cast<dal_thread_node*>(p);
  *n = {g_thread_records, self, data};
  g_thread_records = n;
  return SI_OK;
}

// Reads the calling thread's word and leaves the record in place; dal_thread_data_take reads and
// removes it. Both answer SI_ERR_NOT_FOUND if the thread has set nothing.
uint32_t dal_thread_data_get(uint32_t* out) {
  void* self = nullptr;
  if (!self_id(&self)) return SI_ERR_OS;
  dal_thread_node* n = find_thread(self, nullptr);
  if (!n) return SI_ERR_NOT_FOUND;
  *out = n->data;
  return SI_OK;
}

uint32_t dal_thread_data_take(uint32_t* out) {
  void* self = nullptr;
  if (!self_id(&self)) return SI_ERR_OS;
  dal_thread_node* prev = nullptr;
  dal_thread_node* n = find_thread(self, &prev);
  if (!n) return SI_ERR_NOT_FOUND;
  *out = n->data;
  if (prev) {
    prev->next = n->next;
  } else {
    g_thread_records = n->next;
  }
  dal_free(n);
  return SI_OK;
}

// ---- Command-record pool ---------------------------------------------------------------------

uint32_t si_cmd_pool_init(SiCmdPool* pool) {
  // All records are cut from one block. The semaphore counts the free ones and the lock guards the
  // list that links them, so the two must change in step.
  void* p = nullptr;
  pool->block = nullptr;
  pool->free_list = nullptr;
  if (dal_alloc(&p, SI_CMD_RECORDS * SI_CMD_RECORD_SIZE) != SI_OK) return SI_ERR_NO_MEMORY;
  dal_memset(p, 0, SI_CMD_RECORDS * SI_CMD_RECORD_SIZE);
  pool->block = static_cast<SiCmdRecord*>(p);
  // Each record is pushed at the front, so the last one in the block is handed out first.
  for (uint32_t i = 0; i < SI_CMD_RECORDS; ++i) {
    pool->block[i].next_free = pool->free_list;
    pool->free_list = &pool->block[i];
  }
  uint32_t r = dal_sem_create(SI_CMD_RECORDS, &pool->sem);
  if (r == SI_OK) {
    r = dal_rlock_init(&pool->lock);
    if (r == SI_OK) return SI_OK;
    // Undoes the steps in reverse; after a failure block and free_list are null again.
    dal_sem_delete(&pool->sem);
  }
  dal_free(pool->block);
  pool->block = nullptr;
  pool->free_list = nullptr;
  return r;
}

// Frees the block with every record in it, so no record may still be in use.
uint32_t si_cmd_pool_term(SiCmdPool* pool) {
  dal_rlock_destroy(&pool->lock);
  dal_sem_delete(&pool->sem);
  if (pool->block) dal_free(pool->block);
  pool->block = nullptr;
  pool->free_list = nullptr;
  return SI_OK;
}

// Waits without limit until a record is free. The semaphore is taken before the lock, because
// waiting with the lock held would keep si_cmd_give from returning a record.
uint32_t si_cmd_take(SiCmdPool* pool, SiCmdRecord** out) {
  uint32_t r = dal_sem_wait(&pool->sem, -1);
  if (r != SI_OK) return r;
  DalLockGuard g(&pool->lock);
  if (g.result() != SI_OK) return g.result();
  // Guards against a count that promises more records than the list holds.
  if (!pool->free_list) return SI_ERR_NO_COMMAND_RECORD;
  *out = pool->free_list;
  pool->free_list = pool->free_list->next_free;
  return SI_OK;
}

uint32_t si_cmd_give(SiCmdPool* pool, SiCmdRecord* record) {
  {
    DalLockGuard g(&pool->lock);
    if (g.result() != SI_OK) return g.result();
    // The record is back in the list before the post, so a taker woken by it finds one. The lock
    // is released first, so that taker need not wait for it.
    record->next_free = pool->free_list;
    pool->free_list = record;
  }
  return dal_sem_post(&pool->sem);
}

// ---- Console dump ----------------------------------------------------------------------------

void dal_dump_begin(dal_dump_indent_t* indent) {
  indent->level = 0;
  indent->spaces = 2;
}

void dal_dump_end(dal_dump_indent_t*) {}

void dal_dump_indent(const dal_dump_indent_t* indent) {
  // Level 3 with 2 spaces each gives 6 blanks.
  for (int32_t i = 0; i < indent->level * indent->spaces; ++i) std::fputc(' ', stdout);
}

void dal_dump_print(const dal_dump_indent_t* indent, const char* format, ...) {
  dal_dump_indent(indent);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
}

// Prints the heading and the brace at the current level and only then goes one deeper, so each
// call needs a dal_dump_close to come back.
void dal_dump_open(dal_dump_indent_t* indent, const char* format, ...) {
  dal_dump_indent(indent);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
  std::fputc('\n', stdout);
  dal_dump_indent(indent);
  std::fputs("{\n", stdout);
  ++indent->level;
}

void dal_dump_close(dal_dump_indent_t* indent, uint32_t value) {
  // Stepping back before printing puts the closing brace under its opening one; the level never
  // falls below 0.
  if (indent->level > 0) --indent->level;
  dal_dump_indent(indent);
  std::printf("} = 0x%X (%d)\n", value, static_cast<int>(value));
}

// Prints 16 bytes a line as hex pairs and characters. The address column shows the memory address
// of the line, not its offset in the data.
void dal_dump_hex(const dal_dump_indent_t* indent, const void* data, uint32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  dal_dump_indent(indent);
  for (uint32_t count = 0; count < length; count += 16) {
    // The column heading is repeated every 256 bytes, that is every 16 lines.
    if ((count & 0xFF) == 0) {
      std::fputs("\n\n", stdout);
      dal_dump_indent(indent);
      std::fputs("  Addr     0 1  2 3  4 5  6 7  8 9  A B  C D  E F 0 2 4 6 8 A C E\n", stdout);
      dal_dump_indent(indent);
      std::fputs("--------  ---- ---- ---- ---- ---- ---- ---- ---- ----------------", stdout);
    }
    const uint8_t* line = bytes + count;
    // The last line may be shorter: 20 bytes give lines of 16 and 4.
    const uint32_t n = length - count < 16 ? length - count : 16;
    std::fputc('\n', stdout);
    dal_dump_indent(indent);
    std::printf("%08x  ", word(line));
    uint32_t i = 0;
    for (; i + 1 < n; i += 2) std::printf("%02x%02x ", line[i], line[i + 1]);
    // A single last byte gets three blanks, making it as wide as a pair with its space, so the
    // character column stays aligned.
    if (i < n) {
      std::printf("%02x", line[i]);
      std::fputs("   ", stdout);
      i += 2;
    }
    // Fills the missing pairs: with 5 bytes, i stands at 6 and five blank pairs follow.
    for (; i < 16; i += 2) std::fputs("     ", stdout);
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t b = line[k];
      if (b >= 0x20 && b <= 0x7F) {
        std::fputc(b, stdout);
      } else if (b >= 0xA0 && b <= 0xFA) {
        // Bytes 0xA0 to 0xFA are shown as the character 0x80 lower, so 0xC1 appears as A.
        std::fputc(b - 0x80, stdout);
      } else {
        std::fputc('.', stdout);
      }
    }
  }
  std::fputc('\n', stdout);
}

// ---- The out-of-band engine --------------------------------------------------------------------

uint32_t si_oob_open(uint32_t, const SiOobCallbacks*, void**) { return SI_OK; }
uint32_t si_oob_close(void*) { return SI_OK; }
uint32_t si_oob_reset(void*) { return SI_OK; }
uint32_t si_oob_enable(void*, uint32_t) { return SI_OK; }
uint32_t si_oob_section(void*, const uint8_t*, uint32_t) { return SI_OK; }
uint32_t si_oob_register_callback(void*, uint32_t, void*, void*) { return SI_OK; }
uint32_t si_oob_set_current_channel(void*, uint32_t, uint32_t) { return SI_OK; }
// The getters answer SI_OK without writing their outputs, so a caller must set these beforehand
// and cannot take SI_OK as a sign of data.
uint32_t si_oob_get_program(void*, uint32_t*, void**) { return SI_OK; }
uint32_t si_oob_get_ratings(void*, uint32_t*, void**) { return SI_OK; }
uint32_t si_oob_get_cc_services(void*, uint32_t*, void**) { return SI_OK; }
uint32_t si_oob_get_system_time(void*, uint32_t*, void**) { return SI_OK; }
uint32_t si_oob_get_event_info(void*, uint32_t*, void**) { return SI_OK; }
uint32_t si_oob_get_events(void*, uint32_t*, void**) { return SI_OK; }
