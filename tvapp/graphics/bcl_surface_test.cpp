// Surfaces: private and shareable ones with their descriptors and
// attributes, composites and their views, a shareable surface found and
// imported by another process, destruction while bound elsewhere, the
// table's 64 slots, two processes taking slots at once, and caller memory.
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/graphics_testing.h"
#include "platform/testing/child.h"
#include "platform/testing/standin.h"

namespace {

// The heap allocation of this thread that fails: the n-th from when a test
// sets it (0: none fails). Other threads' allocations pass.
thread_local uint32_t t_heap_fails_at = 0;

}  // namespace

// Counts down in the calling thread and fails the allocation that brings the counter to 0. With 2
// set, the first call leaves 1 and passes, the second reaches 0 and returns null, and later calls
// pass again because 0 means off. A test can therefore read 0 afterwards as proof that the failing
// allocation was reached.
VYR_STANDIN(void*, VyrCore_MemAlloc, (uint32_t size)) {
  if (t_heap_fails_at != 0 && --t_heap_fails_at == 0) return nullptr;
  return VYR_REAL(VyrCore_MemAlloc)(size);
}

namespace {

using graphicstest::colour_format;
using graphicstest::GraphicsBoard;
using graphicstest::mixed_colour;
using graphicstest::Pipe;
using graphicstest::size_attributes;

using List = std::vector<uint32_t>;

uint8_t* video_base() { return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)); }

// The start value 0xDEAD matches none of the expected values, so a query that fails without
// writing does not pass for a real answer. The check inside is non-fatal, so the caller carries on
// with whatever came back.
uint32_t attribute(uint32_t surface, uint32_t code) {
  uint32_t v = 0xDEAD;
  EXPECT_EQ(bclGetSurfaceAttribute(surface, code, &v), 0) << std::hex << code;
  return v;
}

// The low 24 bits of a shared handle are its index in the table, so kBclSharedId | 17 gives
// descriptors[17]. Use it for shared handles: a private surface keeps its descriptor on the heap
// and has no slot here.
BclSurfaceDescriptor* slot(uint32_t handle) { return &bclGetGlobal()->shared->descriptors[handle & 0xFFFFFF]; }

// The product wraps modulo 2^32, the shift leaves its upper 24 bits as the colour, and the OR
// makes alpha 0xFF. The shift binds tighter than the OR, so alpha is not shifted away. For x 0, y
// 0, seed 1 the product is 0x9E3779B1 and the pixel 0xFF9E3779.
uint32_t pattern(uint32_t x, uint32_t y, uint32_t seed) {
  return 0xFF000000u | (x * 7 + y * 131 + seed) * 2654435761u >> 8;
}

class BclSurfaceTest : public GraphicsBoard {
 protected:
  // Makes a single-buffer ARGB surface. The pairs in more are handed to size_attributes together
  // with the size, so a test can add one attribute without spelling out the list. A refused
  // creation shows as handle 0.
  uint32_t argb(uint32_t width, uint32_t height, uint32_t shareable, BclContext* owner = nullptr,
                const List& more = {}) {
    return new_bcl_surface(owner, colour_format(kBclArgb8888), size_attributes(width, height, shareable, more));
  }
  // A slot counts as free when both its id and its kindTag read 0xFFFFFF, so a test that expects
  // 64 also proves that a destroy reset both fields. The count takes no lock and means something
  // only while no other process is changing the table.
  static uint32_t free_slots() {
    uint32_t n = 0;
    for (const BclSurfaceDescriptor& d : bclGetGlobal()->shared->descriptors)
      n += d.id == 0xFFFFFF && d.kindTag == 0xFFFFFF;
    return n;
  }
};

TEST_F(BclSurfaceTest, APrivateSurfaceLivesOnTheHeapAndItsPixelsInVideoMemory) {
  BclContext* c = new_context();
  const uint32_t s = argb(100, 50, 0, c);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(s & 0xFF000000u, kBclPrivateId) << std::hex << s;
  EXPECT_EQ(free_slots(), 64u) << "no slot of the shared table";
  EXPECT_EQ(attribute(s, kBclWidth), 100u);
  EXPECT_EQ(attribute(s, kBclHeight), 50u);
  // The pitch is in pixels, not bytes: 100 is rounded up to 112, the next multiple of 16. The held
  // range checked below is therefore 112 * 50 * 4 bytes rather than 100 * 50 * 4.
  EXPECT_EQ(attribute(s, kBclPitch), 112u);
  EXPECT_EQ(attribute(s, kBclFormat), 0x604u);
  EXPECT_EQ(attribute(s, kBclBuffers), 1u);
  EXPECT_EQ(attribute(s, kBclConfigWord), 0u);
  EXPECT_EQ(attribute(s, kBclDepthBits), 0u);
  uint32_t v = 0;
  // A colour surface has no depth format, and it answers that query with the same code as an
  // attribute number that does not exist.
  EXPECT_EQ(bclGetSurfaceAttribute(s, kBclDepthFormat, &v), 3073);
  EXPECT_EQ(bclGetSurfaceAttribute(s, 0x999, &v), 3073);
  // The offset, the bus address, the processor address and the surface pointer must all describe
  // one place: the processor's view is the aperture base plus the offset.
  const uint32_t offset = attribute(s, kBclVideoOffset);
  EXPECT_EQ(attribute(s, kBclBusAddress), offset);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(attribute(s, kBclCpuAddress)), video_base() + offset);
  EXPECT_EQ(bclGetSurfacePointer(s), video_base() + offset);
  EXPECT_EQ(VyrCore_VideoMemHeld(0, offset, 112 * 50 * 4), 1);
  const BclSurfaceObject* o = c->surfaces;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->handle, s);
  EXPECT_EQ(o->owner, c);
  EXPECT_EQ(c->allocHint, 65538u) << "colour buffers allocate with their hint";
  EXPECT_EQ(o->descriptor->useCount, 1u);
  EXPECT_EQ(o->descriptor->valid, 1u);
  EXPECT_EQ(o->descriptor->state, 0u);
  // A single surface carries this tag whether it is private or shareable. The buffers of a
  // composite carry the composite's id there instead.
  EXPECT_EQ(o->descriptor->kindTag, 0x1FFFFFFu);
  // Windows are 1 MiB each, so the index is the offset without its low 20 bits: an offset of
  // 0x345678 lies in window 3.
  EXPECT_EQ(o->descriptor->windowIndex, offset >> 20);
  EXPECT_EQ(o->descriptor->memoryKind, kBclVideoMemory);
  ASSERT_EQ(bclDestroySurface(s), 0);
  EXPECT_EQ(VyrCore_VideoMemHeld(0, offset, 1), 0) << "its pixel memory went";
  // The handle is unknown after the first destroy, so a second destroy and an attribute query both
  // answer 3080. The object o read above must not be touched from here on.
  EXPECT_EQ(bclDestroySurface(s), 3080);
  EXPECT_EQ(bclGetSurfaceAttribute(s, kBclWidth, &v), 3080);
}

