// The overlay heartbeat (see ovl_heartbeat.h).
#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"

// Decides for each overlay which display event runs its per-field handler. The vertical-blank and
// vertical-line callbacks feed ovlhki_hb_clock, which looks up the overlay's record and passes it
// to ovlhki_hb_clock_overlay; there the Clocked flag lets the handler through once until the next
// vertical blank or reset clears it. A vertical blank also walks the decoder's list before it
// judges whether to run at once or leave the field to a later event. The setters change a record's
// sources or move it to another overlay. ovl_heartbeat_init must run first, to point each record
// at its own overlay.
OvlHeartbeat g_ovl_heartbeat[OVL_UNITS];

namespace {

constexpr uint32_t kTrace = 0x20008000;

OvlHeartbeat* record_of(uint32_t r) { return r < OVL_UNITS ? &g_ovl_heartbeat[r] : nullptr; }

// The kind and instance of a display-list source.
bool source_of(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t* kind, uint32_t* instance) {
  return HKI_GetSource(info, source, nullptr, kind, instance) == 0;
}

}  // namespace

void ovl_heartbeat_init() {
  std::memset(g_ovl_heartbeat, 0, sizeof g_ovl_heartbeat);
  for (uint32_t r = 0; r < OVL_UNITS; ++r) {
    g_ovl_heartbeat[r].Overlay = r;
    g_ovl_heartbeat[r].Source = static_cast<uint8_t>(r);
  }
}

void ovlhki_hb_event_vblank(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t) {
  ovlhki_hb_clock(info, OVL_HB_VBLANK, overlay);
}
void ovlhki_hb_event_vline(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t) {
  ovlhki_hb_clock(info, OVL_HB_VLINE, overlay);
}

uint32_t dlm_is_late_pict_expected(tag_HKD_DEVICE_INFO* info, uint32_t source) {
  uint32_t kind = 0;
  return source_of(info, source, &kind, nullptr) && kind == kOvlSourceDecoder ? 1 : 0;
}

void ovlhki_hb_clock_source(tag_HKD_DEVICE_INFO* info, OvlHeartbeat* hb) {
  if (!hb) return;
  uint32_t kind = 0, instance = 0;
  // At most one list is walked: the second source is looked at only when the first is not a
  // decoder.
  if (source_of(info, hb->Source, &kind, &instance) && kind == kOvlSourceDecoder) {
    hkd_service_ops()->vdc_walk_list(info, 0, instance, nullptr, 0);
  } else if (hb->DualSource && source_of(info, hb->SecondSource, &kind, &instance) && kind == kOvlSourceDecoder) {
    hkd_service_ops()->vdc_walk_list(info, 0, instance, nullptr, 0);
  }
}

void ovlhki_hb_clock_overlay(tag_HKD_DEVICE_INFO* info, OvlHeartbeat* hb, uint32_t clocked, uint32_t event) {
  if (!hb) return;
  // Only a change of the flag does work, and only a change to 1 runs the handler. The flag is
  // stored before the call, so an event raised while the handler runs already finds the field
  // clocked.
  if (hb->Clocked != clocked) {
    hb->Clocked = clocked;
    if (clocked) ovlhki_ovl_handler(info, hb->Overlay);
    return;
  }
  if (event == OVL_HB_LATE_PICTURE) {
    // A second late picture in the field: hold the context a moment. A
    // counter that stands over a run of reads (the board clock held while
    // this context runs) would never end the wait: it ends there too.
    const uint32_t start = lld_rd32(info->regbase, OVL_COUNTER_27M);
    uint32_t last = start, still = 0;
    for (;;) {
      const uint32_t now = lld_rd32(info->regbase, OVL_COUNTER_27M);
      // The counter runs down, so start - now is the time passed, and unsigned arithmetic keeps it
      // right across a wrap. From 70000 the wait goes on at 3335 (66665 ticks) and ends at 3334.
      if (start - now > OVL_HB_LATE_WAIT_TICKS) break;
      still = now == last ? still + 1 : 0;
      if (still >= OVL_HB_LATE_STILL_READS) break;
      last = now;
    }
  } else {
    // A reset or vertical blank that finds Clocked already 0 lands here too, so this trace does
    // not prove that the handler ran.
    hki_printf(kTrace, "ovlhki_hb_clock: already clocked (%x)\n", static_cast<unsigned>(hb->Status));
  }
}

