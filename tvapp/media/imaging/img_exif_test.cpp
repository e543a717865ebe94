// The header probe with its Exif reader: against exiftool on the fixtures
// and exiftool-made variants, and on crafted TIFF structures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_exif.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using namespace imgtest;

// exiftool's numeric values of some tags; "-" where a tag is absent.
std::vector<std::string> exiftool_values(const std::string& host, const std::vector<std::string>& tags) {
  std::string cmd = tool("exiftool") + " -n -T -f";
  for (const std::string& t : tags) cmd += " -" + t;
  std::string out;
  run(cmd + " " + host + " 2>/dev/null", &out);
  std::vector<std::string> values;
  std::stringstream ss(out);
  std::string v;
  while (std::getline(ss, v, '\t')) {
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    values.push_back(v);
  }
  values.resize(tags.size(), "-");
  return values;
}

bool present(const std::string& v) { return v != "-" && !v.empty(); }

struct tm parse_exif_date(const std::string& text) {
  struct tm t{};
  EXPECT_EQ(exif_parse_date(&t, text.c_str()), 1) << text;
  return t;
}

constexpr int kSentinelYear = 77;  // a date the probe must leave alone

// The probe gives what exiftool reads: size, orientation (0 and values
// above 8 as 1), date, thumbnail position, length and size, ISO, make and
// model, exposure time and F-number (or their APEX forms).
TEST(ImagingExif, ProbeEqualsExiftool) {
  const char* names[] = {
      "Landscape_0.jpg", "Landscape_1.jpg", "Landscape_6.jpg", "Portrait_8.jpg", "extraneous-bytes-after-sos.jpg",
      "testorig.jpg",    "v:orient9.jpg",   "v:thumb6.jpg",    "v:ii.jpg",       "v:make40.jpg",
      "v:dates.jpg",     "v:apex.jpg"};
  // clang-format off
  const std::vector<std::string> tags = {
      "File:ImageWidth", "File:ImageHeight", "IFD0:Orientation", "IFD1:Orientation", "DateTimeOriginal",
      "CreateDate", "ModifyDate", "ThumbnailOffset", "ThumbnailLength", "ISO", "Make", "Model",
      "ExposureTime", "FNumber", "ShutterSpeedValue", "ApertureValue"};
  // clang-format on
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string target = std::string(name).rfind("v:", 0) == 0 ? variant(name + 2) : fixture(name);
    std::vector<std::string> x = exiftool_values(host_path(target), tags);
    DdmPhotoRecord r{};
    r.date.tm_year = kSentinelYear;
    PhotoDetails d{};
    ASSERT_EQ(probe(target, &r, &d), 0);
    EXPECT_EQ(r.width, std::atoi(x[0].c_str()));
    EXPECT_EQ(r.height, std::atoi(x[1].c_str()));
    int o = present(x[2]) ? std::atoi(x[2].c_str()) : 1;
    EXPECT_EQ(r.photo_orientation, o >= 1 && o <= 8 ? o : 1);

    std::string date = present(x[4]) ? x[4] : present(x[5]) ? x[5] : x[6];
    if (present(date)) {
      struct tm want = parse_exif_date(date);
      EXPECT_EQ(r.date.tm_year, want.tm_year);
      EXPECT_EQ(r.date.tm_mon, want.tm_mon);
      EXPECT_EQ(r.date.tm_mday, want.tm_mday);
      EXPECT_EQ(r.date.tm_hour, want.tm_hour);
      EXPECT_EQ(r.date.tm_min, want.tm_min);
      EXPECT_EQ(r.date.tm_sec, want.tm_sec);
    } else {
      EXPECT_EQ(r.date.tm_year, kSentinelYear);
    }

    if (present(x[7])) {
      EXPECT_EQ(r.thumb_offset, static_cast<uint32_t>(std::atol(x[7].c_str())));
      EXPECT_EQ(r.thumb_length, std::atoi(x[8].c_str()));
      std::string size;
      run(tool("exiftool") + " -b -ThumbnailImage " + host_path(target) + " | " + tool("exiftool") +
              " -n -T -ImageWidth -ImageHeight -",
          &size);
      int tw = 0, th = 0;
      std::sscanf(size.c_str(), "%d %d", &tw, &th);
      EXPECT_EQ(r.thumb_width, tw);
      EXPECT_EQ(r.thumb_height, th);
      int t1 = present(x[3]) ? std::atoi(x[3].c_str()) : 0;
      EXPECT_EQ(r.thumb_orientation, t1);
    } else {
      EXPECT_EQ(r.thumb_offset, 0u);
      EXPECT_EQ(r.thumb_width, 0);
    }

    EXPECT_EQ((d.flags & kDetailIso) != 0, present(x[9]));
    if (present(x[9])) {
      EXPECT_EQ(d.iso, std::atoi(x[9].c_str()));
    }
    EXPECT_EQ((d.flags & kDetailMake) != 0, present(x[10]));
    if (present(x[10])) {
      EXPECT_EQ(std::string(d.make), x[10].substr(0, 23));
    }
    if (present(x[11])) {
      EXPECT_EQ(std::string(d.model), x[11].substr(0, 23));
    }
    std::string exposure = present(x[12]) ? x[12] : x[14];
    if (present(exposure)) {
      EXPECT_NEAR(d.exposure_time, std::atof(exposure.c_str()), 1e-6);
    }
    std::string f = present(x[13]) ? x[13] : x[15];
    if (present(f)) {
      EXPECT_NEAR(d.f_number, std::atof(f.c_str()), 1e-4);
    }
  }
}

