// The digital caption style page (caption_style_menu.h).
#include "tvapp/gui/menus/setup/caption_style_menu.h"

#include <cstdio>

#include "caption_style_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Colours here are 0xAARRGGBB words, with the alpha in the top byte, the layout stored_value packs
// too.
constexpr uint32_t kTextColour = 0xFFDDDDDD;
// The row captions start 8 pixels into the page: at its very edge the menu
// pane's right arrow (12 pixels past the focused row, into this page) lies
// under a caption's first letter.
constexpr int32_t kCaptionLeft = 8;
constexpr uint32_t kButtonColour = 0xFF3B3B3B;

// Gives the index of a text's English entry; lang finds the French and Spanish at the next two
// indexes.
#define T(name) kCaptionStyleTexts_##name##_0
// clang-format off
// Each row's choices in position order (position 1 first).
constexpr StyleChoice kFonts[] = {
    {T(AS_BROADCAST), 7}, {T(COMPUTER), 0}, {T(MODERN), 1}, {T(TYPEWRITER), 2}, {T(STORYBOOK), 3},
    {T(CURSIVE), 4}, {T(CASUAL), 5}, {T(FORMAL), 6}};
// Shared by the three colour rows. "As Broadcast" has a word of its own, 0xFF000000, apart from
// Black's 0xFF111111, so the two choices stay distinct when written.
constexpr StyleChoice kColours[] = {
    {T(AS_BROADCAST), 0xFF000000}, {T(WHITE), 0xFFEBEBEB}, {T(RED), 0xFFD41900}, {T(GREEN), 0xFF92E334},
    {T(BLUE), 0xFF4579F7}, {T(BLACK), 0xFF111111}, {T(YELLOW), 0xFFF9FF15}, {T(MAGENTA), 0xFFF014F0},
    {T(CYAN), 0xFF14F0F0}};
constexpr StyleChoice kSizes[] = {{T(AS_BROADCAST), 3}, {T(SMALL), 0}, {T(STANDARD), 1}, {T(LARGE), 2}};
// A position is not the value written: position 2 (Solid) writes 0, while position 1 writes 4.
constexpr StyleChoice kOpacities[] = {
    {T(AS_BROADCAST), 4}, {T(SOLID), 0}, {T(FLASHING), 1}, {T(TRANSLUCENT), 2}, {T(TRANSPARENT), 3}};
constexpr StyleChoice kEdges[] = {
    {T(AS_BROADCAST), 6}, {T(NONE), 0}, {T(RAISED), 1}, {T(DEPRESSED), 2}, {T(UNIFORM), 3},
    {T(SHADOW_LEFT), 4}, {T(SHADOW_RIGHT), 5}};

struct RowPlan {
  uint32_t caption;
  uint32_t help;
  uint32_t item;  // the caption preference it writes
  const StyleChoice* choices;
  int32_t count;
};
// N is deduced from the array, so a choice added to a table changes the row's count and its wrap
// point with it.
template <size_t N>
constexpr RowPlan row(uint32_t caption, uint32_t help, uint32_t item, const StyleChoice (&choices)[N]) {
  return {caption, help, item, choices, static_cast<int32_t>(N)};
}
// Indexed by CaptionStyleRow, so the order must follow the enum, which stored_value switches on
// too. The items follow another order: row 1, the text colour, writes item 7.
constexpr RowPlan kRows[kStyleRows] = {
    row(T(FONT_STYLE), T(FONT_STYLE_HELP), 4, kFonts),
    row(T(TEXT_COLOR), T(TEXT_COLOR_HELP), 7, kColours),
    row(T(TEXT_SIZE), T(TEXT_SIZE_HELP), 3, kSizes),
    row(T(TEXT_OPACITY), T(TEXT_OPACITY_HELP), 8, kOpacities),
    row(T(BG_COLOR), T(BG_COLOR_HELP), 9, kColours),
    row(T(BG_OPACITY), T(BG_OPACITY_HELP), 10, kOpacities),
    row(T(EDGE_STYLE), T(EDGE_STYLE_HELP), 6, kEdges),
    row(T(EDGE_COLOR), T(EDGE_COLOR_HELP), 5, kColours),
};
// clang-format on
#undef T

DTVCaptionStyleMenu* as_page(XObject* self) { return static_cast<DTVCaptionStyleMenu*>(self); }

// Takes the English index and relies on the table's order: French at english + 1, Spanish at
// english + 2.
Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kCaptionStyleTexts, english}, KitText{&kCaptionStyleTexts, english + 1},
                                    KitText{&kCaptionStyleTexts, english + 2}}});
}

