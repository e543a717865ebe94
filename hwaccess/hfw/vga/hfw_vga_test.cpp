// The VGA phase search on a host machine: the test plays the capture
// service's buffer manager (a frame event per captured frame, buffers by
// handle) and the analysing side (verdicts and statuses); the phase
// register is the PLL model's 0xB90 with its update handshake.
#include "hwaccess/hfw/vga/hfw_vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "hwaccess/hfw/hfw_capture_testing.h"
#include "hwaccess/hfw/md/hfw_md.h"

namespace {

// One entry per callback call, kept in the order sent. Fields that do not apply to the kind stay
// zero, because the callback starts from a zeroed record.
struct Note {
  uint32_t port, variant, kind;
  uint32_t value;         // the slot's handle, the phase
  HFW_VGA_REPORT report;  // with kind 2
  uint32_t frame;         // frame events sent before it
};

// The capture service's side of the callback: buffers get handles 100,
// 101, ...; each capture remembers the phase the register held when it was
// taken (or, for the user-side variant, the phase last asked for).
struct Side {
  std::vector<Note> notes;
  // Handles start well above 0 because a slot holding 0 counts as empty in the port state.
  uint32_t next_handle = 100;
  uint32_t frames = 0;
  uint32_t asked_phase = 0;
  int capture_answer = 0;                               // what the capture callback answers
  std::vector<std::pair<uint32_t, uint32_t>> captures;  // handle, phase
  std::vector<uint32_t> released;

