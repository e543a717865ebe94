// The number and text spinner behaviours.
#include "tvapp/gui/widgets/base/spinner.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace Spinner {

namespace {

// Runs two value pickers on the button base, one for numbers and one for an index into a table of
// texts. Most setters go through the class table to a static operation, while the number spinner's
// range and step setters write their fields directly. Up, Down and digit keys all end in the
// number spinner's SetValue; digits build up one number while the entry timer runs, and its expiry
// ends the entry. Typing links these paths: it decides whether a value below the minimum may
// stand, so it must be right before SetValue is called.
NumberSpinnerClass* as_number(XObject* self) { return static_cast<NumberSpinnerClass*>(self); }
TextSpinnerClass* as_text(XObject* self) { return static_cast<TextSpinnerClass*>(self); }

// The table type and the object type are separate parameters, so both spinners share this lookup;
// without an operation the call does nothing.
template <typename D, typename S, typename F, typename A>
void call(S* s, F D::* op, const KitClass* top, A value) {
  if (auto f = kit_op(s, op, top)) f(s, value);
}

template <typename F, typename A>
void number_call(NumberSpinnerClass* s, F NumberSpinnerKitClass::* op, A value) {
  call(s, op, &NumberSpinnerClassClass, value);
}

template <typename F, typename A>
void text_call(TextSpinnerClass* s, F TextSpinnerKitClass::* op, A value) {
  call(s, op, &TextSpinnerClassClass, value);
}

// ---- the number spinner

// The tens limit of digit entry: a value at or above it cannot take another digit.
int32_t entry_limit(int32_t maximum) {
  // A maximum of 250 gives 100: 25 may still grow to 250, while a value of 100 or more already has
  // three digits. Maxima below 10 also give 10, but the digit handler deals with those before it
  // uses the limit.
  if (maximum >= 1000) return 1000;
  if (maximum >= 100) return 100;
  return 10;
}

// ---- the text spinner

}  // namespace

void NumberSpinnerClass::SetCaption(Core::String* v) { number_call(this, &NumberSpinnerKitClass::OnSetCaption, v); }
void NumberSpinnerClass::SetFrameNormal(const Resources::Bitmap* v) {
  number_call(this, &NumberSpinnerKitClass::OnSetFrameNormal, v);
}
void NumberSpinnerClass::SetFrameFocused(const Resources::Bitmap* v) {
  number_call(this, &NumberSpinnerKitClass::OnSetFrameFocused, v);
}
void NumberSpinnerClass::SetFrameSelected(const Resources::Bitmap* v) {
  number_call(this, &NumberSpinnerKitClass::OnSetFrameSelected, v);
}
void NumberSpinnerClass::SetTextColorFocused(uint32_t v) {
  number_call(this, &NumberSpinnerKitClass::OnSetTextColorFocused, v);
}
void NumberSpinnerClass::SetTextColorNormal(uint32_t v) {
  number_call(this, &NumberSpinnerKitClass::OnSetTextColorNormal, v);
}
void NumberSpinnerClass::SetAlignment(uint16_t v) { number_call(this, &NumberSpinnerKitClass::OnSetAlignment, v); }
void NumberSpinnerClass::SetTextMargin(int32_t v) { number_call(this, &NumberSpinnerKitClass::OnSetTextMargin, v); }
void NumberSpinnerClass::SetValue(int32_t v) { number_call(this, &NumberSpinnerKitClass::OnSetValue, v); }

void NumberSpinnerClass::SetMinValue(int32_t v) {
  if (v < 0) {
    Minimum = 0;
    return;
  }
  Minimum = v > Maximum ? Maximum : v;
}

void NumberSpinnerClass::SetMaxValue(int32_t v) {
  if (v > kLargestValue) {
    Maximum = kLargestValue;
    return;
  }
  // With a minimum of 10, a maximum of 5 becomes 10. Together with the minimum's setter this keeps
  // 0 <= Minimum <= Maximum <= 9999.
  Maximum = v < Minimum ? Minimum : v;
}

