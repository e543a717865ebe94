// The caption module's entries: instances and handles, the shared hardware
// context, decoding and its source checks, the render state, services and
// decode mode, the global preferences and the aspect flag, the service
// descriptors and video properties that lay the captions out again, the
// capture file and the line-21 programme record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/fs/boardfs.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/AVSM/AVSM.h"

namespace {

using adcctest::Captions;
using adcctest::definition;

// Adds two helpers to the shared fixture: one puts a window on the shown service, the other counts
// how often the captions were laid out.
class Module : public Captions {
 protected:
  // A digital window (id 0) on the shown service of a running instance.
  AdccWindow* shown_window(uint32_t handle) {
    // The instance must have been started, because the stream is dereferenced without a check. The
    // window is defined under the state lock, which is released before the window is looked up.
    AdccInstance* inst = instance(handle);
    EXPECT_EQ(adccState_Lock(inst), 0);
    const AdccWindowDefinition d = definition(0, 9, 1);
    EXPECT_EQ(adccState_DefineWindow(inst, inst->stream->active_slot, &d), 0);
    EXPECT_EQ(adccState_Unlock(inst), 0);
    return adccState_GetCurrentWindow(inst, inst->stream->active_slot);
  }
  // A running total, so tests with earlier layouts compare against a count taken beforehand.
  static uint64_t layouts() { return steps::count("adccRender_SelectLayout"); }
};

// Follows two instances from first initialisation to last termination. Handles are 0x0009 and
// 0x0109: the module in the low byte, the instance number above it.
TEST_F(Module, ASecondInitializeAnswersTheSameHandleAndTheLastTerminateReleasesTheContext) {
  const uint32_t h0 = open(0, 0);
  EXPECT_EQ(h0, 0x0009u);
  EXPECT_EQ(open(0, 0), 0x0009u) << "the same instance again";
  EXPECT_EQ(steps::count("adcc_decode_open"), 1u) << "opened once";
  const uint32_t h1 = open(1, 1, 0);
  EXPECT_EQ(h1, 0x0109u);
  // Two calls for instance 0 and one for instance 1 make three, because the lookup comes before
  // the check for an existing instance.
  EXPECT_EQ(steps::count("adcc_decode_get_context"), 3u) << "each initialisation looks the context up";
  const std::vector<uint32_t> ports = last_words("adcc_decode_get_context");
  // The fourth recorded word is the address of the returned context, so only the two ports and the
  // decoder number are compared.
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(std::vector<uint32_t>(ports.begin(), ports.begin() + 3), (std::vector<uint32_t>{0, 1, 0}));

  ASSERT_EQ(ADCC_Terminate(h0), 0);
  EXPECT_EQ(steps::count("adcc_decode_release_context"), 0u) << "one of two keeps the context";
  uint32_t state = 9;
  // 5 is ADCC_ERROR_NO_INSTANCE: the handle is still well formed, but its slot is empty.
  EXPECT_EQ(ADCC_GetRenderState(h0, &state), 5) << "an empty slot";
  ASSERT_EQ(ADCC_Terminate(h1), 0);
  EXPECT_EQ(steps::count("adcc_decode_release_context"), 1u) << "the last one releases it";
  EXPECT_EQ(ADCC_Terminate(h1), 5);
}

TEST_F(Module, BadInstancesAndHandlesAnswerTheirCodes) {
  uint32_t handle = 0;
  // Instance 2 is the first number past the two slots, so the answer is 3, the range error.
  const ADCC_INSTANCE_CONFIG two{2, 1, 1, 0};
  EXPECT_EQ(ADCC_Initialize(0, 1, 0, &two, &handle), 3);
  EXPECT_EQ(ADCC_Initialize(0, 1, 0, nullptr, &handle), 14);
  // The decoder's 2 does not come through; the entry turns any context failure into 5. The 6 from
  // adcc_decode_open below is passed on unchanged.
  steps::answer_once("adcc_decode_get_context", 2);
  const ADCC_INSTANCE_CONFIG zero{0, 1, 1, 0};
  EXPECT_EQ(ADCC_Initialize(0, 1, 0, &zero, &handle), 5) << "no shared hardware context";
  steps::answer_once("adcc_decode_open", 6);
  EXPECT_EQ(ADCC_Initialize(0, 1, 0, &zero, &handle), 6) << "the decoder's error";
  EXPECT_EQ(adcc_instance_at(0), nullptr) << "a failed open leaves the slot empty";

  const uint32_t h = open(0, 0);
  uint32_t value = 0;
  struct Bad {
    uint32_t handle;
    int32_t result;
  };
  // In turn: instance 2 does not exist, module 7 is another module, a bit above the low half is
  // set, instance 1 is well formed but not open, and the last handle is good. The first three give
  // 4 and the fourth 5.
  for (const Bad& b : {Bad{0x0209, 4}, Bad{0x0007, 4}, Bad{0x10009, 4}, Bad{0x0109, 5}, Bad{h, 0}}) {
    EXPECT_EQ(ADCC_GetRenderState(b.handle, &value), b.result) << std::hex << b.handle;
    EXPECT_EQ(ADCC_SetRenderState(b.handle, 1), b.result) << std::hex << b.handle;
    // The good handle answers 0 although it was never started, since stopping a stopped instance
    // succeeds.
    EXPECT_EQ(ADCC_StopDecode(b.handle), b.result) << std::hex << b.handle;
  }
  EXPECT_EQ(ADCC_GetRenderState(h, nullptr), 14);
}

// One digital and one analogue instance run side by side, so each source check is seen both to
// refuse and to accept.
TEST_F(Module, PairsUserDataAndCaptureFollowTheSource) {
  const uint32_t digital = open(0, 0);
  const uint32_t analog = open(1, 1);
  // Stopped instances take nothing.
  EXPECT_EQ(ADCC_InjectPair(analog, 1, 0x94, 0x20), 15);
  // 15 is ADCC_ERROR_STATE. The source would suit; only the missing start refuses it.
  EXPECT_EQ(ADCC_InjectUserData(digital, "GA94", 0, 1), 15);
  ASSERT_EQ(start(digital, 0), 0);
  ASSERT_EQ(start(analog, 1), 0);
  EXPECT_EQ(ADCC_InjectPair(digital, 1, 0x94, 0x20), 15) << "a digital instance";
  EXPECT_EQ(ADCC_InjectPair(analog, 3, 0x94, 0x20), 3) << "field 3";
  // None of the refused pairs reached the decoder.
  EXPECT_EQ(steps::count("adcc_decode_inject_pair"), 0u);
  EXPECT_EQ(ADCC_InjectPair(analog, 2, 0x15, 0x2C), 0);
  // Word 0 is the instance and word 1 the field.
  EXPECT_EQ(last_words("adcc_decode_inject_pair")[1], 2u);
  EXPECT_EQ(ADCC_InjectUserData(analog, "GA94", 0, 1), 15);
  // The length of 7 is passed to show that it is dropped: the decoder's third word is 0.
  EXPECT_EQ(ADCC_InjectUserData(digital, "GA94", 7, 1), 0);
  EXPECT_EQ(last_words("adcc_decode_inject_user_data")[2], 0u) << "the third word goes as 0";

  // The capture file is a path of the set: beneath the board root.
  char folder[] = "/tmp/adcc_capture_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string board_root = bfs::root();  // given back at the end: the other tests' board
  // Capture paths are resolved beneath this root, so target ends up inside the temporary folder.
  // The root outlives the test and has to be put back.
  ASSERT_EQ(bfs::set_root(folder), 0);
  const std::string target = "/user_data.bin", file = std::string(folder) + target;
  EXPECT_EQ(ADCC_StartCapture(analog, target.c_str()), 15);
  // Opening for writing creates a file but no folder, so the open fails and the answer is 2.
  EXPECT_EQ(ADCC_StartCapture(digital, "/missing/x.bin"), 2);
  EXPECT_EQ(ADCC_StartCapture(digital, target.c_str()), 0);
  EXPECT_EQ(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(ADCC_StopCapture(analog), 15);
  EXPECT_EQ(ADCC_StopCapture(digital), 0);
  EXPECT_EQ(instance(digital)->capture_file, nullptr);
  // The capture is opened again and decoding stopped, so ADCC_StopCapture refuses with 15 and the
  // file is left for ADCC_Terminate to close.
  ASSERT_EQ(ADCC_StartCapture(digital, target.c_str()), 0);
  ASSERT_EQ(ADCC_StopDecode(digital), 0);
  EXPECT_EQ(ADCC_StopCapture(digital), 15) << "stopped";
  ASSERT_EQ(ADCC_Terminate(digital), 0) << "closes the file";
  // The file goes first because rmdir removes only an empty folder.
  std::remove(file.c_str());
  rmdir(folder);
  if (!board_root.empty()) bfs::set_root(board_root.c_str());

  // A digital-only instance refuses the analogue source.
  ASSERT_EQ(ADCC_Terminate(analog), 0);
  const uint32_t digital_only = open(1, 2);
  // Source kind 2 is digital only. The refusal, 11, comes before anything is stored or started, so
  // the instance is still stopped.
  EXPECT_EQ(start(digital_only, 1), 11);
  EXPECT_EQ(instance(digital_only)->stopped, 1u);
}

// Takes one instance through a first start, a call with the same source, a change of source and a
// failing stop, counting the decoder's starts and stops.
TEST_F(Module, TheDecodeConfigurationIsNormalisedAndStartsAStoppedInstance) {
  const uint32_t h = open(0, 0);
  // Flags other than 0 and 1 are used on purpose: 5, 7 and 9 must each come back as 1 in this same
  // structure. The path id, 0x44, is not a flag and stays.
  ADCC_DECODE_CONFIG config{0x44, 5, 7, 9};
  ASSERT_EQ(ADCC_SetDecodeConfig(h, &config), 0);
  EXPECT_EQ(config.analog, 1u);
  EXPECT_EQ(config.capture_port, 1u);
  EXPECT_EQ(config.injection, 1u);
  AdccInstance* inst = instance(h);
  EXPECT_EQ(inst->path_id, 0x44u);
  EXPECT_EQ(inst->stopped, 0u);
  EXPECT_EQ(inst->analog_source, 1u);
  EXPECT_EQ(inst->wide_608[3], 0) << "an analogue source is not wide";
  const std::vector<uint32_t> started = last_words("adcc_decode_start");
  ASSERT_EQ(started.size(), 5u);
  // The first word, the instance, is skipped. The rest shows that the decoder sees the reduced
  // flags, not the caller's 5, 7 and 9.
  EXPECT_EQ(std::vector<uint32_t>(started.begin() + 1, started.end()), (std::vector<uint32_t>{0x44, 1, 1, 1}));

  // Running on with the same source: nothing restarts.
  ADCC_DECODE_CONFIG same{0x45, 1, 0, 0};
  // The analogue flag is 1 as before, so the entry returns before the start.
  ASSERT_EQ(ADCC_SetDecodeConfig(h, &same), 0);
  EXPECT_EQ(steps::count("adcc_decode_start"), 1u);
  EXPECT_EQ(steps::count("adcc_decode_stop"), 0u);
  // Another source stops and starts again.
  ADCC_DECODE_CONFIG digital{0x46, 0, 0, 0};
  ASSERT_EQ(ADCC_SetDecodeConfig(h, &digital), 0);
  EXPECT_EQ(steps::count("adcc_decode_stop"), 1u);
  EXPECT_EQ(steps::count("adcc_decode_start"), 2u);
  // The digital start sets every wide flag again, where the analogue start had cleared them.
  EXPECT_EQ(inst->wide_708[6], 1);
  EXPECT_EQ(inst->current_wide, 1);
  EXPECT_EQ(ADCC_SetDecodeConfig(h, nullptr), 14);

  // A stop passes the decoder's error on and leaves the instance stopped.
  steps::answer_once("adcc_decode_stop", 2);
  // The decoder fails once with 2. The instance is marked stopped all the same, so the next call
  // answers 0 without asking it.
  EXPECT_EQ(ADCC_StopDecode(h), 2);
  EXPECT_EQ(inst->stopped, 1u);
  EXPECT_EQ(ADCC_StopDecode(h), 0);
  // One stop came from the change of source and one from the failing call.
  EXPECT_EQ(steps::count("adcc_decode_stop"), 2u) << "a stopped instance is not stopped again";
}

// First the ranges on a stopped instance, then which decoder calls a choice causes while running,
// then an instance without captions.
TEST_F(Module, ServicesAreCheckedAndSelected) {
  const uint32_t h = open(0, 0);
  struct Case {
    int32_t digital;
    uint32_t service;
    int32_t result;
  };
  // Digital services run from 1 to 6 and line-21 services from 1 to 8. The numbers just outside
  // give 14, and the two upper limits are accepted last, so they are what is read back.
  for (const Case& c : {Case{1, 7, 14}, Case{1, 0, 14}, Case{0, 9, 14}, Case{0, 0, 14}, Case{0, 8, 0}, Case{1, 6, 0}}) {
    EXPECT_EQ(ADCC_SetActiveService(h, c.digital, c.service, 1), c.result) << c.digital << " " << c.service;
  }
  uint32_t service = 0;
  ASSERT_EQ(ADCC_GetActiveService(h, 0, &service), 0);
  EXPECT_EQ(service, 8u) << "T4";
  ASSERT_EQ(ADCC_GetActiveService(h, 1, &service), 0);
  EXPECT_EQ(service, 6u);
  EXPECT_EQ(steps::count("adcc_decode_apply_service") + steps::count("adcc_decode_rearm_708"), 0u)
      << "a stopped instance only stores the choice";

  // Running with the digital services shown: a digital choice is applied,
  // and the 708 services are armed again after either.
  ASSERT_EQ(start(h, 0), 0);
  // The stream shows digital services, so this choice is both applied and armed again.
  ASSERT_EQ(ADCC_SetActiveService(h, 1, 3, 0), 0);
  EXPECT_EQ(steps::count("adcc_decode_apply_service"), 1u);
  EXPECT_EQ(steps::count("adcc_decode_rearm_708"), 1u);
  ASSERT_EQ(ADCC_SetActiveService(h, 0, 2, 0), 0);
  EXPECT_EQ(steps::count("adcc_decode_apply_service"), 1u) << "line-21 services are not shown";
  EXPECT_EQ(steps::count("adcc_decode_rearm_708"), 2u);
  // A failing apply returns its own code and skips the arming, so that count stays at 2.
  steps::answer_once("adcc_decode_apply_service", 71);
  EXPECT_EQ(ADCC_SetActiveService(h, 1, 4, 0), 71);
  EXPECT_EQ(steps::count("adcc_decode_rearm_708"), 2u) << "the error came back at once";

  // An instance without captions does nothing.
  const uint32_t bare = open(1, 0, 0);
  // Service 7 would give 14 elsewhere; here the missing captions end the call before the range
  // check. The selection is still the initial 1.
  EXPECT_EQ(ADCC_SetActiveService(bare, 1, 7, 0), 0);
  ASSERT_EQ(ADCC_GetActiveService(bare, 1, &service), 0);
  EXPECT_EQ(service, 1u);
}

// The rows run in order on the same global table, so a later row can find a value an earlier one
// stored.
TEST_F(Module, PreferencesAreCheckedPerItem) {
  // Result 3 is a value out of range and 7 an unknown item. Item 5 takes 0 to 2, items 4 and 12 up
  // to 5, item 6 up to 7, items 0, 8 and 10 up to 3, and items 1, 13 and 14 any value.
  struct Case {
    uint32_t item;
    int32_t value;
    int32_t result;
  };
  // clang-format off
  const Case cases[] = {
      {5, 3, 3},  {5, 2, 0},  {5, -1, 0}, {15, 0, 7}, {0, 4, 3},  {0, 3, 0},  {2, -2, 3},  {4, 5, 0},
      {4, 6, 3},  {12, 6, 3}, {6, 7, 0},  {6, 8, 3},  {8, 3, 0},  {10, 4, 3}, {1, 0x123456, 0},
      {13, static_cast<int32_t>(0xFF000000u), 0}, {14, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    int32_t before = 0;
    // Item 15 does not exist, so it cannot be read either and the read-back is skipped.
    const bool readable = ADCC_GetUserPreferences(c.item, &before) == 0;
    EXPECT_EQ(ADCC_SetUserPreferences(c.item, c.value), c.result) << c.item << " " << c.value;
    if (!readable) continue;
    int32_t value = 0;
    ASSERT_EQ(ADCC_GetUserPreferences(c.item, &value), 0);
    // A refused value must leave the old one: item 4 takes 5, refuses 6 and still reads 5.
    EXPECT_EQ(value, c.result == 0 ? c.value : before) << c.item;
  }
  int32_t value = 0;
  EXPECT_EQ(ADCC_GetUserPreferences(15, &value), 7);
  EXPECT_EQ(ADCC_GetUserPreferences(0, nullptr), 14);
}

// Item 5 is the pen size. The window is defined first so that there is a pen whose size can be
// seen to change and return.
TEST_F(Module, PenSizesFollowThePreferenceAndTheBroadcastAgain) {
  const uint32_t h = open(0, 0);
  ASSERT_EQ(start(h, 0), 0);
  AdccWindow* w = shown_window(h);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pens->size, 1) << "the broadcast's standard size";
  ASSERT_EQ(ADCC_SetUserPreferences(5, 2), 0);
  EXPECT_EQ(w->pens->size, 2);
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), 1u) << "the shown service is composed again";
  // The count is taken after the first change, so any redraw caused by the repeated value would
  // show.
  const uint64_t redraws = steps::count("adccRender_RedrawRows");
  EXPECT_EQ(ADCC_SetUserPreferences(5, 2), 0);
  EXPECT_EQ(steps::count("adccRender_RedrawRows"), redraws) << "the same value does nothing";
  // -1 withdraws the preference, and the broadcast's size 1 comes back without the window being
  // defined again.
  ASSERT_EQ(ADCC_SetUserPreferences(5, -1), 0);
  EXPECT_EQ(w->pens->size, 1) << "as broadcast again";
}

