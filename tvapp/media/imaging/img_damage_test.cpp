// The decoder on damaged, cut and flipped files and refused frames, under
// memory failures, a pulled medium, an abort and MP3 playback: every path
// ends with a status, inside its buffers, with nothing left allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvapp/media/imaging/img_media_testing.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using namespace imgtest;

std::string target_of(const std::string& name) {
  return name.rfind("v:", 0) == 0 ? variant(name.substr(2)) : fixture(name);
}

Decoded decode_photo(const std::string& target) { return decode(target, DecodeOptions{}); }

// ---- Damaged and refused files ---------------------------------------------------------------

struct Expected {
  const char* name;
  int probe;
  int decode;  // -1: any status
};

// What the data folder's README says each file gives; files added later are
// walked too, with any status.
const Expected kExpected[] = {
    {"empty.jpg", IMG_FILE_READ_FAILED, IMG_FILE_READ_FAILED},
    {"missing-frame-image-1410.jpg", IMG_CORRUPT_IMAGE, IMG_CORRUPT_IMAGE},
    {"missing-sof.jpg", IMG_FILE_READ_FAILED, IMG_FILE_READ_FAILED},
    {"missing-sos.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"null_height.jpg", IMG_CORRUPT_IMAGE, IMG_CORRUPT_IMAGE},
    {"invalid-dimensions.jpg", IMG_CORRUPT_IMAGE, IMG_CORRUPT_IMAGE},
    {"max_size.jpg", IMG_IMAGE_TOO_BIG, IMG_IMAGE_TOO_BIG},
    {"dc-predictor-overflow.jpg", 0, -1},
    {"derive-huffman-codes-overflow.jpg", 0, IMG_CORRUPT_IMAGE},  // the probe reads no tables
    {"jpg-size-6x6.jpg", IMG_CORRUPT_IMAGE, IMG_CORRUPT_IMAGE},
    {"21a84b8472f6d18f5bb5c0026e97cfaa.jpg", IMG_CORRUPT_IMAGE, IMG_CORRUPT_IMAGE},
    {"897b8b6d8feb466aa6cad5f512c3fce2.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"c52ffdd6a0346c4d09271f8ccbdfd5a3.jpg", 0, IMG_CORRUPT_IMAGE},
    {"fddcfc778ada60229380c2493fc4c243.jpg", IMG_CORRUPT_IMAGE, IMG_CORRUPT_IMAGE},
    {"40bb78b1ac031125a6d8466b374962a8.jpg", 0, IMG_CORRUPT_IMAGE},
    {"96b3e939852157613fa2e48d58fe35fe.jpg", 0, -1},
    {"8a9cc8eeed66aeb423a91c44111d9450.jpg", 0, -1},
    {"jpg-progressive.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"testimgari.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"monkey12.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"16bit-qtables.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"jpg-cmyk-1.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"865db3dd2d380626f16b6f9dc6d62dba.jpg", IMG_UNSUPPORTED_FORMAT, IMG_UNSUPPORTED_FORMAT},
    {"mjpeg.jpg", 0, IMG_CORRUPT_IMAGE},
};

const Expected* expected_for(const std::string& name) {
  for (const Expected& e : kExpected)
    if (name == e.name) return &e;
  return nullptr;
}

// Decodes a file as a photo and as a thumbnail and probes it, with the
// counting memory manager: every path ends with a status, inside its
// buffers, with nothing left allocated.
struct Outcome {
  int probe = -1;
  int photo = -1;
  int thumbnail = -1;
};

Outcome exercise(const std::string& target) {
  Outcome out;
  mem_shutdown();
  mem_init(kMemCounting);
  testing::internal::CaptureStdout();  // the counting manager's log
  DdmPhotoRecord r{};
  PhotoDetails details{};
  out.probe = probe(target, &r, &details);
  Decoded photo = decode_photo(target);
  out.photo = photo.result();
  DecodeOptions o;
  o.kind = kImageViewThumbnail;
  o.view_width = 160;
  o.view_height = 120;
  Decoded thumb = decode(target, o);
  out.thumbnail = thumb.result();
  testing::internal::GetCapturedStdout();
  MemCounters m = mem_counters();
  EXPECT_EQ(m.in_use, 0) << target;
  EXPECT_EQ(m.allocations, m.releases) << target;
  EXPECT_TRUE(photo.guards_intact) << target;
  EXPECT_TRUE(thumb.guards_intact) << target;
  mem_shutdown();
  mem_init(kMemPlain);
  return out;
}

TEST(ImagingDamage, DamagedAndRefusedFilesGiveStatuses) {
  for (const char* folder : {"damaged", "refused"}) {
    for (const std::string& name : jpeg_files(data_dir() + "/" + folder)) {
      SCOPED_TRACE(name);
      Outcome got = exercise(fixture(std::string(folder) + "/" + name));
      if (const Expected* e = expected_for(name)) {
        EXPECT_EQ(got.probe, e->probe);
        if (e->decode >= 0) {
          EXPECT_EQ(got.photo, e->decode);
        }
      }
      if (std::string(folder) == "refused") {
        EXPECT_NE(got.photo, 0);
      }
    }
  }
}

TEST(ImagingDamage, RefusedFramesAreUnsupported) {
  for (const char* name : {"v:q1.jpg", "v:progressive.jpg", "v:arithmetic.jpg"}) {
    SCOPED_TRACE(name);
    Outcome got = exercise(target_of(name));
    EXPECT_EQ(got.probe, IMG_UNSUPPORTED_FORMAT);
    EXPECT_EQ(got.photo, IMG_UNSUPPORTED_FORMAT);
  }
}

// Cuts of good files at many lengths, and single-bit flips, all end with a
// status inside their buffers.
TEST(ImagingDamage, CutsAndBitFlipsGiveStatuses) {
  const char* sources[] = {"testorig.jpg", "restarts.jpg", "grayscale_square.jpg", "v:r2.jpg", "v:s422.jpg"};
  std::string scratch = variants_dir() + "/damage.jpg";
  for (const char* name : sources) {
    std::vector<uint8_t> bytes = read_file(host_path(target_of(name)));
    ASSERT_FALSE(bytes.empty());
    size_t step = bytes.size() / 40 + 1;
    for (size_t n = 0; n < bytes.size(); n += step) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(n));
      write_file(scratch, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
      Outcome got = exercise(variant("damage.jpg"));
      if (n < 2) {
        EXPECT_NE(got.probe, 0);
      }
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1103515245u + 12345u;
      size_t bit = (seed >> 8) % (bytes.size() * 8);
      std::vector<uint8_t> flipped = bytes;
      flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      SCOPED_TRACE(std::string(name) + " flip at bit " + std::to_string(bit));
      write_file(scratch, flipped);
      exercise(variant("damage.jpg"));
    }
  }
}

// ---- Memory, medium, abort ----------------------------------------------------------------------

// Every allocation of a decode and of a probe fails in turn: the decode ends
// with "Out of memory" and frees all it took.
TEST(ImagingDamage, EveryAllocationCanFail) {
  for (const char* name : {"testorig.jpg", "extraneous-bytes-after-sos.jpg"}) {
    SCOPED_TRACE(name);
    std::string target = fixture(name);
    bool probe_only = std::string(name) != "testorig.jpg";
    auto run_once = [&]() {
      testing::internal::CaptureStdout();  // the counting manager's log
      int st;
      if (probe_only) {
        DdmPhotoRecord r{};
        PhotoDetails d{};
        st = probe(target, &r, &d);
      } else {
        DecodeOptions o;
        o.kind = kImageViewThumbnail;
        o.view_width = 100;
        o.view_height = 100;
        st = decode(target, o).result();
      }
      testing::internal::GetCapturedStdout();
      return st;
    };
    mem_shutdown();
    mem_init(kMemCounting);
    ASSERT_EQ(run_once(), 0);
    int32_t allocations = mem_counters().sequence;
    ASSERT_GT(allocations, 2);
    for (int32_t k = 1; k <= allocations; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k));
      mem_shutdown();
      mem_init(kMemCounting);
      mem_set_fail_at(k);
      int st = run_once();
      EXPECT_EQ(st, IMG_OUT_OF_MEMORY);
      EXPECT_EQ(mem_counters().in_use, 0);
    }
    mem_shutdown();
    mem_init(kMemPlain);
  }
}

