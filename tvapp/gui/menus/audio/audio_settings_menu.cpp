// The audio settings page (audio_settings_menu.h).
#include "tvapp/gui/menus/audio/audio_settings_menu.h"

#include <cstdio>

#include "audio_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

using Page = AudioSettingsMenu;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDigitalChannelType = 2;
constexpr uint32_t kOutputKindNoTone = 9;
constexpr uint32_t kSurroundMode = 1;

// The cast is unchecked. It holds because these functions are bound only to this page, through its
// class table or through kit_slot with the page as target.
Page* as_page(XObject* self) { return static_cast<Page*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kAudioTexts, id}); }

struct SoundRowInfo {
  uint32_t caption;
  int32_t minimum, maximum;
  int32_t (*set)(int32_t value);
  uint8_t up, down;
};
// The order must follow SoundRow (kBass, kTreble, kBalance): one index picks the entry here, the
// widget in Rows and the value read for it.
const SoundRowInfo kRowInfo[kSoundRows] = {
    {kAudioTexts_BASS, 0, 100, TMW_SetBass, 0, 1},
    {kAudioTexts_TREBLE, 0, 100, TMW_SetTreble, 1, 1},
    {kAudioTexts_BALANCE, -50, 50, TMW_SetBalance, 1, 0},
};

// Climbs the parent links to the topmost view, so `v` must not be null. Callers test the result
// before using it.
MainApp::Root* root_of(const Core::View* v) {
  const Core::View* top = v;
  while (top->parent) top = top->parent;
  return kit_as<MainApp::Root>(const_cast<Core::View*>(top), MainApp::RootClass);
}

MenuSystem* manager_of(const Page* p) { return kit_as<MenuSystem>(p->parent, MenuSystemClass); }

// Finds a row by pointer identity. Rows that could not be created are skipped, so a null sender
// never matches, and a sender that is no row gives -1.
int32_t row_index(const Page* p, const XObject* row) {
  for (int32_t i = 0; i < kSoundRows; ++i) {
    if (p->Rows[i] && p->Rows[i] == row) return i;
  }
  return -1;
}

void restart_timer(XObject* self, XObject*) { as_page(self)->RestartTimer(); }

// The slot carries no value, so it is read from the row that raised it. With balance at -5 this
// calls TMW_SetBalance(-5) and logs "Balance: -5".
void send_row(XObject* self, XObject* sender) {
  Page* p = as_page(self);
  const int32_t i = row_index(p, sender);
  if (i < 0) return;
  const int32_t value = p->Rows[i]->CurrentValue;
  kRowInfo[i].set(value);
  gui_console("%s%i\n", i == kBass ? "Bass: " : i == kTreble ? "Treble: " : "Balance: ", static_cast<int>(value));
}

void toggle_editing(XObject* self, XObject* sender) {
  // This test also makes the cast below valid, since only a sender found in Rows is known to be a
  // slider row.
  if (row_index(as_page(self), sender) < 0) return;
  auto* row = static_cast<SkinBin::SubMenuItemSlider*>(sender);
  row->OnSetEditing(row->Editing ? 0 : 1);
}

// A non-zero answer gives 0 whatever the getter left in `v`. That lies in each row's range: the
// bottom for bass and treble, the centre for balance.
int32_t read_or_zero(int32_t (*get)(int32_t*)) {
  int32_t v = 0;
  if (get(&v) != 0) return 0;
  return v;
}

void show_value(SkinBin::SubMenuItemSlider* r, int32_t minimum, int32_t maximum, int32_t value) {
  if (!r) return;
  // The limits go in before the value, so a balance of -5 reaches a row that already has -50 as
  // its minimum.
  r->OnSetMinValue(minimum);
  r->OnSetMaxValue(maximum);
  r->OnSetValue(value);
}

