// The file browser's rows and list on the kit's board: twelve rows at top
// offset 18 standing at y 18 + 26 i with rows 0, 2 .. 10 and the area below
// shaded (drawn into the root canvas), the indicators at half the width, a
// name split at "\n" over three columns, one column, a name without a line
// break, an empty name hiding its row, a folder row's icon and Left handed
// to the list, OK with the check box focused sending no activation, ticking
// into the record, the inner focus kept in step across rows, the focus
// frame and navigator, and the folder item.
#include "tvapp/gui/widgets/media/skin_file_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_layout.h"
#include "tvapp/gui/widgets/media/skin_file_browser_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_media_skin.h"

namespace {

using filetest::file_record;

constexpr uint32_t kBlack = 0xFF000000, kShade = SkinBin::kFileShadeColour;

std::vector<XObject*> g_activated, g_checked;
void activated(XObject*, XObject* sender) { g_activated.push_back(sender); }
void checked(XObject*, XObject* sender) { g_checked.push_back(sender); }

std::string text(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_chars(s)[i]);
  return out;
}

class FileBrowserTest : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_activated.clear();
    g_checked.clear();
    root_->background = kBlack;
    owner_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(owner_, {0, 0, 960, 540});
  }
  void TearDown() override {
    records_.clear();
    widgettest::WidgetBoard::TearDown();
  }
  filetest::RecordList* list(int32_t rows, int32_t columns, const KitRect& at = {100, 60, 580, 420}) {
    auto* l = filetest::record_list(owner_, &records_, at, rows, columns);
    l->RowActivation = kit_slot(l, activated);
    l->RowCheck = kit_slot(l, checked);
    l->LayOutRows({0, 0, kit_view_width(l), kit_view_height(l)});
    return l;
  }
  static SkinBin::FileItem* row(SkinBin::FileBrowserList* l, int32_t i) {
    return kit_as<SkinBin::FileItem>(kit_list_row(l, i), SkinBin::FileItemClass);
  }
  uint32_t at(int32_t x, int32_t y) { return guitest::PortBoard::at(root_->canvas, x, y); }
  KeyRouters::KeyRoutingForm* owner_ = nullptr;
  std::vector<Structures::FileData*> records_;
};

