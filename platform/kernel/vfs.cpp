// Character devices, open files, memory areas, the dead-process watcher and
// /proc entries.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/kernel/kernel_internal.h"

namespace {

constexpr int kMaxChrdevs = 8;
constexpr int kMaxFiles = 64;
constexpr int kMaxHolds = 1024;
constexpr int kMaxAreas = 256;
constexpr int kMaxProc = 16;
constexpr int kFirstDynamicMajor = 254;

struct Chrdev {
  unsigned int major;
  char name[32];
  const hk_file_operations* fops;
};

struct ProcEntry {
  char name[32];
  hk_read_proc_t read;
  void* data;
};

// Who holds an open file. Filled in before `file` publishes it.
struct Hold {
  hk_file* file;   // null: a free entry
  pid_t pid;       // the holder, or the parent keeping the hold for a child
  uint32_t token;  // 0: the holder's own; else the fork it is kept for
};

Chrdev g_chrdevs[kMaxChrdevs];
hk_file g_files[kMaxFiles];
Hold g_holds[kMaxHolds];
hk_vm_area g_areas[kMaxAreas];
ProcEntry g_proc[kMaxProc];

Chrdev* find_chrdev(const char* name) {
  for (Chrdev& c : g_chrdevs) {
    if (c.fops && std::strcmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

}  // namespace

bool hk_internal::process_alive(pid_t pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char buf[256];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* close_paren = std::strrchr(buf, ')');
  if (!close_paren || close_paren[1] == 0) return true;
  char state = close_paren[2];
  return state != 'Z' && state != 'X';
}

namespace {

// Closes an area: its close operation, then the mapping if it is ours.
void area_close(hk_vm_area* a, bool unmap) {
  if (a->vm_ops && a->vm_ops->close) a->vm_ops->close(a);
  if (unmap && a->pid == getpid()) {
    munmap(reinterpret_cast<void*>(static_cast<uintptr_t>(a->vm_start)), a->vm_end - a->vm_start);
    chip::forget_user_mapping(reinterpret_cast<void*>(static_cast<uintptr_t>(a->vm_start)));
  }
  a->in_use = 0;
}

}  // namespace

namespace hk_internal {

void vfs_reset() {
  std::memset(g_chrdevs, 0, sizeof g_chrdevs);
  std::memset(g_files, 0, sizeof g_files);
  std::memset(g_holds, 0, sizeof g_holds);
  std::memset(g_areas, 0, sizeof g_areas);
}

void proc_reset() { std::memset(g_proc, 0, sizeof g_proc); }

void forget_process(pid_t pid) {
  for (hk_vm_area& a : g_areas) {
    if (a.in_use && a.pid == pid) area_close(&a, false);
  }
  chip::forget_user_mappings_of(pid);
  forget_signals(pid);
  forget_sleepers(pid);
  forget_task(pid);
}

}  // namespace hk_internal

int hk_register_chrdev(unsigned int major, const char* name, const hk_file_operations* fops) {
  HkCpu cpu;
  if (!name || !fops) return -EINVAL;
  if (major == 0) {
    for (unsigned int m = kFirstDynamicMajor; m > 0 && major == 0; --m) {
      bool used = false;
      for (const Chrdev& c : g_chrdevs) used = used || (c.fops && c.major == m);
      if (!used) major = m;
    }
    if (major == 0) return -EBUSY;
  } else {
    for (const Chrdev& c : g_chrdevs) {
      if (c.fops && c.major == major) return -EBUSY;
    }
  }
  for (Chrdev& c : g_chrdevs) {
    if (c.fops) continue;
    c.major = major;
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.name[sizeof c.name - 1] = 0;
    c.fops = fops;
    return static_cast<int>(major);
  }
  return -EBUSY;
}

int hk_unregister_chrdev(unsigned int major, const char* name) {
  HkCpu cpu;
  for (Chrdev& c : g_chrdevs) {
    if (c.fops && c.major == major && std::strcmp(c.name, name) == 0) {
      c.fops = nullptr;
      return 0;
    }
  }
  return -EINVAL;
}

namespace {

bool add_hold(hk_file* f, pid_t pid, uint32_t token) {
  for (Hold& h : g_holds) {
    if (h.file) continue;
    h.pid = pid;
    h.token = token;
    h.file = f;
    return true;
  }
  return false;
}

bool drop_hold(hk_file* f, pid_t pid, uint32_t token) {
  for (Hold& h : g_holds) {
    if (h.file == f && h.pid == pid && h.token == token) {
      h.file = nullptr;
      return true;
    }
  }
  return false;
}

int holder_count(const hk_file* f) {
  int n = 0;
  for (const Hold& h : g_holds) n += h.file == f ? 1 : 0;
  return n;
}

// The driver's release, once nobody holds the file.
int final_release(hk_file* f) {
  for (hk_vm_area& a : g_areas) {
    if (a.in_use && a.vm_file == f) area_close(&a, a.pid == getpid());
  }
  f->releasing = getpid();
  int r = f->f_op && f->f_op->release ? f->f_op->release(&f->inode, f) : 0;
  f->in_use = 0;
  f->releasing = 0;
  return r;
}

// A file nobody holds any more because its holders died. A process that
// died inside the driver's open or release left the driver's books half
// written: the file is only taken off the table then, since a release of an
// open that never finished (or a second release) would change books that
// the open never touched.
void release_abandoned(hk_file* f) {
  if (!f->opening && !f->releasing) {
    final_release(f);
    return;
  }
  hk_printk("hk: pid %d ended inside the %s of a file; the file is dropped\n",
            static_cast<int>(f->opening ? f->opening : f->releasing), f->opening ? "open" : "release");
  for (hk_vm_area& a : g_areas) {
    if (a.in_use && a.vm_file == f) area_close(&a, false);
  }
  f->in_use = 0;
  f->opening = f->releasing = 0;
}

}  // namespace

int hk_vfs_open(const char* chrdev_name, int minor, unsigned int flags, hk_file** out) {
  HkCpu cpu;
  Chrdev* c = find_chrdev(chrdev_name);
  if (!c) return -ENXIO;  // no driver behind the node
  hk_file* f = nullptr;
  for (hk_file& slot : g_files) {
    if (!slot.in_use) {
      f = &slot;
      break;
    }
  }
  if (!f) return -ENFILE;
  for (Hold& h : g_holds) {
    if (h.file == f) h.file = nullptr;  // left by a process that died opening it
  }
  std::memset(f, 0, sizeof *f);
  f->pid = getpid();
  f->inode = {static_cast<int>(c->major), minor};
  f->f_flags = flags;
  f->f_op = c->fops;
  f->opening = f->pid;
  if (!add_hold(f, f->pid, 0)) return -ENFILE;
  f->in_use = 1;
  int r = f->f_op->open ? f->f_op->open(&f->inode, f) : 0;
  f->opening = 0;
  if (r < 0) {
    drop_hold(f, f->pid, 0);
    f->in_use = 0;
    return r;
  }
  *out = f;
  return 0;
}

int hk_vfs_release(hk_file* f) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  if (!drop_hold(f, getpid(), 0)) return -EBADF;
  bool held = holder_count(f) > 0;
  // This process's areas of the file go with its hold.
  for (hk_vm_area& a : g_areas) {
    if (held && a.in_use && a.vm_file == f && a.pid == getpid()) area_close(&a, true);
  }
  return held ? 0 : final_release(f);
}

int hk_vfs_hold_for_child(hk_file* f, uint32_t token) {
  HkCpu cpu;
  if (!f || !f->in_use || token == 0) return -EBADF;
  if (add_hold(f, getpid(), token)) return 0;
  hk_printk("hk: no room to hold a file for a child of pid %d\n", static_cast<int>(getpid()));
  return -EMFILE;
}

int hk_vfs_take_hold_from(hk_file* f, pid_t parent, uint32_t token) {
  HkCpu cpu;
  if (!f || !f->in_use || token == 0) return -EBADF;
  for (Hold& h : g_holds) {
    if (h.file != f || h.pid != parent || h.token != token) continue;
    h.pid = getpid();
    h.token = 0;
    return 0;
  }
  return -EBADF;
}

void hk_vfs_drop_child_holds(hk_file* f, uint32_t token) {
  HkCpu cpu;
  if (!f || token == 0) return;
  bool dropped = false;
  while (drop_hold(f, getpid(), token)) dropped = true;
  if (dropped && f->in_use && holder_count(f) == 0) final_release(f);
}

int hk_vfs_holder_count(const hk_file* f) {
  HkCpu cpu;
  return holder_count(f);
}

int hk_vfs_ioctl(hk_file* f, unsigned int cmd, unsigned long arg) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  if (!f->f_op || !f->f_op->ioctl) return -ENOTTY;
  const uintptr_t outer = hk_internal::enter_system_call(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  const int r = f->f_op->ioctl(&f->inode, f, cmd, arg);
  hk_internal::enter_system_call(outer);
  return r;
}

int hk_vfs_mmap(hk_file* f, uint32_t len, int prot, uint32_t pgoff, void** out) {
  uint32_t flags = (static_cast<uint32_t>(prot) & (HK_VM_READ | HK_VM_WRITE | HK_VM_EXEC)) | HK_VM_SHARED;
  return hk_vfs_mmap_at(f, len, prot, flags, pgoff, 0, out);
}

namespace {

// Faults in every page of a new area through its nopage operation; runs of
// consecutive physical pages are mapped together.
void fault_in_area(hk_vm_area* a) {
  uint32_t run_start = 0, run_pfn = 0, run_pages = 0;
  auto flush = [&]() {
    if (run_pages) hk_remap_pfn_range(a, run_start, run_pfn, run_pages << HK_PAGE_SHIFT, a->vm_page_prot);
    run_pages = 0;
  };
  for (uint32_t addr = a->vm_start; addr < a->vm_end; addr += HK_PAGE_SIZE) {
    uint32_t pfn = 0;
    if (a->vm_ops->nopage(a, addr, &pfn) < 0) {
      flush();
      continue;
    }
    if (run_pages && pfn == run_pfn + run_pages) {
      ++run_pages;
      continue;
    }
    flush();
    run_start = addr;
    run_pfn = pfn;
    run_pages = 1;
  }
  flush();
}

}  // namespace

int hk_vfs_mmap_at(hk_file* f, uint32_t len, int prot, uint32_t flags, uint32_t pgoff, uint32_t hint, void** out) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  if (!f->f_op || !f->f_op->mmap) return -ENODEV;
  if (len == 0) return -EINVAL;
  uint32_t size = (len + HK_PAGE_SIZE - 1) & ~(HK_PAGE_SIZE - 1);
  hk_vm_area* a = nullptr;
  for (hk_vm_area& slot : g_areas) {
    if (!slot.in_use) {
      a = &slot;
      break;
    }
  }
  if (!a) return -ENOMEM;
  // Reserve the address range; the driver's remap fills it.
  void* base = MAP_FAILED;
  if (hint != 0 && (hint & (HK_PAGE_SIZE - 1)) == 0) {
    base = mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(hint)), size, PROT_NONE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (base != MAP_FAILED && base != reinterpret_cast<void*>(static_cast<uintptr_t>(hint))) {
      munmap(base, size);  // a kernel without MAP_FIXED_NOREPLACE placed it elsewhere
      base = MAP_FAILED;
    }
  }
  if (base == MAP_FAILED) base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return -ENOMEM;
  std::memset(a, 0, sizeof *a);
  a->pid = getpid();
  a->vm_start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  a->vm_end = a->vm_start + size;
  a->vm_pgoff = pgoff;
  a->vm_page_prot = static_cast<uint32_t>(prot);
  a->vm_flags = flags;
  a->vm_file = f;
  a->in_use = 1;  // complete before it is in use
  int r = f->f_op->mmap(f, a);
  if (r < 0) {
    munmap(base, size);
    a->in_use = 0;
    return r;
  }
  if (a->vm_ops && a->vm_ops->nopage) fault_in_area(a);
  if (a->vm_ops && a->vm_ops->open) a->vm_ops->open(a);
  *out = base;
  return 0;
}