  // An unknown handle gives 99, which lies outside the five-bit phase range 0 to 31, so a
  // comparison with a reported phase fails instead of matching by chance.
  uint32_t phase_of(uint32_t handle) const {
    for (const auto& c : captures)
      if (c.first == handle) return c.second;
    return 99;
  }
  // Returns copies in sending order, so indexes, counts and back() refer to one kind alone. A list
  // taken earlier does not grow and has to be fetched again after more frames.
  std::vector<Note> of_kind(uint32_t kind) const {
    std::vector<Note> out;
    for (const auto& n : notes)
      if (n.kind == kind) out.push_back(n);
    return out;
  }
};
// The callback is a plain function pointer without a context argument, so what it records has to
// live at namespace scope. SetUp replaces it, and tests that run several searches replace it again
// between them.
Side g_side;

// Plays both the buffer manager and the analysing side's inbox. It records each call and sends no
// event back; the tests answer later through the event handler, so a report stays outstanding for
// as long as a test wants.
int callback(tag_HKD_DEVICE_INFO*, uint32_t port, uint32_t variant, uint32_t kind, void* data) {
  Note n = {};
  n.port = port;
  n.variant = variant;
  n.kind = kind;
  n.frame = g_side.frames;
  switch (kind) {
    case HFW_VGA_NOTIFY_GET_BUF: {
      // A refusal is still noted, with value 0, so tests can count the attempts. The slot is left
      // unwritten and no handle is used up, so the first accepted capture still gets 100.
      if (g_side.capture_answer != 0) {
        n.value = 0;
        g_side.notes.push_back(n);
        return g_side.capture_answer;
      }
      uint32_t* slot = static_cast<uint32_t*>(data);
      *slot = g_side.next_handle++;
      // For variant 0 the phase is read back from bits 16-20 of the register, which ties a capture
      // to what was really programmed and not to what the report claims. Variant 1 leaves the
      // register alone, so the last phase asked for stands in.
      const uint32_t phase =
          variant == 0 ? (chip::reg_read(HFW_VGA_PHASE_REG) >> HFW_VGA_PHASE_SHIFT) & 31u : g_side.asked_phase;
      g_side.captures.push_back({*slot, phase});
      n.value = *slot;
      break;
    }
    case HFW_VGA_NOTIFY_RELEASE_BUF:
      n.value = *static_cast<uint32_t*>(data);
      g_side.released.push_back(n.value);
      break;
    // The report is copied by value because the pointer leads into the port state, whose record is
    // changed by later captures.
    case HFW_VGA_NOTIFY_ANALYSE: n.report = *static_cast<HFW_VGA_REPORT*>(data); break;
    case HFW_VGA_NOTIFY_FINAL_PHASE: n.value = *static_cast<uint32_t*>(data); break;
    case HFW_VGA_NOTIFY_SET_PHASE:
      n.value = *static_cast<uint32_t*>(data);
      g_side.asked_phase = n.value;
      break;
    default: break;
  }
  g_side.notes.push_back(n);
  return 0;
}

class VgaPhase : public hfwtest::CaptureInputMachine {
 protected:
  // The port states and the two shared wait variables are globals that outlive a test. Zeroing
  // them makes both ports uninitialised again and keeps a phase request left waiting by one test
  // from holding up the next.
  void SetUp() override {
    CaptureInputMachine::SetUp();
    std::memset(g_VGA_PORTS, 0, sizeof g_VGA_PORTS);
    g_VGA_WAITING = 0;
    g_VGA_TIMEOUT_COUNT = 0;
    g_side = Side();
  }
  int event(uint32_t e, void* data = nullptr, uint32_t port = 0, uint32_t variant = 0) {
    return HfwVGA_EventHandler(dev(), port, variant, e, data);
  }
  // The counter goes up before the event is sent, so a notification raised while the first frame
  // is handled carries frame 1.
  int frame(uint32_t port = 0, uint32_t variant = 0) {
    ++g_side.frames;
    return event(HFW_VGA_EVENT_FRAME, nullptr, port, variant);
  }
  // Initialised and started as the capture service does: output mode, stop,
  // start with the port's mode record.
  void begin(uint32_t variant, uint32_t output_mode, bool ex = false, uint32_t port = 0) {
    // A failed ASSERT in this helper leaves the helper and not the calling test. Initialising
    // zeroes the port without releasing held captures, so tests that call this twice also reset
    // g_side when they check releases.
    ASSERT_EQ((ex ? HfwVGA_InitEx : HfwVGA_Init)(dev(), port, variant, 0, callback), HFW_VGA_OK);
    ASSERT_EQ(event(HFW_VGA_EVENT_OUTPUT_MODE, &output_mode, port, variant), HFW_VGA_OK);
    ASSERT_EQ(event(HFW_VGA_EVENT_DISCONTINUE, nullptr, port, variant), HFW_VGA_OK);
    // The handler reads the start of this record as raw fields: the mode id gives the first start
    // word, the two totals together the 32-bit start value, and the byte at offset 8 the phase
    // count.
    HFW_MODE_INFO mode = {};
    mode.dwModeId = 0x000F;
    mode.wHTotal = 1344;
    mode.wVTotal = 806;
    mode.sHStart = 16;  // its low byte is the user-side variant's phase count
    ASSERT_EQ(event(HFW_VGA_EVENT_START, &mode, port, variant), HFW_VGA_OK);
    // Drops the notifications of the set-up so that indexes and counts start with the search. The
    // frame counter, the captures and the released handles are kept.
    g_side.notes.clear();
  }
  // Frames until a report (kind 2) arrives, at most `limit`.
  bool until_report(uint32_t limit = 20, uint32_t variant = 0) {
    // Compares against the count at entry, so a report that is already out does not satisfy the
    // wait. A comparison in the hardware variant takes six frames, three per capture, so a limit
    // of 20 fails on a stalled search instead of looping forever.
    const size_t before = g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE).size();
    for (uint32_t i = 0; i < limit; ++i) {
      frame(0, variant);
      if (g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE).size() > before) return true;
    }
    return false;
  }
  // Needs at least one report, since back() on an empty list is undefined. The report is returned
  // by value because the list it comes from is a temporary.
  static HFW_VGA_REPORT last_report() { return g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE).back().report; }
  // A reference to the live state, so each use sees the current values; a test that needs a
  // snapshot copies it.
  static HFW_VGA_PORT& port0() { return g_VGA_PORTS[0]; }

  // Runs a hardware-variant search in output mode 0 to its end: `pick`
  // answers for each comparison whether the second capture wins; the
  // phases compared, in order.
  std::vector<std::pair<uint32_t, uint32_t>> search(const std::function<bool(uint32_t, uint32_t)>& pick) {
    std::vector<std::pair<uint32_t, uint32_t>> compared;
    // The bound of 40 only ends a search that does not converge. The longest one the tests expect
    // has 13 comparisons.
    for (int step = 0; step < 40 && port0().dwSearchState == HFW_VGA_RUNNING; ++step) {
      if (!until_report()) {
        // ASSERT macros return without a value and cannot be used in a function that returns the
        // list, so the failure is added and the loop left by hand.
        ADD_FAILURE() << "no report";
        break;
      }
      const HFW_VGA_REPORT r = last_report();
      const uint32_t a = g_side.phase_of(r.dwFirstHandle), b = g_side.phase_of(r.dwSecondHandle);
      EXPECT_EQ(a, r.bFirstPhase) << "the first capture was taken at its phase";
      EXPECT_EQ(b, r.bSecondPhase) << "the second capture was taken at its phase";
      compared.push_back({a, b});
      // The verdict names the winner by handle, not by phase or position.
      uint32_t winner = pick(a, b) ? r.dwSecondHandle : r.dwFirstHandle;
      EXPECT_EQ(event(HFW_VGA_EVENT_RESULT, &winner), HFW_VGA_OK);
    }
    return compared;
  }
};

