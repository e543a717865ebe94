// The on-screen key pad.
#include "tvapp/gui/widgets/looks/key_pad.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_value_skin.h"
#include "widget_value_texts.h"

namespace KeyPad {

namespace {

// Builds the key pad and turns remote keys into typed text. Init makes the buttons, then fills
// tables that map every grid cell to a button and to one caption per page, so a wide key simply
// fills several cells. HandleEvent moves the Row/Column cursor for the arrow keys and focuses the
// button in that cell; an activated button comes back through KeyButton to the class's
// OnKeyButton, which edits EditText. Captions reach the buttons from the label tables, so a page
// or language change has to update the tables before it calls SetUpperCase.
KeyPad* as_pad(XObject* self) { return static_cast<KeyPad*>(self); }

// The three language variants of a text must sit at consecutive ids in kValueEntryTexts, starting
// with the id passed here.
KitLangText lang(uint32_t english) {
  return KitLangText{
      {{&kValueEntryTexts, english}, {&kValueEntryTexts, english + 1}, {&kValueEntryTexts, english + 2}}};
}
Core::String* text_of(uint32_t english) { return kit_lang_text(lang(english)); }

// The character rows of both pages, from the top row (6) down to row 2.
// clang-format off
constexpr const char* kUpperRows[5] = {"ABCDEFG", "HIJKLMN", "OPQRSTU", "VWXYZ12", "3456789"};
// In both tables a row needs kGridSize characters, since fill_tables indexes all seven columns
// without a check; the escaped backslash counts as one.
constexpr const char* kLowerRows[5] = {"abcdefg", "hijklmn", "opqrstu", "vwxyz.,", ":/\\()&#"};
// clang-format on
constexpr int32_t kCharacterKeys = 35;
constexpr uint32_t kCharacterCaption = 0xFFFFFFFF;
constexpr uint32_t kKeyFill = 0xFF6D6D6D;
constexpr uint32_t kKeyFocusedFill = 0xFFFFC200;

// Both arguments must be 0 to 6, as nothing is checked: cell(1, 3) is 10 and cell(6, 6) is 48, the
// last index.
size_t cell(int32_t row, int32_t column) { return static_cast<size_t>(row * kGridSize + column); }

Core::String* one(char c) {
  // Going through uint8_t keeps a character above 0x7F from being sign-extended into a different
  // 16-bit code.
  const uint16_t ch = static_cast<uint8_t>(c);
  return kit_string(&ch, 1);
}

void restart_timer(KeyPad* k) {
  kit_timer_enable(k->InactivityTimer, 0);
  kit_timer_enable(k->InactivityTimer, 1);
}

// The captions of the wide keys and of row 1, from the language tables where they have one.
void fill_key_labels(KeyPad* k) {
  // Space and Erase each put one string into two cells and Done puts one into all seven of row 0.
  // SetUpperCase writes captions cell by cell, so a wide key is captioned repeatedly; if its cells
  // differed, the last one would win.
  Core::String* space = text_of(kValueEntryTexts_SPACE_0);
  Core::String* erase = text_of(kValueEntryTexts_ERASE_0);
  Core::String* done = text_of(kValueEntryTexts_DONE_0);
  Core::String* row1_upper[kGridSize] = {one('0'), one('-'), kit_string_c("Aa"), space, space, erase, erase};
  Core::String* row1_lower[kGridSize] = {one('0'), one('-'), kit_string_c("aA"), space, space, erase, erase};
  for (int32_t c = 0; c < kGridSize; ++c) {
    k->UpperLabels[cell(1, c)] = row1_upper[c];
    k->LowerLabels[cell(1, c)] = row1_lower[c];
    k->UpperLabels[cell(0, c)] = k->LowerLabels[cell(0, c)] = done;
  }
}

// Needs the buttons in Keys already made. The grid counts rows from the bottom but Keys counts
// from the top, hence 6 - r: row 6, column 0 is Keys[0] and row 2, column 6 is Keys[4 * 7 + 6],
// which is Keys[34].
void fill_tables(KeyPad* k) {
  for (int32_t r = 6; r >= 2; --r) {
    for (int32_t c = 0; c < kGridSize; ++c) {
      k->UpperLabels[cell(r, c)] = one(kUpperRows[6 - r][c]);
      k->LowerLabels[cell(r, c)] = one(kLowerRows[6 - r][c]);
      k->KeyGrid[cell(r, c)] = k->Keys[static_cast<size_t>((6 - r) * kGridSize + c)];
    }
  }
  fill_key_labels(k);
  // Row 1: "0", "-", the page key, Space twice, Erase twice; row 0: Done.
  const int32_t row1[kGridSize] = {35, 36, 37, 38, 38, 39, 39};
  for (int32_t c = 0; c < kGridSize; ++c) {
    k->KeyGrid[cell(1, c)] = k->Keys[static_cast<size_t>(row1[c])];
    k->KeyGrid[cell(0, c)] = k->DoneKey();
  }
}

void dress_key(KeyPad* k, SkinBin::Button* key, const KitRect& at, int32_t inset) {
  key->OnActivate = kit_slot(k, KeyPad::KeyButton);
  key->OnFocus = kit_slot(k, KeyPad::OnKeyFocused);
  key->Navigator = k->KeyNavigator;
  kit_set_bounds(key, at);
  key->SetColorNormal(kKeyFill);
  key->SetColorFocused(kKeyFocusedFill);
  key->SetFrameNormal(&kSkinKeyFrame);
  key->SetFrameFocused(&kSkinKeyFrameFocused);
  key->SetTextColorNormal(kCharacterCaption);
  key->SetCaptionAlignment(1);
  key->SetCaptionInset(inset);
}

// The flags mirror the moves HandleEvent allows, so a change to move_left or move_right needs the
// matching change in dress_keys.
void arrows(SkinBin::Button* key, bool up, bool down, bool left, bool right) {
  key->SetNavUp(up);
  key->SetNavDown(down);
  key->SetNavLeft(left);
  key->SetNavRight(right);
}

void dress_keys(KeyPad* k) {
  for (int32_t i = 0; i < kCharacterKeys; ++i) {
    // Keys lie 40 apart and are 30 wide: key 9 gets row 5, column 2 and so the rectangle from
    // (120, 160) to (150, 190).
    const int32_t row = 6 - i / kGridSize, c = i % kGridSize;
    const int32_t x = 40 + 40 * c, y = 120 + 40 * (6 - row);
    SkinBin::Button* key = k->Keys[static_cast<size_t>(i)];
    dress_key(k, key, {x, y, x + 30, y + 30}, 0);
    arrows(key, row != 6, true, !(row == 6 && c == 0), true);
    key->SetCaption(k->UpperLabels[cell(row, c)]);
  }
  const KitRect row1[5] = {
      {40, 320, 70, 350}, {80, 320, 110, 350}, {120, 320, 150, 350}, {160, 320, 230, 350}, {240, 320, 310, 350}};
  for (int32_t i = 0; i < 5; ++i) {
    SkinBin::Button* key = k->Keys[static_cast<size_t>(kCharacterKeys + i)];
    // Space and Erase, at i of 3 and 4, are the ones given a caption inset.
    dress_key(k, key, row1[i], i >= 3 ? 5 : 0);
    arrows(key, true, true, true, true);
  }
  k->Keys[35]->SetCaption(k->UpperLabels[cell(1, 0)]);
  k->Keys[36]->SetCaption(k->UpperLabels[cell(1, 1)]);
  k->PageKey()->SetCaption(k->UpperLabels[cell(1, 2)]);
  k->SpaceKey()->SetCaption(k->UpperLabels[cell(1, 3)]);
  k->EraseKey()->SetCaption(k->UpperLabels[cell(1, 5)]);

  SkinBin::Button* done = k->DoneKey();
  done->OnActivate = kit_slot(k, KeyPad::KeyButton);
  done->OnFocus = kit_slot(k, KeyPad::OnKeyFocused);
  done->Navigator = k->KeyNavigator;
  done->Selected = 1;
  kit_set_bounds(done, {240, 360, 310, 390});
  arrows(done, true, false, false, false);
  done->SetColorSelected(kKeyFill);
  done->SetColorFocused(kKeyFocusedFill);
  done->SetFrameFocused(&kSkinKeyFrameFocused);
  done->SetFrameSelected(&kSkinKeyFrameDone);
  done->SetCaption(k->UpperLabels[cell(0, 0)]);
  done->SetCaptionAlignment(1);
}

// Key() indexes the grid unchecked, so Row and Column must stay within 0 to 6.
void clamp_cursor(KeyPad* k) {
  k->Row = k->Row < 0 ? 0 : (k->Row > 6 ? 6 : k->Row);
  k->Column = k->Column < 0 ? 0 : (k->Column > 6 ? 6 : k->Column);
}

void move_left(KeyPad* k, const Core::View* before) {
  // Stepping left off column 0 goes to the end of the row above, so (3, 0) becomes (4, 6); the top
  // left key stays where it is.
  if (--k->Column < 0) {
    if (k->Row == 6) {
      k->Column = 0;
    } else {
      k->Column = 6;
      ++k->Row;
    }
  }
  clamp_cursor(k);
  // On a wide key the column may be any of its cells, so the plain step could land on the same key
  // again: from Erase at column 6 it gives column 5, still Erase. The key that had the focus
  // therefore decides the target: Erase goes to Space, Space to the page key, and Done stays.
  if (before == k->DoneKey()) {
    k->Row = 0, k->Column = 6;
  } else if (before == k->EraseKey()) {
    k->Row = 1, k->Column = 4;
  } else if (before == k->SpaceKey()) {
    k->Row = 1, k->Column = 2;
  }
}

void move_right(KeyPad* k, const Core::View* before) {
  // The mirror of move_left: past column 6 the cursor goes to the start of the row below, so (3,
  // 6) becomes (2, 0).
  if (++k->Column > 6) {
    if (k->Row == 0) {
      k->Column = 6;
    } else {
      k->Column = 0;
      --k->Row;
    }
  }
  clamp_cursor(k);
  // Right from Erase leads to Done at (0, 6), whichever of its two cells the cursor was in, and
  // Right on Done stays there.
  if (before == k->DoneKey() || before == k->EraseKey()) {
    k->Row = 0, k->Column = 6;
  } else if (before == k->SpaceKey()) {
    k->Row = 1, k->Column = 5;
  }
}

void focus_cursor(KeyPad* k) { kit_focus(k->Key(k->Row, k->Column)); }

}  // namespace

void KeyPad::KeyButton(XObject* self, XObject* sender) {
  // Looks the handler up in the class of `self`, so a derived class that binds its own OnKeyButton
  // receives the presses of all the keys.
  if (auto f = kit_op(self, &KeyPadKitClass::OnKeyButton, &KeyPadClass)) f(self, sender);
}

void KeyPad::SetEditText(Core::String* text) {
  // EditText holds the bare text and only the field shows the trailing "_": "AB" is displayed as
  // "AB_". Lengths and erasing work on EditText, so the mark is never counted.
  EditText = text;
  kit_text_set(EditField, kit_string_concat(text, one('_')));
}

void KeyPad::SetUpperCase(uint32_t flag) {
  UpperCase = static_cast<uint8_t>(flag);
  for (size_t i = 0; i < KeyGrid.size(); ++i) KeyGrid[i]->SetCaption(UpperCase ? UpperLabels[i] : LowerLabels[i]);
}

void KeyPad::OnKeyFocused(XObject* self, XObject* sender) {
  KeyPad* k = as_pad(self);
  if (sender == k->DoneKey()) {
    k->SetMessage(text_of(kValueEntryTexts_PRESS_OK_TO_FINISH_0));
  } else if (sender == k->EraseKey()) {
    k->SetMessage(text_of(kValueEntryTexts_ERASE_PREVIOUS_0));
  } else if (sender == k->PageKey()) {
    k->SetMessage(text_of(kValueEntryTexts_SHOW_MORE_0));
  } else {
    Core::String* select = text_of(kValueEntryTexts_SELECT_THEN_DONE_0);
    // Moving between character keys leaves the message as it is, so it is set only when it
    // differs.
    if (!kit_string_equal(k->GetMessage(), select)) k->SetMessage(select);
  }
}

int32_t KeyPad::HandleEvent(XObject* self, XObject* event) {
  KeyPad* k = as_pad(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Releases restart the timer too, before they are passed on to the dialog box.
  if (key) restart_timer(k);
  if (!key || !key->Down) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  // Taken before the cursor moves, because the moves need to know which wide key is being left.
  const Core::View* before = k->focus;
  switch (key->Code) {
    // An Enter press that arrives here is consumed and does not reach the dialog box's handler.
    case kKeyEnter: return 1;
    case kKeyUp:
    case kKeyDown:
      if (key->Code == kKeyUp && k->Row != 6) ++k->Row;
      if (key->Code == kKeyDown && k->Row != 0) --k->Row;
      focus_cursor(k);
      // Raised after the focus call, and also when the cursor was already at the top or bottom row
      // and did not move.
      kit_raise(k->OnVerticalMove, k);
      return 1;
    case kKeyLeft:
      move_left(k, before);
      focus_cursor(k);
      return 1;
    case kKeyRight:
      move_right(k, before);
      focus_cursor(k);
      return 1;
    default: return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  }
}

int32_t KeyPad::OnFocusChanged(XObject* self, uint8_t focused) {
  KeyPad* k = as_pad(self);
  if (focused) kit_group_focus(k, k->DoneKey());
  return 0;
}

void KeyPad::OnKeyButton(XObject* self, XObject* sender) {
  KeyPad* k = as_pad(self);
  // The cast to Button further down relies on this check.
  if (!kit_is(sender, &SkinBin::ButtonTemplateClass)) return;
  restart_timer(k);
  if (sender == k->DoneKey()) {
    kit_raise(k->OnDone, k);
    return;
  }
  if (sender == k->PageKey()) {
    k->SetUpperCase(!k->UpperCase);
    return;
  }
  Core::String* text = k->EditText;
  const int32_t n = static_cast<int32_t>(kit_string_length(text));
  if (sender == k->EraseKey()) {
    if (n == 0) return;
    k->SetEditText(kit_string(kit_string_chars(text), static_cast<uint32_t>(n - 1)));
    return;
  }
  // The caption is the character typed, so the page shown decides between "A" and "a". Space is
  // the exception, as its caption is a word.
  Core::String* c = sender == k->SpaceKey() ? one(' ') : static_cast<SkinBin::Button*>(sender)->Caption;
  // With a MaxLength of 10, typing K after "ABCDEFGHIJ" gives "ABCDEFGHIK". A text already longer
  // than MaxLength, or a MaxLength of 0, ignores the key.
  if (n < k->MaxLength) {
    k->SetEditText(kit_string_concat(text, c));
  } else if (n == k->MaxLength && n > 0) {
    k->SetEditText(kit_string_concat(kit_string(kit_string_chars(text), static_cast<uint32_t>(n - 1)), c));
  }
}

void KeyPad::Init(XObject* self) {
  KeyPad* k = as_pad(self);
  for (SkinBin::Button*& key : k->Keys) {
    key = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, k));
  }
  k->Label = kit_text_view(k, {40, 80, 99, 103}, &kSkinBook16, nullptr);
  k->KeyNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, k));
  k->EditBackground = kit_rectangle(k, {155, 75, 307, 105}, 0xFF000000);
  k->EditField = kit_text_view(k, {160, 80, 302, 100}, &kSkinBook16, nullptr);

  k->SetMessage(text_of(kValueEntryTexts_SELECT_THEN_DONE_0));
  k->SetTitle(kit_string_c("#Change Name"));
  // The order matters: fill_tables needs the buttons, and dress_keys needs the captions from the
  // tables and the navigator made above.
  fill_tables(k);
  dress_keys(k);

  Views::Text* label = k->Label;
  kit_text_set(label, kit_string_c("#Fav 1"));
  kit_text_set_align(label, 0, 1);
  kit_text_set_auto_size(label, 1);
  kit_text_set_colour(label, 0xFF9F9F9F);
  kit_set_bounds(k->KeyNavigator, {95, 65, 245, 155});
  Views::Text* edit = k->EditField;
  kit_text_set(edit, kit_string_c("_"));
  kit_text_set_colour(edit, 0xFF9F9F9F);
  kit_text_set_align(edit, edit->Align, 1);
  kit_text_set_shorten(edit, 1);

  // These values match what is already on the buttons and in the field: an empty text shown as
  // "_", the upper-case captions, and a cursor at (0, 6), which is Done, the key focused below.
  k->EditText = kit_string(nullptr, 0);
  k->UpperCase = 1;
  k->MaxLength = kDefaultMaxLength;
  k->Row = 0;
  k->Column = 6;
  kit_set_bounds(k, {0, 0, 350, 470});
  kit_group_focus(k, k->DoneKey());
}

