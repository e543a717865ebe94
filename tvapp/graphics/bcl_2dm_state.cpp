// The engine state's life and its setters: each stores the register values
// the next primitives write.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm.h"

namespace {

constexpr int kChip = 0;
// Passed twice to the video memory allocator, as length and as alignment, so the scratch block
// starts on a 2048-byte boundary.
constexpr uint32_t kScratchBytes = 2048;
constexpr uint32_t kVideoMemFormat = 33;
constexpr uint32_t kVideoMemHint = 1;
constexpr uint32_t kScaleBit = 1u << 8;
constexpr uint32_t kBlendSrcOne = kBlendOne << 16;
// The register holds the operation in both halves: copy is 7, which gives 0x70007.
constexpr uint32_t kLogicCopyBoth = kLogicCopy << 16 | kLogicCopy;

// The packed formats 17 to 20 are programmed as format 12 with a
// sub-format.
struct Programmed {
  uint32_t format;
  bool sets_sub_format;
  uint32_t sub_format;
};
// Formats 11, 12 and 14 put the sub-format back to 0. The default case leaves it alone, so the
// state keeps what an earlier setter stored.
Programmed programmed(uint32_t format) {
  switch (format) {
    case 17: return {12, true, 1};
    case 18: return {12, true, 17};
    case 19: return {12, true, 7};
    case 20: return {12, true, 23};
    case 11:
    case 12:
    case 14: return {format, true, 0};
    default: return {format, false, 0};
  }
}

// Takes the caller's format number, not the programmed one, and answers 0 for a format it does not
// list.
uint32_t bytes_per_pixel(uint32_t format) {
  switch (format) {
    case 2:
    case 7:
    case 8:
    case 9: return 1;
    case 3:
    case 4:
    case 15:
    case 11:
    case 12:
    case 17:
    case 18:
    case 19:
    case 20: return 2;
    case 6:
    case 14: return 4;
    default: return 0;
  }
}

void reset_blend(Bcl2dmState* s) {
  s->blendSrc = kBlendSrcOne;
  s->blendDst = 0;
}

}  // namespace

// The caller's pointer stays null until every step has succeeded. Each failure undoes the earlier
// steps in reverse order, so there is never a half-built state to destroy.
int bcl2dmCreateState(Bcl2dmState** out) {
  if (!out) return kBcl2dmNullArgument;
  *out = nullptr;
  auto* s = static_cast<Bcl2dmState*>(VyrCore_MemAlloc(sizeof(Bcl2dmState)));
  if (!s) return kBcl2dmNoBuffer;
  // Zero also marks source and destination as not set and leaves the packet list empty for the
  // first buffer.
  std::memset(s, 0, sizeof *s);
  s->writeMask = ~0u;
  s->logicOp = kLogicCopyBoth;
  s->clipY = 8191u << 16;
  s->clipX = 4095u << 16;
  // The setters replace only their own bytes of this word, so it has to start from what the
  // register holds now.
  s->window = VyrCore_ReadReg32(kChip, kEngineWindowReg);
  s->auxMode = 4u << 8;
  reset_blend(s);
  s->scaleControl = kScaleBit;
  if (PacketServer_Open(&s->server) != 0) {
    VyrCore_MemFree(s);
    return kBcl2dmNoBuffer;
  }
  if (PacketServer_GetBuffer(s->server, &s->packets) != 0) {
    PacketServer_Close(s->server);
    VyrCore_MemFree(s);
    return kBcl2dmNoBuffer;
  }
  // The first two words of a buffer are its header, the count word first, so entries start at the
  // third.
  s->cursor = s->packets->buffer + 2;
  s->capacity = kPacketPayloadWords;
  s->used = 0;
  uint32_t channel = kVideoMemFormat;
  uint32_t offset = 0;
  s->scratchBlock = VyrCore_VideoMemAlloc(kChip, &channel, kScratchBytes, kScratchBytes, &offset, kVideoMemHint);
  if (!s->scratchBlock) {
    PacketServer_ReleaseLastBuffer(s->server, &s->packets);
    PacketServer_Close(s->server);
    VyrCore_MemFree(s);
    return kBcl2dmNoBuffer;
  }
  *out = s;
  return kBcl2dmOk;
}

