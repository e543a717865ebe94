// The number edit field and the entry button: typing digits, Left, the dot
// with and without the separator, the limit that starts a new entry, the
// keep-left and editing flags, the changed signal after every edit; the
// layouts with their backgrounds and captions, the skins by state, and
// the entry button handing every event to its owner.
#include "tvapp/gui/widgets/looks/skin_number_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/looks/skin_entry_button.h"
#include "tvapp/gui/widgets/looks/value_entry_testing.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace {

using valuetest::FormEvents;
using valuetest::Signals;
using valuetest::text;

// The fixture puts one focused field at a time under the board's `form_`, sends keys with
// `dispatch`, and reads the result twice: from the field's property and from the look's text view.
// Return values and the `FormEvents` counters tell a consumed key (1) from one that went on to the
// form (0).
class SkinNumberEdit : public valuetest::ValueEntryBoard {
 protected:
  // A null `separator` leaves the field's own default in place, while "" is stored explicitly, so
  // the two cases stay distinct. The field is focused last because `dispatch` names no target: the
  // typed keys have to find it through the focus.
  SkinBin::NumberEditField* field(int32_t max_digits, const char* separator = nullptr) {
    auto* f = make<SkinBin::NumberEditField>(SkinBin::NumberEditFieldClass, form_);
    f->SetMaxDigits(max_digits);
    if (separator) f->Separator = kit_string_c(separator);
    f->OnChanged = counter();
    kit_set_bounds(f, {100, 100, 270, 140});
    kit_focus(f);
    return f;
  }
  // The key codes of a typed text: digits and "." (the dot key).
  static std::vector<uint16_t> keys_of(const std::string& typed) {
    std::vector<uint16_t> codes;
    // Digit keys have the codes 10 to 19, so '7' becomes 10 + 7 = 17. `typed` may hold digits and
    // "." alone; another character would turn into some unrelated key code.
    for (char c : typed) codes.push_back(c == '.' ? kKeyDot : static_cast<uint16_t>(10 + (c - '0')));
    return codes;
  }
  static std::string caption(const SkinBin::NumberEditField* f) { return text(f->Caption); }
  // Reads what the look displays. Comparing it with `caption` catches a field that stores a new
  // text without handing it to its view.
  static std::string shown(const SkinBin::NumberEditField* f) { return text(f->look->Caption->String); }
};

TEST_F(SkinNumberEdit, TypingFollowsTheLimitAndTheSeparator) {
  struct Case {
    int32_t max_digits;
    const char* separator;
    std::string typed;
    std::string caption;
  };
  // A point in the entry raises the limit by one. With a maximum of 6, "12.3456" is seven
  // characters and fits; the 7 of "12.34567" would be the eighth, so the entry restarts as "7".
  // Without a point the seventh digit already restarts it.
  const Case cases[] = {
      {4, nullptr, "1234", "1234_"},
      {4, nullptr, "12345", "5_"},  // past the limit: a new entry with the key just typed
      {6, ".", "12.", "12._"},
      {6, ".", "12..", "12._"},         // one point only
      {6, ".", "12.3456", "12.3456_"},  // seven characters, one of them the point
      {6, ".", "12.34567", "7_"},
      {6, ".", ".", "_"},         // no point on an empty entry
      {6, "", "12.", "12_"},      // no separator: the dot key adds nothing
      {6, ",", "12.", "12_"},     // only "." makes the dot key work
      {3, ".", "123.", "123_"},   // an entry at its maximum takes no point
      {6, ".", "1234567", "7_"},  // no point in it: the limit is 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SkinBin::NumberEditField* f = field(c.max_digits, c.separator);
    // Reset once the field is set up and before the first key, so that the count below covers this
    // case's typing alone.
    Signals::reset();
    for (uint16_t code : keys_of(c.typed)) EXPECT_EQ(dispatch(code), 1) << code;
    EXPECT_EQ(caption(f), c.caption);
    EXPECT_EQ(shown(f), c.caption);
    // The expected count is the number of keys, not of changes: "12.." gives 4 signals although
    // its second point leaves the caption as it was.
    EXPECT_EQ(Signals::count, c.typed.size()) << "every key that edits signals, changed or not";
    EXPECT_EQ(Signals::sender, f);
    // Takes the finished field out of its group before the next case adds its own; this comes
    // after the checks that still read `f`.
    kit_group_remove(f);
  }
  // The form's counter is not reset inside the loop, so this one check covers the keys of all the
  // cases.
  EXPECT_EQ(FormEvents::count, 0u) << "every one consumed";
}

