// Marker parsing and header validation on crafted streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_exif.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using imgtest::JpegWriterForTests;

// Parses a stream held in memory with a parse mask.
class Headers {
 public:
  // Opens a decoder over a copy of the bytes and returns the header status. The decoder stays open
  // so that a test can inspect c, until the next parse or the destructor closes it.
  int parse(const std::vector<uint8_t>& bytes, uint32_t mask = kParseDecode, ExifInfo* exif = nullptr) {
    close();
    // The copy has to live as long as the reader, because fmemopen reads straight from this
    // buffer.
    bytes_ = bytes;
    if (bytes_.empty()) bytes_.push_back(0);  // fmemopen needs a buffer
    EXPECT_EQ(reader_create(kReaderPlain, -1, &reader_), 0);
    reader_->file = fmemopen(bytes_.data(), bytes.size() ? bytes.size() : 1, "rb");
    // Consumes the placeholder byte, so the decoder's first read finds the end of the file.
    if (bytes.empty()) std::fgetc(reader_->file);  // at the end
    EXPECT_EQ(jpeg_open(&c, reader_, 0), 0);
    open_ = true;
    c.parse_mask = mask;
    c.exif = exif;
    return jpeg_read_header(&c);
  }
  ~Headers() { close(); }
  JpegDecoder c{};

 private:
  // Closes the decoder before the reader it was opened on. Resetting both members makes a second
  // call, such as the destructor's after a parse, do nothing.
  void close() {
    if (open_) jpeg_close(&c);
    if (reader_) reader_destroy(reader_);
    open_ = false;
    reader_ = nullptr;
  }
  std::vector<uint8_t> bytes_;
  FileReader* reader_ = nullptr;
  bool open_ = false;
};

// A valid header; `before_frame` and `before_scan` put segments in place.
std::vector<uint8_t> stream(const std::function<void(JpegWriterForTests&)>& before_frame = nullptr,
                            const std::function<void(JpegWriterForTests&)>& before_scan = nullptr, uint8_t frame = 0xC0,
                            std::vector<uint8_t> sampling = {0x22, 0x11, 0x11}) {
  JpegWriterForTests w;
  w.soi();
  w.dqt(0, 1);
  w.dht_standard();
  if (before_frame) before_frame(w);
  w.sof0(32, 16, sampling);
  // The frame segment is the last 8 + 3 * n bytes and the code sits just before it: with three
  // components that is 17 bytes, so index size - 18.
  w.bytes[w.bytes.size() - (8 + 3 * sampling.size()) - 1] = frame;  // the frame marker's code
  if (before_scan) before_scan(w);
  w.sos(static_cast<int>(sampling.size()));
  return w.bytes;
}

TEST(JpegMarkers, AValidHeaderReadsWhole) {
  Headers h;
  ASSERT_EQ(h.parse(stream()), 0);
  EXPECT_EQ(h.c.frame_marker, 0xC0);
  EXPECT_EQ(h.c.width, 32);
  EXPECT_EQ(h.c.height, 16);
  EXPECT_EQ(h.c.nf, 3);
  EXPECT_EQ(h.c.ns, 3);
  EXPECT_EQ(h.c.comp[0].sampling, 0x22);
  // Holds an index into comp[], so the third scan component gives 2.
  EXPECT_EQ(h.c.scan_comp[2], 2);
  EXPECT_EQ(h.c.se, 63);
  ASSERT_NE(h.c.dc_table[0], nullptr);
  ASSERT_NE(h.c.ac_table[0], nullptr);
  EXPECT_EQ(h.c.quant[0].precision, 8);
  EXPECT_NE(jpeg_get_state(&h.c) & kJpegStateHeader, 0u);
}

TEST(JpegMarkers, FrameTypes) {
  for (int code = 0xC0; code <= 0xCF; ++code) {
    // These three codes lie in the same range but do not start a frame.
    if (code == 0xC4 || code == 0xC8 || code == 0xCC) continue;
    SCOPED_TRACE(code);
    Headers h;
    // Only baseline is accepted. C5 to C7 count as corrupt and the other frame types as
    // unsupported.
    int want = code == 0xC0 ? 0 : (code >= 0xC5 && code <= 0xC7) ? IMG_CORRUPT_IMAGE : IMG_UNSUPPORTED_FORMAT;
    EXPECT_EQ(h.parse(stream(nullptr, nullptr, static_cast<uint8_t>(code))), want);
  }
}

