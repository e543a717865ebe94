// The menu's alert (alert_message.h).
#include "tvapp/gui/menus/picture/alert_message.h"

#include "picture_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Builds a small message box from a backdrop, a text view and one button, and takes it off the
// screen again. The owner may replace the default message through SetMessage. Closing has two ways
// in, the button's activation slot and LEFT in HandleEvent, and both end in Close. The class table
// at the end binds the slots; Mark reports the object pointers that Done later clears.
AlertMessageSTB* as_alert(XObject* self) { return static_cast<AlertMessageSTB*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kPictureTexts, id}); }

void close_slot(XObject* self, XObject*) { as_alert(self)->Close(); }

}  // namespace

// The string is kept in Text as well as handed to the view, so that Mark reports it for as long as
// the alert holds it. Without a view only the string is stored.
void AlertMessageSTB::SetMessage(Core::String* message) {
  Text = message;
  if (MessageView) kit_text_set(MessageView, message);
}

void AlertMessageSTB::Close() {
  // The timer is stopped before the alert leaves its group, so it does not go on running for a box
  // that is off the screen.
  if (InactivityTimer) kit_timer_enable(InactivityTimer, 0);
  if (parent) kit_group_remove(this);
}

void AlertMessageSTB::Init(XObject* self) {
  AlertMessageSTB* a = as_alert(self);
  a->Backdrop = kit_rectangle(a, kAlertBounds, kAlertBackdrop);
  a->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, a));
  if (a->Navigator) {
    kit_set_bounds(a->Navigator, {70, 220, 208, 274});
    kit_view_show(a->Navigator, 0);
  }
  // The default text goes to the view only; Text stays unset until SetMessage is called.
  a->MessageView = kit_multiline_view(a, {30, 90, 260, 159}, &kSkinBook20, text(kPictureTexts_ALERT_DEFAULT));
  if (a->MessageView) kit_text_set_colour(a->MessageView, 0xFFFFFFFF);
  a->Button = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, a));
  if (SkinBin::Button* b = a->Button) {
    kit_set_bounds(b, {82, 232, 196, 262});
    b->SetColorFocused(kAlertButtonFocused);
    b->SetCaption(text(kPictureTexts_ALERT_BUTTON));
    b->SetFrameFocused(&kSkinRowFocusFrame);
    b->SetCaptionAlignment(1);
    b->SetNavLeft(1);
    b->Navigator = a->Navigator;
    b->OnActivate = kit_slot(a, close_slot);
    kit_group_focus(a, b);
  }
  // The timeout signal gets an empty slot, so a timeout has no way to Close.
  a->OnTimeoutSignal = KitSlot{};
  kit_view_set_bounds(a, kAlertBounds);
}

void AlertMessageSTB::Done(XObject* self) {
  AlertMessageSTB* a = as_alert(self);
  a->Backdrop = nullptr;
  a->Navigator = nullptr;
  a->MessageView = nullptr;
  a->Button = nullptr;
  a->Text = nullptr;
}

void AlertMessageSTB::Mark(XObject* self) {
  AlertMessageSTB* a = as_alert(self);
  for (XObject* o :
       {static_cast<XObject*>(a->Backdrop), static_cast<XObject*>(a->Navigator), static_cast<XObject*>(a->MessageView),
        static_cast<XObject*>(a->Button), static_cast<XObject*>(a->Text)})
    kit_mark(o);
}

int32_t AlertMessageSTB::HandleEvent(XObject* self, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // For key releases and events that are not keys the owner's own answer is returned, unlike the
  // pressed keys below, which report 1 whatever the owner answers.
  if (!key || !key->Down) return kit_pass_to_owner(self, event);
  if (key->Code == kKeyLeft) {
    // LEFT is used up here and not passed on, so the owner does not act on the same press that
    // closed the alert.
    as_alert(self)->Close();
    return 1;
  }
  kit_pass_to_owner(self, event);
  return 1;
}

DialogBox::DialogBoxKitClass AlertMessageSTBClass =
    widget_class<DialogBox::DialogBoxKitClass>("MenuSystem::AlertMessageSTB", &DialogBox::DialogBoxClassClass,
                                               sizeof(AlertMessageSTB), [](DialogBox::DialogBoxKitClass& c) {
                                                 c.Init = AlertMessageSTB::Init;
                                                 c.Done = AlertMessageSTB::Done;
                                                 c.Mark = AlertMessageSTB::Mark;
                                                 c.HandleEvent = AlertMessageSTB::HandleEvent;
                                               });

}  // namespace MenuSystem
