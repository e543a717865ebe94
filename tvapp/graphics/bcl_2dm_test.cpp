// The engine state: the setters' register values, each primitive's register
// pairs in its packet buffer (count and order), bad input, running out of
// packet buffers, a whole buffer executed, and the primitives' pixels as
// the chip model's engine draws them (ImageMagick's roll as the oracle of
// an overlapping copy).
#include "tvapp/graphics/bcl_2dm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/engine2d_model.h"
#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::packet_registers;
using graphicstest::packet_value;
using graphicstest::packet_words;
using graphicstest::Surface;
using Regs = std::vector<uint32_t>;

// Builds states on the modelled board for the tests below. They read register values back from the
// packet buffer before it is submitted, and pixels and counters from the engine model after it has
// run.
class Engine2dState : public GraphicsBoard {
 protected:
  // A state drawing into `dst` from `src` (both may be the same).
  Bcl2dmState* drawing(const Surface& dst, const Surface* src = nullptr) {
    Bcl2dmState* s = new_state();
    // The null goes back to the test, whose own ASSERT_NE stops it there.
    if (!s) return nullptr;
    const Bcl2dmSurfaceDesc d = dst.desc();
    // EXPECT is needed here, because a fatal ASSERT can only be used in a function that returns
    // void.
    EXPECT_EQ(bcl2dmSetDestination(s, &d), 0);
    if (src) {
      const Bcl2dmSurfaceDesc sd = src->desc();
      EXPECT_EQ(bcl2dmSetSource(s, &sd), 0);
    }
    return s;
  }
};

TEST_F(Engine2dState, ANewStateHoldsTheInitialRegisterValues) {
  // The poke comes before the state is made, since creation reads this register once and keeps the
  // value.
  chip::reg_poke(0x850, 0x78787878);
  Bcl2dmState* s = new_state();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->writeMask, ~0u);
  EXPECT_EQ(s->logicOp, 0x70007u);
  EXPECT_EQ(s->clipY, 8191u << 16);
  EXPECT_EQ(s->clipX, 4095u << 16);
  EXPECT_EQ(s->window, 0x78787878u) << "the register as it was";
  EXPECT_EQ(s->auxMode, 1024u);
  EXPECT_EQ(s->blendSrc, 0x10000u);
  EXPECT_EQ(s->blendDst, 0u);
  EXPECT_EQ(s->scaleControl, 0x100u);
  // The 1022 payload words leave out the two header words at the start of the buffer.
  EXPECT_EQ(s->capacity, 1022u);
  EXPECT_EQ(s->used, 0u);
  ASSERT_NE(s->packets, nullptr);
  EXPECT_EQ(s->packets->index, 1u) << "the lowest free buffer";
  EXPECT_NE(s->scratchBlock, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s->scratchBlock) % 2048, 0u);
}

