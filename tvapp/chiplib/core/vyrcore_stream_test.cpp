// The core's stream-interface requests from user space, on the host board
// with the core started and the chip model's stream controller running on
// the manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Takes stream elements through set-up, start, validation, interrupt points, splits, dumps and
// clean-up, judging them by return codes, live descriptors and reported positions. A streaming
// case builds a descriptor list, initialises an element with it, starts the element, then gives
// the chip model a consumption rate. Elapsed time is what pc::advance adds, so the expected
// positions are exact sums of microseconds and bytes. The fixture owns the video memory behind the
// lists and cleans the elements up before freeing it.
constexpr uint64_t kUs = 1000ull;
constexpr uint64_t kMs = 1000000ull;
constexpr uint32_t kBuf = 1024;
// Lets an advance be read as a byte count: kBuf * kUs takes the consumer through exactly one
// buffer.
constexpr uint32_t kRate = 1000000;  // a byte per microsecond

VyrSiElementConfig reader() {
  VyrSiElementConfig c{};
  c.linked = VYR_SI_NO_LINK;
  c.burst_code = 4;
  return c;
}

// Differs from reader() only in direction. The cases that stream with this configuration do so
// straight after the start, with no validate call.
VyrSiElementConfig writer() {
  VyrSiElementConfig c = reader();
  c.direction = 1;
  return c;
}

// Does not own its memory: copies are handed around freely, and TearDown frees each allocation
// through the pointer kept in buffers_.
struct Buffer {
  uint8_t* cpu;     // in this process's view of video memory
  uint32_t offset;  // its bus address
};

class CoreStream : public coretest::CoreBoard {
 protected:
  // The board must be up before stream control is initialised on it. A fatal failure here makes
  // gtest skip the test body, so the cases can rely on both.
  void SetUp() override {
    coretest::BoardOptions b;
    b.manual_clock = true;
    start(b);
    ASSERT_EQ(VyrCore_StreamControlInitialize(0), 0);
  }
  // Runs after failed tests too, so it cleans up every element number whether or not it was set up
  // and ignores the results. Elements go before the buffers, so that no ring still points into
  // freed video memory. The observer is removed here for cases that leave theirs installed.
  void TearDown() override {
    for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) VyrCore_StreamElementCleanup(0, e);
    for (Buffer& b : buffers_) VyrCore_VideoMemFree(0, b.cpu);
    Os_HostSetIoctlObserver(nullptr);
    coretest::CoreBoard::TearDown();
  }
  // A failed allocation is only recorded, because ASSERT cannot be used in a function that returns
  // a value. The result is a copy, so it stays valid when buffers_ grows.
  Buffer buffer(uint32_t size = kBuf) {
    uint32_t channel = 1, offset = 0;
    auto* p = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, size, 128, &offset, 3));
    EXPECT_NE(p, nullptr);
    buffers_.push_back({p, offset});
    return buffers_.back();
  }
  // A list of n video-memory buffers with its end entry.
  std::vector<VyrSiBufferEntry> ring(uint32_t n) {
    std::vector<VyrSiBufferEntry> l;
    for (uint32_t i = 0; i < n; ++i) {
      Buffer b = buffer();
      // The index equals the place in the ring, which lets the cases use one number both for l[i]
      // and for the buffer they validate.
      l.push_back({b.offset, kBuf, static_cast<int32_t>(i), VYR_SI_MEM_BUS, 0, VYR_SI_NO_INT_POINT, 1});
    }
    // Index -1 ends the list. This entry is not a buffer: ring(3) yields four entries but an
    // element with three descriptors.
    l.push_back({0, 0, -1, 0, 0, 0, 1});
    return l;
  }
  // Word 0 is the address the consumer has reached, which is what the cases compare with a
  // buffer's address plus an offset.
  static std::vector<uint32_t> live(uint32_t e) {
    std::vector<uint32_t> d(8);
    EXPECT_EQ(VyrCore_StreamReadLiveDescriptor(0, e, d.data()), 0);
    return d;
  }
  static bool enabled(uint32_t e) { return (VyrCore_ReadReg32(0, VyrSiEnableReg(e)) & VyrSiElementBit(e)) != 0; }
  std::vector<Buffer> buffers_;
};

