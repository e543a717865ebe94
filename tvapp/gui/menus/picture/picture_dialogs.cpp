// The picture settings page's slider bar and choosers (picture_dialogs.h).
#include "tvapp/gui/menus/picture/picture_dialogs.h"

#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/picture/picture_settings_menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace PictureSettings {

namespace {

// Runs two sorts of dialogs over the picture settings: a bar with one slider, and choosers with a
// column of buttons. Both apply a value as soon as the user moves, the bar in on_slider_value and
// the choosers in on_button_focus, so closing has nothing left to save. The choosers share one set
// of functions and differ only in a constant ChooserKind table, picked by template argument when
// built and by class in kind_of afterwards. Closing goes through close_dialog, which ends the
// modal state or leaves the group and tells the opener.
PopUpEditSetting* as_bar(XObject* self) { return static_cast<PopUpEditSetting*>(self); }
Chooser* as_chooser(XObject* self) { return static_cast<Chooser*>(self); }

Core::String* decimal(int32_t v) { return kit_string_int(v); }

// The nearest focus-change slot above `cls`.
int32_t base_focus_changed(const KitClass* cls, XObject* self, uint8_t focused) {
  // The search begins with `cls` itself, so a slot passes its base class here. With its own class
  // it would find itself and recurse without end.
  for (const KitClass* c = cls; c; c = c->base) {
    if (c->OnFocusChanged) return c->OnFocusChanged(self, focused);
  }
  return 0;
}

// A dialog leaves the screen: the modal state ends (the opener's closed slot
// follows, posted), or, never made modal, it leaves its group and tells the opener at once.
void close_dialog(Core::View* d) {
  if (d->modal) {
    kit_modal_end(d);
    // The return keeps the closed slot from being raised a second time by the lines below, since
    // the end of the modal state brings it.
    return;
  }
  if (d->parent) kit_group_remove(d);
  kit_raise(d->closed, d);
}
void close_bar(PopUpEditSetting* d) { close_dialog(d); }

void stop_timer(DialogBox::DialogBoxClass* d) {
  if (d->InactivityTimer) kit_timer_enable(d->InactivityTimer, 0);
}

void dismiss_slot(XObject* self, XObject* sender) { static_cast<DialogBox::DialogBoxClass*>(self)->Dismiss(sender); }

// Every step of the slider: the arrows at the ends, the value sent and the
// number read back shown (and said on the console with the row's caption);
// a refused set puts the slider back silently.
void on_slider_value(XObject* self, XObject* sender) {
  PopUpEditSetting* d = as_bar(self);
  SkinBin::Slider* s = d->Slider;
  if (!s || sender != s) return;
  // At an end of the range the arrow pointing outwards is taken away. Elsewhere it is switched on
  // only if it is missing, so steps in the middle of the range leave the arrows alone.
  if (s->Value == s->Minimum) {
    s->SetNavLeft(0);
  } else if (!s->LeftArrow) {
    s->SetNavLeft(1);
  }
  if (s->Value == s->Maximum) {
    s->SetNavRight(0);
  } else if (!s->RightArrow) {
    s->SetNavRight(1);
  }
  int32_t which = -1;
  for (int32_t i = 0; i < MenuSystem::kPictureValueRows && which < 0; ++i) {
    // The bar does not hold the number of its setting: it finds it by comparing its caption with
    // the page's labels. The caption must therefore equal one of PictureValueLabel's texts; with
    // any other, `which` stays -1 and nothing is sent.
    if (kit_string_equal(d->Caption, MenuSystem::PictureValueLabel(i))) which = i;
  }
  if (which >= 0) {
    const int32_t result = MenuSystem::SendPictureValue(which, s->Value);
    // Starts as the slider's value, so that is what shows if the read leaves it unwritten.
    int32_t back = s->Value;
    MenuSystem::ReadPictureValue(which, &back);
    d->SetValueText(decimal(back));
    char caption[32];
    kit_string_printable(d->Caption, caption, sizeof caption);
    gui_console("PopUpEditSetting: %s %i\n", caption, static_cast<int>(back));
    if (result != 0) {
      // The field is written directly and not through a setter of the slider that might raise
      // OnValue and enter this slot again. The bar and the bounds then have to be brought along by
      // hand. If 51 is refused and 50 read back, the slider returns to 50.
      s->Value = back;
      if (s->Bar) s->Bar->SetValue(back);
      kit_set_bounds(s, s->bounds);  // the thumb, its focus frame and navigator follow
    }
  }
  // Each step of the slider gives the user the full time again, whether or not the value was
  // accepted.
  if (d->InactivityTimer) dialogs::restart(d->InactivityTimer);
}

// What a chooser knows of its kind: its size, its buttons and their values,
// the call that applies one and the page's field and button it writes.
struct ChooserKind {
  // Only the first `count` entries of `values` belong to buttons; the zeros after them fill the
  // array and must not be searched.
  int32_t count;
  KitRect size;
  int32_t inset;
  KitRect first_button;
  // The distance from the top of one button to the top of the next.
  int32_t pitch;
  KitRect navigator;
  int32_t values[kMaxChoices];
  // A position in `values`, not a value: for the colour temperatures 1 stands for the second
  // button, whose value is 2.
  int32_t default_index;
  void (*apply)(int32_t value);
  Core::String* (*name)(int32_t value);
  // The pointers to members let the shared code write the right field and button of the page
  // without knowing which setting it handles.
  int32_t MenuSystem::PictureSettingsMenu::* field;
  SkinBin::Button* MenuSystem::PictureSettingsMenu::* button;
  // Set for the kind whose choice makes the page bring its other settings up to date too.
  bool preset;
};

// clang-format off
const ChooserKind kPresets = {5, {0, 0, 240, 300}, 0, {40, 40, 200, 80}, 45, {60, 70, 210, 160},
                              {0, 1, 2, 3, 4}, 3, [](int32_t v) { TMW_SetVideoPreset(0, v); }, MenuSystem::PresetName,
                              &MenuSystem::PictureSettingsMenu::Preset, &MenuSystem::PictureSettingsMenu::PresetButton,
                              true};
// The buttons are not in the order of their values: from the top they send 1, 2 and 0. The two
// zeros after them lie beyond the count of 3.
const ChooserKind kTemperatures = {3, {0, 0, 170, 180}, 15, {30, 30, 140, 70}, 40, {35, 75, 165, 135},
                                   {1, 2, 0, 0, 0}, 1, [](int32_t v) { TMW_SetColorTemperature(v); },
                                   MenuSystem::ColorTemperatureName, &MenuSystem::PictureSettingsMenu::ColorTemperature,
                                   &MenuSystem::PictureSettingsMenu::TemperatureButton, false};
// Here the values equal the button positions 0 to 3; the fifth entry lies beyond the count.
const ChooserKind kNoiseLevels = {4, {0, 0, 170, 220}, 15, {30, 30, 140, 70}, 40, {35, 75, 165, 135},
                                  {0, 1, 2, 3, 0}, 0, [](int32_t v) { TMW_SetNoiseReduction(static_cast<uint32_t>(v)); },
                                  MenuSystem::NoiseReductionName, &MenuSystem::PictureSettingsMenu::NoiseReduction,
                                  &MenuSystem::PictureSettingsMenu::NoiseButton, false};
// clang-format on

const ChooserKind& kind_of(const Chooser* c) {
  // Whatever is neither of the two classes tested counts as a preset chooser, so a further kind
  // needs its own test here as well as its table.
  if (kit_is(c, &PopUpColorTemperatureClass)) return kTemperatures;
  if (kit_is(c, &PopUpNoiseReductionClass)) return kNoiseLevels;
  return kPresets;
}

// The focused button's value applied at once and written into the page.
void on_button_focus(XObject* self, XObject* sender) {
  Chooser* c = as_chooser(self);
  const ChooserKind& k = kind_of(c);
  int32_t index = -1;
  for (int32_t i = 0; i < c->Count; ++i) {
    if (c->Buttons[i] == sender) index = i;
  }
  // A sender that is none of the buttons applies nothing.
  if (index < 0) return;
  const int32_t value = k.values[index];
  // Applied before the page is looked at, so a chooser without a page still works, and also when
  // the value is the one already set, as happens when the chooser opens.
  k.apply(value);
  MenuSystem::PictureSettingsMenu* page = c->Page;
  if (!page) return;
  // The caption is copied before the test for an unchanged value, so the page's button shows the
  // chosen name in either case.
  if (SkinBin::Button* b = page->*k.button) b->SetCaption(c->Buttons[index]->Caption);
  // Stops here for the value the page already holds, which spares the updates below when a preset
  // chooser merely opens.
  if (page->*k.field == value) return;
  page->*k.field = value;
  if (k.preset) {
    page->UpdatePictureValues();
    page->UpdateNoiseReductionItem();
    page->UpdateColorTemperatureItem();
  }
}

// K is the kind's table itself, fixed at compile time. It has to be the same table that kind_of
// returns for the class, since the later functions look up values by the button positions laid out
// here.
template <const ChooserKind& K>
void chooser_init(XObject* self) {
  Chooser* c = as_chooser(self);
  c->SetTitleVisible(0);
  c->SetMessageVisible(0);
  c->SetFrameVisible(1);
  c->OnSetBackgroundColor(kDialogBackground);
  c->OnSetPanelFrame(&kSkinDialogPanel);
  c->OnSetContentInset(K.inset);
  kit_set_bounds(c, K.size);
  c->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, c));
  if (c->Navigator) kit_set_bounds(c->Navigator, K.navigator);
  // A timeout takes the same way out as OK on a button; the value last focused stays applied in
  // both cases.
  c->OnTimeoutSignal = kit_slot(c, dismiss_slot);
  c->Count = K.count;
  for (int32_t i = 0; i < K.count; ++i) {
    auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, c));
    // Stored even when creation failed, so that positions in Buttons and in `values` still agree;
    // later users of the array check for the missing button.
    c->Buttons[i] = b;
    if (!b) continue;
    // Button i is the first one moved down by i pitches: the third preset button, i = 2, goes from
    // y 40 to 80 down to y 130 to 170.
    kit_set_bounds(b, kit_rect_move(K.first_button, 0, K.pitch * i));
    b->SetColorFocused(kButtonFocused);
    b->SetFrameFocused(&kSkinRowFocusFrame);
    b->SetTextColorNormal(0xFFFFFFFF);
    b->SetTextColorFocused(0xFFFFFFFF);
    b->SetCaptionAlignment(1);
    b->SetCaption(K.name(K.values[i]));
    // Up is off for the first button and down for the last, so the focus does not wrap round.
    b->SetNavUp(i > 0);
    b->SetNavDown(i + 1 < K.count);
    b->SetNavLeft(1);
    b->Navigator = c->Navigator;
    b->OnFocus = kit_slot(c, on_button_focus);
    // OK only has to dismiss, because gaining the focus has already applied the button's value.
    b->OnActivate = kit_slot(c, dismiss_slot);
  }
}

