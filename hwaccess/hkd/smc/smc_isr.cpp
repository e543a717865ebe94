// The smart-card byte engine.
#include "hwaccess/hkd/smc/smc_isr.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_regs.h"

SmcEngine g_smc[SMC_INTERFACES];

namespace {

constexpr uint32_t kLevel = HKD_PRINT_INFO;

// An interface's registers: the interfaces lie 0x80 apart from 0x3608.
constexpr uint32_t kFirstInterface = 0x3608;
constexpr uint32_t kInterfaceStride = 0x80;
constexpr uint32_t kRegControl = 0x00;
constexpr uint32_t kRegIrqEnable = 0x04;
constexpr uint32_t kRegRxData = 0x0C;  // the byte the card sent last
constexpr uint32_t kRegTx = 0x10;      // bits 0-7 the byte, bit 31 start
constexpr uint32_t kRegTimeStamp = 0x30;

// Control register bits.
constexpr uint32_t kCtlResetPulse = 5;
constexpr uint32_t kCtlProtocol = 6;  // two bits; not 0: T=1
constexpr uint32_t kCtlProtocolMask = 3;
constexpr uint32_t kCtlCrc = 9;  // T=1 blocks end in a 2-byte CRC, else a 1-byte LRC
constexpr uint32_t kCtlBit11 = 11;
constexpr uint32_t kCtlActive = 30;

// Transmit register fields.
constexpr uint32_t kTxByte = 0;
constexpr uint32_t kTxByteWidth = 8;
constexpr uint32_t kTxStart = 31;

// Interrupt status (and enable) bits.
constexpr uint32_t kIrqStatus0 = 1u << 0;
constexpr uint32_t kIrqStatus1 = 1u << 1;
constexpr uint32_t kIrqWtOverrun = 1u << 2;
constexpr uint32_t kIrqRxError = 1u << 3;
constexpr uint32_t kIrqTxError = 1u << 4;
constexpr uint32_t kIrqStatus5 = 1u << 5;
constexpr uint32_t kIrqStatus6 = 1u << 6;
constexpr uint32_t kIrqStatus7 = 1u << 7;
constexpr uint32_t kIrqStatus8 = 1u << 8;
constexpr uint32_t kIrqByteReceived = 1u << 9;
constexpr uint32_t kIrqByteSent = 1u << 10;
constexpr uint32_t kAllInterrupts = 0x7FF;  // bits 0-10
static_assert(kAllInterrupts == (kIrqByteSent << 1) - 1u);

// Message words: payload word count in bits 0-4, command or event code in
// bits 5-18, interface number (1-3, 0 none) in bits 19-20.
constexpr uint32_t kMsgPayloadCount = 0x1F;
constexpr uint32_t kMsgCodeShift = 5;
constexpr uint32_t kMsgCodeMask = 0x3FFF;
constexpr uint32_t kMsgInterfaceShift = 19;
constexpr uint32_t kMsgInterfaceMask = 3;

// The buffer: the length word, then data from position 4.
constexpr uint32_t kData = 4;           // the position of the first data byte
constexpr uint32_t kLengthMask = 0xFF;  // the length word holds an 8-bit count
// A T=0 command header CLA INS P1 P2 P3 from the first data byte.
constexpr uint32_t kHeaderBytes = 5;
constexpr uint32_t kHeaderIns = kData + 1;
constexpr uint32_t kHeaderP3 = kData + 4;
constexpr uint32_t kPps0 = kData + 1;     // a PPS request's PPS0 byte
constexpr uint32_t kStatusWordBytes = 2;  // SW1 SW2
// T=1 blocks: prologue NAD PCB LEN, information field, epilogue.
constexpr uint32_t kT1LenCount = 3;  // the received count at the LEN byte
constexpr uint32_t kT1FrameLrc = 4;  // prologue and LRC
constexpr uint32_t kT1FrameCrc = 5;  // prologue and CRC

// T=0 procedure bytes.
constexpr uint8_t kNullByte = 0x60;
constexpr uint8_t kSw1High6 = 0x6;
constexpr uint8_t kSw1High9 = 0x9;

enum : uint8_t { kProcNone = 0, kProcNull = 1, kProcComplement = 2, kProcSw1 = 3, kProcIns = 4 };

uint32_t base_of(int i) { return kFirstInterface + kInterfaceStride * static_cast<uint32_t>(i); }
uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }
// A read-modify-write of a bit field, logged.
void set_field(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t shift, uint32_t width, uint32_t value) {
  const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift;
  hkd_reg_write(info, off, (rd(info, off) & ~mask) | ((value << shift) & mask));
}

