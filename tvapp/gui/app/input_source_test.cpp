// Sources and windows on the kit's board, the middleware's source entries
// standing in (gui_app_testing.h): the tuner's window, a type no source
// has, setters that send only a change, the dual-window mode as the
// middleware reports it, and the shared acquired status with its change
// signal.
#include "tvapp/gui/app/input_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_app_testing.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using guiapptest::g_sources;

// Each test starts from the same four sources, an empty step journal and a fresh InputSource
// registered as a root. Tests change g_sources to play the middleware, call src_, then read the
// journal to see which middleware calls went out and with which words.
class Sources : public kittest::KitBoard {
 protected:
  void SetUp() override {
    kittest::KitBoard::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the board is used.
    if (HasFatalFailure()) return;
    steps::clear();
    // Four sources: the tuner, an external input, component, photos.
    g_sources = {};
    g_sources.count = 4;
    // The position in this list is the source number that the setters and searches use: type 1,
    // the tuner, is source 0 and type 3 is source 2.
    g_sources.types = {1, 5, 3, 7};
    src_ = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
    ASSERT_NE(src_, nullptr);
    ASSERT_EQ(kit_add_root(src_), 0);
  }
  void TearDown() override {
    // g_sources is shared by the tests, so nothing a test set may stay behind.
    g_sources = {};
    kittest::KitBoard::TearDown();
  }
  Structures::InputSource* src_ = nullptr;
};

TEST_F(Sources, WithTheTunerInThePipWindowAndAnExternalMainInputTheTunersWindowIsOne) {
  g_sources.current = 2;  // component in the main window
  g_sources.pip = 0;      // the tuner in the PIP window
  EXPECT_EQ(src_->FindTVWindow(), 1);
  EXPECT_FALSE(src_->IsMainSourceTV());
  EXPECT_TRUE(src_->IsPIPSourceTV());
  // No setter was called: the queries above stored what the middleware reported in both fields.
  EXPECT_EQ(src_->MainSource, 2);
  EXPECT_EQ(src_->PipSource, 0);
  // The PIP window still has source 0 as well, so with the tuner in both windows the main window
  // wins.
  g_sources.current = 0;
  EXPECT_EQ(src_->FindTVWindow(), 0);
  g_sources.current = 1;
  // Sources 1 and 3 have the types 5 and 7, so neither window shows the tuner and the answer is
  // -1.
  g_sources.pip = 3;
  EXPECT_EQ(src_->FindTVWindow(), -1);
}

TEST_F(Sources, ATypeNoSourceHasAnswersTheSourceCountAndSaysSo) {
  // A failed search answers the count, 4, which is one past the last source number, 3.
  std::string out = guitest::printed([&] { EXPECT_EQ(Structures::InputSource::FindSourceByType(src_, 8), 4); });
  EXPECT_NE(out.find("\n Can find target source type 8!!!!!"), std::string::npos) << out;
  EXPECT_NE(out.find("Called TMW_GetSourceType with 3 and got back 7\n"), std::string::npos) << out;
  EXPECT_EQ(steps::count("TMW_GetSourceType"), 4u) << "every source asked once";
  // The journal is emptied so that the count below covers the next search alone: sources 0, 1 and
  // 2 are asked, and 2 matches.
  steps::clear();
  EXPECT_EQ(Structures::InputSource::FindSourceByType(src_, 3), 2) << "the first source of the type";
  EXPECT_EQ(steps::count("TMW_GetSourceType"), 3u) << "the search stops there";
  EXPECT_EQ(Structures::InputSource::FindTVSource(src_), 0);
  steps::clear();
  // Type 0 is turned down before the search with -1, unlike an unknown type, which answers the
  // count.
  EXPECT_EQ(Structures::InputSource::FindSourceByType(src_, 0), -1);
  EXPECT_EQ(steps::count(), 0u) << "type 0 asks nothing";
  g_sources.count = 0;
  EXPECT_EQ(Structures::InputSource::FindSourceByType(src_, 1), 0) << "no sources at all";
  // The missing type goes to the setter unchecked: a request for source 4.
  g_sources.count = 4;
  g_sources.current = 2;
  // This stores source 2 first, so the request for 4 is a change and is sent.
  src_->UpdateMainSource();
  src_->SetMainSource(Structures::InputSource::FindSourceByType(src_, 8));
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetSource", &e));
  // The first word is the window, 0 for the main one, and the second is the source.
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 2), (std::vector<uint32_t>{0, 4}));
}

