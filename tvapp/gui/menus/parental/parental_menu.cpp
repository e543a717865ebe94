// The parental category's page: its rows, the downloadable ratings' row and
// the unrated-show state.
#include "tvapp/gui/menus/parental/parental_menu.h"

#include <cstdio>

#include "parental_menu_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

// Builds a column of rows from the kRows table and keeps two of its parts current: the unrated
// row's state text and the ratings row at the bottom. Init makes and wires the rows, sets their
// texts and ends with Refresh, which runs the class's RefreshItems slot, and so RefreshUnrated,
// and then SetStore with the store already held. SetStore looks for downloadable ratings again
// each time and opens or closes the way down to the last row. Row positions in kRows, the Rows
// array and the index constants must agree.
ParentalMenu* as_page(XObject* self) { return static_cast<ParentalMenu*>(self); }

Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kParentalMenuTexts, english}, KitText{&kParentalMenuTexts, english + 1},
                                    KitText{&kParentalMenuTexts, english + 2}}});
}

// One fixed row. With state set, id becomes the ChoiceId of a state row; otherwise it becomes the
// PageId of a plain sub-menu row.
struct RowPlan {
  uint32_t caption;  // the English text's index (French and Spanish follow it)
  int32_t id;
  bool state;
};
// clang-format off
constexpr RowPlan kRows[kParentalRows] = {
    {kParentalMenuTexts_CHANGE_PIN_0, 0x47, false},   {kParentalMenuTexts_CHANNEL_LOCKS_0, 0x27, false},
    {kParentalMenuTexts_UNRATED_SHOW_0, 0x0117, true}, {kParentalMenuTexts_US_MOVIE_0, 0x2217, false},
    {kParentalMenuTexts_US_TV_0, 0x1217, false},       {kParentalMenuTexts_CA_ENGLISH_0, 0x2317, false},
    {kParentalMenuTexts_CA_FRENCH_0, 0x1317, false},   {kParentalMenuTexts_RESET_LOCKS_0, 0x57, false},
};
// clang-format on
constexpr int32_t kRowLeftX = 12, kRowRightX = 288, kRowTop = 10, kRowHeight = 30;
// Zero-based positions in kRows; moving an entry there means changing these too. kResetRow must
// stay the last fixed row, because the down arrows are worked out from it.
constexpr int32_t kChannelLocksRow = 1, kUnratedRow = 2, kResetRow = 7;

// Runs again from ReInit, so it sets texts and nothing else. The state text of the unrated row is
// not set here but in RefreshUnrated.
void set_texts(ParentalMenu* p) {
  for (int32_t i = 0; i < kParentalRows; ++i) {
    if (p->Rows[static_cast<size_t>(i)]) p->Rows[static_cast<size_t>(i)]->SetCaption(lang(kRows[i].caption));
  }
  if (p->Rows[kChannelLocksRow]) p->Rows[kChannelLocksRow]->HelpText = lang(kParentalMenuTexts_CHANNEL_LOCKS_HELP_0);
  if (p->RegionRow) p->RegionRow->HelpText = lang(kParentalMenuTexts_REGION_HELP_0);
}

void wire_row(ParentalMenu* p, SkinBin::ButtonClass* row, int32_t index) {
  p->AddItem(row);
  // Index 2 gives y 70 to 100, and the ratings row at index 8 gives 250 to 280, directly below the
  // reset row.
  const int32_t y = kRowTop + kRowHeight * index;
  kit_set_bounds(row, {kRowLeftX, y, kRowRightX, y + kRowHeight});
  row->OnActivate = kit_slot(p, Menu::Menu_NotifyOwner);
  row->OnFocus = kit_slot(p, Menu::Menu_NotifyFocus);
  row->Navigator = p->Navigator;
  row->SetNavLeft(1);
  row->SetNavRight(1);
  row->SetNavUp(index != 0);
  // Rows 0 to 6 get a down arrow. The reset row starts without one, since the row below it is
  // hidden at first; SetStore turns it on when that row shows.
  row->SetNavDown(index < kResetRow);
}

// True when the row's caption needs more than one line at the caption's width.
bool caption_wraps(DynamicRatings::RatingMenuItem* row) {
  // A row without a look or a caption counts as not wrapping, so its height is left alone.
  Views::MultilineText* caption = row->look ? row->look->caption() : nullptr;
  if (!caption) return false;
  const int32_t width = kit_view_width(caption);
  // Compares the height at the real width with the height at 1048576 pixels, where the width
  // forces no line break; a taller result means that the real width does. A width of 0 gives no
  // usable measure and counts as not wrapping.
  return width > 0 && kit_multiline_height(caption, width) > kit_multiline_height(caption, 1 << 20);
}

}  // namespace

// Also runs with a null store, from the Refresh at the end of Init. When the ratings object cannot
// be made, shown stays false and the reset row gets no down arrow.
void ParentalMenu::SetStore(PersistentData::PersistentData* store) {
  Store = store;
  auto* ratings = static_cast<DynamicRatings::DynamicRating*>(kit_new(&DynamicRatings::DynamicRatingClass, nullptr));
  bool shown = false;
  if (ratings) {
    ratings->Store = store;
    shown = ratings->ShowRegionMenuItem(RegionRow);
  }
  gui_console("%s\n", shown ? "Dynamic ratings are detected" : "There are no dynamic ratings.");
  if (Rows[kResetRow]) Rows[kResetRow]->SetNavDown(shown ? 1 : 0);
}

void ParentalMenu::Refresh() {
  RefreshItems();
  SetStore(Store);
}

