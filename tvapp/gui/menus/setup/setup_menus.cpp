// The category pages of Set Up and Caption (setup_menus.h).
#include "tvapp/gui/menus/setup/setup_menus.h"

#include "gui_settings_texts.h"
#include "setup_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/setup/setup_texts_access.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace MenuSystem {

namespace {

using setuptexts::lang;
using setuptexts::plain;

// Builds the Set Up and Caption category pages from constant row tables and keeps their state
// texts in step with the stored settings and the middleware. Init goes through make_rows, which
// creates the rows and the one navigator they share; ReInit writes the captions again and rereads
// the states. Each refresh method reads one value, puts a default in place of a failed read, looks
// up its text and passes it to set_state. The tables' order must match the SetupRow and CaptionRow
// enums, because finished rows are addressed by those indexes. The class objects bind the static
// functions to the kit's slots, and the free functions at the end refresh a single row of a pane
// known only by its base type.
struct RowPlan {
  bool state;  // a state row (choice page) or a sub-menu row (page)
  int32_t id;
  uint32_t caption;  // the English text (French and Spanish follow it)
};

// clang-format off
constexpr RowPlan kSetupRowPlans[kSetupRows] = {
    {true, 0x66, kSetupTexts_LANGUAGE_ROW_0},     {false, 0x0116, kSetupTexts_INPUT_LABELS_0},
    {false, 0x0216, kSetupTexts_SCALE_WINDOW_0},  {false, 0x46, kSetupTexts_SCREEN_SAVER_0},
    {false, 0x56, kSetupTexts_TIMERS_0},          {false, 0x76, kSetupTexts_DATE_TIME_0},
    {false, 0xb6, kSetupTexts_RESET_ALL_0},       {false, 0x96, kSetupTexts_SYSTEM_INFO_0},
};
// Rows 0, 1, 2 and 4 are state rows, the same four the refresh methods write to. Moving an entry
// or changing its flag means changing CaptionRow or the refreshes with it.
constexpr RowPlan kCaptionRowPlans[kCaptionRows] = {
    {true, 0x0126, kSetupTexts_CC_MODE_0},            {true, 0x0226, kSetupTexts_BASIC_CC_0},
    {true, 0x0326, kSetupTexts_ADVANCED_CC_0},        {false, 0x0426, kSetupTexts_ADVANCED_CC_STYLE_0},
    {true, 0x0526, kSetupTexts_CC_PREFERENCE_0},      {false, 0x0626, kSetupTexts_RESET_CC_0},
};
// The state texts by value.
constexpr uint32_t kLanguageNames[] = {kSetupTexts_ENGLISH_0, kSetupTexts_FRENCH_0, kSetupTexts_SPANISH_0};  // 1 to 3
// The third text is the short form for the row, "On W. M." in English, where the choice page
// spells out "On When Muted".
constexpr uint32_t kDisplayStates[] = {kSetupTexts_OFF_0, kSetupTexts_ON_0, kSetupTexts_ON_WHEN_MUTED_STATE_0};  // 0 to 2
constexpr uint32_t kBasicServices[] = {kSetupTexts_CC_1, kSetupTexts_CC_2, kSetupTexts_CC_3, kSetupTexts_CC_4,
                                       kSetupTexts_TEXT_1, kSetupTexts_TEXT_2, kSetupTexts_TEXT_3, kSetupTexts_TEXT_4};  // 1 to 8
constexpr uint32_t kAdvancedServices[] = {kSetupTexts_ADV_CS_1, kSetupTexts_ADV_CS_2, kSetupTexts_ADV_CS_3,
                                          kSetupTexts_ADV_CS_4, kSetupTexts_ADV_CS_5, kSetupTexts_ADV_CS_6};  // 1 to 6
constexpr uint32_t kDecodeModes[] = {kSetupTexts_BASIC_0, kSetupTexts_ADVANCED_0, kSetupTexts_AUTOMATIC_0};  // 0 to 2
// clang-format on
constexpr int32_t kFrench = 1;
constexpr int32_t kAutomaticMode = 2;

template <typename Page>
void set_state(Page* p, int32_t row, Core::String* text) {
  // The cast's result is tested, so a row that is no SubMenuStateItem is left alone. The index
  // itself is not checked and must come from the page's row enum.
  if (auto* s = kit_as<SkinBin::SubMenuStateItem>(p->Rows[static_cast<size_t>(row)], SkinBin::SubMenuStateItemClass))
    s->OnSetStateText(text);
}

// The page's hidden navigator, shared by its rows.
template <typename Page>
void make_navigator(Page* p, int32_t right) {
  p->Navigator = pagecontrols::hidden_navigator(p, {0, -2, right, 52});
}

// The rows of `plans` from y 10, x 12 to `row_right`, the navigator (right
// edge `navigator_right`) added before row `navigator_before` (after the last
// row when it is the count).
template <typename Page, size_t kCount>
void make_rows(Page* p, const RowPlan (&plans)[kCount], int32_t row_right, int32_t navigator_right,
               size_t navigator_before) {
  // The slots are cleared first because the loops below and mark_page read all of them, and a row
  // that could not be created leaves its slot null.
  p->Rows.fill(nullptr);
  p->Navigator = nullptr;
  for (size_t i = 0; i < kCount; ++i) {
    // Caption passes 5, so its navigator is made between the fifth and sixth rows. Set Up passes
    // 8, which no index from 0 to 7 matches, so its navigator comes from the check after the loop.
    if (i == navigator_before) make_navigator(p, navigator_right);
    const RowPlan& r = plans[i];
    SkinBin::ButtonClass* row = pagecontrols::category_row(
        p, nullptr, static_cast<int32_t>(i), static_cast<int32_t>(kCount), r.state, r.id, lang(r.caption), row_right);
    p->Rows[i] = row;
    if (row) row->SetFrameSelected(nullptr);
  }
  if (navigator_before >= kCount) make_navigator(p, navigator_right);
  // This needs its own loop: while the rows are being created the navigator may not exist yet, and
  // all eight Set Up rows would be given null.
  for (SkinBin::ButtonClass* row : p->Rows) {
    if (row) row->Navigator = p->Navigator;
  }
  kit_set_bounds(p, {0, 0, 300, 350});
}

template <typename Page, size_t kCount>
void set_captions(Page* p, const RowPlan (&plans)[kCount]) {
  // lang() is asked again for each row, so running this after a language change is enough to
  // translate the captions; the row objects stay the same.
  for (size_t i = 0; i < kCount; ++i) {
    if (p->Rows[i]) p->Rows[i]->SetCaption(lang(plans[i].caption));
  }
}

template <typename Page>
void mark_page(Page* p) {
  // Covers the pointers that make_rows stores and Done clears, with empty slots passed on as null.
  for (SkinBin::ButtonClass* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

// ---- Set Up ----

SetupMenu* as_setup(XObject* self) { return static_cast<SetupMenu*>(self); }

// Whether "Scale Window" can be offered: property 38 reads 6, and there is no
// root, or a picture shows, or the main source is a USB photo or music source.
bool scale_window_available() {
  int32_t property = 0;
  // A failed read counts as 0, whatever the call left in the variable, so the row is then not
  // offered.
  if (TMW_GetPathProperty(0, kScaleWindowProperty, &property) != 0) property = 0;
  if (property != kScaleWindowAvailable) return false;
  MainApp::Root* root = MainApp::Root::Get();
  // The cheap answers come first; an InputSource is created only when there is a root and no
  // picture in window 0.
  if (!root || root->pictureInWindow0) return true;
  auto* source = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  if (!source) return false;
  const uint32_t type = source->GetMainSourceType();
  return type == kSourceTypePhotos || type == kSourceTypeMusic;
}

// ---- Caption ----

CaptionMenu* as_caption(XObject* self) { return static_cast<CaptionMenu*>(self); }

// The text of `value` in a table of texts for `first` onwards (none outside it).
template <size_t kCount>
Core::String* text_of(const uint32_t (&texts)[kCount], uint32_t value, uint32_t first, bool language_table) {
  // The lower bound is tested before the unsigned subtraction, which would wrap for 0 in a table
  // that starts at 1. Basic service 5 gives index 4, "Text 1"; service 9 gives 8, which is past
  // the eight entries, so the result is null.
  if (value < first || value - first >= kCount) return nullptr;
  const uint32_t id = texts[value - first];
  // Language tables hold the first id of an English, French and Spanish group; the service names
  // are single texts used in every language.
  return language_table ? lang(id) : plain(id);
}

}  // namespace

void SetupMenu::RefreshLanguage() {
  MainApp::Root* root = MainApp::Root::Get();
  Core::String* value = root ? PersistentData::PersistentData::GetValue(
                                   root->settings, kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_MENU_LANGUAGE}))
                             : nullptr;
  // A missing or empty setting counts as 1, English.
  if (!kit_string_length(value)) value = kit_string_int(1);
  // The setting is compared as text with "1", "2" and "3". A stored 7 matches none of them, so the
  // row keeps its text. The name appears in the current menu language: a stored 3 reads "Spanish"
  // in English and "Español" in Spanish.
  for (uint32_t n = 1; n <= 3; ++n) {
    if (kit_string_equal(value, kit_string_int(static_cast<int32_t>(n))))
      set_state(this, kSetupLanguage, text_of(kLanguageNames, n, 1, true));
  }
}

