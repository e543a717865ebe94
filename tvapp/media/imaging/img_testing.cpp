/*
 * Gives the imaging tests their input, their reference pictures and their measures. A global
 * environment builds a temporary board root with a copy of the fixtures; picture variants are then
 * made on demand by command-line tools, or JPEG streams are written bit by bit. Files are decoded
 * through the engine and compared with pictures from outside tools. Two kinds of path are in use:
 * target paths such as /data/x.jpg, which the engine opens beneath the board root, and host paths
 * for the tools and plain file access. Until the environment is set up the root is empty and
 * neither variants nor decoding work.
 */
#include "tvapp/media/imaging/img_testing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/fs/boardfs.h"
#include "tvapp/media/imaging/img_mem.h"

namespace imgtest {
namespace {

std::string g_root;      // the board root of the run
std::string g_variants;  // host folder of the variants

// How each variant is made from the fixtures ($D) into the variants folder
// ($V); a variant is made when a test first asks for it.
struct Recipe {
  // File name in the variants folder; the command has to create exactly this file, or it is run
  // again on the next request.
  const char* name;
  const char* needs;  // another variant made first, or null
  const char* command;
};
// clang-format off
const Recipe kRecipes[] = {
    // One picture in every sampling, grey, cropped and with its own tables.
    {"s420.jpg", nullptr, "cjpeg -dct int -baseline -sample 2x2 -outfile $V/s420.jpg $D/testorig.ppm"},
    {"s422.jpg", nullptr, "cjpeg -dct int -baseline -sample 2x1 -outfile $V/s422.jpg $D/testorig.ppm"},
    {"s440.jpg", nullptr, "cjpeg -dct int -baseline -sample 1x2 -outfile $V/s440.jpg $D/testorig.ppm"},
    {"s444.jpg", nullptr, "cjpeg -dct int -baseline -sample 1x1 -outfile $V/s444.jpg $D/testorig.ppm"},
    {"grey.jpg", nullptr, "cjpeg -dct int -baseline -grayscale -outfile $V/grey.jpg $D/testorig.ppm"},
    {"optimized.jpg", nullptr, "cjpeg -dct int -baseline -optimize -outfile $V/optimized.jpg $D/testorig.ppm"},
    {"crop.jpg", "s444.jpg", "jpegtran -crop 101x67+19+13 -outfile $V/crop.jpg $V/s444.jpg"},
    // Restart intervals of one row, two rows and three MCUs, and a picture
    // four MCUs wide.
    {"r1.jpg", nullptr, "cjpeg -dct int -baseline -sample 2x2 -restart 1 -outfile $V/r1.jpg $D/testorig.ppm"},
    {"r2.jpg", nullptr, "cjpeg -dct int -baseline -sample 2x2 -restart 2 -outfile $V/r2.jpg $D/testorig.ppm"},
    {"r3b.jpg", nullptr, "cjpeg -dct int -baseline -sample 2x2 -restart 3B -outfile $V/r3b.jpg $D/testorig.ppm"},
    {"crop64.ppm", nullptr, "$C $D/testorig.ppm -crop 64x64+40+40 +repage $V/crop64.ppm"},
    {"w4.jpg", "crop64.ppm", "cjpeg -dct int -baseline -sample 2x2 -outfile $V/w4.jpg $V/crop64.ppm"},
    {"w4r3b.jpg", "crop64.ppm", "cjpeg -dct int -baseline -sample 2x2 -restart 3B -outfile $V/w4r3b.jpg $V/crop64.ppm"},
    // A picture of 5 x 5 pixels: one partial 4:2:0 MCU.
    {"crop5.ppm", nullptr, "$C $D/testorig.ppm -crop 5x5+100+60 +repage $V/crop5.ppm"},
    {"s5x5.jpg", "crop5.ppm", "cjpeg -dct int -baseline -sample 2x2 -outfile $V/s5x5.jpg $V/crop5.ppm"},
    {"restarts_none.jpg", nullptr, "jpegtran -copy none -outfile $V/restarts_none.jpg $D/restarts.jpg"},
    // A 4000 x 3000 photo, 3/8 of it for a 960 x 540 window (1500 x 1125).
    {"big.ppm", nullptr, "$C $D/testorig.ppm -resize 4000x3000! $V/big.ppm"},
    {"big.jpg", "big.ppm", "cjpeg -dct int -baseline -outfile $V/big.jpg $V/big.ppm"},
    // Frames a baseline decoder refuses.
    {"q1.jpg", nullptr, "cjpeg -dct int -quality 1 -outfile $V/q1.jpg $D/testorig.ppm"},
    {"progressive.jpg", nullptr, "cjpeg -dct int -progressive -outfile $V/progressive.jpg $D/testorig.ppm"},
    {"arithmetic.jpg", nullptr, "cjpeg -dct int -arithmetic -outfile $V/arithmetic.jpg $D/testorig.ppm"},
    // A clean 4:2:2 picture of the motion-JPEG frame (jpegtran warns about
    // the junk before its markers).
    {"mjpeg_clean.jpg", nullptr,
     "jpegtran -copy none -outfile $V/mjpeg_clean.jpg $D/refused/mjpeg.jpg 2>/dev/null || test -s $V/mjpeg_clean.jpg"},
    // Exif variants.
    {"thumb.ppm", nullptr, "$C $D/testorig.ppm -resize 160x120! $V/thumb.ppm"},
    {"thumb.jpg", "thumb.ppm", "cjpeg -dct int -baseline -outfile $V/thumb.jpg $V/thumb.ppm"},
    {"thumb1.jpg", "thumb.jpg", "exiftool -q -n \"-ThumbnailImage<=$V/thumb.jpg\" -o $V/thumb1.jpg $D/Landscape_1.jpg"},
    {"orient9.jpg", nullptr, "exiftool -q -n -Orientation=9 -o $V/orient9.jpg $D/Landscape_1.jpg"},
    {"thumb6.jpg", "thumb.jpg",
     "exiftool -q -n \"-ThumbnailImage<=$V/thumb.jpg\" -IFD1:Orientation=6 -o $V/thumb6.jpg $D/Landscape_6.jpg"},
    {"ii.jpg", nullptr, "exiftool -q -n -ExifByteOrder=II -Orientation=3 -o $V/ii.jpg $D/Landscape_1.jpg"},
    {"make40.jpg", nullptr,
     "exiftool -q -n -Make=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn -Model=Five -ISO=400 -o $V/make40.jpg "
     "$D/Landscape_1.jpg"},
    {"dates.jpg", nullptr,
     "exiftool -q -n \"-DateTimeOriginal=2007:04:30 09:00:00\" \"-ModifyDate=2007:05:01 10:20:30\" -o "
     "$V/dates.jpg $D/Landscape_1.jpg"},
    {"apex.jpg", nullptr, "exiftool -q -n -ShutterSpeedValue=0.015625 -ApertureValue=4 -o $V/apex.jpg $D/Landscape_1.jpg"},
};
// clang-format on

std::string expand(const std::string& command) {
  std::string out;
  for (size_t i = 0; i < command.size(); ++i) {
    // $D, $V and $C are replaced; a dollar sign before another character is dropped together with
    // that character, and one at the very end is kept. "$V/r1.jpg" becomes the host path of r1.jpg
    // in the variants folder.
    if (command[i] == '$' && i + 1 < command.size()) {
      char k = command[++i];
      if (k == 'D') out += data_dir();
      else if (k == 'V') out += g_variants;
      else if (k == 'C') out += tool("convert");
      continue;
    }
    out += command[i];
  }
  return out;
}

void ensure_variant(const std::string& name) {
  std::string host = g_variants + "/" + name;
  // An existing file is taken as it is, so a variant is made once per run and files that a test
  // wrote itself need no recipe. A name with neither file nor recipe passes silently and shows up
  // later as a file that cannot be opened.
  if (access(host.c_str(), F_OK) == 0) return;
  if (name == "q16.jpg") {
    // The 16-bit quantisation tables under a baseline frame marker.
    std::vector<uint8_t> q16 = read_file(data_dir() + "/refused/16bit-qtables.jpg");
    // Writing the bound as i + 1 < size keeps the pair in range and also copes with an empty file,
    // where size - 1 would wrap. Only the first FF C1 pair, the extended sequential frame marker,
    // is changed to C0, the baseline one.
    for (size_t i = 0; i + 1 < q16.size(); ++i) {
      if (q16[i] == 0xFF && q16[i + 1] == 0xC1) {
        q16[i + 1] = 0xC0;
        break;
      }
    }
    write_file(host, q16);
    return;
  }
  for (const Recipe& r : kRecipes) {
    if (name != r.name) continue;
    // Prerequisites may have their own: thumb1.jpg asks for thumb.jpg, which asks for thumb.ppm.
    // The table must hold no cycle, or this recursion would not end.
    if (r.needs) ensure_variant(r.needs);
    std::string out;
    // Error output is folded into the captured text so that the failure message shows what the
    // tool said. ADD_FAILURE does not stop the test.
    if (!run(expand(r.command) + " 2>&1", &out)) ADD_FAILURE() << "variant step failed: " << r.command << "\n" << out;
    return;
  }
}

// GoogleTest runs SetUp once before the first test and TearDown once after the last, so the tests
// share one root and its variants.
class MediaEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/vyr_imaging_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_root = pattern;
    g_variants = g_root + "/variants";
    ASSERT_EQ(mkdir(g_variants.c_str(), 0755), 0);
    // The fixtures are copied beneath the board root: a link out of it
    // is not followed.
    std::string out;
    // The folder data does not exist yet, so cp creates it as the copy itself and a fixture lies
    // directly at /data/name beneath the root.
    ASSERT_TRUE(run("cp -r " + data_dir() + " " + g_root + "/data 2>&1", &out)) << out;
    ASSERT_EQ(bfs::set_root(g_root.c_str()), 0);
    ASSERT_EQ(mem_init(kMemPlain), 0);
  }
  void TearDown() override {
    // The root is still empty if mkdtemp failed, and then there is nothing to remove.
    if (!g_root.empty()) run("rm -rf " + g_root);
  }
};

