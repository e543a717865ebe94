// The key pad as a modal dialog of the root, keys dispatched as the GUI
// program makes them: a new pad, typing up to MaxLength and past it,
// Erase, the cursor's wrap rules over the grid and its wide keys, the
// page key, Up and Down keeping the column, the messages of the focused
// key, the inactivity time-out restarted by keys, Done, and a language
// switch.
#include "tvapp/gui/widgets/looks/key_pad.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/looks/value_entry_testing.h"
#include "widget_value_skin.h"

namespace {

using valuetest::Signals;
using valuetest::text;

// Kept at file level because count_timeout is a plain function that cannot reach the fixture;
// SetUp sets it back to zero for each test.
uint32_t g_timeouts = 0;
void count_timeout(XObject*, XObject*) { ++g_timeouts; }

// Each test gets a fresh pad that is already open as the modal dialog, so dispatch() reaches its
// keys without more setup. The helpers find keys by the caption they show at that moment, so a
// name passed to type() has to match the current page and language: after a page switch the key
// that was A is found as a.
class KeyPadTest : public valuetest::ValueEntryBoard {
 protected:
  void SetUp() override {
    // Comes first because the pad is made under root_, which the base class supplies.
    valuetest::ValueEntryBoard::SetUp();
    g_timeouts = 0;
    pad_ = make<KeyPad::KeyPad>(KeyPad::KeyPadClass, root_);
    kit_set_bounds(pad_, {300, 40, 650, 510});
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a pad that
    // did not open.
    ASSERT_EQ(kit_modal_begin(pad_), 0);
  }
  std::string caption(const SkinBin::Button* key) const { return text(key->Caption); }
  // The cast is unchecked. It holds while the pad's focus is one of its keys, and
  // focused_caption() also needs the focus to be non-null.
  SkinBin::Button* focused() const { return static_cast<SkinBin::Button*>(pad_->focus); }
  std::string focused_caption() const { return caption(focused()); }
  SkinBin::Button* key(const std::string& c) const {
    for (SkinBin::Button* k : pad_->Keys) {
      if (caption(k) == c) return k;
    }
    // Records the failure but still answers a real key, so callers can go on without a null
    // pointer; type() then presses Done.
    ADD_FAILURE() << "no key " << c;
    return pad_->DoneKey();
  }
  // OK on the key with that caption (focused first, as the cursor would).
  void type(const std::string& c) {
    kit_focus(key(c));
    EXPECT_EQ(dispatch(kKeyEnter), 1) << c;
  }
  std::string edit() const { return text(pad_->EditText); }
  std::string field() const { return text(pad_->EditField->String); }
  std::string message() const { return text(pad_->GetMessage()); }
  // The cursor moved by `code`, `times` times; answers the focused key's caption.
  std::string move(uint16_t code, int times = 1) {
    // Each press must be consumed, even one that leaves the cursor in place, such as RIGHT on
    // Done.
    for (int i = 0; i < times; ++i) EXPECT_EQ(dispatch(code), 1);
    return focused_caption();
  }

