#include "hwaccess/hkd/ovl/testing/picture_testing.h"

#include <gtest/gtest.h>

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

}  // namespace ovlk
