// The PVR unit, the substitution units' notification, PID-filter capture,
// the engine dumps and the shared element counts, on the host board with
// the real stream interface and TS input, the kernel firmware's indexer and
// the chip model's engine, indexer latches and debug port.
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace tspftest {
namespace {

// The tests read these registers by field. In 0x7100, bits 24-30 hold unit 0's stream buffer
// element. In 0x7A5C, mask 0x303 covers the enable bits, bits 10-16 the indexed element and bits
// 28-29 the pipe. In 0x7A38, the low byte is the source, bits 26-27 the enable and bits 28-30 the
// pipe.
constexpr uint32_t kPvrRegister = 0x7100, kPvrControl = 0x7A5C, kTsOutput = 0x7A38;
// Fields of word 0 of a PID filter's context. Bits 26-27 hold the PVR index, which is the unit
// number plus one, so 0 means no unit, and bit 18 enables the route. Unit 0 therefore reads as 1u
// << 26 | 1u << 18.
constexpr uint32_t kRouteBits = 3u << 26 | 1u << 18, kTsOutBit = 1u << 6;

// What a callback saw, for a test thread to wait on.
struct Seen {
  // Guards calls, because a callback may add to it from another thread while the test polls. It is
  // not recursive, so size() and add() must not be called with it held.
  std::mutex mx;
  std::vector<std::vector<uint32_t>> calls;
  void add(std::vector<uint32_t> v) {
    std::lock_guard<std::mutex> g(mx);
    calls.push_back(std::move(v));
  }
  // Succeeds on n calls or more, so a test that needs an exact count must check size() as well.
  // The default argument is evaluated at the caller, which makes a timeout report the test's own
  // line.
  bool wait_for(size_t n, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until([&] { return size() >= n; }, "the callbacks",
                               [&] { return std::to_string(size()) + " calls of " + std::to_string(n); }, 0, where);
  }
  size_t size() {
    std::lock_guard<std::mutex> g(mx);
    return calls.size();
  }
};
// Global because the callbacks are plain functions that can carry no test object. It outlives each
// test, so SetUp empties it.
Seen g_seen;

// Keeps the low 32 bits of a pointer so that handles fit beside the numeric arguments in a call's
// vector. Expected values must go through it too, or they would not match on a 64-bit host.
uint32_t w(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Fixture that adds PVR unit 0 to the pipe board. Calls on the object pvr_ are made between
// tspfLock and tspfUnlock, while the HwlTspf calls take the record &t_->pvr[0] and are made
// without the lock.
class PvrPath : public TspfPipeBoard {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(g_seen.mx);
      g_seen.calls.clear();
    }
    TspfPipeBoard::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the handle table would be looked up on a board that is not set up.
    if (HasFatalFailure()) return;
    t_ = Tspf_Table(context_);
  }
  void TearDown() override {
    // The unit's object was allocated by hand in pvr_recording, so it is released by hand here,
    // before the base class tears the board down. The feed filter's object is reached only through
    // pvr[0].feed; a test that leaves this pointer null must put it back.
    if (pvr_) {
      ASSERT_TRUE(tspfLock());
      tspfReleaseObject(pvr_, HwlTspfTag("_PVR"), &t_->pvr[0].r);
      if (t_->pvr[0].feed) tspfReleaseObject(t_->pvr[0].feed->r.object, HwlTspfTag("_PID"), &t_->pvr[0].feed->r);
      tspfUnlock();
    }
    TspfPipeBoard::TearDown();
  }

  static uint32_t element_of(HWL_HANDLE si) {
    uint32_t e = 0;
    EXPECT_EQ(Si_GetStreamBufferIndexFromHandle(si, &e), 0);
    return e;
  }
  static TspfPidFilter* filter(HWL_HANDLE h) { return Tspf_Pid(static_cast<TspfRecord*>(h)->object); }
  // Reads the context from the chip by the filter's absolute slot, so it shows what the hardware
  // was told and not what the driver's structures say.
  static uint32_t word0(HWL_HANDLE h) { return tspfReadPidContext(0, Tspf_PidAbsoluteSlot(filter(h)), 0); }
  // Slot 31 is the one used by pid[0][31], the filter that feeds the unit.
  static uint32_t feed_word0() { return tspfReadPidContext(0, 31, 0); }

  // PVR unit 0, made in use as an opener would, recording into a ring.
  HWL_HANDLE pvr_recording(HWL_HANDLE* si_out = nullptr) {
    uint32_t exist = 0;
    EXPECT_TRUE(tspfLock());
    EXPECT_TRUE(
        tspfAllocObject(t_->pvr[0].r.object, 1, kTspfPvrStride, 0, HWL_MODE_SHARED, &exist, &pvr_, &t_->pvr[0].r));
    tspfUnlock();
    HWL_HANDLE si = ring(50, 8192);
    EXPECT_EQ(HwlTspf_ConnectEx(&t_->pvr[0], HWL_SI, si, 0), 0);
    EXPECT_EQ(HwlSi_Start(si), 0);
    if (si_out) *si_out = si;
    return &t_->pvr[0];
  }

  TspfHandleTable* t_ = nullptr;
  // Null until pvr_recording runs, which is how TearDown knows whether there is anything to
  // release.
  HwlTspfObjectHeader* pvr_ = nullptr;
};

// ---- The PVR unit ----

TEST_F(PvrPath, StartStopAndTheSecondResetDriveTheUnitAndItsFilters) {
  HWL_HANDLE si = nullptr;
  HWL_HANDLE pvr = pvr_recording(&si);
  const uint32_t element = element_of(si);
  HWL_HANDLE video = pid_filter(0x100);
  ASSERT_EQ(HwlTspf_Attach(video, pvr), 0);
  EXPECT_EQ(word0(video) & (kRouteBits | 1u << 31), 1u << 26 | 1u << 18) << "PVR index 1, enabled, PUSI_EN off";
  EXPECT_EQ(feed_word0() & kRouteBits, 1u << 26 | 1u << 18) << "the feed filter is routed too";
  EXPECT_EQ(filter(&t_->pid[0][31])->PID, 9);

  ASSERT_TRUE(tspfLock());
  // The enable is cleared and the buffer field filled with ones first, so that the values read
  // after the start can only have been written by tspfStartPVR.
  chip::reg_poke(kPvrControl, 0);
  chip::reg_poke(kPvrRegister, chip::reg_peek(kPvrRegister) | 0x7Fu << 24);
  EXPECT_EQ(tspfStartPVR(pvr_), 0);
  EXPECT_EQ(chip::reg_peek(kPvrControl) & 0x303, 0x101u) << "unit 0 enabled";
  EXPECT_EQ((chip::reg_peek(kPvrRegister) >> 24) & 0x7F, element);
  EXPECT_EQ(word0(video) & kRouteBits, 1u << 26 | 1u << 18);

  // Sets every bit of the index and pipe fields, which the start left alone. Reading 0 after the
  // stop then proves that the stop clears them, not merely that they were never set.
  chip::reg_poke(kPvrControl, chip::reg_peek(kPvrControl) | 0x7Fu << 10 | 3u << 28);
  EXPECT_EQ(tspfStopPVR(pvr_), 0);
  EXPECT_EQ(chip::reg_peek(kPvrControl), 0u) << "disabled, index and pipe fields cleared";
  EXPECT_EQ((chip::reg_peek(kPvrRegister) >> 24) & 0x7F, 0x7Fu);
  EXPECT_EQ(word0(video) & kRouteBits, 0u) << "index 0, enable 0";
  EXPECT_EQ(feed_word0() & kRouteBits, 0u);
  tspfUnlock();

  // The second reset entry takes the filters off before the reset.
  ASSERT_EQ(HwlTspf_Attach(video, pvr), 0);
  EXPECT_EQ(word0(video) & kRouteBits, 1u << 26 | 1u << 18);
  ASSERT_TRUE(tspfLock());
  // The reset puts 0x7F into bits 16-22 and 24-30 and keeps the low half, so 0x1234 becomes
  // 0x7F7F1234.
  chip::reg_poke(kPvrRegister, 0x1234);
  EXPECT_EQ(tspfResetPVR(pvr_), 0);
  tspfUnlock();
  EXPECT_EQ(word0(video) & kRouteBits, 0u);
  EXPECT_EQ(chip::reg_peek(kPvrRegister), 0x7F7F1234u);
  EXPECT_EQ(Tspf_Word(reinterpret_cast<uint8_t*>(pvr_), kTspfPvrBufferIndex), kTspfNoStreamBuffer);
  EXPECT_EQ(t_->pvr[0].feed, nullptr);
  t_->pvr[0].feed = &t_->pid[0][31];  // the feed object is still taken: released at tear-down
  ASSERT_EQ(HwlTspf_ClosePIDFilter(video), 0);
}

TEST_F(PvrPath, TheTsOutputIsRoutedThroughTheFeedFiltersPipe) {
  HWL_HANDLE pvr = pvr_recording();
  // Only video is attached before the output is connected; audio stays unattached to show that the
  // connection touches the unit's own filters alone.
  HWL_HANDLE video = pid_filter(0x100), audio = pid_filter(0x101);
  ASSERT_EQ(HwlTspf_Attach(video, pvr), 0);
  // The output is usable when the strap and the 1394 mode bit differ.
  const uint32_t mode = VyrCore_TestStrapField(0, 0x101) == 1 ? 0u : 1u << 24;
  chip::reg_poke(kTsOutput, mode);
  ASSERT_EQ(HwlTspf_ConnectEx(pvr, HWL_TSPI, tspi_, 0), 0) << console_.text();
  const uint32_t out = chip::reg_peek(kTsOutput);
  EXPECT_EQ(out & 0xFF, 10u) << "fed from a pipe";
  EXPECT_EQ((out >> 28) & 7, 0u) << "pipe 0";
  EXPECT_EQ((out >> 26) & 3, 1u) << "enabled";
  EXPECT_EQ(word0(video) & kTsOutBit, kTsOutBit);
  EXPECT_EQ(word0(audio) & kTsOutBit, 0u) << "not routed to the unit";
  EXPECT_EQ(pvr_->other_type, uint32_t{HWL_TSPI});
  // A filter attached later takes the TS output too; the output already
  // connected is accepted.
  ASSERT_EQ(HwlTspf_Attach(audio, pvr), 0);
  EXPECT_EQ(word0(audio) & kTsOutBit, kTsOutBit);

  // The disconnect must clear the bit in both filters, including the one attached after the output
  // was connected.
  ASSERT_EQ(HwlTspf_Disconnect(pvr, HWL_TSPI, tspi_), 0);
  EXPECT_EQ(word0(video) & kTsOutBit, 0u);
  EXPECT_EQ(word0(audio) & kTsOutBit, 0u);
  EXPECT_EQ(pvr_->other_type, 0u);
  // Connecting the output directly succeeds only if the unit no longer holds it. It is
  // disconnected again at once so that the next check starts with nothing connected.
  EXPECT_EQ(HwlTspi_ConnectOutput(tspi_, 1, HWL_TSPF, 0), 0) << "the output was given back";
  EXPECT_EQ(HwlTspi_DisconnectOutput(tspi_, 1, HWL_TSPF, 0), 0);
  EXPECT_EQ(HwlTspf_Disconnect(pvr, HWL_TSPI, tspi_), HWL_ERROR_NOT_CONNECTED) << "its refusal is answered";
  ASSERT_EQ(HwlTspf_ClosePIDFilter(audio), 0);
  ASSERT_EQ(HwlTspf_ClosePIDFilter(video), 0);
}

// ---- The catalogue ----

void on_catalogue(HWL_HANDLE pvr, HWL_HANDLE feed, uint32_t user) { g_seen.add({w(pvr), w(feed), user}); }

TEST_F(PvrPath, TheCatalogueCollectsTheIndexersRecordsIntoItsRing) {
  HWL_HANDLE pvr = pvr_recording();
  HWL_HANDLE video = pid_filter(0x100);
  // The video filter writes to a ring of its own, separate from the unit's recording ring, and it
  // is this ring's element that must appear in the control register.
  HWL_HANDLE indexed = ring(52, 8192);
  ASSERT_EQ(HwlTspf_ConnectEx(video, HWL_SI, indexed, 1), 0);
  ASSERT_EQ(HwlSi_Start(indexed), 0);
  const uint32_t element = element_of(indexed);
  void* record = filter(video);

  // Without a feed filter there is no pipe to route: refused.
  ASSERT_TRUE(tspfLock());
  EXPECT_EQ(tspfSetPVRCatalogNotify(pvr_, record, 0, 64, 32, reinterpret_cast<void*>(&on_catalogue), 7), 21);
  tspfUnlock();
  ASSERT_EQ(HwlTspf_Attach(video, pvr), 0);
  Tspf_Word(store(), kTspfChipId) = 0x4885;  // a chip of another family, with a catalogue

  uint32_t channel = 1, offset = 0;
  void* block = VyrCore_VideoMemAlloc(0, &channel, 64, 128, &offset, 3);
  ASSERT_NE(block, nullptr);
  blocks_.push_back(block);
  ASSERT_TRUE(tspfLock());
  EXPECT_EQ(tspfSelectPVRCatalogElements(pvr_, 0xF001), 0) << "entry 0 only (the mask keeps 11 bits)";
  // The arguments describe a 64-byte ring at the allocated offset, a threshold of 32 bytes and the
  // user value 7, which comes back in each callback.
  EXPECT_EQ(tspfSetPVRCatalogNotify(pvr_, record, offset, 64, 32, reinterpret_cast<void*>(&on_catalogue), 7), 0)
      << console_.text();
  const uint32_t control = chip::reg_peek(kPvrControl);
  tspfUnlock();
  EXPECT_EQ(control & 0x303, 0x101u) << "unit 0 enabled: its register holds a stream buffer";
  EXPECT_EQ((control >> 10) & 0x7F, element) << "the indexed filter's element";
  EXPECT_EQ((control >> 28) & 3, 0u);
  EXPECT_NE(t_->pvr[0].event, 0u) << "the termination event";

  // Each interrupt of the indexer brings one 16-byte record into the ring.
  auto pending = [&] {
    EXPECT_TRUE(tspfLock());
    const uint8_t* o = reinterpret_cast<uint8_t*>(pvr_);
    const uint32_t read = Tspf_Word(const_cast<uint8_t*>(o), 68), write = Tspf_Word(const_cast<uint8_t*>(o), 72);
    tspfUnlock();
    return (write + 64 - read) % 64;
  };
  // Sets the indexer's three latched values, raises the interrupt and waits until the record is in
  // the ring, so a later latch cannot overwrite values not yet collected. It expects exactly 16
  // bytes, so the ring must be empty before the call.
  auto latch = [&](uint32_t n) {
    chip::tps::pvr_latch(0, 0, 0, 0x10 * n + 1, 0x10 * n + 2, 0x10 * n + 3);
    chip::intc::set_status(chip::intc::kGenIntStatus, 0x40);
    EXPECT_TRUE(vyrtest::wait_until([&] { return pending() >= 16; }, "16 words pending",
                                    [&] { return std::to_string(pending()) + " words"; }));
    ASSERT_EQ(pending(), 16u) << console_.text();
  };
  latch(1);
  uint8_t bytes[16] = {};
  // The size goes in as the buffer's capacity and comes back as the bytes copied. The overflow
  // starts at 9 so that the 0 checked below must have been written by the call.
  uint32_t got = sizeof bytes, overflow = 9;
  ASSERT_TRUE(tspfLock());
  ASSERT_EQ(tspfReadPVRCatalog(pvr_, bytes, &got, &overflow), 0);
  tspfUnlock();
  ASSERT_EQ(got, 16u);
  EXPECT_EQ(overflow, 0u);
  uint32_t words[4];
  std::memcpy(words, bytes, sizeof words);
  EXPECT_EQ((std::vector<uint32_t>(words, words + 4)), (std::vector<uint32_t>{1, 0x11, 0x13, 0x12}))
      << "catalog id, then the values of 0x7A68, 0x7A70 and 0x7A6C";
  // 16 bytes waiting stay below the threshold of 32; the next record
  // reaches it.
  latch(2);
  EXPECT_EQ(g_seen.size(), 0u);
  // Done by hand because latch() insists on 16 bytes, and this record brings the total to 32. The
  // callback comes from another thread, hence the wait.
  chip::tps::pvr_latch(0, 0, 0, 0x31, 0x32, 0x33);
  chip::intc::set_status(chip::intc::kGenIntStatus, 0x40);
  ASSERT_TRUE(g_seen.wait_for(1));
  EXPECT_EQ(g_seen.calls[0], (std::vector<uint32_t>{w(&t_->pvr[0]), w(record), 7}));

  // Off: the firmware's last report ends the collection, the callback is
  // called once more, the fields are cleared.
  ASSERT_TRUE(tspfLock());
  // The 32 bytes above are still unread at this point. The last callback is made before this call
  // returns, so the count of 2 can be checked without waiting.
  EXPECT_EQ(tspfSetPVRCatalogNotify(pvr_, nullptr, 0, 0, 0, nullptr, 0), 0) << console_.text();
  const uint32_t after = chip::reg_peek(kPvrControl);
  uint8_t rest[64];
  got = sizeof rest;
  EXPECT_EQ(tspfReadPVRCatalog(pvr_, rest, &got, &overflow), 0);
  tspfUnlock();
  EXPECT_EQ(after & (0x303u | 0x7Fu << 10 | 3u << 28), 0u);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen.calls[1], (std::vector<uint32_t>{w(&t_->pvr[0]), w(record), 7}));
  EXPECT_EQ(t_->pvr[0].event, 0u);
  EXPECT_EQ(got, 0u) << "the ring is gone";
  ASSERT_EQ(HwlTspf_ClosePIDFilter(video), 0);
}

