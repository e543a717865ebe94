// The resets of the locks and the captions, the caption appearance record and
// the channel locks page's Lock All on the real middleware after an antenna
// scan of the test stream (the data layer's fixture,
// ../../data/channel_scan_fe_testing.h): what a reset or the page sets is read
// back from the middleware's own entries (a downloaded rating region table
// is posted as the PSIP agent posts one it received). The channel walk's
// next-channel call and the decode-mode call pass through stand-ins that can
// make them fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/dialogs/caption_property.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_view.h"
#include "tvapp/gui/menus/parental/channel_locks_menu.h"
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"

namespace {

// The next-channel calls of the test (from when `g_counting` is set): after
// `g_fail_after` calls that pass, the next one answers `g_fail_with` (0: never);
// with `g_stall` the call answers the pair it was given.
bool g_counting = false;
int g_next_calls = 0;
int g_fail_after = 0;
int32_t g_fail_with = 0;
bool g_stall = false;
int32_t g_decode_answer = 0;  // non-zero: TMW_SetCaptionDecodeMode answers it and sets nothing

}  // namespace

VYR_STANDIN(int32_t, TMW_GetNextChannel,
            (uint32_t ring, int32_t major, int32_t minor, CmChannelKey* next, uint32_t property_mask,
             uint32_t property_values, uint32_t option)) {
  if (g_counting) {
    ++g_next_calls;
    if (g_fail_with != 0 && g_next_calls > g_fail_after) return g_fail_with;
    if (g_stall && g_next_calls > g_fail_after) {
      *next = {major, minor};
      return 0;
    }
  }
  return VYR_REAL(TMW_GetNextChannel)(ring, major, minor, next, property_mask, property_values, option);
}

VYR_STANDIN(int32_t, TMW_SetCaptionDecodeMode, (TMW_CAPTION_DECODE_MODE mode)) {
  if (g_decode_answer != 0) return g_decode_answer;
  return VYR_REAL(TMW_SetCaptionDecodeMode)(mode);
}

