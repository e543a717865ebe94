// The digital caption style page, the RF input, optical output and digital
// audio pages and the system information page in the menu over the main
// screen (the menus' board, menus_testing.h), opened through the manager;
// the middleware's caption preferences and sample, medium and channel,
// optical output and audio language stand in here, in memory, each call in
// the step journal. The same pages on the real middleware after the scan of
// the test stream are setting_pages_fe_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/setup/caption_style_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/reset/reset_menus.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/setup/system_info_menu.h"

namespace {

// What the middleware holds here.
struct Middleware {
  // Indexed by the middleware's own item number, not by the page's row. The page's eight rows use
  // items 3 to 10, for instance 3 for the text size and 5 for the edge colour. No row of the page
  // maps to items 0 to 2.
  std::array<int32_t, 11> preferences;
  int32_t preferenceAnswer;  // a non-zero answer fails every preference read
  uint32_t medium;
  int32_t mediumAnswer;     // fails TMW_GetMedium
  int32_t setMediumAnswer;  // refuses TMW_SetMedium (nothing stored)
  uint32_t spdif;
  // Non-zero makes TMW_GetSpdifMode fail without touching the caller's variable. The optical
  // output page then goes on as if mode 1 had been read.
  int32_t spdifAnswer;
  char language[4];
  int32_t languageAnswer;
};
Middleware g_held;

void reset_middleware() {
  // Clears the injected answers along with the values, so a failure that one test sets up does not
  // reach the next.
  g_held = {};
  // The "as broadcast" state. For the rows that are not colours this is the number after the last
  // real choice: sizes run 0 to 2 so item 3 holds 3, fonts run 0 to 6 so item 4 holds 7. A page
  // opened on these values shows "As Broadcast" on each row.
  g_held.preferences = {4, static_cast<int32_t>(0xFF000000), 4, 3,
                        7, static_cast<int32_t>(0xFF000000), 6, static_cast<int32_t>(0xFF000000),
                        4, static_cast<int32_t>(0xFF000000), 4};
  // Mode 1 is the optical page's first row, mode 0 is PCM, the second.
  g_held.spdif = 1;
  std::memcpy(g_held.language, "eng", 4);
}

}  // namespace

VYR_STANDIN(int32_t, TMW_GetCaptionPreference, (uint32_t index, int32_t* value)) {
  // Journalled before the checks, so a read that fails is still counted.
  steps::step("TMW_GetCaptionPreference", index);
  // The caller's value is left as it was on a failure, which lets a test see whether the page
  // falls back by itself.
  if (g_held.preferenceAnswer) return g_held.preferenceAnswer;
  if (index >= g_held.preferences.size()) return 2;
  *value = g_held.preferences[index];
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetCaptionPreference, (uint32_t index, int32_t value)) {
  // The answer comes from the journal: steps::answer can script a refusal, and the value is then
  // not stored. An index past the array stores nothing either, though the call is journalled like
  // the others.
  const int32_t r = steps::step("TMW_SetCaptionPreference", index, value);
  if (r == 0 && index < g_held.preferences.size()) g_held.preferences[index] = value;
  return r;
}
// Holds no state. The tests judge the sample only by the journal, where the words are show (1 or
// 0) and the row.
VYR_STANDIN(int32_t, TMW_ShowCaptionSample, (uint32_t show, uint32_t row)) { return steps::step("TMW_ShowCaptionSample", show, row); }
VYR_STANDIN(int32_t, TMW_GetMedium, (uint32_t* medium)) {
  steps::step("TMW_GetMedium");
  if (g_held.mediumAnswer) return g_held.mediumAnswer;
  *medium = g_held.medium;
  return 0;
}
// The write records how many channel changes came before it (the data layer's channel entries count them).
VYR_STANDIN(int32_t, TMW_SetMedium, (uint32_t medium)) {
  // With this second word a test can prove the order of two calls kept in different records: if it
  // equals the number of tunes counted before the key press, the medium was written before the
  // re-tune.
  steps::step("TMW_SetMedium", medium, guidatatest::calls("TMW_SetChannel"));
  // The refused write is already in the journal at this point, but the held medium stays, so a
  // later TMW_GetMedium still gives the old one.
  if (g_held.setMediumAnswer) return g_held.setMediumAnswer;
  g_held.medium = medium;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetSpdifMode, (uint32_t* format)) {
  steps::step("TMW_GetSpdifMode");
  if (g_held.spdifAnswer) return g_held.spdifAnswer;
  *format = g_held.spdif;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetSpdifMode, (uint32_t format)) {
  g_held.spdif = format;
  return steps::step("TMW_SetSpdifMode", format);
}
VYR_STANDIN(int32_t, TMW_GetAudioLanguage, (char* language)) {
  steps::step("TMW_GetAudioLanguage");
  if (g_held.languageAnswer) return g_held.languageAnswer;
  // Four bytes go out, the closing zero included, so the caller's buffer must have room for at
  // least four.
  std::memcpy(language, g_held.language, 4);
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetAudioLanguage, (char* language)) {
  std::memcpy(g_held.language, language, 4);
  // Each byte is a word of its own in the journal, so a test can check the closing zero as well as
  // the letters: French is 'f', 'r', 'e', 0.
  return steps::step("TMW_SetAudioLanguage", language[0], language[1], language[2], language[3]);
}
// Every refresh of the information list reads the current channel's information once or twice.
VYR_STANDIN(int32_t, TMW_GetCurrentChannelInfo, (int32_t window, TMW_CURRENT_CHANNEL_INFO* info)) {
  // SystemInfoPage::reads counts this entry by its name, so a refresh of the list shows as a rise
  // in that count.
  return steps::step_or(4, "TMW_GetCurrentChannelInfo", window, info);
}

