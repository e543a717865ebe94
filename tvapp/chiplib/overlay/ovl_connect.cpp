// Overlay connections: the output to a display or behind an
// image-correction instance with the chip's routing rules, the input from
// the video decoder or capture, the binding and swap of the two video
// scalers, the display's timing after each mode change, and the overlay's
// side of colour conversion and background colour.
#include <optional>

#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kWarning = 4;
// Added to a zero-based index in the messages that undo a connection, so the engine still learns
// which one is meant: display 1 goes out as 0 on connecting and as 16 on disconnecting.
constexpr uint32_t kDisconnectFlag = 16;

// Loopback words are 32 bits wide, so a handle survives the trip through word_of and handle_of
// only while its pointer value fits in 32 bits.
uint32_t word_of(HWL_HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HWL_HANDLE handle_of(uint32_t w) { return reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(w)); }

// The output connection: the shared record's words, or a loopback's own. A
// loopback handle's words are its process's copy of the loopback record; they
// go into the shared loopback record as well (its address in word 18), which
// the window operations read.
class Output {
 public:
  // The choice between record and loopback is made once here; a null lb_ means the shared record
  // in every accessor below.
  Output(OvlSharedRecord* record, HWL_HANDLE loopback)
      : record_(record), lb_(loopback ? Ovl_LoopbackWords(loopback) : nullptr) {}
  int32_t ic_index() const { return lb_ ? static_cast<int32_t>(lb_[3]) : record_->ic_index; }
  uint32_t component() const { return lb_ ? lb_[kLbOutComponent] : record_->out_component; }
  HWL_HANDLE handle() const { return lb_ ? handle_of(lb_[5]) : record_->out_handle; }
  uint32_t connected() const { return lb_ ? lb_[kLbOutConnected] : record_->out_connected; }
  uint32_t slot() const { return lb_ ? lb_[7] : record_->display_slot; }
  void set_ic_index(int32_t v) { lb_ ? put(3, static_cast<uint32_t>(v)) : void(record_->ic_index = v); }
  // The four values describe one connection and are replaced together. HwlOvl_Connect and
  // HwlOvl_Disconnect call this with both overlay locks held.
  void set(uint32_t component, HWL_HANDLE handle, uint32_t connected, uint32_t slot) {
    if (lb_) {
      put(kLbOutComponent, component);
      put(5, word_of(handle));
      put(kLbOutConnected, connected);
      put(7, slot);
    } else {
      record_->out_component = component;
      record_->out_handle = handle;
      record_->out_connected = connected;
      record_->display_slot = slot;
    }
  }
  void set_slot(uint32_t slot) { lb_ ? put(7, slot) : void(record_->display_slot = slot); }
  void set_ic_display(HWL_HANDLE display) { lb_ ? put(8, word_of(display)) : void(record_->ic_display = display); }

 private:
  void put(uint32_t word, uint32_t value) {
    lb_[word] = value;
    // Word 18 may be 0, when there is no shared loopback record to follow; then only the process's
    // copy changes. Writing lb_ directly would leave the window operations with the old value.
    if (auto* shared = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(lb_[18]))) shared[word] = value;
  }
  OvlSharedRecord* record_;
  uint32_t* lb_;
};

// Both overlay mutexes, the process overlay mutex first.
struct BothLocks {
  VyrCoreMutexGuard process;
  VyrCoreMutexGuard instance;
  // The order must be the same wherever both are needed, or two threads could each hold one mutex
  // and wait for the other. Members are destroyed in reverse, so the instance guard goes first.
  BothLocks(OvlProcessData* pd, OvlInstance* in) {
    process.take(pd->mutex);
    instance.take(in->mutex);
  }
};

// The display's timing in the slot's copy, halved horizontally while the
// pixel doubling runs.
void store_timing(OvlSharedBlock* shared, uint32_t slot, const DispCrtcInfo* timing) {
  // There are two timing copies. The slot is unsigned, so a display number of 0 minus 1 also ends
  // up here instead of indexing far outside the array.
  if (slot > 1) return;
  DispCrtcInfo& copy = shared->timing[slot];
  // copy_display_timing reads the timing straight into the slot and passes that same address, so
  // there is nothing left to copy.
  if (timing != &copy) copy = *timing;
  // The halving is done in place and leaves no mark, so the slot needs fresh timing before each
  // call: a total of 2200 becomes 1100, and a second pass over it would make it 550.
  if (shared->pixel_doubling) {
    copy.h_total /= 2;
    copy.h_active_start /= 2;
    copy.h_active_end /= 2;
    copy.encoder_scale = 1.0f;
  }
}

int copy_display_timing(OvlSharedBlock* shared, uint32_t slot, HWL_HANDLE display) {
  if (slot > 1) return HWL_ERROR_BAD_PARAMETER;
  const int r = Disp_GetTiming(display, &shared->timing[slot]);
  if (r == HWL_OK) store_timing(shared, slot, &shared->timing[slot]);
  return r;
}

