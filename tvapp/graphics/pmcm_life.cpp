// The composition manager's life: the first PMCM_Initialize of the process
// sets up the 2D context, the ticker font, the two-buffer composition
// surface, the graphics plane and the composition thread; the last
// PMCM_Terminate tears them down. PMCM_Reset re-windows the plane.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/drawing_engine.h"
#include "tvapp/graphics/graphics_console.h"
#include "tvapp/graphics/pmcm_internal.h"

namespace {

// A relative path: the working directory must be the one that holds `fonts` when PMCM_Initialize
// runs.
constexpr char kTickerFont[] = "fonts/cctv_ssm.ttf";
constexpr uint32_t kWidthOverrideControl = 0x3E01007;

// Opens the chip, the display and the graphics plane, and shows a source window of OSD size in
// primaryRect, so that field and the OSD size must be set before the call. With an OSD of 960 x
// 540 and a window of 1920 x 1080, each OSD pixel covers 2 x 2 on the display.
void pmcm_SetupOutputPlane(PmcmGlobal& g, uint32_t index) {
  if (Hwl_Open(0, &g.chip) != 0) graphics_console("PMCM Error Hwl_Open()\n");
  if (index > 2) {
    graphics_console("Invalid Index\n");
  } else {
    uint32_t already = 0;
    if (HwlDisp_Open(&g.display, g.chip, 1, HWL_MODE_SHARED, &already) != 0)
      graphics_console("PMCM Error HwlDisp_Open()\n");
    if (HwlOvl_Open(&g.overlay, g.chip, HWL_OVL_GR0, HWL_MODE_SHARED, &already) != 0) {
      graphics_console("PMCM Error HwlOvl_Open()\n");
    }
  }
  if (HwlOvl_Connect(g.overlay, HWL_DISP, g.display) != 0) graphics_console("Error HwlOvl_Connect()\n");
  uint32_t alignment = 0, pitch = 0;
  if (HwlOvl_SetSrcFormat(g.overlay, 0, &alignment) != 0) graphics_console("PMCM Error HwlOvl_SetSrcFormat()\n");
  if (HwlOvl_SetSrcWindowSize(g.overlay, g.osdWidth, g.osdHeight, &pitch) != 0) {
    graphics_console("PMCM Error HwlOvl_SetSrcWindow()\n");
  }
  if (const int r = HwlOvl_SetDstWindow(g.overlay, &g.primaryRect, 0); r != 0) {
    graphics_console("PMCM Error (%d) HwlOvl_SetDstWindow()\n", r);
  }
  HwlOvl_SetGraphicsAlpha(g.overlay, 1, 0, 255);
}

// Composes a frame after each refresh or time-out until told to exit. A pause is noticed only at
// the top of the loop, so a thread asleep in the event wait must be signalled as well, and it
// composes one more frame before it pauses.
void pmcm_thread(void*) {
  PmcmGlobal& g = pmcm_global();
  for (;;) {
    uint32_t command = pmcm_load(g.threadCommand);
    if (command == kThreadExit) break;
    if (command == kThreadPause) {
      // Every request is acknowledged, also one made while the thread still
      // sits here for the last (that caller ended it and the next asked
      // before the thread looked again): taken for the old pause, it would
      // keep its caller waiting for an acknowledgement that never came.
      for (;;) {
        pmcm_acknowledge_pause(g.threadCommand);
        command = pmcm_load(g.threadCommand);
        if (command != kThreadPause && command != kThreadPaused) break;
        pmcm_store(g.paused, 1);
        VyrCore_Sleep(26);
      }
      // Lets the callers held in pmcm_wait_while_paused go on.
      pmcm_store(g.paused, 0);
      if (command == kThreadExit) break;
    }
    const PmcmSurface* first = g.instances[0].surfaces;
    const bool hidden_with_ticker = first != nullptr && first->visible == 0 && pmcm_load(g.tickerState) != kTickerIdle;
    // A frame the engine did not draw is composed again, refreshed or not.
    const bool undrawn = pmcm_load(g.frameUndrawn) != 0;
    // With the GUI hidden and the ticker active, the thread wakes itself every 3 ticks (30 ms) so
    // the text keeps moving without refreshes. After an undrawn frame it also wakes by itself;
    // otherwise it waits for the event.
    VyrCore_EventWait(g.refreshEvent, 1, hidden_with_ticker ? 3 : undrawn ? kPmcmRetryTicks : -1);
    // PMCM_Terminate stores the exit command and then signals the event, so the command is looked
    // at again before another frame is begun.
    if (pmcm_load(g.threadCommand) == kThreadExit) break;
    VyrCore_MutexLock(g.compLock, -1);
    ComposeEnvironments();
    VyrCore_MutexUnlock(g.compLock);
  }
  // The thread's last use of the shared state: once PMCM_Terminate sees null here, it deletes the
  // locks and the event.
  std::atomic_ref<VyrCore_TaskId>(g.thread).store(nullptr);
}

}  // namespace

