// The GUI's event classes and the key table.
#include "tvapp/gui/app/gui_events.h"

#include <iterator>

#include "tvapp/BCM/bcm.h"
#include "tvapp/gui/app/gui_keys.h"

namespace {

using Structures::TMW_VIRTUAL_CHANNEL;

// Builds the class objects behind the GUI's events, each joining a type name, a base class and an
// object size, and turns board key codes into GUI key codes. Events made of plain words use the
// short builder here; those with an embedded channel or pointers bind their own Init, Done or
// Mark. Mark reports the objects an event points to and Done drops those pointers, so both must
// cover the same fields. The key pairs are checked at compile time, then spread into an array
// indexed by board code.
constexpr KitClass event_class(const char* name, uint32_t size, const KitClass* base = &Core::EventClass) {
  return widget_class<KitClass>(name, base, size);
}

// The board code the surf guide's key arrives as: bcm.h gives it no name, as
// no key of the remote or the front panel sends it.
constexpr uint32_t kBoardCodeSurf = 49;

struct KeyPair {
  uint32_t board;  // KOVA_KEY_*
  uint16_t gui;    // gui_keys.h
};

// The board's codes that reach the GUI and the GUI's key code of each.
// clang-format off
constexpr KeyPair kKeyPairs[] = {
    {KOVA_KEY_TV,            kKeyTv},            {KOVA_KEY_PHOTO,        kKeyPhoto},
    {KOVA_KEY_MUSIC,         kKeyMusic},         {KOVA_KEY_PICTURE,      kKeyPicture},
    {KOVA_KEY_VIEW,          kKeyView},          {KOVA_KEY_INPUT,        kKeyInput},
    {KOVA_KEY_DIGIT_0,       kKeyDigit0},        {KOVA_KEY_DIGIT_1,      kKeyDigit1},
    {KOVA_KEY_DIGIT_2,       kKeyDigit2},        {KOVA_KEY_DIGIT_3,      kKeyDigit3},
    {KOVA_KEY_DIGIT_4,       kKeyDigit4},        {KOVA_KEY_DIGIT_5,      kKeyDigit5},
    {KOVA_KEY_DIGIT_6,       kKeyDigit6},        {KOVA_KEY_DIGIT_7,      kKeyDigit7},
    {KOVA_KEY_DIGIT_8,       kKeyDigit8},        {KOVA_KEY_DIGIT_9,      kKeyDigit9},
    {KOVA_KEY_DOT,           kKeyDot},           {KOVA_KEY_ENTER,        kKeyEnter},
    {KOVA_KEY_GUIDE,         kKeyGuide},         {KOVA_KEY_MENU,         kKeyMenu},
    {KOVA_KEY_INFO,          kKeyInfo},          {KOVA_KEY_CLEAR,        kKeyClear},
    {KOVA_KEY_FAV_1,         kKeyFav1},          {KOVA_KEY_FAV_2,        kKeyFav2},
    {KOVA_KEY_FAV_3,         kKeyFav3},          {KOVA_KEY_LAST,         kKeyLast},
    {KOVA_KEY_LEFT,          kKeyLeft},          {KOVA_KEY_RIGHT,        kKeyRight},
    {KOVA_KEY_UP,            kKeyUp},            {KOVA_KEY_DOWN,         kKeyDown},
    {KOVA_KEY_VOLUME_UP,     kKeyVolumeUp},      {KOVA_KEY_VOLUME_DOWN,  kKeyVolumeDown},
    {KOVA_KEY_MUTE,          kKeyMute},          {KOVA_KEY_CHANNEL_UP,   kKeyChannelUp},
    {KOVA_KEY_CHANNEL_DOWN,  kKeyChannelDown},   {KOVA_KEY_FREEZE,       kKeyFreeze},
    {KOVA_KEY_AUDIO,         kKeyAudio},         {KOVA_KEY_CAPTION,      kKeyCaption},
    {KOVA_KEY_SLEEP,         kKeySleep},         {KOVA_KEY_PIP,          kKeyPip},
    {KOVA_KEY_SWAP,          kKeySwap},          {KOVA_KEY_PIP_AUDIO,    kKeyPipAudio},
    {KOVA_KEY_CONNECT,       kKeyConnect},       {kBoardCodeSurf,        kKeySurf},
    {KOVA_KEY_STOP,          kKeyStop},          {KOVA_KEY_PAUSE,        kKeyPause},
    {KOVA_KEY_FORWARD,       kKeyPlay},          {KOVA_KEY_PREV,         kKeyPrev},
    {KOVA_KEY_NEXT,          kKeyNext},          {KOVA_KEY_FAST_BACKWARD, kKeyFastBackward},
    {KOVA_KEY_FAST_FORWARD,  kKeyFastForward},   {KOVA_KEY_SWITCH_CHANGED, kKeySwitchChanged},
};
// clang-format on

// Each board code is listed once, inside the table, and gives a key code of
// its own below kKeyCodesEnd: no two board codes give one key.
constexpr bool pairs_map_each_key_once() {
  for (size_t i = 0; i < std::size(kKeyPairs); ++i) {
    const KeyPair& p = kKeyPairs[i];
    // Key code 0 is refused because the table answers 0 for an unlisted board code, so such a row
    // would look like no key. The board code must fit the 110 entries: 109 passes, 110 fails.
    if (p.board >= kGuiKeyTableEntries || p.gui == 0 || p.gui >= kKeyCodesEnd) return false;
    // Starting at i + 1 compares each two rows once and never a row with itself. With a repeated
    // board code, the later row would silently overwrite the earlier one in the array.
    for (size_t j = i + 1; j < std::size(kKeyPairs); ++j) {
      if (kKeyPairs[j].board == p.board || kKeyPairs[j].gui == p.gui) return false;
    }
  }
  return true;
}
// A row that breaks a rule stops the build, so filling the array needs no checks of its own.
static_assert(pairs_map_each_key_once());

constexpr std::array<uint16_t, kGuiKeyTableEntries> make_key_table() {
  // Starts all entries at 0, the answer for board codes without a row.
  std::array<uint16_t, kGuiKeyTableEntries> t{};
  // The board code is the index; the assertion above bounds it. The surf row, for example, stores
  // 73 at entry 49.
  for (const KeyPair& p : kKeyPairs) t[p.board] = p.gui;
  return t;
}

}  // namespace

