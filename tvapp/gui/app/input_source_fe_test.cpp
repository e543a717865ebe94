// The GUI's sources and windows on the real middleware: the engine with its
// agents on a board of a tuner, a composite input and the USB input (the
// stream manager and board control's source entries stand in), woken as
// the set wakes; the tuner goes to the PIP window while the composite input
// is the main window's.
#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/gui_testing.h"

namespace {

class SourcesOnTheMiddleware : public guifetest::GuiOnTheMiddleware {
 protected:
  void SetUp() override {
    guifetest::GuiOnTheMiddleware::SetUp();
    if (HasFatalFailure()) return;
    src_ = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
    ASSERT_NE(src_, nullptr);
    ASSERT_EQ(kit_add_root(src_), 0);
  }
  Structures::InputSource* src_ = nullptr;
};

TEST_F(SourcesOnTheMiddleware, TheTunerInThePipWindowBesideAnExternalMainInput) {
  const int32_t n = InputSource_GetNumSources(src_);
  ASSERT_GT(n, 1);
  const int32_t tuner = InputSource_FindTVSource(src_);
  ASSERT_LT(tuner, n);
  EXPECT_EQ(InputSource_FindTVWindow(src_), 0) << "the set wakes on the tuner";
  // A type no source has: the number of sources, and the not-found line.
  const std::string out = guitest::printed([&] { EXPECT_EQ(InputSource_FindSourceByType(src_, 99), n); });
  EXPECT_NE(out.find("\n Can find target source type 99!!!!!"), std::string::npos) << out;
  // The stored source again: nothing reaches the middleware, which stays on it.
  InputSource_UpdateMainSource(src_);
  InputSource_SetMainSource(src_, tuner);
  EXPECT_EQ(InputSource_GetCurrentSource(src_, 0), tuner);
  // The composite input in the main window, the tuner in the PIP window.
  const int32_t composite = InputSource_FindSourceByType(src_, InputSource_GetSourceType(src_, 1));
  ASSERT_NE(composite, tuner);
  InputSource_SetMainSource(src_, composite);
  ASSERT_EQ(InputSource_GetCurrentSource(src_, 0), composite);
  InputSource_SetDualWindow(src_, 1);
  ASSERT_EQ(src_->DualMode, 1) << "the middleware took the PIP mode";
  EXPECT_TRUE(InputSource_IsDualWindowOn(src_));
  InputSource_SetPIPSource(src_, tuner);
  EXPECT_EQ(InputSource_GetCurrentSource(src_, 1), tuner);
  EXPECT_EQ(InputSource_FindTVWindow(src_), 1);
  EXPECT_FALSE(InputSource_IsMainSourceTV(src_));
  EXPECT_TRUE(InputSource_IsPIPSourceTV(src_));
}

}  // namespace
