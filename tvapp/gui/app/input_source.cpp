// Sources, windows and the shared acquired status (input_source.h).
#include "tvapp/gui/app/input_source.h"

#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_string.h"

namespace Structures {
namespace {
void acquired_init(XObject* self) {
  auto* a = static_cast<AcquiredStatus*>(self);
  a->Major = -1;
  a->Minor = -1;
}
}  // namespace

KitClass InputSourceClass = {"Structures::InputSource",
                             &XObjectClass,
                             sizeof(InputSource),
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr};
KitClass AcquiredStatusClass = {"Structures::AcquiredStatus",
                                &XObjectClass,
                                sizeof(AcquiredStatus),
                                acquired_init,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr};
}  // namespace Structures

using Structures::AcquiredStatus;
using Structures::InputSource;

namespace {
void trace_num(const char* text, int32_t n) { std::printf("trace: %s %d\n", text, static_cast<int>(n)); }
}  // namespace

int32_t InputSource_GetNumSources(InputSource*) {
  uint32_t count = 0;
  if (TMW_GetNumSources(&count) != 0) {
    std::printf("\n TMW_GetNumSources returns error!");
    return 0;
  }
  return static_cast<int32_t>(count);
}

int32_t InputSource_GetCurrentSource(InputSource*, int32_t window) {
  int32_t source = 0;
  if (TMW_GetCurrentSource(window, &source) != 0) {
    std::printf("\n TMW_GetCurrentSource of window %d returns error!", static_cast<int>(window));
    return 0;
  }
  return source;
}

int32_t InputSource_UpdateMainSource(InputSource* self) {
  self->MainSource = InputSource_GetCurrentSource(self, 0);
  return self->MainSource;
}

int32_t InputSource_UpdatePIPSource(InputSource* self) {
  self->PipSource = InputSource_GetCurrentSource(self, 1);
  return self->PipSource;
}

void InputSource_SetSource(InputSource*, int32_t window, int32_t source) {
  const int32_t r = TMW_SetSource(window, source);
  if (r != 0) {
    std::printf("\n TMW_SetSource of window %d to source %d returns error %d!", static_cast<int>(window),
                static_cast<int>(source), static_cast<int>(r));
  }
}

void InputSource_SetMainSource(InputSource* self, int32_t source) {
  if (source == self->MainSource) return;
  InputSource_SetSource(self, 0, source);
  self->MainSource = source;
}

void InputSource_SetPIPSource(InputSource* self, int32_t source) {
  if (source == self->PipSource) return;
  InputSource_SetSource(self, 1, source);
  self->PipSource = source;
}

uint32_t InputSource_GetSourceType(InputSource*, int32_t source) {
  uint32_t type = 0;
  if (TMW_GetSourceType(static_cast<uint32_t>(source), &type) != 0) {
    std::printf("\n TMW_GetSourceType of %d returns error!", static_cast<int>(source));
    return 0;
  }
  return type;
}

uint32_t InputSource_GetMainSourceType(InputSource* self) {
  return InputSource_GetSourceType(self, InputSource_UpdateMainSource(self));
}

bool InputSource_IsMainSourceTV(InputSource* self) { return InputSource_GetMainSourceType(self) == kSourceTypeTV; }

bool InputSource_IsPIPSourceTV(InputSource* self) {
  return InputSource_GetSourceType(self, InputSource_UpdatePIPSource(self)) == kSourceTypeTV;
}

int32_t InputSource_FindSourceByType(InputSource* self, uint32_t type) {
  if (type == 0) return -1;
  const int32_t n = InputSource_GetNumSources(self);
  int32_t found = n;
  for (int32_t i = 0; i < n; ++i) {
    std::printf("in while loop...");
    const uint32_t t = InputSource_GetSourceType(self, i);
    std::printf("Called TMW_GetSourceType with %d and got back %u\n", static_cast<int>(i), t);
    if (t == type) {
      found = i;
      break;
    }
  }
  if (found == n) std::printf("\n Can find target source type %u!!!!!", type);
  trace_num("InputSource::FindSourceByType", found);
  return found;
}

