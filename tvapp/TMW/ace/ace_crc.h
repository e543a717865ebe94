// The middleware's CRCs. CRC-16 is CRC-16/X.25 (the HDLC and PPP frame
// check sequence, board control's one core): polynomial 0x1021 reflected,
// register started at 0xFFFF, the result complemented; a block followed by
// its CRC, low byte first, leaves the residue 0xF0B8.
#pragma once

#include <cstdint>

// The CRC-16 of the bytes.
uint16_t Ace_Crc16(const void* data, uint32_t length);
// 0 when the bytes continued with the stored CRC's low byte and then its
// high byte leave the residue 0xF0B8; 65 otherwise.
int32_t Ace_CheckCrc16(const void* data, uint32_t length, uint32_t stored);
// A CRC-32 with the IEEE 802.3 polynomial in its reflected form
// 0xEDB88320, the register started from 0 and complemented at the end.
uint32_t Ace_Crc32(const void* data, uint32_t length);
