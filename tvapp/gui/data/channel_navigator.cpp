// The channel navigator (channel_navigator.h).
#include "tvapp/gui/data/channel_navigator.h"

#include <cstdio>

#include "gui_data_texts.h"
#include "gui_settings_texts.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/data/gui_data.h"
#include "tvapp/gui/gui_console.h"

using Structures::ChannelData;
using Structures::ChannelNavigator;
using Structures::TMW_Channels;
using Structures::TMW_VIRTUAL_CHANNEL;

namespace {

// The walks go over the whole map (the middleware's list 0) whichever window tunes.
constexpr uint32_t kWholeMap = 0;

// Writes the number pair only, so the class pointer in an embedded channel's header stays. The
// pair (-2, -2) stands for no channel here, while a minor of -2 beside a real major can be an
// analogue channel.
void set_channel(TMW_VIRTUAL_CHANNEL& c, int32_t major, int32_t minor) {
  c.Major = major;
  c.Minor = minor;
}
bool same(const TMW_VIRTUAL_CHANNEL& a, const TMW_VIRTUAL_CHANNEL& b) {
  return a.Major == b.Major && a.Minor == b.Minor;
}

// The application root the navigator's events go to: the root its owner
// hangs in (or is), else the kit's root.
Core::Root* owner_root(const ChannelNavigator* self) {
  // A view climbs by its parent; any other object, or a view without a parent, climbs by its kit
  // owner. The first root met ends the walk, and a chain that runs out (or a null Owner) falls to
  // the kit's root.
  for (XObject* o = self->Owner; o;) {
    if (kit_is(o, &Core::RootClass)) return static_cast<Core::Root*>(o);
    if (kit_is(o, &Core::ViewClass) && static_cast<Core::View*>(o)->parent) {
      o = static_cast<Core::View*>(o)->parent;
    } else {
      o = o->header.owner;
    }
  }
  return kit_root();
}

// The settings store: the navigator's own when set, else its application root's.
PersistentData::PersistentData* store_of(const ChannelNavigator* self) {
  if (self->Store) return self->Store;
  Core::Root* root = owner_root(self);
  // Only the application's own root class has the settings member, so the class is checked before
  // the cast. A plain Core::Root gives null, which is why callers test the result before they read
  // or store.
  return kit_is(root, &MainApp::RootClass) ? static_cast<MainApp::Root*>(root)->settings : nullptr;
}

KitText data_text(uint32_t index) { return gui_data_text(index); }
Core::String* last_source_key() { return kit_text(KitText{&kGuiSettingsTexts, kGuiSettingsTexts_KEY_LAST_SOURCE}); }

// The event names window 0 and no channel, so the status is all it reports. Without an event
// object or a root the status is dropped silently.
void post_status(ChannelNavigator* self, uint32_t status) {
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
  if (!e) return;
  e->Window = 0;
  e->Status = status;
  set_channel(e->Channel, -2, -2);
  Core::Root* root = owner_root(self);
  if (!root) return;
  // Looks for the nearest class up the chain that fills the broadcast slot and calls that one
  // alone; kit_broadcast serves only when no class in the chain has one.
  for (const KitClass* c = root->header.cls; c; c = c->base) {
    if (c->BroadcastEvent) {
      c->BroadcastEvent(root, e);
      return;
    }
  }
  kit_broadcast(root, e);
}

// The TV marker under the last-source key, not saved.
void store_tv_marker(ChannelNavigator* self) {
  if (store_of(self))
    PersistentData::PersistentData::SetValueNoSave(store_of(self), last_source_key(),
                                                   kit_text(data_text(kGuiDataTexts_TV_MARKER)));
}
// A source index under the last-source key, not saved.
void store_last_source(ChannelNavigator* self, int32_t source) {
  kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_LAST_SOURCE)), source);
  if (store_of(self))
    PersistentData::PersistentData::SetValueNoSave(store_of(self), last_source_key(), kit_string_int(source));
}

// Writing back an unchanged pair is not neutral: SetRecallChannel then copies TunedChannel into
// FallbackChannel. Callers therefore set TunedChannel before they call this.
void store_recall(ChannelNavigator* self, const TMW_VIRTUAL_CHANNEL& c) {
  Structures::ChannelNavigator::SetRecallChannel(self, c.Major, c.Minor);
}

