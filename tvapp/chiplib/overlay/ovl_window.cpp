// Overlay window geometry: the logical-to-physical conversion on the
// display's timing record and the destination window. A graphics overlay's
// window goes into its plane state and through the register layer to the
// chip (switching the 656 and panel outputs to pixel doubling when the
// window is narrower than its source); a video overlay's window goes to
// the kernel overlay engine by message.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/display/disp_mode_table.h"
#include "tvapp/chiplib/display/disp_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kWarning = 4;

// Modes of the 656 and panel outputs that never double graphics pixels.
constexpr uint32_t kNoDoublingModes[] = {14, 24, 29, 108, 110, 111, 120, 121};

bool never_doubles(uint32_t mode) {
  for (uint32_t m : kNoDoublingModes) {
    if (m == mode) return true;
  }
  return false;
}

uint32_t mode_kind(const DispCrtcInfo& t) { return DispModeKindOf(DispModeWord(t.mode_index)); }

// The timing as the doubled outputs count it.
void undo_halving(DispCrtcInfo* t, bool total_too) {
  t->encoder_scale = 2.0f;
  t->h_active_start = 2 * t->h_active_start + 1;
  t->h_active_end = 2 * t->h_active_end + 1;
  if (total_too) t->h_total = 2 * t->h_total + 1;
}

uint32_t name_of(OvlSharedBlock* shared, OvlSharedRecord* record) {
  return static_cast<uint32_t>(record - shared->record) + 1;
}

// The timing, connection and display an operation works on.
struct Geometry {
  uint32_t name = 0;
  DispCrtcInfo timing{};
  DispInstance* display = nullptr;
};

int select(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, const char* not_connected,
           bool need_display, Geometry* g) {
  g->name = name_of(shared, record);
  uint32_t connected = record->out_connected;
  uint32_t slot = record->display_slot;
  if (record->loopback_open && Ovl_IsVideo(g->name)) {
    const uint32_t* lb = shared->loopback[g->name - 3];
    connected = lb[kLbOutConnected];
    slot = lb[7];
  }
  if (slot > 1) slot = 0;
  g->timing = shared->timing[slot];
  if (!connected) {
    Hwl_DebugPrint(kModule, kFailure, "%s", not_connected);
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (!need_display) return HWL_OK;
  OvlInstance* in = static_cast<OvlInstance*>(handle);
  if (Ovl_IsLoopbackHandle(handle)) {
    in = reinterpret_cast<OvlInstance*>(static_cast<uintptr_t>(Ovl_LoopbackWords(handle)[kLbOverlay]));
  }
  DispInstance* display = in && in->context ? &Disp_ProcessData(in->context)->instance[slot] : nullptr;
  if (!display || !Disp_ValidateHandle(display)) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetDstWindow: Invalid display handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (display->state->mode_index == 0) return HWL_ERROR_NO_MODE;
  g->display = display;
  return HWL_OK;
}

uint32_t trunc16(float v) { return static_cast<uint32_t>(v) & 0xFFFF; }

}  // namespace

int ConvertLogToPhys(float* x0, float* x1, float* y0, float* y1, const DispCrtcInfo* t, const HWL_RECT* r) {
  const float s = t->encoder_scale;
  *x0 = static_cast<float>(r->left) * s + static_cast<float>(t->h_active_start);
  *y0 = static_cast<float>(static_cast<uint32_t>(r->top) + t->v_active_start);
  if (*x0 > static_cast<float>(t->h_active_end) || *y0 > static_cast<float>(t->v_active_end)) {
    Hwl_DebugPrint(kModule, kFailure, "ConvertLogToPhys: invalid starting location (%f, %f) for overlay\n",
                   static_cast<double>(*x0), static_cast<double>(*y0));
    return HWL_OVL_ERROR_BAD_START;
  }
  *x1 = ((*x0 + static_cast<float>(r->width) * s) - s) + 0.5f;
  *y1 = (*y0 + static_cast<float>(r->height)) - 1.0f;
  if (*x1 > static_cast<float>(t->h_active_end)) {
    Hwl_DebugPrint(kModule, kWarning, "ConvertLogToPhys: horizontal ending (%f) is out of range\n",
                   static_cast<double>(*x1));
    Hwl_DebugPrint(kModule, kWarning, "                 will be clipped by %f physical pixels\n",
                   static_cast<double>(*x1 - static_cast<float>(t->h_active_end)));
    *x1 = static_cast<float>(t->h_active_end & 0xFFFF);
  }
  if (*y1 > static_cast<float>(t->v_active_end)) {
    Hwl_DebugPrint(kModule, kWarning, "ConvertLogToPhys: vertical ending (%f) is out of range\n",
                   static_cast<double>(*y1));
    Hwl_DebugPrint(kModule, kWarning, "                 will be clipped by %f physical pixels\n",
                   static_cast<double>(*y1 - static_cast<float>(t->v_active_end)));
    *y1 = static_cast<float>(t->v_active_end & 0xFFFF);
  }
  return HWL_OK;
}

int OvlSetDstWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, const HWL_RECT* rect,
                    uint32_t preserve_aspect) {
  if (!shared || !record || !rect) return HWL_ERROR_NULL_POINTER;
  Geometry g;
  int r = select(handle, shared, record, "OvlSetDstWindow: Must connect first\n", true, &g);
  if (r != HWL_OK) return r;
  if (rect->width == 0 || rect->height == 0) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetDstWindow: Invalid window size\n");
    return HWL_OVL_ERROR_TOO_SMALL;
  }
  const uint32_t name = g.name;
  const DispCrtcInfo stored = g.timing;
  const uint32_t kind = mode_kind(g.timing);
  bool doubling = false;
  if (kind == kDispKind656 || kind == kDispKindDvi) {
    if (Ovl_IsGraphics(name)) {
      const uint32_t w = Ovl_GrPlane(shared, name)->src_full_width;
      if (rect->width < w) {
        if (2u * rect->width < w) {
          Hwl_DebugPrint(kModule, kFailure, "OvlSetDstWindow: For DVI/656, source width must be < dest. width\n");
          return HWL_OVL_ERROR_TOO_SMALL;
        }
        doubling = !never_doubles(g.timing.mode_index) && !g.display->state->pixel_doubling;
      }
    } else {
      doubling = shared->pixel_doubling != 0;
    }
    if (doubling) undo_halving(&g.timing, true);
  }
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  r = ConvertLogToPhys(&x0, &x1, &y0, &y1, &g.timing, rect);
  if (r != HWL_OK) return r;
  if (name == 0 || name > kOvlNames) return HWL_ERROR_NOT_SUPPORTED;
  const float s = g.timing.encoder_scale;

  if (Ovl_IsVideo(name)) {
    const uint32_t zero[2] = {0, 0};
    if (OvlHki_Send(handle, name, OVL_HKI_SET_HV_RESIDUAL, 2, zero) == HWL_OK) {
      record->hv_position[0] = 0;
      record->hv_position[1] = 0;
    }
    const uint32_t window[5] = {preserve_aspect & 0xFFFF, trunc16(y0), trunc16(x0), trunc16(y1 - y0 + 1.0f),
                                trunc16(x1 - x0 + s)};
    return OvlHki_Send(handle, name, OVL_HKI_SET_DST_WINDOW, 5, window);
  }

  if (doubling != (shared->pixel_doubling != 0)) {
    uint32_t mode = 0;
    DispModeRequest request{};
    HwlDisp_GetModeInfo(g.display, &mode, &request);
    if (kind == kDispKindDvi) Disp_SetModeDvi(g.display, stored.mode_index, doubling, 0, &request);
    if (kind == kDispKind656) Disp_SetMode656(g.display, stored.mode_index, doubling, 0, &request);
    shared->pixel_doubling = doubling ? 1 : 0;
    Disp_UpdateOverlayModes(g.display, 0);
  }
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  GrPlaneState& st = plane->state;
  st.DstLeft = plane->dst_left = trunc16(x0);
  plane->dst_right = trunc16(x1);
  st.DstRight = plane->dst_right + 1;
  st.DstTop = plane->dst_top = trunc16(y0);
  plane->dst_bottom = trunc16(y1);
  st.DstBottom = plane->dst_bottom + 1;
  st.Interlaced = g.timing.interlaced;
  plane->h_total = g.timing.h_total;
  plane->v_total = g.timing.v_total;
  st.DispHTotalM1 = g.timing.h_total;
  st.DispVTotalM1 = g.timing.v_total;
  st.DispClock = stored.dto_rate;
  if (name == HWL_OVL_GR0) plane->low_mode_kind = kind < kDispKindHd ? 1 : 0;
  plane->handle = handle;
  CalcGraphicsRegFields(handle, &st, 0);
  WriteGraphicsRegFields(handle, &st.RegFields, 0);
  return HWL_OK;
}

int OvlGetDstWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, HWL_RECT* rect,
                    uint32_t* preserve_aspect) {
  if (!shared || !record || !rect || !preserve_aspect) return HWL_ERROR_NULL_POINTER;
  Geometry g;
  int r = select(handle, shared, record, "OvlGetDstWindow: Must connect first\n", false, &g);
  if (r != HWL_OK) return r;
  if (shared->pixel_doubling == 1) undo_halving(&g.timing, false);
  const uint32_t name = g.name;
  if (name == 0 || name > kOvlNames) return HWL_ERROR_NOT_SUPPORTED;
  const float s = g.timing.encoder_scale;
  if (Ovl_IsGraphics(name)) {
    const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    const uint32_t sx = plane->dst_left, ex = plane->dst_right, sy = plane->dst_top, ey = plane->dst_bottom;
    rect->left = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<float>(sx - g.timing.h_active_start) / s));
    rect->width = static_cast<uint16_t>(static_cast<uint32_t>((static_cast<float>(ex - sx) + s) / s));
    rect->height = static_cast<uint16_t>(ey - sy + 1);
    rect->top = static_cast<uint16_t>(sy - g.timing.v_active_start);
    *preserve_aspect = 0;
    return HWL_OK;
  }
  uint32_t reply[5] = {};
  r = OvlHki_SendReceive(handle, name, OVL_HKI_GET_DST_WINDOW, 0, nullptr, 5, reply);
  if (r != HWL_OK) return r;
  rect->left = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<double>(static_cast<float>(reply[2]) / s) + 0.5));
  rect->width = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<double>(static_cast<float>(reply[4]) / s) + 0.5));
  rect->top = static_cast<uint16_t>(reply[1]);
  rect->height = static_cast<uint16_t>(reply[3]);
  *preserve_aspect = reply[0];
  return HWL_OK;
}
