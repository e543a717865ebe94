// Public overlay entries: the handle is resolved, the overlay kind and the
// arguments checked, then the worker runs. The checks change nothing.
#include <cstdint>

#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// The result of HwlOvl_Enable while the overlay's record has its standby flag set. The flag is
// looked at before the display or the overlay is touched.
constexpr int kInStandby = 29;
// Smallest width the window setters take, in whole units: 5 passes and 4 is refused. A fixed-point
// crop width is brought to whole units before the comparison.
constexpr uint32_t kMinWidth = 5;

// The kind checks: 0 when the overlay is of the kind the entry serves.
int graphics_only(const OvlCall& c, const char* text) {
  // The refusal hangs on Ovl_IsVideo and not on a failed Ovl_IsGraphics, so a name that is neither
  // kind passes this check.
  return Ovl_IsVideo(c.name()) ? Ovl_Refuse(text, HWL_OVL_ERROR_WRONG_KIND) : HWL_OK;
}
// The mirror of graphics_only: a graphics name is refused, anything else passes. The text names
// the public entry, so each caller hands in its own.
int video_only(const OvlCall& c, const char* text) {
  return Ovl_IsGraphics(c.name()) ? Ovl_Refuse(text, HWL_OVL_ERROR_WRONG_KIND) : HWL_OK;
}

// This process's instance of the display in the overlay's display slot.
HWL_HANDLE slot_display(const OvlCall& c) {
  // A slot above 1 falls back to 0, which keeps the index at 0 or 1 whatever the record holds:
  // slot 1 gives instance[1], slots 2 and 0xFFFFFFFF both give instance[0].
  const uint32_t slot = c.record->display_slot > 1 ? 0 : c.record->display_slot;
  // The handle is the address of an instance inside this process's display data. Nothing is opened
  // here, so the caller has nothing to close.
  return &Disp_ProcessData(c.context)->instance[slot];
}

// The early chips (device words 0x14865 and 0x24865), whose overlay engine
// has neither the anamorphic scaler nor the Ys and Ym outputs.
bool early_chip(const OvlCall& c) { return c.device_word() == 0x14865 || c.device_word() == 0x24865; }

}  // namespace

// Sets the destination window through the worker and, once that has succeeded, makes the same
// rectangle the saved source and destination crop of the record. The handle is judged before the
// rectangle, so a bad handle hides a null pointer.
int HwlOvl_SetDstWindow(HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_SetDstWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // Only the width has a lower bound in this entry; the height goes to the worker as the caller
  // gave it.
  if (rect->width < kMinWidth) return Ovl_Refuse("HwlOvl_SetDstWindow: Width is too small\n", HWL_OVL_ERROR_TOO_SMALL);
  const int s = OvlSetDstWindow(handle, c.shared, c.record, rect, preserve_aspect);
  // The saved crops follow an accepted window only. After a refusal this entry leaves both as they
  // were, so they keep describing the last window that was taken.
  if (s == HWL_OK) {
    c.record->saved_src_crop = *rect;
    c.record->saved_dst_crop = *rect;
  }
  return s;
}

int HwlOvl_GetDstWindow(HWL_HANDLE handle, HWL_RECT* rect) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_GetDstWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // The worker hands out the window and the aspect flag together. The flag is dropped here, while
  // HwlOvl_GetPreserveAspectRatio keeps it and drops the window.
  uint32_t preserve = 0;
  return OvlGetDstWindow(handle, c.shared, c.record, rect, &preserve);
}

// Works in two passes: the first only finds out whether a bound overlay has to be enabled on the
// same display, the second resolves the handle for good, applies that finding and enables the
// overlay itself.
int HwlOvl_Enable(HWL_HANDLE handle, uint32_t enable) {
  // A bound overlay 4 or 5 without a connection of its own rides on the
  // primary's display.
  uint32_t rider = 0;
  // Disabling skips the search, so rider stays 0 and the call goes to Ovl_EnableOverlay without
  // touching the bound overlay's display enable.
  if (enable) {
    // A context separate from the one used below, because a failure in this search is not an error
    // of the call: it merely leaves rider at 0, and a bad handle is reported by the second
    // resolve.
    OvlCall primary;
    HWL_HANDLE bound = nullptr;
    // The order of the terms matters: the name may be read only after the handle has resolved, and
    // the binding is asked for only on the primary overlay. A successful answer can still carry a
    // null handle, hence the last test.
    if (Ovl_ResolveCall(handle, &primary) == HWL_OK && primary.name() == HWL_OVL_V0SCALE &&
        Ovl_IsBinded(handle, &bound) == HWL_OK && bound) {
      OvlCall b;
      // A bound overlay whose record shows an output connection is left alone, since it has a
      // display of its own. The name test keeps the rider to overlays 4 and 5.
      if (Ovl_ResolveCall(bound, &b) == HWL_OK && !b.record->out_connected &&
          (b.name() == HWL_OVL_V1SCALE || b.name() == HWL_OVL_V2SCALE)) {
        // Overlay names start at 1, so 0 is free to mean that there is no rider.
        rider = b.name();
      }
    }
  }
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  // Standby is tested before the rider is applied, so a call refused for standby leaves the
  // display's enables as they are.
  if (c.record->standby) return Ovl_Refuse("HwlOvl_Enable: Standby mode\n", kInStandby);
  if (rider) {
    const uint32_t component = c.record->out_component;
    // With an output to HWL_IC the display is the one noted in ic_display; with an output to
    // HWL_DISP the output handle is itself the display. For another component the value is
    // computed but not used.
    const HWL_HANDLE display = component == HWL_IC ? c.record->ic_display : c.record->out_handle;
    if (component == HWL_DISP || component == HWL_IC) {
      // The rider is put on the display before the primary is enabled. If that fails the call ends
      // here and the primary's own enable is not attempted.
      const int s = Disp_ApplyOverlayEnable(display, rider);
      if (s != HWL_OK) return s;
    }
  }
  return Ovl_EnableOverlay(c.chip, handle, c.shared, c.name(), enable);
}

