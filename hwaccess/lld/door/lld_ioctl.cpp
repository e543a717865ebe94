// The ioctl entry of the device: the command table. Each command copies its
// record (of the listed size) from the caller into a kernel buffer of its
// own, runs its routine and copies the listed bytes back. A record that
// cannot be read refuses the command with -14; a result that cannot be
// written back leaves the command's own result.
#include <cstring>

#include "hwaccess/lld/bus/lld_bm.h"
#include "hwaccess/lld/bus/lld_cec.h"
#include "hwaccess/lld/bus/lld_gpio.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/lld/bus/lld_i2wire.h"
#include "hwaccess/lld/bus/lld_pwm.h"
#include "hwaccess/lld/bus/lld_spi.h"
#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/clock/lld_pll_ops.h"
#include "hwaccess/lld/clock/lld_pll_records.h"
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
#include "hwaccess/lld/resources/lld_hwres.h"
#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

namespace {

// The file on whose behalf the driver runs, for the duration of one call.
class ServingClient {
 public:
  ServingClient(tag_HKD_DEVICE_INFO* info, hk_file* f)
      : info_(info), saved_(current_filp), saved_word0_(info->current_client) {
    current_filp = f;
    info_->current_client = f;
  }
  ~ServingClient() {
    current_filp = saved_;
    info_->current_client = saved_word0_;
  }
  ServingClient(const ServingClient&) = delete;
  ServingClient& operator=(const ServingClient&) = delete;