// The scanner's photo: its thumbnail as exiftool places it.
TEST(ImagingExif, ScannerPhotoThumbnail) {
  DdmPhotoRecord r{};
  PhotoDetails d{};
  ASSERT_EQ(probe(fixture("extraneous-bytes-after-sos.jpg"), &r, &d), 0);
  EXPECT_EQ(r.width, 1744);
  EXPECT_EQ(r.height, 2464);
  EXPECT_EQ(r.thumb_offset, 1656u);
  EXPECT_EQ(r.thumb_length, 2024);
  EXPECT_EQ(r.thumb_width, 160);
  EXPECT_EQ(r.thumb_height, 120);
  EXPECT_EQ(r.date.tm_year, 119);
  EXPECT_EQ(r.date.tm_hour, 11);
  EXPECT_EQ(d.iso, 954);
  EXPECT_STREQ(d.make, "E75046D8U111299");
  EXPECT_EQ(d.pixel_width, 1744);
  // The thumbnail itself decodes from its offset.
  DecodeOptions o;
  o.kind = kImageViewThumbnail;
  o.view_width = 160;
  o.view_height = 120;
  o.offset = static_cast<int32_t>(r.thumb_offset);
  Decoded t = decode(fixture("extraneous-bytes-after-sos.jpg"), o);
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.scale, 8);
  EXPECT_EQ(t.width, 160u);
}

// ---- Crafted TIFF structures ----------------------------------------------------------------

// A TIFF builder: IFDs laid out one after another from offset 8, each
// followed by its values of more than four bytes; a blob at the end.
struct TiffEntry {
  uint16_t tag, type;
  uint32_t count;
  std::vector<uint8_t> value;   // count x size bytes in the file's order, or a 4-byte field
  int points_at_ifd = -1;       // the value is the offset of that IFD
  bool points_at_blob = false;  // the value is the offset of the blob
};
struct TiffIfd {
  std::vector<TiffEntry> entries;
  int next = -1;  // index of the next IFD
};

struct Tiff {
  bool be = false;
  std::vector<TiffIfd> ifds;
  std::vector<uint8_t> blob;
  uint32_t ifd0_override = 0;                   // a raw IFD0 offset when set
  int32_t next_override[4] = {-1, -1, -1, -1};  // raw next offsets per IFD