namespace Structures {
// The channel record derives from XObjectClass, not from the event class, and binds no slots here:
// its two numbers refer to no other object.
KitClass TMW_VIRTUAL_CHANNELClass =
    widget_class<KitClass>("Structures::TMW_VIRTUAL_CHANNEL", &XObjectClass, sizeof(TMW_VIRTUAL_CHANNEL));
}  // namespace Structures

namespace Events {

// The embedded channel of an acquisition event lives inside the event: it
// is given its class at the event's Init and leaves it at its Done.
void ChannelAcquiredEvent::Init(XObject* self) {
  auto* e = static_cast<ChannelAcquiredEvent*>(self);
  // The channel is part of the event's own memory, not a separately created object, so its class
  // pointer is written by hand. Its numbers, Window and Status are not set here.
  e->Channel.header.cls = &Structures::TMW_VIRTUAL_CHANNELClass;
}
void ChannelAcquiredEvent::Done(XObject* self) {
  static_cast<ChannelAcquiredEvent*>(self)->Channel.header.cls = nullptr;
}

void ChannelScanProgressEvent::Mark(XObject* self) {
  // Walks all 100 slots, not just the first ChannelCount, so a channel stored before the count is
  // raised is marked too. Without the marks the collector could take channels that only this event
  // still refers to.
  for (TMW_VIRTUAL_CHANNEL* c : static_cast<ChannelScanProgressEvent*>(self)->Channels) kit_mark(c);
}
void ChannelScanProgressEvent::Done(XObject* self) {
  auto* e = static_cast<ChannelScanProgressEvent*>(self);
  // The loop variable is a reference to the pointer; with a plain copy the array would keep its
  // old pointers.
  for (TMW_VIRTUAL_CHANNEL*& c : e->Channels) c = nullptr;
  e->ChannelCount = 0;
}

// The string is a separate object held by pointer, so the event has to mark it to keep it alive.
// Done then drops the pointer without freeing the string.
void PostUpdateEvent::Mark(XObject* self) { kit_mark(static_cast<PostUpdateEvent*>(self)->Text); }
void PostUpdateEvent::Done(XObject* self) { static_cast<PostUpdateEvent*>(self)->Text = nullptr; }
void HDMICECEvent::Mark(XObject* self) { kit_mark(static_cast<HDMICECEvent*>(self)->Text); }
void HDMICECEvent::Done(XObject* self) { static_cast<HDMICECEvent*>(self)->Text = nullptr; }

KitClass ChannelScanProgressEventClass = widget_class<KitClass>("Events::ChannelScanProgressEvent", &Core::EventClass,
                                                                sizeof(ChannelScanProgressEvent), [](KitClass& c) {
                                                                  c.Done = ChannelScanProgressEvent::Done;
                                                                  c.Mark = ChannelScanProgressEvent::Mark;
                                                                });
// The struct adds no fields, yet the size comes from its own sizeof, so a field added later is
// counted without touching this line. A pointer to a kit object would also need Mark and Done.
KitClass FullScanCompletedEventClass = event_class("Events::FullScanCompletedEvent", sizeof(FullScanCompletedEvent));
KitClass WakeUpEventClass = event_class("Events::WakeUpEvent", sizeof(WakeUpEvent));
KitClass FullScanAbortedEventClass = event_class("Events::FullScanAbortedEvent", sizeof(FullScanAbortedEvent));
KitClass SingleScanAbortedEventClass = event_class("Events::SingleScanAbortedEvent", sizeof(SingleScanAbortedEvent));
KitClass RatingRegionUpdateEventClass = event_class("Events::RatingRegionUpdateEvent", sizeof(RatingRegionUpdateEvent));
KitClass ChannelAcquiredEventClass = widget_class<KitClass>("Events::ChannelAcquiredEvent", &Core::EventClass,
                                                            sizeof(ChannelAcquiredEvent), [](KitClass& c) {
                                                              // Init and Done are a pair: one sets the embedded
                                                              // channel's class, the other clears it.
                                                              c.Init = ChannelAcquiredEvent::Init;
                                                              c.Done = ChannelAcquiredEvent::Done;
                                                            });
KitClass SourceAcquiredEventClass = event_class("Events::SourceAcquiredEvent", sizeof(SourceAcquiredEvent));
KitClass StandbyEventClass = event_class("Events::StandbyEvent", sizeof(StandbyEvent));
KitClass PostUpdateEventClass =
    widget_class<KitClass>("Events::PostUpdateEvent", &Core::EventClass, sizeof(PostUpdateEvent), [](KitClass& c) {
      c.Done = PostUpdateEvent::Done;
      c.Mark = PostUpdateEvent::Mark;
    });
KitClass ChannelRingFullEventClass = event_class("Events::ChannelRingFullEvent", sizeof(ChannelRingFullEvent));
// The base is passed because this struct extends Core::KeyEvent, not the default Core::Event. The
// qualifier matters: inside this namespace a bare KeyEventClass is the very object being defined.
KitClass KeyEventClass = event_class("Events::KeyEvent", sizeof(KeyEvent), &Core::KeyEventClass);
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
KitClass HDMICECEventClass =
    widget_class<KitClass>("Events::HDMICECEvent", &Core::EventClass, sizeof(HDMICECEvent), [](KitClass& c) {
      c.Done = HDMICECEvent::Done;
      c.Mark = HDMICECEvent::Mark;
    });
KitClass SourceSignalDetectedEventClass =
    event_class("Events::SourceSignalDetectedEvent", sizeof(SourceSignalDetectedEvent));
KitClass Mp3ListFullEventClass = event_class("Events::Mp3ListFullEvent", sizeof(Mp3ListFullEvent));
KitClass FactoryResetEventClass = event_class("Events::FactoryResetEvent", sizeof(FactoryResetEvent));
}  // namespace Events

// Built by a constexpr function from constant data, so the contents are in place before any
// dynamic initialiser runs.
const std::array<uint16_t, kGuiKeyTableEntries> kGuiKeyTable = make_key_table();

// Code 49 gives 73; 110 and above give 0, the same answer as an unlisted code, so callers cannot
// tell the two apart.
uint16_t gui_key_code(uint32_t kova_code) { return kova_code < kGuiKeyTableEntries ? kGuiKeyTable[kova_code] : 0; }
