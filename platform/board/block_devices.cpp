/*
 * Keeps a table of plugged disk images and mirrors each one into the board root as sysfs entries
 * and a device node. block_power_on lays down the static nodes and mount points, and plugging and
 * unplugging then change only what belongs to one disk. A slot's index is the disk's letter, from
 * which its names and device numbers follow. Lookups start either from a target path, through
 * parse_node, or from an open descriptor, through the image's device and inode. One mutex guards
 * the table and is not recursive, so a function that holds it must not call another that takes it.
 */
#include "platform/board/block_devices.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/fs/boardfs.h"
#include "platform/fs/devices.h"

namespace board {
namespace {

constexpr const char* kScsiDevices = "/sys/bus/scsi/devices";
constexpr uint64_t kSector = 512;

// The image's device and inode are kept so that block_ioctl can tell from a descriptor alone which
// disk it was opened on. The size is the one found at the plug and is not read again.
struct Disk {
  bool plugged = false;
  int host = -1;
  std::string image;
  uint64_t size = 0;
  uint64_t image_dev = 0;
  uint64_t image_ino = 0;
};

std::mutex g_lock;
Disk g_disks[kBlockDisks];

std::string disk_name(int letter) { return std::string("sd") + static_cast<char>('a' + letter); }

std::string scsi_entry(int host) { return std::string(kScsiDevices) + "/" + std::to_string(host) + ":0:0:0"; }

// The disk letter and partition (0 the whole disk) of a block node's
// target path, or false.
bool parse_node(const char* target_path, int* letter, int* partition) {
  // The path is resolved first and matched after the root's prefix, so the checks see the resolved
  // name and not the caller's spelling. "/dev/sdh4" gives letter 7 and partition 4.
  char host[PATH_MAX];
  if (!target_path || bfs::resolve(target_path, host, sizeof host) != 0) return false;
  const char* t = host + std::strlen(bfs::root());
  if (std::strncmp(t, "/dev/sd", 7) != 0) return false;
  char l = t[7];
  if (l < 'a' || l >= 'a' + kBlockDisks) return false;
  int p = 0;
  if (t[8] != 0) {
    // A partition is exactly one digit from 1 to 4: "sda0", "sda5" and "sda12" all fail. The
    // outputs are written only once every check has passed.
    if (t[8] < '1' || t[8] > '0' + kBlockPartitions || t[9] != 0) return false;
    p = t[8] - '0';
  }
  *letter = l - 'a';
  *partition = p;
  return true;
}

// The top byte is widened before its shift, since a value of 0x80 or more would otherwise shift
// into the sign bit of an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Called with g_lock held, and also after a plug that failed halfway, when some of these entries
// were not made yet.
void remove_sysfs(int letter, int host) {
  bfs::remove_all(scsi_entry(host).c_str());
  bfs::remove_all(("/sys/block/" + disk_name(letter)).c_str());
  bfs::remove_device(("/dev/" + disk_name(letter)).c_str());
}

}  // namespace

int usb_plug(const char* image_host_path, int host) {
  if (!image_host_path || host < 0 || host > 255) return -1;
  // An image of a real stick passes 2 GiB.
  struct ::stat64 st;
  if (::stat64(image_host_path, &st) != 0 || !S_ISREG(st.st_mode) || ::access(image_host_path, R_OK) != 0) return -1;
  std::lock_guard<std::mutex> g(g_lock);
  int letter = -1;
  // The loop does not stop at the first free slot, because a later slot may already hold this host
  // number.
  for (int i = 0; i < kBlockDisks; ++i) {
    if (g_disks[i].plugged && g_disks[i].host == host) return -1;
    if (!g_disks[i].plugged && letter < 0) letter = i;
  }
  if (letter < 0) return -1;
  std::string name = disk_name(letter);
  std::string block = "/sys/block/" + name;
  std::string entry = scsi_entry(host);
  char dev[16];
  int n = std::snprintf(dev, sizeof dev, "%u:%d\n", kScsiDiskMajor, letter * 16);
  // The link is relative: four steps up from the H:0:0:0 folder is /sys, so it stays within the
  // board root on the host. The second disk, sdb, gets "8:16" in its dev file.
  if (bfs::mkdirs(block.c_str()) != 0 || bfs::write_file((block + "/dev").c_str(), dev, n) != 0 ||
      bfs::mkdirs(entry.c_str()) != 0 ||
      bfs::symlink(("../../../../block/" + name).c_str(), (entry + "/block:" + name).c_str()) != 0 ||
      bfs::add_device(("/dev/" + name).c_str(), image_host_path) != 0) {
    remove_sysfs(letter, host);
    return -1;
  }
  // The slot is filled only after every entry exists, so a failed plug leaves the letter free.
  Disk& d = g_disks[letter];
  d.plugged = true;
  d.host = host;
  d.image = image_host_path;
  d.size = static_cast<uint64_t>(st.st_size);
  d.image_dev = st.st_dev;
  d.image_ino = st.st_ino;
  return letter;
}

int usb_unplug(int host) {
  std::lock_guard<std::mutex> g(g_lock);
  for (int i = 0; i < kBlockDisks; ++i) {
    if (!g_disks[i].plugged || g_disks[i].host != host) continue;
    // The entries go before the slot is cleared, and the lock covers both, so no plug can take the
    // letter in between.
    remove_sysfs(i, host);
    g_disks[i] = Disk{};
    return 0;
  }
  return -1;
}

void usb_unplug_all() {
  std::lock_guard<std::mutex> g(g_lock);
  for (int i = 0; i < kBlockDisks; ++i) {
    if (g_disks[i].plugged) remove_sysfs(i, g_disks[i].host);
    g_disks[i] = Disk{};
  }
}

int stat(const char* target_path, struct stat* out) {
  char host[PATH_MAX];
  if (!target_path || bfs::resolve(target_path, host, sizeof host) != 0) {
    errno = ENOENT;
    return -1;
  }
  // The leading :: reaches the C library's stat; without it the call would name this function. On
  // failure its errno is passed on.
  if (::stat(host, out) != 0) return -1;
  int letter = 0;
  int partition = 0;
  if (parse_node(target_path, &letter, &partition)) {
    // On the host a node is an ordinary file, so type, number and size are replaced here, whether
    // or not a disk is plugged. For sdh4 the minor is 7 * 16 + 4 = 116 (0x74), which with major 8
    // gives 0x874.
    unsigned minor = static_cast<unsigned>(letter * 16 + partition);
    out->st_mode = S_IFBLK | 0660;
    out->st_rdev = (kScsiDiskMajor & 0xfff) << 8 | (minor & 0xff) | (minor & ~0xffu) << 12;
    out->st_size = 0;
  }
  return 0;
}

int block_ioctl(int fd, unsigned long request, void* arg) {
  struct ::stat64 st;
  if (::fstat64(fd, &st) != 0) return -1;
  std::lock_guard<std::mutex> g(g_lock);
  for (const Disk& d : g_disks) {
    if (!d.plugged || d.image_dev != st.st_dev || d.image_ino != st.st_ino) continue;
    if (request == BLKSSZGET && arg) {
      *static_cast<int*>(arg) = static_cast<int>(kSector);
      return 0;
    }
    // Whole sectors only: a trailing part of fewer than 512 bytes is not counted.
    if (request == BLKGETSIZE && arg) {
      *static_cast<unsigned long*>(arg) = static_cast<unsigned long>(d.size / kSector);
      return 0;
    }
    // The disk was found but the request is not one of the two, or arg is null; this ends in the
    // same ENOTTY as a descriptor of no disk.
    break;
  }
  errno = ENOTTY;
  return -1;
}

int block_extent(const char* target_path, BlockExtent* out) {
  int letter = 0;
  int partition = 0;
  if (!out || !parse_node(target_path, &letter, &partition)) {
    errno = ENOTBLK;
    return -1;
  }
  std::lock_guard<std::mutex> g(g_lock);
  const Disk& d = g_disks[letter];
  if (!d.plugged) {
    errno = ENXIO;
    return -1;
  }
  out->image = d.image;
  out->offset = 0;
  out->size = d.size;
  if (partition == 0) return 0;
  // The partition from the disk's table, as the kernel read it at the plug.
  uint8_t mbr[512] = {};
  // The table is read from the image at each call. If the open or the read fails, n is not 512 and
  // the check below answers ENXIO.
  int fd = ::open(d.image.c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC);
  ssize_t n = fd >= 0 ? ::pread(fd, mbr, sizeof mbr, 0) : -1;
  if (fd >= 0) ::close(fd);
  // Four entries of 16 bytes start at byte 446, so partition 2 is at 462. A start sector of 2048
  // becomes byte offset 1048576.
  const uint8_t* e = mbr + 446 + 16 * (partition - 1);
  uint64_t start = le32(e + 8) * kSector;
  uint64_t size = le32(e + 12) * kSector;
  // A type of 0 marks an unused entry. Start and size are 32-bit sector counts widened to 64 bits,
  // so their sum cannot wrap before it is compared with the disk's size.
  if (n != 512 || mbr[510] != 0x55 || mbr[511] != 0xAA || e[4] == 0 || size == 0 || start + size > d.size) {
    errno = ENXIO;
    return -1;
  }
  out->offset = start;
  out->size = size;
  return 0;
}

int block_power_on() {
  // This clears only the disks in the table; the removals after it also take sysfs entries that
  // the table knows nothing of.
  usb_unplug_all();
  bfs::remove_all(kScsiDevices);
  if (bfs::mkdirs(kScsiDevices) != 0) return -1;
  for (int letter = 0; letter < kBlockDisks; ++letter) {
    bfs::remove_all(("/sys/block/" + disk_name(letter)).c_str());
    // Partition 0 stands for the whole disk, which gets a node but no mount point. A node that
    // exists already is left as it is.
    for (int p = 0; p <= kBlockPartitions; ++p) {
      std::string name = disk_name(letter) + (p ? std::to_string(p) : "");
      std::string node = "/dev/" + name;
      if (!bfs::exists(node.c_str()) && (bfs::claim_folder("/dev") != 0 || bfs::write_file(node.c_str(), "", 0) != 0))
        return -1;
      if (p && bfs::claim_folder(("/mnt/" + name).c_str()) != 0) return -1;
    }
  }
  return 0;
}

void block_power_off() { usb_unplug_all(); }

}  // namespace board
