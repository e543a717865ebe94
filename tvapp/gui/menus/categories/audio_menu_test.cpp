// The audio category's list and its choice pages in the real menu manager
// of the main screen (menus_testing.h), driven by the remote's keys, the
// middleware's sound entries in memory (audio_testing.h; TruVolume the
// dialogs' path property 22, ../../dialogs/dialogs_testing.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/audio/audio_settings_menu.h"
#include "tvapp/gui/menus/audio/audio_testing.h"
#include "tvapp/gui/menus/audio/equalizer_menu.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/reset/reset_menus.h"

namespace {

using audiotest::g_audio;
using dialogstest::g_pas;
using MenuSystem::AudioChoicePage;
using MenuSystem::AudioMenuSTB;

// The text colour expected on a list row that can take the focus; a greyed row carries
// kAudioRowGrey instead.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The pages that signalled a choice, in order; each signal goes on to the manager's handler.
std::vector<XObject*> g_signalled;
// Put in place of the manager's slot on a page. It notes the sender first and then calls the real
// handler with the same arguments, so the tests can count signals while the manager still reacts
// to the choice as usual.
void signalled(XObject* self, XObject* sender) {
  g_signalled.push_back(sender);
  MenuSystem::MenuSystem::OnChoiceChanged(self, sender);
}

// Tests set the middleware's values in g_audio and g_pas, then reach the pages by key presses or
// through the manager's own calls, and compare what the rows show with what was set. The manager
// stays in m_ once open_audio has run, and open_choice takes a null m_ to mean that no menu is
// open yet.
class AudioPages : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    // The middleware's state is zeroed before the board is set up, so each test starts from answer
    // 0 (a successful read) and mode 0. A test changes what it needs before it opens the menu.
    g_audio = {};
    g_pas = {};
    g_signalled.clear();
    menutest::MenuBoard::SetUp();
  }
  // The menu on the Audio category (its list on the left).
  AudioMenuSTB* open_audio() {
    if (!begin()) return nullptr;
    m_ = open_menu();
    if (!m_) return nullptr;
    // One DOWN moves the main page from its first row to the Audio category. If another page
    // stands on the left afterwards, the class check below gives null, which the callers assert
    // on.
    press(kKeyDown);
    return kit_as<AudioMenuSTB>(m_->LeftPage, MenuSystem::AudioMenuSTBClass);
  }
  // The choice page of `id` as the manager opens it from a state row, given the focus; its choice
  // signal counted on its way to the manager.
  // Once the menu is open, the page is made anew (the settings page in between).
  AudioChoicePage* open_choice(int32_t id) {
    // The first call opens the menu, later calls in the same test reuse it. Values set before the
    // call are therefore in place both for the list and for the page.
    if (!m_ && !open_audio()) return nullptr;
    auto* settings = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
    settings->PageId = 0x15;
    MenuSystem::MenuSystem::OpenPage(m_, settings);
    // Cleared after the settings page has opened, so what is counted later comes from the choice
    // page opened next.
    g_signalled.clear();
    auto* row = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
    row->ChoiceId = id;
    // The console output of the opening is kept in out_, because the page reads its value while it
    // opens and logs that read then.
    out_ = guitest::printed([&] { MenuSystem::MenuSystem::OpenChoicePage(m_, row); });
    if (!m_->RightPage) return nullptr;
    auto* p = static_cast<AudioChoicePage*>(m_->RightPage);
    // The manager's own connection is checked before it is replaced two lines below; the other way
    // round, the test would see its own slot and prove nothing about the wiring.
    EXPECT_EQ(p->OnValueChanged.receiver, m_);
    EXPECT_EQ(p->OnValueChanged.method, MenuSystem::MenuSystem::OnChoiceChanged) << "the manager's choice handling";
    p->OnValueChanged = kit_slot(m_, signalled);
    kit_focus(p);
    return p;
  }
  // The kit's question takes a non-const row; the cast lets the tests ask it of const ones.
  static bool can_focus(const SkinBin::ButtonClass* r) { return kit_can_focus(const_cast<SkinBin::ButtonClass*>(r)); }
  // The list's rows the focus visits walking DOWN from row `from` to the end.
  std::vector<int32_t> walk_down(AudioMenuSTB* l, int32_t from) {
    // The walk starts by focusing the given row directly, so `from` has to be a row that can take
    // the focus. With row 7 greyed, a walk from 5 gives 5, 6, 8: the DOWN on row 8 leaves the
    // focus there and ends the walk.
    kit_focus(l->Rows[from]);
    std::vector<int32_t> visited = {from};
    for (int32_t n = 0; n < MenuSystem::kAudioListRows; ++n) {
      press(kKeyDown);
      const Core::View* f = l->GetFocusedItem();
      // The search for the focused row ends at kAudioListRows when the focus is on none of them,
      // so a lost focus shows up in the result as a 9 rather than being hidden.
      int32_t i = 0;
      while (i < MenuSystem::kAudioListRows && l->Rows[i] != f) ++i;
      // A DOWN that leaves the focus where it was means the end of the list. The loop's limit of
      // one press per row ends the walk even if the focus were to go round in circles.
      if (i == visited.back()) break;
      visited.push_back(i);
    }
    return visited;
  }
  MenuSystem::MenuSystem* m_ = nullptr;
};

