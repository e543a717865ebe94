// The dispatcher: every GUI message becomes one event object, filled from
// its payload and delivered to the root unless the set is asleep; keys go
// through the key table, the factory command to the middleware.
//
// A payload shorter than the words an event's object is filled from is
// refused with a log line (bit 0) and nothing of it is read.
#include "tvapp/gui/app/gui_dispatch.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/gui_console.h"

// Each message is handled in one call: the size its event needs is worked out, a short payload is
// refused, and a switch on the event id fills an event object from the payload's words. Most
// objects then pass through one delivery function, which drops them while the awake flag is not 1.
// Standby and wake-up change that flag themselves, so their order around the delivery matters.
// Keys take a path of their own, which can also clear the run flag, and the factory command makes
// no object at all.
volatile uint32_t gui_awake = 1;
volatile uint32_t gui_running = 0;

namespace {

constexpr uint32_t kTraceBit = 4;
constexpr uint32_t kErrorBit = 1;
constexpr uint32_t kSourcePhotos = 7;
constexpr uint32_t kSourceMusic = 8;
constexpr uint32_t kWakeUpSettleMs = 20;

// Reads the 32-bit word at the given index, not byte offset. The copy works at an address that is
// not word-aligned. There is no bounds check here: an index is valid only because
// gui_payload_needed covered it first, so a new word read in a case needs its size raised there
// too.
uint32_t word(const void* params, uint32_t index) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(params) + 4 * index, 4);
  return w;
}

// Callers pass the name without its TMW_EVENT_ prefix, which the format adds.
void trace(const char* name) {
  if (gui_debug_mask & kTraceBit) gui_console("(APP:ew_tmwEventCallback: TMW_EVENT_%s\n)\n", name);
}

// The cast is not checked: T must be the type that cls describes. The result can be null, so
// callers test it before they fill a field.
template <typename T>
T* make(KitClass& cls) {
  return static_cast<T*>(kit_new(&cls, nullptr));
}

// Makes an object without fields of its own and delivers it.
void deliver_plain(KitClass& cls) {
  if (XObject* e = kit_new(&cls, nullptr)) ew_deliver_event(e);
}

// Serves events 6 and 10. Word 7 is the channel count, and from word 9 on each channel takes two
// words, major then minor: channel i = 2 sits in words 13 and 14.
void scan_progress(const void* p) {
  const uint32_t count = word(p, 7);
  if (gui_debug_mask & kTraceBit) gui_console("(APP:Channel[%2lu:] )\n", static_cast<unsigned long>(word(p, 0)));
  auto* e = make<Events::ChannelScanProgressEvent>(Events::ChannelScanProgressEventClass);
  if (!e) return;
  e->ScanWord0 = word(p, 0);
  e->ScanWord1 = word(p, 1);
  e->Percent = word(p, 2);
  // Without channels the object still goes out, so the percentage reaches the root. Word 9 must
  // not be read here, as the payload may end with the header.
  if (count == 0) {
    if (gui_debug_mask & kTraceBit) gui_console("(APP:: No lock\n)\n");
    e->ChannelCount = 0;
  } else {
    if (gui_debug_mask & kTraceBit) {
      gui_console("(APP: %d   NumChannels =%ld \n)\n", static_cast<int>(word(p, 9)), static_cast<long>(count));
    }
    // The count is clamped to the size of the Channels array: a record naming 150 channels gives
    // 100. The entries beyond are ignored.
    e->ChannelCount = count < Events::kScanChannels ? count : Events::kScanChannels;
    for (uint32_t i = 0; i < e->ChannelCount; ++i) {
      const int32_t major = static_cast<int32_t>(word(p, 9 + 2 * i));
      const int32_t minor = static_cast<int32_t>(word(p, 10 + 2 * i));
      if (gui_debug_mask & kTraceBit) gui_console("(APP:%d Channel %d.%d\n)\n", static_cast<int>(i + 1), major, minor);
      auto* c = make<Structures::TMW_VIRTUAL_CHANNEL>(Structures::TMW_VIRTUAL_CHANNELClass);
      // If a channel object cannot be made, its slot is set to null and still counted, so a reader
      // of Channels has to allow for null entries below ChannelCount.
      if (c) {
        c->Major = major;
        c->Minor = minor;
      }
      e->Channels[i] = c;
      if (gui_debug_mask & kTraceBit) {
        gui_console("(APP:%d post Channel %d.%d\n)\n", static_cast<int>(i + 1), major, minor);
      }
    }
  }
  ew_deliver_event(e);
}

