// The I2S input on the host board: PCM fed at the pins arrives in the
// linked stream buffers, instances across processes, the links and their
// refusals, mode, pins, power, and the overflow notification.
#include "tvapp/chiplib/audio/i2si.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"

namespace {

using chip::audio::Node;
using namespace audiotest;

// Larger than the 19,200 bytes of the sine used below, so a whole recording fits in one buffer and
// the byte after it can be checked as untouched.
constexpr uint32_t kBufferBytes = 32768;
// Both numbers are non-zero and differ, so a register field that reads 20, 21 or 0 tells the first
// link, the second link and no link apart.
constexpr uint32_t kElement1 = 20;
constexpr uint32_t kElement2 = 21;

uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }

// The calls of a step since the last clear, oldest first.
std::vector<steps::Entry> calls(const char* name) {
  // The journal is copied into a vector of its maximum size, which is then cut to the number of
  // entries actually returned.
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<steps::Entry> out;
  for (const steps::Entry& e : all) {
    if (std::strcmp(e.name, name) == 0) out.push_back(e);
  }
  return out;
}

// The fixture for the I2S input: the base class brings up the board, and this class adds opening
// the instance, stream elements with their video memory, and a before-and-after comparison for
// refused calls.
class I2si : public AudioBoard {
 protected:
  void SetUp() override {
    AudioBoard::SetUp();
    // Clearing after the base set-up keeps its register writes out of the later counts from
    // writes_to.
    chip::audio::clear_writes();
  }
  void TearDown() override {
    // The buffers go before the base class takes the board down, the reverse of the order in which
    // they came to be.
    for (uint8_t* b : buffers_) VyrCore_VideoMemFree(0, b);
    AudioBoard::TearDown();
  }
  HWL_HANDLE open(uint32_t sharing = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    // EXPECT is used because ASSERT needs a function that returns void. After a failed open the
    // caller gets whatever the call left in the handle, and the console text is shown.
    EXPECT_EQ(HwlI2SI_Open(&h, context_, HWL_I2SI_0, sharing, existed), 0) << console();
    return h;
  }
  // Points into the shared frame rather than the handle, so it can still be read after the last
  // close, when the tests look for name 0 and standby 1.
  I2siSharedRecord* record() { return I2si_SharedRecord(context_->frame, HWL_I2SI_0); }
  static void set_mode(HWL_HANDLE h, uint32_t selector = 0) {
    // Modes 1 and 2 lie inside the accepted 0..3 and are merely stored; the selector is the value
    // that shows in register 0x2440.
    const HwlI2SIMode mode{1, 2, 0, selector};
    ASSERT_EQ(HwlI2SI_SetMode(h, &mode), 0);
  }
  // A stream element writing into one video-memory buffer, started.
  uint8_t* stream_element(uint32_t element) {
    uint32_t channel = 1, offset = 0;
    auto* p = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, kBufferBytes, 128, &offset, 3));
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    // Recorded before the element is set up, so that TearDown frees the buffer even if a later
    // expectation fails.
    buffers_.push_back(p);
    // The fill marks bytes that no transfer has reached; the sine test looks for 0xEE right behind
    // the last frame.
    std::memset(p, 0xEE, kBufferBytes);
    VyrSiElementConfig c{};
    c.direction = 1;
    c.linked = VYR_SI_NO_LINK;
    c.burst_code = 4;
    VyrSiBufferEntry list[2] = {{offset, kBufferBytes, 0, VYR_SI_MEM_BUS, 0, VYR_SI_NO_INT_POINT, 1},
                                {0, 0, -1, 0, 0, 0, 1}};
    EXPECT_EQ(VyrCore_StreamControlElementInitialize(0, element, &c, list), 0);
    EXPECT_EQ(VyrCore_StreamBufferValidate(0, element, 0), 0);
    EXPECT_EQ(VyrCore_StreamStart(0, element), 0);
    return p;
  }
  static void enable_element(uint32_t element, bool on) {
    const uint32_t r = VyrSiEnableReg(element), b = VyrSiElementBit(element);
    // The other bits are read back and kept, because the enable register is shared by several
    // elements. Clearing the bit makes the element stand still while its configuration stays.
    VyrCore_WriteReg32(0, r, on ? reg(r) | b : reg(r) & ~b);
  }
  // The shared record and the input's registers, to show that nothing changed.
  struct Snapshot {
    // Held by value: a pointer would follow the live record, and the comparison would then find no
    // difference.
    I2siSharedRecord record;
    ArRouteState routes;
    uint32_t regs[5];
  };
  Snapshot snapshot() {
    // The values follow the member order of Snapshot. The registers are the input's control,
    // second link and pin registers, then 0x276C, and 0x3420 with the first link's element field.
    return {*record(), *Ar_State(context_->frame), {reg(0x2440), reg(0x2648), reg(0x26D4), reg(0x276C), reg(0x3420)}};
  }
  void expect_unchanged(const Snapshot& before) {
    const Snapshot now = snapshot();
    // A byte comparison works here because the record has no hidden padding: link_count at offset
    // 72 is followed by three explicit reserved bytes.
    EXPECT_EQ(std::memcmp(&before.record, &now.record, sizeof now.record), 0);
    EXPECT_EQ(std::memcmp(&before.routes, &now.routes, sizeof now.routes), 0);
    EXPECT_EQ(std::memcmp(before.regs, now.regs, sizeof now.regs), 0);
  }
  std::vector<uint8_t*> buffers_;
};

