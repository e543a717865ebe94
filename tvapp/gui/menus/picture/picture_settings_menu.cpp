// The picture settings page (picture_settings_menu.h).
#include "tvapp/gui/menus/picture/picture_settings_menu.h"

#include <cstdio>
#include <string>

#include "gui_settings_texts.h"
#include "picture_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/picture/picture_dialogs.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

using Page = PictureSettingsMenu;

constexpr uint32_t kLabelColour = 0xFFDDDDDD;
constexpr uint32_t kButtonColour = 0xFF3B3B3B;
constexpr uint32_t kButtonText = 0xFFA0A0A0, kButtonTextFocused = 0xFFF0F0F0;
constexpr int32_t kScreenWidth = 960;

// The cast is unchecked. The class slots and signal handlers receive a plain XObject*, so these
// functions may be bound to a PictureSettingsMenu only.
Page* as_page(XObject* self) { return static_cast<Page*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kPictureTexts, id}); }

// One entry per value row, in the order of the PictureValue enum, so a row index picks the setter,
// getter, refusal text and label together. A change to the enum's order has to be made here too.
// SendPictureValue uses `refused` as the format string with a single int, so each text needs
// exactly one %d.
struct ValueCalls {
  int32_t (*set)(int32_t window, int32_t value);
  int32_t (*get)(int32_t window, int32_t* value);
  const char* refused;
  uint32_t label;
};
// clang-format off
const ValueCalls kValueCalls[kPictureValueRows] = {
    {TMW_SetBrightness, TMW_GetBrightness, "TMW_SetBrightness returned ERROR result code = %d\n", kPictureTexts_BRIGHTNESS},
    {TMW_SetContrast, TMW_GetContrast, "TMW_SetContrast returned ERROR result code = %d\n", kPictureTexts_CONTRAST},
    {TMW_SetSaturation, TMW_GetSaturation, "TMW_SetSaturation returned ERROR result code = %d\n", kPictureTexts_SATURATION},
    {TMW_SetHue, TMW_GetHue, "TMW_SetHue returned ERROR result code = %d\n", kPictureTexts_HUE},
    {TMW_SetSharpness, TMW_GetSharpness, "TMW_SetSharpness returned ERROR result code = %d\n", kPictureTexts_SHARPNESS},
};
// clang-format on

MainApp::Root* root_of(const Core::View* v) {
  // Climbs to the topmost view, starting from `v`, which must not be null. The result is null when
  // that view is not a MainApp::Root, as for a page that is not yet in the tree.
  const Core::View* top = v;
  while (top->parent) top = top->parent;
  return kit_as<MainApp::Root>(const_cast<Core::View*>(top), MainApp::RootClass);
}

// The page's range of a value row: 0 to 100, hue -50 to 50.
int32_t row_min(int32_t i) { return i == kHue ? -50 : 0; }
int32_t row_max(int32_t i) { return i == kHue ? 50 : 100; }

// Null when the page's direct parent is not the menu system. Callers then skip ShowFrame and fall
// back on the plain parent as the holder.
MenuSystem* manager_of(const Page* p) { return kit_as<MenuSystem>(p->parent, MenuSystemClass); }

void restart_timer(XObject* self, XObject*) { as_page(self)->RestartTimer(); }

// Finds the row by comparing the sender with Rows and sends the row's CurrentValue to the
// middleware. A sender that is no value row is ignored.
void send_row(XObject* self, XObject* sender) {
  const int32_t i = as_page(self)->RowIndex(static_cast<Core::View*>(sender));
  if (i >= 0) SendPictureValue(i, as_page(self)->Rows[i]->CurrentValue);
}

// Bound to the focus signal of rows and buttons alike, so Remembered can be a button, for which
// RowIndex gives -1.
void remember(XObject* self, XObject* sender) { as_page(self)->Remembered = static_cast<Core::View*>(sender); }

// Declared ahead because the two functions need each other: on_bar_closed reopens the bar on a
// neighbouring row, and open_slider_bar binds on_bar_closed.
void open_slider_bar(Page* p);

