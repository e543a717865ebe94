// The programme guide dialog (epg_dialog.h).
#include "tvapp/gui/guide/epg_dialog.h"

#include <cstdio>

#include "guide_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/guide/guide_keys.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace Guide {

namespace {

// Two bits, 0x80 and 0x10. OnStatusChanged ignores a status in which either is set, so a
// MainStatus of 0x10 or 0x91 is skipped and 0x01 goes through.
constexpr int32_t kStatusBusyMask = 0x90;
constexpr uint32_t kInfoBackground = 0xff141e32;
constexpr uint32_t kInfoText = 0xffeeeeee, kTitleColour = 0xff11beff;

EPGDialog* as_dialog(XObject* self) { return static_cast<EPGDialog*>(self); }
EPGInfoForm* as_info(XObject* self) { return static_cast<EPGInfoForm*>(self); }
MicroWindow* as_micro(XObject* self) { return static_cast<MicroWindow*>(self); }

// The arguments go to the console in the fixed order string, integer, string, integer, so the
// format has to take them in that order, as "%s%i%s%i" does. Nothing is printed while bit 0 of
// gui_debug_mask is clear.
void trace(const char* format, const char* a, int32_t x, const char* b, int32_t y) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:EPGDialog: ");
  gui_console(format, a, static_cast<int>(x), b, static_cast<int>(y));
  gui_console(")\n");
}

// Starts with an empty string; the Set and Show methods fill it in later. The result can be null,
// so callers test it before changing the alignment.
Views::Text* text_view(XObject* owner, const KitRect& r, uint32_t colour, const GenFontResource* font) {
  Views::Text* t = kit_text_view(owner, r, font, kit_string(nullptr, 0));
  if (t) {
    kit_text_set_colour(t, colour);
    kit_text_set_align(t, 0, 1);
  }
  return t;
}

// Pads with a zero, so 7 becomes "07". The longest int, -2147483648, takes 11 characters, which
// with the closing zero fills the buffer exactly.
Core::String* two_digits(int32_t v) {
  char s[12];  // any int
  std::snprintf(s, sizeof s, "%02d", static_cast<int>(v));
  return kit_string_c(s);
}

// Appends the parts in the order given and skips null ones, so a text that could not be made
// leaves a gap instead of stopping the whole line.
Core::String* join(std::initializer_list<Core::String*> parts) {
  Core::String* out = kit_string(nullptr, 0);
  for (Core::String* p : parts)
    if (p) out = kit_string_concat(out, p);
  return out;
}

// ---- The information form ----

// The form's scrolling texts hand the keys they do not use (Left, Right, the
// rest) to the information form, which moves the focus between them.
int32_t info_text_handle(XObject* self, XObject* event) {
  const int32_t handled = SkinBin::TextForm::HandleEvent(self, event);
  return handled ? handled : kit_pass_to_owner(self, event);
}
// Differs from the skin's text form in its event handler alone. The instance size is that of
// SkinBin::TextForm, so a field added for this class would need a struct of its own and its size
// here.
Forms::CtrlKitClass InfoTextFormClass =
    widget_class<Forms::CtrlKitClass>("Guide::EPGInfoText", &SkinBin::TextFormClass, sizeof(SkinBin::TextForm),
                                      [](Forms::CtrlKitClass& c) { c.HandleEvent = info_text_handle; });

// The OnKey slot passes key activity in the text on as the information form's OnChanged. The
// dialog connects that to RestartTimer, so scrolling a long description keeps the guide open.
SkinBin::TextForm* text_form(EPGInfoForm* f, const KitRect& r) {
  auto* t = static_cast<SkinBin::TextForm*>(kit_new(&InfoTextFormClass, f));
  if (!t) return nullptr;
  kit_set_bounds(t, r);
  kit_text_form_set_font(t, &kSkinBook20);
  t->OnKey = kit_slot(f, [](XObject* self, XObject*) { kit_raise(as_info(self)->OnChanged, self); });
  return t;
}

// ---- The picture window ----

// ---- The dialog ----

void restart(EPGDialog* d) { guide_restart_timer(d->InactivityTimer); }

