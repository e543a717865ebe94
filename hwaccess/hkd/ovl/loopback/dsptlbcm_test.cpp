// The loopback writers on the chip model's loopback units. Each writer's
// register programming is held against a golden table written from the
// writers' register lists: per writer, its field writes in order (register,
// first bit, width, value as the field takes it), each group marked with
// the chips it is written on. The expected log (offset, value read back)
// follows from the table by read-modify-write over the registers' starting
// contents and the units' acknowledge; the writers' own log is the
// firmware's register-write events.
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/hkd/ovl/loopback/dsptlbcm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/loopback/testing/loopback_pass_testing.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/loopback_model.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"

namespace {

using lbtest::test_element;
using lbtest::test_pass;

// Checks the six loopback writers against a chip model by comparing the register writes they log
// with logs worked out from tables. A Table lists Steps, each pairing a chip condition with a
// Group of Rows; expected_log replays the rows that apply over simulated registers, and
// logged_writes gives the firmware's side. The golden tests cover whole sequences, the others
// masking, chip differences, debug and extra words, error bits and unanswered submits. Chip id,
// register contents and overlay state have to be in place before a writer runs.
constexpr uint32_t kEarly = 0x14845;     // early chip
constexpr uint32_t kStandard = 0x14865;  // neither early nor extended; programs the background window
constexpr uint32_t kExtended = 0x14884;  // extended chip
// Not among the golden cases, because the second debug word adds writes that the tables do not
// hold; a separate test covers it.
constexpr uint32_t kDebug2 = 0x34884;    // extended, with the second debug word

void fill_state(OvlhkiOverlayState& s, uint32_t unit) {
  std::memset(&s, 0, sizeof s);
  s.PhysicalOverlay = unit;
  // Starts at 1, so a writer that gives up on its submit shows by clearing it.
  s.VLBWEnabled = 1;
  s.BgWindowEnable = 1;
  // Three of the edges carry bits beyond their fields: top 0x0F12 keeps 11 bits and becomes 0x712,
  // left 0x4ABC keeps 14 and becomes 0x0ABC, bottom 0x0934 becomes 0x134. kBackgroundRect expects
  // the cut values.
  s.BgWindowTop = 0x0F12;
  s.BgWindowLeft = 0x4ABC;
  s.BgWindowBottom = 0x0934;
  s.BgWindowRight = 0x3DEF;
}

// ---- The golden tables --------------------------------------------------------

// One field write: a register (below 0x200 the unit's +offset, else
// absolute), its first bit and width (32: the whole register, written
// without reading it) and the value the field takes.
struct Row {
  // value is already cut to its width and not yet shifted; expected_log checks that it fits and
  // moves it up by lo.
  uint32_t reg, lo, width, value;
  // Names the row in failure messages and takes no part in the comparison.
  const char* what;
};
using Group = std::vector<Row>;

// On which chips a group is written.
enum When { kAll, kOnEarly, kNotEarly, kOnExtended, kBackground };
// Restates the chip rules instead of calling the writers' predicates, so a changed predicate shows
// as a mismatch. Most ids are matched by their low 16 bits, but 0x114865 and 0x124865 in full:
// 0x14865 has the same low half and is not extended.
bool applies(When w, uint32_t d) {
  const uint16_t id = d & 0xFFFF;
  const bool early = id == 0x4845 || id == 0x4855;
  const bool extended = d == 0x114865 || d == 0x124865 || id == 0x4884 || id == 0x4872;
  switch (w) {
    case kAll: return true;
    case kOnEarly: return early;
    case kNotEarly: return !early;
    case kOnExtended: return extended;
    case kBackground: return id == 0x4865 || id == 0x4884 || id == 0x4872;
  }
  return false;
}

// Points at a group rather than copying it, so one group can serve several tables at different
// places in their order.
struct Step {
  When when;
  const Group* rows;
};
using Table = std::vector<Step>;

// For VLB1W and VLB2W, whose X edges keep 12 bits: the 0x1ABC and 0x1DEF of the 13-bit table
// appear here as 0xABC and 0xDEF.
const Group kWindow12 = {
    {0x000, 0, 12, 0xABC, "source X start"},
    {0x000, 16, 13, 0x0123, "source Y start"},
    {0x004, 0, 12, 0xDEF, "source X end"},
    {0x004, 16, 13, 0x1456, "source Y end"},
};
// VLB0W's window. The Y rows equal those of the 12-bit table, since Y has 13 bits on the three
// units.
const Group kWindow13 = {
    {0x000, 0, 13, 0x1ABC, "source X start (13 bits)"},
    {0x000, 16, 13, 0x0123, "source Y start"},
    {0x004, 0, 13, 0x1DEF, "source X end (13 bits)"},
    {0x004, 16, 13, 0x1456, "source Y end"},
};
// +0x028 and +0x02C come up twice each, first for the low two bits and then for the phase, so the
// second log entry shows both fields in place.
const Group kScale = {
    {0x024, 8, 18, 0x3ABCD, "vertical increment"},
    {0x028, 0, 2, 3, "most luma lines in per line out"},
    {0x02C, 0, 2, 0, "cleared"},
    {0x028, 15, 11, 0x2CE, "luma phase"},
    {0x02C, 15, 10, 0x3BD, "chroma phase"},
};
// VLB0W's plain writer puts 0 into +0x028 bits 0-1 where the other writers program 3; the
// remaining rows match kScale.
const Group kScaleCleared = {
    {0x024, 8, 18, 0x3ABCD, "vertical increment"},
    {0x028, 0, 2, 0, "cleared"},
    {0x02C, 0, 2, 0, "cleared"},
    {0x028, 15, 11, 0x2CE, "luma phase"},
    {0x02C, 15, 10, 0x3BD, "chroma phase"},
};
// clang-format off
const Group kPredownscale = {
    {0x034, 0, 3, 5, "luma step"},
    {0x034, 8, 3, 6, "chroma step"},
    {0x034, 4, 1, 1, "luma pre-downscale"},
    {0x034, 12, 1, 0, "chroma pre-downscale"},
    {0x034, 16, 1, 1, "new pre-downscaler"},
    {0x0FC, 1, 6, 0x1B, "line-buffer margin"},
};
// clang-format on
// clang-format off
const Group kSurface = {
    {0x020, 6, 1, 1, "constant"},
    {0x020, 3, 1, 1, "vertical pick nearest"},
    {0x020, 7, 1, 1, "tiled"},
    {0x020, 8, 4, 0xD, "surface format"},
    {0x020, 12, 1, 0, "cleared"},
};
// clang-format on
const Group kEarlyBuffers = {
    {0x040, 11, 17, 0x2468, "buffer 0, address bits 11-27"},
    {0x044, 11, 17, 0x11357, "buffer 1, address bits 11-27"},
};
// clang-format off
const Group kBufferSelect = {
    {0x050, 9, 1, 1, "choose buffer active"},
    {0x050, 8, 1, 0, "even buffer active"},
    {0x050, 0, 2, 2, "even field buffer"},
    {0x050, 4, 2, 3, "odd field buffer"},
    {0x050, 10, 1, 1, "chroma woven"},
    {0x050, 12, 11, 0x2BC, "decoder vertical spacing"},
};
// clang-format on
const Group kDestination = {
    {0x11C, 7, 21, 0x1579B, "destination, address bits 7-27"},
};
// clang-format off
const Group kVirtualWindow = {
    {0x0B0, 0, 14, 0x1432, "virtual X start"},
    {0x0B0, 16, 11, 0x721, "virtual Y start"},
    {0x0B4, 0, 14, 0x2789, "virtual X end"},
    {0x0B4, 16, 11, 0x365, "virtual Y end"},
    {0x020, 20, 1, 1, "opposite checkerboard"},
};
// clang-format on
// clang-format off
const Group kVerticalFilter = {
    {0x074, 0, 2, 3, "divider"},
    {0x074, 4, 1, 1, "alpha select"},
    {0x074, 8, 1, 0, "precision"},
    {0x074, 16, 2, 1, "tap 0 input"},
    {0x074, 20, 2, 2, "tap 1 input"},
    {0x074, 24, 2, 3, "tap 2 input"},
    {0x074, 28, 2, 2, "tap 3 input"},
    {0x07C, 0, 32, 0x11223344, "filter input constant"},
};
// clang-format on
// clang-format off
const Group kCurveStart = {
    {0x1A0, 0, 1, 1, "curve on"},
    {0x1A0, 4, 1, 1, "curve input"},
    {0x1A0, 8, 8, 0x40, "zone 1 start"},
    {0x1A0, 16, 8, 0x80, "zone 2 start"},
    {0x1A0, 24, 8, 0xC0, "zone 3 start"},
};
// clang-format on
const Group kDebugWord0 = {
    {0x0F0, 0, 32, 0x8765FFF7, "debug word 0"},
};
// Kept apart from kCurveStart because the list writers of VLB1W and VLB2W put kDebugWord0 between
// the two.
const Group kSlopes = {
    {0x1A4, 0, 32, 0x0A0B0C0D, "slope mantissas"},
    {0x1A8, 0, 32, 0x01020304, "slope exponents"},
};
// Missing from the list tables of VLB1W and VLB2W; the other four tables have it right after the
// slopes.
const Group kIntercepts = {
    {0x1AC, 0, 32, 0x10203040, "intercepts"},
};
// Whole addresses, low bits included. kEarlyBuffers carries buffers 0 and 1 cut to bits 11-27, so
// 0x01234567 appears there as 0x2468.
const Group kBuffers = {
    {0x040, 0, 32, 0x01234567, "buffer 0"},
    {0x044, 0, 32, 0xF89ABCDE, "buffer 1"},
    {0x048, 0, 32, 0x02468ACE, "buffer 2"},
    {0x04C, 0, 32, 0x013579BD, "buffer 3"},
};
// Follows kBufferSelect in the tables and adds to the same +0x050. On early chips VLB0W and VLB1W
// stop after kBufferSelect.
const Group kDecoderCapture = {
    {0x050, 11, 1, 1, "decoder weave"},
    {0x050, 24, 1, 1, "decoder software control"},
    {0x050, 25, 1, 0, "decoder field odd"},
    {0x050, 31, 1, 1, "hide display scan"},
    {0x064, 0, 2, 1, "capture even field buffer"},
    {0x064, 4, 2, 2, "capture odd field buffer"},
    {0x064, 8, 1, 1, "capture field odd"},
    {0x064, 12, 1, 0, "capture weave"},
    {0x064, 13, 1, 1, "capture software control"},
    {0x064, 16, 1, 1, "capture weave four fields"},
};
// The list bits are 16, 17 and 18 of the shared register, one per unit. The plain tables have no
// such step.
const Group kListBit0 = {{0x107C, 16, 1, 1, "VLB0W list bit (filled)"}};
const Group kListBit1 = {{0x107C, 17, 1, 1, "VLB1W list bit (filled)"}};
const Group kListBit2 = {{0x107C, 18, 1, 1, "VLB2W list bit (filled)"}};
// The address row puts 0x1ABCDE into 21 bits from bit 7, so it stands in the register as
// 0x0D5E6F00.
const Group kFetch = {
    {0x194, 1, 1, 1, "finished interrupt"},
    {0x194, 0, 1, 1, "instruction fetch"},
    {0x194, 7, 21, 0x1ABCDE, "list address"},
};
// The list tables place this before the submit; in the plain tables it belongs to the extended
// steps that follow the submit.
const Group kEolDelay = {
    {0x120, 16, 10, 0x3AB, "extra end-of-line delay"},
};
// Shares +0x124 with kSpacing and kSubmit. Ones and zeros are mixed, so many swaps of two
// neighbouring bits would change the log.
const Group kResultOps = {
    {0x124, 12, 4, 0xA, "spacing sixteenths"},
    {0x124, 16, 1, 1, "result op 1"},
    {0x124, 17, 1, 0, "result op 2"},
    {0x124, 18, 1, 1, "result op 3"},
    {0x124, 19, 1, 1, "result op 4"},
    {0x124, 20, 1, 0, "pack two lines"},
    {0x124, 21, 1, 1, "shuffle"},
    {0x124, 22, 1, 1, "fetch in two requests"},
    {0x124, 28, 1, 0, "result op 5"},
    {0x124, 29, 1, 1, "result op 6"},
    {0x124, 30, 1, 0, "result op 7"},
    {0x124, 31, 1, 1, "result op 8"},
};
// The pitch row holds the shifted value: 0x1234 >> 6 is 0x48, and 0x48 << 6 puts 0x1200 into the
// register.
const Group kLinesPattern = {
    {0x058, 0, 2, 2, "skip lines"},
    {0x058, 6, 8, 0x48, "source pitch 0x1234 as 0x1200"},
    {0x05C, 8, 2, 2, "constant 2"},
    {0x05C, 16, 1, 1, "first luma line even"},
    {0x060, 16, 3, 5, "adaptive BP offset"},
    {0x060, 20, 3, 6, "four-line offset"},
    {0x060, 19, 1, 1, "four-line mode"},
    {0x060, 0, 10, 0x2EE, "deinterlace pattern"},
    {0x060, 28, 3, 4, "pattern length minus one"},
    {0x060, 15, 1, 1, "adaptive deinterlace"},
    {0x070, 2, 1, 0, "cleared"},
    {0x070, 3, 1, 0, "cleared"},
};
// Used in VLB1W's list table alone, and there on every chip.
const Group kBit31Of078 = {{0x078, 31, 1, 1, "set"}};
// Used in VLB1W's list table alone; the other tables have just the enable bit of
// kBackgroundEnable.
const Group kBackgroundRect = {
    {0x170, 0, 14, 0x0ABC, "background left"},
    {0x170, 16, 11, 0x712, "background top"},
    {0x174, 0, 14, 0x3DEF, "background right"},
    {0x174, 16, 11, 0x134, "background bottom"},
};
const Group kBackgroundEnable = {{0x078, 25, 1, 1, "background window enable"}};
const Group kCoefficients = {
    {0x080, 0, 32, 0x05090B07, "coefficients 0"}, {0x084, 0, 32, 0x01090F07, "coefficients 1"},
    {0x088, 0, 32, 0xFE051805, "coefficients 2"}, {0x08C, 0, 32, 0x00041EFE, "coefficients 3"},
    {0x090, 0, 32, 0xFD1313FD, "coefficients 4"},
};
// The +0x0FC rows clear bits 0, 7 and 8-23 and so leave the margin that kPredownscale put into
// bits 1-6. Bits 4-15 of +0x0F0 have a row each because the writer logs one write per bit.
const Group kStatus = {
    {0x0EC, 0, 8, 0xA5, "request interval, low byte"},
    {0x0EC, 8, 1, 0, "cleared"},
    {0x0FC, 29, 1, 1, "set"},
    {0x0F0, 1, 1, 0, "cleared"},
    {0x0F0, 2, 1, 0, "cleared"},
    {0x0F0, 3, 1, 1, "set"},
    {0x0F0, 4, 1, 0, "cleared"},
    {0x0F0, 5, 1, 0, "cleared"},
    {0x0F0, 6, 1, 0, "cleared"},
    {0x0F0, 7, 1, 0, "cleared"},
    {0x0F0, 8, 1, 0, "cleared"},
    {0x0F0, 9, 1, 0, "cleared"},
    {0x0F0, 10, 1, 0, "cleared"},
    {0x0F0, 11, 1, 0, "cleared"},
    {0x0F0, 12, 1, 0, "cleared"},
    {0x0F0, 13, 1, 0, "cleared"},
    {0x0F0, 14, 1, 0, "cleared"},
    {0x0F0, 15, 1, 0, "cleared"},
    {0x0FC, 0, 1, 0, "cleared"},
    {0x0FC, 7, 1, 0, "cleared"},
    {0x0FC, 8, 8, 0, "cleared"},
    {0x0FC, 16, 8, 0, "cleared"},
};
// The unit's own register comes first, then its bit in the shared register: 0, 1 or 12.
const Group kStart0 = {{0x100, 1, 1, 1, "set"}, {0x107C, 0, 1, 1, "VLB0W unit bit"}};
const Group kStart1 = {{0x100, 1, 1, 1, "set"}, {0x107C, 1, 1, 1, "VLB1W unit bit"}};
const Group kStart2 = {{0x100, 1, 1, 1, "set"}, {0x107C, 12, 1, 1, "VLB2W unit bit"}};
// 0x2080 >> 7 is 0x41; six bits keep 0x01, which stands in the register as 0x80.
const Group kHeightPitch = {
    {0x118, 0, 11, 0x1E7, "height"},
    {0x120, 7, 6, 0x01, "destination pitch 0x2080 as 0x80"},
};
const Group kSpacing = {
    {0x124, 0, 8, 0x37, "spacing minus one"},
    {0x124, 23, 1, 0, "luma plane off"},
    {0x124, 24, 1, 1, "chroma planes off"},
};
// Found in the plain tables just before the submit, so a fetch bit set in the starting contents is
// off by the time the pass is submitted.
const Group kNoFetch = {{0x194, 0, 1, 0, "no instruction fetch"}};
// The rows follow the writer's order, in which bits 28-31 are written before bits 24-25.
const Group kSera = {
    {0x018, 0, 4, 0xC, "SERA operation"},
    {0x018, 4, 3, 5, "confidence for SAD 0"},
    {0x018, 8, 4, 9, "threshold factor 1"},
    {0x018, 12, 4, 0xA, "threshold factor 2"},
    {0x018, 20, 1, 1, "zero confidence"},
    {0x018, 22, 2, 2, "edge option"},
    {0x018, 28, 4, 0xB, "confidence to skip the median"},
    {0x018, 24, 2, 2, "skip top and bottom line"},
};
// clang-format off
const Group kMotionLineBuffer = {
    {0x1A0, 5, 3, 5, "curve bypass"},
    {0x1A0, 1, 1, 1, "average of A and B"},
    {0x1B0, 0, 4, 0xA, "two-field slack"},
    {0x1B0, 8, 3, 5, "two-field gain"},
    {0x1B0, 16, 4, 9, "four-field slack"},
    {0x1B0, 24, 3, 3, "four-field gain"},
    {0x020, 31, 1, 1, "advanced line buffer"},
    {0x054, 0, 7, 0x5A, "luma line length"},
    {0x054, 8, 7, 0x3C, "luma wrap length"},
    {0x054, 16, 7, 0x2D, "chroma line length"},
    {0x054, 24, 7, 0x71, "chroma wrap length"},
};
// clang-format on
// clang-format off
const Group kDetectorList = {
    {0x6424, 15, 1, 1, "detector bottom field"},
    {0x6424, 30, 1, 1, "update luma accumulators"},
    {0x6424, 31, 1, 0, "update chroma accumulators"},
    {0x645C, 24, 1, 1, "luma pass select"},
    {0x645C, 25, 1, 1, "chroma pass select"},
    {0x6424, 0, 1, 1, "detector on"},
};
// clang-format on
// clang-format off
const Group kDetectorPlain = {
    {0x6424, 30, 1, 1, "update luma accumulators"},
    {0x6424, 15, 1, 1, "detector bottom field"},
    {0x6424, 31, 1, 0, "update chroma accumulators"},
    {0x645C, 24, 1, 1, "luma pass select"},
    {0x645C, 25, 1, 1, "chroma pass select"},
    {0x6424, 0, 1, 1, "detector on"},
};
// clang-format on
const Group kPulldownCounters = {{0x1BC, 0, 1, 1, "pulldown counters"}};
// The pass has SERA operation 0xC, which is not 1, so here the nonzero bypass alone earns the
// interrupt.
const Group kFinishedInterrupt = {{0x194, 1, 1, 1, "finished interrupt (curve bypass 5)"}};
// Expected although the golden runs raise no error: the writers acknowledge without looking at
// what they found.
const Group kErrorAcks = {
    {0x16C, 31, 1, 1, "set"},
    {0x198, 28, 1, 0, "fetch error cleared"},
    {0x198, 31, 1, 1, "set"},
    {0x198, 31, 1, 0, "cleared"},
};
// Both rows write bit 8. The acknowledge in bit 9 that the log shows comes from the replay in
// expected_log, not from the table.
const Group kSubmit = {
    {0x124, 8, 1, 1, "submit request"},
    {0x124, 8, 1, 0, "request withdrawn"},
};

// clang-format off
const Table kVlb0wList = {
    {kAll, &kScale},           {kAll, &kPredownscale},        {kAll, &kSurface},
    {kAll, &kWindow13},        {kOnEarly, &kEarlyBuffers},    {kOnEarly, &kBufferSelect},
    {kOnEarly, &kDestination}, {kNotEarly, &kVirtualWindow},  {kNotEarly, &kVerticalFilter},
    {kNotEarly, &kCurveStart}, {kNotEarly, &kSlopes},         {kNotEarly, &kIntercepts},
    {kNotEarly, &kBuffers},    {kNotEarly, &kBufferSelect},   {kNotEarly, &kDecoderCapture},
    {kNotEarly, &kListBit0},   {kNotEarly, &kFetch},          {kNotEarly, &kEolDelay},
    {kNotEarly, &kDestination}, {kNotEarly, &kResultOps},     {kAll, &kLinesPattern},
    {kBackground, &kBackgroundEnable}, {kAll, &kCoefficients}, {kAll, &kStatus},
    {kAll, &kStart0},          {kAll, &kHeightPitch},         {kAll, &kSpacing},
    {kNotEarly, &kErrorAcks},  {kAll, &kSubmit},
};
// clang-format on
// clang-format off
const Table kVlb1wList = {
    {kAll, &kWindow12},        {kAll, &kScale},               {kAll, &kPredownscale},
    {kAll, &kSurface},         {kOnEarly, &kEarlyBuffers},    {kOnEarly, &kBufferSelect},
    {kOnEarly, &kDestination}, {kNotEarly, &kVirtualWindow},  {kNotEarly, &kVerticalFilter},
    {kNotEarly, &kCurveStart}, {kNotEarly, &kDebugWord0},     {kNotEarly, &kSlopes},
    {kNotEarly, &kBuffers},    {kNotEarly, &kBufferSelect},   {kNotEarly, &kDecoderCapture},
    {kNotEarly, &kListBit1},   {kNotEarly, &kFetch},          {kNotEarly, &kEolDelay},
    {kNotEarly, &kDestination}, {kNotEarly, &kResultOps},     {kAll, &kLinesPattern},
    {kAll, &kBit31Of078},      {kBackground, &kBackgroundRect}, {kBackground, &kBackgroundEnable},
    {kAll, &kCoefficients},    {kAll, &kStatus},              {kAll, &kStart1},
    {kAll, &kHeightPitch},     {kAll, &kSpacing},             {kOnExtended, &kSera},
    {kOnExtended, &kMotionLineBuffer}, {kOnExtended, &kDetectorList}, {kOnExtended, &kPulldownCounters},
    {kNotEarly, &kErrorAcks},  {kAll, &kSubmit},
};
// clang-format on
// clang-format off
const Table kVlb2wList = {
    {kAll, &kScale},           {kAll, &kSurface},             {kAll, &kWindow12},
    {kAll, &kVirtualWindow},   {kAll, &kVerticalFilter},      {kAll, &kCurveStart},
    {kAll, &kDebugWord0},      {kAll, &kSlopes},              {kAll, &kPredownscale},
    {kAll, &kBuffers},         {kAll, &kBufferSelect},        {kAll, &kDecoderCapture},
    {kAll, &kLinesPattern},    {kAll, &kBackgroundEnable},    {kAll, &kCoefficients},
    {kAll, &kStatus},          {kAll, &kStart2},              {kAll, &kListBit2},
    {kAll, &kFetch},           {kAll, &kHeightPitch},         {kAll, &kEolDelay},
    {kAll, &kDestination},     {kAll, &kResultOps},           {kAll, &kSpacing},
    {kOnExtended, &kSera},     {kOnExtended, &kMotionLineBuffer}, {kOnExtended, &kPulldownCounters},
    {kNotEarly, &kErrorAcks},  {kAll, &kSubmit},
};
// clang-format on
// clang-format off
const Table kVlb0wPlain = {
    {kAll, &kScaleCleared},    {kAll, &kPredownscale},        {kAll, &kSurface},
    {kAll, &kWindow13},        {kOnEarly, &kEarlyBuffers},    {kOnEarly, &kBufferSelect},
    {kNotEarly, &kVirtualWindow}, {kNotEarly, &kVerticalFilter}, {kNotEarly, &kCurveStart},
    {kNotEarly, &kSlopes},     {kNotEarly, &kIntercepts},     {kNotEarly, &kBuffers},
    {kNotEarly, &kBufferSelect}, {kNotEarly, &kDecoderCapture}, {kAll, &kLinesPattern},
    {kBackground, &kBackgroundEnable}, {kAll, &kCoefficients}, {kAll, &kStatus},
    {kAll, &kStart0},          {kAll, &kHeightPitch},         {kAll, &kDestination},
    {kAll, &kResultOps},       {kAll, &kSpacing},             {kAll, &kNoFetch},
    {kAll, &kSubmit},
};
// clang-format on
// clang-format off
const Table kVlb1wPlain = {
    {kAll, &kWindow12},        {kAll, &kScale},               {kAll, &kPredownscale},
    {kAll, &kSurface},         {kOnEarly, &kEarlyBuffers},    {kOnEarly, &kBufferSelect},
    {kNotEarly, &kVirtualWindow}, {kNotEarly, &kVerticalFilter}, {kNotEarly, &kCurveStart},
    {kNotEarly, &kSlopes},     {kNotEarly, &kIntercepts},     {kNotEarly, &kBuffers},
    {kNotEarly, &kBufferSelect}, {kNotEarly, &kDecoderCapture}, {kAll, &kLinesPattern},
    {kBackground, &kBackgroundEnable}, {kAll, &kCoefficients}, {kAll, &kStatus},
    {kAll, &kStart1},          {kAll, &kHeightPitch},         {kAll, &kDestination},
    {kAll, &kResultOps},       {kAll, &kSpacing},             {kAll, &kNoFetch},
    {kAll, &kSubmit},          {kOnExtended, &kSera},         {kOnExtended, &kEolDelay},
    {kOnExtended, &kMotionLineBuffer}, {kOnExtended, &kPulldownCounters}, {kOnExtended, &kDetectorPlain},
    {kOnExtended, &kFinishedInterrupt},
};
// clang-format on
// clang-format off
const Table kVlb2wPlain = {
    {kAll, &kScale},           {kAll, &kSurface},             {kAll, &kWindow12},
    {kAll, &kVirtualWindow},   {kAll, &kVerticalFilter},      {kAll, &kCurveStart},
    {kAll, &kSlopes},          {kAll, &kIntercepts},          {kAll, &kPredownscale},
    {kAll, &kBuffers},         {kAll, &kBufferSelect},        {kAll, &kDecoderCapture},
    {kAll, &kLinesPattern},    {kAll, &kBackgroundEnable},    {kAll, &kCoefficients},
    {kAll, &kStatus},          {kAll, &kStart2},              {kAll, &kHeightPitch},
    {kAll, &kDestination},     {kAll, &kResultOps},           {kAll, &kSpacing},
    {kAll, &kNoFetch},         {kAll, &kSubmit},              {kOnExtended, &kSera},
    {kOnExtended, &kEolDelay}, {kOnExtended, &kMotionLineBuffer}, {kOnExtended, &kPulldownCounters},
    {kOnExtended, &kFinishedInterrupt},
};
// clang-format on

// ---- The registers as the writer finds and leaves them ----------------------

// The unit's register +rel, or an absolute register.
uint32_t reg_of(uint32_t unit, uint32_t reg) {
  // The block bases are written out here instead of being taken from dsptlbcm.h, so a changed base
  // there makes the golden logs differ.
  static const uint32_t lower[3] = {0x1200, 0x1A00, 0x1600};
  static const uint32_t upper[3] = {0x1300, 0x1B00, 0x1F00};
  // Unit offsets end at 0x1BC and the absolute registers used here start at 0x107C, so 0x200 tells
  // the two kinds apart.
  if (reg >= 0x200) return reg;
  if (reg < 0x100) return lower[unit] + reg;
  // VLB2W's +0x1B0 lies outside the regular layout, which would have given 0x1FB0.
  if (unit == 2 && reg == 0x1B0) return 0x1F9C;
  return upper[unit] + reg - 0x100;
}

// Every register the writers may touch, filled with a scattered pattern
// (the units' request, acknowledge and error bits clear), so that a field
// written outside its bits or a bit left uncleared shows.
std::vector<uint32_t> all_registers() {
  // Ends up with 3 x 112 unit offsets and 4 absolute ones. VLB2W's 0x1F9C appears twice, for
  // +0x19C and +0x1B0, which changes nothing because the pattern depends on the offset alone.
  std::vector<uint32_t> out;
  for (uint32_t u = 0; u < 3; ++u) {
    for (uint32_t r = 0; r < 0x1C0; r += 4) out.push_back(reg_of(u, r));
  }
  for (uint32_t r : {0x107Cu, 0x6424u, 0x645Cu, 0x64ACu}) out.push_back(r);
  return out;
}
uint32_t pattern(uint32_t off) {
  // A fixed mix of the offset and nothing else, so the chip's registers and the replay in
  // expected_log start from equal contents.
  uint32_t x = off * 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x85EBCA77u;
  x ^= x >> 13;
  for (uint32_t u = 0; u < 3; ++u) {
    // Left set, the illegal-submit bit would make the list writers report an error, and a request
    // bit would be there before the handshake begins. The next line does the same for the
    // bandwidth and fetch error bits.
    if (off == reg_of(u, 0x124)) x &= ~0x700u;
    if (off == reg_of(u, 0x0FC) || off == reg_of(u, 0x198)) x &= ~(1u << 28);
  }
  return x;
}

struct Written {
  uint32_t offset, value;
  bool operator==(const Written& o) const { return offset == o.offset && value == o.value; }
};

// The log a table gives on a chip: each field read, modified and written,
// and read back as the unit answers (its acknowledge follows the request).
std::vector<Written> expected_log(const Table& table, uint32_t unit, uint32_t d, bool patterned,
                                  std::vector<const Row*>* rows = nullptr) {
  // Registers enter the map on first use with their starting contents, either the pattern or 0.
  std::map<uint32_t, uint32_t> regs;
  auto stored = [&](uint32_t off) -> uint32_t& {
    auto it = regs.find(off);
    if (it == regs.end()) it = regs.emplace(off, patterned ? pattern(off) : 0u).first;
    return it->second;
  };
  auto read = [&](uint32_t off) {
    uint32_t v = stored(off);
    // The unit's answer: bit 9 mirrors bit 8, and bit 10 reads 0. With 0xA16DA137 stored, the
    // register reads 0xA16DA337.
    if (off == reg_of(unit, 0x124)) v = (v & ~0x600u) | ((v & 0x100u) << 1);
    return v;
  };
  std::vector<Written> out;
  for (const Step& step : table) {
    // Steps meant for other chips leave no gap, so index i in this log lines up with write i of
    // the firmware.
    if (!applies(step.when, d)) continue;
    for (const Row& row : *step.rows) {
      const uint32_t off = reg_of(unit, row.reg);
      uint32_t v = row.value;
      // A 32-bit row replaces the register without reading it, and the shift below would be
      // undefined for that width.
      if (row.width < 32) {
        const uint32_t mask = ((1u << row.width) - 1u) << row.lo;
        // Checked here because the masking in the next step would trim a value that is too wide
        // and hide the slip in the table.
        EXPECT_EQ(row.value & ~(mask >> row.lo), 0u) << "the table's value fits its field: " << row.what;
        v = (read(off) & ~mask) | ((row.value << row.lo) & mask);
      }
      // The unit's own status bits are taken out before storing, here and for +0x0FC below, so the
      // map keeps just the programmed part and read() supplies the acknowledge.
      if (off == reg_of(unit, 0x124)) v &= ~0x600u;
      if (off == reg_of(unit, 0x0FC)) v &= ~(1u << 28);
      stored(off) = v;
      // Logs what the register reads after the write, as the writers do, not the value written.
      out.push_back({off, read(off)});
      // Grows in step with the log, so rows[i] names the field behind write i.
      if (rows) rows->push_back(&row);
    }
  }
  return out;
}

// The register writes the firmware logged.
std::vector<Written> logged_writes() {
  std::vector<Written> out;
  for (const hkdtest::Event& e : hkdtest::event_tap_read()) {
    // The event id counts 32-bit registers, so id 0x489 stands for offset 0x1224.
    const uint32_t off = e.id * 4;
    // Drops events outside the two register ranges the writers use, so they do not disturb the
    // counts and positions compared by the tests.
    if ((off >= 0x1000 && off <= 0x1FFC) || (off >= 0x6400 && off <= 0x64FC)) out.push_back({off, e.value});
  }
  return out;
}

std::string hex(uint32_t v) {
  // The longest text, 0x and eight digits, takes 11 bytes with its terminator.
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// ---- The fixture -------------------------------------------------------------

class LoopbackWriter : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    // A fatal assertion leaves just the function it is in, so a failed base set-up still returns
    // here and has to be noticed.
    if (HasFatalFailure()) return;
    // Comes last, after the board is up, so that the log starts with the test's own writes.
    hkdtest::event_tap_start();
  }
  void chip_is(uint32_t d) { vyr_dev.info.chip_id = d; }
  static void fill_registers() {
    // Pokes the model directly instead of going through a writer, so the filling does not count
    // among the logged writes.
    for (uint32_t off : all_registers()) chip::reg_poke(off, pattern(off));
  }
  void run_plain(uint32_t unit, LOOP_BACK_OP* p) {
    // A unit above 2 would run nothing. The writers change state_, so tests fill it again before
    // each run that depends on it.
    if (unit == 0) WriteVLB0WRegs(info(), &state_, p);
    if (unit == 1) WriteVLB1WRegs(info(), &state_, p);
    if (unit == 2) WriteVLB2WRegs(info(), &state_, p);
  }
  void run_list(uint32_t unit, LOOP_BACK_REG_TABLE* e) {
    if (unit == 0) WriteVLB0WRegsEx(info(), &state_, e);
    if (unit == 1) WriteVLB1WRegsEx(info(), &state_, e);
    if (unit == 2) WriteVLB2WRegsEx(info(), &state_, e);
  }
  // The last value logged for a register.
  static uint32_t last_logged(uint32_t off) {
    // Returned when the register was not logged at all. The value has bits in the range 0x00FF0000
    // that the early-chip test expects to be 0, so a missing write fails there instead of passing
    // as 0.
    uint32_t v = 0xDEADBEEF;
    for (const Written& w : logged_writes()) {
      if (w.offset == off) v = w.value;
    }
    return v;
  }
  static size_t writes_of(uint32_t off) {
    size_t n = 0;
    for (const Written& w : logged_writes()) n += w.offset == off;
    return n;
  }

