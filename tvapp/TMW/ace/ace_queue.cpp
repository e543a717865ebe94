// Engine event queues on the OS layer's message queues.
#include "tvapp/TMW/ace/ace_queue.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// The queue of each handle, its free-entry counter, the process-wide
// sequence counter, and the OS mutex that guards them and every post.
VyrCoreQueue* g_queues[ACE_HANDLE_SLOTS];
uint32_t g_free[ACE_HANDLE_SLOTS];
uint32_t g_sequence = 0;
uint32_t g_queue_mutex = 0;
pthread_mutex_t g_queue_mutex_creation = PTHREAD_MUTEX_INITIALIZER;
std::atomic<uint32_t> g_post_attempts{ACE_POST_ATTEMPTS};

constexpr uint32_t kWaitHandleLimit = 2048;

// The table index of a handle for open, close and post: module id below 20,
// instance below 8; -1 otherwise.
int slot_of(uint32_t handle) {
  const uint32_t module = ACE_HANDLE_MODULE(handle);
  const uint32_t instance = ACE_HANDLE_INSTANCE(handle);
  if (module >= ACE_MAX_MODULES || instance >= ACE_MAX_INSTANCES) return -1;
  return static_cast<int>(instance * ACE_MAX_MODULES + module);
}

// The wait and the free count check the handle as a whole.
int wait_slot_of(uint32_t handle) {
  if (ACE_HANDLE_MODULE(handle) >= ACE_MAX_MODULES || handle >= kWaitHandleLimit) return -1;
  return slot_of(handle);
}

bool valid_event(uint32_t event) { return event >= ACE_EVENT_FIRST && event <= ACE_EVENT_LAST; }

// The queues' mutex, made once (0 when it cannot be had).
uint32_t queue_mutex(bool create) {
  pthread_mutex_lock(&g_queue_mutex_creation);
  if (!g_queue_mutex && create) g_queue_mutex = VyrCore_MutexCreate(0);
  const uint32_t m = g_queue_mutex;
  pthread_mutex_unlock(&g_queue_mutex_creation);
  return m;
}

// The handle's queue as the table holds it now (null when none, or when the
// mutex does not exist: no queue was ever opened).
VyrCoreQueue* queue_at(int slot) {
  VyrCoreMutexGuard lock(queue_mutex(false));
  return lock.held() ? g_queues[slot] : nullptr;
}

// The payload copy of a post: the poster's copy function, else a byte copy.
void* copy_payload(uint32_t event, uint32_t length, const void* payload, ACE_EVENT_COPY_FUNC copy) {
  void* block = nullptr;
  if (copy) {
    copy(event, length, payload, &block);
    return block;
  }
  block = VyrCore_MemAlloc(length);
  if (block) std::memcpy(block, payload, length);
  return block;
}

}  // namespace

int Ace_OpenEventQueue(uint32_t handle, VyrCoreQueue** queue) {
  const int slot = slot_of(handle);
  if (slot < 0) return ACE_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard lock(queue_mutex(true));
  if (!lock.held() || g_queues[slot]) return ACE_ERROR_QUEUE_OPEN;
  VyrCoreQueue* q = VyrCore_QueueCreate(handle, ACE_EVENT_QUEUE_ENTRIES, sizeof(ACE_EVENT_MSG) / 4);
  if (!q) return ACE_ERROR_QUEUE_OPEN;
  g_queues[slot] = q;
  g_free[slot] = ACE_EVENT_QUEUE_ENTRIES;
  if (queue) *queue = q;
  return ACE_OK;
}

int Ace_CloseEventQueue(uint32_t handle) {
  const int slot = slot_of(handle);
  if (slot < 0) return ACE_ERROR_BAD_HANDLE;
  VyrCoreQueue* q = nullptr;
  {
    // The entry goes first, so that no post reaches the queue once the
    // close has begun.
    VyrCoreMutexGuard lock(queue_mutex(false));
    if (lock.held()) {
      q = g_queues[slot];
      g_queues[slot] = nullptr;
    }
  }
  if (!q) return ACE_ERROR_QUEUE_NOT_OPEN;
  ACE_EVENT_MSG msg;
  while (VyrCore_QueueReceive(q, &msg, 0) == kQueueOk) {
    if (msg.payload) VyrCore_MemFree(msg.payload);
  }
  VyrCore_QueueDelete(q);
  return ACE_OK;
}

