// The audio category's list and its choice pages (audio_menu.h).
#include "tvapp/gui/menus/categories/audio_menu.h"

#include <cstdio>
#include <cstring>

#include "audio_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Shows the audio settings as a list with state texts and as choice pages that change them,
// keeping the values in the middleware and reading them again on each update. The list's Show
// operations read a value and write its text to a row; some also grey rows that cannot be used.
// The five choice page classes share one set of functions, which find the title, captions, values,
// read and send functions of a page in kChoices by its class. A press moves the mark, sends the
// value and then raises OnValueChanged, so a listener that reads the setting again does so after
// the send.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOutputKindNoEffects = 9;
// Two modes of the one advanced-audio setting, which the surround page and the advanced page both
// read and write. The surround page knows only the first, so mode 2 reads there as surround off.
constexpr uint32_t kSurroundMode = 1, kBbeMode = 2;
constexpr int32_t kAnalogModes = 3;

Core::String* text(uint32_t id) { return kit_text({&kAudioTexts, id}); }
Core::String* on_off_text(bool on) { return text(on ? kAudioTexts_ON : kAudioTexts_OFF); }

// The analogue page's row captions, by mode, and the names its console lines give them.
constexpr uint32_t kAnalogCaptions[kAnalogModes] = {kAudioTexts_ANALOG_MODE_0, kAudioTexts_ANALOG_MODE_1,
                                                    kAudioTexts_ANALOG_MODE_2};
// Indexed by row, so the order must stay that of kAnalogCaptions.
const char* const kAnalogNames[kAnalogModes] = {"Mono", "Stereo", "SAP"};
// The equalizer page's row captions (presets 1 to 5).
constexpr uint32_t kPresetNames[] = {kAudioTexts_EQ_PRESET_1, kAudioTexts_EQ_PRESET_2, kAudioTexts_EQ_PRESET_3,
                                     kAudioTexts_EQ_PRESET_4, kAudioTexts_EQ_PRESET_5};

// --- The middleware reads the list and the pages share. ---

// The levelling flag (off when the read fails), logged.
bool read_levelling() {
  uint32_t on = 0;
  // A failed read counts as off whatever the call left in the variable.
  if (TMW_GetAutoVolumeLevel(&on) != 0) on = 0;
  gui_console("%s\n", on ? "AudioMenu: levelling on" : "AudioMenu: levelling off");
  return on != 0;
}

// The analogue sound mode's row: 0 and 2 their own, 1 for 1, a failed read or any other mode (the list's
// state and the analogue page agree on a stored mode past 2).
int32_t analog_row() {
  uint32_t mode = 1;
  if (TMW_GetBtscMode(&mode) != 0) return 1;
  // The result indexes kAnalogCaptions and the page's rows, so it must stay within 0 to 2; a
  // stored mode of 5 gives row 1.
  return mode == 0 ? 0 : mode == 2 ? 2 : 1;
}

// Whether the surround effect is on (advanced-audio mode 1), with the surround page's console lines.
bool read_surround() {
  uint32_t mode = 0;
  gui_console("Calling TMW_GetAdvancedAudio with %d\n", 0);
  if (const int32_t r = TMW_GetAdvancedAudio(&mode); r != 0) {
    gui_console("TMW_GetAdvancedAudio returned error %d\n", static_cast<int>(r));
    return false;
  }
  return mode == kSurroundMode;
}

// The advanced-audio mode (0 when the read fails), with the advanced page's console lines.
uint32_t read_advanced() {
  uint32_t mode = 0;
  if (const int32_t r = TMW_GetAdvancedAudio(&mode); r != 0) {
    gui_console("TMW_GetAdvancedAudio returned error code %d\n", static_cast<int>(r));
    return 0;
  }
  gui_console("TMW_GetAdvancedAudio reported %d\n", static_cast<int>(mode));
  return mode;
}

// Path property 22, 0 when the read fails.
int32_t tru_volume_value() {
  int32_t value = 0;
  if (TMW_GetPathProperty(0, kTruVolumeProperty, &value) != 0) value = 0;
  return value;
}
// Any non-zero value counts as on. The list calls tru_volume_value itself, because it also keeps
// part of the number.
bool read_tru_volume() { return tru_volume_value() != 0; }

// --- The list. ---

