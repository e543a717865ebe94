// The 2D library's life: the per-process count, the chip's displays and
// overlays by device id, the shared block created once and joined by a
// forked child without a second initialisation, and the query strings.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/graphics_testing.h"
#include "platform/testing/child.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::size_attributes;

// Tests the start and end of the 2D library in a process against the test board. They read the
// global record and the shared block directly and compare them with what the chip library reports,
// such as open counts and held video memory. Console output is captured around the first
// bclInitialize, because the line for an unknown chip shows how often the chip was really opened.
// The fork test runs a second process on the same shared block and brings its results back through
// a pipe and an exit code.
constexpr char kNewChip[] = "New Chip ID not handled yet in BCL!!! 4884\n";

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// CPU address of the start of video memory in this process; adding a buffer's offset gives the
// address its pointer must have.
uint8_t* video_base() { return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)); }

// Tests the same two fields, with the same marker, that bclDebugPrintDescriptors uses to call a
// slot free.
bool all_free(const BclSharedGlobal* s) {
  for (const BclSurfaceDescriptor& d : s->descriptors) {
    if (d.kindTag != 0xFFFFFF || d.id != 0xFFFFFF) return false;
  }
  return true;
}

using BclGlobalTest = GraphicsBoard;

TEST_F(BclGlobalTest, ASecondInitializeOnlyCountsAndTheLastTerminateReleasesEverything) {
  // Capture spans both calls, so a second opening of the chip would show as a second line.
  testing::internal::CaptureStdout();
  ASSERT_EQ(bclInitialize(), 0) << console_.text();
  BclGlobal* g = bclGetGlobal();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(bclInitialize(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(occurrences(out, kNewChip), 1u) << "the board's chip is not in the table; once per process: " << out;
  EXPECT_EQ(bclGetGlobal(), g) << "a second call only counts";
  EXPECT_EQ(g->refCount, 2u);

  // The chip: this process's chip-library context, one display and one
  // overlay for a chip the table does not know, the plane held besides.
  EXPECT_EQ(g->chipCount, 1u);
  ASSERT_NE(g->chips, nullptr);
  const BclChip* c = g->chips;
  EXPECT_EQ(c->chip, context_);
  EXPECT_EQ(c->displayCount, 1u);
  EXPECT_EQ(c->overlayCount, 1u);
  EXPECT_NE(c->plane, nullptr);
  ASSERT_NE(c->displays, nullptr);
  ASSERT_NE(c->overlays, nullptr);
  EXPECT_NE(c->displays[0], nullptr);
  EXPECT_NE(c->overlays[0], nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(record(HWL_OVL_GR0)->open_count, 2u) << "the plane and the overlay";
  EXPECT_EQ(g->factories[0], &bcl2dmCreateContext);
  EXPECT_EQ(g->factories[1], nullptr);
  EXPECT_NE(g->lock, 0u);

  // The shared block as its creator left it.
  BclSharedGlobal* s = g->shared;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(g->sharedContext, &s->pseudoContext);
  EXPECT_TRUE(all_free(s));
  EXPECT_EQ(s->deviceId, 0x4884u);
  EXPECT_EQ(s->planarMode, 0u);
  EXPECT_EQ(s->planarAlpha, 0u);
  EXPECT_EQ(s->tableLock, 0u);
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    // Checks the alignment that the creator asked of the video memory allocator.
    EXPECT_EQ(s->paletteOffset[i] % 128, 0u) << i;
    EXPECT_EQ(s->paletteLoaded[i], 0u);
    EXPECT_EQ(s->paletteCurrent[i], 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(g->paletteAddress[i]), video_base() + s->paletteOffset[i]) << i;
    // Compares each buffer with those before it, which covers every pair once.
    for (uint32_t j = 0; j < i; ++j) EXPECT_NE(s->paletteOffset[i], s->paletteOffset[j]);
    EXPECT_EQ(VyrCore_VideoMemHeld(0, s->paletteOffset[i], kBclPaletteBytes), 1) << i;
  }
  // Copied out now because the block is detached by the last bclTerminate, and s may not be read
  // after that.
  uint32_t palettes[kBclPaletteBuffers];
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) palettes[i] = s->paletteOffset[i];

  ASSERT_EQ(bclTerminate(), 0);
  // The first of two terminates only takes the count from 2 to 1, so the record must be the same
  // one and still usable.
  EXPECT_EQ(bclGetGlobal(), g);
  EXPECT_EQ(g->refCount, 1u);
  ASSERT_EQ(bclTerminate(), 0);
  EXPECT_EQ(bclGetGlobal(), nullptr);
  for (uint32_t offset : palettes) EXPECT_EQ(VyrCore_VideoMemHeld(0, offset, kBclPaletteBytes), 0) << "freed";
  // Both handles on the overlay are gone, the separate plane and overlays[0].
  EXPECT_EQ(record(HWL_OVL_GR0)->open_count, 0u);
  // The block went with its last process: the next attach makes it anew.
  int existed = -1;
  void* again = VyrCore_MemSharedAlloc(kBclSharedName, sizeof(BclSharedGlobal), &existed);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(existed, 0);
  // Detaches the block this check has just created, so that a later attach does not find it.
  EXPECT_EQ(VyrCore_MemSharedFree(kBclSharedName, again), 0);
}

TEST_F(BclGlobalTest, AForkedChildJoinsTheSharedBlockWithoutInitialisingItAgain) {
  testing::internal::CaptureStdout();
  library();
  const std::string parent_out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(occurrences(parent_out, kNewChip), 1u);
  BclSharedGlobal* s = bclGetGlobal()->shared;
  const uint32_t handle =
      new_bcl_surface(nullptr, graphicstest::colour_format(kBclArgb8888), size_attributes(16, 8, 1));
  ASSERT_EQ(handle, kBclSharedId) << "the first slot";
  // Leaves a mark in the shared block that initialise_shared would clear to 0. The child finding 1
  // there proves that it joined the block without setting it up again.
  ASSERT_EQ(bclSurfaceControl(handle, kBclCtlPlanarAlpha, 1), 0);
  ASSERT_EQ(s->planarAlpha, 1u);
  // Offsets are compared rather than addresses, since they mean the same in both processes.
  uint32_t offsets[kBclPaletteBuffers];
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) offsets[i] = s->paletteOffset[i];

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = vyrtest::start_child([&]() -> int {
    // The child's standard output goes into the pipe, so its console lines can be counted apart
    // from the parent's.
    dup2(out[1], 1);
    close(out[0]);
    // Holds the number of the last check that failed, as later failures overwrite earlier ones.
    // Codes 50 and 52 leave at once because nothing after them could run.
    int code = 0;
    // The child begins with a copy of the parent's library state and must drop it; otherwise
    // bclInitialize would find a global and only count.
    bcl2dmHostForget();
    HwlProcessContext* context = chiptest::open_chip_as_own_process();
    if (!context) _exit(50);
    if (bclInitialize() != 0 || bclInitialize() != 0) code = 51;
    BclGlobal* g = bclGetGlobal();
    BclSharedGlobal* mine = g ? g->shared : nullptr;
    if (!mine) _exit(52);
    if (mine->descriptors[0].id != handle || mine->descriptors[0].useCount != 1) code = 53;
    if (mine->planarAlpha != 1) code = 54;
    for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
      if (mine->paletteOffset[i] != offsets[i]) code = 55;
      if (reinterpret_cast<uint8_t*>(g->paletteAddress[i]) != video_base() + offsets[i]) code = 56;
    }
    uint32_t width = 0;
    // Asking for an attribute makes the child look the handle up, which imports the parent's
    // surface. That is why the use count is 1 before this call and 2 after it.
    if (bclGetSurfaceAttribute(handle, kBclWidth, &width) != 0 || width != 16) code = 57;
    if (mine->descriptors[0].useCount != 2) code = 58;  // imported here
    // Two calls balance the two initialises; the second gives the import back, which the parent
    // checks through the use count.
    bclTerminate();
    bclTerminate();
    if (HwlClose(context) != 0 && code == 0) code = 59;
    // _exit does not flush stdio buffers, so without this line the text could be lost before it
    // reached the pipe.
    std::fflush(stdout);
    _exit(code);
  });
  ASSERT_GE(pid, 0);
  // The parent must close its write end, or the read loop would never see the end of the pipe.
  close(out[1]);
  std::string child_out;
  char buffer[512];
  // The pipe is drained before the child is waited for, because a child blocked on a full pipe
  // would never exit.
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) child_out.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  ASSERT_EQ(vyrtest::wait_child(pid), 0) << child_out;
  EXPECT_EQ(occurrences(child_out, kNewChip), 1u) << "once in the child too: " << child_out;
  EXPECT_EQ(s->descriptors[0].id, handle);
  EXPECT_EQ(s->descriptors[0].useCount, 1u) << "the child's import went with its last terminate";
  uint32_t width = 0;
  EXPECT_EQ(bclGetSurfaceAttribute(handle, kBclWidth, &width), 0);
  EXPECT_EQ(width, 16u);
}

