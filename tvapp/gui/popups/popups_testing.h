// Test support of the source, caption, sleep and favourites pop-ups and the
// picture-in-picture dialogs: the middleware's entries they call beyond the
// data layer's (source availability per window, the caption display, the
// favourite lists' writes, the window swap, position and size, standby),
// answered from a record in memory (popups_testing.cpp) and each call
// recorded in the step journal. The dialogs' fixture (dialogs_testing.h)
// carries the rest.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tvapp/gui/dialogs/dialogs_testing.h"

namespace popupstest {

struct Windows {
  // Sources window 1 cannot show (window 0 shows every source).
  std::set<int32_t> notInWindow1;
  int32_t availabilityAnswer = 0;
  uint32_t captionDisplay = 0;
  int32_t captionAnswer = 0;
  uint32_t pipPosition = 0;
  int32_t pipPositionAnswer = 0;
  std::vector<uint32_t> positionsSet;  // every TMW_SetPipPosition, in order
  uint32_t pipSize = 1;
  int32_t pipSizeAnswer = 0;
};
extern Windows g_win;

class PopupBoard : public dialogstest::DialogBoard {
 protected:
  void SetUp() override {
    g_win = {};
    dialogstest::DialogBoard::SetUp();
  }
};

}  // namespace popupstest