// Two threads of a process, as the GUI's and the composition's: one makes and destroys surfaces of its own context
// while the other looks its own surface up (each lookup moving it to the front of its context's list, and that
// context to the front of the process's), over and over. The lists are walked and changed under one lock: no walk
// reads a record another thread freed (the sanitizers' look), and every lookup finds its surface.
TEST_F(BclSurfaceTest, ThreadsMakingAndLookingUpSurfacesAtOnceKeepTheListsWhole) {
  BclContext* gui = new_context();
  BclContext* composer = new_context();
  const uint32_t own = argb(16, 16, 0, composer);
  ASSERT_NE(own, 0u);
  uint32_t n = 0;
  BclConfig** configs = bclChooseFormat(colour_format(kBclArgb8888).data(), &n);
  ASSERT_NE(configs, nullptr);
  const List small = size_attributes(8, 8, 0);
  constexpr int kRounds = 1000;
  std::atomic<int> found{0}, made{0};
  std::thread maker([&] {
    for (int i = 0; i < kRounds; ++i) {
      uint32_t a = 0, b = 0;
      // The second surface is tried only if the first was made, and the count rises by two only if
      // both were. A single refusal thus leaves made short of kRounds * 2 and the test fails at
      // the end instead of inside the thread.
      if (bclCreateSurface(gui, configs[0], small.data(), &a) == 0 &&
          bclCreateSurface(gui, configs[0], small.data(), &b) == 0)
        made += 2;
      bclDestroySurface(a);
      bclDestroySurface(b);
    }
  });
  // There are four lookups for each round of the maker, so that the two loops overlap for as long
  // as possible. Each lookup must give width 16, the width of own and not the 8 of the maker's
  // surfaces.
  for (int i = 0; i < kRounds * 4; ++i) {
    uint32_t width = 0;
    if (bclGetSurfaceAttribute(own, kBclWidth, &width) == 0 && width == 16) ++found;
  }
  // The join has to come before bclDestroyFormat, because the maker still passes configs[0] to its
  // creates until it ends.
  maker.join();
  EXPECT_EQ(bclDestroyFormat(configs), 0);
  EXPECT_EQ(found.load(), kRounds * 4);
  EXPECT_EQ(made.load(), kRounds * 2);
  EXPECT_EQ(attribute(own, kBclWidth), 16u);
}

TEST_F(BclSurfaceTest, MemoryKindsAndTheAllocationChoices) {
  library();
  // Heap memory for a private surface; a shareable one may not have it.
  const uint32_t heap = argb(8, 4, 0, nullptr, {kBclMemoryKind, 0x3E00099});
  ASSERT_NE(heap, 0u);
  // Heap memory cannot be addressed by the engine, which shows as a bus address of all ones, while
  // the processor pointer is still there.
  EXPECT_EQ(attribute(heap, kBclBusAddress), 0xFFFFFFFFu);
  EXPECT_NE(bclGetSurfacePointer(heap), nullptr);
  int r = 0;
  EXPECT_EQ(
      new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(8, 4, 1, {kBclMemoryKind, 0x3E00099}), &r),
      0u);
  EXPECT_EQ(r, 3079);
  EXPECT_EQ(free_slots(), 64u) << "the refused one left no slot taken";
  // Without allocate-now there are no pixels.
  const uint32_t none = argb(8, 4, 1, nullptr, {kBclAllocateNow, 0});
  ASSERT_NE(none, 0u);
  EXPECT_EQ(bclGetSurfacePointer(none), nullptr);
  // The shareable surface still takes its slot without pixels; its descriptor just records a size
  // of 0.
  EXPECT_EQ(slot(none)->size, 0u);
  // Width and height are required.
  EXPECT_EQ(new_bcl_surface(nullptr, colour_format(kBclArgb8888), {kBclWidth, 8, kBclEnd}, &r), 0u);
  EXPECT_EQ(r, 3079);
  // The display buffer: video memory with the list's flags, stored in the context.
  BclContext* c = new_context();
  // The memory kind is the one that gave heap memory above, yet the surface lands in video memory:
  // asking for the display buffer outweighs it. The flags 18 from the list end up in the context.
  const uint32_t shown = argb(8, 4, 0, c, {kBclDisplayBuffer, 1, kBclMemoryKind, 0x3E00099, kBclAllocFlags, 18});
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(c->surfaces->descriptor->state, kBclStateDisplay);
  EXPECT_EQ(c->surfaces->descriptor->memoryKind, kBclVideoMemory);
  EXPECT_EQ(c->allocFlags, 18u);
  uint32_t n = 0, h = 0;
  EXPECT_EQ(bclCreateSurface(c, nullptr, size_attributes(8, 8, 0).data(), &h), 3083) << "no configuration";
  const BclConfig* table = bclGetConfigs(&n);
  EXPECT_EQ(bclCreateSurface(c, &table[12], size_attributes(8, 8, 0).data(), &h), 3083)
      << "an up-to entry is no configuration to create";
  // A zeroed context that the library did not create is answered with 3078, distinct from the 3083
  // that a bad configuration gets.
  BclContext stranger{};
  EXPECT_EQ(bclCreateSurface(&stranger, &table[23], size_attributes(8, 8, 0).data(), &h), 3078);
}

