// The rating level pages of the parental category's right pane. Three list
// the levels of a rating system as lock rows (`MenuSystem::USAMovieMenu`,
// `MenuSystem::CANEnglishMenu`, `MenuSystem::CANFrenchMenu`): OK on a row
// flips its mark and writes that level's block with the cascade (the
// middleware blocks every stricter level with it, or unblocks every milder
// one), and every level is read back, after a refused write too, so the
// marks always show what the middleware holds. `MenuSystem::USATVMenu`
// frames the US TV rating grid of the parental screens (../../dialogs) and
// keeps the menu open while the grid is worked. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/dialogs/us_tv_ratings.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/rows/rating_item.h"

namespace MenuSystem {

inline constexpr int32_t kMaxLevelRows = 6;

// What tells the three level pages apart (a constant table each).
struct RatingSystem;

struct RatingLevelMenu : SkinBin::Menu {
  Views::Line* Separator;
  Views::Text* Title;
  std::array<SkinBin::SimpleRatingItem*, kMaxLevelRows> Rows;  // top to bottom; unused ones none
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  const RatingSystem* System;

  int32_t RowCount() const;
  // The middleware's block of every level on its row's mark (a failed read keeps the mark).
  void ReadLevels();
  // A row's change: the focused row's mark written with the cascade, then every level read back.
  static void OnLevelChanged(XObject* self, XObject* sender);
};
struct USAMovieMenu : RatingLevelMenu {
  // The class slots: the rows, frame, navigator and title built and the levels read; the title, help texts and
  // captions again in the present language; the members let go and marked.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
struct CANEnglishMenu : RatingLevelMenu {
  // The class slots: the rows, frame, navigator and title built and the levels read; the title, help texts and
  // captions again in the present language; the members let go and marked.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
struct CANFrenchMenu : RatingLevelMenu {
  // The class slots: the rows, frame, navigator and title built and the levels read; the title, help texts and
  // captions again in the present language; the members let go and marked.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass USAMovieMenuClass, CANEnglishMenuClass, CANFrenchMenuClass;

// A row's mark: 1 blocked, 0 not.
uint8_t RatingLevel_Mark(const SkinBin::SimpleRatingItem* row);

struct USATVMenu : SkinBin::Menu {
  Views::Line* Separator;
  Views::Text* Title;
  USATVRatings::USATVRatingArraySTB* Grid;

  // The grid's activity: the inactivity timer starts again when it runs.
  static void RestartTimeout(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass USATVMenuClass;

}  // namespace MenuSystem
