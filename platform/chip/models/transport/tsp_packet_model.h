// The transport-stream processor's packet path: the two input ports, the
// pipes' framer gate and the packet engine that does the microcode's work
// on every packet.
//
// Ports A and B take 188-byte packets: pushed by a test, or played from a
// file (read once, whole) by a player that resyncs on the sync byte 0x47
// and paces the packets by the file's PCRs (those of the first PID that
// carries one, interpolated by packet between two PCRs) on the platform
// clock, never faster: on the manual clock each packet goes in at its
// moment of an advance, in real time a player thread wakes when the next
// packet has waited a window (kWindowNs) and plays every packet due by
// then in one block. Through a block each packet keeps its order and its
// own moment: a PCR arrives at the STC units at its packet's moment
// (arrival_ns), so the latches and loads are those of one packet a wake.
// set_window gives later players another window (a test, a benchmark).
//
// Pipe p hears a port while its framer passes it: the data-source code of
// its CNTL3 register (bits 0-3 of 0x7088 for pipe 0, else 0x7068 + 4p)
// names the port (1 or 2 port A, 5 or 6 port B), bit 0 of CNTL1
// (0x7048 + 4p) is clear, bit p of 0x7028 is set and the microcode engine
// runs with its running byte (data address 10) set.
//
// The packet engine, for each packet a pipe hears: a scrambled packet
// (scrambling bits not 0) counts in the pipe's 16-bit count at engine data
// bytes 19 + p (low) and 20 + p (high). Every running filter of the pipe
// (PID register 0x74C4 + 4 x absolute slot: bit 31 runs it, bits 0-15 the
// PID, bit 30 inverts the match) whose PID matches takes the packet,
// unless the packet carries the transport-error indicator and the
// filter's context has TEI_DROP (word 0 bit 29). A PID register written
// with another PID or enable starts its slot afresh: its PES filter waits
// for a unit start again and its section reassembly forgets its partial
// section and continuity counter. A packet with a PCR on
// the slot that the pipe's PCR routing register (0x70A8 + 4p) names for an
// enabled group hands the PCR to the STC units (chip::tps::pcr_arrives for
// input p). While SI_OUT_EN (word 0 bit 7) is set and PID_INDEX (word 1
// bits 0-6) names an element other than 127, the filter writes through the
// stream controller's write client into that element: PID_TYPE 0 (word 0
// bits 22-23) the whole packet, 1 the payload after the adaptation field
// from the first unit start on since the filter was last programmed;
// PID_TYPE 2 (sections) goes to the section engine (section_model.h),
// which writes into the section filters' own elements. A filter whose
// I2S audio PES bit (word 5 bit 3) is set hands its packets to the aux
// parser, which writes them as that filter's PID_TYPE says into the
// element of the pipe's secondary audio slot (slot 29 of the pipe) while
// that slot's SI_OUT_EN is set: the audio decoder's input of a filter that
// also feeds another party itself.
//
// PID contexts: eight words per absolute slot (0-127) behind the address
// register 0x7A24 and the data register 0x7A28. An address word holds the
// word index's bit 0 in bit 0, its bits 1-2 in bits 2-3 and the slot in
// bits 4-10. With bit 31 it opens a write: the next write of 0x7A28 stores
// the bytes its mask (bits 12-15, bit n byte n) selects; otherwise 0x7A28
// reads the addressed word. A test can hold a slot's write pointers
// (PID_INDEX and its copy in word 7 bits 16-22): writes then leave them.
#pragma once

#include <cstdint>

namespace chip::tsp_packet {

inline constexpr uint32_t kContextAddress = 0x7A24;
inline constexpr uint32_t kContextData = 0x7A28;
inline constexpr uint32_t kPidRegisters = 0x74C4;
inline constexpr uint32_t kPipeRunning = 0x7028;
inline constexpr uint32_t kPcrRouting = 0x70A8;
inline constexpr int kPipes = 4;
inline constexpr uint32_t kSlots = 128;
inline constexpr uint32_t kPacketBytes = 188;
// The real-time player's window: a wake plays the packets that came due
// during the last 4 ms.
inline constexpr uint64_t kWindowNs = 4000000;

enum Port : int { kPortA = 0, kPortB = 1 };

// Installs the behaviours (called by chip::create); stop ends the players
// (called when the chip is destroyed).
void install();
void stop();

uint32_t context_word(uint32_t absolute_slot, uint32_t index);
void hold_write_pointers(uint32_t absolute_slot, bool held);

// Packets into a port now (after resyncing on 0x47): answers the whole
// packets taken.
uint32_t push(int port, const void* bytes, uint32_t count);
// Plays a host file into a port from now on; false when it cannot be read
// or holds no packet.
bool play(int port, const char* path);
// Plays it as a broadcast: at its end the file comes again and again until
// stopped, each round's continuity counters (per PID: its last counter + 1
// less its first, added a round), PCRs and PES time stamps (the file's
// span on its clock and one packet more, rounded up to a whole 90 kHz
// tick, added a round) carrying on from the round before, so that a
// receiver sees one stream without a discontinuity; the first round is the
// file byte for byte. A file without two PCRs to pace by is played once.
// packets_played counts on across the rounds.
bool broadcast(int port, const char* path);
void stop_playing(int port);
bool playing(int port);
uint32_t packets_played(int port);
// The packets the player's file holds.
uint32_t packet_count(int port);
// When the player's packet `index` is due (platform nanoseconds).
uint64_t due_ns(int port, uint32_t index);
// The window of the players started from now on (until stop): a wake
// comes when the next packet has waited `ns` and plays every packet due by
// then; 0 plays each packet at its own moment. By default kWindowNs in
// real time and 0 on the manual clock.
void set_window(uint64_t ns);
// The moment the packet the engine delivers in this thread was due; the
// platform clock's now outside a delivery.
uint64_t arrival_ns();

// Per absolute slot: packets a filter took, packets its TEI drop refused.
uint32_t packets_taken(uint32_t absolute_slot);
uint32_t packets_dropped(uint32_t absolute_slot);

}  // namespace chip::tsp_packet