TEST_F(BclSurfaceTest, AShareableSurfaceTakesASlotOfTheSharedTable) {
  library();
  const uint32_t s = argb(40, 20, 1);
  // The table is empty at this point, so the surface gets index 0 and its handle is the bare
  // shared id.
  ASSERT_EQ(s, kBclSharedId | 0);
  BclSurfaceDescriptor* d = slot(s);
  EXPECT_EQ(d->id, s);
  EXPECT_EQ(d->kindTag, 0x1FFFFFFu);
  EXPECT_EQ(d->useCount, 1u);
  EXPECT_EQ(d->shareable, 1u);
  EXPECT_EQ(d->width, 40u);
  EXPECT_EQ(d->pitch, 48u);
  // The size follows from the pitch and not from the width: 48 * 20 * 4 is 3840 bytes, although
  // the surface is 40 pixels wide.
  EXPECT_EQ(d->size, 48u * 20 * 4);
  EXPECT_EQ(d->engine.offset, d->videoOffset);
  EXPECT_EQ(d->engine.pitch, 48u);
  EXPECT_EQ(d->engine.format, 6u);
  // The creator's own shareable surfaces are on the imported list too, not just those that came
  // from another process.
  ASSERT_NE(bclGetGlobal()->imported, nullptr);
  EXPECT_EQ(bclGetGlobal()->imported->handle, s) << "this process's shareable surfaces";
  const uint32_t t = argb(8, 8, 1);
  EXPECT_EQ(t, kBclSharedId | 1);
  ASSERT_EQ(bclDestroySurface(s), 0);
  // The descriptor lies in the shared table and outlives the surface, so d can still be read here.
  // Its two fields must hold the free mark, or the slot would never be given out again.
  EXPECT_EQ(d->id, 0xFFFFFFu);
  EXPECT_EQ(d->kindTag, 0xFFFFFFu);
  // Index 1 is still taken by t, so getting 0 shows that the search starts from the front of the
  // table and does not continue after the slot handed out last.
  EXPECT_EQ(argb(8, 8, 1), kBclSharedId | 0) << "the first free slot again";
}

