// USB mass storage: the scan of the SCSI disks and the mounts by media id.
#include "tvapp/BCM/media/bcm_usb_msd.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/board/block_devices.h"
#include "platform/board/board.h"
#include "platform/board/mounts.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/base/bcm_mutex.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

constexpr const char* kSysRoot = "/sys";
constexpr const char* kScsiDevices = "/bus/scsi/devices";
constexpr uint32_t kUsbControlReg = 0xAC8;
constexpr uint32_t kUsbControlBit = 1u << 29;
constexpr int kNodesPerBlock = 16;

struct NodeRecord {
  uint32_t major;
  uint32_t minor;
  char path[256];
};

struct NodeBlock {
  NodeBlock* next;
  int count;
  NodeRecord nodes[kNodesPerBlock];
};

struct PartitionSlot {
  uint32_t media_id;
  uint32_t state;
  char fstype[kMsdPathBytes];
  char device[kMsdPathBytes];
  char mount_point[kMsdPathBytes];
  // A mount or an unmount of it under way, done outside the module mutex (a
  // stick's mount copies its files): the slot keeps the state it had (1 while
  // it mounts: not mounted yet; an unmount sets 1 first), and its LUN waits
  // for the next scan.
  uint32_t busy;
};

struct LunRecord {
  uint8_t host, channel, target, lun;
  uint32_t seen;
  uint32_t major, minor;
  uint8_t partition_mask;
  uint8_t pending_mask;
  char device[kMsdPathBytes];
  PartitionSlot slots[kMsdSlots];
};

struct DiskRecord {
  DiskRecord* next;
  DiskRecord* prev;
  uint8_t host;
  uint8_t lun_mask;
  LunRecord luns[kMsdLuns];
};

// A media event noted during a scan, posted once the mutex is free; a mount's
// only when the mount succeeded (its job's), with the media id it took.
struct PendingEvent {
  int32_t id;
  int32_t status;
  char mount_point[BCM_MEDIA_MOUNT_POINT_BYTES + 1];
  int job;  // the mount job it waits for, or -1
};
constexpr int kMaxPendingEvents = kMsdMaxDisks * kMsdLuns * kMsdSlots * 2;

BCM_MUTEX g_mutex;
bool g_mutex_made = false;
// One scan at a time (the monitor thread's, or a test's): its mounts and
// unmounts run outside the module mutex, and the shut-down waits for it.
std::mutex g_scan_lock;
DiskRecord* g_disks = nullptr;
int g_disk_count = 0;
NodeBlock* g_nodes = nullptr;
uint32_t g_next_id = 1;

// Copies at most size - 1 characters and the zero.
void copy_text(char* out, size_t size, const char* text) {
  size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// a + "/" + b into out: false when it does not fit.
bool join(char* out, size_t size, const char* a, const char* b) {
  size_t na = std::strlen(a);
  size_t nb = std::strlen(b);
  if (na + 1 + nb + 1 > size) return false;
  std::memcpy(out, a, na);
  out[na] = '/';
  std::memcpy(out + na + 1, b, nb + 1);
  return true;
}

// ---- The node table ------------------------------------------------------------------------

void add_node(uint32_t major, uint32_t minor, const char* path) {
  NodeBlock* block = g_nodes;
  while (block && block->count == kNodesPerBlock && block->next) block = block->next;
  if (!block || block->count == kNodesPerBlock) {
    auto* fresh = static_cast<NodeBlock*>(std::calloc(1, sizeof(NodeBlock)));
    if (!fresh) return;
    if (block) {
      block->next = fresh;
    } else {
      g_nodes = fresh;
    }
    block = fresh;
  }
  NodeRecord& n = block->nodes[block->count++];
  n.major = major;
  n.minor = minor;
  copy_text(n.path, sizeof n.path, path);
}

void build_node_table() {
  DIR* d = bfs::opendir("/dev");
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, "sd", 2) != 0) continue;
    char path[PATH_MAX];
    if (!join(path, sizeof path, "/dev", e->d_name)) continue;
    struct stat st;
    if (board::stat(path, &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    uint32_t dev = static_cast<uint32_t>(st.st_rdev);
    add_node((dev >> 8) & 0xfff, (dev & 0xff) | ((dev >> 12) & 0xfff00), path);
  }
  ::closedir(d);
}