// Takes the bar's final value over into the edited row, removes the bar, then either opens a new
// bar on the row above or below or brings the menu back.
void on_bar_closed(XObject* self, XObject* sender) {
  Page* p = as_page(self);
  auto* bar = kit_as<PictureSettings::PopUpEditSetting>(sender, PictureSettings::PopUpEditSettingClass);
  if (!bar) return;
  if (p->SliderBar == bar) p->SliderBar = nullptr;
  p->LastExit = bar->Result;
  auto* reason = kit_as<PictureSettings::ExitReason>(bar->Result, PictureSettings::ExitReasonClass);
  gui_console("PictureSettingsMenu: slider bar closed, exit %d\n", reason ? static_cast<int>(reason->Kind) : 0);
  const int32_t i = p->RowIndex(p->Remembered);
  // Setting a row also sends its value to the middleware, so the row is touched only when the bar
  // ended on a different value.
  if (i >= 0 && bar->Slider && bar->Slider->Value != p->Rows[i]->CurrentValue) {
    p->Rows[i]->OnSetValue(bar->Slider->Value);
  }
  // The removal comes before the test of the page's parent, so the bar leaves its holder even when
  // the page has already been taken out.
  if (bar->parent) kit_group_remove(bar);
  if (!p->parent) return;  // the menu closed meanwhile
  // LeaveDown is asked first, and -1 means no neighbour. From hue (3), LeaveDown gives 4,
  // sharpness. From brightness (0), LeaveUp gives -1, and from sharpness LeaveDown gives 5. Both
  // fail the range test below, and the menu comes back.
  const int32_t next = bar->LeaveDown ? i + 1 : bar->LeaveUp ? i - 1 : -1;
  if (i >= 0 && next >= 0 && next < kPictureValueRows && (bar->LeaveDown || bar->LeaveUp)) {
    kit_group_focus(p, p->Rows[next]);
    // open_slider_bar takes its row from Remembered, so this must be set before the call. The menu
    // stays hidden between the two bars because ShowFrame(m, 1) is not reached on this path.
    p->Remembered = p->Rows[next];
    open_slider_bar(p);
    return;
  }
  if (MenuSystem* m = manager_of(p)) MenuSystem::MenuSystem::ShowFrame(m, 1);
  // The page takes the focus back on its edited row (the bar's removal hands the manager's focus elsewhere).
  if (p->Remembered && p->Remembered->parent == p) kit_focus(p->Remembered);
  // open_slider_bar disabled the inactivity timer, so it is started again once the menu is back.
  p->RestartTimer();
}

// The bar over the remembered row, with the menu hidden.
void open_slider_bar(Page* p) {
  const int32_t i = p->RowIndex(p->Remembered);
  // With a button or nothing remembered there is no value to edit, and no bar opens.
  if (i < 0) return;
  SkinBin::SubMenuItemSlider* row = p->Rows[i];
  auto* bar =
      static_cast<PictureSettings::PopUpEditSetting*>(kit_new(&PictureSettings::PopUpEditSettingClass, nullptr));
  if (!bar || !bar->Slider) return;
  SkinBin::Slider* s = bar->Slider;
  s->OnSetIconBitmap(nullptr);
  s->SetThumbVisible(1);
  bar->SetCaption(row->Caption);
  // The range goes in ahead of the value, so that a hue of -10 meets -50 to 50 and not the
  // slider's initial limits.
  s->SetMinValue(row->Minimum);
  s->SetMaxValue(row->Maximum);
  s->SetValue(row->CurrentValue);
  bar->SetValueText(row->ValueText);
  // The first and last rows have no neighbour on one side. Up is switched off for brightness and
  // down for sharpness, in line with the range test in on_bar_closed.
  if (i == 0) s->SetNavUp(0);
  if (i == kPictureValueRows - 1) s->SetNavDown(0);
  MenuSystem* m = manager_of(p);
  if (m) MenuSystem::MenuSystem::ShowFrame(m, 0);
  // Centred across the screen and standing on the bottom line. A bar of 550 x 80 lands at x = (960
  // - 550) / 2 = 205 and y = 510 - 80 = 430.
  kit_view_move_to(bar, (kScreenWidth - kit_view_width(bar)) / 2, kSliderBarBottom - kit_view_height(bar));
  // The page's time-out must not run while the bar is up, or it would close the menu during
  // editing.
  kit_timer_enable(p->InactivityTimer, 0);
  bar->closed = kit_slot(p, on_bar_closed);
  // The bar becomes a sibling of the page, not its child, which is why on_bar_closed removes it
  // through bar->parent.
  Core::Group* holder = m ? static_cast<Core::Group*>(m) : p->parent;
  if (!holder) return;
  kit_group_add(holder, bar);
  p->SliderBar = bar;
  kit_modal_begin(bar);
  gui_console("PictureSettingsMenu: slider bar open on row %d\n", static_cast<int>(i));
}

