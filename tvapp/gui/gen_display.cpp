// The port's own display plane: a surface in the port's format shown on
// graphics overlay 1 of display 1, and the copy of a bitmap onto it. The
// set shows the GUI through the composition manager instead; the display
// entries belong to the kit's interface.
#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/gui/gen_port.h"

namespace {

constexpr uint32_t kDisplayMode = 51;

// What the set-up opened; it stays open (the display and the overlay are
// the plane's for the process's life).
HwlProcessContext* g_chip = nullptr;
HWL_HANDLE g_display = nullptr;
HWL_HANDLE g_overlay = nullptr;

}  // namespace

// The set-up has two halves: a cleared surface made through the bcl context, then the display and
// overlay that scan it out from its video offset. The record's surface stays 0 until the clear is
// done, so after an early error return Update refuses the record and Done has no surface to
// destroy.
int GenDisplay_Init(GenDisplayRecord* display, int32_t width, int32_t height, int32_t format) {
  if (!display) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return GEN_ERR_INVALID_PARAMETER;
  }
  if (format != 0) gen_report(GEN_ERR_BITMAP_FORMAT);
  display->width = width;
  display->height = height;
  display->format = format;
  display->surface = 0;
  int r = bclInitialize();
  // The context is shared by the port, so an existing one is reused. Success is judged by the
  // pointer, not by r.
  if (!gen_port_context) r = bclCreateContext(&gen_port_context, BCL_RENDERER_VYR_2DM);
  if (!gen_port_context) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return GEN_ERR_NOT_INITIALIZED;
  }
  // The signs are tested before the casts: a width of -1 would turn into 4294967295. An empty size
  // ends in the same error as a failed creation.
  const uint32_t surface = width > 0 && height > 0
                               ? gen_port_create_surface(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1)
                               : 0;
  if (!surface) {
    gen_report(GEN_ERR_NO_MEMORY);
    return GEN_ERR_NO_MEMORY;
  }
  // The clear works on whatever is bound for drawing, so the bind has to come first.
  bclBindSurface(gen_port_context, surface, kBclBindDraw, 0);
  bclClear(gen_port_context, 0);
  bclBindSurface(gen_port_context, surface, kBclUnbind, 0);
  display->surface = surface;
  uint32_t video = 0;
  bclGetSurfaceAttribute(surface, kBclVideoOffset, &video);

  uint32_t already = 0;
  // The order follows the handles: the chip context opens both the display and the overlay, and
  // the connection needs both of those.
  r = Hwl_Open(0, &g_chip);
  r = HwlDisp_Open(&g_display, g_chip, 1, 0, &already);
  r = HwlDisp_SetMode(g_display, kDisplayMode);
  r = HwlOvl_Open(&g_overlay, g_chip, HWL_OVL_GR0, 0, &already);
  r = HwlOvl_Connect(g_overlay, HWL_DISP, g_display);

  uint32_t mode = 0;
  // The window is computed from the mode read back from the display, not from the constant asked
  // for.
  r = HwlDisp_GetMode(g_display, &mode);
  const uint32_t word = DispModeWord(mode);
  uint32_t mode_width = DispModeWidthOf(word);
  if (mode_width == 1360) mode_width = 1366;
  const uint32_t mode_height = DispModeLinesOf(word);
  // The initialiser takes the height before the width; swapping them would still compile.
  const HWL_RECT window{0, 0, static_cast<uint16_t>(mode_height), static_cast<uint16_t>(mode_width)};
  r = HwlOvl_SetDstWindow(g_overlay, &window, 0);
  uint32_t alignment = 0, pitch = 0;
  r = HwlOvl_SetSrcFormat(g_overlay, 0, &alignment);
  // The source has the surface's size and the destination the mode's, so the two may differ.
  r = HwlOvl_SetSrcWindowSize(g_overlay, static_cast<uint16_t>(width), static_cast<uint16_t>(height), &pitch);
  r = HwlOvl_SetSrcOffset(g_overlay, video, 0);
  r = HwlOvl_SetGraphicsAlpha(g_overlay, 1, 0, 255);
  // Enabled last, once window, format, offset and alpha are set.
  r = HwlOvl_Enable(g_overlay, 1);
  return r;
}

int GenDisplay_Done(GenDisplayRecord* display) {
  if (!display) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return GEN_ERR_INVALID_PARAMETER;
  }
  if (!gen_port_context) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return GEN_ERR_NOT_INITIALIZED;
  }
  if (display->surface) {
    // Waits for the surface before destroying it, as queued drawing may still refer to it.
    gen_port_wait_surface(display->surface);
    bclDestroySurface(display->surface);
  }
  display->surface = 0;
  const int r = bclDestroyContext(gen_port_context);
  // With the pointer cleared, Update refuses to draw and the next Init creates a new context.
  gen_port_context = nullptr;
  return r;
}

void GenDisplay_Update(GenDisplayRecord* display, const GenBitmapRecord* bitmap, const int32_t* rect) {
  if (!display || !bitmap) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return;
  }
  if (bitmap->width != display->width || bitmap->height != display->height) {
    gen_report(GEN_ERR_BITMAP_FORMAT);
    return;
  }
  if (bitmap->format != 0) {
    gen_report(GEN_ERR_COLOR_FORMAT);
    return;
  }
  if (!gen_port_context) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return;
  }
  if (!bitmap->surface || !display->surface) {
    gen_report(GEN_ERR_BITMAP_FORMAT);
    return;
  }
  // The rectangle is left, top, right, bottom, the last two exclusive. On a 1280 x 720 display
  // {-10, 20, 100, 800} is clipped to {0, 20, 100, 720}, a copy of 100 x 700.
  int32_t x1 = 0, y1 = 0, x2 = display->width, y2 = display->height;
  if (rect) {
    x1 = rect[0] > 0 ? rect[0] : 0;
    y1 = rect[1] > 0 ? rect[1] : 0;
    x2 = rect[2] < display->width ? rect[2] : display->width;
    y2 = rect[3] < display->height ? rect[3] : display->height;
  }
  // A rectangle wholly outside the display comes out empty or inverted here and is skipped without
  // a report.
  if (x2 <= x1 || y2 <= y1) return;
  bclBindSurface(gen_port_context, bitmap->surface, kBclBindRead, 0);
  bclBindSurface(gen_port_context, display->surface, kBclBindDraw, 0);
  bclCopyRect(gen_port_context, x1, y1, x2 - x1, y2 - y1, x1, y1, x2 - x1, y2 - y1);
  bclBindSurface(gen_port_context, display->surface, kBclUnbind, 0);
  bclBindSurface(gen_port_context, bitmap->surface, kBclUnbind, 0);
}
