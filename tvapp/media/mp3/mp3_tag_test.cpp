// The tag reader on the folder's tagged files, on files tagged at test time
// by eyeD3 and on tags built here, each file's content cross-checked with
// mutagen-inspect (and eyeD3 and mpg123 where they show it). Files are read
// under a scratch board root, as the media manager's paths are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/boardfs.h"
#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mp3_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
Bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes syncsafe(uint32_t v) {
  return {static_cast<uint8_t>((v >> 21) & 0x7F), static_cast<uint8_t>((v >> 14) & 0x7F),
          static_cast<uint8_t>((v >> 7) & 0x7F), static_cast<uint8_t>(v & 0x7F)};
}

// ID3v2.3 frame, ID3v2.2 frame, ISO-8859-1 text body, and a whole tag.
Bytes frame23(const char* id, const Bytes& body) {
  return text(id) + be32(static_cast<uint32_t>(body.size())) + Bytes{0, 0} + body;
}
Bytes frame22(const char* id, const Bytes& body) {
  uint32_t n = static_cast<uint32_t>(body.size());
  return text(id) + Bytes{static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)} + body;
}
Bytes latin1(const std::string& s) { return Bytes{0} + text(s); }
Bytes tag(uint8_t version, uint8_t flags, const Bytes& body, size_t padding) {
  Bytes b = body;
  b.resize(b.size() + padding, 0);
  return text("ID3") + Bytes{version, 0, flags} + syncsafe(static_cast<uint32_t>(b.size())) + b;
}
Bytes id3v1(const std::string& title) {
  Bytes b = text("TAG");
  Bytes t(125, 0);
  std::memcpy(t.data(), title.data(), title.size());
  return b + t;
}
Bytes jpeg() {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  b.resize(600, 0x11);
  return b;
}

class TagReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    board_ = new mp3test::ScratchDir;
    std::string music = board_->path() + "/mnt/usb/music";
    std::string cd = "cd '" + music + "' && ";
    ok_ = mp3test::run("mkdir -p '" + music + "'") &&
          // The streams the tests read are copied beneath the board root (a
          // link out of it is not followed).
          mp3test::run("mkdir -p '" + board_->path() + "/mnt/usb/vectors' && cd '" + mp3test::vectors_dir() +
                       "' && cp l3-he_free.bit l3-nonstandard-*.bit '" + board_->path() + "/mnt/usb/vectors'") &&
          mp3test::run(cd + "sox -R -q -n -r 44100 -c 2 -b 16 in.wav synth 3 sine 440 gain -10") &&
          mp3test::run(cd + "lame --quiet -b 128 in.wav plain.mp3") &&
          mp3test::run(cd + "lame --quiet -V 5 in.wav vbr.mp3") &&
          // Twenty seconds of a sweep in noise without a Xing header (-t):
          // of varying and of constant bit rate, MPEG-1 stereo and MPEG-2 mono.
          mp3test::run(cd + "sox -R -q -n -r 44100 -c 2 -b 16 long.wav synth 20 sine 200-6000 pinknoise gain -12") &&
          mp3test::run(cd + "lame --quiet -t -V 4 long.wav vbr-bare.mp3") &&
          mp3test::run(cd + "lame --quiet -t -m m --resample 22.05 -V 6 long.wav vbr-bare-22k.mp3") &&
          mp3test::run(cd + "lame --quiet -t -b 96 long.wav cbr-bare.mp3") &&
          // The same sound after three seconds of silence: its first frames
          // all have the lowest bit rate.
          mp3test::run(cd + "sox -R -q long.wav quiet.wav pad 3 0") &&
          mp3test::run(cd + "lame --quiet -t -V 4 quiet.wav vbr-quiet.mp3");
    ok_ = ok_ && bfs::set_root(board_->path().c_str()) == 0;
    const char* script =
        "import sys\n"
        "from mutagen.id3 import ID3\n"
        "from mutagen.apev2 import APEv2\n"
        "for reader in (ID3, APEv2):\n"
        "    try:\n"
        "        t = reader(sys.argv[1])\n"
        "        print(t.pprint())\n"
        "        for f in getattr(t, 'unknown_frames', []):\n"
        "            print('unknown frame ' + f[:4].decode('latin-1'))\n"
        "    except Exception as e:\n"
        "        print(reader.__name__, e)\n";
    mp3test::write_file(board_->path() + "/read_tags.py", Bytes(script, script + std::strlen(script)));
    if (!ok_) return;
    // eyeD3 writes these.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(300, 0);
    mp3test::write_file(music + "/pic.jpg", jpeg());
    mp3test::write_file(music + "/pic.png", png);
    const char* eyed3 = "eyeD3 --no-color --no-config ";
    ok_ = mp3test::run(cd + "cp plain.mp3 v23.mp3 && " + eyed3 +
                       "--to-v2.3 -t 'Title Twenty-Three' -a 'The Artist' -A 'The Album' --text-frame TYER:1999 -n 7 "
                       "--text-frame TLEN:215000 --add-image pic.jpg:FRONT_COVER v23.mp3 > /dev/null 2>&1") &&
          mp3test::run(cd + "cp plain.mp3 v24.mp3 && " + eyed3 +
                       "--to-v2.4 -t 'Title Twenty-Four' --add-image pic.png:FRONT_COVER v24.mp3 > /dev/null 2>&1") &&
          mp3test::run(cd + "cp plain.mp3 utf16.mp3 && " + eyed3 +
                       "--to-v2.3 --encoding utf16 -t 'Ünïcödé Title' utf16.mp3 > /dev/null 2>&1") &&
          mp3test::run(cd + "cp plain.mp3 utf8.mp3 && " + eyed3 +
                       "--to-v2.4 --encoding utf8 -t '日本' utf8.mp3 > /dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete board_;
    board_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_) << "the board root or the tagged files could not be made";
    std::memset(&g_mp3_replay_gain, 0, sizeof g_mp3_replay_gain);
    std::memset(&info_, 0, sizeof info_);
  }

  static std::string host(const std::string& target) { return board_->path() + target; }
  // Writes a file under the music folder; answers its target path.
  static std::string put(const std::string& name, const Bytes& bytes) {
    std::string target = "/mnt/usb/music/" + name;
    mp3test::write_file(host(target), bytes);
    return target;
  }
  static Bytes audio() { return mp3test::read_file(host("/mnt/usb/music/plain.mp3")); }
  // What mutagen reads: mutagen-inspect, and for files it cannot take as
  // MPEG audio (a single frame) or whose APE tag it does not look for, its
  // ID3 (with ID3v1) and APEv2 readers; frames it does not know are listed
  // by id.
  static std::string mutagen(const std::string& target) {
    std::string h = "'" + host(target) + "'";
    return mp3test::output_of("mutagen-inspect " + h + " 2>&1; /usr/bin/python3 '" + board_->path() +
                              "/read_tags.py' " + h + " 2>&1");
  }

  // Reads the tags of a target path into info_ (size from the file).
  int get(const std::string& target) {
    path_ = target;
    info_.path = path_.data();
    struct stat st;
    info_.size = stat(host(target).c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_size) : 0;
    rate_ = 0xFFFF;
    return mp3_GetTag(&info_, &rate_);
  }

  static mp3test::ScratchDir* board_;
  static bool ok_;
  Mp3TrackInfo info_;
  std::string path_;
  uint16_t rate_ = 0;
};
mp3test::ScratchDir* TagReader::board_ = nullptr;
bool TagReader::ok_ = false;

TEST_F(TagReader, Id3v2AtTheStartOfTheFoldersFile) {
  std::string f = "/mnt/usb/vectors/l3-nonstandard-id3v2.bit";
  EXPECT_NE(mutagen(f).find("TIT2=test title"), std::string::npos);
  EXPECT_NE(mp3test::output_of("eyeD3 --no-color --no-config '" + host(f) + "' 2>&1").find("title: test title"),
            std::string::npos);
  EXPECT_EQ(get(f), 0);  // one frame: no second header confirms it
  EXPECT_STREQ(info_.title, "test title");
  EXPECT_EQ(info_.audio_start, 1856u);
  EXPECT_EQ(info_.picture_offset, 0u);
  EXPECT_EQ(rate_, 0);
}

TEST_F(TagReader, ApeItemKeysAreCaseSensitive) {
  std::string f = "/mnt/usb/vectors/l3-nonstandard-apetag.bit";
  EXPECT_NE(mutagen(f).find("TITLE=test"), std::string::npos);
  EXPECT_EQ(get(f), 0);
  // "TITLE" is not "Title": the title is the file's name.
  EXPECT_STREQ(info_.title, "l3-nonstandard-apetag.bit");
  EXPECT_EQ(info_.audio_start, 0u);
}