  KeyPad::KeyPad* pad_ = nullptr;
};

TEST_F(KeyPadTest, ANewPadHasDoneFocusedAndTheUpperCasePage) {
  EXPECT_EQ(focused(), pad_->DoneKey());
  EXPECT_TRUE(pad_->DoneKey()->focused);
  EXPECT_EQ(pad_->UpperCase, 1);
  EXPECT_EQ(edit(), "");
  EXPECT_EQ(field(), "_");
  EXPECT_EQ(pad_->MaxLength, 10);
  EXPECT_EQ(pad_->Row, 0);
  EXPECT_EQ(pad_->Column, 6);
  EXPECT_EQ(text(pad_->Title), "#Change Name");
  EXPECT_EQ(message(), "Press OK to finish") << "the focused Done key's message";
  EXPECT_EQ(text(pad_->Label->String), "#Fav 1");
  EXPECT_EQ(kittest::corners(pad_->bounds), (kittest::Corners{300, 40, 650, 510}));

  // 49 grid positions served by 41 keys, captions by the page's table.
  std::set<SkinBin::Button*> distinct(pad_->KeyGrid.begin(), pad_->KeyGrid.end());
  // 35 single keys in rows 2 to 6, five keys in row 1 and Done make 41. Space and Erase fill two
  // positions each and Done fills all seven of row 0, which gives the 49.
  EXPECT_EQ(distinct.size(), 41u);
  const char* rows[] = {"ABCDEFG", "HIJKLMN", "OPQRSTU", "VWXYZ12", "3456789"};
  // Row 6 is the top row of the grid, while the caption table and the y coordinates count from the
  // top down, hence the 6 - r.
  for (int32_t r = 6; r >= 2; --r) {
    for (int32_t c = 0; c < 7; ++c) {
      SkinBin::Button* k = pad_->Key(r, c);
      EXPECT_EQ(caption(k), std::string(1, rows[6 - r][c]));
      // Keys are 30 by 30 at steps of 40. For r = 5, c = 1 the caption is rows[1][1], I, and the
      // top left corner is (80, 160).
      const int32_t x = 40 + 40 * c, y = 120 + 40 * (6 - r);
      EXPECT_EQ(kittest::corners(k->bounds), (kittest::Corners{x, y, x + 30, y + 30})) << caption(k);
      EXPECT_EQ(k->UpArrow, r != 6);
      // LEFT is off on A alone, because at the left end of a lower row it leads to the right end
      // of the row above.
      EXPECT_EQ(k->LeftArrow, !(r == 6 && c == 0));
      EXPECT_TRUE(k->DownArrow && k->RightArrow);
      EXPECT_EQ(k->look->Background->Colour, 0xFF6D6D6Du);
      EXPECT_EQ(k->look->Frame->Bitmap, &kSkinKeyFrame);
      EXPECT_EQ(k->look->Caption->Colour, 0xFFFFFFFFu);
    }
  }
  const char* row1[] = {"0", "-", "Aa", "Space", "Space", "Erase", "Erase"};
  for (int32_t c = 0; c < 7; ++c) {
    EXPECT_EQ(caption(pad_->Key(1, c)), row1[c]);
    EXPECT_EQ(pad_->Key(0, c), pad_->DoneKey());
  }
  // Two columns wide: from the left edge of column 3, 40 + 40 * 3 = 160, to the right edge of
  // column 4, 40 + 40 * 4 + 30 = 230.
  EXPECT_EQ(kittest::corners(pad_->SpaceKey()->bounds), (kittest::Corners{160, 320, 230, 350}));
  EXPECT_EQ(pad_->SpaceKey()->CaptionInset, 5);
  // Although Done answers for the whole of row 0, it is drawn under Erase only, across columns 5
  // and 6.
  EXPECT_EQ(kittest::corners(pad_->DoneKey()->bounds), (kittest::Corners{240, 360, 310, 390}));
  SkinBin::Button* done = pad_->DoneKey();
  EXPECT_TRUE(done->UpArrow && !done->DownArrow && !done->LeftArrow && !done->RightArrow);
  EXPECT_EQ(done->look->Frame->Bitmap, &kSkinKeyFrameFocused);
  EXPECT_EQ(done->look->Background->Colour, 0xFFFFC200u);
  // Another key focused: Done shows its selected look.
  kit_focus(pad_->Key(6, 0));
  EXPECT_EQ(done->look->Frame->Bitmap, &kSkinKeyFrameDone);
  EXPECT_EQ(done->look->Background->Colour, 0xFF6D6D6Du);
  EXPECT_EQ(pad_->Key(6, 0)->look->Background->Colour, 0xFFFFC200u);
  EXPECT_EQ(kit_tree_check(), "");
}

// With six characters allowed, G meets a full text and takes the place of F, and the blank then
// takes the place of G. The underscore belongs to the field alone and does not count towards the
// limit.
TEST_F(KeyPadTest, TypingPastMaxLengthReplacesTheLastCharacter) {
  pad_->MaxLength = 6;
  for (const char* c : {"A", "B", "C", "D", "E", "F"}) type(c);
  EXPECT_EQ(edit(), "ABCDEF");
  type("G");
  EXPECT_EQ(edit(), "ABCDEG");
  EXPECT_EQ(field(), "ABCDEG_");
  type("Space");
  EXPECT_EQ(edit(), "ABCDE ");
  // A longer preset text takes nothing more.
  pad_->SetEditText(kit_string_c("ABCDEFGH"));
  // Replacing happens when the text is exactly at the limit. Here it is above it, eight against
  // six, so the key is consumed and nothing changes.
  type("Z");
  EXPECT_EQ(edit(), "ABCDEFGH");
  EXPECT_EQ(field(), "ABCDEFGH_");
}

TEST_F(KeyPadTest, EraseDropsTheLastCharacter) {
  // Erase on an empty text is still a consumed key, as type() checks.
  type("Erase");
  EXPECT_EQ(edit(), "");
  EXPECT_EQ(field(), "_");
  type("A");
  type("B");
  type("Erase");
  EXPECT_EQ(edit(), "A");
  EXPECT_EQ(field(), "A_");
  type("Erase");
  type("Erase");
  EXPECT_EQ(edit(), "");
  // OK on the pad itself (no key under it) is consumed and types nothing.
  EXPECT_EQ(kit_handle(pad_, key_event(kKeyEnter)), 1);
  KeyPad::KeyPad::KeyButton(pad_, pad_->Label);
  EXPECT_EQ(edit(), "") << "a sender that is not a key is ignored";
}

TEST_F(KeyPadTest, TheCursorWrapsFromRowToRow) {
  pad_->OnVerticalMove = counter();
  EXPECT_EQ(move(kKeyUp, 6), "G");
  EXPECT_EQ(Signals::count, 6u);
  EXPECT_EQ(Signals::sender, pad_);
  EXPECT_EQ(move(kKeyUp), "G") << "the top row";
  EXPECT_EQ(move(kKeyRight), "H") << "RIGHT on G: the left end of the row below";
  EXPECT_EQ(move(kKeyLeft), "G") << "LEFT on H: the right end of the row above";
  EXPECT_EQ(move(kKeyLeft, 6), "A");
  EXPECT_EQ(move(kKeyLeft), "A") << "LEFT on A stays";
  // From A in row 6 the cursor passes H and O to V in row 3, all in column 0, so the next LEFT
  // wraps to U at the end of row 4.
  EXPECT_EQ(move(kKeyDown, 3), "V");
  EXPECT_EQ(move(kKeyLeft), "U");
  EXPECT_EQ(move(kKeyDown, 2), "9");
  EXPECT_EQ(move(kKeyDown), "Erase") << "row 1 keeps the column...";
  EXPECT_EQ(pad_->Column, 6) << "...6, the right half of Erase";
  EXPECT_EQ(move(kKeyDown), "Done");
  EXPECT_EQ(move(kKeyUp, 2), "9");
  EXPECT_EQ(move(kKeyRight), "0") << "RIGHT on 9 goes to 0";
  EXPECT_EQ(move(kKeyLeft), "9") << "LEFT on 0 goes to 9";
  EXPECT_EQ(move(kKeyRight, 3), "Aa");
  // OnVerticalMove counts UP and DOWN presses: six up to G, one more on the top row that moves
  // nothing, three from A to V, three from U to Erase, one to Done and two back up to 9. LEFT and
  // RIGHT add nothing, even when they wrap to another row.
  EXPECT_EQ(Signals::count, 6u + 1 + 3 + 3 + 1 + 2);
  EXPECT_EQ(root_events(), 0u) << "every arrow stays in the pad";
}

TEST_F(KeyPadTest, TheWideKeysLeadToTheirNeighbours) {
  EXPECT_EQ(move(kKeyRight), "Done") << "RIGHT on Done stays";
  EXPECT_EQ(move(kKeyLeft), "Done") << "LEFT on Done stays";
  EXPECT_EQ(move(kKeyUp), "Erase");
  // One press crosses a whole wide key: from column 6 the cursor goes to Space, not to the left
  // half of Erase in column 5.
  EXPECT_EQ(move(kKeyLeft), "Space");
  EXPECT_EQ(move(kKeyLeft), "Aa");
  EXPECT_EQ(move(kKeyRight), "Space");
  EXPECT_EQ(move(kKeyRight), "Erase");
  EXPECT_EQ(move(kKeyRight), "Done");
  EXPECT_EQ(move(kKeyRight), "Done");
  EXPECT_EQ(pad_->Row, 0);
  EXPECT_EQ(pad_->Column, 6);
  EXPECT_EQ(kit_modal_top(), pad_) << "LEFT does not dismiss the pad";
}

TEST_F(KeyPadTest, DownFromRowOneReachesDoneAndUpReturnsToTheColumn) {
  for (int32_t c = 0; c < 7; ++c) {
    SCOPED_TRACE(c);
    // The cursor to (1, c): up from Done to Erase, then left to the column.
    pad_->Row = 0;
    // Every position of row 0 is Done, so the stored Column alone decides where UP lands. Writing
    // it directly gives each column the same start. For c = 3 and c = 4 the key above is the same
    // Space key, and only the Column check below tells the two halves apart.
    pad_->Column = c;
    kit_focus(pad_->DoneKey());
    EXPECT_EQ(dispatch(kKeyUp), 1);
    SkinBin::Button* above = pad_->Key(1, c);
    EXPECT_EQ(focused(), above);
    EXPECT_EQ(move(kKeyDown), "Done");
    EXPECT_EQ(pad_->Column, c);
    EXPECT_EQ(dispatch(kKeyUp), 1);
    EXPECT_EQ(focused(), above) << "UP from Done returns to the column";
  }
}

TEST_F(KeyPadTest, ThePageKeySwitchesEveryCaption) {
  type("A");
  type("Aa");
  EXPECT_EQ(pad_->UpperCase, 0);
  EXPECT_EQ(edit(), "A") << "the text does not change";
  const char* rows[] = {"abcdefg", "hijklmn", "opqrstu", "vwxyz.,", ":/\\()&#"};
  for (int32_t r = 6; r >= 2; --r) {
    for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(caption(pad_->Key(r, c)), std::string(1, rows[6 - r][c]));
  }
  EXPECT_EQ(caption(pad_->PageKey()), "aA");
  EXPECT_EQ(caption(pad_->DoneKey()), "Done");
  // From here on keys are found by their lower-case captions; a search for A would fail on this
  // page.
  type("b");
  type("#");
  type("\\");
  EXPECT_EQ(edit(), "Ab#\\");
  // The page key is looked up by its own new caption too.
  type("aA");
  EXPECT_EQ(pad_->UpperCase, 1);
  EXPECT_EQ(caption(pad_->Key(6, 0)), "A");
  EXPECT_EQ(caption(pad_->PageKey()), "Aa");
  type("C");
  EXPECT_EQ(edit(), "Ab#\\C");
}

TEST_F(KeyPadTest, TheMessageFollowsTheFocusedKey) {
  kit_focus(pad_->EraseKey());
  EXPECT_EQ(message(), "Erase previous character");
  kit_focus(pad_->PageKey());
  EXPECT_EQ(message(), "Show more characters");
  kit_focus(pad_->Key(6, 3));
  EXPECT_EQ(message(), "Select characters, then Done");
  kit_focus(pad_->DoneKey());
  EXPECT_EQ(message(), "Press OK to finish");
  // A language switch reads the wide keys' captions and the message again.
  ASSERT_EQ(kit_set_language(1), 0);
  EXPECT_EQ(caption(pad_->SpaceKey()), "Espace");
  EXPECT_EQ(caption(pad_->EraseKey()), "Effacer");
  // \xE9 is the accented e as one Latin-1 byte. A hex digit written straight after it would be
  // read as part of the escape.
  EXPECT_EQ(caption(pad_->DoneKey()), "Termin\xE9");
  EXPECT_EQ(message(), "Appuyez sur OK pour terminer");
  ASSERT_EQ(kit_set_language(2), 0);
  EXPECT_EQ(caption(pad_->SpaceKey()), "Espacio");
  type("Espacio");
  EXPECT_EQ(edit(), " ") << "the space key types a blank in every language";
  // Back to the language whose captions the other tests search for.
  ASSERT_EQ(kit_set_language(0), 0);
  EXPECT_EQ(caption(pad_->EraseKey()), "Erase");
}

TEST_F(KeyPadTest, KeysRestartTheInactivityTimeout) {
  pad_->OnTimeoutSignal = kit_slot(form_, count_timeout);
  after(14000);
  EXPECT_EQ(dispatch(kKeyUp), 1);
  // Each wait is shorter than 15,000 ms but the two together are 28,000, so a key that did not
  // restart the clock would show up as an early time-out.
  after(14000);
  type("A");  // OK on a key restarts it too (handled by the key, not the pad)
  after(14999);
  EXPECT_EQ(g_timeouts, 0u);
  after(1);
  EXPECT_EQ(g_timeouts, 1u) << "15,000 ms after the last key";
}

TEST_F(KeyPadTest, DoneSignalsAndOtherKeysFollowTheDialog) {
  pad_->OnDone = counter();
  type("A");
  kit_focus(pad_->DoneKey());
  EXPECT_EQ(dispatch(kKeyEnter), 1);
  EXPECT_EQ(Signals::count, 1u);
  EXPECT_EQ(Signals::sender, pad_);
  EXPECT_EQ(edit(), "A") << "Done types nothing";
  EXPECT_EQ(dispatch(15), 1) << "digits are swallowed by the dialog";
  EXPECT_EQ(edit(), "A");
  EXPECT_EQ(root_events(), 0u);
  // Held in a variable so that the last check can prove the root received this very event.
  auto* menu = key_event(3);
  EXPECT_EQ(kit_dispatch(menu), 1) << "a hot key dismisses the dialog and reaches its owner";
  EXPECT_EQ(root_events(), 1u);
  EXPECT_EQ(last_root_event(), word(menu));
}

}  // namespace
