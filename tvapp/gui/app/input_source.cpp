// Sources, windows and the shared acquired status (input_source.h).
#include "tvapp/gui/app/input_source.h"

#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_string.h"

namespace Structures {
// Passes the GUI's source and window requests to the middleware and keeps two kinds of state: an
// object's own copy of the source each window shows, and one shared record of acquisition results.
// Questions about a window's tuner first reread its source and store it, while the setters compare
// with that stored value and send only a change. Acquisition events go into the shared record,
// which files the status under the event's window and then tells its observers.
void AcquiredStatus::Init(XObject* self) {
  auto* a = static_cast<AcquiredStatus*>(self);
  a->Major = -1;
  a->Minor = -1;
}

KitClass InputSourceClass = widget_class<KitClass>("Structures::InputSource", &XObjectClass, sizeof(InputSource));
KitClass AcquiredStatusClass =
    widget_class<KitClass>("Structures::AcquiredStatus", &XObjectClass, sizeof(AcquiredStatus),
                           [](KitClass& c) { c.Init = AcquiredStatus::Init; });
}  // namespace Structures

using Structures::AcquiredStatus;
using Structures::InputSource;

namespace {
void trace_num(const char* text, int32_t n) { gui_console("trace: %s %d\n", text, static_cast<int>(n)); }
}  // namespace

int32_t InputSource::GetNumSources(InputSource*) {
  uint32_t count = 0;
  if (TMW_GetNumSources(&count) != 0) {
    gui_console("\n TMW_GetNumSources returns error!");
    return 0;
  }
  return static_cast<int32_t>(count);
}

int32_t InputSource::GetCurrentSource(InputSource*, int32_t window) {
  int32_t source = 0;
  if (TMW_GetCurrentSource(window, &source) != 0) {
    gui_console("\n TMW_GetCurrentSource of window %d returns error!", static_cast<int>(window));
    return 0;
  }
  return source;
}

// Refreshes the stored source that SetMainSource compares with; a switch made without this object
// is unknown to it until then.
int32_t InputSource::UpdateMainSource() {
  MainSource = InputSource::GetCurrentSource(this, 0);
  return MainSource;
}

int32_t InputSource::UpdatePIPSource() {
  PipSource = InputSource::GetCurrentSource(this, 1);
  return PipSource;
}

void InputSource::SetSource(InputSource*, int32_t window, int32_t source) {
  const int32_t r = TMW_SetSource(window, source);
  if (r != 0) {
    gui_console("\n TMW_SetSource of window %d to source %d returns error %d!", static_cast<int>(window),
                static_cast<int>(source), static_cast<int>(r));
  }
}

void InputSource::SetMainSource(int32_t source) {
  if (source == MainSource) return;
  InputSource::SetSource(this, 0, source);
  // SetSource reports a refusal only on the console, so after one a repeat of the same source is
  // dropped until UpdateMainSource rereads the window.
  MainSource = source;
}

void InputSource::SetPIPSource(int32_t source) {
  if (source == PipSource) return;
  InputSource::SetSource(this, 1, source);
  PipSource = source;
}

uint32_t InputSource::GetSourceType(InputSource*, int32_t source) {
  uint32_t type = 0;
  if (TMW_GetSourceType(static_cast<uint32_t>(source), &type) != 0) {
    gui_console("\n TMW_GetSourceType of %d returns error!", static_cast<int>(source));
    // 0 matches no type the GUI names, so a source whose type can't be read counts as not being
    // the tuner.
    return 0;
  }
  return type;
}

uint32_t InputSource::GetMainSourceType() { return InputSource::GetSourceType(this, UpdateMainSource()); }

// Not a plain test: it asks the middleware again and overwrites MainSource.
bool InputSource::IsMainSourceTV() { return GetMainSourceType() == kSourceTypeTV; }

bool InputSource::IsPIPSourceTV() { return InputSource::GetSourceType(this, UpdatePIPSource()) == kSourceTypeTV; }

int32_t InputSource::FindSourceByType(InputSource* self, uint32_t type) {
  // 0 is also GetSourceType's failure result, so searching for it would match a source whose query
  // failed.
  if (type == 0) return -1;
  const int32_t n = InputSource::GetNumSources(self);
  // The count itself means "not found", as valid indexes end at n - 1. With sources of types 1, 7
  // and 8, type 8 gives 2 and type 5 gives 3.
  int32_t found = n;
  for (int32_t i = 0; i < n; ++i) {
    gui_console("in while loop...");
    const uint32_t t = InputSource::GetSourceType(self, i);
    gui_console("Called TMW_GetSourceType with %d and got back %u\n", static_cast<int>(i), t);
    if (t == type) {
      found = i;
      break;
    }
  }
  if (found == n) gui_console("\n Can find target source type %u!!!!!", type);
  trace_num("InputSource::FindSourceByType", found);
  return found;
}

