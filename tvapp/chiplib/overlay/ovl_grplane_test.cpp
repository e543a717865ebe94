// The graphics-plane register fields and the filter transfer on the host
// board, against the in-process kernel firmware.
//
// Until the overlay component's spine is built, `Ovl_GetContexts` is an
// empty step whose outputs the fixture scripts, and `OvlHki_SendReceive`
// is an empty step that this binary replaces (link-time wrapping) by a
// stand-in of the overlay message layer: it forms the overlay message word
// (component 13, the plane's physical index, the message id and the
// payload count) and sends it through the chip library's firmware
// messaging. On the kernel side the overlay engine's parser, an empty step
// of the frame, is replaced by a stand-in too: for messages 71 and 72 it
// reads the filter buffer at its offset in video memory, notes whether the
// offset is a live video-memory block, and answers the reply word the test
// picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/overlay/ovl_grplane.h"

namespace {

constexpr size_t kBufferBytes = 126760;

// One filter message as the kernel's overlay engine saw it.
struct EngineMessage {
  uint32_t word;
  uint32_t type;    // payload word 0
  uint32_t offset;  // payload word 1
  bool live_block;  // the offset starts an allocated video-memory block
  std::vector<uint8_t> buffer;

  uint32_t id() const { return HkdMsgCommand(word) & 0xFF; }
  uint32_t physical_index() const { return (HkdMsgCommand(word) >> 12) & 0x7; }
  template <typename T>
  T at(size_t byte) const {
    T v;
    std::memcpy(&v, buffer.data() + byte, sizeof v);
    return v;
  }
  double coeff(uint32_t phase, uint32_t tap) const { return at<double>(16 + 8 * (15 * phase + tap)); }
  double coeff2d(uint32_t phase, uint32_t row, uint32_t column) const {
    return at<double>(3864 + 7680 * phase + 8 * (15 * row + column));
  }
};

struct Engine {
  std::mutex lock;
  std::vector<EngineMessage> messages;
  std::atomic<uint32_t> reply{1};  // the reply word's status
};
Engine& engine() {
  static Engine e;
  return e;
}

// What the message layer was asked to send.
struct Layer {
  std::atomic<int> calls{0};
  std::atomic<int> result{0};  // non-zero: fail with it, sending nothing
};
Layer& layer() {
  static Layer l;
  return l;
}

size_t live_blocks() {
  HkCpu cpu;
  const VIDMEM_POOL* pool = lld_vidmem_pool();
  size_t n = 0;
  for (int32_t i = pool->head; i >= 0; i = pool->mcbs[i].next) n += (pool->mcbs[i].flags & VIDMEM_ALLOCATED) != 0;
  return n;
}

}  // namespace

// The kernel overlay engine's parser.
VYR_STANDIN(uint32_t, ovlhki_parse_message, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  const uint32_t id = HkdMsgCommand(word) & 0xFF;
  if ((id != 71 && id != 72) || !payload || !(word & kHkdPayloadFlag) || HkdMsgLength(word) < 2) return 0;
  EngineMessage m{word, payload[0], payload[1], false, {}};
  if (hkd_fb_range_ok(info, m.offset, kBufferBytes)) {
    const uint8_t* at = const_cast<const uint8_t*>(info->fb_base) + m.offset;
    m.buffer.assign(at, at + kBufferBytes);
  }
  const VIDMEM_POOL* pool = lld_vidmem_pool();
  for (int32_t i = pool->head; i >= 0; i = pool->mcbs[i].next) {
    const VIDMEM_MCB& b = pool->mcbs[i];
    if ((b.flags & VIDMEM_ALLOCATED) && b.alloc_offset == m.offset) m.live_block = true;
  }
  uint32_t status;
  {
    std::lock_guard<std::mutex> g(engine().lock);
    status = engine().reply;
    engine().messages.push_back(std::move(m));
  }
  // One reply word: the request's component and command.
  const uint32_t reply = (word & 0x07FFFFE0u) | kHkdPayloadFlag | 1 | (word & kHkdSlotMask);
  hkd_put_lld_message(info, reply, &status);
  return 0;
}