TEST(JpegMarkers, MarkersBeforeTheHeaders) {
  struct MarkerCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool before_scan;
    int status;
  };
  // The bytes are spliced in raw, marker prefix included. In the stray bytes case 12 34 is
  // skipped, FF 00 is not taken as a marker, and FF FF FF FE is fill ahead of a comment of length
  // 3, which carries one byte.
  const MarkerCase cases[] = {
      {"DAC before the frame", {0xFF, 0xCC, 0x00, 0x04, 0x00, 0x00}, false, IMG_UNSUPPORTED_FORMAT},
      {"JPG before the scan", {0xFF, 0xC8}, true, IMG_UNSUPPORTED_FORMAT},
      {"JPG13 before the frame", {0xFF, 0xFD}, false, IMG_UNSUPPORTED_FORMAT},
      {"RST0 before the scan", {0xFF, 0xD0}, true, IMG_CORRUPT_IMAGE},
      {"TEM before the frame", {0xFF, 0x01}, false, IMG_CORRUPT_IMAGE},
      {"EOI before the frame", {0xFF, 0xD9}, false, IMG_CORRUPT_IMAGE},
      {"SOI before the frame", {0xFF, 0xD8}, false, IMG_CORRUPT_IMAGE},
      {"stray bytes and fill", {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x03, 0x41}, true, 0},
      {"DNL and DHP passed over", {0xFF, 0xDC, 0xFF, 0xDE}, true, 0},
      {"a comment", {0xFF, 0xFE, 0x00, 0x05, 'a', 'b', 'c'}, false, 0},
      {"APP14", {0xFF, 0xEE, 0x00, 0x04, 0x01, 0x02}, false, 0},
      {"a segment length of 1", {0xFF, 0xFE, 0x00, 0x01}, false, IMG_CORRUPT_IMAGE},
  };
  for (const MarkerCase& mc : cases) {
    SCOPED_TRACE(mc.what);
    auto put = [&](JpegWriterForTests& w) { w.bytes.insert(w.bytes.end(), mc.bytes.begin(), mc.bytes.end()); };
    Headers h;
    // The flag picks the place: after the frame header, or before it behind the tables.
    EXPECT_EQ(h.parse(mc.before_scan ? stream(nullptr, put) : stream(put)), mc.status);
  }
}

TEST(JpegMarkers, StartOfImageAndEnd) {
  Headers h;
  // The first two bytes must be SOI; there is no search for it, so the wrong first byte fails at
  // once.
  EXPECT_EQ(h.parse({0x00, 0xD8, 0xFF, 0xC0}), IMG_CORRUPT_IMAGE);
  // Running out of bytes while looking for a marker is a read failure, not a corrupt image.
  EXPECT_EQ(h.parse({0xFF, 0xD8}), IMG_FILE_READ_FAILED);
  EXPECT_EQ(h.parse({}), IMG_FILE_READ_FAILED);
  std::vector<uint8_t> whole = stream();
  ASSERT_GT(whole.size(), 3u);
  // The three bytes removed are ss, se and ahal, so the component list still parses and the next
  // read fails.
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 3);  // inside the scan header
  EXPECT_EQ(h.parse(cut), IMG_FILE_READ_FAILED);
}

