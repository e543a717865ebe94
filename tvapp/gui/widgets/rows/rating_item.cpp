// The rating row base, the simple and dynamic rating rows and the US TV cell.
#include "tvapp/gui/widgets/rows/rating_item.h"

#include <cstdio>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace RatingItem {

namespace {

// The cast is unchecked: the caller must pass an object of this class or of a class derived from
// it.
RatingItemClass* as_row(XObject* self) { return static_cast<RatingItemClass*>(self); }

}  // namespace

// Setting a caption goes through the class slot, so a derived row's OnSetCaption also updates its
// text view. When the slot resolves to nothing, the caption is dropped and the field keeps its old
// value.
void RatingItemClass::SetCaption(Core::String* caption) {
  if (auto f = kit_op(this, &RatingItemKitClass::OnSetCaption, &RatingItemClassClass)) f(this, caption);
}

void RatingItemClass::SetOnChange(const KitSlot& slot) {
  OnChange = slot;
  // The copy is made once, to the toggle linked at this moment. A toggle linked later gets no
  // signal until SetOnChange is called again, so link first.
  if (LinkedToggle) LinkedToggle->OnActivate = slot;
}

int32_t RatingItemClass::HandleEvent(XObject* self, XObject* event) {
  RatingItemClass* r = as_row(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Only the press of OK is consumed. Its release and the other keys go on to the key routing
  // below.
  if (key && key->Down && key->Code == kKeyEnter) {
    // The lock flips before the signal is sent because receivers read its on flag as the new
    // state: with On at 0, OnToggledSlot must find 1. Without a linked toggle the signal is still
    // sent.
    if (r->LinkedToggle) r->LinkedToggle->OnSetOn(!r->LinkedToggle->On);
    kit_raise(r->OnChange, r);
    return 1;
  }
  return KeyRouters::KeyRoutingCtrl::HandleEvent(self, event);
}

// The base routing runs first and its result is what the caller gets. The focus frame and
// navigator are updated next, and OnFocus goes out last, so its receivers run after the companions
// have been placed or hidden.
int32_t RatingItemClass::OnFocusChanged(XObject* self, uint8_t focused) {
  RatingItemClass* r = as_row(self);
  const int32_t result = KeyRouters::KeyRoutingCtrl::OnFocusChanged(self, focused);
  if (!focused) {
    ::Button::hide_focus_companions(r->FocusFrame, r->Navigator);
  } else {
    // The order is up, down, left, right, which is the reverse of the fields' declaration order in
    // pairs. Swapping entries would light the wrong arrows.
    const uint8_t arrows[4] = {r->NavUp, r->NavDown, r->NavLeft, r->NavRight};
    ::Button::show_focus_companions(r->FocusFrame, r->Navigator, r->bounds, arrows);
  }
  kit_raise(r->OnFocus, r);
  return result;
}

void RatingItemClass::Init(XObject* self) { kit_view_set_bounds(as_row(self), {0, 0, 230, 50}); }

void RatingItemClass::Done(XObject* self) { as_row(self)->Caption = nullptr; }

// Reports the objects the row refers to, including the receivers of its two signals. A new pointer
// or signal field in this class needs a line here as well.
void RatingItemClass::Mark(XObject* self) {
  RatingItemClass* r = as_row(self);
  kit_mark(r->OnFocus.receiver);
  kit_mark(r->OnChange.receiver);
  kit_mark(r->LinkedToggle);
  kit_mark(r->FocusFrame);
  kit_mark(r->Navigator);
  kit_mark(r->Caption);
}

void RatingItemClass::OnSetCaption(XObject* self, Core::String* caption) { as_row(self)->Caption = caption; }

// The methods are static, so defining one in a derived row overrides nothing by itself: it takes
// effect only once it is assigned to its slot in that row's table.
RatingItemKitClass RatingItemClassClass =
    widget_class<RatingItemKitClass>("RatingItem::RatingItemClass", &KeyRouters::KeyRoutingCtrlClass,
                                     sizeof(RatingItemClass), [](RatingItemKitClass& c) {
                                       c.Init = RatingItemClass::Init;
                                       c.Done = RatingItemClass::Done;
                                       c.Mark = RatingItemClass::Mark;
                                       c.HandleEvent = RatingItemClass::HandleEvent;
                                       c.OnFocusChanged = RatingItemClass::OnFocusChanged;
                                       c.OnSetCaption = RatingItemClass::OnSetCaption;
                                     });

}  // namespace RatingItem

