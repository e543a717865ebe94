// A test stream that plays on for longer than its file, as a broadcast does:
// the file's packets several times in a row, each copy's clock references
// (PCR) and time stamps (PTS, DTS) moved on by the file's length on the
// stream's clock and every PID's continuity counter carried on, so that a
// receiver sees one stream that runs on. The copy is written once per
// process into the host's temporary folder and removed at the process's
// end.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace streamtest {

namespace detail {

inline constexpr size_t kPacket = 188;
inline constexpr uint64_t kPtsWrap = uint64_t{1} << 33;

// Where a packet's payload starts, or 0 when it carries none.
inline size_t payload_at(const uint8_t* p) {
  const uint8_t control = (p[3] >> 4) & 3u;
  if (!(control & 1u)) return 0;
  const size_t at = (control & 2u) ? 5u + p[4] : 4u;
  return at < kPacket ? at : 0;
}

inline bool pcr_of(const uint8_t* p, uint64_t* base, uint32_t* ext) {
  if (!((p[3] >> 5) & 1u) || p[4] < 7 || !(p[5] & 0x10u)) return false;
  *base = uint64_t{p[6]} << 25 | uint64_t{p[7]} << 17 | uint64_t{p[8]} << 9 | uint64_t{p[9]} << 1 | p[10] >> 7;
  *ext = (p[10] & 1u) << 8 | p[11];
  return true;
}

inline void set_pcr(uint8_t* p, uint64_t base, uint32_t ext) {
  p[6] = static_cast<uint8_t>(base >> 25);
  p[7] = static_cast<uint8_t>(base >> 17);
  p[8] = static_cast<uint8_t>(base >> 9);
  p[9] = static_cast<uint8_t>(base >> 1);
  p[10] = static_cast<uint8_t>((base & 1u) << 7 | (p[10] & 0x7Eu) | (ext >> 8 & 1u));
  p[11] = static_cast<uint8_t>(ext);
}

inline uint64_t stamp_of(const uint8_t* s) {
  return uint64_t{(s[0] >> 1) & 7u} << 30 | uint64_t{s[1]} << 22 | uint64_t{static_cast<uint8_t>(s[2] >> 1)} << 15 |
         uint64_t{s[3]} << 7 | s[4] >> 1;
}

inline void set_stamp(uint8_t* s, uint64_t v) {
  s[0] = static_cast<uint8_t>((s[0] & 0xF1u) | ((v >> 30) & 7u) << 1);
  s[1] = static_cast<uint8_t>(v >> 22);
  s[2] = static_cast<uint8_t>((v >> 14 & 0xFEu) | 1u);
  s[3] = static_cast<uint8_t>(v >> 7);
  s[4] = static_cast<uint8_t>((v << 1 & 0xFEu) | 1u);
}

// Moves a PES header's PTS and DTS (a unit start of an audio or video
// stream) on by `by` (90 kHz).
inline void move_stamps(uint8_t* p, uint64_t by) {
  if (!(p[1] & 0x40u)) return;
  const size_t at = payload_at(p);
  if (at == 0 || at + 19 > kPacket) return;
  uint8_t* h = p + at;
  if (h[0] != 0 || h[1] != 0 || h[2] != 1) return;
  const uint8_t id = h[3];
  if (!((id >= 0xC0 && id <= 0xEF) || id == 0xBD)) return;
  const uint8_t flags = h[7] >> 6;
  if (flags & 2u) set_stamp(h + 9, (stamp_of(h + 9) + by) % kPtsWrap);
  if (flags == 3u) set_stamp(h + 14, (stamp_of(h + 14) + by) % kPtsWrap);
}

}  // namespace detail

// The file's packets `copies` times in a row as one stream: the copy's
// path, or "" when the file cannot be read or has no clock to go by.
inline std::string repeated(const std::string& file, int copies) {
  using namespace detail;
  static std::mutex lock;
  struct Made {
    std::map<std::string, std::string> paths;
    ~Made() {
      for (const auto& [key, path] : paths) std::remove(path.c_str());
    }
  };
  static Made made;
  std::lock_guard<std::mutex> g(lock);
  const std::string key = file + "#" + std::to_string(copies);
  if (auto it = made.paths.find(key); it != made.paths.end()) return it->second;

  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  std::vector<size_t> packets;
  for (size_t i = 0; i + kPacket <= bytes.size();) {
    if (bytes[i] != 0x47) {
      ++i;
      continue;
    }
    packets.push_back(i);
    i += kPacket;
  }
  // The file's length on its clock: the first PCR PID's rate per packet
  // times the packets, in whole 90 kHz units.
  int32_t pcr_pid = -1;
  size_t first_at = 0, last_at = 0;
  uint64_t first_pcr = 0, last_pcr = 0;
  // Per PID: the first and last continuity counter.
  std::map<uint32_t, std::pair<int, int>> counters;
  for (size_t k = 0; k < packets.size(); ++k) {
    const uint8_t* p = bytes.data() + packets[k];
    const uint32_t pid = (p[1] & 0x1Fu) << 8 | p[2];
    uint64_t base = 0;
    uint32_t ext = 0;
    if ((pcr_pid < 0 || static_cast<uint32_t>(pcr_pid) == pid) && pcr_of(p, &base, &ext)) {
      const uint64_t v = base * 300 + ext;
      if (pcr_pid < 0) {
        pcr_pid = static_cast<int32_t>(pid);
        first_at = k;
        first_pcr = v;
      }
      last_at = k;
      last_pcr = v;
    }
    if (pid == 0x1FFF || !payload_at(p)) continue;
    auto [it, fresh] = counters.try_emplace(pid, p[3] & 0xF, p[3] & 0xF);
    if (!fresh) it->second.second = p[3] & 0xF;
  }
  if (last_at <= first_at || last_pcr <= first_pcr) return "";
  const double per_packet = static_cast<double>(last_pcr - first_pcr) / static_cast<double>(last_at - first_at);
  const auto length90 = static_cast<uint64_t>(per_packet * static_cast<double>(packets.size()) / 300.0 + 0.5);

  std::vector<uint8_t> out;
  out.reserve(packets.size() * kPacket * static_cast<size_t>(copies));
  for (int c = 0; c < copies; ++c) {
    const uint64_t by = length90 * static_cast<uint64_t>(c);
    for (size_t at : packets) {
      uint8_t p[kPacket];
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + kPacket), p);
      const uint32_t pid = (p[1] & 0x1Fu) << 8 | p[2];
      uint64_t base = 0;
      uint32_t ext = 0;
      if (pcr_of(p, &base, &ext)) set_pcr(p, (base + by) % kPtsWrap, ext);
      move_stamps(p, by);
      if (auto it = counters.find(pid); it != counters.end()) {
        const int step = (it->second.second + 1 - it->second.first + 16) % 16;
        p[3] = static_cast<uint8_t>((p[3] & 0xF0u) | ((p[3] & 0xFu) + step * c) % 16);
      }
      out.insert(out.end(), p, p + kPacket);
    }
  }
  const std::string name = std::filesystem::path(file).stem().string();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vyr-" + std::to_string(getpid()) + "-" + name + "-x" + std::to_string(copies) + ".ts"))
                               .string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  if (!written) {
    std::remove(path.c_str());
    return "";
  }
  made.paths[key] = path;
  return path;
}

}  // namespace streamtest