// Registered by a static initialiser, which needs no call from main. GoogleTest takes ownership of
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new MediaEnvironment);

// Counts the bits of the absolute value, which is the JPEG size category: 0 gives 0, 1 gives 1, -5
// gives 3 and 255 gives 8.
int category(int v) {
  int a = v < 0 ? -v : v, s = 0;
  while (a) {
    ++s;
    a >>= 1;
  }
  return s;
}

// JPEG writes a negative value as v + 2^s - 1, so its leading bit is 0: with s = 3, 5 becomes 101
// and -5 becomes 2, or 010.
uint32_t magnitude_bits(int v, int s) { return static_cast<uint32_t>(v >= 0 ? v : v + (1 << s) - 1); }

}  // namespace

std::string data_dir() { return std::string(VYR_DATA_DIR) + "/jpeg"; }
std::string variants_dir() { return g_variants; }
// Names the copy beneath the board root, while data_dir names the original on the host.
std::string fixture(const std::string& name) { return "/data/" + name; }
std::string variant(const std::string& name) {
  ensure_variant(name);
  return "/variants/" + name;
}
std::string host_path(const std::string& target) { return g_root + target; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_file(const std::string& host) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(host.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// ASSERT_NE needs a function that returns void. Its failure leaves only this function, so the
// caller goes on without the file.
void write_file(const std::string& host, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr) << host;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> jpeg_files(const std::string& host_dir) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(host_dir.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0) names.push_back(n);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the order of the test files the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns true only for exit status 0, but fills out on a failing command as well. The pipe is
// read to its end before pclose, so a command with much output can finish writing. Only standard
// output is captured unless the command redirects the rest.
bool run(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (out) *out = std::move(text);
  return status == 0;
}

std::string tool(const std::string& name) {
  if (name == "convert") {
    // ImageMagick's own program, not a wrapper of the same name.
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
      if (access(p, X_OK) == 0) return p;
  }
  // Left to the search path of the shell. This also serves convert when neither of the two paths
  // is executable.
  return name;
}

// Reads binary grey (P5) and colour (P6) pictures. Another magic, or fewer bytes than the header
// promises, gives an image without pixels, which is also how a failed tool shows up in the callers
// below.
Image parse_pnm(const std::string& bytes) {
  Image img;
  size_t i = 0;
  // Skips white space and comment lines, then returns the text up to the next white space without
  // consuming that white space.
  auto token = [&]() {
    while (i < bytes.size()) {
      if (bytes[i] == '#') {
        while (i < bytes.size() && bytes[i] != '\n') ++i;
      } else if (std::isspace(static_cast<unsigned char>(bytes[i]))) {
        ++i;
      } else {
        break;
      }
    }
    size_t start = i;
    while (i < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    return bytes.substr(start, i - start);
  };
  std::string magic = token();
  if (magic != "P5" && magic != "P6") return img;
  img.width = std::atoi(token().c_str());
  img.height = std::atoi(token().c_str());
  int maximum = std::atoi(token().c_str());
  // Exactly one byte may be skipped: the first sample can itself have the value of a space or a
  // line feed.
  ++i;  // one white-space byte
  img.channels = magic == "P5" ? 1 : 3;
  size_t n = static_cast<size_t>(img.width) * img.height * img.channels;
  if (maximum > 255) {
    // 16-bit samples, rounded to 8 bits.
    if (i + 2 * n > bytes.size()) return Image{};
    for (size_t k = 0; k < n; ++k) {
      unsigned v = static_cast<uint8_t>(bytes[i + 2 * k]) << 8 | static_cast<uint8_t>(bytes[i + 2 * k + 1]);
      // Adding half the divisor rounds to nearest: 128 gives 0, 129 gives 1, 32768 gives 128 and
      // 65535 gives 255. The divisor takes 65535 as full scale.
      img.px.push_back(static_cast<uint8_t>((v * 255u + 32767u) / 65535u));
    }
    return img;
  }
  if (i + n > bytes.size()) return Image{};
  img.px.assign(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + n));
  return img;
}

// Reference decode at n/8 of full size. The result of run is not looked at, because missing or cut
// output already gives an empty image.
Image djpeg(const std::string& host, int n, bool grey) {
  std::string out;
  std::string cmd = tool("djpeg") + " -dct int " + (grey ? "-grayscale -pnm" : "-ppm") + " -scale " +
                    std::to_string(n) + "/8 " + host + " 2>/dev/null";
  run(cmd, &out);
  return parse_pnm(out);
}

Image png(const std::string& host, bool grey) {
  std::string out;
  // Read at 16 bits and rounded here: some goldens hold 16-bit samples.
  run(tool("convert") + " " + host + " -depth 16 " + (grey ? "pgm:-" : "ppm:-") + " 2>/dev/null", &out);
  return parse_pnm(out);
}

Image magick(const Image& in, const std::string& operation) {
  // upright_operation answers an empty string for orientation 1, and the picture then passes
  // through without a tool being run.
  if (operation.empty()) return in;
  // One fixed file name, overwritten on each use, so two calls must not run at the same time.
  std::string file = g_root + "/magick_in.pnm";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return Image{};
  std::fprintf(f, "%s\n%d %d\n255\n", in.channels == 1 ? "P5" : "P6", in.width, in.height);
  std::fwrite(in.px.data(), 1, in.px.size(), f);
  std::fclose(f);
  std::string out;
  run(tool("convert") + " " + file + " " + operation + " " + (in.channels == 1 ? "pgm:-" : "ppm:-"), &out);
  return parse_pnm(out);
}

// Keeps the top left part. A size beyond the input is cut to the input rather than padded.
Image crop(const Image& in, int width, int height) {
  Image out;
  out.width = std::min(width, in.width);
  out.height = std::min(height, in.height);
  out.channels = in.channels;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int ch = 0; ch < in.channels; ++ch) out.px.push_back(in.at(x, y, ch));
  return out;
}

// Gives the ImageMagick operation that turns a picture stored with this Exif orientation upright.
// Orientations 5 to 8 exchange width and height; 1 and values outside 1 to 8 need no operation.
std::string upright_operation(int orientation) {
  switch (orientation) {
    case 2: return "-flop";
    case 3: return "-rotate 180";
    case 4: return "-flip";
    case 5: return "-transpose";
    case 6: return "-rotate 90";
    case 7: return "-transverse";
    case 8: return "-rotate 270";
    default: return "";
  }
}

// Counts samples, not pixels, so one colour pixel can add 3. With tolerance 2 a difference of 2
// passes and 3 counts. The answer -1 tells pictures that cannot be compared from pictures that
// agree.
int64_t count_differences(const Image& a, const Image& b, int width, int height, int tolerance) {
  if (a.width < width || b.width < width || a.height < height || b.height < height || a.channels != b.channels)
    return -1;
  int64_t n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < a.channels; ++ch)
        if (std::abs(a.at(x, y, ch) - b.at(x, y, ch)) > tolerance) ++n;
  return n;
}

