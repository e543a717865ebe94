// The engine state's primitives: each reserves its register pairs in the
// state's newest packet buffer and writes them in the engine's order.
#include <cstdlib>
#include <cstring>

#include "tvapp/graphics/bcl_2dm.h"

namespace {

// Turns fills, polygons, lines and copies into register and value pairs for the 2D engine. A
// primitive checks its input, reserves an exact number of pairs with bcl2dmReserve, and writes
// that many through Pairs at the cursor. The packets gather in the state's list until bcl2dmFlush
// submits them, either directly or through a primitive's submit flag. The reserved counts and the
// pairs written must stay equal, because the packet's word count is set at reservation time.
constexpr uint32_t kScaledBit = 0x40000000;

// The blend fields hold codes already shifted to their register place, hence the comparison with
// kBlendOne << 16.
bool plain_blend(const Bcl2dmState* s) { return s->blendSrc == (kBlendOne << 16) && s->blendDst == 0; }

// x goes to the upper half in 14 bits and y to the lower in 15: (10, 20) gives 0x000A0014. Values
// outside those bits wrap.
uint32_t position(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) & 0x3FFF) << 16 | (static_cast<uint32_t>(y) & 0x7FFF);
}
uint32_t size_word(int32_t width, int32_t height) {
  return static_cast<uint32_t>(width) << 16 | (static_cast<uint32_t>(height) & 0x7FFF);
}
// Both coordinates carry two more low bits than in position(): (10, 20) gives 0x00280050.
uint32_t vertex(const Bcl2dmPoint& p) {
  return (static_cast<uint32_t>(p.x) & 0x1FFF) << 18 | ((static_cast<uint32_t>(p.y) << 2) & 0x7FFF);
}
// The flag for testing the source colour sits at a different bit by operation: callers pass
// 0x1000000 for solid fills, expansions and plain copies, 0x2000000 for polygons, lines and scaled
// copies.
uint32_t compare_word(const Bcl2dmState* s, uint32_t source_flag) {
  return s->compareFunc | (s->compareSource ? source_flag : 0);
}
// 5FC of polygons and lines.
uint32_t shape_blend(const Bcl2dmState* s) { return plain_blend(s) ? 0xC0 : s->blendSrc | s->blendDst | 0x8C0; }

// Writes pairs at the cursor.
class Pairs {
 public:
  explicit Pairs(Bcl2dmState* s) : s_(s) {}
  // Makes no check for room; the reservation before it must cover the pairs written.
  Pairs& operator()(uint32_t reg, uint32_t value) {
    s_->cursor[0] = reg;
    s_->cursor[1] = value;
    s_->cursor += 2;
    return *this;
  }

 private:
  Bcl2dmState* s_;
};

int finish(Bcl2dmState* s, uint32_t submit) { return submit ? bcl2dmFlush(s) : kBcl2dmOk; }

// The newest buffer is the tail of the list, found by walking it; null when the list is empty.
PacketNode* newest(Bcl2dmState* s) {
  PacketNode* n = s->packets;
  while (n && n->next) n = n->next;
  return n;
}

// The common head of a solid fill, written after its reservation.
void fill_pairs(Bcl2dmState* s, const Bcl2dmRect* r) {
  // Writes 17 pairs, the number bcl2dmFillRect reserves. Colour, position and size come last, and
  // bcl2dmFillRectNext repeats just those three.
  Pairs{s}(0x850, s->window)(0x6FC, 0)(0x5FC, 0)(0x6A8, s->clipX)(0x6B4, s->clipY)(0x6C8, s->writeMask)(
      0x6D0, s->fillFormat)(0x6D4, s->logicOp)(0x6D8, 0x101)(0x708, compare_word(s, 0x1000000))(0x700, s->compareKey)(
      0x704, s->compareMask)(0x500, s->dstPitchOffset)(0x530, 3)(0x6C4, s->fillColor)(0x50C, position(r->x, r->y))(
      0x518, size_word(r->width, r->height));
}

}  // namespace