TEST_F(FileBrowserTest, TwelveRowsStandAtTheirOffsetsWithEveryOtherRowShaded) {
  for (int i = 0; i < 20; ++i) records_.push_back(file_record("Track " + std::to_string(i)));
  SkinBin::FileBrowserList* l = list(12, 1);
  ASSERT_EQ(kit_list_rows(l), 12);
  for (int32_t i = 0; i < 12; ++i) {
    SkinBin::FileItem* r = row(l, i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(widgettest::rect_text(r->bounds), widgettest::rect_text({0, 18 + 26 * i, 480, 44 + 26 * i})) << i;
    EXPECT_EQ(r->FocusFrame, l->look->FocusFrame);
    EXPECT_EQ(r->Navigator, l->look->Navigator);
  }
  kit_root_update();
  // Each row's middle at its right end (past the text columns): shaded on even rows.
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(at(100 + 470, 60 + 18 + 26 * i + 13), i % 2 == 0 ? kShade : kBlack) << "row " << i;
  }
  const int32_t below = 18 + 26 * 12;
  EXPECT_EQ(at(570, 60 + below + 10), kShade) << "12 is even: the area below the last row";
  EXPECT_EQ(at(570, 60 + 10), kBlack) << "nothing above the first row";
  // The indicators at half the width, the lower one 5 pixels below the last row.
  EXPECT_EQ(l->look->UpperIndicator->bounds.x1, 240);
  EXPECT_EQ(l->look->LowerIndicator->bounds.x1, 240);
  EXPECT_EQ(l->look->LowerIndicator->bounds.y1, below + 5);
  EXPECT_EQ(l->look->UpperIndicator->State, 0) << "at the top";
  EXPECT_EQ(l->look->LowerIndicator->State, 1) << "eight more below";
  kit_list_set_items(l, 20, 8);
  EXPECT_EQ(l->look->UpperIndicator->State, 1);
  EXPECT_EQ(l->look->LowerIndicator->State, 0);
  EXPECT_EQ(text(row(l, 0)->look->Columns[0]->String), "Track 8");
  // An odd count shades no area below; the later rows stay.
  static_cast<SkinBin::FileBrowserList*>(l)->SetRowCount(11);
  kit_pass();
  kit_root_update();
  EXPECT_EQ(at(570, 60 + 18 + 26 * 11 + 13), kBlack);
  EXPECT_EQ(kit_list_rows(l), 12) << "a layout never removes rows";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(FileBrowserTest, ANameSplitsAtLineBreaksOverTheColumns) {
  records_ = {file_record("Title\nArtist\nAlbum"), file_record("Only a title"), file_record(""),
              file_record("Music", 1, 0)};
  SkinBin::FileBrowserList* l = list(4, 3);
  SkinBin::FileItem* three = row(l, 0);
  ASSERT_EQ(three->look->ColumnsMade, 3);
  EXPECT_EQ(text(three->look->Columns[0]->String), "Title");
  EXPECT_EQ(text(three->look->Columns[1]->String), "Artist");
  EXPECT_EQ(text(three->look->Columns[2]->String), "Album");
  // The text area from x 56, 399 wide: shares of what is left, less 10; the first column's text 6 pixels inside its
  // share, off the focus frame's left rail.
  EXPECT_EQ(widgettest::rect_text(three->look->Columns[0]->bounds), "(62, 0, 179, 26)");
  EXPECT_EQ(widgettest::rect_text(three->look->Columns[1]->bounds), "(189, 0, 267, 26)");
  EXPECT_EQ(widgettest::rect_text(three->look->Columns[2]->bounds), "(277, 0, 326, 26)");
  // A name without a line break: the first column to 35 pixels before the row's end.
  SkinBin::FileItem* one = row(l, 1);
  EXPECT_EQ(text(one->look->Columns[0]->String), "Only a title");
  EXPECT_EQ(one->look->Columns[0]->bounds.x2, 480 - 35);
  EXPECT_EQ(text(one->look->Columns[1]->String), "") << "columns past the last part are empty";
  EXPECT_TRUE(one->visible);
  EXPECT_FALSE(row(l, 2)->visible) << "an empty name hides the row";
  // A folder: its icon instead of the check box.
  SkinBin::FileItem* folder = row(l, 3);
  EXPECT_TRUE(folder->look->FolderIcon->visible);
  EXPECT_FALSE(folder->look->CheckBox->visible);
  EXPECT_EQ(folder->look->CheckBox->Enabled, 0);
  EXPECT_EQ(widgettest::rect_text(folder->look->FolderIcon->bounds), "(20, 0, 45, 24)");
  kit_root_update();
  const KitRect icon = kit_view_screen(folder->look->FolderIcon);
  const widgettest::ImageSeen seen =
      widgettest::image_seen(kSkinFileFolderIcon, icon.x1, icon.y1, [&](int32_t x, int32_t y) { return at(x, y); });
  EXPECT_GT(seen.opaque, 25 * 24 / 2);
  EXPECT_EQ(seen.differing, 0) << "the 25 x 24 folder icon";
  // One column shows only the first part.
  SkinBin::FileBrowserList* single = list(1, 1, {100, 450, 580, 500});
  records_[0]->Name = kit_string_c("Title\nArtist\nAlbum");
  kit_list_update(single);
  EXPECT_EQ(text(row(single, 0)->look->Columns[0]->String), "Title");
  EXPECT_FALSE(row(single, 0)->look->Columns[1] && row(single, 0)->look->Columns[1]->visible);
}

TEST_F(FileBrowserTest, OkActivatesARowUnlessItsCheckBoxHasTheFocusWhichTicksIt) {
  records_ = {file_record("One"), file_record("Two"), file_record("Folder", 1, 0)};
  SkinBin::FileBrowserList* l = list(3, 1);
  SkinBin::FileItem* first = row(l, 0);
  kit_focus(first);
  EXPECT_EQ(dispatch(kKeyEnter), 1);
  EXPECT_EQ(g_activated, (std::vector<XObject*>{first}));
  EXPECT_EQ(first->GetData(), records_[0]);
  // Left puts every row into the check-box column.
  EXPECT_EQ(dispatch(kKeyLeft), 1);
  EXPECT_EQ(first->focus, first->look->CheckBox);
  EXPECT_EQ(row(l, 1)->focus, row(l, 1)->look->CheckBox) << "kept in step";
  EXPECT_EQ(row(l, 2)->focus, nullptr) << "a folder row takes no inner focus";
  EXPECT_EQ(dispatch(kKeyEnter), 1);
  EXPECT_EQ(g_activated.size(), 1u) << "OK on the check box sends no activation";
  EXPECT_EQ(records_[0]->Checked, 1) << "ticked into the record";
  EXPECT_EQ(g_checked, (std::vector<XObject*>{first}));
  EXPECT_EQ(first->look->CheckBox->look->CheckMark->Frame, 1);
  // The focus frame over the check box, the navigator's right arrow on.
  const KitRect box = kit_rect_move(first->look->CheckBox->bounds, first->bounds.x1, first->bounds.y1);
  EXPECT_EQ(widgettest::rect_text(l->look->FocusFrame->Target), widgettest::rect_text(box));
  EXPECT_TRUE(l->look->FocusFrame->visible);
  EXPECT_EQ(l->look->Navigator->RightArrow, 1);
  // Right brings the whole list back to the names.
  EXPECT_EQ(dispatch(kKeyRight), 1);
  EXPECT_EQ(first->focus, nullptr);
  EXPECT_EQ(row(l, 1)->focus, nullptr);
  EXPECT_EQ(l->look->Navigator->RightArrow, 0);
  EXPECT_EQ(widgettest::rect_text(l->look->FocusFrame->Target), widgettest::rect_text({56, 18, 480 - 25, 44}))
      << "from the first column to 25 before the end";
  // Binding shows a record's checked flag.
  records_[1]->Checked = 1;
  kit_list_update(l);
  EXPECT_EQ(row(l, 1)->look->CheckBox->Checked, 1);
}

TEST_F(FileBrowserTest, AFolderRowPassesLeftToTheList) {
  records_ = {file_record("Folder", 1, 0)};
  SkinBin::FileBrowserList* l = list(1, 1);
  kit_focus(row(l, 0));
  const uint64_t before = root_events();
  dispatch(kKeyLeft);
  EXPECT_EQ(root_events(), before + 1) << "through the list to the root";
  EXPECT_EQ(row(l, 0)->focus, nullptr);
}

TEST_F(FileBrowserTest, LosingTheFocusHidesTheFrameAndTheNavigator) {
  records_ = {file_record("One"), file_record("Two")};
  SkinBin::FileBrowserList* l = list(2, 1);
  kit_focus(row(l, 0));
  EXPECT_TRUE(l->look->FocusFrame->visible);
  EXPECT_TRUE(l->look->Navigator->visible);
  auto* elsewhere = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, owner_);
  kit_focus(elsewhere);
  EXPECT_FALSE(l->look->FocusFrame->visible);
  EXPECT_FALSE(l->look->Navigator->visible);
}

