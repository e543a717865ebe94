// The RF input, optical output and digital audio pages (input_choice_menus.h).
#include "tvapp/gui/menus/categories/input_choice_menus.h"

#include <cstdio>
#include <cstring>

#include "audio_texts.h"
#include "channel_menu_texts.h"
#include "setting_page_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Builds and runs three settings pages from one set of helpers: a PageSpec supplies the geometry
// and captions, and page_init, set_texts and page_mark serve whichever page is passed in. OK on a
// row reaches the page's OnChoiceSelected, which moves the switch through select_row, writes the
// value to the middleware and raises OnValueChanged. UpdateFocusedItem and ShowStateOnCategory go
// the other way and read the value back, so the pages keep no copy of the setting; SelectedRow
// only records which row is lit. Init has to run first, because it clears Rows before the other
// functions scan it.
constexpr int32_t kNoChannel = -2;

// What tells the three pages apart.
struct PageSpec {
  KitRect bounds;
  uint32_t title;
  KitRect titleBounds;
  int32_t ruleRight;
  int32_t firstTop;  // the first row's top; rows are 30 high, from x 15 to 265
  KitRect navigator;
  // How many rows the page really has. page_init and set_texts stop at this count, so the trailing
  // 0 in a two-row page's captions is filler that is never looked up.
  int32_t rows;
  uint32_t captions[kMaxChoiceRows];
};
// clang-format off
constexpr PageSpec kTuner = {{0, 0, 290, 350}, kSettingPageTexts_RF_INPUT_0, {0, 17, 290, 43}, 280, 65,
                             {3, 53, 277, 107}, 2, {kSettingPageTexts_ANTENNA_0, kSettingPageTexts_CABLE_0, 0}};
// Row order matters here: "AC3" is row 0 and "PCM" row 1, and OnChoiceSelected and
// UpdateFocusedItem both turn that order into mode numbers by hand.
constexpr PageSpec kOptical = {{0, 0, 280, 350}, kSettingPageTexts_SPDIF_OUTPUT_0, {20, 17, 263, 43}, 270, 68,
                               {3, 56, 277, 110}, 2, {kSettingPageTexts_AC3_0, kSettingPageTexts_PCM_0, 0}};
constexpr PageSpec kDigitalAudio = {{0, 0, 290, 350}, kSettingPageTexts_DIGITAL_PREFERENCE_0, {0, 17, 290, 43}, 280,
                                    68, {3, 56, 277, 110}, 3,
                                    {kSettingPageTexts_ENGLISH_0, kSettingPageTexts_FRENCH_0,
                                     kSettingPageTexts_SPANISH_0}};
// clang-format on
constexpr const char* kLanguageCodes[] = {"eng", "fre", "spa"};
// Parallel to kLanguageCodes and to kDigitalAudio's captions: one row index serves all three, so
// they must be reordered together. These names are used only in the console output.
constexpr const char* kLanguageNames[] = {"English", "French", "Spanish"};

InputChoiceMenu* as_page(XObject* self) { return static_cast<InputChoiceMenu*>(self); }

// Takes the id of the English text and finds the other two languages at the next two ids, so each
// caption needs three consecutive entries in kSettingPageTexts.
Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kSettingPageTexts, english}, KitText{&kSettingPageTexts, english + 1},
                                    KitText{&kSettingPageTexts, english + 2}}});
}

void set_texts(InputChoiceMenu* p, const PageSpec& s) {
  for (int32_t i = 0; i < s.rows; ++i) {
    // An entry is null when switch_row gave page_init nothing; the remaining rows still get their
    // captions.
    if (auto* r = p->Rows[static_cast<size_t>(i)]) r->SetCaption(lang(s.captions[i]));
  }
  if (p->Title) kit_text_set(p->Title, lang(s.title));
}

