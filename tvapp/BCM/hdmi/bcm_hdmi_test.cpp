// The HDMI inputs on the host board: the chip library's receiver control
// with the kernel's HDMI handler replaced by a scripted responder (its
// information messages reach the receiver's callbacks on the chip
// library's collecting thread), the standby link to the simulator for the
// port lines, board events recorded as the middleware would receive them.
// Also the timing tables against Debian's edid-decode and the rate codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/testing/edid_list.h"
#include "platform/board/sbm_sim.h"
#include "platform/chip/models/buses/gpio_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/hdmi/bcm_hdmi_testing.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/sources/bcm_inputs.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/hdmi/hdmi_testing.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

namespace sim = board::sbm;
using Words = std::vector<uint32_t>;

// ---- Reports as the receiver's kernel side sends them -------------------------------------

struct Video {
  // The tests fill the leading members by position, as in {1, 1716, 525, 1440, 240, 27000000}, so
  // the order interlace, hCount, vCount, hActive, vActive, pixelRate must stay as it is.
  uint32_t interlace = 0;
  uint32_t hCount = 2200, vCount = 1125, hActive = 1920, vActive = 1080;
  // Fits the default totals: 148500000 / (2200 x 1125) is 60 frames a second, so a default Video
  // is a consistent 1080p signal.
  uint32_t pixelRate = 148500000;
  uint32_t colorimetry = 1, stream = 1, aspect = 2;
  uint32_t vPol = 1, hPol = 0, mute = 0;
};
// Eighteen words: the first, 1, marks a video report and the mute flag is the last. The order is
// the message's, not that of Video: the vertical polarity goes before the horizontal one, and both
// before the interlace flag.
Words video_message(const Video& v) {
  return {1,        v.vPol,   v.hPol,    v.interlace, v.colorimetry, 0,        v.stream,
          v.hCount, v.vCount, v.hActive, v.vActive,   v.pixelRate,   v.aspect, 0,
          0,        0,        0,         v.mute};
}
// Leading word 3 marks a status report. Mode 0 is read as DVI, 1 and also the unknown 2 as HDMI;
// the four bits of 0xF appear in the trace as 5V|SYNC|CLK|VSYNC.
Words status_message(uint32_t port, uint32_t power, uint32_t mode) { return {3, port, power, mode, 0xF}; }
// Leading word 0 marks an audio report; the mute flag is word 9 and the mode word 10, behind seven
// words the tests leave at zero.
Words audio_message(uint32_t fs, uint32_t mute, uint32_t mode) { return {0, fs, 0, 0, 0, 0, 0, 0, 0, mute, mode}; }

// ---- Pure parts ---------------------------------------------------------------------------

TEST(HdmiTimings, OneLookupForBothTables) {
  struct Case {
    Video v;
    bool found;
    bool pc;
    // Row in the table that pc names; not looked at when found is false.
    uint32_t index;
  } cases[] = {
      {{1, 1716, 525, 1440, 240}, true, false, 6},   // a frame's total, halved
      {{1, 1716, 527, 1440, 240}, true, false, 7},   // 263 after halving
      {{0, 1716, 525, 1440, 240}, false, false, 0},  // the same counts progressive
      {{0, 858, 525, 720, 480}, true, false, 2},     // in both tables: video first
      {{0, 2200, 1125, 1920, 1080}, true, false, 20}, {{1, 2200, 1125, 1920, 540}, true, false, 16},
      {{0, 1344, 806, 1024, 768}, true, true, 38},    {{0, 1798, 795, 1366, 768}, true, true, 70},
      {{0, 1234, 567, 1024, 768}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v.hActive) + "x" + std::to_string(c.v.vActive) + " " + std::to_string(c.v.vCount));
    HdmiVideoInfo v{};
    v.interlace = c.v.interlace;
    v.hCount = c.v.hCount;
    v.vCount = c.v.vCount;
    v.hCountActive = c.v.hActive;
    v.vCountActive = c.v.vActive;
    bool pc = false;
    const HdmiTimingEntry* e = hdmi_FindTiming(v, &pc);
    ASSERT_EQ(e != nullptr, c.found);
    // The assertion has already shown that null was the expected answer here.
    if (!e) continue;
    EXPECT_EQ(pc, c.pc);
    // Compares addresses, so the answer must be the table's own element: the 1024 x 768 case must
    // give HdmiPcTimings + 38, not an equal row elsewhere.
    EXPECT_EQ(e, (pc ? HdmiPcTimings : HdmiVideoTimings) + c.index);
  }
}

