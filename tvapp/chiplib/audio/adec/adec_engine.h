// The sound demodulator engine ("ADEC"): the analogue TV-sound demodulator
// that runs on the host processor and programs the chip's sound block
// (registers 0x8C00-0x8DB7 of chip 0): a front-end mixer, two mixers with
// FIR filters and decimators, a third mixer with four DTOs and the pilot
// PLL, carrier and identification level detectors, the stereo/SAP decoder
// and the output stage with volume and mute. The engine makes every
// decision in software.
//
// Everything runs on the caller's thread; the engine takes no lock. Its
// callers (the analogue TV-audio decoder) serialise every call under their
// component mutex, so nothing here waits without a bound: the sound block's
// reset handshake and the decimator test give up after a bounded time and
// answer kAdecErrorNoAck.
//
// Registers are reached only through the core register services, chip 0.
// Where the engine changes some bits of a register it reads the register
// twice, keeps the other bits of the second reading and writes the word
// back.
//
// Time: ticks of the chip's free-running down-counter (register 0x296C);
// the engine's constants assume 27,737 ticks per millisecond.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/audio/adec/adec_state.h"

// ---- Results ---------------------------------------------------------------

inline constexpr int kAdecOk = 0;
inline constexpr int kAdecErrorBadState = 3;  // a missing context, record or array; a mode above 3
inline constexpr int kAdecNotOpened = 1;      // host command on a record not opened
inline constexpr int kAdecErrorUnknownCommand = 5;
inline constexpr int kAdecErrorBadParameter = 6;
inline constexpr int kAdecErrorRunState = 9;     // needs the engine running, or refused while it runs
inline constexpr int kAdecErrorStopFailed = 10;  // also: a decision start with a mode other than 1
inline constexpr int kAdecErrorNoAck = 34;       // the sound block did not acknowledge in time

// ---- Registers ------------------------------------------------------------
//
// The sound block's registers (the ADEC_ names are the system's own; the
// set-up programs write the others by offset).
inline constexpr uint32_t kAdecChip = 0;
inline constexpr uint32_t kAdecFirstReg = 0x8C00;
inline constexpr uint32_t kAdecLastReg = 0x8DB4;

