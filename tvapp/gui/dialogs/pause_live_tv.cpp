// The pause-live-TV floater (pause_live_tv.h).
#include "tvapp/gui/dialogs/pause_live_tv.h"

#include <algorithm>
#include <cstdio>

#include "gui_dialog_skin.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace PauseLiveTV {

namespace {

PLTVFloater* as_floater(XObject* self) { return static_cast<PLTVFloater*>(self); }

const Resources::Bitmap* icon_of(uint16_t mode) {
  switch (mode) {
    case 0: return &kDialogPltvIcon0;
    case 3: return &kDialogPltvIcon3;
    case 4: return &kDialogPltvIcon4;
    case 5: return &kDialogPltvIcon5;
    default: return nullptr;
  }
}

bool updates_in(uint16_t mode) { return mode == 0 || mode == 4 || mode == 5; }

// Hides itself: the hidden slot, both timers stopped, off its owner.
void on_hide(XObject* self, XObject*) {
  PLTVFloater* f = as_floater(self);
  kit_raise(f->HiddenSlot, f);
  kit_timer_enable(f->HideTimer, 0);
  kit_timer_enable(f->UpdateTimer, 0);
  if (f->parent) kit_group_remove(f);
}

void on_update(XObject* self, XObject*) { as_floater(self)->UpdateTime(); }

Core::String* two_digits(uint32_t n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02u", n);
  return kit_string_c(digits);
}

}  // namespace

void PLTVFloater::SetMode(uint16_t mode) {
  if (mode == Mode) return;
  Mode = mode;
  if (mode == 1 || mode == 2 || mode > 5) return;
  kit_image_set(Icon, icon_of(mode));
  if (mode == 3) {
    if (!HideTimer->enabled) kit_timer_enable(HideTimer, 1);
  } else {
    kit_timer_enable(HideTimer, 0);
  }
}

void PLTVFloater::SetExpanded(bool expanded) {
  if ((Expanded != 0) == expanded) return;
  Expanded = expanded ? 1 : 0;
  kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + (expanded ? kExpandedWidth : kCollapsedWidth), bounds.y2});
  kit_view_show(TimeText, expanded ? 1 : 0);
  if (!expanded) {
    kit_timer_enable(UpdateTimer, 0);
    return;
  }
  UpdateTime();
  if (updates_in(Mode)) kit_timer_enable(UpdateTimer, 1);
}

void PLTVFloater::UpdateTime() {
  uint32_t seconds = 0;
  if (TMW_PvrTimeShift(&seconds) != 0) gui_console("\ncalling to TMW_PvrTimeShift returns error!");
  Core::String* label = kit_string(kit_string_chars(TimeText->String),
                                   std::min<uint32_t>(kit_string_length(TimeText->String), kLabelChars));
  Core::String* t = kit_string_concat(label, two_digits(seconds / 60));
  t = kit_string_concat(t, dialogs::text(kDialogTexts_PLTV_SEPARATOR));
  kit_text_set(TimeText, kit_string_concat(t, two_digits(seconds % 60)));
}

void PLTVFloater::Init(XObject* self) {
  PLTVFloater* f = as_floater(self);
  f->Icon = kit_image(f, {49, 22, 100, 56}, icon_of(0));
  f->HideTimer = kit_timer(f, kHideMs, 0, kit_slot(f, on_hide));
  f->TimeText = kit_text_view(f, {530, 20, 720, 60}, &kSkinBook20, dialogs::text(kDialogTexts_PLTV_TIME));
  kit_text_set_align(f->TimeText, f->TimeText->Align, 1);
  kit_view_show(f->TimeText, 0);
  f->UpdateTimer = kit_timer(f, kUpdateMs, kUpdateMs, kit_slot(f, on_update));
  f->SetText(kit_string_c(""));  // the floater's own texts are its icon and time, no help lines
  f->OnSetBitmap(&kDialogPltvFrame);
  kit_set_bounds(f, {0, 0, kCollapsedWidth, 80});
}

void PLTVFloater::Done(XObject* self) {
  PLTVFloater* f = as_floater(self);
  for (Core::Timer* t : {f->HideTimer, f->UpdateTimer})
    if (t) kit_timer_enable(t, 0);
  f->HiddenSlot = KitSlot{};
}

void PLTVFloater::Mark(XObject* self) {
  PLTVFloater* f = as_floater(self);
  for (XObject* o : {static_cast<XObject*>(f->Icon), static_cast<XObject*>(f->HideTimer),
                     static_cast<XObject*>(f->TimeText), static_cast<XObject*>(f->UpdateTimer), f->HiddenSlot.receiver})
    kit_mark(o);
}

SkinBin::HelpFloaterKitClass PLTVFloaterClass = widget_class<SkinBin::HelpFloaterKitClass>(
    "PauseLiveTV::PLTVFloater", &SkinBin::HelpFloaterClass, sizeof(PLTVFloater), [](SkinBin::HelpFloaterKitClass& c) {
      c.Init = PLTVFloater::Init;
      c.Done = PLTVFloater::Done;
      c.Mark = PLTVFloater::Mark;
    });

}  // namespace PauseLiveTV
