// What reaches the set's antenna input, and the TD1636F tuner in front of
// the built-in demodulator.
//
// The RF environment is a host list of sources: each has a centre
// frequency, a modulation format (the front end's codes: 2 8-VSB, 3 64-QAM,
// 4 256-QAM, 7 to 29 analogue standards, 30 to 33 COFDM), the transport
// stream it carries (a file of the host, for the transport-stream input
// models; played once, or repeated as a broadcast), a signal-to-noise ratio and the AGC reading the demodulator
// shows while receiving it.
//
// The tuner sits on the demodulator's own I2C bus at write address 0xC0
// (read address 0xC1). It takes its PLL bytes as the TD1636F's data sheet
// gives them: two divider bytes (bit 7 of the first clear: N, a 15-bit
// divider in steps of 31.25 kHz), a control byte (bit 7 set) and a band
// byte (0x11 low VHF, 0x12 high VHF, 0x14 UHF); any run of these that
// starts with a divider or with a control byte is accepted. Its one
// status byte reads 0x40 (phase locked) once a divider has been set. The
// tuner passes a source to the demodulator when the source lies within
// 100 kHz of the frequency it is tuned to (N x 31.25 kHz minus its 44 MHz
// IF) and the band byte selects the source's band (the band edges are the
// tuner driver's: low below 164,000,100 Hz, UHF above 458,000,099 Hz).
//
// Like every chip model, the state is kernel-side: one RF environment for
// every process of the machine.
#pragma once

#include <cstdint>

namespace chip::rf {

inline constexpr uint32_t kMaxSources = 16;
inline constexpr uint32_t kTsFileChars = 256;

struct RfSource {
  uint32_t frequency_hz;
  uint32_t format;
  char ts_file[kTsFileChars];  // the carried transport stream ("" for none)
  uint32_t snr_tenths_db;      // signal-to-noise ratio in 0.1 dB
  uint16_t agc;                // the IF AGC reading while it is received
  uint16_t repeat;             // 1: broadcast without end, the file again at its end (ts_wiring_model.h)
};

// Forgets every source and the tuner's setting (called when the chip
// model is installed).
void reset();

// Adds a source; answers its index, or -1 when the list is full.
int add_source(const RfSource& source);
void clear_sources();
uint32_t source_count();
const RfSource* source(uint32_t index);

// ---- The TD1636F ------------------------------------------------------------

inline constexpr uint8_t kTd1636Address = 0xC0;
inline constexpr uint32_t kTd1636StepHz = 31250;
inline constexpr uint32_t kTd1636IfHz = 44000000;
inline constexpr uint32_t kCaptureRangeHz = 100000;

// A transfer on the demodulator's I2C bus; false when no device answers
// the address (bit 0 is the read bit and is ignored by the write).
bool i2c_write(uint8_t address, const uint8_t* data, uint32_t count);
bool i2c_read(uint8_t address, uint8_t* data, uint32_t count);

// The tuner's setting: its divider (0 until set), band byte and the RF
// frequency it is tuned to (0 until a divider is set).
uint32_t tuner_divider();
uint8_t tuner_band();
uint32_t tuned_hz();

// The source the tuner passes to the demodulator, or null.
const RfSource* received();

// Called after the list of sources or the tuner's setting changed, from the
// thread (of any process) that changed it: it may only wake a thread. None
// after reset.
using ChangeHook = void (*)();
void set_change_hook(ChangeHook hook);

}  // namespace chip::rf
