// The channel banner on the main screen's board (channels_testing.h): its
// types, periods and the stored banner time on the manual clock, the
// channel line from the middleware's current channel and the source label
// from the settings store.
#include "tvapp/gui/channels/channel_banner.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/source_labels.h"

namespace {

using channelstest::str;
using guidatatest::g_mw;

int g_hidden = 0;
void on_hide(XObject*, XObject*) { ++g_hidden; }

class ChannelBannerTest : public channelstest::ChannelsBoard {
 protected:
  ChannelBanner::ChannelBanner* b_ = nullptr;
  void SetUp() override {
    channelstest::ChannelsBoard::SetUp();
    if (HasFatalFailure()) return;
    g_hidden = 0;
  }
  // The banner made on a root whose store holds `banner_time` (none when empty).
  ChannelBanner::ChannelBanner* make(const std::string& banner_time = "") {
    if (!app_ && !start()) return nullptr;
    app_->settings->SetValue(ChannelBanner::ChannelBanner_TimeKey(), kit_string_c(banner_time.c_str()));
    b_ = open_page<ChannelBanner::ChannelBanner>(&ChannelBanner::ChannelBannerClass);
    if (b_) b_->OnHide = kit_slot(b_, on_hide);
    return b_;
  }
  // How long the banner stays from now: the ms until the hide slot is raised (within `limit`).
  int64_t lasts(int64_t limit) {
    const int hidden = g_hidden;
    for (int64_t t = 0; t <= limit; t += 100) {
      if (g_hidden != hidden) return t;
      run_ms(100);
    }
    return -1;
  }
  bool shown(const Core::View* v) const { return v && v->visible; }
};

TEST_F(ChannelBannerTest, TheChannelLineOfTheCurrentChannelForThreeSeconds) {
  ASSERT_NE(make(), nullptr);
  EXPECT_EQ(b_->bounds.x2, 380);
  EXPECT_EQ(b_->bounds.y2, 40);
  EXPECT_EQ(b_->Opacity, 240);
  b_->Show(0);
  EXPECT_EQ(str(b_->NumberView->String), "10.1");
  EXPECT_EQ(str(b_->NameView->String), "KOVA-1");
  EXPECT_TRUE(shown(b_->NumberView) && shown(b_->NameView));
  EXPECT_FALSE(shown(b_->MessageView) || shown(b_->SourceView));
  EXPECT_EQ(lasts(10000), 3000);
}

// The views at their look's places, relative to the banner, in their colours; the message, which shows alone, takes
// the source view's width (its look's box is narrower than its longest text).
TEST_F(ChannelBannerTest, TheViewsStandAtTheirPlacesInTheirColours) {
  ASSERT_NE(make(), nullptr);
  const struct {
    const char* view;
    const Views::Text* text;
    KitRect at;
    uint32_t colour;
  } kViews[] = {
      {"name", b_->NameView, {140, 5, 202, 35}, 0xFFFFFFFF},
      {"number", b_->NumberView, {39, 5, 81, 35}, 0xFF193EF4},
      {"message", b_->MessageView, {15, 5, 260, 35}, 0xFF00C2FF},
      {"source", b_->SourceView, {10, 5, 260, 35}, 0xFFFFFFFF},
  };
  for (const auto& v : kViews) {
    SCOPED_TRACE(v.view);
    ASSERT_NE(v.text, nullptr);
    const KitRect& r = v.text->bounds;
    EXPECT_EQ((std::array{r.x1, r.y1, r.x2, r.y2}), (std::array{v.at.x1, v.at.y1, v.at.x2, v.at.y2}));
    EXPECT_EQ(v.text->Colour, v.colour);
  }
  ASSERT_NE(b_->Background, nullptr);
  const KitRect& g = b_->Background->bounds;
  EXPECT_EQ((std::array{g.x1, g.y1, g.x2, g.y2}), (std::array{0, 0, 380, 40})) << "the whole banner";
  EXPECT_EQ(b_->Background->Opacity, 200);
}

TEST_F(ChannelBannerTest, TheTypesPeriodsWithAndWithoutAStoredBannerTime) {
  struct Case {
    const char* stored;
    int32_t type;
    int64_t lasts;
    const char* message;  // the message shown, none for the channel line
  } const cases[] = {
      {"", 1, 3000, "No Signal"},        {"2", 1, 120000, "No Signal"},       {"2", 0, 3000, nullptr},
      {"", 2, 5000, "No Channel"},       {"2", 2, 5000, "No Channel"},        {"2", 130, 5000, "No Channel"},
      {"", 8, 3000, "Scrambled"},        {"", 19, 3000, "Not Available"},     {"", 129, 3000, "No Channels Found"},
      {"", 131, 3000, "Channel Locked"}, {"", 132, 3000, "Programme Locked"}, {"0", 17, 3000, "No Signal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored ") + c.stored + ", type " + std::to_string(c.type));
    ASSERT_NE(make(c.stored), nullptr);
    b_->Show(c.type);
    if (c.message) {
      EXPECT_TRUE(shown(b_->MessageView));
      EXPECT_EQ(str(b_->MessageView->String), c.message);
      EXPECT_FALSE(shown(b_->NumberView));
    } else {
      EXPECT_TRUE(shown(b_->NumberView));
    }
    EXPECT_EQ(lasts(130000), c.lasts);
    kit_group_remove(b_);
  }
}

