// The composition manager's state of a process: the one global record, its
// three instance records and the statics beside it (the slot keys and the
// visibility kept per slot). Shared by the manager's files, never by its
// callers.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/pmcm.h"

inline constexpr uint32_t kPmcmInstances = 3;
inline constexpr uint32_t kPmcmSlots = 4;
inline constexpr uint32_t kPmcmCaptionRects = 8;
inline constexpr uint32_t kPmcmSlotKeyBase = 0xB00B0000;
inline constexpr uint32_t kPmcmSlotTaken = 0xFFFFFFFF;
inline constexpr uint32_t kPmcmMagic = 0x04CDAD00;

// An area drawn into a buffer {width, height, x, y}.
struct PmcmRect {
  uint32_t width;
  uint32_t height;
  uint32_t x;
  uint32_t y;
};

// One composition instance (the composition pass uses only instance 0's).
struct PmcmInstance {
  PmcmEnvNode* environment;  // head of the caption environment's list
  PmcmSurface* surfaces;     // head of the render surfaces, in descending priority
  std::array<std::array<PmcmRect, 2>, kPmcmCaptionRects> captionRects;  // per window: in the first, the second buffer
  uint32_t surfaceCount;
  uint32_t magic;  // instance index | kPmcmMagic once set up
  uint32_t started;
};

// The process's statics beside the global record.
struct PmcmStatics {
  std::array<uint32_t, kPmcmSlots> visibility;  // per slot: the visible flag the owner stored
  std::array<uint32_t, kPmcmSlots> slotKeys;    // a free slot's key, kPmcmSlotTaken once taken
};

// A PIP frame drawn into a buffer {y, x, width, height} in OSD pixels.
struct PmcmFrameRect {
  uint16_t y;
  uint16_t x;
  uint16_t width;
  uint16_t height;
};

// Ticker states and thread commands.
inline constexpr uint32_t kTickerIdle = 0, kTickerStopNow = 1, kTickerStopAfterPass = 2, kTickerStart = 3,
                          kTickerRunning = 4;
inline constexpr uint32_t kThreadRun = 0, kThreadExit = 1, kThreadPause = 2, kThreadPaused = 3;

// The process's composition state; cleared by the last PMCM_Terminate. The
// words the thread and the callers hand over (threadCommand, tickerState,
// paused, frameUndrawn) are read and written atomically (pmcm_load,
// pmcm_store).
struct PmcmGlobal {
  uint32_t compSurface;
  std::array<uint32_t, 2> buffers;  // the colour buffers' views (both compSurface with one buffer)
  BclContext* context;
  uint32_t frontIndex;  // 0: buffers[0] on screen, buffers[1] drawn
  std::array<PmcmInstance, kPmcmInstances> instances;
  uint32_t captionEnvLock;
  uint32_t surfaceLock;
  uint32_t compLock;
  VyrCore_TaskId thread;
  uint32_t threadLock;
  uint32_t threadCommand;
  HWL_HANDLE display;
  HwlProcessContext* chip;
  HWL_HANDLE overlay;
  uint16_t userCount;
  uint16_t tickerStep;
  char* font;  // the drawing engine's name of the ticker font
  uint32_t tickerSurface;
  int32_t tickerCopyWidth;
  uint32_t tickerTextHeight;
  uint32_t tickerSrcX;
  uint32_t tickerSrcY;
  int16_t tickerDstX;
  uint16_t tickerPasses;
  uint16_t tickerTextWidth;
  uint16_t tickerCharStep;
  const char* tickerText;
  uint32_t displayMode;
  uint32_t aspect;
  uint32_t tickerState;
  uint32_t pipOn;
  HWL_RECT pipRect;
  HWL_RECT primaryRect;
  uint16_t osdHeight;
  uint16_t osdWidth;
  std::array<PmcmFrameRect, 2> pipFrame;  // the frame last drawn into buffers[0], buffers[1]
  uint32_t refreshEvent;
  uint32_t paused;        // 1 while the thread sits in its pause loop
  uint32_t frameCounter;  // 24 bits: the back buffer's first pixel of each frame
  uint32_t bandFlag;      // the ticker band may still be on the screen
  uint32_t charOffset;    // the ticker text's first character in its rendered window
  uint16_t pixelRemainder;
  std::array<char, 46> tickerWindow;  // up to 45 characters of the ticker text
  uint32_t frameUndrawn;              // the last frame was not drawn by the 2D engine: it is composed again
};

uint32_t pmcm_load(const uint32_t& word);
void pmcm_store(uint32_t& word, uint32_t value);
// The thread's acknowledgement of a pause request: the command word goes
// from kThreadPause to kThreadPaused, and only from it (a run or exit
// stored meanwhile stays); whether it did.
bool pmcm_acknowledge_pause(uint32_t& command);

PmcmGlobal& pmcm_global();
PmcmStatics& pmcm_statics();

// The instance a handle names (bits 8-15), or null for one that does not exist.
PmcmInstance* pmcm_instance(uint32_t handle);
// The slot a surface's key names (its low 16 bits), or -1 when there is none.
int32_t pmcm_slot(uint32_t index);

// Sleeps of 26 ms while the composition thread sits in its pause loop.
void pmcm_wait_while_paused();
// The back buffer's index in buffers (the one not on screen).
inline uint32_t pmcm_back(const PmcmGlobal& g) { return g.frontIndex ? 0 : 1; }

// One frame: the composition thread's and PMCM_ComposeNow's, under compLock.
// A frame the 2D engine did not finish is not shown: the render surfaces it
// took the dirty flags of are dirty again, their rectangles wait, and
// frameUndrawn asks for the next frame (the thread waits at most
// kPmcmRetryTicks for a refresh then; PMCM_ComposeNow signals one).
void ComposeEnvironments();
// The kernel ticks (10 ms) the thread waits for a refresh after an undrawn frame.
inline constexpr int32_t kPmcmRetryTicks = 3;
// The PIP frame of the PIP window in OSD pixels; false when the main window
// has no width or height to map it by.
bool pmcm_PipFrameRect(const PmcmGlobal& g, PmcmFrameRect* frame);
// The ticker's text window from character `offset` on: at most 45
// characters, a longer text going on from its start; `window` holds 46.
void pmcm_TickerWindow(const char* text, uint32_t offset, char* window);
// The ticker's step of one frame over the band's copy geometry (no drawing).
void pmcm_TickerAdvance(PmcmGlobal& g);