// Peak signal-to-noise ratio in decibels over the top left width x height: a mean square error of
// 1 gives about 48.13. Pictures that cannot be compared and an empty area give 0, so they fail a
// lower limit.
double psnr(const Image& a, const Image& b, int width, int height) {
  if (a.width < width || b.width < width || a.height < height || b.height < height || a.channels != b.channels)
    return 0;
  double sum = 0;
  int64_t count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < a.channels; ++ch, ++count) {
        double d = a.at(x, y, ch) - b.at(x, y, ch);
        sum += d * d;
      }
  if (count == 0) return 0;
  // Identical pictures would divide by zero below; 99 stands in for infinity.
  if (sum == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(count)));
}

// ---- Crafted streams ---------------------------------------------------------------------

void JpegWriterForTests::soi() { marker(0xD8); }
void JpegWriterForTests::eoi() { marker(0xD9); }
// Goes straight into the byte stream, past the bit accumulator. Pending bits have to be flushed
// first, or they would come out after the marker.
void JpegWriterForTests::marker(uint8_t code) {
  bytes.push_back(0xFF);
  bytes.push_back(code);
}

void JpegWriterForTests::segment(uint8_t code, const std::vector<uint8_t>& payload) {
  marker(code);
  // The length field counts its own two bytes: the 65 bytes of a quantisation table give 67,
  // written 00 43. A payload of more than 65533 bytes does not fit the field.
  size_t length = payload.size() + 2;
  bytes.push_back(static_cast<uint8_t>(length >> 8));
  bytes.push_back(static_cast<uint8_t>(length));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
}

