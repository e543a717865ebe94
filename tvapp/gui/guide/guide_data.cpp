// The guide's data layer (guide_data.h).
#include "tvapp/gui/guide/guide_data.h"

#include <cstdio>
#include <cstring>

#include "guide_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/gui_console.h"

namespace Guide {

namespace {

EventInfo* as_event(XObject* self) { return static_cast<EventInfo*>(self); }
DataSource* as_source(XObject* self) { return static_cast<DataSource*>(self); }

}  // namespace

// Drops the references without freeing anything; the objects belong to the kit, which follows them
// through Mark.
void EventInfo::Done(XObject* self) {
  EventInfo* e = as_event(self);
  e->Start = nullptr;
  e->Title = e->Description = nullptr;
}

// A new object field has to be marked here as well as cleared in Done, or the kit would not see
// that it is still in use.
void EventInfo::Mark(XObject* self) {
  EventInfo* e = as_event(self);
  kit_mark(e->Start);
  kit_mark(e->Title);
  kit_mark(e->Description);
}

KitClass EventInfoClass = widget_class<KitClass>("Guide::EventInfo", &XObjectClass, sizeof(EventInfo), [](KitClass& c) {
  c.Done = EventInfo::Done;
  c.Mark = EventInfo::Mark;
});
void ChannelRowCourier::Done(XObject* self) {
  auto* c = static_cast<ChannelRowCourier*>(self);
  c->Title = nullptr;
  c->Start = nullptr;
}

void ChannelRowCourier::Mark(XObject* self) {
  auto* c = static_cast<ChannelRowCourier*>(self);
  kit_mark(c->Title);
  kit_mark(c->Start);
}

KitClass ChannelRowCourierClass =
    widget_class<KitClass>("Guide::ChannelRowCourier", &XObjectClass, sizeof(ChannelRowCourier), [](KitClass& c) {
      c.Done = ChannelRowCourier::Done;
      c.Mark = ChannelRowCourier::Mark;
    });
void InfoRegionCourier::Done(XObject* self) {
  auto* c = static_cast<InfoRegionCourier*>(self);
  c->Video = c->Audio = c->Text = nullptr;
}

void InfoRegionCourier::Mark(XObject* self) {
  auto* c = static_cast<InfoRegionCourier*>(self);
  kit_mark(c->Video);
  kit_mark(c->Audio);
  kit_mark(c->Text);
}

KitClass InfoRegionCourierClass =
    widget_class<KitClass>("Guide::InfoRegionCourier", &XObjectClass, sizeof(InfoRegionCourier), [](KitClass& c) {
      c.Done = InfoRegionCourier::Done;
      c.Mark = InfoRegionCourier::Mark;
    });
void DataSource::Init(XObject* self) {
  DataSource* d = as_source(self);
  d->Count = kInitialCount;
  // One placeholder serves the whole life of the source: DataSource_Load rewrites its fields and
  // DataSource_GetEvent hands out this same object. If it cannot be made, DataSource_Load gives up
  // and returns 0.
  d->Placeholder = static_cast<EventInfo*>(kit_new(&EventInfoClass, nullptr));
  if (d->Placeholder) {
    d->Placeholder->Start = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
    d->Placeholder->Title = d->Placeholder->Description = guide_text(kGuideTexts_NO_INFORMATION);
  }
  // The audio texts must have consecutive ids in the order of the modes, because
  // DataSource_GetAudioLabel indexes by mode.
  for (int32_t i = 0; i < kAudioLabels; ++i) d->AudioLabels[i] = guide_text(kGuideTexts_AUDIO_0 + i);
}

void DataSource::Done(XObject* self) {
  DataSource* d = as_source(self);
  // The event list belongs to the middleware, not to the kit, so it has to be given back
  // explicitly before the source goes.
  DataSource_Release(d);
  d->Channel = nullptr;
  d->Placeholder = nullptr;
  for (Core::String*& s : d->AudioLabels) s = nullptr;
}

void DataSource::Mark(XObject* self) {
  DataSource* d = as_source(self);
  kit_mark(d->Channel);
  kit_mark(d->Placeholder);
  for (Core::String* s : d->AudioLabels) kit_mark(s);
}

KitClass DataSourceClass =
    widget_class<KitClass>("Guide::DataSource", &XObjectClass, sizeof(DataSource), [](KitClass& c) {
      c.Init = DataSource::Init;
      c.Done = DataSource::Done;
      c.Mark = DataSource::Mark;
    });

}  // namespace Guide