namespace {

// Turns the kit's 16-bit characters into UTF-8, so accented captions compare equal to the literals
// in the tests. It writes one or two bytes per character, which covers values below 0x800. For é,
// 0xE9, the top bits give 0xC3 and the low six give 0xA9.
std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) {
    const uint16_t c = kit_string_at(s, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The journal's calls of `name`, oldest first, each as its argument words.
std::vector<std::vector<uint32_t>> calls(const char* name) {
  // Static, so the full-size buffer is not on the stack. The next call overwrites it, but the
  // returned vectors hold copies of the words and stay valid.
  static steps::Entry all[steps::kMaxEntries];
  const size_t n = steps::entries(all, steps::kMaxEntries);
  std::vector<std::vector<uint32_t>> out;
  for (size_t i = 0; i < n; ++i) {
    // Just the words the entry really has are copied, so an expected list must match in length as
    // well as in values.
    if (std::strcmp(all[i].name, name) == 0) out.emplace_back(all[i].words, all[i].words + all[i].count);
  }
  return out;
}
// The names of the journal's calls among `names`, oldest first.
std::vector<std::string> order(const std::vector<std::string>& names) {
  static steps::Entry all[steps::kMaxEntries];
  const size_t n = steps::entries(all, steps::kMaxEntries);
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    for (const std::string& name : names) {
      // The outer loop walks the journal, so the result follows the order of the calls and not the
      // order of `names`. A name that was called twice appears twice.
      if (name == all[i].name) out.push_back(name);
    }
  }
  return out;
}

class SettingPages : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    // Done before the board's own set-up, so whatever is read while the board starts already finds
    // the default values.
    reset_middleware();
    menutest::MenuBoard::SetUp();
  }
  // The menu open (the root started on `file` the first time), the main page's category `row` in the left pane.
  MenuSystem::MenuSystem* open_on(MenuSystem::MainRow row, const std::string& file = "[SetupStep]=<9>\n") {
    // The root is started once per test, so `file` counts on the first call and is ignored
    // afterwards. A test that opens the menu several times closes it with MENU in between, and the
    // next call makes a new manager on the same root.
    if (!app_ && !begin(file)) return nullptr;
    if (!manager() && !open_menu()) return nullptr;
    MenuSystem::MenuSystem* m = manager();
    auto* main = kit_as<MenuSystem::MainMenuSTB>(m->MainPage, MenuSystem::MainMenuSTBClass);
    if (!main) return nullptr;
    // The category is opened through the manager's own operation with the row object, so no key
    // presses are needed and the result does not depend on where the main page's focus stands.
    MenuSystem::MenuSystem::OpenCategory(m, main->Rows[row]);
    kit_pass();
    return m;
  }
  // The manager's page for sub-menu id `id` (OpenPage) or choice id `id` (OpenChoicePage).
  Menu::MenuClass* open_page(MenuSystem::MenuSystem* m, int32_t id, bool choice) {
    // Both ways in take a row and read the id from it, so a throwaway row is made with nothing but
    // the id set. It is held as a root for the length of the call to keep it alive, then let go.
    if (choice) {
      auto* r = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
      kit_add_root(r);
      r->ChoiceId = id;
      MenuSystem::MenuSystem::OpenChoicePage(m, r);
      kit_remove_root(r);
    } else {
      auto* r = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
      kit_add_root(r);
      r->PageId = id;
      MenuSystem::MenuSystem::OpenPage(m, r);
      kit_remove_root(r);
    }
    kit_pass();
    // Whatever stands in the right pane is returned, even if the id opened nothing new. Callers
    // pass it through kit_as with the class they expect and treat null as a failed opening.
    return m->RightPage;
  }
  // Left, top, right, bottom, relative to the parent view: the style page stands at 560 on the
  // board while its captions stand at 8 inside it.
  static kittest::Corners at(const Core::View* v) { return kittest::corners(v->bounds); }
};

// ---- the digital caption style page ---------------------------------------------------------------

class CaptionStylePage : public SettingPages {
 protected:
  MenuSystem::DTVCaptionStyleMenu* open_style(const std::string& file = "[SetupStep]=<9>\n") {
    MenuSystem::MenuSystem* m = open_on(MenuSystem::kCaption, file);
    if (!m) return nullptr;
    // The page is placed but not focused here; the focus stays with the category list. Tests that
    // need keys or the caption sample on this page must focus it first.
    return kit_as<MenuSystem::DTVCaptionStyleMenu>(open_page(m, 0x0426, false), MenuSystem::DTVCaptionStyleMenuClass);
  }
  static std::vector<std::string> shown(const MenuSystem::DTVCaptionStyleMenu* p) {
    std::vector<std::string> out;
    for (SkinBin::Button* b : p->Buttons) out.push_back(caption_of(b));
    return out;
  }
  // Focuses row `row`'s button from the first by DOWN.
  void go_to(MenuSystem::DTVCaptionStyleMenu* p, int32_t row) {
    // Starting from the first button makes the result independent of the earlier focus. It takes
    // `row` presses, so row 2 is reached with two DOWNs, and callers assert the focus where it
    // matters.
    kit_focus(p->Buttons[0]);
    for (int32_t i = 0; i < row; ++i) key(kKeyDown);
  }
  static std::vector<uint32_t> last_write() {
    steps::Entry e{};
    // With no write in the journal the result is empty, so a comparison with an expected pair
    // fails plainly instead of comparing zeros. Otherwise the pair is the item and the value.
    if (!steps::last("TMW_SetCaptionPreference", &e)) return {};
    return {e.words[0], e.words[1]};
  }
};