// Fills all 64 steps with one value, so their zigzag order does not matter. The first byte carries
// the table number, with a zero upper half for 8-bit entries.
void JpegWriterForTests::dqt(int id, uint8_t value) {
  std::vector<uint8_t> p(65, value);
  p[0] = static_cast<uint8_t>(id);
  segment(0xDB, p);
}

// The code is the symbol's place in the AC table written by dht_standard, so the two must change
// together. Run 2 with size 3 gives 2 + 30 + 2 = 34; run 15 with size 15 gives 241, the last of
// the 242 codes.
uint8_t JpegWriterForTests::ac_code(int run, int size) {
  if (size == 0) return run == 15 ? 1 : 0;  // ZRL, EOB
  return static_cast<uint8_t>(2 + run * 15 + (size - 1));
}

// Both tables are flat. Sixteen DC symbols share length 5 and 242 AC symbols share length 8;
// canonical Huffman codes count up from 0 within a length, so a symbol's code is simply its index.
// Neither table uses up its length, which keeps the all-ones code free as JPEG requires.
void JpegWriterForTests::dht_standard() {
  std::vector<uint8_t> dc = {0x00};
  for (int l = 1; l <= 16; ++l) dc.push_back(l == 5 ? 16 : 0);
  for (int s = 0; s < 16; ++s) dc.push_back(static_cast<uint8_t>(s));
  segment(0xC4, dc);
  std::vector<uint8_t> ac = {0x10};
  for (int l = 1; l <= 16; ++l) ac.push_back(l == 8 ? 242 : 0);
  // End of block comes first and the run of 16 zeros second, to match codes 0 and 1 in ac_code.
  ac.push_back(0x00);
  ac.push_back(0xF0);
  for (int r = 0; r < 16; ++r)
    for (int s = 1; s <= 15; ++s) ac.push_back(static_cast<uint8_t>(r << 4 | s));
  segment(0xC4, ac);
}