// Posts CloseSlot instead of calling Close, since the callers are still inside the dialog's event
// handling. Posting twice does no harm: CloseSlot checks whether the dialog is still open.
void post_close(EPGDialog* d) { kit_post(kit_slot(d, EPGDialog::CloseSlot), d); }

// A view that could not be created counts as not focused.
bool focused_in(Core::View* v) { return v && v->focused; }

}  // namespace

// Adds a duration in minutes to a time of day and wraps past midnight. 23:50 plus 95 minutes: m =
// 50 + 35 = 85, so the minute is 25 with a carry; h = 23 + 1 + 1 = 25, which becomes 1, giving
// 01:25. One day at most is taken off, so the result holds for an hour of 0 to 23, a minute of 0
// to 59 and a duration of 0 to 1439.
void guide_end_time(int32_t hour, int32_t minute, int32_t minutes, int32_t* end_hour, int32_t* end_minute) {
  const int32_t m = minute + minutes % 60;
  *end_minute = m >= 60 ? m - 60 : m;
  int32_t h = hour + minutes / 60 + (m >= 60 ? 1 : 0);
  if (h >= 24) h -= 24;
  *end_hour = h;
}

// Like the four setters below, this keeps the string in a field of the form, which Mark reports,
// and also hands it to the view that shows it.
void EPGInfoForm::SetLabels(Core::String* s) {
  Labels = s;
  kit_text_form_set_text(LabelForm, s);
}
void EPGInfoForm::SetDescription(Core::String* s) {
  Description = s;
  kit_text_form_set_text(DescriptionForm, s);
}
void EPGInfoForm::SetTitle(Core::String* s) {
  Title = s;
  kit_text_set(TitleText, s);
}
void EPGInfoForm::SetDate(Core::String* s) {
  Date = s;
  kit_text_set(DateText, s);
}
void EPGInfoForm::SetTimeRange(Core::String* s) {
  TimeRange = s;
  kit_text_set(TimeRangeText, s);
}

// Sets the guide's path property to 1 once the channel is shown; Close sets it back to 0.
void EPGDialog::Refresh() {
  if (List) List->ShowAllRows();
  ShowChannel(DataSource_GetCurrentChannel(0));
  TMW_SetPathProperty(0, kGuidePathProperty, 1);
}

// A null channel leaves the header and the list as they were. A Major below 1 means there is no
// number to show: the number is emptied and its ground and the format labels are hidden, while the
// name and the list are still updated.
void EPGDialog::ShowChannel(Structures::TMW_VIRTUAL_CHANNEL* channel) {
  if (!channel) return;
  trace("%s%i%s%i", "ShowChannel ", channel->Major, ".", channel->Minor);
  if (channel->Major >= 1) {
    Core::String* number = kit_string_int(channel->Major);
    // A negative Minor stands for a channel without a second part: 12 and 1 give "12", the
    // separator and "1", while 12 and -1 give just "12". A Minor of 0 is shown.
    if (channel->Minor >= 0)
      number = join({number, guide_text(kGuideTexts_NUMBER_SEPARATOR), kit_string_int(channel->Minor)});
    kit_text_set(NumberText, number);
    // The ground is sized from the extent of the text just set, so this has to follow
    // kit_text_set. Cutting the extent to the text's own bounds keeps a long number from
    // stretching the ground along the header.
    if (NumberText && NumberGround) {
      // The ground round the number's letters, within the header's line.
      const KitRect ink = kit_rect_intersect(kit_text_extent(NumberText, NumberText->bounds), NumberText->bounds);
      const int32_t m = kNumberGroundMargin;
      kit_view_set_bounds(NumberGround, {ink.x1 - m, kDialogNumber.y1 - 1, ink.x2 + m, kDialogNumber.y2 + 1});
      kit_view_show(NumberGround, 1);
    }
    kit_view_show(VideoText, 1);
    kit_view_show(AudioText, 1);
  } else {
    kit_text_set(NumberText, kit_string(nullptr, 0));
    // The ground still has the size of the last number, so it would stay behind as an empty patch
    // if it were not hidden.
    kit_view_show(NumberGround, 0);
    kit_view_show(VideoText, 0);
    kit_view_show(AudioText, 0);
  }
  Structures::ChannelData* data = DataSource_GetChannelData(channel);
  // Without channel data or a name the text is emptied, so the previous channel's name does not
  // stay on the screen.
  kit_text_set(NameText, data && data->Name ? data->Name : kit_string(nullptr, 0));
  ShowLabels();
  if (List) List->SetChannel(channel);
}