TEST_F(BclSurfaceTest, ATwoBufferCompositeHasViewsAtDifferentOffsets) {
  BclContext* c = new_context();
  const uint32_t k = new_bcl_surface(c, mixed_colour(kBclArgb8888, 2), size_attributes(64, 32, 1));
  ASSERT_NE(k, 0u);
  EXPECT_EQ(attribute(k, kBclBuffers), 2u);
  EXPECT_EQ(attribute(k, kBclWidth), 64u);
  uint32_t v = 0;
  // Width is answered for the composite as a whole, but pitch and format belong to its separate
  // buffers and are refused here. The views taken below do answer them.
  EXPECT_EQ(bclGetSurfaceAttribute(k, kBclPitch, &v), 3073);
  EXPECT_EQ(bclGetSurfaceAttribute(k, kBclFormat, &v), 3073);
  EXPECT_EQ(bclGetSurfaceAttribute(k, kBclDepthFormat, &v), 3073) << "no 0x502 buffers";
  // The handle is the last buffer's; the composite took id 0 of the shared block.
  EXPECT_EQ(k, kBclSharedId | 1);
  // The composite's id is a number of its own, separate from the slots: it is marked 255 while in
  // use and 0 when free. Both buffers point back to it through their kindTag.
  EXPECT_EQ(bclGetGlobal()->shared->compositeInUse[0], 255);
  EXPECT_EQ(slot(kBclSharedId | 0)->kindTag, kBclSharedId | kBclTagColour);
  EXPECT_EQ(slot(kBclSharedId | 1)->kindTag, kBclSharedId | kBclTagColour);
  EXPECT_EQ(slot(kBclSharedId | 0)->bufferIndex, 0u);
  EXPECT_EQ(slot(kBclSharedId | 1)->state, kBclStateDrawn) << "colour buffer 1 is being drawn";
  // A view's handle is its buffer's handle with kBclViewId added, so v0 and v1 lead to slots 0 and
  // 1 without a slot of their own.
  const uint32_t v0 = bclGetSubSurface(c, k, kBclKindColour, 0);
  const uint32_t v1 = bclGetSubSurface(c, k, kBclKindColour, 1);
  EXPECT_EQ(v0, (kBclSharedId | 0) | kBclViewId);
  EXPECT_EQ(v1, (kBclSharedId | 1) | kBclViewId);
  EXPECT_EQ(bclGetSubSurface(c, k, kBclKindColour, 2), 0u) << "no third buffer";
  EXPECT_EQ(bclGetSubSurface(c, k, kBclKindDepth, 0), 0u) << "no 0x502 buffer";
  // In place of an index, kBclDisplayBuffer asks for the buffer in the display state. This
  // composite was made without one, so the answer is 0.
  EXPECT_EQ(bclGetSubSurface(c, k, kBclKindColour, kBclDisplayBuffer), 0u) << "no display buffer";
  EXPECT_NE(attribute(v0, kBclVideoOffset), attribute(v1, kBclVideoOffset));
  EXPECT_EQ(attribute(v0, kBclWidth), 64u);
  EXPECT_EQ(attribute(v1, kBclPitch), 64u);
  EXPECT_NE(bclGetGlobal()->sharedViews, nullptr) << "views of a shareable composite";
  const uint32_t single = argb(8, 8, 1, c);
  EXPECT_EQ(bclGetSubSurface(c, single, kBclKindColour, 0), 0u) << "a single surface has no views";
  // v0 is released by hand, and a second release finds nothing. v1 is left in place on purpose of
  // the check below, where destroying the composite has to remove it.
  EXPECT_EQ(bclReleaseSubSurface(c, v0), 0);
  EXPECT_EQ(bclReleaseSubSurface(c, v0), 3080);
  ASSERT_EQ(bclDestroySurface(k), 0);
  EXPECT_EQ(bclGetSurfaceAttribute(v1, kBclWidth, &v), 3080) << "the view went with its buffer";
  EXPECT_EQ(bclGetGlobal()->shared->compositeInUse[0], 0);
  // Three slots were taken, two by the composite and one by single. The composite gave both back,
  // so 63 are free.
  EXPECT_EQ(free_slots(), 63u);

  // A private composite with its display buffer, found by the display index.
  const uint32_t p =
      new_bcl_surface(c, mixed_colour(kBclArgb8888, 3), size_attributes(16, 8, 0, {kBclDisplayBuffer, 1}));
  ASSERT_NE(p, 0u);
  EXPECT_EQ(p & 0xFF000000u, kBclPrivateId);
  const uint32_t shown = bclGetSubSurface(c, p, kBclKindColour, kBclDisplayBuffer);
  ASSERT_NE(shown, 0u);
  // Private handles have the top bit set, so the value reads as negative when taken as signed.
  EXPECT_LT(static_cast<int32_t>(shown), 0) << "a private view's handle";
  // The view just made is at the head of the context's list. Its descriptor shows that the display
  // buffer of this composite is buffer 0.
  BclSurfaceObject* view = c->views;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->descriptor->bufferIndex, 0u);
  EXPECT_EQ(view->descriptor->state, kBclStateDisplay);
  EXPECT_EQ(attribute(p, kBclBuffers), 3u);
  ASSERT_EQ(bclDestroySurface(p), 0);
  EXPECT_EQ(c->views, nullptr) << "the process's views of its buffers went";
}

TEST_F(BclSurfaceTest, AFailedBufferDestroysTheWholeComposite) {
  library();
  // Two colour buffers and a 0x502 buffer whose group lacks its width.
  const List format{0x304, 1, 0x500, 0x501, 0x600, 0x604, 0x701, 2, 0x500, 0x502, kBclEnd};
  // The second group gives a height but no width. The width of the first group does not carry over
  // to it, so the third buffer is the one that fails, after two were made.
  const List attributes{0x500, 0x501, kBclWidth, 16, kBclHeight, 8, 0x500, 0x502, kBclHeight, 8, kBclEnd};
  uint32_t n = 0;
  BclConfig** configs = bclChooseFormat(format.data(), &n);
  ASSERT_EQ(n, 1u);
  // The start value 7 shows that a failed create writes 0 to the handle and does not merely leave
  // it alone.
  uint32_t h = 7;
  EXPECT_EQ(bclCreateSurface(nullptr, configs[0], attributes.data(), &h), 3079);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(free_slots(), 64u) << "both colour buffers went again";
  // Besides the slots, the composite's id and the entry on the imported list have to be undone as
  // well, or a later composite would find id 0 taken.
  EXPECT_EQ(bclGetGlobal()->shared->compositeInUse[0], 0);
  EXPECT_EQ(bclGetGlobal()->imported, nullptr);
  const List good{0x500, 0x501, kBclWidth, 16, kBclHeight, 8, 0x500, 0x502, kBclWidth, 16, kBclHeight, 8, kBclEnd};
  ASSERT_EQ(bclCreateSurface(nullptr, configs[0], good.data(), &h), 0);
  EXPECT_EQ(attribute(h, kBclBuffers), 3u);
  // The format list names no format for the 0x502 buffer, and it comes out as 0x803 with 16 bits.
  EXPECT_EQ(attribute(h, kBclDepthFormat), 0x803u);
  EXPECT_EQ(attribute(h, kBclDepthBits), 16u);
  EXPECT_EQ(slot(h)->kind, kBclKindDepth) << "the 0x502 buffer comes last";
  EXPECT_EQ(bclDestroyFormat(configs), 0);
}

