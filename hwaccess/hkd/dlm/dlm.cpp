// The display-list manager (see dlm.h).
#include "hwaccess/hkd/dlm/dlm.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_print_args.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"

// Holds the shared state behind this code: element pools, one binding per overlay, drop counters
// and throttle rows. An overlay is bound to a source and instance by HKI_RouteDispList, which
// points it at a free list and a display list. HKI_AddToDispList moves elements from free to
// display, HKI_GetFrmDispList takes them out at the overlay's period, and release_current sends
// them home. DLMHKI_Init must run first, because the calls below rely on the list pointers it
// sets.
HkdDlmState g_hkd_dlm;

namespace {

// Also comes back from calls whose normal result is a flag, such as HKI_IsDangerZone, so a nonzero
// result there does not by itself mean yes.
constexpr uint32_t kBad = 11;
constexpr uint32_t kNoElement = 6;
constexpr uint32_t kLoose = 0xFE;  // taken out of a list, not yet placed

constexpr uint32_t kTraceLevel = 0x20200000;
constexpr uint32_t kDropLevel = 0x20008000;
constexpr uint32_t kDoorLevel = 0x20000001;

constexpr uint32_t kDisplayStatus[HKD_DISPLAYS] = {0x1008, 0x1808};
constexpr char kFile[] = "hkd/dlm/dlm";

tag_DLM_OVERLAY& ovl(uint32_t o) { return g_hkd_dlm.overlay[o]; }

using vyr::L;

// Callers compare the result with HKD_DISPLAYS before they index by it; an overlay number out of
// range comes back as HKD_NO_DISPLAY instead of reading past the table.
uint32_t display_of(uint32_t o) { return o < DLM_OVERLAYS ? ovl_overlay_display[o] : HKD_NO_DISPLAY; }

tag_GENLOCK_RECORD* genlock_of(uint32_t o) {
  uint32_t d = display_of(o);
  return d < HKD_DISPLAYS ? &ovl_genlock[d] : nullptr;
}

// Tests the binding only. A disabled overlay still matches, so callers that need a running one
// check enabled as well.
bool shows(uint32_t o, uint32_t source, uint32_t instance) {
  return ovl(o).source == source && ovl(o).instance == instance;
}
bool same_source(uint32_t a, uint32_t b) { return shows(b, ovl(a).source, ovl(a).instance); }
// Source 20 knows no slaves: every capture overlay is its own master.
bool is_slave(uint32_t o) { return ovl(o).slave && ovl(o).source != DLM_SOURCE_CAPTURE; }

// Each source has its own instance count, and dlm_pool indexes the pool arrays with the number
// accepted here.
bool instance_ok(uint32_t source, uint32_t instance) {
  switch (source) {
    case DLM_SOURCE_OVERLAY: return instance < DLM_OVERLAYS;
    case DLM_SOURCE_CAPTURE: return instance < DLM_CAPTURE_INSTANCES;
    case DLM_SOURCE_VDC: return instance < DLM_VDC_INSTANCES;
    default: return false;
  }
}

template <uint32_t N>
DlmPoolRef ref_of(tag_DLM_POOL<N>& p) {
  return {&p.free_list, &p.display_list, p.elements, N};
}

// The pool an overlay uses for a source (the slot rule of each source).
bool pool_for(uint32_t o, uint32_t source, uint32_t instance, bool per_overlay, DlmPoolRef* out) {
  // An overlay source uses slot 0 of the overlay's own pool and ignores the instance. Capture
  // gives each overlay its own slot. VDC shares slot 0 between master and slaves unless
  // per_overlay is set: overlays 0 and 1 on VDC instance 2 both get slot 0, or slots 0 and 1 with
  // per_overlay.
  if (source == DLM_SOURCE_OVERLAY) return dlm_pool(source, o, 0, out);
  if (source == DLM_SOURCE_CAPTURE) return dlm_pool(source, instance, o, out);
  if (source == DLM_SOURCE_VDC) return dlm_pool(source, instance, per_overlay ? o : 0, out);
  return false;
}

// The pool whose lists an overlay is bound to.
bool bound_pool(uint32_t o, DlmPoolRef* out) {
  // The overlay keeps only list pointers, so the element array and its count are found again by
  // comparing free_list with each slot. This stays right after HKI_CheckAndSetNm2uo has moved the
  // overlay to another slot.
  const tag_DLM_OVERLAY& v = ovl(o);
  for (uint32_t slot = 0; slot < DLM_POOL_SLOTS; ++slot) {
    DlmPoolRef p;
    if (dlm_pool(v.source, v.instance, slot, &p) && p.free_list == v.free_list) {
      *out = p;
      return true;
    }
  }
  return false;
}

// ---- Elements: one holder at a time ----

tag_DLM_ELEMENT* take(HKI_LIST* list) {
  // The cast holds only while link is the first member of tag_DLM_ELEMENT. Whoever takes an
  // element must put it on a list or make it current, since until then neither a list nor an
  // overlay accounts for it.
  auto* e = reinterpret_cast<tag_DLM_ELEMENT*>(HKI_RemoveFromHead(list));
  if (e) e->holder = kLoose;
  return e;
}

// Adding at the tail while take removes from the head keeps display lists in arrival order, so the
// oldest picture is shown, or given up, first.
void put(HKI_LIST* list, tag_DLM_ELEMENT* e) {
  HKI_AddToTail(list, &e->link);
  e->holder = DLM_HOLDER_LIST;
}

uint32_t length(HKI_LIST* list) {
  uint32_t n = 0;
  for (HKI_LIST_ELEMENT* e = list ? list->head : nullptr; e; e = e->next) ++n;
  return n;
}

// The count stops at zero, so a picture that was shown without being queued can be released
// without wrapping it.
void drop_place(tag_PICT_DESC* p) {
  if (p && p->list_count) --p->list_count;
}

// Releasing a picture: not in use, one display place less, the element
// back to its own pool.
void give_back(tag_DLM_ELEMENT* e) {
  // The element returns to its home list, not to the free list its last user is bound to, because
  // an overlay may have been rebound meanwhile. e->picture is left set, and master_vbi still reads
  // it after the release.
  if (e->picture) {
    e->picture->in_use = 0;
    drop_place(e->picture);
  }
  put(e->home, e);
}

// An overlay gives back its current picture only when it holds it; one it
// merely shows goes back through its holder.
void release_current(uint32_t o) {
  // The holder test keeps an element from being put on a free list twice: several overlays may
  // point at one element through current, but only the one whose number is in holder returns it.
  tag_DLM_ELEMENT* e = ovl(o).current;
  ovl(o).current = nullptr;
  if (e && e->holder == o) give_back(e);
}

void release_queued(uint32_t o) {
  if (!ovl(o).display_list) return;
  while (tag_DLM_ELEMENT* e = take(ovl(o).display_list)) give_back(e);
}

void make_current(uint32_t o, tag_DLM_ELEMENT* e) {
  // The holder field carries either an overlay number or one of the marks for listed and loose
  // elements, so storing o here is what later allows release_current(o) to return the element.
  ovl(o).current = e;
  if (e) e->holder = o;
}

// `n` becomes master in place of `m`, taking over what `m` has on screen.
void swap_roles(uint32_t n, uint32_t m) {
  tag_DLM_OVERLAY& a = ovl(n);
  tag_DLM_OVERLAY& b = ovl(m);
  // The slave's previous current is overwritten without a release, since a slave only borrows its
  // master's element. The holder moves along only if m really held the element; otherwise the list
  // or another overlay keeps it.
  a.current = b.current;
  if (a.current && a.current->holder == m) a.current->holder = n;
  a.slave = 0;
  a.slave_picture = nullptr;
  b.current = nullptr;
  b.slave = b.source == DLM_SOURCE_CAPTURE ? 0 : 1;
  b.slave_picture = nullptr;
}

// The first master (any overlay for source 20) of o's source other than o.
int master_of(uint32_t o, bool enabled_only) {
  // Returns -1 when there is none. With enabled_only false a disabled master counts too, which
  // lets a slave take over from a master that has stopped.
  for (uint32_t m = 0; m < DLM_OVERLAYS; ++m) {
    if (m == o || !same_source(o, m)) continue;
    if (ovl(o).source != DLM_SOURCE_CAPTURE && ovl(m).slave) continue;
    if (enabled_only && !ovl(m).enabled) continue;
    return static_cast<int>(m);
  }
  return -1;
}

bool per_overlay_mode(tag_HKD_DEVICE_INFO* info) { return hkd_service_ops()->ovl_wfrc_mode(info) == 1; }

// ---- Scan positions (master and slave distance) ----

uint32_t vertical_total(uint32_t d) { return disp_mode_info(d)->uwVTotal + 1; }

// The display's position in its frame, in 256ths.
uint32_t scan_position(tag_HKD_DEVICE_INFO* info, uint32_t d) {
  SS_Struct ss = {};
  ss.WhichDisplay = d;
  ss.word4 = 1;
  ss.timing = disp_mode_info(d);
  ovl_snapshot(info, &ss);
  const int64_t reference = ss.line;
  const int64_t line = (lld_rd32(info->regbase, kDisplayStatus[d]) >> 16) & 0x7FFu;
  const int64_t total = vertical_total(d);
  if (total == 0) return 0;
  int64_t pos = (reference - line + total - 1 + 3) % total;
  // The remainder keeps the sign of a negative operand, as when the line read lies far past the
  // reference; adding one frame brings it back into 0 to total - 1.
  if (pos < 0) pos += total;
  return static_cast<uint32_t>(pos * 256 / total);
}

tag_PICT_DESC* master_take(tag_HKD_DEVICE_INFO* info, uint32_t o);

// A slave's period: the master's picture, a role swap, or nothing.
tag_PICT_DESC* slave_take(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  tag_DLM_OVERLAY& v = ovl(o);
  const uint32_t d = display_of(o);
  // Looks for an enabled master on another display and compares the two scan positions. Two
  // overlays on the same display have no distance to measure, so that pair is skipped.
  for (uint32_t m = 0; m < DLM_OVERLAYS; ++m) {
    if (m == o || !same_source(o, m) || ovl(m).slave || !ovl(m).enabled) continue;
    const uint32_t dm = display_of(m);
    if (dm == d || dm >= HKD_DISPLAYS || d >= HKD_DISPLAYS) continue;
    const uint32_t master_pos = scan_position(info, dm);
    const uint32_t slave_pos = scan_position(info, d);
    // The mask makes the difference wrap like the positions do. Master 10 and slave 200 give 66,
    // and the roles stay; master 200 and slave 10 give 190, which reaches 134, so the slave
    // becomes master and takes from the list itself.
    const uint32_t distance = (master_pos - slave_pos) & 0xFFu;
    hki_printf(kDropLevel, "Disp%d(master) = %d Disp%d = %d ; MasterToSlaveDistance = %d/%d\n", static_cast<int>(dm),
               static_cast<int>(master_pos), static_cast<int>(d), static_cast<int>(slave_pos),
               static_cast<int>(distance), 256);
    if (distance >= 134) {
      swap_roles(o, m);
      return master_take(info, o);
    }
  }
  if (tag_PICT_DESC* p = v.slave_picture) {
    // Cleared as it is handed out, so a lent picture is returned for one period only; later
    // periods get nothing until the master lends again.
    v.slave_picture = nullptr;
    hki_printf(kTraceLevel, "Slave Overlay Removed buffer = %ld from DispList. nTimes = %ld\n", L(p->buffer_index),
               L(p->nTimesShown));
    return p;
  }
  if (!v.vbi_passthrough || !v.current || !v.current->picture || !v.current->picture->vbi) return nullptr;
  // pending counts the overlays that passthrough expects to use this VBI record. While it is
  // nonzero the slave waits and does not move the list on.
  if (v.current->picture->vbi->pending != 0) {
    hki_printf(kTraceLevel, "Sync delay\n");
    return nullptr;
  }
  int m = master_of(o, false);
  // The swap happens only if something is queued, because master_take on an empty list would count
  // as a repeat.
  if (m >= 0 && HKI_GetHead(v.display_list)) {
    swap_roles(o, static_cast<uint32_t>(m));
    return master_take(info, o);
  }
  return nullptr;
}

// The master lends its new picture to its slaves.
void lend_to_slaves(uint32_t o, tag_DLM_ELEMENT* e, bool reset_catchup) {
  if (ovl(o).source == DLM_SOURCE_CAPTURE) return;
  for (uint32_t s = 0; s < DLM_OVERLAYS; ++s) {
    // Capture has left already, as its overlays each have their own queue. The slave gets the
    // pointer without becoming holder, so the master alone gives the element back.
    if (s == o || !same_source(o, s) || !ovl(s).slave) continue;
    if (ovl(s).enabled) {
      ovl(s).current = e;
      ovl(s).slave_picture = e->picture;
      if (reset_catchup) ovl_engine_state[s].loopback_catchup = 0;
      // Adds to the count the master set just before; calling this ahead of that assignment would
      // lose the slaves' share.
      if (ovl(s).vbi_passthrough && e->picture->vbi) ++e->picture->vbi->pending;
    } else {
      // A disabled slave must not keep pointing at an element that the master will return and that
      // can then carry another picture.
      ovl(s).current = nullptr;
      ovl(s).slave_picture = nullptr;
    }
  }
}

// Bounds are inclusive: 11 and 499 are short runs, 10 and 500 are not.
bool short_run(uint32_t run) { return run >= 11 && run <= 499; }

void genlock_event(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t event) {
  uint32_t d = display_of(o);
  if (d < HKD_DISPLAYS) GenlockStateMachine(info, d, event);
}

// An empty display list at a master's period: a repeat.
void repeat(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  tag_DLM_OVERLAY& v = ovl(o);
  // The element goes back first, then the enabled slaves drop their borrowed pointers to it, so
  // none of them stays on an element that is free again.
  release_current(o);
  for (uint32_t s = 0; s < DLM_OVERLAYS; ++s) {
    if (s == o || !same_source(o, s) || !is_slave(s) || !ovl(s).enabled) continue;
    ovl(s).current = nullptr;
    ovl(s).slave_picture = nullptr;
  }
  uint32_t& pbd = g_hkd_dlm.pictures_between_drops[o];
  // The run that just ended is published and a new one starts at zero. This comes before the
  // genlock check, so an overlay without a display also has its run closed.
  pbd = g_hkd_dlm.drop_run[o];
  g_hkd_dlm.drop_run[o] = 0;
  tag_GENLOCK_RECORD* g = genlock_of(o);
  if (!g) return;
  hki_printf(kDropLevel, "HKI_GetFrmDispList: d/r: repeat\n");
  if (v.source != DLM_SOURCE_CAPTURE) return;
  // Counts empty periods in a row; master_take sets it back to zero with the next picture. Because
  // it climbs one at a time and stops at 10, the test for 4 matches once per stall.
  if (g->repeat_count < 10) ++g->repeat_count;
  if (g->repeat_count == 4) {
    genlock_event(info, o, 4);
  } else if (g->repeat_count == 1 && short_run(pbd)) {
    // Only the first empty period after a short run counts. Ten of them raise drop_count from 0 to
    // 10, and the eleventh sends event 5 and starts over. A second empty period in a row, or a run
    // that is not short, clears the count.
    if (g->drop_count == 10) {
      genlock_event(info, o, 5);
      g->drop_count = 0;
    } else {
      ++g->drop_count;
    }
  } else {
    g->drop_count = 0;
  }
}

tag_PICT_DESC* master_take(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  if (o >= DLM_OVERLAYS) return nullptr;
  tag_DLM_OVERLAY& v = ovl(o);
  tag_GENLOCK_RECORD* g = genlock_of(o);
  if (!HKI_GetHead(v.display_list)) {
    repeat(info, o);
    return nullptr;
  }
  // Must come before the new element becomes current, or the old one would lose its last pointer
  // and never reach its free list.
  release_current(o);
  // Measured before the take, so the count includes the element about to be shown.
  const uint32_t queued = length(v.display_list);
  tag_DLM_ELEMENT* e = take(v.display_list);
  uint32_t& pbd = g_hkd_dlm.pictures_between_drops[o];
  uint32_t& run = g_hkd_dlm.drop_run[o];
  if (v.source == DLM_SOURCE_CAPTURE) {
    const bool single = pict_single_field(e->picture);
    const uint32_t inst = v.instance < HKD_CAPTURES ? v.instance : 0;
    // The queue length that is still accepted, from 1 to 3. In the plain case it is 1: with two
    // queued, the older is given back and the newer shown. Single-field pictures raise it to 2,
    // and with three queued two go back and the third is shown.
    const uint32_t threshold =
        1 + (single ? 1 : 0) + (vc_drop_state.value[inst] >= 6 && vc_drop_state.mode != 1 ? 1 : 0);
    hki_printf(kDropLevel, "elem_count = %lx, threshold = %lx\n", static_cast<unsigned long>(queued),
               static_cast<unsigned long>(threshold));
    if (queued > threshold) {
      hki_printf(kDropLevel, "HKI_GetFrmDispList: d/r: repeat\n");
      for (int k = 0; k < (single ? 2 : 1); ++k) {
        // The next element is taken before the present one is given back, so if the list runs dry
        // the loop ends with e still a valid picture to show.
        tag_DLM_ELEMENT* next = take(v.display_list);
        if (!next) break;
        give_back(e);
        e = next;
      }
      pbd = run;
      run = 0;
      if (short_run(pbd)) genlock_event(info, o, 5);
    } else {
      ++run;
      if (run > 0xFFFFFu) {
        run = DLM_NO_DROP;
        pbd = run;
      }
      // Event 10 is sent when the run reaches exactly 500, or on the first picture after two or
      // more empty periods. repeat_count still holds the figure of those periods here, which is
      // why it is cleared only after this branch.
      if (run == 500 || (g && g->repeat_count >= 2)) genlock_event(info, o, 10);
    }
    e->picture->pictures_between_drops = pbd;
  }
  if (g) g->repeat_count = 0;
  tag_PICT_DESC* p = e->picture;
  // Set again although HKI_AddToDispList did so: with capture one picture can sit in the elements
  // of several overlays, and a release through one of them clears the flag.
  p->in_use = 1;
  make_current(o, e);
  hki_printf(kTraceLevel, "Removed buffer = %ld from DispList. nTimes = %ld OvlIndex = %ld\n", L(p->buffer_index),
             L(p->nTimesShown), L(o));
  v.vblank_mark = 0;
  // Starts the count with the master's own share; lend_to_slaves then adds one for each enabled
  // slave with passthrough. A master and one such slave, both with passthrough, make 2.
  if (p->vbi) p->vbi->pending = v.vbi_passthrough ? 1 : 0;
  lend_to_slaves(o, e, true);
  hki_printf(kTraceLevel, "PicturesBetweenDrops = %lx, ContinuityCount = %lx\n",
             static_cast<unsigned long>(p->pictures_between_drops), static_cast<unsigned long>(p->continuity_count));
  return p;
}

tag_VBI_RECORD* master_vbi(uint32_t o) {
  tag_DLM_OVERLAY& v = ovl(o);
  // The head is looked at before it is taken, so a record still pending stays queued and the next
  // call finds it again.
  auto* head = reinterpret_cast<tag_DLM_ELEMENT*>(HKI_GetHead(v.display_list));
  if (!head) return nullptr;
  tag_VBI_RECORD* vbi = head->picture ? head->picture->vbi : nullptr;
  if (vbi && vbi->pending != 0) return nullptr;
  tag_DLM_ELEMENT* e = take(v.display_list);
  give_back(e);  // the overlay shows nothing
  if (vbi) vbi->pending = v.vbi_passthrough ? 1 : 0;
  lend_to_slaves(o, e, false);
  return vbi;
}

// The overlay engine shows a picture at once and runs the steps it asks for.
void show_now(tag_HKD_DEVICE_INFO* info, uint32_t o, tag_PICT_DESC* p) {
  const HkdServiceOps* s = hkd_service_ops();
  // A nonzero result ends the work here, so neither the vblank step nor the loopback step runs for
  // a picture the engine did not take.
  if (s->ovl_process_pict_desc(info, info->dev_state, p, o, 1) != 0) return;
  s->ovl_process_vblank(info, info->dev_state, o);
  const tag_OVL_ENGINE_STATE& es = ovl_engine_state[o];
  if (es.loopback_active && es.loopback_state[0] == 1 && es.loopback_state[1] == 1)
    s->ovl_process_lb(info, info->dev_state, o);
}

}  // namespace

