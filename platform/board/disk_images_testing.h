// Disk images for the USB storage tests, made by Debian's own tools:
// fdisk's sfdisk writes the partition table, dosfstools' mkfs.vfat and
// ntfs-3g's mkntfs the file systems, mtools' mcopy, mmd and mdir (and
// ntfs-3g's ntfscp) put files in and list them (mdir -b is the oracle of what a mount shows). Images
// are sparse files, so a 40 MiB stick takes a few hundred KiB.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace disktest {

inline constexpr uint64_t kSector = 512;
inline constexpr uint64_t kFirstSector = 2048;  // where sfdisk starts the first partition

// Runs a shell command; its output (standard error folded in) and whether it exited 0.
inline bool run(const std::string& command, std::string* out = nullptr) {
  std::string text;
  FILE* p = ::popen(("export MTOOLS_SKIP_CHECK=1; " + command + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = ::pclose(p);
  if (out) *out = text;
  return status == 0;
}

inline std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// A blank image of `mib` MiB.
inline bool blank(const std::string& image, unsigned mib) {
  return run("rm -f " + shell_quoted(image) + " && truncate -s " + std::to_string(mib) + "M " + shell_quoted(image));
}

// A partition table of the sfdisk script lines ("start=2048, size=30000, type=0c").
inline bool partition(const std::string& image, const std::vector<std::string>& lines) {
  std::string script;
  for (const std::string& l : lines) script += l + "\\n";
  return run("printf '" + script + "' | sfdisk -q " + shell_quoted(image));
}

// A FAT file system (FAT32 with `fat32`) of `kib` KiB at sector `offset`.
inline bool mkfat(const std::string& image, uint64_t offset, uint64_t kib, bool fat32 = true) {
  return run(std::string("mkfs.vfat ") + (fat32 ? "-F 32 " : "") + "--offset " + std::to_string(offset) + " " +
             shell_quoted(image) + " " + std::to_string(kib));
}

inline std::string at(const std::string& image, uint64_t offset) {
  return shell_quoted(image + "@@" + std::to_string(offset * kSector));
}

// A file with the text (a name with a '/' lands in that folder, made with mmd).
inline bool put(const std::string& image, uint64_t offset, const std::string& name, const std::string& text) {
  std::string local = image + ".put";
  {
    std::ofstream(local) << text;
  }
  size_t slash = name.rfind('/');
  bool ok = true;
  if (slash != std::string::npos)
    run("mmd -D s -i " + at(image, offset) + " " + shell_quoted("::" + name.substr(0, slash)));
  ok = run("mcopy -o -i " + at(image, offset) + " " + shell_quoted(local) + " " + shell_quoted("::" + name));
  std::remove(local.c_str());
  return ok;
}

// A stick of `mib` MiB with one FAT32 partition from sector 2048 holding
// every file and folder below the host folder `tree` (mcopy -s); the
// output of a failed step in `out`.
inline bool fat32_stick(const std::string& image, const std::string& tree, unsigned mib, std::string* out = nullptr) {
  return blank(image, mib) && partition(image, {"start=2048, type=0c"}) &&
         mkfat(image, kFirstSector, (mib - 2) * 1024ull) &&
         run("mcopy -s -i " + at(image, kFirstSector) + " " + shell_quoted(tree) + "/* ::/", out);
}

// What mdir -b lists of the file system's root folder, one name a line
// ("name" or "name/" for a folder), sorted.
inline std::vector<std::string> listing(const std::string& image, uint64_t offset) {
  std::string out;
  run("mdir -b -i " + at(image, offset) + " ::", &out);
  std::vector<std::string> names;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("::/", 0) == 0) names.push_back(line.substr(3));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An NTFS file system of `mib` MiB written into the image at sector
// `offset`, with files in its root folder (name and text), put in by ntfscp.
inline bool mkntfs(const std::string& image, uint64_t offset, unsigned mib,
                   const std::vector<std::pair<std::string, std::string>>& files = {}) {
  std::string part = image + ".ntfs";
  bool ok = blank(part, mib) && run("mkntfs -q -F -Q -s 512 " + shell_quoted(part));
  for (const auto& [name, text] : files) {
    std::string local = image + ".put";
    {
      std::ofstream(local) << text;
    }
    ok = ok && run("ntfscp -f " + shell_quoted(part) + " " + shell_quoted(local) + " " + shell_quoted(name));
    std::remove(local.c_str());
  }
  ok = ok && run("dd if=" + shell_quoted(part) + " of=" + shell_quoted(image) +
                 " bs=512 seek=" + std::to_string(offset) + " conv=notrunc,sparse status=none");
  std::remove(part.c_str());
  return ok;
}

}  // namespace disktest
