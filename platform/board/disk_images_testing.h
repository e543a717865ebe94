// Disk images for the USB storage tests, made by Debian's own tools:
// fdisk's sfdisk writes the partition table, dosfstools' mkfs.vfat and
// ntfs-3g's mkntfs the file systems, mtools' mcopy, mmd and mdir (and
// ntfs-3g's ntfscp and ntfstruncate) put files in and list them (mdir -b is the oracle of what a mount shows).
// What no tool makes is written into the records in place: NTFS names no tool
// gives, NTFS folders (ntfs-3g's tools make none without a FUSE mount), and a
// hostile medium's shapes (cross-linked FAT files, folders that hold
// themselves). Images are sparse files, so a 40 MiB stick takes a few hundred KiB.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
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

// A stick of `count` photos of 2 MiB each (bytes that are no zeros) in its
// folder "Photos", made from the host folder `tree`: a mount takes a while to
// copy them, far longer than a stop takes.
inline bool big_photos_stick(const std::string& image, const std::string& tree, int count) {
  std::filesystem::create_directories(tree + "/Photos");
  const std::string photo(2 << 20, 'p');
  for (int i = 0; i < count; ++i) std::ofstream(tree + "/Photos/p" + std::to_string(i) + ".jpg") << photo;
  const bool made = fat32_stick(image, tree, 20 + 3 * static_cast<unsigned>(count));
  std::filesystem::remove_all(tree);
  return made;
}

// A stick of `count` small files of the bytes `content` in its folder "DCIM/100PHOTO" ("P00000.JPG" on), made from the
// host folder `tree` by one mcopy: the set's view of a camera's card. Its file system is as big as the files need (at
// least the 32 MiB a FAT32 takes), a few seconds' work for ten thousand files.
inline bool many_files_stick(const std::string& image, const std::string& tree, int count, const std::string& content,
                             std::string* out = nullptr) {
  const std::string folder = tree + "/DCIM/100PHOTO";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/P%05d.JPG", i);
    std::ofstream(folder + name, std::ios::binary) << content;
  }
  // Each file takes whole clusters of 512 bytes and a directory entry of 32 bytes.
  const uint64_t bytes = static_cast<uint64_t>(count) * ((content.size() + 511) / 512 * 512 + 32);
  const bool made = fat32_stick(image, tree, static_cast<unsigned>(40 + bytes / (1 << 20) * 5 / 4), out);
  std::filesystem::remove_all(tree);
  return made;
}

