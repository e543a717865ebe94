// The factory menu's page 2: the converter input's check boxes, the two
// slider groups over system properties 4-6 and 7-9, and the calibration
// (factory_menu.h).
#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/factory/factory_common.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace FactoryMenu {

using namespace factory;

namespace {

// The input property tells the board which input the slider values belong to. The select property
// is written with 0 in each place that uses it, and the calibrate property with 1 to start a
// calibration.
constexpr uint32_t kPropInput = 2, kPropSelect = 3, kPropCalibrate = 10;
// The position in each array is the slider's index in its group. The group shown on top uses the
// higher numbers, 7 to 9.
constexpr uint32_t kLowerIds[3] = {4, 5, 6};
constexpr uint32_t kUpperIds[3] = {7, 8, 9};

// A failed read counts as 0. A negative value turns into a very large one, -1 into 4294967295, so
// Load's single upper limit also catches it.
uint32_t read_property(uint32_t id) {
  int32_t value = 0;
  if (TMW_GetProperty(id, &value) != 0) value = 0;
  return static_cast<uint32_t>(value);
}

// ---- The check boxes ------------------------------------------------------------------------------

CheckBoxRegion* as_boxes(XObject* self) { return static_cast<CheckBoxRegion*>(self); }

// Every box unticked, then the focused one ticked and chosen.
void on_box_pressed(XObject* self, XObject*) {
  CheckBoxRegion* r = as_boxes(self);
  for (SkinBin::CheckBox* b : r->Boxes) {
    if (b) b->OnSetChecked(0);
  }
  for (int32_t i = 0; i < 3; ++i) {
    // The focus decides which box is chosen, not the sender, so a box must have the focus before
    // this is called. If none has it, `Selection` keeps its old value.
    if (r->Boxes[i] && r->focus == r->Boxes[i]) {
      r->Boxes[i]->OnSetChecked(1);
      r->Selection = i;
    }
  }
  // Raised even when the same box is pressed again, which makes the page load that input's values
  // once more.
  kit_raise(r->OnSelectionChanged, r);
}

// ---- One slider group -------------------------------------------------------------------------------

RGBSliders* as_group(XObject* self) { return static_cast<RGBSliders*>(self); }

void show_value(RGBSliders* g, int32_t i) {
  if (g->Values[i] && g->Sliders[i]) kit_text_set(g->Values[i], kit_string_int(g->Sliders[i]->Value));
}

void on_slider(XObject* self, XObject* sender) {
  RGBSliders* g = as_group(self);
  for (int32_t i = 0; i < 3; ++i) {
    // One function serves the three sliders, and the sender tells which of them moved.
    if (sender != g->Sliders[i]) continue;
    show_value(g, i);
    // While SetValues is filling the sliders, the number beside a slider is still refreshed but no
    // change is reported. Otherwise values just read from the board would be written back to it.
    if (!g->Setting) kit_raise(g->OnChange[i], g);
  }
}

// ---- The correction ---------------------------------------------------------------------------------

ADCCorrection* as_correction(XObject* self) { return static_cast<ADCCorrection*>(self); }

// A slider step: the input and the select property, then the value.
void write_value(ADCCorrection* c, uint32_t id, int32_t value) {
  TMW_SetProperty(kPropInput, c->Input);
  TMW_SetProperty(kPropSelect, 0);
  TMW_SetProperty(id, value);
}

// A slot carries no index, so each slider of each group gets its own instance: <1, true> writes
// property 8 and <2, false> property 6. The sender here is the group, because on_slider raises
// OnChange with the group and not the slider.
template <int kSlider, bool kUpper>
void on_group_change(XObject* self, XObject* sender) {
  ADCCorrection* c = as_correction(self);
  RGBSliders* g = as_group(sender);
  if (!g || !g->Sliders[kSlider]) return;
  write_value(c, kUpper ? kUpperIds[kSlider] : kLowerIds[kSlider], g->Sliders[kSlider]->Value);
}

// ---- The page ----------------------------------------------------------------------------------------

FactoryMenuPage02* as_page2(XObject* self) { return static_cast<FactoryMenuPage02*>(self); }

void on_selection(XObject* self, XObject*) {
  FactoryMenuPage02* p = as_page2(self);
  // The index of the ticked box, 0 to 2, is itself the input number given to Load.
  if (p->Correction && p->Inputs) p->Correction->Load(p->Inputs->Selection);
}

void on_calibrate(XObject* self, XObject*) {
  FactoryMenuPage02* p = as_page2(self);
  // The input is not written here: the calibration runs on the one that the last Load or slider
  // step selected. The select property goes first, as with every other access to the board.
  TMW_SetProperty(kPropSelect, 0);
  TMW_SetProperty(kPropCalibrate, 1);
  // Read again afterwards, so that the sliders show what the board reports after the calibration
  // and not the old values.
  if (p->Correction && p->Inputs) p->Correction->Load(p->Inputs->Selection);
}

}  // namespace