namespace {

using guidatatest::Key;

class ResetsOnTheStream : public guidatatest::ScannedStream {
 protected:
  void SetUp() override {
    g_counting = false;
    g_next_calls = 0;
    g_fail_after = 0;
    g_fail_with = 0;
    g_stall = false;
    g_decode_answer = 0;
    guidatatest::ScannedStream::SetUp();
  }
  static VerifyPopup::Handle* handle(VerifyPopup::HandleKitClass* cls) {
    auto* h = static_cast<VerifyPopup::Handle*>(kit_new(cls, nullptr));
    if (h) kit_add_root(h);
    return h;
  }
  static void lock_everything() {
    for (int32_t minor = 1; minor <= 4; ++minor) ASSERT_EQ(TMW_SetChannelLock(10, minor, 1), 0);
    ASSERT_EQ(TMW_SetUsTvChildRating(1, 0x1111111, 1, 1), 0);
    ASSERT_EQ(TMW_SetUsTvAgeRating(2, 0x1111111, 1, 1), 0);
    ASSERT_EQ(TMW_SetUsMovieRating(2, 1, 1), 0);
    ASSERT_EQ(TMW_SetCanadaLevel(0, 1, 1, 1), 0);
    ASSERT_EQ(TMW_SetCanadaLevel(1, 1, 1, 1), 0);
    ASSERT_EQ(TMW_SetUnratedBlock(1), 0);
  }
  static int32_t locked(int32_t minor) {
    int32_t lock = -1;
    EXPECT_EQ(TMW_GetChannelLock(10, minor, &lock), 0);
    return lock;
  }
};

// One scan per process (the engine starts once): each suite is a ctest entry of its own.
class LocksResetOnTheStream : public ResetsOnTheStream {};
class CaptionResetOnTheStream : public ResetsOnTheStream {};
class LockAllOnTheStream : public ResetsOnTheStream {};

// The walk asked for the same pair again on any answer but 8 and froze the
// GUI; it now ends on any failure and on a pair that does not move on.
TEST_F(LocksResetOnTheStream, ClearsEveryRatingBlockAndUnlocksTheChannelsAndAFailingOrStallingWalkEnds) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  lock_everything();
  if (HasFatalFailure()) return;
  char name[256] = {};
  uint32_t dimensions = 0;
  EXPECT_NE(TMW_GetRrtInfo(5, name, &dimensions), 0) << "no rating region table received";
  // A downloaded region table of two dimensions, a level of each blocked.
  ratingstest::Image region(4096);
  region.build("Region Five", ratingstest::kRegionFive);
  psip_agent_post_rrt_updated(0, region.data(), region.used());
  ASSERT_EQ(TMW_GetRrtInfo(5, name, &dimensions), 0);
  ASSERT_EQ(dimensions, 2u);
  const uint32_t levels[] = {3, 1};  // the Age levels G, PG and R; the Violence level V
  const auto rrt_blocked = [](uint32_t dimension, uint32_t level) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetRatingLevel(5, dimension, level, &blocked), 0);
    return blocked;
  };
  ASSERT_EQ(TMW_SetRrtLevelBlock(5, 0, 0, 1, 0), 0);
  ASSERT_EQ(TMW_SetRrtLevelBlock(5, 0, 2, 1, 0), 0);
  ASSERT_EQ(TMW_SetRrtLevelBlock(5, 1, 0, 1, 0), 0);
  ASSERT_NE(rrt_blocked(1, 0), 0);
  for (int32_t minor = 1; minor <= 4; ++minor) ASSERT_EQ(locked(minor), 1);
  VerifyPopup::Handle* h = handle(&VerifyPopup::ResetLockHandleClass);
  ASSERT_NE(h, nullptr);
  const std::string out = guitest::printed([&] { VerifyPopup::ResetLockHandle::Execute(h, nullptr); });
  EXPECT_EQ(out.find("Failed"), std::string::npos) << "the locks reset prints no failure line";
  for (int32_t minor = 1; minor <= 4; ++minor) EXPECT_EQ(locked(minor), 0) << "10." << minor;
  for (uint32_t i = 1; i <= 2; ++i) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetUsTvChildRating(i, 0x1111111, &blocked), 0);
    EXPECT_EQ(blocked, 0) << "child rating " << i;
  }
  for (uint32_t j = 2; j <= 5; ++j) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetUsTvAgeRating(j, 0x1111111, &blocked), 0);
    EXPECT_EQ(blocked, 0) << "age rating " << j;
  }
  for (uint32_t k = 2; k <= 7; ++k) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetUsMovieRating(k, &blocked), 0);
    EXPECT_EQ(blocked, 0) << "movie rating " << k;
  }
  for (uint32_t l = 0; l <= 6; ++l) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetCanadaLevel(0, l, &blocked), 0);
    EXPECT_EQ(blocked, 0) << "English level " << l;
  }
  for (uint32_t m = 0; m <= 5; ++m) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetCanadaLevel(1, m, &blocked), 0);
    EXPECT_EQ(blocked, 0) << "French level " << m;
  }
  int32_t unrated = -1;
  EXPECT_EQ(TMW_GetUnratedBlock(&unrated), 0);
  EXPECT_EQ(unrated, 0);
  for (uint32_t d = 0; d < 2; ++d) {
    for (uint32_t v = 0; v < levels[d]; ++v) EXPECT_EQ(rrt_blocked(d, v), 0) << "region level " << d << "." << v;
  }
  uint32_t mode = 0;
  EXPECT_EQ(TMW_GetLockMode(&mode), 0);
  EXPECT_EQ(mode, 2u);
  kit_remove_root(h);

  struct Case {
    int fail_after;
    int32_t fail_with;
    bool stall;
    int unlocked;  // of 10.1-10.4, from the first
  };
  const Case cases[] = {{2, 6, false, 2}, {0, 4, false, 0}, {1, 0, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_with);
    lock_everything();
    if (HasFatalFailure()) return;
    g_next_calls = 0;
    g_fail_after = c.fail_after;
    g_fail_with = c.fail_with;
    g_stall = c.stall;
    g_counting = true;
    VerifyPopup::Handle* walk = handle(&VerifyPopup::ResetLockHandleClass);
    VerifyPopup::ResetLockHandle::Execute(walk, nullptr);
    g_counting = false;
    EXPECT_EQ(g_next_calls, c.fail_after + 1) << "the walk ended at the failing call";
    for (int32_t minor = 1; minor <= 4; ++minor) {
      EXPECT_EQ(locked(minor), minor <= c.unlocked ? 0 : 1) << "10." << minor;
    }
    uint32_t walk_mode = 0;
    EXPECT_EQ(TMW_GetLockMode(&walk_mode), 0);
    EXPECT_EQ(walk_mode, 2u) << "the steps after the walk still run";
    kit_remove_root(walk);
  }
  psip_agent_clear_rrt();
}