void EPGDialog::ShowLabels() {
  Core::String* video = DataSource_GetVideoFormatLabel(0);
  kit_text_set(VideoText, video ? video : kit_string(nullptr, 0));
  kit_text_set(AudioText, DataSource_GetAudioLabel(Source, 0));
}

// Takes the date and times from the list's selected event. With no start time both texts are
// emptied, so those of the event selected before do not remain.
void EPGDialog::ShowEventTime() {
  if (!Info || !List) return;
  const Structures::LocalTime* s = List->Start;
  if (!s) {
    Info->SetDate(kit_string(nullptr, 0));
    Info->SetTimeRange(kit_string(nullptr, 0));
    return;
  }
  // Weekday and month are offsets into runs of guide texts. Values outside 0 to 6 and 0 to 11 fall
  // back to 0, so the offset never leaves its run.
  const uint32_t weekday = s->WeekDay >= 0 && s->WeekDay < 7 ? static_cast<uint32_t>(s->WeekDay) : 0;
  const uint32_t month = s->Month >= 0 && s->Month < 12 ? static_cast<uint32_t>(s->Month) : 0;
  Core::String* label_separator = guide_text(kGuideTexts_DATE_SEPARATOR);
  // Month counts from 0 and Year from 1900, so a Year of 100 is printed as 2000. Day is printed as
  // it is.
  Info->SetDate(join({guide_text(kGuideTexts_WEEKDAY_0 + weekday), label_separator,
                      guide_text(kGuideTexts_MONTH_0 + month), guide_text(kGuideTexts_DAY_SEPARATOR),
                      kit_string_int(s->Day), label_separator, kit_string_int(s->Year + 1900)}));
  // The end is not stored but worked out from the start and the duration in minutes: 20:30 with 45
  // minutes gives m = 75, so the range ends at 21:15.
  int32_t end_hour = 0, end_minute = 0;
  guide_end_time(s->Hour, s->Minute, List->Duration, &end_hour, &end_minute);
  Core::String* time_separator = guide_text(kGuideTexts_TIME_SEPARATOR);
  Info->SetTimeRange(
      join({two_digits(s->Hour), time_separator, two_digits(s->Minute), guide_text(kGuideTexts_RANGE_SEPARATOR),
            two_digits(end_hour), time_separator, two_digits(end_minute)}));
}

// Expects a dialog that is still attached to a parent, which CloseSlot checks first. The timer is
// turned off here so that it does not ask for another close while the dialog waits to be removed.
void EPGDialog::Close() {
  TMW_SetPathProperty(0, kGuidePathProperty, 0);
  if (gui_debug_mask & 1) gui_console("(APP:EPGDialog: closed)\n");
  if (List) List->Release();
  if (Source) DataSource_Release(Source);
  kit_timer_enable(InactivityTimer, 0);
  // A modal dialog ends its modal state; otherwise the closed slot is posted with the dialog as
  // sender, which leaves the removal to whoever set that slot.
  if (modal) {
    kit_modal_end(this);
  } else {
    kit_post(closed, this);
  }
}

// The inactivity timer, Enter in the picture window and the closes posted by HandleEvent all lead
// here, so a second request can arrive after the first has been carried out.
void EPGDialog::CloseSlot(XObject* self, XObject*) {
  EPGDialog* d = as_dialog(self);
  if (!kit_alive(d) || !d->parent) return;  // closed already
  d->Close();
}

// Slot form of restart, connected to the information form's OnChanged. Keys that form uses up do
// not get as far as the restart at the end of HandleEvent.
void EPGDialog::RestartTimer(XObject* self, XObject*) { restart(as_dialog(self)); }

