// What the GUI program shares with every GUI folder: its message, its size,
// the root object and the bridge's entries that carry middleware events into
// the loop (gui_bridge.h, gui_dispatch.h); the program's entry and its GUI
// thread are above (tvapp/gui/program/gui_thread.h). Everything of the GUI
// runs on the GUI thread; what comes from other threads arrives only through
// the two queues of GUI messages.
#pragma once

#include <cstdint>

#include "tvapp/graphics/pmcm.h"

struct XObject;
namespace Core {
struct Root;
}

// The GUI's message: the subscription's cookie, the event after
// renumbering, the size and the heap copy of the parameters.
struct GuiMessage {
  uint32_t cookie;
  uint32_t event;
  uint32_t size;
  void* params;
};
static_assert(sizeof(GuiMessage) == 16, "the GUI message is four words");

inline constexpr int32_t kGuiWidth = 960;
inline constexpr int32_t kGuiHeight = 540;
inline constexpr uint32_t kGuiGlyphCacheBytes = 20000;

// The root object (the GUI thread makes it, the root's Get reads it).
extern Core::Root* gui_root;

// The event bridge: the middleware's subscriber (any posting thread), the
// dispatcher, the delivery to the root and the two queue readers (GUI thread).
void tmwEventCallback(void* cookie, uint32_t event, const void* payload, uint32_t length);
void ew_tmwEventCallback(uint32_t cookie, uint32_t event, uint32_t size, const void* params);
void ew_deliver_event(XObject* event);
// The loop's next message within the budget (-1 without limit): the older
// of the oldest event and the oldest key, in the order they were posted.
int32_t ew_wait_message(GuiMessage** out, int32_t budget_ms);
// The oldest key, waiting at most the time-out.
int32_t ew_read_key_queue(GuiMessage** out, int32_t timeout_ms);