AudioMenuSTB* as_list(XObject* self) { return static_cast<AudioMenuSTB*>(self); }

// One row of the list: state chooses a row with a state text, whose id becomes its ChoiceId,
// against a sub-menu row, whose id becomes its PageId. The table below must keep the order of
// AudioListRow, because the Show operations find their rows by those indexes.
struct ListRow {
  bool state;
  int32_t id;
  uint32_t caption;
};
// clang-format off
const ListRow kListRows[kAudioListRows] = {
    {false, 0x15, kAudioTexts_LIST_AUDIO_SETTINGS}, {true, 0x25, kAudioTexts_LIST_LEVEL_SET},
    {true, 0x35, kAudioTexts_LIST_OPTICAL_OUT},     {true, 0x45, kAudioTexts_LIST_ANALOG_AUDIO},
    {true, 0x55, kAudioTexts_LIST_DIGITAL_AUDIO},   {true, 0xb5, kAudioTexts_LIST_SURROUND},
    {true, 0xc5, kAudioTexts_LIST_TRU_VOLUME},      {true, 0x95, kAudioTexts_LIST_EQUALIZER},
    {false, 0xa5, kAudioTexts_LIST_RESET_AUDIO},
};
// clang-format on

void set_state(AudioMenuSTB* p, int32_t row, Core::String* state) {
  // Sub-menu rows, such as the settings and reset rows, are not of this class and get no text.
  if (auto* s = kit_as<SkinBin::SubMenuStateItem>(p->Rows[row], SkinBin::SubMenuStateItemClass)) {
    s->OnSetStateText(state);
  }
}

// A row that can take the focus, in white, or one that cannot, in grey and no longer remembered.
void allow_row(AudioMenuSTB* p, int32_t row, bool allowed) {
  SkinBin::ButtonClass* r = p->Rows[row];
  if (!r) return;
  kit_ctrl_enable(r, allowed ? 1 : 0);
  r->SetTextColorNormal(allowed ? kWhite : kAudioRowGrey);
  // The menu must not go on remembering a row that can no longer take the focus.
  if (!allowed && p->LastStateItem == r) p->LastStateItem = nullptr;
}

// Output kind 9 holds the surround, TruVolume and equalizer rows grey.
void hold_effect_rows(AudioMenuSTB* p) {
  // With the flag clear the rows are left as they are.
  if (!p->NoEffects) return;
  for (int32_t row : {kAudioListSurround, kAudioListTruVolume, kAudioListEqualizer}) allow_row(p, row, false);
}

// --- The choice pages. ---

AudioChoicePage* as_choice(XObject* self) { return static_cast<AudioChoicePage*>(self); }

// What each page shows, reads and sends.
struct Choice {
  // The key choice_of looks a page up by, so a new choice page needs its own entry in kChoices.
  const KitClass* cls;
  uint32_t title;
  int32_t count;
  uint32_t captions[kAudioChoiceRows];
  // Runs parallel to captions; places from count on are filler and get no row.
  int32_t values[kAudioChoiceRows];  // what each row stands for
  bool on_off;                       // a two-value page: its rows are on (1) and off (0)
  // Must give a row, not a value: on an on/off page the value 1 stands in row 0. choice_update
  // uses the result as an index into values when on_off is set.
  int32_t (*read)();                 // the row to mark
  // Takes both the value and its row; most senders need only the value, the analogue one also logs
  // the row's name.
  void (*send)(int32_t value, int32_t row);
};

// Matches the on/off entries of kChoices, whose values are {1, 0, 0}: on is row 0, off is row 1.
int32_t on_off_row(bool on) { return on ? 0 : 1; }

// The result is only logged; the mark has already moved by the time this runs.
void send_levelling(int32_t on, int32_t) {
  gui_console("%s\n", on ? "AudioMenu: levelling on" : "AudioMenu: levelling off");
  const int32_t r = TMW_SetAutoVolumeLevel(static_cast<uint32_t>(on));
  gui_console("%s%i\n", "TMW_SetAutoVolumeLevel returned ", static_cast<int>(r));
}

// The row picks the name for the console and the mode is what is sent; in this page's table the
// two are equal.
void send_analog(int32_t mode, int32_t row) {
  gui_console("%s\n", kAnalogNames[row]);
  gui_console("%s%i\n", "AnalogAudioMenu: mode ", static_cast<int>(mode));
  TMW_SetBtscMode(static_cast<uint32_t>(mode));
}

