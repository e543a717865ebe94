// The 2D engine renderer's engine state: a mirror of the engine's drawing
// registers per rendering context, the primitives that turn one drawing
// operation (a solid fill, a polygon, a line, a copy, an expansion or a
// stretched copy) into register pairs in the context's packet buffers, their
// submission through the packet server, and the fences that wait for the
// engine.
//
// Every primitive writes all the registers it depends on, so primitives of
// different contexts and processes may follow each other in any order. A
// state and its packet list belong to one context, used by one thread at a
// time.
//
// Results: 0 success, 1 a required pointer argument is null, 2 the state is
// null, 3 no packet buffer could be had (nothing was written), 4 no
// destination (or source) set, too few vertices or an empty copy, 5 not
// possible in the current state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/graphics/packet_server.h"

inline constexpr int kBcl2dmOk = 0;
inline constexpr int kBcl2dmNullArgument = 1;
inline constexpr int kBcl2dmNullState = 2;
inline constexpr int kBcl2dmNoBuffer = 3;
inline constexpr int kBcl2dmBadInput = 4;
inline constexpr int kBcl2dmNotPossible = 5;

// Blend codes as the engine takes them (source and destination factors).
inline constexpr uint32_t kBlendZero = 0;
inline constexpr uint32_t kBlendOne = 1;
inline constexpr uint32_t kBlendSrcAlpha = 4;
inline constexpr uint32_t kBlendOneMinusSrcAlpha = 5;
inline constexpr uint32_t kBlendDstAlpha = 6;
inline constexpr uint32_t kBlendOneMinusDstAlpha = 7;
// The logic-op code of a plain copy.
inline constexpr uint32_t kLogicCopy = 7;

struct Bcl2dmRect {
  int32_t x, y, width, height;
};
struct Bcl2dmPoint {
  int32_t x, y;
};
// A surface as the engine addresses it: the surface's copy of these four.
struct Bcl2dmSurfaceDesc {
  uint32_t address;  // engine address (the offset in video memory)
  uint32_t pitch;    // pixels
  uint32_t width;    // not used here
  uint32_t format;   // engine format code
};

struct Bcl2dmState {
  uint32_t writeMask;       // 6C8
  uint32_t blitFormat;      // 6D0 of copies: bits 0-3 destination, 8-11 and 28-31 source
  uint32_t fillFormat;      // 6D0 of fills, lines and polygons: the destination in bits 0-3, 8-11, 28-31
  uint32_t logicOp;         // 6D4: bits 16-20 the colour logic op, bits 0-4 the second one
  uint32_t compareKey;      // 700
  uint32_t compareMask;     // 704
  uint32_t clipY;           // 6B4: bits 16-30 last row, 0-14 first row
  uint32_t clipX;           // 6A8: bits 16-29 last column, 0-13 first column
  uint32_t fillColor;       // 6C4
  uint32_t backColor;       // 6C0
  uint32_t window;          // 850: bits 8-15 destination window, 0-7 and 24-31 source window (1 MiB units)
  uint32_t dstPitchOffset;  // 500: bits 0-21 offset in the window / 8, 22-31 pitch / 8
  uint32_t srcPitchOffset;  // 580: bits 0-16 offset in the window / 8, 22-31 pitch / 8
  uint32_t auxMode;         // 550: a 3-bit mode in bits 8-10
  uint32_t subFormat;       // 5E8
  uint32_t dstValid, srcValid;
  uint32_t srcEngineFormat, dstEngineFormat;
  uint32_t srcBytesPerPixel;
  uint32_t blendSrc;       // 5FC: the source code in bits 16-18
  uint32_t blendDst;       // 5FC: the destination code in bits 19-21
  uint32_t compareFunc;    // 708 bits 0-2: 0 off, 4 or 5
  uint32_t compareSource;  // 1: the compare tests the source colour
  uint32_t scaleControl;   // 5FC of scaled copies; bit 8 the scale bit
  PacketServer* server;
  PacketNode* packets;      // unsubmitted packet buffers
  uint32_t* cursor;         // write position in the newest buffer
  uint32_t capacity;        // of the newest buffer: 1022 words
  uint32_t used;            // its words used
  void* scratchBlock;       // 2048 bytes of video memory reserved with the state
  uint32_t xStep, yStep;    // 5F0, 5F4: 16.16, for the next scaled copy
  uint32_t xPhase, yPhase;  // 7C8, 5F8
};
static_assert(sizeof(void*) == 4, "the state's pointers are 32-bit words");
static_assert(sizeof(Bcl2dmState) == 35 * 4);
static_assert(offsetof(Bcl2dmState, server) == 25 * 4);
static_assert(offsetof(Bcl2dmState, xStep) == 31 * 4);

