/*
 * Turns an MPEG-2 transport stream into reference data for video decoder tests. load_stream
 * gathers one PID's PES bytes, then walks the elementary stream inside them and records, for each
 * picture, its position, PTS and the header register values and status bits expected for it.
 * elementary_stream strips the PES headers from such bytes. For comparison, probe_frames and
 * decode_frames run the ffprobe and ffmpeg tools and collect their frame list and decoded
 * pictures, and psnr measures how close two buffers are.
 */
#include "hwaccess/hkd/vdc/testing/mpeg_stream_testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <sstream>

#include "hwaccess/uapi/vyr_vdc.h"

namespace vdctest {
namespace {

using namespace vyrvdc;

// A reader of bits, most significant first.
struct Bits {
  const uint8_t* p;
  size_t size;
  size_t bit = 0;
  // Reads past the end give zero bits instead of touching memory, so a header cut off by the end
  // of the stream still parses to defined values.
  uint32_t get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      const size_t byte = bit / 8;
      v = v << 1 | (byte < size ? (p[byte] >> (7 - bit % 8)) & 1u : 0u);
    }
    return v;
  }
};

uint64_t pes_pts(const uint8_t* b) {
  // The 33-bit PTS is spread over five bytes as 3, 8, 7, 8 and 7 bits, and the shifts drop the
  // marker bits. Bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second at 90 kHz.
  return (uint64_t{b[0]} >> 1 & 7) << 30 | uint64_t{b[1]} << 22 | (uint64_t{b[2]} >> 1) << 15 | uint64_t{b[3]} << 7 |
         uint64_t{b[4]} >> 1;
}

// The elementary stream's bytes with where each came from in the PES bytes.
struct Es {
  // Both vectors grow together, so index j in one belongs to index j in the other.
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> at;  // PES offset of each byte
};

}  // namespace

