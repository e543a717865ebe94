// The chip's built-in demodulator as the processor's side sees it: one
// 32-bit port register (0x4400 of the register window) in front of 64 KiB of
// byte-wide demodulator registers, and behind them the demodulator's own
// processor with its micro-service mailbox, the receiver's enable and lock,
// and the TD1636F tuner and the RF environment (rf_model.h) on its I2C bus.
//
// The port: a write of 0x80000000 | address << 8 | byte stores the byte at
// the address (bits 8-23); any other write sets the read pointer to its
// address (the demodulator driver writes 0x40000000 | address << 8, the
// sound demodulator the bare address << 8), and every read of the port then
// answers the byte at the pointer in bits 0-7 and moves the pointer to the
// next address (wrapping at 0xFFFF). All registers read 0 after power-on.
//
// The sound block's two registers behind the port: 0xF500 (bits 0-2 the
// SIF gain code) is a plain byte; 0xF577 is the SIF input level the block
// measures (0-255): writes through the port leave it, a test sets it, and
// while the sound block has a SIF scene it follows the gain code (see
// sound_model.h).
//
// The processor. It is held while 0xF02A has bit 6 set and bit 5 clear
// (0x60, bits 5 and 6 together, is the capture view the driver sets for
// analogue reception and captures: the processor runs on). Held, it forgets
// its microcode; released, it starts in its boot code, which serves only
// service 60: the start of the microcode downloaded to 0x0000, given the
// segment size (at most 0xA7FF) and the program's CRC-16 (CCITT, initial
// value 0xFFFF) in its four argument bytes. When both match the program
// memory, the microcode runs: it leaves its version in 0xF024-0xF026 with
// the restart flag (bit 7 of 0xF024) set and serves every service below.
//
// The mailbox. Writing 0xF09F with bit 7 posts service bits 0-6 with the
// argument bytes at 0xF0A0-0xF0AF; a processor that serves it runs it at
// once and completes it in its status register (0xF09E for service 11,
// 0xF09D for 9 and 23, 0xF09C for the others): bit 7, with bit 6 on error.
// Results go to 0xA7E0 onward. A 0 written to the posted service's status
// register releases a request the processor took (0xF09F bit 7 drops),
// unless the processor is held meanwhile; a request nobody took stays
// posted. A post while a request is still posted is not taken. Services
// of the running microcode:
//
//   0   write 2..7 bytes: address high, low, count, data
//   1   read up to 32 bytes into the results: address high, low, count (0 reads one)
//   2   I2C write: byte 0 the number of bytes after it (bit 7 a flag),
//       the device address, then the bytes; error when no device answers
//   3   I2C read: count (up to 32), device address with the read bit
//   8   8 result bytes of error counts (0: the model counts no errors)
//   9   capture of 512 16-bit samples at 0xA800
//   11  8-VSB capture of 1280 12-bit samples in six blocks at 0xC000
//   12  6 result bytes: the SNR in 0.1 dB (bytes 0-1) while locked, then 0
//   13  format detection: one result byte, 1 256-QAM, 2 64-QAM, 3 8-VSB,
//       0 nothing found
//   23  QAM capture of 256 I/Q pairs at 0xA800
//   28  firmware register lists 12 to 34 (list number, pair count up to 7,
//       pairs of register code and value, the codes 0x00-0x0B, 0x10-0xB2
//       and 0xC0-0xEA) and parameter blocks 1 to 7, 35 and 36
//   60  (the boot code's) start of the microcode
//   4, 14, 20, 21, 22, 24, 26  accepted; results 0
//
// Any other service completes with the error bit. Capture samples are
// ideal constellation points of the locked source (8-VSB levels +-1 .. +-7
// times 256, 64-QAM +-1 .. +-7 times 1024, 256-QAM +-1 .. +-15 times 512
// on I and Q) in a pseudo-random order, or zeros while nothing is locked.
//
// Reception. A byte written to 0xF090 (the enable bits: 0x80 8-VSB, 0x40
// 64-QAM, 0x20 256-QAM, 0x10 analogue, 0x08 COFDM) shows in 0xF091 at once;
// bit 0 of 0xF091 (lock) follows kAcquisitionNs later on the platform
// clock while the microcode runs and the tuner passes a source of an
// enabled format. 0xF118-0xF119 take the AGC of the source the tuner
// passes whenever the tuner is set (service 2) or 0xF090 is written.
#pragma once

#include <cstdint>

#include "platform/chip/models/frontend/rf_model.h"

