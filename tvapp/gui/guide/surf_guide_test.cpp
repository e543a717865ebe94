// The surf guide on the main screen: opened by the banner keys on the TV
// source with its info region and time banner, the programme row's cells as
// wide as the programmes are long, its keys and its 20 s, the acquisition
// observer and every close; the info region's signal meter and scrolling
// description (the guide's middleware answers, guide_testing.h).
#include "tvapp/gui/guide/surf_guide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/guide/guide_board_testing.h"
#include "tvapp/gui/guide/surf_info_region.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/active_app.h"
#include "widget_skin.h"

namespace {

using guidetest::g_db;

using guidetest::text;

// Drives the guide through the main screen by key presses and simulated time, and checks what its
// widgets then hold. SetUp loads two programmes and three channels, starts the application on
// channel 10.1 and keeps its main screen. From there a test calls open(), which sends the INFO key
// and returns the guide found in the main screen's banner field. Tests that end in a close mostly
// read the list handle first and give it to expect_closed, which looks for leftovers. Events or
// the current channel are changed before the guide opens when a test needs other data.
class SurfGuide : public guidetest::GuideBoard {
 protected:
  void SetUp() override {
    guidetest::GuideBoard::SetUp();
    // 20:30: "News" began at 20:00 for 45 minutes, "Movie" follows for 90.
    g_db.events = {{20, 0, 45 * 60, "News", "The evening news.", 0x31101000u, 0xF2u, 1},
                   {20, 45, 90 * 60, "Movie", "A long film."}};
    // The third channel has the minor -2; the guide shows such a channel by its major number
    // alone, as "3".
    guidatatest::set_map({{10, 1, "KOVA-1", 1, 0, 0, 0, 1}, {10, 2, "KOVA-2", 1, 0, 0, 0, 1}, {3, -2, "Local"}});
    guidatatest::g_mw.current[0][0] = 10;
    guidatatest::g_mw.current[0][1] = 1;
    ASSERT_NE(start(), nullptr);
    key(kKeyClear);  // the main screen is made on the first key
    app_a_ = app_->activeApp;
    ASSERT_NE(app_a_, nullptr);
  }
  Guide::SurfGuideMain* open() {
    key(kKeyInfo);  // INFO
    return guide();
  }
  // Null when the banner field is empty or holds something else, so the tests use it both to fetch
  // the guide and to prove that it has gone.
  Guide::SurfGuideMain* guide() { return kit_as<Guide::SurfGuideMain>(app_a_->banner, Guide::SurfGuideMainClass); }
  // The guide gone with its info region and time banner, and no event list held.
  void expect_closed(Guide::SurfGuideMain* g, uint32_t handle, const char* how) {
    kit_pass();
    EXPECT_EQ(app_a_->banner, nullptr) << how;
    // The info region and the time banner are looked for among the main screen's own children, so
    // one left behind after the guide itself has gone is still found.
    for (Core::View* v = app_a_->first; v; v = v->next) {
      EXPECT_FALSE(kit_is(v, &Guide::SurfGuideInfoRegionClass)) << how;
      EXPECT_FALSE(kit_is(v, &Guide::TimeDateBannerClass)) << how;
    }
    uint16_t n = 0;
    // Handle 0 means that there is no event list to check, as for a channel without events.
    if (handle != 0) {
      // A non-zero answer is a failure: the middleware no longer knows the handle. A count
      // returned here would mean that the guide closed with the list still held.
      EXPECT_NE(TMW_GetEpgEventCount(handle, &n), 0) << how << ": the list was released";
    }
    (void)g;
  }
  MainApp::ActiveApp* app_a_ = nullptr;
};

// Covers the state right after opening: the button has the focus, the row and the info region
// exist but are hidden, and only the first time label shows. "News" began at 20:00, so that label
// reads 20 - 12 = "8:00", while the time banner gives the present time, 8:30 PM.
TEST_F(SurfGuide, TheInfoKeyOpensItOnTheProgrammeOnAirWithTheTimeBanner) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(kit_modal_top(), g);
  EXPECT_EQ(g->bounds.x1, 117);
  EXPECT_EQ(g->bounds.y1, 426);
  EXPECT_EQ(kit_view_width(g), 737);
  EXPECT_EQ(kit_view_height(g), 114);
  EXPECT_TRUE(g->ChannelButton->focused);
  EXPECT_EQ(text(g->ChannelButton->Caption), "News");
  EXPECT_EQ(g->ChannelButton->RightArrow, 1) << "a second entry follows";
  EXPECT_EQ(text(g->NumberText->String), "10.1");
  EXPECT_EQ(text(g->NameText->String), "KOVA-1");
  EXPECT_EQ(text(g->TimeLabels[0]->String), "8:00");
  EXPECT_TRUE(g->TimeLabels[0]->visible);
  EXPECT_FALSE(g->TimeLabels[1]->visible);
  EXPECT_FALSE(g->Row->visible);
  EXPECT_EQ(g->Navigator, app_a_->navigator);
  ASSERT_NE(g->InfoRegion, nullptr);
  EXPECT_FALSE(g->InfoRegion->visible) << "made hidden";
  // The region reads the signal only while shown, so its timer must still be off here.
  EXPECT_EQ(g->InfoRegion->SignalTimer->enabled, 0);
  EXPECT_EQ(text(g->InfoRegion->VideoText->String), "HD1080i");
  EXPECT_EQ(text(g->InfoRegion->AudioText->String), "Stereo");
  // The info text is the event's description followed by its details in brackets. "Movie", which
  // is set up without the trailing fields of "News", gets only "[Digital]".
  EXPECT_EQ(text(g->InfoRegion->Description->Text->String), "The evening news. [TV-PG-DLV, English-C8+, CC, Digital]");
  ASSERT_NE(g->TimeBanner, nullptr);
  EXPECT_TRUE(g->TimeBanner->visible);
  EXPECT_EQ(g->TimeBanner->RefreshTimer->enabled, 1);
  EXPECT_EQ(text(g->TimeBanner->Date), "Sat Dec 19 8:30 PM");
  EXPECT_EQ(g->InactivityTimer->enabled, 1);
}

