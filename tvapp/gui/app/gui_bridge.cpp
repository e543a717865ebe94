// The bridge's posting side and the GUI thread's readers (gui_bridge.h).
//
// When the event queue is full, the subscriber makes room by taking one
// message out as the GUI thread would (the oldest event, else the newest
// key) and hands it to the GUI thread, which takes handed-over messages
// before anything queued: no event is lost, the queues never hold more
// than their entries, and no GUI object is touched off the GUI thread.
#include "tvapp/gui/app/gui_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

uint32_t gui_debug_mask = 3;
VyrCoreQueue* gui_event_queue = nullptr;
VyrCoreQueue* gui_key_queue = nullptr;

namespace {

std::mutex g_handover_lock;
std::deque<GuiMessage*> g_handover;

// The readers' short waits of 5 ms, in the kernel's 10 ms ticks.
constexpr int32_t kShortWaitTicks = 1;
constexpr int32_t kBudgetStepMs = 16;
constexpr uint32_t kEventKey = 1;
constexpr uint32_t kEventGuideUpdate = 22;

int32_t wait_queues(GuiMessage** out, int32_t budget_ms, bool handed_over);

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

void take_handed_over(GuiMessage** out) {
  std::lock_guard<std::mutex> lock(g_handover_lock);
  if (g_handover.empty()) return;
  *out = g_handover.front();
  g_handover.pop_front();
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
  for (GuiMessage* m : g_handover) gui_message_free(m);
  g_handover.clear();
}

void tmwEventCallback(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  if (gui_debug_mask & 4) {
    std::printf("(APP:tmwEventCallback: Event = %d Params = 0x%08X ParamSize = %d\n)\n", static_cast<int>(event),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(payload)), static_cast<int>(length));
  }
  if (event == kEventGuideUpdate) return;
  auto* m = static_cast<GuiMessage*>(std::calloc(1, sizeof(GuiMessage)));
  if (m == nullptr) {
    if (gui_debug_mask & 1) std::printf("(APP:tmwEventCallback: Out of memory\n)\n");
    return;
  }
  m->cookie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  m->event = gui_renumber_event(event);
  if (payload != nullptr && length != 0) {
    m->params = std::malloc(length);
    if (m->params == nullptr) {
      if (gui_debug_mask & 1) std::printf("(APP:tmwEventCallback: Out of memory\n)\n");
      std::free(m);
      return;
    }
    std::memcpy(m->params, payload, length);
    m->size = length;
  }
  if (m->event == 6 || m->event == 10) {
    if (m->size != 0 && !scan_record_whole(m)) {
      if (gui_debug_mask & 1) {
        std::printf("(APP:tmwEventCallback: Event = %d short payload of %d bytes refused\n)\n", static_cast<int>(event),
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
  VyrCoreQueue* queue = m->event == kEventKey ? gui_key_queue : gui_event_queue;
  int r = VyrCore_QueuePost(queue, &m);
  if (r == kQueueFull) {
    GuiMessage* taken = nullptr;
    if (wait_queues(&taken, 5, false) == 0 && taken != nullptr) {
      std::lock_guard<std::mutex> lock(g_handover_lock);
      g_handover.push_back(taken);
    }
    r = VyrCore_QueuePost(queue, &m);
    if (r == kQueueFull) {
      gui_message_free(m);
      return;
    }
  }
  if (r != kQueueOk) {
    if (gui_debug_mask & 1) {
      std::printf("(APP:tmwEventCallback: VyrCore_QueuePost = 0x%08X Failed\n)\n", static_cast<unsigned>(r));
    }
    gui_message_free(m);
  }
}

namespace {

// The queues alone: the oldest event, else the newest key, within the budget.
int32_t wait_queues(GuiMessage** out, int32_t budget_ms, bool handed_over) {
  *out = nullptr;
  int32_t remaining = budget_ms;
  for (;;) {
    if (handed_over) take_handed_over(out);
    if (*out != nullptr) return 0;
    if (VyrCore_QueueReceive(gui_event_queue, out, kShortWaitTicks) == kQueueOk) return 0;
    if (ew_read_key_queue(out, 5) == 0) return 0;
    if (budget_ms != -1) {
      remaining -= kBudgetStepMs;
      if (remaining <= 0) return 1;
    }
  }
}

}  // namespace

int32_t ew_wait_message(GuiMessage** out, int32_t budget_ms) { return wait_queues(out, budget_ms, true); }

int32_t gui_take_event(GuiMessage** out, int32_t ticks) {
  *out = nullptr;
  take_handed_over(out);
  if (*out != nullptr) return 0;
  if (VyrCore_QueueReceive(gui_event_queue, out, ticks) == kQueueOk) return 0;
  *out = nullptr;
  return 1;
}

int32_t ew_read_key_queue(GuiMessage** out, int32_t timeout_ms) {
  *out = nullptr;
  GuiMessage* held = nullptr;
  GuiMessage* next = nullptr;
  int32_t wait = timeout_ms <= 0 ? 0 : (timeout_ms + 9) / 10;
  while (VyrCore_QueueReceive(gui_key_queue, &next, wait) == kQueueOk) {
    gui_message_free(held);
    held = next;
    wait = 0;
  }
  *out = held;
  return held != nullptr ? 0 : 1;
}