// The expected codes also fix the order of the checks. Before any initialisation a valid call
// gives 1. Afterwards variant 0 on a variant 1 port gives 4, while variant 2 gives 6 although it
// differs from the port's variant too, so the range is tested before the match.
TEST_F(VgaPhase, TheEntryChecks) {
  uint32_t v = 0;
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 0, 0, HFW_VGA_EVENT_FRAME, nullptr), HFW_VGA_NOT_INITIALISED);
  EXPECT_EQ(HfwVGA_Init(nullptr, 0, 0, 0, callback), HFW_VGA_NULL);
  EXPECT_EQ(HfwVGA_Init(dev(), 2, 0, 0, callback), HFW_VGA_BAD_ARGUMENT);
  EXPECT_EQ(HfwVGA_Init(dev(), 0, 2, 0, callback), HFW_VGA_BAD_ARGUMENT);
  ASSERT_EQ(HfwVGA_Init(dev(), 0, 1, 7, callback), HFW_VGA_OK);
  EXPECT_EQ(port0().bPhaseCount, 16u);
  EXPECT_EQ(port0().report.dwStartValue, 7u);
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 0, 1, 10, nullptr), HFW_VGA_BAD_ARGUMENT);
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 0, 0, HFW_VGA_EVENT_FRAME, nullptr), HFW_VGA_WRONG_VARIANT);
  EXPECT_EQ(HfwVGA_EventHandler(nullptr, 0, 1, HFW_VGA_EVENT_FRAME, nullptr), HFW_VGA_NULL);
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 2, 1, HFW_VGA_EVENT_FRAME, nullptr), HFW_VGA_BAD_ARGUMENT);
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 0, 2, HFW_VGA_EVENT_FRAME, nullptr), HFW_VGA_BAD_ARGUMENT);
  // Initialisation is per port: port 0 being ready does not open port 1.
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 1, 1, HFW_VGA_EVENT_FRAME, nullptr), HFW_VGA_NOT_INITIALISED);
  EXPECT_EQ(HfwVGA_EventHandler(dev(), 0, 1, HFW_VGA_EVENT_OUTPUT_MODE, &v), HFW_VGA_OK);
}

// The events that read a record refuse a missing one: nothing changes.
TEST_F(VgaPhase, AMissingEventRecordIsRefused) {
  begin(0, 0);
  // With a report out, the port holds two captures and a pending answer, so a result or status
  // event that went ahead despite the null record would visibly change the state.
  ASSERT_TRUE(until_report());
  const HFW_VGA_PORT before = port0();
  const uint32_t waiting = g_VGA_WAITING, count = g_VGA_TIMEOUT_COUNT;
  g_side.notes.clear();
  for (uint32_t e : {HFW_VGA_EVENT_RESULT, HFW_VGA_EVENT_STATUS, HFW_VGA_EVENT_START, HFW_VGA_EVENT_CONFIG,
                     HFW_VGA_EVENT_OUTPUT_MODE}) {
    EXPECT_EQ(event(e, nullptr), HFW_VGA_NULL) << e;
    EXPECT_EQ(std::memcmp(&before, &port0(), sizeof before), 0) << e;
  }
  EXPECT_EQ(g_VGA_WAITING, waiting);
  EXPECT_EQ(g_VGA_TIMEOUT_COUNT, count);
  EXPECT_TRUE(g_side.notes.empty());
  // The events without a record take none.
  EXPECT_EQ(event(HFW_VGA_EVENT_PHASE_AGAIN, nullptr), HFW_VGA_OK);
  EXPECT_EQ(HfwPll_getVGAPhase(dev(), nullptr), HFW_VGA_NULL);
  EXPECT_EQ(HfwPll_getVGAPhase(nullptr, &g_VGA_WAITING), HFW_VGA_NULL);
}

