// The decoder model plays real streams for the decoder host: it reads the
// PES bytes from its FIFO, parses them, raises each picture's header and
// decodes every picture the host orders into the frame buffer the host
// names, on the board clock (each refresh is one 59.94 Hz period of it).
// The tests' stream reader cross-checks what the model reported, ffprobe
// the pictures' types, temporal references and PTS in decode and display
// order, and ffmpeg's decode the pictures in the frame store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "hwaccess/hkd/vdc/testing/vdc_testing.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/models/audio/audio_decoder_model.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/pcm_match.h"
#include "platform/testing/ts_payload.h"

namespace vdctest {
namespace {

const std::string kAtsc = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
const std::string kDefects = std::string(VYR_DATA_DIR) + "/ts/atsc-psip-defects.ts";
const std::string kFilm = std::string(VYR_FIXTURE_DIR) + "/film-23976.ts";
constexpr uint32_t kAtscPid = 0x31;
constexpr uint32_t kFilmPid = 0x100;
constexpr uint32_t kPictureDecodedErrors = 1u << 1 | 1u << 2 | 1u << 12 | 1u << 14;

uint32_t type_of(const chip::mpeg::MpegPictureReport& r) { return (r.regs.picture >> 2) & 7u; }
uint32_t temporal_reference_of(const chip::mpeg::MpegPictureReport& r) { return (r.regs.picture >> 16) & 0x3FFu; }

// The offsets of a start code in the bytes.
std::vector<size_t> find_codes(const std::vector<uint8_t>& b, uint8_t code) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 4 <= b.size(); ++i) {
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == code) at.push_back(i);
  }
  return at;
}

// A scratch folder for the streams a test hands to ffmpeg.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/vdc_model_XXXXXX";
    if (mkdtemp(name)) dir_ = name;
  }
  ~Scratch() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

 private:
  std::string dir_;
};

class ModelPlays : public Harness {
 protected:
  static std::vector<chip::mpeg::MpegPictureReport> reports() {
    std::vector<chip::mpeg::MpegPictureReport> out(chip::mpeg::picture_count(kPhys));
    for (uint32_t i = 0; i < out.size(); ++i) EXPECT_TRUE(chip::mpeg::picture(kPhys, i, &out[i]));
    return out;
  }

  // Every report against the stream reader's parse of the same bytes.
  static void expect_reports_as_reader(const Stream& stream) {
    const std::vector<chip::mpeg::MpegPictureReport> got = reports();
    ASSERT_EQ(got.size(), stream.pictures.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      const Picture& p = stream.pictures[i];
      const chip::mpeg::MpegHeaders& r = got[i].regs;
      EXPECT_EQ(r.sequence, p.regs.sequence);
      EXPECT_EQ(r.sequence_ext, p.regs.sequence_ext);
      EXPECT_EQ(r.picture, p.regs.picture);
      EXPECT_EQ(r.coded_size, p.regs.coded_size);
      EXPECT_EQ(r.display_size, p.regs.display_size);
      EXPECT_EQ(r.sequence_a4, p.regs.sequence_a4);
      EXPECT_EQ(r.sequence_a8, p.regs.sequence_a8);
      EXPECT_EQ(r.gop, p.regs.gop);
      EXPECT_EQ(got[i].status, p.status);
      EXPECT_TRUE(got[i].pts_latched);
      if (p.has_pts) {
        EXPECT_EQ(got[i].pts, p.pts);
      }
    }
  }

