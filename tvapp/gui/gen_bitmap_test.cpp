// The port's bitmaps, its error reports and its display plane on the 2D
// layer's board: canvas bitmaps cleared on their surfaces, bitmaps from the
// resource tool's PNG pictures equal to the PNG, refused and corrupted
// resources, indexed bitmaps and palettes, the reports' two forms, and the
// display plane shown on graphics overlay 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_resources.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/gui_testing.h"

namespace {

using guitest::PortBoard;
using guitest::printed;

using GenBitmap = PortBoard;

// This test needs no board, because the reporter uses neither a context nor a surface. Codes 7 and
// 0x1A have no text and take the numeric form; the path with both separators shows that the slash
// wins.
TEST(GenReportError, PrintsTheMessageOrTheCodeWithTheModuleName) {
  struct Case {
    int code;
    const char* path;
    int line;
    const char* want;
  };
  // clang-format off
  const Case cases[] = {
      {1, "/src/native/GE/GenBitmap.c", 12, "\nERROR: Invalid parameter given to function. Module GenBitmap.c at line 12\n"},
      {4, "C:\\kit\\GE\\GenFont.c", 7, "\nERROR: Module not intiialized. Module GenFont.c at line 7\n"},
      {32, "plain.c", 3, "\nERROR: Unsupported color format. Module plain.c at line 3\n"},
      {33, "a/b\\c.c", 9, "\nERROR: Incompatible bitmap format. Module b\\c.c at line 9\n"},
      {7, "x/GraphicsEngine.c", 100, "\nERROR: Error code 0x07 in module GraphicsEngine.c at line 100\n"},
      {0x1A, "noslash", 5, "\nERROR: Error code 0x1A in module noslash at line 5\n"},
      {20, "g.c", 1, "\nERROR: Glyph cache is corrupted. Module g.c at line 1\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    int r = 0;
    const std::string out = printed([&] { r = Gen_ReportError(c.code, c.path, c.line); });
    EXPECT_EQ(out, c.want) << c.code;
    // The reporter hands on the console's answer, which is the number of characters printed.
    EXPECT_EQ(r, static_cast<int>(out.size())) << "what the print answers";
  }
}

TEST_F(GenBitmap, ASizeBelowOneReportsErrorOneAndGivesNone) {
  // A zero in either direction and a negative width are each refused. The line number is left out
  // of the comparison below, so that editing the source file does not break the test.
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 4}}) {
    GenBitmapRecord* b = nullptr;
    const std::string out = printed([&] { b = GenBitmap_Create(w, h, 0); });
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(out.find("\nERROR: Invalid parameter given to function. Module gen_bitmap.cpp at line "),
              std::string::npos)
        << out;
  }
}

// The width 33 is not a multiple of 16, so the surface's rows have to be longer than the picture's
// and the gap cannot be zero by chance.
TEST_F(GenBitmap, ACanvasBitmapIsAClearedSurfaceWithItsRowGap) {
  GenBitmapRecord* b = canvas(33, 7);
  ASSERT_NE(b, nullptr);
  uint32_t pitch = 0;
  ASSERT_EQ(bclGetSurfaceAttribute(b->surface, kBclPitch, &pitch), 0);
  EXPECT_EQ(b->width, 33);
  EXPECT_EQ(b->height, 7);
  EXPECT_EQ(b->rowGap, static_cast<int32_t>(pitch) - 33);
  EXPECT_GT(b->rowGap, 0) << "the 32-bit format's pitch is rounded to 16 pixels";
  EXPECT_EQ(b->format, 0);
  EXPECT_EQ(b->frameWidth, 33);
  EXPECT_EQ(b->frameHeight, 7);
  EXPECT_EQ(b->frameDelay, 0);
  // Drawn, given back, made again over the same memory: cleared each time.
  GraphicsEngine_FillRect(b, nullptr, 0xFF112233, 0, 0, 33, 7, 0);
  // The far corner is read: it is in the last column before the gap and in the last row, so the
  // fill covered the whole picture.
  EXPECT_EQ(at(b, 32, 6), 0xFF112233u);
  GenBitmap_Destroy(b);
  // The bitmap was destroyed by hand just above, so the fixture's list is emptied, or it would
  // hold a pointer that is already freed.
  bitmaps_.clear();
  GenBitmapRecord* again = canvas(33, 7);
  for (const uint32_t p : all(again)) ASSERT_EQ(p, 0u);
}