// Whether the interface's T=1 blocks end in a CRC (else an LRC).
bool crc_epilogue(tag_HKD_DEVICE_INFO* info, int i) {
  return (rd(info, base_of(i) + kRegControl) & (1u << kCtlCrc)) != 0;
}

uint8_t* buffer(tag_HKD_DEVICE_INFO* info, const SmcEngine& e) {
  return const_cast<uint8_t*>(info->fb_base) + e.bufferOffset;
}
uint16_t get16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

// An event goes out as the interface's last message word with the event
// code in its command bits. It carries no payload, so the word says none:
// a payload flag kept from a command that had one (command 5) would make
// the message road refuse the event.
void send_event(tag_HKD_DEVICE_INFO* info, SmcEngine& e, uint32_t code) {
  const uint32_t word = (e.lastWord & ~(kMsgCodeMask << kMsgCodeShift) & ~(HKD_MSG_PAYLOAD | kMsgPayloadCount)) |
                        (code & kMsgCodeMask) << kMsgCodeShift;
  if (hkd_put_lld_message(info, word, nullptr) != 0) hki_printf(kLevel, "smc error");
}

void irq_on(tag_HKD_DEVICE_INFO* info, int i, uint32_t bits) { hkd_irq_set(info, base_of(i) + kRegIrqEnable, bits); }
void irq_off(tag_HKD_DEVICE_INFO* info, int i, uint32_t bits) { hkd_irq_clear(info, base_of(i) + kRegIrqEnable, bits); }

// Completion: the waiting-time interrupt stays off until the next exchange.
void complete(tag_HKD_DEVICE_INFO* info, int i, SmcEngine& e, uint32_t code) {
  e.enableCopy = kAllInterrupts & ~kIrqWtOverrun;
  irq_off(info, i, kIrqWtOverrun);
  send_event(info, e, code);
}

// The buffer's length word holds the 8-bit count.
void store_length(tag_HKD_DEVICE_INFO* info, SmcEngine& e, uint32_t count) {
  put16(buffer(info, e), static_cast<uint16_t>(count & kLengthMask));
}

void put_byte(tag_HKD_DEVICE_INFO* info, SmcEngine& e, uint8_t byte) {
  uint8_t* b = buffer(info, e);
  hki_printf(kLevel, "PutByte is called RxedByte= %X\n", byte);
  if (e.position >= SMC_BUFFER_LAST_POSITION) {
    e.position = SMC_BUFFER_LAST_POSITION;
    b[e.position] = byte;
    hki_printf(kLevel, "SMC Buffer overflow\n");
  } else {
    b[e.position] = byte;
    hki_printf(kLevel, "Buff[%d]=%lX\n", static_cast<int>(e.position), static_cast<unsigned long>(byte));
    ++e.position;
  }
  store_length(info, e, e.receivedCount);
  hki_printf(kLevel, "Buff_Len=%d\n", static_cast<int>(e.receivedCount));
}

void send_byte(tag_HKD_DEVICE_INFO* info, int i, SmcEngine& e) {
  const uint32_t pos = e.position < SMC_BUFFER_LAST_POSITION ? e.position : SMC_BUFFER_LAST_POSITION;
  const uint32_t tx = base_of(i) + kRegTx;
  set_field(info, tx, kTxByte, kTxByteWidth, buffer(info, e)[pos]);
  set_field(info, tx, kTxStart, 1, 1);
  if (!e.txError && e.position < SMC_BUFFER_LAST_POSITION) ++e.position;
}

