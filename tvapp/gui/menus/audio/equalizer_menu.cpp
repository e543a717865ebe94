// The equalizer page (equalizer_menu.h).
#include "tvapp/gui/menus/audio/equalizer_menu.h"

#include "audio_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

constexpr int32_t kFloaterX = 170, kFloaterAbove = 8;
// Indexed by preset number, in step with kCaptions and the rows. The size is fixed by
// kEqualizerPresets, so a list that is too short would still compile and be filled up with zeros.
constexpr uint32_t kBands[kEqualizerPresets] = {0x00000, 0x54746, 0x46664, 0x64346, 0x45465, 0x44444};
constexpr uint32_t kCaptions[kEqualizerPresets] = {kAudioTexts_EQ_OFF,      kAudioTexts_EQ_PRESET_1,
                                                   kAudioTexts_EQ_PRESET_2, kAudioTexts_EQ_PRESET_3,
                                                   kAudioTexts_EQ_PRESET_4, kAudioTexts_EQ_PRESET_5};

Core::String* text(uint32_t id) { return kit_text({&kAudioTexts, id}); }

EqualizerMenu* as_page(XObject* self) { return static_cast<EqualizerMenu*>(self); }

int32_t row_index(const EqualizerMenu* p, const XObject* row) {
  for (int32_t i = 0; i < kEqualizerPresets; ++i) {
    if (p->Rows[i] && p->Rows[i] == row) return i;
  }
  return -1;
}

void mark_row(EqualizerMenu* p, MenuItem::STBSubMenuSwitchItem* row) { pagecontrols::move_mark(p->Marked, row); }

// This takes the rows' OnFocus slot, so the menu's own Menu_NotifyFocus has to be called from
// here. The bands are set from the sender, while PlaceFloater works from the page's focused item.
void row_focus(XObject* self, XObject* sender) {
  EqualizerMenu* p = as_page(self);
  const int32_t i = row_index(p, sender);
  if (i >= 0 && p->Floater) p->Floater->SetBands(EqualizerBands(i));
  p->PlaceFloater();
  Menu::Menu_NotifyFocus(self, sender);
}

void row_pressed(XObject* self, XObject* sender) {
  EqualizerMenu* p = as_page(self);
  const int32_t i = row_index(p, sender);
  if (i < 0) return;
  mark_row(p, p->Rows[i]);
  TMW_SetEqualizerPreset(static_cast<uint32_t>(i));
  // Raised last, so a listener finds the mark moved and the preset already sent.
  kit_raise(p->OnValueChanged, p);
}

}  // namespace

// Rows outside 0 to 5 fall back to the last entry: -1 and 6 both give 0x44444, the same as preset
// 5.
uint32_t EqualizerBands(int32_t row) { return row >= 0 && row < kEqualizerPresets ? kBands[row] : kBands[5]; }

void EqualizerMenu::PlaceFloater() {
  if (!Floater) return;
  // Restores the x position at the current height, which is all that happens when no row has the
  // focus. Otherwise the next move follows the row: row 2 has its top at 68 + 60 = 128, so the
  // floater goes to y 120.
  kit_view_move_to(Floater, kFloaterX, Floater->bounds.y1);
  Core::View* row = GetFocusedItem();
  if (row) kit_view_move_to(Floater, kFloaterX, row->bounds.y1 - kFloaterAbove);
}

void EqualizerMenu::Init(XObject* self) {
  EqualizerMenu* p = as_page(self);
  kit_set_bounds(p, {0, 0, 290, 350});
  pagecontrols::page_frame(
      p, {.title = text(kAudioTexts_EQUALIZER), .navigator = {3, 56, 277, 110}, .navigator_first = true},
      {&p->TitleLine, &p->Title, &p->Navigator});
  for (int32_t i = 0; i < kEqualizerPresets; ++i) {
    auto* r = static_cast<MenuItem::STBSubMenuSwitchItem*>(kit_new(&MenuItem::STBSubMenuSwitchItemClass, p));
    p->Rows[i] = r;
    if (!r) continue;
    // Rows are 30 high with no gap between them: the first spans 68 to 98, the last 218 to 248.
    const int32_t top = 68 + 30 * i;
    kit_set_bounds(r, {15, top, 265, top + 30});
    r->SetCaption(text(kCaptions[i]));
    // The first row gets no up arrow and the last no down arrow.
    r->SetNavUp(i > 0);
    r->SetNavDown(i + 1 < kEqualizerPresets);
    r->SetNavLeft(1);
    r->Navigator = p->Navigator;
    r->OnActivate = kit_slot(p, row_pressed);
    r->OnFocus = kit_slot(p, row_focus);
  }
  p->Floater = static_cast<Equalizer::EqualizerFloater*>(kit_new(&Equalizer::EqualizerFloaterClass, p));
  if (p->Floater) {
    // The starting y of 60 is the first row's top, 68, less kFloaterAbove. The floater stays
    // hidden until the page gains the focus.
    kit_set_bounds(p->Floater, {kFloaterX, 60, kFloaterX + Equalizer::kFloaterWidth, 60 + Equalizer::kFloaterHeight});
    kit_view_show(p->Floater, 0);
  }
}

void EqualizerMenu::Mark(XObject* self) {
  EqualizerMenu* p = as_page(self);
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) kit_mark(r);
  for (XObject* o :
       {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->Navigator),
        static_cast<XObject*>(p->Floater), static_cast<XObject*>(p->Marked)})
    kit_mark(o);
}

void EqualizerMenu::UpdateFocusedItem(XObject* self) {
  EqualizerMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  // Starts at 0 because the call's answer is not looked at: a failed read that leaves the variable
  // alone marks the off row.
  int32_t preset = 0;
  TMW_GetEqualizerPreset(&preset);
  // Values outside 1 to 5 select row 0, so Rows is never indexed out of range; 7 and -1 both mark
  // the off row. Only the mark moves here: no preset is sent and OnValueChanged is not raised.
  const int32_t row = preset >= 1 && preset < kEqualizerPresets ? preset : 0;
  mark_row(p, p->Rows[row]);
  p->PlaceFloater();
}

int32_t EqualizerMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  // The base handler runs first, so a row focus it sets off has already filled and placed the
  // floater through row_focus before it is shown.
  const int32_t result = SkinBin::MenuClass.OnFocusChanged(self, focused);
  EqualizerMenu* p = as_page(self);
  if (p->Floater) kit_view_show(p->Floater, focused ? 1 : 0);
  return result;
}

Menu::MenuKitClass EqualizerMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::EqualizerMenu", &SkinBin::MenuClass, sizeof(EqualizerMenu), [](Menu::MenuKitClass& c) {
      c.Init = EqualizerMenu::Init;
      c.Mark = EqualizerMenu::Mark;
      c.UpdateFocusedItem = EqualizerMenu::UpdateFocusedItem;
      c.OnFocusChanged = EqualizerMenu::OnFocusChanged;
    });

}  // namespace MenuSystem