 private:
  tag_HKD_DEVICE_INFO* info_;
  hk_file* saved_;
  void* saved_word0_;
};

void* user_ptr(unsigned long arg) { return reinterpret_cast<void*>(arg); }

template <typename T>
bool copy_in(T* rec, unsigned long arg, uint32_t bytes = sizeof(T)) {
  return lld_os_copy_from_user(rec, user_ptr(arg), bytes) == 0;
}

template <typename T>
void copy_out(unsigned long arg, const T* rec, uint32_t bytes = sizeof(T)) {
  lld_os_copy_to_user(user_ptr(arg), rec, bytes);
}

constexpr int kSliceTicks = 100;

// Copy in, routine, copy out: the 28- and 20-byte bus requests, and the
// semaphore, event, video-memory and real-time clock records.
template <typename Rec>
int bus_request(unsigned long arg, int (*routine)(Rec*)) {
  Rec rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  int r = routine(&rec);
  copy_out(arg, &rec);
  return r;
}

int int_read(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  if (!lld_client_valid(info, file)) {
    lld_print(5, "VYRHWIOC_INT_READ: invalid client!\n");
    return VYRHW_EACCES;
  }
  for (;;) {
    if (!lld_irq_client_valid(info, file)) return VYRHW_ETIMEDOUT;
    if (lld_irq_status_ready(info, file)) {
      lld_irq_get_status(info, file, user_ptr(arg));
      return 0;
    }
    lld_timeout_wait_on_q(&vyr_dev.int_wait_q, kSliceTicks);
    if (lld_os_signal_detected()) return VYRHW_ETIMEDOUT;
  }
}

int bm_wait(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  if (!lld_client_valid(info, file)) {
    lld_print(6, "VYRHWIOC_BM_WAIT: invalid client!\n");
    return VYRHW_EACCES;
  }
  for (;;) {
    if (!lld_bm_client_valid(info, file)) return VYRHW_EAGAIN;
    bool completed = false;
    {
      // As in the message-queue wait: a completion between the look and the
      // sleep would find no sleeper and wait out the slice.
      IntsOff off;
      completed = lld_bm_any_completed(info, file) != 0;
      if (!completed) lld_timeout_wait_on_q(&vyr_dev.bm_wait_q, kSliceTicks);
    }
    if (completed) {
      vyrhw_bm_req* done = lld_bm_get_completed(info, file);
      if (done) copy_out(arg, done);
      return 0;
    }
    if (lld_os_signal_detected()) return VYRHW_ETIMEDOUT;
  }
}

// Bus-master commands with a 48-byte request that is not copied back.
int bm_command(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg,
               int (*routine)(tag_HKD_DEVICE_INFO*, hk_file*, vyrhw_bm_req*), const char* failure) {
  vyrhw_bm_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (!routine(info, file, &rec)) {
    lld_print(6, "%s", failure);
    return -1;
  }
  return 0;
}

// 0x12: wait for a message on a queue, at most one sleep per call.
int msgq_wait(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_msgq_wait_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  bool slept = false;
  for (;;) {
    if (!lld_msg_queue_valid(info, file, rec.queue)) return VYRHW_EINVAL;
    int popped = 0;
    {
      // Interrupts stay off from the look at the queue into the sleep: a
      // message pushed in between would find no sleeper to wake, and the
      // wait would last its whole time-out with the message queued. The
      // sleep turns them on once the caller is on the wait queue.
      IntsOff off;
      if (lld_query_msg_ready(info, file, rec.queue) > 0) {
        popped = lld_msg_pop(info, file, rec.queue, &rec.msg) ? 1 : -1;
      } else if (!slept) {
        // t x 100 / 1000 ticks, in 64 bits: any 32-bit time-out fits the result.
        long ticks = rec.timeout_ms == -1 ? kSliceTicks : static_cast<long>(int64_t{rec.timeout_ms} * 100 / 1000);
        lld_wait_q* q = lld_msg_qwait_get(info, file, rec.queue);
        if (!q) return VYRHW_EINVAL;
        lld_timeout_wait_on_q(q, ticks);
      }
    }
    if (popped < 0) return VYRHW_EACCES;
    if (popped > 0) {
      copy_out(arg, &rec);
      return 0;
    }
    if (slept) return VYRHW_EAGAIN;
    slept = true;
  }
}

// The configuration space of a function is 256 bytes; an access of `width`
// bytes at a user's offset is checked before the offset is used at all.
constexpr uint32_t kPciConfigBytes = 256;
bool pci_in_space(uint32_t offset, uint32_t width) {
  return width <= kPciConfigBytes && offset <= kPciConfigBytes - width;
}

int pci_read(unsigned long arg) {
  vyrhw_pci_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  rec.value = 0xFFFFFFFFu;
  int cls = lld_device_id_class(static_cast<uint16_t>(rec.device_id));
  if (cls == 6 || rec.selector != 0 || !PciSubDev[cls]) return 0;
  if (pci_in_space(rec.offset, 4)) hk_pci_read_config_dword(PciSubDev[cls], static_cast<int>(rec.offset), &rec.value);
  copy_out(arg, &rec);
  return 0;
}

int pci_write(unsigned long arg) {
  vyrhw_pci_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  int cls = lld_device_id_class(static_cast<uint16_t>(rec.device_id));
  if (cls == 6 || rec.selector != 0 || !PciSubDev[cls]) return 0;
  hk_pci_dev* d = PciSubDev[cls];
  if (!pci_in_space(rec.offset, rec.width)) return 0;
  int where = static_cast<int>(rec.offset);
  switch (rec.width) {
    case 1: hk_pci_write_config_byte(d, where, static_cast<uint8_t>(rec.value)); break;
    case 2: hk_pci_write_config_word(d, where, static_cast<uint16_t>(rec.value)); break;
    case 4: hk_pci_write_config_dword(d, where, rec.value); break;
    default: break;
  }
  return 0;
}

// The PLL commands: the parts each routine uses are its arguments; the whole
// record goes back with the routine's result in the last word.
int pll_command(tag_HKD_DEVICE_INFO* info, uint32_t cmd, unsigned long arg) {
  vyrhw_pll_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  HFW_PLL_INFO desc;
  HFW_PLL_REQUEST b1;
  HFW_PLL_STATUS b2;
  HFW_PLL_IO_RANGE io;
  HFW_PLL_TUNE_RANGE tune;
  HFW_PLL_INIT init;
  HFW_PLL_TEST test;
  HFW_PLL_PROPERTY prop;
  static_assert(sizeof desc == sizeof rec.description && sizeof b1 == sizeof rec.block1 &&
                sizeof b2 == sizeof rec.block2);
  static_assert(sizeof io == sizeof rec.io_range && sizeof tune == sizeof rec.tune_range);
  static_assert(sizeof init == sizeof rec.init_block && sizeof test == sizeof rec.test_block);
  static_assert(sizeof prop == sizeof rec.property_block);
  std::memcpy(&desc, rec.description, sizeof desc);
  std::memcpy(&b1, rec.block1, sizeof b1);
  std::memcpy(&b2, rec.block2, sizeof b2);
  std::memcpy(&io, rec.io_range, sizeof io);
  std::memcpy(&tune, rec.tune_range, sizeof tune);
  std::memcpy(&init, rec.init_block, sizeof init);
  std::memcpy(&test, rec.test_block, sizeof test);
  std::memcpy(&prop, rec.property_block, sizeof prop);
  rec.result = 1;
  int r = 1;
  const LldPllOps* ops = lld_pll_ops();
  if (!ops) {
    r = HFW_PLL_NULL;
  } else {
    IntsOff off;
    switch (cmd) {
      case VYRHWIOC_PLL_SET:
        r = ops->set_pll(info, &desc, &b1, &b2);
        std::memcpy(rec.block2, &b2, sizeof b2);
        break;
      case VYRHWIOC_PLL_GET:
        r = ops->get_pll(info, &desc, &b1, &b2);
        std::memcpy(rec.description, &desc, sizeof desc);
        std::memcpy(rec.block1, &b1, sizeof b1);
        std::memcpy(rec.block2, &b2, sizeof b2);
        break;
      case VYRHWIOC_PLL_SET_IO_RANGE:
        r = ops->set_io_range(info, &desc, &io);
        std::memcpy(rec.io_range, &io, sizeof io);
        break;
      case VYRHWIOC_PLL_GET_IO_RANGE:
        r = ops->get_io_range(info, &desc, &io);
        std::memcpy(rec.io_range, &io, sizeof io);
        break;
      case VYRHWIOC_PLL_SET_TUNE_RANGE:
        r = ops->set_tune_range(info, &desc, &tune);
        std::memcpy(rec.tune_range, &tune, sizeof tune);
        break;
      case VYRHWIOC_PLL_GET_TUNE_RANGE:
        r = ops->get_tune_range(info, &desc, &tune);
        std::memcpy(rec.tune_range, &tune, sizeof tune);
        break;
      case VYRHWIOC_PLL_INIT:
        r = ops->init_pll(info, &desc, &init);
        std::memcpy(rec.description, &desc, sizeof desc);
        break;
      case VYRHWIOC_PLL_TEST: r = ops->test_pll(info, &desc, &test); break;
      case VYRHWIOC_PLL_SET_PROPERTY: r = ops->set_property(info, &desc, &prop); break;
      case VYRHWIOC_PLL_GET_PROPERTY:
        r = ops->get_property(info, &desc, &prop);
        std::memcpy(rec.property_block, &prop, sizeof prop);
        break;
      case VYRHWIOC_PLL_SET_POST_DIVIDER:
        r = ops->set_post_divider(info, rec.post_divider_sel, rec.post_divider_val);
        break;
      case VYRHWIOC_PLL_GET_POST_DIVIDER:
        r = ops->get_post_divider(info, rec.post_divider_sel, &rec.post_divider_val);
        break;
      case VYRHWIOC_PLL_SET_CLOCK_GATE: r = ops->set_clock_gate(info, rec.clock_gate_sel, rec.clock_gate_val); break;
      case VYRHWIOC_PLL_GET_CLOCK_GATE: r = ops->get_clock_gate(info, rec.clock_gate_sel, &rec.clock_gate_val); break;
      case VYRHWIOC_PLL_SET_CLOCK_MUX: r = ops->set_clock_mux(info, rec.clock_mux_sel, rec.clock_mux_val); break;
      case VYRHWIOC_PLL_GET_CLOCK_MUX: r = ops->get_clock_mux(info, rec.clock_mux_sel, &rec.clock_mux_val); break;
      default: break;
    }
  }
  rec.result = r;
  copy_out(arg, &rec);
  return 0;
}

// Commands that carry one 32-bit word in.
bool word_in(unsigned long arg, uint32_t* w) { return copy_in(w, arg); }

// Commands that answer one 32-bit word.
int word_out(unsigned long arg, uint32_t w) {
  copy_out(arg, &w);
  return 0;
}

int int_add_client(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_int_client_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (!vyr_dev.pci_dev || vyr_dev.pci_dev->irq == 0) return VYRHW_ENOSYS;
  if (!lld_irq_user_add_client(info, file, &rec)) {
    lld_print(3, "hwaccess: Unable to add IRQ client.\n");
    return VYRHW_EBUSY;
  }
  return 0;
}

int int_remove_client(tag_HKD_DEVICE_INFO* info, hk_file* file) {
  if (!lld_irq_user_remove_client(info, file)) {
    lld_print(3, "hwaccess: Unable to remove IRQ client.\n");
    return VYRHW_EACCES;
  }
  return 0;
}

int mem_alloc(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_mem_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (!lld_osmem_alloc_contiguous(info, file, &rec, LLD_MEM_USER)) {
    lld_print(6, "VYRHWIOC_MEM_ALLOC: Exit: Failure!\n");
    return -1;
  }
  copy_out(arg, &rec);
  return static_cast<int>(rec.address);
}

int mem_free(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_mem_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (!lld_osmem_free_contiguous(info, file, &rec, LLD_MEM_USER)) {
    lld_print(6, "VYRHWIOC_MEM_FREE: Exit: Failure\n");
    // A block that a bus-master transfer or a stream element still uses is
    // kept: busy, not unknown.
    return lld_osmem_contiguous_held(info, file, &rec, LLD_MEM_USER) ? VYRHW_EBUSY : -1;
  }
  return static_cast<int>(rec.address);
}

int int_enable(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  if (!lld_irq_enable_sources(info, file, static_cast<uint32_t>(arg))) {
    lld_print(6, "hwaccess: VYRHWIOC_INT_ENABLE Failed.\n");
    return VYRHW_EACCES;
  }
  return 0;
}

// The time of day in nanoseconds; the command answers -1.
int get_time(unsigned long arg) {
  hk_timeval tv;
  hk_do_gettimeofday(&tv);
  uint64_t ns = (static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec)) * 1000u;
  copy_out(arg, &ns);
  return -1;
}