TEST_F(TagReader, Id3v1AtTheEnd) {
  std::string f = "/mnt/usb/vectors/l3-nonstandard-id3v1.bit";
  EXPECT_NE(mutagen(f).find("TIT2=test"), std::string::npos);
  std::strcpy(info_.album, "untouched");
  EXPECT_EQ(get(f), 0);
  EXPECT_STREQ(info_.title, "test");
  EXPECT_STREQ(info_.artist, "");
  EXPECT_STREQ(info_.album, "");  // the ID3v1 tag has an (empty) album
  EXPECT_EQ(info_.year, 0);
  EXPECT_EQ(info_.track, 0);
}

TEST_F(TagReader, AFileThatEndsWhereItsAudioWouldStartSearchesNoXingHeader) {
  EXPECT_EQ(mp3_XingSearchWindow(false, 1856, 1856), -1);
  EXPECT_EQ(mp3_XingSearchWindow(false, 1858, 1856), 1);
  EXPECT_EQ(mp3_XingSearchWindow(true, 100000, 1856), 3000);
  EXPECT_EQ(mp3_XingSearchWindow(false, 100000, 1856), 100);
  EXPECT_EQ(get("/mnt/usb/vectors/l3-nonstandard-id3v2-only.bit"), 0);
  EXPECT_STREQ(info_.title, "test title");
  EXPECT_EQ(info_.audio_start, 1856u);
  EXPECT_EQ(info_.duration, 0u);
  EXPECT_EQ(info_.bitrate, 0u);
}

TEST_F(TagReader, Id3v23FramesWithPlainSizes) {
  std::string f = "/mnt/usb/music/v23.mp3";
  std::string m = mutagen(f);
  for (const char* line : {"TIT2=Title Twenty-Three", "TPE1=The Artist", "TALB=The Album", "TLEN=215000", "TRCK=07",
                           "TDRC=1999", "APIC=cover front,  (image/jpeg, 600 bytes)"})
    EXPECT_NE(m.find(line), std::string::npos) << line << " in " << m;
  EXPECT_NE(mp3test::output_of("mpg123 -t '" + host(f) + "' 2>&1").find("Title:   Title Twenty-Three"),
            std::string::npos);
  EXPECT_EQ(get(f), 1);
  EXPECT_EQ(rate_, 44100);
  EXPECT_STREQ(info_.title, "Title Twenty-Three");
  EXPECT_STREQ(info_.artist, "The Artist");
  EXPECT_STREQ(info_.album, "The Album");
  EXPECT_EQ(info_.year, 1999);
  EXPECT_EQ(info_.track, 7);
  EXPECT_EQ(info_.length_ms, 215000u);
  EXPECT_EQ(info_.duration, 215u);  // from TLEN, whatever the bit rate says
  EXPECT_EQ(info_.bitrate, 128u * 1024);
  // The audio starts after the tag (its size + 10), and the picture offset
  // points at the JPEG data.
  Bytes b = mp3test::read_file(host(f));
  uint32_t tag_size = static_cast<uint32_t>(b[6] << 21 | b[7] << 14 | b[8] << 7 | b[9]);
  EXPECT_EQ(info_.audio_start, tag_size + 10);
  ASSERT_GT(info_.picture_offset, 0u);
  ASSERT_LT(info_.picture_offset + 3, b.size());
  EXPECT_EQ(b[info_.picture_offset], 0xFF);
  EXPECT_EQ(b[info_.picture_offset + 1], 0xD8);
  EXPECT_EQ(b[info_.picture_offset + 2], 0xFF);
}

TEST_F(TagReader, Id3v24FrameSizesAreSyncsafeAndAPngPictureIsNotTaken) {
  // eyeD3 writes the 300-byte PNG picture first: its size reads differently
  // as a plain number, and the title after it is only found with the
  // syncsafe size.
  std::string f = "/mnt/usb/music/v24.mp3";
  std::string m = mutagen(f);
  EXPECT_NE(m.find("TIT2=Title Twenty-Four"), std::string::npos);
  EXPECT_NE(m.find("image/png"), std::string::npos);
  Bytes b = mp3test::read_file(host(f));
  ASSERT_EQ(b[3], 4);
  ASSERT_EQ(std::string(b.begin() + 10, b.begin() + 14), "APIC");
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Title Twenty-Four");
  EXPECT_EQ(info_.picture_offset, 0u);
}