TEST(HdmiRates, RateCodesAndBack) {
  struct Case {
    float hz;
    uint32_t code;
  } cases[] = {{59.94f, 9}, {88.0f, 0},  {19.9f, 0},  {20.0f, 2},  {24.0f, 2},  {25.0f, 3},  {25.9f, 3},
               {29.97f, 4}, {30.0f, 5},  {50.0f, 6},  {56.0f, 7},  {60.0f, 9},  {65.0f, 11}, {72.0f, 12},
               {73.4f, 12}, {73.5f, 13}, {75.0f, 13}, {85.0f, 14}, {87.9f, 14}, {NAN, 0}};
  // The cases sit on the edges of the bands: 19.9 gives 0 and 20.0 gives 2, 73.4 gives 12 and 73.5
  // gives 13, 87.9 gives 14 and 88.0 gives 0. NAN compares false with every bound and must end as
  // 0 as well.
  for (const Case& c : cases) EXPECT_EQ(BCM_GetRefreshRate(c.hz), c.code) << c.hz;
  // Indexed by code; codes 15 and 16 lie past the last rate and answer 0. The two conversions are
  // not inverses: 59.94 Hz becomes code 9, which reads back as 60, and 65 Hz becomes code 11,
  // which reads back as 70.
  const uint32_t hz[] = {0, 23, 24, 25, 29, 30, 50, 56, 59, 60, 67, 70, 72, 75, 85, 0, 0};
  for (uint32_t code = 0; code < 17; ++code) EXPECT_EQ(BCM_FrameRateCodeToHz(code), hz[code]) << code;
}

using vyrtest::Listed;

std::vector<Listed> edid_list(const char* option) { return vyrtest::edid_list(VYR_EDID_DECODE, option); }

// The rows of a table that edid-decode lists: a mode of the same active
// size (per field for interlaced modes) and horizontal total whose vertical
// total (per field) lies within the line and a half of slack the tables
// keep for odd counts.
std::vector<uint32_t> listed_rows(const HdmiTimingEntry* rows, uint32_t count, const std::vector<Listed>& list) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i) {
    const HdmiTimingEntry& r = rows[i];
    for (const Listed& l : list) {
      // The list gives an interlaced mode's active lines for the whole frame, the table for one
      // field: 1080 becomes 540. The list's total is compared as it stands, since it is already
      // per field.
      const uint32_t v_active = l.interlaced ? l.vActive / 2 : l.vActive;
      // The list's totals are fractional. A field of 262.5 lines is within 1.5 of both 262 and
      // 263, so rows for either count are taken as listed.
      if (l.hActive == r.hActive && v_active == r.vActive && std::lround(l.hTotal) == r.hTotal &&
          std::fabs(l.vTotal - r.vTotal) <= 1.5) {
        out.push_back(i);
        // Several listed modes can share one geometry and differ only in rate. Stopping at the
        // first keeps each row index in the result once, which the comparison with the expected
        // list relies on.
        break;
      }
    }
  }
  return out;
}

// Gives the indexes in ascending order, the order listed_rows produces, so the two vectors can be
// compared directly.
std::vector<uint32_t> all_but(uint32_t count, const std::vector<uint32_t>& left_out) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i)
    if (std::find(left_out.begin(), left_out.end(), i) == left_out.end()) out.push_back(i);
  return out;
}