// ---- The operations ------------------------------------------------------------------------------

void RGBSliders::SetValues(int32_t first, int32_t second, int32_t third) {
  const int32_t v[3] = {first, second, third};
  // Set around the whole loop, because SetValue can signal on_slider for each slider. It must be
  // cleared again at the end, or the viewer's own steps would no longer reach the board.
  Setting = 1;
  for (int32_t i = 0; i < 3; ++i) {
    if (!Sliders[i]) continue;
    Sliders[i]->SetValue(v[i]);
    if (Values[i]) kit_text_set(Values[i], kit_string_int(v[i]));
  }
  Setting = 0;
}

// The maximum comes first in the parameter list, so a full range is written as
// SetRange(kAdcMaximum, 0).
void RGBSliders::SetRange(int32_t maximum, int32_t minimum) {
  for (SkinBin::Slider* s : Sliders) {
    if (!s) continue;
    s->SetMinValue(minimum);
    s->SetMaxValue(maximum);
  }
}

void RGBSliders::SetActive(uint8_t active) {
  // Brought to 0 or 1 first, so that two different nonzero values compare as the same state below.
  active = active ? 1 : 0;
  // An unchanged state returns before the focus is touched, so loading another input does not
  // throw the viewer back to the first slider of the group.
  if (Active == active) return;
  Active = active;
  for (SkinBin::Slider* s : Sliders) {
    if (s) kit_ctrl_enable(s, active);
  }
  for (Views::Text* t : Values) {
    if (t) kit_text_set_colour(t, active ? kFactoryWhite : kFactoryGrey);
  }
  // Runs just on the change from off to on, when the group may have lost its focus while its
  // sliders were disabled.
  if (active && Sliders[0]) kit_group_focus(this, Sliders[0]);
}

void RGBSliders::SetTitle(Core::String* title) {
  Title = title;
  if (TitleText) kit_text_set(TitleText, title);
}

void RGBSliders::SetHelp(int32_t slider, Core::String* help) {
  // The index comes straight from the caller and is used on arrays of three, so anything outside 0
  // to 2 is ignored.
  if (slider < 0 || slider > 2) return;
  Help[slider] = help;
  if (Sliders[slider]) Sliders[slider]->HelpText = help;
}