// Components are numbered from 1 and use quantisation table 0. A sampling byte holds the
// horizontal factor in its upper half and the vertical one in its lower half, and the height goes
// before the width.
void JpegWriterForTests::sof0(int width, int height, const std::vector<uint8_t>& sampling) {
  std::vector<uint8_t> p = {8,
                            static_cast<uint8_t>(height >> 8),
                            static_cast<uint8_t>(height),
                            static_cast<uint8_t>(width >> 8),
                            static_cast<uint8_t>(width),
                            static_cast<uint8_t>(sampling.size())};
  for (size_t i = 0; i < sampling.size(); ++i) {
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(sampling[i]);
    p.push_back(0);
  }
  segment(0xC0, p);
}

void JpegWriterForTests::sos(int components) {
  std::vector<uint8_t> p = {static_cast<uint8_t>(components)};
  for (int i = 0; i < components; ++i) {
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(0x00);
  }
  // Coefficients 0 to 63 without successive approximation, as a baseline scan demands.
  p.push_back(0);
  p.push_back(63);
  p.push_back(0);
  segment(0xDA, p);
}

void JpegWriterForTests::dri(uint16_t interval) {
  segment(0xDD, {static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval)});
}

// Writes the low n bits, highest first, and keeps an unfinished byte for the next call. With n = 0
// nothing is written.
void JpegWriterForTests::put_bits(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    acc_ = acc_ << 1 | ((value >> i) & 1);
    if (++nbits_ == 8) {
      bytes.push_back(static_cast<uint8_t>(acc_));
      // A data byte of FF is followed by 00 so that a decoder does not take it for the start of a
      // marker.
      if ((acc_ & 0xFF) == 0xFF) bytes.push_back(0x00);
      acc_ = 0;
      nbits_ = 0;
    }
  }
}

