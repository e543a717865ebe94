// The RF channel entry on the widgets' board (../widgets/base/widgets_testing.h):
// typing, completion once, the separator's rules, LEFT with nothing typed
// going to the owner, deletion and ClearEntry.
#include "tvapp/gui/channels/find_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

// Types into a focused entry through the root's key dispatch and reads back caption, numbers and
// completion count. The entry sits in a key-routing form under the root, which gives an unhandled
// key a path to climb; `root_events` counts those that arrive. The completion slot bumps a global
// counter that `SetUp` clears, so tests do not see one another's signals.
std::string str(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Digit key codes start at 10 on this board: `digit(4)` is code 14.
uint16_t digit(int d) { return static_cast<uint16_t>(10 + d); }

int g_completed = 0;
void completed(XObject*, XObject*) { ++g_completed; }

class EntryTest : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_completed = 0;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    entry_ = make<FindChannel::ChannelEntryButton>(FindChannel::ChannelEntryButtonClass, form_);
    kit_set_bounds(entry_, {100, 100, 200, 130});
    // The slot needs a living receiver, and the entry serves as its own; `completed` looks at
    // neither argument.
    entry_->OnComplete = kit_slot(entry_, completed);
    // The focus is set at both levels, the entry within the form and the form within the root, so
    // that a dispatched key finds its way down to the entry.
    kit_group_focus(form_, entry_);
    kit_group_focus(root_, form_);
    kit_pass();
  }
  std::string caption() const { return str(entry_->Caption); }
  void type(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) dispatch(c);
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  FindChannel::ChannelEntryButton* entry_ = nullptr;
};

TEST_F(EntryTest, FocusedEmptyEntryShowsThePlaceholder) {
  EXPECT_EQ(caption(), "_");
  EXPECT_EQ(entry_->MaxLength, 4);
}

TEST_F(EntryTest, TwoDigitsShowThePlaceholderAfterThem) {
  type({digit(4), digit(5)});
  EXPECT_EQ(caption(), "45_");
  EXPECT_EQ(entry_->Major, 45);
  EXPECT_EQ(g_completed, 0);
}

// Completion is signalled once per filling, not once per entry: LEFT reopens "4567" as "456_", and
// the 9 that fills it again raises the count to 2.
TEST_F(EntryTest, TheFourthCharacterCompletesOnceAndAFifthIsIgnored) {
  type({digit(4), digit(5), digit(6), digit(7)});
  EXPECT_EQ(caption(), "4567") << "no placeholder once complete";
  EXPECT_TRUE(entry_->Complete);
  EXPECT_EQ(entry_->Major, 4567);
  EXPECT_EQ(g_completed, 1);
  dispatch(digit(8));
  EXPECT_EQ(caption(), "4567");
  EXPECT_EQ(g_completed, 1) << "signalled once";
  dispatch(kKeyLeft);
  EXPECT_FALSE(entry_->Complete);
  EXPECT_EQ(caption(), "456_");
  EXPECT_EQ(entry_->Major, 456);
  dispatch(digit(9));
  EXPECT_EQ(caption(), "4569");
  EXPECT_EQ(g_completed, 2);
}

TEST_F(EntryTest, TheSeparatorIsRefusedFirstAndTwice) {
  struct Case {
    std::initializer_list<uint16_t> keys;
    const char* caption;
    int32_t major, minor;
  };
  const Case cases[] = {
      {{kKeyDot}, "_", 0, 0},
      {{digit(1), kKeyDot, digit(2)}, "1.2_", 1, 2},
      {{digit(1), kKeyDot, kKeyDot, digit(3)}, "1.3_", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // One entry serves all cases, so it is emptied first; otherwise the characters of the case
    // before would count towards the four.
    entry_->ClearEntry();
    kit_pass();
    type(c.keys);
    EXPECT_EQ(caption(), c.caption);
    EXPECT_EQ(entry_->Major, c.major);
    EXPECT_EQ(entry_->Minor, c.minor);
  }
}

// Whether a key was consumed shows in the root's event count: OK leaves it unchanged, LEFT on an
// empty entry adds one, and LEFT after a digit adds none because it deletes.
TEST_F(EntryTest, LeftWithNothingTypedGoesToTheOwnerAndOkIsConsumed) {
  const uint64_t before = root_events();
  dispatch(kKeyEnter);
  EXPECT_EQ(root_events(), before) << "OK consumed";
  dispatch(kKeyLeft);
  EXPECT_EQ(root_events(), before + 1) << "LEFT climbed to the root";
  dispatch(digit(3));
  dispatch(kKeyLeft);
  EXPECT_EQ(root_events(), before + 1) << "a typed character is deleted instead";
  EXPECT_EQ(caption(), "_");
}

// Starts from a completed entry, so the flag, both numbers and the caption all have something to
// lose.
TEST_F(EntryTest, ClearEntryShowsThePlaceholderAndMajorZero) {
  type({digit(4), digit(5), digit(6), digit(7)});
  entry_->ClearEntry();
  EXPECT_EQ(caption(), "_");
  EXPECT_EQ(entry_->Major, 0);
  EXPECT_EQ(entry_->Minor, 0);
  EXPECT_FALSE(entry_->Complete);
}

}  // namespace