// ---- PCM into the stream buffers -----------------------------------------------------------------

TEST_F(I2si, ASineFedAtThePinsArrivesWholeInBothLinkedStreamBuffers) {
  const std::vector<uint8_t> sine = sox_sine(0.1);
  // 0.1 s gives 4,800 frames, hence 48,000 a second; with two 16-bit samples a frame that is 4,800
  // * 4 = 19,200 bytes.
  ASSERT_EQ(sine.size(), 19200u) << "4,800 stereo frames of 16 bits";
  ASSERT_EQ(VyrCore_StreamControlInitialize(0), 0);
  uint8_t* first = stream_element(kElement1);
  uint8_t* second = stream_element(kElement2);
  ASSERT_TRUE(first && second);
  FakeSi si1 = make_si(kElement1), si2 = make_si(kElement2);

  // Starts at a value that neither outcome of an open gives, so the 0 below proves that the call
  // wrote it.
  uint32_t existed = 9;
  HWL_HANDLE h = open(HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  set_mode(h);
  // Bits 28-29 hold 2 after SetMode whichever selector is given; the mode test repeats this for
  // selectors 0, 1 and 2.
  EXPECT_EQ((reg(0x2440) >> 28) & 3, 2u);
  EXPECT_EQ(reg(0x2440) & (1u << 22), 1u << 22) << "selector 0";

  // The first link: FIFO 5, stream element in the first input's field.
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &si1), 0);
  std::vector<steps::Entry> c = calls("Si_SourceConnect");
  ASSERT_EQ(c.size(), 1u);
  // Word 1 is the type of the source, word 2 the connection point at the stream interface: 0 for
  // the first link, 2 for the second.
  EXPECT_EQ(c[0].words[1], static_cast<uint32_t>(HWL_I2SI));
  EXPECT_EQ(c[0].words[2], 0u);
  EXPECT_EQ((reg(0x3420) >> 24) & 0x7F, kElement1);
  // The two-bit field reads 1, so bit 30 is set and bit 31 clear. Bit 31 is checked again once the
  // stream runs.
  EXPECT_EQ((reg(0x2440) >> 30) & 3, 1u);
  EXPECT_EQ(reg(0x2440) & (1u << 27), 0u);
  // Linking itself stops the FIFO that it hands over, although nothing has been started yet.
  std::vector<steps::Entry> stops = calls("FwAfo_Fifo_StopStream");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].words[1], 5u);
  EXPECT_EQ(stops[0].words[2], 1u);
  EXPECT_EQ(chip::audio::source_of(Node::kInputFifo1), Node::kPinsI2SC);

  // The second link: point 2, FIFO 6.
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &si2), 0);
  c = calls("Si_SourceConnect");
  // The journal was not cleared in between, so the first link's entry is still at index 0 and the
  // new one at index 1.
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].words[2], 2u);
  EXPECT_EQ((reg(0x3504) >> 24) & 0x7F, kElement2);
  EXPECT_EQ((reg(0x2648) >> 30) & 3, 1u);
  stops = calls("FwAfo_Fifo_StopStream");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[1].words[1], 6u);
  EXPECT_EQ(record()->link_count, 2u);

  // Started: both input FIFOs, the input's own route to the pins.
  ASSERT_EQ(HwlI2SI_StartStream(h), 0);
  std::vector<steps::Entry> starts = calls("FwAfo_Fifo_StartStream");
  ASSERT_EQ(starts.size(), 2u);
  // The FIFO number is word 3 of a start but word 1 of a stop.
  EXPECT_EQ(starts[0].words[3], 5u);
  EXPECT_EQ(starts[1].words[3], 6u);
  EXPECT_EQ(record()->streaming, 1u);
  EXPECT_EQ(reg(0x2440) & (1u << 31), 0u);
  // No other component feeds the input here, so the start has claimed the receiver's multiplexer
  // for the input's own route.
  EXPECT_NE(Ar_State(context_->frame)->claimedMuxes & AR_MISC_RX_SEL, 0u);

  // The frames, the last kilobyte while the second element stands still,
  // so that its FIFO holds them until the stop drains it.
  const uint32_t split = static_cast<uint32_t>(sine.size()) - chip::audio::kFifoBytes;
  // feed answers how many input FIFOs took the data: 2 with both links running, 1 with a single
  // link, 0 when nothing runs. With a FIFO of one kilobyte, the first part is 19,200 - 1,024 =
  // 18,176 bytes.
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, sine.data(), split), 2);
  enable_element(kElement2, false);
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, sine.data() + split, chip::audio::kFifoBytes), 2);
  // The FIFO is exactly full. One more frame would overflow it, and the comparison of the second
  // buffer would fail.
  EXPECT_EQ(chip::audio::fifo_level(2), chip::audio::kFifoBytes);
  EXPECT_EQ(std::memcmp(first, sine.data(), sine.size()), 0) << "byte for byte in the first buffer";
  EXPECT_EQ(first[sine.size()], 0xEE);
  // The element must run again before the stop; otherwise the drain would wait out its full
  // second, as it does in the overflow test.
  enable_element(kElement2, true);

  ASSERT_EQ(HwlI2SI_StopStream(h), 0);
  EXPECT_EQ(record()->streaming, 0u);
  EXPECT_EQ(last_drain_result(), 0);
  // A drain that gives up takes at least 1,000 ms, so a shorter wait together with result 0 shows
  // that the FIFO really emptied.
  EXPECT_LT(last_drain_wait_ms(), 1000u);
  EXPECT_EQ(chip::audio::fifo_level(2), 0u);
  EXPECT_EQ(std::memcmp(second, sine.data(), sine.size()), 0) << "the drained FIFO's frames arrived";
  EXPECT_EQ(reg(0x240C) & (1u << 31 | 1u << 13), 0u) << "input 1 off";
  EXPECT_EQ(reg(0x2648) & (1u << 20 | 1u << 21), 0u) << "input 2 off";
  EXPECT_EQ(Ar_State(context_->frame)->claimedMuxes & AR_MISC_RX_SEL, 0u) << "its route detached";
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, sine.data(), 64), 0) << "nothing runs";

  // Unlinked and closed: the record is free and the block powered down.
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &si2), 0);
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &si1), 0);
  // The flag falls with the last of the two links, not with the first one taken away.
  EXPECT_EQ(record()->connected, 0u);
  EXPECT_EQ((reg(0x3420) >> 24) & 0x7F, 0u);
  EXPECT_EQ(Ar_State(context_->frame)->claimedMuxes, 0u);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  EXPECT_EQ(record()->name, 0u);
  EXPECT_EQ(record()->standby, 1u);
  steps::Entry power{};
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &power));
  // Word 1 is 1 for power off and 0 for power on; word 3 is the mask of the selected pin set.
  EXPECT_EQ(power.words[1], 1u);
  EXPECT_EQ(power.words[3], kI2siPowerMaskI2SC);
  EXPECT_EQ(reservations(HWL_I2SI, HWL_I2SI_0), 0u);
  // The elements are released here, before TearDown frees the buffers that they write into.
  for (uint32_t e : {kElement1, kElement2}) VyrCore_StreamElementCleanup(0, e);
}