void key(const void* p) {
  const uint32_t source = word(p, 0);
  const uint32_t code = word(p, 1);
  if (gui_debug_mask & kTraceBit) {
    gui_console("(APP:ew_tmwEventCallback: Key[%s]: %ld\n)\n", source == 1 ? "FP" : "IR", static_cast<long>(code));
  }
  auto* k = make<Events::KeyEvent>(Events::KeyEventClass);
  if (k) {
    k->Source = source;
    k->Code = gui_key_code(code);
    k->Down = 1;
  }
  // Both start at 0, which is neither photos nor music, so a media key is dropped if the calls
  // leave them unset.
  int32_t current = 0;
  uint32_t type = 0;
  TMW_GetCurrentSource(0, &current);
  TMW_GetSourceType(static_cast<uint32_t>(current), &type);
  // The second half is a range over the key codes and depends on their numbering: a code placed
  // between KOVA_KEY_FORWARD and KOVA_KEY_FAST_FORWARD becomes a media key too.
  const bool media_key =
      code == KOVA_KEY_STOP || code == KOVA_KEY_PAUSE || (code >= KOVA_KEY_FORWARD && code <= KOVA_KEY_FAST_FORWARD);
  // The switch key calls the root directly instead of delivering the key object, so it acts while
  // the set is asleep as well.
  if (code == KOVA_KEY_SWITCH_CHANGED) {
    MainApp::Root::OnSwitchChanged();
  } else if (!media_key || type == kSourcePhotos || type == kSourceMusic) {
    if (k) ew_deliver_event(k);
  }
  // This stands after the delivery and outside the gate: the root sees the key first, and the loop
  // ends even when the key itself was dropped.
  if (code == KOVA_KEY_QUIT) gui_running = 0;
}

}  // namespace

// Must match the words each case of the dispatcher reads. Event 17 reads words 0 to 2 and needs 12
// bytes, while 18 also reads a status in word 3 and needs 16. An event that returns 0 is accepted
// with a null payload.
uint32_t gui_payload_needed(uint32_t event, uint32_t size, const void* params) {
  switch (event) {
    case 1: return 8;
    case 2:
    case 3:
    case 20:
    case 21:
    case 23:
    case 53: return 4;
    case 4:
    case 43:
    case 47: return 8;
    case 5:
    case 17:
    case 42:
    case 46: return 12;
    case 18:
    case 52: return 16;
    case 6:
    case 10: {
      // The count lies inside the header, so it is read only once the header is known to be there.
      // Returning the header's size for a shorter or null payload makes the caller refuse it.
      if (size < kScanHeaderBytes || params == nullptr) return kScanHeaderBytes;
      const uint32_t count = word(params, 7);
      // Three channels need 36 + 8 * 3 = 60 bytes. A count of 150 asks for the 100 entries carried
      // and no more.
      return kScanHeaderBytes + 8 * (count < kScanChannelsCarried ? count : kScanChannelsCarried);
    }
    case 58: return sizeof(BcmFactoryCommand);
    default: return 0;
  }
}

// An object that arrives while the set is asleep, or before there is a root, is dropped and not
// kept for later.
void ew_deliver_event(XObject* event) {
  if (gui_awake != 1 || event == nullptr) return;
  Core::Root* root = kit_root();
  if (root == nullptr) return;
  // A root class with its own DispatchEvent takes the event; otherwise the kit's general dispatch
  // does.
  if (auto dispatch = root->header.cls->DispatchEvent) {
    dispatch(root, event);
  } else {
    kit_dispatch(event);
  }
}