  // The reports in decode order and sorted into display order against
  // ffprobe: type and PTS, and the temporal reference as the picture's
  // place in its group's display order.
  static void expect_reports_as_ffprobe(const std::string& path) {
    const std::vector<chip::mpeg::MpegPictureReport> got = reports();
    std::vector<ProbeFrame> frames = probe_frames(path);
    ASSERT_EQ(got.size(), frames.size());
    std::vector<ProbeFrame> decode_order = frames;
    std::sort(decode_order.begin(), decode_order.end(),
              [](const ProbeFrame& a, const ProbeFrame& b) { return a.coded < b.coded; });
    std::vector<uint32_t> group(got.size());
    uint32_t groups = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      if (got[i].status & vyrvdc::kIntGop) ++groups;
      group[i] = groups;
      EXPECT_EQ(letter(static_cast<uint8_t>(type_of(got[i]))), decode_order[i].type) << "decode order";
      EXPECT_EQ(got[i].pts, decode_order[i].pts) << "decode order";
    }
    std::vector<size_t> display(got.size());
    for (size_t i = 0; i < display.size(); ++i) display[i] = i;
    std::stable_sort(display.begin(), display.end(), [&](size_t a, size_t b) { return got[a].pts < got[b].pts; });
    std::map<uint32_t, uint32_t> shown_in_group;
    for (size_t k = 0; k < display.size(); ++k) {
      SCOPED_TRACE(k);
      const chip::mpeg::MpegPictureReport& r = got[display[k]];
      EXPECT_EQ(letter(static_cast<uint8_t>(type_of(r))), frames[k].type) << "display order";
      EXPECT_EQ(r.pts, frames[k].pts) << "display order";
      EXPECT_EQ(temporal_reference_of(r), shown_in_group[group[display[k]]]++) << "display order";
    }
  }

  // Each picture the model stored, as its frame buffer held it, against
  // ffmpeg's decode of `path`'s frame of the same PTS: the PSNR of luma and
  // of chroma at least 50 dB; and each picture the display list took came
  // from the buffer its picture was stored into. Answers how many pictures
  // were bit-exact.
  size_t expect_frames_as_ffmpeg(const std::string& path, uint32_t width, uint32_t height) {
    const std::vector<std::vector<uint8_t>> decoded = decode_frames(path, width, height);
    const std::vector<ProbeFrame> frames = probe_frames(path);
    EXPECT_EQ(decoded.size(), frames.size()) << "ffmpeg and ffprobe of " << path;
    std::map<uint64_t, size_t> by_pts;
    for (size_t i = 0; i < frames.size() && i < decoded.size(); ++i) by_pts[frames[i].pts] = i;
    const std::vector<chip::mpeg::MpegPictureReport> got = reports();
    const size_t luma = size_t{width} * height, chroma = 2 * size_t{(width + 1) / 2} * ((height + 1) / 2);
    size_t exact = 0;
    std::map<uint64_t, uint32_t> buffer_of;  // PTS -> the buffer its picture went into
    const std::vector<Stored> all = stored();
    EXPECT_FALSE(all.empty());
    for (const Stored& st : all) {
      SCOPED_TRACE(st.report);
      const uint64_t pts = got.at(st.report).pts;
      buffer_of[pts] = st.buffer;
      const auto it = by_pts.find(pts);
      if (it == by_pts.end()) {
        ADD_FAILURE() << "no decoded frame of PTS " << pts;
        continue;
      }
      const std::vector<uint8_t>& want = decoded[it->second];
      if (st.pixels.size() != want.size()) {
        ADD_FAILURE() << "a picture of " << st.pixels.size() << " bytes, not " << want.size();
        continue;
      }
      EXPECT_GE(psnr(st.pixels.data(), want.data(), luma), 50.0) << "luma";
      EXPECT_GE(psnr(st.pixels.data() + luma, want.data() + luma, chroma), 50.0) << "chroma";
      exact += st.pixels == want;
    }
    for (const Shown& s : shown()) {
      SCOPED_TRACE(s.decoded);
      const auto it = buffer_of.find(s.pts + (s.pattern == 63 ? 750 : 0));
      if (it == buffer_of.end()) {
        ADD_FAILURE() << "a picture shown that was never stored";
        continue;
      }
      EXPECT_EQ(s.buffer, it->second) << "shown from the buffer it was decoded into";
    }
    return exact;
  }
};

