// The built-in demodulator driver (chip_*). The M433's demodulator has a
// small processor of its own that runs downloaded microcode; the driver
// reaches it through byte registers behind the chip's indirect demodulator
// port (the hal's aperture 0) and through micro-services posted in a
// mailbox of registers. It registers with the tuner and demodulator
// framework as a table of 14 operations and its in-band receiver.
//
// Results: 0 done, the framework's and the hal's codes passed through, and
// the driver's own: 1 no completion in time, a failed status read, a
// multi-byte read above 32 bytes, a bad script word, a bad event or mode;
// 3 bad argument (too many mailbox bytes, a wrong item size, an unknown
// handle, item or format); 6 the port self-test failed; 9 version kind 5;
// 15 the microcode reported an error, a receiver did not confirm its start
// or stop, detection found nothing; 21 the microcode image was refused;
// 22 the mailbox is busy or did not become free.
//
// Chaining: every primitive that takes an incoming result first does
// nothing and returns it when it is not 0, so an operation is one chain of
// primitives in which the first failure passes through to the end.
//
// Every operation runs under the framework's chip lock; nothing here takes
// a lock of its own. Messages go to the standard output (scdReportError).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/frontend/scd/scd.h"

// ---- Registration ------------------------------------------------------------------

// Registers the M433 driver on a chip instance (its table, the port
// self-test, its in-band receiver "M433 FAT" on the tuner instance); the
// image becomes the chip's user value. 0, or the failing step's code.
uint32_t chip_AddChip(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image);
// The same for the M423, without slots 12 and 13 (the framework then
// reaches the chip through the hal directly).
uint32_t M423_AddChip(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image);
// The port self-test of a hal instance: 0, 6 on a mismatch, or the access's
// code.
uint32_t chip_TestChip(uint32_t instance);
// The operation tables chip_AddChip and M423_AddChip register.
extern const ChipOperationTable kM433ChipOperations;
extern const ChipOperationTable kM423ChipOperations;

// ---- The microcode image -------------------------------------------------------------

// The header, all fields most significant byte first.
inline constexpr uint32_t kImageChipTag = 0;   // "M433"
inline constexpr uint32_t kImageMakerTag = 4;  // one of the two accepted maker tags
inline constexpr uint32_t kImageSegmentSize = 16;
inline constexpr uint32_t kImageCheckValue = 24;      // low 16 bits: the program's CRC-16
inline constexpr uint32_t kImageSegment = 28;         // segment 1, loaded at demodulator address 0
inline constexpr uint32_t kImageMaxSegment = 0xA7FF;  // 43,007 bytes
// The maker tags: an ASCII space and three capital letters, compared as one
// 32-bit value. The image carries the parent company's.
inline constexpr uint32_t kMakerTagSoc = 0x20435256u;     // " CRV"
inline constexpr uint32_t kMakerTagParent = 0x20435247u;  // " CRG"

// The demodulator's microcode image, handed to chip_AddChip. It is a
// placeholder of this build (docs/PLACEHOLDERS.md): a valid header and a
// program of kMicrocodeProgramBytes that is not the vendor's firmware.
extern const uint8_t* const MicrocodeImage;
inline constexpr uint32_t kMicrocodeProgramBytes = 38233;
inline constexpr uint32_t kMicrocodeImageBytes = kImageSegment + kMicrocodeProgramBytes;

// ---- The driver's state ----------------------------------------------------------------

// The script events: 200 8-VSB, 300 64-QAM, 400 256-QAM, 500 analogue
// formats 7 to 10, 600 11 to 27, 700 28 and 29, 800 COFDM, 900 out of band.
inline constexpr uint32_t kScriptEvents = 8;
inline constexpr uint32_t kFirstScriptEvent = 200;
inline constexpr uint32_t kBuiltinLists = 3;  // events 500, 600 and 700