// Shared body of the three Init slots. The rows come first, then the frame with navigator, rule
// and title, and last the texts and the focus, which need those objects to exist.
void page_init(InputChoiceMenu* p, const PageSpec& s, KitSlotFn on_choice) {
  // Cleared up to kMaxChoiceRows, not just s.rows: page_mark and RowIndex walk the whole array,
  // and a two-row page never fills its third entry.
  p->Rows.fill(nullptr);
  p->SelectedRow = nullptr;
  kit_set_bounds(p, s.bounds);
  for (int32_t i = 0; i < s.rows; ++i) {
    // Rows touch without a gap. With firstTop 68, three rows run from 68 to 98, 98 to 128 and 128
    // to 158.
    const int32_t top = s.firstTop + 30 * i;
    MenuItem::STBSubMenuSwitchItem* r = pagecontrols::switch_row(p, {15, top, 265, top + 30}, nullptr, on_choice);
    p->Rows[static_cast<size_t>(i)] = r;
    if (!r) continue;
    // The first row gets no way up and the last none down, so movement stays within the page's
    // rows.
    pagecontrols::set_arrows(r, i > 0, i < s.rows - 1, 1, 0);
    r->OnFocus = kit_slot(p, Menu::Menu_NotifyFocus);
  }
  pagecontrols::page_frame(p,
                           {.title = nullptr,
                            .navigator = s.navigator,
                            .navigator_first = true,
                            .title_bounds = s.titleBounds,
                            .rule = {10, 50, s.ruleRight, 50}},
                           {&p->TitleLine, &p->Title, &p->Navigator});
  // The navigator is created by page_frame, after the rows, so the rows can only be linked to it
  // in this second pass.
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) {
    if (r) r->Navigator = p->Navigator;
  }
  set_texts(p, s);
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
}

// Marks each reference that InputChoiceMenu declares. A new object field in that struct has to be
// added here as well.
void page_mark(InputChoiceMenu* p) {
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
  kit_mark(p->TitleLine);
  kit_mark(p->Title);
  kit_mark(p->SelectedRow);
}

// The sender's switch on, the one before off; the sender's index (-1: not a row of the page).
int32_t select_row(InputChoiceMenu* p, XObject* sender) {
  // A sender that is not one of the rows yields -1, and then neither the switch nor SelectedRow
  // changes. Callers must test for that before they write a setting.
  const int32_t row = p->RowIndex(kit_as<Core::View>(sender, Core::ViewClass));
  if (row >= 0) pagecontrols::move_mark(p->SelectedRow, p->Rows[static_cast<size_t>(row)]);
  return row;
}

// The state text of a category list's row.
void set_category_state(SkinBin::ButtonClass* row, Core::String* state) {
  // A row of another class has no state text and is left as it is.
  if (auto* s = kit_as<SkinBin::SubMenuStateItem>(row, SkinBin::SubMenuStateItemClass)) s->OnSetStateText(state);
}

MenuItem::STBSubMenuSwitchItem* row_at(InputChoiceMenu* p, int32_t row) {
  // Null covers both an index out of range and an entry that was never filled.
  return row >= 0 && row < kMaxChoiceRows ? p->Rows[static_cast<size_t>(row)] : nullptr;
}

}  // namespace

// ---- RF input ----

void TunerMenu::OnChoiceSelected(XObject* self, XObject* sender) {
  InputChoiceMenu* p = as_page(self);
  const int32_t row = select_row(p, sender);
  if (row < 0) return;
  // The row number doubles as the medium: row 0 writes 0 and row 1 writes 1.
  const uint32_t medium = row == 0 ? 0 : 1;
  const int32_t result = TMW_SetMedium(medium);
  // Told after the write, so the category row reads the medium the middleware now holds.
  kit_raise(p->OnValueChanged, p);
  if (result != 0) {
    gui_console("%s\n", "\nTMW_SetMedium return error");
    return;
  }
  // Both numbers start at a sentinel, so a read that reports success without filling in a channel
  // does not cause a tune. Otherwise the same major and minor numbers are tuned again, now on the
  // newly chosen medium.
  CmChannelKey current{kNoChannel, kNoChannel};
  if (TMW_GetCurrentChannel(0, &current) == 0 && current.major != kNoChannel)
    TMW_SetChannel(0, current.major, current.minor);
}

void TunerMenu::UpdateFocusedItem(XObject* self) {
  InputChoiceMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  uint32_t medium = 0;
  // Reset on failure, so that whatever the call left in the variable cannot pick a row; the page
  // then shows "Antenna".
  if (TMW_GetMedium(&medium) != 0) medium = 0;
  pagecontrols::move_mark(p->SelectedRow, row_at(p, medium == 1 ? 1 : 0));
}