void send_advanced(int32_t mode, int32_t) {
  gui_console("Calling TMW_SetAdvancedAudio with %d\n", static_cast<int>(mode));
  if (const int32_t r = TMW_SetAdvancedAudio(static_cast<uint32_t>(mode)); r != 0)
    gui_console("TMW_SetAdvancedAudio returned error %d\n", static_cast<int>(r));
}

// Off sends mode 0, the same value as the first row of the advanced page, so it ends mode 2 as
// well as surround.
void send_surround(int32_t on, int32_t) {
  const int32_t r = TMW_SetAdvancedAudio(on ? kSurroundMode : 0);
  gui_console("%s%i\n", "TMW_SetAdvancedAudio returned ", static_cast<int>(r));
}

// The value comes from the page's table, so this writes 1 or 0.
void send_tru_volume(int32_t on, int32_t) { TMW_SetPathProperty(0, kTruVolumeProperty, on); }

// clang-format off
const Choice kChoices[] = {
    {&LevelSetMenuClass, kAudioTexts_LIST_LEVEL_SET, 2, {kAudioTexts_ON, kAudioTexts_OFF, 0}, {1, 0, 0}, true,
     [] { return on_off_row(read_levelling()); }, send_levelling},
    {&AnalogAudioMenuClass, kAudioTexts_LIST_ANALOG_AUDIO, 3,
     {kAudioTexts_ANALOG_MODE_0, kAudioTexts_ANALOG_MODE_1, kAudioTexts_ANALOG_MODE_2}, {0, 1, 2}, false,
     analog_row, send_analog},
    {&AdvancedAudioMenuClass, kAudioTexts_ADVANCED_AUDIO, 3,
     {kAudioTexts_OFF, kAudioTexts_ADVANCED_SURROUND, kAudioTexts_ADVANCED_BBE}, {0, 1, 2}, false,
     [] { const uint32_t mode = read_advanced(); return mode <= kBbeMode ? static_cast<int32_t>(mode) : 0; },
     send_advanced},
    {&SRSMenuClass, kAudioTexts_LIST_SURROUND, 2, {kAudioTexts_ON, kAudioTexts_OFF, 0}, {1, 0, 0}, true,
     [] { return on_off_row(read_surround()); }, send_surround},
    {&TruVolumeMenuClass, kAudioTexts_LIST_TRU_VOLUME, 2, {kAudioTexts_ON, kAudioTexts_OFF, 0}, {1, 0, 0}, true,
     [] { return on_off_row(read_tru_volume()); }, send_tru_volume},
};
// clang-format on

const Choice& choice_of(const XObject* page) {
  // Goes by the page's class, so the shared functions need no per-page argument.
  for (const Choice& c : kChoices) {
    if (kit_is(page, c.cls)) return c;
  }
  // A reference has to be returned, so a page of a class not in the table gets the levelling
  // entry. The five page classes here all have their own.
  return kChoices[0];
}

// A row outside 0 to Count - 1 becomes null, which takes the mark off the page.
void mark_row(AudioChoicePage* p, int32_t row) {
  pagecontrols::move_mark(p->Marked, row >= 0 && row < p->Count ? p->Rows[row] : nullptr);
}

int32_t row_position(const AudioChoicePage* p, const XObject* row) {
  for (int32_t i = 0; i < p->Count; ++i) {
    // The null check keeps a row that was never made from matching a null sender.
    if (p->Rows[i] && p->Rows[i] == row) return i;
  }
  return -1;
}

// The slot behind OK on each row. Pressing Off on the levelling page gives row 1 and value 0, so
// On becomes 0 and TMW_SetAutoVolumeLevel gets 0. A sender that is not one of the page's rows is
// ignored.
void choice_pressed(XObject* self, XObject* sender) {
  AudioChoicePage* p = as_choice(self);
  const int32_t row = row_position(p, sender);
  if (row < 0) return;
  const Choice& c = choice_of(p);
  mark_row(p, row);
  const int32_t value = c.values[row];
  if (c.on_off) p->On = static_cast<uint8_t>(value);
  c.send(value, row);
  // Must come after the send: the list's Show operations read the middleware again, and would show
  // the old value if they ran first.
  kit_raise(p->OnValueChanged, p);
}

