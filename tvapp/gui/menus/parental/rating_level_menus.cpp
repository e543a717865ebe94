// The rating level pages and the US TV page.
#include "tvapp/gui/menus/parental/rating_level_menus.h"

#include <cstdio>

#include "parental_menu_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

struct RatingSystem {
  uint32_t title;  // the English title's index (French and Spanish follow it)
  uint32_t help;   // the help text's opening words, likewise
  int32_t first_level;
  int32_t count;
  std::array<uint32_t, kMaxLevelRows> captions;
  std::array<KitRect, kMaxLevelRows> bounds;
  KitRect frame;      // the focus frame until a row takes the focus
  KitRect navigator;  // the hidden navigator likewise
  int32_t canada;     // -1 the US movie ratings, else the Canadian language (0 English, 1 French)
  const char* name;   // the console lines' prefix
};

namespace {

Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kParentalMenuTexts, english}, KitText{&kParentalMenuTexts, english + 1},
                                    KitText{&kParentalMenuTexts, english + 2}}});
}
Core::String* fixed(uint32_t index) { return kit_text(KitText{&kParentalMenuTexts, index}); }

// clang-format off
constexpr RatingSystem kUsMovie{
    kParentalMenuTexts_USA_MOVIE_TITLE_0, kParentalMenuTexts_BLOCK_MOVIES_0, 2, 6,
    {kParentalMenuTexts_MOVIE_G, kParentalMenuTexts_MOVIE_PG, kParentalMenuTexts_MOVIE_PG13, kParentalMenuTexts_MOVIE_R,
     kParentalMenuTexts_MOVIE_NC17, kParentalMenuTexts_MOVIE_X},
    {KitRect{80, 70, 260, 130}, {80, 110, 199, 160}, {80, 150, 199, 200}, {80, 190, 199, 240}, {80, 230, 199, 280},
     {80, 270, 199, 320}},
    {190, 60, 290, 150}, {140, 250, 274, 314}, -1, "UsMovieRating"};
constexpr RatingSystem kCanEnglish{
    kParentalMenuTexts_CAN_ENGLISH_TITLE_0, kParentalMenuTexts_BLOCK_PROGRAMS_0, 1, 6,
    {kParentalMenuTexts_CANE_C, kParentalMenuTexts_CANE_C8, kParentalMenuTexts_CANE_G, kParentalMenuTexts_CANE_PG,
     kParentalMenuTexts_CANE_14, kParentalMenuTexts_CANE_18},
    {KitRect{80, 70, 280, 120}, {80, 110, 280, 160}, {80, 150, 280, 200}, {80, 190, 280, 240}, {80, 230, 280, 280},
     {80, 270, 280, 320}},
    {192, 90, 292, 180}, {230, 40, 364, 104}, 0, "CANEnglishRating"};
constexpr RatingSystem kCanFrench{
    kParentalMenuTexts_CAN_FRENCH_TITLE_0, kParentalMenuTexts_BLOCK_PROGRAMS_0, 1, 5,
    {kParentalMenuTexts_CANF_G, kParentalMenuTexts_CANF_8, kParentalMenuTexts_CANF_13, kParentalMenuTexts_CANF_16,
     kParentalMenuTexts_CANF_18, 0},
    {KitRect{80, 100, 270, 150}, {80, 140, 270, 190}, {80, 180, 270, 230}, {80, 220, 270, 270}, {80, 260, 270, 310},
     {0, 0, 0, 0}},
    {190, 60, 290, 150}, {110, 230, 244, 294}, 1, "CANFrenchRating"};
// clang-format on

RatingLevelMenu* as_levels(XObject* self) { return static_cast<RatingLevelMenu*>(self); }

void set_level_texts(RatingLevelMenu* p) {
  const RatingSystem& s = *p->System;
  kit_text_set(p->Title, lang(s.title));
  for (int32_t i = 0; i < s.count; ++i) {
    SkinBin::SimpleRatingItem* row = p->Rows[static_cast<size_t>(i)];
    if (!row) continue;
    Core::String* level = fixed(s.captions[static_cast<size_t>(i)]);
    row->HelpText = kit_string_concat(kit_string_concat(lang(s.help), level), fixed(kParentalMenuTexts_FULL_STOP));
    row->SetCaption(level);
  }
}

