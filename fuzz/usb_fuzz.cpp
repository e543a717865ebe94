// USB sticks as board control's mass-storage scan finds them: disk images
// plugged as SCSI hosts (their first sector and partition table, and a run
// of bytes at a sector of the input's choice, where a partition's boot
// sector may lie), and entries of the input's own in the sysfs folder the
// scan walks (/sys/bus/scsi/devices: any name, a "block" link to a folder,
// to a file or to nothing, a "dev" file of any text). Entry: the scan
// (scan_scsi_dev) and the operations by media id (usb_msd_Mount, _Unmount,
// _GetMountPoint, _GetSpace, _IsAnyMounted, _IsMediaIdMounted,
// _GetMediaState) on the board's block devices and mounts.
//
// Each input starts from a fresh module (usb_msd_Init) with no disk
// plugged. At its end every entry is taken away and every disk pulled, and
// one scan must then leave no disk record and nothing mounted under /mnt.
//
// Input: steps, each an operation byte and its bytes: 0 plug (host, size in
// sectors less one, the first sector's 512 bytes, a sector, a length of 2
// bytes and that many bytes put at the sector); 1 pull (host); 2 a sysfs
// entry (name length, name, kind: bit 0 a "block" link, bit 1 to a folder,
// bit 2 with a "dev" file (or the link's file, without bit 1), bit 3 the
// link named as a disk's; dev length, dev text); 3 a scan; 4 an operation
// by media id (operation, id); 5 the next mounts on a mount point fail
// (disk, partition, count).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_bcm.h"
#include "platform/board/block_devices.h"
#include "platform/board/mounts.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"

namespace {

constexpr int kHosts = 4;
constexpr int kMostSteps = 48;
constexpr uint32_t kSector = 512;
constexpr const char* kDevices = "/sys/bus/scsi/devices";

std::string g_images;                // the images' host folder
std::vector<std::string> g_entries;  // the input's sysfs entries (target paths)
std::vector<std::string> g_blocks;   // and the folders and files their links point at
bool g_plugged[kHosts];

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "usb fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string host_of(const std::string& target) {
  char out[PATH_MAX];
  if (bfs::resolve(target.c_str(), out, sizeof out) != 0) fail("no host path for", target);
  return out;
}

std::string image_path(int host) { return g_images + "/host" + std::to_string(host) + ".img"; }

void remove_tree(const std::string& host) {
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    for (const char* leaf : {"/dev", "/block:sdz", "/block:fz"}) ::unlink((host + leaf).c_str());
    ::rmdir(host.c_str());
  } else {
    ::unlink(host.c_str());
  }
}

void clear_entries() {
  for (const std::string& e : g_entries) {
    const std::string host = host_of(e);
    remove_tree(host);
  }
  for (const std::string& b : g_blocks) remove_tree(host_of(b));
  g_entries.clear();
  g_blocks.clear();
}

bool plug(const uint8_t* p, const uint8_t* data, size_t length, uint32_t at) {
  const int host = p[0] % kHosts;
  if (g_plugged[host]) return true;
  const uint32_t sectors = static_cast<uint32_t>(p[1]) + 1;
  std::vector<uint8_t> image(static_cast<size_t>(sectors) * kSector);
  std::memcpy(image.data(), p + 2, kSector);
  if (at < sectors) {
    const size_t room = image.size() - static_cast<size_t>(at) * kSector;
    std::memcpy(image.data() + static_cast<size_t>(at) * kSector, data, length < room ? length : room);
  }
  const std::string path = image_path(host);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) fail("the image could not be written", path);
  const bool written = ::write(fd, image.data(), image.size()) == static_cast<ssize_t>(image.size());
  ::close(fd);
  if (!written) fail("the image could not be written", path);
  g_plugged[host] = board::usb_plug(path.c_str(), host) >= 0;
  return true;
}

void entry(const uint8_t* name, size_t n, uint8_t kind, const uint8_t* dev, size_t dev_length) {
  std::string leaf;
  for (size_t i = 0; i < n; ++i) leaf += name[i] == '/' || name[i] == 0 ? '_' : static_cast<char>(name[i]);
  if (leaf.empty() || leaf == "." || leaf == "..") return;
  const std::string target = std::string(kDevices) + "/" + leaf;
  const std::string host = host_of(target);
  struct stat st;
  if (::lstat(host.c_str(), &st) == 0) return;  // a plugged disk's own entry, or one made before
  if (::mkdir(host.c_str(), 0755) != 0) return;
  g_entries.push_back(target);
  if (!(kind & 1)) return;
  const std::string block = "/sys/block/fz" + std::to_string(g_blocks.size());
  const std::string block_host = host_of(block);
  if (kind & 2) {
    if (::mkdir(block_host.c_str(), 0755) == 0) g_blocks.push_back(block);
    if (kind & 4) bfs::write_file((block + "/dev").c_str(), dev, dev_length);
  } else if ((kind & 4) && bfs::write_file(block.c_str(), dev, dev_length) == 0) {
    g_blocks.push_back(block);
  }
  // The link as the board makes its own, relative to the entry's folder
  // (to nothing when neither a folder nor a file was made).
  const std::string link = host + ((kind & 8) ? "/block:sdz" : "/block:fz");
  ::symlink(("../../../.." + block.substr(4)).c_str(), link.c_str());
}

