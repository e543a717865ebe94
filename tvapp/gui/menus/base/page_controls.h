// What every menu page sets up alike (its title, navigator and focus
// frame), and the controls the menu pages that hold their own buttons build
// alike (the date
// and time page, the timers page): a button's four arrows, a switch row
// whose OK is a slot of its page, their value buttons and captions; a
// category list's row whole (every category list) and a choice page's on
// mark.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/rows/skin_slider_row.h"

namespace pagecontrols {

// A page's title: its rule (made first) and its text in the bold 23-pixel
// face, grey, centred (on the left with `align` 0) and in the middle of its
// height; its places on most pages.
inline constexpr uint32_t kTitleColour = 0xFFDDDDDD;
inline constexpr uint32_t kTitleRuleColour = 0xFA666666;
inline constexpr KitRect kTitleBounds{0, 17, 290, 43};
inline constexpr KitRect kTitleRule{10, 50, 280, 50};
// The title's text view (the rule into `*rule` when given); null when none is made.
Views::Text* page_title(XObject* page, Core::String* text, Views::Line** rule, const KitRect& bounds = kTitleBounds,
                        const KitRect& rule_at = kTitleRule, uint8_t align = 1);
// A page's navigator, hidden until a control it serves takes the focus.
SkinBin::Navigator* hidden_navigator(XObject* page, const KitRect& bounds);
// A page's focus frame on the skin's frame bitmap, with `margin` (-1: the frame's own).
SkinBin::FocusFrame* focus_frame(XObject* page, const KitRect& bounds, int32_t margin = -1);

// The page's buttons on its focus frame and navigator (null ones passed over).
void serve(std::initializer_list<Button::ButtonClass*> buttons, SkinBin::FocusFrame* frame,
           SkinBin::Navigator* navigator);

// A page's set-up: its title, its hidden navigator and its focus frame, made
// in that order (the navigator first when `navigator_first`: the order they
// stand in among the page's views), those whose place is empty not made.
struct PageFrameLayout {
  Core::String* title;
  KitRect navigator = {};
  KitRect frame = {};
  int32_t margin = -1;
  bool navigator_first = false;
  KitRect title_bounds = kTitleBounds;
  KitRect rule = kTitleRule;
};
// Where the page keeps what is made (null: not kept).
struct PageFrameParts {
  Views::Line** rule;
  Views::Text** title;
  SkinBin::Navigator** navigator = nullptr;
  SkinBin::FocusFrame** frame = nullptr;
};
void page_frame(XObject* page, const PageFrameLayout& layout, const PageFrameParts& parts);

// Which of the button's arrows show: up, down, left, right.
void set_arrows(Button::ButtonClass* b, uint8_t up, uint8_t down, uint8_t left, uint8_t right);

// A switch row of `page` at `bounds` with `caption`, its OK the page's `on_ok`.
MenuItem::STBSubMenuSwitchItem* switch_row(XObject* page, const KitRect& bounds, Core::String* caption,
                                           KitSlotFn on_ok);

// Row `index` of the `count` rows of a category list: a state row leading to
// choice page `id` (`choice`), else a sub-menu row leading to page `id`, 30
// high from y 10 at x 12 to `right`, with `caption`, its arrows (up but on the
// first, down but on the last, left and right), the list's navigator, its OK
// telling the list's owner and its focus the list; null when none is made.
SkinBin::ButtonClass* category_row(XObject* list, SkinBin::Navigator* navigator, int32_t index, int32_t count,
                                   bool choice, int32_t id, Core::String* caption, int32_t right = 287);

// A value button of the clock's pages (the date and time page, the timers
// page): `fill` its face normal and focused, `ink` its caption normal and
// focused (selected too when `selected_too`), the dialogs' button frame in
// every state, the caption centred (and set when given), its OK the page's
// `on_ok`; null when none is made.
SkinBin::Button* value_button(XObject* page, const KitRect& bounds, uint32_t fill, uint32_t ink, bool selected_too,
                              Core::String* caption, KitSlotFn on_ok);
// A caption of those pages over their buttons: the 20-pixel book face in `ink`.
Views::Text* value_label(XObject* page, const KitRect& bounds, Core::String* caption, uint32_t ink);

// A slider row of the settings pages (sound, picture, PC), 30 high from
// `top` at x 20 to 290, with `caption` in white, its up and down arrows as
// given, left and not right, on the page's navigator and focus frame; null
// when none is made.
SkinBin::SubMenuItemSlider* slider_row(XObject* page, int32_t top, Core::String* caption, uint8_t up, uint8_t down,
                                       SkinBin::Navigator* navigator, SkinBin::FocusFrame* frame);

// Moves a choice page's on mark from `marked` to `row` (none: no mark) and remembers it.
void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row);

}  // namespace pagecontrols