template <const RatingSystem* kSystem>
void levels_init(XObject* self) {
  RatingLevelMenu* p = as_levels(self);
  p->System = kSystem;
  p->Rows.fill(nullptr);
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator);
  for (int32_t i = 0; i < kSystem->count; ++i) {
    auto* row = static_cast<SkinBin::SimpleRatingItem*>(kit_new(&SkinBin::SimpleRatingItemClass, p));
    if (!row) continue;
    p->Rows[static_cast<size_t>(i)] = row;
    kit_set_bounds(row, kSystem->bounds[static_cast<size_t>(i)]);
    row->SetOnChange(kit_slot(p, RatingLevelMenu::OnLevelChanged));
    row->NavUp = i != 0;
    row->NavDown = i != kSystem->count - 1;
    row->NavLeft = 1;
    row->NavRight = 0;
  }
  p->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, p));
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  for (SkinBin::SimpleRatingItem* row : p->Rows) {
    if (!row) continue;
    row->FocusFrame = p->FocusFrame;
    row->Navigator = p->Navigator;
  }
  set_level_texts(p);
  kit_set_bounds(p, {0, 0, 290, 350});
  if (p->FocusFrame) {
    kit_set_bounds(p->FocusFrame, kSystem->frame);
    p->FocusFrame->OnSetBitmap(&kSkinFocusFrame);
    p->FocusFrame->Margin = 5;
  }
  if (p->Navigator) {
    kit_set_bounds(p->Navigator, kSystem->navigator);
    kit_view_show(p->Navigator, 0);
  }
  p->ReadLevels();
}

void levels_done(XObject* self) {
  RatingLevelMenu* p = as_levels(self);
  p->Separator = nullptr;
  p->Title = nullptr;
  p->Rows.fill(nullptr);
  p->FocusFrame = nullptr;
  p->Navigator = nullptr;
}

void levels_mark(XObject* self) {
  RatingLevelMenu* p = as_levels(self);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  for (SkinBin::SimpleRatingItem* r : p->Rows) kit_mark(r);
  kit_mark(p->FocusFrame);
  kit_mark(p->Navigator);
}

}  // namespace

int32_t RatingLevelMenu::RowCount() const { return System ? System->count : 0; }

uint8_t RatingLevel_Mark(const SkinBin::SimpleRatingItem* row) {
  return row && row->LinkedToggle && row->LinkedToggle->On ? 1 : 0;
}

void RatingLevelMenu::ReadLevels() {
  for (int32_t i = 0; i < RowCount(); ++i) {
    SkinBin::SimpleRatingItem* row = Rows[static_cast<size_t>(i)];
    const int32_t level = System->first_level + i;
    int32_t value = 0;
    const int32_t r = System->canada < 0 ? TMW_GetUsMovieRating(static_cast<uint32_t>(level), &value)
                                         : TMW_GetCanadaLevel(static_cast<uint32_t>(System->canada),
                                                              static_cast<uint32_t>(level), &value);
    const char* entry = System->canada < 0 ? "TMW_GetUsMovieRating" : "TMW_GetCanadaLevel";
    if (!row || !row->LinkedToggle) continue;
    if (r != 0) {
      gui_console("%s->%s returned an error %d\n", System->name, entry, static_cast<int>(r));
      row->LinkedToggle->OnSetOn(row->LinkedToggle->On);
      continue;
    }
    if (System->canada != 0) gui_console("%s->%s Get %d\n", System->name, entry, static_cast<int>(value));
    row->LinkedToggle->OnSetOn(value != 0 ? 1 : 0);
  }
}

void RatingLevelMenu::OnLevelChanged(XObject* self, XObject*) {
  RatingLevelMenu* p = as_levels(self);
  int32_t index = -1;
  for (int32_t i = 0; i < p->RowCount(); ++i) {
    if (p->Rows[static_cast<size_t>(i)] && p->focus == p->Rows[static_cast<size_t>(i)]) index = i;
  }
  if (index < 0) return;
  const int32_t state = RatingLevel_Mark(p->Rows[static_cast<size_t>(index)]);
  const int32_t level = p->System->first_level + index;
  int32_t r = 0;
  if (p->System->canada < 0) {
    r = TMW_SetUsMovieRating(static_cast<uint32_t>(level), state, 1);
  } else {
    gui_console("Set the CAN %s Rating block to: %d %d\n", p->System->canada == 0 ? "English" : "French",
                static_cast<int>(level), static_cast<int>(state));
    r = TMW_SetCanadaLevel(static_cast<uint32_t>(p->System->canada), static_cast<uint32_t>(level), state, 1);
    if (r != 0) gui_console("%s->TMW_SetCanadaLevel returned an error %d\n", p->System->name, static_cast<int>(r));
  }
  // A refused write: the flipped mark goes back before the read-back, so that a row never claims a block
  // the middleware does not hold, even when the reads are refused too.
  if (r != 0) {
    SkinBin::ToggleButton* lock = p->Rows[static_cast<size_t>(index)]->LinkedToggle;
    if (lock) lock->OnSetOn(state ? 0 : 1);
  }
  p->ReadLevels();
}

