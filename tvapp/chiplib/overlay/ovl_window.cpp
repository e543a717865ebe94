// Overlay window geometry: the logical-to-physical conversion on the
// display's timing record and the destination window. A graphics overlay's
// window goes into its plane state and through the register layer to the
// chip (switching the 656 and panel outputs to pixel doubling when the
// window is narrower than its source); a video overlay's window goes to
// the kernel overlay engine by message.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

// Moves destination, crop, pan and position rectangles between logical pixels and the chip or the
// overlay engine. The window and crop entries first pass through select(), which resolves the
// overlay name, copies its display timing and checks the connection. Crop placement is checked
// against what OvlGetDstWindow reports, so a window has to be set before a crop, pan or position
// means anything. Pan and position are built on OvlSetCropWindow plus a residual message for what
// the crop cannot absorb. The shared pixel_doubling flag decides the horizontal scale in both
// directions, and the record keeps the last crops and offsets for later calls.
constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kWarning = 4;

// Modes of the 656 and panel outputs that never double graphics pixels.
constexpr uint32_t kNoDoublingModes[] = {14, 24, 29, 108, 110, 111, 120, 121};

// Takes a mode index, not a mode kind; OvlSetDstWindow asks it only for graphics on the 656 and
// panel kinds.
bool never_doubles(uint32_t mode) {
  for (uint32_t m : kNoDoublingModes) {
    if (m == mode) return true;
  }
  return false;
}

// Two table steps: the mode index gives the mode word, and the mode word gives the kind that the
// window code branches on.
uint32_t mode_kind(const DispCrtcInfo& t) { return DispModeKindOf(DispModeWord(t.mode_index)); }

// The timing as the doubled outputs count it.
void undo_halving(DispCrtcInfo* t, bool total_too) {
  // Callers pass their own copy of the timing, so the shared record is untouched. A start of 100
  // becomes 201 and an end of 819 becomes 1639, with a scale of 2 so that one logical pixel covers
  // two counted ones. The total is changed only on request, since the readers of a window never
  // use it.
  t->encoder_scale = 2.0f;
  t->h_active_start = 2 * t->h_active_start + 1;
  t->h_active_end = 2 * t->h_active_end + 1;
  if (total_too) t->h_total = 2 * t->h_total + 1;
}

// Names are positions in the shared record array counted from 1, so the record must point into
// shared->record. The second element, for instance, has name 2.
uint32_t name_of(OvlSharedBlock* shared, OvlSharedRecord* record) {
  return static_cast<uint32_t>(record - shared->record) + 1;
}

// The timing, connection and display an operation works on.
struct Geometry {
  // Filled by select(). The timing is a copy that callers may rescale freely, and display stays
  // null unless the caller asked for it.
  uint32_t name = 0;
  DispCrtcInfo timing{};
  DispInstance* display = nullptr;
};

// Common entry check for the window and crop calls. It fills the name and timing first, then
// refuses an unconnected overlay, and goes on to find and validate the display only when
// need_display is set. The readers pass false and so work without a display instance or a mode
// check.
int select(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, const char* not_connected,
           bool need_display, Geometry* g) {
  g->name = name_of(shared, record);
  uint32_t connected = record->out_connected;
  uint32_t slot = record->display_slot;
  // While a loopback is open on a video overlay, its own connection and slot words replace those
  // in the record. The loopback table starts at name 3, hence the subtraction, and the Ovl_IsVideo
  // test comes first so that graphics names never index it.
  if (record->loopback_open && Ovl_IsVideo(g->name)) {
    const uint32_t* lb = shared->loopback[g->name - 3];
    connected = lb[kLbOutConnected];
    slot = lb[7];
  }
  // The slot indexes the timing and display instance arrays here, so anything above 1 falls back
  // to display 0.
  if (slot > 1) slot = 0;
  g->timing = shared->timing[slot];
  if (!connected) {
    Hwl_DebugPrint(kModule, kFailure, "%s", not_connected);
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (!need_display) return HWL_OK;
  OvlInstance* in = static_cast<OvlInstance*>(handle);
  // A loopback handle is not an overlay instance itself. One of its words holds the overlay it
  // belongs to, and that instance supplies the context through which the display is found.
  if (Ovl_IsLoopbackHandle(handle)) {
    in = reinterpret_cast<OvlInstance*>(static_cast<uintptr_t>(Ovl_LoopbackWords(handle)[kLbOverlay]));
  }
  DispInstance* display = in && in->context ? &Disp_ProcessData(in->context)->instance[slot] : nullptr;
  if (!display || !Disp_ValidateHandle(display)) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetDstWindow: Invalid display handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Mode index 0 counts as no mode set, and no window can be placed without one.
  if (display->state->mode_index == 0) return HWL_ERROR_NO_MODE;
  g->display = display;
  return HWL_OK;
}

// Drops the fraction and keeps 16 bits, so 619.5 gives 619. Values must not be negative, because
// converting a negative float to an unsigned integer is undefined.
uint32_t trunc16(float v) { return static_cast<uint32_t>(v) & 0xFFFF; }

}  // namespace