TEST(HdmiTimings, VideoRowsAgreeWithTheVicList) {
  const std::vector<Listed> vics = edid_list("--list-vics");
  // Stops here when the tool gave no output; otherwise every row would be reported as missing from
  // the list.
  ASSERT_FALSE(vics.empty()) << "edid-decode answered nothing";
  // Every row but two: 720 x 240 (the list has only the pixel-doubled
  // 1440 x 240) and 1080i with a total of 2750 (no such video code).
  EXPECT_EQ(listed_rows(HdmiVideoTimings, kHdmiVideoTimings, vics), all_but(kHdmiVideoTimings, {4, 14}));
}

TEST(HdmiTimings, PcRowsAgreeWithTheDmtList) {
  const std::vector<Listed> dmts = edid_list("--list-dmts");
  ASSERT_FALSE(dmts.empty()) << "edid-decode answered nothing";
  // The rows that are display monitor timings; the others are modes of
  // other sources (Macintosh, SUN, reduced blanking variants ...).
  const std::vector<uint32_t> dmt_rows = {1,  4,  5,  10, 11, 12, 16, 21, 22, 23, 24, 26, 28, 30,
                                          31, 32, 38, 41, 44, 45, 51, 54, 56, 57, 58, 60, 61, 62,
                                          63, 66, 69, 71, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84};
  // Equality works both ways: a listed row that stops matching fails, and so does an unlisted one
  // that starts to, such as row 70, the 1366 x 768 mode. Inserting a row shifts every later index
  // in this list.
  EXPECT_EQ(listed_rows(HdmiPcTimings, kHdmiPcTimings, dmts), dmt_rows);
}

// ---- The receiver on the host board --------------------------------------------------------

// What the middleware got with one HDMI format event, copied during the
// call (the records live on the callback's stack).
struct Posted {
  // The video and audio pointers in this copy dangle once the event call has returned. Tests may
  // use the numbers in it, but must take the records from the copies below.
  BcmHdmiFormatEvent e;
  uint32_t length;
  // Tells a null pointer in the event from a record full of zeros, since the copies below are
  // zeroed when there was none.
  bool has_video, has_audio;
  VideoSignalInfo video;
  AudioSignalInfo audio;
};

class Subscriber {
 public:
  // Runs on whichever thread posts the event, normally the chip library's collecting thread. The
  // cookie is the Subscriber given at subscription, and the records are copied before returning
  // because they do not outlive the call.
  static int callback(void* cookie, uint32_t, const void* payload, uint32_t length) {
    auto* self = static_cast<Subscriber*>(cookie);
    Posted p{};
    std::memcpy(&p.e, payload, sizeof p.e);
    p.length = length;
    p.has_video = p.e.video != nullptr;
    p.has_audio = p.e.audio != nullptr;
    if (p.e.video) p.video = *p.e.video;
    if (p.e.audio) p.audio = *p.e.audio;
    // Held only for the append, so the test thread polling size() is not kept waiting while the
    // records are copied.
    std::lock_guard<std::mutex> g(self->lock_);
    self->posted_.push_back(p);
    return 0;
  }
  size_t size() {
    std::lock_guard<std::mutex> g(lock_);
    return posted_.size();
  }
  // Returns once at least n events have come, so it cannot show that no more were posted; tests
  // that need an exact number check the size afterwards. The default argument is evaluated at the
  // call, so a timeout is reported at the test's own line.
  bool wait(size_t n, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until([&] { return size() >= n; }, "the posted HDMI events",
                               [&] { return std::to_string(size()) + " of " + std::to_string(n); }, 0, where);
  }
  // Returns a copy, because the collecting thread may append, and so move the vector's elements,
  // while a test is reading.
  std::vector<Posted> posted() {
    std::lock_guard<std::mutex> g(lock_);
    return posted_;
  }

 private:
  std::mutex lock_;
  std::vector<Posted> posted_;
};

