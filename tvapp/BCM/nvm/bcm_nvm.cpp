#include "tvapp/BCM/nvm/bcm_nvm.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/board/board.h"
#include "platform/board/mounts.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"

namespace {

// ---- The file table ------------------------------------------------------------------

struct NvmEntry {
  const char* path;
  uint32_t max_size;
};

constexpr uint32_t kKiB = 1024;

constexpr std::array<NvmEntry, BCM_NVM_ID_COUNT> make_table() {
  std::array<NvmEntry, BCM_NVM_ID_COUNT> t{};
  t[1] = {"/mnt/nvram/BCM_NVRAM.dat", 64 * kKiB};
  t[2] = {"/mnt/nvram/TMW_NVRAM.dat", 64 * kKiB};
  t[3] = {"/mnt/nvram/CM_NVRAM.dat", 128 * kKiB};
  t[4] = {"/mnt/nvram/CM_CREATE_MAP_NVRAM.dat", 128 * kKiB};
  t[5] = {"/default/CM_VENDOR_MAP1_NVRAM.dat", 128 * kKiB};
  t[6] = {"/default/CM_VENDOR_MAP2_NVRAM.dat", 128 * kKiB};
  t[7] = {"/mnt/nvram/RRT_US_NVRAM.dat", 5 * kKiB};
  t[8] = {"/mnt/nvram/RRT_CA_NVRAM.dat", 5 * kKiB};
  t[9] = {"/mnt/nvram/APP_NVRAM.dat", 64 * kKiB};
  t[10] = {"/mnt/nvram/dtt/DTT_av.dat", 2048 * kKiB};
  t[11] = {"/default/DTT_av.dat", 2048 * kKiB};
  t[14] = {"/mnt/nvram/dtt/DTT_gamma.dat", 128 * kKiB};
  t[15] = {"/default/DTT_gamma.dat", 128 * kKiB};
  t[16] = {"/mnt/factory/factory_perm.dat", 64 * kKiB};
  t[17] = {"/default/NHY_filter.dat", 1024 * kKiB};
  t[19] = {"/default/NHC_filter.dat", 1024 * kKiB};
  t[21] = {"/default/HY_filter.dat", 1024 * kKiB};
  t[23] = {"/default/HC_filter.dat", 1024 * kKiB};
  t[25] = {"/default/VY_filter.dat", 1024 * kKiB};
  t[27] = {"/default/VC_filter.dat", 1024 * kKiB};
  t[29] = {"/default/AFE_FY_filter.dat", 1024 * kKiB};
  t[31] = {"/default/AFE_FUV_filter.dat", 1024 * kKiB};
  t[33] = {"/default/AFE_UV_filter.dat", 1024 * kKiB};
  t[35] = {"/default/AFE_Y_filter.dat", 1024 * kKiB};
  t[37] = {"/default/CombSetting.dat", 32 * kKiB};
  t[39] = {"/mnt/nvram/HDMICEC_MAP.dat", 512};
  t[40] = {"/default/DTT_gamma_LG_32_60.dat", 128 * kKiB};
  t[41] = {"/default/DTT_gamma_LG_37_60.dat", 128 * kKiB};
  t[42] = {"/default/DTT_gamma_LG_42_60.dat", 128 * kKiB};
  t[43] = {"/default/DTT_gamma_LG_42_120.dat", 128 * kKiB};
  t[44] = {"/default/DTT_gamma_LG_47_120.dat", 128 * kKiB};
  t[45] = {"/default/DTT_gamma_CMO_32_60.dat", 128 * kKiB};
  t[46] = {"/default/DTT_gamma_CMO_37_60.dat", 128 * kKiB};
  t[47] = {"/default/DTT_gamma_CMO_42_60.dat", 128 * kKiB};
  t[48] = {"/default/DTT_gamma_CMO_42_120.dat", 128 * kKiB};
  t[49] = {"/default/DTT_gamma_CMO_47_120.dat", 128 * kKiB};
  t[50] = {"/default/DTT_gamma_AUO_32_60.dat", 128 * kKiB};
  return t;
}

constexpr std::array<NvmEntry, BCM_NVM_ID_COUNT> kTable = make_table();
static_assert(kTable[12].path == nullptr && kTable[12].max_size == 0);
static_assert(kTable[10].max_size == 2097152 && kTable[39].max_size == 512 && kTable[7].max_size == 5120);

constexpr const char* kNvramMount = "/mnt/nvram";
constexpr const char* kFactoryMount = "/mnt/factory";
constexpr const char* kMountList = "/sys/KOVA/mounts";
constexpr const char* kCmdline = "/sys/KOVA/cmdline";
constexpr int kPurgeBelowPercent = 10;

bool is_default(const char* path) { return std::strncmp(path, "/default", 8) == 0; }

// ---- Open files ---------------------------------------------------------------------------

// What the layer keeps per id. A writable file is its image; a file under
// /default is its read-only stream.
struct NvmFile {
  bool open = false;
  FILE* stream = nullptr;    // /default files
  uint8_t* image = nullptr;  // writable files: their bytes
  uint32_t size = 0;         // bytes of the image
  uint32_t capacity = 0;
  bool dirty = false;    // the image differs from the file
  uint32_t written = 0;  // the written size (on flash, or a /default file's as cut)
  uint64_t change = 0;   // the image's last change (g_changes)
};

std::mutex g_nvm_mutex;
std::array<NvmFile, BCM_NVM_ID_COUNT> g_files;

// A sync writes a copy of the image to flash with the NVM mutex let go (a busy
// disk's flush takes long, and every caller, the middleware's under its API
// mutex, would wait for it): one write of a file at a time, never an older
// copy over a newer one; the writes under way are counted, and a file closes
// only once its own are done.
uint64_t g_changes = 0;  // the images' changes, numbered (NVM mutex)
struct FileWrites {
  std::mutex one;               // the write of the file under way
  uint64_t written_change = 0;  // the change the file holds (under `one`)
};
std::array<FileWrites, BCM_NVM_ID_COUNT> g_writes;
std::array<int, BCM_NVM_ID_COUNT> g_writing{};       // writes under way (NVM mutex)
std::array<uint64_t, BCM_NVM_ID_COUNT> g_flushed{};  // the change the file is known to hold (NVM mutex)
std::condition_variable g_written;

bool valid_id(uint32_t id) { return id >= 1 && id <= BCM_NVM_ID_LAST; }

// The bounds of a transfer: it lies wholly below the maximum size.
bool in_bounds(uint32_t id, uint32_t address, uint32_t length) {
  uint32_t max = kTable[id].max_size;
  return address < max && length <= max - address;
}

// What a path names (a link beneath the root followed), looked at through
// a descriptor opened beneath the root.
bool stat_path(const char* target, struct stat* st) {
  const int fd = bfs::open(target, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fstat(fd, st) == 0;
  ::close(fd);
  return ok;
}

bool folder_exists(const char* target) {
  struct stat st;
  return stat_path(target, &st) && S_ISDIR(st.st_mode);
}

bool reserve(NvmFile& f, uint32_t size) {
  if (size <= f.capacity) return true;
  uint32_t capacity = f.capacity ? f.capacity : 4096;
  while (capacity < size) capacity = capacity > UINT32_MAX / 2 ? size : capacity * 2;
  auto* p = static_cast<uint8_t*>(std::realloc(f.image, capacity));
  if (!p) return false;
  f.image = p;
  f.capacity = capacity;
  return true;
}

void forget(NvmFile& f) {
  std::free(f.image);
  f = NvmFile();
}

bool fail_open(uint32_t id, const char* what) {
  g_files[id].written = 0;
  bcm_dbg_Print(BCM_DBG_ALWAYS, "NVM: %s %s FAILED!", kTable[id].path, what);
  return false;
}

// Reads a writable file whole into its image (at most its maximum size).
bool load_image(uint32_t id, NvmFile& f) {
  const char* path = kTable[id].path;
  int fd = bfs::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail_open(id, "open");
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    bfs::close(fd);
    return fail_open(id, "stat");
  }
  uint64_t want = static_cast<uint64_t>(st.st_size);
  if (want > kTable[id].max_size) want = kTable[id].max_size;
  bool ok = reserve(f, static_cast<uint32_t>(want));
  uint32_t got = 0;
  while (ok && got < want) {
    ssize_t n = ::read(fd, f.image + got, static_cast<size_t>(want - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  bfs::close(fd);
  if (!ok || got < want) {
    forget(f);
    return fail_open(id, "open");
  }
  f.size = got;
  f.written = static_cast<uint32_t>(st.st_size);
  return true;
}

// The side files ("<path>.new", "<path>.new-*") a write that a kill or a
// power cut stopped before its rename left. The file itself is whole (the
// rename is what replaces it), and nothing tells a finished side file from
// one cut off half-way: they go, whatever they are (a FIFO, a link or a
// folder planted there too), and the file stays as it was last replaced.
void drop_stale_new(const char* path) {
  if (bfs::remove_side_files(path) > 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "NVM: %s.new left by an unfinished write removed", path);
  }
}

// The kind of entry that stands where a writable file belongs, when it is
// not the file's own (a regular file of one link): its kind, else null.
const char* entry_in_the_way(const char* path) {
  const int fd = bfs::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;  // missing: made empty
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!known) return "unreadable";
  if (S_ISREG(st.st_mode)) return st.st_nlink == 1 ? nullptr : "a hard link";
  return S_ISDIR(st.st_mode)    ? "a folder"
         : S_ISLNK(st.st_mode)  ? "a link"
         : S_ISFIFO(st.st_mode) ? "a FIFO"
                                : "a device";
}

// Opens the id's file on first use (called with the NVM mutex held). An
// open never waits for a mount: it goes on with what is mounted.
bool bcm_NvmOpen(uint32_t id) {
  NvmFile& f = g_files[id];
  if (f.open) return true;
  const char* path = kTable[id].path;
  if (!path) {
    f.written = 0;
    return false;
  }
  if (is_default(path)) {
    FILE* s = bfs::fopen(path, "rb");
    if (!s) return fail_open(id, "open");
    struct stat st;
    if (::fstat(fileno(s), &st) != 0) {
      bfs::fclose(s);
      return fail_open(id, "stat");
    }
    f.stream = s;
    f.written = static_cast<uint32_t>(st.st_size);
  } else {
    drop_stale_new(path);
    // Anything but the file's own in its place (a folder, a FIFO, a link,
    // a hard link to another file) is set aside beneath the root, and a new
    // empty file takes its place, so that what is written from now on is
    // kept. A missing file is created empty.
    if (const char* kind = entry_in_the_way(path)) {
      char aside[PATH_MAX];
      if (bfs::set_aside(path, aside, sizeof aside) != 0) return fail_open(id, "set aside");
      bcm_dbg_Print(BCM_DBG_ALWAYS, "NVM: %s was %s: set aside as %s, a new file in its place", path, kind, aside);
    }
    if (!bfs::exists(path)) {
      int fd = bfs::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd < 0) return fail_open(id, "open");
      bfs::close(fd);
    }
    if (!load_image(id, f)) return false;
  }
  f.open = true;
  bcm_dbg_Print(BCM_DBG_INFO, "NVM: %s Opened", path);
  return true;
}

// The image changed: it differs from the file until a sync writes it.
void changed(NvmFile& f) {
  f.dirty = true;
  f.change = ++g_changes;
}

// Writes a copy of the dirty image to flash with the NVM mutex (held by
// `lock`) let go meanwhile: true when the file holds it, or a later copy. A
// change made meanwhile keeps the image dirty for the next sync; a failed
// write makes it dirty again unless a later change came.
bool write_copy(uint32_t id, std::unique_lock<std::mutex>& lock) {
  NvmFile& f = g_files[id];
  const uint64_t change = f.change;
  const uint32_t size = f.size;
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!copy) return false;
  std::memcpy(copy, f.image, size);
  f.dirty = false;
  ++g_writing[id];
  lock.unlock();
  bool ok = true;
  {
    std::lock_guard<std::mutex> one(g_writes[id].one);
    if (g_writes[id].written_change < change) {  // else a later copy is there already
      // A new file beside it, synced and renamed over it: the file is the old one or the new one whole.
      ok = bfs::replace_file(kTable[id].path, copy, size) == 0;
      if (ok) g_writes[id].written_change = change;
    }
  }
  std::free(copy);
  lock.lock();
  if (ok && g_flushed[id] < change) g_flushed[id] = change;
  if (!ok && g_files[id].open && g_files[id].change == change) g_files[id].dirty = true;
  --g_writing[id];
  g_written.notify_all();
  return ok;
}

