// The list-full notice (list_full_message.h).
#include "tvapp/gui/multimedia/list_full_message.h"

#include <map>

#include "scan_status_texts.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::ListFullMessage;

namespace {

// Builds a two-line notice, shows it over a group and gives the focus back when it goes. Show
// makes the notice, centres it, notes what the owner had focused and only then adds and focuses
// it. A key press and the timer both end in Close, which stops the timer, mends the focus links of
// other notices in the same owner and removes this one. Several notices can be open at once, so
// each FocusBefore may point at another notice, and Close has to keep that chain whole.
ListFullMessage* as_message(XObject* self) { return static_cast<ListFullMessage*>(self); }

// The text is static because the caller gets its address. Its three entries are consecutive texts
// of the table, at offsets 0, 1 and 2 from the first.
const KitLangText* explanation() {
  static const KitLangText text{{{&kScanStatusTexts, kScanStatusTexts_LIST_FULL_EXPLANATION_0},
                                 {&kScanStatusTexts, kScanStatusTexts_LIST_FULL_EXPLANATION_0 + 1},
                                 {&kScanStatusTexts, kScanStatusTexts_LIST_FULL_EXPLANATION_0 + 2}}};
  return &text;
}

Views::Text* line(ListFullMessage* m, const KitRect& r, uint32_t colour) {
  Views::Text* t = kit_text_view(m, r, &kSkinBook20, nullptr);
  kit_text_set_align(t, 1, 1);
  kit_text_set_colour(t, colour);
  return t;
}

}  // namespace

void ListFullMessage::Init(XObject* self) {
  ListFullMessage* m = as_message(self);
  m->Background =
      kit_frame_view(m, {0, 0, MultiMedia::kListFullWidth, MultiMedia::kListFullHeight}, &kSkinFloaterPanel);
  m->Background->Opacity = MultiMedia::kListFullOpacity;
  // The lower line is complete from here on, while the upper one stays without text until
  // SetMessage gives it one.
  m->LowerLine = line(m, {10, 30, 650, 50}, MultiMedia::kListFullExplanationColour);
  kit_text_set_shorten(m->LowerLine, 1);
  kit_text_set_lang(m->LowerLine, explanation());
  m->UpperLine = line(m, {10, 10, 650, 30}, MultiMedia::kListFullMessageColour);
  m->CloseTimer = kit_timer(m, MultiMedia::kListFullTimeoutMs, MultiMedia::kListFullTimeoutMs,
                            kit_slot(m, [](XObject* s, XObject* t) { ListFullMessage::Close(s, t); }));
  kit_timer_enable(m->CloseTimer, 1);
  // Show reads this width and height to centre the notice, so the size has to be set during
  // construction.
  kit_set_bounds(m, {0, 0, MultiMedia::kListFullWidth, MultiMedia::kListFullHeight});
  kit_group_focus(m, m->LowerLine);
}

void ListFullMessage::Done(XObject* self) {
  ListFullMessage* m = as_message(self);
  // The timer is stopped before the pointer is dropped, since afterwards nothing here could reach
  // it.
  if (m->CloseTimer) kit_timer_enable(m->CloseTimer, 0);
  m->CloseTimer = nullptr;
  m->FocusBefore = nullptr;
}

void ListFullMessage::Mark(XObject* self) {
  ListFullMessage* m = as_message(self);
  for (XObject* o :
       {static_cast<XObject*>(m->Background), static_cast<XObject*>(m->LowerLine), static_cast<XObject*>(m->UpperLine),
        static_cast<XObject*>(m->CloseTimer), static_cast<XObject*>(m->FocusBefore)})
    kit_mark(o);
}

int32_t ListFullMessage::HandleEvent(XObject* self, XObject* event) {
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Only a press closes the notice. It counts as handled, so the view below does not act on the
  // same key; releases and other events take the base's path.
  if (k && k->Down) {
    ListFullMessage::Close(self);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

namespace MultiMedia {

KeyRouters::KeyRoutingFormKitClass ListFullMessageClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::ListFullMessage", &KeyRouters::KeyRoutingFormClass, sizeof(ListFullMessage),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = ListFullMessage::Init;
      c.Done = ListFullMessage::Done;
      c.Mark = ListFullMessage::Mark;
      c.HandleEvent = ListFullMessage::HandleEvent;
    });

}  // namespace MultiMedia

void ListFullMessage::SetMessage(ListFullMessage* self, const KitLangText* text) {
  if (!self) return;
  self->Message = text;
  kit_text_set_lang(self->UpperLine, text);
}

void ListFullMessage::Close(XObject* self, XObject*) {
  ListFullMessage* m = as_message(self);
  kit_timer_enable(m->CloseTimer, 0);
  Core::Group* owner = m->parent;
  if (!owner) return;
  // This is read before the removal, which itself moves the owner's focus. A notice that was not
  // focused leaves the focus alone when it closes.
  const bool had_focus = owner->focus == m;
  Core::View* before = m->FocusBefore;
  m->FocusBefore = nullptr;
  // A notice that came after this one goes back to what this one would have.
  for (Core::View* v = owner->first; v; v = v->next) {
    auto* later = kit_as<ListFullMessage>(v, MultiMedia::ListFullMessageClass);
    // Say notice A opened over the grid and B over A, so B holds A. If A closes first, B is given
    // the grid, and closing B later returns the focus there instead of to a removed notice.
    if (later && later->FocusBefore == m) later->FocusBefore = before;
  }
  kit_group_remove(m);
  // The removal leaves the owner's focus on its topmost focusable child; it goes back where it was.
  if (had_focus && before && before->parent == owner && before->visible) kit_group_focus(owner, before);
}

ListFullMessage* ListFullMessage::Show(Core::Group* owner, const KitLangText* text) {
  if (!owner) return nullptr;
  auto* m = static_cast<ListFullMessage*>(kit_new(&MultiMedia::ListFullMessageClass, nullptr));
  if (!m) return nullptr;
  const int32_t w = kit_view_width(m), h = kit_view_height(m);
  // With the 660 x 60 size this gives left 150, top 240, right 810 and bottom 300.
  kit_set_bounds(m, {(960 - w) / 2, (540 - h) / 2, (960 - w) / 2 + w, (540 - h) / 2 + h});
  ListFullMessage::SetMessage(m, text);
  // The owner's focus is noted before the notice is added and focused; afterwards it would be the
  // notice itself.
  m->FocusBefore = owner->focus;
  kit_group_add(owner, m);
  kit_group_focus(owner, m);
  return m;
}