// Returns false if the file cannot be opened, if the PES bytes do not continue with a video header
// where one is due, or if no picture is found. Picture offsets count into out->pes, not into the
// file.
bool load_stream(const std::string& path, uint32_t pid, Stream* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  const std::vector<uint8_t> ts((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  out->pes.clear();
  out->pictures.clear();
  bool started = false;
  // Packets are taken at fixed 188-byte steps from the file's start. There is no search for the
  // sync byte, and an incomplete last packet is ignored.
  for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
    const uint8_t* p = &ts[i];
    // The PID is 13 bits: the low five of byte 1 above the eight of byte 2.
    if (p[0] != 0x47 || ((p[1] & 0x1Fu) << 8 | p[2]) != pid) continue;
    const bool unit_start = p[1] & 0x40u;
    const uint32_t afc = (p[3] >> 4) & 3u;
    size_t k = 4;
    if (afc == 2) continue;
    // An adaptation field precedes the payload and its length byte does not count itself: a length
    // of 7 moves the payload from 4 to 12.
    if (afc == 3) k += 1 + p[4];
    // Payload before the first unit start is the tail of an unseen PES packet. It is dropped
    // because the walk below needs a header at offset 0.
    if (unit_start) started = true;
    if (!started || k >= 188) continue;
    out->pes.insert(out->pes.end(), p + k, p + 188);
  }
  // The PES headers: their PTS, and the elementary stream between them.
  struct Header {
    uint32_t offset;
    bool has_pts;
    uint64_t pts;
  };
  std::vector<Header> headers;
  Es es;
  const std::vector<uint8_t>& b = out->pes;
  size_t i = 0;
  while (i + 9 <= b.size()) {
    if (!(b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] >= 0xE0 && b[i + 3] <= 0xEF)) return false;
    const uint32_t length = b[i + 4] << 8 | b[i + 5];
    const bool pts = (b[i + 7] & 0x80u) != 0;
    const uint32_t data = 9 + b[i + 8];
    headers.push_back({static_cast<uint32_t>(i), pts, pts ? pes_pts(&b[i + 9]) : 0});
    // The length field counts from the byte after itself, hence the 6: length 100 at offset 0 ends
    // at 106. It is clamped so that a truncated last packet stays inside the buffer.
    const size_t end = length ? std::min(b.size(), i + 6 + length) : [&] {
      // A video PES packet of unbounded length runs to the next header.
      size_t j = i + data;
      while (j + 4 <= b.size() && !(b[j] == 0 && b[j + 1] == 0 && b[j + 2] == 1 && b[j + 3] == 0xE0)) ++j;
      return j + 4 <= b.size() ? j : b.size();
    }();
    for (size_t j = i + data; j < end; ++j) {
      es.bytes.push_back(b[j]);
      // The map is needed because the search below runs over joined payloads, where a start code
      // may straddle two PES packets, while results are given as PES offsets.
      es.at.push_back(static_cast<uint32_t>(j));
    }
    i = end;
  }
  // The headers of each picture.
  const std::vector<uint8_t>& e = es.bytes;
  uint32_t pending = 0;  // status bits of the headers since the last picture
  // Kept across pictures: sequence and GOP headers need not precede each picture, so later ones
  // inherit the latest values.
  chip::mpeg::MpegHeaders regs = {};
  // Chroma starts at 1, the code for 4:2:0, which stands when no sequence extension gives another.
  uint32_t width = 0, height = 0, aspect = 0, rate = 0, profile = 0, progressive = 0, chroma = 1;
  uint32_t bit_rate = 0, vbv = 0;
  // Points into out->pictures, so it is set again after each push_back, which may move the
  // elements.
  Picture* last = nullptr;
  for (size_t j = 0; j + 4 <= e.size(); ++j) {
    if (!(e[j] == 0 && e[j + 1] == 0 && e[j + 2] == 1)) continue;
    const uint8_t code = e[j + 3];
    Bits bits{e.data() + j + 4, e.size() - j - 4};
    if (code == 0xB3) {
      width = bits.get(12);
      height = bits.get(12);
      aspect = bits.get(4);
      rate = bits.get(4);
      bit_rate = bits.get(18);
      bits.get(1);
      vbv = bits.get(10);
      pending |= kIntSequenceHeader;
    } else if (code == 0xB5) {
      const uint32_t id = bits.get(4);
      if (id == 1) {
        profile = bits.get(8);
        progressive = bits.get(1);
        chroma = bits.get(2);
        bits.get(4);  // size extensions
        // The extension supplies the bits above the header's 18 for the bit rate, and likewise
        // above 10 for the VBV size. The sequence header assigns both afresh, so OR-ing does not
        // mix in an older sequence.
        bit_rate |= bits.get(12) << 18;
        bits.get(1);
        vbv |= bits.get(8) << 10;
      } else if (id == 2) {
        const uint32_t video_format = bits.get(3);
        // The three colour bytes are present only when this flag is set; skipping them wrongly
        // would shift the display size.
        if (bits.get(1)) bits.get(24);
        const uint32_t dw = bits.get(14);
        bits.get(1);
        const uint32_t dh = bits.get(14);
        regs.sequence_ext = video_format << 24;
        regs.display_size = dw | dh << 16;
        pending |= kIntSequenceDisplayExt;
      } else if (id == 8 && last) {
        // The picture coding extension comes after its picture header, when that picture is
        // already stored, so its fields are added to the stored entry and not to regs.
        bits.get(16);  // f codes
        const uint32_t dc = bits.get(2);
        (void)dc;
        const uint32_t structure = bits.get(2);
        const uint32_t tff = bits.get(1);
        bits.get(5);
        const uint32_t rff = bits.get(1);
        bits.get(1);
        const uint32_t pf = bits.get(1);
        uint32_t& p = last->regs.picture;
        p |= structure << 7 | tff << 9 | rff << 12 | pf << 13;
      }
    } else if (code == 0xB8) {
      const uint32_t time_code = bits.get(25);
      const uint32_t closed = bits.get(1);
      const uint32_t broken = bits.get(1);
      regs.gop = time_code << 7 | broken << 1 | closed;
      pending |= kIntGop;
    } else if (code == 0xB7) {
      // Held until the next picture's status; an end code after the last picture is not recorded.
      pending |= kIntSequenceEnd;
    } else if (code == 0x00) {
      Picture pic = {};
      pic.offset = es.at[j];
      pic.temporal_reference = static_cast<uint16_t>(bits.get(10));
      pic.type = static_cast<uint8_t>(bits.get(3));
      // The PTS of the PES packet whose first picture this is.
      for (size_t h = headers.size(); h-- > 0;) {
        if (headers[h].offset > pic.offset) continue;
        // A PTS belongs only to the first picture starting in its packet. With headers at 0 and
        // 5000 and pictures at 14, 3000 and 5014, the first and third can have one, while the
        // second gets has_pts false although pts is filled in.
        const bool first = !last || last->offset < headers[h].offset;
        pic.has_pts = first && headers[h].has_pts;
        pic.pts = headers[h].pts;
        if (h + 1 < headers.size()) pic.next_pes = headers[h + 1].offset;
        break;
      }
      // Aspect 3, rate 3, profile 0x48, chroma 1 and not progressive pack to 0x01480033.
      regs.sequence = aspect | rate << 4 | profile << 16 | chroma << 24 | progressive << 26;
      regs.coded_size = width | height << 16;
      regs.sequence_a4 = bit_rate;
      regs.sequence_a8 = vbv;
      regs.picture = uint32_t{pic.type} << 2 | uint32_t{pic.temporal_reference} << 16;
      pic.regs = regs;
      pic.status = pending | kIntPictureHeader;
      // Headers are counted once, for the first picture after them.
      pending = 0;
      out->pictures.push_back(pic);
      last = &out->pictures.back();
    }
  }
  return !out->pictures.empty();
}

