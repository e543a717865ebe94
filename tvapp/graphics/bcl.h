// The 2D library: its life in a process, the state every process of the
// chip shares, rendering contexts and surface binding, pixel formats and
// surface configurations, surfaces (private to a process, or shareable
// through the shared descriptor table), composite surfaces with several
// buffers and their sub-surface views, and surfaces on the graphics
// overlays with their palettes.
//
// Every entry answers 0 or one of the library's codes below. Attribute
// lists are arrays of 32-bit words in pairs {code, value}, ended by 0x301.
// Surfaces are held by their 32-bit handle: a shareable surface's handle
// is its descriptor slot OR 0x40000000 (the same in every process), a
// private one's a per-process counter OR 0x80000000, a sub-surface view's
// the buffer's handle OR 0x20000000.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Result codes ------------------------------------------------------------------------------

inline constexpr int kBclOk = 0;
inline constexpr int kBclBadValue = 3072;      // an index or enumerant out of range, an unknown control code
inline constexpr int kBclBadAttribute = 3073;  // an attribute a getter or setter does not know, a bad range
inline constexpr int kBclNotSupported = 3074;
inline constexpr int kBclOutOfMemory = 3077;
inline constexpr int kBclBadContext = 3078;    // null or unknown context
inline constexpr int kBclCannotCreate = 3079;  // a surface, or an overlay for it
inline constexpr int kBclBadSurface = 3080;    // unknown handle, not bindable here, not bound, not a palette
inline constexpr int kBclBadRenderer = 3083;   // bad renderer id or bad configuration
inline constexpr int kBclBusy = 3085;          // bound elsewhere, or its palette is in use
inline constexpr int kBclNullConfigList = 3086;

// ---- Renderer ids, context controls, binding ------------------------------------------------------

inline constexpr uint32_t BCL_RENDERER_VYR_2DM = 0x3E00003;
inline constexpr uint32_t kBclRendererFactory0 = 521;  // the first factory slot: the engine renderer
inline constexpr uint32_t kBclRendererFactory1 = 523;  // the second, empty slot

inline constexpr uint32_t kBclControlUnsupported = 773;
inline constexpr uint32_t kBclAttribute773Value = 775;
inline constexpr uint32_t kBclControlUserValue = 0x3E00022;
inline constexpr uint32_t kBclControlDestroyScratch = 0x3E00024;
inline constexpr uint32_t kBclControlChannelMask = 0x3E00026;
inline constexpr uint32_t kBclControlGlyphLevels = 0x3E00035;
inline constexpr uint32_t kBclControlGlyphLimit = 0x3E00036;
inline constexpr uint32_t kBclControlTextFirst = 0x3E01001;  // .. 0x3E01007: the drawing engine's setters

inline constexpr uint32_t kBclUnbind = 3328;
inline constexpr uint32_t kBclBindRead = 3329;
inline constexpr uint32_t kBclBindDraw = 3330;
inline constexpr uint32_t kBclBindReadDraw = 3331;
inline constexpr uint32_t kBclBindAttach = 3332;

// ---- Attribute codes -----------------------------------------------------------------------------

inline constexpr uint32_t kBclEnd = 0x301;
inline constexpr uint32_t kBclSearch = 0x304;  // first word of a format list
inline constexpr uint32_t kBclGroup = 0x500;   // the next word is a surface kind
inline constexpr uint32_t kBclFormat = 0x600;
inline constexpr uint32_t kBclBuffers = 0x701;
inline constexpr uint32_t kBclConfigWord = 0x702;
inline constexpr uint32_t kBclDepthBits = 0x801;    // kind 0x502
inline constexpr uint32_t kBclDepthFormat = 0x802;  // kind 0x502
inline constexpr uint32_t kBclWidth = 0x401;
inline constexpr uint32_t kBclHeight = 0x402;
inline constexpr uint32_t kBclPitch = 0x404;
inline constexpr uint32_t kBclShareable = 0x405;
inline constexpr uint32_t kBclDisplayBuffer = 0xB05;  // also the view index of the display buffer
inline constexpr uint32_t kBclCpuAddress = 0x3E00004;
inline constexpr uint32_t kBclVideoOffset = 0x3E00005;
inline constexpr uint32_t kBclAllocateNow = 0x3E00006;  // also the bus address attribute
inline constexpr uint32_t kBclBusAddress = 0x3E00006;
inline constexpr uint32_t kBclMemoryKind = 0x3E00010;
inline constexpr uint32_t kBclCallerMemory = 0x3E00011;
inline constexpr uint32_t kBclVideoMemory = 0x3E00012;
inline constexpr uint32_t kBclAllocFlags = 0x3E00023;

