// The timers' source and channel table on the real middleware after an
// antenna scan of the test stream (the data layer's fixture,
// ../data/channel_scan_fe_testing.h): the board's inputs but the tuner and
// the media sources, then the scanned channels in channel order as dvbinfo
// reads the stream's virtual channel table, each on the tuner's source.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/dialogs/source_channel_popup.h"

namespace {

using guidatatest::Key;

class TimerChoicesOnTheStream : public guidatatest::ScannedStream {};

TEST_F(TimerChoicesOnTheStream, TheScannedChannelsFollowTheInputsInChannelOrder) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  uint32_t sources = 0;
  ASSERT_EQ(TMW_GetNumSources(&sources), 0);
  int32_t tuner = -1;
  std::vector<int32_t> inputs;
  for (uint32_t i = 0; i < sources; ++i) {
    uint32_t type = 0;
    ASSERT_EQ(TMW_GetSourceType(i, &type), 0);
    if (type == 1 && tuner < 0) tuner = static_cast<int32_t>(i);
    if (type != 1 && type != 7 && type != 8) inputs.push_back(static_cast<int32_t>(i));
  }
  ASSERT_GE(tuner, 0);
  auto* table = static_cast<Timers::SourceAndChannel*>(kit_new(&Timers::SourceAndChannelClass, nullptr));
  ASSERT_EQ(kit_add_root(table), 0);
  table->Fill();
  std::vector<int32_t> listed_inputs;
  std::vector<Key> channels;
  for (int32_t i = 0; i < table->Count; ++i) {
    const Timers::SourceChannelData* e = table->Entries[static_cast<size_t>(i)];
    if (e->IsChannel) {
      EXPECT_EQ(e->Source, tuner) << "a channel is on the tuner's source";
      channels.push_back({e->Major, e->Minor});
    } else {
      EXPECT_TRUE(channels.empty()) << "the inputs come first";
      EXPECT_EQ(e->Major, -2);
      EXPECT_EQ(e->Minor, -2);
      listed_inputs.push_back(e->Source);
    }
  }
  EXPECT_EQ(listed_inputs, inputs);
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  EXPECT_EQ(channels, oracle);
  EXPECT_EQ(channels, (std::vector<Key>{{10, 1}, {10, 2}, {10, 3}, {10, 4}}));
  // A second fill walks from the first channel again.
  table->Fill();
  EXPECT_EQ(table->Count, static_cast<int32_t>(inputs.size() + 4));
  kit_remove_root(table);
}

}  // namespace