  void put16(std::vector<uint8_t>& b, uint32_t v) const {
    if (be) {
      b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    } else {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  void put32(std::vector<uint8_t>& b, uint32_t v) const {
    if (be) {
      put16(b, v >> 16);
      put16(b, v & 0xFFFF);
    } else {
      put16(b, v & 0xFFFF);
      put16(b, v >> 16);
    }
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint32_t> at(ifds.size());
    uint32_t pos = 8;
    for (size_t i = 0; i < ifds.size(); ++i) {
      at[i] = pos;
      pos += 2 + 12 * static_cast<uint32_t>(ifds[i].entries.size()) + 4;
      for (const TiffEntry& e : ifds[i].entries)
        if (e.value.size() > 4) pos += static_cast<uint32_t>(e.value.size());
    }
    uint32_t blob_at = pos;
    std::vector<uint8_t> b;
    b.push_back(be ? 'M' : 'I');
    b.push_back(be ? 'M' : 'I');
    put16(b, 42);
    put32(b, ifd0_override ? ifd0_override : 8);
    for (size_t i = 0; i < ifds.size(); ++i) {
      const TiffIfd& ifd = ifds[i];
      put16(b, static_cast<uint32_t>(ifd.entries.size()));
      uint32_t data = at[i] + 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
      std::vector<uint8_t> extra;
      for (const TiffEntry& e : ifd.entries) {
        put16(b, e.tag);
        put16(b, e.type);
        put32(b, e.count);
        if (e.points_at_ifd >= 0) {
          put32(b, at[static_cast<size_t>(e.points_at_ifd)]);
        } else if (e.points_at_blob) {
          put32(b, blob_at);
        } else if (e.value.size() > 4) {
          put32(b, data + static_cast<uint32_t>(extra.size()));
          extra.insert(extra.end(), e.value.begin(), e.value.end());
        } else {
          std::vector<uint8_t> field = e.value;
          field.resize(4, 0);
          b.insert(b.end(), field.begin(), field.end());
        }
      }
      uint32_t next = ifd.next >= 0 ? at[static_cast<size_t>(ifd.next)] : 0;
      if (i < 4 && next_override[i] >= 0) next = static_cast<uint32_t>(next_override[i]);
      put32(b, next);
      b.insert(b.end(), extra.begin(), extra.end());
    }
    b.insert(b.end(), blob.begin(), blob.end());
    return b;
  }

  TiffEntry shortv(uint16_t tag, uint16_t v) const {
    TiffEntry e{tag, kTiffShort, 1, {}};
    put16(e.value, v);
    return e;
  }
  TiffEntry longv(uint16_t tag, uint32_t v) const {
    TiffEntry e{tag, kTiffLong, 1, {}};
    put32(e.value, v);
    return e;
  }
  TiffEntry rational(uint16_t tag, int32_t num, int32_t den, uint16_t type = kTiffRational) const {
    TiffEntry e{tag, type, 1, {}};
    put32(e.value, static_cast<uint32_t>(num));
    put32(e.value, static_cast<uint32_t>(den));
    return e;
  }
  static TiffEntry text(uint16_t tag, const std::string& s) {
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    return TiffEntry{tag, kTiffAscii, static_cast<uint32_t>(v.size()), v};
  }
};

std::vector<uint8_t> app1(const std::vector<uint8_t>& payload_after_exif, const char* head = "Exif") {
  std::vector<uint8_t> p(head, head + std::strlen(head));
  p.push_back(0);
  p.push_back(0);
  p.insert(p.end(), payload_after_exif.begin(), payload_after_exif.end());
  return p;
}

// A probe-able stream: SOI, the given APP1 segments, a grey 64 x 48 frame
// and a scan header.
std::string crafted_photo(const std::vector<std::vector<uint8_t>>& app1s) {
  JpegWriterForTests w;
  w.soi();
  for (const auto& a : app1s) w.segment(0xE1, a);
  w.sof0(64, 48, {0x11});
  w.sos(1);
  write_file(variants_dir() + "/exif_case.jpg", w.bytes);
  return variant("exif_case.jpg");
}

struct Probed {
  int status;
  DdmPhotoRecord r;
  PhotoDetails d;
};

Probed probe_app1s(const std::vector<std::vector<uint8_t>>& app1s) {
  Probed p{};
  p.r.date.tm_year = kSentinelYear;
  p.status = probe(crafted_photo(app1s), &p.r, &p.d);
  return p;
}

// A thumbnail JPEG of w x h (its frame header is all that is read).
std::vector<uint8_t> thumbnail(int w, int h) {
  JpegWriterForTests t;
  t.soi();
  t.dqt(0, 1);
  t.sof0(w, h, {0x11});
  t.eoi();
  return t.bytes;
}

TEST(ImagingExif, ByteOrdersAndHeaders) {
  for (bool be : {false, true}) {
    Tiff t;
    t.be = be;
    t.ifds = {{{t.shortv(0x0112, 6)}}};
    Probed p = probe_app1s({app1(t.bytes())});
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.r.photo_orientation, 6) << be;
  }
  Tiff t;
  t.ifds = {{{t.shortv(0x0112, 6)}}};
  std::vector<uint8_t> forty_three = t.bytes();
  forty_three[2] = 43;
  EXPECT_EQ(probe_app1s({app1(forty_three)}).r.photo_orientation, 1);
  std::vector<uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.'};
  // An XMP segment is skipped whole and the Exif one after it is read; a
  // second Exif segment is skipped.
  Tiff second;
  second.ifds = {{{second.shortv(0x0112, 3)}}};
  Probed p = probe_app1s({xmp, app1(t.bytes()), app1(second.bytes())});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.r.photo_orientation, 6);
  // Segments too short for their headers are skipped whole.
  p = probe_app1s({{'E', 'x'}, app1({'I', 'I'}), app1(t.bytes())});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.r.photo_orientation, 6);
}