// The texts again in the present language; every value button back at "As Broadcast".
void set_texts(DTVCaptionStyleMenu* p) {
  if (p->Title) kit_text_set(p->Title, lang(kCaptionStyleTexts_TITLE_0));
  for (int32_t i = 0; i < kStyleRows; ++i) {
    const RowPlan& r = kRows[i];
    if (Views::Text* c = p->Captions[static_cast<size_t>(i)]) kit_text_set(c, lang(r.caption));
    if (SkinBin::Button* b = p->Buttons[static_cast<size_t>(i)]) {
      b->HelpText = lang(r.help);
      // Just the caption goes back: Positions and the stored preference are left alone, and
      // UpdateFocusedItem shows the stored choices again.
      b->SetCaption(lang(kCaptionStyleTexts_AS_BROADCAST_0));
    }
  }
}

// Made without a text, so set_texts has to run once the views exist.
Views::Text* caption_view(DTVCaptionStyleMenu* p, int32_t top) {
  Views::Text* t = kit_text_view(p, {kCaptionLeft, top, 140, top + 30}, &kSkinBold23, nullptr);
  if (t) {
    kit_text_set_colour(t, kTextColour);
    kit_text_set_align(t, 0, 1);
  }
  return t;
}

SkinBin::Button* value_button(DTVCaptionStyleMenu* p, int32_t row, int32_t top) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  if (!b) return nullptr;
  // The first row's button stands one pixel further left than the others; each is 145 wide and 30
  // high.
  kit_set_bounds(b, row == 0 ? KitRect{138, 62, 283, 92} : KitRect{139, top, 284, top + 30});
  b->SetColorNormal(kButtonColour);
  b->SetColorFocused(kButtonColour);
  // The edge row's selected colour has alpha 0, unlike the other rows, which keep the button
  // colour in all three states.
  b->SetColorSelected(row == kStyleEdge ? 0x00000000u : kButtonColour);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinSubMenuFrame);
  b->SetFrameSelected(&kSkinSubMenuFrame);
  b->SetTextColorFocused(kTextColour);
  b->SetTextColorNormal(kTextColour);
  b->SetTextColorSelected(kTextColour);
  b->SetCaptionAlignment(1);
  b->SetCaptionInset(2);
  b->SetNavLeft(1);
  b->SetNavRight(0);
  // The first row has no way up and the last no way down, so the focus does not wrap, although the
  // choices within a row do.
  b->SetNavUp(row != 0);
  b->SetNavDown(row != kStyleRows - 1);
  b->OnActivate = kit_slot(p, Menu::Menu_NotifyOwner);
  return b;
}

// The record's value of row `row` as the preference's word.
uint32_t stored_value(const CCAdvancedAppearance::CaptionProperty* s, int32_t row) {
  // Packs the bytes into the word kColours uses, so the two compare directly: alpha 255, red 212,
  // green 25, blue 0 gives 0xFFD41900, the Red entry. The casts come before the shifts so that the
  // alpha does not run into an int's sign bit.
  auto colour = [](const CCAdvancedAppearance::ColourBytes& c) {
    return static_cast<uint32_t>(c.alpha) << 24 | static_cast<uint32_t>(c.red) << 16 |
           static_cast<uint32_t>(c.green) << 8 | c.blue;
  };
  switch (row) {
    case kStyleFont: return s->FontStyle;
    case kStyleTextColour: return colour(s->TextColour);
    case kStyleTextSize: return s->PenSize;
    case kStyleTextOpacity: return s->TextOpacity;
    case kStyleBackgroundColour: return colour(s->BackgroundColour);
    case kStyleBackgroundOpacity: return s->BackgroundOpacity;
    case kStyleEdge: return s->EdgeType;
    default: return colour(s->EdgeColour);
  }
}

}  // namespace

uint32_t caption_style_item(int32_t row) { return row >= 0 && row < kStyleRows ? kRows[row].item : 0; }
int32_t caption_style_choices(int32_t row) { return row >= 0 && row < kStyleRows ? kRows[row].count : 0; }
// Positions count from 1 and the array from 0: position 2 of the font row is choices[1], Computer,
// value 0. Positions 0 and 9 there both fall back to choices[0].
StyleChoice caption_style_choice(int32_t row, int32_t position) {
  if (row < 0 || row >= kStyleRows) return {kCaptionStyleTexts_AS_BROADCAST_0, 0};
  const RowPlan& r = kRows[row];
  return position >= 1 && position <= r.count ? r.choices[position - 1] : r.choices[0];
}

