// The host kernel: the services of the set's Linux 2.6 kernel that the
// kernel module `hwaccess` uses, written for this host.
//
// Execution model. The target has one processor and a kernel without
// preemption. Here one "CPU" lock is held whenever kernel code runs (an
// ioctl or other file operation, an interrupt handler, a tasklet, a timer
// tick) and is given up across every sleep, so kernel code of different
// callers interleaves only where it would on the target. Interrupt handlers
// run only while the interrupt-enable state is on; a line raised while it is
// off stays pending and is served when it is switched on again, or when the
// kernel code running sleeps or returns.
//
// Processes. Everything the kernel keeps (the globals of the kernel-side
// libraries, kernel memory, the chip's physical memory) is shared memory
// created when the machine starts, so every process forked afterwards runs
// the same kernel in its own context: user copies reach the calling
// process's memory, and a client that dies has its files released by the
// watcher.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// ---- Machine -------------------------------------------------------------------

// Starts the kernel on an existing chip model (shares kernel memory, builds
// the PCI device list, connects the chip's interrupt outputs). Must run in
// the machine's first process before it forks. Returns 0 or -errno.
int hk_kernel_start();
// Unloads every module and stops the kernel's threads.
void hk_kernel_stop();
bool hk_kernel_running();

// A process may die at any moment, inside kernel code too: the next holder
// of the CPU then puts right what the dead one left half done. Answers how
// often that happened since the kernel started.
uint32_t hk_cpu_recoveries();
// Sleepers on every wait queue of the kernel.
int hk_sleepers_in_use();

// ---- The CPU and the interrupt-enable state -----------------------------------

void hk_cpu_enter();  // nests per thread
void hk_cpu_exit();
bool hk_cpu_held();  // by the calling thread

class HkCpu {
 public:
  HkCpu() { hk_cpu_enter(); }
  ~HkCpu() { hk_cpu_exit(); }
  HkCpu(const HkCpu&) = delete;
  HkCpu& operator=(const HkCpu&) = delete;
};

// The processor status word: bit 0 interrupt enable; bits 1..4 exception
// level, error level and mode, kept as flags.
inline constexpr uint32_t HK_ST_IE = 0x1;
inline constexpr uint32_t HK_ST_EXL_ERL_KSU = 0x1E;
uint32_t hk_status_read();
// Writing a status with bit 0 set serves pending interrupt lines.
void hk_status_write(uint32_t status);
uint32_t hk_local_irq_save();            // previous status; interrupts off
void hk_local_irq_restore(uint32_t st);  // interrupt enable from bit 0
bool hk_in_interrupt();                  // a handler or a tasklet runs

// ---- Interrupt lines -------------------------------------------------------------

enum hk_irqreturn_t { HK_IRQ_NONE = 0, HK_IRQ_HANDLED = 1 };
using hk_irq_handler_t = hk_irqreturn_t (*)(int irq, void* dev_id);

// Registration flags of this kernel.
inline constexpr unsigned long HK_IRQF_SHARED = 0x02000000;  // the line may be shared
inline constexpr unsigned long HK_IRQF_FAST = 0x20000000;    // run with interrupts off

inline constexpr int HK_NR_IRQS = 256;

int hk_request_irq(int irq, hk_irq_handler_t handler, unsigned long flags, const char* name, void* dev_id);
void hk_free_irq(int irq, void* dev_id);
bool hk_irq_registered(int irq);
// Marks a line pending and serves it when the caller may (see top).
void hk_raise_irq(int irq);
// Number of times a line's handlers have run since the kernel started.
uint32_t hk_irq_count(int irq);

// ---- Tasklets --------------------------------------------------------------------

struct hk_tasklet {
  void (*func)(unsigned long);
  unsigned long data;
  int scheduled;
  int disabled;
};
void hk_tasklet_init(hk_tasklet* t, void (*func)(unsigned long), unsigned long data);
// Queues a tasklet once; it runs after the interrupt handlers, or when the
// kernel code that scheduled it leaves the CPU.
void hk_tasklet_hi_schedule(hk_tasklet* t);
void hk_tasklet_kill(hk_tasklet* t);

// ---- Time --------------------------------------------------------------------------

inline constexpr int HK_HZ = 100;
unsigned long hk_jiffies();
struct hk_timeval {
  long tv_sec;
  long tv_usec;
};
// The system time: the host's wall clock, moved by what was set.
void hk_do_gettimeofday(hk_timeval* tv);
void hk_do_settimeofday(const hk_timeval* tv);
// Busy-waits without giving up the CPU (real time, like a calibrated loop).
void hk_udelay(unsigned long us);
void hk_mdelay(unsigned long ms);

