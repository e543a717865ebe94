// The surf guide's info region (surf_info_region.h).
#include "tvapp/gui/guide/surf_info_region.h"

#include "guide_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/guide/guide_data.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace Guide {

namespace {

// Shows the details of the selected programme under the banner: its description with scroll
// indicators, the video and audio labels, and a signal meter. Text arrives through SetData in a
// courier object, while the signal is read from the middleware, once on showing and then by a
// timer that runs only while the region is visible. Up and Down scroll the description, and other
// events go on to the routing form. Whatever changes the text or its position must refresh the
// indicators afterwards, because they are computed from both.
constexpr int32_t kScrollBarWidth = 30, kIndicatorHeight = 15;

// The casts are unchecked: they rely on the class tables below passing each slot an object of its
// own class.
SurfGuideInfoRegion* as_region(XObject* self) { return static_cast<SurfGuideInfoRegion*>(self); }
InfoRegionScrollBar* as_bar(XObject* self) { return static_cast<InfoRegionScrollBar*>(self); }

// ---- The scroll indicator ----

// ---- The region ----

Views::Text* label(SurfGuideInfoRegion* r, const KitRect& bounds, uint32_t align) {
  Views::Text* t = kit_text_view(r, bounds, &kSkinBook20, kit_string(nullptr, 0));
  if (t) {
    kit_text_set_colour(t, kInfoLabelColour);
    kit_text_set_align(t, align, 1);
  }
  return t;
}

}  // namespace

SignalBars InfoRegion_SignalBars(uint32_t quality) {
  const uint32_t level = quality * 7u / 100u;
  // A quality below 15 rounds down to level 0 (14 x 7 / 100 = 0) but still gets one bar, so the
  // meter is never empty.
  if (level == 0) return {&kSkinSignalWeak, 1};
  // The weak strip serves up to level 3, which ends at quality 57; 58 gives level 4 and the strong
  // strip.
  if (level <= 3) return {&kSkinSignalWeak, static_cast<int32_t>(level)};
  if (level <= 7) return {&kSkinSignalStrong, static_cast<int32_t>(level)};
  // Reached from quality 115 on, where 115 x 7 / 100 = 8 exceeds the seven bars.
  return {&kSkinSignalStrong, 7};
}

// All three values share one unit, and total - page is the last position that can be reached. With
// position 3, page 10 and total 20 both arrows show; at position 10 Down goes away.
void InfoRegionScrollBar::UpdateIndicators(int32_t position, int32_t page, int32_t total) {
  if (total < 1) {
    kit_view_show(Up, 0);
    kit_view_show(Down, 0);
    return;
  }
  kit_view_show(Up, position >= 1);
  kit_view_show(Down, position < total - page);
}

// An object of another class is ignored and the old contents stay. A null string in the courier
// empties its field, so nothing of the previous programme remains.
void SurfGuideInfoRegion::SetData(XObject* courier) {
  auto* c = kit_as<InfoRegionCourier>(courier, InfoRegionCourierClass);
  if (!c) return;
  kit_text_set(VideoText, c->Video ? c->Video : kit_string(nullptr, 0));
  kit_text_set(AudioText, c->Audio ? c->Audio : kit_string(nullptr, 0));
  kit_text_form_set_text(Description, c->Text ? c->Text : kit_string(nullptr, 0));
  // Scrolling by the negative of the present position brings a shown text back to its first line.
  if (visible && Description) kit_text_form_scroll_by(Description, 0, -kit_text_form_position(Description));
  // Comes last, because the indicators depend on the new text's length and on the position just
  // reset.
  UpdateIndicators();
}

void SurfGuideInfoRegion::SetVisible(uint8_t shown) {
  kit_view_show(this, shown);
  if (shown) {
    kit_timer_enable(SignalTimer, 1);
    // The first reading is posted, so the meter need not wait a whole timer period. If the region
    // is hidden again before the call runs, SignalSlot finds it invisible and reads nothing.
    kit_post(kit_slot(this, SignalSlot), this);
  } else {
    kit_timer_enable(SignalTimer, 0);
  }
}

// The video and audio labels go with the meter. The timer is not touched, so readings continue
// while the region itself is shown.
void SurfGuideInfoRegion::ShowSignal(uint8_t shown) {
  kit_view_show(SignalBackground, shown);
  kit_view_show(SignalCaption, shown);
  kit_view_show(Meter, shown);
  kit_view_show(VideoText, shown);
  kit_view_show(AudioText, shown);
}

