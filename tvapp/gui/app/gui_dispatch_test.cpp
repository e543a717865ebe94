// The dispatcher on the kit's board: each middleware event becomes its
// event object with the fields its payload gives, keys through the key
// table and the source's type, the delivery gate of standby and wake-up,
// the factory command handed to the middleware, short payloads refused.
#include "tvapp/gui/app/gui_dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/gui/app/gui_app_testing.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using guiapptest::g_seen;
using guiapptest::g_sources;

// Runs the dispatcher against a real application root that has a recorder added to it, so a test
// sends an event and then looks at the objects that arrived. Most tests call the dispatcher
// directly, while two post through the bridge and take the messages off its queues again. Calls
// into the middleware are checked through the step journal, which is cleared for each test. The
// list of recorded objects is shared state: a test empties it, mostly by way of one(), before it
// looks for the next delivery.
class Dispatch : public kittest::KitBoard {
 protected:
  void SetUp() override {
    kittest::KitBoard::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be tested
    // here before the fixture's root is used.
    if (HasFatalFailure()) return;
    steps::clear();
    g_seen.clear();
    g_sources = {};
    // The GUI's root in place of the fixture's, its settings not readable
    // (the middleware in standby): it starts neither the wizard nor the
    // main screen, so the recorder is handed every event.
    guiapptest::g_nvm = {};
    // This has to be set before the new root is created and set up below.
    guiapptest::g_nvm.read_answer = 4;
    kit_remove_root(root_);
    kit_root_release(root_);
    root_ = MainApp::Root::Create();
    ASSERT_NE(root_, nullptr);
    ASSERT_EQ(kit_add_root(root_), 0);
    ASSERT_EQ(kit_root_setup(root_, 960, 540), 0);
    gui_awake = 1;
    gui_running = 1;
    // The mask of 3 holds the error bit, which the refusal lines need, but not the trace bit 4, so
    // ordinary events print nothing.
    gui_debug_mask = 3;
    // The recorder is added to the new root, so this can only follow the replacement above.
    ASSERT_NE(guiapptest::add_recorder(root_), nullptr);
    ASSERT_EQ(gui_queues_create(), 0);
  }
  void TearDown() override {
    gui_queues_delete();
    g_seen.clear();
    kittest::KitBoard::TearDown();
  }
  // The size follows from the number of words, and an empty list is sent as a null pointer with
  // size 0, the form of an event without a payload.
  static void send(uint32_t event, const std::vector<uint32_t>& words) {
    ew_tmwEventCallback(0, event, static_cast<uint32_t>(words.size() * 4), words.empty() ? nullptr : words.data());
  }
  static void key(uint32_t code, uint32_t source = 0) { send(1, {source, code}); }
  // The one object delivered since the last look, of `cls`.
  template <typename T>
  static T* one(const KitClass& cls) {
    // Exactly one object must be waiting. With none or several the list is left as it is and null
    // is returned; otherwise it is emptied, ready for the next event.
    EXPECT_EQ(g_seen.size(), 1u);
    if (g_seen.size() != 1) return nullptr;
    XObject* o = g_seen[0];
    g_seen.clear();
    EXPECT_TRUE(kit_is(o, &cls)) << o->header.cls->name << " is not " << cls.name;
    return kit_is(o, &cls) ? static_cast<T*>(o) : nullptr;
  }
};

// A scan record of `count` channels n.1 .. with `entries` entries after it.
std::vector<uint32_t> scan_record(uint32_t count, uint32_t entries, uint32_t percent) {
  // The nine header words come first. The count in word 7 is independent of the entries present,
  // so a record can name more channels than it holds.
  std::vector<uint32_t> w(9 + 2 * entries, 0);
  w[0] = 11, w[1] = 22, w[2] = percent, w[7] = count;
  // Majors start at 2 and each minor is 1: entry 0 is channel 2.1 and entry 99 is channel 101.1.
  for (uint32_t i = 0; i < entries; ++i) w[9 + 2 * i] = 2 + i, w[10 + 2 * i] = 1;
  return w;
}