  OvlhkiOverlayState state_{};
};

// ---- The golden logs ------------------------------------------------------------

struct GoldenCase {
  const char* name;
  // Picks the writer with the Ex suffix and a register-table element; when false, the plain writer
  // gets a pass record. table has to describe the same writer and unit.
  bool list;
  uint32_t unit;
  uint32_t device;
  const Table* table;
};

// GoogleTest finds this function by its name and prints the case's name in place of the struct's
// raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class LoopbackGolden : public LoopbackWriter, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(LoopbackGolden, WritesItsFieldsInTheOrderOfItsTable) {
  const GoldenCase& c = GetParam();
  chip_is(c.device);
  // Has to come before the run and uses the pattern that expected_log is told to assume below. A
  // bit disturbed outside its field then differs from the expected value.
  fill_registers();
  fill_state(state_, c.unit);
  LOOP_BACK_OP p = test_pass();
  LOOP_BACK_REG_TABLE e = test_element();
  if (c.list) {
    run_list(c.unit, &e);
  } else {
    run_plain(c.unit, &p);
  }
  std::vector<const Row*> rows;
  const std::vector<Written> want = expected_log(*c.table, c.unit, c.device, true, &rows);
  const std::vector<Written> got = logged_writes();
  // Guards against a table whose steps no longer apply. The shortest sequence, VLB0W's list writer
  // on an early chip, has 77 writes.
  ASSERT_GT(want.size(), 60u) << "a whole pass";
  // Not fatal, so that a wrong count still leads on to the first differing write, which tells
  // more.
  EXPECT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (!(got[i] == want[i])) {
      ADD_FAILURE() << "write " << i << " (" << rows[i]->what << "): logged " << hex(got[i].offset) << " = "
                    << hex(got[i].value) << ", expected " << hex(want[i].offset) << " = " << hex(want[i].value);
      // Stops at the first difference, because one missing or extra write shifts the rest and
      // would flood the output.
      break;
    }
  }
  EXPECT_EQ(state_.VLBWEnabled, 1u) << "the unit answered its submit";
  // The starting contents have the error bits clear and the submit is answered, so no report is
  // due.
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

