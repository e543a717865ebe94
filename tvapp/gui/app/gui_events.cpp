// The GUI's event classes and the key table.
#include "tvapp/gui/app/gui_events.h"

namespace {

using Structures::TMW_VIRTUAL_CHANNEL;

// The embedded channel of an acquisition event lives inside the event: it
// is given its class at the event's Init and leaves it at its Done.
void channel_acquired_init(XObject* self) {
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(self);
  e->Channel.header.cls = &Structures::TMW_VIRTUAL_CHANNELClass;
}
void channel_acquired_done(XObject* self) {
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(self);
  e->Channel.header.cls = nullptr;
}

void scan_progress_mark(XObject* self) {
  for (TMW_VIRTUAL_CHANNEL* c : static_cast<Events::ChannelScanProgressEvent*>(self)->Channels) kit_mark(c);
}
void scan_progress_done(XObject* self) {
  auto* e = static_cast<Events::ChannelScanProgressEvent*>(self);
  for (TMW_VIRTUAL_CHANNEL*& c : e->Channels) c = nullptr;
  e->ChannelCount = 0;
}

void post_update_mark(XObject* self) { kit_mark(static_cast<Events::PostUpdateEvent*>(self)->Text); }
void post_update_done(XObject* self) { static_cast<Events::PostUpdateEvent*>(self)->Text = nullptr; }
void cec_mark(XObject* self) { kit_mark(static_cast<Events::HDMICECEvent*>(self)->Text); }
void cec_done(XObject* self) { static_cast<Events::HDMICECEvent*>(self)->Text = nullptr; }

constexpr KitClass event_class(const char* name, uint32_t size, KitInitFn init = nullptr, KitInitFn done = nullptr,
                               KitMarkFn mark = nullptr, const KitClass* base = &Core::EventClass) {
  return KitClass{name, base, size, init, nullptr, done, mark, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// clang-format off
constexpr std::array<uint16_t, kGuiKeyTableEntries> make_key_table() {
  std::array<uint16_t, kGuiKeyTableEntries> t{};
  const uint16_t pairs[][2] = {
      {2, 63}, {3, 88}, {4, 74}, {5, 38}, {6, 77}, {7, 83},
      {18, 44}, {19, 1}, {20, 66}, {21, 3}, {22, 79}, {23, 45}, {24, 20}, {25, 21}, {26, 22}, {27, 54},
      {28, 6}, {29, 7}, {30, 4}, {31, 5}, {32, 46}, {33, 47}, {34, 84}, {35, 36}, {36, 37}, {37, 89},
      {38, 70}, {39, 76}, {40, 97}, {41, 69}, {42, 87}, {46, 86}, {47, 81}, {49, 73},
      {92, 53}, {93, 51}, {95, 50}, {96, 58}, {97, 59}, {98, 56}, {99, 57}, {106, 90}};
  for (const auto& p : pairs) t[p[0]] = p[1];
  for (uint16_t digit = 0; digit < 10; ++digit) t[8 + digit] = static_cast<uint16_t>(10 + digit);
  return t;
}
// clang-format on

}  // namespace

namespace Structures {
KitClass TMW_VIRTUAL_CHANNELClass = {"Structures::TMW_VIRTUAL_CHANNEL",
                                     &XObjectClass,
                                     sizeof(TMW_VIRTUAL_CHANNEL),
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
}  // namespace Structures

namespace Events {
KitClass ChannelScanProgressEventClass =
    event_class("Events::ChannelScanProgressEvent", sizeof(ChannelScanProgressEvent), nullptr, scan_progress_done,
                scan_progress_mark);
KitClass FullScanCompletedEventClass = event_class("Events::FullScanCompletedEvent", sizeof(FullScanCompletedEvent));
KitClass WakeUpEventClass = event_class("Events::WakeUpEvent", sizeof(WakeUpEvent));
KitClass FullScanAbortedEventClass = event_class("Events::FullScanAbortedEvent", sizeof(FullScanAbortedEvent));
KitClass SingleScanAbortedEventClass = event_class("Events::SingleScanAbortedEvent", sizeof(SingleScanAbortedEvent));
KitClass RatingRegionUpdateEventClass = event_class("Events::RatingRegionUpdateEvent", sizeof(RatingRegionUpdateEvent));
KitClass ChannelAcquiredEventClass = event_class("Events::ChannelAcquiredEvent", sizeof(ChannelAcquiredEvent),
                                                 channel_acquired_init, channel_acquired_done);
KitClass SourceAcquiredEventClass = event_class("Events::SourceAcquiredEvent", sizeof(SourceAcquiredEvent));
KitClass StandbyEventClass = event_class("Events::StandbyEvent", sizeof(StandbyEvent));
KitClass PostUpdateEventClass =
    event_class("Events::PostUpdateEvent", sizeof(PostUpdateEvent), nullptr, post_update_done, post_update_mark);
KitClass ChannelRingFullEventClass = event_class("Events::ChannelRingFullEvent", sizeof(ChannelRingFullEvent));
KitClass KeyEventClass =
    event_class("Events::KeyEvent", sizeof(KeyEvent), nullptr, nullptr, nullptr, &Core::KeyEventClass);
KitClass MediaScanProgressEventClass = event_class("Events::MediaScanProgressEvent", sizeof(MediaScanProgressEvent));
KitClass MediaScanDoneEventClass = event_class("Events::MediaScanDoneEvent", sizeof(MediaScanDoneEvent));
KitClass PhotoListFullEventClass = event_class("Events::PhotoListFullEvent", sizeof(PhotoListFullEvent));
KitClass MediaInsertedEventClass = event_class("Events::MediaInsertedEvent", sizeof(MediaInsertedEvent));
KitClass MediaRemovedEventClass = event_class("Events::MediaRemovedEvent", sizeof(MediaRemovedEvent));
KitClass PhotoRenderedEventClass = event_class("Events::PhotoRenderedEvent", sizeof(PhotoRenderedEvent));
KitClass PhotoUpdateEventClass = event_class("Events::PhotoUpdateEvent", sizeof(PhotoUpdateEvent));
KitClass EmergencyAlertEventClass = event_class("Events::EmergencyAlertEvent", sizeof(EmergencyAlertEvent));
KitClass MultipleMediaDetectedEventClass =
    event_class("Events::MultipleMediaDetectedEvent", sizeof(MultipleMediaDetectedEvent));
KitClass VideoResolutionChangedEventClass =
    event_class("Events::VideoResolutionChangedEvent", sizeof(VideoResolutionChangedEvent));
KitClass MP3PlaybackDoneEventClass = event_class("Events::MP3PlaybackDoneEvent", sizeof(MP3PlaybackDoneEvent));
KitClass MediaPlayDoneEventClass = event_class("Events::MediaPlayDoneEvent", sizeof(MediaPlayDoneEvent));
KitClass HDMICECEventClass = event_class("Events::HDMICECEvent", sizeof(HDMICECEvent), nullptr, cec_done, cec_mark);
KitClass SourceSignalDetectedEventClass =
    event_class("Events::SourceSignalDetectedEvent", sizeof(SourceSignalDetectedEvent));
KitClass Mp3ListFullEventClass = event_class("Events::Mp3ListFullEvent", sizeof(Mp3ListFullEvent));
KitClass FactoryResetEventClass = event_class("Events::FactoryResetEvent", sizeof(FactoryResetEvent));
}  // namespace Events

const std::array<uint16_t, kGuiKeyTableEntries> kGuiKeyTable = make_key_table();

uint16_t gui_key_code(uint32_t kova_code) { return kova_code < kGuiKeyTableEntries ? kGuiKeyTable[kova_code] : 0; }
