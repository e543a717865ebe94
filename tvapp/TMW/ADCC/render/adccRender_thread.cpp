// The caption render thread (flashing and smooth scrolling), the smooth
// scroll's start and finish, the thread's stop and the style sample's
// surface. The thread runs only while something flashes or scrolls: a
// pass every 22 ms under the serviceLock and, inside it, the caption
// environment's lock; the flash phase turns every 15 passes, a scroll
// moves a row in 8.
#include <algorithm>
#include <cstring>

#include "tvapp/TMW/ADCC/render/adccRender_internal.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/pmcm.h"

using namespace adccrender;

namespace {

// A scroll is armed by setting fields on the window; the thread then slides the source rectangle
// down the surface pass by pass, and the pixels, grid and row layout move only once, when the
// scroll ends. The thread handle in the render context tells both sides whether a thread is
// running: starting does nothing while it is set, and stopping raises a flag and polls until the
// thread has cleared it. The style sample goes through the same thread, which serves either the
// sample or the active service's windows in a given pass. Code that draws the sample sets the
// context's digital field to 1 and puts the old value back afterwards.
constexpr uint32_t kPassMs = 22;
constexpr uint32_t kFlashPasses = 15;
constexpr uint32_t kStopStepMs = 10;

uint32_t g_sample_passes = 0;  // the sample's pass counter (one for the process)

// The last row buffer is left out, being the spare row that scrolls into view: three buffers of 36
// lines give 72.
uint32_t visible_height(const AdccTextGrid* g) {
  uint32_t h = 0;
  for (uint32_t i = 0; i + 1 < g->row_buffers; ++i) h += g->rows[i]->height;
  return h;
}

// The content below the first row buffer moves up to y 0, the grid scrolls
// and the rows are laid out again (under the caption environment's lock).
void finish_scroll(AdccRenderContext* r, AdccWindow* w) {
  AdccWindowSurface* s = w->surface;
  AdccTextGrid* g = w->grid;
  if (s && s->node.surface && g->row_buffers > 1) {
    const AdccRow* second = g->rows[1];
    const AdccRow* last = g->rows[g->row_buffers - 1];
    const int32_t top = second->y;
    const int32_t bottom = std::min<int32_t>(last->y + last->height, static_cast<int32_t>(s->height));
    const int32_t width = static_cast<int32_t>(std::min(s->size.area.width, s->width));
    if (bottom > top && width > 0) {
      bclBindSurface(r->context, s->node.surface, kBclBindRead | kBclBindDraw, 0);
      bclCopyRect(r->context, 0, top, width, bottom - top, 0, 0, width, bottom - top);
      bclBindSurface(r->context, s->node.surface, kBclUnbind, 0);
      submit(r);
    }
  }
  // Reached without a surface too: the grid has to scroll even when there are no pixels to move.
  w->scroll_active = 0;
  w->scroll_step = 0;
  adccGrid_Scroll(g);
  adccRender_LayoutRows(r, w);
  if (s) {
    // The copied pixels now start at y 0, so the source offset goes back with them; leaving it
    // would show the window a row too far down.
    s->size.area.srcY = 0;
    s->size.area.height = visible_height(g);
    s->node.dirty = 1;
  }
}

void sample_pass(AdccInstance* inst, AdccRenderContext* r) {
  const uint32_t n = g_sample_passes++;
  // n is the count before the increment: at n 14 the counter already reads 15, so the phase turns
  // and the row below is redrawn in the same pass, then the counter restarts at 0.
  if (n == kFlashPasses - 1) r->pen.flash_phase ^= 1u;
  bool compose = false;
  PMCM_LockCompEnv(0, 1);
  AdccWindow* w = inst->sample_window;
  if (w && g_sample_passes == kFlashPasses && (w->fill_flashes || w->flashing_text) && w->surface) {
    for (AdccCell& c : w->grid->rows[0]->cells) c.flags |= ADCC_REDRAW;
    adccRender_DrawRow(inst, w, 0);
    w->surface->node.dirty = 1;
    compose = true;
  }
  if (g_sample_passes >= kFlashPasses) g_sample_passes = 0;
  PMCM_LockCompEnv(0, 0);
  // Composed only after the environment's lock has been released, as in caption_pass.
  if (compose) PMCM_ComposeNow(0);
}

// One caption pass (the serviceLock held); c counts the passes.
void caption_pass(AdccRenderContext* r, AdccService* service, uint32_t& c) {
  ++c;
  if (c == kFlashPasses) r->pen.flash_phase ^= 1u;
  bool compose = false;
  PMCM_LockCaptionEnv(0, 1);
  for (AdccWindow* w : service->windows) {
    if (!w || !w->surface) continue;
    if (c == kFlashPasses && (w->fill_flashes || w->flashing_text)) {
      if (adccRender_RedrawFlashing(r, w)) compose = true;
    }
    if (!w->scroll_active) continue;
    AdccWindowSurface* s = w->surface;
    s->size.area.srcY += w->scroll_step;
    // With a 36-line row and a step of 5, seven passes reach 35 and only refresh; the eighth
    // reaches 40 and finishes. The overshoot doesn't matter, since finish_scroll sets the offset
    // back to 0.
    if (s->size.area.srcY < w->scroll_distance) {
      s->node.dirty = 1;
      PMCM_Refresh();
      continue;
    }
    finish_scroll(r, w);
    // The rows' rectangles follow their rows up; the last entry has none
    // after it and is cleared.
    for (uint32_t i = 0; i + 1 < ADCC_ROW_BUFFERS; ++i) {
      // Going upwards reads each entry before it is overwritten. An entry of height 0 stays as it
      // is.
      if (s->rows[i].height != 0) s->rows[i] = s->rows[i + 1];
    }
    s->rows[ADCC_ROW_BUFFERS - 1] = {};
    PMCM_Refresh();
  }
  PMCM_LockCaptionEnv(0, 0);
  if (c >= kFlashPasses) c = 0;
  if (compose) PMCM_ComposeNow(0);
}

// Returns only after the thread has left its loop and tried to clear the scroll flags, so no pass
// can run afterwards.
void wait_for_thread(AdccRenderContext* r) {
  r->stop = 1;
  while (__atomic_load_n(&r->thread, __ATOMIC_ACQUIRE) != nullptr) VyrCore_Sleep(kStopStepMs);
}

}  // namespace