// A channel without a picture (type 3): its channel line as after any change, then the message that says why the
// picture is dark, which the hide timer lets come whatever the stored banner time.
TEST_F(ChannelBannerTest, TypeThreeShowsTheChannelLineForThreeSecondsThenItsMessage) {
  struct Case {
    const char* stored;
    int64_t message_lasts;  // from the swap at 3,000 ms
  } const cases[] = {{"", 3000}, {"1", 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored ") + c.stored);
    g_hidden = 0;
    ASSERT_NE(make(c.stored), nullptr);
    b_->Show(3);
    EXPECT_TRUE(shown(b_));
    EXPECT_EQ(str(b_->NumberView->String), "10.1");
    EXPECT_EQ(str(b_->NameView->String), "KOVA-1");
    EXPECT_TRUE(shown(b_->NumberView) && shown(b_->NameView));
    EXPECT_FALSE(shown(b_->MessageView) || shown(b_->SourceView));
    run_ms(2900);
    EXPECT_TRUE(shown(b_->NumberView));
    EXPECT_EQ(g_hidden, 0);
    run_ms(200);
    EXPECT_EQ(g_hidden, 0) << "the swap comes before the hide";
    EXPECT_TRUE(shown(b_->MessageView));
    EXPECT_EQ(str(b_->MessageView->String), "Searching");
    // The channel line after the message: the dark channel's number and name stay.
    EXPECT_TRUE(shown(b_->NumberView) && shown(b_->NameView) && shown(b_->NumberGround));
    EXPECT_EQ(str(b_->NumberView->String), "10.1");
    EXPECT_EQ(str(b_->NameView->String), "KOVA-1");
    EXPECT_GE(b_->NumberGround->bounds.x1, b_->MessageView->bounds.x2) << "the line after the message";
    EXPECT_LE(b_->NameView->bounds.x2, kit_view_width(b_)) << "inside the banner";
    EXPECT_EQ(lasts(70000), c.message_lasts - 100);
    kit_group_remove(b_);
  }
}

TEST_F(ChannelBannerTest, TypeThreeWithoutACurrentChannelShowsTheNoChannelMessageAlone) {
  g_mw.current[0][0] = g_mw.current[0][1] = -2;
  ASSERT_NE(make(), nullptr);
  b_->Show(3);
  EXPECT_EQ(str(b_->MessageView->String), "No Channel");
  run_ms(3100);
  EXPECT_EQ(str(b_->MessageView->String), "No Channel") << "no swap over it";
  EXPECT_EQ(lasts(10000), 5000 - 3100);
}

TEST_F(ChannelBannerTest, AnUnknownTypeHidesWithoutRestartingTheTimer) {
  ASSERT_NE(make(), nullptr);
  b_->Show(1);
  run_ms(2000);
  b_->Show(5);
  EXPECT_FALSE(shown(b_));
  EXPECT_EQ(lasts(5000), 1000) << "the hide timer runs on from the type-1 message";
}

TEST_F(ChannelBannerTest, EachShowRestartsTheHideTimer) {
  ASSERT_NE(make(), nullptr);
  b_->Show(0);
  run_ms(2000);
  b_->ShowName(kit_string_c("X"));
  EXPECT_EQ(lasts(5000), 3000);
}

TEST_F(ChannelBannerTest, NoCurrentChannelShowsTheNoChannelMessageForFiveSeconds) {
  g_mw.current[0][0] = g_mw.current[0][1] = -2;
  ASSERT_NE(make(), nullptr);
  b_->Update();
  EXPECT_TRUE(shown(b_->MessageView));
  EXPECT_EQ(str(b_->MessageView->String), "No Channel");
  EXPECT_EQ(lasts(10000), 5000);
}

TEST_F(ChannelBannerTest, AnAnalogueChannelShowsItsMajorOnly) {
  guidatatest::set_map({{10, 1, "KOVA-1"}, {4, -2, "NTSC"}});
  g_mw.current[0][0] = 4;
  g_mw.current[0][1] = -2;
  ASSERT_NE(make(), nullptr);
  b_->Update();
  EXPECT_EQ(str(b_->NumberView->String), "4");
  EXPECT_EQ(str(b_->NameView->String), "NTSC");
}

TEST_F(ChannelBannerTest, AnotherSourceShowsItsStoredLabelOrTheDefaultTextAndItsNumber) {
  g_mw.source[0] = 2;  // the second input (type 5)
  ASSERT_NE(make(), nullptr);
  b_->Update();
  EXPECT_TRUE(shown(b_->SourceView));
  EXPECT_FALSE(shown(b_->NumberView));
  EXPECT_EQ(str(b_->SourceView->String), "Input 3") << "no label stored for source 2: the default and 3";
  app_->settings->SetValue(dialogs::source_label_key(2), kit_string_c("DVD"));
  EXPECT_EQ(str(dialogs::source_label_key(2)), "Source3Label");
  b_->Update();
  EXPECT_EQ(str(b_->SourceView->String), "DVD");
}

}  // namespace