// The process's handle of display slot 0 or 1, when it has that display open.
HWL_HANDLE open_display(HwlProcessContext* context, uint32_t slot) {
  if (slot > 1) return nullptr;
  // The handle is the address of the process's own display instance. No open is counted for it, so
  // it is used right away and not kept.
  DispInstance* d = &Disp_ProcessData(context)->instance[slot];
  return d->open_count > 0 ? d : nullptr;
}

int send_value(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t value) {
  // Without a payload the fourth argument carries the value itself; with one, as in
  // send_set_index, it is the number of payload words.
  return OvlHki_Send(handle, name, id, value, nullptr);
}

int send_set_index(HWL_HANDLE handle, uint32_t name, uint32_t component, uint32_t index, uint32_t bound_source) {
  uint32_t payload = 0;
  // The register layer packs component, index and the bound-source flag into one word. If it
  // refuses the combination, its error is returned and the engine hears nothing.
  const int r = OvlHki_GetSETINDEXPayload(name, component, index, bound_source, &payload);
  if (r != HWL_OK) return r;
  return OvlHki_Send(handle, name, OVL_HKI_SET_INDEX, 1, &payload);
}

uint32_t to_unsigned(float v) {
  // Written as a negated comparison so that NaN is caught along with zero and negative values.
  // Converting a float outside the unsigned range would be undefined, hence the two bounds.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

int refused(const char* text) {
  Hwl_DebugPrint(kModule, kFailure, "%s", text);
  return HWL_ERROR_NOT_ALLOWED;
}

// The routing rules of an overlay on a display; 0 when allowed.
int check_display_route(uint32_t name, uint32_t display, OvlSharedBlock* shared, uint32_t device_word) {
  static const char* kInvalid = "HwlOvl_Connect: Invalid OVL instance -> DISP instance\n";
  static const char* kCross = "HwlOvl_Connect: OV1->D0 and GR1->D1 invalid\n";
  // True for the display called HWL_DISPLAY_0. Graphics overlay 0 and video overlay 0 may go only
  // there and graphics overlay 1 only to the other one, while video overlay 1 may take either as
  // long as the cross route is free.
  const bool d1 = display == HWL_DISPLAY_0;
  switch (name) {
    case HWL_OVL_GR0:
    case HWL_OVL_V0SCALE: return d1 ? HWL_OK : refused(kInvalid);
    case HWL_OVL_GR1:
      if (d1) return refused(kInvalid);
      return shared->cross_routing ? refused(kCross) : HWL_OK;
    case HWL_OVL_V1SCALE: return d1 && shared->cross_routing ? refused(kCross) : HWL_OK;
    default: return !d1 && device_word == 0x14865 ? refused(kInvalid) : HWL_OK;
  }
}

bool drives_cross_route(uint32_t name, uint32_t display) {
  // These two routes exclude each other. Whichever is connected first sets cross_routing, and
  // check_display_route then refuses the other until a disconnect clears it.
  return (name == HWL_OVL_V1SCALE && display == HWL_DISPLAY_0) || (name == HWL_OVL_GR1 && display == HWL_DISPLAY_1);
}

}  // namespace

// ---- The output -----------------------------------------------------------------------------------