// One record per chip instance, kept for the life of the program; every
// open of the chip gives it its defaults again.
struct ChipDriverState {
  uint32_t out_of_band_mode;              // selects 0xF096 at out-of-band start
  uint32_t detection[3];                  // enable, level in percent, spare
  uint32_t in_band_config[17];            // word 5 the receiver mode, word 8 the table selector
  uint32_t options[10];                   // word 0: no settling delay; words 3-7: COFDM options
  uint32_t format;                        // the current in-band format (the detected one after detection)
  uint32_t last_event;                    // the last script event run
  const int32_t* events[kScriptEvents];   // script sections of events 200 .. 900
  const int32_t* builtin[kBuiltinLists];  // the built-in lists of events 500, 600, 700
  uint32_t bert_input;                    // 4: not yet configured
  uint32_t firmware_version;              // 24 bits read from 0xF024 at open
  uint32_t carrier_hz;                    // the frequency of the last in-band carrier word
  uint32_t tuner_if_hz;                   // the IF the tuner reports, its offset included
  uint32_t tuner_offset_hz;               // the tuner's frequency offset (signed)
  uint32_t check_value;                   // the image's check value once its header is accepted
  uint32_t tuner_flags;                   // the tuner's status flag byte; bits 4-5 the ADC routing
};

// The record of a chip (by the instance in its framework entry).
ChipDriverState* chip_State(SCD_HANDLE chip);
// The record chip_Open gives.
ChipDriverState chip_DefaultState();

// ---- Register access and the micro-service mailbox ---------------------------------------

// Demodulator registers the primitives use.
inline constexpr uint32_t kRegServiceNumber = 0xF09F;         // bit 7 while a request is posted
inline constexpr uint32_t kRegServiceArgs = 0xF0A0;           // 16 argument bytes
inline constexpr uint32_t kRegServiceStatus = 0xF09C;         // most services
inline constexpr uint32_t kRegServiceStatusCapture = 0xF09D;  // services 9 and 23
inline constexpr uint32_t kRegServiceStatusVsb = 0xF09E;      // service 11
inline constexpr uint32_t kServiceResults = 0xA7E0;           // 32 result bytes
inline constexpr uint32_t kMaxServiceArgs = 16;
inline constexpr uint32_t kMaxServiceResults = 32;
inline constexpr uint32_t kServicePolls = 500;

// n below 20: a busy loop of n x 50,000 iterations (about n ms); else a
// sleep of n ms.
void chip_Delay(uint32_t n);

// One or more register bytes, directly through the port.
uint32_t chip_ReadByte(uint32_t result, SCD_HANDLE chip, uint32_t address, uint8_t* value);
uint32_t chip_WriteByte(uint32_t result, SCD_HANDLE chip, uint32_t address, uint8_t value);
uint32_t chip_ReadBlock(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t count, uint8_t* buffer);
uint32_t chip_WriteBlock(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t count, const uint8_t* buffer);
// Read-modify-write of one register byte: the bits of `clear` cleared,
// then those of `set` set; a pulse sets and then clears one bit.
uint32_t chip_ModifyByte(uint32_t result, SCD_HANDLE chip, uint32_t address, uint8_t clear, uint8_t set);
uint32_t chip_PulseBit(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t bit);

// Slots 12 and 13: aperture 0 with 2 to 7 bytes (writes) or 2 to 32 bytes
// (reads, above 32 answers 1) goes through services 0 and 1, so that a
// multi-byte register changes in one step of the microcode; anything else
// goes to the hal.
uint32_t chip_WriteChip(SCD_HANDLE chip, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data);
uint32_t chip_ReadChip(SCD_HANDLE chip, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data);

// Big-endian registers through slots 12 and 13. The writes chain; the reads
// do not: they always read, store the value or 0, and answer the read's
// result.
uint32_t chip_WriteReg16(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t value);
uint32_t chip_WriteReg24(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t value);
uint32_t chip_ReadReg16(SCD_HANDLE chip, uint32_t address, uint32_t* value);
uint32_t chip_ReadReg24(SCD_HANDLE chip, uint32_t address, uint32_t* value);
uint32_t chip_ReadReg32(SCD_HANDLE chip, uint32_t address, uint32_t* value);

// The mailbox protocol: post, wait for the completion status (left in
// *status), fetch the results, release.
uint32_t chip_DoMicroServiceSetup(uint32_t result, SCD_HANDLE chip, uint32_t service, uint32_t count,
                                  const uint8_t* arguments);
uint32_t chip_DoMicroServiceCheckWait(uint32_t result, SCD_HANDLE chip, uint32_t service, uint8_t* status,
                                      uint32_t polls);
uint32_t chip_DoMicroServiceGetResults(uint32_t result, SCD_HANDLE chip, uint32_t count, uint8_t* buffer);
uint32_t chip_DoMicroServiceClear(uint32_t result, SCD_HANDLE chip, uint32_t service);
// Setup and CheckWait.
uint32_t chip_DoMicroServiceRun(uint32_t result, SCD_HANDLE chip, uint32_t service, uint32_t count,
                                const uint8_t* arguments, uint32_t polls);
