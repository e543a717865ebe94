// The GUI's table of channels (channel_table.h).
#include "tvapp/gui/data/channel_table.h"

#include "gui_data_texts.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/data/gui_data.h"

using Structures::ChannelData;
using Structures::TMW_Channels;

namespace {

// Turns scan events and walks over the middleware's channel map into garbage-collected records in
// a fixed array. A scan load merges its channels into what the table holds by sort key, while the
// two walks drop the old records first and append in the order the middleware answers. The walks
// leave SortKey unwritten, so the ordering of a scan load relies on records that scan loads put
// there. Records stay alive through the table's Mark, and dropping a pointer is all it takes to
// let one go.
Core::String* no_channel_name() {
  const KitLangText name{{gui_data_text(kGuiDataTexts_NO_CHANNEL_0), gui_data_text(kGuiDataTexts_NO_CHANNEL_1),
                          gui_data_text(kGuiDataTexts_NO_CHANNEL_2)}};
  return kit_lang_text(name);
}

// The walk position of the channel-map load (one load at a time).
CmChannelKey g_map_walk{-1, -1};

// The sum is done unsigned so that no number overflows a signed integer. 2.3 gives 131,075, and
// the one-part 6 (minor -2) gives 393,214, just before 6.0 at 393,216.
int32_t sort_key(int32_t major, int32_t minor) {
  return static_cast<int32_t>(static_cast<uint32_t>(major) * 65536u + static_cast<uint32_t>(minor));
}

// The channel map's analogue channels carry a one-part number (minor -2);
// a minor of 0 is analogue too.
uint8_t is_digital(int32_t minor) { return minor != 0 && minor != -2 ? 1 : 0; }

}  // namespace

namespace Structures {
KitClass ChannelDataClass =
    widget_class<KitClass>("Structures::ChannelData", &XObjectClass, sizeof(ChannelData), [](KitClass& c) {
      c.Init = ChannelData::Init;
      c.Done = ChannelData::Done;
      c.Mark = ChannelData::Mark;
    });
KitClass TMW_ChannelsClass =
    widget_class<KitClass>("Structures::TMW_Channels", &XObjectClass, sizeof(TMW_Channels), [](KitClass& c) {
      c.Init = TMW_Channels::Init;
      c.ReInit = TMW_Channels::ReInit;
      c.Done = TMW_Channels::Done;
      c.Mark = TMW_Channels::Mark;
    });
}  // namespace Structures

// The default name matters to scan loads, which leave Name alone until some channel of the event
// has had its information read.
void ChannelData::Init(XObject* self) {
  auto* d = static_cast<ChannelData*>(self);
  d->ScanWord0 = 0;
  d->Name = kit_text(gui_data_text(kGuiDataTexts_DEFAULT_CHANNEL_NAME));
}
void ChannelData::Done(XObject* self) { static_cast<ChannelData*>(self)->Name = nullptr; }
void ChannelData::Mark(XObject* self) { kit_mark(static_cast<ChannelData*>(self)->Name); }

// The embedded record does not come from kit_new, so ChannelData::Init does not run for it and its
// class and fields are set by hand.
void TMW_Channels::Init(XObject* self) {
  auto* t = static_cast<TMW_Channels*>(self);
  t->NoChannel.header.cls = &Structures::ChannelDataClass;
  t->NoChannel.Major = -1;
  t->NoChannel.Minor = -1;
  t->NoChannel.ScanWord0 = 0;
  t->NoChannel.Name = no_channel_name();
}
// A change of language reaches this slot; without it the record would keep the name in the former
// language.
void TMW_Channels::ReInit(XObject* self) { static_cast<TMW_Channels*>(self)->NoChannel.Name = no_channel_name(); }
void TMW_Channels::Done(XObject* self) {
  auto* t = static_cast<TMW_Channels*>(self);
  for (ChannelData*& c : t->Channels) c = nullptr;
  t->Count = 0;
  t->NoChannel.Name = nullptr;
  t->NoChannel.header.cls = nullptr;
}
// Goes over the whole array, so kit_mark also gets the null slots beyond Count. NoChannel is part
// of the table's own memory, hence its name is marked and not the record.
void TMW_Channels::Mark(XObject* self) {
  auto* t = static_cast<TMW_Channels*>(self);
  for (ChannelData* c : t->Channels) kit_mark(c);
  kit_mark(t->NoChannel.Name);
}

