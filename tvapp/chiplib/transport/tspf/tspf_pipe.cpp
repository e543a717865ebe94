// The transport-stream processor's pipes: open and close, the framer's
// options, data sources and input stream, start and stop around the
// microcode, throttling for the stream interface's FIFOs, and the list of
// descrambled PIDs.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_trace.h"

namespace {

// These registers are fixed and shared by the pipes, unlike the per-pipe ones held in the pipe's
// map. Several give a pipe a part chosen by its slot: one bit in kRegRunning, bit 20 + slot in
// kRegOutput, and one byte in kRegThrottleBits. They are therefore changed by read-modify-write,
// so that one pipe leaves the others' parts as they were.
constexpr uint32_t kRegTpaCntl = 0x7000;
constexpr uint32_t kRegBm1 = 0x7010, kRegBm2 = 0x7014;
constexpr uint32_t kRegRunning = 0x7028;
constexpr uint32_t kRegOutput = 0x3414;
constexpr uint32_t kRegThrottleRelease = 0x3508;
constexpr uint32_t kRegThrottleBits = 0x3514;
constexpr uint32_t kRegSiFifoStatus2 = 0x34D8;
constexpr uint32_t kRegPipeMask = 0x7B00;
constexpr uint32_t kMceRunningByte = 10;

constexpr uint32_t CLEAR_ALL = 0xFFFFFFFFu;
// The level of the data-source and flush lines: seen at the usual
// information level, unlike the entry traces.
constexpr int32_t kTraceSource = 5;

// A pipe's registers, kept in the pipe from kTspfPipeRegMap by its place.
enum PipeReg : uint32_t {
  // The order is a memory layout. An entry's value times 4 is its offset from kTspfPipeRegMap, so
  // kLength, the sixth, sits at +20. The table in tspfInitPipe has to list its addresses in this
  // same order.
  kPid,
  kCntl1,
  kCntl2,
  kCntl3,
  kFifoCntl,
  kLength,
  kSecIrqLow,
  kSecIrqHigh,
  kReg7458,
  kReg7468,
  kPipeIrq,
  kPidIrq,
  kReg79A4,
  kReg7A94,
  // This place (14, at +56) holds the pipe's data source code instead of a register address, as
  // the assert below ties it to kTspfPipeDataSource. Reading it with reg_of would give a source
  // code as an address.
  kRegCount1,
  // the data source code sits between the two halves of the map
  kReg7AB4 = kRegCount1 + 1,
  kReg7AC4,
  kReg7A84,
  kChkpIrqLow,
  kChkpIrqHigh,
  kPidSlots,
  kRegCount2,
};
// The three asserts pin the map to offsets that are named outside this enum. Adding or moving an
// entry before kCntl3 or kRegCount1 breaks the build instead of silently shifting those fields.
static_assert(kTspfPipeRegMap + 4 * kCntl3 == kHwlTspfPipeRegister, "the kernel's release clears CNTL3");
static_assert(kTspfPipeRegMap + 4 * kRegCount1 == kTspfPipeDataSource);
static_assert(kTspfPipeRegMap + 4 * kRegCount2 <= kTspfPipeInstanceIndex);

// Gives a 32-bit field by byte offset from the pipe's header. Nothing checks the offset, so
// callers pass the kTspfPipe constants or a multiple of 4 from the map. The result is a reference,
// and assigning to it changes the pipe in the store.
uint32_t& field(HwlTspfObjectHeader* pipe, uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pipe) + offset);
}
uint32_t reg_of(HwlTspfObjectHeader* pipe, PipeReg r) { return field(pipe, kTspfPipeRegMap + 4 * r); }
// A pipe lies inside the store at an offset set by its slot, so taking that offset away leads back
// to the store's start. This relies on pipe->slot being right, and chip_of and thus the register
// access depend on it too.
uint8_t* store_of(HwlTspfObjectHeader* pipe) { return reinterpret_cast<uint8_t*>(pipe) - Tspf_PipeOffset(pipe->slot); }
uint32_t chip_of(HwlTspfObjectHeader* pipe) { return Tspf_Chip(store_of(pipe)); }
HwlProcessContext* process_context() { return Tspf_Process().table ? Tspf_Process().table->context : nullptr; }

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }
// Writes `value` into the bits of `mask` (from `shift`).
void put(uint32_t chip, uint32_t reg, uint32_t shift, uint32_t mask, uint32_t value) {
  // The read and the write are two separate accesses, so two callers changing one register at once
  // could lose an update. The public entries hold the component lock around it. Bits of the
  // shifted value outside the mask are dropped.
  wr(chip, reg, (rd(chip, reg) & ~mask) | ((value << shift) & mask));
}
uint32_t get(uint32_t chip, uint32_t reg, uint32_t shift, uint32_t mask) { return (rd(chip, reg) & mask) >> shift; }
// Both ends are included: bits(16, 24) is 0x01FF0000, nine bits. An end of 31 is handled apart
// because shifting a 32-bit value by 32 is undefined.
uint32_t bits(uint32_t from, uint32_t to) {
  return (to >= 31 ? 0xFFFFFFFFu : (1u << (to + 1)) - 1) & ~((1u << from) - 1);
}

// A value too wide for the range is cut without an error: 0x200 written to the nine bits 16 to 24
// stores 0.
void put_reg(HwlTspfObjectHeader* pipe, PipeReg r, uint32_t from, uint32_t to, uint32_t value) {
  put(chip_of(pipe), reg_of(pipe, r), from, bits(from, to), value);
}
uint32_t get_reg(HwlTspfObjectHeader* pipe, PipeReg r, uint32_t from, uint32_t to) {
  return get(chip_of(pipe), reg_of(pipe, r), from, bits(from, to));
}

// ---- Data sources ----

struct Source {
  // Two keys can share a code, so finding a source by key tests for a common bit, while finding it
  // by code gives back both keys together.
  uint32_t keys;  // the port keys of the code (one or two bits)
  uint32_t code;
  const char* name;
};
// clang-format off
constexpr Source kSources[] = {
    {1 | 2, 1, "TPA_PARALLEL_OR_SERIAL"}, {4, 2, "TPA_SECOND_SERIAL"}, {8 | 16, 5, "TPB_PARALLEL_OR_SERIAL"},
    {32, 6, "TPB_SECOND_SERIAL"},         {64, 4, "OOB"},              {128 | 256, 8, "1394"},
    {512, 9, "BM1"},                      {1024, 10, "BM2"},
};
// clang-format on