// The TV source in the main window, the source it showed before noted
// under the last-source key.
void main_to_tv(ChannelNavigator* self) {
  // The old source has to be read before the switch, for afterwards the main window would answer
  // with the TV source.
  const int32_t before = self->Sources.UpdateMainSource();
  self->Sources.SelectTVSource();
  store_last_source(self, before);
}

// Turns a status into the answer of an operation: 0 means nothing to report and gives 1, any other
// value is broadcast and gives 0.
int32_t finish(ChannelNavigator* self, uint32_t status) {
  if (status == 0) return 1;
  post_status(self, status);
  return 0;
}

}  // namespace

namespace Structures {
KitClass ChannelNavigatorClass =
    widget_class<KitClass>("Structures::ChannelNavigator", &XObjectClass, sizeof(ChannelNavigator), [](KitClass& c) {
      c.Init = ChannelNavigator::Init;
      c.Done = ChannelNavigator::Done;
      c.Mark = ChannelNavigator::Mark;
    });
}  // namespace Structures

void ChannelNavigator::OnTimer(XObject* self, XObject*) {
  auto* n = static_cast<ChannelNavigator*>(self);
  // Switching the timer off in its own handler makes one enabling clear the flag once; a further
  // run needs kit_timer_enable again.
  kit_timer_enable(n->Timer, 0);
  n->TimerFlag = 0;
}

void ChannelNavigator::Init(XObject* self) {
  auto* n = static_cast<ChannelNavigator*>(self);
  n->FirstFlag = 1;
  // The channels and the sources are embedded, not made by kit_new, so their class pointers are
  // set by hand. The numbers start at (-2, -2), which makes the first GetRecallChannel read the
  // settings.
  for (TMW_VIRTUAL_CHANNEL* c : {&n->RecallChannel, &n->FallbackChannel, &n->TunedChannel}) {
    c->header.cls = &Structures::TMW_VIRTUAL_CHANNELClass;
    set_channel(*c, -2, -2);
  }
  n->Sources.header.cls = &Structures::InputSourceClass;
  n->Timer = kit_timer(self, 5000, 0, kit_slot(self, ChannelNavigator::OnTimer));
}
void ChannelNavigator::Done(XObject* self) {
  auto* n = static_cast<ChannelNavigator*>(self);
  // Undoes Init for the embedded objects and drops the references; the timer, the store and the
  // owner are not destroyed here.
  for (TMW_VIRTUAL_CHANNEL* c : {&n->RecallChannel, &n->FallbackChannel, &n->TunedChannel}) c->header.cls = nullptr;
  n->Sources.header.cls = nullptr;
  n->Timer = nullptr;
  n->Store = nullptr;
  n->Owner = nullptr;
}
void ChannelNavigator::Mark(XObject* self) {
  auto* n = static_cast<ChannelNavigator*>(self);
  // The timer and the store are separate kit objects held by pointer, so a collection has to learn
  // from here that they are in use.
  kit_mark(n->Timer);
  kit_mark(n->Store);
}

