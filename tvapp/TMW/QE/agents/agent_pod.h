// The CableCARD agent: the engine's side of the CableCARD manager, whose
// entries in this set do nothing.
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"

// The program the path now plays: the channel, the program map section (or
// none) and the selected PIDs in the order video, audio, PCR.
int32_t pod_agent_set_current_program(CmChannelKey channel, const uint8_t* pmt, uint32_t pmt_size, const uint16_t* pids,
                                      uint32_t count);

// Standby (non-zero) or wake-up, reported to the manager.
int32_t pod_agent_standby(int32_t enable);
// Settings item 21: 1 while a card is inserted.
int32_t pod_agent_is_present();
// The path's homing state (0 none, 1 requested, 2 under way). 0.
int32_t pod_agent_get_state(int32_t path, uint32_t* homing);
// The card state (0 none, 1 waiting for out-of-band data, 2 ready, 3 the
// out-of-band scan timed out); ends a running scan timer first; 2 posts
// PODM_READY.
void pod_agent_set_state(int32_t path, uint32_t state);
void pod_agent_post_event(int32_t path, uint32_t event, uint32_t length, const void* payload);

// The entries a CableCARD manager or the application would use.
int32_t pod_agent_homing_response(int32_t path);
int32_t pod_agent_dialog_closed(int32_t path, uint32_t dialog);
int32_t pod_agent_url_request(int32_t path, uint32_t transaction, const char* url);

struct PodCardInfo {
  const char* text1;  // the agent's copies (null without a card)
  const char* text2;
  int32_t status;  // -65459 without a card
  uint32_t ready;
};
int32_t pod_agent_get_card_info(PodCardInfo* info);
// One heap block the caller frees: the count, then {id, text 1, text 2}
// per application with the texts packed behind the entries. 0, 6 without
// memory.
struct PodApplicationEntry {
  uint32_t id;
  char* text1;
  char* text2;
};
static_assert(sizeof(PodApplicationEntry) == 12);
int32_t pod_agent_get_applications(void** block, uint32_t* size);
// Prints what is not supported; answers 1.
int32_t pod_agent_get_system_params(uint32_t count, const uint32_t* params);

// The manager's host-information query: kind 0 memory in KB (answer 2), 1
// the host application, 2 the firmware, 5 the manager's FDC status, 6 path
// 0's channel; 3, 7 and 8 cleared (answer 2); others 0.
struct PodHostApplication {
  const char* name;
  const char* version;
  const char* model;
};
struct PodHostFirmware {
  const char* text;
  uint32_t year, month, day, number;
};
struct PodHostChannel {
  int32_t major, minor;
  uint32_t analog, blocked, descrambling;
};
int32_t pod_agent_get_host_info(uint32_t kind, void* answer);

// Host: the card state, whether the scan timer runs, the applications held.
uint32_t pod_agent_HostCardState();
int32_t pod_agent_HostTimerRunning();
// 1 once the out-of-band scan timer is past its start: it next waits for its time.
int32_t pod_agent_HostTimerArmed();
uint32_t pod_agent_HostApplicationCount();

// Start-up and end; `handle` is the main path's application handle.
int32_t pod_agent_init(uint32_t handle);
int32_t pod_agent_terminate();
// Engine events 21 to 23, 26 to 32 and 35 to 39.
int32_t pod_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload);
// Row below the number of paths: the handle of the path's manager instance;
// the next rows: the instances in order; 0 beyond.
uint32_t pod_agent_get_handle(int32_t row);
// The mapper of the engine's handle lookup (rows as above for wanted
// modules 5, 8 and 13). 0, or 4.
int32_t pod_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which);
