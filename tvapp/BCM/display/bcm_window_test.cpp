// The video window: the rectangles of every view mode from the pictures'
// and display's aspect codes, with the panel's output mode read from the
// property store and the path's input kind from its source.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/display/bcm_window.h"

namespace {

// Field order matters in the case table: {0, 0, 480, 720} is a picture 480 high and 720 wide.
struct Rect {
  uint16_t top, left, height, width;
};
HWL_RECT hwl(Rect r) { return {r.top, r.left, r.height, r.width}; }
bool same(const HWL_RECT& a, Rect b) {
  return a.top == b.top && a.left == b.left && a.height == b.height && a.width == b.width;
}
std::string show(const HWL_RECT& r) {
  return std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.height) + ", " +
         std::to_string(r.width);
}

// Gives each test an empty step journal, no remembered sources and every trace level switched on.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    sources_HostForget();
    // The tests look for INFO and DETAIL lines, which the mask set in TearDown leaves out.
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN | BCM_DBG_INFO | BCM_DBG_DETAIL;
  }
  void TearDown() override {
    sources_HostForget();
    steps::clear();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
  }
  // The stored output mode of path 0.
  static void output_mode(int32_t mode) { steps::output("bcm_path_storage_Get", 2, &mode, sizeof mode); }
};

// Runs one table through the calculation, each row giving the inputs and both rectangles expected
// afterwards. Rows that should change nothing repeat their input, so an unwanted cut shows up as
// well as a missing one.
TEST_F(Window, EveryViewModeCutsAndPlacesItsRectangles) {
  struct Case {
    const char* what;
    uint32_t mode;
    int32_t source;  // the path's source (its input kind matters to mode 5)
    int32_t output_mode;
    uint32_t path;
    // What bcm_dest_GetMainVideoPath is made to answer. It decides the result just in mode 5 when
    // the picture does not fit: path 0 with main path 0 is cut, path 1 with main path 0 is left
    // alone.
    uint32_t main_path;
    Rect src;
    uint32_t src_code;
    Rect dst;
    uint32_t dst_code;
    // Zoom modes and the composite edge cut show here; normal mode and the centring of mode 5 show
    // in dst_after.
    Rect src_after;
    Rect dst_after;
  } cases[] = {
      {"normal: a 4:3 picture on a 16:9 panel loses the panel's sides",
       0,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {0, 0, 480, 720},
       {0, 171, 768, 1024}},
      {"normal: a 16:9 picture on a 4:3 panel loses its top and bottom",
       0,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 1080, 1920},
       3,
       {0, 0, 768, 1024},
       2,
       {0, 0, 1080, 1920},
       {96, 0, 576, 1024}},
      {"normal: equal ratios change nothing",
       0,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 1080, 1920},
       3,
       {0, 0, 768, 1366},
       3,
       {0, 0, 1080, 1920},
       {0, 0, 768, 1366}},
      {"output mode 1 counts the 16:9 display as 4:3",
       0,
       BCM_SOURCE_NONE,
       1,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {0, 0, 480, 720},
       {0, 0, 768, 1366}},
      {"output mode 2 likewise",
       0,
       BCM_SOURCE_NONE,
       2,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {0, 0, 480, 720},
       {0, 0, 768, 1366}},
      {"code 1 at 2000 x 800 counts as 16:9, not 2.5",
       0,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 800, 2000},
       1,
       {0, 0, 768, 1366},
       3,
       {0, 0, 800, 2000},
       {0, 0, 768, 1366}},
      {"full changes nothing",
       1,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {0, 0, 480, 720},
       {0, 0, 768, 1366}},
      {"panoramic changes nothing",
       2,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {0, 0, 480, 720},
       {0, 0, 768, 1366}},
      {"1.85 zoom of a 4:3 picture",
       3,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {67, 14, 346, 692},
       {0, 0, 768, 1366}},
      {"1.85 zoom: code 1 at 1.5 is resolved as 4:3",
       3,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 480, 720},
       1,
       {0, 0, 768, 1366},
       3,
       {67, 14, 346, 692},
       {0, 0, 768, 1366}},
      {"2.35 zoom",
       4,
       BCM_SOURCE_NONE,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {104, 88, 272, 544},
       {0, 0, 768, 1366}},
      {"direct: a composite picture centred and its edges cut",
       5,
       BCM_SOURCE_AV0,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {1, 0, 475, 720},
       {144, 323, 480, 720}},
      {"direct: the destination's place is measured from 0",
       5,
       BCM_SOURCE_HDMI0,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {10, 20, 768, 1366},
       3,
       {0, 0, 480, 720},
       {144, 323, 480, 720}},
      {"direct: a destination smaller than the source on the main path is cut as normal",
       5,
       BCM_SOURCE_HDMI0,
       0,
       0,
       0,
       {0, 0, 1080, 1920},
       3,
       {0, 0, 768, 1024},
       2,
       {0, 0, 1080, 1920},
       {96, 0, 576, 1024}},
      {"direct: on the second path it stays",
       5,
       BCM_SOURCE_HDMI0,
       0,
       1,
       0,
       {0, 0, 1080, 1920},
       3,
       {0, 0, 768, 1024},
       2,
       {0, 0, 1080, 1920},
       {0, 0, 768, 1024}},
      {"view mode 6 changes nothing",
       6,
       BCM_SOURCE_AV0,
       0,
       0,
       0,
       {0, 0, 480, 720},
       2,
       {0, 0, 768, 1366},
       3,
       {0, 0, 480, 720},
       {0, 0, 768, 1366}},
  };
  for (const Case& c : cases) {
    // Puts the row's text into each failure message, as all rows share the same expectations.
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so every row clears the journal and the sources itself.
    // Otherwise an answer or source left by one row could serve the next.
    steps::clear();
    sources_HostForget();
    sources_HostSetSource(c.path, c.source);
    output_mode(c.output_mode);
    // Prepared for every row, though just the mode 5 rows with a picture too large for the
    // destination reach the call.
    steps::answer("bcm_dest_GetMainVideoPath", static_cast<int32_t>(c.main_path));
    HWL_RECT src = hwl(c.src);
    HWL_RECT dst = hwl(c.dst);
    EXPECT_EQ(BCM_CalculateVideoRectangle(c.path, 1, &src, c.src_code, &dst, c.dst_code, &c.mode), 0);
    // On a mismatch show prints the actual rectangle as top, left, height, width, the same order
    // as the table.
    EXPECT_TRUE(same(src, c.src_after)) << show(src);
    EXPECT_TRUE(same(dst, c.dst_after)) << show(dst);
    steps::Entry e{};
    // ASSERT rather than EXPECT, because the two checks below read the entry and mean nothing
    // without one. A failure here ends the remaining rows too.
    ASSERT_TRUE(steps::last("bcm_path_storage_Get", &e));
    // The row on path 1 gives this check its weight: there too the setting must be read from path
    // 0.
    EXPECT_EQ(e.words[0], 0u) << "the output mode is path 0's";
    // Pins the number behind KOVA_PROP_VIDEO_OUTPUTMODE, the key under which the calculation reads
    // the output mode.
    EXPECT_EQ(e.words[1], 58u);
  }
}

