// The navigator's view of the sources and windows (channel_navigator.h):
// every middleware failure is a log line and a neutral answer; a source
// set is remembered even when the middleware refused it.
#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/gui/data/channel_navigator.h"

namespace navsrc {

namespace {

uint32_t source_count() {
  uint32_t n = 0;
  if (TMW_GetNumSources(&n) != 0) {
    std::printf("\n TMW_GetNumSources returns error!");
    return 0;
  }
  return n;
}

uint32_t source_type(int32_t source) {
  uint32_t type = 0;
  if (TMW_GetSourceType(static_cast<uint32_t>(source), &type) != 0) {
    std::printf("\n TMW_GetSourceType of %d returns error!", source);
    return 0;
  }
  return type;
}

// The first source of the tuner's type; the number of sources when none is.
int32_t tv_source() {
  const uint32_t n = source_count();
  for (uint32_t i = 0; i < n; ++i) {
    if (source_type(static_cast<int32_t>(i)) == 1) return static_cast<int32_t>(i);
  }
  std::printf("\n Can find target source type %d!!!!!", 1);
  return static_cast<int32_t>(n);
}

void set_main(Structures::ChannelNavigator* self, int32_t source) {
  if (source == self->Sources.MainSource) return;
  if (const int32_t r = TMW_SetSource(0, source); r != 0) {
    std::printf("\n TMW_SetSource of window %d to %d returns %d!", 0, source, r);
  }
  self->Sources.MainSource = source;
}

}  // namespace

int32_t current_source(int32_t window) {
  int32_t source = 0;
  if (TMW_GetCurrentSource(window, &source) != 0) {
    std::printf("\n TMW_GetCurrentSource of window %d returns error!", window);
    return 0;
  }
  return source;
}

int32_t main_is_tv(Structures::ChannelNavigator*) { return source_type(current_source(0)) == 1; }
int32_t pip_is_tv(Structures::ChannelNavigator*) { return source_type(current_source(1)) == 1; }

int32_t tv_window(Structures::ChannelNavigator* self) {
  if (main_is_tv(self)) return 0;
  if (pip_is_tv(self)) return 1;
  return -1;
}

int32_t dual_on(Structures::ChannelNavigator* self) {
  uint32_t mode = 0;
  if (TMW_GetDualWindow(&mode) != 0) return self->Sources.DualMode > 0;
  return mode > 0;
}

void dual_off(Structures::ChannelNavigator* self) {
  self->Sources.DualFlag = 0;
  if (const int32_t r = TMW_SetDualWindow(0); r != 0) {
    std::printf("\n TMW_SetDualWindow returns %d!", r);
    return;
  }
  self->Sources.DualMode = 0;
}

int32_t update_main(Structures::ChannelNavigator* self) {
  self->Sources.MainSource = current_source(0);
  return self->Sources.MainSource;
}

void select_tv(Structures::ChannelNavigator* self) {
  if (source_type(update_main(self)) == 1) return;
  set_main(self, tv_source());
}

}  // namespace navsrc