uint32_t ovlhki_hb_clock(tag_HKD_DEVICE_INFO* info, uint32_t event, uint32_t record) {
  hki_printf(kTrace, "ovlhki_hb_clock(%d, %d)\n", static_cast<int>(event), static_cast<int>(record));
  if (event > OVL_HB_LATE_PICTURE) return 1;
  OvlHeartbeat* hb = record_of(record);
  if (!hb) return 1;
  switch (event) {
    case OVL_HB_RESET: ovlhki_hb_clock_overlay(info, hb, 0, event); break;
    case OVL_HB_VBLANK: {
      // Clearing comes first: with Clocked still 1 from the last field, the call that sets it
      // below would change nothing and the handler would be skipped.
      ovlhki_hb_clock_overlay(info, hb, 0, event);
      if (!(hb->Overlay == 0 && HKI_CheckAndSetNm2uo(info))) ovlhki_hb_clock_source(info, hb);
      uint32_t empty = 1;
      if (HKI_IsDLMEmpty(info, hb->Source, &empty) != 0) {
        hki_printf(kTrace, "ovlhki_hb_clock: HKI_IsDLMEmpty() failed.\n");
        empty = 1;
      }
      uint32_t available = 0;
      // A failed query counts as no picture, as a failed list query counts as empty. For a decoder
      // source both failures together therefore choose the wait.
      if (ovlhki_is_picture_available(info, hb->Overlay, &available) != 0) available = 0;
      const uint32_t late = dlm_is_late_pict_expected(info, hb->Source);
      hb->Status = (empty ? OVL_HB_EMPTY : 0) | (late ? OVL_HB_LATE : 0) | (available ? OVL_HB_AVAILABLE : 0);
      // A decoder source with an empty list and no picture has Status 3 and waits; with a picture
      // available it has Status 7 and runs now.
      if (empty && late && !available) {
        hki_printf(kTrace, "ovlhki_hb_clock: waiting for vline / ph.\n");
      } else {
        ovlhki_hb_clock_overlay(info, hb, 1, event);
      }
      break;
    }
    default: ovlhki_hb_clock_overlay(info, hb, 1, event); break;
  }
  return 0;
}

void ovlhki_hb_reset(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t overlay, uint32_t source, uint32_t dual,
                     uint32_t second) {
  OvlHeartbeat* hb = record_of(record);
  if (!hb) return;
  // Events find the record by its index, but the handler runs for this field, so the two numbers
  // may differ.
  hb->Overlay = overlay;
  hb->Source = static_cast<uint8_t>(source);
  hb->DualSource = dual ? 1 : 0;
  hb->SecondSource = static_cast<uint8_t>(second);
  hb->Status = 0;
  ovlhki_hb_clock(info, OVL_HB_RESET, record);
}

void ovlhki_hb_set(tag_HKD_DEVICE_INFO*, uint32_t record, uint32_t source, uint32_t dual, uint32_t second) {
  OvlHeartbeat* hb = record_of(record);
  if (!hb) return;
  hb->Source = static_cast<uint8_t>(source);
  hb->DualSource = dual ? 1 : 0;
  hb->SecondSource = static_cast<uint8_t>(second);
}

void ovlhki_hb_dualsource(tag_HKD_DEVICE_INFO*, uint32_t record, uint32_t dual, uint32_t second) {
  OvlHeartbeat* hb = record_of(record);
  if (!hb) return;
  hb->DualSource = dual ? 1 : 0;
  hb->SecondSource = static_cast<uint8_t>(second);
}

void ovlhki_hb_replace(tag_HKD_DEVICE_INFO*, uint32_t new_record, uint32_t old_record) {
  OvlHeartbeat* to = record_of(new_record);
  OvlHeartbeat* from = record_of(old_record);
  // Moving a record onto itself must stop here, or the memset below would wipe it. The copy
  // carries Clocked along, so a field already handled is not handled again under the new record.
  if (!to || !from || to == from) return;
  *to = *from;
  to->Overlay = new_record;
  std::memset(from, 0, sizeof *from);
}