// Builds the page once from its table entry and reads no setting; the mark waits for
// choice_update. The layout gives no frame place, so page_frame makes no focus frame.
void choice_init(XObject* self) {
  AudioChoicePage* p = as_choice(self);
  const Choice& c = choice_of(p);
  kit_set_bounds(p, {0, 0, 290, 350});
  pagecontrols::page_frame(p, {.title = text(c.title), .navigator = {3, 56, 277, 110}, .navigator_first = true},
                           {&p->TitleLine, &p->Title, &p->Navigator});
  p->Count = c.count;
  for (int32_t i = 0; i < c.count; ++i) {
    // Three rows cover y 68 to 98, 98 to 128 and 128 to 158. The navigator's first place, {3, 56,
    // 277, 110}, reaches 12 beyond row 0 on every side.
    const int32_t top = 68 + 30 * i;
    MenuItem::STBSubMenuSwitchItem* r =
        pagecontrols::switch_row(p, {15, top, 265, top + 30}, text(c.captions[i]), choice_pressed);
    // Stored even when null, so that a row's index keeps matching its caption and value.
    p->Rows[i] = r;
    if (!r) continue;
    // On a two-row page the first row shows down and the second shows up; left is shown on both,
    // right on neither.
    pagecontrols::set_arrows(r, i > 0, i + 1 < c.count, 1, 0);
    r->Navigator = p->Navigator;
    r->OnFocus = kit_slot(p, Menu::Menu_NotifyFocus);
  }
}

// Passes the objects the page points at to kit_mark. A new pointer field in AudioChoicePage has to
// be added here to be reached.
void choice_mark(XObject* self) {
  AudioChoicePage* p = as_choice(self);
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) kit_mark(r);
  for (XObject* o : {static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->TitleLine),
                     static_cast<XObject*>(p->Title), static_cast<XObject*>(p->Marked)})
    kit_mark(o);
}

// Reads the setting afresh, so the mark follows a value that was changed elsewhere since the page
// was last updated.
void choice_update(XObject* self) {
  AudioChoicePage* p = as_choice(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  const Choice& c = choice_of(p);
  const int32_t row = c.read();
  mark_row(p, row);
  // Turns the row back into its flag: row 0 gives 1 and row 1 gives 0. Pages with more than two
  // values leave On alone.
  if (c.on_off) p->On = static_cast<uint8_t>(c.values[row]);
}

}  // namespace

void AudioMenuSTB::ShowLevelSetState() { set_state(this, kAudioListLevelSet, on_off_text(read_levelling())); }

// The optical output page has no entry in kChoices; its own class works out the text and writes it
// to this list.
void AudioMenuSTB::ShowOpticalOutState() { OpticalOutMenu::ShowStateOnCategory(this); }

void AudioMenuSTB::ShowAnalogAudioState() {
  // Uses the same row function as the analogue page, so the text here and the mark there agree.
  set_state(this, kAudioListAnalogAudio, text(kAnalogCaptions[analog_row()]));
}

void AudioMenuSTB::ShowDigitalAudioState() { DigitalAudioMenu::ShowStateOnCategory(this); }

void AudioMenuSTB::ShowSurroundState() {
  const bool on = read_surround();
  // The equalizer row is free only when surround is off and the last output read did not set
  // NoEffects. Both must be tested here, or turning surround off would free a row the output kind
  // holds grey.
  allow_row(this, kAudioListEqualizer, !on && !NoEffects);
  set_state(this, kAudioListSurround, on_off_text(on));
}

void AudioMenuSTB::ShowTruVolumeState() {
  const int32_t value = tru_volume_value();
  TruVolume = static_cast<uint8_t>(value & 0xFF);
  // The text goes by the whole value, not by the byte kept above.
  set_state(this, kAudioListTruVolume, on_off_text(value != 0));
}

// Presets count from 1 and the caption table from 0, so preset 3 takes kPresetNames[2]. Preset 0,
// a failed read and anything outside 1 to 5 show as off.
void AudioMenuSTB::ShowEqualizerState() {
  int32_t preset = 0;
  if (TMW_GetEqualizerPreset(&preset) != 0) preset = 0;
  set_state(this, kAudioListEqualizer,
            preset >= 1 && preset <= 5 ? text(kPresetNames[preset - 1]) : text(kAudioTexts_OFF));
}