int HwlOvl_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party) {
  // Works in three stages: checks on this overlay's state, then the other party's side of the
  // connection, then the records and engine messages under the locks. The other party is asked
  // before anything is recorded here, so its refusal returns with this overlay's output record
  // untouched.
  OvlCall c;
  int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  const uint32_t name = c.name();
  // While a loopback is open on the overlay, the output is managed through the loopback's handle,
  // and the overlay's own handle is turned away.
  if (!c.loopback && c.record->loopback_open) return HWL_OVL_ERROR_LOOPBACK_OPEN;
  Output out(c.record, c.loopback);
  uint32_t* lb = c.loopback ? Ovl_LoopbackWords(c.loopback) : nullptr;

  // Component 0 concerns the input, not the output. The connected flag is dropped first because
  // Ovl_Connect would otherwise answer that the input is still connected; it then records
  // component 0 with index 0 and sends that to the engine.
  if (component == 0) {
    if (lb) {
      lb[kLbInConnected] = 0;
    } else {
      c.record->in_connected = 0;
    }
    return Ovl_Connect(handle, 0, party, 0);
  }
  const bool feeds_overlay = component == HWL_OVL;
  // A loopback keeps its feed into another overlay apart from its output, so the two can be
  // connected at the same time and each is checked against its own flag.
  if (feeds_overlay ? (lb && lb[kLbFeedConnected] == 1) : out.connected() == 1) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Connect: Already connected\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  // Only a loopback feeds an overlay; an overlay's own handle does not.
  if (component != HWL_DISP && component != HWL_IC && !(feeds_overlay && lb)) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Connect: Invalid component\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }

  uint32_t display = 0;
  uint32_t ic_name = 0, ic_connected = 0, ic_display = 0;
  HWL_HANDLE ic_display_handle = nullptr;
  if (component == HWL_DISP) {
    r = Disp_GetDisplayIndex(party, &display);
    if (r != HWL_OK) return r;
    r = check_display_route(name, display, c.shared, c.context->frame->device_id);
    if (r != HWL_OK) return r;
    if (name == HWL_OVL_V1SCALE || name == HWL_OVL_V2SCALE) {
      r = Disp_AttachOverlay(party, name);
      if (r != HWL_OK) return r;
    }
    r = Disp_connect(party, HWL_OVL, handle);
    if (r != HWL_OK) return r;
    // Claimed only after the display has accepted the overlay, so a refused connection does not
    // block the other route.
    if (drives_cross_route(name, display)) c.shared->cross_routing = 1;
  } else if (component == HWL_IC) {
    if (name != HWL_OVL_V0SCALE && name != HWL_OVL_V1SCALE) {
      return refused("HwlOvl_Connect:Video Overlay can only connect to IC\n");
    }
    r = Ic_GetInstanceName(party, &ic_name);
    if (r != HWL_OK) return r;
    // The first image-correction instance belongs to video overlay 0 and the second to video
    // overlay 1, which is why ic_name - 1 can serve below as both the index and the first guess at
    // a slot.
    if (ic_name == HWL_PRI_IC1 && name != HWL_OVL_V0SCALE) {
      return refused("HwlOvl_Connect: HWL_PRI_IC1 can only connect to primary HWL_OVL_V0SCALE.\n");
    }
    if (ic_name == HWL_SEC_IC && name != HWL_OVL_V1SCALE) {
      return refused("HwlOvl_Connect: HWL_SEC_IC can only connect to secondary HWL_OVL_V1SCALE.\n");
    }
    // Tells whether the instance already leads to a display. That decides below between completing
    // the route now and recording only this half until a display is connected.
    r = Ic_GetDispConnectInfo(party, &ic_connected, &ic_display, &ic_display_handle);
    if (r != HWL_OK) return r;
    r = Ic_SetConnect(party, HWL_OVL, name != HWL_OVL_V0SCALE ? 1 : 0, handle, name);
    if (r != HWL_OK) return r;
  }

  // Taken after the display and image-correction calls, not before: the image-correction module
  // holds kIcOverlayOps, whose connect entry takes this same pair of locks.
  BothLocks locks(c.process, c.instance);
  r = HWL_OK;
  if (component == HWL_DISP) {
    // Displays are numbered from 1 and slots from 0, so display 1 uses timing slot 0.
    const uint32_t slot = display - 1;
    out.set(HWL_DISP, party, 1, slot);
    const int copied = copy_display_timing(c.shared, slot, party);
    if (Ovl_IsVideo(name) && copied == HWL_OK) {
      // Video overlay 0 uses bypass 0 and the other video overlays bypass 1. The record keeps this
      // zero-based index, while the engine message and the display get it plus one, so overlay 1
      // is stored as 1 and announced as 2.
      const uint32_t bypass = name == HWL_OVL_V0SCALE ? 0 : 1;
      r = send_value(handle, name, OVL_HKI_SET_DISP_INDEX, slot);
      r = IcByPass_Open(c.context, party, bypass);
      r = send_value(handle, name, OVL_HKI_BYPASS_IC, bypass + 1);
      out.set_ic_index(static_cast<int32_t>(bypass));
      r = Disp_SetOverlayConnected(party, bypass + 1, 1);
    } else {
      r = copied;
    }
    // The plane's format follows the display's output format, so it can be set only after the
    // timing copy above has succeeded.
    if (Ovl_IsGraphics(name) && copied == HWL_OK && slot <= 1) {
      OvlSetPlaneDisplayFormat(c.shared, name, c.shared->timing[slot].output_format);
    }
  } else if (component == HWL_IC) {
    // A provisional slot that pairs each instance with the display of the same number.
    // Ovl_ConnectThroughIc replaces it with the real display when the instance already has one.
    uint32_t slot = ic_name - 1;
    out.set(HWL_IC, party, 1, slot);
    out.set_ic_index(static_cast<int32_t>(ic_name - 1));
    if (HWL_HANDLE d = open_display(c.context, slot)) copy_display_timing(c.shared, slot, d);
    if (ic_connected) {
      r = Ovl_ConnectThroughIc(c.context, name, ic_display, ic_name, handle, ic_display_handle);
    } else {
      // When this process does not have the second display open, video overlay 1 falls back to
      // slot 0 and takes its timing from there if that display is open. HwlOvl_Disconnect later
      // tests for this slot value.
      if (name == HWL_OVL_V1SCALE && !open_display(c.context, slot)) {
        slot = 0;
        out.set_slot(slot);
        if (HWL_HANDLE d = open_display(c.context, 0)) copy_display_timing(c.shared, 0, d);
      }
      r = send_value(handle, name, OVL_HKI_IC_DISP_INDEX, slot);
      r = send_value(handle, name, OVL_HKI_IC_INDEX, ic_name);
    }
  } else {
    lb[kLbFeedComponent] = HWL_OVL;
    lb[kLbFeedHandle] = word_of(party);
    lb[kLbFeedConnected] = 1;
    lb[kLbFeedCleared] = 0;
  }
  return r;
}

