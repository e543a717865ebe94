// The caption list and its choice pages in the real menu manager of the main
// screen (menus_testing.h), driven by the remote's keys: the walk from the
// main page into the caption list and each page, OK on a row keeping the menu
// open with the row switched on; each choice page's bounds and rows. The
// middleware is not started here (its caption entries answer 4, not ready):
// what the pages write and read on the started middleware is
// setup_pages_fe_test.cpp's.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/menus/setup/choice_list_menus.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/setup/setup_menus.h"

namespace {

class ChoiceListKeys : public menutest::MenuBoard {
 protected:
  // The menu on the caption list, the list focused.
  MenuSystem::CaptionMenu* open_caption() {
    if (!begin()) return nullptr;
    m_ = open_menu();
    for (int i = 0; i < 5 && m_ && !kit_is(m_->LeftPage, &MenuSystem::CaptionMenuClass); ++i) press(kKeyDown);
    press(kKeyRight);
    return m_ ? kit_as<MenuSystem::CaptionMenu>(m_->LeftPage, MenuSystem::CaptionMenuClass) : nullptr;
  }
  static std::string on_rows(const MenuSystem::ChoiceListPage* p) {
    std::string s;
    for (int32_t i = 0; i < p->Count; ++i) {
      if (p->Rows[i] && p->Rows[i]->On) s += (s.empty() ? "" : ",") + caption_of(p->Rows[i]);
    }
    return s;
  }
  MenuSystem::MenuSystem* m_ = nullptr;
};

TEST_F(ChoiceListKeys, EachCaptionPageTakesOkOnEveryRowAndTheMenuStaysOpen) {
  MenuSystem::CaptionMenu* list = open_caption();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(focused_row(list), list->Rows[MenuSystem::kCaptionMode]);
  // The middleware not ready: each read falls back as its table says.
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kCaptionMode]), "Off");
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kCaptionBasic]), "CC 1");
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kCaptionAdvanced]), "Adv. CS1");
  EXPECT_EQ(state_of(list->Rows[MenuSystem::kCaptionPreference]), "Automatic");
  struct Page {
    int32_t list_row;
    const Menu::MenuKitClass* cls;
    const char* first_on;  // the fallback's row
  };
  const Page pages[] = {{MenuSystem::kCaptionMode, &MenuSystem::CCModeMenuClass, "Off"},
                        {MenuSystem::kCaptionBasic, &MenuSystem::AnalogCaptionMenuClass, "CC 1"},
                        {MenuSystem::kCaptionAdvanced, &MenuSystem::DTVCaptionMenuClass, "Advanced CS1"},
                        {MenuSystem::kCaptionPreference, &MenuSystem::CCPreferenceMenuClass, "Automatic"}};
  for (const Page& pg : pages) {
    SCOPED_TRACE(pg.cls->name);
    for (int i = 0; i < MenuSystem::kCaptionRows && focused_row(list) != list->Rows[static_cast<size_t>(pg.list_row)];
         ++i)
      press(kKeyDown);
    ASSERT_EQ(focused_row(list), list->Rows[static_cast<size_t>(pg.list_row)]);
    auto* p = kit_as<MenuSystem::ChoiceListPage>(m_->RightPage, *pg.cls);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(on_rows(p), pg.first_on);
    press(kKeyRight);
    ASSERT_TRUE(p->focused) << "RIGHT on the list row gives the page the focus";
    for (int32_t row = 0; row < p->Count; ++row) {
      if (row > 0) press(kKeyDown);
      ASSERT_EQ(focused_row(p), p->Rows[row]);
      press(kKeyEnter);
      ASSERT_EQ(manager(), m_) << "the menu stays open";
      EXPECT_EQ(m_->RightPage, p);
      EXPECT_TRUE(p->focused);
      EXPECT_EQ(on_rows(p), caption_of(p->Rows[row])) << "exactly the chosen row on";
    }
    press(kKeyLeft);
    ASSERT_TRUE(list->focused) << "LEFT back to the list";
  }
}

// Each choice page's bounds and rows: 250 x 30 at x 15-265, 30 apart, the
// first at the page's own y.
TEST_F(ChoiceListKeys, EveryChoicePageLaysItsRowsDownFromItsFirstRowsY) {
  ASSERT_NE(begin(), nullptr);
  struct Case {
    Menu::MenuKitClass* cls;
    int32_t width;
    int32_t rows;
    int32_t first_y;
  };
  const Case cases[] = {
      {&MenuSystem::LanguageMenuClass, 300, 3, 68},      {&MenuSystem::CCModeMenuClass, 290, 3, 68},
      {&MenuSystem::AnalogCaptionMenuClass, 290, 8, 65}, {&MenuSystem::DTVCaptionMenuClass, 290, 6, 65},
      {&MenuSystem::CCPreferenceMenuClass, 290, 3, 65},  {&MenuSystem::UnratedShowMenuClass, 290, 2, 68},
  };
  using Corners = std::array<int32_t, 4>;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->name);
    auto* p = kit_as<MenuSystem::ChoiceListPage>(kit_new(c.cls, nullptr), *c.cls);
    ASSERT_NE(p, nullptr);
    kit_add_root(p);
    EXPECT_EQ((Corners{p->bounds.x1, p->bounds.y1, p->bounds.x2, p->bounds.y2}), (Corners{0, 0, c.width, 350}));
    ASSERT_EQ(p->Count, c.rows);
    for (int32_t i = 0; i < c.rows; ++i) {
      ASSERT_NE(p->Rows[i], nullptr) << "row " << i;
      const KitRect& b = p->Rows[i]->bounds;
      const int32_t top = c.first_y + 30 * i;
      EXPECT_EQ((Corners{b.x1, b.y1, b.x2, b.y2}), (Corners{15, top, 265, top + 30})) << "row " << i;
    }
    kit_remove_root(p);
  }
}

}  // namespace
