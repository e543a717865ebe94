#include "platform/board/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/board.h"
#include "platform/board/medium_files.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/held_folders.h"
#include "platform/shared/fork_gate.h"
#include "platform/shared/shared.h"

namespace board {
namespace {

constexpr int kMaxMounts = 16;
constexpr uint32_t kBlockSize = 4096;
constexpr uint32_t kJffs2Blocks = 1024;    // 4 MiB partitions
constexpr uint32_t kOtherBlocks = 262144;  // 1 GiB (USB media)
constexpr uint32_t kRamfsMagic = 0x858458f6;
constexpr uint32_t kJffs2Magic = 0x72b6;
constexpr uint32_t kCramfsMagic = 0x28cd3d45;
constexpr uint32_t kSysfsMagic = 0x62656572;
constexpr uint32_t kMsdosMagic = 0x4d44;
constexpr uint32_t kProcMagic = 0x9fa0;
constexpr const char* kMountFolder = "/sys/KOVA";
constexpr const char* kMountList = "mounts";
constexpr const char* kStashFolder = "/host/ramfs";
constexpr const char* kStageFolder = "/host/stage";
constexpr const char* kTrashFolder = "/host/trash";
// The deepest a folder's tree is walked for its blocks: no host path is deeper.
constexpr int kMaxTreeDepth = PATH_MAX / 2;
// What an unmount or a stopped mount set aside goes at once at power-on and
// power-off when it holds at most this many entries; a bigger copy (a big
// stick's) is left to the reaper or to the next power-on, with a line.
constexpr long kRemovedAtOnce = 1024;

struct Mount {
  std::string target;  // normalised target path
  std::string source;
  std::string fstype;
  unsigned long flags = 0;
  std::string options;     // the mount's data text
  bool medium = false;     // a disk's file system: its files shown, read-only
  bool under_way = false;  // a medium's files still being copied: not mounted yet
  // Held from the mount on (ramfs and media): the mount point's folder, and
  // the folder (in /host/ramfs) that keeps what it held, with its name.
  int folder = -1;
  int stash = -1;
  std::string stash_name;
};

struct Share {
  std::string target;
  int percent;
};

struct Failure {
  std::string target;
  int error;
  int times;
};

// The table's lock is free while a medium's files are copied: the copies
// under way are counted, and a stop ends them.
std::recursive_mutex g_lock;
std::condition_variable_any g_copies_ended;
int g_copies = 0;
std::atomic<bool> g_stop{false};
std::vector<Mount> g_mounts;
std::vector<Share> g_shares;
std::vector<Failure> g_failures;

// The normalised target path ("/" for the root), or "" when it leaves it.
// Its folders are resolved; its last name is the entry itself, whatever it is now.
std::string normalised(const char* target) {
  char host[PATH_MAX];
  if (!target || bfs::resolve_entry(target, host, sizeof host) != 0) return "";
  std::string t = host + std::strlen(bfs::root());
  return t.empty() ? "/" : t;
}

// A target path as one entry name ("/mnt/sda1" is "_mnt_sda1").
std::string entry_name(const std::string& target) {
  std::string name = target;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

void close_held(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

Mount* find(const std::string& target) {
  for (Mount& m : g_mounts) {
    if (m.target == target) return &m;
  }
  return nullptr;
}

bool beneath(const std::string& path, const std::string& folder) {
  return bfs::lies_beneath(path.c_str(), folder.c_str());
}

// One of the mount layer's own folders (/host/ramfs, /host/stage,
// /host/trash), made when missing and opened: -1 with a line when it cannot be.
int own_folder(const char* target) {
  const int fd = bfs::mkdirs(target) == 0 ? bfs::open_folder(target) : -1;
  if (fd < 0) std::fprintf(stderr, "board: cannot open %s beneath the board root: %s\n", target, std::strerror(errno));
  return fd;
}

// A new folder of a name of its own in the held folder: its descriptor, or -1.
int fresh_folder(int parent, const std::string& base, std::string* name) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 64; ++tries) {
    *name = base + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = bfs::make_folder_at(parent, name->c_str(), 0700);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Removes a held folder of the mount layer's own (/host/stage/NAME or
// /host/trash/NAME) with what it holds, and its folder `parent` when nothing
// else is left there, asking `go_on` before each entry: false when it said
// stop (what is left stays, for the next power-on). Lets go of the folder.
// rmdir by name takes only an empty folder, so no other entry of that name can go.
bool drop_own(int* fd, const char* parent, const std::string& name, const std::function<bool()>* go_on = nullptr) {
  if (*fd < 0) return true;
  std::vector<std::string> names;
  bfs::list_folder_at(*fd, &names);
  bool whole = true;
  for (const std::string& n : names) {
    const int removed = go_on ? bfs::remove_all_at(*fd, n.c_str(), *go_on) : bfs::remove_all_at(*fd, n.c_str());
    if (removed != 0 && errno == EINTR) {
      whole = false;
      break;
    }
  }
  close_held(fd);
  if (!whole) return false;
  std::lock_guard<std::recursive_mutex> g(g_lock);  // the parent is made under the lock too
  bfs::rmdir((std::string(parent) + "/" + name).c_str());
  bfs::rmdir(parent);
  return true;
}

// ---- The reaper: what is set aside goes on a thread of its own ----------------------------------
//
// An unmount moves what the mount showed aside under the table's lock (renames)
// and hands it to the reaper, so that its caller never waits for a big
// medium's files to go; so does a mount stopped half-way with its staging copy.
// The reaper removes one entry at a time, a fork free to go on between two,
// and ends at power-off at its next entry; what it leaves the next power-on
// removes (a big copy in the background, with a line first).

// A folder set aside: /host/trash/NAME (what an unmount took from its mount
// point) or /host/stage/NAME (the copy of a mount that did not finish), held.
// NAME begins with the mount point's entry name ("_mnt_sda1-PID-N").
struct Aside {
  int fd = -1;
  const char* parent = kTrashFolder;
  std::string name;
};

struct Reaper {
  Reaper() {
    hs::mutex_init(&lock);
    hs::cond_init(&changed);
  }
  pthread_mutex_t lock;
  pthread_cond_t changed;
  std::deque<Aside> queue;        // what waits, oldest first
  bool busy = false;              // one being removed
  bool stopped = false;           // from power-off to the next power-on: nothing is removed
  std::atomic<bool> stop{false};  // the thread ends at its next entry
  std::thread* thread = nullptr;  // this process's reaper, once started
};

// A forked child starts without the reaper of its parent (whose thread it has
// not) and without its queue (the parent removes what it put there).
void reaper_in_child();

Reaper& reaper() {
  static Reaper* r = [] {
    auto* made = new Reaper;  // never destroyed: its thread may run while the process ends
    pthread_atfork(nullptr, nullptr, reaper_in_child);
    return made;
  }();
  return *r;
}

void reaper_in_child() {
  Reaper& r = reaper();
  new (&r.lock) pthread_mutex_t;
  new (&r.changed) pthread_cond_t;
  hs::mutex_init(&r.lock);
  hs::cond_init(&r.changed);
  for (Aside& a : r.queue) close_held(&a.fd);
  r.queue.clear();
  r.busy = false;
  r.stop = false;
  r.thread = nullptr;
}

void reap_main() {
  Reaper& r = reaper();
  hs::mutex_lock(&r.lock);
  for (;;) {
    while (r.queue.empty() && !r.stop) hs::cond_wait(&r.changed, &r.lock, 0);
    if (r.stop) break;
    Aside a = std::move(r.queue.front());
    r.queue.pop_front();
    r.busy = true;
    hs::mutex_unlock(&r.lock);
    const std::function<bool()> go_on = [&r] {
      hs::fork_point();
      return !r.stop.load();
    };
    drop_own(&a.fd, a.parent, a.name, &go_on);
    hs::mutex_lock(&r.lock);
    r.busy = false;
    pthread_cond_broadcast(&r.changed);
  }
  hs::mutex_unlock(&r.lock);
}

// Hands what was set aside to the reaper (started on first use); while the
// reaping is stopped it stays where it is.
void reap(Aside&& a) {
  if (a.fd < 0) return;
  Reaper& r = reaper();
  hs::mutex_lock(&r.lock);
  if (r.stopped) {
    close_held(&a.fd);
    hs::mutex_unlock(&r.lock);
    return;
  }
  r.queue.push_back(std::move(a));
  pthread_cond_broadcast(&r.changed);
  // Its thread answers once it runs, before it takes the lock.
  if (!r.thread) r.thread = new std::thread(hs::start_running(reap_main));
  hs::mutex_unlock(&r.lock);
}

// Stops the reaper (at its next entry) until resume_reaper: what waits stays.
void stop_reaper() {
  Reaper& r = reaper();
  hs::mutex_lock(&r.lock);
  r.stopped = true;
  r.stop = true;
  pthread_cond_broadcast(&r.changed);
  std::thread* t = r.thread;
  r.thread = nullptr;
  hs::mutex_unlock(&r.lock);
  if (t && t->joinable()) t->join();
  delete t;
  hs::mutex_lock(&r.lock);
  for (Aside& a : r.queue) close_held(&a.fd);
  r.queue.clear();
  r.stop = false;
  hs::mutex_unlock(&r.lock);
}

void resume_reaper() {
  Reaper& r = reaper();
  hs::mutex_lock(&r.lock);
  r.stopped = false;
  hs::mutex_unlock(&r.lock);
}

// The mount point a folder set aside was taken from, by its name.
std::string mount_point_of(const std::string& name) {
  std::string t = name.substr(0, name.find('-'));
  for (char& c : t) {
    if (c == '_') c = '/';
  }
  return t;
}

// The entries beneath a held folder.
long entries_beneath(int fd) {
  long n = 0;
  bfs::walk_tree_at(fd, kMaxTreeDepth, [&n](const bfs::TreeEntry&) { ++n; });
  return n;
}

// What a run left set aside, found at power-on or power-off: a small folder
// goes at once; a big one goes to the reaper with a line first (power-on), or
// is left for the next power-on with a line (power-off), so that neither
// waits for a big medium's files.
void dispose_left(Aside&& a, bool powering_on) {
  const long entries = entries_beneath(a.fd);
  if (entries <= kRemovedAtOnce) {
    drop_own(&a.fd, a.parent, a.name);
    return;
  }
  const std::string what = std::string(a.parent == kStageFolder ? "the unfinished copy of " : "the copy of ") +
                           mount_point_of(a.name) + " (" + std::to_string(entries) + " files and folders)";
  if (powering_on) {
    std::fprintf(stderr, "board: removing %s that the last run left, in the background\n", what.c_str());
    reap(std::move(a));
  } else {
    std::fprintf(stderr, "board: %s is left in %s: the next power-on removes it\n", what.c_str(), a.parent);
    close_held(&a.fd);
  }
}

// The folders at the top of a held folder given or denied write permission: a
// medium's folders are shown read-only, and a folder moves into another only
// while it may be written.
void top_folders_writable(int folder, bool writable) {
  std::vector<std::string> names;
  bfs::list_folder_at(folder, &names);
  for (const std::string& n : names) {
    const int fd = bfs::open_folder_at(folder, n.c_str());
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0) ::fchmod(fd, writable ? (st.st_mode & 07777) | S_IWUSR : st.st_mode & 07555);
    ::close(fd);
  }
}

// A ramfs or medium mount: the folder's content goes aside, into a folder of
// /host/ramfs that names the mount point in its file `target`, and the folder
// is empty. False, with a line, when it cannot.
bool hide(Mount& m) {
  const int ramfs = own_folder(kStashFolder);
  if (ramfs < 0) return false;
  m.stash_name = entry_name(m.target);
  m.stash = bfs::make_folder_at(ramfs, m.stash_name.c_str(), 0700);
  ::close(ramfs);
  if (m.stash < 0) {
    std::fprintf(stderr, "board: cannot set aside what %s holds (%s/%s: %s): not mounted\n", m.target.c_str(),
                 kStashFolder, m.stash_name.c_str(), std::strerror(errno));
    return false;
  }
  int under = -1;
  const bool hidden = bfs::replace_file_at(m.stash, "target", m.target.data(), m.target.size()) == 0 &&
                      (under = bfs::make_folder_at(m.stash, "under", 0700)) >= 0 &&
                      bfs::move_entries_at(m.folder, under) == 0;
  if (!hidden) {
    std::fprintf(stderr, "board: cannot set aside what %s holds: %s: not mounted\n", m.target.c_str(),
                 std::strerror(errno));
    if (under >= 0) bfs::move_entries_at(under, m.folder);  // what went aside comes back
  }
  if (under >= 0) ::close(under);
  if (!hidden) drop_own(&m.stash, kStashFolder, m.stash_name);
  return hidden;
}

// The end of a ramfs mount or a medium's: its files go, the hidden content
// comes back, all by the descriptors held since the mount. The files go aside
// into a new folder of the trash (beneath the board root), by renames, so that
// the reaper removes a big medium's files while nobody waits for them (reap);
// where they cannot, they go in place. Lets go of the folder.
Aside restore(Mount& m) {
  Aside aside;
  const int trash = own_folder(kTrashFolder);
  if (trash >= 0) {
    aside.fd = fresh_folder(trash, entry_name(m.target), &aside.name);
    ::close(trash);
  }
  top_folders_writable(m.folder, true);
  if (aside.fd < 0 || bfs::move_entries_at(m.folder, aside.fd) != 0) bfs::empty_folder_at(m.folder);
  if (m.stash >= 0) {
    const int under = bfs::open_folder_at(m.stash, "under");
    // An entry put in the folder since gives way to the hidden one of its name.
    if (under >= 0 && bfs::move_entries_at(under, m.folder, true) != 0) {
      std::fprintf(stderr, "board: not all that %s held comes back: %s\n", m.target.c_str(), std::strerror(errno));
    }
    if (under >= 0) ::close(under);
    drop_own(&m.stash, kStashFolder, m.stash_name);
  }
  close_held(&m.folder);
  return aside;
}

// Ramfs and medium mounts that no process of this board holds any more (a
// process that ended without unmounting, the set's process before a power-off
// in the first), staging left by a mount cut short and what a restore put
// aside: the folders come back as they were before the mounts, and what was
// set aside goes (dispose_left). Answers whether there was anything to do.
bool restore_left_over(bool powering_on) {
  bool any = false;
  const int ramfs = bfs::open_folder(kStashFolder);
  std::vector<std::string> names;
  if (ramfs >= 0 && bfs::list_folder_at(ramfs, &names) == 0) {
    for (const std::string& n : names) {
      any = true;
      Mount left;
      left.stash_name = n;
      left.stash = bfs::open_folder_at(ramfs, n.c_str());
      char target[PATH_MAX] = "";
      const long length = left.stash >= 0 ? bfs::read_file_at(left.stash, "target", target, sizeof target - 1) : -1;
      left.target.assign(target, length > 0 ? static_cast<size_t>(length) : 0);
      if (left.target.empty() || left.target[0] != '/') {
        // No mount's: nothing of it has a place to go back to.
        close_held(&left.stash);
        bfs::remove_all_at(ramfs, n.c_str());
        continue;
      }
      if (bfs::mkdirs(left.target.c_str()) == 0) left.folder = bfs::open_folder(left.target.c_str());
      if (left.folder < 0) {
        std::fprintf(stderr,
                     "board: the folder %s cannot be opened beneath the board root (%s): what it held stays in %s/%s\n",
                     left.target.c_str(), std::strerror(errno), kStashFolder, n.c_str());
        close_held(&left.stash);
        continue;
      }
      Aside aside = restore(left);  // into the trash, disposed of below
      close_held(&aside.fd);
    }
  }
  if (ramfs >= 0) ::close(ramfs);
  for (const char* folder : {kStageFolder, kTrashFolder}) {
    const int fd = bfs::open_folder(folder);
    if (fd < 0) continue;
    if (bfs::list_folder_at(fd, &names) == 0 && !names.empty()) any = true;
    for (const std::string& n : names) {
      Aside left{bfs::open_folder_at(fd, n.c_str()), folder, n};
      if (left.fd >= 0) {
        dispose_left(std::move(left), powering_on);
      } else {
        bfs::remove_all_at(fd, n.c_str());  // no folder of the layer's own
      }
    }
    ::close(fd);
    bfs::rmdir(folder);
  }
  return any;
}

void write_list() {
  std::string text = "rootfs / rootfs rw 0 0\n/dev/root / cramfs ro 0 0\nproc /proc proc rw 0 0\n";
  for (const Mount& m : g_mounts) {
    if (m.under_way) continue;
    std::string options = (m.flags & MS_RDONLY) || m.fstype == "cramfs" ? "ro" : "rw";
    if (m.flags & MS_NOSUID) options += ",nosuid";
    if (m.flags & MS_NODEV) options += ",nodev";
    if (m.flags & MS_NOEXEC) options += ",noexec";
    if (!m.options.empty()) options += "," + m.options;
    text += m.source + " " + m.target + " " + m.fstype + " " + options + " 0 0\n";
  }
  // Whole or not at all, for a reader at any moment; a file of its own.
  const int folder = bfs::mkdirs(kMountFolder) == 0 ? bfs::open_folder(kMountFolder) : -1;
  if (folder < 0 || bfs::replace_file_at(folder, kMountList, text.data(), text.size()) != 0) {
    std::fprintf(stderr, "board: cannot write %s/%s: %s\n", kMountFolder, kMountList, std::strerror(errno));
  }
  if (folder >= 0) ::close(folder);
}

// The host path a descriptor names now ("" when it cannot be read).
std::string path_of(int fd) {
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

// Whether this process holds a file beneath the mount point (the mount
// layer's own descriptors aside).
bool busy(const Mount& m) {
  std::string folder;
  if (m.folder >= 0) {
    folder = path_of(m.folder);
  } else {
    char host[PATH_MAX];
    if (bfs::resolve(m.target.c_str(), host, sizeof host) == 0) folder = host;
  }
  if (folder.empty()) return false;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    bool own = fd == dirfd(d);
    for (const Mount& held : g_mounts) own = own || fd == held.folder || fd == held.stash;
    if (!own && beneath(path_of(fd), folder)) found = true;
  }
  ::closedir(d);
  return found;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool power_of_two(unsigned v) { return v && !(v & (v - 1)); }

// The boot sector check of the disk file systems: a FAT boot sector with a
// sound parameter block for vfat, the "NTFS    " name for ntfs. The image's
// descriptor, open for the copy, or -1 with errno (ENOTBLK not a block node,
// ENXIO no medium, EIO unreadable, EINVAL not that file system).
int check_medium(const char* source, const std::string& fstype, BlockExtent* extent) {
  if (block_extent(source, extent) != 0) return -1;
  uint8_t boot[512];
  const int fd = ::open(extent->image.c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC);
  const ssize_t n = fd >= 0 ? ::pread64(fd, boot, sizeof boot, static_cast<off64_t>(extent->offset)) : -1;
  bool ok = n == static_cast<ssize_t>(sizeof boot) && extent->size >= sizeof boot;
  int error = ok ? 0 : EIO;
  if (ok && fstype == "ntfs") {
    ok = std::memcmp(boot + 3, "NTFS    ", 8) == 0;
  } else if (ok) {
    unsigned sector = le16(boot + 11);
    ok = (sector == 512 || sector == 1024 || sector == 2048 || sector == 4096) && power_of_two(boot[13]) &&
         le16(boot + 14) != 0 && boot[16] != 0 &&
         (std::memcmp(boot + 54, "FAT", 3) == 0 || std::memcmp(boot + 82, "FAT", 3) == 0);
  }
  if (!ok) {
    if (fd >= 0) ::close(fd);
    errno = error ? error : EINVAL;
    return -1;
  }
  return fd;
}

// Where a medium's files are copied before they are shown: a new folder of
// /host/stage (its "files", and an NTFS partition's copy beside them), beneath
// the board root, never in the host's temporary folder, made under the table's
// lock and removed when the mount is done (by the reaper when the copy did not
// finish) or, when the set died in the middle, at the next power-on.
struct Staging {
  int folder = -1;
  std::string name;
  int files = -1;
};

bool make_staging(const std::string& target, Staging* s) {
  const int stage = own_folder(kStageFolder);
  if (stage >= 0) {
    s->folder = fresh_folder(stage, entry_name(target), &s->name);
    ::close(stage);
  }
  if (s->folder >= 0) s->files = bfs::make_folder_at(s->folder, "files", 0755);
  if (s->files >= 0) return true;
  std::fprintf(stderr, "board: cannot stage the medium of %s beneath the board root: %s\n", target.c_str(),
               std::strerror(errno));
  return false;
}

// The staging folder goes: at once when its files moved into the mount point,
// by the reaper when it holds a copy that did not finish.
void drop_staging(Staging* s, bool shown) {
  close_held(&s->files);
  if (shown) {
    drop_own(&s->folder, kStageFolder, s->name);
  } else {
    reap(Aside{s->folder, kStageFolder, s->name});
    s->folder = -1;
  }
}

// A medium's files copied into a staging folder, outside the mount table's
// lock: 0, or -1 with errno (EINTR: stopped).
int copy_medium(const BlockExtent& extent, int image, const Mount& m, Staging* s) {
  MediumCopy copy;
  copy.image = image;
  copy.offset = extent.offset;
  copy.size = extent.size;
  copy.image_name = extent.image;
  copy.target = m.target;
  copy.root_length = std::strlen(bfs::root());
  copy.stop = &g_stop;
  return m.fstype == "ntfs" ? copy_ntfs_files(copy, s->files, s->folder) : copy_fat_files(copy, s->files);
}

uint64_t used_blocks(const std::string& top, const Mount* on) {
  const int fd = on && on->folder >= 0 ? ::fcntl(on->folder, F_DUPFD_CLOEXEC, 0) : bfs::open_folder(top.c_str());
  if (fd < 0) return 0;
  uint64_t blocks = 0;
  bfs::walk_tree_at(fd, kMaxTreeDepth, [&](const bfs::TreeEntry& e) {
    if (e.file) blocks += (e.size + kBlockSize - 1) / kBlockSize;
    ++blocks;  // the entry itself (its node)
  });
  ::close(fd);
  return blocks;
}

}  // namespace

int mount(const char* source, const char* target, const char* fstype, unsigned long flags, const void* data) {
  std::unique_lock<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  if (t.empty() || t.size() >= 128) {
    errno = EINVAL;
    return -1;
  }
  for (Failure& f : g_failures) {
    if (f.target != t || f.times == 0) continue;
    if (f.times > 0) --f.times;
    errno = f.error;
    return -1;
  }
  if (find(t)) {
    errno = EBUSY;
    return -1;
  }
  if (g_mounts.size() >= kMaxMounts) {
    errno = ENOMEM;
    return -1;
  }
  std::string type = fstype ? fstype : "";
  bool medium = type == "vfat" || type == "msdos" || type == "ntfs";
  BlockExtent extent;
  const int image = medium ? check_medium(source, type, &extent) : -1;
  if (medium && image < 0) return -1;
  struct ImageCloser {
    int fd;
    ~ImageCloser() {
      if (fd >= 0) ::close(fd);
    }
  } image_closer{image};
  if (medium && g_stop) {
    errno = EINTR;
    return -1;
  }
  Mount m;
  m.target = t;
  m.source = source && source[0] ? source : "none";
  m.fstype = type;
  m.flags = flags;
  m.medium = medium;
  if (data && medium) m.options = static_cast<const char*>(data);
  // The folder is opened once, beneath the root: every later step of the
  // mount and of its unmount goes by this descriptor.
  const bool hides = m.fstype == "ramfs" || medium;
  if (bfs::mkdirs(t.c_str()) != 0 || (hides && (m.folder = bfs::open_folder(t.c_str())) < 0)) {
    std::fprintf(stderr, "board: the folder %s cannot be opened beneath the board root (%s): not mounted\n", t.c_str(),
                 std::strerror(errno));
    errno = EACCES;
    return -1;
  }
  if (!medium) {
    // What the folder held is hidden under the mount, as under a ramfs.
    if (hides && !hide(m)) {
      close_held(&m.folder);
      errno = EIO;
      return -1;
    }
    g_mounts.push_back(m);
    write_list();
    return 0;
  }
  // A medium's files are copied while the table is free for others; the
  // mount point is taken meanwhile (a second mount or an unmount there is
  // refused), and shows the medium only once its files are all there.
  Staging staging;
  if (!make_staging(t, &staging)) {
    close_held(&m.folder);
    errno = EIO;
    return -1;
  }
  m.under_way = true;
  g_mounts.push_back(m);
  ++g_copies;
  g.unlock();
  int result = copy_medium(extent, image, m, &staging);
  int error = errno;
  g.lock();
  Mount* held = find(t);
  if (result == 0 && (g_stop || !held)) {
    result = -1;
    error = EINTR;
  }
  if (result == 0) {
    // Its files come in by renames of the folders held, after what the folder held went aside.
    top_folders_writable(staging.files, true);
    if (!hide(*held)) {
      result = -1;
      error = EIO;
    } else if (bfs::move_entries_at(staging.files, held->folder) != 0) {
      error = errno;
      reap(restore(*held));
      result = -1;
      std::fprintf(stderr, "board: the files of %s cannot be shown: %s\n", t.c_str(), std::strerror(error));
    }
  }
  if (result == 0) {
    top_folders_writable(held->folder, false);
    held->under_way = false;
    write_list();
  } else if (held) {
    close_held(&held->folder);
    g_mounts.erase(g_mounts.begin() + (held - g_mounts.data()));
  }
  g.unlock();
  drop_staging(&staging, result == 0);
  g.lock();
  --g_copies;
  g_copies_ended.notify_all();
  errno = error;
  return result;
}

int umount(const char* target) { return umount2(target, 0); }

int umount2(const char* target, int flags) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  Mount* m = t.empty() ? nullptr : find(t);
  if (!m) {
    errno = EINVAL;
    return -1;
  }
  if (m->under_way || (!(flags & (MNT_FORCE | MNT_DETACH)) && busy(*m))) {
    errno = EBUSY;
    return -1;
  }
  // What it showed goes aside by renames; a big medium's files go on the
  // reaper's thread, the unmount answering at once.
  if (m->folder >= 0) reap(restore(*m));
  g_mounts.erase(g_mounts.begin() + (m - g_mounts.data()));
  write_list();
  return 0;
}

bool is_mounted(const char* target) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  const Mount* m = t.empty() ? nullptr : find(t);
  return m && !m->under_way;
}

void stop_mounts() {
  std::unique_lock<std::recursive_mutex> g(g_lock);
  g_stop = true;
  g_copies_ended.wait(g, [] { return g_copies == 0; });
}

void resume_mounts() { g_stop = false; }

void sync() {
  const int fd = bfs::open_folder("/");
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

int statfs(const char* target_path, struct statfs* out) {
  if (!out) {
    errno = EFAULT;
    return -1;
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target_path);
  if (t.empty() || !bfs::exists(t.c_str())) {
    errno = ENOENT;
    return -1;
  }
  // The file system the path lies on: the longest mount point above it.
  const Mount* on = nullptr;
  for (const Mount& m : g_mounts) {
    if (!m.under_way && beneath(t, m.target) && (!on || m.target.size() > on->target.size())) on = &m;
  }
  std::string type = on ? on->fstype : "cramfs";
  std::string top = on ? on->target : "/";
  std::memset(out, 0, sizeof *out);
  out->f_bsize = kBlockSize;
  out->f_frsize = kBlockSize;
  out->f_namelen = 255;
  uint64_t blocks = 0;
  uint64_t used = used_blocks(top, on);
  if (type == "ramfs") {
    out->f_type = kRamfsMagic;
  } else if (type == "cramfs") {
    out->f_type = kCramfsMagic;
    blocks = used;
  } else {
    out->f_type = type == "jffs2"   ? kJffs2Magic
                  : type == "sysfs" ? kSysfsMagic
                  : type == "proc"  ? kProcMagic
                                    : kMsdosMagic;
    blocks = type == "jffs2" ? kJffs2Blocks : kOtherBlocks;
    if (type == "sysfs" || type == "proc") blocks = 0;
  }
  uint64_t free_blocks = blocks > used ? blocks - used : 0;
  if (type == "cramfs") free_blocks = 0;
  for (const Share& s : g_shares) {
    // At least the share: the set's own arithmetic truncates.
    if (s.target == top && blocks > 0) free_blocks = (blocks * static_cast<uint64_t>(s.percent) + 99) / 100;
  }
  out->f_blocks = static_cast<decltype(out->f_blocks)>(blocks);
  out->f_bfree = static_cast<decltype(out->f_bfree)>(free_blocks);
  out->f_bavail = out->f_bfree;
  out->f_files = out->f_blocks;
  out->f_ffree = out->f_bfree;
  return 0;
}

void set_free_share(const char* target, int percent) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  for (size_t i = 0; i < g_shares.size(); ++i) {
    if (g_shares[i].target == t) g_shares.erase(g_shares.begin() + static_cast<long>(i));
  }
  if (percent >= 0 && !t.empty()) g_shares.push_back({t, percent > 100 ? 100 : percent});
}

void fail_mount(const char* target, int error, int times) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_failures.push_back({normalised(target), error, times});
}

