// Pictures for the deinterlacer's and the frame-buffer read's tests, made by
// ffmpeg (a lavfi source through a filter, as raw frames of a pixel
// format), and Debian's python3 with numpy as their oracle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ovlk {

// One raw frame of `source` (a lavfi graph such as "color=c=gray:size=720x240")
// through `filter` (may be empty) in `pix_fmt`; empty when ffmpeg fails.
std::vector<uint8_t> ffmpeg_frame(const std::string& source, const std::string& filter, const std::string& pix_fmt);
// The bytes in a scratch file of the test's temporary folder: its path.
std::string scratch_file(const std::string& name, const std::vector<uint8_t>& bytes);
// What a python3 program prints (trailing blanks dropped).
std::string python(const std::string& program);
// The peak signal-to-noise ratio in dB of a panel frame (0xRRGGBB words)
// against an rgb24 frame of the same size (99 when they are equal).
double panel_psnr(const std::vector<uint32_t>& frame, const std::vector<uint8_t>& rgb);
// The same over the pixels `keep` marks (one flag a pixel; 99 when none differs).
double panel_psnr(const std::vector<uint32_t>& frame, const std::vector<uint8_t>& rgb, const std::vector<bool>& keep);

// ffmpeg's decode of a file's first video stream, each frame scaled
// (bilinear) to width x height as rgb24, read a frame at a time.
class FfmpegFrames {
 public:
  FfmpegFrames(const std::string& path, uint32_t width, uint32_t height);
  ~FfmpegFrames();
  FfmpegFrames(const FfmpegFrames&) = delete;
  FfmpegFrames& operator=(const FfmpegFrames&) = delete;
  // The next frame, empty at the end.
  std::vector<uint8_t> next();

 private:
  FILE* pipe_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace ovlk