// ---- Rings, validation, refusals ------------------------------------------------------------

TEST_F(CoreStream, ThreeBuffersFormARingThatAdvancesAsBuffersAreValidated) {
  std::vector<VyrSiBufferEntry> l = ring(3);
  VyrSiElementConfig c = reader();
  // With this set, a start with no validated buffer stays pending, and the consumer stops at the
  // end of the last validated one.
  c.chain_on_validation = 1;
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 12, &c, l.data()), 0);
  EXPECT_EQ(c.state, VYR_SI_STATE_SET_UP);
  // Started with nothing validated: pending, the live descriptor untouched.
  ASSERT_EQ(VyrCore_StreamStart(0, 12), 0);
  EXPECT_FALSE(enabled(12));
  EXPECT_EQ(live(12)[0], 0u);
  // Validating the buffer at the start position (0) loads it.
  ASSERT_EQ(VyrCore_StreamBufferValidate(0, 12, 0), 0);
  EXPECT_TRUE(enabled(12));
  EXPECT_EQ(live(12)[0], l[0].address);
  // While streaming, buffers are validated in ring order only.
  EXPECT_EQ(VyrCore_StreamBufferValidate(0, 12, 2), 2);
  ASSERT_EQ(VyrCore_StreamBufferValidate(0, 12, 1), 0);

  chip::strmif::set_rate(12, kRate);
  // Time enough for 3000 bytes, but only buffers 0 and 1 are validated, so the position stops at 2
  // * 1024 = 2048.
  pc::advance(3000 * kUs);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 12), 2 * kBuf) << "buffer 2 is not validated: the end of 1 holds";
  ASSERT_EQ(VyrCore_StreamBufferValidate(0, 12, 2), 0);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 12), 2 * kBuf) << "buffer 2 is loaded at its start";
  // More than the 1024 us buffer 2 needs. Buffer 0 was used up on the first pass and must be
  // validated again, so the consumer holds at 3072.
  pc::advance(2000 * kUs);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 12), 3 * kBuf);
  ASSERT_EQ(VyrCore_StreamBufferValidate(0, 12, 0), 0);
  pc::advance(100 * kUs);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 12), 100u) << "and round to buffer 0 again";
  // The 9 is a value the call should not produce, so reading 1 afterwards shows that it was
  // written.
  uint32_t next = 9, status[512] = {};
  EXPECT_EQ(VyrCore_StreamGetBufferStatus(0, 12, &next, status), 0);
  EXPECT_EQ(next, 1u);
}

TEST_F(CoreStream, BadBurstCodesIndexesAndUnterminatedListsAnswerTwo) {
  std::vector<VyrSiBufferEntry> l = ring(4);
  VyrSiElementConfig c = reader();
  c.burst_code = 8;
  EXPECT_EQ(VyrCore_StreamControlElementInitialize(0, 13, &c, l.data()), 2);
  // Starts again from a valid burst code, so that the next refusal can only come from the index.
  c = reader();
  // Four buffers take indexes 0 to 3, so 4 is one past the last.
  l[3].index = 4;
  EXPECT_EQ(VyrCore_StreamControlElementInitialize(0, 13, &c, l.data()), 2);
  // 512 entries without an end entry go as 28 x 513 bytes, which the kernel refuses.
  std::vector<VyrSiBufferEntry> unended(513);
  for (uint32_t i = 0; i < 513; ++i) unended[i] = {l[0].address, kBuf, static_cast<int32_t>(i), 2, 0, 0, 1};
  // The observer lambda captures nothing and so needs static storage to report through. It is
  // zeroed separately because a static keeps its value if the test is repeated in one process.
  static uint32_t seen_length;
  seen_length = 0;
  Os_HostSetIoctlObserver([](uint32_t command, const void* record) {
    if (command == VYRHWIOC_STRMIF) seen_length = static_cast<const VyrSiRequest*>(record)->user_length;
  });
  EXPECT_EQ(VyrCore_StreamControlElementInitialize(0, 13, &c, unended.data()), 2);
  EXPECT_EQ(seen_length, 28u * 513);
  EXPECT_EQ(VyrCore_StreamBufferValidate(0, 128, 0), 2) << "element 128";
  EXPECT_EQ(VyrCore_StreamStart(0, 200), 2);
}