inline constexpr uint32_t kAdecEngineControl = 0x8C00;  // bits 0-2 filter run bits, bit 3 input off
inline constexpr uint32_t kAdecMixer1 = 0x8C04;
inline constexpr uint32_t kAdecMixer2 = 0x8C08;
inline constexpr uint32_t kAdecFir1Data = 0x8C0C;
inline constexpr uint32_t ADEC_FIR1_CONTROL = 0x8C10;
inline constexpr uint32_t ADEC_MIXER3_DTO1 = 0x8C18;
inline constexpr uint32_t kAdecMixer3Dto2 = 0x8C1C;
inline constexpr uint32_t kAdecSc1Level = 0x8C34;  // bits 0-15
inline constexpr uint32_t kAdecSc2Level = 0x8C40;
inline constexpr uint32_t kAdecPilotLevel = 0x8C4C;
inline constexpr uint32_t kAdecSapLevel = 0x8C58;
inline constexpr uint32_t ADEC_MIXER3_DTO3 = 0x8C20;
inline constexpr uint32_t ADEC_DECIMATOR_BYPASS_CONTROL = 0x8C64;
inline constexpr uint32_t kAdecStereoControl = 0x8C68;  // bit 5: the block reset loads no FIR2
inline constexpr uint32_t kAdecDetectorFlags = 0x8C6C;  // bit 7 SC1, 6 SC2, 5 pilot, 4 SAP present
inline constexpr uint32_t kAdecOutputControl = 0x8C7C;
inline constexpr uint32_t kAdecLevelByte = 0x8C84;
inline constexpr uint32_t kAdecVolume = 0x8C90;
inline constexpr uint32_t kAdecRampPeriod = 0x8C94;
inline constexpr uint32_t kAdecOutputRate1 = 0x8C98;
inline constexpr uint32_t kAdecI2sFormat = 0x8CC4;
inline constexpr uint32_t kAdecIdentThreshold = 0x8CDC;
inline constexpr uint32_t kAdecIdentStatus = 0x8CE0;    // bits 0-8 level, 9-12 code (8 stereo, 10 dual)
inline constexpr uint32_t kAdecDcLoopControl = 0x8CD4;  // bits 8-11 loop gain, bit 12 loop hold
inline constexpr uint32_t kAdecFreqError = 0x8CF0;      // the first carrier's frequency error (signed)
inline constexpr uint32_t kAdecOutputRate2 = 0x8CE4;
inline constexpr uint32_t ADEC_FE_CONTROL = 0x8CF4;  // bits 0-23 front-end word, 24-27 gain code
inline constexpr uint32_t kAdecFir2Port = 0x8D50;
inline constexpr uint32_t ADEC_MIXER3_DTO4 = 0x8D54;
inline constexpr uint32_t ADEC_PILOT_AGC_SAP_CONTROL = 0x8D58;
inline constexpr uint32_t ADEC_PILOT_LOOP_CONTROL1 = 0x8D60;
inline constexpr uint32_t ADEC_PILOT_LOOP_CONTROL2 = 0x8D64;
inline constexpr uint32_t ADEC_PILOT_LOOP_K1_K2 = 0x8D70;
inline constexpr uint32_t ADEC_PILOT_LOCK_CONTROL = 0x8D74;
inline constexpr uint32_t ADEC_PILOT_LOCK_STATUS = 0x8D78;  // bits 16-23 0xFF locked, 0-15 error
inline constexpr uint32_t kAdecPilotNoise = 0x8D5C;         // bits 0-7
inline constexpr uint32_t kAdecSapRatio = 0x8D7C;           // bits 0-15 SAP level, 16-31 its noise
inline constexpr uint32_t kAdecSap2Level = 0x8D80;          // bits 16-31 the second SAP level
inline constexpr uint32_t kAdecSapSatCount = 0x8D88;        // bits 16-23 saturation count
inline constexpr uint32_t kAdecSapSatLimits = 0x8D8C;       // bytes: limits and count targets
inline constexpr uint32_t kAdecMailbox = 0x8D90;            // host command mailbox, SAP saturation control
inline constexpr uint32_t kAdecMailbox2 = 0x8D94;           // mailbox words; bytes 0-1 the SAP_2 window
inline constexpr uint32_t kAdecPilotLoopRestart = 0x8D9C;
inline constexpr uint32_t kAdecEngineStatus = 0x8D98;

// Outside the window.
inline constexpr uint32_t kAdecBlockReset = 0x0868;    // bits 0, 2, 3 requests and acknowledgements, 1 memory clear
inline constexpr uint32_t kAdecSifInput = 0x0B80;      // bits 8-9 external input, bit 28 external selected
inline constexpr uint32_t kAdecIndirectPort = 0x4400;  // bits 8-23 address, 0-7 data, bit 31 write
inline constexpr uint32_t kAdecTicksReg = 0x296C;      // the free-running down-counter (low word)

// Indirect registers.
inline constexpr uint32_t kAdecIndSifGain = 0xF500;   // bits 0-2 SIF gain code
inline constexpr uint32_t kAdecIndSifLevel = 0xF577;  // SIF input level 0-255

// ---- Standards --------------------------------------------------------------

