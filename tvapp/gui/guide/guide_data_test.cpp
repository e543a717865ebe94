// The guide's data layer on the middleware's own guide entries: the events
// around now with their placeholder, the scroll, and the labels.
#include "tvapp/gui/guide/guide_data.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/guide/guide_board_testing.h"

namespace {

using guidetest::g_db;

// Sets the fake programme database and window state to a case, runs the data source or a label
// function on it, and compares the answers, the list handle and the last query that reached the
// database. The fixture keeps one fresh data source and the channel 10.1 alive as roots and gives
// the held list back at the end. The first DataSource_SetChannel of a test loads the list, so the
// event tests fill g_db.events before it. The expected times fit a clock at 20:30. Texts are
// compared through a helper that narrows each unit to one char, which suits the ASCII labels here.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class GuideData : public guidetest::GuideBoard {
 protected:
  void SetUp() override {
    guidetest::GuideBoard::SetUp();
    source_ = static_cast<Guide::DataSource*>(kit_new(&Guide::DataSourceClass, nullptr));
    channel_ = static_cast<Structures::TMW_VIRTUAL_CHANNEL*>(kit_new(&Structures::TMW_VIRTUAL_CHANNELClass, nullptr));
    channel_->Major = 10;
    channel_->Minor = 1;
    // Both objects are collected ones held only by this fixture's plain pointers, so they are
    // registered as roots to survive a collection during a test.
    kit_add_root(source_);
    kit_add_root(channel_);
  }
  void TearDown() override {
    // The list goes back while the source is still a root and before the base board is taken down.
    DataSource_Release(source_);
    kit_remove_root(source_);
    kit_remove_root(channel_);
    guidetest::GuideBoard::TearDown();
  }
  Guide::DataSource* source_ = nullptr;
  Structures::TMW_VIRTUAL_CHANNEL* channel_ = nullptr;
};

TEST_F(GuideData, NoEventLeavesOnePlaceholderWithTheChannelsRatings) {
  g_db.on_air_us = 0x30000000;
  g_db.on_air_canadian = 0xF3;
  g_db.on_air_captions = 1;
  // The count of 1 is the placeholder alone; its ratings and flag come from the on-air values set
  // above.
  EXPECT_EQ(DataSource_SetChannel(source_, channel_), 1);
  EXPECT_EQ(g_db.last_major, 10);
  EXPECT_EQ(g_db.last_minor, 1);
  EXPECT_EQ(g_db.last_max, 2) << "the initial count of 4 asks for two events";
  EXPECT_EQ(source_->Handle, 0u) << "the empty list is released";
  Guide::EventInfo* e = DataSource_GetCurrentEvent(source_);
  ASSERT_EQ(e, source_->Placeholder);
  EXPECT_EQ(e->Duration, -1);
  EXPECT_EQ(e->USRating, 0x30000000u);
  EXPECT_EQ(e->CanadianRating, 0xF3u);
  EXPECT_EQ(e->Flag, 1);
  EXPECT_EQ(utf8(e->Title), "No Information");
  EXPECT_EQ(DataSource_SetChannel(source_, channel_), 1) << "the same channel: no load";
  EXPECT_EQ(g_db.queries, 1);
  DataSource_Load(source_);
  EXPECT_EQ(g_db.last_max, 1) << "after a count of 1 it asks for one";
}

TEST_F(GuideData, ARefusedListOrChannelReadIsThePlaceholderPath) {
  // The refusal is answered before g_db.events is looked at, so News cannot get through. With the
  // channel read refused as well, the placeholder has no ratings or flag to take over and they
  // stay 0.
  g_db.query_answer = 5;
  g_db.channel_info_answer = 2;
  g_db.events = {{20, 0, 3600, "News"}};
  EXPECT_EQ(DataSource_SetChannel(source_, channel_), 1);
  EXPECT_EQ(source_->Placeholder->Duration, -1);
  EXPECT_EQ(source_->Placeholder->USRating, 0u);
  EXPECT_EQ(source_->Placeholder->Flag, 0);
}

