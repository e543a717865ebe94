// The Multimedia category's list and its music and photos pages in the real
// menu manager of the main screen (menus_testing.h), driven by the remote's
// keys, on the media settings record bound to the fixture's settings file;
// the sources are the data layer's in memory (the tuner, an input, the USB
// photo and music sources).
#include "tvapp/gui/menus/multimedia/multimedia_menus.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_settings.h"

namespace {

using guidatatest::g_mw;

// The fixture starts each test with the main window on the music source. A test that needs the
// menu calls open_media, which loads the given settings text and steps to the category, and then
// enter_music or enter_photos, which work on the menu kept in m_, so open_media has to succeed
// first. Results are read from the page's own fields, from the settings record and its stored
// text, and from the text press returns, where a key handled by the main screen leaves a line. The
// main window's source, g_mw.source[0], is shared with the pages: tests write it to choose whether
// a source button has anything to do.
constexpr int32_t kTvSource = 0, kPhotoSource = 2, kMusicSource = 3;

// Narrows each character to one char, which is enough for the ASCII captions compared here; a
// caption outside ASCII would not compare correctly.
std::string text_of(const Core::String* s) {
  std::string t;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) t += static_cast<char>(kit_string_at(s, i));
  return t;
}

// A view that counts the events handed to it: the one before a page.
int g_before_events = 0;
// The class adds no fields to a plain group, so the count lives in a global, which the test must
// zero before each event it measures.
KitClass BeforeClass =
    widget_class<KitClass>("menutest::Before", &Core::GroupClass, sizeof(Core::Group), [](KitClass& c) {
      c.HandleEvent = [](XObject*, XObject*) -> int32_t {
        ++g_before_events;
        return 1;
      };
    });

class MediaPages : public menutest::MenuBoard {
 protected:
  // The base set-up runs first, so the sources written here are the ones a test starts with. On
  // the music source the music button has nothing to send, while the photo buttons do.
  void SetUp() override {
    menutest::MenuBoard::SetUp();
    g_mw.source_types = {1, 5, 7, 8};
    g_mw.source[0] = kMusicSource;
  }
  // The menu on the Multimedia category (a USB source in the main window).
  MenuSystem::MultimediaMenuSTB* open_media(const std::string& file = "[SetupStep]=<9>\n") {
    // A failed start or a menu that does not open gives nullptr, as does another page in the left
    // pane, so callers assert on the result before they go on.
    if (!begin(file)) return nullptr;
    m_ = open_menu();
    if (!m_) return nullptr;
    // One DOWN per category, which relies on the menu opening with its first category focused.
    for (int i = 0; i < MenuSystem::kMultiMedia; ++i) press(kKeyDown);
    return kit_as<MenuSystem::MultimediaMenuSTB>(m_->LeftPage, MenuSystem::MultimediaMenuSTBClass);
  }
  // Into the music page from the list's first row.
  MenuSystem::MusicMenuSTB* enter_music() {
    // RIGHT goes from the categories into the list, whose first row already shows the music page,
    // so the page can be fetched before ENTER moves the focus into it. ENTER is not pressed if
    // another page is there.
    press(kKeyRight);
    auto* p = kit_as<MenuSystem::MusicMenuSTB>(m_->RightPage, MenuSystem::MusicMenuSTBClass);
    if (p) press(kKeyEnter);
    return p;
  }
  // DOWN must come before the page is fetched: the right pane holds the music page until the
  // photos row takes the focus. Like enter_music, this starts from the category column, not from
  // inside the list.
  MenuSystem::PhotosMenuSTB* enter_photos() {
    press(kKeyRight);
    press(kKeyDown);
    auto* p = kit_as<MenuSystem::PhotosMenuSTB>(m_->RightPage, MenuSystem::PhotosMenuSTBClass);
    if (p) press(kKeyEnter);
    return p;
  }
  // Null until open_media has run; the enter functions use it unchecked. A test that starts the
  // set again must call open_media again to replace the old menu.
  MenuSystem::MenuSystem* m_ = nullptr;
};