int hk_vfs_munmap(void* addr) {
  HkCpu cpu;
  uint32_t start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(addr));
  for (hk_vm_area& a : g_areas) {
    if (a.in_use && a.pid == getpid() && a.vm_start == start) {
      area_close(&a, true);
      return 0;
    }
  }
  return -EINVAL;
}

int hk_remap_pfn_range(hk_vm_area* vma, uint32_t addr, uint32_t pfn, uint32_t size, uint32_t prot) {
  (void)prot;
  uint32_t phys = pfn << HK_PAGE_SHIFT;
  if (addr < vma->vm_start || addr + size > vma->vm_end || size == 0) return -EINVAL;
  uint32_t file_off = 0;
  int fd = chip::region_file(phys, size, &file_off);
  if (fd < 0) return -EAGAIN;  // nothing of the chip lies there
  void* p = mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(addr)), size, PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_FIXED, fd, static_cast<off_t>(file_off));
  if (p == MAP_FAILED) return -EAGAIN;
  chip::note_user_mapping(p, size, phys);
  return 0;
}

int hk_vfs_open_count() {
  HkCpu cpu;
  int n = 0;
  for (const hk_file& f : g_files) n += f.in_use ? 1 : 0;
  return n;
}

int hk_vfs_area_count() {
  HkCpu cpu;
  int n = 0;
  for (const hk_vm_area& a : g_areas) n += a.in_use ? 1 : 0;
  return n;
}