// The division drops the fraction: 45 x 182 / 30 = 273, but 89 x 182 / 30 = 539.9 gives 539. From
// 90 minutes on the width stays at the full row's 546. A length of -1 also gives 546, because as
// an unsigned number it is far above 90.
TEST_F(SurfGuide, CellWidthsFollowTheLengthsBelowNinetyMinutes) {
  const struct {
    int32_t minutes, width;
  } cases[] = {{45, 273}, {30, 182}, {15, 91}, {89, 539}, {90, 546}, {120, 546}, {0, 0}, {-1, 546}};
  for (const auto& c : cases) EXPECT_EQ(Guide::ChannelRowItem_Width(c.minutes), c.width) << c.minutes;
}

// The row arranged from entry 0 over three events of the given lengths (the
// row's list operations run on a data source of three entries).
struct Layout {
  // The number of entries matters as well as their lengths: with exactly two, each cell gets half
  // the row.
  std::vector<int32_t> minutes;
  int32_t first, second, third;  // widths; 0 for a hidden cell
  // Left edges in the row's own coordinates, where the first cell starts at 10; 0 stands for a
  // hidden cell.
  int32_t second_edge, third_edge;
};

// Each cell starts where the one before it ends. With 15, 15 and 30 minutes the first runs from 10
// to 101, the second from 101 to 192, and the third starts at 192, left of the limit of 365, so
// all three show. With 45, 30 and 30 the third would start at 283 + 182 = 465 and is hidden.
TEST_F(SurfGuide, TheRowPlacesEachCellAfterTheOtherAndHidesThoseThatStartTooFarRight) {
  const Layout layouts[] = {
      {{45, 30, 30}, 273, 182, 0, 283, 0},  // the third would start at 465
      {{90, 30, 30}, 546, 0, 0, 0, 0},      // the second would start at 556
      {{30, 30, 30}, 182, 182, 0, 192, 0},  // the third would start at 374, not left of 365
      {{15, 15, 30}, 91, 91, 182, 101, 192},
      {{45, 60}, 273, 273, 0, 283, 0},  // two entries: 273 each whatever their lengths
  };
  for (const Layout& l : layouts) {
    guidetest::back_to_back(l.minutes, "P");
    Guide::SurfGuideMain* g = open();
    ASSERT_NE(g, nullptr);
    // The source must hold the new entries before Reload, which binds the cells from the source's
    // position on and then arranges them.
    ASSERT_TRUE(guidetest::hold_events(g->Source, 10, 1, 3)) << "every event as the row's entries";
    g->Row->Reload();
    Guide::ChannelRowItem** c = g->Row->Cells;
    const std::string name = std::to_string(l.minutes[0]) + "/" + std::to_string(l.minutes[1]);
    EXPECT_EQ(kit_view_width(c[0]), l.first) << name;
    EXPECT_EQ(c[0]->bounds.x1, 10) << name;
    EXPECT_EQ(c[1]->visible != 0, l.second != 0) << name;
    if (l.second) {
      EXPECT_EQ(kit_view_width(c[1]), l.second) << name;
    }
    // This holds for a hidden second cell too: after a 90-minute programme its bounds start at 10
    // + 546 = 556, although SecondEdge reads 0.
    EXPECT_EQ(c[1]->bounds.x1, c[0]->bounds.x2) << name;
    EXPECT_EQ(c[2]->visible != 0, l.third != 0) << name;
    if (l.third) {
      EXPECT_EQ(kit_view_width(c[2]), l.third) << name;
    }
    EXPECT_EQ(g->Row->SecondEdge, l.second_edge) << name;
    EXPECT_EQ(g->Row->ThirdEdge, l.third_edge) << name;
    // Each layout needs a guide of its own. With one still up, the next INFO key would show its
    // info region instead of opening another.
    g->Close();
    kit_pass();
    ASSERT_EQ(guide(), nullptr);
  }
}