TEST_F(GuideData, OneEventBegunIsFollowedByAnHourOfNoInformation) {
  // Database durations are seconds, EventInfo durations minutes: 50 * 60 becomes 50. Quiz runs
  // from 20:10 to 21:00, so it is still on at 20:30, and the placeholder takes over at its end,
  // 21:00, for 60 minutes. One event and the placeholder make the count of 2.
  g_db.events = {{20, 10, 50 * 60, "Quiz", "Questions", 0x30000000, 0, 1}};
  EXPECT_EQ(DataSource_SetChannel(source_, channel_), 2);
  EXPECT_EQ(source_->PlaceholderFirst, 0);
  Guide::EventInfo* e = DataSource_GetEvent(source_, source_->Handle, 0);
  ASSERT_NE(e, source_->Placeholder);
  EXPECT_EQ(utf8(e->Title), "Quiz");
  EXPECT_EQ(utf8(e->Description), "Questions");
  EXPECT_EQ(e->Duration, 50);
  EXPECT_EQ(e->Start->Hour, 20);
  EXPECT_EQ(e->Start->Minute, 10);
  EXPECT_EQ(e->USRating, 0x30000000u);
  EXPECT_EQ(e->Flag, 1);
  Guide::EventInfo* p = DataSource_GetEvent(source_, source_->Handle, 1);
  ASSERT_EQ(p, source_->Placeholder);
  EXPECT_EQ(p->Start->Hour, 21);
  EXPECT_EQ(p->Start->Minute, 0);
  EXPECT_EQ(p->Duration, 60);
}

TEST_F(GuideData, AFutureFirstEventHasHalfAnHourBeforeIt) {
  // The film starts ten minutes after 20:30, so the placeholder moves to entry 0 and the event to
  // entry 1. The placeholder's 30 minutes are a fixed stretch here, not the ten minutes up to the
  // film.
  g_db.events = {{20, 40, 1800, "Film", ""}};
  EXPECT_EQ(DataSource_SetChannel(source_, channel_), 2);
  EXPECT_EQ(source_->PlaceholderFirst, 1);
  Guide::EventInfo* p = DataSource_GetEvent(source_, source_->Handle, 0);
  ASSERT_EQ(p, source_->Placeholder);
  EXPECT_EQ(p->Start->Hour, 20);
  EXPECT_EQ(p->Start->Minute, 30);
  EXPECT_EQ(p->Duration, 30);
  Guide::EventInfo* e = DataSource_GetEvent(source_, source_->Handle, 1);
  ASSERT_NE(e, source_->Placeholder);
  EXPECT_EQ(utf8(e->Title), "Film");
  EXPECT_EQ(utf8(e->Description), "No Information") << "an empty description";
}

TEST_F(GuideData, TwoEventsOrMoreAreTheCountAndAReloadReleasesTheOldList) {
  g_db.events = {{20, 0, 3600, "A"}, {21, 0, 3600, "B"}, {22, 0, 3600, "C"}};
  EXPECT_EQ(DataSource_SetChannel(source_, channel_), 2);
  const uint32_t first = source_->Handle;
  DataSource_Load(source_);
  uint16_t n = 0;
  // The old handle has to be refused now. This check relies on the reload getting a handle with
  // another number, since a reused one would read the new list.
  EXPECT_NE(TMW_GetEpgEventCount(first, &n), 0) << "the first list was released";
  EXPECT_EQ(TMW_GetEpgEventCount(source_->Handle, &n), 0);
  EXPECT_EQ(n, 2u);
}