TEST(JpegMarkers, FrameHeaderChecks) {
  struct FrameCase {
    const char* what;
    // Laid out as length (2 bytes), precision, height (2), width (2), component count, then id,
    // sampling and table number for each component.
    std::vector<uint8_t> payload;  // SOF0 segment without its marker
    int status;
  };
  // clang-format off
  const FrameCase cases[] = {
      {"height 0", {0, 11, 8, 0, 0, 0, 16, 1, 1, 0x11, 0}, IMG_CORRUPT_IMAGE},
      {"width 0", {0, 11, 8, 0, 16, 0, 0, 1, 1, 0x11, 0}, IMG_CORRUPT_IMAGE},
      {"five components", {0, 23, 8, 0, 16, 0, 16, 5, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0, 5, 0x11, 0},
       IMG_CORRUPT_IMAGE},
      {"length off by one", {0, 12, 8, 0, 16, 0, 16, 1, 1, 0x11, 0, 0}, IMG_CORRUPT_IMAGE},
      {"grey 2x2", {0, 11, 8, 0, 16, 0, 16, 1, 1, 0x22, 0}, 0},
      {"grey 3x1", {0, 11, 8, 0, 16, 0, 16, 1, 1, 0x31, 0}, IMG_UNSUPPORTED_FORMAT},
      {"luma 3x1", {0, 17, 8, 0, 16, 0, 16, 3, 1, 0x31, 0, 2, 0x11, 0, 3, 0x11, 0}, IMG_UNSUPPORTED_FORMAT},
      {"chroma 2x1", {0, 17, 8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x21, 0, 3, 0x11, 0}, IMG_UNSUPPORTED_FORMAT},
      {"luma 1x2", {0, 17, 8, 0, 16, 0, 16, 3, 1, 0x12, 0, 2, 0x11, 0, 3, 0x11, 0}, 0},
  };
  // clang-format on
  for (const FrameCase& fc : cases) {
    SCOPED_TRACE(fc.what);
    JpegWriterForTests w;
    w.soi();
    w.marker(0xC0);
    w.bytes.insert(w.bytes.end(), fc.payload.begin(), fc.payload.end());
    // Byte 7 is the component count. Cases that fail in the frame header never reach this scan, so
    // its count matters only where the frame is accepted.
    w.sos(fc.payload[7] == 3 ? 3 : 1);
    Headers h;
    EXPECT_EQ(h.parse(w.bytes), fc.status);
  }
}

TEST(JpegMarkers, ScanHeaderChecks) {
  struct ScanCase {
    const char* what;
    // Laid out as length (2 bytes), component count, an id and a selector byte for each, then ss,
    // se and ahal. In the repeated component case the length of 12 is right for three entries, so
    // only the duplicate test can reject it.
    std::vector<uint8_t> payload;  // SOS segment after its marker
    int status;
  };
  const ScanCase cases[] = {
      {"no component", {0, 6, 0, 0, 63, 0}, IMG_CORRUPT_IMAGE},
      {"length off", {0, 9, 1, 1, 0, 0, 63, 0}, IMG_CORRUPT_IMAGE},
      {"an unknown id", {0, 8, 1, 9, 0, 0, 63, 0}, IMG_CORRUPT_IMAGE},
      {"a component twice", {0, 12, 3, 2, 0, 2, 0, 3, 0, 0, 63, 0}, IMG_CORRUPT_IMAGE},
      {"the luma only", {0, 8, 1, 1, 0x00, 0, 63, 0}, 0},
      {"in another order", {0, 12, 3, 3, 0x11, 1, 0x00, 2, 0x11, 0, 63, 0}, 0},
  };
  for (const ScanCase& sc : cases) {
    SCOPED_TRACE(sc.what);
    JpegWriterForTests w;
    w.soi();
    // No tables are written: header parsing does not check that the tables a scan selects exist.
    w.sof0(16, 16, {0x11, 0x11, 0x11});
    w.marker(0xDA);
    w.bytes.insert(w.bytes.end(), sc.payload.begin(), sc.payload.end());
    Headers h;
    EXPECT_EQ(h.parse(w.bytes), sc.status);
    if (std::string(sc.what) == "in another order" && sc.status == 0) {
      // Id 3 is named first and sits at index 2 of the frame; its selectors are filed under that
      // index, not under its place in the scan.
      EXPECT_EQ(h.c.scan_comp[0], 2);
      EXPECT_EQ(h.c.scan_comp[1], 0);
      EXPECT_EQ(h.c.comp[2].selectors, 0x11);
    }
  }
}

