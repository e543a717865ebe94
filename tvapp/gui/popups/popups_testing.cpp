// The middleware's window, caption and list entries in memory (popups_testing.h).
#include "tvapp/gui/popups/popups_testing.h"

#include <algorithm>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/data/gui_data_testing.h"

namespace popupstest {
Windows g_win;
}  // namespace popupstest

using guidatatest::g_mw;
using popupstest::g_win;
using steps::step;

namespace {
// The journal holds unsigned words, so a negative argument shows up wrapped: -1 is recorded as
// 0xFFFFFFFF.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

// The result points into g_mw.channels, so callers change the channel in place and must not keep
// the pointer once that container changes.
guidatatest::Channel* find(int32_t major, int32_t minor) {
  for (guidatatest::Channel& c : g_mw.channels)
    if (c.major == major && c.minor == minor) return &c;
  return nullptr;
}
}  // namespace

VYR_STANDIN(int32_t, TMW_GetSourceAvailability, (int32_t window, int32_t source, uint32_t* allowed)) {
  step("TMW_GetSourceAvailability", u(window), u(source));
  // A non-zero answer returns before *allowed is written, so the caller's variable keeps its old
  // value.
  if (g_win.availabilityAnswer) return g_win.availabilityAnswer;
  // source is an index into source_types, not a type: with three entries 0 to 2 pass, while -1 and
  // 3 answer 2.
  if (source < 0 || static_cast<size_t>(source) >= g_mw.source_types.size()) return 2;
  *allowed = window == 1 && g_win.notInWindow1.count(source) ? 0 : 1;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetCaptionDisplay, (int32_t window, uint32_t* mode)) {
  step("TMW_GetCaptionDisplay", u(window));
  if (g_win.captionAnswer) return g_win.captionAnswer;
  *mode = g_win.captionDisplay;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetCaptionDisplay, (int32_t window, uint32_t mode)) {
  step("TMW_SetCaptionDisplay", u(window), mode);
  // The modes are 0 to 2. A refused mode 3 is already in the journal but leaves captionDisplay as
  // it was.
  if (mode > 2) return 2;
  g_win.captionDisplay = mode;
  return 0;
}

VYR_STANDIN(int32_t, TMW_AddChannelToList, (uint32_t list, int32_t major, int32_t minor)) {
  step("TMW_AddChannelToList", list, u(major), u(minor));
  guidatatest::Channel* c = find(major, minor);
  if (!c) return 8;
  // Adding a channel twice keeps one entry in its lists and succeeds both times.
  if (std::find(c->lists.begin(), c->lists.end(), list) == c->lists.end()) c->lists.push_back(list);
  return 0;
}
VYR_STANDIN(int32_t, TMW_RemoveChannelFromList, (uint32_t list, int32_t major, int32_t minor)) {
  step("TMW_RemoveChannelFromList", list, u(major), u(minor));
  guidatatest::Channel* c = find(major, minor);
  if (!c) return 8;
  // Removing a channel that is not in the list changes nothing and still answers 0.
  c->lists.erase(std::remove(c->lists.begin(), c->lists.end(), list), c->lists.end());
  return 0;
}

VYR_STANDIN(int32_t, TMW_SwapWindows, ()) {
  step("TMW_SwapWindows");
  std::swap(g_mw.source[0], g_mw.source[1]);
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetPipPosition, (uint32_t* position)) {
  step("TMW_GetPipPosition");
  if (g_win.pipPositionAnswer) return g_win.pipPositionAnswer;
  *position = g_win.pipPosition;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetPipPosition, (uint32_t position)) {
  step("TMW_SetPipPosition", position);
  g_win.pipPosition = position;
  // pipPosition holds the last value alone; this history also shows positions that were set and
  // then replaced.
  g_win.positionsSet.push_back(position);
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetPipSize, (uint32_t* size)) {
  step("TMW_GetPipSize");
  if (g_win.pipSizeAnswer) return g_win.pipSizeAnswer;
  *size = g_win.pipSize;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetPipSize, (uint32_t size)) {
  step("TMW_SetPipSize", size);
  g_win.pipSize = size;
  return 0;
}
// The caller gets what step() returns here, not a fixed 0.
VYR_STANDIN(int32_t, TMW_Standby, ()) { return steps::step("TMW_Standby"); }