using Guide::DataSource;
using Guide::EventInfo;

namespace {

void trace(uint32_t id) { kit_trace(guide_text(id)); }

// Copies the fields without adjusting them, so month and year are taken to count as in struct tm,
// from 0 and from 1900. A null time gives an all-zero result.
struct tm to_tm(const Structures::LocalTime* t) {
  struct tm r{};
  if (!t) return r;
  r.tm_sec = t->Second;
  r.tm_min = t->Minute;
  r.tm_hour = t->Hour;
  r.tm_mday = t->Day;
  r.tm_mon = t->Month;
  r.tm_year = t->Year;
  r.tm_wday = t->WeekDay;
  r.tm_yday = t->YearDay;
  r.tm_isdst = t->Dst;
  return r;
}

Core::String* text_or_none(const char* text) {
  if (!text || !*text) return guide_text(kGuideTexts_NO_INFORMATION);
  return kit_string_c(text);
}

// Null counts as nothing: the other string itself is returned, and two nulls give null.
Core::String* concat(Core::String* a, Core::String* b) {
  if (!a) return b;
  if (!b) return a;
  return kit_string_concat(a, b);
}

// The string without its last n characters.
Core::String* cut(Core::String* s, uint32_t n) {
  // Cutting more than there is gives an empty string instead of letting the unsigned difference
  // wrap.
  const uint32_t length = kit_string_length(s);
  return kit_string(kit_string_chars(s), length > n ? length - n : 0);
}

bool ends_with(const Core::String* s, const Core::String* tail) {
  const uint32_t a = kit_string_length(s), b = kit_string_length(tail);
  // An empty tail is no match, so strip_separator leaves the list alone when the separator text is
  // empty.
  if (b == 0 || a < b) return false;
  for (uint32_t i = 0; i < b; ++i)
    if (kit_string_at(s, a - b + i) != kit_string_at(tail, i)) return false;
  return true;
}

Core::String* append_label(Core::String* list, Core::String* label, Core::String* separator) {
  // The label functions return null for "no label" and their result comes here unchecked, so this
  // relies on kit_string_length giving 0 for null. Skipping such labels keeps two separators from
  // following each other.
  if (kit_string_length(label) == 0) return list;
  return concat(concat(list, label), separator);
}

Core::String* strip_separator(Core::String* list, Core::String* separator) {
  return ends_with(list, separator) ? cut(list, kit_string_length(separator)) : list;
}

// The ratings and the rating text on air, each followed by the separator.
Core::String* append_ratings(Core::String* list, const EventInfo* e, Core::String* separator) {
  // Without an event the rating words are 0, for which both label functions return null. The
  // rating text is that of the current programme, whichever event is passed.
  list = append_label(list, DataSource_GetUSRatingLabel(e ? e->USRating : 0), separator);
  list = append_label(list, DataSource_GetCanadianRatingLabel(e ? e->CanadianRating : 0), separator);
  list = append_label(list, DataSource_GetRatingText(), separator);
  if (gui_debug_mask & 1)
    gui_console("%s%i%i\n", "Guide: ratings ", static_cast<int>(e ? e->USRating : 0),
                static_cast<int>(e ? e->CanadianRating : 0));
  return list;
}

}  // namespace

Core::String* guide_text(uint32_t id) { return kit_text({&kGuideTexts, id}); }

Core::String* guide_clock(int32_t hour, int32_t minute) {
  char h[8], m[8];
  std::snprintf(h, sizeof h, "%02d", static_cast<int>(hour));
  std::snprintf(m, sizeof m, "%02d", static_cast<int>(minute));
  return concat(concat(kit_string_c(h), guide_text(kGuideTexts_TIME_SEPARATOR)), kit_string_c(m));
}

void DataSource_Release(DataSource* self) {
  // Handle 0 stands for "no list", so a second release does nothing.
  if (!self || self->Handle == 0) return;
  TMW_ReleaseEpgEvents(self->Handle);
  self->Handle = 0;
}

int32_t DataSource_SetChannel(DataSource* self, Structures::TMW_VIRTUAL_CHANNEL* channel) {
  if (!self) return 0;
  // Compares the objects, not their numbers: a new object with the same major and minor loads
  // again, while new numbers written into the same object do not.
  if (channel == self->Channel) return self->Count;
  self->Channel = channel;
  return DataSource_Load(self);
}