const Source* source_of_key(uint32_t key) {
  // Exactly one bit must be set. Key 2 finds the first row and its code 1, whereas 3 is refused
  // although that row holds both bits. Zero is refused as well, which Tspf_SourceConnect turns
  // into a disabled source.
  if (key == 0 || (key & (key - 1)) != 0) return nullptr;
  for (const Source& s : kSources) {
    if (s.keys & key) return &s;
  }
  return nullptr;
}

// ---- Framer ----

bool is_program(HwlTspfObjectHeader* pipe) { return field(pipe, kTspfPipeInputStream) == HWL_STREAM_PROGRAM; }

// Stops the framer by setting bit 0 of CNTL1, waits, and then undoes what framer_enable set up.
// The source bits in CNTL3 are cleared, but the code in kTspfPipeDataSource stays, so a later
// enable can put the same source back.
void framer_disable(HwlTspfObjectHeader* pipe) {
  const uint32_t chip = chip_of(pipe);
  put_reg(pipe, kCntl1, 0, 0, 1);
  Tspf_BusyWait(process_context(), 100);
  put_reg(pipe, kCntl3, 0, 3, 0);
  put_reg(pipe, kCntl1, 3, 3, 0);
  put_reg(pipe, kCntl2, 16, 24, 0x0B);
  wr(chip, reg_of(pipe, kReg7AB4), 0);
  wr(chip, reg_of(pipe, kReg7AC4), 0);
  put_reg(pipe, kReg7A84, 24, 26, 0);
  // Zero means that no length is saved. Clearing the field after the restore makes a second
  // disable leave the length register alone. The test looks at the current stream type, so the
  // type must still be the program one when such a pipe is shut down.
  if (is_program(pipe) && field(pipe, kTspfPipeSavedLength) != 0) {
    wr(chip, reg_of(pipe, kLength), field(pipe, kTspfPipeSavedLength));
    field(pipe, kTspfPipeSavedLength) = 0;
  }
}

// Applies the program-stream setup if the pipe has that type, then the stored source, and clears
// the disable bit last, so the framer starts with its settings in place.
void framer_enable(HwlTspfObjectHeader* pipe) {
  const uint32_t chip = chip_of(pipe);
  if (is_program(pipe)) {
    // The length is kept so that framer_disable can restore it. tspfStartPipe disables the framer
    // first, so what is read here is the pipe's own length and not the value put in by an earlier
    // enable.
    const uint32_t length = rd(chip, reg_of(pipe, kLength));
    field(pipe, kTspfPipeSavedLength) = length;
    // Both nine-bit lengths become 128 and the bits between and above them are kept: 0x00BC00BC
    // turns into 0x00800080.
    wr(chip, reg_of(pipe, kLength), (length & ~(bits(0, 8) | bits(16, 24))) | 0x80u | 0x80u << 16);
    put_reg(pipe, kCntl1, 3, 3, 1);
    put_reg(pipe, kCntl2, 16, 24, 0);
    wr(chip, reg_of(pipe, kReg7AB4), 1);
    wr(chip, reg_of(pipe, kReg7AC4), 0xFFFFFF);
    put_reg(pipe, kReg7A84, 24, 26, 3);
  }
  put_reg(pipe, kCntl3, 0, 3, field(pipe, kTspfPipeDataSource));
  put_reg(pipe, kCntl1, 0, 0, 0);
}

// Brings a pipe to its idle defaults: at initialisation, on the first open and on the last close.
// It leaves the input stream type alone, because framer_disable still needs it; callers change the
// type only afterwards.
void close_reset(HwlTspfObjectHeader* pipe) {
  const uint32_t chip = chip_of(pipe);
  const uint32_t p = pipe->slot;
  framer_disable(pipe);
  field(pipe, kTspfPipeStarted) = 0;
  const uint32_t c1 = rd(chip, reg_of(pipe, kCntl1));
  // Bit 0 is kept, so the framer stays disabled. In terms of set_option this asks for byte
  // framing, sets the lock count in bits 16 to 20 to 31 and the drop count in bits 21 to 23 to 0.
  wr(chip, reg_of(pipe, kCntl1), (c1 & ~(bits(1, 3) | bits(8, 23))) | 2u | 0x47u << 8 | 0x1Fu << 16);
  const uint32_t c2 = rd(chip, reg_of(pipe, kCntl2));
  wr(chip, reg_of(pipe, kCntl2), (c2 & ~(bits(0, 8) | bits(12, 14) | bits(16, 24))) | 2u | 7u << 12 | 0x0Bu << 16);
  const uint32_t len = rd(chip, reg_of(pipe, kLength));
  // Both lengths become 188, the size of a transport packet. This comes after framer_disable,
  // which may have written a saved length to the same register.
  wr(chip, reg_of(pipe, kLength), (len & ~(bits(0, 8) | bits(16, 24))) | 188u | 188u << 16);
  const uint32_t c3 = rd(chip, reg_of(pipe, kCntl3));
  // Clearing bits 4 to 7 makes option 10 read back as 1. Bits 24 to 29 and 31 keep their values.
  wr(chip, reg_of(pipe, kCntl3), (c3 & ~(bits(0, 23) | 1u << 30)) | 0x000B00u);
  wr(chip, reg_of(pipe, kReg7A94), 0x204);
  field(pipe, kTspfPipeDataSource) = 0;
  // Each pipe owns one byte of the throttle register; slot 2 clears bits 16 to 23. The pipe's
  // output bit goes off with it, as Tspf_SetThrottleOption turns it on together with a throttle
  // bit.
  put(chip, kRegThrottleBits, 8 * p, 0xFFu << (8 * p), 0);
  put(chip, kRegOutput, 20 + p, 1u << (20 + p), 0);
  put_reg(pipe, kReg7A84, 4, 5, 0);
  put_reg(pipe, kReg7A84, 24, 26, 0);
  wr(chip, reg_of(pipe, kPidIrq), CLEAR_ALL);
  wr(chip, reg_of(pipe, kReg79A4), CLEAR_ALL);
  // Eight words 4 bytes apart fill the 32-byte step that tspfInitPipe puts between two pipes' slot
  // tables.
  for (uint32_t s = 0; s < 8; ++s) wr(chip, reg_of(pipe, kPidSlots) + 4 * s, 0);
}

// ---- Parser selection ----