TEST_F(Module, TheDecodeModeReadsBack) {
  const uint32_t h = open(0, 0);
  ASSERT_EQ(start(h, 0), 0);
  uint32_t mode = 9;
  struct Case {
    uint32_t set;
    uint32_t current, in_use;
  };
  // Each row sets a mode and reads it through both getters. Mode 2 reads 2 from one and 1 from the
  // other, since 708 is in use; mode 0 reads 0 from both. Setting 1 after 0 makes it a real
  // switch.
  for (const Case& c : {Case{2, 2, 1}, Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 1}}) {
    ASSERT_EQ(ADCC_Set708RenderState(h, c.set), 0);
    ASSERT_EQ(ADCC_GetCurrentRenderState(h, &mode), 0);
    EXPECT_EQ(mode, c.current) << "mode " << c.set;
    ASSERT_EQ(ADCC_Get708RenderState(h, &mode), 0);
    EXPECT_EQ(mode, c.in_use) << "mode " << c.set;
  }
  EXPECT_EQ(ADCC_Set708RenderState(h, 3), 7);
  // Mode 1 again while in use: the decoder is not asked.
  ASSERT_EQ(ADCC_Set708RenderState(h, 1), 0);
  // 708 is already in use in mode 1 here, so the second call has nothing to change.
  const uint64_t sets = steps::count("adcc_decode_set_708");
  ASSERT_EQ(ADCC_Set708RenderState(h, 1), 0);
  EXPECT_EQ(steps::count("adcc_decode_set_708"), sets);

  const uint32_t bare = open(1, 0, 0);
  ASSERT_EQ(ADCC_GetCurrentRenderState(bare, &mode), 0);
  EXPECT_EQ(mode, 2u) << "an instance without captions";
  // Mode 3 is accepted because the captions check comes before the range check.
  EXPECT_EQ(ADCC_Set708RenderState(bare, 3), 0);
  ASSERT_EQ(ADCC_Get708RenderState(bare, &mode), 0);
  EXPECT_EQ(mode, 0u);
}

