// What the settings and factory API's tests put behind the entries: link-
// time stand-ins (settings_api_board_testing.cpp, which tmw_api_tests
// links) of board control's property, mute, DPMS,
// calibration, reset, reply and transmitter entries, of the streaming
// agent's sound, picture and window entries, and of the source, profile,
// channel, guide, composition and settings-block operations the reset
// calls, and of the two source entries the factory commands ask. Each records its call as a step under the entry's name
// and answers what a test scripts; the path properties, the calibration records and the paths' source types are tables
// a test fills.
#pragma once

#include <cstdint>

#include "tvapp/BCM/bcm.h"

namespace settingstest {

// Forgets the tables: no property stored, every path on source type 0, the
// second window hidden, both records zero.
void reset();
// A stored path property; true and *value when one is stored.
void set_property(uint32_t board_path, uint32_t id, int32_t value);
bool stored_property(uint32_t board_path, uint32_t id, int32_t* value);
// The source type of a path's current source (what the source agent gives).
void set_source_type(int32_t path, int32_t type);
// The streaming agent's answer to whether the second window is shown.
void set_pip_active(int32_t active);
// Board control's calibration records (six words each).
void set_adc(const int32_t (&record)[6]);
void set_white_balance(const int32_t (&record)[6]);
const int32_t* adc();
const int32_t* white_balance();
// The record of the last BCM_FactoryReply (origin 0 before one).
BcmFactoryCommand last_reply();

}  // namespace settingstest