// The chip's revision above its device id.
int get_chip_id(unsigned long arg) {
  uint8_t revision = 0;
  if (vyr_dev.pci_dev) hk_pci_read_config_byte(vyr_dev.pci_dev, 0x08, &revision);
  uint32_t id = static_cast<uint32_t>(revision) << 16 | (vyr_dev.regbase ? lld_rd16(vyr_dev.regbase, 0xF02) : 0);
  copy_out(arg, &id);
  return 0;
}

int bm_open(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_bm_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (!lld_bm_open(info, file, &rec)) {
    lld_print(6, "VYRHWIOC_BM_OPEN: Exit: Failure!\n");
    return -1;
  }
  copy_out(arg, &rec);
  return 0;
}

int msg_activate(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_msg_activate_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  int ok =
      rec.activate ? lld_activate_msg(info, file, rec.queue, rec.msg_class) : lld_deactivate_msg(info, file, rec.queue);
  return ok ? 0 : VYRHW_EACCES;
}

int msg_activate_irq(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_msg_activate_irq_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  const uint32_t sub[3] = {rec.block, rec.status_reg, rec.status_bits};
  int ok = rec.activate ? lld_activate_msg_irq(info, file, rec.queue, rec.activate, sub)
                        : lld_deactivate_msg_irq(info, file, rec.queue, sub);
  return ok ? 0 : VYRHW_EACCES;
}

