// What the middleware API's tests stand on: board control's entries that
// the API calls are recorded stand-ins (api_board_steps_testing.cpp,
// api_input_config_steps_testing.cpp, api_backlight_steps_testing.cpp),
// each a step of the journal (platform/steps/step_journal.h) under the
// entry's name, answering what a test scripts (BCM_SetDST 1, its
// success, else 0); the real-time clock is one word the test sets and the
// stand-in of BCM_SetRtcTime writes. The settings block is a 648-byte block
// in memory with the real item sizes (its writes are recorded as
// "nvs_agent_set_item" with the item).
#pragma once

#include <cstdint>

namespace apitest {

// Zeros, with the defaults the clock and the timers read: item 17 zone 5
// with daylight saving observed, item 18 broadcast time, item 60 {-2, -2}.
void reset_settings();
void set_word(uint32_t item, int32_t value);
int32_t word(uint32_t item);
void read_item(uint32_t item, void* out);
void set_rtc(uint32_t seconds);
uint32_t rtc();

}  // namespace apitest