TEST_F(BclSurfaceTest, AnotherProcessFindsAShareableSurfaceByItsHandleAndFillsIt) {
  library();
  const uint32_t s = argb(64, 16, 1);
  ASSERT_NE(s, 0u);
  const uint32_t offset = attribute(s, kBclVideoOffset);
  // The pipes put the two processes in step: the child reports on filled once the pixels are
  // written, and the parent reports on done once it has looked at them.
  Pipe filled, done;
  const pid_t pid = vyrtest::start_child([&]() -> int {
    int code = 0;
    HwlProcessContext* context = graphicstest::become_library_process();
    BclContext* c = nullptr;
    // A child leaves through _exit so that it does not run the exit handlers it inherited from the
    // parent's test program.
    if (!context || bclCreateContext(&c, BCL_RENDERER_VYR_2DM) != 0) _exit(70);
    uint32_t width = 0, got = 0;
    // No import call is needed: asking for an attribute by the handle brings the surface into this
    // process, which then has it at the head of its imported list and as a second use. A failed
    // check only records its code, so the child still goes through the exchange with the parent.
    if (bclGetSurfaceAttribute(s, kBclWidth, &width) != 0 || width != 64) code = 71;
    if (bclGetSurfaceAttribute(s, kBclVideoOffset, &got) != 0 || got != offset) code = 72;
    if (bclGetGlobal()->imported == nullptr || bclGetGlobal()->imported->handle != s) code = 73;
    if (slot(s)->useCount != 2) code = 74;
    // The processor writes the pattern, the engine fills a band over it.
    auto* p = static_cast<uint32_t*>(bclGetSurfacePointer(s));
    if (p != reinterpret_cast<uint32_t*>(video_base() + offset)) code = 75;
    for (uint32_t y = 0; p && y < 16; ++y) {
      // The index uses 64 as the row length, which is right because a width of 64 is already a
      // multiple of 16 and equals the pitch.
      for (uint32_t x = 0; x < 64; ++x) p[y * 64 + x] = pattern(x, y, 5);
    }
    if (bclBindSurface(c, s, kBclBindDraw, 0) != 0) code = 76;
    Bcl2dmContext* e = bcl2dmContextOf(c);
    bcl2dmSetFillColor(e->engine, 0xFF00FF00);
    // The band covers the full width of rows 4 and 5, the two rows in which the parent expects
    // green.
    const Bcl2dmRect band{0, 4, 64, 2};
    // The fill has to be finished, not just queued, before filled.say() lets the parent read the
    // pixels.
    if (bcl2dmFillRect(e->engine, &band, 0) != 0 || bcl2dmFinish(e->engine) != 0) code = 77;
    if (bclBindSurface(c, s, kBclUnbind, 0) != 0) code = 78;
    filled.say();
    // The child keeps its share until the parent has seen a use count of 2; destroying sooner
    // would make that check depend on timing.
    if (!done.hear()) code = 79;
    if (bclDestroySurface(s) != 0) code = 80;
    bclTerminate();
    HwlClose(context);
    _exit(code);
  });
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(filled.hear());
  EXPECT_EQ(slot(s)->useCount, 2u) << "both processes hold it";
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t want = y == 4 || y == 5 ? 0xFF00FF00u : pattern(x, y, 5);
      ASSERT_EQ(graphicstest::pixel(s, x, y), want) << x << "," << y;
    }
  }
  done.say();
  ASSERT_EQ(vyrtest::wait_child(pid), 0);
  EXPECT_EQ(slot(s)->useCount, 1u) << "the child's destroy dropped only its own use";
  EXPECT_EQ(slot(s)->id, s);
  // The pixel memory stays held by the remaining use, all 64 * 16 * 4 = 4096 bytes of it, and
  // still shows the band the child filled.
  EXPECT_EQ(VyrCore_VideoMemHeld(0, offset, 64 * 16 * 4), 1);
  EXPECT_EQ(graphicstest::pixel(s, 10, 4), 0xFF00FF00u);
}

TEST_F(BclSurfaceTest, AnotherProcessImportsACompositeWithItsBuffers) {
  library();
  const uint32_t k = new_bcl_surface(nullptr, mixed_colour(kBclArgb8888, 2), size_attributes(32, 8, 1));
  ASSERT_NE(k, 0u);
  const uint32_t v0 = bclGetSubSurface(nullptr, k, kBclKindColour, 0),
                 v1 = bclGetSubSurface(nullptr, k, kBclKindColour, 1);
  const uint32_t o0 = attribute(v0, kBclVideoOffset), o1 = attribute(v1, kBclVideoOffset);
  // The expected values travel in a struct because the child's function captures nothing and
  // receives a single void pointer.
  struct Expect {
    uint32_t handle, o0, o1;
  } expect{k, o0, o1};
  const int status = chiptest::run_in_process(
      [](HwlProcessContext*, void* arg) -> int {
        const auto* x = static_cast<const Expect*>(arg);
        bcl2dmHostForget();
        if (bclInitialize() != 0) return 81;
        uint32_t buffers = 0;
        if (bclGetSurfaceAttribute(x->handle, kBclBuffers, &buffers) != 0 || buffers != 2) return 82;
        const uint32_t a = bclGetSubSurface(nullptr, x->handle, kBclKindColour, 0);
        const uint32_t b = bclGetSubSurface(nullptr, x->handle, kBclKindColour, 1);
        uint32_t oa = 0, ob = 0;
        if (bclGetSurfaceAttribute(a, kBclVideoOffset, &oa) != 0 || oa != x->o0) return 83;
        if (bclGetSurfaceAttribute(b, kBclVideoOffset, &ob) != 0 || ob != x->o1) return 84;
        // The composite's handle is the handle of its last buffer, so this reads the use count of
        // buffer 1: one use for each process.
        if (bclGetGlobal()->shared->descriptors[x->handle & 0xFFFFFF].useCount != 2) return 85;
        if (bclDestroySurface(x->handle) != 0) return 86;
        if (bclGetGlobal()->shared->compositeInUse[0] != 255) return 87;  // the parent still has it
        bclTerminate();
        return 0;
      },
      &expect);
  EXPECT_EQ(status, 0);
  // Both buffers must be back to one use. Dropping only the buffer that the handle names would
  // leave slot 0 at 2.
  EXPECT_EQ(slot(k)->useCount, 1u);
  EXPECT_EQ(slot(kBclSharedId | 0)->useCount, 1u);
}

