// The format-change reports on the module of a host machine, their events
// read from path 0's engine queue: the decoder's resolution change by the
// display's output family (720p with HD output bits, rate codes 7 and 8),
// 704 counted as 720, an aspect code kept but reported clamped, the buffer
// mismatch and the signal record changed once; the capture's mode detection
// (a first mode, the same again, a restart and re-detection, a loss, field
// modes, refused classes, the pattern generator); board event 16 through
// board control's dispatch (a new HDMI record posts 9 and 10 once, an
// identical one nothing; leaving AV mute unmutes what the viewer had not
// muted; a picture mute blanks until the source unmutes it); the signal comparison's refresh families and the mode
// classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::Posted;

// Feeds hand-built decoder, capture and HDMI reports to the stream manager and checks the events
// they leave on path 0's queue, together with the records and flags kept in gpAVSM. A setup helper
// first initialises the instances, links them to a window or path and opens the queue; a report
// helper then plays the hardware's part. Reading the events also empties the queue, so each check
// sees what was posted since the last read, and a skipped read would spill into the next check.
// Calls to board control are counted from the journal, which is cleared between steps. The last
// two tests call the record comparison and the mode classifier directly, without this setup.
constexpr uint32_t kDigital = 0, kAnalog = 1;
constexpr uint32_t kTransaction = 77;

class AvsmReport : public avsmtest::Board {};

// Returns a reference into the shared state, so what a test writes here is what the callbacks see,
// and later changes by the callbacks show through the same reference. It needs gpAVSM to be set up
// first.
AVSM_INSTANCE_CONTEXT& ctx(uint32_t instance) { return gpAVSM->instanceContext[instance]; }

// Instance 0 shown in the main window with the display's output bits, its
// reports going to path 0's queue.
AVSM_INSTANCE_CONTEXT& digital_shown(uint32_t output_bits) {
  avsmtest::initialise(kDigital);
  avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
  AVSM_INSTANCE_CONTEXT& c = ctx(kDigital);
  avsmtest::window_copy(kDigital, AVSM_VIDEOOUTPUT_PRIMARY)->config.outputFormat = output_bits;
  c.transactionId = kTransaction;
  c.channelMajor = 7;
  c.channelMinor = 2;
  // With class 1 the event's word 11 comes out 0 for the 480-line pictures and 1 for the other
  // heights in the table below, 240 and 576 included.
  c.pictureBufferClass = 1;
  avsmtest::open_path_queue(c.handle);
  return c;
}

// The decoder's report: size word, then the aspect, rate and scan word.
void decoder_reports(AVSM_INSTANCE_CONTEXT& c, uint32_t width, uint32_t height, uint32_t aspect, uint32_t rate,
                     bool progressive) {
  // Height goes in the upper half of the first word and width in the lower: 1280x720 gives
  // 0x02D00500. In the fourth word aspect 3, rate 7 and progressive scan give 0x3 | 0x70 |
  // 0x04000000 = 0x04000073.
  uint32_t report[5] = {height << 16 | width, 0, 0, aspect | rate << 4 | (progressive ? 1u << 26 : 0u), 0};
  EXPECT_EQ(VideoDecoderResolutionChangeCallback(&c, report), 0);
}

