// Firmware messaging (see fw_hkd.h).
#include "tvapp/chiplib/fw/fw_hkd.h"

#include <pthread.h>

#include <cstring>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Sends command words to the chip's firmware and brings the replies back to the callers that wait
// for them. A waiting call takes a reply slot, links an entry into the context's pending list,
// posts its word and sleeps on an event; the reply thread matches a reply to that entry by tag,
// fills the caller's word and buffer and sets the event. The list and the slot masks are changed
// under msg_sem. FwHkdInit must have started the thread before a call can wait for a reply, and
// FwHkdCleanup stops it and drops entries left over.
constexpr int32_t kStartupTicks = 100;  // 1000 ms in kernel ticks
constexpr uint32_t kAutoEventBytes = 0x8000;
constexpr uint32_t kAutoEventMaskBytes = 8192;
constexpr uint32_t kLargePayloadFlags = 65569;

// Slots count from 1, so slot 1 is bit 0 and slot 15 is bit 14. Slot 0 has no bit and must be
// ruled out before the call.
constexpr uint32_t slot_bit(uint32_t slot) { return 1u << (slot - 1); }

// Under the messaging semaphore: the lowest free slot of the component, or
// 0. When every slot is taken, a slot still kept for a late reply is taken
// back (that reply is presumed lost).
uint32_t take_slot(HWLFramex* f, uint32_t component) {
  // The mask lives in the frame block, so a bit set here keeps the slot from other processes of
  // the chip too. With busy = 0b0101 the loop sets bit 1 and returns slot 2.
  uint32_t& busy = f->reply_slots[component];
  for (uint32_t b = 0; b < kHwlReplySlots; ++b) {
    if (!(busy & (1u << b))) {
      busy |= 1u << b;
      return b + 1;
    }
  }
  // Only the late mark is cleared when a slot is taken back; its busy bit stays set and now stands
  // for the new request.
  uint32_t late = f->late_slots[component] & busy;
  for (uint32_t b = 0; b < kHwlReplySlots; ++b) {
    if (late & (1u << b)) {
      f->late_slots[component] &= ~(1u << b);
      return b + 1;
    }
  }
  return 0;
}

// Takes msg_sem itself, so it is called only after the caller's own guard has ended.
void free_slot(HwlProcessContext* ctx, uint32_t component, uint32_t slot) {
  VyrCoreSemGuard lock(ctx->msg_sem);
  ctx->frame->reply_slots[component] &= ~slot_bit(slot);
}

int pending_count(const HwlProcessContext* ctx) {
  int n = 0;
  for (const HwlPendingRequest* p = ctx->pending; p; p = p->next) ++n;
  return n;
}

// Unlinks the entry from the pending list (under the messaging semaphore):
// true when it was there.
bool unlink(HwlProcessContext* ctx, HwlPendingRequest* entry) {
  // The walk holds the address of the link, not the entry, so removing the head updates
  // ctx->pending without a special case.
  for (HwlPendingRequest** p = &ctx->pending; *p; p = &(*p)->next) {
    if (*p == entry) {
      *p = entry->next;
      entry->next = nullptr;
      return true;
    }
  }
  return false;
}

// Under the messaging semaphore: the first of the first 16 entries with
// the tag that waits on `queue`, unlinked; null when none.
HwlPendingRequest* take_entry(HwlProcessContext* ctx, uint32_t tag, uint32_t queue) {
  // The limit equals the cap that FwHki_SendWait puts on the list, so the search still reaches
  // every entry.
  int n = 0;
  for (HwlPendingRequest** p = &ctx->pending; *p && n < kHkdMaxPending; p = &(*p)->next, ++n) {
    HwlPendingRequest* e = *p;
    if (e->tag == tag && e->reply_queue == queue) {
      *p = e->next;
      e->next = nullptr;
      return e;
    }
  }
  return nullptr;
}