TEST(ImagingExif, OrientationsAndDates) {
  Tiff t;
  TiffIfd ifd0{{t.shortv(0x0112, 6),
                t.shortv(0x0112, 3),
                Tiff::text(0x0132, "2007:05:01 10:20:30"),
                {0x8769, kTiffLong, 1, {}, 1}},
               2};
  TiffIfd exif{{Tiff::text(0x9003, "2007:04:30 09:00:00")}};
  TiffIfd ifd1{{t.shortv(0x0112, 1), t.longv(0x0201, 0), t.longv(0x0202, 0)}};
  t.blob = thumbnail(160, 120);
  ifd1.entries[1].points_at_blob = true;
  ifd1.entries[2] = t.longv(0x0202, static_cast<uint32_t>(t.blob.size()));
  t.ifds = {ifd0, exif, ifd1};
  Probed p = probe_app1s({app1(t.bytes())});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.r.photo_orientation, 6);  // the second orientation of IFD0 is not read
  EXPECT_EQ(p.r.thumb_orientation, 1);
  EXPECT_EQ(p.r.date.tm_mon, 3);
  EXPECT_EQ(p.r.date.tm_mday, 30);
  EXPECT_EQ(p.r.date.tm_year, 107);
  EXPECT_EQ(p.r.date.tm_hour, 9);
  EXPECT_EQ(p.r.thumb_width, 160);
  EXPECT_EQ(p.r.thumb_height, 120);
  EXPECT_EQ(p.r.thumb_length, t.blob.size());
  // The thumbnail offset is its position in the file: 2 (SOI) + 4 (APP1
  // marker and length) + 6 (Exif header) + its place in the TIFF data.
  std::vector<uint8_t> file = read_file(host_path(variant("exif_case.jpg")));
  ASSERT_LT(p.r.thumb_offset + 2, file.size());
  EXPECT_EQ(file[p.r.thumb_offset], 0xFF);
  EXPECT_EQ(file[p.r.thumb_offset + 1], 0xD8);

  // Only a DateTime, and a date of zeros that is no date.
  Tiff only;
  only.ifds = {{{Tiff::text(0x0132, "2007:05:01 10:20:30")}}};
  p = probe_app1s({app1(only.bytes())});
  EXPECT_EQ(p.r.date.tm_mon, 4);
  Tiff zeros;
  zeros.ifds = {{{Tiff::text(0x9003, "0000:00:00 00:00:00")}}};
  p = probe_app1s({app1(zeros.bytes())});
  EXPECT_EQ(p.r.date.tm_year, kSentinelYear);
  // A date text without its terminator, followed by other digits: only its
  // own bytes are read.
  Tiff bare;
  std::string stamp = "2011:12:13 14:15:16";
  bare.ifds = {{{TiffEntry{0x0132, kTiffAscii, static_cast<uint32_t>(stamp.size()), {stamp.begin(), stamp.end()}},
                 Tiff::text(0x0110, "99 model")}}};
  p = probe_app1s({app1(bare.bytes())});
  EXPECT_EQ(p.r.date.tm_year, 111);
  EXPECT_EQ(p.r.date.tm_min, 15);
  EXPECT_EQ(p.r.date.tm_sec, 16);
  // Orientations outside 1..8 are shown as stored.
  for (uint16_t o : {0, 9, 255}) {
    Tiff bad;
    bad.ifds = {{{bad.shortv(0x0112, o)}}};
    EXPECT_EQ(probe_app1s({app1(bad.bytes())}).r.photo_orientation, 1) << o;
  }
}