bool dlm_pool(uint32_t source, uint32_t instance, uint32_t slot, DlmPoolRef* out) {
  // Both numbers are checked before any array is indexed, and out stays untouched on failure.
  if (slot >= DLM_POOL_SLOTS || !instance_ok(source, instance)) return false;
  switch (source) {
    case DLM_SOURCE_OVERLAY: *out = ref_of(g_hkd_dlm.overlay_pools[instance][slot]); return true;
    case DLM_SOURCE_CAPTURE: *out = ref_of(g_hkd_dlm.capture_pools[instance][slot]); return true;
    case DLM_SOURCE_VDC: *out = ref_of(g_hkd_dlm.vdc_pools[instance][slot]); return true;
    default: return false;
  }
}

void HKI_InitializeDispList(HKI_LIST* free_list, HKI_LIST* display_list, tag_DLM_ELEMENT* elements, uint32_t count) {
  HKI_CreateList(free_list);
  HKI_CreateList(display_list);
  for (uint32_t i = 0; i < count; ++i) {
    // home is set once, here, and give_back depends on it for the whole life of the element.
    elements[i].home = free_list;
    put(free_list, &elements[i]);
  }
}

void DLMHKI_Init(tag_HKD_DEVICE_INFO* info) {
  IntsOff off;
  std::memset(&g_hkd_dlm, 0, sizeof g_hkd_dlm);
  for (uint32_t source : {DLM_SOURCE_OVERLAY, DLM_SOURCE_CAPTURE, DLM_SOURCE_VDC}) {
    // One instance bound serves the three sources, since dlm_pool turns down the numbers a source
    // does not have.
    for (uint32_t instance = 0; instance < DLM_VDC_INSTANCES; ++instance) {
      for (uint32_t slot = 0; slot < DLM_POOL_SLOTS; ++slot) {
        DlmPoolRef p;
        if (dlm_pool(source, instance, slot, &p))
          HKI_InitializeDispList(p.free_list, p.display_list, p.elements, p.count);
      }
    }
  }
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    // Routing binds overlays to lists, so it follows the setup of the pools. Each overlay starts
    // on its own overlay source, disabled and with no drop recorded.
    HKI_RouteDispList(info, o, DLM_SOURCE_OVERLAY, o);
    ovl(o).enabled = 0;
    g_hkd_dlm.pictures_between_drops[o] = DLM_NO_DROP;
    g_hkd_dlm.drop_run[o] = 0;
  }
}