// Six writers on three chips make 18 cases. The names become part of the test names, so they have
// to be unique and use letters, digits and underscores.
const GoldenCase kGoldenCases[] = {
    {"VLB0W_early", false, 0, kEarly, &kVlb0wPlain},       {"VLB0W_standard", false, 0, kStandard, &kVlb0wPlain},
    {"VLB0W_extended", false, 0, kExtended, &kVlb0wPlain}, {"VLB1W_early", false, 1, kEarly, &kVlb1wPlain},
    {"VLB1W_standard", false, 1, kStandard, &kVlb1wPlain}, {"VLB1W_extended", false, 1, kExtended, &kVlb1wPlain},
    {"VLB2W_early", false, 2, kEarly, &kVlb2wPlain},       {"VLB2W_standard", false, 2, kStandard, &kVlb2wPlain},
    {"VLB2W_extended", false, 2, kExtended, &kVlb2wPlain}, {"VLB0WEx_early", true, 0, kEarly, &kVlb0wList},
    {"VLB0WEx_standard", true, 0, kStandard, &kVlb0wList}, {"VLB0WEx_extended", true, 0, kExtended, &kVlb0wList},
    {"VLB1WEx_early", true, 1, kEarly, &kVlb1wList},       {"VLB1WEx_standard", true, 1, kStandard, &kVlb1wList},
    {"VLB1WEx_extended", true, 1, kExtended, &kVlb1wList}, {"VLB2WEx_early", true, 2, kEarly, &kVlb2wList},
    {"VLB2WEx_standard", true, 2, kStandard, &kVlb2wList}, {"VLB2WEx_extended", true, 2, kExtended, &kVlb2wList},
};
INSTANTIATE_TEST_SUITE_P(Writers, LoopbackGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.name); });