// Shows which calls reach the decoder: none while stopped, none for a repeated value, one for each
// real change.
TEST_F(Module, RenderStateAndInjectionGoToTheDecoderOnChange) {
  const uint32_t h = open(0, 0);
  uint32_t state = 9;
  ASSERT_EQ(ADCC_SetRenderState(h, 1), 0);
  EXPECT_EQ(steps::count("adcc_decode_render_on"), 0u) << "stopped: only stored";
  ASSERT_EQ(ADCC_GetRenderState(h, &state), 0);
  EXPECT_EQ(state, 1u);
  ASSERT_EQ(start(h, 0), 0);
  // Cleared by hand so that the later switch from off to on can be seen to set it again.
  instance(h)->present_608 = 0;
  // 5 is reduced to 1 and equals the state stored before the start, so the decoder is not called.
  ASSERT_EQ(ADCC_SetRenderState(h, 5), 0);
  EXPECT_EQ(steps::count("adcc_decode_render_on"), 0u) << "no change";
  ASSERT_EQ(ADCC_SetRenderState(h, 0), 0);
  EXPECT_EQ(steps::count("adcc_decode_render_off"), 1u);
  ASSERT_EQ(ADCC_SetRenderState(h, 1), 0);
  EXPECT_EQ(steps::count("adcc_decode_render_on"), 1u);
  EXPECT_EQ(instance(h)->present_608, 1u);

  // 4 counts as on, and the state then reads 1. Repeating it with 1 is no change.
  ASSERT_EQ(ADCC_Set608InjectionState(h, 4, 0x11, 0x22), 0);
  EXPECT_EQ(steps::count("adcc_decode_injection_on"), 1u) << "the two further words are not used";
  ASSERT_EQ(ADCC_Get608InjectionState(h, &state), 0);
  EXPECT_EQ(state, 1u);
  ASSERT_EQ(ADCC_Set608InjectionState(h, 1, 0, 0), 0);
  EXPECT_EQ(steps::count("adcc_decode_injection_on"), 1u);
  ASSERT_EQ(ADCC_Set608InjectionState(h, 0, 0, 0), 0);
  EXPECT_EQ(steps::count("adcc_decode_injection_off"), 1u);

  ASSERT_EQ(ADCC_SetDataIntake(h, 0), 0);
  EXPECT_EQ(instance(h)->input_enabled, 0u);
  // This entry takes no handle and reaches the instance through the slot table.
  ASSERT_EQ(ADCC_ShowExpletives(0), 0);
  EXPECT_EQ(instance(h)->show_expletives, 0u);
}