// Follows one update through the register. The low value 0x3F3F belongs to another divider and has
// to survive each read-modify-write, which is why the masks below include it.
TEST_F(VgaPhase, ThePhaseRegisterHandshake) {
  chip::reg_write(HFW_VGA_PHASE_REG, 0x0000'3F3Fu);  // PLL 7's post divider
  // Nothing asked: no update done, nothing written.
  EXPECT_EQ(HfwPll_releaseReq(dev()), HFW_VGA_PHASE_PENDING);
  EXPECT_TRUE(hfwtest::logged(HFW_VGA_PHASE_REG).empty());
  // A phase wider than the field is cut to it; three logged writes.
  ASSERT_EQ(HfwPll_setVGAPhase(dev(), 33), HFW_VGA_OK);
  const std::vector<uint32_t> writes = hfwtest::logged(HFW_VGA_PHASE_REG);
  ASSERT_EQ(writes.size(), 3u);
  // The mask covers the phase, request and done bits, so this also shows the old phase still at 0
  // and done clear.
  EXPECT_EQ(writes[0] & 0x7F3F3Fu, 0x00'3F3Fu) << "request cleared";
  // 33 is 100001 in binary and is cut to 1. Uncut, its bit 5 would land on bit 21, the request
  // bit, when shifted by 16. The mask includes bit 21, so this also proves that the phase is
  // written while the request is still low.
  EXPECT_EQ(writes[1] & 0x3FFFFFu, 0x01'3F3Fu) << "phase 1 written";
  EXPECT_EQ(writes[2] & HFW_VGA_PHASE_REQUEST, HFW_VGA_PHASE_REQUEST) << "request set";
  uint32_t phase = 0;
  ASSERT_EQ(HfwPll_getVGAPhase(dev(), &phase), HFW_VGA_OK);
  EXPECT_EQ(phase, 1u);
  // The update was answered at the read after the request: released.
  EXPECT_TRUE(chip::reg_read(HFW_VGA_PHASE_REG) & HFW_VGA_PHASE_DONE);
  // Restarts the log so that the three writes of the set call are not counted with the release.
  hkdtest::event_tap_start();
  EXPECT_EQ(HfwPll_releaseReq(dev()), HFW_VGA_OK);
  ASSERT_EQ(hfwtest::logged(HFW_VGA_PHASE_REG).size(), 1u);
  // The mask spans bits 21 and 22, so both must read 0, while phase 1 and the low divider bits are
  // kept. With done gone, the next release reports pending again.
  EXPECT_EQ(hfwtest::logged(HFW_VGA_PHASE_REG)[0] & 0x7FFFFFu, 0x01'3F3Fu) << "request and done clear";
  EXPECT_EQ(HfwPll_releaseReq(dev()), HFW_VGA_PHASE_PENDING);
  EXPECT_EQ(HfwPll_setVGAPhase(nullptr, 3), HFW_VGA_NULL);
  EXPECT_EQ(HfwPll_releaseReq(nullptr), HFW_VGA_NULL);
}

TEST_F(VgaPhase, TheFirstComparisonCapturesPhases0And16TwoFramesAfterEachIsProgrammed) {
  begin(0, 0);
  std::vector<uint32_t> programmed_at;  // frames that wrote the phase (three writes)
  for (int i = 1; i <= 6; ++i) {
    // The log is restarted per frame so the writes can be told apart: programming a phase takes
    // three, releasing the request one.
    hkdtest::event_tap_start();
    frame();
    if (hfwtest::logged(HFW_VGA_PHASE_REG).size() == 3) programmed_at.push_back(g_side.frames);
  }
  ASSERT_EQ(g_side.captures.size(), 2u);
  EXPECT_EQ(g_side.captures[0].second, 0u);
  EXPECT_EQ(g_side.captures[1].second, 16u);
  // The rhythm is three frames per capture: frame 1 programs phase 0 and frame 3 captures it,
  // frame 4 programs phase 16 and frame 6 captures it. The frame between gives the new phase time
  // to reach the captured picture.
  EXPECT_EQ(programmed_at, (std::vector<uint32_t>{1, 4}));
  const auto gets = g_side.of_kind(HFW_VGA_NOTIFY_GET_BUF);
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].frame, 3u);
  EXPECT_EQ(gets[1].frame, 6u);
  // Output mode 0: one report with both.
  const auto reports = g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report.dwFirstHandle, 100u);
  EXPECT_EQ(reports[0].report.dwSecondHandle, 101u);
  EXPECT_EQ(reports[0].report.bFirstPhase, 0u);
  EXPECT_EQ(reports[0].report.bSecondPhase, 16u);
  EXPECT_EQ(reports[0].report.wStartWord0, 0x000Fu) << "the mode record's id";
  // The two 16-bit totals are read as one little-endian value: 1344 is 0x540 and 806 is 0x326,
  // giving 0x03260540.
  EXPECT_EQ(reports[0].report.dwStartValue, 1344u | 806u << 16) << "and its totals";
  // While the report is out, frames do nothing.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(g_side.captures.size(), 2u);
}

TEST_F(VgaPhase, SecondThenFirstAlwaysEndsAtPhase16AndProgramsPhase0) {
  begin(0, 0);
  bool first_verdict = true;
  // Says "second" once and "first" from then on. The first verdict moves b from 0 to 16; the later
  // ones keep it there while the step is halved after each pass.
  const auto compared = search([&](uint32_t, uint32_t) {
    const bool second = first_verdict;
    first_verdict = false;
    return second;
  });
  EXPECT_EQ(port0().dwSearchState, HFW_VGA_FINISHED);
  EXPECT_EQ(port0().bBest, 16u);
  // The programmed phase lies half a cycle from the best one: (16 + 16) & 31 is 0.
  EXPECT_EQ((chip::reg_read(HFW_VGA_PHASE_REG) >> HFW_VGA_PHASE_SHIFT) & 31u, 0u);
  const auto finals = g_side.of_kind(HFW_VGA_NOTIFY_FINAL_PHASE);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].value, 0u);
  // Steps 16, 8, 4, 2, 1: one comparison, then two a pass (the first wins).
  const std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 16},  {16, 8},  {16, 24}, {16, 12}, {16, 20},
                                                           {16, 14}, {16, 18}, {16, 15}, {16, 17}};
  EXPECT_EQ(compared, want);
  // Every capture released, the second of each pair first.
  EXPECT_EQ(g_side.released.size(), g_side.captures.size());
  EXPECT_EQ(g_side.released[0], 101u);
  EXPECT_EQ(g_side.released[1], 100u);
}