void open_bar_slot(XObject* self, XObject*) { open_slider_bar(as_page(self)); }

// Shared by the three choosers. The page restarts its timer only while it still has a parent,
// since the menu may have been closed along with the chooser.
void on_chooser_closed(XObject* self, XObject* sender) {
  Page* p = as_page(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && v->parent == p) kit_group_remove(v);
  if (p->OpenChooser == sender) p->OpenChooser = nullptr;
  if (p->parent) p->RestartTimer();
}

// The chooser's class is a template argument because a slot carries only the page and a function.
// Each instance is thus a separate handler with the plain slot signature. `Cls` must name a class
// whose objects are PictureSettings::Chooser, as the cast relies on it.
template <DialogBox::DialogBoxKitClass* Cls>
void open_chooser(XObject* self, XObject*) {
  Page* p = as_page(self);
  auto* c = static_cast<PictureSettings::Chooser*>(kit_new(Cls, nullptr));
  if (!c) return;
  // The chooser becomes the page's child, so it is centred in page coordinates. On the page's
  // width of 300, a chooser 200 wide would start at x = 50.
  kit_view_move_to(c, (kit_view_width(p) - kit_view_width(c)) / 2, (kit_view_height(p) - kit_view_height(c)) / 2);
  c->Page = p;
  c->closed = kit_slot(p, on_chooser_closed);
  // The chooser's own time-out runs while it is up: the page's would close the menu under it.
  kit_timer_enable(p->InactivityTimer, 0);
  kit_group_add(p, c);
  p->OpenChooser = c;
  kit_modal_begin(c);
}

void on_status_changed(XObject*, XObject*) { gui_console("PictureSettingsMenu: acquisition status changed\n"); }

// Colour and frame are the same in both states, so on the button itself focus shows in the
// caption's colour. The page's Navigator and FocusFrame are copied in, so page_frame must have
// filled them before. Returns null when the button cannot be made.
SkinBin::Button* value_button(Page* p, const KitRect& bounds, Core::String* caption, uint32_t help) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->SetColorNormal(kButtonColour);
  b->SetColorFocused(kButtonColour);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinSubMenuFrame);
  b->SetTextColorFocused(kButtonTextFocused);
  b->SetTextColorNormal(kButtonText);
  b->SetCaptionAlignment(1);
  b->SetCaption(caption);
  b->HelpText = text(help);
  b->Navigator = p->Navigator;
  b->FocusFrame = p->FocusFrame;
  b->OnFocus = kit_slot(p, remember);
  return b;
}

Views::Text* label(Page* p, const KitRect& bounds, uint32_t id) {
  Views::Text* t = kit_text_view(p, bounds, &kSkinBook20, text(id));
  if (t) kit_text_set_colour(t, kLabelColour);
  return t;
}

// Tells two negatives apart. Without a root both the result and `rooted` are false, while a root
// without a picture gives false with `rooted` true. OnFocusChanged raises the alert only in the
// second case.
bool has_picture(const Page* p, bool* rooted) {
  MainApp::Root* root = root_of(p);
  *rooted = root != nullptr;
  return root && root->pictureInWindow0;
}