TEST_F(AvsmReport, TheDecodersPictureIsReportedWithTheDisplayFormatOfItsOutputFamily) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& c = digital_shown(0);
    AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    // The last three fields are the expected answer. Rows with two output bits fix the precedence:
    // 0x0009 gives 46 as 0x0008 alone does, while 0x000C gives 35 as 0x0004 alone does. No bits at
    // all give format 0. Coded 1088-line pictures are expected as 1920x1080, even when they are
    // 1440 wide.
    struct Case {
      uint32_t bits, width, height, rate;
      bool progressive;
      uint32_t format, shown_width, shown_height;
    };
    // clang-format off
    const Case cases[] = {
        {0x0008, 1280, 720, 7, true, 46, 1280, 720},  {0x0008, 1280, 720, 8, true, 48, 1280, 720},
        {0x0008, 720, 480, 7, true, 40, 720, 480},    {0x0008, 720, 480, 4, false, 39, 720, 480},
        {0x0008, 720, 480, 7, false, 38, 720, 480},   {0x0008, 960, 540, 4, true, 42, 960, 540},
        {0x0008, 1920, 1088, 7, false, 49, 1920, 1080}, {0x0008, 1440, 1088, 4, false, 51, 1920, 1080},
        {0x0001, 720, 576, 3, false, 4, 720, 576},    {0x0001, 1024, 768, 4, true, 6, 1024, 768},
        {0x0001, 352, 240, 4, true, 2, 352, 240},     {0x2000, 1280, 720, 7, true, 20, 1280, 720},
        {0x0002, 720, 480, 4, false, 14, 720, 480},   {0x0002, 720, 480, 4, true, 15, 720, 480},
        {0x0004, 720, 480, 4, false, 29, 720, 480},   {0x0004, 1280, 720, 7, true, 35, 1280, 720},
        {0x0004, 1920, 1088, 4, false, 37, 1920, 1080}, {0x0009, 1280, 720, 7, true, 46, 1280, 720},
        {0x000C, 1280, 720, 7, true, 35, 1280, 720},  {0x0000, 1280, 720, 7, true, 0, 1280, 720},
    };
    // clang-format on
    for (const Case& k : cases) {
      window->config.outputFormat = k.bits;
      // The window's own resolution must come back as word 2 whatever the picture maps to. A
      // 720x480 progressive picture at rate 7, for example, has 40 in word 1 and still 46 in word
      // 2.
      window->config.videoResolution = 46;
      window->config.aspectRatio = 3;
      decoder_reports(c, k.width, k.height, 3, k.rate, k.progressive);
      const std::vector<Posted> posted = avsmtest::path_events();
      // An assertion rather than an expectation, because the next lines index the first event and
      // would read past an empty vector. It also proves that one report posts exactly one event.
      ASSERT_EQ(posted.size(), 1u);
      ASSERT_EQ(posted[0].event, AVSM_EVENT_VIDEO_PROPERTY);
      const std::vector<uint32_t>& w = posted[0].words;
      ASSERT_EQ(w.size(), 14u);
      const std::string what = std::to_string(k.bits) + ": " + std::to_string(k.width) + "x" +
                               std::to_string(k.height) + " rate " + std::to_string(k.rate);
      EXPECT_EQ(w[1], k.format) << what;
      EXPECT_EQ(w[7], k.shown_width) << what;
      EXPECT_EQ(w[8], k.shown_height) << what;
      EXPECT_EQ(w[2], 46u);
      EXPECT_EQ(w[4], 3u);
      EXPECT_EQ(w[5], k.progressive ? 0u : 1u);
      EXPECT_EQ(w[6], k.rate);
      EXPECT_EQ(w[9], 7u);
      EXPECT_EQ(w[10], 2u);
      EXPECT_EQ(w[11], k.height == 480 ? 0u : 1u) << "standard-definition frame stores";
      // The context must keep the same format code that the event carried, so later readers of the
      // context agree with the receiver of the event.
      EXPECT_EQ(c.videoProperties.display_format, k.format);
    }
  });
}

