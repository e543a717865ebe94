// The data layer's shared helpers (gui_data.h).
#include "tvapp/gui/data/gui_data.h"

#include <cstring>

#include "gui_data_texts.h"

KitText gui_data_text(uint32_t index) { return KitText{&kGuiDataTexts, index}; }

Core::String* gui_data_channel_name(const TMW_CHANNEL_INFO& info) {
  // strnlen stops at the field's end, so a name that fills it without a NUL still ends there.
  return kit_string_bytes(info.name, static_cast<uint32_t>(strnlen(info.name, sizeof info.name)));
}