TEST_F(CoreStream, AWriteClientStopWhoseHandshakeNeverRisesAnswersTwoAfterTenPolls) {
  std::vector<VyrSiBufferEntry> l = ring(2);
  VyrSiElementConfig c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 14, &c, l.data()), 0);
  ASSERT_EQ(VyrCore_StreamStart(0, 14), 0);
  chip::strmif::set_stop_handshake_delay(chip::strmif::kNever);
  // Starts at a value the stop does not return, so a result that was never stored would show.
  std::atomic<int> result{99};
  std::atomic<bool> done{false};
  // The stop call waits on the manual clock, so it needs its own thread while this one moves the
  // time on.
  std::thread stopper([&] {
    result = VyrCore_StreamStopFifoWriteClient(0, 14, 7, 2, 1);
    done = true;
  });
  // The clock must not move until the stop request is out; otherwise an advance could pass before
  // the stopper starts waiting and the ten-millisecond total would not hold.
  ASSERT_TRUE(vyrtest::wait_until([] { return chip::strmif::stop_requests() == 1; }, "the stop request"));
  const uint64_t t0 = pc::now_ns();
  // Keeps both threads in step: one millisecond is released, then the loop waits for the poll it
  // allows before releasing the next. Ten rounds give ten polls and exactly 10 ms.
  for (uint32_t poll = 1; poll <= 10; ++poll) {
    EXPECT_FALSE(done) << "poll " << poll;
    pc::advance(kMs);
    EXPECT_TRUE(vyrtest::wait_until([&] { return chip::strmif::stop_polls() >= poll; }, "the next poll",
                                    [] { return std::to_string(chip::strmif::stop_polls()) + " polls"; }));
  }
  stopper.join();
  EXPECT_EQ(result, 2);
  EXPECT_EQ(chip::strmif::stop_polls(), 10u);
  EXPECT_EQ(pc::now_ns() - t0, 10 * kMs);
  EXPECT_TRUE(hk_log_contains("lld_StreamStopFifoWriteClient: TIMEOUT_1, ERROR!\n"));
  // The two low bits are masked off and the client number sits above them, so client 2 reads as 2
  // * 4 = 8.
  EXPECT_EQ(chip::reg_peek(VYR_SI_STOP_HANDSHAKE) & ~3u, 2u * 4) << "client 2 asked to stop";
  EXPECT_TRUE(chip::strmif::client_resets_seen() & (1u << 7));
}

// ---- Positions, interrupt points, splits ------------------------------------------------------

TEST_F(CoreStream, PositionsStartAndTheConsumersProgress) {
  std::vector<VyrSiBufferEntry> l = ring(3);
  VyrSiElementConfig c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 15, &c, l.data()), 0);
  // Three buffers hold 3072 bytes, so positions run from 0 to 3071. The first value past the end
  // is refused with 3, and the last byte is accepted below.
  EXPECT_EQ(VyrCore_StreamSetPosition(0, 15, 3 * kBuf), 3);
  ASSERT_EQ(VyrCore_StreamSetPosition(0, 15, 3 * kBuf - 1), 0);
  ASSERT_EQ(VyrCore_StreamStart(0, 15), 0);
  EXPECT_EQ(live(15)[0], l[2].address + kBuf - 1) << "start begins at the position";
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 15), 3 * kBuf - 1);
  chip::strmif::set_rate(15, kRate);
  // One byte finishes buffer 2 and the other ten go into buffer 0, giving position 10.
  pc::advance(11 * kUs);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 15), 10u) << "round the ring into buffer 0";
  pc::advance(2000 * kUs);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 15), 2010u);
  EXPECT_EQ(VyrCore_StreamGetPosition(0, 16), 0u) << "an element never set up";
}

