// The chip's sound block as the processor sees it: the register window
// 0x8C00-0x8DB7 that the host-run sound demodulator programs, its two
// coefficient memories behind their ports, and the block's reset handshake.
// (The block's two indirect registers, the SIF gain 0xF500 and the SIF
// level 0xF577, sit behind the indirect port 0x4400 with the demodulator's
// registers: see demod_model.h.)
//
// Registers of the window are plain 32-bit registers, except:
//   0x8C0C  FIR1 data: a write latches a coefficient; a read answers the
//           FIR1 coefficient at the index in bits 0-5 of 0x8C10 (bits 0-15).
//   0x8C10  FIR1 control: a write with bit 6 set stores the latched
//           coefficient (bits 0-15 of 0x8C0C) at the index in bits 0-5.
//   0x8D50  FIR2 port: a write with bit 23 set stores bits 0-15 at the
//           index in bits 16-22; a write with bit 23 clear selects that
//           index; a read answers the selected index in bits 16-22 with its
//           coefficient in bits 0-15.
// Both memories read 0 after power-on.
//
// Reset handshake, register 0x0868: bits 0, 2 and 3 are requests whose
// acknowledgements read back in the same bits, and bit 1 requests the
// clearing of both coefficient memories (acknowledged in bit 1; the
// memories are cleared when the request is set). An acknowledgement
// follows its request from the next read on, unless a test holds it back.
//
// Every write to the window and to 0x0868 is logged in order, for tests.
//
// The pilot PLL's restart, bit 28 of 0x8D54, clears itself at once, unless
// a test holds it.
//
// The SIF scene. While a test has set one, the block measures what the
// scene's sound intermediate frequency holds:
//   tuning  the first carrier is tuned by MIXER1 (0x8C04, (1 - f / 13.525
//           MHz) x 2^21) on the internal SIF, by the front-end word (bits
//           0-23 of 0x8CF4, (1 - f / 54.1 MHz) x 2^24) while the external
//           input is selected (bit 28 of 0x0B80); a scene carrier within
//           50 kHz of that frequency is the tuned one.
//   0x8C34  bits 0-15 the tuned carrier's level (SC1), else 0.
//   0x8C40  bits 0-15 the level of the strongest other carrier within
//           400 kHz of the tuned one (SC2), else 0.
//   0x8C4C, 0x8C58  bits 0-15 the stereo pilot's and the SAP carrier's
//           levels while the scene's first carrier is tuned, else 0; the
//           SAP level also reads in bits 16-31 of 0x8D80 and in bits 0-15
//           of 0x8D7C, over a noise of 16 in bits 16-31.
//   0x8C6C  bits 7, 6, 5, 4 (SC1, SC2, pilot, SAP present) follow those
//           levels against their threshold pairs (lower, upper in bits
//           0-15 of 0x8C3C/0x8C38, 0x8C48/0x8C44, 0x8C54/0x8C50,
//           0x8C60/0x8C5C): a flag sets at a level at or above the upper
//           threshold, clears at or below the lower one, and an upper
//           threshold of 0xFFFF holds it clear; other bits are plain.
//   0x8CE0  the scene's identification code in bits 9-12 with its level in
//           bits 0-8 while the first carrier is tuned, else 0x1FF.
//   0x8CF0  the tuned carrier's frequency error (carrier minus tuning) in
//           the scene's units, plus a dither of 0, 300 or 600 that moves on
//           with every read.
//   0x8D78  the pilot PLL: locked (bits 16-23 0xFF) with its error in bits
//           0-15, or 0 when there is nothing to lock to. With bit 31 of the
//           loop word 0x8D60 the loop runs on the tuned carrier (error
//           -0.038775 per hertz); otherwise on the frequency of the DTO in
//           bits 0-20 of 0x8D54, (1 - w / 2^21) x 1,690,625 Hz, where it
//           locks to the scene's pilot or SAP carrier within 1 kHz (error
//           -9.2 per hertz).
//   0xF577  (behind the indirect port) the SIF level for the gain code in
//           0xF500: the scene's level at gain index 3, 3 dB more per index
//           step (index = code + 4 modulo 8), at most 255.
#pragma once

#include <cstdint>

namespace chip::sound {

inline constexpr uint32_t kFirstReg = 0x8C00;
inline constexpr uint32_t kLastReg = 0x8DB4;
inline constexpr uint32_t kFir1Data = 0x8C0C;
inline constexpr uint32_t kFir1Control = 0x8C10;
inline constexpr uint32_t kFir2Port = 0x8D50;
inline constexpr uint32_t kResetReg = 0x0868;

inline constexpr uint32_t kFir1Entries = 64;
inline constexpr uint32_t kFir2Entries = 128;

// Installs the behaviours and clears the memories, the log and the faults
// (called by chip::create).
void install();

// The coefficient memories, bypassing the ports.
int16_t fir1(uint32_t index);
int16_t fir2(uint32_t index);

// The writes since the last clear, in order; the log keeps the first
// kWriteLogSize.
struct WriteRecord {
  uint32_t offset;
  uint32_t value;  // the value written (before any behaviour)
};
inline constexpr uint32_t kWriteLogSize = 16384;
uint32_t write_count();
const WriteRecord* write(uint32_t index);
void clear_writes();

// Faults of the reset handshake: the acknowledgements of these bits of
// 0x0868 (of 0x0F) no longer follow their requests; 0 restores them.
void hold_reset_ack(uint32_t bits);
// Reads of 0x0868 since install (or the last clear_writes).
uint32_t reset_reads();

// ---- The SIF scene ----------------------------------------------------------------

struct SifCarrier {
  uint32_t freq_hz;   // nominal frequency
  uint32_t level;     // detector level 0..65535
  int32_t offset_hz;  // how far the carrier lies off its nominal frequency
};
inline constexpr uint32_t kSceneCarriers = 4;
struct SifScene {
  SifCarrier carriers[kSceneCarriers];  // carriers[0] carries the pilot, SAP and identification
  uint32_t carrier_count;
  uint32_t pilot_level;      // 0: no stereo pilot
  uint32_t pilot_hz;         // 15734 (BTSC) or 55069 (A2)
  uint32_t sap_level;        // 0: no SAP carrier
  uint32_t sap_hz;           // 78671
  uint32_t ident_code;       // 0x8CE0 bits 9-12: 8 stereo, 10 dual, 0 none
  uint32_t ident_level;      // 0x8CE0 bits 0-8
  uint32_t sif_level;        // 0xF577 at gain index 3
  double error_hz_per_unit;  // the scale of 0x8CF0
};
void set_scene(const SifScene& scene);
void clear_scene();
bool scene_active();
// What 0xF577 reads for a gain code of 0xF500 (only with a scene).
uint8_t sif_level_for(uint32_t gain_code);
// Fault: bit 28 of 0x8D54 no longer clears itself.
void hold_pilot_restart(bool on);
// Reads of 0x8D54 since install or the last set_scene.
uint32_t pilot_restart_reads();

}  // namespace chip::sound