// A medium pulled while a decode reads it ends the decode with "FileRead
// failed" before the file is touched again.
TEST(ImagingDamage, PulledMediumEndsTheDecode) {
  constexpr int32_t kMedium = 7;
  struct Hook {
    int (*read)(FileReader*, uint32_t, void*, uint32_t*);
    JpegDecoder* c;
  };
  static Hook hook;
  DecodeOptions o;
  o.media_type = kReaderRemovable;
  o.medium_id = kMedium;
  o.before_decode = [](JpegDecoder* c, FileReader* r, void*) {
    hook = Hook{r->read, c};
    r->read = [](FileReader* reader, uint32_t count, void* buffer, uint32_t* got) {
      if (hook.c->rows_done >= 2) media_test_set_present(kMedium, false);
      return hook.read(reader, count, buffer, got);
    };
  };
  Decoded d = decode(fixture("Landscape_1.jpg"), o);
  media_test_reset_present();
  EXPECT_EQ(d.status, IMG_FILE_READ_FAILED);
  EXPECT_EQ(d.rows_done, 2);
  EXPECT_TRUE(d.guards_intact);

  // Pulled before the open: the open itself works on the host, every access fails.
  FileReader* reader = nullptr;
  ASSERT_EQ(reader_create(kReaderRemovable, kMedium, &reader), 0);
  ASSERT_EQ(reader_open(fixture("testorig.jpg").c_str(), reader, 0), 0);
  media_test_set_present(kMedium, false);
  uint8_t buf[16];
  uint32_t got = 99;
  int32_t where = 0;
  EXPECT_EQ(reader->read(reader, sizeof buf, buf, &got), IMG_FILE_READ_FAILED);
  EXPECT_EQ(reader->seek_to(reader, 0), IMG_RUNTIME_ERROR);
  EXPECT_EQ(reader->tell(reader, &where), IMG_RUNTIME_ERROR);
  media_test_set_present(kMedium, true);
  EXPECT_EQ(reader->read(reader, sizeof buf, buf, &got), 0);
  EXPECT_EQ(got, sizeof buf);
  reader_destroy(reader);
}

