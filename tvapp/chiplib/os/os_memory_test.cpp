// Memory services from the user side: heap alignment, named blocks of the
// driver and System V segments shared with a forked process, the contiguous
// pool, and video memory through the device node (allocation, sharing with
// another process, freeing, the dump, reclaim and exhaustion).
#include "tvapp/chiplib/os/os_memory.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/fs/boardfs.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "platform/testing/child.h"

namespace {

// Tests the memory services on a test machine with the driver loaded, mostly through one fixture
// that boots the machine and the OS layer, starts video memory where a test needs it and takes
// everything down again. Sharing is tested with forked children, which report the step that failed
// as a number of its own. Results are checked through the user pointer, through the kernel's view
// of the same memory, and in the console text of the dump. The pool's limit and its absence are
// tested outside the fixture, because they depend on what else is set up.
constexpr uint32_t kVideo = 64u << 20;  // video memory of the default chip
// In MiB, as it is written to the register. 48 MiB is 0x03000000, and with the 4 MiB window the
// end is 0x03400000, the two offsets the dump test expects.
constexpr uint32_t kGuiStartMiB = 48;
constexpr uint32_t kGuiSize = 4u << 20;

vyrtest::MachineOptions verbose() {
  vyrtest::MachineOptions o;
  o.hwaccess_params = "debug=7";
  return o;
}

uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint8_t* ptr_of(uint32_t a) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(a)); }

class OsMemory : public ::testing::Test {
 protected:
  // The order counts: the OS layer starts only after the machine is up and the driver has loaded
  // with result 0.
  void boot(const vyrtest::MachineOptions& o = verbose()) {
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
    ASSERT_EQ(Os_Initialize(1), 1);
  }
  // Maps the video-memory aperture (the first `size` bytes of DRAM) and
  // starts the allocator over all of video memory.
  void start_video_memory(uint32_t size = kVideo) {
    // The size given here limits only what the process maps. The allocator below still manages all
    // of kVideo, so a smaller size lets a test receive a block outside the mapping.
    record_.apertures[kAperVideoMemory] = {0, size, kAperMemory, 0};
    VyrCore_ApertureAttach(&record_, nullptr);
    ASSERT_EQ(VyrCore_MapAperture(0, kAperVideoMemory), 1);
    base_ = static_cast<uint8_t*>(VyrCore_ProcessApertures(0)[kAperVideoMemory].AperBase);
    // Written before the allocator starts, because VyrCore_VideoMemInit is given the window's size
    // but not its start.
    chip::reg_poke(0x850, kGuiStartMiB);
    ASSERT_EQ(VyrCore_VideoMemInit(0, base_, kVideo, 1, kVideo, 0, kGuiSize), 0);
  }
  // Ends this process's use of video memory as a closing process does, so
  // blocks a test left allocated are not still counted as held by the next.
  void TearDown() override {
    // Runs first, while the device is still open, and the machine goes last because the steps
    // before it still use it. Tests that never started video memory come through here too, so the
    // answer is not checked.
    VyrCore_VideoMemProcessExit(0);
    VyrCore_UnmapApertures();
    VyrCore_ApertureAttach(nullptr, nullptr);
    Os_Initialize(0);
    m_.reset();
  }
  std::unique_ptr<vyrtest::TestMachine> m_;
  VyrChipRecord record_{};
  uint8_t* base_ = nullptr;
};

// ---- Heap ----

