// The choice-list setting pages (choice_list_menus.h).
#include "tvapp/gui/menus/setup/choice_list_menus.h"

#include <cstdio>
#include <iterator>

#include "gui_settings_texts.h"
#include "parental_menu_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/setup/setup_texts_access.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Equals no entry of a page's values, so row_of_value finds no row and the page shows no mark.
constexpr int32_t kNoValue = -1;

// A caption or title: a language table (its English entry) of the page
// texts or of the parental texts, or a text the same in every language.
struct Text {
  const KitStringTable* table;
  uint32_t id;
  // True: id is the English entry, with French and Spanish at the next two. False: id is the one
  // text for every language.
  bool language_table;
};
// Looks the text up at each call, which is why set_texts can call it again after a language
// change.
Core::String* fetch(const Text& t) {
  if (!t.language_table) return kit_text({t.table, t.id});
  return kit_lang_text(KitLangText{{KitText{t.table, t.id}, KitText{t.table, t.id + 1}, KitText{t.table, t.id + 2}}});
}
constexpr Text lang(uint32_t english) { return {&kSetupTexts, english, true}; }
constexpr Text plain(uint32_t id) { return {&kSetupTexts, id, false}; }
constexpr Text parental(uint32_t english) { return {&kParentalMenuTexts, english, true}; }

// Reading and writing both take the key from here, so they cannot drift apart.
Core::String* language_key() { return kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_MENU_LANGUAGE}); }

// --- What each page reads and writes. ---

int32_t read_language(ChoiceListPage*) {
  // The setting is kept as the text of a number from 1 to 3. Without a root or a stored value the
  // answer is 1, English; "2" gives French, and a text such as "7" gives kNoValue.
  MainApp::Root* root = MainApp::Root::Get();
  Core::String* value = root ? PersistentData::PersistentData::GetValue(root->settings, language_key()) : nullptr;
  if (!kit_string_length(value)) return 1;
  for (int32_t n = 1; n <= 3; ++n) {
    if (kit_string_equal(value, kit_string_int(n))) return n;
  }
  return kNoValue;
}
void write_language(ChoiceListPage*, int32_t value) {
  // The kit fetches every language-table text on screen again, this page's too.
  kit_set_language(value - 1);
  // Without an application root the language still changes on screen but is not stored. The stored
  // number counts from 1 and the kit's from 0: Spanish is stored as 3 and set as 2.
  if (MainApp::Root* root = MainApp::Root::Get()) root->settings->SetValue(language_key(), kit_string_int(value));
}

// A refused read counts as mode 0, the Off row. The mode is also kept in CurrentMode.
int32_t read_display(ChoiceListPage* p) {
  uint32_t mode = 0;
  if (TMW_GetCaptionDisplay(0, &mode) != 0) mode = 0;
  p->CurrentMode = static_cast<int32_t>(mode);
  return p->CurrentMode;
}
// CurrentMode takes the chosen value before the call, and the call's result is not looked at.
void write_display(ChoiceListPage* p, int32_t value) {
  p->CurrentMode = value;
  TMW_SetCaptionDisplay(0, static_cast<uint32_t>(value));
}

// Falls back to service 1, the page's first row, when the read is refused.
int32_t read_basic(ChoiceListPage*) {
  uint32_t service = 1;
  if (TMW_GetBasicCaptionService(&service) != 0) service = 1;
  return static_cast<int32_t>(service);
}
void write_basic(ChoiceListPage*, int32_t value) {
  TMW_SetBasicCaptionService(static_cast<uint32_t>(value));
  gui_console("Save CC Basic Selection setting%d\n", static_cast<int>(value));
}

// Same fallback as read_basic: a refused read marks the row of service 1.
int32_t read_advanced(ChoiceListPage*) {
  uint32_t service = 1;
  if (TMW_GetAdvancedCaptionService(&service) != 0) service = 1;
  return static_cast<int32_t>(service);
}
void write_advanced(ChoiceListPage*, int32_t value) {
  TMW_SetAdvancedCaptionService(static_cast<uint32_t>(value));
  gui_console("Save CC Advanced Selection setting%d\n", static_cast<int>(value));
}

int32_t read_decode_mode(ChoiceListPage*) {
  // A refused read gives 2, the Automatic row.
  TMW_CAPTION_DECODE_MODE mode = 2;
  if (TMW_GetCaptionDecodeMode(&mode) != 0) mode = 2;
  return static_cast<int32_t>(mode);
}
void write_decode_mode(ChoiceListPage*, int32_t value) {
  TMW_SetCaptionDecodeMode(static_cast<TMW_CAPTION_DECODE_MODE>(value));
  gui_console("Save CC Preference setting%d\n", static_cast<int>(value));
}