// The plain VLB0W writer on an early chip, from registers at 0: every write
// with the value it reads back.
TEST_F(LoopbackWriter, PlainVlb0wOnAnEarlyChipLogsEveryWriteReadBack) {
  // The registers are left unfilled here, so the values can be followed by hand from 0: the first
  // write is 0x3ABCD << 8, or 0x03ABCD00.
  chip_is(kEarly);
  fill_state(state_, 0);
  LOOP_BACK_OP p = test_pass();
  WriteVLB0WRegs(info(), &state_, &p);
  // clang-format off
  const std::vector<Written> want = {
      {0x1224, 0x03ABCD00}, {0x1228, 0x00000000}, {0x122C, 0x00000000}, {0x1228, 0x01670000},
      {0x122C, 0x01DE8000},  // vertical increment, most lines cleared, phases
      {0x1234, 0x00000005}, {0x1234, 0x00000605}, {0x1234, 0x00000615}, {0x1234, 0x00000615},
      {0x1234, 0x00010615}, {0x12FC, 0x00000036},  // steps, pre-downscaling, margin
      {0x1220, 0x00000040}, {0x1220, 0x00000048}, {0x1220, 0x000000C8}, {0x1220, 0x00000DC8},
      {0x1220, 0x00000DC8},  // surface
      {0x1200, 0x00001ABC}, {0x1200, 0x01231ABC}, {0x1204, 0x00001DEF}, {0x1204, 0x14561DEF},  // window
      {0x1240, 0x01234000}, {0x1244, 0x089AB800},  // buffers 0 and 1, bits 11-27
      {0x1250, 0x00000200}, {0x1250, 0x00000200}, {0x1250, 0x00000202}, {0x1250, 0x00000232},
      {0x1250, 0x00000632}, {0x1250, 0x002BC632},  // buffer selection
      {0x1258, 0x00000002}, {0x1258, 0x00001202}, {0x125C, 0x00000200}, {0x125C, 0x00010200},
      {0x1260, 0x00050000}, {0x1260, 0x00650000}, {0x1260, 0x006D0000}, {0x1260, 0x006D02EE},
      {0x1260, 0x406D02EE}, {0x1260, 0x406D82EE}, {0x1270, 0x00000000}, {0x1270, 0x00000000},  // lines, pattern
      {0x1280, 0x05090B07}, {0x1284, 0x01090F07}, {0x1288, 0xFE051805}, {0x128C, 0x00041EFE},
      {0x1290, 0xFD1313FD},  // coefficients
      {0x12EC, 0x000000A5}, {0x12EC, 0x000000A5}, {0x12FC, 0x20000036}, {0x12F0, 0x00000000},
      {0x12F0, 0x00000000}, {0x12F0, 0x00000008}, {0x12F0, 0x00000008}, {0x12F0, 0x00000008},
      {0x12F0, 0x00000008}, {0x12F0, 0x00000008}, {0x12F0, 0x00000008}, {0x12F0, 0x00000008},
      {0x12F0, 0x00000008}, {0x12F0, 0x00000008}, {0x12F0, 0x00000008}, {0x12F0, 0x00000008},
      {0x12F0, 0x00000008}, {0x12F0, 0x00000008}, {0x12FC, 0x20000036}, {0x12FC, 0x20000036},
      {0x12FC, 0x20000036}, {0x12FC, 0x20000036},  // request interval, status bits
      {0x1300, 0x00000002}, {0x107C, 0x00000001},  // start
      {0x1318, 0x000001E7}, {0x1320, 0x00000080}, {0x131C, 0x00ABCD80},  // height, pitch, destination
      {0x1324, 0x0000A000}, {0x1324, 0x0001A000}, {0x1324, 0x0001A000}, {0x1324, 0x0005A000},
      {0x1324, 0x000DA000}, {0x1324, 0x000DA000}, {0x1324, 0x002DA000}, {0x1324, 0x006DA000},
      {0x1324, 0x006DA000}, {0x1324, 0x206DA000}, {0x1324, 0x206DA000}, {0x1324, 0xA06DA000},
      {0x1324, 0xA06DA037}, {0x1324, 0xA06DA037}, {0x1324, 0xA16DA037},  // result operations, spacing
      {0x1394, 0x00000000},                        // no instruction fetch
      {0x1324, 0xA16DA337}, {0x1324, 0xA16DA037},  // submit: acknowledged, then withdrawn
  };
  // clang-format on
  const std::vector<Written> got = logged_writes();
  // Fatal, because the loop below indexes both lists by the same i.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].offset, want[i].offset) << "write " << i;
    EXPECT_EQ(got[i].value, want[i].value) << "write " << i << " of " << hex(want[i].offset);
  }
  // Holds the replay itself to the hand-written list, so the golden cases do not rest on
  // expected_log alone.
  EXPECT_EQ(expected_log(kVlb0wPlain, 0, kEarly, false), want) << "the table gives the same log";
}