// Copies the list's selected event into the information form. The timer is restarted before the
// checks, so moving through the list counts as activity even when there is no form to fill.
void EPGDialog::OnSelection(XObject* self, XObject*) {
  EPGDialog* d = as_dialog(self);
  restart(d);
  if (!d->List || !d->Info) return;
  EPGProgramList* l = d->List;
  if (gui_debug_mask & 1) gui_console("(APP:EPGDialog: selection %d)\n", static_cast<int>(l->Selection));
  // A temporary record that carries the flag and the two ratings to DataSource_GuideLabels; the
  // dialog keeps no reference to it.
  auto* selected = static_cast<EventInfo*>(kit_new(&EventInfoClass, nullptr));
  if (selected) {
    selected->Flag = l->Flag;
    selected->USRating = l->USRating;
    selected->CanadianRating = l->CanadianRating;
  }
  Structures::ChannelData* data = DataSource_GetChannelData(l->Channel);
  d->Info->SetLabels(DataSource_GuideLabels(selected, data ? data->Digital : 0));
  d->Info->SetTitle(l->Title);
  d->Info->SetDescription(l->Description);
  d->ShowEventTime();
}

// Shows the current channel again once the acquisition status changes to one that is not busy. A
// dialog without a parent has been closed and must not set the path property back to 1, which
// Close has just cleared.
void EPGDialog::OnStatusChanged(XObject* self, XObject*) {
  EPGDialog* d = as_dialog(self);
  if (gui_debug_mask & 1) gui_console("(APP:EPGDialog: acquisition status changed)\n");
  if (!d->parent || !d->Status || (d->Status->MainStatus & kStatusBusyMask) != 0) return;
  d->ShowChannel(DataSource_GetCurrentChannel(0));
  TMW_SetPathProperty(0, kGuidePathProperty, 1);
}

// The view to remove is taken from the sender and not from Entry. Entry is cleared when the two
// match, so a late notice from an older entry does not drop a newer one.
void EPGDialog::OnEntryClosed(XObject* self, XObject* sender) {
  EPGDialog* d = as_dialog(self);
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(v);
  if (sender == d->Entry) d->Entry = nullptr;
  // Close has turned the timer off, so it is not started again for a dialog that has left its
  // parent.
  if (d->parent) restart(d);
}

// Coordinates are relative to the form, which the dialog later moves into place. The line at y 60
// parts the date, time and title from the texts below; the one at x 110 parts the labels on the
// left from the description on the right.
void EPGInfoForm::Init(XObject* self) {
  EPGInfoForm* f = as_info(self);
  kit_view_set_bounds(f, {0, 0, 400, 230});
  f->Background = kit_rectangle(f, {0, 0, 400, 230}, kInfoBackground);
  kit_line(f, {2, 60, 398, 61}, kLineColour);
  kit_line(f, {110, 60, 111, 228}, kLineColour);
  f->DescriptionForm = text_form(f, {114, 64, 394, 224});
  f->LabelForm = text_form(f, {6, 64, 106, 224});
  f->DateText = text_view(f, {8, 5, 268, 28}, kInfoText, &kSkinBook20);
  f->TimeRangeText = text_view(f, {268, 5, 392, 28}, kInfoText, &kSkinBook20);
  if (f->TimeRangeText) kit_text_set_align(f->TimeRangeText, 2, 1);
  f->TitleText = text_view(f, {8, 31, 392, 56}, kTitleColour, &kSkinBold23);
  // The description has the focus at first, so the first Left goes to the labels.
  if (f->DescriptionForm) kit_group_focus(f, f->DescriptionForm);
}

// Drops the references without destroying anything.
void EPGInfoForm::Done(XObject* self) {
  EPGInfoForm* f = as_info(self);
  f->Background = nullptr;
  f->DescriptionForm = f->LabelForm = nullptr;
  f->DateText = f->TimeRangeText = f->TitleText = nullptr;
  f->Labels = f->Description = f->Title = f->Date = f->TimeRange = nullptr;
}