class HdmiInput : public bcmtest::LinkBoard {
 protected:
  void SetUp() override {
    // A fatal failure in the base only leaves the base's SetUp; the macro makes this one stop too
    // instead of opening a receiver on a board that is not ready.
    ASSERT_NO_FATAL_FAILURE(LinkBoard::SetUp());
    sources_HostForget();
    ASSERT_EQ(bcm_event_Subscribe(BCM_EVENT_HDMI_INFOFRAME, Subscriber::callback, &sub_), 0);
    ASSERT_TRUE(rx_.open());
    // Taken after the open; push needs it to address its messages.
    context_ = rx_.context();
  }
  // Undoes SetUp from the inside out: the receiver is closed while the chip core still runs, then
  // the core is ended and forgotten, and the board goes last. sub_ is a member, so the subscribed
  // cookie stays valid throughout.
  void TearDown() override {
    rx_.close();
    sources_HostForget();
    VyrCore_Terminate();
    VyrCore_HostForgetCore();
    LinkBoard::TearDown();
  }
  // Sets what the receiver answers when it is asked for a report, without a callback; push sends
  // the report as an information message, which does reach the callback.
  static void store(const Words& w) { bcmtest::HdmiReceiver::store(w); }
  void push(const Words& w) { ASSERT_EQ(hdmitest::push_info(context_, w), 0); }
  // The port-line requests the simulator saw from `from` on, as {port, value}.
  static std::vector<std::pair<int, int>> port_lines(size_t from = 0) {
    std::vector<sim::LogEntry> l(sim::log_size());
    // Shrinks the vector to the number of entries really copied, so no blank entry is taken for a
    // request.
    l.resize(sim::log(l.data(), l.size()));
    std::vector<std::pair<int, int>> out;
    // Request type 0x22 sets a port line, with the line in byte 2 and the level in byte 3. Lines
    // count from 0 for port 2, so raising port 3 shows as {1, 1}.
    for (size_t i = from; i < l.size(); ++i)
      if (l[i].type() == 0x22) out.push_back({l[i].frame[2], l[i].frame[3]});
    return out;
  }

  bcmtest::HdmiReceiver rx_;
  HwlProcessContext* context_ = nullptr;
  Subscriber sub_;
};