TEST(OsHeap, AlignedBlocksKeepTheirStartJustBelow) {
  // Alignments below 4 are raised to 4, 3 and 6 have two bits set, and 8192 is above
  // kOsMaxAlignment.
  struct Case {
    uint32_t alignment;
    uint32_t effective;  // 0: refused
  } cases[] = {{0, 4}, {2, 4}, {4, 4}, {16, 16}, {4096, 4096}, {3, 0}, {6, 0}, {8192, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alignment);
    void* p = VyrCore_MemAllocAligned(100, k.alignment);
    if (k.effective == 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(word_of(p) % k.effective, 0u);
    void* start = *(static_cast<void**>(p) - 1);
    EXPECT_GE(word_of(p) - word_of(start), 4u) << "at least one word in";
    // The limit is reached when malloc's address is already aligned: 0x1000 with alignment 16
    // gives 0x1010, a distance of 16, which uses up all the bytes added to the size.
    EXPECT_LE(word_of(p) - word_of(start), k.effective);
    std::memset(p, 0xA5, 100);  // the whole size is usable (the sanitizer checks)
    EXPECT_EQ(VyrCore_MemFreeAligned(p), 0);
  }
  EXPECT_EQ(VyrCore_MemFreeAligned(nullptr), 2);
  EXPECT_EQ(VyrCore_MemFree(nullptr), 2);
  void* plain = VyrCore_MemAlloc(10);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(VyrCore_MemFree(plain), 0);
}

// ---- Named shared memory of the driver ----

struct SharedCtx {
  uint32_t address;
};

int child_joins_named_block(void* p) {
  auto* ctx = static_cast<SharedCtx*>(p);
  // Comes before any request: the fork copied the parent's device state, and the requests below
  // are to be the child's own.
  Os_HostForgetDevice();
  int existed = 0;
  auto* words = static_cast<uint32_t*>(VyrCore_MemSharedAlloc("HWLFramex", 8192, &existed));
  if (!words) return 10;
  if (existed != 1) return 11;
  // Word 2047 is the last of the 8192 bytes, so both ends of the mapping are compared.
  if (words[0] != 0xC0FFEE01u || words[2047] != 0xC0FFEE02u) return 12;
  words[1] = 0x600DF00Du;
  ctx->address = word_of(words);
  return 0;  // ends with the device open: only its mapping goes
}

TEST_F(OsMemory, ANamedBlockIsZeroedByItsCreatorAndSharedWithAnotherProcess) {
  boot();
  // Starts as neither 0 nor 1, so the check below shows that the call wrote it.
  int existed = 7;
  auto* words = static_cast<uint32_t*>(VyrCore_MemSharedAlloc("HWLFramex", 8192, &existed));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(existed, 0);
  bool zero = true;
  for (int i = 0; i < 2048; ++i) zero = zero && words[i] == 0;
  EXPECT_TRUE(zero);
  words[0] = 0xC0FFEE01u;
  words[2047] = 0xC0FFEE02u;
  auto* ctx = static_cast<SharedCtx*>(hk_kmalloc(sizeof(SharedCtx)));
  ctx->address = 0;
  EXPECT_EQ(vyrtest::run_in_child(child_joins_named_block, ctx), 0);
  EXPECT_EQ(words[1], 0x600DF00Du) << "the child wrote into the same block";
  // The child ended without freeing its mapping, so its release is run here before the parent goes
  // on to free the block.
  hk_reap_dead_processes();
  hk_kfree(ctx);

  // The OS layer's own block is there too, counting this process.
  auto* oslib = static_cast<uint32_t*>(VyrCore_MemSharedAlloc(kOsLibMemName, kOsLibMemSize, &existed));
  ASSERT_NE(oslib, nullptr);
  EXPECT_EQ(existed, 1);
  EXPECT_EQ(oslib[0], 1u);

  EXPECT_EQ(VyrCore_MemSharedFree("HWLFramex", words + 1), 2) << "not the address of the mapping";
  EXPECT_EQ(VyrCore_MemSharedFree("HWLFramex", words), 0);
  EXPECT_EQ(VyrCore_MemSharedFree("HWLFramex", words), 2) << "already gone";
  EXPECT_EQ(VyrCore_MemSharedAlloc("SizeZero", 0, &existed), nullptr);
  // One character more than the 79 that fit beside the terminating NUL. The call refuses it before
  // any request is made.
  std::string long_name(80, 'n');
  EXPECT_EQ(VyrCore_MemSharedAlloc(long_name.c_str(), 64, &existed), nullptr) << "would be cut to another name";
}

// ---- System V shared memory ----

int child_attaches_segment(void*) {
  int existed = 0;
  auto* words = static_cast<uint32_t*>(Os_SharedMemAlloc("TestSegment", 4096, &existed));
  if (!words) return 10;
  if (existed != 1) return 11;  // the parent still has it attached
  if (words[0] != 0x5E6E0001u) return 12;
  words[1] = 0x5E6E0002u;
  Os_SharedMemDetach(words);
  return 0;
}

TEST_F(OsMemory, ASystemVSegmentIsSharedByKeyFileAndOpenToItsOwnerOnly) {
  boot();
  int existed = 7;
  auto* words = static_cast<uint32_t*>(Os_SharedMemAlloc("TestSegment", 4096, &existed));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(existed, 0);
  EXPECT_TRUE(bfs::exists("/var/tmp/vyrcore/TestSegment"));
  // Size 0 and no flags only look the segment up; a missing one would give an error and not be
  // created.
  int id = shmget(static_cast<key_t>(Os_MakeKey("TestSegment", 1)), 0, 0);
  ASSERT_GE(id, 0);
  shmid_ds st;
  ASSERT_EQ(shmctl(id, IPC_STAT, &st), 0);
  // The mask drops the status bits that the system keeps in the same field as the permissions.
  EXPECT_EQ(st.shm_perm.mode & 0777, 0600u);
  EXPECT_EQ(words[0], 0u);
  words[0] = 0x5E6E0001u;
  EXPECT_EQ(vyrtest::run_in_child(child_attaches_segment, nullptr), 0);
  EXPECT_EQ(words[1], 0x5E6E0002u);
  EXPECT_EQ(Os_SharedMemDetach(words), 0);
  EXPECT_EQ(Os_SharedMemDetach(nullptr), 2);
  // Detaching does not remove a segment. Left in the system, it could be found by a later run,
  // whose check for a zero first word would then fail.
  shmctl(id, IPC_RMID, nullptr);

  ostest::ConsoleCapture console;
  // The slash makes Os_MakeKey answer -1, so the call ends before shmget.
  EXPECT_EQ(Os_SharedMemAlloc("bad/name", 64, &existed), nullptr);
  EXPECT_TRUE(console.contains("\n\rMemSharedAlloc: Can not generate key."));
}

// ---- Contiguous pool ----

TEST_F(OsMemory, ContiguousBlocksTranslateAndAliasTheKernelView) {
  boot();
  uint32_t phys = 0;
  uint32_t a = Os_PhysMemAlloc(5000, &phys);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(phys % 8192, 0u) << "two pages, naturally placed";
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(ptr_of(a)), 0x4F4C4548u) << "the driver's marker word";
  ptr_of(a)[4999] = 0x77;
  // Reads the byte back through the bus address, which shows that phys and the user address name
  // the same memory.
  const uint8_t* kernel = chip::kernel_view(phys, 8192);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel[4999], 0x77);
  // The end is judged by the 5000 bytes asked for, not by the two pages behind them, so a + 5000
  // already gives 0.
  struct Case {
    uint32_t address, physical;
  } cases[] = {{a, phys}, {a + 4999, phys + 4999}, {a + 5000, 0}, {a - 1, 0}};
  for (const Case& k : cases) EXPECT_EQ(Os_PhysMemToPhys(k.address), k.physical) << std::hex << k.address;
  EXPECT_EQ(Os_PhysMemAlloc(0, &phys), 0u);
  // An address inside the block translates but does not free it; only the start does.
  EXPECT_EQ(Os_PhysMemFree(a + 4), 2);
  EXPECT_EQ(Os_PhysMemFree(a), 0);
  EXPECT_EQ(Os_PhysMemFree(a), 2);
  EXPECT_EQ(Os_PhysMemToPhys(a), 0u);
}