uint64_t read_instruction(uint8_t* store, uint32_t a) {
  const uint32_t chip = Tspf_Chip(store);
  // The address is written first, cut to 11 bits and with bit 31 clear. The two halves read next
  // belong to that address, so nothing else may use the load register in between.
  wr(chip, Tspf_Word(store, kTspfRegCodeLoad), a & 0x7FF);
  const uint64_t high = rd(chip, Tspf_Word(store, kTspfRegCodeHigh));
  return high << 32 | rd(chip, Tspf_Word(store, kTspfRegCodeLow));
}
void write_instruction(uint8_t* store, uint32_t a, uint32_t high, uint32_t low) {
  const uint32_t chip = Tspf_Chip(store);
  // Bit 31 is set in the load register while the two halves are written, and is dropped by the
  // last write with the same address. read_instruction expects it to be clear.
  wr(chip, Tspf_Word(store, kTspfRegCodeLoad), (a & 0x7FF) | 0x80000000u);
  wr(chip, Tspf_Word(store, kTspfRegCodeHigh), high);
  wr(chip, Tspf_Word(store, kTspfRegCodeLow), low);
  wr(chip, Tspf_Word(store, kTspfRegCodeLoad), a & 0x7FF);
}
uint32_t& parser(uint8_t* store, uint32_t which) { return Tspf_Word(store, kTspfParsers + 4 * which); }

// Switches the microcode between stream types by replacing the one instruction at this pipe's
// address. The replaced transport instruction is kept in the store, in a single pair for the store
// and not one for each pipe.
int select_parser(HwlTspfObjectHeader* pipe, uint32_t type) {
  uint8_t* store = store_of(pipe);
  const uint32_t a = parser(store, kParserPipe1 + pipe->slot);
  uint32_t& saved_high = parser(store, kParserTsStart);
  uint32_t& saved_low = parser(store, kParserTsGoto);
  if (type == HWL_STREAM_PROGRAM) {
    // A pair of zeros means nothing has been saved. Saving just once matters: on a second switch
    // to program streams the instruction at this address may already be the program one, and
    // saving it would lose the transport one.
    if (saved_high == 0 && saved_low == 0) {
      const uint64_t found = read_instruction(store, a);
      saved_high = static_cast<uint32_t>(found >> 32);
      saved_low = static_cast<uint32_t>(found);
    }
    write_instruction(store, a, parser(store, kParserPsStart), parser(store, kParserPsGoto));
    return 0;
  }
  if (type == HWL_STREAM_TRANSPORT) {
    if (saved_high != 0 || saved_low != 0) {
      write_instruction(store, a, saved_high, saved_low);
    } else {
      // With nothing saved, no switch to program streams has replaced the instruction, so the word
      // is read and written back unchanged.
      const uint64_t found = read_instruction(store, a);
      write_instruction(store, a, static_cast<uint32_t>(found >> 32), static_cast<uint32_t>(found));
    }
    return 0;
  }
  return HWL_ERROR_BAD_PARAMETER;
}

// The fixed program-stream filters of slots 31 and 30: given back when the
// pipe leaves program streams.
void give_back_ps_slot(HwlTspfObjectHeader* pipe, uint32_t slot) {
  // Slot 30 maps to bit 0 and slot 31 to bit 1, so these helpers take no slot below 30. The bit
  // records that this pipe holds the filter, which makes giving back twice harmless and keeps a
  // pipe from removing a filter it never took.
  const uint32_t bit = 1u << (slot - 30);
  if (field(pipe, kTspfPipePsSlots) & bit) {
    tspfRemoveFixedPSFilter(pipe, slot);
    field(pipe, kTspfPipePsSlots) &= ~bit;
  }
}
void take_ps_slot(HwlTspfObjectHeader* pipe, uint32_t slot) {
  const uint32_t bit = 1u << (slot - 30);
  // A refused filter is not reported: the bit stays clear and the caller goes on. The next call
  // tries again, while a filter already held is not taken a second time.
  if (!(field(pipe, kTspfPipePsSlots) & bit) && tspfTakeFixedPSFilter(pipe, slot) == 0) {
    field(pipe, kTspfPipePsSlots) |= bit;
  }
}

// ---- Start and stop ----

void print_registers(HwlTspfObjectHeader* pipe) {
  const uint32_t chip = chip_of(pipe);
  const struct {
    const char* name;
    uint32_t reg;
  } regs[] = {
      {"TPS_FRAMERx_CNTL1", reg_of(pipe, kCntl1)},        {"TPS_FRAMERx_CNTL2", reg_of(pipe, kCntl2)},
      {"TPS_FRAMERx_CNTL3", reg_of(pipe, kCntl3)},        {"TPS_FRAMERx_LENGTH", reg_of(pipe, kLength)},
      {"TPS_FRAMERx_FIFO_CNTL", reg_of(pipe, kFifoCntl)}, {"TPS_TPA_CNTL", kRegTpaCntl},
      {"SI_DATA_FIFO_STATUS2", kRegSiFifoStatus2},
  };
  for (const auto& r : regs) {
    Hwl_DebugPrint(HWL_TSPF, 7, "        %s(%04lX)=%08lX\n", r.name, static_cast<unsigned long>(r.reg),
                   static_cast<unsigned long>(rd(chip, r.reg)));
  }
}

