// Services of the GUI application core that are built as they come: the
// program's entry and the GUI thread, and the bridge's dispatcher that makes
// GUI event objects of the middleware's events and keys (its posting side
// and readers are built: gui_bridge.h). Until then each is an
// empty step kept in guiapp_pending.cpp; building a service moves its entry
// from there into its own file. Each step records its call in the journal
// of empty steps (platform/steps/step_journal.h) and answers what a test
// scripts, else 0.
#pragma once

#include <cstdint>

struct XObject;

// The GUI's message: the subscription's cookie, the event after
// renumbering, the size and the heap copy of the parameters.
struct GuiMessage {
  uint32_t cookie;
  uint32_t event;
  uint32_t size;
  void* params;
};
static_assert(sizeof(GuiMessage) == 16, "the GUI message is four words");

// The program's entry and the GUI thread.
int app_main();
void ew_task();

// The event bridge: the middleware's subscriber (any posting thread), the
// dispatcher, the delivery to the root and the two queue readers (GUI thread).
void tmwEventCallback(void* cookie, uint32_t event, const void* payload, uint32_t length);
void ew_tmwEventCallback(uint32_t cookie, uint32_t event, uint32_t size, const void* params);
void ew_deliver_event(XObject* event);
int32_t ew_wait_message(GuiMessage** out, int32_t budget_ms);
int32_t ew_read_key_queue(GuiMessage** out, int32_t timeout_ms);