// Builds one table: the class and id byte, 16 counts with every symbol given the same code length,
// then the symbols 0, 1, 2 and so on.
std::vector<uint8_t> dht_payload(int class_id, int symbols, int length) {
  std::vector<uint8_t> p = {static_cast<uint8_t>(class_id)};
  for (int l = 1; l <= 16; ++l) p.push_back(static_cast<uint8_t>(l == length ? symbols : 0));
  for (int s = 0; s < symbols; ++s) p.push_back(static_cast<uint8_t>(s));
  return p;
}

TEST(JpegMarkers, HuffmanTableSegments) {
  struct DhtCase {
    const char* what;
    std::vector<uint8_t> payload;
    int status;
  };
  // 12 symbols make 29 bytes for DC table 1 and 5 symbols make 22 for AC table 3, so the joined
  // segment must be used up at exactly 51.
  std::vector<uint8_t> two = dht_payload(0x01, 12, 4);
  std::vector<uint8_t> more = dht_payload(0x13, 5, 3);
  two.insert(two.end(), more.begin(), more.end());
  std::vector<uint8_t> short_by_one = dht_payload(0x00, 12, 4);
  // The segment now holds 28 bytes while its counts still ask for 29. The last symbol is taken
  // from whatever follows, and the size check then rejects the table.
  short_by_one.pop_back();
  // clang-format off
  const DhtCase cases[] = {
      {"255 symbols", dht_payload(0x10, 255, 8), 0},
      {"256 symbols", [] {
         std::vector<uint8_t> p = dht_payload(0x10, 255, 8);
         // Byte 0 is the class and id, so p[l] is the count for length l. The total becomes 256,
         // one above the limit.
         p[9] = 1;  // one more, of length 9
         p.push_back(0);
         return p;
       }(), IMG_CORRUPT_IMAGE},
      {"table id 4", dht_payload(0x04, 12, 4), IMG_CORRUPT_IMAGE},
      {"two tables in one segment", two, 0},
      {"symbols past the segment", short_by_one, IMG_CORRUPT_IMAGE},
  };
  // clang-format on
  for (const DhtCase& dc : cases) {
    SCOPED_TRACE(dc.what);
    Headers h;
    EXPECT_EQ(h.parse(stream([&](JpegWriterForTests& w) { w.segment(0xC4, dc.payload); })), dc.status);
  }
  // A table defined again is read into the same record.
  Headers h;
  ASSERT_EQ(h.parse(stream(nullptr, [](JpegWriterForTests& w) { w.dht_standard(); })), 0);
  // AC table 3 is defined before the frame with 5 symbols and again before the scan with 7.
  ASSERT_EQ(h.parse(stream([](JpegWriterForTests& w) { w.segment(0xC4, dht_payload(0x13, 5, 3)); },
                           [](JpegWriterForTests& w) { w.segment(0xC4, dht_payload(0x13, 7, 3)); })),
            0);
  // Index 2 counts codes of length 3. The value is 7 and not 12, as the second definition replaces
  // the first.
  EXPECT_EQ(h.c.ac_table[3]->counts[2], 7);
}