// Surface kinds and the tag bit each buffer's descriptor carries.
inline constexpr uint32_t kBclKindColour = 0x501;
inline constexpr uint32_t kBclKindDepth = 0x502;
inline constexpr uint32_t kBclKind503 = 0x503;
inline constexpr uint32_t kBclKind506 = 0x506;
inline constexpr uint32_t kBclTagColour = 0x1000000;
inline constexpr uint32_t kBclTagDepth = 0x8000000;
inline constexpr uint32_t kBclTag503 = 0x2000000;
inline constexpr uint32_t kBclTag506 = 0x4000000;
inline constexpr uint32_t kBclTagBits = 0xF000000;
inline constexpr uint32_t kBclNoComposite = 0xFFFFFF;  // a tag's id part for a single buffer; both ids of a free slot

// Pixel formats (0x601..0x60F) and the kind-0x502 format.
inline constexpr uint32_t kBclArgb8888 = 0x604;
inline constexpr uint32_t kBclIndexed8 = 0x607;
inline constexpr uint32_t kBclOneBit = 0x60C;
inline constexpr uint32_t kBclDepth16 = 0x803;

// Handles.
inline constexpr uint32_t kBclSharedId = 0x40000000;
inline constexpr uint32_t kBclPrivateId = 0x80000000;
inline constexpr uint32_t kBclViewBits = 0x30000000;
inline constexpr uint32_t kBclViewId = 0x20000000;

// Surface state flags.
inline constexpr uint32_t kBclStateDrawn = 1;     // the buffer being drawn
inline constexpr uint32_t kBclStateDisplay = 2;   // the display buffer
inline constexpr uint32_t kBclStateOverlay0 = 4;  // shown on overlay index 0
inline constexpr uint32_t kBclStateOverlay1 = 8;  // shown on overlay index 1
inline constexpr uint32_t kBclStateShown = kBclStateDisplay | kBclStateOverlay0 | kBclStateOverlay1;

// Overlays as the surface entries address them.
inline constexpr uint32_t kBclOverlay0 = 4;
inline constexpr uint32_t kBclOverlay1 = 8;
inline constexpr uint32_t kBclOverlayOff = 0x80000000;  // | 4 or 8: that overlay off; alone: both as marked

// Surface control codes.
inline constexpr uint32_t kBclCtlUnsupported = 0x3E00013;
inline constexpr uint32_t kBclCtlFlip = 0x3E00014;
inline constexpr uint32_t kBclCtlShow = 0x3E00015;
inline constexpr uint32_t kBclCtlDisplayRect = 0x3E00016;
inline constexpr uint32_t kBclCtlOverlayFlag = 0x3E00017;
inline constexpr uint32_t kBclCtlPixelFormat = 0x3E00027;
inline constexpr uint32_t kBclCtlPlanar = 0x3E00028;
inline constexpr uint32_t kBclCtlPlanarRect = 0x3E00029;
inline constexpr uint32_t kBclCtlPaletteUse = 0x3E00039;
inline constexpr uint32_t kBclCtlPlanarAlpha = 0x3E00050;

// ---- Records -------------------------------------------------------------------------------------

struct BclSurfaceObject;
struct BclComposite;
struct BclPalette;

// The common header of every rendering context.
struct BclContext {
  BclSurfaceObject* surfaces;  // the private surfaces it created
  BclSurfaceObject* views;     // the views of private surfaces it holds
  int (*bind)(BclContext* context, BclSurfaceObject* surface, uint32_t mode);
  int (*reserved)(BclContext* context);
  uint32_t userValue;   // control 0x3E00022; the first argument of its surfaces' video-memory allocations
  uint32_t allocFlags;  // 33; the display-buffer allocation stores its flags here
  uint32_t allocHint;   // set while a surface of the context allocates
  BclContext* next;     // the process's context list
  int (*getAttribute)(BclContext* context, uint32_t code, uint32_t* value);
  int (*control)(BclContext* context, uint32_t code, uint32_t value);
  int (*destroy)(BclContext* context);
  uint32_t spare[6];
};
static_assert(sizeof(void*) == 4, "the library's records are 32-bit words");
static_assert(sizeof(BclContext) == 68);
static_assert(offsetof(BclContext, userValue) == 16 && offsetof(BclContext, next) == 28);

