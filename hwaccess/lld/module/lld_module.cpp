// The module frame: the core's load and unload, PCI scan and window mapping,
// the character device and its file operations, the /proc entry.
#include <cstdio>
#include <cstring>

#include "hwaccess/lld/bus/lld_bm.h"
#include "hwaccess/lld/bus/lld_cec.h"
#include "hwaccess/lld/bus/lld_gpio.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/lld/bus/lld_i2wire.h"
#include "hwaccess/lld/bus/lld_pwm.h"
#include "hwaccess/lld/bus/lld_spi.h"
#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/clock/lld_pm.h"
#include "hwaccess/lld/clock/lld_reglog.h"
#include "hwaccess/lld/clock/lld_rtc.h"
#include "hwaccess/lld/door/lld_ioctl.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/lld/module/lld_irq_lines.h"
#include "hwaccess/lld/module/lld_module.h"
#include "hwaccess/lld/resources/lld_hwres.h"
#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

namespace {

int g_major = 0;
int g_proc_reads = 0;

constexpr const char kBuildStamp[] = __DATE__ " " __TIME__;

// Sets current_filp for the duration of a file operation.
class ServingClient {
 public:
  explicit ServingClient(hk_file* f) : saved_(current_filp) { current_filp = f; }
  ~ServingClient() { current_filp = saved_; }
  ServingClient(const ServingClient&) = delete;
  ServingClient& operator=(const ServingClient&) = delete;

 private:
  hk_file* saved_;
};

// The windows each layout class maps: BARs by mask, one window per BAR.
struct WindowRow {
  int layout_class;
  int bar_count;
  uint32_t bar_mask;
  int windows[6];
};
// clang-format off
constexpr WindowRow kWindowTable[] = {
    {1, 3, 0x13, {10, 11, 12}},
    {2, 1, 0x01, {3}},
    {3, 1, 0x01, {7}},
    {4, 1, 0x01, {8}},
    {6, 0, 0, {}},
};
// clang-format on

bool is_main_function(uint16_t device_id) {
  for (uint16_t id : vyr::kMainFunctionIds) {
    if (id == device_id) return true;
  }
  return false;
}

void map_windows(hk_pci_dev* d, int layout_class) {
  for (const WindowRow& row : kWindowTable) {
    if (row.layout_class == 6) break;
    if (row.layout_class != layout_class) continue;
    int w = 0;
    for (int bar = 0; bar < 6; ++bar) {
      if (!(row.bar_mask & (1u << bar))) continue;
      int window = row.windows[w++];
      uint32_t start = d->resource[bar].start & ~15u;
      if (start == 0 || (d->resource[bar].flags & HK_IORESOURCE_IO)) continue;
      uint32_t page = start & ~4095u;
      uint32_t length = (((d->resource[bar].end & ~15u) - page + 16) + 4095u) & ~4095u;
      volatile uint8_t* base = static_cast<volatile uint8_t*>(hk_ioremap_nocache(page, length));
      if (!base) continue;
      vyr_dev.windows[window] = {base, base + (start - page), length};
    }
  }
}

void install_main_function(hk_pci_dev* d, int device_index) {
  lld_chip_index = device_index;
  std::snprintf(vyr_dev.name, sizeof vyr_dev.name, "hwaccess%u", static_cast<unsigned>(device_index));
  vyr_dev.open_count = 0;
  vyr_dev.regbase = vyr_dev.hbregbase = vyr_dev.fb_base = nullptr;
  vyr_dev.chip_id = 0;
  vyr_dev.pci_dev = d;
  lld_init_wait_q(&vyr_dev.int_wait_q);
  lld_init_wait_q(&vyr_dev.bm_wait_q);
  lld_print(6, "hwaccess: Device %4X (%c%c) installed on %s\n", d->device, (d->device >> 8) & 0xFF, d->device & 0xFF,
            vyr_dev.name);

  vyr_dev.regbase = static_cast<volatile uint8_t*>(hk_ioremap_nocache(LLD_REG_WINDOW_PHYS, LLD_REG_WINDOW_LEN));
  lld_print(6, "hwaccess: regbase = 0x%x, reglength = 0x%x, mapped @ 0x%x\n", LLD_REG_WINDOW_PHYS, LLD_REG_WINDOW_LEN,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(vyr_dev.regbase)));
  uint32_t hb_phys = vyr_dev.regbase ? lld_rd32(vyr_dev.regbase, 0xF18) : 0;
  vyr_dev.hbregbase = static_cast<volatile uint8_t*>(hk_ioremap_nocache(hb_phys, LLD_HBREG_LEN));
  lld_print(6, "hwaccess: hbregbase = 0x%x, reglength = 0x%x, mapped @ 0x%x\n", hb_phys, LLD_HBREG_LEN,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(vyr_dev.hbregbase)));
  vyr_dev.fb_length =
      vyr_dev.regbase ? lld_fb_length(lld_rd32(vyr_dev.regbase, 0x840), lld_rd32(vyr_dev.regbase, 0x848)) : 0;
  vyr_dev.fb_base =
      vyr_dev.fb_length ? static_cast<volatile uint8_t*>(hk_ioremap_nocache(0, vyr_dev.fb_length)) : nullptr;
  lld_print(6, "hwaccess: fb_base = 0x%x, fb_length = 0x%x, mapped @ 0x%x\n", 0u, vyr_dev.fb_length,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(vyr_dev.fb_base)));
  lld_os_init_lock(&vyr_dev.lock, 1);
  uint8_t revision = 0;
  hk_pci_read_config_byte(d, 0x08, &revision);
  vyr_dev.chip_id = static_cast<uint32_t>(revision) << 16 | (vyr_dev.regbase ? lld_rd16(vyr_dev.regbase, 0xF02) : 0);
  lld_print(6, "hwaccess: chip_id = 0x%lx\n", static_cast<unsigned long>(vyr_dev.chip_id));
}

