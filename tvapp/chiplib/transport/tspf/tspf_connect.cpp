// Connections of the processor's filters and PVR units to other
// components, filter outputs, and the stream-interface source link the
// filters use.
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_trace.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

// The result of a source connect that Tspf_SiSourceConnect does not pass on as an error.
constexpr int kAlreadyConnected = 16;

using tspftrace::trace_in;
using tspftrace::trace_out;

// The in-use filter or PVR unit behind a handle, else null.
HwlTspfObjectHeader* party_object(HWL_HANDLE handle) {
  // Other object kinds, such as a checkpoint, give null here even when they are in use, so callers
  // may assume one of the three tags.
  HwlTspfObjectHeader* o = tspfGetObject(handle);
  if (!o || o->in_use != 1) return nullptr;
  const bool kind = o->tag == HwlTspfTag("_PID") || o->tag == HwlTspfTag("_PSI") || o->tag == HwlTspfTag("_PVR");
  return kind ? o : nullptr;
}

// Connects (1) or disconnects (0) by the object's kind.
int connect_by_kind(HwlTspfObjectHeader* o, HWL_HANDLE handle, uint32_t type, HWL_HANDLE other, uint32_t connect,
                    uint32_t option) {
  // The PID case also passes the handle on; the section filter and PVR cases work from the object
  // alone. The last return relies on party_object having ruled out every other tag.
  if (o->tag == HwlTspfTag("_PID")) return tspfSetPIDFilterDestination(o, handle, type, other, connect, option);
  if (o->tag == HwlTspfTag("_PSI")) return tspfSetPSIFilterDestination(o, type, other, connect, option);
  return tspfSetPVRDestination(o, type, other, connect, option);
}

// Common body of connect and disconnect. The handle is resolved only after the lock is taken, and
// the object is used only while it is held.
int connect_entry(const char* name, HWL_HANDLE handle, uint32_t type, HWL_HANDLE other, bool connect, uint32_t option) {
  trace_in(name);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  TspfXHandle=%08lX, TypeOfOtherParty=%08lX, HandleOfOtherParty=%08lX\n",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)), static_cast<unsigned long>(type),
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(other)));
  int result = 0;
  if (!tspfLock()) {
    result = HWL_TSPF_ERROR_NOT_OPEN;
  } else if (HwlTspfObjectHeader* o = party_object(handle); !o) {
    result = HWL_ERROR_INVALID_HANDLE;
  } else {
    if (!connect) {
      Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  pCommon->TypeOfOtherParty=%08lX\n",
                     static_cast<unsigned long>(o->other_type));
    }
    const bool pvr = o->tag == HwlTspfTag("_PVR");
    if (pvr) Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  PVR_HANDLE_COOKIE:\n");
    // A disconnect ignores the caller's option and passes a fixed one: 3 for a PVR unit, 1 for
    // either kind of filter.
    result = connect_by_kind(o, handle, type, other, connect ? 1 : 0, connect ? option : pvr ? 3 : 1);
    // The other party's type changes only on success, so a failed connect or disconnect leaves the
    // earlier value in place for the debug line above.
    if (result == 0) o->other_type = connect ? type : 0;
  }
  tspfUnlock();
  return trace_out(name, result);
}

}  // namespace

int HwlTspf_ConnectEx(HWL_HANDLE handle, uint32_t type, HWL_HANDLE other, uint32_t option) {
  return connect_entry("HwlTspf_ConnectEx", handle, type, other, true, option);
}

int HwlTspf_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE other) {
  return connect_entry("HwlTspf_Disconnect", handle, type, other, false, 0);
}

int HwlTspf_SetFilterOutput(HWL_HANDLE filter, uint32_t output) {
  trace_in("HwlTspf_SetFilterOutput");
  int result = 0;
  HwlTspfObjectHeader* o = nullptr;
  if (!tspfLock()) {
    // The next condition assigns the object and also turns PVR units away, so the final branch can
    // only be a section filter.
    result = HWL_TSPF_ERROR_NOT_OPEN;
  } else if (o = party_object(filter); !o || o->tag == HwlTspfTag("_PVR")) {
    result = HWL_ERROR_INVALID_HANDLE;
  } else if (o->tag == HwlTspfTag("_PID")) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       PID slot %ld\n", static_cast<long>(o->slot));
    result = tspfSetPIDFilterOutput(o, output);
  } else {
    Hwl_DebugPrint(HWL_TSPF, 7, "       PSI slot %ld\n", static_cast<long>(o->slot));
    result = tspfSetPSIFilterOutput(o, output);
  }
  tspfUnlock();
  // The exit line as the processor has always printed it.
  return trace_out("HwlTspf_SetFilterOuput", result);
}

int Tspf_SiSourceConnect(HWL_HANDLE si, uint32_t stream_type, uint32_t* index) {
  const int r = Si_SourceConnect(si, HWL_TSPF, stream_type, index);
  // Connecting a buffer that is already connected is not an error: its existing index is looked
  // up, and the result of that lookup is returned instead.
  return r == kAlreadyConnected ? Si_GetStreamBufferIndexFromHandle(si, index) : r;
}

int Tspf_SiSourceDisconnect(HwlProcessContext* context, HWL_HANDLE si, uint32_t* index) {
  // The wait comes before the source link is cut, and happens even if the disconnect then fails.
  Tspf_BusyWait(context, 30);
  const int r = Si_SourceDisconnect(si);
  // The caller's index is marked empty only when the link is really gone; a null index is allowed.
  if (r == 0 && index) *index = kTspfNoStreamBuffer;
  return r;
}

