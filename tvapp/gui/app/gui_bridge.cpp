// The bridge's posting side and the GUI thread's readers (gui_bridge.h).
//
// When a queue is full, the subscriber makes room by taking its oldest
// message out and handing it to the GUI thread, which takes handed-over
// messages before anything queued: no event and no key is lost (keys up to
// a backlog far beyond any remote's pace), the order stays, the queues never
// hold more than their entries, and no GUI object is touched off the GUI
// thread. The GUI thread's reader takes events and keys in the order they
// were posted, so a key waits only for what came before it, and merges the
// media scan's progress events waiting one behind the other into the newest:
// the scan dialog and the browser show the newest count, and a key pressed
// during a scan waits for no backlog of old counts.
#include "tvapp/gui/app/gui_bridge.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "tvapp/gui/gui_console.h"

uint32_t gui_debug_mask = 3;
VyrCoreQueue* gui_event_queue = nullptr;
VyrCoreQueue* gui_key_queue = nullptr;

namespace {

// Messages taken out of a full queue, oldest first, the order of posting
// across the two queues, and the reader's look at a queue, under the one
// lock: a message handed over is always older than everything still queued.
std::mutex g_handover_lock;
std::deque<GuiMessage*> g_handover;                        // events
std::deque<GuiMessage*> g_keys_handover;                   // keys
std::unordered_map<const GuiMessage*, uint64_t> g_posted;  // each waiting message's place in the posting order
uint64_t g_next_place = 0;

constexpr uint32_t kEventKey = 1;
constexpr uint32_t kEventGuideUpdate = 22;
constexpr uint32_t kEventMediaScanProgress = 46;
// The readers' short waits, in the OS layer's ticks, and the budget one round of them takes.
constexpr int32_t kShortWaitTicks = 1;
constexpr int32_t kBudgetStepMs = 16;
// Progress events merged in one look at most (the queue and what was handed over).
constexpr int kMergeMax = 1000;

uint32_t word(const GuiMessage* m, uint32_t index) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(m->params) + index * 4, 4);
  return w;
}

// A scan-progress record must hold its header and every entry read from it.
bool scan_record_whole(const GuiMessage* m) {
  if (m->size < kScanHeaderBytes) return false;
  const uint32_t count = word(m, 7);
  const uint32_t carried = count < kScanChannelsCarried ? count : kScanChannelsCarried;
  return m->size >= kScanHeaderBytes + 8 * carried;
}

// The oldest message of a queue and its hand-over list, without waiting (the
// caller holds the lock); it keeps its place until `forget`.
GuiMessage* oldest(VyrCoreQueue* queue, std::deque<GuiMessage*>& handed_over) {
  if (!handed_over.empty()) {
    GuiMessage* m = handed_over.front();
    handed_over.pop_front();
    return m;
  }
  GuiMessage* m = nullptr;
  return VyrCore_QueueReceive(queue, &m, 0) == kQueueOk ? m : nullptr;
}
uint64_t place(const GuiMessage* m) {
  const auto it = g_posted.find(m);
  return it == g_posted.end() ? 0 : it->second;
}
void forget(const GuiMessage* m) { g_posted.erase(m); }

// Makes room in a full queue (the caller holds the lock): its oldest message
// goes to the hand-over list. The key backlog is bounded: beyond it the
// oldest key is dropped, and said.
void make_room(VyrCoreQueue* queue, std::deque<GuiMessage*>& handed_over, size_t bound) {
  GuiMessage* m = nullptr;
  if (VyrCore_QueueReceive(queue, &m, 0) != kQueueOk) return;
  handed_over.push_back(m);
  if (handed_over.size() <= bound) return;
  if (gui_debug_mask & 1) {
    gui_console("(APP:tmwEventCallback: %u keys waiting, the oldest dropped\n)\n", static_cast<unsigned>(bound));
  }
  forget(handed_over.front());
  gui_message_free(handed_over.front());
  handed_over.pop_front();
}

// A media-scan progress event replaced by the newest of the progress events
// waiting right behind it in the event queue (the caller holds the lock);
// the first other event is handed back to be taken next.
void merge_progress(GuiMessage** m) {
  if ((*m)->event != kEventMediaScanProgress) return;
  for (int i = 0; i < kMergeMax; ++i) {
    GuiMessage* next = oldest(gui_event_queue, g_handover);
    if (next == nullptr) return;
    if (next->event != kEventMediaScanProgress) {
      g_handover.push_front(next);
      return;
    }
    forget(next);
    gui_message_free(*m);
    *m = next;
  }
}

// The oldest message of one queue, waiting at most `ticks` when there is none.
bool take(VyrCoreQueue* queue, std::deque<GuiMessage*>& handed_over, int32_t ticks, GuiMessage** out) {
  {
    std::lock_guard<std::mutex> lock(g_handover_lock);
    *out = oldest(queue, handed_over);
    if (*out) forget(*out);
  }
  if (*out != nullptr || ticks <= 0) return *out != nullptr;
  if (VyrCore_QueueReceive(queue, out, ticks) != kQueueOk) *out = nullptr;
  if (*out) {
    std::lock_guard<std::mutex> lock(g_handover_lock);
    forget(*out);
  }
  return *out != nullptr;
}
bool take_event(GuiMessage** out, int32_t ticks) { return take(gui_event_queue, g_handover, ticks, out); }
bool take_key(GuiMessage** out, int32_t ticks) { return take(gui_key_queue, g_keys_handover, ticks, out); }