void NumberSpinnerClass::SetStep(int32_t v) { Step = v < Minimum ? 1 : v; }

void NumberSpinnerClass::OnSetValue(XObject* self, int32_t n) {
  NumberSpinnerClass* s = as_number(self);
  if (n < s->Minimum) {
    // Wrapping goes to the far end and drops the overshoot: in 0..59, -3 becomes 59, not 57.
    // Without Wrap, a typed 3 in 10..50 is kept so that more digits can follow, while the same 3
    // from a step becomes 10.
    s->Value = s->Wrap ? s->Maximum : (s->Typing ? n : s->Minimum);
  } else if (n > s->Maximum) {
    s->Value = s->Wrap ? s->Minimum : s->Maximum;
  } else {
    s->Value = n;
  }
  // Raised after the store, so a receiver that reads Value sees the new one.
  kit_raise(s->OnChange, s);
}

void NumberSpinnerClass::OnDigitKey(int32_t d) {
  // Has to come before SetValue, which reads it to let a first digit stand below the minimum.
  Typing = 1;
  int32_t next = d;
  if (Entering()) {
    const int32_t limit = entry_limit(Maximum);
    // The digit is appended only when the result fits. With a maximum of 250, 2 then 5 gives 25; a
    // further 0 gives 250, but a 6 would give 256 and so starts over as 6. A maximum below 10
    // takes one digit, so each new one replaces the last.
    const bool starts_over = Maximum < 10 || Value >= limit || Value * 10 + d > Maximum;
    if (!starts_over) next = Value * 10 + d;
  }
  SetValue(next);
  // Switched off and on again so that the whole 3,000 ms count from this digit. Entering was read
  // above, while the timer still showed whether an earlier digit was recent.
  kit_timer_enable(EntryTimer, 0);
  kit_timer_enable(EntryTimer, 1);
}

void NumberSpinnerClass::EndEntry() {
  kit_timer_enable(EntryTimer, 0);
  // A number in range was already stored and signalled digit by digit, so nothing is left to do.
  // In 10..50, a typed 3 with a saved 25 goes on and returns to 25.
  if (Value >= Minimum && Value <= Maximum) return;
  // The entry is over: the saved value is checked against the range
  // rather than left to stand below the minimum as a typed one would.
  Typing = 0;
  SetValue(SavedValue);
}

void NumberSpinnerClass::OnEntryTimeout(XObject* self, XObject*) { as_number(self)->EndEntry(); }

int32_t NumberSpinnerClass::HandleEvent(XObject* self, XObject* event) {
  NumberSpinnerClass* s = as_number(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases and events of other kinds go to the button base and leave Typing alone.
  if (!key || !key->Down) return Button::ButtonClass::HandleEvent(self, event);
  // Cleared for every key press and set again by the digit handler, so a step after a typed digit
  // is held to the full range.
  s->Typing = 0;
  const uint16_t code = key->Code;
  if (code == kKeyUp) {
    // The sum may pass the maximum; the operation then wraps or clamps it.
    s->SetValue(s->Value + s->Step);
  } else if (code == kKeyDown) {
    s->SetValue(s->Value - s->Step);
  } else if (gui_key_is_digit(code)) {
    // The digit is the key code less 10, so code 17 types 7.
    s->OnDigitKey(code - 10);
  } else {
    return Button::ButtonClass::HandleEvent(self, event);
  }
  return 1;
}

void NumberSpinnerClass::Init(XObject* self) {
  NumberSpinnerClass* s = as_number(self);
  s->LeadingZeros = 1;
  s->Caption = kit_string_c("Caption");
  s->TextColorFocused = s->TextColorNormal = s->TextColorSelected = 0xFF000000;
  s->TextMargin = 10;
  s->Maximum = kLargestValue;
  s->Step = 1;
  // The timer starts idle, so Entering is false and the first digit replaces the value instead of
  // extending it.
  s->EntryTimer = kit_timer(s, kEntryWindowMs, 0, kit_slot(s, NumberSpinnerClass::OnEntryTimeout));
}

void NumberSpinnerClass::Done(XObject* self) {
  NumberSpinnerClass* s = as_number(self);
  // Stopped before the pointer is dropped, so that no expiry calls EndEntry on a spinner that has
  // ended. The null pointer also makes Entering false from here on.
  if (s->EntryTimer) kit_timer_enable(s->EntryTimer, 0);
  s->EntryTimer = nullptr;
  s->Caption = nullptr;
}

void NumberSpinnerClass::Mark(XObject* self) {
  NumberSpinnerClass* s = as_number(self);
  kit_mark(s->Caption);
  kit_mark(s->OnChange.receiver);
  // The spinner holds the timer for its whole life, also while it is idle, so it is marked whether
  // it runs or not.
  kit_mark(s->EntryTimer);
}

// Keeps the pointer it is given and does not copy the text.
void NumberSpinnerClass::OnSetCaption(XObject* self, Core::String* v) { as_number(self)->Caption = v; }

void NumberSpinnerClass::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameNormal = v;
}