// Reports the objects the form refers to, including the receiver of OnChanged. A new field that
// refers to an object belongs in this list and in Done.
void EPGInfoForm::Mark(XObject* self) {
  EPGInfoForm* f = as_info(self);
  for (XObject* o :
       {static_cast<XObject*>(f->Background), static_cast<XObject*>(f->DescriptionForm),
        static_cast<XObject*>(f->LabelForm), static_cast<XObject*>(f->DateText),
        static_cast<XObject*>(f->TimeRangeText), static_cast<XObject*>(f->TitleText), static_cast<XObject*>(f->Labels),
        static_cast<XObject*>(f->Description), static_cast<XObject*>(f->Title), static_cast<XObject*>(f->Date),
        static_cast<XObject*>(f->TimeRange), f->OnChanged.receiver})
    kit_mark(o);
}

// Left and Right are used up here only when they move the focus between the two texts. Left on the
// labels falls through to the base class and, if unused there, can reach the dialog, which then
// moves the focus to the list.
int32_t EPGInfoForm::HandleEvent(XObject* self, XObject* event) {
  EPGInfoForm* f = as_info(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k && k->Code == kKeyLeft && f->focus == f->DescriptionForm) {
    kit_focus(f->LabelForm);
    // The key ends here, so the dialog has to be told of the activity through OnChanged.
    kit_raise(f->OnChanged, f);
    return 1;
  }
  if (k && k->Code == kKeyRight && f->focus == f->LabelForm) {
    kit_focus(f->DescriptionForm);
    kit_raise(f->OnChanged, f);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

// Handlers not set here stay those of KeyRoutingForm. The size has to be that of EPGInfoForm, so
// that an instance has room for the fields Init fills.
KeyRouters::KeyRoutingFormKitClass EPGInfoFormClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("Guide::EPGInfoForm", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(EPGInfoForm), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = EPGInfoForm::Init;
                                                       c.Done = EPGInfoForm::Done;
                                                       c.Mark = EPGInfoForm::Mark;
                                                       c.HandleEvent = EPGInfoForm::HandleEvent;
                                                     });

// The window keeps its rectangle in Bounds as well as in the view. SetBounds updates both, so a
// change made to one alone would leave them apart.
void MicroWindow::Init(XObject* self) {
  MicroWindow* m = as_micro(self);
  m->Bounds = {0, 0, 320, 180};
  kit_view_set_bounds(m, m->Bounds);
  m->Frame = kit_border(m, {0, 0, 320, 180}, kMicroBorder, 2);
}

void MicroWindow::Done(XObject* self) { as_micro(self)->Frame = nullptr; }

void MicroWindow::Mark(XObject* self) {
  kit_mark(as_micro(self)->Frame);
  kit_mark(as_micro(self)->OnOK.receiver);
}

// Enter is used up and raises OnOK, which the dialog connects to CloseSlot; other keys go on to
// the base class.
int32_t MicroWindow::HandleEvent(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k && k->Code == kKeyEnter) {
    kit_raise(as_micro(self)->OnOK, self);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

// The base class runs first and its answer is returned. The focused frame is 3 wide instead of 2;
// the width is written straight into the field, so the frame is invalidated afterwards.
int32_t MicroWindow::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t handled = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  MicroWindow* m = as_micro(self);
  if (m->Frame) {
    kit_border_set_colour(m->Frame, focused ? kMicroBorderFocused : kMicroBorder);
    m->Frame->Width = focused ? 3 : 2;
    kit_view_invalidate(m->Frame);
  }
  return handled;
}

// The frame lies in the window's own coordinates, so it takes the size without the position: {600,
// 80, 920, 260} gives a frame of {0, 0, 320, 180}.
void MicroWindow::SetBounds(XObject* self, const KitRect* r) {
  MicroWindow* m = as_micro(self);
  m->Bounds = *r;
  kit_view_set_bounds(m, *r);
  if (m->Frame) kit_view_set_bounds(m->Frame, {0, 0, r->x2 - r->x1, r->y2 - r->y1});
}

KeyRouters::KeyRoutingFormKitClass MicroWindowClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("Guide::MicroWindow", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(MicroWindow), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = MicroWindow::Init;
                                                       c.Done = MicroWindow::Done;
                                                       c.Mark = MicroWindow::Mark;
                                                       c.HandleEvent = MicroWindow::HandleEvent;
                                                       c.OnFocusChanged = MicroWindow::OnFocusChanged;
                                                       c.SetBounds = MicroWindow::SetBounds;
                                                     });