TEST_F(AvsmReport, A704WideAspect4PictureIsKeptAs720AndAspect4ButReportedAndRecordedWithAspect2) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& c = digital_shown(0x0008);
    avsmtest::stand_in("BCM_GetInputVideoSignalInfo");
    avsmtest::stand_in("BCM_SetInputVideoSignalInfo");
    VideoSignalInfo board{};
    // The two 999 values are markers that must not survive. Top 21 and left 3 are taken over,
    // while height and width come from the picture: 480 interlaced lines become a field of 240,
    // and 704 becomes 720.
    board.VideoWindow = HWL_RECT{21, 3, 999, 999};
    steps::output("BCM_GetInputVideoSignalInfo", 1, &board, sizeof board);
    {
      avsmtest::Watch watch;
      decoder_reports(c, 704, 480, 4, 4, false);
    }
    std::vector<Posted> posted = avsmtest::path_events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].words[7], 720u);
    EXPECT_EQ(posted[0].words[3], 2u) << "clamped in the event";
    EXPECT_EQ(posted[0].words[12], 1u) << "the signal record changed";
    EXPECT_EQ(c.videoProperties.aspect_code, 4u) << "kept as the decoder gave it";
    EXPECT_EQ(c.videoProperties.width, 720u);
    const VideoSignalInfo& s = c.VideoSignalInfo;
    EXPECT_EQ(std::vector<uint32_t>({s.VideoWindow.top, s.VideoWindow.left, s.VideoWindow.height, s.VideoWindow.width}),
              std::vector<uint32_t>({21, 3, 240, 720}))
        << "top and left from board control, the field height";
    EXPECT_EQ(s.FrameType, 3u);
    EXPECT_EQ(s.VideoAspectRatio, 2u);
    EXPECT_EQ(count("BCM_SetInputVideoSignalInfo"), 1u);
    // The same picture again changes nothing and tells board control nothing.
    steps::clear();
    steps::output("BCM_GetInputVideoSignalInfo", 1, &board, sizeof board);
    {
      avsmtest::Watch watch;
      decoder_reports(c, 704, 480, 4, 4, false);
    }
    posted = avsmtest::path_events();
    ASSERT_EQ(posted.size(), 1u);
    // The repeated report still posts its event; word 12 at 0 tells the receiver that the signal
    // record is the same as before.
    EXPECT_EQ(posted[0].words[12], 0u);
    EXPECT_EQ(count("BCM_SetInputVideoSignalInfo"), 0u);
  });
}

// ---- The capture's mode detection ----------------------------------------------------------------------

// Instance 1 on path 0 with a component input, under transaction 77.
AVSM_INSTANCE_CONTEXT& analog_on_path(uint32_t input) {
  avsmtest::initialise(kDigital);
  avsmtest::initialise(kAnalog);
  avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
  AVSM_INSTANCE_CONTEXT& c = ctx(kAnalog);
  c.InputConfig.InputKind = input;
  c.transactionId = kTransaction;
  c.SourcePath = 0;
  // The link is set both ways, from instance to path above and from path to instance here. A
  // capture report names just a path, so this entry is what leads from path 0 to instance 1.
  gpAVSM->pathInstance[0] = static_cast<int32_t>(kAnalog);
  avsmtest::open_path_queue(c.handle);
  avsmtest::stand_in("BCM_GetInputVideoSignalInfo");
  avsmtest::stand_in("BCM_SetInputVideoSignalInfo");
  avsmtest::stand_in("BCM_ClearCachedInputVideoSignalInfo");
  return c;
}

// A detected mode's report as the chip library gives it.
std::vector<uint32_t> detected(uint32_t mode, uint16_t left, uint16_t right, uint16_t top, uint16_t bottom,
                               uint32_t flags) {
  // Edges are packed in pairs, the first in the low half and the second in the high half, and the
  // size is their difference: left 100 and right 820 give a width of 720, top 20 and bottom 500 a
  // height of 480. The right and bottom edges are widened to 32 bits before the shift so that it
  // is done unsigned.
  std::vector<uint32_t> r(12, 0);
  r[0] = 0x400;
  r[1] = mode;
  r[3] = left | uint32_t{right} << 16;
  r[4] = top | uint32_t{bottom} << 16;
  // The rate is in thousandths of a hertz: 59940 must end up as the refresh code for 59.94.
  r[5] = 59940;
  r[7] = 60;
  r[8] = 27000000;
  r[9] = flags;
  return r;
}

// Takes the words by value, so the callback works on a copy and a test can send the same restart
// or loss report several times. The first argument carries the path number, here 0, in the form of
// a pointer.
void capture_reports(std::vector<uint32_t> report) {
  VideoCaptureModeDetectCallback(reinterpret_cast<void*>(uintptr_t{0}), report.data(), 0, 0);
}

// Empties the queue and keeps the words of each event. An event of another kind fails the test
// here but is still returned, so a check for an empty result also catches it.
std::vector<std::vector<uint32_t>> vc_events() {
  std::vector<std::vector<uint32_t>> out;
  for (const Posted& p : avsmtest::path_events()) {
    EXPECT_EQ(p.event, AVSM_EVENT_VC_VIDEO_PROPERTY);
    out.push_back(p.words);
  }
  return out;
}