const NodeRecord* find_node(uint32_t major, uint32_t minor) {
  for (const NodeBlock* b = g_nodes; b; b = b->next) {
    for (int i = 0; i < b->count; ++i) {
      if (b->nodes[i].major == major && b->nodes[i].minor == minor) return &b->nodes[i];
    }
  }
  return nullptr;
}

void free_node_table() {
  while (g_nodes) {
    NodeBlock* next = g_nodes->next;
    std::free(g_nodes);
    g_nodes = next;
  }
}

// ---- Disk records ------------------------------------------------------------------------

DiskRecord* find_disk(uint8_t host) {
  for (DiskRecord* d = g_disks; d; d = d->next) {
    if (d->host == host) return d;
  }
  return nullptr;
}

DiskRecord* add_disk(uint8_t host) {
  auto* d = static_cast<DiskRecord*>(std::calloc(1, sizeof(DiskRecord)));
  if (!d) return nullptr;
  d->host = host;
  DiskRecord** tail = &g_disks;
  DiskRecord* prev = nullptr;
  while (*tail) {
    prev = *tail;
    tail = &(*tail)->next;
  }
  d->prev = prev;
  *tail = d;
  ++g_disk_count;
  return d;
}

void drop_disk(DiskRecord* d) {
  if (d->prev) {
    d->prev->next = d->next;
  } else {
    g_disks = d->next;
  }
  if (d->next) d->next->prev = d->prev;
  std::free(d);
  --g_disk_count;
}

// Calls f(slot) for every in-use slot, in list order, until it answers true.
template <typename F>
PartitionSlot* find_slot(F f) {
  for (DiskRecord* d = g_disks; d; d = d->next) {
    for (int l = 0; l < kMsdLuns; ++l) {
      if (!(d->lun_mask & (1u << l))) continue;
      LunRecord& lun = d->luns[l];
      for (int s = 0; s < kMsdSlots; ++s) {
        if ((lun.partition_mask & (1u << s)) && f(lun.slots[s])) return &lun.slots[s];
      }
    }
  }
  return nullptr;
}

PartitionSlot* slot_of(uint32_t media_id) {
  return find_slot([&](const PartitionSlot& s) { return s.media_id == media_id; });
}

// ---- Mounting ------------------------------------------------------------------------------

int msd_mount(const char* device, const char* directory, const char* fstype) {
  const char* option = std::strcmp(fstype, "vfat") == 0 ? "uni_xlate=yes" : "";
  board::sync();
  int r = -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    r = board::mount(device, directory, fstype, MS_NOEXEC | MS_NOSUID | MS_NODEV, option[0] ? option : nullptr);
    if (r == 0) {
      bcm_dbg_Print(BCM_DBG_INFO, "MSD: mounted %s at %s with %s, option %s", device, directory, fstype, option);
      return 0;
    }
    int error = errno;
    board::umount(directory);
    bcm_dbg_Print(BCM_DBG_INFO, "MSD: mount %s failed with %s, option %s", device, std::strerror(error), option);
  }
  return r;
}

int msd_umount(const char* directory) {
  board::sync();
  if (board::umount(directory) == 0) return 0;
  board::sync();
  int r = board::umount2(directory, MNT_FORCE);
  bcm_dbg_Print(BCM_DBG_INFO, r != 0 ? "MSD: umount %s failed" : "MSD: umount %s succeced", directory);
  return r;
}

uint32_t take_media_id() {
  uint32_t id = g_next_id++;
  if (g_next_id == 0) g_next_id = 1;
  return id;
}

// ---- The scan -------------------------------------------------------------------------------

// A mount or an unmount a scan plans under the module mutex and does once it
// is free: the records are changed at the plan (an unmount's) or once the
// mount has succeeded (a mount's), under the mutex again.
enum class JobKind { kMount, kRemoval, kGone };
struct Job {
  JobKind kind;
  uint8_t host;  // a mount's slot: its disk, LUN and slot
  int lun, slot;
  uint32_t media_id;  // an unmount's
  bool unmount;       // a removal's slot was mounted (one unmounted by id is only forgotten)
  char fstype[kMsdPathBytes];
  char device[kMsdPathBytes];
  char mount_point[kMsdPathBytes];
  bool mounted;  // a mount's result
};
constexpr int kMaxJobs = kMsdMaxDisks * kMsdLuns * kMsdSlots * 2;