int32_t Structures::ChannelNavigator::ParseNumber(const Core::String* text) {
  const uint32_t n = kit_string_length(text);
  uint32_t i = 0;
  bool negative = false;
  if (n > 0 && kit_string_at(text, 0) == u'-') {
    negative = true;
    i = 1;
  }
  // The sum is unsigned, so a text too long for 32 bits wraps around instead of overflowing a
  // signed integer: "4294967297" gives 1. For "-7" the digits make 7 and 0 - 7 converts to -7;
  // "12a3" stops at the letter with 12; a lone minus sign gives 0.
  uint32_t value = 0;
  for (; i < n; ++i) {
    const uint16_t c = kit_string_at(text, i);
    if (c < u'0' || c > u'9') break;
    value = value * 10u + (c - u'0');
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// Picks the pair in three stages: the recall channel in memory, the fallback if that one is
// already tuned, then the settings if the pair is not complete. The result is a new object, so
// changing it leaves the navigator as it was.
TMW_VIRTUAL_CHANNEL* Structures::ChannelNavigator::GetRecallChannel(ChannelNavigator* self) {
  auto* r = static_cast<TMW_VIRTUAL_CHANNEL*>(kit_new(&Structures::TMW_VIRTUAL_CHANNELClass, nullptr));
  if (!r) return nullptr;
  set_channel(*r, self->RecallChannel.Major, self->RecallChannel.Minor);
  // Recalling the channel already tuned would change nothing. With recall and tuned both 2.3 and a
  // fallback of 5.1, the answer is 5.1; a fallback with a negative number is not used and 2.3
  // stays.
  if (same(self->RecallChannel, self->TunedChannel) && self->FallbackChannel.Major >= 0 &&
      self->FallbackChannel.Minor >= 0) {
    set_channel(*r, self->FallbackChannel.Major, self->FallbackChannel.Minor);
  }
  // One -2 is enough to read both numbers again. After a restart memory holds (-2, -2) and stored
  // texts "2" and "1" give 2.1. Without a store the absent texts parse as 0, so the answer is 0.0
  // and no longer (-2, -2).
  if (r->Major == -2 || r->Minor == -2) {
    Core::String* major = store_of(self) ? PersistentData::PersistentData::GetValue(
                                               store_of(self), kit_text(data_text(kGuiDataTexts_KEY_RECALL_MAJOR)))
                                         : nullptr;
    r->Major = Structures::ChannelNavigator::ParseNumber(major);
    kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_READ_RECALL_MAJOR)), r->Major);
    Core::String* minor = store_of(self) ? PersistentData::PersistentData::GetValue(
                                               store_of(self), kit_text(data_text(kGuiDataTexts_KEY_RECALL_MINOR)))
                                         : nullptr;
    r->Minor = Structures::ChannelNavigator::ParseNumber(minor);
    kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_READ_RECALL_MINOR)), r->Minor);
  }
  return r;
}

void Structures::ChannelNavigator::SetRecallChannel(ChannelNavigator* self, int32_t major, int32_t minor) {
  // The fallback is worked out before RecallChannel is overwritten, since it may need the old
  // pair. With recall 2.3 and tuned 5.1, setting 2.3 again makes the fallback 5.1, while setting
  // 7.7 makes it 2.3.
  if (self->RecallChannel.Major == major && self->RecallChannel.Minor == minor) {
    set_channel(self->FallbackChannel, self->TunedChannel.Major, self->TunedChannel.Minor);
  } else {
    set_channel(self->FallbackChannel, self->RecallChannel.Major, self->RecallChannel.Minor);
  }
  set_channel(self->RecallChannel, major, minor);
  kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_STORE_RECALL_MAJOR)), major);
  kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_STORE_RECALL_MINOR)), minor);
  // Memory is already up to date here, so recall works within a session even without a store. Both
  // numbers go through SetValue, not SetValueNoSave, because they have to outlive a restart.
  if (!store_of(self)) return;
  store_of(self)->SetValue(kit_text(data_text(kGuiDataTexts_KEY_RECALL_MAJOR)), kit_string_int(major));
  store_of(self)->SetValue(kit_text(data_text(kGuiDataTexts_KEY_RECALL_MINOR)), kit_string_int(minor));
}