uint32_t HKI_RouteDispList(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t source, uint32_t instance) {
  if (o >= DLM_OVERLAYS) return kBad;
  tag_DLM_OVERLAY& v = ovl(o);
  // A master that leaves hands its role to the first slave of the old source, while v still holds
  // the old binding that same_source compares. If it has a picture on screen, that one and the
  // queue are released. A slave leaves without releasing, since picture and list are its master's.
  if (!v.slave || v.source == DLM_SOURCE_CAPTURE) {
    for (uint32_t s = 0; s < DLM_OVERLAYS; ++s) {
      if (s != o && same_source(o, s) && is_slave(s)) {
        ovl(s).slave = 0;
        break;
      }
    }
    if (v.current) {
      release_current(o);
      release_queued(o);
    }
  }
  // An overlay source always means the overlay itself, whatever instance the caller passes.
  if (source == DLM_SOURCE_OVERLAY) instance = o;
  DlmPoolRef pool;
  if (!pool_for(o, source, instance, per_overlay_mode(info), &pool)) return kBad;
  v.free_list = pool.free_list;
  v.display_list = pool.display_list;
  v.current = nullptr;
  v.source = source;
  v.instance = static_cast<uint8_t>(instance);
  v.back_door = v.vblank_mark = v.slave = 0;
  v.slave_picture = nullptr;
  // Needs the source and instance stored above: the query answers 0 for an overlay not yet bound
  // to what it is asked about.
  v.vbi_passthrough = HKI_IsVbiPassThrough(info, source, instance, o);
  HKI_ResetGenLock(info, source, instance, o);
  for (uint32_t m = 0; m < DLM_OVERLAYS; ++m) {
    if (m == o || !shows(m, source, instance)) continue;
    if (source == DLM_SOURCE_CAPTURE) {
      v.current = ovl(m).current;  // shown here, given back by its holder
      break;
    }
    if (!ovl(m).slave) {
      // Joins an existing master as its slave and borrows its picture. In mode 1 each overlay has
      // its own slot, so the newcomer is a master too.
      v.slave = hkd_service_ops()->ovl_wfrc_mode(info) == 1 ? 0 : 1;
      v.current = ovl(m).current;
      break;
    }
  }
  return 0;
}

