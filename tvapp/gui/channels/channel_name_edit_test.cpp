// Renaming on the main screen's board (channels_testing.h): OK on the
// rename list opens the channel keypad preset with the name and number;
// however it closes, a changed name becomes the channel's label in the map
// in memory; the favourite keypad's layout.
#include "tvapp/gui/channels/channel_name_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"

namespace {

using channelstest::g_answers;
using channelstest::str;
using guidatatest::calls;
using guidatatest::g_mw;

class ChannelNameEditTest : public channelstest::ChannelsBoard {
 protected:
  ChannelNameEdit::ChannelRenameListSTB* list_ = nullptr;
  void SetUp() override {
    channelstest::ChannelsBoard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(open_screen(), nullptr);
  }
  // Returns null when the page can't be made or when the top modal view is not the channel keypad,
  // so callers assert the result before using it.
  ChannelNameEdit::RenameKeyPad* open_pad() {
    list_ = open_page<ChannelNameEdit::ChannelRenameListSTB>(&ChannelNameEdit::ChannelRenameListSTBClass);
    if (!list_) return nullptr;
    key(kKeyEnter);
    return kit_as<ChannelNameEdit::RenameKeyPad>(kit_modal_top(), ChannelNameEdit::RenameKeyPadClass);
  }
  // Reads the middleware's side of the map, not the GUI's row data; a test needs both to tell a
  // stored name from a shown one.
  static std::string name_of(int32_t i) { return g_mw.channels[static_cast<size_t>(i)].name; }
};

TEST_F(ChannelNameEditTest, OkOpensTheKeypadWithTheNameAndNumberAndTheSameNameCallsNothing) {
  ChannelNameEdit::RenameKeyPad* pad = open_pad();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(kittest::corners(list_->bounds), (kittest::Corners{0, 0, 280, 300}));
  EXPECT_EQ(pad->bounds.x1, 275);
  EXPECT_EQ(pad->bounds.y1, 60);
  EXPECT_EQ(kit_view_width(pad), 310);
  EXPECT_EQ(pad->MaxLength, 7);
  EXPECT_EQ(str(pad->EditText), "KOVA-1");
  EXPECT_EQ(str(pad->Label->String), "10.1");
  EXPECT_EQ(kittest::corners(pad->DoneKey()->bounds), (kittest::Corners{220, 345, 290, 375}));
  EXPECT_EQ(kittest::corners(pad->Keys[0]->bounds), (kittest::Corners{20, 105, 50, 135}));
  // The focus is set on Done directly, so the test does not depend on how the arrow keys travel
  // over the keypad.
  kit_focus(pad->DoneKey());
  key(kKeyEnter);  // Done
  kit_pass();
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_FALSE(holds(holder_, pad)) << "removed";
  EXPECT_EQ(calls("TMW_SetChannelLabel"), 0) << "the same name";
}

TEST_F(ChannelNameEditTest, ATimeOutStillStoresTheChangedNameAndTheRowShowsIt) {
  ChannelNameEdit::RenameKeyPad* pad = open_pad();
  ASSERT_NE(pad, nullptr);
  // The text is set through the keypad's own call because the remote's digits leave it unchanged,
  // as the next step proves.
  pad->SetEditText(kit_string_c("NEWS"));
  key(kKeyDigit2);  // the remote's digits type nothing
  EXPECT_EQ(str(pad->EditText), "NEWS");
  // By 15100 ms without a further key the keypad must have closed by itself; the exact one-element
  // label list below also shows the name was sent once, not again on closing.
  run_ms(15100);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(g_answers.labels, std::vector<std::string>{"NEWS"});
  EXPECT_EQ(name_of(0), "NEWS");
  auto* d = static_cast<Structures::ChannelData*>(kit_ctrl_get_data(list_->Rows[0]));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(str(d->Name), "NEWS");
}

TEST_F(ChannelNameEditTest, LeftOnDoneClosesAndARefusedLabelKeepsTheOldName) {
  ChannelNameEdit::RenameKeyPad* pad = open_pad();
  ASSERT_NE(pad, nullptr);
  g_answers.label_answer = 2;
  pad->SetEditText(kit_string_c("NEWS"));
  kit_focus(pad->DoneKey());
  key(kKeyLeft);
  kit_pass();
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(g_answers.labels.size(), 1u);
  auto* d = static_cast<Structures::ChannelData*>(kit_ctrl_get_data(list_->Rows[0]));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(str(d->Name), "KOVA-1") << "the name the middleware keeps";
}

TEST_F(ChannelNameEditTest, AnAnalogueChannelShowsItsMajorOnly) {
  // A negative minor marks a channel without a minor part: {4, -2} reads "4", while {10, 1} reads
  // "10.1".
  guidatatest::set_map({{4, -2, "NTSC"}, {10, 1, "KOVA-1"}});
  ChannelNameEdit::RenameKeyPad* pad = open_pad();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(str(pad->Label->String), "4");
}

TEST_F(ChannelNameEditTest, TheLabelIsSevenCharactersAtMostAndStopsAtACodeAbove255) {
  struct Case {
    std::u16string name;
    std::string label;
  } const cases[] = {
      {u"ABC", "ABC"}, {u"ABCDEFGHI", "ABCDEFG"}, {u"AB\u0100CD", "AB"}, {u"\u00e9t\u00e9", "\xe9t\xe9"}, {u"", ""}};
  for (const Case& c : cases) {
    // Seven characters and the closing 0 fill the buffer exactly: "ABCDEFGHI" is cut after G.
    // U+0100 is 256, the first code that does not fit a byte, so "AB" is kept and the "CD" behind
    // it is dropped too.
    char out[8];
    ChannelNameEdit::LabelBytes(
        kit_string(reinterpret_cast<const uint16_t*>(c.name.data()), static_cast<uint32_t>(c.name.size())), out);
    EXPECT_EQ(std::string(out), c.label);
  }
}

TEST_F(ChannelNameEditTest, TheFavouriteKeypadIsTenPixelsHigherWithSixCharacters) {
  auto* pad = open_page<Favorites::RenameKeyPad>(&Favorites::RenameKeyPadClass);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->MaxLength, 6);
  EXPECT_EQ(pad->ContentInset, 1);
  // The channel keypad has Done at 345 to 375; ten pixels higher gives 335 to 365 with the same
  // left and right edges.
  EXPECT_EQ(kittest::corners(pad->DoneKey()->bounds), (kittest::Corners{220, 335, 290, 365}));
  EXPECT_EQ(kittest::corners(pad->Label->bounds), (kittest::Corners{20, 55, 68, 82}));
}

TEST_F(ChannelNameEditTest, AnEmptyMapLeavesNothingToRename) {
  guidatatest::set_map({});
  auto* l = open_page<ChannelNameEdit::ChannelRenameListSTB>(&ChannelNameEdit::ChannelRenameListSTBClass);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->focusable, 0) << "the page gives up the focus";
}

}  // namespace