TEST_F(ModelPlays, TheAtscStreamsPicturesAreReportedAsFfprobeShowsThemAndDecodedAsFfmpegDoes) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  ASSERT_EQ(stream.pictures.size(), 90u);
  play_model(stream.pes, 89, 90);
  const chip::mpeg::MpegModelStats st = chip::mpeg::stats(kPhys);
  EXPECT_EQ(st.pictures, 90u);
  EXPECT_EQ(st.decoded, 89u) << "the last picture's end never comes";
  EXPECT_EQ(st.stored, 89u);
  expect_reports_as_reader(stream);
  expect_reports_as_ffprobe(kAtsc);
  for (const chip::mpeg::MpegPictureReport& r : reports()) EXPECT_EQ(r.errors, 0u);
  // The display list in display order, as ffprobe prints the frames.
  expect_shown_as_ffprobe(stream, kAtsc, false);
  for (const Shown& s : shown()) {
    EXPECT_EQ(s.pattern, 15) << "a 29.97 Hz frame on two refreshes";
    EXPECT_EQ(s.times, 2);
  }
  const size_t exact = expect_frames_as_ffmpeg(kAtsc, 720, 480);
  RecordProperty("bit_exact_pictures", static_cast<int>(exact));
  EXPECT_EQ(hkdtest::tap_count("Skipping this picture"), 0u);
}

TEST_F(ModelPlays, TheFilmStreamsBPicturesAreDecodedInDecodeOrderAndShownInDisplayOrder) {
  Stream stream;
  ASSERT_TRUE(load_stream(kFilm, kFilmPid, &stream)) << kFilm;
  size_t b_pictures = 0;
  for (const Picture& p : stream.pictures) b_pictures += p.type == 3;
  ASSERT_GT(b_pictures, 30u);
  play_model(stream.pes, stream.pictures.size() - 1, static_cast<uint32_t>(stream.pictures.size()));
  expect_reports_as_reader(stream);
  expect_reports_as_ffprobe(kFilm);
  expect_shown_as_ffprobe(stream, kFilm, false);
  expect_frames_as_ffmpeg(kFilm, 1280, 720);
  for (const chip::mpeg::MpegPictureReport& r : reports()) EXPECT_EQ(r.errors, 0u);
}

// The element's read position stands 1200 bytes past the parser at each
// header, so that the host's backward scan from there finds the picture
// its latched PTS belongs to; here every picture carries its own.
TEST_F(ModelPlays, EachHeaderLeavesTheReadPosition1200BytesPastTheFirstSliceStartCode) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  play_model(stream.pes, 89, 90);
  const std::vector<chip::mpeg::MpegPictureReport> got = reports();
  ASSERT_EQ(got.size(), stream.pictures.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    // The picture header, its coding extension, then the first slice start code.
    const std::vector<uint8_t>& b = stream.pes;
    size_t slice = stream.pictures[i].offset + 4;
    while (slice + 4 <= b.size() &&
           !(b[slice] == 0 && b[slice + 1] == 0 && b[slice + 2] == 1 && b[slice + 3] >= 1 && b[slice + 3] <= 0xAF)) {
      ++slice;
    }
    EXPECT_EQ(got[i].raw_position, slice + 4);
  }
  // The host tied each PTS to its own picture.
  for (const Shown& s : shown()) EXPECT_EQ(s.pts, stream.pictures[s.decoded - 1].pts);
}

// Damaged input: the decoder's error bits (with its error interrupt) and
// concealment; never a crash, a hang or a sanitizer report; the next good
// picture decodes. ffmpeg's decode of the same damaged stream conceals the
// same way.
struct Damage {
  const char* name;
  std::function<void(Stream&)> apply;
  size_t damaged;    // the picture (in the stream's decode order) that shows the error, or SIZE_MAX
  size_t next_good;  // a later picture that decodes clean
  size_t lost;       // pictures the model never reports
};

class DamagedInput : public ModelPlays, public ::testing::WithParamInterface<Damage> {};

// The stream with `count` bytes cut out (or zeroed) from `at` on.
void cut_bytes(Stream& s, size_t at, size_t count) {
  s.pes.erase(s.pes.begin() + static_cast<std::ptrdiff_t>(at), s.pes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

size_t first_slice_after(const std::vector<uint8_t>& b, size_t from) {
  for (size_t i = from; i + 4 <= b.size(); ++i) {
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] >= 1 && b[i + 3] <= 0xAF) return i;
  }
  return b.size();
}