int HwlOvl_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party) {
  // The caller must name the connection exactly: it has to exist, then the handle and then the
  // component must match what was recorded. Only after that is the overlay switched off, the other
  // party released and the record cleared.
  OvlCall c;
  int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  const uint32_t name = c.name();
  Output out(c.record, c.loopback);
  uint32_t* lb = c.loopback ? Ovl_LoopbackWords(c.loopback) : nullptr;
  const bool feed = lb && component == HWL_OVL;
  const uint32_t connected = feed ? lb[kLbFeedConnected] : out.connected();
  const HWL_HANDLE connected_handle = feed ? handle_of(lb[kLbFeedHandle]) : out.handle();
  const uint32_t connected_component = feed ? lb[kLbFeedComponent] : out.component();
  if (connected != 1) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Disconnect: Not connected\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (connected_handle != party) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Disconnect: Invalid disconnection handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (connected_component != component) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Disconnect: Invalid disconnection component\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  Hwl_DebugPrint(kModule, kWarning, "HwlOvl_Disconnect: Disabling overlay\n");
  // The picture is stopped while the route still exists, so the overlay is not left running into a
  // display or instance that has let go of it.
  Ovl_EnableOverlay(c.chip, handle, c.shared, name, 0);

  uint32_t display = 0, ic_name = 0;
  if (component == HWL_DISP) {
    r = Disp_GetDisplayIndex(party, &display);
    if (r != HWL_OK) return r;
    r = Disp_disconnect(party, HWL_OVL, handle);
    if (r != HWL_OK) return r;
    if (drives_cross_route(name, display)) c.shared->cross_routing = 0;
  } else if (component == HWL_IC) {
    r = Ic_GetInstanceName(party, &ic_name);
    if (r != HWL_OK) return r;
    r = Ic_SetDisconnect(party, HWL_OVL);
    if (r != HWL_OK) return r;
  }

  BothLocks locks(c.process, c.instance);
  r = HWL_OK;
  if (component == HWL_DISP) {
    out.set(0, nullptr, 0, 0);
    if (Ovl_IsVideo(name)) {
      r = send_value(handle, name, OVL_HKI_SET_DISP_INDEX, (display - 1) + kDisconnectFlag);
      r = send_value(handle, name, OVL_HKI_BYPASS_IC, kDisconnectFlag);
      // The index is read before it is reset to -1, because closing the bypass and telling the
      // display both need it. An old value of 1 gives 2, the same number HwlOvl_Connect announced.
      const int32_t old = out.ic_index();
      r = IcByPass_Close(static_cast<uint32_t>(old), c.context);
      out.set_ic_index(-1);
      r = Disp_SetOverlayConnected(party, static_cast<uint32_t>(old + 1), 0);
    }
  } else if (component == HWL_IC) {
    // Has to come before the record is cleared, since clearing also sets the slot to 0 and would
    // make every route look like one to the first display.
    if (name == HWL_OVL_V1SCALE && out.slot() == 0) c.shared->cross_routing = 0;
    r = Ic_SetOvlIndex(c.context, ic_name, name, 0, name != HWL_OVL_V0SCALE ? 1 : 0);
    out.set(0, nullptr, 0, 0);
    out.set_ic_display(nullptr);
    r = send_value(handle, name, OVL_HKI_IC_INDEX, (ic_name - 1) + kDisconnectFlag);
  } else {
    lb[kLbFeedComponent] = 0;
    lb[kLbFeedHandle] = 0;
    lb[kLbFeedConnected] = 0;
    lb[kLbFeedCleared] = 0;
  }
  return r;
}

// ---- The input --------------------------------------------------------------------------------------

int Ovl_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE source, uint32_t index) {
  OvlCall c;
  int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  const uint32_t name = c.name();
  uint32_t* lb = c.loopback ? Ovl_LoopbackWords(c.loopback) : nullptr;
  OvlSharedRecord* bound = nullptr;
  uint32_t bound_source = 0;
  // A bound pair needs to know whether its halves show different sources. The flag is 1 only if
  // the partner is connected and differs in component or index: partner on index 0 and this one on
  // index 1 gives 1, while equal sources or an unconnected partner give 0.
  if (c.record->bound) {
    OvlCall b;
    if (Ovl_GetCall(c.record->bound, &b) == HWL_OK) {
      bound = b.record;
      bound_source = bound->in_connected && (bound->in_component != component || bound->in_index != index) ? 1 : 0;
    }
  }
  const uint32_t connected = lb ? lb[kLbInConnected] : c.record->in_connected;
  // During a swap each overlay receives its new source while the old one is still recorded, so an
  // existing connection is no obstacle then.
  if (connected == 1 && !c.shared->swap_pending) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_Connect: Already connected\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  // A loopback's caller already holds the locks.
  std::optional<BothLocks> locks;
  // The optional lets the locks be taken conditionally and still be held until the function
  // returns.
  if (component != HWL_OVL) locks.emplace(c.process, c.instance);
  if (component != 0 && component != HWL_OVL && component != HWL_VC && component != HWL_VDC) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_Connect: Invalid component\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (lb) {
    lb[kLbInComponent] = component;
    lb[kLbInHandle] = word_of(source);
    lb[kLbInConnected] = 1;
    lb[kLbInIndex] = index;
  } else {
    c.record->in_component = component;
    c.record->in_handle = source;
    c.record->in_connected = 1;
    c.record->in_index = index;
  }
  c.record->bound_source = bound_source;
  if (bound) bound->bound_source = bound_source;
  // While a swap is pending only the records change; Ovl_Swap then sends both overlays' index
  // words together, so the engine never sees a half-finished exchange from here.
  if (!c.shared->swap_pending) r = send_set_index(handle, name, component, index, bound_source);
  return r;
}