// Which rows may take the focus: none without sound settings, else balance and, unless locked, bass and treble.
void set_rows_focusable(Page* p, bool available) {
  for (int32_t i = 0; i < kSoundRows; ++i) {
    // The conditional operator binds last, so the whole condition picks 1 or 0. With settings
    // available and the tone locked, bass and treble get 0 and balance gets 1.
    if (p->Rows[i]) p->Rows[i]->focusable = available && (i == kBalance || !p->ToneLocked) ? 1 : 0;
  }
}

}  // namespace

// A picture in the main window is enough by itself. Otherwise the main source must be the tuner
// and the current channel digital, and a failed channel read counts as not available.
bool SoundSettingsAvailable(const Core::View* view) {
  MainApp::Root* root = root_of(view);
  if (root && root->pictureInWindow0) return true;
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  if (!sources || !sources->IsMainSourceTV()) return false;
  TMW_CURRENT_CHANNEL_INFO info{};
  // The type is looked at only after the call has answered 0, because && stops at a failed read.
  return TMW_GetCurrentChannelInfo(0, &info) == 0 && info.channel.type == kDigitalChannelType;
}

void AudioSettingsMenu::Init(XObject* self) {
  Page* p = as_page(self);
  pagecontrols::page_frame(
      p, {.title = text(kAudioTexts_SOUND_SETTINGS), .navigator = {3, 51, 307, 115}, .frame = {15, 63, 295, 103}},
      {&p->TitleLine, &p->Title, &p->Navigator, &p->FocusFrame});
  for (int32_t i = 0; i < kSoundRows; ++i) {
    // Rows are 34 pixels apart, which puts their tops at 68, 102 and 136.
    auto* r = pagecontrols::slider_row(p, 68 + 34 * i, text(kRowInfo[i].caption), kRowInfo[i].up, kRowInfo[i].down,
                                       p->Navigator, p->FocusFrame);
    p->Rows[i] = r;
    // A failed row stays null in Rows while the others are still built, which is why later code
    // tests each entry.
    if (!r) continue;
    r->SetTextColorFocused(kWhite);
    // The 100 and 50 are placeholders until UpdateFocusedItem supplies the real range and value.
    // The slots are attached afterwards, so setting them here cannot run send_row.
    r->OnSetMaxValue(100);
    r->OnSetValue(50);
    r->OnActivate = kit_slot(p, toggle_editing);
    r->OnValue = kit_slot(p, restart_timer);
    r->OnValue2 = kit_slot(p, send_row);
  }
  kit_set_bounds(p, {0, 0, 300, 350});
}

// The list is written by hand, so a new object pointer in the page needs an entry here. Null
// pointers are passed on as well, such as Alert once it has been cleared.
void AudioSettingsMenu::Mark(XObject* self) {
  Page* p = as_page(self);
  for (XObject* o :
       {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->Navigator),
        static_cast<XObject*>(p->FocusFrame), static_cast<XObject*>(p->Alert)})
    kit_mark(o);
  for (SkinBin::SubMenuItemSlider* r : p->Rows) kit_mark(r);
}