TEST_F(HdmiInput, LockAndVideoRecordFromTheTimingTables) {
  struct Case {
    const char* what;
    uint32_t power;
    Video v;
    int32_t locked;
    uint16_t top, width, height;
    uint8_t decimation;
    uint32_t frame_type;
  } cases[] = {
      {"1440 x 240 interlaced, a frame's total", 1, {1, 1716, 525, 1440, 240, 27000000}, 1, 17, 720, 240, 1, 3},
      {"2880 x 288 interlaced", 1, {1, 3456, 625, 2880, 288, 54000000}, 1, 17, 720, 288, 3, 3},
      {"1080p", 1, {0, 2200, 1125, 1920, 1080, 148500000}, 1, 40, 1920, 1080, 0, 5},
      {"a PC mode", 1, {0, 1344, 806, 1024, 768, 65000000}, 1, 34, 1024, 768, 0, 5},
      {"in neither table", 1, {0, 1234, 567, 1024, 768, 42000000}, 1, 17, 1024, 768, 0, 5},
      {"no power", 0, {0, 2200, 1125, 1920, 1080, 148500000}, 0, 0, 0, 0, 0, 0},
      {"no active lines", 1, {0, 2200, 1125, 1920, 0, 148500000}, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store(status_message(2, c.power, 1));
    store(video_message(c.v));
    EXPECT_EQ(HDMI_GetLockStatus(), c.locked);
    // Without a lock only the lock answer is checked; the zeros in those cases are fillers.
    if (!c.locked) continue;
    VideoSignalInfo v{};
    ASSERT_EQ(HDMI_GetInputVideoSignalInfo(&v), 0);
    EXPECT_EQ(v.VideoWindow.top, c.top);
    EXPECT_EQ(v.VideoWindow.left, 0);
    EXPECT_EQ(v.VideoWindow.width, c.width);
    EXPECT_EQ(v.VideoWindow.height, c.height);
    // One less than the factor by which the width is reduced: 1440 to 720 is a factor of 2 and
    // gives 1, 2880 to 720 a factor of 4 and gives 3, and 1920 unchanged gives 0.
    EXPECT_EQ(v.HorizontalDecimation, c.decimation);
    // 3 for the interlaced cases, 5 for the progressive ones.
    EXPECT_EQ(v.FrameType, c.frame_type);
    EXPECT_EQ(v.Format, 9u);
    EXPECT_EQ(v.HdmiReport, 1u);
    EXPECT_EQ(v.IsHdmi, 1u);
    EXPECT_EQ(v.PixelRate, c.v.pixelRate);
    EXPECT_EQ(v.AuxWindow.height, 14);
    EXPECT_EQ(v.AuxWindow.width, 2048);
  }
  EXPECT_TRUE(tap_->has("@$ BCM:>>>>>>>TimingIndex is 6 in DVI >>>>>>>>>>>>> $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:>>>>>>>TimingIndex is 38 in PC >>>>>>>>>>>>> $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:No matched timing table!! $@\n"));
}

TEST_F(HdmiInput, ColourAspectRateAndSoundFromTheReports) {
  struct Case {
    // The colour space depends on stream as well as colorimetry: colorimetry 1 gives 1 with stream
    // 0 and 2 with stream 1. Aspect codes 1 and 2 decide the ratio themselves; with 0 and 3 it
    // follows from the size, so 720 x 480 (1.5) gives 3 and 1000 x 800 (1.25) gives 2.
    uint32_t stream, colorimetry, aspect, h, v;
    uint32_t pixel_format, colour_space, video_aspect;
  } cases[] = {
      {0, 1, 1, 1920, 1080, 2, 1, 2}, {1, 1, 2, 1920, 1080, 2, 2, 3}, {2, 0, 0, 720, 480, 1, 3, 3},
      {2, 3, 3, 1280, 720, 1, 3, 3},  {1, 4, 0, 1920, 1080, 2, 2, 3}, {1, 2, 0, 1000, 800, 2, 7, 2},
  };
  store(status_message(2, 1, 1));
  for (const Case& c : cases) {
    Video vid;
    vid.stream = c.stream;
    vid.colorimetry = c.colorimetry;
    vid.aspect = c.aspect;
    vid.hActive = c.h;
    vid.vActive = c.v;
    vid.mute = 1;
    store(video_message(vid));
    VideoSignalInfo v{};
    v.ColorSpaceFormat = 7;  // kept for colorimetry codes without a rule
    ASSERT_EQ(HDMI_GetInputVideoSignalInfo(&v), 0);
    EXPECT_EQ(v.PixelFormat, c.pixel_format) << c.stream;
    EXPECT_EQ(v.ColorSpaceFormat, c.colour_space) << c.stream << " " << c.colorimetry;
    EXPECT_EQ(v.VideoAspectRatio, c.video_aspect) << c.aspect << " " << c.h << "x" << c.v;
    // The cases change only the active size; the totals and the pixel rate keep their defaults, so
    // the rate is the same for all.
    EXPECT_EQ(v.FrameRateCode, 9u) << "148.5 MHz / 2200 / 1125 is 60 Hz";
    EXPECT_EQ(v.VideoMuted, 1u);
    EXPECT_EQ(v.vSyncPolarity, 1u);
    EXPECT_EQ(v.hSyncPolarity, 0u);
  }

  // Sound: the rate limited to 48 kHz, the receiver's further word as the flag.
  struct Sound {
    // Only mode 1 sets the flag; mode 2 leaves it 0, just as mode 0 does.
    uint32_t fs, mode;
    uint32_t shown, flag;
  } sounds[] = {{96000, 1, 48000, 1}, {44100, 0, 44100, 0}, {48000, 2, 48000, 0}};
  for (const Sound& s : sounds) {
    store(audio_message(s.fs, 0, s.mode));
    AudioSignalInfo a{};
    // The result is the flag itself, not a status, so 0 is no sign of success or failure. The call
    // through the inputs below does answer a status, and must fill in the same record.
    EXPECT_EQ(HDMI_GetInputAudioSignalInfo(&a), static_cast<int32_t>(s.flag));
    AudioSignalInfo through{};
    ASSERT_EQ(inputs_GetInputAudioSignalInfo(BCM_INPUT_HDMI0, &through), 0);
    for (const AudioSignalInfo& r : {a, through}) {
      EXPECT_EQ(r.SamplingFrequency, s.shown) << s.fs;
      EXPECT_EQ(r.HdmiAudioFlag, s.flag);
      EXPECT_EQ(r.PortMode, BCM_I2S_PORT_MODE_MASTER);
      EXPECT_EQ(r.AnalogAudio, 0u);
    }
  }
  // A DVI source, and a receiver without power, have the analogue sound.
  for (const Words& status : {status_message(2, 1, 0), status_message(2, 0, 1)}) {
    store(status);
    EXPECT_EQ(BCM_IsHdmiDvi(), 1);
    AudioSignalInfo a{};
    ASSERT_EQ(inputs_GetInputAudioSignalInfo(BCM_INPUT_HDMI1, &a), 0);
    EXPECT_EQ(a.AnalogAudio, 1u);
    EXPECT_EQ(a.SamplingFrequency, 48000u);
  }
  store(status_message(2, 1, 2));
  EXPECT_EQ(BCM_IsHdmiDvi(), 0) << "an unknown mode counts as HDMI";
}

TEST_F(HdmiInput, PortSwitchLinesAndDisable) {
  EXPECT_EQ(port_lines(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}})) << "all low at open";
  EXPECT_EQ(bcm_hdmi_GetCurrentPort(), kHdmiNoPort);
  // Marks the end of the log so far, so the three requests of the open are not counted with those
  // of the switch.
  const size_t at = sim::log_size();
  hdmitest::clear();
  sources_HostSetSource(0, BCM_SOURCE_HDMI1);
  ASSERT_EQ(HDMI_SetSource(3), 0);
  EXPECT_EQ(bcm_hdmi_GetCurrentPort(), 3u);
  // All three lines are lowered before the new one is raised, so two ports are never enabled
  // together during a switch.
  EXPECT_EQ(port_lines(at), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {1, 1}}));
  const size_t again = sim::log_size();
  ASSERT_EQ(HDMI_SetSource(3), 0);
  EXPECT_TRUE(port_lines(again).empty()) << "the same port keeps its lines";
  EXPECT_EQ(hdmitest::messages_of(HDMI_HKI_SET_PORT).size(), 1u) << "and is selected once";

  ASSERT_EQ(bcm_hdmi_disable(), 0);
  EXPECT_EQ(bcm_hdmi_GetCurrentPort(), kHdmiNoPort);
  EXPECT_TRUE(sub_.posted().empty());
  EXPECT_EQ(bcm_hdmi_SetPortLine(5, 1), 0);
  EXPECT_EQ(bcm_hdmi_SetPortLine(1, 1), 0);
  // Counted from before bcm_hdmi_disable, so this also shows that dropping the input sends no line
  // request. The calls for ports 5 and 1 answer 0 although they do nothing.
  EXPECT_EQ(port_lines(again).size(), 0u) << "only ports 2 to 4 have lines";
}