// ---- The state ---------------------------------------------------------------------------------

// Allocates and initialises a state, opens the packet server, fetches the
// first packet buffer and reserves the scratch block: 0, or 3.
int bcl2dmCreateState(Bcl2dmState** state);
// Gives back the state's unsubmitted buffers unexecuted, frees the scratch
// block, closes its use of the server and frees the state.
int bcl2dmDestroyState(Bcl2dmState* state);

int bcl2dmSetWriteMask(Bcl2dmState* state, uint32_t mask);
int bcl2dmSetClip(Bcl2dmState* state, const Bcl2dmRect* rect);
int bcl2dmSetLogicOp(Bcl2dmState* state, uint32_t code, uint32_t destinationOnly);
int bcl2dmSetBlend(Bcl2dmState* state, uint32_t srcCode, uint32_t dstCode);
// Modes: 0 the new colour equals the key, 1 differs, 2 the destination
// equals, 3 differs (the pixel is left then); any other: off.
int bcl2dmSetCompare(Bcl2dmState* state, uint32_t mode, uint32_t key, uint32_t mask);
int bcl2dmSetFillColor(Bcl2dmState* state, uint32_t colour);
int bcl2dmSetBackColor(Bcl2dmState* state, uint32_t colour);
int bcl2dmSetAuxMode(Bcl2dmState* state, uint32_t mode);
int bcl2dmSetScaleBit(Bcl2dmState* state, uint32_t on);
// Null clears the destination (source) and answers 1.
int bcl2dmSetDestination(Bcl2dmState* state, const Bcl2dmSurfaceDesc* surface);
int bcl2dmSetSource(Bcl2dmState* state, const Bcl2dmSurfaceDesc* surface);
// The increments and start phases of the next scaled copy only.
int bcl2dmSetStretch(Bcl2dmState* state, int32_t xOffset, uint32_t srcWidth, uint32_t dstWidth, int32_t yOffset,
                     uint32_t srcHeight, uint32_t dstHeight);

// ---- Primitives (submit non-zero: the packets go to the engine before the call returns) ----------------

// Room for `pairs` register pairs in the newest buffer (a new one fetched
// when it lacks room): 0 with `cursor` at the room, or 3.
int bcl2dmReserve(Bcl2dmState* state, uint32_t pairs);

// Solid fill (17 pairs); with a blend other than (1, 0) on a destination
// of a format other than 0, the rectangle as a polygon.
int bcl2dmFillRect(Bcl2dmState* state, const Bcl2dmRect* rect, uint32_t submit);
// A further solid fill on the registers of the previous one (3 pairs; 5
// while a blend is set; never submits).
int bcl2dmFillRectNext(Bcl2dmState* state, const Bcl2dmRect* rect, uint32_t colour);
// A convex polygon as a triangle fan from vertex 0 (3 x count + 12 pairs).
int bcl2dmFillPolygon(Bcl2dmState* state, const Bcl2dmPoint* vertices, uint32_t count, uint32_t submit);
// Copies, expands (one-bit source) or stretches srcRect onto dstRect.
int bcl2dmBlit(Bcl2dmState* state, const Bcl2dmRect* srcRect, const Bcl2dmRect* dstRect, uint32_t submit);
// A one-pixel line, both end points drawn (33 pairs).
int bcl2dmLine(Bcl2dmState* state, const Bcl2dmPoint* start, const Bcl2dmPoint* end, uint32_t submit);
// Submits the state's packet list and forgets it.
int bcl2dmFlush(Bcl2dmState* state);
// Gives the newest packet buffer back unexecuted.
int bcl2dmReleaseLastBuffer(Bcl2dmState* state);

// ---- Fences ----------------------------------------------------------------------------------------

int bcl2dmSyncAlloc(Bcl2dmState* state, uint32_t* slot);
// Appends the fence to the state's packets (a buffer fetched when it has
// none, a fresh one when the newest is full): 0, 3 without a buffer, or
// the server's answer.
int bcl2dmSyncFence(Bcl2dmState* state, uint32_t slot, uint32_t value);
int bcl2dmSyncWait(Bcl2dmState* state, uint32_t slot, uint32_t value, uint32_t kind);
int bcl2dmSyncFree(Bcl2dmState* state, uint32_t slot);
// Waits until every primitive queued in the state has been executed: 0; 3
// without a free slot or buffer; 1 when the engine never got there.
int bcl2dmFinish(Bcl2dmState* state);
// The library-wide finish: the first 18 calls of the process do nothing;
// later ones fence and wait on a list of their own.
int bcl2dmSyncAll();

// Host: a child forked from a drawing process forgets the parent's library
// state, servers included (bclHostForget; nothing is closed), before it
// opens the chip as a process of its own.
void bcl2dmHostForget();
