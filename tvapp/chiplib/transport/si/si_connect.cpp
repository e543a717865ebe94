// Stream-interface connections to the components that write into an
// instance (sources) or read from it (sinks): the routing fields of the
// stream controller, the party components' own connect steps, and the
// hardware client ids that start and stop derive from the connections.
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/transport/ce/hwl_ce.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/si_internal.h"

namespace {

// Each field in these registers holds the index of the stream element that serves one client.
// Disconnecting writes 0 into the field, and ap_sink_route reads 0 as nobody routed. That works
// because HwlSi_Open reserves elements 0 to 3, so no instance is ever given element 0.
constexpr uint32_t kRouteHdmiI2si = 0x3420;  // bits 24-30: HDMI point 0, I2SI 0/1, ADC source 1
constexpr uint32_t kRouteTspi = 0x3424;
constexpr uint32_t kRouteAudio = 0x342C;  // bits 8-14, 16-22, 24-30: the audio FIFOs
constexpr uint32_t kRouteSpdif = 0x3430;
constexpr uint32_t kRouteSecond = 0x3504;  // bits 24-30
constexpr uint32_t kRouteCe = 0x3518;
constexpr uint32_t kTspiFifoReg = 0x7010;

// One 7-bit routing field, changed atomically in the driver.
void route(int chip, uint32_t reg, uint32_t shift, uint32_t element) {
  // The request is a header announcing one operation, followed by a masked write whose last
  // argument has zeros just over the field. Element 9 at shift 16 gives the value 0x90000 and the
  // mask 0xFF80FFFF. The neighbouring fields belong to other clients, possibly connected by other
  // processes, so a read, change and write done from here could lose their updates.
  VyrCoreRegOp req[2] = {VyrCore_RegOpHeader(1),
                         VyrCore_RegOp(reg, kRegOpMaskWrite, (element & 0x7F) << shift, ~(0x7Fu << shift))};
  VyrCore_AtomicRegAccess(chip, req);
}
// Reads a routing field back as an element index. ap_sink_route uses it to see who is about to be
// displaced, and Si_ClientId to find which audio field an element sits in now.
uint32_t field(int chip, uint32_t reg, uint32_t shift) { return (VyrCore_ReadReg32(chip, reg) >> shift) & 0x7F; }
void clear_bits(int chip, uint32_t reg, uint32_t bits) {
  VyrCoreRegOp req[2] = {VyrCore_RegOpHeader(1), VyrCore_RegOp(reg, kRegOpAnd, ~bits)};
  VyrCore_AtomicRegAccess(chip, req);
}

// The index counts 32-bit words, so word 4 lies at byte offset 16. The pointer is read at once,
// which is why sink_handle_valid rejects null before calling this.
uint32_t handle_word(HWL_HANDLE h, uint32_t word) { return static_cast<const uint32_t*>(h)[word]; }

// A sink handle carries its component's type word at the component's word.
bool sink_handle_valid(uint32_t type, HWL_HANDLE h) {
  if (!h) return false;
  // The type word has the component number in its top byte, the same scheme as kSiTypeWord. Its
  // position differs by component, so a new sink type needs its own case here. The VDC is the
  // exception: its word 15 must equal a constant with word 1 added into the top byte, so a word 1
  // of 2 requires 0x32636456.
  int word = -1;
  switch (type) {
    case HWL_APR: word = 0; break;
    case HWL_TSPF: word = 1; break;
    case HWL_CE: word = 2; break;
    case HWL_AM:
    case HWL_AP:
    case HWL_TSPI: word = 4; break;
    case HWL_ADC: word = 5; break;
    case HWL_I2SI: word = 6; break;
    case HWL_SPDIF: word = 7; break;
    case HWL_VDC: return handle_word(h, 15) == (handle_word(h, 1) << 24) + 0x30636456u;
    default: SI_PRINT(3, "ValidateSinkHandle(SI): Invalid sink component, ERROR!\n"); return false;
  }
  return handle_word(h, static_cast<uint32_t>(word)) == type << 24;
}

// The text goes to the debug print only. The last name of each group is a catch-all, and
// set_connection prints it before program_party has checked the point, so a printed "AP: Spdif
// parser" does not prove that point 4 or any other valid point was passed.
const char* party_name(uint32_t type, uint32_t point) {
  switch (type) {
    case HWL_HDMI: return "HDMI ";
    case HWL_AM: return "AM ";
    case HWL_AP: return point == 2 ? "AP: Primary parser" : point == 3 ? "AP: Secondary parser" : "AP: Spdif parser";
    case HWL_I2SI: return point == 2 ? "I2SI: Secondary IS2I" : "I2SI: Primary IS2I";
    case HWL_SMC: return point == 1 ? "SMC: SMC1" : point == 2 ? "SMC: SMC2" : "SMC: SMC3";
    case HWL_SPDIF: return "SPDIF ";
    case HWL_TSPF: return "TSPF";
    case HWL_TSPI:
      return point == 512 ? "TSPI: BM0" : point == 1024 ? "TSPI: BM1" : point == 2048 ? "TSPI: BM2" : "TSPI: BM3";
    case HWL_CE: return "CE ";
    default: return "UNKNOWN ";
  }
}

// The AP's parser fields of the audio routing register (connection point 2
// primary, 3 secondary), and the field of an audio FIFO index.
uint32_t audio_fifo_shift(uint32_t index) { return index == 1 ? 8 : index == 2 ? 16 : 24; }

int ap_sink_route(const SiRecords& r, HWL_HANDLE party, uint32_t point, uint32_t element) {
  // The parser is asked first, so a refusal returns before any routing field has changed.
  if (int e = ApSetConnect(party, HWL_SI, 1)) {
    SI_PRINT(3, "SetConnection(SI): ApSetConnect() FAILED, hwlResult=0x%x\n", static_cast<unsigned>(e));
    return e;
  }
  if (point == HWL_AP_SPDIF) {
    route(r.chip, kRouteSpdif, 0, element);
    return HWL_OK;
  }
  const uint32_t shift = point == HWL_AP_PRIMARY ? 8 : 16;
  // The old occupant must be read before the field is overwritten, because it is not dropped but
  // moved to the field of the audio FIFO that FwAfo_GetFifoIndex names. If the primary field at
  // bit 8 holds element 6 and element 9 connects, bits 8 to 14 become 9, and with a FIFO index of
  // 2 element 6 goes to bits 16 to 22. If the lookup fails, the old element is not written
  // anywhere else.
  const uint32_t previous = field(r.chip, kRouteAudio, shift);
  route(r.chip, kRouteAudio, shift, element);
  if (previous) {
    uint32_t index = 4;
    if (FwAfo_GetFifoIndex(r.context, {5, 1}, &index) == 0)
      route(r.chip, kRouteAudio, audio_fifo_shift(index), previous);
  }
  return HWL_OK;
}

// Programs a party for its slot (recorded by the caller).
int program_party(const SiRecords& r, uint32_t type, HWL_HANDLE party, uint32_t point, bool source, uint32_t slot) {
  // Runs after set_connection has recorded the party, so the element is taken from the slot
  // already chosen. Parties with a connect step of their own are called through their handle,
  // while sources arrive with a null handle from Si_SourceConnect and the direct register cases
  // need none.
  SiStreamObject* o = r.object;
  const uint32_t element = o->element[slot];
  switch (type) {
    case HWL_1394:
    case HWL_SMC: SI_PRINT(3, "SetConnection(SI): No hardware support, ERROR!\n"); return HWL_ERROR_NOT_SUPPORTED;
    case HWL_APR:
      if (int e = Apr_Connect(party, r.instance, HWL_SI, 1)) {
        SI_PRINT(3, "SetConnection(SI): Apr_Connect() failed, hwlResult = 0x%x\n", static_cast<unsigned>(e));
        return e;
      }
      return HWL_OK;
    case HWL_HDMI:
    case HWL_ADC:
      if (type == HWL_ADC && !source) {
        // The ADC itself picks the audio input and reports it here. That number replaces the
        // caller's point in the connection record and selects the routing field: input 1 goes to
        // bit 8, 2 to bit 16 and any other value to bit 24.
        uint32_t input = 4;
        if (int e = AdcSetConnect(party, r.instance, HWL_SI, 1, &input)) {
          SI_PRINT(3, "SetConnection(SI): AdcSetConnect() FAILED, hwlResult=0x%x\n", static_cast<unsigned>(e));
          return e;
        }
        o->connection[slot] = input;
        route(r.chip, kRouteAudio, input == 1 ? 8 : input == 2 ? 16 : 24, element);
        return HWL_OK;
      }
      // With the point limited to 0 or 1, the comparison below swaps the two registers between the
      // types. HDMI point 0 and ADC point 1 make both sides equal and give 0x3420, while HDMI
      // point 1 and ADC point 0 give 0x3504. Disconnect must keep the same pairing, or it would
      // clear another client's field.
      if (point > 1) {
        SI_PRINT(3, "SetConnection(SI): Invalid connection point, ERROR!\n");
        return HWL_ERROR_BAD_PARAMETER;
      }
      // HDMI takes point 0 on the first register, the ADC's capture point 1.
      route(r.chip, (point == 0) == (type == HWL_HDMI) ? kRouteHdmiI2si : kRouteSecond, 24, element);
      return HWL_OK;
    case HWL_AM:
      if (point == HWL_AM_SECONDARY) {
        SI_PRINT(3, "SetConnection(SI): Invalid AM connection point AM_SECONDARY, ERROR!\n");
        return HWL_ERROR_CONNECTION_POINT;
      }
      if (int e = AmSetConnect(party, HWL_SI, r.instance, 1)) {
        SI_PRINT(3, "SetConnection(SI): AmSetConnect() FAILED, hwlResult=0x%x\n", static_cast<unsigned>(e));
        return e;
      }
      route(r.chip, kRouteAudio, 24, element);
      return HWL_OK;
    case HWL_AP:
      // As a source, the primary AP needs just its routing field, which is the second register and
      // not the parser field that a primary sink uses. The direction therefore has to be tested
      // before the general AP branch.
      if (point == HWL_AP_PRIMARY && source) {
        route(r.chip, kRouteSecond, 24, element);
        return HWL_OK;
      }
      if (point == HWL_AP_PRIMARY || point == HWL_AP_SECONDARY || point == HWL_AP_SPDIF)
        return ap_sink_route(r, party, point, element);
      SI_PRINT(3, "SetConnection(SI): Invalid AP connection point, ERROR!\n");
      return HWL_ERROR_CONNECTION_POINT;
    case HWL_I2SI:
      if (point <= 1) route(r.chip, kRouteHdmiI2si, 24, element);
      else if (point == 2) route(r.chip, kRouteSecond, 24, element);
      else return HWL_ERROR_BAD_PARAMETER;
      return HWL_OK;
    // Nothing is programmed for this type. The record made by set_connection is the whole
    // connection, and it is enough for Si_Connected to count the side as occupied.
    case HWL_TSPF: return HWL_OK;
    case HWL_TSPI:
      if (point != HWL_TSPI_BM0) {
        SI_PRINT(3, "SetConnection(SI): Invalid sink connection point, not supported ERROR!\n");
        return HWL_ERROR_CONNECTION_POINT;
      }
      route(r.chip, kRouteTspi, 16, element);
      clear_bits(r.chip, kTspiFifoReg, 1u);
      return HWL_OK;
    case HWL_VDC:
      if (!source) {
        if (Vdc_Connect(party, element) != 0) {
          SI_PRINT(3, "SetConnection(SI): Vdc_Connect failed, ERROR!\n");
          return HWL_ERROR_BAD_ARGUMENT;
        }
        return HWL_OK;
      }
      break;
    case HWL_CE:
      if (source) {
        // The two directions of the CE share one register: a source uses bits 0 to 6 and a sink
        // bits 8 to 14. Disconnect repeats the choice from its source flag.
        route(r.chip, kRouteCe, 0, element);
        return HWL_OK;
      }
      route(r.chip, kRouteCe, 8, element);
      if (int e = IccCe_SetConnect(party, r.instance, HWL_SI)) {
        SI_PRINT(3, "SetConnection(SI): Ce_SetConnect() FAILED, hwlResult=0x%x\n", static_cast<unsigned>(e));
        return e;
      }
      return HWL_OK;
    default: break;
  }
  SI_PRINT(3, "SetConnection(SI): Unknown component, ERROR!\n");
  return HWL_ERROR_BAD_ARGUMENT;
}

// Records the party first and programs it second, since program_party reads the element and may
// rewrite the connection through the slot. An APR is recorded differently from the rest: it goes
// into one of two entries of the process's own instance, so it occupies no party slot of the
// object that the chip's processes share.
int set_connection(const SiRecords& r, uint32_t type, HWL_HANDLE party, uint32_t point, bool source) {
  SiStreamObject* o = r.object;
  uint32_t slot = 0;
  if (type == HWL_APR) {
    void** free_slot = !r.instance->apr[0] ? &r.instance->apr[0] : !r.instance->apr[1] ? &r.instance->apr[1] : nullptr;
    if (!free_slot) {
      SI_PRINT(3, "SetConnection(SI): APR Component is still connected, ERROR!\n");
      return HWL_ERROR_STILL_CONNECTED;
    }
    *free_slot = party;
  } else {
    // In a FIFO, slot 0 belongs to the write element and slot 1 to the read element, so a source
    // and a sink can be connected side by side without sharing a record.
    slot = SiPartySlot(o->buffer_type, source);
    SI_PRINT(6, "SetConnection(SI): Name %d ElementIndex %d %s%s%s\n", static_cast<int>(o->name),
             static_cast<int>(o->element[slot]),
             source ? " WRITE/STREAM_ELEMENT_OUTPUT  " : " READ/STREAM_ELEMENT_INPUT  ", party_name(type, point),
             source ? "->SI" : "<-SI");
    o->connection[slot] = point;
    o->party[slot] = type;
    // The cast keeps the low 32 bits of the handle. Where pointers are wider than that, the stored
    // word can serve for comparison but must not be turned back into a pointer.
    o->party_handle[slot] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(party));
  }
  // Every connect sets the burst code back to 4, so a value given through HwlSi_SetBurstSize holds
  // only if it is set after the last connect.
  r.instance->config.burst_code = 4;
  return program_party(r, type, party, point, source, slot);
}