int msgq_create(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  int32_t id = lld_create_msg_queue(info, file, w);
  copy_out(arg, &id);
  return id < 0 ? VYRHW_EACCES : 0;
}

int msg_post(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  vyrhw_msg rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (static_cast<int32_t>(rec.kind) < 0) {
    // Loopback: straight back to the queues of the class it names.
    rec.kind &= 0x7FFFFFFFu;
    lld_msg_push_to_all(info, &rec);
  } else {
    lld_process_msg_from_client(info, &rec);
  }
  return 0;
}

int int_set(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  vyrhw_int_set_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  if (rec.set) lld_irq_set(info, rec.status_reg, rec.status_bits, rec.block);
  else lld_irq_clear(info, rec.status_reg, rec.status_bits, rec.block);
  return 0;
}

int set_debug_level(unsigned long arg) {
  vyrhw_debug_level_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  hwaccess_set_debug_level(rec.level);
  return 0;
}

int msgq_poll(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  int id = static_cast<int>(arg);
  if (!lld_msg_queue_valid(info, file, id)) return VYRHW_EINVAL;
  return lld_query_msg_ready(info, file, id) > 0 ? 0 : VYRHW_EAGAIN;
}

// The boot memory (in MB up to 512, else in bytes) and where the OS starts.
int get_mem_info(unsigned long arg) {
  uint32_t size = hk_boot_memory_mb();
  if (size <= 512) size <<= 20;
  vyrhw_mem_info rec = {0x500, hk_boot_linux_start(), size};
  copy_out(arg, &rec);
  return 0;
}