// ---- Optical output ----

void OpticalOutMenu::OnChoiceSelected(XObject* self, XObject* sender) {
  InputChoiceMenu* p = as_page(self);
  const int32_t row = select_row(p, sender);
  if (row < 0) return;
  // Rows and modes run in opposite directions: row 0 ("AC3") is mode 1 and row 1 ("PCM") is mode
  // 0.
  const uint32_t mode = row == 0 ? 1 : 0;
  gui_console("%s %u\n", mode ? "AC3 was selected" : "PCM was selected", static_cast<unsigned>(mode));
  gui_console("%s %u\n", "Save Audio Optical Out setting", static_cast<unsigned>(mode));
  TMW_SetSpdifMode(mode);
  kit_raise(p->OnValueChanged, p);
}

void OpticalOutMenu::UpdateFocusedItem(XObject* self) {
  InputChoiceMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  uint32_t mode = 1;
  if (TMW_GetSpdifMode(&mode) != 0) mode = 1;
  gui_console("%s %u\n", "Get Audio Optical Out Format", static_cast<unsigned>(mode));
  // The inverse of the mapping in OnChoiceSelected. A mode other than 0 or 1 selects no row.
  pagecontrols::move_mark(p->SelectedRow, mode == 1 ? row_at(p, 0) : mode == 0 ? row_at(p, 1) : nullptr);
}

// ---- Digital audio ----

void DigitalAudioMenu::OnChoiceSelected(XObject* self, XObject* sender) {
  InputChoiceMenu* p = as_page(self);
  const int32_t row = select_row(p, sender);
  // The upper bound protects the two language tables, which have exactly three entries.
  if (row < 0 || row >= 3) return;
  const char* code = kLanguageCodes[row];
  gui_console("%s was selected %s\n", kLanguageNames[row], code);
  gui_console("%s %s\n", "Save Audio Digital Preference setting", code);
  char language[4] = {};
  // Only the three letters are copied; the fourth byte keeps its zero from the initialiser and
  // ends the string.
  std::memcpy(language, code, 3);
  TMW_SetAudioLanguage(language);
  kit_raise(p->OnValueChanged, p);
}

void DigitalAudioMenu::UpdateFocusedItem(XObject* self) {
  InputChoiceMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  char language[8] = {};
  // Four bytes are copied here so that the terminator comes along with the code.
  if (TMW_GetAudioLanguage(language) != 0) std::memcpy(language, "eng", 4);
  // Cuts the answer to three letters, which lets strcmp match it against the table even if more
  // text follows the code.
  language[3] = 0;
  MenuItem::STBSubMenuSwitchItem* on = nullptr;
  for (int32_t i = 0; i < 3; ++i) {
    // The codes differ from one another, so at most one row matches; with an unlisted code `on`
    // stays null.
    if (std::strcmp(language, kLanguageCodes[i]) == 0) on = row_at(p, i);
  }
  pagecontrols::move_mark(p->SelectedRow, on);
}

int32_t InputChoiceMenu::RowIndex(const Core::View* row) const {
  for (int32_t i = 0; i < kMaxChoiceRows; ++i) {
    // The test on `row` matters: without it a null argument would match the empty third entry of a
    // two-row page and return 2 instead of -1.
    if (row && Rows[static_cast<size_t>(i)] == row) return i;
  }
  return -1;
}

void TunerMenu::ShowStateOnCategory(Menu::MenuClass* category) {
  // The class check comes before the middleware read, so a refresh of some other list costs no
  // call and prints nothing.
  auto* list = kit_as<ChannelMenu>(category, ChannelMenuClass);
  if (!list) return;
  uint32_t medium = 0;
  if (TMW_GetMedium(&medium) != 0) {
    gui_console("%s\n", "\nTMW_GetMedium returned error");
    medium = 0;
  }
  set_category_state(
      list->Rows[static_cast<size_t>(kChannelTuner)],
      kit_text({&kChannelMenuTexts, medium == 1 ? kChannelMenuTexts_MEDIUM_CABLE : kChannelMenuTexts_MEDIUM_ANTENNA}));
}

