// The driver's device and what every room uses of it: the module's globals,
// the driver's print, the device ids' aperture-layout classes, the exported
// register access and the atomic register access.
#include <cstdarg>
#include <cstdio>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

vyr_device vyr_dev;
hk_pci_dev* PciSubDev[6];
int card = -1;
int debug = -1;
int lld_chip_index = -1;
hk_file* current_filp = lld_no_client();

namespace {

uint32_t g_debug_level = 0;
char g_print_buffer[1024];

// The aperture-layout class of each supported device id. Ids not listed
// are not supported (class 6).
struct DeviceClass {
  uint16_t device_id;
  uint8_t layout_class;
};
// clang-format off
constexpr DeviceClass kDeviceClasses[] = {
    {vyr::kDeviceM423, 0},         {vyr::kDeviceM433, 0},         {vyr::kDevice4886, 0},
    {vyr::kSubFunctionClass1, 1},  {vyr::kSubFunctionClass2, 2},  {vyr::kSubFunctionClass3, 3},
    {vyr::kSubFunctionClass4, 4},  {0xFFFF, 5},
};
// clang-format on

}  // namespace

int lld_device_id_class(uint16_t device_id) {
  for (const DeviceClass& c : kDeviceClasses) {
    if (c.device_id == device_id) return c.layout_class;
  }
  return 6;
}

int lld_print(int level, const char* fmt, ...) {
  if (static_cast<uint32_t>(level) > g_debug_level) return 0;
  uint32_t st = lld_os_disable_ints();
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(g_print_buffer, sizeof g_print_buffer, fmt, ap);
  va_end(ap);
  if (n > 0) hk_printk("%s", g_print_buffer);
  lld_os_restore_ints(st);
  return n < 0 ? 0 : (n < static_cast<int>(sizeof g_print_buffer) ? n : static_cast<int>(sizeof g_print_buffer) - 1);
}

uint32_t hwaccess_set_debug_level(uint32_t level) {
  uint32_t old = g_debug_level;
  g_debug_level = level;
  return old;
}

uint32_t hwaccess_debug_level() { return g_debug_level; }

uint32_t lld_ReadReg32(int chip, uint32_t offset) {
  if (chip != 0 || !vyr_dev.regbase || offset > LLD_REG_WINDOW_LEN - 4) return 0;
  return lld_rd32(vyr_dev.regbase, offset);
}

void lld_WriteReg32(int chip, uint32_t offset, uint32_t value) {
  if (chip != 0 || !vyr_dev.regbase || offset > LLD_REG_WINDOW_LEN - 4) return;
  lld_wr32(vyr_dev.regbase, offset, value);
}

uint32_t lld_GetChipId(int chip) { return chip == 0 ? vyr_dev.chip_id : 0; }

int lld_GetLldDevChipIndex(tag_HKD_DEVICE_INFO* info) {
  if (info != &vyr_dev.info) lld_print(3, "*** Invalid LLD device pointer ***\n");
  return 0;
}

tag_HKD_DEVICE_INFO* lld_GetLldInfoPtr(int chip) {
  if (chip == 0) return &vyr_dev.info;
  lld_print(3, "*** Invalid Chip Index ***\n");
  return nullptr;
}

uint32_t lld_GetVersion() { return LLD_VERSION; }

void lld_setMCERamLocation(tag_HKD_DEVICE_INFO* info, uint32_t location, uint8_t value) {
  lld_wr32(info->regbase, 0x7A20, 0x80000000u | (location & 0x3FFu) << 8 | value);
}

uint8_t lld_getMCERAMLocation(tag_HKD_DEVICE_INFO* info, uint32_t location) {
  lld_wr32(info->regbase, 0x7A20, (location & 0x3FFu) << 8);
  return static_cast<uint8_t>(lld_rd32(info->regbase, 0x7A20) & 0xFFu);
}

namespace {

// A write under the microcode engine's handshake (operation 7).
void mce_handshake_write(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_setMCERamLocation(info, 8, 0);
  lld_setMCERamLocation(info, 9, 1);
  for (int i = 0; i < 301 && !(lld_getMCERAMLocation(info, 8) & 1u); ++i) {
  }
  lld_wr32(info->regbase, offset, value);
  if (offset == 0x301C && (value & 0x80000000u)) {
    for (int i = 0; i < 300 && (lld_rd32(info->regbase, 0x301C) & 0x80000000u); ++i) {
    }
  }
  lld_setMCERamLocation(info, 9, 0);
}

int atomic_access(tag_HKD_DEVICE_INFO* info, void* user_entries, bool take_lock) {
  auto* entries = static_cast<lld_atomic_entry*>(user_entries);
  lld_atomic_entry header;
  if (lld_os_copy_from_user(&header, entries, sizeof header) != 0) return -14;
  if (header.op & 0xFu) return -22;
  uint32_t count = header.op >> 4;
  int result = 0;
  if (take_lock) lld_os_get_lock(&vyr_dev.lock);
  uint32_t st = lld_os_disable_ints();
  volatile uint8_t* regs = info->regbase;
  for (uint32_t i = 1; i <= count; ++i) {
    lld_atomic_entry e;
    if (lld_os_copy_from_user(&e, &entries[i], sizeof e) != 0) {
      result = -14;
      break;
    }
    uint32_t off = e.op >> 4;
    uint32_t op = e.op & 0xFu;
    // Only offsets inside the register window reach a register.
    uint32_t width = (op == 8 || op == 9) ? 1 : ((op == 10 || op == 11) ? 2 : 4);
    if (op != 0 && op < 12 && off > LLD_REG_WINDOW_LEN - width) {
      result = -22;
      break;
    }
    bool copy_back = false;
    switch (op) {
      case 1:
        e.value = lld_rd32(regs, off);
        copy_back = true;
        break;
      case 2: lld_wr32(regs, off, e.value); break;
      case 3: lld_wr32(regs, off, lld_rd32(regs, off) | e.value); break;
      case 4: lld_wr32(regs, off, lld_rd32(regs, off) & e.value); break;
      case 5: lld_wr32(regs, off, lld_rd32(regs, off) ^ e.value); break;
      case 6: lld_wr32(regs, off, (lld_rd32(regs, off) & e.mask) | e.value); break;
      case 7: mce_handshake_write(info, off, e.value); break;
      case 8:
        e.value = lld_rd8(regs, off);
        copy_back = true;
        break;
      case 9: lld_wr8(regs, off, static_cast<uint8_t>(e.value)); break;
      case 10:
        e.value = lld_rd16(regs, off);
        copy_back = true;
        break;
      case 11: lld_wr16(regs, off, static_cast<uint16_t>(e.value)); break;
      default: break;  // 0 and 12..15 do nothing
    }
    if (copy_back && lld_os_copy_to_user(&entries[i], &e, sizeof e) != 0) {
      result = -14;
      break;
    }
  }
  lld_os_restore_ints(st);
  if (take_lock) lld_os_release_lock(&vyr_dev.lock);
  return result;
}

}  // namespace

int lld_atomic_reg_access(tag_HKD_DEVICE_INFO* info, void* user_entries) {
  return atomic_access(info, user_entries, true);
}

int lld_atomic_reg_access_nolock(tag_HKD_DEVICE_INFO* info, void* user_entries) {
  return atomic_access(info, user_entries, false);
}
