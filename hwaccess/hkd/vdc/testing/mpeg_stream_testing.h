// The test's side of the decoder: an MPEG-2 video stream taken from a
// transport-stream file, as the stream controller would leave it in video
// memory (the PES packets of one PID, headers included), and what the
// decoder's parser leaves in its registers for each picture. The register
// words follow the layout of hwaccess/uapi/vyr_vdc.h. Expectations come from
// ffprobe, run on the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chip/models/video/mpeg_model.h"

namespace vdctest {

struct Picture {
  uint32_t offset;    // of its picture start code in the PES bytes
  uint32_t next_pes;  // of the next PES header after it (0: none)
  bool has_pts;       // the PES packet it starts carries a PTS
  uint64_t pts;       // that PTS (33 bits)
  uint32_t status;    // interrupt status bits of its header (20 and those of the headers before it)
  chip::mpeg::MpegHeaders regs;
  uint8_t type;  // 1 I, 2 P, 3 B
  uint16_t temporal_reference;
};

struct Stream {
  std::vector<uint8_t> pes;       // the PES packets of the PID, in order
  std::vector<Picture> pictures;  // in decode order
};

// The PES bytes of `pid` in a transport-stream file and its pictures;
// false when the file cannot be read.
bool load_stream(const std::string& path, uint32_t pid, Stream* out);

// The elementary stream in PES packets of a video stream (their headers
// taken out).
std::vector<uint8_t> elementary_stream(const std::vector<uint8_t>& pes);

// One frame as ffprobe shows it, in display order.
struct ProbeFrame {
  uint64_t pts;
  uint32_t width;
  uint32_t height;
  char type;
  uint32_t coded;  // its place in decode order (coded_picture_number)
};
// ffprobe -show_frames of the first video stream; empty on failure.
std::vector<ProbeFrame> probe_frames(const std::string& path);

// ffmpeg's decode of the first video stream, every frame in display order
// as planar 4:2:0 (width x height luma, then Cb and Cr); empty on failure.
std::vector<std::vector<uint8_t>> decode_frames(const std::string& path, uint32_t width, uint32_t height);
// The PSNR of one plane of two pictures in dB (1000 when they are equal).
double psnr(const uint8_t* a, const uint8_t* b, size_t bytes);

}  // namespace vdctest
