// The microcode engine's primitives and the processor's chip-level
// register set-up.
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"

namespace {

constexpr uint32_t kRegControl = 0x7A2C;
constexpr uint32_t kRegCodeLoad = 0x7A14;
constexpr uint32_t kRegCodeHigh = 0x7A18;
constexpr uint32_t kRegCodeLow = 0x7A1C;
constexpr uint32_t kRegData = 0x7A20;
constexpr uint32_t kRegFifo = 0x7A48;
constexpr uint32_t kRegStopPulseA = 0x7A44;
constexpr uint32_t kRegStopPulseB = 0x3414;
constexpr uint32_t kRegStartA = 0x3124;
constexpr uint32_t kRegPipeMask = 0x7B00;
constexpr uint32_t kRegSetup = 0x7AE8;
constexpr uint32_t kRegReset = 0x7254;
constexpr uint32_t kRegInit = 0x3508;
constexpr uint32_t kPllStart = 77;
constexpr uint32_t kStop = 1u << 29, kStart = 1u << 30;
constexpr uint32_t kDataClearWrites = 2176;

// The engine's built-in idle program: it clears the running byte (data
// address 10) and its neighbours and loops.
constexpr uint8_t kIdleProgram[36] = {
    0x00, 0x00, 0x00, 0x00,                          // load address 0
    0x30, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x04, 0x00,  //
    0x30, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x04, 0x00,  //
    0x30, 0x00, 0x0C, 0xFF, 0x00, 0x00, 0x04, 0x00,  //
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x08, 0x00,
};

int chip_of(uint32_t chip) { return static_cast<int>(chip); }
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(chip_of(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(chip_of(chip), reg, v); }
void pulse(uint32_t chip, uint32_t reg, uint32_t bit) {
  wr(chip, reg, rd(chip, reg) | bit);
  wr(chip, reg, rd(chip, reg) & ~bit);
}
uint32_t be_word(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

}  // namespace

void Tspf_MceStop(uint32_t chip) {
  const uint32_t control = rd(chip, kRegControl);
  wr(chip, kRegControl, (control | kStop) & ~kStart);
  wr(chip, kRegControl, control & ~(kStop | kStart));
  // The engine drains its FIFO; one that never does must not hold the
  // component lock for ever.
  uint32_t polls = 0;
  for (; polls < kTspfFifoPolls; ++polls) {
    const uint32_t read = (rd(chip, kRegFifo) >> 9) & 0x1FFu;
    const uint32_t write = (rd(chip, kRegFifo) >> 18) & 0x1FFu;
    if (read == write) break;
  }
  if (polls == kTspfFifoPolls) {
    Hwl_DebugPrint(HWL_TSPF, 4, "TSPF: MCE FIFO did not drain after %lu polls\n",
                   static_cast<unsigned long>(kTspfFifoPolls));
  }
  pulse(chip, kRegStopPulseB, 1u << 2);
  pulse(chip, kRegStopPulseA, 1u << 26);
}

void Tspf_MceStart(uint32_t chip) {
  const uint32_t control = rd(chip, kRegControl);
  wr(chip, kRegControl, (control | kStop) & ~kStart);
  wr(chip, kRegControl, control & ~(kStop | kStart));
  const uint32_t v = (rd(chip, kRegStartA) & ~(7u | 0x80000000u)) | 3u | 0x80000000u;
  for (uint32_t reg = kRegStartA; reg <= 0x3130; reg += 4) wr(chip, reg, v);
  VyrCore_WritePllReg(chip_of(chip), kPllStart, VyrCore_ReadPllReg(chip_of(chip), kPllStart) | (1u << 28));
  wr(chip, kRegControl, (control | kStart) & ~kStop);
}

void Tspf_MceWriteData(uint32_t chip, uint32_t address, uint8_t value) {
  wr(chip, kRegData, ((address << 8) & 0x3FF00u) | value | 0x80000000u);
}

uint8_t Tspf_MceReadData(uint32_t chip, uint32_t address) {
  wr(chip, kRegData, (address & 0x3FFu) << 8);
  return static_cast<uint8_t>(rd(chip, kRegData));
}

void Tspf_MceClearData(uint32_t chip) {
  for (uint32_t a = 0; a < kDataClearWrites; ++a) Tspf_MceWriteData(chip, a, 0);
  wr(chip, kRegData, 0x80000A00u);
}

void Tspf_MceWriteDataString(uint32_t chip, uint32_t address, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Tspf_MceWriteData(chip, address + i, bytes[i]);
}

bool Tspf_MceLoadCode(uint32_t chip, const uint8_t* image, uint32_t length) {
  Tspf_MceClearData(chip);
  wr(chip, kRegCodeLoad, 0xC0000000u);
  const uint32_t address = (uint32_t{image[2]} & 7u) << 8 | image[3];
  wr(chip, kRegCodeLoad, 0xC0000000u | address);
  // A last instruction cut short by the length is completed with zeros.
  for (uint32_t at = 4; at < length; at += 8) {
    uint8_t instruction[8] = {};
    for (uint32_t i = 0; i < 8 && at + i < length; ++i) instruction[i] = image[at + i];
    wr(chip, kRegCodeHigh, be_word(instruction));
    wr(chip, kRegCodeLow, be_word(instruction + 4));
  }
  wr(chip, kRegCodeLoad, rd(chip, kRegCodeLoad) & ~0xC0000000u);
  return true;
}

void Tspf_MceIdle(uint32_t chip) {
  Tspf_MceStop(chip);
  Tspf_MceLoadCode(chip, kIdleProgram, sizeof kIdleProgram);
  Tspf_MceStart(chip);
  VyrCore_Sleep(2);
  Tspf_MceStop(chip);
}

void Tspf_BusyWait(HwlProcessContext* context, uint32_t us) {
  const uint64_t ticks = uint64_t{27} * us;
  const uint64_t start = FwHkdReadTimestamp(context);
  if (start == 0) {
    Hwl_DebugPrint(HWL_TSPF, 4, "TSPF: no firmware time stamp, busy wait of %lu us skipped\n",
                   static_cast<unsigned long>(us));
    return;
  }
  uint64_t last = start;
  uint32_t unchanged = 0;
  for (;;) {
    const uint64_t now = FwHkdReadTimestamp(context);
    if (now - start >= ticks) return;
    if (now != last) {
      last = now;
      unchanged = 0;
    } else if (++unchanged >= kTspfStuckStampReads) {
      Hwl_DebugPrint(HWL_TSPF, 4, "TSPF: firmware time stamp stopped, busy wait of %lu us ended\n",
                     static_cast<unsigned long>(us));
      return;
    }
  }
}

void Tspf_SplitTicks(uint64_t ticks, uint32_t* seconds, uint32_t* milliseconds, uint32_t* microseconds) {
  const uint64_t us = ticks / 27;
  if (seconds) *seconds = static_cast<uint32_t>(us / 1000000);
  if (milliseconds) *milliseconds = static_cast<uint32_t>((us / 1000) % 1000);
  if (microseconds) *microseconds = static_cast<uint32_t>(us % 1000);
}

void Tspf_ChipRegisterInit(uint8_t* store) {
  const uint32_t chip = Tspf_Chip(store);
  struct Field {
    uint32_t at, value;
  };
  // clang-format off
  static constexpr Field kFields[] = {
      {kTspfPsiRegBase, 0x7258},      {kTspfPvrRegBase, 0x7100},         {kTspfSubsDataAreas, 512},
      {kTspfSubsDataAreas + 4, 700},  {kTspfSubsIrqBits, 0x1000000},     {kTspfSubsIrqBits + 4, 0x2000000},
      {kTspfRegCodeLoad, kRegCodeLoad}, {kTspfRegCodeHigh, kRegCodeHigh}, {kTspfRegCodeLow, kRegCodeLow},
      {kTspfRegData, kRegData},       {kTspfRegControl, kRegControl},    {kTspfRegSetup, kRegSetup},
      {kTspfRegPipeMask, kRegPipeMask}, {kTspfReg7A24, 0x7A24},          {kTspfReg7A28, 0x7A28},
      {kTspfSubsRegs, 0x78D4},        {kTspfSubsRegs + 4, 0x7960},       {kTspfThirtyTwo, 32},
  };
  // clang-format on
  for (const Field& f : kFields) Tspf_Word(store, f.at) = f.value;
  Tspf_InstanceReset(store);
  for (uint32_t i = 0; i < kTspfDescramblePidCount; ++i) Tspf_Word(store, kTspfDescramblePids + 4 * i) = 0xFFFFFFFFu;
  wr(chip, kRegInit, rd(chip, kRegInit) | 0xFFu);
  uint32_t v = rd(chip, kRegReset);
  for (uint32_t shift : {0u, 8u, 16u, 24u}) v = (v & ~(0xFu << shift)) | (4u << shift);
  wr(chip, kRegReset, v);
}

void Tspf_InstanceReset(uint8_t* store) {
  const uint32_t chip = Tspf_Chip(store);
  Tspf_MceIdle(chip);
  wr(chip, kRegPipeMask, 0);
  wr(chip, kRegSetup, rd(chip, kRegSetup) | 0x811000u);
  pulse(chip, kRegReset, 0x80000000u);
  Tspf_Word(store, kTspfLoadedTypes) = HWL_STREAM_TRANSPORT;
  Tspf_Word(store, kTspfPvrCount) = 1;
  Tspf_Word(store, kTspfPsiCountField) = kTspfPsiCount;
  Tspf_Word(store, kTspfPipeCount) = 1;
}
