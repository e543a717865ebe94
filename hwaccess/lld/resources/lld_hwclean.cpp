// The per-component clean-ups: from the kernel side, what a component's
// Close would have done. Each finds the instance its resource id names in
// the frame block, lowers its reference count by the references dropped,
// frees the record when none is left and, for a process that ended
// (forced), stops the hardware the instance drove, by register writes or a
// message to the component's firmware handler.
//
// The frame block is written by user processes: every index, element
// number and register offset read from it is checked before it is used.
#include <cstring>
#include <initializer_list>

#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/resources/lld_hwres.h"
#include "hwaccess/lld/resources/lld_hwres_int.h"
#include "hwaccess/lld/strmif/lld_strmif.h"

namespace {

uint32_t g_scratch_word;

// A count lowered by the references dropped, never below 0.
uint32_t lowered(uint32_t value, uint32_t count) { return value > count ? value - count : 0; }
int32_t lowered(int32_t value, uint32_t count) {
  int64_t v = static_cast<int64_t>(value) - count;
  return v > 0 ? static_cast<int32_t>(v) : 0;
}

void post(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload = nullptr) {
  lld_frame_ops()->put_message(info, word, payload);
}

// The record among `area`'s whose word `match_word` holds `id`, or -1.
int32_t find_record(const FrameBlock& f, const HwlFramexArea& area, uint32_t id, uint32_t match_word = 0) {
  for (uint32_t i = 0; i < area.records; ++i) {
    if (f.word(area.record(i), match_word) == id) return static_cast<int32_t>(i);
  }
  return -1;
}

void clear_words(const FrameBlock& f, uint32_t record, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) f.word(record, w) = 0;
}

// The primary (resource id 1) or secondary (2) record of a pair, or -1.
int32_t pair_index(uint32_t id) { return id == 1 || id == 2 ? static_cast<int32_t>(id - 1) : -1; }

// The offset of the record among `area`'s whose word `match_word` holds
// `id` into `rec`; false (after `missing` at `level`) when none does.
bool found_record(const FrameBlock& f, const HwlFramexArea& area, uint32_t id, uint32_t match_word, int level,
                  const char* missing, uint32_t* rec) {
  const int32_t i = find_record(f, area, id, match_word);
  if (i < 0) {
    lld_print(level, "%s", missing);
    return false;
  }
  *rec = area.record(static_cast<uint32_t>(i));
  return true;
}

// A reference count that must hold the references dropped: lowered by
// them, or false (after `mismatch` at `level`, the count unchanged) when it
// holds fewer.
bool dropped(uint32_t& refs, uint32_t count, int level, const char* mismatch) {
  if (refs < count) {
    lld_print(level, "%s", mismatch);
    return false;
  }
  refs -= count;
  return true;
}

// The trace of a clean-up that goes on to the hardware ("cleanup" or
// "shutdown", the component's name, its resource id and the block).
void announce(const char* verb, const char* what, uint32_t id, const void* block) {
  lld_print(6, "%s %s %d in 0x%x\n", verb, what, static_cast<int>(id), lld_hw_address(block));
}

// The clean-up of a pair's record (primary or secondary I2S input or
// output, S/PDIF output): its trace, its count (word 2) lowered; true with
// the record's offset in `rec` when no reference is left.
bool pair_released(const FrameBlock& f, const HwlFramexArea& area, uint32_t id, uint32_t count, const char* what,
                   uint32_t* rec) {
  const int32_t i = pair_index(id);
  lld_print(6, "cleanup %s %s component\n", i == 0 ? "primary" : "secondary", what);
  *rec = area.record(static_cast<uint32_t>(i));
  uint32_t& refs = f.word(*rec, 2);
  refs = lowered(refs, count);
  return refs == 0;
}

}  // namespace

uint32_t& FrameBlock::scratch() {
  g_scratch_word = 0;
  return g_scratch_word;
}

// ---- 1394, AADC, APR --------------------------------------------------------------

int lld_1394_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void* block, uint32_t id, uint32_t, uint32_t forced) {
  if (forced) announce("cleanup", "1394 components", id, block);
  return 0;
}