// Walks the list of two entries to its end and back. Right swaps the button for the row at entry
// 1, and a further Right has nowhere to go. The first Left moves the row to entry 0, the second
// brings the button back, and only the third closes the guide.
TEST_F(SurfGuide, RightOpensTheRowOnTheNextProgrammeAndLeftWalksBackThenCloses) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  key(kKeyRight);
  EXPECT_TRUE(g->Row->visible);
  EXPECT_FALSE(g->ChannelButton->visible);
  EXPECT_TRUE(g->Row->focused);
  EXPECT_EQ(g->Source->Position, 1) << "the row starts with the programme after the current one";
  EXPECT_EQ(text(g->Row->Cells[0]->Caption), "Movie");
  EXPECT_TRUE(g->Row->Cells[0]->focused);
  // By its own 90 minutes "Movie" would fill all 546 pixels; the rule for two entries overrides
  // the length, even with the row standing on the last one.
  EXPECT_EQ(kit_view_width(g->Row->Cells[0]), 273) << "two entries: 273 each";
  EXPECT_EQ(kit_view_width(g->Row->Cells[1]), 273);
  EXPECT_EQ(text(g->TimeLabels[0]->String), "8:45") << "the focused cell's start";
  EXPECT_EQ(text(g->InfoRegion->Description->Text->String), "A long film. [Digital]");
  key(kKeyRight);
  EXPECT_EQ(g->Source->Position, 1) << "the last entry";
  key(kKeyLeft);
  EXPECT_EQ(g->Source->Position, 0);
  EXPECT_TRUE(g->Row->visible) << "the row moved back one entry";
  EXPECT_EQ(text(g->Row->Cells[0]->Caption), "News");
  EXPECT_EQ(text(g->TimeLabels[0]->String), "8:00");
  key(kKeyLeft);
  EXPECT_TRUE(g->ChannelButton->visible) << "at the first entry: back to the button";
  EXPECT_TRUE(g->ChannelButton->focused);
  EXPECT_FALSE(g->Row->visible);
  EXPECT_FALSE(g->TimeLabels[1]->visible);
  EXPECT_FALSE(g->Separators[1]->visible);
  EXPECT_EQ(guide(), g);
  // Taken before the key that closes the guide, since afterwards its source can no longer be
  // asked.
  const uint32_t handle = g->Source->Handle;
  key(kKeyLeft);  // LEFT at the first entry with the button
  expect_closed(g, handle, "left at the first entry");
}

// An empty event list still yields one entry, "No Information". With nothing after it the button
// has no right arrow and Right must leave the button focused.
TEST_F(SurfGuide, AChannelWithoutEventsHasOneEntryRightDoesNothingAndLeftCloses) {
  g_db.events.clear();
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Source->Count, 1);
  EXPECT_EQ(text(g->ChannelButton->Caption), "No Information");
  EXPECT_EQ(g->ChannelButton->RightArrow, 0);
  key(kKeyRight);
  EXPECT_TRUE(g->ChannelButton->focused);
  EXPECT_FALSE(g->Row->visible);
  key(kKeyLeft);
  expect_closed(g, 0, "left with one entry");
}