// Uses the position already stored for the row, so HandleEvent moves Positions first and calls
// this after. A row out of range changes nothing.
void DTVCaptionStyleMenu::Apply(int32_t row) {
  if (row < 0 || row >= kStyleRows) return;
  const StyleChoice c = caption_style_choice(row, Positions[static_cast<size_t>(row)]);
  // A refused write is the record's to report; the button shows the choice anyway.
  if (Style) Style->SetProperty(static_cast<int32_t>(kRows[row].item), c.value);
  if (SkinBin::Button* b = Buttons[static_cast<size_t>(row)]) b->SetCaption(lang(c.caption));
}
void DTVCaptionStyleMenu::ApplyFontStyle() { Apply(kStyleFont); }
void DTVCaptionStyleMenu::ApplyTextColor() { Apply(kStyleTextColour); }
void DTVCaptionStyleMenu::ApplyTextSize() { Apply(kStyleTextSize); }
void DTVCaptionStyleMenu::ApplyTextOpacity() { Apply(kStyleTextOpacity); }
void DTVCaptionStyleMenu::ApplyBackgroundColor() { Apply(kStyleBackgroundColour); }
void DTVCaptionStyleMenu::ApplyBackgroundOpacity() { Apply(kStyleBackgroundOpacity); }
void DTVCaptionStyleMenu::ApplyEdgeStyle() { Apply(kStyleEdge); }
void DTVCaptionStyleMenu::ApplyEdgeColor() { Apply(kStyleEdgeColour); }

void DTVCaptionStyleMenu::Init(XObject* self) {
  DTVCaptionStyleMenu* p = as_page(self);
  p->Captions.fill(nullptr);
  p->Buttons.fill(nullptr);
  // Each row starts at position 1 whatever the record holds, because UpdateFocusedItem changes
  // captions and not positions.
  p->Positions.fill(1);
  p->OnBack = {};
  kit_set_bounds(p, {0, 0, 290, 350});
  p->Title = pagecontrols::page_title(p, nullptr, &p->TitleLine);
  // The first row's caption before its button, every other row's button before its caption.
  for (int32_t i = 0; i < kStyleRows; ++i) {
    // Rows are 35 pixels apart and 30 high: the last starts at 62 + 35 * 7 = 307 and ends at 337,
    // inside the page's 350.
    const int32_t top = 62 + 35 * i;
    const auto k = static_cast<size_t>(i);
    if (i == 0) p->Captions[k] = caption_view(p, top);
    p->Buttons[k] = value_button(p, i, top);
    if (i != 0) p->Captions[k] = caption_view(p, top);
  }
  // The first button's rectangle {138, 62, 283, 92} widened by 6 on every side, so a change to
  // that button's place must be made here too.
  p->FocusFrame = pagecontrols::focus_frame(p, {132, 56, 289, 98}, 6);
  p->Navigator = pagecontrols::hidden_navigator(p, {109, 44, 285, 110});
  // The buttons were made before the frame and the navigator they share, so they get both now; a
  // button that could not be made is skipped.
  for (SkinBin::Button* b : p->Buttons) {
    if (!b) continue;
    b->FocusFrame = p->FocusFrame;
    b->Navigator = p->Navigator;
  }
  // Made without the page as its parent, unlike the buttons; the page holds it through Style,
  // which Mark reports. Apply and UpdateFocusedItem both cope with a null Style.
  p->Style = static_cast<CCAdvancedAppearance::CaptionProperty*>(
      kit_new(&CCAdvancedAppearance::CaptionPropertyClass, nullptr));
  set_texts(p);
  if (p->Buttons[0]) kit_group_focus(p, p->Buttons[0]);
}

void DTVCaptionStyleMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

// Drops the page's references and deletes nothing itself.
void DTVCaptionStyleMenu::Done(XObject* self) {
  DTVCaptionStyleMenu* p = as_page(self);
  p->Captions.fill(nullptr);
  p->Buttons.fill(nullptr);
  p->TitleLine = nullptr;
  p->Title = nullptr;
  p->FocusFrame = nullptr;
  p->Navigator = nullptr;
  p->Style = nullptr;
  p->OnBack = {};
}