// ---- Masking -----------------------------------------------------------------

// Each value keeps only its field's bits. Completion makes a destination
// pitch of 0 into 128 and a height of 0 into 1 before a pass reaches the
// writers; those completed values are programmed as they stand.
TEST_F(LoopbackWriter, EveryValueKeepsOnlyItsFieldsBits) {
  // On this chip VLB1W and VLB2W write +0x120 once more after the submit for the end-of-line
  // delay, so the pitch has to survive that write too.
  chip_is(kExtended);
  struct Case {
    uint16_t src_pitch, dst_pitch, height;
    uint32_t dst;
    uint32_t want_src, want_dst_pitch, want_height, want_dst;
  };
  // In the first row 0x2080 >> 7 is 0x41, cut to 0x01 and read as 0x80, and height 0x9E7 loses its
  // top bit to give 0x1E7. The second row fills the fields completely. The third has the smallest
  // pitches that are not 0 and a destination below 128, which becomes 0.
  const Case cases[] = {
      {0x1234, 0x2080, 0x9E7, 0xF0ABCDEF, 0x1200, 0x80, 0x1E7, 0x0ABCD80},
      {0x3FFF, 0x1FFF, 0x7FF, 0x0FFFFF80, 0x3FC0, 0x1F80, 0x7FF, 0x0FFFFF80},
      {0x0040, 0x0080, 0x001, 0x0000007F, 0x0040, 0x80, 0x001, 0},
  };
  for (uint32_t unit = 0; unit < 3; ++unit) {
    for (const Case& c : cases) {
      fill_registers();
      fill_state(state_, unit);
      LOOP_BACK_OP p = test_pass();
      p.SRC_PITCH_IN_BYTES = c.src_pitch;
      p.rv_VLBW_PITCH = c.dst_pitch;
      p.rfv_VLBW_HEIGHT = c.height;
      p.rv_VLBW_BUF_OFFSET = c.dst;
      run_plain(unit, &p);
      EXPECT_EQ(chip::reg_peek(reg_of(unit, 0x058)) & 0x3FC0u, c.want_src) << "unit " << unit;
      EXPECT_EQ(chip::reg_peek(reg_of(unit, 0x120)) & 0x1F80u, c.want_dst_pitch) << "unit " << unit;
      EXPECT_EQ(chip::reg_peek(reg_of(unit, 0x118)) & 0x7FFu, c.want_height) << "unit " << unit;
      EXPECT_EQ(chip::reg_peek(reg_of(unit, 0x11C)) & 0x0FFFFF80u, c.want_dst) << "unit " << unit;
      // 0x3FC3 covers the skip lines in bits 0-1 and the pitch in bits 6-13; outside those bits
      // the starting pattern must still stand.
      EXPECT_EQ(chip::reg_peek(reg_of(unit, 0x058)) & ~0x3FC3u, pattern(reg_of(unit, 0x058)) & ~0x3FC3u)
          << "the other bits kept, unit " << unit;
    }
  }
}