// Does the hardware side of a start. The caller checks and sets kTspfPipeStarted, and sets it only
// when this returns 0.
int tspfStartPipe(HwlTspfObjectHeader* pipe) {
  const uint32_t chip = chip_of(pipe);
  const uint32_t slot = pipe->slot;
  const uint32_t type = field(pipe, kTspfPipeInputStream);
  Hwl_DebugPrint(HWL_TSPF, 7, "       +tspfStartPipe - pipe slot %ld\n", static_cast<long>(slot));
  Hwl_DebugPrint(HWL_TSPF, 7, "        pPipe->StreamType=%08lX\n", static_cast<unsigned long>(type));
  Hwl_DebugPrint(HWL_TSPF, 7,
                 type == HWL_STREAM_PROGRAM     ? "        StreamType is HWL_STREAM_PROGRAM\n"
                 : type == HWL_STREAM_TRANSPORT ? "        StreamType is HWL_STREAM_TRANSPORT\n"
                                                : "        StreamType is UNKNOWN!!!\n");
  print_registers(pipe);
  // The division comes first: 1000 ticks a second give 2 * (1000 / 100) = 20, which is compared
  // with the difference of two millisecond readings.
  const uint64_t limit = 2 * (VyrCore_GetTicksPerSecond() / 100);
  const uint64_t first = VyrCore_GetTimeMs();
  // The byte is read once before the loop, so microcode that already runs costs no sleep. It is
  // read again after each sleep, so the last reading decides even if the time has just run out.
  uint8_t up = Tspf_MceReadData(chip, kMceRunningByte);
  while (up == 0 && VyrCore_GetTimeMs() - first <= limit) {
    VyrCore_Sleep(1);
    up = Tspf_MceReadData(chip, kMceRunningByte);
  }
  int result = 0;
  if (up == 0) {
    Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: microcode did not start, failing\n");
    result = HWL_TSPF_ERROR_UCODE_START;
  } else {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: microcode up and running\n");
    // The framer is brought to its disabled state before the setup below, whatever was written to
    // it since. For a program pipe this also restores a length still saved from an earlier enable.
    framer_disable(pipe);
    if (type == HWL_STREAM_PROGRAM) {
      // These microcode bytes are chosen by slot, so slot 2 writes bytes 13 and 17. They are in
      // place before the running bit is set and data can flow.
      Tspf_MceWriteData(chip, slot + 11, 0);
      Tspf_MceWriteData(chip, slot + 15, 1);
      // HwlTspf_SetPipeInputStream may already have taken slot 31, in which case that call does
      // nothing. A pipe that got its program type at open takes both here.
      take_ps_slot(pipe, 31);
      take_ps_slot(pipe, 30);
    }
    put(chip, kRegRunning, slot, 1u << slot, 1);
    framer_enable(pipe);
    // Sources 9 and 10, named BM1 and BM2 in kSources, have a start bit of their own. It is set
    // after the framer is enabled, so that data meets a framer that is ready.
    if (field(pipe, kTspfPipeDataSource) == 9) put(chip, kRegBm1, 0, 1, 1);
    if (field(pipe, kTspfPipeDataSource) == 10) put(chip, kRegBm2, 0, 1, 1);
  }
  print_registers(pipe);
  Hwl_DebugPrint(HWL_TSPF, 7, "       -tspfStartPipe - pipe slot %ld\n", static_cast<long>(slot));
  return result;
}

int tspfStopPipe(HwlTspfObjectHeader* pipe) {
  const uint32_t chip = chip_of(pipe);
  // The reverse of the start: the BM1 or BM2 source is halted before the framer that takes its
  // data.
  if (field(pipe, kTspfPipeDataSource) == 9) put(chip, kRegBm1, 0, 1, 0);
  if (field(pipe, kTspfPipeDataSource) == 10) put(chip, kRegBm2, 0, 1, 0);
  framer_disable(pipe);
  if (is_program(pipe)) {
    give_back_ps_slot(pipe, 31);
    give_back_ps_slot(pipe, 30);
  }
  uint8_t* store = store_of(pipe);
  // This pipe's own flag is still 1, because HwlTspf_StopPipe clears it after this returns. A
  // count of 1 therefore means that no other pipe is running, and only then is the shared output
  // given time to empty.
  uint32_t running = 0;
  for (uint32_t p = 0; p < Tspf_Word(store, kTspfPipeCount) && p < kTspfPipesReserved; ++p) {
    if (field(Tspf_Object(store, Tspf_PipeOffset(p)), kTspfPipeStarted) == 1) ++running;
  }
  if (running == 1) {
    Hwl_DebugPrint(HWL_TSPF, kTraceSource, "TSPF: flushing TPS output FIFO\r\n");
    Tspf_BusyWait(process_context(), 30);
    Tspf_BusyWait(process_context(), 30);
  }
  return 0;
}

// ---- Options ----

int set_option(HwlTspfObjectHeader* pipe, uint32_t option, uint32_t value, uint32_t extra) {
  // Most options are masked to their field without a range check, so a value that is too large is
  // cut and still answers 0. Bit order and options 10 and 13 check their values. The registers
  // change at once, whether or not the pipe is started.
  const uint32_t chip = chip_of(pipe);
  switch (option) {
    case HWL_TSPF_TRANSPORT_PACKET_LENGTH: put_reg(pipe, kLength, 16, 24, value); return 0;
    case HWL_TSPF_TRANSPORT_PACKET_FEC_LENGTH: put_reg(pipe, kLength, 0, 8, value); return 0;
    case HWL_TSPF_SYNC_LOCK_COUNT: put_reg(pipe, kCntl1, 16, 20, value); return 0;
    case HWL_TSPF_SYNC_DROP_COUNT: put_reg(pipe, kCntl1, 21, 23, value); return 0;
    case HWL_TSPF_BYTE_FRAMING_REQUIRED: put_reg(pipe, kCntl1, 1, 1, value & 1); return 0;
    case HWL_TSPF_BIT_ORDER:
      if (value != 1 && value != 2) return HWL_ERROR_BAD_PARAMETER;
      put_reg(pipe, kCntl1, 2, 2, value == 1 ? 1 : 0);
      return 0;
    case 7: put_reg(pipe, kCntl1, 8, 15, value); return 0;
    case 8: put_reg(pipe, kCntl2, 12, 14, value); return 0;
    case 9: put_reg(pipe, kCntl2, 0, 8, value); return 0;
    case 10: {
      // Indexed by the option's value; the first two places are never read, since 1 is handled
      // apart and 0 is refused. The four used entries all have their lowest bit set, which lands
      // in bit 4 of CNTL3. An extra of 2 leaves bit 7 clear, so value 3 writes 0x3 instead of 0xB.
      static constexpr uint32_t kNibble[] = {0, 0, 0xF, 0xB, 0xD, 0x9};
      if (value == 1) {
        // Clearing bit 4 is enough, because get_option answers 1 on that bit alone. Bits 5 to 7
        // keep what they held.
        put_reg(pipe, kCntl3, 4, 4, 0);
        return 0;
      }
      if (value < 2 || value > 5) return HWL_ERROR_BAD_PARAMETER;
      put_reg(pipe, kCntl3, 4, 7, extra == 2 ? kNibble[value] & 0x7 : kNibble[value]);
      return 0;
    }
    case 11: {
      // Bits 30 and 31 together carry the value: 0 gives 0 and 1, 1 gives 1 and 1, and 2 gives 1
      // and 0.
      put_reg(pipe, kCntl3, 7, 7, 1);
      put_reg(pipe, kCntl3, 30, 30, value != 0 ? 1 : 0);
      put_reg(pipe, kCntl3, 31, 31, value != 2 ? 1 : 0);
      // The capabilities come from HwlTspf_OpenPipeEx. With 2 or 8 among them the microcode gets
      // the pipe's bit, 4 for slot 2, and otherwise 0.
      const bool stamped = (field(pipe, kTspfPipeCaps) & (2u | 8u)) != 0;
      Tspf_MceWriteData(chip, Tspf_Word(store_of(pipe), kTspfTimestampArea),
                        static_cast<uint8_t>(stamped ? 1u << pipe->slot : 0));
      return 0;
    }
    case 13:
      if (value > 3) return HWL_ERROR_BAD_PARAMETER;
      put_reg(pipe, kReg7A84, 4, 5, value);
      return 0;
    case 14: return 0;
    default: return kTspfNotSupported;
  }
}