// The overlay's handle check: a plane needs no open overlay here, the
// test scripts the records the check hands out.
VYR_STANDIN(int, Ovl_GetContexts,
            (HWL_HANDLE handle, HwlProcessContext** context, OvlInstance** instance, OvlProcessData** process,
             OvlSharedBlock** shared, OvlSharedRecord** record, HWL_HANDLE* loopback, uint32_t* chip)) {
  return steps::step("Ovl_GetContexts", handle, context, instance, process, shared, record, loopback, chip);
}

// The overlay message layer's send-and-wait.
VYR_STANDIN(int, OvlHki_SendReceive,
            (HWL_HANDLE, uint32_t name, uint32_t id, uint32_t count, const uint32_t* payload, uint32_t reply_count,
             uint32_t* reply)) {
  ++layer().calls;
  if (layer().result != 0) return layer().result;
  const uint32_t physical = name <= 2 ? (name - 1) | 4 : name - 3;
  const uint32_t command = physical << 12 | (id & 0xFF);
  const uint32_t word = HkdMessageWord(count != 0, HWL_OVL, command, count);
  uint32_t reply_word = (word & 0x07FFFFE0u) | (reply_count ? kHkdPayloadFlag | (reply_count & 0x1F) : 0);
  return FwHki_SendReceive(HwlProcessContextTable[0], word, payload, &reply_word, reply, 5000);
}

namespace {

uint32_t g_overlay_instance = 0x0D000000;  // what the handle points at
HWL_HANDLE handle() { return &g_overlay_instance; }

class GrPlane : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), chiptest::no_sleep, &console_));
    process_data_ = {};
    process_data_.mutex = VyrCore_MutexCreate(0x68776C68);  // "hwlh", chip 0
    ASSERT_NE(process_data_.mutex, 0u);
    steps::clear();
    script_contexts();
    clear_messages();
    engine().reply = 1;
    layer().calls = 0;
    layer().result = 0;
    blocks_before_ = live_blocks();
    console_.clear();
  }
  void TearDown() override {
    steps::clear();
    VyrCore_MutexDelete(process_data_.mutex);
    end_board();
  }
  void script_contexts() {
    HwlProcessContext* ctx = context_;
    OvlProcessData* pd = &process_data_;
    const uint32_t chip = 0;
    steps::output("Ovl_GetContexts", 1, &ctx, sizeof ctx);
    steps::output("Ovl_GetContexts", 3, &pd, sizeof pd);
    steps::output("Ovl_GetContexts", 7, &chip, sizeof chip);
  }
  static void clear_messages() {
    std::lock_guard<std::mutex> g(engine().lock);
    engine().messages.clear();
  }
  std::vector<EngineMessage> messages() {
    std::lock_guard<std::mutex> g(engine().lock);
    return engine().messages;
  }
  // Another thread can take the process overlay mutex at once.
  bool mutex_free() {
    int r = -1;
    std::thread t([&] {
      r = VyrCore_MutexLock(process_data_.mutex, 0);
      if (r == 0) VyrCore_MutexUnlock(process_data_.mutex);
    });
    t.join();
    return r == 0;
  }

  // 960 x 540 shown on the whole of a progressive 1920 x 1080 display.
  static GrPlaneState gui_plane(uint32_t plane_id = 1) {
    GrPlaneState s = {};
    s.Enabled = 1;
    s.SrcWidth = 960;
    s.SrcHeight = 540;
    s.DstLeft = 0;
    s.DstRight = 1919;
    s.DstTop = 0;
    s.DstBottom = 1079;
    s.Pitch = 3840;
    s.FetchStart = 0x00400000;
    s.PixelFormat = 0;
    s.GlobalAlpha = 0xFF;
    s.PlaneAlphaEnable = 1;
    s.LumaHSharpness = 0x46;  // 70 %, default kinds
    s.LumaVSharpness = 0x46;
    s.DispHTotalM1 = 2199;
    s.DispVTotalM1 = 1124;
    s.DispClock = 148500000;
    s.RegFields.word[kGrWPlaneId] = plane_id;
    return s;
  }

  ostest::ConsoleCapture console_;
  OvlProcessData process_data_{};
  size_t blocks_before_ = 0;
};