void OpticalOutMenu::ShowStateOnCategory(Menu::MenuClass* category) {
  auto* list = kit_as<AudioMenuSTB>(category, AudioMenuSTBClass);
  if (!list) return;
  uint32_t mode = 1;
  if (TMW_GetSpdifMode(&mode) != 0) mode = 1;
  gui_console("%s %u\n", "Get Audio Optical Out Format", static_cast<unsigned>(mode));
  set_category_state(list->Rows[kAudioListOpticalOut],
                     kit_text({&kAudioTexts, mode == 0 ? kAudioTexts_OPTICAL_PCM : kAudioTexts_OPTICAL_AC3}));
}

void DigitalAudioMenu::ShowStateOnCategory(Menu::MenuClass* category) {
  auto* list = kit_as<AudioMenuSTB>(category, AudioMenuSTBClass);
  if (!list) return;
  char language[8] = {};
  if (TMW_GetAudioLanguage(language) != 0) std::memcpy(language, "eng", 4);
  language[3] = 0;
  uint32_t state = kAudioTexts_LANGUAGE_SPANISH;
  // The two tests override the default set above; both cannot hold at once, so their order does
  // not matter.
  if (std::strcmp(language, "eng") == 0) state = kAudioTexts_LANGUAGE_ENGLISH;
  if (std::strcmp(language, "fre") == 0) state = kAudioTexts_LANGUAGE_FRENCH;
  set_category_state(list->Rows[kAudioListDigitalAudio], kit_text({&kAudioTexts, state}));
}

const char* digital_audio_code(int32_t row) { return row >= 0 && row < 3 ? kLanguageCodes[row] : nullptr; }

void TunerMenu::Init(XObject* self) { page_init(as_page(self), kTuner, TunerMenu::OnChoiceSelected); }
// A language change replaces only the texts. The rows, the focus and the lit switch stay as they
// are.
void TunerMenu::ReInit(XObject* self) { set_texts(as_page(self), kTuner); }
void TunerMenu::Mark(XObject* self) { page_mark(as_page(self)); }

void OpticalOutMenu::Init(XObject* self) { page_init(as_page(self), kOptical, OpticalOutMenu::OnChoiceSelected); }
void OpticalOutMenu::ReInit(XObject* self) { set_texts(as_page(self), kOptical); }
void OpticalOutMenu::Mark(XObject* self) { page_mark(as_page(self)); }

void DigitalAudioMenu::Init(XObject* self) {
  page_init(as_page(self), kDigitalAudio, DigitalAudioMenu::OnChoiceSelected);
}
void DigitalAudioMenu::ReInit(XObject* self) { set_texts(as_page(self), kDigitalAudio); }
void DigitalAudioMenu::Mark(XObject* self) { page_mark(as_page(self)); }

Menu::MenuKitClass TunerMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::TunerMenu", &SkinBin::MenuClass, sizeof(TunerMenu), [](Menu::MenuKitClass& c) {
      // OnChoiceSelected is missing here because page_init binds it to each row's own slot instead
      // of the class table.
      c.Init = TunerMenu::Init;
      c.ReInit = TunerMenu::ReInit;
      c.Mark = TunerMenu::Mark;
      c.UpdateFocusedItem = TunerMenu::UpdateFocusedItem;
    });
Menu::MenuKitClass OpticalOutMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::OpticalOutMenu", &SkinBin::MenuClass, sizeof(OpticalOutMenu), [](Menu::MenuKitClass& c) {
      c.Init = OpticalOutMenu::Init;
      c.ReInit = OpticalOutMenu::ReInit;
      c.Mark = OpticalOutMenu::Mark;
      c.UpdateFocusedItem = OpticalOutMenu::UpdateFocusedItem;
    });
Menu::MenuKitClass DigitalAudioMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::DigitalAudioMenu", &SkinBin::MenuClass, sizeof(DigitalAudioMenu), [](Menu::MenuKitClass& c) {
      c.Init = DigitalAudioMenu::Init;
      c.ReInit = DigitalAudioMenu::ReInit;
      c.Mark = DigitalAudioMenu::Mark;
      c.UpdateFocusedItem = DigitalAudioMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