// Orders two or three video overlays. The third handle is optional: null means that only the first
// two are ordered, whereas a third handle that is given has to resolve like the others.
int HwlOvl_SetZOrder(HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third) {
  OvlCall a, b, t;
  int r = Ovl_ResolveCall(first, &a);
  if (r != HWL_OK) return r;
  r = Ovl_ResolveCall(second, &b);
  if (r != HWL_OK) return r;
  // Without a third handle t stays unresolved, so every later use of its name is guarded by the
  // same test of third.
  if (third) {
    r = Ovl_ResolveCall(third, &t);
    if (r != HWL_OK) return r;
  }
  if (!Ovl_IsVideo(a.name()) || !Ovl_IsVideo(b.name()) || (third && !Ovl_IsVideo(t.name()))) {
    return Ovl_Refuse("HwlOvl_SetZOrder: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  // 0 marks the absent third overlay. As the names start at 1 it cannot collide in the comparison
  // below.
  const uint32_t n3 = third ? t.name() : 0;
  // The names are compared, not the handles, so two different handles on one overlay also count as
  // identical. Names 4, 5 and no third compare as 4, 5, 0 and pass; 4, 5, 4 is refused by the
  // second term.
  if (a.name() == b.name() || a.name() == n3 || b.name() == n3) {
    return Ovl_Refuse("HwlOvl_SetZOrder: Identical OVL hardware resource\n", HWL_ERROR_BAD_PARAMETER);
  }
  // The chip and the device word are both taken from the first handle. A missing context or frame
  // gives a device word of 0 instead of a null access.
  const uint32_t device_word = a.context && a.context->frame ? a.context->frame->device_id : 0;
  return Disp_SetZOrder(a.chip, device_word, a.name(), b.name(), n3);
}

// ---- Windows and position ---------------------------------------------------------------------------------

int HwlOvl_GetPreserveAspectRatio(HWL_HANDLE handle, uint32_t* preserve_aspect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!preserve_aspect) return Ovl_Refuse("HwlOvl_GetDstWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // The worker needs a rectangle to fill even though only the aspect flag is wanted, so it gets a
  // local one that is thrown away.
  HWL_RECT dropped{};
  return OvlGetDstWindow(handle, c.shared, c.record, &dropped, preserve_aspect);
}

int HwlOvl_SetCropWindow(HWL_HANDLE handle, uint32_t crop_type, const HWL_RECT* rect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_SetCropWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // Fixed-point source crops count in sixteenths, and the division drops the remainder: a width of
  // 80 gives 5 and passes, 79 gives 4 and is refused. The division serves the check alone; the
  // worker receives the rectangle unscaled.
  const uint32_t width = crop_type == HWL_OVL_CROP_SRC_FIXED_PT ? rect->width / 16u : rect->width;
  if (width < kMinWidth) return Ovl_Refuse("HwlOvl_SetCropWindow: Width is too small\n", HWL_OVL_ERROR_TOO_SMALL);
  if (rect->height < 2) return Ovl_Refuse("HwlOvl_SetCropWindow: Height is too small\n", HWL_OVL_ERROR_TOO_SMALL);
  return OvlSetCropWindow(handle, c.shared, c.record, crop_type, rect);
}

int HwlOvl_GetCropWindow(HWL_HANDLE handle, uint32_t crop_type, HWL_RECT* rect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_GetCropWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetCropWindow(handle, c.shared, c.record, crop_type, rect);
}

// The array comes without a length and only its pointer is checked, so the caller must provide as
// many words as the worker reads.
int HwlOvl_SetOverscanCropParams(HWL_HANDLE handle, const uint32_t* params) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!params) return Ovl_Refuse("HwlOvl_SetOverscanCropParams: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlSetOverscanCropParams(handle, c.record, params);
}

// The array is filled by the worker with no length passed, so it must be as large as the one used
// for setting.
int HwlOvl_GetOverscanCropParams(HWL_HANDLE handle, uint32_t* params) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!params) return Ovl_Refuse("HwlOvl_GetOverscanCropParams: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetOverscanCropParams(handle, c.record, params);
}

// Both offsets are signed and go to the worker without a range check here.
int HwlOvl_SetPanOffset(HWL_HANDLE handle, int32_t h, int32_t v) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetPanOffset(handle, c.shared, c.record, h, v);
}

int HwlOvl_GetPanOffset(HWL_HANDLE handle, int32_t* h, int32_t* v) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Both pointers are required. This result is returned directly, without a message text through
  // Ovl_Refuse.
  if (!h || !v) return HWL_ERROR_NULL_POINTER;
  return OvlGetPanOffset(handle, c.shared, c.record, h, v);
}

int HwlOvl_SetHVPosition(HWL_HANDLE handle, int32_t h, int32_t v) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return SetHVPosition(handle, c.shared, c.record, h, v);
}

int HwlOvl_GetHVPosition(HWL_HANDLE handle, int32_t* h, int32_t* v) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!h || !v) return HWL_ERROR_NULL_POINTER;
  return OvlGetHVPosition(handle, c.shared, c.record, h, v);
}

int HwlOvl_SetFractionCrop(HWL_HANDLE handle, uint32_t percentage, uint32_t enable) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (const int k = video_only(c, "HwlOvl_SetFractionCrop: Graphics overlay handle\n"); k != HWL_OK) return k;
  // Only the low byte counts, here and in the value passed on: 0x132 is taken as 50 and accepted,
  // 0x133 as 51 and refused.
  if ((percentage & 0xFF) > 50) {
    return Ovl_Refuse("HwlOvl_SetFractionCrop: Fraction-crop % too big\n", HWL_ERROR_BAD_PARAMETER);
  }
  return OvlSetFractionCrop(handle, c.record, percentage & 0xFF, enable);
}

int HwlOvl_GetFractionCrop(HWL_HANDLE handle, uint8_t* percentage, uint32_t* enable) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The pointers are checked before the kind here, so a graphics handle with a null pointer gets
  // the null-pointer result.
  if (!percentage || !enable) return Ovl_Refuse("HwlOvl_GetFractionCrop: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_GetFractionCrop: Graphics overlay handle\n"); k != HWL_OK) return k;
  return OvlGetFractionCrop(handle, c.record, percentage, enable);
}

// ---- Source surface, CLUT and planar surfaces ------------------------------------------------------------

int HwlOvl_SetSrcOffset(HWL_HANDLE handle, uint32_t offset, uint32_t update) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetSrcOffset(handle, c.shared, c.name(), offset, update);
}