// First-carrier words: the front-end word (1 - f / 54.1 MHz) x 2^24 and the
// MIXER1 word (1 - f / 13.525 MHz) x 2^21, truncated.
inline constexpr uint32_t kAdecFeWord45 = 15381698;  // 4.5 MHz
inline constexpr uint32_t kAdecFeWord55 = 15071584;  // 5.5 MHz
inline constexpr uint32_t kAdecFeWord60 = 14916526;  // 6.0 MHz
inline constexpr uint32_t kAdecFeWord65 = 14761469;  // 6.5 MHz
inline constexpr uint32_t kAdecMixer1Word45 = 1399393;
inline constexpr uint32_t kAdecMixer1Word55 = 1244336;
inline constexpr uint32_t kAdecMixer1Word60 = 1166807;
inline constexpr uint32_t kAdecMixer1Word65 = 1089278;

inline constexpr uint32_t kAdecMaxStandard = 20;

// Ticks per millisecond the engine's waits assume.
inline constexpr uint32_t kAdecTicksPerMs = 27737;

// ---- Engine-wide variables ---------------------------------------------------
//
// One set per process, outside the record (zero at start but for the
// values named).
struct AdecEngineWide {
  uint32_t traceSelector;  // 0: no trace
  uint32_t overrideWord;   // the pseudo register 0x1C0; 0x40048050
  uint32_t sifGainIndex;   // the SIF gain control's index 0..7; 3 after initialisation
  uint32_t sifGainUp;      // its up-counter
  uint32_t sifGainDown;    // its down-counter
  uint32_t std20GainCode;  // the gain code reported for standard 20; 5
  uint32_t pilotSum;       // four-reading sums of the pilot and SAP levels
  uint32_t sapSum;
  uint32_t levelReadings;
  uint32_t std17Mode;      // 11 or 6
  uint32_t std17LastEval;  // tick
  uint32_t std17Hits;
  uint32_t std17Misses;
  uint32_t std18Mode;  // 15 or 7
  uint32_t std18LastEval;
  uint32_t std18Hits;
  uint32_t std18Misses;
  int32_t freqLoopSign;     // the carrier acquisition's direction flag
  int32_t freqLastReading;  // and its last frequency-error reading
};
extern AdecEngineWide g_adecWide;

// The BTSC pilot and SAP decisions' state between evaluations (zero at start).
struct AdecBtscDetectWide {
  uint32_t lastPilotFlag;
  uint32_t sapCarrier;  // the SAP_2 indication
  uint32_t satCount;
  uint32_t noSatCount;
  uint32_t secondProgramme;  // the output-mode programming's second-programme mark
};
extern AdecBtscDetectWide g_adecBtscDetect;

// A pilot-loop programming: the words last written (zero at start).
struct AdecPilotLoopWords {
  uint32_t agc;
  uint32_t lockControl;
  uint32_t loop1;
  uint32_t gain;
  uint32_t phaseField;
  uint32_t gainBase;
};

// The BTSC acquisition's state between steps (zero at start).
struct AdecBtscAcqWide {
  uint32_t subStep;
  uint32_t sc1Locks, sc1Unlocks;
  uint32_t pilotLocks, pilotUnlocks;
  uint32_t sapLocks, sapUnlocks;
  uint32_t pilotEvals, sapEvals;
  uint32_t lastSc1Lock;
  AdecPilotLoopWords loop;
};
extern AdecBtscAcqWide g_adecBtscAcq;

// The A2K acquisition's state between steps (zero at start).
struct AdecA2kWide {
  uint32_t subStep;
  uint32_t sc1Locks, sc1Unlocks;
  uint32_t pilotLocks, pilotUnlocks;
  uint32_t pilotEvals;
  uint32_t lastSc1Lock;
  AdecPilotLoopWords loop;
  int32_t dcReference[2];  // the DC loops' reference reading and sign, first and second carrier
  int32_t dcSign[2];
};
extern AdecA2kWide g_adecA2k;

// The bounded waits on the pilot PLL (the hardware clears its restart bit
// and raises its lock status itself): reads of the restart bit, and lock
// status readings 1 us apart for at most 20 ms of the tick counter, before
// the step gives up.
inline constexpr uint32_t kAdecPilotRestartReads = 1000;
inline constexpr uint32_t kAdecLockStatusReadings = 1000;
inline constexpr uint32_t kAdecLockStatusTicks = 20 * kAdecTicksPerMs;