// Table-driven: each row gives an event, its payload words, the class expected and an optional
// check of the fields. Standby and factory reset are left to other tests, since the first closes
// the gate for the rows after it and the second is handled by the root before the recorder sees
// it.
TEST_F(Dispatch, EachEventBecomesItsObjectWithThePayloadsWords) {
  struct Case {
    uint32_t event;
    std::vector<uint32_t> words;
    const KitClass* cls;
    std::function<void(XObject*)> check;
  };
  using namespace Events;
  // Each payload has just the words its event needs, so raising a size in gui_payload_needed makes
  // the row fail as refused.
  const std::vector<Case> cases = {
      {2, {2}, &WakeUpEventClass, [](XObject* o) { EXPECT_EQ(static_cast<WakeUpEvent*>(o)->Reason, 2u); }},
      {4,
       {0, 3},
       &SourceAcquiredEventClass,
       [](XObject* o) {
         auto* e = static_cast<SourceAcquiredEvent*>(o);
         EXPECT_EQ(e->Window, 0u);
         EXPECT_EQ(e->Source, 3u);
         // Event 4 has no status word; 0x10 is the fixed part.
         EXPECT_EQ(e->Status, 0x10u);
       }},
      {5,
       {1, 4, 2},
       &SourceAcquiredEventClass,
       [](XObject* o) {
         auto* e = static_cast<SourceAcquiredEvent*>(o);
         EXPECT_EQ(e->Window, 1u);
         EXPECT_EQ(e->Source, 4u);
         // The third payload word, 2, is merged into the fixed part: 0x10 | 2.
         EXPECT_EQ(e->Status, 0x12u);
       }},
      {7, {}, &FullScanCompletedEventClass, nullptr},
      {8, {}, &FullScanAbortedEventClass, nullptr},
      {11, {}, &SingleScanAbortedEventClass, nullptr},
      {17,
       {0, 10, 3},
       &ChannelAcquiredEventClass,
       [](XObject* o) {
         auto* e = static_cast<ChannelAcquiredEvent*>(o);
         EXPECT_EQ(e->Window, 0u);
         EXPECT_EQ(e->Channel.Major, 10);
         EXPECT_EQ(e->Channel.Minor, 3);
         // The channel is a member inside the event, not a pointer, and its header must carry its
         // own class once the event is made.
         EXPECT_EQ(e->Channel.header.cls, &Structures::TMW_VIRTUAL_CHANNELClass);
         EXPECT_EQ(e->Status, 0u);
       }},
      {18,
       {1, 5, 2, 7},
       &ChannelAcquiredEventClass,
       [](XObject* o) {
         auto* e = static_cast<ChannelAcquiredEvent*>(o);
         EXPECT_EQ(e->Window, 1u);
         EXPECT_EQ(e->Channel.Major, 5);
         // The status comes from word 3, which event 17 lacks.
         EXPECT_EQ(e->Status, 7u);
       }},
      {19, {}, &ChannelRingFullEventClass, nullptr},
      {20,
       {0x1234},
       &EmergencyAlertEventClass,
       [](XObject* o) { EXPECT_EQ(static_cast<EmergencyAlertEvent*>(o)->Alert, 0x34); }},
      {21,
       {5},
       &RatingRegionUpdateEventClass,
       [](XObject* o) { EXPECT_EQ(static_cast<RatingRegionUpdateEvent*>(o)->Region, 5u); }},
      {23,
       {7},
       &VideoResolutionChangedEventClass,
       [](XObject* o) { EXPECT_EQ(static_cast<VideoResolutionChangedEvent*>(o)->SourceType, 7u); }},
      {38, {}, &MediaInsertedEventClass, nullptr},
      {39, {}, &MediaRemovedEventClass, nullptr},
      {41, {}, &MultipleMediaDetectedEventClass, nullptr},
      {42,
       {0, 9, 4},
       &PhotoRenderedEventClass,
       [](XObject* o) {
         auto* e = static_cast<PhotoRenderedEvent*>(o);
         EXPECT_EQ(e->Photo, 9u);
         EXPECT_EQ(e->Status, 4u);
       }},
      {43,
       {1, 9},
       &PhotoRenderedEventClass,
       [](XObject* o) {
         auto* e = static_cast<PhotoRenderedEvent*>(o);
         EXPECT_EQ(e->Window, 1u);
         EXPECT_EQ(e->Status, 0u);
       }},
      {46,
       {30, 4, 5},
       &MediaScanProgressEventClass,
       [](XObject* o) {
         auto* e = static_cast<MediaScanProgressEvent*>(o);
         EXPECT_EQ(e->FileCount, 30u);
         EXPECT_EQ(e->Counter1, 4u);
         EXPECT_EQ(e->Counter2, 5u);
       }},
      {47,
       {6, 7},
       &MediaScanDoneEventClass,
       [](XObject* o) {
         EXPECT_EQ(static_cast<MediaScanDoneEvent*>(o)->Words[0], 6u);
         EXPECT_EQ(static_cast<MediaScanDoneEvent*>(o)->Words[1], 7u);
       }},
      {49, {}, &PhotoListFullEventClass, nullptr},
      {50, {}, &Mp3ListFullEventClass, nullptr},
      {52,
       {1, 2, 3, 4},
       &PhotoUpdateEventClass,
       [](XObject* o) {
         auto* e = static_cast<PhotoUpdateEvent*>(o);
         // The payload's third and fourth words arrive swapped.
         EXPECT_EQ((std::vector<uint32_t>(e->Words, e->Words + 4)), (std::vector<uint32_t>{1, 2, 4, 3}));
       }},
      {53,
       {77},
       &MP3PlaybackDoneEventClass,
       [](XObject* o) { EXPECT_EQ(static_cast<MP3PlaybackDoneEvent*>(o)->FileId, 77u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    send(c.event, c.words);
    // The recorder's list is emptied here, so each row starts from nothing seen.
    XObject* o = one<XObject>(*c.cls);
    if (o && c.check) c.check(o);
  }
  EXPECT_EQ(steps::count("PMCM_Refresh"), 1u) << "the alert refreshes the composition first";
  EXPECT_EQ(steps::count("TMW_EnableFrontKey"), 1u) << "after the wake-up";
  // Ids without a case make nothing.
  for (uint32_t id : {0u, 9u, 24u, 30u, 37u, 40u, 44u, 45u, 48u, 51u, 63u, 200u}) send(id, {1, 2, 3, 4});
  EXPECT_TRUE(g_seen.empty());
  kit_collect();
}

TEST_F(Dispatch, AScanOf150ChannelsCarriesTheFirst100AndEvent12ArrivesAsTheProgressEvent) {
  // The record is complete, with 9 + 2 * 150 = 309 words, so the limit of 100 comes from the
  // dispatcher and not from a short payload.
  const std::vector<uint32_t> record = scan_record(150, 150, 40);
  tmwEventCallback(nullptr, 12, record.data(), static_cast<uint32_t>(record.size() * 4));
  // The bridge renumbers on posting: 12 becomes 6, 13 becomes 7 and 14 becomes 8, the ids the
  // dispatcher knows.
  tmwEventCallback(nullptr, 13, nullptr, 0);
  tmwEventCallback(nullptr, 14, nullptr, 0);
  std::vector<const KitClass*> classes;
  for (int i = 0; i < 3; ++i) {
    GuiMessage* m = nullptr;
    ASSERT_EQ(ew_wait_message(&m, 50), 0);
    // The test plays the GUI thread: take, dispatch, free. The message is freed only after the
    // dispatch, which reads its payload.
    ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
    gui_message_free(m);
    // The list is not emptied in this loop, so it grows by one with each message and keeps the
    // progress event at index 0.
    ASSERT_EQ(g_seen.size(), static_cast<size_t>(i + 1));
    classes.push_back(g_seen.back()->header.cls);
  }
  EXPECT_EQ(classes,
            (std::vector<const KitClass*>{&Events::ChannelScanProgressEventClass, &Events::FullScanCompletedEventClass,
                                          &Events::FullScanAbortedEventClass}));
  auto* e = static_cast<Events::ChannelScanProgressEvent*>(g_seen[0]);
  EXPECT_EQ(e->ScanWord0, 11u);
  EXPECT_EQ(e->ScanWord1, 22u);
  EXPECT_EQ(e->Percent, 40u);
  // Fatal, because the loop below reads 100 entries.
  ASSERT_EQ(e->ChannelCount, 100u);
  for (uint32_t i = 0; i < 100; ++i) {
    ASSERT_NE(e->Channels[i], nullptr) << i;
    EXPECT_EQ(e->Channels[i]->Major, static_cast<int32_t>(2 + i));
    EXPECT_EQ(e->Channels[i]->Minor, 1);
  }
  // The event's Mark keeps its channels: held in the root set, all survive
  // a collection; let go, all are freed with it.
  ASSERT_EQ(kit_add_root(e), 0);
  g_seen.clear();
  // Counted before the first collection, for the comparison at the end.
  const uint32_t live = kit_object_count();
  kit_collect();
  EXPECT_TRUE(kit_alive(e->Channels[99]));
  kit_remove_root(e);
  // The event and its 100 channels make 101 objects.
  EXPECT_GE(kit_collect(), 101u);
  EXPECT_LT(kit_object_count(), live - 100);
  // No lock: a record without channels.
  send(6, scan_record(0, 0, 5));
  auto* none = one<Events::ChannelScanProgressEvent>(Events::ChannelScanProgressEventClass);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->ChannelCount, 0u);
  EXPECT_EQ(none->Channels[0], nullptr);
  kit_collect();
}

// Each row falls short of what its event needs, several by a single byte. The refusal must be
// logged with the size given, and neither an object nor a middleware call may follow.
TEST_F(Dispatch, AShortPayloadIsRefusedAndNothingBeyondItIsRead) {
  struct Case {
    uint32_t event;
    uint32_t bytes;
  } cases[] = {{1, 4},   {2, 0},   {3, 3},   {4, 4},  {5, 8},
               {17, 8},  {18, 12}, {20, 0},  {42, 8}, {46, 8},
               {52, 12}, {53, 2},  {58, 27}, {6, 35}, {10, 36 + 8 * 3 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // Exactly the bytes given, in a heap block of their own, so that a
    // read beyond them is caught by the address sanitizer.
    std::vector<uint8_t> bytes(c.bytes);
    // Byte 28 is the low byte of word 7, the count. Three channels need 36 + 8 * 3 = 60 bytes and
    // the row gives 59, so the header passes and the entries fall short.
    if (c.event == 10) bytes[28] = 3;  // a record naming three channels
    const std::string out = guitest::printed([&] { ew_tmwEventCallback(0, c.event, c.bytes, bytes.data()); });
    EXPECT_NE(out.find("short payload of " + std::to_string(c.bytes) + " bytes refused"), std::string::npos) << out;
    EXPECT_TRUE(g_seen.empty());
  }
  EXPECT_EQ(steps::count("TMW_ProcessFactoryCommand"), 0u);
  // The refused wake-up row must not reach the front key call either.
  EXPECT_EQ(steps::count("TMW_EnableFrontKey"), 0u);
}

// A delivered code of 0 differs from -1: a key without an entry in the table still reaches the
// root, with code 0, while a dropped key makes no delivery. The same media key appears with
// different source types to show both outcomes.
TEST_F(Dispatch, KeysGoThroughTheKeyTableAndTheMediaKeysNeedPhotosOrMusic) {
  // clang-format off
  struct Case {
    uint32_t code;
    uint32_t source_type;
    int32_t delivered;  // the kit's key code, -1 dropped
  } cases[] = {
      {KOVA_KEY_CHANNEL_UP, 1, kKeyChannelUp}, {KOVA_KEY_CHANNEL_DOWN, 1, kKeyChannelDown},
      {KOVA_KEY_ENTER, 1, kKeyEnter}, {KOVA_KEY_DIGIT_0, 1, kKeyDigit0}, {KOVA_KEY_DIGIT_9, 1, kKeyDigit9},
      {KOVA_KEY_POWER, 1, 0}, {KOVA_KEY_QUIT, 1, 0}, {49, 1, kKeySurf}, {KOVA_KEY_BACKWARD, 1, 0}, {109, 1, 0},
      {110, 1, 0}, {1000, 1, 0}, {KOVA_KEY_STOP, 1, -1}, {KOVA_KEY_STOP, 7, kKeyStop}, {KOVA_KEY_STOP, 8, kKeyStop},
      {KOVA_KEY_PAUSE, 1, -1}, {KOVA_KEY_PAUSE, 7, kKeyPause}, {KOVA_KEY_FORWARD, 5, -1},
      {KOVA_KEY_FORWARD, 7, kKeyPlay}, {KOVA_KEY_PREV, 8, kKeyPrev}, {KOVA_KEY_NEXT, 7, kKeyNext},
      {KOVA_KEY_FAST_BACKWARD, 7, kKeyFastBackward}, {KOVA_KEY_FAST_FORWARD, 1, -1},
      {KOVA_KEY_FAST_FORWARD, 8, kKeyFastForward}, {KOVA_KEY_SWITCH_CHANGED, 1, -1}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_sources.type = c.source_type;
    // Set again for each row, since the row with QUIT clears it.
    gui_running = 1;
    key(c.code, 1);
    if (c.delivered < 0) {
      EXPECT_TRUE(g_seen.empty());
      g_seen.clear();
      continue;
    }
    auto* k = one<Events::KeyEvent>(Events::KeyEventClass);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Code, c.delivered);
    EXPECT_EQ(k->Down, 1);
    EXPECT_EQ(k->Source, 1u);
    EXPECT_EQ(gui_running, c.code == KOVA_KEY_QUIT ? 0u : 1u) << "QUIT ends the loop after its delivery";
  }
  // One row holds the switch key, so one call is expected, though nothing was delivered for it.
  EXPECT_EQ(steps::count("TMW_NextDisplayMode"), 1u) << "the switch key acts outside the delivery";
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_GetCurrentSource", &e));
  // The first argument of the call is the window asked about.
  EXPECT_EQ(e.words[0], 0u) << "the main window's source";
  kit_collect();
}

TEST_F(Dispatch, ThreeQuickChannelUpPressesAreThreeKeys) {
  // The vector is a temporary that ends with this statement, which is enough because the bridge
  // copies the payload when it is posted.
  for (int i = 0; i < 3; ++i) tmwEventCallback(nullptr, 1, std::vector<uint32_t>{0, KOVA_KEY_CHANNEL_UP}.data(), 8);
  // The GUI thread, busy meanwhile, reads the key queue (the board's clock
  // stands still: no wait): each press is a key of its own.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    GuiMessage* m = nullptr;
    // With a budget of 0 the read returns at once, giving 0 for a message and 1 for an empty
    // queue.
    ASSERT_EQ(ew_read_key_queue(&m, 0), 0);
    ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
    gui_message_free(m);
    // Looking after each dispatch proves one object per press, not three in total.
    auto* k = one<Events::KeyEvent>(Events::KeyEventClass);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Code, kKeyChannelUp);
  }
  GuiMessage* m = nullptr;
  EXPECT_EQ(gui_take_event(&m, 0), 1) << "nothing else waits";
  EXPECT_EQ(ew_read_key_queue(&m, 0), 1);
  kit_collect();
}