EventInfo* DataSource_GetEvent(DataSource* self, uint32_t handle, int32_t index) {
  // With PlaceholderFirst set, entry 0 is the placeholder and entry 1 is the middleware's event 0.
  // When the placeholder comes last no flag is needed: the read past the only event fails and
  // returns the placeholder below.
  if (self->PlaceholderFirst) {
    if (index == 0) return self->Placeholder;
    --index;
  }
  auto* start = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  trace(kGuideTexts_TRACE_GET_EVENT);
  TMW_EVENT_INFO record{};
  // A negative index must be caught before the cast, which would turn -1 into a huge event number.
  if (!start || index < 0 || TMW_GetEpgEvent(handle, static_cast<uint32_t>(index), &record) != 0) {
    trace(kGuideTexts_TRACE_EVENT_FAILED);
    return self->Placeholder;
  }
  const struct tm& t = record.StartTime;
  Structures::LocalTime::Set(start, t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday,
                             t.tm_isdst);
  auto* e = static_cast<EventInfo*>(kit_new(&Guide::EventInfoClass, nullptr));
  if (!e) return self->Placeholder;
  e->Start = start;
  // Seconds to whole minutes, the rest dropped: 1799 gives 29.
  e->Duration = static_cast<int32_t>(record.Duration / 60);
  e->Title = text_or_none(record.Title);
  e->Description = text_or_none(record.Description);
  e->USRating = record.Rating1;
  e->CanadianRating = record.Rating2;
  e->Flag = record.HasCaptions != 0 ? 1 : 0;
  trace(kGuideTexts_TRACE_EVENT_DONE);
  return e;
}

EventInfo* DataSource_GetCurrentEvent(DataSource* self) {
  trace(kGuideTexts_TRACE_CURRENT_EVENT);
  if (self->Handle != 0) return DataSource_GetEvent(self, self->Handle, self->Position);
  return self->Placeholder;
}

// Builds a list that is never empty: two or more events are used as they are, one event is joined
// by the placeholder before or after it, and no event leaves the placeholder alone. Returns the
// number of entries. Position is not touched here; it moves through DataSource_Scroll.
int32_t DataSource_Load(DataSource* self) {
  if (!self || !self->Placeholder) return 0;
  auto* now = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  if (!now) return self->Count;
  Structures::LocalTime::Refresh(now);
  // Must be cleared before the read of event 0 further down, which would otherwise return the
  // placeholder left in front by the previous load.
  self->PlaceholderFirst = 0;
  // The old list goes before its handle is overwritten, as nothing else refers to it.
  DataSource_Release(self);
  // The previous count sets the request, with 2 as the limit: 1 asks for one event, 7 for two.
  const uint32_t request = self->Count < 3 ? static_cast<uint32_t>(self->Count) : 2;
  const int32_t major = self->Channel ? self->Channel->Major : 0;
  const int32_t minor = self->Channel ? self->Channel->Minor : 0;
  uint32_t handle = 0;
  if (TMW_GetEpgEvents(major, minor, to_tm(now), request, &handle) != 0) handle = 0;
  self->Handle = handle;
  uint16_t n16 = 0;
  const int32_t n = TMW_GetEpgEventCount(self->Handle, &n16) == 0 ? n16 : 0;
  kit_trace_num(guide_text(kGuideTexts_TRACE_EVENT_COUNT), n);
  if (n >= 2) {
    self->Count = n;
    return n;
  }
  EventInfo* p = self->Placeholder;
  p->Title = p->Description = guide_text(kGuideTexts_NO_INFORMATION);
  // The placeholder stands for what is being shown, so its ratings and caption flag come from the
  // current channel of window 0 instead of the guide entries.
  TMW_CURRENT_CHANNEL_INFO info{};
  if (TMW_GetCurrentChannelInfo(0, &info) == 0) {
    p->USRating = info.rating1;
    p->CanadianRating = info.rating2;
    p->Flag = info.hasCaptions != 0 ? 1 : 0;
  } else {
    p->USRating = p->CanadianRating = 0;
    p->Flag = 0;
  }
  if (n == 0) {
    self->Count = 1;
    // An accepted query can still hold an empty list. Releasing it sets the handle to 0, which
    // makes DataSource_GetCurrentEvent and DataSource_GetCellData use the placeholder without
    // asking the middleware.
    DataSource_Release(self);
    p->Duration = -1;
    return 1;
  }
  self->Count = 2;
  EventInfo* e = DataSource_GetEvent(self, self->Handle, 0);
  if (e == p || !e->Start) {  // the one event cannot be read: it stays a placeholder
    p->Start = now;
    p->Duration = 60;
    return 2;
  }
  // The event has already begun, so the placeholder follows it: at 20:10, an event from 20:00
  // lasting 90 minutes puts the placeholder at 21:30 for 60 minutes.
  if (Structures::LocalTime::DifferenceTo(now, e->Start) >= 0) {
    Structures::LocalTime* end = Structures::LocalTime::Add(e->Start, static_cast<int64_t>(e->Duration) * 60);
    p->Start = end ? end : now;
    p->Duration = 60;
  } else {
    // The event is still to come, so the placeholder fills the time before it: at 20:00 with an
    // event at 20:45, entry 0 is the placeholder from 20:00 for a fixed 30 minutes and entry 1 the
    // event.
    p->Start = now;
    p->Duration = 30;
    self->PlaceholderFirst = 1;
  }
  return 2;
}