// Turns a logical rectangle into inclusive physical start and end positions. Only the horizontal
// axis is scaled; lines map one to one. With scale 2, active start 201, left 10 and width 200, x0
// is 10 * 2 + 201 = 221 and x1 is 221 + 400 - 2 + 0.5 = 619.5, which the caller truncates to 619.
// The half guards that truncation against a fractional scale.
int ConvertLogToPhys(float* x0, float* x1, float* y0, float* y1, const DispCrtcInfo* t, const HWL_RECT* r) {
  const float s = t->encoder_scale;
  *x0 = static_cast<float>(r->left) * s + static_cast<float>(t->h_active_start);
  *y0 = static_cast<float>(static_cast<uint32_t>(r->top) + t->v_active_start);
  // A start beyond the active area is an error, while an end beyond it is only clipped below. A
  // start exactly on the last active pixel or line is still accepted. The start outputs have
  // already been written when this fails.
  if (*x0 > static_cast<float>(t->h_active_end) || *y0 > static_cast<float>(t->v_active_end)) {
    Hwl_DebugPrint(kModule, kFailure, "ConvertLogToPhys: invalid starting location (%f, %f) for overlay\n",
                   static_cast<double>(*x0), static_cast<double>(*y0));
    return HWL_OVL_ERROR_BAD_START;
  }
  *x1 = ((*x0 + static_cast<float>(r->width) * s) - s) + 0.5f;
  *y1 = (*y0 + static_cast<float>(r->height)) - 1.0f;
  // The end moves back to the last active pixel and the start stays, so an oversized window
  // shrinks instead of sliding.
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

// Checks the request, decides on pixel doubling, converts to physical units, and then splits:
// video sends one message and returns, graphics may switch the output mode and then programs its
// plane. The conversion comes before any state is changed, so a window that starts off screen
// leaves the plane and the output mode as they were.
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
  // Doubling matters on these two kinds only. For graphics it depends on the window against the
  // source width; for video the current shared flag is followed and never changed.
  if (kind == kDispKind656 || kind == kDispKindDvi) {
    if (Ovl_IsGraphics(name)) {
      const uint32_t w = Ovl_GrPlane(shared, name)->src_full_width;
      if (rect->width < w) {
        // Doubling can make up a factor of two at most. For a 1920 pixel source a window of 960 is
        // accepted, and 959 is refused.
        if (2u * rect->width < w) {
          Hwl_DebugPrint(kModule, kFailure, "OvlSetDstWindow: For DVI/656, source width must be < dest. width\n");
          return HWL_OVL_ERROR_TOO_SMALL;
        }
        doubling = !never_doubles(g.timing.mode_index) && !g.display->state->pixel_doubling;
      }
    } else {
      doubling = shared->pixel_doubling != 0;
    }
    // The conversion below has to use the timing as it will count once doubling is on, so the
    // local copy is adjusted before any coordinate is computed.
    if (doubling) undo_halving(&g.timing, true);
  }
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  r = ConvertLogToPhys(&x0, &x1, &y0, &y1, &g.timing, rect);
  if (r != HWL_OK) return r;
  if (name == 0 || name > kOvlNames) return HWL_ERROR_NOT_SUPPORTED;
  const float s = g.timing.encoder_scale;

  if (Ovl_IsVideo(name)) {
    // A new window cancels any earlier H/V position: the engine's residual goes to zero, and the
    // stored position follows only if that message succeeds. A failure here does not stop the
    // window message.
    const uint32_t zero[2] = {0, 0};
    if (OvlHki_Send(handle, name, OVL_HKI_SET_HV_RESIDUAL, 2, zero) == HWL_OK) {
      record->hv_position[0] = 0;
      record->hv_position[1] = 0;
    }
    // Word order is aspect, top, left, height, width, the same order in which OvlGetDstWindow
    // reads the reply. Ends are inclusive, so one line, or one scaled pixel, is added back: 619.5
    // - 221 + 2 = 400.5, sent as 400.
    const uint32_t window[5] = {preserve_aspect & 0xFFFF, trunc16(y0), trunc16(x0), trunc16(y1 - y0 + 1.0f),
                                trunc16(x1 - x0 + s)};
    return OvlHki_Send(handle, name, OVL_HKI_SET_DST_WINDOW, 5, window);
  }

  // The output mode is set again only when the doubling state really changes, so moving a window
  // within the same state does not disturb the display. The current request is read first and
  // handed back with the same mode index, leaving doubling as the changed argument. The shared
  // flag is updated before the overlay modes are refreshed.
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
  // The plane keeps inclusive edges, from which OvlGetDstWindow rebuilds the rectangle, while the
  // state for the registers takes right and bottom one past the end. An inclusive right edge of
  // 619 is therefore stored as 619 in the plane and 620 in the state. Changing one form means
  // changing the other.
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
  // Only the first graphics overlay records whether the mode kind lies below the HD kinds; the
  // other leaves this field alone.
  if (name == HWL_OVL_GR0) plane->low_mode_kind = kind < kDispKindHd ? 1 : 0;
  plane->handle = handle;
  // The write takes the RegFields inside the state that the calculation was just given, so these
  // two calls must stay in this order and come after all the state assignments.
  CalcGraphicsRegFields(handle, &st, 0);
  WriteGraphicsRegFields(handle, &st.RegFields, 0);
  return HWL_OK;
}