// The files a mount has made so far in its copy of the medium's folder
// `folder` (beneath `/host/stage` of the board root, whose host path is
// `root`): what a copy under way has done.
inline long staged_files(const std::string& root, const std::string& folder) {
  std::error_code ec;
  long n = 0;
  for (const auto& stage : std::filesystem::directory_iterator(root + "/host/stage", ec)) {
    for (auto it = std::filesystem::directory_iterator(stage.path() / "files" / folder, ec);
         !ec && it != std::filesystem::end(it); it.increment(ec)) {
      ++n;
    }
  }
  return n;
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

// An NTFS image's bytes, read whole, and its records: each "FILE" and "INDX"
// record is handed out with its sectors' fix-ups applied and written back with
// them. Nothing but what a test changes is touched.
class NtfsBytes {
 public:
  explicit NtfsBytes(const std::string& image) : image_(image) {
    std::ifstream f(image, std::ios::binary | std::ios::ate);
    bytes_.resize(static_cast<size_t>(std::max<std::streamoff>(f.tellg(), 0)));
    f.seekg(0);
    f.read(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }
  bool save() const {
    std::fstream f(image_, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    return static_cast<bool>(f);
  }
  // Calls `change(record)` for every record; one it answers true for is written back.
  template <typename Change>
  void each_record(Change change) {
    for (size_t at = 0; at + kSector <= bytes_.size(); at += kSector) {
      if (bytes_.compare(at, 4, "FILE") != 0 && bytes_.compare(at, 4, "INDX") != 0) continue;
      const size_t usa = le16(bytes_, at + 4);
      const size_t count = le16(bytes_, at + 6);
      const size_t size = (count - 1) * kSector;
      if (count < 2 || count > 17 || usa + 2 * count > kSector || at + size > bytes_.size()) continue;
      std::string record = bytes_.substr(at, size);
      bool sound = true;
      for (size_t s = 1; s < count && sound; ++s) {
        sound = record.compare(s * kSector - 2, 2, record, usa, 2) == 0;
        if (sound) record.replace(s * kSector - 2, 2, record, usa + 2 * s, 2);
      }
      if (!sound || !change(record)) continue;
      for (size_t s = 1; s < count; ++s) {
        record.replace(usa + 2 * s, 2, record, s * kSector - 2, 2);
        record.replace(s * kSector - 2, 2, record, usa, 2);
      }
      bytes_.replace(at, size, record);
    }
  }

  static unsigned le16(const std::string& b, size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  }
  static uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
  static uint64_t le64(const std::string& b, size_t at) { return le32(b, at) | uint64_t{le32(b, at + 4)} << 32; }
  static void put(std::string& b, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
  }

 private:
  std::string image_;
  std::string bytes_;
};

// Where a name stands in an NTFS record as the key of a folder's index entry:
// the offsets of the entries (their 16-byte headers) whose file name is `name`.
inline std::vector<size_t> ntfs_index_entries(const std::string& record, const std::string& name) {
  const std::string encoded = utf16(name);
  const size_t chars = encoded.size() / 2;
  std::vector<size_t> out;
  for (size_t i = record.find(encoded); i != std::string::npos; i = record.find(encoded, i + 1)) {
    // The key (a file name attribute's value) holds the name at 0x42, its
    // length at 0x40; the entry's header before it gives the key's length.
    if (i < 0x42 + 0x10) continue;
    const size_t entry = i - 0x42 - 0x10;
    if (static_cast<uint8_t>(record[i - 2]) == chars && NtfsBytes::le16(record, entry + 0x0A) == 0x42 + 2 * chars)
      out.push_back(entry);
  }
  return out;
}

// The attributes of a file record: (offset, type, length) each.
inline std::vector<std::tuple<size_t, uint32_t, size_t>> ntfs_attributes(const std::string& record) {
  std::vector<std::tuple<size_t, uint32_t, size_t>> out;
  for (size_t a = NtfsBytes::le16(record, 0x14); a + 8 <= record.size();) {
    const uint32_t type = NtfsBytes::le32(record, a);
    const size_t length = NtfsBytes::le32(record, a + 4);
    if (type == 0xFFFFFFFF || length == 0 || a + length > record.size()) break;
    out.emplace_back(a, type, length);
    a += length;
  }
  return out;
}

// Whether a file record is the one named `name` (its resident file name).
inline bool ntfs_record_named(const std::string& record, const std::string& name) {
  if (record.compare(0, 4, "FILE") != 0) return false;
  for (const auto& [a, type, length] : ntfs_attributes(record)) {
    if (type != 0x30 || record[a + 8] != 0) continue;
    const size_t value = a + NtfsBytes::le16(record, a + 0x14);
    const size_t chars = static_cast<uint8_t>(record[value + 0x40]);
    if (record.compare(value + 0x42, 2 * chars, utf16(name)) == 0) return true;
  }
  return false;
}

// Marks a file name attribute's value as a folder's (its index present, no data).
inline void ntfs_name_is_folder(std::string& b, size_t value) {
  NtfsBytes::put(b, value + 0x28, 0, 8);  // allocated size
  NtfsBytes::put(b, value + 0x30, 0, 8);  // data size
  NtfsBytes::put(b, value + 0x38, NtfsBytes::le32(b, value + 0x38) | 0x10000000u, 4);
}

// Makes the file `name` (a small file ntfscp put in, unique by its name) an
// empty folder: its record's data gives way to an empty "$I30" index root and
// is flagged a folder's, and its names (its own and its folder's index key)
// say so. Files then go in with ntfscp. False when no such file was found.
inline bool make_ntfs_folder(const std::string& image, const std::string& name) {
  NtfsBytes ntfs(image);
  uint64_t number = ~0ull;
  ntfs.each_record([&](std::string& r) {
    if (!ntfs_record_named(r, name) || number != ~0ull) return false;
    number = NtfsBytes::le32(r, 0x2C);
    std::string attributes = r.substr(0, NtfsBytes::le16(r, 0x14));
    for (const auto& [a, type, length] : ntfs_attributes(r)) {
      if (type == 0x80) continue;  // the data
      std::string attribute = r.substr(a, length);
      if (type == 0x30) ntfs_name_is_folder(attribute, NtfsBytes::le16(attribute, 0x14));
      attributes += attribute;
    }
    // The index root: of file names, by their collation, in index blocks of
    // 4096 bytes (one cluster), holding only its end entry.
    std::string value(48, '\0');
    NtfsBytes::put(value, 0x00, 0x30, 4);
    NtfsBytes::put(value, 0x04, 1, 4);
    NtfsBytes::put(value, 0x08, 4096, 4);
    NtfsBytes::put(value, 0x0C, 1, 1);
    NtfsBytes::put(value, 0x10, 16, 4);  // the entries, from the index header
    NtfsBytes::put(value, 0x14, 32, 4);  // its length and what it takes
    NtfsBytes::put(value, 0x18, 32, 4);
    NtfsBytes::put(value, 0x28, 16, 2);  // the end entry's length
    NtfsBytes::put(value, 0x2C, 2, 2);   // its flag: the last
    std::string root(0x20, '\0');
    const unsigned instance = NtfsBytes::le16(r, 0x28);
    NtfsBytes::put(root, 0x00, 0x90, 4);
    NtfsBytes::put(root, 0x04, 0x20 + value.size(), 4);
    NtfsBytes::put(root, 0x09, 4, 1);  // the name "$I30"
    NtfsBytes::put(root, 0x0A, 0x18, 2);
    NtfsBytes::put(root, 0x0E, instance, 2);
    NtfsBytes::put(root, 0x10, value.size(), 4);
    NtfsBytes::put(root, 0x14, 0x20, 2);
    root.replace(0x18, 8, utf16("$I30"));
    attributes += root + value + std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8);
    if (attributes.size() > NtfsBytes::le32(r, 0x1C)) return false;
    r.replace(0, attributes.size(), attributes);
    NtfsBytes::put(r, 0x18, attributes.size(), 4);  // bytes in use
    NtfsBytes::put(r, 0x28, instance + 1, 2);
    NtfsBytes::put(r, 0x16, NtfsBytes::le16(r, 0x16) | 2, 2);  // a folder's record
    return true;
  });
  if (number == ~0ull) return false;
  ntfs.each_record([&](std::string& r) {
    bool changed = false;
    for (size_t entry : ntfs_index_entries(r, name)) {
      if ((NtfsBytes::le64(r, entry) & 0xFFFFFFFFFFFFull) != number) continue;
      ntfs_name_is_folder(r, entry + 0x10);
      changed = true;
    }
    return changed;
  });
  return ntfs.save();
}

// Points every index entry named `name` at the folder `folder`'s record (a
// folder's entry, then): a folder whose entries lead to itself. Answers how
// many entries now do.
inline int point_ntfs_entries(const std::string& image, const std::string& name, const std::string& folder) {
  NtfsBytes ntfs(image);
  uint64_t reference = 0;
  ntfs.each_record([&](std::string& r) {
    if (ntfs_record_named(r, folder)) reference = NtfsBytes::le32(r, 0x2C) | uint64_t{NtfsBytes::le16(r, 0x10)} << 48;
    return false;
  });
  int pointed = 0;
  ntfs.each_record([&](std::string& r) {
    const std::vector<size_t> entries = reference ? ntfs_index_entries(r, name) : std::vector<size_t>{};
    for (size_t entry : entries) {
      NtfsBytes::put(r, entry, reference, 8);
      ntfs_name_is_folder(r, entry + 0x10);
      ++pointed;
    }
    return !entries.empty();
  });
  return pointed > 0 && ntfs.save() ? pointed : 0;
}

// Gives the entry named `from` the name `to` (as many characters) wherever an
// NTFS file system's records hold it: its file record's name and its
// folder's index entry. The names no tool of the file system makes (a '/',
// "..") are written so. Answers how many names were changed.
inline int rename_ntfs_entry(const std::string& image, const std::string& from, const std::string& to) {
  const std::string old_name = utf16(from);
  const std::string new_name = utf16(to);
  if (old_name.size() != new_name.size() || old_name.empty()) return 0;
  NtfsBytes ntfs(image);
  int changed = 0;
  ntfs.each_record([&](std::string& record) {
    bool found = false;
    for (size_t i = record.find(old_name); i != std::string::npos; i = record.find(old_name, i + 1)) {
      record.replace(i, new_name.size(), new_name);
      found = true;
      ++changed;
    }
    return found;
  });
  return ntfs.save() ? changed : 0;
}

// The record number of the root folder's file `name`, as ntfsls lists it, or -1.
inline long long ntfs_record(const std::string& image, const std::string& name) {
  std::string out;
  if (!run("ntfsls -f -i -p / " + shell_quoted(image), &out)) return -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t digits = line.find_first_not_of(' ');
    const size_t space = digits == std::string::npos ? digits : line.find(' ', digits);
    if (space != std::string::npos && line.compare(space + 1, std::string::npos, name) == 0)
      return std::atoll(line.c_str() + digits);
  }
  return -1;
}

// Gives the root folder's file `name` the size `bytes` with ntfstruncate: what
// it adds is a sparse run, no cluster of the volume.
inline bool ntfs_resize(const std::string& image, const std::string& name, uint64_t bytes) {
  const long long record = ntfs_record(image, name);
  return record >= 0 &&
         run("ntfstruncate -f " + shell_quoted(image) + " " + std::to_string(record) + " " + std::to_string(bytes));
}

// What an NTFS file system holds: folders made in order (a name with a '/'
// lies in the folder before it; each last name unique on the volume), files
// (path and text) put in by ntfscp, names changed by rename_ntfs_entry (from,
// to), and a last change of the file system's own image (its host path).
struct NtfsTree {
  std::vector<std::string> folders;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::pair<std::string, std::string>> renamed;
  std::function<bool(const std::string& fs)> change;
};

// An NTFS file system of `mib` MiB written into the image at sector `offset`
// (at 0, the image is the file system, made anew) holding `tree`.
inline bool mkntfs_tree(const std::string& image, uint64_t offset, unsigned mib, const NtfsTree& tree) {
  std::string part = image + ".ntfs";
  bool ok = blank(part, mib) && run("mkntfs -q -F -Q -s 512 " + shell_quoted(part));
  const std::string local = image + ".put";
  auto put_file = [&](const std::string& name, const std::string& text) {
    {
      std::ofstream(local) << text;
    }
    ok = ok && run("ntfscp -f " + shell_quoted(part) + " " + shell_quoted(local) + " " + shell_quoted(name));
    std::remove(local.c_str());
  };
  for (const std::string& folder : tree.folders) {
    put_file(folder, "");
    ok = ok && make_ntfs_folder(part, folder.substr(folder.rfind('/') + 1));
  }
  for (const auto& [name, text] : tree.files) put_file(name, text);
  for (const auto& [from, to] : tree.renamed) ok = ok && rename_ntfs_entry(part, from, to) > 0;
  if (tree.change) ok = ok && tree.change(part);
  if (offset == 0) {
    ok = ok && std::rename(part.c_str(), image.c_str()) == 0;
  } else {
    ok = ok && run("dd if=" + shell_quoted(part) + " of=" + shell_quoted(image) +
                   " bs=512 seek=" + std::to_string(offset) + " conv=notrunc,sparse status=none");
  }
  std::remove(part.c_str());
  return ok;
}

// An NTFS file system of `mib` MiB written into the image at sector
// `offset`, with files in its root folder (name and text), put in by ntfscp,
// then the names `renamed` (from, to) changed by rename_ntfs_entry.
inline bool mkntfs(const std::string& image, uint64_t offset, unsigned mib,
                   const std::vector<std::pair<std::string, std::string>>& files = {},
                   const std::vector<std::pair<std::string, std::string>>& renamed = {}) {
  return mkntfs_tree(image, offset, mib, {{}, files, renamed, {}});
}

// A FAT12 or FAT16 file system's layout at sector `offset` of an image: where
// its root folder and its clusters lie.
struct FatLayout {
  uint64_t root = 0;          // the root folder's first byte
  uint64_t root_entries = 0;  // its 32-byte entries
  uint64_t data = 0;          // cluster 2's first byte
  uint64_t cluster = 0;       // a cluster's bytes
  uint64_t at(uint64_t n) const { return data + (n - 2) * cluster; }
};

inline bool fat_layout(const std::string& bytes, uint64_t offset, FatLayout* out) {
  const uint64_t base = offset * kSector;
  if (bytes.size() < base + 512) return false;
  auto le16 = [&](uint64_t at) { return NtfsBytes::le16(bytes, base + at); };
  const uint64_t sector = le16(11);
  const uint64_t per_fat = le16(22);
  if (sector == 0 || per_fat == 0) return false;  // FAT32 keeps its root in clusters
  out->root = base + (le16(14) + static_cast<uint8_t>(bytes[base + 16]) * per_fat) * sector;
  out->root_entries = le16(17);
  out->data = out->root + (out->root_entries * 32 + sector - 1) / sector * sector;
  out->cluster = static_cast<uint8_t>(bytes[base + 13]) * sector;
  return true;
}

// The offset of the short entry `name` (11 characters, "BIG     BIN") among
// `count` entries from `at`, or 0.
inline uint64_t fat_entry(const std::string& bytes, uint64_t at, uint64_t count, const std::string& name) {
  for (uint64_t e = at; e < at + count * 32; e += 32) {
    if (bytes.compare(e, 11, name) == 0) return e;
  }
  return 0;
}

// Edits a FAT12/16 file system at sector `offset` of the image in place;
// `change(bytes, layout)` answers whether it did.
template <typename Change>
bool change_fat(const std::string& image, uint64_t offset, Change change) {
  std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  FatLayout layout;
  if (!fat_layout(bytes, offset, &layout) || !change(bytes, layout)) return false;
  f.clear();
  f.seekp(0);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// Puts `c` in place of the character at `index` of the long names that begin
// with `head` (at most its first five characters, which one long-name entry
// holds together), wherever the FAT file system at sector `offset` has them:
// a name no tool makes (a line feed in it). Answers how many were changed.
inline int fat_long_name_char(const std::string& image, uint64_t offset, const std::string& head, size_t index,
                              char c) {
  int changed = 0;
  change_fat(image, offset, [&](std::string& bytes, const FatLayout&) {
    const std::string encoded = utf16(head);
    for (size_t i = bytes.find(encoded, offset * kSector); i != std::string::npos; i = bytes.find(encoded, i + 1)) {
      bytes[i + 2 * index] = c;
      bytes[i + 2 * index + 1] = 0;
      ++changed;
    }
    return changed > 0;
  });
  return changed;
}

// Copies the root folder's short entry `name` into `copies` of its free
// entries ("X0000   BIN", "X0001   BIN", ...): files cross-linked, every copy
// naming the one cluster chain. Answers how many were made.
inline int fat_cross_link(const std::string& image, uint64_t offset, const std::string& name, int copies) {
  int made = 0;
  change_fat(image, offset, [&](std::string& bytes, const FatLayout& l) {
    const uint64_t entry = fat_entry(bytes, l.root, l.root_entries, name);
    for (uint64_t e = l.root; entry && made < copies && e < l.root + l.root_entries * 32; e += 32) {
      if (bytes[e] != 0 && bytes[e] != '\xE5') continue;
      char copy_name[12];
      std::snprintf(copy_name, sizeof copy_name, "X%04d   %s", made, bytes.substr(entry + 8, 3).c_str());
      bytes.replace(e, 32, bytes, entry, 32);
      bytes.replace(e, 11, copy_name, 11);
      ++made;
    }
    return made > 0;
  });
  return made;
}

// Gives the root folder's folder `name` (its short entry) an entry "SELF" that
// names the folder's own first cluster: a folder that holds itself.
inline bool fat_self_folder(const std::string& image, uint64_t offset, const std::string& name) {
  return change_fat(image, offset, [&](std::string& bytes, const FatLayout& l) {
    const uint64_t entry = fat_entry(bytes, l.root, l.root_entries, name);
    if (!entry) return false;
    const uint64_t cluster = NtfsBytes::le16(bytes, entry + 26);
    const uint64_t folder = l.at(cluster);
    for (uint64_t e = folder; e + 32 <= folder + l.cluster; e += 32) {
      if (bytes[e] != 0) continue;
      bytes.replace(e, 32, bytes, entry, 32);
      bytes.replace(e, 11, "SELF       ");
      return true;
    }
    return false;
  });
}

}  // namespace disktest