// Answers come from the registers and not from stored settings. A started program pipe thus
// reports a packet length of 128, the value framer_enable put there, until the framer is disabled.
int get_option(HwlTspfObjectHeader* pipe, uint32_t option, uint32_t* value) {
  switch (option) {
    case HWL_TSPF_TRANSPORT_PACKET_LENGTH: *value = get_reg(pipe, kLength, 16, 24); return 0;
    case HWL_TSPF_TRANSPORT_PACKET_FEC_LENGTH: *value = get_reg(pipe, kLength, 0, 8); return 0;
    case HWL_TSPF_SYNC_LOCK_COUNT: *value = get_reg(pipe, kCntl1, 16, 20); return 0;
    case HWL_TSPF_SYNC_DROP_COUNT: *value = get_reg(pipe, kCntl1, 21, 23); return 0;
    case HWL_TSPF_BYTE_FRAMING_REQUIRED: *value = get_reg(pipe, kCntl1, 1, 1); return 0;
    case HWL_TSPF_BIT_ORDER: *value = get_reg(pipe, kCntl1, 2, 2); return 0;
    case 7: *value = get_reg(pipe, kCntl1, 8, 15); return 0;
    case 8: *value = get_reg(pipe, kCntl2, 12, 14); return 0;
    case 9: *value = get_reg(pipe, kCntl2, 0, 8); return 0;
    case 10: {
      // Bit 4 is tested first because the other three bits may hold leftovers when it is clear. A
      // nibble that matches no case below gives an error and leaves the caller's value untouched.
      if (get_reg(pipe, kCntl3, 4, 4) == 0) {
        *value = 1;
        return 0;
      }
      switch (get_reg(pipe, kCntl3, 4, 7)) {
        case 0xF: *value = 2; return 0;
        case 0xB: *value = 3; return 0;
        case 0xD: *value = 4; return 0;
        case 0x9: *value = 5; return 0;
        default: return HWL_TSPF_ERROR_NOT_OPEN;
      }
    }
    case 11: *value = get_reg(pipe, kCntl3, 30, 30); return 0;
    case 14: *value = (rd(chip_of(pipe), kRegPipeMask) >> pipe->slot) & 1u; return 0;
    default: return kTspfNotSupported;
  }
}

// ---- Entry frame ----

using tspftrace::trace_in;
using tspftrace::trace_out;

// Runs `body` on the pipe behind `handle` under the lock: 27 when the
// component is not open here, 3 for anything but an open pipe.
template <typename Body>
int with_pipe(const char* name, HWL_HANDLE handle, Body body) {
  trace_in(name);
  if (!tspfLock()) return trace_out(name, HWL_TSPF_ERROR_NOT_OPEN);
  // The handle is looked up after the lock is taken, so the pipe cannot be closed by another
  // holder of the lock between the lookup and the body. A return inside the body leaves only the
  // lambda, so the unlock below still runs.
  HwlTspfObjectHeader* pipe = Tspf_ObjectOf(handle, HwlTspfTag("pipe"));
  const int result = pipe ? body(pipe) : HWL_ERROR_INVALID_HANDLE;
  tspfUnlock();
  return trace_out(name, result);
}

}  // namespace

// ---- The store's units ----

int tspfInitPipe(void* object, uint32_t index) {
  auto* pipe = static_cast<HwlTspfObjectHeader*>(object);
  // The addresses follow the index, 4 bytes apart for most: CNTL1 of pipe 1 is 0x7048 + 4 =
  // 0x704C. CNTL3 of pipe 0 breaks the pattern with 0x7088, while pipe 1 has 0x706C.
  const uint32_t p = index;
  // clang-format off
  const uint32_t map[kRegCount2] = {
      0x74C4 + 128 * p, 0x7048 + 4 * p, 0x7058 + 4 * p, p == 0 ? 0x7088u : 0x7068 + 4 * p, 0x7078 + 4 * p,
      0x70B0 + 4 * p,   0x7478 + 4 * p, 0x7488 + 4 * p, 0x7458 + 4 * p, 0x7468 + 4 * p,
      0x7984 + 4 * p,   0x7994 + 4 * p, 0x79A4 + 4 * p, 0x7A94 + 4 * p, 0,
      0x7AB4 + 4 * p,   0x7AC4 + 4 * p, 0x7A84 + 4 * p, 0x79B4 + 4 * p, 0x79C4 + 4 * p, 0x7854 + 32 * p,
  };
  // clang-format on
  for (uint32_t r = 0; r < kRegCount2; ++r) {
    // The skipped place belongs to the data source code, so the table's 0 there is just a filler;
    // close_reset sets the field.
    if (r != kRegCount1) field(pipe, kTspfPipeRegMap + 4 * r) = map[r];
  }
  field(pipe, kTspfPipeInstanceIndex) = 0;
  // This writes through the map and finds the store from pipe->slot, so the map must be filled and
  // the header's slot already set when this function is called.
  close_reset(pipe);
  return 0;
}

// ---- Public entries ----