TEST_F(CaptionStylePage, StandsInTheRightPaneWithEightRowsOfCaptionsAndValueButtons) {
  MenuSystem::DTVCaptionStyleMenu* p = open_style();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(at(p), (kittest::Corners{560, 85, 850, 435}));
  EXPECT_EQ(narrow(p->Title->String), "CC Advanced Appearance");
  const char* captions[] = {"Font Style", "Text Color", "Text Size",  "Text Opacity",
                            "BG Color",   "BG Opacity", "Edge Style", "Edge Color"};
  for (int32_t i = 0; i < MenuSystem::kStyleRows; ++i) {
    SCOPED_TRACE(i);
    const auto k = static_cast<size_t>(i);
    // Rows are 30 high at a pitch of 35. The last one, row 7, runs from 307 to 337 and so ends
    // inside the page's height of 350.
    const int32_t top = 62 + 35 * i;
    EXPECT_EQ(narrow(p->Captions[k]->String), captions[i]);
    // 8 pixels in from the page's edge, clear of the menu pane's right arrow.
    EXPECT_EQ(at(p->Captions[k]), (kittest::Corners{8, top, 140, top + 30}));
    // The first button stands one pixel further left than the seven below it, hence its own
    // rectangle.
    const kittest::Corners button =
        i == 0 ? kittest::Corners{138, 62, 283, 92} : kittest::Corners{139, top, 284, top + 30};
    EXPECT_EQ(at(p->Buttons[k]), button);
    EXPECT_EQ(p->Buttons[k]->ColorNormal, 0xFF3B3B3Bu);
    EXPECT_EQ(p->Buttons[k]->ColorSelected, i == MenuSystem::kStyleEdge ? 0u : 0xFF3B3B3Bu);
    EXPECT_EQ(p->Buttons[k]->CaptionInset, 2);
  }
  EXPECT_EQ(narrow(p->Buttons[2]->HelpText), "Make closed caption text larger or smaller");
  // Positions count from 1, and 1 is "As Broadcast". The real choices begin at 2, which is why the
  // first RIGHT on a new page gives a row's first real choice.
  EXPECT_EQ(p->Positions, (std::array<int32_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(shown(p), std::vector<std::string>(8, "As Broadcast")) << "the middleware holds every value as broadcast";
  // OK on a button leads back to the category list through this slot, as the sample's test shows
  // with a key press.
  EXPECT_EQ(p->OnBack.method, MenuSystem::MenuSystem::FocusLeftPane);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(CaptionStylePage, TextSizeRightCyclesThroughItsFourChoicesWritingEachAtOnce) {
  MenuSystem::DTVCaptionStyleMenu* p = open_style();
  ASSERT_NE(p, nullptr);
  go_to(p, MenuSystem::kStyleTextSize);
  ASSERT_EQ(p->focus, p->Buttons[MenuSystem::kStyleTextSize]);
  struct Step {
    const char* caption;
    uint32_t value;
  };
  // From position 1 the presses go to 2, 3 and 4 and then wrap to 1, so "As Broadcast" comes last
  // and writes 3, the value held at the start.
  const Step steps_right[] = {{"Small", 0}, {"Standard", 1}, {"Large", 2}, {"As Broadcast", 3}};
  for (const Step& s : steps_right) {
    SCOPED_TRACE(s.caption);
    // Cleared for each press, so the count below belongs to that press alone and a second write
    // could not hide among earlier ones.
    steps::clear();
    key(kKeyRight);
    EXPECT_EQ(caption_of(p->Buttons[MenuSystem::kStyleTextSize]), s.caption);
    EXPECT_EQ(steps::count("TMW_SetCaptionPreference"), 1u) << "one write per press";
    EXPECT_EQ(last_write(), (std::vector<uint32_t>{3, s.value})) << "item 3, the pen size";
    EXPECT_EQ(p->focus, p->Buttons[MenuSystem::kStyleTextSize]) << "RIGHT moves no focus";
  }
  EXPECT_EQ(g_held.preferences[3], 3);
}

TEST_F(CaptionStylePage, EachRowsFirstRightAndFirstLeftWriteItsFirstAndLastChoice) {
  struct Case {
    int32_t row;
    uint32_t item;
    const char* right;
    uint32_t right_value;
    const char* left;
    uint32_t left_value;
  };
  // clang-format off
  const Case cases[] = {
      {MenuSystem::kStyleFont,              4,  "Computer", 0,          "Formal",       6},
      {MenuSystem::kStyleTextColour,        7,  "White",    0xFFEBEBEB, "Cyan",         0xFF14F0F0},
      {MenuSystem::kStyleTextSize,          3,  "Small",    0,          "Large",        2},
      {MenuSystem::kStyleTextOpacity,       8,  "Solid",    0,          "Transparent",  3},
      {MenuSystem::kStyleBackgroundColour,  9,  "White",    0xFFEBEBEB, "Cyan",         0xFF14F0F0},
      {MenuSystem::kStyleBackgroundOpacity, 10, "Solid",    0,          "Transparent",  3},
      {MenuSystem::kStyleEdge,              6,  "None",     0,          "Shadow Right", 5},
      {MenuSystem::kStyleEdgeColour,        5,  "White",    0xFFEBEBEB, "Cyan",         0xFF14F0F0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // A page made anew for each case has its positions back at 1, so a choice stored by an earlier
    // case does not change what the first LEFT or RIGHT gives.
    MenuSystem::DTVCaptionStyleMenu* p = open_style();
    ASSERT_NE(p, nullptr);
    go_to(p, c.row);
    ASSERT_EQ(p->focus, p->Buttons[static_cast<size_t>(c.row)]);
    // LEFT from position 1 wraps to the row's last choice. For the text size that is position 4,
    // "Large", written as 2.
    key(kKeyLeft);
    EXPECT_EQ(caption_of(p->Buttons[static_cast<size_t>(c.row)]), c.left);
    EXPECT_EQ(last_write(), (std::vector<uint32_t>{c.item, c.left_value}));
    key(kKeyRight);  // back to "As Broadcast"
    key(kKeyRight);
    EXPECT_EQ(caption_of(p->Buttons[static_cast<size_t>(c.row)]), c.right);
    EXPECT_EQ(last_write(), (std::vector<uint32_t>{c.item, c.right_value}));
    // The row-to-item mapping is checked against the same table as the writes, since the rows do
    // not follow the item order: row 0 is item 4 and the text size row is item 3.
    EXPECT_EQ(MenuSystem::caption_style_item(c.row), c.item);
    press(kKeyMenu);  // MENU closes it for the next case
  }
}

TEST_F(CaptionStylePage, TheSampleShowsOnRowFourteenWhileThePageHasTheFocusAndOkGoesBack) {
  MenuSystem::DTVCaptionStyleMenu* p = open_style();
  ASSERT_NE(p, nullptr);
  MenuSystem::MenuSystem* m = manager();
  // Opening the page places it in the right pane without focus, and only the focus asks for the
  // sample.
  EXPECT_EQ(steps::count("TMW_ShowCaptionSample"), 0u) << "not while the category list has the focus";
  steps::clear();
  const std::string out = guitest::printed([&] { kit_focus(p); });
  EXPECT_NE(out.find("Asking TMW to display sample text\n"), std::string::npos) << out;
  EXPECT_EQ(calls("TMW_ShowCaptionSample"), (std::vector<std::vector<uint32_t>>{{1, 14}}));
  // Moving between the page's rows keeps it.
  key(kKeyDown);
  key(kKeyDown);
  key(kKeyUp);
  EXPECT_EQ(p->focus, p->Buttons[1]);
  // Moves between the buttons change the focused child but not the page's own focus, so the sample
  // is not asked for again.
  EXPECT_EQ(steps::count("TMW_ShowCaptionSample"), 1u);
  // OK: the focus back to the category list, the sample hidden, nothing written.
  key(kKeyEnter);
  EXPECT_TRUE(m->LeftPage->focused);
  // Hiding is the same call with show 0 and the same row 14, so both calls carry two words.
  EXPECT_EQ(calls("TMW_ShowCaptionSample"), (std::vector<std::vector<uint32_t>>{{1, 14}, {0, 14}}));
  EXPECT_EQ(steps::count("TMW_SetCaptionPreference"), 0u);
}

TEST_F(CaptionStylePage, TheButtonsShowTheStoredChoicesAndAnythingElseAsBroadcast) {
  g_held.preferences[4] = 2;                                 // font: Typewriter
  g_held.preferences[7] = static_cast<int32_t>(0xFFEBEBEB);  // text: White
  g_held.preferences[3] = 2;                                 // size: Large
  g_held.preferences[8] = 1;                                 // text opacity: Flashing
  g_held.preferences[9] = static_cast<int32_t>(0xFF123456);  // background: no colour of the list
  g_held.preferences[10] = 9;                                // background opacity: out of range
  g_held.preferences[6] = 4;                                 // edge: Shadow Left
  g_held.preferences[5] = static_cast<int32_t>(0xFFF014F0);  // edge colour: Magenta
  MenuSystem::DTVCaptionStyleMenu* p = open_style();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(shown(p), (std::vector<std::string>{"Typewriter", "White", "Large", "Flashing", "As Broadcast",
                                                "As Broadcast", "Shadow Left", "Magenta"}));
  // The stored values set the captions but not the positions. The font button reads "Typewriter"
  // while its position is still 1.
  EXPECT_EQ(p->Positions, (std::array<int32_t, 8>{1, 1, 1, 1, 1, 1, 1, 1})) << "the positions start at 1";
  // The first RIGHT applies the row's first real choice whatever is stored.
  go_to(p, MenuSystem::kStyleFont);
  // The step is taken from position 1, not from the stored "Typewriter", so the result is
  // "Computer" and not the choice after "Typewriter".
  key(kKeyRight);
  EXPECT_EQ(caption_of(p->Buttons[0]), "Computer");
  press(kKeyMenu);
  // Nothing readable: every row as broadcast.
  g_held.preferenceAnswer = 4;
  // The page reads the preferences when it is opened, so it has to be closed and opened again for
  // the failing reads to show.
  p = open_style();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(shown(p), std::vector<std::string>(8, "As Broadcast"));
}

TEST_F(CaptionStylePage, ALanguageChangeShowsAsBroadcastEverywhereAndKeepsThePositions) {
  MenuSystem::DTVCaptionStyleMenu* p = open_style();
  ASSERT_NE(p, nullptr);
  go_to(p, MenuSystem::kStyleTextSize);
  key(kKeyRight);
  ASSERT_EQ(caption_of(p->Buttons[MenuSystem::kStyleTextSize]), "Small");
  // The new language rewrites the buttons without reading the preferences: the middleware still
  // holds 0, "Small", while the button shows "As Broadcast" in French. The position stays at 2, so
  // the next RIGHT goes to 3.
  kit_set_language(1);
  EXPECT_EQ(narrow(p->Title->String), "Apparence avancée des ST");
  EXPECT_EQ(narrow(p->Captions[MenuSystem::kStyleTextSize]->String), "Taille texte");
  for (SkinBin::Button* b : p->Buttons) EXPECT_EQ(narrow(b->Caption), "Comme diffusé");
  key(kKeyRight);
  EXPECT_EQ(caption_of(p->Buttons[MenuSystem::kStyleTextSize]), "Standard") << "position 3 after 2";
  EXPECT_EQ(last_write(), (std::vector<uint32_t>{3, 1}));
  kit_set_language(2);
  EXPECT_EQ(narrow(p->Captions[MenuSystem::kStyleEdgeColour]->String), "Color borde");
  // Back to English, the language the other tests expect their captions in.
  kit_set_language(0);
}

TEST_F(CaptionStylePage, ARefusedWriteIsOnlyReportedAndTheButtonShowsTheChoice) {
  MenuSystem::DTVCaptionStyleMenu* p = open_style();
  ASSERT_NE(p, nullptr);
  go_to(p, MenuSystem::kStyleEdgeColour);
  steps::answer("TMW_SetCaptionPreference", 6);
  key(kKeyLeft);
  EXPECT_EQ(caption_of(p->Buttons[MenuSystem::kStyleEdgeColour]), "Cyan");
  EXPECT_EQ(last_write(), (std::vector<uint32_t>{5, 0xFF14F0F0}));
  EXPECT_EQ(g_held.preferences[5], static_cast<int32_t>(0xFF000000)) << "the middleware kept its value";
}

// ---- the RF input, optical output and digital audio pages ------------------------------------------

TEST_F(SettingPages, CableToAntennaWritesTheMediumThenTellsTheListAndTunesTheCurrentChannelAgain) {
  // Set before the menu opens, because the page and the list row take their first state from the
  // medium read at that time.
  g_held.medium = 1;
  MenuSystem::MenuSystem* m = open_on(MenuSystem::kChannel);
  ASSERT_NE(m, nullptr);
  guidatatest::set_map({{10, 1, "KVYR-1"}});
  // The first pair is the current channel of window 0, major then minor. The re-tune reads it, so
  // it must be set before the key press.
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  auto* list = kit_as<MenuSystem::ChannelMenu>(m->LeftPage, MenuSystem::ChannelMenuClass);
  ASSERT_NE(list, nullptr);
  auto* p = kit_as<MenuSystem::InputChoiceMenu>(m->RightPage, MenuSystem::TunerMenuClass);
  ASSERT_NE(p, nullptr) << "the category's first page";
  EXPECT_EQ(at(p), (kittest::Corners{560, 85, 850, 435}));
  EXPECT_EQ(narrow(p->Title->String), "RF Input");
  EXPECT_EQ(caption_of(p->Rows[0]), "Antenna");
  EXPECT_EQ(caption_of(p->Rows[1]), "Cable");
  EXPECT_EQ(at(p->Rows[0]), (kittest::Corners{15, 65, 265, 95}));
  EXPECT_EQ(p->SelectedRow, p->Rows[1]) << "medium 1: Cable";
  EXPECT_EQ(p->Rows[1]->On, 1);
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kChannelTuner]), "Cable");
  kit_focus(p);
  ASSERT_EQ(p->focus, p->Rows[0]);
  // These calls are counted in the data layer's own record, which steps::clear does not reset. The
  // checks therefore compare with a count taken beforehand instead of expecting a fixed number.
  auto tunes = [] { return guidatatest::calls("TMW_SetChannel"); };
  const int tuned = tunes();
  steps::clear();
  key(kKeyEnter);
  // The read after the write is the list refreshing its row. In the other order the row would
  // still show "Cable".
  EXPECT_EQ(order({"TMW_SetMedium", "TMW_GetMedium"}), (std::vector<std::string>{"TMW_SetMedium", "TMW_GetMedium"}))
      << "the list reads the medium after the write";
  EXPECT_EQ(calls("TMW_SetMedium"), (std::vector<std::vector<uint32_t>>{{0, static_cast<uint32_t>(tuned)}}))
      << "antenna, before the tune";
  EXPECT_EQ(tunes(), tuned + 1);
  EXPECT_EQ(guidatatest::g_mw.current[0][0], 10) << "tuned to the current 10.1 again";
  EXPECT_EQ(guidatatest::g_mw.current[0][1], 1);
  EXPECT_EQ(p->SelectedRow, p->Rows[0]);
  EXPECT_EQ(p->Rows[0]->On, 1);
  EXPECT_EQ(p->Rows[1]->On, 0);
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kChannelTuner]), "Antenna");
  // The row already on: on still, the same medium written again.
  steps::clear();
  key(kKeyEnter);
  EXPECT_EQ(calls("TMW_SetMedium").size(), 1u);
  EXPECT_EQ(calls("TMW_SetMedium")[0][0], 0u);
  EXPECT_EQ(p->Rows[0]->On, 1);
  // No channel (major -2): the medium changes, nothing is tuned.
  guidatatest::g_mw.current[0][0] = -2;
  guidatatest::g_mw.current[0][1] = 5;
  // Taken again here, as the baseline for the two presses below that must not tune: one without a
  // channel, one with a refused medium.
  const int before = tunes();
  steps::clear();
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(calls("TMW_SetMedium")[0][0], 1u);
  EXPECT_EQ(tunes(), before);
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kChannelTuner]), "Cable");
  // A refused medium: only the line, no tune; the switch keeps the choice, the list row what the middleware holds.
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  g_held.setMediumAnswer = 6;
  key(kKeyUp);
  const std::string out = press(kKeyEnter);
  EXPECT_NE(out.find("\nTMW_SetMedium return error\n"), std::string::npos) << out;
  EXPECT_EQ(tunes(), before);
  EXPECT_EQ(p->SelectedRow, p->Rows[0]);
  // The two panes differ on purpose after a refusal: the switch follows the key, while the list
  // reads the medium back, and that is still 1.
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kChannelTuner]), "Cable");
}