namespace SkinBin {

namespace {

// ---- the rows' looks

template <typename R>
R* as(XObject* self) {
  return static_cast<R*>(self);
}

// Default change receiver of the simple row. It only prints, so storing the new state is up to the
// receiver an owner installs with SetOnChange.
void simple_on_toggled(XObject*, XObject*) { gui_console("toggle slot called\n"); }

// The lock of a rating row or a channel-lock row: a toggle on the dark cell
// background without a caption, the cell frame in every state and the lock
// image while it is on. It takes no focus of its own: its row handles OK.
ToggleButton* make_lock(XObject* owner, const KitRect& bounds) {
  auto* lock = static_cast<ToggleButton*>(kit_new(&ToggleButtonClass, owner));
  // The result may be null. SetOnChange accepts that and then only stores the slot in the row.
  if (!lock) return nullptr;
  lock->focusable = 0;
  kit_set_bounds(lock, bounds);
  lock->SetColorNormal(0xFF3B3B3B);
  lock->SetColorFocused(0xFF3B3B3B);
  lock->SetCaption(nullptr);
  lock->SetFrameNormal(&kSkinCellFrame);
  lock->SetFrameFocused(&kSkinCellFrame);
  lock->SetFrameSelected(&kSkinCellFrame);
  lock->SetOnImage(&kSkinLock);
  lock->OnSetOn(0);
  return lock;
}

// Builds the children shared by both rows. It reads the look through the row, so create_look must
// have stored the pointer there before the look's Init runs.
template <typename R>
void rating_look_init(R* r, const KitRect& caption, const char* text, const KitSlot& change) {
  KOVA_SimpleRatingItem* look = r->look;
  // The lock is 30 by 30 and sits in the middle of the 50-high row: 10 above, 30 of lock, 10
  // below. It ends at x 40, leaving a gap of 20 before the captions, which start at 60.
  look->Lock = make_lock(r, {10, 10, 40, 40});
  look->Caption = kit_text_view(r, caption, nullptr, nullptr);
  // Linking comes before SetOnChange, which copies the slot only into a toggle that is already
  // linked.
  r->LinkedToggle = look->Lock;
  r->SetOnChange(change);
  kit_text_set_font(look->Caption, &kSkinBook23);
  // This text goes to the view alone. The row's own Caption field stays as it was until
  // OnSetCaption stores a string.
  kit_text_set(look->Caption, kit_string_c(text));
  kit_text_set_align(look->Caption, 0, 1);
}

// The focus frame around the lock (its bounds moved by the row's corner), the navigator around the frame.
template <typename R>
int32_t rating_focus_changed(XObject* self, uint8_t focused, bool up) {
  R* r = as<R>(self);
  // The base call places the companions around the whole row and sends OnFocus. The code below
  // then moves them to the lock, so this order decides the final position.
  const int32_t result = RatingItem::RatingItemClass::OnFocusChanged(self, focused);
  // Without a look there is no lock to surround, and the base placement around the whole row
  // stands.
  if (!r->look) return result;
  if (!focused) {
    ::Button::hide_focus_companions(r->FocusFrame, r->Navigator);
    return result;
  }
  // Lock bounds are relative to the row, while the companions are placed in the coordinates of the
  // row's own bounds. With the row's corner at (100, 200), the lock {10, 10, 40, 40} becomes {110,
  // 210, 140, 240}.
  const KitRect lock = kit_rect_move(r->look->Lock->bounds, r->bounds.x1, r->bounds.y1);
  // The up arrow comes from the caller, which works it out before the base call sends OnFocus. The
  // other three are read from the row afterwards.
  const uint8_t arrows[4] = {static_cast<uint8_t>(up), r->NavDown, r->NavLeft, r->NavRight};
  ::Button::show_focus_companions(r->FocusFrame, r->Navigator, lock, arrows);
  return result;
}

// Stores the string in the row and shows it if the look exists. Without a look it is only stored,
// and rating_look_init does not read it back.
template <typename R>
void rating_caption(XObject* self, Core::String* caption) {
  R* r = as<R>(self);
  r->Caption = caption;
  if (r->look) kit_text_set(r->look->Caption, caption);
}

// The entry with the null class ends the table, leaving one look to choose from.
const LookEntry kSimpleLooks[] = {{0, &KOVA_SimpleRatingItemClass}, {0, nullptr}};
const LookEntry kDynamicLooks[] = {{0, &KOVA_DynamicRatingItemClass}, {0, nullptr}};

// ---- the US TV cell

USTVRatingButton* as_cell(XObject* self) { return static_cast<USTVRatingButton*>(self); }

const LookEntry kCellLooks[] = {{0, &KOVA_USTVRatingButtonClass}, {0, nullptr}};

}  // namespace

void KOVA_SimpleRatingItem::Init(XObject* self, XObject*) {
  auto* r = as<SimpleRatingItem>(self);
  rating_look_init(r, {60, 0, 230, 50}, "Text", KitSlot{r, simple_on_toggled});
}

const LookClass KOVA_SimpleRatingItemClass = {"SkinBin::KOVA_SimpleRatingItem", sizeof(KOVA_SimpleRatingItem), nullptr,
                                              KOVA_SimpleRatingItem::Init};

void KOVA_DynamicRatingItem::Init(XObject* self, XObject*) {
  auto* r = as<DynamicRatingItem>(self);
  // The row starts hidden and is shown by SetRating once a level record is bound.
  kit_view_show(r, 0);
  // This is the call SetBounds itself makes on the row, so it does not come back through that
  // override, which would read a caption not created yet.
  kit_view_set_bounds(r, {0, 0, 350, 50});
  // OnToggledSlot becomes the row's change receiver here. OnChange holds a single slot, so an
  // owner that calls SetOnChange replaces the write to the middleware; owners who only want to be
  // told should use OnToggled.
  rating_look_init(r, {60, 0, 360, 50}, "Dynamic Rating Item", KitSlot{r, DynamicRatingItem::OnToggledSlot});
  kit_text_set_shorten(r->look->Caption, 1);
}

const LookClass KOVA_DynamicRatingItemClass = {"SkinBin::KOVA_DynamicRatingItem", sizeof(KOVA_DynamicRatingItem),
                                               nullptr, KOVA_DynamicRatingItem::Init};

void KOVA_USTVRatingButton::Init(XObject* self, XObject*) {
  USTVRatingButton* c = as_cell(self);
  // The frame is created before the cell is sized, because SetBounds uses it as soon as cellLook
  // is set.
  c->cellLook->Frame = kit_frame_view(c, {0, 0, 0, 0}, nullptr);
  kit_set_bounds(c, {0, 0, 250, 160});
  c->Lock->SetColorNormal(0xFF3B3B3B);
  c->Lock->SetColorFocused(0xFF3B3B3B);
  c->Lock->SetCaption(nullptr);
  // The frame starts at 230 by 150 inside a cell of 250 by 160. The next SetBounds makes it fill
  // the cell.
  kit_view_set_bounds(c->cellLook->Frame, {0, 0, 230, 150});
}

const LookClass KOVA_USTVRatingButtonClass = {"SkinBin::KOVA_USTVRatingButton", sizeof(KOVA_USTVRatingButton), nullptr,
                                              KOVA_USTVRatingButton::Init};

void SimpleRatingItem::Init(XObject* self) { create_look(self, as<SimpleRatingItem>(self)->look, kSimpleLooks); }

void SimpleRatingItem::ReInit(XObject* self) { reinit_look(self, as<SimpleRatingItem>(self)->look); }

void SimpleRatingItem::Done(XObject* self) { destroy_look(self, as<SimpleRatingItem>(self)->look); }

void SimpleRatingItem::Mark(XObject* self) { mark_look(self, as<SimpleRatingItem>(self)->look); }

int32_t SimpleRatingItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return rating_focus_changed<SimpleRatingItem>(self, focused, as<SimpleRatingItem>(self)->NavUp != 0);
}