namespace {

void add_pid(pid_t* pids, int* n, int max, pid_t pid) {
  if (pid <= 0 || *n >= max) return;
  for (int i = 0; i < *n; ++i) {
    if (pids[i] == pid) return;
  }
  pids[(*n)++] = pid;
}

}  // namespace

int hk_reap_dead_processes() {
  constexpr int kMaxPids = kMaxHolds + 256;
  pid_t pids[kMaxPids];
  int n = 0;
  {
    HkCpu cpu;
    for (Hold& h : g_holds) {
      if (h.file && !h.file->in_use) h.file = nullptr;  // left by a process that died opening it
      if (h.file) add_pid(pids, &n, kMaxPids, h.pid);
    }
    for (const hk_file& f : g_files) {
      if (f.in_use) add_pid(pids, &n, kMaxPids, f.releasing);
    }
    n = hk_internal::sleeper_pids(pids + n, kMaxPids - n) + n;
    n = hk_internal::task_pids(pids + n, kMaxPids - n) + n;
  }
  // Liveness is asked outside the CPU; a process found dead stays dead.
  int dead = 0;
  for (int i = 0; i < n; ++i) {
    if (!hk_internal::process_alive(pids[i])) pids[dead++] = pids[i];
  }
  if (dead == 0) return 0;
  HkCpu cpu;
  int reaped = 0;
  for (int i = 0; i < dead; ++i) {
    // The process's mappings and sleeps went with it; its holds are dropped
    // as if it had closed its files, and a file nobody holds any more is
    // released.
    hk_internal::forget_process(pids[i]);
    for (Hold& h : g_holds) {
      hk_file* f = h.file;
      if (!f || h.pid != pids[i]) continue;
      h.file = nullptr;
      if (f->in_use && holder_count(f) == 0) {
        release_abandoned(f);
        ++reaped;
      }
    }
    for (hk_file& f : g_files) {
      if (f.in_use && f.releasing == pids[i] && holder_count(&f) == 0) {
        release_abandoned(&f);
        ++reaped;
      }
    }
  }
  return reaped;
}