int Ovl_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE source) {
  OvlCall c;
  int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  const uint32_t name = c.name();
  uint32_t* lb = c.loopback ? Ovl_LoopbackWords(c.loopback) : nullptr;
  // In a swap the disconnect is a formality: the checks are skipped and the old source stays
  // recorded until Ovl_Connect overwrites it.
  const bool swapping = c.shared->swap_pending != 0;
  if (!swapping) {
    const uint32_t connected = lb ? lb[kLbInConnected] : c.record->in_connected;
    const HWL_HANDLE h = lb ? handle_of(lb[kLbInHandle]) : c.record->in_handle;
    const uint32_t comp = lb ? lb[kLbInComponent] : c.record->in_component;
    if (connected != 1) {
      Hwl_DebugPrint(kModule, kFailure, "Ovl_Disconnect: Not connected\n");
      return HWL_ERROR_NOT_CONNECTED;
    }
    if (h != source) {
      Hwl_DebugPrint(kModule, kFailure, "Ovl_Disconnect: Invalid disconnection handle\n");
      return HWL_ERROR_INVALID_HANDLE;
    }
    if (comp != component) {
      Hwl_DebugPrint(kModule, kFailure, "Ovl_Disconnect: Invalid disconnection component\n");
      return HWL_ERROR_BAD_ARGUMENT;
    }
  }
  std::optional<BothLocks> locks;
  if (component != HWL_OVL) locks.emplace(c.process, c.instance);
  if (swapping) return HWL_OK;
  if (lb) {
    lb[kLbInComponent] = 0;
    lb[kLbInHandle] = 0;
    lb[kLbInConnected] = 0;
    lb[kLbInIndex] = 0;
  } else {
    c.record->in_component = 0;
    c.record->in_handle = nullptr;
    c.record->in_connected = 0;
    c.record->in_index = 0;
  }
  // When video overlay 1 loses its source there is no second source left to differ, so the flag is
  // cleared on both halves before the word below is built from it.
  if (name == HWL_OVL_V1SCALE && c.record->bound && c.record->bound_source) {
    OvlCall b;
    if (Ovl_GetCall(c.record->bound, &b) == HWL_OK) b.record->bound_source = 0;
    c.record->bound_source = 0;
  }
  // Component 0 with index 0 is how the engine is told that the overlay has no source.
  return send_set_index(handle, name, 0, 0, c.record->bound_source);
}

// ---- Binding and swap ---------------------------------------------------------------------------------

int HwlOvl_Bind(HWL_HANDLE handle, HWL_HANDLE second) {
  // With a second handle this binds the two video scalers, given in either order. With null it
  // unbinds, and then the handle must be video overlay 0's and currently bound.
  static const char* kInvalid = "HwlOvl_Bind: Invalid overlay instances to bind\n";
  OvlCall a;
  if (second) {
    OvlCall b;
    if (Ovl_GetCall(handle, &a) != HWL_OK || Ovl_GetCall(second, &b) != HWL_OK ||
        !((a.name() == HWL_OVL_V0SCALE && b.name() == HWL_OVL_V1SCALE) ||
          (a.name() == HWL_OVL_V1SCALE && b.name() == HWL_OVL_V0SCALE))) {
      Hwl_DebugPrint(kModule, kFailure, "%s", kInvalid);
      return HWL_ERROR_BAD_PARAMETER;
    }
    a.record->bound = second;
    b.record->bound = handle;
    const OvlSharedRecord* ra = a.record;
    const OvlSharedRecord* rb = b.record;
    // The same rule as in Ovl_Connect: 1 only when both are connected to different sources. It is
    // worked out here as well because the sources may have been connected before the binding.
    uint32_t flag =
        ra->in_connected && rb->in_connected && (ra->in_component != rb->in_component || ra->in_index != rb->in_index)
            ? 1
            : 0;
    a.record->bound_source = flag;
    b.record->bound_source = flag;
    uint32_t reply = 0;
    return OvlHki_SendReceive(handle, a.name(), OVL_HKI_SERA_BIND, 1, &flag, 1, &reply);
  }
  if (Ovl_GetCall(handle, &a) != HWL_OK || a.name() != HWL_OVL_V0SCALE || !a.record->bound) {
    Hwl_DebugPrint(kModule, kFailure, "%s", kInvalid);
    return HWL_ERROR_BAD_PARAMETER;
  }
  OvlCall b;
  const bool bound_ok = Ovl_GetCall(a.record->bound, &b) == HWL_OK;
  // The loopback of the overlay, or of the bound overlay for a loopback handle.
  const OvlCall& owner = a.loopback && bound_ok ? b : a;
  HWL_HANDLE loopback = owner.instance->shared_loopback ? static_cast<HWL_HANDLE>(owner.instance->loopback) : nullptr;
  uint32_t running = 0;
  // The loopback must be stopped before the pair is taken apart; when it is running the call ends
  // here with the binding unchanged.
  OvlLB_IsEnabled(owner.chip, owner.name(), loopback, &running);
  if (running) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Bind: LB Must be disabled prior to unbinding\n");
    return HWL_ERROR_START_FAILED;
  }
  uint32_t reply = 0;
  const int r = OvlHki_SendReceive(handle, a.name(), OVL_HKI_SERA_UNBIND, 0, nullptr, 1, &reply);
  // Kept because the next line clears the field, while the reset message to the former partner
  // still needs its handle.
  const HWL_HANDLE former = a.record->bound;
  a.record->bound = nullptr;
  a.record->bound_source = 0;
  if (bound_ok) {
    b.record->bound = nullptr;
    b.record->bound_source = 0;
    send_value(former, b.name(), OVL_HKI_RESET, 0);
  }
  return r;
}

