// The tune job over the real front end: a digital channel on physical
// channel 2 whose multiplex (atsc-av-psip.ts, 8-VSB) the chip model's RF
// environment holds at 57 MHz. The test plays the PSIP service.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/BCM/sources/bcm_source_testing.h"
#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// The engine half of the handles used below. The instance posts its events to this engine's queue,
// so the queue must be open before the first tune.
constexpr uint32_t kEngine = 0x000E;

class CmFrontEndTune : public srctest::SourceBoard {
 protected:
  void SetUp() override {
    srctest::SourceBoard::SetUp();
    // A fatal failure in the base set-up does not leave this function by itself, so the check
    // keeps the steps below off a half-built board.
    if (HasFatalFailure()) return;
    const uint32_t handles[2] = {0x000E, 0x010E};
    source_agent_init(handles);
    ASSERT_EQ(Ace_OpenEventQueue(kEngine, nullptr), 0);
    steps::answer("psip_agent_get_handle", 0x0008);
    cm_host_forget();
    cm_register_psip_ops(&kPsipAcquisitionOps);
    ASSERT_EQ(CM_Initialize(0x00010002, 1000, &cm_), 0);
    inst_ = cm_instance(cm_);
  }
  void TearDown() override {
    // inst_ stays null when SetUp stopped early; there is then no instance to terminate, but the
    // queue and the source agent are still torn down.
    if (inst_) {
      EXPECT_EQ(CM_Terminate(cm_), 0);
    }
    cm_host_forget();
    Ace_CloseEventQueue(kEngine);
    source_agent_terminate();
    srctest::SourceBoard::TearDown();
  }
  // The next event of path 0's queue, its payload as words.
  static std::vector<int32_t> next_event(uint32_t* id) {
    std::vector<int32_t> words;
    *id = 0;
    qetest::eventually([&] {
      uint32_t stamp = 0, length = 0;
      void* payload = nullptr;
      // The wait time of 0 makes each try a poll; eventually repeats it until an event arrives or
      // it gives up.
      if (Ace_WaitForEvent(kEngine, &stamp, id, &length, &payload, 0) != 0) return false;
      // length counts bytes, so 20 bytes become five words. The words are copied out before the
      // payload is freed.
      words.assign(static_cast<int32_t*>(payload), static_cast<int32_t*>(payload) + length / 4);
      VyrCore_MemFree(payload);
      return true;
    });
    // Empty, with *id 0, when no event came in time.
    return words;
  }

  uint32_t cm_ = 0;
  CM_INSTANCE* inst_ = nullptr;
};

CM_CHANNEL_DATA digital(uint16_t program) {
  CM_CHANNEL_DATA d{};
  d.flags = CM_FLAG_STATUS | CM_FLAG_PROGRAM_NUMBER;
  d.program_number = program;
  d.status = CM_SERVICE_DIGITAL_TV;
  return d;
}

TEST_F(CmFrontEndTune, TheChannelIsTunedOnTheRfSourceAndConfirmedByTheTable) {
  chip::rf::RfSource s{};
  s.frequency_hz = 57000000;
  s.format = 2;
  std::snprintf(s.ts_file, sizeof s.ts_file, "%s/ts/atsc-av-psip.ts", VYR_DATA_DIR);
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  ASSERT_GE(chip::rf::add_source(s), 0);
  const std::vector<CmChannelKey> keys = {{10, 1}, {10, 2}};
  const std::vector<CM_CHANNEL_DATA> data = {digital(1), digital(2)};
  {
    AceMutexGuard lock(&inst_->map->mutex);
    // Medium 5 doubles as frequency plan 5, so the tune reads its frequency from the entry of
    // physical[] set on the next line.
    inst_->map->medium = 5;
    inst_->map->physical[2] = {4, 255, 0, 0, 57000};
    for (size_t i = 0; i < keys.size(); ++i) {
      // Both channels share physical channel 2, as programs of one multiplex.
      ASSERT_NE(cm_insert_channel(inst_, keys[i].major, keys[i].minor, 2, 0, &data[i], 0), nullptr);
    }
  }
  ASSERT_EQ(CM_SetChannel(cm_, 11, 10, 1), 0);
  uint32_t id = 0;
  // The payload is transaction, major, minor, physical channel and frequency in kHz.
  EXPECT_EQ(next_event(&id), (std::vector<int32_t>{11, 10, 1, 2, 57000})) << lines();
  EXPECT_EQ(id, CM_EVENT_FREQUENCY_SET);
  uint32_t khz = 0, demod = 0;
  fe_GetFrequency(&khz, &demod);
  EXPECT_EQ(khz, 57000u);
  EXPECT_EQ(demod, BCM_DEMOD_8VSB);
  EXPECT_TRUE(qetest::eventually([] { return fe_GetLockStatus() == 1; })) << "the front end locks on the multiplex";
  uint32_t lock_type = 0;
  EXPECT_EQ(BCM_GetLockType(0, &lock_type), 0);
  EXPECT_EQ(lock_type, 2u);
  // The job sets the current channel after it starts the acquisition, so once this call is seen
  // the arguments of the start are settled.
  ASSERT_TRUE(qetest::eventually([] { return steps::count("PSIP_SetCurrentChannel") == 1; }));
  const std::vector<uint32_t> start = qetest::last_words("PSIP_StartAcquisition");
  // The PSIP handle, the constant 1, table selection 1 because the medium is 5, and physical
  // channel 2.
  EXPECT_EQ(start, (std::vector<uint32_t>{0x0008, 1, 1, 2}));
  // The job is now waiting for the table. Delivering both channels and ending the update confirms
  // 10-1, which gives the acquired event with reason 0.
  ASSERT_EQ(cm_add_vct_channels(cm_, 2, 2, 1, keys.data(), data.data()), 0);
  ASSERT_EQ(cm_end_channel_update(cm_), 0);
  EXPECT_EQ(next_event(&id), (std::vector<int32_t>{11, 10, 1, 0}));
  EXPECT_EQ(id, CM_EVENT_CHANNEL_ACQUIRED);
}

}  // namespace