bool send_done(const SmcEngine& e) { return e.position >= e.sendLength + kData; }
bool receive_done(const SmcEngine& e) { return e.position >= e.receiveLength + kData; }

void send_if_any(tag_HKD_DEVICE_INFO* info, int i, SmcEngine& e) {
  if (send_done(e)) e.position = kData;
  else send_byte(info, i, e);
}

void cleanup(SmcEngine& e) {
  e.position = kData;
  e.exchangeMode = 0;
  e.receivedCount = 0;
  e.sentCount = 0;
  e.sendLength = 0;
  e.receiveLength = 0;
}

// The send length of a command: the bytes between the start of the data and
// the last position the engine reaches.
uint32_t bounded(uint32_t length) {
  constexpr uint32_t kMax = SMC_BUFFER_LAST_POSITION - kData;
  return length < kMax ? length : kMax;
}

uint8_t classify(uint8_t byte, uint8_t ins) {
  if (byte == kNullByte) return kProcNull;
  if ((byte >> 4) == kSw1High6 || (byte >> 4) == kSw1High9) return kProcSw1;
  if ((byte >> 1) == (ins >> 1)) return kProcIns;
  if ((byte >> 1) == (static_cast<uint8_t>(~ins) >> 1)) return kProcComplement;
  return kProcNull;
}

void start_exchange(tag_HKD_DEVICE_INFO* info, int i, SmcEngine& e) {
  e.enableCopy = kAllInterrupts;
  irq_on(info, i, kAllInterrupts);
  send_byte(info, i, e);
}

void received_byte(tag_HKD_DEVICE_INFO* info, int i, SmcEngine& e) {
  hki_printf(kLevel, "****BYTE_RXED interrupt in SMC occured!\n");
  const uint8_t byte = static_cast<uint8_t>(rd(info, base_of(i) + kRegRxData));
  const uint32_t stamp = rd(info, base_of(i) + kRegTimeStamp);
  hki_printf(kLevel, "RxedChar= %X!\n", byte);
  const bool mark = e.rxError != 0;
  if (e.t1 || !mark) {
    ++e.receivedCount;
    e.sentCount = 0;
  }
  uint8_t* b = buffer(info, e);
  if (e.ppsMode && !mark) {
    if (receive_done(e)) {
      complete(info, i, e, SMC_EVENT_PPS);
      e.ppsMode = 0;
    }
  } else if (!e.exchangeMode && !e.ppsMode && !mark) {
    put_byte(info, e, byte);
    if (SmcAtrComplete(b + kData, e.receivedCount)) {
      std::memcpy(b + e.position, &stamp, sizeof stamp);
      complete(info, i, e, SMC_EVENT_ATR);
    }
  } else if (e.exchangeMode && e.t1) {
    if (e.receivedCount == kT1LenCount) e.receiveLength = byte + (crc_epilogue(info, i) ? kT1FrameCrc : kT1FrameLrc);
    put_byte(info, e, byte);
    if (receive_done(e)) {
      store_length(info, e, e.receivedCount);
      complete(info, i, e, SMC_EVENT_ANSWER);
    }
  } else if (e.exchangeMode && !mark && e.headerOnly) {
    if (e.receivedCount == 1) {
      const uint8_t cls = classify(byte, b[kHeaderIns]);
      e.procState = cls;
      if (cls == kProcSw1) {
        e.position = kData;
        put_byte(info, e, byte);
        e.receiveLength = 2;
      } else if (cls == kProcIns) {
        e.position = kData;
        e.receiveLength = b[kHeaderP3] + kStatusWordBytes;
      } else {
        e.receivedCount = 0;  // NULL or unknown: the next byte is a procedure byte again
      }
    } else {
      put_byte(info, e, byte);
      if (receive_done(e)) {
        if (e.procState == kProcIns) --e.receivedCount;
        store_length(info, e, e.receivedCount);
        complete(info, i, e, SMC_EVENT_ANSWER);
      }
    }
  } else if (e.exchangeMode && !mark) {
    if (e.receivedCount == 1) {
      const uint8_t cls = classify(byte, b[kHeaderIns]);
      e.procState = cls;
      if (cls == kProcSw1) {
        e.position = kData;
        put_byte(info, e, byte);
      } else if (cls == kProcIns || cls == kProcComplement) {
        send_byte(info, i, e);
      } else {
        e.receivedCount = 0;
      }
    } else if (e.receivedCount == kStatusWordBytes) {
      put_byte(info, e, byte);
      complete(info, i, e, SMC_EVENT_ANSWER);
    }
  }
  e.rxError = 0;
}

