// Controls the menu pages build alike (page_controls.h).
#include "tvapp/gui/menus/base/page_controls.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/menupage/menu.h"
#include "widget_skin.h"

namespace pagecontrols {

// Builds the title, navigator, focus frame, buttons and rows that menu pages have in common, so
// that a page gives only places, texts and slots. The makers that use kit_new give back null when
// nothing was made, so callers check before they set more. page_frame strings page_title,
// hidden_navigator and focus_frame together for a page's set-up, and the navigator and frame it
// hands out then go to serve, slider_row or category_row, which tie controls to them. No state is
// kept here: what was made lives in the page's own fields, and move_mark changes such a field
// through a reference.
Views::Text* page_title(XObject* page, Core::String* text, Views::Line** rule, const KitRect& bounds,
                        const KitRect& rule_at, uint8_t align) {
  Views::Line* l = kit_line(page, rule_at, kTitleRuleColour);
  if (rule) *rule = l;
  Views::Text* t = kit_text_view(page, bounds, &kSkinBold23, text);
  if (t) {
    kit_text_set_colour(t, kTitleColour);
    kit_text_set_align(t, align, 1);
  }
  return t;
}

// The bounds are set before the view is hidden, so the navigator has its place by the time
// something shows it.
SkinBin::Navigator* hidden_navigator(XObject* page, const KitRect& bounds) {
  auto* n = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, page));
  if (!n) return nullptr;
  kit_set_bounds(n, bounds);
  kit_view_show(n, 0);
  return n;
}

SkinBin::FocusFrame* focus_frame(XObject* page, const KitRect& bounds, int32_t margin) {
  auto* f = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, page));
  if (!f) return nullptr;
  kit_set_bounds(f, bounds);
  f->OnSetBitmap(&kSkinFocusFrame);
  // A negative margin leaves the frame's Margin untouched; 0 is a real margin and is written.
  if (margin >= 0) f->Margin = margin;
  return f;
}

void serve(std::initializer_list<Button::ButtonClass*> buttons, SkinBin::FocusFrame* frame,
           SkinBin::Navigator* navigator) {
  for (Button::ButtonClass* b : buttons) {
    if (!b) continue;
    // Both pointers are written even when null, so passing null for one of them clears what the
    // button held before.
    b->FocusFrame = frame;
    b->Navigator = navigator;
  }
}

namespace {
// A rectangle counts as empty when its four edges are 0, which is what a PageFrameLayout field
// left out holds. One edge off 0 is enough: {0, -2, 299, 52} is placed.
bool placed(const KitRect& r) { return r.x1 != 0 || r.y1 != 0 || r.x2 != 0 || r.y2 != 0; }
}  // namespace

// The order of the calls is the order the views are made in, so the navigator has two possible
// places, before or after the title, and at most one of the two conditions holds. A navigator or
// frame without a place is written to its part as null, not left as it was.
void page_frame(XObject* page, const PageFrameLayout& layout, const PageFrameParts& parts) {
  SkinBin::Navigator* navigator = nullptr;
  if (layout.navigator_first && placed(layout.navigator)) navigator = hidden_navigator(page, layout.navigator);
  Views::Text* title = page_title(page, layout.title, parts.rule, layout.title_bounds, layout.rule);
  if (parts.title) *parts.title = title;
  if (!layout.navigator_first && placed(layout.navigator)) navigator = hidden_navigator(page, layout.navigator);
  if (parts.navigator) *parts.navigator = navigator;
  SkinBin::FocusFrame* frame = placed(layout.frame) ? focus_frame(page, layout.frame, layout.margin) : nullptr;
  if (parts.frame) *parts.frame = frame;
}

// Takes a plain flag for each direction, so callers can pass comparisons such as index > 0, which
// turn into 1 or 0.
void set_arrows(Button::ButtonClass* b, uint8_t up, uint8_t down, uint8_t left, uint8_t right) {
  b->SetNavUp(up);
  b->SetNavDown(down);
  b->SetNavLeft(left);
  b->SetNavRight(right);
}