void chooser_done(XObject* self) {
  Chooser* c = as_chooser(self);
  for (SkinBin::Button*& b : c->Buttons) b = nullptr;
  c->Navigator = nullptr;
  c->Page = nullptr;
}

void chooser_mark(XObject* self) {
  Chooser* c = as_chooser(self);
  for (SkinBin::Button* b : c->Buttons) kit_mark(b);
  kit_mark(c->Navigator);
  // The chooser writes into the page from its button slots, so it reports the page as in use for
  // as long as it points to it.
  kit_mark(c->Page);
}

// At its focus gain the chooser focuses the button of the page's value (the
// default button for a value no button has), which applies it.
int32_t chooser_focus_changed(XObject* self, uint8_t focused) {
  Chooser* c = as_chooser(self);
  // The base class handles the change first, for a gain and a loss alike; its answer is what the
  // caller gets. The choice of a button below concerns a gain only.
  const int32_t result = base_focus_changed(&SkinBin::DialogBoxClass, self, focused);
  if (!focused) return result;
  const ChooserKind& k = kind_of(c);
  int32_t index = k.default_index;
  if (c->Page) {
    // The search stops at Count, so the filling zeros cannot match: a colour temperature of 0
    // finds position 2, its real button. A value of 7 would find none and leave position 1, which
    // then applies 2.
    for (int32_t i = 0; i < c->Count; ++i) {
      if (k.values[i] == c->Page->*k.field) index = i;
    }
  }
  // Focusing the button runs on_button_focus, so nothing else is needed here to apply the value.
  if (c->Buttons[index]) kit_group_focus(c, c->Buttons[index]);
  return result;
}