// Pushes the file to flash and re-reads its size (the NVM mutex held by
// `lock`, let go while the file is written): it answers once the file holds
// what the image held at the call, also when another caller's write under
// way carries it (a failed one, this sync writes again).
int32_t bcm_NvmSync(uint32_t id, std::unique_lock<std::mutex>& lock) {
  const char* path = kTable[id].path;
  if (path && is_default(path)) return BCM_SUCCESS;
  if (!bcm_NvmOpen(id)) return BCM_ERR_NVM;
  const uint64_t wanted = g_files[id].change;
  while (g_files[id].open && g_flushed[id] < wanted) {
    if (g_files[id].dirty) {
      if (!write_copy(id, lock)) {
        bcm_dbg_Print(BCM_DBG_ALWAYS, "NVM: %s sync FAILED!", path);
        return BCM_ERR_NVM;
      }
    } else if (g_writing[id] > 0) {
      g_written.wait(lock);
    } else {
      break;  // clean, nothing under way: the file holds it
    }
  }
  struct stat st;
  if (g_files[id].open && stat_path(path, &st)) g_files[id].written = static_cast<uint32_t>(st.st_size);
  return BCM_SUCCESS;
}

// Sets the file's length in its image (the NVM mutex held): the file takes
// it at the next sync, or at the unmount. No flush here: the middleware cuts
// its files under its API mutex, and a key waits for that.
int32_t bcm_internal_NvmTruncate(uint32_t id, uint32_t length) {
  if (!bcm_NvmOpen(id)) return BCM_SUCCESS;
  NvmFile& f = g_files[id];
  const char* path = kTable[id].path;
  bcm_dbg_Print(BCM_DBG_DETAIL, "bcm_internal_NvmTruncate[%s]: %lu -> %lu", path, static_cast<unsigned long>(f.size),
                static_cast<unsigned long>(length));
  if (!is_default(path) && length != f.size) {
    if (!reserve(f, length)) return BCM_ERR_NVM;
    if (length > f.size) std::memset(f.image + f.size, 0, length - f.size);
    f.size = length;
    changed(f);
  }
  if (f.stream) f.written = length;  // a /default file keeps its bytes: only the written size changes
  return BCM_SUCCESS;
}

