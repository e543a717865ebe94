// The programme guide on the main screen's board (screen_testing.h): the
// guide's middleware answers (guide_testing.h) reset around each test.
#pragma once

#include "tvapp/gui/guide/guide_testing.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace guidetest {

class GuideBoard : public screentest::ScreenBoard {
 protected:
  void SetUp() override {
    reset();
    reset_list();
    screentest::ScreenBoard::SetUp();
  }
  void TearDown() override {
    screentest::ScreenBoard::TearDown();
    reset_list();
    reset();
  }
};

}  // namespace guidetest
