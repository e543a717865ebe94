// The Channel category's list and the music page on the composition
// manager's screen (the widgets' screen board, ../../widgets/base/widgets_testing.h):
// the panel's screenshot (the GUI surface scaled to 1920 x 1080) read back,
// each caption and state text read by tesseract where the row draws it. The
// tuner's medium stands in here (cable); no root, so no store: the
// additive-scan row reads off and the favourite rows their default names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/multimedia/multimedia_menus.h"
#include "tvapp/gui/menus/setup/caption_style_menu.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

VYR_STANDIN(int32_t, TMW_GetMedium, (uint32_t* medium)) {
  *medium = 1;
  return 0;
}

namespace {

class ChannelOnScreen : public widgettest::WidgetScreen {
 protected:
  // The text inside a row or button's frame: the crop reaches 4 px past the rectangle.
  std::string read_inside(const char* png, const KitRect& r) {
    return words(read_line(png, {r.x1 + 6, r.y1 + 3, r.x2 - 6, r.y2 - 3}));
  }
  // The words of a text view, read where it draws them (not its whole box, which a row's frame may touch).
  std::string read_text(const char* png, Views::Text* t) {
    return words(read_line(png, kit_text_extent(t, kit_view_screen(t))));
  }
};

TEST_F(ChannelOnScreen, TheListShowsItsCaptionsAndStateTextsAtTheirRows) {
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* list = make<MenuSystem::ChannelMenu>(MenuSystem::ChannelMenuClass, nullptr);
  list->SetName("ChannelMenu");
  kit_view_move_to(list, MenuSystem::kLeftPaneX, MenuSystem::kPaneY);
  kit_group_add(m, list);
  m->LeftPage = list;
  list->UpdateFocusedItem();
  kit_focus(list);
  std::vector<uint32_t> shot = shoot("channel.png");
  ASSERT_FALSE(shot.empty());
  struct Row {
    int32_t row;
    const char* caption;
    const char* state;  // null: no state text
  };
  const Row rows[] = {{MenuSystem::kChannelTuner, "Tuner Mode", "Cable"},
                      {MenuSystem::kChannelAdditiveScan, "Additive Scan", "Off"},
                      {MenuSystem::kChannelMasterList, "Master List", nullptr},
                      {MenuSystem::kChannelFavorite3, "Favorite List 3", "News"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    SkinBin::ButtonClass* row = list->Rows[static_cast<size_t>(r.row)];
    const KitRect at = kit_view_screen(row);
    EXPECT_EQ(at.x1, 265 + 12);
    EXPECT_EQ(at.y1, 85 + 10 + 30 * r.row);
    if (!r.state) {
      auto* b = static_cast<MenuItem::SubMenuItem*>(row);
      EXPECT_EQ(read_text("channel.png", b->look->Caption), r.caption);
      continue;
    }
    auto* s = static_cast<SkinBin::SubMenuStateItem*>(row);
    ASSERT_NE(s->look, nullptr);
    EXPECT_EQ(read_text("channel.png", s->look->Caption), r.caption);
    EXPECT_EQ(read_text("channel.png", s->look->StateText), r.state);
  }
}

// Every kind of row the list holds shows its focus as the one amber bar, the dark caption readable on it.
TEST_F(ChannelOnScreen, AFocusedRowOfEveryKindIsTheAmberBarWithItsCaptionLegible) {
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* list = make<MenuSystem::ChannelMenu>(MenuSystem::ChannelMenuClass, nullptr);
  list->SetName("ChannelMenu");
  kit_view_move_to(list, MenuSystem::kLeftPaneX, MenuSystem::kPaneY);
  kit_group_add(m, list);
  m->LeftPage = list;
  list->UpdateFocusedItem();
  kit_focus(list);
  for (int32_t index : {MenuSystem::kChannelTuner, MenuSystem::kChannelMasterList, MenuSystem::kChannelFavorite1}) {
    SkinBin::ButtonClass* row = list->Rows[static_cast<size_t>(index)];
    SCOPED_TRACE(row->header.cls->name);
    kit_focus(row);
    std::vector<uint32_t> shot = shoot("focused.png");
    ASSERT_FALSE(shot.empty());
    Views::Text* caption = kit_is(row, &MenuItem::SubMenuStateItemClass)
                               ? static_cast<SkinBin::SubMenuStateItem*>(row)->look->Caption
                               : static_cast<MenuItem::SubMenuItem*>(row)->look->Caption;
    // The bar just right of the caption, and the caption's letters on it.
    const KitRect text = kit_text_extent(caption, kit_view_screen(caption));
    const uint32_t ground = at(shot, text.x2 + 4, (text.y1 + text.y2) / 2);
    uint32_t ink = 0;
    const double ratio = widgettest::text_contrast(shot, text, nullptr, &ink);
    EXPECT_GT((ground >> 16) & 0xFF, 0xC0u) << std::hex << "an amber ground, not " << ground;
    EXPECT_GT((ground >> 8) & 0xFF, 0x90u) << std::hex << ground;
    EXPECT_LT(ground & 0xFF, 0x40u) << std::hex << ground;
    EXPECT_GE(ratio, 3.0) << std::hex << "the caption, " << ink << ", on " << ground;
  }
}

// A page beside the list lights its arrows and frame only while it has the focus: the caption style page, focused,
// then left for the Channel list, keeps no amber of its own.
TEST_F(ChannelOnScreen, APageThatLostTheFocusKeepsNoLitArrows) {
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* list = make<MenuSystem::ChannelMenu>(MenuSystem::ChannelMenuClass, nullptr);
  list->SetName("ChannelMenu");
  kit_view_move_to(list, MenuSystem::kLeftPaneX, MenuSystem::kPaneY);
  kit_group_add(m, list);
  m->LeftPage = list;
  auto* page = make<MenuSystem::DTVCaptionStyleMenu>(MenuSystem::DTVCaptionStyleMenuClass, nullptr);
  page->SetName("DTVCaptionStyleMenu");
  kit_view_move_to(page, MenuSystem::kRightPaneX, MenuSystem::kPaneY);
  kit_group_add(m, page);
  m->RightPage = page;
  list->UpdateFocusedItem();
  page->UpdateFocusedItem();
  auto amber_in = [&](const std::vector<uint32_t>& shot, const KitRect& r) {
    int32_t n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y)
      for (int32_t x = r.x1; x < r.x2; ++x) {
        const uint32_t c = at(shot, x, y), red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        if (red > 0xD0 && green > 0x90 && green < 0xD8 && blue < 0x50) ++n;
      }
    return n;
  };
  // The page's pane, right of the list's own arrows.
  const KitRect pane = kit_rect_intersect(kit_view_screen(page), {kit_view_screen(list).x2 + 12, 0, 960, 540});
  kit_focus(list);
  EXPECT_EQ(amber_in(shoot("before.png"), pane), 0) << "nothing lit on the page before it has the focus";
  kit_focus(page);
  EXPECT_GT(amber_in(shoot("page.png"), pane), 0) << "the focused page's frame and arrows";
  kit_focus(list);
  EXPECT_EQ(amber_in(shoot("list.png"), pane), 0) << "nothing lit on the page the focus left";
}

TEST_F(ChannelOnScreen, TheMusicPageShowsTheRecordsRepeatAndGapOnItsButtons) {
  MultiMedia::MediaSettingsClass* s = MultiMedia::MediaSettingsClass::Get();
  ASSERT_NE(s, nullptr);
  MultiMedia::MediaSettingsClass::SetMusicRepeat(s, 2);
  MultiMedia::MediaSettingsClass::SetMusicGap(s, 1);
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* p = make<MenuSystem::MusicMenuSTB>(MenuSystem::MusicMenuSTBClass, nullptr);
  p->SetName("MusicMenuSTB");
  kit_view_move_to(p, MenuSystem::kRightPaneX, MenuSystem::kPaneY);
  kit_group_add(m, p);
  m->RightPage = p;
  p->UpdateFocusedItem();
  flush();  // the posted refresh
  std::vector<uint32_t> shot = shoot("music.png");
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(read_inside("music.png", kit_view_screen(p->RepeatButton)), "All songs");
  EXPECT_EQ(read_inside("music.png", kit_view_screen(p->GapButton)), "1 second");
  EXPECT_EQ(read_inside("music.png", kit_view_screen(p->MediaButton)), "Play Music");
  EXPECT_EQ(read_text("music.png", p->Title), "Music Settings");
}

}  // namespace