TEST_F(I2si, AnOutputLoopedBackFeedsTheInputThroughTheOutputsRoute) {
  ASSERT_EQ(VyrCore_StreamControlInitialize(0), 0);
  uint8_t* buffer = stream_element(kElement1);
  ASSERT_TRUE(buffer);
  FakeSi si = make_si(kElement1);
  HWL_HANDLE h = open();
  set_mode(h);
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &si), 0);
  // The I2S output's route to the input, marked on the input.
  uint32_t one = 1;
  // The handle below is a bare number with no record behind it, so the name that the routing asks
  // for has to come from a scripted answer.
  steps::output("I2SO_GetInstanceName", 1, &one, sizeof one);
  HWL_HANDLE i2so = reinterpret_cast<HWL_HANDLE>(0x5000);
  // Attach first, then mark the input: the same two steps in the same order as HwlI2SO_Connect.
  // The mark is what makes the start leave the input's own route detached.
  ASSERT_EQ(Ar_Attach(context_, HWL_I2SO, i2so, HWL_I2SI, h), 0);
  ASSERT_EQ(I2SO_SetConnected(h, 1), 0);
  clear_console();
  ASSERT_EQ(HwlI2SI_StartStream(h), 0);
  EXPECT_TRUE(printed("I2SI started in loopback\r\n"));
  EXPECT_EQ(chip::audio::feeder(Node::kReceiver), Node::kI2sOut1) << "the input's own route stays detached";
  // The data goes in at the output's node, not at the pins, and the single linked FIFO takes it.
  EXPECT_EQ(chip::audio::feed(Node::kI2sOut1, "abcd", 4), 1);
  EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
  ASSERT_EQ(HwlI2SI_StopStream(h), 0);
  EXPECT_NE(Ar_State(context_->frame)->claimedMuxes & AR_I2STX1_LOOPBACK_SEL, 0u) << "the output's route stays";
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &si), 0);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  VyrCore_StreamElementCleanup(0, kElement1);
}