// ---- What the chip groups leave out ------------------------------------------

TEST_F(LoopbackWriter, EarlyChipsSkipTheirGroupsAndTheErrorChecksButStillSubmit) {
  chip_is(kEarly);
  fill_state(state_, 1);
  LOOP_BACK_REG_TABLE e = test_element();
  // Both errors are raised, yet the writer must stay silent, since it does not look at them on an
  // early chip.
  chip::loopback::set_bandwidth_error(1, true);
  chip::loopback::raise_fetch_error(1);
  // error_checks stores 0 or 1, so a leftover 7 proves that it did not run.
  state_.ResetCheckRequest = 7;
  WriteVLB1WRegsEx(info(), &state_, &e);
  for (uint32_t r : {0x1AB0u, 0x1AB4u, 0x1A74u, 0x1A7Cu, 0x1BA0u, 0x1BA4u, 0x1A48u, 0x1A4Cu, 0x1A64u, 0x1B94u, 0x1A18u,
                     0x1BB0u, 0x1A54u, 0x6424u, 0x645Cu, 0x1B6Cu, 0x1B98u}) {
    EXPECT_EQ(writes_of(r), 0u) << hex(r) << " is not written on an early chip";
  }
  EXPECT_EQ(writes_of(0x107C), 1u) << "the unit bit, not the list bit";
  EXPECT_EQ(last_logged(0x1B24) & 0x00FF0000u, 0u) << "no deinterlace bits in +0x124";
  EXPECT_EQ(state_.ResetCheckRequest, 7u) << "no error check";
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  EXPECT_EQ(writes_of(0x1B24), 5u) << "spacing (3) and the submit handshake (2)";
  EXPECT_EQ(state_.VLBWEnabled, 1u);
}

