// The display's connections: image-correction instances, overlays and a
// capture instance record themselves in the display's shared state, which
// sets up what each needs (the colour converter of an image-correction
// instance, an overlay's default converter, the capture source of VBI
// pass-through); the small routing routines the overlay and image
// correction call; and the background colour and black level, which reach
// every connected image-correction instance.
//
// Connections are made by the stream manager's graph building on one
// thread; the masks change without the display mutex.
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

using namespace dispio;

namespace {

constexpr uint32_t kIcItemBackground = 0x10;
constexpr uint32_t kIcItemBlackLevel = 0x800;

// Every mask test and update in this file first passes an instance number through here or uses a
// fixed small one; overlay_mask is a 32-bit word, so number 32 has no bit.
bool valid_bit(uint32_t n) { return n < 32; }

// Every connected image-correction instance gets the item: the result of
// the last write, else `otherwise`.
int reach_ics(DispInstance* instance, uint32_t item, uint32_t colour, double level, int otherwise) {
  // `otherwise` survives only when neither instance 1 nor 2 is in ic_mask[1]; with both connected,
  // the result for 2 replaces that for 1.
  int r = otherwise;
  for (uint32_t n = 1; n <= 2; ++n) {
    // The mask counts instances from 1 and the call from 0, so the bit of instance 2 sends index
    // 1.
    if (instance->state->ic_mask[1] & bit(n)) r = Disp_SetIcPictureItem(instance->context, n - 1, item, colour, level);
  }
  return r;
}

}  // namespace

int Disp_connect(HWL_HANDLE display, uint32_t component, HWL_HANDLE party) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  // A mode has to be set before any party connects, the capture included. Disp_disconnect has no
  // such test, so a party can still leave at mode index 0.
  if (st->mode_index == 0) return HWL_DISP_ERROR_NOT_IN_MODE;
  uint32_t n = 0;
  switch (component) {
    case HWL_IC: {
      int r = Ic_GetInstanceName(party, &n);
      if (r != HWL_OK) return r;
      if (!valid_bit(n)) return HWL_ERROR_BAD_PARAMETER;
      // The duplicate test comes before any write, so a second connect of the same instance
      // changes neither the masks nor the converter.
      if (st->ic_mask[0] & bit(n)) return HWL_ERROR_STILL_CONNECTED;
      st->ic_mask[0] |= bit(n);
      st->ic_mask[1] |= bit(n);
      // The instance also takes an overlay bit: 3 for instance 1, 4 for any other.
      // HwlDisp_SetBackgroundColourEx relies on these bits, and an overlay numbered 3 gets
      // HWL_ERROR_STILL_CONNECTED once instance 1 has joined.
      st->overlay_mask |= n == 1 ? bit(3) : bit(4);
      r = Ic_SetColCon(instance->context, n, st->mode_index, st->output_format);
      // Mode 142 selects destination space 1 and mode 141 space 2. In these two modes the caller
      // gets the result of this second call.
      if (st->mode_index == 141 || st->mode_index == 142) {
        r = Ic_SetDestinationSpace(instance->context, n, st->mode_index == 142 ? 1 : 2);
      }
      return r;
    }
    case HWL_OVL: {
      const int r = Ovl_GetInstanceName(party, &n);
      if (r != HWL_OK) return r;
      if (!valid_bit(n)) return HWL_ERROR_BAD_PARAMETER;
      if (st->overlay_mask & bit(n)) return HWL_ERROR_STILL_CONNECTED;
      st->overlay_mask |= bit(n);
      // Only a message: an overlay other than 1 or 2 still goes on to be connected.
      if (n != 1 && n != 2) {
        Hwl_DebugPrint(HWL_DISP, 4,
                       "WARNING Disp_connect: Image Control needs to be connected to have Color Convertor "
                       "functionnality \n");
      }
      // The overlay's bit is already in the mask when these two run, and the answer is HWL_OK
      // whatever they return.
      Disp_ApplyColourConversion(instance, 7);
      Disp_SelectDefaultConverter(instance, n);
      return HWL_OK;  // what the overlay-connection hook answers
    }
    case HWL_VC:
      // Both 0 and all ones count as a free capture slot.
      if (st->capture != 0 && st->capture != 0xFFFFFFFFu) return HWL_ERROR_STILL_CONNECTED;
      // The low 32 bits of the handle are kept; Disp_disconnect cuts its argument the same way
      // before comparing.
      st->capture = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(party));
      return HWL_OK;
    default: return HWL_ERROR_BAD_ARGUMENT;
  }
}