void SimpleRatingItem::OnSetCaption(XObject* self, Core::String* caption) {
  rating_caption<SimpleRatingItem>(self, caption);
}

// HandleEvent is not bound here, so OK is handled by the row base, which flips the linked lock and
// sends OnChange.
RatingItem::RatingItemKitClass SimpleRatingItemClass =
    widget_class<RatingItem::RatingItemKitClass>("SkinBin::SimpleRatingItem", &RatingItem::RatingItemClassClass,
                                                 sizeof(SimpleRatingItem), [](RatingItem::RatingItemKitClass& c) {
                                                   c.Init = SimpleRatingItem::Init;
                                                   c.ReInit = SimpleRatingItem::ReInit;
                                                   c.Done = SimpleRatingItem::Done;
                                                   c.Mark = SimpleRatingItem::Mark;
                                                   c.OnFocusChanged = SimpleRatingItem::OnFocusChanged;
                                                   c.OnSetCaption = SimpleRatingItem::OnSetCaption;
                                                 });

DynamicRatings::RatingData* DynamicRatingItem::GetRating() { return Record; }

// Binding a record fills the caption and the lock from it and shows the row. Null or an object of
// another type unbinds the row: Record is cleared, the row is hidden and null is returned.
DynamicRatings::RatingData* DynamicRatingItem::SetRating(XObject* object) {
  if (!look) return static_cast<DynamicRatings::RatingData*>(object);
  Record = kit_as<DynamicRatings::RatingData>(object, DynamicRatings::RatingDataClass);
  if (!Record) {
    kit_view_show(this, 0);
    return nullptr;
  }
  // The text goes straight to the view, so the row's Caption field does not follow the bound
  // record.
  kit_text_set(look->Caption, Record->Text);
  look->Lock->OnSetOn(Record->Blocked);
  kit_view_show(this, 1);
  return Record;
}