TEST_F(SurfGuide, OneProgrammeBegunOpensTheRowOnTheHourOfNoInformationAfterIt) {
  // The programme ends at 20:10 plus 50 minutes, 21:00. The entry that fills the time after it
  // therefore starts there, and its label reads 21 - 12 = "9:00".
  g_db.events = {{20, 10, 50 * 60, "Quiz", "Questions."}};
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Source->Count, 2);
  EXPECT_EQ(text(g->ChannelButton->Caption), "Quiz");
  EXPECT_EQ(g->ChannelButton->RightArrow, 1);
  key(kKeyRight);
  EXPECT_EQ(text(g->Row->Cells[0]->Caption), "No Information");
  EXPECT_EQ(text(g->TimeLabels[0]->String), "9:00");
}

// The two waits of 15 s make 30 s since opening, so the guide is still up only because the Up key
// between them started the 20 s again. Later the channel entry stops the count, and its end starts
// it afresh.
TEST_F(SurfGuide, TheGuideClosesTwentySecondsAfterTheLastKeyAndADigitStopsTheCount) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  run_ms(15000);
  key(kKeyUp);  // the info region opens; the 20 s count again
  EXPECT_TRUE(g->InfoRegion->visible);
  run_ms(15000);
  ASSERT_EQ(guide(), g) << "still open 15 s after the key";
  key(kKeyDigit2);  // a digit: the entry opens and the count stops
  ASSERT_NE(g->Entry, nullptr);
  // kSurfEntryBounds supplies only the place: it is 190 - 50 = 140 pixels wide, while the entry
  // stays at 150.
  EXPECT_EQ(g->Entry->bounds.x1, 50);
  EXPECT_EQ(g->Entry->bounds.y1, 460);
  EXPECT_EQ(kit_view_width(g->Entry), 150) << "the entry keeps its own size";
  EXPECT_EQ(g->Entry->Navigator, app_a_->navigator);
  EXPECT_EQ(g->InactivityTimer->enabled, 0) << "no time-out while the entry is open";
  EXPECT_EQ(text(g->Entry->Field->Entry()), "2");
  key(kKeyRight);  // right, OK and the digits go to the entry while it is open
  key(kKeyDigit3);
  EXPECT_EQ(text(g->Entry->Field->Entry()), "23");
  EXPECT_EQ(guide(), g);
  run_ms(3500);  // the entry's own time-out: it tunes and closes; the guide stays
  EXPECT_EQ(g->Entry, nullptr);
  ASSERT_EQ(guide(), g);
  EXPECT_EQ(g->InactivityTimer->enabled, 1) << "counting again once the entry is done";
  const uint32_t handle = g->Source->Handle;
  // Just over the 20,000 ms of the inactivity timer, which was already running again before this
  // wait began.
  run_ms(20100);
  expect_closed(g, handle, "20 s without a key");
}

TEST_F(SurfGuide, OkShowsTheInfoRegionThenClosesAndUpDownScrollIt) {
  // Five words of 40 letters make a text taller than the description field. Without that there
  // would be nothing to scroll and both indicators would stay hidden.
  g_db.events[0].description = std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z') + " " +
                               std::string(40, 'w') + " " + std::string(40, 'v');
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  Guide::SurfGuideInfoRegion* r = g->InfoRegion;
  // Clears the journal so that the signal reads counted below are those that follow the OK key.
  steps::clear();
  key(kKeyEnter);  // OK on the button: the toggle shows the region
  EXPECT_TRUE(r->visible);
  EXPECT_EQ(r->SignalTimer->enabled, 1);
  EXPECT_GE(steps::count("TMW_GetSignalQuality"), 1u) << "an immediate signal update";
  EXPECT_EQ(r->Level, 7);
  EXPECT_EQ(r->Meter->Bitmap, &kSkinSignalStrong);
  ASSERT_GT(kit_text_form_max_scroll(r->Description), 0) << "a description longer than the field";
  EXPECT_FALSE(r->ScrollBar->Up->visible);
  EXPECT_TRUE(r->ScrollBar->Down->visible);
  key(kKeyDown);
  EXPECT_GT(kit_text_form_position(r->Description), 0) << "down scrolls the description";
  EXPECT_TRUE(r->ScrollBar->Up->visible);
  key(kKeyUp);
  EXPECT_EQ(kit_text_form_position(r->Description), 0);
  // Moves the text off its first line, so that the return to position 0 below is the work of the
  // new data.
  key(kKeyDown);
  g->UpdateInfoRegion();  // new data while shown: back to the first line
  EXPECT_EQ(kit_text_form_position(r->Description), 0);
  EXPECT_EQ(guide(), g);
  const uint32_t handle = g->Source->Handle;
  key(kKeyEnter);  // OK with the region shown closes
  expect_closed(g, handle, "OK with the info region shown");
}