void AudioSettingsMenu::UpdateFocusedItem(XObject* self) {
  Page* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  if (!SoundSettingsAvailable(p)) return;
  // Set before the reads and whatever they answer, so a getter that fails is shown as 0 and
  // OnFocusChanged does not trigger another refresh for it.
  p->Refreshed = 1;
  const int32_t bass = read_or_zero(TMW_GetBass), treble = read_or_zero(TMW_GetTreble);
  const int32_t balance = read_or_zero(TMW_GetBalance);
  int32_t preset = 0;
  if (TMW_GetEqualizerPreset(&preset) != 0) preset = 0;
  gui_console("%s%u%u%i\n", "AudioSettingsMenu: ", static_cast<unsigned>(bass), static_cast<unsigned>(treble),
              static_cast<int>(balance));
  for (int32_t i = 0; i < kSoundRows; ++i) {
    const int32_t value = i == kBass ? bass : i == kTreble ? treble : balance;
    show_value(p->Rows[i], kRowInfo[i].minimum, kRowInfo[i].maximum, value);
  }
  uint32_t mode = 0;
  gui_console("Calling TMW_GetAdvancedAudio with %d\n", 0);
  if (const int32_t r = TMW_GetAdvancedAudio(&mode); r != 0)
    gui_console("TMW_GetAdvancedAudio returned error %d\n", static_cast<int>(r));
  TMW_VIDEO_OUTPUT_PROPERTIES output{};
  // Kind 1 stands when the output read fails, so a failure alone does not lock the tone rows.
  uint32_t kind = 1;
  if (TMW_GetVideoOutputProperties(0, &output) == 0) kind = output.outputType;
  const bool tone_locked = preset != 0 || mode == kSurroundMode || kind == kOutputKindNoTone;
  p->ToneLocked = tone_locked ? 1 : 0;
  // Must follow the assignment of ToneLocked, which set_rows_focusable reads.
  set_rows_focusable(p, true);
  for (int32_t i : {kBass, kTreble}) {
    if (p->Rows[i]) p->Rows[i]->SetTextColorNormal(tone_locked ? kSoundGrey : kWhite);
  }
  if (SkinBin::SubMenuItemSlider* b = p->Rows[kBalance]) {
    // With bass and treble locked there is nothing to reach above balance, so its up arrow goes
    // and the group's focus is moved to it.
    b->SetNavUp(tone_locked ? 0 : 1);
    if (tone_locked) kit_group_focus(p, b);
  }
}

int32_t AudioSettingsMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  Page* p = as_page(self);
  // Losing the focus counts as available, which skips the channel query and returns before the
  // alert handling.
  const bool available = !focused || SoundSettingsAvailable(p);
  // A page placed while the channel was still being acquired read nothing: it still shows its rows' first values
  // with every row open. It reads the set's values and the tone lock once they can be read, before a row takes the
  // focus, so that the owner neither sees nor edits values the set does not hold.
  if (focused && available && !p->Refreshed) AudioSettingsMenu::UpdateFocusedItem(self);
  // Done before the base handler, so that it already finds the current flags when it deals with
  // the focus.
  if (focused) set_rows_focusable(p, available);
  const int32_t result = SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (available) return result;
  kit_group_focus(p, nullptr);
  MenuSystem* m = manager_of(p);
  // A recorded alert means this gain comes after it was shown. Clearing it and focusing the left
  // page keeps the alert from reappearing at once; a later entry can show it again.
  if (p->Alert) {
    p->Alert = nullptr;
    if (m && m->LeftPage) kit_focus(m->LeftPage);
    return result;
  }
  auto* alert = static_cast<AlertMessageSTB*>(kit_new(&AlertMessageSTBClass, nullptr));
  if (!alert) return result;
  kit_view_move_to(alert, p->bounds.x1 + 10, p->bounds.y1);
  alert->SetMessage(text(kAudioTexts_ALERT_NO_SOUND));
  // Recorded before the alert takes the focus, so the gain that follows its closing finds it set.
  p->Alert = alert;
  // The alert goes into the menu manager when there is one, otherwise into the page's own parent.
  Core::Group* holder = m ? static_cast<Core::Group*>(m) : p->parent;
  if (holder) {
    kit_group_add(holder, alert);
    kit_focus(alert);
  }
  return result;
}

Menu::MenuKitClass AudioSettingsMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AudioSettingsMenu", &SkinBin::MenuClass, sizeof(AudioSettingsMenu), [](Menu::MenuKitClass& c) {
      c.Init = AudioSettingsMenu::Init;
      c.Mark = AudioSettingsMenu::Mark;
      c.UpdateFocusedItem = AudioSettingsMenu::UpdateFocusedItem;
      c.OnFocusChanged = AudioSettingsMenu::OnFocusChanged;
    });

}  // namespace MenuSystem