// The library's shared table holds 64 surfaces for every process; a screen
// of the GUI holds far more bitmaps (a full photo grid about 190), which
// are the GUI's own: private descriptors, drawn and blended as before, and
// the shared table keeps its room for the display and the other processes.
TEST_F(GenBitmap, TheGuisBitmapsArePrivateSoThatAScreenFarBeyondTheSharedTableIsDrawn) {
  std::vector<GenBitmapRecord*> made;
  const std::string out = printed([&] {
    // Each bitmap gets its index as its blue part, 0 to 199, so a copy between two of them can be
    // recognised by its colour.
    for (int i = 0; i < 200; ++i) made.push_back(canvas(12, 6, 0xFF000000u | static_cast<uint32_t>(i)));
  });
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  ASSERT_EQ(made.size(), 200u);
  for (GenBitmapRecord* b : made) {
    ASSERT_NE(b, nullptr);
    // The id itself tells which kind of descriptor the surface has. With all 200 private, none of
    // them takes a slot of the shared table.
    EXPECT_EQ(b->surface & kBclPrivateId, kBclPrivateId) << std::hex << b->surface;
  }
  // Copied and blended at half opacity (through a temporary surface of the engine) among them.
  EXPECT_EQ(GraphicsEngine_CopyBitmap(made[199], nullptr, made[0], 0, 0, 0, 0, 12, 6, 0, 255), 0);
  // Bitmap 199 had blue 0xC7. Black shows that the copy replaced it with the colour of bitmap 0.
  EXPECT_EQ(at(made[199], 11, 5), 0xFF000000u);
  EXPECT_EQ(GraphicsEngine_CopyBitmap(made[198], nullptr, made[1], 0, 0, 0, 0, 12, 6, 1, 128), 0);
  // The blend lays blue 0x01 at half opacity over 0xC6. Only a result strictly between them is
  // asked for, so the engine's rounding is left open.
  const uint32_t blue = at(made[198], 5, 3) & 0xFF;
  EXPECT_GT(blue, 0x01u) << "between the two";
  EXPECT_LT(blue, 0xC6u) << "between the two";
  // The display's surface still gets a slot of the shared table.
  const uint32_t shared = gen_port_create_surface(16, 16, 1);
  ASSERT_NE(shared, 0u);
  EXPECT_EQ(shared & kBclSharedId, kBclSharedId) << std::hex << shared;
  // This surface was made without a bitmap record, so the fixture does not know of it and it is
  // destroyed directly.
  EXPECT_EQ(bclDestroySurface(shared), 0);
}

TEST_F(GenBitmap, WithoutThePortContextNothingIsMadeOrFreed) {
  GenBitmapRecord* b = canvas(8, 8);
  BclContext* context = gen_port_context;
  // The context is only hidden, not destroyed: the bitmap made above still belongs to it.
  gen_port_context = nullptr;
  std::string out = printed([&] { EXPECT_EQ(GenBitmap_Create(8, 8, 0), nullptr); });
  EXPECT_NE(out.find("Module not intiialized. Module gen_bitmap.cpp"), std::string::npos) << out;
  out = printed([&] { GenBitmap_Destroy(b); });
  EXPECT_NE(out.find("Module not intiialized."), std::string::npos) << out;
  // The context has to be back before the end of the test, as the bitmap refused above is still
  // alive and can be destroyed only with a context.
  gen_port_context = context;
  uint32_t width = 0;
  EXPECT_EQ(bclGetSurfaceAttribute(b->surface, kBclWidth, &width), 0) << "the surface stays";
  out = printed([&] { GenBitmap_Destroy(nullptr); });
  EXPECT_NE(out.find("Invalid parameter"), std::string::npos);
}