// The calling thread's cancellation kept off for a scope: a request's
// bookkeeping (its entry, slot and event) is never cut half way.
class NoCancel {
 public:
  // The previous state is kept and put back at the end of the scope, so a thread that had
  // cancellation off before stays that way.
  NoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state_); }
  ~NoCancel() { pthread_setcancelstate(state_, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;
  // The caller's own state, for the one wait that may be cancelled.
  int state() const { return state_; }

 private:
  int state_ = PTHREAD_CANCEL_ENABLE;
};

// Releases reply_startup_sem twice: once when the queue is activated, which lets FwHkdInit go on,
// and once after the loop, which lets FwHkdCleanup go on.
void FwHkdCommunicationThread(void* arg) {
  auto* ctx = static_cast<HwlProcessContext*>(arg);
  // A local copy, because FwHkdCleanup zeroes the context's field while this thread may still be
  // in its loop.
  const uint32_t queue = ctx->reply_queue;
  Hwl_DebugPrint(0, 5, "FwHkdCommunicationThread started, Synchronization Semaphore released\r\n");
  int r = VyrCore_NotificationMsgActivate(queue, VYR_MSG_TYPE_FROM_HKD, 0, 0);
  Hwl_DebugPrint(0, 6, "VyrCore_NotificationMsgActivate(VYR_MSG_TYPE_FROM_HKD) returns 0x%x\r\n", r);
  VyrCore_SemUnlock(ctx->reply_startup_sem);
  while (ctx->reply_run) {
    vyrhw_msg msg{};
    // A failed wait leads back to the test of reply_run; this is how the thread leaves once
    // FwHkdCleanup has cleared the flag and deleted the queue.
    if (VyrCore_NotificationMsgWait(queue, &msg) != 0) continue;
    Hwl_DebugPrint(0, 6, "HkdCommunicationThread: VyrCore_NotificationMsgWait() returns a message %d of length %d\r\n",
                   static_cast<int>(msg.kind), static_cast<int>(msg.count));
    if (msg.kind != VYR_MSG_TYPE_FROM_HKD) continue;
    const uint32_t word = msg.word;
    // In bytes: 4 for the word and 4 for each payload word. 0x80086421 has the flag and length 1,
    // so 8 bytes; 0x000865C0 has no flag, so 4, and its length bits would not count.
    const uint32_t expected = 4 + 4 * ((word & kHkdPayloadFlag) ? HkdMsgLength(word) : 0);
    // A record of the wrong size is dropped before its slot is looked at, so a request with that
    // tag goes on waiting. The counter is in the shared frame block, hence the guard.
    if (msg.count != expected) {
      VyrCoreSemGuard lock(ctx->msg_sem);
      ++ctx->frame->malformed_replies;
      continue;
    }
    const uint32_t slot = HkdMsgSlot(word);
    // Requests that wait get slots from 1 up, so slot 0 can belong to none of them.
    if (slot == 0) continue;
    const uint32_t component = HkdMsgComponent(word);
    // Must match the tag built in FwHki_SendWait: slot 3 of component 2 gives 0x203 in both
    // places.
    const uint32_t tag = slot | component << 8;
    Hwl_DebugPrint(0, 6, "FwHkdCommunicationThread: FROM_HKD Message 0x%x (Tag = 0x%x) received\r\n", word, tag);
    // The component field is 6 bits wide and can exceed the tables, so both values are checked
    // before they index a mask or shift a bit.
    if (component >= HWL_COMPONENT_MAX || slot > kHwlReplySlots) continue;
    HwlPendingRequest* e;
    {
      // Looking for the entry and testing the late mark share one hold of the semaphore. A sender
      // that times out unlinks and marks in one hold as well, so a reply sees either the entry or
      // the mark, never the gap between.
      VyrCoreSemGuard lock(ctx->msg_sem);
      e = take_entry(ctx, tag, queue);
      if (!e && (ctx->late_slots[component] & slot_bit(slot))) {
        // The late reply of a request of this process that gave up: its
        // slot may serve new requests from now on.
        ctx->late_slots[component] &= ~slot_bit(slot);
        // If take_slot has already taken the slot back, the frame's late mark is gone and the busy
        // bit belongs to a newer request, so it must not be cleared.
        if (ctx->frame->late_slots[component] & slot_bit(slot)) {
          ctx->frame->late_slots[component] &= ~slot_bit(slot);
          ctx->frame->reply_slots[component] &= ~slot_bit(slot);
        }
      }
    }
    // From here a found entry is off the list but still allocated: the sender fails to unlink it
    // and then waits for the event before freeing it. That is why the copy below needs no
    // semaphore.
    if (!e) continue;
    // The caller's buffer holds what its expected reply word declares (the
    // reply word still holds that word here); any process of the chip can
    // post a longer reply into every reply queue, and its excess is dropped.
    const uint32_t expected_word = *e->reply_word;
    // An expected word of 0x80086662 declares 2 payload words, so room is 8 bytes. The size check
    // above makes msg.count at least 4, so the subtraction for carried cannot go below zero.
    const uint32_t room = (expected_word & kHkdPayloadFlag) ? 4 * HkdMsgLength(expected_word) : 0;
    const uint32_t carried = msg.count - 4;
    *e->reply_word = word;
    if (e->reply_buffer) std::memcpy(e->reply_buffer, msg.payload, carried < room ? carried : room);
    // A caller that expected no payload and gave no buffer is not counted here; FwHki_SendWait
    // turns that case into HWL_ERROR_FW_BAD_REPLY.
    if (carried > room && (e->reply_buffer || room != 0)) {
      {
        VyrCoreSemGuard lock(ctx->msg_sem);
        ++ctx->frame->oversized_replies;
      }
      Hwl_DebugPrint(0, 3,
                     "FwHkdCommunicationThread: reply 0x%x (Tag = 0x%x) carries %u payload bytes, %u expected: "
                     "%u dropped\r\n",
                     word, tag, carried, room, carried - room);
    }
    Hwl_DebugPrint(0, 5, "Signalling the Message Event 0x%x\r\n", e->event);
    // Must be the last use of the entry, because the woken sender deletes the event and frees the
    // entry.
    VyrCore_EventSet(e->event);
  }
  Hwl_DebugPrint(0, 5, "FwHkdCommunicationThread terminating, Synchronization Semaphore is released\r\n");
  // The field is read again here because FwHkdCleanup has put a new semaphore in it; the one used
  // at the start was deleted by FwHkdInit.
  VyrCore_SemUnlock(ctx->reply_startup_sem);
}

// Base address to which the offsets kept in the frame block are added; the caller checks it for
// null.
uint8_t* video_memory(HwlProcessContext* ctx) {
  return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(ctx->chip_info.chip), kAperVideoMemory));
}

}  // namespace