// Scans the PCI bus for the chip's functions (`card` selects the main one).
void scan_pci() {
  int device_index = -1;
  for (hk_pci_dev* d = hk_pci_get_next(nullptr); d; d = hk_pci_get_next(d)) {
    if (d->vendor != vyr::kPciVendorId) continue;
    if (is_main_function(d->device)) {
      bool take = false;
      if (card == 0) {
        take = true;
      } else if (card >= 1 && card <= 7) {
        --card;
      } else if (card >= 8 && d->device == card) {
        take = true;
        card = 0;
      }
      if (!take) continue;
      if (device_index >= 0) break;  // a second main function ends the scan
      device_index = 0;
    } else if (device_index < 0) {
      continue;  // other functions count only after the main function
    }
    int layout_class = lld_device_id_class(d->device);
    if (layout_class == 6) continue;
    PciSubDev[layout_class] = d;
    map_windows(d, layout_class);
    if (layout_class == 0) install_main_function(d, device_index);
  }
}

int proc_entry(char* page, char** start, off_t off, int count, int* eof, void* data) {
  return hwaccess_read_proc(page, start, off, count, eof, data);
}

// Area operations of user mappings.
void vma_open(hk_vm_area*) { lld_print(7, "hwaccess: mapping++\n"); }
void vma_close(hk_vm_area*) { lld_print(7, "hwaccess: mapping--\n"); }
const hk_vm_operations kVmOps = {vma_open, vma_close};

}  // namespace

const hk_file_operations vyr_fops = {hwaccess_open, hwaccess_release, hwaccess_ioctl, hwaccess_mmap};

uint32_t lld_fb_length(uint32_t memcfg_840, uint32_t memcfg_848) {
  uint32_t type = (memcfg_840 >> 28) & 7u;
  if (type == 7) return 0;
  uint32_t width = type == 0 ? 64 : 32;
  uint64_t length = width / 8;
  length <<= (memcfg_848 & 3u) + 8;
  length <<= ((memcfg_848 >> 2) & 7u) + 10;
  length <<= ((memcfg_848 >> 5) & 3u) + 1;
  if (memcfg_848 & 0x80u) length <<= 1;
  return length > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
}

