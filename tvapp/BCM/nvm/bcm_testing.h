// Test helpers of board control's storage: a powered board with the NVM
// partitions mounted, host-side file access beneath its root, and Debian's
// python3 with crcmod as the oracle of check sequences.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/board/board_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"

namespace bcmtest {

using Bytes = std::vector<uint8_t>;

// A board whose NVM partitions are mounted (unless mount_ is cleared
// before SetUp). Board lines are off unless a test switches them on.
class NvmBoard : public boardtest::Board {
 protected:
  void SetUp() override {
    g_bcmDbg = 0;
    steps::clear();
    bcm_sysinfo_HostForget();
    boardtest::Board::SetUp();
    if (mount_) {
      ASSERT_EQ(bcm_NvmMount(), 0);
    }
  }
  void TearDown() override {
    bcm_NvmUmount();
    bcm_sysinfo_HostForget();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
    boardtest::Board::TearDown();
  }
  // A power cycle: the partitions unmounted, the board off and on again.
  void power_cycle() {
    bcm_NvmUmount();
    board::power_off();
    ASSERT_EQ(power_on(), 0);
  }

  Bytes read_host(const std::string& target) const {
    std::ifstream in(host(target), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Writes a board file in place (the same file, as another writer would).
  void write_host(const std::string& target, const Bytes& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(host(target)).parent_path());
    std::ofstream out(host(target), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  bool exists_host(const std::string& target) const { return std::filesystem::exists(host(target)); }
  // The side files of a store's write in its folder ("<name>.new", "<name>.new-*"), of any kind.
  std::vector<std::string> side_files(const std::string& target) const {
    std::vector<std::string> names;
    const std::filesystem::path p(host(target));
    const std::string base = p.filename().string() + ".new";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec)) {
      const std::string n = e.path().filename().string();
      if (n == base || n.rfind(base + "-", 0) == 0) names.push_back(n);
    }
    return names;
  }
  // Takes a folder of the stores away: a file stands in its place, so that no
  // file can be written in it (a write fails as on a failing flash) until
  // bring_back puts the folder back as it was.
  void take_away(const std::string& folder) const {
    std::filesystem::rename(host(folder), host(folder) + ".away");
    std::ofstream(host(folder)) << "no folder";
  }
  void bring_back(const std::string& folder) const {
    std::filesystem::remove(host(folder));
    std::filesystem::rename(host(folder) + ".away", host(folder));
  }

  bool mount_ = true;
};

// The board lines that f prints, with the debug word's start bits (0x03)
// switched on besides those the test set.
template <typename F>
std::string lines(F f) {
  const uint32_t saved = g_bcmDbg;
  g_bcmDbg |= BCM_DBG_ALWAYS | BCM_DBG_WARN;
  testing::internal::CaptureStdout();
  f();
  std::string out = testing::internal::GetCapturedStdout();
  g_bcmDbg = saved;
  return out;
}

// Little-endian fields of the files built by the tests, growing the file
// to hold them.
inline void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline Bytes pattern(size_t size, uint32_t seed) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

#ifdef VYR_PYTHON3
// Runs a python3 program with crcmod imported and answers what it printed.
inline std::string python(const std::string& program, const std::string& args = "") {
  std::string command = std::string(VYR_PYTHON3) + " -c '" + program + "' " + args + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// crcmod's CRC-16/X.25 ("x-25") of each host file's bytes but the last two,
// compared with those two bytes read low byte first: one "ok" or "bad" per file.
inline std::string crcmod_x25_check(const std::vector<std::string>& host_files) {
  std::string args;
  for (const std::string& f : host_files) args += " " + f;
  return python(
      "import sys, crcmod.predefined as p\n"
      "f = p.mkPredefinedCrcFun(\"x-25\")\n"
      "for n in sys.argv[1:]:\n"
      "    d = open(n, \"rb\").read()\n"
      "    print(\"ok\" if len(d) >= 2 and f(d[:-2]) == d[-2] | d[-1] << 8 else \"bad\")\n",
      args);
}
#endif

}  // namespace bcmtest