// The size goes out as a 5-bit code, then that many bits of the value: -5 becomes 00011 010, and 0
// is 00000 alone.
void JpegWriterForTests::dc(int diff) {
  int s = category(diff);
  put_bits(static_cast<uint32_t>(s), 5);
  if (s) put_bits(magnitude_bits(diff, s), s);
}

// run has to be 0 to 15 and value must not be 0, since size 0 would select the code for end of
// block or for 16 zeros.
void JpegWriterForTests::ac(int run, int value) {
  int s = category(value);
  put_bits(ac_code(run, s), 8);
  put_bits(magnitude_bits(value, s), s);
}

void JpegWriterForTests::zrl() { put_bits(ac_code(15, 0), 8); }
void JpegWriterForTests::eob() { put_bits(ac_code(0, 0), 8); }

// Takes the coefficients in zigzag order and updates the predictor, which the caller has to reset
// after a restart marker.
void JpegWriterForTests::block(const int16_t zz[64], int16_t* predictor) {
  dc(zz[0] - *predictor);
  *predictor = zz[0];
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    if (zz[k] == 0) {
      ++run;
      continue;
    }
    // A run code reaches 15 at most. After 17 zeros one zrl stands for 16 and the value is coded
    // with run 1.
    while (run > 15) {
      zrl();
      run -= 16;
    }
    ac(run, zz[k]);
    run = 0;
  }
  // Trailing zeros are covered by one end-of-block code. A block whose last coefficient is not
  // zero has run 0 here and must not get one.
  if (run > 0) eob();
}

// Fills the last byte with ones, as JPEG asks before a marker. On a byte boundary nothing is
// added.
void JpegWriterForTests::flush_bits() {
  while (nbits_ != 0) put_bits(1, 1);
}

void JpegWriterForTests::restart(int index) {
  flush_bits();
  // Restart markers cycle through D0 to D7, so index 9 gives D1.
  marker(static_cast<uint8_t>(0xD0 + (index & 7)));
}

// Writes a whole baseline picture whose coefficients come from fill. The callback gets the
// component, a running block number within it, a zeroed block and ctx; without a callback the
// blocks stay zero. Block numbers follow coding order, which differs from raster order once an MCU
// holds several blocks of the component.
std::vector<uint8_t> craft_jpeg(const CraftedImage& image, void (*fill)(int, long, int16_t*, void*), void* ctx) {
  JpegWriterForTests w;
  w.soi();
  w.dqt(0, image.quant);
  w.dht_standard();
  w.sof0(image.width, image.height, image.sampling);
  if (image.restart_interval) w.dri(image.restart_interval);
  int nc = static_cast<int>(image.sampling.size());
  w.sos(nc);
  // A scan with one component has one block per MCU whatever its sampling byte says. Otherwise the
  // first component sets the MCU size: 0x21 gives 2 across and 1 down.
  int hmax = nc == 1 ? 1 : image.sampling[0] >> 4, vmax = nc == 1 ? 1 : image.sampling[0] & 15;
  // Rounds up so that partial MCUs at the right and lower edges are coded too: width 101 with hmax
  // 2 gives 116 / 16 = 7.
  long mcus_x = (image.width + 8 * hmax - 1) / (8 * hmax), mcus_y = (image.height + 8 * vmax - 1) / (8 * vmax);
  // Room for three components; sampling must not list more.
  int16_t pred[3] = {0, 0, 0};
  long next_block[3] = {0, 0, 0};
  long mcu = 0;
  int rst = 0;
  for (long my = 0; my < mcus_y; ++my) {
    for (long mx = 0; mx < mcus_x; ++mx, ++mcu) {
      // Tested before an MCU is written, so no marker stands at the start or after the last one:
      // interval 3 with 8 MCUs gives markers before MCU 3 and MCU 6.
      if (image.restart_interval && mcu > 0 && mcu % image.restart_interval == 0) {
        w.restart(rst++);
        // A decoder resets its DC predictors at a restart marker, so the differences written from
        // here have to start from zero as well.
        pred[0] = pred[1] = pred[2] = 0;
      }
      for (int c = 0; c < nc; ++c) {
        // Components after the first are written with one block per MCU, so their sampling byte
        // should be 0x11.
        int blocks = c == 0 ? hmax * vmax : 1;
        for (int b = 0; b < blocks; ++b) {
          int16_t zz[64] = {};
          if (fill) fill(c, next_block[c], zz, ctx);
          ++next_block[c];
          w.block(zz, &pred[c]);
        }
      }
    }
  }
  w.flush_bits();
  w.eoi();
  return w.bytes;
}

