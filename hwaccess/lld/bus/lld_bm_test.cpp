// Bus-master DMA transfers through the device node, on the manual clock:
// descriptor lists, completions, the engine's queue across processes.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "hwaccess/lld/bus/lld_bm.h"
#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/testing/device_testing.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/chip/chip.h"
#include "platform/chip/dma.h"
#include "platform/chip/models/system/bm_model.h"

namespace {

using bustest::word;
using vyrtest::kio;
using vyrtest::TestMachine;

constexpr uint32_t kVideo = 0x4000000;  // chip-side: video memory, 64 MiB into DRAM

vyrhw_bm_req transfer(const void* buffer, uint32_t length, uint32_t chip_address, uint32_t flags = 0,
                      uint32_t mode = 0) {
  vyrhw_bm_req r{};
  r.mode = mode;
  r.flags = flags;
  r.buffer = word(buffer);
  r.length = length;
  r.chip_address = chip_address;
  return r;
}

int submit(int fd, vyrhw_bm_req r, uint32_t w0, uint32_t w1) {
  r.caller_word0 = w0;
  r.caller_word1 = w1;
  return kio(fd, VYRHWIOC_BM_WRITE, &r);
}

// Lets the engine end what it runs (the manual clock moves on).
void run_engine() {
  bustest::advance_while([] { return chip::bm::busy(); }, bustest::kMs);
}

std::vector<chip::bm::BmDescriptor> last_list() {
  std::vector<chip::bm::BmDescriptor> d(64);
  d.resize(static_cast<size_t>(chip::bm::last_list(d.data(), 64)));
  return d;
}

bool video_holds(uint32_t chip_address, const uint8_t* bytes, uint32_t n) {
  const uint8_t* v = chip::kernel_view(chip_address, n);
  return v && std::memcmp(v, bytes, n) == 0;
}

// A page-aligned buffer of the test process (children forked later have it
// at the same address, with pages of their own).
struct PageBuffer {
  explicit PageBuffer(size_t n) : bytes(static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) & ~size_t{4095}))) {}
  ~PageBuffer() { std::free(bytes); }
  void fill(uint8_t seed, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  }
  uint8_t* bytes;
};

class BusMaster : public vyrtest::DeviceTest {
 protected:
  void SetUp() override { boot(manual_clock()); }
  void init(int fd) {
    vyrhw_bm_req r{};
    ASSERT_EQ(kio(fd, VYRHWIOC_BM_INIT, &r), 0);
  }
  // The engine in use with two one-page transfers opened, ta from `a` to kVideo and tb from `b` to the page after,
  // and submitted in turn with caller words 1 and 2: ta runs, tb waits behind it.
  void queue_two(const PageBuffer& a, const PageBuffer& b, vyrhw_bm_req* ta, vyrhw_bm_req* tb) {
    init(fd_);
    *ta = transfer(a.bytes, 4096, kVideo);
    *tb = transfer(b.bytes, 4096, kVideo + 4096);
    ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, ta), 0);
    ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, tb), 0);
    ASSERT_EQ(submit(fd_, *ta, 1, 0), 0);
    ASSERT_EQ(submit(fd_, *tb, 2, 0), 0);
  }
};

TEST_F(BusMaster, TenThousandUserBytesReachVideoMemoryInThreePieces) {
  init(fd_);
  PageBuffer buf(10000);
  buf.fill(1, 10000);
  vyrhw_bm_req t = transfer(buf.bytes, 10000, kVideo);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &t), 0);
  EXPECT_NE(t.handle, 0u);
  EXPECT_EQ(chip::dma_process_pages_mapped(), 3u);
  ASSERT_EQ(submit(fd_, t, 0xCAFE, 0xF00D), 0);
  EXPECT_TRUE(chip::bm::busy());
  run_engine();
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.handle, t.handle);
  EXPECT_EQ(done.caller_word0, 0xCAFEu);
  EXPECT_EQ(done.caller_word1, 0xF00Du);
  EXPECT_EQ(done.length, 10000u);
  std::vector<chip::bm::BmDescriptor> d = last_list();
  ASSERT_EQ(d.size(), 3u);
  const uint32_t counts[3] = {4096, 4096, 1808 | LLD_BM_LAST};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d[i].count_word, counts[i]) << i;
    EXPECT_EQ(d[i].chip_address, kVideo + 4096u * static_cast<uint32_t>(i)) << i;
    EXPECT_EQ(d[i].zero, 0u);
  }
  EXPECT_TRUE(video_holds(kVideo, buf.bytes, 10000));
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_CLOSE, &t), 0);
  EXPECT_EQ(chip::dma_process_pages_mapped(), 0u);
  vyrhw_bm_req r{};
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_TERMINATE, &r), 0);
}