uint32_t HKI_EnableOverlay(tag_HKD_DEVICE_INFO*, uint32_t o, uint32_t enable) {
  if (o >= DLM_OVERLAYS) return 0;
  tag_DLM_OVERLAY& v = ovl(o);
  enable = enable ? 1 : 0;
  // A repeated call changes nothing; without this exit, disabling twice would release or hand over
  // again.
  if (v.enabled == enable) return 0;
  if (enable && is_slave(o)) {
    int m = master_of(o, false);
    if (m < 0) {
      // With no master left to follow, the slave becomes one itself.
      v.slave = 0;
    } else if (ovl(static_cast<uint32_t>(m)).enabled) {
      v.slave_picture = nullptr;
      const uint32_t dm = display_of(static_cast<uint32_t>(m));
      const uint32_t d = display_of(o);
      if (dm != d && dm < HKD_DISPLAYS && d < HKD_DISPLAYS) {
        // The request is kept at the lower display number and names the higher one. With the
        // master on display 1 and this overlay on 0, display[0] gets 1 and the roles swap, so the
        // overlay on the lower display ends as master.
        g_hkd_disp.display[dm < d ? dm : d].resync_request = dm < d ? d : dm;
        hki_printf(kDoorLevel, "ResetDisplay  DispIndex1 = %d DispIndex = %d\n", static_cast<int>(dm),
                   static_cast<int>(d));
        if (d < dm) swap_roles(o, static_cast<uint32_t>(m));
      }
    } else {
      swap_roles(o, static_cast<uint32_t>(m));
    }
  } else if (!enable && !is_slave(o)) {
    // When a master stops, an enabled slave inherits the element on screen, the door state and the
    // tick, so the source goes on without a gap. Capture overlays have no slaves and therefore no
    // heir; then the current picture and the queue are released.
    int heir = -1;
    if (v.source != DLM_SOURCE_CAPTURE) {
      for (uint32_t s = 0; s < DLM_OVERLAYS; ++s) {
        if (s != o && same_source(o, s) && is_slave(s) && ovl(s).enabled) {
          heir = static_cast<int>(s);
          break;
        }
      }
    }
    if (heir >= 0) {
      tag_DLM_OVERLAY& w = ovl(static_cast<uint32_t>(heir));
      w.current = v.current;
      if (w.current && w.current->holder == o) w.current->holder = static_cast<uint32_t>(heir);
      w.back_door = v.back_door;
      w.vblank_mark = v.vblank_mark;
      w.tick = v.tick;
      w.slave = 0;
      w.slave_picture = nullptr;
      v.slave = 1;
      v.tick = 0;
      v.current = nullptr;
      v.slave_picture = nullptr;
      v.back_door = v.vblank_mark = 0;
    } else {
      release_current(o);
      release_queued(o);
    }
  }
  // Stored after the role changes but before the capture check, which counts this overlay through
  // the same flag.
  v.enabled = enable;
  if (v.source == DLM_SOURCE_CAPTURE) {
    bool on[HKD_DISPLAYS] = {false, false};
    for (uint32_t s = 0; s < DLM_OVERLAYS; ++s) {
      uint32_t d = display_of(s);
      if (same_source(o, s) && ovl(s).enabled && d < HKD_DISPLAYS) on[d] = true;
    }
    if (on[0] && on[1]) g_hkd_disp.display[0].resync_request = 1;
  }
  return 0;
}