void CaptionMenu::RefreshCCMode() {
  uint32_t mode = 0;
  // Any status but 0 shows "Off", for example the 6 returned during a scan, even if the display
  // was on before it.
  if (TMW_GetCaptionDisplay(0, &mode) != 0) mode = 0;
  if (Core::String* t = text_of(kDisplayStates, mode, 0, true)) set_state(this, kCaptionMode, t);
}

void CaptionMenu::RefreshBasicCC() {
  uint32_t service = 1;
  if (TMW_GetBasicCaptionService(&service) != 0) service = 1;
  if (Core::String* t = text_of(kBasicServices, service, 1, false)) set_state(this, kCaptionBasic, t);
}

void CaptionMenu::RefreshAdvancedCC() {
  uint32_t service = 1;
  // A failed read and an unknown value differ: the first falls back to service 1 and rewrites the
  // row, while a successful read outside 1 to 6 leaves the old text standing.
  if (TMW_GetAdvancedCaptionService(&service) != 0) service = 1;
  if (Core::String* t = text_of(kAdvancedServices, service, 1, false)) set_state(this, kCaptionAdvanced, t);
}

void CaptionMenu::RefreshCCPreference() {
  TMW_CAPTION_DECODE_MODE mode = 2;
  if (TMW_GetCaptionDecodeMode(&mode) != 0) mode = 2;
  // Mode 2 in French has a text of its own for this row, "Automatiq", instead of the table's
  // entry. Mode 2 in Spanish and the other modes in any language go through the table.
  Core::String* t = mode == kAutomaticMode && kit_language() == kFrench ? plain(kSetupTexts_AUTOMATIC_FRENCH_ROW)
                                                                        : text_of(kDecodeModes, mode, 0, true);
  if (t) set_state(this, kCaptionPreference, t);
}