// Inverse of OvlSetDstWindow. Graphics is answered from the edges kept in the plane without a
// message; video is asked from the engine. Both results are divided by the same horizontal scale
// that the set call used.
int OvlGetDstWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, HWL_RECT* rect,
                    uint32_t* preserve_aspect) {
  if (!shared || !record || !rect || !preserve_aspect) return HWL_ERROR_NULL_POINTER;
  Geometry g;
  int r = select(handle, shared, record, "OvlGetDstWindow: Must connect first\n", false, &g);
  if (r != HWL_OK) return r;
  // Matches the adjustment made when the window was set. Without it a doubled window would be read
  // back with the wrong start and twice its width.
  if (shared->pixel_doubling == 1) undo_halving(&g.timing, false);
  const uint32_t name = g.name;
  if (name == 0 || name > kOvlNames) return HWL_ERROR_NOT_SUPPORTED;
  const float s = g.timing.encoder_scale;
  if (Ovl_IsGraphics(name)) {
    const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    const uint32_t sx = plane->dst_left, ex = plane->dst_right, sy = plane->dst_top, ey = plane->dst_bottom;
    // Undoes the conversion with inclusive edges. For edges 221 and 619, active start 201 and
    // scale 2, left is 20 / 2 = 10 and width is (398 + 2) / 2 = 200.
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
  // Adding one half before truncation rounds to the nearest logical pixel, so a fractional scale
  // does not lose a pixel on the way back.
  rect->left =
      static_cast<uint16_t>(static_cast<uint32_t>(static_cast<double>(static_cast<float>(reply[2]) / s) + 0.5));
  rect->width =
      static_cast<uint16_t>(static_cast<uint32_t>(static_cast<double>(static_cast<float>(reply[4]) / s) + 0.5));
  rect->top = static_cast<uint16_t>(reply[1]);
  rect->height = static_cast<uint16_t>(reply[3]);
  *preserve_aspect = reply[0];
  return HWL_OK;
}

// ---- Crop windows --------------------------------------------------------------------------------------

namespace {

// Message numbers for the overlay engine. The crop and fraction messages come in set and get
// pairs, and the payload layouts are fixed by the arrays built in the functions below.
constexpr uint32_t OVL_HKI_SET_CROP_WINDOW = 8;
constexpr uint32_t OVL_HKI_GET_CROP_WINDOW = 9;
constexpr uint32_t OVL_HKI_SET_FRACTION_CROP = 38;
constexpr uint32_t OVL_HKI_GET_FRACTION_CROP = 39;
constexpr uint32_t OVL_HKI_SET_POSITION_OFFSET = 65;
constexpr uint32_t OVL_HKI_SET_OVERSCAN_CROP_PARAM = 79;
constexpr uint32_t OVL_HKI_GET_OVERSCAN_CROP_PARAM = 80;
constexpr uint32_t kAnamorphicOption = 1u << 17;
// Largest leftover, in either direction, that SetHVPosition will hand to the engine as a residual.
constexpr int32_t kMaxResidual = 150;

// Reads a 16-bit field as signed, so 0xFFF0 becomes -16. The crop code uses it to spot a window
// top above the screen.
int32_t s16(uint16_t v) { return static_cast<int16_t>(v); }

}  // namespace

// Crops an overlay in logical pixels, or in sixteenths of a pixel for the fixed point type. The
// request is saved, required to overlap the destination window and clipped to it. Video then gets
// it as a message; graphics turns it into a new fetch address and source size.
int OvlSetCropWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t type,
                     const HWL_RECT* rect) {
  if (!shared || !record || !rect) return HWL_ERROR_NULL_POINTER;
  Geometry g;
  int r = select(handle, shared, record, "OvlSetDstWindow: Must connect first\n", true, &g);
  if (r != HWL_OK) return r;
  const bool fixed = type == HWL_OVL_CROP_SRC_FIXED_PT;
  // The float copies are always whole pixels and serve the comparisons with the window; a fixed
  // point left of 40 is 2.5 here. The integers used for clipping further down stay in the units of
  // the request.
  const float unit = fixed ? 0.0625f : 1.0f;
  const float top = static_cast<float>(rect->top) * unit, left = static_cast<float>(rect->left) * unit;
  const float height = static_cast<float>(rect->height) * unit, width = static_cast<float>(rect->width) * unit;
  if (rect->width == 0 || rect->height == 0) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetCropWindow: Invalid window size\n");
    return HWL_OVL_ERROR_TOO_SMALL;
  }
  // What the caller asked for is kept before clipping, because pan and position start from it.
  // Fixed point values are saved as whole pixels, so 40 is stored as 2.
  if (type == HWL_OVL_CROP_SRC) record->saved_src_crop = *rect;
  if (fixed) {
    record->saved_src_crop = {static_cast<uint16_t>(rect->top >> 4), static_cast<uint16_t>(rect->left >> 4),
                              static_cast<uint16_t>(rect->height >> 4), static_cast<uint16_t>(rect->width >> 4)};
  }
  if (type == HWL_OVL_CROP_DST) record->saved_dst_crop = *rect;
  HWL_RECT d{};
  uint32_t aspect = 0;
  r = OvlGetDstWindow(handle, shared, record, &d, &aspect);
  if (r != HWL_OK) return r;
  const int32_t dtop = s16(d.top) < 0 ? 0 : d.top;
  const int32_t dleft = d.left, dw = d.width, dh = d.height;
  // Refuses a crop that misses the window entirely. For a window at 100 with width 200 the last
  // pixel is 299, so a crop starting at 299 passes and one at 300 does not.
  if (dleft + dw - 1 < left || dtop + dh - 1 < top || (static_cast<double>(left) + width) - 1.0 < dleft ||
      (static_cast<double>(top) + height) - 1.0 < dtop) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetCropWindow: invalid starting location (%d, %d) for crop\n", rect->left,
                   rect->top);
    return HWL_OVL_ERROR_BAD_START;
  }
  // Window edges are brought to the units of the request, since the values being clipped may be
  // sixteenths.
  const int32_t scale = fixed ? 16 : 1;
  int32_t nl = rect->left, nw = rect->width, nt = rect->top, nh = rect->height;
  if (dleft > left) {
    Hwl_DebugPrint(kModule, kWarning, "OvlSetCropWindow: horizontal start (%d) is out of range\n", rect->left);
    Hwl_DebugPrint(kModule, kWarning, "                  will be clipped by %d logical pixels\n", dleft - rect->left);
    // The start moves to the window edge and the size loses the same amount, which keeps the far
    // end in place. With the window at 100, a crop at 90 with width 50 becomes 100 with width 40.
    nl = dleft * scale;
    nw = rect->width - (nl - rect->left);
  }
  if (dtop > top) {
    Hwl_DebugPrint(kModule, kWarning, "OvlSetCropWindow: vertical start (%d) is out of range\n", rect->top);
    Hwl_DebugPrint(kModule, kWarning, "                  will be clipped by %d logical pixels\n", dtop - rect->top);
    nt = dtop * scale;
    nh = rect->height - (nt - rect->top);
  }
  // The ends are tested with the start already clipped, so only what still sticks out on the far
  // side is cut.
  const int32_t ex = (dleft + dw) * scale;
  if (ex < nl + nw) {
    Hwl_DebugPrint(kModule, kWarning, "OvlSetCropWindow: horizontal ending (%d) is out of range\n", nl + nw - 1);
    Hwl_DebugPrint(kModule, kWarning, "                  will be clipped by %d logical pixels\n", nl + nw - ex);
    nw = ex - nl;
  }
  const int32_t ey = (dtop + dh) * scale;
  if (ey < nt + nh) {
    Hwl_DebugPrint(kModule, kWarning, "OvlSetCropWindow: vertical ending (%d) is out of range\n", nt + nh - 1);
    Hwl_DebugPrint(kModule, kWarning, "                  will be clipped by %d logical pixels\n", nt + nh - ey);
    nh = ey - nt;
  }
  DispCrtcInfo t = g.timing;
  if (shared->pixel_doubling == 1) undo_halving(&t, false);
  const uint32_t name = g.name;
  if (name == 0 || name > kOvlNames) return HWL_ERROR_NOT_SUPPORTED;
  const float s = t.encoder_scale;
  if (Ovl_IsVideo(name)) {
    // Only horizontal values are scaled to physical pixels. The type travels as the first word,
    // and for the fixed point type the numbers remain in sixteenths.
    const uint32_t crop[5] = {type, static_cast<uint32_t>(nt), static_cast<uint32_t>(static_cast<float>(nl) * s),
                              static_cast<uint32_t>(nh), static_cast<uint32_t>(static_cast<float>(nw) * s)};
    return OvlHki_Send(handle, name, OVL_HKI_SET_CROP_WINDOW, 5, crop);
  }
  // The graphics plane fetches the part of its source under the crop.
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  GrPlaneState& st = plane->state;
  const uint32_t W = plane->src_full_width, H = plane->src_full_height;
  const uint32_t unl = static_cast<uint32_t>(nl), unw = static_cast<uint32_t>(nw);
  const uint32_t unt = static_cast<uint32_t>(nt), unh = static_cast<uint32_t>(nh);
  // Maps window pixels to source pixels through 16.16 ratios. With a source width of 1280 and a
  // window of 640 the ratio is 131072, so a crop 100 pixels in starts at source pixel 200, and a
  // crop 320 wide takes 640 source pixels. Each division truncates, and the multiplications must
  // stay within 32 bits.
  const uint32_t h = ((unl - static_cast<uint32_t>(dleft)) * ((W * 65536u) / static_cast<uint32_t>(dw))) / 65536u;
  const uint32_t w = (W * ((unw * 65536u) / static_cast<uint32_t>(dw))) / 65536u;
  const uint32_t v = ((unt - static_cast<uint32_t>(dtop)) * ((H * 65536u) / static_cast<uint32_t>(dh))) / 65536u;
  const uint32_t hh = (H * ((unh * 65536u) / static_cast<uint32_t>(dh))) / 65536u;
  const uint32_t bpp = st.PixelFormat <= 1 ? 4 : 2;
  // Moves the fetch start by whole pixels and lines. Formats 0 and 1 take four bytes a pixel, the
  // others two.
  uint32_t address = plane->src_base + bpp * h + st.Pitch * v;
  // If the crop ends short of the source's right edge, the address is rounded up to 128 bytes; an
  // offset of 800 from an aligned base becomes 896. Otherwise it stays exact. The first test keeps
  // h + w from wrapping.
  if (h <= 0xFFFFFFFFu - w && h + w < W) address = (address + 127u) & ~127u;
  st.FetchStart = address;
  st.SrcWidth = w;
  st.SrcHeight = hh;
  // A destination crop also moves the visible rectangle in the register state. The plane's own dst
  // edges are left alone, so OvlGetDstWindow still reports the full window and a later crop is
  // clipped against that.
  if (type == HWL_OVL_CROP_DST) {
    const uint32_t x =
        static_cast<uint32_t>(static_cast<float>(nl) * s + static_cast<float>(t.h_active_start)) & 0xFFFF;
    const uint32_t y = (unt + t.v_active_start) & 0xFFFF;
    st.DstLeft = x;
    st.DstTop = y;
    st.DstRight =
        static_cast<uint32_t>(static_cast<double>(static_cast<float>(x) + static_cast<float>(nw) * s - s) + 0.5) &
        0xFFFF;
    st.DstBottom = (y + unh - 1) & 0xFFFF;
  }
  plane->handle = handle;
  CalcGraphicsRegFields(handle, &st, 0);
  WriteGraphicsRegFields(handle, &st.RegFields, 0);
  return HWL_OK;
}