// The analogue TV-audio decoder's Close lowers its own open count (the
// record's fourth word); the kernel lowers it only for a process that ended
// with opens, and frees the record's name and mode when none are left.
int lld_aadc_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block || !forced) return 0;
  static const char kName[] = "lld_aadc_cleanup";
  const uint32_t instance = id & 0xFFFFu;
  if (id == 0) {
    lld_print(3, "%s ERROR: resource_id invalid 0x%x\n", kName, id);
    return 0;
  }
  if (instance >= kHwlFramexAadc.records) {
    lld_print(3, "%s ERROR: AADC instance invalid 0x%x\n", kName, id);
    return 0;
  }
  FrameBlock f(block);
  const uint32_t rec = kHwlFramexAadc.record(instance);
  uint32_t& refs = f.word(rec, kHwlAadcOpenCountWord);
  if (!dropped(refs, count, 3, "lld_aadc_cleanup: Reference count does not match.\n")) return 0;
  if (refs == 0) clear_words(f, rec, {0, 1});
  return 0;
}

int lld_apr_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  static const char kName[] = "lld_apr_cleanup";
  if (id < 1 || id > 3) {
    lld_print(3, "%s ERROR: resource_id invalid 0x%x\n", kName, id);
    return 0;
  }
  FrameBlock f(block);
  const uint32_t rec = HwlFramexAprBlockOffset(id);
  uint32_t& refs = f.word(rec, kHwlAprRefCountWord);
  if (!dropped(refs, count, 3, "lld_apr_cleanup: Reference count does not match.\n")) return 0;
  if (refs != 0 || !forced) return 0;
  // Component 3, command 4 + 0x4000 x (id - 1): stop that instance.
  post(info, ((((id - 1) << 19) | 0x80u) & 0x1FFFFFu) | 0x600000u);
  f.clear(rec, kHwlFramexApr.record_bytes);
  return 0;
}

// ---- ADC, AM, AP ----------------------------------------------------------------------

int lld_adc_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  const int32_t i = find_record(f, kHwlFramexAdc, id, kHwlAdcResourceIdWord);
  if (i < 0) {
    lld_print(0, "lld_adc_cleanup: resource_id does not match!\n");
    return 0;
  }
  lld_print(6, "lld_adc_cleanup:found AdcInstance[%d]\n", i);
  const uint32_t rec = kHwlFramexAdc.record(static_cast<uint32_t>(i));
  uint32_t& refs = f.word(rec, kHwlAdcRefCountWord);
  if (!dropped(refs, count, 0, "lld_adc_cleanup: Reference count does not match!\n") || refs != 0) return 0;
  clear_words(f, rec, {0, 1, 3, 4, 5, 12, 14});
  f.word(rec, 13) = 1;
  if (!forced) return 0;
  announce("cleanup", "adc components", id, block);
  ChipRegs regs(info);
  if (id == 1) regs.toggle(0x0240C, 1u << 18);
  if (id == 2) regs.toggle(0x2638, 1u << 10);
  return 0;
}

namespace {

// The mixer and the processor: a count of 0 stays 0, no mismatch check, and
// the record is freed (also for an explicit release) when no reference is left.
bool audio_unit_cleanup(const FrameBlock& f, const HwlFramexArea& area, uint32_t id, uint32_t count,
                        uint32_t cleared_words, const char* missing) {
  uint32_t rec = 0;
  if (!found_record(f, area, id, kHwlAmResourceIdWord, 6, missing, &rec)) return false;
  uint32_t& refs = f.word(rec, kHwlAmRefCountWord);
  if (refs != 0) refs = lowered(refs, count);
  if (refs != 0) return false;
  for (uint32_t w = 0; w < cleared_words; ++w) f.word(rec, w) = 0;
  return true;
}

}  // namespace

int lld_am_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  if (!audio_unit_cleanup(f, kHwlFramexAm, id, count, 10, "lld_am_cleanup: pAmInstance == NULL, ERROR!\n") || !forced)
    return 0;
  announce("cleanup", "am components", id, block);
  ChipRegs regs(info);
  if (id == 1) regs.clear(0x02400, (1u << 3) | (1u << 4));
  if (id == 2) regs.clear(0x25EC, 1u << 0);
  return 0;
}