// The GUI loop's next message: the older of the oldest event and the oldest
// key, by the order they were posted in, so a key waits only for what came
// before it; an event is waited for at most `event_ticks`, then a key at
// most `key_ticks`. A progress event takes the newest count waiting behind it.
bool take_in_order(GuiMessage** out, int32_t event_ticks, int32_t key_ticks) {
  {
    std::lock_guard<std::mutex> lock(g_handover_lock);
    GuiMessage* event = oldest(gui_event_queue, g_handover);
    GuiMessage* key = oldest(gui_key_queue, g_keys_handover);
    if (event && key) {
      if (place(key) < place(event)) {
        g_handover.push_front(event);
        event = nullptr;
      } else {
        g_keys_handover.push_front(key);
        key = nullptr;
      }
    }
    *out = event ? event : key;
    if (*out) {
      forget(*out);
      merge_progress(out);
      return true;
    }
  }
  if (take_event(out, event_ticks)) {
    std::lock_guard<std::mutex> lock(g_handover_lock);
    merge_progress(out);
    return true;
  }
  return take_key(out, key_ticks);
}

}  // namespace

uint32_t gui_renumber_event(uint32_t event) {
  switch (event) {
    case 12: return 6;
    case 13: return 7;
    case 14: return 8;
    case 15: return 10;
    case 16: return 11;
    default: return event;
  }
}

void gui_message_free(GuiMessage* message) {
  if (message == nullptr) return;
  std::free(message->params);
  std::free(message);
}

int32_t gui_queues_create() {
  gui_event_queue = VyrCore_QueueCreate(0, kGuiEventQueueEntries, 1);
  gui_key_queue = VyrCore_QueueCreate(0, kGuiKeyQueueEntries, 1);
  if (gui_event_queue == nullptr || gui_key_queue == nullptr) {
    gui_queues_delete();
    return -1;
  }
  return 0;
}

void gui_queues_delete() {
  for (VyrCoreQueue** q : {&gui_event_queue, &gui_key_queue}) {
    if (*q == nullptr) continue;
    GuiMessage* m = nullptr;
    while (VyrCore_QueueReceive(*q, &m, 0) == kQueueOk) gui_message_free(m);
    VyrCore_QueueDelete(*q);
    *q = nullptr;
  }
  std::lock_guard<std::mutex> lock(g_handover_lock);
  for (std::deque<GuiMessage*>* list : {&g_handover, &g_keys_handover}) {
    for (GuiMessage* m : *list) gui_message_free(m);
    list->clear();
  }
  g_posted.clear();
}

void tmwEventCallback(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  if (gui_debug_mask & 4) {
    gui_console("(APP:tmwEventCallback: Event = %d Params = 0x%08X ParamSize = %d\n)\n", static_cast<int>(event),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(payload)), static_cast<int>(length));
  }
  if (event == kEventGuideUpdate) return;
  auto* m = static_cast<GuiMessage*>(std::calloc(1, sizeof(GuiMessage)));
  if (m == nullptr) {
    if (gui_debug_mask & 1) gui_console("(APP:tmwEventCallback: Out of memory\n)\n");
    return;
  }
  m->cookie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  m->event = gui_renumber_event(event);
  if (payload != nullptr && length != 0) {
    m->params = std::malloc(length);
    if (m->params == nullptr) {
      if (gui_debug_mask & 1) gui_console("(APP:tmwEventCallback: Out of memory\n)\n");
      std::free(m);
      return;
    }
    std::memcpy(m->params, payload, length);
    m->size = length;
  }
  if (m->event == 6 || m->event == 10) {
    if (m->size != 0 && !scan_record_whole(m)) {
      if (gui_debug_mask & 1) {
        gui_console("(APP:tmwEventCallback: Event = %d short payload of %d bytes refused\n)\n", static_cast<int>(event),
                    static_cast<int>(length));
      }
      gui_message_free(m);
      return;
    }
    if (m->size != 0 && word(m, 7) != 0) {
      const uint32_t entries =
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<uint8_t*>(m->params) + 36));
      std::memcpy(static_cast<uint8_t*>(m->params) + 32, &entries, 4);
    }
  }
  const bool key = m->event == kEventKey;
  VyrCoreQueue* queue = key ? gui_key_queue : gui_event_queue;
  std::lock_guard<std::mutex> lock(g_handover_lock);
  g_posted[m] = g_next_place++;
  int r = VyrCore_QueuePost(queue, &m);
  if (r == kQueueFull) {
    make_room(queue, key ? g_keys_handover : g_handover, key ? kGuiKeysHandedOverMax : SIZE_MAX);
    r = VyrCore_QueuePost(queue, &m);
    if (r == kQueueFull) {
      forget(m);
      gui_message_free(m);
      return;
    }
  }
  if (r != kQueueOk) {
    if (gui_debug_mask & 1) {
      gui_console("(APP:tmwEventCallback: VyrCore_QueuePost = 0x%08X Failed\n)\n", static_cast<unsigned>(r));
    }
    forget(m);
    gui_message_free(m);
  }
}

int32_t ew_wait_message(GuiMessage** out, int32_t budget_ms) {
  int32_t remaining = budget_ms;
  for (;;) {
    if (take_in_order(out, kShortWaitTicks, kShortWaitTicks)) return 0;
    if (budget_ms != -1) {
      remaining -= kBudgetStepMs;
      if (remaining <= 0) return 1;
    }
  }
}

int32_t gui_take_message(GuiMessage** out, int32_t ticks) { return take_in_order(out, ticks, 0) ? 0 : 1; }

int32_t gui_take_event(GuiMessage** out, int32_t ticks) { return take_event(out, ticks) ? 0 : 1; }

int32_t ew_read_key_queue(GuiMessage** out, int32_t timeout_ms) {
  return take_key(out, timeout_ms <= 0 ? 0 : (timeout_ms + 9) / 10) ? 0 : 1;
}