TEST(JpegMarkers, QuantisationAndRestartSegments) {
  Headers h;
  // High nibble 1 means 16-bit entries and low nibble 2 the table id. Entry i is sent as the bytes
  // i, 0x80 and read high byte first, so entry 63 is 0x3F80.
  std::vector<uint8_t> sixteen = {0x12};
  for (int i = 0; i < 64; ++i) {
    sixteen.push_back(static_cast<uint8_t>(i));
    sixteen.push_back(0x80);
  }
  ASSERT_EQ(h.parse(stream([&](JpegWriterForTests& w) { w.segment(0xDB, sixteen); })), 0);
  EXPECT_EQ(h.c.quant[2].precision, 16);
  EXPECT_EQ(static_cast<uint16_t>(h.c.quant[2].values[0]), 0x0080);
  EXPECT_EQ(static_cast<uint16_t>(h.c.quant[2].values[63]), 0x3F80);

  std::vector<uint8_t> bad_id(65, 1);
  // 8-bit entries for table id 4, one past the last id allowed.
  bad_id[0] = 0x04;
  EXPECT_EQ(h.parse(stream([&](JpegWriterForTests& w) { w.segment(0xDB, bad_id); })), IMG_CORRUPT_IMAGE);
  // The first 1 is read as the table id, which leaves 63 entries: 64 bytes where an 8-bit table
  // needs 65.
  std::vector<uint8_t> short_table(64, 1);
  EXPECT_EQ(h.parse(stream([&](JpegWriterForTests& w) { w.segment(0xDB, short_table); })), IMG_CORRUPT_IMAGE);

  ASSERT_EQ(h.parse(stream(nullptr, [](JpegWriterForTests& w) { w.dri(7); })), 0);
  EXPECT_EQ(h.c.restart_interval, 7);
  ASSERT_EQ(h.parse(stream(nullptr, [](JpegWriterForTests& w) { w.dri(0); })), 0);
  EXPECT_EQ(h.c.restart_interval, 0);
  // Three payload bytes make the segment length 5, and only 4 is accepted.
  EXPECT_EQ(h.parse(stream([](JpegWriterForTests& w) { w.segment(0xDD, {0, 7, 0}); })), IMG_CORRUPT_IMAGE);
}

TEST(JpegMarkers, ParseMaskChoosesTheSegmentsRead) {
  // The Exif prefix, then a little-endian TIFF header whose directory at offset 8 has no entries.
  std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto app1 = [&](JpegWriterForTests& w) { w.segment(0xE1, exif); };
  Headers h;
  ExifInfo info{};
  // The probe mask reads Exif and skips the Huffman and quantisation tables; the decode mask
  // further down does the reverse.
  ASSERT_EQ(h.parse(stream(app1), kParseProbe, &info), 0);
  EXPECT_NE(info.flags & kExifHandled, 0u);
  EXPECT_EQ(h.c.dc_table[0], nullptr);  // tables skipped
  EXPECT_EQ(h.c.quant[0].values, nullptr);
  ExifInfo untouched{};
  ASSERT_EQ(h.parse(stream(app1), kParseDecode, &untouched), 0);
  EXPECT_EQ(untouched.flags, 0u);
  EXPECT_NE(h.c.dc_table[0], nullptr);
}

TEST(JpegMarkers, AbortStopsTheParseAtTheNextMarker) {
  std::vector<uint8_t> bytes = stream();
  FileReader* reader = nullptr;
  ASSERT_EQ(reader_create(kReaderPlain, -1, &reader), 0);
  reader->file = fmemopen(bytes.data(), bytes.size(), "rb");
  JpegDecoder c;
  ASSERT_EQ(jpeg_open(&c, reader, 0), 0);
  c.parse_mask = kParseDecode;
  // The bit is set after opening and before parsing. The returned state must not contain it yet.
  EXPECT_EQ(jpeg_set_state_bits(&c, kJpegStateAbort) & kJpegStateAbort, 0u);
  // SOI is read without an abort check, so the parse stops at the first marker after it.
  EXPECT_EQ(jpeg_read_header(&c), IMG_DECODER_INTERRUPTED);
  jpeg_close(&c);
  // The state can still be read after closing, and a null decoder reports 0.
  EXPECT_EQ(jpeg_get_state(&c), kJpegStateClosed);
  EXPECT_EQ(jpeg_get_state(nullptr), 0u);
  reader_destroy(reader);
}

TEST(JpegMarkers, EndOfImageCheck) {
  JpegWriterForTests w;
  w.bytes = stream();
  // Puts some coded data ahead of the end marker; the marker search has to pass over it.
  w.eob();
  w.flush_bits();
  w.eoi();
  Headers h;
  ASSERT_EQ(h.parse(w.bytes), 0);
  EXPECT_EQ(jpeg_expect_eoi(&h.c), 0);
  w.bytes = stream();
  // SOI ends the marker loop just as EOI does, so the wrong code is what gets rejected.
  w.marker(0xD8);
  ASSERT_EQ(h.parse(w.bytes), 0);
  EXPECT_EQ(jpeg_expect_eoi(&h.c), IMG_CORRUPT_IMAGE);
}

}  // namespace