void SurfGuideInfoRegion::UpdateSignal() {
  uint32_t quality = 0;
  // A failed read counts as quality 0, whatever the call left in the variable, and so ends as one
  // bar on the weak strip.
  if (TMW_GetSignalQuality(0, &quality) != 0) quality = 0;
  kit_trace_num(guide_text(kGuideTexts_TRACE_SIGNAL), static_cast<int32_t>(quality));
  const SignalBars m = InfoRegion_SignalBars(quality);
  Level = m.bars;
  kit_image_list_set_bitmap(Meter, m.strip);
  // The frame number equals the number of bars, from 1 to 7, so both strips must keep their frames
  // in that order.
  kit_image_list_set_frame(Meter, m.bars);
}

// Negative `lines` scroll towards the start. The step turns lines into the form's scroll unit; a
// text that fits its field does not move.
void SurfGuideInfoRegion::ScrollText(int32_t lines) {
  if (!Description) return;
  kit_text_form_scroll_by(Description, 0, lines * kit_text_form_step(Description));
  UpdateIndicators();
}

void SurfGuideInfoRegion::UpdateIndicators() {
  if (!ScrollBar || !Description) return;
  const int32_t page = kit_view_height(Description);
  // The total is built as the largest scroll position plus one page, so UpdateIndicators gets that
  // largest position back when it subtracts the page. A text that fits has 0 there, and both
  // arrows are hidden.
  ScrollBar->UpdateIndicators(kit_text_form_position(Description), page, kit_text_form_max_scroll(Description) + page);
}

void SurfGuideInfoRegion::SignalSlot(XObject* self, XObject*) {
  SurfGuideInfoRegion* r = as_region(self);
  // Both the timer and a posted call arrive here, possibly after the region was hidden or removed,
  // so its life, visibility and parent are checked before the middleware is asked.
  if (kit_alive(r) && r->visible && r->parent) r->UpdateSignal();
}

void InfoRegionScrollBar::Init(XObject* self) {
  InfoRegionScrollBar* b = as_bar(self);
  // Takes no focus, so that the description keeps it.
  b->focusable = 0;
  kit_view_set_bounds(b, {0, 0, kScrollBarWidth, 80});
  b->Up = kit_image_indicator(b, {0, 0, kScrollBarWidth, kIndicatorHeight}, &kSkinIndicatorUp);
  b->Down = kit_image_indicator(b, {0, 80 - kIndicatorHeight, kScrollBarWidth, 80}, &kSkinIndicatorDown);
  kit_indicator_set_state(b->Up, 1);
  kit_indicator_set_state(b->Down, 1);
}

void InfoRegionScrollBar::Done(XObject* self) { as_bar(self)->Up = as_bar(self)->Down = nullptr; }

void InfoRegionScrollBar::Mark(XObject* self) {
  kit_mark(as_bar(self)->Up);
  kit_mark(as_bar(self)->Down);
}

void InfoRegionScrollBar::SetBounds(XObject* self, const KitRect* r) {
  InfoRegionScrollBar* b = as_bar(self);
  kit_view_set_bounds(b, *r);
  if (b->Down) {
    const int32_t h = kit_view_height(b->Down);
    // Moves the lower arrow to the new bottom edge at its own height: in a bar 100 high, an arrow
    // of 15 lies from 85 to 100. `r` is in the parent's coordinates, hence the subtraction.
    kit_view_set_bounds(b->Down, {b->Down->bounds.x1, (r->y2 - r->y1) - h, b->Down->bounds.x2, r->y2 - r->y1});
  }
}

KitClass InfoRegionScrollBarClass = widget_class<KitClass>("Guide::InfoRegionScrollBar", &Core::GroupClass,
                                                           sizeof(InfoRegionScrollBar), [](KitClass& c) {
                                                             c.Init = InfoRegionScrollBar::Init;
                                                             c.Done = InfoRegionScrollBar::Done;
                                                             c.Mark = InfoRegionScrollBar::Mark;
                                                             c.SetBounds = InfoRegionScrollBar::SetBounds;
                                                           });