TEST(OsMemoryPool, The257thContiguousBlockIsRefusedWithoutAskingTheDriver) {
  // The pool alone, without the rest of the OS layer: the host kernel keeps
  // 256 mappings in all, so no other mapping may take one of them.
  vyrtest::TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  ASSERT_GE(Os_OpenDevice(0), 0);
  ASSERT_EQ(Os_PhysMemPoolCreate(), 1);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < kOsPhysPoolEntries; ++i) {
    uint32_t a = Os_PhysMemAlloc(16, nullptr);
    EXPECT_NE(a, 0u) << i;
    if (!a) break;
    blocks.push_back(a);
  }
  // Emptied after the 256 good allocations, so that a match below could come only from the refused
  // call.
  hk_log_clear();
  EXPECT_EQ(Os_PhysMemAlloc(16, nullptr), 0u);
  EXPECT_FALSE(hk_log_contains("VYRHWIOC_MEM_ALLOC")) << "no request reached the driver";
  for (uint32_t a : blocks) EXPECT_EQ(Os_PhysMemFree(a), 0);
  // Shows that freeing clears the entries for reuse, not only the driver's blocks.
  uint32_t again = Os_PhysMemAlloc(16, nullptr);
  EXPECT_NE(again, 0u) << "free entries again";
  Os_PhysMemFree(again);
  EXPECT_EQ(Os_PhysMemPoolDestroy(), 1);
  Os_Initialize(0);  // closes the device
}