TEST_F(Module, AChangedWideFlagOfTheShownServiceLaysTheCaptionsOutOnce) {
  const uint32_t h = open(0, 0);
  ADCC_CC_DESCRIPTORS list{};
  list.count = 3;
  // The last member is the wide flag. This entry clears it for digital service 1, the one selected
  // from the start.
  list.entries[0] = EDM_CC_SERVICE{{'e', 'n', 'g', 0}, 1, 0, 1, {}, 0, 0};  // 708 service 1, not wide
  list.entries[1] = EDM_CC_SERVICE{{'s', 'p', 'a', 0}, 0, 1, 0, {}, 0, 1};  // line 21 field 2: CC3
  list.entries[2] = EDM_CC_SERVICE{{'f', 'r', 'a', 0}, 1, 0, 9, {}, 0, 0};  // no such service
  ASSERT_EQ(ADCC_SetCaptionDescriptors(h, &list), 0);
  EXPECT_EQ(layouts(), 0u) << "a stopped instance is not laid out";
  ASSERT_EQ(start(h, 0), 0);  // every flag wide again
  const uint64_t before = layouts();
  ASSERT_EQ(ADCC_SetCaptionDescriptors(h, &list), 0);
  // The start had made the shown service wide, and the list says it is not: one change from 1 to 0
  // and one layout. The flag for CC3 is not the shown one and causes none.
  EXPECT_EQ(layouts(), before + 1) << "once";
  AdccInstance* inst = instance(h);
  EXPECT_EQ(inst->current_wide, 0);
  EXPECT_EQ(inst->wide_708[1], 0);
  EXPECT_EQ(inst->wide_608[3], 1);
  ASSERT_EQ(ADCC_SetCaptionDescriptors(h, &list), 0);
  EXPECT_EQ(layouts(), before + 1) << "a repeat does nothing";

  // A count beyond the record's room reads only what it holds.
  list.count = 1000;
  // The count is cut to the array's size. Any entries past the third are zero from the
  // initialisation and read as line-21 field 0, not wide.
  EXPECT_EQ(ADCC_SetCaptionDescriptors(h, &list), 0);
  EXPECT_EQ(ADCC_SetCaptionDescriptors(h, nullptr), 14);
}

