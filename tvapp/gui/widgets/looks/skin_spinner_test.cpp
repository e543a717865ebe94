// The number and text spinners with their looks: digit entry within the
// 3,000 ms window on the manual clock (extending, starting over, a typed
// value below the minimum kept while it is typed and the saved value back
// after the window or on leaving), stepping with and without wrap, the
// leading zeros by the maximum, the setters' clamps, the text spinner's
// wrap, the change signal of a layout, and the frame and colour by state.
#include "tvapp/gui/widgets/looks/skin_spinner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/widgets/looks/value_entry_testing.h"
#include "widget_value_skin.h"

namespace {

using valuetest::Signals;
using valuetest::text;

class SkinSpinner : public valuetest::ValueEntryBoard {
 protected:
  SkinBin::NumberSpinner* number(int32_t minimum, int32_t maximum, int32_t value, uint8_t wrap = 0) {
    auto* s = make<SkinBin::NumberSpinner>(SkinBin::NumberSpinnerClass, form_);
    s->SetMaxValue(maximum);
    s->SetMinValue(minimum);
    s->Wrap = wrap;
    s->SetValue(value);
    kit_set_bounds(s, {100, 100, 260, 140});
    s->OnChange = counter();
    return s;
  }
  static std::string shown(const SkinBin::NumberSpinner* s) { return text(s->look->Text->String); }
  // The texts shown after each digit key typed on the focused spinner.
  std::vector<std::string> type(const SkinBin::NumberSpinner* s, const std::vector<int>& digits) {
    std::vector<std::string> seen;
    for (int d : digits) {
      EXPECT_EQ(dispatch(static_cast<uint16_t>(10 + d)), 1) << "a digit is consumed";
      seen.push_back(shown(s));
      after(1000);
    }
    return seen;
  }
};

TEST_F(SkinSpinner, DigitsExtendOrStartOverByTheLimit) {
  struct Case {
    int32_t minimum, maximum;
    std::vector<int> digits;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {0, 59, {5, 9}, {"05", "59"}},
      {0, 59, {6, 7}, {"06", "07"}},                                 // 67 is past 59: the second digit starts over
      {0, 59, {5, 9, 3}, {"05", "59", "03"}},                        // 59 is not below the limit 10
      {2000, 2030, {2, 0, 1, 5}, {"0002", "0020", "0201", "2015"}},  // below the minimum while typed
      {0, 9, {4, 7}, {"4", "7"}},                                    // a maximum below 10 takes one digit
      {0, 500, {4, 9, 9}, {"004", "049", "499"}},
      {0, 500, {5, 0, 1}, {"005", "050", "001"}},  // 501 is past 500
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minimum) + "-" + std::to_string(c.maximum));
    SkinBin::NumberSpinner* s = number(c.minimum, c.maximum, c.minimum);
    kit_focus(s);
    EXPECT_EQ(type(s, c.digits), c.shown);
    after(3000);
    kit_group_remove(s);
  }
}

TEST_F(SkinSpinner, AnUnfinishedYearGivesWayToTheSavedValue) {
  SkinBin::NumberSpinner* year = number(2000, 2030, 2010);
  SkinBin::NumberSpinner* other = number(0, 59, 0);
  kit_focus(year);
  EXPECT_EQ(year->SavedValue, 2010) << "saved at the focus gain";
  Signals::reset();
  EXPECT_EQ(dispatch(12), 1);
  EXPECT_EQ(year->Value, 2) << "kept below the minimum while it is typed";
  EXPECT_EQ(shown(year), "0002");
  EXPECT_EQ(Signals::count, 1u);
  after(2999);
  EXPECT_EQ(year->Value, 2) << "the window is still open";
  after(1);
  EXPECT_EQ(year->Value, 2010) << "3,000 ms after the digit";
  EXPECT_EQ(shown(year), "2010");
  EXPECT_EQ(Signals::count, 2u);
  EXPECT_FALSE(year->Entering());

  // Leaving the spinner ends the entry the same way, the timer stopped.
  EXPECT_EQ(dispatch(13), 1);
  EXPECT_EQ(year->Value, 3);
  kit_focus(other);
  EXPECT_EQ(year->Value, 2010);
  EXPECT_FALSE(year->Entering());
  after(5000);
  EXPECT_EQ(year->Value, 2010);

  // A finished year stands; the next digit after the window starts a new number.
  kit_focus(year);
  type(year, {2, 0, 2, 5});
  EXPECT_EQ(year->Value, 2025);
  after(3000);
  EXPECT_EQ(year->Value, 2025) << "in range: the window closes silently";
  EXPECT_EQ(dispatch(11), 1);
  EXPECT_EQ(year->Value, 1) << "a new number";
}