// ---- Registers, record and initialisation ---------------------------------------

// Resets the sound block (clear flag: also its coefficient memories), writes
// the engine control word, sets the record's defaults and the parameter
// blocks. 0, or kAdecErrorNoAck when the reset was not acknowledged (nothing
// else is then done).
int Adec_Init(AdecEngine* engine);
// Zeroes words 0-13 of all 21 parameter blocks and fills blocks 1 and 4 to
// 18 from the tables; activeParams becomes block 1.
void Adec_InitParamTables(AdecEngine* engine);
// Copies the current standard's block into activeParams and writes its four
// detector threshold pairs to the hardware. 0.
int Adec_ApplyStandardParams(AdecEngine* engine);
// The reset handshake of register 0x0868; without the clear flag it then
// loads the FIR2 filter unless bit 5 of 0x8C68 is set. 0, or
// kAdecErrorNoAck when an acknowledgement did not come within its bound
// (the register is then written back as it was before the reset).
int Adec_ResetSoundBlock(AdecEngine* engine, uint32_t clear);
// Adec_ResetSoundBlock without the memory clear; its result.
int Adec_ResetBlock(AdecEngine* engine);

// The indirect registers (16-bit addresses, byte values).
void Adec_WriteIndirect(uint32_t address, uint32_t byte);
uint32_t Adec_ReadIndirect(uint32_t address);
// Bits 0-2 of the code to 0xF500.
void Adec_SetSifGain(uint32_t code);

// Raw access by offset from 0x8C00 (0 to 0x1B4): 0, or kAdecErrorBadParameter
// for an offset past the window (nothing touched); a null out pointer
// answers kAdecErrorBadState.
int Adec_WriteRegister(uint32_t offset, uint32_t value);
int Adec_ReadRegister(uint32_t offset, uint32_t* value);

// The tick counter, and the ticks elapsed since `start` as the engine counts
// them: (start - now) modulo 2^32, one less when start < now.
uint32_t Adec_GetTicks();
uint32_t Adec_TicksSince(uint32_t start);

// Hooks the acquisition routines call where they clear the pilot and SAP
// flags; they do nothing.
void Adec_HookPilot(uint32_t value);
void Adec_HookSap(uint32_t value);

// The resets initialisation runs for the standard decision and for the mode
// switches of standards 17 and 18.
void Adec_DetectInit(AdecEngine* engine);
void Adec_Std17Reset();
void Adec_Std18Reset();

// ---- Standard selection, filters and set-up programs --------------------------------

// Programs the block for standard s: 0, kAdecErrorBadParameter for a number
// that selects no program (0, 2, 3, 20 and above 20: nothing changed), or
// kAdecErrorNoAck from the block reset.
int Adec_SetStandard(AdecEngine* engine, uint32_t s);
// The MIXER1 word of standard s for the input source, written to 0x8C04.
uint32_t Adec_SetMixer1(uint32_t s, uint32_t source);
// Loads the FIR1 table chosen by fir1Select or the standard.
void Adec_LoadFir1Table(AdecEngine* engine);
int Adec_LoadFir1(AdecEngine* engine);  // 0
// Loads the FIR2 filter of fir2CutoffKhz (0: none; 1-9 and above 52 are
// taken as 10 and 52 and stored so).
void Adec_LoadFir2Table(AdecEngine* engine);
int Adec_LoadFir2(AdecEngine* engine);  // 0
// The host's debug write of 16 FIR1 coefficients into bank 0 (indices 0-15)
// or 1 (16-31) while the engine runs: 0; kAdecErrorBadState for a missing
// context, record or array; kAdecErrorBadParameter for a bank above 1 or a
// count other than 16. Nothing is written while the engine is stopped.
int Adec_SetFir1Coefficients(const AdecEngineContext* context, uint32_t bank, const uint16_t* values, uint32_t count);
// FIR1 indices 32-63 from table F-11 (flag set) or F-6; 0x8C00 is left alone.
void Adec_LoadFir1Upper18(uint32_t flag);
void Adec_LoadFir1Upper17(uint32_t flag);

