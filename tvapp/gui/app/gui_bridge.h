// The bridge's posting side and the GUI thread's readers: the middleware's
// subscriber copies each event into a GUI message and posts it to the event
// queue (50) or, for keys, the key queue (25); the GUI thread takes events
// and keys in the order they were posted, keeps every key, and merges
// media-scan progress events waiting one behind the other into the newest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/os/os_queue.h"
#include "tvapp/gui/app/gui_program.h"

inline constexpr uint32_t kGuiEventQueueEntries = 50;
inline constexpr uint32_t kGuiKeyQueueEntries = 25;
// Keys taken out of the full key queue and kept for the GUI thread, at most;
// beyond, the oldest is dropped (a storm, not a hand on a remote).
inline constexpr size_t kGuiKeysHandedOverMax = 256;
// The scan-progress record: nine words, then {major, minor} per channel.
inline constexpr uint32_t kScanHeaderBytes = 36;
inline constexpr uint32_t kScanChannelsCarried = 100;

// Bit 0: start/stop and error lines; bit 2: per-event trace lines.
extern uint32_t gui_debug_mask;
extern VyrCoreQueue* gui_event_queue;
extern VyrCoreQueue* gui_key_queue;

// Makes the two queues (0, or -1 when one cannot be had) and ends them,
// freeing what they still hold.
int32_t gui_queues_create();
void gui_queues_delete();
// Frees a message and its parameter copy.
void gui_message_free(GuiMessage* message);
// The oldest event: a handed-over message first, else the event queue's,
// waiting at most `ticks` (the OS layer's 10 ms ticks); 0 with a message,
// 1 without. Events only, each as it was posted.
int32_t gui_take_event(GuiMessage** out, int32_t ticks);
// The animating pass's look: the GUI loop's next message as ew_wait_message
// chooses it (events and keys in the order posted, progress merged), an event
// waited for at most `ticks`, a key not waited for; 0 with a message, 1 without.
int32_t gui_take_message(GuiMessage** out, int32_t ticks);
// The middleware's event id as the GUI numbers it (12-16 onto their
// full-scan counterparts).
uint32_t gui_renumber_event(uint32_t event);