void USAMovieMenu::Init(XObject* self) { levels_init<&kUsMovie>(self); }
void USAMovieMenu::ReInit(XObject* self) { set_level_texts(as_levels(self)); }
void USAMovieMenu::Done(XObject* self) { levels_done(self); }
void USAMovieMenu::Mark(XObject* self) { levels_mark(self); }
Menu::MenuKitClass USAMovieMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::USAMovieMenu", &SkinBin::MenuClass, sizeof(USAMovieMenu), [](Menu::MenuKitClass& c) {
      c.Init = USAMovieMenu::Init;
      c.ReInit = USAMovieMenu::ReInit;
      c.Done = USAMovieMenu::Done;
      c.Mark = USAMovieMenu::Mark;
    });

void CANEnglishMenu::Init(XObject* self) { levels_init<&kCanEnglish>(self); }
void CANEnglishMenu::ReInit(XObject* self) { set_level_texts(as_levels(self)); }
void CANEnglishMenu::Done(XObject* self) { levels_done(self); }
void CANEnglishMenu::Mark(XObject* self) { levels_mark(self); }
Menu::MenuKitClass CANEnglishMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::CANEnglishMenu", &SkinBin::MenuClass, sizeof(CANEnglishMenu), [](Menu::MenuKitClass& c) {
      c.Init = CANEnglishMenu::Init;
      c.ReInit = CANEnglishMenu::ReInit;
      c.Done = CANEnglishMenu::Done;
      c.Mark = CANEnglishMenu::Mark;
    });

void CANFrenchMenu::Init(XObject* self) { levels_init<&kCanFrench>(self); }
void CANFrenchMenu::ReInit(XObject* self) { set_level_texts(as_levels(self)); }
void CANFrenchMenu::Done(XObject* self) { levels_done(self); }
void CANFrenchMenu::Mark(XObject* self) { levels_mark(self); }
Menu::MenuKitClass CANFrenchMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::CANFrenchMenu", &SkinBin::MenuClass, sizeof(CANFrenchMenu), [](Menu::MenuKitClass& c) {
      c.Init = CANFrenchMenu::Init;
      c.ReInit = CANFrenchMenu::ReInit;
      c.Done = CANFrenchMenu::Done;
      c.Mark = CANFrenchMenu::Mark;
    });

// ---- USATVMenu ----

namespace {

USATVMenu* as_tv(XObject* self) { return static_cast<USATVMenu*>(self); }

}  // namespace

void USATVMenu::RestartTimeout(XObject* self, XObject*) {
  USATVMenu* p = as_tv(self);
  if (p->InactivityTimer && p->InactivityTimer->enabled) p->RestartTimer();
}

void USATVMenu::Init(XObject* self) {
  USATVMenu* p = as_tv(self);
  kit_set_bounds(p, {0, 0, 290, 350});
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator);
  kit_text_set(p->Title, lang(kParentalMenuTexts_USA_TV_TITLE_0));
  p->Grid = static_cast<USATVRatings::USATVRatingArraySTB*>(kit_new(&USATVRatings::USATVRatingArraySTBClass, p));
  if (!p->Grid) return;
  kit_set_bounds(p->Grid, {0, 50, 290, 350});
  p->Grid->OnActivity = kit_slot(p, USATVMenu::RestartTimeout);
  kit_group_focus(p, p->Grid);
}

void USATVMenu::ReInit(XObject* self) { kit_text_set(as_tv(self)->Title, lang(kParentalMenuTexts_USA_TV_TITLE_0)); }

void USATVMenu::Done(XObject* self) {
  USATVMenu* p = as_tv(self);
  p->Separator = nullptr;
  p->Title = nullptr;
  p->Grid = nullptr;
}

void USATVMenu::Mark(XObject* self) {
  USATVMenu* p = as_tv(self);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  kit_mark(p->Grid);
}

Menu::MenuKitClass USATVMenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::USATVMenu", &SkinBin::MenuClass,
                                                                     sizeof(USATVMenu), [](Menu::MenuKitClass& c) {
                                                                       c.Init = USATVMenu::Init;
                                                                       c.ReInit = USATVMenu::ReInit;
                                                                       c.Done = USATVMenu::Done;
                                                                       c.Mark = USATVMenu::Mark;
                                                                     });

}  // namespace MenuSystem