// The request interval from the display's timing in plain 64-bit
// arithmetic; a budget below its fixed overhead gives 0.
int64_t expected_interval(const GrPlaneState& s, uint32_t xclk) {
  const int64_t w = s.SrcWidth, h = s.SrcHeight;
  const int64_t b = s.RegFields.word[kGrWPixelFormat] <= 1 ? 4 : 2;
  const int64_t ppl = (b * (w - 1) + 127) / 128 * 128 / b;
  const int64_t bytes = h * ppl * b;
  const int64_t ht = int64_t{s.DispHTotalM1} + 1, vt = int64_t{s.DispVTotalM1} + 1;
  const int64_t i = s.Interlaced ? 1 : 0;
  const int64_t refresh = (100 * ((int64_t{s.DispClock} + 5000) / ht) / vt) << i;
  const int64_t active = 10000 * ((1000 * (int64_t{s.DstBottom} - s.DstTop + 1)) / vt) / refresh;
  const int64_t per_ms = 100 * bytes / active;
  const int64_t x = xclk;
  const int64_t l1 = 128 * std::min<int64_t>(x / per_ms, 1000000) * 9 / 10000;
  const int64_t line = (vt * refresh / 100) >> i;
  const int64_t q = b * ppl / 128 + 2;
  const int64_t vinc = (int64_t{s.RegFields.word[17]} << 12) | s.RegFields.word[16];
  const int64_t per_line = q * ((vinc + 4095) >> 12);
  const int64_t l2 = std::max<int64_t>((x / ht) * (ht + s.DstRight - s.DstLeft + 1) / line - 1000, 0) / per_line;
  const int64_t prefetch = line / 3;
  const int64_t l3 = std::max<int64_t>(x / prefetch - 2000, 0) / (s.RegFields.word[21] * q);
  return std::min({l1, l2, l3, int64_t{2047}});
}

void expect_phase_sums(const EngineMessage& m, uint32_t phases, uint32_t taps, double gain) {
  for (uint32_t p = 0; p < phases; ++p) {
    double sum = 0;
    for (uint32_t t = 0; t < taps; ++t) sum += m.coeff(p, t);
    EXPECT_EQ(sum, gain) << "type " << m.type << " phase " << p;
  }
}

// ---- The register fields and the three filters ----------------------------------------------------------

