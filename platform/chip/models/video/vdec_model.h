// The analogue video decoder's register block (0xA000-0xADFF of the
// register window) and the four video ADCs' registers that its engine
// programs (0xB68-0xBCC).
//
// - An ordered log of the accesses to these registers: every write (value,
//   lane mask, the word as stored afterwards) and every read, in the order
//   they happened, across all processes of the machine. Switched on and
//   cleared together; it keeps the most recent kVdecLogEntries.
// - Status registers (lock, noise, detector and measurement registers) hold
//   what a test sets with set_status; the decoder's writes to
//   them are logged but change nothing.
// - The 32-entry VBI line table behind 0xA8DC (line index) and 0xA8E0
//   (line word): writing a line index to 0xA8DC takes the word last written
//   to 0xA8E0 into that line (indices of 32 or more take nothing).
//
// - The indexed readout 0xA850: a read answers the value a test set for the
//   index last written to 0xA8AC (indices 0-15; any other reads 0).
//
// Every other register of the block is plain memory.
#pragma once

#include <cstdint>

namespace chip::vdec {

inline constexpr uint32_t kVdecBlockFirst = 0xA000;
inline constexpr uint32_t kVdecBlockLast = 0xADFC;
inline constexpr uint32_t kVdecVbiIndexReg = 0xA8DC;
inline constexpr uint32_t kVdecVbiDataReg = 0xA8E0;
inline constexpr uint32_t kVdecVbiLines = 32;

// The registers whose value the board (a test) sets.
// clang-format off
inline constexpr uint32_t kVdecStatusRegs[] = {
    0xA000,  // bits 16-27: the level of the input being measured
    0xA0B4, 0xA0C4, 0xA0E0, 0xA0F0, 0xA0F8,  // lock
    0xA104,                                  // noise measurement
    0xA108, 0xA10C, 0xA110, 0xA114, 0xA134,  // channel lock, colour, detector flags
    0xA858,                                  // noise class
    0xA95C, 0xAC44,                          // standard detector
    0xAD8C,                                  // fast-blanking status
};
// clang-format on

// The ADC registers that are watched.
inline constexpr uint32_t kVdecAdcRegs[] = {0xB68, 0xB6C, 0xB70, 0xB80, 0xB98, 0xB9C, 0xBA0,
                                            0xBA4, 0xBA8, 0xBAC, 0xBB0, 0xBB4, 0xBB8, 0xBCC};

struct VdecAccess {
  char kind;        // 'W' or 'R'
  uint32_t offset;  // register offset in the register window
  uint32_t value;   // written, or read
  uint32_t mask;    // lanes written (writes)
  uint32_t stored;  // the word after the access
};

inline constexpr uint32_t kVdecLogEntries = 8192;

void install();

// Switches the log on (clearing it) or off.
void log(bool on);
// Copies up to `max` entries, oldest first; answers how many.
uint32_t log_read(VdecAccess* out, uint32_t max);
// Accesses logged since the log was switched on (also those no longer kept).
uint32_t log_total();

// Sets a status register's value (any register of the block, in fact,
// without a logged access).
void set_status(uint32_t offset, uint32_t value);
bool is_status(uint32_t offset);

inline constexpr uint32_t kVdecReadoutIndexReg = 0xA8AC;
inline constexpr uint32_t kVdecReadoutReg = 0xA850;
inline constexpr uint32_t kVdecReadoutEntries = 16;
// Sets what 0xA850 answers while 0xA8AC holds `index`.
void set_readout(uint32_t index, uint32_t value);

// The word a line of the VBI line table holds.
uint32_t vbi_line(uint32_t line);

}  // namespace chip::vdec