int lld_ap_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  if (!audio_unit_cleanup(f, kHwlFramexAp, id, count, 7, "lld_ap_cleanup: pApInstance == NULL, ERROR!\n") || !forced)
    return 0;
  announce("cleanup", "ap components", id, block);
  ChipRegs regs(info);
  switch (id) {
    case 1: regs.clear(0x0240C, 1u << 16); break;
    case 2:
      regs.clear(0x0240C, 1u << 20);
      regs.clear(0x2768, 3u << 26);
      break;
    case 3: regs.clear(0x0240C, 1u << 22); break;
    default: break;
  }
  return 0;
}

// ---- AVDC, DISP, IC -------------------------------------------------------------------

int lld_avdc_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block || !forced) return 0;
  FrameBlock f(block);
  uint32_t& refs = f.word(kHwlFramexAvdc.offset);
  if (!dropped(refs, count, 3, "lld_avdc_cleanup: Reference count does not match.\n") || refs != 0) return 0;
  f.word(0x27CEC) = 0;
  f.word(0x27CD8) = 0;
  announce("shutdown", "avdc component", id, block);
  ChipRegs regs(info);
  regs.set(0xA02C, (1u << 1) | (1u << 17));
  regs.clear(0xA02C, (1u << 2) | (1u << 18));
  regs.clear(0xAB50, (1u << 0) | (1u << 4));
  regs.wr(0xA938, 0);
  return 0;
}

// The display's Close lowers the all-process count itself after it has
// released its reservation, so only a process that ended has its clients
// taken off here.
int lld_disp_cleanup(tag_HKD_DEVICE_INFO* info, hk_file* client, void* block, uint32_t id, uint32_t count,
                     uint32_t forced) {
  if (!block || !forced) return 0;
  if (id == 0) {
    lld_print(3, "lld_disp_cleanup ERROR: resource_id must be nonzero\n");
    return 0;
  }
  if (id > 2) {
    lld_print(3, "lld_disp_cleanup ERROR: resource_id 0x%x is no display\n", id);
    return 0;
  }
  FrameBlock f(block);
  int32_t& clients = reinterpret_cast<int32_t&>(f.word(HwlFramexDispClientCountOffset(id)));
  clients = lowered(clients, count);
  lld_print(4, "lld_disp_cleanup: Client 0x%X ABEND on Display %d\n", lld_hw_address(client), static_cast<int>(id - 1));
  if (clients > 0) return 0;
  lld_print(4, "lld_disp_cleanup:   Last client, disabling Display\n");
  // DISP_HKI_ENABLE_VBLANK for the display, without payload: its
  // vertical-blank work stops.
  post(info, lld_hw_message(LLD_HW_DISP, 3 + 0x1000 * (id - 1)));
  ChipRegs regs(info);
  if (id == 1) {
    regs.wr(0x1044, 0);
    regs.wr(0x1758, 0);
    regs.wr(0x1400, 1);
    regs.wr(0x603C, 0x42112208);
    regs.clear(0x50, 1u << 16);
  } else {
    regs.wr(0x1C00, 1);
    regs.clear(0x50, 1u << 20);
  }
  return 0;
}

int lld_ic_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  if (id != 1 && id != 2) {
    lld_print(3, "%s: Invalid resource_id=%d\n", "lld_ic_cleanup", static_cast<int>(id));
    return 0;
  }
  // A close lowers the open count itself: only the opens of a process that
  // ended are taken back here.
  if (!forced) return 0;
  FrameBlock f(block);
  const uint32_t rec = HwlFramexIcInstanceOffset(id);
  uint32_t& refs = f.word(rec, 1);
  refs = lowered(refs, count);
  if (refs == 0) f.clear(rec, kHwlIcInstanceBytes);
  return 0;
}

// ---- I2S inputs and outputs, overlay -----------------------------------------------------