// Checks which code each trace reports: the opening lines print the codes as passed in, the
// closing lines the codes after output mode and zoom have replaced them.
TEST_F(Window, TracesNameTheCodes) {
  bcmtest::StdoutTap tap;
  HWL_RECT src = {0, 0, 480, 720};
  HWL_RECT dst = {0, 0, 768, 1366};
  // Mode 3 is the one that settles code 1 into 4:3 or 16:9, so the source's name can differ
  // between the opening and closing traces.
  const uint32_t mode3 = 3;
  output_mode(1);
  ASSERT_EQ(bcm_CalculateVideoRectangle(0, 1, &src, 1, &dst, 3, &mode3), 0);
  EXPECT_TRUE(
      tap.has("@$ BCM:bcm_CalculateVideoRectangle: Desitnation[16x9]: Top(0) Left(0) Width(1366) Height(768) $@\n"))
      << "the first trace names the code as passed";
  EXPECT_TRUE(tap.has("@$ BCM:bcm_CalculateVideoRectangle: Source[4x3]: ")) << "code 1 at 1.5 resolved as 4:3";
  EXPECT_TRUE(
      tap.has("@$ BCM:bcm_CalculateVideoRectangle: Destination[4x3]: Top(0) Left(0) Width(1366) Height(768) $@\n"))
      << "output mode 1: the display counts as 4:3";

  // Codes 0 and 5 count as 4:3 with the unsupported line.
  for (uint32_t code : {0u, 5u}) {
    // Starts the count afresh, so the second code also has to print exactly one line of its own.
    tap.mark();
    // A square would measure 1.0, so the expected 4:3 shows that the rectangle is ignored for
    // these codes.
    const HWL_RECT r = {0, 0, 100, 100};
    EXPECT_FLOAT_EQ(bcm_GetAspectRatioValue(code, &r), 4.0f / 3.0f);
    EXPECT_STREQ(bcm_GetAspectRatioName(code), "unknown AR");
    // One line from two calls: the ratio function prints it and the name function stays silent.
    EXPECT_EQ(tap.count("@$ BCM:BCM UNSUPPORTED ASPECT RATIO $@\n"), 1u);
  }
  tap.mark();
  const uint32_t mode7 = 7;
  // The mode 3 call above has already cropped src, so the comparison needs a copy of its present
  // state and not the original 720 x 480.
  HWL_RECT before = src;
  EXPECT_EQ(bcm_CalculateVideoRectangle(0, 1, &src, 2, &dst, 3, &mode7), 0);
  EXPECT_TRUE(same(src, {before.top, before.left, before.height, before.width}));
  EXPECT_TRUE(tap.has("@$ BCM:Unsupported view modes $@\n"));
}

TEST_F(Window, AnamorphicIsPanoramicOnly) {
  // Goes past the last defined mode, 5, so that 6 and 7 are shown to answer 0 as well.
  for (uint32_t mode = 0; mode < 8; ++mode) {
    // Neither valid answer is 9, so a call that leaves the word unwritten fails the check.
    uint32_t answer = 9;
    EXPECT_EQ(BCM_IsViewModeAnamorphic(mode, &answer), 0);
    EXPECT_EQ(answer, mode == 2 ? 1u : 0u) << mode;
  }
}

}  // namespace
