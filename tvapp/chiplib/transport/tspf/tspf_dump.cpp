// The transport-stream processor's dumps for engineers: the processor's
// state with pipe 0's framer, PID filters and section filters, the
// stream-interface table entries they write into, engine data bytes, and
// the rewrite of a stream-interface table entry from the template entry.
// They take the chip index, no lock, and print on the console.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "hwaccess/uapi/vyr_print_args.h"

namespace {

// A table entry is reached through an index register and a high and a low data register, two words
// at a time.
constexpr uint32_t kSgIndex = 0x3410, kSgLow = 0x3418, kSgHigh = 0x341C;
constexpr uint32_t kMceControl = 0x7A2C, kMceFifo = 0x7A48, kMceFifoDebug = 0x7A44;
constexpr uint32_t kFifoCntl = 0x7078, kCntl1 = 0x7048, kCntl3 = 0x7088;

using vyr::L;
using vyr::U;
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }
// This and clear_bits are a read followed by a separate write, so a change made to the register in
// between is lost.
void set_bits(uint32_t chip, uint32_t reg, uint32_t bits) { wr(chip, reg, rd(chip, reg) | bits); }
void clear_bits(uint32_t chip, uint32_t reg, uint32_t bits) { wr(chip, reg, rd(chip, reg) & ~bits); }

// One stream-interface table entry: its eight words, in pairs (0x341C then
// 0x3418 for each of the four pair indexes), read in one atomic request.
struct SgEntry {
  // The order must match the words read_sg collects, high before low in each pair, because they
  // are copied over the struct as a block.
  uint32_t ptr, cntl_stat, link_cntl, start, end, limit, next, unnamed;
};
// Each of the four rounds writes the index, then reads the two data registers. Keeping all twelve
// operations in one request stops another user of the index register from mixing words of
// different entries.
int read_sg(uint32_t chip, uint32_t entry, SgEntry* out) {
  VyrCoreRegOp req[1 + 12] = {VyrCore_RegOpHeader(12)};
  for (uint32_t k = 0; k < 4; ++k) {
    // Each entry owns four consecutive pair indexes: entry 5 uses 20 to 23.
    req[1 + 3 * k] = VyrCore_RegOp(kSgIndex, kRegOpWrite32, 4 * entry + k);
    req[2 + 3 * k] = VyrCore_RegOp(kSgHigh, kRegOpRead32, 0);
    req[3 + 3 * k] = VyrCore_RegOp(kSgLow, kRegOpRead32, 0);
  }
  const int r = VyrCore_AtomicRegAccess(static_cast<int>(chip), req);
  // Element 0 is the request header and elements 1, 4, 7 and 10 are the index writes, so the
  // values read are in the remaining eight.
  const uint32_t w[8] = {req[2].value, req[3].value, req[5].value,  req[6].value,
                         req[8].value, req[9].value, req[11].value, req[12].value};
  std::memcpy(out, w, sizeof w);
  return r;
}

void si_index_line(uint32_t chip, uint32_t entry, uint32_t indent) {
  SgEntry e{};
  read_sg(chip, entry, &e);
  char blanks[128];
  // Capped at 127 to leave room for the terminating zero.
  const uint32_t n = indent < 127 ? indent : 127;
  std::memset(blanks, ' ', n);
  blanks[n] = 0;
  VyrCore_DebugPrint("%sSI index %ld: ", blanks, L(entry));
  VyrCore_DebugPrint("%s, ", (e.cntl_stat & (1u << 17)) ? "SYS" : "VID");
  // Both addresses are rounded down to 128 bytes first, since their low bits can be set for other
  // uses. A start of 0x1000 and an end of 0x10C0 give (33 - 32) * 128 = 128.
  VyrCore_DebugPrint("size=%ld ", L((e.end / 128 - e.start / 128) * 128));
  VyrCore_DebugPrint("offset=%ld\n", L(e.ptr - (e.start & ~127u)));
}

void named(const char* name, uint32_t value) { VyrCore_DebugPrint("      %-24s= %ld\n", name, L(value)); }