int Ace_PostEvent(uint32_t event, uint32_t handle, uint32_t, uint32_t length, const void* payload,
                  ACE_EVENT_COPY_FUNC copy, uint32_t sleep) {
  const int slot = slot_of(handle);
  if (slot < 0) return ACE_ERROR_BAD_HANDLE;
  if (!valid_event(event) || (length && !payload) || !queue_at(slot)) return ACE_ERROR_POST;

  ACE_EVENT_MSG msg = {event, length, nullptr, 0};
  if (length) {
    msg.payload = copy_payload(event, length, payload, copy);
    if (!msg.payload) return ACE_ERROR_POST;  // no copy, nothing to post
  }

  const uint32_t mutex = queue_mutex(false);
  const uint32_t attempts = g_post_attempts.load();
  bool stamped = false;
  for (uint32_t attempt = 1;; ++attempt) {
    {
      VyrCoreMutexGuard lock(mutex);
      if (!lock.held() || !g_queues[slot]) break;  // closed meanwhile
      if (!stamped) {
        msg.sequence = g_sequence++;
        stamped = true;
      }
      if (VyrCore_QueuePost(g_queues[slot], &msg) == kQueueOk) {
        --g_free[slot];
        return ACE_OK;
      }
    }
    // The queue is full: other posts may go on while this one waits.
    if (attempt >= attempts) break;
    if (sleep) VyrCore_Sleep(ACE_POST_RETRY_MS);
  }
  if (msg.payload) VyrCore_MemFree(msg.payload);
  return ACE_ERROR_POST;
}

int Ace_WaitForEvent(uint32_t handle, uint32_t* stamp, uint32_t* event, uint32_t* length, void** payload,
                     int32_t timeout) {
  const int slot = wait_slot_of(handle);
  if (slot < 0) return ACE_ERROR_BAD_HANDLE;
  if (!stamp || !event || !length || !payload) return ACE_ERROR_NULL_POINTER;
  VyrCoreQueue* q = queue_at(slot);
  if (!q) return ACE_ERROR_WAIT;
  ACE_EVENT_MSG msg;
  const int r = VyrCore_QueueReceive(q, &msg, timeout);
  if (r == kQueueTimedOut) return ACE_ERROR_WAIT_TIMEOUT;
  if (r != kQueueOk) return ACE_ERROR_WAIT;
  {
    VyrCoreMutexGuard lock(queue_mutex(false));
    if (lock.held()) ++g_free[slot];
  }
  if (!valid_event(msg.event)) {
    // Consumed: nobody else will see it.
    if (msg.payload) VyrCore_MemFree(msg.payload);
    return ACE_ERROR_WAIT;
  }
  *stamp = msg.sequence;
  *event = msg.event;
  *length = msg.length;
  *payload = msg.payload;
  return ACE_OK;
}

int Ace_GetQueueFreeCount(uint32_t handle, uint32_t* count) {
  const int slot = wait_slot_of(handle);
  if (slot < 0) return ACE_ERROR_BAD_HANDLE;
  if (!count) return ACE_ERROR_NULL_POINTER;
  VyrCoreMutexGuard lock(queue_mutex(false));
  *count = g_free[slot];
  return ACE_OK;
}

void Ace_HostSetPostAttempts(uint32_t attempts) { g_post_attempts.store(attempts ? attempts : ACE_POST_ATTEMPTS); }

void Ace_HostForgetQueues() {
  pthread_mutex_lock(&g_queue_mutex_creation);
  bool open = false;
  for (VyrCoreQueue* q : g_queues) open = open || q != nullptr;
  if (!open) g_queue_mutex = 0;
  pthread_mutex_unlock(&g_queue_mutex_creation);
}