void clear_mount_failures() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_failures.clear();
}

int mounts_power_on() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (Mount& m : g_mounts) {
    close_held(&m.folder);
    close_held(&m.stash);
  }
  g_mounts.clear();
  g_shares.clear();
  g_failures.clear();
  g_stop = false;
  resume_reaper();
  if (restore_left_over(true))
    std::fprintf(stderr, "board: the last run left mounts or their copies on the board: the folders are restored\n");
  write_list();
  return 0;
}

void mounts_power_off() {
  // The reaper ends at its next entry: what it has not removed yet waits for
  // the next power-on when it is big.
  stop_reaper();
  // A medium's copy under way ends first; later ones do not start.
  std::unique_lock<std::recursive_mutex> g(g_lock);
  g_stop = true;
  g_copies_ended.wait(g, [] { return g_copies == 0; });
  for (Mount& m : g_mounts) {
    if (m.folder < 0) continue;
    Aside aside = restore(m);  // into the trash, disposed of below
    close_held(&aside.fd);
  }
  // Those of the board's other processes (the set's, which has ended), and
  // what was set aside: the board is left as its power-on found it, but for a
  // big copy, which the next power-on removes.
  restore_left_over(false);
  g_mounts.clear();
  g_shares.clear();
  g_failures.clear();
  write_list();
}

}  // namespace board