// The calls build on each other: most checks depend on what earlier setters left in the same
// state, so their order matters.
TEST_F(Engine2dState, SettersStoreTheEnginesEncodings) {
  Bcl2dmState* s = new_state();
  ASSERT_NE(s, nullptr);
  const Bcl2dmRect clip{10, 20, 100, 50};
  ASSERT_EQ(bcl2dmSetClip(s, &clip), 0);
  // The last column and row are inclusive: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
  EXPECT_EQ(s->clipX, 109u << 16 | 10);
  EXPECT_EQ(s->clipY, 69u << 16 | 20);

  // A blend other than (1, 0) switches the compare off and the logic op to copy.
  ASSERT_EQ(bcl2dmSetCompare(s, 2, 0x123, 0xFFF), 0);
  EXPECT_EQ(s->compareFunc, 5u);
  EXPECT_EQ(s->compareSource, 0u);
  ASSERT_EQ(bcl2dmSetLogicOp(s, 5, 1), 0);
  // With destinationOnly set, the low half is 3 whatever the code, while the high half still
  // carries 5.
  EXPECT_EQ(s->logicOp, 5u << 16 | 3);
  ASSERT_EQ(bcl2dmSetBlend(s, kBlendSrcAlpha, kBlendOneMinusSrcAlpha), 0);
  EXPECT_EQ(s->blendSrc, 4u << 16);
  EXPECT_EQ(s->blendDst, 5u << 19);
  // The compare set up in mode 2 above must be gone now, and the logic operation 5 must be back to
  // copy.
  EXPECT_EQ(s->compareFunc & 7, 0u);
  EXPECT_EQ(s->logicOp, 0x70007u);
  // A compare or a logic op resets the blend to (1, 0) and sets the scale bit.
  s->scaleControl = 0;
  ASSERT_EQ(bcl2dmSetCompare(s, 1, 0, 0), 0);
  EXPECT_EQ(s->compareFunc, 4u);
  EXPECT_EQ(s->compareSource, 1u);
  EXPECT_EQ(s->blendSrc, 0x10000u);
  EXPECT_EQ(s->blendDst, 0u);
  EXPECT_EQ(s->scaleControl, 0x100u);
  // Mode 9 is not one of the four known modes, so it switches the compare off. The scale bit set
  // by mode 1 stays on, which is why the next call has something to clear.
  ASSERT_EQ(bcl2dmSetCompare(s, 9, 0, 0), 0);
  EXPECT_EQ(s->compareFunc, 0u);
  ASSERT_EQ(bcl2dmSetScaleBit(s, 0), 0);
  EXPECT_EQ(s->scaleControl, 0u);
  ASSERT_EQ(bcl2dmSetAuxMode(s, 0xF), 0);
  // Only three bits of the mode are kept, so 0xF is stored as 7.
  EXPECT_EQ(s->auxMode, 7u << 8);

  // Destination and source: windows, pitch and offset words, formats.
  const Bcl2dmSurfaceDesc dst{0x02345678 & ~7u, 960, 960, 6};
  ASSERT_EQ(bcl2dmSetDestination(s, &dst), 0);
  EXPECT_EQ((s->window >> 8) & 0xFF, 0x23u);
  // Both parts count in units of 8 bytes: the offset inside the 1 MB window is shifted down by 3,
  // and a pitch of 960 becomes 120.
  EXPECT_EQ(s->dstPitchOffset, (0x45678u >> 3) | 120u << 22);
  EXPECT_EQ(s->fillFormat, 6u | 6u << 8 | 6u << 28);
  EXPECT_EQ(s->blitFormat & 0xF, 6u);
  // The source takes a packed format so that the translation to format 12 and its sub-format
  // shows, and another window so that mixed-up bytes would be noticed.
  const Bcl2dmSurfaceDesc src{0x05100000, 64, 64, 19};
  ASSERT_EQ(bcl2dmSetSource(s, &src), 0);
  EXPECT_EQ(s->window & 0xFF, 0x51u);
  EXPECT_EQ(s->window >> 24, 0x51u);
  EXPECT_EQ((s->window >> 8) & 0xFF, 0x23u) << "the destination's window kept";
  EXPECT_EQ(s->srcEngineFormat, 12u) << "format 19 is programmed as 12";
  EXPECT_EQ(s->subFormat, 7u);
  EXPECT_EQ(s->srcBytesPerPixel, 2u);
  // The destination's 6 in the low bits survives the source setter, which writes its 12 into two
  // other fields of the same word.
  EXPECT_EQ(s->blitFormat, 6u | 12u << 8 | 12u << 28);
  EXPECT_EQ(bcl2dmSetSource(s, nullptr), 1);
  // The call failed, yet it still withdrew the source that was set before.
  EXPECT_EQ(s->srcValid, 0u);

  ASSERT_EQ(bcl2dmSetStretch(s, 3, 100, 300, 2, 50, 25), 0);
  // 6553600 / 300 is 21845, or 0x5555, and with the low four bits cleared 0x5550. Three times that
  // is 0xFFF0, the phase expected below.
  EXPECT_EQ(s->xStep, (100u * 65536 / 300) & ~0xFu);
  EXPECT_EQ(s->xPhase, (3 * s->xStep) & 0xFFFF);
  EXPECT_EQ(s->yStep, 0x20000u);
  // A step of exactly 2.0 has no fraction, so a whole offset leaves no phase.
  EXPECT_EQ(s->yPhase, 0u);
  EXPECT_EQ(bcl2dmSetWriteMask(nullptr, 0), 2);
  EXPECT_EQ(bcl2dmSetClip(s, nullptr), 1);
}