int FwHki_Post(HwlProcessContext* context, uint32_t word, const uint32_t* payload, int32_t kind_flag) {
  if (!context) return HWL_ERROR_NULL_POINTER;
  const bool has_payload = (word & kHkdPayloadFlag) != 0;
  if (has_payload && !payload) return HWL_ERROR_NULL_POINTER;
  if (has_payload && HkdMsgLength(word) == 0) return HWL_ERROR_EMPTY_PAYLOAD;
  // Without the payload flag the length bits are ignored and the word travels alone.
  const uint32_t length = has_payload ? HkdMsgLength(word) : 0;
  vyrhw_msg rec{};
  rec.kind = kind_flag < 0 ? VYRHW_POST_LOOPBACK : VYRHW_POST_TO_FIRMWARE;
  rec.count = 4 + 4 * length;
  rec.word = word;
  if (length) std::memcpy(rec.payload, payload, 4 * length);
  // The record size also counts the fields ahead of the word, so it is 8 bytes more than
  // rec.count: one payload word gives a count of 8 and a size of 16.
  if (VyrCore_NotificationMsgPost(context->reply_queue, word, &rec, 12 + 4 * length) != 0) return HWL_ERROR_CORE_DRIVER;
  return HWL_OK;
}

// Any kind flag that is not negative goes to the firmware. No slot is taken and no entry is made,
// so the result tells only whether the post succeeded.
int FwHki_Send(HwlProcessContext* context, uint32_t word, const uint32_t* payload) {
  return FwHki_Post(context, word, payload, 3);
}

int FwHki_SendReceive(HwlProcessContext* context, uint32_t word, const uint32_t* payload, uint32_t* reply_word,
                      void* reply_buffer, int32_t timeout_ms) {
  return FwHki_SendWait(context, word, payload, reply_word, reply_buffer, timeout_ms, 3);
}