// The bars are quality x 7 / 100 with the fraction dropped. 57 gives 399 / 100 = 3 on the weak
// strip and 58 gives 406 / 100 = 4 on the strong one. 10 gives 0, raised to 1, and 150 gives 10,
// held at 7. The last case has a quality of 100 but a failing answer, which counts as 0.
TEST_F(SurfGuide, TheMeterShowsTheQualityInBarsOnTwoStripsAndOneBarForAFailedRead) {
  const struct {
    uint32_t quality;
    int32_t answer;
    int32_t bars;
    const GenBitmapResource* strip;
  } cases[] = {{100, 0, 7, &kSkinSignalStrong}, {57, 0, 3, &kSkinSignalWeak}, {58, 0, 4, &kSkinSignalStrong},
               {10, 0, 1, &kSkinSignalWeak},    {0, 0, 1, &kSkinSignalWeak},  {150, 0, 7, &kSkinSignalStrong},
               {100, 5, 1, &kSkinSignalWeak}};
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  // The region has to be shown first, because its signal timer is stopped while it is hidden.
  key(kKeyUp);
  Guide::SurfGuideInfoRegion* r = g->InfoRegion;
  ASSERT_TRUE(r->visible);
  for (const auto& c : cases) {
    g_db.quality = c.quality;
    g_db.quality_answer = c.answer;
    const uint64_t reads = steps::count("TMW_GetSignalQuality");
    run_ms(1000);  // the signal timer's second
    // Exactly one read per second: the values checked next come from that one reading of the
    // case's quality.
    EXPECT_EQ(steps::count("TMW_GetSignalQuality"), reads + 1) << c.quality;
    EXPECT_EQ(r->Level, c.bars) << c.quality << " answer " << c.answer;
    EXPECT_EQ(r->Meter->Frame, c.bars) << c.quality;
    EXPECT_EQ(r->Meter->Bitmap, c.strip) << c.quality;
    EXPECT_EQ(Guide::InfoRegion_SignalBars(c.answer ? 0 : c.quality).bars, c.bars);
    key(kKeyUp);  // keeps the guide open
  }
}

// The first Down only opens the region; the later Down and Up reach the description, which fits
// its field and stays at position 0. The guide uses up these keys all the same and does not close
// on them.
TEST_F(SurfGuide, AShortDescriptionHidesBothIndicatorsAndTheKeysChangeNothing) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  key(kKeyDown);
  Guide::SurfGuideInfoRegion* r = g->InfoRegion;
  ASSERT_TRUE(r->visible);
  EXPECT_FALSE(r->ScrollBar->Up->visible);
  EXPECT_FALSE(r->ScrollBar->Down->visible);
  key(kKeyDown);
  key(kKeyUp);
  EXPECT_EQ(kit_text_form_position(r->Description), 0);
  EXPECT_FALSE(r->ScrollBar->Down->visible);
  r->ScrollBar->UpdateIndicators(3, 10, 0);
  EXPECT_FALSE(r->ScrollBar->Up->visible) << "no total: both hidden";
  // Up shows because position 3 is past the start, Down because 3 is less than 20 - 10 = 10, the
  // last position.
  r->ScrollBar->UpdateIndicators(3, 10, 20);
  EXPECT_TRUE(r->ScrollBar->Up->visible);
  EXPECT_TRUE(r->ScrollBar->Down->visible);
  EXPECT_EQ(r->ScrollBar->Down->bounds.y2, kit_view_height(r->ScrollBar)) << "kept at the bottom edge";
}

// Counts middleware reads in three phases: none in 5 s while hidden, at least three in 3 s while
// shown, and no more after SetVisible(0), which must stop the timer.
TEST_F(SurfGuide, WhileHiddenTheInfoRegionReadsNoSignal) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  steps::clear();
  run_ms(5000);
  EXPECT_EQ(steps::count("TMW_GetSignalQuality"), 0u);
  key(kKeyUp);
  run_ms(3000);
  EXPECT_GE(steps::count("TMW_GetSignalQuality"), 3u);
  g->InfoRegion->SetVisible(0);
  const uint64_t reads = steps::count("TMW_GetSignalQuality");
  run_ms(3000);
  EXPECT_EQ(steps::count("TMW_GetSignalQuality"), reads);
}

