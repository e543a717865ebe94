// Folder navigation in the photo browser: the column of a folder five
// levels deep and of the root, going up by activating an ancestor, and the
// folder-view pop-up: the flat view resets the folder before the flag
// changes, the button already in force closes it with nothing notified.
#include "tvapp/gui/multimedia/folder_view.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"

using MultiMedia::FolderList;
using MultiMedia::MediaBrowserPanel;
using MultiMedia::MediaSettingsClass;

namespace {

using mediatest::ascii;
using mediatest::g_medium;

// Counts the notifications of a property it observes; as a property of
// its own it records the photo folder at the moment it is set.
struct Recorder : XObject {
  // The counter starts at zero and only the count slot raises it, so a test reads how often the
  // property it attached to was notified.
  int32_t notified;
  uint8_t flag;
  uint8_t pad[3];
  Core::String* folder_when_set;
};
// The recorder holds the string it captured in the setter through this one field. Marking it keeps
// the string alive until the test compares it after the pop-up has closed.
void recorder_mark(XObject* self) { kit_mark(static_cast<Recorder*>(self)->folder_when_set); }
KitClass RecorderClass = widget_class<KitClass>("FolderViewTest::Recorder", nullptr, sizeof(Recorder),
                                                [](KitClass& c) { c.Mark = recorder_mark; });
void count(XObject* self, XObject*) { ++static_cast<Recorder*>(self)->notified; }
uint8_t recorder_get(XObject* self) { return static_cast<Recorder*>(self)->flag; }
void recorder_set(XObject* self, uint8_t on) {
  auto* r = static_cast<Recorder*>(self);
  r->flag = on;
  r->folder_when_set = MediaSettingsClass::GetPhotoFolder(MediaSettingsClass::Get());
}

class Folders : public mediatest::BrowserBoard {
 protected:
  // Starts the application with folder view on and the given photo folder already stored, then
  // opens the photo browser. A failed start gives null, which the tests catch with ASSERT_NE
  // before they touch the browser.
  MultiMedia::MediaBrowser* photos_in(const std::string& folder) {
    if (!start("[SetupStep]=<9>\n[PhotoFolderView]=<true>\n[PhotoFolder]=<" + folder + ">\n")) return nullptr;
    // The medium has to be present before the browser opens: without one BuildPhotoView ends in
    // ShowEmptyMessage, which removes the folder column these tests look at.
    g_medium.present = 1;
    return open(kMediaTypePhotos);
  }
  static std::string row_name(SkinBin::FolderListItem* row) {
    return row && row->Item ? ascii(row->Item->Name) : "(none)";
  }
  // The recorder has no owner, so it is registered as a root to stay alive; the tests that take
  // one end with kit_remove_root.
  Recorder* recorder() {
    auto* r = static_cast<Recorder*>(kit_new(&RecorderClass, nullptr));
    kit_add_root(r);
    return r;
  }
  MultiMedia::FolderViewPopup* open_popup(MultiMedia::MediaBrowser* b) {
    out_ = guitest::printed([&] {
      MediaBrowserPanel::OpenFolderView(b->Panel);
      kit_pass();
    });
    // The result is null when the topmost modal view is missing or of another class, so a test can
    // tell that no folder-view pop-up opened.
    return kit_as<MultiMedia::FolderViewPopup>(kit_modal_top(), MultiMedia::FolderViewPopupClass);
  }
};

TEST_F(Folders, FiveLevelsDeepTheColumnShowsTheThreeNearestAncestorsAndTheFolderOnRowThree) {
  MultiMedia::MediaBrowser* b = photos_in("/a/b/c/d/e");
  ASSERT_NE(b, nullptr);
  MultiMedia::FolderColumn* c = b->Column;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Rows, 4);
  EXPECT_EQ(kit_view_screen(c).x1, 240);
  // The folder has five ancestors but the list has three rows for them, so the root and "a" fall
  // off the top and b, c and d remain. The folder itself takes the fourth row, index 3.
  EXPECT_EQ(c->List->GetCount(), 5) << "/, /a, /a/b, /a/b/c, /a/b/c/d";
  EXPECT_EQ(row_name(c->List->Rows[0]), "b");
  EXPECT_EQ(row_name(c->List->Rows[1]), "c");
  EXPECT_EQ(row_name(c->List->Rows[2]), "d");
  EXPECT_EQ(c->Row, 3);
  EXPECT_EQ(c->CurrentItem->bounds.y1, 367) << "117 x 3 + 16 within the column";
  EXPECT_EQ(c->Highlight->bounds.y1, 357);
  EXPECT_EQ(row_name(c->CurrentItem), "e");
  EXPECT_EQ(c->CurrentItem->Item->Flag, 1) << "the selected kind";
  EXPECT_EQ(c->CurrentItem->UpArrow, 1) << "more above";
  EXPECT_EQ(c->focus, c->CurrentItem);
}

TEST_F(Folders, AtTheRootTheCurrentItemShowsTheRootTextOnRowZeroWithNothingAbove) {
  MultiMedia::MediaBrowser* b = photos_in("/");
  ASSERT_NE(b, nullptr);
  MultiMedia::FolderColumn* c = b->Column;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->List->GetCount(), 0);
  EXPECT_EQ(c->Row, 0);
  // Row 0 puts the item at 117 x 0 + 16 = 16.
  EXPECT_EQ(c->CurrentItem->bounds.y1, 16);
  EXPECT_EQ(row_name(c->CurrentItem), "All");
  EXPECT_EQ(c->CurrentItem->UpArrow, 0);
  for (SkinBin::FolderListItem* row : c->List->Rows) EXPECT_FALSE(row->visible);
}

