// The chip's interrupt controller as the driver's processor sees it.
//
// GEN_INT_STATUS (0x44) holds direct status bits (write one to clear) and
// summary bits, each the OR of a leaf status register ANDed with its enable:
// bit 8 capture (0x3B0C / 0x3B08), bit 9 video decoder 1 (0x224C / 0x2248),
// bit 10 video decoder 0 (0x204C / 0x2048), bit 15 peripheral control unit
// (0x0A14 / 0xA34), bit 22 audio (0x241C / 0x2418, whose enable bits sit at
// other positions), bit 23 external PCI (0x0A0C / 0xA30), bit 28 SB
// (0x0A1C / 0xA38), and the stream controller's status registers 0x3400 to
// 0x340C (enables 0x34EC to 0x34F8): bit 20 for the elements routed to side
// 0, bit 21 for those whose route bit (0x34C0 to 0x34CC) is set. Leaf status
// registers are write-one-to-clear; a summary bit reads 0 once its leaf is
// served.
//
// The main line (kernel interrupt 65) is asserted while GEN_INT_STATUS AND
// the processor's general enable (0xA28) has a bit of 0..30 set and the
// driver's master switch (bit 31 of 0x40) is on. It is raised when it
// becomes asserted, and again for every new event that a test injects while
// it is asserted.
#pragma once

#include <cstdint>

namespace chip::intc {

inline constexpr int kMainIrq = 65;
inline constexpr uint32_t kGenIntStatus = 0x44;

// Installs the registers (called when the chip is created).
void install();
// Sets status bits of a leaf register (or direct bits of 0x44) as the
// hardware would, and raises the main line when that asserts it.
void set_status(uint32_t status_register, uint32_t bits);
// Whether the main line is asserted now.
bool main_asserted();
// The write-one-to-clear behaviour of a leaf status register, for a model
// that takes over the register's writes to see its acknowledgements.
void status_write(void* ctx, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask);

}  // namespace chip::intc
