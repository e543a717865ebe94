// The programme guide's screens on the composition manager: the widgets'
// screen board (../widgets/base/widgets_testing.h) with the guide's middleware
// answers (guide_testing.h) reset around each test.
#pragma once

#include "tvapp/gui/guide/guide_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace guidetest {

class GuideScreen : public widgettest::WidgetScreen {
 protected:
  void SetUp() override {
    reset();
    reset_list();
    widgettest::WidgetScreen::SetUp();
  }
  void TearDown() override {
    widgettest::WidgetScreen::TearDown();
    reset_list();
    reset();
  }
};

}  // namespace guidetest