namespace {

constexpr int kNotSupported = 25;

struct AttachPair {
  HwlTspfObjectHeader* filter;
  HwlTspfObjectHeader* target;
  bool pvr;  // the target is a PVR unit, else a checkpoint
};

// The in-use filter and target of an attach or detach, else false.
bool attach_pair(HWL_HANDLE filter, HWL_HANDLE target, AttachPair* p) {
  p->filter = tspfGetObject(filter);
  p->target = tspfGetObject(target);
  // On a false return the pair may hold null objects, so its fields are meaningful only after
  // true.
  if (!p->filter || !p->target || p->filter->in_use != 1 || p->target->in_use != 1) return false;
  const bool filter_kind = p->filter->tag == HwlTspfTag("_PID") || p->filter->tag == HwlTspfTag("_PSI");
  p->pvr = p->target->tag == HwlTspfTag("_PVR");
  return filter_kind && (p->pvr || p->target->tag == HwlTspfTag("CHKP"));
}

// The PID filter whose packets a filter's attachment to a PVR unit routes:
// a PID filter's secondary filter when it has one, a section filter's
// parent.
TspfPidRecord* routed_pid(HWL_HANDLE filter, const AttachPair& p) {
  // The parent can be null, which attach_entry reports as an invalid handle.
  if (p.filter->tag == HwlTspfTag("_PSI")) return static_cast<TspfPsiRecord*>(filter)->parent;
  return static_cast<TspfPidRecord*>(filter);
}

// The choice also applies to a section filter's parent: if that PID filter has a secondary, the
// secondary's object is the one connected.
HwlTspfObjectHeader* routed_object(TspfPidRecord* pid) { return pid->secondary ? pid->secondary : pid->r.object; }

// The count lives at a fixed byte offset inside the PVR object. A reference is returned so that
// the caller changes it in place.
uint32_t& attach_count(HwlTspfObjectHeader* pvr) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pvr) + kTspfPvrAttachCount);
}

// A PVR unit's first attachment gives it its feed filter: PID slot 31 of
// the attached filter's pipe.
int make_feed(TspfPvrRecord* pvr, TspfPidRecord* pid) {
  TspfHandleTable* t = pid->r.table;
  TspfPipeRecord* pipe = pid->pipe;
  // The pipe number is the record's position in the table, so the record must belong to that
  // table's pipe array. A filter on its third pipe gives 2, and the feed is then pid[2][31].
  const uint32_t index = static_cast<uint32_t>(pipe - t->pipe);
  TspfPidRecord* feed = &t->pid[index][kTspfPidsPerPipe - 1];
  HwlTspfObjectHeader* object = nullptr;
  uint32_t exist = 0;
  // The slot is claimed exclusively. If that fails, the unit's feed stays null, so a later attach
  // tries again.
  if (!tspfAllocObject(feed->r.object, 1, kTspfPidStride, 0, HWL_MODE_EXCLUSIVE, &exist, &object, &feed->r)) {
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  tspfInitPVRFeedFilter(object, pvr->r.object);
  pvr->feed = feed;
  pvr->pipe = pipe;
  return 0;
}

int attach_entry(const char* name, HWL_HANDLE filter, HWL_HANDLE target, bool attach) {
  trace_in(name);
  int result = 0;
  AttachPair p{};
  if (!tspfLock()) {
    result = HWL_TSPF_ERROR_NOT_OPEN;
  } else if (!attach_pair(filter, target, &p)) {
    result = HWL_ERROR_INVALID_HANDLE;
  } else if (p.pvr) {
    auto* pvr = static_cast<TspfPvrRecord*>(target);
    TspfPidRecord* pid = routed_pid(filter, p);
    if (!pid) {
      result = HWL_ERROR_INVALID_HANDLE;
    } else {
      // The feed must exist before a filter is routed to the unit. It stays recorded if the
      // connection below fails, and a detach does not release it here, so a later attach reuses
      // it.
      if (attach && !pvr->feed) result = make_feed(pvr, pid);
      if (result == 0) result = tspfConnectPIDFilterToPVR(routed_object(pid), p.target, attach ? 1 : 0);
      if (result == 0 && attach) ++attach_count(p.target);
      // The count follows successful calls only. A detach at zero leaves it at zero, as the
      // unsigned count would otherwise wrap to 0xFFFFFFFF.
      if (result == 0 && !attach && attach_count(p.target)) --attach_count(p.target);
    }
  } else if (p.filter->tag != HwlTspfTag("_PID")) {
    // Only PID filters can be attached to a checkpoint; a section filter ends here.
    result = kNotSupported;
  } else {
    result = tspfAttachCheckpoint(p.filter, p.target, attach ? 1 : 0);
    // The checkpoint's record remembers its PID filter only after the attach succeeded, and
    // forgets it only after a successful detach.
    if (result == 0) static_cast<TspfChkpRecord*>(target)->pid = attach ? static_cast<TspfPidRecord*>(filter) : nullptr;
  }
  tspfUnlock();
  return trace_out(name, result);
}

}  // namespace

int HwlTspf_Attach(HWL_HANDLE filter, HWL_HANDLE target) {
  return attach_entry("HwlTspf_Attach", filter, target, true);
}

int HwlTspf_Detach(HWL_HANDLE filter, HWL_HANDLE target) {
  return attach_entry("HwlTspf_Detach", filter, target, false);
}