struct Events {
  PendingEvent list[kMaxPendingEvents];
  int count = 0;
  Job jobs[kMaxJobs];
  int job_count = 0;
  void note(uint32_t id, int32_t status, const char* mount_point, int job = -1) {
    if (count == kMaxPendingEvents) return;
    PendingEvent& e = list[count++];
    e.id = static_cast<int32_t>(id);
    e.status = status;
    copy_text(e.mount_point, sizeof e.mount_point, mount_point);
    e.job = job;
  }
  // A job noted: its index, or -1 when the list is full (the scan after this one does it).
  int plan(JobKind kind, const char* mount_point) {
    if (job_count == kMaxJobs) return -1;
    Job& j = jobs[job_count];
    j = Job{};
    j.kind = kind;
    copy_text(j.mount_point, sizeof j.mount_point, mount_point);
    return job_count++;
  }
  void post() const {
    for (int i = 0; i < count; ++i) {
      if (list[i].job >= 0 && !jobs[list[i].job].mounted) continue;
      bcm_media_StatusChanged(BCM_MEDIA_TYPE_USB, list[i].id, list[i].status, list[i].mount_point);
    }
  }
};

// Whether a mount or an unmount of one of the LUN's slots is under way.
bool lun_busy(const LunRecord& lun) {
  for (int s = 0; s < kMsdSlots; ++s) {
    if (lun.slots[s].busy) return true;
  }
  return false;
}

// Whether the entry `name` of the listed folder is a "block" link.
bool msd_block_link_filter(int folder, const char* name) {
  if (std::strncmp(name, "block", 5) != 0) return false;
  struct stat st;
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The name of the entry's last "block" link, or false: the entry's folder
// listed beneath the board root.
bool block_link(const char* target_entry, char* name, size_t size) {
  DIR* d = bfs::opendir(target_entry);
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (msd_block_link_filter(::dirfd(d), e->d_name)) {
      copy_text(name, size, e->d_name);
      found = true;
    }
  }
  ::closedir(d);
  return found;
}

void forget_if_empty(DiskRecord* d) {
  if (d->lun_mask == 0) drop_disk(d);
}