// The entry is linked before the word is posted, so the reply thread can find it however fast the
// answer comes. That thread reads and writes through reply_word and reply_buffer, so both must
// stay valid until this call returns.
int FwHki_SendWait(HwlProcessContext* context, uint32_t word, const uint32_t* payload, uint32_t* reply_word,
                   void* reply_buffer, int32_t timeout_ms, int32_t kind_flag) {
  if (!context || !reply_word) return HWL_ERROR_NULL_POINTER;
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  // The expected word sets how many bytes the reply thread may copy, so it has to agree with the
  // real size of reply_buffer.
  if (*reply_word & kHkdPayloadFlag) {
    if (!reply_buffer) return HWL_ERROR_NULL_POINTER;
    if (HkdMsgLength(*reply_word) == 0) return HWL_ERROR_EMPTY_PAYLOAD;
  }
  const uint32_t component = HkdMsgComponent(word);
  if (component >= HWL_COMPONENT_MAX) return HWL_ERROR_BAD_ARGUMENT;
  // A thread deleted while its request is out may be cancelled only in the
  // wait for the reply, where the request is taken back as it unwinds.
  const NoCancel no_cancel;

  auto* entry = static_cast<HwlPendingRequest*>(VyrCore_MemAlloc(sizeof(HwlPendingRequest)));
  if (!entry) return HWL_ERROR_OUT_OF_RESOURCE;
  uint32_t slot;
  {
    VyrCoreSemGuard lock(context->msg_sem);
    // A 17th entry would lie beyond the reach of take_entry and its reply would never be matched.
    if (pending_count(context) >= kHkdMaxPending) {
      VyrCore_MemFree(entry);
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
    slot = take_slot(context->frame, component);
    if (slot == 0) {
      VyrCore_MemFree(entry);
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
    *entry = {component << 8 | slot, 0, reply_word, static_cast<uint8_t*>(reply_buffer), context->reply_queue, nullptr};
    HwlPendingRequest** tail = &context->pending;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
  }
  const uint32_t tag = entry->tag;
  // Slot bits set by the caller are replaced. Slot 3 turns 0x00086660 into 0x18086660, and a reply
  // that carries the same slot and component leads back to this entry.
  word = (word & ~kHkdSlotMask) | slot << 27;

  // For failures where nothing was posted: no late reply can come, so the slot is freed at once.
  auto drop_entry = [&] {
    {
      VyrCoreSemGuard lock(context->msg_sem);
      unlink(context, entry);
      context->frame->reply_slots[component] &= ~slot_bit(slot);
    }
    VyrCore_MemFree(entry);
  };

  entry->event = VyrCore_EventCreate(HkdReplyEventKey(tag), 0);
  Hwl_DebugPrint(0, 6, "Creating Message Event 0x%x for HKD Message Tag 0x%x\r\n", entry->event, tag);
  if (entry->event == 0) {
    drop_entry();
    return HWL_ERROR_CORE_DRIVER;
  }
  const uint32_t event = entry->event;
  int r = FwHki_Post(context, word, payload, kind_flag);
  if (r != HWL_OK) {
    // The event goes before the slot is freed, because the next holder of the slot creates an
    // event with the same key.
    VyrCore_EventDelete(event);
    drop_entry();
    return r;
  }

  Hwl_DebugPrint(0, 6, "Waiting for the Message Event 0x%x\r\n", event);
  // Only -1 waits for ever; any other negative time-out polls.
  const int32_t ticks = timeout_ms == -1 ? -1 : timeout_ms < 0 ? 0 : timeout_ms / 10;
  int core = 0;
  {
    // Cancelled in the wait (its thread deleted), the request is unlinked
    // before the caller's stack goes, its slot kept for the late reply as
    // after a time-out; a reply already taken is let finish first.
    struct TakenBack {
      HwlProcessContext* context;
      HwlPendingRequest* entry;
      uint32_t component, slot, event;
      // Stays true only when the thread is cancelled in the wait and its stack unwinds; on the
      // normal path it is cleared and the destructor does nothing.
      bool armed = true;
      ~TakenBack() {
        if (!armed) return;
        bool still_waiting;
        {
          VyrCoreSemGuard lock(context->msg_sem);
          still_waiting = unlink(context, entry);
          // The frame's mark lets take_slot reclaim the slot when the others run out; the
          // context's mark tells this process's reply thread that the late reply is its own to
          // clear.
          if (still_waiting) {
            context->frame->late_slots[component] |= slot_bit(slot);
            context->late_slots[component] |= slot_bit(slot);
          }
        }
        // The reply thread is still writing through the entry, so neither the entry nor the
        // caller's stack may go before it sets the event.
        if (!still_waiting) VyrCore_EventWait(event, 0, -1);
        VyrCore_EventDelete(event);
        if (!still_waiting) free_slot(context, component, slot);
        VyrCore_MemFree(entry);
      }
    } taken_back{context, entry, component, slot, event};
    // Gives back the state the caller came with, so a thread that had disabled cancellation is not
    // cancelled here either.
    pthread_setcancelstate(no_cancel.state(), nullptr);
    // Ticks are 10 ms, rounded down: 1000 ms waits 100 ticks, while 5 ms becomes 0 and polls.
    core = VyrCore_EventWait(event, 0, ticks);
    // Cancellation goes off before the guard is disarmed; the other way round, a thread could be
    // cancelled with nothing left to take its request back.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    taken_back.armed = false;
  }
  Hwl_DebugPrint(0, 6, "Message Event 0x%x is received with coreResult = 0x%x\r\n", event, core);
  bool keep_slot_for_late_reply = false;
  if (core != 0) {
    bool still_waiting;
    {
      VyrCoreSemGuard lock(context->msg_sem);
      // Settles the race with the reply thread. True means no reply was taken and none can be now;
      // false means one is being delivered, and the call can still end as HWL_OK after a time-out.
      still_waiting = unlink(context, entry);
      if (still_waiting && core == 1) {
        // A reply that comes after the time-out must not be taken for the
        // answer of a later request in this slot: the slot stays busy until
        // the late reply has gone by.
        context->frame->late_slots[component] |= slot_bit(slot);
        context->late_slots[component] |= slot_bit(slot);
        keep_slot_for_late_reply = true;
      }
    }
    // The reply thread took the entry just as the wait ended: it is filling
    // the caller's reply and sets the event right after.
    if (!still_waiting) core = VyrCore_EventWait(event, 0, -1);
  }
  if (core == 0) {
    // *reply_word now holds the received word. If it announces payload but the caller gave no
    // buffer, those words were not copied, so the call fails although a reply came.
    r = (*reply_word & kHkdPayloadFlag) && HkdMsgLength(*reply_word) != 0 && !reply_buffer ? HWL_ERROR_FW_BAD_REPLY
                                                                                           : HWL_OK;
  } else {
    r = core == 1 ? HWL_ERROR_FW_TIMEOUT : HWL_ERROR_FW_MESSAGE;
  }
  Hwl_DebugPrint(0, 6, "Deleting Message Event 0x%x\r\n", event);
  // Deleted before the slot is released, since a new request in this slot would create an event
  // under the same key.
  VyrCore_EventDelete(event);
  if (!keep_slot_for_late_reply) free_slot(context, component, slot);
  VyrCore_MemFree(entry);
  return r;
}

int FwHki_SendLargePayload(HwlProcessContext* context, uint32_t word, const void* payload, uint32_t length) {
  if (!context) return HWL_ERROR_NULL_POINTER;
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!payload && length) return HWL_ERROR_NULL_POINTER;
  // Payload rounded up to whole words plus an 8-byte header: a length of 5 gives 8 + 8 = 16.
  const uint32_t size = ((length + 3) & ~3u) + 8;
  // A copy, since the allocator is given its address and the frame's own channel must not change
  // through it.
  uint32_t channel = context->frame->channel;
  uint32_t offset = 0;
  const int chip = static_cast<int>(context->chip_info.chip);
  auto* block = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(chip, &channel, size, 4, &offset, kLargePayloadFlags));
  if (!block) {
    Hwl_DebugPrint(0, 3, "FwHki_SendLargePayload(): VyrCore_VideoMemAlloc(%u) fails\r\n", size);
    return HWL_ERROR_CORE_DRIVER;
  }
  VyrCore_VideoMemSetName(block, "HKI Payload");
  // Block layout: the command word at byte 0, the payload length in bytes at 4, the payload itself
  // from 8.
  std::memcpy(block, &word, 4);
  std::memcpy(block + 4, &length, 4);
  if (length) std::memcpy(block + 8, payload, length);
  uint32_t reply = FRAMEHKD_TRAP_REPLY_WORD;
  // The message carries just one word, the block's offset in video memory. The call waits for the
  // answer because the block is freed right after. The expected reply has no payload, so no buffer
  // is needed.
  int r = FwHki_SendReceive(context, FRAMEHKD_TRAP_WORD, &offset, &reply, nullptr, 1000);
  VyrCore_VideoMemSetName(block, nullptr);
  VyrCore_VideoMemFree(chip, block);
  return r;
}