// clang-format off
const Damage kDamages[] = {
    {"ACutInsidePicture30",
     [](Stream& s) {
       const size_t slice = first_slice_after(s.pes, s.pictures[30].offset);
       cut_bytes(s, slice + 4000, 3000);  // a lost run of packets: the PES comes out short
     },
     30, 45, 0},
    {"AZeroFilledPicture20",
     [](Stream& s) {
       const size_t slice = first_slice_after(s.pes, s.pictures[20].offset);
       const size_t end = s.pictures[21].offset - 30;  // up to just before the next PES header
       std::fill(s.pes.begin() + static_cast<std::ptrdiff_t>(slice), s.pes.begin() + static_cast<std::ptrdiff_t>(end), 0);
     },
     20, 30, 0},
    {"TheFirstSequenceHeaderLost",
     [](Stream& s) {
       const size_t at = find_codes(s.pes, 0xB3).front();
       cut_bytes(s, at, find_codes(s.pes, 0xB8).front() - at);  // the header and its extension
     },
     SIZE_MAX, 15, 15},
    {"ALaterSequenceHeaderLost",
     [](Stream& s) {
       const size_t at = find_codes(s.pes, 0xB3)[2];
       const std::vector<size_t> groups = find_codes(s.pes, 0xB8);
       cut_bytes(s, at, *std::find_if(groups.begin(), groups.end(), [&](size_t g) { return g > at; }) - at);
     },
     SIZE_MAX, 31, 0},
};
// clang-format on