int init_module_hwaccess() {
  if (debug >= 0) hwaccess_set_debug_level(static_cast<uint32_t>(debug));
  lld_print(6, "hwaccess: generated on %s \n", kBuildStamp);
  lld_frame_ops()->init_tasklets();
  lld_init_message_queues();
  std::memset(&vyr_dev, 0, sizeof vyr_dev);
  std::memset(PciSubDev, 0, sizeof PciSubDev);
  lld_chip_index = -1;
  if (card == -1) card = 0;

  scan_pci();
  if (!vyr_dev.pci_dev) {
    lld_print(3, "hwaccess: No VYR PCI devices were found. Unloading module.\n");
    return -19;
  }

  if (!lld_init_device_ex(&vyr_dev.info, &vyr_dev))
    lld_print(3, "hwaccess: Cannot open low level device %ld.\n", static_cast<long>(lld_chip_index));

  int major = hk_register_chrdev(0, "hwaccess", &vyr_fops);
  if (major < 0) {
    lld_print(3, "hwaccess: Error registering device: %d\n", major);
    // The load fails: stop the firmware device started above, so that a
    // later load starts from a clean device.
    lld_free_device(&vyr_dev.info);
    std::memset(&vyr_dev, 0, sizeof vyr_dev);
    lld_chip_index = -1;
    return major;
  }
  g_major = major;
  lld_print(7, "hwaccess: Major device number is %d.\n", major);

  SemInit(&vyr_dev);
  EventInit(&vyr_dev);
  VidMemInit(&vyr_dev);
  lld_strmif_init();
  PmInit(&vyr_dev.info);
  lld_rtc_init();
  lld_reglog_init();
  I2cInit(&vyr_dev);
  I2WireInit(&vyr_dev);
  SpiInit(&vyr_dev);
  GpioInit(&vyr_dev);
  BlPwmInit(&vyr_dev);
  CecInit(&vyr_dev);
  BmInit(&vyr_dev);

  lld_init_interrupt_data(&vyr_dev.info);
  lld_os_request_irq(&vyr_dev.info, &vyr_dev);
  lld_irq_enable_device_int(&vyr_dev.info);

  hk_create_proc_read_entry("hwaccess", 0, proc_entry, &vyr_dev);

  lld_pllw(&vyr_dev.info, 126, 15);

  // Milliseconds since power-on from the free-running down-counter, which
  // runs at half the reference frequency.
  float half_ref = static_cast<float>(lld_get_reffreq(&vyr_dev.info) / 2);
  float ticks = static_cast<float>(~lld_rd32(vyr_dev.regbase, 10604));
  unsigned long ms = static_cast<unsigned long>(ticks / half_ref * 1000.0f);
  hk_printk("\nBOOTSTAGE30:%ldms\n", static_cast<long>(ms));
  return 0;
}

void cleanup_module_hwaccess() {
  lld_print(5, "hwaccess: Shutting down module.\n");
  if (lld_chip_index >= 0) {
    lld_irq_disable_device_int(&vyr_dev.info);
    lld_os_free_irq(&vyr_dev.info, &vyr_dev);
  }
  if (vyr_dev.pci_dev) {
    lld_strmif_exit(&vyr_dev.info);
    lld_free_device(&vyr_dev.info);
    hk_iounmap(const_cast<uint8_t*>(vyr_dev.regbase));
    hk_iounmap(const_cast<uint8_t*>(vyr_dev.fb_base));
    hk_iounmap(const_cast<uint8_t*>(vyr_dev.hbregbase));
    for (int w = LLD_WINDOWS - 1; w >= 0; --w) {
      if (vyr_dev.windows[w].base) hk_iounmap(const_cast<uint8_t*>(vyr_dev.windows[w].base));
    }
  }
  if (g_major > 0) {
    int r = hk_unregister_chrdev(static_cast<unsigned>(g_major), "hwaccess");
    if (r < 0) lld_print(3, "hwaccess: Error in unregister_chrdev: %d\n", r);
    g_major = 0;
  }
  SemCleanup();
  EventCleanup();
  hk_remove_proc_entry("hwaccess");
  std::memset(&vyr_dev, 0, sizeof vyr_dev);
  lld_chip_index = -1;
  card = -1;
  debug = -1;
  hwaccess_set_debug_level(0);
  g_proc_reads = 0;
}