void ADCCorrection::Load(int32_t input) {
  // Kept for the slider steps that follow: write_value sends this input ahead of each new value.
  Input = input;
  // Both writes have to come before the reads below, which would otherwise return the values of
  // the input selected earlier.
  TMW_SetProperty(kPropInput, input);
  TMW_SetProperty(kPropSelect, 0);
  uint32_t upper[3], lower[3];
  for (int32_t i = 0; i < 3; ++i) upper[i] = read_property(kUpperIds[i]);
  for (int32_t i = 0; i < 3; ++i) lower[i] = read_property(kLowerIds[i]);
  char line[160];
  // The size limit makes a longer trace text come out cut off instead of running past the buffer.
  std::snprintf(line, sizeof line, "%s%i", utf8(text(kFactoryTexts_ADC_INPUT_TRACE)).c_str(), input);
  kit_trace_c(line);
  std::snprintf(line, sizeof line, "%s%u %u %u", utf8(text(kFactoryTexts_ADC_UPPER_TRACE)).c_str(), upper[0], upper[1],
                upper[2]);
  kit_trace_c(line);
  std::snprintf(line, sizeof line, "%s%u %u %u", utf8(text(kFactoryTexts_ADC_LOWER_TRACE)).c_str(), lower[0], lower[1],
                lower[2]);
  kit_trace_c(line);
  // Placed after the traces, so the board's values are logged even when the two groups could not
  // be made.
  if (!Upper || !Lower) return;
  // The range is set before the values, so that each value is placed on the scale it belongs to.
  Upper->SetRange(kAdcMaximum, 0);
  Lower->SetRange(kAdcMaximum, 0);
  bool out_of_range = false;
  // One bad value among the six is enough to disable both groups, as the correction is treated as
  // a whole.
  for (int32_t i = 0; i < 3; ++i) out_of_range = out_of_range || upper[i] > kAdcMaximum || lower[i] > kAdcMaximum;
  if (out_of_range) {
    // The zeros are just for show: SetValues reports no change, so the board keeps what it has.
    Upper->SetValues(0, 0, 0);
    Lower->SetValues(0, 0, 0);
    Upper->SetActive(0);
    Lower->SetActive(0);
    kit_ctrl_enable(this, 0);
    // A control that cannot be used keeps no focus: the page's moves up to the calibration.
    if (parent && parent->focus == this) kit_focus_next(parent, 0);
    return;
  }
  // The casts lose nothing, since each value has passed the test against kAdcMaximum.
  Upper->SetValues(static_cast<int32_t>(upper[0]), static_cast<int32_t>(upper[1]), static_cast<int32_t>(upper[2]));
  Lower->SetValues(static_cast<int32_t>(lower[0]), static_cast<int32_t>(lower[1]), static_cast<int32_t>(lower[2]));
  // Both groups and the correction are enabled before the focus is given, because an earlier input
  // with bad values may have left them disabled.
  Upper->SetActive(1);
  Lower->SetActive(1);
  kit_ctrl_enable(this, 1);
  // This sets the focus inside the correction and not the page's, so a viewer who is on the check
  // boxes stays there while the values change.
  kit_group_focus(this, Upper);
}

// ---- The classes -----------------------------------------------------------------------------------

void CheckBoxRegion::Init(XObject* self) {
  CheckBoxRegion* r = as_boxes(self);
  kit_set_bounds(r, {0, 0, 382, 60});
  constexpr KitRect kBoxes[3] = {{20, 10, 130, 40}, {138, 10, 248, 40}, {255, 10, 365, 41}};
  constexpr uint32_t kCaptions[3] = {kFactoryTexts_INPUT_1, kFactoryTexts_INPUT_2, kFactoryTexts_INPUT_3};
  constexpr uint32_t kHelps[3] = {kFactoryTexts_INPUT_1_HELP, kFactoryTexts_INPUT_2_HELP, kFactoryTexts_INPUT_3_HELP};
  r->Frame = make_focus_frame(r);
  r->Navigator = make_navigator(r, {0, 0, 164, 59});
  // The boxes share this navigator, but the region starts with it hidden.
  if (r->Navigator) kit_view_show(r->Navigator, 0);
  for (int32_t i = 0; i < 3; ++i) {
    auto* b = static_cast<SkinBin::CheckBox*>(kit_new(&SkinBin::CheckBoxClass, r));
    r->Boxes[i] = b;
    if (!b) continue;
    kit_set_bounds(b, kBoxes[i]);
    b->SetCaption(text(kCaptions[i]));
    b->HelpText = text(kHelps[i]);
    b->SetTextColorNormal(kFactoryWhite);
    b->SetTextColorFocused(kFactoryBlack);
    b->OnActivate = kit_slot(r, on_box_pressed);
    b->FocusFrame = r->Frame;
    b->Navigator = r->Navigator;
    b->SetNavDown(1);
    // The first box has no neighbour on the left and the third none on the right, so those
    // directions stay off.
    b->SetNavLeft(i > 0 ? 1 : 0);
    b->SetNavRight(i < 2 ? 1 : 0);
  }
  // The input the board reports: the second box for 1, the third for 2, else the first.
  const uint32_t v = read_property(kPropInput);
  // Any other number, and a failed read, which gives 0, selects the first box.
  const int32_t chosen = v == 1 ? 1 : v == 2 ? 2 : 0;
  // The focus has to be set before on_box_pressed, which finds the chosen box by it. No receiver
  // is connected to OnSelectionChanged yet, so this first choice loads nothing and the page calls
  // Load itself.
  if (r->Boxes[chosen]) kit_group_focus(r, r->Boxes[chosen]);
  on_box_pressed(r, r->Boxes[chosen]);
}