uint32_t HKI_AddToDispList(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, tag_PICT_DESC* p) {
  if (!p) return kBad;
  hkd_log_SwEvent(info, 0x3801, p->nFieldSequence);
  p->list_count = 0;
  // HKI_CheckAndSetNm2uo may rebind overlays 0 and 1 and clear their slave flags, so it has to run
  // before the loop reads them. It is not called when mode 1 already gives each overlay its slot.
  const bool per_overlay = per_overlay_mode(info) || HKI_CheckAndSetNm2uo(info);
  const int recycle = pict_single_field(p) ? 2 : 1;
  bool slave_met = false;
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    tag_DLM_OVERLAY& v = ovl(o);
    if (!shows(o, source, instance)) continue;
    if (is_slave(o)) {
      slave_met = true;
      continue;
    }
    // A disabled overlay still receives pictures when passthrough is on, because
    // HKI_GetFrmVbiPassThrough empties the lists of disabled overlays.
    if (!v.enabled && !v.vbi_passthrough) {
      p->in_use = 0;
      return kNoElement;
    }
    DlmPoolRef pool;
    if (!pool_for(o, source, instance, per_overlay, &pool) || !v.free_list || !v.display_list) return kBad;
    tag_DLM_ELEMENT* e = take(v.free_list);
    if (!e) {
      // With no free element the oldest queued pictures make room, two of them for a single-field
      // picture. If that frees nothing, the flush below rebuilds the lists, and only then does the
      // call fail.
      for (int k = 0; k < recycle; ++k) {
        tag_DLM_ELEMENT* old = take(v.display_list);
        if (!old) break;
        drop_place(old->picture);  // given up, still in use
        put(old->home, old);
      }
      e = take(v.free_list);
    }
    if (!e) {
      HKI_FlushDispList(info, source, instance, o);
      e = take(v.free_list);
    }
    if (!e) return kNoElement;
    e->picture = p;
    p->in_use = 1;
    // Request 1 closes the door and 2 opens it. An open door sends the next picture straight to
    // the overlay, past the queue, unless hb_clock_mode is on, in which case it is queued and the
    // clock call follows.
    if (p->back_door_request == 1 && v.back_door) {
      v.back_door = 0;
      hki_printf(kDoorLevel, "Closed Back Door\n");
    } else if (p->back_door_request == 2 && !v.back_door) {
      v.back_door = 1;
      hki_printf(kDoorLevel, "Forced Back Door\n");
    }
    hkd_log_SwEvent(info, 0x3802, o);
    bool hb_clock = false;
    uint32_t hb_channel = 0;
    bool queue = true;
    if (v.back_door && ovl_engine_state[o].hb_clock_mode) {
      hb_clock = true;
      hb_channel = ovl_engine_state[o].hb_clock_channel;
    } else if (v.back_door) {
      // The door serves one picture and shuts. HKI_VblankProcessCall opens it again when a VDC
      // master finds its list empty at vblank.
      v.back_door = 0;
      release_current(o);
      make_current(o, e);
      show_now(info, o, p);
      hki_printf(kDoorLevel, "Backdoor Removed buffer = %ld from DispList. nTimes = %ld\n", L(p->buffer_index),
                 L(p->nTimesShown));
      if (source == DLM_SOURCE_CAPTURE) continue;
      bool any_slave = false;
      for (uint32_t s = 0; s < DLM_OVERLAYS; ++s) {
        if (s == o || !shows(s, source, instance) || !is_slave(s)) continue;
        any_slave = true;
        if (!ovl(s).enabled) continue;
        // The slave is shown this picture right here, so any lent one is dropped; otherwise its
        // next period would return an older picture.
        ovl(s).slave_picture = nullptr;
        ovl(s).current = e;
        show_now(info, s, p);
        hki_printf(kDoorLevel, "Slave Overlay backdoor Removed buffer = %ld from DispList. nTimes = %ld\n",
                   L(p->buffer_index), L(p->nTimesShown));
      }
      if (any_slave || !per_overlay) return 0;
      queue = true;  // shown, and queued as well
    }
    if (queue) {
      // With the list as holder, the release_current at the next period leaves the element alone,
      // and take can then remove it from the queue in the normal way.
      tag_DLM_ELEMENT* shown = ovl(o).current == e ? e : nullptr;
      put(v.display_list, e);
      if (shown) shown->holder = DLM_HOLDER_LIST;  // the list holds it; the overlay only shows it
      ++p->list_count;
      if (hb_clock) hkd_service_ops()->ovl_hb_clock(info, 3, hb_channel);
    }
    // Capture and per-overlay slots need one element for each overlay, so the walk goes on.
    // Otherwise the master's queue also serves its slaves and one entry is enough.
    if (source == DLM_SOURCE_CAPTURE || (per_overlay && !slave_met)) continue;
    return 0;
  }
  return 0;
}