void sent_byte(tag_HKD_DEVICE_INFO* info, int i, SmcEngine& e) {
  hki_printf(kLevel, "A byte is TXED!\n");
  e.receivedCount = 0;
  if (!e.txError) ++e.sentCount;
  if (e.ppsMode || e.t1 || e.procState == kProcIns) {
    send_if_any(info, i, e);
  } else if (e.procState == kProcNone) {
    if (e.sentCount < kHeaderBytes) send_byte(info, i, e);
  }
  e.txError = 0;
}

void engine(tag_HKD_DEVICE_INFO* info, int i, uint32_t status) {
  SmcEngine& e = g_smc[i];
  status &= e.enableCopy;
  hki_printf(kLevel, "****An interrupt in SMC occured SmcStatus=%X!\n", static_cast<unsigned>(status));
  if (status & kIrqStatus0) {
    cleanup(e);
    e.enableCopy = kAllInterrupts & ~kIrqStatus0;
    irq_off(info, i, kIrqStatus0);
    send_event(info, e, SMC_EVENT_STATUS0);
  }
  if (status & kIrqStatus1) send_event(info, e, SMC_EVENT_STATUS1);
  if (status & kIrqWtOverrun) {
    hki_printf(kLevel, "****WT_OVERRUN interrupt in SMC occured \n");
    store_length(info, e, e.receivedCount);
    e.enableCopy = kAllInterrupts & ~kIrqWtOverrun;
    irq_off(info, i, kIrqWtOverrun);
    send_event(info, e, SMC_EVENT_WT_OVERRUN);
  }
  if (status & kIrqRxError) {
    e.rxError = 1;
    send_event(info, e, SMC_EVENT_RX_ERROR);
  }
  if (status & kIrqTxError) {
    e.txError = 1;
    send_event(info, e, SMC_EVENT_TX_ERROR);
  }
  if (status & kIrqStatus5) send_event(info, e, SMC_EVENT_STATUS5);
  if (status & kIrqStatus6) send_event(info, e, SMC_EVENT_STATUS6);
  if (status & kIrqStatus8) send_event(info, e, SMC_EVENT_STATUS8);
  if (status & kIrqStatus7) {
    e.enableCopy = kAllInterrupts & ~kIrqStatus7;
    irq_off(info, i, kIrqStatus7);
    send_event(info, e, SMC_EVENT_STATUS7);
  }
  if (status & kIrqByteReceived) received_byte(info, i, e);
  if (status & kIrqByteSent) sent_byte(info, i, e);
}

}  // namespace

bool SmcAtrComplete(const uint8_t* atr, uint32_t n) {
  if (n < 2) return false;
  constexpr uint32_t kT0 = 1;           // T0: Y1 in its high nibble, K (historical bytes) in its low one
  constexpr uint32_t kTaTbTc = 3;       // bits 0-2 of a Y nibble: TAi, TBi, TCi present
  constexpr uint32_t kTdPresent = 0x8;  // bit 3: TDi present
  constexpr int kLastTd = 3;            // TD1 to TD3 at most
  uint32_t y = atr[kT0] >> 4;
  const uint32_t k = atr[kT0] & 0xFu;
  uint32_t at = 2;  // the next byte of the ATR
  bool tck = false;
  for (int td = 0;; ++td) {
    for (uint32_t bit = 0; bit < kTaTbTc; ++bit) {
      if (y & (1u << bit)) ++at;
    }
    if (!(y & kTdPresent)) break;
    if (td == kLastTd) return false;  // a fourth TDi
    if (at >= n) return false;        // TDi not here yet
    const uint8_t tdi = atr[at++];
    if ((tdi & 0xFu) != 0) tck = true;
    y = tdi >> 4;
  }
  return n == at + k + (tck ? 1u : 0u);
}