TEST_F(GuideData, ScrollMovesByModeAndClamps) {
  const struct {
    // The scroll needs no loaded list, just Count and Position. Worked rows: with count 5, amount
    // -1 in mode 2 goes to 5 - 1 - 1 = 3, and amount 4 to 8, clamped to 4. Mode 7 with amount 0
    // lands on 0. With count 0 the upper bound is -1 and wins over the lower bound 0, so the
    // position becomes -1.
    int32_t count, position, amount, mode, moved, after;
  } cases[] = {
      {2, 0, 5, 1, 1, 1},  {2, 0, -1, 1, 0, 0}, {5, 2, 3, 0, 1, 3},  {5, 2, -9, 0, -2, 0},
      {5, 0, -1, 2, 3, 3}, {5, 1, 4, 2, 3, 4},  {5, 3, 0, 7, -3, 0}, {0, 0, 0, 9, -1, -1},
  };
  for (const auto& c : cases) {
    source_->Count = c.count;
    source_->Position = c.position;
    EXPECT_EQ(DataSource_Scroll(source_, c.amount, c.mode), c.moved) << c.count << " " << c.amount << " " << c.mode;
    EXPECT_EQ(source_->Position, c.after);
  }
}

TEST_F(GuideData, CurrentChannelAndItsRecord) {
  guidatatest::set_map({{10, 1, "KULX", 1, 0, 0, 0, 1}, {3, -2, "Local"}});
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  Structures::TMW_VIRTUAL_CHANNEL* c = DataSource_GetCurrentChannel(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Major, 10);
  EXPECT_EQ(c->Minor, 1);
  Structures::ChannelData* d = DataSource_GetChannelData(c);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(utf8(d->Name), "KULX");
  EXPECT_EQ(d->Digital, 1);
  // No row of the map has major 99, so the lookup finds no record.
  c->Major = 99;
  EXPECT_EQ(DataSource_GetChannelData(c), nullptr);
}

TEST_F(GuideData, RatingLabels) {
  const struct {
    // The word holds one value per hex digit. In 0x31101000 the top digit 3 is TV-PG, and the next
    // four are the flags D, L, S and V, here 1, 1, 0, 1, giving TV-PG-DLV. A flag that does not
    // belong to its rating voids the whole label: D with TV-MA (0x51000000) or V with TV-G
    // (0x20001000). The lowest digit is the film rating; 9 has no text, and a film rating beside a
    // TV rating (0x30000002) gives none either.
    uint32_t word;
    const char* label;  // null: none
  } us[] = {{0x31101000, "TV-PG-DLV"}, {0x51000000, nullptr}, {0x20001000, nullptr},     {0x00000010, nullptr},
            {0x10000000, "TV-None"},   {0x20000000, "TV-G"},  {0x00000210, "TV-Y7-FV"},  {0x00000200, "TV-Y7"},
            {0x00000100, "TV-Y"},      {0x40000000, "TV-14"}, {0x41011000, "TV-14-DSV"}, {0x50111000, "TV-MA-LSV"},
            {0x50001000, "TV-MA-V"},   {0x00000004, "PG-13"}, {0x00000008, "NR"},        {0x00000009, nullptr},
            {0x30000002, nullptr},     {0, nullptr}};
  for (const auto& c : us) {
    Core::String* s = DataSource_GetUSRatingLabel(c.word);
    if (c.label) {
      EXPECT_EQ(utf8(s), c.label) << std::hex << c.word;
    } else {
      EXPECT_EQ(s, nullptr) << std::hex << c.word;
    }
  }
  const struct {
    // One hex digit is 0xF and picks the language, the other is the level: 0xF2 is English level
    // 2, 0x5F French level 5. Levels without a text (0xF7, 0x6F) and words with no 0xF digit
    // (0x00, 0x1E) give no label.
    uint32_t word;
    const char* label;
  } ca[] = {{0xF2, "English-C8+"}, {0x6F, nullptr},    {0xF0, "English-E"},      {0xF6, "English-18+"},
            {0xF7, nullptr},       {0x0F, "French-E"}, {0x5F, "French-18 Ans+"}, {0x2F, "French-8 Ans+"},
            {0x00, nullptr},       {0x1E, nullptr}};
  for (const auto& c : ca) {
    Core::String* s = DataSource_GetCanadianRatingLabel(c.word);
    if (c.label) {
      EXPECT_EQ(utf8(s), c.label) << std::hex << c.word;
    } else {
      EXPECT_EQ(s, nullptr) << std::hex << c.word;
    }
  }
}

