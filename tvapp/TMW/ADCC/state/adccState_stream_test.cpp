// The caption stream: service slots (1-8 only), the choice of the services
// shown, slot changes that recreate a service, the display list's order
// and hand-over, the Reset's bounded wait for composition, the rebuild at
// a new layout and the preferences over both instances.
#include <gtest/gtest.h>

#include "tvapp/TMW/ADCC/adcc_testing.h"

namespace {

using adcctest::Captions;
using adcctest::definition;

// Fixture with one started digital instance and its serviceLock held. Unlike a plain hold, the
// lock can be given up within a test, because functions such as SetActiveSlot, SelectService,
// RedrawAll and Stop take it themselves; locked_ records who must release it at the end.
class Stream : public Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    handle_ = open(0, 0);
    ASSERT_EQ(start(handle_, 0), 0);
    inst_ = instance(handle_);
    ASSERT_EQ(adccState_Lock(inst_), 0);
    locked_ = true;
  }
  void TearDown() override {
    if (locked_) adccState_Unlock(inst_);
    Captions::TearDown();
  }
  // A test that locks again afterwards must set locked_ back to true, or TearDown leaves the lock
  // held.
  void unlock() {
    ASSERT_EQ(adccState_Unlock(inst_), 0);
    locked_ = false;
  }
  // Makes a window of 10 x 2 cells. The check is not fatal because a function that returns a value
  // cannot use ASSERT; callers test the pointer where they need it.
  AdccWindow* define(uint32_t service, uint8_t id, uint8_t priority) {
    const AdccWindowDefinition d = definition(id, 9, 1, priority);
    EXPECT_EQ(adccState_DefineWindow(inst_, service, &d), 0);
    return adccStream_GetService(inst_, service)->windows[id];
  }
  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
  bool locked_ = false;
};

// The windows are defined in the order 5, 2, 1, so the expected order cannot come from the
// definitions. The build picks the lowest priority value first and the lowest id among equals: 2,
// then 1, then 5. Each is pushed at the head, which gives 5, 1, 2.
TEST_F(Stream, TheDisplayListPutsTheHighestPriorityOnTop) {
  ASSERT_EQ(inst_->stream->active_slot, 1) << "the selected digital service";
  AdccWindow* w5 = define(1, 5, 3);
  AdccWindow* w2 = define(1, 2, 0);
  AdccWindow* w1 = define(1, 1, 3);
  ASSERT_TRUE(w5 && w2 && w1 && w5->surface && w2->surface && w1->surface);
  const std::vector<PmcmEnvNode*> expected = {&w5->surface->node, &w1->surface->node, &w2->surface->node};
  EXPECT_EQ(adcctest::composition_list(), expected) << "id 5, id 1, id 2 (id 2 drawn last, on top)";
  EXPECT_EQ(adccStream_GetService(inst_, 1)->display_list, expected[0]);
  EXPECT_EQ(last_words("PMCM_SetCompEnv")[1], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(expected[0])));
  for (PmcmEnvNode* n : expected) EXPECT_EQ(n->inEnvironment, 1u);

  // Without line-21 presence the composition keeps what it had.
  inst_->present_608 = 0;
  // With present_608 at 0 the display list is still rebuilt, but neither the release of the old
  // list nor the new head is handed over, so this count must not move.
  const uint64_t handed = steps::count("PMCM_SetCompEnv");
  // The value 7 is picked last and so becomes the new head. The composition still starts at the
  // node of window 5 and therefore sees the same three nodes.
  AdccWindow* w0 = define(1, 0, 7);
  ASSERT_NE(w0, nullptr);
  EXPECT_EQ(steps::count("PMCM_SetCompEnv"), handed);
  EXPECT_EQ(adcctest::composition_list(), expected);
  EXPECT_EQ(adccStream_GetService(inst_, 1)->display_list, &w0->surface->node) << "the lowest priority at the head";
  inst_->present_608 = 1;

  // A service that is not shown keeps its windows off the list.
  AdccWindow* other = define(3, 0, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->surface, nullptr);
  EXPECT_EQ(adccStream_GetService(inst_, 3)->display_list, nullptr);
}