TEST_F(MediaPages, TheListHasTheMusicAndPhotosRowsAndTheMusicPageIsTheCategorysFirst) {
  MenuSystem::MultimediaMenuSTB* list = open_media();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->bounds.x1, 265);
  EXPECT_EQ(kit_view_width(list), 300);
  EXPECT_EQ(kit_view_height(list), 350);
  ASSERT_NE(list->MusicRow, nullptr);
  ASSERT_NE(list->PhotosRow, nullptr);
  EXPECT_EQ(list->MusicRow->PageId, 0x12);
  EXPECT_EQ(list->PhotosRow->PageId, 0x22);
  EXPECT_EQ(caption_of(list->MusicRow), "Music");
  EXPECT_EQ(caption_of(list->PhotosRow), "Photos");
  EXPECT_EQ(list->MusicRow->bounds.y1, 10);
  EXPECT_EQ(list->PhotosRow->bounds.y1, 40);
  EXPECT_EQ(list->PhotosRow->bounds.x2, 287);
  EXPECT_EQ(list->MusicRow->UpArrow, 0);
  EXPECT_EQ(list->MusicRow->DownArrow, 1);
  EXPECT_EQ(list->PhotosRow->UpArrow, 1);
  EXPECT_EQ(list->PhotosRow->DownArrow, 0);
  EXPECT_FALSE(list->Navigator->visible);
  EXPECT_TRUE(kit_is(m_->RightPage, &MenuSystem::MusicMenuSTBClass)) << "the category's first page";
  EXPECT_EQ(m_->RightPage->bounds.x1, 560);
  press(kKeyRight);
  press(kKeyDown);
  EXPECT_TRUE(kit_is(m_->RightPage, &MenuSystem::PhotosMenuSTBClass));
  // A second DOWN on the last row must change nothing, in line with its DownArrow of 0.
  press(kKeyDown);
  EXPECT_EQ(focused_row(list), list->PhotosRow) << "no wrap";
  press(kKeyUp);
  EXPECT_TRUE(kit_is(m_->RightPage, &MenuSystem::MusicMenuSTBClass));
}

TEST_F(MediaPages, TheMusicPageShowsTheRecordAndFollowsItsChanges) {
  struct Case {
    int32_t repeat, gap;
    const char* repeat_caption;
    const char* gap_caption;
  };
  // Repeat: 0 off, 1 the chooser's third button, anything else its second; gap: 2 first, 1 second, else third.
  const Case cases[] = {{0, 0, "Off", "No gap"},
                        {1, 1, "Current song", "1 second"},
                        {2, 2, "All songs", "2 seconds"},
                        {5, 7, "All songs", "No gap"},
                        {-1, -3, "All songs", "No gap"}};
  // The file holds values other than 0, so the captions checked first can only come from the file,
  // and the first table row (0, 0) then changes both.
  ASSERT_NE(open_media("[SetupStep]=<9>\n[MusicRepeat]=<1>\n[MusicGap]=<2>\n[MusicOption]=<false>\n"), nullptr);
  auto* p = kit_as<MenuSystem::MusicMenuSTB>(m_->RightPage, MenuSystem::MusicMenuSTBClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text_of(p->Title->String), "Music Settings");
  EXPECT_EQ(kit_view_width(p), 290);
  EXPECT_EQ(kit_view_height(p), 350);
  EXPECT_EQ(p->RepeatButton->bounds.x1, 113);
  EXPECT_EQ(p->RepeatButton->bounds.y1, 82);
  EXPECT_EQ(p->GapButton->bounds.y2, 175);
  EXPECT_EQ(p->OptionBox->bounds.x1, 70);
  EXPECT_EQ(p->MediaButton->bounds.y1, 280);
  EXPECT_EQ(p->Frame->bounds.x1, 40);
  EXPECT_FALSE(p->Navigator->visible);
  EXPECT_EQ(p->Settings, MultiMedia::MediaSettingsClass::Get());
  EXPECT_EQ(text_of(p->RepeatButton->Caption), "Current song") << "what the file holds";
  EXPECT_EQ(text_of(p->GapButton->Caption), "2 seconds");
  EXPECT_EQ(p->OptionBox->Checked, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    // Setting the value and telling its observers are separate steps, and the captions are read
    // only after kit_pass. The last row expects the same captions as the one before it, so it
    // shows just that negative values fall to the same defaults as 5 and 7.
    kit_ref_set(MediaSettings_MusicRepeatRef(), c.repeat);
    kit_ref_notify(MediaSettings_MusicRepeatRef());
    kit_ref_set(MediaSettings_MusicGapRef(), c.gap);
    kit_ref_notify(MediaSettings_MusicGapRef());
    kit_pass();
    EXPECT_EQ(text_of(p->RepeatButton->Caption), c.repeat_caption);
    EXPECT_EQ(text_of(p->GapButton->Caption), c.gap_caption);
  }
  // The option is held as a byte, hence the uint8_t. The file set it to false, so 1 is a real
  // change for the box to follow.
  kit_ref_set(MediaSettings_MusicOptionRef(), uint8_t{1});
  kit_ref_notify(MediaSettings_MusicOptionRef());
  kit_pass();
  EXPECT_EQ(p->OptionBox->Checked, 1) << "the option's observers refresh the page";
}

