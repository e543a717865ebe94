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
  const int32_t n = Structures::InputSource::GetNumSources(src_);
  ASSERT_GT(n, 1);
  const int32_t tuner = Structures::InputSource::FindTVSource(src_);
  ASSERT_LT(tuner, n);
  EXPECT_EQ(src_->FindTVWindow(), 0) << "the set wakes on the tuner";
  // A type no source has: the number of sources, and the not-found line.
  const std::string out = guitest::printed([&] { EXPECT_EQ(Structures::InputSource::FindSourceByType(src_, 99), n); });
  EXPECT_NE(out.find("\n Can find target source type 99!!!!!"), std::string::npos) << out;
  // The stored source again: nothing reaches the middleware, which stays on it.
  src_->UpdateMainSource();
  src_->SetMainSource(tuner);
  EXPECT_EQ(Structures::InputSource::GetCurrentSource(src_, 0), tuner);
  // The composite input in the main window, the tuner in the PIP window.
  const int32_t composite =
      Structures::InputSource::FindSourceByType(src_, Structures::InputSource::GetSourceType(src_, 1));
  ASSERT_NE(composite, tuner);
  src_->SetMainSource(composite);
  ASSERT_EQ(Structures::InputSource::GetCurrentSource(src_, 0), composite);
  src_->SetDualWindow(1);
  ASSERT_EQ(src_->DualMode, 1) << "the middleware took the PIP mode";
  EXPECT_TRUE(src_->IsDualWindowOn());
  src_->SetPIPSource(tuner);
  EXPECT_EQ(Structures::InputSource::GetCurrentSource(src_, 1), tuner);
  EXPECT_EQ(src_->FindTVWindow(), 1);
  EXPECT_FALSE(src_->IsMainSourceTV());
  EXPECT_TRUE(src_->IsPIPSourceTV());
}

}  // namespace