ChannelData* Structures::ChannelData::New(int32_t major, int32_t minor) {
  auto* d = static_cast<ChannelData*>(kit_new(&Structures::ChannelDataClass, nullptr));
  if (!d) return nullptr;
  d->Major = major;
  d->Minor = minor;
  return d;
}

int32_t Structures::TMW_Channels::Append(TMW_Channels* self, ChannelData* record) {
  return Structures::TMW_Channels::InsertAt(self, self->Count, record);
}

// An index beyond Count is refused because it would leave a gap, and readers take slots 0 to Count
// - 1 as filled. The scan counters are the caller's business.
int32_t Structures::TMW_Channels::InsertAt(TMW_Channels* self, uint32_t index, ChannelData* record) {
  if (!record || self->Count >= Structures::kChannelTableSize || index > self->Count) return 0;
  // Moves from the top down so no pointer is overwritten before it is copied: with Count 3 and
  // index 1, slot 2 goes to 3, then slot 1 to 2.
  for (uint32_t i = self->Count; i > index; --i) self->Channels[i] = self->Channels[i - 1];
  self->Channels[index] = record;
  ++self->Count;
  return 1;
}

// Percent keeps the value of the last scan event.
int32_t Structures::TMW_Channels::Clear(TMW_Channels* self, int32_t reason) {
  kit_trace_num(kit_text(gui_data_text(kGuiDataTexts_TRACE_CLEAR)), reason);
  for (uint32_t i = 0; i < self->Count && i < Structures::kChannelTableSize; ++i) self->Channels[i] = nullptr;
  self->Count = 0;
  self->AnalogueCount = 0;
  self->DigitalCount = 0;
  self->Word1Count = 0;
  return 1;
}

// Nothing is emptied first, so the events of one scan add up in the table; a new scan needs Clear
// before it.
TMW_Channels* Structures::TMW_Channels::LoadFromScanEvent(TMW_Channels* self, XObject* event) {
  auto* e = kit_as<Events::ChannelScanProgressEvent>(event, Events::ChannelScanProgressEventClass);
  if (!e) return self;
  self->Percent = e->Percent;
  Core::String* last_name = nullptr;
  uint8_t last_flag = 0;
  bool have_last = false;
  const uint32_t n = e->ChannelCount < Events::kScanChannels ? e->ChannelCount : Events::kScanChannels;
  for (uint32_t i = 0; i < n; ++i) {
    const Structures::TMW_VIRTUAL_CHANNEL* ch = e->Channels[i];
    if (!ch) continue;
    ChannelData* rec = Structures::ChannelData::New(ch->Major, ch->Minor);
    if (!rec) return self;
    // Both scan words belong to the event, so every channel in it gets the same strength.
    rec->SignalStrength = e->ScanWord1;
    rec->ScanWord0 = static_cast<double>(e->ScanWord0);
    rec->Digital = is_digital(rec->Minor);
    TMW_CHANNEL_INFO info{};
    // A channel whose information can't be read takes the name and flag of the last one that
    // could. These are locals, so nothing carries over from one event to the next.
    if (TMW_GetChannelInfo(rec->Major, rec->Minor, &info) == TMW_OK) {
      last_name = gui_data_channel_name(info);
      last_flag = info.flag28 ? 1 : 0;
      have_last = true;
    }
    if (have_last) {
      rec->Name = last_name;
      rec->ScanFlag = last_flag;
    }
    rec->SortKey = sort_key(rec->Major, rec->Minor);

    // In key order: an equal key is replaced, else the record goes before
    // the first greater key, else at the end.
    uint32_t at = 0;
    while (at < self->Count && self->Channels[at] && self->Channels[at]->SortKey < rec->SortKey) ++at;
    // The counters stay put even when the new record differs in strength: a channel first seen at
    // 50 and again at 61 is not added to Word1Count.
    if (at < self->Count && self->Channels[at] && self->Channels[at]->SortKey == rec->SortKey) {
      self->Channels[at] = rec;  // the channel is counted already
      continue;
    }
    // The loop goes on after a refusal, since a later channel of the event may still replace a
    // record the table holds.
    if (!Structures::TMW_Channels::InsertAt(self, at, rec)) continue;  // a full table takes no more
    if (rec->Digital) {
      ++self->DigitalCount;
    } else {
      ++self->AnalogueCount;
    }
    if (rec->SignalStrength >= 60) ++self->Word1Count;
  }
  return self;
}