void NumberSpinnerClass::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameFocused = v;
}

void NumberSpinnerClass::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameSelected = v;
}

void NumberSpinnerClass::OnSetTextColorFocused(XObject* self, uint32_t v) { as_number(self)->TextColorFocused = v; }

void NumberSpinnerClass::OnSetTextColorNormal(XObject* self, uint32_t v) { as_number(self)->TextColorNormal = v; }

void NumberSpinnerClass::OnSetAlignment(XObject* self, uint16_t v) { as_number(self)->TextAlignment = v; }

void NumberSpinnerClass::OnSetTextMargin(XObject* self, int32_t v) { as_number(self)->TextMargin = v; }

// The minimum, maximum and step have no entry here, so unlike the value they cannot be redirected
// through the class table.
NumberSpinnerKitClass NumberSpinnerClassClass = widget_class<NumberSpinnerKitClass>(
    "Spinner::NumberSpinnerClass", &Button::ButtonClassClass, sizeof(NumberSpinnerClass), [](NumberSpinnerKitClass& c) {
      c.Init = NumberSpinnerClass::Init;
      c.Done = NumberSpinnerClass::Done;
      c.Mark = NumberSpinnerClass::Mark;
      c.HandleEvent = NumberSpinnerClass::HandleEvent;
      c.OnSetCaption = NumberSpinnerClass::OnSetCaption;
      c.OnSetFrameNormal = NumberSpinnerClass::OnSetFrameNormal;
      c.OnSetFrameFocused = NumberSpinnerClass::OnSetFrameFocused;
      c.OnSetFrameSelected = NumberSpinnerClass::OnSetFrameSelected;
      c.OnSetTextColorFocused = NumberSpinnerClass::OnSetTextColorFocused;
      c.OnSetTextColorNormal = NumberSpinnerClass::OnSetTextColorNormal;
      c.OnSetAlignment = NumberSpinnerClass::OnSetAlignment;
      c.OnSetTextMargin = NumberSpinnerClass::OnSetTextMargin;
      c.OnSetValue = NumberSpinnerClass::OnSetValue;
    });

void TextSpinnerClass::SetCaption(Core::String* v) { text_call(this, &TextSpinnerKitClass::OnSetCaption, v); }
void TextSpinnerClass::SetFrameNormal(const Resources::Bitmap* v) {
  text_call(this, &TextSpinnerKitClass::OnSetFrameNormal, v);
}
void TextSpinnerClass::SetFrameFocused(const Resources::Bitmap* v) {
  text_call(this, &TextSpinnerKitClass::OnSetFrameFocused, v);
}
void TextSpinnerClass::SetFrameSelected(const Resources::Bitmap* v) {
  text_call(this, &TextSpinnerKitClass::OnSetFrameSelected, v);
}
void TextSpinnerClass::SetTextColor(uint32_t v) { text_call(this, &TextSpinnerKitClass::OnSetTextColor, v); }
void TextSpinnerClass::SetSelection(int32_t v) { text_call(this, &TextSpinnerKitClass::OnSetSelection, v); }