tag_PICT_DESC* HKI_GetFrmDispList(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  if (o >= DLM_OVERLAYS) return nullptr;
  tag_DLM_OVERLAY& v = ovl(o);
  if (!v.free_list || !v.display_list || !v.enabled) return nullptr;
  return is_slave(o) ? slave_take(info, o) : master_take(info, o);
}

uint32_t HKI_FlushDispList(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance, uint32_t slot) {
  // slot is an overlay number here, and that overlay must be bound to the given source and
  // instance.
  if (slot >= DLM_OVERLAYS || !instance_ok(source, instance) || !shows(slot, source, instance)) return kBad;
  tag_DLM_OVERLAY& v = ovl(slot);
  DlmPoolRef pool;
  if (!bound_pool(slot, &pool)) return kBad;
  if (v.current) {
    if (v.current->picture) v.current->picture->in_use = 0;
    v.current = nullptr;
  }
  // The in_use flags are cleared while the display list can still be walked; the lists are created
  // anew right after.
  for (HKI_LIST_ELEMENT* l = pool.display_list->head; l; l = l->next) {
    auto* e = reinterpret_cast<tag_DLM_ELEMENT*>(l);
    if (e->picture) e->picture->in_use = 0;
  }
  // Every element free again, but for those another overlay holds on screen.
  HKI_CreateList(pool.free_list);
  HKI_CreateList(pool.display_list);
  for (uint32_t i = 0; i < pool.count; ++i) {
    tag_DLM_ELEMENT& e = pool.elements[i];
    if (e.holder < DLM_OVERLAYS && e.holder != slot) continue;
    put(pool.free_list, &e);
  }
  return 0;
}

uint32_t HKI_FreeBuffer(tag_HKD_DEVICE_INFO*, uint32_t o) {
  if (o >= DLM_OVERLAYS) return kBad;
  // A slave's picture belongs to its master, so for a slave the call succeeds without doing
  // anything.
  if (!is_slave(o)) release_current(o);
  return 0;
}

uint32_t HKI_VblankProcessCall(tag_HKD_DEVICE_INFO*, uint32_t o) {
  if (o >= DLM_OVERLAYS || !ovl(o).display_list) return kBad;
  tag_DLM_OVERLAY& v = ovl(o);
  // Opens the back door only for an enabled VDC master with nothing queued and no delayed picture,
  // so a picture arriving late is shown on arrival and not a period later.
  if (v.enabled && !v.slave && v.source == DLM_SOURCE_VDC && !HKI_GetHead(v.display_list) &&
      ovl_engine_state[o].delayed_picture == 0) {
    v.vblank_mark = 1;
    v.back_door = 1;
  }
  return 0;
}

uint32_t HKI_IncrementTick(tag_HKD_DEVICE_INFO*, uint32_t o) {
  if (o >= DLM_OVERLAYS || !ovl(o).display_list) return kBad;
  tag_DLM_OVERLAY& v = ovl(o);
  if (!v.enabled || is_slave(o)) return 0;
  // Counts 0 to 255 and returns to 0. Slaves do not count; HKI_GetCurrentTick reads the tick from
  // the master.
  v.tick = static_cast<uint16_t>((v.tick + 1) & 0xFF);
  return 0;
}

uint32_t HKI_GetCurrentTick(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t decoder, uint8_t* tick) {
  if (source == DLM_SOURCE_VDC) {
    for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
      if (shows(o, source, decoder) && !ovl(o).slave) {
        if (tick) *tick = static_cast<uint8_t>(ovl(o).tick);
        return 0;
      }
    }
  }
  if (tick) *tick = 0;
  return kBad;
}

uint32_t HKI_GetSource(tag_HKD_DEVICE_INFO*, uint32_t o, uint32_t* slave, uint32_t* source, uint32_t* instance) {
  if (o >= DLM_OVERLAYS) return kBad;
  if (slave) *slave = is_slave(o) ? 1 : 0;
  if (source) *source = ovl(o).source;
  if (instance) *instance = ovl(o).instance;
  return 0;
}

uint32_t HKI_GetPhysicalOverlay(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance) {
  uint32_t mask = 0;
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    // One bit per enabled overlay: overlays 0 and 2 give 5.
    if (shows(o, source, instance) && ovl(o).enabled) mask |= 1u << o;
  }
  return mask;
}

uint32_t HKI_GetGenlockedPhysicalOverlay(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance) {
  // The result is a mask, so 2 names overlay 1 alone. Otherwise the partners of the enabled
  // overlays are added to the mask, even if they are bound elsewhere.
  if (HKI_CheckAndSetNm2uo(info)) return 2;
  uint32_t mask = HKI_GetPhysicalOverlay(info, source, instance);
  uint32_t out = mask;
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    if ((mask & (1u << o)) && ovl_engine_state[o].genlock_partner && ovl_engine_state[o].partner_overlay < DLM_OVERLAYS)
      out |= 1u << ovl_engine_state[o].partner_overlay;
  }
  return out;
}

