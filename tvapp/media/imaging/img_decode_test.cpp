// The photo decode driver against the oracles: djpeg's accurate-integer
// decode at every scale, the PNG goldens, ImageMagick's turns for the Exif
// orientations; restart intervals and regions; damaged, cut and flipped
// files; refused frames; memory failures, a pulled medium and an abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using namespace imgtest;

// Target and host path of a fixture or variant name ("v:" marks variants).
std::string target_of(const std::string& name) {
  return name.rfind("v:", 0) == 0 ? variant(name.substr(2)) : fixture(name);
}

int probed_orientation(const std::string& target) {
  DdmPhotoRecord r{};
  PhotoDetails d{};
  EXPECT_EQ(probe(target, &r, &d), 0) << target;
  return r.photo_orientation;
}

Decoded decode_photo(const std::string& target, int orientation = 1, const RenderRequest* q = nullptr) {
  DecodeOptions o;
  o.orientation = orientation;
  o.request = q;
  return decode(target, o);
}

// ---- Samples against djpeg -----------------------------------------------------------------

struct ScaleCase {
  const char* name;
  std::vector<int> scales;
  // A natural picture: at 2/8 and 4/8 its error against djpeg's older
  // transforms stays small. Synthetic noise, one-pixel lines and pictures
  // smaller than a block are compared at the other scales only.
  bool natural;
};

const std::vector<int> kAllScales = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const std::vector<int> kSomeScales = {1, 3, 4, 8, 11, 16};

const ScaleCase kScaleCases[] = {
    {"testorig.jpg", kAllScales, true},
    {"testimgint.jpg", kAllScales, true},
    {"jpg-gray.jpg", kAllScales, true},
    {"grayscale_16x24_sampling2x2.jpg", kAllScales, false},
    {"grayscale_large.jpg", kAllScales, false},
    {"grayscale_long.jpg", kSomeScales, false},
    {"grayscale_square.jpg", kAllScales, false},
    {"blank_800x280.jpg", kSomeScales, true},
    {"jpg-size-1x1.jpg", kAllScales, false},
    {"jpg-size-2x2.jpg", kAllScales, false},
    {"jpg-size-3x3.jpg", kAllScales, false},
    {"jpg-size-4x4.jpg", kAllScales, false},
    {"jpg-size-7x7.jpg", kAllScales, true},
    {"jpg-size-8x8.jpg", kAllScales, true},
    {"jpg-size-9x9.jpg", kAllScales, true},
    {"jpg-size-15x15.jpg", kAllScales, true},
    {"jpg-size-16x16.jpg", kAllScales, true},
    {"jpg-size-32x32.jpg", kAllScales, true},
    {"jpg-size-33x33.jpg", kAllScales, true},
    {"restarts.jpg", kAllScales, true},
    {"extraneous-data.jpg", kAllScales, true},
    {"4838ece0d3900220d33528ee027289bc.jpg", kAllScales, true},
    {"multiple-0xff-before-eoi.jpg", kSomeScales, true},
    // A scanner's photo whose restart intervals carry bytes djpeg calls
    // extraneous: the whole picture still decodes as djpeg decodes it.
    {"extraneous-bytes-after-sos.jpg", {1, 6}, true},
    {"v:s420.jpg", kAllScales, true},
    {"v:s422.jpg", kAllScales, true},
    {"v:s440.jpg", kAllScales, true},
    {"v:s444.jpg", kAllScales, true},
    {"v:grey.jpg", kAllScales, true},
    {"v:optimized.jpg", kSomeScales, true},
    {"v:crop.jpg", kAllScales, true},
    {"v:r1.jpg", kSomeScales, true},
    {"v:thumb.jpg", kSomeScales, true},
    {"v:mjpeg_clean.jpg", {1, 3, 8, 13}, true},
    {"v:q16.jpg", kSomeScales, false},
};