// Runs with the row as receiver, after the lock has flipped. For a record at Position 3 whose lock
// went from 0 to 1, it writes level 3 as blocked, sets LastWritten to 1 and posts OnToggled.
// Record->Blocked is not changed here.
void DynamicRatingItem::OnToggledSlot(XObject* self, XObject*) {
  auto* r = static_cast<DynamicRatingItem*>(self);
  gui_console("toggle slot called\n");
  // A row without a linked toggle counts as not blocked.
  const uint8_t blocked = r->LinkedToggle ? r->LinkedToggle->On : 0;
  if (r->Record) {
    auto* access = static_cast<Structures::DynamicRating*>(kit_new(&Structures::DynamicRatingClass, nullptr));
    Structures::DynamicRating::SetRatingLevel(access, r->Record->Position, blocked);
  }
  // This and the OnToggled post also happen when no record is bound; only the write depends on
  // one.
  r->LastWritten = blocked;
  kit_post(r->OnToggled, r);
  // Posted after OnToggled, and only for a record with DimensionFlag set.
  if (r->Record && r->Record->DimensionFlag) kit_post(r->OnGraduatedChange, r);
}

void DynamicRatingItem::Init(XObject* self) { create_look(self, as<DynamicRatingItem>(self)->look, kDynamicLooks); }

void DynamicRatingItem::ReInit(XObject* self) { reinit_look(self, as<DynamicRatingItem>(self)->look); }

void DynamicRatingItem::Done(XObject* self) { destroy_look(self, as<DynamicRatingItem>(self)->look); }

// Covers the fields this row adds to the base: its record, the receivers of its two signals and
// the look.
void DynamicRatingItem::Mark(XObject* self) {
  auto* r = as<DynamicRatingItem>(self);
  kit_mark(r->Record);
  kit_mark(r->OnGraduatedChange.receiver);
  kit_mark(r->OnToggled.receiver);
  mark_look(self, r->look);
}

int32_t DynamicRatingItem::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* r = as<DynamicRatingItem>(self);
  // The up arrow follows the record instead of NavUp: it is off when FirstLevel is set and on
  // otherwise, also with no record bound.
  return rating_focus_changed<DynamicRatingItem>(self, focused, !(r->Record && r->Record->FirstLevel));
}

void DynamicRatingItem::SetBounds(XObject* self, const KitRect* rect) {
  auto* r = as<DynamicRatingItem>(self);
  kit_view_set_bounds(r, *rect);
  if (!r->look) return;
  // Only the caption's right edge follows the row. At a row width of 500, {60, 0, 360, 50} becomes
  // {60, 0, 500, 50}; the lock and the caption's left edge stay put.
  const KitRect c = r->look->Caption->bounds;
  kit_view_set_bounds(r->look->Caption, {c.x1, c.y1, kit_view_width(r), c.y2});
}

XObject* DynamicRatingItem::GetData(XObject* self) { return as<DynamicRatingItem>(self)->GetRating(); }

XObject* DynamicRatingItem::SetData(XObject* self, XObject* object) {
  return as<DynamicRatingItem>(self)->SetRating(object);
}