TEST_F(AvsmReport, AComponentModeIsReportedWhenFirstStoredAgainOnlyAfterARestartAndItsLossAlways) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& c = analog_on_path(BCM_INPUT_KIND_COMPONENT);
    const AVSM_PATH_STATE& path = gpAVSM->pathState[0];
    // Mode 514 measured 480 lines high: fields of 240, interlaced, 4:3.
    {
      avsmtest::Watch watch;
      capture_reports(detected(514, 100, 820, 20, 500, 0x3));
    }
    // After the transaction come two words. They are 0, 0 for a signal stored for the first time,
    // 1, 1 for a usable signal detected again after a restart, and 1, 0 for an unusable or lost
    // one.
    EXPECT_EQ(vc_events(), (std::vector<std::vector<uint32_t>>{{kTransaction, 0, 0}}));
    EXPECT_TRUE(path.flags & AVSM_PATH_SIGNAL_STORED);
    EXPECT_TRUE(path.flags & AVSM_PATH_FORMAT_BLANK) << "blanked across the change";
    const VideoSignalInfo& s = path.signalInfo;
    EXPECT_EQ(s.VgaMode, 514u);
    EXPECT_EQ(s.VideoWindow.height, 240u);
    EXPECT_EQ(s.VideoWindow.width, 720u);
    EXPECT_EQ(s.FrameType, 3u);
    EXPECT_EQ(s.VideoAspectRatio, 2u);
    // Both polarities come from the flags word: the value 0x3 passed above sets the two of them to
    // 1.
    EXPECT_EQ(s.vSyncPolarity, 1u);
    EXPECT_EQ(s.hSyncPolarity, 1u);
    EXPECT_EQ(s.PixelRate, 27000000u);
    EXPECT_EQ(s.FrameRateCode, BCM_GetRefreshRate(59.94f));
    EXPECT_EQ(count("BCM_SetInputVideoSignalInfo"), 1u);
    // The engine configures the capture with it, and board control keeps it.
    c.VideoSignalInfo = path.signalInfo;
    // Board control now answers with the very record the path holds, so the next detection finds
    // no difference.
    steps::output("BCM_GetInputVideoSignalInfo", 1, &path.signalInfo, sizeof path.signalInfo);
    // The same mode again: nothing.
    capture_reports(detected(514, 100, 820, 20, 500, 0x3));
    EXPECT_TRUE(vc_events().empty());
    // Detection restarted: the next detection reads board control's record again and is reported.
    std::vector<uint32_t> restart(12, 0);
    restart[0] = 0x401;
    steps::clear();
    // The clear above is followed by scripting the answer again, because the detection after the
    // restart asks board control for its record once more.
    steps::output("BCM_GetInputVideoSignalInfo", 1, &path.signalInfo, sizeof path.signalInfo);
    {
      avsmtest::Watch watch;
      capture_reports(restart);
      // The restart by itself posts nothing; it leaves this flag, which makes the next detection
      // fetch the record again instead of being dropped as a repeat.
      EXPECT_TRUE(gpAVSM->pathState[0].flags & AVSM_PATH_REREAD_SIGNAL);
      capture_reports(detected(514, 100, 820, 20, 500, 0x3));
    }
    // Counted over the restart and the detection that follows it, since both run under the same
    // watch.
    EXPECT_EQ(count("BCM_ClearCachedInputVideoSignalInfo"), 2u);
    EXPECT_EQ(vc_events(), (std::vector<std::vector<uint32_t>>{{kTransaction, 1, 1}}));
    // Board control without a record: the signal is unusable; stored first
    // (a change, not reported), then re-detected as such and reported not valid.
    avsmtest::fail("BCM_GetInputVideoSignalInfo", 3, -1);
    // The loop value is the number of events expected in that round. The first round stores the
    // unusable record silently; the second finds it unchanged after a restart and reports it.
    for (const size_t reports : {0u, 1u}) {
      capture_reports(restart);
      capture_reports(detected(514, 100, 820, 20, 500, 0x3));
      const std::vector<std::vector<uint32_t>> got = vc_events();
      EXPECT_EQ(got.size(), reports);
      if (reports) {
        EXPECT_EQ(got[0], (std::vector<uint32_t>{kTransaction, 1, 0}));
      }
      EXPECT_EQ(path.signalInfo.Unsupported, 1u);
    }
    // Lost.
    std::vector<uint32_t> lost(12, 0);
    capture_reports(lost);
    // The loss is posted without a restart before it, and although the stored signal was already
    // unusable.
    EXPECT_EQ(vc_events(), (std::vector<std::vector<uint32_t>>{{kTransaction, 1, 0}}));
    (void)c;
  });
}