TEST_F(SettingPages, TheTunerPageSwitchesOnAntennaForAnyMediumButCable) {
  struct Case {
    uint32_t medium;
    int32_t answer;
    int32_t on;
  };
  // Medium 2 is neither of the two known ones, and the last case holds cable but fails the read.
  // Both end on Antenna, so Cable needs a successful read of 1.
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {1, 4, 0}};
  for (const Case& c : cases) {
    // Makes each case readable in a failure message: 14 is medium 1 with the failing answer 4.
    SCOPED_TRACE(c.medium * 10 + static_cast<uint32_t>(c.answer));
    g_held.medium = c.medium;
    g_held.mediumAnswer = c.answer;
    MenuSystem::MenuSystem* m = open_on(MenuSystem::kChannel);
    ASSERT_NE(m, nullptr);
    auto* p = kit_as<MenuSystem::InputChoiceMenu>(m->RightPage, MenuSystem::TunerMenuClass);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SelectedRow, p->Rows[static_cast<size_t>(c.on)]);
    EXPECT_EQ(p->Rows[static_cast<size_t>(1 - c.on)]->On, 0);
    press(kKeyMenu);
  }
}

TEST_F(SettingPages, TheOpticalOutputPageMarksTheStoredFormatAndWritesTheChosenOne) {
  struct Case {
    uint32_t mode;
    int32_t answer;
    int32_t on;  // -1: no row
  };
  // Mode 1 marks the first row and mode 0 the second. Mode 7 is read successfully but matches no
  // row, so none is on. In the last case the read fails, and the first row is on although 0 is
  // held.
  const Case cases[] = {{1, 0, 0}, {0, 0, 1}, {7, 0, -1}, {0, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + static_cast<uint32_t>(c.answer));
    g_held.spdif = c.mode;
    g_held.spdifAnswer = c.answer;
    MenuSystem::MenuSystem* m = open_on(MenuSystem::kAudio);
    ASSERT_NE(m, nullptr);
    // The format line is printed while the page is being opened, so the opening itself has to run
    // inside the capture.
    std::string out = guitest::printed([&] { open_page(m, 0x35, true); });
    auto* p = kit_as<MenuSystem::InputChoiceMenu>(m->RightPage, MenuSystem::OpticalOutMenuClass);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(out.find("Get Audio Optical Out Format " + std::to_string(c.answer ? 1 : c.mode) + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(p->SelectedRow, c.on < 0 ? nullptr : p->Rows[static_cast<size_t>(c.on)]);
    EXPECT_EQ(at(p), (kittest::Corners{560, 85, 840, 435}));
    EXPECT_EQ(narrow(p->Title->String), "SPDIF Output");
    press(kKeyMenu);
  }
  // The loop ended on a failing read, so the mode and the answer are put back before the page is
  // opened for the write.
  g_held.spdif = 1;
  g_held.spdifAnswer = 0;
  MenuSystem::MenuSystem* m = open_on(MenuSystem::kAudio);
  ASSERT_NE(m, nullptr);
  auto* p = kit_as<MenuSystem::InputChoiceMenu>(open_page(m, 0x35, true), MenuSystem::OpticalOutMenuClass);
  ASSERT_NE(p, nullptr);
  auto* list = kit_as<MenuSystem::AudioMenuSTB>(m->LeftPage, MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(list, nullptr);
  kit_focus(p);
  key(kKeyDown);
  steps::clear();
  const std::string out = press(kKeyEnter);
  EXPECT_NE(out.find("PCM was selected 0\nSave Audio Optical Out setting 0\n"), std::string::npos) << out;
  EXPECT_EQ(calls("TMW_SetSpdifMode"), (std::vector<std::vector<uint32_t>>{{0}}));
  EXPECT_EQ(p->SelectedRow, p->Rows[1]);
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kAudioListOpticalOut]), "PCM") << "the list follows";
}