// Register programs of the standards.
void Adec_SetupBtsc(AdecEngine* engine);      // 1
void Adec_SetupEiaj(AdecEngine* engine);      // 4
void Adec_SetupA2k(AdecEngine* engine);       // 5
void Adec_SetupDualFm55(AdecEngine* engine);  // 6
void Adec_SetupDualFm65(AdecEngine* engine);  // 7 and 8
void Adec_SetupStd9(AdecEngine* engine);
void Adec_SetupStd10(AdecEngine* engine);
void Adec_SetupStd11(AdecEngine* engine);
void Adec_SetupStd12(AdecEngine* engine);
void Adec_SetupStd13(AdecEngine* engine);
void Adec_SetupStd14(AdecEngine* engine);
void Adec_SetupStd15(AdecEngine* engine);
void Adec_SetupStd16(AdecEngine* engine);
void Adec_SetupStd17(AdecEngine* engine);
void Adec_SetupStd18(AdecEngine* engine);
void Adec_SetupStd19(AdecEngine* engine);
// The mode register sets of standards 17 (modes 11 and 6) and 18 (15 and 7).
void Adec_SelectStd17Mode11();
void Adec_SelectStd17Mode6();
void Adec_SelectStd18Mode15();
void Adec_SelectStd18Mode7();

// ---- Run control, input, output, volume and status -------------------------------------

int Adec_Start(AdecEngine* engine);
int Adec_Stop(AdecEngine* engine);
// Source 0 none, 1 internal SIF, 2 external input n (0-2): 0, or
// kAdecErrorBadParameter with nothing changed.
int Adec_SetInput(AdecEngine* engine, uint32_t source, uint32_t n);
int Adec_SetOutputMode(AdecEngine* engine, uint32_t mode);
// Bits 4-5 of the output control from outputMode: 0, or kAdecErrorBadState
// for a mode above 3 (nothing written).
int Adec_ApplyOutputMode(AdecEngine* engine);
int Adec_GetDetectedMode(AdecEngine* engine);
// Rate codes 2 (32 kHz) to 5 (96 kHz): 0, or kAdecErrorBadParameter.
int Adec_SetSamplingRate(AdecEngine* engine, uint32_t code);
int Adec_SetI2sFormat(AdecEngine* engine);
uint32_t Adec_ComputeVolume(const AdecEngine* engine);
int Adec_ApplyVolume(AdecEngine* engine);
void Adec_WriteRamping(AdecEngine* engine);
int Adec_ApplyRamping(AdecEngine* engine);
void Adec_ApplyMute(AdecEngine* engine);
// The engine's own mute (engineMute) set to `on`, then applied with the host's.
void Adec_SetEngineMute(AdecEngine* engine, uint32_t on);
int Adec_RefreshMute(AdecEngine* engine);
void Adec_WriteFrontEndGain(AdecEngine* engine);
int Adec_SetFrontEndGain(AdecEngine* engine);
int Adec_GetFrontEndGain(AdecEngine* engine);
int Adec_UpdateStatus(AdecEngine* engine);
// on 0: SAP thresholds 0xFFFF; on 1: from activeParams; other values 1.
int Adec_SetSapThresholds(AdecEngine* engine, uint32_t on);

// ---- Host commands and the monitor step --------------------------------------------------------