// Sizes past the low groups of a syncsafe number: a JPEG picture padded to 16 KiB + 1 and to 2 MiB + 1 bytes of
// frame body, in a tag with padding of its own. The frame after the picture is found, the picture offset is the
// JPEG's first byte and the audio starts after the tag.
TEST_F(TagReader, LargeTagsAndPicturesKeepTheirSyncsafeSizes) {
  struct Case {
    uint8_t version;
    uint32_t picture_body;  // the APIC frame's body
    size_t padding;
  };
  const Case cases[] = {{4, 16 * 1024 + 1, 100}, {4, 2 * 1024 * 1024 + 1, 16 * 1024}, {3, 2 * 1024 * 1024 + 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID3v2." << int{c.version} << ", picture frame of " << c.picture_body);
    const Bytes head = Bytes{0} + text("image/jpeg") + Bytes{0, 3} + text("cover") + Bytes{0};
    Bytes picture = jpeg();
    picture.resize(c.picture_body - head.size(), 0x22);
    auto frame = [&](const char* id, const Bytes& body) {
      const uint32_t n = static_cast<uint32_t>(body.size());
      return text(id) + (c.version == 4 ? syncsafe(n) : be32(n)) + Bytes{0, 0} + body;
    };
    const Bytes title = frame("TIT2", latin1("Big Picture"));
    const Bytes body = title + frame("APIC", head + picture) + frame("TPE1", latin1("After It"));
    const Bytes t = tag(c.version, 0, body, c.padding);
    ASSERT_EQ(t.size(), 10 + body.size() + c.padding);
    std::string f = put("large.mp3", t + audio());
    ASSERT_EQ(get(f), 1);
    EXPECT_STREQ(info_.title, "Big Picture");
    EXPECT_STREQ(info_.artist, "After It") << "the frame after the picture";
    EXPECT_EQ(info_.audio_start, t.size());
    EXPECT_EQ(info_.picture_offset, 10 + title.size() + 10 + head.size());
  }
}

TEST_F(TagReader, Utf16TitlesKeepTheLowByteOfEachCharacter) {
  std::string f = "/mnt/usb/music/utf16.mp3";
  EXPECT_NE(mutagen(f).find("TIT2=Ünïcödé Title"), std::string::npos);
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title,
               "\xDCn\xEF"
               "c\xF6"
               "d\xE9 Title");
  // UTF-8 beginning with a multi-byte character is repacked as big-endian
  // units of the first character's length: U+65E5 U+672C.
  EXPECT_NE(mutagen("/mnt/usb/music/utf8.mp3").find("TIT2=日本"), std::string::npos);
  EXPECT_EQ(get("/mnt/usb/music/utf8.mp3"), 1);
  EXPECT_STREQ(info_.title, "\x65\xE5\x67\x2C");
}

TEST_F(TagReader, AXingHeaderGivesTheDurationFromItsFrameCount) {
  std::string f = "/mnt/usb/music/vbr.mp3";
  Bytes b = mp3test::read_file(host(f));
  auto at = std::search(b.begin(), b.end(), std::begin("Xing"), std::end("Xing") - 1);
  ASSERT_NE(at, b.end());
  size_t x = static_cast<size_t>(at - b.begin());
  uint32_t frames = static_cast<uint32_t>(b[x + 8] << 24 | b[x + 9] << 16 | b[x + 10] << 8 | b[x + 11]);
  EXPECT_EQ(get(f), 1);
  uint32_t expected = static_cast<uint32_t>(static_cast<float>(frames * 1152u) / 44100.0f);
  EXPECT_EQ(info_.duration, expected);
  EXPECT_EQ(info_.bitrate, static_cast<uint32_t>(static_cast<uint64_t>(b.size()) * 8 / expected * 1024 / 1000));
  // mutagen reports the length without the encoder's delay and padding.
  std::string m = mutagen(f);
  EXPECT_NE(m.find("VBR"), std::string::npos) << m;
  EXPECT_NE(m.find(", 3.0"), std::string::npos) << m;
}