TEST_F(SkinNumberEdit, LeftErasesThenFollowsTheKeepLeftFlag) {
  SkinBin::NumberEditField* f = field(4);
  // Code 17 types a 7.
  EXPECT_EQ(dispatch(17), 1);
  EXPECT_EQ(caption(f), "7_");
  Signals::reset();
  EXPECT_EQ(dispatch(kKeyLeft), 1);
  EXPECT_EQ(caption(f), "_") << "the trailing mark alone";
  EXPECT_EQ(dispatch(kKeyLeft), 1) << "consumed with keep-left 1";
  EXPECT_EQ(Signals::count, 2u) << "and still signalled";
  EXPECT_EQ(FormEvents::count, 0u);
  f->KeepLeft = 0;
  // The entry is empty again and the flag is now 0, so the same key that returned 1 above returns
  // 0, reaches the form and sends no changed signal.
  EXPECT_EQ(dispatch(kKeyLeft), 0);
  EXPECT_EQ(FormEvents::count, 1u) << "passed on to the form";
  EXPECT_EQ(FormEvents::last_key, kKeyLeft);
  EXPECT_EQ(Signals::count, 2u);
  EXPECT_EQ(dispatch(18), 1);
  EXPECT_EQ(dispatch(kKeyLeft), 1) << "an entry to erase is the field's whatever the flag";
  EXPECT_EQ(caption(f), "_");
}

TEST_F(SkinNumberEdit, EditingOffAndReleasesGoToTheButtonBase) {
  SkinBin::NumberEditField* f = field(4);
  // `OnActivate` shares its counter with `OnChanged`. The reset after the first digit therefore
  // matters: the single signal counted later must come from OK, which also shows that the release
  // sent none.
  f->OnActivate = counter();
  EXPECT_EQ(dispatch(11), 1);
  Signals::reset();
  // The second argument 0 makes this a release of the 2 key; had it been taken as a press, the
  // caption would read "12_".
  EXPECT_EQ(dispatch(12, 0), 0) << "a release goes on";
  EXPECT_EQ(caption(f), "1_");
  EXPECT_EQ(dispatch(kKeyEnter), 1);
  EXPECT_EQ(Signals::count, 1u) << "OK activates";
  f->Editing = 0;
  EXPECT_EQ(dispatch(13), 0) << "digits go on to the form";
  EXPECT_EQ(dispatch(kKeyLeft), 0);
  EXPECT_EQ(caption(f), "1_") << "frozen";
  EXPECT_EQ(dispatch(kKeyEnter), 1);
  EXPECT_EQ(Signals::count, 2u) << "OK still activates";
  f->Editing = 1;
  // Code 13 types a 3 after the 1 that survived while editing was off.
  EXPECT_EQ(dispatch(13), 1);
  EXPECT_EQ(caption(f), "13_") << "editing resumes from the caption";
  EXPECT_EQ(dispatch(4), 0) << "Up is not the field's";
}

