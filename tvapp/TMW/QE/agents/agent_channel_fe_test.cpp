// A tune from the channel agent to the front end and back through the
// engine: the chip model's RF environment holds atsc-av-psip.ts (8-VSB) at
// 57 MHz, the map holds 10-1 to 10-4 on physical channel 2, the engine's
// workers dispatch the channel map's events, and the test plays the PSIP
// service's confirmation of the channels.
#include <cstdio>
#include <vector>

#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"

namespace {

using chfe::ChannelAgentFrontEnd;
using chfe::digital;
using qetest::eventually;

TEST_F(ChannelAgentFrontEnd, ATuneReachesTheFrontEndAndTheMapsEventsSetConditionOne) {
  ASSERT_GE(chip::rf::add_source(chfe::test_stream()), 0);

  const std::vector<CmChannelKey> keys = {{10, 1}, {10, 2}, {10, 3}, {10, 4}};
  const std::vector<CM_CHANNEL_DATA> data = {digital(1), digital(2), digital(3), digital(4)};
  const uint32_t cm = channel_agent_tuner_handle();
  CM_INSTANCE* inst = cm_instance(cm);
  ASSERT_NE(inst, nullptr);

  tmw_api_lock();
  {
    AceMutexGuard lock(&inst->map->mutex);
    inst->map->medium = 5;
    inst->map->physical[2] = {4, 255, 0, 0, 57000};
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_NE(cm_insert_channel(inst, keys[i].major, keys[i].minor, 2, 0, &data[i], 0), nullptr);
    }
  }
  const InputConfig tuner = qetest::tuner_input();
  source_agent_store_input(0, 0, &tuner);
  source_agent_set_input_path(0, 1);
  ASSERT_EQ(channel_agent_standby(0), 0);
  steps::clear();
  steps::answer("psip_agent_get_handle", 0x0008);
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  const uint32_t id = qe_get_current_transaction_id(0);
  tmw_api_unlock();

  // Event 16 reached the worker: the signal monitor is asked to start.
  ASSERT_TRUE(eventually([] { return steps::count("channel_agent_signal_monitor") >= 1; })) << lines();
  EXPECT_EQ(qetest::last_words("channel_agent_signal_monitor"), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(word() & 0x20000u, 0u) << "not acquired before the table confirms the channel";
  uint32_t khz = 0, demod = 0;
  fe_GetFrequency(&khz, &demod);
  EXPECT_EQ(khz, 57000u);
  EXPECT_EQ(demod, BCM_DEMOD_8VSB);
  EXPECT_TRUE(eventually([] { return fe_GetLockStatus() == 1; })) << "the front end locks on the multiplex";

  ASSERT_TRUE(eventually([] { return steps::count("PSIP_SetCurrentChannel") == 1; }));
  EXPECT_EQ(qetest::last_words("PSIP_SetCurrentChannel"), (std::vector<uint32_t>{0x0008, id, 10, 1}));
  ASSERT_EQ(cm_add_vct_channels(cm, 2, 4, 1, keys.data(), data.data()), 0);
  ASSERT_EQ(cm_end_channel_update(cm), 0);

  // Event 11 {id, 10, 1, 0} reached the worker: condition 1 known and set.
  EXPECT_TRUE(eventually([] { return (word() & 0x20002u) == 0x20002u; })) << std::hex << word();
  tmw_api_lock();
  EXPECT_EQ(channel_agent_instance_record(0)->lastChannel.major, 10);
  EXPECT_EQ(channel_agent_instance_record(0)->lastChannel.minor, 1);
  tmw_api_unlock();
}
}  // namespace