// The slot of a party type (APR: the APR slot holding the handle), or -1.
int32_t find_slot(const SiRecords& r, uint32_t type, HWL_HANDLE party, bool source) {
  // An APR is found by its handle, and this is the one case that can answer -1. For other types
  // the slot follows from the direction alone and the type is not compared with the record, so the
  // caller has to make sure that this party is the one connected.
  if (type == HWL_APR) {
    for (int32_t k = 0; k < 2; ++k) {
      if (r.instance->apr[k] && r.instance->apr[k] == party) return k;
    }
    return -1;
  }
  return static_cast<int32_t>(SiPartySlot(r.object->buffer_type, source));
}

int disconnect(const SiRecords& r, uint32_t type, HWL_HANDLE party, bool source) {
  uint32_t info = 0;
  if (VyrCore_StreamGetChipInfo(r.chip, &info) != 0) {
    SI_PRINT(3, "Disconnect(SI): VyrCore_StreamGetChipInfo() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  const int32_t slot = find_slot(r, type, party, source);
  if (slot < 0) {
    SI_PRINT(3, "Disconnect(SI): cannot find index for this component. \n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  SiStreamObject* o = r.object;
  // The point recorded at connect time decides which field is cleared, so it is read before the
  // record is wiped. For an APR the slot counts entries of the instance's apr array, and
  // connection[slot] would belong to some other party.
  const uint32_t point = type == HWL_APR ? 0 : o->connection[slot];
  SI_PRINT(6, "Disconnect(SI): Name %d \n", static_cast<int>(o->name));
  const int chip = r.chip;
  switch (type) {
    case HWL_1394:
    case HWL_SMC: SI_PRINT(3, "Disconnect(SI): No hardware support, ERROR!\n"); return HWL_ERROR_NOT_SUPPORTED;
    case HWL_APR:
      if (int e = Apr_Connect(party, r.instance, HWL_SI, 0)) {
        SI_PRINT(3, "Disconnect(SI): Apr_Connect failed, ERROR!\n");
        return e;
      }
      // Returns here and not through the common end, because this slot number is an APR index:
      // clearing party[slot] with it would wipe an unrelated connection. The entry is kept when
      // Apr_Connect fails, so the disconnect can be tried again.
      r.instance->apr[slot] = nullptr;
      return HWL_OK;
    case HWL_HDMI:
      if (point > 1) {
        SI_PRINT(3, "SetConnection(SI): Invalid connection point, ERROR!\n");
        return HWL_ERROR_BAD_PARAMETER;
      }
      route(chip, point == 0 ? kRouteHdmiI2si : kRouteSecond, 24, 0);
      break;
    case HWL_ADC:
      if (source) {
        if (point > 1) {
          SI_PRINT(3, "Disconnect(SI): Invalid connection point for ADC, ERROR!\n");
          return HWL_ERROR_BAD_PARAMETER;
        }
        route(chip, point == 0 ? kRouteSecond : kRouteHdmiI2si, 24, 0);
      } else {
        // The input is asked for anew instead of being taken from the record. A failing call is
        // printed and not returned at once, but if it leaves the 4 in place the range check below
        // refuses it, and neither the routing nor the record is touched.
        uint32_t input = 4;
        if (int e = AdcSetConnect(party, r.instance, HWL_SI, 0, &input))
          SI_PRINT(3, "Disconnect(SI): AdcSetConnect() FAILED, hwlResult=0x%x\n", static_cast<unsigned>(e));
        if (input < 1 || input > 3) return HWL_ERROR_BAD_ARGUMENT;
        route(chip, kRouteAudio, input == 1 ? 8 : input == 2 ? 16 : 24, 0);
      }
      break;
    case HWL_AM:
      if (point == HWL_AM_SECONDARY) {
        SI_PRINT(3, "Disconnect(SI): Invalid AM connection point AM_SECONDARY, ERROR!\n");
        return HWL_ERROR_BAD_PARAMETER;
      }
      // A refusal by the AM returns with routing and record intact. The AP case below differs: it
      // prints the failure and still clears the routing field and the record.
      if (int e = AmSetConnect(party, HWL_SI, r.instance, 0)) return e;
      route(chip, kRouteAudio, 24, 0);
      break;
    case HWL_AP:
      if (point == HWL_AP_PRIMARY && source) {
        route(chip, kRouteSecond, 24, 0);
        break;
      }
      if (int e = ApSetConnect(party, HWL_SI, 0))
        SI_PRINT(3, "Disconnect(SI): ApSetConnect() FAILED, hwlResult=0x%x\n", static_cast<unsigned>(e));
      if (point == HWL_AP_PRIMARY) route(chip, kRouteAudio, 8, 0);
      else if (point == HWL_AP_SECONDARY) route(chip, kRouteAudio, 16, 0);
      else route(chip, kRouteSpdif, 0, 0);
      break;
    case HWL_I2SI: route(chip, point <= 1 ? kRouteHdmiI2si : kRouteSecond, 24, 0); break;
    case HWL_SPDIF: route(chip, kRouteSpdif, 0, 0); break;
    case HWL_TSPF: break;
    case HWL_TSPI:
      // The AND mask is 0xFFFFFFFC, so bits 0 and 1 are both cleared, where connecting clears bit
      // 0 alone.
      clear_bits(chip, kTspiFifoReg, 3u);
      SI_PRINT(6, "Disconnect(SI): Resetting BM Fifos ptrs...\n");
      break;
    case HWL_VDC:
      if (Vdc_Disconnect(party) != 0) {
        SI_PRINT(3, "Disconnect(SI): Vdc_Disconnect() failed, ERROR!\n");
        return HWL_ERROR_BAD_ARGUMENT;
      }
      break;
    case HWL_CE: route(chip, kRouteCe, source ? 0 : 8, 0); break;
    default: SI_PRINT(3, "Disconnect(SI): Unknown component, ERROR!\n"); return HWL_ERROR_BAD_ARGUMENT;
  }
  // A zero party is what marks the slot as free for HwlSi_Connect and Si_Connected. The cases that
  // return early skip this line, so the party still counts as connected after those failures.
  o->party[slot] = o->party_handle[slot] = o->connection[slot] = 0;
  return HWL_OK;
}

bool is_sink_type(uint32_t type) {
  switch (type) {
    case HWL_APR:
    case HWL_ADC:
    case HWL_AM:
    case HWL_AP:
    case HWL_I2SI:
    case HWL_SPDIF:
    case HWL_TSPF:
    case HWL_TSPI:
    case HWL_VDC:
    case HWL_CE: return true;
    default: return false;
  }
}

}  // namespace

int32_t Si_ClientId(const SiRecords& r, bool write_side) {
  const SiStreamObject* o = r.object;
  // Slot 1 is used for the read side of a FIFO alone; a plain READ or WRITE instance keeps its
  // single party in slot 0 whichever side is asked for.
  const uint32_t slot = o->buffer_type == HWL_SI_BUFFER_FIFO && !write_side ? 1 : 0;
  const uint32_t party = o->party[slot];
  const uint32_t point = o->connection[slot];
  switch (party) {
    case HWL_HDMI: return point == 0 ? 7 : 11;
    case HWL_ADC:
      if (write_side) return point == 0 ? 11 : 7;
      {
        // On the read side the ADC's field is looked up in the register, because ap_sink_route may
        // have moved the element since it was connected. Element 9 found at bits 16 to 22 gives
        // client 20; an element in neither of the first two fields is taken to be in the third,
        // client 21.
        const uint32_t e = o->element[slot];
        if (field(r.chip, kRouteAudio, 8) == e) return 19;
        if (field(r.chip, kRouteAudio, 16) == e) return 20;
        return 21;
      }
    case HWL_AM: return 21;
    case HWL_AP:
      if (write_side) return 11;
      return point == 2 ? 19 : point == 3 ? 20 : 22;
    case HWL_I2SI: return point <= 1 ? 7 : 11;
    case HWL_TSPI: return point == 512 ? 12 : point == 1024 ? 13 : point == 2048 ? 27 : 28;
    // Parties without a client id here, such as TSPF, VDC and CE, answer -1, so callers must test
    // the sign before using the result.
    default: return -1;
  }
}

int HwlSi_Connect(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink, uint32_t point) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Connect", &r)) return e;
  // A WRITE instance has no element for a sink to read from. The type check further down also has
  // to come before the handle check, since the type decides which word of the handle is read.
  if (r.object->buffer_type == HWL_SI_BUFFER_WRITE) {
    SI_PRINT(3, "HwlSi_Connect: Invalid buffer type, ERROR!\n");
    return HWL_SI_ERROR_BUFFER_TYPE;
  }
  if (!is_sink_type(sink_type)) {
    SI_PRINT(3, "HwlSi_Connect: Invalid sink component, ERROR!\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!sink_handle_valid(sink_type, sink)) {
    SI_PRINT(3, "HwlSi_Connect: Invalid sink handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (sink_type == HWL_APR) {
    // The same APR may not be connected twice, and a different one is refused when both entries
    // are taken, with another code. After these tests set_connection finds a free entry.
    if (r.instance->apr[0] == sink || r.instance->apr[1] == sink) {
      SI_PRINT(3, "HwlSi_Connect: APR Component is still connected, ERROR!\n");
      return HWL_ERROR_STILL_CONNECTED;
    }
    if (r.instance->apr[0] && r.instance->apr[1]) {
      SI_PRINT(3, "HwlSi_Connect: APR Component is still connected, ERROR!\n");
      return HWL_ERROR_CONNECTION_POINT;
    }
  } else if (r.object->party[SiPartySlot(r.object->buffer_type, false)]) {
    SI_PRINT(3, "HwlSi_Connect: Component is still connected, ERROR!\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  if (VyrCore_MutexLock(r.process->mutex_id, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  const int result = set_connection(r, sink_type, sink, point, false);
  // A failed unlock replaces the result, even when the connection itself succeeded.
  if (VyrCore_MutexUnlock(r.process->mutex_id) != 0) return HWL_ERROR_CORE_DRIVER;
  return result;
}

int HwlSi_Disconnect(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Disconnect", &r)) return e;
  switch (sink_type) {
    case HWL_APR:
    case HWL_ADC:
    case HWL_AM:
    case HWL_AP:
    case HWL_TSPI:
    case HWL_VDC:
    case HWL_CE: break;
    default: SI_PRINT(3, "HwlSi_Disconnect: Invalid sink component, ERROR!\n"); return HWL_ERROR_INVALID_NAME;
  }
  if (sink_type == HWL_APR) {
    // Disconnecting something that is not connected counts as success, so callers may repeat the
    // call. This test also supplies what find_slot leaves unchecked, namely that the type is
    // really recorded.
    if (r.instance->apr[0] != sink && r.instance->apr[1] != sink) return HWL_OK;
  } else if (r.object->party[0] != sink_type && r.object->party[1] != sink_type) {
    return HWL_OK;
  }
  if (VyrCore_MutexLock(r.process->mutex_id, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  const int result = disconnect(r, sink_type, sink, false);
  if (VyrCore_MutexUnlock(r.process->mutex_id) != 0) return HWL_ERROR_CORE_DRIVER;
  return result;
}

int Si_SourceConnect(HWL_HANDLE si, uint32_t source_type, uint32_t point, uint32_t* element_index) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_SourceConnect", &r)) return e;
  switch (source_type) {
    case HWL_HDMI:
    case HWL_ADC:
    case HWL_AP:
    case HWL_I2SI:
    case HWL_SMC:
    case HWL_TSPF:
    case HWL_CE: break;
    default: SI_PRINT(3, "Si_SourceConnect: Invalid source component, ERROR!\n"); return HWL_ERROR_INVALID_NAME;
  }
  if (int e = set_connection(r, source_type, nullptr, point, true)) return e;
  // The answer is element 0 of the object, which for a FIFO is the write element, the one a source
  // feeds. The source passes no handle, so its type alone marks the slot as taken.
  if (element_index) *element_index = r.object->element[0];
  return HWL_OK;
}

int Si_DestinationConnect(HWL_HANDLE si, uint32_t type, HWL_HANDLE party, uint32_t point) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_DestinationConnect", &r)) return e;
  // The AP is the one component accepted through this entry. Its handle is not checked against a
  // type word here, as HwlSi_Connect does for sinks, so the caller must pass a real AP handle.
  if (type != HWL_AP) {
    SI_PRINT(3, "Si_DestinationConnect: Invalid source component, ERROR!\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (r.object->party[SiPartySlot(r.object->buffer_type, false)]) {
    SI_PRINT(3, "Si_DestinationConnect: Component is still connected, ERROR!\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  return set_connection(r, type, party, point, false);
}

int Si_SourceDisconnect(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_SourceDisconnect", &r)) return e;
  // The source is identified by the type recorded in slot 0, so the caller need not name it. The
  // null handle matches what Si_SourceConnect passed.
  return disconnect(r, r.object->party[0], nullptr, true);
}

int Si_DestinationDisconnect(HWL_HANDLE si, uint32_t type, HWL_HANDLE party) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_DestinationDisconnect", &r)) return e;
  return disconnect(r, type, party, false);
}

int Si_GetStreamBufferIndexFromHandle(HWL_HANDLE si, uint32_t* index) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_GetStreamBufferIndexFromHandle", &r)) return e;
  // For a FIFO the index given is that of the write element; HwlSi_GetStreamElementIndex gives
  // both.
  if (!index) return HWL_ERROR_NULL_POINTER;
  *index = r.object->element[0];
  return HWL_OK;
}