void discover_entry(const char* folder, const char* name) {
  char target[PATH_MAX];
  if (!join(target, sizeof target, folder, name)) return;
  char link[256];
  if (!block_link(target, link, sizeof link)) return;
  // The link leads to a folder beneath the root (followed there by the layer, never out).
  char block_target[PATH_MAX];
  if (!join(block_target, sizeof block_target, target, link)) return;
  const int block = bfs::open(block_target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (block < 0) return;
  ::close(block);
  unsigned h = 0, c = 0, t = 0, l = 0;
  if (std::sscanf(name, "%u:%u:%u:%u", &h, &c, &t, &l) != 4) return;
  DiskRecord* disk = find_disk(static_cast<uint8_t>(h));
  if (!disk) {
    if (g_disk_count >= kMsdMaxDisks) return;
    disk = add_disk(static_cast<uint8_t>(h));
    if (!disk) return;
  }
  char dev_target[PATH_MAX];
  FILE* f =
      l < kMsdLuns && join(dev_target, sizeof dev_target, block_target, "dev") ? bfs::fopen(dev_target, "r") : nullptr;
  if (!f) {
    forget_if_empty(disk);
    return;
  }
  unsigned major = 0, minor = 0;
  int got = std::fscanf(f, "%u:%u", &major, &minor);
  std::fclose(f);
  LunRecord& lun = disk->luns[l];
  lun.major = got == 2 ? major : 0;
  lun.minor = got == 2 ? minor : 0;
  lun.device[0] = 0;
  const NodeRecord* node = got == 2 ? find_node(major, minor) : nullptr;
  if (!node) {
    forget_if_empty(disk);
    return;
  }
  copy_text(lun.device, sizeof lun.device, node->path);
  disk->host = static_cast<uint8_t>(h);
  disk->lun_mask |= static_cast<uint8_t>(1u << l);
  lun.host = static_cast<uint8_t>(h);
  lun.channel = static_cast<uint8_t>(c);
  lun.target = static_cast<uint8_t>(t);
  lun.lun = static_cast<uint8_t>(l);
  lun.seen = 1;
}

void pass_discovery() {
  char folder[64];
  std::snprintf(folder, sizeof folder, "%s%s", kSysRoot, kScsiDevices);
  DIR* d = bfs::opendir(folder);
  if (!d) {
    bcm_dbg_Raw("%s : opendir return error\n", "scan_scsi_dev");
    return;
  }
  while (dirent* e = ::readdir(d)) {
    if (std::strchr(e->d_name, ':')) discover_entry(folder, e->d_name);
  }
  if (::closedir(d) != 0) bcm_dbg_Raw("%s : closedir return error\n", "scan_scsi_dev");
}

void pass_removal(Events* events) {
  for (DiskRecord* d = g_disks; d;) {
    DiskRecord* next = d->next;
    for (int l = 0; l < kMsdLuns; ++l) {
      if (!(d->lun_mask & (1u << l))) continue;
      LunRecord& lun = d->luns[l];
      if (lun.seen == 1) {
        lun.seen = 0;
        continue;
      }
      if (lun_busy(lun)) continue;  // an operation by id still works on it: the next scan
      for (int s = 0; s < kMsdSlots; ++s) {
        if (!(lun.partition_mask & (1u << s))) continue;
        PartitionSlot& slot = lun.slots[s];
        // The disk is gone: its slots go with it, also one unmounted by id
        // before or whose unmount failed (a slot kept would keep the disk's
        // record and report its removal again at every scan). The unmount
        // and its line come once the mutex is free.
        const int job = events->plan(JobKind::kRemoval, slot.mount_point);
        if (job < 0) continue;
        events->jobs[job].media_id = slot.media_id;
        events->jobs[job].unmount = slot.state == MSD_SLOT_MOUNTED;
        lun.partition_mask &= static_cast<uint8_t>(~(1u << s));
        slot.state = MSD_SLOT_UNMOUNTED;
        events->note(slot.media_id, BCM_MEDIA_STATUS_REMOVED, slot.mount_point);
      }
      if (lun.partition_mask == 0) d->lun_mask &= static_cast<uint8_t>(~(1u << l));
    }
    if (d->lun_mask == 0) drop_disk(d);
    d = next;
  }
}

const char* fs_name(uint8_t type) {
  switch (type) {
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E: return "vfat";
    case 0x07:
    case 0x86:
    case 0x87: return "ntfs";
    default: return nullptr;
  }
}

struct Found {
  const char* fstype;
  char device[kMsdPathBytes];
};

// The name after "/dev/" of a device path.
const char* device_name(const char* device) { return std::strncmp(device, "/dev/", 5) == 0 ? device + 5 : device; }

// "/mnt/" + the device's name (+ the suffix), cut to the slot's field.
void build_mount_point(char* out, const char* device, const char* suffix) {
  char text[kMsdPathBytes * 2];
  size_t n = 0;
  for (const char* part : {"/mnt/", device_name(device), suffix}) {
    size_t k = strnlen(part, sizeof text - 1 - n);
    std::memcpy(text + n, part, k);
    n += k;
  }
  text[n] = 0;
  copy_text(out, kMsdPathBytes, text);
}

// Plans a slot's mount (done once the mutex is free, then committed) and
// its event, posted when it mounted.
void mount_slot(uint8_t host, int l, LunRecord& lun, int s, const char* fstype, const char* device,
                const char* mount_point, Events* events) {
  PartitionSlot& slot = lun.slots[s];
  copy_text(slot.fstype, sizeof slot.fstype, fstype);
  copy_text(slot.device, sizeof slot.device, device);
  copy_text(slot.mount_point, sizeof slot.mount_point, mount_point);
  const int job = events->plan(JobKind::kMount, slot.mount_point);
  if (job < 0) return;
  Job& j = events->jobs[job];
  j.host = host;
  j.lun = l;
  j.slot = s;
  copy_text(j.fstype, sizeof j.fstype, slot.fstype);
  copy_text(j.device, sizeof j.device, slot.device);
  slot.busy = 1;
  events->note(0, BCM_MEDIA_STATUS_MOUNTED, slot.mount_point, job);
}

void mount_lun(uint8_t host, int l, LunRecord& lun, Events* events) {
  Found found[4];
  int count = 0;
  bool readable = false;
  int fd = bfs::open(lun.device, O_RDONLY);
  if (fd >= 0) {
    int sector = 0;
    unsigned long sectors = 0;
    if (board::block_ioctl(fd, BLKSSZGET, &sector) != 0) sector = 512;
    board::block_ioctl(fd, BLKGETSIZE, &sectors);
    uint8_t mbr[512];
    readable = ::read(fd, mbr, sizeof mbr) == static_cast<ssize_t>(sizeof mbr);
    if (readable && mbr[510] == 0x55 && mbr[511] == 0xAA) {
      for (int i = 0; i < 4; ++i) {
        const uint8_t* e = mbr + 446 + 16 * i;
        bool empty = true;
        for (int k = 0; k < 16; ++k) empty = empty && e[k] == 0;
        if (empty) continue;
        const char* name = fs_name(e[4]);
        if (e[4] == 0x05 || e[4] == 0x0F || e[4] == 0x85 || !name) continue;
        size_t n = strnlen(lun.device, sizeof lun.device - 2);
        found[count].fstype = name;
        std::memcpy(found[count].device, lun.device, n);
        found[count].device[n] = static_cast<char>('1' + i);
        found[count].device[n + 1] = 0;
        ++count;
      }
    }
    ::close(fd);
  }
  lun.pending_mask = 0x0F;
  for (int i = 0; i < count; ++i) {
    int use = -1;
    for (int s = 0; s < kMsdSlots && use < 0; ++s) {
      if (std::strcmp(lun.slots[s].device, found[i].device) == 0) use = s;
    }
    if (use >= 0 && lun.slots[use].state == MSD_SLOT_MOUNTED) {
      lun.pending_mask &= static_cast<uint8_t>(~(1u << use));
      continue;
    }
    // A free slot: neither mounted nor taken by a mount this scan planned (it is mounted once the mutex is free).
    for (int s = 0; s < kMsdSlots && use < 0; ++s) {
      if (lun.slots[s].state != MSD_SLOT_MOUNTED && !lun.slots[s].busy) use = s;
    }
    if (use < 0) continue;  // every slot holds a mounted file system: the partition waits
    char mount_point[kMsdPathBytes];
    build_mount_point(mount_point, found[i].device, "");
    mount_slot(host, l, lun, use, found[i].fstype, found[i].device, mount_point, events);
    lun.pending_mask &= static_cast<uint8_t>(~(1u << use));
  }
  if (readable && count == 0) {
    if (lun.slots[0].state != MSD_SLOT_MOUNTED) {
      char mount_point[kMsdPathBytes];
      build_mount_point(mount_point, lun.device, "1");
      mount_slot(host, l, lun, 0, "vfat", lun.device, mount_point, events);
    }
    lun.pending_mask &= static_cast<uint8_t>(~1u);
  }
  for (int s = 0; s < kMsdSlots; ++s) {
    PartitionSlot& slot = lun.slots[s];
    if (!(lun.pending_mask & (1u << s)) || slot.state != MSD_SLOT_MOUNTED) continue;
    const int job = events->plan(JobKind::kGone, slot.mount_point);
    if (job < 0) continue;
    events->jobs[job].media_id = slot.media_id;
    events->jobs[job].unmount = true;
    slot.state = MSD_SLOT_UNMOUNTED;
    events->note(slot.media_id, BCM_MEDIA_STATUS_REMOVED, slot.mount_point);
  }
}

void pass_mount(Events* events) {
  for (DiskRecord* d = g_disks; d; d = d->next) {
    for (int l = 0; l < kMsdLuns; ++l) {
      if ((d->lun_mask & (1u << l)) && !lun_busy(d->luns[l])) mount_lun(d->host, l, d->luns[l], events);
    }
  }
}

// The scan's unmounts, then its mounts, with the module mutex free: its
// callers ask what is mounted meanwhile and hear the state the records keep.
void run_jobs(Events* events) {
  for (int i = 0; i < events->job_count; ++i) {
    Job& j = events->jobs[i];
    if (j.kind == JobKind::kMount) continue;
    if (j.unmount && msd_umount(j.mount_point) != 0 && j.kind == JobKind::kRemoval)
      bcm_dbg_Print(BCM_DBG_WARN, "MSD: umount %s failed, the slot is forgotten", j.mount_point);
    if (j.kind == JobKind::kRemoval) {
      bcm_dbg_Print(BCM_DBG_WARN, "MSD: umount %s with id %d", j.mount_point, static_cast<int>(j.media_id));
    } else {
      bcm_dbg_Print(BCM_DBG_WARN, "MSD: %s is unmounted sucessfully with id %d @@##@\n", j.mount_point,
                    static_cast<int>(j.media_id));
    }
  }
  for (int i = 0; i < events->job_count; ++i) {
    Job& j = events->jobs[i];
    if (j.kind == JobKind::kMount) j.mounted = msd_mount(j.device, j.mount_point, j.fstype) == 0;
  }
}

// The mounts' outcomes into the records (module mutex held): a mounted slot
// takes its media id and joins its LUN's mask, in the order they were planned.
void commit_mounts(Events* events) {
  for (int i = 0; i < events->job_count; ++i) {
    Job& j = events->jobs[i];
    if (j.kind != JobKind::kMount) continue;
    DiskRecord* d = find_disk(j.host);
    LunRecord* lun = d && (d->lun_mask & (1u << j.lun)) ? &d->luns[j.lun] : nullptr;
    if (!lun) {
      j.mounted = false;  // not for want of a scan: only scans change the list, one at a time
      continue;
    }
    PartitionSlot& slot = lun->slots[j.slot];
    slot.busy = 0;
    if (!j.mounted) continue;
    slot.state = MSD_SLOT_MOUNTED;
    slot.media_id = take_media_id();
    bcm_dbg_Print(BCM_DBG_WARN, "MSD: %s is mounted sucessfully with file system type %s on %s\n", slot.device,
                  slot.fstype, slot.mount_point);
    lun->partition_mask |= static_cast<uint8_t>(1u << j.slot);
    for (int e = 0; e < events->count; ++e) {
      if (events->list[e].job == i) events->list[e].id = static_cast<int32_t>(slot.media_id);
    }
  }
}

}  // namespace