// The unrated block: 1 ("   Off" row) while unrated programmes are blocked.
int32_t read_unrated(ChoiceListPage* p) {
  // A refused read leaves the flag at 0, never an unset value.
  int32_t block = 0;
  if (TMW_GetUnratedBlock(&block) != 0) block = 0;
  gui_console("%s\n", block ? "TMW_GetUnratedContent returned true" : "TMW_GetUnratedContent returned false");
  // The flag is the reverse of the block: 1 while the block is off, 0 while it is on.
  // write_unrated keeps the same rule.
  p->ChoiceBlocked = block == 0 ? 1 : 0;
  // Any non-zero answer becomes 1, because the page's values are just 0 and 1 and another number
  // would match no row.
  return block ? 1 : 0;
}
void write_unrated(ChoiceListPage* p, int32_t value) {
  p->ChoiceBlocked = value == 0 ? 1 : 0;
  // The return code is logged and nothing more: after a refused write the flag and the row's mark
  // still show the choice.
  const int32_t r = TMW_SetUnratedBlock(value);
  gui_console("TMW_SetUnratedContent return code =%d\n", static_cast<int>(r));
}

// One page's whole description. The page classes share all their code, so what sets one apart from
// another stands in its entry.
struct Choice {
  // Just the address is kept, so it does not matter that the class objects are defined further
  // down.
  const Menu::MenuKitClass* cls;
  int32_t width;  // the page's width
  Text title;
  int32_t count;
  // Runs parallel to values: entry i of both belongs to row i, and the entries from count on are
  // not used.
  Text captions[kChoiceListMaxRows];
  int32_t values[kChoiceListMaxRows];
  int32_t first_top;    // the first row's y
  int32_t rows_before;  // rows added before the navigator, the line and the title
  int32_t no_down;      // the row without a down arrow besides the last (-1: none)
  bool last_down;       // the last row shows its down arrow too
  int32_t (*read)(ChoiceListPage* p);
  void (*write)(ChoiceListPage* p, int32_t value);
  // Each class's OnChoiceSelected, which passes the activated row on to Choose.
  KitSlotFn on_choice;  // the rows' activation target, the page class's own
};

// clang-format off
const Choice kChoices[] = {
    {&LanguageMenuClass, 300, lang(kSetupTexts_LANGUAGE_TITLE_0), 3,
     {lang(kSetupTexts_ENGLISH_0), lang(kSetupTexts_FRENCH_0), lang(kSetupTexts_SPANISH_0)}, {1, 2, 3},
     68, 3, -1, false, read_language, write_language,
     LanguageMenu::OnChoiceSelected},
    {&CCModeMenuClass, 290, lang(kSetupTexts_CC_MODE_TITLE_0), 3,
     {lang(kSetupTexts_ON_0), lang(kSetupTexts_OFF_0), lang(kSetupTexts_ON_WHEN_MUTED_0)}, {1, 0, 2},
     68, 2, 1, false, read_display, write_display,
     CCModeMenu::OnChoiceSelected},
    {&AnalogCaptionMenuClass, 290, lang(kSetupTexts_BASIC_TITLE_0), 8,
     {plain(kSetupTexts_CC_1), plain(kSetupTexts_CC_2), plain(kSetupTexts_CC_3), plain(kSetupTexts_CC_4),
      plain(kSetupTexts_TEXT_1), plain(kSetupTexts_TEXT_2), plain(kSetupTexts_TEXT_3), plain(kSetupTexts_TEXT_4)},
     {1, 2, 3, 4, 5, 6, 7, 8}, 65, 3, -1, true, read_basic, write_basic,
     AnalogCaptionMenu::OnChoiceSelected},
    {&DTVCaptionMenuClass, 290, lang(kSetupTexts_ADVANCED_TITLE_0), 6,
     {lang(kSetupTexts_ADVANCED_CS_1_0), lang(kSetupTexts_ADVANCED_CS_2_0), lang(kSetupTexts_ADVANCED_CS_3_0),
      lang(kSetupTexts_ADVANCED_CS_4_0), lang(kSetupTexts_ADVANCED_CS_5_0), lang(kSetupTexts_ADVANCED_CS_6_0)},
     {1, 2, 3, 4, 5, 6}, 65, 3, -1, true, read_advanced, write_advanced,
     DTVCaptionMenu::OnChoiceSelected},
    {&CCPreferenceMenuClass, 290, lang(kSetupTexts_CC_PREFERENCE_0), 3,
     {lang(kSetupTexts_BASIC_0), lang(kSetupTexts_ADVANCED_0), lang(kSetupTexts_AUTOMATIC_0)}, {0, 1, 2},
     65, 3, -1, false, read_decode_mode, write_decode_mode,
     CCPreferenceMenu::OnChoiceSelected},
    {&UnratedShowMenuClass, 290, lang(kSetupTexts_UNRATED_TITLE_0), 2,
     {parental(kParentalMenuTexts_UNRATED_ON_0), parental(kParentalMenuTexts_UNRATED_OFF_0)}, {0, 1},
     68, 2, -1, false, read_unrated, write_unrated,
     UnratedShowMenu::OnChoiceSelected},
};
// clang-format on