// Every luma plane (and every grey picture) equals djpeg's accurate-integer
// decode at scales 1, 3, 5..16 over the picture's size (djpeg rounds the
// size up); at 2 and 4 djpeg uses older reduced transforms, so only the
// error is bounded there.
TEST(ImagingDecode, LumaEqualsDjpegAtEveryScale) {
  for (const ScaleCase& sc : kScaleCases) {
    std::string target = target_of(sc.name);
    for (int n : sc.scales) {
      SCOPED_TRACE(std::string(sc.name) + " at " + std::to_string(n) + "/8");
      Decoded d = decode_at_scale(target, n);
      // A picture that rounds below a pixel pair at this scale is decoded
      // too, as djpeg decodes it.
      ASSERT_EQ(d.status, 0);
      ASSERT_TRUE(d.guards_intact);
      Image ref = djpeg(host_path(target), d.scale, true);
      ASSERT_GE(ref.width, static_cast<int>(d.width));
      ASSERT_GE(ref.height, static_cast<int>(d.height));
      Image y = d.y();
      if (d.scale == 2 || d.scale == 4) {
        if (sc.natural) {
          EXPECT_GE(psnr(y, ref, y.width, y.height), 30.0);
        }
      } else {
        EXPECT_EQ(count_differences(y, ref, y.width, y.height), 0);
      }
    }
  }
}

// Every picture of the fixture folder, a file added there later too,
// decodes at 1/8 and 8/8 to djpeg's accurate-integer luma. A picture
// smaller than a block reaches 2/8 or 4/8 for a one-pixel target: there it
// is decoded at djpeg's size, but djpeg's older reduced transforms are no
// oracle for its samples (a tiny picture's sharp edges differ by up to 9).
TEST(ImagingDecode, EveryPictureOfTheFolderEqualsDjpeg) {
  const std::vector<std::string> names = jpeg_files(data_dir());
  ASSERT_GE(names.size(), 30u);
  for (const std::string& name : names) {
    const std::string target = fixture(name);
    for (int n : {1, 8}) {
      SCOPED_TRACE(name + " at " + std::to_string(n) + "/8");
      Decoded d = decode_at_scale(target, n);
      ASSERT_EQ(d.status, 0);
      ASSERT_TRUE(d.guards_intact);
      Image ref = djpeg(host_path(target), d.scale, true);
      ASSERT_GE(ref.width, static_cast<int>(d.width));
      ASSERT_GE(ref.height, static_cast<int>(d.height));
      Image y = d.y();
      if (d.scale != 2 && d.scale != 4) {
        EXPECT_EQ(count_differences(y, ref, y.width, y.height), 0);
      }
    }
  }
}

// The smallest pictures, 1 x 1 and 5 x 5 (one partial MCU), give a picture
// for every thumbnail target from one pixel to twice their size, so at
// every scale the target can ask for: at least one pixel, its luma
// djpeg's (within 1 at 2/8 and 4/8, where djpeg has older reduced
// transforms), its colour djpeg's within the rounding of the 4:2:2 output.
TEST(ImagingDecode, TinyPicturesGiveAPictureAtEveryScaleEqualToDjpeg) {
  for (const char* name : {"jpg-size-1x1.jpg", "v:s5x5.jpg"}) {
    const std::string target = target_of(name);
    int w = 0, h = 0;
    frame_size(target, &w, &h);
    ASSERT_EQ(w, h) << name;
    std::vector<int> scales;
    for (uint32_t t = 1; t <= 2u * static_cast<uint32_t>(w); ++t) {
      SCOPED_TRACE(std::string(name) + " into " + std::to_string(t) + "x" + std::to_string(t));
      DecodeOptions o;
      o.kind = kImageViewThumbnail;
      o.view_width = o.view_height = t;
      const Decoded d = decode(target, o);
      ASSERT_EQ(d.status, 0);
      EXPECT_TRUE(d.guards_intact);
      EXPECT_EQ(d.scale, std::min<int>(16, static_cast<int>(8 * t) / w));
      const int size = std::max(1, muldiv_round(w, d.scale, 8));
      EXPECT_EQ(d.width, static_cast<uint32_t>(size > 1 ? size & ~1 : size));
      EXPECT_EQ(d.height, static_cast<uint32_t>(size));
      const Image ref = djpeg(host_path(target), d.scale, true);
      ASSERT_GE(ref.width, static_cast<int>(d.width));
      ASSERT_GE(ref.height, static_cast<int>(d.height));
      const Image y = d.y();
      EXPECT_EQ(count_differences(y, ref, y.width, y.height, d.scale == 2 || d.scale == 4 ? 1 : 0), 0);
      const Image rgb = djpeg(host_path(target), d.scale, false);
      EXPECT_EQ(count_differences(d.rgb(), rgb, y.width, y.height, 3), 0);
      scales.push_back(d.scale);
    }
    EXPECT_EQ(scales.back(), 16) << name;
  }
}