TEST_F(Module, VideoPropertiesSetTheAspectCodesAndTheFrameRate) {
  const uint32_t h = open(0, 0);
  ASSERT_EQ(start(h, 0), 0);
  AdccInstance* inst = instance(h);
  // The columns are the three properties passed in, the two aspect codes expected in the instance,
  // and the layouts and frame rate calls each row adds. Every row starts from the state the
  // previous one left.
  struct Case {
    uint32_t aspect, second, rate;
    uint32_t video, second_code;
    uint64_t layouts, rates;
  };
  const Case cases[] = {
      {2, 3, 1, 0, 1, 1, 1},  // the picture 4:3: laid out
      {2, 3, 9, 0, 1, 0, 0},  // nothing changed; no such frame rate
      {2, 2, 8, 0, 0, 1, 1},  // only the second code: laid out
      {7, 2, 0, 2, 0, 1, 1},  // unknown
  };
  for (const Case& c : cases) {
    AvsmVideoProperties p{};
    p.aspect_code = c.aspect;
    p.display_aspect = c.second;
    p.frame_rate_code = c.rate;
    // Both counts are taken before the call, so each row checks only its own effect. In the first
    // row both aspect codes change, yet one layout is expected.
    const uint64_t l = layouts(), r = steps::count("adcc_decode_set_frame_rate");
    ASSERT_EQ(ADCC_SetVideoProperties(h, &p), 0);
    EXPECT_EQ(inst->video_aspect, c.video);
    EXPECT_EQ(inst->second_aspect, c.second_code);
    EXPECT_EQ(layouts() - l, c.layouts) << c.aspect << "/" << c.second;
    EXPECT_EQ(steps::count("adcc_decode_set_frame_rate") - r, c.rates);
  }
  EXPECT_EQ(ADCC_SetVideoProperties(h, nullptr), 14);
}