ChoiceListPage* as_page(XObject* self) { return static_cast<ChoiceListPage*>(self); }

// Finds the entry by the object's class. A page of no listed class gets the first entry, the
// language page's, so a new page class needs its own entry in kChoices.
const Choice& choice_of(const XObject* page) {
  for (const Choice& c : kChoices) {
    if (kit_is(page, c.cls)) return c;
  }
  return kChoices[0];
}

void add_row(ChoiceListPage* p, const Choice& c, int32_t i) {
  // Rows are 30 high with no gap: the eighth row of the basic caption page starts at 65 + 30 * 7 =
  // 275 and ends at 305.
  const int32_t top = c.first_top + 30 * i;
  MenuItem::STBSubMenuSwitchItem* r =
      pagecontrols::switch_row(p, {15, top, 265, top + 30}, fetch(c.captions[i]), c.on_choice);
  // Stored even when null, so every later use of Rows tests the entry first.
  p->Rows[i] = r;
  if (!r) return;
  const bool last = i + 1 == c.count;
  // Up shows on all rows but the first. On the caption mode page, with no_down 1 and last_down
  // false, row 0 alone shows a down arrow; on the basic page last_down gives row 7 one as well.
  pagecontrols::set_arrows(r, i > 0, (!last && i != c.no_down) || (last && c.last_down), 1, 0);
  r->Navigator = p->Navigator;
  r->OnFocus = kit_slot(p, Menu::Menu_NotifyFocus);
  r->SetFrameSelected(nullptr);
}

// Changes texts only; the mark and the stored setting stay as they are.
void set_texts(ChoiceListPage* p, const Choice& c) {
  for (int32_t i = 0; i < p->Count; ++i) {
    if (p->Rows[i]) p->Rows[i]->SetCaption(fetch(c.captions[i]));
  }
  if (p->Title) kit_text_set(p->Title, fetch(c.title));
}

// Shared by all the page classes: the entry found through choice_of decides the size, the rows and
// their order of creation.
void page_init(XObject* self) {
  ChoiceListPage* p = as_page(self);
  const Choice& c = choice_of(p);
  // Clears the whole array and not just count entries, because page_mark goes over all of it.
  for (MenuItem::STBSubMenuSwitchItem*& r : p->Rows) r = nullptr;
  p->Count = c.count;
  p->SelectedRow = nullptr;
  p->CurrentMode = 2;
  p->ChoiceBlocked = 0;
  kit_set_bounds(p, {0, 0, c.width, 350});
  // The rows are made before the navigator they share: their navigator is set once it is there.
  for (int32_t i = 0; i < c.rows_before; ++i) add_row(p, c, i);
  // Fills the three fields through their addresses, so the title and the navigator exist only from
  // here on.
  pagecontrols::page_frame(p, {.title = fetch(c.title), .navigator = {3, 56, 277, 110}, .navigator_first = true},
                           {&p->TitleLine, &p->Title, &p->Navigator});
  // The remaining rows: none on the language page, where rows_before equals count, and rows 3 to 7
  // on the basic caption page.
  for (int32_t i = c.rows_before; i < c.count; ++i) add_row(p, c, i);
  // Gives the navigator to the rows made before it; for the later ones this repeats what add_row
  // did.
  for (int32_t i = 0; i < c.count; ++i) {
    if (p->Rows[i]) p->Rows[i]->Navigator = p->Navigator;
  }
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
}

void page_reinit(XObject* self) { set_texts(as_page(self), choice_of(self)); }

// Count stays, but with every row null the loops over Rows find nothing to touch.
void page_done(XObject* self) {
  ChoiceListPage* p = as_page(self);
  for (MenuItem::STBSubMenuSwitchItem*& r : p->Rows) r = nullptr;
  p->Navigator = nullptr;
  p->TitleLine = nullptr;
  p->Title = nullptr;
  p->SelectedRow = nullptr;
}