TEST_F(BclGlobalTest, TheDisplaysAndOverlaysFollowTheDeviceIdTable) {
  // The chip's device id as the core services report it, set for each case.
  CoreSharedData* core = VyrCore_GetCoreShared();
  ASSERT_NE(core, nullptr);
  const uint16_t board = core->chip[0].device_id;
  struct Case {
    uint16_t device;
    uint32_t planes;
    bool line;
  };
  // All eight ids of the table are here, plus two outside it: the board's own 0x4884 and 0x4872, a
  // neighbour of the known 0x4873. Unknown ids must fall back to one display and one overlay and
  // print the line.
  const Case cases[] = {
      {0x4855, 2, false}, {0x4865, 2, false}, {0x4873, 2, false}, {0x4886, 2, false}, {0x4845, 1, false},
      {0x486A, 1, false}, {0x486B, 1, false}, {0x487B, 1, false}, {0x4884, 1, true},  {0x4872, 1, true},
  };
  for (const Case& k : cases) {
    core->chip[0].device_id = k.device;
    testing::internal::CaptureStdout();
    ASSERT_EQ(bclInitialize(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The board's id is put back as soon as the library has read it; the checks below use what the
    // library stored.
    core->chip[0].device_id = board;
    char line[64];
    // The line is built for known ids too, where it must occur zero times.
    std::snprintf(line, sizeof line, "New Chip ID not handled yet in BCL!!! %x\n", k.device);
    EXPECT_EQ(occurrences(out, line), k.line ? 1u : 0u) << std::hex << k.device << ": " << out;
    const BclChip* c = bclGetGlobal()->chips;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->displayCount, k.planes) << std::hex << k.device;
    EXPECT_EQ(c->overlayCount, k.planes) << std::hex << k.device;
    for (uint32_t i = 0; i < c->displayCount; ++i) {
      EXPECT_NE(c->displays[i], nullptr) << i;
      EXPECT_NE(c->overlays[i], nullptr) << i;
    }
    EXPECT_EQ(bclGetGlobal()->shared->deviceId, k.device) << "stored by the block's creator";
    // Ends the library completely in each round, so that the next one opens the chip again and
    // creates a new block with the new id.
    ASSERT_EQ(bclTerminate(), 0);
  }
}

TEST_F(BclGlobalTest, TheQueryStringsAndTheDescriptorMap) {
  EXPECT_STREQ(bclQueryString(256), "Qmx");
  EXPECT_STREQ(bclQueryString(257),
               "BCL_RENDERER_COREMARKER BCL_RENDERER_VYR_2DM BCL_RENDERER_UGL BCL_RENDERER_VYR_TORNIK "
               "BCL_RENDERER_DIRECT BCL_RENDERER_VYR_PIXGRAND BCL_RENDERER_VIDEO");
  EXPECT_EQ(bclQueryString(258), nullptr);
  library();
  new_bcl_surface(nullptr, graphicstest::colour_format(kBclArgb8888), size_attributes(4, 4, 1));
  testing::internal::CaptureStdout();
  bclDebugPrintDescriptors();
  const std::string map = testing::internal::GetCapturedStdout();
  // One surface takes the first of 64 slots, leaving 63 free ones.
  EXPECT_EQ(map, "F" + std::string(63, 'O') + "\r");
}

TEST_F(BclGlobalTest, TheChipCountCheckSaysYowsaWhenTheListDisagrees) {
  EXPECT_EQ(bclDebugCountChips(), 0u) << "before the library";
  library();
  BclGlobal* g = bclGetGlobal();
  ASSERT_NE(g, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(bclDebugCountChips(), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the list holds the stored count";
  const uint32_t stored = g->chipCount;
  // Only the stored count is changed, so the function still returns the 1 it finds by walking the
  // list, and the mismatch shows in the output alone.
  g->chipCount = stored + 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(bclDebugCountChips(), 1u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "YOWSA\n");
  g->chipCount = stored;
}

}  // namespace