// Writes the file a last time and closes it, once its writes under way are
// done: until it is clean (a change made while it was written is written
// too), or until a write fails (what it held is lost with the file).
void close_file(uint32_t id, std::unique_lock<std::mutex>& lock) {
  auto settled = [id] { return g_writing[id] == 0; };
  g_written.wait(lock, settled);
  while (g_files[id].open && g_files[id].dirty && bcm_NvmSync(id, lock) == BCM_SUCCESS) g_written.wait(lock, settled);
  g_written.wait(lock, settled);
  NvmFile& f = g_files[id];
  if (!f.open) return;
  if (f.stream) bfs::fclose(f.stream);
  forget(f);
  bcm_dbg_Print(BCM_DBG_INFO, "NVM: %s Closed", kTable[id].path);
}

// 1 when the mount point occurs in the board's mount list; also 1 when the
// list cannot be read, so that nothing is mounted over a partition then.
int bcm_NvmIsMounted(const char* mount_point) {
  int fd = bfs::open(kMountList, O_RDONLY);
  if (fd < 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "NVM: open %s FAILED!!!", kMountList);
    return 1;
  }
  char text[1024];
  ssize_t n = ::read(fd, text, sizeof text - 1);
  bfs::close(fd);
  if (n < 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "NVM: read %s FAILED!!!", kMountList);
    return 1;
  }
  if (n == 0) return 1;
  text[n] = 0;
  return std::strstr(text, mount_point) ? 1 : 0;
}

