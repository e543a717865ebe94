// The stream manager's empty steps for the middleware: each entry records
// its words and answers as scripted, unscripted ones clear their outputs,
// and a scripted audio signal record arrives whole.
#include "tvapp/TMW/AVSM/AVSM.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"

namespace {

using steps_testing::OutField;
using steps_testing::W;

// Calls the stream manager's entries with known arguments and compares what the step journal
// holds, what comes back through the output pointers and what must stay untouched. This struct
// gathers the outputs in one block, so the first test can hand the checker both the single fields
// and the block as a whole. The second test scripts one record and follows it through the entry
// into the caller's memory, clearing the journal before and after so that no script leaks into
// another test.
struct Outs {
  uint32_t coding, mode, third, size;
  void* address;
  AudioSignalInfo audio;
  AvsmVideoProperties video;
};

TEST(AvsmPending, EntriesRecordTheirWordsAndAnswerAsScripted) {
  Outs o{};
  uint32_t values[2] = {0, 1};  // the caller's configuration, never cleared
  const uint32_t avsm = 0x0107;
  // Expected words are written as plain numbers where the call uses named constants, such as 1 and
  // 116 for the S/PDIF row, so a changed constant fails here. W turns a pointer into the word the
  // journal should hold.
  const std::vector<steps_testing::StepCall> calls = {
      STEP_CALL(AVSM_InitMemory(1), "AVSM_InitMemory", 1),
      STEP_CALL(AVSM_SetRateParameter(0x1234), "AVSM_SetRateParameter", 0x1234),
      STEP_CALL(AVSM_Configure(avsm, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_PCM, values),
                "AVSM_Configure", avsm, 1, 116, W(values)),
      STEP_CALL(AVSM_Configure(avsm, AVSM_VIDEOOUTPUT_CONFIGURE, 0x42, nullptr), "AVSM_Configure", avsm, 0, 0x42, 0),
      STEP_CALL(AVSM_SetBtscMode(avsm, AVSM_BTSC_SAP), "AVSM_SetBtscMode", avsm, 4),
      STEP_CALL(AVSM_GetAudioSignalInfo(avsm, &o.audio), "AVSM_GetAudioSignalInfo", avsm, W(&o.audio)),
      STEP_CALL(AVSM_GetAudioStreamStatus(avsm, &o.coding, &o.mode, &o.third), "AVSM_GetAudioStreamStatus", avsm,
                W(&o.coding), W(&o.mode), W(&o.third)),
      STEP_CALL(AVSM_GetVideoProperties(avsm, &o.video), "AVSM_GetVideoProperties", avsm, W(&o.video)),
      STEP_CALL(AVSM_GetVideoMemory(&o.address, &o.size), "AVSM_GetVideoMemory", W(&o.address), W(&o.size)),
  };
  const std::vector<OutField> fields = {
      {&o.coding, 4, 4}, {&o.mode, 4, 4}, {&o.third, 4, 4}, {&o.size, 4, 4}, {&o.address, 4, 4},
      {&o.audio, sizeof o.audio, sizeof o.audio}, {&o.video, sizeof o.video, sizeof o.video}};
  steps_testing::check_calls(calls, fields, &o, sizeof o);
  // The second element starts at 1 because a zero could not show whether the entry had cleared the
  // array.
  EXPECT_EQ(values[1], 1u);
}

TEST(AvsmPending, AScriptedAudioSignalRecordArrivesWhole) {
  steps::clear();
  AudioSignalInfo scripted{};
  scripted.PortId = BCM_I2S_PORT_B;
  scripted.PortMode = 1;
  scripted.SamplingFrequency = 48000;
  scripted.AudioWord4 = 64;
  scripted.AudioWord5 = 1;
  scripted.AnalogAudio = 1;
  scripted.HdmiAudioFlag = 1;
  steps::output("AVSM_GetAudioSignalInfo", 1, &scripted, sizeof scripted);
  AudioSignalInfo got{};
  EXPECT_EQ(AVSM_GetAudioSignalInfo(0x0007, &got), 0);
  // Reading the record back as plain words checks the position of its fields, which a comparison
  // by member name would miss if the layout moved.
  uint32_t words[11];
  std::memcpy(words, &got, sizeof words);
  EXPECT_EQ(words[3], 48000u) << "the sample rate is the fourth word";
  EXPECT_EQ(words[10], 1u) << "the eleventh word";
  EXPECT_EQ(std::memcmp(&got, &scripted, sizeof got), 0);
  steps::clear();
}

}  // namespace
