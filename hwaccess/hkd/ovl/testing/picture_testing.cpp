/*
 * Runs ffmpeg and python3 through shell pipes and collects their standard output as test pictures
 * and reference results, and scores frames by PSNR. The one-shot helpers drain their pipe before
 * returning, while FfmpegFrames holds its pipe open from construction to destruction and cuts the
 * stream into frames of a fixed size. Sources, filters, programs and paths go into the commands
 * within single quotes, so they must not contain one themselves.
 */
#include "hwaccess/hkd/ovl/testing/picture_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace ovlk {

std::vector<uint8_t> ffmpeg_frame(const std::string& source, const std::string& filter, const std::string& pix_fmt) {
  const std::string command = "ffmpeg -nostdin -v error -f lavfi -i '" + source + "'" +
                              (filter.empty() ? std::string() : " -vf '" + filter + "'") +
                              " -frames:v 1 -f rawvideo -pix_fmt " + pix_fmt + " - 2>/dev/null";
  std::vector<uint8_t> out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    // A failed run may have written part of a frame, so a nonzero exit status discards the bytes.
    if (::pclose(p) != 0) out.clear();
  }
  return out;
}

std::string scratch_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string python(const std::string& program) {
  std::string out;
  // Standard error joins the output, so a Python traceback shows up in the returned text.
  const std::string command = std::string(VYR_PYTHON3) + " -c '" + program + "' 2>&1";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

double panel_psnr(const std::vector<uint32_t>& frame, const std::vector<uint8_t>& rgb) {
  double se = 0;
  for (size_t i = 0; i < frame.size() && 3 * i + 2 < rgb.size(); ++i) {
    for (uint32_t c = 0; c < 3; ++c) {
      // Red comes first on both sides: 0x112233 gives 0x11, 0x22, 0x33 for c = 0, 1, 2.
      const double a = (frame[i] >> (16 - 8 * c)) & 0xFF, b = rgb[3 * i + c];
      se += (a - b) * (a - b);
    }
  }
  const double mse = se / (3.0 * static_cast<double>(frame.size()));
  // An mse of 0 would divide by zero, hence the 99; an mse of 1 gives about 48.1 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

double panel_psnr(const std::vector<uint32_t>& frame, const std::vector<uint8_t>& rgb, const std::vector<bool>& keep) {
  double se = 0;
  size_t n = 0;
  for (size_t i = 0; i < frame.size() && i < keep.size() && 3 * i + 2 < rgb.size(); ++i) {
    if (!keep[i]) continue;
    ++n;
    for (uint32_t c = 0; c < 3; ++c) {
      const double a = (frame[i] >> (16 - 8 * c)) & 0xFF, b = rgb[3 * i + c];
      se += (a - b) * (a - b);
    }
  }
  // The mean covers the kept pixels alone; with none kept it is 0 and the result 99.
  const double mse = n ? se / (3.0 * static_cast<double>(n)) : 0;
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

FfmpegFrames::FfmpegFrames(const std::string& path, uint32_t width, uint32_t height)
    : bytes_(size_t{width} * height * 3) {
  const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + path +
                              "' -map 0:v:0 -fps_mode passthrough -vf scale=" + std::to_string(width) + ":" +
                              std::to_string(height) + ":flags=bilinear -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
  pipe_ = ::popen(command.c_str(), "r");
}

FfmpegFrames::~FfmpegFrames() {
  if (pipe_) ::pclose(pipe_);
}

std::vector<uint8_t> FfmpegFrames::next() {
  std::vector<uint8_t> f(bytes_);
  // A short read counts as the end, so a partial last frame is dropped.
  if (!pipe_ || std::fread(f.data(), 1, f.size(), pipe_) != f.size()) return {};
  return f;
}

}  // namespace ovlk