// With the capture nearest a phase winning each comparison the search
// finds that phase and programs the one half a cycle away.
TEST_F(VgaPhase, TheSearchFindsTheWinningPhase) {
  for (uint32_t target = 0; target < 32; ++target) {
    SCOPED_TRACE(target);
    g_side = Side();
    begin(0, 0);
    // Distance on a circle of 32 phases. For target 5, phase 0 gives (0 - 5) & 31 = 27, which
    // folds to 5, and phase 24 gives 19, which folds to 13. The unsigned subtraction makes the
    // wrap well defined.
    auto distance = [&](uint32_t p) {
      const uint32_t d = (p - target) & 31u;
      return d > 16 ? 32 - d : d;
    };
    // The strict comparison lets the first capture win a tie. For target 8, phases 0 and 16 are
    // both 8 away, so b stays 0 and the next pass, with step 8, reaches 8.
    const auto compared = search([&](uint32_t a, uint32_t b) { return distance(b) < distance(a); });
    EXPECT_EQ(port0().bBest, target);
    EXPECT_EQ((chip::reg_read(HFW_VGA_PHASE_REG) >> HFW_VGA_PHASE_SHIFT) & 31u, (target + 16) & 31u);
    // One opening comparison, then passes with steps 8, 4, 2 and 1, gives a limit of 13.
    EXPECT_LE(compared.size(), 1u + 3 * 4) << "at most three comparisons a pass";
  }
}

TEST_F(VgaPhase, OutputMode1ReportsOneCaptureAtATime) {
  begin(0, 1);
  ASSERT_TRUE(until_report());
  HFW_VGA_REPORT r = last_report();
  EXPECT_EQ(r.dwFirstHandle, 100u);
  EXPECT_EQ(r.dwSecondHandle, 0u);
  EXPECT_EQ(r.bFirstPhase, 0u);
  // The first capture seen: released, but its slot stays held.
  uint32_t seen = HFW_VGA_STATUS_FIRST_SEEN;
  ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &seen), HFW_VGA_OK);
  EXPECT_EQ(g_side.released, std::vector<uint32_t>{100});
  // The slot keeps its handle although the buffer has gone back. The frames that follow therefore
  // capture phase 16 instead of taking phase 0 again.
  EXPECT_EQ(port0().dwFirstSlot, 100u);
  ASSERT_TRUE(until_report());
  r = last_report();
  EXPECT_EQ(r.dwFirstHandle, 0u);
  EXPECT_EQ(r.dwSecondHandle, 101u);
  EXPECT_EQ(r.bSecondPhase, 16u);
  uint32_t winner = 101;
  ASSERT_EQ(event(HFW_VGA_EVENT_RESULT, &winner), HFW_VGA_OK);
  EXPECT_EQ(g_side.released, (std::vector<uint32_t>{100, 101})) << "only the second released by the result";
  EXPECT_EQ(port0().bBest, 16u);
  EXPECT_EQ(port0().dwFirstSlot, 0u);
}

TEST_F(VgaPhase, FourAlikeStatusesShiftTheFirstPassUntilItGivesUp) {
  begin(0, 0);
  uint32_t alike = HFW_VGA_STATUS_ALIKE;
  // Four alike answers make one round. The count starts again after a round, so the rounds can be
  // chained.
  auto four = [&] {
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(until_report());
      ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &alike), HFW_VGA_OK);
    }
  };
  four();
  // After a round all three phases move on by 4: b goes from 0 to 4, and a and c from 16 to 20,
  // keeping them half a cycle from b.
  EXPECT_EQ(port0().bBest, 4u);
  EXPECT_EQ(port0().bLower, 20u);
  EXPECT_EQ(port0().bUpper, 20u);
  EXPECT_EQ(port0().dwUnsuccessful, 0u);
  // The next comparison is 4 against 20; the captures were all released.
  ASSERT_TRUE(until_report());
  EXPECT_EQ(last_report().bFirstPhase, 4u);
  EXPECT_EQ(last_report().bSecondPhase, 20u);
  EXPECT_EQ(g_side.released.size(), 8u);
  ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &alike), HFW_VGA_OK);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(until_report());
    ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &alike), HFW_VGA_OK);
  }
  EXPECT_EQ(port0().bBest, 8u);
  four();
  four();
  // The rounds have moved b through 4, 8, 12 and 16. At 16 the pair would be 16 against 0, the
  // opening pair swapped, and a further round without a difference ends the search.
  EXPECT_EQ(port0().bBest, 16u);
  EXPECT_TRUE(g_side.of_kind(HFW_VGA_NOTIFY_FAILED).empty());
  four();
  EXPECT_EQ(g_side.of_kind(HFW_VGA_NOTIFY_FAILED).size(), 1u);
  EXPECT_EQ(port0().dwSearchState, HFW_VGA_FINISHED);
  for (int i = 0; i < 10; ++i) frame();
  // Five rounds of four comparisons with two captures each make 40 capture requests, and the ten
  // extra frames add none.
  EXPECT_EQ(g_side.of_kind(HFW_VGA_NOTIFY_GET_BUF).size(), 2u * 4 * 5) << "a finished search captures nothing more";
}