// Reports the objects the page's fields refer to, the back slot's receiver included. A new field
// holding a kit object needs its line here.
void DTVCaptionStyleMenu::Mark(XObject* self) {
  DTVCaptionStyleMenu* p = as_page(self);
  for (Views::Text* t : p->Captions) kit_mark(t);
  for (SkinBin::Button* b : p->Buttons) kit_mark(b);
  kit_mark(p->TitleLine);
  kit_mark(p->Title);
  kit_mark(p->FocusFrame);
  kit_mark(p->Navigator);
  kit_mark(p->Style);
  kit_mark(p->OnBack.receiver);
}

int32_t DTVCaptionStyleMenu::HandleEvent(XObject* self, XObject* event) {
  DTVCaptionStyleMenu* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases and keys other than LEFT and RIGHT go to the base menu.
  if (!key || !key->Down || (key->Code != kKeyLeft && key->Code != kKeyRight))
    return ::Menu::MenuClass::HandleEvent(self, event);
  for (int32_t i = 0; i < kStyleRows; ++i) {
    if (!p->Buttons[static_cast<size_t>(i)] || p->focus != p->Buttons[static_cast<size_t>(i)]) continue;
    int32_t& at = p->Positions[static_cast<size_t>(i)];
    const int32_t last = kRows[i].count;
    if (key->Code == kKeyRight) {
      // In the font row's eight choices RIGHT at 8 gives 1, and LEFT at 1 gives 8.
      at = at >= last ? 1 : at + 1;
    } else {
      at = at <= 1 ? last : at - 1;
    }
    p->Apply(i);
    break;
  }
  // Reached even when no row has the focus: the timer restarts and the key counts as handled, with
  // nothing written.
  p->RestartTimer();
  return 1;
}

// The base class handles the change first and its result is returned; the sample then follows the
// focus, on when gained and off when lost.
int32_t DTVCaptionStyleMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (focused) gui_console("%s\n", "Asking TMW to display sample text");
  TMW_ShowCaptionSample(focused ? 1 : 0, kSampleRow);
  return r;
}

// OK on any row: the focus back to the category list.
void DTVCaptionStyleMenu::NotifyOwner(XObject* self) {
  DTVCaptionStyleMenu* p = as_page(self);
  kit_raise(p->OnBack, p);
}

// Reads the preferences and shows each row's stored choice; the positions stay.
void DTVCaptionStyleMenu::UpdateFocusedItem(XObject* self) {
  DTVCaptionStyleMenu* p = as_page(self);
  if (!p->Style) return;
  // Must come before stored_value, which reads the record's fields and not the preferences
  // themselves.
  p->Style->Load();
  for (int32_t i = 0; i < kStyleRows; ++i) {
    const RowPlan& r = kRows[i];
    const uint32_t value = stored_value(p->Style, i);
    uint32_t caption = kCaptionStyleTexts_AS_BROADCAST_0;
    // Position 1, "As Broadcast", matches nothing: its value shows it anyway.
    for (int32_t k = 1; k < r.count; ++k) {
      // Values within a row are distinct, so at most one choice matches and the loop needs no
      // break. A stored text size of 2 shows Large; a value found in no choice leaves "As
      // Broadcast".
      if (r.choices[k].value == value) caption = r.choices[k].caption;
    }
    if (SkinBin::Button* b = p->Buttons[static_cast<size_t>(i)]) b->SetCaption(lang(caption));
  }
}

Menu::MenuKitClass DTVCaptionStyleMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::DTVCaptionStyleMenu", &SkinBin::MenuClass, sizeof(DTVCaptionStyleMenu), [](Menu::MenuKitClass& c) {
      c.Init = DTVCaptionStyleMenu::Init;
      c.ReInit = DTVCaptionStyleMenu::ReInit;
      c.Done = DTVCaptionStyleMenu::Done;
      c.Mark = DTVCaptionStyleMenu::Mark;
      c.HandleEvent = DTVCaptionStyleMenu::HandleEvent;
      c.OnFocusChanged = DTVCaptionStyleMenu::OnFocusChanged;
      c.NotifyOwner = DTVCaptionStyleMenu::NotifyOwner;
      c.UpdateFocusedItem = DTVCaptionStyleMenu::UpdateFocusedItem;
    });

// The pointer leads into the page, so it must not outlive it. Init empties the slot, so the
// receiver has to be set after the page is made.
KitSlot* CaptionStyle_BackSlot(Menu::MenuClass* page) {
  auto* p = kit_as<DTVCaptionStyleMenu>(page, DTVCaptionStyleMenuClass);
  return p ? &p->OnBack : nullptr;
}

}  // namespace MenuSystem