TEST_F(Stream, ServicesZeroAndNineAreNeverCreated) {
  EXPECT_EQ(adccStream_GetService(inst_, 0), nullptr);
  EXPECT_EQ(adccStream_GetService(inst_, 9), nullptr);
  const AdccWindowDefinition d = definition(0, 9, 1);
  EXPECT_EQ(adccState_DefineWindow(inst_, 0, &d), 2);
  EXPECT_EQ(adccState_DefineWindow(inst_, 9, &d), 2);
  EXPECT_EQ(adccState_GetCurrentWindow(inst_, 9), nullptr);
  // The refused numbers must not have created a service in any slot. Slot 1 is left out because it
  // belongs to the shown service.
  for (uint32_t n = 0; n < ADCC_SERVICE_SLOTS; ++n) {
    if (n != 1) {
      EXPECT_EQ(inst_->stream->services[n], nullptr) << n;
    }
  }
  // Asking for a valid number creates the service on first use, with no current window; later
  // requests return the same object.
  AdccService* s8 = adccStream_GetService(inst_, 8);
  ASSERT_NE(s8, nullptr);
  EXPECT_EQ(s8->number, 8);
  EXPECT_EQ(s8->current_window, ADCC_NO_WINDOW);
  EXPECT_EQ(adccStream_GetService(inst_, 8), s8) << "created once";
}

TEST_F(Stream, ASlotChangeRecreatesTheService) {
  AdccWindow* w = define(1, 0, 0);
  ASSERT_NE(w, nullptr);
  AdccService* first = adccStream_GetService(inst_, 1);
  unlock();
  // The service of the old slot is destroyed before the new number is stored, so switching back
  // later cannot bring its windows back.
  ASSERT_EQ(adccState_SetActiveSlot(inst_, 2), 0);
  EXPECT_EQ(inst_->stream->services[1], nullptr) << "its windows are gone for good";
  EXPECT_EQ(inst_->stream->active_slot, 2);
  EXPECT_GE(steps::count("adccRender_StopThread"), 1u);
  uint32_t slot = 0;
  ASSERT_EQ(adccState_GetActiveSlot(inst_, &slot), 0);
  EXPECT_EQ(slot, 2u);
  ASSERT_EQ(adccState_SetActiveSlot(inst_, 1), 0);
  ASSERT_EQ(adccState_Lock(inst_), 0);
  locked_ = true;
  // The switch back only stored the number; this call creates service 1 again with empty window
  // slots.
  AdccService* again = adccStream_GetService(inst_, 1);
  ASSERT_NE(again, nullptr);
  for (AdccWindow* x : again->windows) EXPECT_EQ(x, nullptr) << "a fresh service 1";
  (void)first;
}

TEST_F(Stream, AResetWaitsAtMost36MsForTheComposition) {
  AdccWindow* w = define(1, 0, 0);
  ASSERT_TRUE(w && w->surface);
  // The wait depends on a dirty node in the shown service's display list, so this must hold or the
  // test would prove nothing.
  ASSERT_EQ(w->surface->node.dirty, 1u) << "drawn, not yet composed";
  // The composition never runs here, so the check before each wait stays true: 3 x 12 = 36 ms.
  // Then the service is destroyed all the same.
  ASSERT_EQ(adccState_ResetServiceSlot(inst_, 1), 0);
  EXPECT_EQ(adcctest::slept_ms(), 36u) << "three waits of 12 ms on the manual clock";
  EXPECT_EQ(inst_->stream->services[1], nullptr);

  // Composed during the first wait: one wait only.
  w = define(1, 0, 0);
  ASSERT_TRUE(w && w->surface && w->surface->node.dirty);
  // The hook composes during the first sleep, so the second check finds no dirty node and the loop
  // ends after 12 ms.
  adcctest::on_sleep(adcctest::compose);
  const uint64_t before = adcctest::slept_ms();
  ASSERT_EQ(adccState_ResetServiceSlot(inst_, 1), 0);
  EXPECT_EQ(adcctest::slept_ms() - before, 12u);
  adcctest::on_sleep(nullptr);

  // Nothing waiting: no wait at all; another service's Reset waits on the shown one.
  define(1, 0, 0);
  adcctest::compose();
  // Service 4 is not shown. The wait looks only at the display list of the active service, which
  // was composed just above, so the reset of 4 goes ahead at once.
  define(4, 0, 0);
  const uint64_t idle = adcctest::slept_ms();
  ASSERT_EQ(adccState_ResetServiceSlot(inst_, 4), 0);
  EXPECT_EQ(adcctest::slept_ms(), idle);
  EXPECT_EQ(inst_->stream->services[4], nullptr);
  EXPECT_NE(inst_->stream->services[1], nullptr);
}

