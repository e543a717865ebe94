// The component/VGA decoder's front end (0x8900-0x8BA4 of the register
// window).
//
// - An ordered log of the writes to the block, across all processes of the
//   machine (value, lane mask, the word as stored afterwards). Switched on
//   and cleared together; it keeps the most recent kYprpbLogEntries. The
//   ADC registers the module also programs are logged by the analogue
//   decoder's model (vdec_model.h).
// - The lock and measurement registers (0x89A8 lock state, 0x8AEC the
//   measured line length, 0x8B50 the measured lines and vertical rate) hold
//   what a test sets with set_status; writes to them are logged
//   but change nothing.
// - The horizontal resampler's coefficient memory: two banks of 129 phases
//   of three packed words. A write of phase x 256 + selector to 0x8B20
//   latches 0x8B24-0x8B2C into bank 0 (selector 1) or bank 1 (selector 5),
//   or loads them from bank 0 (selector 2) or bank 1 (selector 6); other
//   selectors and phases above 128 do nothing.
//
// Every other register of the block is plain memory.
#pragma once

#include <cstdint>

namespace chip::yprpb {

inline constexpr uint32_t kYprpbBlockFirst = 0x8900;
inline constexpr uint32_t kYprpbBlockLast = 0x8BA4;
inline constexpr uint32_t kYprpbStatusRegs[] = {0x89A8, 0x8AEC, 0x8B50};
inline constexpr uint32_t kYprpbStrobeReg = 0x8B20;
inline constexpr uint32_t kYprpbDataRegs[3] = {0x8B24, 0x8B28, 0x8B2C};
inline constexpr uint32_t kYprpbResamplerPhases = 129;

struct YprpbWrite {
  uint32_t offset;  // register offset in the register window
  uint32_t value;   // as written
  uint32_t mask;    // lanes written
  uint32_t stored;  // the word after the write
};

inline constexpr uint32_t kYprpbLogEntries = 8192;

void install();
// A model that must see the block's plain registers written (the board's
// TS path select at 0x8B40) taps them: register offset and the value
// stored. Cleared by the install.
using YprpbWriteTap = void (*)(uint32_t offset, uint32_t stored);
void set_write_tap(YprpbWriteTap tap);

// Switches the write log on (clearing it) or off.
void log(bool on);
// Copies up to `max` entries, oldest first; answers how many.
uint32_t log_read(YprpbWrite* out, uint32_t max);

// Sets a register's value without a logged access (meant for the lock and
// measurement registers).
void set_status(uint32_t offset, uint32_t value);

// The three packed words of a phase of a bank (0 or 1); false for a bank or
// phase out of range.
bool resampler(uint32_t bank, uint32_t phase, uint32_t words[3]);

}  // namespace chip::yprpb