TEST_P(DamagedInput, GivesErrorBitsAndConcealmentAndTheNextGoodPictureDecodes) {
  const Damage& d = GetParam();
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  const Stream clean = stream;
  d.apply(stream);
  play_model(stream.pes, 89 - d.lost, static_cast<uint32_t>(90 - d.lost));
  const std::vector<chip::mpeg::MpegPictureReport> got = reports();
  ASSERT_EQ(got.size(), 90u - d.lost);
  auto report_of = [&](size_t picture) { return got[picture - d.lost]; };
  if (d.damaged != SIZE_MAX) {
    const chip::mpeg::MpegPictureReport r = report_of(d.damaged);
    EXPECT_NE(r.errors & kPictureDecodedErrors, 0u) << std::hex << r.errors;
    EXPECT_NE(r.decode_status & vyrvdc::kIntDecodeError, 0u) << "the decoder's error interrupt";
    EXPECT_TRUE(r.stored) << "concealed, not left out";
  }
  const chip::mpeg::MpegPictureReport good = report_of(d.next_good);
  EXPECT_EQ(good.errors, 0u);
  EXPECT_TRUE(good.stored);
  EXPECT_EQ(temporal_reference_of(good), (clean.pictures[d.next_good].regs.picture >> 16) & 0x3FFu);
  // Everything after the damage went on to the display.
  const std::vector<Shown> s = shown();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back().decoded + d.lost, 89u) << "the last picture shown is the stream's 89th";
  if (d.lost) {
    EXPECT_EQ(report_of(d.lost).status & vyrvdc::kIntSequenceHeader, vyrvdc::kIntSequenceHeader)
        << "decoding starts at the next sequence header";
    EXPECT_GE(hkdtest::tap_count("error count 15"), 1u) << "the pictures passed over count as errors";
  }
  // The concealed pictures as ffmpeg conceals the same damaged stream.
  Scratch scratch;
  const std::string es = scratch.write("damaged.m2v", elementary_stream(stream.pes));
  ASSERT_FALSE(es.empty());
  const std::vector<std::vector<uint8_t>> decoded = decode_frames(es, 720, 480);
  ASSERT_FALSE(decoded.empty());
  const size_t luma = 720 * 480, chroma = 2 * 360 * 240;
  // ffmpeg decodes the raw stream in display order (= decode order here),
  // leaves out a frame that gave no picture (the model repeats the one
  // before in its place), decodes whatever it can before the first sequence
  // header, and the unfinished last picture at the end: the pictures line
  // up from the last one the model stored, which is ffmpeg's last but one.
  const std::vector<Stored> pictures = stored();
  ASSERT_FALSE(pictures.empty());
  ASSERT_GE(decoded.size(), 2u);
  size_t k = decoded.size() - 1;
  for (size_t i = pictures.size(); i-- > 0;) {
    SCOPED_TRACE(pictures[i].report);
    const chip::mpeg::MpegPictureReport r = got.at(pictures[i].report);
    if (r.errors & (1u << 12)) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(pictures[i].pixels, pictures[i - 1].pixels) << "the picture before, repeated";
      continue;
    }
    ASSERT_GT(k, 0u);
    --k;
    EXPECT_GE(psnr(pictures[i].pixels.data(), decoded[k].data(), luma), 50.0);
    EXPECT_GE(psnr(pictures[i].pixels.data() + luma, decoded[k].data() + luma, chroma), 50.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedInput, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST_F(ModelPlays, TheDefectsFilePlaysItsPicturesAsTheCleanFile) {
  // Its faults are on the PSIP PID: the video's PES bytes are the same.
  Stream stream;
  ASSERT_TRUE(load_stream(kDefects, kAtscPid, &stream));
  play_model(stream.pes, 89, 90);
  expect_reports_as_ffprobe(kAtsc);
  for (const chip::mpeg::MpegPictureReport& r : reports()) EXPECT_EQ(r.errors, 0u);
  expect_frames_as_ffmpeg(kAtsc, 720, 480);
}

// User data in the stream: the model collects the levels the host selects
// into its FIFO, the host moves them behind their record headers into its
// ring and reports each; an extension a selector names goes to the
// extension ring.
TEST_F(ModelPlays, UserDataOfTheSelectedLevelsReachTheRingsBehindTheirPictures) {
  constexpr uint32_t kUserArea = 0x04000000, kExtensionArea = 0x04400000, kArea = 0x00400000;
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  // Caption-like user data before each picture's first slice (the picture
  // level), and one packet after the first sequence extension (the
  // sequence level); inserted from the end so that offsets hold.
  auto packet = [](uint8_t level, uint32_t n) {
    std::vector<uint8_t> p = {
        0, 0, 1, 0xB2, 'G', 'A', '9', '4', 3, level, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0xFC, 0x80};
    return p;
  };
  for (size_t i = stream.pictures.size(); i-- > 0;) {
    const size_t slice = first_slice_after(stream.pes, stream.pictures[i].offset);
    const std::vector<uint8_t> p = packet(2, static_cast<uint32_t>(i));
    stream.pes.insert(stream.pes.begin() + static_cast<std::ptrdiff_t>(slice), p.begin(), p.end());
  }
  const size_t group = find_codes(stream.pes, 0xB8).front();
  const std::vector<uint8_t> seq = packet(0, 0xFFFF);
  stream.pes.insert(stream.pes.begin() + static_cast<std::ptrdiff_t>(group), seq.begin(), seq.end());
  start(3, true, true);
  // Picture and sequence levels (bits 2 and 0); the picture coding
  // extension (id 8) as extension data.
  ASSERT_EQ(send(vdc(VDC_SET_USER_DATA_PARAMS, 3), {0x05, kUserArea, kArea}), 0);
  ASSERT_EQ(send(vdc(VDC_SET_EXTENSION_DATA_PARAMS, 3), {0x88, kExtensionArea, kArea}), 0);
  refresh();  // play control hands the selections to the decoder
  feed(stream.pes);
  ASSERT_TRUE(refresh_until(89, 90, 2400));
  auto word_at = [](uint32_t address) {
    uint32_t w;
    std::memcpy(&w, const_cast<const uint8_t*>(vyr_dev.fb_base) + address, 4);
    return w;
  };
  const std::vector<Sent> user = sent(VDC_USER_DATA_REPORT);
  ASSERT_EQ(user.size(), 91u) << "the sequence level's packet and one per picture";
  const std::vector<chip::mpeg::MpegPictureReport> got = reports();
  uint32_t pictures = 0;
  for (const Sent& r : user) {
    ASSERT_EQ(r.payload.size(), 1u);
    const uint32_t at = r.payload[0];
    const uint32_t head = word_at(at);
    const uint32_t kind = (head >> 19) & 0xFu;
    EXPECT_EQ(head & 0x7FFu, 10u) << "the bytes after the start code";
    ASSERT_TRUE(kind == 5 || kind == 7) << kind;
    const uint32_t lead = (head >> 23) & 3u;
    // The payload in groups of four in reverse order: byte i at (start + i) XOR 3.
    uint8_t data[16];
    for (uint32_t i = 0; i < 10; ++i) data[i] = vyr_dev.fb_base[(at + 12 + lead + i) ^ 3u];
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "GA94");
    const uint32_t n = data[6] | uint32_t{data[7]} << 8;
    if (kind == 5) {
      EXPECT_EQ(data[5], 0u);
      EXPECT_EQ(n, 0xFFFFu);
      EXPECT_EQ(word_at(at + 4) & 0x3FFu, 0u) << "ties to the first picture";
      continue;
    }
    // The picture's own packet: its record names it.
    EXPECT_EQ(data[5], 2u);
    EXPECT_EQ(n, pictures);
    const uint32_t word = word_at(at + 4);
    EXPECT_EQ(word & 0x3FFu, temporal_reference_of(got.at(n)));
    EXPECT_EQ((word >> 10) & 7u, type_of(got.at(n)));
    EXPECT_EQ(word_at(at + 8), static_cast<uint32_t>(got.at(n).pts)) << "PTS bits 0-31";
    ++pictures;
  }
  EXPECT_EQ(pictures, 90u) << "each header's, the last picture's too";
  // The picture coding extension of every picture, from its id on.
  const std::vector<Sent> extension = sent(VDC_EXTENSION_DATA_REPORT);
  ASSERT_EQ(extension.size(), 90u);
  for (size_t i = 0; i < extension.size(); ++i) {
    SCOPED_TRACE(i);
    const uint32_t at = extension[i].payload.at(0);
    EXPECT_EQ((word_at(at) >> 19) & 0xFu, 0u) << "selector 0";
    EXPECT_EQ(word_at(at) & 0x7FFu, 5u);
    EXPECT_EQ(vyr_dev.fb_base[(at + 12 + ((word_at(at) >> 23) & 3u)) ^ 3u] >> 4, 8u) << "extension id 8";
  }
  EXPECT_EQ(chip::mpeg::stats(kPhys).user_data_lost, 0u);
}