// Walks the direct children only and changes just the Forms controls among them, so the flags of
// other views stay as they are.
void set_rows_focusable(Page* p, uint8_t focusable) {
  for (Core::View* v = p->first; v; v = v->next) {
    if (kit_is(v, &Forms::CtrlClass)) v->focusable = focusable;
  }
}

// The label stored for the main window's input, empty without a root.
Core::String* input_label(Page* p) {
  MainApp::Root* root = root_of(p);
  if (!root || !root->settings) {
    gui_console("%s", "PictureSettingsMenu: no root for the input label\n");
    return kit_string_c("");
  }
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  // The index counts from 0 and falls back to 0 when no InputSource can be made. The console line
  // prints it from 1.
  const int32_t index = sources ? sources->UpdateMainSource() : 0;
  Core::String* value = PersistentData::PersistentData::GetValue(root->settings, dialogs::source_label_key(index));
  if (!value) value = kit_string_c("");
  std::string shown;
  // Each character is narrowed to a char for the console line only. The returned string keeps its
  // full characters.
  for (uint32_t i = 0; i < kit_string_length(value); ++i) shown += static_cast<char>(kit_string_at(value, i));
  gui_console("%s%u%s%s\n", "PictureSettingsMenu: input label ", static_cast<unsigned>(index + 1), " ", shown.c_str());
  return value;
}

}  // namespace

// Always addresses window 0. An index outside the rows answers 2 without a middleware call or a
// console line, while other refusals are printed and handed back.
int32_t SendPictureValue(int32_t which, int32_t value) {
  if (which < 0 || which >= kPictureValueRows) return 2;
  const int32_t result = kValueCalls[which].set(0, value);
  if (result != 0) gui_console(kValueCalls[which].refused, static_cast<int>(result));
  return result;
}

// For an index outside the rows `*value` is left untouched, so callers should give it a start
// value.
int32_t ReadPictureValue(int32_t which, int32_t* value) {
  if (which < 0 || which >= kPictureValueRows) return 2;
  return kValueCalls[which].get(0, value);
}

Core::String* PictureValueLabel(int32_t value) {
  return value >= 0 && value < kPictureValueRows ? text(kValueCalls[value].label) : nullptr;
}

// Preset 3 shares the default branch, so an unknown number, such as the 7 that UpdatePresetItem
// starts from, gets the same name.
Core::String* PresetName(int32_t preset) {
  switch (preset) {
    case 0: return text(kPictureTexts_PRESET_0);
    case 1: return text(kPictureTexts_PRESET_1);
    case 2: return text(kPictureTexts_PRESET_2);
    case 4: return text(kPictureTexts_PRESET_4);
    default: return text(kPictureTexts_PRESET_3);
  }
}

// Level 0 and unknown levels share one name.
Core::String* NoiseReductionName(int32_t level) {
  switch (level) {
    case 1: return text(kPictureTexts_NOISE_1);
    case 2: return text(kPictureTexts_NOISE_2);
    case 3: return text(kPictureTexts_NOISE_3);
    default: return text(kPictureTexts_NOISE_0);
  }
}

// Only 1 and 0 have names of their own. Everything else takes the middle one, including
// kUnreadTemperature (2).
Core::String* ColorTemperatureName(int32_t value) {
  switch (value) {
    case 1: return text(kPictureTexts_TEMPERATURE_TOP);
    case 0: return text(kPictureTexts_TEMPERATURE_BOTTOM);
    default: return text(kPictureTexts_TEMPERATURE_MIDDLE);
  }
}

int32_t PictureSettingsMenu::RowIndex(const Core::View* row) const {
  for (int32_t i = 0; i < kPictureValueRows; ++i) {
    // The test of `row` matters because a row that could not be made leaves a null entry in Rows.
    // Without it a null Remembered would match that entry.
    if (row && Rows[i] == row) return i;
  }
  return -1;
}