int bcl2dmDestroyState(Bcl2dmState* s) {
  if (!s) return kBcl2dmNullState;
  // Buffers the state never submitted go back to the shared pool: they
  // would otherwise stay in use for every process of the chip.
  while (s->packets) PacketServer_ReleaseLastBuffer(s->server, &s->packets);
  if (s->scratchBlock) VyrCore_VideoMemFree(kChip, s->scratchBlock);
  // The server closes after the loop above because giving buffers back goes through it.
  PacketServer_Close(s->server);
  VyrCore_MemFree(s);
  return kBcl2dmOk;
}

int bcl2dmSetWriteMask(Bcl2dmState* s, uint32_t mask) {
  if (!s) return kBcl2dmNullState;
  s->writeMask = mask;
  return kBcl2dmOk;
}

int bcl2dmSetClip(Bcl2dmState* s, const Bcl2dmRect* r) {
  if (!s) return kBcl2dmNullState;
  if (!r) return kBcl2dmNullArgument;
  const uint32_t last_x = static_cast<uint32_t>(r->x + r->width - 1),
                 last_y = static_cast<uint32_t>(r->y + r->height - 1);
  // The last column is inclusive and sits above the first: x 10 and width 100 give 109 in the high
  // half and 10 in the low half. Columns keep 14 bits and rows 15.
  s->clipX = ((last_x << 16) & 0x3FFFFFFF) | (static_cast<uint32_t>(r->x) & 0x3FFF);
  s->clipY = ((last_y << 16) & 0x7FFFFFFF) | (static_cast<uint32_t>(r->y) & 0x7FFF);
  return kBcl2dmOk;
}

int bcl2dmSetLogicOp(Bcl2dmState* s, uint32_t code, uint32_t destinationOnly) {
  if (!s) return kBcl2dmNullState;
  s->logicOp = (code & 0x1F) << 16 | (destinationOnly ? 3 : code & 0x1F);
  // A logic operation other than copy and a blend exclude each other, so the blend falls back to
  // (1, 0). Plain copy leaves blend and scale bit as they are.
  if (code != kLogicCopy) {
    s->scaleControl |= kScaleBit;
    reset_blend(s);
  }
  return kBcl2dmOk;
}

int bcl2dmSetBlend(Bcl2dmState* s, uint32_t srcCode, uint32_t dstCode) {
  if (!s) return kBcl2dmNullState;
  s->blendSrc = (srcCode & 7) << 16;
  s->blendDst = (dstCode & 7) << 19;
  // The reverse of the rule in bcl2dmSetLogicOp: a real blend ends the compare and the logic
  // operation. The pair (1, 0) touches neither.
  if (srcCode != kBlendOne || dstCode != kBlendZero) {
    s->compareFunc &= ~7u;
    s->logicOp = kLogicCopyBoth;
  }
  return kBcl2dmOk;
}

// Key and mask are stored for every mode, even one that switches the compare off. A compare that
// is on resets the blend but leaves the logic operation alone.
int bcl2dmSetCompare(Bcl2dmState* s, uint32_t mode, uint32_t key, uint32_t mask) {
  if (!s) return kBcl2dmNullState;
  s->compareKey = key;
  s->compareMask = mask;
  switch (mode) {
    case 0:
      s->compareFunc = 5;
      s->compareSource = 1;
      break;
    case 1:
      s->compareFunc = 4;
      s->compareSource = 1;
      break;
    case 2:
      s->compareFunc = 5;
      s->compareSource = 0;
      break;
    case 3:
      s->compareFunc = 4;
      s->compareSource = 0;
      break;
    default:
      s->compareFunc = 0;
      s->compareSource = 0;
      break;
  }
  if (s->compareFunc != 0) {
    s->scaleControl |= kScaleBit;
    reset_blend(s);
  }
  return kBcl2dmOk;
}

int bcl2dmSetFillColor(Bcl2dmState* s, uint32_t colour) {
  if (!s) return kBcl2dmNullState;
  s->fillColor = colour;
  return kBcl2dmOk;
}

int bcl2dmSetBackColor(Bcl2dmState* s, uint32_t colour) {
  if (!s) return kBcl2dmNullState;
  s->backColor = colour;
  return kBcl2dmOk;
}

