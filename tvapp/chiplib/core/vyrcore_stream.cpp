// Stream-interface requests, the subscription to stream interrupts and the
// descriptor dumps of the core services.
#include "tvapp/chiplib/core/vyrcore_stream.h"

#include <cstring>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// Elements this process started and has not stopped (read by the dumps).
bool g_active[VYR_SI_ELEMENTS];
uint32_t g_chip_info = 0;

// Indexed by client-map position: map register r, byte b gives entry 4 * r + b, so the order must
// match VYR_SI_CLIENT_MAPS. The first 32 entries cover eight registers of four bytes each; entry
// 32 has no map byte and serves as the fallback.
constexpr const char* kClientNames[33] = {
    "VIP wr client",
    "MD_CS0 wr client",
    "MD_CS1 wr client",
    "Audio(I2SI:Prim) wr client",
    "DAIO0(HWLNK) wr client",
    "DAIO1(HWLNK) wr client",
    "TP0(TSPI_BM0) rd client",
    "TP1(TSPI_BM1) rd client",
    "MD0(VDC0) rd client",
    "MD1(VDC1) rd client",
    "VIP rd client",
    "MD_CR0 rd client",
    "MD_CR1 rd client",
    "Audio0(ADC:J1/AP:Prim) rd client",
    "Audio1(ADC:J2/AP:Sec) rd client",
    "Audio2(AM:Prim) rd client",
    "Audio3(AP:SPDIF) rd client",
    "SMC0 rd client",
    "SMC1 rd client",
    "SMC2 rd client",
    "DAIO rd client",
    "TP2(TSPI_BM2) rd client",
    "TP3(TSPI_BM3) rd client",
    "1394 rd client",
    "MD2(VDC2) rd client",
    "MD3(VDC3) rd client",
    "1394 wr client",
    "I2SI(I2SI:Sec) wr client",
    "CA wr client",
    "CA rd client",
    "Audio4(AP:Sec) rd client",
    "reserved",
    "TSPF wr client",
};

// The request record carries addresses as 32-bit words. The cast drops any higher bits, so a
// pointer comes through whole only if it lies below 4 GB.
uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Sends the request built on the stack; `r` holds the answer afterwards.
int send(uint32_t sub_command, VyrSiRequest* r) {
  r->sub_command = sub_command;
  // The OS layer takes its own record type, so the bytes are copied across and back. The size
  // check keeps both copies in bounds, but the field layouts must also agree.
  vyrhw_strmif_req record;
  static_assert(sizeof record == sizeof *r);
  std::memcpy(&record, r, sizeof record);
  int result = Os_Strmif_Service(&record);
  // The copy back happens whatever the result, so callers may read answer fields after a failure
  // too. They then see whatever the service left in the record.
  std::memcpy(r, &record, sizeof *r);
  return result;
}

// For requests that need nothing but an element number; every other field of the record goes out
// as zero.
int element_request(uint32_t sub_command, uint32_t element) {
  VyrSiRequest r{};
  r.element = element;
  return send(sub_command, &r);
}

// The range check keeps a bad element number from writing past the array; the request itself is
// still sent with that number. The mark follows the start and stop calls, not their results.
void set_active(uint32_t element, bool on) {
  if (element < VYR_SI_ELEMENTS) g_active[element] = on;
}

// The text is passed as an argument to "%s", so a percent sign in it is printed and not taken as a
// conversion.
void console_piece(void*, const char* text) { VyrCore_DebugPrint("%s", text); }

}  // namespace

// The chip argument is not used, and the record carries no chip number. Element 0 only fills the
// field.
int VyrCore_StreamControlInitialize(int) { return element_request(VYR_SI_CONTROL_INITIALIZE, 0); }

int VyrCore_StreamControlShutdown(int) { return element_request(VYR_SI_CONTROL_SHUTDOWN, 0); }

int VyrCore_StreamControlElementInitialize(int, uint32_t element, VyrSiElementConfig* configuration,
                                           VyrSiBufferEntry* list) {
  // Both pointers are read below, so a null one is turned away before anything is sent.
  if (!configuration || !list) return 2;
  uint32_t entries = 0;
  while (entries < VYR_SI_MAX_ENTRIES && list[entries].index != -1) ++entries;
  VyrSiRequest r{};
  // The terminating entry is sent along with the list: two entries followed by index -1 give
  // entries = 2 and a length of three entries.
  r.element = element;
  r.user_pointer = address_of(list);
  r.user_length = static_cast<uint32_t>(sizeof(VyrSiBufferEntry)) * (entries + 1);
  r.config = *configuration;
  int result = send(VYR_SI_ELEMENT_INITIALIZE, &r);
  *configuration = r.config;
  return result;
}