TEST_F(HdmiInput, CallbacksFromTheReceiverPostTheFormatEvent) {
  sources_HostSetSource(1, BCM_SOURCE_HDMI0);
  store(video_message(Video{}));
  store(audio_message(44100, 0, 0));
  ASSERT_EQ(HDMI_SetSource(2), 0);

  // A status change with a new mode: both records, on the collecting thread.
  push(status_message(2, 1, 1));
  // The event is posted from another thread, so the test has to wait for it before reading the
  // list.
  ASSERT_TRUE(sub_.wait(1)) << tap_->text();
  Posted p = sub_.posted()[0];
  EXPECT_EQ(p.length, 20u);
  EXPECT_EQ(p.e.path, 1u);
  EXPECT_EQ(p.e.source, BCM_SOURCE_HDMI0);
  EXPECT_EQ(p.e.audioMute, 0u);
  ASSERT_TRUE(p.has_video && p.has_audio);
  EXPECT_EQ(p.video.VideoWindow.width, 1920);
  EXPECT_EQ(p.video.VideoWindow.top, 40);
  EXPECT_EQ(p.audio.SamplingFrequency, 44100u);
  EXPECT_TRUE(tap_->has("@$ BCM:  state               = ( 5V|SYNC|CLK|VSYNC ) $@\n"));

  // The same mode again posts nothing; a video format change always posts.
  push(status_message(2, 1, 1));
  push(video_message(Video{1, 1716, 525, 1440, 240, 27000000}));
  ASSERT_TRUE(sub_.wait(2));
  p = sub_.posted()[1];
  ASSERT_TRUE(p.has_video);
  EXPECT_EQ(p.video.VideoWindow.width, 720);
  EXPECT_EQ(p.video.HorizontalDecimation, 1);
  EXPECT_EQ(p.video.VideoWindow.top, 17);
  // The video report was pushed after the repeated status. Its event being the second one, with no
  // third, shows that the status posted nothing.
  EXPECT_EQ(sub_.posted().size(), 2u);

  // A cookie of before the last switch is ignored.
  const uintptr_t old_cookie = 4 | 1;
  ASSERT_EQ(HDMI_SetSource(2), 0);
  tap_->mark();
  // Called directly on the test's thread, so its trace is complete on return and no wait is
  // needed.
  HDMI_InfoCallback(reinterpret_cast<void*>(old_cookie), 0x00040000, HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE, nullptr);
  EXPECT_TRUE(tap_->has("Invalid HDMI call back detect"));
  // So is one registered for another path, or with no HDMI source shown.
  HDMI_InfoCallback(reinterpret_cast<void*>(uintptr_t{8 | 0}), 0x00040000, HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE,
                    nullptr);
  EXPECT_TRUE(tap_->has("The callback isn't for current HDMI source"));
  EXPECT_EQ(sub_.posted().size(), 2u);
}