TEST_F(AudioPages, TheListHasNineRowsThatOpenTheirPagesAndShowTheStatesRead) {
  // The values are chosen to differ from the fallback texts: On, PCM, SAP, Spanish, On and Jazz
  // could not come from failed reads. The surround is left at 0, since with it on the equalizer
  // row could not take the focus and the check on all nine rows would fail.
  g_audio.levelling = 1;
  g_audio.spdifMode = 0;
  g_audio.btscMode = 2;
  // Four bytes are copied so that the terminating zero comes along with the three letters.
  std::memcpy(g_audio.language, "spa", 4);
  g_audio.preset = 3;
  g_pas.truVolume = 1;
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(kittest::corners(kit_view_screen(l)), (kittest::Corners{265, 85, 565, 435}));
  // By row, top down. The first and last are page ids and the seven between are choice ids, which
  // sit in different fields of different row classes.
  const int32_t ids[MenuSystem::kAudioListRows] = {0x15, 0x25, 0x35, 0x45, 0x55, 0xb5, 0xc5, 0x95, 0xa5};
  for (int32_t i = 0; i < MenuSystem::kAudioListRows; ++i) {
    SCOPED_TRACE(i);
    SkinBin::ButtonClass* r = l->Rows[i];
    ASSERT_NE(r, nullptr);
    // Rows are 30 high and touch each other: row 2 runs from 70 to 100, where row 3 starts.
    EXPECT_EQ(kittest::corners(r->bounds), (kittest::Corners{12, 10 + 30 * i, 287, 40 + 30 * i}));
    const bool page = i == 0 || i == 8;
    if (page) {
      ASSERT_TRUE(kit_is(r, &MenuItem::SubMenuItemClass));
      EXPECT_EQ(static_cast<MenuItem::SubMenuItem*>(r)->PageId, ids[i]);
    } else {
      ASSERT_TRUE(kit_is(r, &MenuItem::SubMenuStateItemClass));
      EXPECT_EQ(static_cast<MenuItem::SubMenuStateItem*>(r)->ChoiceId, ids[i]);
    }
    // The arrows tell where the focus can go, so the top row has no up arrow and the bottom row no
    // down arrow.
    EXPECT_EQ(r->UpArrow, i > 0 ? 1 : 0);
    EXPECT_EQ(r->DownArrow, i < 8 ? 1 : 0);
    EXPECT_EQ(r->LeftArrow, 1);
    EXPECT_EQ(r->RightArrow, 1);
    EXPECT_EQ(r->Navigator, l->Navigator);
    EXPECT_TRUE(can_focus(r));
  }
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListLevelSet]), "On");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListOpticalOut]), "PCM");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListAnalogAudio]), "SAP");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListDigitalAudio]), "Spanish");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListSurround]), "Off");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListTruVolume]), "On");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListEqualizer]), "Jazz");
  // Each row's page on the right as the focus walks down the list.
  const Menu::MenuKitClass* pages[MenuSystem::kAudioListRows] = {
      &MenuSystem::AudioSettingsMenuClass, &MenuSystem::LevelSetMenuClass,     &MenuSystem::OpticalOutMenuClass,
      &MenuSystem::AnalogAudioMenuClass,   &MenuSystem::DigitalAudioMenuClass, &MenuSystem::SRSMenuClass,
      &MenuSystem::TruVolumeMenuClass,     &MenuSystem::EqualizerMenuClass,    &MenuSystem::ResetAudioMenuClass};
  // RIGHT moves the focus from the main page into the list. From there no OK is needed: focusing a
  // row is enough to bring its page up on the right.
  press(kKeyRight);
  ASSERT_TRUE(l->focused);
  for (int32_t i = 0; i < MenuSystem::kAudioListRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l->GetFocusedItem(), l->Rows[i]);
    EXPECT_TRUE(m_->RightPage && m_->RightPage->header.cls == pages[i]);
    // Pressed after the checks, so that row i is focused while it is examined; the DOWN after the
    // last row has no check behind it.
    press(kKeyDown);
  }
}