int32_t Structures::ChannelNavigator::Step(ChannelNavigator* self, int32_t up) {
  // Taken before anything changes, so that a step that fails can write the same recall channel
  // back.
  TMW_VIRTUAL_CHANNEL* r = Structures::ChannelNavigator::GetRecallChannel(self);
  if (!r) return 1;
  const int32_t w = self->Sources.FindTVWindow();
  if (w < 0) return finish(self, kNavigatorNoTvWindow);
  bool no_channel = false;
  bool inactive = false;
  CmChannelKey c{-2, -2};
  const int32_t got = TMW_GetCurrentChannel(w, &c);
  // Only TMW_NOT_FOUND counts as having no channel; another failure of the query writes the recall
  // channel back and goes unreported.
  if (got != TMW_OK) {
    no_channel = got == TMW_NOT_FOUND;
    store_recall(self, *r);
  } else {
    CmChannelKey n{-2, -2};
    const int32_t q = up ? TMW_GetNextChannel(kWholeMap, c.major, c.minor, &n, 5, 0, 1)
                         : TMW_GetPrevChannel(kWholeMap, c.major, c.minor, &n, 5, 0, 1);
    if (q != TMW_OK) {
      TMW_CHANNEL_INFO info{};
      // A step that finds no neighbour is reported only when the current channel is itself
      // inactive; from an active channel, or when its state can't be read, the step ends quietly.
      if (TMW_GetChannelInfo(c.major, c.minor, &info) == TMW_OK && info.active == 0) inactive = true;
      set_channel(self->TunedChannel, -2, -2);
      store_recall(self, *r);
    } else if (const int32_t s = TMW_SetChannel(w, n.major, n.minor); s != TMW_OK) {
      gui_console("TMW_SetChannel to %d.%d returned with %d\n", n.major, n.minor, s);
      // The target is kept as the tuned channel although the picture did not change, and it must
      // be set before store_recall, which may copy it into the fallback.
      set_channel(self->TunedChannel, n.major, n.minor);
      store_recall(self, *r);
    } else {
      // On success the channel just left becomes the one to recall: a step up from 5.1 that wraps
      // to 2.1 leaves tuned 2.1 and recall 5.1.
      set_channel(self->TunedChannel, n.major, n.minor);
      Structures::ChannelNavigator::SetRecallChannel(self, c.major, c.minor);
    }
  }
  // The last-source key is about the main window, so a step in the second window leaves it alone.
  if (w == 0) store_tv_marker(self);
  // With the dual window on, the two statuses below are withheld and the step answers 1; a missing
  // TV window was reported earlier in either case.
  if (self->Sources.IsDualWindowOn()) return 1;
  if (no_channel) return finish(self, kNavigatorNoChannel);
  if (inactive) return finish(self, kNavigatorNoneActive);
  return 1;
}

int32_t Structures::ChannelNavigator::ChannelUp(ChannelNavigator* self) {
  // With the dual window on, Step is entered even if no window shows TV, so that it reports
  // kNavigatorNoTvWindow. With it off, the key press only brings TV back and does not move to
  // another channel.
  if (self->Sources.FindTVWindow() >= 0 || self->Sources.IsDualWindowOn())
    return Structures::ChannelNavigator::Step(self, 1);
  return Structures::ChannelNavigator::SwitchToTV(self);
}

int32_t Structures::ChannelNavigator::ChannelDown(ChannelNavigator* self) {
  if (self->Sources.FindTVWindow() >= 0 || self->Sources.IsDualWindowOn())
    return Structures::ChannelNavigator::Step(self, 0);
  return Structures::ChannelNavigator::SwitchToTV(self);
}

int32_t Structures::ChannelNavigator::Recall(ChannelNavigator* self) {
  const int32_t w = self->Sources.FindTVWindow();
  // Without a TV window, recall stops after bringing TV to the main window; no channel is tuned,
  // and the recall pair stays for the next call.
  if (w < 0) {
    self->Sources.SetDualWindowFlag(0);
    main_to_tv(self);
    return 1;
  }
  TMW_VIRTUAL_CHANNEL* r = Structures::ChannelNavigator::GetRecallChannel(self);
  if (!r) return 1;
  uint32_t status = 0;
  CmChannelKey any{-2, -2};
  // Both probes start before the first channel. If the step's filter finds nothing, the wider one
  // tells a map without a usable channel (kNavigatorNoneActive) from one where it finds nothing
  // either (kNavigatorNoChannel).
  if (TMW_GetNextChannel(kWholeMap, -1, -1, &any, 5, 0, 1) != TMW_OK) {
    status =
        TMW_GetNextChannel(kWholeMap, -1, -1, &any, 4, 0, 1) == TMW_OK ? kNavigatorNoneActive : kNavigatorNoChannel;
    store_recall(self, *r);
  } else {
    CmChannelKey c{-2, -2};
    TMW_GetCurrentChannel(w, &c);
    if (const int32_t s = TMW_SetChannel(w, r->Major, r->Minor); s != TMW_OK) {
      gui_console("TMW_SetChannel to %d.%d returned %d\n", r->Major, r->Minor, s);
      // Only an absent channel is broadcast as a refusal; other failures are logged and the call
      // answers 1.
      if (s == TMW_NOT_FOUND) status = kNavigatorTuneRefused;
      store_recall(self, *r);
    } else {
      set_channel(self->TunedChannel, r->Major, r->Minor);
      // Storing the channel just left makes recall a swap: on 5.1 with recall 2.1, this tunes 2.1
      // and stores 5.1, and the next call goes back.
      Structures::ChannelNavigator::SetRecallChannel(self, c.major, c.minor);
    }
  }
  return finish(self, status);
}