int bcl2dmReserve(Bcl2dmState* s, uint32_t pairs) {
  if (!s) return kBcl2dmNullState;
  const uint32_t words = 2 * pairs;
  // A primitive larger than a whole buffer can never be queued.
  if (words > kPacketPayloadWords) return kBcl2dmNoBuffer;
  PacketNode* node = newest(s);
  // Testing capacity < used first keeps the unsigned subtraction from wrapping.
  if (!node || s->capacity < s->used || s->capacity - s->used < words) {
    // On failure the cursor and the counts are untouched, so the caller can return without undoing
    // anything.
    if (PacketServer_GetBuffer(s->server, &s->packets) != 0) return kBcl2dmNoBuffer;
    node = newest(s);
    s->capacity = kPacketPayloadWords;
    s->used = 0;
  }
  // Two words at the start of the buffer are kept apart from the payload. After one 17-pair fill,
  // used is 34 and the next pair starts at word 36.
  s->cursor = node->buffer + 2 + s->used;
  s->used += words;
  // The count covers the pairs before they are written, so a caller must not return between a
  // successful reservation and its writes.
  PacketServer_SetCount(s->server, node, s->used);
  return kBcl2dmOk;
}

int bcl2dmFillRect(Bcl2dmState* s, const Bcl2dmRect* r, uint32_t submit) {
  if (!s) return kBcl2dmNullState;
  if (!r) return kBcl2dmNullArgument;
  if (!s->dstValid) return kBcl2dmBadInput;
  // The solid fill writes 0 to 5FC and would drop the blend, so a blended one goes as a polygon.
  // Polygons refuse format 0, so such a destination is filled without blending.
  if (!plain_blend(s) && s->dstEngineFormat != 0) {
    // The far corners lie at x + width and y + height: (10, 20) sized 30 by 40 runs to (40, 60).
    const Bcl2dmPoint corners[4] = {
        {r->x, r->y}, {r->x + r->width, r->y}, {r->x + r->width, r->y + r->height}, {r->x, r->y + r->height}};
    return bcl2dmFillPolygon(s, corners, 4, submit);
  }
  if (bcl2dmReserve(s, 17) != 0) return kBcl2dmNoBuffer;
  fill_pairs(s, r);
  return finish(s, submit);
}

// Relies on the registers left by bcl2dmFillRect, so no other primitive may be queued in between.
// The colour goes to the packet only; the state's fill colour stays as it was.
int bcl2dmFillRectNext(Bcl2dmState* s, const Bcl2dmRect* r, uint32_t colour) {
  if (!s) return kBcl2dmNullState;
  if (!r) return kBcl2dmNullArgument;
  if (!plain_blend(s)) return kBcl2dmNotPossible;
  if (bcl2dmReserve(s, 3) != 0) return kBcl2dmNoBuffer;
  Pairs{s}(0x6C4, colour)(0x50C, position(r->x, r->y))(0x518, size_word(r->width, r->height));
  return kBcl2dmOk;
}