// A surface configuration. Counts are in the order colour, 0x502, 0x506,
// 0x503; a negative count -n in the mixed table means up to n buffers.
struct BclConfig {
  uint32_t colourFormat, depthFormat, format506, format503;
  int32_t colourCount, depthCount, count506, count503;
  int32_t totalCount;
  uint32_t configWord;  // compared with the 0x702 attribute
  uint32_t colourBits, depthBits, bits506, bits503;
  uint32_t reserved;
};
static_assert(sizeof(BclConfig) == 15 * 4);
inline constexpr uint32_t kBclConfigCount = 38;

// The engine's copy of a buffer's address, pitch, height and format.
struct BclEngineCopy {
  uint32_t offset;
  uint32_t pitch;
  uint32_t height;
  uint32_t format;
};

// A surface descriptor: in the shared table or on the heap. Pointers and
// addresses in it are those of the process that wrote them; every process
// reaches the pixels of a shared descriptor through its video offset.
struct BclSurfaceDescriptor {
  uint32_t word0;
  uint32_t kindTag;      // composite id OR kind bit; kind bit OR 0xFFFFFF single; 0xFFFFFF free
  uint32_t id;           // the handle; 0xFFFFFF free
  uint32_t useCount;     // processes holding it (shared), 1 (private)
  uint32_t bufferIndex;  // within its kind
  uint32_t kind;
  uint32_t format;
  uint32_t word7;
  uint32_t configWord;
  uint32_t configBits;
  uint32_t pitch;         // pixels
  uint32_t engineOffset;  // (video offset >> 3) | (pitch / 8) << 22
  uint32_t height;
  uint32_t width;
  uint32_t size;        // bytes
  uint32_t pixels;      // the writer's CPU address
  uint32_t busAddress;  // the video offset; -1 for heap memory
  uint32_t videoOffset;
  uint32_t formatBits;
  uint32_t engineFormat;
  uint32_t valid;
  uint32_t state;        // kBclState*
  uint32_t overlayFlag;  // surface control 0x3E00017
  uint32_t shareable;
  BclContext* reader;      // the reading context ...
  BclContext* drawer;      // ... and the drawing one
  uint32_t readerProcess;  // ... with their processes (a context address means nothing in another)
  uint32_t drawerProcess;
  uint32_t displayRect[4];  // {x, y, width, height}, surface control 0x3E00016
  uint32_t perSurface[6];
  uint32_t displayRectSet;
  uint32_t memoryKind;   // 0x3E00012 video, 0x3E00011 caller memory, else heap
  uint32_t windowIndex;  // video offset >> 20
  uint32_t word41, word42;
  uint32_t palette;  // a private descriptor's palette record (a shared one's: BclGlobal)
  BclEngineCopy engine;
};
static_assert(sizeof(BclSurfaceDescriptor) == 192);
static_assert(offsetof(BclSurfaceDescriptor, state) == 21 * 4 && offsetof(BclSurfaceDescriptor, reader) == 24 * 4);
static_assert(offsetof(BclSurfaceDescriptor, memoryKind) == 39 * 4 && offsetof(BclSurfaceDescriptor, engine) == 44 * 4);

// A surface in one process: the buffer it addresses and, for a buffer of a
// composite, its composite. A view object (a sub-surface) has no composite.
struct BclSurfaceObject {
  BclSurfaceDescriptor* descriptor;
  BclComposite* composite;
  uint32_t handle;
  uint32_t isView;
  BclContext* binders[8];  // contexts that have it bound (read, both or attached)
  BclContext* owner;
  void* pixels;                // this process's CPU address of pixel (0, 0)
  BclSurfaceObject* next;      // its list: the owner's surfaces, the imported ones, or views
  BclSurfaceObject* kindNext;  // its composite's kind list
  uint32_t reserved;
};
static_assert(sizeof(BclSurfaceObject) == 68);

// A composite surface of several buffers, in one process. Kind lists hold
// the buffers from the last created to the first.
inline constexpr uint32_t kBclListColour = 0, kBclListDepth = 1, kBclList503 = 2, kBclList506 = 3;
struct BclComposite {
  BclConfig config;
  uint32_t bufferCount;
  BclSurfaceObject* lists[4];  // colour, 0x502, 0x503, 0x506
  BclContext* owner;
  BclContext* reader;
  BclContext* drawer;
  BclContext* binders[8];
  uint32_t shareable;
  uint32_t id;  // the composite id (0x40000000 | n shared, 0x80000000 | n private)
};