TEST_F(GrPlane, GuiPlaneOnAFullHdDisplay) {
  GrPlaneState s = gui_plane();
  CalcGraphicsRegFields(handle(), &s, 0);
  const uint32_t* w = s.RegFields.word;
  EXPECT_EQ(w[16], 0x800u);  // vertical increment 0.5
  EXPECT_EQ(w[17], 0u);
  EXPECT_EQ(w[18], 0x800u);  // horizontal increment 0.5
  EXPECT_EQ(w[19], 0u);
  EXPECT_EQ(w[21], 4u);  // floor(0.25) + 6/2 + 1
  EXPECT_EQ(w[23], 6u);  // floor(0.25) + 10/2 + 1
  EXPECT_EQ(w[20], 0u);
  EXPECT_EQ(w[22], 0u);
  EXPECT_EQ(w[0], 540u);
  EXPECT_EQ(w[1], 960u);
  EXPECT_EQ(w[4], 1919u);
  EXPECT_EQ(w[5], 1079u);
  EXPECT_EQ(w[9], 1u);
  EXPECT_EQ(w[10], 1u);  // a six-tap vertical filter went out
  EXPECT_EQ(w[11], 1u);
  EXPECT_EQ(w[13], 0xFFu);
  EXPECT_EQ(w[24], 30u);      // 3840 / 128
  EXPECT_EQ(w[25], 0x8000u);  // 0x400000 / 128
  EXPECT_EQ(w[35], 4u);
  EXPECT_EQ(w[36], 0u);  // no second path below full HD
  const uint32_t xclk = VyrCore_GetXClk();
  EXPECT_EQ(int64_t{w[15]}, expected_interval(s, xclk)) << "XCLK " << xclk;
  EXPECT_GT(w[15], 0u);

  const std::vector<EngineMessage> sent = messages();
  ASSERT_EQ(sent.size(), 3u);
  const uint32_t types[] = {3, 1, 0};
  const double gains[] = {64, 512, 512};
  const uint32_t phases[] = {32, 16, 16}, taps[] = {6, 10, 10};
  for (size_t i = 0; i < 3; ++i) {
    const EngineMessage& m = sent[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(m.id(), 71u);
    EXPECT_EQ(m.physical_index(), 4u);
    EXPECT_EQ(HkdMsgLength(m.word), 2u);
    EXPECT_TRUE(m.live_block);
    ASSERT_EQ(m.buffer.size(), kBufferBytes);
    EXPECT_EQ(m.type, types[i]);
    EXPECT_EQ(m.at<uint32_t>(0), types[i]);
    EXPECT_EQ(m.at<uint32_t>(4), phases[i]);
    EXPECT_EQ(m.at<uint32_t>(8), taps[i]);
    EXPECT_EQ(m.at<double>(126744), gains[i]);
    EXPECT_EQ(m.at<uint32_t>(126752), 0u);  // no strong enlargement
    expect_phase_sums(m, phases[i], taps[i], gains[i]);
  }
  // An enlargement by two keeps the whole band: phase 0 is the centre tap.
  EXPECT_EQ(sent[1].coeff(0, 4), 512);
  EXPECT_EQ(sent[0].coeff(0, 2), 64);
  EXPECT_EQ(live_blocks(), blocks_before_);
  EXPECT_TRUE(mutex_free());

  // Only the position moves: no filter is sent and words 10, 15 and 35
  // keep what the regeneration left, although the state would now give a
  // two-dimensional filter and another interval.
  const uint32_t w10 = w[10], w15 = w[15], w35 = w[35];
  s.DstLeft = 100;
  s.DstRight = 1819;
  s.Use2DFilter = 1;
  s.DispClock = 74250000;
  CalcGraphicsRegFields(handle(), &s, 1);
  EXPECT_EQ(messages().size(), 3u);
  EXPECT_EQ(w[2], 100u);
  EXPECT_EQ(w[10], w10);
  EXPECT_EQ(w[15], w15);
  EXPECT_EQ(w[35], w35);
}

TEST_F(GrPlane, PlaneVariants) {
  // Plane 2: messages 72, no pixel format, the window words.
  GrPlaneState two = gui_plane(2);
  two.PixelFormat = 2;
  two.SrcX = 16;
  two.SrcY = 8;
  CalcGraphicsRegFields(handle(), &two, 0);
  std::vector<EngineMessage> sent = messages();
  ASSERT_EQ(sent.size(), 3u);
  for (const EngineMessage& m : sent) EXPECT_EQ(m.id(), 72u);
  EXPECT_EQ(two.RegFields.word[12], 0u);
  EXPECT_EQ(two.RegFields.word[6], 16u);
  EXPECT_EQ(two.RegFields.word[7], 976u);
  EXPECT_EQ(two.RegFields.word[8], 548u);
  // Four bytes per pixel for the interval, as word 12 says.
  EXPECT_EQ(int64_t{two.RegFields.word[15]}, expected_interval(two, VyrCore_GetXClk()));

  // The two-dimensional vertical filter of plane 1.
  clear_messages();
  GrPlaneState flat = gui_plane();
  flat.Use2DFilter = 1;
  flat.LumaHSharpness = 0;  // 100 %: the unit ratio keeps the whole band
  CalcGraphicsRegFields(handle(), &flat, 0);
  sent = messages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].type, 2u);
  EXPECT_EQ(sent[0].at<uint32_t>(4), 0u);  // N as the generator leaves it
  EXPECT_EQ(sent[0].at<uint32_t>(3856), 16u);
  EXPECT_EQ(sent[0].at<uint32_t>(3860), 6u);
  EXPECT_EQ(sent[0].at<double>(126744), 512.0);
  EXPECT_EQ(flat.RegFields.word[10], 0u);
  EXPECT_EQ(flat.RegFields.word[35], 1u);
  double centre = 0;
  for (uint32_t r = 0; r < 6; ++r) centre += sent[0].coeff2d(0, r, 7);
  EXPECT_GT(centre, 256);
  // With the two-dimensional filter the horizontal filters run at ratio 1.
  EXPECT_EQ(sent[1].coeff(0, 4), 512);
  EXPECT_EQ(sent[1].at<uint32_t>(3856), 16u);  // the 2-D sizes stay in the record

  // A display with format bit 0x1 gets the luma filter as the chroma filter.
  clear_messages();
  GrPlaneState same = gui_plane();
  same.DisplayFormatBits = 0x1;
  same.SrcWidth = 1800;  // a reduction, so that chroma at twice the ratio would differ
  CalcGraphicsRegFields(handle(), &same, 0);
  sent = messages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].type, 0u);
  EXPECT_TRUE(std::equal(sent[1].buffer.begin() + 4, sent[1].buffer.end(), sent[2].buffer.begin() + 4));
  clear_messages();
  same.DisplayFormatBits = 0;
  CalcGraphicsRegFields(handle(), &same, 0);
  sent = messages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[1].coeff(3, 4), sent[2].coeff(3, 4));
}