int HwlOvl_GetSrcOffset(HWL_HANDLE handle, uint32_t* offset, uint32_t* pitch) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!offset || !pitch) return Ovl_Refuse("HwlOvl_GetSrcOffset: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetSrcOffset(c.chip, c.shared, c.name(), offset, pitch);
}

int HwlOvl_SetSrcWindowSize(HWL_HANDLE handle, uint16_t width, uint16_t height, uint32_t* pitch) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The pitch pointer is required even from a caller who cares only about the size, because the
  // worker is handed it in each case.
  if (!pitch) return Ovl_Refuse("HwlOvl_SetSrcWindowSize: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlSetSrcWindowSize(c.chip, handle, c.shared, c.name(), width, height, pitch);
}

int HwlOvl_GetSrcWindowSize(HWL_HANDLE handle, uint16_t* width, uint16_t* height) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!width || !height) return Ovl_Refuse("HwlOvl_GetSrcWindowSize: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetSrcWindowSize(c.shared, c.name(), width, height);
}

int HwlOvl_SetSrcFormat(HWL_HANDLE handle, uint32_t format, uint32_t* alignment) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // As with the pitch of the window size, the alignment pointer is mandatory whether or not the
  // caller uses the answer.
  if (!alignment) return Ovl_Refuse("HwlOvl_SetSrcFormat: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlSetSrcFormat(c.chip, handle, c.shared, c.name(), format, alignment);
}

int HwlOvl_GetSrcFormat(HWL_HANDLE handle, uint32_t* format) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!format) return Ovl_Refuse("HwlOvl_GetSrcFormat: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetSrcFormat(c.chip, c.name(), format);
}

int HwlOvl_SetCLUTOffset(HWL_HANDLE handle, uint32_t kind, uint32_t address, uint32_t update) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The guard lives until the function returns, so the worker runs with this process's mutex held.
  // The handle was resolved before that, outside the lock.
  VyrCoreMutexGuard lock;
  // The process data is tested first because the mutex is a member of it. After that both signs of
  // success are asked for, a zero result and a guard that really holds, before the shared CLUT
  // state is touched.
  if (!c.process || lock.take(c.process->mutex) != 0 || !lock.held()) {
    return Ovl_Refuse("HwlOvl_SetCLUTOffset: Core Driver error\n", HWL_ERROR_CORE_DRIVER);
  }
  return OvlSetCLUTOffset(handle, c.shared, c.name(), kind, address, update);
}

int HwlOvl_GetCLUTOffset(HWL_HANDLE handle, uint32_t kind, uint32_t* address) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Checked before the lock is taken, so a call with a null pointer never waits for the mutex.
  if (!address) return HWL_ERROR_NULL_POINTER;
  // Takes the same mutex as HwlOvl_SetCLUTOffset, so within this process an offset is not read
  // while that entry is changing it.
  VyrCoreMutexGuard lock;
  if (!c.process || lock.take(c.process->mutex) != 0 || !lock.held()) {
    return Ovl_Refuse("HwlOvl_GetCLUTOffset: Core Driver error\n", HWL_ERROR_CORE_DRIVER);
  }
  return OvlGetCLUTOffset(c.shared, c.name(), kind, address);
}

int HwlOvl_SetGraphicsAlpha(HWL_HANDLE handle, uint32_t blend, uint32_t enable, uint32_t alpha) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Alpha is cut to its low byte and not clamped: 0xFF stays 0xFF, but 0x100 becomes 0.
  return OvlSetGraphicsAlpha(handle, c.shared, c.record, blend, enable, alpha & 0xFF);
}

int HwlOvl_GetAlpha(HWL_HANDLE handle, uint32_t* blend, uint32_t* enable, uint8_t* alpha) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!blend || !enable || !alpha) return Ovl_Refuse("HwlOvl_GetAlpha: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // The worker writes a 32-bit word while the caller offers a single byte, so the value goes
  // through a local; handing the byte's address on would overwrite its neighbours.
  uint32_t value = 0;
  const int s = OvlGetGraphicsAlpha(c.chip, c.name(), blend, enable, &value);
  // The byte is written on success only. The blend and enable pointers go straight to the worker,
  // so this entry gives no such promise for them.
  if (s == HWL_OK) *alpha = static_cast<uint8_t>(value);
  return s;
}

int HwlOvl_SetPlanarSurfaceAlpha(HWL_HANDLE handle, uint32_t surface, uint32_t blend, uint32_t enable, uint32_t alpha) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Setting and reading a planar surface's alpha share the process mutex with the CLUT offset
  // entries, so in one process these calls exclude each other.
  VyrCoreMutexGuard lock;
  if (!c.process || lock.take(c.process->mutex) != 0 || !lock.held()) {
    return Ovl_Refuse("HwlOvl_SetPlanarSurfaceAlpha: Core Driver error\n", HWL_ERROR_CORE_DRIVER);
  }
  // Alpha goes on as the full word here, in contrast to HwlOvl_SetGraphicsAlpha, which keeps the
  // low byte.
  return OvlSetPlanarSurfaceAlpha(handle, c.chip, c.shared, c.name(), surface, blend, enable, alpha);
}

int HwlOvl_GetPlanarSurfaceAlpha(HWL_HANDLE handle, uint32_t surface, uint32_t* blend, uint32_t* enable,
                                 uint32_t* alpha) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // All three outputs are required, and they are checked before the mutex is taken.
  if (!blend || !enable || !alpha) return HWL_ERROR_NULL_POINTER;
  VyrCoreMutexGuard lock;
  if (!c.process || lock.take(c.process->mutex) != 0 || !lock.held()) {
    return Ovl_Refuse("HwlOvl_GetPlanarSurfaceAlpha: Core Driver error\n", HWL_ERROR_CORE_DRIVER);
  }
  return OvlGetPlanarSurfaceAlpha(c.chip, c.name(), surface, blend, enable, alpha);
}

int HwlOvl_SetPlanarSurface(HWL_HANDLE handle, uint32_t surface, uint32_t format, uint32_t address, uint32_t pitch) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Planar surfaces belong to the graphics overlays, so a video handle is refused before the
  // surface number, format or address is looked at. Those values are left for the worker to judge.
  if (const int k = graphics_only(c, "HwlOvl_SetPlanarSurface: Video overlay handle\n"); k != HWL_OK) return k;
  return OvlSetPlanarSurface(c.chip, handle, c.shared, c.name(), surface, format, address, pitch);
}

