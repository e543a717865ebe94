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

namespace hk_internal {
void forget_signals(pid_t pid);
void forget_sleepers(pid_t pid);
}

namespace {

constexpr int kMaxChrdevs = 8;
constexpr int kMaxFiles = 64;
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

Chrdev g_chrdevs[kMaxChrdevs];
hk_file g_files[kMaxFiles];
hk_vm_area g_areas[kMaxAreas];
ProcEntry g_proc[kMaxProc];

Chrdev* find_chrdev(const char* name) {
  for (Chrdev& c : g_chrdevs) {
    if (c.fops && std::strcmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

bool process_alive(pid_t pid) {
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
  std::memset(f, 0, sizeof *f);
  f->in_use = 1;
  f->pid = getpid();
  f->holders[0] = f->pid;
  f->inode = {static_cast<int>(c->major), minor};
  f->f_flags = flags;
  f->f_op = c->fops;
  int r = f->f_op->open ? f->f_op->open(&f->inode, f) : 0;
  if (r < 0) {
    f->in_use = 0;
    return r;
  }
  *out = f;
  return 0;
}

namespace {

bool drop_holder(hk_file* f, pid_t pid) {
  for (pid_t& h : f->holders) {
    if (h == pid) {
      h = 0;
      return true;
    }
  }
  return false;
}

bool has_holders(const hk_file* f) {
  for (pid_t h : f->holders) {
    if (h) return true;
  }
  return false;
}

// The driver's release, once nobody holds the file.
int final_release(hk_file* f) {
  for (hk_vm_area& a : g_areas) {
    if (a.in_use && a.vm_file == f) area_close(&a, a.pid == getpid());
  }
  int r = f->f_op && f->f_op->release ? f->f_op->release(&f->inode, f) : 0;
  f->in_use = 0;
  return r;
}

}  // namespace

int hk_vfs_release(hk_file* f) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  if (!drop_holder(f, getpid())) return -EBADF;
  // This process's areas of the file go with its hold.
  for (hk_vm_area& a : g_areas) {
    if (a.in_use && a.vm_file == f && a.pid == getpid() && has_holders(f)) area_close(&a, true);
  }
  return has_holders(f) ? 0 : final_release(f);
}

int hk_vfs_hold(hk_file* f) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  for (pid_t& h : f->holders) {
    if (h == 0) {
      h = getpid();
      return 0;
    }
  }
  return -EMFILE;
}

int hk_vfs_take_hold_from(hk_file* f, pid_t parent) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  for (pid_t& h : f->holders) {
    if (h == parent) {
      h = getpid();
      return 0;
    }
  }
  return -EBADF;
}

int hk_vfs_ioctl(hk_file* f, unsigned int cmd, unsigned long arg) {
  HkCpu cpu;
  if (!f || !f->in_use) return -EBADF;
  if (!f->f_op || !f->f_op->ioctl) return -ENOTTY;
  return f->f_op->ioctl(&f->inode, f, cmd, arg);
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
  a->in_use = 1;
  a->pid = getpid();
  a->vm_start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  a->vm_end = a->vm_start + size;
  a->vm_pgoff = pgoff;
  a->vm_page_prot = static_cast<uint32_t>(prot);
  a->vm_flags = flags;
  a->vm_file = f;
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

int hk_reap_dead_processes() {
  HkCpu cpu;
  int reaped = 0;
  pid_t dead[kMaxFiles];
  int dead_count = 0;
  for (hk_file& f : g_files) {
    if (!f.in_use) continue;
    for (pid_t h : f.holders) {
      if (!h || process_alive(h)) continue;
      bool seen = false;
      for (int i = 0; i < dead_count; ++i) seen = seen || dead[i] == h;
      if (!seen && dead_count < kMaxFiles) dead[dead_count++] = h;
    }
  }
  for (int i = 0; i < dead_count; ++i) {
    // The process's mappings went with it; its holds are dropped as if it
    // had closed its files, and a file nobody holds any more is released.
    hk_internal::forget_process(dead[i]);
    for (hk_file& f : g_files) {
      bool held = false;
      while (f.in_use && drop_holder(&f, dead[i])) held = true;
      if (held && !has_holders(&f)) {
        final_release(&f);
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