// Carries out one host command; replies in the record's p0 to p3.
int Adec_HostCommand(const AdecEngineContext* context, AadcHostCommand* command);
// The periodic step (every 10 ms): 0, 1 a decision finished, 2 the status
// changed, 4 a pilot check finished; 3 for a null context. `time` is not used.
int Adec_Monitor(const AdecEngineContext* context, uint32_t time);
// Zeroes the record, initialises it and marks it opened: Adec_Init's result;
// 3 for a null record.
int Adec_Open(AdecEngine* engine);
// A packed request message of typed items answered into `reply` (at least
// as long as the request): 0; 1 the record is not opened; 3 a null
// argument; 6 a malformed or refused message (the request's status bits
// say why); 7 for message kinds 2 and 3.
inline constexpr int kAdecErrorPackedKind = 7;
int Adec_PackedCommand(const AdecEngineContext* context, void* request, void* reply);
// 3 for a null context or pointer, 1 while the record is not opened, else 0.
int Adec_CheckInitialized(const AdecEngineContext* context, uint32_t ignored, const void* pointer);

// ---- Monitor step, SIF gain control and acquisition dispatch ------------------------------------

int Adec_MonitorStep(AdecEngine* engine);  // 0
int Adec_AcquireStep(AdecEngine* engine);  // 0
int Adec_Acquire(AdecEngine* engine);      // 0
// op 0 start (kAdecErrorStopFailed for a decision mode other than 1), 1 one
// step, other values abandon.
int Adec_DetectStandard(AdecEngine* engine, uint32_t op);
int Adec_PilotCheck(AdecEngine* engine);    // 0
int Adec_BtscPeriodic(AdecEngine* engine);  // 0
void Adec_SifGainControl(AdecEngine* engine);
void Adec_ReadCarrierLevels(AdecEngine* engine);
void Adec_ReadCarrierFlags(AdecEngine* engine);
void Adec_ReadPilotSapLevels(AdecEngine* engine);
void Adec_ReadPilotSapFlags(AdecEngine* engine);
void Adec_DetectIdent(AdecEngine* engine);
void Adec_MonitorLevels(AdecEngine* engine);
void Adec_MonitorIdent(AdecEngine* engine);
void Adec_MonitorStd17(AdecEngine* engine);
void Adec_MonitorStd18(AdecEngine* engine);
void Adec_AcquireBasicStep(AdecEngine* engine);
void Adec_AcquireIdentStep(AdecEngine* engine);
void Adec_AcquireStd17Step(AdecEngine* engine);
void Adec_AcquireStd18Step(AdecEngine* engine);
// The SIF gain code of a gain index 0..7.
uint32_t Adec_SifGainCode(uint32_t index);

// ---- Frequency-offset tests and carrier acquisition ----------------------------------------------

void Adec_FeFreqOffsetTest(AdecEngine* engine);
void Adec_Mixer1FreqOffsetTest(AdecEngine* engine);
// 1 when the error reading never turned within 300 readings, else 0.
int Adec_AcquireCarrier(AdecEngine* engine);
// A lock reading counted into the run of locked or of unlocked readings; the other run starts again.
void Adec_CountLockReading(bool locked, uint32_t* locks, uint32_t* unlocks);
// The first carrier's watch (BTSC and A2K) once sc1Lock is judged, without the carrier: state 313 in 30 ms with the
// pilot loop's phase 0, the seek's steps counted again from a carrier just lost (printed), and the engine's mute lifted
// after six unlocked readings. The standard's own FIR1 bypass after 61 steps is left to its acquisition.
void Adec_SeekFirstCarrier(AdecEngine* engine, uint32_t last_sc1_lock, uint32_t sc1_unlocks);
// The watch with the carrier: true, with state 301 in 30 ms, while a frequency correction is pending or one is to
// start for a carrier just found with the carrier seek on (the pilot loop's phase 0); false when none is to run.
bool Adec_CorrectFirstCarrier(AdecEngine* engine, uint32_t last_sc1_lock);

// ---- BTSC pilot and SAP detection, acquisition -------------------------------------------------------