int32_t InputSource_FindTVSource(InputSource* self) { return InputSource_FindSourceByType(self, kSourceTypeTV); }

int32_t InputSource_FindTVWindow(InputSource* self) {
  int32_t window = -1;
  if (InputSource_IsMainSourceTV(self)) {
    window = 0;
  } else if (InputSource_IsPIPSourceTV(self)) {
    window = 1;
  }
  trace_num("InputSource::FindTVWindow", window);
  return window;
}

void InputSource_SelectTVSource(InputSource* self) {
  if (InputSource_IsMainSourceTV(self)) return;
  InputSource_SetMainSource(self, InputSource_FindTVSource(self));
}

bool InputSource_IsSourceAvailable(InputSource*, int32_t window, int32_t source) {
  uint32_t allowed = 0;
  return TMW_GetSourceAvailability(window, source, &allowed) == 0 && allowed != 0;
}

void InputSource_SetDualWindow(InputSource* self, int32_t mode) {
  const int32_t r = TMW_SetDualWindow(static_cast<uint32_t>(mode));
  if (r == 0) {
    self->DualMode = mode;
  } else {
    std::printf("\n TMW_SetDualWindow of mode %d returns error %d!", static_cast<int>(mode), static_cast<int>(r));
  }
}

void InputSource_SetDualWindowFlag(InputSource* self, uint8_t flag) {
  self->DualFlag = flag;
  if (flag == 0) InputSource_SetDualWindow(self, 0);
}

int32_t InputSource_GetDualWindow(InputSource* self) {
  uint32_t mode = 0;
  if (TMW_GetDualWindow(&mode) != 0) return self->DualMode;
  return static_cast<int32_t>(mode);
}

bool InputSource_IsDualWindowOn(InputSource* self) { return InputSource_GetDualWindow(self) > 0; }

AcquiredStatus* AcquiredStatus_Shared() {
  return static_cast<AcquiredStatus*>(kit_shared(&Structures::AcquiredStatusClass));
}

void AcquiredStatus_SetWindow(AcquiredStatus* self, int32_t window) {
  self->Window = window;
  if (window != 0) {
    self->PipStatus = self->Status;
  } else {
    self->MainStatus = self->Status;
  }
}

void AcquiredStatus_SelectWindow(AcquiredStatus* self, int32_t window) {
  // The window's own recorded status becomes current: the last event's
  // status may be the other window's and must not overwrite it.
  self->Window = window;
  self->Status = window != 0 ? self->PipStatus : self->MainStatus;
  AcquiredStatus_Changed(self);
}

int32_t AcquiredStatus_GetStatus(const AcquiredStatus* self, bool second) {
  return second ? self->PipStatus : self->MainStatus;
}

bool AcquiredStatus_IsStatusSet(const AcquiredStatus* self, bool second) {
  const int32_t s = AcquiredStatus_GetStatus(self, second);
  return s >= 1 && s <= 3;
}

bool AcquiredStatus_IsStatusClear(const AcquiredStatus* self, bool second) {
  return (AcquiredStatus_GetStatus(self, second) & 0xF) == 0;
}

void AcquiredStatus_Changed(AcquiredStatus* self) { kit_notify_observers(self); }

bool AcquiredStatus_Record(AcquiredStatus* self, XObject* event) {
  if (auto* c = kit_as<Events::ChannelAcquiredEvent>(event, Events::ChannelAcquiredEventClass)) {
    int32_t status = static_cast<int32_t>(c->Status);
    if (status == 2 && c->Channel.Major < 0 && c->Channel.Minor < 0) status = kStatusNoChannel;
    self->Status = status;
    self->Major = c->Channel.Major;
    self->Minor = c->Channel.Minor;
    AcquiredStatus_SetWindow(self, static_cast<int32_t>(c->Window));
  } else if (auto* s = kit_as<Events::SourceAcquiredEvent>(event, Events::SourceAcquiredEventClass)) {
    self->Status = static_cast<int32_t>(s->Status);
    self->Source = static_cast<int32_t>(s->Source);
    AcquiredStatus_SetWindow(self, static_cast<int32_t>(s->Window));
  } else {
    return false;
  }
  AcquiredStatus_Changed(self);
  return true;
}