// The semaphore starts with a count of 1. The first lock empties it, so the second can succeed
// only after the reply thread has activated the queue and released it.
int FwHkdInit(HwlProcessContext* context) {
  if (!context) return 0;
  const uint32_t chip = context->chip_info.chip;
  bool ok = false;
  // The key contains the chip number, so processes that use the same chip share this semaphore,
  // which guards the slot masks they also share.
  context->msg_sem = VyrCore_SemCreate(HkdMsgSemKey(chip), 1);
  context->reply_startup_sem = VyrCore_SemCreate(0, 1);
  context->reply_queue = VyrCore_NotificationQueueCreate(chip, VYR_MSG_TYPE_FROM_HKD);
  if (context->msg_sem && context->reply_startup_sem && context->reply_queue &&
      VyrCore_SemLock(context->reply_startup_sem, kStartupTicks) == 0) {
    // Set before the thread starts, because the thread leaves its loop as soon as it reads 0.
    context->reply_run = 1;
    context->reply_thread = VyrCore_TaskCreate(FwHkdCommunicationThread, context, VYRCORE_PRIO_CREATOR);
    if (context->reply_thread && VyrCore_SemLock(context->reply_startup_sem, kStartupTicks) == 0) {
      Hwl_DebugPrint(0, 5, "FwHkdInit: Thread Synchronization Semaphore %d passed\r\n",
                     static_cast<int>(context->reply_startup_sem));
      uint32_t echo = kHkdLoopbackPattern;
      uint32_t reply_word = FRAMEHKD_COMM_TEST_WORD;
      uint32_t reply = 0;
      // Kind flag -1 loops the word back through the driver, so this tests the queue, the reply
      // thread and the event without an answer from the firmware. The word announces one payload
      // word, which comes back in reply.
      int r = FwHki_SendWait(context, FRAMEHKD_COMM_TEST_WORD, &echo, &reply_word, &reply, 5000, -1);
      if (r == 0 && reply == kHkdLoopbackPattern) {
        ok = true;
      } else {
        Hwl_DebugPrint(0, 3, "FwHkdInit(): HKD communication test error 0x%x\r\n", r);
      }
    } else if (!context->reply_thread) {
      context->reply_run = 0;
    }
  }
  // Needed only for the start; FwHkdCleanup makes its own semaphore for the stop.
  if (context->reply_startup_sem) VyrCore_SemDelete(context->reply_startup_sem);
  context->reply_startup_sem = 0;
  if (ok) {
    Hwl_DebugPrint(0, 6, "FwHkdInit() success\r\n");
    return 1;
  }
  // The queue, the thread and msg_sem may exist at this point and stay in the context;
  // FwHkdCleanup releases them.
  Hwl_DebugPrint(0, 3, "FwHkdInit() fails\r\n");
  return 0;
}