int VyrCore_StreamElementCleanup(int, uint32_t element) { return element_request(VYR_SI_ELEMENT_CLEANUP, element); }

int VyrCore_StreamGetBufferStatus(int, uint32_t element, uint32_t* next, uint32_t* status) {
  VyrSiRequest r{};
  r.element = element;
  r.user_pointer = address_of(status);
  r.user_length = VYR_SI_STATUS_BYTES;
  int result = send(VYR_SI_GET_BUFFER_STATUS, &r);
  // The record starts zeroed, so *next becomes 0 if the service leaves arg12 alone. A caller that
  // wants only the status words may pass a null next.
  if (next) *next = r.arg12;
  return result;
}

int VyrCore_StreamBufferValidate(int, uint32_t element, uint32_t buffer) {
  VyrSiRequest r{};
  r.element = element;
  r.arg8 = buffer;
  return send(VYR_SI_BUFFER_VALIDATE, &r);
}

int VyrCore_StreamControlElementSetInterruptPoint(int, uint32_t element, uint32_t buffer, uint32_t offset) {
  VyrSiRequest r{};
  r.element = element;
  r.arg8 = buffer;
  r.arg12 = offset;
  return send(VYR_SI_SET_INTERRUPT_POINT, &r);
}

int VyrCore_StreamStart(int, uint32_t element) {
  set_active(element, true);
  return element_request(VYR_SI_START, element);
}

// Halting and resuming leave the g_active mark alone, so a halted element still counts as started
// by this process in the dumps.
int VyrCore_HaltStreaming(int, uint32_t element) { return element_request(VYR_SI_HALT, element); }

int VyrCore_ResumeStreaming(int, uint32_t element) { return element_request(VYR_SI_RESUME, element); }

uint32_t VyrCore_StreamGetPosition(int, uint32_t element) {
  VyrSiRequest r{};
  r.element = element;
  send(VYR_SI_GET_POSITION, &r);
  return r.arg12;
}

int VyrCore_StreamSetPosition(int, uint32_t element, uint32_t position) {
  VyrSiRequest r{};
  r.element = element;
  r.arg12 = position;
  return send(VYR_SI_SET_POSITION, &r);
}

int VyrCore_StreamGetActiveDescriptor(int, uint32_t element, VyrSiElementConfig* configuration) {
  VyrSiRequest r{};
  r.element = element;
  // The configuration travels both ways: the caller's values go out as input and are overwritten
  // by the answer, even when the request fails. Without one, zeros are sent and the answer is
  // dropped.
  if (configuration) r.config = *configuration;
  int result = send(VYR_SI_GET_ACTIVE_DESCRIPTOR, &r);
  if (configuration) *configuration = r.config;
  return result;
}

int VyrCore_StreamControlElementResetThrottling(int, uint32_t element, uint32_t pull_enable, uint32_t pipe,
                                                uint32_t threshold) {
  VyrSiRequest r{};
  r.element = element;
  r.arg12 = pull_enable;
  r.arg16 = pipe;
  r.arg20 = threshold;
  return send(VYR_SI_RESET_THROTTLING, &r);
}

int VyrCore_StreamGetChipInfo(int chip, uint32_t* out) {
  if (!out) {
    VyrCore_DebugPrint("Null input pointer!\n");
    return 2;
  }
  *out = static_cast<uint32_t>(chip);
  g_chip_info = *out;
  // Here the answer comes back through out, passed as a four-byte user buffer, and not through a
  // field of the record. *out already holds the chip number, which stays there if the request
  // writes nothing.
  VyrSiRequest r{};
  r.arg12 = static_cast<uint32_t>(chip);
  r.user_pointer = address_of(out);
  r.user_length = 4;
  send(VYR_SI_GET_CHIP_INFO, &r);
  g_chip_info = *out;
  return 0;
}

int VyrCore_StreamStopFifoWriteClient(int, uint32_t element, int32_t reset_bit, uint32_t client, uint32_t wait) {
  set_active(element, false);
  VyrSiRequest r{};
  r.element = element;
  // A reset_bit of -1 is sent as 0xFFFFFFFF. The next two fields are not in parameter order: wait
  // goes in arg16 and client in arg20.
  r.arg12 = static_cast<uint32_t>(reset_bit);
  r.arg16 = wait;
  r.arg20 = client;
  return send(VYR_SI_STOP_FIFO_WRITE_CLIENT, &r);
}