TEST_F(SkinNumberEdit, TheLimitTheMarkAndTheEntry) {
  SkinBin::NumberEditField* f = field(4);
  EXPECT_EQ(f->MaxDigits, 4);
  f->SetMaxDigits(0);
  EXPECT_EQ(f->MaxDigits, 4) << "0 keeps the old maximum";
  f->SetMaxDigits(-2);
  EXPECT_EQ(f->MaxDigits, 4);
  for (uint16_t code : keys_of("1234")) dispatch(code);
  f->SetMaxDigits(2);
  EXPECT_EQ(caption(f), "1234_") << "not formatted again";
  // The 5 would make the entry "12345", past the new limit of 2, so it starts over. Lowering the
  // limit thus takes effect with the next key.
  EXPECT_EQ(dispatch(15), 1);
  EXPECT_EQ(caption(f), "5_");
  // A new trailing mark follows the entry, replacing the old one.
  dispatch(16);
  // The old mark must be cut off by its own length before the new one is stored: "56_" gives the
  // entry "56", then "56<".
  f->SetTrailingMark(kit_string_c("<"));
  EXPECT_EQ(caption(f), "56<");
  EXPECT_EQ(text(f->Entry()), "56");
  f->SetTrailingMark(nullptr);
  EXPECT_EQ(caption(f), "56") << "no mark";
  // With no mark there is nothing to strip, so Left takes the 6 itself and not a character
  // standing in for the mark.
  dispatch(kKeyLeft);
  EXPECT_EQ(caption(f), "5");
  f->SetTrailingMark(kit_string_c("_"));
  f->ClearEntry();
  EXPECT_EQ(caption(f), "_");
  EXPECT_EQ(text(f->Entry()), "");
  // A caption the owner sets is taken as ending with the mark.
  f->SetCaption(kit_string_c("42_"));
  EXPECT_EQ(caption(f), "42_");
  f->SetCaption(kit_string_c("987"));
  EXPECT_EQ(caption(f), "98_") << "a text without the mark loses its last character";
  // The limit is still 2 here. Without its last character the text is "98765", five characters, so
  // its last one alone is kept.
  f->SetCaption(kit_string_c("98765_"));
  EXPECT_EQ(caption(f), "5_") << "past the limit";
  f->OnSetFont(&kSkinBook16);
  EXPECT_EQ(f->look->Caption->Font, &kSkinBook16);
}

TEST_F(SkinNumberEdit, TheLookFollowsTheState) {
  auto* f = make<SkinBin::NumberEditField>(SkinBin::NumberEditFieldClass, form_);
  // A second field under the same form, there to take the focus away from `f` later.
  auto* other = make<SkinBin::NumberEditField>(SkinBin::NumberEditFieldClass, form_);
  SkinBin::KOVA_NumberEditField* look = f->look;
  EXPECT_EQ(kittest::corners(f->bounds), (kittest::Corners{0, 0, 170, 40}));
  EXPECT_EQ(kittest::corners(look->Background->bounds), (kittest::Corners{40, 0, 140, 100}));
  EXPECT_FALSE(look->Background->visible) << "no frame bitmap: no background";
  EXPECT_EQ(kittest::corners(look->Frame->bounds), (kittest::Corners{0, 0, 320, 30}));
  EXPECT_EQ(kittest::corners(look->Caption->bounds), (kittest::Corners{0, 0, 210, 50}));
  EXPECT_EQ(look->Caption->Font, nullptr) << "the owner sets the font";
  kit_set_bounds(f, {50, 50, 250, 90});
  f->SetFrameNormal(&kSkinKeyFrame);  // 33 x 33: thirds of 11
  EXPECT_TRUE(look->Background->visible);
  // The field is 200 by 40, so the centre runs from 11 to 200 - 11 = 189 across and from 11 to 40
  // - 11 = 29 down.
  EXPECT_EQ(kittest::corners(look->Background->bounds), (kittest::Corners{11, 11, 189, 29}));
  f->SetFrameFocused(&kSkinFocusFrame);
  f->SetFrameSelected(&kSkinKeyFrameDone);
  // Each state gets its own value for each property, so a wrong choice by the look shows up as a
  // specific wrong colour in the checks below.
  f->SetColorNormal(0xFF000001);
  f->SetColorSelected(0xFF000002);
  f->SetColorFocused(0xFF000003);
  f->SetTextColorNormal(0xFF000011);
  f->SetTextColorSelected(0xFF000012);
  f->SetTextColorFocused(0xFF000013);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinKeyFrame);
  EXPECT_EQ(look->Background->Colour, 0xFF000001u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000011u);
  kit_focus(f);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinFocusFrame);
  // The background follows the bitmap being shown: the focus frame's third is 10, which moves the
  // edges to 190 and 30.
  EXPECT_EQ(kittest::corners(look->Background->bounds), (kittest::Corners{10, 10, 190, 30}));
  EXPECT_EQ(look->Background->Colour, 0xFF000003u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000013u);
  f->SetColorNormal(0xFF000005);
  EXPECT_EQ(look->Background->Colour, 0xFF000003u) << "not the state's";
  // A plain field write runs no setter, so the look learns of the selection from the focus change
  // on the next line.
  f->Selected = 1;
  kit_focus(other);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinKeyFrameDone);
  EXPECT_EQ(look->Background->Colour, 0xFF000002u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000012u);
  f->SetCaptionInset(8);
  // The inset applies to both sides, 8 and 200 - 8 = 192, while the caption keeps the full height
  // of 40.
  EXPECT_EQ(kittest::corners(look->Caption->bounds), (kittest::Corners{8, 0, 192, 40}));
  EXPECT_EQ(look->Frame->Bitmap, &kSkinKeyFrame) << "a layout shows the normal frame when not focused";
  f->SetCaptionAlignment(2);
  EXPECT_EQ(look->Caption->Align, 2u);
  // The field is selected and not focused, so this property is the one on show and clearing it
  // reaches the look at once.
  f->SetFrameSelected(nullptr);
  EXPECT_FALSE(look->Background->visible) << "a frame shown without a bitmap hides the background";
  EXPECT_EQ(kit_tree_check(), "");
}