int32_t Structures::ChannelNavigator::TuneChannel(ChannelNavigator* self, int32_t major, int32_t minor) {
  TMW_VIRTUAL_CHANNEL* r = Structures::ChannelNavigator::GetRecallChannel(self);
  if (!r) return 1;
  int32_t w = self->Sources.FindTVWindow();
  // With the dual window on, the user's two sources are left alone and the tune is reported as
  // impossible. With it off, the main window is switched to TV and used.
  if (w < 0 && self->Sources.IsDualWindowOn()) return finish(self, kNavigatorNoTvWindow);
  if (w < 0) {
    main_to_tv(self);
    w = 0;
  } else if (w == 0) {
    store_tv_marker(self);
  }
  uint32_t status = 0;
  CmChannelKey any{-2, -2};
  if (const int32_t q = TMW_GetNextChannel(kWholeMap, -1, -1, &any, 4, 0, 1); q != TMW_OK) {
    if (q == TMW_NOT_FOUND) status = kNavigatorNoChannel;
    set_channel(self->TunedChannel, major, minor);
    store_recall(self, *r);
  } else {
    CmChannelKey c{-2, -2};
    TMW_GetCurrentChannel(w, &c);
    CmChannelKey want{major, minor};
    // The search starts at minor -1 of the major: with 5.2 and 5.7 in the map, a request for 5.-1
    // tunes 5.2. If the search fails, the request goes to the middleware as it is.
    if (minor == -1) {
      CmChannelKey first{-2, -2};
      if (TMW_GetNextChannel(kWholeMap, major, -1, &first, 0, 0, 1) == TMW_OK) want = first;
    }
    if (const int32_t s = TMW_SetChannel(w, want.major, want.minor); s != TMW_OK) {
      gui_console("TMW_SetChannel to %d.%d returned error code %d, staying on channel %d.%d\n", want.major, want.minor,
                  s, c.major, c.minor);
      status = kNavigatorTuneRefused;
      // After a refusal the tuned channel takes the recall pair, not the refused request; the log
      // line names the channel that stays on screen.
      set_channel(self->TunedChannel, r->Major, r->Minor);
      store_recall(self, *r);
    } else {
      // Keeps the request as passed, so after 5.-1 the minor here is -1 and not the 2 that was
      // tuned.
      set_channel(self->TunedChannel, major, minor);
      Structures::ChannelNavigator::SetRecallChannel(self, c.major, c.minor);
    }
  }
  return finish(self, status);
}

int32_t Structures::ChannelNavigator::SwitchToTV(ChannelNavigator* self) {
  // With TV already in the main window only the dual window is closed; there is no retune, no
  // status and no change to the last-source key.
  if (self->Sources.IsMainSourceTV()) {
    self->Sources.SetDualWindowFlag(0);
    return 1;
  }
  if (store_of(self)) {
    // The source being left is noted before SelectTVSource replaces it, and written only if it
    // differs from the number stored.
    const int32_t current = Structures::InputSource::GetCurrentSource(&self->Sources, 0);
    const int32_t stored = PersistentData::PersistentData::GetIntValue(store_of(self), last_source_key());
    kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_MAIN_SOURCE)), current);
    kit_trace_num(kit_text(data_text(kGuiDataTexts_TRACE_LAST_SOURCE_READ)), stored);
    if (current != stored)
      PersistentData::PersistentData::SetValueNoSave(store_of(self), last_source_key(), kit_string_int(current));
  }
  self->Sources.SetDualWindowFlag(0);
  self->Sources.SelectTVSource();
  CmChannelKey c{-2, -2};
  const int32_t got = TMW_GetCurrentChannel(0, &c);
  // Tunes the main window to its own current channel again. A failed tune is only logged; of the
  // failures here, only a missing current channel is broadcast.
  if (got == TMW_OK && TMW_SetChannel(0, c.major, c.minor) != TMW_OK) gui_console("Channel %d.%d\n", c.major, c.minor);
  if (got == TMW_NOT_FOUND) return finish(self, kNavigatorNoChannel);
  return 1;
}