TEST_F(Engine2dState, EachPrimitiveWritesItsRegisterPairsInOrder) {
  const Surface dst = new_surface(64, 64), src = new_surface(64, 64);
  const Surface mono{src.pixels, src.address, 64, 64, 64};
  Bcl2dmState* s = drawing(dst, &src);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(bcl2dmSetFillColor(s, 0xFF112233), 0);

  struct Case {
    const char* what;
    std::function<int()> draw;
    Regs regs;
  };
  // The second rectangle is exactly twice the first in both directions, so a copy from one to the
  // other must take the stretched path, while r to r stays plain.
  const Bcl2dmRect r{5, 6, 7, 8}, big{0, 0, 14, 16};
  const Bcl2dmPoint a{1, 2}, b{11, 5};
  const Bcl2dmPoint pentagon[5] = {{10, 10}, {30, 12}, {35, 30}, {20, 40}, {5, 28}};
  // clang-format off
  const Case cases[] = {
      {"fill", [&] { return bcl2dmFillRect(s, &r, 0); },
       {0x850, 0x6FC, 0x5FC, 0x6A8, 0x6B4, 0x6C8, 0x6D0, 0x6D4, 0x6D8, 0x708, 0x700, 0x704, 0x500, 0x530, 0x6C4, 0x50C,
        0x518}},
      {"follow-on fill", [&] { return bcl2dmFillRectNext(s, &r, 0xFF445566); }, {0x6C4, 0x50C, 0x518}},
      {"line", [&] { return bcl2dmLine(s, &a, &b, 0); },
       {0x850, 0x6FC, 0x5FC, 0x550, 0x6C8, 0x6D0, 0x6D4, 0x6D8, 0x500, 0x6A8, 0x6B4, 0x708, 0x700, 0x704, 0x774, 0x530,
        0x7F0, 0x7F4, 0x7F8, 0x7C0, 0x7C4, 0x7C8, 0x7CC, 0x7D0, 0x7D4, 0x7D8, 0x7DC, 0x7E0, 0x524, 0x528, 0x52C, 0x50C,
        0x520}},
      {"plain copy", [&] { return bcl2dmBlit(s, &r, &r, 0); },
       {0x850, 0x6FC, 0x5FC, 0x6A8, 0x6B4, 0x6C8, 0x6D0, 0x6D4, 0x6D8, 0x708, 0x700, 0x704, 0x500, 0x580, 0x530, 0x5B4,
        0x58C, 0x598, 0x50C, 0x518}},
      {"stretched copy", [&] { return bcl2dmBlit(s, &r, &big, 0); },
       {0x850, 0x6FC, 0x5FC, 0x6A8, 0x6C8, 0x6B4, 0x6D0, 0x6D4, 0x6D8, 0x708, 0x700, 0x704, 0x500, 0x530, 0x5B4, 0x774,
        0x550, 0x5E8, 0x5F0, 0x5F4, 0x5DC, 0x5E0, 0x788, 0x5EC, 0x7C8, 0x5F8, 0x50C, 0x518}},
      {"one-bit expansion",
       [&] {
         // This case replaces the state's source with a one-bit surface, so it has to come after
         // the other copies. The polygon that follows uses no source.
         const Bcl2dmSurfaceDesc m{mono.address, 64, 64, 0};
         bcl2dmSetSource(s, &m);
         return bcl2dmBlit(s, &r, &r, 0);
       },
       {0x850, 0x6FC, 0x5FC, 0x6A8, 0x6B4, 0x6C8, 0x6D0, 0x6D4, 0x6D8, 0x708, 0x700, 0x704, 0x500, 0x580, 0x530, 0x5B4,
        0x6C4, 0x6C0, 0x58C, 0x598, 0x50C, 0x518}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Dropping the buffer discards the previous primitive's words, so the next draw starts in an
    // empty one and the counts below belong to it alone.
    ASSERT_EQ(bcl2dmReleaseLastBuffer(s), 0);
    ASSERT_EQ(c.draw(), 0) << c.what;
    const Regs regs = packet_registers(s);
    EXPECT_EQ(regs, c.regs) << c.what;
    // The count word counts payload words, two for each register pair, without the header.
    EXPECT_EQ(packet_words(s)[0], 2 * c.regs.size()) << c.what << ": the count word";
    EXPECT_EQ(packet_words(s)[1], 0u);
    // The state's own fill level must agree with the count word, as the next primitive goes on
    // from there.
    EXPECT_EQ(s->used, 2 * c.regs.size());
  }
  // The polygon: 3 x 5 + 12 pairs, each triangle's 1/c an IEEE single.
  ASSERT_EQ(bcl2dmReleaseLastBuffer(s), 0);
  ASSERT_EQ(bcl2dmFillPolygon(s, pentagon, 5, 0), 0);
  const std::vector<uint32_t> w = packet_words(s);
  // 18 pairs of setup and three pairs for each of the three triangles make 27.
  ASSERT_EQ(w[0], 2u * 27);
  const Regs head = {0x850, 0x6FC, 0x5FC, 0x550, 0x6C8, 0x6D0, 0x6D4, 0x6D8, 0x500,
                     0x6A8, 0x6B4, 0x708, 0x700, 0x704, 0x774, 0x304, 0x254, 0x258};
  const Regs regs = packet_registers(s);
  EXPECT_EQ(Regs(regs.begin(), regs.begin() + 18), head);
  for (int t = 0; t < 3; ++t) {
    // Skips the two header words, the 18 setup pairs and three pairs for each earlier triangle:
    // 38, 44 and 50.
    const size_t at = 2 + 2 * (18 + 3 * t);
    EXPECT_EQ(w[at], 0x278u);
    EXPECT_EQ(w[at + 2], 0x298u);
    EXPECT_EQ(w[at + 4], 0x25Cu);
    // The triangles form a fan around the first vertex, so five vertices give three of them.
    const Bcl2dmPoint &p0 = pentagon[0], &pi = pentagon[t + 1], &pj = pentagon[t + 2];
    // This is twice the signed area of the triangle. The first one gives (-20)(-20) - (-25)(-2) =
    // 350, so the register must hold 1/350.
    const float c = static_cast<float>((p0.x - pi.x) * (p0.y - pj.y) - (p0.x - pj.x) * (p0.y - pi.y));
    float got = 0;
    // The word holds the bits of a float, so they are copied over and not converted as a number.
    std::memcpy(&got, &w[at + 5], 4);
    EXPECT_EQ(got, 1.0f / c) << "triangle " << t;
    // Coordinates are in quarter pixels, x in the high half: the vertex (30, 12) is written as 120
    // and 48.
    EXPECT_EQ(w[at + 1], (static_cast<uint32_t>(pi.x) << 18) | (static_cast<uint32_t>(pi.y) << 2));
  }
  EXPECT_EQ(packet_value(s, 0x5FC), 0xC0u) << "no blend";
  // The polygon still uses the state's fill colour. The colour given to the follow-on fill was for
  // that fill alone.
  EXPECT_EQ(packet_value(s, 0x254), 0xFF112233u);
}

TEST_F(Engine2dState, TheValuesOfAFillALineAndASelfOverlappingCopy) {
  Surface dst = new_surface(64, 64);
  Bcl2dmState* s = drawing(dst, &dst);
  ASSERT_NE(s, nullptr);
  const Bcl2dmRect r{5, 6, 7, 8};
  ASSERT_EQ(bcl2dmSetFillColor(s, 0xFF112233), 0);
  ASSERT_EQ(bcl2dmFillRect(s, &r, 0), 0);
  // Position words hold x in the high half and y in the low half, and size words hold width and
  // height the same way.
  EXPECT_EQ(packet_value(s, 0x50C), 5u << 16 | 6);
  EXPECT_EQ(packet_value(s, 0x518), 7u << 16 | 8);
  EXPECT_EQ(packet_value(s, 0x6D8), 0x101u);
  EXPECT_EQ(packet_value(s, 0x6C4), 0xFF112233u);
  EXPECT_EQ(packet_value(s, 0x500), s->dstPitchOffset);

  ASSERT_EQ(bcl2dmReleaseLastBuffer(s), 0);
  const Bcl2dmPoint a{20, 2}, b{11, 30};  // major 28 along y, x falling
  ASSERT_EQ(bcl2dmLine(s, &a, &b, 0), 0);
  EXPECT_EQ(packet_value(s, 0x530), 0x20u + 0x802 + 4);
  // The line's error terms follow from 28 steps along y and 9 along x: it starts at -28, adds 2 *
  // 9 = 18 and takes off 2 * 28 = 56. Negative values are cut to 18 bits, so -28 is 0x3FFE4.
  EXPECT_EQ(packet_value(s, 0x524), static_cast<uint32_t>(-28) & 0x3FFFF);
  EXPECT_EQ(packet_value(s, 0x528), 18u);
  EXPECT_EQ(packet_value(s, 0x52C), static_cast<uint32_t>(-56) & 0x3FFFF);
  // The length counts both end points: 28 steps touch 29 pixels.
  EXPECT_EQ(packet_value(s, 0x520), 29u);
  // A line takes its colour as separate components, each in bits 16 to 23 of its own register:
  // 0xFF, 0x11, 0x22 and 0x33 from the fill colour.
  EXPECT_EQ(packet_value(s, 0x7F8), 0xFFu << 16);
  EXPECT_EQ(packet_value(s, 0x7C8), 0x110000u);
  EXPECT_EQ(packet_value(s, 0x7D4), 0x220000u);
  EXPECT_EQ(packet_value(s, 0x7E0), 0x330000u);

  // Inside one surface, the source left of and above the destination: from
  // the last column and row backwards.
  ASSERT_EQ(bcl2dmReleaseLastBuffer(s), 0);
  const Bcl2dmRect from{2, 3, 40, 30}, to{9, 13, 40, 30};
  ASSERT_EQ(bcl2dmBlit(s, &from, &to, 0), 0);
  EXPECT_EQ(packet_value(s, 0x530), 0u);
  // Running backwards, the copy starts at the last source pixel, 2 + 40 - 1 = 41 and 3 + 30 - 1 =
  // 32. The destination likewise starts at 48 and 42.
  EXPECT_EQ(packet_value(s, 0x58C), 41u << 16 | 32);
  EXPECT_EQ(packet_value(s, 0x50C), 48u << 16 | 42);
  // The size is the same in either direction; only the start corners and the direction bits
  // change.
  EXPECT_EQ(packet_value(s, 0x598), 40u << 16 | 30);
  // The other way round it runs forwards.
  ASSERT_EQ(bcl2dmReleaseLastBuffer(s), 0);
  ASSERT_EQ(bcl2dmBlit(s, &to, &from, 0), 0);
  EXPECT_EQ(packet_value(s, 0x530), 3u);
  // Running forwards, the start is the plain top left corner of the source.
  EXPECT_EQ(packet_value(s, 0x58C), 9u << 16 | 13);
}

TEST_F(Engine2dState, BadInputAnswersFourAndWritesNothing) {
  Bcl2dmState* s = new_state();
  ASSERT_NE(s, nullptr);
  const Bcl2dmPoint a{1, 1}, b{5, 5};
  const Bcl2dmPoint two[2] = {{0, 0}, {5, 5}};
  const Bcl2dmRect r{0, 0, 4, 4}, empty{0, 0, 0, 4};
  EXPECT_EQ(bcl2dmLine(s, &a, &b, 1), 4) << "a line before any destination";
  // The count of 3 meets the minimum for a polygon, so the answer has to come from the missing
  // destination.
  EXPECT_EQ(bcl2dmFillPolygon(s, two, 3, 1), 4) << "a polygon before any destination";
  EXPECT_EQ(bcl2dmFillRect(s, &r, 1), 4);
  const Surface dst = new_surface(16, 16);
  const Bcl2dmSurfaceDesc d = dst.desc();
  ASSERT_EQ(bcl2dmSetDestination(s, &d), 0);
  ASSERT_EQ(bcl2dmSetSource(s, &d), 0);
  EXPECT_EQ(bcl2dmFillPolygon(s, two, 2, 1), 4) << "a polygon of two vertices";
  // Source and destination are both set by now, so only the empty rectangle can cause the answer.
  EXPECT_EQ(bcl2dmBlit(s, &r, &empty, 1), 4) << "a copy of zero width";
  const Bcl2dmRect flat{0, 0, 4, 0};
  EXPECT_EQ(bcl2dmBlit(s, &r, &flat, 1), 4) << "a copy of zero height";
  EXPECT_EQ(s->used, 0u);
  EXPECT_EQ(packet_words(s)[0], 0u) << "nothing written";
  // The rejected calls above asked for immediate submission with their last argument, so anything
  // written by mistake would have been drawn and counted here.
  EXPECT_EQ(chip::engine2d::stats().pixels, 0u);
  // Null pointers and a null state; a format the engine cannot fill.
  EXPECT_EQ(bcl2dmLine(s, nullptr, &b, 0), 1);
  EXPECT_EQ(bcl2dmBlit(s, nullptr, &r, 0), 1);
  EXPECT_EQ(bcl2dmFillRect(nullptr, &r, 0), 2);
  EXPECT_EQ(bcl2dmFinish(nullptr), 2);
  const Bcl2dmSurfaceDesc mono{dst.address, 64, 16, 0};
  ASSERT_EQ(bcl2dmSetDestination(s, &mono), 0);
  EXPECT_EQ(bcl2dmLine(s, &a, &b, 0), 5);
  // The format is one the engine cannot fill either, so the answer 4 instead of 5 shows that the
  // vertex count is checked first.
  EXPECT_EQ(bcl2dmFillPolygon(s, two, 2, 0), 4);
  ASSERT_EQ(bcl2dmSetBlend(s, kBlendSrcAlpha, kBlendOneMinusSrcAlpha), 0);
  EXPECT_EQ(bcl2dmFillRectNext(s, &r, 0), 5) << "a follow-on fill while a blend is set";
  EXPECT_EQ(s->used, 0u);
}

// A new state takes one buffer at once, so fifteen states use up the pool without drawing
// anything.
TEST_F(Engine2dState, WithEveryBufferHeldAPrimitiveAnswersThreeUntilOneIsSubmitted) {
  const Surface dst = new_surface(64, 64);
  Bcl2dmState* first = nullptr;
  std::vector<Bcl2dmState*> holders;
  for (int i = 0; i < 15; ++i) {
    Bcl2dmState* s = new_state();
    ASSERT_NE(s, nullptr) << i;
    if (i == 0) {
      first = s;
    } else {
      holders.push_back(s);
    }
  }
  Bcl2dmState* none = nullptr;
  // The failed creation must also leave the caller's pointer null.
  EXPECT_EQ(bcl2dmCreateState(&none), 3) << "no sixteenth buffer for a new state";
  EXPECT_EQ(none, nullptr);
  const Bcl2dmSurfaceDesc d = dst.desc();
  ASSERT_EQ(bcl2dmSetDestination(first, &d), 0);
  ASSERT_EQ(bcl2dmSetFillColor(first, 0xFF00AA00), 0);
  // 30 fills of 34 words fill the first buffer to 1020 of its 1022 words.
  for (int i = 0; i < 30; ++i) {
    const Bcl2dmRect r{i, 0, 1, 1};
    ASSERT_EQ(bcl2dmFillRect(first, &r, 0), 0) << i;
  }
  EXPECT_EQ(first->used, 1020u);
  const std::vector<uint32_t> before = packet_words(first);
  const Bcl2dmRect r{40, 40, 2, 2};
  // Two words are left and a fill needs 34, so the state asks for a second buffer and there is
  // none.
  EXPECT_EQ(bcl2dmFillRect(first, &r, 0), 3);
  // A refused primitive must leave the buffer as it was, or a later flush would run half of its
  // registers.
  EXPECT_EQ(packet_words(first), before) << "nothing written";
  EXPECT_EQ(first->used, 1020u);
  // Another context submits its (empty) buffer: the retry gets it.
  ASSERT_EQ(bcl2dmFlush(holders[6]), 0);
  ASSERT_EQ(bcl2dmFillRect(first, &r, 0), 0);
  // Buffers were handed out lowest first, so the eighth state, holders[6], had number 8. It is now
  // the second buffer in this state's list.
  EXPECT_EQ(first->packets->next->index, 8u) << "the buffer the holder gave back";
  ASSERT_EQ(bcl2dmFlush(first), 0);
  // Pixel 29 comes from the last of the thirty fills in the first buffer, so both buffers of the
  // list have run.
  EXPECT_EQ(dst.at(29, 0), 0xFF00AA00u);
  EXPECT_EQ(dst.at(41, 41), 0xFF00AA00u) << "the fill of the retry";
  // Thirty fills and the retry make 31. The refused attempt left no trace.
  EXPECT_EQ(chip::engine2d::stats().fills, 31u);
}

TEST_F(Engine2dState, ABufferOfExactly1022WordsRunsWhole) {
  const Surface dst = new_surface(64, 64);
  Bcl2dmState* s = drawing(dst);
  ASSERT_NE(s, nullptr);
  // Two fills (34 words each) and 159 follow-on fills (6 words each).
  const Bcl2dmRect first{0, 0, 64, 64};
  ASSERT_EQ(bcl2dmSetFillColor(s, 0xFF000000), 0);
  ASSERT_EQ(bcl2dmFillRect(s, &first, 0), 0);
  // The second identical fill is there for the count: after one fill the 988 words left do not
  // divide by 6, while after two 954 = 159 * 6 remain.
  ASSERT_EQ(bcl2dmFillRect(s, &first, 0), 0);
  for (uint32_t i = 0; i < 159; ++i) {
    const Bcl2dmRect px{static_cast<int32_t>(i % 64), static_cast<int32_t>(i / 64), 1, 1};
    // Each pixel gets its own colour, so a follow-on fill that was lost or misplaced shows up at
    // its position.
    ASSERT_EQ(bcl2dmFillRectNext(s, &px, 0xFF000000u | (i + 1)), 0) << i;
  }
  ASSERT_EQ(packet_words(s)[0], 1022u);
  // A buffer filled to its very last word must not make the state take another one.
  EXPECT_EQ(s->packets->next, nullptr) << "one buffer";
  ASSERT_EQ(bcl2dmFlush(s), 0);
  for (uint32_t i = 0; i < 159; ++i) ASSERT_EQ(dst.at(i % 64, i / 64), 0xFF000000u | (i + 1)) << i;
  // The pixel right after the last follow-on fill, column 31 of row 2, still shows the background.
  EXPECT_EQ(dst.at(159 % 64, 159 / 64), 0xFF000000u);
  EXPECT_EQ(chip::engine2d::stats().fills, 161u);
}

TEST_F(Engine2dState, AnOverlappingCopyLeavesWhatImageMagicksRollPredicts) {
  Surface sfc = new_surface(64, 48);
  for (uint32_t y = 0; y < 48; ++y) {
    // Red and green depend on x and y alone and never overflow their bytes (63 * 4 = 252, 47 * 5 =
    // 235), so every pixel is different and a wrong offset cannot pass.
    for (uint32_t x = 0; x < 64; ++x) sfc.at(x, y) = 0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | ((x * y) & 0xFF);
  }
  const std::string original = file("original.png"), rolled = file("rolled.png");
  ASSERT_TRUE(graphicstest::write_picture(original, sfc.pixels, 64, 48, sfc.pitch));
  ASSERT_TRUE(graphicstest::run(graphicstest::convert() + " " + original + " -roll +7+5 " + rolled));
  Bcl2dmState* s = drawing(sfc, &sfc);
  ASSERT_NE(s, nullptr);
  // Shifting by 7 and 5 leaves 64 - 7 = 57 columns and 48 - 5 = 43 rows inside the surface. The
  // source lies left of and above the destination, so a copy running forwards would overwrite
  // pixels it has yet to read.
  const Bcl2dmRect from{0, 0, 57, 43}, to{7, 5, 57, 43};
  // The last argument submits at once, so the pixels can be compared without a flush.
  ASSERT_EQ(bcl2dmBlit(s, &from, &to, 1), 0);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> want = graphicstest::read_picture(rolled, &w, &h);
  const std::vector<uint32_t> old = graphicstest::read_picture(original, &w, &h);
  ASSERT_EQ(want.size(), 64u * 48);
  for (uint32_t y = 0; y < 48; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      // The roll wraps the pixels pushed out at the right and bottom around to the other side,
      // which the copy does not do. The left 7 columns and top 5 rows are therefore compared with
      // the original.
      const bool moved = x >= 7 && y >= 5;
      ASSERT_EQ(sfc.at(x, y) & 0xFFFFFF, moved ? want[y * 64 + x] : old[y * 64 + x]) << x << "," << y;
    }
  }
  // The engine did it as one copy, with no intermediate surface or strips.
  EXPECT_EQ(chip::engine2d::stats().copies, 1u);
}