TEST_F(SkinSpinner, AnEntryEndsInRangeWhenTheSavedValueIsNot) {
  // The range narrowed after the focus gain: the saved value 0 lies below
  // it. The entry's end checks the saved value against the range instead
  // of keeping it as a typed one.
  SkinBin::NumberSpinner* s = number(0, 9999, 0);
  kit_focus(s);
  s->SetMinValue(2000);
  s->SetMaxValue(2030);
  EXPECT_EQ(dispatch(12), 1);
  EXPECT_EQ(s->Value, 2);
  after(3000);
  EXPECT_EQ(s->Value, 2000);
  EXPECT_EQ(shown(s), "2000");
}

TEST_F(SkinSpinner, UpAndDownStepWithAndWithoutWrap) {
  SkinBin::NumberSpinner* day = number(1, 31, 1, 1);
  kit_focus(day);
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_EQ(day->Value, 31) << "down on 1 wraps";
  EXPECT_EQ(dispatch(4), 1);
  EXPECT_EQ(day->Value, 1) << "up on 31 wraps";
  day->Wrap = 0;
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_EQ(day->Value, 1) << "without wrap it stays";
  day->SetValue(31);
  EXPECT_EQ(dispatch(4), 1);
  EXPECT_EQ(day->Value, 31);
  day->SetStep(5);
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_EQ(day->Value, 26);
  // Wrap comes before the typing rule: 0 typed in a wrapping day spinner shows 31.
  day->Wrap = 1;
  EXPECT_EQ(dispatch(10), 1);
  EXPECT_EQ(day->Value, 31);
  EXPECT_EQ(dispatch(15), 1);
  EXPECT_EQ(day->Value, 5) << "31 is not below the limit 10: the digit starts over";
  // OK activates, the other arrows go to the owner.
  day->OnActivate = counter();
  Signals::reset();
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(Signals::count, 1u);
  EXPECT_EQ(Signals::sender, day);
  const uint32_t before = valuetest::FormEvents::count;
  EXPECT_EQ(dispatch(7), 0);
  EXPECT_EQ(valuetest::FormEvents::count, before + 1);
  EXPECT_EQ(valuetest::FormEvents::last_key, 7);
}

TEST_F(SkinSpinner, LeadingZerosFollowTheMaximum) {
  SkinBin::NumberSpinner* hour = number(1, 12, 1);
  for (int32_t v = 1; v <= 12; ++v) {
    hour->SetValue(v);
    EXPECT_EQ(shown(hour), (v < 10 ? "0" : "") + std::to_string(v));
  }
  SkinBin::NumberSpinner* big = number(0, 9999, 0);
  EXPECT_EQ(shown(big), "0000");
  big->LeadingZeros = 0;
  big->SetValue(0);
  EXPECT_EQ(shown(big), "0");
  SkinBin::NumberSpinner* one = number(0, 9, 7);
  EXPECT_EQ(shown(one), "7") << "a maximum below 10 has no padding";
}

TEST_F(SkinSpinner, SettersKeepTheRange) {
  auto* s = make<SkinBin::NumberSpinner>(SkinBin::NumberSpinnerClass, form_);
  EXPECT_EQ(s->Maximum, 9999);
  s->SetMaxValue(12000);
  EXPECT_EQ(s->Maximum, 9999);
  s->SetMinValue(-5);
  EXPECT_EQ(s->Minimum, 0);
  s->SetMaxValue(40);
  s->SetMinValue(50);
  EXPECT_EQ(s->Minimum, 40) << "not above the maximum";
  s->SetMaxValue(10);
  EXPECT_EQ(s->Maximum, 40) << "not below the minimum";
  s->SetMinValue(0);
  s->SetValue(20);
  s->SetMinValue(30);
  EXPECT_EQ(s->Value, 20) << "the value is not re-checked";
  // A step below the minimum gives 1; a step of 0 at minimum 0 stands.
  s->SetStep(10);
  EXPECT_EQ(s->Step, 1);
  s->SetMinValue(0);
  s->SetStep(0);
  EXPECT_EQ(s->Step, 0);
  s->OnChange = counter();
  kit_focus(s);
  Signals::reset();
  EXPECT_EQ(dispatch(4), 1);
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_EQ(s->Value, 20);
  EXPECT_EQ(Signals::count, 2u) << "the unchanged value is assigned and signalled";
}