TEST_F(BclSurfaceTest, AProcessLeavingTheLibraryKeepsItsSurfaceForTheOneStillReadingIt) {
  BclContext* reader = new_context();
  // The child writes the handle and the parent reads it, so it has to lie in memory mapped as
  // shared before the child starts. An ordinary variable would be copied at the fork and stay
  // unchanged here.
  auto* handle = static_cast<uint32_t*>(mmap(nullptr, 4, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(handle, MAP_FAILED);
  // The order is fixed by three signals: the child has made and filled the surface, this process
  // has bound it, and the child has left the library.
  Pipe made, bound, left;
  const pid_t pid = vyrtest::start_child([&]() -> int {
    HwlProcessContext* context = graphicstest::become_library_process();
    if (!context) _exit(100);
    const uint32_t list[] = {kBclSearch, 0, kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclEnd};
    const uint32_t attributes[] = {kBclWidth, 8, kBclHeight, 8, kBclShareable, 1, kBclEnd};
    uint32_t n = 0;
    BclConfig** configs = bclChooseFormat(list, &n);
    if (!configs || bclCreateSurface(nullptr, configs[0], attributes, handle) != 0) _exit(101);
    bclDestroyFormat(configs);
    graphicstest::fill(*handle, pattern, 3);
    made.say();
    if (!bound.hear()) _exit(102);
    // Refused to destroy, its part goes with the last terminate all the same.
    if (bclDestroySurface(*handle) != kBclBusy) _exit(103);
    bclTerminate();
    HwlClose(context);
    left.say();
    _exit(0);
  });
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(made.hear());
  const uint32_t s = *handle;
  // Binding by the handle brings the surface into this process, hence the second use. It also
  // makes the child's destroy come back as busy, so it must happen before bound.say().
  ASSERT_EQ(bclBindSurface(reader, s, kBclBindRead, 0), 0);
  EXPECT_EQ(slot(s)->useCount, 2u);
  bound.say();
  ASSERT_TRUE(left.hear());
  ASSERT_EQ(vyrtest::wait_child(pid), 0);
  EXPECT_EQ(slot(s)->useCount, 1u) << "the creator's use went";
  EXPECT_EQ(slot(s)->id, s);
  EXPECT_EQ(graphicstest::pixel(s, 7, 7), pattern(7, 7, 3)) << "the pixels stay with this process's share";
  // The unbind has to come first, since a surface that is still bound may be refused. This process
  // then holds the last use, and its destroy frees the slot.
  ASSERT_EQ(bclBindSurface(reader, s, kBclUnbind, 0), 0);
  ASSERT_EQ(bclDestroySurface(s), 0);
  EXPECT_EQ(free_slots(), 64u);
  munmap(handle, 4);
}

TEST_F(BclSurfaceTest, DestroyingOneBoundForReadingElsewhereIsRefusedAndLeavesItIntact) {
  BclContext* a = new_context();
  BclContext* b = new_context();
  const uint32_t s = argb(16, 16, 1, a);
  graphicstest::fill(s, pattern, 9);
  // The surface belongs to a but is bound by b. A binding in a context other than the owner's is
  // enough to refuse the destroy, even within one process.
  ASSERT_EQ(bclBindSurface(b, s, kBclBindRead, 0), 0);
  EXPECT_EQ(bclDestroySurface(s), 3085);
  EXPECT_EQ(attribute(s, kBclWidth), 16u);
  EXPECT_EQ(slot(s)->id, s);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(graphicstest::pixel(s, x, y), pattern(x, y, 9));
  }
  ASSERT_EQ(bclBindSurface(b, s, kBclUnbind, 0), 0);
  // An attached surface is held back in the same way as one bound for reading, and the unbind
  // between the two cases shows that each one refuses by itself.
  ASSERT_EQ(bclBindSurface(b, s, kBclBindAttach, 0), 0);
  EXPECT_EQ(bclDestroySurface(s), 3085) << "attached";
  ASSERT_EQ(bclBindSurface(b, s, kBclUnbind, 0), 0);
  EXPECT_EQ(bclDestroySurface(s), 0);

  // A composite keeps all its buffers when one of them is refused.
  const uint32_t k = new_bcl_surface(a, mixed_colour(kBclArgb8888, 2), size_attributes(16, 8, 1));
  const uint32_t v0 = bclGetSubSurface(b, k, kBclKindColour, 0);
  ASSERT_EQ(bclBindSurface(b, v0, kBclBindRead, 0), 0);
  // The view's eight are its own: the buffer object knows nothing of b, but
  // the composite does once it is bound as a whole.
  ASSERT_EQ(bclBindSurface(b, k, kBclBindAttach, 0), 0);
  EXPECT_EQ(bclDestroySurface(k), 3085);
  EXPECT_EQ(attribute(k, kBclBuffers), 2u);
  // Both slots of the composite are still taken. A destroy that had gone buffer by buffer before
  // meeting the refusal would have left 63 free.
  EXPECT_EQ(free_slots(), 62u);
  // Unbinding the composite is enough. The view v0 was not unbound separately, and its binding
  // does not hold the destroy back.
  ASSERT_EQ(bclBindSurface(b, k, kBclUnbind, 0), 0);
  EXPECT_EQ(bclDestroySurface(k), 0);
  EXPECT_EQ(free_slots(), 64u);
}

TEST_F(BclSurfaceTest, TheSixtyFifthShareableSurfaceCannotBeMade) {
  library();
  std::set<uint32_t> handles;
  for (int i = 0; i < 64; ++i) handles.insert(argb(4, 4, 1));
  EXPECT_EQ(handles.size(), 64u);
  // The set is sorted, so its first and last elements give the range. A refused create would have
  // put a 0 at the front, and a repeated handle would have left fewer than 64.
  EXPECT_EQ(*handles.begin(), kBclSharedId);
  EXPECT_EQ(*handles.rbegin(), kBclSharedId | 63);
  int r = 0;
  EXPECT_EQ(new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(4, 4, 1), &r), 0u);
  EXPECT_EQ(r, 3079);
  EXPECT_NE(argb(4, 4, 0), 0u) << "private surfaces are not counted";
  // A gap in the middle of a full table must be found again: 17 is the one free index, so the next
  // surface has to get it.
  ASSERT_EQ(bclDestroySurface(kBclSharedId | 17), 0);
  EXPECT_EQ(argb(4, 4, 1), kBclSharedId | 17);
}