// The PNG's pixels as the port's words (ImageMagick reads it).
std::vector<uint32_t> png_pixels(const std::string& path, uint32_t* w, uint32_t* h) {
  // Any failing step answers an empty vector, which the caller's check of the pixel count then
  // catches.
  std::string size, rgba;
  if (!graphicstest::run("/usr/bin/identify -format '%w %h' " + path, &size)) return {};
  if (std::sscanf(size.c_str(), "%u %u", w, h) != 2) return {};
  if (!graphicstest::run(graphicstest::convert() + " " + path + " -depth 8 rgba:-", &rgba)) return {};
  std::vector<uint32_t> out(rgba.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(rgba.data() + 4 * i);
    // The tool writes the bytes red, green, blue, alpha, while the port's word has alpha on top:
    // the bytes FF 00 00 FF become 0xFFFF0000.
    out[i] = static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
  }
  return out;
}

TEST_F(GenBitmap, APngTurnedIntoAResourceUnpacksToThePngPixelForPixel) {
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> png = png_pixels(std::string(VYR_GUI_DATA) + "/picture.png", &w, &h);
  ASSERT_EQ(png.size(), 20u * 12u);
  // These two checks are about the picture, not the code: a single colour or a fully opaque
  // picture would let swapped rows or a lost alpha pass unseen. Index 20 * 4 + 3 is column 3 of
  // row 4.
  EXPECT_NE(png[0], png[20 * 4 + 3]) << "the picture has more than one colour";
  EXPECT_EQ(png[20 * 10 + 1] >> 24, 0u) << "and transparent pixels";
  ASSERT_EQ(kTestPicture.width, static_cast<int32_t>(w));
  ASSERT_EQ(kTestPicture.height, static_cast<int32_t>(h));
  EXPECT_LT(KitResource_UnpackedSize(kTestPicture.data), 20u * 12u * 4u + 1);
  GenBitmapRecord* b = keep(GenBitmap_CreateFromResource(&kTestPicture));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->frameWidth, 20);
  EXPECT_EQ(b->frameDelay, 0);
  EXPECT_GT(b->rowGap, 0) << "rows are unpacked at the surface's pitch";
  // The picture's rows lie close together and the surface's have a gap, so equality also shows
  // that the unpacker skipped the gap after each row.
  EXPECT_EQ(all(b), png);
  // The animated form: its frame size and delay come along.
  GenBitmapRecord* frames = keep(GenBitmap_CreateFromResource(&kTestFrames));
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->frameWidth, 10);
  EXPECT_EQ(frames->frameHeight, 6);
  EXPECT_EQ(frames->frameDelay, 40);
  // The frame size only describes how the picture is divided. The bitmap still holds the whole 20
  // x 12 picture.
  EXPECT_EQ(all(frames), png);
}

TEST_F(GenBitmap, ResourcesWithoutSizeOrDataAreRefusedAndAnotherFormatIsReported) {
  // A copy is changed here, so the resource that the other tests use stays as it was generated.
  GenBitmapResource r = kTestPicture;
  std::string out = printed([&] { EXPECT_EQ(GenBitmap_CreateFromResource(nullptr), nullptr); });
  EXPECT_NE(out.find("Invalid parameter"), std::string::npos);
  // One resource has no width and the other no data. Each alone is enough for a refusal.
  for (const auto& bad :
       {GenBitmapResource{0, 12, r.data, 0, 1, 1, 0}, GenBitmapResource{20, 12, nullptr, 0, 1, 1, 0}}) {
    out = printed([&] { EXPECT_EQ(GenBitmap_CreateFromResource(&bad), nullptr); });
    EXPECT_NE(out.find("\nERROR: Resource is corrupted. Module gen_bitmap.cpp"), std::string::npos) << out;
  }
  r.format = 1;
  GenBitmapRecord* b = nullptr;
  out = printed([&] { b = keep(GenBitmap_CreateFromResource(&r)); });
  EXPECT_NE(out.find("\nERROR: Unsupported color format. Module gen_bitmap.cpp"), std::string::npos) << out;
  ASSERT_NE(b, nullptr) << "created all the same";
  EXPECT_EQ(b->format, 1);
  // The pixels are unpacked in spite of the report, so the odd format does not lead to an empty
  // bitmap.
  EXPECT_EQ(at(b, 0, 0), 0xFFFF0000u);
}

