// Public overlay entries over the window and enable workers: the handle is
// resolved, the overlay kind and the arguments checked, then the worker
// runs. The checks change nothing.
#include <cstdint>

#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int kInStandby = 29;
constexpr uint32_t kMinWidth = 5;

struct Ctx {
  HwlProcessContext* context = nullptr;
  OvlInstance* instance = nullptr;
  OvlProcessData* process = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  uint32_t name() const { return instance ? instance->name : 0; }
};

int resolve(HWL_HANDLE handle, Ctx* c) {
  const int r = Ovl_GetContexts(handle, &c->context, &c->instance, &c->process, &c->shared, &c->record,
                                &c->loopback, &c->chip);
  if (r == HWL_OK && (!c->instance || !c->shared || !c->record)) return HWL_ERROR_INVALID_HANDLE;
  return r;
}

int refuse(const char* text, int result) {
  Hwl_DebugPrint(kModule, kFailure, "%s", text);
  return result;
}

}  // namespace

int HwlOvl_SetDstWindow(HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (!rect) return refuse("HwlOvl_SetDstWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (rect->width < kMinWidth) return refuse("HwlOvl_SetDstWindow: Width is too small\n", HWL_OVL_ERROR_TOO_SMALL);
  const int s = OvlSetDstWindow(handle, c.shared, c.record, rect, preserve_aspect);
  if (s == HWL_OK) {
    c.record->saved_src_crop = *rect;
    c.record->saved_dst_crop = *rect;
  }
  return s;
}

int HwlOvl_GetDstWindow(HWL_HANDLE handle, HWL_RECT* rect) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (!rect) return refuse("HwlOvl_GetDstWindow: Null pointer\n", HWL_ERROR_NULL_POINTER);
  uint32_t preserve = 0;
  return OvlGetDstWindow(handle, c.shared, c.record, rect, &preserve);
}

int HwlOvl_Enable(HWL_HANDLE handle, uint32_t enable) {
  // A bound overlay 4 or 5 without a connection of its own rides on the
  // primary's display.
  uint32_t rider = 0;
  if (enable) {
    Ctx primary;
    HWL_HANDLE bound = nullptr;
    if (resolve(handle, &primary) == HWL_OK && primary.name() == HWL_OVL_V0SCALE &&
        Ovl_IsBinded(handle, &bound) == HWL_OK && bound) {
      Ctx b;
      if (resolve(bound, &b) == HWL_OK && !b.record->out_connected &&
          (b.name() == HWL_OVL_V1SCALE || b.name() == HWL_OVL_V2SCALE)) {
        rider = b.name();
      }
    }
  }
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (c.record->standby) return refuse("HwlOvl_Enable: Standby mode\n", kInStandby);
  if (rider) {
    const uint32_t component = c.record->out_component;
    const HWL_HANDLE display = component == HWL_IC ? c.record->ic_display : c.record->out_handle;
    if (component == HWL_DISP || component == HWL_IC) {
      const int s = Disp_ApplyOverlayEnable(display, rider);
      if (s != HWL_OK) return s;
    }
  }
  return Ovl_EnableOverlay(c.chip, handle, c.shared, c.name(), enable);
}

int HwlOvl_SetZOrder(HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third) {
  Ctx a, b, t;
  int r = resolve(first, &a);
  if (r != HWL_OK) return r;
  r = resolve(second, &b);
  if (r != HWL_OK) return r;
  if (third) {
    r = resolve(third, &t);
    if (r != HWL_OK) return r;
  }
  if (!Ovl_IsVideo(a.name()) || !Ovl_IsVideo(b.name()) || (third && !Ovl_IsVideo(t.name()))) {
    return refuse("HwlOvl_SetZOrder: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  const uint32_t n3 = third ? t.name() : 0;
  if (a.name() == b.name() || a.name() == n3 || b.name() == n3) {
    return refuse("HwlOvl_SetZOrder: Identical OVL hardware resource\n", HWL_ERROR_BAD_PARAMETER);
  }
  const uint32_t device_word = a.context && a.context->frame ? a.context->frame->device_id : 0;
  return Disp_SetZOrder(a.chip, device_word, a.name(), b.name(), n3);
}