TEST_F(MediaPages, TheGapChooserOpensCentredAndItsChoiceShowsWithoutLeavingThePage) {
  ASSERT_NE(open_media(), nullptr);
  MenuSystem::MusicMenuSTB* p = enter_music();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->focused);
  EXPECT_EQ(text_of(p->GapButton->Caption), "No gap") << "a gap never stored";
  press(kKeyDown);
  ASSERT_EQ(focused_row(p), p->GapButton);
  press(kKeyEnter);
  MultiMedia::ValuePopup* chooser = nullptr;
  // The chooser is found by its class among the page's children, since the page has no field that
  // points to it.
  for (Core::View* v = p->first; v; v = v->next) {
    if (kit_is(v, &MultiMedia::GapPopupClass)) chooser = static_cast<MultiMedia::ValuePopup*>(v);
  }
  ASSERT_NE(chooser, nullptr) << "a child of the page";
  EXPECT_TRUE(chooser->modal);
  // Centred in the 290 by 350 page: a chooser 200 wide, for example, would start at (290 - 200) /
  // 2 = 45.
  EXPECT_EQ(chooser->bounds.x1, (290 - kit_view_width(chooser)) / 2);
  EXPECT_EQ(chooser->bounds.y1, (350 - kit_view_height(chooser)) / 2);
  EXPECT_EQ(chooser->focus, chooser->Buttons[2]) << "the button of the gap shown (0)";
  // The gap buttons stand for 2, 1 and 0 from the top, so two UPs from Buttons[2] reach the one
  // for 2 seconds.
  press(kKeyUp);
  press(kKeyUp);
  press(kKeyEnter);  // the first button: 2 seconds
  EXPECT_EQ(MultiMedia::MediaSettingsClass::GetMusicGap(MultiMedia::MediaSettingsClass::Get()), 2);
  EXPECT_EQ(stored("MusicGap"), "2");
  EXPECT_FALSE(holds(p, chooser)) << "removed once its modal state ended";
  EXPECT_EQ(text_of(p->GapButton->Caption), "2 seconds");
  EXPECT_EQ(m_->RightPage, p);
  EXPECT_TRUE(p->focused);
  // The repeat chooser the same way, mode 1 from its third button.
  press(kKeyUp);
  ASSERT_EQ(focused_row(p), p->RepeatButton);
  press(kKeyEnter);
  // The repeat buttons are not in the order of their values: from the top they give 0, 2 and 1, so
  // two DOWNs from the first one choose mode 1.
  press(kKeyDown);
  press(kKeyDown);
  press(kKeyEnter);
  EXPECT_EQ(MultiMedia::MediaSettingsClass::GetMusicRepeat(MultiMedia::MediaSettingsClass::Get()), 1);
  EXPECT_EQ(text_of(p->RepeatButton->Caption), "Current song");
}