TEST_F(BusMaster, FillModeRepeatsTheChipSideAddress) {
  init(fd_);
  PageBuffer buf(10000);
  vyrhw_bm_req t = transfer(buf.bytes, 10000, kVideo, 0, VYRHW_BM_FILL_MODE);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &t), 0);
  ASSERT_EQ(submit(fd_, t, 0, 0), 0);
  run_engine();
  std::vector<chip::bm::BmDescriptor> d = last_list();
  ASSERT_EQ(d.size(), 3u);
  for (const chip::bm::BmDescriptor& x : d) {
    EXPECT_EQ(x.chip_address, kVideo);
    EXPECT_EQ(x.count_word & 0x70000000u, LLD_BM_FILL);
  }
  EXPECT_EQ(d[2].count_word, 1808u | LLD_BM_FILL | LLD_BM_LAST);
}

TEST_F(BusMaster, ATransferThatRunsOrWaitsCannotBeSubmittedAgain) {
  PageBuffer a(4096), b(4096);
  vyrhw_bm_req ta{}, tb{};
  ASSERT_NO_FATAL_FAILURE(queue_two(a, b, &ta, &tb));
  EXPECT_EQ(submit(fd_, ta, 3, 0), -1) << "active";
  EXPECT_EQ(submit(fd_, tb, 3, 0), -1) << "queued";
  vyrhw_bm_req unknown = ta;
  unknown.handle = 0x7777;
  EXPECT_EQ(submit(fd_, unknown, 3, 0), -1);
  run_engine();
  run_engine();
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.caller_word0, 1u);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.caller_word0, 2u) << "the queue ran in order";
}

// A cancel takes the caller's transfer off the list that holds it (here
// the completed one, its report not yet taken) back to the idle list: its
// completion is not reported, and it can be submitted again. An unknown
// handle answers the failure.
TEST_F(BusMaster, ACancelledTransferIsIdleAgainWithoutItsReport) {
  PageBuffer a(4096), b(4096);
  vyrhw_bm_req ta{}, tb{};
  ASSERT_NO_FATAL_FAILURE(queue_two(a, b, &ta, &tb));
  run_engine();
  run_engine();
  ASSERT_EQ(chip::bm::lists_done(), 2u);
  vyrhw_bm_req unknown = ta;
  unknown.handle = 0x7777;
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_CANCEL, &unknown), -1);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_CANCEL, &ta), 0);
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.caller_word0, 2u) << "the cancelled transfer's report is gone";
  a.fill(5, 4096);
  ASSERT_EQ(submit(fd_, ta, 3, 0), 0) << "idle again";
  run_engine();
  EXPECT_EQ(chip::bm::lists_done(), 3u);
  EXPECT_TRUE(video_holds(kVideo, a.bytes, 4096));
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.caller_word0, 3u);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_CLOSE, &ta), 0);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_CANCEL, &ta), -1) << "a closed transfer";
}

TEST_F(BusMaster, ANoReportSubmitWhileBusyAnswersZeroAndARunReportsNothing) {
  init(fd_);
  PageBuffer a(4096), b(4096);
  vyrhw_bm_req ta = transfer(a.bytes, 4096, kVideo), tb = transfer(b.bytes, 4096, kVideo + 4096, VYRHW_BM_NO_REPORT);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &ta), 0);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &tb), 0);
  ASSERT_EQ(submit(fd_, ta, 1, 0), 0);
  EXPECT_EQ(submit(fd_, tb, 2, 0), -1) << "the engine is busy";
  run_engine();
  EXPECT_EQ(chip::bm::lists_done(), 1u) << "tb stayed idle";
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.caller_word0, 1u);
  b.fill(9, 4096);
  ASSERT_EQ(submit(fd_, tb, 2, 0), 0) << "a free engine runs it";
  run_engine();
  EXPECT_EQ(chip::bm::lists_done(), 2u);
  EXPECT_TRUE(video_holds(kVideo + 4096, b.bytes, 4096));
  ASSERT_EQ(submit(fd_, ta, 3, 0), 0);
  run_engine();
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_EQ(done.caller_word0, 3u) << "tb's run left no completion before it";
}

