// The layout check over views in the kit root: a text longer than its view,
// one whose owner cuts it, lines taller than their view, views over a text
// of their window and the ones that are not (beneath it, a centreless
// frame around it, another window on top, a bitmap's clear pixels), and
// the shown texts' rooms.
#include "tvapp/gui/kit/kit_layout.h"

#include <string>
#include <vector>

#include "kit_test_resources.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_gfx.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit_resource.h"

namespace {

class KitLayout : public kittest::KitBoard {
 protected:
  // A window of the root: a group at the root's top with the given bounds.
  Core::Group* window(const KitRect& bounds) {
    auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
    kit_view_set_bounds(g, bounds);
    return g;
  }
  static std::vector<std::string> described() {
    std::vector<std::string> lines;
    for (const KitLayoutIssue& i : kit_layout_check()) lines.push_back(kit_layout_describe(i));
    return lines;
  }
};

TEST_F(KitLayout, TextsThatFitTheirViewsAndWhatLiesAroundThemReportNothing) {
  Core::Group* page = window({40, 40, 600, 400});
  kit_rectangle(page, {0, 0, 560, 360}, 0xFF203040);       // the page's panel, beneath
  kit_frame_view(page, {10, 10, 300, 60}, &kTestPicture);  // a row's bar, beneath its caption
  Views::Text* caption = kit_text_view(page, {20, 14, 290, 56}, &kBookFont, kit_string_c("Brightness"));
  Views::Frame* ring = kit_frame_view(page, {14, 10, 296, 60}, &kTestPicture);  // a focus ring around it
  kit_frame_set_centre(ring, 0);
  Views::Text* autosized = kit_text_view(page, {20, 100, 20, 140}, &kBookFont, kit_string_c("Sharpness"));
  kit_text_set_auto_size(autosized, 1);
  Core::Group* dialog = window({0, 0, 960, 540});  // a dialog's window over the page
  kit_rectangle(dialog, {0, 0, 960, 540}, 0x80000000);
  EXPECT_EQ(described(), std::vector<std::string>{});
  EXPECT_EQ(kit_layout_check(page).size(), 0u) << "the page alone";
  const std::vector<KitShownText> texts = kit_layout_texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, caption);
  EXPECT_EQ(texts[0].string, "Brightness");
  EXPECT_EQ(texts[0].room, 270);
  EXPECT_EQ(kittest::corners(texts[0].where), (kittest::Corners{60, 54, 330, 96})) << "on the canvas";
  EXPECT_EQ(texts[1].room, 600 - 60) << "a text sized to itself has what its owner leaves it";
  EXPECT_EQ(texts[0].inactive, 0);
  // A caption of a control that cannot take the focus is listed as inactive, and the control's own texts only.
  auto* button = static_cast<Forms::Ctrl*>(kit_new(&Forms::CtrlClass, page));
  kit_view_set_bounds(button, {10, 200, 300, 250});
  kit_text_view(button, {10, 5, 280, 45}, &kBookFont, kit_string_c("MultiMedia"));
  kit_ctrl_enable(button, 0);
  const std::vector<KitShownText> with_button = kit_layout_texts();
  ASSERT_EQ(with_button.size(), 3u);
  EXPECT_EQ(with_button[2].string, "MultiMedia");
  EXPECT_EQ(with_button[2].inactive, 1);
  EXPECT_EQ(with_button[0].inactive, 0);
  kit_ctrl_enable(button, 1);
  EXPECT_EQ(kit_layout_texts()[2].inactive, 0) << "enabled again";
}

TEST_F(KitLayout, ADeliberatelyLongTextAndAnOwnersCutAreReported) {
  Core::Group* page = window({0, 0, 300, 200});
  Views::Text* label = kit_text_view(page, {10, 10, 90, 40}, &kBookFont, kit_string_c("Noise Reduction"));
  const int32_t need = kit_text_width(label);
  ASSERT_GT(need, 80);
  std::vector<KitLayoutIssue> issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].kind, kLayoutTooWide);
  EXPECT_EQ(issues[0].text, label);
  EXPECT_EQ(issues[0].need, need);
  EXPECT_EQ(issues[0].room, 80);
  EXPECT_EQ(kit_layout_describe(issues[0]).rfind("too wide: \"Noise Reduction\" ", 0), 0u)
      << kit_layout_describe(issues[0]);
  // Shortened with "..." it is laid out as its view asks: no report, and it is listed as it is drawn.
  kit_text_set_shorten(label, 1);
  EXPECT_EQ(described(), std::vector<std::string>{});
  const std::vector<KitShownText> shown = kit_layout_texts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].string, "Noise Reduction");
  EXPECT_LT(shown[0].drawn.size(), shown[0].string.size());
  EXPECT_EQ(shown[0].drawn.substr(shown[0].drawn.size() - 3), "...") << shown[0].drawn;
  // Its view fits, but reaches past its owner's right side at 300.
  kit_text_set_shorten(label, 0);
  kit_view_set_bounds(label, {300 - need + 20, 10, 320, 40});
  issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u) << described()[0];
  EXPECT_EQ(issues[0].kind, kLayoutCutByOwner);
  EXPECT_EQ(issues[0].room, 300);
  // Lines that need more height than their view; a word wider than the view, which the wrap breaks, too.
  kit_group_remove(label);
  Views::MultilineText* help =
      kit_multiline_view(page, {10, 50, 290, 60}, &kBookFont, kit_string_c("Help text on two\nlines"));
  issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].kind, kLayoutTooTall);
  EXPECT_EQ(issues[0].need, 2 * kit_text_line_height(help) - kit_font(&kBookFont)->leading);
  kit_multiline_set_auto_height(help, 1);
  EXPECT_EQ(described(), std::vector<std::string>{});
  kit_text_set(help, kit_string_c("Supercalifragilistic"));
  kit_view_set_bounds(help, {10, 50, 40, 50 + kit_text_line_height(help)});
  issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].kind, kLayoutTooTall);
  EXPECT_GE(issues[0].need, 2 * kit_text_line_height(help) - kit_font(&kBookFont)->leading);
}