// Prints one slot from its register value, which the caller has already read, and its context
// words. It then follows the stream-buffer indexes found there to their table entries, and lists
// the section filters fed by the slot.
void pid_slot_dump(uint32_t chip, uint8_t* store, uint32_t slot, uint32_t reg) {
  VyrCore_DebugPrint("        PID filter slot %ld on PID %04lX(%ld), PID_FIL_EN=%ld, INVERT_FIL=%ld\n", L(slot),
                     U(reg & 0xFFFF), L(reg & 0xFFFF), L(reg >> 31), L((reg >> 30) & 1));
  const uint32_t w0 = tspfReadPidContext(chip, slot, 0), w1 = tspfReadPidContext(chip, slot, 1);
  const uint32_t w4 = tspfReadPidContext(chip, slot, 4), w7 = tspfReadPidContext(chip, slot, 7);
  VyrCore_DebugPrint("          PID_TYPE     = %ld\n", L((w0 >> 22) & 3));
  VyrCore_DebugPrint("          SI_OUT_EN    = %ld\n", L((w0 >> 7) & 1));
  VyrCore_DebugPrint("          TEI_DROP     = %ld\n", L((w0 >> 29) & 1));
  VyrCore_DebugPrint("          PUSI_EN      = %ld\n", L(w0 >> 31));
  VyrCore_DebugPrint("          TNF_HSDP_EN  = %ld\n", L((w0 >> 6) & 1));
  VyrCore_DebugPrint("          CC           = %ld\n", L(w0 & 0xF));
  const uint32_t sel = (w0 >> 26) & 3;
  VyrCore_DebugPrint("          SPTS_INDX_SEL   = %ld\n", L(sel));
  if (sel == 1 || sel == 2) {
    // Selector 1 reads register 0x7100 and selector 2 reads 0x7104; the other two values have no
    // record index to show.
    const uint32_t rec = (rd(chip, 0x70FC + 4 * sel) >> 24) & 0x7F;
    VyrCore_DebugPrint("            SPTS_TSH_REC_INDEX = %ld\n", L(rec));
    si_index_line(chip, rec, 16);
  }
  VyrCore_DebugPrint("          IGNORE_CC_ERRORS= %ld\n", L(w4 >> 31));
  VyrCore_DebugPrint("          PID_INDEX    = %ld\n", L(w1 & 0x7F));
  const uint32_t tbb = (w7 >> 16) & 0x7F;
  VyrCore_DebugPrint("          TBB_INDEX    = %ld\n", L(tbb));
  // The "no stream buffer" value is not a table index, so nothing is looked up for it.
  if (tbb != kTspfNoStreamBuffer) si_index_line(chip, tbb, 12);
  VyrCore_DebugPrint("          mce_ip       = %04lX\n", U(w7 & 0xFFFF));
  // The base of the section filter registers comes from the processor's store, which must
  // therefore be valid.
  const uint32_t base = Tspf_Word(store, kTspfPsiRegBase);
  for (uint32_t s = 0; s < kTspfPsiCount; ++s) {
    const uint32_t c = rd(chip, base + 4 * s);
    // Section filters name their PID slot in bits 16 to 22, so finding those of one slot means
    // scanning them all. Disabled ones are passed over, whatever slot they still name.
    if (!(c >> 31) || ((c >> 16) & 0x7F) != slot) continue;
    VyrCore_DebugPrint("            section filter slot %ld on SI index %ld\n", L(s), L(c & 0x7F));
    const uint32_t word0 = Tspf_PsiRamWord(chip, s, 0);
    VyrCore_DebugPrint("              table_id = %02lX, mask = %02lX\n", U(word0 & 0xFF), U((word0 >> 8) & 0xFF));
    si_index_line(chip, c & 0x7F, 16);
  }
}