int32_t InputSource::FindTVSource(InputSource* self) { return InputSource::FindSourceByType(self, kSourceTypeTV); }

// The main window wins when both show the tuner, and then the second is not asked, so PipSource
// keeps its older value.
int32_t InputSource::FindTVWindow() {
  int32_t window = -1;
  if (IsMainSourceTV()) {
    window = 0;
  } else if (IsPIPSourceTV()) {
    window = 1;
  }
  trace_num("InputSource::FindTVWindow", window);
  return window;
}

void InputSource::SelectTVSource() {
  // This test has just refreshed MainSource, so the setter below compares with what the window
  // really shows.
  if (IsMainSourceTV()) return;
  SetMainSource(InputSource::FindTVSource(this));
}

bool InputSource::IsSourceAvailable(InputSource*, int32_t window, int32_t source) {
  uint32_t allowed = 0;
  // A failed query counts as unavailable; the value is looked at only after the call succeeded.
  return TMW_GetSourceAvailability(window, source, &allowed) == 0 && allowed != 0;
}

void InputSource::SetDualWindow(int32_t mode) {
  const int32_t r = TMW_SetDualWindow(static_cast<uint32_t>(mode));
  if (r == 0) {
    // Stored only once accepted, because GetDualWindow falls back on it when the middleware can't
    // be asked.
    DualMode = mode;
  } else {
    gui_console("\n TMW_SetDualWindow of mode %d returns error %d!", static_cast<int>(mode), static_cast<int>(r));
  }
}

void InputSource::SetDualWindowFlag(uint8_t flag) {
  DualFlag = flag;
  // Clearing the flag also ends the dual mode at once; setting it changes no mode, which takes a
  // separate SetDualWindow call.
  if (flag == 0) SetDualWindow(0);
}

int32_t InputSource::GetDualWindow() {
  uint32_t mode = 0;
  if (TMW_GetDualWindow(&mode) != 0) return DualMode;
  return static_cast<int32_t>(mode);
}

bool InputSource::IsDualWindowOn() { return GetDualWindow() > 0; }

AcquiredStatus* AcquiredStatus::Shared() {
  return static_cast<AcquiredStatus*>(kit_shared(&Structures::AcquiredStatusClass));
}

// Files the current Status under the window, so Status must be set before the call. Any window
// other than 0 counts as the second.
void AcquiredStatus::SetWindow(int32_t window) {
  Window = window;
  if (window != 0) {
    PipStatus = Status;
  } else {
    MainStatus = Status;
  }
}

void AcquiredStatus::SelectWindow(int32_t window) {
  // The window's own recorded status becomes current: the last event's
  // status may be the other window's and must not overwrite it.
  Window = window;
  // The reverse of SetWindow: here the window's record is copied into Status.
  Status = window != 0 ? PipStatus : MainStatus;
  Changed();
}

int32_t AcquiredStatus::GetStatus(bool second) const { return second ? PipStatus : MainStatus; }

bool AcquiredStatus::IsStatusSet(bool second) const {
  const int32_t s = GetStatus(second);
  return s >= 1 && s <= 3;
}

// 0 and 16 are clear, as both have their low four bits 0; 18 leaves 2 and 129 leaves 1, so neither
// is.
bool AcquiredStatus::IsStatusClear(bool second) const { return (GetStatus(second) & 0xF) == 0; }

void AcquiredStatus::Changed() { kit_notify_observers(this); }

bool AcquiredStatus::Record(XObject* event) {
  if (auto* c = kit_as<Events::ChannelAcquiredEvent>(event, Events::ChannelAcquiredEventClass)) {
    int32_t status = static_cast<int32_t>(c->Status);
    // Both numbers must be negative: status 2 with -1 and -1 becomes 129, which IsStatusSet
    // rejects, while 2 with major 7 and minor -1 stays 2.
    if (status == 2 && c->Channel.Major < 0 && c->Channel.Minor < 0) status = kStatusNoChannel;
    Status = status;
    Major = c->Channel.Major;
    Minor = c->Channel.Minor;
    SetWindow(static_cast<int32_t>(c->Window));
  } else if (auto* s = kit_as<Events::SourceAcquiredEvent>(event, Events::SourceAcquiredEventClass)) {
    // A source event leaves Major and Minor as the last channel event set them, just as a channel
    // event leaves Source alone.
    Status = static_cast<int32_t>(s->Status);
    Source = static_cast<int32_t>(s->Source);
    SetWindow(static_cast<int32_t>(s->Window));
  } else {
    return false;
  }
  // Sent once, after the last field is written, so observers find the whole event in the record.
  Changed();
  return true;
}