// The ISO 639-2 bibliographic code of the language whose two-letter code is `alpha2`, from iso-codes' list.
std::string iso_639_2_b(const std::string& alpha2) {
  // If the file cannot be opened the text is empty, the search finds no entry and the result is an
  // empty string. The test's assertion on French stops it in that case.
  std::ifstream in("/usr/share/iso-codes/json/iso_639-2.json");
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  auto field = [](const std::string& entry, const std::string& name) {
    const size_t at = entry.find("\"" + name + "\": \"");
    if (at == std::string::npos) return std::string();
    // The 5 covers the two quotes around the name, the colon, the space and the opening quote of
    // the value. For alpha_2 the value starts 12 characters after the match.
    const size_t from = at + name.size() + 5;
    return entry.substr(from, entry.find('"', from) - from);
  };
  // Starting at 1 skips the brace that opens the whole document. The entries hold no braces of
  // their own, so the next closing brace ends each one.
  for (size_t open = text.find('{', 1); open != std::string::npos; open = text.find('{', open + 1)) {
    const std::string entry = text.substr(open, text.find('}', open) - open);
    if (field(entry, "alpha_2") != alpha2) continue;
    const std::string b = field(entry, "bibliographic");
    // The list gives a bibliographic code only where it differs from the three-letter one. French
    // has "fre" beside "fra", while English has none and falls back to "eng".
    return b.empty() ? field(entry, "alpha_3") : b;
  }
  return "";
}