// An abort requested while row 3 is being decoded stops the decode before
// row 4.
TEST(ImagingDamage, AbortInRowThreeStopsBeforeRowFour) {
  struct Hook {
    int (*read)(FileReader*, uint32_t, void*, uint32_t*);
    JpegDecoder* c;
  };
  static Hook hook;
  DecodeOptions o;
  o.before_decode = [](JpegDecoder* c, FileReader* r, void*) {
    hook = Hook{r->read, c};
    r->read = [](FileReader* reader, uint32_t count, void* buffer, uint32_t* got) {
      if (hook.c->rows_done == 2) jpeg_set_state_bits(hook.c, kJpegStateAbort);
      return hook.read(reader, count, buffer, got);
    };
  };
  Decoded d = decode(fixture("Landscape_1.jpg"), o);
  EXPECT_EQ(d.status, IMG_DECODER_INTERRUPTED);
  EXPECT_EQ(d.rows_done, 3);
  EXPECT_EQ(d.total_rows, 75);
}

// While MP3 playback runs the decode pauses every fifth MCU row.
TEST(ImagingDamage, PausesWhileMp3Plays) {
  static int pauses;
  pauses = 0;
  img_host_set_sleeper([](uint32_t us) {
    EXPECT_EQ(us, 100000u);
    ++pauses;
  });
  img_set_mp3_playing(1);
  Decoded d = decode_photo(fixture("grayscale_16x24_sampling2x2.jpg"));  // 3 rows
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(pauses, 0);
  std::vector<uint8_t> twelve_rows = craft_jpeg(CraftedImage{32, 96, {0x11}, 0, 1});
  write_file(variants_dir() + "/rows12.jpg", twelve_rows);
  d = decode_photo(variant("rows12.jpg"));
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(pauses, 2);
  img_set_mp3_playing(0);
  img_host_set_sleeper(nullptr);
}

// A DC table whose second 2-bit code is a symbol that is no category (above
// 11, or with a run): a block coded with it is refused, one coded with the
// first (category 0) decodes.
TEST(ImagingDamage, DcSymbolsThatAreNoCategoryAreRefused) {
  for (uint8_t symbol : {0x10, 0x20, 0xF0, 0x11, 0x0C, 0x0F}) {
    for (bool use : {false, true}) {
      SCOPED_TRACE(testing::Message() << "symbol " << int(symbol) << (use ? " used" : " unused"));
      JpegWriterForTests w;
      w.soi();
      w.dqt(0, 1);
      w.dht_standard();
      std::vector<uint8_t> dc = {0x00, 0, 2};
      for (int l = 3; l <= 16; ++l) dc.push_back(0);
      dc.push_back(0x00);
      dc.push_back(symbol);
      w.segment(0xC4, dc);  // replaces DC table 0
      w.sof0(8, 8, {0x11});
      w.sos(1);
      w.put_bits(use ? 1 : 0, 2);
      w.put_bits(JpegWriterForTests::ac_code(0, 0), 8);  // the end of block
      w.flush_bits();
      w.eoi();
      std::string name = "dc_symbol_" + std::to_string(symbol) + (use ? "_used.jpg" : ".jpg");
      write_file(variants_dir() + "/" + name, w.bytes);
      Decoded d = decode_photo(variant(name));
      EXPECT_EQ(d.status, use ? IMG_CORRUPT_IMAGE : 0);
    }
  }
}

}  // namespace