TEST_F(GrPlane, VerticalEdgeCases) {
  struct Case {
    uint32_t vsharpness, interlaced, src_height;
    uint32_t w16, w17, w21, taps, strong;
  } cases[] = {
      // Twice the height with the line doubler: 0x800 becomes 0x7FF, and
      // the strong enlargement takes two taps and fill floor(sv/2) + 2.
      {9 << 8, 0, 540, 0x7FF, 0, 2, 2, 1}, {8 << 8, 0, 540, 0x800, 0, 2, 2, 1},
      {7 << 8, 0, 540, 0x800, 0, 2, 2, 1}, {3 << 8, 0, 540, 0x800, 0, 4, 6, 0},  // kind 3 keeps six taps
      {9 << 8, 0, 810, 0xC00, 0, 4, 6, 0},                                       // ratio 0.75: not strong
      {0, 1, 540, 0x000, 1, 4, 6, 0},                                            // interlaced: shift 13, sv still 0.5
      {0, 1, 1080, 0x000, 2, 4, 6, 0},                                           // sv = 1.0: floor(0.5) + 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << (c.vsharpness >> 8) << " interlaced " << c.interlaced << " height "
                                    << c.src_height);
    clear_messages();
    GrPlaneState s = gui_plane();
    s.LumaVSharpness = c.vsharpness;
    s.Interlaced = c.interlaced;
    s.SrcHeight = c.src_height;
    CalcGraphicsRegFields(handle(), &s, 0);
    EXPECT_EQ(s.RegFields.word[16], c.w16);
    EXPECT_EQ(s.RegFields.word[17], c.w17);
    EXPECT_EQ(s.RegFields.word[21], c.w21);
    const std::vector<EngineMessage> sent = messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].at<uint32_t>(8), c.taps);
    for (const EngineMessage& m : sent) EXPECT_EQ(m.at<uint32_t>(126752), c.strong);
  }
}