TEST_F(LoopbackWriter, Vlb2wProgramsEveryGroupButTheExtendedOneOffExtendedChips) {
  for (uint32_t d : {kEarly, kStandard}) {
    // Restarted for each chip, so the counts below belong to one run.
    hkdtest::event_tap_start();
    chip_is(d);
    fill_state(state_, 2);
    LOOP_BACK_REG_TABLE e = test_element();
    WriteVLB2WRegsEx(info(), &state_, &e);
    // Apart from +0x120, which also holds the pitch, these registers belong to groups that the
    // list writers of VLB0W and VLB1W skip on an early chip.
    for (uint32_t r : {0x16B0u, 0x1674u, 0x1FA0u, 0x164Cu, 0x1664u, 0x1F94u, 0x1F20u}) {
      EXPECT_GT(writes_of(r), 0u) << hex(r) << " on " << hex(d);
    }
    EXPECT_EQ(writes_of(0x1618), 0u) << "no SERA fields on " << hex(d);
    EXPECT_EQ(writes_of(0x1F9C), 0u) << "no motion fields on " << hex(d);
    EXPECT_EQ(writes_of(0x1654), 0u) << "no line-buffer lengths on " << hex(d);
  }
}

// ---- The extra words and the second debug word ----------------------------------

TEST_F(LoopbackWriter, ExtraWordsOnVlb1wClearTheConstantAndMarkTheDebugRegister) {
  chip_is(kExtended);
  fill_registers();
  fill_state(state_, 1);
  LOOP_BACK_REG_TABLE e = test_element();
  e.ExtraValid = 1;
  // Bit 0 is set here, and the second run uses a value with bit 0 clear and the others set.
  // Between them they show that bit 0 alone drives register bit 17.
  e.Extra[1] = 0xFFFFFFF1u;
  WriteVLB1WRegsEx(info(), &state_, &e);
  EXPECT_EQ(chip::reg_peek(0x1A20) & (1u << 6), 0u) << "+0x020 bit 6 ends 0";
  EXPECT_NE(chip::reg_peek(0x1A6C) & (1u << 16), 0u) << "+0x06C bit 16 ends 1";
  EXPECT_NE(chip::reg_peek(0x1A6C) & (1u << 17), 0u) << "bit 17 is Extra[1] bit 0";

  hkdtest::event_tap_start();
  // Filled again so that bits 16 and 17 left by the first run cannot carry over.
  fill_registers();
  e.Extra[1] = 0xFFFFFFFEu;
  WriteVLB1WRegsEx(info(), &state_, &e);
  EXPECT_EQ(chip::reg_peek(0x1A6C) & (1u << 17), 0u) << "bit 17 is Extra[1] bit 0";
  EXPECT_NE(chip::reg_peek(0x1A6C) & (1u << 16), 0u);
}

TEST_F(LoopbackWriter, ExtraWordsOnVlb0wAndVlb2wChangeNeitherRegister) {
  chip_is(kExtended);
  for (uint32_t unit : {0u, 2u}) {
    const uint32_t r020 = reg_of(unit, 0x020), r06c = reg_of(unit, 0x06C);
    // Indexed by ExtraValid. Both runs start from the same pattern, so equal end values mean the
    // extra words made no difference.
    std::vector<uint32_t> ends[2];
    for (uint32_t extra : {0u, 1u}) {
      hkdtest::event_tap_start();
      fill_registers();
      fill_state(state_, unit);
      LOOP_BACK_REG_TABLE e = test_element();
      e.ExtraValid = extra;
      e.Extra[1] = 1;
      run_list(unit, &e);
      ends[extra] = {chip::reg_peek(r020), chip::reg_peek(r06c)};
      EXPECT_EQ(writes_of(r06c), 0u) << "unit " << unit;
      EXPECT_NE(chip::reg_peek(r020) & (1u << 6), 0u) << "bit 6 stays set on unit " << unit;
    }
    EXPECT_EQ(ends[0], ends[1]) << "unit " << unit;
  }
}

TEST_F(LoopbackWriter, TheSecondDebugWordGoesToVlb1wWithItsBitsForced) {
  chip_is(kDebug2);
  fill_registers();
  fill_state(state_, 1);
  LOOP_BACK_REG_TABLE e = test_element();
  e.DebugWord1 = 0x000080A5;  // bit 15 set; 8, 9, 14 and 28 clear
  WriteVLB1WRegsEx(info(), &state_, &e);
  std::vector<Written> debug;
  // Both registers are kept in one list, so the place of the 0x64AC write among the bit writes is
  // checked as well.
  for (const Written& w : logged_writes()) {
    if (w.offset == 0x1A6C || w.offset == 0x64AC) debug.push_back(w);
  }
  // clang-format off
  const std::vector<Written> want = {
      {0x1A6C, 0x000080A5},  // the whole word
      {0x1A6C, 0x100080A5},  // bit 28 set
      {0x64AC, 0x00000000},
      {0x1A6C, 0x1000C0A5},  // bit 14 set
      {0x1A6C, 0x100040A5},  // bit 15 cleared
      {0x1A6C, 0x100041A5},  // bit 8 set
      {0x1A6C, 0x100043A5},  // bit 9 set
  };
  // clang-format on
  EXPECT_EQ(debug, want);
  // surface sets bit 6 earlier in the same run, so a 0 here shows that the clear came after it.
  EXPECT_EQ(chip::reg_peek(0x1A20) & ((1u << 6) | (1u << 17)), 0u) << "+0x020 bits 6 and 17 cleared";
  EXPECT_EQ(chip::reg_peek(0x1AF0), 0x87650009u) << "debug word 0 with bit 3 set and bits 1, 2, 4-15 clear";
}

TEST_F(LoopbackWriter, DebugWord0EndsWithOnlyBit3OfItsLowBitsChanged) {
  for (uint32_t unit : {1u, 2u}) {
    // VLB1W takes the debug word on both of these chips; on an early chip its list writer skips
    // the group that carries it.
    for (uint32_t d : {kStandard, kExtended}) {
      hkdtest::event_tap_start();
      chip_is(d);
      fill_registers();
      fill_state(state_, unit);
      LOOP_BACK_REG_TABLE e = test_element();
      // Bits 1-15 are the opposite of what the status group leaves there, so each forced bit has
      // to change: 0xFFFFFFF7 ends as 0xFFFF0009, with bit 0 and the upper half kept.
      e.DebugWord0 = 0xFFFFFFF7u;
      run_list(unit, &e);
      EXPECT_EQ(chip::reg_peek(reg_of(unit, 0x0F0)), 0xFFFF0009u) << "unit " << unit << " on " << hex(d);
    }
  }
}

// ---- The finished-interrupt rule of the plain writers ---------------------------