// ---- Current process and signals ------------------------------------------------

pid_t hk_current_pid();
bool hk_signal_pending();        // for the current process
void hk_signal_post(pid_t pid);  // makes a signal pending and wakes its sleepers
void hk_signal_clear(pid_t pid);
// The calling thread ends its process (just before _exit): the process's
// threads inside the kernel finish what they do there first, a sleep that a
// signal ends ending now; those that come in afterwards never leave it.
// Waits at most `wait_ms` of real time.
void hk_process_exit(int wait_ms);

// ---- Wait queues and sleeping -------------------------------------------------

// Lives in kernel memory (a kernel global or kmalloc). Zeroed is empty.
struct hk_wait_queue_head {
  uint32_t magic;
  uint32_t sleepers;
};
void hk_init_waitqueue_head(hk_wait_queue_head* q);
bool hk_waitqueue_active(const hk_wait_queue_head* q);
// Sleeps on the queue until woken, a signal (interruptible sleeps) or the
// time-out in jiffies (negative: none). Answers the jiffies left (at least 1
// when woken before the time-out), or 0 on time-out. The CPU is given up
// while asleep and the interrupt state is restored on waking.
long hk_sleep_on(hk_wait_queue_head* q, long timeout, bool interruptible);
// Wakes the longest-waiting sleeper: interruptible ones only, or any.
void hk_wake_up_interruptible(hk_wait_queue_head* q);
void hk_wake_up(hk_wait_queue_head* q);
// Gives up the CPU once, letting waiting kernel callers run (a yield).
void hk_schedule_yield();
// Work handed to a thread that is not asleep waiting for it (a message queued
// while its reader is still at the one before): `what` names it (the
// queue), and hk_work_taken ends it once the thread has taken all of it. On
// the manual clock an advance does not move past work handed and not taken,
// as it does not move past a woken sleeper (up to the same 100 ms of host
// time), so that a model the clock moves on never runs ahead of a reader it
// has handed work to. In real time nothing is held or kept.
void hk_work_handed(const void* what);
void hk_work_taken(const void* what);

// ---- Memory ------------------------------------------------------------------------

void* hk_kmalloc(size_t size);
void hk_kfree(const void* p);
void* hk_vmalloc(size_t size);
void hk_vfree(const void* p);

// Pages of the operating system's memory: the DRAM from the boot loader's
// Linux start (above video memory) to the end of the chip's DRAM. Blocks are
// physically contiguous; their kernel address is the kernel's direct view of
// the chip's DRAM (hk_phys_to_virt), and a process maps the same pages with
// hk_remap_pfn_range, so kernel and user views alias. Pages are not zeroed.
// Physical address of 2^order pages aligned to their size, or 0 when none.
uint32_t hk_alloc_pages(unsigned order);
void hk_free_pages(uint32_t phys, unsigned order);
// Physical address of `count` contiguous pages (page aligned), or 0.
uint32_t hk_alloc_page_run(uint32_t count);
void hk_free_page_run(uint32_t phys, uint32_t count);
uint32_t hk_nr_free_pages();
// The reserved mark of a page (pages that user mappings may reach).
void hk_set_page_reserved(uint32_t phys, bool reserved);
bool hk_page_reserved(uint32_t phys);
// The kernel's direct mapping of a DRAM address, or nullptr outside DRAM;
// and back (false for addresses outside it).
void* hk_phys_to_virt(uint32_t phys);
bool hk_virt_to_phys(const void* kaddr, uint32_t* phys);

// Copies between kernel memory and the calling process's memory. Answer the
// number of bytes not copied: a user range outside the caller's memory, or
// inside the kernel's, copies nothing.
unsigned long hk_copy_from_user(void* to, const void* from_user, unsigned long n);
unsigned long hk_copy_to_user(void* to_user, const void* from, unsigned long n);
// Kernel callers that pass kernel buffers to user-copying routines declare
// kernel addressing for the call.
bool hk_set_kernel_addressing(bool on);  // previous value
class HkKernelAddressing {
 public:
  HkKernelAddressing() : old_(hk_set_kernel_addressing(true)) {}
  ~HkKernelAddressing() { hk_set_kernel_addressing(old_); }
  HkKernelAddressing(const HkKernelAddressing&) = delete;
  HkKernelAddressing& operator=(const HkKernelAddressing&) = delete;

 private:
  bool old_;
};