// ---- Decoding ---------------------------------------------------------------------------------

GuardedBuffer::GuardedBuffer(size_t size, uint8_t fill) : size_(size) {
  // Rounded up because aligned_alloc wants a multiple of the alignment. The spare bytes join the
  // rear guard, which is therefore at least kGuard long.
  size_t total = (kGuard + size + kGuard + 2047) & ~size_t{2047};
  base_ = static_cast<uint8_t*>(std::aligned_alloc(2048, total));
  std::memset(base_, 0xA5, kGuard);
  std::memset(base_ + kGuard, fill, size);
  std::memset(base_ + kGuard + size, 0x5A, total - kGuard - size);
}

GuardedBuffer::~GuardedBuffer() { std::free(base_); }

// Looks at kGuard bytes on either side; a write further out goes unnoticed.
bool GuardedBuffer::guards_intact() const {
  for (size_t i = 0; i < kGuard; ++i)
    if (base_[i] != 0xA5 || base_[kGuard + size_ + i] != 0x5A) return false;
  return true;
}

// Answers the first stage that failed, since the later ones have not run by then.
int Decoded::result() const {
  if (open_status != 0) return open_status;
  if (header_status != 0) return header_status;
  return status;
}

// The picture has two bytes per pixel with the brightness first, and stride counts pixels: x = 3
// in row 1 with stride 8 is byte 22. It needs a picture that decode has filled.
Image Decoded::y() const {
  Image img;
  img.width = static_cast<int>(width);
  img.height = static_cast<int>(height);
  img.channels = 1;
  for (uint32_t r = 0; r < height; ++r)
    for (uint32_t x = 0; x < width; ++x) img.px.push_back(picture[2 * (r * stride + x)]);
  return img;
}

Image Decoded::rgb() const {
  Image img;
  img.width = static_cast<int>(width);
  img.height = static_cast<int>(height);
  img.channels = 3;
  auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); };
  for (uint32_t r = 0; r < height; ++r) {
    for (uint32_t x = 0; x < width; ++x) {
      // Two neighbouring pixels share one Cb and one Cr, held in the second byte of each. For x =
      // 5 the pair starts at pixel 4, so Cb is byte 9 and Cr byte 11 of the row.
      const uint8_t* pair = &picture[2 * (r * stride + (x & ~1u))];
      double yv = picture[2 * (r * stride + x)], cb = pair[1] - 128.0, cr = pair[3] - 128.0;
      img.px.push_back(clamp(yv + 1.402 * cr));
      img.px.push_back(clamp(yv - 0.344136 * cb - 0.714136 * cr));
      img.px.push_back(clamp(yv + 1.772 * cb));
    }
  }
  return img;
}