int lld_i2si_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block || pair_index(id) < 0) return 0;
  FrameBlock f(block);
  uint32_t rec = 0;
  if (!pair_released(f, kHwlFramexI2si, id, count, "I2SI", &rec)) return 0;
  f.word(rec, 1) = 0;
  if (!forced) return 0;
  f.word(rec, 0) = 0;
  announce("cleanup", "i2si components", id, block);
  ChipRegs regs(info);
  if (id == 1) regs.toggle(0x0240C, 1u << 13);
  if (id == 2) regs.toggle(0x2648, 1u << 21);
  return 0;
}

int lld_i2so_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block || pair_index(id) < 0) return 0;
  FrameBlock f(block);
  uint32_t rec = 0;
  if (!pair_released(f, kHwlFramexI2so, id, count, "i2so", &rec)) return 0;
  clear_words(f, rec, {0, 1});
  if (!forced) return 0;
  announce("cleanup", "i2so components", id, block);
  ChipRegs regs(info);
  const uint32_t output = id == 1 ? 0x02444 : 0x02448;
  regs.clear(output, (1u << 0) | (1u << 14));
  regs.clear(0x2648, id == 1 ? 1u << 1 : 1u << 2);
  return 0;
}

// The overlay's Close lowers the shared open count itself, under the
// overlays' mutex, so only a process that ended has its opens taken off
// here.
int lld_ovl_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block || !forced) return 0;
  FrameBlock f(block);
  HwlFramexArea records = {kHwlFramexOvlSharedOffset, kHwlOvlRecordBytes, kHwlOvlRecords};
  uint32_t rec = 0;
  if (!found_record(f, records, id, kHwlOvlResourceIdWord, 6, "lld_ovl_cleanup: pOvlInstance == NULL, ERROR!\n", &rec))
    return 0;
  uint32_t& refs = f.word(rec, kHwlOvlRefCountWord);
  if (refs != 0) refs = lowered(refs, count);
  if (refs != 0) return 0;
  f.word(rec, kHwlOvlBoundWord) = 0;
  clear_words(f, rec, {0, 1, 2, 4, 5, 6, 10, 11, 12, 13});
  announce("cleanup", "ovl components", id, block);
  ChipRegs regs(info);
  if (id == 1) {
    regs.clear(0x1100, 3u);
  } else if (id == 2) {
    regs.clear(0x6900, 1u);
  } else if (id >= 3 && id <= 5) {
    // Stop the overlay instance: its zeroed settings, then its stop command.
    uint32_t zeros[30] = {};
    post(info, lld_hw_message(LLD_HW_OVL, 0x8018 + 0x1000 * (id - 3), 30), zeros);
    post(info, lld_hw_message(LLD_HW_OVL, 5 + 0x1000 * (id - 3)));
  }
  return 0;
}

// ---- Stream interface --------------------------------------------------------------------

namespace {

// The FIFO write client that feeds a FIFO, from its writing party and the
// party's connection point.
uint32_t fifo_write_client(uint32_t party, uint32_t connection) {
  switch (party) {
    case 4: return connection ? 11 : 7;
    case 5: return connection ? 7 : 11;
    case 7: return 11;
    case 11: return connection == 2 ? 11 : 7;
    default: return 0;
  }
}

}  // namespace