// Only the first call sets anything up; later ones add a user and leave the windows they pass
// unused. The handle carries the instance index in bits 8 to 15: index 1 gives 1 * 256 + 12 = 268.
int32_t PMCM_Initialize(uint32_t instance, uint32_t* handle, HWL_RECT primary_rect, HWL_RECT pip_rect) {
  PmcmGlobal& g = pmcm_global();
  const uint32_t index = instance & 0xFF;
  if (handle != nullptr) *handle = index * 256 + 12;
  const bool set_up = index < kPmcmInstances && g.instances[index].magic == (index | kPmcmMagic);
  if (set_up || g.userCount != 0) {
    ++g.userCount;
    return 0;
  }

  if (bclInitialize() != 0) graphics_console("PMCM Error bclInitialize()\n");
  if (bclCreateContext(&g.context, 0x3E00003) != 0) graphics_console("PMCM Error bclCreateContext()\n");
  if (drawingEngineLoadFont(g.context, kTickerFont, &g.font) != 0) {
    graphics_console("PMCM Error drawingEngineLoadFont(%s)\n", kTickerFont);
  } else {
    drawingEngineSetFont(g.context, g.font);
    drawingEngineSetFontStyle(g.context, 0);
    drawingEngineSetFontSize(g.context, 28);
  }
  bclContextControl(g.context, kWidthOverrideControl, 46);

  g.tickerSurface = 0;
  g.threadLock = VyrCore_MutexCreate(0xDEADC000);
  g.captionEnvLock = VyrCore_MutexCreate(0xDEADC001);
  g.surfaceLock = VyrCore_MutexCreate(0xDEADC002);
  g.compLock = VyrCore_MutexCreate(0);
  g.aspect = 1;
  g.tickerStep = 5;
  g.thread = nullptr;
  pmcm_store(g.tickerState, kTickerIdle);
  g.pipOn = 0;
  g.refreshEvent = VyrCore_EventCreate(0, 0);
  g.instances = {};
  g.bandFlag = 1;

  BcmOutputConfig output{};
  if (const int32_t r = BCM_GetOutputConfig(1, &output); r != 0) {
    graphics_console("\n BCM_GetOutputConfig returned brc = %d, setting aspect ratio to 4x3\n", static_cast<int>(r));
    g.aspect = 2;
  } else {
    g.aspect = output.AspectRatio;
  }
  // Aspect 3 gives the wide OSD; any other value, also the 2 set when the configuration cannot be
  // read, gives 640 x 480. The buffers, the plane's source window, the PIP mapping and the ticker
  // all take their size from these two fields.
  g.osdWidth = g.aspect == 3 ? 960 : 640;
  g.osdHeight = g.aspect == 3 ? 540 : 480;
  g.pipFrame = {};

  const bool single = index == 2;
  const uint32_t format[] = {kBclSearch,   single ? 0u : 1u, kBclGroup,        kBclKindColour, kBclFormat,
                             kBclArgb8888, kBclBuffers,      single ? 1u : 2u, kBclEnd};
  uint32_t count = 0;
  BclConfig** configs = bclChooseFormat(format, &count);
  const uint32_t attributes[] = {kBclHeight, g.osdHeight,       kBclWidth, g.osdWidth, kBclShareable,
                                 1,          kBclDisplayBuffer, 0,         kBclEnd};
  if (configs == nullptr || count == 0 || bclCreateSurface(g.context, configs[0], attributes, &g.compSurface) != 0) {
    graphics_console("PMCM Error bclCreateSurface()\n");
  }
  if (configs != nullptr) bclDestroyFormat(configs);
  // Instance 2 has a single buffer, entered twice so that the frame code can switch its index as
  // usual. PMCM_Terminate recognises this case by buffers[0] being compSurface itself.
  if (single) {
    g.buffers = {g.compSurface, g.compSurface};
  } else {
    g.buffers = {bclGetSubSurface(g.context, g.compSurface, kBclKindColour, 0),
                 bclGetSubSurface(g.context, g.compSurface, kBclKindColour, 1)};
  }

  g.primaryRect = primary_rect;
  g.pipRect = pip_rect;
  pmcm_SetupOutputPlane(g, index);

  // Both buffers are cleared before the plane is enabled, so that neither shows what its memory
  // held before.
  for (const uint32_t buffer : g.buffers) {
    bclBindSurface(g.context, buffer, kBclBindDraw, 0);
    bclClear(g.context, 0);
    bclBindSurface(g.context, buffer, kBclUnbind, 0);
  }
  uint32_t offset = 0;
  // buffers[0] is the one on the screen while frontIndex is 0, so the plane has to start there.
  bclGetSurfaceAttribute(g.buffers[0], kBclVideoOffset, &offset);

  if (index < kPmcmInstances) g.instances[index].magic = index | kPmcmMagic;
  if (HwlOvl_SetSrcOffset(g.overlay, offset, 0) != 0) graphics_console("PMCM Error HwlOvl_SetSrcOffset()\n");
  if (HwlOvl_Enable(g.overlay, 1) != 0) graphics_console("PMCM Error HwlOvl_Enable(TRUE)\n");

  // The thread comes last, since it uses the context, the locks, the event and the plane from its
  // first frame on.
  VyrCore_MutexLock(g.threadLock, -1);
  pmcm_store(g.threadCommand, kThreadRun);
  if (g.thread == nullptr)
    g.thread = VyrCore_TaskCreate(pmcm_thread, reinterpret_cast<void*>(uintptr_t{index * 256 + 12}), VYRCORE_PRIO_40);
  VyrCore_MutexUnlock(g.threadLock);

  ++g.userCount;
  return 0;
}