// A language switch: the wide keys' captions and the focused key's message again.
void KeyPad::ReInit(XObject* self) {
  KeyPad* k = as_pad(self);
  // Only rows 0 and 1 get new strings; the buttons show them once SetUpperCase, called with the
  // page unchanged, copies the table to the captions.
  fill_key_labels(k);
  k->SetUpperCase(k->UpperCase);
  if (k->focus) KeyPad::OnKeyFocused(k, k->focus);
}

// The class's teardown slot, not the handler of the Done key; it only drops the pad's references.
void KeyPad::Done(XObject* self) {
  KeyPad* k = as_pad(self);
  k->KeyGrid.fill(nullptr);
  k->Keys.fill(nullptr);
  k->LowerLabels.fill(nullptr);
  k->UpperLabels.fill(nullptr);
  k->Label = nullptr;
  k->KeyNavigator = nullptr;
  k->EditBackground = nullptr;
  k->EditField = nullptr;
  k->EditText = nullptr;
}

// A new field that refers to a kit object needs a line here. KeyGrid has none because it repeats
// pointers already held in Keys.
void KeyPad::Mark(XObject* self) {
  KeyPad* k = as_pad(self);
  for (Core::String* s : k->LowerLabels) kit_mark(s);
  for (Core::String* s : k->UpperLabels) kit_mark(s);
  for (SkinBin::Button* key : k->Keys) kit_mark(key);
  kit_mark(k->Label);
  kit_mark(k->KeyNavigator);
  kit_mark(k->EditBackground);
  kit_mark(k->EditField);
  kit_mark(k->EditText);
  kit_mark(k->OnVerticalMove.receiver);
  kit_mark(k->OnDone.receiver);
}

// OnKeyButton is the slot this class adds to the dialog box's table, and the one KeyButton calls.
KeyPadKitClass KeyPadClass =
    widget_class<KeyPadKitClass>("KeyPad::KeyPad", &SkinBin::DialogBoxClass, sizeof(KeyPad), [](KeyPadKitClass& c) {
      c.Init = KeyPad::Init;
      c.ReInit = KeyPad::ReInit;
      c.Done = KeyPad::Done;
      c.Mark = KeyPad::Mark;
      c.HandleEvent = KeyPad::HandleEvent;
      c.OnFocusChanged = KeyPad::OnFocusChanged;
      c.OnKeyButton = KeyPad::OnKeyButton;
    });

}  // namespace KeyPad