int HwlOvl_GetPlanarSurface(HWL_HANDLE handle, uint32_t surface, uint32_t* format, uint32_t* address, uint32_t* pitch) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!format || !address || !pitch)
    return Ovl_Refuse("HwlOvl_GetPlanarSurface: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // The kind is checked after the pointers in the reading entry, so a null pointer wins over a
  // wrong kind.
  if (const int k = graphics_only(c, "HwlOvl_GetPlanarSurface: Video overlay handle\n"); k != HWL_OK) return k;
  return OvlGetPlanarSurface(c.chip, c.name(), surface, format, address, pitch);
}

int HwlOvl_SetPlanarSurfaceLocation(HWL_HANDLE handle, uint32_t surface, const HWL_RECT* rect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_SetPlanarSurfaceLocation: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = graphics_only(c, "HwlOvl_SetPlanarSurfaceLocation: Video overlay handle\n"); k != HWL_OK) {
    return k;
  }
  return OvlSetPlanarSurfaceLocation(c.chip, c.shared, c.name(), surface, rect);
}

int HwlOvl_GetPlanarSurfaceLocation(HWL_HANDLE handle, uint32_t surface, HWL_RECT* rect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_GetPlanarSurfaceLocation: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = graphics_only(c, "HwlOvl_GetPlanarSurfaceLocation: Video overlay handle\n"); k != HWL_OK) {
    return k;
  }
  return OvlGetPlanarSurfaceLocation(c.chip, c.name(), surface, rect);
}

int HwlOvl_PlanarSurfaceEnable(HWL_HANDLE handle, uint32_t surface, uint32_t enable) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (const int k = graphics_only(c, "HwlOvl_PlanarSurfaceEnable: Video overlay handle\n"); k != HWL_OK) return k;
  // The surface is switched on its own; the enable of the whole overlay is the business of
  // HwlOvl_Enable.
  return OvlPlanarSurfaceEnable(handle, c.chip, c.shared, c.name(), surface, enable);
}

int HwlOvl_PlanarSurfaceIsEnabled(HWL_HANDLE handle, uint32_t surface, uint32_t* enabled) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!enabled) return Ovl_Refuse("HwlOvl_PlanarSurfaceIsEnabled: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = graphics_only(c, "HwlOvl_PlanarSurfaceIsEnabled: Video overlay handle\n"); k != HWL_OK) return k;
  return OvlPlanarSurfaceIsEnabled(c.chip, c.name(), surface, enabled);
}

// ---- Sharpness -------------------------------------------------------------------------------------------

int HwlOvl_SetSharpnessEx(HWL_HANDLE handle, uint32_t h, uint32_t h_fuzz, uint32_t v, uint32_t v_fuzz) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetSharpness(handle, c.shared, c.name(), h, h_fuzz, v, v_fuzz);
}
// The short form is the full one with both fuzz values at 0, so it also clears a fuzz that was set
// earlier through HwlOvl_SetSharpnessEx.
int HwlOvl_SetSharpness(HWL_HANDLE handle, uint32_t h, uint32_t v) { return HwlOvl_SetSharpnessEx(handle, h, 0, v, 0); }

int HwlOvl_GetSharpnessEx(HWL_HANDLE handle, uint32_t* h, uint32_t* h_fuzz, uint32_t* v, uint32_t* v_fuzz) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Only h and v are required. The fuzz pointers may be null, as HwlOvl_GetSharpness passes them,
  // and go on to the worker like that.
  if (!h || !v) return Ovl_Refuse("HwlOvl_GetSharpness: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetSharpness(handle, c.shared, c.name(), h, h_fuzz, v, v_fuzz);
}
int HwlOvl_GetSharpness(HWL_HANDLE handle, uint32_t* h, uint32_t* v) {
  return HwlOvl_GetSharpnessEx(handle, h, nullptr, v, nullptr);
}

int HwlOvl_SetUVSharpnessEx(HWL_HANDLE handle, uint32_t h, uint32_t h_fuzz, uint32_t v, uint32_t v_fuzz) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetUVSharpness(handle, c.shared, c.name(), h, h_fuzz, v, v_fuzz);
}
int HwlOvl_SetUVSharpness(HWL_HANDLE handle, uint32_t h, uint32_t v) {
  return HwlOvl_SetUVSharpnessEx(handle, h, 0, v, 0);
}

int HwlOvl_GetUVSharpnessEx(HWL_HANDLE handle, uint32_t* h, uint32_t* h_fuzz, uint32_t* v, uint32_t* v_fuzz) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The same rule as for HwlOvl_GetSharpnessEx: null fuzz pointers are allowed, because
  // HwlOvl_GetUVSharpness relies on it.
  if (!h || !v) return Ovl_Refuse("HwlOvl_GetUVSharpness: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetUVSharpness(handle, c.shared, c.name(), h, h_fuzz, v, v_fuzz);
}
int HwlOvl_GetUVSharpness(HWL_HANDLE handle, uint32_t* h, uint32_t* v) {
  return HwlOvl_GetUVSharpnessEx(handle, h, nullptr, v, nullptr);
}

int HwlOvl_SetSharpnessEx1(HWL_HANDLE handle, uint32_t luma, uint32_t chroma, uint32_t vertical) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Unlike the other sharpness setters this one passes the record as well as the name, and takes
  // one value each for luma, chroma and vertical.
  return OvlSetSharpnessEx1(handle, c.shared, c.name(), c.record, luma, chroma, vertical);
}

