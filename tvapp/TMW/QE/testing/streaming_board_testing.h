// What the streaming agent's tests put behind board control and the
// settings block: link-time stand-ins (streaming_board_testing.cpp,
// wrapped on the test binary that links it) of board control's headphone,
// mute, property and signal entries, each recording its call as a step of
// the journal under the entry's name, and of the settings block's item
// access. The path properties are a table: a set stores the value, a read
// answers the stored one, or 2 with 0 for one never stored. The settings
// items are a table of zeros that a test fills. Scripted answers and
// outputs land over what the tables give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace streamtest {

// Forgets every stored property and item.
void reset_board();
void set_property(uint32_t board_path, uint32_t id, int32_t value);
// True and *value when the property is stored.
bool stored_property(uint32_t board_path, uint32_t id, int32_t* value);
void set_item(uint32_t item, const void* value, size_t size);
inline void set_item_word(uint32_t item, uint32_t value) { set_item(item, &value, sizeof value); }

}  // namespace streamtest