int lld_si_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  uint32_t rec = 0;
  if (!found_record(f, kHwlFramexSiObjects, id, kHwlSiAssignedNameWord, 6,
                    "lld_si_cleanup: pSiInstance == NULL, ERROR!\n", &rec))
    return 0;
  // Everything the hardware steps need is read before anything changes.
  const uint32_t type = f.word(rec, kHwlSiBufferTypeWord);
  const uint32_t e0 = f.word(rec, kHwlSiElement0Word);
  const uint32_t e1 = f.word(rec, kHwlSiElement1Word);
  const uint32_t client = fifo_write_client(f.word(rec, kHwlSiParty0Word), f.word(rec, kHwlSiConnection0Word));

  uint32_t& refs = f.word(rec, kHwlSiRefCountWord);
  if (refs != 0) refs = lowered(refs, count);
  uint32_t& open = f.word(kHwlFramexSiOpenCount);
  if (open != 0) open = lowered(open, count);
  const bool instance_gone = refs == 0;
  const bool interface_gone = open == 0;

  // The elements stay with the instance while another reference holds it.
  if (instance_gone) {
    uint32_t& in_use = f.word(kHwlFramexSiElementCount);
    in_use = lowered(in_use, type == 3 ? 2u : 1u);
    if (e0 < kHwlSiTableWords) f.word(kHwlFramexSiElementUsed, e0) = 0;
    if (type == 3 && e1 < kHwlSiTableWords) f.word(kHwlFramexSiElementUsed, e1) = 0;
    clear_words(f, rec, {0, 1, 2, 5, kHwlSiSpareWord});
  }
  if (interface_gone) {
    f.clear(kHwlFramexSiNameUsed, 4 * kHwlSiTableWords);
    f.clear(kHwlFramexSiNameMap, 4 * kHwlSiTableWords);
  }
  if (!forced) return 0;

  announce("lld_si_cleanup: cleanup", "si components", id, block);
  // The engine refuses element numbers it does not have.
  if (instance_gone) {
    switch (type) {
      case 3:
        lld_StreamStopUniBuffer(info, e1, -1, 1, 0);
        lld_StreamStopFifoWriteClient(info, e0, -1, 1, client);
        break;
      case 1: lld_StreamStopUniBuffer(info, e0, -1, 0, 0); break;
      case 2: lld_StreamStopUniBuffer(info, e0, -1, 1, 0); break;
      default: break;
    }
  }
  if (interface_gone) {
    ChipRegs regs(info);
    for (uint32_t r = 0x3420; r <= 0x3434; r += 4) regs.wr(r, 0);
    regs.wr(0x3504, 0);
    regs.wr(0x3518, 0);
    lld_StreamControlShutdown(info);
  }
  if (instance_gone) {
    lld_StreamElementCleanup(info, e0);
    if (type == 3) lld_StreamElementCleanup(info, e1);
  }
  return 0;
}

// ---- Smart card, S/PDIF, system time clock ---------------------------------------------

int lld_smc_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  const int32_t i = find_record(f, kHwlFramexSmc, id);
  if (i < 0) return 0;
  const uint32_t rec = kHwlFramexSmc.record(static_cast<uint32_t>(i));
  uint32_t& refs = f.word(rec, 2);
  refs = lowered(refs, count);
  if (refs != 0) return 0;
  clear_words(f, rec, {0, 1, 3, 4, 5, 6, 7, 8, 13, 14});
  if (!forced) return 0;
  announce("shutdown", "smc components", id, block);
  if (id < 1 || id > 3) return 0;
  ChipRegs regs(info);
  const uint32_t reg = 0x3608 + 0x80 * (id - 1);
  const uint32_t kept = regs.rd(reg) & (1u << 29);
  regs.wr(reg, kept);
  regs.wr(reg, kept ^ (1u << 29));
  return 0;
}

int lld_spdif_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block || pair_index(id) < 0) return 0;
  FrameBlock f(block);
  uint32_t rec = 0;
  if (!pair_released(f, kHwlFramexSpdif, id, count, "SPDIF", &rec)) return 0;
  clear_words(f, rec, {0, 1});
  if (!forced) return 0;
  announce("cleanup", "spdif components", id, block);
  ChipRegs(info).toggle(0x02400, id == 1 ? 1u << 13 : 1u << 14);
  return 0;
}

int lld_stc_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  uint32_t rec = 0;
  if (!found_record(f, kHwlFramexStc, id, kHwlStcNameWord, 0, "lld_stc_cleanup: resource_id does not match!\n", &rec))
    return 0;
  uint32_t& refs = f.word(rec, kHwlStcRefCountWord);
  if (!dropped(refs, count, 0, "lld_stc_cleanup: Reference count does not match!\n") || refs != 0) return 0;
  const uint32_t increment = f.word(rec, kHwlStcIncrementWord);
  clear_words(f, rec, {0, 1, 3, 5});
  f.word(rec, kHwlStcPoweredDownWord) = 1;
  const uint32_t stc = id >= 1 && id <= 4 ? 1 : id >= 5 && id <= 8 ? 2 : id >= 9 && id <= 12 ? id - 6 : 0;
  for (uint32_t loop = 0; loop < kHwlFramexStcLoops.records; ++loop) {
    uint32_t& unit = f.word(kHwlFramexStcLoops.record(loop));
    if (stc != 0 && unit == stc) unit = 0;
  }
  if (!forced) return 0;
  announce("shutdown", "stc components", id, block);
  ChipRegs regs(info);
  if (stc == 1) {
    regs.wr(0x70D8, increment);
    regs.wr(0x70B8, (regs.rd(0x70B8) & ~(7u << 2)) | (6u << 2));
  } else if (stc >= 2 && stc <= 4) {
    regs.clear(0x70BC + 4 * (stc - 2), 3u << 5);
  }
  return 0;
}