TEST(ImagingExif, ThumbnailChecks) {
  struct ThumbCase {
    const char* what;
    std::vector<uint8_t> blob;
    bool found;
  };
  std::vector<uint8_t> not_jpeg = thumbnail(160, 120);
  not_jpeg[1] = 0xD9;
  const ThumbCase cases[] = {{"a JPEG of 160 x 120", thumbnail(160, 120), true},
                             {"no SOI", not_jpeg, false},
                             {"height 0", thumbnail(160, 0), false},
                             {"height 8193", thumbnail(160, 8193), false},
                             {"width 8192", thumbnail(8192, 10), true}};
  for (const ThumbCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    Tiff t;
    t.blob = tc.blob;
    TiffEntry at = t.longv(0x0201, 0);
    at.points_at_blob = true;
    t.ifds = {{{}, 1}, {{at, t.longv(0x0202, static_cast<uint32_t>(t.blob.size()))}}};
    Probed p = probe_app1s({app1(t.bytes())});
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.r.thumb_offset != 0, tc.found);
    EXPECT_EQ(p.r.thumb_width != 0, tc.found);
  }
  // A thumbnail that runs past the segment is not recorded.
  Tiff t;
  t.blob = thumbnail(160, 120);
  TiffEntry at = t.longv(0x0201, 0);
  at.points_at_blob = true;
  t.ifds = {{{at, t.longv(0x0202, 5000)}}};
  EXPECT_EQ(probe_app1s({app1(t.bytes())}).r.thumb_offset, 0u);
}

TEST(ImagingExif, CameraDetails) {
  Tiff t;
  t.be = true;
  TiffIfd ifd0{{Tiff::text(0x010F, "Canon"), Tiff::text(0x0110, std::string(40, 'M')), {0x8769, kTiffLong, 1, {}, 1}}};
  TiffIfd exif{{t.rational(0x9201, 6, 1, kTiffSRational), t.rational(0x9202, 4, 1), t.shortv(0x8822, 2),
                t.rational(0xA215, 2005, 10), t.shortv(0x9209, 16), t.rational(0x9204, -2, 3, kTiffSRational),
                t.rational(0x920A, 50, 1), t.longv(0xA002, 640), t.shortv(0xA003, 480), t.shortv(0xA402, 1)}};
  t.ifds = {ifd0, exif};
  Probed p = probe_app1s({app1(t.bytes())});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(std::memcmp(p.d.make, "Canon\0\0\0", 8), 0);
  EXPECT_EQ(std::string(p.d.model), std::string(23, 'M'));
  EXPECT_FLOAT_EQ(p.d.exposure_time, 1.0f / 64);
  EXPECT_FLOAT_EQ(p.d.f_number, 4.0f);
  EXPECT_EQ(p.d.exposure_program, 2);
  EXPECT_EQ(p.d.iso, 201);  // the exposure index 200.5, to the nearest whole value
  EXPECT_EQ(p.d.flash, 16);
  EXPECT_FLOAT_EQ(p.d.exposure_bias, -2.0f / 3);
  EXPECT_FLOAT_EQ(p.d.focal_length, 50.0f);
  EXPECT_EQ(p.d.pixel_width, 640);
  EXPECT_EQ(p.d.pixel_height, 480);
  EXPECT_EQ(p.d.exposure_mode, 1);
  EXPECT_EQ(p.d.flags, 0xFFFu);
}