void SetupMenu::Init(XObject* self) {
  SetupMenu* p = as_setup(self);
  // The eight rows, then the shared navigator.
  make_rows(p, kSetupRowPlans, 287, 299, kSetupRows);
  // The language row's state is not read here; ReInit, RefreshItems and UpdateFocusedItem do that.
  kit_group_focus(p, nullptr);
}

void SetupMenu::ReInit(XObject* self) {
  set_captions(as_setup(self), kSetupRowPlans);
  as_setup(self)->RefreshLanguage();
}

void SetupMenu::Done(XObject* self) {
  // Only the page's own references are dropped; nothing is destroyed here.
  as_setup(self)->Rows.fill(nullptr);
  as_setup(self)->Navigator = nullptr;
}

void SetupMenu::Mark(XObject* self) { mark_page(as_setup(self)); }

void SetupMenu::RefreshItems(XObject* self) { as_setup(self)->RefreshLanguage(); }

void SetupMenu::UpdateFocusedItem(XObject* self) {
  SetupMenu* p = as_setup(self);
  // The slot replaces the base's, so the base's work is called explicitly, before the page's own
  // adjustments.
  SkinBin::MenuClass.UpdateFocusedItem(self);
  p->RefreshItems();
  SkinBin::ButtonClass* row = p->Rows[kSetupScaleWindow];
  if (!row || scale_window_available()) return;
  // Disabling takes the row out of UP and DOWN movement, so DOWN from Input Labels lands on Screen
  // Saver; the colour shows it as unavailable.
  kit_ctrl_enable(row, 0);
  row->SetTextColorNormal(kDisabledTextColor);
  // The remembered row must not be one that was just disabled, so the memory is cleared.
  if (p->LastSubMenuItem == row) p->LastSubMenuItem = nullptr;
}

