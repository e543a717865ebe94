// Engine event queues: one OS message queue of 128 four-word entries per
// module handle (module id below 20, instance below 8). Posters hand in a
// payload that is copied to the heap; the one waiter of a queue receives
// the message and owns the copy.
//
// Results (ace_types.h): 0; 4 bad handle; 48 already open or cannot be
// made; 49 not open; 50 not posted; 51 wait failed or invalid event; 53
// time-out; 14 null out-pointer.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_queue.h"

inline constexpr uint32_t ACE_EVENT_QUEUE_ENTRIES = 128;
inline constexpr uint32_t ACE_POST_ATTEMPTS = 65536;
inline constexpr uint32_t ACE_POST_RETRY_MS = 1;

// Creates the handle's queue with the handle as its name and its free count
// at 128; the queue is stored in the table and, when `queue` is given, in
// *queue. The first open creates the queues' mutex.
int Ace_OpenEventQueue(uint32_t handle, VyrCoreQueue** queue);

// Frees the payload copy of every event still waiting, deletes the queue
// and empties the handle's entry.
int Ace_CloseEventQueue(uint32_t handle);

// Posts engine event `event` (1 to 53) with a copy of `length` bytes at
// `payload`: made by `copy` when given, else a byte copy. A full queue is
// tried again up to 65,536 attempts in all, `sleep` non-zero pausing 1 ms
// between them; the queues' mutex is released between attempts, so that
// other posts go on meanwhile. A copy that is not posted is freed.
int Ace_PostEvent(uint32_t event, uint32_t handle, uint32_t unused, uint32_t length, const void* payload,
                  ACE_EVENT_COPY_FUNC copy, uint32_t sleep);

// Receives the next event of the handle's queue within `timeout` (passed
// to the OS queue: -1 without limit, 0 only looks).
int Ace_WaitForEvent(uint32_t handle, uint32_t* stamp, uint32_t* event, uint32_t* length, void** payload,
                     int32_t timeout);

// 128 minus the events posted to the handle's queue and not yet received.
int Ace_GetQueueFreeCount(uint32_t handle, uint32_t* count);

// Host: the attempts of a post at a full queue (0 restores the 65,536).
// Each attempt costs the OS queue's own retries, so tests of a post that
// fails use a few.
void Ace_HostSetPostAttempts(uint32_t attempts);
// Host: for tests that power the board off and on again: once no queue is
// open, forgets the queues' mutex, which belonged to the board's kernel, so
// that the next open makes it anew.
void Ace_HostForgetQueues();