// Mounts one flash partition unless it is mounted: true when it is.
bool mount_partition(const char* device, const char* mount_point, const char* name) {
  if (bcm_NvmIsMounted(mount_point)) {
    bcm_dbg_Print(BCM_DBG_WARN, "%s is already mounted at %s", name, mount_point);
    return true;
  }
  // A file, a FIFO or a link in the mount point's place is set aside (with a line) and the folder made.
  bfs::claim_folder(mount_point);
  if (board::mount(device, mount_point, "jffs2", 0, nullptr) != 0) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Couldn't re-mount %s at %s", name, mount_point);
    return false;
  }
  bcm_dbg_Print(BCM_DBG_WARN, "%s is newly mounted at %s", name, mount_point);
  return true;
}

// With little flash left, every file directly under /mnt/nvram goes (its
// owners fall back to their defaults); folders and what they hold stay.
void purge_if_full() {
  DIR* d = bfs::opendir(kNvramMount);
  if (!d) {
    bcm_dbg_Print(BCM_DBG_WARN, "No %s directory. Will create one here", kNvramMount);
    bfs::mkdirs(kNvramMount);
    return;
  }
  bcm_dbg_Print(BCM_DBG_WARN, "There are files under %s", kNvramMount);
  struct statfs sf;
  // A file system without block counts (a RAM file system) has no free
  // share to judge by.
  if (board::statfs(kNvramMount, &sf) != 0 || sf.f_blocks == 0) {
    ::closedir(d);
    return;
  }
  float share = static_cast<float>(sf.f_bfree) / static_cast<float>(sf.f_blocks);
  int percent = static_cast<int>(share * 100.0f);
  bcm_dbg_Print(BCM_DBG_WARN, "%s has %d%% available blocks.", kNvramMount, percent);
  if (percent < kPurgeBelowPercent) {
    bcm_dbg_Print(BCM_DBG_WARN, "Available Blocks in %s is less than %d%%", kNvramMount, percent);
    bcm_dbg_Print(BCM_DBG_WARN, "Need to purge all files under %s", kNvramMount);
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      char path[PATH_MAX];
      std::snprintf(path, sizeof path, "%s/%s", kNvramMount, e->d_name);
      bfs::unlink(path);  // a folder stays
    }
  }
  ::closedir(d);
}

}  // namespace