// Follows the gate through a whole cycle: closed by standby, events dropped, opened by wake-up. It
// also pins what still works while asleep, namely ending the loop and the display mode switch.
TEST_F(Dispatch, AfterStandbyNoKeyReachesTheRootAfterWakeUpTheyDo) {
  send(3, {1});
  auto* standby = one<Events::StandbyEvent>(Events::StandbyEventClass);
  ASSERT_NE(standby, nullptr) << "the standby itself is delivered";
  EXPECT_EQ(standby->Reason, 1u);
  EXPECT_EQ(gui_awake, 0u);
  key(35);
  // The gate holds back other events as well as keys.
  send(17, {0, 2, 1});
  // 108 is the QUIT key, whose effect on the run flag does not depend on the delivery.
  key(108);
  EXPECT_TRUE(g_seen.empty()) << "made and dropped";
  EXPECT_EQ(gui_running, 0u) << "QUIT acts even while asleep";
  // 106 is the switch key.
  key(106);
  EXPECT_EQ(steps::count("TMW_NextDisplayMode"), 1u) << "the switch acts while asleep";
  send(2, {1});
  auto* wake = one<Events::WakeUpEvent>(Events::WakeUpEventClass);
  ASSERT_NE(wake, nullptr) << "the wake-up itself is delivered";
  EXPECT_EQ(gui_awake, 1u);
  EXPECT_EQ(steps::count("TMW_EnableFrontKey"), 1u);
  key(35);
  auto* k = one<Events::KeyEvent>(Events::KeyEventClass);
  ASSERT_NE(k, nullptr);
  // The board's key code 35 maps to the kit's code 36.
  EXPECT_EQ(k->Code, 36);
  kit_collect();
}

