// The GUI's event objects: one kit class per middleware event the GUI
// handles (unit `Events`), the channel record they carry, and the key table
// that turns a middleware key code (KOVA_KEY_*) into the kit's key code.
// Every class has Init, ReInit, Done and Mark in the kit's slot order; the
// base is `Core::Event`, for `Events::KeyEvent` `Core::KeyEvent`. Fields are
// 32-bit words unless stated. Only the GUI thread makes, fills and delivers
// them; the kit's collector frees them.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_view.h"

namespace Structures {

// A virtual channel: major and minor number.
struct TMW_VIRTUAL_CHANNEL : XObject {
  int32_t Major;
  int32_t Minor;
};
extern KitClass TMW_VIRTUAL_CHANNELClass;

}  // namespace Structures

namespace Events {

inline constexpr uint32_t kScanChannels = 100;

struct ChannelScanProgressEvent : Core::Event {
  uint32_t ScanWord0;  // payload words 0, 1, 2
  uint32_t ScanWord1;
  uint32_t Percent;
  uint32_t ChannelCount;  // 0 to 100
  Structures::TMW_VIRTUAL_CHANNEL* Channels[kScanChannels];
  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
struct FullScanCompletedEvent : Core::Event {};
struct WakeUpEvent : Core::Event {
  uint32_t Reason;  // 1 power key, 2 on-timer
};
struct FullScanAbortedEvent : Core::Event {};
struct SingleScanAbortedEvent : Core::Event {};
struct RatingRegionUpdateEvent : Core::Event {
  uint32_t Region;
};
struct ChannelAcquiredEvent : Core::Event {
  Structures::TMW_VIRTUAL_CHANNEL Channel;  // embedded: made, released and marked with the event
  uint32_t Window;
  uint32_t Status;  // 0 acquired, else the reason
  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
};
struct SourceAcquiredEvent : Core::Event {
  uint32_t Source;
  uint32_t Window;
  uint32_t Status;  // 0x10 acquired, else 0x10 | the reason
};
struct StandbyEvent : Core::Event {
  uint32_t Reason;
};
struct PostUpdateEvent : Core::Event {
  uint16_t Code;  // 0 at Init
  uint16_t pad;
  Core::String* Text;
  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
struct ChannelRingFullEvent : Core::Event {};
struct KeyEvent : Core::KeyEvent {
  uint32_t Source;  // 0 infrared, 1 front panel
};
struct MediaScanProgressEvent : Core::Event {
  uint32_t FileCount;  // payload words 0, 1, 2
  uint32_t Counter1;
  uint32_t Counter2;
};
struct MediaScanDoneEvent : Core::Event {
  uint32_t Words[2];  // payload words 0, 1
};
struct PhotoListFullEvent : Core::Event {};
struct MediaInsertedEvent : Core::Event {};
struct MediaRemovedEvent : Core::Event {};
struct PhotoRenderedEvent : Core::Event {
  uint32_t Window;
  uint32_t Photo;
  uint32_t Status;  // 0 rendered, else the reason
};
struct PhotoUpdateEvent : Core::Event {
  uint32_t Words[4];  // payload words 0, 1, 3, 2
};
struct EmergencyAlertEvent : Core::Event {
  uint8_t Alert;  // the low byte of payload word 0
  uint8_t pad[3];
};
struct MultipleMediaDetectedEvent : Core::Event {};
struct VideoResolutionChangedEvent : Core::Event {
  uint32_t SourceType;
};
struct MP3PlaybackDoneEvent : Core::Event {
  uint32_t FileId;
};
struct MediaPlayDoneEvent : Core::Event {};
struct HDMICECEvent : Core::Event {
  uint32_t Word;
  Core::String* Text;
  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
struct SourceSignalDetectedEvent : Core::Event {
  uint32_t Word;
};
struct Mp3ListFullEvent : Core::Event {};
struct FactoryResetEvent : Core::Event {};

extern KitClass ChannelScanProgressEventClass;
extern KitClass FullScanCompletedEventClass;
extern KitClass WakeUpEventClass;
extern KitClass FullScanAbortedEventClass;
extern KitClass SingleScanAbortedEventClass;
extern KitClass RatingRegionUpdateEventClass;
extern KitClass ChannelAcquiredEventClass;
extern KitClass SourceAcquiredEventClass;
extern KitClass StandbyEventClass;
extern KitClass PostUpdateEventClass;
extern KitClass ChannelRingFullEventClass;
extern KitClass KeyEventClass;
extern KitClass MediaScanProgressEventClass;
extern KitClass MediaScanDoneEventClass;
extern KitClass PhotoListFullEventClass;
extern KitClass MediaInsertedEventClass;
extern KitClass MediaRemovedEventClass;
extern KitClass PhotoRenderedEventClass;
extern KitClass PhotoUpdateEventClass;
extern KitClass EmergencyAlertEventClass;
extern KitClass MultipleMediaDetectedEventClass;
extern KitClass VideoResolutionChangedEventClass;
extern KitClass MP3PlaybackDoneEventClass;
extern KitClass MediaPlayDoneEventClass;
extern KitClass HDMICECEventClass;
extern KitClass SourceSignalDetectedEventClass;
extern KitClass Mp3ListFullEventClass;
extern KitClass FactoryResetEventClass;

}  // namespace Events

// ---- The key table --------------------------------------------------------------------------

inline constexpr uint32_t kGuiKeyTableEntries = 110;

// The kit's key code (gui_keys.h) of each KOVA_KEY_* code 0 to 109; 0 for a
// code the table does not list.
extern const std::array<uint16_t, kGuiKeyTableEntries> kGuiKeyTable;
// The kit's key code of any code (0 outside the table).
uint16_t gui_key_code(uint32_t kova_code);