// Needs no machine, because both calls return on the missing mutex before they reach the device.
// phys starts at 1 to show that a refused call still sets it to 0.
TEST(OsMemoryPool, WithoutThePoolNothingIsAllocated) {
  uint32_t phys = 1;
  EXPECT_EQ(Os_PhysMemAlloc(16, &phys), 0u);
  EXPECT_EQ(phys, 0u);
  EXPECT_EQ(Os_PhysMemFree(0x1000), 2);
}

// ---- Video memory through the device ----

TEST_F(OsMemory, VideoMemoryIsRefusedBeforeItsStartAndForOtherChannels) {
  boot();
  uint32_t channel = 1, offset = 0;
  // No aperture base is stored yet, so the call returns before it sends a request.
  EXPECT_EQ(VyrCore_VideoMemAlloc(0, &channel, 64, 4, &offset, 3), nullptr) << "not started";
  start_video_memory();
  ostest::ConsoleCapture console;
  struct Case {
    uint32_t channel;
    bool granted;
  } cases[] = {{1, true}, {18, true}, {33, true}, {2, false}, {0x12345, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.channel);
    // Set again for each case, because a granted call overwrites it with 1.
    channel = k.channel;
    void* p = VyrCore_VideoMemAlloc(0, &channel, 64, 4, &offset, 3);
    EXPECT_EQ(p != nullptr, k.granted);
    if (p) {
      EXPECT_EQ(channel, 1u);
      EXPECT_EQ(p, base_ + offset);
      EXPECT_EQ(VyrCore_VideoMemFree(0, p), 0);
    }
  }
  EXPECT_TRUE(console.contains("\nHardware does not support CHAN_1\n"));
}

// Shared by parent and child. The parent supplies its block's offset and the two pipes, and the
// child fills in the offsets of its own blocks. The pipes hold the child alive while the parent
// dumps the table.
struct VidCtx {
  uint32_t parent_offset;
  uint32_t child_offsets[2];
  int done[2];  // the child reports its work done, then waits
  int go[2];    // until the parent closes this
};

int child_shares_and_allocates(VidCtx* ctx) {
  Os_HostForgetDevice();
  uint8_t* shared = static_cast<uint8_t*>(VyrCore_VideoMemShare(0, ctx->parent_offset));
  if (!shared) return 10;
  if (shared[0] != 0x3C) return 11;  // the parent's bytes
  shared[1] = 0x4D;
  for (uint32_t& o : ctx->child_offsets) {
    uint32_t channel = 1;
    if (!VyrCore_VideoMemAlloc(0, &channel, 0x2000, 0x1000, &o, 3)) return 12;
  }
  return 0;  // ends without freeing anything
}

TEST_F(OsMemory, VideoMemoryHeldByTheProcessUntilFreed) {
  boot();
  start_video_memory();
  uint32_t channel = 1, offset = 0;
  void* p = VyrCore_VideoMemAlloc(0, &channel, 0x2000, 0x1000, &offset, 3);
  ASSERT_NE(p, nullptr);
  struct Case {
    uint32_t from, size;
    int held;
  };
  // Case{0x1000, 0x1001} ends one byte past the block. For a block at offset 0 the end of the last
  // case wraps to 0x1000, inside the block, so a test that added offset and size would wrongly
  // accept it.
  for (const Case& c : {Case{0, 0x2000, 1}, Case{0x1000, 0x1000, 1}, Case{0x1000, 0x1001, 0}, Case{0, 0, 0},
                        Case{0x2000, 1, 0}, Case{0xFFFFF000u, 0x2000, 0}}) {
    EXPECT_EQ(VyrCore_VideoMemHeld(0, offset + c.from, c.size), c.held) << std::hex << c.from << " " << c.size;
  }
  ASSERT_EQ(VyrCore_VideoMemFree(0, p), 0);
  EXPECT_EQ(VyrCore_VideoMemHeld(0, offset, 0x2000), 0) << "freed";
}