TEST_F(TagReader, WithoutAXingHeaderAFileOfVaryingBitRateTakesItsLengthFromItsFramesMeanLength) {
  // The oracle is the stream's frame count (ffprobe counting its packets),
  // not ffprobe's duration, which it estimates from the first frames' bit
  // rate as the header alone would: 62 s for the 23 s of the quiet start.
  // The first frame's bit rate alone (a 256 kbit/s frame ahead of a stream
  // of about 130, or 32 kbit/s of silence) would halve or treble it.
  struct Case {
    const char* name;
    double seconds;  // about
  };
  for (const Case& c : {Case{"vbr-bare.mp3", 20}, Case{"vbr-bare-22k.mp3", 20}, Case{"vbr-quiet.mp3", 23}}) {
    SCOPED_TRACE(c.name);
    const std::string f = std::string("/mnt/usb/music/") + c.name;
    EXPECT_EQ(get(f), 1);
    const std::string probe = mp3test::output_of(
        "ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets,sample_rate -of "
        "csv=p=0 '" +
        host(f) + "'");
    const size_t comma = probe.find(',');
    ASSERT_NE(comma, std::string::npos) << probe;
    const double rate = std::atof(probe.c_str()), frames = std::atof(probe.c_str() + comma + 1);
    ASSERT_EQ(rate, rate_);
    const double real = frames * (rate == 44100 ? 1152 : 576) / rate;
    ASSERT_NEAR(real, c.seconds, 1.0) << probe;
    EXPECT_NEAR(info_.duration, real, 0.1 * real) << frames << " frames";
    // The bit rate follows the length: the audio's bits over its seconds.
    ASSERT_GT(info_.duration, 0u);
    EXPECT_EQ(info_.bitrate,
              static_cast<uint32_t>(uint64_t{info_.size - info_.audio_start} * 8 / info_.duration * 1024 / 1000));
  }
  // A file of one bit rate keeps the figure of its first frame: its bytes
  // after the audio start at 96 kbit/s.
  EXPECT_EQ(get("/mnt/usb/music/cbr-bare.mp3"), 1);
  EXPECT_EQ(info_.bitrate, 96u * 1024);
  EXPECT_EQ(info_.duration, static_cast<uint32_t>(uint64_t{info_.size - info_.audio_start} * 8 / 96000));
}

TEST_F(TagReader, AFreeFormatFirstFrameGivesTheDurationAt128kbit) {
  std::string f = "/mnt/usb/vectors/l3-he_free.bit";
  EXPECT_EQ(get(f), 1);
  EXPECT_EQ(rate_, 44100);
  EXPECT_EQ(info_.duration, static_cast<uint32_t>(26645ull * 8 / 128000));
  EXPECT_EQ(info_.bitrate, 0u);
  EXPECT_STREQ(info_.title, "l3-he_free.bit");
}

TEST_F(TagReader, ALeadingId3v2HidesATrailingId3v1) {
  Bytes b = mp3test::read_file(host("/mnt/usb/music/v23.mp3")) + id3v1("v1 title");
  std::string f = put("both.mp3", b);
  std::string m = mutagen(f);
  EXPECT_NE(m.find("TIT2=Title Twenty-Three"), std::string::npos) << m;
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Title Twenty-Three");
}

TEST_F(TagReader, WithoutTagsTheTitleIsTheFileName) {
  std::string f = put("song.mp3.old.mp3", audio());
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "song");
  EXPECT_EQ(info_.audio_start, 0u);
  std::string name(150, 'n');
  f = put(name + ".mp3", audio());
  std::memset(info_.title, 0, sizeof info_.title);
  std::strcpy(info_.album, "untouched");
  EXPECT_EQ(get(f), 1);
  EXPECT_EQ(std::string(info_.title), std::string(127, 'n'));
  EXPECT_STREQ(info_.album, "untouched");
}

TEST_F(TagReader, AFileThatCannotBeOpenedGivesNothing) {
  std::strcpy(info_.title, "kept");
  EXPECT_EQ(get("/mnt/usb/music/missing.mp3"), 0);
  EXPECT_EQ(rate_, 0);
  EXPECT_STREQ(info_.title, "kept");
  EXPECT_EQ(mp3_TagContext()->end_code, kMpaEndNotOpened);
  EXPECT_EQ(mp3_GetTag(nullptr, nullptr), 0);
}