// Takes no account of the sender and leaves no result: the choice is already in the page and the
// middleware.
void chooser_dismiss(XObject* self, XObject*) {
  Chooser* c = as_chooser(self);
  stop_timer(c);
  close_dialog(c);
}

}  // namespace

// No slots are added to the base class; the object only carries Kind from the bar to its opener.
KitClass ExitReasonClass = widget_class<KitClass>("PictureSettings::ExitReason", &XObjectClass, sizeof(ExitReason));

// The string is kept besides being shown, because on_slider_value identifies the setting by it. It
// must be set before the slider's values can be sent.
void PopUpEditSetting::SetCaption(Core::String* caption) {
  Caption = caption;
  if (CaptionView) kit_text_set(CaptionView, caption);
}

// Only the view gets the text. The number is made anew at each step, so the bar keeps no reference
// of its own.
void PopUpEditSetting::SetValueText(Core::String* text) {
  if (ValueView) kit_text_set(ValueView, text);
}

void PopUpEditSetting::Init(XObject* self) {
  PopUpEditSetting* d = as_bar(self);
  d->SetTitleVisible(0);
  d->SetMessageVisible(0);
  d->SetFrameVisible(0);
  d->OnSetBackgroundColor(kDialogBackground);
  d->OnSetPanelFrame(&kSkinDialogPanel);
  d->OnSetContentInset(10);
  kit_set_bounds(d, kSliderBarBounds);
  // The navigator and the focus frame are made before the slider, which is handed both below.
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  if (d->Navigator) kit_set_bounds(d->Navigator, {350, 14, 390, 60});
  d->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, d));
  if (d->FocusFrame) {
    kit_set_bounds(d->FocusFrame, {20, 80, 40, 100});
    d->FocusFrame->OnSetBitmap(&kSkinFocusFrame);
  }
  // The number ends where its place ends (x 220), right-aligned, so that three digits and a sign fit.
  d->ValueView = kit_text_view(d, {170, 29, 220, 52}, &kSkinBook20, kit_string_c(""));
  if (d->ValueView) {
    kit_text_set_colour(d->ValueView, 0xFF9A9A9A);
    kit_text_set_align(d->ValueView, 2, 1);
  }
  d->CaptionView = kit_text_view(d, {37, 29, 121, 52}, &kSkinBook20, kit_string_c(""));
  if (d->CaptionView) kit_text_set_colour(d->CaptionView, 0xFFFFFFFF);
  d->Slider = static_cast<SkinBin::Slider*>(kit_new(&SkinBin::SliderClass, d));
  if (SkinBin::Slider* s = d->Slider) {
    s->Navigator = d->Navigator;
    s->FocusFrame = d->FocusFrame;
    kit_set_bounds(s, {230, 24, 528, 54});
    s->OnSetTrackBitmap(&kSkinSliderTrack);
    s->OnSetFillBitmap(&kSkinSliderFill);
    s->OnSetThumbBitmap(&kSkinThumb);
    s->OnSetIconBitmap(&kSkinSwitchIcon);
    s->SetThumbVisible(1);
    s->SetNavUp(1);
    s->SetNavDown(1);
    s->SetNavLeft(1);
    s->SetNavRight(1);
    // Steps and OK part here: a new value is sent by on_slider_value, while OK only dismisses the
    // bar.
    s->OnValue = kit_slot(d, on_slider_value);
    s->OnActivate = kit_slot(d, dismiss_slot);
    kit_group_focus(d, s);
  }
  // Timeouts share the slot with OK; OnDismiss tells them apart by the sender.
  d->OnTimeoutSignal = kit_slot(d, dismiss_slot);
  d->SetTimeout(::DialogBox::kDefaultTimeoutMs);
}