// The whole exchange; the mailbox is released whatever failed.
uint32_t chip_DoMicroService(uint32_t result, SCD_HANDLE chip, uint32_t service, uint32_t count,
                             const uint8_t* arguments, uint32_t result_count, uint8_t* results, uint32_t polls);
// The status register of a service.
uint32_t chip_ServiceStatusRegister(uint32_t service);

// ---- Open, power and close -----------------------------------------------------------------

uint32_t chip_Open(SCD_HANDLE chip, SCD_HANDLE handle);
uint32_t chip_Close(SCD_HANDLE chip, SCD_HANDLE handle);
// 0 powers the demodulator down; other flags power the blocks they select
// (0x4F at open, 0x6F for the BERT with its power word). Chains.
uint32_t chip_Power(uint32_t result, SCD_HANDLE chip, uint32_t flags);
// The header check, download and start of an image (chained): 21 for a
// refused header.
uint32_t chip_LoadMicrocode(uint32_t result, SCD_HANDLE chip, const uint8_t* image);
uint32_t chip_DoAdc0Setup(uint32_t result, SCD_HANDLE chip);
uint32_t chip_DoAdc1Setup(uint32_t result, SCD_HANDLE chip);

// ---- Tuning scripts ---------------------------------------------------------------------------

inline constexpr int32_t kScriptEnd = -100;
// Encodes the command at words[0] and its following words into service 28.
uint32_t chip_SendScriptCommand(uint32_t result, SCD_HANDLE chip, const int32_t* words);
// Writes the register pairs of an event: its built-in list (500, 600, 700)
// and the script's section.
uint32_t chip_RunScript(uint32_t result, SCD_HANDLE chip, uint32_t event);
// Configuration item 7: empties lists 12 to 24 (in-band handle), sends the
// script's lists and blocks and remembers its sections.
uint32_t chip_LoadScript(SCD_HANDLE chip, SCD_HANDLE handle, const int32_t* script);
// The driver's built-in lists (pairs of address and value, ended by -100)
// and their number of pairs.
const int32_t* chip_BuiltinList(uint32_t event);
uint32_t chip_BuiltinListPairs(uint32_t event);

// ---- Start and stop -----------------------------------------------------------------------------

uint32_t chip_SetFrequency(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t frequency_hz, uint32_t format);
uint32_t chip_Start(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t format);
uint32_t chip_Stop(SCD_HANDLE chip, SCD_HANDLE handle);
uint32_t chip_SetupDigitalReceiver(uint32_t result, SCD_HANDLE chip);
uint32_t chip_SetupCofdm(uint32_t result, SCD_HANDLE chip, uint32_t bandwidth_code);
// round(f x 2^24 / 54,100,000): the demodulator's frequency word.
uint32_t chip_CarrierWord(uint32_t frequency_hz);
inline constexpr uint32_t kSamplingClockHz = 54100000;

// ---- Configuration and status items ----------------------------------------------------------------

uint32_t chip_SetConfig(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t item, void* data, uint32_t size);
uint32_t chip_GetStatus(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t item, void* data, uint32_t size);

// Words of the in-band status record (status item 9, 40 words). Word 0
// holds the request bits (bit n fills the words listed in the driver);
// word 1 is the framework's started flag.
inline constexpr uint32_t kFatStatusWords = 40;
inline constexpr uint32_t kFatLock = 2;
inline constexpr uint32_t kFatFormat = 3;
inline constexpr uint32_t kFatSnr = 9;  // with request bit 6
inline constexpr uint32_t kFatSymbolRate = 30;
// Words of the AGC readings (status item 0, 10 words).
inline constexpr uint32_t kAgcIf = 1;  // request bit 0: 0xF118

// ---- Versions, GPIO and I2C ----------------------------------------------------------------------

uint32_t chip_GetVersion(SCD_HANDLE chip, uint32_t kind, ScdVersion* version);
uint32_t chip_WriteGpio(SCD_HANDLE chip, uint32_t mask, uint32_t value);
uint32_t chip_ReadGpio(SCD_HANDLE chip, uint32_t mask, uint32_t* value);
uint32_t chip_WriteI2c(SCD_HANDLE chip, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                       uint8_t* data);
uint32_t chip_ReadI2c(SCD_HANDLE chip, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                      uint8_t* data);
