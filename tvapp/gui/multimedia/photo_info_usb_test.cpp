// The photo view's information and grid on a real medium: a FAT32 stick
// made at test time with solid-colour JPEGs (ImageMagick) and Exif photos
// (exiftool on copies of testdata/jpeg), mounted by board control's USB mass
// storage and scanned by the media agent (the data layer's stick fixture,
// ../data/media_usb_testing.h). The photo records and details come from the
// middleware's media entries and the imaging engine behind them; exiftool is
// the oracle of what each file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/data/media_usb_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/photo_info.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::string exif(const fs::path& file, const char* tag) {
  std::string v = run("exiftool -n -s3 -" + std::string(tag) + " '" + file.string() + "'");
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

std::string ascii(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

std::vector<std::string> lines(const Core::String* s) {
  std::vector<std::string> out(1);
  for (char c : ascii(s)) {
    if (c == '\n') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

class PhotosOnAStick : public guidatatest::MediaStick {
 protected:
  // The stick's folder: 13 solid-colour photos c00.jpg .. c12.jpg and the Exif photos x1.jpg, x2.jpg.
  fs::path make_tree() {
    const fs::path tree = dir_ / "photos";
    fs::create_directories(tree);
    for (int i = 0; i < 13; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "c%02d.jpg", i);
      char colour[16];
      std::snprintf(colour, sizeof colour, "#%02X%02X%02X", (i * 19) & 0xFF, (255 - i * 17) & 0xFF, (i * 53) & 0xFF);
      run("convert -size 64x48 'xc:" + std::string(colour) + "' -quality 95 '" + (tree / name).string() + "'");
    }
    const fs::path source = dir_ / "source.jpg";  // exiftool never works on the tree's own file
    fs::copy_file(data("jpeg/Landscape_1.jpg"), source, fs::copy_options::overwrite_existing);
    run("exiftool -q -n -o '" + (tree / "x1.jpg").string() +
        "' -Make=Kova -Model=T1 -ExposureTime=0.004 -FNumber=2.8 -ISO=200 -EXIF:Flash=1 -ExposureMode=0 "
        "-ExposureCompensation=0.7 '-DateTimeOriginal=2021:06:07 00:05:09' '" +
        source.string() + "'");
    run("exiftool -q -n -o '" + (tree / "x2.jpg").string() +
        "' -Make=Kova -ExposureTime=2.5 -EXIF:Flash=65 -ExposureMode=1 -ExposureCompensation=-0.3 "
        "'-DateTimeOriginal=2021:12:31 12:30:00' '" +
        source.string() + "'");
    fs::copy_file(data("jpeg/Portrait_6.jpg"), tree / "x3.jpg", fs::copy_options::overwrite_existing);
    return tree;
  }
  // The id of the photo whose path ends in `name`, -1 for none.
  static int32_t id_of(const std::string& name) {
    for (int32_t id = -1;;) {
      int32_t next = -1;
      if (TMW_GetNextPhoto(id, &next, 0, 0, 0, 0) != 0 || next < 0) return -1;
      DdmPhotoRecord r{};
      if (TMW_GetPhotoInfo(next, &r) == 0 && r.path) {
        const std::string path = r.path;
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) return next;
      }
      id = next;
    }
  }
};

TEST_F(PhotosOnAStick, TheFloaterShowsWhatExiftoolReadsOfEachScannedPhoto) {
  const fs::path tree = make_tree();
  ASSERT_EQ(exif(tree / "x1.jpg", "ExposureTime"), "0.004");
  ASSERT_EQ(exif(tree / "x2.jpg", "ExposureCompensation"), "-0.3");
  ASSERT_EQ(exif(tree / "x3.jpg", "Orientation"), "6");
  const std::string image = stick("photos.img", tree, 40);
  mount_and_scan(image);
  if (HasFatalFailure()) return;
  int32_t count = 0;
  ASSERT_EQ(TMW_GetNumPhotos(&count), 0);
  EXPECT_EQ(count, 16);

  struct Expect {
    const char* file;
    std::vector<std::string> lines;  // lines 1 to 10 of the floater
    const char* time;
  };
  const Expect expected[] = {
      {"x1.jpg",
       {"Date: 6/7/2021", "File: /x1.jpg", "Camera: Kova T1",
        "Dimensions: " + exif(tree / "x1.jpg", "ImageWidth") + " x " + exif(tree / "x1.jpg", "ImageHeight"), "",
        "Exposure: 1/250, f/2.8", "ISO: 200", "Flash: Fired", "Exposure mode: Auto", "Exposure bias: +0.7"},
       "12:05:09 AM"},
      {"x2.jpg",
       {"Date: 12/31/2021", "File: /x2.jpg", "Camera: Kova ", "", "", "Exposure: 2.5",
        "ISO: ", "Flash: Fired, red-eye reduction", "Exposure mode: Manual", "Exposure bias: -0.3"},
       "12:30:00 PM"},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.file);
    const int32_t id = id_of(e.file);
    ASSERT_GE(id, 0);
    auto* f = static_cast<MultiMedia::PhotoInfoFloater*>(kit_new(&MultiMedia::PhotoInfoFloaterClass, nullptr));
    ASSERT_EQ(kit_add_root(f), 0);
    f->SetHeader(kit_string_c("1 of 16\n"));
    f->Fill(id);
    const std::vector<std::string> l = lines(f->Text);
    ASSERT_GE(l.size(), 11u) << ascii(f->Text);
    for (size_t i = 0; i < e.lines.size(); ++i) {
      if (!e.lines[i].empty()) {
        EXPECT_EQ(l[i + 1], e.lines[i]) << "line " << i + 1;
      }
    }
    const long size = std::stol(exif(tree / e.file, "FileSize"));
    EXPECT_EQ(l[5], "Size: " + std::to_string(size / 1024) + " KB");
    EXPECT_EQ(kit_view_width(f), 279);
    EXPECT_EQ(kit_view_height(f), 360);
    auto* info = static_cast<MultiMedia::PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, nullptr));
    ASSERT_EQ(kit_add_root(info), 0);
    info->Load(id);
    EXPECT_EQ(ascii(info->TimeText), e.time);
    kit_remove_root(info);
    kit_remove_root(f);
  }
  auto* turned = static_cast<MultiMedia::PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, nullptr));
  ASSERT_EQ(kit_add_root(turned), 0);
  turned->Load(id_of("x3.jpg"));
  EXPECT_EQ(std::to_string(turned->Width), exif(tree / "x3.jpg", "ImageWidth"));
  EXPECT_GT(turned->Width, turned->Height) << "stored wider than tall";
  EXPECT_EQ(turned->Orientation, 6);
  EXPECT_EQ(turned->Shape, 2) << "turned a quarter: taller than wide";
}