// Reads a crop back for video overlays only; the type goes in the request to select which one.
// Graphics gets a different error from an unknown name, so callers can tell the two apart.
int OvlGetCropWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t type,
                     HWL_RECT* rect) {
  if (!shared || !record || !rect) return HWL_ERROR_NULL_POINTER;
  Geometry g;
  int r = select(handle, shared, record, "OvlGetCropWindow: Must connect first\n", false, &g);
  if (r != HWL_OK) return r;
  if (Ovl_IsGraphics(g.name)) return HWL_ERROR_NOT_IN_MODE;
  if (!Ovl_IsVideo(g.name)) return HWL_ERROR_NOT_SUPPORTED;
  // Same scale that undo_halving would give. The timing need not be adjusted, because no active
  // start enters this calculation.
  const float s = shared->pixel_doubling == 1 ? 2.0f : g.timing.encoder_scale;
  uint32_t reply[5] = {};
  r = OvlHki_SendReceive(handle, g.name, OVL_HKI_GET_CROP_WINDOW, type & 0xFF, nullptr, 5, reply);
  if (r != HWL_OK) return r;
  rect->top = static_cast<uint16_t>(reply[1]);
  rect->left = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<float>(reply[2]) / s));
  rect->height = static_cast<uint16_t>(reply[3]);
  rect->width = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<float>(reply[4]) / s));
  return HWL_OK;
}

