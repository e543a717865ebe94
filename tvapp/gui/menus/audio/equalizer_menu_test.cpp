// The equalizer page and its floater in the real menu manager of the main
// screen (menus_testing.h), driven by the remote's keys, the middleware's
// equalizer preset in memory (audio_testing.h).
#include <gtest/gtest.h>

#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/gui/dialogs/equalizer_floater.h"
#include "tvapp/gui/menus/audio/audio_testing.h"
#include "tvapp/gui/menus/audio/equalizer_menu.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/base/menus_testing.h"

namespace {

using audiotest::g_audio;

// These tests drive the equalizer page as a viewer would: keys open the menu, highlight the
// equalizer row and enter the page, and the checks read the page's rows, its mark and its floater.
// One test makes a floater by itself to check how a band word becomes bar levels. The stored
// preset lives in g_audio, which a test fills before open_equalizer, since the page is already
// checked against it right after opening. SetUp clears that shared state for the next test.
constexpr int32_t kEqualizerListRow = 7;  // the Audio category's row of the equalizer choice

// Reads the levels in bar order; the bars' x grows with k, so the first number is the leftmost
// bar.
std::vector<int32_t> levels(const Equalizer::EqualizerFloater* f) {
  std::vector<int32_t> l;
  for (int32_t k = 0; k < Equalizer::kBars; ++k) l.push_back(f->BarLevel(k));
  return l;
}

class EqualizerPage : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    // Cleared before the board starts, because g_audio is a global and a preset or a failing
    // answer would otherwise carry over from the test before.
    g_audio = {};
    menutest::MenuBoard::SetUp();
  }
  // The menu on the Audio category, its list's equalizer row highlighted (the page on the right).
  MenuSystem::EqualizerMenu* open_equalizer() {
    if (!begin()) return nullptr;
    m_ = open_menu();
    if (!m_) return nullptr;
    // DOWN goes from the first main row to Audio, and RIGHT moves the focus into the Audio list.
    press(kKeyDown);
    press(kKeyRight);
    for (int32_t i = 0; i < kEqualizerListRow; ++i) press(kKeyDown);
    // Highlighting is enough to build the right page, so it is there without having the focus. The
    // cast gives null when another page is shown, which the tests assert on.
    return kit_as<MenuSystem::EqualizerMenu>(m_->RightPage, MenuSystem::EqualizerMenuClass);
  }
  MenuSystem::MenuSystem* m_ = nullptr;
};

// Each bar takes four bits, bar k from bits 4 * (4 - k) up. In 0x54746 the lowest digit 6 goes to
// bar 4 on the right and the top digit 5 to bar 0 on the left.
TEST_F(EqualizerPage, TheFloatersBandWordSetsTheBarsRightToLeftFromTheLowestBand) {
  ASSERT_NE(begin(), nullptr);
  struct Case {
    uint32_t word;
    std::vector<int32_t> bars;
  };
  const Case cases[] = {
      {0x00000, {0, 0, 0, 0, 0}},      {0x54746, {5, 4, 7, 4, 6}}, {0x44444, {4, 4, 4, 4, 4}},
      {0x46664, {4, 6, 6, 6, 4}},      {0x64346, {6, 4, 3, 4, 6}}, {0x45465, {4, 5, 4, 6, 5}},
      {0xFFF54746, {5, 4, 7, 4, 6}},  // bits 20 and up ignored
      {0xFEDCB, {15, 14, 13, 12, 11}},
  };
  auto* f = static_cast<Equalizer::EqualizerFloater*>(kit_new(&Equalizer::EqualizerFloaterClass, nullptr));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Bands, 0u);
  EXPECT_EQ(levels(f), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(f->bounds.x2 - f->bounds.x1, Equalizer::kFloaterWidth);
  EXPECT_EQ(f->bounds.y2 - f->bounds.y1, Equalizer::kFloaterHeight);
  for (int32_t k = 0; k < Equalizer::kBars; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(f->Bars[k], nullptr);
    // The bars stand side by side without gaps: bar 0 covers x 15 to 33 and bar 4 covers 87 to
    // 105.
    EXPECT_EQ(f->Bars[k]->bounds.x1, 15 + 18 * k);
    EXPECT_EQ(f->Bars[k]->bounds.x2, 33 + 18 * k);
    EXPECT_EQ(f->Bars[k]->bounds.y1, 10);
    EXPECT_EQ(f->Bars[k]->bounds.y2, 74);
    EXPECT_EQ(f->Bars[k]->FrameWidth, 18);
    EXPECT_EQ(f->Bars[k]->FrameHeight, 64);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    f->SetBands(c.word);
    // Bands keeps the whole word, ignored upper bits included; only the bar levels drop them.
    EXPECT_EQ(f->Bands, c.word);
    EXPECT_EQ(levels(f), c.bars);
  }
}