// A palette of a 0x607 surface.
struct BclPalette {
  uint32_t count;
  uint32_t entries[256];
  uint32_t loaded;
  uint32_t copy[256];
  uint32_t surface;  // the handle of the surface it belongs to
};
static_assert(sizeof(BclPalette) == 2060);

// The block every process of the chip shares ("bclSharedGlobal").
inline constexpr char kBclSharedName[] = "bclSharedGlobal";
inline constexpr uint32_t kBclDescriptors = 64;
inline constexpr uint32_t kBclPaletteBuffers = 4;  // planes 1, 2, 6, 7
inline constexpr uint32_t kBclPaletteBytes = 1024;
inline constexpr uint32_t kBclPaletteAlignment = 128;
struct BclSharedGlobal {
  uint32_t releaseLock;      // taken while a descriptor is freed
  uint32_t tableLock;        // the descriptor table: 0 free, 1 held (taken by an atomic exchange)
  BclContext pseudoContext;  // the owner of surfaces made without a context
  BclSurfaceDescriptor descriptors[kBclDescriptors];
  uint8_t compositeInUse[64];  // 255 = in use
  uint32_t reserved;
  uint32_t deviceId;
  uint32_t overlaySurface[2];  // the handle shown on overlay index 0 and 1, or 0
  uint32_t planarRect[4];      // {x, y, width, height}
  uint32_t planarMode;
  uint32_t paletteOffset[kBclPaletteBuffers];
  uint32_t paletteAddress[kBclPaletteBuffers];  // the creator's CPU addresses
  uint32_t paletteLoaded[kBclPaletteBuffers];   // 1: held through surface control 0x3E00039
  uint32_t paletteCurrent[kBclPaletteBuffers];  // the handle of the palette's surface in it, or 0
  uint32_t palettePrevious[kBclPaletteBuffers];
  uint32_t planarAlpha;
};
static_assert(sizeof(BclSharedGlobal) == 12548);
static_assert(offsetof(BclSharedGlobal, pseudoContext) == 8 && offsetof(BclSharedGlobal, descriptors) == 76);
static_assert(offsetof(BclSharedGlobal, compositeInUse) == 12364 && offsetof(BclSharedGlobal, deviceId) == 12432);
static_assert(offsetof(BclSharedGlobal, planarRect) == 12444 && offsetof(BclSharedGlobal, paletteOffset) == 12464);
static_assert(offsetof(BclSharedGlobal, paletteCurrent) == 12512 && offsetof(BclSharedGlobal, planarAlpha) == 12544);

// The library's displays and graphics overlays on one chip.
struct BclChip {
  uint32_t chipIndex;
  uint32_t displayCount;
  uint32_t overlayCount;
  HwlProcessContext* chip;
  HWL_HANDLE plane;      // a further overlay-1 handle held for the library's life
  HWL_HANDLE* displays;  // instances 1 to displayCount
  HWL_HANDLE* overlays;  // graphics overlays 1 to overlayCount
  BclChip* next;
};
static_assert(sizeof(BclChip) == 32);

using BclRendererFactory = int (*)(BclContext** context);

// A configuration the mixed search built, in the global's list.
struct BclBuiltConfig {
  BclConfig config;
  BclBuiltConfig* next;
};

// The library's record of one process.
struct BclGlobal {
  BclBuiltConfig* formats;
  BclContext* contexts;
  BclContext* sharedContext;      // the pseudo-context in the shared block
  BclSurfaceObject* imported;     // the shareable surfaces of this process
  BclSurfaceObject* sharedViews;  // views of shareable surfaces
  BclSharedGlobal* shared;
  BclRendererFactory factories[2];
  BclChip* chips;
  uint32_t chipCount;
  uint32_t lock;  // the library's mutex 0xABEBDEAD
  uint32_t refCount;
  // What each process keeps for itself of the shared pseudo-context, the
  // palette buffers and the shared descriptors: the private surfaces and
  // views made without a context, the palette buffers' CPU addresses here,
  // the palettes set here for shared descriptors (by slot).
  BclSurfaceObject* pseudoSurfaces;
  BclSurfaceObject* pseudoViews;
  uint32_t* paletteAddress[kBclPaletteBuffers];
  BclPalette* sharedPalettes[kBclDescriptors];
  uint32_t processId;
};
inline constexpr uint32_t kBclMutexKey = 0xABEBDEAD;