// ---- Pan offset and H/V position -------------------------------------------------------------------------

namespace {

// Names served by the pan and position entries: 0 to go on, else the answer.
int video_only(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t* name) {
  *name = name_of(shared, record);
  if (Ovl_IsGraphics(*name)) return HWL_ERROR_NOT_SUPPORTED;
  if (!Ovl_IsVideo(*name)) return HWL_ERROR_INVALID_NAME;
  return HWL_OK;
}

}  // namespace

// Pans by moving the source crop inside the destination and sends what does not fit as a position
// offset. The crop start is set from the offset, not added to, so each call gives an absolute pan
// and not a step from the last one.
int OvlSetPanOffset(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t h, int32_t v) {
  if (!shared || !record) return HWL_ERROR_NULL_POINTER;
  uint32_t name = 0;
  int r = video_only(shared, record, &name);
  if (r != HWL_OK) return r;
  HWL_RECT d{};
  uint32_t aspect = 0;
  r = OvlGetDstWindow(handle, shared, record, &d, &aspect);
  if (r != HWL_OK) return r;
  HWL_RECT c = record->saved_src_crop;
  // The room for panning is the smaller of the saved destination crop and the window on each axis.
  const int32_t wmax = record->saved_dst_crop.width < d.width ? record->saved_dst_crop.width : d.width;
  const int32_t hmax = record->saved_dst_crop.height < d.height ? record->saved_dst_crop.height : d.height;
  int32_t rh = h, rv = v;
  // The crop can move only if it is narrower than that room. With a crop of 600 and room for 720,
  // an offset of 50 puts left at 50 with nothing over; an offset of 150 stops left at 120 and the
  // remaining 30 go into rh.
  if (c.width < wmax) {
    if (c.width + h >= wmax) {
      c.left = static_cast<uint16_t>(wmax - c.width);
      rh = (wmax - c.width) - h;
    } else if (h < 0) {
      c.left = 0;
      rh = -h;
    } else {
      if (h > 0) c.left = static_cast<uint16_t>(h);
      rh = 0;
    }
  }
  if (c.height < hmax) {
    if (c.height + v >= hmax) {
      c.top = static_cast<uint16_t>(hmax - c.height);
      rv = (hmax - c.height) - v;
    } else if (v < 0) {
      c.top = 0;
      rv = -v;
    } else {
      c.top = static_cast<uint16_t>(v);
      rv = 0;
    }
  }
  // Using the source crop type also makes the moved rectangle the new saved crop. The residual
  // follows only after the crop is accepted, and the pan is recorded only once both have
  // succeeded.
  r = OvlSetCropWindow(handle, shared, record, HWL_OVL_CROP_SRC, &c);
  if (r != HWL_OK) return r;
  const uint32_t residual[2] = {static_cast<uint32_t>(rh), static_cast<uint32_t>(rv)};
  r = OvlHki_Send(handle, name, OVL_HKI_SET_POSITION_OFFSET, 2, residual);
  if (r == HWL_OK) {
    record->pan[0] = h;
    record->pan[1] = v;
  }
  return r;
}