// Photos at 8/8: grey goldens equal (the 2x2-sampled one within 1), colour
// goldens and djpeg's RGB close.
TEST(ImagingDecode, GoldensAtFullSize) {
  struct Golden {
    const char* name;
    bool grey;
    int tolerance;  // grey: largest difference allowed
  };
  // clang-format off
  const Golden goldens[] = {
      {"jpg-gray", true, 0},          {"grayscale_large", true, 0},   {"grayscale_long", true, 0},
      {"grayscale_square", true, 0},  {"blank_800x280", true, 0},     {"grayscale_16x24_sampling2x2", true, 1},
      {"jpg-size-15x15", false, 0},   {"jpg-size-16x16", false, 0},   {"jpg-size-32x32", false, 0},
      {"jpg-size-33x33", false, 0},   {"restarts", false, 0},         {"extraneous-data", false, 0},
  };
  // clang-format on
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    Decoded d = decode_photo(fixture(std::string(g.name) + ".jpg"));
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.scale, 8);
    ASSERT_TRUE(d.guards_intact);
    Image ref = png(data_dir() + "/" + g.name + ".png", g.grey);
    ASSERT_EQ(ref.width, static_cast<int>(d.width));
    ASSERT_EQ(ref.height, static_cast<int>(d.height));
    if (g.grey) {
      EXPECT_EQ(count_differences(d.y(), ref, ref.width, ref.height, g.tolerance), 0);
    } else {
      EXPECT_GE(psnr(d.rgb(), ref, ref.width, ref.height), 28.0);
    }
  }
}

TEST(ImagingDecode, RgbCloseToDjpegOnPhotos) {
  const char* photos[] = {"testorig.jpg",  "testimgint.jpg",    "multiple-0xff-before-eoi.jpg",
                          "v:s420.jpg",    "v:s422.jpg",        "v:s440.jpg",
                          "v:s444.jpg",    "v:mjpeg_clean.jpg", "Landscape_1.jpg",
                          "Portrait_1.jpg"};
  for (const char* name : photos) {
    SCOPED_TRACE(name);
    std::string target = target_of(name);
    Decoded d = decode_photo(target);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.scale, 8);
    Image ref = djpeg(host_path(target), 8, false);
    ASSERT_EQ(ref.width, static_cast<int>(d.width));
    EXPECT_GE(psnr(d.rgb(), ref, ref.width, ref.height), 36.0);
  }
}

// Each orientation of the two photos comes out upright: its luma is djpeg's
// turned by ImageMagick as the orientation says, and every one shows the same
// scene as the photo stored upright. At 6/8 and 3/8 the two pictures have
// whole sizes.
TEST(ImagingDecode, OrientationsComeOutUpright) {
  const std::pair<const char*, int> photos[] = {{"Landscape_", 6}, {"Portrait_", 3}};
  for (const auto& [base, scale] : photos) {
    Image upright;
    for (int k = 0; k <= 8; ++k) {
      std::string name = base + std::to_string(k) + ".jpg";
      SCOPED_TRACE(name);
      std::string target = fixture(name);
      int o = probed_orientation(target);
      EXPECT_EQ(o, k == 0 ? 1 : k);
      Decoded d = decode_at_scale(target, scale, o);
      ASSERT_EQ(d.status, 0);
      ASSERT_EQ(d.scale, scale);
      ASSERT_TRUE(d.guards_intact);
      Image ref = magick(djpeg(host_path(target), scale, true), upright_operation(o));
      ASSERT_EQ(ref.width, static_cast<int>(d.width));
      ASSERT_EQ(ref.height, static_cast<int>(d.height));
      Image y = d.y();
      EXPECT_EQ(count_differences(y, ref, ref.width, ref.height), 0);
      if (k == 1) upright = y;
      if (k > 1) {
        ASSERT_EQ(upright.width, y.width);
        EXPECT_GE(psnr(y, upright, y.width, y.height), 25.0);  // a wrong turn gives about 12
      }
    }
  }
}