TEST_F(MediaPages, WhileAChooserIsUpThePagesTimeOutWaitsAndItRunsAgainFromItsClose) {
  ASSERT_NE(open_media(), nullptr);
  MenuSystem::MusicMenuSTB* p = enter_music();
  ASSERT_NE(p, nullptr);
  press(kKeyEnter);  // the repeat chooser
  MultiMedia::ValuePopup* chooser = nullptr;
  for (Core::View* v = p->first; v; v = v->next) {
    if (kit_is(v, &MultiMedia::RepeatPopupClass)) chooser = static_cast<MultiMedia::ValuePopup*>(v);
  }
  ASSERT_NE(chooser, nullptr);
  // A user still stepping through the choices after 15 s keeps the menu.
  run_ms(10000);
  // The two waits add up to 20 s, past the 15 s limit counted from the chooser's opening, though
  // no stretch without a key is longer than 10 s.
  press(kKeyDown);
  run_ms(10000);
  ASSERT_EQ(manager(), m_) << "the menu stays while the chooser is used";
  EXPECT_TRUE(holds(p, chooser));
  press(kKeyEnter);
  EXPECT_FALSE(holds(p, chooser));
  // 14 s after the chooser's close the menu must still be up; the next 2 s make 16 s and cross the
  // 15 s limit.
  run_ms(14000);
  EXPECT_EQ(manager(), m_) << "the page's time-out counts from the chooser's close";
  run_ms(2000);
  EXPECT_EQ(manager(), nullptr) << "and closes the menu after 15 s without a key";
}

TEST_F(MediaPages, TogglingTheOptionTwiceLeavesItAsItWasStoredTwice) {
  ASSERT_NE(open_media("[SetupStep]=<9>\n[MusicOption]=<false>\n"), nullptr);
  MenuSystem::MusicMenuSTB* p = enter_music();
  ASSERT_NE(p, nullptr);
  press(kKeyDown);
  press(kKeyDown);
  ASSERT_EQ(focused_row(p), p->OptionBox);
  ASSERT_EQ(p->OptionBox->Checked, 0);
  // Opening the menu may itself have saved, so the saves are counted from here: one more after the
  // first toggle, two after the second.
  const int32_t saves = guiapptest::g_nvm.flushes;
  std::string out = press(kKeyEnter);
  EXPECT_NE(out.find("trace: music option on"), std::string::npos) << out;
  EXPECT_EQ(stored("MusicOption"), "true");
  EXPECT_EQ(p->OptionBox->Checked, 1);
  EXPECT_EQ(guiapptest::g_nvm.flushes, saves + 1) << "the settings file saved";
  out = press(kKeyEnter);
  EXPECT_NE(out.find("trace: music option off"), std::string::npos) << out;
  EXPECT_EQ(stored("MusicOption"), "false") << "as it was";
  EXPECT_EQ(p->OptionBox->Checked, 0);
  EXPECT_EQ(MultiMedia::MediaSettingsClass::GetMusicOption(MultiMedia::MediaSettingsClass::Get()), 0);
  EXPECT_EQ(guiapptest::g_nvm.flushes, saves + 2) << "stored twice";
}