TEST_F(Stream, TheLineTwentyOneChoiceWaitsUntilTheDecoderStopsUsingDigitalServices) {
  unlock();
  inst_->selected_608 = 6;  // T2
  ASSERT_EQ(adccState_SelectService(inst_), 0);
  EXPECT_EQ(inst_->stream->digital, 1u);
  EXPECT_EQ(inst_->stream->active_slot, 1) << "the digital service stays";
  inst_->in_use_708 = 0;
  inst_->wide_608[6] = 0;
  ASSERT_EQ(adccState_SelectService(inst_), 0);
  EXPECT_EQ(inst_->stream->digital, 0u);
  EXPECT_EQ(inst_->stream->active_slot, 6);
  EXPECT_EQ(inst_->current_wide, 0);
  ASSERT_EQ(adccState_Lock(inst_), 0);
  locked_ = true;
}

TEST_F(Stream, RedrawAllGivesTheShownWindowsNewSurfaces) {
  AdccWindow* a = define(1, 0, 1);
  AdccWindow* b = define(1, 3, 0);
  // The new surfaces are created while the old ones still exist, so the addresses must differ; the
  // old ones are released only after the display list has been rebuilt without them.
  AdccWindowSurface* old_a = a->surface;
  AdccWindowSurface* old_b = b->surface;
  unlock();
  ASSERT_EQ(adccState_RedrawAll(inst_), 0);
  ASSERT_TRUE(a->surface && b->surface);
  EXPECT_NE(a->surface, old_a);
  EXPECT_NE(b->surface, old_b);
  EXPECT_EQ(adcctest::live_surfaces(), 2u) << "the old ones released";
  EXPECT_EQ(adcctest::composition_list(), (std::vector<PmcmEnvNode*>{&a->surface->node, &b->surface->node}));
  EXPECT_EQ(a->surface->node.drawnEvent, inst_->window_events[0]) << "the window's event";
  // One composition covers both windows.
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), 1u);
  ASSERT_EQ(adccState_Lock(inst_), 0);
  locked_ = true;
}

TEST_F(Stream, PreferencesReachTheWindowsOfBothInstances) {
  AdccWindow* a = define(1, 0, 0);
  unlock();
  const uint32_t second = open(1, 0);
  ASSERT_EQ(start(second, 0), 0);
  AdccInstance* other = instance(second);
  ASSERT_EQ(adccState_Lock(other), 0);
  const AdccWindowDefinition d = definition(2, 9, 1);
  ASSERT_EQ(adccState_DefineWindow(other, 1, &d), 0);
  // A definition makes its window current, so this returns window 2.
  AdccWindow* b = adccState_GetCurrentWindow(other, 1);
  ASSERT_EQ(adccState_Unlock(other), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->fill_color, 0xF000) << "style 1: black, solid";
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_FILL_COLOR, 0x00FF8000), 0);
  // The colour is reduced to four bits a channel: red FF gives F, green 80 gives 8 and blue 00
  // gives 0, below the solid F on top, hence 0xFF80.
  EXPECT_EQ(a->fill_color, 0xFF80);
  EXPECT_EQ(b->fill_color, 0xFF80);
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), 2u) << "each shown service composed again";
  EXPECT_EQ(steps::count("adccRender_ResetSample"), 2u) << "each sample window";
  ASSERT_EQ(adccState_Lock(inst_), 0);
  locked_ = true;
}

TEST_F(Stream, StopResetsEveryServiceAndLocksNeedAStream) {
  define(1, 0, 0);
  define(5, 0, 0);
  unlock();
  // Stop ends the render thread first and then destroys the services under the lock, the hidden
  // service 5 as well as the shown one.
  ASSERT_EQ(adccState_Stop(inst_), 0);
  for (AdccService* s : inst_->stream->services) EXPECT_EQ(s, nullptr);
  EXPECT_EQ(adcctest::live_surfaces(), 0u);

  // This instance is opened without a stream. The lock functions check for that and return 5, and
  // GetService returns null instead of creating a service.
  const uint32_t bare = open(1, 0, 0);
  AdccInstance* none = instance(bare);
  EXPECT_EQ(adccState_Lock(none), 5);
  EXPECT_EQ(adccState_Unlock(none), 5);
  EXPECT_EQ(adccState_SelectService(none), 5);
  EXPECT_EQ(adccState_Stop(none), 5);
  EXPECT_EQ(adccStream_GetService(none, 1), nullptr);
  ASSERT_EQ(adccState_Lock(inst_), 0);
  locked_ = true;
}

}  // namespace