TEST_F(KitLayout, AViewOverATextOfItsWindowIsReportedByItsClass) {
  Core::Group* page = window({0, 0, 400, 300});
  Views::Text* label = kit_text_view(page, {10, 10, 200, 40}, &kBookFont, kit_string_c("Input Labels"));
  auto* row = static_cast<Core::Group*>(kit_new(&Core::GroupClass, page));  // another row, above the label's
  kit_view_set_bounds(row, {0, 0, 400, 300});
  Views::Rectangle* block = kit_rectangle(row, {50, 20, 70, 30}, 0xFF00C000);  // another row's block over the label
  std::vector<KitLayoutIssue> issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].kind, kLayoutCovered);
  EXPECT_EQ(issues[0].text, label);
  EXPECT_EQ(issues[0].cover, block);
  EXPECT_EQ(kit_layout_describe(issues[0]).rfind("covered: \"Input Labels\" by Views::Rectangle at", 0), 0u);
  // A clear block, or one beside the text's drawn part, puts nothing over it.
  block->Colour = 0x00FFFFFF;
  EXPECT_EQ(kit_layout_check().size(), 0u);
  block->Colour = 0xFF00C000;
  kit_view_set_bounds(block, {150, 12, 200, 38});
  ASSERT_LT(label->bounds.x1 + kit_text_width(label), 150);
  EXPECT_EQ(kit_layout_check().size(), 0u);
  // A bar drawn after the caption strikes it through; a centreless frame's border beside it does not.
  Views::Frame* bar = kit_frame_view(row, {0, 0, 400, 50}, &kTestPicture);
  issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].cover, bar);
  kit_frame_set_centre(bar, 0);
  EXPECT_EQ(kit_layout_check().size(), 0u);
  kit_view_set_bounds(bar, {0, 0, 400, 18});  // its bottom border through the text's top
  EXPECT_EQ(kit_layout_check().size(), 1u);
  // The same view in a window of its own on top (a dialog) covers by design.
  kit_group_remove(bar);
  kit_group_add(window({0, 0, 400, 300}), bar);
  kit_view_set_bounds(bar, {0, 0, 400, 50});
  EXPECT_EQ(kit_layout_check().size(), 0u);
}

TEST_F(KitLayout, ABitmapCoversATextOnlyWhereItsPixelsShow) {
  // An arrow-like bitmap: 20 x 10, its left half wholly transparent, its right half opaque (kept for the
  // run, as the kit's stored bitmaps are).
  static const std::vector<uint8_t> packed = [] {
    std::vector<uint32_t> pixels(20 * 10);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 20 < 10 ? 0x00FFFFFFu : 0xFF2040C0u;
    return KitResource_Pack(pixels.data(), static_cast<uint32_t>(pixels.size() * 4), 4);
  }();
  static const Resources::Bitmap arrow{20, 10, packed.data(), 0, 20, 10, 0};
  Core::Group* page = window({0, 0, 400, 300});
  Views::Text* label = kit_text_view(page, {10, 10, 200, 40}, &kBookFont, kit_string_c("Input Labels"));
  const int32_t end = label->bounds.x1 + kit_text_width(label);
  ASSERT_LT(end, 190);
  // Its clear half over the text's end, its opaque half past it.
  Views::Image* image = kit_image(page, {end - 10, 15, end + 10, 25}, &arrow);
  EXPECT_EQ(kit_layout_check().size(), 0u);
  // Moved left by its half: the opaque pixels lie over the text.
  kit_view_set_bounds(image, {end - 20, 15, end, 25});
  const std::vector<KitLayoutIssue> issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].kind, kLayoutCovered);
  EXPECT_EQ(issues[0].cover, image);
}

// A focus ring: a 30 x 30 nine-part frame whose opaque pixels are its outer two, the rest of its corners and
// sides clear. Laid round a row of the text's height, its thirds reach over the text's lines, its pixels do not;
// laid through the text, its ring does.
TEST_F(KitLayout, AFrameCoversATextOnlyWhereItsRingsPixelsShow) {
  static const std::vector<uint8_t> packed = [] {
    std::vector<uint32_t> pixels(30 * 30);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t x = i % 30, y = i / 30;
      pixels[i] = x < 2 || y < 2 || x >= 28 || y >= 28 ? 0xFFFFC200u : 0x00000000u;
    }
    return KitResource_Pack(pixels.data(), static_cast<uint32_t>(pixels.size() * 4), 4);
  }();
  static const Resources::Bitmap ring_bitmap{30, 30, packed.data(), 0, 30, 30, 0};
  Core::Group* page = window({0, 0, 400, 300});
  Views::Text* label = kit_text_view(page, {10, 10, 200, 40}, &kBookFont, kit_string_c("English"));
  Views::Frame* ring = kit_frame_view(page, {6, 6, 204, 44}, &ring_bitmap);
  kit_frame_set_centre(ring, 0);
  EXPECT_EQ(described(), std::vector<std::string>{}) << "the ring round the row leaves its text uncovered";
  kit_view_set_bounds(ring, {20, 6, 204, 44});  // its left side through the text's first letter
  const std::vector<KitLayoutIssue> issues = kit_layout_check();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].text, label);
  EXPECT_EQ(issues[0].cover, ring);
}

}  // namespace
