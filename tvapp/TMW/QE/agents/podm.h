// The CableCARD manager as this set has it: its operations do nothing and
// answer 0 (a handle stays 0), so no card is ever reported. Each call is
// recorded in the journal of steps, where a test can see it or script an
// answer. The records below are the manager's engine-event payloads, which
// the CableCARD agent reads.
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"

int32_t PODM_Initialize(uint32_t* handle, int32_t instance);
int32_t PODM_Terminate(uint32_t handle);
int32_t PODM_InsertAcknowledge(uint32_t handle);
int32_t PODM_ReportStandbyStatus(uint32_t handle, int32_t standby);
int32_t PODM_SetCurrentProgram(uint32_t handle, CmChannelKey channel, const uint8_t* pmt, uint32_t pmt_size,
                               const uint16_t* pids, uint32_t count);
int32_t PODM_HomingResponse(uint32_t handle, int32_t accepted);
int32_t PODM_URLRequest(uint32_t handle, uint32_t transaction, const char* url);
int32_t PODM_ReportDialogClose(uint32_t handle, uint32_t dialog);
int32_t PODM_GetFDCStatus(uint32_t handle, void* status);
int32_t PODM_ForceTuneAcknowledge(uint32_t handle, int32_t tuned);

// ---- Engine-event payloads of the manager ----------------------------------------------

// 21 Module Inserted: the card's status word and its two identity texts.
struct PodmCardRecord {
  int32_t status;
  const char* text1;
  const char* text2;
};
static_assert(sizeof(PodmCardRecord) == 12);

// 23 Scramble Status: two words handed on and the raw status code.
struct PodmScrambleRecord {
  uint32_t word0;
  uint32_t word1;
  uint32_t code;
};
static_assert(sizeof(PodmScrambleRecord) == 12);

// 26 Application Register.
struct PodmApplicationRecord {
  uint32_t id;
  const char* text1;
  const char* text2;
};
static_assert(sizeof(PodmApplicationRecord) == 12);

// 28 to 32, 35 and 39: the MMI and homing messages (a leading byte, two
// words and a text; each event uses the fields it names).
struct PodmMessageRecord {
  uint8_t byte0;
  uint8_t reserved[3];
  uint32_t word1;
  uint32_t word2;
  const char* text;
};
static_assert(sizeof(PodmMessageRecord) == 16);

// 36 Force Tune To Frequency and 37 Force Tune To Source ID.
struct PodmForceTuneRecord {
  uint32_t frequency;
  int32_t modulation;
  uint16_t source_id;
  uint16_t reserved;
};
static_assert(sizeof(PodmForceTuneRecord) == 12);