// ---- Operations ------------------------------------------------------------------------------

const char* bcm_NvmPath(uint32_t id) { return id < BCM_NVM_ID_COUNT ? kTable[id].path : nullptr; }

uint32_t bcm_NvmMaxSize(uint32_t id) { return id < BCM_NVM_ID_COUNT ? kTable[id].max_size : 0; }

int32_t bcm_NvmRead(uint32_t id, uint32_t address, void* buffer, uint32_t length) {
  if (!buffer) return BCM_ERR_NVM;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (!valid_id(id) || !in_bounds(id, address, length)) {
    std::memset(out, 0, length);
    return BCM_ERR_NVM;
  }
  std::lock_guard<std::mutex> lock(g_nvm_mutex);
  if (!bcm_NvmOpen(id)) {
    std::memset(out, 0, length);
    return BCM_ERR_NVM;
  }
  NvmFile& f = g_files[id];
  const char* path = kTable[id].path;
  uint32_t got = 0;
  if (f.stream) {
    if (std::fseek(f.stream, static_cast<long>(address), SEEK_SET) != 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "bcm_NvmRead[%s]: address = %lu, seek failed", path,
                    static_cast<unsigned long>(address));
      std::memset(out, 0, length);
      return BCM_ERR_NVM;
    }
    got = static_cast<uint32_t>(std::fread(out, 1, length, f.stream));
  } else if (address < f.size) {
    got = f.size - address < length ? f.size - address : length;
    std::memcpy(out, f.image + address, got);
  }
  if (got < length) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_NvmRead[%s]: address = %lu, read only %lu of %lu", path,
                  static_cast<unsigned long>(address), static_cast<unsigned long>(got),
                  static_cast<unsigned long>(length));
    std::memset(out + got, 0, length - got);
  }
  return BCM_SUCCESS;
}

int32_t bcm_NvmWrite(uint32_t id, uint32_t address, const void* buffer, uint32_t length) {
  if (!valid_id(id) || !buffer || !in_bounds(id, address, length)) return BCM_ERR_NVM;
  std::lock_guard<std::mutex> lock(g_nvm_mutex);
  if (!bcm_NvmOpen(id)) return BCM_ERR_NVM;
  NvmFile& f = g_files[id];
  if (f.stream) return BCM_ERR_NVM;  // read-only
  if (length == 0) return BCM_SUCCESS;
  uint32_t end = address + length;
  if (!reserve(f, end)) return BCM_ERR_NVM;
  if (address > f.size) std::memset(f.image + f.size, 0, address - f.size);
  std::memcpy(f.image + address, buffer, length);
  if (end > f.size) f.size = end;
  changed(f);
  return BCM_SUCCESS;
}

int32_t bcm_NvmFlush(uint32_t id) {
  if (!valid_id(id)) return BCM_ERR_NVM;
  std::unique_lock<std::mutex> lock(g_nvm_mutex);
  return bcm_NvmSync(id, lock);
}

int32_t bcm_NvmTruncate(uint32_t id, uint32_t length) {
  if (!valid_id(id) || length >= kTable[id].max_size) return BCM_ERR_NVM;
  std::lock_guard<std::mutex> lock(g_nvm_mutex);
  return bcm_internal_NvmTruncate(id, length);
}