// Collects three sharpness values from two different sources: graphics overlays are asked through
// the ordinary sharpness workers, video overlays through one message to the overlay engine for the
// saved setting.
int Ovl_GetSharpnessSettings(HWL_HANDLE handle, uint32_t* h, uint32_t* chroma, uint32_t* v) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!h || !chroma || !v) return Ovl_Refuse("HwlOvl_GetSharpness: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (Ovl_IsGraphics(c.name())) {
    // The first query fills h and v directly. If the chroma query after it fails, those two have
    // already been written, so the caller should use the outputs only when the result is HWL_OK.
    int s = OvlGetSharpness(handle, c.shared, c.name(), h, nullptr, v, nullptr);
    if (s != HWL_OK) return s;
    // The UV worker reports a vertical value too, which this entry has no output for, so it lands
    // in a local and is dropped.
    uint32_t unused = 0;
    return OvlGetUVSharpness(handle, c.shared, c.name(), chroma, nullptr, &unused, nullptr);
  }
  // A name that is neither graphics nor video reports success with the three outputs unwritten, so
  // a caller who may meet one should set them beforehand.
  if (!Ovl_IsVideo(c.name())) return HWL_OK;
  // The engine answers with two words for three outputs: the first serves both h and v, the second
  // chroma. A reply of 10 and 20 gives h 10, chroma 20 and v 10.
  uint32_t reply[2] = {};
  const int s = OvlHki_SendReceive(handle, c.name(), OVL_HKI_GET_SAVED_SHARPNESS, 0, nullptr, 2, reply);
  // A failed exchange returns before the outputs are written, so the zeros that reply starts with
  // are not mistaken for a setting.
  if (s != HWL_OK) return s;
  *h = reply[0];
  *chroma = reply[1];
  *v = reply[0];
  return HWL_OK;
}

// ---- Deinterlacing, background, user options and parameters ------------------------------------------------

int HwlOvl_GetDeinterlace(HWL_HANDLE handle, uint32_t* mode) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!mode) return Ovl_Refuse("HwlOvl_GetDeinterlace: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_GetDeinterlace: Graphics overlay handle\n"); k != HWL_OK) return k;
  *mode = c.record->deinterlace_mode;
  // The mode from the record is already in place when the worker is called, so it is what the
  // caller sees wherever the worker does not write an answer of its own.
  return OvlGetDeinterlace(c.chip, c.shared, c.name(), mode);
}

// The colour is a bare byte pointer without a length; the caller must provide as many bytes as the
// worker reads.
int HwlOvl_SetBackgroundColour(HWL_HANDLE handle, const uint8_t* colour) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!colour) return Ovl_Refuse("HwlOvl_SetBackgroundColour: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_SetBackgroundColour: Graphics overlay handle\n"); k != HWL_OK) return k;
  return OvlSetBackgroundColour(c.chip, handle, c.shared, c.record, colour);
}

int HwlOvl_GetBackgroundColour(HWL_HANDLE handle, uint8_t* colour) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!colour) return Ovl_Refuse("HwlOvl_GetBackgroundColour: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_GetBackgroundColour: Graphics overlay handle\n"); k != HWL_OK) return k;
  return OvlGetBackgroundColour(c.chip, c.name(), colour);
}

int HwlOvl_SetBackgndWindow(HWL_HANDLE handle, const HWL_RECT* rect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_SetBackgndWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_SetBackgndWindow: Graphics overlay handle\n"); k != HWL_OK) return k;
  return OvlSetBackgroundWindow(handle, c.shared, c.record, rect);
}

int HwlOvl_GetBackgndWindow(HWL_HANDLE handle, HWL_RECT* rect) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!rect) return Ovl_Refuse("HwlOvl_GetBackgndWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_GetBackgndWindow: Graphics overlay handle\n"); k != HWL_OK) return k;
  return OvlGetBackgroundWindow(handle, c.shared, c.record, rect);
}

int HwlOvl_SetBackgroundColourConversion(HWL_HANDLE handle, uint32_t convert) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The value is stored as given, for either overlay kind, with no worker call and no engine
  // message from here. It therefore changes nothing at once and counts only where the record is
  // read later.
  c.record->convert_background = convert;
  return HWL_OK;
}

int HwlOvl_SetUserOptions(HWL_HANDLE handle, uint32_t options) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetUserOptions(handle, c.shared, c.name(), options);
}

int HwlOvl_GetUserOptions(HWL_HANDLE handle, uint32_t* options) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!options) return Ovl_Refuse("HwlOvl_GetUserOptions: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetUserOptions(handle, c.shared, c.name(), options);
}

int HwlOvl_SetUserParam(HWL_HANDLE handle, const OvlUserParam* param) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!param) return Ovl_Refuse("HwlOvl_SetUserParam: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // Converted as an unsigned number (defined for every input: negative and
  // NaN values give 0, values past the range its largest value).
  const double scaled = param->value * 1000.0;
  // The negated test is what catches NaN, since each comparison with it is false. A value of 1.5
  // becomes 1500, 0.0005 becomes 0 as the fraction is cut off, -2 gives 0, and 5000000 would be
  // 5000000000 and so gives 0xFFFFFFFF.
  const uint32_t value = !(scaled > 0) ? 0u : scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
  // The scaled value leads and the two plain words follow unchanged; HwlOvl_GetUserParam relies on
  // this order when it reads the value from word 0.
  const uint32_t words[3] = {value, param->word[0], param->word[1]};
  return OvlSetUserParam(handle, c.shared, c.name(), words);
}

int HwlOvl_GetUserParam(HWL_HANDLE handle, OvlUserParam* param) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!param) return Ovl_Refuse("HwlOvl_GetUserParam: Null pointer\n", HWL_ERROR_NULL_POINTER);
  uint32_t words[3] = {};
  const int s = OvlGetUserParam(handle, c.shared, c.name(), words);
  // Undoes the scaling of HwlOvl_SetUserParam: 1500 becomes 1.5. What comes back is thus cut to
  // whole thousandths and can differ slightly from what was set. On failure the value is left
  // alone.
  if (s == HWL_OK) param->value = static_cast<double>(words[0]) / 1000.0;
  return s;
}

// ---- Anamorphic option ------------------------------------------------------------------------------------

