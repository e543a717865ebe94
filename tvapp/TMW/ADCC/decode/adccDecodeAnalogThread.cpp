// The caption decoder's input thread and its queue: the chip library's
// callbacks push line-21 pairs (analogue) or user-data and picture notices
// (digital) under the queue mutex only; the input thread takes them in
// order and feeds each to the decoders under the decodeLock. A full ring
// takes nothing more: the new entry is dropped and counted, so unread
// entries are never overwritten.
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kQueueText = "&decode->queueMutex";

}  // namespace

void adcc_input_thread(void* arg) {
  auto* inst = static_cast<AdccInstance*>(arg);
  AdccDecodeState* d = inst->decode;
  while (d->input_running) {
    if (VyrCore_EventWait(d->input_event, 1, -1) == 2) break;
    if (!d->input_running) break;
    adcc_input_drain(inst);
  }
  VyrCore_EventSet(d->input_ended);
}

bool adcc_queue_push_pair(AdccDecodeState* d, uint32_t field, uint8_t byte1, uint8_t byte2) {
  AdccDecodeGuard lock(d, &AdccDecodeState::queue_mutex, kQueueText, __FILE__);
  if (!lock.held()) return false;
  const uint32_t next = (d->pair_write + 1) % ADCC_QUEUE_PAIRS;
  if (next == d->pair_read) {
    ++d->queue_dropped;
    return false;
  }
  uint8_t* e = &d->pairs[3 * d->pair_write];
  e[0] = static_cast<uint8_t>(field);
  e[1] = byte1;
  e[2] = byte2;
  d->pair_write = next;
  return true;
}

bool adcc_queue_push_notice(AdccDecodeState* d, uint32_t kind, uint32_t value) {
  AdccDecodeGuard lock(d, &AdccDecodeState::queue_mutex, kQueueText, __FILE__);
  if (!lock.held()) return false;
  const uint32_t next = (d->notice_write + 1) % ADCC_QUEUE_NOTICES;
  if (next == d->notice_read) {
    ++d->queue_dropped;
    return false;
  }
  d->notices[d->notice_write] = {kind, value};
  d->notice_write = next;
  return true;
}

void adcc_queue_flush(AdccDecodeState* d) {
  {
    AdccDecodeGuard lock(d, &AdccDecodeState::queue_mutex, kQueueText, __FILE__);
    d->pair_write = d->pair_read = 0;
    d->notice_write = d->notice_read = 0;
  }
  if (d->input_event) VyrCore_EventReset(d->input_event);
}

void adcc_input_drain(AdccInstance* inst) {
  AdccDecodeState* d = inst->decode;
  for (;;) {
    uint8_t pair[3];
    AdccNotice notice{};
    bool have_pair = false, have_notice = false;
    {
      AdccDecodeGuard lock(d, &AdccDecodeState::queue_mutex, kQueueText, __FILE__);
      if (!lock.held()) return;
      if (d->pair_read != d->pair_write) {
        const uint8_t* e = &d->pairs[3 * d->pair_read];
        pair[0] = e[0];
        pair[1] = e[1];
        pair[2] = e[2];
        d->pair_read = (d->pair_read + 1) % ADCC_QUEUE_PAIRS;
        have_pair = true;
      } else if (d->notice_read != d->notice_write) {
        notice = d->notices[d->notice_read];
        d->notice_read = (d->notice_read + 1) % ADCC_QUEUE_NOTICES;
        have_notice = true;
      }
    }
    if (have_pair) {
      if (!adcc_decode_take(d)) continue;  // the item is dropped
      adcc_line21_decode(inst, pair[0], pair[1], pair[2]);
      adcc_decode_give(d);
    } else if (have_notice) {
      adcc_user_data_notice(inst, notice.kind, notice.value);
    } else {
      return;
    }
  }
}

int32_t adcc_input_thread_start(AdccInstance* inst) {
  AdccDecodeState* d = inst->decode;
  d->input_running = 1;
  d->input_task = VyrCore_TaskCreate(adcc_input_thread, inst, VYRCORE_PRIO_40);
  if (!d->input_task) {
    d->input_running = 0;
    return ADCC_DECODE_CHIP;
  }
  return ADCC_DECODE_OK;
}

void adcc_input_thread_stop(AdccDecodeState* d) {
  if (!d->input_task) return;
  d->input_running = 0;
  adcc_queue_flush(d);
  VyrCore_EventSet(d->input_event);
  VyrCore_EventWait(d->input_ended, 1, -1);
  VyrCore_TaskDelete(d->input_task);  // joins the thread, which has left its loop
  d->input_task = nullptr;
}