// A row is as tall as its title's line: the focus frame round the focused
// title stands under the rows (above the shading), so its edges pass behind
// the letters; the layout check finds no title covered, and would with the
// frame in front.
TEST_F(FileBrowserTest, TheFocusFrameStandsBehindTheFocusedTitle) {
  records_ = {file_record("Morning Song Number One"), file_record("Evening Song Number Two"),
              file_record("Night Song Number Three")};
  SkinBin::FileBrowserList* l = list(3, 1);
  kit_focus(row(l, 1));
  SkinBin::FocusFrame* frame = l->look->FocusFrame;
  ASSERT_TRUE(frame->visible);
  EXPECT_EQ(widgettest::rect_text(frame->bounds), widgettest::rect_text({56, 44, 480 - 25, 70})) << "round the title";
  const SkinBin::FileItem* focused = row(l, 1);
  EXPECT_GE(focused->bounds.x1 + focused->look->Columns[0]->bounds.x1 - frame->bounds.x1, 6)
      << "the title's first letter off the frame's left rail";
  const Core::View* first_row = row(l, 0);
  bool before_rows = false, after_shading = false;
  for (const Core::View* v = frame->prev; v; v = v->prev) after_shading |= v == l->look->Shading;
  for (const Core::View* v = frame->next; v; v = v->next) before_rows |= v == first_row;
  EXPECT_TRUE(after_shading && before_rows) << kit_dump();
  auto covered = [] {
    std::string out;
    for (const KitLayoutIssue& i : kit_layout_check()) {
      if (i.kind == kLayoutCovered) out += kit_layout_describe(i) + "\n";
    }
    return out;
  };
  EXPECT_EQ(covered(), "");
  // The check can fail: the frame in front lies across the focused title.
  kit_bring_to_front(frame);
  EXPECT_NE(covered().find("\"Evening Song Number Two\""), std::string::npos) << covered();
}

TEST_F(FileBrowserTest, AFolderItemShowsItsIconAndNameAndSendsItselfOnOk) {
  auto* item = make<SkinBin::FolderListItem>(SkinBin::FolderListItemClass, owner_);
  kit_set_bounds(item, {200, 100, 323, 200});
  auto* frame = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, owner_);
  item->FocusFrame = frame;
  item->OnActivate = kit_slot(item, activated);
  Structures::FileData* d = file_record("Holidays", 1, 0);
  records_.push_back(d);
  kit_ctrl_set_data(item, d);
  EXPECT_TRUE(kit_string_equal(item->look->Name->String, d->Name));
  EXPECT_EQ(kit_view_height(item->look->Icon), 85);
  d->Flag = 1;
  kit_ctrl_set_data(item, d);
  EXPECT_EQ(kit_view_height(item->look->Icon), 78) << "the highlighted folder's icon";
  kit_root_update();
  const KitRect open = kit_view_screen(item->look->Icon);
  const widgettest::ImageSeen seen =
      widgettest::image_seen(kSkinFolderOpen, open.x1, open.y1, [&](int32_t x, int32_t y) { return at(x, y); });
  EXPECT_GT(seen.opaque, 89 * 78 / 2);
  EXPECT_EQ(seen.differing, 0) << "the open folder where its icon lies";
  EXPECT_NE(at(260, 140), 0xFF000000u);
  kit_focus(item);
  EXPECT_EQ(widgettest::rect_text(frame->Target), "(210, 100, 313, 200)") << "narrowed by 10 at either side";
  EXPECT_EQ(dispatch(kKeyEnter), 1);
  EXPECT_EQ(g_activated, (std::vector<XObject*>{item}));
  kit_ctrl_set_data(item, file_record(""));
  EXPECT_FALSE(item->visible);
}

}  // namespace