namespace {

// The seven payload words of a layout of 3 to 7 values; 7 for another layout.
int anamorphic_payload(uint32_t layout, const uint32_t* v, uint32_t* p) {
  // The layout is the number of values the caller supplies, so this range check also bounds the
  // reads from v below.
  if (layout < 3 || layout > 7) return HWL_ERROR_BAD_PARAMETER;
  // The first three words are the caller's in each layout; the switch fills the other four with
  // further values or with defaults.
  for (uint32_t i = 0; i < 3; ++i) p[i] = v[i];
  switch (layout) {
    // With three values the fourth is half of what the third leaves of 100, which splits the rest
    // evenly: a third value of 80 gives 10, and 75 gives 12 because the half is cut off. The last
    // three words become 100, 0 and 100.
    case 3: p[3] = (100 - p[2]) / 2, p[4] = 100, p[5] = 0, p[6] = 100; break;
    case 4: p[3] = v[3], p[4] = 100, p[5] = 0, p[6] = 100; break;
    // The same halving, one pair later: a fifth value of 90 gives a sixth of 5. The fourth word is
    // now the caller's own and is no longer derived from the third.
    case 5: p[3] = v[3], p[4] = v[4], p[5] = (100 - p[4]) / 2, p[6] = 100; break;
    case 6: p[3] = v[3], p[4] = v[4], p[5] = v[5], p[6] = 100; break;
    // Only layout 7 gets here, as the range was checked above, and there nothing is derived.
    default: p[3] = v[3], p[4] = v[4], p[5] = v[5], p[6] = v[6]; break;
  }
  return HWL_OK;
}

}  // namespace

int HwlOvl_SetAnamorphicOption_Ex(HWL_HANDLE handle, const OvlAnamorphicOptionEx* option) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!option) return Ovl_Refuse("HwlOvl_SetAnamorphicOption: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_SetAnamorphicOptionEx: Graphics overlay handle\n"); k != HWL_OK) return k;
  // A missing value array counts as a bad parameter, just as a wrong layout does, whereas a
  // missing option is a null pointer.
  if (!option->values) return HWL_ERROR_BAD_PARAMETER;
  // The chip is tested before the layout is looked at, so an early chip answers that the option is
  // not supported even when the layout is wrong too.
  if (early_chip(c)) return HWL_ERROR_NOT_SUPPORTED;
  uint32_t payload[7] = {};
  if (const int p = anamorphic_payload(option->layout, option->values, payload); p != HWL_OK) return p;
  // The worker gets seven words whichever layout came in, so it has no need to know the layout.
  return OvlSetAnamorphicOption(handle, c.name(), payload, c.device_word());
}

int HwlOvl_GetAnamorphicOption_Ex(HWL_HANDLE handle, const OvlAnamorphicOptionEx* option) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!option) return Ovl_Refuse("HwlOvl_GetAnamorphicOption: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_GetAnamorphicOption: Graphics overlay handle\n"); k != HWL_OK) return k;
  // The layout is checked ahead of the chip here, so a wrong layout on an early chip is a bad
  // parameter and not an unsupported call. The check also bounds the copy below.
  if (!option->values || option->layout < 3 || option->layout > 7) return HWL_ERROR_BAD_PARAMETER;
  if (early_chip(c)) return HWL_ERROR_NOT_SUPPORTED;
  // The full seven words are read into a local, because the caller's array may have room for as
  // few as three.
  uint32_t payload[7] = {};
  const int s = OvlGetAnamorphicOption(handle, c.name(), payload, c.device_word());
  if (s == HWL_OK) {
    // Only as many words as the layout counts are copied: with layout 3 the caller gets words 0 to
    // 2 and not the derived ones. The option is const, but the array it points to is written.
    for (uint32_t i = 0; i < option->layout; ++i) option->values[i] = payload[i];
  }
  return s;
}

// The six-value form of the option entry. The seventh payload word is therefore 100, the default
// that layout 6 gets.
int HwlOvl_SetAnamorphicParams(HWL_HANDLE handle, OvlAnamorphicParams* params) {
  // The null is passed down instead of being refused here, so a bad handle is still reported ahead
  // of the null pointer, as in the other entries.
  if (!params) return HwlOvl_SetAnamorphicOption_Ex(handle, nullptr);
  // The option points at the caller's own array, so no values are copied on the way.
  const OvlAnamorphicOptionEx option{6, params->value};
  const int s = HwlOvl_SetAnamorphicOption_Ex(handle, &option);
  // The layout is noted whatever the result was, so its being 6 does not show that the call
  // succeeded.
  params->layout = 6;
  return s;
}

int HwlOvl_GetAnamorphicParams(HWL_HANDLE handle, OvlAnamorphicParams* params) {
  if (!params) return HwlOvl_GetAnamorphicOption_Ex(handle, nullptr);
  // The option refers to the array in params, so the entry called next writes its answer straight
  // into the caller's structure.
  const OvlAnamorphicOptionEx option{6, params->value};
  const int s = HwlOvl_GetAnamorphicOption_Ex(handle, &option);
  params->layout = 6;
  return s;
}

// ---- Ys and Ym signals ------------------------------------------------------------------------------------

namespace {

// The shared front of the four signal entries: it fills the caller's context, then tests the chip,
// then the kind. On an early chip a video handle is thus told that the signal is not supported,
// not that its kind is wrong.
int signal_checks(HWL_HANDLE handle, OvlCall* c, const char* kind_text) {
  if (const int r = Ovl_ResolveCall(handle, c); r != HWL_OK) return r;
  if (early_chip(*c)) return HWL_ERROR_NOT_SUPPORTED;
  return graphics_only(*c, kind_text);
}

}  // namespace

int HwlOvl_SetYsSignal(HWL_HANDLE handle, int32_t level, uint32_t mode, uint32_t flags, uint32_t value) {
  OvlCall c;
  if (const int r = signal_checks(handle, &c, "HwlOvl_SetYsSignal: Video overlay handle\n"); r != HWL_OK) return r;
  return OvlSetYsSignal(c.shared, c.record, c.device_word(), c.chip, level, mode, flags, value);
}

int HwlOvl_SetYmSignal(HWL_HANDLE handle, int32_t level, uint32_t mode, uint32_t flags, uint32_t value) {
  OvlCall c;
  if (const int r = signal_checks(handle, &c, "HwlOvl_SetYsSignal: Video overlay handle\n"); r != HWL_OK) return r;
  return OvlSetYmSignal(c.shared, c.record, c.device_word(), c.chip, level, mode, flags, value);
}