TEST_F(BusMaster, AContiguousBlockGoesByItsBusAddress) {
  init(fd_);
  vyrhw_mem_req block = {8192, 0, 0};
  ASSERT_NE(kio(fd_, VYRHWIOC_MEM_ALLOC, &block), -1);
  uint8_t* user = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block.address));
  for (int i = 0; i < 8192; ++i) user[i] = static_cast<uint8_t>(i * 7);
  vyrhw_bm_req t = transfer(user, 8192, kVideo, VYRHW_BM_CONTIGUOUS);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &t), 0);
  ASSERT_EQ(submit(fd_, t, 0, 0), 0);
  run_engine();
  std::vector<chip::bm::BmDescriptor> d = last_list();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].bus_address, block.bus_address);
  EXPECT_EQ(d[1].bus_address, block.bus_address + 4096);
  EXPECT_TRUE(video_holds(kVideo, user, 8192));
  vyrhw_bm_req too_long = transfer(user, 3 * 4096, kVideo, VYRHW_BM_CONTIGUOUS);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &too_long), -1) << "longer than the block";
}

// A contiguous block that open transfers go through is the engine's until the
// last of them closes: its owner's free is refused as busy, the block stays
// mapped and reached; then the free works and every page is back.
TEST_F(BusMaster, AContiguousBlockIsNotFreedUnderItsOpenTransfers) {
  init(fd_);
  const uint32_t free_pages = hk_nr_free_pages();
  vyrhw_mem_req block = {8192, 0, 0};
  ASSERT_NE(kio(fd_, VYRHWIOC_MEM_ALLOC, &block), -1);
  uint8_t* user = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block.address));
  vyrhw_bm_req t1 = transfer(user, 8192, kVideo, VYRHW_BM_CONTIGUOUS);
  vyrhw_bm_req t2 = transfer(user, 4096, kVideo + 0x100000, VYRHW_BM_CONTIGUOUS);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &t1), 0);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &t2), 0);
  vyrhw_mem_req freeing = {0, block.address, 0};
  ASSERT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), VYRHW_EBUSY) << "two transfers use it";

  for (int i = 0; i < 8192; ++i) user[i] = static_cast<uint8_t>(i * 5 + 3);
  ASSERT_EQ(submit(fd_, t1, 1, 0), 0);
  run_engine();
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  EXPECT_TRUE(video_holds(kVideo, user, 8192)) << "the engine read the block its owner kept";

  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_CLOSE, &t1), 0);
  EXPECT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), VYRHW_EBUSY) << "t2 still uses it";
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_CLOSE, &t2), 0);
  EXPECT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), static_cast<int>(block.address));
  EXPECT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), -1) << "gone: unknown, not busy";
  EXPECT_EQ(hk_nr_free_pages(), free_pages) << "the block and both descriptor lists went back";
}

// A buffer given by bus address takes no page of the process window, so its
// close gives none back, even when the buffer lies where the window puts
// another transfer's page: that transfer keeps its page and still reads its
// own bytes.
TEST_F(BusMaster, ABusAddressTransferLeavesAnotherTransfersWindowPage) {
  init(fd_);
  PageBuffer a(4096);
  a.fill(0x21, 4096);
  vyrhw_bm_req ta = transfer(a.bytes, 4096, kVideo);
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &ta), 0);
  ASSERT_EQ(submit(fd_, ta, 1, 0), 0);
  run_engine();
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  const uint32_t page = last_list().at(0).bus_address;
  ASSERT_GE(page, chip::kProcessWindowBus);
  ASSERT_LT(page, chip::kProcessWindowBus + chip::kProcessWindowPages * 4096u);

  // A buffer of this process at that very address, given by bus address.
  void* at = mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(page)), 4096, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(word(at), page) << "the address of a's window page is free in this process";
  vyrhw_bm_req tb = transfer(at, 4096, kVideo + 4096, VYRHW_BM_BUS_ADDRESS);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &tb), 0);
  EXPECT_EQ(chip::dma_process_pages_mapped(), 1u) << "b takes no page";
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_CLOSE, &tb), 0);
  munmap(at, 4096);
  EXPECT_EQ(chip::dma_process_pages_mapped(), 1u) << "a's page outlives b's close";

  a.fill(0x47, 4096);
  ASSERT_EQ(submit(fd_, ta, 2, 0), 0);
  run_engine();
  EXPECT_TRUE(video_holds(kVideo, a.bytes, 4096)) << "a still reads its own page";
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_CLOSE, &ta), 0);
  EXPECT_EQ(chip::dma_process_pages_mapped(), 0u);
}