// ---- Substitution units ----

void on_substitution(HWL_HANDLE subs, uint32_t user) {
  // Called with the component lock released.
  const bool free_lock = VyrCore_MutexLock(Tspf_Process().lock, 0) == 0;
  if (free_lock) VyrCore_MutexUnlock(Tspf_Process().lock);
  g_seen.add({w(subs), user, free_lock ? 1u : 0u});
}

// The process's interrupt subscription on a status register's bits, null
// when there is none.
const FwIrqClient* subscription(HwlProcessContext* context, uint32_t reg, uint32_t mask) {
  for (const FwIrqQueueRecord& q : context->irq.record) {
    if (!q.queue || !q.clients) continue;
    for (const FwIrqClient& c : q.clients->entry) {
      if (c.queue && c.callback && c.status_reg == reg && c.mask == mask) return &c;
    }
  }
  return nullptr;
}

TEST_F(PvrPath, ASubstitutionUnitsInterruptReachesItsCallbackWithTheLockReleased) {
  struct Case {
    uint32_t unit, bit;
  } cases[] = {{0, 0x1000000}, {1, 0x2000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    HwlTspfObjectHeader* subs = Tspf_Object(store(), kTspfSubs + c.unit * kTspfSubsStride);
    ASSERT_TRUE(tspfLock());
    EXPECT_EQ(tspfSetSubstitutionNotification(subs, on_substitution, 40 + c.unit), 0);
    // A second registration is refused even with the same callback and user value; the first has
    // to be removed with a null callback, as is done below.
    EXPECT_EQ(tspfSetSubstitutionNotification(subs, on_substitution, 40 + c.unit), HWL_ERROR_STILL_CONNECTED);
    tspfUnlock();
    const FwIrqClient* s = subscription(context_, 0x7984, c.bit);
    ASSERT_NE(s, nullptr);
    // The record is not emptied between the two units, so the new call is counted from here.
    const size_t before = g_seen.size();
    // As the queue's retrieval thread calls it.
    EXPECT_EQ(s->time_flag, 1u) << "the timed form";
    // The client stores one callback type for both forms, and time_flag says which it really is.
    // The cast is valid only because the flag was just checked. The call runs on this thread, so
    // its effect can be tested at once.
    reinterpret_cast<FwIrqTimedCallback>(reinterpret_cast<void*>(s->callback))(s->user_data, 0, 0x7984, c.bit, 1, 0);
    ASSERT_EQ(g_seen.size(), before + 1);
    // The notification was set on the unit's object, but the callback receives the address of its
    // record in the handle table.
    EXPECT_EQ(g_seen.calls.back(), (std::vector<uint32_t>{w(&t_->subs[c.unit]), 40 + c.unit, 1}));
    ASSERT_TRUE(tspfLock());
    EXPECT_EQ(tspfSetSubstitutionNotification(subs, nullptr, 0), 0);
    tspfUnlock();
    EXPECT_EQ(subscription(context_, 0x7984, c.bit), nullptr);
  }
}

// ---- Dumps ----

TEST_F(PvrPath, TheEngineStateDumpReadsTheDebugPort) {
  // Pairs of debug register index and value, with distinct nonzero bytes so that a swapped field
  // shows in the text. For example, register 64 with 0x44332211 prints as ACCL 22, ACCH 11, Base
  // 44 and Index 33. The IP 0xa156 joins 0xA1 from register 65 and 0x56 from register 68.
  const uint32_t debug[][2] = {{68, 0x3456},     {65, 0xA100},     {64, 0x44332211}, {9, 0xC2C1B2B1},
                               {21, 0xD4D30000}, {17, 0xE3E20000}, {3, 0x5A0B0C0D},  {2, 0x00F1F200}};
  for (const auto& d : debug) chip::mce::set_debug_register(d[0], d[1]);
  for (uint32_t a = 0; a < 4; ++a) Tspf_MceWriteData(0, a, static_cast<uint8_t>(0x47 + a));
  chip::reg_poke(0x7078, 0x0A000000);
  // Write pointer 3 from bit 18, read pointer 2 from bit 9 and the data 0x1B in the low byte, as
  // the three FIFO lines of the expected text show.
  chip::reg_poke(0x7A48, 3u << 18 | 2u << 9 | 0x1B);
  // The tag is bits 2-8: both of its end bits set, and the bits beside it.
  chip::reg_poke(0x82C, 1u << 9 | 0x41u << 2 | 3u);
  console_.clear();
  ASSERT_EQ(tspfDumpMCEState(0), 0);
  const std::string want =
      "\n    MCE debug with M430 Chip:\n"
      "\n    TPS_FRAMER1_FIFO_CNTL 0x0a000000"
      "\n    FIFO_DATA=0000001B"
      "\n    FIFO_RPTR=00000002"
      "\n    FIFO_WPTR=00000003"
      "\n    Current TPS Packet: 47 48 49 4a"
      "\n    Current IP: 0x0000a156 (342)"
      "\n    ACCL:22,   ACCH:11,   Base:44, Index :33"
      "\n    C2 MSB:c2, C2 LSB:c1, C1 MSB:b2, C1 LSB:b1"
      "\n    C4 MSB:d4, C4 LSB:d3, C3 MSB:e3, C3 LSB:e2"
      "\n    INPUT:0c, TBB SL:f1, TBB IN:0d, CA CNT:f2"
      "\n    PID No:5a"
      "\n    SI WR_TAG   =41\n";
  EXPECT_NE(console_.text().find(want), std::string::npos) << console_.text();
  EXPECT_EQ(chip::reg_peek(0x7A44) >> 29 & 3, 3u);
  EXPECT_EQ(chip::reg_peek(0x880) >> 12 & 1, 0u);
}

TEST_F(PvrPath, TheFramerFifoDumpPrintsItsBytesSixteenALine) {
  // Steps of 7 cut to a byte do not repeat within 256 positions, so a shifted or skipped byte
  // changes the text.
  for (uint32_t i = 0; i < 388; ++i) chip::mce::set_framer_fifo_byte(i, static_cast<uint8_t>(i * 7));
  chip::reg_poke(0x7078, 0x00010000);
  chip::reg_poke(0x7B10, 0xABCD0000);
  console_.clear();
  ASSERT_EQ(HwlTspf_DumpFramerFIFO(3), 0) << "any chip reads chip 0";
  std::string want = "Framer FIFO Contents for Pipe 0:\n";
  char cell[16];
  // Builds the expected text: a decimal offset of three digits opens each line of 16 bytes. As 388
  // is 24 * 16 + 4, the last line starts at 384 and holds four bytes.
  for (uint32_t i = 0; i < 388; ++i) {
    if (i % 16 == 0) {
      std::snprintf(cell, sizeof cell, "%s        %03u: ", i ? "\n" : "", i);
      want += cell;
    }
    std::snprintf(cell, sizeof cell, "%02X ", (i * 7) & 0xFF);
    want += cell;
  }
  want += "\n";
  EXPECT_NE(console_.text().find(want), std::string::npos) << console_.text();
  EXPECT_EQ(chip::reg_peek(0x7078), 0x00010000u) << "bit 31 cleared again";
  EXPECT_EQ(chip::reg_peek(0x7B10) & 0xFFFF0000u, 0xABCD0000u) << "other bits kept";
}

// ---- PID-filter capture ----

void on_capture(uint32_t kind, HWL_HANDLE pipe, HWL_HANDLE filter, HWL_HANDLE third, uint32_t cookie,
                const uint32_t* words) {
  std::vector<uint32_t> v = {kind, w(pipe), w(filter), w(third), cookie, words[0], words[1], words[2]};
  // The record as the capture copy gives it, while the lock is held.
  uint8_t copy[64] = {};
  EXPECT_EQ(Tspf_GetPIDFilterCapture(filter, copy, sizeof copy), 0);
  for (uint32_t i = 0; i < words[1] && i < sizeof copy; ++i) v.push_back(copy[i]);
  g_seen.add(v);
}

// Builds a record of six header bytes and the body. The length field carries the body size in its
// low 12 bits under a fixed 0xF, so five bytes give F0 05 and a record of 11 bytes. Bodies must
// stay below 4096 bytes, or the size would run into the upper bits.
std::vector<uint8_t> record(uint8_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> r = {
      0x00, 0x00, 0x01, id, static_cast<uint8_t>(0xF0 | body.size() >> 8), static_cast<uint8_t>(body.size())};
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

TEST_F(PvrPath, CaptureDeliversWholeRecordsAndSkipsSeparatorsAndDamagedOnes) {
  HWL_HANDLE f = nullptr;
  uint32_t exist = 0;
  ASSERT_EQ(HwlTspf_OpenPIDFilter(pipe_, &f, 0, HWL_MODE_SHARED, &exist), 0);
  ASSERT_EQ(HwlTspf_SetFilterOutput(f, HWL_STREAM_PES), 0);
  HWL_HANDLE si = ring(54, 4096);
  ASSERT_EQ(HwlTspf_ConnectEx(f, HWL_SI, si, 1), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  ASSERT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 0x10000, f, reinterpret_cast<void*>(&on_capture), 61), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(f, 0x222, 0), 0);

  // Three records: a good one, one with a separator inside, a good one;
  // separators between them. The packet engine writes the payloads.
  const std::vector<uint8_t> sep = {0x00, 0x00, 0x01, 0xB4};
  const std::vector<uint8_t> a = record(0xE0, {1, 2, 3, 4, 5});
  const std::vector<uint8_t> bad = record(0xE0, {9, 0x00, 0x00, 0x01, 0xB4, 9});
  const std::vector<uint8_t> c = record(0xC0, {7, 7, 7});
  // The sizes are 4 + 11 + 4 + 12 + 4 + 9 = 44 bytes, so the first good record ends at offset 15
  // and the last at 44.
  std::vector<uint8_t> stream = sep;
  for (const auto* part : {&a, &sep, &bad, &sep, &c}) stream.insert(stream.end(), part->begin(), part->end());
  // One transport packet: sync byte 0x47, the payload start flag 0x40, PID 0x222 split over two
  // bytes, then 0x10 for payload only with continuity counter 0.
  std::vector<uint8_t> pkt(188, 0xFF);
  pkt[0] = 0x47;
  pkt[1] = 0x40 | 0x02;
  pkt[2] = 0x22;
  pkt[3] = 0x10;
  // The payload: the stream, then a record cut short by the packet's end.
  std::memcpy(&pkt[4], stream.data(), stream.size());
  const std::vector<uint8_t> cut = record(0xE0, std::vector<uint8_t>(200, 3));
  // The payload has 184 bytes and the stream takes 44, so 140 of the record's 206 bytes fit.
  std::memcpy(&pkt[4 + stream.size()], cut.data(), 184 - stream.size());
  ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, pkt.data(), 188), 1u);

  // The interrupt's dispatch, as the queue's retrieval thread makes it.
  auto* n = reinterpret_cast<TspfNotification*>(reinterpret_cast<uint8_t*>(static_cast<TspfRecord*>(pipe_)->object) +
                                                kTspfPipeNotify[2]);
  // Called directly, so the callbacks have run by the time it returns and the count needs no wait.
  Tspf_NotificationDispatch(n, 0, 0x7994, 0x100, 1, 0);
  ASSERT_EQ(g_seen.size(), 2u) << "the damaged record and the cut one are not delivered";
  const uint32_t after_a = static_cast<uint32_t>(sep.size() + a.size());
  const uint32_t after_c = static_cast<uint32_t>(stream.size());
  std::vector<uint32_t> want_a = {0x10000, w(pipe_), w(f), 0, 61, w(f), static_cast<uint32_t>(a.size()), after_a};
  want_a.insert(want_a.end(), a.begin(), a.end());
  std::vector<uint32_t> want_c = {0x10000, w(pipe_), w(f), 0, 61, w(f), static_cast<uint32_t>(c.size()), after_c};
  want_c.insert(want_c.end(), c.begin(), c.end());
  EXPECT_EQ(g_seen.calls[0], want_a);
  EXPECT_EQ(g_seen.calls[1], want_c);
  // The read offset stays at 44, where the cut record's header begins, so the next dispatch can
  // parse it again from its start.
  EXPECT_EQ(filter(f)->capture_read_offset, after_c) << "the cut record waits";

  // The rest of the cut record arrives: it is delivered whole.
  std::vector<uint8_t> more(188, 0xFF);
  // The second packet has no payload start flag and carries continuity counter 1. It brings the
  // remaining 66 bytes; the 0xFF bytes after them yield no further record.
  more[0] = 0x47;
  more[1] = 0x02;
  more[2] = 0x22;
  more[3] = 0x11;
  std::memcpy(&more[4], cut.data() + (184 - stream.size()), cut.size() - (184 - stream.size()));
  ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, more.data(), 188), 1u);
  Tspf_NotificationDispatch(n, 0, 0x7994, 0x100, 1, 0);
  ASSERT_EQ(g_seen.size(), 3u);
  // Only the size, 206, is compared, since on_capture keeps no more than 64 bytes of a record.
  EXPECT_EQ(g_seen.calls[2][6], cut.size());
  EXPECT_EQ(Tspf_GetPIDFilterCapture(f, nullptr, 4), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(Tspf_GetPIDFilterCapture(pipe_, pkt.data(), 4), HWL_ERROR_INVALID_HANDLE);
  // The notification is removed while the filter is still open, before it is stopped, disconnected
  // and closed.
  ASSERT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 0x10000, f, nullptr, 0), 0);
  ASSERT_EQ(HwlTspf_StopPIDFilter(f), 0);
  ASSERT_EQ(HwlTspf_Disconnect(f, HWL_SI, si), 0);
  ASSERT_EQ(HwlTspf_ClosePIDFilter(f), 0);
}