TEST_F(SettingPages, TheDigitalAudioPageSendsTheBibliographicCodeOfTheChosenLanguage) {
  const std::string want[] = {iso_639_2_b("en"), iso_639_2_b("fr"), iso_639_2_b("es")};
  // French is the telling case, since its two codes differ, and an unread list would give an empty
  // string here.
  ASSERT_EQ(want[1], "fre") << "iso-codes' list read";
  for (int32_t row = 0; row < 3; ++row) EXPECT_EQ(MenuSystem::digital_audio_code(row), want[row]);
  std::memcpy(g_held.language, "fre", 4);
  MenuSystem::MenuSystem* m = open_on(MenuSystem::kAudio);
  ASSERT_NE(m, nullptr);
  auto* p = kit_as<MenuSystem::InputChoiceMenu>(open_page(m, 0x55, true), MenuSystem::DigitalAudioMenuClass);
  ASSERT_NE(p, nullptr);
  auto* list = kit_as<MenuSystem::AudioMenuSTB>(m->LeftPage, MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(narrow(p->Title->String), "Digital Preference");
  EXPECT_EQ(p->SelectedRow, p->Rows[1]) << "\"fre\" stored";
  EXPECT_EQ(at(p->Rows[2]), (kittest::Corners{15, 128, 265, 158}));
  kit_focus(p);
  const uint32_t codes[3][4] = {{'e', 'n', 'g', 0}, {'f', 'r', 'e', 0}, {'s', 'p', 'a', 0}};
  const char* states[] = {"English", "French", "Spanish"};
  // French is on at the start, so this order moves the selection with every press: to Spanish, to
  // English and back to French. No press lands on a row that is already on.
  for (int32_t row : {2, 0, 1}) {
    SCOPED_TRACE(row);
    kit_focus(p->Rows[static_cast<size_t>(row)]);
    steps::clear();
    const std::string out = press(kKeyEnter);
    EXPECT_NE(out.find(std::string(states[row]) + " was selected " + want[row] + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Save Audio Digital Preference setting " + want[row] + "\n"), std::string::npos) << out;
    const auto c = codes[row];
    EXPECT_EQ(calls("TMW_SetAudioLanguage"), (std::vector<std::vector<uint32_t>>{{c[0], c[1], c[2], c[3]}}));
    EXPECT_EQ(p->SelectedRow, p->Rows[static_cast<size_t>(row)]);
    EXPECT_EQ(state_of(list->Rows[MenuSystem::kAudioListDigitalAudio]), states[row]);
  }
}

TEST_F(SettingPages, AnUnknownStoredLanguageSwitchesNoRowOnAndTheListShowsSpanish) {
  std::memcpy(g_held.language, "ger", 4);
  MenuSystem::MenuSystem* m = open_on(MenuSystem::kAudio);
  ASSERT_NE(m, nullptr);
  auto* list = kit_as<MenuSystem::AudioMenuSTB>(m->LeftPage, MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(list, nullptr);
  // The list and the page treat an unknown code differently: the list row falls through to
  // Spanish, while the page below switches nothing on.
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kAudioListDigitalAudio]), "Spanish");
  auto* p = kit_as<MenuSystem::InputChoiceMenu>(open_page(m, 0x55, true), MenuSystem::DigitalAudioMenuClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->SelectedRow, nullptr);
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) EXPECT_EQ(r->On, 0);
  press(kKeyMenu);
  // A failed read counts as English on both.
  g_held.languageAnswer = 4;
  // A new menu is opened so that both the list and the page read the language again, this time
  // with the failing answer.
  m = open_on(MenuSystem::kAudio);
  ASSERT_NE(m, nullptr);
  list = kit_as<MenuSystem::AudioMenuSTB>(m->LeftPage, MenuSystem::AudioMenuSTBClass);
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kAudioListDigitalAudio]), "English");
  p = kit_as<MenuSystem::InputChoiceMenu>(open_page(m, 0x55, true), MenuSystem::DigitalAudioMenuClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->SelectedRow, p->Rows[0]);
}

