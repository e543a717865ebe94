// The records of the analogue decoder's decoding engine: the host-command
// frame and the engine context that the decoder component builds for every
// call, the VDEC engine's per-chip state, and the engine's command, result
// and state codes.
//
// The engine runs in the calling process and programs the decoder block of
// chip 0 directly. Everything here lives in the engine's own namespace: the
// kernel's video firmware library has functions of the same prefix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vdec {

// ---- Frame and context ----------------------------------------------------------------

// One host command: the command code and four parameter words, which are
// inputs and, for getters, outputs written back into the same frame.
struct HfwVdecHostCmd {
  uint32_t cmd;
  uint32_t param1;
  uint32_t param2;
  uint32_t param3;
  uint32_t param4;
};
static_assert(sizeof(HfwVdecHostCmd) == 20);
static_assert(offsetof(HfwVdecHostCmd, param4) == 16);

// The engine context, built by the caller for every engine call.
inline constexpr uint32_t kHfwEngineModuleVdec = 0;   // composite, S-video, SCART and IF inputs
inline constexpr uint32_t kHfwEngineModuleYprpb = 1;  // component and VGA inputs
struct HfwVdecContext {
  uint32_t hwWord0;  // copied from the caller's chip context; never read here
  uint32_t hwWord1;
  uint32_t module;  // kHfwEngineModuleVdec or kHfwEngineModuleYprpb
  void* state;      // the module's state: an HfwVdecState for module 0
};
static_assert(sizeof(HfwVdecContext) == 16, "four words on the ILP32 target");
static_assert(offsetof(HfwVdecContext, state) == 12);

// ---- Result codes ------------------------------------------------------------------------

inline constexpr uint32_t HFW_VDEC_OK = 0;
inline constexpr uint32_t HFW_VDEC_ERR_NOT_OPEN = 1;
inline constexpr uint32_t HFW_VDEC_ERR_NULL = 3;
inline constexpr uint32_t HFW_VDEC_ERR_UNKNOWN_COMMAND = 5;
inline constexpr uint32_t HFW_VDEC_ERR_RANGE = 6;
inline constexpr uint32_t HFW_VDEC_ERR_UNSUPPORTED = 7;
inline constexpr uint32_t HFW_VDEC_ERR_NOT_APPLICABLE = 8;
inline constexpr uint32_t HFW_VDEC_ERR_NOT_RUNNING = 9;
inline constexpr uint32_t HFW_VDEC_ERR_NOT_DETECTED = 10;

// ---- Engine states (engineState) -------------------------------------------------------------

inline constexpr int32_t HFW_VDEC_STATE_IDLE = 0;
inline constexpr int32_t HFW_VDEC_STATE_RUNNING = 2;
inline constexpr int32_t HFW_VDEC_STATE_INPUT_SCAN = 4;

// ---- Connector kinds (connector) -------------------------------------------------------------

inline constexpr uint32_t kVdecConnectorComposite = 1;  // one input
inline constexpr uint32_t kVdecConnectorSvideo = 2;     // luma and chroma inputs
inline constexpr uint32_t kVdecConnectorScart = 5;      // four inputs
inline constexpr uint32_t kVdecConnectorSinglePin = 6;  // one input
inline constexpr uint32_t kVdecConnectorIfDemod = 7;    // the IF demodulator's samples, no ADC input

// ---- Command codes -----------------------------------------------------------------------------

