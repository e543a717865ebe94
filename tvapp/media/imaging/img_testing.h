// Test support of the imaging tests: the fixture data and its variants, the
// oracle tools (djpeg, cjpeg, jpegtran, exiftool, ImageMagick), PNM images,
// a small writer of crafted baseline JPEG streams, and decode helpers that
// run the photo decode driver into buffers guarded on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/imaging/img_decode.h"

namespace imgtest {

// ---- Files --------------------------------------------------------------------------

// Host folder of the JPEG fixtures (testdata/jpeg of the tree).
std::string data_dir();
// Host folder of the variants made for this run, and the board root that
// holds both under target paths.
std::string variants_dir();
// Target paths (under the board root) of a fixture or a variant.
std::string fixture(const std::string& name);
std::string variant(const std::string& name);
// Host path of a target path.
std::string host_path(const std::string& target);

std::vector<uint8_t> read_file(const std::string& host);
void write_file(const std::string& host, const std::vector<uint8_t>& bytes);
// Every ".jpg" file of a host folder, sorted by name.
std::vector<std::string> jpeg_files(const std::string& host_dir);

// Runs a shell command; its standard output, and whether it exited with 0.
bool run(const std::string& command, std::string* out = nullptr);
std::string tool(const std::string& name);  // program path ("convert" is ImageMagick's)

// ---- Images ---------------------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  std::vector<uint8_t> px;
  uint8_t at(int x, int y, int ch = 0) const { return px[(static_cast<size_t>(y) * width + x) * channels + ch]; }
};

Image parse_pnm(const std::string& bytes);
// djpeg -dct int [-grayscale] -scale n/8 of a host file.
Image djpeg(const std::string& host, int n, bool grey);
// A PNG golden through ImageMagick, grey or RGB.
Image png(const std::string& host, bool grey);
// ImageMagick operation (-flop, -rotate 90, ...) on an image.
Image magick(const Image& in, const std::string& operation);
Image crop(const Image& in, int width, int height);
// The ImageMagick operation that turns a stored picture upright for an Exif
// orientation (empty for 1).
std::string upright_operation(int orientation);

// Count of samples that differ by more than tolerance, over width x height
// from the top left of both.
int64_t count_differences(const Image& a, const Image& b, int width, int height, int tolerance = 0);
double psnr(const Image& a, const Image& b, int width, int height);

// ---- Crafted JPEG streams -------------------------------------------------------------

// Writes baseline JPEG streams with simple Huffman tables: DC category s has
// the 5-bit code s (categories 0..15), every AC symbol an 8-bit code
// (ac_code). Blocks are given as 64 quantised coefficients in zig-zag order.
class JpegWriterForTests {
 public:
  void soi();
  void eoi();
  void marker(uint8_t code);
  void segment(uint8_t code, const std::vector<uint8_t>& payload);
  void dqt(int id, uint8_t value);                                         // 8-bit table of one value
  void dht_standard();                                                     // DC and AC tables 0
  void sof0(int width, int height, const std::vector<uint8_t>& sampling);  // components 1.. with table 0
  void sos(int components);
  void dri(uint16_t interval);
  // Entropy-coded data.
  void put_bits(uint32_t bits, int n);
  void dc(int diff);
  void ac(int run, int value);  // a run of zeros then a non-zero value
  void zrl();
  void eob();
  void block(const int16_t zz[64], int16_t* predictor);
  void flush_bits();        // pads with one bits
  void restart(int index);  // flushes, then RSTn
  static uint8_t ac_code(int run, int size);

  std::vector<uint8_t> bytes;

 private:
  uint32_t acc_ = 0;
  int nbits_ = 0;
};

// A grey or colour baseline stream of width x height whose blocks are
// made by blocks(component, block index); restart interval in MCUs.
struct CraftedImage {
  int width = 16, height = 16;
  std::vector<uint8_t> sampling = {0x11};  // per component
  uint16_t restart_interval = 0;
  uint8_t quant = 1;
};
std::vector<uint8_t> craft_jpeg(const CraftedImage& image,
                                void (*fill)(int component, long block, int16_t zz[64], void* ctx) = nullptr,
                                void* ctx = nullptr);

// ---- Decoding -----------------------------------------------------------------------------

// A buffer with guard bytes on both sides, its start on a 2048-byte boundary.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size, uint8_t fill = 0x80);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  uint8_t* data() { return base_ + kGuard; }
  size_t size() const { return size_; }
  bool guards_intact() const;

 private:
  static constexpr size_t kGuard = 4096;
  uint8_t* base_;
  size_t size_;
};

struct Decoded {
  int open_status = -1;
  int header_status = -1;
  int status = -1;  // of the decode
  uint32_t width = 0, height = 0, stride = 0;
  int scale = 0;
  uint16_t rows_done = 0, total_rows = 0;
  bool guards_intact = true;
  std::vector<uint8_t> picture;  // stride x height pixel pairs of the decoded picture
  int result() const;            // the first failing step's status, or 0
  Image y() const;
  Image rgb() const;
};

struct DecodeOptions {
  uint32_t kind = kImageViewPhoto;
  uint32_t view_width = 1920, view_height = 1080;  // window (photos) or target (thumbnails)
  int orientation = 1;
  const RenderRequest* request = nullptr;
  int32_t offset = 0;
  int32_t media_type = kReaderPlain;
  int32_t medium_id = -1;
  uint16_t record_width = 0, record_height = 0;  // the photo record's idea of the size
  // Called on the context after the headers are read (to hook the reader).
  void (*before_decode)(JpegDecoder* c, FileReader* r, void* ctx) = nullptr;
  void* ctx = nullptr;
};

// Opens a target path, reads the headers and decodes into a guarded slot
// (photos: 5,242,880 bytes; thumbnails: view width x height pixels).
Decoded decode(const std::string& target, const DecodeOptions& options);
// A thumbnail decode sized so that the scale is n/8.
Decoded decode_at_scale(const std::string& target, int n, int orientation = 1);
// Probes a target path: status, record and details.
int probe(const std::string& target, DdmPhotoRecord* record, PhotoDetails* details, int32_t offset = 0);
// The frame size of a target path (0 x 0 when its headers do not read).
void frame_size(const std::string& target, int* width, int* height);

}  // namespace imgtest