// Each call takes one user away, and only the last tears down. The thread has to end first,
// because it uses everything released after it; then the plane is closed before the surface it
// shows is destroyed, and the context goes after the surfaces and the font made in it.
int32_t PMCM_Terminate(uint32_t handle) {
  PmcmGlobal& g = pmcm_global();
  if (g.userCount == 0) return 0;
  if (--g.userCount != 0) return 0;
  PMCM_Stop(handle);
  VyrCore_MutexLock(g.threadLock, -1);
  pmcm_wait_while_paused();
  // The thread clears its id as it ends: keep it to reap the thread.
  const VyrCore_TaskId thread = g.thread;
  while (std::atomic_ref<VyrCore_TaskId>(g.thread).load() != nullptr) {
    // Stored and signalled again in each round, so another command written meanwhile cannot cancel
    // the exit, and a thread asleep in its wait is woken.
    pmcm_store(g.threadCommand, kThreadExit);
    VyrCore_EventSet(g.refreshEvent);
    VyrCore_Sleep(26);
  }
  if (thread != nullptr) VyrCore_TaskDelete(thread);
  VyrCore_MutexUnlock(g.threadLock);
  VyrCore_MutexDelete(g.threadLock);
  VyrCore_MutexDelete(g.captionEnvLock);
  VyrCore_MutexDelete(g.surfaceLock);
  VyrCore_MutexDelete(g.compLock);
  VyrCore_EventDelete(g.refreshEvent);
  HwlOvl_Disconnect(g.overlay, HWL_DISP, g.display);
  HwlOvl_Close(g.overlay);
  HwlDisp_Close(g.display);
  HwlClose(g.chip);
  if (g.tickerSurface != 0) bclDestroySurface(g.tickerSurface);
  // The two views are released before the surface they belong to; with a single buffer there are
  // none.
  if (g.buffers[0] != g.compSurface) {
    bclReleaseSubSurface(g.context, g.buffers[0]);
    bclReleaseSubSurface(g.context, g.buffers[1]);
  }
  bclDestroySurface(g.compSurface);
  if (g.font != nullptr) drawingEngineUnloadFont(g.context, g.font);
  bclDestroyContext(g.context);
  bclTerminate();
  // Back to zero, so a later PMCM_Initialize finds no user, no thread and buffers[0] in front.
  g = PmcmGlobal{};
  return 0;
}

// Holds the composition thread in its pause loop while the plane gets its new window, then lets it
// run. It waits for the thread's acknowledgement, so it must not be called from that thread or
// with compLock held.
int32_t PMCM_Reset(uint32_t /*handle*/, uint32_t aspect_ratio) {
  PmcmGlobal& g = pmcm_global();
  if (g.userCount == 0) return 0;
  pmcm_wait_while_paused();
  // Asked once: the thread's acknowledgement is never written over.
  pmcm_store(g.threadCommand, kThreadPause);
  while (pmcm_load(g.threadCommand) != kThreadPaused) {
    VyrCore_EventSet(g.refreshEvent);
    VyrCore_Sleep(26);
  }
  const uint32_t wanted = aspect_ratio == 3 ? 1 : 0;
  uint32_t mode = 0;
  HwlDisp_GetMode(g.display, &mode);
  if (wanted != g.aspect || mode != g.displayMode) {
    g.aspect = wanted;
    g.displayMode = mode;
    // The mode word holds the width in its low 12 bits and the height in the 12 above. The mask
    // drops the width's lowest four bits, which turns 1366 (0x556) into 1360 (0x550), so that
    // width is put back by hand.
    const uint32_t word = DispModeWord(mode);
    uint32_t width = word & 0xFF0;
    if (width == 1360) width = 1366;
    const HWL_RECT window{0, 0, static_cast<uint16_t>((word >> 12) & 0xFFF), static_cast<uint16_t>(width)};
    HwlOvl_SetDstWindow(g.overlay, &window, 0);
  }
  pmcm_store(g.threadCommand, kThreadRun);
  return 0;
}