// Damaged TIFF structures are read as far as they hold and never outside
// the segment.
TEST(ImagingExif, DamagedStructures) {
  Tiff base;
  base.ifds = {{{base.shortv(0x0112, 8)}}};

  // IFD0 beyond the TIFF data, or far beyond it: the segment is skipped.
  for (uint32_t offset : {64u, 100000u, 0xFFFFFFF0u, 4u}) {
    Tiff t = base;
    t.ifd0_override = offset;
    Probed p = probe_app1s({app1(t.bytes())});
    EXPECT_EQ(p.status, 0) << offset;
    EXPECT_EQ(p.r.photo_orientation, 1) << offset;
  }
  // A value whose offset plus size wraps 32 bits to 0 is passed over.
  Tiff wrap;
  TiffEntry make{0x010F, kTiffAscii, 64, {0xC0, 0xFF, 0xFF, 0xFF}};
  wrap.ifds = {{{make, wrap.shortv(0x0112, 8)}}};
  Probed p = probe_app1s({app1(wrap.bytes())});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.d.flags & kDetailMake, 0u);
  EXPECT_EQ(p.r.photo_orientation, 8);
  // An entry count of 65,537 is ignored; unknown types too.
  Tiff counts;
  TiffEntry many{0x0112, kTiffShort, 65537, {0, 6, 0, 0}};
  TiffEntry odd{0x0112, 13, 1, {6, 0, 0, 0}};
  counts.ifds = {{{many, odd}}};
  EXPECT_EQ(probe_app1s({app1(counts.bytes())}).r.photo_orientation, 1);
  // An IFD whose entries run past the segment ends that IFD's walk only.
  Tiff past;
  past.ifds = {{{past.shortv(0x0112, 5), {0x8769, kTiffLong, 1, {}, 1}}}, {{past.shortv(0x8827, 100)}}};
  std::vector<uint8_t> bytes = past.bytes();
  size_t exif_ifd = 8 + 2 + 24 + 4;
  bytes[exif_ifd] = 200;  // 200 entries
  p = probe_app1s({app1(bytes)});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.r.photo_orientation, 5);
  EXPECT_EQ(p.d.flags & kDetailIso, 0u);
  // A next-IFD chain leading back to IFD0 is stopped.
  Tiff loop;
  TiffEntry at = loop.longv(0x0201, 0);
  at.points_at_blob = true;
  loop.blob = thumbnail(80, 60);
  loop.ifds = {{{loop.shortv(0x0112, 6)}, 1},
               {{loop.shortv(0x0112, 3), at, loop.longv(0x0202, static_cast<uint32_t>(loop.blob.size()))}, 0}};
  p = probe_app1s({app1(loop.bytes())});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.r.photo_orientation, 6);
  EXPECT_EQ(p.r.thumb_orientation, 3);
  EXPECT_EQ(p.r.thumb_width, 80);
  // A sub-IFD pointing at its own IFD is stopped.
  Tiff self;
  self.ifds = {{{self.shortv(0x0112, 2), {0x8769, kTiffLong, 1, {}, 0}}}};
  EXPECT_EQ(probe_app1s({app1(self.bytes())}).r.photo_orientation, 2);
}

TEST(ImagingExif, ValuesAndDates) {
  uint8_t le[8] = {0x34, 0x12, 0, 0, 0, 0, 0, 0};
  uint16_t v16 = 0;
  exif_read_value(le, kTiffShort, false, &v16);
  EXPECT_EQ(v16, 0x1234);
  exif_read_value(le, kTiffShort, true, &v16);
  EXPECT_EQ(v16, 0x3412);
  uint8_t rat[8] = {0, 0, 0, 1, 0, 0, 0, 0};  // 1/0
  double d = 5;
  exif_read_value(rat, kTiffRational, true, &d);
  EXPECT_EQ(d, 0.0);
  uint8_t neg[8] = {0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 4};  // -2/4
  exif_read_value(neg, kTiffSRational, true, &d);
  EXPECT_EQ(d, -0.5);
  uint32_t untouched = 7;
  exif_read_value(le, 0, false, &untouched);
  exif_read_value(le, 13, false, &untouched);
  EXPECT_EQ(untouched, 7u);

  struct tm t{};
  EXPECT_EQ(exif_parse_date(&t, "2019:08:06 11:28:33"), 1);
  EXPECT_EQ(t.tm_year, 119);
  EXPECT_EQ(t.tm_mon, 7);
  EXPECT_EQ(exif_parse_date(&t, "2019-02-31 10:00:00"), 1);  // normalised
  EXPECT_EQ(t.tm_mon, 2);
  EXPECT_EQ(t.tm_mday, 3);
  EXPECT_EQ(exif_parse_date(&t, "    :  :     :  :  "), 0);
  EXPECT_EQ(exif_parse_date(&t, "0000:00:00 00:00:00"), 0);
}

// A section that cannot be allocated ends the probe with "Out of memory".
TEST(ImagingExif, SectionAllocationFails) {
  std::string target = fixture("Landscape_1.jpg");
  testing::internal::CaptureStdout();
  mem_shutdown();
  mem_init(kMemCounting);
  mem_set_fail_at(3);  // DataBufMgr, Data Buffer, Exif Section
  DdmPhotoRecord r{};
  PhotoDetails d{};
  int st = probe(target, &r, &d);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, IMG_OUT_OF_MEMORY);
  EXPECT_NE(log.find("for Exif Section   *** MemAlloc FAILED:"), std::string::npos);
  EXPECT_EQ(mem_counters().in_use, 0);
  mem_shutdown();
  mem_init(kMemPlain);
}

}  // namespace