// ---- Element counts shared by the filter kinds ----

TEST_F(PvrPath, APidFilterJoiningASectionFiltersElementKeepsItsCount) {
  HWL_HANDLE parent = pid_filter(0x1FFB);
  HWL_HANDLE psi = nullptr;
  uint32_t exist = 0;
  ASSERT_EQ(HwlTspf_OpenSectionFilter(parent, &psi, 0, HWL_MODE_SHARED, &exist), 0);
  HWL_HANDLE shared = ring(56, 8192);
  ASSERT_EQ(HwlTspf_ConnectEx(psi, HWL_SI, shared, 1), 0);
  const uint32_t element = element_of(shared);
  // The section filter alone is counted at this point: the parent PID filter is not connected to
  // the ring.
  ASSERT_EQ(Tspf_ElementUseCount(store(), element), 1u);

  HWL_HANDLE other = pid_filter(0x100);
  ASSERT_EQ(HwlTspf_ConnectEx(other, HWL_SI, shared, 1), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 2u) << "both writers counted";
  // The PID filter's disconnect leaves the element to the section filter.
  ASSERT_EQ(HwlTspf_StopPIDFilter(other), 0);
  ASSERT_EQ(HwlTspf_Disconnect(other, HWL_SI, shared), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 1u);
  // Preset to a value other than the expected element, so that a call that leaves it unwritten
  // fails the comparison below.
  uint32_t still = 127;
  EXPECT_EQ(Si_GetStreamBufferIndexFromHandle(shared, &still), 0);
  EXPECT_EQ(still, element) << "the stream interface still has its source";
  // The section filter is the last writer, so its disconnect brings the count to 0. It is then
  // closed before the PID filter it was opened on.
  ASSERT_EQ(HwlTspf_Disconnect(psi, HWL_SI, shared), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 0u);
  ASSERT_EQ(HwlTspf_CloseSectionFilter(psi), 0);
  ASSERT_EQ(HwlTspf_ClosePIDFilter(other), 0);
  ASSERT_EQ(HwlTspf_ClosePIDFilter(parent), 0);
}

}  // namespace
}  // namespace tspftest