// ---- Links ---------------------------------------------------------------------------------------------

TEST_F(I2si, AThirdLinkHasNoRouteAndARefusedLinkTakesItsRouteAway) {
  FakeSi a = make_si(1), b = make_si(2), c = make_si(3);
  HWL_HANDLE h = open();
  // The stream interface refuses: 3, and the route made for it goes again.
  steps::answer_once("Si_SourceConnect", 0x0E000003);
  // The stream interface's own code, 0x0E000003, is not passed on; the caller gets the plain
  // invalid-handle answer.
  EXPECT_EQ(HwlI2SI_Connect(h, HWL_SI, &a), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(Ar_State(context_->frame)->claimedMuxes, 0u);
  EXPECT_EQ(reservations(kArResourceKind, 0x02000000u | AR_AUDIO_IN_FIFO1_DATA_SEL), 0u);
  EXPECT_EQ(record()->link_count, 0u);
  EXPECT_EQ(record()->connected, 0u);

  // The scripted refusal held for one call, and the failed attempt left nothing behind, so the
  // same stream interface can now be linked.
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &a), 0);
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &b), 0);
  EXPECT_EQ(HwlI2SI_Connect(h, HWL_SI, &c), HWL_ERROR_INVALID_PARAMETER) << "option 2 has no route";
  EXPECT_EQ(record()->link_count, 2u);
  // One refused call and two good ones. The third link already fails at its route, before the
  // stream interface is asked.
  EXPECT_EQ(steps::count("Si_SourceConnect"), 3u);
  EXPECT_EQ(HwlI2SI_Connect(h, HWL_AM, &c), HWL_ERROR_INVALID_TYPE);
  EXPECT_TRUE(printed("HwlI2SI_Connect: Invalid connect type\r\n"));
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &a), 0);
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &b), 0);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
}