// The list has no row of its own for the advanced page, so its mode is shown on the surround row,
// which can then name either effect and not just on or off.
void AudioMenuSTB::ShowAdvancedAudioState() {
  const uint32_t mode = read_advanced();
  set_state(this, kAudioListSurround,
            mode == kSurroundMode ? text(kAudioTexts_ADVANCED_SURROUND)
            : mode == kBbeMode    ? text(kAudioTexts_ADVANCED_BBE)
                                  : text(kAudioTexts_OFF));
}

// Makes the rows without state texts; those come with the first RefreshItems.
void AudioMenuSTB::Init(XObject* self) {
  AudioMenuSTB* p = as_list(self);
  kit_set_bounds(p, {0, 0, 300, 350});
  // Placed around row 0, which covers x 12 to 287 and y 10 to 40: 12 more on every side. It is
  // made before the rows because each row is given it.
  p->Navigator = pagecontrols::hidden_navigator(p, {0, -2, 299, 52});
  for (int32_t i = 0; i < kAudioListRows; ++i) {
    const ListRow& r = kListRows[i];
    p->Rows[i] = pagecontrols::category_row(p, p->Navigator, i, kAudioListRows, r.state, r.id, text(r.caption));
  }
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
}

// Has to cover the object pointers AudioMenuSTB adds, as choice_mark does for the choice pages.
void AudioMenuSTB::Mark(XObject* self) {
  AudioMenuSTB* p = as_list(self);
  for (SkinBin::ButtonClass* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

// Reads each setting again and rewrites its row's text. The greying runs last, so that it has the
// final word over what the Show operations did to the rows.
void AudioMenuSTB::RefreshItems(XObject* self) {
  AudioMenuSTB* p = as_list(self);
  p->ShowLevelSetState();
  p->ShowOpticalOutState();
  p->ShowAnalogAudioState();
  p->ShowDigitalAudioState();
  p->ShowSurroundState();
  p->ShowTruVolumeState();
  p->ShowEqualizerState();
  hold_effect_rows(p);
}

void AudioMenuSTB::UpdateFocusedItem(XObject* self) {
  AudioMenuSTB* p = as_list(self);
  // The base's own update runs first, then the list's work on top of it.
  SkinBin::MenuClass.UpdateFocusedItem(self);
  // The call without an argument is the base's operation, which goes through the class table to
  // the static RefreshItems above.
  p->RefreshItems();
  TMW_VIDEO_OUTPUT_PROPERTIES output{};
  // A failed read counts as an output with effects, since the kind is looked at only when the call
  // returns 0.
  p->NoEffects = TMW_GetVideoOutputProperties(0, &output) == 0 && output.outputType == kOutputKindNoEffects;
  // Repeated because the refresh above still worked with the flag of the previous update; on the
  // first update that finds kind 9, this call is what greys the rows.
  hold_effect_rows(p);
}

// The table that makes the kit call the functions above; a static function not bound here would
// not be reached through the class.
Menu::MenuKitClass AudioMenuSTBClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AudioMenuSTB", &SkinBin::MenuClass, sizeof(AudioMenuSTB), [](Menu::MenuKitClass& c) {
      c.Init = AudioMenuSTB::Init;
      c.Mark = AudioMenuSTB::Mark;
      c.RefreshItems = AudioMenuSTB::RefreshItems;
      c.UpdateFocusedItem = AudioMenuSTB::UpdateFocusedItem;
    });

// The five page classes forward to the same three functions. They stay separate types because
// choice_of tells the pages apart by class alone.
void LevelSetMenu::Init(XObject* self) { choice_init(self); }
void LevelSetMenu::Mark(XObject* self) { choice_mark(self); }
void LevelSetMenu::UpdateFocusedItem(XObject* self) { choice_update(self); }
Menu::MenuKitClass LevelSetMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::LevelSetMenu", &SkinBin::MenuClass, sizeof(LevelSetMenu), [](Menu::MenuKitClass& c) {
      c.Init = LevelSetMenu::Init;
      c.Mark = LevelSetMenu::Mark;
      c.UpdateFocusedItem = LevelSetMenu::UpdateFocusedItem;
    });