TEST_F(SkinSpinner, ALayoutSignalsOnceAndShowsTheValue) {
  auto* s = make<SkinBin::NumberSpinner>(SkinBin::NumberSpinnerClass, form_);
  EXPECT_EQ(shown(s), "Text") << "the look's Init leaves its placeholder";
  EXPECT_EQ(kittest::corners(s->look->Text->bounds), (kittest::Corners{0, 0, 160, 40}));
  EXPECT_EQ(s->look->Frame->Bitmap, &kSkinSpinnerFrame);
  s->OnChange = counter();
  s->SetMaxValue(12);
  s->SetMinValue(1);
  kit_set_bounds(s, {10, 10, 110, 50});
  EXPECT_EQ(Signals::count, 1u);
  EXPECT_EQ(s->Value, 1) << "re-checked against the range";
  EXPECT_EQ(shown(s), "01");
  EXPECT_EQ(kittest::corners(s->look->Frame->bounds), (kittest::Corners{0, 0, 100, 40}));
  EXPECT_EQ(kittest::corners(s->look->Text->bounds), (kittest::Corners{10, 0, 90, 40}));
  s->SetTextMargin(20);
  EXPECT_EQ(kittest::corners(s->look->Text->bounds), (kittest::Corners{20, 0, 80, 40}));
  EXPECT_EQ(Signals::count, 2u);
  s->SetAlignment(2);
  EXPECT_EQ(s->look->Text->Align, 2u);
  s->SetCaption(kit_string_c("Hour"));
  EXPECT_EQ(shown(s), "Hour") << "until the next value is shown";
  s->SetValue(7);
  EXPECT_EQ(shown(s), "07");
}

TEST_F(SkinSpinner, TheFrameAndColourFollowTheState) {
  SkinBin::NumberSpinner* s = number(0, 59, 30);
  SkinBin::NumberSpinner* other = number(0, 59, 0);
  s->SetFrameNormal(&kSkinKeyFrame);
  s->SetFrameFocused(&kSkinKeyFrameFocused);
  s->SetFrameSelected(&kSkinKeyFrameDone);
  s->SetTextColorNormal(0xFF000011);
  s->SetTextColorFocused(0xFF000013);
  EXPECT_EQ(s->look->Frame->Bitmap, &kSkinKeyFrame);
  EXPECT_EQ(s->look->Text->Colour, 0xFF000011u);
  kit_focus(s);
  EXPECT_EQ(s->look->Frame->Bitmap, &kSkinKeyFrameFocused);
  EXPECT_EQ(s->look->Text->Colour, 0xFF000013u);
  s->SetFrameNormal(&kSkinSpinnerFrame);
  EXPECT_EQ(s->look->Frame->Bitmap, &kSkinKeyFrameFocused) << "a normal frame waits while focused";
  s->Selected = 1;
  kit_focus(other);
  EXPECT_EQ(s->look->Frame->Bitmap, &kSkinKeyFrameDone);
  EXPECT_EQ(s->look->Text->Colour, 0xFF000000u) << "the selected colour no operation changes";
  s->Selected = 0;
  kit_focus(s);
  kit_focus(other);
  EXPECT_EQ(s->look->Frame->Bitmap, &kSkinSpinnerFrame);
  EXPECT_EQ(s->look->Text->Colour, 0xFF000011u);
}

TEST_F(SkinSpinner, TheTextSpinnerStepsThroughItsEntries) {
  auto* s = make<SkinBin::TextSpinner>(SkinBin::TextSpinnerClass, form_);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (size_t i = 0; i < 12; ++i) s->Entries[i] = kit_string_c(months[i]);
  s->Last = 11;
  s->Wrap = 1;
  s->OnChange = counter();
  kit_set_bounds(s, {100, 200, 260, 240});
  EXPECT_EQ(Signals::count, 1u) << "the layout assigns the selection again";
  EXPECT_EQ(text(s->look->Text->String), "Jan");
  kit_focus(s);
  s->SetSelection(11);
  EXPECT_EQ(text(s->look->Text->String), "Dec");
  EXPECT_EQ(dispatch(4), 1);
  EXPECT_EQ(s->Selection, 0) << "up on 11 wraps to 0";
  EXPECT_EQ(text(s->look->Text->String), "Jan");
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_EQ(s->Selection, 11);
  s->Wrap = 0;
  EXPECT_EQ(dispatch(4), 1);
  EXPECT_EQ(s->Selection, 11) << "without wrap it stays on 11";
  s->SetSelection(-3);
  EXPECT_EQ(s->Selection, 0);
  EXPECT_EQ(dispatch(14), 0) << "no digit entry: the key goes to the owner";
  EXPECT_EQ(valuetest::FormEvents::last_key, 14);
  // A selection past the table shows nothing.
  s->Last = 12;
  s->SetSelection(12);
  EXPECT_EQ(text(s->look->Text->String), "");
  EXPECT_EQ(kit_tree_check(), "");
}

}  // namespace