TEST_F(TagReader, Id3v22ThreeCharacterFrames) {
  Bytes pic = frame22("PIC", Bytes{0} + text("jpg") + Bytes{3} + text("cover") + Bytes{0} + jpeg());
  Bytes body = frame22("TT2", latin1("Two Two")) + frame22("TP1", latin1("Old Artist")) +
               frame22("TAL", latin1("Old Album")) + frame22("TYE", latin1("1987")) + frame22("TRK", latin1("3/9")) +
               pic;
  Bytes t = tag(2, 0, body, 64);
  std::string f = put("v22.mp3", t + audio());
  std::string m = mutagen(f);
  for (const char* line : {"TIT2=Two Two", "TPE1=Old Artist", "TALB=Old Album", "TRCK=3/9"})
    EXPECT_NE(m.find(line), std::string::npos) << line << " in " << m;
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Two Two");
  EXPECT_STREQ(info_.artist, "Old Artist");
  EXPECT_STREQ(info_.album, "Old Album");
  EXPECT_EQ(info_.year, 1987);
  EXPECT_EQ(info_.track, 3);
  EXPECT_EQ(info_.audio_start, t.size());
  EXPECT_EQ(info_.picture_offset, t.size() - 64 - jpeg().size());
}

TEST_F(TagReader, AnId3v23ExtendedHeaderIsPassedOverByItsSize) {
  // ID3v2.3's extended header: a 32-bit size without itself (6, or 10 with
  // a CRC), two flag bytes and the padding size.
  Bytes ext = be32(10) + Bytes{0x80, 0} + be32(40) + be32(0x12345678);
  Bytes t = tag(3, 0x40, ext + frame23("TIT2", latin1("Extended")), 40);
  std::string f = put("ext.mp3", t + audio());
  EXPECT_NE(mutagen(f).find("TIT2=Extended"), std::string::npos);
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Extended");
  EXPECT_EQ(info_.audio_start, t.size());
}

TEST_F(TagReader, AFrameLargerThanTheFileAbandonsTheTagForTheEndProbes) {
  Bytes body = frame23("TIT2", latin1("Lost")) + text("TALB") + be32(0x7FFFFFF0) + Bytes{0, 0, 0};
  std::string f = put("large.mp3", tag(3, 0, body, 16) + audio() + id3v1("End Title"));
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "End Title");
  EXPECT_EQ(info_.audio_start, 0u);  // no tag at the start any more
}

TEST_F(TagReader, ApeItemsAtTheEnd) {
  Bytes items;
  uint32_t count = 0;
  for (auto [key, value] : {std::pair{"Title", "Ape Title"},
                            {"Artist", "Ape Artist"},
                            {"Album", "Ape Album"},
                            {"Track", "12"},
                            {"Year", "2001"},
                            {"Genre", "Rock"}}) {
    items = items + le32(static_cast<uint32_t>(std::strlen(value))) + le32(0) + text(key) + Bytes{0} + text(value);
    ++count;
  }
  uint32_t size = static_cast<uint32_t>(items.size()) + 32;
  auto head = [&](uint32_t flags) {
    return text("APETAGEX") + le32(2000) + le32(size) + le32(count) + le32(flags) + Bytes(8, 0);
  };
  std::string f = put("ape.mp3", audio() + head(0xA0000000) + items + head(0x80000000));
  std::string m = mutagen(f);
  EXPECT_NE(m.find("Title=Ape Title"), std::string::npos) << m;
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Ape Title");
  EXPECT_STREQ(info_.artist, "Ape Artist");
  EXPECT_STREQ(info_.album, "Ape Album");
  EXPECT_EQ(info_.track, 12);
  EXPECT_EQ(info_.year, 2001);
}

TEST_F(TagReader, AnId3v24TagAtTheEndIsFoundByItsFooter) {
  Bytes frames = text("TIT2") + syncsafe(7) + Bytes{0, 0} + latin1("At End") + text("TPE1") + syncsafe(5) +
                 Bytes{0, 0} + latin1("Tail");
  Bytes size = syncsafe(static_cast<uint32_t>(frames.size()));
  Bytes trailer = text("ID3") + Bytes{4, 0, 0x10} + size + frames + text("3DI") + Bytes{4, 0, 0x10} + size;
  std::string f = put("footer.mp3", audio() + trailer);
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "At End");
  EXPECT_STREQ(info_.artist, "Tail");
  EXPECT_EQ(info_.audio_start, 0u);
}