TEST_F(LoopbackWriter, APlainSeraPassAsksForTheFinishedInterruptAfterTheSubmit) {
  chip_is(kExtended);
  for (uint32_t unit : {1u, 2u}) {
    const uint32_t r194 = reg_of(unit, 0x194);
    struct Case {
      uint8_t sera, bypass;
      bool asks;
    };
    // Operation 1 asks and operation 2 does not, so the rule is an exact match; a bypass of 3 asks
    // without any SERA operation.
    for (const Case& c : {Case{1, 0, true}, Case{2, 0, false}, Case{0, 3, true}, Case{0, 0, false}}) {
      hkdtest::event_tap_start();
      // Starts with the fetch bit on and the interrupt bit off. The plain writer clears bit 0 in
      // the four cases, which leaves 0x2 when the interrupt is asked for and 0x0 when not.
      chip::reg_poke(r194, 0x00000001u);
      fill_state(state_, unit);
      LOOP_BACK_OP p = test_pass();
      p.rfv_SRA_OP_SEL = c.sera;
      p.rfv_PWLT_BYPASS_SEL = c.bypass;
      run_plain(unit, &p);
      const std::vector<Written> got = logged_writes();
      // got.size() stands for not found. A match needs request and acknowledge together, which is
      // how the first write of the handshake reads back.
      size_t submit = got.size();
      for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].offset == reg_of(unit, 0x124) && (got[i].value & 0x300u) == 0x300u) submit = i;
      }
      ASSERT_LT(submit, got.size());
      EXPECT_EQ(chip::reg_peek(r194), c.asks ? 0x2u : 0x0u)
          << "unit " << unit << ", SERA " << int{c.sera} << ", bypass " << int{c.bypass};
      if (c.asks) {
        EXPECT_EQ(got.back().offset, r194) << "the last write, after the submit";
        EXPECT_GT(got.size() - 1, submit);
      }
    }
  }
}

// ---- Error bits and the bounded submit --------------------------------------

TEST_F(LoopbackWriter, BandwidthAndFetchErrorsAreReportedInOrderThenAcknowledged) {
  for (uint32_t unit = 0; unit < 3; ++unit) {
    // The write log and the report text are both restarted for each unit, so positions and
    // searches below concern one run.
    hkdtest::event_tap_start();
    hkdtest::tap_start();
    chip_is(kExtended);
    fill_state(state_, unit);
    chip::loopback::set_bandwidth_error(unit, true);
    chip::loopback::raise_fetch_error(unit);
    chip::loopback::set_illegal_submit(unit, true);
    LOOP_BACK_REG_TABLE e = test_element();
    run_list(unit, &e);
    const std::string name[3] = {"VLB0W", "VLB1W", "VLB2W"};
    const std::string text = hkdtest::tap_text();
    const size_t bandwidth = text.find(name[unit] + " 'Bandwidth' error.");
    const size_t fetch = text.find(name[unit] + " 'Instruction fetch' error.");
    const size_t illegal = text.find(name[unit] + " 'Illegal submit' error.");
    ASSERT_NE(bandwidth, std::string::npos) << text;
    ASSERT_NE(fetch, std::string::npos) << text;
    ASSERT_NE(illegal, std::string::npos) << text;
    EXPECT_LT(bandwidth, fetch);
    EXPECT_LT(fetch, illegal);
    EXPECT_NE(text.find("ASSERT:dsptlbcm:"), std::string::npos) << "reported as the dispatch's assertions";
    EXPECT_EQ(state_.ResetCheckRequest, 1u) << "the fetch error kept for the packer";
    // The acknowledgements follow (the registers started at 0), then the
    // pass is submitted all the same.
    const std::vector<Written> got = logged_writes();
    // Has to hold before stepping back six entries from the end.
    ASSERT_GE(got.size(), 6u);
    const std::vector<Written> tail(got.end() - 6, got.end());
    const uint32_t before = chip::reg_peek(reg_of(unit, 0x124));  // as stored: request and status bits clear
    EXPECT_EQ(before & 0x700u, 0u);
    // clang-format off
    const std::vector<Written> want = {
        {reg_of(unit, 0x16C), 0x80000000u},
        {reg_of(unit, 0x198), 0x00000000u},  // the fetch error cleared
        {reg_of(unit, 0x198), 0x80000000u},
        {reg_of(unit, 0x198), 0x00000000u},
        {reg_of(unit, 0x124), before | 0x700u},  // request, acknowledge, illegal submit
        {reg_of(unit, 0x124), before | 0x400u},
    };
    // clang-format on
    EXPECT_EQ(tail, want) << "unit " << unit;
    // The two injected conditions are taken back by hand, while the fetch error was cleared by the
    // writer's own write to +0x198.
    chip::loopback::set_bandwidth_error(unit, false);
    chip::loopback::set_illegal_submit(unit, false);
  }
}

TEST_F(LoopbackWriter, AnUnansweredSubmitIsBoundedReportedAndLeavesTheWriterDisabled) {
  chip_is(kExtended);
  struct Case {
    bool list;
    uint32_t unit;
    chip::loopback::LoopbackAck ack;
    const char* text;
  };
  // An acknowledge held low fails the first wait of the handshake, and one held high passes it and
  // fails the second. Both exits are reached, and the cases take in the three units and both kinds
  // of writer.
  const Case cases[] = {
      {true, 1, chip::loopback::LoopbackAck::kHeldLow, "VLB1W submit not acknowledged, writer disabled."},
      {false, 0, chip::loopback::LoopbackAck::kHeldLow, "VLB0W submit not acknowledged, writer disabled."},
      {false, 1, chip::loopback::LoopbackAck::kHeldLow, "VLB1W submit not acknowledged, writer disabled."},
      {true, 2, chip::loopback::LoopbackAck::kHeldHigh, "VLB2W submit acknowledge held, writer disabled."},
  };
  for (const Case& c : cases) {
    hkdtest::event_tap_start();
    hkdtest::tap_start();
    steps::clear();
    chip::loopback::set_ack(c.unit, c.ack);
    fill_state(state_, c.unit);
    LOOP_BACK_OP p = test_pass();
    LOOP_BACK_REG_TABLE e = test_element();
    // These are the units' +0x100 registers. Both low bits are set beforehand, and the disable has
    // to clear bit 1, the one start_unit sets, and keep bit 0, which gives 0x1.
    constexpr uint32_t kDisable[3] = {0x1300, 0x1B00, 0x1F00};
    lld_wr32(info()->regbase, kDisable[c.unit], 0x3u);
    if (c.list) {
      run_list(c.unit, &e);
    } else {
      run_plain(c.unit, &p);
    }
    EXPECT_EQ(hkdtest::tap_count(c.text), 1u) << hkdtest::tap_text();
    EXPECT_EQ(chip::reg_peek(kDisable[c.unit]) & 0x3u, 0x1u) << c.text << ": the unit's writer disabled";
    EXPECT_EQ(state_.VLBWEnabled, 0u) << "the dispatch enables it again";
    EXPECT_EQ(chip::reg_peek(reg_of(c.unit, 0x124)) & 0x100u, 0u) << "the request withdrawn";
    // Nothing is programmed after the abandoned submit but the writer's
    // disable (its interrupt enables and its disable register): the plain
    // VLB1W writer's extended group does not run.
    std::vector<Written> got = logged_writes();
    while (!got.empty() && (got.back().offset == kDisable[c.unit] || got.back().offset == 0x107C)) got.pop_back();
    // Once the writes of the disable are dropped from the end, the last one left must be the
    // handshake register, where the request was withdrawn.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().offset, reg_of(c.unit, 0x124)) << c.text;
    if (!c.list && c.unit == 1) {
      EXPECT_EQ(writes_of(reg_of(c.unit, 0x018)), 0u) << c.text;
    }
    // Put back to following the request, since the acknowledge setting is per unit and VLB1W comes
    // up again in a later case.
    chip::loopback::set_ack(c.unit, chip::loopback::LoopbackAck::kFollows);
  }
}

TEST_F(LoopbackWriter, AnotherUnitProgramsNothingOfThisOne) {
  chip_is(kExtended);
  fill_state(state_, 0);
  LOOP_BACK_REG_TABLE e = test_element();
  WriteVLB0WRegsEx(info(), &state_, &e);
  for (const Written& w : logged_writes()) {
    // VLB0W's two blocks adjoin and run from 0x1200 to 0x13BC; the shared register is the one
    // address allowed outside them.
    const bool own = (w.offset >= 0x1200 && w.offset <= 0x13BC) || w.offset == 0x107C;
    EXPECT_TRUE(own) << hex(w.offset);
  }
  // The registers are not filled in this test, so the whole value can be compared and a bit of
  // another unit would show.
  EXPECT_EQ(chip::reg_peek(0x107C), 0x00010001u) << "unit bit 0 and list bit 16 only";
}

}  // namespace