TEST_F(Dispatch, AFactoryCommandGoesToTheMiddlewareWithItsRecordAndMakesNoObject) {
  // Cleared as a whole, so the field not set below reads as 0 in the comparison.
  BcmFactoryCommand command{};
  command.origin = FACTORY_ORIGIN_PORT;
  command.code = 's';
  command.function = 3;
  command.value = 4;
  ew_tmwEventCallback(0, 58, sizeof command, &command);
  EXPECT_TRUE(g_seen.empty());
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_ProcessFactoryCommand", &e));
  // The first word is the payload size, 28 bytes, followed by the record's fields in order: origin
  // 2, code, function 3, the unset 0 and value 4.
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 6), (std::vector<uint32_t>{28, 2, 's', 3, 0, 4}));
  // The factory reset is said on the console whatever the mask.
  gui_debug_mask = 0;
  // The comparison is for the whole output, so with the mask at 0 no other line may appear.
  const std::string out = guitest::printed([] { send(62, {}); });
  EXPECT_EQ(out, "ew_tmwEventCallback:TMW_EVENT_FACTORY_RESET\n");
  // Its object goes to the root, which resets both settings and starts the wizard.
  EXPECT_TRUE(g_seen.empty()) << "the root handled it";
  // Shows that the event went all the way through the root's own handling.
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 1u);
  auto* root = static_cast<MainApp::Root*>(root_);
  EXPECT_NE(root->setupWizard, nullptr);
  EXPECT_EQ(root->setupFinished, 0);
  kit_collect();
}