// ---- Kernel log ----------------------------------------------------------------------

int hk_printk(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void hk_log_echo(bool on);  // also write the log to standard output (default on)
// Copies the log since the last clear into buf (NUL-terminated); answers its length.
size_t hk_log_read(char* buf, size_t size);
bool hk_log_contains(const char* text);
void hk_log_clear();

// ---- PCI -----------------------------------------------------------------------------

struct hk_resource {
  uint32_t start;
  uint32_t end;
  uint32_t flags;
};
inline constexpr uint32_t HK_IORESOURCE_IO = 0x100;
inline constexpr uint32_t HK_IORESOURCE_MEM = 0x200;

struct hk_pci_dev {
  int index;  // position on the bus
  uint16_t vendor;
  uint16_t device;
  unsigned int irq;
  hk_resource resource[6];
};
// Rebuilds the device list from the chip model's bus (after a test reshaped it).
void hk_pci_rescan();
// Iterates every device on the bus in order (from = nullptr starts).
hk_pci_dev* hk_pci_get_next(hk_pci_dev* from);
int hk_pci_read_config_byte(hk_pci_dev* d, int where, uint8_t* val);
int hk_pci_read_config_word(hk_pci_dev* d, int where, uint16_t* val);
int hk_pci_read_config_dword(hk_pci_dev* d, int where, uint32_t* val);
int hk_pci_write_config_byte(hk_pci_dev* d, int where, uint8_t val);
int hk_pci_write_config_word(hk_pci_dev* d, int where, uint16_t val);
int hk_pci_write_config_dword(hk_pci_dev* d, int where, uint32_t val);

// ---- Device memory -----------------------------------------------------------------

// Uncached kernel mapping of a physical range of the chip, or nullptr.
void* hk_ioremap_nocache(uint32_t phys, uint32_t len);
void hk_iounmap(void* p);

// ---- Character devices and files -----------------------------------------------

struct hk_inode {
  int major;
  int minor;
};
struct hk_file_operations;
// An open file. The processes that hold it (the opener, and the children
// forked while it was open) are kept by the file layer; the driver's release
// runs when the last one lets go.
struct hk_file {
  int in_use;
  pid_t pid;  // the process that opened it
  hk_inode inode;
  unsigned int f_flags;
  void* private_data;
  const hk_file_operations* f_op;
  pid_t opening;    // the process inside the driver's open, or 0
  pid_t releasing;  // the process inside the driver's release, or 0
};
struct hk_vm_area;
struct hk_vm_operations {
  void (*open)(hk_vm_area*);
  void (*close)(hk_vm_area*);
  // Supplies the page behind a faulting address of the area: 0 and its
  // physical page number, or negative for none (the access then faults).
  // The host has no demand paging: once the driver's mmap succeeded, every
  // page of an area with this operation is faulted in at once, in order.
  int (*nopage)(hk_vm_area*, uint32_t address, uint32_t* pfn);
};
struct hk_vm_area {
  int in_use;
  pid_t pid;
  uint32_t vm_start;
  uint32_t vm_end;
  uint32_t vm_pgoff;
  uint32_t vm_page_prot;
  uint32_t vm_flags;
  const hk_vm_operations* vm_ops;
  hk_file* vm_file;
  void* vm_private_data;
};
inline constexpr uint32_t HK_PAGE_SHIFT = 12;
inline constexpr uint32_t HK_PAGE_SIZE = 1u << HK_PAGE_SHIFT;
inline constexpr uint32_t HK_PROT_NOCACHE = 0x80000000u;
// Area flags (vm_flags).
inline constexpr uint32_t HK_VM_READ = 0x1;
inline constexpr uint32_t HK_VM_WRITE = 0x2;
inline constexpr uint32_t HK_VM_EXEC = 0x4;
inline constexpr uint32_t HK_VM_SHARED = 0x8;
inline constexpr uint32_t HK_VM_LOCKED = 0x2000;
inline uint32_t hk_pgprot_noncached(uint32_t prot) { return prot | HK_PROT_NOCACHE; }
// Maps physical pages starting at `pfn` into the area. 0 or -EAGAIN.
int hk_remap_pfn_range(hk_vm_area* vma, uint32_t addr, uint32_t pfn, uint32_t size, uint32_t prot);

struct hk_file_operations {
  int (*open)(hk_inode*, hk_file*);
  int (*release)(hk_inode*, hk_file*);
  int (*ioctl)(hk_inode*, hk_file*, unsigned int cmd, unsigned long arg);
  int (*mmap)(hk_file*, hk_vm_area*);
};
// major 0 asks for a dynamic major, which is answered.
int hk_register_chrdev(unsigned int major, const char* name, const hk_file_operations* fops);
int hk_unregister_chrdev(unsigned int major, const char* name);

// The file-system side used by the host's device node.
int hk_vfs_open(const char* chrdev_name, int minor, unsigned int flags, hk_file** out);  // 0 or -errno
// Drops the calling process's hold on the file; the last hold releases it.
int hk_vfs_release(hk_file* f);
// Fork: before it forks, the parent keeps a hold on each open file for the
// child (marked with a token of that fork); the child turns that hold into
// its own, so that the file can never be released in between. After the
// fork the parent drops the holds its child did not take (the fork failed,
// or the child died first). A hold that cannot be kept fails with -EMFILE
// and is logged; another holder's hold is never taken.
int hk_vfs_hold_for_child(hk_file* f, uint32_t token);
int hk_vfs_take_hold_from(hk_file* f, pid_t parent, uint32_t token);
void hk_vfs_drop_child_holds(hk_file* f, uint32_t token);
// Processes holding the file (holds kept for children included).
int hk_vfs_holder_count(const hk_file* f);
int hk_vfs_ioctl(hk_file* f, unsigned int cmd, unsigned long arg);
// Maps `len` bytes at physical page offset `pgoff` into the calling process.
int hk_vfs_mmap(hk_file* f, uint32_t len, int prot, uint32_t pgoff, void** out);
// The same, asking for the address `hint` (0: any); another address is
// chosen when the hint is taken. `flags` are the area's HK_VM_* flags (the
// plain form makes shared areas with flags from `prot`). Kernel code maps
// into the calling process with this (do_mmap of the set's kernel).
int hk_vfs_mmap_at(hk_file* f, uint32_t len, int prot, uint32_t flags, uint32_t pgoff, uint32_t hint, void** out);
int hk_vfs_munmap(void* addr);
int hk_vfs_open_count();  // open files of every process
int hk_vfs_area_count();  // mapped areas of every process

// Runs the release of every file whose process has ended. Answers how many.
// The kernel's watcher thread calls it when a process of the machine ends (it
// waits on a process descriptor of each, and every process forked while the
// kernel runs enters itself); tests may call it.
int hk_reap_dead_processes();
// What the watcher does: looks (at the processes that came or went), waits for
// a process to come or go, or looks at the processes every 20 ms (the host
// gives no process descriptors, or more processes run than it keeps).
enum HkReaperMode { HK_REAPER_LOOKING = 0, HK_REAPER_ON_EVENTS = 1, HK_REAPER_IN_TURNS = 2 };
int hk_reaper_mode();

// ---- /proc -----------------------------------------------------------------------------

using hk_read_proc_t = int (*)(char* page, char** start, off_t off, int count, int* eof, void* data);
bool hk_create_proc_read_entry(const char* name, int mode, hk_read_proc_t read, void* data);
void hk_remove_proc_entry(const char* name);
// Reads an entry as a process would, offering `count` bytes. Answers the
// bytes produced or -ENOENT.
int hk_proc_read(const char* name, char* buf, int count);

// ---- The boot loader's queries ----------------------------------------------------

struct hk_boot_info {
  uint32_t memory_mb;    // DRAM size
  uint32_t ref_freq_hz;  // reference clock
  uint32_t linux_start;  // physical start of the operating system's memory
  uint32_t splash_phys;  // splash screen in video memory, 0 = none
};
void hk_set_boot_info(const hk_boot_info& info);
uint32_t hk_boot_memory_mb();
uint32_t hk_boot_ref_freq();
uint32_t hk_boot_linux_start();
uint32_t hk_boot_splash();

// ---- Modules --------------------------------------------------------------------------

struct hk_module_param {
  const char* name;
  int* value;  // integer parameters
};
struct hk_module {
  const char* name;
  int (*init)();
  void (*cleanup)();
  const hk_module_param* params;
  int param_count;
};
// Makes a module known to the loader (the host's stand-in for its file).
int hk_module_register(const hk_module* m);
// The kernel's module-loading call: `image` is the module file read into
// memory, `params` its parameters ("card=0 debug=7"). 0 or -errno.
int hk_init_module(const void* image, unsigned long len, const char* params);
int hk_delete_module(const char* name);
bool hk_module_loaded(const char* name);
// The contents of a module file on the host: "vyr-host-module <name>\n".
int hk_module_image(const char* name, char* buf, size_t size);
