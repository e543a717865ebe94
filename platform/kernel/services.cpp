// Kernel memory, user copies, the kernel log, PCI, device memory, the boot
// loader's queries and modules.
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/shared/shared.h"

namespace {

constexpr size_t kLogSize = 256 * 1024;
constexpr int kMaxPciDevs = 16;
constexpr int kMaxModules = 8;

char g_log[kLogSize];
size_t g_log_len = 0;
bool g_log_echo = true;
pthread_mutex_t g_log_lock;

hk_pci_dev g_pci[kMaxPciDevs];
int g_pci_count = 0;

hk_boot_info g_boot = {128, 54000000, 64u << 20, 0};

struct ModuleSlot {
  const hk_module* m;
  int loaded;
};
ModuleSlot g_modules[kMaxModules];

thread_local bool t_kernel_addressing = false;

// The calling thread's stack as the thread library reports it, looked up at
// the thread's first user copy (a forked child's thread has the same one).
struct StackRange {
  uintptr_t low = 0, high = 0;
  bool known = false;
};
thread_local StackRange t_stack;
thread_local uintptr_t t_system_call = 0;  // the frame of the system call the thread is in, 0 none

// Whether [p, p + n) lies in the live part of the calling thread's own stack
// (its frames, from this one up to the stack's top): memory that is mapped,
// readable and writable, as a record an ioctl's caller passes mostly is.
void know_stack() {
  if (!t_stack.known) {
    t_stack.known = true;
    pthread_attr_t a;
    if (pthread_getattr_np(pthread_self(), &a) == 0) {
      void* low = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&a, &low, &size) == 0) {
        t_stack.low = reinterpret_cast<uintptr_t>(low);
        t_stack.high = t_stack.low + size;
      }
      pthread_attr_destroy(&a);
    }
  }
}

bool in_live_stack(const void* p, unsigned long n) {
  know_stack();
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto at = reinterpret_cast<uintptr_t>(p);
  // On another stack (a signal's) the frame lies outside the range.
  return frame >= t_stack.low && frame < t_stack.high && at >= frame && at < t_stack.high && n <= t_stack.high - at;
}

// Whether [p, p + n) reaches below the frame of the system call the
// thread is in: the kernel's own frames, which on this host lie on the
// caller's stack (a set's kernel runs on a stack of its own that no user
// address names), and the stack beneath them.
bool in_kernel_frames(const void* p, unsigned long n) {
  if (!t_system_call) return false;
  know_stack();
  if (t_system_call < t_stack.low || t_system_call > t_stack.high) return false;  // on another stack
  const auto at = reinterpret_cast<uintptr_t>(p);
  if (at >= t_system_call) return false;
  return at >= t_stack.low || n > t_stack.low - at;
}

unsigned long user_copy(void* local, void* remote, unsigned long n, bool to_user) {
  if (n == 0) return 0;
  if (t_kernel_addressing) {
    if (to_user) std::memcpy(remote, local, n);
    else std::memcpy(local, remote, n);
    return 0;
  }
  // The address limit: user requests reach only the caller's own memory.
  if (!remote || hs::in_kernel_memory(remote, n) || in_kernel_frames(remote, n)) return n;
  // A record on the caller's own live stack cannot fault: copied as the
  // set's kernel copies, without asking the host whether it is mapped.
  if (in_live_stack(remote, n)) {
    if (to_user) std::memcpy(remote, local, n);
    else std::memcpy(local, remote, n);
    return 0;
  }
  iovec l{local, n};
  iovec r{remote, n};
  const pid_t self = hs::self_pid();
  ssize_t done = to_user ? process_vm_writev(self, &l, 1, &r, 1, 0) : process_vm_readv(self, &l, 1, &r, 1, 0);
  if (done < 0) return n;
  return n - static_cast<unsigned long>(done);
}

ModuleSlot* module_slot(const char* name) {
  for (ModuleSlot& s : g_modules) {
    if (s.m && std::strcmp(s.m->name, name) == 0) return &s;
  }
  return nullptr;
}

int apply_params(const hk_module* m, const char* params) {
  const char* p = params ? params : "";
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* eq = std::strchr(p, '=');
    const char* end = std::strchr(p, ' ');
    if (!end) end = p + std::strlen(p);
    if (!eq || eq > end) return -EINVAL;
    size_t name_len = static_cast<size_t>(eq - p);
    const hk_module_param* found = nullptr;
    for (int i = 0; i < m->param_count; ++i) {
      if (std::strlen(m->params[i].name) == name_len && std::strncmp(m->params[i].name, p, name_len) == 0)
        found = &m->params[i];
    }
    if (!found) return -ENOENT;
    char num[24];
    size_t vlen = static_cast<size_t>(end - eq - 1);
    if (vlen == 0 || vlen >= sizeof num) return -EINVAL;
    std::memcpy(num, eq + 1, vlen);
    num[vlen] = 0;
    char* stop = nullptr;
    long v = std::strtol(num, &stop, 0);
    if (*stop) return -EINVAL;
    *found->value = static_cast<int>(v);
    p = end;
  }
  return 0;
}

}  // namespace

