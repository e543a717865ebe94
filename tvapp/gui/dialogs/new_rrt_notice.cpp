// The new rating table notice (new_rrt_notice.h).
#include "tvapp/gui/dialogs/new_rrt_notice.h"

#include "parental_texts.h"
#include "tvapp/gui/data/ratings.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace DynamicRatings {

namespace {

constexpr int32_t kScreenWidth = 960, kScreenHeight = 540;
constexpr uint32_t kMessageColour = 0xFFEEEEEE;
constexpr uint32_t kCloseNormal = 0xFF6D6D6D, kCloseFocused = 0xFF00C2FF;

NewRRTReceivedDialogBox* as_notice(XObject* self) { return static_cast<NewRRTReceivedDialogBox*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kParentalTexts, id}); }

}  // namespace

void NewRRTReceivedDialogBox::SetRegion(int32_t region) {
  auto* record = static_cast<RatingData*>(kit_new(&RatingDataClass, nullptr));
  auto* access = static_cast<Structures::DynamicRating*>(kit_new(&Structures::DynamicRatingClass, nullptr));
  if (record && access) {
    record->Position = static_cast<uint32_t>(region) & 0xFF;
    if (Structures::DynamicRating::Query(access, 0, record)) {
      Core::String* separator = kit_string_c(" - ");
      SetTitle(kit_string_concat(kit_string_concat(record->Name, separator), text(kParentalTexts_NOTICE_TITLE)));
      Core::String* lead = kit_string_concat(text(kParentalTexts_NOTICE_LEAD), kit_string_c(" "));
      kit_text_set(Message, kit_string_concat(kit_string_concat(kit_string_concat(lead, record->Name), separator),
                                              text(kParentalTexts_NOTICE_TEXT)));
    }
  }
  const int32_t w = kit_view_width(this), h = kit_view_height(this);
  kit_view_move_to(this, (kScreenWidth - w) / 2, (kScreenHeight - h) / 2);
  const int32_t grown = h - (kNoticeSize.y2 - kNoticeSize.y1);
  if (grown > 0) {
    kit_view_set_bounds(Message, kit_rect_move(Message->bounds, 0, grown));
    kit_set_bounds(CloseButton, kit_rect_move(CloseButton->bounds, 0, grown));
  }
}

void NewRRTReceivedDialogBox::Close() {
  if (modal && closed.method) {
    kit_modal_end(this);
  } else if (parent) {
    kit_group_remove(this);
  }
}

void NewRRTReceivedDialogBox::CloseSlot(XObject* self, XObject*) { as_notice(self)->Close(); }

void NewRRTReceivedDialogBox::Init(XObject* self) {
  NewRRTReceivedDialogBox* d = as_notice(self);
  d->Message = kit_text_view(d, {11, 58, 360, 141}, &kSkinBook20, text(kParentalTexts_NOTICE_TEXT));
  kit_text_set_colour(d->Message, kMessageColour);
  d->CloseButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, {70, 90, 224, 144});
  SkinBin::Button* b = d->CloseButton;
  kit_set_bounds(b, {123, 154, 253, 184});
  b->SetCaption(text(kParentalTexts_RATING_CLOSE));
  b->SetColorNormal(kCloseNormal);
  b->SetColorFocused(kCloseFocused);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinRowFocusFrame);
  b->SetCaptionAlignment(1);
  b->SetNavLeft(1);
  b->Navigator = d->Navigator;
  b->OnActivate = kit_slot(d, NewRRTReceivedDialogBox::CloseSlot);
  d->SetFrameVisible(0);
  d->OnSetContentInset(10);
  d->SetTitle(text(kParentalTexts_NOTICE_TITLE));
  d->SetMessage(text(kParentalTexts_RATING_MESSAGE));
  d->OnTimeoutSignal = KitSlot{};  // it never closes itself
  kit_set_bounds(d, kNoticeSize);
  kit_group_focus(d, b);
}

void NewRRTReceivedDialogBox::Done(XObject* self) {
  NewRRTReceivedDialogBox* d = as_notice(self);
  d->Message = nullptr;
  d->CloseButton = nullptr;
  d->Navigator = nullptr;
}

void NewRRTReceivedDialogBox::Mark(XObject* self) {
  NewRRTReceivedDialogBox* d = as_notice(self);
  kit_mark(d->Message);
  kit_mark(d->CloseButton);
  kit_mark(d->Navigator);
}

void NewRRTReceivedDialogBox::OnDismiss(XObject* self, XObject*) { as_notice(self)->Close(); }

::DialogBox::DialogBoxKitClass NewRRTReceivedDialogBoxClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "DynamicRatings::NewRRTReceivedDialogBox", &SkinBin::DialogBoxClass, sizeof(NewRRTReceivedDialogBox),
    [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = NewRRTReceivedDialogBox::Init;
      c.Done = NewRRTReceivedDialogBox::Done;
      c.Mark = NewRRTReceivedDialogBox::Mark;
      c.OnDismiss = NewRRTReceivedDialogBox::OnDismiss;
    });

}  // namespace DynamicRatings