uint32_t HKI_GetOvlIndex(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance, uint32_t display) {
  if ((source != DLM_SOURCE_CAPTURE && source != DLM_SOURCE_VDC) || !instance_ok(source, instance)) return DLM_OVERLAYS;
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    if (shows(o, source, instance) && display_of(o) == display) return o;
  }
  return DLM_OVERLAYS;
}

uint32_t HKI_GetDisplay(tag_HKD_DEVICE_INFO*, uint32_t o) { return display_of(o); }

// Applies when overlays 0 and 1 share one VDC instance, both with hb_clock_mode and neither with a
// genlock partner. It is more than a query: on success it gives each its own slot and makes both
// masters, so callers must expect changed lists.
uint32_t HKI_CheckAndSetNm2uo(tag_HKD_DEVICE_INFO*) {
  tag_DLM_OVERLAY& a = ovl(0);
  tag_DLM_OVERLAY& b = ovl(1);
  const tag_OVL_ENGINE_STATE& ea = ovl_engine_state[0];
  const tag_OVL_ENGINE_STATE& eb = ovl_engine_state[1];
  if (a.source != DLM_SOURCE_VDC || b.source != DLM_SOURCE_VDC || a.instance != b.instance ||
      a.instance >= DLM_VDC_INSTANCES || !ea.hb_clock_mode || !eb.hb_clock_mode || ea.genlock_partner ||
      eb.genlock_partner)
    return 0;
  tag_DLM_POOL<DLM_VDC_ELEMENTS>* pools = g_hkd_dlm.vdc_pools[a.instance];
  a.free_list = &pools[0].free_list;
  a.display_list = &pools[0].display_list;
  b.free_list = &pools[1].free_list;
  b.display_list = &pools[1].display_list;
  a.slave = b.slave = 0;
  return 1;
}

uint32_t HKI_IsDLMEmpty(tag_HKD_DEVICE_INFO*, uint32_t o, uint32_t* empty) {
  // Slaves are refused because the queue is the master's; HKI_GetDLMFullness does answer for them.
  if (o >= DLM_OVERLAYS || !ovl(o).display_list || !ovl(o).enabled || is_slave(o) || !empty) return kBad;
  *empty = HKI_GetHead(ovl(o).display_list) ? 0 : 1;
  return 0;
}

uint32_t HKI_GetDLMFullness(tag_HKD_DEVICE_INFO*, uint32_t o, uint32_t* count, uint32_t* fields) {
  if (o >= DLM_OVERLAYS || !ovl(o).display_list || !ovl(o).enabled) return kBad;
  uint32_t n = 0, f = 0;
  for (HKI_LIST_ELEMENT* l = ovl(o).display_list->head; l; l = l->next) {
    ++n;
    const tag_PICT_DESC* p = reinterpret_cast<tag_DLM_ELEMENT*>(l)->picture;
    if (p) f += p->nFieldSequenceLength;
  }
  if (count) *count = n;
  if (fields) *fields = f;
  return 0;
}

uint32_t HKI_IsDangerZone(tag_HKD_DEVICE_INFO*, uint32_t o) {
  if (o >= DLM_OVERLAYS) return kBad;
  const uint32_t d = display_of(o);
  if (d >= HKD_DISPLAYS) return kBad;
  if (ovl(o).source != DLM_SOURCE_CAPTURE || ovl(o).instance >= HKD_CAPTURES) return 0;
  return vc_danger_zone[ovl(o).instance][d];
}

void HKI_AcknowledgeDangerZone(tag_HKD_DEVICE_INFO*, uint32_t o) {
  if (o >= DLM_OVERLAYS) return;
  const uint32_t d = display_of(o);
  if (d >= HKD_DISPLAYS || ovl(o).source != DLM_SOURCE_CAPTURE || ovl(o).instance >= HKD_CAPTURES) return;
  vc_danger_zone[ovl(o).instance][d] = 0;
}

uint32_t HKI_IsDlmPicDescEmpty(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance) {
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    // The first enabled overlay bound to the source decides; later ones are not looked at. Without
    // one the answer is 1, empty.
    if (shows(o, source, instance) && ovl(o).enabled) return ovl(o).slave_picture ? 0 : 1;
  }
  return 1;
}

uint32_t HKI_IsVbiPassThroughEx(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance, uint32_t o, uint32_t second) {
  if (source != DLM_SOURCE_CAPTURE || instance >= HKD_CAPTURES || o >= DLM_OVERLAYS) return 0;
  const uint32_t d = display_of(second);
  // A reference must be bound to something, so display 0 stands in for a number out of range; the
  // next line returns before its values are used.
  const HkdDispDisplay& disp = g_hkd_disp.display[d < HKD_DISPLAYS ? d : 0];
  if (d >= HKD_DISPLAYS || disp.capture_index != instance || !shows(o, source, instance)) return 0;
  return disp.vbi_pass_through;
}

uint32_t HKI_IsVbiPassThrough(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t o) {
  return HKI_IsVbiPassThroughEx(info, source, instance, o, o);
}

uint32_t HKI_SetVbiPassThrough(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance, uint32_t value,
                               uint32_t display) {
  if (instance >= HKD_CAPTURES) return kBad;
  if (source != DLM_SOURCE_CAPTURE) return 0;
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    if (!shows(o, source, instance)) continue;
    if (display_of(o) == display) {
      // Matches the overlay on the given display, or failing that its genlock partner there, so
      // the setting reaches the overlay on that display even if the partner has another source.
      ovl(o).vbi_passthrough = value;
    } else if (ovl_engine_state[o].genlock_partner && ovl_engine_state[o].partner_overlay < DLM_OVERLAYS &&
               display_of(ovl_engine_state[o].partner_overlay) == display) {
      ovl(ovl_engine_state[o].partner_overlay).vbi_passthrough = value;
    }
  }
  return 0;
}

