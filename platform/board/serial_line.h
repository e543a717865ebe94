// The board's serial lines /dev/ttyS1 (the standby micro-controller link)
// and /dev/ttyS2 (the factory command port). Each is a null-modem pair of
// host pseudo-terminals:
//
//   board end  /dev/ttySn under the board root: a real terminal that board
//              control opens and configures with termios (speed, 8N1, raw;
//              the modem-control requests of a pseudo-terminal are refused);
//   far end    a second terminal, linked at <root>/host/ttySn, for a test,
//              the standby-controller simulator or a person
//              (picocom -b 115200 <root>/host/ttySn).
//
// The board relays bytes between the two as a null-modem cable would,
// each way in order. The board's writes never block for want of a
// listener: its bytes are taken at once, as a UART without flow control
// sends them; while nobody holds the far end open they are dropped, and
// while the far end is open but not reading, kSerialFarQueueBytes of them
// wait for it and the rest is lost, as a receiver that is behind loses them. Bytes from the
// far end wait for the board (no byte is lost). The relay runs in the
// process that powered the board on and serves every process forked from
// it.
#pragma once

#include <cstddef>

namespace board {

// What the board has sent waits for a far end that is open but not reading
// up to this many bytes (more than the host's terminals hold, so that a
// listener that reads on loses nothing).
constexpr size_t kSerialFarQueueBytes = 256 * 1024;

// Host path of the line's far-end terminal, or nullptr when the line is
// absent (n is 1 or 2; the host has no pseudo-terminals).
const char* serial_far_end(int n);
// Whether the far ends are linked at <root>/host/ttySn (the lines work
// without the links when /host cannot be made inside the root).
bool serial_far_ends_linked();
// Host path of the line's board-end terminal, or nullptr.
const char* serial_board_end(int n);

// The line's board end goes away under whoever holds it open (they read
// the end of the file from then on, as on a hung-up terminal) and comes
// back as a new terminal at the same board path, for an opener of this
// process; the far end stays. 0, or -1 when the line is absent.
int serial_hang_up(int n);

// Board power (called by power_on and power_off): creates both lines and
// starts the relay. 0, or -1 when the host has no pseudo-terminals (the
// board then runs without serial lines).
int serial_power_on();
void serial_power_off();

}  // namespace board
