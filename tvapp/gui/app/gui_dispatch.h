// The bridge's GUI-thread side: the dispatcher that turns each GUI message
// into one event object (gui_events.h) and hands it to the root, and the
// two flags it keeps: the delivery gate (cleared by STANDBY, set by WAKEUP)
// and the loop's run flag (cleared by KOVA_KEY_QUIT).
#pragma once

#include <cstdint>

#include "tvapp/gui/app/main_root.h"

// 1 while events reach the root; 1 at start.
extern volatile uint32_t gui_awake;
// The GUI loop runs while it is 1 (set just before the loop starts).
extern volatile uint32_t gui_running;

// The number of payload bytes the dispatcher reads of an event (after
// renumbering): a shorter payload is refused. Scan records need their
// header and the entries they carry (at most 100).
uint32_t gui_payload_needed(uint32_t event, uint32_t size, const void* params);