// The slot is bound to the page, so on_ok gets the page as its first argument and the pressed row
// as sender. Arrows, navigator and focus slot are left to the caller.
MenuItem::STBSubMenuSwitchItem* switch_row(XObject* page, const KitRect& bounds, Core::String* caption,
                                           KitSlotFn on_ok) {
  auto* r = static_cast<MenuItem::STBSubMenuSwitchItem*>(kit_new(&MenuItem::STBSubMenuSwitchItemClass, page));
  if (!r) return nullptr;
  kit_set_bounds(r, bounds);
  r->SetCaption(caption);
  r->OnActivate = kit_slot(page, on_ok);
  return r;
}

SkinBin::Button* value_button(XObject* page, const KitRect& bounds, uint32_t fill, uint32_t ink, bool selected_too,
                              Core::String* caption, KitSlotFn on_ok) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, page));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->SetColorNormal(fill);
  b->SetColorFocused(fill);
  // Without selected_too the button keeps the selected colours it was made with, while the frame
  // below is set for the selected state either way.
  if (selected_too) b->SetColorSelected(fill);
  b->SetTextColorNormal(ink);
  b->SetTextColorFocused(ink);
  if (selected_too) b->SetTextColorSelected(ink);
  b->SetFrameNormal(&kDialogButtonFrame);
  b->SetFrameFocused(&kDialogButtonFrame);
  b->SetFrameSelected(&kDialogButtonFrame);
  b->SetCaptionAlignment(1);
  if (caption) b->SetCaption(caption);
  b->OnActivate = kit_slot(page, on_ok);
  return b;
}

Views::Text* value_label(XObject* page, const KitRect& bounds, Core::String* caption, uint32_t ink) {
  Views::Text* t = kit_text_view(page, bounds, &kSkinBook20, caption);
  kit_text_set_colour(t, ink);
  return t;
}

SkinBin::SubMenuItemSlider* slider_row(XObject* page, int32_t top, Core::String* caption, uint8_t up, uint8_t down,
                                       SkinBin::Navigator* navigator, SkinBin::FocusFrame* frame) {
  auto* r = static_cast<SkinBin::SubMenuItemSlider*>(kit_new(&SkinBin::SubMenuItemSliderClass, page));
  if (!r) return nullptr;
  // The row's place follows from top alone: top 60 gives y 60 to 90.
  kit_set_bounds(r, {20, top, 290, top + 30});
  r->SetCaption(caption);
  r->SetTextColorNormal(0xFFFFFFFF);
  set_arrows(r, up, down, 1, 0);
  r->Navigator = navigator;
  r->FocusFrame = frame;
  return r;
}

SkinBin::ButtonClass* category_row(XObject* list, SkinBin::Navigator* navigator, int32_t index, int32_t count,
                                   bool choice, int32_t id, Core::String* caption, int32_t right) {
  SkinBin::ButtonClass* row = nullptr;
  if (choice) {
    auto* s = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, list));
    // The id goes to a different field for each kind of row, so it must be set here, while the
    // concrete type is still known; row is only the shared button base.
    if (s) s->ChoiceId = id;
    row = s;
  } else {
    auto* s = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, list));
    if (s) s->PageId = id;
    row = s;
  }
  if (!row) return nullptr;
  // Rows stand edge to edge: index 0 covers y 10 to 40, index 2 covers y 70 to 100.
  const int32_t top = 10 + 30 * index;
  kit_set_bounds(row, {12, top, right, top + 30});
  row->SetCaption(caption);
  // In a list of nine, index 0 gets down but not up, and index 8 gets up but not down, since 9 < 9
  // is false.
  set_arrows(row, index > 0, index + 1 < count, 1, 1);
  row->Navigator = navigator;
  row->OnActivate = kit_slot(list, Menu::Menu_NotifyOwner);
  row->OnFocus = kit_slot(list, Menu::Menu_NotifyFocus);
  return row;
}

void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row) {
  // The old mark is cleared only when it sits on another row, so choosing the marked row again
  // does not switch it off and on. With a null row the old mark goes off and marked becomes null.
  if (marked && marked != row) marked->OnSetOn(0);
  if (row) row->OnSetOn(1);
  marked = row;
}

}  // namespace pagecontrols