void page_mark(XObject* self) {
  ChoiceListPage* p = as_page(self);
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) kit_mark(r);
  // The casts give the braced list one element type, without which the loop would not compile.
  for (XObject* o : {static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->TitleLine),
                     static_cast<XObject*>(p->Title), static_cast<XObject*>(p->SelectedRow)})
    kit_mark(o);
}

// Needed because values need not follow the row order: the caption mode page has {1, 0, 2}, so
// value 0 is row 1. Returns -1 when no row has the value.
int32_t row_of_value(const Choice& c, int32_t value) {
  for (int32_t i = 0; i < c.count; ++i) {
    if (c.values[i] == value) return i;
  }
  return -1;
}

void page_update(XObject* self) {
  ChoiceListPage* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  const Choice& c = choice_of(p);
  // Reads the setting afresh at each update, so a change made elsewhere moves the mark too.
  const int32_t row = row_of_value(c, c.read(p));
  // A value that belongs to no row passes null as the new row.
  pagecontrols::move_mark(p->SelectedRow, row >= 0 ? p->Rows[row] : nullptr);
}

}  // namespace

// The one path for a choice on any of these pages: find the row, write its value, move the mark,
// tell the listener. On the caption mode page the third row is row 2 with value 2, which goes to
// write_display.
void ChoiceListPage::Choose(XObject* sender) {
  int32_t row = -1;
  for (int32_t i = 0; i < Count; ++i) {
    // The test of Rows[i] keeps a null sender from matching an empty entry.
    if (Rows[i] && Rows[i] == sender) row = i;
  }
  // A sender that is none of the page's rows writes nothing and raises nothing.
  if (row < 0) return;
  const Choice& c = choice_of(this);
  // The old row goes off and is forgotten before the write, so move_mark below starts with no
  // marked row.
  if (SelectedRow) SelectedRow->OnSetOn(0);
  SelectedRow = nullptr;
  const int32_t value = c.values[row];
  // The language goes to the kit before the row is switched on: the kit's
  // pass over its objects fetches the texts again, the row's switch stays.
  c.write(this, value);
  pagecontrols::move_mark(SelectedRow, Rows[row]);
  // Raised last, so the listener finds the setting written and the mark moved. Choosing the row
  // already marked writes and raises again.
  kit_raise(OnValueChanged, this);
}

// These forwarders give each class its own functions to bind, while the work is done by the shared
// page functions.
void LanguageMenu::Init(XObject* self) { page_init(self); }
void LanguageMenu::ReInit(XObject* self) { page_reinit(self); }
void LanguageMenu::Done(XObject* self) { page_done(self); }
void LanguageMenu::Mark(XObject* self) { page_mark(self); }
void LanguageMenu::UpdateFocusedItem(XObject* self) { page_update(self); }
void LanguageMenu::OnChoiceSelected(XObject* self, XObject* row) { as_page(self)->Choose(row); }
// Derives from the skin's menu class and binds five slots; OnChoiceSelected is not among them,
// since the rows reach it through the entry's on_choice.
Menu::MenuKitClass LanguageMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::LanguageMenu", &SkinBin::MenuClass, sizeof(LanguageMenu), [](Menu::MenuKitClass& c) {
      c.Init = LanguageMenu::Init;
      c.ReInit = LanguageMenu::ReInit;
      c.Done = LanguageMenu::Done;
      c.Mark = LanguageMenu::Mark;
      c.UpdateFocusedItem = LanguageMenu::UpdateFocusedItem;
    });

void CCModeMenu::Init(XObject* self) { page_init(self); }
void CCModeMenu::ReInit(XObject* self) { page_reinit(self); }
void CCModeMenu::Done(XObject* self) { page_done(self); }
void CCModeMenu::Mark(XObject* self) { page_mark(self); }
void CCModeMenu::UpdateFocusedItem(XObject* self) { page_update(self); }
// Of the page classes here, this is the one whose choice also changes CurrentMode, through
// write_display.
void CCModeMenu::OnChoiceSelected(XObject* self, XObject* row) { as_page(self)->Choose(row); }
Menu::MenuKitClass CCModeMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::CCModeMenu", &SkinBin::MenuClass, sizeof(CCModeMenu), [](Menu::MenuKitClass& c) {
      c.Init = CCModeMenu::Init;
      c.ReInit = CCModeMenu::ReInit;
      c.Done = CCModeMenu::Done;
      c.Mark = CCModeMenu::Mark;
      c.UpdateFocusedItem = CCModeMenu::UpdateFocusedItem;
    });