TEST_F(Folders, ActivatingAnAncestorMakesItTheScanFolderAndTheColumnFollows) {
  MultiMedia::MediaBrowser* b = photos_in("/a/b/c/d/e");
  ASSERT_NE(b, nullptr);
  MultiMedia::FolderColumn* c = b->Column;
  ASSERT_NE(c, nullptr);
  // Opening the browser already set a scan folder. Clearing the record leaves just the calls that
  // the activation causes.
  g_medium.directories.clear();
  out_ = guitest::printed([&] {
    FolderList::OnItemActivated(c->List, c->List->Rows[0]);  // "/a/b"
    kit_pass();
  });
  // The list sets the scan folder, then the grid, told through the folder-view flag, sets it again and rescans.
  EXPECT_EQ(g_medium.directories, (std::vector<std::string>{"photo /a/b", "photo /a/b"}));
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetPhotoDirectory", &e));
  EXPECT_EQ(e.words[1], 0u) << "not recursive";
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(MediaSettingsClass::Get())), "/a/b");
  EXPECT_EQ(b->Column, c) << "the same column, refreshed";
  // "/a/b" has two ancestors, the root and "/a", so the current item moves up to row 2 at 117 x 2
  // + 16 = 250 and the third list row has nothing to show.
  EXPECT_EQ(c->Row, 2);
  EXPECT_EQ(c->CurrentItem->bounds.y1, 250);
  EXPECT_EQ(row_name(c->CurrentItem), "b");
  EXPECT_EQ(row_name(c->List->Rows[0]), "All");
  EXPECT_EQ(row_name(c->List->Rows[1]), "a");
  EXPECT_FALSE(c->List->Rows[2]->visible);
}

TEST_F(Folders, TheButtonAlreadyInForceClosesThePopupWithNothingNotified) {
  MultiMedia::MediaBrowser* b = photos_in("/a/b");
  ASSERT_NE(b, nullptr);
  Recorder* r = recorder();
  // The counter sits on the real setting, so a write of the unchanged value that still notified
  // would show up in the count.
  kit_ref_attach(MediaSettings_PhotoFolderViewRef(), kit_slot(r, count));
  MultiMedia::FolderViewPopup* p = open_popup(b);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->focus, p->FolderButton) << "folder view is on";
  EXPECT_EQ(p->InitialButton, 1);
  EXPECT_EQ(ascii(p->FolderName), "b");
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr) << "closed";
  EXPECT_EQ(dump_line("MultiMedia::FolderViewPopup"), "") << "and removed from the browser";
  EXPECT_EQ(r->notified, 0);
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(MediaSettingsClass::Get()), 1);
  kit_remove_root(r);
}

TEST_F(Folders, TheFlatViewFromASubFolderResetsTheFolderBeforeTheFlagChanges) {
  MultiMedia::MediaBrowser* b = photos_in("/a/b");
  ASSERT_NE(b, nullptr);
  Recorder* r = recorder();
  // The recorder stands in for the folder-view flag and starts switched on like the stored
  // setting, so choosing the flat view is a real change from 1 to 0.
  r->flag = 1;
  MultiMedia::FolderViewPopup* p = open_popup(b);
  ASSERT_NE(p, nullptr);
  const KitBoolRef own{r, recorder_get, recorder_set};
  // The reference is swapped after the pop-up opened and before the button is pressed. The pop-up
  // then writes through recorder_set, which captures the folder at that instant; had the flag been
  // written first, "/a/b" would be captured instead of "/".
  p->FolderViewRef = own;  // the flag this test watches being set
  kit_ref_attach(own, kit_slot(r, count));
  kit_focus(p->FlatButton);
  key(kKeyEnter);
  EXPECT_EQ(r->flag, 0);
  EXPECT_EQ(ascii(r->folder_when_set), "/") << "the folder was the root when the flag was set";
  EXPECT_EQ(r->notified, 1);
  EXPECT_EQ(kit_modal_top(), nullptr);
  kit_remove_root(r);
}

TEST_F(Folders, ThePopupClosesItselfAfterFifteenSecondsWithoutAKey) {
  MultiMedia::MediaBrowser* b = photos_in("/a/b");
  ASSERT_NE(b, nullptr);
  MultiMedia::FolderViewPopup* p = open_popup(b);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Timeout, 15000);
  const uint64_t opened = now_ms();
  // At most 200 steps of 100 ms, 20 s in all, so a pop-up that stays open fails the test instead
  // of hanging it. The loop ends as soon as the pop-up is gone, and the time checks inside and
  // after it bracket the closing at 15 s.
  for (int i = 0; i < 200 && kit_modal_top(); ++i) {
    pc::advance(100 * kittest::kMs);
    kit_pass();
    if (kit_modal_top()) {
      EXPECT_LT(now_ms() - opened, 15000u) << "still open";
    }
  }
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_GE(now_ms() - opened, 15000u);
  EXPECT_EQ(dump_line("MultiMedia::FolderViewPopup"), "");
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(MediaSettingsClass::Get()), 1) << "nothing changed";
}

TEST_F(Folders, TheFlatViewThroughTheSettingsRemovesTheColumn) {
  MultiMedia::MediaBrowser* b = photos_in("/a/b");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->Column, nullptr);
  MultiMedia::FolderViewPopup* p = open_popup(b);
  ASSERT_NE(p, nullptr);
  // The pop-up opens with the focus on the button in force, here the folder one, so the flat
  // button has to be focused before Enter.
  kit_focus(p->FlatButton);
  key(kKeyEnter);
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(MediaSettingsClass::Get()), 0);
  // The pop-up changes just the setting. The browser hears of it through OnFolderViewChanged,
  // which takes the column away.
  EXPECT_EQ(b->Column, nullptr);
  EXPECT_EQ(ascii(b->Panel->FolderButton->Caption), "All") << "the panel shows the root folder";
}

}  // namespace