TEST_F(HdmiInput, AudioChangeFollowsTheAudioFocus) {
  sources_HostSetSource(0, BCM_SOURCE_HDMI2);
  store(status_message(4, 1, 1));
  ASSERT_EQ(HDMI_SetSource(4), 0);
  // Forgets the steps of the port switch, so a mute found below comes from the callback.
  steps::clear();

  // Path 0 has the focus: a muted stream mutes its sound destinations.
  push(audio_message(48000, 1, 0));
  ASSERT_TRUE(sub_.wait(1));
  Posted p = sub_.posted()[0];
  // An audio change carries the audio record alone; the video pointer is null.
  EXPECT_FALSE(p.has_video);
  ASSERT_TRUE(p.has_audio);
  EXPECT_EQ(p.e.audioMute, 1u);
  EXPECT_EQ(bcm_hdmi_GetAudioMuteState(), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("bcm_dest_MuteDestination", &e));
  EXPECT_EQ(e.words[1], BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_I2S_1);
  EXPECT_EQ(e.words[2], 1u);

  // Without the focus: the current state is posted, no destination touched.
  steps::clear();
  // The HDMI source is on path 0, so a focus on path 1 takes the sound away from it.
  steps::answer("bcm_dest_GetAudioFocusPath", 1);
  push(audio_message(32000, 0, 0));
  ASSERT_TRUE(sub_.wait(2));
  p = sub_.posted()[1];
  // The new report says not muted, yet the event still carries 1: without the focus the stored
  // mute state is passed on, not updated.
  EXPECT_EQ(p.e.audioMute, 1u);
  EXPECT_EQ(p.audio.SamplingFrequency, 32000u);
  EXPECT_EQ(steps::count("bcm_dest_MuteDestination"), 0u);
  EXPECT_TRUE(tap_->has("SF in transition (48000Hz) -> (32000Hz)"));
}