// Moves the picture within a fixed window by shifting the source crop in sixteenths of a pixel.
// Offsets are in window pixels and are converted by the zoom ratio. Once the crop reaches an edge,
// the rest is sent as a residual of limited size.
int SetHVPosition(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t h, int32_t v) {
  if (!shared || !record) return HWL_ERROR_NULL_POINTER;
  uint32_t name = 0;
  int r = video_only(shared, record, &name);
  if (r != HWL_OK) return r;
  uint32_t options = 0;
  r = OvlGetUserOptions(handle, shared, name, &options);
  if (r != HWL_OK) return r;
  if (options & kAnamorphicOption) {
    Hwl_DebugPrint(kModule, kFailure, "SetHVPosition() is not supported with Anamorphic Scaling!!\n");
    return HWL_OK;
  }
  HWL_RECT d{}, k{};
  uint32_t aspect = 0;
  r = OvlGetDstWindow(handle, shared, record, &d, &aspect);
  if (r != HWL_OK) return r;
  r = OvlGetCropWindow(handle, shared, record, HWL_OVL_CROP_DST, &k);
  if (r != HWL_OK) return r;
  // The destination crop must equal the window in position and size, as the range computed below
  // assumes the whole window is showing.
  if (std::memcmp(&k, &d, sizeof d) != 0) {
    Hwl_DebugPrint(kModule, kFailure, "SetHVPosition() is not supported with Destination Cropping!!\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  const HWL_RECT saved = record->saved_src_crop;
  // If no source crop has been saved, the window itself stands in for it, which leaves no room to
  // shift and makes every nonzero offset a residual.
  const HWL_RECT src = saved.width && saved.height ? saved : d;
  int32_t cl = src.left > d.left ? src.left : d.left;
  int32_t ct = src.top > d.top ? src.top : d.top;
  int32_t cw = src.width, ch = src.height;
  if (d.left + d.width < src.left + cw) cw = d.left + d.width - src.left;
  if (d.top + d.height < src.top + ch) ch = d.top + d.height - src.top;
  // A window or crop read back empty has no ratio to divide by.
  if (d.width == 0 || d.height == 0) return HWL_OVL_ERROR_TOO_SMALL;
  // Crop size over window size in 16.16. A crop of 360 in a window of 720 gives 32768, meaning
  // each window pixel is half a source pixel. A ratio of zero is refused because the limits divide
  // by it.
  const int32_t rh_ratio = (cw * 65536) / d.width;
  const int32_t rv_ratio = (ch * 65536) / d.height;
  if (rh_ratio == 0 || rv_ratio == 0) return HWL_OVL_ERROR_TOO_SMALL;
  // Limits are the free space on each side expressed in window pixels. With the window at 0, width
  // 720, and a crop at 180 of width 360, 180 source pixels are free on both sides, so the range is
  // -360 to 360.
  const int32_t hmax = ((d.left + d.width - (cl + cw)) * 65536) / rh_ratio;
  const int32_t hmin = -(((cl - d.left) * 65536) / rh_ratio);
  const int32_t vmax = ((d.top + d.height - (ct + ch)) * 65536) / rv_ratio;
  const int32_t vmin = -(((ct - d.top) * 65536) / rv_ratio);

  int result = HWL_OK;
  // Resolves one axis. Inside the limits the start moves: 180 * 16 + 100 * 32768 / 4096 = 3680, or
  // pixel 230, for an offset of 100. At a limit or up to half a window beyond it, the crop is
  // pinned to the edge and the excess becomes the residual, so 400 against a limit of 360 leaves
  // 40. Further out, the shared result turns into a range error.
  auto place = [&](int32_t p, int32_t lo, int32_t hi, int32_t span, int32_t start, int32_t length, int32_t ratio,
                   int32_t window_start, int32_t* out, int32_t* residual) {
    *residual = 0;
    if (lo < p && p < hi) {
      *out = start * 16 + (p * ratio) / 4096;
    } else if (hi <= p && p < hi + span / 2) {
      *out = (window_start + span - length) * 16;
      *residual = p - hi;
    } else if (lo - span / 2 < p && p <= lo) {
      *out = window_start * 16;
      *residual = p - lo;
    } else {
      *out = start * 16;
      result = HWL_ERROR_OUT_OF_RANGE;
    }
  };
  int32_t nl = 0, nt = 0, rh = 0, rv = 0;
  place(h, hmin, hmax, d.width, cl, cw, rh_ratio, d.left, &nl, &rh);
  place(v, vmin, vmax, d.height, ct, ch, rv_ratio, d.top, &nt, &rv);
  // Both axes are checked before anything is sent, so an offset out of range on one axis leaves
  // the other unmoved too.
  if (rh < -kMaxResidual || rh > kMaxResidual || rv < -kMaxResidual || rv > kMaxResidual) return HWL_ERROR_OUT_OF_RANGE;
  if (result != HWL_OK) return result;
  const HWL_RECT n{static_cast<uint16_t>(nt), static_cast<uint16_t>(nl), static_cast<uint16_t>(ch * 16),
                   static_cast<uint16_t>(cw * 16)};
  r = OvlSetCropWindow(handle, shared, record, HWL_OVL_CROP_SRC_FIXED_PT, &n);
  if (r != HWL_OK) return r;
  // The fixed point crop has just replaced the saved one with its shifted, truncated form. Putting
  // the original back lets the next position be measured from the same base, so offsets do not add
  // up.
  record->saved_src_crop = saved;
  const uint32_t residual[2] = {static_cast<uint32_t>(rh), static_cast<uint32_t>(rv)};
  r = OvlHki_Send(handle, name, OVL_HKI_SET_HV_RESIDUAL, 2, residual);
  if (r == HWL_OK) {
    record->hv_position[0] = h;
    record->hv_position[1] = v;
  }
  return r;
}

// Answers from the record with the offsets of the last pan that went through in full; the engine
// is not asked.
int OvlGetPanOffset(HWL_HANDLE, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t* h, int32_t* v) {
  if (!shared || !record || !h || !v) return HWL_ERROR_NULL_POINTER;
  const uint32_t name = name_of(shared, record);
  if (Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (Ovl_IsVideo(name)) {
    *h = record->pan[0];
    *v = record->pan[1];
  }
  return HWL_OK;
}

// Reports the stored position, which SetHVPosition updates on success and OvlSetDstWindow returns
// to zero along with the engine's residual.
int OvlGetHVPosition(HWL_HANDLE, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t* h, int32_t* v) {
  if (!shared || !record || !h || !v) return HWL_ERROR_NULL_POINTER;
  const uint32_t name = name_of(shared, record);
  if (Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (Ovl_IsVideo(name)) {
    *h = record->hv_position[0];
    *v = record->hv_position[1];
  }
  return HWL_OK;
}

// ---- Overscan and fraction crop ----------------------------------------------------------------------------

int OvlSetOverscanCropParams(HWL_HANDLE handle, OvlSharedRecord* record, const uint32_t* params) {
  // Only the two scaler overlays take these parameters. The caller must supply four words, which
  // are passed on unchanged, and the name comes from the record itself, so no shared block is
  // needed.
  if (!record || !params) return HWL_ERROR_NULL_POINTER;
  if (record->name != HWL_OVL_V0SCALE && record->name != HWL_OVL_V1SCALE) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_Send(handle, record->name, OVL_HKI_SET_OVERSCAN_CROP_PARAM, 4, params);
}

// The caller's array must have room for four words, since the reply is received straight into it.
int OvlGetOverscanCropParams(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t* params) {
  if (!record || !params) return HWL_ERROR_NULL_POINTER;
  if (record->name != HWL_OVL_V0SCALE && record->name != HWL_OVL_V1SCALE) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_SendReceive(handle, record->name, OVL_HKI_GET_OVERSCAN_CROP_PARAM, 0, nullptr, 4, params);
}

int OvlSetFractionCrop(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t percentage, uint32_t enable) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsVideo(record->name)) return HWL_ERROR_NOT_SUPPORTED;
  // One word carries both values: the percentage in the low 8 bits and the enable flag in bit 15.
  // Enabled at 20 percent gives 0x8014.
  const uint32_t word = (percentage & 0xFF) | (enable ? 0x8000u : 0u);
  return OvlHki_Send(handle, record->name, OVL_HKI_SET_FRACTION_CROP, 1, &word);
}

int OvlGetFractionCrop(HWL_HANDLE handle, OvlSharedRecord* record, uint8_t* percentage, uint32_t* enable) {
  if (!record || !percentage || !enable) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsVideo(record->name)) return HWL_ERROR_NOT_SUPPORTED;
  uint32_t word = 0;
  // Unpacks the word layout used by OvlSetFractionCrop, so 0x8014 yields 20 and 1. The outputs are
  // written only after the engine has answered.
  const int r = OvlHki_SendReceive(handle, record->name, OVL_HKI_GET_FRACTION_CROP, 0, nullptr, 1, &word);
  if (r != HWL_OK) return r;
  *percentage = static_cast<uint8_t>(word & 0xFF);
  *enable = (word >> 15) & 1;
  return HWL_OK;
}