void ParentalMenu::RefreshUnrated() {
  // A read that fails leaves the block at 0 (unrated programmes shown), never an unset value.
  int32_t block = 0;
  // The reset to 0 is needed even though block starts at 0, because a failing call may still have
  // written to it: status 4 with 0x5A5A written ends as 0 and shows the On text.
  if (TMW_GetUnratedBlock(&block) != 0) block = 0;
  gui_console("%s\n", block ? "TMW_GetUnratedContent returned true" : "TMW_GetUnratedContent returned false");
  auto* row = kit_as<SkinBin::SubMenuStateItem>(Rows[kUnratedRow], SkinBin::SubMenuStateItemClass);
  // The sense is inverted: the middleware reports a block, the row tells whether unrated shows are
  // let through. A block of 1 therefore gives the Off text.
  if (row) row->OnSetStateText(lang(block ? kParentalMenuTexts_UNRATED_OFF_0 : kParentalMenuTexts_UNRATED_ON_0));
}

void ParentalMenu::UpdateFocusedItem(XObject* self) {
  ParentalMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(p);
  if (p->RegionRow && p->RegionRow->Enabled && caption_wraps(p->RegionRow)) {
    const KitRect& b = p->RegionRow->bounds;
    // Two rows high less 10: a row from 250 to 280 becomes 250 to 300. The sum uses the current
    // height, so it expects the row to be one row high at this point. b refers to the row's own
    // bounds, and the new rectangle is complete before they are overwritten.
    kit_set_bounds(p->RegionRow, {b.x1, b.y1, b.x2, b.y1 + 2 * (b.y2 - b.y1) - 10});
    SkinBin::MenuClass.UpdateFocusedItem(p);
  }
}

void ParentalMenu::Init(XObject* self) {
  ParentalMenu* p = as_page(self);
  p->Rows.fill(nullptr);
  p->Store = nullptr;
  // Made before the rows because wire_row copies this pointer into each of them.
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, nullptr));
  for (int32_t i = 0; i < kParentalRows; ++i) {
    SkinBin::ButtonClass* row = nullptr;
    if (kRows[i].state) {
      auto* s = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
      if (s) s->ChoiceId = kRows[i].id;
      row = s;
    } else {
      auto* s = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
      if (s) s->PageId = kRows[i].id;
      row = s;
    }
    // A row that cannot be made leaves a null in its slot and a gap on the page; the later rows
    // keep their places, since position follows the index.
    if (!row) continue;
    p->Rows[static_cast<size_t>(i)] = row;
    wire_row(p, row, i);
  }
  if (p->Rows[kChannelLocksRow]) p->Rows[kChannelLocksRow]->SetColorFocused(kParentalFocusColor);
  p->RegionRow = static_cast<DynamicRatings::RatingMenuItem*>(kit_new(&DynamicRatings::RatingMenuItemClass, nullptr));
  if (DynamicRatings::RatingMenuItem* r = p->RegionRow) {
    wire_row(p, r, kParentalRows);
    r->PageId = DynamicRatings::kRegionPageId;
    r->SetNavDown(0);
    r->SetColorFocused(kParentalFocusColor);
    r->SetFrameFocused(&kSkinFocusFrame);
    r->SetTextColorFocused(0xFF000000);
    r->SetTextColorNormal(0xFFFFFFFF);
    r->SetTextColorSelected(0xFFFFFFFF);
    // Hidden as well as disabled, so it cannot be reached until ratings are found.
    // UpdateFocusedItem relies on Enabled to skip its caption check until then.
    kit_view_show(r, 0);
    kit_ctrl_enable(r, 0);
  }
  if (p->Navigator) {
    kit_group_add(p, p->Navigator);
    kit_set_bounds(p->Navigator, {0, -2, 274, 52});
    kit_view_show(p->Navigator, 0);
  }
  // Comes after the ratings row is made, since that row's help text is set here too.
  set_texts(p);
  kit_set_bounds(p, {0, 0, 300, 350});
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
  p->Refresh();
}

void ParentalMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

void ParentalMenu::Done(XObject* self) {
  ParentalMenu* p = as_page(self);
  p->Rows.fill(nullptr);
  p->RegionRow = nullptr;
  p->Navigator = nullptr;
  p->Store = nullptr;
}

// The ratings row is held outside the Rows array, so the loop does not cover it and it needs its
// own mark.
void ParentalMenu::Mark(XObject* self) {
  ParentalMenu* p = as_page(self);
  for (SkinBin::ButtonClass* r : p->Rows) kit_mark(r);
  kit_mark(p->RegionRow);
  kit_mark(p->Navigator);
  kit_mark(p->Store);
}

// Bound as the class slot, this is what the RefreshItems call in Refresh arrives at.
void ParentalMenu::RefreshItems(XObject* self) { as_page(self)->RefreshUnrated(); }

Menu::MenuKitClass ParentalMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::ParentalMenu", &SkinBin::MenuClass, sizeof(ParentalMenu), [](Menu::MenuKitClass& c) {
      c.Init = ParentalMenu::Init;
      c.ReInit = ParentalMenu::ReInit;
      c.Done = ParentalMenu::Done;
      c.Mark = ParentalMenu::Mark;
      c.RefreshItems = ParentalMenu::RefreshItems;
      c.UpdateFocusedItem = ParentalMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem

// Lets a caller that holds a plain menu page pass the store on; a page of another class is left
// untouched.
void MenuSystem_ParentalMenu_SetStore(Menu::MenuClass* page, PersistentData::PersistentData* store) {
  if (auto* p = kit_as<MenuSystem::ParentalMenu>(page, MenuSystem::ParentalMenuClass)) p->SetStore(store);
}