TEST_F(TagReader, TheAudioStartsAfterALeadingApeOrId3v2Tag) {
  Bytes items = le32(8) + le32(0) + text("Title") + Bytes{0} + text("Ape Head");
  uint32_t size = static_cast<uint32_t>(items.size()) + 32;
  auto head = [&](uint32_t flags) {
    return text("APETAGEX") + le32(2000) + le32(size) + le32(1) + le32(flags) + Bytes(8, 0);
  };
  Bytes ape = head(0xA0000000) + items + head(0x80000000);
  std::string f = put("ape-first.mp3", ape + audio());
  EXPECT_NE(mutagen(f).find("Title=Ape Head"), std::string::npos);
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Ape Head");
  EXPECT_EQ(info_.audio_start, size + 32);
  // The player's seek past the leading tag uses what the last call found.
  auto ctx = mp3test::new_context();
  ctx->file = std::fopen(host(f).c_str(), "rb");
  ASSERT_TRUE(ctx->file);
  std::fseek(ctx->file, 100, SEEK_SET);
  EXPECT_EQ(mp3_SeekAudioStart(ctx.get()), 0);
  EXPECT_EQ(std::ftell(ctx->file), static_cast<long>(size + 32));
  std::fclose(ctx->file);
  EXPECT_EQ(get("/mnt/usb/music/v23.mp3"), 1);
  ctx->file = std::fopen(host("/mnt/usb/music/v23.mp3").c_str(), "rb");
  EXPECT_EQ(mp3_SeekAudioStart(ctx.get()), 0);
  EXPECT_EQ(std::ftell(ctx->file), static_cast<long>(info_.audio_start));
  std::fclose(ctx->file);
  EXPECT_EQ(get("/mnt/usb/vectors/l3-nonstandard-id3v1.bit"), 0);
  ctx->file = std::fopen(host("/mnt/usb/music/v23.mp3").c_str(), "rb");
  std::fseek(ctx->file, 100, SEEK_SET);
  EXPECT_EQ(mp3_SeekAudioStart(ctx.get()), 0);
  EXPECT_EQ(std::ftell(ctx->file), 0);  // the tag found was at the end
  std::fclose(ctx->file);
  ctx->file = nullptr;
  EXPECT_EQ(mp3_SeekAudioStart(ctx.get()), 14);
}

// An APE tag at the start whose size reaches past any file position (a
// 32-bit size near 4 GiB): the audio start is the file's end, and so is
// the player's position after the tag.
TEST_F(TagReader, ALeadingApeTagOfAlmostFourGigabytesLeavesNoAudio) {
  const Bytes head = text("APETAGEX") + le32(2000) + le32(0xFFFFFFF0u) + le32(0) + le32(0xA0000000) + Bytes(8, 0);
  const Bytes file = head + audio();
  const std::string f = put("ape-huge.mp3", file);
  EXPECT_EQ(get(f), 0) << "no frame after the tag";
  EXPECT_EQ(info_.audio_start, file.size());
  auto ctx = mp3test::new_context();
  ctx->file = std::fopen(host(f).c_str(), "rb");
  ASSERT_TRUE(ctx->file);
  EXPECT_EQ(mp3_SeekAudioStart(ctx.get()), 0);
  EXPECT_EQ(std::ftell(ctx->file), static_cast<long>(file.size()));
  std::fclose(ctx->file);
}

TEST_F(TagReader, AReplayGainFrameSetsTheRadioGain) {
  // Peak, radio gain (name 1, originator 3, +6.0 dB), audiophile gain.
  Bytes rgad = frame23("RGAD", be32(0x3F800000) + Bytes{0x2C, 0x3C, 0x00, 0x00});
  std::string f = put("rgad.mp3", tag(3, 0, rgad + frame23("TIT2", latin1("Gain")), 20) + audio());
  EXPECT_NE(mutagen(f).find("unknown frame RGAD"), std::string::npos);
  EXPECT_EQ(get(f), 1);
  EXPECT_STREQ(info_.title, "Gain");
  EXPECT_TRUE(g_mp3_replay_gain.present);
  EXPECT_TRUE(g_mp3_replay_gain.apply);
  EXPECT_EQ(g_mp3_replay_gain.radio, 0x2C3C);
  EXPECT_EQ(g_mp3_replay_gain.factor, mp3_ReplayGainFactor(60));
  EXPECT_NEAR(g_mp3_replay_gain.factor / 8388608.0, 1.995, 0.001);
  // The next file without one clears it.
  EXPECT_EQ(get("/mnt/usb/music/v23.mp3"), 1);
  EXPECT_FALSE(g_mp3_replay_gain.present);
}

}  // namespace
