// The caption appearance record.
#include "tvapp/gui/dialogs/caption_property.h"

#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/gui_console.h"

namespace CCAdvancedAppearance {

namespace {

// clang-format off
// The as-broadcast value of each 16-bit preference, by index (0 for the colours).
constexpr std::array<uint16_t, kPreferences> kAsBroadcast = {4, 0, 4, 3, 7, 0, 6, 0, 4, 0, 4};
// clang-format on

void trace(const char* label, int32_t index, const char* value_label, uint32_t value) {
  // Only bit 0 of the mask turns these lines on.
  if (gui_debug_mask & 1) {
    gui_console("%s%i%s%u\n", label, static_cast<int>(index), value_label, static_cast<unsigned>(value));
  }
}

// Maps a preference index to its 16-bit member, whose order in the record differs from the index
// order. Null means a colour or an index out of range, and callers use that to tell the kinds
// apart. For 0 to 10, exactly one of this and colour() is not null.
uint16_t* field(CaptionProperty* p, int32_t index) {
  switch (index) {
    case 0: return &p->Justification;
    case 2: return &p->WindowOpacity;
    case 3: return &p->PenSize;
    case 4: return &p->FontStyle;
    case 6: return &p->EdgeType;
    case 8: return &p->TextOpacity;
    case 10: return &p->BackgroundOpacity;
    default: return nullptr;
  }
}

ColourBytes* colour(CaptionProperty* p, int32_t index) {
  switch (index) {
    case 1: return &p->WindowColour;
    case 5: return &p->EdgeColour;
    case 7: return &p->TextColour;
    case 9: return &p->BackgroundColour;
    default: return nullptr;
  }
}

}  // namespace

uint16_t as_broadcast(int32_t index) {
  // The range test comes first, so a negative or too large index never reaches the table.
  return index >= 0 && index < kPreferences ? kAsBroadcast[static_cast<size_t>(index)] : 0;
}
bool is_colour(int32_t index) { return index == 1 || index == 5 || index == 7 || index == 9; }

int32_t CaptionProperty::Load() {
  for (int32_t i = 0; i < kPreferences; ++i) {
    int32_t read = 0;
    // A failed read becomes 0xFFFFFFFF, which lies above every as-broadcast value. The comparison
    // below then turns a 16-bit preference into "as broadcast" with no separate error path.
    const uint32_t value =
        TMW_GetCaptionPreference(static_cast<uint32_t>(i), &read) == 0 ? static_cast<uint32_t>(read) : 0xFFFFFFFFu;
    trace("CaptionProperty::Load: preference ", i, " value ", value);
    // A 16-bit value is capped at its as-broadcast value: pen size 2 stays 2, while 3 and 9 both
    // become 3. A colour is split into bytes with the top one dropped, so 0x00FF8000 gives 255,
    // 128, 0, and alpha is set to 255.
    if (uint16_t* f = field(this, i)) {
      const uint16_t broadcast = kAsBroadcast[static_cast<size_t>(i)];
      *f = value < broadcast ? static_cast<uint16_t>(value) : broadcast;
    } else if (ColourBytes* c = colour(this, i)) {
      *c = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 255};
    }
  }
  return 0;
}

int32_t CaptionProperty::SetProperty(int32_t index, uint32_t value) {
  trace("CaptionProperty::SetProperty: preference ", index, " value ", value);
  // The value goes out as given, so keeping it within the preference's range is the caller's job.
  const int32_t result = TMW_SetCaptionPreference(static_cast<uint32_t>(index), static_cast<int32_t>(value));
  if (result != 0 && (gui_debug_mask & 1))
    gui_console("%s%u\n", "CaptionProperty::SetProperty: failed, result ", static_cast<unsigned>(result));
  return result;
}

void CaptionProperty::Init(XObject* self) {
  auto* p = static_cast<CaptionProperty*>(self);
  for (int32_t i = 0; i < kPreferences; ++i) {
    if (uint16_t* f = field(p, i)) *f = kAsBroadcast[static_cast<size_t>(i)];
    if (ColourBytes* c = colour(p, i)) *c = {255, 255, 255, 255};
  }
}

// The record holds plain numbers and no kit object, so Init is the only slot it needs. A member
// that refers to a kit object would need a Mark as well.
KitClass CaptionPropertyClass =
    widget_class<KitClass>("CCAdvancedAppearance::CaptionProperty", &XObjectClass, sizeof(CaptionProperty),
                           [](KitClass& c) { c.Init = CaptionProperty::Init; });

}  // namespace CCAdvancedAppearance
