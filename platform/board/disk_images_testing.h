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

// UTF-16LE of a UTF-8 text (characters of the basic plane).
inline std::string utf16(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned u = c;
    size_t n = 1;
    if (c >= 0xE0 && i + 2 < text.size()) {
      u = (c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < text.size()) {
      u = (c & 0x1F) << 6 | (text[i + 1] & 0x3F);
      n = 2;
    }
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
    i += n;
  }
  return out;
}

// Gives the entry named `from` the name `to` (as many characters) wherever an
// NTFS file system's records hold it: its file record's name and its
// folder's index entry. The names no tool of the file system makes (a '/',
// "..") are written so. Each record ("FILE", "INDX") is read with its
// sectors' fix-ups applied and written back with them. Answers how many
// names were changed.
inline int rename_ntfs_entry(const std::string& image, const std::string& from, const std::string& to) {
  std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(0, std::ios::end);
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(f.tellg(), 0)), '\0');
  f.seekg(0);
  f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const std::string old_name = utf16(from);
  const std::string new_name = utf16(to);
  if (!f || old_name.size() != new_name.size() || old_name.empty()) return 0;
  auto le16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  int changed = 0;
  for (size_t at = 0; at + kSector <= bytes.size(); at += kSector) {
    if (bytes.compare(at, 4, "FILE") != 0 && bytes.compare(at, 4, "INDX") != 0) continue;
    const size_t usa = le16(at + 4);
    const size_t count = le16(at + 6);
    const size_t size = (count - 1) * kSector;
    if (count < 2 || count > 17 || usa + 2 * count > kSector || at + size > bytes.size()) continue;
    std::string record = bytes.substr(at, size);
    bool sound = true;
    for (size_t s = 1; s < count; ++s) {
      sound = sound && record.compare(s * kSector - 2, 2, record, usa, 2) == 0;
      if (sound) record.replace(s * kSector - 2, 2, record, usa + 2 * s, 2);
    }
    if (!sound) continue;
    bool found = false;
    for (size_t i = record.find(old_name); i != std::string::npos; i = record.find(old_name, i + 1)) {
      record.replace(i, new_name.size(), new_name);
      found = true;
      ++changed;
    }
    if (!found) continue;
    for (size_t s = 1; s < count; ++s) {
      record.replace(usa + 2 * s, 2, record, s * kSector - 2, 2);
      record.replace(s * kSector - 2, 2, record, usa, 2);
    }
    bytes.replace(at, size, record);
  }
  f.clear();
  f.seekp(0);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return f ? changed : 0;
}

// An NTFS file system of `mib` MiB written into the image at sector
// `offset`, with files in its root folder (name and text), put in by ntfscp,
// then the names `renamed` (from, to) changed by rename_ntfs_entry.
inline bool mkntfs(const std::string& image, uint64_t offset, unsigned mib,
                   const std::vector<std::pair<std::string, std::string>>& files = {},
                   const std::vector<std::pair<std::string, std::string>>& renamed = {}) {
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
  for (const auto& [from, to] : renamed) ok = ok && rename_ntfs_entry(part, from, to) > 0;
  ok = ok && run("dd if=" + shell_quoted(part) + " of=" + shell_quoted(image) +
                 " bs=512 seek=" + std::to_string(offset) + " conv=notrunc,sparse status=none");
  std::remove(part.c_str());
  return ok;
}

}  // namespace disktest