int bcl2dmFillPolygon(Bcl2dmState* s, const Bcl2dmPoint* v, uint32_t count, uint32_t submit) {
  if (!s) return kBcl2dmNullState;
  if (!v) return kBcl2dmNullArgument;
  if (count < 3 || !s->dstValid) return kBcl2dmBadInput;
  if (s->dstEngineFormat == 0) return kBcl2dmNotPossible;
  // The count is bounded first so that 3 * count + 12 cannot wrap. A packet holds 511 pairs, so
  // 166 vertices is the most that fits.
  if (count > kPacketPayloadWords || bcl2dmReserve(s, 3 * count + 12) != 0) return kBcl2dmNoBuffer;
  Pairs p(s);
  p(0x850, s->window)(0x6FC, 0)(0x5FC, shape_blend(s))(0x550, s->auxMode)(0x6C8, s->writeMask)(0x6D0, s->fillFormat)(
      0x6D4, s->logicOp)(0x6D8, 0x500)(0x500, s->dstPitchOffset)(0x6A8, s->clipX)(0x6B4, s->clipY)(
      0x708, compare_word(s, 0x2000000))(0x700, s->compareKey)(0x704, s->compareMask)(0x774, 0x800000)(0x304, 8)(
      0x254, s->fillColor)(0x258, vertex(v[0]));
  // 18 fixed pairs and three for each of the count - 2 triangles make up the reservation: four
  // vertices need 18 + 6 = 24.
  for (uint32_t i = 1; i + 1 < count; ++i) {
    // Twice the signed area of the triangle, in 64 bits for the products. (0,0), (10,0), (10,10)
    // gives 100, and the engine gets the bits of the float 0.01.
    const int64_t c = static_cast<int64_t>(v[0].x - v[i].x) * (v[0].y - v[i + 1].y) -
                      static_cast<int64_t>(v[0].x - v[i + 1].x) * (v[0].y - v[i].y);
    const float inverse = 1.0f / static_cast<float>(c);
    uint32_t bits = 0;
    std::memcpy(&bits, &inverse, 4);
    p(0x278, vertex(v[i]))(0x298, vertex(v[i + 1]))(0x25C, bits);
  }
  return finish(s, submit);
}

int bcl2dmLine(Bcl2dmState* s, const Bcl2dmPoint* a, const Bcl2dmPoint* b, uint32_t submit) {
  if (!s) return kBcl2dmNullState;
  if (!a || !b) return kBcl2dmNullArgument;
  if (!s->dstValid) return kBcl2dmBadInput;
  if (s->dstEngineFormat == 0) return kBcl2dmNotPossible;
  const int32_t dx = b->x - a->x, dy = b->y - a->y;
  const int32_t adx = std::abs(dx), ady = std::abs(dy);
  const int32_t major = adx > ady ? adx : ady, minor = adx > ady ? ady : adx;
  // Bit 0 is set when x grows, 0x802 when y grows, and 4 when y is the longer axis; a diagonal
  // counts as x. From (0,0) to (10,4) this gives 0x823.
  uint32_t direction = 0x20;
  if (a->x < b->x) direction += 1;
  if (a->y < b->y) direction += 0x802;
  if (adx < ady) direction += 4;
  if (bcl2dmReserve(s, 33) != 0) return kBcl2dmNoBuffer;
  const uint32_t c = s->fillColor;
  // The colour is split so that each byte lands in bits 16-23 of its own register. The last
  // registers hold the line stepping: for (0,0) to (10,4) the error starts at -10, with steps 8
  // and -20, and the length is 11 pixels. Equal end points give a length of 1.
  Pairs{s}(0x850, s->window)(0x6FC, 0)(0x5FC, shape_blend(s))(0x550, s->auxMode)(0x6C8, s->writeMask)(
      0x6D0, s->fillFormat)(0x6D4, s->logicOp)(0x6D8, 0x505)(0x500, s->dstPitchOffset)(0x6A8, s->clipX)(
      0x6B4, s->clipY)(0x708, compare_word(s, 0x2000000))(0x700, s->compareKey)(0x704, s->compareMask)(0x774, 0x800000)(
      0x530, direction)(0x7F0, 0)(0x7F4, 0)(0x7F8, (c >> 24) << 16)(0x7C0, 0)(0x7C4, 0)(0x7C8, c & 0xFF0000)(0x7CC, 0)(
      0x7D0, 0)(0x7D4, (c & 0xFF00) << 8)(0x7D8, 0)(0x7DC, 0)(0x7E0, (c & 0xFF) << 16)(
      0x524, static_cast<uint32_t>(-major) & 0x3FFFF)(0x528, static_cast<uint32_t>(2 * minor) & 0x3FFFF)(
      0x52C, static_cast<uint32_t>(-2 * major) & 0x3FFFF)(0x50C, position(a->x, a->y))(
      0x520, static_cast<uint32_t>(major + 1) & 0x7FFF);
  return finish(s, submit);
}