void pid_dump(uint32_t chip, uint8_t* store, uint32_t pipe) {
  for (uint32_t i = 0; i < kTspfPidsPerPipe; ++i) {
    // A pipe has 32 four-byte registers, hence the step of 128. Pipe 1, filter 2 is register
    // 0x754C and slot 34.
    const uint32_t reg = rd(chip, 0x74C4 + 128 * pipe + 4 * i);
    if (!(reg >> 31)) continue;
    const uint32_t slot = 32 * pipe + i;
    pid_slot_dump(chip, store, slot, reg);
    // Bit 3 of context word 5 marks a filter with a secondary. That one is slot 29 of the same
    // pipe, with its register at 0x74C4 + 4 * 29 = 0x7538, and it is printed without testing its
    // enable bit.
    if ((tspfReadPidContext(chip, slot, 5) >> 3) & 1) {
      VyrCore_DebugPrint("        --- Secondary Audio PID ---\n");
      pid_slot_dump(chip, store, 32 * pipe + 29, rd(chip, 0x7538 + 128 * pipe));
    }
  }
}

void pipe_dump(uint32_t chip, uint8_t* store) {
  VyrCore_DebugPrint("    pipe slot %ld active:\n", 0L);
  const uint32_t fifo = rd(chip, kFifoCntl), c1 = rd(chip, kCntl1);
  named("PACKET_PRESENT", (fifo >> 27) & 1);
  named("FIFO_FULL", (fifo >> 26) & 1);
  named("FIFO_EMPTY", (fifo >> 25) & 1);
  named("STALL_RST_STATUS", (fifo >> 23) & 1);
  named("PKT_PRESENT_AND_STALLED", (fifo >> 23) & 1);
  named("STALL_FIFO_MODE", (fifo >> 19) & 7);
  named("SYNC_LOCK_CNT", (c1 >> 16) & 0x1F);
  named("SYNC_DROP_CNT", (c1 >> 21) & 7);
  named("BYTE_FRAMING_REQUIRED", (c1 >> 1) & 1);
  named("FORCE_BYPASS", (c1 >> 3) & 1);
  named("DATA_SRC", rd(chip, kCntl3) & 0xF);
  pid_dump(chip, store, 0);
}

}  // namespace

int HwlTspf_DumpTPSState(uint32_t chip) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +HwlTspf_DumpTPSState\n");
  // The table is null when no processor state exists. The register part is still printed then, but
  // the pipe part is left out because it needs the store.
  TspfHandleTable* t = Tspf_Process().table;
  VyrCore_DebugPrint((rd(chip, kMceControl) >> 29) & 1 ? "TSPF: microcode not loaded\n" : "TSPF: microcode running\n");
  // The dump writes registers as well as reading them. These two bits and those set in 0x814 and
  // 0x350C stay set afterwards; only the bit in 0x880 is cleared again.
  set_bits(chip, kMceFifoDebug, 3u << 29);
  const uint32_t f = rd(chip, kMceFifo);
  VyrCore_DebugPrint("      FIFO_DATA=%08lX\n", U(f & 0x1FF));
  VyrCore_DebugPrint("      FIFO_RPTR=%08lX\n", U((f >> 9) & 0x1FF));
  VyrCore_DebugPrint("      FIFO_WPTR=%08lX\n", U((f >> 18) & 0x1FF));
  set_bits(chip, 0x880, 1u << 12);
  set_bits(chip, 0x814, 1u << 8);
  set_bits(chip, 0x350C, 1u);
  VyrCore_DebugPrint("      WR_TAG   =%02lX\n", U((rd(chip, 0x82C) >> 2) & 0x7F));
  clear_bits(chip, 0x880, 1u << 12);
  if (t) pipe_dump(chip, t->instance.store);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfDumpTPSState - %08lX\n", 0UL);
  return 0;
}

namespace {

constexpr uint32_t kDebugSelect = 0x7AEC, kDebugData = 0x7AF0, kFramerFifoWindow = 0x7B10;
constexpr uint32_t kFramerFifoBytes = 388;

// The select register must be written before each read of the data register. The two accesses are
// separate, so another user of the pair could come between them.
uint32_t debug_register(uint32_t chip, uint32_t n) {
  wr(chip, kDebugSelect, n & 0xFF);
  return rd(chip, kDebugData);
}
unsigned B(uint32_t v, uint32_t shift) { return (v >> shift) & 0xFF; }

}  // namespace

