// A tune from the channel agent to the front end and back through the
// engine: the chip model's RF environment holds atsc-av-psip.ts (8-VSB) at
// 57 MHz, the map holds 10-1 to 10-4 on physical channel 2, the engine's
// workers dispatch the channel map's events, and the test plays the PSIP
// service's confirmation of the channels.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/chip/models/frontend/rf_model.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/TMW/ace/ace_crc.h"
#include "tvapp/TMW/ace/ace_nvm.h"

// Each flush to flash of the middleware's settings file, of the channel
// maps' file and of the rating table's file (their copies written aside)
// counted, with whether another thread held the API mutex meanwhile.
namespace {
std::atomic<int> g_settings_flushes{0};
std::atomic<int> g_map_flushes{0};
std::atomic<int> g_rating_flushes{0};
std::atomic<int> g_flushes_under_api_mutex{0};
}  // namespace

VYR_STANDIN_NS(bfs, int, fsync, (int fd)) {
  char link[64];
  char target[PATH_MAX] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  const bool settings = n > 0 && std::strstr(target, "/TMW_NVRAM.dat");
  const bool maps = n > 0 && std::strstr(target, "/CM_NVRAM.dat");
  const bool ratings = n > 0 && std::strstr(target, "/RRT_US_NVRAM.dat");
  if (settings || maps || ratings) {
    bool free = false;
    std::thread other([&] {
      free = Ace_TryLockMutex(tmw_api_mutex()) == 0;
      if (free) tmw_api_unlock();
    });
    other.join();
    ++(settings ? g_settings_flushes : maps ? g_map_flushes : g_rating_flushes);
    if (!free) ++g_flushes_under_api_mutex;
  }
  return VYR_REAL(fsync)(fd);
}