int HwlOvl_GetYsSignal(HWL_HANDLE handle, int32_t* level, uint32_t* mode, uint8_t* flags, uint32_t* value) {
  OvlCall c;
  if (const int r = signal_checks(handle, &c, "HwlOvl_GetYsSignal: Video overlay handle\n"); r != HWL_OK) return r;
  // The pointers are looked at last, so a bad handle, an early chip or a video overlay is reported
  // first. All four outputs are required.
  if (!level || !mode || !flags || !value)
    return Ovl_Refuse("HwlOvl_GetYsSignal: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetYsSignal(c.shared, c.record, c.device_word(), c.chip, level, mode, flags, value);
}

int HwlOvl_GetYmSignal(HWL_HANDLE handle, int32_t* level, uint32_t* mode, uint8_t* flags, uint32_t* value) {
  OvlCall c;
  if (const int r = signal_checks(handle, &c, "HwlOvl_GetYsSignal: Video overlay handle\n"); r != HWL_OK) return r;
  if (!level || !mode || !flags || !value)
    return Ovl_Refuse("HwlOvl_GetYsSignal: Null pointer\n", HWL_ERROR_NULL_POINTER);
  return OvlGetYmSignal(c.shared, c.record, c.device_word(), c.chip, level, mode, flags, value);
}

// ---- Scaler coefficients, notices and single values -------------------------------------------------------

int HwlOvl_ResetScalerCoeff(HWL_HANDLE handle) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlResetScalerCoeff(handle, c.shared, c.name());
}

int HwlOvl_SelectScalerCoeff(HWL_HANDLE handle, uint32_t count, uint32_t value) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSelectScalerCoeff(handle, c.name(), c.shared, count, value);
}

int HwlOvl_SetNoticeCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie) {
  // The handle is passed on unresolved and the callback unchecked, so this entry itself refuses
  // nothing and the result is the worker's alone.
  return OvlSetNoticeCallback(handle, callback, cookie);
}

int HwlOvl_SetReportCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie) {
  return OvlSetReportCallback(handle, callback, cookie);
}

int HwlOvl_SetGameMode(HWL_HANDLE handle, uint32_t value) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetGameMode(handle, c.record, value);
}

int HwlOvl_SetVertUVFilterCtl(HWL_HANDLE handle, uint32_t value) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return OvlSetVertUVFilterCtl(handle, c.record, value);
}

int HwlOvl_SetOverlayMode(HWL_HANDLE handle, uint32_t mode) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The overlay mode is 0 or 1; anything larger is refused before the worker sees it.
  if (mode > 1) return HWL_ERROR_BAD_PARAMETER;
  return OvlSetOverlayMode(handle, c.record, mode);
}

int HwlOvl_GetOverlayMode(HWL_HANDLE handle, uint32_t* mode) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  return OvlGetOverlayMode(handle, c.record, mode);
}

// The entry carries one value; the message's second word is 0.
int HwlOvl_EnableSymmetry(HWL_HANDLE handle, uint32_t value) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  const uint32_t words[2] = {value, 0};
  return OvlEnableSymmetry(handle, c.shared, c.name(), words);
}

// ---- Enable state and mute --------------------------------------------------------------------------------

int HwlOvl_IsEnabled(HWL_HANDLE handle, uint32_t* enabled) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!enabled) return Ovl_Refuse("HwlOvl_IsEnabled: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // The question is put by chip and overlay name, without the handle, so the answer concerns the
  // overlay and not what this handle did with it.
  return Ovl_IsOverlayEnabled(c.chip, c.name(), enabled);
}

// Mutes in three places, in this order: the mute bit of the user options, the picture of the
// connected IC, and for overlays 4 and 5 the display plane. An error on the way ends the call
// without undoing the earlier steps.
int HwlOvl_Mute(HWL_HANDLE handle, uint32_t mute) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (const int k = video_only(c, "HwlOvl_Mute: Graphics overlay handle\n"); k != HWL_OK) return k;
  uint32_t options = 0;
  OvlGetUserOptions(handle, c.shared, c.name(), &options);
  // The options are read first and changed in one bit, so the other user options survive both
  // muting and unmuting.
  options = mute ? options | kOvlOptionMute : options & ~kOvlOptionMute;
  OvlSetUserOptions(handle, c.shared, c.name(), options);
  // An overlay with a shared loopback takes the IC index from word 3 of that loopback; otherwise
  // the index in its own record counts.
  const int32_t index =
      c.instance->shared_loopback ? static_cast<int32_t>(c.instance->shared_loopback[3]) : c.record->ic_index;
  HWL_HANDLE ic = nullptr;
  const int g = Ic_GetHandleFromIdx(c.context, static_cast<uint32_t>(index), &ic);
  // By now the mute bit has already been handed to the options worker, so a failed lookup does not
  // mean that nothing has changed.
  if (g != HWL_OK) return g;
  const int m = HwlIc_PcMutePicture(ic, mute);
  // An invalid IC handle is tolerated so that an overlay without a usable IC can still have its
  // plane muted below. Other errors end the call before that step.
  if (m != HWL_OK && m != HWL_ERROR_INVALID_HANDLE) return m;
  // The keep-plane option is tested on the word read above, in which only the mute bit was
  // altered. With it set, muting stops at the IC picture.
  if (!(options & kOvlOptionMuteKeepsPlane) && (c.name() == HWL_OVL_V1SCALE || c.name() == HWL_OVL_V2SCALE)) {
    Disp_MuteOverlay(c.chip, c.device_word(), c.name(), mute, 0);
  }
  return HWL_OK;
}

int HwlOvl_IsMuted(HWL_HANDLE handle, uint32_t* muted) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  if (!muted) return Ovl_Refuse("HwlOvl_IsMuted: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (const int k = video_only(c, "HwlOvl_IsMuted: Graphics overlay handle\n"); k != HWL_OK) return k;
  uint32_t options = 0;
  const int s = OvlGetUserOptions(handle, c.shared, c.name(), &options);
  // Reports the option bit that HwlOvl_Mute writes first, not the state of the IC or the plane, so
  // it can read 1 after a mute that failed in a later step. The bit is reduced to 0 or 1.
  if (s == HWL_OK) *muted = (options & kOvlOptionMute) ? 1 : 0;
  return s;
}

// ---- Picture controls of the overlay's display -------------------------------------------------------------

namespace {

using SetControl = int (*)(HWL_HANDLE, uint32_t, float);
using GetControl = int (*)(HWL_HANDLE, uint32_t, float*);

// The slot argument is handed to the display function as it is and does not choose the display;
// that comes from the overlay's record through slot_display.
int forward_set(HWL_HANDLE handle, uint32_t slot, float value, SetControl set) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return set(slot_display(c), slot, value);
}