void SurfGuideInfoRegion::Init(XObject* self) {
  SurfGuideInfoRegion* r = as_region(self);
  kit_view_set_bounds(r, kInfoRegionSize);
  r->Opacity = kInfoRegionOpacity;
  // Grounds darker than the guide's panel: the labels' grey, drawn at the region's opacity, reads on them.
  r->Background = kit_frame_view(r, kInfoRegionSize, &kSkinInfoPanel);
  r->Separator = kit_rectangle(r, kInfoSeparator, kInfoSeparatorColour);
  // Both labels share one rectangle and are kept apart by their alignment alone.
  r->VideoText = label(r, kInfoLabels, 0);
  r->AudioText = label(r, kInfoLabels, 2);
  r->SignalBackground = kit_frame_view(r, kInfoSignalBackground, &kSkinInfoSignalGround);
  r->SignalCaption = label(r, kInfoSignalCaption, 0);
  kit_text_set(r->SignalCaption, guide_text(kGuideTexts_SIGNAL));
  r->Meter = kit_image_list(r, kInfoMeter, &kSkinSignalWeak);
  if (r->Meter) {
    kit_image_list_set_frame_size(r->Meter, kMeterFrameWidth, kMeterFrameHeight);
    kit_image_list_set_frame(r->Meter, 1);
  }
  // Matches the frame set on the meter, so the two agree before the first reading.
  r->Level = 1;
  r->Description = static_cast<Forms::TextForm*>(kit_new(&Forms::TextFormClass, r));
  if (r->Description) {
    kit_set_bounds(r->Description, kInfoDescription);
    kit_text_form_set_font(r->Description, &kSkinBook20);
    kit_text_form_set_colour(r->Description, kInfoDescriptionColour);
    kit_text_form_set_text(r->Description, guide_text(kGuideTexts_NO_INFORMATION));
    kit_group_focus(r, r->Description);
  }
  r->ScrollBar = static_cast<InfoRegionScrollBar*>(kit_new(&InfoRegionScrollBarClass, r));
  if (r->ScrollBar) kit_set_bounds(r->ScrollBar, kInfoScrollBar);
  // The first delay and the period are the same. The timer is left for SetVisible to start, as the
  // region is opened hidden.
  r->SignalTimer = kit_timer(r, kSignalPeriodMs, kSignalPeriodMs, kit_slot(r, SurfGuideInfoRegion::SignalSlot));
  // Needs both the description and the scroll bar, so it runs after both are made.
  r->UpdateIndicators();
}

void SurfGuideInfoRegion::Done(XObject* self) {
  SurfGuideInfoRegion* r = as_region(self);
  // Stopped before the fields are cleared, since a reading would still write to the meter.
  kit_timer_enable(r->SignalTimer, 0);
  r->Background = nullptr;
  r->Separator = nullptr;
  r->VideoText = r->AudioText = r->SignalCaption = nullptr;
  r->SignalBackground = nullptr;
  r->Meter = nullptr;
  r->Description = nullptr;
  r->ScrollBar = nullptr;
  r->SignalTimer = nullptr;
}

// Covers the same ten fields that Done clears; an object field added to the region belongs in
// both.
void SurfGuideInfoRegion::Mark(XObject* self) {
  SurfGuideInfoRegion* r = as_region(self);
  for (XObject* o :
       {static_cast<XObject*>(r->Background), static_cast<XObject*>(r->Separator), static_cast<XObject*>(r->VideoText),
        static_cast<XObject*>(r->AudioText), static_cast<XObject*>(r->SignalBackground),
        static_cast<XObject*>(r->SignalCaption), static_cast<XObject*>(r->Meter), static_cast<XObject*>(r->Description),
        static_cast<XObject*>(r->ScrollBar), static_cast<XObject*>(r->SignalTimer)})
    kit_mark(o);
}

void SurfGuideInfoRegion::SetBounds(XObject* self, const KitRect* b) {
  SurfGuideInfoRegion* r = as_region(self);
  kit_view_set_bounds(r, *b);
  // Only the background follows a new size; the labels, the meter and the description keep the
  // places Init gave them.
  if (r->Background) kit_view_set_bounds(r->Background, {0, 0, b->x2 - b->x1, b->y2 - b->y1});
}

int32_t SurfGuideInfoRegion::HandleEvent(XObject* self, XObject* event) {
  SurfGuideInfoRegion* r = as_region(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  // Up and Down are used up here even when the text cannot scroll, so at either end of the
  // description they do not travel further.
  if (k && (k->Code == kKeyUp || k->Code == kKeyDown)) {
    r->ScrollText(k->Code == kKeyUp ? -1 : 1);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass SurfGuideInfoRegionClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "Guide::SurfGuideInfoRegion", &KeyRouters::KeyRoutingFormClass, sizeof(SurfGuideInfoRegion),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = SurfGuideInfoRegion::Init;
      c.Done = SurfGuideInfoRegion::Done;
      c.Mark = SurfGuideInfoRegion::Mark;
      c.SetBounds = SurfGuideInfoRegion::SetBounds;
      c.HandleEvent = SurfGuideInfoRegion::HandleEvent;
    });

}  // namespace Guide
