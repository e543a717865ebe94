// The channel events' test support (channel_events_testing.h).
#include "tvapp/gui/data/channel_events_testing.h"

#include <gtest/gtest.h>

namespace guidatatest {

// Supplies the two ends of a channel event for tests: a view class whose handler notes the status
// of a channel-acquired event, and a builder of scan-progress events. The list is shared by all
// recorders and is not emptied here, so a test that compares it clears it first.
std::vector<uint32_t> g_statuses;

namespace {
int32_t record_status(XObject*, XObject* event) {
  auto* e = kit_as<Events::ChannelAcquiredEvent>(event, Events::ChannelAcquiredEventClass);
  // An event of another class is left unhandled: the answer is 0 and nothing is noted.
  if (!e) return 0;
  EXPECT_EQ(e->Window, 0u);
  g_statuses.push_back(e->Status);
  return 1;
}
KitClass StatusRecorderClass = widget_class<KitClass>("Test::StatusRecorder", &Core::ViewClass, sizeof(Core::View),
                                                      [](KitClass& c) { c.HandleEvent = record_status; });
}  // namespace

Core::View* add_status_recorder(XObject* group) {
  return static_cast<Core::View*>(kit_new(&StatusRecorderClass, group));
}

Events::ChannelScanProgressEvent* scan_event(const std::vector<Key>& keys, uint32_t word0, uint32_t word1,
                                             uint32_t percent) {
  auto* e = static_cast<Events::ChannelScanProgressEvent*>(kit_new(&Events::ChannelScanProgressEventClass, nullptr));
  e->ScanWord0 = word0;
  e->ScanWord1 = word1;
  e->Percent = percent;
  // The event takes at most kScanChannels channels; further keys are dropped, and no keys give a
  // count of 0.
  e->ChannelCount = static_cast<uint32_t>(keys.size() < Events::kScanChannels ? keys.size() : Events::kScanChannels);
  for (uint32_t i = 0; i < e->ChannelCount; ++i) {
    auto* c = static_cast<Structures::TMW_VIRTUAL_CHANNEL*>(kit_new(&Structures::TMW_VIRTUAL_CHANNELClass, nullptr));
    c->Major = keys[i].major;
    c->Minor = keys[i].minor;
    e->Channels[i] = c;
  }
  return e;
}

}  // namespace guidatatest