TEST_F(I2si, RefusalsChangeNothing) {
  HWL_HANDLE none = nullptr;
  // Name 2 is a known name without hardware, name 3 is no name at all, and the two get different
  // answers.
  EXPECT_EQ(HwlI2SI_Open(&none, context_, 2, HWL_MODE_SHARED, nullptr), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(printed("HwlI2SI_Open: No hardware support\r\n"));
  EXPECT_EQ(HwlI2SI_Open(&none, context_, 3, HWL_MODE_SHARED, nullptr), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlI2SI_Open(&none, nullptr, 1, HWL_MODE_SHARED, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(record()->name, 0u);

  // The pin is checked before the handle.
  clear_console();
  EXPECT_EQ(HwlI2SI_SetPin(nullptr, 2), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(printed("HwlI2SI_SetPin: Invalid parameter\r\n"));
  // With a valid pin the same null handle now gets the handle error, which proves the order of the
  // two checks.
  EXPECT_EQ(HwlI2SI_SetPin(nullptr, HWL_I2SD), HWL_ERROR_INVALID_HANDLE);
  // Seven words imitate the 28-byte handle record: index 6 is byte offset 24, where the type word
  // lies. Everything else looks like an open handle.
  uint32_t bogus[7] = {1, 1, 0, 0, 0, 0, 0x0C000000};  // another component's type word
  EXPECT_EQ(HwlI2SI_StartStream(bogus), HWL_ERROR_INVALID_HANDLE);

  HWL_HANDLE h = open();
  set_mode(h);
  Snapshot before = snapshot();
  clear_console();
  // The mode is set, so the missing link alone causes the refusal.
  EXPECT_EQ(HwlI2SI_StartStream(h), HWL_I2SI_ERROR_NOT_READY);
  EXPECT_TRUE(printed("HwlI2SI_StartStream: Not ready\r\n"));
  expect_unchanged(before);
  EXPECT_EQ(steps::count("FwAfo_Fifo_StartStream"), 0u);

  FakeSi linked = make_si(11), other = make_si(12);
  // With no link at all, any stream interface is accepted as already disconnected; once one is
  // linked, a foreign handle becomes an error.
  EXPECT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &other), 0) << "nothing linked";
  EXPECT_TRUE(printed("HwlI2SI_Disconnect: already disconnected\n"));
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &linked), 0);
  // Taken anew, because the link has changed the record, the routes and the registers since the
  // first snapshot.
  before = snapshot();
  clear_console();
  EXPECT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &other), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(printed("HwlI2SI_Disconnect: Invalid disconnect handle\r\n"));
  expect_unchanged(before);
  EXPECT_EQ(steps::count("Si_SourceDisconnect"), 0u);

  EXPECT_EQ(HwlI2SI_Close(h), HWL_ERROR_STILL_CONNECTED);
  EXPECT_TRUE(printed("HwlI2SI_Close: still connected\r\n"));
  expect_unchanged(before);
  EXPECT_EQ(reservations(HWL_I2SI, HWL_I2SI_0), 1u);
  uint32_t name = 0;
  EXPECT_EQ(I2SI_GetInstanceName(h, &name), 0) << "the handle stays open";
  EXPECT_EQ(name, HWL_I2SI_0);
  EXPECT_EQ(I2SI_GetInstanceName(h, nullptr), HWL_ERROR_INVALID_PARAMETER);

  ASSERT_EQ(HwlI2SI_StartStream(h), 0);
  EXPECT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &linked), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(HwlI2SI_SetPowerState(h, 1), HWL_ERROR_STILL_STREAMING);
  ASSERT_EQ(HwlI2SI_StopStream(h), 0);
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &linked), 0);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  // The handle record lives in the process area, so the pointer can still be read after the close;
  // the check refuses it by its contents.
  EXPECT_EQ(HwlI2SI_StartStream(h), HWL_ERROR_INVALID_HANDLE) << "a closed handle";
}

// ---- Mode, pins and power ----------------------------------------------------------------------------