void EPGDialog::Init(XObject* self) {
  EPGDialog* d = as_dialog(self);
  kit_view_set_bounds(d, kDialogSize);
  // The background leaves the picture window's inside clear: the video shows through it.
  const KitRect m = kDialogMicro;
  // Strips above, below, left and right of the window. The side strips run only from y1 to y2, so
  // no two overlap. For a window {600, 80, 920, 260} they are {0, 0, 960, 80}, {0, 260, 960, 540},
  // {0, 80, 600, 260} and {920, 80, 960, 260}.
  const KitRect parts[4] = {{0, 0, 960, m.y1}, {0, m.y2, 960, 540}, {0, m.y1, m.x1, m.y2}, {m.x2, m.y1, 960, m.y2}};
  for (int i = 0; i < 4; ++i) d->Background[i] = kit_rectangle(d, parts[i], kBackgroundColour);
  d->Panel = kit_frame_view(d, kDialogPanel, &kSkinDialogPanel);
  // With its centre off, the panel does not paint over the opening the strips leave for the video.
  if (d->Panel) kit_frame_set_centre(d->Panel, 0);
  d->HorizontalLine = kit_line(d, {40, 70, 920, 71}, kLineColour);
  d->VerticalLine = kit_line(d, {470, 70, 471, 515}, kLineColour);
  // The number's blue reads on a light ground, not on the dark panel.
  d->NumberGround = kit_frame_view(d, kDialogNumber, &kSkinNumberGround);
  // Hidden until ShowChannel has a number to measure and can fit the ground to it.
  kit_view_show(d->NumberGround, 0);
  d->NumberText = text_view(d, kDialogNumber, kNumberColour, &kSkinBold23);
  d->NameText = text_view(d, kDialogName, kNameColour, &kSkinBold23);
  d->VideoText = text_view(d, kDialogVideo, kNameColour, &kSkinBook20);
  d->AudioText = text_view(d, kDialogAudio, kNameColour, &kSkinBook20);
  if (d->VideoText) kit_text_set_align(d->VideoText, 2, 1);
  if (d->AudioText) kit_text_set_align(d->AudioText, 2, 1);
  d->List = static_cast<EPGProgramList*>(kit_new(&EPGProgramListClass, d));
  if (d->List) {
    kit_set_bounds(d->List, kDialogList);
    d->List->OnSelectionChanged = kit_slot(d, EPGDialog::OnSelection);
  }
  d->Micro = static_cast<MicroWindow*>(kit_new(&MicroWindowClass, d));
  if (d->Micro) {
    kit_set_bounds(d->Micro, kDialogMicro);
    d->Micro->OnOK = kit_slot(d, EPGDialog::CloseSlot);
  }
  d->Info = static_cast<EPGInfoForm*>(kit_new(&EPGInfoFormClass, d));
  if (d->Info) {
    kit_view_move_to(d->Info, kDialogInfo.x1, kDialogInfo.y1);
    d->Info->OnChanged = kit_slot(d, EPGDialog::RestartTimer);
  }
  d->Source = static_cast<DataSource*>(kit_new(&DataSourceClass, d));
  if (d->Source) d->Source->Count = kInitialCount;
  // The timer's slot closes the guide after kInactivityMs without activity. It is created before
  // the restart that follows and before any event can ask for one.
  d->InactivityTimer = kit_timer(d, kInactivityMs, 0, kit_slot(d, EPGDialog::CloseSlot));
  restart(d);
  d->Status = Structures::AcquiredStatus::Shared();
  // The status object is shared and can outlive the dialog, so Done has to detach this same slot.
  if (d->Status) kit_attach_observer(kit_slot(d, EPGDialog::OnStatusChanged), d->Status);
  if (d->List) kit_group_focus(d, d->List);
}

