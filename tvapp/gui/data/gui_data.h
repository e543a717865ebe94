// What the units of the GUI's data layer share: their stored texts
// (data_texts.txt, made into kGuiDataTexts by the kit's resource tool) and
// the channel name of a channel's information as a kit string.
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/api/tmw_api_types.h"
#include "tvapp/gui/kit/kit_string.h"

// Stored text `index` of the data layer's table.
KitText gui_data_text(uint32_t index);
// The information's name (at most its field, up to the first NUL), byte by byte.
Core::String* gui_data_channel_name(const TMW_CHANNEL_INFO& info);