int32_t usb_msd_Init() {
  g_disk_count = 0;
  if (!g_mutex_made) g_mutex_made = bcm_mutex_Init(&g_mutex) == 0;
  VyrCore_WriteReg32(0, kUsbControlReg, VyrCore_ReadReg32(0, kUsbControlReg) | kUsbControlBit);
  if (!g_nodes) build_node_table();
  return 0;
}

int32_t usb_msd_Terminate() {
  {
    std::lock_guard<std::mutex> no_scan(g_scan_lock);  // a scan's mount under way ends first (stop_mounts)
    BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
    while (g_disks) drop_disk(g_disks);
    g_disk_count = 0;
    free_node_table();
  }
  if (g_mutex_made) bcm_mutex_Destroy(&g_mutex);
  g_mutex_made = false;
  g_next_id = 1;
  return 0;
}

void scan_scsi_dev() {
  // One scan at a time, its events included. The records change under the
  // module mutex; the mounts and unmounts, long work (a mount copies a
  // stick's files), run while the operations by id are free to answer.
  static Events events;
  std::lock_guard<std::mutex> one_scan(g_scan_lock);
  {
    BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
    events.count = 0;
    events.job_count = 0;
    pass_discovery();
    pass_removal(&events);
    pass_mount(&events);
  }
  run_jobs(&events);
  {
    BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
    commit_mounts(&events);
  }
  events.post();
}