TEST_F(GrPlane, FlagsAndSecondPath) {
  GrPlaneState s = gui_plane();
  s.SrcWidth = 1920;
  s.SrcHeight = 1080;
  s.SrcX = 4;
  s.SrcY = 2;
  s.PixelFormat = 1;
  s.NoHInterpolation = 1;
  CalcGraphicsRegFields(handle(), &s, 0);
  const uint32_t* w = s.RegFields.word;
  const uint32_t path[8] = {1, 1, 1, 4, 2, 1, 1920, 1080};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(w[36 + i], path[i]) << 36 + i;
  EXPECT_EQ(w[31], 1u);
  EXPECT_EQ(w[32], 0u);
  EXPECT_EQ(w[10], 1u);
  // The luma filter picks the nearest sample; nothing of the vertical
  // filter designed before it in the same record shows through.
  const std::vector<EngineMessage> sent = messages();
  ASSERT_EQ(sent.size(), 3u);
  for (uint32_t p = 0; p < 16; ++p)
    for (uint32_t t = 0; t < 15; ++t) EXPECT_EQ(sent[1].coeff(p, t), t == 4 ? 512 : 0) << p << "/" << t;

  // A disabled plane sends nothing and keeps words 10, 15 and 35.
  clear_messages();
  GrPlaneState off = gui_plane();
  off.Enabled = 0;
  off.RegFields.word[10] = 7;
  off.RegFields.word[15] = 8;
  off.RegFields.word[35] = 9;
  CalcGraphicsRegFields(handle(), &off, 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(off.RegFields.word[10], 7u);
  EXPECT_EQ(off.RegFields.word[15], 8u);
  EXPECT_EQ(off.RegFields.word[35], 9u);
  EXPECT_EQ(off.RegFields.word[9], 0u);

  // Word 27 is cleared only while register 0x1100 reads 0.
  off.RegFields.word[27] = 5;
  chip::reg_poke(0x1100, 1);
  CalcGraphicsRegFields(handle(), &off, 0);
  EXPECT_EQ(off.RegFields.word[27], 5u);
  chip::reg_poke(0x1100, 0);
  CalcGraphicsRegFields(handle(), &off, 0);
  EXPECT_EQ(off.RegFields.word[27], 0u);
}

TEST_F(GrPlane, LookupTableLoads) {
  GrPlaneState s = gui_plane();
  s.SecondPathFormat = 7;
  s.CLUTEnable = 1;
  uint32_t load[10] = {1, 1, 256, 0x00123480, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(CalcCLUTLoadRegFields(&s, load), 0);
  const uint32_t* w = s.RegFields.word;
  const uint32_t want[8] = {1, 1, 7, 0, 0, 1, (960 - 1) >> 5, 539};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(w[36 + i], want[i]) << 36 + i;
  EXPECT_EQ(load[4], 1u);
  EXPECT_EQ(load[5], 256u);
  EXPECT_EQ(load[6], 0x2469u);
  uint32_t planar[10] = {7, 1, 16, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(CalcCLUTLoadRegFields(&s, planar), 0);
  EXPECT_EQ(planar[7], 1u);
  EXPECT_EQ(planar[9], 1u);
  EXPECT_EQ(planar[4], 0u);
  uint32_t other[10] = {3, 1, 16, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(CalcCLUTLoadRegFields(&s, other), 7);
  EXPECT_EQ(other[4], 0u);
}

// ---- The request interval ---------------------------------------------------------------------------------

TEST_F(GrPlane, RequestIntervalLimits) {
  const uint32_t xclk = VyrCore_GetXClk();
  ASSERT_GT(xclk, 0u);
  GrPlaneState s = gui_plane();
  CalcGraphicsRegFields(handle(), &s, 0);

  // No source: interval 0.
  GrPlaneState empty = s;
  empty.RegFields.word[1] = 0;
  EXPECT_EQ(CalculateGrRequestInterval(&empty), 0u);
  EXPECT_EQ(empty.RegFields.word[15], 0u);

  // A pixel clock too slow to give a refresh rate: word 15 stays.
  GrPlaneState still = s;
  still.DispClock = 0;
  still.RegFields.word[15] = 123;
  EXPECT_EQ(CalculateGrRequestInterval(&still), 123u);
  EXPECT_EQ(still.RegFields.word[15], 123u);
  still.DispHTotalM1 = 0xFFFFFFFF;  // a horizontal total of 0
  EXPECT_EQ(CalculateGrRequestInterval(&still), 123u);

  // Too little bandwidth for the prefetch: a line time so short that the
  // memory clock cannot even cover the prefetch's fixed 2000 is the
  // tightest interval, 0. (The unsigned subtraction used to wrap and leave
  // the interval to the other limits.)
  GrPlaneState tight = s;
  tight.SrcWidth = tight.RegFields.word[1] = 64;  // a small source: limit 1 stays wide
  tight.SrcHeight = tight.RegFields.word[0] = 64;
  const uint32_t line_rate = xclk / 1000 * 17 / 10;  // 0.0017 XCLK: over the prefetch's budget
  tight.DispClock = static_cast<uint32_t>(uint64_t{line_rate} * (tight.DispHTotalM1 + 1));
  const uint32_t q = 4 * 64 / 128 + 2;
  const uint32_t ht = tight.DispHTotalM1 + 1, vt = tight.DispVTotalM1 + 1;
  const uint32_t refresh = 100 * ((tight.DispClock + 5000) / ht) / vt;
  const uint32_t line = vt * refresh / 100;
  ASSERT_LT(xclk / (line / 3), 2000u);
  const uint32_t wrapped = (xclk / (line / 3) - 2000) / (tight.RegFields.word[21] * q);
  ASSERT_GT(wrapped, 2047u);  // what the wrap made of limit 3
  const uint32_t limit2 = ((xclk / ht) * (ht + 1920) / line - 1000) / q;
  ASSERT_GT(limit2, 0u);
  EXPECT_EQ(CalculateGrRequestInterval(&tight), 0u);
  EXPECT_EQ(tight.RegFields.word[15], 0u);
  EXPECT_EQ(expected_interval(tight, xclk), 0);

  // Slower still, the line budget falls below its 1000 as well.
  tight.DispClock = static_cast<uint32_t>(uint64_t{xclk / 1000 * 25 / 10} * ht);
  EXPECT_EQ(CalculateGrRequestInterval(&tight), 0u);
}

// ---- The filter transfer ---------------------------------------------------------------------------------

std::unique_ptr<ScalerFilterParams> luma_filter() {
  auto p = std::make_unique<ScalerFilterParams>();
  p->Type = T10_TAP_Y;
  p->Phases = 16;
  p->Taps = 10;
  p->Gain = 512;
  p->Ratio = 1.5;
  p->Sharpness = 1.0;
  p->Kind = 2;
  p->StrongVUpscale = 1;
  GenerateScalerFilter(p.get());
  return p;
}

TEST_F(GrPlane, TransferCarriesTheRecord) {
  auto p = luma_filter();
  p->Coeff2D[5][3][9] = -7.25;  // the unused table goes too
  p->Phases2D = 16;
  WriteIndirectGr1Filter(handle(), p.get());
  const std::vector<EngineMessage> sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  const EngineMessage& m = sent[0];
  EXPECT_EQ(m.id(), 72u);
  EXPECT_EQ(m.physical_index(), 4u);  // overlay index 1 for both planes
  for (uint32_t ph = 0; ph < 32; ++ph)
    for (uint32_t t = 0; t < 15; ++t) ASSERT_EQ(m.coeff(ph, t), p->Coeff[ph][t]) << ph << "/" << t;
  EXPECT_EQ(m.coeff2d(5, 3, 9), -7.25);
  EXPECT_EQ(m.at<uint32_t>(3856), 16u);
  EXPECT_EQ(m.at<double>(126744), 512.0);
  EXPECT_EQ(m.at<uint32_t>(126752), 1u);
  EXPECT_TRUE(console_.contains(" VyrCore_VideoMemAlloc (size = 126760) for OVL_HKI_SET_GR1_FILTER_DATA SUCCESS\n"));
  EXPECT_TRUE(console_.contains(" WriteIndirectGr1Filter(OVL_HKI_SET_GR1_FILTER_DATA) SUCCESS\n"));
  EXPECT_EQ(live_blocks(), blocks_before_);
  EXPECT_TRUE(mutex_free());
}

TEST_F(GrPlane, TransferFailures) {
  // An unknown type: refused before anything is allocated or sent.
  auto p = luma_filter();
  p->Type = 4;
  WriteIndirectGr0Filter(handle(), p.get());
  EXPECT_TRUE(console_.contains(" WriteIndirectGr0Filter() FAILED - Unknown filter type - 4\n")) << console_.text();
  EXPECT_FALSE(console_.contains("VyrCore_VideoMemAlloc"));
  EXPECT_EQ(layer().calls, 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(live_blocks(), blocks_before_);
  EXPECT_TRUE(mutex_free());

  // The engine refuses the data: logged, and the buffer and the mutex are
  // still released.
  p->Type = T10_TAP_Y;
  engine().reply = 0;
  for (int plane = 0; plane < 2; ++plane) {
    console_.clear();
    if (plane == 0) {
      WriteIndirectGr0Filter(handle(), p.get());
    } else {
      WriteIndirectGr1Filter(handle(), p.get());
    }
    EXPECT_TRUE(console_.contains(plane == 0 ? " WriteIndirectGr0Filter(OVL_HKI_SET_GR0_FILTER_DATA) FAILED\n"
                                             : " WriteIndirectGr1Filter(OVL_HKI_SET_GR1_FILTER_DATA) FAILED\n"))
        << console_.text();
    EXPECT_FALSE(console_.contains(plane == 0 ? " WriteIndirectGr0Filter(OVL_HKI_SET_GR0_FILTER_DATA) SUCCESS\n"
                                              : " WriteIndirectGr1Filter(OVL_HKI_SET_GR1_FILTER_DATA) SUCCESS\n"));
    EXPECT_EQ(live_blocks(), blocks_before_);
    EXPECT_TRUE(mutex_free());
  }
  const std::vector<EngineMessage> sent = messages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].live_block);
  EXPECT_EQ(sent[1].id(), 72u);

  // The message cannot be sent.
  engine().reply = 1;
  layer().result = HWL_ERROR_FW_TIMEOUT;
  console_.clear();
  WriteIndirectGr1Filter(handle(), p.get());
  EXPECT_TRUE(console_.contains(" WriteIndirectGr0Filter - OvlHki_SendReceive(OVL_HKI_SET_GR1_FILTER_DATA) FAILED\n"))
      << console_.text();
  EXPECT_EQ(live_blocks(), blocks_before_);
  EXPECT_TRUE(mutex_free());
  layer().result = 0;

  // The handle does not resolve.
  steps::clear();
  steps::answer("Ovl_GetContexts", HWL_ERROR_INVALID_HANDLE);
  console_.clear();
  WriteIndirectGr0Filter(handle(), p.get());
  WriteIndirectGr1Filter(handle(), p.get());
  EXPECT_TRUE(console_.contains(" WriteIndirectGr0Filter() FAILED - Ovl_GetContexts returned error (0x3)\n"))
      << console_.text();
  EXPECT_TRUE(console_.contains(" WriteIndirectGr1Filter() FAILED - Ovl_GetContexts returned error\n"));
  EXPECT_EQ(steps::count("Ovl_GetContexts"), 2u);
  // Nor does one whose contexts come back empty.
  steps::clear();
  console_.clear();
  WriteIndirectGr0Filter(handle(), p.get());
  EXPECT_TRUE(console_.contains(" WriteIndirectGr0Filter() FAILED - Ovl_GetContexts returned error (0x3)\n"));
  EXPECT_EQ(messages().size(), 2u);
}

}  // namespace