void adcc_render_thread(void* arg) {
  auto* inst = static_cast<AdccInstance*>(arg);
  AdccRenderContext* r = inst->render;
  uint32_t c = 0;
  bool sample = false;
  for (;;) {
    if (r->stop) break;
    VyrCore_Sleep(kPassMs);
    // Checked again so that a stop raised during the sleep ends the thread without another pass.
    if (r->stop) break;
    if (adccState_Lock(inst) != 0) continue;
    sample = inst->sample_shown != 0;
    if (sample) {
      const uint16_t digital = r->digital;
      r->digital = 1;
      sample_pass(inst, r);
      r->digital = digital;
      adccState_Unlock(inst);
      continue;
    }
    AdccService* service = adccStream_GetActiveService(inst);
    if (!service || r->stop) {
      adccState_Unlock(inst);
      // Flash counting starts afresh when a service becomes active again.
      c = 0;
      continue;
    }
    caption_pass(r, service, c);
    adccState_Unlock(inst);
  }
  if (adccState_Lock(inst) == 0) {
    // sample holds the mode of the last pass that got the lock, and so selects whose scroll flags
    // are cleared. A flag left set would resume a half-done scroll at the next start.
    if (sample) {
      if (inst->sample_window) inst->sample_window->scroll_active = 0;
    } else if (AdccService* service = adccStream_GetActiveService(inst)) {
      for (AdccWindow* w : service->windows) {
        if (w) w->scroll_active = 0;
      }
    }
    adccState_Unlock(inst);
  }
  r->previous_thread = r->thread;
  // Cleared last, with release order: whoever sees the null handle also sees previous_thread,
  // which the next start_thread deletes.
  __atomic_store_n(&r->thread, nullptr, __ATOMIC_RELEASE);
}

