// Rendering contexts: the renderer ids, the engine renderer's defaults and
// its state on the engine, context control, surface binding with its
// exclusion between contexts (also of two processes), and what a glyph
// blit reads of a context.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/graphics_testing.h"
#include "platform/testing/child.h"

namespace {

using graphicstest::colour_format;
using graphicstest::GraphicsBoard;
using graphicstest::Pipe;
using graphicstest::size_attributes;

// Null for a context of another renderer; the tests use this to tell plain contexts from engine
// ones.
Bcl2dmContext* engine(BclContext* c) { return bcl2dmContextOf(c); }

class BclContextTest : public GraphicsBoard {
 protected:
  // Returns the handle of a 32-bit colour surface. Without an owner it is made outside a context,
  // so it must be shareable for a context to bind it.
  uint32_t argb(uint32_t width, uint32_t height, uint32_t shareable, BclContext* owner = nullptr) {
    return new_bcl_surface(owner, colour_format(kBclArgb8888), size_attributes(width, height, shareable));
  }
};

// Creates and destroys one context per accepted id, so the list is empty again at the end. 3083
// stands for each refusal, since bclCreateContext turns all failures into one code.
TEST_F(BclContextTest, RendererIdsGivePlainOrEngineContextsOrAreRefused) {
  library();
  struct Case {
    uint32_t id;
    int result;
    bool engine;
  };
  // clang-format off
  const Case cases[] = {
      {514, 0, false},        {515, 0, false},   {517, 0, false},   {0x3E00001, 0, false}, {0x3E00002, 0, false},
      {0x3E00003, 0, true},   {521, 0, true},    {516, 3083, false}, {519, 3083, false},   {520, 3083, false},
      {522, 3083, false},     {523, 3083, false}, {0, 3083, false},  {0x3E00004, 3083, false},
  };
  // clang-format on
  for (const Case& k : cases) {
    // Starts from a non-null junk pointer, so the null seen after a refusal proves that the call
    // cleared it.
    BclContext* c = reinterpret_cast<BclContext*>(0x1);
    EXPECT_EQ(bclCreateContext(&c, k.id), k.result) << std::hex << k.id;
    if (k.result != 0) {
      EXPECT_EQ(c, nullptr) << std::hex << k.id;
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(bclGetGlobal()->contexts, c) << "linked at the head";
    EXPECT_EQ(c->allocFlags, 33u);
    EXPECT_EQ(c->userValue, 0u);
    EXPECT_EQ(engine(c) != nullptr, k.engine) << std::hex << k.id;
    // The zero fill of a plain context shows here as null callbacks, so its destruction takes the
    // branch that frees the record directly.
    if (!k.engine) {
      EXPECT_EQ(c->bind, nullptr);
      EXPECT_EQ(c->control, nullptr);
      EXPECT_EQ(c->destroy, nullptr);
    }
    EXPECT_EQ(bclDestroyContext(c), 0);
  }
  EXPECT_EQ(bclGetGlobal()->contexts, nullptr);
  EXPECT_EQ(bclDestroyContext(nullptr), 3078);
  // A zeroed context on the stack must be refused by the list search before anything is freed;
  // releasing it as heap memory would be fatal.
  BclContext stranger{};
  EXPECT_EQ(bclDestroyContext(&stranger), 3078) << "not in the list";
}

// Checks both sides of the state: the fields kept in the context and the values that creation has
// already written to the engine.
TEST_F(BclContextTest, AnEngineContextStartsWithItsDefaultsPushedToTheEngine) {
  BclContext* c = new_context();
  Bcl2dmContext* e = engine(c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(c->bind, &bcl2dmBindCallback);
  EXPECT_EQ(c->getAttribute, &bcl2dmGetAttribute);
  EXPECT_EQ(c->control, &bcl2dmControl);
  EXPECT_EQ(c->destroy, &bcl2dmDestroyContext);
  ASSERT_NE(c->reserved, nullptr);
  EXPECT_EQ(c->reserved(c), 0);
  EXPECT_EQ(e->blendSrc, 1u);
  EXPECT_EQ(e->blendDst, 0u);
  EXPECT_EQ(e->compareMode, 4u);
  EXPECT_EQ(e->compareMask, 0xFFFFFFFFu);
  EXPECT_EQ(e->logicOp, 7u);
  EXPECT_EQ(e->clipWidth, 8191);
  EXPECT_EQ(e->clipHeight, 0x3FFF);
  EXPECT_EQ(e->writeMask, 0xFFFFFFFFu);
  EXPECT_EQ(e->channelMaskMode, 0xFFFFFFFFu);
  EXPECT_EQ(e->compareMaskMode, 0xFFFFFFFFu);
  EXPECT_EQ(e->attribute773, 775u);
  for (uint32_t cap : e->caps) EXPECT_EQ(cap, 0u);
  EXPECT_EQ(e->readSurface, nullptr);
  EXPECT_EQ(e->drawSurface, nullptr);
  EXPECT_EQ(e->glyphCache, nullptr);
  ASSERT_NE(e->gc, nullptr);
  const DrawingEngineGc zero{};
  EXPECT_EQ(std::memcmp(e->gc, &zero, sizeof zero), 0);
  EXPECT_EQ(e->setWidthOverride, &drawingEngineSetWidthOverride);
  // The engine state as pushed: compare off, the whole plane, replace, copy.
  ASSERT_NE(e->engine, nullptr);
  EXPECT_EQ(e->engine->compareFunc, 0u);
  // The high half holds the last coordinate and the low half the first: 0 and 8191 - 1 = 8190
  // across, 0 and 0x3FFF - 1 = 0x3FFE down.
  EXPECT_EQ(e->engine->clipX, 8190u << 16);
  EXPECT_EQ(e->engine->clipY, 0x3FFEu << 16);
  EXPECT_EQ(e->engine->blendSrc, 1u << 16);
  EXPECT_EQ(e->engine->blendDst, 0u);
  // The logic op code is written to both halves, so copy, code 7, reads 0x00070007.
  EXPECT_EQ(e->engine->logicOp, 7u << 16 | 7u);
  EXPECT_EQ(e->engine->writeMask, 0xFFFFFFFFu);
  EXPECT_EQ(e->drawModeEffective, 0u);
}

// Changes the context's fields and capabilities, then applies them and reads the engine. Here
// caps[0] switches blending, caps[1] the logic op, caps[3] draw modes 1 and 2, and caps[5]
// clipping.
TEST_F(BclContextTest, PushingTheStateFollowsTheCapabilities) {
  BclContext* c = new_context();
  Bcl2dmContext* e = engine(c);
  ASSERT_NE(e, nullptr);
  e->clipX = 10, e->clipY = 20, e->clipWidth = 30, e->clipHeight = 40;
  e->blendSrc = 4, e->blendDst = 5;
  e->drawMode = 2;
  // The fields are set but their capabilities are still off, so the engine must keep getting the
  // neutral values, not 10, 20, 30 and 40.
  EXPECT_EQ(bcl2dmApplyState(e), 1) << "draw mode below 3";
  EXPECT_EQ(e->engine->clipX, 8190u << 16) << "clipping off: the whole plane";
  EXPECT_EQ(e->engine->blendSrc, 1u << 16) << "blending off: replace";
  EXPECT_EQ(e->drawModeEffective, 0u) << "modes 1 and 2 act as 0 while capability 3 is off";
  e->caps[5] = 1;
  e->caps[0] = 1;
  e->caps[3] = 1;
  EXPECT_EQ(bcl2dmApplyState(e), 1);
  // The clip is stored as first and last pixel: 10 + 30 - 1 = 39 across and 20 + 40 - 1 = 59 down.
  EXPECT_EQ(e->engine->clipX, 39u << 16 | 10u);
  EXPECT_EQ(e->engine->clipY, 59u << 16 | 20u);
  EXPECT_EQ(e->engine->blendSrc, 4u << 16);
  // The destination code sits three bits higher than the source code, at bit 19 instead of 16.
  EXPECT_EQ(e->engine->blendDst, 5u << 19);
  EXPECT_EQ(e->drawModeEffective, 2u);
  EXPECT_TRUE(bcl2dmStateNeedsEngine(e));
  EXPECT_TRUE(bcl2dmBlendAllowsCompare(e)) << "the compare is off";
  // Blending with codes 4 and 5 is still on, so a logic op is allowed beside it only when it does
  // not read the destination.
  e->logicOp = 5;  // s xor d reads the destination
  EXPECT_FALSE(bcl2dmBlendAllowsLogicOp(e));
  e->logicOp = 4;  // not s does not
  EXPECT_TRUE(bcl2dmBlendAllowsLogicOp(e));
  e->caps[0] = 0;
  e->caps[5] = 0;
  e->caps[3] = 0;
  e->drawMode = 4;
  // The result tells the draw modes apart: 1 for a mode below 3, as above, and 0 for mode 4. With
  // the capabilities off again, nothing needs the engine.
  EXPECT_EQ(bcl2dmApplyState(e), 0);
  EXPECT_EQ(e->drawModeEffective, 4u) << "modes 3 to 5 stay";
  EXPECT_FALSE(bcl2dmStateNeedsEngine(e));
  e->caps[1] = 1;
  e->logicOp = 12;
  bcl2dmApplyState(e);
  EXPECT_EQ(e->engine->logicOp, 12u << 16 | 12u);
  EXPECT_TRUE(bcl2dmStateNeedsEngine(e));
  // Reset writes neutral values to the engine without touching the context's fields, so a later
  // apply can push the context's own state again.
  EXPECT_EQ(bcl2dmResetState(e), 0);
  EXPECT_EQ(e->engine->logicOp, 7u << 16 | 7u) << "reset: copy";
  EXPECT_EQ(e->logicOp, 12u) << "the context keeps its own";
}

// Only the source code 1 with the destination code 0 is plain replace: it
// allows any logic op and any compare, and with blending on alone it needs
// no engine; every other pair reads the destination.
TEST_F(BclContextTest, OnlyOneAndZeroIsPlainReplaceForTheBlendChecks) {
  BclContext* c = new_context();
  Bcl2dmContext* e = engine(c);
  ASSERT_NE(e, nullptr);
  struct Case {
    uint32_t src, dst;
    bool replace;
  };
  // The pairs {1, 5} and {4, 0} each match plain replace in one code, and {0, 1} is the pair
  // swapped, so a check of a single code or of the wrong order would show.
  const Case cases[] = {{1, 0, true}, {1, 5, false}, {4, 0, false}, {0, 0, false}, {4, 5, false}, {0, 1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "source " << k.src << ", destination " << k.dst);
    e->blendSrc = k.src, e->blendDst = k.dst;
    // Leaves blending as the one capability among these that is on, so the last check of the round
    // depends on the blend pair alone.
    e->caps[0] = 1;
    e->caps[1] = e->caps[4] = e->caps[5] = 0;
    e->logicOp = 5;  // s xor d reads the destination
    EXPECT_EQ(bcl2dmBlendAllowsLogicOp(e), k.replace);
    e->compareMode = 1;  // on
    EXPECT_EQ(bcl2dmBlendAllowsCompare(e), k.replace);
    // With the compare off there is nothing for blending to conflict with, so the answer is true
    // for each pair.
    e->compareMode = 4;  // off
    EXPECT_TRUE(bcl2dmBlendAllowsCompare(e));
    // Puts the logic op back to copy, so that the xor from above cannot be what asks for the
    // engine.
    e->logicOp = 7;  // copy
    EXPECT_EQ(bcl2dmStateNeedsEngine(e), !k.replace) << "blending on, nothing else";
  }
}

// Runs the same calls on an engine context and a plain one to separate what the common entry
// answers itself from what the renderer decides.
TEST_F(BclContextTest, ContextControlAndAttributes) {
  BclContext* c = new_context();
  BclContext* plain = new_context(514);
  Bcl2dmContext* e = engine(c);
  ASSERT_NE(e, nullptr);
  // The common code refuses 773 before it looks for a callback, so both contexts answer 3074.
  // Without that early test the plain one would give 3072. As an attribute, 773 can be read below.
  for (BclContext* x : {c, plain}) EXPECT_EQ(bclContextControl(x, 773, 0), 3074);
  EXPECT_EQ(bclContextControl(c, 0x3E00099, 0), 3072) << "unknown to the engine renderer";
  EXPECT_EQ(bclContextControl(plain, 0x3E00099, 0), 3072);
  // The context is checked before the code: null gives 3078 even with a code that would otherwise
  // give 3074.
  EXPECT_EQ(bclContextControl(nullptr, 773, 0), 3078);
  EXPECT_EQ(bclContextControl(c, 0x3E00022, 0x55), 0);
  uint32_t v = 0;
  EXPECT_EQ(bclGetContextAttribute(c, 0x3E00022, &v), 0);
  EXPECT_EQ(v, 0x55u);
  EXPECT_EQ(bclGetContextAttribute(c, 773, &v), 0);
  EXPECT_EQ(v, 775u);
  EXPECT_EQ(bclGetContextAttribute(c, 774, &v), 3072);
  EXPECT_EQ(bclGetContextAttribute(nullptr, 773, &v), 3078);

  // The glyph level shift: 8 minus the lowest set bit of the level count.
  const struct {
    uint32_t value;
    int result;
    uint32_t shift;
  } levels[] = {{1, 0, 8}, {2, 0, 7}, {16, 0, 4}, {48, 0, 4}, {128, 0, 1}, {255, 0, 8}, {0, 3073, 8}, {256, 3073, 8}};
  for (const auto& k : levels) {
    EXPECT_EQ(bclContextControl(c, 0x3E00035, k.value), k.result) << k.value;
    EXPECT_EQ(e->glyphLevelShift, k.shift) << k.value;
  }
  // 256 is the largest limit accepted here. The refused 257 must leave it in place, which the
  // second read checks.
  EXPECT_EQ(bclContextControl(c, 0x3E00036, 256), 0);
  EXPECT_EQ(e->glyphLimit, 256u);
  EXPECT_EQ(bclContextControl(c, 0x3E00036, 257), 3073);
  EXPECT_EQ(e->glyphLimit, 256u);

  // The drawing engine's setters, each with its value in the drawing
  // engine's record (or its refusal).
  DrawingEngineGc* gc = e->gc;
  // The loop compares the field with the value in each row, also in the two answered 613: the
  // values 60 and 101 are reported as errors and still stand in the record. Rows for the same
  // field run in order, each replacing the last.
  const struct {
    uint32_t code, value;
    int result;
    const uint32_t* field;
  } text[] = {
      {0x3E01001, 11, 0, &gc->strengthA},     {0x3E01001, 60, 613, &gc->strengthA},
      {0x3E01002, 12, 0, &gc->slant},         {0x3E01003, 13, 0, &gc->strengthB},
      {0x3E01003, 101, 613, &gc->strengthB},  {0x3E01004, 6, 0, &gc->effect},
      {0x3E01005, 15, 0, &gc->effectColorA},  {0x3E01006, 16, 0, &gc->effectColorB},
      {0x3E01007, 46, 0, &gc->widthOverride},
  };
  for (const auto& k : text) {
    EXPECT_EQ(bclContextControl(c, k.code, k.value), k.result) << std::hex << k.code;
    EXPECT_EQ(*k.field, k.value) << std::hex << k.code;
  }
  // An effect can be given in two ways: the plain number 6 above was stored as it is, while the
  // code 0x3E01104 is translated to 7.
  EXPECT_EQ(bclContextControl(c, 0x3E01004, 0x3E01104), 0);
  EXPECT_EQ(gc->effect, 7u) << "the effect codes' own numbers";
}

// Sends the same three mode values with a 32-bit and then a 16-bit draw surface bound, since the
// mask is worked out for the format being drawn.
TEST_F(BclContextTest, TheChannelMaskModeGivesTheWriteMaskOfTheDrawFormat) {
  BclContext* c = new_context();
  Bcl2dmContext* e = engine(c);
  const uint32_t s32 = argb(8, 8, 0, c);
  const uint32_t s16 = new_bcl_surface(c, colour_format(0x603), size_attributes(8, 8, 0));
  ASSERT_EQ(bclBindSurface(c, s32, kBclBindDraw, 0), 0);
  // Mode 1 opens all bits, 0 leaves out the top channel and 2 opens only that one. The top channel
  // is 8 bits wide in the first format, 0xFF000000, and 4 in the second, 0xF000.
  const struct {
    uint32_t value;
    uint32_t mask32, mask16;
  } cases[] = {{1, 0xFFFFFFFF, 0xFFFF}, {0, 0x00FFFFFF, 0x0FFF}, {2, 0xFF000000, 0xF000}};
  for (const auto& k : cases) {
    ASSERT_EQ(bclContextControl(c, 0x3E00026, k.value), 0);
    EXPECT_EQ(e->writeMask, k.mask32) << k.value;
    EXPECT_EQ(e->engine->writeMask, k.mask32) << "programmed";
  }
  EXPECT_EQ(bclContextControl(c, 0x3E00026, 3), 3072);
  ASSERT_EQ(bclBindSurface(c, s32, kBclUnbind, 0), 0);
  ASSERT_EQ(bclBindSurface(c, s16, kBclBindDraw, 0), 0);
  for (const auto& k : cases) {
    // The mode is sent again after the new bind, so the mask read next comes from a control call
    // made with the 16-bit surface in place.
    ASSERT_EQ(bclContextControl(c, 0x3E00026, k.value), 0);
    EXPECT_EQ(e->writeMask, k.mask16) << k.value;
  }
  EXPECT_EQ(bclContextControl(c, 0x3E00024, 0), 0) << "no scratch surface to destroy";
  ASSERT_EQ(bclCreateScratchSurface(c, 20, 10), 0);
  ASSERT_NE(e->scratchSurface, nullptr);
  // The handle is saved first because the control call clears e->scratchSurface. Asking for the
  // old handle's width then shows that the surface itself is gone, not just the pointer.
  const uint32_t scratch = e->scratchSurface->handle;
  EXPECT_EQ(bclContextControl(c, 0x3E00024, 0), 0);
  EXPECT_EQ(e->scratchSurface, nullptr);
  uint32_t w = 0;
  EXPECT_EQ(bclGetSurfaceAttribute(scratch, kBclWidth, &w), 3080) << "destroyed";
}

// Goes through the exclusion rules on one shareable surface: one reader and one drawer, which may
// be different contexts, with 3085 when the wanted role is taken.
TEST_F(BclContextTest, BindingKeepsOneReaderAndOneDrawer) {
  BclContext* a = new_context();
  BclContext* b = new_context();
  const uint32_t s = argb(32, 16, 1);
  ASSERT_NE(s, 0u);
  // The low 24 bits of a handle index the shared descriptor table, so the test can read the
  // holders directly.
  const BclSurfaceDescriptor* d = &bclGetGlobal()->shared->descriptors[s & 0xFFFFFF];
  ASSERT_EQ(bclBindSurface(a, s, kBclBindDraw, 0), 0);
  EXPECT_EQ(d->drawer, a);
  EXPECT_EQ(bclBindSurface(b, s, kBclBindDraw, 0), 3085) << "another context draws it";
  // Read-draw needs both roles, so the drawer a is enough to refuse it although nobody reads yet.
  EXPECT_EQ(bclBindSurface(b, s, kBclBindReadDraw, 0), 3085);
  EXPECT_EQ(bclBindSurface(a, s, kBclBindDraw, 0), 0) << "the same context binds again";
  EXPECT_EQ(bclBindSurface(b, s, kBclBindRead, 0), 0) << "reading is free";
  EXPECT_EQ(d->reader, b);
  EXPECT_EQ(bclBindSurface(a, s, kBclBindRead, 0), 3085) << "b reads it";
  EXPECT_EQ(bclBindSurface(a, s, kBclBindAttach, 0), 0) << "attaching needs neither";
  // 3327 and 3333 lie just outside the range of bind modes, one on each side.
  EXPECT_EQ(bclBindSurface(a, s, 3327, 0), 3080);
  EXPECT_EQ(bclBindSurface(a, s, 3333, 0), 3080);
  EXPECT_EQ(bclBindSurface(a, 0x40000033, kBclBindRead, 0), 3080) << "no such surface";
  EXPECT_EQ(bclBindSurface(nullptr, s, kBclBindRead, 0), 3078);
  // The engine context took it: the draw surface programmed as the engine's destination.
  Bcl2dmContext* ea = engine(a);
  ASSERT_NE(ea->drawSurface, nullptr);
  EXPECT_EQ(ea->drawSurface->handle, s);
  EXPECT_EQ(ea->engine->dstValid, 1u);
  EXPECT_EQ(ea->engine->dstEngineFormat, 6u);
  // The low 20 bits of the video offset are stored in units of 8, and the row length goes in from
  // bit 22 in units of 8 as well: 32 / 8 = 4.
  EXPECT_EQ(ea->engine->dstPitchOffset, ((d->videoOffset & 0xFFFFF) >> 3) | (32u / 8) << 22);
  EXPECT_EQ(engine(b)->readSurface->handle, s);
  // Unbinding frees it for the other context.
  ASSERT_EQ(bclBindSurface(a, s, kBclUnbind, 0), 0);
  EXPECT_EQ(ea->drawSurface, nullptr);
  EXPECT_EQ(ea->engine->dstValid, 0u);
  EXPECT_EQ(d->drawer, nullptr);
  EXPECT_EQ(bclBindSurface(b, s, kBclBindReadDraw, 0), 0);
  EXPECT_EQ(d->drawer, b);

  // A private surface binds only in the context that made it.
  const uint32_t mine = argb(8, 8, 0, a);
  EXPECT_EQ(bclBindSurface(b, mine, kBclBindRead, 0), 3080);
  EXPECT_EQ(bclBindSurface(a, mine, kBclBindRead, 0), 0);
  // A private surface without an owner matches no caller, so the owner test in bind_single refuses
  // it for a.
  const uint32_t nobodys = argb(8, 8, 0, nullptr);
  EXPECT_EQ(bclBindSurface(a, nobodys, kBclBindRead, 0), 3080) << "made without a context";
}

// Binds a set of two buffers and then a view onto one of them, which shows that the exclusion
// works on the whole set and on each buffer.
TEST_F(BclContextTest, ACompositeBindsAsAWholeAndDrawsItsCurrentBuffer) {
  BclContext* a = new_context();
  BclContext* b = new_context();
  const uint32_t k = new_bcl_surface(nullptr, graphicstest::mixed_colour(kBclArgb8888, 2), size_attributes(16, 8, 1));
  ASSERT_NE(k, 0u);
  ASSERT_EQ(bclBindSurface(a, k, kBclBindDraw, 0), 0);
  Bcl2dmContext* ea = engine(a);
  ASSERT_NE(ea->drawSurface, nullptr);
  EXPECT_EQ(ea->drawSurface->descriptor->bufferIndex, 1u) << "the buffer being drawn";
  EXPECT_EQ(ea->drawSurface->descriptor->state & kBclStateDrawn, kBclStateDrawn);
  BclComposite* c = ea->drawSurface->composite;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->drawer, a);
  // One buffer is the draw target, yet all descriptors in the list carry the drawer. That is what
  // makes the bind of a single view fail further down.
  for (BclSurfaceObject* x = c->lists[kBclListColour]; x; x = x->kindNext) {
    EXPECT_EQ(x->descriptor->drawer, a) << "every buffer marked";
  }
  // This refusal comes from the composite's own drawer, whereas the view's comes from the
  // descriptor of its buffer.
  EXPECT_EQ(bclBindSurface(b, k, kBclBindDraw, 0), 3085);
  const uint32_t view = bclGetSubSurface(b, k, kBclKindColour, 0);
  ASSERT_NE(view, 0u);
  EXPECT_EQ(bclBindSurface(b, view, kBclBindDraw, 0), 3085) << "its buffers are drawn by a";
  // Succeeds while a still draws, so b remains the composite's reader after a unbinds.
  EXPECT_EQ(bclBindSurface(b, k, kBclBindRead, 0), 0);
  ASSERT_EQ(bclBindSurface(a, k, kBclUnbind, 0), 0);
  EXPECT_EQ(ea->drawSurface, nullptr);
  for (BclSurfaceObject* x = c->lists[kBclListColour]; x; x = x->kindNext) EXPECT_EQ(x->descriptor->drawer, nullptr);
  EXPECT_EQ(bclBindSurface(b, view, kBclBindDraw, 0), 0);
  // The view is released while b still has it bound for drawing, so the engine context must drop
  // its pointer to it.
  EXPECT_EQ(bclReleaseSubSurface(b, view), 0);
  EXPECT_EQ(engine(b)->drawSurface, nullptr) << "the released view is forgotten";

  // A set of three kind-0x506 buffers has no colour buffer: its first one is drawn.
  const uint32_t set =
      new_bcl_surface(nullptr, {0x304, 1, 0x500, 0x506, 0x600, 0x608, 0x701, 3, kBclEnd}, size_attributes(16, 8, 1));
  // Replaces nothing in a: its draw surface was cleared by the unbind above, so what is read next
  // comes from this bind.
  ASSERT_NE(set, 0u);
  ASSERT_EQ(bclBindSurface(a, set, kBclBindDraw, 0), 0);
  ASSERT_NE(ea->drawSurface, nullptr);
  EXPECT_EQ(ea->drawSurface->descriptor->format, 0x608u);
  EXPECT_EQ(ea->drawSurface->descriptor->bufferIndex, 2u) << "the last created heads its list";
  // The engine has its own format numbers: 0x608 is programmed as 11, where the 32-bit colour
  // format gave 6.
  EXPECT_EQ(ea->engine->dstEngineFormat, 11u);
  EXPECT_EQ(bclBindSurface(b, set, kBclBindDraw, 0), 3085);
}

// Runs two processes in step: the child binds and reports through one pipe, the parent makes its
// checks, then releases the child through the other.
TEST_F(BclContextTest, AContextOfAnotherProcessThatDrawsASurfaceKeepsItsDrawer) {
  BclContext* a = new_context();
  const uint32_t s = argb(16, 16, 1);
  Pipe bound, done;
  const pid_t pid = vyrtest::start_child([&]() -> int {
    int code = 0;
    // The child sets up as a library process of its own before it makes a context, so that its
    // binds carry a process id different from the parent's.
    HwlProcessContext* context = graphicstest::become_library_process();
    BclContext* theirs = nullptr;
    // The child leaves with _exit, so it never runs the rest of the parent's test or its exit
    // handlers. The codes 60 to 62 name the step that failed and reach the parent through
    // wait_child.
    if (!context || bclCreateContext(&theirs, BCL_RENDERER_VYR_2DM) != 0) _exit(60);
    // Forked from the parent, the child's context may well lie at the
    // parent's address: the process tells them apart.
    if (bclBindSurface(theirs, s, kBclBindDraw, 0) != 0) code = 61;
    // Reports even when the bind failed; otherwise the parent would wait in hear(). The failure
    // comes out later as the exit code.
    bound.say();
    if (!done.hear()) code = 62;
    bclTerminate();
    HwlClose(context);
    _exit(code);
  });
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(bound.hear());
  EXPECT_EQ(bclBindSurface(a, s, kBclBindDraw, 0), 3085) << "the child draws it";
  EXPECT_EQ(bclBindSurface(a, s, kBclBindRead, 0), 0);
  // The two refusals have different causes: first this process's own read bind, then, once that is
  // undone, the child's draw bind.
  EXPECT_EQ(bclDestroySurface(s), 3085) << "bound here for reading";
  ASSERT_EQ(bclBindSurface(a, s, kBclUnbind, 0), 0);
  EXPECT_EQ(bclDestroySurface(s), 3085) << "drawn by a context of the child";
  done.say();
  // The wait must come before the next bind, because the child gives up the surface in its
  // terminate call, which runs after it hears done.
  ASSERT_EQ(vyrtest::wait_child(pid), 0);
  EXPECT_EQ(bclBindSurface(a, s, kBclBindDraw, 0), 0) << "the child's last terminate let it go";
  ASSERT_EQ(bclBindSurface(a, s, kBclUnbind, 0), 0);
  EXPECT_EQ(bclDestroySurface(s), 0);
}

// Fills a glyph context from a rendering context and draws single glyph pixels with it, first
// through the scratch surface and then straight onto an 8-bit draw surface.
TEST_F(BclContextTest, AGlyphBlitReadsItsContextsSurfacesColoursAndLevels) {
  BclContext* c = new_context();
  Bcl2dmContext* e = engine(c);
  const uint32_t draw = argb(40, 20, 0, c);
  ASSERT_EQ(bclBindSurface(c, draw, kBclBindDraw, 0), 0);
  ASSERT_EQ(bclCreateScratchSurface(c, 40, 20), 0);
  e->gc->textColor = 0xFF204060;
  BclGlyphContext g{};
  ASSERT_EQ(bcl2dmGlyphContext(e, &g), 0);
  EXPECT_EQ(g.engine, e->engine);
  EXPECT_EQ(g.draw.pixels, bclGetSurfacePointer(draw));
  EXPECT_EQ(g.draw.bitsPerPixel, 32u);
  // The 40 pixel row is stored with a pitch of 48, so rows must be stepped by pitch and not by
  // width.
  EXPECT_EQ(g.draw.pitch, 48u);
  EXPECT_EQ(g.scratch.pixels, e->scratchSurface->pixels);
  EXPECT_EQ(g.scratch.width, 40u);
  EXPECT_EQ(g.textColor, 0xFF204060u);
  // A full 4-bit glyph pixel lands in the scratch surface in the text colour.
  const uint8_t bits[2] = {0xF0, 0x00};
  // Each row is one byte holding two 4-bit pixels, the high half first. The first row, 0xF0, thus
  // puts full coverage at (3, 4) and none at (4, 4).
  const BclGlyph glyph{bits, 1, 2, 2, 4};
  ASSERT_EQ(glyphBlit(&g, &glyph, 3, 4, 0, 0), 0);
  EXPECT_EQ(graphicstest::pixel(e->scratchSurface->handle, 3, 4), 0xFF204060u);
  EXPECT_EQ(graphicstest::pixel(e->scratchSurface->handle, 4, 4), 0u) << "coverage 0 is not written";

  // On an 8-bit draw surface, at the level shift the context's control gives.
  const uint32_t grey = new_bcl_surface(c, colour_format(0x60B), size_attributes(16, 8, 0));
  // Takes the place of the 32-bit surface as the draw surface without an unbind in between.
  ASSERT_EQ(bclBindSurface(c, grey, kBclBindDraw, 0), 0);
  // 16 levels have bit 4 as their lowest set bit, so the shift becomes 8 - 4 = 4.
  ASSERT_EQ(bclContextControl(c, 0x3E00035, 16), 0);
  e->backColor = 0x20;
  // Asked for again because the bind, the level control and the back colour have changed since g
  // was filled.
  ASSERT_EQ(bcl2dmGlyphContext(e, &g), 0);
  EXPECT_EQ(g.draw.bitsPerPixel, 8u);
  EXPECT_EQ(g.glyphLevelShift, 4u);
  const uint8_t nine[1] = {0x90};
  const BclGlyph level{nine, 1, 1, 1, 4};
  ASSERT_EQ(glyphBlit(&g, &level, 5, 2, 0, 0), 0);
  const auto* p = static_cast<const uint8_t*>(bclGetSurfacePointer(grey));
  // The high half of 0x90 is the level 9, and 0x20 + 9 = 0x29. Row 2, column 5 lies at byte 2 *
  // 128 + 5 = 261.
  EXPECT_EQ(p[2 * 128 + 5], 0x29) << "background + 9 (the 8-bit format's pitch is 128)";
  EXPECT_EQ(bcl2dmGlyphContext(nullptr, &g), 3078);
}

// Sets up three cases for one destruction: a private surface of a, a shareable one of a, and a
// surface of b that a merely reads.
TEST_F(BclContextTest, DestroyingAContextDestroysItsSurfacesAndForgetsItsBindings) {
  BclContext* a = new_context();
  BclContext* b = new_context();
  const uint32_t mine = argb(8, 8, 0, a), shared = argb(8, 8, 1, a), other = argb(8, 8, 1, b);
  ASSERT_EQ(bclBindSurface(a, other, kBclBindRead, 0), 0);
  // Points into the shared table and not into a context, so it can still be read after a is
  // destroyed.
  const BclSurfaceDescriptor* d = &bclGetGlobal()->shared->descriptors[other & 0xFFFFFF];
  EXPECT_EQ(d->reader, a);
  ASSERT_EQ(bclDestroyContext(a), 0);
  uint32_t w = 0;
  // The private surface and the shareable one are kept in different lists, the context's and the
  // process's, and bclDestroyContext has to go through both.
  EXPECT_EQ(bclGetSurfaceAttribute(mine, kBclWidth, &w), 3080);
  EXPECT_EQ(bclGetSurfaceAttribute(shared, kBclWidth, &w), 3080) << "its shareable surface too";
  EXPECT_EQ(bclGetGlobal()->shared->descriptors[shared & 0xFFFFFF].id, 0xFFFFFFu) << "the slot is free";
  EXPECT_EQ(d->reader, nullptr) << "the gone context reads nothing";
  // Succeeds only because a's read bind was cleared; a surface that is still bound for reading is
  // refused with 3085.
  EXPECT_EQ(bclDestroySurface(other), 0);
}

TEST_F(BclContextTest, TheReservedEntryCallsTheRenderersSlotWhenItHasOne) {
  library();
  BclContext* plain = nullptr;
  ASSERT_EQ(bclCreateContext(&plain, 514), 0);
  EXPECT_EQ(bclContextReserved(plain), 0) << "no slot";
  // A lambda without captures converts to the plain function pointer the slot needs. It returns 76
  // + 1 = 77, which matches no code of the common entry, so the result must have been passed
  // through unchanged.
  plain->reserved = [](BclContext* c) { return static_cast<int>(c->userValue) + 1; };
  plain->userValue = 76;
  EXPECT_EQ(bclContextReserved(plain), 77) << "the slot's own result";
  plain->reserved = nullptr;
  EXPECT_EQ(bclDestroyContext(plain), 0);
  BclContext* e = nullptr;
  ASSERT_EQ(bclCreateContext(&e, 0x3E00003), 0);
  // An engine context answers 0 from its own callback, the same value as a plain context without
  // one, so the result alone does not tell them apart.
  EXPECT_EQ(bclContextReserved(e), 0) << "the engine renderer's slot";
  EXPECT_EQ(bclDestroyContext(e), 0);
  EXPECT_EQ(bclContextReserved(nullptr), 3078);
}

}  // namespace