// Moves Position and returns how far it went. Mode 0 counts from the start, 1 from the present
// position, 2 from the last entry; any other mode goes to the first entry. With 2 entries at
// position 0, mode 1 and amount 5 end at 1 and return 1.
int32_t DataSource_Scroll(DataSource* self, int32_t amount, int32_t mode) {
  if (!self) return 0;
  const int32_t old = self->Position;
  int32_t p;
  switch (mode) {
    case 0: p = amount; break;
    case 1: p = old + amount; break;
    case 2: p = self->Count - 1 + amount; break;
    default:
      p = self->Count == 0 ? -1 : 0;
      self->Position = p;
      return p - old;
  }
  // The order matters for an empty list: the lower limit gives 0, then the upper one gives -1, the
  // same "no entry" position as in the default case.
  if (p < 0) p = 0;
  if (p > self->Count - 1) p = self->Count - 1;
  self->Position = p;
  return p - old;
}

Guide::ChannelRowCourier* DataSource_GetCellData(DataSource* self, int32_t offset) {
  if (!self) return nullptr;
  const int32_t index = self->Position + offset;
  // Cells outside the list get null, which differs from a cell showing the placeholder.
  if (index < 0 || index > self->Count - 1) return nullptr;
  EventInfo* e = self->Handle != 0 ? DataSource_GetEvent(self, self->Handle, index) : self->Placeholder;
  auto* c = static_cast<Guide::ChannelRowCourier*>(kit_new(&Guide::ChannelRowCourierClass, nullptr));
  if (!c || !e) return c;
  c->Title = e->Title;
  c->Duration = e->Duration;
  // The courier shares the event's start object. DataSource_Load gives the placeholder another
  // object instead of changing this one, so couriers already handed out keep their time.
  c->Start = e->Start;
  return c;
}

Structures::TMW_VIRTUAL_CHANNEL* DataSource_GetCurrentChannel(int32_t window) {
  auto* c = static_cast<Structures::TMW_VIRTUAL_CHANNEL*>(kit_new(&Structures::TMW_VIRTUAL_CHANNELClass, nullptr));
  if (!c) return nullptr;
  CmChannelKey key{};
  // When the call fails the new object is still returned, with its numbers as created; null means
  // only that it could not be made.
  if (TMW_GetCurrentChannel(window, &key) == 0) {
    c->Major = key.major;
    c->Minor = key.minor;
  }
  return c;
}

Structures::ChannelData* DataSource_GetChannelData(const Structures::TMW_VIRTUAL_CHANNEL* channel) {
  if (!channel) return nullptr;
  TMW_CHANNEL_INFO info{};
  if (TMW_GetChannelInfo(channel->Major, channel->Minor, &info) != 0) return nullptr;
  Structures::ChannelData* d = Structures::ChannelData::New(channel->Major, channel->Minor);
  if (!d) return nullptr;
  // The name may fill its array completely, so the last byte is forced to zero before the text is
  // read as a C string.
  info.name[sizeof info.name - 1] = 0;
  d->Name = kit_string_c(info.name);
  d->ScanFlag = static_cast<uint8_t>(info.flag28);
  d->Digital = info.type != 0 ? 1 : 0;
  return d;
}