TEST_F(AudioPages, EachStateFallsBackAsTheListSaysWhenItsReadFails) {
  struct Case {
    const char* what;
    void (*set)();
    int32_t row;
    const char* state;
  };
  // The setters are lambdas without captures, which is what lets them be stored as plain function
  // pointers. A failed read and an unknown value can differ: an unreadable language shows English,
  // while a readable "ger" shows Spanish. For the unreadable optical output the mode stays 0,
  // which would read PCM, so AC3 can only be the fallback.
  const Case cases[] = {
      {"levelling unreadable",
       [] {
         // The value is set to on together with the failing answer, so "Off" proves that the value
         // is ignored when the read fails.
         g_audio.levellingAnswer = 4;
         g_audio.levelling = 1;
       },
       MenuSystem::kAudioListLevelSet, "Off"},
      {"optical mode 1", [] { g_audio.spdifMode = 1; }, MenuSystem::kAudioListOpticalOut, "AC3"},
      {"optical unreadable", [] { g_audio.spdifAnswer = 4; }, MenuSystem::kAudioListOpticalOut, "AC3"},
      {"analogue mode 0", [] { g_audio.btscMode = 0; }, MenuSystem::kAudioListAnalogAudio, "Mono"},
      {"analogue mode 1", [] { g_audio.btscMode = 1; }, MenuSystem::kAudioListAnalogAudio, "Stereo"},
      {"analogue unreadable", [] { g_audio.btscAnswer = 6; }, MenuSystem::kAudioListAnalogAudio, "Stereo"},
      {"analogue mode 7, as its page marks it", [] { g_audio.btscMode = 7; }, MenuSystem::kAudioListAnalogAudio,
       "Stereo"},
      {"language eng", [] { std::memcpy(g_audio.language, "eng", 4); }, MenuSystem::kAudioListDigitalAudio, "English"},
      {"language fre", [] { std::memcpy(g_audio.language, "fre", 4); }, MenuSystem::kAudioListDigitalAudio, "French"},
      {"language unreadable", [] { g_audio.languageAnswer = 4; }, MenuSystem::kAudioListDigitalAudio, "English"},
      {"language ger", [] { std::memcpy(g_audio.language, "ger", 4); }, MenuSystem::kAudioListDigitalAudio, "Spanish"},
      {"surround on", [] { g_audio.advancedMode = 1; }, MenuSystem::kAudioListSurround, "On"},
      {"surround unreadable",
       [] {
         // Again the mode says on while the read fails; without it, "Off" would also be the text
         // of a good read.
         g_audio.advancedAnswer = 6;
         g_audio.advancedMode = 1;
       },
       MenuSystem::kAudioListSurround, "Off"},
      {"BBE", [] { g_audio.advancedMode = 2; }, MenuSystem::kAudioListSurround, "Off"},
      {"TruVolume unreadable",
       [] {
         // TruVolume comes from the path property, so both its value and its failing answer are
         // set in g_pas, not in g_audio.
         g_pas.truVolume = 1;
         g_pas.pathAnswer = 4;
       },
       MenuSystem::kAudioListTruVolume, "Off"},
      {"preset 0", [] { g_audio.preset = 0; }, MenuSystem::kAudioListEqualizer, "Off"},
      {"preset 5", [] { g_audio.preset = 5; }, MenuSystem::kAudioListEqualizer, "Speech"},
      {"preset 9", [] { g_audio.preset = 9; }, MenuSystem::kAudioListEqualizer, "Off"},
      {"preset unreadable",
       [] {
         // Preset 2 is set beside the failing answer so that an ignored error would show as a
         // preset other than Off.
         g_audio.getAnswer = 6;
         g_audio.preset = 2;
       },
       MenuSystem::kAudioListEqualizer, "Off"},
  };
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both states are zeroed for each case, or a failing answer from an earlier one would carry
    // over into the next.
    g_audio = {};
    g_pas = {};
    c.set();
    // The same list reads everything again, so the cases need no new menu.
    l->RefreshItems();
    EXPECT_EQ(state_of(l->Rows[c.row]), c.state);
  }
}