// Two processes create and destroy shareable surfaces at the same moments,
// round after round: every handle either holds is its own at that time.
TEST_F(BclSurfaceTest, TwoProcessesTakingSlotsAtOnceNeverShareOne) {
  library();
  // Together the processes hold at most 2 * 30 = 60 surfaces, which fits into the 64 slots. With
  // kEach above 32 the table could run full and a rightful refusal would be counted as a failure.
  constexpr int kRounds = 200, kEach = 30;
  // One round's meeting points and results. Each round has its own copy, so no counter has to be
  // reset while the other process may still be reading it.
  struct Round {
    uint32_t ready;
    uint32_t go;
    uint32_t made[2];
    uint32_t handles[2][kEach];
  };
  struct Shared {
    uint32_t stop;  // a process ended early: nobody waits for it
    uint32_t failed[2];
    Round rounds[kRounds];
  };
  auto* shared =
      static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  std::memset(shared, 0, sizeof(Shared));
  auto stopped = [shared] { return __atomic_load_n(&shared->stop, __ATOMIC_ACQUIRE) != 0; };
  pid_t pids[2];
  for (int who = 0; who < 2; ++who) {
    pids[who] = vyrtest::start_child([&, who]() -> int {
      // The code is stored before stop is released, so a process that sees stop can also read the
      // reason. Without stop the others would spin forever on a counter that no longer moves.
      auto give_up = [shared, who](int code) {
        shared->failed[who] = static_cast<uint32_t>(code);
        __atomic_store_n(&shared->stop, 1, __ATOMIC_RELEASE);
        _exit(code);
      };
      HwlProcessContext* context = graphicstest::become_library_process();
      if (!context) give_up(90);
      const uint32_t list[] = {kBclSearch, 0, kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclEnd};
      // No pixel memory: the processes spend their time taking slots.
      const uint32_t attributes[] = {kBclWidth, 4, kBclHeight, 2, kBclShareable, 1, kBclAllocateNow, 0, kBclEnd};
      uint32_t n = 0;
      BclConfig** configs = bclChooseFormat(list, &n);
      for (int round = 0; round < kRounds; ++round) {
        Round& r = shared->rounds[round];
        // Both children count themselves in and then spin until the parent sets go, so that their
        // creates start at nearly the same moment.
        __atomic_add_fetch(&r.ready, 1, __ATOMIC_ACQ_REL);
        while (__atomic_load_n(&r.go, __ATOMIC_ACQUIRE) == 0 && !stopped()) {
        }
        for (int i = 0; i < kEach && !stopped(); ++i) {
          uint32_t h = 0;
          if (bclCreateSurface(nullptr, configs[0], attributes, &h) != 0) give_up(91);
          r.handles[who][i] = h;
        }
        // This is raised after the handles are written. The partner waits for it before
        // destroying, so there is a moment in each round when all 60 surfaces exist, and a slot
        // given out twice cannot be hidden by an early destroy.
        __atomic_add_fetch(&r.made[who], 1, __ATOMIC_ACQ_REL);
        // Both have all theirs before either gives one back.
        while (__atomic_load_n(&r.made[1 - who], __ATOMIC_ACQUIRE) == 0 && !stopped()) {
        }
        if (stopped()) _exit(93);
        for (int i = 0; i < kEach; ++i) {
          if (bclDestroySurface(r.handles[who][i]) != 0) give_up(92);
        }
      }
      bclDestroyFormat(configs);
      bclTerminate();
      HwlClose(context);
      _exit(0);
    });
    ASSERT_GE(pids[who], 0);
  }
  // The parent only opens the rounds. It waits for both children to be ready, sets go and moves on
  // to the next round, which they enter after destroying this round's surfaces.
  for (int round = 0; round < kRounds && !stopped(); ++round) {
    Round& r = shared->rounds[round];
    while (__atomic_load_n(&r.ready, __ATOMIC_ACQUIRE) < 2 && !stopped()) {
    }
    __atomic_store_n(&r.go, 1, __ATOMIC_RELEASE);
  }
  EXPECT_EQ(vyrtest::wait_child(pids[0]), 0);
  EXPECT_EQ(vyrtest::wait_child(pids[1]), 0);
  EXPECT_EQ(shared->failed[0] | shared->failed[1], 0u) << "a create or destroy was refused";
  for (int round = 0; round < kRounds; ++round) {
    const Round& r = shared->rounds[round];
    // Equal handles collapse in the set, so fewer than 60 elements means that one slot was held
    // twice. The records of the rounds are read after both children have ended, when nobody writes
    // them any more.
    std::set<uint32_t> all(r.handles[0], r.handles[0] + kEach);
    all.insert(r.handles[1], r.handles[1] + kEach);
    ASSERT_EQ(all.size(), 2u * kEach) << "round " << round << ": a slot held by both";
  }
  munmap(shared, sizeof(Shared));
  EXPECT_EQ(free_slots(), 64u);
}