int HwlTspf_OpenPipeEx(HWL_HANDLE instance, HWL_HANDLE* handle, uint32_t name, uint32_t mode, uint32_t caps,
                       uint32_t* exist) {
  // The handle passed in is the component's and not a pipe's, so this entry does its own locking
  // and unlocking instead of using with_pipe.
  static constexpr const char* kName = "HwlTspf_OpenPipeEx";
  trace_in(kName);
  if (!tspfLock()) return trace_out(kName, HWL_TSPF_ERROR_NOT_OPEN);
  int result = 0;
  // At most one of bits 1 to 4 may be set: 2 or 8 passes, 6 is refused. Bits outside 0x1E are not
  // checked, but are stored with the rest.
  const uint32_t masked = caps & 0x1E;
  if (!Tspf_ObjectOf(instance, HwlTspfTag("_TPS"))) {
    result = HWL_ERROR_INVALID_HANDLE;
  } else if (!handle || !exist) {
    result = HWL_ERROR_NULL_POINTER;
  } else if (masked != 0 && masked != 2 && masked != 4 && masked != 8 && masked != 16) {
    result = HWL_ERROR_BAD_PARAMETER;
  } else {
    auto* record = static_cast<TspfRecord*>(instance);
    uint8_t* store = record->store;
    // Which pipe will be used is not known yet, so the opens are counted in a temporary record and
    // added to the pipe's own record once tspfAllocObject has chosen it.
    TspfRecord counting = {nullptr, 0, record->table, store};
    HwlTspfObjectHeader* pipe = nullptr;
    uint32_t existed = 0;
    const uint32_t count = Tspf_Word(store, kTspfPipeCount);
    if (!tspfAllocObject(Tspf_Object(store, kTspfPipes), count, kTspfPipeStride, name, mode, &existed, &pipe,
                         &counting)) {
      *exist = existed;
      result = existed ? HWL_ERROR_NOT_SHARED : HWL_ERROR_OUT_OF_RESOURCE;
    } else {
      *exist = existed;
      TspfRecord* own = tspfGetHandle(pipe);
      own->count += counting.count;
      // Only the first open resets the pipe; a later open of a shared pipe must not disturb a
      // running stream. The default is program only if that is the sole type loaded; with both
      // loaded it is transport.
      if (pipe->open_count == 1) {
        close_reset(pipe);
        field(pipe, kTspfPipeInputStream) =
            Tspf_Word(store, kTspfLoadedTypes) == HWL_STREAM_PROGRAM ? HWL_STREAM_PROGRAM : HWL_STREAM_TRANSPORT;
      }
      // Each opener's capabilities are added to those already there. They are cleared together at
      // the last close.
      field(pipe, kTspfPipeCaps) |= caps;
      Hwl_DebugPrint(HWL_TSPF, 7, "       allocated pipe slot %ld, caps=%08lX\n", static_cast<long>(pipe->slot),
                     static_cast<unsigned long>(field(pipe, kTspfPipeCaps)));
      *handle = own;
    }
  }
  tspfUnlock();
  return trace_out(kName, result);
}

int HwlTspf_OpenPipe(HWL_HANDLE instance, HWL_HANDLE* handle, uint32_t name, uint32_t mode, uint32_t* exist) {
  return HwlTspf_OpenPipeEx(instance, handle, name, mode, 0, exist);
}

int HwlTspf_ClosePipe(HWL_HANDLE handle) {
  return with_pipe("HwlTspf_ClosePipe", handle, [&](HwlTspfObjectHeader* pipe) {
    // The release may end this process's hold on the component lock; the
    // pipe's state is read first.
    if (!tspfReleaseObject(pipe, HwlTspfTag("pipe"), static_cast<TspfRecord*>(handle))) return HWL_ERROR_INVALID_HANDLE;
    // Other openers may remain, and then the hardware is left running. On the last close
    // close_reset comes before the stream type is cleared, because framer_disable needs the type
    // to recognise a program pipe.
    if (pipe->open_count == 0) {
      field(pipe, kTspfPipeCaps) = 0;
      close_reset(pipe);
      field(pipe, kTspfPipeInputStream) = 0;
      if (field(pipe, kTspfPipeSectionNotifications) != 0) {
        FwIrq_NotifyDisablePrivate(static_cast<TspfRecord*>(handle)->table->context, 0, reg_of(pipe, kSecIrqLow),
                                   CLEAR_ALL);
        field(pipe, kTspfPipeSectionNotifications) = 0;
      }
      // This goes by the bits in kTspfPipePsSlots and not by the stream type, so it still works
      // after the type has been cleared above.
      give_back_ps_slot(pipe, 31);
      give_back_ps_slot(pipe, 30);
    }
    return 0;
  });
}

int HwlTspf_StartPipe(HWL_HANDLE handle) {
  return with_pipe("HwlTspf_StartPipe", handle, [](HwlTspfObjectHeader* pipe) {
    // The flag lives in the pipe and is shared by its openers, so a second opener's start is
    // refused. A failed start leaves it clear and can be tried again.
    if (field(pipe, kTspfPipeStarted)) return HWL_TSPF_ERROR_ALREADY_STARTED;
    const int result = tspfStartPipe(pipe);
    if (result == 0) field(pipe, kTspfPipeStarted) = 1;
    return result;
  });
}

int HwlTspf_StopPipe(HWL_HANDLE handle) {
  return with_pipe("HwlTspf_StopPipe", handle, [](HwlTspfObjectHeader* pipe) {
    if (!field(pipe, kTspfPipeStarted)) return HWL_TSPF_ERROR_NOT_OPEN;
    const int result = tspfStopPipe(pipe);
    // The flag must be cleared after tspfStopPipe, which counts started pipes and expects this one
    // to be among them.
    if (result == 0) field(pipe, kTspfPipeStarted) = 0;
    return result;
  });
}

int Tspf_StartPipe(HWL_HANDLE handle) {
  return with_pipe("Tspf_StartPipe", handle, [](HwlTspfObjectHeader* pipe) {
    // Enables the framer alone: it neither waits for the microcode nor sets kTspfPipeStarted, so
    // HwlTspf_StopPipe does not regard such a pipe as started.
    framer_enable(pipe);
    put_reg(pipe, kCntl1, 3, 3, 1);
    return 0;
  });
}

int HwlTspf_SetFramerOptionEx(HWL_HANDLE handle, uint32_t option, uint32_t value, uint32_t extra) {
  return with_pipe("HwlTspf_SetFramerOptionEx", handle,
                   [&](HwlTspfObjectHeader* pipe) { return set_option(pipe, option, value, extra); });
}
int HwlTspf_SetFramerOption(HWL_HANDLE handle, uint32_t option, uint32_t value) {
  // The extra value matters to option 10 alone, where 0 keeps the full nibble.
  return HwlTspf_SetFramerOptionEx(handle, option, value, 0);
}
int Tspf_SetPipeOption(HWL_HANDLE handle, uint32_t option, uint32_t value) {
  return HwlTspf_SetFramerOptionEx(handle, option, value, 0);
}