uint32_t ISR_SMC_Init(tag_HKD_DEVICE_INFO*) {
  // The firmware's data starts from zero at every firmware start.
  std::memset(g_smc, 0, sizeof g_smc);
  return 0;
}

uint32_t HKI_SmcHandler(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t number = (word >> kMsgInterfaceShift) & kMsgInterfaceMask;
  if (number == 0) {
    hki_printf(kLevel, "Instance number is NOT valid.\n");
    return 0;
  }
  const int i = static_cast<int>(number - 1);
  if (i >= SMC_INTERFACES) return 0;
  SmcEngine& e = g_smc[i];
  e.lastWord = word;
  const uint32_t control = base_of(i) + kRegControl;
  uint8_t* b = buffer(info, e);
  switch ((word >> kMsgCodeShift) & kMsgCodeMask) {
    case SMC_CMD_ATR_START:
      e.position = kData;
      e.t1 = 0;
      e.exchangeMode = 0;
      set_field(info, control, kCtlActive, 1, 1);
      break;
    case SMC_CMD_RESET_PULSE:
      set_field(info, control, kCtlResetPulse, 1, 0);
      set_field(info, control, kCtlResetPulse, 1, 1);
      set_field(info, control, kCtlResetPulse, 1, 0);
      break;
    case SMC_CMD_PPS: {
      e.ppsMode = 1;
      e.receivedCount = 0;
      e.sentCount = 0;
      const uint8_t pps0 = b[kPps0];
      e.sendLength = ((pps0 >> 4) & 1u) + ((pps0 >> 5) & 1u) + ((pps0 >> 6) & 1u);
      e.position = kData;
      e.receiveLength = e.sendLength;
      start_exchange(info, i, e);
      break;
    }
    case SMC_CMD_EXCHANGE:
      e.exchangeMode = 1;
      e.receivedCount = 0;
      e.sentCount = 0;
      e.t1 = (rd(info, control) >> kCtlProtocol) & kCtlProtocolMask ? 1 : 0;
      e.sendLength = bounded(get16(b));
      e.position = kData;
      if (!e.t1) {
        e.headerOnly = e.sendLength <= kHeaderBytes ? 1 : 0;
        e.procState = kProcNone;
      } else {
        e.receiveLength = crc_epilogue(info, i) ? kT1FrameCrc : kT1FrameLrc;
      }
      start_exchange(info, i, e);
      break;
    case SMC_CMD_BUFFER: {
      const uint32_t offset = payload && (word & kMsgPayloadCount) ? payload[0] : 0;
      // The buffer lies wholly inside the shared area, or it is refused.
      if (!hkd_fb_range_ok(info, offset, SMC_BUFFER_BYTES)) {
        hki_printf(HKD_PRINT_ERROR, "SMC buffer offset 0x%lX refused\n", static_cast<unsigned long>(offset));
        break;
      }
      e.bufferOffset = offset;
      e.position = kData;
      hki_printf(kLevel, "\nBuffOffset[%d]=%lX\n", i, static_cast<unsigned long>(offset));
      e.enableCopy = kAllInterrupts;
      irq_on(info, i, kAllInterrupts);
      break;
    }
    case SMC_CMD_BIT11_PULSE:
      set_field(info, control, kCtlBit11, 1, 1);
      set_field(info, base_of(i) + kRegTx, kTxStart, 1, 1);
      set_field(info, control, kCtlBit11, 1, 0);
      break;
    case SMC_CMD_BIT11_CLEAR: set_field(info, control, kCtlBit11, 1, 0); break;
    case SMC_CMD_CLEANUP:
      cleanup(e);
      set_field(info, control, kCtlActive, 1, 0);
      break;
    default: break;
  }
  return 0;
}

void ISR_SMC_0_Handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { engine(info, 0, status); }
void ISR_SMC_1_Handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { engine(info, 1, status); }
void ISR_SMC_2_Handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { engine(info, 2, status); }