enum HfwVdecCommand : uint32_t {
  HFW_VDEC_CMD_INIT = 0,
  HFW_VDEC_CMD_CLOSE = 1,
  HFW_VDEC_CMD_SET_CONNECTOR = 2,
  HFW_VDEC_CMD_GET_CONNECTOR = 3,
  HFW_VDEC_CMD_SET_STANDARD = 4,
  HFW_VDEC_CMD_GET_STANDARD = 5,
  HFW_VDEC_CMD_SET_COMB_BUFFER = 6,
  HFW_VDEC_CMD_GET_COMB_BUFFER = 7,
  HFW_VDEC_CMD_SET_COMB_FILTER = 8,
  HFW_VDEC_CMD_GET_COMB_FILTER = 9,
  HFW_VDEC_CMD_START = 10,
  HFW_VDEC_CMD_STOP = 11,
  HFW_VDEC_CMD_SET_MEMORY_BUFFER = 12,
  HFW_VDEC_CMD_SET_SCART_CONNECTOR = 13,
  HFW_VDEC_CMD_GET_SCART_CONNECTOR = 14,
  HFW_VDEC_CMD_SET_BRIGHTNESS = 15,
  HFW_VDEC_CMD_GET_BRIGHTNESS = 16,
  HFW_VDEC_CMD_SET_CONTRAST = 17,
  HFW_VDEC_CMD_GET_CONTRAST = 18,
  HFW_VDEC_CMD_SET_SATURATION = 19,
  HFW_VDEC_CMD_GET_SATURATION = 20,
  HFW_VDEC_CMD_SET_TINT = 21,
  HFW_VDEC_CMD_GET_TINT = 22,
  HFW_VDEC_CMD_SET_CRCB_GAINS = 23,
  HFW_VDEC_CMD_GET_CRCB_GAINS = 24,
  HFW_VDEC_CMD_SET_CRCB_OFFSETS = 25,
  HFW_VDEC_CMD_GET_CRCB_OFFSETS = 26,
  HFW_VDEC_CMD_GET_SIGNAL_STATUS = 31,
  HFW_VDEC_CMD_GET_PHASE = 33,
  HFW_VDEC_CMD_SET_HSYNC_LINES = 34,
  HFW_VDEC_CMD_GET_HSYNC_STATUS = 35,
  HFW_VDEC_CMD_GET_CHANNEL_LOCK = 36,
  HFW_VDEC_CMD_GET_STATUS_FLAG = 37,
  HFW_VDEC_CMD_SET_NOISE_REDUCTION = 38,
  HFW_VDEC_CMD_SET_REG_A38C_A390 = 39,
  HFW_VDEC_CMD_GET_NOISE_REDUCTION = 42,
  HFW_VDEC_CMD_GET_REG_A38C_A390 = 43,
  HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS = 44,
  HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS = 45,
  HFW_VDEC_CMD_GET_SIGNAL_TO_NOISE = 46,
  HFW_VDEC_CMD_SET_YC_DELAY = 47,
  HFW_VDEC_CMD_GET_YC_DELAY = 48,
  HFW_VDEC_CMD_SET_IF_COEFFS = 49,
  HFW_VDEC_CMD_GET_IF_COEFFS = 50,
  HFW_VDEC_CMD_SET_DECIMATOR_COEFFS = 51,
  HFW_VDEC_CMD_GET_DECIMATOR_COEFFS = 52,
  HFW_VDEC_CMD_SET_POST_FILTER = 53,
  HFW_VDEC_CMD_GET_POST_FILTER = 54,
  HFW_VDEC_CMD_SET_MOTION_SPEED = 55,
  HFW_VDEC_CMD_GET_MOTION_SPEED = 56,
  HFW_VDEC_CMD_SET_LUMA_CORING = 57,
  HFW_VDEC_CMD_GET_LUMA_CORING = 58,
  HFW_VDEC_CMD_SET_TBC_TM_GAIN_ADJ = 59,
  HFW_VDEC_CMD_GET_TBC_TM_GAIN_ADJ = 60,
  HFW_VDEC_CMD_SET_VBI_PARAM = 66,
  HFW_VDEC_CMD_GET_VBI_PARAM = 67,
  HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE = 68,
  HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE = 69,
  HFW_VDEC_CMD_SET_REGISTER = 72,
  HFW_VDEC_CMD_GET_REGISTER = 73,
  HFW_VDEC_CMD_AUTO_DETECTION = 74,
  HFW_VDEC_CMD_NOP1 = 75,
  HFW_VDEC_CMD_NOP2 = 76,
  HFW_VDEC_CMD_DETECT_INPUT_START = 77,
  HFW_VDEC_CMD_DETECT_INPUT_RESULT = 78,
  HFW_VDEC_CMD_SET_OVERRIDES = 79,
  HFW_VDEC_CMD_SET_SMPTE_FILTER_ENABLE = 84,
  HFW_VDEC_CMD_GET_SMPTE_FILTER_ENABLE = 85,
  HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF = 86,
  HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF = 87,
  HFW_VDEC_CMD_SET_SCART_FB_INPUT = 88,
  HFW_VDEC_CMD_GET_SCART_FB_INPUT = 89,
  HFW_VDEC_CMD_SET_SCART_FB_MODE = 90,
  HFW_VDEC_CMD_GET_SCART_FB_MODE = 91,
  HFW_VDEC_CMD_SET_SCART_FB_LEVEL = 92,
  HFW_VDEC_CMD_GET_SCART_FB_LEVEL = 93,
  HFW_VDEC_CMD_GET_SCART_FB_STATUS = 94,
  HFW_VDEC_CMD_SET_SCART_FB_THRESH = 95,
  HFW_VDEC_CMD_GET_SCART_FB_THRESH = 96,
  HFW_VDEC_CMD_SET_REG_A2EC_A2F4 = 97,
  HFW_VDEC_CMD_GET_REG_A2EC_A2F4 = 98,
};
inline constexpr uint32_t kHfwVdecLastCommand = HFW_VDEC_CMD_GET_REG_A2EC_A2F4;