bool hk_create_proc_read_entry(const char* name, int mode, hk_read_proc_t read, void* data) {
  (void)mode;
  HkCpu cpu;
  for (ProcEntry& e : g_proc) {
    if (e.read) continue;
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.name[sizeof e.name - 1] = 0;
    e.read = read;
    e.data = data;
    return true;
  }
  return false;
}

void hk_remove_proc_entry(const char* name) {
  HkCpu cpu;
  for (ProcEntry& e : g_proc) {
    if (e.read && std::strcmp(e.name, name) == 0) e.read = nullptr;
  }
}

int hk_proc_read(const char* name, char* buf, int count) {
  HkCpu cpu;
  for (ProcEntry& e : g_proc) {
    if (!e.read || std::strcmp(e.name, name) != 0) continue;
    // The kernel hands the routine a page of its own and copies out.
    char* page = static_cast<char*>(hk_kmalloc(HK_PAGE_SIZE));
    if (!page) return -ENOMEM;
    char* start = nullptr;
    int eof = 0;
    int n = e.read(page, &start, 0, count, &eof, e.data);
    if (n > count) n = count;
    if (n > 0) std::memcpy(buf, start ? start : page, static_cast<size_t>(n));
    hk_kfree(page);
    return n;
  }
  return -ENOENT;
}