TEST_F(GenBitmap, AResourceWhoseDataDoesNotUnpackToItsSizeStaysClear) {
  // The picture's data for a resource one row shorter, and data whose
  // payload ends after 24 bytes.
  GenBitmapResource shorter = kTestPicture;
  // The data still unpacks to 12 rows while the bitmap has room for 11, so the unpacker must
  // refuse it and not write past the surface.
  shorter.height = 11;
  // Bytes 12 to 14 hold the payload's length, lowest byte first. The header and that many bytes
  // are copied, so the change below works on a complete private copy.
  const uint32_t size =
      kKitPackHeader + (kTestPicture.data[12] | kTestPicture.data[13] << 8 | kTestPicture.data[14] << 16);
  std::vector<uint8_t> cut(kTestPicture.data, kTestPicture.data + size);
  // The length is rewritten to 24 while the unpacked size in the header stays, so the data runs
  // out before the picture is full.
  cut[12] = 24, cut[13] = 0, cut[14] = 0, cut[15] = 0;
  GenBitmapResource truncated = kTestPicture;
  truncated.data = cut.data();
  for (const GenBitmapResource* r : {&shorter, &truncated}) {
    GenBitmapRecord* b = nullptr;
    const std::string out = printed([&] { b = keep(GenBitmap_CreateFromResource(r)); });
    ASSERT_NE(b, nullptr);
    EXPECT_NE(out.find("Resource is corrupted."), std::string::npos) << out;
    // A partly unpacked picture would leave some pixels set. All have to be zero, so a failed
    // unpacking shows nothing at all.
    for (const uint32_t p : all(b)) ASSERT_EQ(p, 0u);
  }
}

TEST_F(GenBitmap, IndexedBitmapsAndTheirPalettes) {
  GenIndexedBitmap* b = GenBitmap_CreateIndexed(3, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->rowGap, 0);
  // These offsets pin the layout of the block: 20 bytes of fields, then 256 palette words of 4
  // bytes, so the pixels start at 20 + 1024 = 1044.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b->palette), reinterpret_cast<uint8_t*>(b) + 20);
  EXPECT_EQ(b->pixels, reinterpret_cast<uint8_t*>(b) + 1044);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(b->palette[i], 0u);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(b->pixels[i], 0);
  EXPECT_EQ(GenBitmap_LockIndexed(b), b->pixels);
  GenBitmap_UnlockIndexed(b);
  std::vector<uint32_t> colours(10);
  // No colour is zero, so a copied entry can be told from a cleared one.
  for (uint32_t i = 0; i < 10; ++i) colours[i] = 0xFF000000u | (i + 1);
  // Ten colours from entry 250 would end at 259. Only the six that fit may be copied: the first
  // pixel lies right behind entry 255, and an overrun would show there.
  GenBitmap_SetPalette(b, colours.data(), 250, 10);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(b->palette[i], 0u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(b->palette[250 + i], colours[i]) << "6 copied";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b->pixels[i], 0) << "nothing past the palette";
  // Entry 256 is the first one outside the palette, and the call is ignored.
  GenBitmap_SetPalette(b, colours.data(), 256, 1);
  GenBitmap_SetPalette(b, colours.data(), 0, 2);
  EXPECT_EQ(b->palette[1], colours[1]);
  const std::string out = printed([&] {
    GenBitmap_SetPalette(b, nullptr, 0, 1);
    GenBitmap_SetPalette(nullptr, colours.data(), 0, 1);
    EXPECT_EQ(GenBitmap_LockIndexed(nullptr), nullptr);
    GenBitmap_UnlockIndexed(nullptr);
    EXPECT_EQ(GenBitmap_CreateIndexed(0, 1), nullptr);
  });
  size_t reports = 0;
  // The search goes on one character after each hit, so every report is counted once. Five wrong
  // calls were made above, and each must report exactly once.
  for (size_t at = out.find("Invalid parameter"); at != std::string::npos; at = out.find("Invalid parameter", at + 1))
    ++reports;
  EXPECT_EQ(reports, 5u) << out;
  GenBitmap_DestroyIndexed(b);
}