// Drops the references only; the views are not destroyed here.
void PopUpEditSetting::Done(XObject* self) {
  PopUpEditSetting* d = as_bar(self);
  d->Slider = nullptr;
  d->Navigator = nullptr;
  d->FocusFrame = nullptr;
  d->ValueView = nullptr;
  d->CaptionView = nullptr;
  d->Caption = nullptr;
  d->Result = nullptr;
}

void PopUpEditSetting::Mark(XObject* self) {
  PopUpEditSetting* d = as_bar(self);
  // Caption and Result are marked along with the views, as they are plain objects held by this
  // dialog's fields.
  for (XObject* o : {static_cast<XObject*>(d->Slider), static_cast<XObject*>(d->Navigator),
                     static_cast<XObject*>(d->FocusFrame), static_cast<XObject*>(d->ValueView),
                     static_cast<XObject*>(d->CaptionView), static_cast<XObject*>(d->Caption), d->Result})
    kit_mark(o);
}

// Up and Down leave the bar towards the row above or below while its arrow
// shows, else do nothing; the channel keys go on and then close it.
int32_t PopUpEditSetting::HandleEvent(XObject* self, XObject* event) {
  PopUpEditSetting* d = as_bar(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases, other events and a bar without a slider skip all of this and go to the base
  // class.
  if (key && key->Down && d->Slider) {
    if (key->Code == kKeyUp || key->Code == kKeyDown) {
      const bool up = key->Code == kKeyUp;
      if (up ? d->Slider->UpArrow : d->Slider->DownArrow) {
        (up ? d->LeaveUp : d->LeaveDown) = 1;
        stop_timer(d);
        // An empty result with LeaveUp or LeaveDown set tells the opener that the user moved on to
        // a neighbouring row. This way out does not pass through OnDismiss, so the menu pages are
        // not shown again here.
        d->Result = nullptr;
        close_bar(d);
      }
      // Taken even when the arrow is missing, so the key does not reach the base class and the bar
      // stays.
      return 1;
    }
    if (key->Code == kKeyChannelUp || key->Code == kKeyChannelDown) {
      ::DialogBox::DialogBoxClass::HandleEvent(self, event);
      // The bar names itself as sender, which is not the slider, so OnDismiss leaves a result of
      // kind 1. The base class has had the key by then, and its answer is dropped in favour of 1.
      d->Dismiss(d);
      return 1;
    }
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void PopUpEditSetting::OnDismiss(XObject* self, XObject* sender) {
  PopUpEditSetting* d = as_bar(self);
  stop_timer(d);
  // Has to happen before close_bar, which can take the bar out of its parent. Under any other
  // parent there are no pages to show.
  if (auto* m = kit_as<MenuSystem::MenuSystem>(d->parent, MenuSystem::MenuSystemClass)) {
    if (m->MainPage) kit_view_show(m->MainPage, 1);
    if (m->LeftPage) kit_view_show(m->LeftPage, 1);
  }
  auto* reason = static_cast<ExitReason*>(kit_new(&ExitReasonClass, nullptr));
  if (reason) reason->Kind = 0;
  // OK on the slider is the plain end and leaves no result. Another sender, or none, leaves a
  // reason of kind 1, by which the opener can tell the two apart.
  if (sender && sender == d->Slider) {
    d->Result = nullptr;
  } else {
    if (reason) reason->Kind = 1;
    d->Result = reason;
  }
  // Comes last because a bar that is not modal raises its closed slot inside this call, and the
  // opener must find Result already set.
  close_bar(d);
}

// Binds OnDismiss, so each call of Dismiss on the bar, from a slot or from the channel keys, can
// reach the code above.
DialogBox::DialogBoxKitClass PopUpEditSettingClass =
    widget_class<DialogBox::DialogBoxKitClass>("PictureSettings::PopUpEditSetting", &SkinBin::DialogBoxClass,
                                               sizeof(PopUpEditSetting), [](DialogBox::DialogBoxKitClass& c) {
                                                 c.Init = PopUpEditSetting::Init;
                                                 c.Done = PopUpEditSetting::Done;
                                                 c.Mark = PopUpEditSetting::Mark;
                                                 c.HandleEvent = PopUpEditSetting::HandleEvent;
                                                 c.OnDismiss = PopUpEditSetting::OnDismiss;
                                               });

// The choosers' classes hold no logic of their own: each fixes its table here and passes the other
// slots on to the shared functions.
void PopUpPresets::Init(XObject* self) { chooser_init<kPresets>(self); }
void PopUpPresets::Done(XObject* self) { chooser_done(self); }
void PopUpPresets::Mark(XObject* self) { chooser_mark(self); }
int32_t PopUpPresets::OnFocusChanged(XObject* self, uint8_t focused) { return chooser_focus_changed(self, focused); }
void PopUpPresets::OnDismiss(XObject* self, XObject* sender) { chooser_dismiss(self, sender); }
// The base named here is the class at which chooser_focus_changed begins its search; the two have
// to stay the same if the base is changed.
DialogBox::DialogBoxKitClass PopUpPresetsClass =
    widget_class<DialogBox::DialogBoxKitClass>("PictureSettings::PopUpPresets", &SkinBin::DialogBoxClass,
                                               sizeof(PopUpPresets), [](DialogBox::DialogBoxKitClass& c) {
                                                 c.Init = PopUpPresets::Init;
                                                 c.Done = PopUpPresets::Done;
                                                 c.Mark = PopUpPresets::Mark;
                                                 c.OnFocusChanged = PopUpPresets::OnFocusChanged;
                                                 c.OnDismiss = PopUpPresets::OnDismiss;
                                               });

// Builds three buttons from kTemperatures, the table kind_of gives for this class.
void PopUpColorTemperature::Init(XObject* self) { chooser_init<kTemperatures>(self); }
void PopUpColorTemperature::Done(XObject* self) { chooser_done(self); }
void PopUpColorTemperature::Mark(XObject* self) { chooser_mark(self); }
int32_t PopUpColorTemperature::OnFocusChanged(XObject* self, uint8_t focused) {
  return chooser_focus_changed(self, focused);
}
void PopUpColorTemperature::OnDismiss(XObject* self, XObject* sender) { chooser_dismiss(self, sender); }
// The class object is also what kind_of tests for, so it decides which values the buttons send.
DialogBox::DialogBoxKitClass PopUpColorTemperatureClass =
    widget_class<DialogBox::DialogBoxKitClass>("PictureSettings::PopUpColorTemperature", &SkinBin::DialogBoxClass,
                                               sizeof(PopUpColorTemperature), [](DialogBox::DialogBoxKitClass& c) {
                                                 c.Init = PopUpColorTemperature::Init;
                                                 c.Done = PopUpColorTemperature::Done;
                                                 c.Mark = PopUpColorTemperature::Mark;
                                                 c.OnFocusChanged = PopUpColorTemperature::OnFocusChanged;
                                                 c.OnDismiss = PopUpColorTemperature::OnDismiss;
                                               });

// Builds four buttons from kNoiseLevels, again matching kind_of.
void PopUpNoiseReduction::Init(XObject* self) { chooser_init<kNoiseLevels>(self); }
void PopUpNoiseReduction::Done(XObject* self) { chooser_done(self); }
void PopUpNoiseReduction::Mark(XObject* self) { chooser_mark(self); }
int32_t PopUpNoiseReduction::OnFocusChanged(XObject* self, uint8_t focused) {
  return chooser_focus_changed(self, focused);
}
void PopUpNoiseReduction::OnDismiss(XObject* self, XObject* sender) { chooser_dismiss(self, sender); }
// Without its own class object this chooser would be taken for a preset chooser by kind_of and
// send its values to the wrong call.
DialogBox::DialogBoxKitClass PopUpNoiseReductionClass =
    widget_class<DialogBox::DialogBoxKitClass>("PictureSettings::PopUpNoiseReduction", &SkinBin::DialogBoxClass,
                                               sizeof(PopUpNoiseReduction), [](DialogBox::DialogBoxKitClass& c) {
                                                 c.Init = PopUpNoiseReduction::Init;
                                                 c.Done = PopUpNoiseReduction::Done;
                                                 c.Mark = PopUpNoiseReduction::Mark;
                                                 c.OnFocusChanged = PopUpNoiseReduction::OnFocusChanged;
                                                 c.OnDismiss = PopUpNoiseReduction::OnDismiss;
                                               });

// Gives the value a button stands for, or -1 for no chooser or a position outside its buttons.
// Position 1 of the colour temperatures gives 2; position 3 gives -1, although the table has an
// entry there.
int32_t ChooserValue(const Chooser* chooser, int32_t index) {
  if (!chooser || index < 0 || index >= chooser->Count) return -1;
  return kind_of(chooser).values[index];
}

}  // namespace PictureSettings
