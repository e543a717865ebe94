// What the factory menu's units share: their stored texts, the skinned
// buttons they make and small text helpers (the pressed key of an event is
// the kit's kit_pressed_key, included here).
#pragma once

#include <cstdint>
#include <string>

#include "factory_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_view.h"

namespace factory {

inline Core::String* text(uint32_t index) { return kit_text({&kFactoryTexts, index}); }

// A skinned button of the factory menu: caption and help text, the dialogs'
// frames and colours, centred caption, `pressed` on OK (when given).
SkinBin::Button* make_button(XObject* owner, const KitRect& bounds, Core::String* caption, Core::String* help,
                             KitSlotFn pressed);
// A focus frame and a navigator made for `owner` (a group), placed.
SkinBin::FocusFrame* make_focus_frame(XObject* owner);
SkinBin::Navigator* make_navigator(XObject* owner, const KitRect& bounds);

// A one-line text view in the dialogs' face.
Views::Text* make_text(XObject* owner, const KitRect& bounds, Core::String* string, uint32_t colour);

// Whether `text` occurs in `s`; the position of its first occurrence (-1 when none).
int32_t find(const Core::String* s, const Core::String* text);
// Characters [from, end) of `s`.
Core::String* substring(const Core::String* s, uint32_t from, uint32_t end = UINT32_MAX);
// The UTF-8 form, for the console's trace lines.
std::string utf8(const Core::String* s);

// The application root `view` hangs under (through the view tree), or null
// (a view out of the tree, a root of another class).
MainApp::Root* root_of(const Core::View* view);

// Moves the focus of `group` to its next (or previous) control: 1 when it moved.
inline int32_t focus_step(Core::Group* group, int forward) { return kit_focus_next(group, forward); }

}  // namespace factory