TEST_F(OsMemory, VideoMemorySharedWithAnotherProcessFreedAndDumped) {
  boot();
  start_video_memory();
  // The odd starting offset shows that the call writes it, and channel 33 takes the path that is
  // answered from channel 1.
  uint32_t channel = 33, offset = 0xFFFF;
  auto* block = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, 0x1000, 0x1000, &offset, 3));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(offset, 0u);
  block[0] = 0x3C;
  EXPECT_EQ(vyr_dev.fb_base[offset], 0x3C) << "the user mapping and the kernel's view alias";

  // Taken from the kernel's heap so that both processes see the same record. A local would be
  // copied by the fork, and the child's offsets would never reach the parent.
  auto* ctx = static_cast<VidCtx*>(hk_kmalloc(sizeof(VidCtx)));
  *ctx = {offset, {0, 0}, {-1, -1}, {-1, -1}};
  ASSERT_EQ(pipe(ctx->done), 0);
  ASSERT_EQ(pipe(ctx->go), 0);
  pid_t child = vyrtest::start_child([&]() -> int {
    // The child must close its copy of the write end, or its read of go would never see end of
    // file when the parent closes its own.
    close(ctx->go[1]);
    char c = static_cast<char>(child_shares_and_allocates(ctx));
    // The result goes through the pipe and not the exit code, since the child has to stay alive
    // after its work is done.
    if (write(ctx->done[1], &c, 1) != 1) _exit(1);
    // read answers 0 once the parent has closed its end. _exit leaves without running the cleanup
    // of the test program that the fork copied.
    _exit(read(ctx->go[0], &c, 1) == 0 ? 0 : 2);
  });
  close(ctx->go[0]);
  char work = -1;
  ASSERT_EQ(read(ctx->done[0], &work, 1), 1);
  EXPECT_EQ(work, 0);
  EXPECT_EQ(block[1], 0x4D);
  // While the child lives, its blocks are in the table.
  ostest::ConsoleCapture console;
  VyrCore_VideoMemDump(0);
  std::string before = console.text();
  // Closes the last write end, which ends the child's read and lets it exit. The first dump must
  // be taken before this.
  close(ctx->go[1]);
  EXPECT_EQ(vyrtest::wait_child(child), 0);
  close(ctx->done[0]);
  close(ctx->done[1]);
  // Copied before the record is freed, because the expected row below still needs the child's
  // offsets.
  VidCtx seen = *ctx;
  hk_kfree(ctx);
  hk_reap_dead_processes();  // unless the kernel's watcher was first
  console.clear();
  VyrCore_VideoMemDump(0);
  std::string after = console.text();

  char row[128];
  // Follows the dump's row format: start and allocation offset are expected to be equal, then the
  // length in hex and decimal, and one reference.
  std::snprintf(row, sizeof row, "\n%08x  %08x %08x (%08d)  %8d    %s", seen.child_offsets[0], seen.child_offsets[0],
                0x2000, 0x2000, 1, "<unknown>");
  EXPECT_NE(before.find(row), std::string::npos) << before;
  EXPECT_EQ(after.find(row), std::string::npos) << "the child's blocks went at its release";
  EXPECT_EQ(after.rfind("\nOffset    Aoffset  Length               References  ID string", 0), 0u) << after;
  EXPECT_NE(after.find("\n00000000  00000000 00001000 (00004096)         1    <unknown>"), std::string::npos)
      << "the parent's block stays, the child's share went with it\n"
      << after;
  EXPECT_NE(after.find("\n00001000  "), std::string::npos);
  // 64 MiB is 0x04000000; less the parent's 0x1000 bytes it leaves 0x03FFF000, or 67104768, in one
  // free row. The child's two blocks must have merged back for this to match.
  EXPECT_NE(after.find(" 03fff000 (67104768)         0    <free>"), std::string::npos) << after;
  EXPECT_NE(after.find("\nGUI Window Start offset = 03000000 \nGUI Window End   offset = 03400000 "),
            std::string::npos);
  EXPECT_NE(after.find("\nMax free block size is 0x03fff000 (67104768) bytes\n"), std::string::npos);

  console.clear();
  // The address lies inside the aperture, so the request reaches the driver and its own code 1
  // comes back, not the 2 for a request that was not made.
  EXPECT_EQ(VyrCore_VideoMemFree(0, block + 4), 1);
  EXPECT_TRUE(console.contains("\n** VideoMem free failed **\n"));
  EXPECT_EQ(VyrCore_VideoMemShare(0, 0x123), nullptr);
  EXPECT_TRUE(console.contains("\n** VideoMem share failed at offset 00000123 **\n"));
  EXPECT_EQ(VyrCore_VideoMemFree(0, block), 0);
  console.clear();
  VyrCore_VideoMemDump(0);
  EXPECT_NE(console.text().find("\nMax free block size is 0x04000000 (67108864) bytes\n"), std::string::npos)
      << "one free block again";
}