// Stops the reply thread first, then frees the entries still pending, and deletes msg_sem last
// because taking the list needs it.
void FwHkdCleanup(HwlProcessContext* context) {
  if (!context) return;
  const uint32_t sem = VyrCore_SemCreate(0, 1);
  if (sem == 0) return;
  context->reply_startup_sem = sem;
  if (VyrCore_SemLock(sem, kStartupTicks) == 0) {
    Hwl_DebugPrint(0, 5, "FwHkdCleanup: Setting the thread termination\r\n");
    // The flag is cleared before the queue is deleted, so that when the wait ends the thread finds
    // it 0 and leaves.
    context->reply_run = 0;
    if (context->reply_queue) VyrCore_NotificationQueueDelete(context->reply_queue);
    context->reply_queue = 0;
    if (context->reply_thread) {
      // Waits a limited time for the thread's last release; the task is deleted whether or not it
      // came.
      VyrCore_SemLock(sem, kStartupTicks);
      Hwl_DebugPrint(0, 5, "FwHkdCleanup: Synchronization Semaphore passed\r\n");
      VyrCore_TaskDelete(context->reply_thread);
    }
  }
  context->reply_thread = nullptr;
  context->reply_startup_sem = 0;
  VyrCore_SemDelete(sem);
  if (context->msg_sem) {
    HwlPendingRequest* list;
    {
      // The list is detached under the semaphore and freed outside it, so the semaphore is not
      // held while events are deleted and messages printed.
      VyrCoreSemGuard lock(context->msg_sem);
      list = context->pending;
      context->pending = nullptr;
    }
    int n = 0;
    while (list) {
      HwlPendingRequest* next = list->next;
      // The event is still 0 in an entry that was linked but had not yet got its event.
      if (list->event) {
        Hwl_DebugPrint(0, 3, "FwHkdCleanup: 0x%x HKD Communication Tag is pending\r\n", list->tag);
        VyrCore_EventDelete(list->event);
      }
      VyrCore_MemFree(list);
      list = next;
      ++n;
    }
    Hwl_DebugPrint(0, 5, "FwHkdCleanup: %d pending HKI answers removed\r\n", n);
    VyrCore_SemDelete(context->msg_sem);
    context->msg_sem = 0;
  }
}