// ---- the reset-all page ------------------------------------------------------------------------------

// Its PIN gate and confirmation are reset_pages_test.cpp's (ResetAllAsksForTheStoredPinFirst...,
// ResetAllWithoutAPinConfirmsAtOnce...).
TEST_F(SettingPages, TheResetAllPageIsTitledResetToFactoryDefaultsWithItsButtonInEachLanguage) {
  MenuSystem::MenuSystem* m = open_on(MenuSystem::kSetUp);
  ASSERT_NE(m, nullptr);
  auto* p = kit_as<MenuSystem::ResetMenu>(open_page(m, 0xb6, false), MenuSystem::ResetAllMenuClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(at(p), (kittest::Corners{560, 85, 850, 435}));
  EXPECT_EQ(at(p->Text), (kittest::Corners{0, 17, 290, 43}));
  EXPECT_EQ(at(p->Button), (kittest::Corners{60, 177, 220, 210}));
  const char* texts[3][2] = {{"Reset To Factory Defaults", "Reset All"},
                             {"Réglages d'usine", "Tout réinitialiser"},
                             {"Valores de fábrica", "Restablecer todo"}};
  // The last 0 checks the way back to the first language and leaves the kit in English.
  for (int32_t language : {0, 1, 2, 0}) {
    SCOPED_TRACE(language);
    kit_set_language(language);
    EXPECT_EQ(narrow(p->Text->String), texts[language][0]);
    EXPECT_EQ(narrow(p->Button->Caption), texts[language][1]);
  }
  EXPECT_EQ(p->focus, p->Button);
}

// ---- the system information page --------------------------------------------------------------------

class SystemInfoPage : public SettingPages {
 protected:
  MenuSystem::SystemInfoMenu* open_info() {
    MenuSystem::MenuSystem* m = open_on(MenuSystem::kSetUp);
    if (!m) return nullptr;
    return kit_as<MenuSystem::SystemInfoMenu>(open_page(m, 0x96, false), MenuSystem::SystemInfoMenuClass);
  }
  // The shared status changes to `word`; what the observers printed.
  static std::string status_change(int32_t word) {
    Structures::AcquiredStatus* s = Structures::AcquiredStatus::Shared();
    // The word is set before the observers are told, because the notification carries the object
    // and they find the word in it.
    s->Status = word;
    return guitest::printed([&] {
      kit_notify_observers(s);
      kit_pass();
    });
  }
  static uint64_t reads() { return steps::count("TMW_GetCurrentChannelInfo"); }
};

TEST_F(SystemInfoPage, ShowsTheCurrentChannelAtOnceAndAChangeRefreshesItUnlessItsWordHasBit0x10) {
  // Cleared before the opening, so the count taken after it holds one refresh's reads and serves
  // as the measure for the later change.
  steps::clear();
  MenuSystem::SystemInfoMenu* p = open_info();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(at(p), (kittest::Corners{560, 85, 860, 455}));
  EXPECT_EQ(narrow(p->Title->String), "System Infomation");
  ASSERT_NE(p->List, nullptr);
  EXPECT_EQ(at(p->List), (kittest::Corners{0, 55, 300, 290}));
  EXPECT_EQ(at(p->Image), (kittest::Corners{100, 300, 200, 340}));
  const uint64_t per_refresh = reads();
  EXPECT_GT(per_refresh, 0u) << "read when the manager placed it";
  ASSERT_NE(p->List->Interface, nullptr);
  EXPECT_EQ(p->List->Interface->Count, SystemInfo::kLines);
  // Word 0x10 (and 0x80): only the line.
  for (int32_t word : {0x10, 0x80, 0x91}) {
    SCOPED_TRACE(word);
    const uint64_t before = reads();
    const std::string out = status_change(word);
    // The line is printed for every word, so it proves that the page heard the change; the
    // unchanged read count then proves that it chose not to refresh. Word 0x91 contains 0x01 too,
    // but with 0x10 set the list stays as it is.
    EXPECT_NE(out.find("SystemInfo received status change event\n"), std::string::npos) << out;
    EXPECT_EQ(reads(), before);
  }
  // Word 0x01: the list again and, the page focused, its time-out restarted.
  kit_focus(p);
  // Uses up 10 of the 15 seconds that began with the focus, so a time-out that was not restarted
  // would end 5 seconds after the change.
  run_ms(10000);
  const uint64_t before = reads();
  const std::string out = status_change(0x01);
  EXPECT_NE(out.find("SystemInfo received status change event\n"), std::string::npos) << out;
  EXPECT_EQ(reads(), before + per_refresh);
  MenuSystem::MenuSystem* m = manager();
  // 14.9 s after the change and 24.9 s after the focus the menu still stands. The next 200 ms pass
  // the 15 s mark and close it.
  run_ms(14900);
  EXPECT_EQ(manager(), m) << "the time-out runs again from the change";
  run_ms(200);
  EXPECT_EQ(manager(), nullptr);
}

TEST_F(SystemInfoPage, WhileUnfocusedAChangeRefreshesTheListButStartsNoTimeOut) {
  MenuSystem::SystemInfoMenu* p = open_info();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->focused);
  const uint64_t before = reads();
  status_change(0x01);
  // The refresh does not depend on the focus; only the restart of the time-out does.
  EXPECT_GT(reads(), before);
  ASSERT_NE(p->InactivityTimer, nullptr);
  EXPECT_EQ(p->InactivityTimer->enabled, 0) << "the time-out belongs to the focused page";
}