TEST_F(AvsmReport, TelevisionModesGiveTheirScanAspectAndFieldHeight) {
  in_child([] {
    analog_on_path(BCM_INPUT_KIND_COMPONENT);
    struct Case {
      // The stored height is the field height for interlaced modes, and the mode decides whether
      // to halve. Mode 514 measured at 480 is stored as 240, while 515 measured at 240 stays 240;
      // likewise 1080 in mode 523 and 540 in mode 524 both give 540. Modes with frame type 5 keep
      // the measured height, and 519 gets that type even with flags 0.
      uint32_t mode;
      uint16_t height;  // measured
      uint32_t flags;
      uint32_t frame_type, aspect;
      uint16_t stored;
    };
    // clang-format off
    const Case cases[] = {{514, 480, 0, 3, 2, 240}, {515, 240, 0, 3, 2, 240}, {518, 576, 0, 3, 2, 288},
                          {523, 1080, 0, 3, 3, 540}, {524, 540, 0, 3, 3, 540}, {520, 720, 4, 5, 3, 720},
                          {522, 1080, 4, 5, 3, 1080}, {516, 480, 4, 5, 2, 480}, {519, 576, 0, 5, 2, 576}};
    // clang-format on
    for (const Case& k : cases) {
      // The top edge is 10 rather than 0, so a height taken from the bottom edge alone would come
      // out 10 lines too large.
      capture_reports(detected(k.mode, 0, 720, 10, static_cast<uint16_t>(10 + k.height), k.flags));
      const VideoSignalInfo& s = gpAVSM->pathState[0].signalInfo;
      EXPECT_EQ(s.FrameType, k.frame_type) << k.mode;
      EXPECT_EQ(s.VideoAspectRatio, k.aspect) << k.mode;
      EXPECT_EQ(s.VideoWindow.height, k.stored) << k.mode;
    }
    // Drops the events of the table's modes, so that the check for an empty queue below speaks for
    // the refused mode alone.
    vc_events();
    // A computer mode on the component input is not taken.
    const VideoSignalInfo before = gpAVSM->pathState[0].signalInfo;
    capture_reports(detected(16, 0, 1024, 0, 768, 0));
    EXPECT_EQ(gpAVSM->pathState[0].signalInfo.VgaMode, before.VgaMode);
    EXPECT_TRUE(vc_events().empty());
  });
}

TEST_F(AvsmReport, OnVgaATelevisionModeIsRefusedAndThePatternGeneratorIgnored) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& c = analog_on_path(BCM_INPUT_KIND_VGA);
    capture_reports(detected(514, 0, 720, 0, 480, 0));
    EXPECT_TRUE(vc_events().empty());
    EXPECT_FALSE(gpAVSM->pathState[0].flags & AVSM_PATH_SIGNAL_STORED);
    // Source 14 stands for the pattern generator here. The same computer mode is sent again below
    // under source 3, so the source alone explains why the first report is ignored.
    c.videoPathArg = 14;
    const std::string out = avsmtest::printed([] { capture_reports(detected(16, 0, 1024, 0, 768, 0)); });
    EXPECT_NE(out.find("[TMW]: ignore VGA callback events when current source is PG.\n"), std::string::npos);
    EXPECT_TRUE(vc_events().empty());
    c.videoPathArg = 3;
    capture_reports(detected(16, 0, 1024, 0, 768, 0));
    // The words 0, 0 mark a first storing, which shows that neither the refused nor the ignored
    // report had left a record behind.
    EXPECT_EQ(vc_events(), (std::vector<std::vector<uint32_t>>{{kTransaction, 0, 0}}));
    EXPECT_EQ(gpAVSM->pathState[0].signalInfo.VideoWindow.width, 1024u);
    // A loss is normally reported, as the component test shows. Without a transaction there is no
    // request the event could belong to.
    c.transactionId = 0;
    std::vector<uint32_t> lost(12, 0);
    capture_reports(lost);
    EXPECT_TRUE(vc_events().empty()) << "no transaction: dropped";
  });
}