void by_id(uint8_t op, uint32_t id) {
  char text[BCM_MEDIA_MOUNT_POINT_BYTES + 8];
  std::memset(text, 0x5A, sizeof text);
  uint64_t available = 0, block_size = 0;
  uint32_t value = 0x5A5A5A5Au;
  switch (op % 7) {
    case 0: usb_msd_Mount(id); break;
    case 1: usb_msd_Unmount(id); break;
    case 2:
      if (usb_msd_GetMountPoint(id, text) == 0) {
        if (!std::memchr(text, 0, BCM_MEDIA_MOUNT_POINT_BYTES)) fail("a mount point without its end");
        if (std::strncmp(text, "/mnt/", 5) != 0) fail("a mount point outside /mnt", text);
      }
      break;
    case 3: usb_msd_GetSpace(id, &available, &block_size); break;
    case 4:
      if (usb_msd_IsAnyMounted(&value) == 0 && value != 1) fail("mounted, but not 1");
      break;
    case 5:
      if (usb_msd_IsMediaIdMounted(id, &value) == 0 && value != 1) fail("the id mounted, but not 1");
      break;
    default:
      if (usb_msd_GetMediaState(id, &value) == 0 && value != MSD_SLOT_UNMOUNTED && value != MSD_SLOT_MOUNTED)
        fail("a slot's state that is neither");
      break;
  }
}

// One step; false at the input's end.
bool step(const uint8_t* data, size_t size, size_t* at) {
  if (*at >= size) return false;
  const uint8_t op = data[(*at)++] % 6;
  auto take = [&](size_t n) -> const uint8_t* {
    if (size - *at < n) return nullptr;
    const uint8_t* p = data + *at;
    *at += n;
    return p;
  };
  switch (op) {
    case 0: {
      const uint8_t* p = take(2 + kSector + 3);
      if (!p) return false;
      const uint32_t sector = p[2 + kSector];
      size_t length = p[3 + kSector] | p[4 + kSector] << 8;
      if (length > size - *at) length = size - *at;
      const uint8_t* bytes = take(length);
      return plug(p, bytes, length, sector);
    }
    case 1: {
      const uint8_t* p = take(1);
      if (!p) return false;
      const int host = p[0] % kHosts;
      if (g_plugged[host]) board::usb_unplug(host);
      g_plugged[host] = false;
      ::unlink(image_path(host).c_str());
      return true;
    }
    case 2: {
      const uint8_t* p = take(1);
      if (!p) return false;
      const uint8_t* name = take(p[0]);
      const uint8_t* rest = name ? take(2) : nullptr;
      if (!rest) return false;
      const uint8_t* dev = take(rest[1]);
      if (!dev) return false;
      entry(name, p[0], rest[0], dev, rest[1]);
      return true;
    }
    case 3: scan_scsi_dev(); return true;
    case 4: {
      const uint8_t* p = take(2);
      if (!p) return false;
      by_id(p[0], p[1] < 0xF0 ? p[1] : 0xFFFFFFFFu - (0xFFu - p[1]));
      return true;
    }
    default: {
      const uint8_t* p = take(3);
      if (!p) return false;
      char target[32];
      std::snprintf(target, sizeof target, "/mnt/sd%c%d", 'a' + p[0] % board::kBlockDisks,
                    p[1] % board::kBlockPartitions + 1);
      board::fail_mount(target, EINVAL, p[2] % 4);
      return true;
    }
  }
}

std::string mount_list() {
  char text[8192] = {};
  bfs::read_file("/sys/KOVA/mounts", text, sizeof text - 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzbcm::boot(false);
  // The images lie in the board's root, which goes when the process ends.
  if (bfs::mkdirs("/var/usb-images") != 0) fail("no folder for the images");
  g_images = host_of("/var/usb-images");
  if (bfs::mkdirs(kDevices) != 0 || bfs::mkdirs("/sys/block") != 0) fail("no sysfs folders");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (usb_msd_Init() != 0) fail("usb_msd_Init");
  size_t at = 0;
  for (int i = 0; i < kMostSteps && step(data, size, &at); ++i) {
  }
  clear_entries();
  board::usb_unplug_all();
  for (int h = 0; h < kHosts; ++h) {
    g_plugged[h] = false;
    ::unlink(image_path(h).c_str());
  }
  board::clear_mount_failures();
  scan_scsi_dev();
  const int left = usb_msd_HostDiskCount();
  const std::string mounts = mount_list();
  if (left != 0) fail("disk records left after every disk was pulled:", std::to_string(left));
  if (mounts.find(" /mnt/") != std::string::npos) fail("mounts left after every disk was pulled:", mounts);
  usb_msd_Terminate();
  return 0;
}