TEST_F(Sources, ASetterSendsOnlyAChangeAndKeepsARefusedSource) {
  g_sources.current = 2;
  // The setter compares with the stored source, so the store is brought in line with the
  // middleware first.
  EXPECT_EQ(src_->UpdateMainSource(), 2);
  steps::clear();
  src_->SetMainSource(2);
  EXPECT_EQ(steps::count(), 0u) << "the stored source calls nothing";
  // From here on the middleware answers 16 to each source change, which the setter takes as a
  // refusal.
  steps::answer("TMW_SetSource", 16);
  const std::string out = guitest::printed([&] { src_->SetMainSource(3); });
  EXPECT_EQ(steps::count("TMW_SetSource"), 1u);
  EXPECT_NE(out.find("window 0"), std::string::npos) << out;
  EXPECT_EQ(src_->MainSource, 3) << "stored though the middleware refused it";
  src_->SetMainSource(3);
  EXPECT_EQ(steps::count("TMW_SetSource"), 1u) << "not sent again";
  src_->SetPIPSource(1);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetSource", &e));
  // The PIP window is window 1, so the words are window 1 and source 1.
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 2), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(src_->PipSource, 1);
  // Selecting the tuner sets the main window to the tuner's source.
  steps::clear();
  steps::answer("TMW_SetSource", 0);
  // Type 7 is in the main window, so selecting the tuner is a change to source 0.
  g_sources.current = 3;
  src_->SelectTVSource();
  ASSERT_TRUE(steps::last("TMW_SetSource", &e));
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 2), (std::vector<uint32_t>{0, 0}));
  g_sources.current = 0;
  steps::clear();
  src_->SelectTVSource();
  EXPECT_EQ(steps::count("TMW_SetSource"), 0u) << "the main window shows the tuner already";
}

TEST_F(Sources, MiddlewareFailuresAreLoggedAndNeutral) {
  steps::answer("TMW_GetNumSources", 4);
  steps::answer("TMW_GetCurrentSource", 4);
  std::string out = guitest::printed([&] {
    EXPECT_EQ(Structures::InputSource::GetNumSources(src_), 0);
    EXPECT_EQ(Structures::InputSource::GetCurrentSource(src_, 1), 0);
    EXPECT_EQ(Structures::InputSource::GetSourceType(src_, 9), 0u);
  });
  EXPECT_NE(out.find("\n TMW_GetNumSources returns error!"), std::string::npos) << out;
  EXPECT_NE(out.find("\n TMW_GetSourceType of 9 returns error!"), std::string::npos) << out;
  EXPECT_NE(out.find("window 1"), std::string::npos) << out;
  steps::answer("TMW_GetSourceAvailability", 4);
  EXPECT_FALSE(Structures::InputSource::IsSourceAvailable(src_, 0, 1)) << "a failed query is false";
  steps::clear();
  g_sources.available = 0;
  EXPECT_FALSE(Structures::InputSource::IsSourceAvailable(src_, 1, 2));
  g_sources.available = 1;
  EXPECT_TRUE(Structures::InputSource::IsSourceAvailable(src_, 1, 2));
}

