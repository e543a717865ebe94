// The transport-stream processor's PVR unit and packet-substitution units:
// the PVR unit's reset and its stream-interface destination, the picture
// catalogue (which this chip family does not have), and the substitution
// units' packets in the engine's data memory.
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"

namespace {

constexpr uint32_t kNoElement = kTspfNoStreamBuffer;
constexpr uint32_t kPvrConnected = 92, kPvrTsOutput = 96;
constexpr uint32_t kSubsPacketBytes = 188;
constexpr uint32_t kSubsActive = 1u << 15;
constexpr int kNoCatalogue = 21;

uint32_t& word(void* object, uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(object) + offset);
}
uint8_t* store_of_pvr(void* pvr) {
  return static_cast<uint8_t*>(pvr) - (kTspfPvrs + static_cast<HwlTspfObjectHeader*>(pvr)->slot * kTspfPvrStride);
}
uint8_t* store_of_subs(void* subs) {
  return static_cast<uint8_t*>(subs) - (kTspfSubs + static_cast<HwlTspfObjectHeader*>(subs)->slot * kTspfSubsStride);
}
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }
HwlProcessContext* process_context() { return Tspf_Process().table ? Tspf_Process().table->context : nullptr; }

// The chips of this family keep no picture catalogue.
bool no_catalogue(uint8_t* store) {
  const uint32_t id = Tspf_Word(store, kTspfChipId) & 0xFFFF;
  return id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}

void write_index(void* pvr, uint32_t index) {
  const uint32_t chip = Tspf_Chip(store_of_pvr(pvr));
  const uint32_t reg = word(pvr, kTspfPvrRegister);
  wr(chip, reg, (rd(chip, reg) & ~(0x7Fu << 24)) | (index & 0x7F) << 24);
}

}  // namespace

int tspfResetPvr(void* pvr, uint32_t slot) {
  uint8_t* store = store_of_pvr(pvr);
  if (TspfHandleTable* t = Tspf_Process().table; t && slot < kTspfPvrsReserved) t->pvr[slot].feed = nullptr;
  word(pvr, kTspfPvrBufferIndex) = kNoElement;
  const uint32_t reg = word(pvr, kTspfPvrRegister);
  wr(Tspf_Chip(store), reg, rd(Tspf_Chip(store), reg) | 0x7F7F0000u);
  return 0;
}

int tspfSetPVRDestination(void* pvr, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t option) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPVRDestination, bConnect=%ld\n", static_cast<long>(connect));
  uint8_t* store = store_of_pvr(pvr);
  int result = 0;
  if (type == HWL_I2SI) {
    result = kTspfNotSupported;
  } else if (type == HWL_SI) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       HWL_SI:\n");
    uint32_t& index = word(pvr, kTspfPvrBufferIndex);
    if (connect) {
      const int r = Si_SourceConnect(party, HWL_TSPF, HWL_STREAM_TRANSPORT, &index);
      if (r == 0) {
        Tspf_ElementUseCount(store, index) = 0;
      } else if (r != 16 || Si_GetStreamBufferIndexFromHandle(party, &index) != 0) {
        index = kNoElement;
        result = r;
      }
      if (result == 0) {
        ++Tspf_ElementUseCount(store, index);
        word(pvr, kPvrConnected) = 1;
      }
    } else if (index != kNoElement) {
      // The count of the element the unit used goes down, also when its
      // last user let the stream interface go (the index is 127 then).
      const uint32_t used = index;
      if (Tspf_ElementUseCount(store, used) == 1) result = Tspf_SiSourceDisconnect(process_context(), party, &index);
      if (result == 0) {
        if (Tspf_ElementUseCount(store, used)) --Tspf_ElementUseCount(store, used);
        word(pvr, kPvrConnected) = 0;
      }
    }
    if (result == 0 && !(option == 3 && connect)) write_index(pvr, index);
  } else if (type == HWL_TSPI) {
    // The TS input's output: routed through the unit's feed filter.
    Hwl_DebugPrint(HWL_TSPF, 7, "       HWL_TSPI:\n");
    result = tspfSetPVRTsOutput(pvr, party, connect);
    if (result == 0) {
      word(pvr, kPvrTsOutput) = connect ? 1 : 0;
      static_cast<HwlTspfObjectHeader*>(pvr)->other_handle =
          connect ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(party)) : 0;
    }
  } else {
    result = HWL_ERROR_BAD_PARAMETER;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPVRDestination\n");
  return result;
}

int tspfSetPVRCatalogNotify(void* pvr, const void*, uint32_t, uint32_t, uint32_t, void* callback, uint32_t) {
  if (callback) Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPVRCatalogNotify\n");
  if (no_catalogue(store_of_pvr(pvr))) return kNoCatalogue;
  return tspfPVRCatalogue(pvr, callback);
}

int tspfReadPVRCatalog(void* pvr, void*, uint32_t*, uint32_t*) {
  if (no_catalogue(store_of_pvr(pvr))) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       no support for catalogueing.\n");
    return kNoCatalogue;
  }
  return tspfPVRCatalogue(pvr, nullptr);
}

int tspfSelectPVRCatalogElements(void* pvr, uint32_t) {
  if (no_catalogue(store_of_pvr(pvr))) return kNoCatalogue;
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSelectPVRCatalogElements\n");
  return tspfPVRCatalogue(pvr, nullptr);
}

int tspfSetPVRPictureCount(void* pvr, uint32_t) {
  if (no_catalogue(store_of_pvr(pvr))) return kNoCatalogue;
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPVRPictureCount\n");
  return tspfPVRCatalogue(pvr, nullptr);
}

// ---- Substitution units ----

int tspfInitSubstitution(void* subs) {
  uint8_t* store = store_of_subs(subs);
  const uint32_t chip = Tspf_Chip(store);
  const uint32_t reg = word(subs, kTspfSubsRegister);
  wr(chip, reg, rd(chip, reg) & ~kSubsActive);
  const uint8_t zeros[kSubsPacketBytes] = {};
  Tspf_MceWriteDataString(chip, word(subs, kTspfSubsDataArea), zeros, kSubsPacketBytes);
  return 0;
}

int tspfWriteSubstitutionPacket(void* subs, const uint8_t* packet) {
  if (!packet) return HWL_ERROR_NULL_POINTER;
  Tspf_MceWriteDataString(Tspf_Chip(store_of_subs(subs)), word(subs, kTspfSubsDataArea), packet, kSubsPacketBytes);
  return 0;
}

int tspfAttachSubstitution(void* subs, TspfPidRecord* filter) {
  if (!filter || !filter->secondary) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = Tspf_Chip(store_of_subs(subs));
  const uint32_t reg = word(subs, kTspfSubsRegister);
  const uint32_t global = Tspf_PidAbsoluteSlot(Tspf_Pid(filter->secondary));
  const uint32_t pipe = static_cast<uint32_t>(Tspf_Pid(filter->secondary)->pipe);
  uint32_t v = rd(chip, reg) & ~(0x7Fu | 3u << 10 | 1u << 13 | 1u << 14 | kSubsActive);
  v |= (global & 0x7F) | (pipe & 3) << 10 | 1u << 13 | kSubsActive;
  wr(chip, reg, v);
  return 0;
}