int Ovl_IsBinded(HWL_HANDLE handle, HWL_HANDLE* bound) {
  OvlCall c;
  // The answer is 0 even for a null result pointer or a bad handle, and nothing is written then,
  // so the caller has to initialise its variable. Only video overlay 0 reports its partner; asking
  // through video overlay 1 gives null.
  if (!bound || Ovl_GetCall(handle, &c) != HWL_OK) return HWL_OK;
  *bound = c.name() == HWL_OVL_V0SCALE && c.record->bound ? c.record->bound : nullptr;
  return HWL_OK;
}

int Ovl_Swap(HWL_HANDLE first, HWL_HANDLE second, uint32_t phase) {
  // A swap has two phases. Phase 0 raises swap_pending, the caller then disconnects and reconnects
  // both inputs, which changes only the records, and phase 1 sends the result. Phase 1 without
  // phase 0 does nothing.
  OvlCall a, b;
  int r = Ovl_GetCall(first, &a);
  if (r != HWL_OK) return r;
  r = Ovl_GetCall(second, &b);
  if (r != HWL_OK) return r;
  if (!Ovl_IsVideo(a.name()) || !Ovl_IsVideo(b.name())) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_Swap: Graphics overlay handle\n");
    return HWL_OVL_ERROR_WRONG_KIND;
  }
  OvlSharedBlock* shared = a.shared;
  if (phase == 0) {
    shared->swap_pending = 1;
    return HWL_OK;
  }
  if (phase != 1 || !shared->swap_pending) return HWL_OK;
  uint32_t payload[2] = {0, 0};
  // Both words are built before either overlay is paused, so a refused combination returns with
  // the picture still running.
  r = OvlHki_GetSETINDEXPayload(a.name(), a.record->in_component, a.record->in_index, a.record->bound_source,
                                &payload[0]);
  if (r == HWL_OK) {
    r = OvlHki_GetSETINDEXPayload(b.name(), b.record->in_component, b.record->in_index, b.record->bound_source,
                                  &payload[1]);
  }
  if (r != HWL_OK) return r;
  uint32_t mode_a = 0, mode_b = 0;
  HwlOvl_GetOverlayMode(first, &mode_a);
  HwlOvl_GetOverlayMode(second, &mode_b);
  // The overlays keep running only when both report overlay mode 1; in every other case they are
  // switched off around the index change and on again afterwards.
  const bool pause = !(mode_a == 1 && mode_b == 1);
  HWL_HANDLE bound = a.record->bound ? a.record->bound : b.record->bound;
  if (pause) {
    Ovl_EnableOverlay(a.chip, first, shared, a.name(), 0);
    Ovl_EnableOverlay(b.chip, second, shared, b.name(), 0);
    if (bound) Ovl_EnableOverlay(a.chip, bound, shared, HWL_OVL_V1SCALE, 0);
  }
  // One message carries both index words, sent on the first overlay's handle.
  r = OvlHki_Send(first, a.name(), OVL_HKI_SET_INDEX, 2, payload);
  if (pause) {
    Ovl_EnableOverlay(a.chip, first, shared, a.name(), 1);
    Ovl_EnableOverlay(b.chip, second, shared, b.name(), 1);
    if (bound) Ovl_EnableOverlay(a.chip, bound, shared, HWL_OVL_V1SCALE, 1);
  }
  shared->swap_pending = 0;
  return r;
}

// ---- The display's timing -------------------------------------------------------------------------------