void DynamicRatingItem::OnSetCaption(XObject* self, Core::String* caption) {
  rating_caption<DynamicRatingItem>(self, caption);
}

RatingItem::RatingItemKitClass DynamicRatingItemClass =
    widget_class<RatingItem::RatingItemKitClass>("SkinBin::DynamicRatingItem", &RatingItem::RatingItemClassClass,
                                                 sizeof(DynamicRatingItem), [](RatingItem::RatingItemKitClass& c) {
                                                   c.Init = DynamicRatingItem::Init;
                                                   c.ReInit = DynamicRatingItem::ReInit;
                                                   c.Done = DynamicRatingItem::Done;
                                                   c.Mark = DynamicRatingItem::Mark;
                                                   c.OnFocusChanged = DynamicRatingItem::OnFocusChanged;
                                                   c.SetBounds = DynamicRatingItem::SetBounds;
                                                   c.GetData = DynamicRatingItem::GetData;
                                                   c.SetData = DynamicRatingItem::SetData;
                                                   c.OnSetCaption = DynamicRatingItem::OnSetCaption;
                                                 });

// Sets the field and the lock together. OK later flips only the lock, so after SetLocked(0) and
// one OK, Locked is 0 while the lock's on flag is 1.
void USTVRatingButton::SetLocked(uint8_t locked) {
  Locked = locked;
  if (Lock) Lock->OnSetOn(locked);
}

void USTVRatingButton::Init(XObject* self) {
  USTVRatingButton* c = as_cell(self);
  c->Lock = static_cast<ToggleButton*>(kit_new(&ToggleButtonClass, c));
  if (c->Lock) {
    c->Lock->focusable = 0;
    kit_set_bounds(c->Lock, {30, 40, 150, 100});
    c->Lock->SetOnImage(&kSkinLock);
    c->Lock->SetFrameNormal(&kSkinCellFrame);
    c->Lock->SetFrameFocused(&kSkinCellFrame);
  }
  // The look comes after the lock because the look's Init sets the lock's colours and caption.
  create_look(self, c->cellLook, kCellLooks);
}

void USTVRatingButton::ReInit(XObject* self) { reinit_look(self, as_cell(self)->cellLook); }

void USTVRatingButton::Done(XObject* self) { destroy_look(self, as_cell(self)->cellLook); }

void USTVRatingButton::Mark(XObject* self) {
  kit_mark(as_cell(self)->Lock);
  mark_look(self, as_cell(self)->cellLook);
}

int32_t USTVRatingButton::HandleEvent(XObject* self, XObject* event) {
  USTVRatingButton* c = as_cell(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Without its look the cell does not treat OK specially and leaves the key to the button base.
  if (c->cellLook && key && key->Down && key->Code == kKeyEnter) {
    // Flipped before OnActivate is sent, so a receiver reading the lock's on flag gets the new
    // state.
    if (c->Lock) c->Lock->OnSetOn(!c->Lock->On);
    kit_raise(c->OnActivate, c);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

void USTVRatingButton::SetBounds(XObject* self, const KitRect* r) {
  USTVRatingButton* c = as_cell(self);
  // The parent's slot is called directly to apply the bounds to the cell itself; going through the
  // cell's own slot would re-enter this method.
  ButtonTemplateClass.SetBounds(self, r);
  if (!c->cellLook) return;
  const int32_t w = kit_view_width(c), h = kit_view_height(c);
  kit_view_set_bounds(c->cellLook->Frame, {0, 0, w, h});
  // Child bounds are relative to the cell, hence the zero corner: a 250 by 160 cell gives its lock
  // {0, 0, 250, 160}, replacing the smaller area set in Init.
  if (c->Lock) kit_set_bounds(c->Lock, {0, 0, w, h});
}

ButtonClassKitClass USTVRatingButtonClass = widget_class<ButtonClassKitClass>(
    "SkinBin::USTVRatingButton", &ButtonTemplateClass, sizeof(USTVRatingButton), [](ButtonClassKitClass& c) {
      c.Init = USTVRatingButton::Init;
      c.ReInit = USTVRatingButton::ReInit;
      c.Done = USTVRatingButton::Done;
      c.Mark = USTVRatingButton::Mark;
      c.HandleEvent = USTVRatingButton::HandleEvent;
      c.SetBounds = USTVRatingButton::SetBounds;
    });

}  // namespace SkinBin