// Walks packets as load_stream does but keeps no offsets. At bytes that are not a video PES header
// it stops and returns what it has gathered so far.
std::vector<uint8_t> elementary_stream(const std::vector<uint8_t>& b) {
  std::vector<uint8_t> es;
  size_t i = 0;
  while (i + 9 <= b.size()) {
    if (!(b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] >= 0xE0 && b[i + 3] <= 0xEF)) break;
    const uint32_t length = b[i + 4] << 8 | b[i + 5];
    const size_t data = 9 + b[i + 8];
    size_t end = b.size();
    if (length) {
      end = std::min(b.size(), i + 6 + length);
    } else {
      for (size_t j = i + data; j + 4 <= b.size(); ++j) {
        if (b[j] == 0 && b[j + 1] == 0 && b[j + 2] == 1 && b[j + 3] >= 0xE0 && b[j + 3] <= 0xEF) {
          end = j;
          break;
        }
      }
    }
    // A packet whose header fills or overruns it has no payload; without the test the insert would
    // get a reversed range.
    if (i + data < end)
      es.insert(es.end(), b.begin() + static_cast<std::ptrdiff_t>(i + data),
                b.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return es;
}

// The list follows ffprobe's output order and is empty if the command cannot be started or prints
// no frames.
std::vector<ProbeFrame> probe_frames(const std::string& path) {
  std::vector<ProbeFrame> frames;
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_frames -show_entries "
      "frame=pts,pict_type,width,height,coded_picture_number -of compact '" +
      path + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return frames;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    // Each frame is one line of key=value fields split by bars; the six characters of the prefix
    // are cut before splitting.
    if (s.rfind("frame|", 0) != 0) continue;
    ProbeFrame f = {};
    std::stringstream fields(s.substr(6));
    std::string field;
    while (std::getline(fields, field, '|')) {
      const size_t eq = field.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
      // Text that is not a number parses as 0, so a frame without a PTS cannot be told from one at
      // 0.
      if (key == "pts") f.pts = std::strtoull(value.c_str(), nullptr, 10);
      if (key == "width") f.width = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      if (key == "height") f.height = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
      if (key == "pict_type" && !value.empty()) f.type = value[0];
      if (key == "coded_picture_number") f.coded = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
    frames.push_back(f);
  }
  pclose(p);
  return frames;
}

// Raw output has no frame marks, so width and height must match the stream or the cuts fall in the
// wrong places. Passthrough keeps ffmpeg from repeating or dropping frames to suit a rate.
std::vector<std::vector<uint8_t>> decode_frames(const std::string& path, uint32_t width, uint32_t height) {
  std::vector<std::vector<uint8_t>> frames;
  const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + path +
                              "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt yuv420p - 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return frames;
  // The two chroma planes are halved with rounding up: 720x576 gives 414720 + 2 * 103680 = 622080
  // bytes. An incomplete frame at the end is dropped by the read loop.
  const size_t size = size_t{width} * height + 2 * size_t{(width + 1) / 2} * ((height + 1) / 2);
  std::vector<uint8_t> frame(size);
  while (std::fread(frame.data(), 1, size, p) == size) frames.push_back(frame);
  pclose(p);
  return frames;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t bytes) {
  double se = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    se += d * d;
  }
  // Equal buffers, and empty ones, would divide by zero, so they get 1000, far above real results.
  // For scale, an error of 1 in each byte gives about 48.1 dB.
  if (se == 0) return 1000;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(bytes) / se);
}

}  // namespace vdctest