Core::String* TextSpinnerClass::SelectedEntry() const {
  // The range First..Last is not tied to the table's size. With Last at its initial 12, a
  // selection of 12 can be stored although the last entry is 11, and it is answered with null
  // here.
  if (Selection < 0 || Selection >= kTextEntries) return nullptr;
  return Entries[static_cast<size_t>(Selection)];
}

void TextSpinnerClass::OnSetSelection(XObject* self, int32_t i) {
  TextSpinnerClass* s = as_text(self);
  // With First 0 and Last 3, a selection of 4 becomes 0 when Wrap is set and 3 when it is not. The
  // signal below follows the store, so a receiver can call SelectedEntry for the new text.
  if (i < s->First) {
    s->Selection = s->Wrap ? s->Last : s->First;
  } else if (i > s->Last) {
    s->Selection = s->Wrap ? s->First : s->Last;
  } else {
    s->Selection = i;
  }
  kit_raise(s->OnChange, s);
}

void TextSpinnerClass::Init(XObject* self) {
  TextSpinnerClass* s = as_text(self);
  s->Caption = kit_string_c("Caption");
  s->TextColorFocused = s->TextColorNormal = s->TextColorSelected = 0xFF000000;
  s->TextMargin = 10;
  s->Last = kTextEntries;
  s->Step = 1;
}

void TextSpinnerClass::Done(XObject* self) {
  TextSpinnerClass* s = as_text(self);
  s->Caption = nullptr;
  // The object keeps its Selection, but SelectedEntry gives null for every index from now on.
  s->Entries.fill(nullptr);
}

void TextSpinnerClass::Mark(XObject* self) {
  TextSpinnerClass* s = as_text(self);
  kit_mark(s->Caption);
  kit_mark(s->OnChange.receiver);
  // The whole table is marked, also entries outside First..Last, because owners may move those
  // bounds at any time.
  for (Core::String* e : s->Entries) kit_mark(e);
}

void TextSpinnerClass::OnSetCaption(XObject* self, Core::String* v) { as_text(self)->Caption = v; }

void TextSpinnerClass::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) { as_text(self)->FrameNormal = v; }

void TextSpinnerClass::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) { as_text(self)->FrameFocused = v; }

void TextSpinnerClass::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameSelected = v;
}

void TextSpinnerClass::OnSetTextColor(XObject* self, uint32_t v) { as_text(self)->TextColorNormal = v; }

// No HandleEvent is bound here, so this class itself does not turn Up and Down into selections.
TextSpinnerKitClass TextSpinnerClassClass = widget_class<TextSpinnerKitClass>(
    "Spinner::TextSpinnerClass", &Button::ButtonClassClass, sizeof(TextSpinnerClass), [](TextSpinnerKitClass& c) {
      c.Init = TextSpinnerClass::Init;
      c.Done = TextSpinnerClass::Done;
      c.Mark = TextSpinnerClass::Mark;
      c.OnSetCaption = TextSpinnerClass::OnSetCaption;
      c.OnSetFrameNormal = TextSpinnerClass::OnSetFrameNormal;
      c.OnSetFrameFocused = TextSpinnerClass::OnSetFrameFocused;
      c.OnSetFrameSelected = TextSpinnerClass::OnSetFrameSelected;
      c.OnSetTextColor = TextSpinnerClass::OnSetTextColor;
      c.OnSetSelection = TextSpinnerClass::OnSetSelection;
    });

}  // namespace Spinner
