// Clock recovery: locks the system time clocks to the PCRs that the
// transport-stream inputs capture, by pulling the 27 MHz system PLL (PLL 3),
// a VCXO through a PWM output or a digital frequency synthesizer. It runs in
// the inputs' interrupt handlers and in the STC component's parser, and
// also serves the recording indexer's interrupt (pvr.h) that arrives on the
// inputs' status.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t HKD_COMPONENT_STC = 17;
inline constexpr int CR_CHANNELS = 12;
inline constexpr int CR_INPUTS = 4;

// Clock types of a channel.
enum : uint32_t {
  CR_CLK_VCXO_PWM0 = 2,
  CR_CLK_VCXO_PWM1 = 3,
  CR_CLK_SYSTEM_PLL = 4,
  CR_CLK_NONE = 5,
  CR_CLK_SYNTH = 6,
};

// Operations of the STC messages (bits 0-5 of the command).
enum : uint32_t {
  CR_OP_START = 1,
  CR_OP_HOLD = 2,
  CR_OP_START_UNFILTERED = 3,
  CR_OP_STOP = 4,
  CR_OP_ENABLE = 5,
  CR_OP_DISABLE = 6,
  CR_OP_STC_EVENT = 9,
  CR_OP_SOURCE = 10,
  CR_OP_STC_ERROR = 10,
  CR_OP_CONNECT = 11,
  CR_OP_DISCONNECT = 12,
  CR_OP_PULL_LIMIT = 14,
};

struct ClockRecoveryChannel {
  uint32_t sourceMask;
  uint32_t clockType;
  uint32_t kind;  // 1-4 STC groups, 5 and 6 the audio STCs
  uint32_t unit;
  uint32_t enabled;
  uint32_t algorithm;  // 0, 1, or 7: no filtering
  uint32_t runState;   // 0 stopped, 1 running, 2 held
  uint32_t xclkHz;
  uint32_t synthHz;
  uint32_t synthIncrement;
  uint32_t synthCentre;
  uint32_t pwmValue;
  uint32_t reinit;
  int32_t a1_errors[3];  // algorithm 1: the previous three errors
  int32_t a1_u;          // and its previous u and step
  int32_t a1_s;
  uint32_t pcrHigh, pcrLow;
  uint32_t stcHigh, stcLow;
  uint32_t snapHigh, snapLow;
  int32_t pcrMinusStc;
  int32_t phaseError;
  int32_t phaseErrorChange;
  uint32_t settleCount;
  uint32_t reverseCount;
};
static_assert(sizeof(ClockRecoveryChannel) == 29 * 4);

struct ClockRecoveryInput {
  uint32_t lastPcrBase;
  uint32_t pcrEvents;
  uint32_t discontinuity;
  uint32_t missCount;
  uint32_t lost;
  uint32_t pcrInterval[2];  // 27 MHz, low and high word
};

struct ClockRecoveryLoop {
  uint32_t pllHz;
  uint32_t bigErrorCount;
  uint32_t pllHoldOff;
  uint32_t outOfBandCount;
  uint32_t limitReported;
  uint32_t errorLimitParam;
};

struct ClockRecoveryState {
  ClockRecoveryChannel channel[CR_CHANNELS];
  ClockRecoveryInput input[CR_INPUTS];
  ClockRecoveryLoop loop[2];
};
extern ClockRecoveryState g_clock_recovery;

uint32_t HkiClockRecoveryInit(tag_HKD_DEVICE_INFO* info);
uint32_t HkiParseStcCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void MpIntIsr_TD1(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD2(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD3(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD4(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void MpIntIsr_TD(tag_HKD_DEVICE_INFO* info, uint32_t status, uint32_t input);
void Hki_StcErrExceeded(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void HkiAudioCR_Reset(tag_HKD_DEVICE_INFO* info, uint32_t loop);
void CR_StcGetClkSrc(tag_HKD_DEVICE_INFO* info, uint32_t init);
uint32_t CR_ApproxFract(tag_HKD_DEVICE_INFO* info, uint32_t value, uint32_t* numerator, uint32_t* denominator);
uint32_t CR_Ap2Filter(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t clock_type, uint32_t input);
void CR_SetDigitalPwm(tag_HKD_DEVICE_INFO* info, uint32_t channel);