void FwHkdGetTimestampingTimer(HwlProcessContext* context) {
  if (!Hwl_ContextValid(context) || !context->frame) return;
  uint32_t reply_word = FRAMEHKD_TIMER_REGS_REPLY_WORD;
  uint32_t regs[2] = {0, 0};
  // The expected word declares 2 payload words, exactly the size of regs. On an error the frame
  // keeps the register addresses it had.
  int r = FwHki_SendReceive(context, FRAMEHKD_GET_TIMER_REGS_WORD, nullptr, &reply_word, regs, 5000);
  if (r != 0) {
    Hwl_DebugPrint(0, 3, "FwHkdGetTimestampingTimer() error 0x%x\r\n", r);
    return;
  }
  context->frame->timer_low_reg = regs[0];
  context->frame->timer_high_reg = regs[1];
  Hwl_DebugPrint(0, 5, "FwHkdGetTimestampingTimer() get Timer to be used 0x%lx:0x%lx\r\n",
                 static_cast<unsigned long>(regs[1]), static_cast<unsigned long>(regs[0]));
}

// Returns 0 when no timer register is known, so a real time is never 0. The hardware counter runs
// down, and inverting it gives a time that grows.
uint64_t FwHkdReadTimestamp(HwlProcessContext* context) {
  if (!Hwl_ContextValid(context) || !context->frame || context->frame->timer_low_reg == 0) return 0;
  const int chip = static_cast<int>(context->chip_info.chip);
  const uint32_t low_reg = context->frame->timer_low_reg;
  const uint32_t high_reg = context->frame->timer_high_reg;
  uint32_t l1 = VyrCore_ReadReg32(chip, low_reg);
  uint64_t value;
  if (high_reg) {
    uint32_t h = VyrCore_ReadReg32(chip, high_reg);
    uint32_t l2 = VyrCore_ReadReg32(chip, low_reg);
    // Counting down, the second low read is normally not above the first. With l1 = 0x00000002 and
    // l2 = 0xFFFFFFF0 the low word passed zero, so h may be from before the wrap and is read again
    // to match l2.
    if (l1 < l2) h = VyrCore_ReadReg32(chip, high_reg);  // the low word wrapped between the reads
    value = static_cast<uint64_t>(h) << 32 | l2;
  } else {
    // The upper half is all ones so that the inversion below turns it into zero: a low word of
    // 0x10 gives 0xFFFFFFEF.
    value = 0xFFFFFFFF00000000ull | l1;
  }
  uint64_t t = ~value;
  // 0 is kept for "no timestamp", so an inverted value of 0 is returned as 1.
  return t ? t : 1;
}

// Unlike the loopback in FwHkdInit, this word goes to the firmware itself, which must return the
// pattern unchanged within 1000 ms.
int FwDbg_HKDCommTest(HwlProcessContext* context) {
  uint32_t pattern = kHkdCommTestPattern;
  uint32_t reply_word = FRAMEHKD_COMM_TEST_WORD;
  uint32_t reply = 0;
  int r = FwHki_SendReceive(context, FRAMEHKD_COMM_TEST_WORD, &pattern, &reply_word, &reply, 1000);
  if (r == 0 && reply != kHkdCommTestPattern) r = HWL_ERROR_FW_BAD_REPLY;
  if (r != 0)
    Hwl_DebugPrint(0, 3, "FwDbg_HKDCommTest: FwHki_SendReceive(0x%x) fails with 0x%x\r\n", FRAMEHKD_COMM_TEST_WORD, r);
  return r;
}