// What an operation by id works on once the module mutex is free: the
// slot's names, the slot marked busy meanwhile (the scan leaves its LUN be).
struct SlotWork {
  char fstype[kMsdPathBytes];
  char device[kMsdPathBytes];
  char mount_point[kMsdPathBytes];
};

void take_slot(PartitionSlot* slot, SlotWork* w) {
  copy_text(w->fstype, sizeof w->fstype, slot->fstype);
  copy_text(w->device, sizeof w->device, slot->device);
  copy_text(w->mount_point, sizeof w->mount_point, slot->mount_point);
  slot->busy = 1;
}

int32_t usb_msd_Mount(uint32_t media_id) {
  SlotWork w;
  {
    BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
    PartitionSlot* slot = slot_of(media_id);
    if (!slot) return 3;
    if (slot->state == MSD_SLOT_MOUNTED) {
      bcm_dbg_Print(BCM_DBG_WARN, "usb_msd_Mount: MediaId[%lu] already present", static_cast<unsigned long>(media_id));
      return 0;
    }
    if (slot->busy) return 3;  // its mount or unmount is under way
    // Built anew as the scan built it (the whole device's file system at "1").
    const size_t n = std::strlen(slot->device);
    const bool whole = n > 0 && (slot->device[n - 1] < '0' || slot->device[n - 1] > '9');
    build_mount_point(slot->mount_point, slot->device, whole ? "1" : "");
    take_slot(slot, &w);
  }
  const bool mounted = msd_mount(w.device, w.mount_point, w.fstype) == 0;
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  PartitionSlot* slot = slot_of(media_id);  // kept: the scan leaves a busy slot's LUN
  if (slot) {
    slot->busy = 0;
    if (mounted) slot->state = MSD_SLOT_MOUNTED;
  }
  return mounted ? 0 : 3;
}