int Ovl_SetMode(HwlProcessContext* context, uint32_t name, const DispCrtcInfo* timing, uint32_t reapply) {
  if (!timing) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_SetMode: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (name < 1 || name > kOvlNames) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_SetMode: Invalid name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  OvlSharedBlock* shared = Ovl_FrameShared(context->frame);
  OvlSharedRecord* rec = Ovl_Record(shared, name);
  OvlInstance* in = &Ovl_ProcessData(context)->instance[name - 1];
  // The window is reapplied only for a graphics overlay that this process has open, since the type
  // word marks an open instance and the window calls work on it.
  const bool window = Ovl_IsGraphics(name) && reapply && in->type_word == kOvlTypeWord;
  HWL_RECT rect{};
  uint32_t preserve_aspect = 0;
  // The order matters: the window is read under the old timing, the timing is replaced, and the
  // same rectangle is then set again under the new one. Reading it afterwards would mix an old
  // window with new timing.
  if (window) OvlGetDstWindow(in, shared, rec, &rect, &preserve_aspect);
  store_timing(shared, rec->display_slot, timing);
  if (window) OvlSetDstWindow(in, shared, rec, &rect, preserve_aspect);
  return HWL_OK;
}

int Ovl_ClearPixelDoubling(HwlProcessContext* context) {
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  // Only the flag is dropped. Timing copies that were already halved keep their values until the
  // next store_timing brings full ones.
  Ovl_FrameShared(context->frame)->pixel_doubling = 0;
  return HWL_OK;
}

// ---- Behind image correction --------------------------------------------------------------------------------

int OvlIc_CheckRestriction(HWL_HANDLE handle, uint32_t name, uint32_t display) {
  // More than a check: allowing video overlay 1 onto HWL_DISPLAY_0 also claims the cross route. A
  // second call for the same route is therefore refused until a disconnect releases it.
  OvlCall c;
  const int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "OvlIc_CheckRestriction: PRoblem with OvlHandle\n");
    return r;
  }
  if (name == HWL_OVL_V0SCALE && display == HWL_DISPLAY_1) {
    return refused("OvlIc_CheckRestriction: Invalid OVL instance -> DISP instance\n");
  }
  if (name == HWL_OVL_V1SCALE && display == HWL_DISPLAY_0) {
    if (c.shared->cross_routing) return refused("HwlOvl_Connect: OV1->D0 and GR1->D1 invalid\n");
    c.shared->cross_routing = 1;
  }
  return HWL_OK;
}

int Ovl_ConnectThroughIc(HwlProcessContext* context, uint32_t name, uint32_t display, uint32_t ic_name,
                         HWL_HANDLE handle, HWL_HANDLE display_handle) {
  // Completes the route from overlay through image correction to display. It takes no locks itself
  // because HwlOvl_Connect calls it with both held; callers without them use
  // Ovl_ConnectThroughIcLocked.
  OvlCall c;
  int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  Output out(c.record, c.loopback);
  out.set_ic_display(display_handle);
  // Replaces the slot guessed from the instance's number with the one of the display it really
  // leads to, and the engine gets the same zero-based value below.
  out.set_slot(display - 1);
  if (name == HWL_OVL_V1SCALE) r = Disp_AttachOverlayByIndex(context, display, HWL_OVL_V1SCALE);
  r = Ic_SetOvlIndex(context, ic_name, name, 1, name != HWL_OVL_V0SCALE ? 1 : 0);
  r = send_value(handle, name, OVL_HKI_IC_DISP_INDEX, display - 1);
  r = send_value(handle, name, OVL_HKI_IC_INDEX, ic_name);
  return r;
}

int Ovl_ConnectThroughIcLocked(HwlProcessContext* context, uint32_t name, uint32_t display, uint32_t ic_name,
                               HWL_HANDLE handle, HWL_HANDLE display_handle) {
  // The name is checked before it is used as an index, because name 0 would otherwise lock a mutex
  // in front of the instance array.
  if (!context || name < 1 || name > kOvlNames) return HWL_ERROR_INVALID_HANDLE;
  OvlProcessData* pd = Ovl_ProcessData(context);
  BothLocks locks(pd, &pd->instance[name - 1]);
  return Ovl_ConnectThroughIc(context, name, display, ic_name, handle, display_handle);
}

// ---- Colour conversion --------------------------------------------------------------------------------------

int Ovl_SetColConCoeff(HwlProcessContext* context, uint32_t name, uint32_t first_word, const float* matrix) {
  if (!matrix) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_SetColConCoeff: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (name < 1 || name > kOvlNames) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_SetColConCoeff: Invalid name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  uint32_t set[10] = {};
  Ovl_ColConMatrixToRegs(matrix, set);
  set[0] = first_word;
  // The background values: the fifth column of rows 1, 3 and 2.
  set[7] = to_unsigned(matrix[0 * 5 + 4]);
  set[8] = to_unsigned(matrix[2 * 5 + 4]);
  set[9] = to_unsigned(matrix[1 * 5 + 4]);
  return OvlSetColConCoeff(context, name, set);
}

int Ovl_SetColConCoeffDefault(HwlProcessContext* context, uint32_t name, uint32_t set_id) {
  // Bit 31 asks for a selection, so set 3 goes out as 0x80000003. OvlSetColConCoeff reads no other
  // word in that case, and the remaining nine can stay zero.
  uint32_t set[10] = {set_id | 0x80000000u};
  return OvlSetColConCoeff(context, name, set);
}