// ---- Service results ------------------------------------------------------------------------

inline constexpr uint32_t HFW_VDEC_SERVICE_NONE = 0;
inline constexpr uint32_t HFW_VDEC_SERVICE_STANDARD_DETECTED = 1;  // the new standard is in activeStandard
inline constexpr uint32_t HFW_VDEC_SERVICE_LOCK_CHANGED = 3;       // lastLocked holds the new lock
inline constexpr uint32_t HFW_VDEC_SERVICE_INPUT_SCAN_DONE = 4;    // inputDetectResult holds the outcome

// ---- Tuning messages -----------------------------------------------------------------------------

// The head of a tuning message (little-endian); the items follow it, up to
// `length` bytes in all.
struct HfwVdecTuneMsg {
  uint16_t length;  // in bytes, the head included; at least 8
  uint16_t spare;
  uint16_t control;  // bits 0-3 status, bits 8-11 operation, bits 12-13 never 1
  uint16_t tag;      // kHfwVdecTuneTag
};
static_assert(sizeof(HfwVdecTuneMsg) == 8);
static_assert(offsetof(HfwVdecTuneMsg, control) == 4 && offsetof(HfwVdecTuneMsg, tag) == 6);
inline constexpr uint16_t kHfwVdecTuneTag = 0x0020;
inline constexpr uint32_t kHfwVdecTuneHeadBytes = 8;

// Status in bits 0-3 of the control word.
inline constexpr uint16_t HFW_VDEC_TUNE_OK = 0;
inline constexpr uint16_t HFW_VDEC_TUNE_BAD_HEADER = 1;
inline constexpr uint16_t HFW_VDEC_TUNE_UNSUPPORTED = 2;
inline constexpr uint16_t HFW_VDEC_TUNE_BAD_ITEM = 3;

// Item kinds, bits 10-13 of an item's head word (parameter in bits 0-9).
inline constexpr uint32_t kHfwVdecItemVal16 = 0;      // + 16-bit value: 6 bytes
inline constexpr uint32_t kHfwVdecItemTable = 2;      // + word, a, b, a x b values: 10 + 2ab bytes
inline constexpr uint32_t kHfwVdecItemUtp = 4;        // + case, count n, n x {offset, mask, value}: 8 + 10n bytes
inline constexpr uint32_t kHfwVdecItemRegister = 10;  // + register, mask, value: 14 bytes (get: 10)

// ---- The engine's state --------------------------------------------------------------------------

// One entry of an adaptation case: the masked field of register
// 0xA000 + offset takes the value (offset 0 ends a case).
struct HfwVdecAdaptEntry {
  uint32_t offset;
  uint32_t mask;
  uint32_t value;
};
static_assert(sizeof(HfwVdecAdaptEntry) == 12);
inline constexpr int kHfwVdecAdaptCases = 3;
inline constexpr int kHfwVdecAdaptEntries = 24;

inline constexpr uint32_t kVdecScanListEmpty = 255;  // an unused position of the input-scan list
inline constexpr uint32_t kVdecScanDone = 4;         // inputDetectIndex once every position is done