// One instance with captions and one without are open, neither of them started, so the layouts
// counted here come from a stopped instance.
TEST_F(Module, TheAspectFlagIsGlobal) {
  const uint32_t h = open(0, 0);
  const uint32_t bare = open(1, 0, 0);
  uint32_t aspect = 0;
  ASSERT_EQ(ADCC_GetCaptionAspectRatio(&aspect), 0);
  EXPECT_EQ(aspect, 3u);
  ASSERT_EQ(ADCC_SetCaptionAspectRatio(2), 0);
  EXPECT_EQ(layouts(), 1u) << "the instance with captions only";
  ASSERT_EQ(ADCC_GetCaptionAspectRatio(&aspect), 0);
  EXPECT_EQ(aspect, 2u);
  EXPECT_EQ(adcc_aspect_flag(), 0u);
  // Only 3 means 16:9. 5 therefore reads as 4:3, which is already set, and nothing is laid out.
  ASSERT_EQ(ADCC_SetCaptionAspectRatio(5), 0);
  EXPECT_EQ(layouts(), 1u) << "still 4:3";
  ASSERT_EQ(ADCC_SetCaptionAspectRatio(3), 0);
  EXPECT_EQ(layouts(), 2u);
  (void)h;
  (void)bare;
}

// Checks the copy twice: with an empty programme record, then with one whose title fills its
// field.
TEST_F(Module, TheProgrammeRecordIsCopiedFieldByField) {
  const uint32_t h = open(0, 1);
  ADCC_PROGRAM_INFO info{};
  // Filled with a pattern first, so a byte the entry failed to clear would show in the comparison
  // with an all-zero record.
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(ADCC_GetCurrentEventInfo(h, &info), 0);
  ADCC_PROGRAM_INFO zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << "no programme data: all 0";

  EDM_XDS_PROGRAM& p = instance(h)->program;
  p.path_id = 7;
  p.start_minute = 30;
  p.start_hour = 20;
  p.start_day = 4;
  p.start_month = 7;
  p.length_minutes = 15;
  p.length_hours = 1;
  // A title without a zero tests the bound of the copy: one letter is given up for the terminator.
  std::memset(p.title, 'A', sizeof p.title);  // no terminating zero
  std::strcpy(p.description[0], "Line one.");
  p.rating = 0x20202;
  p.captions = 1;
  p.current = 1;
  p.time_valid = 1;
  p.length_valid = 1;
  ASSERT_EQ(ADCC_GetCurrentEventInfo(h, &info), 0);
  // One call for the empty record and one for the filled one.
  EXPECT_EQ(steps::count("adcc_decode_get_program_info"), 2u);
  // path_id and length_valid were set to 7 and 1 above, but the entry does not copy them, so they
  // read 0.
  EXPECT_EQ(info.path_id, 0u);
  EXPECT_EQ(info.length_valid, 0u);
  EXPECT_EQ(info.start_minute, 30);
  EXPECT_EQ(info.start_month, 7);
  EXPECT_EQ(info.length_hours, 1);
  EXPECT_EQ(std::string(info.title), std::string(sizeof info.title - 1, 'A'));
  EXPECT_STREQ(info.description[0], "Line one.");
  EXPECT_EQ(info.description[1][0], '\0');
  EXPECT_EQ(info.rating, 0x20202u);
  EXPECT_EQ(info.captions, 1u);
  EXPECT_EQ(info.current, 1u);
  EXPECT_EQ(info.time_valid, 1u);
  EXPECT_EQ(ADCC_GetCurrentEventInfo(h, nullptr), 14);
}