int32_t Structures::ChannelNavigator::LoadFavorites(ChannelNavigator* self, TMW_Channels* table, int32_t list) {
  // The old pointers are cleared while Count still tells how many there are, so this loop has to
  // precede the reset. A failure further down then leaves an empty table.
  for (uint32_t i = 0; i < table->Count && i < Structures::kChannelTableSize; ++i) table->Channels[i] = nullptr;
  table->Count = 0;
  table->AnalogueCount = 0;
  table->DigitalCount = 0;
  table->Word1Count = 0;
  int32_t total = 0;
  if (TMW_GetChannelListCount(0, &total) != TMW_OK) return 1;
  gui_console("\n favorite : total = %d\n", total);

  int32_t w = 0;
  // Chooses the window whose current channel goes into the list: main if it shows TV, else the
  // second window. If neither does, the dual window is closed and TV goes to the main window, so w
  // stays 0.
  if (self->Sources.IsDualWindowOn()) {
    if (self->Sources.IsMainSourceTV()) {
      w = 0;
    } else if (self->Sources.IsPIPSourceTV()) {
      w = 1;
    } else {
      self->Sources.SetDualWindowFlag(0);
      self->Sources.SelectTVSource();
    }
  } else {
    self->Sources.SelectTVSource();
  }

  CmChannelKey c{-2, -2};
  if (TMW_GetCurrentChannel(w, &c) != TMW_OK) return 1;
  ChannelData* current = Structures::ChannelData::New(c.major, c.minor);
  if (!current) return 1;
  TMW_CHANNEL_INFO info{};
  // A channel whose state can't be read counts as active.
  current->Active = TMW_GetChannelInfo(c.major, c.minor, &info) == TMW_OK ? (info.active ? 1 : 0) : 1;
  gui_console("\n current chan : major %d, minor %d, enable %d\n", c.major, c.minor, current->Active);

  bool inserted = false;
  bool taken = false;
  CmChannelKey at{-1, -1};
  while (table->Count < Structures::kChannelTableSize) {
    CmChannelKey n{-2, -2};
    if (TMW_GetNextChannel(kWholeMap, at.major, at.minor, &n, 5, 0, 0) != TMW_OK) break;
    at = n;
    // Starts at 0 so that a failed membership query, whose result is not checked, reads as no
    // member.
    int32_t member = 0;
    TMW_IsChannelInList(static_cast<uint32_t>(list), n.major, n.minor, &member);
    const bool is_current = n.major == c.major && n.minor == c.minor;
    if (member) gui_console("\n favorite : Major = %d -- Minor = %d inring: %d\n", n.major, n.minor, member);
    if (!member && !is_current) continue;
    // The walk may pass over the current channel. It is then inserted before the first member with
    // a higher major, or the same major and a higher minor: for current 2.3 and members 2.1 and
    // 5.1, before 5.1.
    const bool after = n.major > c.major || (n.major == c.major && n.minor > c.minor);
    if (!inserted && after) {
      current->InList = 0;
      Structures::TMW_Channels::Append(table, current);
      inserted = true;
    }
    ChannelData* rec = Structures::ChannelData::New(n.major, n.minor);
    if (!rec) break;
    rec->Active = 1;
    rec->InList = member ? 1 : 0;
    Structures::TMW_Channels::Append(table, rec);
    // The walk met the current channel itself, so the separate record made above must not be added
    // as well.
    if (is_current) inserted = true;
    taken = true;
  }
  // Neither a member nor the current channel came up in the walk, so the current channel forms the
  // list alone.
  if (!taken) {
    current->InList = 0;
    if (c.major == -2) current->Active = 0;
    Structures::TMW_Channels::Append(table, current);
  } else if (!inserted) {
    // The current channel comes after every member: it closes the list.
    current->InList = 0;
    Structures::TMW_Channels::Append(table, current);
  }
  return 1;
}