// ---- Board event 16 ------------------------------------------------------------------------------------------

constexpr int32_t kHdmiSource = 5;

AVSM_INSTANCE_CONTEXT& hdmi_on_path() {
  AVSM_INSTANCE_CONTEXT& c = analog_on_path(BCM_INPUT_KIND_HDMI);
  // Board events name their source, and a record is served when it matches this value, so it has
  // to be set before the first event is sent.
  c.videoPathArg = kHdmiSource;
  avsmtest::connect_playback(kAnalog, true, false);
  return c;
}

// Either record may be null, which stands for an event that brings no news of that kind. The casts
// are needed because the event holds pointers to non-const records. The event lives on this
// function's stack, and the tests check results right after the call, so they count on the handler
// running inside the dispatch.
void board_event(uint32_t mute, const VideoSignalInfo* video, const AudioSignalInfo* audio) {
  BcmHdmiFormatEvent e{0, kHdmiSource, mute, const_cast<VideoSignalInfo*>(video), const_cast<AudioSignalInfo*>(audio)};
  bcm_event_Disptach(BCM_EVENT_HDMI_INFOFRAME, &e, sizeof e);
}

VideoSignalInfo hdmi_720p() {
  VideoSignalInfo v{};
  v.FrameType = 5;
  v.VideoWindow = HWL_RECT{25, 260, 720, 1280};
  v.ColorSpaceFormat = 2;
  v.PixelFormat = 1;
  v.FrameRateCode = 9;
  v.IsHdmi = 1;
  return v;
}

TEST_F(AvsmReport, ANewHdmiRecordPostsNineAndTenOnceAndAnIdenticalOneNothing) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& c = hdmi_on_path();
    const VideoSignalInfo video = hdmi_720p();
    AudioSignalInfo audio{};
    audio.SamplingFrequency = 48000;
    audio.HdmiAudioFlag = 1;
    board_event(0, &video, &audio);
    std::vector<Posted> posted = avsmtest::path_events();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_VC_VIDEO_PROPERTY);
    EXPECT_EQ(posted[0].words, (std::vector<uint32_t>{kTransaction, 0, 0}));
    EXPECT_EQ(posted[1].event, AVSM_EVENT_AUDIO_PROPERTY);
    // The audio event carries the transaction and no audio data; the receiver fetches the record
    // with AVSM_GetInputSignalInfo.
    EXPECT_EQ(posted[1].words, (std::vector<uint32_t>{kTransaction}));
    EXPECT_EQ(gpAVSM->pathState[0].signalInfo.VideoWindow.width, 1280u);
    EXPECT_TRUE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK);
    // The same records again: nothing.
    board_event(0, &video, &audio);
    EXPECT_TRUE(avsmtest::path_events().empty());
    // Another rate while the first waits: kept, no second event 10.
    AudioSignalInfo other = audio;
    // One audio event is still unanswered at this point, so the newer record replaces the waiting
    // one. The fetch below then gets 44100 and not the 48000 that caused the event.
    other.SamplingFrequency = 44100;
    board_event(0, nullptr, &other);
    EXPECT_TRUE(avsmtest::path_events().empty());
    // Handed out once, then nothing waits.
    uint32_t valid = 0;
    AvsmInputSignalInfo info{};
    EXPECT_EQ(AVSM_GetInputSignalInfo(c.handle, &valid, &info), 0);
    EXPECT_EQ(valid, 1u);
    EXPECT_EQ(info.sample_rate, 44100u);
    EXPECT_EQ(AVSM_GetInputSignalInfo(c.handle, &valid, &info), 0);
    EXPECT_EQ(valid, 0u);
    // A record of another input, or on a path above 1, is not served.
    AudioSignalInfo third = audio;
    // A rate not used before, and no record is waiting any more, so a served record would post an
    // event. The silence below therefore comes from the wrong source or path, not from a repeat.
    third.SamplingFrequency = 32000;
    BcmHdmiFormatEvent e{0, kHdmiSource + 1, 0, nullptr, &third};
    bcm_event_Disptach(BCM_EVENT_HDMI_INFOFRAME, &e, sizeof e);
    e = BcmHdmiFormatEvent{2, kHdmiSource, 0, nullptr, &third};
    bcm_event_Disptach(BCM_EVENT_HDMI_INFOFRAME, &e, sizeof e);
    EXPECT_TRUE(avsmtest::path_events().empty());
  });
}