int hwaccess_open(hk_inode* inode, hk_file* file) {
  ServingClient serving(file);
  if (inode->minor != 0 || !vyr_dev.pci_dev) return -19;
  lld_print(7, "hwaccess: %s open for pid %d\n", vyr_dev.name, static_cast<int>(hk_current_pid()));
  file->private_data = &vyr_dev;
  if (!lld_client_add(&vyr_dev.info, file)) {
    lld_print(3, "hwaccess: Unable to add low level client.\n");
    file->private_data = nullptr;
    return -19;
  }
  if (vyr_dev.open_count == 0) lld_hw_init(nullptr, &vyr_dev);
  ++vyr_dev.open_count;
  return 0;
}

int hwaccess_release(hk_inode*, hk_file* file) {
  ServingClient serving(file);
  lld_print(7, "hwaccess: %s close for pid %d - refcount = %d\n", vyr_dev.name, static_cast<int>(file->pid),
            vyr_dev.open_count);
  bool last = vyr_dev.open_count == 1;
  SemProcessExit(file);
  EventProcessExit(file);
  I2cProcessExit(file);
  I2WireProcessExit(file);
  SpiProcessExit(file);
  GpioProcessExit(file);
  BlPwmProcessExit(file);
  CecProcessExit(file);
  VidMemProcessExit(file, last ? 1 : 0);
  lld_oshw_free_irqs(&vyr_dev.info, file);
  lld_clear_msg_queue(&vyr_dev.info, file);
  lld_oshw_free_all(file, &vyr_dev);
  lld_osmem_unmap_all_shared(&vyr_dev.info, file);
  PmProcessExit(&vyr_dev.info, file);
  if (last) lld_osmem_free_all_shared(&vyr_dev.info, file);
  if (!lld_client_remove(&vyr_dev.info, file)) lld_print(5, "hwaccess: Unable to remove low level client.\n");
  if (vyr_dev.open_count > 0) --vyr_dev.open_count;
  if (vyr_dev.open_count == 0) file->private_data = nullptr;
  return 0;
}

int hwaccess_mmap(hk_file* file, hk_vm_area* vma) {
  ServingClient serving(file);
  uint32_t pgoff = vma->vm_pgoff;
  uint32_t size = vma->vm_end - vma->vm_start;
  uint32_t phys = pgoff << HK_PAGE_SHIFT;
  lld_print(7, "hwaccess: %s mmap - pgoff = %lx, size %lx\n", vyr_dev.name, static_cast<unsigned long>(pgoff),
            static_cast<unsigned long>(size));
  lld_print(7, "hwaccess: pgoffs = %08x\n", pgoff);
  lld_print(7, "hwaccess: UsrPhysAddr = %08x\n", phys);
  if (phys == 0) lld_print(5, "hwaccess: mmap physical address 0x0 \n");
  vma->vm_page_prot = hk_pgprot_noncached(vma->vm_page_prot);
  vma->vm_pgoff = 0;
  if (hk_remap_pfn_range(vma, vma->vm_start, pgoff, size, vma->vm_page_prot) != 0) {
    lld_print(5, "hwaccess: Mapping for PhysAddr %lx failed\n", static_cast<unsigned long>(phys));
    return -11;
  }
  lld_print(7, "hwaccess: Mapping for PhysAddr %lx succeeded\n", static_cast<unsigned long>(phys));
  if (vma->vm_ops) {
    lld_print(5, "hwaccess: vm_vmops for PhysAddr %lx failed\n", static_cast<unsigned long>(phys));
    return -22;
  }
  vma->vm_ops = &kVmOps;
  return 0;
}

int hwaccess_read_proc(char* page, char**, off_t, int count, int* eof, void* data) {
  ++g_proc_reads;
  int len = 0;
  vyr_device* dev = static_cast<vyr_device*>(data);
  if (dev && dev->pci_dev && count >= 80)
    len = std::snprintf(page, static_cast<size_t>(count), "count %i\n", g_proc_reads);
  *eof = 1;
  return len;
}