TEST_F(Sources, TheDualWindowFollowsTheMiddlewareWhileItAnswers) {
  g_sources.dual = 1;
  EXPECT_TRUE(src_->IsDualWindowOn()) << "the middleware's mode, not DualMode";
  // Asking for the mode does not store it: DualMode is still 0, which is why the failed query
  // below answers false.
  EXPECT_EQ(src_->DualMode, 0);
  steps::answer("TMW_GetDualWindow", 1);
  EXPECT_FALSE(src_->IsDualWindowOn()) << "DualMode when the query fails";
  steps::clear();
  src_->SetDualWindow(2);
  EXPECT_EQ(src_->DualMode, 2);
  g_sources.dual_refused = 14;
  const std::string out = guitest::printed([&] { src_->SetDualWindow(1); });
  EXPECT_EQ(src_->DualMode, 2) << "a refused mode is not kept";
  EXPECT_NE(out.find("error 14"), std::string::npos) << out;
  g_sources.dual_refused = 0;
  src_->SetDualWindowFlag(1);
  EXPECT_EQ(src_->DualFlag, 1);
  // The two calls are the accepted mode 2 and the refused mode 1 above.
  EXPECT_EQ(steps::count("TMW_SetDualWindow"), 2u) << "flag 1 sets no mode";
  src_->SetDualWindowFlag(0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetDualWindow", &e));
  EXPECT_EQ(e.words[0], 0u) << "flag 0 turns the dual window off";
  EXPECT_EQ(src_->DualMode, 0);
}

// An observer counting the change signals it is posted.
int g_changes = 0;
// The sender is compared, so signals from other objects do not count.
void count_change(XObject*, XObject* sender) {
  if (sender == Structures::AcquiredStatus::Shared()) ++g_changes;
}

TEST_F(Sources, AcquiredStatusesTellClearAndSetApartPerWindow) {
  Structures::AcquiredStatus* a = Structures::AcquiredStatus::Shared();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, Structures::AcquiredStatus::Shared()) << "one record for the GUI";
  EXPECT_EQ(a->Major, -1);
  EXPECT_EQ(a->Minor, -1);
  // 0 and 16 are clear, and 1, 2 and 3 are set. 18 is neither, although its low four bits are 2,
  // so the set test takes more than those bits into account.
  struct Case {
    int32_t status;
    bool clear, set;
  } cases[] = {{0, true, false}, {16, true, false}, {18, false, false}, {1, false, true},
               {2, false, true}, {3, false, true},  {4, false, false},  {129, false, false}};
  for (const Case& c : cases) {
    a->Status = c.status;
    // SetWindow files the current Status under the given window, here the second one, whose value
    // the queries with true read back.
    a->SetWindow(1);
    EXPECT_EQ(a->GetStatus(true), c.status);
    EXPECT_EQ(a->IsStatusClear(true), c.clear) << c.status;
    EXPECT_EQ(a->IsStatusSet(true), c.set) << c.status;
  }
  a->Status = 7;
  a->SetWindow(0);
  EXPECT_EQ(a->MainStatus, 7);
  // 129 is the last status of the loop, filed under window 1; setting window 0 must not touch it.
  EXPECT_EQ(a->PipStatus, 129) << "the other window's stays";
}

TEST_F(Sources, SelectingAWindowMakesItsOwnStatusCurrentAndTellsTheObservers) {
  Structures::AcquiredStatus* a = Structures::AcquiredStatus::Shared();
  g_changes = 0;
  kit_attach_observer(kit_slot(src_, count_change), a);
  // Window 0 acquired its channel, then the second window lost its source.
  auto* channel = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
  channel->Window = 0;
  channel->Status = 0;
  channel->Channel.Major = 10;
  channel->Channel.Minor = 1;
  EXPECT_TRUE(a->Record(channel));
  auto* source = static_cast<Events::SourceAcquiredEvent*>(kit_new(&Events::SourceAcquiredEventClass, nullptr));
  source->Window = 1;
  source->Source = 3;
  source->Status = 18;
  EXPECT_TRUE(a->Record(source));
  // An event of another kind is not recorded, and Record says so with false.
  EXPECT_FALSE(a->Record(kit_new(&Events::MediaInsertedEventClass, nullptr)));
  // The channel numbers come from the first event; the source event leaves them as they were.
  EXPECT_EQ(a->Major, 10);
  EXPECT_EQ(a->Minor, 1);
  EXPECT_EQ(a->Source, 3);
  EXPECT_EQ(a->Status, 18);
  // The window of the last recorded event is the current one.
  EXPECT_EQ(a->Window, 1);
  kit_deliver_signals();
  EXPECT_EQ(g_changes, 1) << "both records posted before one delivery: one signal";
  // Selecting the main window brings back the main window's own status,
  // not the second window's last one.
  a->SelectWindow(0);
  EXPECT_EQ(a->Window, 0);
  EXPECT_EQ(a->Status, 0);
  EXPECT_EQ(a->MainStatus, 0);
  EXPECT_EQ(a->PipStatus, 18);
  kit_deliver_signals();
  // Selecting a window posts a change too, though no event was recorded.
  EXPECT_EQ(g_changes, 2);
  // A channel event for no channel with reason 2 records 129.
  channel->Status = 2;
  channel->Channel.Major = -2;
  channel->Channel.Minor = -2;
  a->Record(channel);
  EXPECT_EQ(a->MainStatus, kStatusNoChannel);
  channel->Channel.Major = 5;
  // Minor is still -2 here, yet the status stays 2 because Major is 5.
  a->Record(channel);
  EXPECT_EQ(a->MainStatus, 2) << "only both numbers negative";
  // The slot refers to this test's src_, so it is taken off the shared record before the test
  // ends.
  kit_detach_observer(kit_slot(src_, count_change), a);
  kit_collect();
}

}  // namespace