int HwlOvl_SelectColourConverter(HWL_HANDLE handle, uint32_t set_id) {
  OvlCall c;
  const int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  // A video overlay's conversion is done by the image-correction instance it runs through. The
  // index comes from the loopback while one is open and otherwise from the record, and -1 means
  // there is none.
  if (Ovl_IsVideo(c.name())) {
    const int32_t index =
        c.instance->shared_loopback ? static_cast<int32_t>(c.instance->shared_loopback[3]) : c.record->ic_index;
    HWL_HANDLE ic = nullptr;
    if (index >= 0 && Ic_GetHandleFromIdx(c.context, static_cast<uint32_t>(index), &ic) == HWL_OK && ic) {
      Ic_SetColorConvertorForOvl(ic, set_id);
    }
  }
  return Ovl_SetColConCoeffDefault(c.context, c.name(), set_id);
}

void Ovl_PackColConLimits(const OvlColConLimits* limits, uint32_t* words) {
  for (uint32_t i = 0; i < 6; ++i) {
    // Two 11-bit limits share a word, the even one in the low half and the odd one from bit 16: 16
    // and 235 become 0x00EB0010. Bits above the eleventh are dropped.
    words[i] = (limits->limit[2 * i + 1] & 0x7FF) << 16 | (limits->limit[2 * i] & 0x7FF);
  }
}

int Ovl_SetColConLimits(HwlProcessContext* context, uint32_t name, OvlColConLimits limits) {
  if (name < 1 || name > kOvlNames) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_SetColConLimits: Invalid name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  uint32_t words[6];
  Ovl_PackColConLimits(&limits, words);
  return OvlSetColConLimits(context->frame->chip, name, words);
}

// ---- Background colour -------------------------------------------------------------------------------------

int Ovl_RefreshBackgroundColour(HwlProcessContext* context, uint32_t name, uint32_t ic_name, uint32_t colour) {
  if (!context || !context->frame || name < 1 || name > kOvlNames) return HWL_ERROR_INVALID_HANDLE;
  OvlProcessData* pd = Ovl_ProcessData(context);
  OvlSharedRecord* rec = Ovl_Record(Ovl_FrameShared(context->frame), name);
  const OvlInstance* in = &pd->instance[name - 1];
  // With a loopback open, the output connection is kept in its words and the record's flag does
  // not count. Unconnected and graphics overlays answer 0 without touching the register.
  const uint32_t connected = in->shared_loopback ? in->shared_loopback[kLbOutConnected] : rec->out_connected;
  if (!connected || !Ovl_IsVideo(name)) return HWL_OK;
  return Ovl_UpdateBackgroundColour(pd, rec, ic_name, name, &colour);
}

int Ovl_UpdateBackgroundColour(OvlProcessData* process, OvlSharedRecord* record, uint32_t ic_name, uint32_t name,
                               uint32_t* colour) {
  if (!process || !record || !colour || name < 1 || name > kOvlNames) return HWL_ERROR_INVALID_HANDLE;
  HwlProcessContext* context = process->instance[name - 1].context;
  // The colour holds one component per byte, lowest first: 0x00112233 is split into 0x33, 0x22 and
  // 0x11. On success the converted colour replaces the caller's value; on failure that value and
  // the register both stay as they were.
  if (record->convert_background) {
    const uint16_t in[3] = {static_cast<uint16_t>(*colour & 0xFF), static_cast<uint16_t>((*colour >> 8) & 0xFF),
                            static_cast<uint16_t>((*colour >> 16) & 0xFF)};
    uint16_t out[3] = {in[0], in[1], in[2]};
    const int r = Ic_ConvertColour(context, ic_name, in, out, 0);
    if (r != HWL_OK) {
      Hwl_DebugPrint(HWL_DISP, kFailure,
                     "Ovl_UpdateBackgroundColour: Error (x%08x) converting background colour to display colour "
                     "space.\n",
                     static_cast<unsigned>(r));
      return r;
    }
    *colour = (out[0] & 0xFFu) | (out[1] & 0xFFu) << 8 | (out[2] & 0xFFu) << 16;
  }
  const uint16_t components[3] = {static_cast<uint16_t>(*colour & 0xFF), static_cast<uint16_t>((*colour >> 8) & 0xFF),
                                  static_cast<uint16_t>((*colour >> 16) & 0xFF)};
  // The same flag tells the register worker that the components are already in the display's
  // colour space, so it does not convert them a second time.
  const int r = Ovl_SetBackgroundColourReg(context, name, components, record->convert_background);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_UpdateBackgroundColour: Error (x%08x) setting display background colour.\n",
                   static_cast<unsigned>(r));
  }
  return r;
}

namespace {
// Registered by address, so it has static lifetime. The connect entry is the locking variant
// because calls arriving through this table do not hold the overlay mutexes.
const IcOverlayOps kIcOverlayOps = {OvlIc_CheckRestriction, Ovl_ConnectThroughIcLocked, Ovl_RefreshBackgroundColour};
}  // namespace

void Ovl_RegisterIcOps() { Ic_RegisterOverlayOps(&kIcOverlayOps); }