int tspfDumpMCEState(uint32_t chip) {
  VyrCore_DebugPrint("\n    MCE debug with M430 Chip:\n");
  VyrCore_DebugPrint("\n    TPS_FRAMER1_FIFO_CNTL 0x%08x", rd(chip, kFifoCntl));
  set_bits(chip, kMceFifoDebug, 3u << 29);
  const uint32_t f = rd(chip, kMceFifo);
  VyrCore_DebugPrint("\n    FIFO_DATA=%08lX", U(f & 0x1FF));
  VyrCore_DebugPrint("\n    FIFO_RPTR=%08lX", U((f >> 9) & 0x1FF));
  VyrCore_DebugPrint("\n    FIFO_WPTR=%08lX", U((f >> 18) & 0x1FF));
  VyrCore_DebugPrint("\n    Current TPS Packet: %02x %02x %02x %02x", Tspf_MceReadData(chip, 0),
                     Tspf_MceReadData(chip, 1), Tspf_MceReadData(chip, 2), Tspf_MceReadData(chip, 3));
  // The instruction pointer: its low byte from register 68, its high byte
  // from bits 8-15 of register 65.
  const uint32_t ip = (debug_register(chip, 68) & 0xFF) | B(debug_register(chip, 65), 8) << 8;
  // The decimal figure keeps only the low ten bits: 0x512 is shown as 0x00000512 (274).
  VyrCore_DebugPrint("\n    Current IP: 0x%08x (%d)", ip, static_cast<int>(ip & 0x3FF));
  // Read once and split, so the four bytes printed belong to the same moment.
  const uint32_t r64 = debug_register(chip, 64);
  VyrCore_DebugPrint("\n    ACCL:%02x,   ACCH:%02x,   Base:%02x, Index :%02x", B(r64, 8), B(r64, 0), B(r64, 24),
                     B(r64, 16));
  const uint32_t r9 = debug_register(chip, 9);
  VyrCore_DebugPrint("\n    C2 MSB:%02x, C2 LSB:%02x, C1 MSB:%02x, C1 LSB:%02x", B(r9, 24), B(r9, 16), B(r9, 8),
                     B(r9, 0));
  const uint32_t r21 = debug_register(chip, 21), r17 = debug_register(chip, 17);
  VyrCore_DebugPrint("\n    C4 MSB:%02x, C4 LSB:%02x, C3 MSB:%02x, C3 LSB:%02x", B(r21, 24), B(r21, 16), B(r17, 24),
                     B(r17, 16));
  const uint32_t r3 = debug_register(chip, 3), r2 = debug_register(chip, 2);
  VyrCore_DebugPrint("\n    INPUT:%02x, TBB SL:%02x, TBB IN:%02x, CA CNT:%02x", B(r3, 8), B(r2, 16), B(r3, 0),
                     B(r2, 8));
  VyrCore_DebugPrint("\n    PID No:%02x", B(r3, 24));
  set_bits(chip, 0x880, 1u << 12);
  set_bits(chip, 0x814, 1u << 8);
  set_bits(chip, 0x350C, 1u);
  VyrCore_DebugPrint("\n    SI WR_TAG   =%02lX\n", U((rd(chip, 0x82C) >> 2) & 0x7F));
  clear_bits(chip, 0x880, 1u << 12);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfDumpMCEState - %08lX\n", 0UL);
  return 0;
}

int HwlTspf_DumpFramerFIFO(uint32_t) {
  // The FIFO window is read on chip 0, whichever chip is named.
  constexpr uint32_t chip = 0;
  VyrCore_DebugPrint("Framer FIFO Contents for Pipe %ld:\n", 0L);
  for (uint32_t i = 0; i < kFramerFifoBytes; ++i) {
    // Bit 31 is set before the window is used and is cleared only after the last byte.
    set_bits(chip, kFifoCntl, 1u << 31);
    // The byte number goes into a nine-bit field at bit 8, wide enough for 0 to 387, and the other
    // bits are kept. The byte then appears in the low eight bits.
    wr(chip, kFramerFifoWindow, (rd(chip, kFramerFifoWindow) & ~(0x1FFu << 8)) | i << 8);
    const uint32_t byte = rd(chip, kFramerFifoWindow) & 0xFF;
    // Starts a row every 16 bytes, with no line break before the first: 388 bytes make 25 rows,
    // the last with four.
    if (i % 16 == 0) VyrCore_DebugPrint("%s        %03ld: ", i ? "\n" : "", L(i));
    VyrCore_DebugPrint("%02lX ", U(byte));
  }
  VyrCore_DebugPrint("\n");
  clear_bits(chip, kFifoCntl, 1u << 31);
  return 0;
}

