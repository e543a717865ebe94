// The recording indexer's interrupt service and messages.
#include "hwaccess/hkd/stc/pvr.h"

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_regs.h"

PvrState g_pvr[PVR_COUNT];

const uint32_t PVRIntBitMaskTbl[PVR_ENTRIES] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x4000};
const uint32_t PVRCatalogIdTbl[PVR_ENTRIES] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};

namespace {

constexpr uint32_t kControl = 0x7A5C;
constexpr uint32_t kStatus = 0x7A64;
constexpr uint32_t kValue68 = 0x7A68, kValue6C = 0x7A6C, kValue70 = 0x7A70;
constexpr uint32_t kSetup60 = 0x7A60, kSetupFC = 0x7AFC;
constexpr uint32_t TpsIntStatusReg[4] = {0x7984, 0x7988, 0x798C, 0x7990};
constexpr uint32_t TpsPVRStatusMask = 0x80000000u;
constexpr uint32_t PVR_INT_MASK[PVR_COUNT] = {0x40000000u, 0x80000000u};
constexpr uint32_t kOrder[PVR_ENTRIES] = {4, 5, 6, 7, 3, 0, 1, 2, 8};
constexpr uint32_t kStopped = 2047;
constexpr uint32_t kLevel = 0x40040000;
constexpr uint32_t kPictureCountRecord = 0x400, kTimeRecord = 0x200;
constexpr uint32_t kMaxRecords = 11;

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }
void wr(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t v) { hkd_reg_write(info, off, v); }

// The status bits to report: the entries the current selection names (the
// table itself stays as it is, so a later selection can bring an entry back).
uint32_t mask_of(uint32_t selection) {
  uint32_t m = 0;
  for (int e = 0; e < PVR_ENTRIES; ++e) {
    if (selection & (1u << e)) m |= PVRIntBitMaskTbl[e];
  }
  return m;
}

uint32_t word_of(uint32_t command, uint32_t length) {
  return (length ? 0x80000000u : 0u) | HKD_COMPONENT_TSPF << 21 | (command & 0xFFFFu) << 5 | (length & 0x1Fu);
}

}  // namespace

uint32_t HkiPVRIsrInit(tag_HKD_DEVICE_INFO* info) {
  for (PvrState& p : g_pvr) {
    p = {};
    p.pvrPipe = -1;
    p.elementSelection = kStopped;
  }
  wr(info, kControl, 0);
  wr(info, kSetupFC, 15);
  wr(info, kStatus, 0);
  wr(info, kSetup60, 13632000);
  return 0;
}

uint32_t HkiPVRParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t pvr = (word >> 17) & 1u, pipe = (word >> 13) & 3u, command = (word >> 5) & 0xFFu;
  hki_printf(kLevel, "PVR HKI Msg  on Pipe %d PVR %d \n", static_cast<int>(pipe), static_cast<int>(pvr));
  PvrState& p = g_pvr[pvr];
  const uint32_t length = word & 0x1Fu;
  const uint32_t value = payload && length ? payload[0] : 0;
  switch (command) {
    case HKI_PVR_START:
      for (uint32_t& l : p.lastLatch) l = 0;
      p.reportMask = mask_of(p.elementSelection);
      hkd_irq_set(info, TpsIntStatusReg[pipe], TpsPVRStatusMask);
      p.pvrPipe = static_cast<int32_t>(pipe);
      p.pvrActive = 1;
      break;
    case HKI_PVR_STOP: {
      p.pvrActive = 0;
      hkd_irq_clear(info, TpsIntStatusReg[pipe], TpsPVRStatusMask);
      p.elementSelection = kStopped;
      p.pvrPipe = -1;
      if (hkd_put_lld_message(info, word_of(pvr << 12 | pipe << 8 | HKI_PVR_EVENT, 0), nullptr) != 0)
        hki_printf(kLevel, "PVR: stop report not sent\n");
      break;
    }
    case HKI_PVR_ELEMENT_SELECTION:
      p.elementSelection = value;
      hki_printf(kLevel, "HKI_PVR_ELEMENT_SELECTION =%x\n", static_cast<unsigned>(value));
      if (p.pvrActive) p.reportMask = mask_of(value);
      break;
    case HKI_PVR_CATALOG_SET_PICTURE_COUNT:
      p.pictureCount = value;
      hki_printf(kLevel, "HKI_PVR_CATALOG_SET_PICTURE_COUNT =%x\n", static_cast<unsigned>(value));
      break;
    default: return 0;
  }
  hkd_put_lld_message(info, word, payload);
  return 0;
}

void HkiPVRIsrHandler(tag_HKD_DEVICE_INFO* info, uint32_t input, uint32_t status) {
  const uint32_t pipe = (status & TpsPVRStatusMask) ? input : 0;
  const uint32_t st = rd(info, kStatus);
  uint32_t pvr;
  if ((st & PVR_INT_MASK[1]) && g_pvr[1].pvrPipe == static_cast<int32_t>(pipe)) {
    pvr = 1;
  } else if ((st & PVR_INT_MASK[0]) && g_pvr[0].pvrPipe == static_cast<int32_t>(pipe)) {
    pvr = 0;
  } else {
    hki_printf(kLevel, "Error: Unknown PVR Interrupt \n");
    return;
  }
  PvrState& p = g_pvr[pvr];
  if (!p.pvrActive) return;

  wr(info, kControl, (rd(info, kControl) & ~0x4u) | pvr << 2);
  const uint64_t now = hkd_timestamp64_of(info);
  const uint32_t s = rd(info, kStatus);
  PvrEventRecord TempPVRBuffer[kMaxRecords];
  uint32_t records = 0;
  bool picture = false;
  uint32_t picture_value = 0;
  for (uint32_t e : kOrder) {
    if (!(s & PVRIntBitMaskTbl[e] & p.reportMask)) continue;
    wr(info, kControl, (rd(info, kControl) & ~0x78u) | e << 3);
    if (!(rd(info, kStatus) & 1u)) continue;
    PvrEventRecord& r = TempPVRBuffer[records++];
    r = {PVRCatalogIdTbl[e], rd(info, kValue68), rd(info, kValue70), rd(info, kValue6C)};
    p.lastLatch[e] = r.value68;
    if (r.catalogId == 0x10) {
      picture = true;
      picture_value = r.value68;
    }
  }
  if (picture && (p.elementSelection & (1u << 10))) {
    TempPVRBuffer[records++] = {kPictureCountRecord, picture_value, 0, p.pictureCount++};
  }
  if (p.elementSelection & (1u << 9)) {
    TempPVRBuffer[records++] = {kTimeRecord, 0, static_cast<uint32_t>(now >> 32), static_cast<uint32_t>(now)};
  }
  wr(info, kStatus, PVR_INT_MASK[pvr]);

  // A message's length field holds at most 31 words: the records go out
  // seven at a time.
  const uint32_t command = pvr << 12 | (pipe & 3u) << 8 | HKI_PVR_EVENT;
  for (uint32_t at = 0; at < records; at += PVR_RECORDS_PER_MESSAGE) {
    const uint32_t n = records - at < PVR_RECORDS_PER_MESSAGE ? records - at : PVR_RECORDS_PER_MESSAGE;
    if (hkd_put_lld_message(info, word_of(command, 4 * n), reinterpret_cast<uint32_t*>(&TempPVRBuffer[at])) != 0)
      hki_printf(kLevel, "PVR: event report not sent\n");
  }
}