// The stick fixture gives the imaging engine no media window (its renders are refused), so the
// thumbnails themselves are not drawn here: the grid's geometry and the cells' photos are.
TEST_F(PhotosOnAStick, TheGridTellsTheMediaAgentItsGeometryAndFillsItsCellsFromTheScan) {
  const fs::path tree = make_tree();
  const std::string image = stick("grid.img", tree, 40);
  mount_and_scan(image);
  if (HasFatalFailure()) return;
  auto* g = static_cast<PhotoGrid*>(kit_new(&MultiMedia::PhotoGridClass, nullptr));
  ASSERT_EQ(kit_add_root(g), 0);
  kit_set_bounds(g, {240, 0, 960, 540});
  g->SetLayout(0);
  uint32_t v[14] = {};
  ASSERT_EQ(TMW_GetThumbnailGrid(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                                 &v[12], &v[13]),
            0);
  EXPECT_EQ(std::vector<uint32_t>(v, v + 14),
            (std::vector<uint32_t>{3, 4, 240, 0, 0, 0, 36, 42, 38, 42, 136, 136, 34, 24}))
      << "the media agent reads back what the grid told it";
  EXPECT_EQ(g->TotalEntries(), 16);
  testing::internal::CaptureStdout();
  EXPECT_EQ(g->FillGrid(g->FirstEntry(), 1), 0);
  testing::internal::GetCapturedStdout();
  std::vector<int32_t> expected;
  for (int32_t id = -1, next = -1; expected.size() < 12 && TMW_GetNextPhoto(id, &next, 0, 0, 0, 0) == 0; id = next)
    expected.push_back(next);
  std::vector<int32_t> cells;
  for (int32_t i = 0; i < 12; ++i) cells.push_back(g->CellId(i / 4, i % 4));
  EXPECT_EQ(cells, expected) << "the first twelve photos of the scan, row by row";
  kit_remove_root(g);
}

}  // namespace