// Percent and the scan counters are left as they were, unlike in LoadForList.
void Structures::TMW_Channels::LoadFromChannelMap(TMW_Channels* self) {
  for (uint32_t i = 0; i < self->Count && i < Structures::kChannelTableSize; ++i) self->Channels[i] = nullptr;
  self->Count = 0;
  Core::String* name = kit_text(gui_data_text(kGuiDataTexts_DEFAULT_CHANNEL_NAME));
  uint8_t active = 0;
  // Until some channel's information and lock have both been read, records count as locked.
  uint8_t locked = 1;
  g_map_walk = {-1, -1};
  while (self->Count < Structures::kChannelTableSize) {
    CmChannelKey next{-2, -2};
    // Each answer is the start of the next question, from (-1, -1) on. The 4 asks for all but
    // hidden channels; LoadForList passes 5 for the active ones.
    if (TMW_GetNextChannel(0, g_map_walk.major, g_map_walk.minor, &next, 4, 0, 0) != TMW_OK) break;
    g_map_walk = next;
    ChannelData* rec = Structures::ChannelData::New(next.major, next.minor);
    if (!rec) break;
    TMW_CHANNEL_INFO info{};
    if (TMW_GetChannelInfo(next.major, next.minor, &info) == TMW_OK) {
      name = gui_data_channel_name(info);
      active = info.active ? 1 : 0;
      int32_t lock = 0;
      // The value stored is the low byte of the information's lock word, 0x1FE giving 0xFE. If the
      // lock call fails, the byte of the channel before stays.
      if (TMW_GetChannelLock(next.major, next.minor, &lock) == TMW_OK) locked = static_cast<uint8_t>(info.lock & 0xFF);
    }
    rec->Name = name;
    rec->Active = active;
    rec->Locked = locked;
    Structures::TMW_Channels::Append(self, rec);
  }
  g_map_walk = {-1, -1};
}

// Name and membership carry over from the channel before when the information can't be read, as in
// the channel-map load, but the walk position is a local here.
int32_t Structures::TMW_Channels::LoadForList(TMW_Channels* self, int8_t list) {
  for (uint32_t i = 0; i < self->Count && i < Structures::kChannelTableSize; ++i) self->Channels[i] = nullptr;
  self->Count = 0;
  self->AnalogueCount = 0;
  self->DigitalCount = 0;
  self->Word1Count = 0;
  kit_trace_num(kit_text(gui_data_text(kGuiDataTexts_TRACE_LOAD_FOR_LIST)), list);
  Core::String* name = kit_text(gui_data_text(kGuiDataTexts_DEFAULT_CHANNEL_NAME));
  uint8_t in_list = 0;
  CmChannelKey at{-1, -1};
  while (self->Count < Structures::kChannelTableSize) {
    CmChannelKey next{-2, -2};
    if (TMW_GetNextChannel(0, at.major, at.minor, &next, 5, 0, 0) != TMW_OK) break;
    at = next;
    ChannelData* rec = Structures::ChannelData::New(next.major, next.minor);
    if (!rec) break;
    TMW_CHANNEL_INFO info{};
    if (TMW_GetChannelInfo(next.major, next.minor, &info) == TMW_OK) {
      name = gui_data_channel_name(info);
      int32_t member = 0;
      // The list number is widened with its sign, so -1 is passed as 0xFFFFFFFF. The member
      // variable starts at 0, which means "not in the list" if the call writes nothing.
      TMW_IsChannelInList(static_cast<uint32_t>(static_cast<int32_t>(list)), next.major, next.minor, &member);
      in_list = member ? 1 : 0;
    }
    rec->Name = name;
    rec->InList = in_list;
    Structures::TMW_Channels::Append(self, rec);
  }
  return 1;
}