int VyrCore_StreamStopUniBuffer(int, uint32_t element, int32_t reset_bit, uint32_t order, uint32_t reset) {
  set_active(element, false);
  VyrSiRequest r{};
  r.element = element;
  r.arg12 = static_cast<uint32_t>(reset_bit);
  r.arg16 = order;
  r.arg20 = reset;
  return send(VYR_SI_STOP_UNI_BUFFER, &r);
}

int VyrCore_StreamControlClientReset(int, int32_t reset_bit) {
  VyrSiRequest r{};
  r.arg12 = static_cast<uint32_t>(reset_bit);
  return send(VYR_SI_CLIENT_RESET, &r);
}

int VyrCore_StreamControlElementResetInterruptPoint(int, uint32_t element, uint32_t buffer, uint32_t offset) {
  VyrSiRequest r{};
  r.element = element;
  // Buffer and offset sit one word later than in the request that sets the point: arg12 and arg16
  // here, arg8 and arg12 there.
  r.arg12 = buffer;
  r.arg16 = offset;
  return send(VYR_SI_RESET_INTERRUPT_POINT, &r);
}

int VyrCore_StreamControlElementResetFifoLag(int, uint32_t element, uint32_t lag) {
  VyrSiRequest r{};
  r.element = element;
  r.arg12 = lag;
  return send(VYR_SI_RESET_FIFO_LAG, &r);
}

int VyrCore_StreamAlignDataBlock(int chip, uint32_t element, uint32_t buffer, uint32_t length) {
  VyrSiRequest r{};
  r.element = element;
  r.arg8 = buffer;
  r.arg12 = length;
  // A null aperture base is sent as 0. The split request below carries the same address in arg12,
  // so the two layouts are not interchangeable.
  r.arg16 = address_of(VyrCore_GetAperVirtBaseAddr(chip, 1));
  return send(VYR_SI_ALIGN_DATA_BLOCK, &r);
}

int VyrCore_StreamSplitBuffer(int chip, uint32_t element, uint32_t selector, uint32_t descriptor, uint32_t mode) {
  VyrSiRequest r{};
  r.element = element;
  r.arg12 = address_of(VyrCore_GetAperVirtBaseAddr(chip, 1));
  r.arg16 = selector;
  r.arg20 = descriptor;
  r.arg24 = mode;
  return send(VYR_SI_BUFFER_SPLIT, &r);
}

int VyrCore_StreamIrqControl(uint32_t queue, uint32_t on, int32_t element, uint32_t filter) {
  if (!on && element == -1) {
    VyrCore_NotificationMsgDeactivate(queue, 1, filter, 0);
    // Withdraws all 32 bits of each of the four consecutive interrupt status registers.
    for (uint32_t r = 0; r < 4; ++r) VyrCore_InterruptMsgDeactivate(queue, 0, VYR_SI_INT_STATUS0 + 4 * r, 0xFFFFFFFFu);
    return 0;
  }
  // Also catches element -1 with on set, which subscribes nothing and still answers 0.
  if (element < 0 || static_cast<uint32_t>(element) >= VYR_SI_ELEMENTS) return 0;
  const uint32_t e = static_cast<uint32_t>(element);
  if (on) {
    VyrCore_NotificationMsgActivate(queue, 1, filter, 0);
    VyrCore_InterruptMsgActivate(queue, 0, VyrSiStatusReg(e), VyrSiElementBit(e));
  } else {
    // The notification class stays active, because other elements of the same queue may still rely
    // on it; only the call with element -1 withdraws it.
    VyrCore_InterruptMsgDeactivate(queue, 0, VyrSiStatusReg(e), VyrSiElementBit(e));
  }
  return 0;
}

// ---- Dumps --------------------------------------------------------------------------------