TEST_F(BusMaster, TwoDimensionalLinesAndNewWindows) {
  init(fd_);
  PageBuffer buf(3 * 4096);
  buf.fill(3, 3 * 4096);
  vyrhw_bm_req t = transfer(buf.bytes, 3 * 4096, kVideo, VYRHW_BM_2D);
  t.lines = 3;
  t.line_bytes = 100;
  t.chip_pitch = 256;
  t.memory_pitch = 4096;
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &t), 0);
  ASSERT_EQ(submit(fd_, t, 0, 0), 0);
  run_engine();
  std::vector<chip::bm::BmDescriptor> d = last_list();
  ASSERT_EQ(d.size(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(d[k].chip_address, kVideo + 256 * k);
    EXPECT_EQ(d[k].count_word & 0xFFFFu, 100u);
    EXPECT_TRUE(video_holds(kVideo + 256 * k, buf.bytes + 4096 * k, 100)) << k;
  }
  EXPECT_EQ(d[2].count_word, 100u | LLD_BM_LAST);
  vyrhw_bm_req done{};
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);

  // A window inside the locked buffer, as one dimension.
  vyrhw_bm_req w = t;
  w.flags = 0;
  w.buffer = word(buf.bytes + 4096 + 50);
  w.length = 200;
  w.chip_address = kVideo + 0x10000;
  ASSERT_EQ(submit(fd_, w, 0, 0), 0);
  run_engine();
  d = last_list();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].count_word, 200u | LLD_BM_LAST);
  EXPECT_TRUE(video_holds(kVideo + 0x10000, buf.bytes + 4096 + 50, 200));
  ASSERT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), 0);
  // Windows outside the buffer and other flag changes are refused.
  vyrhw_bm_req outside = w;
  outside.length = 3 * 4096;
  EXPECT_EQ(submit(fd_, outside, 0, 0), -1);
  vyrhw_bm_req other_flags = w;
  other_flags.flags = VYRHW_BM_BUS_ADDRESS;
  EXPECT_EQ(submit(fd_, other_flags, 0, 0), -1);
  // Geometries that do not fit are refused at open.
  vyrhw_bm_req bad = t;
  bad.line_bytes = 4097;  // the last line would end past the buffer
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &bad), -1);
  bad = t;
  bad.lines = 2;  // 2 lines of 4096 do not cover the length
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &bad), -1);
  bad = transfer(buf.bytes, 0, kVideo);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &bad), -1) << "no length";
  bad = transfer(reinterpret_cast<void*>(0xFFFFF000u), 0x2000, kVideo);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &bad), -1) << "a window that wraps";
  bad = transfer(buf.bytes, 0x2000, 0xFFFFF000u);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &bad), -1) << "chip-side addresses that wrap";
  bad = t;
  bad.chip_pitch = 0x80000000u;
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_OPEN, &bad), -1) << "2-D lines that wrap on the chip side";
}

TEST_F(BusMaster, InitCountsUsersAndTheLastTerminateEnds) {
  vyrhw_bm_req r{};
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_TERMINATE, &r), -1) << "nothing to terminate";
  init(fd_);
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x10000u, 0x10000u);
  init(fd_);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_TERMINATE, &r), -1) << "another user is left";
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x10000u, 0x10000u);
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_TERMINATE, &r), 0);
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x10000u, 0u);
  EXPECT_TRUE(hk_irq_registered(65)) << "the module keeps its lines";
  vyrhw_bm_req done{};
  EXPECT_EQ(kio(fd_, VYRHWIOC_BM_WAIT, &done), -EAGAIN) << "no transfers: no bus-master client";
}