void PictureSettingsMenu::UpdatePresetItem() {
  int32_t preset = 7;
  TMW_GetVideoPreset(0, &preset);
  gui_console("%s%i\n", "PictureSettingsMenu: preset ", static_cast<int>(preset));
  if (PresetButton) PresetButton->SetCaption(PresetName(preset));
  // The title is rebuilt from the fixed text on each refresh, so input labels do not pile up.
  if (Title) kit_text_set(Title, kit_string_concat(text(kPictureTexts_PICTURE_SETTINGS), input_label(this)));
  Preset = preset;
  UpdatePictureValues();
}

void PictureSettingsMenu::UpdatePictureValues() {
  int32_t v[kPictureValueRows];
  // All five values are read before any row is set. Setting a row sends its value out, so mixing
  // the two loops would put writes between the reads.
  for (int32_t i = 0; i < kPictureValueRows; ++i) {
    v[i] = kUnreadPictureValue;
    ReadPictureValue(i, &v[i]);
  }
  // The values are printed as unsigned and without separators, so a hue of -10 appears as
  // 4294967286.
  gui_console("%s%u%u%u%u%u\n", "PictureSettingsMenu: values ", static_cast<unsigned>(v[0]),
              static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]), static_cast<unsigned>(v[3]),
              static_cast<unsigned>(v[4]));
  for (int32_t i = 0; i < kPictureValueRows; ++i) {
    if (Rows[i]) Rows[i]->OnSetValue(v[i]);
  }
}

void PictureSettingsMenu::UpdateNoiseReductionItem() {
  uint32_t level = 0;
  if (TMW_GetNoiseReduction(&level) != 0) level = 0;
  NoiseReduction = static_cast<int32_t>(level);
  if (NoiseButton) NoiseButton->SetCaption(NoiseReductionName(NoiseReduction));
}

void PictureSettingsMenu::UpdateColorTemperatureItem() {
  int32_t value = kUnreadTemperature;
  // The result decides, not what the call left in `value`. A refused read that wrote 0 would
  // otherwise show the name for 0.
  if (TMW_GetColorTemperature(&value) != 0) value = kUnreadTemperature;
  ColorTemperature = value;
  if (TemperatureButton) TemperatureButton->SetCaption(ColorTemperatureName(value));
}