// ---- Transport-stream processor and input ------------------------------------------------

namespace {

constexpr uint32_t kTspfRegisters = 0x7000, kTspfRegistersEnd = 0x7FFC;

// Drops one reference per count from a store object, not below 0; at 0 its
// name, mode, in-use, started and connected-party words are cleared.
// Answers whether no reference is left.
bool lld_tspf_clean_handle(const FrameBlock& f, uint32_t object, uint32_t count) {
  int32_t& open = f.sword(object, 5);
  for (uint32_t n = 0; n < count && open > 0; ++n) --open;
  if (open < 0) open = 0;
  if (open != 0) return false;
  clear_words(f, object, {2, 3, 4, 7, 9});
  return true;
}

}  // namespace

int lld_tspf_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t) {
  if (!block) return 0;
  // The resource id is the object's offset in the store: past the store's
  // header, and with its header and the word of its register inside.
  if (id < kHwlTspfFirstObject || id % 4 != 0 || id > kHwlFramexTspf.record_bytes - sizeof(HwlTspfObjectHeader)) {
    lld_print(3, "lld_tspf_cleanup: resource_id 0x%x outside the object store\n", id);
    return 0;
  }
  FrameBlock f(block);
  const uint32_t object = kHwlFramexTspf.offset + id;
  const uint32_t tag = f.word(object, 0);
  if (!lld_tspf_clean_handle(f, object, count)) return 0;
  // The register word of the object's kind: a register of the processor's
  // block (0x7000-0x7FFC), else none.
  auto reg_word = [&](uint32_t at) {
    const uint32_t reg = at + 4 <= kHwlFramexTspf.record_bytes - id ? f.word(object + at) : 0xFFFFFFFFu;
    return reg >= kTspfRegisters && reg <= kTspfRegistersEnd ? reg : 0xFFFFFFFFu;
  };
  ChipRegs regs(info);
  if (tag == HwlTspfTag("_PID")) {
    regs.wr(reg_word(kHwlTspfPidRegister), 0);
  } else if (tag == HwlTspfTag("_PSI")) {
    regs.wr(reg_word(kHwlTspfPsiRegister), 0);
  } else if (tag == HwlTspfTag("SUBS")) {
    regs.wr(reg_word(kHwlTspfSubsRegister), 0);
  } else if (tag == HwlTspfTag("pipe")) {
    regs.wr(reg_word(kHwlTspfPipeRegister), 0);
  } else if (tag == HwlTspfTag("_PVR")) {
    const uint32_t reg = reg_word(kHwlTspfPvrRegister);
    regs.wr(reg, (regs.rd(reg) & 0xFFFFu) | 0x7F7F0000u);
  } else if (tag == HwlTspfTag("_TPS")) {
    const uint32_t reg = reg_word(kHwlTspfInstanceRegister);
    regs.wr(reg, (regs.rd(reg) & ~(1u << 30)) | (1u << 29));
  } else if (tag == HwlTspfTag("tabl")) {
    f.word(object, 7) = 0;
  } else if (tag != HwlTspfTag("CHKP") && tag != HwlTspfTag("441k")) {
    lld_print(6, "      !!! UNKNOWN handle !!!\n");
  }
  return 0;
}