// The VDEC engine's state, one per chip, in the chip's shared frame block
// (directly before the component/VGA module's state), so every process
// that drives the decoder works on the same engine. INIT clears all of it.
struct HfwVdecState {
  uint32_t standard;           // 0 (none) to 26
  uint32_t connector;          // a connector kind
  uint32_t inputDetectResult;  // bit n: scan position n showed a signal
  uint32_t inputDetectList;    // the scan list: an ADC input per byte, 255 = none
  uint32_t inputDetectIndex;   // the position being measured; 4 = finished
  uint32_t savedInputRegs[4];  // the ADCs' control registers saved at a scan's start
  uint32_t savedAdcRegs[4];    // the ADCs' input-select registers saved at a scan's start
  uint32_t activeStandard;     // programmed, or proposed by auto-detection
  uint32_t vbiLineMask;        // bit n: line n carries VBI data
  uint32_t vbiLastLineSel;
  uint32_t combBuffer[3];   // byte addresses in video memory, multiples of 32
  uint32_t combFilterMode;  // 0 to 5
  uint32_t autoDetect;      // 1 while standard auto-detection is on
  uint32_t inputs[4];       // the connector's ADC input numbers
  uint32_t brightness;      // picture controls, 0 to 255, 128 neutral
  uint32_t contrast;
  uint32_t tint;
  uint32_t saturation;
  uint32_t ycDelayMode;  // the Y/C delay selector
  int32_t ycDelay;
  uint32_t regA38cA390[4];
  uint32_t noiseReduction[3];  // kept for the caller only
  int32_t snr;
  uint32_t blueSwitch[4];  // mode, two 11-bit fields, the fill word
  uint32_t memBufferEnable;
  uint32_t memBufferAddress;
  uint32_t ifCoeffs[3];
  uint32_t crGain;  // 10 bits
  uint32_t cbGain;
  uint32_t crOffset;  // 9 bits
  uint32_t cbOffset;
  int32_t locked;  // also the horizontal-sync lock of code 35
  uint32_t statusFlag;
  uint32_t combUpdated;  // set by every comb-filter programming
  int32_t phase;         // degrees
  int32_t engineState;   // HFW_VDEC_STATE_*
  int32_t lockAux;
  uint32_t chromaThreshIndex;
  uint32_t chromaThreshLow[4];
  uint32_t chromaThreshHigh[4];
  uint32_t hsyncLines;
  uint32_t hsyncLinesEnable;
  uint32_t lumaCoring;
  uint32_t tbcTmGainAdj;  // 8 bits
  uint32_t postFilter;
  uint32_t postFilterMode;
  uint32_t motionSpeed;  // three flag bits
  uint32_t decimatorCoeffs[10];
  uint32_t noiseClass;
  uint32_t chromaKill;
  uint32_t chanLock20ms;
  uint32_t chanLock80ms;
  uint32_t overrides;
  uint32_t regValue;
  uint32_t regAddress;
  uint32_t servicePeriodMs;
  uint16_t smpteCoeffs[16];  // two per register of 0xA430-0xA44C
  uint32_t regA2ec;
  uint32_t regA2f4;  // only its low byte is used
  uint32_t signalBit;
  uint32_t allowedStandards;  // the standards auto-detection may propose
  uint32_t scartFbSaved[2];   // the fast-blanking registers saved by code 90
  uint32_t tuneNotifyWord2;
  uint32_t tuneNotifyWord1;
  int32_t adaptState;
  HfwVdecAdaptEntry adaptTable[kHfwVdecAdaptCases][kHfwVdecAdaptEntries];
  uint32_t lastLocked;
  uint32_t opened;  // 1 after a successful INIT
};
static_assert(offsetof(HfwVdecState, savedInputRegs) == 20);
static_assert(offsetof(HfwVdecState, activeStandard) == 52);
static_assert(offsetof(HfwVdecState, inputs) == 84);
static_assert(offsetof(HfwVdecState, ycDelay) == 120);
static_assert(offsetof(HfwVdecState, snr) == 152);
static_assert(offsetof(HfwVdecState, locked) == 208);
static_assert(offsetof(HfwVdecState, engineState) == 224);
static_assert(offsetof(HfwVdecState, decimatorCoeffs) == 296);
static_assert(offsetof(HfwVdecState, servicePeriodMs) == 364);
static_assert(offsetof(HfwVdecState, smpteCoeffs) == 368);
static_assert(offsetof(HfwVdecState, regA2ec) == 400);
static_assert(offsetof(HfwVdecState, adaptState) == 432);
static_assert(offsetof(HfwVdecState, adaptTable) == 436);
static_assert(offsetof(HfwVdecState, lastLocked) == 436 + 3 * 24 * 12);
static_assert(offsetof(HfwVdecState, opened) == 1304);
static_assert(sizeof(HfwVdecState) == 327 * 4);

}  // namespace vdec