int VyrCore_StreamReadLiveDescriptor(int chip, uint32_t element, uint32_t* out) {
  if (!out || element >= VYR_SI_ELEMENTS) return 2;
  VyrCoreRegOp request[13];
  request[0] = VyrCore_RegOpHeader(12);
  // Each pass selects a pair of descriptor words through the index register, then reads both
  // halves. For element 5 and k = 2, slot 7 writes index 22 and slots 8 and 9 read the words that
  // become out[4] and out[5]. The index is shared, so the selection and its reads must stay in one
  // atomic request, or another user could move it in between.
  for (uint32_t k = 0; k < 4; ++k) {
    request[1 + 3 * k] = VyrCore_RegOp(VYR_SI_DESC_INDEX, kRegOpWrite32, element * 4 + k);
    request[2 + 3 * k] = VyrCore_RegOp(VYR_SI_DESC_EVEN, kRegOpRead32, 0);
    request[3 + 3 * k] = VyrCore_RegOp(VYR_SI_DESC_ODD, kRegOpRead32, 0);
  }
  // Any failure becomes 2, and out is left untouched; the dumps rely on this by zeroing their
  // buffers first.
  if (VyrCore_AtomicRegAccess(chip, request) != 0) return 2;
  for (uint32_t k = 0; k < 4; ++k) {
    out[2 * k] = request[2 + 3 * k].value;
    out[2 * k + 1] = request[3 + 3 * k].value;
  }
  return 0;
}

void VyrCore_StreamDumpDescriptor(int chip, uint32_t number, const uint32_t* descriptor) {
  uint32_t live[VYR_SI_DESC_WORDS] = {};
  if (!descriptor) {
    // The result is not looked at: after a failed read the zeros in live are printed. When a
    // descriptor is given, the hardware is not read and number is only a label.
    VyrCore_StreamReadLiveDescriptor(chip, number, live);
    descriptor = live;
  }
  vyrsi::format_descriptor(descriptor, nullptr, static_cast<int>(number), console_piece, nullptr);
}

void VyrCore_StreamDumpElement(int chip, uint32_t element) {
  uint32_t live[VYR_SI_DESC_WORDS] = {};
  VyrCore_StreamReadLiveDescriptor(chip, element, live);
  vyrsi::format_descriptor(live, "", -1, console_piece, nullptr);
}

const char* VyrCore_StreamClientName(int chip, uint32_t element) {
  for (uint32_t r = 0; r < 8; ++r) {
    uint32_t v = VyrCore_ReadReg32(chip, VYR_SI_CLIENT_MAPS[r]);
    for (uint32_t b = 0; b < 4; ++b) {
      // Bit 7 of a map byte is ignored, so 0x85 names element 5. The first match wins, searching
      // from the low byte of the first register: a match in register 2, byte 1 returns entry 9. A
      // zero byte matches element 0.
      if (((v >> (8 * b)) & 0x7Fu) == element) return kClientNames[4 * r + b];
    }
  }
  return kClientNames[32];
}

void VyrCore_StreamDumpActive(int chip) {
  for (uint32_t r = 0; r < 4; ++r) {
    // The enable bits come from the chip and g_active from this process, so INACTIVE marks an
    // element that is enabled but was not started here.
    const uint32_t enables = VyrCore_ReadReg32(chip, VYR_SI_ENABLE0 + 4 * r);
    if (enables == 0) continue;
    for (uint32_t j = 0; j < 32; ++j) {
      if (!(enables & (1u << j))) continue;
      // Each enable register covers 32 elements: bit 5 of register 1 is element 37.
      const uint32_t e = 32 * r + j;
      uint32_t d[VYR_SI_DESC_WORDS] = {};
      VyrCore_StreamReadLiveDescriptor(chip, e, d);
      VyrCore_DebugPrint(g_active[e] ? "StreamElementIndex %d ACTIVE " : "StreamElementIndex %d INACTIVE ",
                         static_cast<int>(e));
      vyrsi::format_descriptor(d, "", -1, console_piece, nullptr);
      const bool linked = (d[2] & vyrsi::kLinkEnable) != 0;
      // Worked out for every descriptor, but used only when the link bit is set.
      const uint32_t link = vyrsi::linked_element(d);
      if (linked) {
        uint32_t ld[VYR_SI_DESC_WORDS] = {};
        VyrCore_StreamReadLiveDescriptor(chip, link, ld);
        VyrCore_DebugPrint(g_active[e] ? "LinkStreamElementIndex %d ACTIVE " : "LinkStreamElementIndex %d INACTIVE ",
                           static_cast<int>(link));
        vyrsi::format_descriptor(ld, "", -1, console_piece, nullptr);
        ++j;  // the linked element's bit is not dumped again
      }
      VyrCore_DebugPrint("%s [%d][SI]", VyrCore_StreamClientName(chip, e), static_cast<int>(e));
      if (linked) VyrCore_DebugPrint("[%d] %s", static_cast<int>(link), VyrCore_StreamClientName(chip, link));
      VyrCore_DebugPrint("\n\n");
    }
  }
}