int lld_tspi_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  const uint32_t rec = kHwlFramexTspi.offset;
  if (f.word(rec, kHwlTspiNameWord) != id >> 16) return 0;
  const uint32_t low = id & 0xFFFFu;
  if (low != 0 && (low >> 14) == 1) {
    // A pipe connection: its pipe slot is freed.
    const uint32_t slot = (id >> 8) & 0x3Fu;
    if (slot <= 3)
      clear_words(
          f, rec,
          {kHwlTspiPipeSlotWord + 3 * slot, kHwlTspiPipeSlotWord + 3 * slot + 1, kHwlTspiPipeSlotWord + 3 * slot + 2});
    return 0;
  }
  uint32_t& refs = f.word(rec, kHwlTspiRefCountWord);
  if (count != refs) {
    refs = lowered(refs, count);
    return 0;
  }
  refs = 0;
  if (!forced) return 0;
  clear_words(f, rec, {kHwlTspiNameWord, 1, kHwlTspiSlotCountWord});
  for (uint32_t w = kHwlTspiPipeSlotWord; w < kHwlTspiPipeSlotWord + 12; ++w) f.word(rec, w) = 0;
  announce("cleanup", "tspi components", id, block);
  return 0;
}

// ---- Video capture and the MPEG video decoder -----------------------------------------------

int lld_vc_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  // The capture component's own Close lowers the unit's counters after it
  // gives its reservation back; only the release of a process that ended
  // is the kernel's to repair (else every close would count twice).
  if (!block || !forced) return 0;
  const uint32_t unit_code = (id >> 20) & 0xFu;
  if (unit_code != 1 && unit_code != 2) return 0;
  const uint32_t vc = unit_code - 1;
  // Which of the unit, video, VBI and ancillary-data counters drop.
  static constexpr uint8_t kCounters[8] = {0x0, 0x3, 0x5, 0x7, 0x9, 0xB, 0x0, 0xF};
  const uint32_t selector = (id >> 16) & 0xFu;
  const uint8_t counters = selector < 8 ? kCounters[selector] : 0;
  FrameBlock f(block);
  const uint32_t rec = HwlFramexVcUnitOffset(vc);
  for (uint32_t c = 0; c < 4; ++c) {
    if (counters & (1u << c)) f.word(rec, c) = lowered(f.word(rec, c), count);
  }
  if (f.word(rec, 0) == 0) {
    for (uint32_t w = 0; w < 9; ++w) f.word(rec, w) = 0;
  }
  announce("cleanup", "vc components", id, block);
  ChipRegs regs(info);
  if (vc == 0) {
    regs.wr(0x3B50, 0);
    regs.wr(0x3B58, 0);
    regs.clear(0x3B08, 0x1FFu);
  } else {
    regs.wr(0x3BC0, 0);
    regs.wr(0x3BC8, 0);
    regs.clear(0x3B08, 0x1FFu << 16);
  }
  return 0;
}

int lld_vdc_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t) {
  if (!block) return 0;
  const uint32_t decoder = id & 0xFFFFu;
  if (decoder >= kHwlFramexVdcInstances.records) return 0;
  FrameBlock f(block);
  const uint32_t rec = kHwlFramexVdcInstances.record(decoder);
  uint32_t& open = f.word(rec, kHwlVdcOpenCountWord);
  if (open > count) {
    open -= count;
    return 0;
  }
  open = 0;
  f.word(rec, kHwlVdcActiveWord) = 0;
  // The decoder's group: decoders 0-3 or 4-7.
  const uint32_t group = decoder / 4;
  f.word(kHwlFramexVdcGroupWords, group) = 0;  // observer flag
  bool any_open = false;
  for (uint32_t d = 4 * group; d < 4 * group + 4; ++d) {
    any_open = any_open || f.word(kHwlFramexVdcInstances.record(d), kHwlVdcOpenCountWord) != 0;
  }
  if (!any_open) {
    post(info, group == 0 ? lld_hw_message(LLD_HW_VDC, 21) : lld_hw_message(LLD_HW_VDC, 0x8015));
    f.word(kHwlFramexVdcGroupWords, 2 + group) = 0;  // initialised flag
  }
  return 0;
}

// ---- Descrambler ---------------------------------------------------------------------------