// Its three values go through send_analog, and analog_row picks the row to mark.
void AnalogAudioMenu::Init(XObject* self) { choice_init(self); }
void AnalogAudioMenu::Mark(XObject* self) { choice_mark(self); }
void AnalogAudioMenu::UpdateFocusedItem(XObject* self) { choice_update(self); }
Menu::MenuKitClass AnalogAudioMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AnalogAudioMenu", &SkinBin::MenuClass, sizeof(AnalogAudioMenu), [](Menu::MenuKitClass& c) {
      c.Init = AnalogAudioMenu::Init;
      c.Mark = AnalogAudioMenu::Mark;
      c.UpdateFocusedItem = AnalogAudioMenu::UpdateFocusedItem;
    });
// Its read gives row 0, off, for a mode above 2, so the result always names one of the three rows.
void AdvancedAudioMenu::Init(XObject* self) { choice_init(self); }
void AdvancedAudioMenu::Mark(XObject* self) { choice_mark(self); }
void AdvancedAudioMenu::UpdateFocusedItem(XObject* self) { choice_update(self); }
Menu::MenuKitClass AdvancedAudioMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AdvancedAudioMenu", &SkinBin::MenuClass, sizeof(AdvancedAudioMenu), [](Menu::MenuKitClass& c) {
      c.Init = AdvancedAudioMenu::Init;
      c.Mark = AdvancedAudioMenu::Mark;
      c.UpdateFocusedItem = AdvancedAudioMenu::UpdateFocusedItem;
    });
// Works on the same setting as AdvancedAudioMenu, but shows only whether it is mode 1.
void SRSMenu::Init(XObject* self) { choice_init(self); }
void SRSMenu::Mark(XObject* self) { choice_mark(self); }
void SRSMenu::UpdateFocusedItem(XObject* self) { choice_update(self); }
Menu::MenuKitClass SRSMenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::SRSMenu", &SkinBin::MenuClass,
                                                                   sizeof(SRSMenu), [](Menu::MenuKitClass& c) {
                                                                     c.Init = SRSMenu::Init;
                                                                     c.Mark = SRSMenu::Mark;
                                                                     c.UpdateFocusedItem = SRSMenu::UpdateFocusedItem;
                                                                   });
// Reads and writes path property 22, with any non-zero value marked as on.
void TruVolumeMenu::Init(XObject* self) { choice_init(self); }
void TruVolumeMenu::Mark(XObject* self) { choice_mark(self); }
void TruVolumeMenu::UpdateFocusedItem(XObject* self) { choice_update(self); }
Menu::MenuKitClass TruVolumeMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::TruVolumeMenu", &SkinBin::MenuClass, sizeof(TruVolumeMenu), [](Menu::MenuKitClass& c) {
      c.Init = TruVolumeMenu::Init;
      c.Mark = TruVolumeMenu::Mark;
      c.UpdateFocusedItem = TruVolumeMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem

namespace {

// Takes the operation as a template argument, so each function below is one instance with the
// class check built in. The check is needed because the left pane may hold another category's
// list.
template <void (MenuSystem::AudioMenuSTB::*kShow)()>
void on_audio_list(Menu::MenuClass* pane) {
  if (auto* l = kit_as<MenuSystem::AudioMenuSTB>(pane, MenuSystem::AudioMenuSTBClass)) (l->*kShow)();
}

}  // namespace

// clang-format off
void MenuSystem_AudioMenuSTB_ShowLevelSetState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowLevelSetState>(pane); }
void MenuSystem_AudioMenuSTB_ShowOpticalOutState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowOpticalOutState>(pane); }
void MenuSystem_AudioMenuSTB_ShowAnalogAudioState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowAnalogAudioState>(pane); }
void MenuSystem_AudioMenuSTB_ShowDigitalAudioState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowDigitalAudioState>(pane); }
void MenuSystem_AudioMenuSTB_ShowSurroundState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowSurroundState>(pane); }
// Writes to the surround row, like ShowSurroundState, but with the name of the mode.
void MenuSystem_AudioMenuSTB_ShowAdvancedAudioState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowAdvancedAudioState>(pane); }
void MenuSystem_AudioMenuSTB_ShowTruVolumeState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowTruVolumeState>(pane); }
void MenuSystem_AudioMenuSTB_ShowEqualizerState(Menu::MenuClass* pane) { on_audio_list<&MenuSystem::AudioMenuSTB::ShowEqualizerState>(pane); }
// clang-format on