// ---- Restarts and regions ----------------------------------------------------------------------

TEST(ImagingDecode, RestartFilesEqualTheirTwins) {
  // clang-format off
  const std::pair<const char*, const char*> twins[] = {
      {"v:r1.jpg", "v:s420.jpg"},  {"v:r2.jpg", "v:s420.jpg"}, {"v:r3b.jpg", "v:s420.jpg"},
      {"v:w4r3b.jpg", "v:w4.jpg"}, {"restarts.jpg", "v:restarts_none.jpg"}};
  // clang-format on
  for (const auto& [with, without] : twins) {
    SCOPED_TRACE(with);
    Decoded a = decode_photo(target_of(with)), b = decode_photo(target_of(without));
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.picture == b.picture);
  }
}

// A region below the top decodes to the same samples as the whole picture;
// whole restart intervals above it are passed by marker scan; an interval
// that is no whole number of MCU rows cannot be scanned.
TEST(ImagingDecode, RegionsBelowTheTop) {
  struct RegionCase {
    const char* name;
    int top;
    int status;
  };
  // clang-format off
  const RegionCase cases[] = {
      {"v:s420.jpg", 40, 0},  {"v:r1.jpg", 5, 0},    {"v:r1.jpg", 48, 0},  {"v:r1.jpg", 70, 0},
      {"v:r2.jpg", 16, 0},    {"v:r2.jpg", 56, 0},   {"v:r2.jpg", 100, 0}, {"v:r3b.jpg", 8, 0},
      {"v:r3b.jpg", 16, IMG_CORRUPT_IMAGE},          {"v:w4r3b.jpg", 20, IMG_CORRUPT_IMAGE},
  };
  // clang-format on
  for (const RegionCase& rc : cases) {
    SCOPED_TRACE(std::string(rc.name) + " from row " + std::to_string(rc.top));
    Decoded whole = decode_photo(target_of(rc.name));
    ASSERT_EQ(whole.status, 0);
    RenderRequest q{0, 0, 0, rc.top, 0, 0, 0};
    Decoded region = decode_photo(target_of(rc.name), 1, &q);
    ASSERT_EQ(region.status, rc.status);
    EXPECT_TRUE(region.guards_intact);
    if (rc.status != 0) continue;
    ASSERT_EQ(region.height, whole.height - static_cast<uint32_t>(rc.top));
    ASSERT_EQ(region.width, whole.width);
    for (uint32_t y = 0; y < region.height; ++y) {
      const uint8_t* a = &region.picture[2 * y * region.stride];
      const uint8_t* b = &whole.picture[2 * (y + static_cast<uint32_t>(rc.top)) * whole.stride];
      ASSERT_EQ(std::memcmp(a, b, 2 * region.width), 0) << "row " << y;
    }
  }
}

// The marker scan itself: how many rows it passes for an interval of one
// and of two MCU rows.
TEST(ImagingDecode, RestartSeekSkipsWholeIntervals) {
  struct SeekCase {
    const char* name;
    uint16_t rows_above;
    uint16_t skipped;
    uint8_t next_index;
  };
  // clang-format off
  const SeekCase cases[] = {{"r1.jpg", 3, 3, 3}, {"r1.jpg", 9, 9, 1}, {"r2.jpg", 3, 2, 1},
                            {"r2.jpg", 1, 0, 0}, {"r2.jpg", 8, 8, 4}};
  // clang-format on
  for (const SeekCase& sc : cases) {
    SCOPED_TRACE(std::string(sc.name) + " " + std::to_string(sc.rows_above));
    FileReader* reader = nullptr;
    ASSERT_EQ(reader_create(kReaderPlain, -1, &reader), 0);
    ASSERT_EQ(reader_open(variant(sc.name).c_str(), reader, 0), 0);
    JpegDecoder c;
    ASSERT_EQ(jpeg_open(&c, reader, 0), 0);
    ASSERT_EQ(decode_read_header(&c), 0);
    c.mcus_per_row = 15;
    c.rows_above = sc.rows_above;
    ASSERT_EQ(jpeg_start_bits(&c), 0);
    uint16_t skipped = 99;
    EXPECT_EQ(jpeg_seek_restart_rows(&c, &skipped), 0);
    EXPECT_EQ(skipped, sc.skipped);
    EXPECT_EQ(c.expected_rst, sc.next_index);
    jpeg_close(&c);
    reader_destroy(reader);
  }
}