// The size the file has once its image is written: answered from the image,
// with no flush (a /default file's is its size on flash).
uint32_t bcm_NvmSize(uint32_t id) {
  if (!valid_id(id)) return 0;
  std::lock_guard<std::mutex> lock(g_nvm_mutex);
  if (!bcm_NvmOpen(id)) return 0;
  const NvmFile& f = g_files[id];
  return f.stream ? f.written : f.size;
}

uint32_t bcm_NvmFileSize(uint32_t id) {
  if (!valid_id(id)) return 0;
  std::unique_lock<std::mutex> lock(g_nvm_mutex);
  if (bcm_NvmSync(id, lock) != BCM_SUCCESS || !bcm_NvmOpen(id)) return 0;
  struct stat st;
  return stat_path(kTable[id].path, &st) ? static_cast<uint32_t>(st.st_size) : 0;
}

int32_t bcm_NvmMount() {
  if (bcm_is_nfs_root()) return BCM_SUCCESS;
  std::lock_guard<std::mutex> lock(g_nvm_mutex);
  bool ok = mount_partition("/dev/mtdblock3", kNvramMount, "NVRAM");
  if (ok && !mount_partition("/dev/mtdblock4", kFactoryMount, "FACTORY")) {
    board::umount(kNvramMount);
    ok = false;
  }
  if (!ok) {
    // Both partitions live in RAM for the rest of the run.
    bcm_dbg_Print(BCM_DBG_INFO, "Mount ramfs");
    board::mount("none", kNvramMount, "ramfs", 0, nullptr);
    board::mount("none", kFactoryMount, "ramfs", 0, nullptr);
    return BCM_ERR_NVM;
  }
  // Flash settling: a small file written and every file system synced.
  bcm_dbg_Print(BCM_DBG_ALWAYS, "HACK: For JFFS2 sync()");
  if (FILE* dummy = bfs::fopen("/mnt/nvram/dummy.txt", "w")) {
    bfs::fwrite("dummy", 5, 1, dummy);
    bfs::fclose(dummy);
  }
  board::sync();
  purge_if_full();
  return BCM_SUCCESS;
}

int32_t bcm_NvmUmount() {
  std::unique_lock<std::mutex> lock(g_nvm_mutex);
  for (uint32_t id = 0; id < BCM_NVM_ID_COUNT; ++id) close_file(id, lock);
  if (!bcm_is_nfs_root()) {
    struct Partition {
      const char* mount_point;
      const char* name;
    };
    for (const Partition& p : {Partition{kNvramMount, "NVM"}, Partition{kFactoryMount, "FACTORY"}}) {
      if (bcm_NvmIsMounted(p.mount_point)) {
        if (board::umount(p.mount_point) != 0) {
          bcm_dbg_Print(BCM_DBG_ALWAYS, "NVM: umount %s FAILED, errno=%d!!!", p.mount_point, errno);
        }
      } else {
        bcm_dbg_Print(BCM_DBG_WARN, "%s is not mounted at %s", p.name, p.mount_point);
      }
    }
  }
  return BCM_SUCCESS;
}

int bcm_is_nfs_root() {
  int fd = bfs::open(kCmdline, O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never waits on a FIFO
  if (fd < 0) return 0;
  struct stat st;
  long size = ::fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : 0;
  bcm_dbg_Print(BCM_DBG_INFO, "%s - %ld bytes", kCmdline, size);
  char text[1024] = {};
  size_t want = size > 0 && size < static_cast<long>(sizeof text) ? static_cast<size_t>(size) : sizeof text;
  ssize_t n = ::read(fd, text, want);
  bfs::close(fd);
  size_t end = n > 0 ? static_cast<size_t>(n) : 0;
  if (end > sizeof text - 1) end = sizeof text - 1;
  text[end] = 0;
  if (size == 0) {
    // A system file reports no size: its text goes to the console, up to
    // the first byte that is neither white space nor plain text.
    for (size_t i = 0; i < end; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (!std::isspace(c) && (c < 32 || c > 122)) {
        text[i] = 0;
        break;
      }
      std::putchar(c);
    }
    std::putchar('\n');
  }
  return std::strstr(text, "/dev/nfs") ? 1 : 0;
}

int bcm_MakeDir(const char* path) {
  if (!path) return -1;
  if (folder_exists(path)) return 0;
  return bfs::mkdirs(path);
}
