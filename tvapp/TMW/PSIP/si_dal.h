// The SI table engine's own OS layer: memory, semaphores and tasks over the
// chip library, a recursive lock, a doubly linked list with its own lock,
// an event object, per-thread records, the engine's result codes, the
// console dump (indented blocks and hex dumps), the pool of command records
// that carries parameters from the engine's API to its command thread, and
// the out-of-band engine's empty operations.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Result codes --------------------------------------------------------------------

inline constexpr uint32_t SI_OK = 0;
inline constexpr uint32_t SI_ERR_NO_MEMORY = 0x20000000;
inline constexpr uint32_t SI_ERR_NO_COMMAND_RECORD = 0x20000001;
inline constexpr uint32_t SI_ERR_NOT_OPEN = 0x20000002;
inline constexpr uint32_t SI_ERR_NOT_FOUND = 0x20000003;
inline constexpr uint32_t SI_ERR_UNSUPPORTED = 0x20000006;
inline constexpr uint32_t SI_ERR_BUFFER_TOO_SMALL = 0x20000015;
inline constexpr uint32_t SI_ERR_TIMEOUT = 0x2000001A;
inline constexpr uint32_t SI_ERR_BAD_ARGUMENT = 0x2000001D;
inline constexpr uint32_t SI_ERR_FAILED = 0x2000001E;
inline constexpr uint32_t SI_ERR_NO_SLOT = 0x20000027;
inline constexpr uint32_t SI_ERR_ALREADY_OPEN = 0x20000030;
inline constexpr uint32_t SI_ERR_OS = 0x2000FFFF;

// ---- Records -------------------------------------------------------------------------

struct dal_rlock {
  uint32_t sem;    // binary semaphore, created with count 1
  uint32_t depth;  // nested acquisitions by the owner, 0 when free
  void* owner;     // owner thread id
};
static_assert(sizeof(dal_rlock) == 12);

struct dal_list_node {
  uint32_t data;
  dal_list_node* next;
  dal_list_node* prev;
};
static_assert(sizeof(dal_list_node) == 12);

struct SP_dal_list_handle {
  dal_list_node* head;
  dal_list_node* tail;
  dal_rlock lock;
  uint32_t count;
};
static_assert(sizeof(SP_dal_list_handle) == 24 && offsetof(SP_dal_list_handle, lock) == 8 &&
              offsetof(SP_dal_list_handle, count) == 20);

struct dal_event {
  uint32_t signalled;
  uint32_t waiters;
  uint32_t sem;  // created with count 0
};
static_assert(sizeof(dal_event) == 12);

struct dal_thread_node {
  dal_thread_node* next;
  void* thread;
  uint32_t data;
};
static_assert(sizeof(dal_thread_node) == 12);

struct dal_dump_indent_t {
  int32_t level;
  int32_t spaces;
};
static_assert(sizeof(dal_dump_indent_t) == 8);

// Command-record pool: 16 records of 48 bytes chained through their first
// word into a free list.
inline constexpr uint32_t SI_CMD_RECORDS = 16;
inline constexpr uint32_t SI_CMD_RECORD_SIZE = 48;
struct SiCmdRecord {
  SiCmdRecord* next_free;
  uint8_t bytes[SI_CMD_RECORD_SIZE - 4];
};
static_assert(sizeof(SiCmdRecord) == SI_CMD_RECORD_SIZE);

struct SiCmdPool {
  SiCmdRecord* block;
  SiCmdRecord* free_list;
  uint32_t sem;  // counting, created with count 16
  dal_rlock lock;
};
static_assert(sizeof(SiCmdPool) == 24);

// ---- Memory and small operations ---------------------------------------------------------

uint32_t dal_alloc(void** out, uint32_t size);
uint32_t dal_free(void* pointer);
uint32_t dal_memcpy(void* destination, const void* source, uint32_t count);
uint32_t dal_memset(void* pointer, int byte, uint32_t count);
// Exchanges the two words, atomically (the engine uses it as a test-and-set).
uint32_t dal_swap(uint32_t* a, uint32_t* b);
void dal_sleep(uint32_t milliseconds);
uint32_t dal_init();
uint32_t dal_term();
uint32_t dal_not_supported();

// ---- Semaphores and tasks ----------------------------------------------------------------

uint32_t dal_sem_create(int32_t initial, uint32_t* out);
uint32_t dal_sem_delete(uint32_t* sem);
// -1 waits for ever; other times are milliseconds, waited in 10 ms ticks
// (at least one).
uint32_t dal_sem_wait(uint32_t* sem, int32_t timeout_ms);
uint32_t dal_sem_post(uint32_t* sem);
// The 10 ms ticks a wait of that many milliseconds is given.
int32_t dal_ticks_of(int32_t timeout_ms);

using dal_task_entry = void (*)(void* arg);
// A task created with priority 0 stays suspended until it is resumed.
uint32_t dal_task_create(dal_task_entry entry, void* arg, uint32_t priority, void** out);
uint32_t dal_task_delete(void** task);