TEST_F(Engine2dState, ADoubledCopyIsImageMagicksSample) {
  Surface src = new_surface(40, 30), dst = new_surface(80, 60);
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 40; ++x) src.at(x, y) = 0xFF000000u | (x * 6) << 16 | (y * 8) << 8 | ((x + y) * 3);
  }
  const std::string small = file("small.png"), doubled = file("doubled.png");
  ASSERT_TRUE(graphicstest::write_picture(small, src.pixels, 40, 30, src.pitch));
  // Sampling repeats source pixels without blending their colours, as the engine is expected to do
  // at this scale.
  ASSERT_TRUE(graphicstest::run(graphicstest::convert() + " " + small + " -sample 200% " + doubled));
  Bcl2dmState* s = drawing(dst, &src);
  ASSERT_NE(s, nullptr);
  const Bcl2dmRect from{0, 0, 40, 30}, to{0, 0, 80, 60};
  ASSERT_EQ(bcl2dmBlit(s, &from, &to, 0), 0);
  // 40 source columns over 80 destination columns give half a pixel for each step, 0x8000 in 16.16
  // fixed point. The rows give the same.
  EXPECT_EQ(packet_value(s, 0x5F0), 0x8000u);
  EXPECT_EQ(packet_value(s, 0x5F4), 0x8000u);
  // This copy was only queued, so it needs the flush before its pixels can be read.
  ASSERT_EQ(bcl2dmFlush(s), 0);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> want = graphicstest::read_picture(doubled, &w, &h);
  ASSERT_EQ(want.size(), 80u * 60);
  for (uint32_t y = 0; y < 60; ++y) {
    for (uint32_t x = 0; x < 80; ++x) ASSERT_EQ(dst.at(x, y) & 0xFFFFFF, want[y * 80 + x]) << x << "," << y;
  }
}

