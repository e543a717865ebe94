// The component/VGA decoding module: the decoding engine's module 1, which
// serves the analogue decoder's component (YPrPb) and graphics (VGA, RGB)
// inputs. Its state record, its command codes beyond those it shares with
// the VDEC engine, and its result and state codes.
//
// The state lives in the chip's shared frame block directly after the VDEC
// engine's state, so every process that drives the chip works on one
// module. The module programs chip 0's component ADC front end
// (0x8900-0x8BA4), the four ADC groups' input registers and 0x0B80.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/avdc/vdec/vdec_types.h"

namespace vdec {

// ---- Command codes of the component/VGA module ------------------------------------------
// The other codes it serves are the VDEC engine's (vdec_types.h) and mean
// the same there.
enum HfwYprpbCommand : uint32_t {
  HFW_VDEC_CMD_SET_CONTRAST_REG = 27,
  HFW_VDEC_CMD_GET_CONTRAST_REG = 28,
  HFW_VDEC_CMD_SET_BRIGHTNESS_REG = 29,
  HFW_VDEC_CMD_GET_BRIGHTNESS_REG = 30,
  HFW_VDEC_CMD_SET_REG_8914 = 40,
  HFW_VDEC_CMD_GET_REG_8914 = 41,
  HFW_VDEC_CMD_SET_H_POSITION = 61,
  HFW_VDEC_CMD_GET_H_POSITION = 62,
  HFW_VDEC_CMD_SET_OUTPUT_WIDTH = 63,
  HFW_VDEC_CMD_GET_OUTPUT_WIDTH = 64,
  HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE = 70,
  HFW_VDEC_CMD_GET_ADC_SAMPLE_RATE = 71,
  HFW_VDEC_CMD_SET_REG_8B1C = 80,
  HFW_VDEC_CMD_GET_REG_8B1C = 81,
  HFW_VDEC_CMD_SET_REG_8A08_8A1C = 82,
  HFW_VDEC_CMD_GET_REG_8A08_8A1C = 83,
  HFW_VDEC_CMD_SET_STANDARD_HTOTAL = 99,
  HFW_VDEC_CMD_GET_STANDARD_HTOTAL = 100,
  HFW_VDEC_CMD_SET_STANDARD_USER = 101,
  HFW_VDEC_CMD_SAVE_STANDARD_TABLE = 102,
};

}  // namespace vdec

// ---- Codes of the module --------------------------------------------------------------------

// Standards: 0 (none; programmed as 1080i60), the component standards
// 27-48, and the graphics timing standard.
inline constexpr uint32_t kYprpbFirstComponent = 27;
inline constexpr uint32_t kYprpbLastComponent = 48;
inline constexpr uint32_t kYprpbLastSlotStandard = 44;  // standards with a kept sample rate
inline constexpr uint32_t kYprpbGraphics = 100;
inline constexpr uint32_t kYprpbSampleSlots = kYprpbLastSlotStandard - kYprpbFirstComponent + 1;

// Connector kinds.
inline constexpr uint32_t kYprpbConnectorComponent = 3;
inline constexpr uint32_t kYprpbConnectorGraphics = 4;
inline constexpr uint32_t kYprpbConnectorNone = 35;  // after init

// engineState.
inline constexpr int32_t kYprpbStopped = 0;
inline constexpr int32_t kYprpbRunning = 2;
inline constexpr int32_t kYprpbRunningNoStandard = 3;

// Results (the VDEC engine's codes where they mean the same).
inline constexpr uint32_t HFW_YPRPB_OK = 0;
inline constexpr uint32_t HFW_YPRPB_ERR_NOT_OPEN = 1;
inline constexpr uint32_t HFW_YPRPB_LOCK_CHANGED = 3;  // the service's report
inline constexpr uint32_t HFW_YPRPB_ERR_NULL = 3;
inline constexpr uint32_t HFW_YPRPB_ERR_UNKNOWN_COMMAND = 5;
inline constexpr uint32_t HFW_YPRPB_ERR_REFUSED = 6;
inline constexpr uint32_t HFW_YPRPB_ERR_UNSUPPORTED = 7;
inline constexpr uint32_t HFW_YPRPB_ERR_NO_TIMING = 8;
inline constexpr uint32_t HFW_YPRPB_ERR_NOT_RUNNING = 9;

inline constexpr uint32_t kYprpbAdcChannels = 20;  // channel c: group c / 5, input c % 5

// ---- The module's state -------------------------------------------------------------------------

struct HfwYprpbState {
  uint32_t standard;        // requested: 0, 27-48 or 100
  uint32_t connector;       // kYprpbConnector*
  uint32_t activeStandard;  // whose register table is programmed; 0 forces a rewrite
  uint32_t relockEnable;
  uint32_t adcInput[3];     // ADC channels of the three components
  uint32_t sampleRate;      // Hz
  uint32_t blueSwitchMode;  // 0, 1 or 2
  uint32_t blueColour;      // three 10-bit components
  uint32_t brightness;      // 0-255
  uint32_t contrast;        // 0-255
  uint32_t crGain;          // 10 bits
  uint32_t cbGain;
  uint32_t crOffset;  // 12 bits
  uint32_t cbOffset;
  uint32_t contrastRaw;  // 12-bit register values
  uint32_t brightnessRaw;
  uint32_t locked;
  int32_t engineState;
  uint32_t graphicsMode;  // graphics timing number; 0 = a user timing
  uint32_t filterA;
  uint32_t filterB;
  uint32_t regValue;
  uint32_t regAddress;
  uint32_t reg8B1CHigh;
  uint8_t mode8A08;
  uint8_t mode8A18;
  uint8_t mode8A1C;
  uint8_t decimator0;  // 1 when the decimation stage is in use
  uint8_t decimator1;
  uint16_t hTotal;  // the graphics timing in force
  uint16_t vTotal;
  uint16_t hSyncWidth;
  uint32_t hPosition;
  uint32_t outputWidth;
  uint32_t backPorch;  // of a user graphics timing
  uint32_t relockCount;
  uint32_t tuneValue2;
  uint32_t tuneValue1;
  uint32_t standardSampleRate[kYprpbSampleSlots];  // standards 27-44
  uint32_t reportedLock;
  uint32_t opened;
};
static_assert(offsetof(HfwYprpbState, adcInput) == 16);
static_assert(offsetof(HfwYprpbState, locked) == 72);
static_assert(offsetof(HfwYprpbState, engineState) == 76);
static_assert(offsetof(HfwYprpbState, reg8B1CHigh) == 100);
static_assert(offsetof(HfwYprpbState, mode8A08) == 104);
static_assert(offsetof(HfwYprpbState, decimator1) == 108);
static_assert(offsetof(HfwYprpbState, hTotal) == 110);
static_assert(offsetof(HfwYprpbState, hSyncWidth) == 114);
static_assert(offsetof(HfwYprpbState, hPosition) == 116);
static_assert(offsetof(HfwYprpbState, tuneValue1) == 136);
static_assert(offsetof(HfwYprpbState, standardSampleRate) == 140);
static_assert(offsetof(HfwYprpbState, reportedLock) == 212);
static_assert(offsetof(HfwYprpbState, opened) == 216);
static_assert(sizeof(HfwYprpbState) == 220);
static_assert(sizeof(HfwYprpbState) <= 1024, "the frame block's room for the module's state");