// ---- Life ----------------------------------------------------------------------------------------

// The first call of a process sets the library up (attaching the shared
// block, initialising it when this process created it); every call counts.
// 0; 3077 when the shared block cannot be had (nothing stays then).
int bclInitialize();
// One count fewer; the last releases everything of this process.
int bclTerminate();
// This process's global, or null before bclInitialize.
BclGlobal* bclGetGlobal();
// 256: "Qmx"; 257: the renderer names; other codes null.
const char* bclQueryString(uint32_t code);
// Prints one character per descriptor ('O' free, 'F' in use), then a carriage return.
void bclDebugPrintDescriptors();
// Counts the chip list of this process's global and prints "YOWSA\n" when
// the count is not the stored chipCount; the count (0 before bclInitialize).
uint32_t bclDebugCountChips();

// ---- Contexts -------------------------------------------------------------------------------------

int bclCreateContext(BclContext** context, uint32_t renderer);
int bclDestroyContext(BclContext* context);
int bclContextControl(BclContext* context, uint32_t code, uint32_t value);
int bclGetContextAttribute(BclContext* context, uint32_t code, uint32_t* value);
// The renderer's `reserved` callback's result, 0 when it has none (3078 for
// a null context).
int bclContextReserved(BclContext* context);
int bclBindSurface(BclContext* context, uint32_t surface, uint32_t mode, uint32_t reserved);

// ---- Formats --------------------------------------------------------------------------------------

// The matching configurations (a null-ended array, count written out), or
// null with count 0. Free the array with bclDestroyFormat.
BclConfig** bclChooseFormat(const uint32_t* attributes, uint32_t* count);
int bclDestroyFormat(BclConfig** configs);
const BclConfig* bclGetConfigs(uint32_t* count);
int bclGetConfigAttribute(const BclConfig* config, uint32_t code, uint32_t* value);
// The format's bits per pixel, engine format code, overlay source format
// (-1 none) and pitch rounding in pixels: false for an unknown format.
bool bclFormatInfo(uint32_t format, uint32_t* bits, uint32_t* engineCode, int32_t* overlayFormat, uint32_t* pitchRound);

// ---- Surfaces -------------------------------------------------------------------------------------

int bclCreateSurface(BclContext* context, const BclConfig* config, const uint32_t* attributes, uint32_t* surface);
int bclDestroySurface(uint32_t surface);
// As bclDestroySurface, but a buffer shown on an overlay (state above 2) answers 3085.
int bclDestroyUnshownSurface(uint32_t surface);
int bclGetSurfaceAttribute(uint32_t surface, uint32_t code, uint32_t* value);
uint32_t bclGetSubSurface(BclContext* context, uint32_t surface, uint32_t kind, uint32_t index);
int bclReleaseSubSurface(BclContext* context, uint32_t view);
void* bclGetSurfacePointer(uint32_t surface);
// A private surface over caller memory in video memory (attributes 0x401,
// 0x402, 0x500 kind, 0x600 format, 0x701 below 2, 0x3E00005 its offset).
int bclCreateSurfaceFromMemory(BclContext* context, const uint32_t* attributes, uint32_t* surface);
// A descriptor for caller memory, after the context's draw surface.
int bclFillDescriptor(BclContext* context, BclSurfaceDescriptor* descriptor, uint32_t pitch, uint32_t height,
                      void* address);
// The handle of the surface shown on overlay index 0, or 0.
uint32_t bclGetOverlaySurface();

// ---- Overlays and palettes -------------------------------------------------------------------------

int bclSurfaceControl(uint32_t surface, uint32_t code, uint32_t value);
int bclSetPalette(uint32_t surface, const uint32_t* entries, uint32_t count);
int bclSetPaletteRange(uint32_t surface, uint32_t start, uint32_t end, const uint32_t* entries);
// The overlay operations on one buffer (surface control and buffer swaps).
uint32_t bclFindOverlay(BclSurfaceObject* surface);
int bclFlipOverlay(BclSurfaceObject* surface, uint32_t value, uint32_t program);
int bclShowOnOverlay(BclSurfaceObject* surface, uint32_t value);

// ---- Host ----------------------------------------------------------------------------------------

// A child forked from a process that used the library forgets the parent's
// library state (nothing is closed) before it opens the chip as its own.
void bclHostForget();