TEST_F(CoreStream, AnInterruptPointOfElement70ReachesTheSubscribedQueue) {
  std::vector<VyrSiBufferEntry> l = ring(2);
  VyrSiElementConfig c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 70, &c, l.data()), 0);
  // The point lies 512 bytes into buffer 1, which is byte offset 1536 of the ring.
  ASSERT_EQ(VyrCore_StreamControlElementSetInterruptPoint(0, 70, 1, 512), 0);
  uint32_t q = VyrCore_NotificationQueueCreate(0, 0);
  ASSERT_NE(q, 0u);
  ASSERT_EQ(VyrCore_StreamIrqControl(q, 1, 70, 0), 0);
  // Element 70 is 2 * 32 + 6, hence bit 6 of the third 32-bit status word.
  EXPECT_TRUE(chip::reg_peek(0x34F4) & (1u << 6)) << "0x3408 bit 6 is enabled";
  ASSERT_EQ(VyrCore_StreamStart(0, 70), 0);
  chip::strmif::set_rate(70, kRate);
  // Consumes offsets 0 to 1535, stopping just short of the byte at the point; one more microsecond
  // raises the interrupt.
  pc::advance((kBuf + 512) * kUs);
  EXPECT_EQ(VyrCore_NotificationMsgPoll(q), 2) << "the byte at the point has not gone by yet";
  pc::advance(1 * kUs);
  // Polling only reports that a message is waiting. The wait below, with a zero timeout, is what
  // fetches it.
  ASSERT_EQ(VyrCore_NotificationMsgPoll(q), 0);
  vyrhw_msg msg{};
  ASSERT_EQ(VyrCore_NotificationMsgWaitTimeout(q, &msg, 0), 0);
  EXPECT_EQ(msg.kind, 1u);
  EXPECT_EQ(msg.count, 24u);
  vyrhw_irq_note note;
  // Copied rather than cast, so the note can be read without relying on the alignment or type of
  // the message word.
  std::memcpy(&note, &msg.word, sizeof note);
  EXPECT_EQ(note.block, 0u);
  EXPECT_EQ(note.status_reg, 0x3408u);
  EXPECT_EQ(note.status_bits, 1u << 6);
  EXPECT_EQ(chip::reg_peek(0x3408) & (1u << 6), 0u) << "acknowledged";
  // Withdrawn: the next pass reaches nobody.
  ASSERT_EQ(VyrCore_StreamIrqControl(q, 0, -1, 0), 0);
  // A full pass of the two-buffer ring crosses the point once more. The model counts two crossings
  // while the queue stays empty, which separates a withdrawn subscription from an interrupt that
  // never happened.
  pc::advance(2 * kBuf * kUs);
  EXPECT_EQ(chip::strmif::interrupt_points(70), 2u);
  EXPECT_EQ(VyrCore_NotificationMsgPoll(q), 2);
  VyrCore_NotificationQueueDelete(q);
}