TEST_F(VgaPhase, AlikeStatusesOutsideTheFirstPassOnlyCaptureAgain) {
  begin(0, 0);
  search([](uint32_t, uint32_t) { return false; });  // to the end, to see its length
  g_side = Side();
  begin(0, 0);
  ASSERT_TRUE(until_report());
  uint32_t winner = last_report().dwFirstHandle;
  ASSERT_EQ(event(HFW_VGA_EVENT_RESULT, &winner), HFW_VGA_OK);
  // The verdict ends the first pass, which has a single comparison, and halves the step from 16 to
  // 8. The next partner is (0 - 8) & 31 = 24.
  EXPECT_EQ(port0().bStep, 8u);
  uint32_t alike = HFW_VGA_STATUS_ALIKE;
  // Eight answers are twice the number that shifts b in the first pass, where they would have
  // moved it to 8. Here b stays 0 and the search keeps running.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(until_report());
    EXPECT_EQ(last_report().bFirstPhase, 0u);
    EXPECT_EQ(last_report().bSecondPhase, 24u) << "the same step again";
    ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &alike), HFW_VGA_OK);
  }
  EXPECT_EQ(port0().bBest, 0u);
  EXPECT_EQ(port0().dwSearchState, HFW_VGA_RUNNING);
}

TEST_F(VgaPhase, FourFailedStatusesEndTheSearch) {
  for (uint32_t s : {HFW_VGA_STATUS_FAILED_1, HFW_VGA_STATUS_FAILED_2}) {
    g_side = Side();
    begin(0, 0);
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(until_report());
      // Checked before each status is sent, so the failure notification must come from the fourth
      // one and no earlier.
      EXPECT_TRUE(g_side.of_kind(HFW_VGA_NOTIFY_FAILED).empty());
      ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &s), HFW_VGA_OK);
    }
    EXPECT_EQ(g_side.of_kind(HFW_VGA_NOTIFY_FAILED).size(), 1u) << s;
    EXPECT_EQ(port0().dwSearchState, HFW_VGA_FINISHED);
  }
  // Another status only captures the step again, and a verdict clears the count.
  g_side = Side();
  begin(0, 0);
  uint32_t other = 9, failed = 1;
  ASSERT_TRUE(until_report());
  ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &failed), HFW_VGA_OK);
  ASSERT_TRUE(until_report());
  ASSERT_EQ(event(HFW_VGA_EVENT_STATUS, &other), HFW_VGA_OK);
  // A status outside the known ones neither adds to the count nor clears it.
  EXPECT_EQ(port0().dwUnsuccessful, 1u);
  ASSERT_TRUE(until_report());
  uint32_t winner = last_report().dwFirstHandle;
  ASSERT_EQ(event(HFW_VGA_EVENT_RESULT, &winner), HFW_VGA_OK);
  EXPECT_EQ(port0().dwUnsuccessful, 0u);
}

TEST_F(VgaPhase, AStopWhileAReportIsOutSwallowsItsAnswer) {
  begin(0, 0);
  ASSERT_TRUE(until_report());
  ASSERT_EQ(event(HFW_VGA_EVENT_DISCONTINUE), HFW_VGA_OK);
  EXPECT_EQ(port0().dwSearchState, HFW_VGA_STOPPED_REPORTING);
  // The stop releases both captures at once, without waiting for the answer that is still due.
  EXPECT_EQ(g_side.released, (std::vector<uint32_t>{100, 101}));
  HFW_MODE_INFO mode = {};
  // The start is accepted while the old answer is due, but the new search takes no captures until
  // that answer has arrived. Otherwise a verdict on the old pair could be taken for one on the new
  // pair.
  ASSERT_EQ(event(HFW_VGA_EVENT_START, &mode), HFW_VGA_OK);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(g_side.captures.size(), 2u) << "waits for the old report's answer";
  uint32_t old_winner = 101;  // "the second wins": swallowed
  ASSERT_EQ(event(HFW_VGA_EVENT_RESULT, &old_winner), HFW_VGA_OK);
  EXPECT_EQ(port0().bBest, 0u);
  // The swallowed answer releases nothing, since the stop had already given both handles back.
  EXPECT_EQ(g_side.released.size(), 2u);
  // The new search from its first comparison.
  ASSERT_TRUE(until_report());
  EXPECT_EQ(last_report().bFirstPhase, 0u);
  EXPECT_EQ(last_report().bSecondPhase, 16u);
  // A stop without a report out: idle.
  uint32_t w = last_report().dwFirstHandle;
  ASSERT_EQ(event(HFW_VGA_EVENT_RESULT, &w), HFW_VGA_OK);
  ASSERT_EQ(event(HFW_VGA_EVENT_DISCONTINUE), HFW_VGA_OK);
  EXPECT_EQ(port0().dwSearchState, HFW_VGA_IDLE);
  // No answer was due, so there is nothing to swallow and the flag stays clear.
  EXPECT_EQ(port0().dwDiscontinued, 0u);
}