int set_info_word(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  info->word9 = w;
  return 0;
}

int shm_alloc(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_shm_named_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  rec.name[VYRHW_SHM_NAME_LEN - 1] = '\0';
  if (!lld_osmem_alloc_shared(info, file, &rec)) {
    lld_print(6, "VYRHWIOC_SHM_ALLOC: Exit: Failure!\n");
    return -1;
  }
  copy_out(arg, &rec);
  return 0;
}

int shm_free(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  vyrhw_shm_named_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  rec.name[VYRHW_SHM_NAME_LEN - 1] = '\0';
  if (!lld_osmem_unmap_shared(info, file, &rec)) {
    lld_print(6, "VYRHWIOC_SHM_FREE: Exit: Failure!\n");
    return -1;
  }
  return 0;
}

// VYRHWIOC_HW_ALLOC and VYRHWIOC_HW_FREE.
int hw_alloc_or_free(hk_file* file, uint32_t cmd, unsigned long arg) {
  vyrhw_words3 rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  bool alloc = cmd == VYRHWIOC_HW_ALLOC;
  if (!(alloc ? lld_oshw_alloc(file, &vyr_dev, &rec) : lld_oshw_free(file, &vyr_dev, &rec))) {
    lld_print(6, "%s", alloc ? "VYRHWIOC_HW_ALLOC:  Failure!\n" : "VYRHWIOC_HW_FREE:  Failure!\n");
    return -1;
  }
  return 0;
}

int strmif(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  vyrhw_strmif_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  int r = lld_strmif_ioctl(info, &rec);
  copy_out(arg, &rec);
  return r;
}

// The version of the layer the word names, 0 for another.
int get_version(unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  uint32_t version = w == VYRHW_VERSION_LLD   ? lld_GetVersion()
                     : w == VYRHW_VERSION_HKD ? lld_get_hkd_version()
                     : w == VYRHW_VERSION_BSP ? lld_get_bsp_version()
                                              : 0;
  copy_out(arg, &version);
  return 0;
}

int msgq_flush(tag_HKD_DEVICE_INFO* info, hk_file* file, unsigned long arg) {
  int id = static_cast<int>(arg);
  if (!lld_msg_queue_valid(info, file, id)) return VYRHW_EINVAL;
  return lld_msg_queue_flush(info, file, id) ? 0 : VYRHW_EACCES;
}