// Three seconds of the ATSC stream with pictures and sound: the video
// through the decoder host and its model, synchronised to STC 0, the AC-3 through the audio decoding engine to the
// speakers' I2S output, synchronised to audio STC 0, both STCs on the same time. What the speakers played, in
// host/speakers.wav, is ffmpeg's decode of the file's audio within 1 LSB (the path's gain is 1: mixer 1 has no pair in
// use and passes the decoder on) and starts within one audio frame of the
// first picture shown.
TEST_F(ModelPlays, AThreeSecondPlayShowsThePicturesAndPlaysTheirSoundInStep) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  const std::vector<uint8_t> audio = tsdata::ts_payload(kAtsc, 0x34);
  ASSERT_EQ(audio.size(), 72640u);
  start(3, true, true);
  // Both STCs 0.3 s before the first picture's PTS, running from now on.
  const uint64_t first_video_pts = stream.pictures.front().pts;
  const uint64_t stc27 = (first_video_pts - 27000) * 300;
  chip::tps::set_stc(0, stc27);
  chip::tps::set_stc(10, stc27);
  const uint64_t stc_from = pc::now_ns();
  // The STC (90 kHz) at board time t.
  auto stc_at = [&](double t_ns) {
    return static_cast<double>(stc27) / 300.0 + (t_ns - static_cast<double>(stc_from)) * 9e-5;
  };
  // The audio: its PES bytes in a FIFO read by output FIFO A, which carries
  // the decoder; the speakers' output on DAC A at 48 kHz hears it; the
  // decoder starts synchronised.
  constexpr uint32_t kAudioRing = 0x05800000, kAudioWriter = 40, kAudioReader = 41;
  std::memcpy(const_cast<uint8_t*>(vyr_dev.fb_base) + kAudioRing, audio.data(), audio.size());
  const uint32_t w[8] = {kAudioRing + static_cast<uint32_t>(audio.size()),
                         vyrsi::kC2S,
                         kAudioReader << 25 | vyrsi::kLinkEnable,
                         kAudioRing,
                         kAudioRing + 0x100000,
                         0,
                         0,
                         0};
  const uint32_t r[8] = {kAudioRing, 0, kAudioWriter << 25 | vyrsi::kLinkEnable, kAudioRing, kAudioRing + 0x100000, 0,
                         0,          0};
  chip::strmif::set_live(kAudioWriter, w);
  chip::strmif::set_live(kAudioReader, r);
  const uint32_t enables = VyrSiEnableReg(kAudioReader);
  chip::reg_write(enables, chip::reg_read(enables) | VyrSiElementBit(kAudioWriter) | VyrSiElementBit(kAudioReader));
  chip::reg_write(0x342C, kAudioReader << 24);
  chip::reg_write(0x2404, 1u);
  chip::reg_write(0x2770, 1u << 21);
  chip::reg_write(0x2784, chip::reg_read(0x2784) | 0xFu << 7);
  chip::reg_write(0x24A8, chip::reg_read(0x24A8) | 1u << 2);
  chip::reg_write(0x2444, chip::reg_read(0x2444) | 1u);
  const uint64_t speakers_from = pc::now_ns();  // the wav's first frame
  chip::reg_write(0x240C, chip::reg_read(0x240C) | 1u << 27 | 1u << 18);
  // The video, then three and a half seconds of refreshes.
  feed(stream.pes);
  for (int i = 0; i < 210; ++i) {
    pc::advance(kRefreshPeriodNs);
    refresh();
  }
  const std::vector<Shown> pictures = shown();
  ASSERT_EQ(pictures.size(), 89u);
  EXPECT_EQ(pictures.front().pts, first_video_pts);
  // It waited for its PTS: the host queues a picture within a frame period
  // (3,003 ticks, and 90 more) of it.
  EXPECT_GE(stc_at(static_cast<double>(pictures.front().at_ns)) + 3003 + 90, static_cast<double>(first_video_pts));
  EXPECT_LE(stc_at(static_cast<double>(pictures.front().at_ns)), static_cast<double>(first_video_pts));

  // The speakers' file.
  std::ifstream f(m_->root() + "/host/speakers.wav", std::ios::binary);
  const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(wav.size(), 44u + 4u * 48000 * 3);
  ASSERT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  uint32_t rate = 0;
  std::memcpy(&rate, wav.data() + 24, 4);
  EXPECT_EQ(rate, 48000u);
  std::vector<uint32_t> heard((wav.size() - 44) / 4);
  std::memcpy(heard.data(), wav.data() + 44, heard.size() * 4);
  std::vector<uint32_t> want;
  FILE* p = popen(("ffmpeg -nostdin -v error -i '" + kAtsc + "' -map 0:a:0 -f s16le -ac 2 - 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  for (uint32_t frame; std::fread(&frame, 4, 1, p) == 1;) want.push_back(frame);
  pclose(p);
  ASSERT_GT(want.size(), 48000u * 3);
  const size_t start = pcmtest::start_of(heard, want, 48000);
  ASSERT_NE(start, SIZE_MAX) << "ffmpeg's decode is not in the speakers' file";
  const chip::audio_decoder::Stats st = chip::audio_decoder::stats();
  EXPECT_EQ(st.dropped, 0u);
  EXPECT_EQ(st.failed, 0u);
  const size_t played = size_t{st.decoded} * 1536;
  ASSERT_GE(played, 48000u * 29 / 10) << "three seconds, all but the last frame";
  EXPECT_LE(pcmtest::max_difference(heard, start, want, played), 1);
  // The sound began when the STC stood within one audio frame (1,536
  // samples, 2,880 ticks) of the first shown picture's PTS.
  ASSERT_TRUE(st.first_pts_valid);
  const uint8_t* h = &audio[9];  // the first audio PES header's PTS
  const uint64_t first_audio_pts = (uint64_t{h[0]} >> 1 & 7) << 30 | uint64_t{h[1]} << 22 |
                                   (uint64_t{h[2]} >> 1) << 15 | uint64_t{h[3]} << 7 | uint64_t{h[4]} >> 1;
  EXPECT_EQ(st.first_pts, first_audio_pts) << "the first frame played";
  const double sound_ns = static_cast<double>(speakers_from) + static_cast<double>(start) * 1e9 / 48000.0;
  EXPECT_NEAR(stc_at(sound_ns), static_cast<double>(first_video_pts), 2880.0);
  RecordProperty("sound_start_against_first_picture_ticks",
                 static_cast<int>(stc_at(sound_ns) - static_cast<double>(first_video_pts)));
}

}  // namespace
}  // namespace vdctest