namespace adccrender {

void start_thread(AdccInstance* inst) {
  AdccRenderContext* r = inst->render;
  if (!r || r->thread) return;
  r->stop = 0;
  if (r->previous_thread) {
    VyrCore_TaskDelete(r->previous_thread);
    r->previous_thread = nullptr;
  }
  // The handle is in place before the thread can clear it as it ends.
  static_assert(sizeof(VyrCore_TaskId) == sizeof(void*));
  r->thread = reinterpret_cast<void*>(1);
  void* t = VyrCore_TaskCreate(adcc_render_thread, inst, VYRCORE_PRIO_70);
  if (!t) {
    // Without this the placeholder would stay, blocking every later start and leaving
    // wait_for_thread polling forever.
    r->thread = nullptr;
    return;
  }
  void* placeholder = reinterpret_cast<void*>(1);
  // A plain store could put back the handle of a thread that has already ended, and nothing would
  // clear it again.
  if (!__atomic_compare_exchange_n(&r->thread, &placeholder, t, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    // The thread has already ended: it is the previous one now.
    r->previous_thread = t;
  }
}

}  // namespace adccrender

int32_t adccRender_StopThread(AdccInstance* inst) {
  AdccRenderContext* r = inst ? inst->render : nullptr;
  if (!r) return 0;
  // The thread goes first, so no pass touches the windows while the plane is being emptied.
  wait_for_thread(r);
  PMCM_LockCaptionEnv(0, 1);
  PMCM_SetCompEnv(0, nullptr);
  PMCM_LockCaptionEnv(0, 0);
  PMCM_Refresh();
  return 0;
}

int32_t adccRender_StartScroll(AdccInstance* inst, AdccService* service, AdccWindow* w) {
  (void)service;
  if (!inst || !inst->render || !w || !w->surface || !w->grid) return 0;
  w->scroll_active = 1;
  w->scroll_distance = w->grid->rows[0]->height;
  // An eighth of the row height in 16.16 fixed point, rounded: 36 lines give 327680 / 65536 = 5.
  // Heights below 4 give 0, and a step of 0 would never reach the distance, hence the minimum of
  // 1.
  w->scroll_step = static_cast<uint8_t>((uint32_t{w->scroll_distance} * 8192u + 32768u) / 65536u);
  if (w->scroll_step == 0) w->scroll_step = 1;
  start_thread(inst);
  return 0;
}

// Completes the scroll at once, wherever the offset stands, and works for a window without a
// surface.
int32_t adccRender_FinishScroll(AdccInstance* inst, AdccWindow* w) {
  if (!inst || !inst->render || !w || !w->grid) return 0;
  PMCM_LockCaptionEnv(0, 1);
  finish_scroll(inst->render, w);
  PMCM_LockCaptionEnv(0, 0);
  return 0;
}

int32_t adccRender_ShowSample(AdccInstance* inst, uint32_t on) {
  AdccRenderContext* r = inst ? inst->render : nullptr;
  AdccWindow* w = inst ? inst->sample_window : nullptr;
  if (!r || !w) return 0;
  if (!on) {
    wait_for_thread(r);
    PMCM_LockCaptionEnv(0, 1);
    PMCM_SetCompEnv(0, nullptr);
    if (w->surface) w->surface->node.enabled = 0;
    PMCM_LockCaptionEnv(0, 0);
    PMCM_Refresh();
    return 0;
  }
  if (!w->surface) return 0;
  const uint16_t digital = r->digital;
  r->digital = 1;
  PMCM_LockCaptionEnv(0, 1);
  adccRender_PlaceWindow(inst, r, w);
  adccRender_DrawRow(inst, w, 0);
  adccRender_PlaceWindow(inst, r, w);
  w->surface->node.dirty = 1;
  w->surface->node.enabled = 1;
  // Unlinked from any other window, so the environment set below holds the sample alone.
  w->surface->node.next = nullptr;
  PMCM_SetCompEnv(0, &w->surface->node);
  PMCM_LockCaptionEnv(0, 0);
  r->digital = digital;
  PMCM_Refresh();
  return 0;
}

int32_t adccRender_ResetSample(AdccInstance* inst) {
  AdccRenderContext* r = inst ? inst->render : nullptr;
  AdccWindow* w = inst ? inst->sample_window : nullptr;
  if (!r || !w || !w->grid) return 0;
  w->grid->cursor_row = 0;
  w->grid->cursor_column = 0;
  w->grid->scroll_base = 0;
  adccWin_UpdateColours(w);
  adccWin_UpdateJustification(w);
  for (AdccPen* p = w->pens; p; p = p->next) {
    adccPen_UpdateAttributes(p);
    adccPen_UpdateColours(p);
  }
  adccWin_UpdateFlashing(w);
  // Colours, pens and flash flags are brought up to date even while the sample is hidden; only the
  // drawing is skipped.
  if (!inst->sample_shown || !w->surface) return 0;
  const uint16_t digital = r->digital;
  r->digital = 1;
  adccRender_RedrawRows(inst, w->grid);
  if (w->surface->node.enabled) {
    PMCM_LockCaptionEnv(0, 1);
    adccRender_PlaceWindow(inst, r, w);
    w->surface->node.enabled = 1;
    w->surface->node.dirty = 1;
    PMCM_LockCaptionEnv(0, 0);
    PMCM_Refresh();
  }
  r->digital = digital;
  return 0;
}