int Disp_disconnect(HWL_HANDLE display, uint32_t component, HWL_HANDLE party) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  uint32_t n = 0;
  switch (component) {
    case HWL_IC: {
      const int r = Ic_GetInstanceName(party, &n);
      if (r != HWL_OK) return r;
      if (!valid_bit(n) || !(st->ic_mask[0] & bit(n))) return HWL_ERROR_NOT_CONNECTED;
      // Mirrors the mapping in Disp_connect, so the borrowed overlay bit is released together with
      // both image-correction bits.
      st->overlay_mask &= ~(n == 1 ? bit(3) : bit(4));
      st->ic_mask[0] &= ~bit(n);
      st->ic_mask[1] &= ~bit(n);
      return HWL_OK;
    }
    case HWL_OVL: {
      const int r = Ovl_GetInstanceName(party, &n);
      if (r != HWL_OK) return r;
      if (!valid_bit(n) || !(st->overlay_mask & bit(n))) return HWL_ERROR_NOT_CONNECTED;
      st->overlay_mask &= ~bit(n);
      return HWL_OK;
    }
    case HWL_VC:
      if (st->capture != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(party))) return HWL_ERROR_INVALID_HANDLE;
      // The capture stays recorded until VBI pass-through has stopped, so stop that first and
      // disconnect afterwards.
      if (st->vbi_pass_state != 0) return HWL_ERROR_STILL_STREAMING;
      st->capture = 0;
      return HWL_OK;
    default: return HWL_ERROR_BAD_ARGUMENT;
  }
}

int Disp_SetOverlayConnected(HWL_HANDLE display, uint32_t overlay, uint32_t set) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!valid_bit(overlay)) return HWL_ERROR_BAD_PARAMETER;
  uint32_t& mask_word = instance->state->overlay_mask;
  // Only the value 1 connects; any other value disconnects. This changes the mask bit alone,
  // without the converter work that Disp_connect does for an overlay.
  if (set == 1) {
    if (mask_word & bit(overlay)) return HWL_ERROR_STILL_CONNECTED;
    mask_word |= bit(overlay);
  } else {
    if (!(mask_word & bit(overlay))) return HWL_ERROR_NOT_CONNECTED;
    mask_word &= ~bit(overlay);
  }
  return HWL_OK;
}

int Disp_AttachOverlay(HWL_HANDLE display, uint32_t overlay) { return Disp_RouteOverlayPlane(display, overlay); }

int Disp_AttachOverlayByIndex(HwlProcessContext* context, uint32_t display, uint32_t overlay) {
  if (!context) return HWL_ERROR_INVALID_HANDLE;
  if (display != 1 && display != 2) return HWL_ERROR_NOT_SUPPORTED;
  // Displays count from 1 here and the instance array from 0: display 2 is instance[1], whose
  // address serves as the handle.
  return Disp_AttachOverlay(&Disp_ProcessData(context)->instance[display - 1], overlay);
}

int Disp_ApplyOverlayEnable(HWL_HANDLE display, uint32_t overlay) { return Disp_CopyOverlayEnable(display, overlay); }

int Disp_GetTiming(HWL_HANDLE display, DispCrtcInfo* info) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!info) return HWL_ERROR_NULL_POINTER;
  return Disp_ReadTiming(instance, info);
}

int Disp_SetBackgroundColour(DispInstance* instance, uint32_t colour, uint32_t overlay, uint32_t only_this_overlay) {
  if (!instance || !instance->state) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  // The top byte is dropped, so 0xFF102030 is stored as 0x102030.
  st->background_colour = colour & 0xFFFFFF;
  st->background_overlay = overlay;
  // Holds only for the rebuild on the next line and is cleared straight after, so later rebuilds
  // do not see the restriction.
  st->background_once = only_this_overlay;
  const int rebuilt = Disp_ApplyColourConversion(instance, 7);
  st->background_once = 0;
  // The rebuild's result is returned only if no image-correction instance is connected.
  return reach_ics(instance, kIcItemBackground, st->background_colour, 0.0, rebuilt);
}

int Disp_SetBlackLevel(HWL_HANDLE display, int32_t level) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (level < -180 || level > 180) return HWL_ERROR_OUT_OF_RANGE;
  // The level is stored before the rebuild, then sent as a double to the connected instances. A
  // refused level leaves the old one in place.
  instance->state->black_level = level;
  const int rebuilt = Disp_ApplyColourConversion(instance, 7);
  return reach_ics(instance, kIcItemBlackLevel, 0, static_cast<double>(level), rebuilt);
}

int Disp_GetBlackLevel(HWL_HANDLE display, int32_t* level) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!level) return HWL_ERROR_NULL_POINTER;
  *level = instance->state->black_level;
  return HWL_OK;
}