int bcl2dmSetAuxMode(Bcl2dmState* s, uint32_t mode) {
  if (!s) return kBcl2dmNullState;
  s->auxMode = (mode & 7) << 8;
  return kBcl2dmOk;
}

int bcl2dmSetScaleBit(Bcl2dmState* s, uint32_t on) {
  if (!s) return kBcl2dmNullState;
  if (on) {
    s->scaleControl |= kScaleBit;
  } else {
    // Compare and logic operations set this bit when they are chosen, so clearing it has to take
    // both back to their neutral values.
    s->scaleControl &= ~kScaleBit;
    s->logicOp = kLogicCopyBoth;
    s->compareFunc = 0;
    s->compareSource = 0;
  }
  return kBcl2dmOk;
}

int bcl2dmSetDestination(Bcl2dmState* s, const Bcl2dmSurfaceDesc* d) {
  if (!s) return kBcl2dmNullState;
  // A null description still has an effect: it marks the destination as not set, although the call
  // reports an error.
  if (!d) {
    s->dstValid = 0;
    return kBcl2dmNullArgument;
  }
  // An address splits into a 1 MB window number and an offset inside it. For 0x02345678 the window
  // is 0x23, and the offset 0x45678 is stored in units of 8 bytes.
  s->window = (s->window & ~0xFF00u) | ((d->address >> 20) & 0xFF) << 8;
  s->dstPitchOffset = ((d->address & 0xFFFFF) >> 3) | (d->pitch / 8) << 22;
  const Programmed p = programmed(d->format);
  // Source and destination share this one field, so the later setter whose format carries a
  // sub-format decides it.
  if (p.sets_sub_format) s->subFormat = p.sub_format;
  s->blitFormat = (s->blitFormat & ~0xFu) | (p.format & 0xF);
  s->fillFormat = (p.format & 0xF) | (p.format & 0xF) << 8 | (p.format & 0xF) << 28;
  s->dstEngineFormat = p.format;
  s->dstValid = 1;
  return kBcl2dmOk;
}

int bcl2dmSetSource(Bcl2dmState* s, const Bcl2dmSurfaceDesc* d) {
  if (!s) return kBcl2dmNullState;
  if (!d) {
    s->srcValid = 0;
    return kBcl2dmNullArgument;
  }
  const uint32_t window = (d->address >> 20) & 0xFF;
  // The source window goes into the lowest and highest bytes. The two middle bytes stay, the
  // destination's among them.
  s->window = (s->window & 0x00FFFF00u) | window | window << 24;
  s->srcPitchOffset = ((d->address & 0xFFFFF) >> 3) | (d->pitch / 8) << 22;
  const Programmed p = programmed(d->format);
  if (p.sets_sub_format) s->subFormat = p.sub_format;
  s->blitFormat = (s->blitFormat & ~(0xFu << 8 | 0xFu << 28)) | (p.format & 0xF) << 8 | (p.format & 0xF) << 28;
  s->srcEngineFormat = p.format;
  s->srcBytesPerPixel = bytes_per_pixel(d->format);
  s->srcValid = 1;
  return kBcl2dmOk;
}

int bcl2dmSetStretch(Bcl2dmState* s, int32_t xOffset, uint32_t srcWidth, uint32_t dstWidth, int32_t yOffset,
                     uint32_t srcHeight, uint32_t dstHeight) {
  if (!s) return kBcl2dmNullState;
  auto step = [](uint32_t src, uint32_t dst) {
    // The step is source pixels per destination pixel in 16.16 fixed point with the low four bits
    // cleared: 100 to 300 gives 0x5555, stored as 0x5550. The 64-bit shift keeps large widths from
    // overflowing, and a zero destination size gives step 0 instead of a division by zero.
    return dst == 0 ? 0u : static_cast<uint32_t>((static_cast<uint64_t>(src) << 16) / dst) & ~0xFu;
  };
  s->xStep = step(srcWidth, dstWidth);
  s->yStep = step(srcHeight, dstHeight);
  // Only the fraction of offset times step is kept: offset 3 with step 0x5550 gives 0xFFF0.
  s->xPhase = static_cast<uint32_t>(xOffset) * s->xStep & 0xFFFF;
  s->yPhase = static_cast<uint32_t>(yOffset) * s->yStep & 0xFFFF;
  return kBcl2dmOk;
}