// The page stayed an observer after it left its pane and restarted a time-out that closed the menu
// 15 s after a status change under a user busy on the left page.
TEST_F(SystemInfoPage, OnceThePageIsGoneAStatusChangeReadsNothingAndClosesNothing) {
  MenuSystem::SystemInfoMenu* p = open_info();
  ASSERT_NE(p, nullptr);
  MenuSystem::MenuSystem* m = manager();
  kit_add_root(p);  // kept alive after its removal, as anything holding it would
  // The page gains the focus and loses it again, so it has had a running time-out before it is
  // replaced, as after a real visit.
  kit_focus(p);
  kit_focus(m->LeftPage);
  ASSERT_NE(open_page(m, 0xb6, false), p) << "another page takes the right pane";
  // Confirms that the page is really out of the tree while the root above keeps the object alive.
  // Without that the checks on its fields below would have nothing to read.
  ASSERT_EQ(p->parent, nullptr);
  const uint64_t before = reads();
  const std::string out = status_change(0x01);
  EXPECT_EQ(out.find("SystemInfo received status change event"), std::string::npos) << out;
  EXPECT_EQ(reads(), before);
  EXPECT_EQ(p->Observing, 0) << "it left the observers";
  EXPECT_EQ(p->InactivityTimer->enabled, 0);
  // The user keeps the menu busy on the left page: nothing closes it 15 s after the change.
  run_ms(10000);
  // The keys restart the left page's own time-out, so the 6 s that follow are too short for it. A
  // time-out started by the status change would have reached 16 s and closed the menu.
  press(kKeyDown);
  press(kKeyUp);
  run_ms(6000);
  EXPECT_EQ(manager(), m);
  EXPECT_EQ(status_change(0x01).find("SystemInfo received"), std::string::npos) << "a later change reaches no page";
  // Let go only after the second change, so that the page was still alive to hear it if it had
  // remained an observer.
  kit_remove_root(p);
}

}  // namespace