// ---- Recursive lock ----------------------------------------------------------------------

uint32_t dal_rlock_init(dal_rlock* lock);
uint32_t dal_rlock_destroy(dal_rlock* lock);
uint32_t dal_rlock_lock(dal_rlock* lock, int32_t timeout_ms);
uint32_t dal_rlock_unlock(dal_rlock* lock);

// Holds a lock for a scope (taken without time-out).
class DalLockGuard {
 public:
  explicit DalLockGuard(dal_rlock* lock) : lock_(lock) { result_ = dal_rlock_lock(lock_, -1); }
  ~DalLockGuard() {
    if (result_ == SI_OK) dal_rlock_unlock(lock_);
  }
  DalLockGuard(const DalLockGuard&) = delete;
  DalLockGuard& operator=(const DalLockGuard&) = delete;
  uint32_t result() const { return result_; }

 private:
  dal_rlock* lock_;
  uint32_t result_;
};

// ---- Lists ---------------------------------------------------------------------------------

uint32_t dal_list_init(SP_dal_list_handle* list);
uint32_t dal_list_destroy(SP_dal_list_handle* list);
uint32_t dal_list_insert_head(SP_dal_list_handle* list, uint32_t data);
uint32_t dal_list_append(SP_dal_list_handle* list, uint32_t data);
uint32_t dal_list_remove_head(SP_dal_list_handle* list, uint32_t* out);
uint32_t dal_list_remove_tail(SP_dal_list_handle* list, uint32_t* out);
uint32_t dal_list_get_at(SP_dal_list_handle* list, uint32_t index, uint32_t* out);
uint32_t dal_list_remove_at(SP_dal_list_handle* list, uint32_t index, uint32_t* out);
uint32_t dal_list_remove_node(SP_dal_list_handle* list, dal_list_node* node);
uint32_t dal_list_count(SP_dal_list_handle* list, uint32_t* out);
uint32_t dal_list_dump(SP_dal_list_handle* list, void (*element)(uint32_t data));

// ---- Event object --------------------------------------------------------------------------

uint32_t dal_event_init(dal_event* event);
uint32_t dal_event_destroy(dal_event* event);
uint32_t dal_event_set(dal_event* event);
uint32_t dal_event_reset(dal_event* event);
uint32_t dal_event_wait(dal_event* event, int32_t timeout_ms);

// ---- Per-thread records ----------------------------------------------------------------------

uint32_t dal_thread_data_set(uint32_t data);
uint32_t dal_thread_data_get(uint32_t* out);
uint32_t dal_thread_data_take(uint32_t* out);

// ---- Command-record pool ---------------------------------------------------------------------

uint32_t si_cmd_pool_init(SiCmdPool* pool);
uint32_t si_cmd_pool_term(SiCmdPool* pool);
uint32_t si_cmd_take(SiCmdPool* pool, SiCmdRecord** out);
uint32_t si_cmd_give(SiCmdPool* pool, SiCmdRecord* record);

// ---- Console dump ----------------------------------------------------------------------------

void dal_dump_begin(dal_dump_indent_t* indent);
void dal_dump_end(dal_dump_indent_t* indent);
void dal_dump_indent(const dal_dump_indent_t* indent);
void dal_dump_print(const dal_dump_indent_t* indent, const char* format, ...) __attribute__((format(printf, 2, 3)));
void dal_dump_open(dal_dump_indent_t* indent, const char* format, ...) __attribute__((format(printf, 2, 3)));
void dal_dump_close(dal_dump_indent_t* indent, uint32_t value);
void dal_dump_hex(const dal_dump_indent_t* indent, const void* data, uint32_t length);

// ---- The out-of-band engine: operations that do nothing and answer 0 -----------------------------

struct SiOobCallbacks {
  void* callbacks[3];
};
uint32_t si_oob_open(uint32_t index, const SiOobCallbacks* callbacks, void** out);
uint32_t si_oob_close(void* engine);
uint32_t si_oob_reset(void* engine);
uint32_t si_oob_enable(void* engine, uint32_t enable);
uint32_t si_oob_section(void* engine, const uint8_t* section, uint32_t length);
uint32_t si_oob_register_callback(void* engine, uint32_t kind, void* callback, void* user);
uint32_t si_oob_set_current_channel(void* engine, uint32_t major, uint32_t minor);
uint32_t si_oob_get_program(void* engine, uint32_t* size, void** record);
uint32_t si_oob_get_ratings(void* engine, uint32_t* size, void** record);
uint32_t si_oob_get_cc_services(void* engine, uint32_t* size, void** record);
uint32_t si_oob_get_system_time(void* engine, uint32_t* size, void** record);
uint32_t si_oob_get_event_info(void* engine, uint32_t* size, void** record);
uint32_t si_oob_get_events(void* engine, uint32_t* size, void** record);