// ---- Labels -------------------------------------------------------------------------------------------------

Core::String* DataSource_GetUSRatingLabel(uint32_t word) {
  // A word is a whole code (the switch), a film rating from 1 to 8, or an age in the top four bits
  // with content letters below. 0x40110000 is age 4 with L and S, so "TV-14-LS".
  constexpr uint32_t kD = 0x01000000, kL = 0x00100000, kS = 0x00010000, kV = 0x00001000;
  static const char* const kMovies[] = {"NA", "G", "PG", "PG-13", "R", "NC-17", "X", "NR"};
  switch (word) {
    case 0x10000000: return kit_string_c("TV-None");
    case 0x20000000: return kit_string_c("TV-G");
    case 0x00000100: return kit_string_c("TV-Y");
    case 0x00000200: return kit_string_c("TV-Y7");
    case 0x00000210: return kit_string_c("TV-Y7-FV");
    default: break;
  }
  // Film codes start at 1: 4 gives entry 3, "PG-13".
  if (word >= 1 && word <= 8) return kit_string_c(kMovies[word - 1]);
  const uint32_t age = word & 0xF0000000u, flags = word & 0x0FFFFFFFu;
  const char* base = age == 0x30000000u   ? "TV-PG"
                     : age == 0x40000000u ? "TV-14"
                     : age == 0x50000000u ? "TV-MA"
                                          : nullptr;
  // TV-MA takes no D, so 0x51000000 has no label. One unknown bit also rejects the whole word
  // instead of showing part of it.
  const uint32_t allowed = age == 0x50000000u ? (kL | kS | kV) : (kD | kL | kS | kV);
  if (!base || (flags & ~allowed) != 0) return nullptr;
  char label[16];
  int at = std::snprintf(label, sizeof label, "%s", base);
  if (flags) {
    label[at++] = '-';
    if (flags & kD) label[at++] = 'D';
    if (flags & kL) label[at++] = 'L';
    if (flags & kS) label[at++] = 'S';
    if (flags & kV) label[at++] = 'V';
    // The letters overwrite the zero snprintf wrote, so a new one is set. The longest label,
    // "TV-PG-DLSV", needs 11 of the 16 bytes.
    label[at] = 0;
  }
  return kit_string_c(label);
}

Core::String* DataSource_GetCanadianRatingLabel(uint32_t word) {
  static const char* const kEnglish[] = {"English-E",  "English-C",   "English-C8+", "English-G",
                                         "English-PG", "English-14+", "English-18+"};
  static const char* const kFrench[] = {"French-E",       "French-G",       "French-8 Ans+",
                                        "French-13 Ans+", "French-16 Ans+", "French-18 Ans+"};
  if (word >= 0xF0 && word <= 0xF6) return kit_string_c(kEnglish[word - 0xF0]);
  // English codes have F in the high digit, French ones in the low digit: 0xF2 is "English-C8+",
  // 0x2F is entry 2, "French-8 Ans+". The limit 0x5F keeps the index within the six texts.
  if ((word & 0x0F) == 0x0F && word <= 0x5F) return kit_string_c(kFrench[word >> 4]);
  return nullptr;
}

Core::String* DataSource_GetRatingText() {
  TMW_RATING_INFO* rating = nullptr;
  if (TMW_GetCurrentRating(0, &rating) != 0 || !rating) return nullptr;
  Core::String* out = nullptr;
  if (rating->count > 0 && rating->entries) {
    // The 2 is for the colon and the space of each entry; the further byte of the size is for the
    // closing zero.
    constexpr uint32_t kEntryBytes = sizeof(TMW_RATING_ENTRY::dimensionName) + sizeof(TMW_RATING_ENTRY::levelText) + 2;
    const uint32_t size = rating->count * kEntryBytes + 1;
    auto* buffer = static_cast<char*>(VyrCore_MemAlloc(size));
    if (buffer) {
      std::memset(buffer, 0, size);
      uint32_t at = 0;
      for (uint32_t i = 0; i < rating->count; ++i) {
        const TMW_RATING_ENTRY& e = rating->entries[i];
        // The precision limits each read to its field, which may have no closing zero, and so each
        // entry to kEntryBytes. That keeps `at` within the buffer.
        at += static_cast<uint32_t>(std::snprintf(buffer + at, size - at, "%.*s:%.*s ",
                                                  static_cast<int>(sizeof e.dimensionName), e.dimensionName,
                                                  static_cast<int>(sizeof e.levelText), e.levelText));
      }
      if (buffer[0]) out = kit_string_c(buffer);
      VyrCore_MemFree(buffer);
    }
  }
  VyrCore_MemFree(rating);
  return out;
}