TEST_F(MediaPages, RightStaysPutOnEveryControlOfBothPages) {
  ASSERT_NE(open_media(), nullptr);
  MenuSystem::MusicMenuSTB* music = enter_music();
  ASSERT_NE(music, nullptr);
  // The controls are listed in their order on the page, because the DOWN that ends each pass must
  // land on the next one. After the fourth pass that DOWN has nowhere to go, which the check after
  // the loop uses.
  for (Core::View* c : {static_cast<Core::View*>(music->RepeatButton), static_cast<Core::View*>(music->GapButton),
                        static_cast<Core::View*>(music->OptionBox), static_cast<Core::View*>(music->MediaButton)}) {
    ASSERT_EQ(focused_row(music), c);
    const uint8_t checked = music->OptionBox->Checked;
    press(kKeyRight);
    EXPECT_EQ(focused_row(music), c);
    EXPECT_TRUE(music->focused);
    EXPECT_EQ(music->OptionBox->Checked, checked) << "RIGHT is no OK";
    press(kKeyDown);
  }
  EXPECT_EQ(focused_row(music), music->MediaButton) << "no wrap";
  // LEFT returns to the list with the music row focused, and DOWN then brings up the photos page.
  // enter_photos would not do here, as it begins with a RIGHT from the categories.
  press(kKeyLeft);
  press(kKeyDown);
  MenuSystem::PhotosMenuSTB* photos = kit_as<MenuSystem::PhotosMenuSTB>(m_->RightPage, MenuSystem::PhotosMenuSTBClass);
  ASSERT_NE(photos, nullptr);
  press(kKeyEnter);
  ASSERT_TRUE(photos->focused);
  for (Core::View* c :
       {static_cast<Core::View*>(photos->PhotoButton), static_cast<Core::View*>(photos->PhotoNoFocusButton)}) {
    ASSERT_EQ(focused_row(photos), c);
    press(kKeyRight);
    EXPECT_EQ(focused_row(photos), c);
    EXPECT_TRUE(photos->focused);
    press(kKeyDown);
  }
}

TEST_F(MediaPages, TheMediaButtonSendsTheMusicKeyOnlyOffTheMusicSource) {
  ASSERT_NE(open_media(), nullptr);
  MenuSystem::MusicMenuSTB* p = enter_music();
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 3; ++i) press(kKeyDown);
  ASSERT_EQ(focused_row(p), p->MediaButton);
  EXPECT_EQ(text_of(p->MediaButton->Caption), "Play Music");
  // The music source shown: nothing.
  std::string out = press(kKeyEnter);
  // The search is for the bare "key 74", so a line from any handler would fail it, while the later
  // check names the main screen's handler in full.
  EXPECT_EQ(out.find("key 74"), std::string::npos) << out;
  EXPECT_EQ(g_mw.source[0], kMusicSource);
  EXPECT_EQ(manager(), m_) << "the menu stays";
  // The TV shown: key 74 climbs to the main screen, which shows the music source and closes the menu.
  g_mw.source[0] = kTvSource;
  out = press(kKeyEnter);
  EXPECT_NE(out.find("(APP:ActiveApp: key 74)"), std::string::npos) << out;
  EXPECT_EQ(g_mw.source[0], kMusicSource);
  // The menu is gone at this point, so p and m_ must not be used after it.
  EXPECT_EQ(manager(), nullptr);
}