namespace {

using chfe::ChannelAgentFrontEnd;
using chfe::digital;
using qetest::eventually;

// The map's channels on physical channel 2 (57 MHz, 8-VSB) and the main
// path on the tuner, standing by (the API mutex held).
void channels_on_physical_two(CM_INSTANCE* inst, const std::vector<CmChannelKey>& keys,
                              const std::vector<CM_CHANNEL_DATA>& data) {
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
}

TEST_F(ChannelAgentFrontEnd, ATuneReachesTheFrontEndAndTheMapsEventsSetConditionOne) {
  ASSERT_GE(chip::rf::add_source(chfe::test_stream()), 0);

  const std::vector<CmChannelKey> keys = {{10, 1}, {10, 2}, {10, 3}, {10, 4}};
  const std::vector<CM_CHANNEL_DATA> data = {digital(1), digital(2), digital(3), digital(4)};
  const uint32_t cm = channel_agent_tuner_handle();
  CM_INSTANCE* inst = cm_instance(cm);
  ASSERT_NE(inst, nullptr);

  tmw_api_lock();
  ASSERT_NO_FATAL_FAILURE(channels_on_physical_two(inst, keys, data));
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

// A tune saves the current channel in the middleware's settings file and
// flushes it to flash, with the API mutex free: every key's dispatch waits
// for that mutex. Under the mutex the file still holds the old channel; as
// the tune's caller lets the mutex go, the file holds the new one. A
// channel map's edit under the mutex flushes the maps' file the same way.
TEST_F(ChannelAgentFrontEnd, ATunesSettingsFlushLeavesTheApiMutexFree) {
  const std::vector<CmChannelKey> keys = {{10, 1}, {10, 2}};
  const std::vector<CM_CHANNEL_DATA> data = {digital(1), digital(2)};
  CM_INSTANCE* inst = cm_instance(channel_agent_tuner_handle());
  ASSERT_NE(inst, nullptr);
  char host[PATH_MAX];
  ASSERT_EQ(bfs::resolve("/mnt/nvram/TMW_NVRAM.dat", host, sizeof host), 0);
  auto file = [&] {
    std::ifstream in(host, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };

  tmw_api_lock();
  ASSERT_NO_FATAL_FAILURE(channels_on_physical_two(inst, keys, data));
  tmw_api_unlock();
  const std::vector<char> before = file();
  g_settings_flushes = 0;
  g_flushes_under_api_mutex = 0;

  tmw_api_lock();
  tmw_api_lock();  // held twice, as an API entry called under a key's dispatch holds it
  steps::answer("psip_agent_get_handle", 0x0008);
  ASSERT_EQ(channel_agent_tune(0, 10, 2, 0, 0), 0);
  tmw_api_unlock();
  EXPECT_EQ(g_settings_flushes.load(), 0) << "no flush while the mutex is held";
  EXPECT_EQ(file(), before);
  tmw_api_unlock();

  EXPECT_GE(g_settings_flushes.load(), 1) << "the flush, once the mutex is free";
  EXPECT_EQ(g_flushes_under_api_mutex.load(), 0);
  const std::vector<char> after = file();
  EXPECT_NE(after, before) << "the current channel on flash";
  // The file holds the current channels the store holds (item 58, just after the 4-byte item 57 at 492).
  std::vector<char> current(kNvsItemSizes[58]);
  tmw_api_lock();
  nvs_agent_get_item(0x000E, 58, current.data());
  tmw_api_unlock();
  ASSERT_GE(after.size(), 496 + current.size());
  EXPECT_EQ(std::vector<char>(after.begin() + 496, after.begin() + 496 + static_cast<long>(current.size())), current);
  EXPECT_NE(std::vector<char>(before.begin() + 496, before.begin() + 496 + static_cast<long>(current.size())), current);

  g_map_flushes = 0;
  tmw_api_lock();
  ASSERT_EQ(CM_SetVirtualChannelActive(channel_agent_tuner_handle(), 10, 1, 0), 0);
  EXPECT_EQ(g_map_flushes.load(), 0) << "no flush while the mutex is held";
  tmw_api_unlock();
  EXPECT_GE(g_map_flushes.load(), 1) << "the flush, once the mutex is free";
  EXPECT_EQ(g_flushes_under_api_mutex.load(), 0);

  // The settings file cut to a length under the mutex (a write pending, its
  // size asked, then the cut): the file keeps its length until the mutex is
  // free.
  const uint32_t cut = static_cast<uint32_t>(after.size() / 2);
  g_settings_flushes = 0;
  tmw_api_lock();
  ASSERT_EQ(Ace_NvmWriteBuffer(0, &after[0], 1), 0);
  ASSERT_EQ(Ace_NvmCut(cut), 0);
  ASSERT_EQ(Ace_NvmFlush(), 0);
  EXPECT_EQ(g_settings_flushes.load(), 0) << "no flush while the mutex is held";
  EXPECT_EQ(file(), after);
  tmw_api_unlock();
  EXPECT_GE(g_settings_flushes.load(), 1) << "the flush, once the mutex is free";
  EXPECT_EQ(g_flushes_under_api_mutex.load(), 0);
  EXPECT_EQ(file(), std::vector<char>(after.begin(), after.begin() + cut));
}

// A region table the PSIP engine delivers under the API mutex is written to
// its file and flushed once the mutex is let go: {length, CRC-16, image}.
TEST_F(ChannelAgentFrontEnd, ARatingTablesFlushLeavesTheApiMutexFree) {
  char host[PATH_MAX];
  ASSERT_EQ(bfs::resolve("/mnt/nvram/RRT_US_NVRAM.dat", host, sizeof host), 0);
  auto file = [&] {
    std::ifstream in(host, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  ratingstest::Image image(2048);
  image.build("U.S. (50 states + possessions)", ratingstest::kRegionFive);
  const std::vector<uint8_t> before = file();
  g_rating_flushes = 0;
  g_flushes_under_api_mutex = 0;

  tmw_api_lock();
  psip_agent_rrt_updated(0, image.used(), image.data());
  EXPECT_EQ(g_rating_flushes.load(), 0) << "no flush while the mutex is held";
  EXPECT_EQ(file(), before);
  tmw_api_unlock();

  EXPECT_GE(g_rating_flushes.load(), 1) << "the flush, once the mutex is free";
  EXPECT_EQ(g_flushes_under_api_mutex.load(), 0);
  const std::vector<uint8_t> now = file();
  ASSERT_EQ(now.size(), 8u + image.used());
  uint32_t head[2] = {};
  std::memcpy(head, now.data(), sizeof head);
  EXPECT_EQ(head[0], image.used());
  EXPECT_EQ(head[1], Ace_Crc16(now.data() + 8, image.used()));
  tmw_api_lock();
  psip_agent_clear_rrt();
  tmw_api_unlock();
}
}  // namespace