TEST_F(I2si, ModePinsAndPower) {
  HWL_HANDLE h = open();
  steps::Entry e{};
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &e));
  EXPECT_EQ(e.words[1], 0u) << "the first open powers up";
  EXPECT_EQ(e.words[3], kI2siPowerMaskI2SC);
  EXPECT_EQ(reg(0x2648) & (1u << 8), 1u << 8);

  HwlI2SIMode mode{};
  EXPECT_EQ(HwlI2SI_GetMode(h, &mode), HWL_I2SI_ERROR_MODE_NOT_SET);
  // Each entry puts one field just past its limit: 4 for the two modes that end at 3, and 3 for
  // the selector that ends at 2.
  const HwlI2SIMode bad[] = {{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0, 3}};
  for (const HwlI2SIMode& m : bad) EXPECT_EQ(HwlI2SI_SetMode(h, &m), HWL_I2SI_ERROR_INVALID_MODE);
  EXPECT_EQ(HwlI2SI_SetMode(h, nullptr), HWL_ERROR_INVALID_PARAMETER);
  struct {
    uint32_t selector, bits;  // bits 22, 24 and 26 of 0x2440
  } const selectors[] = {{0, 1u << 22}, {1, 1u << 26}, {2, 1u << 26 | 1u << 24}};
  for (const auto& s : selectors) {
    chip::reg_poke(0x2440, 0x07FFFFFF);  // every other bit set, the input powered
    chip::audio::clear_writes();
    const HwlI2SIMode m{3, 1, 1, s.selector};
    ASSERT_EQ(HwlI2SI_SetMode(h, &m), 0);
    // Bits 22, 24 and 26 all start set, so a correct result also proves that the bits foreign to
    // the selector were cleared.
    EXPECT_EQ(reg(0x2440) & (1u << 22 | 1u << 24 | 1u << 26), s.bits);
    EXPECT_EQ((reg(0x2440) >> 28) & 3, 2u);
    // A single write means that the hardware never sees a half-changed selector.
    EXPECT_EQ(chip::audio::writes_to(0x2440), 1u) << "one write";
    ASSERT_EQ(HwlI2SI_GetMode(h, &mode), 0);
    EXPECT_EQ(std::memcmp(&mode, &m, sizeof m), 0);
  }

  // The pins: the selection, the second link's bit 8, the power masks and
  // the DAC output stages.
  chip::reg_poke(0x2784, 0xFF);
  chip::reg_poke(0x27AC, 0xFF);
  steps::clear();
  ASSERT_EQ(HwlI2SI_SetPin(h, HWL_I2SD), 0);
  // The two registers say the same thing in opposite senses: for HWL_I2SD bit 26 is set here and
  // bit 8 of 0x2648 is cleared.
  EXPECT_EQ(reg(0x26D4) & (1u << 26), 1u << 26);
  EXPECT_EQ(reg(0x2648) & (1u << 8), 0u);
  EXPECT_EQ(reg(0x2784), 0xFEu);
  EXPECT_EQ(reg(0x27AC), 0xFEu);
  std::vector<steps::Entry> power = calls("VyrCore_PmSetBlockPower");
  ASSERT_EQ(power.size(), 2u);
  // The pin set being left is powered off before the new one is powered on.
  EXPECT_EQ(power[0].words[1], 1u);
  EXPECT_EQ(power[0].words[3], kI2siPowerMaskI2SC);
  EXPECT_EQ(power[1].words[1], 0u);
  EXPECT_EQ(power[1].words[3], kI2siPowerMaskI2SD);
  uint32_t pin = 9;
  ASSERT_EQ(HwlI2SI_GetPin(h, &pin), 0);
  EXPECT_EQ(pin, HWL_I2SD);
  // With both arguments null the parameter error wins, so the out pointer is checked before the
  // handle.
  EXPECT_EQ(HwlI2SI_GetPin(nullptr, nullptr), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(chip::audio::feeder(Node::kReceiver), Node::kPinsI2SD);

  // Power: state 5 is stored and clears the power-down bit; state 1 and
  // power-down 1 set it.
  uint32_t v = 0;
  ASSERT_EQ(HwlI2SI_SetPowerState(h, 1), 0);
  EXPECT_EQ(reg(0x2440) & (1u << 27), 1u << 27);
  ASSERT_EQ(HwlI2SI_SetPowerState(h, 5), 0);
  EXPECT_EQ(reg(0x2440) & (1u << 27), 0u);
  ASSERT_EQ(HwlI2SI_GetPowerState(h, &v), 0);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(HwlI2SI_GetPowerState(h, nullptr), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlI2SI_SetPowerDown(h, 1), 0);
  EXPECT_EQ(reg(0x2440) & (1u << 27), 1u << 27);
  ASSERT_EQ(HwlI2SI_GetPowerDown(h, &v), 0);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(HwlI2SI_GetPowerDown(h, nullptr), HWL_ERROR_INVALID_PARAMETER);

  // Standby through the power notification: start refused with 29.
  steps::clear();
  ASSERT_EQ(I2SI_PmHandler(h, 1), 0);
  ASSERT_EQ(I2SI_PmHandler(h, 1), 0);
  // The second suspend finds the standby flag set and does not touch the power again.
  EXPECT_EQ(calls("VyrCore_PmSetBlockPower").size(), 1u) << "once into standby";
  EXPECT_EQ(HwlI2SI_StartStream(h), HWL_ERROR_POWER_STANDBY);
  ASSERT_EQ(I2SI_PmHandler(h, 2), 0);
  power = calls("VyrCore_PmSetBlockPower");
  ASSERT_EQ(power.size(), 2u);
  EXPECT_EQ(power[1].words[1], 0u);
  EXPECT_EQ(power[1].words[3], kI2siPowerMaskI2SD) << "the mask of the pins selected";
  EXPECT_EQ(record()->standby, 0u);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  const HwlComponentInterface* row = Hwl_GetComponentInterface(HWL_I2SI);
  EXPECT_EQ(row->notifier, &I2SI_PmHandler);
  EXPECT_EQ(row->name_query, &I2SI_GetInstanceName);
}