void ew_tmwEventCallback(uint32_t, uint32_t event, uint32_t size, const void* params) {
  const uint32_t needed = gui_payload_needed(event, size, params);
  // The test comes before every side effect, so a refused wake-up or standby leaves the gate as it
  // was.
  if (needed != 0 && (params == nullptr || size < needed)) {
    if (gui_debug_mask & kErrorBit) {
      gui_console("(APP:ew_tmwEventCallback: Event = %d short payload of %d bytes refused\n)\n",
                  static_cast<int>(event), static_cast<int>(size));
    }
    return;
  }
  const void* p = params;
  switch (event) {
    case 1: key(p); return;
    case 2: {
      trace("PARAMS_WAKEUP");
      // The gate opens before the delivery, or the wake-up event itself would be dropped.
      gui_awake = 1;
      if (auto* e = make<Events::WakeUpEvent>(Events::WakeUpEventClass)) {
        e->Reason = word(p, 0);
        ew_deliver_event(e);
      }
      // The pause blocks the calling thread for 20 ms. It and the front key call happen even if no
      // event object could be made.
      VyrCore_Sleep(kWakeUpSettleMs);
      TMW_EnableFrontKey();
      return;
    }
    case 3: {
      trace("PARAMS_STANDBY");
      if (auto* e = make<Events::StandbyEvent>(Events::StandbyEventClass)) {
        e->Reason = word(p, 0);
        ew_deliver_event(e);
      }
      // The gate closes only after the delivery, so the root still gets the standby event.
      gui_awake = 0;
      return;
    }
    case 4:
    case 5: {
      trace(event == 4 ? "SOURCE_ACQUIRED" : "SOURCE_NOT_ACQUIRED");
      if (auto* e = make<Events::SourceAcquiredEvent>(Events::SourceAcquiredEventClass)) {
        e->Window = word(p, 0);
        e->Source = word(p, 1);
        // Event 4 carries no status word, so word 2 is read for event 5 only: a word of 2 gives
        // 0x10 | 2 = 0x12.
        e->Status = event == 4 ? 0x10 : 0x10 | word(p, 2);
        ew_deliver_event(e);
      }
      return;
    }
    case 6:
    case 10:
      trace(event == 6 ? "FULL_CHANNEL_SCAN_PROGRESS" : "SINGLE_CHANNEL_SCAN_COMPLETED");
      scan_progress(p);
      return;
    case 7: trace("FULL_CHANNEL_SCAN_COMPLETED"); return deliver_plain(Events::FullScanCompletedEventClass);
    case 8: trace("FULL_CHANNEL_SCAN_ABORTED"); return deliver_plain(Events::FullScanAbortedEventClass);
    case 11: trace("SINGLE_CHANNEL_SCAN_ABORTED"); return deliver_plain(Events::SingleScanAbortedEventClass);
    case 17:
    case 18: {
      trace(event == 17 ? "CHANNEL_ACQUIRED" : "CHANNEL_NOT_ACQUIRED");
      if (auto* e = make<Events::ChannelAcquiredEvent>(Events::ChannelAcquiredEventClass)) {
        e->Window = word(p, 0);
        e->Channel.Major = static_cast<int32_t>(word(p, 1));
        e->Channel.Minor = static_cast<int32_t>(word(p, 2));
        // A status of 0 means the channel was acquired; event 17 has no word 3 to read.
        e->Status = event == 17 ? 0 : word(p, 3);
        ew_deliver_event(e);
      }
      return;
    }
    case 19: trace("CHANNEL_MAP_FULL"); return deliver_plain(Events::ChannelRingFullEventClass);
    case 20: {
      // The refresh runs before the alert is delivered, and also while the set is asleep.
      PMCM_Refresh();
      if (auto* e = make<Events::EmergencyAlertEvent>(Events::EmergencyAlertEventClass)) {
        // Only the low byte is kept: 0x1234 becomes 0x34.
        e->Alert = static_cast<uint8_t>(word(p, 0));
        ew_deliver_event(e);
      }
      return;
    }
    case 21: {
      trace("RATING_REGION_UPDATED");
      if (auto* e = make<Events::RatingRegionUpdateEvent>(Events::RatingRegionUpdateEventClass)) {
        e->Region = word(p, 0);
        ew_deliver_event(e);
      }
      return;
    }
    case 23: {
      trace("VIDEO_RESOLUTION_CHANGED");
      if (auto* e = make<Events::VideoResolutionChangedEvent>(Events::VideoResolutionChangedEventClass)) {
        e->SourceType = word(p, 0);
        ew_deliver_event(e);
      }
      return;
    }
    case 38: trace("MEDIA_INSERTED"); return deliver_plain(Events::MediaInsertedEventClass);
    case 39: trace("MEDIA_REMOVED"); return deliver_plain(Events::MediaRemovedEventClass);
    case 41: trace("MULTIPLE_MEDIA_DETECTED"); return deliver_plain(Events::MultipleMediaDetectedEventClass);
    case 42:
    case 43: {
      trace(event == 42 ? "PHOTO_NOT_RENDERED" : "PHOTO_RENDERED");
      if (auto* e = make<Events::PhotoRenderedEvent>(Events::PhotoRenderedEventClass)) {
        e->Window = word(p, 0);
        e->Photo = word(p, 1);
        // As with the channels, the success event is one word shorter and its status is 0.
        e->Status = event == 43 ? 0 : word(p, 2);
        ew_deliver_event(e);
      }
      return;
    }
    case 46: {
      trace("MEDIA_SCAN_PROGRESS");
      if (auto* e = make<Events::MediaScanProgressEvent>(Events::MediaScanProgressEventClass)) {
        e->FileCount = word(p, 0);
        e->Counter1 = word(p, 1);
        e->Counter2 = word(p, 2);
        ew_deliver_event(e);
      }
      return;
    }
    case 47: {
      trace("MEDIA_SCAN_DONE");
      if (auto* e = make<Events::MediaScanDoneEvent>(Events::MediaScanDoneEventClass)) {
        e->Words[0] = word(p, 0);
        e->Words[1] = word(p, 1);
        ew_deliver_event(e);
      }
      return;
    }
    case 48: trace("MEDIA_SCAN_FAILED"); return;
    case 49: trace("PHOTO_LIST_FULL"); return deliver_plain(Events::PhotoListFullEventClass);
    case 50: trace("MP3_LIST_FULL"); return deliver_plain(Events::Mp3ListFullEventClass);
    case 52: {
      trace("PHOTO_UPDATE");
      if (auto* e = make<Events::PhotoUpdateEvent>(Events::PhotoUpdateEventClass)) {
        e->Words[0] = word(p, 0);
        e->Words[1] = word(p, 1);
        // The last two words change places: a payload of 1, 2, 3, 4 is stored as 1, 2, 4, 3.
        e->Words[2] = word(p, 3);
        e->Words[3] = word(p, 2);
        ew_deliver_event(e);
      }
      return;
    }
    case 53: {
      trace("MP3_PLAYBACK_DONE");
      if (auto* e = make<Events::MP3PlaybackDoneEvent>(Events::MP3PlaybackDoneEventClass)) {
        e->FileId = word(p, 0);
        ew_deliver_event(e);
      }
      return;
    }
    case 58: {
      // The middleware writes its result into the record: a copy of the
      // message's, which stays the caller's.
      BcmFactoryCommand command;
      std::memcpy(&command, p, sizeof command);
      TMW_ProcessFactoryCommand(size, &command);
      return;
    }
    case 62:
      // Printed without a look at the debug mask.
      gui_console("ew_tmwEventCallback:TMW_EVENT_FACTORY_RESET\n");
      deliver_plain(Events::FactoryResetEventClass);
      return;
    default:
      if (gui_debug_mask & kTraceBit) {
        gui_console("(APP:ew_tmwEventCallback: 0x%08X unhandled\n)\n", static_cast<unsigned>(event));
      }
      return;
  }
}