// The firmware started (a word other than 0) or stopped.
int fw_init(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  int started_or_stopped = w ? lld_frame_ops()->init_device(info) : lld_frame_ops()->deinit_device(info);
  return started_or_stopped ? 0 : VYRHW_EACCES;
}

int xclk_shutdown(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  static vyrhw_xclk_req rec;  // one static kernel buffer, as the routine runs from it
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  int32_t result = lld_xclk_power_saving(info, &rec);
  copy_out(arg, &result);
  return 0;
}

int hw_set_cleanup(hk_file* file, unsigned long arg) {
  vyrhw_cleanup_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  rec.name[sizeof rec.name - 1] = '\0';
  if (!lld_hw_set_cleanup(file, rec.name)) {
    lld_print(6, "VYRHWIOC_HW_SET_CLEANUP: Exit: Failure!\n");
    return -1;
  }
  lld_frame_ops()->reset_flags();
  return 0;
}

int cache_invalidate(unsigned long arg) {
  vyrhw_cache_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  // The cached view of memory: a range beyond the DRAM (all of it the
  // device's memory from physical 0) is left alone.
  const uint64_t phys = rec.address & 0x7FFFFFFFu;
  const uint64_t length = (static_cast<uint64_t>(rec.length) + 3u) & ~uint64_t{3};
  if (phys + length <= vyr_dev.fb_length)
    invalidate_data_cache(rec.address | 0x80000000u, static_cast<uint32_t>(length));
  return 0;
}

int pm_power_saving(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  vyrhw_pm_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  PmPowerSaving(info, rec.on_off, rec.mask_a, rec.mask_b, 0);
  return 0;
}

// VYRHWIOC_VDC_EMERGENCY_BUFF and VYRHWIOC_VDC_INPUTFLUSH_BUFF: the buffer's offset.
int vdc_buffer(tag_HKD_DEVICE_INFO* info, uint32_t cmd, unsigned long arg) {
  uint32_t offset;
  if (!word_in(arg, &offset)) return VYRHW_EFAULT;
  if (cmd == VYRHWIOC_VDC_EMERGENCY_BUFF) lld_vdc_emergency_buff(info, offset);
  else lld_vdc_inputflush_buff(info, offset);
  return 0;
}

int print_reg_access(unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  lld_print_reg_access_buff();
  return 0;
}

int log_reg_access(unsigned long arg) {
  uint32_t rec[2];
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  lld_log_registers_access(rec[0], rec[1]);
  return 0;
}

int ints_restore(unsigned long arg) {
  uint32_t st;
  if (!word_in(arg, &st)) return VYRHW_EFAULT;
  lld_os_restore_ints(st);
  return 0;
}

int sign_of_life(unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  return lld_sign_of_life_print_en(w) ? 0 : VYRHW_EIO;
}

int heartbeat(tag_HKD_DEVICE_INFO* info, unsigned long arg) {
  uint32_t w;
  if (!word_in(arg, &w)) return VYRHW_EFAULT;
  return lld_enable_heart_beat(info, w) ? 0 : VYRHW_EIO;
}

// VYRHWIOC_BM_INIT and VYRHWIOC_BM_TERMINATE.
int bm_init_or_terminate(tag_HKD_DEVICE_INFO* info, hk_file* file, uint32_t cmd, unsigned long arg) {
  vyrhw_bm_req rec;
  if (!copy_in(&rec, arg)) return VYRHW_EFAULT;
  bool init = cmd == VYRHWIOC_BM_INIT;
  if (!(init ? lld_bm_init(info, file) : lld_bm_terminate(info, file))) {
    lld_print(6, "%s", init ? "VYRHWIOC_BM_INIT: Exit: Failure!\n" : "VYRHWIOC_BM_TERMINATE: Exit: Failure!\n");
    return -1;
  }
  return 0;
}

