// The driver's device record, the firmware device information that every
// kernel routine receives, and the entry points of the driver frame.
#pragma once

#include <cstdint>

#include "platform/kernel/hostkernel.h"
#include "hwaccess/lld/mem/lld_osmem.h"

// ---- Kernel OS glue types -----------------------------------------------------

// A counting lock: the count, and its sleepers.
struct lld_os_lock {
  int32_t count;
  int32_t wakeups;  // releases not yet taken by a sleeper
  hk_wait_queue_head wq;
};
using lld_wait_q = hk_wait_queue_head;

// ---- Firmware device information ----------------------------------------------

struct lld_client;

// The context handed to every lld and firmware routine: 27 words.
struct tag_HKD_DEVICE_INFO {
  void* current_client;         // 0: the open file on whose behalf the driver runs
  void* dev_state;              // 1: the firmware's device state block
  volatile uint8_t* regbase;    // 2: chip register window
  volatile uint8_t* hbregbase;  // 3: host-bridge register window
  volatile uint8_t* window7;    // 4: the addr of window 7
  volatile uint8_t* window8;    // 5: the addr of window 8
  volatile uint8_t* fb_base;    // 6: video memory
  uint32_t word7;
  uint32_t chip_id;  // 8
  uint32_t word9;    // 9: set by ioctl 0x1F
  uint32_t word10;
  uint32_t word11;
  uint32_t ref_freq;    // 12: reference frequency in Hz
  int32_t minus_one;    // 13: -1
  uint32_t word14[8];   // 14..21
  lld_os_lock* lock;    // 22: the device lock
  uint32_t one;         // 23: 1
  lld_client* clients;  // 24: head of the client list
  uint32_t word25;
  uint32_t word26;
};
static_assert(sizeof(tag_HKD_DEVICE_INFO) == 27 * 4, "device information is 27 words");
static_assert(offsetof(tag_HKD_DEVICE_INFO, ref_freq) == 12 * 4);
static_assert(offsetof(tag_HKD_DEVICE_INFO, lock) == 22 * 4);
static_assert(offsetof(tag_HKD_DEVICE_INFO, clients) == 24 * 4);

// ---- Device record ----------------------------------------------------------------

inline constexpr int LLD_WINDOWS = 23;

struct lld_window {
  volatile uint8_t* base;  // kernel mapping of the page that holds the BAR start
  volatile uint8_t* addr;  // base plus the BAR's offset in its page
  uint32_t length;
};

// The hardware resource registry (lld_hwres.h): per resource kind, the
// slots of the clients that hold a resource id and how many times.
struct HW_RESOURCE_CLIENT {
  hk_file* client;  // null: a free slot
  uint32_t ref_count;
  uint32_t resource_id;
};
static_assert(sizeof(HW_RESOURCE_CLIENT) == 12);
struct HW_RESOURCE {
  HW_RESOURCE_CLIENT* clients;  // max_clients slots, from the first open to the last close
  uint32_t kind;
  uint32_t in_use;  // reservations outstanding
  uint32_t max_clients;
};
inline constexpr int LLD_HW_KINDS = 28;

struct vyr_device {
  int32_t open_count;
  char name[16];
  hk_pci_dev* pci_dev;
  volatile uint8_t* regbase;
  volatile uint8_t* hbregbase;
  volatile uint8_t* fb_base;
  uint32_t fb_length;
  uint32_t chip_id;
  lld_window windows[LLD_WINDOWS];
  lld_os_lock lock;
  tag_HKD_DEVICE_INFO info;
  lld_wait_q int_wait_q;
  lld_wait_q bm_wait_q;
  // Kernel memory: contiguous and named shared blocks, the clean-up block.
  lld_osmem_tables osmem;
  HW_RESOURCE hw[LLD_HW_KINDS];
};

inline constexpr uint32_t LLD_REG_WINDOW_PHYS = 0x18000000;
inline constexpr uint32_t LLD_REG_WINDOW_LEN = 0x10000;
inline constexpr uint32_t LLD_HBREG_LEN = 0x10000;
inline constexpr uint32_t LLD_VERSION = 0x36FF0003;