Core::String* DataSource_GetVideoFormatLabel(int32_t window) {
  TMW_VIDEO_PROPERTIES p{};
  if (TMW_GetVideoProperties(window, &p) != 0) return nullptr;
  // Heights above 1080 are shown as 1080, so 1088 lines with scan 1 read "HD1080i". HD starts
  // above 480: 480 lines with scan 1 stay "480i".
  const uint32_t h = p.height > 1080 ? 1080 : p.height;
  char label[16];
  std::snprintf(label, sizeof label, "%s%u%s", h > 480 ? "HD" : "", static_cast<unsigned>(h), p.scan == 1 ? "i" : "p");
  return kit_string_c(label);
}

Core::String* DataSource_GetAudioLabel(DataSource* self, int32_t window) {
  TMW_CURRENT_AUDIO_SERVICE_INFO info{};
  int32_t mode = 3;
  const int32_t r = TMW_GetCurrentAudioServiceInfo(window, &info);
  if (r == 0) {
    gui_console("_CurrentAudioServiceInfo.ChannelInfo = %d\n", static_cast<int>(info.ChannelInfo));
    // The service's channel info is shifted by 3 into the label table, while the decode mode of
    // the fallback indexes it directly. If both calls fail, mode 3 remains.
    mode = static_cast<int32_t>(info.ChannelInfo) + 3;
  } else {
    gui_console("TMW_GetCurrentAudioServiceInfo had returned with result code %d\n", static_cast<int>(r));
    gui_console("So, calling TMW_GetAudioDecodeMode...\n");
    uint32_t m = 0;
    if (TMW_GetAudioDecodeMode(window, &m) == 0) {
      mode = static_cast<int32_t>(m);
      gui_console("AudioDecodeMode is %d\n", static_cast<int>(m));
    }
  }
  // Both sources can give a value outside the table; it is traced and replaced by 3 before it is
  // used as an index.
  if (mode < 0 || mode >= Guide::kAudioLabels) {
    kit_trace_num(guide_text(kGuideTexts_TRACE_AUDIO_MODE), mode);
    mode = 3;
  }
  return self ? self->AudioLabels[mode] : guide_text(kGuideTexts_AUDIO_0 + static_cast<uint32_t>(mode));
}

Core::String* DataSource_GuideLabels(EventInfo* selected, uint8_t digital) {
  Core::String* separator = guide_text(kGuideTexts_LABEL_SEPARATOR);
  Core::String* list = kit_string(nullptr, 0);
  // Two characters are taken off the end of the DIGITAL text before the separator is added, so a
  // changed text must still have two to lose.
  if (digital) list = concat(cut(guide_text(kGuideTexts_DIGITAL), 2), separator);
  if (selected && selected->Flag) list = concat(concat(list, guide_text(kGuideTexts_FLAG)), separator);
  list = append_ratings(list, selected, separator);
  return strip_separator(list, separator);
}

// Puts the labels in another order than DataSource_GuideLabels, with digital last, and sets them
// in brackets after the description. A null event has no description but can still show the rating
// text on air.
Core::String* DataSource_InfoText(EventInfo* event, uint8_t digital) {
  Core::String* separator = guide_text(kGuideTexts_LABEL_SEPARATOR);
  Core::String* list = append_ratings(kit_string(nullptr, 0), event, separator);
  if (event && event->Flag) list = concat(concat(list, guide_text(kGuideTexts_FLAG)), separator);
  // Nothing follows the digital text, so the cut shortens that text itself. Without it the list
  // may end in a separator, which the next step removes.
  if (digital) list = cut(concat(list, guide_text(kGuideTexts_DIGITAL)), 2);
  list = strip_separator(list, separator);
  // No brackets are added when there is no label, so the description then stands alone.
  if (kit_string_length(list) > 0)
    list = concat(concat(guide_text(kGuideTexts_OPEN_BRACKET), list), guide_text(kGuideTexts_CLOSE_BRACKET));
  return concat(event ? event->Description : nullptr, list);
}