namespace hk_internal {

void log_reset() {
  hs::mutex_init(&g_log_lock);
  g_log_len = 0;
  g_log[0] = 0;
}

void pci_build() {
  g_pci_count = 0;
  for (int i = 0; i < chip::pci_count() && g_pci_count < kMaxPciDevs; ++i) {
    hk_pci_dev& d = g_pci[g_pci_count++];
    std::memset(&d, 0, sizeof d);
    d.index = i;
    d.vendor = static_cast<uint16_t>(chip::pci_config_read(i, 0x00, 2));
    d.device = static_cast<uint16_t>(chip::pci_config_read(i, 0x02, 2));
    d.irq = chip::pci_config_read(i, 0x3C, 1);
    for (int b = 0; b < 6; ++b) {
      uint32_t bar = chip::pci_config_read(i, 0x10 + 4 * static_cast<uint32_t>(b), 4);
      if (bar == 0) continue;
      chip::pci_config_write(i, 0x10 + 4 * static_cast<uint32_t>(b), 4, 0xFFFFFFFFu);
      uint32_t mask = chip::pci_config_read(i, 0x10 + 4 * static_cast<uint32_t>(b), 4);
      chip::pci_config_write(i, 0x10 + 4 * static_cast<uint32_t>(b), 4, bar);
      bool io = bar & 1u;
      uint32_t base = bar & (io ? ~3u : ~15u);
      uint32_t size = ~(mask & (io ? ~3u : ~15u)) + 1;
      d.resource[b] = {base, base + size - 1, io ? HK_IORESOURCE_IO : HK_IORESOURCE_MEM};
    }
  }
}

void modules_unload_all() {
  for (ModuleSlot& s : g_modules) {
    if (s.m && s.loaded) {
      if (s.m->cleanup) {
        HkCpu cpu;
        s.m->cleanup();
      }
      s.loaded = 0;
    }
  }
}

uintptr_t enter_system_call(uintptr_t frame) {
  const uintptr_t outer = t_system_call;
  t_system_call = frame;
  return outer;
}

}  // namespace hk_internal

// ---- Memory ----

// Memory that kernel code allocates belongs to the calling process until
// it is freed: should the process die inside the kernel with a block in
// hand, the block is found unreferenced and freed (see hs::arena_reclaim).
void* hk_kmalloc(size_t size) { return hs::arena_alloc(size, hk_cpu_held() ? hs::self_pid() : 0); }

void hk_kfree(const void* p) { hs::arena_free(const_cast<void*>(p)); }

void* hk_vmalloc(size_t size) { return hk_kmalloc(size); }
void hk_vfree(const void* p) { hk_kfree(p); }

unsigned long hk_copy_from_user(void* to, const void* from_user, unsigned long n) {
  return user_copy(to, const_cast<void*>(from_user), n, false);
}

unsigned long hk_copy_to_user(void* to_user, const void* from, unsigned long n) {
  return user_copy(const_cast<void*>(from), to_user, n, true);
}

bool hk_set_kernel_addressing(bool on) {
  bool old = t_kernel_addressing;
  t_kernel_addressing = on;
  return old;
}

// ---- Log ----

int hk_printk(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n < 0) return n;
  size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  {
    hs::MutexGuard guard(&g_log_lock);
    if (g_log_len + len >= kLogSize) {
      // Keep the newer half.
      size_t keep = kLogSize / 2;
      std::memmove(g_log, g_log + g_log_len - keep, keep);
      g_log_len = keep;
    }
    std::memcpy(g_log + g_log_len, line, len);
    g_log_len += len;
    g_log[g_log_len] = 0;
  }
  if (g_log_echo) {
    std::fwrite(line, 1, len, stdout);
    std::fflush(stdout);
  }
  return static_cast<int>(len);
}

void hk_log_echo(bool on) { g_log_echo = on; }

size_t hk_log_read(char* buf, size_t size) {
  hs::MutexGuard guard(&g_log_lock);
  if (size == 0) return 0;
  size_t n = g_log_len < size - 1 ? g_log_len : size - 1;
  std::memcpy(buf, g_log + g_log_len - n, n);
  buf[n] = 0;
  return n;
}

bool hk_log_contains(const char* text) {
  hs::MutexGuard guard(&g_log_lock);
  return std::strstr(g_log, text) != nullptr;
}

