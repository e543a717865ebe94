// The video and PC mode lists of Debian's edid-decode (`--list-vics`,
// `--list-dmts`), the oracle of the tree's timing tables: one entry per
// listed mode with its rate, pixel clock and totals.
#pragma once

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace vyrtest {

struct Listed {
  std::string name;  // "VIC   5", "DMT 0x04"
  uint32_t hActive, vActive;
  bool interlaced;
  double rate;  // Hz (field rate of interlaced modes, as listed)
  double pixelHz;
  double hTotal, vTotal;  // vTotal per field when interlaced
};

// The modes edid-decode lists with `option`; empty when it cannot be run.
inline std::vector<Listed> edid_list(const char* edid_decode, const char* option) {
  std::vector<Listed> out;
  const std::string command = std::string(edid_decode) + " " + option;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  const std::regex line(R"(^(\S+\s+\S+):\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz\s+\S+\s+([\d.]+) kHz\s+([\d.]+) MHz)");
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    std::cmatch m;
    if (!std::regex_search(buf, m, line)) continue;
    Listed l;
    l.name = m[1];
    l.hActive = static_cast<uint32_t>(std::stoul(m[2]));
    l.vActive = static_cast<uint32_t>(std::stoul(m[3]));
    l.interlaced = m[4].length() > 0;
    l.rate = std::stod(m[5]);
    const double h_hz = std::stod(m[6]) * 1e3;
    l.pixelHz = std::stod(m[7]) * 1e6;
    l.hTotal = l.pixelHz / h_hz;
    l.vTotal = h_hz / l.rate;
    out.push_back(l);
  }
  ::pclose(p);
  return out;
}

}  // namespace vyrtest