// Counts the dump's rows and checks that they cover video memory.
struct DumpSummary {
  int rows = 0;
  uint64_t covered = 0;
};
DumpSummary summarise(const std::string& dump) {
  DumpSummary s;
  size_t at = 0;
  while ((at = dump.find('\n', at)) != std::string::npos) {
    // For the last line the inner find gives npos, and the count is then still larger than what
    // remains, so substr takes the rest of the text.
    const std::string line = dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
    ++at;
    unsigned start = 0, aligned = 0, length = 0;
    // The heading, the window lines and the largest-block line do not begin with a hex number, so
    // they yield fewer than three values and are skipped.
    if (std::sscanf(line.c_str(), "%8x  %8x %8x (", &start, &aligned, &length) != 3) continue;
    s.covered += length;
    ++s.rows;
  }
  return s;
}

TEST_F(OsMemory, ExhaustionIsReportedAndLeavesAWholeTable) {
  boot();
  start_video_memory();
  ostest::ConsoleCapture console;
  std::vector<void*> blocks;
  // 64 only bounds the loop, which is meant to end at the first refusal. Ten blocks take 60 MiB,
  // and the 4 MiB left cannot hold another.
  for (int i = 0; i < 64; ++i) {
    uint32_t channel = 1, offset = 0;
    void* p = VyrCore_VideoMemAlloc(0, &channel, 6u << 20, 4, &offset, 3);
    if (!p) break;
    blocks.push_back(p);
  }
  EXPECT_EQ(blocks.size(), 10u) << "ten 6 MB blocks fit in 64 MB";
  EXPECT_TRUE(console.contains("\n** VideoMem allocation failed **\n"));
  EXPECT_TRUE(hk_log_contains("\n** VidMem Allocation Failed: Not enough memory. **"));
  console.clear();
  VyrCore_VideoMemDump(0);
  DumpSummary s = summarise(console.text());
  // Ten allocated rows and one free row of 4 MiB. The lengths must add up to all of video memory,
  // so the failed request lost nothing.
  EXPECT_EQ(s.rows, 11);
  EXPECT_EQ(s.covered, kVideo);
  for (void* p : blocks) EXPECT_EQ(VyrCore_VideoMemFree(0, p), 0);
  console.clear();
  VyrCore_VideoMemDump(0);
  // A single row shows that the freed neighbours were merged into one block again.
  EXPECT_EQ(summarise(console.text()).rows, 1);
}

TEST_F(OsMemory, ABlockOutsideTheMappedApertureIsRefusedAndGivenBack) {
  boot();
  start_video_memory(1u << 20);  // only the first MB is mapped
  ostest::ConsoleCapture console;
  uint32_t channel = 1, offset = 0;
  EXPECT_NE(VyrCore_VideoMemAlloc(0, &channel, 0x1000, 4, &offset, 3), nullptr) << "from the bottom: inside";
  // The window ends at 52 MiB, far above the 1 MiB mapped. The driver grants the block and the
  // user side turns it down, which is the path that has to free it again.
  EXPECT_EQ(VyrCore_VideoMemAlloc(0, &channel, 0x1000, 4, &offset, 2), nullptr) << "class 2 goes below the GUI end";
  EXPECT_TRUE(
      console.contains("\n** VideoMem allocation failed. Allocated memory outside of video memory aperture **\n"));
  console.clear();
  VyrCore_VideoMemDump(0);
  // One row is the first block and one the free rest; a block not given back would split the free
  // memory and add rows.
  EXPECT_EQ(summarise(console.text()).rows, 2) << "the refused block went back\n" << console.text();
  // Only the mapping goes. The allocator's base is still stored, so the next call gets as far as
  // the aperture size test.
  VyrCore_UnmapApertures();
  EXPECT_EQ(VyrCore_VideoMemAlloc(0, &channel, 0x1000, 4, &offset, 3), nullptr);
  EXPECT_TRUE(console.contains("\n** VideoMem allocation failed, Video memory aperture size = 0 **\n"));
}

}  // namespace