TEST_F(HdmiInput, CallbacksDuringSwitchesAreDroppedOrPostedNeverMixed) {
  sources_HostSetSource(0, BCM_SOURCE_HDMI0);
  store(status_message(2, 1, 1));
  store(audio_message(48000, 0, 0));
  ASSERT_EQ(HDMI_SetSource(2), 0);
  // The kernel side reports video format changes while the source manager
  // switches the port again and again.
  constexpr int kReports = 40;
  std::thread switcher([] {
    // Alternates between ports 2 and 3. The first call names the port already selected; each later
    // one really changes it.
    for (int i = 0; i < kReports; ++i) HDMI_SetSource(2 + static_cast<uint32_t>(i % 2));
  });
  for (int i = 0; i < kReports; ++i) push(video_message(Video{}));
  // With the switcher finished, the next report meets neither a held lock nor an outdated cookie,
  // which guarantees at least one posted event.
  switcher.join();
  push(video_message(Video{}));  // after the last switch: it gets through
  // Each report must end as a posted event, as a drop because a switch held the lock, or as a
  // rejected cookie. The three together must reach 41: the 40 sent during the switches and the one
  // after them.
  ASSERT_TRUE(boardtest::eventually([&] {
    const std::string t = tap_->text();
    size_t handled = sub_.posted().size();
    for (const char* line : {"New Set Source started, HDMI callback return.", "Invalid HDMI call back detect"}) {
      for (size_t at = t.find(line); at != std::string::npos; at = t.find(line, at + 1)) ++handled;
    }
    return handled >= kReports + 1;
  })) << tap_->text();
  // Whatever got through must be whole, with the right path and a full video record, even if a
  // switch came just before or after it.
  for (const Posted& p : sub_.posted()) {
    EXPECT_EQ(p.e.path, 0u);
    ASSERT_TRUE(p.has_video);
    EXPECT_EQ(p.video.VideoWindow.width, 1920);
  }
  EXPECT_GE(sub_.posted().size(), 1u);
}

TEST_F(HdmiInput, HeadphoneJack) {
  // Set before the init, so the first status is read with no headphone in the jack.
  chip::gpio::set_levels(8, 0x2);
  ASSERT_EQ(bcm_headphone_Init(), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xA7C) & 0x2, 0x2u) << "the bit set in the model reads 1";
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xA70) & 0x2, 0x2u);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xA74) & 0x2, 0u) << "the pin is an input";
  // A value the call never answers, so the 0 checked below must have been written by it.
  uint32_t status = 9;
  EXPECT_EQ(BCM_GetHeadphoneStatus(&status), 0);
  EXPECT_EQ(status, 0u) << "the bit set: no headphone";
  EXPECT_TRUE(tap_->has("@$ BCM:Headphone is not in\n $@\n"));

  steps::clear();
  bcm_headphone_Poll();
  EXPECT_EQ(steps::count("bcm_property_path_Apply"), 0u) << "no change";
  chip::gpio::set_levels(8, 0);
  // The status is the inverse of the bit: cleared means a headphone is in, and the status becomes
  // 1.
  bcm_headphone_Poll();
  EXPECT_EQ(BCM_GetHeadphoneStatus(&status), 0);
  EXPECT_EQ(status, 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("bcm_property_path_Apply", &e));
  EXPECT_EQ(e.words[1], 8u) << "the sound path property again";
  chip::gpio::set_levels(8, 0x2);
  bcm_headphone_Poll();
  EXPECT_EQ(BCM_GetHeadphoneStatus(&status), 0);
  EXPECT_EQ(status, 0u);
  // Two since the steps were cleared, one for plugging in and one for removing; the poll without a
  // change added none.
  EXPECT_EQ(steps::count("bcm_property_path_Apply"), 2u);
  EXPECT_TRUE(tap_->has("@$ BCM:Headphone status changed,removed\n $@\n"));
}

}  // namespace