namespace {

enum class CaSlot { kIk, kM2, kIv, kCw, kPid };

struct CaTable {
  CaSlot kind;
  const HwlFramexArea* area;
  uint32_t handle;
  const char* found;
  const char* emergency;  // null: nothing printed
};
const CaTable kCaTables[] = {
    {CaSlot::kIk, &kHwlFramexCaIk, kHwlCaIkHandle, "lld_ca_cleanup: found CA IK key [%02d].\n", nullptr},
    {CaSlot::kM2, &kHwlFramexCaM2, kHwlCaM2Handle, "lld_ca_cleanup: found CA M2 key [%02d].\n",
     "Emergency cleanup of CA M2 key %08X (index %02d), in HWL context %08X.\n"},
    {CaSlot::kIv, &kHwlFramexCaIv, kHwlCaIvHandle, "lld_ca_cleanup: found CA IV vector [%02d].\n",
     "Emergency cleanup of CA IV vector %08X (index %02d), in HWL context %08X.\n"},
    {CaSlot::kCw, &kHwlFramexCaCw, kHwlCaCwHandle, "lld_ca_cleanup: found CA CW control word [%02d].\n",
     "Emergency cleanup of CA CW control word %08X (index %02d), in HWL context %08X.\n"},
    {CaSlot::kPid, &kHwlFramexCaPid, kHwlCaPidHandle, "lld_ca_cleanup: found CA PID [%02d].\n",
     "Emergency cleanup of CA PID %08X (index %02d), in HWL context %08X.\n"},
};

void free_ca_slot(const FrameBlock& f, CaSlot kind, uint32_t rec) {
  f.word(rec, 0) = kHwlCaFreeMarker;
  f.word(rec, 2) = 0;
  switch (kind) {
    case CaSlot::kIv:
    case CaSlot::kCw:
      f.word(rec, 6) = 1;
      clear_words(f, rec, {4, 5, 7, 8, 9, 10});
      break;
    case CaSlot::kPid:
      f.word(rec, 5) = 0x1FFF;
      for (uint32_t w : {7u, 8u, 13u, 14u}) f.word(rec, w) = 1;
      clear_words(f, rec, {6, 9, 10, 11, 12, 15, 16, 17, 18, 19});
      break;
    default: break;
  }
}

// Clears a key-table entry and its other parity through the table's index
// register and its three data registers.
void clear_key_entry(const ChipRegs& regs, uint32_t index_reg, uint32_t entry, uint32_t parity_step) {
  for (uint32_t e : {entry, entry + parity_step}) {
    regs.wr(index_reg, e);
    for (uint32_t r = index_reg + 4; r <= index_reg + 12; r += 4) regs.wr(r, 0);
  }
}

}  // namespace

int lld_ca_cleanup(tag_HKD_DEVICE_INFO* info, hk_file*, void* block, uint32_t id, uint32_t count, uint32_t forced) {
  if (!block) return 0;
  FrameBlock f(block);
  ChipRegs regs(info);
  bool freed_any = false;
  for (const CaTable& t : kCaTables) {
    const uint32_t index = id - t.handle;
    if (index >= t.area->records) continue;
    lld_print(6, t.found, static_cast<int>(index));
    const uint32_t rec = t.area->record(index);
    uint32_t& refs = f.word(rec, 1);
    // A process that held the slot several times drops all its references.
    const bool freed = refs == 0 || (refs = lowered(refs, count)) == 0;
    if (!freed) continue;
    free_ca_slot(f, t.kind, rec);
    freed_any = true;
    if (!forced) continue;
    if (t.emergency) lld_print(4, t.emergency, id, static_cast<int>(index), lld_hw_address(block));
    switch (t.kind) {
      case CaSlot::kIv: clear_key_entry(regs, 0x3030, index, 8); break;
      case CaSlot::kCw: clear_key_entry(regs, 0x3010, index, 32); break;
      case CaSlot::kPid:
        regs.wr(0x3100, index);
        regs.wr(0x3104, 0);
        regs.wr(0x3108, 0x80000003u);
        regs.wr(0x310C, 0x80000004u);
        break;
      default: break;
    }
  }
  if (forced && freed_any) {
    regs.wr(0x3000, 0);
    for (uint32_t r = 0x3124; r <= 0x3130; r += 4) regs.wr(r, 0x80000003u);
    for (uint32_t r = 0x3134; r <= 0x3140; r += 4) regs.wr(r, 0x80000004u);
  }
  return 0;
}