// The bit counted as two has the value 4. The expected strings pin the console format exactly,
// including the line break before the closing bracket.
TEST_F(Dispatch, TraceLinesFollowBitTwoOfTheMask) {
  gui_debug_mask = 4;
  const std::string out = guitest::printed([] {
    send(4, {0, 1});
    // This closes the gate, yet the key after it is still traced, since the trace line is written
    // before the delivery is decided.
    send(3, {1});
    // Source 1 is printed as FP.
    key(35, 1);
    // An id without a case; 99 is printed in hex as 0x63.
    send(99, {});
  });
  EXPECT_NE(out.find("(APP:ew_tmwEventCallback: TMW_EVENT_SOURCE_ACQUIRED\n)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("(APP:ew_tmwEventCallback: TMW_EVENT_PARAMS_STANDBY\n)\n"), std::string::npos);
  EXPECT_NE(out.find("(APP:ew_tmwEventCallback: Key[FP]: 35\n)\n"), std::string::npos);
  EXPECT_NE(out.find("(APP:ew_tmwEventCallback: 0x00000063 unhandled\n)\n"), std::string::npos);
  gui_debug_mask = 3;
  // The mask of 3 lacks the value 4, so the same event now prints nothing.
  EXPECT_EQ(guitest::printed([] { send(4, {0, 1}); }), "");
  kit_collect();
}

TEST(KeyTable, HoldsItsTableAndZeroElsewhere) {
  // The table covers codes 0 to 109.
  EXPECT_EQ(kGuiKeyTable.size(), 110u);
  uint32_t listed = 0;
  for (uint16_t k : kGuiKeyTable) listed += k != 0;
  EXPECT_EQ(listed, 52u) << "42 named codes and the 10 digits";
  EXPECT_EQ(gui_key_code(2), 63);
  EXPECT_EQ(gui_key_code(47), 81);
  EXPECT_EQ(gui_key_code(106), 90);
  // 43 lies inside the table but has no key, while the next code lies far beyond its end. Both
  // must give 0.
  EXPECT_EQ(gui_key_code(43), 0);
  EXPECT_EQ(gui_key_code(0xFFFFFFFF), 0);
}

// Every key the remote sends (board control's IR map) reaches the GUI as a key
// code of its own; POWER is board control's and never dispatched.
TEST(KeyTable, EveryKeyOfTheRemoteGivesAKeyCodeOfItsOwn) {
  // A set, so a key that several remote bytes stand for is counted once.
  std::set<uint32_t> remote;
  for (uint32_t board : bcm_ir_keymap) {
    // 0 for a byte without a command; an unnamed code is a command without a key.
    if (board != KOVA_KEY_INVALID && board != KOVA_KEY_POWER && *bcm_key_Name(board) != '\0') remote.insert(board);
  }
  EXPECT_EQ(remote.size(), 47u) << "the remote's keys but POWER";
  std::set<uint16_t> gui;
  for (uint32_t board : remote) {
    SCOPED_TRACE(bcm_key_Name(board));
    // A code of 0 would mean the table has no entry for a key that the remote can send.
    EXPECT_NE(gui_key_code(board), 0);
    EXPECT_LT(gui_key_code(board), kKeyCodesEnd);
    gui.insert(gui_key_code(board));
  }
  // Equal sizes prove the mapping is one to one: two keys sharing a code would make the second set
  // smaller.
  EXPECT_EQ(gui.size(), remote.size()) << "no two keys give one key code";
  EXPECT_EQ(gui_key_code(KOVA_KEY_ENTER), kKeyEnter);
  EXPECT_EQ(gui_key_code(KOVA_KEY_FORWARD), kKeyPlay);
}

}  // namespace

namespace {

// The root answers a standby event that no view took with the middleware's
// standby, and goes on with its other checks (not handled); a wake-up by
// anything but the power key is not handled either.
TEST_F(Dispatch, TheRootAnswersAStandbyEventWithTheMiddlewaresStandby) {
  auto* standby = static_cast<Events::StandbyEvent*>(kit_new(&Events::StandbyEventClass, nullptr));
  auto* wake = static_cast<Events::WakeUpEvent*>(kit_new(&Events::WakeUpEventClass, nullptr));
  // A reason other than the power key's.
  wake->Reason = 2;
  ASSERT_NE(MainApp::RootClass.HandleEvent, nullptr);
  EXPECT_EQ(MainApp::RootClass.HandleEvent(root_, wake), 0);
  // Checked between the two calls, so that the single standby counted below can only come from the
  // standby event.
  EXPECT_EQ(steps::count("TMW_Standby"), 0u);
  EXPECT_EQ(MainApp::RootClass.HandleEvent(root_, standby), 0);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u);
  // The application's root must also pass as the kit's base class.
  EXPECT_TRUE(kit_is(root_, &Core::RootClass)) << "a kit root";
  kit_collect();
}

}  // namespace