// The driver's single device, its PCI functions by aperture-layout class and
// the module's globals.
extern vyr_device vyr_dev;
extern hk_pci_dev* PciSubDev[6];
extern int card;
extern int debug;
extern int lld_chip_index;
extern hk_file* current_filp;

// The value of current_filp while no client is served (around sleeps).
inline hk_file* lld_no_client() { return reinterpret_cast<hk_file*>(static_cast<intptr_t>(-16)); }

// ---- Module frame -----------------------------------------------------------------

// The core's load and unload; the module's entry (hwaccess/hkd/module/hkd_module.h)
// registers the frame's and the PLL library's operations first.
int init_module_hwaccess();
void cleanup_module_hwaccess();

int hwaccess_open(hk_inode* inode, hk_file* file);
int hwaccess_release(hk_inode* inode, hk_file* file);
int hwaccess_mmap(hk_file* file, hk_vm_area* vma);
int hwaccess_ioctl(hk_inode* inode, hk_file* file, unsigned int cmd, unsigned long arg);
int hwaccess_read_proc(char* page, char** start, off_t off, int count, int* eof, void* data);
extern const hk_file_operations vyr_fops;

int lld_print(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
uint32_t hwaccess_set_debug_level(uint32_t level);
uint32_t hwaccess_debug_level();

// Aperture-layout class of a PCI device id: 0..5, or 6 when not supported.
int lld_device_id_class(uint16_t device_id);
// Frame-buffer length from the memory-configuration registers 0x840, 0x848.
uint32_t lld_fb_length(uint32_t memcfg_840, uint32_t memcfg_848);

// Exported register access.
uint32_t lld_ReadReg32(int chip, uint32_t offset);
void lld_WriteReg32(int chip, uint32_t offset, uint32_t value);
uint32_t lld_GetChipId(int chip);
int lld_GetLldDevChipIndex(tag_HKD_DEVICE_INFO* info);
tag_HKD_DEVICE_INFO* lld_GetLldInfoPtr(int chip);
int lld_atomic_reg_access(tag_HKD_DEVICE_INFO* info, void* user_entries);
int lld_atomic_reg_access_nolock(tag_HKD_DEVICE_INFO* info, void* user_entries);
uint32_t lld_GetVersion();
void lld_setMCERamLocation(tag_HKD_DEVICE_INFO* info, uint32_t location, uint8_t value);
uint8_t lld_getMCERAMLocation(tag_HKD_DEVICE_INFO* info, uint32_t location);

// One entry of the atomic register access (ioctl 0x1B).
struct lld_atomic_entry {
  uint32_t op;  // register byte offset << 4 | operation (entry 0: count << 4)
  uint32_t value;
  uint32_t mask;
};
static_assert(sizeof(lld_atomic_entry) == 12);

// ---- Clients ------------------------------------------------------------------------

struct lld_client {
  hk_file* file;
  lld_os_lock lock;
  // Per-client areas kept by the notification queues and the bus master.
  void* msg_queues;
  void* bm_state;
  lld_client* next;
};

int lld_client_add(tag_HKD_DEVICE_INFO* info, hk_file* file);
int lld_client_remove(tag_HKD_DEVICE_INFO* info, hk_file* file);
int lld_client_valid(tag_HKD_DEVICE_INFO* info, hk_file* file);
lld_client* lld_client_local_get(tag_HKD_DEVICE_INFO* info, hk_file* file);
lld_client* lld_client_local_get_next(tag_HKD_DEVICE_INFO* info, lld_client* client);
int lld_init_device_ex(tag_HKD_DEVICE_INFO* info, vyr_device* dev);
int lld_init_device(tag_HKD_DEVICE_INFO* info, volatile uint8_t* regs, volatile uint8_t* const windows[2],
                    volatile uint8_t* fb, uint32_t chip_id, lld_os_lock* lock);
int lld_free_device(tag_HKD_DEVICE_INFO* info);