void Adec_MonitorBtsc(AdecEngine* engine);
void Adec_BtscDetectPilot(AdecEngine* engine);
void Adec_BtscDetectSap(AdecEngine* engine);
void Adec_AveragePilotLevel(AdecEngine* engine);
void Adec_ReadSapLevel(AdecEngine* engine);
void Adec_BtscApplyOutputMode(AdecEngine* engine);
void Adec_BtscApplyPilotDtos(AdecEngine* engine);
// Restarts the pilot PLL: false when its restart bit did not clear within
// kAdecPilotRestartReads reads (the restart is then abandoned).
bool Adec_RestartPilotPll();
void Adec_AcquireBtscStep(AdecEngine* engine);
void Adec_BtscFreqCorrectStep(AdecEngine* engine);
void Adec_BtscSetPilotLoop(AdecEngine* engine);
void Adec_BtscPilotOffsetCorrect(AdecEngine* engine);
void Adec_BtscDefaultDtos(AdecEngine* engine);
// A lock status reading counts as locked.
inline bool Adec_IsLocked(uint32_t status) { return ((status >> 16) & 0xFFu) == 0xFFu; }
// Reads the lock status until it is non-zero, 1 us apart: false when it
// stayed 0 for kAdecLockStatusReadings readings or kAdecLockStatusTicks.
bool Adec_AwaitLockStatus(uint32_t* status);

// ---- A2K acquisition, identification and carrier correction -----------------------------------------

void Adec_MonitorA2k(AdecEngine* engine);
void Adec_AcquireA2kStep(AdecEngine* engine);
void Adec_A2kUpdateCarrierFlags(AdecEngine* engine);
void Adec_A2kUpdateFlags(AdecEngine* engine);
void Adec_ReadPilotSapRaw(AdecEngine* engine);
void Adec_WritePilotThresholds(AdecEngine* engine, uint32_t on);
void Adec_WriteSc2Thresholds(AdecEngine* engine, uint32_t on);
void Adec_A2kFreqCorrectStep(AdecEngine* engine);
int Adec_A2kAcquireSc1(AdecEngine* engine);  // 0 done, 1 not settled
int Adec_A2kAcquireSc2(AdecEngine* engine);
void Adec_A2kSetPilotLoop(AdecEngine* engine);
void Adec_A2kSetPilotDtos();
void Adec_A2kPilotOffsetCorrect(AdecEngine* engine);
void Adec_A2kDefaultDtos(AdecEngine* engine);

// ---- EIA-J and dual-FM acquisition -------------------------------------------------------------------

void Adec_AcquireEiajStep(AdecEngine* engine);
void Adec_AcquireDualFmStep(AdecEngine* engine);
void Adec_EiajFreqOffsetTest(AdecEngine* engine);
void Adec_DualFmFreqOffsetTest(AdecEngine* engine);
void Adec_MonitorEiaj(AdecEngine* engine);
void Adec_MonitorDualFm(AdecEngine* engine);
void Adec_DualFmReadFlags(AdecEngine* engine);

// ---- Sound-standard decision by carrier levels --------------------------------------------------------

int Adec_DetectStep(AdecEngine* engine);  // 0, or 2 for a mode other than 1
void Adec_DetectByLevels3(AdecEngine* engine);
void Adec_DetectTuneCarrier(AdecEngine* engine, double mhz);

// ---- Register dump and debug operations ---------------------------------------------------

inline constexpr char kAdecDumpFile[] = "allreg_dumping.txt";
// Writes every register of the block, the 64 FIR1 and the 128 FIR2
// coefficients (300 lines) to "allreg_dumping.txt" in the working folder,
// or to the standard output when the file cannot be created.
void Adec_DumpAllRegisters();
// Bits 0-15 of the eight detector threshold registers to 0.
void Adec_ClearLevelThresholds();
// Loads test values into the decimator and detector registers; 0, or
// kAdecErrorNoAck when the test field of 0x8C70 does not clear.
int Adec_SetDecimatorTest();