// Two processes whose buffers sit at the same address: the completion of
// the first process's transfer starts the second's from the interrupt, in a
// third process, and the engine still reads the second process's own bytes.
TEST_F(BusMaster, TheQueueRunsTransfersOfOtherProcessesFromTheirOwnMemory) {
  PageBuffer shared_address(8192);
  auto client = [&](uint8_t seed, uint32_t chip_address) {
    return [&, seed, chip_address](bustest::Forked& self) {
      int fd = bustest::open_device();
      vyrhw_bm_req r{};
      if (kio(fd, VYRHWIOC_BM_INIT, &r) != 0) return 1;
      shared_address.fill(seed, 8192);
      vyrhw_bm_req t = transfer(shared_address.bytes, 8192, chip_address);
      if (kio(fd, VYRHWIOC_BM_OPEN, &t) != 0) return 2;
      self.receive_or(0);
      if (submit(fd, t, seed, chip_address) != 0) return 3;
      self.send(1);
      vyrhw_bm_req done{};
      if (kio(fd, VYRHWIOC_BM_WAIT, &done) != 0) return 4;
      if (done.caller_word0 != seed || done.caller_word1 != chip_address) return 5;
      return 0;
    };
  };
  bustest::Forked a(client(0xA0, kVideo)), b(client(0xB0, kVideo + 0x100000));
  a.send(1);
  ASSERT_EQ(a.receive_or(0), 1u);
  EXPECT_TRUE(chip::bm::busy()) << "a's transfer runs";
  b.send(1);
  ASSERT_EQ(b.receive_or(0), 1u) << "b's waits in the queue";
  EXPECT_TRUE(bustest::advance_while([&] { return !(a.exited() && b.exited()); }, bustest::kMs));
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  EXPECT_EQ(chip::bm::lists_done(), 2u);
  PageBuffer expect(8192);
  expect.fill(0xA0, 8192);
  EXPECT_TRUE(video_holds(kVideo, expect.bytes, 8192));
  expect.fill(0xB0, 8192);
  EXPECT_TRUE(video_holds(kVideo + 0x100000, expect.bytes, 8192));
}

TEST_F(BusMaster, ADyingClientsTransfersCloseAndTheOthersGoOn) {
  PageBuffer buf(8192);
  bustest::Forked dying([&](bustest::Forked& self) {
    int fd = bustest::open_device();
    vyrhw_bm_req r{};
    kio(fd, VYRHWIOC_BM_INIT, &r);
    vyrhw_bm_req t1 = transfer(buf.bytes, 4096, kVideo), t2 = transfer(buf.bytes + 4096, 4096, kVideo + 4096);
    if (kio(fd, VYRHWIOC_BM_OPEN, &t1) != 0 || kio(fd, VYRHWIOC_BM_OPEN, &t2) != 0) return 1;
    if (submit(fd, t1, 1, 0) != 0) return 2;
    self.send(1);
    self.receive_or(0);
    return 0;  // dies with t1 running and t2 idle
  });
  ASSERT_EQ(dying.receive_or(0), 1u);
  bustest::Forked going_on([&](bustest::Forked& self) {
    int fd = bustest::open_device();
    vyrhw_bm_req r{};
    kio(fd, VYRHWIOC_BM_INIT, &r);
    buf.fill(0x33, 4096);
    vyrhw_bm_req t = transfer(buf.bytes, 4096, kVideo + 0x200000);
    if (kio(fd, VYRHWIOC_BM_OPEN, &t) != 0 || submit(fd, t, 7, 8) != 0) return 1;
    self.send(1);
    vyrhw_bm_req done{};
    if (kio(fd, VYRHWIOC_BM_WAIT, &done) != 0 || done.caller_word0 != 7) return 2;
    return 0;
  });
  ASSERT_EQ(going_on.receive_or(0), 1u);
  dying.send(1);
  EXPECT_EQ(dying.wait(), 0);
  // The release of the dying client waits for the engine, which the clock moves.
  bustest::advance_until_done([] { hk_reap_dead_processes(); }, bustest::kMs);
  EXPECT_TRUE(bustest::advance_while([&] { return !going_on.exited(); }, bustest::kMs));
  EXPECT_EQ(going_on.wait(), 0);
  EXPECT_EQ(chip::bm::lists_done(), 2u) << "the dying client's running list, then the other's";
  PageBuffer expect(4096);
  expect.fill(0x33, 4096);
  EXPECT_TRUE(video_holds(kVideo + 0x200000, expect.bytes, 4096));
  hk_reap_dead_processes();
  EXPECT_EQ(chip::dma_process_pages_mapped(), 0u) << "every page of both clients given back";
}

}  // namespace