TEST_F(VgaPhase, ACaptureCallbackCapturesAFrameSoonerAndRetriesARefusal) {
  begin(0, 0, true);
  g_side.capture_answer = 1;  // no buffer yet
  // Frame 1 programs the phase and frames 2, 3 and 4 each ask for a buffer and are refused.
  // Without the separate capture callback the first request would come at frame 3.
  for (int i = 0; i < 4; ++i) frame();
  const auto gets = g_side.of_kind(HFW_VGA_NOTIFY_GET_BUF);
  ASSERT_EQ(gets.size(), 3u) << "tried the frame after the phase is programmed, then at every frame";
  EXPECT_EQ(gets[0].frame, 2u);
  EXPECT_EQ(gets[1].frame, 3u);
  EXPECT_EQ(gets[2].frame, 4u);
  EXPECT_EQ(port0().dwFirstSlot, 0u);
  // The refused attempts do not program the phase again: the log holds three writes for setting it
  // and one for the release.
  EXPECT_EQ(hfwtest::logged(HFW_VGA_PHASE_REG).size(), 3u + 1u) << "one phase programmed, its request released once";
  g_side.capture_answer = 0;
  frame();
  ASSERT_EQ(g_side.captures.size(), 1u);
  EXPECT_EQ(g_side.captures[0].second, 0u);
  EXPECT_EQ(port0().dwFirstSlot, 100u);
}

TEST_F(VgaPhase, TheUserSideSetsEachPhase) {
  begin(1, 0);
  EXPECT_EQ(port0().bPhaseCount, 16u) << "the low byte of the mode record's horizontal start";
  frame(0, 1);
  auto asks = g_side.of_kind(HFW_VGA_NOTIFY_SET_PHASE);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].value, 0u);
  // From here the search stands still until a phase event clears the flag, however many frames
  // arrive.
  EXPECT_EQ(g_VGA_WAITING, 1u);
  EXPECT_TRUE(hfwtest::logged(HFW_VGA_PHASE_REG).empty()) << "the register is the user side's";
  for (int i = 0; i < 5; ++i) frame(0, 1);
  EXPECT_TRUE(g_side.captures.empty()) << "waits for the phase to be set";
  ASSERT_EQ(event(HFW_VGA_EVENT_PHASE_DONE, nullptr, 0, 1), HFW_VGA_OK);
  EXPECT_EQ(g_VGA_WAITING, 0u);
  frame(0, 1);
  EXPECT_TRUE(g_side.captures.empty());
  frame(0, 1);
  ASSERT_EQ(g_side.captures.size(), 1u) << "the second frame after the phase is set";
  // Again for the second capture, repeating its step once.
  frame(0, 1);
  asks = g_side.of_kind(HFW_VGA_NOTIFY_SET_PHASE);
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[1].value, 16u);
  // This event also clears the wait, but the step starts over, so the next frame asks again
  // instead of counting toward a capture.
  ASSERT_EQ(event(HFW_VGA_EVENT_PHASE_AGAIN, nullptr, 0, 1), HFW_VGA_OK);
  frame(0, 1);
  EXPECT_EQ(g_side.of_kind(HFW_VGA_NOTIFY_SET_PHASE).size(), 3u) << "asked again";
  ASSERT_EQ(event(HFW_VGA_EVENT_PHASE_DONE, nullptr, 0, 1), HFW_VGA_OK);
  frame(0, 1);
  frame(0, 1);
  ASSERT_EQ(g_side.captures.size(), 2u);
  EXPECT_EQ(g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE).size(), 1u);
  // The final phase is asked of the user side, then reported.
  for (int step = 0; step < 20 && port0().dwSearchState == HFW_VGA_RUNNING; ++step) {
    if (g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE).size() > static_cast<size_t>(step)) {
      uint32_t w = last_report().dwFirstHandle;
      ASSERT_EQ(event(HFW_VGA_EVENT_RESULT, &w, 0, 1), HFW_VGA_OK);
    }
    // Six frames make a comparison when each phase request is answered at once, so eight leave
    // some room.
    for (int i = 0; i < 8 && g_side.of_kind(HFW_VGA_NOTIFY_ANALYSE).size() <= static_cast<size_t>(step + 1) &&
                    port0().dwSearchState == HFW_VGA_RUNNING;
         ++i) {
      frame(0, 1);
      if (g_VGA_WAITING) {
        ASSERT_EQ(event(HFW_VGA_EVENT_PHASE_DONE, nullptr, 0, 1), HFW_VGA_OK);
      }
    }
  }
  ASSERT_EQ(port0().dwSearchState, HFW_VGA_FINISHED);
  const auto finals = g_side.of_kind(HFW_VGA_NOTIFY_FINAL_PHASE);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].value, 16u) << "b stayed 0";
  // The last two notifications are checked from the end: the user side is asked to set phase 16
  // first, and then the same value is reported as final.
  EXPECT_EQ(g_side.notes[g_side.notes.size() - 2].kind, HFW_VGA_NOTIFY_SET_PHASE);
  EXPECT_EQ(g_side.notes[g_side.notes.size() - 2].value, 16u);
}