int HwlTspf_GetFramerOption(HWL_HANDLE handle, uint32_t option, uint32_t* value) {
  return with_pipe("HwlTspf_GetFramerOption", handle, [&](HwlTspfObjectHeader* pipe) {
    if (!value) return HWL_ERROR_NULL_POINTER;
    return get_option(pipe, option, value);
  });
}

int HwlTspf_SetPipeInputStream(HWL_HANDLE handle, uint32_t type) {
  return with_pipe("HwlTspf_SetPipeInputStream", handle, [&](HwlTspfObjectHeader* pipe) {
    const uint32_t loaded = Tspf_Word(store_of(pipe), kTspfLoadedTypes);
    if (type == HWL_STREAM_TRANSPORT) {
      Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  HWL_STREAM_TRANSPORT\n");
      // The check comes before any change, so a refused type leaves the pipe on its old stream.
      if (!(loaded & HWL_STREAM_TRANSPORT)) return HWL_TSPF_ERROR_TYPE_NOT_LOADED;
      field(pipe, kTspfPipeInputStream) = type;
      give_back_ps_slot(pipe, 31);
      return select_parser(pipe, type);
    }
    if (type == HWL_STREAM_PROGRAM) {
      Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  HWL_STREAM_PROGRAM\n");
      if (!(loaded & HWL_STREAM_PROGRAM)) return HWL_TSPF_ERROR_TYPE_NOT_LOADED;
      // Only the type, the filter and the microcode's instruction change here. The framer's own
      // program settings follow at the next framer_enable.
      field(pipe, kTspfPipeInputStream) = type;
      take_ps_slot(pipe, 31);
      return select_parser(pipe, type);
    }
    return type == HWL_STREAM_PES ? kTspfNotSupported : HWL_ERROR_BAD_PARAMETER;
  });
}

int HwlTspf_GetPipeInputStream(HWL_HANDLE handle, uint32_t* type) {
  return with_pipe("HwlTspf_GetPipeInputStream", handle, [&](HwlTspfObjectHeader* pipe) {
    if (!type) return HWL_ERROR_NULL_POINTER;
    *type = field(pipe, kTspfPipeInputStream);
    return 0;
  });
}

int HwlTspf_GetPipePIDFilters(HWL_HANDLE handle, HWL_HANDLE* filters, uint32_t* count) {
  return with_pipe("HwlTspf_GetPipePIDFilters", handle, [&](HwlTspfObjectHeader* pipe) {
    if (!filters || !count) return HWL_ERROR_NULL_POINTER;
    // The count is the array's capacity on the way in and the number found on the way out. All of
    // that capacity is cleared first, so unused places are null. Filters beyond it are left out
    // without an error.
    std::memset(filters, 0, sizeof *filters * *count);
    uint8_t* store = store_of(pipe);
    uint32_t n = 0;
    for (uint32_t s = 0; s < kTspfPidsPerPipe && n < *count; ++s) {
      HwlTspfObjectHeader* pid = Tspf_Object(store, Tspf_PidOffset(pipe->slot, s));
      if (pid->in_use) filters[n++] = tspfGetHandle(pid);
    }
    *count = n;
    return 0;
  });
}

int HwlTspf_GetPipeSectionFilters(HWL_HANDLE handle, HWL_HANDLE* filters, HWL_HANDLE* parents, uint32_t* count) {
  return with_pipe("HwlTspf_GetPipeSectionFilters", handle, [&](HwlTspfObjectHeader* pipe) {
    if (!filters || !parents || !count) return HWL_ERROR_NULL_POINTER;
    std::memset(filters, 0, sizeof *filters * *count);
    std::memset(parents, 0, sizeof *parents * *count);
    uint8_t* store = store_of(pipe);
    uint32_t n = 0;
    for (uint32_t s = 0; s < kTspfPsiCount && n < *count; ++s) {
      HwlTspfObjectHeader* psi = Tspf_Object(store, kTspfPsis + s * kTspfPsiStride);
      if (!psi->in_use) continue;
      auto* record = reinterpret_cast<TspfPsiRecord*>(tspfGetHandle(psi));
      filters[n] = record;
      // A null record still takes a place in both arrays, with a null parent, so the two stay in
      // step.
      parents[n] = record ? record->parent : nullptr;
      ++n;
    }
    *count = n;
    return 0;
  });
}

int HwlTspf_GetPipeEncryptedPacketCount(HWL_HANDLE handle, uint32_t* count) {
  return with_pipe("HwlTspf_GetPipeEncryptedPacketCount", handle, [&](HwlTspfObjectHeader* pipe) {
    if (!count) return HWL_ERROR_BAD_PARAMETER;
    const uint32_t chip = chip_of(pipe);
    *count = Tspf_MceReadData(chip, pipe->slot + 19) | uint32_t{Tspf_MceReadData(chip, pipe->slot + 20)} << 8;
    return 0;
  });
}

int HwlTspf_FlushOutputFIFO(HWL_HANDLE instance) {
  static constexpr const char* kName = "HwlTspf_FlushOutputFIFO";
  trace_in(kName);
  if (!tspfLock()) return trace_out(kName, HWL_TSPF_ERROR_NOT_OPEN);
  int result = HWL_ERROR_INVALID_HANDLE;
  if (Tspf_ObjectOf(instance, HwlTspfTag("_TPS"))) {
    const uint32_t chip = Tspf_Chip(static_cast<TspfRecord*>(instance)->store);
    // The arguments are a shift of 2 and a mask of 4, which is bit 2 alone. Setting and then
    // clearing it gives a pulse, and as no slot is involved it acts on the output shared by the
    // pipes.
    put(chip, kRegOutput, 2, 4, 1);
    put(chip, kRegOutput, 2, 4, 0);
    result = 0;
  }
  tspfUnlock();
  return trace_out(kName, result);
}

int Tspf_SourceConnect(HWL_HANDLE handle, uint32_t key) {
  return with_pipe("Tspf_SourceConnect", handle, [&](HwlTspfObjectHeader* pipe) {
    const Source* s = source_of_key(key);
    const uint32_t code = s ? s->code : 0;
    char line[64];
    std::snprintf(line, sizeof line, "TSPF: DATA_SRC is %s\n", s ? s->name : "DISABLE");
    Hwl_DebugPrint(HWL_TSPF, kTraceSource, "%s", line);
    // The code goes to both places: the register acts at once, and the field is what framer_enable
    // writes back after a stop. A key that finds no source stores 0, so the call disables the
    // source and also returns an error.
    field(pipe, kTspfPipeDataSource) = code;
    put_reg(pipe, kCntl3, 0, 3, code);
    return s ? 0 : HWL_ERROR_BAD_PARAMETER;
  });
}