TEST_F(GuideData, VideoFormatLabels) {
  const struct {
    // A height of 1088 is labelled 1080. Scan 1 ends the label in i and 2 in p, and 576 lines with
    // scan 2 already get the HD prefix while 480 with scan 1 does not.
    uint32_t width, height, scan;
    const char* label;
  } cases[] = {{1280, 720, 2, "HD720p"}, {1920, 1088, 1, "HD1080i"}, {720, 480, 1, "480i"}, {720, 576, 2, "HD576p"}};
  for (const auto& c : cases) {
    g_db.width = c.width;
    g_db.height = c.height;
    g_db.scan = c.scan;
    EXPECT_EQ(utf8(DataSource_GetVideoFormatLabel(0)), c.label);
  }
  g_db.video_answer = 2;
  EXPECT_EQ(DataSource_GetVideoFormatLabel(0), nullptr) << "a failed read: no label";
}

TEST_F(GuideData, AudioLabelsByMode) {
  g_db.channel_info = 9;  // mode 12
  // Compared as pointers: the answer is the stored table entry itself, not a copy of its text.
  EXPECT_EQ(DataSource_GetAudioLabel(source_, 0), source_->AudioLabels[3]);
  g_db.channel_info = 2;  // mode 5, the text of analogue mode 1
  EXPECT_EQ(utf8(DataSource_GetAudioLabel(source_, 0)), "Stereo");
  // With the service info refused, the label falls back to the decode mode; only when that fails
  // too is entry 3 the answer.
  g_db.audio_answer = 2;
  g_db.decode_mode = 2;
  EXPECT_EQ(utf8(DataSource_GetAudioLabel(source_, 0)), "SAP") << "the analogue decoder's mode";
  g_db.decode_answer = 2;
  EXPECT_EQ(DataSource_GetAudioLabel(source_, 0), source_->AudioLabels[3]) << "both reads failed";
  EXPECT_EQ(utf8(source_->AudioLabels[4]), utf8(source_->AudioLabels[0]));
  EXPECT_EQ(utf8(source_->AudioLabels[5]), utf8(source_->AudioLabels[1]));
}

TEST_F(GuideData, LabelListsAndTheRatingText) {
  EXPECT_EQ(DataSource_GetRatingText(), nullptr) << "the rating cannot be read";
  g_db.rating_answer = 0;
  EXPECT_EQ(DataSource_GetRatingText(), nullptr) << "a rating without entries";
  g_db.rating = {{"Age", "PG"}, {"Violence", "V"}};
  // Every entry ends in a space, the last one too, which is why a space stands before the comma in
  // the info text below.
  EXPECT_EQ(utf8(DataSource_GetRatingText()), "Age:PG Violence:V ");
  auto* e = static_cast<Guide::EventInfo*>(kit_new(&Guide::EventInfoClass, nullptr));
  e->Description = kit_string_c("Story");
  e->USRating = 0x30001000;
  e->CanadianRating = 0xF2;
  e->Flag = 1;
  // The two lists order their labels differently: CC comes ahead of the ratings here and after
  // them in the info text.
  EXPECT_EQ(utf8(DataSource_GuideLabels(e, 1)), "Digital, CC, TV-PG-V, English-C8+, Age:PG Violence:V ");
  EXPECT_EQ(utf8(DataSource_InfoText(e, 0)), "Story [TV-PG-V, English-C8+, Age:PG Violence:V , CC]");
  // The on-air rating is read from the middleware, not from the event, so it has to be emptied
  // separately from the event's own words.
  g_db.rating.clear();
  e->USRating = e->CanadianRating = 0;
  e->Flag = 0;
  EXPECT_EQ(utf8(DataSource_InfoText(e, 0)), "Story") << "nothing to label: no brackets";
  EXPECT_EQ(utf8(DataSource_GuideLabels(e, 0)), "");
  EXPECT_EQ(utf8(DataSource_InfoText(e, 1)), "Story [Digital]");
}

}  // namespace