TEST_F(CoreStream, ASplitCopies133BytesAndTheUnsplitRestoresTheRing) {
  std::vector<VyrSiBufferEntry> l = ring(3);
  // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so a copy that is off
  // by a few bytes fails the comparison.
  for (uint32_t i = 0; i < kBuf; ++i) buffers_[0].cpu[i] = static_cast<uint8_t>(i * 7 + 1);
  VyrSiElementConfig c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 17, &c, l.data()), 0);
  ASSERT_EQ(VyrCore_StreamStart(0, 17), 0);
  ASSERT_EQ(VyrCore_StreamSplitBuffer(0, 17, 0x85, 1, 1), 0);
  const SiSplit* split = lld_strmif_split();
  ASSERT_EQ(split->element, 17);
  // The copied bytes sit at the end of the extra block, from offset 1024 - 133 = 891.
  EXPECT_EQ(std::memcmp(split->block + kBuf - 133, buffers_[0].cpu, 133), 0) << "s = 0x85 copies 133 bytes";
  EXPECT_NE(split->block[kBuf - 134], buffers_[0].cpu[0]) << "and no more";
  EXPECT_EQ(VyrCore_StreamSplitBuffer(0, 17, 0x85, 1, 1), 2) << "one split at a time";
  // The consumer goes 0, 1, 2, then 0 into the extra block and on to 1.
  chip::strmif::set_rate(17, kRate);
  // Four buffers (0, 1, 2 and 0 again) and then 50 bytes of the extra block, so the live address
  // is 891 + 50 = 941 bytes into it.
  pc::advance((4 * kBuf + 50) * kUs);
  std::vector<uint32_t> d = live(17);
  EXPECT_EQ(vyrsi::start_addr(d.data()), split->block_bus & vyrsi::kAddrMask);
  EXPECT_EQ(d[0], split->block_bus + kBuf - 133 + 50);
  pc::advance((133 - 50) * kUs);
  EXPECT_EQ(live(17)[0], l[1].address) << "the extra block leads to buffer 1";
  // Undone: buffer 0 leads to buffer 1 again.
  ASSERT_EQ(VyrCore_StreamSplitBuffer(0, 17, 0, 2, 0), 0);
  EXPECT_EQ(lld_strmif_split()->element, -1);
  EXPECT_EQ(lld_strmif_element(17)->count, 3u);
  // The consumer stands at the start of buffer 1, so three buffers bring it back there, this time
  // straight from buffer 0.
  pc::advance(3 * kBuf * kUs);  // 1, 2 and into 0's end
  EXPECT_EQ(live(17)[0], l[1].address);
  pc::advance(10 * kUs);
  EXPECT_EQ(live(17)[0], l[1].address + 10);
}

TEST_F(CoreStream, UserMemoryBuffersGetAPieceAPageAndGoAtCleanUp) {
  // Four pages leave room for rounding up: at worst 4095 + 256 + 8192 = 12543 bytes are needed of
  // 16384.
  std::vector<uint8_t> memory(4 * 4096);
  uint32_t base = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory.data())) + 4095) & ~4095u;
  // Starting 256 bytes into a page, the 8192 bytes split into pieces of 3840, 4096 and 256.
  VyrSiBufferEntry l[] = {{base + 256, 2 * 4096, 0, VYR_SI_MEM_USER, 0, 0, 1}, {0, 0, -1, 0, 0, 0, 1}};
  // Taken before the element is set up, so equality at the end shows that clean-up gave back all
  // that the set-up took.
  const size_t arena = hs::arena_bytes_in_use();
  VyrSiElementConfig c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 18, &c, l), 0);
  uint32_t count = 0;
  ASSERT_EQ(lld_StreamGetDescrCount(&vyr_dev.info, 18, &count), 1);
  EXPECT_EQ(count, 3u) << "the block spans three pages";
  EXPECT_EQ(VyrCore_StreamBufferValidate(0, 18, 0), 0) << "the user block";
  // Validation goes by the caller's buffer index, not by piece: index 1 is refused although the
  // element has three descriptors.
  EXPECT_EQ(VyrCore_StreamBufferValidate(0, 18, 1), 2);
  ASSERT_EQ(VyrCore_StreamElementCleanup(0, 18), 0);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena) << "page lists and lock records gone";
}

// ---- Dumps --------------------------------------------------------------------------------------