TEST_F(AvsmReport, LeavingAvMuteUnmutesOnlyWhatTheViewerHadNotMuted) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& c = hdmi_on_path();
    AudioSignalInfo audio = c.AudioSignalInfo;  // nothing new
    // Each row lists the unmute calls expected, in order. Muting the TV output removes I2S_0 from
    // the list and muting the line output removes I2S_1, while 0x40 is unmuted in all three rows.
    struct Case {
      uint32_t tv_muted, line_muted;
      std::vector<std::vector<uint32_t>> unmuted;
    };
    for (const Case& k : {Case{0, 0, {{0, BCM_DEST_AUDIO_I2S_0}, {0, 0x40}, {0, BCM_DEST_AUDIO_I2S_1}}},
                          Case{1, 0, {{0, 0x40}, {0, BCM_DEST_AUDIO_I2S_1}}}, Case{1, 1, {{0, 0x40}}}}) {
      gpAVSM->audioOutput[AUDIOOUTPUT_TV].muted = k.tv_muted;
      gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].muted = k.line_muted;
      board_event(1, nullptr, &audio);  // the source mutes
      EXPECT_EQ(gpAVSM->pathState[0].avMute, 1u);
      // Drops the calls made when the mute began, so the list collected below holds those of its
      // end.
      steps::clear();
      {
        avsmtest::Watch watch;
        board_event(0, nullptr, &audio);  // and leaves its mute
      }
      std::vector<std::vector<uint32_t>> got;
      for (const Call& call : calls({"BCM_UnmuteDestination"})) got.push_back(call.words);
      EXPECT_EQ(got, k.unmuted) << "tv " << k.tv_muted << " line " << k.line_muted;
      EXPECT_EQ(gpAVSM->pathState[0].avMute, 0u);
      EXPECT_TRUE(avsmtest::path_events().empty());
    }
    // Staying unmuted unmutes nothing.
    steps::clear();
    {
      avsmtest::Watch watch;
      // The stored mute is already 0 here. The unmuting hangs on the change from 1 to 0, not on
      // the value 0 itself, so a viewer's mute set in between is not undone by repeated events.
      board_event(0, nullptr, &audio);
    }
    EXPECT_EQ(count("BCM_UnmuteDestination"), 0u);
  });
}

TEST_F(AvsmReport, AMutedHdmiPictureIsBlankedUntilTheSourceUnmutesItAndAnUnchangedOneUnblanked) {
  in_child([] {
    hdmi_on_path();
    VideoSignalInfo video = hdmi_720p();
    board_event(0, &video, nullptr);
    avsmtest::path_events();
    // The first record left the picture blanked for the format change. Ending that by hand gives
    // the steps below a known start, in which a set flag can come from them alone.
    EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 0), 0);
    ASSERT_FALSE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK);
    // An unchanged record while the picture is blanked unblanks it.
    avsm_blank_for_format_change(kAnalog, 1);
    board_event(0, &video, nullptr);
    EXPECT_FALSE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK);
    // The source mutes its picture: blanked, not a change.
    VideoSignalInfo muted = video;
    muted.VideoMuted = 1;
    board_event(0, &muted, nullptr);
    EXPECT_TRUE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK);
    // The mute is kept in both the instance's and the path's record. Both have to follow it, or
    // the next event would be compared with an outdated mute state.
    EXPECT_EQ(ctx(kAnalog).VideoSignalInfo.VideoMuted, 1u);
    EXPECT_EQ(gpAVSM->pathState[0].signalInfo.VideoMuted, 1u);
    EXPECT_TRUE(avsmtest::path_events().empty());
    // Twice: the picture stays blanked.
    board_event(0, &muted, nullptr);
    EXPECT_TRUE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK);
    // The source shows its picture again, the format unchanged: the mute ends and the picture is unblanked, at the
    // image correction of the main window, not a change.
    for (int round = 0; round < 2; ++round) {
      steps::clear();
      {
        avsmtest::Watch watch;
        board_event(0, &video, nullptr);
      }
      EXPECT_FALSE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK) << "round " << round;
      EXPECT_EQ(ctx(kAnalog).VideoSignalInfo.VideoMuted, 0u);
      EXPECT_EQ(gpAVSM->pathState[0].signalInfo.VideoMuted, 0u);
      std::vector<uint32_t> unmuted;
      // The second argument of the call is the mute switch, and the list must hold a single 0: one
      // unmute and no mute in between. Using at() makes a call with too few words throw instead of
      // reading past its end.
      for (const Call& call : calls({"HwlIc_PcMutePicture"})) unmuted.push_back(call.words.at(1));
      EXPECT_EQ(unmuted, std::vector<uint32_t>{0}) << "round " << round;
      EXPECT_TRUE(avsmtest::path_events().empty());
      // And a later mute blanks it again.
      board_event(0, &muted, nullptr);
      EXPECT_TRUE(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK) << "round " << round;
      EXPECT_EQ(ctx(kAnalog).VideoSignalInfo.VideoMuted, 1u);
    }
  });
}