// Builds the page's children and binds their signals. page_frame comes first because the rows and
// buttons take the Navigator and FocusFrame it fills in. Children that could not be made stay
// null, and the later code tests for that.
void PictureSettingsMenu::Init(XObject* self) {
  Page* p = as_page(self);
  pagecontrols::page_frame(p,
                           {.title = text(kPictureTexts_PICTURE_SETTINGS),
                            .navigator = {3, 51, 307, 115},
                            .frame = {177, 235, 297, 275},
                            .rule = {12, 50, 282, 50}},
                           {&p->TitleLine, &p->Title, &p->Navigator, &p->FocusFrame});
  for (int32_t i = 0; i < kPictureValueRows; ++i) {
    // Rows stand 32 apart from y = 64, so hue (3) is at 64 + 96 = 160 on the page.
    auto* r =
        pagecontrols::slider_row(p, 64 + 32 * i, text(kValueCalls[i].label), i > 0, 1, p->Navigator, p->FocusFrame);
    p->Rows[i] = r;
    if (!r) continue;
    r->SetFrameSelected(nullptr);
    // The start values are set before the value signals are bound: making the page sends nothing.
    r->OnSetMaxValue(row_max(i));
    r->OnSetMinValue(row_min(i));
    r->OnSetValue(i == kHue ? 0 : 50);
    r->OnActivate = kit_slot(p, open_bar_slot);
    r->OnFocus = kit_slot(p, remember);
    // Each row has two value signals: one counts the change as activity, the other sends it to the
    // middleware.
    r->OnValue = kit_slot(p, restart_timer);
    r->OnValue2 = kit_slot(p, send_row);
  }
  p->PresetButton = value_button(p, {182, 240, 292, 270}, PresetName(4), kPictureTexts_PRESET_HELP);
  p->PresetLabel = label(p, {10, 243, 60, 266}, kPictureTexts_PRESET_LABEL);
  p->NoiseLabel = label(p, {10, 283, 136, 306}, kPictureTexts_NOISE_LABEL);
  p->NoiseButton = value_button(p, {182, 280, 292, 310}, NoiseReductionName(0), kPictureTexts_NOISE_HELP);
  p->TemperatureLabel = label(p, {10, 322, 154, 345}, kPictureTexts_TEMPERATURE_LABEL);
  p->TemperatureButton = value_button(p, {182, 320, 292, 350}, ColorTemperatureName(1), kPictureTexts_TEMPERATURE_HELP);
  for (SkinBin::Button* b : {p->PresetButton, p->NoiseButton, p->TemperatureButton}) {
    if (!b) continue;
    b->SetNavUp(1);
    // The temperature button is the lowest control on the page, so it alone gets no way down.
    b->SetNavDown(b != p->TemperatureButton);
    b->SetNavLeft(1);
  }
  if (p->PresetButton) p->PresetButton->OnActivate = kit_slot(p, open_chooser<&PictureSettings::PopUpPresetsClass>);
  if (p->NoiseButton) {
    p->NoiseButton->OnActivate = kit_slot(p, open_chooser<&PictureSettings::PopUpNoiseReductionClass>);
  }
  if (p->TemperatureButton) {
    p->TemperatureButton->OnActivate = kit_slot(p, open_chooser<&PictureSettings::PopUpColorTemperatureClass>);
  }
  // These match the captions the three buttons were made with, until UpdateFocusedItem reads the
  // real state.
  p->NoiseReduction = 0;
  p->ColorTemperature = 1;
  p->Preset = 4;
  p->Watched = Structures::AcquiredStatus::Shared();
  // The status object is shared, so Done has to detach the same page and handler pair again.
  kit_attach_observer(kit_slot(p, on_status_changed), p->Watched);
  kit_set_bounds(p, kPictureSettingsBounds);
}

void PictureSettingsMenu::Done(XObject* self) {
  Page* p = as_page(self);
  // Mark does not list Watched, so it may be gone before the page is. The kit_alive test keeps the
  // detach off a dead object.
  if (p->Watched && kit_alive(p->Watched)) kit_detach_observer(kit_slot(p, on_status_changed), p->Watched);
  p->Watched = nullptr;
}

// Names the objects the page refers to, so that they stay alive while it does. A new reference
// field has to be added here. LastExit is included because it outlives the bar that produced it.
void PictureSettingsMenu::Mark(XObject* self) {
  Page* p = as_page(self);
  for (XObject* o : {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title),
                     static_cast<XObject*>(p->PresetButton), static_cast<XObject*>(p->PresetLabel),
                     static_cast<XObject*>(p->NoiseLabel), static_cast<XObject*>(p->NoiseButton),
                     static_cast<XObject*>(p->TemperatureLabel), static_cast<XObject*>(p->TemperatureButton),
                     static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->FocusFrame),
                     static_cast<XObject*>(p->OpenChooser), static_cast<XObject*>(p->Remembered),
                     static_cast<XObject*>(p->Alert), static_cast<XObject*>(p->SliderBar), p->LastExit})
    kit_mark(o);
  for (SkinBin::SubMenuItemSlider* r : p->Rows) kit_mark(r);
}

int32_t PictureSettingsMenu::HandleEvent(XObject* self, XObject* event) {
  Page* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases and other events go to the base and do not count as activity.
  if (!key || !key->Down) return ::Menu::MenuClass::HandleEvent(self, event);
  p->RestartTimer();
  if (key->Code == kKeyUp || key->Code == kKeyDown) {
    Core::View* before = p->focus;
    kit_focus_next(p, key->Code == kKeyDown);
    // At the end of the list the focus may not move, and Remembered then stays. The key is
    // consumed either way.
    if (p->focus && p->focus != before) p->Remembered = p->focus;
    gui_console("PictureSettingsMenu: focus on row %d\n", static_cast<int>(p->RowIndex(p->focus)));
    return 1;
  }
  if (key->Code == kKeyChannelUp || key->Code == kKeyChannelDown) {
    // The base handles the channel key first and its result is returned. An open chooser is
    // dismissed only afterwards.
    const int32_t result = ::Menu::MenuClass::HandleEvent(self, event);
    if (auto* c = kit_as<DialogBox::DialogBoxClass>(p->OpenChooser, DialogBox::DialogBoxClassClass)) c->Dismiss(c);
    return result;
  }
  return ::Menu::MenuClass::HandleEvent(self, event);
}