TEST_F(MediaPages, ThePhotoButtonsSendThePhotoKeyTheSecondLeavingTheFocus) {
  ASSERT_NE(open_media(), nullptr);
  steps::clear();
  MenuSystem::PhotosMenuSTB* p = enter_photos();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kit_view_height(p), 370);
  EXPECT_EQ(text_of(p->Title->String), "Photo Settings");
  ASSERT_NE(p->Checkboxes, nullptr);
  ASSERT_NE(p->Buttons, nullptr);
  EXPECT_EQ(p->Checkboxes->bounds.y1, 54);
  EXPECT_EQ(p->Buttons->bounds.x1, 10);
  EXPECT_EQ(p->Buttons->bounds.y2, 267);
  EXPECT_EQ(p->PhotoButton->bounds.y1, 270);
  EXPECT_EQ(p->PhotoNoFocusButton->bounds.y1, 317);
  EXPECT_EQ(p->Settings, MultiMedia::MediaSettingsClass::Get());
  // The columns are activated for a menu page: the focus may leave them downwards and to the left, and the
  // transition button, disabled until then, takes presses.
  EXPECT_TRUE(p->Checkboxes->MusicCheck->DownArrow);
  EXPECT_TRUE(p->Checkboxes->RepeatCheck->LeftArrow);
  EXPECT_TRUE(p->Buttons->SpeedButton->UpArrow);
  EXPECT_TRUE(p->Buttons->TransitionButton->Enabled);
  ASSERT_EQ(focused_row(p), p->PhotoButton) << "the first photo button has the focus at first";
  MainApp::ActiveApp* a = app_->activeApp;
  // The photo source shown: neither button does anything.
  g_mw.source[0] = kPhotoSource;
  std::string out = press(kKeyEnter);
  EXPECT_EQ(out.find("key 88"), std::string::npos) << out;
  press(kKeyDown);
  out = press(kKeyEnter);
  EXPECT_EQ(out.find("key 88"), std::string::npos) << out;
  // The second button was pressed too, yet the flag is still 0: on the photo source it must leave
  // the flag alone as well as send no key. A flag left at 1 would affect a later browser.
  EXPECT_EQ(a->noFocusOnce, 0);
  // Off it the second button asks the next browser to leave the focus, then sends PHOTO.
  g_mw.source[0] = kMusicSource;
  // The earlier presses left the menu open and the focus on the second button, so ENTER alone
  // presses it again.
  out = press(kKeyEnter);
  EXPECT_NE(out.find("(APP:ActiveApp: key 88)"), std::string::npos) << out;
  EXPECT_EQ(g_mw.source[0], kPhotoSource);
  EXPECT_EQ(a->noFocusOnce, 1);
  EXPECT_EQ(manager(), nullptr);
  // On a set started again the first button sends PHOTO and keeps the flag as it is.
  TearDown();
  // The last press closed the menu and set noFocusOnce to 1. The new start gives a main screen
  // with the flag at 0, so a must be fetched again, and the source is back on music, so the first
  // button has a key to send.
  SetUp();
  ASSERT_NE(open_media(), nullptr);
  p = enter_photos();
  ASSERT_NE(p, nullptr);
  a = app_->activeApp;
  ASSERT_EQ(focused_row(p), p->PhotoButton);
  out = press(kKeyEnter);
  EXPECT_NE(out.find("(APP:ActiveApp: key 88)"), std::string::npos) << out;
  EXPECT_EQ(g_mw.source[0], kPhotoSource);
  EXPECT_EQ(a->noFocusOnce, 0);
}

TEST_F(MediaPages, APulledMediumGoesToTheOwnerAndASongsEndToThePreviousView) {
  ASSERT_TRUE(begin());
  Core::Group* h = holder();
  auto* before = static_cast<Core::Group*>(kit_new(&BeforeClass, nullptr));
  // Added before the page so that it becomes the page's prev, the view the music page hands a
  // song's end to. Each pass removes its page at the end, so the second page gets the same
  // neighbour.
  kit_group_add(h, before);
  for (Menu::MenuKitClass* cls : {&MenuSystem::MusicMenuSTBClass, &MenuSystem::PhotosMenuSTBClass}) {
    SCOPED_TRACE(cls->name);
    auto* p = static_cast<Menu::MenuClass*>(kit_new(cls, nullptr));
    ASSERT_NE(p, nullptr);
    kit_group_add(h, p);
    ASSERT_EQ(p->prev, before);
    menutest::g_held_events = 0;
    g_before_events = 0;
    EXPECT_EQ(kit_handle(p, kit_new(&Events::MediaRemovedEventClass, nullptr)), 1);
    EXPECT_EQ(menutest::g_held_events, 1) << "handed to the owner";
    EXPECT_EQ(g_before_events, 0);
    // Cleared again because the removed medium has just counted one; without this the music page's
    // expected 0 would fail.
    menutest::g_held_events = 0;
    kit_handle(p, kit_new(&Events::MP3PlaybackDoneEventClass, nullptr));
    const bool music = cls == &MenuSystem::MusicMenuSTBClass;
    EXPECT_EQ(g_before_events, music ? 1 : 0) << "the music page hands it to the view before it";
    EXPECT_EQ(menutest::g_held_events, music ? 0 : 1) << "the photos page leaves it to the page base";
    kit_group_remove(p);
  }
}

}  // namespace