// ---- Overflow --------------------------------------------------------------------------------------------

struct Overflows {
  // The callback runs on the interrupt queue's thread while the test thread reads, so both sides
  // take this lock.
  std::mutex lock;
  // A flat list of triples: indexes 0 to 2 belong to the first call, 3 to 5 to the second.
  std::vector<uint32_t> seen;  // count, user value, status of each call
};
Overflows g_overflows;

void on_overflow(HWL_HANDLE, uint32_t count, uint32_t user, uint32_t status) {
  std::lock_guard<std::mutex> hold(g_overflows.lock);
  g_overflows.seen.insert(g_overflows.seen.end(), {count, user, status});
}

TEST_F(I2si, AnOverflowingInputFifoCallsTheSubscriberWithItsCount) {
  {
    // The list is global and outlives a test, so a repeated run would otherwise begin with old
    // entries.
    std::lock_guard<std::mutex> hold(g_overflows.lock);
    g_overflows.seen.clear();
  }
  FakeSi si = make_si(30);  // an element that is not enabled: the FIFO fills
  HWL_HANDLE h = open();
  set_mode(h);
  ASSERT_EQ(HwlI2SI_Connect(h, HWL_SI, &si), 0);
  EXPECT_EQ(HwlI2SI_OverflowNotify(h, nullptr, 0), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlI2SI_OverflowNotify(h, on_overflow, 77), 0);
  EXPECT_EQ(record()->notify_enabled, 1u);
  ASSERT_EQ(HwlI2SI_StartStream(h), 0);
  // 64 bytes more than the FIFO holds. As the element takes nothing, the surplus must overflow.
  std::vector<uint8_t> frames(chip::audio::kFifoBytes + 64, 0x5A);
  EXPECT_EQ(chip::audio::feed(Node::kPinsI2SC, frames.data(), static_cast<uint32_t>(frames.size())), 1);
  // The notification arrives asynchronously, hence the polling; the lock is held just for the look
  // at the list, so the callback can get in between.
  ASSERT_TRUE(vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> hold(g_overflows.lock);
        return !g_overflows.seen.empty();
      },
      "the overflow's callback"));
  {
    std::lock_guard<std::mutex> hold(g_overflows.lock);
    EXPECT_EQ(g_overflows.seen[0], 1u);
    EXPECT_EQ(g_overflows.seen[1], 77u);
    EXPECT_EQ(g_overflows.seen[2], kI2siOverflowBit);
  }
  EXPECT_EQ(record()->overflow_count, 1u);
  // Other notifications are not the input's.
  I2SI_OverflowCallback(h, 1, kI2siFifoStatusReg, kI2siOverflowBit, 1);
  // Together with the calls around it, this changes one argument at a time: the block, the status
  // register, the status bit. None of the three may be counted.
  I2SI_OverflowCallback(h, 0, 0x2418, kI2siOverflowBit, 1);
  I2SI_OverflowCallback(h, 0, kI2siFifoStatusReg, 0x8, 1);
  EXPECT_EQ(record()->overflow_count, 1u);
  ASSERT_EQ(HwlI2SI_ResetIRQCounter(h), 0);
  EXPECT_EQ(record()->overflow_count, 0u);

  // Its element takes nothing: the stop's drain gives up after a second of
  // board time, and the input is stopped all the same.
  ASSERT_EQ(HwlI2SI_StopStream(h), 0);
  EXPECT_EQ(last_drain_result(), 21);
  EXPECT_GE(last_drain_wait_ms(), 1000u);
  EXPECT_EQ(record()->streaming, 0u);
  ASSERT_EQ(HwlI2SI_Disconnect(h, HWL_SI, &si), 0);
  // A second process cannot subscribe while this one is.
  const int status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        HWL_HANDLE mine = nullptr;
        uint32_t existed = 0;
        // existed is 1 because the parent still has the instance open. The return value tells the
        // parent which step failed.
        if (HwlI2SI_Open(&mine, c, HWL_I2SI_0, HWL_MODE_SHARED, &existed) != 0 || existed != 1) return 1;
        if (HwlI2SI_OverflowNotify(mine, on_overflow, 1) != HWL_I2SI_ERROR_MULTIPLE_PROCESSES) return 2;
        return HwlI2SI_Close(mine) == 0 ? 0 : 3;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  // The closing process also gives up its subscription, so another one could subscribe afterwards.
  EXPECT_EQ(record()->notify_enabled, 0u);
}