// The instance is never started; the sample needs only its window and captions enabled.
TEST_F(Module, TheSampleTextShowsInItsOwnWindow) {
  const uint32_t h = open(0, 0);
  AdccInstance* inst = instance(h);
  ASSERT_NE(inst->sample_window, nullptr);
  uint32_t status = 9, row = 9;
  ASSERT_EQ(ADCC_ShowSampleText(h, 1, 14), 0);
  // Row 14 times 5 steps is 70.
  EXPECT_EQ(inst->sample_window->definition.anchor_v, 70);
  EXPECT_EQ(adcctest::rows_of(inst->sample_window), (std::vector<std::string>{" Closed Caption Example "}));
  EXPECT_EQ(last_words("adccRender_ShowSample")[1], 1u);
  ASSERT_EQ(ADCC_GetSampleTextDisplayStatus(h, &status), 0);
  EXPECT_EQ(status, 1u);
  ASSERT_EQ(ADCC_GetSampleTextRowNum(h, &row), 0);
  EXPECT_EQ(row, 14u);
  // The anchor moves on hiding as well: row 2 gives 10.
  ASSERT_EQ(ADCC_ShowSampleText(h, 0, 2), 0);
  EXPECT_EQ(inst->sample_window->definition.anchor_v, 10);
  ASSERT_EQ(ADCC_GetSampleTextDisplayStatus(h, &status), 0);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(last_words("adccRender_SampleLayout")[1], 0u) << "the caption area again";
  // The single layout comes from hiding the sample; showing it caused none.
  EXPECT_EQ(layouts(), 1u) << "the captions rebuilt";

  // Without a sample window the getters leave their values.
  const uint32_t bare = open(1, 0, 0);
  // 9 is neither of the two statuses, so finding it again shows that nothing was written.
  status = 9;
  ASSERT_EQ(ADCC_GetSampleTextDisplayStatus(bare, &status), 0);
  EXPECT_EQ(status, 9u);
  EXPECT_EQ(ADCC_ShowSampleText(bare, 1, 3), 0);
}

}  // namespace