int32_t usb_msd_Unmount(uint32_t media_id) {
  SlotWork w;
  {
    BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
    PartitionSlot* slot = slot_of(media_id);
    if (!slot) return 3;
    if (slot->state == MSD_SLOT_UNMOUNTED) {
      bcm_dbg_Print(BCM_DBG_WARN, "MSD: %s already unmounted from %s", slot->device, slot->mount_point);
      return 0;
    }
    if (slot->busy) return 3;
    take_slot(slot, &w);
    slot->state = MSD_SLOT_UNMOUNTED;  // from now on: nobody is shown its files
  }
  const bool unmounted = msd_umount(w.mount_point) == 0;
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  PartitionSlot* slot = slot_of(media_id);
  if (slot) {
    slot->busy = 0;
    if (!unmounted) slot->state = MSD_SLOT_MOUNTED;
  }
  return unmounted ? 0 : 3;
}

int32_t usb_msd_GetMountPoint(uint32_t media_id, char* text) {
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  PartitionSlot* slot =
      find_slot([&](const PartitionSlot& s) { return s.media_id == media_id && s.state == MSD_SLOT_MOUNTED; });
  if (!slot || !text) return 3;
  copy_text(text, BCM_MEDIA_MOUNT_POINT_BYTES, slot->mount_point);
  return 0;
}

int32_t usb_msd_GetSpace(uint32_t media_id, uint64_t* available, uint64_t* block_size) {
  if (available) *available = 0;
  if (block_size) *block_size = 0;
  if (!available || !block_size) return 3;
  char mount_point[kMsdPathBytes];
  {
    BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
    PartitionSlot* slot =
        find_slot([&](const PartitionSlot& s) { return s.media_id == media_id && s.state == MSD_SLOT_MOUNTED; });
    if (!slot) return 3;
    copy_text(mount_point, sizeof mount_point, slot->mount_point);
  }
  // The statistics walk the medium's files: outside the mutex.
  struct statfs st;
  if (board::statfs(mount_point, &st) != 0) return 3;
  *available = static_cast<uint32_t>(st.f_bavail);
  *block_size = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(st.f_bsize)));
  return 0;
}

int32_t usb_msd_IsAnyMounted(uint32_t* mounted) {
  if (mounted) *mounted = 0;
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  if (!find_slot([](const PartitionSlot& s) { return s.state == MSD_SLOT_MOUNTED; })) return 3;
  if (mounted) *mounted = 1;
  return 0;
}

int32_t usb_msd_IsMediaIdMounted(uint32_t media_id, uint32_t* mounted) {
  if (mounted) *mounted = 0;
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  if (!find_slot([&](const PartitionSlot& s) { return s.media_id == media_id && s.state == MSD_SLOT_MOUNTED; }))
    return 3;
  if (mounted) *mounted = 1;
  return 0;
}

int32_t usb_msd_GetMediaState(uint32_t media_id, uint32_t* state) {
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  PartitionSlot* slot = slot_of(media_id);
  if (!slot) return 3;
  if (state) *state = slot->state;
  return 0;
}

int usb_msd_HostDiskCount() {
  BcmMutexGuard hold(g_mutex_made ? &g_mutex : nullptr);
  return g_disk_count;
}