TEST_F(Engine2dState, ADestroyedStateGivesItsUnsubmittedBuffersBack) {
  const Surface dst = new_surface(16, 16);
  // Another user keeps the server, and so the packet memory, open.
  PacketServer* keep = nullptr;
  ASSERT_EQ(PacketServer_Open(&keep), 0);
  // Twenty rounds are more than the fifteen buffers, so a state that kept its buffer would make a
  // later creation fail.
  for (int i = 0; i < 20; ++i) {
    Bcl2dmState* s = new_state();
    ASSERT_NE(s, nullptr) << i;
    const Bcl2dmSurfaceDesc d = dst.desc();
    ASSERT_EQ(bcl2dmSetDestination(s, &d), 0);
    const Bcl2dmRect r{0, 0, 4, 4};
    ASSERT_EQ(bcl2dmFillRect(s, &r, 0), 0);
    forget_state(s);
    ASSERT_EQ(bcl2dmDestroyState(s), 0);
  }
  EXPECT_EQ(chip::engine2d::stats().fills, 0u) << "nothing of a destroyed state runs";
  Bcl2dmState* s = new_state();
  ASSERT_NE(s, nullptr);
  // The lowest buffer is free again after all the rounds.
  EXPECT_EQ(s->packets->index, 1u);
  // Starts at 2 because the new state holds buffer 1. The flags are read through the server kept
  // open since the start.
  for (uint32_t i = 2; i <= kPacketBuffers; ++i) EXPECT_EQ(keep->bufferFlags[i], 0u) << "buffer " << i;
  EXPECT_EQ(PacketServer_Close(keep), 0);
}

}  // namespace