int Hwl_HKDCommTest(HwlProcessContext* context) { return FwDbg_HKDCommTest(context); }

// Allocates and announces the event buffer, then does the same for the mask buffer. Success needs
// all four steps; a failure in any of them frees what was allocated and clears the frame's record.
int FwHkdAllocAutoEventBuffers(HwlProcessContext* context) {
  HWLFramex* f = context->frame;
  const int chip = static_cast<int>(context->chip_info.chip);
  uint32_t channel = f->channel;
  uint32_t offset = 0;
  void* events = VyrCore_VideoMemAlloc(chip, &channel, kAutoEventBytes, 4, &offset, 3);
  if (!events) return HWL_ERROR_OUT_OF_RESOURCE;
  VyrCore_VideoMemSetName(events, "Auto Event buffer");
  f->auto_event.event_offset = offset;
  f->auto_event.event_size = kAutoEventBytes;
  uint32_t config[3] = {0x08000000, offset, kAutoEventBytes};
  void* mask = nullptr;
  int r = FwHki_Send(context, FRAMEHKD_CONFIG_SET_EVENT_WORD, config);
  if (r == 0) {
    // Loaded again because the first allocation was given the variable's address. offset is reused
    // too, which is why the event buffer's offset was stored before.
    channel = f->channel;
    mask = VyrCore_VideoMemAlloc(chip, &channel, kAutoEventMaskBytes, 4, &offset, 3);
    if (mask) {
      VyrCore_VideoMemSetName(mask, "Auto Event Mask buffer");
      f->auto_event.mask_offset = offset;
      // The mask command names the event buffer's size, as the firmware reads it.
      uint32_t mask_config[3] = {0x04000000, offset, kAutoEventBytes};
      r = FwHki_Send(context, FRAMEHKD_CONFIG_SET_EVENT_WORD, mask_config);
      if (r == 0) return 0;
    } else {
      r = HWL_ERROR_OUT_OF_RESOURCE;
    }
  }
  // FwHki_Send does not return this code, so here it marks a failed mask allocation, and the
  // message is kept for failed sends.
  if (r != HWL_ERROR_OUT_OF_RESOURCE)
    Hwl_DebugPrint(0, 3, "!!!Error: FwHki_Send(0x%x) fails\r\n", FRAMEHKD_CONFIG_SET_EVENT_WORD);
  if (mask) VyrCore_VideoMemFree(chip, mask);
  VyrCore_VideoMemFree(chip, events);
  f->auto_event = {};
  return r;
}

void FwHkdFreeAutoEventBuffers(HwlProcessContext* context) {
  HWLFramex* f = context->frame;
  uint8_t* base = video_memory(context);
  const int chip = static_cast<int>(context->chip_info.chip);
  // A size of 0 means no buffers were set up. Without a mapped base the offsets cannot be turned
  // into addresses, so the record is only cleared.
  if (base && f->auto_event.event_size) {
    std::memset(base + f->auto_event.event_offset, 0, 8);  // the ring's two offsets: logging off
    VyrCore_VideoMemFree(chip, base + f->auto_event.event_offset);
    if (f->auto_event.mask_offset) VyrCore_VideoMemFree(chip, base + f->auto_event.mask_offset);
  }
  f->auto_event = {};
}

// The offset is stored before size is checked, so a null size returns an error with *offset
// already filled. Both values are 0 when no buffers exist.
int FwHkd_GetAutoEventBuffer(HwlProcessContext* context, uint32_t* offset, uint32_t* size) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!offset) return HWL_ERROR_NULL_POINTER;
  *offset = context->frame->auto_event.event_offset;
  if (!size) return HWL_ERROR_NULL_POINTER;
  *size = context->frame->auto_event.event_size;
  return HWL_OK;
}

// Gives 0 when there is no mask buffer, with HWL_OK all the same, so callers have to test the
// offset.
int FwHkd_GetAutoEventMaskBuffer(HwlProcessContext* context, uint32_t* offset) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!offset) return HWL_ERROR_NULL_POINTER;
  *offset = context->frame->auto_event.mask_offset;
  return HWL_OK;
}