TEST_F(EqualizerPage, TheFloaterFollowsTheFocusedRowWithItsPresetsShape) {
  g_audio.preset = 1;
  MenuSystem::EqualizerMenu* p = open_equalizer();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bounds.x1, 560);
  EXPECT_EQ(p->bounds.y1, 85);
  EXPECT_EQ(p->Marked, p->Rows[1]) << "the mark on the stored preset";
  EXPECT_TRUE(p->Rows[1]->On);
  EXPECT_FALSE(p->Floater->visible) << "hidden while the page has no focus";
  press(kKeyRight);
  ASSERT_TRUE(p->focused) << "RIGHT enters the page";
  EXPECT_TRUE(p->Floater->visible);
  // One shape for each row, in row order. Row 1 is the word 0x54746 spread over the bars.
  const std::vector<std::vector<int32_t>> shapes = {{0, 0, 0, 0, 0}, {5, 4, 7, 4, 6}, {4, 6, 6, 6, 4},
                                                    {6, 4, 3, 4, 6}, {4, 5, 4, 6, 5}, {4, 4, 4, 4, 4}};
  // From the top row down to the last and back up: the shape and place follow every move.
  for (int i = 0; i < 8 && p->GetFocusedItem() != p->Rows[0]; ++i) press(kKeyUp);
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[0]) << "the first preset's row has the focus";
  for (int32_t i = 0; i < MenuSystem::kEqualizerPresets; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(p->GetFocusedItem(), p->Rows[i]);
    EXPECT_EQ(levels(p->Floater), shapes[i]);
    EXPECT_EQ(p->Floater->bounds.x1, 170);
    EXPECT_EQ(p->Floater->bounds.y1, p->Rows[i]->bounds.y1 - 8) << "8 px above the row's top";
    EXPECT_EQ(p->Floater->bounds.y2 - p->Floater->bounds.y1, 84);
    // No DOWN after the last row, so the focus is still on row 5 when the wrap check below presses
    // it.
    if (i + 1 < MenuSystem::kEqualizerPresets) press(kKeyDown);
  }
  press(kKeyDown);
  EXPECT_EQ(p->GetFocusedItem(), p->Rows[5]) << "no wrap below the last row";
  press(kKeyRight);
  EXPECT_EQ(p->GetFocusedItem(), p->Rows[5]) << "RIGHT stays put";
  // LEFT back to the list hides the floater.
  press(kKeyLeft);
  // LEFT only moves the focus: the page stays in the right pane as the preview of the highlighted
  // row.
  EXPECT_EQ(m_->RightPage, p);
  EXPECT_FALSE(p->Floater->visible);
}

TEST_F(EqualizerPage, APressMovesTheMarkSetsThePresetAndTellsTheManager) {
  g_audio.preset = 4;
  MenuSystem::EqualizerMenu* p = open_equalizer();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Marked, p->Rows[4]);
  press(kKeyRight);
  // Up or down by the focused row's place (the rows' addresses say nothing of their order).
  auto place = [&] {
    for (int32_t r = 0; r < MenuSystem::kEqualizerPresets; ++r) {
      if (p->GetFocusedItem() == p->Rows[r]) return r;
    }
    // With no row focused the result is -1, which the loop below treats as above the target and
    // answers with DOWN.
    return -1;
  };
  // From row 4 this is two UPs. The limit of eight presses ends the loop if the focus never
  // arrives, and the assertion after it then fails.
  for (int i = 0; i < 8 && place() != 2; ++i) press(place() > 2 ? kKeyUp : kKeyDown);
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[2]) << "the third preset's row has the focus";
  // Opening the page has already written steps to the journal; clearing it here makes the count
  // below cover the ENTER alone.
  steps::clear();
  press(kKeyEnter);
  EXPECT_EQ(steps::count("TMW_SetEqualizerPreset"), 1u);
  EXPECT_EQ(last_words("TMW_SetEqualizerPreset"), (std::vector<uint32_t>{2}));
  int32_t read = -1;
  EXPECT_EQ(TMW_GetEqualizerPreset(&read), 0);
  EXPECT_EQ(read, 2) << "the middleware reads the pressed preset";
  EXPECT_EQ(p->Marked, p->Rows[2]);
  EXPECT_TRUE(p->Rows[2]->On);
  EXPECT_FALSE(p->Rows[4]->On) << "one mark only";
  auto* list = kit_as<MenuSystem::AudioMenuSTB>(m_->LeftPage, MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(list, nullptr);
  // The left list still shows the equalizer row, and its state text must change with the choice
  // without the list being opened again.
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kAudioListEqualizer]), "Pop") << "the category row is refreshed";
}

TEST_F(EqualizerPage, AFailedOrUnknownPresetMarksTheOffRow) {
  // The first pair is a valid preset whose read fails with answer 2. The other two read
  // successfully but lie outside rows 0 to 5, one above and one below.
  for (const auto& [preset, answer] : std::vector<std::pair<int32_t, int32_t>>{{3, 2}, {9, 0}, {-1, 0}}) {
    SCOPED_TRACE(preset);
    g_audio = {};
    g_audio.preset = preset;
    g_audio.getAnswer = answer;
    MenuSystem::EqualizerMenu* p = open_equalizer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Marked, p->Rows[0]);
    // Each case needs a fresh root and menu, so the fixture is taken down and set up inside the
    // loop. The last SetUp is matched by the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

}  // namespace