// Detaching, stopping the timer and releasing the source need the references, so they come before
// the fields are cleared. A slot left attached would let the shared status call a dialog that is
// finished.
void EPGDialog::Done(XObject* self) {
  EPGDialog* d = as_dialog(self);
  if (d->Status) kit_detach_observer(kit_slot(d, EPGDialog::OnStatusChanged), d->Status);
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->Source) DataSource_Release(d->Source);
  for (Views::Rectangle*& r : d->Background) r = nullptr;
  d->Panel = nullptr;
  d->HorizontalLine = d->VerticalLine = nullptr;
  d->List = nullptr;
  d->Info = nullptr;
  d->Micro = nullptr;
  d->InactivityTimer = nullptr;
  d->Source = nullptr;
  d->NumberGround = nullptr;
  d->NumberText = d->NameText = d->VideoText = d->AudioText = nullptr;
  d->Navigator = nullptr;
  d->Entry = nullptr;
  d->Status = nullptr;
}

// A view or object added to the dialog has to be reported here and cleared in Done.
void EPGDialog::Mark(XObject* self) {
  EPGDialog* d = as_dialog(self);
  for (Views::Rectangle* r : d->Background) kit_mark(r);
  for (XObject* o :
       {static_cast<XObject*>(d->Panel), static_cast<XObject*>(d->HorizontalLine),
        static_cast<XObject*>(d->VerticalLine), static_cast<XObject*>(d->List), static_cast<XObject*>(d->Info),
        static_cast<XObject*>(d->Micro), static_cast<XObject*>(d->InactivityTimer), static_cast<XObject*>(d->Source),
        static_cast<XObject*>(d->NumberGround), static_cast<XObject*>(d->NumberText),
        static_cast<XObject*>(d->NameText), static_cast<XObject*>(d->VideoText), static_cast<XObject*>(d->AudioText),
        static_cast<XObject*>(d->Entry), static_cast<XObject*>(d->Status)})
    kit_mark(o);
}

// Moves the focus between the list on the left and the picture and information windows on the
// right, and decides which keys close the guide. Keys meant for the owner pass through without
// restarting the timer. A standby event posts the close and, not being a key, still goes on to the
// base class.
int32_t EPGDialog::HandleEvent(XObject* self, XObject* event) {
  EPGDialog* d = as_dialog(self);
  if (kit_is(event, &::Events::StandbyEventClass)) post_close(d);  // the set goes to sleep: the guide goes with it
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);  // left to the owner
  const uint16_t code = k->Code;
  if (guide_is_owner_key(code)) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  switch (code) {
    // The arrow keys are used up and restart the timer even when the focus does not move, as with
    // Up in the picture window.
    case kKeyUp:
      if (focused_in(d->Info)) kit_focus(d->Micro);
      break;
    case kKeyDown:
      if (focused_in(d->Micro)) kit_focus(d->Info);
      break;
    case kKeyLeft:
      if (!focused_in(d->List)) kit_focus(d->List);
      break;
    case kKeyRight:
      if (focused_in(d->List)) kit_focus(d->Micro);
      break;
    case kKeyClear:
    case kKeyGuide: post_close(d); return 1;
    default:
      if (guide_is_entry_key(code)) {
        // Gives guide_entry_key what it needs to open a channel entry: the navigator, the slot
        // that clears Entry when it closes, the timer and the placement. Entry is passed by
        // address so that the call can set it.
        const GuideEntryOpening opening{d->Navigator, kit_slot(d, EPGDialog::OnEntryClosed), d->InactivityTimer,
                                        [](::ChannelEntry::ChannelEntry* e) { kit_set_bounds(e, kDialogEntry); }};
        return guide_entry_key(&d->Entry, k, opening);
      }
      // Any other key closes the guide and is still passed to the base class, so it is not lost.
      post_close(d);
      restart(d);
      return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  restart(d);
  return 1;
}

KeyRouters::KeyRoutingFormKitClass EPGDialogClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "Guide::EPGDialog", &KeyRouters::KeyRoutingFormClass, sizeof(EPGDialog), [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = EPGDialog::Init;
      c.Done = EPGDialog::Done;
      c.Mark = EPGDialog::Mark;
      c.HandleEvent = EPGDialog::HandleEvent;
    });

}  // namespace Guide