class SkinEntryButton : public valuetest::ValueEntryBoard {
 protected:
  // `owner` may be null; the event test uses that to get a button that has nobody to pass its
  // events to.
  SkinBin::EntryButton* button(XObject* owner) { return make<SkinBin::EntryButton>(SkinBin::EntryButtonClass, owner); }
};

TEST_F(SkinEntryButton, ItsLayoutInsetsTheBackgroundAndTheCaption) {
  SkinBin::EntryButton* b = button(form_);
  SkinBin::QuillonEntryButton* look = b->look;
  EXPECT_EQ(look->cls, &SkinBin::QuillonEntryButtonClass);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinEntryFrame);
  EXPECT_EQ(look->Background->Colour, 0xFF3B3B3Bu);
  EXPECT_TRUE(look->Background->visible);
  EXPECT_EQ(text(look->Caption->String), "Text");
  EXPECT_EQ(look->Caption->Align, 0u);
  EXPECT_EQ(look->Caption->VAlign, 1);
  // The button is 200 by 30. The caption's line with its margin spans 3 - 2 = 1 to 26 + 2 = 28;
  // the rim limits that to 2 to 28, which gives the bar's height checked below.
  kit_set_bounds(b, {300, 200, 500, 230});
  b->SetCaptionInset(8);
  // The bar: the frame's centre (4, 4)-(196, 26) and the caption's line (3 to 26) with 2 pixels above and below it,
  // within the frame's 2-pixel rim.
  EXPECT_EQ(kittest::corners(look->Background->bounds), (kittest::Corners{4, 2, 196, 28}));
  EXPECT_EQ(kittest::corners(look->Caption->bounds), (kittest::Corners{8, 0, 192, 30}));
  EXPECT_EQ(kittest::corners(look->Frame->bounds), (kittest::Corners{0, 0, 200, 30}));
  b->SetCaption(kit_string_c("12"));
  EXPECT_EQ(text(look->Caption->String), "12");
  b->SetCaptionAlignment(1);
  EXPECT_EQ(look->Caption->Align, 1u);
}