int HwlTspf_DumpSITable(uint32_t chip, uint32_t entry) {
  SgEntry e{};
  read_sg(chip, entry, &e);
  VyrCore_DebugPrint("TSPF: Dumping SI Table %ld\n", L(entry));
  VyrCore_DebugPrint("          SG_PTR_ADDR =%08lX, SG_CNTL_STAT =%08lX\n", U(e.ptr), U(e.cntl_stat));
  VyrCore_DebugPrint("          SG_LINK_CNTL=%08lX, SG_START_ADDR=%08lX\n", U(e.link_cntl), U(e.start));
  VyrCore_DebugPrint("          SG_END_ADDR =%08lX, SG_LIMIT_ADDR=%08lX\n", U(e.end), U(e.limit));
  VyrCore_DebugPrint("          SG_NEXT_ADDR=%08lX, SG_????      =%08lX\n", U(e.next), U(e.unnamed));
  // The start address is used unmasked here, so the result is smaller than the offset in
  // si_index_line by the start's low seven bits.
  VyrCore_DebugPrint("          SG_PTR_ADDR - SG_START_ADDR = 0x%08lX(%ld)\n", U(e.ptr - e.start), L(e.ptr - e.start));
  return 0;
}

int HwlTspf_DumpMCEData(uint32_t chip, uint32_t address) {
  VyrCore_DebugPrint("TSPF: MCE DRAM address %ld(0x%04lX)=%02lX\n", L(address), U(address),
                     U(Tspf_MceReadData(chip, address)));
  return 0;
}

int HwlTspf_DumpTag(uint32_t tag) {
  char text[5];
  // The tag's bytes are printed in memory order, the same order in which tag_word packs them. A
  // zero byte ends the text early.
  std::memcpy(text, &tag, 4);
  text[4] = 0;
  VyrCore_DebugPrint("%s", text);
  return 0;
}

int HwlTspf_SetSIEntryFromTemplate(uint32_t chip, uint32_t entry) {
  SgEntry t{};
  // Entry 127 serves as the template. If it cannot be read, the error is returned before anything
  // is written.
  if (const int r = read_sg(chip, 127, &t)) return r;
  const uint32_t s = t.start;
  // The new entry is an empty one-block buffer at the template's start: pointer and start are s,
  // the end is s + 128 with bit 0x40 set, and the limit is s - 1. For s = 0x1000 the end is 0x10C0
  // and the limit 0xFFF. The other four words are copied unchanged.
  const uint32_t pairs[4][2] = {{s, t.cntl_stat}, {t.link_cntl, s}, {(s + 128) | 0x40, s - 1}, {t.next, t.unnamed}};
  VyrCoreRegOp req[1 + 12] = {VyrCore_RegOpHeader(12)};
  for (uint32_t k = 0; k < 4; ++k) {
    req[1 + 3 * k] = VyrCore_RegOp(kSgHigh, kRegOpWrite32, pairs[k][0]);
    req[2 + 3 * k] = VyrCore_RegOp(kSgLow, kRegOpWrite32, pairs[k][1]);
    // The index comes last here, the reverse of read_sg, so both data words are in place when it
    // is written. Entry 5, pair 1 gives 0x200 | 21 = 0x215. Entry 127 reaches 0x1FF, the highest
    // index that stays clear of the 0x200 bit.
    req[3 + 3 * k] = VyrCore_RegOp(kSgIndex, kRegOpWrite32, 0x200 | (4 * entry + k));
  }
  return VyrCore_AtomicRegAccess(static_cast<int>(chip), req);
}
