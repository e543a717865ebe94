// The sound demodulator engine's state record: one per chip, at byte 1300
// of the chip library's shared firmware block (tvapp/chiplib/fw/
// hwl_firmware.h), so that every process of the chip sees one engine. The
// engine's opener zeroes it whole and initialises it (Adec_Init). Every
// field is a 32-bit word; the comments give the value initialisation leaves.
//
// The engine context is what the analogue TV-audio decoder hands the engine
// with every call: only its record pointer is read.
#pragma once

#include <cstddef>
#include <cstdint>

// Parameter blocks, one per standard number 0 to 20, of 20 words: words 0-1
// SC1 lower and upper threshold, 2-3 SC2, 4-5 pilot, 6-7 SAP, 8-9 the
// pilot-valid window, 10-11 the SAP-valid window, 12-13 the SIF gain
// control's window on the SC1 level, 14-19 unused (never written or read).
inline constexpr uint32_t kAdecStandards = 21;
inline constexpr uint32_t kAdecParamWords = 20;

struct AdecEngine {
  uint32_t running;              // 1 while started
  uint32_t monitorPhase;         // 50; the monitor makes it 51 once running
  uint32_t acqState;             // acquisition state 300..315; 308 idle
  uint32_t pilotChkState;        // 111 idle, 100 requested
  uint32_t detectState;          // standard decision: 53, 60-62, 64, 54 done, 55 idle
  uint32_t inputSource;          // 0 none, 1 internal SIF, 2 external input
  int32_t inputIndex;            // external input 0..2; -1
  int32_t standard;              // current standard 1..20; -1
  uint32_t outputMode;           // 0 mono, 1 SAP with fallback, 2 SAP, 3 stereo
  uint32_t detectedMode;         // receivable output mode
  uint32_t btscSapMode;          // BTSC SAP decoder state
  uint32_t detectedModeChanged;  // 1: the programmed mode cannot be received
  uint32_t hostMute;             // the host's forced mute
  uint32_t engineMute;           // the engine's own mute during acquisition
  uint32_t volume;               // 0..255; 255
  uint32_t volumeBit;            // bit 3 of the output control
  uint32_t levelByte;            // 0..255; 128
  int32_t samplingRate;          // output rate code 2..5; -1
  uint32_t i2sDataWidth;         // 24
  uint32_t i2sSlotWidth;         // 32
  uint32_t rampOff;              // 1: volume ramping off
  uint32_t rampPeriod;           // 0..255; 10
  uint32_t gainIndex;            // SIF gain index 0..7; 3
  uint32_t statusGain;           // second status word
  uint32_t status;               // reception status word
  uint32_t feGain;               // front-end gain code 0..15; 5
  uint32_t fir1Select;           // FIR1 table selection, 0: the standard's own
  uint32_t fir2CutoffKhz;        // FIR2 cut-off 10..52 kHz, 0 none; 17
  uint32_t pilotChkParam;        // 0..30; 30
  int32_t pilotOffset;           // last measured pilot offset
  uint32_t sc1Level;             // last SC1 level reading
  uint32_t sc2Level;             // last SC2 level reading
  uint32_t pilotLevel;           // averaged pilot level
  uint32_t sapLevel;             // averaged SAP level
  uint32_t pilotChkStart;        // tick
  uint32_t pilotChkWait;         // ticks
  uint32_t periodicWait;         // ticks of the BTSC periodic task
  uint32_t acqStart;             // tick of the last acquisition step
  uint32_t acqWait;              // ticks before the next one
  uint32_t acqPhase;
  uint32_t periodicStart;  // tick
  uint32_t sapSatStatus;
  uint32_t sapNoSatLimit;    // 31
  uint32_t sapSatThreshold;  // 2
  uint32_t sc1Flag;
  uint32_t sc2Flag;
  uint32_t pilotFlag;  // stereo identification for standards 11-16
  uint32_t sapFlag;    // dual identification for standards 11-16
  uint32_t sapSaturated;
  uint32_t pilotGood;
  uint32_t pilotLoopPhase;
  uint32_t carrierSeekEnable;  // 1
  uint32_t feMixerWord;        // front-end word, 24 bits; 15381698 (4.5 MHz)
  uint32_t mixer1Word;         // MIXER1 word, 21 bits
  uint32_t mixer2Word;
  uint32_t mixer3Dto1;     // 2077634
  uint32_t mixer3Dto2;     // 2058116
  uint32_t mixer3Dto2Alt;  // 1999575
  uint32_t mixer3Dto3;     // 1999565
  uint32_t mixer3Dto4;     // 2077634
  uint32_t sc1Lock;
  uint32_t sc2Lock;
  uint32_t secondLock;
  uint32_t thirdLock;
  uint32_t sc1Clean;
  uint32_t sapStrong;
  uint32_t freqCorrectPending;
  uint32_t acqSteps;    // acquisition steps since the standard was selected
  uint32_t paramIndex;  // the parameter pair the host wrote last
  uint32_t stdParams[kAdecStandards][kAdecParamWords];
  uint32_t activeParams[kAdecParamWords];  // the block of the current standard
  uint32_t detectParam;                    // 1
  uint32_t detectStart;                    // tick
  uint32_t detectWait;                     // ticks
  uint32_t detectMode;
  uint32_t detectHint;    // 21: none
  uint32_t detectResult;  // 21: undecided
  uint32_t identMode;     // standards 17 and 18: 0, 1 or 2
  uint32_t detectLevel55;
  uint32_t detectLevel60;
  uint32_t detectLevel65;
  uint32_t detectCount;
  uint32_t detectFailed;
  int32_t lastCommand;  // -1 after opening
  uint32_t opened;      // 1 after opening
};
static_assert(offsetof(AdecEngine, inputIndex) == 24);
static_assert(offsetof(AdecEngine, samplingRate) == 68);
static_assert(offsetof(AdecEngine, fir2CutoffKhz) == 108);
static_assert(offsetof(AdecEngine, feMixerWord) == 208);
static_assert(offsetof(AdecEngine, paramIndex) == 272);
static_assert(offsetof(AdecEngine, stdParams) == 276);
static_assert(offsetof(AdecEngine, activeParams) == 276 + 21 * 20 * 4);
static_assert(offsetof(AdecEngine, detectParam) == 2036);
static_assert(offsetof(AdecEngine, identMode) == 2060);
static_assert(offsetof(AdecEngine, opened) == 2088);
static_assert(sizeof(AdecEngine) == 2092);

// {chip index, the chip's PCI device id, not used, the chip's record}.
struct AdecEngineContext {
  uint32_t chip;
  uint32_t deviceId;
  uint32_t unused;
  AdecEngine* engine;
};
static_assert(sizeof(AdecEngineContext) == 16);
static_assert(offsetof(AdecEngineContext, engine) == 12);

// A host command: {command id, p0, p1, p2, p3}; the engine writes its
// replies into p0 to p3 and leaves the words it does not name.
struct AadcHostCommand {
  uint32_t id;
  uint32_t p[4];
};
static_assert(sizeof(AadcHostCommand) == 20);
static_assert(offsetof(AadcHostCommand, p) == 4);