// ---- Scale, size and the picture's bounds ------------------------------------------------------

std::string crafted(const std::string& name, const CraftedImage& image,
                    void (*fill)(int, long, int16_t*, void*) = nullptr, void* ctx = nullptr) {
  write_file(variants_dir() + "/" + name, craft_jpeg(image, fill, ctx));
  return variant(name);
}

// Blocks whose mean and one horizontal and one vertical detail vary over the
// picture, so that a picture turned the wrong way cannot match.
void textured(int, long block, int16_t* zz, void*) {
  zz[0] = static_cast<int16_t>((block * 37) % 200 - 100);
  zz[1] = static_cast<int16_t>((block % 7) * 9 - 27);
  zz[2] = static_cast<int16_t>((block % 5) * 11 - 22);
}

// A 4000 x 3000 photo for a 960 x 540 window starts at 2/8 and settles at
// 3/8, because 4/8 would need 6,144,000 bytes; turned, it is 1125 x 1500.
TEST(ImagingDecode, PhotoScaleFitsTheSlot) {
  std::string big = crafted("big.jpg", CraftedImage{4000, 3000, {0x11}, 0, 1});
  for (int o : {1, 6}) {
    SCOPED_TRACE(o);
    DecodeOptions opt;
    opt.view_width = 960;
    opt.view_height = 540;
    opt.orientation = o;
    Decoded d = decode(big, opt);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.scale, 3);
    EXPECT_EQ(d.width, o == 1 ? 1500u : 1125u);
    EXPECT_EQ(d.height, o == 1 ? 1125u : 1500u);
    EXPECT_EQ(d.stride, o == 1 ? 1536u : 1152u);
    EXPECT_TRUE(d.guards_intact);
  }
}

// A picture that fits no slot even at 1/8 is refused and nothing is written.
TEST(ImagingDecode, TooBigAtOneEighthWritesNothing) {
  FileReader* reader = nullptr;
  ASSERT_EQ(reader_create(kReaderPlain, -1, &reader), 0);
  ASSERT_EQ(reader_open(fixture("damaged/max_size.jpg").c_str(), reader, 0), 0);
  JpegDecoder c;
  ASSERT_EQ(jpeg_open(&c, reader, 0), 0);
  ASSERT_EQ(decode_read_header(&c), 0);
  GuardedBuffer slot(kPhotoSlotBytes);
  ImageView view{kImageViewPhoto, 1, slot.data(), 1920, 1080, 0};
  DdmPhotoRecord r{};
  r.photo_orientation = 1;
  r.view = &view;
  EXPECT_EQ(jpeg_decode_image(&c, nullptr, 1, &r), IMG_IMAGE_TOO_BIG);
  EXPECT_TRUE(slot.guards_intact());
  EXPECT_EQ(view.buffer, slot.data());
  bool untouched = true;
  for (size_t i = 0; i < slot.size() && untouched; ++i) untouched = slot.data()[i] == 0x80;
  EXPECT_TRUE(untouched);
  jpeg_close(&c);
  reader_destroy(reader);
}

// Thumbnails: a 160 x 120 target takes a 160 x 120 picture at 8/8 and an
// 80 x 60 one at 16/8; a target below an eighth of the picture is refused.
TEST(ImagingDecode, ThumbnailScale) {
  std::string small = crafted("t80.jpg", CraftedImage{80, 60, {0x22, 0x11, 0x11}, 0, 1}, textured);
  struct ThumbCase {
    std::string target;
    uint32_t w, h;
    int status, scale;
    uint32_t out_w, out_h;
  };
  const ThumbCase cases[] = {{variant("thumb.jpg"), 160, 120, 0, 8, 160, 120},
                             {small, 160, 120, 0, 16, 160, 120},
                             {variant("thumb.jpg"), 10, 10, IMG_PARAM_OUT_OF_RANGE, 0, 0, 0},
                             {fixture("jpg-size-15x15.jpg"), 160, 120, 0, 16, 30, 30}};
  for (const ThumbCase& tc : cases) {
    SCOPED_TRACE(tc.target + " into " + std::to_string(tc.w) + "x" + std::to_string(tc.h));
    DecodeOptions o;
    o.kind = kImageViewThumbnail;
    o.view_width = tc.w;
    o.view_height = tc.h;
    Decoded d = decode(tc.target, o);
    EXPECT_EQ(d.status, tc.status);
    EXPECT_EQ(d.scale, tc.scale);
    EXPECT_TRUE(d.guards_intact);
    if (tc.status == 0) {
      EXPECT_EQ(d.width, tc.out_w);
      EXPECT_EQ(d.height, tc.out_h);
    }
  }
}