// Runs create, open, header and picture in turn and stores a status for each stage. The reader and
// the decoder are released here, so the result stands on its own.
Decoded decode(const std::string& target, const DecodeOptions& o) {
  Decoded d;
  FileReader* reader = nullptr;
  d.open_status = reader_create(o.media_type, o.medium_id, &reader);
  if (d.open_status != 0) return d;
  d.open_status = reader_open(target.c_str(), reader, o.offset);
  JpegDecoder c;
  if (d.open_status == 0) {
    d.open_status = jpeg_open(&c, reader, o.offset);
    if (d.open_status != 0) jpeg_close(&c);
  }
  if (d.open_status != 0) {
    reader_destroy(reader);
    return d;
  }
  d.header_status = decode_read_header(&c);
  if (d.header_status == 0) {
    bool photo = o.kind == kImageViewPhoto;
    // A thumbnail's rows hold whole pixel pairs, one at least.
    GuardedBuffer buffer(photo ? kPhotoSlotBytes : size_t{std::max(o.view_width, 2u)} * o.view_height * 2);
    // A photo view goes in with stride 0, and its width, height and stride are read back from the
    // view after the call. A thumbnail's size comes from the decoder's writer instead.
    ImageView view{o.kind, 1, buffer.data(), o.view_width, o.view_height, photo ? 0u : o.view_width};
    DdmPhotoRecord record{};
    record.photo_orientation = static_cast<uint8_t>(o.orientation);
    record.thumb_orientation = static_cast<uint8_t>(o.orientation);
    record.width = record.thumb_width = o.record_width;
    record.height = record.thumb_height = o.record_height;
    record.view = &view;
    // The hook runs with the header read and the picture not yet begun, so a test can change the
    // decoder, the reader or the medium in between.
    if (o.before_decode) o.before_decode(&c, reader, o.ctx);
    d.status = jpeg_decode_image(&c, o.request, 1, &record);
    d.scale = c.scale;
    d.rows_done = c.rows_done;
    d.total_rows = c.total_rows;
    d.width = photo ? view.width : c.writer.width;
    d.height = photo ? view.height : c.writer.height;
    d.stride = view.stride;
    size_t bytes = size_t{d.stride} * d.height * 2;
    // The view's buffer may point elsewhere after the call, so the copy is made only when the
    // whole picture lies inside the buffer. Otherwise picture stays empty although the status is
    // 0.
    if (d.status == 0 && view.buffer >= buffer.data() && view.buffer + bytes <= buffer.data() + buffer.size())
      d.picture.assign(view.buffer, view.buffer + bytes);
    d.guards_intact = buffer.guards_intact();
  }
  jpeg_close(&c);
  reader_destroy(reader);
  return d;
}

// Leaves 0 x 0 when a step fails; no status is passed on.
void frame_size(const std::string& target, int* width, int* height) {
  *width = *height = 0;
  FileReader* reader = nullptr;
  if (reader_create(kReaderPlain, -1, &reader) != 0) return;
  JpegDecoder c;
  if (reader_open(target.c_str(), reader, 0) == 0 && jpeg_open(&c, reader, 0) == 0) {
    if (decode_read_header(&c) == 0) {
      *width = c.width;
      *height = c.height;
    }
    jpeg_close(&c);
  }
  reader_destroy(reader);
}

Decoded decode_at_scale(const std::string& target, int n, int orientation) {
  int w = 0, h = 0;
  frame_size(target, &w, &h);
  // Orientations 5 to 8 lie on their side, so the view takes the frame's height as its width.
  int a = orientation < 5 ? w : h, b = orientation < 5 ? h : w;
  DecodeOptions o;
  o.kind = kImageViewThumbnail;
  o.orientation = orientation;
  // Rounds up: 227 pixels at n = 3 give (681 + 7) / 8 = 86.
  o.view_width = static_cast<uint32_t>((a * n + 7) / 8);
  o.view_height = static_cast<uint32_t>((b * n + 7) / 8);
  // A frame whose size could not be read gives 0 here. A view of one pixel lets decode run and
  // report the real failure.
  if (o.view_width == 0) o.view_width = 1;
  if (o.view_height == 0) o.view_height = 1;
  return decode(target, o);
}

// Answers the status of the first step that fails. The offset serves both to place the file and as
// the start handed to probe_header.
int probe(const std::string& target, DdmPhotoRecord* record, PhotoDetails* details, int32_t offset) {
  FileReader* reader = nullptr;
  int st = reader_create(kReaderPlain, -1, &reader);
  if (st != 0) return st;
  st = reader_open(target.c_str(), reader, offset);
  if (st == 0) st = probe_header(reader, record, details, offset);
  reader_destroy(reader);
  return st;
}

}  // namespace imgtest