int bcl2dmBlit(Bcl2dmState* s, const Bcl2dmRect* src, const Bcl2dmRect* dst, uint32_t submit) {
  if (!s) return kBcl2dmNullState;
  if (!src || !dst) return kBcl2dmNullArgument;
  // Rejecting empty destinations here also keeps zero out of the step divisions below.
  if (dst->width == 0 || dst->height == 0 || !s->dstValid || !s->srcValid) return kBcl2dmBadInput;
  const uint32_t sf = s->srcEngineFormat, df = s->dstEngineFormat;

  if (sf == 0 && df != 0) {
    // One-bit expansion.
    if (bcl2dmReserve(s, 22) != 0) return kBcl2dmNoBuffer;
    // The size comes from the destination for both sides; the source rectangle gives only its
    // origin.
    Pairs{s}(0x850, s->window)(0x6FC, 0)(0x5FC, 0)(0x6A8, s->clipX)(0x6B4, s->clipY)(0x6C8, s->writeMask)(
        0x6D0, s->blitFormat)(0x6D4, s->logicOp)(0x6D8, 0x30100)(0x708, compare_word(s, 0x1000000))(
        0x700, s->compareKey)(0x704, s->compareMask)(0x500, s->dstPitchOffset)(0x580, s->srcPitchOffset)(0x530, 3)(
        0x5B4, 0)(0x6C4, s->fillColor)(0x6C0, s->backColor)(0x58C, position(src->x, src->y))(
        0x598, size_word(dst->width, dst->height))(0x50C, position(dst->x, dst->y))(0x518,
                                                                                    size_word(dst->width, dst->height));
    return finish(s, submit);
  }

  if (plain_blend(s) && sf == df && sf != 12 && src->width == dst->width && src->height == dst->height) {
    // Plain copy; inside one surface it runs away from the overlap.
    int32_t sx = src->x, sy = src->y, dx = dst->x, dy = dst->y;
    uint32_t direction = 3;
    // When source and destination lie in one surface, an axis whose source starts before its
    // destination is copied backwards from the far edge. With sx 0, dx 4 and width 10 it starts at
    // 9 and 13, so columns 4 to 9 are read before they are overwritten.
    if (s->dstPitchOffset == s->srcPitchOffset) {
      if (sx < dx) {
        direction &= ~1u;
        sx += dst->width - 1;
        dx += dst->width - 1;
      }
      if (sy < dy) {
        direction &= ~2u;
        sy += dst->height - 1;
        dy += dst->height - 1;
      }
    }
    if (bcl2dmReserve(s, 20) != 0) return kBcl2dmNoBuffer;
    Pairs{s}(0x850, s->window)(0x6FC, 0)(0x5FC, 0)(0x6A8, s->clipX)(0x6B4, s->clipY)(0x6C8, s->writeMask)(
        0x6D0, s->blitFormat)(0x6D4, s->logicOp)(0x6D8, 0x303)(0x708, compare_word(s, 0x1000000))(0x700, s->compareKey)(
        0x704, s->compareMask)(0x500, s->dstPitchOffset)(0x580, s->srcPitchOffset)(0x530, direction)(0x5B4, 0)(
        0x58C, position(sx, sy))(0x598, size_word(dst->width, dst->height))(0x50C, position(dx, dy))(
        0x518, size_word(dst->width, dst->height));
    return finish(s, submit);
  }

  if (sf == 0 || df == 0) return kBcl2dmNotPossible;
  // Scaled copy. Rows above the clip are skipped when the heights agree.
  int32_t skip = 0;
  const int32_t first_row = static_cast<int32_t>(s->clipY & 0x7FFF);
  // Equal heights map rows one to one, so rows can be dropped from both sides without altering the
  // step. With y = -5 and height 20, five rows go and 15 remain, starting at row 0.
  if (src->height == dst->height) {
    if (dst->y >= 0 && dst->y < first_row) skip = first_row - dst->y;
    else if (dst->y < 0) skip = -dst->y;
  }
  // Also guards the division by dst->height - skip. The stretch settings are used up although
  // nothing is drawn, and packets queued earlier are still submitted on request.
  if (skip >= dst->height) {
    // Wholly above the clip: nothing of it is drawn.
    s->xStep = s->yStep = s->xPhase = s->yPhase = 0;
    return finish(s, submit);
  }
  const uint32_t pitch = (s->srcPitchOffset >> 22) * 8;
  // Steps set beforehand win; zero means derive one from the sizes, in 16.16 with the low four
  // bits cleared. 100 onto 300 pixels gives 0x5555, written as 0x5550.
  const uint32_t x_step =
      s->xStep ? s->xStep : static_cast<uint32_t>((static_cast<int64_t>(src->width) << 16) / dst->width) & ~0xFu;
  const uint32_t y_step =
      s->yStep ? s->yStep
               : static_cast<uint32_t>((static_cast<int64_t>(src->height - skip) << 16) / (dst->height - skip)) & ~0xFu;
  // The byte address of the first source pixel: with a pitch of 640 and 4 bytes per pixel, (10,
  // 20) adds (10 + 20 * 640) * 4 = 51240 to the surface's offset.
  const uint32_t address =
      (s->srcPitchOffset & 0x3FFFFF) * 8 +
      s->srcBytesPerPixel * static_cast<uint32_t>(src->x + (src->y + skip) * static_cast<int32_t>(pitch));
  if (bcl2dmReserve(s, 28) != 0) return kBcl2dmNoBuffer;
  Pairs{s}(0x850, s->window)(0x6FC, 0)(
      0x5FC, s->scaleControl | kScaledBit | (plain_blend(s) ? 0x40 : s->blendSrc | s->blendDst | 0x840))(
      0x6A8, s->clipX)(0x6C8, s->writeMask)(0x6B4, s->clipY)(0x6D0, s->blitFormat)(0x6D4, s->logicOp)(0x6D8, 0x500)(
      0x708, compare_word(s, 0x2000000))(0x700, s->compareKey)(0x704, s->compareMask)(0x500, s->dstPitchOffset)(
      0x530, 3)(0x5B4, 0)(0x774, 0x800000)(0x550, s->auxMode)(0x5E8, s->subFormat)(0x5F0, x_step)(0x5F4, y_step)(
      0x5DC, static_cast<uint32_t>(src->width) & 0xFFF)(0x5E0, static_cast<uint32_t>(src->height - skip) & 0xFFF)(
      0x788, address)(0x5EC, pitch)(0x7C8, s->xPhase)(0x5F8, s->yPhase)(0x50C, position(dst->x, dst->y + skip))(
      0x518, (static_cast<uint32_t>(dst->width) << 16) + (static_cast<uint32_t>(dst->height - skip) & 0x7FFF));
  // Cleared so the next scaled copy derives its own steps. A failed reservation returns earlier
  // and keeps them for a retry.
  s->xStep = s->yStep = s->xPhase = s->yPhase = 0;
  return finish(s, submit);
}

int bcl2dmFlush(Bcl2dmState* s) {
  if (!s) return kBcl2dmNullState;
  const int r = PacketServer_Submit(s->server, &s->packets);
  // The list is forgotten whatever the server answered. With no packets left, the next reservation
  // fetches a new buffer.
  s->packets = nullptr;
  s->cursor = nullptr;
  s->capacity = 0;
  s->used = 0;
  return r;
}

int bcl2dmReleaseLastBuffer(Bcl2dmState* s) {
  if (!s) return kBcl2dmNullState;
  const int r = PacketServer_ReleaseLastBuffer(s->server, &s->packets);
  PacketNode* node = newest(s);
  // The cursor pointed into the buffer just given back, so the write position is rebuilt from the
  // new tail, whose first word holds its count. With an empty list it is cleared.
  s->used = node ? node->buffer[0] : 0;
  s->capacity = node ? kPacketPayloadWords : 0;
  s->cursor = node ? node->buffer + 2 + s->used : nullptr;
  return r;
}