// The MCUs of a picture whose size at the scale is not whole give one
// sample and one row more than the rounded picture holds; in every
// orientation the picture is exactly djpeg's, cut to its size and turned,
// and nothing is written around it. Small pictures (stride 128) keep the
// grey fill of their row ends inside the slot.
TEST(ImagingDecode, WritesStayInsideThePicture) {
  std::string odd = crafted("odd.jpg", CraftedImage{2101, 1501, {0x11}, 0, 1}, textured);
  Image ref = djpeg(host_path(odd), 7, true);
  ASSERT_EQ(ref.width, 1839);  // djpeg rounds up
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    DecodeOptions opt;
    opt.orientation = o;
    Decoded d = decode(odd, opt);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.scale, 7);
    EXPECT_TRUE(d.guards_intact);
    bool turned = o >= 5;
    EXPECT_EQ(d.width, turned ? 1313u : 1838u);
    Image want = magick(crop(ref, 1838, 1313), upright_operation(o));
    EXPECT_EQ(count_differences(d.y(), want, want.width, want.height), 0);
  }
  // The source is the frame: a record that says another size changes nothing.
  for (uint32_t kind : {kImageViewPhoto, kImageViewThumbnail}) {
    SCOPED_TRACE(kind);
    DecodeOptions opt;
    opt.kind = kind;
    opt.view_width = 300;
    opt.view_height = 200;
    Decoded plain = decode(fixture("testorig.jpg"), opt);
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{50, 40}, {4000, 3000}}) {
      opt.record_width = w;
      opt.record_height = h;
      Decoded d = decode(fixture("testorig.jpg"), opt);
      EXPECT_EQ(d.status, 0);
      EXPECT_TRUE(d.guards_intact);
      EXPECT_EQ(d.width, plain.width);
      EXPECT_TRUE(d.picture == plain.picture);
    }
  }
  for (const char* name : {"jpg-size-1x1.jpg", "jpg-size-16x16.jpg", "grayscale_long.jpg"}) {
    for (int o : {1, 3, 6, 7}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(o));
      DecodeOptions opt;
      opt.orientation = o;
      Decoded d = decode(fixture(name), opt);
      EXPECT_EQ(d.status, 0);
      EXPECT_TRUE(d.guards_intact);
    }
  }
}

// Coefficients that overflow the transforms' 32-bit sums give wrong samples,
// never undefined behaviour, at every scale and in every sampling.
TEST(ImagingDecode, OverflowingCoefficientsWrap) {
  auto extreme = [](int, long block, int16_t* zz, void*) {
    for (int k = 0; k < 64; ++k) zz[k] = static_cast<int16_t>(((k + block) & 1) ? 128 : -128);
  };
  for (const std::vector<uint8_t>& sampling :
       {std::vector<uint8_t>{0x11}, {0x22, 0x11, 0x11}, {0x21, 0x11, 0x11}, {0x12, 0x11, 0x11}, {0x11, 0x11, 0x11}}) {
    std::string target = crafted("extreme.jpg", CraftedImage{48, 40, sampling, 0, 255}, extreme);
    for (int n = 1; n <= 16; ++n) {
      SCOPED_TRACE(std::to_string(sampling[0]) + " at " + std::to_string(n));
      Decoded d = decode_at_scale(target, n);
      EXPECT_EQ(d.status, 0);
      EXPECT_TRUE(d.guards_intact);
    }
  }
}

}  // namespace