// The channel locks page on its own (the kit root's canvas needs the 2D port, which this fixture
// does not start): each key goes down the page's chain of focused children and climbs back as the
// root's dispatch sends it. Without a root no view's focused flag is set: the groups' focused
// child shows where the focus is.
TEST_F(LockAllOnTheStream, LockAllOnTheLocksPageLocksEveryScannedChannelInTheMiddlewareAndMarksEveryRow) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  auto* page = static_cast<MenuSystem::ChannelLocksMenu*>(kit_new(&MenuSystem::ChannelLocksMenuClass, nullptr));
  ASSERT_NE(page, nullptr);
  kit_add_root(page);
  ChannelLocks::ChannelLocksListSTB* list = page->LocksList;
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->Table, nullptr);
  ASSERT_EQ(list->Table->Count, 4u) << "the scanned map";
  auto row_lock = [&](int32_t k) {
    auto* row = kit_as<SkinBin::ChannelLocksItem>(list->Rows[static_cast<size_t>(k)], SkinBin::ChannelLocksItemClass);
    return row && row->look && row->look->Lock ? static_cast<int32_t>(row->look->Lock->On) : -1;
  };
  for (int32_t k = 0; k < 4; ++k) {
    const Structures::ChannelData* c = list->Table->Channels[k];
    EXPECT_EQ(c->Major, 10);
    EXPECT_EQ(c->Minor, k + 1);
    EXPECT_EQ(c->Locked, 0) << "nothing locked after the scan";
    EXPECT_EQ(row_lock(k), 0);
    EXPECT_EQ(locked(k + 1), 0);
  }
  auto press = [page](uint16_t code) {
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = code;
    key->Down = 1;
    const int32_t handled = kit_route(page, key);
    kit_pass();
    return handled;
  };
  EXPECT_EQ(page->focus, page->LockAllButton) << "opens on Lock All";
  EXPECT_EQ(press(kKeyRight), 1);
  EXPECT_EQ(page->focus, page->UnlockAllButton);
  EXPECT_EQ(press(kKeyLeft), 1);
  ASSERT_EQ(page->focus, page->LockAllButton);
  const std::string out = guitest::printed([&] { EXPECT_EQ(press(kKeyEnter), 1); });
  EXPECT_NE(out.find("Lock all channels\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("error"), std::string::npos) << "the middleware took the lock: " << out;
  for (int32_t minor = 1; minor <= 4; ++minor) EXPECT_EQ(locked(minor), 1) << "10." << minor;
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(list->Table->Channels[k]->Locked, 1) << "entry " << k;
    EXPECT_EQ(row_lock(k), 1) << "row " << k;
  }
  kit_remove_root(page);
}

int failure_lines(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("Failed to reset"); at != std::string::npos; at = out.find("Failed to reset", at + 1)) ++n;
  return n;
}