TEST_F(VgaPhase, AnUnansweredPhaseRequestTimesOutEvery1001Frames) {
  begin(1, 0);
  // Port 1 is initialised but not started, so its frames capture nothing and merely advance the
  // shared counter.
  ASSERT_EQ(HfwVGA_Init(dev(), 1, 0, 0, callback), HFW_VGA_OK);  // a port that counts along
  frame(0, 1);
  ASSERT_EQ(g_VGA_WAITING, 1u);
  uint32_t at = 0;
  std::vector<uint32_t> timeouts;
  for (uint32_t i = 2; i <= 2100; ++i) {
    // Port 1's frames count toward the shared time-out too.
    if (i % 2) {
      frame(0, 1);
    } else {
      ++g_side.frames;
      event(HFW_VGA_EVENT_FRAME, nullptr, 1, 0);
    }
    if (g_side.of_kind(HFW_VGA_NOTIFY_TIMEOUT).size() > timeouts.size()) {
      // The first gap is measured from 0 and includes frame 1, which made the request. Frames 2 to
      // 1002 are 1001 waiting frames, the first count above 1000. The counter then starts over, so
      // the next time-out comes 1001 frames later, at 2003, and a third would lie beyond 2100.
      timeouts.push_back(i - at);
      at = i;
    }
  }
  EXPECT_EQ(timeouts, (std::vector<uint32_t>{1002, 1001})) << "after more than 1000 frames, then every 1001";
  // Any clearing event clears it for both ports.
  ASSERT_EQ(event(HFW_VGA_EVENT_PHASE_AGAIN, nullptr, 1, 0), HFW_VGA_OK);
  EXPECT_EQ(g_VGA_WAITING, 0u);
}

TEST_F(VgaPhase, ResetConfigurationAndStartRecord) {
  begin(1, 1);
  uint8_t block[26];
  // Distinct non-zero bytes make a short or shifted copy show up in the comparison.
  for (int i = 0; i < 26; ++i) block[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(event(HFW_VGA_EVENT_CONFIG, block, 0, 1), HFW_VGA_OK);
  EXPECT_EQ(std::memcmp(port0().report.abConfig, block, 26), 0);
  // Laid out by offset in little-endian order: bytes 0-1 give 0x1234, bytes 2-3 give 0x5678, bytes
  // 4-7 give 0x04030201, and byte 8 is the phase count.
  uint8_t record[12] = {0x34, 0x12, 0x78, 0x56, 1, 2, 3, 4, 8};
  ASSERT_EQ(event(HFW_VGA_EVENT_START, record, 0, 1), HFW_VGA_OK);
  EXPECT_EQ(port0().report.wStartWord0, 0x1234u);
  EXPECT_EQ(port0().report.wStartWord1, 0x5678u);
  EXPECT_EQ(port0().report.dwStartValue, 0x04030201u);
  EXPECT_EQ(port0().bPhaseCount, 8u) << "the user-side variant's phase count";
  // The first partner of phase 0 follows the phase count: with N = 8 it is 8, not the 16 of the
  // hardware variant.
  EXPECT_EQ(port0().bLower, 8u);
  // Reset: the first slot is released and kept.
  frame(0, 1);
  ASSERT_EQ(event(HFW_VGA_EVENT_PHASE_DONE, nullptr, 0, 1), HFW_VGA_OK);
  frame(0, 1);
  frame(0, 1);
  ASSERT_EQ(port0().dwFirstSlot, 100u);
  ASSERT_EQ(event(HFW_VGA_EVENT_RESET, nullptr, 0, 1), HFW_VGA_OK);
  EXPECT_EQ(g_side.released, std::vector<uint32_t>{100});
  EXPECT_EQ(port0().dwFirstSlot, 100u);
  EXPECT_EQ(port0().dwReportPending, 0u);
  // The hardware variant keeps 16.
  begin(0, 0);
  // The same record with 8 at offset 8: variant 0 takes the start words from it but ignores that
  // byte.
  ASSERT_EQ(event(HFW_VGA_EVENT_START, record), HFW_VGA_OK);
  EXPECT_EQ(port0().bPhaseCount, 16u);
}

}  // namespace