TEST_F(CoreStream, TheActiveDumpNamesClientsAndPrintsLiveDescriptorsInTheKernelsForm) {
  std::vector<VyrSiBufferEntry> a = ring(1), b = ring(1), k = ring(1);
  VyrSiElementConfig c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 9, &c, a.data()), 0);
  // Built afresh because initialising an element writes back into its configuration.
  c = writer();
  c.linked = 71;
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 70, &c, b.data()), 0);
  c = writer();
  ASSERT_EQ(VyrCore_StreamControlElementInitialize(0, 71, &c, k.data()), 0);
  for (uint32_t e : {9u, 70u, 71u}) ASSERT_EQ(VyrCore_StreamStart(0, e), 0);
  VyrCore_WriteReg32(0, 0x3424, 0x7F7F097Fu);  // byte 1 of the second map: client 5 uses element 9
  static int atomic_requests, twelve_op_requests;
  atomic_requests = twelve_op_requests = 0;
  Os_HostSetIoctlObserver([](uint32_t command, const void* record) {
    if (command != VYRHWIOC_ATOMIC_REG_ACCESS) return;
    ++atomic_requests;
    if ((static_cast<const VyrCoreRegOp*>(record)->op >> 4) == 12) ++twelve_op_requests;
  });
  ostest::ConsoleCapture console;
  VyrCore_StreamDumpActive(0);
  // Removed before the further dumps below, so that their register requests are not counted.
  Os_HostSetIoctlObserver(nullptr);
  const std::string t = console.text();
  EXPECT_EQ(atomic_requests, 3) << "elements 9, 70 and its linked 71";
  EXPECT_EQ(twelve_op_requests, 3);
  size_t p9 = t.find("StreamElementIndex 9 ACTIVE \n");
  size_t p70 = t.find("StreamElementIndex 70 ACTIVE \n");
  size_t p71 = t.find("LinkStreamElementIndex 71 ACTIVE \n");
  ASSERT_NE(p9, std::string::npos) << t;
  ASSERT_NE(p70, std::string::npos) << t;
  ASSERT_NE(p71, std::string::npos) << t;
  EXPECT_LT(p9, p70);
  EXPECT_NE(t.find("DAIO1(HWLNK) wr client [9][SI]\n\n"), std::string::npos) << t;
  EXPECT_NE(t.find("TSPF wr client [70][SI][71] TSPF wr client\n\n"), std::string::npos) << t;
  // The first match must be the tail of "LinkStreamElementIndex 71", four characters in. Element
  // 71 is active too, so a separate dump of it ahead of that line would move the match.
  EXPECT_EQ(t.find("StreamElementIndex 71 "), p71 + 4) << "71 is not dumped on its own";

  // The user's form of a descriptor is the kernel's.
  console.clear();
  VyrCore_StreamDumpElement(0, 9);
  hk_log_clear();
  {
    // Held only around the direct kernel call; the scope closes before the log is read.
    HkCpu cpu;
    lld_StreamDumpActive(&vyr_dev.info, 9);
  }
  char kernel[4096] = {};
  hk_log_read(kernel, sizeof kernel - 1);
  std::string k_text(kernel);
  // The kernel's text opens with the ring map, which the user's dump lacks, so these two
  // characters are dropped before the comparison.
  ASSERT_EQ(k_text.substr(0, 2), "*\n") << "the map of a one-descriptor ring";
  EXPECT_EQ(k_text.substr(2), console.text());

  // The numbered form.
  console.clear();
  VyrCore_StreamDumpDescriptor(0, 9, nullptr);
  const std::string n = console.text();
  char first[128];
  std::snprintf(first, sizeof first, "#009-PtrAddr   %8.8lx  SG_Location VID     BurstSize 00000080  ",
                static_cast<unsigned long>(a[0].address));
  // A reverse search limited to position 0 tests that the text begins with the expected line.
  EXPECT_EQ(n.rfind(first, 0), 0u) << n;
  EXPECT_NE(n.find("\n     Status    00000001  "), std::string::npos);
  EXPECT_NE(n.find("\n     Link DIS  0000007f  "), std::string::npos);
  EXPECT_NE(n.find("\n     limitaddr "), std::string::npos);
  EXPECT_NE(n.find("\n     BufEmpty F, "), std::string::npos);
  EXPECT_NE(n.find("\n     Pull_Mode_en F "), std::string::npos);
}

TEST_F(CoreStream, ChipInformation) {
  ostest::ConsoleCapture console;
  EXPECT_EQ(VyrCore_StreamGetChipInfo(0, nullptr), 2);
  EXPECT_TRUE(console.contains("Null input pointer!\n"));
  // The 77 shows that the call really stores the 0.
  uint32_t info = 77;
  EXPECT_EQ(VyrCore_StreamGetChipInfo(0, &info), 0);
  EXPECT_EQ(info, 0u);
}

}  // namespace