int dispatch(tag_HKD_DEVICE_INFO* info, hk_file* file, uint32_t cmd, unsigned long arg) {
  switch (cmd) {
    case VYRHWIOC_INT_READ: return int_read(info, file, arg);
    case VYRHWIOC_INT_ADD_CLIENT: return int_add_client(info, file, arg);
    case VYRHWIOC_INT_REMOVE_CLIENT: return int_remove_client(info, file);
    case VYRHWIOC_MEM_ALLOC: return mem_alloc(info, file, arg);
    case VYRHWIOC_MEM_FREE: return mem_free(info, file, arg);
    case VYRHWIOC_INT_ENABLE: return int_enable(info, file, arg);
    case VYRHWIOC_GET_TIME: return get_time(arg);
    case VYRHWIOC_GET_CHIP_ID: return get_chip_id(arg);
    case VYRHWIOC_BM_OPEN: return bm_open(info, file, arg);
    case VYRHWIOC_BM_CLOSE: return bm_command(info, file, arg, lld_bm_close, "VYRHWIOC_BM_CLOSE: Exit: Failure!\n");
    case VYRHWIOC_BM_WRITE: return bm_command(info, file, arg, lld_bm_submit, "VYRHWIOC_BM_WRITE: Exit: Failure!\n");
    case VYRHWIOC_BM_CANCEL: return bm_command(info, file, arg, lld_bm_cancel, "VYRHWIOC_BM_CANCEL: Exit: Failure!\n");
    case VYRHWIOC_BM_WAIT: return bm_wait(info, file, arg);
    case VYRHWIOC_MSG_ACTIVATE: return msg_activate(info, file, arg);
    case VYRHWIOC_MSG_ACTIVATE_IRQ: return msg_activate_irq(info, file, arg);
    case VYRHWIOC_MSGQ_CREATE: return msgq_create(info, file, arg);
    case VYRHWIOC_MSGQ_DELETE: lld_delete_msg_queue(info, file, static_cast<int>(arg)); return 0;
    case VYRHWIOC_MSGQ_WAIT: return msgq_wait(info, file, arg);
    case VYRHWIOC_MSG_POST: return msg_post(info, arg);
    case VYRHWIOC_PCI_READ: return pci_read(arg);
    case VYRHWIOC_INT_SET: return int_set(info, arg);
    case VYRHWIOC_SET_DEBUG_LEVEL: return set_debug_level(arg);
    case VYRHWIOC_PCI_WRITE: return pci_write(arg);
    case VYRHWIOC_MSGQ_POLL: return msgq_poll(info, file, arg);
    case VYRHWIOC_SEM: return bus_request<vyrhw_kobj_req>(arg, SemOperation);
    case VYRHWIOC_EVENT: return bus_request<vyrhw_kobj_req>(arg, EventOperation);
    case VYRHWIOC_ATOMIC_REG_ACCESS: return lld_atomic_reg_access(info, user_ptr(arg));
    case VYRHWIOC_GET_MEM_INFO: return get_mem_info(arg);
    case VYRHWIOC_I2C: return bus_request<vyrhw_bus28_req>(arg, I2cOperation);
    case VYRHWIOC_GPIO: return bus_request<vyrhw_bus20_req>(arg, GpioOperation);
    case VYRHWIOC_SET_INFO_WORD: return set_info_word(info, arg);
    case VYRHWIOC_SHM_ALLOC: return shm_alloc(info, file, arg);
    case VYRHWIOC_SHM_FREE: return shm_free(info, file, arg);
    case VYRHWIOC_HW_ALLOC:
    case VYRHWIOC_HW_FREE: return hw_alloc_or_free(file, cmd, arg);
    case VYRHWIOC_VIDMEM: return bus_request<vyrhw_vidmem_op>(arg, VidMemOperation);
    case VYRHWIOC_STRMIF: return strmif(info, arg);
    case VYRHWIOC_GET_VERSION: return get_version(arg);
    case VYRHWIOC_MSGQ_FLUSH: return msgq_flush(info, file, arg);
    case VYRHWIOC_FW_INIT: return fw_init(info, arg);
    case VYRHWIOC_XCLK_SHUTDOWN: return xclk_shutdown(info, arg);
    case VYRHWIOC_HW_SET_CLEANUP: return hw_set_cleanup(file, arg);
    case VYRHWIOC_CACHE_INVALIDATE: return cache_invalidate(arg);
    case VYRHWIOC_PM_POWER_SAVING: return pm_power_saving(info, arg);
    case VYRHWIOC_VDC_EMERGENCY_BUFF:
    case VYRHWIOC_VDC_INPUTFLUSH_BUFF: return vdc_buffer(info, cmd, arg);
    case VYRHWIOC_RTC: return bus_request<vyrhw_rtc_req>(arg, RtcOperation);
    case VYRHWIOC_PRINT_REG_ACCESS: return print_reg_access(arg);
    case VYRHWIOC_LOG_REG_ACCESS: return log_reg_access(arg);
    case VYRHWIOC_PLL_SET:
    case VYRHWIOC_PLL_GET:
    case VYRHWIOC_PLL_SET_IO_RANGE:
    case VYRHWIOC_PLL_GET_IO_RANGE:
    case VYRHWIOC_PLL_SET_TUNE_RANGE:
    case VYRHWIOC_PLL_GET_TUNE_RANGE:
    case VYRHWIOC_PLL_INIT:
    case VYRHWIOC_PLL_TEST:
    case VYRHWIOC_PLL_SET_PROPERTY:
    case VYRHWIOC_PLL_GET_PROPERTY:
    case VYRHWIOC_PLL_SET_POST_DIVIDER:
    case VYRHWIOC_PLL_GET_POST_DIVIDER:
    case VYRHWIOC_PLL_SET_CLOCK_GATE:
    case VYRHWIOC_PLL_GET_CLOCK_GATE:
    case VYRHWIOC_PLL_SET_CLOCK_MUX:
    case VYRHWIOC_PLL_GET_CLOCK_MUX: return pll_command(info, cmd, arg);
    case VYRHWIOC_CEC: return bus_request<vyrhw_bus28_req>(arg, CecOperation);
    case VYRHWIOC_INTS_DISABLE: return word_out(arg, lld_os_disable_ints());
    case VYRHWIOC_INTS_ENABLE: lld_os_enable_ints(); return 0;
    case VYRHWIOC_INTS_RESTORE: return ints_restore(arg);
    case VYRHWIOC_GET_REF_FREQ: return word_out(arg, lld_get_reffreq(info));
    case VYRHWIOC_I2WIRE: return bus_request<vyrhw_bus28_req>(arg, I2WireOperation);
    case VYRHWIOC_SIGN_OF_LIFE: return sign_of_life(arg);
    case VYRHWIOC_SPI: return bus_request<vyrhw_bus28_req>(arg, SpiOperation);
    case VYRHWIOC_HEARTBEAT: return heartbeat(info, arg);
    case VYRHWIOC_BLPWM: return bus_request<vyrhw_bus20_req>(arg, BlPwmOperation);
    case VYRHWIOC_BM_INIT:
    case VYRHWIOC_BM_TERMINATE: return bm_init_or_terminate(info, file, cmd, arg);
    case VYRHWIOC_READ_ZERO: return word_out(arg, 0);
    case VYRHWIOC_GET_MIPS_CLOCK: return word_out(arg, lld_GetMipsPllFreq(info));
    case VYRHWIOC_GET_MCLOCK: return word_out(arg, lld_GetMClock(info));
    default: return 0;  // unknown command word: nothing is done
  }
}

}  // namespace

int hwaccess_ioctl(hk_inode*, hk_file* file, unsigned int cmd, unsigned long arg) {
  tag_HKD_DEVICE_INFO* info = &vyr_dev.info;
  ServingClient serving(info, file);
  return dispatch(info, file, cmd, arg);
}