namespace chip::demod {

inline constexpr uint32_t kPortReg = 0x4400;
inline constexpr uint32_t kRegisters = 0x10000;
inline constexpr uint32_t kWriteByte = 0x80000000u;
inline constexpr uint32_t kSetReadPointer = 0x40000000u;

// Registers with behaviour.
inline constexpr uint32_t kRegVersion = 0xF024;  // 3 bytes, bit 7 of the first the restart flag
inline constexpr uint32_t kRegProcessor = 0xF02A;
inline constexpr uint32_t kRegEnable = 0xF090;
inline constexpr uint32_t kRegEnableStatus = 0xF091;
inline constexpr uint32_t kRegStatus = 0xF09C;            // completion of most services
inline constexpr uint32_t kRegStatusCapture = 0xF09D;     // of services 9 and 23
inline constexpr uint32_t kRegStatusVsbCapture = 0xF09E;  // of service 11
inline constexpr uint32_t kRegService = 0xF09F;
inline constexpr uint32_t kRegArguments = 0xF0A0;
inline constexpr uint32_t kRegAgc = 0xF118;           // 16 bits, most significant first
inline constexpr uint32_t kRegEqualizerSnr = 0xF329;  // 16 bits, most significant first
// The equaliser's SNR counts 1/512 dB: the signal bar's digital steps run
// from 7680 (15 dB, where 8-VSB stops decoding) to 15360 (30 dB).
inline constexpr uint32_t kEqualizerSnrPerDb = 512;
inline constexpr uint32_t kRegSifGain = 0xF500;   // the sound block's SIF gain code
inline constexpr uint32_t kRegSifLevel = 0xF577;  // the sound block's SIF input level
inline constexpr uint32_t kResults = 0xA7E0;
inline constexpr uint32_t kCapture = 0xA800;
inline constexpr uint32_t kVsbCapture = 0xC000;  // six blocks of 320 bytes, 1024 apart
inline constexpr uint32_t kProgramBytes = 0xA7FF;

inline constexpr uint32_t kDefaultFirmwareVersion = 0x010203;  // 1.2.3
inline constexpr uint64_t kAcquisitionNs = 300000000;          // 300 ms from the enable to lock

// Installs the port's behaviour and resets the registers, the processor,
// the logs and the RF environment (called by chip::create).
void install();

// The byte at a demodulator address, bypassing the port and every
// behaviour (for tests and for the models that grow on it).
uint8_t peek(uint32_t address);
void poke(uint32_t address, uint8_t value);
// Where the next read of the port comes from.
uint32_t read_pointer();

// ---- The processor -------------------------------------------------------------

enum class Processor { kHeld, kBoot, kRunning };
Processor processor();
// The version the microcode reports when it starts (24 bits).
void set_firmware_version(uint32_t version);
// The CRC-16 service 60 checks.
uint16_t program_crc(const uint8_t* data, uint32_t count);

// Every service posted to a processor that served it, in order: its
// number, the argument bytes written since the previous post, and the
// completion status.
struct ServiceRecord {
  uint8_t service;
  uint8_t arg_count;
  uint8_t args[16];
  uint8_t status;
};
inline constexpr uint32_t kServiceLogSize = 512;
uint32_t service_count();  // since the last clear; the log keeps the first kServiceLogSize
const ServiceRecord* service(uint32_t index);
void clear_services();

// Every register byte written through the port or by service 0, in order.
struct WriteRecord {
  uint16_t address;
  uint8_t value;
  uint8_t by_service;  // 1: written by service 0
};
inline constexpr uint32_t kWriteLogSize = 65536;
uint32_t write_count();  // since the last clear; the log keeps the first kWriteLogSize
const WriteRecord* write(uint32_t index);
void clear_writes();

// A firmware register list as service 28 left it.
struct FirmwareList {
  uint8_t sent;   // 1 once service 28 set it
  uint8_t pairs;  // 0..7
  uint8_t codes[7];
  uint8_t values[7];
};
inline constexpr uint32_t kFirstList = 12;
inline constexpr uint32_t kLastList = 34;
const FirmwareList* firmware_list(uint32_t number);  // null outside 12..34

// The samples of the last capture (services 9, 11 and 23), in the order the
// driver unpacks them.
inline constexpr uint32_t kMaxCaptureSamples = 1280;
uint32_t capture_samples();
int32_t capture_sample(uint32_t index);

// ---- Reception -------------------------------------------------------------------

// Whether the receiver is locked now, and on which source (null when not).
bool locked();
const chip::rf::RfSource* locked_source();
// The moment on the platform clock at which the lock comes by the passing
// of time alone (the acquisition delay ends), while it is still to come;
// UINT64_MAX when it is not (locked already, or nothing to lock on).
uint64_t lock_due_ns();
// Called after anything else the lock and its source follow may have
// changed: a byte written through the port or poked (the processor, the
// enable, a service run, the tuner set through it), the enable's
// acknowledgement reads running out. From the thread (of any process)
// that made the change, under the chip's lock: it may only wake a thread.
// None after install (the RF list and the tuner have rf::set_change_hook).
using ChangeHook = void (*)();
void set_change_hook(ChangeHook hook);
// Holds the lock bit of 0xF091 at 1 (locked) or 0 (unlocked) whatever the
// receiver does; -1 lets it follow reception again. The FDC lock (bit 0 of
// 0xF097) is a plain byte a test pokes.
void force_lock(int state);
// Holds the equaliser's SNR (0xF329) at a raw reading whatever is received;
// -1 lets it follow the locked source's SNR again.
void hold_snr(int32_t raw);

// ---- The sound block's SIF input ---------------------------------------------------

// The level 0xF577 reads from now on.
void set_sif_level(uint8_t level);

// ---- Faults ------------------------------------------------------------------------

// A dead port: every read answers 0 (the pointer still moves on).
void set_port_reads_zero(bool on);
// 0xF091 shows the enable bits only from the read after `reads` reads of
// it following each write of 0xF090 (0: at once).
void set_enable_ack_reads(uint32_t reads);

}  // namespace chip::demod