// The value pointer is not checked here. The callers in this group check the public pointer
// themselves and pass the address of a local float.
int forward_get(HWL_HANDLE handle, uint32_t slot, float* value, GetControl get) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return get(slot_display(c), slot, value);
}

// Float to integer, defined for every value the display may hold.
uint32_t to_unsigned(float v) { return !(v > 0) ? 0u : v >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }
// Cuts the fraction towards zero, so 1.9 gives 1 and -1.9 gives -1. The tests come first because
// converting a float outside the integer's range is undefined in C++.
int32_t to_signed(float v) {
  // NaN is the one value that differs from itself, and it would slip through both range tests
  // below.
  if (!(v == v)) return 0;
  if (v <= -2147483648.0f) return INT32_MIN;
  // As a float the limit rounds up to 2147483648. The next smaller float is 2147483520, which
  // fits, so the test lets through nothing that the cast cannot hold.
  if (v >= 2147483647.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int get_unsigned(HWL_HANDLE handle, uint32_t slot, uint32_t* value, GetControl get) {
  // The pointer is checked before the handle is resolved, so a null pointer wins over a bad handle
  // in the getters built on this helper.
  if (!value) return HWL_ERROR_NULL_POINTER;
  float f = 0;
  const int s = forward_get(handle, slot, &f, get);
  // Converted on success only, with the fraction cut off: a display value of 63.7 is reported as
  // 63, and a negative one as 0.
  if (s == HWL_OK) *value = to_unsigned(f);
  return s;
}

}  // namespace

int HwlOvl_SetBrightnessEx(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  // A float holds whole numbers exactly up to 16777216; above that the display may get a
  // neighbouring value, as 16777217 becomes 16777216. The same holds for the other setters that go
  // through forward_set.
  return forward_set(handle, slot, static_cast<float>(value), Disp_SetBrightnessEx);
}
int HwlOvl_GetBrightnessEx(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return get_unsigned(handle, slot, value, Disp_GetBrightnessEx);
}
int HwlOvl_SetContrastEx(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  return forward_set(handle, slot, static_cast<float>(value), Disp_SetContrastEx);
}
int HwlOvl_GetContrastEx(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return get_unsigned(handle, slot, value, Disp_GetContrastEx);
}
int HwlOvl_SetSaturationEx(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  return forward_set(handle, slot, static_cast<float>(value), Disp_SetSaturationEx);
}
int HwlOvl_GetSaturationEx(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  return get_unsigned(handle, slot, value, Disp_GetSaturationEx);
}
int HwlOvl_SetTintEx(HWL_HANDLE handle, uint32_t slot, int32_t value) {
  return forward_set(handle, slot, static_cast<float>(value), Disp_SetTintEx);
}
int HwlOvl_GetTintEx(HWL_HANDLE handle, uint32_t slot, int32_t* value) {
  if (!value) return HWL_ERROR_NULL_POINTER;
  float f = 0;
  // Tint is signed, so it cannot share get_unsigned, which would turn a negative tint into 0.
  const int s = forward_get(handle, slot, &f, Disp_GetTintEx);
  if (s == HWL_OK) *value = to_signed(f);
  return s;
}
int HwlOvl_SetContrast(HWL_HANDLE handle, uint32_t slot, uint32_t value) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // The plain contrast entries stay in integers all the way and use their own display functions,
  // so the float rounding of the Ex forms does not arise.
  return Disp_SetContrast(slot_display(c), slot, value);
}
int HwlOvl_GetContrast(HWL_HANDLE handle, uint32_t slot, uint32_t* value) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // Here the handle is judged first and the pointer second, the reverse of HwlOvl_GetContrastEx.
  if (!value) return HWL_ERROR_NULL_POINTER;
  return Disp_GetContrast(slot_display(c), slot, value);
}

// ---- Edge-enhancement proxy and obsolete entries -----------------------------------------------------------

int HwlOvl_HEEProxy(HWL_HANDLE handle, uint32_t* record) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  // A missing record has a result code of its own, distinct from the usual null-pointer one, so
  // callers have to test for it separately.
  if (!record) return HWL_OVL_ERROR_NULL_RECORD;
  // The first two words change places on the way to the engine and the rest keep theirs: a record
  // of 1, 2, 3, 4, 5, 6 is sent as 2, 1, 3, 4, 5, 6. The caller's record must hold six words.
  const uint32_t request[6] = {record[1], record[0], record[2], record[3], record[4], record[5]};
  uint32_t reply[6] = {};
  const int s = OvlHki_SendReceive(handle, c.name(), OVL_HKI_HEE_TUNE, 6, request, 6, reply);
  if (s == HWL_OK) {
    // Only words 2 to 5 are taken from the reply. The first two identify the request in the
    // caller's order and stay untouched, which also avoids having to swap them back. After a
    // failure the whole record is unchanged.
    for (uint32_t i = 2; i < 6; ++i) record[i] = reply[i];
  }
  return s;
}

namespace {

// The handle is still resolved first, so a bad one gets its own error, and kOvlObsolete tells the
// caller that the handle was good but the entry no longer does anything.
int obsolete(HWL_HANDLE handle, const char* text) {
  OvlCall c;
  if (const int r = Ovl_ResolveCall(handle, &c); r != HWL_OK) return r;
  return Ovl_Refuse(text, kOvlObsolete);
}

}  // namespace

// The output pointer is unnamed because it is never used: the caller's variable keeps its value,
// and a null pointer makes no difference. The two delay entries below behave the same way.
int HwlOvl_GetMaxVideoDelay(HWL_HANDLE handle, uint32_t*) {
  return obsolete(handle, "HwlOvl_GetMaxVideoDelay: Obsolete\n");
}
int HwlOvl_GetVideoDelay(HWL_HANDLE handle, uint32_t*) { return obsolete(handle, "HwlOvl_GetVideoDelay: Obsolete\n"); }
int HwlOvl_GetVideoDelayVDC(HWL_HANDLE handle, uint32_t*) {
  return obsolete(handle, "HwlOvl_GetVideoDelayVDC: Obsolete\n");
}