// ---- Processes ---------------------------------------------------------------------------------------------

TEST_F(I2si, ProcessesShareTheInstanceUntilTheLastClose) {
  HWL_HANDLE exclusive = open(HWL_MODE_EXCLUSIVE);
  int status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        // Starts as a non-null value, so the null below shows that a refused open clears the
        // caller's handle.
        HWL_HANDLE mine = reinterpret_cast<HWL_HANDLE>(1);
        if (HwlI2SI_Open(&mine, c, HWL_I2SI_0, HWL_MODE_SHARED, nullptr) != HWL_ERROR_NOT_SHARED) return 1;
        return mine == nullptr ? 0 : 2;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(record()->open_count, 1u);
  ASSERT_EQ(HwlI2SI_Close(exclusive), 0);
  EXPECT_EQ(record()->name, 0u);

  // Shared: the child's open counts, and its close leaves the parent's.
  HWL_HANDLE h = open();
  EXPECT_EQ(open(), h) << "the same handle record, counted twice";
  EXPECT_EQ(record()->open_count, 2u);
  status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        HWL_HANDLE mine = nullptr;
        uint32_t existed = 0;
        // Asking for exclusive use of an instance that is already shared succeeds, and the record
        // keeps the sharing of its first open.
        if (HwlI2SI_Open(&mine, c, HWL_I2SI_0, HWL_MODE_EXCLUSIVE, &existed) != 0 || existed != 1) return 1;
        // Two opens of the parent and one of the child make 3.
        if (I2si_SharedRecord(c->frame, 1)->open_count != 3) return 2;
        if (HwlI2SI_Close(mine) != 0) return 3;
        return I2si_SharedRecord(c->frame, 1)->name == HWL_I2SI_0 ? 0 : 4;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(record()->open_count, 2u);
  EXPECT_EQ(record()->sharing, HWL_MODE_SHARED);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  EXPECT_EQ(record()->name, HWL_I2SI_0);
  // Two opens in one process share one reservation, which stays until the second close.
  EXPECT_EQ(reservations(HWL_I2SI, HWL_I2SI_0), 1u);
  ASSERT_EQ(HwlI2SI_Close(h), 0);
  EXPECT_EQ(record()->name, 0u);
  EXPECT_EQ(reservations(HWL_I2SI, HWL_I2SI_0), 0u);
  EXPECT_EQ(I2si_ProcessArea(context_)->mutex, 0u) << "the component mutex goes with the process's last close";
  EXPECT_EQ(I2si_ProcessArea(context_)->open_count, 0u);
}

}  // namespace