Menu::MenuKitClass SetupMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::SetupMenu", &SkinBin::MenuClass, sizeof(SetupMenu), [](Menu::MenuKitClass& c) {
      c.Init = SetupMenu::Init;
      c.ReInit = SetupMenu::ReInit;
      c.Done = SetupMenu::Done;
      c.Mark = SetupMenu::Mark;
      c.RefreshItems = SetupMenu::RefreshItems;
      c.UpdateFocusedItem = SetupMenu::UpdateFocusedItem;
    });

void CaptionMenu::Init(XObject* self) {
  CaptionMenu* p = as_caption(self);
  // Five rows, the shared navigator, then the sixth row.
  make_rows(p, kCaptionRowPlans, 288, 274, kCaptionReset);
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
  // Fills the four state rows at once, after make_rows has created them.
  p->RefreshItems();
}

void CaptionMenu::ReInit(XObject* self) {
  set_captions(as_caption(self), kCaptionRowPlans);
  as_caption(self)->RefreshItems();
}

void CaptionMenu::Done(XObject* self) {
  as_caption(self)->Rows.fill(nullptr);
  as_caption(self)->Navigator = nullptr;
}

void CaptionMenu::Mark(XObject* self) { mark_page(as_caption(self)); }

void CaptionMenu::RefreshItems(XObject* self) {
  CaptionMenu* p = as_caption(self);
  // The four reads are independent: a failure in one puts only its own row on the default.
  p->RefreshCCMode();
  p->RefreshBasicCC();
  p->RefreshAdvancedCC();
  p->RefreshCCPreference();
}

// Unlike SetupMenuClass, this table binds no UpdateFocusedItem of its own.
Menu::MenuKitClass CaptionMenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::CaptionMenu", &SkinBin::MenuClass,
                                                                       sizeof(CaptionMenu), [](Menu::MenuKitClass& c) {
                                                                         c.Init = CaptionMenu::Init;
                                                                         c.ReInit = CaptionMenu::ReInit;
                                                                         c.Done = CaptionMenu::Done;
                                                                         c.Mark = CaptionMenu::Mark;
                                                                         c.RefreshItems = CaptionMenu::RefreshItems;
                                                                       });

}  // namespace MenuSystem

void MenuSystem_SetupMenu_RefreshLanguage(Menu::MenuClass* pane) {
  if (auto* p = kit_as<MenuSystem::SetupMenu>(pane, MenuSystem::SetupMenuClass)) p->RefreshLanguage();
}

namespace {
// The refresh method is a template argument, so the four functions below share one type check, and
// a pane that is not a CaptionMenu is ignored.
template <void (MenuSystem::CaptionMenu::*kRefresh)()>
void on_caption_pane(Menu::MenuClass* pane) {
  if (auto* p = kit_as<MenuSystem::CaptionMenu>(pane, MenuSystem::CaptionMenuClass)) (p->*kRefresh)();
}
}  // namespace

// These named functions are what other files can call, since the template above is local to this
// one.
void MenuSystem_CaptionMenu_RefreshCCMode(Menu::MenuClass* pane) {
  on_caption_pane<&MenuSystem::CaptionMenu::RefreshCCMode>(pane);
}
void MenuSystem_CaptionMenu_RefreshBasicCC(Menu::MenuClass* pane) {
  on_caption_pane<&MenuSystem::CaptionMenu::RefreshBasicCC>(pane);
}
void MenuSystem_CaptionMenu_RefreshAdvancedCC(Menu::MenuClass* pane) {
  on_caption_pane<&MenuSystem::CaptionMenu::RefreshAdvancedCC>(pane);
}
void MenuSystem_CaptionMenu_RefreshCCPreference(Menu::MenuClass* pane) {
  on_caption_pane<&MenuSystem::CaptionMenu::RefreshCCPreference>(pane);
}