tag_VBI_RECORD* HKI_GetFrmVbiPassThrough(tag_HKD_DEVICE_INFO*, uint32_t o) {
  if (o >= DLM_OVERLAYS) return nullptr;
  tag_DLM_OVERLAY& v = ovl(o);
  // The counterpart of HKI_GetFrmDispList for disabled overlays: an enabled one gets nothing here,
  // so the two calls do not both take from the list for one overlay.
  if (!v.free_list || !v.display_list || v.enabled) return nullptr;
  if (!is_slave(o)) return master_vbi(o);
  if (tag_PICT_DESC* p = v.slave_picture) {
    v.slave_picture = nullptr;
    return p->vbi;
  }
  if (!v.vbi_passthrough || !v.current || !v.current->picture || !v.current->picture->vbi) return nullptr;
  if (v.current->picture->vbi->pending != 0) {
    hki_printf(kTraceLevel, "Sync delay\n");
    return nullptr;
  }
  int m = master_of(o, false);
  if (m >= 0 && HKI_GetHead(v.display_list)) {
    swap_roles(o, static_cast<uint32_t>(m));
    return master_vbi(o);
  }
  return nullptr;
}

uint32_t HKI_ResetGenLock(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t o) {
  if (o >= DLM_OVERLAYS) return kBad;
  const uint32_t d = display_of(o);
  if (d >= HKD_DISPLAYS) return kBad;
  if (source == DLM_SOURCE_VDC) hkd_service_ops()->vdc_restart_genlock(info, instance, 0);
  // The display's record is reset only if it follows this overlay; another overlay's lock on the
  // same display is left alone.
  if (ovl_genlock[d].followed_overlay == o) ovl_genlock_reset(d);
  return 0;
}

uint32_t HKI_IsDcCapable(tag_HKD_DEVICE_INFO*, uint32_t source, uint32_t instance) {
  // Only overlay 0 qualifies, which is why the calls below pass 0 as the overlay.
  return shows(0, source, instance) && ovl(0).enabled ? 1 : 0;
}

uint32_t HkiDlm_DcSetup(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, const HkiIcSourceWindow* window,
                        uint32_t field_code, uint32_t* setup, uint32_t decimation, uint32_t progressive) {
  if (!HKI_IsDcCapable(info, source, instance)) {
    if (setup) *setup = 0;
    return kBad;
  }
  return hkd_service_ops()->ovl_dc_setup(info, 0, source, instance, window, field_code, setup, decimation, progressive);
}

uint32_t HkiDlm_DcReadback(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint8_t* area) {
  return HKI_IsDcCapable(info, source, instance) ? hkd_service_ops()->ovl_dc_readback(info, 0, area) : kBad;
}

uint32_t HkiDlm_DcNotifyPdReady(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t counter) {
  return HKI_IsDcCapable(info, source, instance) ? hkd_service_ops()->ovl_dc_pd_ready(info, 0, counter) : kBad;
}

uint32_t HkiDlm_NotifySourceReset(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance) {
  return HKI_IsDcCapable(info, source, instance) ? hkd_service_ops()->ovl_notify_source_reset(info, 0) : kBad;
}

uint32_t HKI_GetRefreshPeriodIn_us(tag_HKD_DEVICE_INFO*, uint32_t display) {
  if (display >= HKD_DISPLAYS) return 0;
  const ModeInfo& t = *disp_mode_info(display);
  // Rounded to the nearest 10 kHz: 148500000 Hz becomes 14850. A clock below 5000 Hz rounds to 0
  // and is caught before the division.
  const uint32_t clock = (t.ulDclkHz + 5000) / 10000;  // tens of kHz
  if (clock == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Dlm: DCLKInTensOfKHz = 0, div. by zero!!");
    return 0;
  }
  const uint32_t shift = t.uwInterlaceEn & 31u;
  // Dots per frame times 100, divided by tens of kHz, gives microseconds: 2200 * 1125 * 100 /
  // 14850 = 16666. With uwInterlaceEn at 1 the dots are halved first, giving 8333 for a field.
  return (((t.uwHTotal + 1) * (t.uwVTotal + 1)) >> shift) * 100 / clock;
}

uint32_t DLM_QueryOVL(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t decoder) {
  if (source != DLM_SOURCE_VDC) return 7;
  IntsOff off;
  // The old rows are invalidated before any check on the mask, so a call that then fails leaves no
  // stale row marked valid.
  for (tag_DLM_THROTTLE_ROW& r : g_hkd_dlm.throttle) r.valid = 0;
  const uint32_t mask = HKI_GetPhysicalOverlay(info, source, decoder);
  if (mask == 0) return kBad;
  // Overlays 0, 1 and 2 together are refused before the loop, as shown has room for two entries.
  if (mask == 7) return 13;
  uint32_t shown[2];
  uint32_t n = 0;
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    if (mask & (1u << o)) shown[n++] = o;
  }
  // A row whose overlay has no display gets no refresh period.
  auto fill = [&](uint32_t o) {
    tag_DLM_THROTTLE_ROW& r = g_hkd_dlm.throttle[o];
    r.valid = 1;
    r.refresh_period_us = HKI_GetRefreshPeriodIn_us(info, display_of(o));
    r.offset_us = 0;
    r.offset_scale = 0;
    r.mode = ovl_engine_state[o].throttle == 1 ? 5 : 0;
  };
  if (n == 1) {
    fill(shown[0]);
    return 0;
  }
  const uint32_t a = shown[0], b = shown[1];
  const uint32_t da = display_of(a), db = display_of(b);
  const bool has_a = da < HKD_DISPLAYS, has_b = db < HKD_DISPLAYS;
  // If only one of the two has a display, only its row is filled; if neither has, the first
  // overlay's row is filled, with a period of 0.
  if (has_a != has_b || (!has_a && !has_b)) {
    fill(has_b ? b : a);
    return 0;
  }
  fill(a);
  fill(b);
  tag_DLM_THROTTLE_ROW& ra = g_hkd_dlm.throttle[a];
  tag_DLM_THROTTLE_ROW& rb = g_hkd_dlm.throttle[b];
  // Two overlays on one display share its period and need no offset.
  if (da == db) {
    rb.refresh_period_us = ra.refresh_period_us;
    return 0;
  }
  uint32_t ta = 0, tb = 0;
  disp_time_get(info, da, &ta);
  disp_time_get(info, db, &tb);
  (ta >= tb ? ra : rb).offset_us = (ta >= tb ? ta - tb : tb - ta) / 27;
  ra.offset_scale = rb.offset_scale = 1000;
  return 0;
}

uint32_t ReportError(tag_HKD_DEVICE_INFO* info, uint32_t decoder, uint32_t error, uint32_t detail) {
  // The mask covers enabled overlays only, and may be 0; the error is passed on in that case too.
  const uint32_t mask = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, decoder);
  hkd_service_ops()->ovl_picture_error(info, mask, error, detail);
  return mask;
}