TEST_F(CaptionResetOnTheStream, PrintsNoFailureThenOnlyTheDecodeModesAndTheRecordLoadsWhatTheMiddlewareHolds) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  ASSERT_EQ(TMW_SetCaptionDisplay(0, 1), 0);
  ASSERT_EQ(TMW_SetBasicCaptionService(3), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(4, 2), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(9, static_cast<int32_t>(0xFF112233)), 0);
  VerifyPopup::Handle* h = handle(&VerifyPopup::ResetCloseCaptionHandleClass);
  std::string out = guitest::printed([&] { VerifyPopup::ResetCloseCaptionHandle::Execute(h, nullptr); });
  EXPECT_EQ(failure_lines(out), 0) << "every call succeeded: " << out;
  uint32_t display = 9;
  EXPECT_EQ(TMW_GetCaptionDisplay(0, &display), 0);
  EXPECT_EQ(display, 0u);
  uint32_t service = 0;
  EXPECT_EQ(TMW_GetBasicCaptionService(&service), 0);
  EXPECT_EQ(service, 1u);
  TMW_CAPTION_DECODE_MODE decode{};
  EXPECT_EQ(TMW_GetCaptionDecodeMode(&decode), 0);
  EXPECT_EQ(static_cast<int32_t>(decode), 2);
  // The eleven preferences as broadcast.
  for (uint32_t i = 0; i < 11; ++i) {
    int32_t v = -1;
    EXPECT_EQ(TMW_GetCaptionPreference(i, &v), 0);
    const uint32_t want = CCAdvancedAppearance::is_colour(static_cast<int32_t>(i))
                              ? CCAdvancedAppearance::kAsBroadcastColour
                              : CCAdvancedAppearance::as_broadcast(static_cast<int32_t>(i));
    EXPECT_EQ(static_cast<uint32_t>(v), want) << "preference " << i;
  }
  // The decode mode refused: its line, and the eleven preferences still set.
  ASSERT_EQ(TMW_SetCaptionPreference(6, 1), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(7, static_cast<int32_t>(0xFFEBEBEB)), 0);
  g_decode_answer = 2;
  out = guitest::printed([&] { VerifyPopup::ResetCloseCaptionHandle::Execute(h, nullptr); });
  EXPECT_EQ(failure_lines(out), 1) << out;
  EXPECT_NE(out.find("Failed to reset DecodeMode to default\n"), std::string::npos) << out;
  int32_t edge = -1;
  EXPECT_EQ(TMW_GetCaptionPreference(6, &edge), 0);
  EXPECT_EQ(edge, 6) << "the edge type, the last call, ran";
  int32_t text = -1;
  EXPECT_EQ(TMW_GetCaptionPreference(7, &text), 0);
  EXPECT_EQ(static_cast<uint32_t>(text), 0xFF000000u);
  kit_remove_root(h);

  // The caption appearance record over what the middleware holds.
  auto* p = static_cast<CCAdvancedAppearance::CaptionProperty*>(
      kit_new(&CCAdvancedAppearance::CaptionPropertyClass, nullptr));
  ASSERT_NE(p, nullptr);
  kit_add_root(p);
  EXPECT_EQ(p->FontStyle, 7) << "as broadcast at creation";
  EXPECT_EQ(p->TextColour.red, 255);
  ASSERT_EQ(TMW_SetCaptionPreference(4, 9), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(3, 5), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(7, static_cast<int32_t>(0xFFEBEBEB)), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(8, 2), 0);
  ASSERT_EQ(TMW_SetCaptionPreference(9, static_cast<int32_t>(0xFF000000)), 0);
  EXPECT_EQ(p->Load(), 0);
  EXPECT_EQ(p->FontStyle, 7) << "a stored 9 loads as broadcast";
  EXPECT_EQ(p->PenSize, 3) << "a pen size of 3 or more loads as 3";
  EXPECT_EQ(p->TextColour.red, 0xEB);
  EXPECT_EQ(p->TextColour.green, 0xEB);
  EXPECT_EQ(p->TextColour.blue, 0xEB);
  EXPECT_EQ(p->TextColour.alpha, 255);
  EXPECT_EQ(p->TextOpacity, 2);
  EXPECT_EQ(p->BackgroundColour.red, 0) << "as broadcast loads as black";
  EXPECT_EQ(p->BackgroundColour.alpha, 255);
  // A write goes to the middleware; the record shows the old value until the next load.
  EXPECT_EQ(p->SetProperty(8, 1), 0);
  EXPECT_EQ(p->TextOpacity, 2);
  int32_t v = -1;
  EXPECT_EQ(TMW_GetCaptionPreference(8, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(p->SetProperty(11, 1), 2) << "the middleware's refusal passed back";
  p->Load();
  EXPECT_EQ(p->TextOpacity, 1);
  kit_remove_root(p);
}

}  // namespace