TEST_F(AudioPages, TheSurroundGreysTheEqualizerRowWhichSwitchingItOffFreesAtOnce) {
  // Set before the menu opens, because the row has to be grey already when the list first appears.
  g_audio.advancedMode = 1;
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  SkinBin::ButtonClass* eq = l->Rows[MenuSystem::kAudioListEqualizer];
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListSurround]), "On");
  EXPECT_FALSE(can_focus(eq));
  EXPECT_EQ(eq->TextColorNormal, MenuSystem::kAudioRowGrey);
  press(kKeyRight);
  EXPECT_EQ(walk_down(l, MenuSystem::kAudioListSurround), (std::vector<int32_t>{5, 6, 8}))
      << "the equalizer row is skipped";
  // The walk ended on row 8. Two UPs give 6 and then 5; if row 7 could take the focus, they would
  // end on 6.
  press(kKeyUp);
  press(kKeyUp);
  ASSERT_EQ(l->GetFocusedItem(), l->Rows[MenuSystem::kAudioListSurround]) << "UP skips it too";
  // This page was brought up by the focus reaching the surround row, not by open_choice, so the
  // counting slot has to be put on it here.
  auto* srs = kit_as<AudioChoicePage>(m_->RightPage, MenuSystem::SRSMenuClass);
  ASSERT_NE(srs, nullptr);
  EXPECT_EQ(srs->Marked, srs->Rows[0]) << "on";
  srs->OnValueChanged = kit_slot(m_, signalled);
  // The first OK moves the focus into the page and leaves the setting alone; the DOWN then goes
  // from On to Off, and the second OK makes the choice.
  press(kKeyEnter);
  ASSERT_TRUE(srs->focused);
  press(kKeyDown);
  // The journal is emptied just before the press, so the count of one belongs to this OK alone.
  steps::clear();
  const std::string out = press(kKeyEnter);
  EXPECT_EQ(steps::count("TMW_SetAdvancedAudio"), 1u);
  EXPECT_EQ(g_audio.advancedMode, 0u);
  EXPECT_NE(out.find("TMW_SetAdvancedAudio returned 0\n"), std::string::npos) << out;
  ASSERT_EQ(g_signalled, (std::vector<XObject*>{srs})) << "the choice signalled to the manager";
  // What the manager's choice handling runs for the surround page: the row says Off, the equalizer row is free again.
  MenuSystem_AudioMenuSTB_ShowSurroundState(m_->LeftPage);
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListSurround]), "Off");
  EXPECT_TRUE(can_focus(eq));
  EXPECT_EQ(eq->TextColorNormal, kWhite);
  // LEFT hands the focus back to the list, where row 7 is now part of the walk again.
  press(kKeyLeft);
  ASSERT_TRUE(l->focused);
  EXPECT_EQ(walk_down(l, MenuSystem::kAudioListSurround), (std::vector<int32_t>{5, 6, 7, 8}));
  // On again through the page: the state operation greys it again.
  g_audio.advancedMode = 1;
  // The mode was put into the middleware directly, without a press, so the greying seen below
  // comes from this call and its fresh read.
  MenuSystem_AudioMenuSTB_ShowSurroundState(m_->LeftPage);
  EXPECT_FALSE(can_focus(eq));
  EXPECT_EQ(eq->TextColorNormal, MenuSystem::kAudioRowGrey);
}