void CheckBoxRegion::Mark(XObject* self) {
  CheckBoxRegion* r = as_boxes(self);
  for (XObject* o :
       {static_cast<XObject*>(r->Boxes[0]), static_cast<XObject*>(r->Boxes[1]), static_cast<XObject*>(r->Boxes[2]),
        static_cast<XObject*>(r->Frame), static_cast<XObject*>(r->Navigator), r->OnSelectionChanged.receiver})
    kit_mark(o);
}

// Left to the box on the left (the first box hands it on), Right to the
// one on the right (consumed on the third).
int32_t CheckBoxRegion::HandleEvent(XObject* self, XObject* event) {
  CheckBoxRegion* r = as_boxes(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    if (k->Code == kKeyLeft && focus_step(r, 0)) return 1;
    if (k->Code == kKeyRight) {
      focus_step(r, 1);
      // Returned whether or not the focus moved, whereas Left above is consumed just when it did.
      return 1;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass CheckBoxRegionClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("FactoryMenu::CheckBoxRegion", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(CheckBoxRegion), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = CheckBoxRegion::Init;
                                                       c.Mark = CheckBoxRegion::Mark;
                                                       c.HandleEvent = CheckBoxRegion::HandleEvent;
                                                     });

void RGBSliders::Init(XObject* self) {
  RGBSliders* g = as_group(self);
  kit_set_bounds(g, {0, 0, 497, 140});
  constexpr uint32_t kLabels[3] = {kFactoryTexts_LABEL_1, kFactoryTexts_LABEL_2, kFactoryTexts_LABEL_3};
  g->TitleText = make_text(g, {150, 0, 320, 30}, nullptr, kFactoryWhite);
  if (g->TitleText) kit_text_set_align(g->TitleText, 1, 1);
  g->Frame = make_focus_frame(g);
  g->Navigator = make_navigator(g, {0, 0, 164, 59});
  for (int32_t i = 0; i < 3; ++i) {
    // The rows start at 30, 60 and 90 and are 20 high, so the last one ends at 110.
    const int32_t y = 30 + 30 * i;
    g->Labels[i] = make_text(g, {10, y, 20, y + 20}, text(kLabels[i]), kFactoryWhite);
    g->Values[i] = make_text(g, {450, y, 490, y + 20}, kit_string_int(0), kFactoryWhite);
    auto* s = static_cast<SkinBin::Slider*>(kit_new(&SkinBin::SliderClass, g));
    g->Sliders[i] = s;
    if (!s) continue;
    kit_set_bounds(s, {30, y, 430, y + 20});
    s->SetMinValue(0);
    s->SetMaxValue(kAdcMaximum);
    s->SetThumbVisible(0);
    s->OnSetFillBitmap(&kSkinSliderFill);
    s->OnSetTrackBitmap(&kSkinSliderTrack);
    s->SetNavUp(1);
    s->SetNavDown(1);
    s->SetNavLeft(1);
    s->SetNavRight(1);
    s->FocusFrame = g->Frame;
    s->Navigator = g->Navigator;
    // Connected after the range is set, so the set-up steps above cannot call on_slider.
    s->OnValue = kit_slot(g, on_slider);
  }
  // Has to match the sliders, which start enabled. If it began as 0, a first SetActive(0) would
  // see no change and leave them usable.
  g->Active = 1;
  if (g->Sliders[0]) kit_group_focus(g, g->Sliders[0]);
}

void RGBSliders::Mark(XObject* self) {
  RGBSliders* g = as_group(self);
  for (int32_t i = 0; i < 3; ++i) {
    kit_mark(g->Sliders[i]);
    kit_mark(g->Labels[i]);
    kit_mark(g->Values[i]);
    kit_mark(g->Help[i]);
    kit_mark(g->OnChange[i].receiver);
  }
  for (XObject* o : {static_cast<XObject*>(g->TitleText), static_cast<XObject*>(g->Frame),
                     static_cast<XObject*>(g->Navigator), static_cast<XObject*>(g->Title)})
    kit_mark(o);
}

// Up and Down between the sliders; at the ends the key goes to the correction.
int32_t RGBSliders::HandleEvent(XObject* self, XObject* event) {
  RGBSliders* g = as_group(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    kit_trace_num(text(kFactoryTexts_SLIDERS_KEY_TRACE), k->Code);
    // focus_step reports no move at the first and last slider, and the key then goes on through
    // the base to the correction.
    if ((k->Code == kKeyUp || k->Code == kKeyDown) && focus_step(g, k->Code == kKeyDown)) return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass RGBSlidersClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("FactoryMenu::RGBSliders", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(RGBSliders), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = RGBSliders::Init;
                                                       c.Mark = RGBSliders::Mark;
                                                       c.HandleEvent = RGBSliders::HandleEvent;
                                                     });

void ADCCorrection::Init(XObject* self) {
  ADCCorrection* c = as_correction(self);
  kit_set_bounds(c, {0, 0, 497, 260});
  // The upper group first: Down moves from it to the lower one.
  c->Upper = static_cast<RGBSliders*>(kit_new(&RGBSlidersClass, c));
  c->Lower = static_cast<RGBSliders*>(kit_new(&RGBSlidersClass, c));
  // Load makes the same test, so a correction without its groups still reads and traces the
  // values.
  if (!c->Upper || !c->Lower) return;
  // The two areas overlap between 120 and 160, but the upper group's last row ends at 110, so none
  // of its rows lies under the lower group.
  kit_set_bounds(c->Upper, {0, 0, 500, 160});
  kit_set_bounds(c->Lower, {0, 120, 500, 260});
  c->Upper->SetTitle(text(kFactoryTexts_UPPER_TITLE));
  c->Lower->SetTitle(text(kFactoryTexts_LOWER_TITLE));
  constexpr uint32_t kUpperHelp[3] = {kFactoryTexts_UPPER_HELP_1, kFactoryTexts_UPPER_HELP_2,
                                      kFactoryTexts_UPPER_HELP_3};
  constexpr uint32_t kLowerHelp[3] = {kFactoryTexts_LOWER_HELP_1, kFactoryTexts_LOWER_HELP_2,
                                      kFactoryTexts_LOWER_HELP_3};
  for (int32_t i = 0; i < 3; ++i) {
    c->Upper->SetHelp(i, text(kUpperHelp[i]));
    c->Lower->SetHelp(i, text(kLowerHelp[i]));
  }
  // The position in OnChange must equal the slider number in the template argument, as on_slider
  // raises the entry with the moved slider's index.
  c->Upper->OnChange[0] = kit_slot(c, on_group_change<0, true>);
  c->Upper->OnChange[1] = kit_slot(c, on_group_change<1, true>);
  c->Upper->OnChange[2] = kit_slot(c, on_group_change<2, true>);
  c->Lower->OnChange[0] = kit_slot(c, on_group_change<0, false>);
  c->Lower->OnChange[1] = kit_slot(c, on_group_change<1, false>);
  c->Lower->OnChange[2] = kit_slot(c, on_group_change<2, false>);
  kit_group_focus(c, c->Upper);
}

void ADCCorrection::Mark(XObject* self) {
  ADCCorrection* c = as_correction(self);
  kit_mark(c->Upper);
  kit_mark(c->Lower);
}

// Up and Down between the groups; at either end the key goes to the page.
int32_t ADCCorrection::HandleEvent(XObject* self, XObject* event) {
  ADCCorrection* c = as_correction(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    // Seen here once the upper group has handed Down on from its last slider. If the lower group
    // cannot take the focus, the key goes on to the page instead.
    if (k->Code == kKeyDown && c->focus == c->Upper && kit_can_focus(c->Lower)) {
      kit_group_focus(c, c->Lower);
      return 1;
    }
    if (k->Code == kKeyUp && c->focus == c->Lower && kit_can_focus(c->Upper)) {
      kit_group_focus(c, c->Upper);
      return 1;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass ADCCorrectionClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("FactoryMenu::ADCCorrection", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(ADCCorrection), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = ADCCorrection::Init;
                                                       c.Mark = ADCCorrection::Mark;
                                                       c.HandleEvent = ADCCorrection::HandleEvent;
                                                     });

void FactoryMenuPage02::Init(XObject* self) {
  FactoryMenuPage02* p = as_page2(self);
  kit_set_bounds(p, kFactoryPageBounds);
  // In the order Up walks them backwards: the check boxes, the calibration, the correction.
  p->Inputs = static_cast<CheckBoxRegion*>(kit_new(&CheckBoxRegionClass, p));
  p->CalibrateButton = make_button(p, {110, 139, 390, 169}, text(kFactoryTexts_CALIBRATE),
                                   text(kFactoryTexts_CALIBRATE_HELP), on_calibrate);
  p->Correction = static_cast<ADCCorrection*>(kit_new(&ADCCorrectionClass, p));
  p->Navigator = make_navigator(p, {560, 50, 724, 109});
  // With a part missing, the page stays without its links and loads nothing. The calibration slot
  // is already connected by then, which is why its handler tests for the parts itself.
  if (!p->Inputs || !p->CalibrateButton || !p->Correction) return;
  // The region reaches down to 150 and the button starts at 139, but the boxes end at 90 + 41 =
  // 131, so they stay clear of it.
  kit_set_bounds(p->Inputs, {70, 90, 450, 150});
  kit_set_bounds(p->Correction, {10, 180, 510, 440});
  p->CalibrateButton->Navigator = p->Navigator;
  p->CalibrateButton->SetNavUp(1);
  p->CalibrateButton->SetNavDown(1);
  // Must come before Load. If the values are out of range, Load disables the correction and moves
  // the page's focus on, but just when it finds the correction focused.
  kit_group_focus(p, p->Correction);
  p->Inputs->OnSelectionChanged = kit_slot(p, on_selection);
  // The region chose its box during its own creation, before the slot above was connected, so the
  // first values have to be fetched here.
  p->Correction->Load(p->Inputs->Selection);
}

void FactoryMenuPage02::Mark(XObject* self) {
  FactoryMenuPage02* p = as_page2(self);
  for (XObject* o : {static_cast<XObject*>(p->Correction), static_cast<XObject*>(p->CalibrateButton),
                     static_cast<XObject*>(p->Inputs), static_cast<XObject*>(p->Navigator)})
    kit_mark(o);
}

// Up and Down between the three parts (the base's), Left and Right consumed.
int32_t FactoryMenuPage02::HandleEvent(XObject* self, XObject* event) {
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    // Reached by keys the focused part did not use, such as Left on the first check box. Returning
    // 1 keeps them from the base page.
    if (k->Code == kKeyLeft || k->Code == kKeyRight) return 1;
  }
  return FactoryMenuPageClass.HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass FactoryMenuPage02Class = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::FactoryMenuPage02", &FactoryMenuPageClass, sizeof(FactoryMenuPage02),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = FactoryMenuPage02::Init;
      c.Mark = FactoryMenuPage02::Mark;
      c.HandleEvent = FactoryMenuPage02::HandleEvent;
    });

}  // namespace FactoryMenu