TEST_F(SurfGuide, ChannelUpGoesToTheMainScreenAndTheObserverRefreshesUnlessTheStatusIsBusy) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  key(kKeyChannelUp);
  EXPECT_EQ(guide(), g) << "the guide stays";
  EXPECT_EQ(guidatatest::g_mw.current[0][1], 2) << "the main screen changed the channel";
  // Taken after the channel key, so that only queries caused by the channel events below are
  // counted.
  const int queries = g_db.queries;
  // Either of the two bits alone holds the refresh back, and so do both together (0x90). The
  // number stays at 10.1 although the current channel is already 10.2.
  for (uint32_t busy : {0x10u, 0x80u, 0x90u}) {
    channel_event(10, 2, busy);
    EXPECT_EQ(g_db.queries, queries) << "status " << busy << " suppresses the refresh";
    EXPECT_EQ(text(g->NumberText->String), "10.1");
  }
  channel_event(10, 2, 0);
  EXPECT_GT(g_db.queries, queries);
  EXPECT_EQ(g_db.last_minor, 2);
  EXPECT_EQ(text(g->NumberText->String), "10.2");
  EXPECT_EQ(text(g->NameText->String), "KOVA-2");
  EXPECT_EQ(guide(), g);
}

// With 0.0 as the current channel the number is empty and the meter, its caption and both labels
// are hidden. Analogue channel 3 is in the channel map: it shows its number, and its meter is
// visible.
TEST_F(SurfGuide, AnAnalogueOrUnknownChannelHidesTheSignalAndLabels) {
  guidatatest::g_mw.current[0][0] = 0;
  guidatatest::g_mw.current[0][1] = 0;
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(text(g->NumberText->String), "");
  EXPECT_FALSE(g->InfoRegion->Meter->visible);
  EXPECT_FALSE(g->InfoRegion->SignalCaption->visible);
  EXPECT_FALSE(g->InfoRegion->VideoText->visible);
  EXPECT_FALSE(g->InfoRegion->AudioText->visible);
  // Closes the first guide, since the channel set below is to be read by a newly opened one.
  key(kKeyClear);
  kit_pass();
  guidatatest::g_mw.current[0][0] = 3;
  guidatatest::g_mw.current[0][1] = -2;
  g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(text(g->NumberText->String), "3") << "an analogue number without a minor";
  EXPECT_TRUE(g->InfoRegion->Meter->visible);
}

TEST_F(SurfGuide, EveryOtherKeyClosesItAndStillReachesTheMainScreen) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  uint32_t handle = g->Source->Handle;
  key(kKeyMenu);  // MENU
  expect_closed(g, handle, "menu");
  EXPECT_NE(app_a_->menuSystem, nullptr) << "the key went on to the main screen";
  // A second MENU before INFO, as the first one left the menu up on the main screen.
  key(kKeyMenu);
  kit_pass();
  g = open();
  ASSERT_NE(g, nullptr);
  // The second guide holds an event list of its own, so the handle is read again.
  handle = g->Source->Handle;
  auto* e = static_cast<Events::RatingRegionUpdateEvent*>(kit_new(&Events::RatingRegionUpdateEventClass, nullptr));
  e->Region = 4;
  dispatch(e);
  EXPECT_EQ(guide(), g) << "region 4 leaves it";
  e = static_cast<Events::RatingRegionUpdateEvent*>(kit_new(&Events::RatingRegionUpdateEventClass, nullptr));
  // Of the two regions sent, 4 leaves the guide open and 5 closes it with the same clean-up as a
  // key.
  e->Region = 5;
  dispatch(e);
  expect_closed(g, handle, "rating region 5");
}

TEST_F(SurfGuide, TheBannerKeysWithTheGuideUpShowItsInfoRegion) {
  Guide::SurfGuideMain* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->InfoRegion->visible);
  // The event goes straight to the main screen's handler, because a key sent in the usual way
  // would meet the guide first, the top modal view.
  MainApp::ActiveApp::HandleEvent(app_a_, [] {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = kKeyInfo;
    k->Down = 1;
    return k;
  }());
  kit_pass();
  EXPECT_TRUE(g->InfoRegion->visible);
  EXPECT_EQ(guide(), g) << "no second guide";
}

}  // namespace