TEST_F(SkinEntryButton, EveryEventGoesToTheOwner) {
  SkinBin::EntryButton* b = button(form_);
  // The counter is connected although it must stay at zero: without it, the check that OK does not
  // activate the button would prove nothing.
  b->OnActivate = counter();
  kit_focus(b);
  EXPECT_EQ(dispatch(kKeyEnter), 0);
  EXPECT_EQ(FormEvents::count, 1u) << "OK reached the form";
  EXPECT_EQ(FormEvents::last_key, kKeyEnter);
  EXPECT_EQ(Signals::count, 0u) << "not the button's activation";
  EXPECT_EQ(dispatch(15), 0);
  EXPECT_EQ(FormEvents::count, 2u);
  EXPECT_EQ(root_events(), 2u) << "and on up to the root";
  // A button without an owner handles OK itself.
  SkinBin::EntryButton* alone = button(nullptr);
  alone->OnActivate = counter();
  // The event is handed over directly, since this button is not under the form and `dispatch`
  // would not reach it.
  EXPECT_EQ(kit_handle(alone, key_event(kKeyEnter)), 1);
  EXPECT_EQ(Signals::count, 1u);
  EXPECT_EQ(Signals::sender, alone);
  EXPECT_EQ(kit_handle(alone, key_event(4)), 0);
}

TEST_F(SkinEntryButton, FramesShowAtOnceAndTheCaptionKeepsItsNormalColour) {
  SkinBin::EntryButton* b = button(form_);
  SkinBin::EntryButton* other = button(form_);
  kit_set_bounds(b, {0, 0, 200, 30});
  b->SetFrameNormal(&kSkinKeyFrame);
  b->SetFrameFocused(&kSkinKeyFrameFocused);
  b->SetTextColorNormal(0xFF000011);
  b->SetTextColorSelected(0xFF000012);
  kit_focus(b);
  EXPECT_EQ(b->look->Frame->Bitmap, &kSkinKeyFrameFocused);
  // The setter shows its own bitmap whatever the state: the button is focused and not selected,
  // yet the selected frame replaces the focused one until the focus moves.
  b->SetFrameSelected(&kSkinKeyFrameDone);
  EXPECT_EQ(b->look->Frame->Bitmap, &kSkinKeyFrameDone) << "shown at once while focused";
  b->SetTextColorFocused(0xFF000013);
  EXPECT_EQ(b->look->Caption->Colour, 0xFF000011u) << "the normal caption colour";
  EXPECT_EQ(b->TextColorFocused, 0xFF000013u);
  kit_focus(other);
  EXPECT_EQ(b->look->Frame->Bitmap, &kSkinKeyFrame) << "until the next focus change";
  EXPECT_EQ(b->look->Caption->Colour, 0xFF000011u);
  b->Selected = 1;
  // The focused caption colour needs both the focus and `Selected`. The first focus above, without
  // the selection, left the normal colour 0xFF000011; this one shows 0xFF000013.
  kit_focus(b);
  EXPECT_EQ(b->look->Caption->Colour, 0xFF000013u);
  kit_focus(other);
  EXPECT_EQ(b->look->Frame->Bitmap, &kSkinKeyFrameDone);
  EXPECT_EQ(b->look->Caption->Colour, 0xFF000012u);
  EXPECT_EQ(b->look->Background->Colour, 0xFF3B3B3Bu) << "the background keeps its colour";
  b->SetColorNormal(0xFF0000FF);
  b->SetColorFocused(0xFF00FF00);
  kit_focus(b);
  EXPECT_EQ(b->look->Background->Colour, 0xFF3B3B3Bu) << "background colours are stored only";
  EXPECT_EQ(b->ColorFocused, 0xFF00FF00u);
  // The bounds are the same as before; the call is made to run the layout again, which picks the
  // frame by focus even though the button is selected.
  kit_set_bounds(b, {0, 0, 200, 30});
  EXPECT_EQ(b->look->Frame->Bitmap, &kSkinKeyFrameFocused) << "a layout shows the focused frame while focused";
}

}  // namespace