// On gaining focus, a page with a picture, or without a root, focuses the remembered control. A
// rooted page without a picture blocks its controls and puts up the alert. On losing focus only
// the base's handler runs.
int32_t PictureSettingsMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  Page* p = as_page(self);
  bool rooted = false;
  const bool picture = focused && has_picture(p, &rooted);
  if (focused && rooted && !picture) {
    set_rows_focusable(p, 0);
  } else if (focused) {
    set_rows_focusable(p, 1);
  }
  // The focusable flags are set before this call, so the base already works with the right ones.
  const int32_t result = SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (!focused) return result;
  if (!rooted || picture) {
    // Before anything has been remembered, the preset button takes the focus. The parent test
    // below skips a view that is no longer on the page.
    Core::View* row = p->Remembered ? p->Remembered : p->PresetButton;
    if (row && row->parent == p) kit_group_focus(p, row);
    return result;
  }
  kit_group_focus(p, nullptr);
  MenuSystem* m = manager_of(p);
  // A set Alert means it was already shown and the focus has come back to the page. The focus then
  // passes to the left page, and clearing the field lets the next visit raise a new alert.
  if (p->Alert) {
    p->Alert = nullptr;
    if (m && m->LeftPage) kit_focus(m->LeftPage);
    return result;
  }
  auto* alert = static_cast<AlertMessageSTB*>(kit_new(&AlertMessageSTBClass, nullptr));
  if (!alert) return result;
  // The alert shares the page's parent, so the page's bounds serve directly: a page at (560, 75)
  // puts it at (570, 75).
  kit_view_move_to(alert, p->bounds.x1 + 10, p->bounds.y1);
  alert->SetMessage(text(kPictureTexts_ALERT_NO_PICTURE));
  Core::Group* holder = m ? static_cast<Core::Group*>(m) : p->parent;
  if (holder) kit_group_add(holder, alert);
  // Stored before the focus moves, so the field is already set when the page hears that it lost
  // the focus.
  p->Alert = alert;
  kit_focus(alert);
  return result;
}

void PictureSettingsMenu::UpdateFocusedItem(XObject* self) {
  Page* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  bool rooted = false;
  // Leaves without reading the middleware when there is no root or no picture, so the controls
  // keep what they last showed.
  if (!has_picture(p, &rooted)) return;
  p->UpdatePresetItem();
  p->UpdateNoiseReductionItem();
  p->UpdateColorTemperatureItem();
  for (int32_t i = 0; i < kPictureValueRows; ++i) {
    if (!p->Rows[i]) continue;
    p->Rows[i]->OnSetMaxValue(row_max(i));
    p->Rows[i]->OnSetMinValue(row_min(i));
  }
}

// The slots bound here replace the skin menu's. OnFocusChanged and UpdateFocusedItem still call
// the SkinBin::MenuClass entries themselves, so the base's work is kept.
Menu::MenuKitClass PictureSettingsMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::PictureSettingsMenu", &SkinBin::MenuClass, sizeof(PictureSettingsMenu), [](Menu::MenuKitClass& c) {
      c.Init = PictureSettingsMenu::Init;
      c.Done = PictureSettingsMenu::Done;
      c.Mark = PictureSettingsMenu::Mark;
      c.HandleEvent = PictureSettingsMenu::HandleEvent;
      c.OnFocusChanged = PictureSettingsMenu::OnFocusChanged;
      c.UpdateFocusedItem = PictureSettingsMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