int Tspf_SourceDisconnect(HWL_HANDLE handle) {
  return with_pipe("Tspf_SourceDisconnect", handle, [](HwlTspfObjectHeader* pipe) {
    field(pipe, kTspfPipeDataSource) = 0;
    put_reg(pipe, kCntl3, 0, 3, 0);
    return 0;
  });
}

int Tspf_GetPipeDataSource(void* handle, uint32_t* key) {
  return with_pipe("Tspf_GetPipeDataSource", handle, [&](HwlTspfObjectHeader* pipe) {
    if (!key) return HWL_ERROR_BAD_PARAMETER;
    // This reads the register, which framer_disable clears, so a stopped pipe answers 0 even while
    // a source is stored for its next start. A source with two keys gives both: code 8 answers 128
    // + 256 = 384.
    const uint32_t code = get_reg(pipe, kCntl3, 0, 3);
    if (code == 0) {
      *key = 0;
      return 0;
    }
    for (const Source& s : kSources) {
      if (s.code == code) {
        *key = s.keys;
        return 0;
      }
    }
    *key = 0;
    return HWL_ERROR_BAD_PARAMETER;
  });
}

int Tspf_GetPipeIndex(HWL_HANDLE handle, uint32_t* index) {
  // The result is dropped and 0 is returned even for a bad handle. The index is then left as it
  // was, so a caller can notice this only by setting it beforehand.
  with_pipe("Tspf_GetPipeIndex", handle, [&](HwlTspfObjectHeader* pipe) {
    if (index) *index = pipe->slot;
    return 0;
  });
  return 0;
}

// A pipe with no FIFO bit left answers 9, so that the throttling does not
// go on with an index it never got.
int Tspf_SetThrottleOption(void* handle, void* ignored, uint32_t enable, uint32_t* index_or_mask) {
  (void)ignored;
  const int result = with_pipe("Tspf_SetThrottleOption", handle, [&](HwlTspfObjectHeader* pipe) {
    const uint32_t chip = chip_of(pipe);
    const uint32_t slot = pipe->slot;
    uint32_t& bank = field(pipe, kTspfPipeBankIndex);
    if (enable == 1) {
      const uint32_t byte = (rd(chip, kRegThrottleBits) >> (8 * slot)) & 0xFFu;
      // Both tests together mean 0xFF: the pipe is out of FIFO bits only when all eight are taken.
      if ((byte & 1u) && (byte & 0xFEu) == 0xFEu) return HWL_ERROR_OUT_OF_RESOURCE;
      // The reported index is the bit's place within the pipe's byte. Slot 1 with a bank of 0 sets
      // bit 0 + 9 = 9 and reports 1, the second bit of the byte that starts at 8.
      put(chip, kRegThrottleBits, bank + 9 * slot, 1u << ((bank + 9 * slot) & 31), 1);
      if (index_or_mask) *index_or_mask = bank + slot;
      Hwl_DebugPrint(HWL_TSPF, 5, "TSPF Throttle Enable: Pipe = %d, FifoIndex = %d\n", static_cast<int>(slot),
                     static_cast<int>(bank + slot));
      bank = (bank + 1) & 0xFFFFu;
      put(chip, kRegOutput, 20 + slot, 1u << (20 + slot), 1);
      return 0;
    }
    // The same pointer carries an index on enable but a mask on disable, so index 1 is released
    // with mask 2, and for slot 1 this clears bit 9. A null pointer counts as mask 0 and releases
    // nothing.
    const uint32_t mask = index_or_mask ? *index_or_mask : 0;
    wr(chip, kRegThrottleRelease, rd(chip, kRegThrottleRelease) | mask);
    wr(chip, kRegThrottleBits, rd(chip, kRegThrottleBits) & ~(mask << (8 * slot)));
    if ((rd(chip, kRegThrottleBits) >> (8 * slot)) == 0) put(chip, kRegOutput, 20 + slot, 1u << (20 + slot), 0);
    bank = slot;
    Hwl_DebugPrint(HWL_TSPF, 5, "TSPF Throttle Disable: Pipe = %d, FifoIndex(s) = 0x%x\n", static_cast<int>(slot),
                   mask);
    return 0;
  });
  // Only the lack of a FIFO bit is passed on. A closed component or a bad handle answers 0, with
  // the index left unset.
  return result == HWL_ERROR_OUT_OF_RESOURCE ? result : 0;
}

int Tspf_SetPIDForDVBDecryption(uint32_t pid, uint32_t enable) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +Tspf_SetPIDforDVBDecryption\r\n");
  TspfHandleTable* t = Tspf_Process().table;
  if (t && t->initialised && tspfLock()) {
    uint8_t* store = t->instance.store;
    // The list lives in the store and 0xFFFFFFFF marks a free entry. The lambda gives a reference,
    // so assigning through it changes the list itself.
    auto entry = [store](uint32_t i) -> uint32_t& { return Tspf_Word(store, kTspfDescramblePids + 4 * i); };
    if (enable == 1) {
      bool present = false;
      // The whole list is searched before a free entry is filled, since a free place may come
      // before the PID's existing entry and using it would list the PID twice. If the list is full
      // the PID is not added, and the call still returns 0.
      for (uint32_t i = 0; i < kTspfDescramblePidCount; ++i) present = present || entry(i) == pid;
      for (uint32_t i = 0; i < kTspfDescramblePidCount && !present; ++i) {
        if (entry(i) == 0xFFFFFFFFu) {
          entry(i) = pid;
          present = true;
        }
      }
      // The walk covers each reserved pipe and PID place, including those not in use, so PID
      // filters opened before this call are looked at again.
      for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
        for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s)
          tspfReevaluateDescrambling(Tspf_Object(store, Tspf_PidOffset(p, s)), pid);
      }
    } else {
      for (uint32_t i = 0; i < kTspfDescramblePidCount; ++i) {
        if (entry(i) == pid) entry(i) = 0xFFFFFFFFu;
      }
    }
    tspfUnlock();
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -Tspf_SetPIDForDVBDecryption - %08lX\n", 0ul);
  return 0;
}