TEST_F(AudioPages, OutputKindNineGreysTheThreeEffectRowsEvenWithTheSurroundOff) {
  struct Case {
    uint32_t kind;
    int32_t answer;
    bool held;
  };
  // Kind 9 holds the rows just when its read succeeds: with answer 2 the same 9 is disregarded and
  // the rows stay free. Kinds 1 and 0 are the ordinary counterparts.
  for (const Case& c : {Case{9, 0, true}, Case{9, 2, false}, Case{1, 0, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.answer);
    // Set before the list is opened, so that its rows are laid out with this kind already in the
    // middleware.
    g_audio.outputKind = c.kind;
    g_audio.outputAnswer = c.answer;
    AudioMenuSTB* l = open_audio();
    ASSERT_NE(l, nullptr);
    for (int32_t i :
         {MenuSystem::kAudioListSurround, MenuSystem::kAudioListTruVolume, MenuSystem::kAudioListEqualizer}) {
      EXPECT_EQ(can_focus(l->Rows[i]), !c.held) << i;
      EXPECT_EQ(l->Rows[i]->TextColorNormal, c.held ? MenuSystem::kAudioRowGrey : kWhite) << i;
    }
    // The focus gain refreshes the states: the surround being off does not free the equalizer row.
    press(kKeyRight);
    EXPECT_EQ(can_focus(l->Rows[MenuSystem::kAudioListEqualizer]), !c.held);
    if (c.held) {
      // From row 4 a single DOWN reaches row 8, as 5, 6 and 7 are all held.
      EXPECT_EQ(walk_down(l, MenuSystem::kAudioListDigitalAudio), (std::vector<int32_t>{4, 8}));
    }
    // Each case gets a new board and menu. The test framework calls TearDown once more after the
    // body, and the SetUp at the end of the last round gives it a board to take down.
    TearDown();
    SetUp();
  }
}

TEST_F(AudioPages, ARememberedRowThatOutputKindNineGreysIsForgotten) {
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  press(kKeyRight);
  // Seven DOWNs lead from row 0 to row 7, the equalizer.
  for (int32_t i = 0; i < MenuSystem::kAudioListEqualizer; ++i) press(kKeyDown);
  ASSERT_EQ(l->GetFocusedItem(), l->Rows[MenuSystem::kAudioListEqualizer]);
  press(kKeyLeft);
  // By the time the focus has left the list, the row's index is stored as text, which is what a
  // later menu starts from.
  EXPECT_EQ(stored("AudioMenuSTB_LastChoice"), "7");
  press(kKeyMenu);
  ASSERT_EQ(manager(), nullptr);
  // Changed while no menu is open, so the stored row was free when it was remembered and is grey
  // when the list is built again.
  g_audio.outputKind = 9;
  m_ = open_menu();
  ASSERT_NE(m_, nullptr);
  if (!kit_as<AudioMenuSTB>(m_->LeftPage, MenuSystem::AudioMenuSTBClass)) press(kKeyDown);  // the main page's row kept
  l = kit_as<AudioMenuSTB>(m_->LeftPage, MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(l, nullptr);
  // The stored 7 is dropped rather than moved to a neighbour: no row is remembered, the first
  // row's page is shown, and RIGHT enters the list at row 0.
  EXPECT_EQ(l->LastStateItem, nullptr);
  EXPECT_TRUE(m_->RightPage && m_->RightPage->header.cls == &MenuSystem::AudioSettingsMenuClass)
      << "the greyed row's page is not opened";
  press(kKeyRight);
  EXPECT_EQ(l->GetFocusedItem(), l->Rows[0]);
}

TEST_F(AudioPages, TheChoicePagesMarkWhatTheyReadAndFallBackAsTheirTableSays) {
  struct Case {
    const char* what;
    int32_t id;
    const Menu::MenuKitClass* cls;
    void (*set)();
    int32_t marked;
  };
  // Row 0 means on for the two-row pages. On 0x45 and 0x85 the row index equals the mode, except
  // that an unknown or unreadable analogue mode marks row 1. Any doubt on 0x85 marks row 0, and
  // mode 2 counts as off on 0xb5. TruVolume 5 marks on, so the value need not be exactly 1.
  const Case cases[] = {
      {"levelling on", 0x25, &MenuSystem::LevelSetMenuClass, [] { g_audio.levelling = 1; }, 0},
      {"levelling off", 0x25, &MenuSystem::LevelSetMenuClass, [] {}, 1},
      {"levelling unreadable", 0x25, &MenuSystem::LevelSetMenuClass,
       [] {
         // The value and the fallback are opposites in this case, as in the other unreadable ones,
         // so the mark shows which of them the page used.
         g_audio.levelling = 1;
         g_audio.levellingAnswer = 4;
       },
       1},
      {"mono", 0x45, &MenuSystem::AnalogAudioMenuClass, [] { g_audio.btscMode = 0; }, 0},
      {"SAP", 0x45, &MenuSystem::AnalogAudioMenuClass, [] { g_audio.btscMode = 2; }, 2},
      {"analogue unreadable", 0x45, &MenuSystem::AnalogAudioMenuClass,
       [] {
         // Mode 2 would mark the third row; the failed read has to bring the mark to the middle
         // one.
         g_audio.btscMode = 2;
         g_audio.btscAnswer = 6;
       },
       1},
      {"analogue mode 3", 0x45, &MenuSystem::AnalogAudioMenuClass, [] { g_audio.btscMode = 3; }, 1},
      {"advanced off", 0x85, &MenuSystem::AdvancedAudioMenuClass, [] {}, 0},
      {"advanced surround", 0x85, &MenuSystem::AdvancedAudioMenuClass, [] { g_audio.advancedMode = 1; }, 1},
      {"advanced BBE", 0x85, &MenuSystem::AdvancedAudioMenuClass, [] { g_audio.advancedMode = 2; }, 2},
      {"advanced unreadable", 0x85, &MenuSystem::AdvancedAudioMenuClass,
       [] {
         // Here the fallback is the first row, although the mode names the last.
         g_audio.advancedMode = 2;
         g_audio.advancedAnswer = 4;
       },
       0},
      {"surround on", 0xb5, &MenuSystem::SRSMenuClass, [] { g_audio.advancedMode = 1; }, 0},
      {"surround with BBE", 0xb5, &MenuSystem::SRSMenuClass, [] { g_audio.advancedMode = 2; }, 1},
      {"surround unreadable", 0xb5, &MenuSystem::SRSMenuClass,
       [] {
         g_audio.advancedMode = 1;
         g_audio.advancedAnswer = 6;
       },
       1},
      {"TruVolume on", 0xc5, &MenuSystem::TruVolumeMenuClass, [] { g_pas.truVolume = 5; }, 0},
      {"TruVolume unreadable", 0xc5, &MenuSystem::TruVolumeMenuClass,
       [] {
         g_pas.truVolume = 1;
         g_pas.pathAnswer = 4;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the page is opened, since the mark comes from the read made then.
    c.set();
    AudioChoicePage* p = open_choice(c.id);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->header.cls, c.cls);
    EXPECT_EQ(kittest::corners(kit_view_screen(p)), (kittest::Corners{560, 85, 850, 435}));
    // The analogue and advanced pages have three rows; the others tested here are on/off pages of
    // two.
    const bool two = c.cls != &MenuSystem::AnalogAudioMenuClass && c.cls != &MenuSystem::AdvancedAudioMenuClass;
    ASSERT_EQ(p->Count, two ? 2 : 3);
    for (int32_t i = 0; i < p->Count; ++i) {
      SCOPED_TRACE(i);
      MenuItem::STBSubMenuSwitchItem* r = p->Rows[i];
      // Rows start at 68 and are 30 high: the second runs from 98 to 128.
      EXPECT_EQ(kittest::corners(r->bounds), (kittest::Corners{15, 68 + 30 * i, 265, 98 + 30 * i}));
      EXPECT_EQ(r->UpArrow, i > 0 ? 1 : 0);
      EXPECT_EQ(r->DownArrow, i + 1 < p->Count ? 1 : 0);
      EXPECT_EQ(r->LeftArrow, 1);
      // A choice page is the rightmost pane, so its rows point back to the list and nowhere
      // further.
      EXPECT_EQ(r->RightArrow, 0);
      EXPECT_EQ(r->On, i == c.marked ? 1 : 0);
    }
    EXPECT_EQ(p->Marked, p->Rows[c.marked]);
    if (two) {
      // The page's own flag is compared on the on/off pages, where row 0 is on; the three-row
      // pages are left out.
      EXPECT_EQ(p->On, c.marked == 0 ? 1 : 0);
    }
    EXPECT_EQ(kittest::corners(p->Title->bounds), (kittest::Corners{0, 17, 290, 43}));
    for (int32_t i = 0; i < p->Count; ++i) EXPECT_EQ(p->Rows[i]->Navigator, p->Navigator);
    g_audio = {};
    g_pas = {};
  }
}

TEST_F(AudioPages, EachPressSendsTheRowsValueMovesTheMarkAndSignalsTheChoice) {
  struct Case {
    int32_t id;
    const char* setter;
    uint32_t (*value)();           // what the middleware holds afterwards
    std::vector<uint32_t> values;  // by row, top down
  };
  // Two pages share TMW_SetAdvancedAudio but lay it out differently: on 0x85 row 0 sends 0, on
  // 0xb5 row 0 sends 1. The value is read back from the middleware, so a right call with a wrong
  // argument fails too.
  const Case cases[] = {
      {0x25, "TMW_SetAutoVolumeLevel", [] { return g_audio.levelling; }, {1, 0}},
      {0x45, "TMW_SetBtscMode", [] { return g_audio.btscMode; }, {0, 1, 2}},
      {0x85, "TMW_SetAdvancedAudio", [] { return g_audio.advancedMode; }, {0, 1, 2}},
      {0xb5, "TMW_SetAdvancedAudio", [] { return g_audio.advancedMode; }, {1, 0}},
      {0xc5, "TMW_SetPathProperty", [] { return static_cast<uint32_t>(g_pas.truVolume); }, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    g_audio.btscMode = 1;  // the analogue page opens on its middle row
    AudioChoicePage* p = open_choice(c.id);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->focused);
    // Top down, each row pressed (twice for the last): one write each, the mark on it, one signal each.
    for (int32_t i = 0; p->GetFocusedItem() != p->Rows[0] && i < 3; ++i) press(kKeyUp);
    // The middleware keeps its values between the cases: the 0x85 page leaves mode 2 behind, which
    // marks the lower row of 0xb5. The UPs above therefore bring the focus to the top before the
    // rows are counted.
    ASSERT_EQ(p->GetFocusedItem(), p->Rows[0]);
    std::vector<XObject*> expected;
    for (int32_t i = 0; i < p->Count; ++i) {
      SCOPED_TRACE(i);
      if (i > 0) press(kKeyDown);
      ASSERT_EQ(p->GetFocusedItem(), p->Rows[i]);
      // The last row is pressed twice, which makes three presses on a two-row page and four on a
      // three-row one.
      for (int32_t again = 0; again < (i + 1 == p->Count ? 2 : 1); ++again) {
        // Cleared for each press, so that a second write by the same press, or a missing one, is
        // noticed.
        steps::clear();
        press(kKeyEnter);
        EXPECT_EQ(steps::count(c.setter), 1u);
        EXPECT_EQ(c.value(), c.values[static_cast<size_t>(i)]);
        EXPECT_EQ(p->Marked, p->Rows[i]);
        // The whole page is looked at, not just the pressed row, to catch an old mark left on.
        for (int32_t k = 0; k < p->Count; ++k) EXPECT_EQ(p->Rows[k]->On, k == i ? 1 : 0);
        expected.push_back(p);
      }
    }
    EXPECT_EQ(g_signalled, expected) << "every press signals, the same row pressed again too";
    EXPECT_EQ(m_->RightPage, p) << "the page stays open";
  }
}

TEST_F(AudioPages, TheChoicePagesWriteTheirConsoleLinesAndARefusedWriteKeepsTheMark) {
  AudioChoicePage* p = open_choice(0xb5);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(out_.find("Calling TMW_GetAdvancedAudio with 0\n"), std::string::npos) << out_;
  // The next page is opened with its read failing, for the error line, and it starts with the mark
  // on its first row.
  g_audio.advancedAnswer = 4;
  p = open_choice(0x85);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(out_.find("TMW_GetAdvancedAudio returned error code 4\n"), std::string::npos) << out_;
  // Reads work again and only the write is refused, so the messages below stem from the press.
  g_audio.advancedAnswer = 0;
  g_audio.advancedSetAnswer = 6;  // refused while a scan runs
  press(kKeyDown);
  press(kKeyDown);
  const std::string out = press(kKeyEnter);
  EXPECT_NE(out.find("Calling TMW_SetAdvancedAudio with 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("TMW_SetAdvancedAudio returned error 6\n"), std::string::npos) << out;
  EXPECT_EQ(p->Marked, p->Rows[2]) << "the mark stays on the pressed row";
  // The page and the middleware now differ: the mark is on row 2 while the mode is still 0. The
  // signal goes out even so, which lets the list read the true state.
  EXPECT_EQ(g_audio.advancedMode, 0u);
  EXPECT_EQ(g_signalled.size(), 1u);
}

TEST_F(AudioPages, TheSurroundRowAfterTheAdvancedPageNamesTheEffect) {
  struct Case {
    uint32_t mode;
    int32_t answer;
    const char* state;
    const char* line;
  };
  // The surround row has two ways of showing mode 2: a refresh of the list gives "Off", this
  // operation "BBE". The last case keeps mode 1 with a failing read, so "Off" and the error line
  // come from the failure.
  const Case cases[] = {
      {1, 0, "TruSurround", "TMW_GetAdvancedAudio reported 1\n"},
      {2, 0, "BBE", "TMW_GetAdvancedAudio reported 2\n"},
      {0, 0, "Off", "TMW_GetAdvancedAudio reported 0\n"},
      {1, 6, "Off", "TMW_GetAdvancedAudio returned error code 6\n"},
  };
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    g_audio.advancedMode = c.mode;
    g_audio.advancedAnswer = c.answer;
    const std::string out = guitest::printed([&] { l->ShowAdvancedAudioState(); });
    EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListSurround]), c.state);
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
}

TEST_F(AudioPages, TheStateOperationsOnTheAudioListFollowWhatTheChoicePagesWrote) {
  // Starts as AC3, so that the change to PCM at the end is visible.
  g_audio.spdifMode = 1;
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  struct Case {
    int32_t id;
    int32_t presses;  // DOWNs from the top row before OK
    void (*show)(Menu::MenuClass* pane);
    int32_t row;
    const char* state;
  };
  const Case cases[] = {
      {0x25, 0, MenuSystem_AudioMenuSTB_ShowLevelSetState, MenuSystem::kAudioListLevelSet, "On"},
      {0x45, 2, MenuSystem_AudioMenuSTB_ShowAnalogAudioState, MenuSystem::kAudioListAnalogAudio, "SAP"},
      {0xc5, 0, MenuSystem_AudioMenuSTB_ShowTruVolumeState, MenuSystem::kAudioListTruVolume, "On"},
      {0x85, 2, MenuSystem_AudioMenuSTB_ShowAdvancedAudioState, MenuSystem::kAudioListSurround, "BBE"},
      {0x95, 4, MenuSystem_AudioMenuSTB_ShowEqualizerState, MenuSystem::kAudioListEqualizer, "Classical"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // A loose row that is not in the list; it just carries the choice id to the manager.
    auto* row = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
    row->ChoiceId = c.id;
    MenuSystem::MenuSystem::OpenChoicePage(m_, row);
    Menu::MenuClass* p = m_->RightPage;
    kit_focus(p);
    // Three UPs bring the focus to the top of these pages, wherever it started, so that the DOWNs
    // can be counted from row 0.
    for (int32_t i = 0; i < 3; ++i) press(kKeyUp);
    for (int32_t i = 0; i < c.presses; ++i) press(kKeyDown);
    press(kKeyEnter);
    EXPECT_EQ(state_of(l->Rows[c.row]), c.state) << "the manager's choice table refreshed the row at once";
    // The state operation, on another pane than the audio list, changes nothing; on the list it reads again.
    static_cast<SkinBin::SubMenuStateItem*>(l->Rows[c.row])->OnSetStateText(kit_string_c("-"));
    // The "-" put on the row beforehand is no state text, so it shows whether anything was
    // written. Given the choice page instead of the list, the operation must leave it standing.
    c.show(m_->RightPage);
    EXPECT_EQ(state_of(l->Rows[c.row]), "-");
    c.show(m_->LeftPage);
    EXPECT_EQ(state_of(l->Rows[c.row]), c.state);
  }
  // The two the pages above do not reach: the optical output and the digital audio as the middleware holds them.
  g_audio.spdifMode = 0;
  // The middleware is changed behind the list's back; the two calls below have to pick up both
  // values.
  std::memcpy(g_audio.language, "fre", 4);
  MenuSystem_AudioMenuSTB_ShowOpticalOutState(m_->LeftPage);
  MenuSystem_AudioMenuSTB_ShowDigitalAudioState(m_->LeftPage);
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListOpticalOut]), "PCM");
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListDigitalAudio]), "French");
}

