// Test support for the test data's golden files: the sha256 of bytes by the
// system's sha256sum (a tool independent of our code), and the lines of a
// stream's .sections.tsv (one per section) and .pes.tsv (payload and PCR
// lines). Header only; tests include it where they check against goldens.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace goldens {

// The sha256 of each byte string, in order, by one run of sha256sum over one
// temporary file each; empty when the tool could not run.
inline std::vector<std::string> sha256_all(const std::vector<std::vector<uint8_t>>& items) {
  if (items.empty()) return {};
  char dir[] = "/tmp/golden-sha-XXXXXX";
  if (!mkdtemp(dir)) return {};
  std::vector<std::string> paths;
  std::string names;
  bool written = true;
  for (size_t i = 0; i < items.size() && written; ++i) {
    paths.push_back(std::string(dir) + "/" + std::to_string(i));
    FILE* f = std::fopen(paths.back().c_str(), "wb");
    written = f && std::fwrite(items[i].data(), 1, items[i].size(), f) == items[i].size();
    if (f) std::fclose(f);
    names += " " + paths.back();
  }
  std::vector<std::string> out;
  if (written) {
    if (FILE* p = popen(("sha256sum" + names).c_str(), "r")) {
      char hex[65] = {}, name[256] = {};
      while (std::fscanf(p, "%64s %255s", hex, name) == 2) out.emplace_back(hex);
      pclose(p);
    }
  }
  for (const std::string& path : paths) std::remove(path.c_str());
  rmdir(dir);
  if (out.size() != items.size()) out.clear();
  return out;
}

// The sha256 of bytes (hex; empty on failure).
inline std::string sha256_of(const std::vector<uint8_t>& bytes) {
  const std::vector<std::string> one = sha256_all({bytes});
  return one.empty() ? std::string() : one[0];
}

// One line of a .sections.tsv: end_packet pid table_id section_bytes crc32 crc_ok sha256.
struct SectionLine {
  uint32_t end_packet;
  uint32_t pid;
  uint32_t table_id;
  uint32_t bytes;
  uint32_t crc32;
  bool crc_ok;
  std::string sha256;
};

// Every line of a sections list after its header, in file order.
inline std::vector<SectionLine> section_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<SectionLine> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string end, pid, table, bytes, crc, ok, sha;
    if (!(s >> end >> pid >> table >> bytes >> crc >> ok >> sha)) continue;
    out.push_back({static_cast<uint32_t>(std::stoul(end)), static_cast<uint32_t>(std::stoul(pid, nullptr, 16)),
                   static_cast<uint32_t>(std::stoul(table, nullptr, 16)), static_cast<uint32_t>(std::stoul(bytes)),
                   static_cast<uint32_t>(std::stoul(crc, nullptr, 16)), ok == "1", sha});
  }
  return out;
}

// The lines of a .pes.tsv: payload (pid, bytes, sha256) and pcr (pid, packet, value).
struct PesLines {
  struct Payload {
    uint32_t pid;
    size_t bytes;
    std::string sha256;
  };
  struct Pcr {
    uint32_t packet;
    uint64_t value;
  };
  std::vector<Payload> payloads;
  std::vector<Pcr> pcrs;

  const Payload* payload(uint32_t pid) const {
    for (const Payload& p : payloads) {
      if (p.pid == pid) return &p;
    }
    return nullptr;
  }
};

inline PesLines pes_lines(const std::string& path) {
  PesLines g;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, pid, a, b;
    if (!(f >> kind >> pid >> a >> b)) continue;
    if (kind == "payload")
      g.payloads.push_back({static_cast<uint32_t>(std::stoul(pid, nullptr, 16)), std::stoul(a), b});
    if (kind == "pcr") g.pcrs.push_back({static_cast<uint32_t>(std::stoul(a)), std::stoull(b)});
  }
  return g;
}

}  // namespace goldens