TEST_F(BclSurfaceTest, CallerMemoryIsDescribedButNeverFreed) {
  BclContext* c = new_context();
  uint32_t channel = 33, offset = 0;
  void* block = VyrCore_VideoMemAlloc(0, &channel, 64 * 8 * 4, 64, &offset, 1);
  ASSERT_NE(block, nullptr);
  const List list{kBclWidth,  64,           kBclHeight,      8,      kBclGroup, kBclKindColour,
                  kBclFormat, kBclArgb8888, kBclVideoOffset, offset, kBclEnd};
  uint32_t s = 0;
  ASSERT_EQ(bclCreateSurfaceFromMemory(c, list.data(), &s), 0);
  EXPECT_EQ(bclGetSurfacePointer(s), block);
  EXPECT_EQ(attribute(s, kBclVideoOffset), offset);
  EXPECT_EQ(attribute(s, kBclPitch), 64u);
  ASSERT_EQ(bclBindSurface(c, s, kBclBindDraw, 0), 0);
  BclSurfaceDescriptor d{};
  // Four rows of 64 pixels at 4 bytes are 1024 bytes, so below points at the second half of the
  // block. The descriptor's offset has to follow it there.
  uint8_t* below = static_cast<uint8_t*>(block) + 64 * 4 * 4;
  // This fills a descriptor that the test owns instead of making a surface. It relies on the draw
  // surface bound in the context, and once that is unbound the same call answers 3080.
  ASSERT_EQ(bclFillDescriptor(c, &d, 64, 4, below), 0);
  EXPECT_EQ(d.memoryKind, kBclCallerMemory);
  EXPECT_EQ(d.height, 4u);
  EXPECT_EQ(d.videoOffset, offset + 64 * 4 * 4);
  EXPECT_EQ(d.engine.offset, d.videoOffset);
  EXPECT_EQ(d.size, 64u * 4 * 4);
  EXPECT_EQ(bclFillDescriptor(nullptr, &d, 64, 4, below), 3078);
  ASSERT_EQ(bclBindSurface(c, s, kBclUnbind, 0), 0);
  EXPECT_EQ(bclFillDescriptor(c, &d, 64, 4, below), 3080) << "no draw surface";
  ASSERT_EQ(bclDestroySurface(s), 0);
  EXPECT_EQ(VyrCore_VideoMemHeld(0, offset, 64 * 8 * 4), 1) << "the caller's memory stays";
  // Destroying the surface left the block allocated, so it is given back here by the one who
  // allocated it.
  EXPECT_EQ(VyrCore_VideoMemFree(0, block), 0);
  // Each list departs from the accepted one above in a single respect, named in what, so that the
  // refusal can be put down to that.
  const struct {
    const char* what;
    List list;
  } refused[] = {
      {"two buffers",
       {kBclWidth, 8, kBclHeight, 8, kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclBuffers, 2,
        kBclVideoOffset, 0, kBclEnd}},
      {"no offset", {kBclWidth, 8, kBclHeight, 8, kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclEnd}},
      {"kind 0x502",
       {kBclWidth, 8, kBclHeight, 8, kBclGroup, kBclKindDepth, kBclFormat, 0x803, kBclVideoOffset, 0, kBclEnd}},
      {"another attribute",
       {kBclWidth, 8, kBclHeight, 8, kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclVideoOffset, 0,
        kBclShareable, 1, kBclEnd}},
  };
  for (const auto& k : refused) EXPECT_EQ(bclCreateSurfaceFromMemory(c, k.list.data(), &s), 3083) << k.what;
}

// A heap that runs out while caller memory is described (first for the
// descriptor, then for the process's object of it) answers out of memory
// with no handle, and the next description works.
TEST_F(BclSurfaceTest, CallerMemoryDescribedOnAnEmptyHeapIsRefusedWhole) {
  BclContext* c = new_context();
  const List list{kBclWidth,       8, kBclHeight, 8, kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888,
                  kBclVideoOffset, 0, kBclEnd};
  for (uint32_t failing : {1u, 2u}) {
    SCOPED_TRACE(failing);
    // The value 0xDEAD shows that a failed call writes 0 over the handle.
    uint32_t s = 0xDEAD;
    t_heap_fails_at = failing;
    EXPECT_EQ(bclCreateSurfaceFromMemory(c, list.data(), &s), kBclOutOfMemory);
    // If describing the memory took fewer allocations than failing, the counter would not have
    // reached 0 and the loop would be testing nothing.
    EXPECT_EQ(t_heap_fails_at, 0u) << "the allocation failed";
    // Switches the failure off even if the check above did not hold, so that a leftover count
    // cannot hit a later allocation.
    t_heap_fails_at = 0;
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(c->surfaces, nullptr) << "nothing listed";
  }
  uint32_t s = 0;
  ASSERT_EQ(bclCreateSurfaceFromMemory(c, list.data(), &s), 0);
  EXPECT_NE(s, 0u);
  EXPECT_EQ(bclDestroySurface(s), 0);
}

}  // namespace