// The optical output and digital audio pages write their rows of the audio list themselves; the optical
// output's read is logged with the mode (1 for a failed read), and a list of another class is left alone.
TEST_F(AudioPages, TheChoicePagesShowTheirStateOnTheAudioListAndTheOpticalReadIsLogged) {
  // One list serves all the cases, as the operations write straight to the rows they are given.
  AudioMenuSTB* l = open_audio();
  ASSERT_NE(l, nullptr);
  struct Case {
    uint32_t mode;
    int32_t answer;
    const char* line;
    const char* state;
  };
  for (const Case& c :
       {Case{1, 0, "Get Audio Optical Out Format 1\n", "AC3"}, Case{0, 0, "Get Audio Optical Out Format 0\n", "PCM"},
        Case{0, 4, "Get Audio Optical Out Format 1\n", "AC3"}, Case{7, 0, "Get Audio Optical Out Format 7\n", "AC3"}}) {
    SCOPED_TRACE(c.line);
    // Zeroed first, so a failing answer does not outlive its case. Only mode 0 read successfully
    // gives PCM: with answer 4 the same 0 is logged as 1 and shown as AC3, while mode 7 is logged
    // as it is and also shown as AC3.
    g_audio = {};
    g_audio.spdifMode = c.mode;
    g_audio.spdifAnswer = c.answer;
    const std::string out = guitest::printed([&] { MenuSystem::OpticalOutMenu::ShowStateOnCategory(l); });
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListOpticalOut]), c.state);
  }
  std::memcpy(g_audio.language, "spa", 4);
  MenuSystem::DigitalAudioMenu::ShowStateOnCategory(l);
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListDigitalAudio]), "Spanish");
  // The language is changed before the "-" is set, so a write by either of the next two calls
  // would show up as a text other than "-".
  std::memcpy(g_audio.language, "eng", 4);
  static_cast<SkinBin::SubMenuStateItem*>(l->Rows[MenuSystem::kAudioListDigitalAudio])
      ->OnSetStateText(kit_string_c("-"));
  MenuSystem::TunerMenu::ShowStateOnCategory(l);
  // A null list is accepted and changes nothing.
  MenuSystem::DigitalAudioMenu::ShowStateOnCategory(nullptr);
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListDigitalAudio]), "-")
      << "the tuner page writes the channel list only";
  MenuSystem::DigitalAudioMenu::ShowStateOnCategory(l);
  EXPECT_EQ(state_of(l->Rows[MenuSystem::kAudioListDigitalAudio]), "English");
}

}  // namespace