void hk_log_clear() {
  hs::MutexGuard guard(&g_log_lock);
  g_log_len = 0;
  g_log[0] = 0;
}

// ---- PCI ----

void hk_pci_rescan() {
  HkCpu cpu;
  hk_internal::pci_build();
}

hk_pci_dev* hk_pci_get_next(hk_pci_dev* from) {
  int next = from ? static_cast<int>(from - g_pci) + 1 : 0;
  return next < g_pci_count ? &g_pci[next] : nullptr;
}

static int cfg_read(hk_pci_dev* d, int where, int width, uint32_t* v) {
  if (!d || where < 0 || width < 0 || width > 256 || where > 256 - width) return -EINVAL;  // no sum that could overflow
  *v = chip::pci_config_read(d->index, static_cast<uint32_t>(where), width);
  return 0;
}

static int cfg_write(hk_pci_dev* d, int where, int width, uint32_t v) {
  if (!d || where < 0 || width < 0 || width > 256 || where > 256 - width) return -EINVAL;  // no sum that could overflow
  chip::pci_config_write(d->index, static_cast<uint32_t>(where), width, v);
  return 0;
}

int hk_pci_read_config_byte(hk_pci_dev* d, int where, uint8_t* val) {
  uint32_t v = 0;
  int r = cfg_read(d, where, 1, &v);
  *val = static_cast<uint8_t>(v);
  return r;
}

int hk_pci_read_config_word(hk_pci_dev* d, int where, uint16_t* val) {
  uint32_t v = 0;
  int r = cfg_read(d, where, 2, &v);
  *val = static_cast<uint16_t>(v);
  return r;
}

int hk_pci_read_config_dword(hk_pci_dev* d, int where, uint32_t* val) { return cfg_read(d, where, 4, val); }
int hk_pci_write_config_byte(hk_pci_dev* d, int where, uint8_t val) { return cfg_write(d, where, 1, val); }
int hk_pci_write_config_word(hk_pci_dev* d, int where, uint16_t val) { return cfg_write(d, where, 2, val); }
int hk_pci_write_config_dword(hk_pci_dev* d, int where, uint32_t val) { return cfg_write(d, where, 4, val); }

// ---- Device memory ----

void* hk_ioremap_nocache(uint32_t phys, uint32_t len) { return chip::kernel_view(phys, len); }
void hk_iounmap(void*) {}

// ---- Boot loader ----

void hk_set_boot_info(const hk_boot_info& info) { g_boot = info; }
uint32_t hk_boot_memory_mb() { return g_boot.memory_mb; }
uint32_t hk_boot_ref_freq() { return g_boot.ref_freq_hz; }
uint32_t hk_boot_linux_start() { return g_boot.linux_start; }
uint32_t hk_boot_splash() { return g_boot.splash_phys; }

// ---- Modules ----

int hk_module_register(const hk_module* m) {
  if (!m || !m->name) return -EINVAL;
  if (module_slot(m->name)) return 0;
  for (ModuleSlot& s : g_modules) {
    if (!s.m) {
      s.m = m;
      s.loaded = 0;
      return 0;
    }
  }
  return -ENOMEM;
}

static constexpr char kImageMagic[] = "vyr-host-module ";

int hk_module_image(const char* name, char* buf, size_t size) {
  int n = std::snprintf(buf, size, "%s%s\n", kImageMagic, name);
  return n < 0 || static_cast<size_t>(n) >= size ? -ENOSPC : n;
}

int hk_init_module(const void* image, unsigned long len, const char* params) {
  const char* text = static_cast<const char*>(image);
  size_t magic_len = sizeof kImageMagic - 1;
  if (!image || len <= magic_len || std::memcmp(text, kImageMagic, magic_len) != 0) return -ENOEXEC;
  char name[32];
  size_t n = 0;
  for (size_t i = magic_len; i < len && text[i] != '\n' && text[i] != 0 && n < sizeof name - 1; ++i)
    name[n++] = text[i];
  name[n] = 0;
  ModuleSlot* s = module_slot(name);
  if (!s) return -ENOENT;
  if (s->loaded) return -EEXIST;
  int r = apply_params(s->m, params);
  if (r < 0) return r;
  {
    HkCpu cpu;  // module code runs as kernel code
    r = s->m->init ? s->m->init() : 0;
  }
  if (r < 0) return r;
  s->loaded = 1;
  return 0;
}

int hk_delete_module(const char* name) {
  ModuleSlot* s = module_slot(name);
  if (!s || !s->loaded) return -ENOENT;
  if (s->m->cleanup) {
    HkCpu cpu;
    s->m->cleanup();
  }
  s->loaded = 0;
  return 0;
}

bool hk_module_loaded(const char* name) {
  ModuleSlot* s = module_slot(name);
  return s && s->loaded;
}