TEST(AvsmSignalRecords, RefreshCodesOfOneFamilyCompareEqualAndThePixelRateIsNotCompared) {
  VideoSignalInfo a{};
  a.VideoWindow = HWL_RECT{0, 0, 480, 720};
  a.PixelRate = 27000000;
  struct Case {
    uint32_t ra, rb;
    bool equal;
  };
  // The equal pairs show the families: 1 with 2, 4 with 5, and 7 with 8 and 9. Code 3 matches
  // itself but not 6. The rows run both ways round, as in 7 with 9 and 8 with 7.
  for (const Case k : {Case{1, 2, true}, Case{7, 9, true}, Case{8, 7, true}, Case{4, 5, true}, Case{2, 4, false},
                       Case{3, 3, true}, Case{3, 6, false}, Case{9, 1, false}}) {
    VideoSignalInfo b = a;
    a.FrameRateCode = k.ra;
    b.FrameRateCode = k.rb;
    // The pixel rates differ in every row, so the rows expected equal prove that this field does
    // not count. It is still printed next to the refresh codes when those differ.
    b.PixelRate = 74250000;
    std::string out = avsmtest::printed([&] { EXPECT_EQ(avsm_signal_info_equal(&a, &b), k.equal ? 1 : 0); });
    if (!k.equal) {
      EXPECT_EQ(out, "\tRefreshRate: [" + std::to_string(k.ra) + "][" + std::to_string(k.rb) +
                         "]\n\tPixelRate: [27000000][74250000]");
    } else {
      EXPECT_EQ(out, "");
    }
  }
  VideoSignalInfo b = a;
  b.VideoWindow.width = 704;
  // The refresh code differs too, yet nothing may be printed: the size is compared first and ends
  // the comparison before the refresh check that prints.
  b.FrameRateCode = 99;
  EXPECT_EQ(avsmtest::printed([&] { EXPECT_EQ(avsm_signal_info_equal(&a, &b), 0); }), "") << "another size";
  b = a;
  b.HorizontalDecimation = 1;
  EXPECT_EQ(avsm_signal_info_equal(&a, &b), 0);
}

TEST(AvsmSignalRecords, ModeCodesClassifyAsComputerOrTelevision) {
  // The codes sit on the edges of the ranges: 256 and 260 are computer modes while 255 and 261 are
  // not, and 513 is one between 512 and 514, which are not. The capture tests rest on this split,
  // with mode 16 refused on the component input and 514 on VGA.
  for (const uint32_t code : {1u, 16u, 41u, 43u, 48u, 58u, 256u, 260u, 513u, 0x8000u, 0x8203u}) {
    EXPECT_EQ(avsm_is_graphics_mode(code), 1) << code;
  }
  for (const uint32_t code : {0u, 42u, 44u, 57u, 255u, 261u, 512u, 514u, 524u}) {
    EXPECT_EQ(avsm_is_graphics_mode(code), 0) << code;
  }
}

}  // namespace