void AnalogCaptionMenu::Init(XObject* self) { page_init(self); }
void AnalogCaptionMenu::ReInit(XObject* self) { page_reinit(self); }
void AnalogCaptionMenu::Done(XObject* self) { page_done(self); }
void AnalogCaptionMenu::Mark(XObject* self) { page_mark(self); }
void AnalogCaptionMenu::UpdateFocusedItem(XObject* self) { page_update(self); }
// The value written is the row number plus one: the fifth row, TEXT_1, writes service 5.
void AnalogCaptionMenu::OnChoiceSelected(XObject* self, XObject* row) { as_page(self)->Choose(row); }
Menu::MenuKitClass AnalogCaptionMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AnalogCaptionMenu", &SkinBin::MenuClass, sizeof(AnalogCaptionMenu), [](Menu::MenuKitClass& c) {
      c.Init = AnalogCaptionMenu::Init;
      c.ReInit = AnalogCaptionMenu::ReInit;
      c.Done = AnalogCaptionMenu::Done;
      c.Mark = AnalogCaptionMenu::Mark;
      c.UpdateFocusedItem = AnalogCaptionMenu::UpdateFocusedItem;
    });

void DTVCaptionMenu::Init(XObject* self) { page_init(self); }
void DTVCaptionMenu::ReInit(XObject* self) { page_reinit(self); }
void DTVCaptionMenu::Done(XObject* self) { page_done(self); }
void DTVCaptionMenu::Mark(XObject* self) { page_mark(self); }
void DTVCaptionMenu::UpdateFocusedItem(XObject* self) { page_update(self); }
// Six services, numbered from 1 like the basic page's, written through write_advanced.
void DTVCaptionMenu::OnChoiceSelected(XObject* self, XObject* row) { as_page(self)->Choose(row); }
Menu::MenuKitClass DTVCaptionMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::DTVCaptionMenu", &SkinBin::MenuClass, sizeof(DTVCaptionMenu), [](Menu::MenuKitClass& c) {
      c.Init = DTVCaptionMenu::Init;
      c.ReInit = DTVCaptionMenu::ReInit;
      c.Done = DTVCaptionMenu::Done;
      c.Mark = DTVCaptionMenu::Mark;
      c.UpdateFocusedItem = DTVCaptionMenu::UpdateFocusedItem;
    });

void CCPreferenceMenu::Init(XObject* self) { page_init(self); }
void CCPreferenceMenu::ReInit(XObject* self) { page_reinit(self); }
void CCPreferenceMenu::Done(XObject* self) { page_done(self); }
void CCPreferenceMenu::Mark(XObject* self) { page_mark(self); }
void CCPreferenceMenu::UpdateFocusedItem(XObject* self) { page_update(self); }
// Here the value equals the row number, from 0 for Basic to 2 for Automatic.
void CCPreferenceMenu::OnChoiceSelected(XObject* self, XObject* row) { as_page(self)->Choose(row); }
Menu::MenuKitClass CCPreferenceMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::CCPreferenceMenu", &SkinBin::MenuClass, sizeof(CCPreferenceMenu), [](Menu::MenuKitClass& c) {
      c.Init = CCPreferenceMenu::Init;
      c.ReInit = CCPreferenceMenu::ReInit;
      c.Done = CCPreferenceMenu::Done;
      c.Mark = CCPreferenceMenu::Mark;
      c.UpdateFocusedItem = CCPreferenceMenu::UpdateFocusedItem;
    });

void UnratedShowMenu::Init(XObject* self) { page_init(self); }
void UnratedShowMenu::ReInit(XObject* self) { page_reinit(self); }
void UnratedShowMenu::Done(XObject* self) { page_done(self); }
void UnratedShowMenu::Mark(XObject* self) { page_mark(self); }
void UnratedShowMenu::UpdateFocusedItem(XObject* self) { page_update(self); }
// Choosing the first row writes 0 and sets ChoiceBlocked to 1; the second writes 1 and clears it.
void UnratedShowMenu::OnChoiceSelected(XObject* self, XObject* row) { as_page(self)->Choose(row); }
Menu::MenuKitClass UnratedShowMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::UnratedShowMenu", &SkinBin::MenuClass, sizeof(UnratedShowMenu), [](Menu::MenuKitClass& c) {
      c.Init = UnratedShowMenu::Init;
      c.ReInit = UnratedShowMenu::ReInit;
      c.Done = UnratedShowMenu::Done;
      c.Mark = UnratedShowMenu::Mark;
      c.UpdateFocusedItem = UnratedShowMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