TEST_F(GenBitmap, TheDisplayPlaneShowsItsSurfaceAndTakesABitmapsRectangle) {
  // The display's own context: the one the fixture made goes first. The
  // mode change's DAC calibration runs without a clock beside it.
  forget_timestamp_timer();
  // `gen_port_context` is cleared together with the context, so that a non-null value after
  // `GenDisplay_Init` can only be the one the display made.
  bclDestroyContext(gen_port_context);
  gen_port_context = nullptr;
  GenDisplayRecord d{};
  int r = -1;
  std::string out;
  // The display's start waits for vertical blanks, so it runs while the board supplies them. A
  // false answer means that it never came to an end.
  ASSERT_TRUE(ovltest::with_vblanks([&] { out = printed([&] { r = GenDisplay_Init(&d, 96, 54, 1); }); })) << "stuck";
  EXPECT_NE(out.find("Incompatible bitmap format."), std::string::npos) << "a non-zero format goes on: " << out;
  EXPECT_EQ(r, 0) << console_.text();
  ASSERT_NE(gen_port_context, nullptr);
  ASSERT_NE(d.surface, 0u);
  EXPECT_EQ(d.width, 96);
  EXPECT_EQ(d.format, 1);
  HWL_HANDLE overlay = nullptr;
  uint32_t already = 0;
  // The overlay is opened a second time, in shared mode, because the display already holds it.
  // This handle is only used to read back what the display has set.
  ASSERT_EQ(HwlOvl_Open(&overlay, context_, HWL_OVL_GR0, HWL_MODE_SHARED, &already), 0);
  uint32_t offset = 0, pitch = 0, video = 0;
  ASSERT_EQ(HwlOvl_GetSrcOffset(overlay, &offset, &pitch), 0);
  ASSERT_EQ(bclGetSurfaceAttribute(d.surface, kBclVideoOffset, &video), 0);
  // The overlay reads from the very memory of the display's surface, so a drawing on that surface
  // reaches the screen without a further copy.
  EXPECT_EQ(offset, video);
  HWL_RECT window{};
  ASSERT_EQ(HwlOvl_GetDstWindow(overlay, &window), 0);
  // The source stays 96 x 54 while the window fills the screen, so the overlay scales the picture
  // by 20 in each direction.
  EXPECT_EQ(window.width, 1920) << "mode 51's active size";
  EXPECT_EQ(window.height, 1080);
  uint16_t sw = 0, sh = 0;
  ASSERT_EQ(HwlOvl_GetSrcWindowSize(overlay, &sw, &sh), 0);
  EXPECT_EQ(sw, 96);
  EXPECT_EQ(sh, 54);
  // A rectangle of a bitmap of the display's size reaches the display surface.
  GenBitmapRecord* b = canvas(96, 54, 0xFF00FF00);
  // The four numbers are left, top, right and bottom, with the last two outside the rectangle. The
  // left edge of -5 has to be cut to 0.
  const int32_t rect[4] = {-5, 10, 40, 20};
  GenDisplay_Update(&d, b, rect);
  // The engine may still be copying, so the surface is waited for before its pixels are read.
  gen_port_wait_surface(d.surface);
  EXPECT_EQ(graphicstest::pixel(d.surface, 0, 10), 0xFF00FF00u);
  EXPECT_EQ(graphicstest::pixel(d.surface, 39, 19), 0xFF00FF00u);
  // Column 40 and row 20 are the first ones outside the rectangle. They have to stay clear
  // although the bitmap is green there too.
  EXPECT_EQ(graphicstest::pixel(d.surface, 40, 19), 0u);
  EXPECT_EQ(graphicstest::pixel(d.surface, 0, 20), 0u);
  // The bitmap must have exactly the display's size. One of 10 x 10 is reported even when no
  // rectangle is given.
  GenBitmapRecord* other = canvas(10, 10);
  out = printed([&] { GenDisplay_Update(&d, other, nullptr); });
  EXPECT_NE(out.find("Incompatible bitmap format."), std::string::npos) << "another size: " << out;
  // The bitmaps go before the display, because `GenDisplay_Done` takes the context away and
  // `GenBitmap_Destroy` refuses to work without one.
  for (GenBitmapRecord* k : bitmaps_) GenBitmap_Destroy(k);
  bitmaps_.clear();
  EXPECT_EQ(GenDisplay_Done(&d), 0);
  EXPECT_EQ(d.surface, 0u);
  EXPECT_EQ(gen_port_context, nullptr);
  HwlOvl_Close(overlay);
}

}  // namespace
