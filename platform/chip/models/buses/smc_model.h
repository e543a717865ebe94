// The chip's three ISO/IEC 7816 ICC interfaces (0x3608 + 0x80 x i), each
// with a card in it that answers byte by byte.
//
// Registers of an interface: control (+0x00; bit 30 active, bit 5 the reset
// pulse), interrupt enable (+0x04, plain), receive data (+0x0C: the byte the
// card sent last), transmit (+0x10: bits 0-7 the byte, bit 31 start, which
// reads 0 again) and a free-running time stamp (+0x30: the low word of the
// chip's 27 MHz tick count).
//
// The card: once the interface is active, a reset pulse (bit 5 written 1,
// then 0) makes it send its ATR. Each byte the interface sends reaches the
// card (and raises "byte sent", status bit 10); after the card has received
// a scripted number of bytes since its reset it answers with the scripted
// bytes, each one "byte received" (status bit 9) with the byte in the
// receive register. The events wait in order until a test takes them with
// next(), which also loads the receive register for a received byte, as the
// interface would just before it interrupts.
#pragma once

#include <cstdint>

namespace chip::smc {

inline constexpr int kInterfaces = 3;
inline constexpr uint32_t kStatusByteReceived = 1u << 9;
inline constexpr uint32_t kStatusByteSent = 1u << 10;

constexpr uint32_t base_of(int i) { return 0x3608u + 0x80u * static_cast<uint32_t>(i); }

void install();

// The card's ATR, sent after each reset pulse (at most 33 bytes).
void set_atr(int i, const uint8_t* bytes, uint32_t count);
// Once the card has received `after` bytes since its reset, it answers
// `bytes` (at most 8 answers of up to 300 bytes each).
void add_answer(int i, uint32_t after, const uint8_t* bytes, uint32_t count);
// Forgets the card's script, what it received and the pending events.
void reset_card(int i);

// Takes the next pending event of interface i: its status bits (0 when
// none is pending).
uint32_t next(int i);
// The bytes the card received since its reset (at most `max` copied);
// answers how many there are.
uint32_t received(int i, uint8_t* out, uint32_t max);

}  // namespace chip::smc
